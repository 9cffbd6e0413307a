// The mouse in big tables of the text-box editor window, driven through the
// window with real mouse and key events: a click in a cell that is in view
// leaves the view where it was, selects nothing and puts the caret at the
// point, so the next letter lands there; a drag selects; the cell editor
// stands over its cell and the window shows what a fresh repaint shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <QHash>
#include <QScrollBar>

#include <climits>
#include <functional>
#include <optional>
#include <random>

#include "common/SeedRange.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;


namespace {

QString cellText(int r, int c) { return QStringLiteral("%1.%2").arg(r).arg(c); }

// Compared as strings for readable failures.
std::string str(const QString& s) { return s.toStdString(); }
std::string str(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }
std::string str(const QRect& r) {
  return str(r.topLeft()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

// The window at 1000x700, shown, holding a rows x cols table whose cells
// read "row.column"; the first cell is edited, as when the window opens.
struct BigTableWindow {
  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  std::shared_ptr<TXMLWebComponent> component;
  TfrmEditorText* w = nullptr;
  TRVTableItemInfo* t = nullptr;
  int oldDoubleClick = 0;

  using Dress = std::function<void(TRVTableItemInfo&, TRVStyle&)>;
  BigTableWindow(int rows, int cols, int width, const Dress& dress = {}) {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    old = setMessageService(std::move(m));
    InitPaths();
    ResetSettingsToDefaults();
    QFile::remove(SettingsFileName());
    site.NewSite();
    // A steady caret: what is painted does not change between two looks.
    QApplication::setCursorFlashTime(0);
    // No two clicks of a walk make a double click, however fast the machine:
    // QTest stamps a press at least half a second after the last release,
    // longer than this.
    oldDoubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
    component = site.GetPageAt(0)->NewComponent(ckTable);
    w = TfrmEditorText::Instance();
    AttachTableCommands(*w);
    w->SetTableMode(true);
    w->LoadFromComponent(component.get());
    w->resize(1000, 700);
    TRVEditRVData& doc = *w->rvEditor->RVData();
    EXPECT_TRUE(InsertNewTable(doc, cols, rows, width));
    t = &tableOf(*w);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem(cellText(r, c).toLatin1(), 0, 0);
      }
    if (dress) dress(*t, *w->rvEditor->Style());
    t->Changed();
    w->rvEditor->Format();
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    StartEditingTable(*w);
    settle();
  }
  ~BigTableWindow() {
    TfrmEditorText::DestroyInstance();
    QApplication::setCursorFlashTime(1000);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(oldDoubleClick);
    setMessageService(std::move(old));
  }

  TCustomRichTextEdit& view() const { return *w->rvEditor; }
  TRVEditRVData& doc() const { return *w->rvEditor->RVData(); }
  QPoint scroll() const { return {view().HPos(), view().VPos()}; }

  // A cell's box (inside its border) in the view's client area.
  QRect cellInView(int r, int c) const {
    int no = 0, left = 0, top = 0;
    EXPECT_TRUE(doc().GetItemPlace(t, no, left, top));
    const TRVTableCellData* cell = t->GetCell(r, c);
    return QRect(left + cell->Left() - doc().GetHOffs(), top + cell->Top() - doc().GetVOffs(), cell->Width(),
                 cell->Height);
  }
  // Where the cell's text starts, in the view's client area.
  QRect contentInView(int r, int c) const {
    const int p = t->CellPadding;
    return cellInView(r, c).adjusted(p, p, -p, -p);
  }
  QPoint middleOf(int r, int c) const {
    const QRect box = contentInView(r, c);
    const TCustomRVFormattedData& d = t->LayoutData(*t->GetCell(r, c));
    // The middle of the cell's text line, across the cell's width.
    int h = box.height();
    if (d.DrawItems.Count() > 0) h = std::min(h, d.DrawItems.GetItem(0)->Height);
    return {box.left() + box.width() / 2, box.top() + h / 2};
  }
  QRect viewRect() const { return view().viewport()->rect(); }

  QWindow* window() const { return w->windowHandle(); }
  QPoint inWindow(QPoint p) const { return view().viewport()->mapTo(w, p); }

  // Real mouse events, as the window system sends them.
  void click(QPoint p) const {
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, inWindow(p));
    settle();
  }
  void drag(QPoint from, QPoint to) const {
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, inWindow(from));
    QTest::mouseMove(window(), inWindow((from + to) / 2));
    QTest::mouseMove(window(), inWindow(to));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, inWindow(to));
    settle();
  }
  void type(const QString& text) const {
    for (const QChar ch : text) QTest::keyClick(window(), ch.toLatin1());
    settle();
  }

  // The edited cell's text, or the cell's own.
  QString textOf(int r, int c) const {
    const TCustomRVData& d = t->LayoutData(*t->GetCell(r, c));
    QString s;
    for (int i = 0; i < d.ItemCount(); ++i) s += QString::fromLatin1(d.GetItemTextRaw(i));
    return s;
  }
  // What the window shows against what it would show painted afresh.
  QString staleParts() const {
    // The view with the cell editors in it, as on the screen and painted now.
    QWidget* vp = view().viewport();
    const QPoint at = vp->mapTo(w, QPoint(0, 0));
    const QImage shown = w->screen()
                             ->grabWindow(w->winId(), at.x(), at.y(), vp->width(), vp->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size()) return QStringLiteral("sizes differ");
    QRect diff;
    for (int y = 0; y < shown.height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(fresh.constScanLine(y));
      for (int x = 0; x < shown.width(); ++x)
        if (a[x] != b[x]) diff |= QRect(x, y, 1, 1);
    }
    if (diff.isNull()) return {};
    return QStringLiteral("shown differs from a repaint in %1,%2 %3x%4")
        .arg(diff.x())
        .arg(diff.y())
        .arg(diff.width())
        .arg(diff.height());
  }
};

}  // namespace

// A click (press and release at one point) in the middle of a cell wholly in
// view, with the view at its top left, then a letter.
TEST(TableWindowMouse, AClickInAWideTableScrollsNothingAndTheLetterLandsInTheCell) {
  BigTableWindow f(300, 30, 1200);
  ASSERT_GT(f.t->Formatting.Width, f.viewRect().width()) << "the table is wider than the view";
  struct Case {
    int r, c;
    char letter;
  };
  const Case cases[] = {{5, 9, 'Y'}, {3, 7, 'Q'}, {12, 11, 'X'}, {2, 13, 'V'}, {10, 9, 'J'}};
  for (const Case& k : cases) {
    SCOPED_TRACE(cellText(k.r, k.c).toStdString());
    f.view().SetHPos(0);
    f.view().SetVPos(0, true);
    settle();
    ASSERT_TRUE(f.viewRect().contains(f.cellInView(k.r, k.c)));
    const QPoint before = f.scroll();
    f.click(f.middleOf(k.r, k.c));
    EXPECT_EQ(str(f.scroll()), str(before)) << "the view moved";
    TRVTableInplaceEdit* ed = f.t->CellEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(str(QPoint(ed->Row(), ed->Col())), str(QPoint(k.r, k.c)));
    EXPECT_FALSE(ed->RVData()->SelectionExists()) << "text is selected";
    EXPECT_FALSE(f.t->State & rvtsSelExists) << "cells are selected";
    EXPECT_EQ(str(ed->geometry()), str(f.contentInView(k.r, k.c))) << "the editor is not over its cell";
    EXPECT_EQ(str(f.staleParts()), "");
    const int caret = ed->RVData()->GetCaretItemOffs();
    f.type(QString(QChar::fromLatin1(k.letter)));
    QString want = cellText(k.r, k.c);
    want.insert(std::clamp(caret - 1, 0, int(want.size())), QChar::fromLatin1(k.letter));
    EXPECT_EQ(str(f.textOf(k.r, k.c)), str(want));
    EXPECT_EQ(str(f.scroll()), str(before)) << "the view moved as the letter was typed";
  }
}

// A click in the empty space right of an object taller than the view, with
// the view in the object's middle, puts the caret after the object and
// leaves the view where it was: a long narrow table in a table object, a
// tall picture in a text box. Nearer its top the view stays too while the
// object covers it, and so it does with the object's end in view.
TEST(TableWindowMouse, AClickBesideAnObjectTallerThanTheViewLeavesTheViewStill) {
  auto tallPicture = [](TfrmEditorText& w) {
    QImage img(100, 1500, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    auto graphic = std::make_unique<TRVGraphic>("TPNGObject", png);
    w.rvEditor->setFocus();
    // Lines of text after it, so that the view can stand with the
    // picture's end in it; the picture is alone in its paragraph.
    QString lines;
    for (int i = 0; i < 60; ++i) lines += QStringLiteral("\nline %1").arg(i);
    w.rvEditor->InsertTextW(lines);
    w.rvEditor->SetSelectionBounds(0, 1, 0, 1);
    ASSERT_TRUE(w.rvEditor->InsertPicture(QString(), graphic, 0));
  };
  struct Case {
    const char* what;
    bool table;
    double at;  // where the view's middle stands along the object, 0 top .. 1 bottom;
                // 2: the object's end in the view's lower half
  };
  const Case cases[] = {
      {"80x2 table, view in its middle", true, 0.5},
      {"80x2 table, view at a third", true, 0.35},
      {"100x1500 picture, view in its middle", false, 0.5},
      {"100x1500 picture, view at two thirds", false, 0.65},
      {"100x1500 picture, its end in view", false, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::optional<BigTableWindow> tableWindow;
    std::unique_ptr<MessageService> old;
    TXMLWebSite site;
    std::shared_ptr<TXMLWebComponent> component;
    TfrmEditorText* w = nullptr;
    if (k.table) {
      tableWindow.emplace(80, 2, 0);
      w = tableWindow->w;
    } else {
      old = setMessageService(std::make_unique<RecordingMessageService>());
      InitPaths();
      ResetSettingsToDefaults();
      site.NewSite();
      component = site.GetPageAt(0)->NewComponent(ckText);
      w = TfrmEditorText::Instance();
      w->SetTableMode(false);
      w->LoadFromComponent(component.get());
      w->resize(1000, 700);
      w->show();
      w->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(w));
      tallPicture(*w);
      settle();
    }
    TCustomRichTextEdit& view = *w->rvEditor;
    TRVEditRVData& doc = *view.RVData();
    // The tall object and its line in the document.
    int itemNo = -1;
    for (int i = 0; i < doc.ItemCount() && itemNo < 0; ++i)
      if (doc.GetItemStyle(i) < 0) itemNo = i;
    ASSERT_GE(itemNo, 0);
    const TRVDrawLineInfo* di = doc.DrawItems.GetItem(doc.GetItem(itemNo)->DrawItemNo);
    const int area = view.viewport()->height(), step = std::max(1, view.VSmallStep());
    ASSERT_GT(di->Height, area + 4 * step) << "the object is not taller than the view";
    // The view's middle at the chosen place of the object, in whole steps.
    const int middle = k.at > 1 ? di->Top + di->Height - area / 4 : di->Top + int(di->Height * k.at);
    view.SetVPos((middle - area / 2) / step, true);
    settle();
    const QPoint before(view.HPos(), view.VPos());
    // Right of the object, in the middle of the view.
    const QPoint at(std::min(di->Left + di->Width + 60, view.viewport()->width() - 10), area / 2);
    ASSERT_GT(at.x(), di->Left - doc.GetHOffs() + di->Width) << "no room right of the object";
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, view.viewport()->mapTo(w, at));
    settle();
    EXPECT_EQ(str(QPoint(view.HPos(), view.VPos())), str(before)) << "the view moved";
    if (tableWindow) {
      EXPECT_EQ(tableWindow->t->CellEditor(), nullptr);
    }
    EXPECT_EQ(doc.GetCaretItemNo(), itemNo);
    EXPECT_EQ(doc.GetCaretItemOffs(), 1) << "the caret is not after the object";
    if (!tableWindow) {
      TfrmEditorText::DestroyInstance();
      setMessageService(std::move(old));
    }
  }
}

namespace {

enum class Kind { Plain, Merged, Nested, Links };

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Plain: return "plain";
    case Kind::Merged: return "merged cells";
    case Kind::Nested: return "nested tables";
    case Kind::Links: return "links";
  }
  return "";
}

// A cell the walk clicks: a cell of the big table, or a cell of a table
// nested in one.
struct Target {
  int r = -1, c = -1;
  TRVTableItemInfo* inner = nullptr;
  int ir = -1, ic = -1;
  bool operator==(const Target&) const = default;
  QString name() const {
    return inner ? QStringLiteral("%1.%2/%3.%4").arg(r).arg(c).arg(ir).arg(ic) : QStringLiteral("%1.%2").arg(r).arg(c);
  }
};

// A walk through the window: real clicks on cells in view at random scroll
// positions, drags, letters, Escape and scrolling, each step checked
// against cell texts changed here directly.
struct TableWalk : BigTableWindow {
  Kind kind;
  std::mt19937 rng;
  int rows, cols;
  // The texts the cells must hold: the big table's by row and column, the
  // nested tables' by their cell in the big table.
  std::vector<QString> model;
  QHash<TRVTableItemInfo*, std::vector<QString>> innerModel;
  QHash<quint64, TRVTableItemInfo*> nestedAt;
  std::optional<Target> edited;
  QStringList log;

  TableWalk(Kind k, unsigned seed, int rows_, int cols_)
      : BigTableWindow(rows_, cols_, 1200, [k, seed](TRVTableItemInfo& t, TRVStyle& style) { dress(k, seed, t, style); }),
        kind(k),
        rng(seed),
        rows(rows_),
        cols(cols_) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        model.push_back(t->GetCell(r, c) ? textOf(r, c) : QString());
        if (const TRVTableCellData* cell = t->GetCell(r, c))
          for (int i = 0; i < cell->ItemCount(); ++i)
            if (auto* in = dynamic_cast<TRVTableItemInfo*>(cell->GetItem(i))) {
              nestedAt.insert(key(r, c), in);
              std::vector<QString>& m = innerModel[in];
              for (int ir = 0; ir < in->RowCount(); ++ir)
                for (int ic = 0; ic < in->ColCount(); ++ic) m.push_back(docText(in->LayoutData(*in->GetCell(ir, ic))));
            }
      }
    // The window opens editing the first cell.
    if (TRVTableInplaceEdit* ed = t->CellEditor()) edited = Target{ed->Row(), ed->Col()};
  }

  static quint64 key(int r, int c) { return (quint64(quint32(r)) << 32) | quint32(c); }

  // What the kinds of table hold besides "row.column" text.
  static void dress(Kind k, unsigned seed, TRVTableItemInfo& t, TRVStyle& style) {
    std::mt19937 g(seed * 7 + 1);
    if (k == Kind::Merged) {
      // Merged blocks on a coarse grid, so that none overlaps another.
      for (int r = 0; r + 3 < t.RowCount(); r += 4)
        for (int c = 0; c + 3 < t.ColCount(); c += 4)
          if (g() % 3 == 0) t.MergeCells(r + int(g() % 2), c + int(g() % 2), 1 + int(g() % 3), 1 + int(g() % 3));
    } else if (k == Kind::Nested) {
      for (int r = 0; r < t.RowCount(); r += 3)
        for (int c = int(g() % 4); c < t.ColCount(); c += 4) {
          TRVTableCellData* cell = t.GetCell(r, c);
          // The first cell, edited as the window opens, keeps its text.
          if (!cell || (r == 0 && c == 0)) continue;
          auto* in = new TRVTableItemInfo(2, 2, cell);
          in->CellPadding = 1;
          in->BorderWidth = 1;
          in->CellBorderWidth = 1;
          for (int ir = 0; ir < 2; ++ir)
            for (int ic = 0; ic < 2; ++ic) {
              in->GetCell(ir, ic)->Clear();
              in->GetCell(ir, ic)->AddTextItem(QStringLiteral("n%1%2").arg(ir).arg(ic).toLatin1(), 0, 0);
            }
          cell->Clear();
          cell->AppendItem(QByteArray(), in);
        }
    } else if (k == Kind::Links) {
      TFontInfo* link = style.TextStyles().Add();
      link->Assign(*style.TextStyles().Items(0));
      link->Jump = true;
      link->Standard = false;
      const int linkStyle = style.TextStyles().Count() - 1;
      for (int r = 0; r < t.RowCount(); ++r)
        for (int c = int(g() % 3); c < t.ColCount(); c += 3)
          if (TRVTableCellData* cell = t.GetCell(r, c)) {
            const QByteArray text = cell->GetItemTextRaw(0);
            cell->Clear();
            cell->AddTextItem(text, linkStyle, 0);
          }
    }
  }

  static QString docText(const TCustomRVData& d) {
    QString s;
    for (int i = 0; i < d.ItemCount(); ++i)
      if (d.GetItem(i)->StyleNo >= 0) s += QString::fromLatin1(d.GetItemTextRaw(i));
    return s;
  }

  int pick(int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); }

  TRVTableCellData* cellOf(const Target& x) const {
    return x.inner ? x.inner->GetCell(x.ir, x.ic) : t->GetCell(x.r, x.c);
  }
  const TCustomRVFormattedData& layoutOf(const Target& x) const {
    return x.inner ? x.inner->LayoutData(*cellOf(x)) : t->LayoutData(*cellOf(x));
  }
  QString& modelOf(const Target& x) {
    if (!x.inner) return model[size_t(x.r * cols + x.c)];
    return innerModel[x.inner][size_t(x.ir * x.inner->ColCount() + x.ic)];
  }
  // The box of the target's text (inside padding and alignment) in the view.
  QRect boxOf(const Target& x) const {
    const TRVTableCellData* outer = t->GetCell(x.r, x.c);
    const QRect o = contentInView(x.r, x.c).adjusted(0, std::max(0, outer->ContentVOffset), 0, 0);
    if (!x.inner) return o;
    const TCustomRVFormattedData& d = t->LayoutData(*outer);
    int no = 0, left = 0, top = 0;
    if (!d.GetItemPlace(x.inner, no, left, top)) return {};
    const TRVTableCellData* cell = x.inner->GetCell(x.ir, x.ic);
    const int p = x.inner->CellPadding;
    return QRect(o.left() + left + cell->Left() + p, o.top() + top + cell->Top() + p + std::max(0, cell->ContentVOffset),
                 cell->Width() - 2 * p, cell->Height - 2 * p - std::max(0, cell->ContentVOffset));
  }
  // The editor open on the target, if any.
  TRVTableInplaceEdit* editorOf(const Target& x) const {
    TRVTableInplaceEdit* ed = t->CellEditor();
    if (!ed || ed->Row() != x.r || ed->Col() != x.c) return nullptr;
    if (!x.inner) return ed;
    TRVTableInplaceEdit* in = x.inner->CellEditor();
    return in && in->Row() == x.ir && in->Col() == x.ic ? in : nullptr;
  }
  QRect editorInView(const TRVTableInplaceEdit& ed) const {
    return QRect(ed.mapTo(view().viewport(), QPoint(0, 0)), ed.size());
  }

  // A random cell wholly in view (at the nested level where there is one).
  std::optional<Target> visibleTarget() {
    const QRect area = viewRect();
    int no = 0, left = 0, top = 0;
    if (!doc().GetItemPlace(t, no, left, top)) return {};
    for (int tries = 0; tries < 200; ++tries) {
      const QPoint q(pick(0, area.width() - 1), pick(0, area.height() - 1));
      Target x;
      if (!t->GetCellAt(q.x() + doc().GetHOffs() - left, q.y() + doc().GetVOffs() - top, x.r, x.c)) continue;
      if (!area.contains(cellInView(x.r, x.c))) continue;
      if (TRVTableItemInfo* in = nestedAt.value(key(x.r, x.c))) {
        // A cell of the nested table, wherever it lies in the cell.
        x.inner = in;
        x.ir = pick(0, in->RowCount() - 1);
        x.ic = pick(0, in->ColCount() - 1);
        if (!in->GetCell(x.ir, x.ic)) continue;
      }
      if (!area.contains(boxOf(x))) continue;
      return x;
    }
    return {};
  }
  // A point on the target's first line of text.
  QPoint pointIn(const Target& x) {
    const QRect box = boxOf(x);
    const TCustomRVFormattedData& d = layoutOf(x);
    int h = box.height();
    if (d.DrawItems.Count() > 0) h = std::min(h, d.DrawItems.GetItem(0)->Height);
    return {pick(box.left() + 1, box.right() - 1), pick(box.top() + 1, box.top() + std::max(1, h - 2))};
  }

  // The stops of the caret's line (all our cells hold one line) nearest to
  // a point in the view: their distance and the caret's.
  std::pair<int, int> stopDistances(const TRVTableInplaceEdit& ed, QPoint p) const {
    TRVEditRVData* d = ed.RVData();
    const int ex = p.x() - editorInView(ed).left() + d->GetHOffs();
    auto xOf = [&](int i) {
      const TRVCharPos& cp = d->CharacterPositions[size_t(i)];
      return cp.X + cp.XShift - 1;
    };
    int best = INT_MAX;
    for (int i = 0; i < int(d->CharacterPositions.size()); ++i) best = std::min(best, std::abs(xOf(i) - ex));
    const bool caret = d->CaretOffs >= 0 && d->CaretOffs < int(d->CharacterPositions.size());
    return {best, caret ? std::abs(xOf(d->CaretOffs) - ex) : INT_MAX};
  }
  // The caret stands at the stop nearest to the point (view coordinates).
  ::testing::AssertionResult caretNearest(const TRVTableInplaceEdit& ed, QPoint p) const {
    const auto [best, got] = stopDistances(ed, p);
    if (got > best + 1)
      return ::testing::AssertionFailure() << "the caret is " << got << " px from the click, a stop is " << best;
    return ::testing::AssertionSuccess();
  }
  // The text position of an item position in the target's document.
  static int textPos(const TCustomRVData& d, int itemNo, int offs) {
    int pos = 0;
    for (int i = 0; i < itemNo; ++i)
      if (d.GetItem(i)->StyleNo >= 0) pos += d.ItemLength(i);
    return pos + std::max(0, offs - d.GetOffsBeforeItem(itemNo));
  }

  // Checks after a click or a drag in one cell.
  void checkOpen(const Target& x, QPoint scrollBefore, std::optional<QPoint> at, bool selected) {
    EXPECT_EQ(str(scroll()), str(scrollBefore)) << "the view moved";
    TRVTableInplaceEdit* ed = editorOf(x);
    ASSERT_NE(ed, nullptr) << "no editor on the clicked cell";
    EXPECT_EQ(ed->RVData()->SelectionExists(), selected) << "selected text";
    EXPECT_FALSE(t->State & rvtsSelExists) << "cells are selected";
    if (x.inner) {
      EXPECT_FALSE(x.inner->State & rvtsSelExists) << "nested cells are selected";
    }
    EXPECT_EQ(str(editorInView(*ed)), str(boxOf(x))) << "the editor is not over its cell";
    if (at) {
      EXPECT_TRUE(caretNearest(*ed, *at));
    }
    EXPECT_EQ(QApplication::focusWidget(), ed) << "the keys go elsewhere";
  }

  void stepClick() {
    const std::optional<Target> x = visibleTarget();
    if (!x) return;
    const QPoint p = pointIn(*x), before = scroll();
    log << "click " + x->name();
    click(p);
    checkOpen(*x, before, p, false);
    edited = x;
  }
  void stepDragInCell() {
    const std::optional<Target> x = visibleTarget();
    if (!x) return;
    const QPoint a = pointIn(*x);
    const QPoint b(pick(boxOf(*x).left() + 1, boxOf(*x).right() - 1), a.y());
    const QPoint before = scroll();
    log << "drag in " + x->name();
    drag(a, b);
    TRVTableInplaceEdit* ed = editorOf(*x);
    ASSERT_NE(ed, nullptr) << "no editor on the cell dragged in";
    // Text is selected when the two ends are nearest to different stops
    // (the selection may then grow to whole words).
    const int nearA = stopDistances(*ed, a).first, nearB = stopDistances(*ed, b).first;
    const bool apart = std::abs((a.x() - b.x())) > nearA + nearB + 1;
    checkOpen(*x, before, std::nullopt, ed->RVData()->SelectionExists());
    if (apart) {
      EXPECT_TRUE(ed->RVData()->SelectionExists()) << "a drag selected nothing";
    } else if (a == b) {
      EXPECT_FALSE(ed->RVData()->SelectionExists());
    }
    edited = x;
  }
  void stepDragAcross() {
    const std::optional<Target> x = visibleTarget(), y = visibleTarget();
    if (!x || !y || x->inner || y->inner || (x->r == y->r && x->c == y->c)) return;
    int mr, mc;
    if (t->Rows.GetCoveringCell(y->r, y->c, mr, mc) == t->Rows.GetCoveringCell(x->r, x->c, mr, mc)) return;
    const QPoint before = scroll();
    log << "drag from " + x->name() + " to " + y->name();
    drag(pointIn(*x), pointIn(*y));
    EXPECT_EQ(str(scroll()), str(before)) << "the view moved";
    EXPECT_TRUE(t->State & rvtsSelExists) << "no cells selected";
    EXPECT_TRUE(t->IsCellSelected(x->r, x->c) && t->IsCellSelected(y->r, y->c)) << "not the cells dragged over";
    edited.reset();
  }
  void stepType() {
    const QChar letter = QChar::fromLatin1(char('A' + pick(0, 25)));
    log << QStringLiteral("type %1").arg(letter);
    const QPoint before = scroll();
    if ((!edited || !editorOf(*edited)) && (t->State & rvtsSelExists)) {
      // Cells selected: the letter takes their place, in the first of them,
      // which opens. Tables nested in them go with their text.
      const std::vector<std::pair<int, int>> cells = t->SelectedCells();
      for (const auto& [r, c] : cells) {
        model[size_t(r * cols + c)].clear();
        if (TRVTableItemInfo* in = nestedAt.take(key(r, c))) innerModel.remove(in);
      }
      const Target first{cells.front().first, cells.front().second};
      modelOf(first) = letter;
      type(QString(letter));
      edited = first;
      ASSERT_NE(editorOf(first), nullptr) << "the letter opened no cell";
      EXPECT_EQ(str(docText(layoutOf(first))), str(QString(letter)));
      return;
    }
    if (!edited || !editorOf(*edited)) {
      // No cell open: the letter lands nowhere.
      type(QString(letter));
      return;
    }
    const Target x = *edited;
    TRVEditRVData* d = editorOf(x)->RVData();
    int sNo, sOffs, eNo, eOffs;
    d->GetSelectionBounds(sNo, sOffs, eNo, eOffs, true);
    int from, to;
    if (d->SelectionExists()) {
      from = textPos(*d, sNo, sOffs);
      to = textPos(*d, eNo, eOffs);
    } else {
      from = to = textPos(*d, d->GetCaretItemNo(), d->GetCaretItemOffs());
    }
    QString& m = modelOf(x);
    m = m.left(from) + letter + m.mid(to);
    const bool shown = caretInView(*editorOf(x));
    type(QString(letter));
    EXPECT_EQ(str(docText(layoutOf(x))), str(m)) << "in " << x.name().toStdString();
    // The view follows the caret only when it is out of view.
    if (shown) {
      EXPECT_EQ(str(scroll()), str(before)) << "the view moved as a letter was typed";
    }
    TRVTableInplaceEdit* ed = editorOf(x);
    ASSERT_NE(ed, nullptr) << "the cell closed as a letter was typed";
    EXPECT_TRUE(caretInView(*ed)) << "the letter typed is out of view";
  }
  bool caretInView(const TRVTableInplaceEdit& ed) const {
    const TRVEditRVData* d = ed.RVData();
    const QPoint at = editorInView(ed).topLeft() + QPoint(d->CaretX - d->GetHOffs(), d->CaretY - d->GetVOffs());
    return viewRect().contains(QRect(at, QSize(1, std::max(1, d->CaretHeight))));
  }
  void stepEscape() {
    log << "Escape";
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(w->isVisible()) << "Escape did not close the window";
    // Shown again as it was, as the window is when opened on the same table.
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    settle();
  }
  void stepScroll() {
    QScrollBar* h = view().horizontalScrollBar();
    QScrollBar* v = view().verticalScrollBar();
    const int hv = pick(0, h->maximum()), vv = pick(0, std::min(v->maximum(), 3000));
    log << QStringLiteral("scroll to %1,%2").arg(hv).arg(vv);
    h->setValue(hv);
    v->setValue(vv);
    settle();
    TRVTableInplaceEdit* ed = edited ? editorOf(*edited) : nullptr;
    if (ed) {
      EXPECT_EQ(str(editorInView(*ed)), str(boxOf(*edited))) << "the editor did not move with its cell";
    }
  }
  void checkAllTexts() {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        if (t->GetCell(r, c) && !nestedAt.contains(key(r, c))) {
          ASSERT_EQ(str(textOf(r, c)), str(model[size_t(r * cols + c)])) << "cell " << r << "." << c;
        }
    for (auto it = innerModel.cbegin(); it != innerModel.cend(); ++it) {
      TRVTableItemInfo* in = it.key();
      for (int ir = 0; ir < in->RowCount(); ++ir)
        for (int ic = 0; ic < in->ColCount(); ++ic)
          ASSERT_EQ(str(docText(in->LayoutData(*in->GetCell(ir, ic)))), str(it.value()[size_t(ir * in->ColCount() + ic)]));
    }
  }

  void run(int steps) {
    for (int i = 0; i < steps && !::testing::Test::HasFailure(); ++i) {
      const int roll = pick(0, 99);
      if (roll < 35) stepClick();
      else if (roll < 60) stepType();
      else if (roll < 70) stepDragInCell();
      else if (roll < 75) stepDragAcross();
      else if (roll < 80) stepEscape();
      else stepScroll();
      EXPECT_EQ(str(staleParts()), "") << "after " << log.last().toStdString();
      if (i % 8 == 7) checkAllTexts();
      if (::testing::Test::HasFailure())
        ADD_FAILURE() << kindName(kind) << ", steps: " << log.join(QStringLiteral("; ")).toStdString();
    }
    checkAllTexts();
  }
};

}  // namespace

// Walks through big tables of each kind, wider and taller than the view.
// TAVOLIN_SEED runs one seed of choice, TAVOLIN_MOUSE_SEEDS=first,count a
// range of choice.
TEST(TableWindowMouse, WalksOfClicksDragsLettersEscapeAndScrollingKeepEveryCellRight) {
  const SeedRange seeds = SeedsFromEnv({1, 2}, "TAVOLIN_MOUSE_SEEDS");
  for (Kind k : {Kind::Plain, Kind::Merged, Kind::Nested, Kind::Links}) {
    for (int i = 0; i < seeds.count; ++i) {
      const unsigned seed = seeds.first + unsigned(i);
      SCOPED_TRACE(std::string(kindName(k)) + ", seed " + std::to_string(seed));
      TableWalk walk(k, seed, 120, 30);
      walk.run(40);
      if (::testing::Test::HasFailure()) return;
    }
  }
}
