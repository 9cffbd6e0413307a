// Undo items replayed on a loaded site through the model's own view
// operations: each step must leave exactly the site document it should.
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "model/ViewOperations.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <memory>
#include <random>
#include <regex>
#include <string>

namespace tavolin {
namespace {

// Page p1 has three own objects (stacked text1 < shape1 < image1) and a
// placeholder of the shared g_text1 on top; page p2 shows g_text1 too.
const char kSite[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<site version=\"3.0\"><css/>"
    "<components>"
    "<Component type=\"2\" id=\"g_text1\" zorder=\"0\" left=\"5\" top=\"6\" width=\"50\" height=\"20\""
    " filename=\"text200\" include=\"p1,p2\"/>"
    "</components>"
    "<page id=\"p1\" name=\"index\" pageindex=\"0\">"
    "<body title=\"Home\">"
    "<Component type=\"2\" id=\"text1\" zorder=\"0\" left=\"10\" top=\"10\" width=\"100\" height=\"50\""
    " filename=\"text100\"/>"
    "<Component type=\"3\" id=\"image1\" zorder=\"2\" left=\"20\" top=\"30\" width=\"40\" height=\"40\""
    " filename=\"image100\" bgcolor=\"#FF0000\"/>"
    "<Component type=\"4\" id=\"shape1\" zorder=\"1\" left=\"200\" top=\"30\" width=\"60\" height=\"60\""
    " filename=\"shape100\"/>"
    "<Component id=\"g_text1\" zorder=\"3\" global=\"1\"/>"
    "</body></page>"
    "<page id=\"p2\" name=\"page2\" pageindex=\"1\">"
    "<body><Component id=\"g_text1\" zorder=\"0\" global=\"1\"/></body></page>"
    "</site>";

// Loads kSite from a freshly written file for every test and keeps p1 (the page being edited), p2,
// and the whole serialized site as loaded. Tests compare serialized strings, so any change in
// attribute order or element position counts as a difference.
class UndoItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The site goes through a real file and LoadFromFile, so the model holds it in the same form
    // as a site opened from disk.
    const QString path = test::makeTempDir(QStringLiteral("undo")) + QStringLiteral("site.wss");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSite);
    f.close();
    site = std::make_unique<TXMLWebSite>();
    // LoadFromFile reports success as 1.
    ASSERT_EQ(site->LoadFromFile(path), 1);
    // CurrentSite points at this site while the test runs; TearDown clears it before the
    // unique_ptr frees the site.
    CurrentSite = site.get();
    page = site->FindPageById(QStringLiteral("p1"));
    page2 = site->FindPageById(QStringLiteral("p2"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page2, nullptr);
    // Three own objects plus the placeholder of g_text1.
    ASSERT_EQ(page->GetComponentCount(), 4);
    // Every undo check compares against this snapshot, taken before any item runs.
    loaded = xml();
  }
  void TearDown() override {
    CurrentSite = nullptr;
    // Clears any operations a test registered (see CountingOperations), so later tests use the
    // default ones again.
    RegisterViewOperations(nullptr);
  }

  std::string xml() const { return site->GetDocument().toXml().toStdString(); }
  // Only page p1's node, for checks that compare the edited page alone.
  std::string pageXml() const { return page->GetNode().toXml().toStdString(); }
  // Every placeholder of every page is linked to a master of the site.
  bool placeholdersLinked() const {
    // A placeholder counts as linked only if its master is the very object the site finds under
    // its id. A null master or a pointer to an old master both give false.
    for (int i = 0; i < site->GetPageCount(); ++i) {
      TXMLWebPage* p = site->GetPageAt(i);
      for (int j = 0; j < p->GetComponentCount(); ++j) {
        TXMLWebComponent* c = p->GetComponent(j);
        if (c->IsGlobal() && (!c->GetMaster() || site->FindGlobalComponent(c->GetId()) != c->GetMaster()))
          return false;
      }
    }
    return true;
  }
  // Every item goes on p1's undo list, including items that also change p2, p3 or the masters.
  WUndoRedoList& list() const { return *page->GetUndoList(); }
  TXMLWebComponent* find(const char* id) const { return page->FindComponent(QString::fromLatin1(id)); }

  // What the editor does: apply the change through the item, then push it.
  void doItem(WUndoRedoItem* item) {
    // Redo applies the change first and Add then records the item. Tests that call Redo on a bare
    // item, without Add, check an item's effect without touching the history.
    item->Redo(page);
    list().Add(item);
  }

  // Applies, undoes and redoes the item; the document after undo must be the
  // one before, and after redo the one after the first application.
  std::string roundTrip(WUndoRedoItem* item) {
    // Besides undo and redo matching, the item must change the document at all (EXPECT_NE), and
    // the stack must stay a permutation after each of the three steps. The list is left in the
    // redone state.
    const std::string before = xml();
    doItem(item);
    const std::string after = xml();
    EXPECT_NE(after, before);
    EXPECT_TRUE(zorderIsPermutation(page));
    list().Undo(page);
    EXPECT_EQ(xml(), before);
    EXPECT_TRUE(zorderIsPermutation(page));
    list().Redo(page);
    EXPECT_EQ(xml(), after);
    EXPECT_TRUE(zorderIsPermutation(page));
    return after;
  }

  // Only the first occurrence is replaced. If `from` is not found the failure names it and the
  // text comes back unchanged, so the comparison that follows also fails.
  static std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  static bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  // Sorted stack places must be exactly 0..n-1. For example {0,2,1,3} sorts to 0,1,2,3 and passes,
  // while {0,1,1,3} fails at index 2. A page with no objects passes.
  static bool zorderIsPermutation(TXMLWebPage* p) {
    QList<int> z;
    for (int i = 0; i < p->GetComponentCount(); ++i) z << p->GetComponent(i)->GetZOrder();
    std::sort(z.begin(), z.end());
    for (int i = 0; i < z.size(); ++i)
      if (z[i] != i) return false;
    return true;
  }

  // The page lists its objects in the order of their elements in the body,
  // as a reload lists them.
  static bool listInBodyOrder(const TXMLWebPage* p) {
    // Walks the body's child elements and the component list in step. It fails on a node mismatch,
    // on more elements than components, or (final check) on fewer elements.
    int i = 0;
    for (XmlElement e = p->GetBodyNode().firstChildElement(); !e.isNull(); e = e.nextSiblingElement(), ++i)
      if (i >= p->GetComponentCount() || p->GetComponent(i)->GetNode() != e) return false;
    return i == p->GetComponentCount();
  }

  // Page indices must likewise be exactly 0..n-1 over all pages.
  bool pageIndexIsPermutation() const {
    QList<int> idx;
    for (int i = 0; i < site->GetPageCount(); ++i) idx << site->GetPageAt(i)->GetPageIndex();
    std::sort(idx.begin(), idx.end());
    for (int i = 0; i < idx.size(); ++i)
      if (idx[i] != i) return false;
    return true;
  }

  std::unique_ptr<TXMLWebSite> site;
  TXMLWebPage* page = nullptr;
  TXMLWebPage* page2 = nullptr;
  std::string loaded;
};

// ---- insert and delete -------------------------------------------------------

TEST_F(UndoItemsTest, InsertOnTopUndoRemovesRedoRecreatesSameObject) {
  // NewComponent returns an object the test owns. The item keeps its own copy through SetCopyFrom,
  // so `fresh` can be destroyed at the end of the test.
  auto fresh = page->NewComponent(ckText);
  fresh->SetAttr(QStringLiteral("left"), QStringLiteral("7"));
  auto* item = new WItemInsert;
  item->SetCopyFrom(fresh.get());
  const std::string after = roundTrip(item);
  // The inserted text object is text2 because text1 is already taken on the page.
  TXMLWebComponent* text2 = find("text2");
  ASSERT_NE(text2, nullptr);
  // The four loaded objects hold places 0..3, so the insert goes on top at 4.
  EXPECT_EQ(text2->GetZOrder(), 4);
  EXPECT_EQ(text2->GetAttr(QStringLiteral("left")), QStringLiteral("7"));
  EXPECT_TRUE(has(after, "id=\"text2\""));
  // roundTrip left the item redone; one undo returns the site to the loaded document.
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  EXPECT_EQ(find("text2"), nullptr);
}

TEST_F(UndoItemsTest, InsertInTheMiddleRaisesTheObjectsAboveAndUndoClosesTheGap) {
  auto fresh = page->NewComponent(ckHr);
  // Inserted at place 1, so every object at 1 or above moves up by one: shape1 1→2, image1 2→3,
  // g_text1 3→4. text1 stays at 0.
  fresh->SetZOrder(1);
  auto* item = new WItemInsert;
  item->SetCopyFrom(fresh.get());
  doItem(item);
  EXPECT_EQ(find("hr1")->GetZOrder(), 1);
  EXPECT_EQ(find("text1")->GetZOrder(), 0);
  EXPECT_EQ(find("shape1")->GetZOrder(), 2);
  EXPECT_EQ(find("image1")->GetZOrder(), 3);
  EXPECT_EQ(find("g_text1")->GetZOrder(), 4);
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
}

TEST_F(UndoItemsTest, DeleteInTheMiddleComesBackAtItsPlaceInStackAndDocument) {
  auto* item = new WItemDelete;
  // Deleting shape1 at place 1 closes the gap: image1 2→1 and g_text1 3→2.
  item->SetCopiesFrom(find("shape1"));
  const std::string after = roundTrip(item);
  // The search includes the closing quote, so it matches id="shape1" but not filename="shape100".
  EXPECT_FALSE(has(after, "shape1\""));
  EXPECT_EQ(find("image1")->GetZOrder(), 1);
  EXPECT_EQ(find("g_text1")->GetZOrder(), 2);
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  EXPECT_EQ(find("shape1")->GetZOrder(), 1);
}

TEST_F(UndoItemsTest, AnUndoneDeleteListsTheObjectAtItsPlaceInTheBody) {
  // Each object alone, deleted or (a placeholder) cut, then all at once.
  struct Case {
    std::vector<const char*> ids;
    bool cut;
  };
  // Each own object alone, the placeholder both deleted and cut, then all four deleted in one
  // group.
  const Case cases[] = {{{"text1"}, false},   {{"image1"}, false},  {{"shape1"}, false},
                        {{"g_text1"}, false}, {{"g_text1"}, true},
                        {{"g_text1", "image1", "shape1", "text1"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ids.front()) + (c.cut ? " cut" : "") + " of " + std::to_string(c.ids.size()));
    auto* group = new WItemGroup;
    for (const char* id : c.ids) {
      auto del = std::make_unique<WItemDelete>();
      del->SetCopiesFrom(find(id));
      // ThisPageOnly turns the delete into a cut, which applies only to the placeholder case.
      del->ThisPageOnly = c.cut;
      group->Add(std::move(del));
    }
    doItem(group);
    list().Undo(page);
    EXPECT_EQ(xml(), loaded);
    EXPECT_TRUE(listInBodyOrder(page));
    // Page p2 is checked too, because deleting g_text1 without the cut also removes p2's
    // placeholder.
    EXPECT_TRUE(listInBodyOrder(page2));
    // A second redo and undo cycle must keep the list in body order.
    list().Redo(page);
    list().Undo(page);
    EXPECT_TRUE(listInBodyOrder(page));
    // The document is back to loaded here; clearing the history starts the next case with an empty
    // list.
    list().Clear();
  }
}

TEST_F(UndoItemsTest, AttributesAChangeRemovedComeBackInTheirPlaces) {
  // Emptied attributes at the start, middle and end of an element, of an
  // own object and of a shared one (whose attributes are its master's).
  struct Case {
    const char* id;
    std::vector<const char*> emptied;
  };
  // "type" is the first attribute of image1, "left" a middle one and "bgcolor" the last. The last
  // two cases empty several at once, one of them out of document order.
  const Case cases[] = {{"image1", {"type"}},
                        {"image1", {"left"}},
                        {"image1", {"bgcolor"}},
                        {"image1", {"top", "type", "filename"}},
                        {"image1", {"filename", "width"}},
                        {"g_text1", {"left", "width"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.emptied.front());
    auto* item = new WItemComponent(QString::fromLatin1(c.id));
    // An empty new value removes the attribute. Undo must put it back at its old position, or the
    // serialized string would differ.
    for (const char* name : c.emptied) item->AddItem(find(c.id), QString::fromLatin1(name), QString());
    // A new attribute beside them goes away again as well.
    item->AddItem(find(c.id), QStringLiteral("alt"), QStringLiteral("new"));
    roundTrip(item);
    // Undoes the redo that roundTrip left in place, bringing the site back to the loaded document
    // before the history is cleared.
    list().Undo(page);
    EXPECT_EQ(xml(), loaded);
    list().Clear();
  }
}

TEST_F(UndoItemsTest, UndoneContentsComeBackInTheFormTheyWereStoredIn) {
  // Contents stored nowhere, in older files' attributes, or already in
  // child elements; on an own object and on a shared one's master.
  struct Case {
    const char* label;
    const char* id;
    // Attributes written directly on the attribute node, bypassing the content setters, as older
    // files stored contents.
    std::vector<std::pair<const char*, const char*>> stored;  // attributes set first
    // When true, the setters write the contents first, so they already live in child elements
    // before the item runs.
    bool childFirst;  // the contents were written through the setters first
  };
  const Case cases[] = {
      {"none", "text1", {}, false},
      {"old attributes", "image1", {{"html", "<b>old</b>"}, {"editcode", "T2xk"}, {"exporthtml", "x"}}, false},
      {"old table code", "shape1", {{"htmlcode", "<td/>"}, {"rvf", "QUJD"}}, false},
      {"child elements", "text1", {}, true},
      {"shared", "g_text1", {{"html", "shared"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TXMLWebComponent* o = find(c.id);
    // Cases run one after another on one site; "none" and "child elements" both use text1, so each
    // case undoes its item before the next.
    for (const auto& [name, value] : c.stored) o->GetAttrNode().setAttribute(name, value);
    if (c.childFirst) {
      o->SetHtmlCode("first");
      o->SetRvf("Zmlyc3Q=");
    }
    auto* item = new WItemComponent(QString::fromLatin1(c.id));
    item->AddItem(o, QStringLiteral("html"), QStringLiteral("<p>new</p>"));
    item->AddItem(o, QStringLiteral("rvf"), QStringLiteral("bmV3"));
    item->AddItem(o, QStringLiteral("exporthtml"), QStringLiteral("<p>out</p>"));
    // roundTrip's check that undo equals the previous document requires the contents to come back
    // in exactly the form they were stored in.
    roundTrip(item);
    EXPECT_EQ(find(c.id)->GetHtmlCode(), "<p>new</p>");
    list().Undo(page);
    list().Clear();
  }
}

TEST_F(UndoItemsTest, DeleteOfASharedObjectRemovesItsMasterAndUndoBringsItBackOnAllPages) {
  auto* item = new WItemDelete;
  // A placeholder deleted without ThisPageOnly takes the master with it.
  item->SetCopiesFrom(find("g_text1"));
  doItem(item);
  EXPECT_EQ(site->FindGlobalComponent(QStringLiteral("g_text1")), nullptr);
  EXPECT_EQ(find("g_text1"), nullptr);
  // The other page dropped its placeholder of the vanished master.
  EXPECT_EQ(page2->FindComponent(QStringLiteral("g_text1")), nullptr);
  // The flag is reset here so the check after undo shows that undo sets it again.
  EXPECT_TRUE(page2->GetChanged());
  page2->SetChanged(false);

  list().Undo(page);
  TXMLWebComponent* master = site->FindGlobalComponent(QStringLiteral("g_text1"));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(find("g_text1")->GetMaster(), master);
  // The restored placeholder reads its attributes from the master, hence left 5 (the master's) and
  // not a value of its own.
  EXPECT_EQ(find("g_text1")->GetAttr(QStringLiteral("left")), QStringLiteral("5"));
  TXMLWebComponent* onPage2 = page2->FindComponent(QStringLiteral("g_text1"));
  ASSERT_NE(onPage2, nullptr);
  EXPECT_EQ(onPage2->GetMaster(), master);
  EXPECT_TRUE(page2->GetChanged());
  // The whole site is exactly as loaded.
  EXPECT_EQ(xml(), loaded);
  EXPECT_TRUE(zorderIsPermutation(page));
  EXPECT_TRUE(zorderIsPermutation(page2));
}

TEST_F(UndoItemsTest, CutOfASharedObjectTakesOnlyThisPageOffItsList) {
  auto* item = new WItemDelete;
  item->SetCopiesFrom(find("g_text1"));
  // The cut only takes p1 out of the master's include list, "p1,p2" → "p2", so p2 keeps its
  // placeholder.
  item->ThisPageOnly = true;
  const std::string before = xml();
  doItem(item);
  TXMLWebComponent* master = site->FindGlobalComponent(QStringLiteral("g_text1"));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->GetAttr(QStringLiteral("include")), QStringLiteral("p2"));
  EXPECT_EQ(find("g_text1"), nullptr);
  EXPECT_NE(page2->FindComponent(QStringLiteral("g_text1")), nullptr);
  const std::string after = xml();
  list().Undo(page);
  // The list comes back in its old order.
  EXPECT_EQ(master->GetAttr(QStringLiteral("include")), QStringLiteral("p1,p2"));
  EXPECT_EQ(find("g_text1")->GetMaster(), master);
  EXPECT_EQ(xml(), before);
  list().Redo(page);
  EXPECT_EQ(xml(), after);
}

// ---- attributes ----------------------------------------------------------------

TEST_F(UndoItemsTest, ComponentAttributesTakeNewAndOldValuesAndEmptyRemoves) {
  auto* item = new WItemComponent(QStringLiteral("image1"));
  // Emptying bgcolor removes it, "alt" is new and "left" changes in place.
  item->AddItem(find("image1"), QStringLiteral("bgcolor"), QString());
  item->AddItem(find("image1"), QStringLiteral("alt"), QStringLiteral("A cat"));
  item->AddItem(find("image1"), QStringLiteral("left"), QStringLiteral("99"));
  // AddItem records each old value at call time. An attribute that does not exist gives a null
  // string.
  EXPECT_EQ(item->Items[0].OldValue, QStringLiteral("#FF0000"));
  EXPECT_EQ(item->Items[1].OldValue, QString());
  const std::string after = roundTrip(item);
  // Worked result: bgcolor was the last attribute and disappears, left keeps its position with the
  // value 99, and the new alt is appended after filename, which is now the element's last
  // attribute.
  std::string expected = replaced(loaded, " bgcolor=\"#FF0000\"", "");
  expected = replaced(expected, "left=\"20\"", "left=\"99\"");
  expected = replaced(expected, "filename=\"image100\"", "filename=\"image100\" alt=\"A cat\"");
  EXPECT_EQ(after, expected);
}

TEST_F(UndoItemsTest, ComponentItemSetsChangeFlagsAndEmptyItemDoesNothing) {
  auto* item = new WItemComponent(QStringLiteral("text1"));
  item->AddItem(find("text1"), QStringLiteral("src"), QStringLiteral("a.png"));
  // The item's FilesChanged flag marks the component's files as changed; its links flag stays
  // false.
  item->FilesChanged = true;
  doItem(item);
  EXPECT_TRUE(find("text1")->GetFilesChanged());
  EXPECT_FALSE(find("text1")->GetLinksChanged());

  // An item with no entries, run directly without the list, changes nothing in either direction.
  WItemComponent empty(QStringLiteral("text1"));
  const std::string before = xml();
  empty.Redo(page);
  empty.Undo(page);
  EXPECT_EQ(xml(), before);
}

TEST_F(UndoItemsTest, ComponentContentsGoThroughTheContentSetters) {
  TXMLWebComponent* text = find("text1");
  text->SetHtmlCode(QStringLiteral("<p>old</p>"));
  auto* item = new WItemComponent(QStringLiteral("text1"));
  // The setter has moved "html" into the content, so the old value recorded here is that content.
  item->AddItem(text, QStringLiteral("html"), QStringLiteral("<p>new</p>"));
  // The old value is the content, not the emptied older attribute.
  EXPECT_EQ(item->Items[0].OldValue, QStringLiteral("<p>old</p>"));
  roundTrip(item);
  EXPECT_EQ(text->GetHtmlCode(), QStringLiteral("<p>new</p>"));
  list().Undo(page);
  EXPECT_EQ(text->GetHtmlCode(), QStringLiteral("<p>old</p>"));
}

TEST_F(UndoItemsTest, ChangingTheIncludeListOfASharedObjectMarksOldAndNewPages) {
  auto extra = site->NewPage();
  // A third page, p3, exists only for this test; the shared object is not yet shown on it.
  extra->SetPageAttr(QStringLiteral("id"), QStringLiteral("p3"));
  site->AddPage(std::move(extra));
  TXMLWebPage* page3 = site->FindPageById(QStringLiteral("p3"));
  ASSERT_NE(page3, nullptr);
  page3->EnsureComponents();
  auto* item = new WItemComponent(QStringLiteral("g_text1"));
  // The include list goes from "p1,p2" to "p1,p3": p2 loses its placeholder and p3 gains one, and
  // both pages are marked changed.
  item->AddItem(find("g_text1"), QStringLiteral("include"), QStringLiteral("p1,p3"));
  doItem(item);
  EXPECT_TRUE(page2->GetChanged());
  EXPECT_TRUE(page3->GetChanged());
  EXPECT_EQ(page2->FindComponent(QStringLiteral("g_text1")), nullptr);
  EXPECT_NE(page3->FindComponent(QStringLiteral("g_text1")), nullptr);
  list().Undo(page);
  EXPECT_NE(page2->FindComponent(QStringLiteral("g_text1")), nullptr);
  EXPECT_EQ(page3->FindComponent(QStringLiteral("g_text1")), nullptr);
  // The placeholder added to p3 and the one restored on p2 each leave their page's stack a
  // permutation.
  EXPECT_TRUE(zorderIsPermutation(page2));
  EXPECT_TRUE(zorderIsPermutation(page3));
}

TEST_F(UndoItemsTest, BodyItemWritesPagePropertiesAndSetsBackgroundFlags) {
  auto* item = new WItemBody;
  // AddItem takes the name, the old value and the new value.
  item->AddItem(QStringLiteral("title"), QStringLiteral("Home"), QStringLiteral("Start"));
  item->AddItem(QStringLiteral("bgimage"), QString(), QStringLiteral("back.png"));
  const std::string after = roundTrip(item);
  // title keeps its position with the new value, and bgimage is appended after it.
  EXPECT_EQ(after, replaced(loaded, "<body title=\"Home\">", "<body title=\"Start\" bgimage=\"back.png\">"));
  // Only the background-image flag is set; the background-sound flag stays false.
  EXPECT_TRUE(page->GetBgImageChanged());
  EXPECT_FALSE(page->GetBgSoundChanged());
}

TEST_F(UndoItemsTest, BodyItemUndoPutsEmptiedAttributesBackWhereTheyStood) {
  // The body with four attributes; each case empties or changes some of them
  // and adds others; undo gives back the body exactly, attribute order too.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> changes;  // name, new value
    // Mimics a dialog that writes the values before the item is pushed, so the item's redo writes
    // them a second time.
    bool writtenFirst;  // the dialog wrote the values before the item was applied
  };
  const Case cases[] = {
      {"the first emptied", {{"title", ""}}, false},
      {"a middle one emptied", {{"textcolor", ""}}, false},
      {"the last emptied", {{"align", ""}}, false},
      {"emptied, changed and added", {{"align", ""}, {"title", ""}, {"bgcolor", "#FFFFFF"}, {"link", "#00F"}}, false},
      {"written by the dialog first", {{"textcolor", ""}, {"title", "New"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlElement body = page->GetBodyNode();
    // The four attributes are removed and re-added in a fixed order, so every case starts from the
    // same body: title, textcolor, bgcolor, align, and no link.
    for (const char* name : {"title", "textcolor", "bgcolor", "align"}) body.removeAttribute(name);
    body.setAttribute("title", "Home");
    body.setAttribute("textcolor", "#00FF00");
    body.setAttribute("bgcolor", "#000000");
    body.setAttribute("align", "1");
    body.removeAttribute("link");
    const std::string before = xml();
    auto* item = new WItemBody;
    for (const auto& [name, value] : c.changes) {
      // The old value is read before any write, so even the written-first case records the
      // original.
      item->AddItem(name, page->GetBodyAttr(name), value);
      if (c.writtenFirst) page->SetBodyAttr(name, value);
    }
    doItem(item);
    const std::string after = xml();
    list().Undo(page);
    EXPECT_EQ(xml(), before);
    // A redo and a second undo check that the restored positions survive a full cycle.
    list().Redo(page);
    EXPECT_EQ(xml(), after);
    list().Undo(page);
    EXPECT_EQ(xml(), before);
  }
}

TEST_F(UndoItemsTest, PageAttrItemWritesExtraHtmlAndUndoLeavesNoEmptyElements) {
  auto* item = new WItemPageAttr;
  // Extra HTML before the body and after the document, both absent in the loaded page.
  item->AddItem(QStringLiteral("beforebody"), QString(), QStringLiteral("<b>x</b>"));
  item->AddItem(QStringLiteral("afterhtml"), QString(), QStringLiteral("<!-- end -->"));
  roundTrip(item);
  EXPECT_EQ(page->GetBeforeBody(), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(page->GetAfterHtml(), QStringLiteral("<!-- end -->"));
  list().Undo(page);
  // Undo must remove the elements it created, not leave them empty, since the string must equal
  // the loaded one.
  EXPECT_EQ(xml(), loaded);
  EXPECT_EQ(page->GetBeforeBody(), QString());
}

// ---- stacking, names, shared objects -----------------------------------------------

TEST_F(UndoItemsTest, ChangeZOrderMovesAndShiftsTheOthers) {
  // Arguments are id, new place, old place. text1 0→3 shifts the others down: shape1 1→0, image1
  // 2→1, g_text1 3→2.
  const std::string after = roundTrip(new WItemChangeZOrder(QStringLiteral("text1"), 3, 0));
  std::string expected = replaced(loaded, "id=\"text1\" zorder=\"0\"", "id=\"text1\" zorder=\"3\"");
  expected = replaced(expected, "id=\"image1\" zorder=\"2\"", "id=\"image1\" zorder=\"1\"");
  expected = replaced(expected, "id=\"shape1\" zorder=\"1\"", "id=\"shape1\" zorder=\"0\"");
  expected = replaced(expected, "<Component id=\"g_text1\" zorder=\"3\"", "<Component id=\"g_text1\" zorder=\"2\"");
  EXPECT_EQ(after, expected);
}

TEST_F(UndoItemsTest, ChangeZOrderThatDoesNotMatchThePageDoesNothing) {
  const struct {
    const char* id;
    int newZ, oldZ;
  } cases[] = {
      {"text1", 2, 1},    // text1 is not at 1
      {"text1", 9, 0},    // beyond the stack
      {"text1", -1, 0},   // below it
      {"nothing", 1, 0},  // no such object
  };
  for (const auto& c : cases) {
    WItemChangeZOrder item(QString::fromLatin1(c.id), c.newZ, c.oldZ);
    // Redo is called directly without the list, so nothing is recorded.
    item.Redo(page);
    EXPECT_EQ(xml(), loaded) << c.id << " " << c.newZ;
    EXPECT_TRUE(zorderIsPermutation(page));
  }
}

TEST_F(UndoItemsTest, RenameChangesTheIdOnly) {
  const std::string after = roundTrip(new WItemRename(QStringLiteral("text1"), QStringLiteral("intro")));
  // Only the id attribute differs from the loaded document.
  EXPECT_EQ(after, replaced(loaded, "id=\"text1\"", "id=\"intro\""));
}

TEST_F(UndoItemsTest, RenameNeverDoublesAnId) {
  // A shared image on the other page holds g_image1.
  auto other = page2->NewComponent(ckImage);
  TXMLWebComponent* o = other.get();
  page2->AddComponent(std::move(other));
  // After this call p2 holds a shared image g_image1, so the id is taken site-wide.
  GetViewOperations().ApplyMakeGlobal(page2, o, QStringLiteral("g_image1"), QStringLiteral("p2"), false);
  const std::string before = xml();
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"text1", "image1"},      // an object of the page
      {"text1", "IMAGE1"},      // ids compare without regard to case
      {"g_text1", "g_image1"},  // a shared object of the site
      {"text1", ""},
  };
  for (const auto& c : cases) {
    WItemRename item(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
    item.Redo(page);
    EXPECT_EQ(xml(), before) << c.from << " -> " << c.to;
  }
}

TEST_F(UndoItemsTest, RenameOfASharedObjectRenamesMasterAndEveryPlaceholder) {
  // Renaming a shared object renames its master and p2's placeholder too, and marks p2 changed.
  doItem(new WItemRename(QStringLiteral("g_text1"), QStringLiteral("g_text7")));
  TXMLWebComponent* master = site->FindGlobalComponent(QStringLiteral("g_text7"));
  ASSERT_NE(master, nullptr);
  TXMLWebComponent* other = page2->FindComponent(QStringLiteral("g_text7"));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetMaster(), master);
  EXPECT_TRUE(page2->GetChanged());
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  EXPECT_NE(page2->FindComponent(QStringLiteral("g_text1")), nullptr);
}

TEST_F(UndoItemsTest, MakeSharedAndBackGivesTheLoadedDocument) {
  auto* item = new WItemGlobal;
  item->OwnId = QStringLiteral("image1");
  // No shared image exists yet, so the next shared id for an image is g_image1.
  item->GlobalId = site->NewGlobalId(ckImage);
  item->IncludeList = QStringLiteral("p1");
  EXPECT_EQ(item->GlobalId, QStringLiteral("g_image1"));
  const std::string after = roundTrip(item);
  TXMLWebComponent* placeholder = find("g_image1");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_TRUE(placeholder->IsGlobal());
  // The placeholder takes image1's stack place 2; attributes such as left move to the master.
  EXPECT_EQ(placeholder->GetZOrder(), 2);
  EXPECT_EQ(placeholder->GetAttr(QStringLiteral("left")), QStringLiteral("20"));
  TXMLWebComponent* master = site->FindGlobalComponent(QStringLiteral("g_image1"));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->GetAttr(QStringLiteral("include")), QStringLiteral("p1"));
  // The placeholder element keeps only id, zorder and global.
  EXPECT_TRUE(has(after, "<Component id=\"g_image1\" zorder=\"2\" global=\"1\"/>"));
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  EXPECT_EQ(site->FindGlobalComponent(QStringLiteral("g_image1")), nullptr);
}

TEST_F(UndoItemsTest, RedoOfMakeSharedAfterTheIdWasTakenUsesTheNextFreeId) {
  auto* item = new WItemGlobal;
  item->OwnId = QStringLiteral("image1");
  item->GlobalId = site->NewGlobalId(ckImage);
  item->IncludeList = QStringLiteral("p1");
  doItem(item);
  list().Undo(page);
  // Another shared image takes g_image1 meanwhile (on the other page).
  auto other = page2->NewComponent(ckImage);
  TXMLWebComponent* o = other.get();
  page2->AddComponent(std::move(other));
  GetViewOperations().ApplyMakeGlobal(page2, o, QStringLiteral("g_image1"), QStringLiteral("p2"), false);
  list().Redo(page);
  // On redo, g_image1 now belongs to p2's object, so the item picks g_image2 and writes it back
  // into GlobalId.
  EXPECT_EQ(item->GlobalId, QStringLiteral("g_image2"));
  ASSERT_NE(find("g_image2"), nullptr);
  EXPECT_EQ(find("g_image2")->GetMaster(), site->FindGlobalComponent(QStringLiteral("g_image2")));
  // The other page's g_image1 keeps its own master.
  EXPECT_EQ(page2->FindComponent(QStringLiteral("g_image1"))->GetMaster(),
            site->FindGlobalComponent(QStringLiteral("g_image1")));
  list().Undo(page);
  EXPECT_NE(find("image1"), nullptr);
  EXPECT_EQ(site->FindGlobalComponent(QStringLiteral("g_image2")), nullptr);
  EXPECT_NE(site->FindGlobalComponent(QStringLiteral("g_image1")), nullptr);
}

TEST_F(UndoItemsTest, MakeLocalDirectionFreesTheOwnIdWhenTaken) {
  auto* item = new WItemGlobal;
  // Direction false turns a shared object back into an own one.
  item->Direction = false;
  item->GlobalId = QStringLiteral("g_text1");
  item->OwnId = QStringLiteral("text1");  // already used on the page
  doItem(item);
  // text1 is taken, so the item uses the next free own id and stores it back.
  EXPECT_EQ(item->OwnId, QStringLiteral("text2"));
  TXMLWebComponent* own = find("text2");
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->IsGlobal());
  EXPECT_EQ(own->GetAttr(QStringLiteral("include")), QString());
  // The own object keeps the placeholder's place 3 and carries no include list.
  EXPECT_EQ(own->GetZOrder(), 3);
  EXPECT_EQ(site->FindGlobalComponent(QStringLiteral("g_text1")), nullptr);
  // With the master gone, p2's placeholder goes too.
  EXPECT_EQ(page2->FindComponent(QStringLiteral("g_text1")), nullptr);
  list().Undo(page);
  EXPECT_NE(site->FindGlobalComponent(QStringLiteral("g_text1")), nullptr);
  EXPECT_TRUE(find("g_text1")->IsGlobal());
  EXPECT_TRUE(zorderIsPermutation(page));
  // Undo relinks every placeholder, p2's included, to the restored master.
  EXPECT_TRUE(placeholdersLinked());
}

TEST_F(UndoItemsTest, IncludeHidesThePlaceholderAndUndoRestoresIt) {
  auto* item = new WItemInclude;
  item->MasterId = QStringLiteral("g_text1");
  // The stack place is recorded so that undo can put the placeholder back at 3.
  item->ZOrder = find("g_text1")->GetZOrder();
  doItem(item);
  const std::string hidden = xml();
  // The placeholder leaves p1 while the master stays in the site.
  EXPECT_EQ(find("g_text1"), nullptr);
  ASSERT_NE(site->FindGlobalComponent(QStringLiteral("g_text1")), nullptr);
  list().Undo(page);
  TXMLWebComponent* back = find("g_text1");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsGlobal());
  EXPECT_EQ(back->GetZOrder(), 3);
  EXPECT_EQ(back->GetMaster(), site->FindGlobalComponent(QStringLiteral("g_text1")));
  EXPECT_EQ(back->GetAttr(QStringLiteral("left")), QStringLiteral("5"));
  EXPECT_EQ(back->GetType(), ckText);
  // The page is exactly as it was before the object was hidden.
  EXPECT_EQ(xml(), loaded);
  list().Redo(page);
  EXPECT_EQ(xml(), hidden);
}

TEST_F(UndoItemsTest, AddPagePutsACopyOnTopOfTheTargetPage) {
  auto* item = new WItemAddPage;
  // A copy of image1 is to go onto page p2.
  item->SetCopyFrom(find("image1"));
  item->TargetPageId = QStringLiteral("p2");
  doItem(item);
  // p2 has no image1, so the copy keeps that id.
  EXPECT_EQ(item->NewId, QStringLiteral("image1"));
  TXMLWebComponent* copy = page2->FindComponent(QStringLiteral("image1"));
  ASSERT_NE(copy, nullptr);
  // p2 holds one object at place 0, so the copy goes on top at 1.
  EXPECT_EQ(copy->GetZOrder(), 1);
  // The copy gets its own file name, so the two pages do not share image1's files.
  EXPECT_NE(copy->GetFileName(), QStringLiteral("image100"));
  EXPECT_EQ(copy->GetAttr(QStringLiteral("left")), QStringLiteral("20"));
  EXPECT_TRUE(page2->GetChanged());
  // Only the target page counts as changed; p1 does not.
  EXPECT_FALSE(page->GetChanged());
  page2->SetChanged(false);
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  // p2's flag was cleared above, so this shows that undo marks the target page changed again.
  EXPECT_TRUE(page2->GetChanged());
  list().Redo(page);
  EXPECT_NE(page2->FindComponent(QStringLiteral("image1")), nullptr);
  EXPECT_TRUE(zorderIsPermutation(page2));
}

// ---- groups ------------------------------------------------------------------------

TEST_F(UndoItemsTest, GroupRedoesInOrderAndUndoesInReverse) {
  // Three moves whose undo only works backwards: each depends on the last.
  auto* group = new WItemGroup;
  // Trace: text1 0→3 gives shape1 0, image1 1, g_text1 2, text1 3. Then shape1 0→3 gives image1 0,
  // g_text1 1, text1 2, shape1 3. Then image1 0→3 gives the result checked below. Each move's old
  // place 0 holds only after the moves before it, so the group must undo in reverse order.
  group->Add(new WItemChangeZOrder(QStringLiteral("text1"), 3, 0));
  group->Add(new WItemChangeZOrder(QStringLiteral("shape1"), 3, 0));
  group->Add(new WItemChangeZOrder(QStringLiteral("image1"), 3, 0));
  EXPECT_EQ(group->Count(), 3);
  const std::string after = roundTrip(group);
  EXPECT_EQ(find("g_text1")->GetZOrder(), 0);
  EXPECT_EQ(find("text1")->GetZOrder(), 1);
  EXPECT_EQ(find("shape1")->GetZOrder(), 2);
  EXPECT_EQ(find("image1")->GetZOrder(), 3);
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  EXPECT_NE(after, loaded);
}

TEST_F(UndoItemsTest, GroupOfAttributeChangesOnSeveralObjects) {
  auto* group = new WItemGroup;
  for (const char* id : {"text1", "shape1", "image1"}) {
    auto* move = new WItemComponent(QString::fromLatin1(id));
    TXMLWebComponent* c = find(id);
    // top rises by 5 from the loaded values: text1 10→15, shape1 30→35, image1 30→35.
    move->AddItem(c, QStringLiteral("top"), QString::number(c->GetTop() + 5));
    group->Add(move);
  }
  roundTrip(group);
  EXPECT_EQ(find("text1")->GetTop(), 15);
  EXPECT_EQ(find("shape1")->GetTop(), 35);
  list().Undo(page);
  // Undo brings image1 back to its loaded top of 30.
  EXPECT_EQ(find("image1")->GetTop(), 30);
}

// ---- publication flags --------------------------------------------------------------

TEST_F(UndoItemsTest, ReplayingBackToTheFilesPublicationClearsChangeFlags) {
  // Marks the page published, which the undo list treats as the files-published point.
  page->MarkPublished(true);
  auto* item = new WItemComponent(QStringLiteral("image1"));
  item->AddItem(find("image1"), QStringLiteral("src"), QStringLiteral("b.png"));
  item->FilesChanged = true;
  doItem(item);
  EXPECT_TRUE(find("image1")->GetFilesChanged());
  EXPECT_TRUE(page->NeedsPublish());
  list().Undo(page);
  // Undoing back to that point clears the component's files-changed flag again.
  EXPECT_FALSE(find("image1")->GetFilesChanged());
  EXPECT_TRUE(list().IsAtFilesPublished());

  auto* body = new WItemBody;
  // A background sound is added; its flag follows the same rule as a component's files flag.
  body->AddItem(QStringLiteral("bgsound"), QString(), QStringLiteral("a.mid"));
  doItem(body);
  EXPECT_TRUE(page->GetBgSoundChanged());
  list().Undo(page);
  EXPECT_FALSE(page->GetBgSoundChanged());
}

TEST_F(UndoItemsTest, SiteCountsAsChangedUntilUndoReturnsToTheSave) {
  // Records the save point; undoing back to it makes the site count as unchanged.
  site->MarkSaved(site->GetFileName());
  EXPECT_FALSE(site->IsChanged());
  doItem(new WItemRename(QStringLiteral("text1"), QStringLiteral("t")));
  EXPECT_TRUE(site->IsChanged());
  list().Undo(page);
  EXPECT_FALSE(site->IsChanged());
  // Clearing the history (a shared object changed elsewhere) loses the saved state.
  list().Clear();
  EXPECT_TRUE(site->IsChanged());
}

// ---- missing things ----------------------------------------------------------------

TEST_F(UndoItemsTest, ItemsWhoseObjectMasterOrPageIsMissingDoNothing) {
  std::vector<std::unique_ptr<WUndoRedoItem>> items;
  {
    // A default-constructed insert holds an empty copy (no node), which the kinds test checks too.
    auto ins = std::make_unique<WItemInsert>();  // empty copy
    items.push_back(std::move(ins));
    auto del = std::make_unique<WItemDelete>();  // empty copy
    items.push_back(std::move(del));
    items.push_back(std::make_unique<WItemComponent>(QStringLiteral("vanished")));
    auto comp = std::make_unique<WItemComponent>(QStringLiteral("vanished"));
    // An entry with a null component, for an id that is not on the page.
    comp->AddItem(nullptr, QStringLiteral("left"), QStringLiteral("1"));
    items.push_back(std::move(comp));
    items.push_back(std::make_unique<WItemRename>(QStringLiteral("vanished"), QStringLiteral("x")));
    items.push_back(std::make_unique<WItemChangeZOrder>(QStringLiteral("vanished"), 1, 0));
    auto glob = std::make_unique<WItemGlobal>();
    glob->OwnId = QStringLiteral("vanished");
    glob->GlobalId = QStringLiteral("g_vanished");
    items.push_back(std::move(glob));
    auto inc = std::make_unique<WItemInclude>();
    inc->MasterId = QStringLiteral("g_vanished");
    items.push_back(std::move(inc));
    auto add = std::make_unique<WItemAddPage>();
    add->SetCopyFrom(find("text1"));
    // The target page id matches no page.
    add->TargetPageId = QStringLiteral("p404");
    items.push_back(std::move(add));
    // An add-page item with no copy, for a page that does exist.
    auto addEmpty = std::make_unique<WItemAddPage>();
    addEmpty->TargetPageId = QStringLiteral("p2");
    items.push_back(std::move(addEmpty));
    auto group = std::make_unique<WItemGroup>();
    // A group whose only member fails must also leave the document alone.
    group->Add(new WItemRename(QStringLiteral("vanished"), QStringLiteral("y")));
    items.push_back(std::move(group));
  }
  for (auto& item : items) {
    item->Redo(page);
    // The kind code tells which item broke the document.
    EXPECT_EQ(xml(), loaded) << "redo of kind " << int(item->Kind);
    item->Undo(page);
    EXPECT_EQ(xml(), loaded) << "undo of kind " << int(item->Kind);
    // Without a page nothing can be found either.
    item->Redo(nullptr);
    item->Undo(nullptr);
  }
  EXPECT_EQ(xml(), loaded);

  // Deleting what is not there does nothing (its undo would bring the copy back).
  WItemDelete gone;
  gone.SetCopiesFrom(find("text1"));
  // The copy is renamed so that no object on the page matches it; redo then deletes nothing.
  gone.Copy->SetId(QStringLiteral("vanished"));
  gone.Redo(page);
  EXPECT_EQ(xml(), loaded);
}

TEST_F(UndoItemsTest, RedoOfAnInsertWhoseIdIsTakenDoesNotDoubleIt) {
  WItemInsert item;
  // The copy keeps the id text1, which is already on the page, so redo adds nothing.
  item.SetCopyFrom(find("text1"));
  item.Redo(page);
  EXPECT_EQ(xml(), loaded);
  WItemDelete del;
  del.SetCopiesFrom(find("text1"));
  // Undoing a delete while the object is still present must not add a second text1.
  del.Undo(page);  // text1 is still there
  EXPECT_EQ(xml(), loaded);
}

TEST_F(UndoItemsTest, InsertOfACopyWithAStackPlaceOutsideThePageGoesOnTop) {
  // -3 lies below the stack, while 4 and 17 lie at and beyond the top; each case ends on top at 4.
  for (int z : {-3, 4, 17}) {
    auto fresh = page->NewComponent(ckHr);
    fresh->SetZOrder(z);
    WItemInsert item;
    item.SetCopyFrom(fresh.get());
    item.Redo(page);
    ASSERT_NE(find("hr1"), nullptr) << z;
    EXPECT_EQ(find("hr1")->GetZOrder(), 4) << z;
    EXPECT_TRUE(zorderIsPermutation(page)) << z;
    item.Undo(page);
    EXPECT_EQ(xml(), loaded) << z;
  }
}

// ---- a whole editing session --------------------------------------------------------

TEST_F(UndoItemsTest, SessionUndoesToTheLoadedPageAndRedoesToTheFinalState) {
  // insert
  auto fresh = page->NewComponent(ckText);
  fresh->SetAttr(QStringLiteral("left"), QStringLiteral("300"));
  auto* insert = new WItemInsert;
  insert->SetCopyFrom(fresh.get());
  // The new text2 goes on top at 4.
  doItem(insert);
  // move
  auto* move = new WItemComponent(QStringLiteral("text1"));
  move->AddItem(find("text1"), QStringLiteral("left"), QStringLiteral("40"));
  move->AddItem(find("text1"), QStringLiteral("top"), QStringLiteral("45"));
  doItem(move);
  // bring to front
  doItem(new WItemChangeZOrder(QStringLiteral("shape1"), 4, 1));
  // recolour
  auto* colour = new WItemComponent(QStringLiteral("shape1"));
  colour->AddItem(find("shape1"), QStringLiteral("bgcolor"), QStringLiteral("#00FF00"));
  doItem(colour);
  // rename
  doItem(new WItemRename(QStringLiteral("text1"), QStringLiteral("headline")));
  // make shared
  auto* share = new WItemGlobal;
  share->OwnId = QStringLiteral("headline");
  // g_text1 exists, so the next shared text id is g_text2, checked below.
  share->GlobalId = site->NewGlobalId(ckText);
  share->IncludeList = QStringLiteral("p1,p2");
  doItem(share);
  EXPECT_EQ(share->GlobalId, QStringLiteral("g_text2"));
  EXPECT_NE(page2->FindComponent(QStringLiteral("g_text2")), nullptr);
  // delete (a middle object of the loaded page)
  auto* del = new WItemDelete;
  del->SetCopiesFrom(find("image1"));
  doItem(del);

  const std::string final = xml();
  // Seven items: insert, move, z-order, recolour, rename, share, delete.
  ASSERT_EQ(list().Count(), 7);
  while (list().CanUndo()) {
    list().Undo(page);
    EXPECT_TRUE(zorderIsPermutation(page));
    EXPECT_TRUE(zorderIsPermutation(page2));
    // Page indices stay a permutation at every undo step.
    EXPECT_TRUE(pageIndexIsPermutation());
  }
  // The other page showed the new shared object; it keeps the flag that it changed.
  EXPECT_EQ(page2->FindComponent(QStringLiteral("g_text2")), nullptr);
  EXPECT_EQ(xml(), loaded);
  while (list().CanRedo()) {
    list().Redo(page);
    EXPECT_TRUE(zorderIsPermutation(page));
    EXPECT_TRUE(zorderIsPermutation(page2));
    EXPECT_TRUE(pageIndexIsPermutation());
  }
  EXPECT_EQ(xml(), final);
}

// Long mixed sessions from fixed seeds: undoing everything must give the
// loaded document back, and redoing everything the final one.
TEST_F(UndoItemsTest, MixedSessionsReplayBothWays) {
  // SetUp runs again for each seed, replacing the site loaded before the loop (or in the previous
  // seed) with a fresh one; TearDown at the end of the loop clears CurrentSite and the registered
  // operations.
  for (unsigned seed = 1; seed <= 25; ++seed) {
    SetUp();
    // Only page p1's document is compared in this test.
    const std::string loadedPage = pageXml();
    std::mt19937 rng(seed);
    // Returns 0..n-1 by modulo; n must be positive, which each call here guarantees.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int renames = 0;
    for (int step = 0; step < 14; ++step) {
      const int count = page->GetComponentCount();
      // any is null on an empty page; every case checks it before use.
      TXMLWebComponent* any = count ? page->GetComponent(pick(count)) : nullptr;
      switch (pick(10)) {
        case 0: {
          auto fresh = page->NewComponent(ckShape);
          // The place may be count, one above the top.
          fresh->SetZOrder(pick(count + 1));
          auto* item = new WItemInsert;
          item->SetCopyFrom(fresh.get());
          doItem(item);
          break;
        }
        case 1:
          // Only own objects are deleted here; case 7 deletes placeholders.
          if (any && !any->IsGlobal()) {
            auto* item = new WItemDelete;
            item->SetCopiesFrom(any);
            item->RefreshZOrders = true;
            doItem(item);
          }
          break;
        case 2:
          if (any && count > 1)
            doItem(new WItemChangeZOrder(any->GetId(), pick(count), any->GetZOrder()));
          break;
        case 3:
          if (any) {
            auto* item = new WItemComponent(any->GetId());
            item->AddItem(any, QStringLiteral("left"), QString::number(pick(500)));
            // alt is either set or emptied, so some steps add the attribute and others remove it.
            item->AddItem(any, QStringLiteral("alt"), pick(2) ? QStringLiteral("x") : QString());
            doItem(item);
          }
          break;
        case 4:
          if (any && !any->IsGlobal())
            doItem(new WItemRename(any->GetId(), QStringLiteral("named%1").arg(++renames)));
          break;
        case 5:
          if (any && !any->IsGlobal()) {
            auto* item = new WItemGlobal;
            item->OwnId = any->GetId();
            item->GlobalId = site->NewGlobalId(any->GetType());
            // The shared copy goes either on p1 alone or on both pages.
            item->IncludeList = pick(2) ? QStringLiteral("p1") : QStringLiteral("p1,p2");
            doItem(item);
          }
          break;
        case 6:
          if (any && count > 2) {
            auto* group = new WItemGroup;
            for (int k = 0; k < 2; ++k) {
              // The two picks may hit the same object; the group then moves it twice.
              TXMLWebComponent* c = page->GetComponent(pick(count));
              auto* move = new WItemComponent(c->GetId());
              move->AddItem(c, QStringLiteral("top"), QString::number(pick(400)));
              group->Add(move);
            }
            doItem(group);
          }
          break;
        case 7:
          if (any && any->IsGlobal()) {
            auto* item = new WItemDelete;
            item->SetCopiesFrom(any);
            // Randomly a cut or a full delete of the shared object.
            item->ThisPageOnly = pick(2);
            item->RefreshZOrders = true;
            doItem(item);
          }
          break;
        case 8:
          if (any && any->IsGlobal()) {
            auto* item = new WItemGlobal;
            item->Direction = false;
            item->GlobalId = any->GetId();
            // A free own id is chosen for the object that becomes own.
            item->OwnId = page->NewComponentId(any->GetType());
            doItem(item);
          }
          break;
        case 9:
          if (any && any->IsGlobal()) {
            auto* item = new WItemInclude;
            item->MasterId = any->GetId();
            item->ZOrder = any->GetZOrder();
            doItem(item);
          }
          break;
      }
      // ASSERT ends the test at the first bad step, naming the seed and the step.
      ASSERT_TRUE(zorderIsPermutation(page)) << seed << "/" << step;
      ASSERT_TRUE(zorderIsPermutation(page2)) << seed << "/" << step;
    }
    const std::string final = pageXml();
    while (list().CanUndo()) {
      list().Undo(page);
      ASSERT_TRUE(zorderIsPermutation(page)) << seed;
    }
    // After undoing everything, the page must equal its loaded form.
    EXPECT_EQ(pageXml(), loadedPage) << seed;
    // Placeholders are also checked across every page and the site's masters.
    EXPECT_TRUE(placeholdersLinked()) << seed;
    while (list().CanRedo()) {
      list().Redo(page);
      ASSERT_TRUE(zorderIsPermutation(page)) << seed;
    }
    EXPECT_EQ(pageXml(), final) << seed;
    EXPECT_TRUE(placeholdersLinked()) << seed;
    // Clears CurrentSite and the operations before the next seed's SetUp.
    TearDown();
  }
}

// Shared objects between own objects on every page: p1 is edited; p2 and
// p3 show the shared objects in the middle of their stacks.
const char kSharedSite[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<site version=\"3.0\"><css/>"
    "<components>"
    "<Component type=\"2\" id=\"g_text1\" zorder=\"0\" left=\"5\" top=\"6\" width=\"50\" height=\"20\""
    " filename=\"text200\" include=\"p1,p2,p3\"/>"
    "<Component type=\"4\" id=\"g_shape1\" zorder=\"0\" left=\"7\" top=\"8\" width=\"30\" height=\"30\""
    " filename=\"shape200\" include=\"p1,p2\"/>"
    "<Component type=\"3\" id=\"g_image1\" zorder=\"0\" left=\"9\" top=\"9\" width=\"20\" height=\"20\""
    " filename=\"image200\" include=\"p1,p3\"/>"
    "</components>"
    "<page id=\"p1\" name=\"index\" pageindex=\"0\"><body>"
    "<Component type=\"2\" id=\"text1\" zorder=\"0\" left=\"10\" top=\"10\" width=\"100\" height=\"50\""
    " filename=\"text100\"/>"
    "<Component id=\"g_text1\" zorder=\"1\" global=\"1\"/>"
    "<Component type=\"4\" id=\"shape1\" zorder=\"3\" left=\"200\" top=\"30\" width=\"60\" height=\"60\""
    " filename=\"shape100\"/>"
    "<Component id=\"g_shape1\" zorder=\"2\" global=\"1\"/>"
    "<Component id=\"g_image1\" zorder=\"4\" global=\"1\"/>"
    "</body></page>"
    "<page id=\"p2\" name=\"page2\" pageindex=\"1\"><body>"
    "<Component type=\"2\" id=\"text1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"10\" height=\"10\""
    " filename=\"text101\"/>"
    "<Component id=\"g_text1\" zorder=\"1\" global=\"1\"/>"
    "<Component type=\"3\" id=\"image1\" zorder=\"3\" left=\"2\" top=\"2\" width=\"10\" height=\"10\""
    " filename=\"image101\"/>"
    "<Component id=\"g_shape1\" zorder=\"2\" global=\"1\"/>"
    "<Component type=\"4\" id=\"shape1\" zorder=\"4\" left=\"3\" top=\"3\" width=\"10\" height=\"10\""
    " filename=\"shape101\"/>"
    "</body></page>"
    "<page id=\"p3\" name=\"page3\" pageindex=\"2\"><body>"
    "<Component id=\"g_image1\" zorder=\"1\" global=\"1\"/>"
    "<Component type=\"2\" id=\"text1\" zorder=\"2\" left=\"1\" top=\"1\" width=\"10\" height=\"10\""
    " filename=\"text102\"/>"
    "<Component id=\"g_text1\" zorder=\"0\" global=\"1\"/>"
    "</body></page>"
    "</site>";

// Same checks as UndoItemsTest on kSharedSite, where document order and stacking differ on every
// page and three masters are spread over three pages.
class SharedSessionTest : public UndoItemsTest {
 protected:
  void SetUp() override {
    const QString path = test::makeTempDir(QStringLiteral("shared")) + QStringLiteral("site.wss");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSharedSite);
    f.close();
    site = std::make_unique<TXMLWebSite>();
    ASSERT_EQ(site->LoadFromFile(path), 1);
    CurrentSite = site.get();
    page = site->FindPageById(QStringLiteral("p1"));
    page2 = site->FindPageById(QStringLiteral("p2"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page2, nullptr);
    loaded = xml();
  }
  // "Make own" as the editor does it: the list narrows to this page, then
  // the placeholder becomes an own object.
  WItemGroup* makeOwn(TXMLWebComponent* placeholder) {
    auto* group = new WItemGroup;
    auto* narrow = new WItemComponent(placeholder->GetId());
    // The list narrows to this page's id alone, so p2 and p3 lose their placeholders.
    narrow->AddItem(placeholder, QStringLiteral("include"), page->GetId());
    narrow->Redo(page);
    group->Add(narrow);
    auto* own = new WItemGlobal;
    own->Direction = false;
    own->GlobalId = placeholder->GetId();
    own->IncludeList = page->GetId();
    // The own id is taken from the page after the narrowing has been applied.
    own->OwnId = page->NewComponentId(placeholder->GetType());
    own->Redo(page);
    group->Add(own);
    return group;
  }
  // Pushes an item that was applied already.
  void pushDone(WUndoRedoItem* item) { list().Add(item); }
  bool allStacksArePermutations() const {
    // Checks every page, including p3, which has no member pointer in the fixture.
    for (int i = 0; i < site->GetPageCount(); ++i)
      if (!zorderIsPermutation(site->GetPageAt(i))) return false;
    return true;
  }
};

// Deleting a shared object (or making it own) takes its master and the
// other pages' placeholders away; undo puts each back where it was.
TEST_F(SharedSessionTest, DeleteAndMakeOwnOfASharedObjectUndoToTheLoadedSite) {
  TXMLWebPage* page3 = site->FindPageById(QStringLiteral("p3"));
  for (const char* id : {"g_text1", "g_shape1", "g_image1"}) {
    SCOPED_TRACE(id);
    auto* del = new WItemDelete;
    del->SetCopiesFrom(find(id));
    // With the master deleted, every page's stack must still be a permutation.
    del->RefreshZOrders = true;
    doItem(del);
    EXPECT_EQ(site->FindGlobalComponent(QString::fromLatin1(id)), nullptr);
    EXPECT_TRUE(allStacksArePermutations());
    list().Undo(page);
    EXPECT_EQ(xml(), loaded);
    EXPECT_TRUE(placeholdersLinked());

    // makeOwn has applied already, so the group is only pushed.
    pushDone(makeOwn(find(id)));
    // Making a placeholder own also removes the master from the site.
    EXPECT_EQ(site->FindGlobalComponent(QString::fromLatin1(id)), nullptr);
    EXPECT_TRUE(allStacksArePermutations());
    list().Undo(page);
    EXPECT_EQ(xml(), loaded);
    EXPECT_TRUE(placeholdersLinked());
  }
  // Two shared objects gone at once come back in their places too.
  for (const char* id : {"g_shape1", "g_text1"}) {
    auto* del = new WItemDelete;
    del->SetCopiesFrom(find(id));
    // Two separate items: undo runs twice, most recent first.
    doItem(del);
  }
  // g_text1 is gone from p3 too, since that full delete removes every placeholder.
  EXPECT_EQ(page3->FindComponent(QStringLiteral("g_text1")), nullptr);
  EXPECT_TRUE(allStacksArePermutations());
  list().Undo(page);
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  // p3's g_text1 comes back at its loaded place 0.
  EXPECT_EQ(page3->FindComponent(QStringLiteral("g_text1"))->GetZOrder(), 0);
}

// Removing a page takes its id out of the masters' "include" lists (a master
// left on no page goes too), and undo of an earlier delete on another page
// brings its master back without the removed page.
TEST_F(SharedSessionTest, RemovedPagesLeaveNoIdInIncludeLists) {
  auto include = [&](const char* id) {
    TXMLWebComponent* m = site->FindGlobalComponent(QString::fromLatin1(id));
    // "(gone)" stands for a master that no longer exists.
    return m ? m->GetAttr(QStringLiteral("include")) : QStringLiteral("(gone)");
  };
  auto removePage = [&](const char* id) {
    TXMLWebPage* p = site->FindPageById(QString::fromLatin1(id));
    ASSERT_NE(p, nullptr);
    // The page is moved to the end before RemovePage, which gives a negative result on failure.
    site->MovePageToEnd(p);
    ASSERT_GE(site->RemovePage(p), 0);
  };
  // Deleted on p1 while p3 still shows it: the undo item's copy lists p3.
  auto* del = new WItemDelete;
  del->SetCopiesFrom(find("g_image1"));
  doItem(del);
  // g_image1 was on p1 and p3; its master is gone, and the delete item holds a copy whose list
  // still names p3.
  ASSERT_EQ(include("g_image1"), "(gone)");

  // The include lists of g_text1, g_shape1 and g_image1.
  auto expectIncludes = [&](const char* text, const char* shape, const char* image) {
    EXPECT_EQ(include("g_text1"), QString::fromLatin1(text));
    EXPECT_EQ(include("g_shape1"), QString::fromLatin1(shape));
    EXPECT_EQ(include("g_image1"), QString::fromLatin1(image));
  };
  removePage("p3");
  // Removing p3 changes g_text1 from "p1,p2,p3" to "p1,p2"; g_shape1 was never on p3 and stays the
  // same.
  expectIncludes("p1,p2", "p1,p2", "(gone)");

  list().Undo(page);
  // Undo brings g_image1 back with "p1" only, since p3 no longer exists.
  EXPECT_EQ(include("g_image1"), "p1");
  EXPECT_TRUE(placeholdersLinked());
  list().Redo(page);
  EXPECT_EQ(include("g_image1"), "(gone)");
  // The master is present again, with "p1".
  list().Undo(page);

  // The last page a master is on goes: the master goes with it.
  removePage("p2");
  // With p2 gone, every master lists p1 alone.
  expectIncludes("p1", "p1", "p1");
  auto fresh = site->NewPage();
  // p9 keeps one page in the site once p1 goes.
  fresh->SetId(QStringLiteral("p9"));
  site->AddPage(std::move(fresh));
  removePage("p1");
  EXPECT_EQ(site->GetGlobalCount(), 0);
  // Every master went with p1, so no include attribute is left anywhere in the document.
  EXPECT_FALSE(QString::fromStdString(xml()).contains(QStringLiteral("include")));
}

// Long mixed sessions from fixed seeds that keep touching the shared
// objects: undoing everything gives the loaded site back, every page and
// master included, and redoing everything the final one.
TEST_F(SharedSessionTest, MixedSessionsWithSharedObjectsReplayBothWays) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SetUp();
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int renames = 0;
    for (int step = 0; step < 16; ++step) {
      const int count = page->GetComponentCount();
      TXMLWebComponent* any = count ? page->GetComponent(pick(count)) : nullptr;
      // Eight choices here, one fewer than in the first mixed test's ten; deletes take two of
      // them.
      switch (pick(8)) {
        case 0: {
          auto fresh = page->NewComponent(ckShape);
          fresh->SetZOrder(pick(count + 1));
          auto* item = new WItemInsert;
          item->SetCopyFrom(fresh.get());
          doItem(item);
          break;
        }
        case 1:
        case 2:
          if (any) {
            auto* item = new WItemDelete;
            item->SetCopiesFrom(any);
            // Only a shared object can be cut, in about one case out of three.
            item->ThisPageOnly = any->IsGlobal() && pick(3) == 0;
            item->RefreshZOrders = true;
            doItem(item);
          }
          break;
        case 3:
          if (any && count > 1)
            doItem(new WItemChangeZOrder(any->GetId(), pick(count), any->GetZOrder()));
          break;
        case 4:
          if (any) {
            auto* item = new WItemComponent(any->GetId());
            item->AddItem(any, QStringLiteral("left"), QString::number(pick(500)));
            doItem(item);
          }
          break;
        case 5:
          if (any && !any->IsGlobal()) {
            if (pick(2)) {
              doItem(new WItemRename(any->GetId(), QStringLiteral("named%1").arg(++renames)));
            } else {
              auto* item = new WItemGlobal;
              item->OwnId = any->GetId();
              item->GlobalId = site->NewGlobalId(any->GetType());
              // Both lists include p3, so new shared objects spread onto that page as well.
              item->IncludeList = pick(2) ? QStringLiteral("p1,p3") : QStringLiteral("p1,p2,p3");
              doItem(item);
            }
          }
          break;
        case 6:
          // makeOwn applies its group while building it, so it is pushed with pushDone rather than
          // doItem.
          if (any && any->IsGlobal()) pushDone(makeOwn(any));
          break;
        case 7:
          if (any && any->IsGlobal()) {
            auto* item = new WItemInclude;
            item->MasterId = any->GetId();
            item->ZOrder = any->GetZOrder();
            doItem(item);
          }
          break;
      }
      ASSERT_TRUE(allStacksArePermutations()) << seed << "/" << step;
    }
    const std::string final = xml();
    while (list().CanUndo()) {
      list().Undo(page);
      ASSERT_TRUE(allStacksArePermutations()) << seed;
    }
    // Here the whole site is compared, every page and master included.
    EXPECT_EQ(xml(), loaded) << seed;
    EXPECT_TRUE(placeholdersLinked()) << seed;
    while (list().CanRedo()) {
      list().Redo(page);
      ASSERT_TRUE(allStacksArePermutations()) << seed;
    }
    EXPECT_EQ(xml(), final) << seed;
    TearDown();
  }
}

// ---- commands made of several items ------------------------------------------------

TEST_F(UndoItemsTest, MovingAnObjectToAnotherPageAndBack) {
  auto* group = new WItemGroup;
  auto* add = new WItemAddPage;
  // The copy goes to p2 first; the delete then removes the original from p1.
  add->SetCopyFrom(find("shape1"));
  add->TargetPageId = QStringLiteral("p2");
  group->Add(add);
  auto* del = new WItemDelete;
  del->SetCopiesFrom(find("shape1"));
  // The delete is set to refresh stack places, as in the other deletes of this file.
  del->RefreshZOrders = true;
  group->Add(del);
  doItem(group);
  const std::string after = xml();
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  list().Redo(page);
  // Each redo gives the copy a fresh generated file name; all else is equal.
  const std::regex shapeName("filename=\"shape[0-9]+\"");
  EXPECT_NE(xml(), after);
  EXPECT_EQ(std::regex_replace(xml(), shapeName, "filename=N"), std::regex_replace(after, shapeName, "filename=N"));
  EXPECT_EQ(find("shape1"), nullptr);
  ASSERT_NE(page2->FindComponent(QStringLiteral("shape1")), nullptr);
  EXPECT_TRUE(zorderIsPermutation(page2));
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  // On p2 the copy's element is appended right after the g_text1 placeholder.
  EXPECT_TRUE(has(after, "<Component id=\"g_text1\" zorder=\"0\" global=\"1\"/><Component type=\"4\""));
}

TEST_F(UndoItemsTest, SharingAnObjectOnlyWithOtherPagesAndBack) {
  // The include command for a local object whose new list lacks this page.
  auto* group = new WItemGroup;
  auto* share = new WItemGlobal;
  share->OwnId = QStringLiteral("shape1");
  share->GlobalId = site->NewGlobalId(ckShape);
  // The list lacks p1, so the second item hides the placeholder this page gets.
  share->IncludeList = QStringLiteral("p2");
  group->Add(share);
  auto* hide = new WItemInclude;
  hide->MasterId = share->GlobalId;
  // 1 is shape1's loaded place, which the placeholder takes over.
  hide->ZOrder = 1;
  group->Add(hide);
  roundTrip(group);
  EXPECT_EQ(find("g_shape1"), nullptr);
  EXPECT_EQ(find("shape1"), nullptr);
  TXMLWebComponent* onPage2 = page2->FindComponent(QStringLiteral("g_shape1"));
  ASSERT_NE(onPage2, nullptr);
  // p2's placeholder shows shape1's own width, 60, taken over by the master.
  EXPECT_EQ(onPage2->GetAttr(QStringLiteral("width")), QStringLiteral("60"));
  EXPECT_TRUE(zorderIsPermutation(page2));
  list().Undo(page);
  EXPECT_EQ(xml(), loaded);
  EXPECT_EQ(page2->FindComponent(QStringLiteral("g_shape1")), nullptr);
  // Undo leaves g_text1 as the only master.
  EXPECT_EQ(site->GetGlobalCount(), 1);
  ASSERT_NE(find("shape1"), nullptr);
  EXPECT_EQ(find("shape1")->GetZOrder(), 1);
  EXPECT_FALSE(find("shape1")->IsGlobal());
  EXPECT_TRUE(zorderIsPermutation(page));
  EXPECT_TRUE(zorderIsPermutation(page2));
}

TEST_F(UndoItemsTest, GroupMembersShareTheGroupsPublicationFlags) {
  // As in the single-item test, the published point is set before the group runs.
  page->MarkPublished(true);
  auto* group = new WItemGroup;
  for (const char* id : {"text1", "image1"}) {
    auto* item = new WItemComponent(QString::fromLatin1(id));
    item->AddItem(find(id), QStringLiteral("src"), QStringLiteral("n.png"));
    item->FilesChanged = true;
    group->Add(item);
  }
  doItem(group);
  EXPECT_TRUE(find("text1")->GetFilesChanged());
  EXPECT_TRUE(find("image1")->GetFilesChanged());
  list().Undo(page);
  EXPECT_FALSE(find("text1")->GetFilesChanged());
  EXPECT_FALSE(find("image1")->GetFilesChanged());
  // After undo the first member carries the flag for the files-published point too.
  EXPECT_TRUE(group->Item(0)->AtFilesPublished);
}

TEST(UndoItemKinds, EachClassCarriesItsKindCode) {
  const struct {
    std::unique_ptr<WUndoRedoItem> item;
    int kind;
  } cases[] = {
      {std::make_unique<WItemInsert>(), 1},      {std::make_unique<WItemDelete>(), 2},
      {std::make_unique<WItemBody>(), 3},        {std::make_unique<WItemComponent>(), 4},
      {std::make_unique<WItemRename>(), 5},      {std::make_unique<WItemGroup>(), 6},
      {std::make_unique<WItemChangeZOrder>(), 7}, {std::make_unique<WItemGlobal>(), 8},
      {std::make_unique<WItemPageAttr>(), 10},   {std::make_unique<WItemInclude>(), 0},
      {std::make_unique<WItemAddPage>(), 0},
  };
  // WItemInclude and WItemAddPage both carry 0, and no class uses 9.
  for (const auto& c : cases) EXPECT_EQ(int(c.item->Kind), c.kind);
  WItemGlobal global;
  // A new WItemGlobal makes objects shared unless Direction is set to false.
  EXPECT_TRUE(global.Direction);
  WItemInsert insert;
  EXPECT_FALSE(insert.ClearSelection);
  // Default items hold copies without a node, as the item tests with absent objects rely on.
  EXPECT_FALSE(insert.GetCopy()->HasNode());
  WItemDelete del;
  EXPECT_FALSE(del.MasterCopy->HasNode());
}

// ---- registration ---------------------------------------------------------------------

class CountingOperations : public TModelViewOperations {
 public:
  // Counts each call, then runs the base class's ApplyZOrder, so the item's effect is unchanged.
  void ApplyZOrder(TXMLWebPage* page, int from, int to) override {
    ++zorderCalls;
    TModelViewOperations::ApplyZOrder(page, from, to);
  }
  int zorderCalls = 0;
};

TEST_F(UndoItemsTest, ItemsApplyThroughTheRegisteredOperations) {
  CountingOperations ops;
  // While registered, the items run their stack changes through this object.
  RegisterViewOperations(&ops);
  EXPECT_EQ(&GetViewOperations(), &ops);
  doItem(new WItemChangeZOrder(QStringLiteral("text1"), 2, 0));
  list().Undo(page);
  // One call for the redo and one for the undo.
  EXPECT_EQ(ops.zorderCalls, 2);
  EXPECT_EQ(xml(), loaded);
  RegisterViewOperations(nullptr);
  // After unregistering, the operations in use are no longer this object.
  EXPECT_NE(&GetViewOperations(), &ops);
}

// Many objects whose stacking differs from their order in the document, a
// spread of them deleted as one step (as the editor does: topmost first),
// then undone and redone several times: every state must be
// the exact document, also when deleted neighbours come back as copies.
TEST_F(UndoItemsTest, DeletingManyObjectsSpreadOverTheStackReplaysExactly) {
  std::mt19937 rng(7);
  for (int i = 0; i < 80; ++i) {
    // Every third object is text and the rest are shapes.
    auto fresh = page->NewComponent(i % 3 ? ckShape : ckText);
    // Random places in 0..count, so stacking differs from document order.
    fresh->SetZOrder(int(rng() % unsigned(page->GetComponentCount() + 1)));
    fresh->SetAttr(QStringLiteral("left"), QString::number(i));
    page->InsertComponent(std::move(fresh));
  }
  // Two objects with one id (a hand-made file): neighbours are then found
  // only as the elements they were.
  for (const bool doubled : {false, true}) {
    if (doubled) {
      // Object 5 takes object 6's id, and ComponentIdsChanged is called so the page registers the
      // change; ids are then no longer unique.
      page->GetComponent(5)->GetNode().setAttribute(QStringLiteral("id"),
                                                    page->GetComponent(6)->GetId());
      page->ComponentIdsChanged();
      ASSERT_FALSE(page->HasUniqueIds());
    }
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(zorderIsPermutation(page));
      const std::string before = xml();
      std::vector<TXMLWebComponent*> chosen;
      for (int i = 0; i < page->GetComponentCount(); ++i)
        if (rng() % 3 != 0 && !page->GetComponent(i)->IsGlobal() && (!doubled || (i != 5 && i != 6)))
          chosen.push_back(page->GetComponent(i));
      // Deleting topmost first means each delete only lowers objects already deleted, so every
      // later item's recorded place still matches the page.
      std::stable_sort(chosen.begin(), chosen.end(),
                       [](auto* a, auto* b) { return a->GetZOrder() > b->GetZOrder(); });
      auto* group = new WItemGroup;
      for (TXMLWebComponent* c : chosen) {
        auto del = std::make_unique<WItemDelete>();
        del->SetCopiesFrom(c);
        del->RefreshZOrders = true;
        group->Add(std::move(del));
      }
      doItem(group);
      const std::string after = xml();
      ASSERT_NE(after, before);
      // Three full undo and redo rounds; every state must match the exact document, body order
      // included.
      for (int round = 0; round < 3; ++round) {
        list().Undo(page);
        ASSERT_EQ(xml(), before) << doubled << pass << round;
        ASSERT_TRUE(zorderIsPermutation(page));
        ASSERT_TRUE(listInBodyOrder(page)) << doubled << pass << round;
        list().Redo(page);
        ASSERT_EQ(xml(), after) << doubled << pass << round;
      }
      // Ends undone, so the next pass starts from `before`.
      list().Undo(page);
      ASSERT_EQ(xml(), before);
    }
  }
}

}  // namespace
}  // namespace tavolin
