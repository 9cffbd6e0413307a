// Letters of every script typed into the text-box window as the editor opens
// it (a new text box, an open table cell, selected cells), by key presses
// and input-method commits: after OK the box's stored HTML, its stored
// document and the exported page (checked in Qt WebEngine) hold them as
// typed, not as question marks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include "common/TestWaits.h"
#include "forms/ModalAnswer.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/TypedTextCheck.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wInsertSymbol.h"
#include "forms/textbox/wTableNew.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVUni.h"
#include "richtext/textbox/RVTextBoxStore.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

using TypingFixture = TextBoxWindowFixture;

// How a letter reaches the window.
enum class Way { Key, AltGr, Commit };

// Each letter as its own key press (a character outside the 16-bit range,
// two UTF-16 units, is one key), or each letter committed on its own.
void typeLetters(const QString& text, Way way) {
  for (int i = 0; i < text.size(); ++i) {
    const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString letter = text.mid(i, n);
    i += n - 1;
    if (way == Way::Commit) commitText(letter);
    else if (way == Way::AltGr) sendKey(0, Qt::ControlModifier | Qt::AltModifier, letter);
    else sendKey(0, Qt::NoModifier, letter);
    settle();
  }
}

// A dead key gives no letter by itself; the next key gives the composed one.
void typeWithDeadKey(int deadKey, int key, const QString& composed) {
  sendKey(deadKey, Qt::NoModifier, QString());
  sendKey(key, Qt::NoModifier, composed);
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

// The site exported as the program exports it; the words of one object as
// the browser shows them.
QString exportedWords(TypingFixture& f, const QString& id) {
  const QString out = test::makeTempDir("typedexport");
  TSitePublishInfo job;
  job.OutputFolder = out;
  PublishSite(CurrentSite, &job, true);
  const QString file = out + f.page()->GetName() + DefaultExt;
  EXPECT_TRUE(QFile::exists(file));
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
  EXPECT_TRUE(loaded);
  return runJs(page, "document.getElementById('" + id + "').innerText")
      .toString()
      .replace(QChar(0xA0), QLatin1Char(' '))
      .simplified();
}

const QString kEmoji = QString::fromUcs4(U"\U0001F600");

}  // namespace

// A text box's text selected and typed over with letters of every script,
// each a key press (AltGr and a dead key among them), one letter and several
// committed by an input method. OK stores them; the page shows them. In a
// new text box, and in ones whose stored text is 8-bit text of a Western or
// a Cyrillic code page (as site files of earlier versions hold it).
TEST(TextBoxTyping, LettersOfEveryScriptTypedIntoABoxAreKeptInItsHtmlItsDocumentAndThePage) {
  struct Case {
    const char* what;
    int charset;  // of the stored 8-bit text; -1: a new box
  };
  for (const Case& c : {Case{"a new box", -1}, Case{"a box of Western 8-bit text", 0},
                        Case{"a box of Cyrillic 8-bit text", 204}}) {
    SCOPED_TRACE(c.what);
    TypingFixture f;
    const int before = f.page()->GetComponentCount();
    f.editor->action("actInserText")->trigger();
    ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
    TXMLWebComponent* box = f.page()->GetComponent(before);
    ASSERT_EQ(box->GetType(), ckText);
    if (c.charset >= 0) {
      TRVStyle sheet;
      SetupTextBoxStyle(sheet, clWindowText, QStringLiteral("DejaVu Sans"));
      sheet.TextStyles().Items(0)->Charset = c.charset;
      TCustomRVData old;
      old.SetRVStyle(&sheet);
      old.SetRVFOptions(TextBoxRVFOptions());
      old.AddTextItem(QByteArray("Old text"), 0, 0);
      ASSERT_FALSE(old.GetItem(0)->IsUnicode());
      QByteArray rvf;
      ASSERT_TRUE(old.SaveRVF(rvf));
      box->SetRvf(RvfToBase64Lines(rvf));
    }

    const QString expected = U8("ab Привет Ωμεγα שלום سلام été łø ") + kEmoji + U8(" 中 日本語 ё");
    bool opened = false;
    QString inWindow;
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      opened = true;
      w->rvEditor->setFocus();
      settle();
      w->Command("actSelectAll")->trigger();
      // The first letter replaces the box's text.
      typeLetters(U8("ab Привет Ωμεγα שלום سلام "), Way::Key);
      typeWithDeadKey(Qt::Key_Dead_Acute, Qt::Key_E, U8("é"));
      typeLetters(U8("t"), Way::Key);
      typeWithDeadKey(Qt::Key_Dead_Acute, Qt::Key_E, U8("é"));
      typeLetters(U8(" "), Way::Key);
      typeLetters(U8("łø"), Way::AltGr);
      typeLetters(U8(" ") + kEmoji + U8(" "), Way::Key);
      typeLetters(U8("中"), Way::Commit);
      typeLetters(U8(" "), Way::Key);
      commitText(U8("日本語"));
      typeLetters(U8(" ё"), Way::Commit);
      inWindow = documentText(*w->rvEditor->RVData());
      w->btnOK->click();
    });
    f.select({box->GetId()});
    f.editor->DesignDoubleClick();
    ASSERT_TRUE(opened);
    EXPECT_EQ(inWindow.toStdString(), expected.toStdString());
    EXPECT_EQ(f.boxes->texts().join('\n').toStdString(), "");

    EXPECT_EQ(storedDocumentText(box).toStdString(), expected.toStdString());
    EXPECT_EQ(htmlWords(box->GetHtmlCode()).toStdString(), expected.toStdString());
    EXPECT_EQ(htmlWords(box->GetExportHtml()).toStdString(), expected.toStdString());
    EXPECT_EQ(exportedWords(f, box->GetId()).toStdString(), expected.toStdString());
  }
}

// A new table: letters typed and committed into its open first cell, Tab to
// the next, then two cells of the second row selected and typed over: the
// first letter clears them and the rest follows in the first of them.
TEST(TextBoxTyping, LettersTypedIntoAnOpenCellAndOverSelectedCellsAreKept) {
  TypingFixture f;
  const int before = f.page()->GetComponentCount();
  answerNewTable(2, 2);
  const QString expected = U8("[Привет ") + kEmoji + U8("中][Ωμεγα שלום][סלאם سلام 日本][]");
  bool opened = false;
  QString inWindow;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    opened = true;
    settle();
    ASSERT_TRUE(w->TableMode());
    TRVTableItemInfo& t = tableOf(*w);
    ASSERT_NE(t.CellEditor(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(t.CellEditor()));
    typeLetters(U8("Привет ") + kEmoji, Way::Key);
    typeLetters(U8("中"), Way::Commit);
    sendKey(Qt::Key_Tab, Qt::NoModifier, QString());
    settle();
    typeLetters(U8("Ωμεγα "), Way::Key);
    typeLetters(U8("שלום"), Way::Commit);
    sendKey(Qt::Key_Tab, Qt::NoModifier, QString());
    settle();
    typeLetters(U8("old"), Way::Key);
    sendKey(Qt::Key_Tab, Qt::NoModifier, QString());
    settle();
    typeLetters(U8("text"), Way::Key);
    // The second row's two cells selected; letters typed over them.
    t.Select(1, 0, 0, 1);
    w->rvEditor->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), w->rvEditor);
    typeLetters(U8("סלאם "), Way::Key);
    typeLetters(U8("سلام"), Way::Commit);
    typeLetters(U8(" "), Way::Key);
    commitText(U8("日本"));
    inWindow = documentText(*w->rvEditor->RVData());
    w->btnOK->click();
  });
  f.editor->action("actInsertTable")->trigger();
  ASSERT_TRUE(opened);
  EXPECT_EQ(inWindow.toStdString(), expected.toStdString());
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  TXMLWebComponent* c = f.page()->GetComponent(before);
  ASSERT_EQ(c->GetType(), ckTable);

  EXPECT_EQ(storedDocumentText(c).toStdString(), expected.toStdString());
  // The words of the cells, in reading order.
  const QString words = U8("Привет ") + kEmoji + U8("中 Ωμεγα שלום סלאם سلام 日本");
  EXPECT_EQ(htmlWords(c->GetExportHtml()).toStdString(), words.toStdString());
  EXPECT_EQ(exportedWords(f, c->GetId()).toStdString(), words.toStdString());
}

// Insert Symbol puts in the letter its grid shows: in a character set, the
// letter that set's code page gives the code, not the code read as Latin-1;
// in Unicode mode the code itself.
TEST(TextBoxTyping, InsertSymbolPutsInTheLetterItsGridShows) {
  struct Case {
    const char* what;
    int code;
    const char* font;
    int charset;
    QString letter;
  };
  const Case cases[] = {
      {"a Cyrillic capital A in the Cyrillic set", 0xC0, "DejaVu Sans", 204, U8("А")},
      {"a Greek capital iota in the Greek set", 0xC9, "DejaVu Sans", 161, U8("Ι")},
      {"the euro sign in the Western set", 0x80, "DejaVu Sans", 0, U8("€")},
      {"e acute in the Western set", 0xE9, "DejaVu Sans", 0, U8("é")},
      {"Cyrillic zhe in Unicode mode", 0x416, "DejaVu Sans", 1, U8("Ж")},
  };
  TypingFixture f;
  const int before = f.page()->GetComponentCount();
  f.editor->action("actInserText")->trigger();
  TXMLWebComponent* box = f.page()->GetComponent(before);
  ASSERT_NE(box, nullptr);
  QString expected;
  bool opened = false;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    opened = true;
    w->rvEditor->setFocus();
    settle();
    w->Command("actSelectAll")->trigger();
    typeLetters(U8("x"), Way::Key);
    expected = U8("x");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      bool chosen = false;
      test::answerNextDialog<TfrmInsertSymbol>([&](TfrmInsertSymbol* s) {
        s->SelectSymbol(c.code, QString::fromLatin1(c.font), c.charset);
        quint16 code = 0;
        QString font;
        int charset = -1;
        s->GetSymbol(code, font, charset);
        chosen = code == c.code && font == QLatin1String(c.font) && charset == c.charset;
        s->accept();
      });
      w->Command("actInsertSymbol")->trigger();
      ASSERT_TRUE(chosen) << "the dialog does not offer the font and character set";
      expected += c.letter;
      EXPECT_EQ(documentText(*w->rvEditor->RVData()).toStdString(), expected.toStdString());
    }
    w->btnOK->click();
  });
  f.select({box->GetId()});
  f.editor->DesignDoubleClick();
  ASSERT_TRUE(opened);
  EXPECT_EQ(storedDocumentText(box).toStdString(), expected.toStdString());
  EXPECT_EQ(htmlWords(box->GetExportHtml()).toStdString(), expected.toStdString());
}
