// Documents with tables, nested tables, lists, right-to-left text, long
// words and pictures in the editor control resized to widths from one
// pixel to very wide, and resized in the middle of random editing
// sessions: the layout a resize leaves equals a fresh control's at that
// width, nothing breaks, and the caret stays on a line of the document.
// TAVOLIN_SEED runs one seed of choice, TAVOLIN_WIDTH_SEEDS=first,count a
// range, TAVOLIN_WIDTH_STEPS sets the steps of each session.

#include <gtest/gtest.h>

#include "richtext/RVSessionTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr quint32 kSessionRvf = rvfoDefault & ~rvfoSaveBinary;

// A fresh control at the size of e holding e's document, laid out once.
std::unique_ptr<TRichTextEdit> freshCopy(TRichTextEdit& e, TRVStyle* sheet) {
  QByteArray rvf;
  e.SaveRVF(rvf, false);
  auto fresh = RandomSession::MakeControl(sheet, e.width(), e.height(), kSessionRvf);
  fresh->LoadRVF(rvf);
  fresh->show();
  fresh->Format();
  QApplication::processEvents();
  return fresh;
}

// "" when the caret of the editor stands on a line of its document.
std::string caretFaultOf(TCustomRichTextEdit& e) {
  TRVEditRVData* d = e.RVData();
  if (d->CaretDrawItemNo < 0) return std::string();
  const std::string at = "caret piece " + std::to_string(d->CaretDrawItemNo) + " of " +
                         std::to_string(d->DrawItems.Count()) + " at " + std::to_string(d->CaretX) + "," +
                         std::to_string(d->CaretY);
  if (d->CaretDrawItemNo >= d->DrawItems.Count()) return "the caret is on no piece: " + at;
  const TRVDrawLineInfo* di = d->DrawItems.GetItem(d->CaretDrawItemNo);
  const int item = d->GetCaretItemNo(), offs = d->GetCaretItemOffs();
  if (item != di->ItemNo) return "the caret's item is not its piece's: " + at;
  if (offs < d->GetOffsBeforeItem(item) || offs > d->GetOffsAfterItem(item))
    return "the caret offset " + std::to_string(offs) + " is outside its item: " + at;
  // The caret is drawn from a pixel before its place (after an object, a
  // pixel beyond it), a pixel over the line.
  if (d->CaretX < di->Left - 1 || d->CaretX > di->Left + di->Width + 1 || d->CaretY != di->Top - 1)
    return "the caret is off its piece at " + std::to_string(di->Left) + "," + std::to_string(di->Top) + " " +
           std::to_string(di->Width) + "x" + std::to_string(di->Height) + ": " + at;
  return std::string();
}

// The same for the editor in use (a cell's while one is edited).
std::string caretFault(TRichTextEdit& e) { return caretFaultOf(*e.GetActiveEditor()); }

// Resizes e to width; "" when its layout is a fresh control's there.
std::string resizeFault(TRichTextEdit& e, TRVStyle* sheet, int width) {
  e.resize(width, e.height());
  QApplication::processEvents();
  const QByteArray kept = DeepLayoutOf(*e.RVData());
  auto fresh = freshCopy(e, sheet);
  const QByteArray full = DeepLayoutOf(*fresh->RVData());
  if (kept != full) return "at width " + std::to_string(width) + " the resized layout " + Parting(kept, full);
  const std::string caret = caretFault(e);
  if (!caret.empty()) return "at width " + std::to_string(width) + " " + caret;
  return std::string();
}

TEST(RVWidths, EveryDocumentResizedFromTinyToWideLaysOutAsAFreshControl) {
  // Down to one pixel and back, past every wrap point of the documents.
  const int widths[] = {300, 20, 1, 2, 3, 5, 8, 13, 19, 12, 40, 7, 100, 61, 333, 1000, 4000, 1, 4000, 150, 17, 300};
  for (size_t doc = 0; doc < SessionDocs().size(); ++doc) {
    SCOPED_TRACE(SessionDocs()[doc].name);
    RandomSession s(1);
    s.Start(int(doc), 300);
    // With the caret at the document's end, then in a cell where there is one.
    s.rt->SetSelectionBounds(s.rt->ItemCount() - 1, s.rt->GetOffsAfterItem(s.rt->ItemCount() - 1),
                             s.rt->ItemCount() - 1, s.rt->GetOffsAfterItem(s.rt->ItemCount() - 1));
    for (int round = 0; round < 2; ++round) {
      for (int w : widths) {
        const std::string fault = resizeFault(*s.rt, s.style.get(), w);
        ASSERT_TRUE(fault.empty()) << "round " << round << " " << fault;
      }
      TRVTableItemInfo* t = s.AnyTable();
      if (!t) break;
      t->EditCellEx(t->RowCount() - 1, 0, true);
      QApplication::processEvents();
      s.Key(Qt::Key_End);
    }
  }
}

TEST(RVWidths, ClearingTheCellsThatWidenedTheDocumentKeepsTheCaretOnItsLine) {
  // The table's long word makes the document wider than the control; with
  // it gone, the paragraph above wraps at the control's width again.
  for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
    SCOPED_TRACE(key == Qt::Key_Delete ? "Delete" : "Backspace");
    auto style = MakeSessionStyleSheet();
    auto rt = RandomSession::MakeControl(style.get(), 120, 300, kSessionRvf);
    rt->AddTextItem(QStringLiteral("one two three four five six seven eight"), 0, 0);
    SessionBuilder b{*rt->RVData()};
    TRVTableItemInfo* t = b.table(1, 2, [](TRVTableCellData& cell, int, int c) {
      if (c == 1) cell.AddTextItem("averyveryverylongwordwithoutanybreakinsideit", 0, 0);
    });
    rt->show();
    rt->Format();
    QApplication::processEvents();
    const int wide = rt->RVData()->DocumentWidth;
    ASSERT_GT(wide, 200);
    rt->SetSelectionBounds(0, 30, 0, 30);
    t->Select(0, 1, 0, 0);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(rt.get(), &press);
    QApplication::processEvents();
    ASSERT_EQ(t->GetCell(0, 1)->GetItemTextAnsi(0), QByteArray());
    ASSERT_LT(rt->RVData()->DocumentWidth, wide);
    EXPECT_EQ(rt->RVData()->GetCaretItemNo(), 0);
    EXPECT_EQ(rt->RVData()->GetCaretItemOffs(), 30);
    EXPECT_EQ(caretFault(*rt), "");
    auto fresh = freshCopy(*rt, style.get());
    EXPECT_EQ(DeepLayoutOf(*rt->RVData()), DeepLayoutOf(*fresh->RVData()));
  }
}

TEST(RVWidths, ACellEditThatResizesTheTableKeepsTheDocumentsCaretAfterIt) {
  struct Case {
    const char* name;
    int cell;          // the cell edited
    const char* typed; // typed into it after its text is deleted
  } cases[] = {
      {"the widening word deleted", 1, ""},
      {"a wider word typed", 0, "anotherlongwordthatiswiderthanthecontrol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto style = MakeSessionStyleSheet();
    auto rt = RandomSession::MakeControl(style.get(), 120, 300, kSessionRvf);
    rt->AddTextItem(QStringLiteral("one two three four five six seven eight"), 0, 0);
    SessionBuilder b{*rt->RVData()};
    TRVTableItemInfo* t = b.table(1, 2, [](TRVTableCellData& cell, int, int col) {
      if (col == 1) cell.AddTextItem("averyveryverylongwordwithoutanybreakinsideit", 0, 0);
    });
    rt->AddTextItem(QStringLiteral("after"), 0, 0);
    rt->show();
    rt->Format();
    QApplication::processEvents();
    const int width = rt->RVData()->DocumentWidth;
    // Placed in the wrapping paragraph, whose lines the table's new width moves.
    rt->SetSelectionBounds(0, 30, 0, 30);
    t->EditCellEx(0, c.cell, true);
    QApplication::processEvents();
    ASSERT_NE(t->CellEditor(), nullptr);
    QWidget* cellEditor = rt->GetActiveEditor();
    rt->GetActiveEditor()->SelectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(cellEditor, &del);
    for (const char* ch = c.typed; *ch; ++ch) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (*ch - 'a'), Qt::NoModifier, QString(QLatin1Char(*ch)));
      QApplication::sendEvent(cellEditor, &press);
    }
    QApplication::processEvents();
    ASSERT_NE(rt->RVData()->DocumentWidth, width) << "the table kept its width";
    EXPECT_EQ(caretFaultOf(*rt), "");
    t->CloseEditor(true);
    QApplication::processEvents();
    EXPECT_EQ(caretFaultOf(*rt), "") << "with the editor closed";
    auto fresh = freshCopy(*rt, style.get());
    EXPECT_EQ(DeepLayoutOf(*rt->RVData()), DeepLayoutOf(*fresh->RVData()));
  }
}

class RVWidthSessions : public testing::TestWithParam<SeedRange> {};

// "" when every resize of the session holds.
std::string widthSession(unsigned seed, int fixedSteps) {
  RandomSession s(seed);
  const int doc = int(seed % unsigned(SessionDocs().size()));
  std::mt19937 setup(seed * 7919u + 11u);
  int steps = 20 + int(setup() % 20);
  if (fixedSteps > 0) steps = fixedSteps;
  if (qEnvironmentVariableIsSet("TAVOLIN_WIDTH_STEPS")) steps = qEnvironmentVariableIntValue("TAVOLIN_WIDTH_STEPS");
  s.Start(doc, 120 + int(setup() % 400));
  const std::string head = "seed " + std::to_string(seed) + " (" + SessionDocs()[size_t(doc)].name + "): ";
  for (int i = 0; i < steps; ++i) {
    s.Step();
    const std::string caret = caretFault(*s.rt);
    if (!caret.empty()) return head + caret + " after " + s.log;
    if (s.pick(0, 3) != 0) continue;
    static const int widths[] = {1, 4, 9, 16, 25, 60, 200, 2500};
    const int w = s.pick(0, 2) == 0 ? widths[s.pick(0, 7)] : s.pick(30, 700);
    const std::string fault = resizeFault(*s.rt, s.style.get(), w);
    s.log += "[width " + std::to_string(w) + "] ";
    if (!fault.empty()) return head + fault + "after " + s.log;
  }
  return std::string();
}

TEST_P(RVWidthSessions, ResizesAmidEditingLayOutAsAFreshControl) {
  const SeedRange range = SeedsFromEnv(GetParam(), "TAVOLIN_WIDTH_SEEDS");
  int failures = 0;
  for (int i = 0; i < range.count && failures < 3; ++i) {
    const std::string fault = widthSession(range.first + unsigned(i), range.steps);
    if (fault.empty()) continue;
    ++failures;
    ADD_FAILURE() << fault;
  }
}

std::string PrintSeeds(const testing::TestParamInfo<SeedRange>& info) {
  return "Seeds" + std::to_string(info.param.first) + "To" + std::to_string(info.param.first + info.param.count - 1);
}

INSTANTIATE_TEST_SUITE_P(WidthsA, RVWidthSessions, testing::Values(SeedRange{1, 20}), PrintSeeds);
INSTANTIATE_TEST_SUITE_P(WidthsB, RVWidthSessions, testing::Values(SeedRange{21, 20}), PrintSeeds);
// A click in a narrow view whose caret scrolled the view sideways, the
// scroll moving the selection and the caret scrolling back, without end.
INSTANTIATE_TEST_SUITE_P(WidthsFound, RVWidthSessions, testing::Values(SeedRange{3094, 1, 60}), PrintSeeds);

}  // namespace
