// Paste, its undo and its redo lay out again only the paragraphs around the
// pasted items and move the lines after them: every line must stand where a
// full layout puts it, in plain text, in numbered lists and around tables,
// and undoing must give back the very lines the document had before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichText.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/layout/DLines.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Where every line, every table cell and the document's edges stand.
struct Layout {
  std::vector<std::array<int, 10>> lines;
  std::vector<std::array<int, 5>> cells;  // item, left, top, width, height; then the cell's lines
  std::vector<int> firstLines;            // each item's first draw item
  int height = 0, width = 0;

  static Layout Of(const TCustomRVFormattedData& d) {
    Layout l;
    for (int i = 0; i < d.DrawItems.Count(); ++i) {
      const TRVDrawLineInfo* di = d.DrawItems.GetItem(i);
      l.lines.push_back({di->ItemNo, di->Offs, di->Length, di->Left, di->Top, di->Width, di->Height, di->LineGap,
                         di->SpaceBefore, di->FromNewLine ? 1 : 0});
    }
    for (int i = 0; i < d.ItemCount(); ++i) {
      l.firstLines.push_back(d.GetItem(i)->DrawItemNo);
      if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(d.GetItem(i)))
        for (int r = 0; r < t->RowCount(); ++r)
          for (int c = 0; c < t->ColCount(); ++c)
            if (const TRVTableCellData* cell = t->GetCell(r, c)) {
              l.cells.push_back({i, cell->Left(), cell->Top(), cell->Width(), cell->Height});
              for (int k = 0; k < cell->DrawItems.Count(); ++k) {
                const TRVDrawLineInfo* di = cell->DrawItems.GetItem(k);
                l.cells.push_back({di->ItemNo, di->Left, di->Top, di->Width, di->Height});
              }
            }
    }
    l.height = d.DocumentHeight;
    l.width = d.DocumentWidth;
    return l;
  }

  // The first difference from another layout; empty when there is none.
  std::string Diff(const Layout& want) const {
    std::ostringstream out;
    const auto line = [](const std::array<int, 10>& a) {
      std::ostringstream s;
      s << "item " << a[0] << " offs " << a[1] << " len " << a[2] << " left " << a[3] << " top " << a[4] << " width "
        << a[5] << " height " << a[6] << " gap " << a[7];
      return s.str();
    };
    for (size_t i = 0; i < lines.size() && i < want.lines.size(); ++i)
      if (lines[i] != want.lines[i]) {
        out << "draw item " << i << ": " << line(lines[i]) << " instead of " << line(want.lines[i]) << "; ";
        break;
      }
    if (lines.size() != want.lines.size())
      out << lines.size() << " draw items instead of " << want.lines.size() << "; ";
    if (cells != want.cells) out << "table cells differ; ";
    if (firstLines != want.firstLines) out << "items name other first draw items; ";
    if (height != want.height) out << "document height " << height << " instead of " << want.height << "; ";
    if (width != want.width) out << "document width " << width << " instead of " << want.width << "; ";
    return out.str();
  }
};

// Words that wrap at the editor's width; each paragraph a plain and a bold item.
const char* const kWords[] = {"layout", "of", "the", "lines", "after", "an", "edit", "moves", "down",
                              "or", "up", "by", "what", "changed", "above", "them"};

// Plain paragraphs; numbered ones (some on the second level); tables between
// paragraphs; a list of nine and one of ninety-nine items, whose last
// numbers grow by a digit with one more item; several lists after one
// another: narrow and wide markers, bullets, second levels, a restarted
// list, and numbered paragraphs in table cells (cells number their own).
enum DocKind { Plain, Lists, Tables, NineItems, NinetyNineItems, SeveralLists };

// The list style the sheet adds: numbers whose indent leaves room for
// three digits, so that their markers keep their size.
constexpr int kWideList = 2;

struct UndoEditor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  // What each layout since the last clear reported: first item, last item, partial.
  std::vector<std::array<int, 3>> formatted;
  int w = 0;

  explicit UndoEditor(DocKind kind) {
    TRVListInfo* wide = style->ListStyles().Add();
    TRVListLevel* level = wide->Levels.Add();
    level->ListType = rvlstDecimal;
    level->FormatString = "(%0:s)";
    level->LeftIndent = 40;
    level->FirstIndent = 0;
    rt.SetStyle(style.get());
    rt.resize(420, 300);
    rt.OnFormatted = [this](TCustomRichText*, int first, int last, bool partial) {
      formatted.push_back({first, last, partial ? 1 : 0});
    };
    for (int p = 0; p < 40 && kind <= Tables; ++p) {
      // Numbered paragraphs, some on the second level, past number 9 so widths change.
      if (kind == Lists && p % 3 != 2) para(p, 0, p % 7 == 3 ? 1 : 0);
      else para(p);
      if (kind == Tables && p % 8 == 4) table(p, -1);
    }
    if (kind == NineItems || kind == NinetyNineItems) {
      const int items = kind == NineItems ? 9 : 99;
      for (int p = 0; p < 3; ++p) para(p);
      for (int p = 0; p < items; ++p) para(p, 0);
      for (int p = 0; p < 5; ++p) para(p);
    }
    if (kind == SeveralLists) {
      for (int p = 0; p < 4; ++p) para(p);
      for (int p = 0; p < 6; ++p) para(p, 0, p == 3 ? 1 : 0);
      for (int p = 0; p < 6; ++p) para(p, kWideList);
      para(0);
      for (int p = 0; p < 3; ++p) para(p, 1);
      // The first list goes on and starts again from 7; tables hold lists of their own.
      for (int p = 0; p < 4; ++p) para(p, 0, p == 3 ? 1 : 0, p == 1, 7);
      table(3, 0);
      for (int p = 0; p < 5; ++p) para(p, 0, p == 2 ? 1 : 0);
      table(5, kWideList);
      for (int p = 0; p < 3; ++p) para(p);
    }
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  // Words that wrap at the editor's width: a plain and a bold item, after
  // a marker of listNo on level when listNo >= 0.
  void para(int p, int listNo = -1, int level = 0, bool restart = false, int startFrom = 1) {
    TRVEditRVData& d = *rt.RVData();
    QByteArray a, b;
    for (int i = 0; i < 9 + p % 5; ++i) a += QByteArray(kWords[(w++ * 7) % 16]) + ' ';
    for (int i = 0; i < 3; ++i) b += QByteArray(kWords[(w++ * 5) % 16]) + ' ';
    if (listNo >= 0) {
      d.SetParaListMarker(-1, listNo, restart, 0, startFrom, level);
      d.AddTextItem(a, 0, -1);
    } else {
      d.AddTextItem(a, 0, p % 4 == 1 ? 1 : 0);
    }
    d.AddTextItem(b, 1, -1);
  }
  // A 2x2 table of words; with listNo >= 0 the diagonal cells hold two numbered paragraphs.
  void table(int p, int listNo) {
    TRVEditRVData& d = *rt.RVData();
    auto* t = new TRVTableItemInfo(2, 2, &d);
    d.AppendItem("", t);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem(QByteArray(kWords[(r * 2 + c + p) % 16]), 0, 0);
        if (r == c) cell->AddTextItem(QByteArray("a longer cell line"), 1, 0);
        if (r == c && listNo >= 0)
          for (int i = 0; i < 2; ++i) {
            cell->SetParaListMarker(-1, listNo, false, 0, 1, 0);
            cell->AddTextItem(QByteArray("numbered in a cell"), 0, -1);
          }
      }
  }
  TRVEditRVData& d() { return *rt.RVData(); }
  void key(int k, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(&rt, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(&rt, &release);
    QApplication::processEvents();
  }
  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  // How the lines differ from what a full layout of the same items gives,
  // and from the layout of the same document read afresh (tables lay out
  // their cells then, and the list numbers are counted anew).
  std::string DiffFromFullLayout() {
    const Layout now = Layout::Of(d());
    TRichTextEdit fresh;
    fresh.SetStyle(style.get());
    fresh.resize(rt.size());
    if (!fresh.LoadRVF(rvf())) return "the document does not read back";
    fresh.show();
    fresh.Format();
    const std::string afresh = now.Diff(Layout::Of(*fresh.RVData()));
    if (!afresh.empty()) return "read afresh: " + afresh;
    const int ci = d().GetCaretItemNo(), co = d().GetCaretItemOffs();
    d().Format();
    const Layout full = Layout::Of(d());
    d().SetCaretAtItem(ci, co, true);
    return now.Diff(full);
  }
  // The first and the last item of the paragraph that holds itemNo.
  int ParaStart(int itemNo) {
    while (itemNo > 0 && !d().IsParaStart(itemNo)) --itemNo;
    return itemNo;
  }
  int ParaEnd(int itemNo) {
    while (itemNo + 1 < d().ItemCount() && !d().IsParaStart(itemNo + 1)) ++itemNo;
    return itemNo;
  }
};

// A clipboard document with a numbered paragraph, a table and plain lines.
QByteArray ClipboardDocument() {
  UndoEditor src(Plain);
  TRVEditRVData& d = src.d();
  d.Clear();
  d.SetParaListMarker(-1, 0, false, 0, 1, 0);
  d.AddTextItem("pasted list paragraph", 0, -1);
  auto* t = new TRVTableItemInfo(1, 2, &d);
  d.AppendItem("", t);
  t->GetCell(0, 0)->Clear();
  t->GetCell(0, 0)->AddTextItem("cell", 0, 0);
  for (int p = 0; p < 30; ++p) {
    d.AddTextItem(QByteArray("pasted line ") + QByteArray::number(p) + " with words that wrap at this width", 0, 0);
    d.AddTextItem("bold", 1, -1);
  }
  QByteArray rvf;
  src.rt.SaveRVF(rvf, false);
  return TCustomRichText::RVFToClipboardBytes(rvf);
}

QString ManyLines() {
  QString s;
  for (int i = 0; i < 150; ++i)
    s += QStringLiteral("line %1 of the pasted text, long enough to wrap once or twice at this width\n").arg(i);
  return s + QStringLiteral("and the last line joins the paragraph it lands in");
}

// What a paste brings: a document, many lines of text, or one line more.
enum Clip { Document, ManyLinesOfText, OneMoreLine };

TEST(RVUndoLayout, PasteUndoAndRedoLayOutOnlyAroundThePasteAndMoveTheLinesAfterIt) {
  const QByteArray clipRVF = ClipboardDocument();
  ASSERT_FALSE(clipRVF.isEmpty());
  const struct {
    const char* name;
    DocKind doc;
    Clip clip;
    int item, offs;  // the caret; item -1: the last item's end
    // Whether list markers after the paste may change their size (more
    // digits); when not, nothing after the paste is laid out again.
    bool markersGrow;
  } cases[] = {
      {"text into the first item of a middle paragraph", Plain, ManyLinesOfText, 30, 2, false},
      {"text into the bold item of a middle paragraph", Plain, ManyLinesOfText, 31, 4, false},
      {"text at the start of a paragraph", Plain, ManyLinesOfText, 40, 0, false},
      {"text at the start of the document", Plain, ManyLinesOfText, 0, 0, false},
      {"text at the end of the document", Plain, ManyLinesOfText, -1, 0, false},
      {"a document into a plain paragraph", Plain, Document, 30, 3, false},
      {"text into a numbered paragraph", Lists, ManyLinesOfText, 31, 3, true},
      {"a document with numbering into a numbered paragraph", Lists, Document, 31, 2, true},
      {"a document after the last numbered paragraph", Lists, Document, -1, 0, false},
      {"text before a table", Tables, ManyLinesOfText, 20, 2, false},
      {"a document with a table between tables", Tables, Document, 40, 1, false},
      // Items 0-8 are three plain paragraphs; the list's first item is 9 (marker), 10, 11.
      {"a line into the first of nine items: the ninth becomes 10", NineItems, OneMoreLine, 10, 3, true},
      {"a line into the first of 99 items: the last becomes 100", NinetyNineItems, OneMoreLine, 10, 3, true},
      {"a line into the second level of the first list", SeveralLists, OneMoreLine, 22, 2, true},
      {"text into the first list, before the others and the tables", SeveralLists, ManyLinesOfText, 13, 3, true},
      {"a line into the wide list, whose markers keep their size", SeveralLists, OneMoreLine, 31, 2, false},
      {"a document with numbering before all the lists", SeveralLists, Document, 4, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UndoEditor e(c.doc);
    const int item = c.item < 0 ? e.d().ItemCount() - 1 : c.item;
    ASSERT_LT(item, e.d().ItemCount());
    ASSERT_GE(e.d().GetItem(item)->StyleNo, 0) << "the caret goes into text";
    const int offs = c.item < 0 ? e.d().GetOffsAfterItem(item) : c.offs;
    // Only the caret's paragraph and its neighbours need laying out again,
    // and paragraphs whose list marker changed its size.
    const int firstTouched = e.ParaStart(std::max(0, e.ParaStart(item) - 1));
    const int lastTouched = e.ParaEnd(std::min(e.d().ItemCount() - 1, e.ParaEnd(item) + 1));
    // Checks what a step laid out (taken before a full layout to compare with).
    const auto checkLaidOut = [&](const char* step, const std::vector<std::array<int, 3>>& formatted,
                                  int lastAround) {
      ASSERT_FALSE(formatted.empty()) << step;
      int beyond = 0;
      for (const auto& f : formatted) {
        EXPECT_EQ(f[2], 1) << step << " laid out the whole document";
        EXPECT_GE(f[0], firstTouched) << step << " laid out lines above the paste";
        if (lastAround >= 0 && f[1] <= lastAround) continue;
        if (f[0] <= lastAround) {
          ADD_FAILURE() << step << " laid out items " << f[0] << "-" << f[1] << " past the paste";
          continue;
        }
        // Past the paste: one list paragraph at a time (table cells number lists of their own).
        ++beyond;
        EXPECT_EQ(e.d().GetItem(f[0])->StyleNo, rvsListMarker)
            << step << " laid out items " << f[0] << "-" << f[1] << " that hold no list marker";
        EXPECT_EQ(f[0], e.ParaStart(f[0])) << step;
        EXPECT_EQ(f[1], e.ParaEnd(f[0])) << step << " laid out more than one paragraph past the paste";
      }
      if (!c.markersGrow) {
        EXPECT_EQ(beyond, 0) << step << " laid out paragraphs past the paste";
      }
    };
    const Layout before = Layout::Of(e.d());
    ASSERT_EQ(e.DiffFromFullLayout(), "");
    const QByteArray startRVF = e.rvf();
    const int startCount = e.d().ItemCount();

    QMimeData clip;
    if (c.clip == Document) clip.setData(QLatin1String(kRVFMimeType), clipRVF);
    else if (c.clip == ManyLinesOfText) clip.setText(ManyLines());
    else clip.setText(QStringLiteral("one more line\nand"));
    TCustomRichTextEdit::ClipboardOverride = &clip;
    e.rt.SetSelectionBounds(item, offs, item, offs);
    e.formatted.clear();
    e.key(Qt::Key_V, Qt::ControlModifier);
    TCustomRichTextEdit::ClipboardOverride = nullptr;
    ASSERT_GT(e.d().ItemCount(), startCount + (c.clip == OneMoreLine ? 0 : 30));
    const int pastedItems = e.d().ItemCount() - startCount;
    const QByteArray pastedRVF = e.rvf();
    // The layouts around the paste end at most where the paste's items end.
    checkLaidOut("the paste", e.formatted, lastTouched + pastedItems);
    EXPECT_EQ(e.DiffFromFullLayout(), "") << "after the paste";

    // Twice: the second round starts from layouts made by the undo and redo themselves.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "first undo" : "second undo");
      e.formatted.clear();
      e.key(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(e.rvf(), startRVF);
      EXPECT_EQ(Layout::Of(e.d()).Diff(before), "") << "after the undo";
      checkLaidOut("the undo", e.formatted, lastTouched);

      e.formatted.clear();
      e.key(Qt::Key_Y, Qt::ControlModifier);
      EXPECT_EQ(e.rvf(), pastedRVF);
      checkLaidOut("the redo", e.formatted, lastTouched + pastedItems);
      EXPECT_EQ(e.DiffFromFullLayout(), "") << "after the redo";
    }
  }
}

}  // namespace
