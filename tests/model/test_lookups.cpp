// Lookups the model keeps in step with its lists: pages by id, index and
// name, objects by id, a shared object's include list, and the file names in
// use. Each must follow every way the underlying values change.
#include "model/ModelTestUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"

#include <QSet>

using namespace tavolin;

namespace {

class LookupTest : public tavolin::test::ModelTest {
 protected:
  TXMLWebSite site;
  void SetUp() override {
    ModelTest::SetUp();
    site.NewSite();
    for (int i = 0; i < 5; ++i) {
      auto page = site.NewPage();
      page->SetName(site.NewPageName());
      site.AddPage(std::move(page));
    }
  }
};

}  // namespace

TEST_F(LookupTest, PagesFollowMovesRenamesNewIdsAndRemovals) {
  TXMLWebPage* third = site.GetPageAt(2);
  const QString id = third->GetId();
  EXPECT_EQ(site.FindPageById(id.toUpper()), third);
  EXPECT_EQ(site.GetPage(2), third);

  site.MovePage(2, 5);  // display order changes, list order does not
  EXPECT_EQ(site.GetPage(5), third);
  EXPECT_EQ(site.GetPage(2), site.GetPageAt(3));
  for (int i = 0; i < site.GetPageCount(); ++i) EXPECT_EQ(site.GetPage(i)->GetPageIndex(), i);

  third->SetId("pNew");
  EXPECT_EQ(site.FindPageById(id), nullptr);
  EXPECT_EQ(site.FindPageById("PNEW"), third);
  EXPECT_EQ(site.GetPageFileName("pnew"), third->GetFileName());

  third->SetName("Contact");
  EXPECT_EQ(site.FindPageByName("contact"), third);
  QString target, bookmark;
  EXPECT_EQ(site.ParseLink("page://pNew#top", target, bookmark), lkPage);
  EXPECT_EQ(target, "Contact");

  // A page attribute written directly (as an undo puts values back) is found
  // again once the stale entry is noticed.
  third->GetNode().setAttribute("id", "pDirect");
  EXPECT_EQ(site.FindPageById("pNew"), nullptr);
  EXPECT_EQ(site.FindPageById("pDirect"), third);

  site.MovePageToEnd(site.GetPage(0));
  site.RemovePage(third);
  EXPECT_EQ(site.FindPageById("pDirect"), nullptr);
  EXPECT_EQ(site.FindPageByName("Contact"), nullptr);
  site.RenumberPages();
  for (int i = 0; i < site.GetPageCount(); ++i) EXPECT_EQ(site.GetPage(i), site.GetPageAt(i));
  EXPECT_EQ(site.GetPage(site.GetPageCount()), nullptr);

  site.SortPagesByName();
  EXPECT_EQ(site.GetPage(0), site.GetPageAt(0));
  QStringList ids;
  for (int i = 0; i < site.GetPageCount(); ++i) ids << site.GetPageAt(i)->GetId();
  for (const QString& pid : ids) EXPECT_EQ(site.FindPageById(pid)->GetId(), pid);
}

TEST_F(LookupTest, ObjectsByIdFollowTheListAndIdChanges) {
  TXMLWebPage* page = site.GetPageAt(0);
  page->EnsureComponents();
  std::vector<TXMLWebComponent*> objs;
  for (int i = 0; i < 30; ++i) {
    auto c = page->NewComponent(ckShape);
    objs.push_back(c.get());
    page->InsertComponent(std::move(c));
  }
  EXPECT_EQ(page->FindComponent(objs[7]->GetId().toUpper()), objs[7]);
  const QString oldId = objs[7]->GetId();
  objs[7]->SetId("Star");
  EXPECT_EQ(page->FindComponent(oldId), nullptr);
  EXPECT_EQ(page->FindComponent("star"), objs[7]);
  objs[8]->SetAttr("id", "Moon");
  EXPECT_EQ(page->FindComponent("MOON"), objs[8]);

  // Taken off the page and put back (delete and undo).
  page->MoveToTop(objs[7]);
  std::unique_ptr<TXMLWebComponent> taken = page->TakeComponent(objs[7]);
  EXPECT_EQ(page->FindComponent("star"), nullptr);
  page->InsertComponent(std::move(taken));
  EXPECT_EQ(page->FindComponent("star"), objs[7]);

  // Two objects with one id (a hand-made file): the first in the list.
  objs[20]->GetNode().setAttribute("id", "Moon");
  EXPECT_EQ(page->FindComponent("moon"), objs[8]);
  page->MoveToTop(objs[8]);
  page->RemoveComponent(objs[8]);
  EXPECT_EQ(page->FindComponent("moon"), objs[20]);
}

TEST_F(LookupTest, IncludeListIsReadAgainWhenItChanges) {
  auto master = std::make_unique<TXMLWebComponent>(nullptr);
  master->SetNode(site.GetDocument().createElement("Component"));
  master->SetIncludeList({"p1", "P2"});
  EXPECT_TRUE(master->IsIncludedOn("p2"));
  EXPECT_FALSE(master->IsIncludedOn("p3"));
  master->SetIncludeList({"p3"});
  EXPECT_FALSE(master->IsIncludedOn("p1"));
  EXPECT_TRUE(master->IsIncludedOn("P3"));
  master->GetNode().setAttribute("include", "\"p 4\",p5");
  EXPECT_TRUE(master->IsIncludedOn("p 4"));
  EXPECT_FALSE(master->IsIncludedOn("p3"));
  master->GetNode().setAttribute("include", "");
  EXPECT_FALSE(master->IsIncludedOn("p5"));
}

// Pages read again (as opening and undo do) after a master's list changed:
// the list read while the pages were read before no longer counts.
TEST_F(LookupTest, PagesReadAgainFollowAChangedIncludeList) {
  auto master = std::make_unique<TXMLWebComponent>(nullptr);
  master->SetNode(site.GetDocument().createElement("Component"));
  master->SetType(ckShape);
  master->SetId("g_Shape1");
  master->SetIncludeList({site.GetPageAt(1)->GetId(), site.GetPageAt(2)->GetId()});
  TXMLWebComponent* shared = master.get();
  site.AddGlobalComponent(std::move(master));
  const auto shownOn = [&]() {
    QList<int> pages;
    for (int i = 0; i < site.GetPageCount(); ++i)
      if (site.GetPageAt(i)->FindComponent("g_Shape1")) pages << i;
    return pages;
  };
  site.LoadPages();
  EXPECT_EQ(shownOn(), QList<int>({1, 2}));
  shared->SetIncludeList({site.GetPageAt(3)->GetId()});
  site.LoadPages();
  EXPECT_EQ(shownOn(), QList<int>({3}));
  shared->GetNode().setAttribute("include", "");
  site.LoadPages();
  EXPECT_EQ(shownOn(), QList<int>());
}

TEST_F(LookupTest, NewFileNamesNeverRepeatNamesInUse) {
  TXMLWebPage* page = site.GetPageAt(1);
  page->EnsureComponents();
  QSet<QString> seen;
  for (int i = 0; i < 40; ++i) {
    auto c = page->NewComponent(ckImage);
    const QString name = c->GetFileName().toLower();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(seen.contains(name)) << name.toStdString();
    seen.insert(name);
    page->AddComponent(std::move(c));
  }
  // Names that came in afterwards with objects (a paste) count as used: the
  // names made next, which would be exactly those, go past them.
  const QString kind = ComponentKindName(ckImage);
  const long long now = TickCountName(kind, QString()).mid(kind.size()).toLongLong();
  for (int k = 1; k <= 500; ++k) {
    auto pasted = page->NewComponent(ckText);
    pasted->SetFileName(kind + QString::number(now + k));
    page->AddComponent(std::move(pasted));
  }
  const QString made = site.NewFileName(ckImage);
  const long long number = made.mid(kind.size()).toLongLong();
  EXPECT_TRUE(number <= now || number > now + 500) << made.toStdString();
}
