// Editing the document: the recording primitives and the undo list, the
// caret line and its movements, insertion, typing, deleting, Delete and
// Backspace, Enter, style conversion and lists; and seeded random editing
// sessions that keep the document's invariants, read back what they save
// after every step and undo byte for byte.

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>

#include "richtext/RVEditTestUtil.h"
#include "richtext/editing/RVUndo.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// CheckEditInvariants answers an empty string when the document holds together and a description
// of the first broken rule otherwise, so comparing it with "" makes a failure print that
// description.
#define EXPECT_VALID(e) EXPECT_EQ(CheckEditInvariants(e), "")

// ---------------------------------------------------------------- undo list

TEST(RVEditUndo, TypingIsUndoneOneCharacterPerStepAndRedoneInOrder) {
  EditDoc e;
  e.para("xy");
  e.format();
  // Caret offsets count from 1 before an item's first character, so offset 2 in "xy" sits between
  // x and y and the typed letters land there, giving "xabcy".
  e.caret(0, 2);
  const QByteArray start = e.rvf();
  // Three characters typed with no caret move between them form one typing group, so the list
  // counts one group even though each Undo below takes back one character.
  for (char c : {'a', 'b', 'c'}) e.d.KeyTyped(QString(QChar(c)));
  EXPECT_EQ(e.shape(), "xabcy");
  ASSERT_EQ(e.d.UndoList->Count(), 1);
  const char* after[] = {"xaby", "xay", "xy"};
  // The caret follows each undone character: after removing c from "xabcy" it stands after b at
  // offset 4, then after a at 3, then after x at 2.
  const int caretAfter[] = {4, 3, 2};
  for (int k = 0; k < 3; ++k) {
    e.d.Undo();
    EXPECT_EQ(e.shape(), after[k]);
    EXPECT_EQ(e.caretOffs(), caretAfter[k]) << "undo " << k;
  }
  // Undoing the group's last character leaves the group empty, so it leaves the list, and the
  // saved bytes match the document as it was before typing.
  EXPECT_EQ(e.d.UndoList->Count(), 0);
  EXPECT_EQ(e.rvf(), start);
  // Redo puts the characters back in the order they were typed, one per step, until nothing is
  // left to redo.
  const char* redone[] = {"xay", "xaby", "xabcy"};
  for (int k = 0; k < 3; ++k) {
    e.d.Redo();
    EXPECT_EQ(e.shape(), redone[k]);
  }
  EXPECT_FALSE(e.d.CanRedo());
  EXPECT_VALID(e);
}

TEST(RVEditUndo, MovingTheCaretEndsATypingRun) {
  EditDoc e;
  e.para("xy");
  e.format();
  // Offset 1 is the start of "xy", so "ab" goes in front of it; the move to offset 5 is the end of
  // the four-letter "abxy".
  e.caret(0, 1);
  e.d.KeyTyped("a");
  e.d.KeyTyped("b");
  // Moving the caret closes the first typing run, so "c" opens a second typing group and the list
  // holds two groups.
  e.caret(0, 5);
  e.d.KeyTyped("c");
  EXPECT_EQ(e.shape(), "abxyc");
  EXPECT_EQ(e.d.UndoList->Count(), 2);
  // The first Undo takes back the lone "c"; the next two take back b and then a, one character per
  // step from the older typing group.
  e.d.Undo();
  EXPECT_EQ(e.shape(), "abxy");
  e.d.Undo();
  e.d.Undo();
  EXPECT_EQ(e.shape(), "xy");
}

TEST(RVEditUndo, ListRulesTable) {
  struct Case {
    const char* name;
    int limit;
    int edits;
    int groupsLeft;
  };
  // Separate edits (each an Enter) under different limits.
  const Case cases[] = {{"unlimited", -1, 3, 3}, {"limit 2 keeps the last two", 2, 3, 2}, {"undo off", 0, 3, 0}};
  // A MaxGroups of -1 keeps every group, 2 drops the oldest once a third arrives, and 0 keeps
  // none, so CanUndo is false in that case.
  for (const Case& c : cases) {
    EditDoc e;
    e.para("abc");
    e.format();
    e.d.UndoList->MaxGroups = c.limit;
    for (int k = 0; k < c.edits; ++k) {
      // The caret is set again before each Enter because Enter moves it; offset 2 stays valid
      // because item 0 keeps at least "a" after every split.
      e.caret(0, 2);
      e.d.HandleEnterKey(false);
    }
    EXPECT_EQ(e.d.UndoList->Count(), c.groupsLeft) << c.name;
    EXPECT_EQ(e.d.CanUndo(), c.groupsLeft > 0) << c.name;
    EXPECT_VALID(e);
  }
}

TEST(RVEditUndo, GroupModeJoinsEditsButNeverALoneTypingGroup) {
  EditDoc e;
  e.para("abc");
  e.format();
  e.caret(0, 4);
  e.d.KeyTyped("d");  // a lone typing group
  // Group mode makes the following edits share one group, but the typing group already on the list
  // is not joined, so the list ends with two groups.
  e.d.SetUndoGroupMode(true);
  e.d.HandleEnterKey(false);
  e.d.HandleEnterKey(false);
  e.d.SetUndoGroupMode(false);
  EXPECT_EQ(e.d.UndoList->Count(), 2);  // typing, then both Enters in one group
  e.d.Undo();
  // One Undo removes the single group holding both Enters, leaving the typed "d" in place.
  EXPECT_EQ(e.shape(), "abcd");
  // Records never join a lone typing group.
  TRVUndoList& l = *e.d.UndoList;
  // After that Undo the last group is the typing group, so adding a record to it throws.
  EXPECT_THROW(l.AddRecord(std::make_unique<TRVUndoBRInfo>()), ERichTextError);
  TRVUndoList empty(&e.d);
  // A list with no group at all refuses a record and refuses Undo, each by throwing
  // ERichTextError.
  EXPECT_THROW(empty.AddRecord(std::make_unique<TRVUndoBRInfo>()), ERichTextError);
  EXPECT_THROW(empty.Undo(e.d), ERichTextError);
}

TEST(RVEditUndo, AnEmptyGroupIsReplacedAndLendsItsTitleAndCaret) {
  EditDoc e;
  TRVUndoList l(&e.d);
  // The second BeginGroup finds the first group still empty, so it replaces it: the result keeps
  // the first title and caret item but takes the new kind.
  EXPECT_TRUE(l.BeginGroup(rvukTag, "first", 3, 4));
  EXPECT_TRUE(l.BeginGroup(rvukDelete, "second", 7, 8));
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.LastGroup()->Title, "first");
  EXPECT_EQ(l.LastGroup()->CaretItem, 3);
  EXPECT_EQ(l.LastGroup()->Kind, rvukDelete);
  // DropEmptyGroup removes a last group that holds no records, leaving the list with no groups.
  l.DropEmptyGroup();
  EXPECT_EQ(l.Count(), 0);
}

TEST(RVEditUndo, UndoingAPasteIntoAnEmptyDocumentRemovesEveryItem) {
  EditDoc e;
  e.format();
  const QByteArray start = e.rvf();
  e.d.BeginUndoGroup(rvukInsert);
  // The newlines make three paragraphs and the tab becomes a tab item between two text items, as
  // the shape "one / two|#|three / four" shows.
  e.d.InsertTextAtCaretW(QStringLiteral("one\ntwo\tthree\nfour"), false);
  e.d.Change();
  EXPECT_EQ(e.shape(), "one / two|#|three / four");
  EXPECT_VALID(e);
  e.d.Undo();
  // Undo brings back the bytes of the empty document, so every pasted item is gone, not only the
  // text of them.
  EXPECT_EQ(e.rvf(), start);
  EXPECT_VALID(e);
  e.d.Redo();
  EXPECT_EQ(e.shape(), "one / two|#|three / four");
}

TEST(RVEditUndo, WithUndoOffEditsStillWorkAndNothingIsHeld) {
  EditDoc e;
  e.para("abc");
  e.para("def");
  e.format();
  // With MaxGroups at 0 the delete and the typing below change the document but record nothing.
  e.d.UndoList->MaxGroups = 0;
  // The selection runs from after "a" in item 0 to after "d" in item 1, so "bc" and "d" go and the
  // paragraphs join as "aef"; "x" then goes at offset 2.
  e.select(0, 2, 1, 2);
  EXPECT_TRUE(e.d.DeleteSelection());
  EXPECT_EQ(e.shape(), "aef");
  e.d.KeyTyped("x");
  EXPECT_EQ(e.shape(), "axef");
  EXPECT_EQ(e.d.UndoList->Count(), 0);
  EXPECT_FALSE(e.d.CanUndo());
  EXPECT_VALID(e);
}

// A group opened and left empty (a table step that changed nothing) is no
// step: Undo and Redo drop it, so Can Undo and Can Redo must not count it,
// or a walk of Ctrl+Z makes a step that nothing redoes.
TEST(RVEditUndo, AnEmptyLastGroupIsNoStep) {
  EditDoc e;
  e.para("ab");
  e.format();
  e.caret(0, 3);
  // The same two checks run on the undo list and the redo list; Clear empties each list before the
  // other is tried.
  for (TRVUndoList* list : {e.d.UndoList.get(), e.d.RedoList.get()}) {
    list->BeginGroup(rvukModifyItem, QString(), 0, 1);
    EXPECT_FALSE(list == e.d.UndoList.get() ? e.d.CanUndo() : e.d.CanRedo());
    // In group mode the open group is the step being made.
    ++list->GroupDepth;
    EXPECT_TRUE(list == e.d.UndoList.get() ? e.d.CanUndo() : e.d.CanRedo());
    --list->GroupDepth;
    list->Clear();
  }
  // Offset 3 is the end of "ab", so typing "c" gives "abc" and puts one typing group on the undo
  // list.
  e.d.KeyTyped("c");
  // An empty group is opened on top of the typing group; CanUndo still answers true because of the
  // typing group beneath it.
  e.d.BeginUndoGroup(rvukModifyItem);
  e.d.UndoDest = 0;
  ASSERT_TRUE(e.d.CanUndo());
  // One Undo both drops the empty top group and undoes the typing under it, so the shape goes
  // straight back to "ab" and no step is left.
  e.d.Undo();
  EXPECT_EQ(e.shape(), "ab");
  EXPECT_FALSE(e.d.CanUndo());
  // The same holds on the redo list: an empty group above the redo of "c" is dropped by the one
  // Redo that brings "abc" back.
  e.d.RedoList->BeginGroup(rvukModifyItem, QString(), 0, 1);
  ASSERT_TRUE(e.d.CanRedo());
  e.d.Redo();
  EXPECT_EQ(e.shape(), "abc");
  EXPECT_FALSE(e.d.CanRedo());
  EXPECT_VALID(e);
}

// Groups taken out of a document's list (into a table's record) outlive
// that document: they belong to no list until one takes them, and a deleted
// item they hold is freed then without asking the document that is gone.
TEST(RVEditUndo, GroupsTakenFromAListBelongToTheListTheyJoin) {
  std::vector<std::unique_ptr<TRVUndoInfos>> groups;
  {
    // The scratch document lives on the heap inside a block so it is destroyed before the groups
    // taken from it are used again.
    auto scratch = std::make_unique<EditDoc>();
    scratch->para("one");
    scratch->para("two");
    scratch->format();
    scratch->d.BeginUndoGroup(rvukDelete);
    scratch->d.UndoableDeleteItem(1);
    // TakeGroups moves every group out of the list, leaving it empty, and the records it hands
    // over have no owning list.
    groups = scratch->d.UndoList->TakeGroups();
    EXPECT_EQ(scratch->d.UndoList->Count(), 0);
  }
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_FALSE(groups[0]->Records.empty());
  for (const auto& r : groups[0]->Records) EXPECT_EQ(r->Owner, nullptr);
  EditDoc e;
  e.para("one");
  e.format();
  // AddGroup makes the receiving list the Owner of each record in the group it takes.
  e.d.UndoList->AddGroup(std::move(groups[0]));
  for (const auto& r : e.d.UndoList->LastGroup()->Records) EXPECT_EQ(r->Owner, e.d.UndoList.get());
  // Clearing the holder and the list frees the deleted "two" item the record holds, with the
  // scratch document already destroyed.
  groups.clear();
  e.d.UndoList->Clear();
  EXPECT_VALID(e);
}

// ---------------------------------------------------------------- primitives

TEST(RVEditPrimitives, DeletingThreeItemsAndUndoingRestoresTextsTagsAndCheckpoints) {
  EditDoc e;
  // "two" and "four" use text style 1, and all four items share one paragraph.
  e.para("one");
  e.more("two", 1);
  e.more("three");
  e.more("four", 1);
  e.format();
  e.d.GetItem(2)->Tag = StrTag("t2");
  const QByteArray start = e.rvf();
  e.d.BeginUndoGroup(rvukDelete);
  // The checkpoint goes on "three" in a group of its own, so two Undos are needed below: the first
  // restores the deleted items, the second removes the checkpoint.
  auto* cp = new TRVCPInfo;
  cp->Name = "mark";
  e.d.UndoableAddCheckpoint(2, cp);
  const QByteArray withCp = e.rvf();
  e.d.BeginUndoGroup(rvukDelete);
  // Items 1 to 3 are removed, leaving only "one", and the checkpoint on "three" goes with them.
  e.d.UndoableDeleteItems(1, 3);
  e.d.FormatEx(false);
  EXPECT_EQ(e.shape(), "one");
  EXPECT_EQ(e.d.CheckpointCount(), 0);
  // The first Undo restores the three items together with the tag and the checkpoint "three"
  // carried.
  e.d.Undo();
  EXPECT_EQ(e.rvf(), withCp);
  EXPECT_EQ(e.d.CheckpointCount(), 1);
  EXPECT_EQ(e.d.GetItem(2)->Checkpoint->Name, "mark");
  EXPECT_EQ(e.d.GetItem(2)->Tag, StrTag("t2"));
  e.d.Undo();
  EXPECT_EQ(e.rvf(), start);
  // Item 0 has no checkpoint, so removing one throws; item 99 does not exist, so inserting into it
  // throws a runtime error.
  EXPECT_THROW(e.d.UndoableDeleteCheckpoint(0), ERichTextError);
  EXPECT_THROW(e.d.UndoableInsertSubstring(99, 1, "x"), std::runtime_error);
}

TEST(RVEditPrimitives, FlagPrimitivesTable) {
  EditDoc e;
  e.para("ab");
  e.more("cd");
  // The list paragraph adds a marker as item 2 and its text "li" as item 3, so the document is
  // "ab|cd / *|li".
  e.listPara("li", 1);
  e.format();
  // Line break on an item that continues its paragraph: nothing, no record.
  e.d.BeginUndoGroup(rvukPara);
  e.d.UndoableSetLineBreak(1, true);
  EXPECT_TRUE(e.d.UndoList->LastGroup()->Records.empty());
  // A page break on a list paragraph's text lands on its marker.
  e.d.UndoableSetPageBreak(3, true);
  EXPECT_TRUE(e.d.GetItem(2)->GetPageBreakBefore());
  EXPECT_FALSE(e.d.GetItem(3)->GetPageBreakBefore());
  // Inserting a paragraph start before a continuing item gives the rest of
  // that paragraph the new item's style, undone with it.
  e.d.GetItem(1)->ParaNo = 0;
  auto* t = new TRVTextItemInfo(&e.d);
  t->StyleNo = 0;
  t->ParaNo = 1;
  // "new" becomes item 1 and starts a paragraph of style 1, so "cd", now item 2, takes style 1 as
  // well.
  e.d.UndoableInsertItem(1, "new", t, false);
  EXPECT_EQ(e.d.GetItemPara(2), 1);
  // Every step since BeginUndoGroup shares one group, so this Undo removes "new", gives "cd" its
  // style 0 back and also clears the page break set on the marker.
  e.d.Undo();
  EXPECT_EQ(e.shape(), "ab|cd / *|li");
  EXPECT_EQ(e.d.GetItemPara(1), 0);
  EXPECT_FALSE(e.d.GetItem(2)->GetPageBreakBefore());
}

TEST(RVEditPrimitives, StyleChangesFlipTheTwoByteFlagOnceAndMergingKeepsTheNonEmptyItem) {
  EditDoc e;
  e.para("abc");
  e.format();
  e.d.BeginUndoGroup(rvukStyle);
  // The text becomes two-byte Unicode from code page 1252, and the move to style 2 sets the item's
  // Unicode flag.
  e.d.UndoableChangeText(0, AnsiToUnicode(1252, "abc"));
  e.d.UndoableSetStyleNo(0, 2);
  EXPECT_TRUE(e.d.GetItem(0)->IsUnicode());
  e.d.UndoableSetStyleNo(0, 2);  // same style: nothing
  EXPECT_TRUE(e.d.GetItem(0)->IsUnicode());
  // The repeated style change recorded nothing, so undoing the group flips the flag only once,
  // back to 8-bit, with the text still "abc".
  e.d.Undo();
  EXPECT_FALSE(e.d.GetItem(0)->IsUnicode());
  EXPECT_EQ(e.text(0), "abc");

  // An empty 8-bit item merged with a Unicode one: the Unicode one stays
  // where the empty one started its paragraph.
  EditDoc m;
  m.para("");
  m.paraW(QStringLiteral("\u0416x"));
  // SetSameAsPrev makes the Unicode item continue the empty item's paragraph, so the two are one
  // paragraph and can be merged.
  m.d.GetItem(1)->SetSameAsPrev(true);
  m.format();
  m.d.BeginUndoGroup(rvukDelete);
  // After the merge one item is left: the Unicode text, now carrying the paragraph start that the
  // empty 8-bit item had.
  m.d.UndoableMergeItems(0);
  ASSERT_EQ(m.d.ItemCount(), 1);
  EXPECT_TRUE(m.d.GetItem(0)->IsParaStart());
  EXPECT_EQ(m.text(0), QStringLiteral("\u0416x"));
}

// ---------------------------------------------------------------- caret

TEST(RVEditCaret, WordMovesTable) {
  struct Case {
    int from;
    bool right;
    int to;
  };
  // "ab cd  ef": offsets 1..10.
  const Case cases[] = {{5, false, 4}, {1, true, 4}, {4, true, 8}, {6, false, 4}, {4, false, 1},
                        {2, false, 1}, {8, true, 10}, {10, false, 8}, {7, false, 4}, {6, true, 8}};
  // In "ab cd  ef" a=1, b=2, c=4, d=5, e=8, f=9 and the end is 10: right goes to the next word's
  // start or the end (1 to 4, 4 to 8, 8 to 10); left goes to the current or previous word's start
  // (5 to 4, 7 to 4, 4 to 1, 10 to 8).
  for (const Case& c : cases) {
    EditDoc e;
    e.para("ab cd  ef");
    e.format();
    e.caret(0, c.from);
    if (c.right) e.d.MoveCaretRight(false, true);
    else e.d.MoveCaretLeft(false, true);
    EXPECT_EQ(e.caretOffs(), c.to) << "from " << c.from << (c.right ? " right" : " left");
  }
}

TEST(RVEditCaret, EdgesTable) {
  EditDoc e;
  // The list paragraph is a marker as item 0 and "item" as item 1; "second line" is item 2.
  e.listPara("item", 1);
  e.para("second line");
  e.format();
  // Home on a list paragraph: the first character after the marker.
  e.caret(1, 3);
  // MoveCaretHome answers false when the caret moved; here it lands at offset 1 of item 1, after
  // the marker, not on the marker.
  EXPECT_FALSE(e.d.MoveCaretHome(false));
  EXPECT_EQ(e.caretItem(), 1);
  EXPECT_EQ(e.caretOffs(), 1);
  // Left at the document start answers true and stays.
  EXPECT_TRUE(e.d.MoveCaretLeft(false, false));
  EXPECT_EQ(e.caretItem(), 1);
  // Right at the end of the document.
  e.caret(2, 12);
  EXPECT_TRUE(e.d.MoveCaretRight(false, false));
  EXPECT_EQ(e.caretOffs(), 12);
  // Up goes to the line above near the same x, down comes back.
  e.caret(2, 3);
  // Up answers false because it moved to item 1; Down then returns to item 2 at offset 3, the same
  // x, and a second Down answers true at the last line.
  EXPECT_FALSE(e.d.MoveCaretUp(false));
  EXPECT_EQ(e.caretItem(), 1);
  EXPECT_FALSE(e.d.MoveCaretDown(false));
  EXPECT_EQ(e.caretItem(), 2);
  EXPECT_EQ(e.caretOffs(), 3);
  EXPECT_TRUE(e.d.MoveCaretDown(false));
  // A caret asked on the marker lands after it.
  e.caret(0, 0);
  EXPECT_EQ(e.caretItem(), 1);
  EXPECT_VALID(e);
  // A caret index outside its line is reported and reset.
  e.d.CaretOffs = 999;
  // ChangeCaret throws on the out-of-range offset and leaves the caret on item 1.
  EXPECT_THROW(e.d.ChangeCaret(false, false), ERichTextError);
  EXPECT_EQ(e.caretItem(), 1);
}

TEST(RVEditCaret, ObjectStopsAndTallItems) {
  EditDoc e;
  e.para("ab");
  auto* tab = new TRVTabItemInfo(&e.d);
  tab->StyleNo = rvsTab;
  tab->ParaNo = -1;
  e.d.AppendItem(QByteArray(), tab);
  e.more("cd");
  e.format();
  e.caret(1, 1);  // after the tab
  // CaretOffs indexes the caret line's character positions; each position names the draw item it
  // lies in.
  const TRVCharPos& after = e.d.CharacterPositions[size_t(e.d.CaretOffs)];
  const TRVDrawLineInfo* di = e.d.DrawItems.GetItem(after.DrawItemNo);
  // After the tab the caret's X is the tab's right edge, and XShift 2 moves it one pixel further
  // right of the object.
  EXPECT_EQ(after.X, di->Left + di->Width);
  EXPECT_EQ(after.XShift, 2);  // one pixel right of the object
  // The caret height stays bounded by 1000 here, next to the tab object.
  EXPECT_LE(e.d.CaretHeight, 1000);

  // In a right-to-left paragraph the caret after an object stands at its left edge.
  EditDoc r;
  // Paragraph style 1 is made right-to-left before "ab" uses it.
  r.style->ParaStyles().Items(1)->BiDiMode = rvbdRightToLeft;
  r.para("ab", 1);
  auto* rtab = new TRVTabItemInfo(&r.d);
  rtab->StyleNo = rvsTab;
  rtab->ParaNo = -1;
  r.d.AppendItem(QByteArray(), rtab);
  r.more("cd");
  r.format();
  r.caret(1, 1);
  const TRVCharPos& rafter = r.d.CharacterPositions[size_t(r.d.CaretOffs)];
  const TRVDrawLineInfo* rdi = r.d.DrawItems.GetItem(rafter.DrawItemNo);
  // The position after the tab still belongs to the tab's draw item, but here its X is that item's
  // left edge and XShift is 1.
  EXPECT_EQ(r.d.GetItem(rdi->ItemNo)->StyleNo, rvsTab);
  EXPECT_EQ(rafter.X, rdi->Left);
  EXPECT_EQ(rafter.XShift, 1);
}

// ---------------------------------------------------------------- insertion

TEST(RVEditInsert, TextInsertionTable) {
  struct Case {
    const char* name;
    QString text;
    int spacesInTab;
    const char* shape;
  };
  // In these shapes " / " starts a paragraph, " // " a line break and "|#|" a tab item between
  // text items; with SpacesInTab 4 the tab becomes four spaces in the text.
  const Case cases[] = {
      {"CR LF counts once", QStringLiteral("a\r\nb"), 0, "xa / by"},
      {"line separator", QStringLiteral("a\u2028b"), 0, "xa // by"},
      {"tab item", QStringLiteral("a\tb"), 0, "xa|#|by"},
      {"tab as spaces", QStringLiteral("a\tb"), 4, "xa    by"},
      {"paragraph separator", QStringLiteral("a\u2029\u2029b"), 0, "xa /  / by"},
  };
  for (const Case& c : cases) {
    EditDoc e;
    e.style->SpacesInTab = c.spacesInTab;
    e.para("xy");
    e.format();
    // The caret stands between x and y, so the first part of each text joins "x" and the last part
    // joins "y".
    e.caret(0, 2);
    const QByteArray start = e.rvf();
    e.d.BeginUndoGroup(rvukInsert);
    e.d.InsertTextAtCaretW(c.text, false);
    EXPECT_EQ(e.shape(), c.shape) << c.name;
    EXPECT_EQ(CheckEditInvariants(e), "") << c.name;
    e.d.Undo();
    EXPECT_EQ(e.rvf(), start) << c.name;
  }
}

TEST(RVEditInsert, FormFeedStartsAParagraphWithAPageBreak) {
  EditDoc e;
  e.para("xy");
  e.format();
  // Offset 3 is the end of "xy"; the form feed starts a new paragraph for "z" and gives that
  // paragraph a page break.
  e.caret(0, 3);
  e.d.BeginUndoGroup(rvukInsert);
  e.d.InsertTextAtCaretW(QStringLiteral("\fz"), false);
  ASSERT_EQ(e.shape(), "xy / z");
  EXPECT_TRUE(e.d.GetItem(1)->GetPageBreakBefore());
}

TEST(RVEditInsert, ItemsAtTheCaretTable) {
  // A full-width break inserted in the middle of a word splits it; undo gives one item.
  EditDoc e;
  e.para("abcd");
  e.format();
  // Offset 3 sits between "ab" and "cd", so the break item splits the word into two text items
  // with the break between them.
  e.caret(0, 3);
  const QByteArray start = e.rvf();
  e.d.BeginUndoGroup(rvukInsert);
  EXPECT_TRUE(e.d.InsertItem(new TRVBreakItemInfo(&e.d), QByteArray(), false));
  EXPECT_EQ(e.shape(), "ab / # / cd");
  EXPECT_VALID(e);
  e.d.Undo();
  EXPECT_EQ(e.rvf(), start);

  // Into an empty paragraph: its empty item is replaced.
  EditDoc f;
  f.para("abc");
  f.para("");
  f.format();
  // Offset 1 in the empty paragraph puts the tab in place of the empty text item, so that
  // paragraph ends up holding only the tab.
  f.caret(1, 1);
  f.d.BeginUndoGroup(rvukInsert);
  auto* tab = new TRVTabItemInfo(&f.d);
  tab->StyleNo = rvsTab;
  EXPECT_TRUE(f.d.InsertItem(tab, QByteArray(), false));
  EXPECT_EQ(f.shape(), "abc / #");
  EXPECT_VALID(f);

  // A marker through InsertItem is dropped.
  EXPECT_TRUE(f.d.InsertItem(new TRVMarkerItemInfo(&f.d, false, 1, 0, 0), QByteArray(), false));
  EXPECT_EQ(f.shape(), "abc / #");
}

TEST(RVEditInsert, ANewParagraphInsideAListParagraphGetsAMarkerCopy) {
  EditDoc e;
  e.listPara("one", 0);
  e.format();
  // Offset 4 is the end of "one"; the newline starts a list paragraph of its own with a copy of
  // the marker, so the document holds two markers.
  e.caret(1, 4);
  e.d.BeginUndoGroup(rvukInsert);
  e.d.InsertTextAtCaretW(QStringLiteral("\ntwo"), false);
  EXPECT_EQ(e.shape(), "*|one / *|two");
  EXPECT_VALID(e);
  EXPECT_EQ(e.d.GetMarkers(false)->Count(), 2);
}

TEST(RVEditInsert, RVFInsertsItsItemsAsOneStep) {
  EditDoc src;
  src.para("P1");
  src.more("bold", 1);
  src.para("P2");
  src.format();
  // The clip holds "P1|bold / P2", and text style 1 is kept on "bold".
  const QByteArray clip = src.rvf();
  EditDoc e;
  e.para("xy");
  e.format();
  e.caret(0, 2);
  const QByteArray start = e.rvf();
  e.d.BeginUndoGroup(rvukInsert);
  e.d.SetUndoGroupMode(true);
  EXPECT_TRUE(e.d.InsertRVFAtCaret(clip));
  e.d.SetUndoGroupMode(false);
  // Pasting at offset 2 of "xy" joins the first pasted paragraph to "x" and the last one to "y";
  // group mode makes the whole paste one undo step.
  EXPECT_EQ(e.shape(), "xP1|bold / P2y");
  EXPECT_VALID(e);
  e.d.Undo();
  EXPECT_EQ(e.rvf(), start);
  // Garbage is refused with a beep and changes nothing.
  const int beeps = e.d.BeepCount;
  EXPECT_FALSE(e.d.InsertRVFAtCaret("not rvf at all\r\n"));
  EXPECT_EQ(e.d.BeepCount, beeps + 1);
  EXPECT_EQ(e.rvf(), start);
}

TEST(RVEditInsert, PastedListsGoToTheCaretTable) {
  EditDoc src;
  src.listPara("one", 1);
  src.listPara("two", 1);
  src.format();
  const QByteArray clip = src.rvf();
  struct Case {
    const char* what;
    std::function<void(EditDoc&)> build;
    int caretItem, caretOffs;
    const char* shape;
  };
  const Case cases[] = {
      // An empty paragraph takes the list with its first marker.
      {"empty paragraph", [](EditDoc& e) { e.para("abc"); e.para(""); e.para("end"); }, 1, 1,
       "abc / *|one / *|two / end"},
      // An empty list paragraph: the pasted marker replaces its own.
      {"empty list paragraph", [](EditDoc& e) { e.para("abc"); e.listPara("", 0); }, 2, 1, "abc / *|one / *|two"},
      // In text, the first paragraph's text joins the caret's; the rest follows.
      {"end of a paragraph", [](EditDoc& e) { e.para("abc"); e.para("end"); }, 0, 4, "abcone / *|two / end"},
      {"inside a word", [](EditDoc& e) { e.para("abc"); }, 0, 2, "aone / *|twobc"},
      {"start of a paragraph", [](EditDoc& e) { e.para("abc"); e.para("xyz"); }, 1, 1, "abc / one / *|twoxyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditDoc e;
    c.build(e);
    e.format();
    e.caret(c.caretItem, c.caretOffs);
    const QByteArray start = e.rvf();
    e.d.BeginUndoGroup(rvukInsert);
    e.d.SetUndoGroupMode(true);
    EXPECT_TRUE(e.d.InsertRVFAtCaret(clip));
    e.d.SetUndoGroupMode(false);
    EXPECT_EQ(e.shape(), c.shape);
    EXPECT_VALID(e);
    // The caret ends after what was pasted.
    EXPECT_EQ(e.text(e.caretItem()).left(3), QStringLiteral("two"));
    e.d.Undo();
    EXPECT_EQ(e.rvf(), start);
    EXPECT_VALID(e);
  }
}

TEST(RVEditInsert, APastedLineBreakKeepsItsParagraphStyleThroughASave) {
  // An empty paragraph in style 1 and a line break "def" in style 1.
  EditDoc src;
  // Paragraph style 1 goes to the empty paragraph, and "def" is given style 1 in a paragraph of
  // its own.
  src.para("", 1);
  src.para("def", 1);
  // SetBR turns "def" into a line break inside the empty paragraph, while it keeps its own
  // paragraph style number.
  src.d.GetItem(1)->SetBR(true);
  src.format();
  EditDoc e;
  e.para("abc");
  e.format();
  e.caret(0, 4);
  e.d.BeginUndoGroup(rvukInsert);
  // Offset 4 is the end of "abc"; the pasted items go after it and "def" ends up as the last item.
  EXPECT_TRUE(e.d.InsertRVFAtCaret(src.rvf()));
  const int def = e.d.ItemCount() - 1;
  ASSERT_EQ(e.text(def), QStringLiteral("def"));
  const int paraNo = e.d.GetItemPara(def);
  const QByteArray saved = e.rvf();
  EditDoc back;
  ASSERT_TRUE(back.d.LoadRVF(saved));
  ASSERT_EQ(back.d.ItemCount(), e.d.ItemCount());
  // Reading the saved bytes back gives "def" the same paragraph style number and the same bytes,
  // so the save carries that style.
  EXPECT_EQ(back.d.GetItemPara(def), paraNo);
  EXPECT_EQ(back.rvf(), saved);
}

// A paste puts its items in as one run and its undo takes them out as one;
// the document, its list numbering and its checkpoints come back byte for
// byte through Undo and Redo.
TEST(RVEditUndo, RunsOfItemsGoInAndOutWholeThroughUndoAndRedo) {
  // Collects the Counter of each list marker in document order; comparing these vectors shows
  // whether list numbering changed.
  const auto counters = [](const EditDoc& e) {
    std::vector<int> out;
    for (int i = 0; i < e.d.ItemCount(); ++i)
      if (e.d.GetItemStyle(i) == rvsListMarker)
        out.push_back(static_cast<const TRVMarkerItemInfo*>(e.d.GetItem(i))->Counter);
    return out;
  };
  // A copy read from the edited bytes numbers its lists afresh.
  const auto freshCounters = [&](const QByteArray& rvf) {
    EditDoc copy;
    EXPECT_TRUE(copy.d.LoadRVF(rvf));
    return counters(copy);
  };
  EditDoc src;
  src.listPara("one", 0);
  src.listPara("two", 0);
  src.d.AppendCheckpoint("mark", false, TRVTag());
  src.para("plain");
  src.more("bold", 1);
  src.listPara("other", 1);
  src.para("tail");
  src.format();
  const QByteArray clip = src.rvf();

  enum Kind { PasteRVF, PasteText, DeleteRange };
  const struct {
    const char* name;
    Kind kind;
    int item, offs;  // caret, or selection start
    int item2, offs2;
    QString text;
  } cases[] = {
      {"RVF with lists and a checkpoint inside a list", PasteRVF, 3, 1, 0, 0, {}},
      {"RVF between paragraphs", PasteRVF, 6, 0, 0, 0, {}},
      {"lines of text into a list paragraph", PasteText, 3, 2, 0, 0, QStringLiteral("x\ny\tz\nw\r\nv")},
      {"lines of text into plain text", PasteText, 6, 2, 0, 0, QStringLiteral("a\nb\u2028c\n\nd")},
      {"a selection over many items", DeleteRange, 1, 1, 8, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditDoc e;
    e.listPara("first", 0);
    e.listPara("second", 0);
    e.para("middle part");
    e.more("bold", 1);
    e.listPara("third", 0);
    e.listPara("fourth", 1);
    e.para("end");
    e.format();
    const QByteArray start = e.rvf();
    // The marker counters before the edit are kept to compare with those after each Undo.
    const std::vector<int> startCounters = counters(e);
    const int startCount = e.d.ItemCount();
    // A delete case opens a delete group and the others an insert group; group mode then makes the
    // whole edit one step.
    e.d.BeginUndoGroup(c.kind == DeleteRange ? rvukDelete : rvukInsert);
    e.d.SetUndoGroupMode(true);
    switch (c.kind) {
      case PasteRVF:
        e.caret(c.item, c.offs);
        ASSERT_TRUE(e.d.InsertRVFAtCaret(clip));
        break;
      case PasteText:
        e.caret(c.item, c.offs);
        ASSERT_TRUE(e.d.InsertTextAtCaretW(c.text, false));
        break;
      case DeleteRange:
        e.select(c.item, c.offs, c.item2, c.offs2);
        ASSERT_TRUE(e.d.DeleteSelection());
        break;
    }
    e.d.SetUndoGroupMode(false);
    EXPECT_VALID(e);
    // Every case adds or removes items, so the count must differ from before the edit.
    EXPECT_NE(e.d.ItemCount(), startCount) << e.shape();
    const QByteArray edited = e.rvf();
    const std::vector<int> editedCounters = counters(e);
    // The counters after the edit must equal those a fresh load of the same bytes computes, so the
    // edit has renumbered the lists.
    EXPECT_EQ(editedCounters, freshCounters(edited)) << e.shape();
    // Two rounds check that Undo and Redo can be repeated and still give the same bytes and
    // counters each time.
    for (int round = 0; round < 2; ++round) {
      e.d.Undo();
      EXPECT_VALID(e);
      EXPECT_EQ(e.rvf(), start);
      EXPECT_EQ(counters(e), startCounters);
      e.d.Redo();
      EXPECT_VALID(e);
      EXPECT_EQ(e.rvf(), edited);
      EXPECT_EQ(counters(e), editedCounters);
    }
  }
}

// ---------------------------------------------------------------- typing

TEST(RVEditTyping, TypingStyleDecidesWhereTheCharacterGoes) {
  EditDoc e;
  // The third argument is the text style: "bold" uses text style 1 and "plain" text style 0.
  e.para("bold", 0, 1);
  e.more("plain");
  e.format();
  // Offset 5 is the end of "bold"; the typing style takes the style of the run before the caret,
  // which is 1.
  e.caret(0, 5);  // end of the bold run: the typing style follows it
  EXPECT_EQ(e.d.CurTextStyleNo, 1);
  e.d.SetCurTextStyleNo(0);
  // With the typing style 0 the "x" goes to the start of the next item, whose style is 0, and no
  // new item is made.
  e.d.KeyTyped("x");
  EXPECT_EQ(e.shape(), "bold|xplain");
  EXPECT_VALID(e);
  // At the end with no following item of the typing style: a new item.
  EditDoc f;
  f.para("bold", 0, 1);
  f.format();
  f.caret(0, 5);
  f.d.SetCurTextStyleNo(0);
  // No item follows "bold", so the "x" becomes a new item of style 0; Undo removes that item
  // entirely.
  f.d.KeyTyped("x");
  EXPECT_EQ(f.shape(), "bold|x");
  EXPECT_EQ(f.d.GetItem(1)->StyleNo, 0);
  f.d.Undo();
  EXPECT_EQ(f.shape(), "bold");
}

TEST(RVEditTyping, ProtectedRunsTable) {
  EditDoc e;
  // Text style 1 is modify-protected, so its text cannot be changed from inside.
  e.style->TextStyles().Items(1)->Protection = rvprModifyProtect;
  e.para("abcd", 0, 1);
  e.format();
  e.caret(0, 3);
  const int beeps = e.d.BeepCount;
  // Offset 3 is inside the protected "abcd": the typing is refused with one beep and nothing
  // changes.
  e.d.KeyTyped("x");
  EXPECT_EQ(e.d.BeepCount, beeps + 1);
  EXPECT_EQ(e.shape(), "abcd");
  e.caret(0, 5);
  // At offset 5, the end of the run, the "x" goes into a new item after it.
  e.d.KeyTyped("x");
  EXPECT_EQ(e.shape(), "abcd|x");
  EXPECT_VALID(e);
}

TEST(RVEditTyping, EightBitStylesStoreTypedTextInTheirCodePage) {
  EditDoc e;
  // The third argument picks text style 4, so typed text is stored 8-bit in that style's code
  // page.
  e.para("", 0, 4);  // Cyrillic charset
  e.format();
  e.d.KeyTyped(QStringLiteral("\u0416"));
  // The typed character is kept as the single byte the code page gives, not as two-byte units.
  EXPECT_EQ(e.d.GetItemTextRaw(0), QByteArray("\xC6"));
  EditDoc u;
  u.paraW(QString());
  u.format();
  u.d.KeyTyped(QStringLiteral("\U0001F600"));  // two 2-byte units, one step
  EXPECT_EQ(u.text(0), QStringLiteral("\U0001F600"));
  u.d.Undo();
  EXPECT_EQ(u.text(0), QString());
}

// ---------------------------------------------------------------- deleting the selection

TEST(RVEditDelete, SelectionTable) {
  struct Case {
    const char* name;
    int i1, o1, i2, o2;
    const char* shape;
    int caretItem, caretOffs;
  };
  // "abc / def / ghi", where "def" has paragraph style 1; a selection from (0,2) to (1,3) keeps
  // "a" and "f" and joins them as "af", leaving the caret at (0,2).
  const Case cases[] = {
      {"whole paragraph to the next start", 0, 1, 1, 1, "def / ghi", 0, 1},
      {"middle of one to middle of the next joins", 0, 2, 1, 3, "af / ghi", 0, 2},
      {"inside one item", 1, 1, 1, 3, "abc / f / ghi", 1, 1},
      {"backwards selection", 1, 3, 0, 2, "af / ghi", 0, 2},
      {"everything", 0, 1, 2, 4, "", 0, 1},
  };
  for (const Case& c : cases) {
    EditDoc e;
    e.para("abc");
    e.para("def", 1);
    e.para("ghi");
    e.format();
    const QByteArray start = e.rvf();
    e.select(c.i1, c.o1, c.i2, c.o2);
    EXPECT_TRUE(e.d.DeleteSelection()) << c.name;
    EXPECT_EQ(e.shape(), c.shape) << c.name;
    EXPECT_EQ(e.caretItem(), c.caretItem) << c.name;
    EXPECT_EQ(e.caretOffs(), c.caretOffs) << c.name;
    EXPECT_EQ(CheckEditInvariants(e), "") << c.name;
    if (std::string(c.name) == "middle of one to middle of the next joins") {
      // The joined paragraph takes the first paragraph's style 0, not the style 1 of "def".
      EXPECT_EQ(e.d.GetItemPara(0), 0) << "the joined paragraph keeps the first one's style";
    }
    e.d.Undo();
    EXPECT_EQ(e.rvf(), start) << c.name;
  }
}

TEST(RVEditDelete, WhatFollowsABreakAfterTheSelectionStartsItsOwnParagraph) {
  // From just after a break to the end of the next paragraph's first item:
  // the rest of that paragraph may not continue the break's line.
  EditDoc e;
  e.para("ab");
  // Item 1 is the break, item 2 "cd" starts the next paragraph and item 3 "ef" continues it.
  e.d.AppendBreak();
  e.para("cd");
  e.more("ef", 1);
  e.format();
  const QByteArray start = e.rvf();
  // The selection runs from after the break to the end of "cd", so "ef" is left and must start a
  // paragraph of its own.
  e.select(1, 1, 2, 3);
  EXPECT_TRUE(e.d.DeleteSelection());
  EXPECT_EQ(e.shape(), "ab / # / ef");
  EXPECT_VALID(e);
  e.d.Undo();
  EXPECT_EQ(e.rvf(), start);
}

TEST(RVEditDelete, OnlyTextOfTheOnlyParagraphLeavesAnEmptyItemInTheTypingStyle) {
  EditDoc e;
  // The second argument is the paragraph style, so "abc" is in paragraph style 1.
  e.para("abc", 1);
  e.format();
  e.select(0, 1, 0, 4);
  // Deleting all the text leaves one empty item, which takes the typing style 1 and keeps
  // paragraph style 1.
  e.d.SetCurTextStyleNo(1);
  EXPECT_TRUE(e.d.DeleteSelection());
  ASSERT_EQ(e.d.ItemCount(), 1);
  EXPECT_EQ(e.text(0), "");
  EXPECT_EQ(e.d.GetItem(0)->StyleNo, 1);
  EXPECT_EQ(e.d.GetItemPara(0), 1);
}

TEST(RVEditDelete, ProtectionTable) {
  struct Case {
    const char* name;
    int protection;
    int o1, o2;
    bool allowed;
  };
  // Modify protection refuses a part of the run but allows the whole run to go; delete protection
  // refuses the whole run but allows a part.
  const Case cases[] = {
      {"part of a modify-protected run", rvprModifyProtect, 2, 3, false},
      {"whole modify-protected run", rvprModifyProtect, 1, 4, true},
      {"whole delete-protected run", rvprDeleteProtect, 1, 4, false},
      {"part of a delete-protected run", rvprDeleteProtect, 2, 3, true},
  };
  for (const Case& c : cases) {
    EditDoc e;
    e.style->TextStyles().Items(1)->Protection = c.protection;
    e.para("ab");
    e.more("cde", 1);
    e.more("fg");
    e.format();
    // "cde" is item 1 with offsets 1 to 4, so (1,1)-(1,4) selects the whole run and (1,2)-(1,3)
    // only "d".
    e.select(1, c.o1, 1, c.o2);
    EXPECT_EQ(e.d.CanDeleteSelection(), c.allowed) << c.name;
    const QByteArray start = e.rvf();
    const int beeps = e.d.BeepCount;
    // CanDeleteSelection and DeleteSelection must agree; a refusal leaves the bytes unchanged and
    // beeps once.
    EXPECT_EQ(e.d.DeleteSelection(), c.allowed) << c.name;
    if (!c.allowed) {
      EXPECT_EQ(e.rvf(), start) << c.name;
      EXPECT_EQ(e.d.BeepCount, beeps + 1) << c.name;
    }
    EXPECT_EQ(CheckEditInvariants(e), "") << c.name;
  }
}

TEST(RVEditDelete, PersistentCheckpointsTable) {
  struct Case {
    const char* name;
    int cpItem;
    bool persistent;
    int i1, o1, i2, o2;
    bool allowed;
  };
  // "ab / cd|ef / gh"
  const Case cases[] = {
      {"the checkpoint's paragraph would vanish", 1, true, 0, 2, 1, 2, false},
      {"the rest of its paragraph would join the one before", 2, true, 0, 2, 1, 2, false},
      {"inside one paragraph", 2, true, 1, 1, 1, 3, true},
      {"not persistent", 1, false, 0, 2, 1, 2, true},
      {"on the first item, which stays", 0, true, 0, 2, 1, 2, true},
  };
  for (const Case& c : cases) {
    EditDoc e;
    const char* texts[] = {"ab", "cd", "ef", "gh"};
    for (int i = 0; i < 4; ++i) {
      // A checkpoint appended just before an item attaches to that item.
      if (i == c.cpItem) e.d.AppendCheckpoint(QByteArray("mark"), false, TRVTag());
      // Item 2 continues the paragraph of "cd", so the document is "ab / cd|ef / gh".
      if (i == 2) e.more(texts[i]);
      else e.para(texts[i]);
    }
    e.d.GetItem(c.cpItem)->Checkpoint->Persistent = c.persistent;
    e.format();
    e.select(c.i1, c.o1, c.i2, c.o2);
    EXPECT_EQ(e.d.CanDeleteSelection(), c.allowed) << c.name;
    const QByteArray start = e.rvf();
    EXPECT_EQ(e.d.DeleteSelection(), c.allowed) << c.name;
    if (!c.allowed) {
      EXPECT_EQ(e.rvf(), start) << c.name;
    }
    EXPECT_EQ(CheckEditInvariants(e), "") << c.name;
  }
}

// ---------------------------------------------------------------- Backspace and Delete

TEST(RVEditKeys, PersistentCheckpointsKeepTheirParagraphsTable) {
  struct Case {
    const char* name;
    bool backspace;
    int cpItem;
    bool persistent;
    int caretItem, caretOffs;
    const char* shape;
  };
  // "ab / cd / (empty) / ef"
  const Case cases[] = {
      {"Backspace joins (the checkpoint keeps its item)", true, 1, false, 1, 1, "ab|cd /  / ef"},
      {"Backspace keeps the checkpoint's paragraph", true, 1, true, 1, 1, "ab / cd /  / ef"},
      {"Delete keeps the next paragraph", false, 1, true, 0, 3, "ab / cd /  / ef"},
      {"Delete joins", false, 1, false, 0, 3, "ab|cd /  / ef"},
      {"Backspace keeps an empty item with one", true, 2, true, 2, 1, "ab / cd /  / ef"},
      {"Backspace removes an empty item", true, 2, false, 2, 1, "ab / cd / ef"},
  };
  for (const Case& c : cases) {
    EditDoc e;
    const char* texts[] = {"ab", "cd", "", "ef"};
    for (int i = 0; i < 4; ++i) {
      if (i == c.cpItem) e.d.AppendCheckpoint(QByteArray("mark"), false, TRVTag());
      e.para(texts[i]);
    }
    e.d.GetItem(c.cpItem)->Checkpoint->Persistent = c.persistent;
    e.format();
    e.caret(c.caretItem, c.caretOffs);
    const int beeps = e.d.BeepCount;
    if (c.backspace) e.d.HandleBackspaceKey(false);
    else e.d.HandleDeleteKey(false);
    EXPECT_EQ(e.shape(), c.shape) << c.name;
    // A persistent checkpoint makes each key refuse the join with a beep; without one, no beep is
    // given.
    EXPECT_EQ(e.d.BeepCount > beeps, c.persistent) << c.name;
    EXPECT_EQ(CheckEditInvariants(e), "") << c.name;
  }
}

// "ab|@cd / ef": " / " starts a paragraph, "|" another item of it; "@" gives
// the item a persistent checkpoint, "^" a plain one; "!" makes it bold.
void buildWithCheckpoints(EditDoc& e, const std::string& doc) {
  size_t p = 0;
  bool first = true;
  // Each " / " ends a paragraph and each "|" an item inside it; an empty paragraph or item still
  // yields an empty token that becomes an empty item.
  while (p <= doc.size()) {
    size_t next = doc.find(" / ", p);
    const std::string para = doc.substr(p, next == std::string::npos ? std::string::npos : next - p);
    size_t q = 0;
    bool firstItem = true;
    while (q <= para.size()) {
      size_t bar = para.find('|', q);
      std::string tok = para.substr(q, bar == std::string::npos ? std::string::npos : bar - q);
      bool persistent = false, plain = false;
      int style = 0;
      // Prefix marks may be combined, so "@!c" is a bold item "c" carrying a persistent
      // checkpoint.
      while (!tok.empty() && (tok[0] == '@' || tok[0] == '^' || tok[0] == '!')) {
        persistent = persistent || tok[0] == '@';
        plain = plain || tok[0] == '^';
        if (tok[0] == '!') style = 1;
        tok.erase(0, 1);
      }
      // The checkpoint is appended before the item so that it attaches to it; marking it
      // persistent has to wait until the item exists.
      if (persistent || plain) e.d.AppendCheckpoint(QByteArray("cp"), false, TRVTag());
      if (firstItem) e.para(tok.c_str(), 0, style);
      else e.more(tok.c_str(), style);
      if (persistent) e.d.GetItem(e.d.ItemCount() - 1)->Checkpoint->Persistent = true;
      firstItem = false;
      if (bar == std::string::npos) break;
      q = bar + 1;
    }
    first = false;
    if (next == std::string::npos) break;
    p = next + 3;
  }
  (void)first;
}

// The shape with the checkpoints: "@" before an item with a persistent one, "^" a plain one.
std::string checkpointShape(const EditDoc& e) {
  std::string out;
  for (int i = 0; i < e.d.ItemCount(); ++i) {
    const TCustomRVItemInfo* it = e.d.GetItem(i);
    // Uses the shape separators: " // " before a line break, " / " before a paragraph start and
    // "|" before an item that continues its paragraph.
    if (i > 0) out += it->GetBR() ? " // " : it->IsParaStart() ? " / " : "|";
    if (it->Checkpoint) out += it->Checkpoint->Persistent ? "@" : "^";
    // A list marker shows as "*", any other item with a negative style as "#", and text items as
    // their text.
    if (it->StyleNo == rvsListMarker) out += "*";
    else if (it->StyleNo < 0) out += "#";
    else out += e.text(i).toStdString();
  }
  return out;
}

TEST(RVEditCheckpoints, PersistentCheckpointsMoveToANeighbourAndComeBackOnUndoTable) {
  enum Op { SelDelete, Backspace, Delete, TypeBold, InsertPersistent, PasteRVF };
  struct Case {
    const char* name;
    const char* doc;
    Op op;
    int i1, o1, i2, o2;  // selection, or the caret (i1, o1)
    const char* after;   // "" when refused
  };
  // Each doc is written in the notation of buildWithCheckpoints; an empty result string means the
  // edit must be refused and leave the bytes as they were.
  const Case cases[] = {
      // Deleting the selection.
      {"a middle item's checkpoint goes to the first item", "ab|@cd|ef", SelDelete, 0, 2, 2, 2, "@af"},
      {"a whole paragraph start passes it on", "ab / @cd|ef", SelDelete, 1, 1, 1, 3, "ab / @ef"},
      {"a whole last item moves it to the paragraph start", "ab / cd|@ef|gh", SelDelete, 1, 1, 2, 3, "ab / @gh"},
      {"an item before the paragraph end moves into the first item", "ab|@cd / ef", SelDelete, 0, 2, 2, 2, "@af"},
      {"with no neighbour it stays on the joined paragraph's start", "@ab / cd", SelDelete, 0, 1, 1, 1, "@cd"},
      {"a vanishing paragraph keeps it on its empty item", "ab / @cd / ef", SelDelete, 1, 1, 1, 3, "ab / @ / ef"},
      {"a plain checkpoint goes with its item", "ab|^cd|ef", SelDelete, 0, 2, 2, 2, "af"},
      {"refused when a paragraph with one would join another", "ab / @cd", SelDelete, 0, 2, 1, 2, ""},
      // Backspace and Delete.
      {"backspace moves it to the next item", "ab|@!c|de", Backspace, 1, 2, 0, 0, "ab|@de"},
      {"backspace at a paragraph end moves it back", "ab|@!c / de", Backspace, 1, 2, 0, 0, "@ab / de"},
      {"backspace refused when no neighbour can take it", "@ab|@!c|@de", Backspace, 1, 2, 0, 0, ""},
      {"delete moves it to the next item", "ab|@!c|de", Delete, 1, 1, 0, 0, "ab|@de"},
      // Insertion.
      {"typing at a paragraph start keeps it at the start", "ab / @cd", TypeBold, 1, 1, 0, 0, "ab / @x|cd"},
      {"an item with one starts a paragraph", "abcd", InsertPersistent, 0, 2, 0, 0, "a / @X|bcd"},
      {"a second one in a paragraph starts another", "ab / @cd", InsertPersistent, 1, 1, 0, 0, "ab / @X / @cd"},
      {"pasted RVF with one starts a paragraph", "abcd", PasteRVF, 0, 3, 0, 0, "ab / @Xcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDoc e;
    buildWithCheckpoints(e, c.doc);
    e.format();
    const QByteArray start = e.rvf();
    const std::string startShape = checkpointShape(e);
    const int beeps = e.d.BeepCount;
    switch (c.op) {
      case SelDelete:
        e.select(c.i1, c.o1, c.i2, c.o2);
        e.d.DeleteSelection();
        break;
      case Backspace:
        e.caret(c.i1, c.o1);
        e.d.HandleBackspaceKey(false);
        break;
      case Delete:
        e.caret(c.i1, c.o1);
        e.d.HandleDeleteKey(false);
        break;
      case TypeBold:
        e.caret(c.i1, c.o1);
        e.d.SetCurTextStyleNo(1);
        e.d.KeyTyped("x");
        break;
      case InsertPersistent: {
        e.caret(c.i1, c.o1);
        auto* item = new TRVTextItemInfo(&e.d);
        item->StyleNo = 0;
        item->Checkpoint = new TRVCPInfo;
        item->Checkpoint->Name = "new";
        item->Checkpoint->Persistent = true;
        e.d.BeginUndoGroup(rvukInsert);
        e.d.InsertItem(item, QByteArray("X"), false);
        e.d.Change();
        break;
      }
      case PasteRVF: {
        EditDoc src;
        buildWithCheckpoints(src, "@X");
        src.format();
        e.caret(c.i1, c.o1);
        e.d.BeginUndoGroup(rvukInsert);
        e.d.SetUndoGroupMode(true);
        e.d.InsertRVFAtCaret(src.rvf());
        e.d.SetUndoGroupMode(false);
        e.d.Change();
        break;
      }
    }
    // A refused edit must leave the bytes as they were and beep at least once; the undo checks are
    // skipped.
    if (!*c.after) {
      EXPECT_EQ(e.rvf(), start);
      EXPECT_GT(e.d.BeepCount, beeps);
      continue;
    }
    EXPECT_EQ(checkpointShape(e), c.after);
    EXPECT_VALID(e);
    const QByteArray edited = e.rvf();
    while (e.d.CanUndo()) e.d.Undo();
    EXPECT_EQ(e.rvf(), start);
    EXPECT_EQ(checkpointShape(e), startShape);
    EXPECT_VALID(e);
    while (e.d.CanRedo()) e.d.Redo();
    EXPECT_EQ(e.rvf(), edited);
    EXPECT_VALID(e);
  }
}

TEST(RVEditKeys, BackspaceAndDeleteTable) {
  struct Case {
    const char* name;
    bool backspace;
    bool byWord;
    int item, offs;
    const char* shape;
  };
  // "abc d / efg": Backspace at (0,3) removes "b"; Ctrl+Backspace at (0,6) removes the word "d";
  // at (0,5) it removes "abc "; Ctrl+Delete at (0,1) removes "abc " up to the next word.
  const Case cases[] = {
      {"backspace one character", true, false, 0, 3, "ac d / efg"},
      {"ctrl+backspace removes the word", true, true, 0, 6, "abc  / efg"},
      {"ctrl+backspace after a space", true, true, 0, 5, "d / efg"},
      {"backspace at paragraph start joins", true, false, 1, 1, "abc defg"},
      {"backspace at document start does nothing", true, false, 0, 1, "abc d / efg"},
      {"delete one character", false, false, 0, 1, "bc d / efg"},
      {"delete at paragraph end joins", false, false, 0, 6, "abc defg"},
      {"delete at document end does nothing", false, false, 1, 4, "abc d / efg"},
      {"ctrl+delete to the next word", false, true, 0, 1, "d / efg"},
  };
  for (const Case& c : cases) {
    EditDoc e;
    e.para("abc d");
    e.para("efg");
    e.format();
    const QByteArray start = e.rvf();
    e.caret(c.item, c.offs);
    if (c.backspace) e.d.HandleBackspaceKey(c.byWord);
    else e.d.HandleDeleteKey(c.byWord);
    EXPECT_EQ(e.shape(), c.shape) << c.name;
    EXPECT_EQ(CheckEditInvariants(e), "") << c.name;
    while (e.d.CanUndo()) e.d.Undo();
    EXPECT_EQ(e.rvf(), start) << c.name;
  }
}

TEST(RVEditKeys, ListsPageBreaksAndEmptyParagraphs) {
  // Backspace at the start of a list paragraph removes the bullet, the next joins.
  EditDoc e;
  e.para("abc");
  e.listPara("li", 1);
  e.format();
  // Item 1 is the marker and item 2 "li"; the first Backspace at the start of "li" removes only
  // the marker, the second joins the paragraphs.
  e.caret(2, 1);
  e.d.HandleBackspaceKey(false);
  EXPECT_EQ(e.shape(), "abc / li");
  EXPECT_VALID(e);
  e.d.HandleBackspaceKey(false);
  EXPECT_EQ(e.shape(), "abcli");
  EXPECT_VALID(e);
  // A page break goes first.
  EditDoc p;
  p.para("abc");
  p.para("def");
  p.d.GetItem(1)->SetPageBreakBefore(true);
  p.format();
  p.caret(1, 1);
  // The first Backspace only clears the page break; the paragraphs stay apart until another
  // Backspace.
  p.d.HandleBackspaceKey(false);
  EXPECT_EQ(p.shape(), "abc / def");
  EXPECT_FALSE(p.d.GetItem(1)->GetPageBreakBefore());
  // Delete in an empty last paragraph removes it; deleting the last
  // character of a paragraph leaves an empty item in the typing style.
  EditDoc q;
  q.para("abc");
  q.para("");
  q.format();
  q.caret(1, 1);
  q.d.HandleDeleteKey(false);
  EXPECT_EQ(q.shape(), "abc");
  // The caret goes to the end of "abc"; three Backspaces remove its letters and leave one empty
  // item.
  q.caret(0, 4);
  q.d.HandleBackspaceKey(false);
  q.d.HandleBackspaceKey(false);
  q.d.HandleBackspaceKey(false);
  ASSERT_EQ(q.d.ItemCount(), 1);
  EXPECT_EQ(q.text(0), "");
  EXPECT_VALID(q);
}

TEST(RVEditKeys, BackspaceAtALineBreakJoinsTheLinesInsteadOfDeletingTheLine) {
  EditDoc e;
  e.para("abc");
  e.more("def");
  // SetBR makes "def" a line break inside the "abc" paragraph instead of a new paragraph.
  e.d.GetItem(1)->SetBR(true);
  e.format();
  e.caret(1, 1);
  // Backspace at the start of the line break joins the two lines into one item "abcdef" rather
  // than deleting anything from "abc".
  e.d.HandleBackspaceKey(false);
  EXPECT_EQ(e.shape(), "abcdef");
  EXPECT_VALID(e);
}

// ---------------------------------------------------------------- Enter

TEST(RVEditEnter, EnterTable) {
  struct Case {
    const char* name;
    bool lineBreak;
    int item, offs;
    const char* shape;
  };
  // In "abcd", offset 3 is between b and c, offset 5 the end and offset 1 the start; Shift+Enter
  // gives a line break, shown as " // ".
  const Case cases[] = {
      {"middle splits", false, 0, 3, "ab / cd"},
      {"end adds an empty paragraph", false, 0, 5, "abcd / "},
      {"start adds one above", false, 0, 1, " / abcd"},
      {"shift+enter in the middle", true, 0, 3, "ab // cd"},
  };
  for (const Case& c : cases) {
    EditDoc e;
    e.para("abcd");
    e.format();
    const QByteArray start = e.rvf();
    e.caret(c.item, c.offs);
    EXPECT_TRUE(e.d.HandleEnterKey(c.lineBreak)) << c.name;
    EXPECT_EQ(e.shape(), c.shape) << c.name;
    EXPECT_EQ(CheckEditInvariants(e), "") << c.name;
    e.d.Undo();
    EXPECT_EQ(e.rvf(), start) << c.name;
  }
}

TEST(RVEditEnter, ListsAndNextParagraphStyle) {
  EditDoc e;
  e.listPara("one", 0);
  e.format();
  // Offset 4 is the end of "one"; Enter starts a new list paragraph with its own marker and an
  // empty text item.
  e.caret(1, 4);
  e.d.HandleEnterKey(false);
  EXPECT_EQ(e.shape(), "*|one / *|");
  EXPECT_VALID(e);
  // Enter in the empty list paragraph takes it out of the list, then adds one below.
  e.d.HandleEnterKey(false);
  EXPECT_EQ(e.shape(), "*|one /  / ");
  EXPECT_VALID(e);
  // NextParaNo at the end of a paragraph.
  EditDoc n;
  n.style->ParaStyles().Items(0)->NextParaNo = 1;
  n.para("abcd");
  n.format();
  // Offset 3 is inside "abcd", so the split keeps paragraph style 0; at the end of "cd" the new
  // paragraph takes NextParaNo 1.
  n.caret(0, 3);
  n.d.HandleEnterKey(false);
  EXPECT_EQ(n.d.GetItemPara(1), 0);
  n.caret(1, 3);
  n.d.HandleEnterKey(false);
  EXPECT_EQ(n.d.GetItemPara(2), 1);
  // A checkpoint on the paragraph's first item stays on the same place when
  // Enter inserts an empty paragraph above.
  EditDoc c;
  c.para("abcd");
  c.format();
  c.d.BeginUndoGroup(rvukInsert);
  auto* cp = new TRVCPInfo;
  cp->Name = "top";
  c.d.UndoableAddCheckpoint(0, cp);
  c.caret(0, 1);
  // Enter at offset 1 inserts an empty paragraph above; item 0, now that empty paragraph, still
  // holds the checkpoint.
  c.d.HandleEnterKey(false);
  EXPECT_EQ(c.shape(), " / abcd");
  EXPECT_NE(c.d.GetItem(0)->Checkpoint, nullptr);
  EXPECT_VALID(c);
}

// ---------------------------------------------------------------- styles and lists

TEST(RVEditStyles, ConvertingTheMiddleWordGivesThreeItemsAndBackMergesThem) {
  EditDoc e;
  e.para("one two three");
  e.format();
  const QByteArray start = e.rvf();
  // Offsets 5 to 8 of "one two three" cover "two"; making it bold splits the item into three, and
  // toggling again merges them back into one.
  e.select(0, 5, 0, 8);
  e.d.ApplyStyleConversion(kToggleBold);
  EXPECT_EQ(e.shape(), "one |two| three");
  EXPECT_EQ(e.d.GetItem(1)->StyleNo, 1);
  EXPECT_VALID(e);
  e.d.ApplyStyleConversion(kToggleBold);
  EXPECT_EQ(e.shape(), "one two three");
  EXPECT_VALID(e);
  // Each conversion is its own undo step, so two Undos bring back the starting bytes.
  e.d.Undo();
  e.d.Undo();
  EXPECT_EQ(e.rvf(), start);
}

TEST(RVEditStyles, ConversionTable) {
  struct Case {
    const char* name;
    int i1, o1, i2, o2;
    int userData;
    const char* shape;
  };
  // Offsets in "one two" run from 1 to 8; head makes "one" bold and tail makes " two" bold, both
  // giving the same shape with the bold part differing.
  const Case cases[] = {
      {"head", 0, 1, 0, 4, kToggleBold, "one| two / xyz"},
      {"tail", 0, 4, 0, 8, kToggleBold, "one| two / xyz"},
      {"across paragraphs", 0, 3, 1, 2, kToggleBold, "on|e two / x|yz"},
      {"to Unicode keeps the characters", 0, 1, 0, 8, kToggleUnicode, "one two / xyz"},
  };
  for (const Case& c : cases) {
    EditDoc e;
    e.para("one two");
    e.para("xyz");
    e.format();
    const QByteArray start = e.rvf();
    e.select(c.i1, c.o1, c.i2, c.o2);
    e.d.ApplyStyleConversion(c.userData);
    EXPECT_EQ(e.shape(), c.shape) << c.name;
    EXPECT_EQ(CheckEditInvariants(e), "") << c.name;
    e.d.Undo();
    EXPECT_EQ(e.rvf(), start) << c.name;
  }
  // Without a selection only the typing style changes.
  EditDoc t;
  t.para("abc");
  t.format();
  t.caret(0, 2);
  const QByteArray before = t.rvf();
  // With only a caret, the conversion changes the typing style to 1 and leaves the saved bytes as
  // they were.
  t.d.ApplyStyleConversion(kToggleBold);
  EXPECT_EQ(t.rvf(), before);
  EXPECT_EQ(t.d.CurTextStyleNo, 1);
}

TEST(RVEditStyles, ClearingTagsOnStyleConversionTable) {
  struct Case {
    const char* name;
    bool clear;
    int o1, o2;          // selection inside "abcdef", whose tag is "u"
    const char* after;   // text:style:tag of each item
  };
  // Each item reads text:style:tag, with "-" for an empty tag; only the converted pieces lose tag
  // "u", and only when ClearTagOnStyleApp is on.
  const Case cases[] = {
      {"whole item", true, 1, 7, "abcdef:1:-"},
      {"whole item, option off", false, 1, 7, "abcdef:1:u"},
      {"head", true, 1, 3, "ab:1:-|cdef:0:u"},
      {"tail", true, 5, 7, "abcd:0:u|ef:1:-"},
      {"middle", true, 3, 5, "ab:0:u|cd:1:-|ef:0:u"},
      {"middle, option off", false, 3, 5, "ab:0:u|cd:1:u|ef:0:u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDoc e;
    e.para("abcdef");
    e.d.GetItem(0)->Tag = StrTag("u");
    e.d.ClearTagOnStyleApp = c.clear;
    e.format();
    const QByteArray start = e.rvf();
    e.select(0, c.o1, 0, c.o2);
    e.d.ApplyStyleConversion(kToggleBold);
    std::string got;
    for (int i = 0; i < e.d.ItemCount(); ++i) {
      const TCustomRVItemInfo* it = e.d.GetItem(i);
      if (i) got += "|";
      got += e.text(i).toStdString() + ":" + std::to_string(it->StyleNo) + ":" +
             (it->Tag.Str.isEmpty() ? std::string("-") : it->Tag.Str.toStdString());
    }
    EXPECT_EQ(got, c.after);
    EXPECT_VALID(e);
    e.d.Undo();
    EXPECT_EQ(e.rvf(), start);
  }
  // A style the conversion leaves as it is keeps its tag even with the option.
  EditDoc e;
  // Text style 3, which the bold conversion leaves as it is, keeps its tag even with the option
  // on.
  e.para("link", 0, 3);
  e.d.GetItem(0)->Tag = StrTag("u");
  e.d.ClearTagOnStyleApp = true;
  e.format();
  e.select(0, 1, 0, 5);
  e.d.ApplyStyleConversion(kToggleBold);
  EXPECT_EQ(e.d.GetItem(0)->Tag, StrTag("u"));
}

TEST(RVEditStyles, ParagraphConversionUndoGivesEveryParagraphItsOwnStyle) {
  EditDoc e;
  e.para("a", 0);
  e.para("b", 1);
  e.para("c", 0);
  e.format();
  const QByteArray start = e.rvf();
  e.select(0, 1, 2, 2);
  e.d.BeginUndoGroup(rvukPara);
  // The toggle flips each paragraph's own style, 0 to 1 and 1 to 0, so the three become 1, 0, 1;
  // Undo gives each its own style back.
  e.d.ApplyParaStyleEx(kToggleCenter, true);
  EXPECT_EQ(e.d.GetItemPara(0), 1);
  EXPECT_EQ(e.d.GetItemPara(1), 0);
  EXPECT_EQ(e.d.GetItemPara(2), 1);
  e.d.Undo();
  EXPECT_EQ(e.d.GetItemPara(0), 0);
  EXPECT_EQ(e.d.GetItemPara(1), 1);
  EXPECT_EQ(e.d.GetItemPara(2), 0);
  EXPECT_EQ(e.rvf(), start);
  // Applying a style to a selection from inside one paragraph to inside the
  // next changes both whole paragraphs; a style-protected one keeps its own.
  e.style->ParaStyles().Items(1)->Options |= rvpaoStyleProtect;
  e.select(0, 1, 2, 1);
  e.d.BeginUndoGroup(rvukPara);
  e.style->ParaStyles().Add();
  // All three paragraphs fall within the selection; the unprotected ones take style 2 and the
  // protected paragraph "b" keeps style 1.
  e.d.ApplyParaStyleEx(2, false);
  EXPECT_EQ(e.d.GetItemPara(0), 2);
  EXPECT_EQ(e.d.GetItemPara(1), 1);
  EXPECT_EQ(e.d.GetItemPara(2), 2);
}

TEST(RVEditLists, ApplyingAndRemovingListsTable) {
  EditDoc e;
  e.para("one");
  e.para("two");
  e.para("three");
  e.format();
  const QByteArray start = e.rvf();
  e.select(0, 1, 2, 3);
  // Applying list 0 at level 0 gives each of the three paragraphs a marker, so "two"'s marker
  // becomes item 2.
  e.d.ApplyListStyleEx(0, 0, 1, false, 0);
  EXPECT_EQ(e.shape(), "*|one / *|two / *|three");
  EXPECT_VALID(e);
  // Keeping levels with -1.
  static_cast<TRVMarkerItemInfo*>(e.d.GetItem(2))->Level = 1;
  e.select(0, 1, 5, 3);
  // A level of -1 keeps the level each marker already has, so item 2 moves to list 1 and keeps
  // level 1.
  e.d.ApplyListStyleEx(1, -1, 1, false, 0);
  EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(e.d.GetItem(2))->Level, 1);
  EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(e.d.GetItem(2))->ListNo, 1);
  // Removing the middle paragraph's marker.
  e.caret(3, 2);
  e.d.ApplyListStyleEx(-1, -1, 1, false, 1);
  EXPECT_EQ(e.shape(), "*|one / two / *|three");
  EXPECT_VALID(e);
  while (e.d.CanUndo()) e.d.Undo();
  EXPECT_EQ(e.rvf(), start);
  // Full-line items never get markers.
  EditDoc b;
  b.para("a");
  // The break is a full-line item, so the list is applied to "a" and "c" and the break stays
  // without a marker.
  b.d.AppendBreak();
  b.para("c");
  b.format();
  b.select(0, 1, 2, 2);
  b.d.ApplyListStyleEx(1, 0, 1, false, 0);
  EXPECT_EQ(b.shape(), "*|a / # / *|c");
  EXPECT_VALID(b);
}

// A pasted line keeps its own paragraph style inside the paragraph it
// joined. Whatever an edit does to that paragraph's first item or to where it
// starts, Undo gives every item its own style back, and Redo the edit's.
TEST(RVEditUndo, ALineOfAnotherParagraphStyleGetsItsOwnBack) {
  struct Case {
    const char* name;
    bool list;  // "one" in a list paragraph
    std::function<void(EditDoc&)> edit;
  };
  const Case cases[] = {
      {"removing the list marker", true, [](EditDoc& e) {
         e.caret(2, 2);
         e.d.ApplyListStyleEx(-1, -1, 1, false, 1);
       }},
      {"applying a list", false, [](EditDoc& e) {
         e.caret(1, 2);
         e.d.ApplyListStyleEx(0, 0, 1, false, 0);
       }},
      {"joining with the paragraph before", false, [](EditDoc& e) {
         e.caret(1, 1);
         e.d.HandleBackspaceKey(false);
       }},
      {"deleting the paragraph before", false, [](EditDoc& e) {
         e.select(0, 1, 1, 1);
         e.d.DeleteSelection();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDoc e;
    e.para("head", 1);
    if (c.list) e.listPara("one", 0);
    else e.para("one");
    // The pasted line: style 1 in a paragraph of style 0.
    e.para("two", 1);
    // SetBR makes "two" a line break of the previous paragraph while it keeps paragraph style 1.
    e.d.GetItem(e.d.ItemCount() - 1)->SetBR(true);
    e.format();
    const QByteArray start = e.rvf();
    ASSERT_EQ(e.d.GetItemPara(e.d.ItemCount() - 1), 1);
    c.edit(e);
    const QByteArray edited = e.rvf();
    ASSERT_NE(edited, start);
    ASSERT_TRUE(e.d.CanUndo());
    while (e.d.CanUndo()) e.d.Undo();
    EXPECT_EQ(e.rvf(), start);
    while (e.d.CanRedo()) e.d.Redo();
    EXPECT_EQ(e.rvf(), edited);
    e.d.Undo();
    EXPECT_EQ(e.rvf(), start);
    EXPECT_VALID(e);
  }
}

// ---------------------------------------------------------------- layout after edits

TEST(RVEditLayout, TypingThatWidensTheDocumentLaysOutTheWholeDocument) {
  for (const bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "Unicode" : "8-bit");
    // The constructor argument is the width the document is laid out in; each run of the loop
    // builds a fresh document.
    EditDoc e(300);
    e.para("short words above");
    // One hyphenated word a little narrower than the line.
    QByteArray word = "abcdefghij-";
    e.para(word.constData(), 0, unicode ? 2 : 0);
    e.para("short words below");
    e.format();
    const int lineWidth = e.d.TextWidth;
    auto setWord = [&](const QByteArray& w) {
      e.d.SetItemTextRaw(1, unicode ? WideToRawString(QString::fromLatin1(w)) : w);
      e.format();
    };
    // "x" is added until the word would no longer fit on its line, and the last fitting length is
    // set back, so the word just fits.
    while (true) {
      setWord(word + "x");
      if (e.d.GetDocumentMinWidth() > lineWidth) break;
      word += "x";
    }
    setWord(word);
    EXPECT_EQ(e.d.DocumentWidth, lineWidth);
    e.caret(1, 5);
    // The typed letters widen the word past the line; invariants are checked after each one, and
    // the document width ends above the line width.
    for (int i = 0; i < 8; ++i) {
      e.d.KeyTyped(QStringLiteral("m"));
      ASSERT_EQ(CheckEditInvariants(e), "") << "after " << i + 1 << " characters";
    }
    EXPECT_GT(e.d.DocumentWidth, lineWidth);
  }
}

TEST(RVEditLayout, ATabThatStartsAParagraphTakesItsStopFromItsOwnLine) {
  // The stop must not depend on where the line above ended, or a partial
  // re-layout after an edit would place it differently from a full one.
  for (const char* above : {"x", "a much longer line of text above"}) {
    EditDoc e(400);
    e.para(above);
    auto* tab = new TRVTabItemInfo(&e.d);
    tab->StyleNo = rvsTab;
    tab->ParaNo = 0;
    e.d.AppendItem(QByteArray(), tab);
    e.more("after");
    e.format();
    const TRVDrawLineInfo* di = e.d.DrawItems.GetItem(e.d.GetItem(1)->DrawItemNo);
    // The tab's right edge must equal the left margin plus the default tab width whether the line
    // above is short or long.
    EXPECT_EQ(di->Left + di->Width, e.d.LeftMargin + int(e.style->DefTabWidth)) << above;
  }
}

// ---------------------------------------------------------------- random sessions

// A starting document with every kind of paragraph the editor meets.
void buildFixture(EditDoc& e) {
  e.para("Plain text of the first paragraph with several words");
  e.more(" bold", 1);
  e.more(" tail");
  // Persistent checkpoints mark two paragraphs: editing keeps them.
  e.d.AppendCheckpoint(QByteArray("centred"), false, TRVTag());
  e.para("Centred", 1);
  // Persistent is set once the item exists, because the checkpoint attaches to the item added
  // after it.
  e.d.GetItem(e.d.ItemCount() - 1)->Checkpoint->Persistent = true;
  e.listPara("first bullet", 1);
  e.listPara("second bullet with more words", 1);
  e.listPara("numbered one", 0);
  e.listPara("numbered two", 0);
  e.paraW(QStringLiteral("Unicode \u0416\u0436 text"));
  e.d.AppendCheckpoint(QByteArray("tab"), false, TRVTag());
  e.para("before tab");
  e.d.GetItem(e.d.ItemCount() - 1)->Checkpoint->Persistent = true;
  auto* tab = new TRVTabItemInfo(&e.d);
  tab->StyleNo = rvsTab;
  tab->ParaNo = -1;
  // The tab continues the "before tab" paragraph, and "after tab" follows it in the same
  // paragraph.
  e.d.AppendItem(QByteArray(), tab);
  e.more("after tab");
  e.d.AppendBreak();
  e.para("last");
}

int persistentCount(const EditDoc& e) {
  int n = 0;
  // HasPersistentCheckpoint answers a bool, so the sum is the number of items holding a persistent
  // checkpoint.
  for (int i = 0; i < e.d.ItemCount(); ++i) n += e.d.HasPersistentCheckpoint(i);
  return n;
}

void randomStep(EditDoc& e, QRandomGenerator& rng, std::string& log, QByteArray& clip) {
  TRVEditRVData& d = e.d;
  const int n = d.ItemCount();
  // Picks one of 26 actions; typing has four of them and Undo two, so those come up more often.
  const int action = int(rng.bounded(26));
  auto randomPos = [&](int& item, int& offs) {
    item = int(rng.bounded(n));
    // Picks an offset from the item's first to its last caret place, both included: in "ab" from 1
    // to 3.
    offs = d.GetOffsBeforeItem(item) + int(rng.bounded(d.GetOffsAfterItem(item) - d.GetOffsBeforeItem(item) + 1));
  };
  // Each action number is logged so a failure message shows the whole sequence that led to it.
  log += std::to_string(action) + " ";
  switch (action) {
    case 0: case 1: case 2: case 3: {
      static const QString chars = QStringLiteral("abc xyz \u0416 ");
      d.KeyTyped(QString(chars[int(rng.bounded(chars.size()))]));
      break;
    }
    case 4: {
      int i = 0, o = 0;
      randomPos(i, o);
      e.caret(i, o);
      break;
    }
    case 5: {
      int i1 = 0, o1 = 0, i2 = 0, o2 = 0;
      randomPos(i1, o1);
      randomPos(i2, o2);
      e.select(i1, o1, i2, o2);
      break;
    }
    // Deselect comes first so the move below only moves the caret and does not extend a selection.
    case 6: d.Deselect(); d.MoveCaretLeft(false, rng.bounded(2)); break;
    case 7: d.Deselect(); d.MoveCaretRight(false, rng.bounded(2)); break;
    case 8: d.Deselect(); rng.bounded(2) ? d.MoveCaretUp(false) : d.MoveCaretDown(false); break;
    case 9: {
      // The shift move is placed between StartKeyboardSelection and ExtendKeyboardSelection so
      // that it extends the selection.
      d.StartKeyboardSelection();
      const int k = int(rng.bounded(4));
      if (k == 0) d.MoveCaretLeft(true, false);
      else if (k == 1) d.MoveCaretRight(true, rng.bounded(2));
      else if (k == 2) d.MoveCaretDown(true);
      else d.MoveCaretEnd(false);
      d.ExtendKeyboardSelection();
      break;
    }
    case 10: d.HandleBackspaceKey(rng.bounded(4) == 0); break;
    case 11: d.HandleDeleteKey(rng.bounded(4) == 0); break;
    case 12: d.HandleEnterKey(rng.bounded(4) == 0); break;
    case 13: {
      // Only when nothing is selected or the selection may be deleted: the delete and the insert
      // then share one group, like a paste over a selection.
      if (!d.SelectionExists() || d.CanDeleteSelection()) {
        d.BeginUndoGroup(rvukInsert);
        d.SetUndoGroupMode(true);
        d.DeleteSelection();
        static const QString pastes[] = {QStringLiteral("pasted"), QStringLiteral("two\nlines"),
                                         QStringLiteral("a\tb\r\nc\u2028d"), QStringLiteral("\n")};
        d.InsertTextAtCaretW(pastes[rng.bounded(4)], false);
        d.SetUndoGroupMode(false);
        d.Change();
      }
      break;
    }
    case 14: d.ApplyStyleConversion(rng.bounded(3) ? kToggleBold : kToggleUnicode); break;
    case 15: d.BeginUndoGroup(rvukPara); d.ApplyParaStyleEx(kToggleCenter, true); break;
    case 16: d.ApplyListStyleEx(int(rng.bounded(2)), -1, 1, false, int(rng.bounded(2))); break;
    // Two action numbers lead to Undo, and CanUndo keeps it from running on an empty list.
    case 17: case 18: if (d.CanUndo()) d.Undo(); break;
    case 19: if (d.CanRedo()) d.Redo(); break;
    case 20: d.MoveCaretHome(rng.bounded(2)); break;
    case 21: d.MoveCaretEnd(rng.bounded(2)); break;
    case 22:
      if (d.SelectionExists()) {
        int i1 = 0, o1 = 0, i2 = 0, o2 = 0;
        // The selection bounds are added to the log before deleting, so a failure shows which
        // range was removed.
        d.GetSelectionBounds(i1, o1, i2, o2, true);
        log += "[" + std::to_string(i1) + "," + std::to_string(o1) + "-" + std::to_string(i2) + "," +
               std::to_string(o2) + "] ";
        d.DeleteSelection();
      }
      break;
    case 23: d.SelectAll(); break;
    case 24:
      // Copy: the selection as the engine's own format, pasted later,
      // without its checkpoints (the session keeps exactly the fixture's
      // two persistent ones).
      if (d.SelectionExists()) {
        QByteArray selection;
        d.SaveRVFSelection(selection);
        // Deriving from TCustomRVData reaches DetachCheckpoint for the local copy.
        struct Copy : TCustomRVData {
          using TCustomRVData::DetachCheckpoint;
        } copy;
        copy.SetRVStyle(e.style.get());
        copy.SetOptions(d.GetOptions());
        copy.SetRVFOptions(d.GetRVFOptions());
        if (copy.LoadRVF(selection)) {
          for (int i = 0; i < copy.ItemCount(); ++i)
            if (copy.GetItem(i)->Checkpoint) delete copy.DetachCheckpoint(i);
          clip.clear();
          copy.SaveRVF(clip);
        }
      }
      break;
    case 25:
      // Pasting the clip follows the same rule as the text paste: it runs only when nothing is
      // selected or the selection may be deleted.
      if (!clip.isEmpty() && (!d.SelectionExists() || d.CanDeleteSelection())) {
        d.BeginUndoGroup(rvukInsert);
        d.SetUndoGroupMode(true);
        d.InsertRVFAtCaret(clip, true);
        d.SetUndoGroupMode(false);
        d.Change();
      }
      break;
  }
}

TEST(RVEditRandom, SessionsKeepInvariantsReadBackAndUndoByteForByte) {
  const int seeds = 300, steps = 200;
  for (int seed = 1; seed <= seeds; ++seed) {
    // The width is 220, 300 or 380 pixels according to the seed, so line wrapping differs between
    // sessions.
    EditDoc e(220 + seed % 3 * 80);
    buildFixture(e);
    e.format();
    const QByteArray start = e.rvf();
    // Seeding with the seed number makes every session repeatable, so a failing seed can be rerun.
    QRandomGenerator rng{quint32(seed)};
    std::string log;
    QByteArray clip;
    for (int step = 0; step < steps; ++step) {
      const std::string before = checkpointShape(e);
      try {
        randomStep(e, rng, log, clip);
      } catch (const std::exception& ex) {
        FAIL() << "seed " << seed << " step " << step << " threw " << ex.what() << " after " << log;
      }
      // The second argument is true every seventh step, where the invariants are checked in the
      // fuller way.
      const std::string bad = CheckEditInvariants(e, step % 7 == 0);
      ASSERT_EQ(bad, "") << "seed " << seed << " step " << step << " actions " << log << "\n"
                         << before << "\n->\n" << checkpointShape(e);
      // The fixture's two persistent checkpoints must survive every step: none lost, none added.
      ASSERT_EQ(persistentCount(e), 2) << "seed " << seed << " step " << step << " actions " << log << "\n"
                                       << before << "\n->\n" << checkpointShape(e);
      // What is saved reads back byte for byte.
      const QByteArray saved = e.rvf();
      EditDoc back;
      // Letters the sheet had no style for added one to it while typing.
      back.style->SetTextStyles(e.style->TextStyles());
      ASSERT_TRUE(back.d.LoadRVF(saved)) << "seed " << seed << " step " << step << " actions " << log;
      ASSERT_EQ(back.rvf(), saved) << "seed " << seed << " step " << step << " actions " << log << "\n"
                                   << e.shape() << "\n->\n" << back.shape();
    }
    while (e.d.CanRedo()) e.d.Redo();
    const QByteArray end = e.rvf();
    int guard = 0;
    while (e.d.CanUndo() && guard++ < 100000) {
      e.d.Undo();
      const std::string bad = CheckEditInvariants(e, false);
      ASSERT_EQ(bad, "") << "seed " << seed << " while undoing; actions " << log;
    }
    // Undoing everything must give the bytes the fixture had before the session started.
    ASSERT_EQ(e.rvf(), start) << "seed " << seed << " actions " << log << "\n" << e.shape();
    while (e.d.CanRedo()) e.d.Redo();
    // Redoing everything again must give the bytes of the latest state exactly.
    ASSERT_EQ(e.rvf(), end) << "seed " << seed << " redo; actions " << log;
    ASSERT_EQ(CheckEditInvariants(e), "") << "seed " << seed;
  }
}

}  // namespace
