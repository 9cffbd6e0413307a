#pragma once
// Helpers of the tests that drive tables in the text-box editor window:
// the grid's shape and text as strings, real key events, and letting the
// window's queued work run.

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>

#include <stdexcept>

#include <gtest/gtest.h>

#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "richtext/tables/RVTable.h"

namespace tavolin::test {

// Lets queued updates and deferred deletions of cell editors run.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

inline TRVTableItemInfo& tableOf(TfrmEditorText& w) {
  TRVTableItemInfo* t = WindowTableTarget(w).Table;
  if (!t) throw std::runtime_error("no table in the window");
  return *t;
}

// Each row's cells: "C" rows x columns, "." where a merged cell covers.
inline QByteArray shape(const TRVTableItemInfo& t) {
  QByteArray out;
  for (int r = 0; r < t.RowCount(); ++r) {
    for (int c = 0; c < t.ColCount(); ++c) {
      const TRVTableCellData* cell = t.GetCell(r, c);
      out += cell ? "C" + QByteArray::number(cell->SpannedRows) + "x" + QByteArray::number(cell->SpannedColumns)
                  : QByteArray(".");
      out += ' ';
    }
    out += '|';
  }
  return out;
}

// The text of every cell (an edited cell's from its editor), by rows.
inline QString texts(const TRVTableItemInfo& t) {
  QStringList rows;
  for (int r = 0; r < t.RowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < t.ColCount(); ++c)
      if (const TRVTableCellData* cell = t.GetCell(r, c)) {
        const TCustomRVData& d = t.LayoutData(*cell);
        QString text;
        for (int i = 0; i < d.ItemCount(); ++i) text += QString::fromLatin1(d.GetItemTextRaw(i));
        cells << text;
      }
    rows << cells.join(',');
  }
  return rows.join('/');
}

// One key press and release (carrying text, where given), sent where the
// focus is.
inline void sendKey(int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}

// Key presses carrying text, sent where the focus is.
inline void typeKeys(const QString& text) {
  for (const QChar ch : text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &press);
  }
}

}  // namespace tavolin::test
