// The undo list on its own: positions, marks and the order of steps, with
// items that only record what the list asked of them.
#include <gtest/gtest.h>

#include "model/cwUndoRedo.h"

#include <QString>
#include <QStringList>

namespace tavolin {
namespace {

// Shared between the fixture and every item, so that steps and frees from all items land in one
// ordered list.
struct Log {
  QStringList calls;
};

class RecordingItem : public WUndoRedoItem {
 public:
  // Both pointers may be null: the lifetime test passes no log and watches only the destroyed
  // flag.
  RecordingItem(Log* log, QString name, bool* destroyed = nullptr)
      : log_(log), name_(std::move(name)), destroyed_(destroyed) {}
  ~RecordingItem() override {
    // Frees are logged too, so tests can see when and in what order the list deletes the items it
    // owns.
    if (log_) log_->calls << QStringLiteral("free ") + name_;
    if (destroyed_) *destroyed_ = true;
  }
  void Redo(TXMLWebPage*) override { record(QStringLiteral("redo ")); }
  void Undo(TXMLWebPage*) override { record(QStringLiteral("undo ")); }

 private:
  void record(const QString& what) {
    // AtHtmlPublished and AtFilesPublished are set by the list before each step and describe the
    // position the step lands on, so a step to index 1 of a list whose files mark is 1 logs with "
    // F".
    log_->calls << what + name_ + (AtHtmlPublished ? QStringLiteral(" H") : QString()) +
                       (AtFilesPublished ? QStringLiteral(" F") : QString());
  }
  Log* log_;
  QString name_;
  bool* destroyed_;
};

class UndoListTest : public ::testing::Test {
 protected:
  // The list takes ownership of the raw pointer and frees it on cut, Clear or its own destruction.
  void add(const char* name) { list.Add(new RecordingItem(&log, QString::fromLatin1(name))); }
  // Declared before list, so it is destroyed after the list and items freed by the list destructor
  // can still write to it.
  Log log;
  WUndoRedoList list;
};

TEST_F(UndoListTest, NewListHasNothingToUndoOrRedoAndCountsAsSavedAndPublished) {
  EXPECT_FALSE(list.CanUndo());
  EXPECT_FALSE(list.CanRedo());
  // -1 means before the first item, which is where every mark starts.
  EXPECT_EQ(list.Position(), -1);
  EXPECT_TRUE(list.IsAtSaved());
  EXPECT_TRUE(list.IsAtHtmlPublished());
  EXPECT_TRUE(list.IsAtFilesPublished());
}

TEST_F(UndoListTest, AddMovesPositionAndEnablesUndoOnly) {
  add("A");
  EXPECT_EQ(list.Position(), 0);
  EXPECT_TRUE(list.CanUndo());
  EXPECT_FALSE(list.CanRedo());
  EXPECT_FALSE(list.IsAtSaved());
  // Add does not run the item: its change is already applied.
  EXPECT_TRUE(log.calls.isEmpty());
}

TEST_F(UndoListTest, UndoAndRedoWalkTheItemsInOrder) {
  add("A");
  add("B");
  add("C");
  // The page argument is never read by RecordingItem, so null is enough.
  list.Undo(nullptr);
  list.Undo(nullptr);
  list.Undo(nullptr);
  EXPECT_FALSE(list.CanUndo());
  EXPECT_TRUE(list.CanRedo());
  EXPECT_EQ(list.Position(), -1);
  list.Redo(nullptr);
  list.Redo(nullptr);
  EXPECT_EQ(list.Position(), 1);
  // Only the step back to -1 carries both flags, because a new list counts as published there.
  EXPECT_EQ(log.calls, (QStringList{"undo C", "undo B", "undo A H F", "redo A", "redo B"}));
}

TEST_F(UndoListTest, UndoAndRedoOutOfRangeDoNothing) {
  list.Undo(nullptr);
  list.Redo(nullptr);
  EXPECT_EQ(list.Position(), -1);
  add("A");
  list.Redo(nullptr);
  EXPECT_EQ(list.Position(), 0);
  EXPECT_TRUE(log.calls.isEmpty());
}

TEST_F(UndoListTest, SavedMarkFollowsThePosition) {
  add("A");
  add("B");
  add("C");
  list.MarkSaved();
  list.Undo(nullptr);
  list.Undo(nullptr);
  EXPECT_EQ(list.Position(), 0);
  EXPECT_FALSE(list.IsAtSaved());
  list.Redo(nullptr);
  list.Redo(nullptr);
  EXPECT_TRUE(list.IsAtSaved());
}

TEST_F(UndoListTest, AddingAfterUndoCutsTheTailAndLosesMarksInIt) {
  add("A");
  add("B");
  list.MarkSaved();
  list.MarkHtmlPublished();
  list.Undo(nullptr);
  add("C");
  // A and C remain: B, which was above the position, is gone.
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Position(), 1);
  EXPECT_EQ(list.SavedMark(), WUndoRedoList::LostMark);
  EXPECT_EQ(list.HtmlPublishedMark(), WUndoRedoList::LostMark);
  EXPECT_TRUE(log.calls.contains("free B"));
  // The saved state is gone for good: no step returns to it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(list.IsAtSaved());
    list.Undo(nullptr);
  }
  EXPECT_FALSE(list.IsAtSaved());
  while (list.CanRedo()) {
    list.Redo(nullptr);
    EXPECT_FALSE(list.IsAtSaved());
  }
}

TEST_F(UndoListTest, MarkAtTheNewIndexIsLostEvenAtTheStart) {
  add("A");
  list.MarkSaved();  // 0
  list.Undo(nullptr);
  add("B");
  // Index 0 now holds B, a different state from the saved A, so the mark cannot stay.
  EXPECT_EQ(list.SavedMark(), WUndoRedoList::LostMark);
  list.Undo(nullptr);
  EXPECT_FALSE(list.IsAtSaved());
}

TEST_F(UndoListTest, MarkAtTheOldPositionStaysReachable) {
  add("A");
  list.MarkSaved();       // 0
  list.MarkFilesPublished();
  add("B");
  // Marks below the new index survive because the states they name are still in the list.
  EXPECT_EQ(list.SavedMark(), 0);
  EXPECT_EQ(list.FilesPublishedMark(), 0);
  list.Undo(nullptr);
  EXPECT_TRUE(list.IsAtSaved());
  EXPECT_TRUE(list.IsAtFilesPublished());
}

TEST_F(UndoListTest, InitialMarkIsNeverCutByPushing) {
  // -1 is below every index, so pushing never loses it.
  add("A");
  add("B");
  EXPECT_EQ(list.SavedMark(), -1);
  list.Undo(nullptr);
  list.Undo(nullptr);
  EXPECT_TRUE(list.IsAtSaved());
}

TEST_F(UndoListTest, StepFlagsTellWhetherTheNewPositionIsAPublishedOne) {
  add("A");
  list.MarkHtmlPublished();  // 0
  add("B");
  list.MarkFilesPublished();  // 1
  add("C");
  list.Undo(nullptr);  // to 1
  list.Undo(nullptr);  // to 0
  list.Redo(nullptr);  // to 1
  list.Redo(nullptr);  // to 2
  // Going down from 2 to 1 lands on the files mark and from 1 to 0 on the HTML mark; going up
  // lands on 1, then 2, which has no mark.
  EXPECT_EQ(log.calls, (QStringList{"undo C F", "undo B H", "redo B F", "redo C"}));
}

TEST_F(UndoListTest, ForgetLosesEachMark) {
  // Forgetting one mark leaves the other two at -1.
  list.ForgetSaved();
  EXPECT_FALSE(list.IsAtSaved());
  EXPECT_TRUE(list.IsAtHtmlPublished());
  list.ForgetHtmlPublished();
  EXPECT_FALSE(list.IsAtHtmlPublished());
  EXPECT_TRUE(list.IsAtFilesPublished());
  list.ForgetFilesPublished();
  EXPECT_FALSE(list.IsAtFilesPublished());
  // Marking again restores them at the current position.
  list.MarkSaved();
  list.MarkHtmlPublished();
  list.MarkFilesPublished();
  EXPECT_TRUE(list.IsAtSaved() && list.IsAtHtmlPublished() && list.IsAtFilesPublished());
}

TEST_F(UndoListTest, ClearFreesItemsAndLosesEveryMark) {
  add("A");
  add("B");
  list.MarkSaved();
  list.MarkHtmlPublished();
  list.Undo(nullptr);
  // Clear runs from position 0, so both the item below and the one above the position are freed.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Position(), -1);
  EXPECT_FALSE(list.CanUndo());
  EXPECT_FALSE(list.CanRedo());
  EXPECT_TRUE(log.calls.contains("free A"));
  EXPECT_TRUE(log.calls.contains("free B"));
  EXPECT_FALSE(list.IsAtSaved());
  EXPECT_FALSE(list.IsAtHtmlPublished());
  EXPECT_FALSE(list.IsAtFilesPublished());
}

TEST_F(UndoListTest, ClearOfAnUntouchedPageStillCountsItAsChanged) {
  // The history is cleared because a shared object on the page changed.
  list.Clear();
  // Unlike a new list, a cleared one is not at any mark, even with no items ever added.
  EXPECT_FALSE(list.IsAtSaved());
  EXPECT_FALSE(list.IsAtHtmlPublished());
  EXPECT_FALSE(list.IsAtFilesPublished());
  list.MarkSaved();
  EXPECT_TRUE(list.IsAtSaved());
}

TEST_F(UndoListTest, CutTailIsFreedNewestFirst) {
  add("A");
  add("B");
  add("C");
  list.Undo(nullptr);
  list.Undo(nullptr);
  log.calls.clear();
  add("D");
  // Two items lie above position 0 and they are freed from the top down.
  EXPECT_EQ(log.calls, (QStringList{"free C", "free B"}));
  EXPECT_EQ(list.Count(), 2);
}

TEST(UndoListLifetime, DestroyingTheListFreesItsItems) {
  bool freed = false;
  {
    // The inner scope ends the list's life before the flag is checked.
    WUndoRedoList list;
    list.Add(new RecordingItem(nullptr, QStringLiteral("A"), &freed));
  }
  EXPECT_TRUE(freed);
}

}  // namespace
}  // namespace tavolin
