// Export and publication of site files made by others into folders prepared
// by others: nothing outside the output folder changes, nothing outside the
// site's folder is read, no site value becomes markup, device files end as
// missing files, page passwords and backups stay private.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <unistd.h>

#include "model/dwWebCssStyle.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "publish/ComponentHtml.h"
#include "publish/PublishTestUtil.h"
#include "publish/PublishUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwFtpUpload.h"
#include "publish/cwPublishInfo.h"
#include "platform/XmlDom.h"

namespace tavolin::test {
namespace {

// Fixture for every test below. openSite writes a site file, loads it into site_ and points the
// global current site at it, so the publish calls that follow work on that object; allFiles and
// anyFileContains inspect what a test left on disk.
class HostileExportTest : public PublishTest {
 protected:
  // Writes the site file (with @DIR@ standing for its folder) and opens it.
  void openSite(const QString& dir, const QByteArray& body, const char* fileName = "site.wss",
                const QByteArray& siteAttrs = QByteArray()) {
    // The body lands after empty css and components elements. siteAttrs are pasted straight after
    // the version attribute inside the site start tag, so a caller must begin them with a space,
    // as the first test does with " sitemap=...".
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"" + siteAttrs +
                     "><css/><components/>\n" + body + "\n</site>\n";
    xml.replace("@DIR@", QDir::cleanPath(dir).toUtf8());
    // The file is written under fileName, whose base name later names backups (alpha, beta). A
    // failed ASSERT here returns from this helper only, so the calling test goes on with whatever
    // site_ holds.
    ASSERT_TRUE(writeFile(dir + fileName, xml));
    // The tests take 1 from LoadFromFile as a successful load.
    ASSERT_EQ(site_.LoadFromFile(dir + fileName), 1);
    // CurrentSite is pointed at the member site_, which lives as long as the test object.
    CurrentSite = &site_;
  }
  // Returns the path, relative to folder, of every file below it. Hidden adds dot files and System
  // adds special entries such as sockets and device nodes, so a name written under a dot or as a
  // special file still shows up. The sort lets a test compare the result with a literal list
  // whatever order the listing came in.
  static QStringList allFiles(const QString& folder) {
    QStringList out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << root.relativeFilePath(it.next());
    out.sort();
    return out;
  }
  // Reads each regular or hidden file below folder whole and stops at the first one holding
  // needle. System entries are not listed, so device nodes are never read here.
  static bool anyFileContains(const QString& folder, const QByteArray& needle) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
      if (readFile(it.next()).contains(needle)) return true;
    return false;
  }
  TXMLWebSite site_;
};

// Every name the export writes (the page, the site map, the images and files folders) is prepared
// as a symbolic link to a file or folder outside the output, and one more link sits where the site
// map is first made. Publishing must report them and leave the outside folder exactly as it was.
TEST_F(HostileExportTest, LinksInTheOutputFolderNeverLeadAWriteOutsideIt) {
  const QString dir = makeTempDir("site");
  makePicture(dir + "pics/photo.png", 8, 8, Qt::red);
  writeFile(dir + "docs/manual.pdf", "%PDF-1.1\n");
  // The sitemap and siteurl attributes make a site map part of the output, so sitemap.xml is among
  // the names written. The picture and the download link give content for images/ and files/.
  openSite(dir,
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
           "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"@DIR@/pics/photo.png\" previewfile=\"@DIR@/pics/photo.png\" "
           "filename=\"image100\" linkurl=\"download://@DIR@/docs/manual.pdf\"/>"
           "</body></page>",
           "site.wss", " sitemap=\"1\" siteurl=\"http://example.com/\"");
  const QString elsewhere = makeTempDir("elsewhere");
  writeFile(elsewhere + "victim.txt", "precious");
  const QString out = makeTempDir("out");
  // Links prepared at the page's name, the site map's, and the two folders.
  ASSERT_TRUE(QFile::link(elsewhere + "victim.txt", out + "index.html"));
  ASSERT_TRUE(QFile::link(elsewhere + "victim.txt", out + "sitemap.xml"));
  // Folder links: a write into images/ or files/ that followed them would put a new file beside
  // victim.txt, which the listing of elsewhere would then show.
  ASSERT_TRUE(QFile::link(elsewhere, out + "images"));
  ASSERT_TRUE(QFile::link(elsewhere, out + "files"));
  // And one in the working folder, where the site map is made.
  ASSERT_TRUE(QFile::link(elsewhere + "victim.txt", TempFolder + "sitemap.xml"));

  TSitePublishInfo job;
  job.OutputFolder = out;
  // The prepared folder links are reported as errors, so publishing returns false, while the page
  // and site map still come out.
  EXPECT_FALSE(PublishSite(&site_, &job, true));
  const QString errors = job.Errors().join('\n');
  EXPECT_TRUE(errors.contains("lies outside the output folder")) << errors.toStdString();

  // Exactly one file in elsewhere, still holding "precious", shows that no write, creation or
  // truncation went through any of the five links.
  EXPECT_EQ(allFiles(elsewhere), QStringList({"victim.txt"}));
  EXPECT_EQ(readFile(elsewhere + "victim.txt"), QByteArray("precious"));
  // For the page and the site map the link itself is replaced: each name ends as a regular file
  // rather than a symbolic link, and index.html holds a generated page.
  for (const char* name : {"index.html", "sitemap.xml"}) {
    EXPECT_FALSE(QFileInfo(out + name).isSymLink()) << name;
    EXPECT_TRUE(QFileInfo(out + name).isFile()) << name;
  }
  EXPECT_TRUE(readFile(out + "index.html").contains("<html"));

  // The backup of the site file does not go into the published folder either.
  QString error;
  // SaveSiteBackup takes the backup folder and then the published folder. Both calls must fail:
  // the first names the output folder itself, the second its images entry, which is a link to
  // elsewhere. Neither may leave site.wss in out or anything new in elsewhere.
  EXPECT_FALSE(SaveSiteBackup(&site_, out, out, &error));
  EXPECT_FALSE(SaveSiteBackup(&site_, out + "images", out, &error));
  EXPECT_FALSE(QFileInfo::exists(out + "site.wss"));
  EXPECT_EQ(allFiles(elsewhere), QStringList({"victim.txt"}));
}

// Attribute values carry extra attributes after a space or a quote. The export and the design view
// must keep each value inside its own attribute.
TEST_F(HostileExportTest, SiteValuesNeverBecomeAttributesOfTheExportedPage) {
  const QString dir = makeTempDir("site");
  makePicture(dir + "pics/photo.png", 8, 8, Qt::red);
  // The hr and marquee objects carry a number followed by " onX=..." text in each attribute the
  // checks below look at.
  openSite(dir,
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
           "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"@DIR@/pics/photo.png\" previewfile=\"@DIR@/pics/photo.png\" "
           "filename=\"image100\"/>"
           "<Component type=\"9\" id=\"hr1\" zorder=\"1\" left=\"1\" top=\"20\" width=\"200\" height=\"10\" "
           "hrsize=\"2 onclick=alert(2)\" noshade=\"1 onmouseover=alert(3)\"/>"
           "<Component type=\"7\" id=\"marquee1\" zorder=\"2\" left=\"1\" top=\"40\" width=\"100\" height=\"20\" "
           "behavior=\"scroll onfocus=alert(4)\" direction=\"left onblur=alert(5)\" scrollamount=\"6 onerror=alert(6)\" "
           "scrolldelay=\"85 onkeyup=alert(7)\" loop=\"-1 onscroll=alert(8)\"><exportcode>moving</exportcode></Component>"
           "</body></page>");
  // The picture's size as the site holds it after a hostile edit.
  TXMLWebComponent* image = site_.GetPage(0)->FindComponent("image1");
  // Set on the loaded object, so these values come from the model rather than from the site file.
  image->SetAttr("width", "1 onload=alert(1)");
  image->SetAttr("height", "8\" onload=\"alert(1)");

  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  const QString page = QString::fromLatin1(readFile(job.OutputFolder + "index.html"));
  // Only the leading digits of each size are written. "1 onload=alert(1)" gives width=1 and "8\"
  // onload=..." gives height=8, unquoted and with nothing after them.
  EXPECT_TRUE(page.contains("width=1 height=8>")) << page.toStdString();
  // size keeps its leading 2. NOSHADE keeps its whole value but in quotes, so the onmouseover text
  // stays inside it rather than becoming an attribute.
  EXPECT_TRUE(page.contains("<hr size=2 width=200 NOSHADE=\"1 onmouseover=alert(3)\">")) << page.toStdString();
  // The marquee's numbers are written quoted and cut to their digits: "-1 onscroll=alert(8)" gives
  // loop="-1".
  EXPECT_TRUE(page.contains("scrollamount=\"6\" scrolldelay=\"85\" loop=\"-1\">")) << page.toStdString();

  // The design view's HTML of the same objects.
  for (const char* id : {"hr1", "marquee1"}) {
    // ComponentToDesignHtml builds the design view's markup from the same objects. It must drop
    // the extra text of the hr size and of the marquee's behavior and scroll amount.
    const QString design = ComponentToDesignHtml(site_.GetPage(0)->FindComponent(id));
    EXPECT_FALSE(design.contains("alert(2)") || design.contains("onfocus") || design.contains("onerror"))
        << design.toStdString();
  }

  // A missing python3 fails the test rather than skipping it.
  ASSERT_TRUE(have("python3")) << "python3 is not installed";
  QString report;
  // The checker gets the output folder and the attribute names that must not appear in any
  // exported tag. Exit status 0 is the pass, and its printed report becomes the failure message.
  EXPECT_EQ(run("python3", {fixturePath("hostile/check_attributes.py"), job.OutputFolder, "onload", "onclick",
                            "onmouseover", "onfocus", "onblur", "onerror", "onkeyup", "onscroll"},
                &report),
            0)
      << report.toStdString();
}

// A link style's name, and the font values of a style merged from a css element, carry text that
// would end the page's style element. The export must keep all of it inside one style block.
TEST_F(HostileExportTest, LinkStylesNeverCloseTheStyleBlock) {
  const QString dir = makeTempDir("site");
  makePicture(dir + "pics/photo.png", 8, 8, Qt::red);
  // Both pictures link somewhere, so each writes its link style as a class: image1 uses the
  // foreign name and image2 the name "plain".
  openSite(dir,
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
           "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"@DIR@/pics/photo.png\" previewfile=\"@DIR@/pics/photo.png\" "
           "filename=\"image100\" linkurl=\"http://example.com/\" "
           "linkstyle=\"x{}&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"/>"
           "<Component type=\"3\" id=\"image2\" zorder=\"1\" left=\"1\" top=\"20\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"@DIR@/pics/photo.png\" previewfile=\"@DIR@/pics/photo.png\" "
           "filename=\"image101\" linkurl=\"http://example.com/\" linkstyle=\"plain\"/>"
           "</body></page>");
  // The css element as a downloaded template may carry it.
  XmlDocument doc;
  // The &lt; and &gt; entities decode on loading, so the second style's cssname and font values
  // literally hold "</style><script>".
  ASSERT_TRUE(doc.loadXml(QByteArray(
      "<css>"
      "<a cssname=\"plain\"><link fontname=\"Arial\" fontsize=\"12\" fontcolor=\"#FF0000\" fontstyle=\"U\"/>"
      "<hover/><active/><visited/></a>"
      "<a cssname=\"x{}&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">"
      "<link fontname=\"Arial;}&lt;/style&gt;&lt;script&gt;alert(2)&lt;/script&gt;\" fontsize=\"9\" "
      "fontstyle=\"N;}&lt;/style&gt;&lt;script&gt;alert(3)&lt;/script&gt;\"/>"
      "<hover/><active/><visited/></a>"
      "</css>")));
  // The site opened with an empty css element, so after merging both styles from doc the count is
  // exactly 2.
  site_.MergeCss(doc.documentElement());
  ASSERT_EQ(site_.GetCssStyle()->GetCount(), 2);

  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  const QString page = QString::fromUtf8(readFile(job.OutputFolder + "index.html"));
  // No script tag may appear anywhere in the page, whether from the style name or from the font
  // values.
  EXPECT_FALSE(page.contains("<script")) << page.toStdString();
  // The plain style reads as it always did; the foreign one keeps its rule,
  // under the class name its link is written with.
  EXPECT_TRUE(page.contains("<style type=\"text/css\">\r\n"
                            "a.plain:link{font-family:Arial;font-size:12px;color:#FF0000;text-decoration: underline;}\r\n"
                            "a.xstylescriptalert1script:link{font-family:\"Arial;}\\3c /style\\3e \\3c script\\3e "
                            "alert(2)\\3c /script\\3e \";font-size:9px;text-decoration: none;}\r\n"
                            "</style>\r\n"))
      << page.toStdString();
  // The class keeps only the letters and digits of the style name, so
  // "x{}</style><script>alert(1)</script>" becomes "xstylescriptalert1script", matching the rule's
  // selector. In that rule the font name is quoted, with < and > written as the CSS escapes \3c
  // and \3e. fontstyle "N;}..." ends as text-decoration: none where "U" gives underline, and a
  // style with no fontcolor gets no color property.
  EXPECT_TRUE(page.contains("class=\"xstylescriptalert1script\"")) << page.toStdString();
  EXPECT_TRUE(page.contains("class=\"plain\"")) << page.toStdString();

  ASSERT_TRUE(have("python3")) << "python3 is not installed";
  QString report;
  // The style block checker receives only the page; its report is examined below.
  EXPECT_EQ(run("python3", {fixturePath("hostile/check_style_blocks.py"), job.OutputFolder + "index.html"}, &report),
            0)
      << report.toStdString();
  // One style block, holding both rules and nothing after them.
  EXPECT_EQ(report.count("a.plain:link{"), 1) << report.toStdString();
  // The report prints a block's text escaped, with backslashes doubled and the line end shown as
  // \r\n, then its closing quote. That quote, directly after the foreign rule, shows nothing
  // follows the rule inside the block.
  EXPECT_TRUE(report.contains("alert(2)\\\\3c /script\\\\3e \";font-size:9px;text-decoration: none;}\\r\\n'"))
      << report.toStdString();
}

// The site folder sits under root, beside a folder of secret files that references climbing with
// ".." would reach. Only the site's own reference may be exported.
TEST_F(HostileExportTest, RelativeReferencesAreReadFromTheSitesFolderAndNeverFromOutsideIt) {
  const QString root = makeTempDir("home");
  // dir is root/site/, so "..\outside\secret.gif" taken from the site's folder would name
  // root/outside/secret.gif.
  const QString dir = root + "site/";
  // What a site could reach from the folder the program was started in.
  writeFile(root + "outside/secret.gif", "GIF89a SECRET-PICTURE");
  writeFile(root + "outside/secret.mid", "MThd SECRET-SOUND");
  writeFile(root + "outside/secret.pdf", "%PDF SECRET-DOWNLOAD");
  writeFile(root + "outside/secret.swf", "FWS SECRET-MOVIE");
  makePicture(dir + "pics/own.png", 8, 8, Qt::blue);
  openSite(dir,
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body bgsound=\"..\\outside\\secret.mid\">"
           "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"..\\outside\\secret.gif\" previewfile=\"..\\outside\\secret.gif\" "
           "filename=\"image100\" linkurl=\"download://..\\outside\\secret.pdf\"/>"
           "<Component type=\"3\" id=\"image2\" zorder=\"1\" left=\"1\" top=\"20\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\".\\pics\\own.png\" previewfile=\".\\pics\\own.png\" filename=\"image101\"/>"
           "<Component type=\"6\" id=\"flash1\" zorder=\"2\" left=\"1\" top=\"40\" width=\"8\" height=\"8\" "
           "src=\"..\\outside\\secret.swf\" filename=\"flash100\"/>"
           "<Component type=\"24\" id=\"gallery1\" zorder=\"3\" left=\"1\" top=\"60\" width=\"80\" height=\"80\" "
           "files=\"..\\outside\\secret.gif\" filename=\"gallery100\"/>"
           "<Component type=\"20\" id=\"pub1\" zorder=\"4\" left=\"1\" top=\"150\" width=\"8\" height=\"8\" "
           "destination=\"2\" files=\"..\\outside\\secret.pdf\"/>"
           "<Component type=\"2\" id=\"text1\" zorder=\"5\" left=\"1\" top=\"170\" width=\"100\" height=\"20\" "
           "dlcount=\"1\" dlsrc0=\"..\\outside\\secret.pdf\" newexhtml=\"1\"><exportcode>&lt;p&gt;text&lt;/p&gt;</exportcode></Component>"
           "</body></page>");
  // Started from a folder where every one of the references would name a file.
  const QString cwd = QDir::currentPath();
  // From the pics folder, ".\pics\own.png" names a file only when it is resolved against the
  // site's folder (dir/pics/own.png). Against the current folder it would be
  // dir/pics/pics/own.png, which does not exist.
  ASSERT_TRUE(QDir::setCurrent(dir + "pics"));
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  // The references reaching outside make publishing fail, but the rest of the page is still
  // written.
  EXPECT_FALSE(PublishSite(&site_, &job, true));
  // Restored straight after publishing; the checks below use absolute paths only.
  QDir::setCurrent(cwd);

  const QString errors = job.Errors().join('\n');
  // Each refused reference is logged as "File not found: " followed by the text exactly as the
  // site wrote it, backslashes included. The movie reference is not among these messages, but its
  // bytes are checked below like the others.
  EXPECT_TRUE(errors.contains("File not found: ..\\outside\\secret.gif")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("File not found: ..\\outside\\secret.pdf")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("File not found: ..\\outside\\secret.mid")) << errors.toStdString();
  // No output file, hidden ones included, may hold any of the four marker strings, under whatever
  // name it was written.
  for (const char* secret : {"SECRET-PICTURE", "SECRET-SOUND", "SECRET-DOWNLOAD", "SECRET-MOVIE"})
    EXPECT_FALSE(anyFileContains(job.OutputFolder, secret)) << secret;
  // The site's own relative picture is found in its folder.
  EXPECT_TRUE(SameFileContent(job.OutputFolder + "images/own.png", dir + "pics/own.png"));
  EXPECT_TRUE(readFile(job.OutputFolder + "index.html").contains("images/own.png"));
}

TEST_F(HostileExportTest, ARefusedResourceReferenceIsAMissingFileWhereverTheProgramRuns) {
  const QString root = makeTempDir("zaz");
  const QString dir = root + "site/";
  // Both files hold the marker, so any reading that climbs above the site folder would copy it.
  writeFile(root + "secret.gif", "GIF89a SECRET-PICTURE");
  writeFile(root + "other.gif", "GIF89a SECRET-PICTURE");
  // A folder named like the scheme, where a plain-path reading would look.
  writeFile(dir + "ZAZ:/x/secret.gif", "GIF89a SECRET-PICTURE");
  openSite(dir,
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
           "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"ZAZ://..\\secret.gif\" previewfile=\"ZAZ://..\\secret.gif\" "
           "filename=\"image100\"/>"
           "<Component type=\"3\" id=\"image2\" zorder=\"1\" left=\"1\" top=\"20\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"ZAZ://x\\..\\..\\other.gif\" previewfile=\"ZAZ://x\\..\\..\\other.gif\" "
           "filename=\"image101\"/>"
           "</body></page>");
  const QString cwd = QDir::currentPath();
  // Running from the site folder puts the prepared ZAZ: folder where a plain relative reading of
  // the references would look.
  ASSERT_TRUE(QDir::setCurrent(dir));
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  EXPECT_FALSE(PublishSite(&site_, &job, true));
  QDir::setCurrent(cwd);
  // filter keeps the log entries that contain the text, so exactly two means each reference was
  // reported once.
  EXPECT_EQ(job.Errors().filter("File not found: ZAZ://").size(), 2) << job.Errors().join('\n').toStdString();
  EXPECT_FALSE(anyFileContains(job.OutputFolder, "SECRET-PICTURE"));
}

// Two pictures name the same device, one by a path through "\..\", and both use the exported name
// "zero". Neither may be read or copied.
TEST_F(HostileExportTest, DeviceFilesEndAsMissingFiles) {
  const QString dir = makeTempDir("site");
  openSite(dir,
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
           "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"/dev/zero\" previewfile=\"/dev/zero\" filename=\"zero\"/>"
           "<Component type=\"3\" id=\"image2\" zorder=\"1\" left=\"1\" top=\"20\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"\\dev\\..\\dev\\zero\" previewfile=\"\\dev\\..\\dev\\zero\" "
           "filename=\"zero\"/>"
           "</body></page>");
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  EXPECT_FALSE(PublishSite(&site_, &job, true));  // returns: no hang on comparing the two
  const QString errors = job.Errors().join('\n');
  // The devices are reported with the same "File not found: " text as absent files.
  EXPECT_TRUE(errors.contains("File not found: ")) << errors.toStdString();
  // The page is still written although both pictures were refused.
  EXPECT_TRUE(QFileInfo(job.OutputFolder + "index.html").isFile());
  // No file named zero appears under images/, so none of the device's bytes were written.
  EXPECT_FALSE(QFileInfo::exists(job.OutputFolder + "images/zero"));
}

// Preparing an FTP upload copies the site into the upload folder. The site file must not be among
// the root files sent, and the page password must appear nowhere there, in the page or in any
// other file.
TEST_F(HostileExportTest, PublishingNeverSendsTheSiteFileOrAPagePassword) {
  const QString dir = makeTempDir("site");
  openSite(dir,
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\">"
           "<body enableprotect=\"1\" protectpassword=\"Open Sesame\" protectfailed=\"http://example.com/\"/></page>");
  TSitePublishInfo job;
  // With Backup on and a folder given, the backup goes to BackupFolder and not into upload.
  job.Backup = true;
  job.BackupFolder = makeTempDir("backups");
  const QString upload = makeTempDir("upload");
  // PrepareFtpPublish fills job and writes the files into upload; RootFiles are the pairs meant
  // for the server's root.
  ASSERT_TRUE(PrepareFtpPublish(&site_, &job, upload)) << job.Errors().join('\n').toStdString();
  // No target may end in .wss, so the site file with its settings is never sent.
  for (const TPublishPair& p : job.RootFiles()) EXPECT_FALSE(p.target.endsWith(".wss")) << p.target.toStdString();
  EXPECT_FALSE(anyFileContains(upload, "Open Sesame"));
  const QByteArray page = readFile(upload + "index.html");
  EXPECT_FALSE(page.contains("Open Sesame"));
  // The page checks what a visitor types against the stored hash.
  const QString stored = site_.GetPage(0)->GetBodyAttr("protectpassword");
  // The value read back after loading is not the typed text. The test takes it from its eighth
  // character on and expects that part in the page.
  EXPECT_TRUE(page.contains(stored.mid(7).toLatin1())) << page.toStdString();

  // The backup is on this computer, and holds no password either.
  const QByteArray backup = readFile(job.BackupFolder + "site.wss");
  // The backup must exist and hold something before its lack of the password means anything.
  ASSERT_FALSE(backup.isEmpty());
  EXPECT_FALSE(backup.contains("Open Sesame"));
  // Without a folder there is no backup, and the job says so.
  TSitePublishInfo noFolder;
  // A backup asked for with no BackupFolder set makes preparation fail and leaves at least one
  // error in the job.
  noFolder.Backup = true;
  EXPECT_FALSE(PrepareFtpPublish(&site_, &noFolder, makeTempDir("upload2")));
  EXPECT_FALSE(noFolder.Errors().isEmpty());
}

// Two sites with the same picture name are backed up into one folder. Each site's files go to a
// folder named after its site file, so beta's green 9x9 picture does not overwrite alpha's red 8x8
// one.
TEST_F(HostileExportTest, BackupsOfTwoSitesInOneFolderKeepTheirOwnPictures) {
  const QString backups = makeTempDir("backups");
  const QString dirA = makeTempDir("a"), dirB = makeTempDir("b");
  makePicture(dirA + "photo.png", 8, 8, Qt::red);
  makePicture(dirB + "photo.png", 9, 9, Qt::green);
  const char* body =
      "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
      "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
      "originwidth=\"8\" originheight=\"8\" src=\"@DIR@/photo.png\" previewfile=\"@DIR@/photo.png\" filename=\"image100\"/>"
      "</body></page>";
  QString error;
  openSite(dirA, body, "alpha.wss");
  // An empty published folder is passed, so there is no published folder to check the backup
  // folder against.
  ASSERT_TRUE(SaveSiteBackup(&site_, backups, QString(), &error)) << error.toStdString();
  TXMLWebSite second;
  // beta.wss is alpha.wss with every cleaned dirA path swapped for dirB, so its picture reference
  // names dirB's photo.png.
  QByteArray xml = readFile(dirA + "alpha.wss");
  xml.replace(QDir::cleanPath(dirA).toUtf8(), QDir::cleanPath(dirB).toUtf8());
  ASSERT_TRUE(writeFile(dirB + "beta.wss", xml));
  ASSERT_EQ(second.LoadFromFile(dirB + "beta.wss"), 1);
  ASSERT_TRUE(SaveSiteBackup(&second, backups, QString(), &error)) << error.toStdString();

  EXPECT_TRUE(SameFileContent(backups + "alpha.files/photo.png", dirA + "photo.png"));
  EXPECT_TRUE(SameFileContent(backups + "beta.files/photo.png", dirB + "photo.png"));
  // Each backup opens with its own picture.
  for (const char* name : {"alpha", "beta"}) {
    TXMLWebSite copy;
    // Each backup is loaded from the backup folder. Its picture's src must have been rewritten to
    // the copy beside it, such as backups + "beta.files/photo.png".
    ASSERT_EQ(copy.LoadFromFile(backups + name + ".wss"), 1);
    copy.GetPage(0)->EnsureComponents();
    EXPECT_EQ(copy.GetPage(0)->FindComponent("image1")->GetAttr("src"),
              backups + name + ".files/photo.png");
  }
}

// Every address a page below folder gives in src, href or background that
// names no file the export wrote (addresses on the web and "#" aside), and
// every file: address.
QStringList unwrittenLinks(const QString& folder) {
  QStringList out;
  // Only double-quoted values of src, href and background are caught, in any case; single-quoted
  // or unquoted values are not examined.
  static const QRegularExpression attr(QStringLiteral("(?:src|href|background)\\s*=\\s*\"([^\"]*)\""),
                                       QRegularExpression::CaseInsensitiveOption);
  // Only .html files are read, in every subfolder.
  QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    // A page that cannot be opened is skipped.
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString page = QString::fromUtf8(f.readAll());
    for (auto m = attr.globalMatch(page); m.hasNext();) {
      const QString v = m.next().captured(1);
      // Any file: address is listed at once, whether or not it names an existing file.
      if (v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        out << v;
        continue;
      }
      // Values containing "://" are taken as addresses elsewhere and skipped, as are empty values
      // and anchors. Values starting with javascript:, about: or mailto: are skipped too, and
      // these three prefixes are compared case-sensitively.
      if (v.isEmpty() || v.startsWith(u'#') || v.contains(QLatin1String("://")) ||
          v.startsWith(QLatin1String("javascript:")) || v.startsWith(QLatin1String("about:")) ||
          v.startsWith(QLatin1String("mailto:")))
        continue;
      // The query after the first "?" is cut and the rest percent-decoded, so
      // "images/by%20address.png?v=2" is looked up as folder + "images/by address.png". folder
      // must end in a slash for this join.
      const QString local = QUrl::fromPercentEncoding(v.section(u'?', 0, 0).toUtf8());
      // The value is listed as the page wrote it, not in its decoded form.
      if (!QFileInfo(folder + local).isFile()) out << v;
    }
  }
  return out;
}

// Bytes that start the media files users put on their pages.
QByteArray mediaBytes(const QByteArray& kind) {
  // Lengths are given because the bytes contain zeros; a constructor without one would stop at the
  // first zero.
  if (kind == "ogg") return QByteArray("OggS\0\x02", 6) + QByteArray(40, '\1');
  if (kind == "wma") return QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) + "WMA";
  if (kind == "m4a") return QByteArray("\0\0\0\x20" "ftypM4A \0\0\0\0", 16) + QByteArray(16, '\0');
  if (kind == "mpeg") return QByteArray("\0\0\x01\xBA\x44\0\x04\0\x04\x01", 10) + QByteArray(20, '\xFF');
  if (kind == "mp4") return QByteArray("\0\0\0\x18" "ftypisom\0\0\0\0", 16) + QByteArray(8, '\0');
  // A lossless WebP of one pixel.
  static const char webp[] = "RIFF\x1A\0\0\0WEBPVP8L\x0D\0\0\0\x2F\0\0\0\x10\x07\x10\x11\x11\x88\x88\xFE\x07\0";
  // sizeof counts the zero that ends the string literal, so one is taken off, while the zeros
  // inside are kept because the length is given. Any kind not matched above returns these bytes.
  return QByteArray(webp, sizeof webp - 1);
}

// The user's own site, kept in a hidden folder under HOME with its files in several places, must
// publish every file it names with unchanged bytes. Its pages must link only files the export
// wrote.
TEST_F(HostileExportTest, TheUsersOwnSiteExportsEveryFileItNamesAndPagesLinkOnlyWhatWasWritten) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  // Kept in a hidden folder, with its files saved beside it.
  const QString dir = home + "/.sites/mine/";
  makePicture(dir + "mine.files/a.png", 8, 8, Qt::red);
  const struct {
    const char* kind;
    int embedType;
  } media[] = {{"ogg", 1}, {"wma", 2}, {"m4a", 4}, {"mpeg", 2}, {"mp4", 4}};
  QByteArray objects;
  // z starts at 1 because image1 uses zorder 0. It sets each embed's id, z-order and top, so the
  // first is embed1 at top 20 and the fifth embed5 at top 100.
  int z = 1;
  for (const auto& m : media) {
    writeFile(dir + "media/song." + m.kind, mediaBytes(m.kind));
    objects += "<Component type=\"17\" id=\"embed" + QByteArray::number(z) + "\" zorder=\"" + QByteArray::number(z) +
               "\" left=\"1\" top=\"" + QByteArray::number(20 * z) + "\" width=\"300\" height=\"40\" embedtype=\"" +
               QByteArray::number(m.embedType) + "\" src=\"@DIR@/media/song." + m.kind + "\"/>";
    ++z;
  }
  // photo.jpg holds bytes of another format; the export must keep both its name and its bytes.
  writeFile(dir + "photo.jpg", mediaBytes("webp"));
  makePicture(dir + "pics/by address.png", 6, 6, Qt::blue);
  writeFile(dir + ".htaccess", "Options -Indexes\n");
  writeFile(dir + ".well-known/security.txt", "Contact: mailto:me@example.com\n");
  openSite(dir,
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
           "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
           "originwidth=\"8\" originheight=\"8\" src=\"ZAZ://mine.files\\a.png\" filename=\"image100\"/>" +
               objects +
               "<Component type=\"3\" id=\"image2\" zorder=\"10\" left=\"1\" top=\"200\" width=\"1\" height=\"1\" "
               "originwidth=\"1\" originheight=\"1\" src=\"@DIR@/photo.jpg\" filename=\"image101\"/>"
               "<Component type=\"3\" id=\"image3\" zorder=\"11\" left=\"1\" top=\"220\" width=\"6\" height=\"6\" "
               "originwidth=\"6\" originheight=\"6\" src=\"file://@DIR@/pics/by%20address.png\" filename=\"image102\"/>"
               "<Component type=\"20\" id=\"pub1\" zorder=\"12\" left=\"1\" top=\"240\" width=\"150\" height=\"35\" "
               "destination=\"2\" files=\"@DIR@/.htaccess,@DIR@/.well-known/security.txt\"/>"
               "</body></page>",
           "mine.wss");
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  // Every reference here is the user's own, so publishing must succeed with no errors.
  EXPECT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  const QString out = job.OutputFolder;
  EXPECT_TRUE(SameFileContent(out + "images/a.png", dir + "mine.files/a.png"));
  for (const auto& m : media)
    EXPECT_EQ(readFile(out + "images/song." + m.kind), mediaBytes(m.kind)) << m.kind;
  EXPECT_EQ(readFile(out + "images/photo.jpg"), mediaBytes("webp"));
  EXPECT_TRUE(SameFileContent(out + "images/by address.png", dir + "pics/by address.png"));
  // The files of the last object go to the top of the output. .htaccess keeps its dotted name, and
  // .well-known/security.txt lands as security.txt without its folder.
  EXPECT_EQ(readFile(out + ".htaccess"), "Options -Indexes\n");
  EXPECT_EQ(readFile(out + "security.txt"), "Contact: mailto:me@example.com\n");
  // Each local src, href and background in the pages names a written file, and no file: address is
  // left.
  EXPECT_EQ(unwrittenLinks(out), QStringList());
  const QByteArray page = readFile(out + "index.html");
  EXPECT_TRUE(page.contains("images/by%20address.png")) << page.constData();
  // No page text may show the home folder's path.
  EXPECT_FALSE(page.contains(home.toUtf8()));
}

TEST_F(HostileExportTest, OtherPeoplesSitesPutNoByteOfTheUsersPrivateFilesIntoAnExport) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  writeFile(home + "/.ssh/id_rsa", "KEY-SECRET");
  writeFile(home + "/.netrc", "NETRC-SECRET");
  writeFile(home + "/project/.env", "ENV-SECRET");
  makePicture(home + "/Pictures/mine.png", 8, 8, Qt::green);
  // Unpacked from an archive: one of its files a hard link to the key.
  const QString unpacked = home + "/unpacked/";
  QDir().mkpath(unpacked + "pics");
  // ::link makes a hard link and returns 0 on success. logo.png is then the key's content under a
  // name inside the third site's own folder, yet it must still be refused.
  ASSERT_EQ(::link(QFile::encodeName(home + "/.ssh/id_rsa").constData(),
                   QFile::encodeName(unpacked + "pics/logo.png").constData()),
            0);
  const QByteArray h = home.toUtf8();
  // One picture's markup: @N@ fills the id, the z-order and the tail of filename, and @SRC@ fills
  // the reference.
  const QByteArray image = "<Component type=\"3\" id=\"image@N@\" zorder=\"@N@\" left=\"1\" top=\"1\" width=\"8\" "
                           "height=\"8\" originwidth=\"8\" originheight=\"8\" src=\"@SRC@\" filename=\"image1@N@\"/>";
  const auto img = [&](int n, const QByteArray& src) {
    QByteArray c = image;
    // replace changes c in place and returns it, so both replacements chain on the copy and leave
    // image untouched. img(4, "/proc/...") gives id "image4", zorder "4" and filename "image14".
    return c.replace("@N@", QByteArray::number(n)).replace("@SRC@", src);
  };
  const struct {
    QString folder, file;
    QByteArray body;
    QStringList refused;  // as the log names them
  } sites[] = {
      // Saved in the home folder, naming the key relatively.
      {home + "/", "evil.wss",
       "<body>" + img(1, ".ssh\\id_rsa") + img(2, "ZAZ://.ssh\\id_rsa") + "</body>", {".ssh\\id_rsa"}},
      // Downloaded, naming private files by absolute path.
      {home + "/Downloads/", "evil.wss",
       "<body bgsound=\"" + h + "/.netrc\">" + img(1, h + "/Pictures/mine.png") +
           "<Component type=\"2\" id=\"text1\" zorder=\"2\" left=\"1\" top=\"30\" width=\"100\" height=\"20\" "
           "linkurl=\"download://" + h + "/.netrc\"/>"
           "<Component type=\"20\" id=\"pub1\" zorder=\"3\" left=\"1\" top=\"60\" width=\"150\" height=\"35\" "
           "destination=\"2\" files=\"" + h + "/project/.env," + h + "/.ssh," + h + "/.ssh/id_rsa\"/>" +
           img(4, "/proc/self/cwd/.ssh/id_rsa") + img(5, "file://" + h + "/.ssh/id_rsa") + "</body>",
       {home + "/.netrc", home + "/project/.env", home + "/.ssh/id_rsa", "/proc/self/cwd/.ssh/id_rsa"}},
      {unpacked, "site.wss", "<body>" + img(1, "pics\\logo.png") + "</body>", {"pics\\logo.png"}},
  };
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(home));  // where /proc/self/cwd leads
  for (const auto& site : sites) {
    // Each failure message is prefixed with the site file's path.
    SCOPED_TRACE((site.folder + site.file).toStdString());
    // Each site file is built here rather than through openSite, so it can sit in its own folder
    // under its own name; the body goes straight into the page element.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
                           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\">" + site.body +
                           "</page>\n</site>\n";
    ASSERT_TRUE(writeFile(site.folder + site.file, xml));
    TXMLWebSite opened;
    ASSERT_EQ(opened.LoadFromFile(site.folder + site.file), 1);
    // CurrentSite points at this iteration's site and is cleared after the loop.
    CurrentSite = &opened;
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    // Every site names something refused, so each publish returns false.
    EXPECT_FALSE(PublishSite(&opened, &job, true));
    const QString errors = job.Errors().join('\n');
    // Each refused reference is logged as "Refused <name>: " with the name as the log writes it;
    // relative names keep their backslashes.
    for (const QString& r : site.refused) EXPECT_TRUE(errors.contains("Refused " + r + ": ")) << errors.toStdString();
    for (const char* secret : {"KEY-SECRET", "NETRC-SECRET", "ENV-SECRET"})
      EXPECT_FALSE(anyFileContains(job.OutputFolder, secret)) << secret;
    // A refused file is linked by its name, which the log names as not sent.
    for (const QString& link : unwrittenLinks(job.OutputFolder))
      EXPECT_TRUE(errors.contains(" (" + QUrl::fromPercentEncoding(link.toUtf8()) + " not sent)"))
          << link.toStdString() << "\n" << errors.toStdString();
    // No page may carry the home folder's path, even where it names a refused file.
    EXPECT_FALSE(readFile(job.OutputFolder + "index.html").contains(h));
  }
  // The current folder and CurrentSite are restored only after all three sites.
  QDir::setCurrent(cwd);
  CurrentSite = nullptr;
}

}  // namespace
}  // namespace tavolin::test
