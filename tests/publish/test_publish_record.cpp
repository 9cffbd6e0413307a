// The record of what each place received: which places are one, what a
// spoilt site file's record is taken to say, and how it is kept.
#include "publish/PublishTestUtil.h"

#include "model/PagePublication.h"
#include "platform/FileUtil.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

#include <QDir>
#include <QFile>

namespace tavolin {
namespace {

class PublishRecordTest : public test::PublishTest {};

const QString kDigest = QString(64, QLatin1Char('a'));

TEST_F(PublishRecordTest, PlacesAreOneOnlyWhenTheyAreTheSame) {
  const QString dir = test::makeTempDir(QStringLiteral("places"));
  QDir().mkpath(dir + QStringLiteral("pub/sub"));
  ASSERT_TRUE(QFile::link(dir + QStringLiteral("pub"), dir + QStringLiteral("link")));
  EXPECT_EQ(FolderPlace(dir + QStringLiteral("pub")), FolderPlace(dir + QStringLiteral("pub/")));
  EXPECT_EQ(FolderPlace(dir + QStringLiteral("pub")), FolderPlace(dir + QStringLiteral("pub/sub/..")));
  EXPECT_EQ(FolderPlace(dir + QStringLiteral("pub")), FolderPlace(dir + QStringLiteral("link")));
  EXPECT_NE(FolderPlace(dir + QStringLiteral("pub")), FolderPlace(dir + QStringLiteral("pub/sub")));
  EXPECT_EQ(FolderPlace(QString()), QString());

  TFTPSiteInfo base;
  base.Host = QStringLiteral("ftp.example.com");
  base.Port = 21;
  base.UserName = QStringLiteral("anna");
  base.RemoteFolder = QStringLiteral("www");
  struct Case {
    const char* what;
    void (*change)(TFTPSiteInfo&);
    bool same;
  };
  const Case cases[] = {
      {"the host as typed with ftp:// and capitals",
       [](TFTPSiteInfo& p) { p.Host = QStringLiteral("FTP://FTP.Example.com"); }, true},
      {"the folder with a trailing slash", [](TFTPSiteInfo& p) { p.RemoteFolder = QStringLiteral("www/"); }, true},
      {"another password", [](TFTPSiteInfo& p) { p.Password = QStringLiteral("other"); }, true},
      {"another port", [](TFTPSiteInfo& p) { p.Port = 2121; }, false},
      {"another user", [](TFTPSiteInfo& p) { p.UserName = QStringLiteral("bert"); }, false},
      {"a user whose name looks like more", [](TFTPSiteInfo& p) { p.UserName = QStringLiteral("anna:21:www"); }, false},
      {"another folder", [](TFTPSiteInfo& p) { p.RemoteFolder = QStringLiteral("www/test"); }, false},
      {"the root instead", [](TFTPSiteInfo& p) { p.RemoteFolder = QStringLiteral("/www"); }, false},
      {"another host", [](TFTPSiteInfo& p) { p.Host = QStringLiteral("ftp.example.org"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFTPSiteInfo other = base;
    c.change(other);
    EXPECT_EQ(FtpPlace(other) == FtpPlace(base), c.same);
    EXPECT_FALSE(FtpPlace(other).contains(QStringLiteral("other")));
  }
}

// A record that a site file brings: entries whose names the program would
// never write are left out and named escaped; a spoilt digest is a file the
// place never received; the ordinary names stay.
TEST_F(PublishRecordTest, ASpoiltRecordIsReadAsLittleAsItHolds) {
  struct Case {
    QString name;
    QString digest;
    bool kept;
  };
  const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".html");
  const Case cases[] = {
      {QStringLiteral("index.html"), kDigest, true},
      {QStringLiteral("images/a b.gif"), kDigest, true},
      {QStringLiteral("files/caf\u00e9 \u20ac.pdf"), kDigest, true},
      {QStringLiteral("Index.html\r\nDELE index.html"), kDigest, false},
      {QStringLiteral(".htaccess"), kDigest, false},
      {QStringLiteral("images/.hidden.gif"), kDigest, false},
      {longName, kDigest, false},
      {QStringLiteral("../outside.html"), kDigest, false},
      {QStringLiteral("/etc/passwd"), kDigest, false},
      {QStringLiteral("a\\b.html"), kDigest, false},
      {QStringLiteral("tab\t.html"), kDigest, false},
      {QString(), kDigest, false},
      {QStringLiteral("short.html"), QStringLiteral("abc"), false},
      {QStringLiteral("upper.html"), kDigest.toUpper(), false},
  };
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>"
                   "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body/></page>"
                   "<published><place key=\"folder:/elsewhere/\">";
  for (const Case& c : cases) {
    QString escaped = c.name.toHtmlEscaped();
    escaped.replace(QLatin1Char('\r'), QStringLiteral("&#13;"))
        .replace(QLatin1Char('\n'), QStringLiteral("&#10;"))
        .replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
    xml += "<file name=\"" + escaped.toUtf8() + "\" digest=\"" + c.digest.toUtf8() + "\"/>";
  }
  xml += "</place></published></site>\n";
  const QString dir = test::makeTempDir(QStringLiteral("record"));
  ASSERT_TRUE(writeFile(dir + QStringLiteral("site.wss"), xml));
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + QStringLiteral("site.wss")), 1);
  QStringList dropped;
  const PlaceFiles files = ReadPlaceFiles(&site, QStringLiteral("folder:/elsewhere/"), &dropped);
  for (const Case& c : cases) {
    SCOPED_TRACE(ShownFileName(c.name).toStdString());
    EXPECT_EQ(files.Find(c.name) != nullptr, c.kept);
  }
  // Named once each, on one line, escaped and cut short.
  EXPECT_EQ(dropped.size(), 9) << dropped.join(QLatin1Char('\n')).toStdString();
  for (const QString& d : dropped) {
    EXPECT_FALSE(d.contains(QLatin1Char('\r')) || d.contains(QLatin1Char('\n')) || d.contains(QLatin1Char('\t')));
    EXPECT_LT(d.size(), 120);
  }
  EXPECT_TRUE(dropped.contains(QStringLiteral("\"Index.html\\r\\nDELE index.html\"")));
  EXPECT_TRUE(dropped.contains(QStringLiteral("\"tab\\t.html\"")));
  // Another place knows nothing of it.
  EXPECT_TRUE(ReadPlaceFiles(&site, QStringLiteral("folder:/other/")).IsEmpty());
}

TEST_F(PublishRecordTest, AFileSentUnderANameInAnotherCaseReplacesTheOld) {
  PlaceFiles files;
  files.Received({QStringLiteral("index.html"), kDigest, QStringLiteral("p1")});
  files.Received({QStringLiteral("about.html"), kDigest, QStringLiteral("p2")});
  files.Received({QStringLiteral("Index.html"), QString(64, QLatin1Char('b')), QStringLiteral("p1")});
  EXPECT_FALSE(files.Find(QStringLiteral("index.html")));
  ASSERT_TRUE(files.Find(QStringLiteral("Index.html")));
  EXPECT_EQ(files.Find(QStringLiteral("Index.html"))->digest, QString(64, QLatin1Char('b')));
  ASSERT_TRUE(files.Find(QStringLiteral("about.html")));
  files.Forget(QStringLiteral("about.html"));
  EXPECT_FALSE(files.Find(QStringLiteral("about.html")));
  EXPECT_EQ(files.Files().size(), 1);
}

// The record's work grows with the files a place holds, not with their
// square: each file received, replaced in another case or forgotten looks
// at a few names, however many the place holds.
TEST_F(PublishRecordTest, TheRecordsWorkGrowsWithItsFilesOnly) {
  const auto work = [](int n) {
    PlaceFiles files;
    for (int i = 0; i < n; ++i) files.Received({QStringLiteral("images/p%1.gif").arg(i), kDigest, QString()});
    // A server that ignores case: every other name again in capitals replaces the old.
    for (int i = 0; i < n; i += 2) files.Received({QStringLiteral("IMAGES/P%1.GIF").arg(i), kDigest, QString()});
    for (int i = 1; i < n; i += 4) files.Forget(QStringLiteral("images/p%1.gif").arg(i));
    EXPECT_EQ(files.Files().size(), n - n / 4);
    EXPECT_TRUE(files.Find(QStringLiteral("IMAGES/P0.GIF")));
    EXPECT_FALSE(files.Find(QStringLiteral("images/p0.gif")));
    EXPECT_TRUE(files.Find(QStringLiteral("images/p3.gif")));
    return files.Work();
  };
  const qint64 small = work(10000), large = work(40000);
  EXPECT_GT(small, 0);
  EXPECT_LE(large, 5 * small) << "10,000 files: " << small << ", 40,000 files: " << large;
}

// A publication to a server that ended before its end (a failure, Stop, the
// window closed): the record takes every file the server confirmed, marks
// unknown the one whose transfer was cut (the server may hold anything
// under its name now), and keeps what it said of the files never begun.
TEST_F(PublishRecordTest, AnUploadThatEndedEarlyRecordsWhatTheServerConfirmed) {
  TXMLWebSite site;
  site.NewSite();
  const QString place = QStringLiteral("ftp:127.0.0.1:21:www as user");
  const QString oldDigest = QString(64, QLatin1Char('0')), newDigest = QString(64, QLatin1Char('1'));
  PlaceFiles held;
  for (const char* name : {"images/a.gif", "images/b.gif", "images/c.gif"})
    held.Received({QString::fromLatin1(name), oldDigest, QString()});
  WritePlaceFiles(&site, place, held);
  TSitePublishInfo job;
  job.Place = place;
  job.Held = ReadPlaceFiles(&site, place);
  for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif"}) {
    const QString target = QString::fromLatin1(name);
    job.Add(TPublishList::Pictures, QStringLiteral("/here/") + target, target);
    job.AddSentFile(TPublishList::Pictures, target, newDigest);
  }
  job.MarkBegun(TPublishList::Pictures, QStringLiteral("a.gif"));
  job.MarkConfirmed(TPublishList::Pictures, QStringLiteral("a.gif"));
  job.MarkBegun(TPublishList::Pictures, QStringLiteral("b.gif"));  // cut
  RecordPublication(&site, job, false);
  const PlaceFiles now = ReadPlaceFiles(&site, place);
  ASSERT_TRUE(now.Find(QStringLiteral("images/a.gif")));
  EXPECT_EQ(now.Find(QStringLiteral("images/a.gif"))->digest, newDigest);
  // The cut file may be anything there: it goes again, through its temporary name.
  ASSERT_TRUE(now.Find(QStringLiteral("images/b.gif")));
  EXPECT_TRUE(now.Find(QStringLiteral("images/b.gif"))->Unknown());
  ASSERT_TRUE(now.Find(QStringLiteral("images/c.gif")));
  EXPECT_EQ(now.Find(QStringLiteral("images/c.gif"))->digest, oldDigest);
  EXPECT_FALSE(now.Find(QStringLiteral("images/d.gif")));
}

// A publication into a folder tells the window how far it is, page by page,
// so that a long one does not leave the window standing still.
TEST_F(PublishRecordTest, AFolderPublicationReportsHowFarItIs) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  TSitePublishInfo job;
  job.OutputFolder = test::makeTempDir(QStringLiteral("pub"));
  job.Place = FolderPlace(job.OutputFolder);
  QList<QPair<int, int>> told;
  job.OnProgress = [&](int done, int total) { told << qMakePair(done, total); };
  ASSERT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join(QLatin1Char('\n')).toStdString();
  ASSERT_GE(told.size(), site.GetPageCount());
  for (int i = 0; i < site.GetPageCount(); ++i) EXPECT_EQ(told.at(i), qMakePair(i, site.GetPageCount()));
  for (const auto& [done, total] : told) EXPECT_LE(done, total);
}

// Many places: the record keeps the most recent, and a place published to
// again moves to the end.
TEST_F(PublishRecordTest, TheRecordKeepsTheMostRecentPlaces) {
  TXMLWebSite site;
  site.NewSite();
  PlaceFiles one;
  one.Received({QStringLiteral("index.html"), kDigest, QString()});
  const auto key = [](int i) { return QStringLiteral("folder:/p%1/").arg(i); };
  for (int i = 0; i < kMaxRecordedPlaces + 5; ++i) {
    WritePlaceFiles(&site, key(i), one);
    if (i == 10) WritePlaceFiles(&site, key(0), one);  // published to again
  }
  EXPECT_FALSE(ReadPlaceFiles(&site, key(0)).IsEmpty()) << "published to again: among the recent";
  int kept = 0;
  for (int i = 0; i < kMaxRecordedPlaces + 5; ++i) kept += ReadPlaceFiles(&site, key(i)).IsEmpty() ? 0 : 1;
  EXPECT_EQ(kept, kMaxRecordedPlaces);
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(ReadPlaceFiles(&site, key(i)).IsEmpty()) << i;
  EXPECT_FALSE(ReadPlaceFiles(&site, key(6)).IsEmpty());
  EXPECT_FALSE(ReadPlaceFiles(&site, key(kMaxRecordedPlaces + 4)).IsEmpty());
}

TEST(PublishedNames, JudgedAsTheWritersJudgeThem) {
  struct Case {
    QString name;
    bool ok;
  };
  const Case cases[] = {
      {QStringLiteral("index.html"), true},
      {QStringLiteral("caf\u00e9.html"), true},
      {QStringLiteral("a b.html"), true},
      // Room left for a temporary name, or a number, beside it.
      {QString(kMaxPlainNameBytes, QLatin1Char('x')), true},
      {QString(kMaxPlainNameBytes + 1, QLatin1Char('x')), false},
      {QString(kMaxPlainNameBytes / 2, QChar(0x00e9)), true},
      {QString(kMaxPlainNameBytes / 2 + 1, QChar(0x00e9)), false},
      {QStringLiteral(".htaccess"), false},
      {QStringLiteral("a\r\nb.html"), false},
      {QStringLiteral("tab\t.html"), false},
      {QStringLiteral("del\x7f.html"), false},
      {QStringLiteral("c1\u0085.html"), false},
      {QStringLiteral("line\u2028.html"), false},
      {QString(100, QChar(0x7f)), false},       // each shown as four characters
      {QString(100, QChar(0x2028)), false},     // each shown as six
      {QStringLiteral("a/b.html"), false},
      {QStringLiteral(".."), false},
      {QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ShownFileName(c.name).toStdString());
    EXPECT_EQ(IsPublishedFileName(c.name), c.ok);
    const QString shown = ShownFileName(c.name);
    for (const QChar ch : shown) EXPECT_TRUE(ch.unicode() >= 0x20 && ch.unicode() != 0x7f);
    EXPECT_LT(shown.size(), 120);
  }
  EXPECT_EQ(ShownFileName(QStringLiteral("a\r\n\"b")), QStringLiteral("\"a\\r\\n\\\"b\""));
  EXPECT_TRUE(ShownFileName(QString(10000, QLatin1Char('x'))).endsWith(QStringLiteral("(cut short: 10000 characters)")));
}

}  // namespace
}  // namespace tavolin
