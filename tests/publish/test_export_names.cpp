// A file a page links keeps its export name whether or not it is sent: a
// picture, sound or download missing on this computer, or refused by the
// rule on what a site may read, is linked by its name in every mode, and the
// log names it as not sent and why. Galleries and slide shows alike.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include <string>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "model/PagePublication.h"
#include "publish/PublishFiles.h"
#include "publish/PublishRecord.h"
#include "publish/PublishTestUtil.h"
#include "publish/PublishUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

class ExportNamesTest : public PublishTest {
 protected:
  // A site whose page names six files this computer lacks and one the rule
  // refuses (a second name of a private file), beside two it has.
  void openSite(const QByteArray& published) {
    dir_ = makeTempDir("names");
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    ASSERT_TRUE(writeFile(home + "/.ssh/id_rsa", "SECRET-KEY"));
    QDir().mkpath(dir_ + "pics");
    ::unlink(QFile::encodeName(dir_ + "pics/linked.png").constData());
    ASSERT_EQ(::link(QFile::encodeName(home + "/.ssh/id_rsa").constData(),
                     QFile::encodeName(dir_ + "pics/linked.png").constData()),
              0);
    makePicture(dir_ + "pics/here.png", 8, 8, Qt::red);
    makePicture(dir_ + "pics/also.png", 6, 6, Qt::blue);
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
        "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\">"
        "<body bgsound=\"@DIR@/sounds/song.mp3\" @BODY@>"
        "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
        "originwidth=\"8\" originheight=\"8\" src=\"@DIR@/pics/photo.png\" previewfile=\"@DIR@/pics/photo.png\" "
        "filename=\"image100\" linkurl=\"download://@DIR@/docs/manual.pdf\" @OBJ@/>"
        "<Component type=\"17\" id=\"embed1\" zorder=\"1\" left=\"1\" top=\"20\" width=\"200\" height=\"40\" "
        "embedtype=\"1\" src=\"@DIR@/sounds/bell.wav\" @OBJ@/>"
        "<Component type=\"3\" id=\"image2\" zorder=\"2\" left=\"1\" top=\"70\" width=\"8\" height=\"8\" "
        "originwidth=\"8\" originheight=\"8\" src=\"pics\\linked.png\" previewfile=\"pics\\linked.png\" "
        "filename=\"image101\" @OBJ@/>"
        "<Component type=\"3\" id=\"image3\" zorder=\"3\" left=\"1\" top=\"90\" width=\"8\" height=\"8\" "
        "originwidth=\"8\" originheight=\"8\" src=\"@DIR@/pics/here.png\" previewfile=\"@DIR@/pics/here.png\" "
        "filename=\"image102\" @OBJ@/>"
        "<Component type=\"24\" id=\"gallery1\" zorder=\"4\" left=\"1\" top=\"110\" width=\"300\" height=\"100\" "
        "files=\"@DIR@/pics/also.png,@DIR@/pics/gone.png\" imgwidths=\"6,8\" imgheights=\"6,8\" thumb=\"1\" "
        "prefix=\"tn_\" thumbwidth=\"50\" thumbheight=\"50\" imgtarget=\"0\" @OBJ@/>"
        "<Component type=\"21\" id=\"show1\" zorder=\"5\" left=\"1\" top=\"220\" width=\"100\" height=\"80\" "
        "filename=\"show1\" files=\"@DIR@/pics/also.png,@DIR@/pics/gone2.png\" @OBJ@/>"
        "</body></page>\n</site>\n";
    xml.replace("@BODY@", published.isEmpty() ? "" : "bgp=\"1\" bsp=\"1\"");
    xml.replace("@OBJ@", published);
    xml.replace("@DIR@", QDir::cleanPath(dir_).toUtf8());
    ASSERT_TRUE(writeFile(dir_ + "site.wss", xml));
    ASSERT_EQ(site_.LoadFromFile(dir_ + "site.wss"), 1);
    CurrentSite = &site_;
  }
  QString dir_;
  TXMLWebSite site_;
};

TEST_F(ExportNamesTest, MissingAndRefusedFilesAreLinkedByNameAndToldAsNotSentInEveryMode) {
  const struct {
    const char* what;
    int mode;
    QByteArray published;  // the objects' marks of an earlier publication
    bool sendsFiles;
  } modes[] = {
      {"full export", pmAll, "", true},
      {"HTML only", pmPagesOnly, "", false},
      {"changed files only, the place holds every file", pmChangedOnly, "fp=\"1\" lp=\"1\"", false},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.what);
    openSite(m.published);
    TSitePublishInfo job;
    job.Mode = m.mode;
    job.OutputFolder = makeTempDir("out");
    if (m.mode == pmChangedOnly) {
      // An earlier publication to this folder sent every file, those missing
      // here now among them.
      job.Place = FolderPlace(job.OutputFolder);
      PlaceFiles held;
      for (const char* name : {"images/photo.png", "files/manual.pdf", "images/song.mp3", "images/bell.wav",
                               "images/gone.png", "images/gone2.png", "images/linked.png"})
        held.Received({QString::fromLatin1(name), QString(64, QLatin1Char('0')), QString()});
      held.Received({"images/here.png", ContentDigest(readFile(dir_ + "pics/here.png")), QString()});
      ASSERT_TRUE(writeFile(job.OutputFolder + "images/here.png", readFile(dir_ + "pics/here.png")));
      WritePlaceFiles(&site_, job.Place, held);
    }
    const bool ok = PublishSite(&site_, &job, true);
    // What the page links and the log names, as the site names the file.
    const struct {
      const char* link;
      QString name, stored;
    } missing[] = {
        {"<img src=\"images/photo.png\"", "images/photo.png", dir_ + "pics/photo.png"},
        {"<a href=\"files/manual.pdf\"", "files/manual.pdf", dir_ + "docs/manual.pdf"},
        {"\"images/song.mp3\"", "images/song.mp3", dir_ + "sounds/song.mp3"},
        {"<embed src=\"images/bell.wav\"", "images/bell.wav", dir_ + "sounds/bell.wav"},
        {"<a href=\"images/gone.png\"", "images/gone.png", dir_ + "pics/gone.png"},
    };
    const QString page = QString::fromUtf8(readFile(job.OutputFolder + "index.html"));
    ASSERT_FALSE(page.isEmpty());
    // A file that should have gone is a failure; one the mode leaves on the
    // server is told without failing the publication.
    const QStringList& log = m.sendsFiles ? job.Errors() : job.Notes();
    EXPECT_EQ(ok, !m.sendsFiles) << job.Errors().join('\n').toStdString();
    if (!m.sendsFiles) {
      EXPECT_TRUE(job.Errors().isEmpty()) << job.Errors().join('\n').toStdString();
    }
    const QString all = log.join('\n');
    for (const auto& f : missing) {
      SCOPED_TRACE(f.link);
      EXPECT_TRUE(page.contains(f.link)) << page.toStdString();
      EXPECT_EQ(log.count("File not found: " + f.stored + " (" + f.name + " not sent)"), 1) << all.toStdString();
      EXPECT_FALSE(QFileInfo::exists(job.OutputFolder + f.name));
    }
    // The thumbnail of a missing gallery picture is linked by its name too,
    // and only the picture itself is told.
    EXPECT_TRUE(page.contains("src=\"images/tn_gone.png\"")) << page.toStdString();
    EXPECT_FALSE(all.contains("tn_gone.png")) << all.toStdString();
    // The slide show's playlist names its missing picture.
    const QString playlist = QString::fromUtf8(readFile(TempFolder + "show1.xml"));
    EXPECT_TRUE(playlist.contains("item_url=\"images/gone2.png\"")) << playlist.toStdString();
    EXPECT_EQ(log.count("File not found: " + dir_ + "pics/gone2.png (images/gone2.png not sent)"), 1)
        << all.toStdString();
    // The refused file: linked by its name, told why, never read.
    EXPECT_TRUE(page.contains("<img src=\"images/linked.png\"")) << page.toStdString();
    EXPECT_EQ(log.filter(QRegularExpression("^Refused pics\\\\linked.png: .+ \\(images/linked.png not sent\\)$")).size(), 1)
        << all.toStdString();
    EXPECT_FALSE(QFileInfo::exists(job.OutputFolder + "images/linked.png"));
    // No empty address stands for a file, and nothing else is told.
    EXPECT_FALSE(page.contains("src=\"\"") || page.contains("href=\"#\"")) << page.toStdString();
    EXPECT_EQ(log.size(), 7) << all.toStdString();
    // What this computer has is sent when the mode sends files.
    EXPECT_EQ(job.FindTarget(TPublishList::Pictures, "here.png") >= 0, m.sendsFiles);
    EXPECT_TRUE(page.contains("<img src=\"images/here.png\""));
    EXPECT_EQ(readFile(job.OutputFolder + "images/linked.png"), QByteArray());
  }
}

// A file missing here never takes a numbered name (it has no content to
// tell it from another by): it keeps its own name, or shares the name a file
// of the same name already holds. A file that is here and meets a missing
// one's name is the one renumbered.
TEST_F(ExportNamesTest, OnlyFilesThatAreHereTakeNumberedNames) {
  const QString dir = makeTempDir("numbered");
  makePicture(dir + "a/photo.png", 4, 4, Qt::red);
  makePicture(dir + "c/photo.png", 5, 5, Qt::blue);
  const ReferenceFolderScope references(dir);
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPageAt(0);
  CurrentSite = &site;
  const auto image = [&](const QString& src) {
    auto c = page->NewComponent(ckImage);
    c->SetWidth(4), c->SetHeight(4);
    c->SetAttr("src", src);
    c->SetAttr("previewfile", src);
    TXMLWebComponent* raw = c.get();
    page->AddComponent(std::move(c));
    return raw;
  };
  const struct {
    const char* what;
    QStringList sources;  // relative to dir
    QStringList exported;
    QStringList sent;  // targets of the picture list with a file
  } cases[] = {
      {"missing after one that is here", {"a/photo.png", "b/photo.png"}, {"images/photo.png", "images/photo.png"},
       {"photo.png"}},
      {"here after a missing one", {"b/photo.png", "a/photo.png"}, {"images/photo.png", "images/photo1.png"},
       {"photo1.png"}},
      {"two missing", {"b/photo.png", "d/photo.png"}, {"images/photo.png", "images/photo.png"}, {}},
      {"two here", {"a/photo.png", "c/photo.png"}, {"images/photo.png", "images/photo1.png"},
       {"photo.png", "photo1.png"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    TSitePublishInfo job;
    QStringList exported;
    for (const QString& s : tc.sources) {
      TXMLWebComponent* c = image(dir + s);
      CollectPublishFiles(page, &job, c);
      exported << c->GetAttr("exportfilename");
    }
    EXPECT_EQ(exported, tc.exported);
    QStringList sent;
    for (const TPublishPair& p : job.Pictures())
      if (!p.local.isEmpty()) sent << p.target;
    EXPECT_EQ(sent, tc.sent);
  }
}

// A site file naming a picture whose name holds a line break (or starts
// with ".") by two objects: the export writes it under a plain name, the page
// links that name, and the change is told once with the name written.
// Ordinary names of any script are written as they are, without a word.
TEST_F(ExportNamesTest, AFileWhoseNameIsNoPlainFileNameIsWrittenUnderAPlainOneAndToldOnce) {
  dir_ = makeTempDir("oddnames");
  const struct {
    QString file;     // as the site names it
    QString written;  // below images/
    bool told;
  } files[] = {
      {"a\nb.png", "a_b.png", true},
      {"a\nb.png", "a_b.png", true},  // a second object naming it
      {".hidden.png", "file.hidden.png", true},
      {"My Photo (2).JPG", "My Photo (2).JPG", false},
      {"\u65e5\u672c \u0635\u0648\u0631\u0629.png", "\u65e5\u672c \u0635\u0648\u0631\u0629.png", false},
  };
  QByteArray objects;
  int n = 0;
  for (const auto& f : files) {
    const QColor colour = QColor::fromHsv(n * 60, 200, 200);
    if (!QFileInfo::exists(dir_ + f.file)) makePicture(dir_ + f.file, 6 + n, 6, colour);
    QString escaped = f.file.toHtmlEscaped();
    escaped.replace("\n", "&#10;");
    objects += QString("<Component type=\"3\" id=\"image%1\" zorder=\"%1\" left=\"1\" top=\"%2\" width=\"6\" "
                       "height=\"6\" originwidth=\"6\" originheight=\"6\" src=\"@DIR@/%3\" "
                       "previewfile=\"@DIR@/%3\"/>")
                   .arg(n)
                   .arg(10 * n)
                   .arg(escaped)
                   .toUtf8();
    ++n;
  }
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
      "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>" + objects + "</body></page>\n</site>\n";
  xml.replace("@DIR@", QDir::cleanPath(dir_).toUtf8());
  ASSERT_TRUE(writeFile(dir_ + "site.wss", xml));
  ASSERT_EQ(site_.LoadFromFile(dir_ + "site.wss"), 1);
  CurrentSite = &site_;
  TSitePublishInfo job;
  job.Mode = pmAll;
  job.OutputFolder = makeTempDir("oddout");
  ASSERT_TRUE(PublishSite(&site_, &job, true)) << job.Errors().join('\n').toStdString();
  // The page as a browser reads it: letters its character set lacks come
  // as numeric references.
  QString page = QString::fromUtf8(readFile(job.OutputFolder + "index.html"));
  static const QRegularExpression reference("&#(\\d+);");
  for (QRegularExpressionMatch m = reference.match(page); m.hasMatch(); m = reference.match(page))
    page.replace(m.capturedStart(), m.capturedLength(), QString::fromUcs4(std::u32string(1, char32_t(m.captured(1).toUInt())).data(), 1));
  QStringList expected;
  for (const auto& f : files) {
    SCOPED_TRACE(f.file.toStdString());
    EXPECT_EQ(readFile(job.OutputFolder + "images/" + f.written), readFile(dir_ + f.file));
    EXPECT_TRUE(page.contains("src=\"" + RelativeUrl("images/" + f.written) + "\"")) << page.toStdString();
    const QString note = "The site names a file " + ShownFileName(f.file) +
                         ", which is no plain file name: it is published as " +
                         ShownFileName("images/" + f.written) + ".";
    if (f.told && !expected.contains(note)) expected << note;
  }
  EXPECT_EQ(job.Notes(), expected);
  EXPECT_TRUE(job.Errors().isEmpty()) << job.Errors().join('\n').toStdString();
  EXPECT_EQ(QDir(job.OutputFolder + "images").entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// A file the site names that is missing, or refused, with a line break in
// its name: the log's line names it on that line, the break escaped, so that
// no line of the log is one the name brought in.
TEST_F(ExportNamesTest, AMissingFileWithALineBreakInItsNameIsLoggedOnOneLine) {
  dir_ = makeTempDir("oddmissing");
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
      "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
      "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"6\" height=\"6\" "
      "originwidth=\"6\" originheight=\"6\" src=\"@DIR@/gone&#13;&#10;Publishing Completed !.png\" "
      "previewfile=\"@DIR@/gone&#13;&#10;Publishing Completed !.png\"/>"
      "<Component type=\"3\" id=\"image2\" zorder=\"1\" left=\"1\" top=\"20\" width=\"6\" height=\"6\" "
      "originwidth=\"6\" originheight=\"6\" src=\"/proc/self/x&#10;DELE index.html.png\" "
      "previewfile=\"/proc/self/x&#10;DELE index.html.png\"/>"
      "</body></page>\n</site>\n";
  xml.replace("@DIR@", QDir::cleanPath(dir_).toUtf8());
  ASSERT_TRUE(writeFile(dir_ + "site.wss", xml));
  ASSERT_EQ(site_.LoadFromFile(dir_ + "site.wss"), 1);
  CurrentSite = &site_;
  TSitePublishInfo job;
  job.Mode = pmAll;
  job.OutputFolder = makeTempDir("oddmissingout");
  EXPECT_FALSE(PublishSite(&site_, &job, true));
  const QStringList told = job.Errors() + job.Notes();
  ASSERT_FALSE(told.isEmpty());
  const QString all = told.join('\n');
  EXPECT_TRUE(all.contains("File not found: " + QDir::cleanPath(dir_) + "/gone\\r\\nPublishing Completed !.png"))
      << all.toStdString();
  EXPECT_TRUE(all.contains("/proc/self/x\\nDELE index.html.png")) << all.toStdString();
  for (const QString& line : all.split('\n')) {
    EXPECT_FALSE(line.contains('\r')) << line.toStdString();
    EXPECT_NE(line.trimmed(), "DELE index.html.png");
    EXPECT_FALSE(line.startsWith("Publishing Completed")) << line.toStdString();
  }
}

}  // namespace
}  // namespace tavolin::test
