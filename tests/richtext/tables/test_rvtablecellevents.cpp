// The cell editor's click, drop and end-of-drag events: they reach the
// outermost editor once, after the cell editor's own event is over, with the
// point in that editor's client area.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct Seen {
  QString what;
  TCustomRichText* sender = nullptr;
  QObject* other = nullptr;
  QPoint at;
};

// "before", a 2x2 table (cell 0,0 holding a 1x2 table when nested), "after";
// every event of the editor recorded.
struct CellEvents {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TRVTableItemInfo* t = nullptr;
  TRVTableItemInfo* inner = nullptr;
  std::vector<Seen> seen;

  explicit CellEvents(bool nested) {
    rt.SetStyle(style.get());
    rt.resize(600, 400);
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    t = new TRVTableItemInfo(2, 2, rt.RVData());
    t->CellPadding = 4;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        t->GetCell(r, c)->Clear();
        t->GetCell(r, c)->AddTextItem(QStringLiteral("cell %1 %2 text").arg(r).arg(c).toLatin1(), 0, 0);
      }
    if (nested) {
      TRVTableCellData* host = t->GetCell(0, 0);
      inner = new TRVTableItemInfo(1, 2, host);
      for (int c = 0; c < 2; ++c) {
        inner->GetCell(0, c)->Clear();
        inner->GetCell(0, c)->AddTextItem(QStringLiteral("inner %1 words").arg(c).toLatin1(), 0, 0);
      }
      host->AppendItem(QByteArray(), inner);
    }
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    rt.OnClick = [this](TCustomRichText* s) { seen.push_back({"click", s, nullptr, {}}); };
    rt.OnDragDrop = [this](TCustomRichText* s, QObject* src, int x, int y) {
      seen.push_back({"drop", s, src, {x, y}});
    };
    rt.OnEndDrag = [this](TCustomRichText* s, QObject* target, int x, int y) {
      seen.push_back({"enddrag", s, target, {x, y}});
    };
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  // The editor of the innermost table's cell (0, col), opened.
  TRVTableInplaceEdit* open(int col) {
    t->EditCell(0, nested() ? 0 : col);
    QApplication::processEvents();
    TRVTableInplaceEdit* ed = t->CellEditor();
    if (!ed || !nested()) return ed;
    inner->EditCell(0, col);
    QApplication::processEvents();
    return inner->CellEditor();
  }
  bool nested() const { return inner != nullptr; }
  // A point of the cell editor in the root editor's client area.
  QPoint inRoot(const TRVTableInplaceEdit* ed, QPoint p) const {
    return rt.viewport()->mapFromGlobal(ed->viewport()->mapToGlobal(p));
  }
};

}  // namespace

TEST(RVTableCellEvents, AClickInACellEditorIsRaisedOnceByTheOutermostEditorAfterwards) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "flat");
    CellEvents f(nested);
    TRVTableInplaceEdit* ed = f.open(1);
    ASSERT_NE(ed, nullptr);
    ASSERT_TRUE(ed->isVisible());
    // The cell editor carries the outer editor's handlers...
    ASSERT_TRUE(bool(ed->OnClick));
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::NoModifier, ed->viewport()->rect().center());
    // ...but raises nothing itself while its own event runs.
    EXPECT_TRUE(f.seen.empty());
    QApplication::processEvents();
    ASSERT_EQ(f.seen.size(), 1u);
    EXPECT_EQ(f.seen[0].what, "click");
    EXPECT_EQ(f.seen[0].sender, &f.rt);
    // The click still placed the caret in the cell.
    EXPECT_EQ(f.t->CellEditor() != nullptr, true);
    // A right click is no click.
    QTest::mouseClick(ed->viewport(), Qt::RightButton, Qt::NoModifier, ed->viewport()->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(f.seen.size(), 1u);
  }
  // Outside any cell the editor raises its click at once.
  CellEvents f(false);
  f.rt.RVData()->SetCaretAtItem(0, 1);
  QTest::mouseClick(f.rt.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  ASSERT_EQ(f.seen.size(), 1u);
  EXPECT_EQ(f.seen[0].sender, &f.rt);
}

TEST(RVTableCellEvents, ADropOnACellEditorIsReportedByTheOutermostEditorAtItsPoint) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "flat");
    CellEvents f(nested);
    TRVTableInplaceEdit* ed = f.open(1);
    ASSERT_NE(ed, nullptr);
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    const QPoint p(3, 3);
    // Where the drop lands in the outer editor (the cell may widen after).
    const QPoint expected = f.inRoot(ed, p);
    QWidget* vp = ed->viewport();
    QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QDropEvent drop(QPointF(p), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_TRUE(f.seen.empty());
    // The text went into the cell.
    EXPECT_TRUE(QString::fromLatin1(ed->RVData()->SaveTextToBytes(0, false, false, false)).contains("dropped"));
    QApplication::processEvents();
    ASSERT_EQ(f.seen.size(), 1u);
    EXPECT_EQ(f.seen[0].what, "drop");
    EXPECT_EQ(f.seen[0].sender, &f.rt);
    EXPECT_EQ(f.seen[0].at, expected);
    EXPECT_NE(f.seen[0].at, p);
  }
  // A refused drop (a read-only editor) is not reported.
  CellEvents f(false);
  TRVTableInplaceEdit* ed = f.open(0);
  ASSERT_NE(ed, nullptr);
  f.rt.SetReadOnly(true);
  QMimeData mime;
  mime.setText(QStringLiteral("x"));
  QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(ed->viewport(), &drop);
  QApplication::processEvents();
  EXPECT_TRUE(f.seen.empty());
}

TEST(RVTableCellEvents, TheEndOfADragFromACellEditorIsReportedByTheOutermostEditor) {
  QWidget other;
  other.resize(100, 100);
  other.show();
  struct Case {
    bool nested;
    bool taken;  // the drop target took the data
  } cases[] = {{false, true}, {true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nested << c.taken);
    CellEvents f(c.nested);
    TRVTableInplaceEdit* ed = f.open(1);
    ASSERT_NE(ed, nullptr);
    const QPoint dropAt(40, 30);
    int drags = 0;
    TCustomRichText::DragOverride = [&](TCustomRichText* source, QMimeData* data, Qt::DropActions,
                                        QPointer<QObject>& target, QPoint& globalPos) {
      ++drags;
      EXPECT_EQ(source, ed);
      EXPECT_TRUE(data && data->hasText());
      target = c.taken ? &other : nullptr;
      globalPos = other.mapToGlobal(dropAt);
      return c.taken ? Qt::CopyAction : Qt::IgnoreAction;
    };
    // A real drag: press on the selected text and move past the drag distance.
    ed->SelectAll();
    QApplication::processEvents();
    const QPoint start(10, 8);
    QTest::mousePress(ed->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(ed->viewport(), start + QPoint(QApplication::startDragDistance() + 10, 0));
    QApplication::processEvents();
    QApplication::processEvents();
    TCustomRichText::DragOverride = nullptr;
    QTest::mouseRelease(ed->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QApplication::processEvents();
    ASSERT_EQ(drags, 1);
    std::vector<Seen> ends;
    for (const Seen& s : f.seen)
      if (s.what == "enddrag") ends.push_back(s);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].sender, &f.rt);
    EXPECT_EQ(ends[0].other, c.taken ? &other : nullptr);
    EXPECT_EQ(ends[0].at, f.rt.viewport()->mapFromGlobal(other.mapToGlobal(dropAt)));
  }
}
