// Text styles, paragraph styles and lists applied from the editor holding a
// table: they reach the selected cells, or every cell of a table inside the
// selection, as one undo step, with the same conversions as in the text
// around the table (8-bit text becoming Unicode, tags cleared, protected
// paragraphs kept).
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/document/RVUni.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr int kBold = 1;      // text style 0 <-> 1
constexpr int kUnicode = 2;   // every 8-bit style -> 2 (Unicode)
constexpr int kCentre = 1;    // paragraph style 0 <-> 1

struct StyledTable {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TRVTableItemInfo* t = nullptr;
  int conversions = 0;

  explicit StyledTable(int rows = 2, int cols = 2) {
    rt.SetStyle(style.get());
    rt.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    rt.SetOptions(rt.RVData()->GetOptions() | rvoTagsArePChars);
    rt.resize(600, 400);
    rt.OnStyleConversion = [this](TCustomRichTextEdit*, int s, int user, bool, int& n) {
      ++conversions;
      if (user == kBold) n = s == 0 ? 1 : s == 1 ? 0 : s;
      if (user == kUnicode) n = style->TextStyles().At(s)->Unicode ? s : 2;
    };
    rt.OnParaStyleConversion = [](TCustomRichTextEdit*, int p, int user, bool, int& n) {
      if (user == kCentre) n = p == 0 ? 1 : p == 1 ? 0 : p;
    };
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    t = new TRVTableItemInfo(rows, cols, rt.RVData());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem(QStringLiteral("r%1c%2").arg(r).arg(c).toLatin1(), 0, 0);
      }
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVTableItemInfo* table() const { return dynamic_cast<TRVTableItemInfo*>(rt.RVData()->GetItem(1)); }
  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  const TCustomRVItemInfo* item(int r, int c, int i = 0) const { return table()->GetCell(r, c)->GetItem(i); }
  int undoSteps() const { return rt.RVData()->UndoList->Count(); }
};

QString cellTextW(const TRVTableCellData& cell, int i) {
  const QByteArray raw = cell.GetItemTextRaw(i);
  if (cell.GetItem(i)->IsUnicode())
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
  return QString::fromLatin1(raw);
}

}  // namespace

// Each command on two selected cells of the first row: those cells change,
// the other cells and the text around stay; Undo restores everything at
// once and Redo repeats the change.
TEST(RVTableCellStyles, CommandsReachTheSelectedCellsAsOneStep) {
  struct Case {
    const char* what;
    std::function<void(TRichTextEdit&)> run;
    std::function<bool(const TCustomRVData&)> changed;
  };
  const Case cases[] = {
      {"bold", [](TRichTextEdit& rt) { rt.ApplyStyleConversion(kBold); },
       [](const TCustomRVData& d) { return d.GetItem(0)->StyleNo == 1; }},
      {"a text style", [](TRichTextEdit& rt) { rt.ApplyTextStyle(3); },
       [](const TCustomRVData& d) { return d.GetItem(0)->StyleNo == 3; }},
      {"a paragraph style", [](TRichTextEdit& rt) { rt.ApplyParaStyle(1); },
       [](const TCustomRVData& d) { return d.GetItem(0)->ParaNo == 1; }},
      {"centring", [](TRichTextEdit& rt) { rt.ApplyParaStyleConversion(kCentre); },
       [](const TCustomRVData& d) { return d.GetItem(0)->ParaNo == 1; }},
      {"a numbered list", [](TRichTextEdit& rt) { rt.ApplyListStyle(0, 0, 1, false, false); },
       [](const TCustomRVData& d) { return d.ItemCount() == 2 && d.GetItem(0)->StyleNo == rvsListMarker; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    StyledTable s;
    const QByteArray start = s.rvf();
    const int steps = s.undoSteps();
    s.t->Select(0, 0, 0, 1);
    k.run(s.rt);
    EXPECT_TRUE(k.changed(*s.table()->GetCell(0, 0)));
    EXPECT_TRUE(k.changed(*s.table()->GetCell(0, 1)));
    EXPECT_FALSE(k.changed(*s.table()->GetCell(1, 0)));
    EXPECT_FALSE(k.changed(*s.rt.RVData()));
    EXPECT_EQ(s.rt.RVData()->GetItem(0)->StyleNo, 0);
    EXPECT_EQ(s.undoSteps(), steps + 1);
    // The cells stay selected for the next command.
    EXPECT_TRUE(s.table()->IsCellSelected(0, 1));
    const QByteArray done = s.rvf();
    ASSERT_NE(done, start);
    s.rt.Undo();
    EXPECT_EQ(s.rvf(), start);
    s.rt.Redo();
    EXPECT_EQ(s.rvf(), done);
    s.rt.Undo();
    EXPECT_EQ(s.rvf(), start);
  }
}

// A selection over the whole document takes the table's cells with the text.
TEST(RVTableCellStyles, SelectionAroundATableChangesEveryCellWithTheText) {
  StyledTable s;
  const QByteArray start = s.rvf();
  s.rt.SelectAll();
  s.rt.ApplyStyleConversion(kBold);
  EXPECT_EQ(s.rt.RVData()->GetItem(0)->StyleNo, 1);
  EXPECT_EQ(s.rt.RVData()->GetItem(2)->StyleNo, 1);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(s.item(r, c)->StyleNo, 1) << r << c;
  s.rt.ApplyParaStyle(1);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(s.item(r, c)->ParaNo, 1) << r << c;
  s.rt.Undo();
  s.rt.Undo();
  EXPECT_EQ(s.rvf(), start);

  // A selection that only touches the table's edge leaves its cells alone.
  s.rt.RVData()->SetSelectionBounds(1, 1, 2, 3);
  s.rt.ApplyStyleConversion(kBold);
  EXPECT_EQ(s.item(0, 0)->StyleNo, 0);
  EXPECT_EQ(s.rt.RVData()->GetItem(2)->StyleNo, 1);
  s.rt.RVData()->SetSelectionBounds(0, 3, 1, 0);
  s.rt.ApplyParaStyle(1);
  EXPECT_EQ(s.item(1, 1)->ParaNo, 0);
}

// The cells' text goes through the same conversion as text outside: 8-bit
// bytes become Unicode through the old style's code page, a link loses its
// tag when the editor asks so, and a protected paragraph keeps its style.
TEST(RVTableCellStyles, CellsConvertLikeTheTextAround) {
  StyledTable s;
  TRVStyle& st = *s.style;
  TParaInfo* locked = st.ParaStyles().Add();
  locked->StyleName = QStringLiteral("Locked");
  locked->Options = rvpaoStyleProtect;
  locked->Standard = false;
  const int lockedNo = st.ParaStyles().Count() - 1;
  TRVTableCellData* cyr = s.t->GetCell(0, 0);
  cyr->Clear();
  cyr->AddTextItem(QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2"), 4, 0);  // "Привет" in code page 1251
  TRVTableCellData* link = s.t->GetCell(0, 1);
  link->Clear();
  link->AddTextItem(QByteArray("home"), 0, 0);
  TRVTag tag;
  tag.Str = "http://example.com/";
  link->SetItemTag(0, tag);
  TRVTableCellData* keep = s.t->GetCell(1, 0);
  keep->Clear();
  keep->AddTextItem(QByteArray("fixed"), 0, lockedNo);
  s.rt.EditorOptions |= rvoClearTagOnStyleApp;
  s.rt.Format();
  const QByteArray start = s.rvf();

  s.t->Select(0, 0, 1, 1);
  s.rt.ApplyStyleConversion(kUnicode);
  TRVTableItemInfo* t = s.table();
  ASSERT_TRUE(t->GetCell(0, 0)->GetItem(0)->IsUnicode());
  EXPECT_EQ(t->GetCell(0, 0)->GetItem(0)->StyleNo, 2);
  EXPECT_EQ(cellTextW(*t->GetCell(0, 0), 0), QString::fromUtf8("Привет"));
  EXPECT_EQ(cellTextW(*t->GetCell(0, 1), 0), QStringLiteral("home"));
  EXPECT_TRUE(t->GetCell(0, 1)->GetItemTag(0).Str.isEmpty());
  s.rt.ApplyParaStyle(1);
  EXPECT_EQ(t->GetCell(0, 1)->GetItem(0)->ParaNo, 1);
  EXPECT_EQ(t->GetCell(1, 0)->GetItem(0)->ParaNo, lockedNo);
  s.rt.Undo();
  s.rt.Undo();
  EXPECT_EQ(s.rvf(), start);
  EXPECT_EQ(s.table()->GetCell(0, 1)->GetItemTag(0).Str, QByteArray("http://example.com/"));
}

// OnCellEditing is asked for each selected cell; a refused cell stays as it
// is, and a command that changes nothing leaves no undo step.
TEST(RVTableCellStyles, RefusedCellsAndNoChangeRecordNothing) {
  StyledTable s;
  std::vector<std::pair<int, int>> asked;
  s.t->OnCellEditing = [&](TRVTableItemInfo*, int r, int c, bool& allow) {
    asked.emplace_back(r, c);
    allow = c == 0;
  };
  s.t->Select(0, 0, 1, 1);
  const int steps = s.undoSteps();
  s.rt.ApplyStyleConversion(kBold);
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(s.item(0, 0)->StyleNo, 1);
  EXPECT_EQ(s.item(1, 0)->StyleNo, 1);
  EXPECT_EQ(s.item(0, 1)->StyleNo, 0);
  EXPECT_EQ(s.undoSteps(), steps + 1);
  // Centring twice and back: paragraph style 0 applied where it already is.
  s.rt.ApplyParaStyle(0);
  EXPECT_EQ(s.undoSteps(), steps + 1);
  s.t->OnCellEditing = [](TRVTableItemInfo*, int, int, bool& allow) { allow = false; };
  s.rt.ApplyStyleConversion(kBold);
  EXPECT_EQ(s.item(0, 0)->StyleNo, 1);
  EXPECT_EQ(s.undoSteps(), steps + 1);
}

// A table inside a cell: its cells change with the outer ones and come back
// with the same Undo.
TEST(RVTableCellStyles, NestedTablesChangeWithTheirCell) {
  StyledTable s;
  auto* inner = new TRVTableItemInfo(1, 2, s.t->GetCell(1, 1));
  inner->GetCell(0, 0)->Clear();
  inner->GetCell(0, 0)->AddTextItem("in", 0, 0);
  s.t->GetCell(1, 1)->AppendItem(QByteArray(), inner);
  s.rt.Format();
  const QByteArray start = s.rvf();
  s.t->Select(1, 1, 0, 0);
  s.rt.ApplyStyleConversion(kBold);
  s.rt.ApplyListStyle(1, 0, 1, false, false);
  auto* nested = dynamic_cast<TRVTableItemInfo*>(s.table()->GetCell(1, 1)->GetItem(2));
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->GetCell(0, 0)->GetItem(0)->StyleNo, rvsListMarker);
  EXPECT_EQ(nested->GetCell(0, 0)->GetItem(1)->StyleNo, 1);
  // An empty cell's empty text takes the style too, as the caret's item would.
  EXPECT_EQ(nested->GetCell(0, 1)->GetItem(1)->StyleNo, 1);
  const QByteArray done = s.rvf();
  s.rt.Undo();
  s.rt.Undo();
  EXPECT_EQ(s.rvf(), start);
  s.rt.Redo();
  s.rt.Redo();
  EXPECT_EQ(s.rvf(), done);
}

// Without undo the commands still reach the cells.
TEST(RVTableCellStyles, WorksWithUndoOff) {
  StyledTable s;
  s.rt.SetUndoLimit(0);
  s.t->Select(0, 0, 1, 1);
  s.rt.ApplyStyleConversion(kBold);
  s.rt.RemoveLists(false);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(s.item(r, c)->StyleNo, 1);
  EXPECT_FALSE(s.rt.CanUndo());
}

// A form feed starts a new paragraph; only a document that can hold a page
// break (not a cell) gets one.
TEST(RVTableCellStyles, AFormFeedInACellStartsAParagraphWithoutAPageBreak) {
  StyledTable s;
  s.t->EditCell(0, 0);
  QApplication::processEvents();
  TRVTableInplaceEdit* ed = s.t->CellEditor();
  ASSERT_NE(ed, nullptr);
  TRVEditRVData* d = ed->RVData();
  d->SetCaretAtItem(0, d->GetOffsAfterItem(0));
  ed->InsertTextW(QStringLiteral("a\fb"));
  int paras = 0;
  for (int i = 0; i < d->ItemCount(); ++i) {
    paras += d->IsParaStart(i) ? 1 : 0;
    EXPECT_FALSE(d->GetItem(i)->GetPageBreakBefore()) << i;
  }
  EXPECT_EQ(paras, 2);
  // The document around the table takes the page break.
  s.t->CloseEditor(true);
  TRVEditRVData* outer = s.rt.RVData();
  outer->SetCaretAtItem(2, outer->GetOffsAfterItem(2));
  s.rt.InsertTextW(QStringLiteral("x\fy"));
  EXPECT_TRUE(outer->GetItem(outer->ItemCount() - 1)->GetPageBreakBefore());
}

// A style that every paragraph or text it reaches already has changes
// nothing and leaves no step to undo: in the text around the table, with
// cells selected and in an open cell.
TEST(RVTableCellStyles, AStyleThatChangesNothingLeavesNoUndoStep) {
  constexpr int kNothing = 99;  // both handlers answer the style they got
  struct Case {
    const char* what;
    std::function<void(TRichTextEdit&)> run;
  };
  const Case commands[] = {
      {"paragraph style 0", [](TRichTextEdit& rt) { rt.ApplyParaStyle(0); }},
      {"paragraph conversion", [](TRichTextEdit& rt) { rt.ApplyParaStyleConversion(kNothing); }},
      {"text conversion", [](TRichTextEdit& rt) { rt.ApplyStyleConversion(kNothing); }},
  };
  enum Where { kText, kSelectedCells, kOpenCell };
  for (const Case& k : commands)
    for (Where where : {kText, kSelectedCells, kOpenCell}) {
      SCOPED_TRACE(testing::Message() << k.what << " where " << where);
      StyledTable s;
      if (where == kText) s.rt.RVData()->SetSelectionBounds(0, 1, 0, 4);
      if (where == kSelectedCells) s.t->Select(0, 0, 1, 1);
      if (where == kOpenCell) {
        s.t->EditCell(1, 1);
        QApplication::processEvents();
        ASSERT_NE(s.t->CellEditor(), nullptr);
        s.t->CellEditor()->SelectAll();
      }
      const QByteArray start = s.rvf();
      ASSERT_FALSE(s.rt.CanUndo());
      k.run(s.rt);
      EXPECT_FALSE(s.rt.CanUndo());
      if (where == kOpenCell) {
        ASSERT_NE(s.t->CellEditor(), nullptr);
        EXPECT_EQ(s.t->CellEditor()->RVData()->UndoList->Count(), 0);
      }
      EXPECT_EQ(s.undoSteps(), 0);
      EXPECT_EQ(s.rvf(), start);
      // A style that does change still makes one step.
      s.rt.ApplyParaStyle(1);
      EXPECT_TRUE(s.rt.CanUndo());
      s.rt.Undo();
      EXPECT_EQ(s.rvf(), start);
    }
}

// A style that changes nothing keeps the steps that can be redone: with text
// selected around the table, in an empty paragraph, with cells selected and
// in an open cell. One that changes something drops them.
TEST(RVTableCellStyles, AStyleThatChangesNothingKeepsTheStepsToRedo) {
  constexpr int kNothing = 99;  // both handlers answer the style they got
  struct Case {
    const char* what;
    std::function<void(TRichTextEdit&)> run;
  };
  const Case commands[] = {
      {"paragraph style 0", [](TRichTextEdit& rt) { rt.ApplyParaStyle(0); }},
      {"paragraph conversion", [](TRichTextEdit& rt) { rt.ApplyParaStyleConversion(kNothing); }},
      {"text conversion", [](TRichTextEdit& rt) { rt.ApplyStyleConversion(kNothing); }},
      {"text style 0", [](TRichTextEdit& rt) { rt.ApplyTextStyle(0); }},
      {"remove lists", [](TRichTextEdit& rt) { rt.RemoveLists(false); }},
  };
  enum Where { kText, kEmptyParagraph, kSelectedCells, kOpenCell };
  for (const Case& k : commands)
    for (Where where : {kText, kEmptyParagraph, kSelectedCells, kOpenCell}) {
      SCOPED_TRACE(testing::Message() << k.what << " where " << where);
      StyledTable s;
      TRVEditRVData* d = s.rt.RVData();
      if (where == kEmptyParagraph) {
        d->SetSelectionBounds(2, 6, 2, 6);
        s.rt.InsertTextW(QStringLiteral("\n"));
        s.rt.ClearUndo();
      }
      // A step undone, to be redone after the command.
      QByteArray changed;
      if (where == kOpenCell) {
        s.t->EditCell(1, 1);
        QApplication::processEvents();
        ASSERT_NE(s.t->CellEditor(), nullptr);
        s.t->CellEditor()->InsertTextW(QStringLiteral("x"));
        changed = s.rvf();
        s.rt.Undo();
        ASSERT_NE(s.t->CellEditor(), nullptr);
        s.t->CellEditor()->SelectAll();
      } else {
        d->SetSelectionBounds(0, 1, 0, 4);
        s.rt.ApplyStyleConversion(kBold);
        changed = s.rvf();
        s.rt.Undo();
        if (where == kText) d->SetSelectionBounds(2, 1, 2, 4);
        if (where == kEmptyParagraph) d->SetSelectionBounds(3, 1, 3, 1);
        if (where == kSelectedCells) s.t->Select(0, 0, 1, 1);
      }
      const QByteArray start = s.rvf();
      ASSERT_NE(changed, start);
      ASSERT_TRUE(s.rt.CanRedo());
      k.run(s.rt);
      EXPECT_EQ(s.rvf(), start);
      EXPECT_TRUE(s.rt.CanRedo());
      s.rt.Redo();
      EXPECT_EQ(s.rvf(), changed);
      // A style that does change leaves nothing to redo.
      s.rt.Undo();
      if (where == kOpenCell && s.t->CellEditor()) s.t->CellEditor()->SelectAll();
      if (where == kSelectedCells) s.t->Select(0, 0, 1, 1);
      s.rt.ApplyParaStyle(1);
      EXPECT_FALSE(s.rt.CanRedo());
    }
}
