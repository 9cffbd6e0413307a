// Pages: object ids, stacking order, placeholders of shared objects, making
// objects shared and own again, extra HTML, publication state.

#include <random>

#include "model/ModelAssert.h"
#include "model/ModelTestUtil.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/PagePublication.h"

using namespace tavolin;
using tavolin::test::fixturePath;

namespace {

class PageTest : public tavolin::test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    site.NewSite();
    page = site.GetPage(0);
  }
  TXMLWebComponent* add(int kind) {
    return page->GetComponent(page->AddComponent(page->NewComponent(kind)));
  }
  std::vector<int> zorders() const {
    std::vector<int> z;
    for (int i = 0; i < page->GetComponentCount(); ++i) z.push_back(page->GetComponent(i)->GetZOrder());
    return z;
  }
  static bool isPermutation(std::vector<int> z) {
    std::sort(z.begin(), z.end());
    for (size_t i = 0; i < z.size(); ++i)
      if (z[i] != int(i)) return false;
    return true;
  }
  // The list and the body's children are the same objects in the same order.
  void expectListMatchesBody() const {
    const QList<XmlElement> children = page->GetBodyNode().childElements();
    ASSERT_EQ(children.size(), page->GetComponentCount());
    for (int i = 0; i < children.size(); ++i) ASSERT_EQ(children[i], page->GetComponent(i)->GetNode());
  }
  TXMLWebSite site;
  TXMLWebPage* page = nullptr;
};

TEST_F(PageTest, NewComponentIdsAndFileNames) {
  TXMLWebComponent* t1 = add(ckText);
  EXPECT_EQ(t1->GetId(), "text1");
  EXPECT_EQ(t1->GetType(), ckText);
  EXPECT_EQ(t1->GetZOrder(), 0);
  EXPECT_TRUE(t1->GetFileName().startsWith("text"));
  add(ckText)->SetId("text3");
  EXPECT_EQ(page->NewComponentId(ckText), "text2");
  t1->SetId("Text1");  // ids compare without case
  EXPECT_EQ(page->NewComponentId(ckText), "text2");
  EXPECT_EQ(page->NewComponentId(ckImage), "image1");
  EXPECT_EQ(page->NewFormFieldId(ffText), "formtext1");
  add(ckForm)->SetId("formtext1");
  EXPECT_EQ(page->NewFormFieldId(ffText), "formtext2");
  // Generated file names never repeat.
  QSet<QString> names;
  for (int i = 0; i < 5; ++i) names.insert(add(ckImage)->GetFileName());
  EXPECT_EQ(names.size(), 5);
  EXPECT_EQ(page->FindComponent("TEXT3"), page->GetComponent(1));
  EXPECT_THROW(page->GetComponent(page->GetComponentCount()), EModelAssertion);
}

// New ids are the smallest free number, also while many objects are added
// one after another and after ids left the page by removal or renaming.
TEST_F(PageTest, NewIdsTakeTheSmallestFreeNumberAsObjectsComeAndGo) {
  std::vector<TXMLWebComponent*> added;
  for (int i = 1; i <= 30; ++i) {
    added.push_back(add(ckShape));
    ASSERT_EQ(added.back()->GetId(), QString("shape%1").arg(i));
  }
  EXPECT_EQ(page->NewComponentId(ckShape), "shape31");
  // Removed: its number is free again, the smallest first.
  page->MoveToTop(added[19]);
  page->RemoveComponent(added[19]);
  page->MoveToTop(added[4]);
  page->RemoveComponent(added[4]);
  EXPECT_EQ(page->NewComponentId(ckShape), "shape5");
  EXPECT_EQ(add(ckShape)->GetId(), "shape5");
  EXPECT_EQ(page->NewComponentId(ckShape), "shape20");
  // Renamed away, and a number taken by renaming (in another case).
  added[1]->SetId("first");
  EXPECT_EQ(page->NewComponentId(ckShape), "shape2");
  added[0]->SetId("SHAPE2");
  EXPECT_EQ(page->NewComponentId(ckShape), "shape1");
  EXPECT_EQ(add(ckShape)->GetId(), "shape1");
  EXPECT_EQ(add(ckShape)->GetId(), "shape20");
  EXPECT_EQ(add(ckShape)->GetId(), "shape31");
  // Each prefix counts on its own.
  EXPECT_EQ(page->NewComponentId(ckText), "text1");
  EXPECT_EQ(page->NewFormFieldId(ffText), "formtext1");
}

TEST_F(PageTest, InsertAtAZOrderMakesRoom) {
  for (int i = 0; i < 3; ++i) add(ckShape);
  auto c = page->NewComponent(ckImage);
  c->SetZOrder(1);
  const int at = page->InsertComponent(std::move(c));
  EXPECT_EQ(zorders(), std::vector<int>({0, 2, 3, 1}));
  EXPECT_EQ(at, 3);
  // Beyond the count: clamped to the top.
  auto d = page->NewComponent(ckImage);
  d->SetZOrder(99);
  page->InsertComponent(std::move(d));
  EXPECT_EQ(zorders(), std::vector<int>({0, 2, 3, 1, 4}));
  EXPECT_EQ(page->InsertComponent(nullptr), -1);
  EXPECT_EQ(page->AddComponent(nullptr), -1);
  expectListMatchesBody();
}

TEST_F(PageTest, MoveZOrder) {
  struct Case {
    int from, to;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {3, 1, {0, 2, 3, 1, 4}},
      {1, 3, {0, 3, 1, 2, 4}},
      {0, 4, {4, 0, 1, 2, 3}},
      {2, 2, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    TXMLWebSite s;
    s.NewSite();
    TXMLWebPage* p = s.GetPage(0);
    for (int i = 0; i < 5; ++i) p->AddComponent(p->NewComponent(ckShape));
    p->MoveZOrder(c.from, c.to);
    std::vector<int> z;
    for (int i = 0; i < 5; ++i) z.push_back(p->GetComponent(i)->GetZOrder());
    EXPECT_EQ(z, c.expected) << c.from << "->" << c.to;
  }
}

TEST_F(PageTest, ZOrdersStayAPermutationUnderRandomEdits) {
  std::mt19937 rng(777);
  for (int step = 0; step < 500; ++step) {
    const int n = page->GetComponentCount();
    const int op = int(rng() % 5);
    if (op == 0 || n == 0) {
      page->AddComponent(page->NewComponent(ckShape));
    } else if (op == 1) {
      auto c = page->NewComponent(ckImage);
      c->SetZOrder(int(rng() % unsigned(n + 3)) - 1);
      page->InsertComponent(std::move(c));
    } else if (op == 2) {
      TXMLWebComponent* c = page->GetComponent(int(rng() % unsigned(n)));
      page->MoveToTop(c);
      page->RemoveComponent(c);
    } else if (op == 3) {
      page->MoveZOrder(int(rng() % unsigned(n)), int(rng() % unsigned(n)));
    } else {
      page->MoveToTop(page->GetComponent(int(rng() % unsigned(n))));
    }
    ASSERT_TRUE(isPermutation(zorders())) << "step " << step;
    ASSERT_NO_FATAL_FAILURE(expectListMatchesBody());
  }
  page->SortByZOrder();
  for (int i = 0; i < page->GetComponentCount(); ++i) EXPECT_EQ(page->GetComponent(i)->GetZOrder(), i);
}

TEST_F(PageTest, RemoveAndTake) {
  TXMLWebComponent* a = add(ckText);
  TXMLWebComponent* b = add(ckImage);
  XmlElement bNode = b->GetNode();
  auto taken = page->TakeComponent(b);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetOwnerPage(), nullptr);
  EXPECT_FALSE(bNode.isAttached());
  EXPECT_EQ(page->GetComponentCount(), 1);
  EXPECT_EQ(page->RemoveComponent(taken.get()), -1);  // not on the page
  EXPECT_EQ(page->RemoveComponent(a), 0);
  EXPECT_EQ(page->GetComponentCount(), 0);
  EXPECT_EQ(page->GetBodyNode().childElementCount(), 0);
}

TEST_F(PageTest, PlaceholdersFollowTheIncludeList) {
  TXMLWebSite s;
  ASSERT_EQ(s.LoadFromFile(fixturePath("sites/full.wss")), 1);
  TXMLWebPage* index = s.FindPageByName("index");
  TXMLWebPage* about = s.FindPageByName("about");
  TXMLWebComponent* master = s.FindGlobalComponent("g_text1");
  // Dropping the page from "include" removes its placeholder at the next check.
  master->SetIncludeList({index->GetId()});
  about->EnsureComponents();
  EXPECT_EQ(about->FindComponent("g_text1"), nullptr);
  EXPECT_FALSE(about->HasGlobalId("g_text1"));
  EXPECT_EQ(about->GetComponentCount(), 7);
  // Adding it back places a placeholder on top.
  master->SetIncludeList({index->GetId(), about->GetId()});
  about->EnsureComponents();
  TXMLWebComponent* ph = about->FindComponent("g_text1");
  ASSERT_NE(ph, nullptr);
  EXPECT_EQ(ph->GetZOrder(), 7);
  EXPECT_EQ(ph->GetMaster(), master);
  EXPECT_EQ(ph->GetHtmlCode(), "<p>Footer</p>");
  EXPECT_EQ(index->FindComponent("g_text1")->GetZOrder(), 8);
}

TEST_F(PageTest, MakeGlobalAndMakeLocal) {
  add(ckText);
  TXMLWebComponent* image = add(ckImage);
  image->SetLeft(40);
  image->SetAttr("src", "/pics/a.gif");
  XmlElement oldNode = image->GetNode();
  auto master = page->MakeGlobal(image);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->GetNode(), oldNode);
  EXPECT_FALSE(oldNode.isAttached());
  EXPECT_TRUE(image->IsGlobal());
  EXPECT_EQ(image->GetId(), "image1");
  EXPECT_EQ(image->GetZOrder(), 1);
  EXPECT_EQ(image->GetLeft(), 40);  // read through the master
  EXPECT_EQ(image->GetNode().attributeCount(), 3);
  expectListMatchesBody();
  const QString gid = site.NewGlobalId(ckImage);
  master->SetId(gid);
  image->SetId(gid);
  master->SetIncludeList({page->GetId()});
  TXMLWebComponent* m = master.get();
  site.AddGlobalComponent(std::move(master));
  page->EnsureComponents();
  EXPECT_TRUE(page->HasGlobalId(gid));
  EXPECT_EQ(page->GetComponentCount(), 2);

  EXPECT_EQ(page->MakeLocal(image), m);
  EXPECT_FALSE(image->IsGlobal());
  EXPECT_EQ(image->GetMaster(), nullptr);
  EXPECT_EQ(image->GetId(), "image1");
  EXPECT_EQ(image->GetZOrder(), 1);
  EXPECT_EQ(image->GetLeft(), 40);
  EXPECT_EQ(image->GetAttr("src"), "/pics/a.gif");
  EXPECT_FALSE(image->GetNode().hasAttribute("include"));
  EXPECT_FALSE(page->HasGlobalId(gid));
  EXPECT_NE(image->GetNode(), m->GetNode());
  expectListMatchesBody();
  EXPECT_EQ(page->MakeLocal(image), nullptr);

  // A placeholder of another page is not this page's to change.
  auto p2 = site.NewPage();
  p2->SetName(site.NewPageName());
  TXMLWebPage* other = site.GetPageAt(site.AddPage(std::move(p2)));
  site.FindGlobalComponent(gid)->SetIncludeList({other->GetId()});
  other->EnsureComponents();
  TXMLWebComponent* foreign = other->FindComponent(gid);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(page->MakeLocal(foreign), nullptr);
  EXPECT_TRUE(foreign->IsGlobal());
  EXPECT_EQ(foreign->GetMaster(), m);
  expectListMatchesBody();
}

// A page element without `body` (a hand-made file) gets one: its properties
// are kept, and a shared object included on it is placed there on opening.
TEST_F(PageTest, APageWithoutBodyGetsOne) {
  const QString dir = tavolin::test::makeTempDir("nobody");
  ASSERT_TRUE(writeFile(dir + "s.wss",
                        "<site><components><Component type='3' id='g_image1' left='5' include='p1'/>"
                        "</components><page id='p1' name='index' pageindex='0'/></site>"));
  TXMLWebSite s;
  ASSERT_EQ(s.LoadFromFile(dir + "s.wss"), 1);
  TXMLWebPage* p = s.GetPage(0);
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->GetBodyNode().isNull());
  EXPECT_EQ(p->GetBodyNode().parentElement(), p->GetNode());
  ASSERT_NE(p->FindComponent("g_image1"), nullptr);
  EXPECT_EQ(p->FindComponent("g_image1")->GetLeft(), 5);
  p->SetBodyAttr("title", "kept");
  ASSERT_TRUE(s.SaveToFile(dir + "t.wss"));
  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(dir + "t.wss"), 1);
  EXPECT_EQ(again.GetPage(0)->GetBodyAttr("title"), "kept");
  EXPECT_EQ(again.GetPage(0)->GetNode().childElements("body").size(), 1);
}

TEST_F(PageTest, LocalizeGlobals) {
  TXMLWebSite s;
  ASSERT_EQ(s.LoadFromFile(fixturePath("sites/full.wss")), 1);
  TXMLWebPage* index = s.FindPageByName("index");
  index->LocalizeGlobals();
  for (int i = 0; i < index->GetComponentCount(); ++i) EXPECT_FALSE(index->GetComponent(i)->IsGlobal());
  TXMLWebComponent* copy = index->FindComponent("text2");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetHtmlCode(), "<p>Footer</p>");
  EXPECT_TRUE(isPermutation([&] {
    std::vector<int> z;
    for (int i = 0; i < index->GetComponentCount(); ++i) z.push_back(index->GetComponent(i)->GetZOrder());
    return z;
  }()));
}

TEST_F(PageTest, ExtraCode) {
  EXPECT_EQ(page->GetBeforeHtml(), "");
  EXPECT_EQ(page->GetAfterBody(), "");
  page->SetExtraCode("beforehtml", "<!-- a -->");
  page->SetExtraCode("afterhtml", "tail\r\nline");
  page->SetExtraCode("beforehtml", "<!-- b -->");
  EXPECT_EQ(page->GetNode().childElements("ExtraCode").size(), 1);
  EXPECT_EQ(page->GetNode().firstChildElement("ExtraCode").childElementCount(), 2);
  EXPECT_EQ(page->GetBeforeHtml(), "<!-- b -->");
  EXPECT_EQ(page->GetAfterHtml(), "tail\r\nline");
}

TEST_F(PageTest, PageAttributes) {
  EXPECT_EQ(page->GetExt(), ".html");
  DefaultExt = ".htm";
  EXPECT_EQ(page->GetExt(), ".htm");
  EXPECT_EQ(page->GetFileName(), "index.htm");
  page->SetExt(".php");
  EXPECT_EQ(page->GetFileName(), "index.php");
  page->SetExt("/../x");
  EXPECT_EQ(page->GetPageAttr("ext"), "");
  page->SetName("../../etc/passwd");
  EXPECT_FALSE(page->GetName().contains('/'));
  EXPECT_FALSE(page->GetName().isEmpty());
  // Named as the site is written: hidden names and line breaks are not kept
  // (an opening would make them plain again), ordinary names are.
  for (const QString& name : {QString(".htaccess"), QString("a\nb"), QString("x") + QChar(0x2028)}) {
    page->SetName(name);
    EXPECT_NE(page->GetName(), name);
    EXPECT_TRUE(IsPublishedFileName(page->GetFileName())) << page->GetFileName().toStdString();
  }
  for (const QString& name : {QString("about"), QString("caf\u00e9 (2)"), QString("\u65e5\u672c")}) {
    page->SetName(name);
    EXPECT_EQ(page->GetName(), name);
  }
  page->SetName("about");
  EXPECT_EQ(page->GetName(), "about");
  page->SetPageAttr("pageindex", "");
  EXPECT_EQ(page->GetPageIndex(), -1);
  EXPECT_EQ(page->GetNoDocType(), 0);
  TXMLWebPage bare(&site);
  EXPECT_THROW(bare.GetNode(), EModelAssertion);
  EXPECT_THROW(bare.SetNode(XmlElement()), EModelAssertion);
}

TEST_F(PageTest, FormsAndBookmarks) {
  TXMLWebComponent* form = add(ckForm);
  form->SetAttrInt("formtype", ffForm);
  form->SetAttr("formname", "contact");
  TXMLWebComponent* field = add(ckForm);
  field->SetAttrInt("formtype", ffText);
  field->SetAttr("parentform", form->GetId());
  TXMLWebComponent* other = add(ckForm);
  other->SetAttrInt("formtype", ffButton);
  other->SetAttr("parentform", form->GetId().toUpper());  // case-sensitive: not a member
  add(ckBookmark)->SetAttr("bookname", "top");
  QStringList forms, marks;
  page->GetFormList(forms);
  page->GetBookmarks(marks);
  EXPECT_EQ(forms, QStringList({form->GetId(), "contact"}));
  EXPECT_EQ(marks, QStringList({"top"}));
  SetComponentHtmlWriter([](TXMLWebComponent* c, bool publishing) {
    return c->GetId() + (publishing ? "+" : "-");
  });
  EXPECT_EQ(page->GetFormFieldsHtml(form->GetId(), true), field->GetId() + "+\r\n");
  SetComponentHtmlWriter(nullptr);
}

TEST_F(PageTest, PublicationFollowsTheMarks) {
  TXMLWebComponent* c = add(ckImage);
  // Never published.
  EXPECT_TRUE(page->NeedsPublish());
  EXPECT_TRUE(page->NeedsHtmlPublish());
  page->MarkPublished(true);
  EXPECT_FALSE(page->NeedsPublish());
  EXPECT_FALSE(page->NeedsHtmlPublish());
  EXPECT_EQ(page->GetHtmlPublished(), 1);
  EXPECT_EQ(page->GetFilesPublished(), 1);
  EXPECT_EQ(page->GetBgImagePublished(), 1);
  EXPECT_EQ(c->GetFilesPublished(), 1);
  EXPECT_EQ(c->GetLinksPublished(), 1);

  struct Case {
    const char* what;
    std::function<void()> change;
    bool needs, needsHtml;
  };
  const Case cases[] = {
      {"changed flag", [&] { page->SetChanged(true); }, true, true},
      {"html published only", [&] { page->SetFilesPublished(0); }, true, false},
      {"html flag cleared", [&] { page->SetHtmlPublished(0); }, true, true},
      {"files mark lost", [&] { page->GetUndoList()->ForgetFilesPublished(); }, true, false},
      {"html mark lost", [&] { page->GetUndoList()->ForgetHtmlPublished(); }, true, true},
  };
  for (const Case& k : cases) {
    page->MarkPublished(true);
    ASSERT_FALSE(page->NeedsPublish()) << k.what;
    k.change();
    EXPECT_EQ(page->NeedsPublish(), k.needs) << k.what;
    EXPECT_EQ(page->NeedsHtmlPublish(), k.needsHtml) << k.what;
  }
  // HTML-only publication leaves the files' state alone.
  page->SetChanged(true);
  page->GetUndoList()->ForgetFilesPublished();
  page->SetFilesPublished(0);
  page->MarkPublished(false);
  EXPECT_FALSE(page->NeedsHtmlPublish());
  EXPECT_TRUE(page->NeedsPublish());
  EXPECT_FALSE(page->GetChanged());
}

// A page published under one file name and renamed since (in the tree, the
// publishing dialog, by its extension) must be published again, in a site
// file of this program and in one of older programs that did not record the
// published name; a name set again or set back is no change.
TEST_F(PageTest, AnotherFileNameThanThePublishedOneNeedsPublishing) {
  struct Case {
    const char* what;
    const char* page;
    std::function<void(TXMLWebPage*)> change;
    bool needs;
    const char* published;  // the published file name remembered after the change
  };
  const Case cases[] = {
      {"same name set again", "index", [](TXMLWebPage* p) { p->SetName("index"); }, false, ""},
      {"renamed", "index", [](TXMLWebPage* p) { p->SetName("home"); }, true, "index.html"},
      {"renamed twice", "index", [](TXMLWebPage* p) { p->SetName("home"), p->SetName("start"); }, true, "index.html"},
      {"renamed and back", "index", [](TXMLWebPage* p) { p->SetName("home"), p->SetName("index"); }, false, "index.html"},
      {"other extension", "index", [](TXMLWebPage* p) { p->SetExt(".htm"); }, true, "index.html"},
      {"never published, renamed", "about", [](TXMLWebPage* p) { p->SetName("ueber"); }, true, ""},
  };
  const QString dir = tavolin::test::makeTempDir("published");
  for (const bool older : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (older ? " (older file)" : ""));
      auto site = std::make_unique<TXMLWebSite>();
      ASSERT_EQ(site->LoadFromFile(fixturePath("sites/full.wss")), 1);  // "index" published, "about" not
      if (!older) {
        // Published by this program: the name is remembered and survives a save.
        site->FindPageByName("index")->MarkPublished(true);
        ASSERT_TRUE(site->SaveToFile(dir + "site.wss"));
        site = std::make_unique<TXMLWebSite>();
        ASSERT_EQ(site->LoadFromFile(dir + "site.wss"), 1);
        EXPECT_EQ(PublishedFileName(site->FindPageByName("index")), "index.html");
      }
      TXMLWebSite& s = *site;
      TXMLWebPage* p = s.FindPageByName(c.page);
      ASSERT_TRUE(p);
      c.change(p);
      EXPECT_EQ(p->NeedsPublish(), c.needs);
      EXPECT_EQ(p->NeedsHtmlPublish(), c.needs);
      const bool remembered = !older && QString(c.page) == "index";
      EXPECT_EQ(PublishedFileName(p), remembered ? "index.html" : c.published);
      // A copy of the page was never published under any name.
      std::unique_ptr<TXMLWebPage> copy = s.DuplicatePage(p);
      EXPECT_EQ(PublishedFileName(copy.get()), "");
      // HTML only under the new name: the files named after the page are
      // still to go.
      p->MarkPublished(false);
      EXPECT_FALSE(p->NeedsHtmlPublish());
      EXPECT_EQ(p->NeedsPublish(), c.needs);
      // Published under the new name: clean, also in the next session.
      p->MarkPublished(true);
      EXPECT_FALSE(p->NeedsPublish());
      EXPECT_EQ(PublishedFileName(p), p->GetFileName());
      ASSERT_TRUE(s.SaveToFile(dir + "again.wss"));
      TXMLWebSite next;
      ASSERT_EQ(next.LoadFromFile(dir + "again.wss"), 1);
      TXMLWebPage* reread = next.FindPageByName(p->GetName());
      EXPECT_FALSE(reread->NeedsPublish());
      reread->SetName("renamed");
      EXPECT_TRUE(reread->NeedsPublish());
    }
  }
}

// An item that changes nothing: only the list's positions matter here.
class NoOpItem : public WUndoRedoItem {
 public:
  void Redo(TXMLWebPage*) override {}
  void Undo(TXMLWebPage*) override {}
};

TEST_F(PageTest, LoadedPublishedPageIsCleanUntilAnEdit) {
  TXMLWebSite s;
  ASSERT_EQ(s.LoadFromFile(fixturePath("sites/full.wss")), 1);
  TXMLWebPage* index = s.FindPageByName("index");  // pp = 1, cp = 1
  TXMLWebPage* about = s.FindPageByName("about");  // pp = 0, cp = 0
  EXPECT_FALSE(index->NeedsPublish());
  EXPECT_TRUE(about->NeedsPublish());
  EXPECT_FALSE(s.IsChanged());
  index->GetUndoList()->Add(std::make_unique<NoOpItem>());
  EXPECT_TRUE(index->NeedsPublish());
  EXPECT_TRUE(index->NeedsHtmlPublish());
  EXPECT_TRUE(s.IsChanged());
  index->GetUndoList()->Undo(index);
  EXPECT_FALSE(index->NeedsPublish());
  EXPECT_FALSE(s.IsChanged());
  index->GetUndoList()->Redo(index);
  s.MarkSaved(s.GetFileName());
  EXPECT_FALSE(s.IsChanged());
  EXPECT_TRUE(index->NeedsPublish());
}

TEST_F(PageTest, UpdatePublishFlagsWritesZerosForChanges) {
  TXMLWebComponent* a = add(ckImage);
  TXMLWebComponent* b = add(ckImage);
  page->MarkPublished(true);
  a->SetFilesChanged(true);
  b->SetLinksChanged(true);
  page->SetBgSoundChanged(true);
  page->UpdatePublishFlags();
  EXPECT_EQ(page->GetHtmlPublished(), 1);
  EXPECT_EQ(page->GetFilesPublished(), 1);
  EXPECT_EQ(page->GetBgImagePublished(), 1);
  EXPECT_EQ(page->GetBgSoundPublished(), 0);
  EXPECT_EQ(a->GetFilesPublished(), 0);
  EXPECT_EQ(a->GetLinksPublished(), 1);
  EXPECT_EQ(b->GetFilesPublished(), 1);
  EXPECT_EQ(b->GetLinksPublished(), 0);
  // In-memory flags stay.
  EXPECT_TRUE(a->GetFilesChanged());
  page->GetUndoList()->ForgetHtmlPublished();
  page->UpdatePublishFlags();
  EXPECT_EQ(page->GetHtmlPublished(), 0);
  EXPECT_EQ(page->GetFilesPublished(), 1);
}

}  // namespace
