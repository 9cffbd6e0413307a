// A table object made and edited through the program's windows: Insert >
// Table opens the text-box editor window in table mode, where keys fill the
// cells and Tab moves between them, the table commands change the grid and
// the mouse drags a column border; Undo and Redo step through every change,
// OK sizes the object to the table, the exported page shows the same grid
// (checked in Qt WebEngine), and editing the object again shows it too.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWebEnginePage>

#include "common/TestWaits.h"
#include "forms/ModalAnswer.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/TypedTextCheck.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "forms/textbox/wTableNew.h"
#include "forms/textbox/wTableProp.h"
#include "forms/textbox/wTableRowCol.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

using TableEditingFixture = TextBoxWindowFixture;

// What the user sees of the grid: its shape, the cells' text, which cells
// are coloured and every cell's width.
struct Grid {
  QByteArray shape;
  QString texts, colours, widths;
  bool operator==(const Grid&) const = default;
};

Grid gridOf(const TRVTableItemInfo& t) {
  Grid g{test::shape(t), test::texts(t), {}, {}};
  QStringList colours, widths;
  for (int r = 0; r < t.RowCount(); ++r)
    for (int c = 0; c < t.ColCount(); ++c)
      if (const TRVTableCellData* cell = t.GetCell(r, c)) {
        if (cell->Color != clNone) colours << QStringLiteral("%1,%2:%3").arg(r).arg(c).arg(cell->Color, 6, 16, QChar('0'));
        widths << QString::number(cell->BestWidth);
      }
  g.colours = colours.join(' ');
  g.widths = widths.join(' ');
  return g;
}

std::ostream& operator<<(std::ostream& os, const Grid& g) {
  return os << g.shape.constData() << " [" << g.texts.toStdString() << "] colours [" << g.colours.toStdString()
            << "] widths [" << g.widths.toStdString() << "]";
}

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, k, mods);
  QApplication::sendEvent(target, &press);
  settle();
}

// Mouse events on the window's editor, in the table's own coordinates.
struct TableMouse {
  TfrmEditorText& w;
  QWidget* vp() const { return w.rvEditor->viewport(); }
  QPoint at(int x, int y) const {
    TRVEditRVData* d = w.rvEditor->RVData();
    int no = 0, left = 0, top = 0;
    EXPECT_TRUE(d->GetItemPlace(&tableOf(w), no, left, top));
    return {left + x - d->GetHOffs(), top + y - d->GetVOffs()};
  }
  QPoint inCell(int r, int c) const {
    const TRVTableItemInfo& t = tableOf(w);
    const TRVTableCellData* cell = t.GetCell(r, c);
    return at(cell->Left() + t.CellPadding + 3, cell->Top() + t.CellPadding + 3);
  }
  // A point on the border left of column col, beside row r's cells.
  QPoint onColBorder(int col, int r) const {
    const TRVTableItemInfo& t = tableOf(w);
    int mr = 0, mc = 0;
    const TRVTableCellData* left = t.Rows.GetCoveringCell(r, col - 1, mr, mc);
    const int y = left->Top() + left->Height / 2;
    for (int x = left->Left() + left->Width() - 3; x < left->Left() + left->Width() + 6; ++x) {
      int row = -1, column = -1, start = 0, line = 0;
      if (!t.GetCellAt(x, y, row, column) && t.GetColBorderAt(x, start, line) == col) return at(x, y);
    }
    ADD_FAILURE() << "no border left of column " << col;
    return {};
  }
  void send(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) const {
    QMouseEvent e(type, QPointF(p), QPointF(vp()->mapToGlobal(p)), b, held, Qt::NoModifier);
    QApplication::sendEvent(vp(), &e);
  }
  void click(QPoint p) const {
    send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    settle();
  }
  void drag(QPoint from, QPoint to) const {
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    settle();
  }
};

void press(QToolBar* bar, TfrmEditorText& w, const char* action) {
  QAction* a = w.Command(action);
  ASSERT_TRUE(a->isEnabled()) << action;
  if (QWidget* button = bar ? bar->widgetForAction(a) : nullptr) {
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &down);
    QApplication::sendEvent(button, &up);
  } else {
    a->trigger();
  }
  settle();
}

QVariant runJs(QWebEnginePage& page, const QString& script) {
  QVariant result;
  QEventLoop loop;
  page.runJavaScript(script, [&](const QVariant& v) {
    result = v;
    loop.quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
}

// The rows of the stored table as the page should show them: each cell's
// spans and text.
QStringList storedRows(const TXMLWebComponent* c) {
  TRVStyle sheet;
  SetupTextBoxStyle(sheet, clWindowText, QStringLiteral("DejaVu Sans"));
  TCustomRVData doc;
  doc.SetRVStyle(&sheet);
  EXPECT_EQ(LoadStoredDocument(doc, c), TStoredLoad::Loaded);
  const TRVTableItemInfo* t = nullptr;
  for (int i = 0; i < doc.ItemCount() && !t; ++i) t = dynamic_cast<const TRVTableItemInfo*>(doc.GetItem(i));
  QStringList rows;
  if (!t) return rows;
  for (int r = 0; r < t->RowCount(); ++r) {
    QStringList cells;
    for (int col = 0; col < t->ColCount(); ++col)
      if (const TRVTableCellData* cell = t->GetCell(r, col)) {
        QString text;
        for (int i = 0; i < cell->ItemCount(); ++i) text += QString::fromLatin1(cell->GetItemTextRaw(i));
        cells << QStringLiteral("%1x%2:%3").arg(cell->SpannedColumns).arg(cell->SpannedRows).arg(text);
      }
    rows << cells.join(' ');
  }
  return rows;
}

}  // namespace

TEST(TableEditing, InsertEditUndoRedoOkExportAndReopen) {
  TableEditingFixture f;
  ASSERT_TRUE(f.editor->action("actInsertTable")->isEnabled());
  const int before = f.page()->GetComponentCount();
  answerNewTable(3, 3);
  std::vector<Grid> steps;
  bool opened = false;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    opened = true;
    ASSERT_TRUE(w->TableMode());
    settle();
    TableMouse mouse{*w};
    // Editing starts in the first cell: keys fill the cells, Tab moves on.
    ASSERT_NE(tableOf(*w).CellEditor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), tableOf(*w).CellEditor());
    // Typing in the first cell can be undone from the window at once.
    typeKeys("z");
    EXPECT_EQ(texts(tableOf(*w)), "z,,/,,/,,");
    EXPECT_TRUE(w->Command("actUndo")->isEnabled());
    w->Command("actUndo")->trigger();
    settle();
    EXPECT_EQ(texts(tableOf(*w)), ",,/,,/,,");
    EXPECT_EQ(QApplication::focusWidget(), tableOf(*w).CellEditor());
    const QString letters = "abcdefghi";
    for (int i = 0; i < letters.size(); ++i) {
      typeKeys(letters.mid(i, 1));
      if (i + 1 < letters.size()) key(Qt::Key_Tab);
    }
    ASSERT_EQ(texts(tableOf(*w)), "a,b,c/d,e,f/g,h,i");
    // Shift+Tab goes back a cell; typing there adds to it.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    typeKeys("H");
    ASSERT_EQ(texts(tableOf(*w)), "a,b,c/d,e,f/g,hH,i");
    steps.push_back(gridOf(tableOf(*w)));

    // A row above the second one, from a click into "e".
    mouse.click(mouse.inCell(1, 1));
    ASSERT_NE(tableOf(*w).CellEditor(), nullptr);
    EXPECT_EQ(tableOf(*w).CellEditor()->Row(), 1);
    press(nullptr, *w, "actInsertRowA");
    EXPECT_EQ(shape(tableOf(*w)), "C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |");
    EXPECT_EQ(texts(tableOf(*w)), "a,b,c/,,/d,e,f/g,hH,i");
    steps.push_back(gridOf(tableOf(*w)));

    // "a" and "b" merged: the mouse selects the two cells.
    mouse.drag(mouse.inCell(0, 0), mouse.inCell(0, 1));
    int top = -1, left = -1, cols = 0, rows = 0;
    ASSERT_TRUE(tableOf(*w).GetSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ(QList<int>({top, left, cols, rows}), QList<int>({0, 0, 2, 1}));
    press(w->toolbarTable, *w, "actMergeCells");
    EXPECT_EQ(shape(tableOf(*w)), "C1x2 . C1x1 |C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |C1x1 C1x1 C1x1 |");
    EXPECT_EQ(texts(tableOf(*w)), "ab,c/,,/d,e,f/g,hH,i");
    steps.push_back(gridOf(tableOf(*w)));

    // "e" split into three columns: the other rows keep one cell over them.
    mouse.click(mouse.inCell(2, 1));
    test::answerNextDialog<TfrmTableSelectRowCol>([](TfrmTableSelectRowCol* d) {
      d->rbInsertCol->setChecked(true);
      d->SpinEdit_Numbers->setValue(3);
      d->accept();
    });
    press(w->toolbarTable, *w, "actSplitCell");
    EXPECT_EQ(shape(tableOf(*w)),
              "C1x4 . . . C1x1 |C1x1 C1x3 . . C1x1 |C1x1 C1x1 C1x1 C1x1 C1x1 |C1x1 C1x3 . . C1x1 |");
    EXPECT_EQ(texts(tableOf(*w)), "ab,c/,,/d,,,e,f/g,hH,i");
    steps.push_back(gridOf(tableOf(*w)));

    // "g" coloured red through Cell Properties.
    mouse.click(mouse.inCell(3, 0));
    test::answerNextDialog<TfrmTableProperty>([](TfrmTableProperty* d) {
      d->SetCellColor(0x0000FF);
      d->accept();
    });
    press(w->toolbarTable, *w, "actCellProp");
    EXPECT_EQ(gridOf(tableOf(*w)).colours, "3,0:0000ff");
    steps.push_back(gridOf(tableOf(*w)));

    // The border right of the first column dragged 40 pixels to the right.
    const int firstWidth = tableOf(*w).GetCell(2, 0)->Width();
    const QPoint border = mouse.onColBorder(1, 2);
    mouse.drag(border, border + QPoint(40, 0));
    w->rvEditor->Format();
    EXPECT_NEAR(tableOf(*w).GetCell(2, 0)->Width(), firstWidth + 40, 2);
    steps.push_back(gridOf(tableOf(*w)));
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NE(steps[i], steps[i - 1]) << "step " << i;

    // Undo steps back through every change, Redo forward again.
    for (int i = int(steps.size()) - 2; i >= 0; --i) {
      SCOPED_TRACE("undo to step " + std::to_string(i));
      ASSERT_TRUE(w->Command("actUndo")->isEnabled());
      w->Command("actUndo")->trigger();
      settle();
      EXPECT_EQ(gridOf(tableOf(*w)), steps[size_t(i)]);
    }
    for (size_t i = 1; i < steps.size(); ++i) {
      SCOPED_TRACE("redo to step " + std::to_string(i));
      ASSERT_TRUE(w->Command("actRedo")->isEnabled());
      w->Command("actRedo")->trigger();
      settle();
      EXPECT_EQ(gridOf(tableOf(*w)), steps[i]);
    }
    w->btnOK->click();
  });
  f.editor->action("actInsertTable")->trigger();
  ASSERT_TRUE(opened);
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  TXMLWebComponent* c = f.page()->GetComponent(before);
  ASSERT_EQ(c->GetType(), ckTable);
  // The object is the table's size, with room for its frame.
  const TfrmEditorText* w = TfrmEditorText::Instance();
  EXPECT_GT(w->TableWidth, 3 * 100);
  EXPECT_EQ(c->GetWidth(), w->TableWidth + 10);
  EXPECT_EQ(c->GetHeight(), w->TableHeight + 15);
  const QStringList expected = storedRows(c);
  EXPECT_EQ(expected.join('/'), "4x1:ab 1x1:c/1x1: 3x1: 1x1:/1x1:d 1x1: 1x1: 1x1:e 1x1:f/1x1:g 3x1:hH 1x1:i");

  // The exported page shows the same grid.
  const QString out = test::makeTempDir("tableexport");
  TSitePublishInfo job;
  job.OutputFolder = out;
  PublishSite(CurrentSite, &job, true);
  const QString file = out + f.page()->GetName() + DefaultExt;
  ASSERT_TRUE(QFile::exists(file));
  QWebEnginePage page;
  bool loaded = false;
  QEventLoop loop;
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
    loaded = ok;
    loop.quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
  page.load(QUrl::fromLocalFile(file));
  loop.exec();
  ASSERT_TRUE(loaded);
  const QString table = "document.getElementById('" + c->GetId() + "').querySelector('table')";
  const QString shown =
      runJs(page, "Array.from(" + table +
                      ".rows).map(function(tr){return Array.from(tr.cells).map(function(td){"
                      "return td.colSpan+'x'+td.rowSpan+':'+td.innerText.replace(/\\s/g,'');}).join(' ');})"
                      ".join('/')")
          .toString();
  EXPECT_EQ(shown, expected.join('/'));
  EXPECT_EQ(runJs(page, "getComputedStyle(" + table + ".rows[3].cells[0]).backgroundColor").toString(),
            "rgb(255, 0, 0)");

  // Editing the object again shows the same grid; a wider column grows the
  // object with it.
  const int oldWidth = c->GetWidth();
  bool reopened = false;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    reopened = true;
    settle();
    EXPECT_TRUE(w->TableMode());
    EXPECT_EQ(gridOf(tableOf(*w)), steps.back());
    TableMouse mouse{*w};
    const QPoint border = mouse.onColBorder(1, 2);
    mouse.drag(border, border + QPoint(60, 0));
    w->btnOK->click();
  });
  f.select({c->GetId()});
  f.editor->DesignDoubleClick();
  ASSERT_TRUE(reopened);
  EXPECT_GT(c->GetWidth(), oldWidth + 50);
  EXPECT_EQ(c->GetWidth(), w->TableWidth + 10);
  // One Undo in the editor window takes the whole edit back.
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(c->GetWidth(), oldWidth);
  EXPECT_EQ(storedRows(c), expected);
}
