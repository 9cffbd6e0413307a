/*
 * Drives the Site Map dialog both from the editor's mSiteMap command and built directly on a site,
 * and checks what it stores per page and for the site. SiteMapWindowTest swaps in a dialog runner
 * that hands each opened TfrmSiteMap to the test's run lambda, so a test sets run before
 * triggering the command. SiteMapDialogTest builds a bare site with pages "index" and "news" and
 * constructs the dialog itself. Values are read back from page attributes, and one test publishes
 * the site to check the generated sitemap.xml.
 */
#include "forms/site/wEditorSiteMap.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "forms/SiteDialogTestUtil.h"
#include "common/TestEnv.h"
#include "editor/window/EditorDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin {
namespace {

using test::EditorSiteFixture;

struct SiteMapWindowTest : ::testing::Test {
  std::function<bool(TfrmSiteMap&)> run;
  // Replaces the site map runner for this fixture's lifetime; it reads run when the dialog opens,
  // so run may be assigned after construction.
  test::ScopedEditorDialogs dialogs{[this](TEditorDialogs& r) {
    r.siteMap = [this](QWidget* parent, TXMLWebSite* site) { return RunSiteMapDialog(parent, site, run); };
  }};
  EditorSiteFixture f{"plain.wss"};
  TXMLWebPage* page(const QString& name) const { return CurrentSite->FindPageByName(name); }
};

// The <url> entry of a file in a site map.
QString entryOf(const QString& map, const QString& file) {
  // The match starts at "/file</loc>", so the returned text runs from the file's location to the
  // end of its <url> entry and holds the changefreq and priority written after it. If "</url>" is
  // missing, the length is negative and QString::mid returns the rest of the map.
  const int at = map.indexOf("/" + file + "</loc>");
  if (at < 0) return {};
  return map.mid(at, map.indexOf("</url>", at) - at);
}

TEST_F(SiteMapWindowTest, ChosenValuesReachThePublishedSiteMap) {
  QAction* command = f.editor->action("mSiteMap");
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(command->isEnabled());
  const QString aboutId = page("about")->GetId();
  run = [&](TfrmSiteMap& d) {
    QTreeWidgetItem* about = d.NodeOfPage(aboutId);
    EXPECT_NE(about, nullptr);
    if (!about) return false;
    EXPECT_EQ(about->text(0), "about");
    d.tvPages->setCurrentItem(about);
    // Two choices in a row: only the last one, weekly, must reach the page.
    d.cbFreq->setCurrentText("daily");
    d.cbFreq->setCurrentText("weekly");
    // Priority is stored in tenths, so 0.8 is expected back as "8".
    d.SpinEdit_Priority->setValue(0.8);
    d.chkSitemap->setChecked(true);
    d.edtUrl->setText("http://www.example.org/site");
    d.btnOK->click();
    return d.result() == QDialog::Accepted;
  };
  // Cleared first so that the modified flag checked below can only come from the dialog's OK.
  CurrentSite->SetModified(false);
  command->trigger();
  EXPECT_TRUE(CurrentSite->GetModified());
  // chkSitemap, set just above, is expected to show up as a sitemap setting of 1.
  EXPECT_EQ(CurrentSite->GetSitemap(), 1);
  EXPECT_EQ(page("about")->GetPageAttr("Freq"), "4");
  EXPECT_EQ(page("about")->GetPageAttr("Priority"), "8");

  TSitePublishInfo job;
  job.OutputFolder = test::makeTempDir("published");
  // The error list is printed if publishing fails.
  ASSERT_TRUE(PublishSite(CurrentSite, &job, false)) << job.Errors().join('\n').toStdString();
  // The file publishing sends as "sitemap.xml".
  QString sent;
  // The published site map is located by its target name among the root files; the last match
  // wins.
  for (const TPublishPair& p : job.RootFiles())
    if (p.target == "sitemap.xml") sent = p.local;
  ASSERT_FALSE(sent.isEmpty());
  const QString map = QString::fromUtf8(test::readAll(sent));
  const QString about = entryOf(map, "about.html");
  ASSERT_FALSE(about.isEmpty()) << map.toStdString() << job.Errors().join('\n').toStdString();
  EXPECT_TRUE(map.contains("<loc>http://www.example.org/site/about.html</loc>"));
  EXPECT_TRUE(about.contains("<changefreq>weekly</changefreq>")) << about.toStdString();
  EXPECT_TRUE(about.contains("<priority>0.8</priority>")) << about.toStdString();
  // Pages the user did not touch get the dialog's defaults on OK.
  EXPECT_TRUE(entryOf(map, "index.html").contains("<priority>0.6</priority>"));
}

TEST_F(SiteMapWindowTest, CancelStoresNothing) {
  const int before = CurrentSite->GetSitemap();
  const QString url = CurrentSite->GetSiteUrl();
  run = [&](TfrmSiteMap& d) {
    // The first page under the "Web Site" root.
    d.tvPages->setCurrentItem(d.tvPages->topLevelItem(0)->child(0));
    d.cbFreq->setCurrentIndex(1);
    // Flips the current setting so that Cancel really has a change to drop.
    d.chkSitemap->setChecked(before != 1);
    d.edtUrl->setText("http://changed.example/");
    d.btnCancel->click();
    return d.result() == QDialog::Accepted;
  };
  CurrentSite->SetModified(false);
  f.editor->action("mSiteMap")->trigger();
  EXPECT_FALSE(CurrentSite->GetModified());
  EXPECT_EQ(CurrentSite->GetSitemap(), before);
  EXPECT_EQ(CurrentSite->GetSiteUrl(), url);
  for (int i = 0; i < CurrentSite->GetPageCount(); ++i)
    EXPECT_TRUE(CurrentSite->GetPageAt(i)->GetPageAttr("Freq").isEmpty());
}

TEST_F(SiteMapWindowTest, NodesFindTheirPagesByIdNotByName) {
  // Two pages of one name (a site file may hold that): each keeps its values.
  page("contact")->SetName("about");
  // After the rename, both pages at positions 1 and 2 answer to "about"; only their ids tell them
  // apart.
  TXMLWebPage* second = CurrentSite->GetPageAt(2);
  TXMLWebPage* first = CurrentSite->GetPageAt(1);
  ASSERT_NE(first->GetId(), second->GetId());
  run = [&](TfrmSiteMap& d) {
    d.tvPages->setCurrentItem(d.NodeOfPage(first->GetId()));
    d.SpinEdit_Priority->setValue(0.2);
    d.tvPages->setCurrentItem(d.NodeOfPage(second->GetId()));
    d.SpinEdit_Priority->setValue(0.9);
    d.btnOK->click();
    return true;
  };
  f.editor->action("mSiteMap")->trigger();
  // A name lookup would have given both pages the same value; distinct 2 and 9 show that each node
  // wrote to its own page.
  EXPECT_EQ(first->GetPageAttrInt("Priority"), 2);
  EXPECT_EQ(second->GetPageAttrInt("Priority"), 9);
}

struct SiteMapDialogTest : ::testing::Test {
  void SetUp() override {
    site.NewSite();
    // A new site has its page "index".
    auto p = site.NewPage();
    p->SetName("news");
    site.AddPage(std::move(p));
  }
  TXMLWebSite site;
};

TEST_F(SiteMapDialogTest, DefaultsAndStoredValuesShowPerPage) {
  TXMLWebPage* news = site.FindPageByName("news");
  // Stored Freq 2 is expected to show as "hourly", and Priority 10 as 1.0.
  news->SetPageAttrInt("Freq", 2);
  news->SetPageAttrInt("Priority", 10);
  TfrmSiteMap d(&site);
  QTreeWidgetItem* root = d.tvPages->topLevelItem(0);
  ASSERT_EQ(root->text(0), "Web Site");
  ASSERT_EQ(root->childCount(), 2);
  // The root: nothing to edit, no date.
  EXPECT_EQ(d.tvPages->currentItem(), root);
  EXPECT_FALSE(d.cbFreq->isEnabled());
  EXPECT_FALSE(d.SpinEdit_Priority->isEnabled());
  EXPECT_FALSE(d.lblDate->isVisibleTo(&d));
  // The values the root shows: the frequency "monthly" and the sample site address.
  EXPECT_EQ(d.cbFreq->currentText(), "monthly");
  EXPECT_EQ(d.edtUrl->text(), "http://www.example.com/");

  d.tvPages->setCurrentItem(d.NodeOfPage(site.FindPageByName("index")->GetId()));
  EXPECT_TRUE(d.cbFreq->isEnabled());
  EXPECT_TRUE(d.lblDate->isVisibleTo(&d));
  EXPECT_EQ(d.cbFreq->currentText(), "weekly");
  EXPECT_DOUBLE_EQ(d.SpinEdit_Priority->value(), 0.6);
  d.tvPages->setCurrentItem(d.NodeOfPage(news->GetId()));
  EXPECT_EQ(d.cbFreq->currentText(), "hourly");
  EXPECT_DOUBLE_EQ(d.SpinEdit_Priority->value(), 1.0);
  d.SpinEdit_Priority->setValue(0.5);
  d.btnOK->click();
  EXPECT_EQ(news->GetPageAttr("Priority"), "5");
  EXPECT_EQ(news->GetPageAttr("Freq"), "2");
  // index was never edited, but OK still writes the defaults it showed ("weekly" as 4, 0.6 as 6).
  EXPECT_EQ(site.FindPageByName("index")->GetPageAttr("Freq"), "4");
  EXPECT_EQ(site.FindPageByName("index")->GetPageAttr("Priority"), "6");
  // The address is kept as typed, the sample one included.
  EXPECT_EQ(site.GetSiteUrl(), "http://www.example.com/");
  // The sitemap box was left alone, so the setting stays 0.
  EXPECT_EQ(site.GetSitemap(), 0);
}

TEST_F(SiteMapDialogTest, OutOfRangeStoredValuesAreClamped) {
  TXMLWebPage* news = site.FindPageByName("news");
  // Values outside the range are expected to snap to the last frequency and to a priority of 0.
  news->SetPageAttr("Freq", "99");
  news->SetPageAttr("Priority", "-3");
  TfrmSiteMap d(&site);
  d.tvPages->setCurrentItem(d.NodeOfPage(news->GetId()));
  EXPECT_EQ(d.cbFreq->currentText(), "never");
  EXPECT_DOUBLE_EQ(d.SpinEdit_Priority->value(), 0.0);
}

}  // namespace
}  // namespace tavolin
