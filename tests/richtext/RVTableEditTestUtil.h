#pragma once
// An editor control over the shared test style sheet whose second item is
// a table, with what the program does after a table command and around
// undo and redo: the steps that tests of grid changes take in turn.

#include <QApplication>

#include <memory>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTable.h"

namespace tavolin::test {

struct TableEdit {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  TableEdit(int width, int height) {
    rt.SetStyle(style.get());
    rt.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    rt.resize(width, height);
  }
  // Once the items are in.
  void showLaidOut() {
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVTableItemInfo* table() const { return static_cast<TRVTableItemInfo*>(rt.RVData()->GetItem(1)); }
  // What the program's table commands do after a grid change.
  void relayout() {
    TRVEditRVData* d = rt.RVData();
    table()->State |= rvtsFormatInvalid;
    d->ReformatDrawRange(d->ParaDrawRangeOf(1, 1), 0);
    QApplication::processEvents();
  }
  void undo() {
    rt.Undo();
    QApplication::processEvents();
  }
  void redo() {
    rt.Redo();
    QApplication::processEvents();
  }
};

}  // namespace tavolin::test
