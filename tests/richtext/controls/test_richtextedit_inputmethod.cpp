// Input methods that rewrite what was typed (Vietnamese and other engines:
// "Vie" typed, then "ệ" committed in place of the "e"): the editor offers the
// text around the caret, and a commit with a replacement range takes the
// place of that range as one undo step. A range reaching past what was
// offered is cut to it; objects, other paragraphs and half a letter of two
// units are never taken.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <memory>
#include <string>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Text styles of the test sheet: 0 Western, 2 Unicode, 4 Cyrillic.
constexpr int kWestern = 0, kUnicode = 2, kCyrillic = 4;

QString U8(const char* s) { return QString::fromUtf8(s); }

struct Editor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  explicit Editor(int typingStyle) {
    style->DefUnicodeStyle = kUnicode;
    rt.SetStyle(style.get());
    rt.resize(600, 300);
    rt.Clear();
    rt.AddTextItem(QString(), typingStyle, 0);
    rt.show();
    rt.Format();
    rt.SetSelectionBounds(0, 1, 0, 1);
    rt.SetCurTextStyleNo(typingStyle);
  }
  void key(int k, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(&rt, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(&rt, &release);
  }
  // Letters typed one key each; "\t" a tab, "\n" a new paragraph, "<" the
  // caret one place left.
  void type(const QString& keys) {
    for (int i = 0; i < keys.size(); ++i) {
      const QChar c = keys[i];
      if (c == u'\n') key(Qt::Key_Return);
      else if (c == u'\t') rt.InsertTab();
      else if (c == u'<') key(Qt::Key_Left);
      else if (c.isHighSurrogate() && i + 1 < keys.size()) key(0, keys.mid(i++, 2));
      else key(0, QString(c));
    }
  }
  void send(const QString& commit, int start, int length, const QString& preedit = QString()) {
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit, start, length);
    QApplication::sendEvent(&rt, &e);
  }
  // Paragraphs joined by "/", a tab as "\t".
  QString text() const {
    QString out;
    for (int i = 0; i < rt.ItemCount(); ++i) {
      if (i > 0 && rt.IsParaStart(i)) out += u'/';
      out += rt.GetItem(i)->StyleNo < 0 ? QStringLiteral("\t") : rt.GetItemText(i);
    }
    return out;
  }
  // The text items as "style:text".
  std::string items() const {
    std::string out;
    for (int i = 0; i < rt.ItemCount(); ++i) {
      const TCustomRVItemInfo* it = rt.GetItem(i);
      if (it->StyleNo < 0 || rt.GetItemText(i).isEmpty()) continue;
      if (!out.empty()) out += " | ";
      out += std::to_string(it->StyleNo) + ":" + rt.GetItemText(i).toStdString();
    }
    return out;
  }
  // What input methods are offered, "|" at the caret.
  std::string offered() const {
    QString t = rt.inputMethodQuery(Qt::ImSurroundingText).toString();
    const int at = rt.inputMethodQuery(Qt::ImCursorPosition).toInt();
    if (at < 0 || at > t.size()) return "caret outside the text: " + std::to_string(at);
    return t.insert(at, u'|').toStdString();
  }
};

}  // namespace

TEST(RichTextEditInputMethod, AReplacementRangeIsReplacedAsOneUndoStep) {
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  struct Case {
    const char* what;
    int typing;
    QString typed;
    std::string offered;
    QString commit;
    int start, length;
    QString after;
    std::string items;
    QString next = QString();  // after one more letter, when not at the end
  };
  const Case cases[] = {
      {"a letter the typing style cannot hold", kWestern, U8("Vie"), "Vie|", U8("ệ"), -1, 1, U8("Việ"),
       "0:Vi | 2:ệ"},
      {"a letter it holds", kWestern, U8("Vie"), "Vie|", U8("ê"), -1, 1, U8("Viê"), "0:Viê"},
      {"a Cyrillic letter in a Cyrillic style", kCyrillic, U8("Все"), "Все|", U8("ё"), -1, 1, U8("Всё"), "4:Всё"},
      {"an empty commit deletes", kWestern, U8("Vie"), "Vie|", QString(), -2, 2, U8("V"), "0:V"},
      {"a range after the caret", kWestern, U8("abcd<<"), "ab|cd", U8("X"), 0, 1, U8("abXd"), "0:abXd",
       U8("abXtd")},
      {"a range over two items", kWestern, U8("Vi") + U8("ệ"), "Việ|", U8("IỆ"), -2, 2, U8("VIỆ"),
       "0:V | 2:IỆ"},
      {"a range into the paragraph before is cut at its start", kWestern, U8("ab\ncd"), "cd|", U8("X"), -5, 5,
       U8("ab/X"), "0:ab | 0:X"},
      {"a range over a tab is cut at the tab", kWestern, U8("ab\tcd"), "cd|", U8("X"), -4, 4, U8("ab\tX"),
       "0:ab | 0:X"},
      {"a range wholly before what was offered takes nothing", kWestern, U8("ab\ncd"), "cd|", U8("X"), -5, 2,
       U8("ab/cdX"), "0:ab | 0:cdX"},
      {"half a letter of two units takes the whole letter", kWestern, U8("a") + emoji, "a" + emoji.toStdString() + "|",
       U8("b"), -1, 1, U8("ab"), "0:a | 2:b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e(c.typing);
    e.type(c.typed);
    const QString before = e.text();
    EXPECT_EQ(e.offered(), c.offered);
    e.send(c.commit, c.start, c.length);
    EXPECT_EQ(e.text().toStdString(), c.after.toStdString());
    EXPECT_EQ(e.items(), c.items);
    // The next letter follows the commit.
    e.type(U8("t"));
    const QString next = c.next.isEmpty() ? c.after + U8("t") : c.next;
    EXPECT_EQ(e.text().toStdString(), next.toStdString());
    e.rt.Undo();
    EXPECT_EQ(e.text().toStdString(), c.after.toStdString());
    // One step takes the replacement back, and one brings it again.
    e.rt.Undo();
    EXPECT_EQ(e.text().toStdString(), before.toStdString());
    e.rt.Redo();
    EXPECT_EQ(e.text().toStdString(), c.after.toStdString());
  }
}

// What is composed with a range, and a range while text is selected.
TEST(RichTextEditInputMethod, CompositionAndSelectionWithARange) {
  {
    SCOPED_TRACE("composing in place of the letter before the caret");
    Editor e(kWestern);
    e.type(U8("Vie"));
    e.send(QString(), -1, 1, U8("ê"));
    EXPECT_EQ(e.text().toStdString(), "Vi");
    EXPECT_EQ(e.offered(), "Vi|");
    e.send(U8("ệ"), 0, 0);
    EXPECT_EQ(e.text().toStdString(), U8("Việ").toStdString());
    e.rt.Undo();
    EXPECT_EQ(e.text().toStdString(), "Vi");
    e.rt.Undo();
    EXPECT_EQ(e.text().toStdString(), "Vie");
  }
  {
    SCOPED_TRACE("a selection: the range is replaced, the selected text stays");
    Editor e(kWestern);
    e.type(U8("Vie"));
    e.rt.SetSelectionBounds(0, 1, 0, 4);
    EXPECT_EQ(e.offered(), "Vie|");
    e.send(U8("ệ"), -1, 1);
    EXPECT_EQ(e.text().toStdString(), U8("Việ").toStdString());
    EXPECT_FALSE(e.rt.SelectionExists());
    e.rt.Undo();
    EXPECT_EQ(e.text().toStdString(), "Vie");
  }
  {
    SCOPED_TRACE("a selection and a commit without a range: the selection gives way");
    Editor e(kWestern);
    e.type(U8("Vie"));
    e.rt.SetSelectionBounds(0, 2, 0, 4);
    e.send(U8("ệ"), 0, 0);
    EXPECT_EQ(e.text().toStdString(), U8("Vệ").toStdString());
  }
  {
    SCOPED_TRACE("read-only: nothing changes");
    Editor e(kWestern);
    e.type(U8("Vie"));
    e.rt.SetReadOnly(true);
    e.send(U8("ệ"), -1, 1);
    EXPECT_EQ(e.text().toStdString(), "Vie");
  }
}
