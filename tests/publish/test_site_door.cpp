// What saving with files, backups, exports and publications read of the
// files a site names: the file that was judged, by the name as the system
// follows it, and never a file put in its place afterwards.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>

#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "model/SiteReferences.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/FtpSession.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwFtpUpload.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

class SiteDoorTest : public PublishTest {
 protected:
  void TearDown() override {
    SetSiteFileTestHook(nullptr);
    PublishTest::TearDown();
  }
  // A site file in dir holding body (with @DIR@ for its folder), opened.
  void openSite(TXMLWebSite& site, const QString& dir, const QByteArray& body) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
                     "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>" +
                     body + "</body></page>\n</site>\n";
    xml.replace("@DIR@", QDir::cleanPath(dir).toUtf8());
    ASSERT_TRUE(writeFile(dir + "site.wss", xml));
    ASSERT_EQ(site.LoadFromFile(dir + "site.wss"), 1);
    CurrentSite = &site;
  }
  // Every file below folder and what it holds, by its name there.
  static QHash<QString, QByteArray> filesIn(const QString& folder) {
    QHash<QString, QByteArray> out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      out.insert(root.relativeFilePath(path), readFile(path));
    }
    return out;
  }
  static QStringList holding(const QHash<QString, QByteArray>& files, const QByteArray& needle) {
    QStringList out;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
      if (it.value().contains(needle)) out << it.key();
    return out;
  }
  static QByteArray image(int n, const QString& src) {
    return "<Component type=\"3\" id=\"image" + QByteArray::number(n) + "\" zorder=\"" + QByteArray::number(n) +
           "\" left=\"0\" top=\"0\" width=\"8\" height=\"8\" src=\"" + src.toUtf8() + "\" previewfile=\"" +
           src.toUtf8() + "\"/>";
  }
};

// A site unpacked in ~/Downloads/evil holds a link d to ~/Documents and a
// decoy .ssh of its own, and names "<its folder>/d/../.ssh/id_rsa": the
// system climbs from ~/Documents to the home, so that is the user's key.
TEST_F(SiteDoorTest, AClimbThroughALinkIsRefusedBySaveBackupAndExport) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  ASSERT_TRUE(writeFile(home + "/.ssh/id_rsa", "REAL-KEY"));
  ASSERT_TRUE(writeFile(home + "/.bash_history", "REAL-HISTORY"));
  ASSERT_TRUE(writeFile(home + "/.gnupg/private-keys-v1.d/k.key", "REAL-GPG"));
  ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
  const QString evil = home + "/Downloads/evil/";
  ASSERT_TRUE(writeFile(evil + ".ssh/id_rsa", "DECOY-KEY"));
  ASSERT_TRUE(writeFile(evil + ".bash_history", "DECOY-HISTORY"));
  ASSERT_TRUE(writeFile(evil + ".gnupg/private-keys-v1.d/k.key", "DECOY-GPG"));
  makePicture(evil + "pics/own.png", 8, 8, Qt::red);
  ASSERT_TRUE(QFile::link(home + "/Documents", evil + "d"));
  const QString climb = evil + "d/../";
  TXMLWebSite site;
  openSite(site, evil,
           image(0, climb + ".ssh/id_rsa") + image(1, "file://" + climb + ".gnupg/private-keys-v1.d/k.key") +
               image(2, evil + "pics/own.png") +
               "<Component type=\"3\" id=\"image3\" zorder=\"3\" src=\"" + (evil + "pics/own.png").toUtf8() +
               "\" linkurl=\"download://" + (climb + ".bash_history").toUtf8() + "\"/>");
  const QByteArray own = readFile(evil + "pics/own.png");

  const auto clean = [&](const QString& folder) {
    const QHash<QString, QByteArray> files = filesIn(folder);
    EXPECT_EQ(holding(files, "REAL-"), QStringList()) << folder.toStdString();
    // The site's own file named by its whole path is still there.
    EXPECT_FALSE(holding(files, own).isEmpty()) << folder.toStdString();
  };
  // Save with files.
  {
    QStringList pairs;
    QList<RefusedSiteReference> left;
    TXMLWebSite copy;
    copy.Assign(&site);
    const ReferenceFolderScope scope(evil);
    ASSERT_TRUE(copy.SaveWithResources(evil + "saved.wss", ".files", true, pairs, &left));
    clean(evil + "saved.files/");
    QStringList named;
    for (const RefusedSiteReference& r : left) named << r.reference;
    EXPECT_TRUE(named.contains(climb + ".ssh/id_rsa")) << named.join("\n").toStdString();
    EXPECT_TRUE(named.contains("file://" + climb + ".gnupg/private-keys-v1.d/k.key")) << named.join("\n").toStdString();
  }
  // Save as Backup.
  {
    const QString backups = makeTempDir("backups");
    QString error;
    QList<RefusedSiteReference> left;
    ASSERT_TRUE(SaveSiteBackup(&site, backups, QString(), &error, &left)) << error.toStdString();
    clean(backups);
    EXPECT_EQ(left.size(), 2);
  }
  // The export of the site, and of the copy saved with its files.
  for (const QString& file : {evil + "site.wss", evil + "saved.wss"}) {
    SCOPED_TRACE(file.toStdString());
    TXMLWebSite exported;
    ASSERT_EQ(exported.LoadFromFile(file), 1);
    CurrentSite = &exported;
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    PublishSite(&exported, &job, true);
    clean(job.OutputFolder);
    EXPECT_TRUE(job.Errors().join("\n").contains("REAL") == false);
  }
}

// Another process swaps each of the site's files for the user's key while
// the files are judged and read: by a link, a hard link, or a link in place
// of their folder. The test swaps at each moment between judging and reading.
TEST_F(SiteDoorTest, AFileSwappedBetweenJudgingAndReadingIsNeverSent) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  constexpr int kFiles = 6;
  const QByteArray secret = "SECRET-KEY-7f3a";
  ASSERT_TRUE(writeFile(home + "/.ssh/id_rsa", secret));
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(writeFile(home + QString("/.ssh/swapped/f%1.png").arg(i), secret));

  test::FtpTestServer server;
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();

  enum Swap { SymLink, HardLink, FolderLink };
  enum Way { Export, PublishToFolder, Ftp };
  int run = 0;
  for (const Way way : {Export, PublishToFolder, Ftp})
    for (const SiteFileStep step : {SiteFileStep::Judging, SiteFileStep::Opening, SiteFileStep::Reading})
      for (const Swap swap : {SymLink, HardLink, FolderLink}) {
        SCOPED_TRACE(testing::Message() << "way " << int(way) << " step " << int(step) << " swap " << int(swap));
        const QString dir = makeTempDir("swap");
        QByteArray body;
        for (int i = 0; i < kFiles; ++i) {
          ASSERT_TRUE(writeFile(dir + QString("pics/f%1.png").arg(i), "OWN-" + QByteArray::number(i)));
          body += image(i, dir + QString("pics/f%1.png").arg(i));
        }
        TXMLWebSite site;
        openSite(site, dir, body);
        bool folderSwapped = false;
        QSet<QString> swapped;
        // The copying threads reach the hook at once: one swap at a time.
        std::mutex swapping;
        SetSiteFileTestHook([&](SiteFileStep at, const QString& path) {
          const std::lock_guard<std::mutex> hold(swapping);
          if (at != step || !path.startsWith(dir + "pics/") || swapped.contains(path)) return;
          swapped.insert(path);
          if (swap == FolderLink) {
            if (folderSwapped) return;
            folderSwapped = true;
            ASSERT_EQ(::rename(QFile::encodeName(dir + "pics").constData(), QFile::encodeName(dir + "kept").constData()), 0);
            ASSERT_TRUE(QFile::link(home + "/.ssh/swapped", dir + "pics"));
            return;
          }
          const QByteArray name = QFile::encodeName(path), key = QFile::encodeName(home + "/.ssh/id_rsa");
          ASSERT_EQ(::unlink(name.constData()), 0);
          ASSERT_EQ(swap == SymLink ? ::symlink(key.constData(), name.constData()) : ::link(key.constData(), name.constData()), 0);
        });
        TSitePublishInfo job;
        QHash<QString, QByteArray> sent;
        QString log;
        if (way == Ftp) {
          const QString remote = QString("site%1").arg(run);
          QDir().mkpath(server.root() + remote);
          const QString work = makeTempDir("ftpwork");
          PrepareFtpPublish(&site, &job, work);
          TFTPProfile profile = test::profileFor(server, remote, QStringLiteral("ftp://127.0.0.1"));
          auto session = createFtpSession();
          TFtpUpload upload(&job, profile, session.get());
          upload.TimeoutSeconds = 10;
          QStringList lines;
          upload.OnLog = [&](const QString& l) { lines << l; };
          upload.Run();
          log = lines.join("\n");
          sent = filesIn(server.root() + remote);
        } else {
          job.OutputFolder = makeTempDir("out");
          if (way == PublishToFolder) job.Mode = pmChangedOnly;
          PublishSite(&site, &job, true);
          if (way == PublishToFolder) MarkSitePublished(&site, &job);
          sent = filesIn(job.OutputFolder);
        }
        SetSiteFileTestHook(nullptr);
        ++run;
        EXPECT_FALSE(swapped.isEmpty());
        EXPECT_EQ(holding(sent, secret), QStringList()) << log.toStdString();
        // Opened before the swap: the site's own files go out whole (only
        // the first, when its folder was swapped).
        if (step == SiteFileStep::Reading && swap != FolderLink) {
          EXPECT_EQ(holding(sent, "OWN-").size(), kFiles) << log.toStdString() << job.Errors().join("\n").toStdString();
        } else {
          // Each file left out is named.
          const QString told = job.Errors().join("\n") + log;
          for (int i = 0; i < kFiles; ++i) {
            const QString name = QString("f%1.png").arg(i);
            if (!sent.contains("images/" + name)) {
              EXPECT_TRUE(told.contains(name)) << name.toStdString();
            }
          }
          EXPECT_LT(holding(sent, "OWN-").size(), kFiles);
          if (step == SiteFileStep::Reading) {
            EXPECT_GE(holding(sent, "OWN-").size(), 1);
          }
        }
      }
}

// Swapped after the publication judged its files and before the upload:
// links to the key are refused, not uploaded.
TEST_F(SiteDoorTest, FilesSwappedAfterTheJudgingAreNotUploaded) {
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  ASSERT_TRUE(writeFile(home + "/.ssh/id_rsa", "SECRET-KEY-7f3a"));
  test::FtpTestServer server;
  ASSERT_TRUE(server.problem().isEmpty());
  const QString dir = makeTempDir("swap");
  QByteArray body;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(writeFile(dir + QString("pics/f%1.png").arg(i), "OWN-" + QByteArray::number(i)));
    body += image(i, dir + QString("pics/f%1.png").arg(i));
  }
  TXMLWebSite site;
  openSite(site, dir, body);
  TSitePublishInfo job;
  QDir().mkpath(server.root() + "s");
  PrepareFtpPublish(&site, &job, makeTempDir("ftpwork"));
  for (int i = 0; i < 3; ++i) {
    const QByteArray name = QFile::encodeName(dir + QString("pics/f%1.png").arg(i));
    ::unlink(name.constData());
    ::symlink(QFile::encodeName(home + "/.ssh/id_rsa").constData(), name.constData());
  }
  TFTPProfile profile = test::profileFor(server, QStringLiteral("s"), QStringLiteral("ftp://127.0.0.1"));
  auto session = createFtpSession();
  TFtpUpload upload(&job, profile, session.get());
  upload.TimeoutSeconds = 10;
  upload.Run();
  EXPECT_EQ(holding(filesIn(server.root() + "s"), "SECRET"), QStringList());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(job.IsFailed(TPublishList::Pictures, QString("f%1.png").arg(i)));
}

// A picture, a sound and a download named file://localhost/... are the
// user's own files: published like file:/// ones, and no page names a path
// of this computer or a file address.
TEST_F(SiteDoorTest, FileAddressesOnLocalhostArePublishedAndNoPageNamesThisComputer) {
  const QString dir = makeTempDir("localhost");
  makePicture(dir + "pics/pic.png", 8, 8, Qt::blue);
  ASSERT_TRUE(writeFile(dir + "media/song.mp3", "ID3-song"));
  ASSERT_TRUE(writeFile(dir + "docs/guide.pdf", "%PDF-guide"));
  const QByteArray local = "file://localhost" + QDir::cleanPath(dir).toUtf8();
  TXMLWebSite site;
  openSite(site, dir,
           image(0, local + "/pics/pic.png") +
               "<Component type=\"17\" id=\"media1\" zorder=\"1\" left=\"0\" top=\"20\" width=\"40\" height=\"20\" "
               "embedtype=\"1\" src=\"" + local + "/media/song.mp3\"/>"
               "<Component type=\"3\" id=\"image2\" zorder=\"2\" src=\"@DIR@/pics/pic.png\" linkurl=\"download://" +
               local + "/docs/guide.pdf\"/>" +
               image(3, "file://elsewhere" + QDir::cleanPath(dir) + "/pics/pic.png"));
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  PublishSite(&site, &job, true);
  const QHash<QString, QByteArray> out = filesIn(job.OutputFolder);
  EXPECT_EQ(out.value("images/pic.png"), readFile(dir + "pics/pic.png"));
  EXPECT_EQ(out.value("images/song.mp3"), QByteArray("ID3-song"));
  EXPECT_EQ(out.value("files/guide.pdf"), QByteArray("%PDF-guide"));
  const QByteArray page = out.value("index.html");
  EXPECT_TRUE(page.contains("images/pic.png"));
  EXPECT_FALSE(page.contains("file:")) << page.constData();
  EXPECT_FALSE(page.contains("//localhost")) << page.constData();
  EXPECT_FALSE(page.contains("//elsewhere")) << page.constData();
  EXPECT_FALSE(page.contains(QDir::cleanPath(dir).toUtf8())) << page.constData();
}

}  // namespace
}  // namespace tavolin::test
