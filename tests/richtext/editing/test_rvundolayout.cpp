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
  std::vector<std::array<int, 5>> cells;  // item, left, top, width, height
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
            if (const TRVTableCellData* cell = t->GetCell(r, c))
              l.cells.push_back({i, cell->Left, cell->Top, cell->Width, cell->Height});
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

enum DocKind { Plain, Lists, Tables };

struct UndoEditor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  // What each layout since the last clear reported: first item, last item, partial.
  std::vector<std::array<int, 3>> formatted;

  explicit UndoEditor(DocKind kind) {
    rt.SetStyle(style.get());
    rt.resize(420, 300);
    rt.OnFormatted = [this](TCustomRichText*, int first, int last, bool partial) {
      formatted.push_back({first, last, partial ? 1 : 0});
    };
    TRVEditRVData& d = *rt.RVData();
    int w = 0;
    for (int p = 0; p < 40; ++p) {
      QByteArray a, b;
      for (int i = 0; i < 9 + p % 5; ++i) a += QByteArray(kWords[(w++ * 7) % 16]) + ' ';
      for (int i = 0; i < 3; ++i) b += QByteArray(kWords[(w++ * 5) % 16]) + ' ';
      if (kind == Lists && p % 3 != 2) {
        // Numbered paragraphs, some on the second level, past number 9 so widths change.
        d.SetParaListMarker(-1, 0, false, 0, 1, p % 7 == 3 ? 1 : 0);
        d.AddTextItem(a, 0, -1);
      } else {
        d.AddTextItem(a, 0, p % 4 == 1 ? 1 : 0);
      }
      d.AddTextItem(b, 1, -1);
      if (kind == Tables && p % 8 == 4) {
        auto* t = new TRVTableItemInfo(2, 2, &d);
        d.AppendItem("", t);
        for (int r = 0; r < 2; ++r)
          for (int c = 0; c < 2; ++c) {
            TRVTableCellData* cell = t->GetCell(r, c);
            cell->Clear();
            cell->AddTextItem(QByteArray(kWords[(r * 2 + c + p) % 16]), 0, 0);
            if (r == c) cell->AddTextItem(QByteArray("a longer cell line"), 1, 0);
          }
      }
    }
    rt.show();
    rt.Format();
    QApplication::processEvents();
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
  // How the lines differ from what a full layout of the same items gives.
  std::string DiffFromFullLayout() {
    const Layout now = Layout::Of(d());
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

TEST(RVUndoLayout, PasteUndoAndRedoLayOutOnlyAroundThePasteAndMoveTheLinesAfterIt) {
  const QByteArray clipRVF = ClipboardDocument();
  ASSERT_FALSE(clipRVF.isEmpty());
  const struct {
    const char* name;
    DocKind doc;
    bool rvf;        // the clipboard holds a document, else lines of text
    int item, offs;  // the caret; item -1: the last item's end
  } cases[] = {
      {"text into the first item of a middle paragraph", Plain, false, 30, 2},
      {"text into the bold item of a middle paragraph", Plain, false, 31, 4},
      {"text at the start of a paragraph", Plain, false, 40, 0},
      {"text at the start of the document", Plain, false, 0, 0},
      {"text at the end of the document", Plain, false, -1, 0},
      {"a document into a plain paragraph", Plain, true, 30, 3},
      {"text into a numbered paragraph", Lists, false, 31, 3},
      {"a document with numbering into a numbered paragraph", Lists, true, 31, 2},
      {"a document after the last numbered paragraph", Lists, true, -1, 0},
      {"text before a table", Tables, false, 20, 2},
      {"a document with a table between tables", Tables, true, 40, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UndoEditor e(c.doc);
    const int item = c.item < 0 ? e.d().ItemCount() - 1 : c.item;
    ASSERT_LT(item, e.d().ItemCount());
    const int offs = c.item < 0 ? e.d().GetOffsAfterItem(item) : c.offs;
    const bool numbered = c.doc == Lists;
    // Only the caret's paragraph and its neighbours need laying out again.
    const int firstTouched = e.ParaStart(std::max(0, e.ParaStart(item) - 1));
    const int lastTouched = e.ParaEnd(std::min(e.d().ItemCount() - 1, e.ParaEnd(item) + 1));
    const Layout before = Layout::Of(e.d());
    ASSERT_EQ(e.DiffFromFullLayout(), "");
    const QByteArray startRVF = e.rvf();
    const int startCount = e.d().ItemCount();

    QMimeData clip;
    if (c.rvf) clip.setData(QLatin1String(kRVFMimeType), clipRVF);
    else clip.setText(ManyLines());
    TCustomRichTextEdit::ClipboardOverride = &clip;
    e.rt.SetSelectionBounds(item, offs, item, offs);
    e.key(Qt::Key_V, Qt::ControlModifier);
    TCustomRichTextEdit::ClipboardOverride = nullptr;
    ASSERT_GT(e.d().ItemCount(), startCount + 30);
    const QByteArray pastedRVF = e.rvf();
    EXPECT_EQ(e.DiffFromFullLayout(), "") << "after the paste";

    // Twice: the second round starts from layouts made by the undo and redo themselves.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "first undo" : "second undo");
      e.formatted.clear();
      e.key(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(e.rvf(), startRVF);
      EXPECT_EQ(Layout::Of(e.d()).Diff(before), "") << "after the undo";
      ASSERT_FALSE(e.formatted.empty());
      for (const auto& f : e.formatted) {
        EXPECT_EQ(f[2], 1) << "the undo laid out the whole document";
        EXPECT_GE(f[0], firstTouched) << "the undo laid out lines above the paste";
        // Numbering that changed lays out the numbered paragraphs after it.
        if (!numbered) {
          EXPECT_LE(f[1], lastTouched) << "the undo laid out lines below the paste";
        }
      }

      e.formatted.clear();
      e.key(Qt::Key_Y, Qt::ControlModifier);
      const auto redone = e.formatted;
      EXPECT_EQ(e.rvf(), pastedRVF);
      EXPECT_EQ(e.DiffFromFullLayout(), "") << "after the redo";
      ASSERT_FALSE(redone.empty());
      for (const auto& f : redone) {
        EXPECT_EQ(f[2], 1) << "the redo laid out the whole document";
        EXPECT_GE(f[0], firstTouched) << "the redo laid out lines above the paste";
      }
    }
  }
}

}  // namespace
