/*
 * Tests the HTML code editor dialog, its syntax highlighter and the dialog for a page's extra
 * code, all without showing any window. Code goes in through SetCode or a page attribute and is
 * edited in the SynMemo1 plain-text memo. GetCode hands it back with CR LF breaks. The Run…
 * helpers build a dialog and call a test callback that plays the user; the callback's return value
 * stands for OK (true) or Cancel (false). The helpers record an undo step only when the text read
 * back differs from what is stored. SiteTest builds a one-page site and points the global
 * CurrentSite at it for the length of each test.
 */
#include "forms/common/HtmlHighlighter.h"
#include "forms/site/wEditorExtractHtml.h"
#include "forms/objects/wEditorHtmlCode.h"

#include "common/NonRegularFiles.h"
#include "common/TestEnv.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolBar>

#include <string>
#include <vector>

namespace tavolin {
namespace {

// Turns the text into a std::string so that gtest prints both sides of a failed comparison as
// readable text.
std::string str(const QString& s) { return s.toStdString(); }

// Flattens each attribute change into "Name=Old>New", so a whole change list can be compared as
// one vector. For example, name script, old "a" and new "b" give "script=a>b".
std::vector<std::string> describe(const TAttributeList& list) {
  std::vector<std::string> out;
  for (const TAttributeItem& a : list) out.push_back(str(a.Name + u'=' + a.OldValue + u'>' + a.NewValue));
  return out;
}

// Writes the bytes unchanged, with no text encoding step, so the loader under test sees exactly
// these bytes. A failed open is only a non-fatal expectation, and the path is returned either way.
QString writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = test::makeTempDir() + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// Sends only a KeyPress, with no release. sendEvent delivers it synchronously, so its effect is
// visible on the very next line.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
}

class SiteTest : public ::testing::Test {
 protected:
  // NewSite runs first, then one page with a generated name is added, so page() finds it at index
  // 0.
  void SetUp() override {
    site_.NewSite();
    auto page = site_.NewPage();
    page->SetName(site_.NewPageName());
    site_.AddPage(std::move(page));
    CurrentSite = &site_;
  }
  // site_ is destroyed together with the fixture, so the global is reset here rather than left
  // pointing at a dead site.
  void TearDown() override { CurrentSite = nullptr; }
  TXMLWebPage* page() const { return site_.GetPage(0); }

  TXMLWebSite site_;
};

// ---- code text in and out ------------------------------------------------------------------

TEST(HtmlCodeEditorTest, GetCodeJoinsLinesWithCrLf) {
  // One case is a raw stored text and the text GetCode must return for it; the comments beside the
  // cases give the break rules.
  struct Case {
    const char* stored;
    const char* read;
  };
  const Case cases[] = {
      {"", ""},
      {"<b>x</b>", "<b>x</b>"},
      {"a\r\nb", "a\r\nb"},
      {"a\nb", "a\r\nb"},         // bare breaks come back as CR LF
      {"a\rb", "a\r\nb"},
      {"a\r\nb\r\n", "a\r\nb"},   // a break after the last line is lost
      {"a\r\n\r\n", "a\r\n"},     // ...but an empty last line stays a line
      {"\r\n", ""},
      {"\r\n\r\nx", "\r\n\r\nx"},
  };
  // Each case uses a fresh dialog, so no text or history carries over from the case before.
  for (const Case& c : cases) {
    TfrmEditorHtmlCode dlg;
    dlg.SetCode(QString::fromLatin1(c.stored));
    // The output starts as "junk", which shows that GetCode(out) replaces the target instead of
    // appending to it.
    QString out = QStringLiteral("junk");
    dlg.GetCode(out);
    EXPECT_EQ(str(out), c.read) << "stored " << testing::PrintToString(std::string(c.stored));
    // The overload that returns a value must agree with the out-parameter form.
    EXPECT_EQ(str(dlg.GetCode()), c.read);
  }
}

// Checks the captions, the order of the toolbar buttons (separators skipped) and the popup entries
// with their shortcuts. It also checks that the memo uses a 12-pixel fixed-pitch font with no
// wrapping.
TEST(HtmlCodeEditorTest, DialogShape) {
  TfrmEditorHtmlCode dlg;
  EXPECT_EQ(str(dlg.windowTitle()), "Html Editor");
  EXPECT_EQ(str(dlg.btnOK->text()), "&OK");
  EXPECT_TRUE(dlg.btnOK->isDefault());
  EXPECT_EQ(str(dlg.btnCancel->text()), "&Cancel");
  std::vector<std::string> tools;
  for (QAction* a : dlg.TBXToolbar1->actions())
    if (!a->isSeparator()) tools.push_back(str(a->text()));
  EXPECT_EQ(tools, (std::vector<std::string>{"Open", "Undo", "Redo", "Cut", "Copy", "Paste"}));
  std::vector<std::string> menu;
  // Separators are listed as "-", so their place in the popup menu is checked too.
  for (QAction* a : dlg.HtmlEditorPopUp->actions())
    menu.push_back(a->isSeparator() ? "-" : str(a->text() + u' ' + a->shortcut().toString()));
  EXPECT_EQ(menu, (std::vector<std::string>{"Cut Ctrl+X", "Copy Ctrl+C", "Paste Ctrl+V", "-",
                                            "Select All Ctrl+A"}));
  EXPECT_TRUE(dlg.SynMemo1->font().fixedPitch());
  EXPECT_EQ(dlg.SynMemo1->font().pixelSize(), 12);
  EXPECT_EQ(dlg.SynMemo1->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST(HtmlCodeEditorTest, OpenReplacesTextUndoably) {
  TfrmEditorHtmlCode dlg;
  dlg.SetCode(QStringLiteral("old\r\ntext"));
  // The file ends in CR LF, so by the GetCode rule the text read back ends at "line2".
  const QString file = writeFile(QStringLiteral("code.htm"), QByteArray("<p>caf\xe9</p>\r\nline2\r\n"));
  int asked = 0;
  // Replacing ChooseFile keeps any file picker from appearing; asked proves that triggering
  // actOpen asks for a file exactly once.
  dlg.ChooseFile = [&] {
    ++asked;
    return file;
  };
  dlg.actOpen->trigger();
  EXPECT_EQ(asked, 1);
  // Not UTF-8: read as 8-bit text.
  EXPECT_EQ(dlg.GetCode(), QStringLiteral("<p>caf\u00e9</p>\r\nline2"));

  // Undo returns to the text from before the load, so loading a file is one step in the memo's
  // undo history, and Redo repeats it.
  dlg.actUndo->trigger();
  EXPECT_EQ(str(dlg.GetCode()), "old\r\ntext");
  dlg.actRedo->trigger();
  EXPECT_EQ(dlg.GetCode(), QStringLiteral("<p>caf\u00e9</p>\r\nline2"));

  // A cancelled picker or an unreadable file leaves the text alone.
  dlg.ChooseFile = [] { return QString(); };
  // An empty path from the picker makes OpenFile return false without touching the text.
  EXPECT_FALSE(dlg.OpenFile());
  dlg.ChooseFile = [] { return test::makeTempDir() + QStringLiteral("missing.txt"); };
  EXPECT_FALSE(dlg.OpenFile());
  EXPECT_EQ(dlg.GetCode(), QStringLiteral("<p>caf\u00e9</p>\r\nline2"));
  // A named pipe or a device picked by mistake: nothing is waited on or read.
  const QString pipe = test::makeTempDir() + QStringLiteral("pipe.htm");
  // Makes a named pipe and then tries both the pipe and a device path. For each one, OpenFile must
  // fail, guard.waited() must stay false, and the text must come through unchanged.
  ASSERT_TRUE(test::MakeNamedPipe(pipe));
  for (const QString& file : {pipe, QStringLiteral("/dev/null")}) {
    SCOPED_TRACE(file.toStdString());
    // The guard is always built on the pipe, even while the device path is the one being opened.
    const test::PipeWaitGuard guard(pipe);
    dlg.ChooseFile = [&] { return file; };
    EXPECT_FALSE(dlg.OpenFile());
    EXPECT_FALSE(guard.waited());
  }
  EXPECT_EQ(dlg.GetCode(), QStringLiteral("<p>caf\u00e9</p>\r\nline2"));
}

// SetCode starts a fresh undo history, so Undo after the second SetCode leaves "second" rather
// than going back to "first".
TEST(HtmlCodeEditorTest, SetCodeStartsAFreshHistory) {
  TfrmEditorHtmlCode dlg;
  dlg.SetCode(QStringLiteral("first"));
  dlg.SetCode(QStringLiteral("second"));
  dlg.actUndo->trigger();
  EXPECT_EQ(str(dlg.GetCode()), "second");
}

// Drives the memo with synthetic key presses. Shift+Return and F1 must leave the text unchanged,
// while plain Return and Tab have their own indent rules.
TEST(HtmlCodeEditorTest, KeysOfTheMemo) {
  TfrmEditorHtmlCode dlg;
  TCodeMemo* memo = dlg.SynMemo1;
  dlg.SetCode(QStringLiteral("  <p>"));
  memo->moveCursor(QTextCursor::End);

  pressKey(memo, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
  pressKey(memo, Qt::Key_F1, Qt::NoModifier, QString());
  EXPECT_EQ(str(dlg.GetCode()), "  <p>");

  // Enter keeps the indentation and drops trailing spaces.
  pressKey(memo, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  // Traced: "  <p>" plus a typed space, then Enter, then x gives "  <p>\r\n  x". The trailing
  // space is dropped and the two-space indent is carried onto the new line.
  pressKey(memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  pressKey(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  EXPECT_EQ(str(dlg.GetCode()), "  <p>\r\n  x");

  // Tab: spaces up to the next word of the line above, else the next stop.
  dlg.SetCode(QStringLiteral("ab  cd\r\n\r\n"));
  memo->moveCursor(QTextCursor::End);
  // The stored text loses its last break, so the memo holds "ab  cd" and one empty line, and the
  // cursor is on the empty line. The next word above ("cd") starts at column 4, so Tab inserts 4
  // spaces. The line above has nothing past column 4, so the second Tab goes to the next stop,
  // column 8.
  pressKey(memo, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_EQ(str(dlg.GetCode()), "ab  cd\r\n    ");
  pressKey(memo, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_EQ(str(dlg.GetCode()), "ab  cd\r\n        ");
}

// ---- highlighting -----------------------------------------------------------------------

// The colour and italics the layout of the block gives to the character.
QTextCharFormat formatAt(const QTextBlock& block, int pos) {
  // Looks through the formats the layout stores for the block and returns the one whose range
  // covers pos. It returns an empty format when no range does.
  for (const QTextLayout::FormatRange& r : block.layout()->formats())
    if (pos >= r.start && pos < r.start + r.length) return r.format;
  return {};
}

TEST(HtmlHighlighterTest, ColoursOfTheParts) {
  TfrmEditorHtmlCode dlg;
  dlg.SetCode(QStringLiteral("<a href=\"x.htm\">go &amp; <foo>\r\n"
                             "<!-- note\r\n"
                             "still --><IMG src=pic.gif\r\n"
                             "  alt='two\r\n"
                             "lines'>"));
  const QTextDocument* doc = dlg.SynMemo1->document();
  struct Case {
    int line;
    const char* at;  // the first occurrence of this text in the line
    int offset;
    QColor color;
    bool italic;
  };
  const QColor blue(0, 0, 255), red(255, 0, 0), navy(0, 0, 128), teal(0, 128, 128), black(0, 0, 0),
      olive(128, 128, 0);
  // The known tags a and IMG are blue, while the unknown <foo is olive like the &amp; entity.
  // Attribute names are red and values are navy, whether quoted or not.
  const Case cases[] = {
      {0, "<a", 0, blue, false},     {0, "<a", 1, blue, false},      {0, "href", 0, red, false},
      {0, "=", 0, blue, false},      {0, "\"x", 0, navy, false},     {0, "x.htm", 2, navy, false},
      {0, ">go", 0, blue, false},    {0, "go", 1, black, false},     {0, "&amp;", 2, olive, false},
      {0, "<foo", 1, olive, false},  {1, "note", 0, teal, true},     {2, "still", 0, teal, true},
      {2, "-->", 2, teal, true},     {2, "IMG", 0, blue, false},     {2, "src", 0, red, false},
      {2, "pic.gif", 3, navy, false}, {3, "alt", 0, red, false},     {3, "two", 0, navy, false},
      {4, "lines", 0, navy, false},  {4, ">", 0, blue, false},
  };
  for (const Case& c : cases) {
    const QTextBlock block = doc->findBlockByNumber(c.line);
    // The position is the first index of the text plus the offset; for example, "x.htm" with
    // offset 2 checks the character 'h'.
    const int pos = int(block.text().indexOf(QString::fromLatin1(c.at))) + c.offset;
    // When the text is missing, indexOf returns -1 and pos drops below the offset, so this
    // assertion stops the case before it reads a wrong position.
    ASSERT_GE(pos, c.offset) << c.at;
    const QTextCharFormat f = formatAt(block, pos);
    EXPECT_EQ(f.foreground().color(), c.color) << "line " << c.line << " at " << c.at << "+" << c.offset;
    EXPECT_EQ(f.fontItalic(), c.italic) << "line " << c.line << " at " << c.at;
  }
}

// An empty string gives no lines at all rather than one empty line. A trailing CR LF adds no line.
// "\n\r" counts as two breaks and yields an empty middle line.
TEST(HtmlHighlighterTest, SplitCodeLines) {
  EXPECT_EQ(SplitCodeLines(QString()), QStringList());
  EXPECT_EQ(SplitCodeLines(QStringLiteral("a\r\n")), QStringList{QStringLiteral("a")});
  EXPECT_EQ(SplitCodeLines(QStringLiteral("a\n\rb")),
            (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

// ---- HTML code object runners -------------------------------------------------------------

class HtmlCodeRunnerTest : public SiteTest {
 protected:
  // The unique_ptr is moved into the page, so the object is fetched back by the index AddComponent
  // returned; the page owns it.
  TXMLWebComponent* addHtmlObject(const QString& script) {
    auto component = page()->NewComponent(12);
    component->SetAttr(QStringLiteral("script"), script);
    const int index = page()->AddComponent(std::move(component));
    return page()->GetComponent(index);
  }
};

// Cancel, and OK with the text unchanged, must both leave the undo list empty and the object's XML
// byte-identical. An edit must produce exactly one WItemComponent, and undoing it must restore
// that XML.
TEST_F(HtmlCodeRunnerTest, EditRecordsScriptOnlyWhenItDiffers) {
  TXMLWebComponent* object = addHtmlObject(QStringLiteral("<b>x</b>\r\n<i>y</i>"));
  WUndoRedoList* undo = page()->GetUndoList();
  const QByteArray before = object->GetNode().toXml();

  // Cancel and an unchanged OK change nothing.
  EXPECT_FALSE(RunHtmlCodeEditDialog(nullptr, page(), object, [](TfrmEditorHtmlCode&) { return false; }));
  QString shown;
  // Returning true without editing stands for an unchanged OK; the runner returns false for it and
  // records nothing.
  EXPECT_FALSE(RunHtmlCodeEditDialog(nullptr, page(), object, [&](TfrmEditorHtmlCode& dlg) {
    shown = dlg.GetCode();
    return true;
  }));
  EXPECT_EQ(str(shown), "<b>x</b>\r\n<i>y</i>");
  EXPECT_EQ(undo->Count(), 0);
  EXPECT_EQ(object->GetNode().toXml(), before);

  EXPECT_TRUE(RunHtmlCodeEditDialog(nullptr, page(), object, [](TfrmEditorHtmlCode& dlg) {
    dlg.SetCode(QStringLiteral("<u>z</u>"));
    return true;
  }));
  ASSERT_EQ(undo->Count(), 1);
  auto* item = dynamic_cast<WItemComponent*>(undo->Item(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ComponentId, object->GetId());
  // The single change item holds the old script before ">" and the new one after it.
  EXPECT_EQ(describe(item->Items), (std::vector<std::string>{"script=<b>x</b>\r\n<i>y</i>><u>z</u>"}));
  EXPECT_EQ(str(object->GetAttr(QStringLiteral("script"))), "<u>z</u>");

  // Undo must restore the stored XML exactly, CR LF included.
  undo->Undo(page());
  EXPECT_EQ(object->GetNode().toXml(), before);
}

TEST_F(HtmlCodeRunnerTest, StoredTrailingBreakCountsAsChange) {
  TXMLWebComponent* object = addHtmlObject(QStringLiteral("<hr>\r\n"));
  // "<hr>\r\n" reads back from the memo as "<hr>", so even an untouched OK counts as a change and
  // records "script=<hr>\r\n><hr>".
  EXPECT_TRUE(RunHtmlCodeEditDialog(nullptr, page(), object, [](TfrmEditorHtmlCode&) { return true; }));
  ASSERT_EQ(page()->GetUndoList()->Count(), 1);
  auto* item = dynamic_cast<WItemComponent*>(page()->GetUndoList()->Item(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(describe(item->Items), (std::vector<std::string>{"script=<hr>\r\n><hr>"}));
}

TEST_F(HtmlCodeRunnerTest, InsertHandsBackTheCode) {
  QString code = QStringLiteral("untouched");
  // Cancel must leave the caller's string alone. On OK, the memo text is handed back with LF
  // turned into CR LF. The dialog opens empty even though the string held text.
  EXPECT_FALSE(RunHtmlCodeInsertDialog(nullptr, &code, [](TfrmEditorHtmlCode&) { return false; }));
  EXPECT_EQ(str(code), "untouched");
  EXPECT_TRUE(RunHtmlCodeInsertDialog(nullptr, &code, [](TfrmEditorHtmlCode& dlg) {
    EXPECT_EQ(str(dlg.GetCode()), "");
    dlg.SynMemo1->setPlainText(QStringLiteral("<p>\n</p>"));
    return true;
  }));
  EXPECT_EQ(str(code), "<p>\r\n</p>");
}

// ---- extra page code --------------------------------------------------------------------

class ExtraHtmlTest : public SiteTest {
 protected:
  // Sets the three extra-code keys the dialog shows: beforehtml, afterhtml and beforebody.
  void setExtra(const char* before, const char* after, const char* inlineCode) {
    page()->SetExtraCode(QStringLiteral("beforehtml"), QString::fromLatin1(before));
    page()->SetExtraCode(QStringLiteral("afterhtml"), QString::fromLatin1(after));
    page()->SetExtraCode(QStringLiteral("beforebody"), QString::fromLatin1(inlineCode));
  }
  // An XML snapshot of the page, compared whole to prove that nothing changed.
  QByteArray pageXml() const { return page()->GetNode().toXml(); }
};

TEST_F(ExtraHtmlTest, LoadShowsTheThreeTexts) {
  setExtra("<!-- a -->\r\n", "x\r\ny\r\n", "<script></script>\r\n");
  TfrmExtractHtml dlg;
  EXPECT_EQ(str(dlg.windowTitle()), "Extra Html Code");
  // The memos show each text without its last break and with plain LF breaks. For example,
  // "x\r\ny\r\n" shows as "x\ny".
  dlg.LoadFromPage(page());
  EXPECT_EQ(dlg.Page(), page());
  EXPECT_EQ(str(dlg.SynMemoBefore->toPlainText()), "<!-- a -->");
  EXPECT_EQ(str(dlg.SynMemoAfter->toPlainText()), "x\ny");
  EXPECT_EQ(str(dlg.SynMemoInline->toPlainText()), "<script></script>");
}

TEST_F(ExtraHtmlTest, UnchangedOkRecordsNothing) {
  setExtra("<!-- a -->\r\n", "", "one\r\n\r\ntwo\r\n");
  const QByteArray before = pageXml();
  // "one\r\n\r\ntwo\r\n" survives the round trip unchanged, so OK returns false and records
  // nothing.
  EXPECT_FALSE(RunExtraPageHtmlDialog(nullptr, page(), [](TfrmExtractHtml&) { return true; }));
  EXPECT_EQ(page()->GetUndoList()->Count(), 0);
  EXPECT_EQ(pageXml(), before);
}

TEST_F(ExtraHtmlTest, StoredFormsThatReadBackDifferently) {
  struct Case {
    const char* stored;
    const char* saved;  // "" with recorded = false: nothing recorded
    bool recorded;
  };
  // Saving puts CR LF after every line. "no break" therefore saves as "no break\r\n" and is
  // recorded, and bare LF breaks come back as CR LF. Texts already ending in CR LF compare equal
  // and record nothing.
  const Case cases[] = {
      {"", "", false},
      {"a\r\nb\r\n", "", false},
      {"a\r\n\r\n", "", false},
      {"no break", "no break\r\n", true},
      {"a\nb\n", "a\r\nb\r\n", true},
  };
  for (const Case& c : cases) {
    setExtra("", c.stored, "");
    TfrmExtractHtml dlg;
    dlg.LoadFromPage(page());
    TAttributeList list;
    // With false as the last argument, the change list is filled but the page attribute is left as
    // stored, as the check below shows.
    dlg.SaveToPage(page(), &list, false);
    std::vector<std::string> expected;
    if (c.recorded) expected.push_back(std::string("afterhtml=") + c.stored + ">" + c.saved);
    EXPECT_EQ(describe(list), expected) << testing::PrintToString(std::string(c.stored));
    EXPECT_EQ(str(page()->GetExtraCode(QStringLiteral("afterhtml"))), c.stored) << "written without the flag";
  }
}

TEST_F(ExtraHtmlTest, EachChangedMemoGivesOneItemInOrder) {
  setExtra("old1\r\n", "old2\r\n", "old3\r\n");
  TfrmExtractHtml dlg;
  dlg.LoadFromPage(page());
  // Set in another order than the save's.
  dlg.SynMemoInline->setPlainText(QStringLiteral("new3"));
  // Whatever order the memos are edited in, the items come out in save order: beforehtml,
  // afterhtml, then beforebody. A cleared memo saves "" with no break.
  dlg.SynMemoBefore->setPlainText(QStringLiteral("new1\na"));
  dlg.SynMemoAfter->clear();
  TAttributeList list;
  // With true, the new texts are also written to the page.
  dlg.SaveToPage(page(), &list, true);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"beforehtml=old1\r\n>new1\r\na\r\n",
                                                      "afterhtml=old2\r\n>", "beforebody=old3\r\n>new3\r\n"}));
  EXPECT_EQ(str(page()->GetExtraCode(QStringLiteral("beforehtml"))), "new1\r\na\r\n");
  EXPECT_EQ(str(page()->GetExtraCode(QStringLiteral("afterhtml"))), "");
  EXPECT_EQ(str(page()->GetExtraCode(QStringLiteral("beforebody"))), "new3\r\n");

  // Only one changed memo: one item.
  TfrmExtractHtml again;
  // A second dialog loads the texts written above, and list is cleared, so only the one new change
  // is listed; with false, afterhtml stays "".
  again.LoadFromPage(page());
  again.SynMemoAfter->setPlainText(QStringLiteral("z"));
  list.clear();
  again.SaveToPage(page(), &list, false);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"afterhtml=>z\r\n"}));
  EXPECT_EQ(str(page()->GetExtraCode(QStringLiteral("afterhtml"))), "");
}

TEST_F(ExtraHtmlTest, PushedStepUndoesToTheSamePage) {
  // The first page has no extra code; a second one has some.
  auto second = site_.NewPage();
  // Both pages are run through the dialog: one with no extra code at all and one with some. Each
  // undo step must act on the page it was recorded for.
  second->SetName(site_.NewPageName());
  site_.AddPage(std::move(second));
  TXMLWebPage* withExtra = site_.GetPage(1);
  ASSERT_NE(withExtra, nullptr);
  withExtra->SetExtraCode(QStringLiteral("beforehtml"), QStringLiteral("<!DOCTYPE x>\r\n"));
  withExtra->SetExtraCode(QStringLiteral("beforebody"), QStringLiteral("keep\r\n"));

  for (TXMLWebPage* p : {page(), withExtra}) {
    const std::string name = str(p->GetName());
    const QByteArray before = p->GetNode().toXml();
    WUndoRedoList* undo = p->GetUndoList();
    EXPECT_TRUE(RunExtraPageHtmlDialog(nullptr, p, [](TfrmExtractHtml& dlg) {
      dlg.SynMemoBefore->setPlainText(QStringLiteral("<?x?>"));
      dlg.SynMemoAfter->setPlainText(QStringLiteral("<!-- end -->"));
      return true;
    })) << name;
    ASSERT_EQ(undo->Count(), 1) << name;
    // The step is recorded as a page-attribute change. Undo must bring back the exact XML from
    // before, and Redo the exact XML from after.
    EXPECT_EQ(undo->Item(0)->Kind, ukPageAttr);
    EXPECT_EQ(str(p->GetExtraCode(QStringLiteral("beforehtml"))), "<?x?>\r\n");
    EXPECT_EQ(str(p->GetExtraCode(QStringLiteral("afterhtml"))), "<!-- end -->\r\n");
    const QByteArray after = p->GetNode().toXml();
    EXPECT_NE(after, before);

    undo->Undo(p);
    EXPECT_EQ(p->GetNode().toXml(), before) << name;
    undo->Redo(p);
    EXPECT_EQ(p->GetNode().toXml(), after) << name;
  }
}

TEST_F(ExtraHtmlTest, CancelChangesNothing) {
  setExtra("a\r\n", "", "");
  const QByteArray before = pageXml();
  // The memo is edited, but the callback returns false (Cancel), so nothing may be written or
  // recorded.
  EXPECT_FALSE(RunExtraPageHtmlDialog(nullptr, page(), [](TfrmExtractHtml& dlg) {
    dlg.SynMemoBefore->setPlainText(QStringLiteral("changed"));
    return false;
  }));
  EXPECT_EQ(page()->GetUndoList()->Count(), 0);
  EXPECT_EQ(pageXml(), before);
}

}  // namespace
}  // namespace tavolin
