// A page that takes another file name after it was published, or that is
// removed: "changed files only" sends it and every page that links it, each as
// a full export writes it, and the old file that stays on the server or in the
// folder is named.
#include "publish/PublishTestUtil.h"

#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "model/PagePublication.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebPage.h"
#include "platform/FtpSession.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwFtpUpload.h"
#include "publish/cwPublishInfo.h"

#include <QDirIterator>
#include <QHash>

#include <functional>
#include <memory>

namespace tavolin {
namespace {

const QByteArray kStale = "stale: not sent by the last publication";

class PublishRenamed : public test::PublishTest {
 protected:
  enum class Destination { Folder, Ftp };

  // Every file below folder by its relative path.
  static QHash<QString, QByteArray> filesIn(const QString& folder) {
    QHash<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
  }

  // What the export command writes for the site, in a fresh folder.
  static QHash<QString, QByteArray> exportOf(TXMLWebSite& site) {
    TSitePublishInfo job;
    job.OutputFolder = test::makeTempDir(QStringLiteral("export"));
    job.PictureSubFolder = SubDir;
    job.LinkSubFolder = DlSubDir;
    EXPECT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join(QLatin1Char('\n')).toStdString();
    return filesIn(job.OutputFolder);
  }

  // Publishes the whole site as the publishing dialog does, recording it
  // afterwards; the folder that receives the files is returned in *where.
  // The log of an FTP publication goes to *log.
  void publish(TXMLWebSite& site, int mode, Destination to, TSitePublishInfo& job, QString* log) {
    job.Mode = mode;
    job.PictureSubFolder = SubDir;
    job.LinkSubFolder = DlSubDir;
    if (to == Destination::Folder) {
      job.OutputFolder = folder_;
      job.Place = FolderPlace(folder_);
      PublishSite(&site, &job, true);
      MarkSitePublished(&site, &job);
      return;
    }
    TFTPProfile profile = test::profileFor(*server_, QStringLiteral("www"), QStringLiteral("ftp://127.0.0.1"));
    job.Place = FtpPlace(profile);
    ASSERT_TRUE(PrepareFtpPublish(&site, &job, test::makeTempDir(QStringLiteral("ftpwork"))))
        << job.Errors().join(QLatin1Char('\n')).toStdString();
    auto session = createFtpSession();
    TFtpUpload upload(&job, profile, session.get());
    upload.TimeoutSeconds = 10;
    QStringList lines;
    upload.OnLog = [&](const QString& l) { lines << l; };
    const bool sent = job.FileCount() == 0 || upload.Run() == TFtpUpload::Outcome::Completed;
    if (job.FileCount() == 0) lines << QStringLiteral("No File Need Publish ! ");
    *log = lines.join(QLatin1Char('\n'));
    ASSERT_TRUE(sent) << log->toStdString();
    MarkSitePublished(&site, &job);
  }

  QString destinationFolder(Destination to) const {
    return to == Destination::Folder ? folder_ : server_->root() + QStringLiteral("www/");
  }

  // The site saved and read again by a fresh site object, as a new session of
  // the program would; optionally as an older program wrote it, without the
  // published file names.
  void reopen(std::unique_ptr<TXMLWebSite>& site, bool older = false) {
    const QString file = site->GetFileName();
    ASSERT_TRUE(site->SaveToFile(file));
    if (older) {
      QByteArray xml = readFile(file);
      xml.replace(QByteArray(" pubfile=\""), QByteArray(" oldattr=\""));
      ASSERT_TRUE(writeFile(file, xml));
    }
    site = std::make_unique<TXMLWebSite>();
    ASSERT_EQ(site->LoadFromFile(file), 1);
    CurrentSite = site.get();
  }

  void SetUp() override {
    PublishTest::SetUp();
    server_ = std::make_unique<test::FtpTestServer>();
    folder_ = test::makeTempDir(QStringLiteral("published"));
  }
  void TearDown() override {
    server_.reset();
    PublishTest::TearDown();
  }

  std::unique_ptr<test::FtpTestServer> server_;
  QString folder_;
};

// "index" links "about" (text and picture links); "about" links "index";
// "contact" links nobody. "about" is renamed after a full publication, the
// site saved and opened again, and published with changed files only.
TEST_F(PublishRenamed, ChangedFilesOnlySendsTheRenamedPageAndThePagesThatLinkIt) {
  ASSERT_TRUE(server_->problem().isEmpty()) << "no test FTP server: " << server_->problem().toStdString();
  enum class Route { Name, Extension, NameInOlderFile };
  struct Case {
    Route route;
    Destination to;
    const char* newFile;
  };
  const Case cases[] = {
      {Route::Name, Destination::Folder, "ueber.html"},
      {Route::Name, Destination::Ftp, "ueber.html"},
      {Route::Extension, Destination::Folder, "about.htm"},
      {Route::Extension, Destination::Ftp, "about.htm"},
      {Route::NameInOlderFile, Destination::Folder, "ueber.html"},
      {Route::NameInOlderFile, Destination::Ftp, "ueber.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "route " << int(c.route) << " to " << int(c.to));
    auto site = std::make_unique<TXMLWebSite>();
    prepareFixtureSite(*site);
    {
      auto contact = site->NewPage();
      contact->SetName(QStringLiteral("contact"));
      site->AddPage(std::move(contact));
    }
    const QString dest = destinationFolder(c.to);
    QDir(dest).removeRecursively();
    QDir().mkpath(dest);
    TSitePublishInfo first;
    QString log;
    publish(*site, pmAll, c.to, first, &log);
    ASSERT_TRUE(first.Errors().isEmpty()) << first.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(first.OldPageFiles().isEmpty());
    for (const char* page : {"index.html", "about.html", "contact.html"})
      ASSERT_TRUE(QFileInfo::exists(dest + QLatin1String(page))) << page;
    reopen(site, c.route == Route::NameInOlderFile);

    TXMLWebPage* about = site->FindPageByName(QStringLiteral("about"));
    ASSERT_TRUE(about);
    if (c.route == Route::Extension)
      about->SetExt(QStringLiteral(".htm"));
    else
      about->SetName(QStringLiteral("ueber"));
    reopen(site);
    const QHash<QString, QByteArray> expected = exportOf(*site);
    ASSERT_TRUE(expected.contains(QLatin1String(c.newFile)));

    // Whatever this publication does not send keeps this content on the
    // server, which is not looked at; a folder is read, and keeps its own.
    const QHash<QString, QByteArray> before = filesIn(dest);
    if (c.to == Destination::Ftp)
      for (auto it = before.cbegin(); it != before.cend(); ++it) ASSERT_TRUE(writeFile(dest + it.key(), kStale));
    const auto kept = [&](const char* name) {
      return c.to == Destination::Ftp ? kStale : before.value(QLatin1String(name));
    };
    TSitePublishInfo changed;
    publish(*site, pmChangedOnly, c.to, changed, &log);
    EXPECT_TRUE(changed.Errors().isEmpty()) << changed.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("No File Need Publish"))) << log.toStdString();
    EXPECT_FALSE(changed.PageWritten(site->FindPageByName(QStringLiteral("contact"))));
    const QHash<QString, QByteArray> now = filesIn(dest);
    // Compared as text, so that a difference shows where it is. Pages go up
    // as text: a Unix server stores their lines with its own line ends.
    const auto text = [&](QByteArray bytes) {
      if (c.to == Destination::Ftp) bytes.replace("\r\n", "\n");
      return QString::fromLatin1(bytes);
    };
    EXPECT_EQ(text(now.value(QLatin1String(c.newFile))), text(expected.value(QLatin1String(c.newFile))));
    // "index" links the renamed page: it goes out with the new name in it.
    EXPECT_EQ(text(now.value(QStringLiteral("index.html"))), text(expected.value(QStringLiteral("index.html"))));
    EXPECT_TRUE(now.value(QStringLiteral("index.html")).contains(QByteArray("href=\"") + c.newFile));
    EXPECT_TRUE(now.value(QStringLiteral("sitemap.xml")).contains(c.newFile));
    // Unchanged and naming no renamed page: not sent. The old file stays.
    EXPECT_EQ(now.value(QStringLiteral("contact.html")), kept("contact.html"));
    EXPECT_EQ(now.value(QStringLiteral("about.html")), kept("about.html"));
    EXPECT_EQ(changed.OldPageFiles(), QStringList{QStringLiteral("about.html")});
    const QStringList told =
        OldPageFilesMessage(changed, c.to == Destination::Ftp ? QStringLiteral("on the server") : QStringLiteral("in ") + dest);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.at(1), QStringLiteral("    about.html"));

    // The next publication, in a new session, has nothing left to send.
    reopen(site);
    TSitePublishInfo again;
    publish(*site, pmChangedOnly, c.to, again, &log);
    EXPECT_EQ(again.WrittenPageCount(), 0);
    EXPECT_TRUE(again.OldPageFiles().isEmpty());
    if (c.to == Destination::Ftp) {
      EXPECT_TRUE(log.contains(QLatin1String("No File Need Publish"))) << log.toStdString();
    }
  }
}

// A rename back to the published name, a swap of two names, and a renamed page
// that a failed write leaves unpublished: what the closing message names.
TEST_F(PublishRenamed, TheOldFilesNamedAreOnlyThoseNoPageWrites) {
  struct Case {
    const char* name;
    std::function<void(TXMLWebSite&)> rename;
    QStringList sent;  // page files written by the changed-only publication
    QStringList old;
  };
  const auto page = [](TXMLWebSite& s, const char* name) { return s.FindPageByName(QLatin1String(name)); };
  const Case cases[] = {
      {"renamed and back", [&](TXMLWebSite& s) { page(s, "about")->SetName("ueber"), page(s, "ueber")->SetName("about"); },
       {}, {}},
      {"swapped",
       [&](TXMLWebSite& s) {
         page(s, "about")->SetName("tmp");
         page(s, "index")->SetName("about");
         page(s, "tmp")->SetName("index");
       },
       {"about.html", "index.html"}, {}},
      {"every name changed by the extension",
       [&](TXMLWebSite& s) {
         page(s, "about")->SetExt(".htm");
         page(s, "index")->SetExt(".htm");
       },
       {"index.htm", "about.htm"}, {"index.html", "about.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLWebSite site;
    prepareFixtureSite(site);
    TSitePublishInfo first;
    publish(site, pmAll, Destination::Folder, first, nullptr);
    c.rename(site);
    TSitePublishInfo changed;
    publish(site, pmChangedOnly, Destination::Folder, changed, nullptr);
    QStringList written;
    for (TXMLWebPage* p : site.GetPagesInOrder())
      if (changed.PageWritten(p)) written << p->GetFileName();
    EXPECT_EQ(written, c.sent);
    EXPECT_EQ(changed.OldPageFiles(), c.old);
    EXPECT_EQ(OldPageFilesMessage(changed, QStringLiteral("in ") + folder_).isEmpty(), c.old.isEmpty());
  }
}

// "index" links "about" (text and picture links); "contact" links nobody.
// "about" is removed after a full publication (as the page tree removes it),
// the site saved and opened again, and published with changed files only:
// "index" goes out without the link, "about"'s file stays and is named, and
// the next publication has nothing to send.
TEST_F(PublishRenamed, ChangedFilesOnlySendsThePagesThatLinkedARemovedPage) {
  ASSERT_TRUE(server_->problem().isEmpty()) << "no test FTP server: " << server_->problem().toStdString();
  enum class Route { Removed, RemovedInOlderFile, RenamedThenRemoved };
  struct Case {
    Route route;
    Destination to;
  };
  const Case cases[] = {
      {Route::Removed, Destination::Folder},
      {Route::Removed, Destination::Ftp},
      {Route::RemovedInOlderFile, Destination::Folder},
      {Route::RemovedInOlderFile, Destination::Ftp},
      {Route::RenamedThenRemoved, Destination::Folder},
      {Route::RenamedThenRemoved, Destination::Ftp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "route " << int(c.route) << " to " << int(c.to));
    auto site = std::make_unique<TXMLWebSite>();
    prepareFixtureSite(*site);
    {
      auto contact = site->NewPage();
      contact->SetName(QStringLiteral("contact"));
      site->AddPage(std::move(contact));
    }
    const QString dest = destinationFolder(c.to);
    QDir(dest).removeRecursively();
    QDir().mkpath(dest);
    TSitePublishInfo first;
    QString log;
    publish(*site, pmAll, c.to, first, &log);
    ASSERT_TRUE(first.Errors().isEmpty()) << first.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(first.RemovedPageFiles().isEmpty());
    ASSERT_TRUE(readFile(dest + QStringLiteral("index.html")).contains("href=\"about.html"));
    reopen(site, c.route == Route::RemovedInOlderFile);

    TXMLWebPage* about = site->FindPageByName(QStringLiteral("about"));
    ASSERT_TRUE(about);
    if (c.route == Route::RenamedThenRemoved) about->SetName(QStringLiteral("ueber"));
    site->MovePageToEnd(about);
    ASSERT_GE(site->RemovePage(about), 0);
    reopen(site);
    const QHash<QString, QByteArray> expected = exportOf(*site);
    ASSERT_FALSE(expected.value(QStringLiteral("index.html")).contains("about.html"));

    // Whatever this publication does not send keeps this content on the
    // server, which is not looked at; a folder is read, and keeps its own.
    const QHash<QString, QByteArray> before = filesIn(dest);
    if (c.to == Destination::Ftp)
      for (auto it = before.cbegin(); it != before.cend(); ++it) ASSERT_TRUE(writeFile(dest + it.key(), kStale));
    const auto kept = [&](const char* name) {
      return c.to == Destination::Ftp ? kStale : before.value(QLatin1String(name));
    };
    TSitePublishInfo changed;
    publish(*site, pmChangedOnly, c.to, changed, &log);
    EXPECT_TRUE(changed.Errors().isEmpty()) << changed.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(changed.PageWritten(site->FindPageByName(QStringLiteral("contact"))));
    const QHash<QString, QByteArray> now = filesIn(dest);
    const auto text = [&](QByteArray bytes) {
      if (c.to == Destination::Ftp) bytes.replace("\r\n", "\n");
      return QString::fromLatin1(bytes);
    };
    // "index" linked the removed page: it goes out without the link.
    EXPECT_EQ(text(now.value(QStringLiteral("index.html"))), text(expected.value(QStringLiteral("index.html"))));
    EXPECT_FALSE(now.value(QStringLiteral("sitemap.xml")).contains("about"));
    EXPECT_TRUE(now.value(QStringLiteral("sitemap.xml")).contains("index.html"));
    // Unchanged and naming no removed page: not sent. Nothing is deleted.
    EXPECT_EQ(now.value(QStringLiteral("contact.html")), kept("contact.html"));
    EXPECT_EQ(now.value(QStringLiteral("about.html")), kept("about.html"));
    EXPECT_FALSE(now.contains(QStringLiteral("ueber.html")));
    EXPECT_TRUE(changed.OldPageFiles().isEmpty());
    EXPECT_EQ(changed.RemovedPageFiles(), QStringList{QStringLiteral("about.html")});
    const QString where = c.to == Destination::Ftp ? QStringLiteral("on the server") : QStringLiteral("in ") + dest;
    EXPECT_EQ(OldPageFilesMessage(changed, where),
              QStringList({QStringLiteral("The old files of removed pages stay ") + where +
                               QStringLiteral(" (the program does not delete them); remove them when no link needs them:"),
                           QStringLiteral("    about.html")}));

    // The next publication, in a new session, has nothing left to send or name.
    reopen(site);
    TSitePublishInfo again;
    publish(*site, pmChangedOnly, c.to, again, &log);
    EXPECT_EQ(again.WrittenPageCount(), 0);
    EXPECT_TRUE(again.RemovedPageFiles().isEmpty());
    EXPECT_TRUE(OldPageFilesMessage(again, where).isEmpty());
    if (c.to == Destination::Ftp) {
      EXPECT_TRUE(log.contains(QLatin1String("No File Need Publish"))) << log.toStdString();
    }
  }
}

// What a removal sends and names with changed files only, after a full
// publication: the pages that named the removed one go, the others stay; only
// a file that was published and that no page writes again is named.
TEST_F(PublishRenamed, ARemovedPageNamesItsFileOnlyWhenItWasPublishedAndNoPageTakesIt) {
  const auto page = [](TXMLWebSite& s, const char* name) { return s.FindPageByName(QLatin1String(name)); };
  const auto remove = [](TXMLWebSite& s, TXMLWebPage* p) {
    s.MovePageToEnd(p);
    ASSERT_GE(s.RemovePage(p), 0);
  };
  const auto addPage = [](TXMLWebSite& s, const char* name) {
    auto p = s.NewPage();
    p->SetName(QLatin1String(name));
    TXMLWebPage* added = p.get();
    s.AddPage(std::move(p));
    return added;
  };
  struct Case {
    const char* name;
    std::function<void(TXMLWebSite&)> change;
    QStringList sent;  // page files written by the changed-only publication
    QStringList removed;
    bool sitemap;  // written again
    bool textLinkOnly = false;  // "index" links "about" from its text only
  };
  const Case cases[] = {
      {"nothing removed", [](TXMLWebSite&) {}, {}, {}, false},
      {"a page nobody links", [&](TXMLWebSite& s) { remove(s, page(s, "contact")); }, {}, {"contact.html"}, true},
      {"a page that links another and is linked", [&](TXMLWebSite& s) { remove(s, page(s, "index")); },
       {"about.html"}, {"index.html"}, true},
      {"a linked page", [&](TXMLWebSite& s) { remove(s, page(s, "about")); }, {"index.html"}, {"about.html"}, true},
      {"a page linked from a text", [&](TXMLWebSite& s) { remove(s, page(s, "about")); }, {"index.html"},
       {"about.html"}, true, true},
      {"a page added and removed unpublished", [&](TXMLWebSite& s) { remove(s, addPage(s, "draft")); }, {}, {},
       false},
      {"a linked page whose name another page takes",
       [&](TXMLWebSite& s) {
         remove(s, page(s, "about"));
         page(s, "contact")->SetName("about");
       },
       {"index.html", "about.html"}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLWebSite site;
    prepareFixtureSite(site);
    addPage(site, "contact");
    if (c.textLinkOnly) {
      TXMLWebPage* index = page(site, "index");
      index->EnsureComponents();
      ASSERT_GE(index->RemoveComponent(index->FindComponent(QStringLiteral("image1"))), 0);
    }
    TSitePublishInfo first;
    publish(site, pmAll, Destination::Folder, first, nullptr);
    c.change(site);
    TSitePublishInfo changed;
    publish(site, pmChangedOnly, Destination::Folder, changed, nullptr);
    QStringList written;
    for (TXMLWebPage* p : site.GetPagesInOrder())
      if (changed.PageWritten(p)) written << p->GetFileName();
    EXPECT_EQ(written, c.sent);
    EXPECT_EQ(changed.RemovedPageFiles(), c.removed);
    EXPECT_EQ(OldPageFilesMessage(changed, QStringLiteral("in ") + folder_).join('\n').contains("removed pages"),
              !c.removed.isEmpty());
    EXPECT_EQ(changed.HasTarget(TPublishList::Root, QStringLiteral("sitemap.xml")), c.sitemap);
    // Once published, a removal is not named again.
    TSitePublishInfo again;
    publish(site, pmChangedOnly, Destination::Folder, again, nullptr);
    EXPECT_EQ(again.WrittenPageCount(), 0);
    EXPECT_TRUE(again.RemovedPageFiles().isEmpty());
  }
}

// The site's link styles are part of every page that shows a text or a link
// with a style: a change of them sends those pages with changed files only.
class PublishLinkStyles : public PublishRenamed {
 protected:
  // The link state's font size of the site's first style.
  static void setLinkSize(TXMLWebSite& site, int size) {
    TXMLWebCssObject* style = site.GetCssStyle()->GetItem(0);
    TCssFontInfo info;
    style->GetStateFont(csLink, info);
    info.Size = size;
    style->SetStateFont(csLink, info);
  }
  static TXMLWebPage* addContact(TXMLWebSite& site) {
    auto contact = site.NewPage();
    contact->SetName(QStringLiteral("contact"));
    TXMLWebPage* added = contact.get();
    site.AddPage(std::move(contact));
    return added;
  }
};

// "index" shows a text and a picture link with the style "big"; "about" and
// "contact" show neither. The style is changed after a full publication and
// the site saved and opened again: "index" goes out as an export writes it,
// the others stay, and the next publication has nothing to send.
TEST_F(PublishLinkStyles, ChangedFilesOnlySendsThePagesThatCarryTheStyles) {
  ASSERT_TRUE(server_->problem().isEmpty()) << "no test FTP server: " << server_->problem().toStdString();
  const Destination destinations[] = {Destination::Folder, Destination::Ftp};
  for (const bool older : {false, true}) {
    for (const Destination to : destinations) {
      SCOPED_TRACE(testing::Message() << (older ? "published by an older program" : "") << " to " << int(to));
      auto site = std::make_unique<TXMLWebSite>();
      prepareFixtureSite(*site);
      addContact(*site);
      const QString dest = destinationFolder(to);
      QDir(dest).removeRecursively();
      QDir().mkpath(dest);
      TSitePublishInfo first;
      QString log;
      publish(*site, pmAll, to, first, &log);
      ASSERT_TRUE(first.Errors().isEmpty()) << first.Errors().join(QLatin1Char('\n')).toStdString();
      if (older) {
        const QString file = site->GetFileName();
        ASSERT_TRUE(site->SaveToFile(file));
        QByteArray xml = readFile(file);
        ASSERT_TRUE(xml.contains(" pubcss=\""));
        xml.replace(QByteArray(" pubcss=\""), QByteArray(" oldattr=\""));
        ASSERT_TRUE(writeFile(file, xml));
        site = std::make_unique<TXMLWebSite>();
        ASSERT_EQ(site->LoadFromFile(file), 1);
        CurrentSite = site.get();
      } else {
        reopen(site);
      }
      // As the link-style editor changes them.
      const QString before = site->GetCssText();
      setLinkSize(*site, 17);
      LinkStylesEdited(site.get(), before);
      reopen(site);
      const QHash<QString, QByteArray> expected = exportOf(*site);
      ASSERT_TRUE(expected.value(QStringLiteral("index.html")).contains("font-size:17px"));

      // What is not sent keeps this content on the server, which is not
      // looked at; a folder is read, and keeps its own.
      const QHash<QString, QByteArray> stale = filesIn(dest);
      if (to == Destination::Ftp)
        for (auto it = stale.cbegin(); it != stale.cend(); ++it) ASSERT_TRUE(writeFile(dest + it.key(), kStale));
      const auto kept = [&](const char* name) {
        return to == Destination::Ftp ? kStale : stale.value(QLatin1String(name));
      };
      TSitePublishInfo changed;
      publish(*site, pmChangedOnly, to, changed, &log);
      EXPECT_TRUE(changed.Errors().isEmpty()) << changed.Errors().join(QLatin1Char('\n')).toStdString();
      const QHash<QString, QByteArray> now = filesIn(dest);
      const auto text = [&](QByteArray bytes) {
        if (to == Destination::Ftp) bytes.replace("\r\n", "\n");
        return QString::fromLatin1(bytes);
      };
      EXPECT_EQ(text(now.value(QStringLiteral("index.html"))), text(expected.value(QStringLiteral("index.html"))));
      EXPECT_EQ(now.value(QStringLiteral("about.html")), kept("about.html"));
      EXPECT_EQ(now.value(QStringLiteral("contact.html")), kept("contact.html"));
      EXPECT_EQ(changed.WrittenPageCount(), 1);

      reopen(site);
      TSitePublishInfo again;
      publish(*site, pmChangedOnly, to, again, &log);
      EXPECT_EQ(again.WrittenPageCount(), 0);
      if (to == Destination::Ftp) {
        EXPECT_TRUE(log.contains(QLatin1String("No File Need Publish"))) << log.toStdString();
      }
    }
  }
}

// Which pages a change of the link styles sends, after a full publication.
TEST_F(PublishLinkStyles, OnlyAChangeOfWhatThePagesCarrySendsThem) {
  const auto removeStyles = [](TXMLWebSite& s) {
    while (s.GetCssStyle()->GetCount() > 0) s.GetCssStyle()->Remove(s.GetCssStyle()->GetItem(0));
  };
  struct Case {
    const char* name;
    std::function<void(TXMLWebSite&)> before;  // the first publication
    std::function<void(TXMLWebSite&)> change;
    QStringList sent;
  };
  const Case cases[] = {
      {"nothing changed", nullptr, [](TXMLWebSite&) {}, {}},
      {"a size changed", nullptr, [](TXMLWebSite& s) { setLinkSize(s, 17); }, {"index.html"}},
      {"changed and back", nullptr,
       [](TXMLWebSite& s) {
         setLinkSize(s, 17);
         setLinkSize(s, 12);
       },
       {}},
      {"every style removed", nullptr, removeStyles, {"index.html"}},
      {"a first style", removeStyles,
       [](TXMLWebSite& s) {
         auto style = s.GetCssStyle()->NewItem();
         style->SetCssName(QStringLiteral("fresh"));
         TCssFontInfo info;
         info.Size = 9;
         style->SetStateFont(csLink, info);
         s.GetCssStyle()->Add(std::move(style));
       },
       {"index.html"}},
      {"the styles of an imported page merged in", nullptr,
       [](TXMLWebSite& s) {
         XmlDocument other;
         ASSERT_TRUE(other.loadXml(QByteArray(
             "<document><css><a cssname=\"imported\"><link fontname=\"\" fontstyle=\"U\" fontsize=\"8\" "
             "fontcolor=\"\" bgcolor=\"\"/></a></css></document>")));
         s.MergeCss(other.documentElement().firstChildElement(QStringLiteral("css")));
       },
       {"index.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLWebSite site;
    prepareFixtureSite(site);
    addContact(site);
    if (c.before) c.before(site);
    TSitePublishInfo first;
    publish(site, pmAll, Destination::Folder, first, nullptr);
    c.change(site);
    TSitePublishInfo changed;
    publish(site, pmChangedOnly, Destination::Folder, changed, nullptr);
    QStringList written;
    for (TXMLWebPage* p : site.GetPagesInOrder())
      if (changed.PageWritten(p)) written << p->GetFileName();
    EXPECT_EQ(written, c.sent);
    TSitePublishInfo again;
    publish(site, pmChangedOnly, Destination::Folder, again, nullptr);
    EXPECT_EQ(again.WrittenPageCount(), 0);
  }
}

}  // namespace
}  // namespace tavolin
