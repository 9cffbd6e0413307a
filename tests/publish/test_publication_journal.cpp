// The record of a publication kept beside the site file while it runs: what
// the next opening of the site file reads after the program ended at any
// moment (a kill, a power cut that cut the journal's last line), and what a
// save takes in and leaves behind.
#include "publish/PublishTestUtil.h"

#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

#include <QDir>
#include <QFile>

namespace tavolin {
namespace {

class PublicationJournalTest : public test::PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    UserDataFolder = test::makeTempDir(QStringLiteral("user"));
    KeepPublicationRecordsWithSiteFiles();
  }

  // The record of place as a new session of the program finds it.
  static PlaceFiles reopened(const QString& file, const QString& place) {
    TXMLWebSite site;
    EXPECT_EQ(site.LoadFromFile(file), 1);
    return ReadPlaceFiles(&site, place);
  }
  // "a.gif=<digest>" for each file, "?" for an unknown one; sorted.
  static QStringList described(const PlaceFiles& files) {
    QStringList out;
    for (const ReceivedFile& f : files.Files())
      out << f.name + QLatin1Char('=') + (f.Unknown() ? QStringLiteral("?") : f.digest.left(1)) +
                 (f.own ? QString() : QStringLiteral(" (not vouched for)"));
    out.sort();
    return out;
  }

  const QString place_ = QStringLiteral("ftp:127.0.0.1:21:www as anna");
};

QString digestOf(char c) { return QString(64, QLatin1Char(c)); }

// An upload's start marks every file it sends unknown beside the site file
// before anything goes; each confirmation is there as it comes; the end
// gives back what the files never begun were; a save takes it all in and
// the journal goes.
TEST_F(PublicationJournalTest, AnUploadIsRecordedBesideTheSiteFileFromItsStartToItsEnd) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  const QString file = site.GetFileName();
  PlaceFiles before;
  before.Received({QStringLiteral("images/a.gif"), digestOf('0'), QString()});
  before.Received({QStringLiteral("images/c.gif"), digestOf('0'), QString()});
  before.Received({QStringLiteral("images/d.gif"), digestOf('0'), QString()});
  WritePlaceFiles(&site, place_, before);
  ASSERT_TRUE(site.SaveToFile(file));
  EXPECT_EQ(described(reopened(file, place_)), (QStringList{"images/a.gif=0", "images/c.gif=0", "images/d.gif=0"}));

  TSitePublishInfo job;
  job.Place = place_;
  job.Held = ReadPlaceFiles(&site, place_);
  for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif"}) {
    const QString target = QString::fromLatin1(name);
    job.Add(TPublishList::Pictures, QStringLiteral("/here/") + target, target);
    job.AddSentFile(TPublishList::Pictures, target, digestOf('1'));
  }
  job.MarkFailed(TPublishList::Pictures, QStringLiteral("d.gif"), QStringLiteral("missing"));
  QString error;
  ASSERT_TRUE(BeginPublicationRecord(&site, &job, &error)) << error.toStdString();
  EXPECT_TRUE(job.RecordBegun);
  // Killed before the first byte: what was to go is unknown, the failed file
  // stays what it was. The site file itself is not written.
  EXPECT_EQ(described(reopened(file, place_)),
            (QStringList{"images/a.gif=?", "images/b.gif=?", "images/c.gif=?", "images/d.gif=0"}));
  EXPECT_FALSE(readFile(file).contains("unknown=")) << "the site file was written";

  job.MarkBegun(TPublishList::Pictures, QStringLiteral("a.gif"));
  job.MarkConfirmed(TPublishList::Pictures, QStringLiteral("a.gif"));
  job.MarkBegun(TPublishList::Pictures, QStringLiteral("b.gif"));
  // Killed while b.gif goes.
  EXPECT_EQ(described(reopened(file, place_)),
            (QStringList{"images/a.gif=1", "images/b.gif=?", "images/c.gif=?", "images/d.gif=0"}));

  // Stopped there, the window closed: c.gif never went and is what it was.
  RecordPublication(&site, job, false);
  const QStringList ended{"images/a.gif=1", "images/b.gif=?", "images/c.gif=0", "images/d.gif=0"};
  EXPECT_EQ(described(ReadPlaceFiles(&site, place_)), ended);
  EXPECT_EQ(described(reopened(file, place_)), ended);

  ASSERT_TRUE(site.SaveToFile(file));
  EXPECT_FALSE(QFileInfo::exists(PublicationJournalPath(file)));
  EXPECT_EQ(described(reopened(file, place_)), ended);
  // An older program reads the unknown file as one never received: it sends it.
  const QByteArray xml = readFile(file);
  EXPECT_TRUE(xml.contains("name=\"images/b.gif\" unknown=\"1\"")) << xml.toStdString();
}

// What the next opening reads of a journal the program could not finish or
// that does not belong to the site file as it is now.
TEST_F(PublicationJournalTest, AJournalIsReadAsFarAsItHoldsForTheSiteFileAsItIs) {
  const QStringList written{"images/a.gif=1", "images/b.gif=?"};  // a.gif confirmed, b.gif cut
  const QStringList siteFileSays{"images/a.gif=0"};
  struct Case {
    const char* what;
    std::function<void(const QString& file, const QString& journal)> damage;
    QStringList read;
  };
  const auto edit = [](const QString& path, const std::function<void(QByteArray&)>& change) {
    QByteArray bytes = readFile(path);
    change(bytes);
    ASSERT_TRUE(writeFile(path, bytes));
  };
  const Case cases[] = {
      {"as written", [](const QString&, const QString&) {}, written},
      {"its last confirmation cut short by a power cut",
       [&](const QString&, const QString& j) { edit(j, [](QByteArray& b) { b.chop(1); }); },
       {"images/a.gif=?", "images/b.gif=?"}},
      {"the record of the place never written whole",
       [&](const QString&, const QString& j) { edit(j, [](QByteArray& b) { b.truncate(b.indexOf("end\n")); }); },
       siteFileSays},
      {"a confirmation sealed with another key",
       [&](const QString&, const QString& j) {
         edit(j, [](QByteArray& b) { b.replace(b.lastIndexOf('\t') + 1, 32, QByteArray(32, '7')); });
       },
       {"images/a.gif=1 (not vouched for)", "images/b.gif=?"}},
      {"a confirmation naming no plain file",
       [&](const QString&, const QString& j) {
         edit(j, [](QByteArray& b) {
           b.replace("\timages/a.gif\t" + QByteArray(64, '1'), "\timages/../a.gif\t" + QByteArray(64, '1'));
         });
       },
       {"images/a.gif=?", "images/b.gif=?"}},
      {"the site file saved since by a program that knows no journal",
       [&](const QString& f, const QString&) { edit(f, [](QByteArray& b) { b.append("\n"); }); }, siteFileSays},
      {"a symbolic link in its place",
       [&](const QString&, const QString& j) {
         const QString elsewhere = test::makeTempDir(QStringLiteral("elsewhere")) + QStringLiteral("journal");
         ASSERT_TRUE(QFile::rename(j, elsewhere));
         ASSERT_TRUE(QFile::link(elsewhere, j));
       },
       siteFileSays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXMLWebSite site;
    prepareFixtureSite(site);
    const QString file = site.GetFileName();
    PlaceFiles before;
    before.Received({QStringLiteral("images/a.gif"), digestOf('0'), QString()});
    WritePlaceFiles(&site, place_, before);
    ASSERT_TRUE(site.SaveToFile(file));
    TSitePublishInfo job;
    job.Place = place_;
    job.Held = ReadPlaceFiles(&site, place_);
    for (const char* name : {"a.gif", "b.gif"}) {
      job.Add(TPublishList::Pictures, QStringLiteral("/here/") + QString::fromLatin1(name), QString::fromLatin1(name));
      job.AddSentFile(TPublishList::Pictures, QString::fromLatin1(name), digestOf('1'));
    }
    ASSERT_TRUE(BeginPublicationRecord(&site, &job, nullptr));
    job.MarkConfirmed(TPublishList::Pictures, QStringLiteral("a.gif"));
    c.damage(file, PublicationJournalPath(file));
    EXPECT_EQ(described(reopened(file, place_)), c.read);
  }
}

// A site never saved keeps its record in memory only, and a Save As takes
// it into the new file; a journal that stood beside that file for a site
// that was there before goes with the save.
TEST_F(PublicationJournalTest, ASiteNeverSavedKeepsItsRecordUntilItsFirstSave) {
  TXMLWebSite site;
  site.NewSite();
  PlaceFiles files;
  files.Received({QStringLiteral("index.html"), digestOf('2'), QString()});
  ASSERT_TRUE(KeepPlaceFiles(&site, place_, files));
  const QString file = test::makeTempDir(QStringLiteral("new")) + QStringLiteral("club.wss");
  // What another site kept there once.
  ASSERT_TRUE(writeFile(PublicationJournalPath(file), "tavolin-publication-record\t1\tstale\n"));
  ASSERT_TRUE(site.SaveToFile(file));
  EXPECT_FALSE(QFileInfo::exists(PublicationJournalPath(file)));
  EXPECT_EQ(described(reopened(file, place_)), QStringList{"index.html=2"});

  // The site file taken away while the site is open: its record stays in
  // memory, as a site never saved keeps it, and the next save writes it.
  ASSERT_TRUE(QFile::remove(file));
  files.Received({QStringLiteral("about.html"), digestOf('3'), QString()});
  QString error;
  EXPECT_TRUE(KeepPlaceFiles(&site, place_, files, &error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(PublicationJournalPath(file)));
  static_cast<RecordingMessageService&>(messageService()).answers = {IDYES};  // written again where it was
  ASSERT_TRUE(site.SaveToFile(file));
  EXPECT_EQ(described(reopened(file, place_)), (QStringList{"about.html=3", "index.html=2"}));
}

}  // namespace
}  // namespace tavolin

namespace tavolin {
namespace {

// A journal written by someone else beside a site file (unpacked with it)
// may name any number of places: an opening keeps the few dozen most
// recently kept, as a save keeps them, and the journal a publication then
// writes holds no more than those.
TEST_F(PublicationJournalTest, AJournalOfManyPlacesKeepsTheMostRecentFew) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  const QString file = site.GetFileName();
  ASSERT_TRUE(site.SaveToFile(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray base = ContentDigest(f.readAll()).toLatin1();
  QByteArray journal = "tavolin-publication-record\t1\t" + base + '\n';
  constexpr int kPlaces = 40000;
  for (int i = 0; i < kPlaces; ++i)
    journal += "place\tftp:h" + QByteArray::number(i) + ":21:www as a\nfile\tindex.html\t" + QByteArray(64, '1') +
               "\t\t\nend\n";
  ASSERT_TRUE(writeFile(PublicationJournalPath(file), journal));

  TXMLWebSite opened;
  ASSERT_EQ(opened.LoadFromFile(file), 1);
  const auto placesIn = [](const TXMLWebSite& s) {
    QStringList keys;
    const XmlElement record = s.GetRoot().firstChildElement(QStringLiteral("published"));
    for (XmlElement e = record.firstChildElement(QStringLiteral("place")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("place")))
      keys << e.attribute(QStringLiteral("key"));
    return keys;
  };
  const QStringList kept = placesIn(opened);
  ASSERT_EQ(kept.size(), kMaxRecordedPlaces);
  EXPECT_EQ(kept.last(), QStringLiteral("ftp:h%1:21:www as a").arg(kPlaces - 1));
  EXPECT_EQ(described(ReadPlaceFiles(&opened, kept.last())), QStringList{"index.html=1 (not vouched for)"});

  PlaceFiles files;
  files.Received({QStringLiteral("index.html"), digestOf('2'), QString()});
  ASSERT_TRUE(KeepPlaceFiles(&opened, place_, files));
  const QByteArray written = readFile(PublicationJournalPath(file));
  EXPECT_EQ(written.count("\nplace\t"), kMaxRecordedPlaces);
  EXPECT_EQ(written.count("\nend\n"), kMaxRecordedPlaces);
}

// A file a publication cut short left unknown on the server that the site
// no longer has: the next publication of the whole site names it once and
// forgets it; one the site still has is sent again and is not named.
TEST_F(PublicationJournalTest, AFileLeftUnknownThatTheSiteNoLongerHasIsToldOnce) {
  TXMLWebSite site;
  prepareFixtureSite(site);
  PlaceFiles files;
  files.Received({QStringLiteral("images/gone.png"), QString(), QString()});
  files.Received({QStringLiteral("images/photo.png"), QString(), QString()});
  ASSERT_TRUE(KeepPlaceFiles(&site, place_, files));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "after the cut" : "once told");
    TSitePublishInfo job;
    job.OutputFolder = test::makeTempDir(QStringLiteral("out"));
    job.Place = place_;
    job.Mode = pmChangedOnly;
    ASSERT_TRUE(PublishSite(&site, &job, false)) << job.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(job.HasTarget(TPublishList::Pictures, QStringLiteral("photo.png")), round == 0);
    const QStringList told = OldPageFilesMessage(job, QStringLiteral("on the server"));
    if (round == 0)
      EXPECT_EQ(told, (QStringList{QStringLiteral("A publication that was cut short was sending these files, which "
                                                   "the site no longer sends: what stands under their names on the "
                                                   "server may be incomplete; remove them when no link needs them:"),
                                   QStringLiteral("    images/gone.png")}));
    else
      EXPECT_EQ(told, QStringList());
    // Every file arrived.
    MarkSitePublished(&site, &job);
  }
  EXPECT_FALSE(ReadPlaceFiles(&site, place_).Find(QStringLiteral("images/gone.png")));
}

}  // namespace
}  // namespace tavolin
