// The hyperlink dialog: links of each kind in and out, the address following
// the kind, bookmarks, and the recent addresses.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "common/TestEnv.h"
#include "forms/common/wLinkBrowser.h"
#include "model/cwMruManager.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

namespace tavolin {
namespace {

// Fixture: each test starts from default settings, with a copy of the objects fixture site loaded
// as the current site and a new recent-address list. TearDown resets both globals, so no test sees
// another test's site or list.
class LinkDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    const QString dir = test::makeTempDir("links");
    // The site is loaded from a copy in a fresh folder, so the fixture file itself is never the
    // one opened.
    ASSERT_TRUE(QFile::copy(test::fixturePath("editor/objects.wss"), dir + "objects.wss"));
    site = std::make_unique<TXMLWebSite>();
    // LoadFromFile is expected to return 1 for a site that loaded.
    ASSERT_EQ(site->LoadFromFile(dir + "objects.wss"), 1);
    CurrentSite = site.get();
    // A new list for each test, so the single entry asserted at the end of the last test can only
    // come from that test's Cancel.
    RecentUrls = new TMRUManager(20);
  }
  void TearDown() override {
    // The global is cleared before the fixture's unique_ptr frees the site, so it never points at
    // a destroyed site.
    CurrentSite = nullptr;
    delete RecentUrls;
    RecentUrls = nullptr;
  }
  std::unique_ptr<TXMLWebSite> site;
};

// Each link set into a fresh dialog must read back unchanged, whatever its scheme and with its
// fragment kept.
TEST_F(LinkDialogTest, LinksOfEachKindComeBackAsTheyWent) {
  const char* const links[] = {"page://p3002", "http://example.org/a#top", "mailto:me@example.org",
                               "ftp://files.example.org/", "download://C:/files/a.zip"};
  for (const char* link : links) {
    SCOPED_TRACE(link);
    TfrmBrowseLink d;
    d.SetLinkUrl(QString::fromLatin1(link));
    EXPECT_EQ(d.GetLinkUrl(), QString::fromLatin1(link));
  }
  TfrmBrowseLink page;
  page.SetLinkUrl("page://p3002");
  // A page link selects kind 1 and shows the page's name in the list, not its id.
  EXPECT_EQ(page.LinkKind(), 1);
  EXPECT_EQ(page.cbbLink->currentText(), "about");
}

TEST_F(LinkDialogTest, AnObjectWithoutALinkOpensOnAPageOfTheSiteAndGivesAnEmptyLink) {
  TXMLWebComponent* img = site->GetPage(0)->FindComponent("img1");
  TfrmBrowseLink d;
  // An image with no link opens on kind 1 with no page chosen (index -1), which makes GetLinkUrl
  // return an empty string.
  d.LoadFromComponent(img);
  EXPECT_EQ(d.LinkKind(), 1);
  EXPECT_EQ(d.cbbLink->currentIndex(), -1);
  EXPECT_EQ(d.GetLinkUrl(), "");
  d.SetStyleVisible(false);
  EXPECT_EQ(d.GetLinkStyle(), "");
}

TEST_F(LinkDialogTest, ChangingTheKindChangesTheSchemeAndBookmarksFollowTheAddress) {
  TfrmBrowseLink d;
  d.cbSchema->setCurrentIndex(2);  // Another Web Site
  EXPECT_EQ(d.cbb1->currentText(), "http://");
  // Typing a bookmark rewrites the part after '#' rather than appending a second one, as the
  // "part" then "other" steps show.
  d.cbb1->setCurrentText("http://example.org/page");
  d.cbb2->setCurrentText("part");
  EXPECT_EQ(d.cbb1->currentText(), "http://example.org/page#part");
  d.cbb2->setCurrentText("other");
  EXPECT_EQ(d.cbb1->currentText(), "http://example.org/page#other");
  d.cbSchema->setCurrentIndex(3);  // e-mail: the bookmark goes and cannot be typed
  EXPECT_TRUE(d.cbb1->currentText().startsWith("mailto:"));
  EXPECT_EQ(d.cbb2->currentText(), "");
  EXPECT_FALSE(d.cbb2->isEnabled());
  d.cbb1->setCurrentText("mailto:me@example.org");
  d.cbSchema->setCurrentIndex(2);
  // Switching kind swaps only the scheme and keeps the rest of the address.
  EXPECT_EQ(d.cbb1->currentText(), "http://me@example.org");

  // OK and Cancel both keep a typed address among the recent ones.
  d.btnCancel->click();
  // Cancel alone stored the typed address, so exactly one entry is expected.
  ASSERT_EQ(RecentUrls->GetCount(), 1);
  EXPECT_EQ(RecentUrls->GetItem(0), "http://me@example.org");
}

}  // namespace
}  // namespace tavolin
