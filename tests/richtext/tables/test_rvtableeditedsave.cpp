// A document saved while one of its cells (or a cell of a nested table) is
// open in a cell editor is the document saved after the editor closed: the
// edited cell is written with the settings of the document as they are at
// the save, and without a style sheet or document properties of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr quint32 kText = rvfoDefault & ~rvfoSaveBinary;

TRVTableItemInfo* addTable(TCustomRVData& at, int rows, int cols) {
  auto* t = new TRVTableItemInfo(rows, cols, &at);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      TRVTableCellData* cell = t->GetCell(r, c);
      cell->Clear();
      cell->AddTextItem(QByteArray("cell ") + QByteArray::number(r) + QByteArray::number(c), 0, 0);
    }
  at.AppendItem(QByteArray(), t);
  return t;
}

TEST(RVTableEditedSave, AnOpenCellEditorSavesAsTheClosedCell) {
  struct Case {
    const char* name;
    quint32 whileEditing;  // the control's settings when the editor opens
    quint32 atSave;        // and when the document is saved
    bool nested;
  };
  const Case cases[] = {
      {"text", kText, kText, false},
      {"binary", rvfoDefault, rvfoDefault, false},
      // The text box keeps its style sheet and document properties with the document.
      {"text box", TextBoxRVFOptions(), TextBoxRVFOptions(), false},
      {"text box, nested", TextBoxRVFOptions(), TextBoxRVFOptions(), true},
      {"binary asked for after the editor opened", kText, rvfoDefault, false},
      {"text asked for after the editor opened", rvfoDefault, kText, true},
      {"styles asked for after the editor opened", kText, kText | rvfoSaveTextStyles | rvfoSaveParaStyles, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto style = MakeStyleSheet();
    TRichTextEdit rt;
    rt.SetStyle(style.get());
    rt.SetRVFOptions(c.whileEditing);
    rt.resize(400, 300);
    rt.AddTextItem(QStringLiteral("above"), 0, 0);
    TRVTableItemInfo* t = addTable(*rt.RVData(), 2, 2);
    TRVTableItemInfo* inner = c.nested ? addTable(*t->GetCell(1, 1), 1, 2) : nullptr;
    rt.AddTextItem(QStringLiteral("below"), 0, 0);
    rt.RVData()->DocProperties = {QByteArray("Title=edited")};
    rt.show();
    rt.Format();
    QApplication::processEvents();

    TRVTableItemInfo* edited = inner ? inner : t;
    edited->EditCellEx(0, 1, true);
    QApplication::processEvents();
    ASSERT_NE(edited->CellEditor(), nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(rt.GetActiveEditor(), &press);
    QApplication::processEvents();
    rt.SetRVFOptions(c.atSave);
    QByteArray open;
    ASSERT_TRUE(rt.SaveRVF(open, false));

    edited->CloseEditor(true);
    if (inner) t->CloseEditor(true);
    QApplication::processEvents();
    ASSERT_EQ(edited->CellEditor(), nullptr);
    QByteArray closed;
    ASSERT_TRUE(rt.SaveRVF(closed, false));
    EXPECT_EQ(edited->GetCell(0, 1)->GetItemTextAnsi(0), QByteArray("xcell 01"));
    EXPECT_EQ(open.toHex().toStdString(), closed.toHex().toStdString());
  }
}

}  // namespace
