#pragma once
// Letters typed into the text-box window of an open site, and what a text
// box holds of them, as a reader gets it: from the open document, from the
// stored document, and from its HTML.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSpinBox>
#include <QString>
#include <QTextDocumentFragment>

#include "app/RegisterDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "editor/window/EditorDialogs.h"
#include "forms/ModalAnswer.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wTableNew.h"
#include "publish/ComponentHtml.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVUni.h"
#include "richtext/tables/RVTable.h"

namespace tavolin::test {

inline QString U8(const char* s) { return QString::fromUtf8(s); }

// The editor window enables its insert commands for the dialogs it finds
// when it is made: they are registered first.
struct DialogsRegistered {
  ScopedEditorDialogs keep;
  DialogsRegistered() {
    RegisterDialogs();
    RegisterComponentHtmlWriter();
  }
};

// A new site open in the editor, whose text boxes open the text-box window;
// the window goes with the fixture, so that the next one starts afresh.
struct TextBoxWindowFixture : DialogsRegistered, EditorSiteFixture {
  explicit TextBoxWindowFixture(bool withClipboard = false)
      : EditorSiteFixture(QStringLiteral("demo.wss"), withClipboard) {}
  ~TextBoxWindowFixture() { TfrmEditorText::DestroyInstance(); }
};

// The next "New Table" dialog asks for a table of rows by columns.
inline void answerNewTable(int rows, int cols) {
  answerNextDialog<TfrmTableNew>([rows, cols](TfrmTableNew* d) {
    d->SpinEdit_Rows->setValue(rows);
    d->SpinEdit_Cols->setValue(cols);
    d->accept();
  });
}

// Each character a key press and release carrying it, sent where the focus
// is; then the window's queued work runs.
inline void sendKeys(const QString& text) {
  for (const QChar ch : text) sendKey(0, Qt::NoModifier, QString(ch));
  settle();
}

// Letters an input method shows while composing (they never enter the
// document), then commits, sent where the focus is.
inline void commitText(const QString& text) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QInputMethodEvent composing(text, {});
  QApplication::sendEvent(target, &composing);
  QInputMethodEvent done;
  done.setCommitString(text);
  QApplication::sendEvent(target, &done);
}

// Items in order, the cells of a table each between "[" and "]"; a new
// paragraph starts a line when paragraphBreaks is set.
inline QString documentText(const TCustomRVData& d, bool paragraphBreaks = true) {
  QString out;
  for (int i = 0; i < d.ItemCount(); ++i) {
    const TCustomRVItemInfo* it = d.GetItem(i);
    if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(it)) {
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (const TRVTableCellData* cell = t->GetCell(r, c))
            out += "[" + documentText(t->LayoutData(*cell), paragraphBreaks) + "]";
      continue;
    }
    if (it->StyleNo < 0) continue;
    if (paragraphBreaks && i > 0 && it->IsParaStart()) out += "\n";
    const QByteArray raw = d.GetItemTextRaw(i);
    out += it->IsUnicode() ? RawToWideString(raw)
                           : RawToWideString(AnsiToUnicode(d.GetStyleCodePage(d.GetActualStyle(it)), raw));
  }
  return out;
}

// The object's stored document read back into a text box's sheet.
inline QString storedDocumentText(const TXMLWebComponent* c, bool paragraphBreaks = true) {
  TRVStyle sheet;
  SetupTextBoxStyle(sheet, clWindowText, QStringLiteral("DejaVu Sans"));
  TCustomRVData doc;
  doc.SetRVStyle(&sheet);
  EXPECT_EQ(LoadStoredDocument(doc, c), TStoredLoad::Loaded);
  return documentText(doc, paragraphBreaks);
}

// The words of HTML as a reader gets them, blanks made plain.
inline QString htmlWords(const QString& html) {
  return QTextDocumentFragment::fromHtml(html).toPlainText().replace(QChar(0xA0), QLatin1Char(' ')).simplified();
}

}  // namespace tavolin::test
