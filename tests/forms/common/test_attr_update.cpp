// Recording of a dialog's settings: what lands in the undo item's list, what
// is written, and that undo and redo of the recorded item give back the
// object as it was before and after the dialog.
#include "forms/common/AttrUpdate.h"

#include "common/TestEnv.h"
#include "model/ViewOperations.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>
#include <vector>

namespace tavolin {
namespace {

// A one-page site: "shape1" has width 100, bgcolor #FF0000, alt "Left" and no title, while
// "g_shape1" on the page is a placeholder marked global whose width 50 and bgcolor #00FF00 sit on
// the component of the same id under <components>.
const char kSite[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<site version=\"3.0\"><css/>"
    "<components>"
    "<Component type=\"4\" id=\"g_shape1\" zorder=\"0\" left=\"5\" top=\"6\" width=\"50\" height=\"20\""
    " filename=\"shape200\" bgcolor=\"#00FF00\" include=\"p1\"/>"
    "</components>"
    "<page id=\"p1\" name=\"index\" pageindex=\"0\"><body>"
    "<Component type=\"4\" id=\"shape1\" zorder=\"0\" left=\"10\" top=\"10\" width=\"100\" height=\"50\""
    " filename=\"shape100\" bgcolor=\"#FF0000\" alt=\"Left\"/>"
    "<Component id=\"g_shape1\" zorder=\"1\" global=\"1\"/>"
    "</body></page></site>";

// Each recorded entry as "name=old>new", in list order; an attribute absent before gives an empty
// old part, as in "hidden=>1".
std::vector<std::string> describe(const TAttributeList& list) {
  std::vector<std::string> out;
  for (const TAttributeItem& a : list)
    out.push_back((a.Name + u'=' + a.OldValue + u'>' + a.NewValue).toStdString());
  return out;
}

class AttrUpdateTest : public ::testing::Test {
 protected:
  // Each test loads its own copy of kSite from a fresh folder and points the global CurrentSite at
  // it; TearDown clears that pointer because the site it names is freed with the fixture.
  void SetUp() override {
    const QString path = test::makeTempDir(QStringLiteral("attrs")) + QStringLiteral("site.wss");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSite);
    f.close();
    site = std::make_unique<TXMLWebSite>();
    ASSERT_EQ(site->LoadFromFile(path), 1);
    CurrentSite = site.get();
    page = site->FindPageById(QStringLiteral("p1"));
    shape = page->FindComponent(QStringLiteral("shape1"));
    ASSERT_NE(shape, nullptr);
  }
  void TearDown() override { CurrentSite = nullptr; }
  // The whole site document as text, so undo and redo can be checked against a saved state
  // character for character.
  std::string xml() const { return site->GetDocument().toXml().toStdString(); }

  std::unique_ptr<TXMLWebSite> site;
  TXMLWebPage* page = nullptr;
  TXMLWebComponent* shape = nullptr;
};

TEST_F(AttrUpdateTest, OnlyValuesThatDifferExactlyAreRecorded) {
  struct Case {
    const char* name;
    const char* value;
    bool recorded;
  };
  const Case cases[] = {
      {"bgcolor", "#FF0000", false},  // unchanged
      {"bgcolor", "#ff0000", true},   // letter case is a change
      {"alt", "left", true},
      {"alt", "", true},              // emptied
      {"title", "", false},           // absent and empty read the same
      {"title", "0", true},           // 0 for an absent attribute is a change here
      {"width", "100", false},
      {"width", "101", true},
  };
  // Each case gets a fresh list and a record-only updater, so no case sees another's entry; the
  // shape keeps its loaded values throughout, which the checks after the loop rely on.
  for (const Case& c : cases) {
    TAttributeList list;
    TAttrUpdater u(shape, &list, false);
    u.UpdateAttr(QString::fromUtf8(c.name), QString::fromUtf8(c.value));
    EXPECT_EQ(list.size(), c.recorded ? 1 : 0) << c.name << "=" << c.value;
    EXPECT_EQ(u.Changes(), c.recorded ? 1 : 0) << c.name << "=" << c.value;
  }
  // Without the write flag nothing was written.
  EXPECT_EQ(shape->GetAttr(QStringLiteral("alt")), QStringLiteral("Left"));
  EXPECT_FALSE(shape->GetNode().hasAttribute(QStringLiteral("title")));
}

TEST_F(AttrUpdateTest, PropertyDialogRuleSkipsZeroForAnAbsentAttributeButStillWritesIt) {
  TAttributeList list;
  TAttrUpdater u(shape, &list, true);
  // With this rule a false or 0 for an attribute the shape never had ("nowrap", "border") is left
  // out of the list, yet the write flag still writes it as "0"; "hidden" had no value, so true is
  // recorded from empty to "1".
  u.SetZeroForAbsentIsNoChange(true);
  u.UpdateBool(QStringLiteral("nowrap"), false);  // never had it
  u.UpdateInt(QStringLiteral("border"), 0);
  u.UpdateBool(QStringLiteral("hidden"), true);
  u.UpdateInt(QStringLiteral("width"), 0);        // had 100: a change
  EXPECT_EQ(describe(list), (std::vector<std::string>{"hidden=>1", "width=100>0"}));
  EXPECT_EQ(shape->GetAttr(QStringLiteral("nowrap")), QStringLiteral("0"));
  EXPECT_EQ(shape->GetAttr(QStringLiteral("border")), QStringLiteral("0"));
}

TEST_F(AttrUpdateTest, WriteFlagWritesEveryValueEvenUnchangedAndEmptyStaysAnAttribute) {
  // With no list, every value is written. An empty string still leaves "title" present, and clNone
  // is written as an empty "bgcolor" rather than removing it.
  TAttrUpdater u(shape, nullptr, true);
  u.UpdateAttr(QStringLiteral("title"), QString());
  u.UpdateColor(QStringLiteral("bordercolor"), 0x0000FF);  // platform colour: red in the low byte
  u.UpdateColor(QStringLiteral("bgcolor"), clNone);
  EXPECT_TRUE(shape->GetNode().hasAttribute(QStringLiteral("title")));
  EXPECT_EQ(shape->GetAttr(QStringLiteral("bordercolor")), QStringLiteral("#FF0000"));
  EXPECT_TRUE(shape->GetNode().hasAttribute(QStringLiteral("bgcolor")));
  EXPECT_EQ(shape->GetAttr(QStringLiteral("bgcolor")), QString());
  EXPECT_EQ(u.Changes(), 0);  // nothing counted without a list
}

TEST_F(AttrUpdateTest, ANameUpdatedTwiceKeepsOneEntryWithTheOriginalOldValue) {
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write);
    TAttributeList list;
    // Runs once recording only and once writing. The second "alt" update keeps the one entry and
    // its old value "Left", even after the write pass has set "One"; "width" goes 100, 7, 100 and
    // ends with no entry.
    TAttrUpdater u(shape, &list, write);
    u.UpdateAttr(QStringLiteral("alt"), QStringLiteral("One"));
    u.UpdateAttr(QStringLiteral("alt"), QStringLiteral("Two"));
    u.UpdateAttr(QStringLiteral("width"), QStringLiteral("7"));
    u.UpdateAttr(QStringLiteral("width"), QStringLiteral("100"));  // back where it was: no change
    EXPECT_EQ(describe(list), (std::vector<std::string>{"alt=Left>Two"}));
    // Puts back what the write pass changed, so each pass starts from the loaded values.
    shape->SetAttr(QStringLiteral("alt"), QStringLiteral("Left"));
    shape->SetAttr(QStringLiteral("width"), QStringLiteral("100"));
  }
}

TEST_F(AttrUpdateTest, CounterResetBeforeAGroupTellsWhetherTheGroupChanged) {
  TAttributeList list;
  TAttrUpdater u(shape, &list, false);
  u.UpdateAttr(QStringLiteral("alt"), QStringLiteral("x"));
  // Only the counter is zeroed: the "alt" entry stays in the list. "filename" is given its current
  // value and "src" a new one, so only the latter counts.
  u.ResetChanges();
  u.UpdateAttr(QStringLiteral("filename"), QStringLiteral("shape100"));
  EXPECT_EQ(u.Changes(), 0);
  u.UpdateAttr(QStringLiteral("src"), QStringLiteral("b.png"));
  EXPECT_EQ(u.Changes(), 1);
}

TEST_F(AttrUpdateTest, ASharedObjectComparesAndWritesTheSharedAttributes) {
  TXMLWebComponent* placeholder = page->FindComponent(QStringLiteral("g_shape1"));
  ASSERT_NE(placeholder, nullptr);
  TAttributeList list;
  // Given a placeholder, the updater reads old values from the shared component: "bgcolor" matches
  // it and is not recorded, "width" is recorded with the shared 50, and the write lands on the
  // shared component.
  TAttrUpdater u(placeholder, &list, true);
  u.UpdateAttr(QStringLiteral("bgcolor"), QStringLiteral("#00FF00"));
  u.UpdateAttr(QStringLiteral("width"), QStringLiteral("60"));
  EXPECT_EQ(describe(list), (std::vector<std::string>{"width=50>60"}));
  EXPECT_EQ(placeholder->GetMaster()->GetAttr(QStringLiteral("width")), QStringLiteral("60"));
}

TEST_F(AttrUpdateTest, RecordedItemUndoesToTheOldObjectAndRedoesToTheNew) {
  const std::string before = xml();
  auto item = std::make_unique<WItemComponent>(shape->GetId());
  // Record-only into the undo item's own list; the item's Redo applies the entries to the page and
  // Undo reverts them, and an emptied "alt" is removed by Redo rather than set empty.
  TAttrUpdater u(shape, &item->Items, false);
  u.UpdateAttr(QStringLiteral("bgcolor"), QStringLiteral("#0000FF"));
  u.UpdateAttr(QStringLiteral("alt"), QString());
  u.UpdateAttr(QStringLiteral("linkurl"), QStringLiteral("page2.html"));
  EXPECT_EQ(xml(), before);  // only recorded
  item->Redo(page);
  const std::string after = xml();
  EXPECT_EQ(shape->GetAttr(QStringLiteral("bgcolor")), QStringLiteral("#0000FF"));
  EXPECT_FALSE(shape->GetNode().hasAttribute(QStringLiteral("alt")));
  EXPECT_EQ(shape->GetAttr(QStringLiteral("linkurl")), QStringLiteral("page2.html"));
  item->Undo(page);
  EXPECT_EQ(xml(), before);  // "linkurl" had no value before: removed, not emptied
  item->Redo(page);
  EXPECT_EQ(xml(), after);
}

}  // namespace
}  // namespace tavolin
