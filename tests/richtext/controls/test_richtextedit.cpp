// The editor control driven by real key, mouse and input-method events:
// a whole editing session undone to the fixture's bytes and redone, the
// key options, read-only, the one selection shared by mouse and keyboard,
// the events, and pastes that fail.

#include "common/TestEnv.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <functional>
#include <sstream>
#include <string>

#include "richtext/RVSpellTestUtil.h"
#include "richtext/RVDocTestUtil.h"
#include "platform/MessageService.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/editing/RVUndo.h"
#include "richtext/document/RVUni.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/layout/RVDrawer.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Drives a shown TRichTextEdit through real Qt key, mouse, context-menu and input-method events,
// then checks the result in two ways: the saved RVF bytes, compared byte for byte with earlier
// saves, and a compact shape string of items, paragraphs and bold runs. The Editor fixture owns
// the style sheet and the control, counts change, caret and style events, and turns the kBold
// request into a conversion that swaps text styles 0 and 1. Many tests edit, then undo and redo,
// expecting the bytes to come back exactly. Table-driven tests build a fresh Editor or TableDoc
// per case, so no state carries from one case to the next. Clipboard tests point the static
// TCustomRichTextEdit::ClipboardOverride at a local QMimeData and reset it to null before that
// object goes away.
constexpr int kBold = 1;

// Reads the named file under the richtext fixture folder in one piece. A file that cannot be
// opened yields an empty array, which the caller asserts against before using it.
QByteArray fixture(const char* name) {
  QFile f(tavolin::test::fixturePath(QStringLiteral("richtext/") + QLatin1String(name)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

struct Editor {
  // Declared before rt, so it is destroyed after the control, because members are destroyed in
  // reverse order. The control is given only a raw pointer to this sheet through SetStyle.
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  // Counters bumped by the handlers set up in the constructor. Tests reset them after set-up so
  // that only the events under test are counted.
  int changes = 0, caretMoves = 0, textStyleChanges = 0;

  Editor() {
    rt.SetStyle(style.get());
    rt.SetOptions(rt.Options() | rvoTagsArePChars);
    rt.resize(600, 300);
    // Answers only the kBold request: style 0 becomes 1, 1 becomes 0, and any other style maps to
    // itself (4 stays 4). For other requests the handler does not assign n.
    rt.OnStyleConversion = [](TCustomRichTextEdit*, int s, int ud, bool, int& n) {
      if (ud == kBold) n = s == 0 ? 1 : s == 1 ? 0 : s;
    };
    rt.OnChange = [this](TCustomRichTextEdit*) { ++changes; };
    rt.OnCaretMove = [this](TCustomRichTextEdit*) { ++caretMoves; };
    rt.OnCurTextStyleChanged = [this](TCustomRichTextEdit*) { ++textStyleChanges; };
  }
  // ASSERT_TRUE here returns from load only, not from the calling test, so a failed load is caught
  // by the caller's next assertion. Format and processEvents finish layout and pending paints
  // before positions are read.
  void load(const QByteArray& rvf) {
    ASSERT_TRUE(rt.LoadRVF(rvf));
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  // Whatever the parameter is called, the whole string becomes one text item in style 0 and
  // paragraph style 0. The control is shown and formatted so that draw items exist for at() and
  // for caret placement.
  void text(const char* paras) {
    rt.Clear();
    rt.AddTextItem(QString::fromLatin1(paras), 0, 0);
    rt.show();
    rt.Format();
  }
  // The saved bytes catch changes that shape() cannot show, such as tags, styles and picture data.
  QByteArray rvf() const {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  TRVEditRVData* d() const { return rt.RVData(); }
  QWidget* vp() { return rt.viewport(); }
  // Sends a press and a release as the keyboard would; false when the press was not taken.
  bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    // Only the press's accepted state is returned. The release is sent as a real keyboard would
    // send it, and its result is ignored.
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    const bool taken = QApplication::sendEvent(&rt, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(&rt, &release);
    return taken;
  }
  void keys(int k, int times, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    for (int i = 0; i < times; ++i) key(k, mods);
  }
  void type(const QString& s) {
    // Letters map to their key code through the upper-case letter, so 'h' and 'H' both send
    // Qt::Key_H. Every other character goes as Qt::Key_Space carrying the real character as its
    // text; for example, ',' sends Key_Space with text ",".
    for (QChar c : s) key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space, Qt::NoModifier, c);
  }
  // Turns an item position into a viewport point. The x is the drawn position of the offset, and
  // the y is the vertical middle of its draw item's line; both are shifted by the current scroll
  // offsets.
  QPoint at(int itemNo, int offs) {
    int dNo, dOffs;
    d()->ItemToDrawItem(itemNo, offs, dNo, dOffs);
    const TRVDrawLineInfo* di = d()->DrawItems.GetItem(dNo);
    return {d()->GetDrawPosX(dNo, dOffs) - d()->GetHOffs(), di->Top + di->Height / 2 - d()->GetVOffs()};
  }
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The event carries both the local point and the global point, and it goes to the viewport,
    // which is where the control takes mouse input.
    QMouseEvent e(type, QPointF(p), QPointF(vp()->mapToGlobal(p)), b, held, mods);
    QApplication::sendEvent(vp(), &e);
  }
  void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
  }
  void drag(QPoint from, QPoint to) {
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move through the midpoint, with the left button held, comes before the move to the target,
    // so the drag passes through an intermediate point as a real drag does.
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // "text|bold text / next paragraph": "|" joins items of a paragraph, " / "
  // paragraphs, " // " line breaks; markers are "*", tabs "#", bold is in [].
  std::string shape() const {
    std::string out;
    for (int i = 0; i < rt.ItemCount(); ++i) {
      const TCustomRVItemInfo* it = rt.GetItem(i);
      // A line break is tested before a paragraph start, so an item that starts a new line prints
      // " // ".
      if (i > 0) out += it->GetBR() ? " // " : it->IsParaStart() ? " / " : "|";
      // Any other negative style prints "#". KeyOptionsTable relies on this: there a tab item
      // shows as "#".
      if (it->StyleNo == rvsListMarker) out += "*";
      else if (it->StyleNo < 0) out += "#";
      else if (it->StyleNo == 1) out += "[" + rt.GetItemText(i).toStdString() + "]";
      else out += rt.GetItemText(i).toStdString();
    }
    return out;
  }
  std::string selected() const { return rt.GetSelText().toStdString(); }
};

}  // namespace

// Loads the fixture and edits it only through keys. It then undoes until nothing is left to undo
// and requires the fixture's exact bytes, then redoes everything and requires the edited bytes.
TEST(RichTextEdit, AKeyboardSessionUndoesToTheFixtureBytesAndRedoesToTheEditedBytes) {
  const QByteArray start = fixture("editing.rvf");
  ASSERT_FALSE(start.isEmpty());
  Editor e;
  e.load(start);
  // Saving right after loading must reproduce the fixture. Without this, the final comparison
  // against start would say nothing about undo.
  ASSERT_EQ(e.rvf(), start);
  ASSERT_EQ(e.shape(),
            "Tavolin edits the text of a box. / Some words are |[bold]| and some are not. / *|First point / "
            "*|Second point / The last paragraph ends here.");

  e.key(Qt::Key_Home, Qt::ControlModifier);
  // Typed at the very start of the document, before "Tavolin".
  e.type(QStringLiteral("Hi, "));
  e.keys(Qt::Key_Right, 7, Qt::ShiftModifier);
  EXPECT_EQ(e.selected(), "Tavolin");
  e.key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_FALSE(e.rt.SelectionExists());
  e.key(Qt::Key_End);
  e.key(Qt::Key_V, Qt::ControlModifier);
  // Two spaces follow "Hi,": the typed text ends in one, and the cut left the space that came
  // after "Tavolin". End then puts the paste after "box." at the end of the paragraph.
  EXPECT_EQ(e.rt.GetItemText(0).toStdString(), "Hi,  edits the text of a box.Tavolin");
  // Back two words, select one and make it bold through the conversion handler.
  e.keys(Qt::Key_Left, 2, Qt::ControlModifier);
  e.key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  // From the end of the paragraph, two word steps left land before "a". One word step right with
  // Shift then takes "a" together with its trailing space.
  EXPECT_EQ(e.selected(), "a ");
  // With no more than the Editor's handler, "a " goes from style 0 to 1. This splits it out as the
  // bracketed run seen in edited.
  e.rt.ApplyStyleConversion(kBold);
  // Into the list: a new point after the first one, then Backspace and Delete.
  e.keys(Qt::Key_Down, 2);
  e.key(Qt::Key_End);
  e.key(Qt::Key_Return);
  e.type(QStringLiteral("Middle point"));
  // The two Backspaces trim "nt", leaving "Middle poi".
  e.keys(Qt::Key_Backspace, 2);
  e.key(Qt::Key_Up);
  e.key(Qt::Key_Home);
  // Up returns to the first point. Home and Delete then remove its "F", which leaves "irst point".
  e.key(Qt::Key_Delete);
  const std::string edited =
      "Hi,  edits the text of |[a ]|box.Tavolin / Some words are |[bold]| and some are not. / *|irst point / "
      "*|Middle poi / *|Second point / The last paragraph ends here.";
  ASSERT_EQ(e.shape(), edited);
  const QByteArray editedBytes = e.rvf();

  int undos = 0;
  // The cap of 500 ends the loop even if CanUndo never turns false.
  while (e.rt.CanUndo() && undos < 500) {
    e.key(Qt::Key_Z, Qt::ControlModifier);
    ++undos;
  }
  EXPECT_GT(undos, 20);  // typing goes back one character per step
  EXPECT_EQ(e.rvf(), start);
  int redos = 0;
  while (e.rt.CanRedo() && redos < 500) {
    e.key(Qt::Key_Y, Qt::ControlModifier);
    ++redos;
  }
  // Every undone step is redone, no more and no fewer.
  EXPECT_EQ(redos, undos);
  EXPECT_EQ(e.shape(), edited);
  EXPECT_EQ(e.rvf(), editedBytes);
}

TEST(RichTextEdit, KeyOptionsTable) {
  // Each row gives the editor options and tab width, one key press, the shape expected afterwards,
  // and whether a beep is expected.
  struct Case {
    const char* name;
    quint16 options;
    int spacesInTab;
    int key;
    Qt::KeyboardModifiers mods;
    const char* shape;
    bool beeps;
  };
  // Only a refused Return beeps. An ignored Shift+Return and an unwanted Tab leave the text as it
  // was without a beep.
  const Case cases[] = {
      {"Enter splits", rvoDefaultEditorOptions, 0, Qt::Key_Return, Qt::NoModifier, "ab / cd", false},
      {"Enter refused", rvoDefaultEditorOptions | rvoDoNotWantReturns, 0, Qt::Key_Return, Qt::NoModifier, "abcd",
       true},
      {"Shift+Enter breaks the line", rvoDefaultEditorOptions, 0, Qt::Key_Return, Qt::ShiftModifier, "ab // cd",
       false},
      {"Shift+Enter ignored", rvoDefaultEditorOptions | rvoDoNotWantShiftReturns, 0, Qt::Key_Return,
       Qt::ShiftModifier, "abcd", false},
      {"Tab as blanks", rvoDefaultEditorOptions, 4, Qt::Key_Tab, Qt::NoModifier, "ab    cd", false},
      {"Tab as an item", rvoDefaultEditorOptions, 0, Qt::Key_Tab, Qt::NoModifier, "ab|#|cd", false},
      {"Tab not wanted", rvoCtrlJumps, 0, Qt::Key_Tab, Qt::NoModifier, "abcd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    // SpacesInTab of 4 turns Tab into four blanks, while 0 inserts a separate item that shape()
    // prints as "#".
    e.style->SpacesInTab = c.spacesInTab;
    // The last row sets rvoCtrlJumps without rvoDefaultEditorOptions; with those options Tab
    // leaves the text alone.
    e.rt.EditorOptions = c.options;
    e.text("abcd");
    e.rt.setFocus();
    // Offsets count from 1 at the start of the item, so offset 3 in "abcd" lies between "b" and
    // "c", as the "ab / cd" split shows.
    e.rt.SetSelectionBounds(0, 3, 0, 3);
    // Only an increase during this one key counts as a beep.
    const int beeps = e.d()->BeepCount;
    e.key(c.key, c.mods);
    EXPECT_EQ(e.shape(), c.shape);
    EXPECT_EQ(e.d()->BeepCount > beeps, c.beeps);
  }
}

TEST(RichTextEdit, ReadOnlyRefusesEveryEditAndKeepsItsUndo) {
  Editor e;
  e.text("Hello world");
  // Offset 6 is just after "Hello".
  e.rt.SetSelectionBounds(0, 6, 0, 6);
  e.type(QStringLiteral("x"));
  ASSERT_TRUE(e.rt.CanUndo());
  const QByteArray before = e.rvf();
  e.rt.SetReadOnly(true);
  EXPECT_TRUE(e.rt.Flags() & 0x1);  // hyperlinks live
  QMimeData clip;
  clip.setText(QStringLiteral("pasted"));
  // The override is static, so every paste reads this object until it is reset. It is reset to
  // null below, before clip is destroyed.
  TCustomRichTextEdit::ClipboardOverride = &clip;
  const int beeps = e.d()->BeepCount;
  // Each of these attempts an edit: typing, Backspace, Delete, Return, paste, undo, a paragraph
  // style and a direct text insertion. All of them must leave the bytes as they were.
  e.type(QStringLiteral("y"));
  e.key(Qt::Key_Backspace);
  e.key(Qt::Key_Delete);
  e.key(Qt::Key_Return);
  e.key(Qt::Key_V, Qt::ControlModifier);
  e.key(Qt::Key_Z, Qt::ControlModifier);
  e.rt.ApplyParaStyle(1);
  e.rt.InsertTextW(QStringLiteral("more"));
  TCustomRichTextEdit::ClipboardOverride = nullptr;
  EXPECT_EQ(e.rvf(), before);
  // The refused Ctrl+Z leaves the earlier typing step in place.
  EXPECT_TRUE(e.rt.CanUndo());
  // At least five of the refusals beep; the test checks the total, not each key.
  EXPECT_GE(e.d()->BeepCount - beeps, 5);
  // The caret still moves.
  e.key(Qt::Key_End);
  // "Hellox world" has 12 characters, so End puts the caret at offset 13.
  EXPECT_EQ(e.rt.CurItemOffs(), 13);
  e.rt.SetReadOnly(false);
  EXPECT_FALSE(e.rt.Flags() & 0x1);
  // With editing allowed again, the kept step undoes the typed "x".
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.shape(), "Hello world");
}

TEST(RichTextEdit, MouseAndKeyboardShareOneSelection) {
  Editor e;
  e.text("Hello brave new world");
  // A drag selects; typing replaces what it selected.
  e.drag(e.at(0, 7), e.at(0, 12));
  EXPECT_EQ(e.selected(), "brave");
  EXPECT_EQ(e.rt.CurItemOffs(), 12);
  e.type(QStringLiteral("bold"));
  EXPECT_EQ(e.shape(), "Hello bold new world");
  // A click puts the caret; Shift+click selects from it; Shift+Right extends the same selection.
  e.click(e.at(0, 1));
  EXPECT_FALSE(e.rt.SelectionExists());
  EXPECT_EQ(e.rt.CurItemOffs(), 1);
  // Shift+click extends from the caret at offset 1 to offset 6, which selects "Hello".
  e.click(e.at(0, 6), Qt::ShiftModifier);
  EXPECT_EQ(e.selected(), "Hello");
  e.key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(e.selected(), "Hello ");
  // A keyboard selection is what the viewer copies and the mouse extends.
  e.key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(e.selected(), "Hello bold new world");
  e.key(Qt::Key_Left);
  EXPECT_FALSE(e.rt.SelectionExists());
  e.rt.SelectAll();
  // "Hello bold new world" has 20 characters, so after SelectAll the caret stands after the last
  // one, at offset 21.
  EXPECT_EQ(e.rt.CurItemOffs(), 21);
  e.key(Qt::Key_Delete);
  EXPECT_EQ(e.shape(), "");
  // A single Ctrl+Z undoes the deletion of the whole text.
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.shape(), "Hello bold new world");
}

TEST(RichTextEdit, EventsAndRefusalByOnChanging) {
  Editor e;
  e.rt.Clear();
  e.rt.AddTextItem(QStringLiteral("plain "), 0, 0);
  // Paragraph -1 keeps "bold" in the paragraph of "plain ", which is why the expected shape joins
  // them with "|".
  e.rt.AddTextItem(QStringLiteral("bold"), 1, -1);
  e.rt.show();
  e.rt.Format();
  e.rt.SetSelectionBounds(0, 1, 0, 1);
  // The counters are reset after set-up, so only the typed keys and the caret moves below are
  // counted.
  e.changes = e.caretMoves = e.textStyleChanges = 0;
  e.type(QStringLiteral("ab"));
  // Each typed character raises exactly one change event.
  EXPECT_EQ(e.changes, 2);
  EXPECT_GE(e.caretMoves, 2);
  e.key(Qt::Key_End);
  // End goes to the end of the paragraph, inside the bold item, so the typing style switches once,
  // to 1.
  EXPECT_EQ(e.rt.CurTextStyleNo(), 1);
  EXPECT_EQ(e.textStyleChanges, 1);
  bool allow = false;
  // While allow is false, the handler refuses each edit, and the typed "c" and the Backspace must
  // leave the bytes unchanged.
  e.rt.OnChanging = [&](TCustomRichTextEdit* sender, bool& canEdit) {
    EXPECT_EQ(sender, &e.rt);
    canEdit = allow;
  };
  const QByteArray before = e.rvf();
  e.type(QStringLiteral("c"));
  e.key(Qt::Key_Backspace);
  EXPECT_EQ(e.rvf(), before);
  allow = true;
  e.type(QStringLiteral("c"));
  // The "c" typed at the end of the bold text joins the bold item.
  EXPECT_EQ(e.shape(), "abplain |[boldc]");
  EXPECT_THROW(e.rt.SetTabNavigation(rvtnTab), ERichTextError);
  // The message is checked only if the call throws. If it does not throw, this block passes
  // without checking anything.
  try {
    e.rt.SetTabNavigation(rvtnCtrlTab);
  } catch (const ERichTextError& ex) {
    EXPECT_STREQ(ex.what(), "Not supported in editor");
  }
}

TEST(RichTextEdit, WindowShortcutsKeepUndoAndClipboardKeys) {
  Editor e;
  e.text("abc");
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    bool editorTakes;
  };
  // Undo, redo and clipboard chords are left unaccepted, so window-level shortcuts can take them.
  // Editing and navigation keys are accepted, so they reach the control as key presses.
  const Case cases[] = {
      {Qt::Key_Z, Qt::ControlModifier, QString(), false}, {Qt::Key_Y, Qt::ControlModifier, QString(), false},
      {Qt::Key_V, Qt::ControlModifier, QString(), false}, {Qt::Key_X, Qt::ControlModifier, QString(), false},
      {Qt::Key_C, Qt::ControlModifier, QString(), false},  {Qt::Key_Backspace, Qt::NoModifier, QString(), true},
      {Qt::Key_Delete, Qt::NoModifier, QString(), true},    {Qt::Key_Left, Qt::ControlModifier, QString(), true},
      {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true}, {Qt::Key_Return, Qt::NoModifier, QString(), true},
  };
  for (const Case& c : cases) {
    QKeyEvent ov(QEvent::ShortcutOverride, c.key, c.mods, c.text);
    // Qt creates events already accepted. Ignoring the event first means that only the control's
    // own accept shows in the result.
    ov.ignore();
    QApplication::sendEvent(&e.rt, &ov);
    EXPECT_EQ(ov.isAccepted(), c.editorTakes) << c.key;
  }
}

TEST(RichTextEdit, InputMethodCommitsTypeAtTheCaretItReports) {
  Editor e;
  e.text("ab");
  e.rt.SetSelectionBounds(0, 2, 0, 2);
  // The caret rectangle before the commit, kept so its left edge can be compared after the
  // insertion.
  const QRectF before = e.rt.inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  EXPECT_GT(before.height(), 0);
  // A preedit string alone is displayed during composition but is not inserted into the document.
  QInputMethodEvent compose(QStringLiteral("ü"), {});
  QApplication::sendEvent(&e.rt, &compose);
  EXPECT_EQ(e.shape(), "ab");
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("xy"));
  QApplication::sendEvent(&e.rt, &commit);
  EXPECT_EQ(e.shape(), "axyb");
  // The reported position is 3, the number of characters before the caret in "axyb". Item offsets
  // for the same place start from 1.
  EXPECT_EQ(e.rt.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
  EXPECT_GT(e.rt.inputMethodQuery(Qt::ImCursorRectangle).toRectF().left(), before.left());
  // A single Ctrl+Z removes the whole committed string.
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.shape(), "ab");
}

TEST(RichTextEdit, PastesTakeTheBestFormatAndReportWhatFails) {
  // The recording service collects message boxes for the whole test. The service it replaces is
  // kept and restored at the end.
  auto rec = std::make_unique<RecordingMessageService>();
  RecordingMessageService* r = rec.get();
  auto old = setMessageService(std::move(rec));
  {
    Editor e;
    e.text("start");
    e.rt.SetSelectionBounds(0, 6, 0, 6);
    // The program's own format wins over text.
    TestDoc src;
    // The source document holds one item in style 1, the bold style.
    src.doc.AddTextItem(QByteArray("RVF"), 1, 0);
    QByteArray rvf;
    src.doc.SaveRVF(rvf);
    QMimeData both;
    // The document's bytes are wrapped for the clipboard under the program's own MIME type, next
    // to a plain-text alternative.
    both.setData(QLatin1String(kRVFMimeType), TCustomRichText::RVFToClipboardBytes(rvf));
    both.setText(QStringLiteral("text"));
    TCustomRichTextEdit::ClipboardOverride = &both;
    EXPECT_TRUE(e.rt.CanPaste());
    e.key(Qt::Key_V, Qt::ControlModifier);
    // The RVF data won over the text: a bold run is added at the end of the same paragraph.
    EXPECT_EQ(e.shape(), "start|[RVF]");
    // Text takes the typing style (the pasted bold); lines make paragraphs; one Undo takes it all back.
    QMimeData text;
    text.setText(QStringLiteral("one\ntwo"));
    TCustomRichTextEdit::ClipboardOverride = &text;
    e.key(Qt::Key_Insert, Qt::ShiftModifier);
    // The caret after the pasted run keeps bold as the typing style. "one" therefore joins that
    // run, and the line break makes "two" a new bold paragraph.
    EXPECT_EQ(e.shape(), "start|[RVFone] / [two]");
    e.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.shape(), "start|[RVF]");
    // No message box has been raised by the successful pastes.
    EXPECT_TRUE(r->boxes.isEmpty());
    // A document that cannot be read is reported, and nothing changes.
    QMimeData broken;
    // Bytes that do not read as a document, wrapped the same way as a real document.
    broken.setData(QLatin1String(kRVFMimeType), TCustomRichText::RVFToClipboardBytes("-8 1 3\r\nnot a document"));
    TCustomRichTextEdit::ClipboardOverride = &broken;
    const QByteArray before = e.rvf();
    e.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.rvf(), before);
    // Exactly one box reports the failure.
    ASSERT_EQ(r->boxes.size(), 1);
    EXPECT_EQ(r->boxes[0].text, QStringLiteral("The document on the clipboard cannot be read"));
    TCustomRichTextEdit::ClipboardOverride = nullptr;
  }
  setMessageService(std::move(old));
}

TEST(RichTextEdit, ItemChangesAreOneUndoStepEachTable) {
  // Builds a graphic under the PNG class name with arbitrary bytes. The tests only compare Data;
  // they never decode it.
  auto picture = [](const char* bytes) { return std::make_unique<TRVGraphic>("TPNGObject", QByteArray(bytes)); };
  struct Case {
    const char* name;
    std::function<void(TRichTextEdit&)> change;
    std::function<bool(TRichTextEdit&)> changed;
  };
  // Each row makes one item change through the control and then checks it. The change must be
  // exactly one undo step, and it must come back after redo.
  const Case cases[] = {
      {"picture info",
       [&](TRichTextEdit& rt) { rt.SetPictureInfo(1, QStringLiteral("sunset"), picture("other"), 1, StrTag("t")); },
       [](TRichTextEdit& rt) {
         auto* g = dynamic_cast<TRVGraphicItemInfo*>(rt.GetItem(1));
         return g && rt.GetItemText(1) == QStringLiteral("sunset") && g->VAlign == 1 && g->Image->Data == "other" &&
                g->Tag == StrTag("t");
       }},
      {"picture info keeping the graphic",
       [](TRichTextEdit& rt) { rt.SetPictureInfo(1, QStringLiteral("pic"), nullptr, 1, TRVTag()); },
       [](TRichTextEdit& rt) {
         auto* g = dynamic_cast<TRVGraphicItemInfo*>(rt.GetItem(1));
         return g && g->VAlign == 1 && g->Image->Data == "image";
       }},
      {"hot picture", [](TRichTextEdit& rt) { rt.ConvertToHotPicture(1); },
       [](TRichTextEdit& rt) { return rt.GetItemStyle(1) == rvsHotPicture && rt.GetItem(1)->Checkpoint; }},
      {"tag", [](TRichTextEdit& rt) { rt.SetItemTag(0, StrTag("new")); },
       [](TRichTextEdit& rt) { return rt.GetItem(0)->Tag == StrTag("new"); }},
      {"item text", [](TRichTextEdit& rt) { rt.SetItemText(2, QStringLiteral("after it")); },
       [](TRichTextEdit& rt) { return rt.GetItemText(2) == QStringLiteral("after it"); }},
      {"extra property", [](TRichTextEdit& rt) { rt.SetItemExtraIntProperty(1, rvepSpacing, 7, true); },
       [](TRichTextEdit& rt) { return static_cast<TRVGraphicItemInfo*>(rt.GetItem(1))->Spacing == 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    e.rt.Clear();
    e.rt.AddTextItem(QStringLiteral("before "), 0, 0);
    // A checkpoint appended before the picture. The hot-picture row expects item 1 to carry it, so
    // the checkpoint goes with the picture.
    e.d()->AppendCheckpoint(QByteArray("mark"), false, TRVTag());
    auto* pic = new TRVGraphicItemInfo(e.d(), picture("image"), 0);
    pic->StyleNo = rvsPicture;
    // SameAsPrev keeps the picture in the paragraph of "before ".
    pic->SetSameAsPrev(true);
    e.d()->AddItemAsIs(QByteArray("pic"), pic);
    e.rt.AddTextItem(QStringLiteral(" after"), 0, -1);
    e.rt.show();
    e.rt.Format();
    // Puts the caret inside " after" at offset 3. Each change must leave it in that item.
    e.rt.SetSelectionBounds(2, 3, 2, 3);
    const QByteArray start = e.rvf();
    c.change(e.rt);
    ASSERT_TRUE(c.changed(e.rt));
    const QByteArray changed = e.rvf();
    EXPECT_NE(changed, start);
    EXPECT_EQ(e.rt.CurItemNo(), 2);  // the caret stays where it was
    e.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.rvf(), start);
    // One undo empties the list, so the change was exactly one step.
    EXPECT_FALSE(e.rt.CanUndo());
    e.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(e.rvf(), changed);
    EXPECT_TRUE(c.changed(e.rt));
  }
  Editor e;
  e.text("text");
  // A text item is not a picture, so setting picture information on it throws.
  EXPECT_THROW(e.rt.SetPictureInfo(0, QStringLiteral("x"), nullptr, 0, TRVTag()), ERichTextError);
  e.rt.ConvertToHotPicture(0);  // not a picture: nothing happens
  EXPECT_FALSE(e.rt.CanUndo());
}

TEST(RichTextEdit, HotPicturesTurnBackIntoPicturesKeepingWhatTheyHold) {
  Editor e;
  e.rt.Clear();
  e.rt.AddTextItem(QStringLiteral("before "), 0, 0);
  auto* pic = new TRVGraphicItemInfo(e.d(), std::make_unique<TRVGraphic>("TPNGObject", QByteArray("image")), 1);
  pic->StyleNo = rvsPicture;
  pic->SetSameAsPrev(true);
  pic->Tag = StrTag("t");
  e.d()->AddItemAsIs(QByteArray("pic"), pic);
  e.rt.show();
  e.rt.Format();
  const QByteArray plain = e.rvf();
  // Converting something that is already plain records no step.
  e.rt.ConvertToPicture(1);  // a picture already: nothing happens
  EXPECT_FALSE(e.rt.CanUndo());
  e.rt.ConvertToHotPicture(1);
  ASSERT_EQ(e.rt.GetItemStyle(1), rvsHotPicture);
  EXPECT_TRUE(dynamic_cast<TRVHotGraphicItemInfo*>(e.rt.GetItem(1)));
  const QByteArray hot = e.rvf();
  EXPECT_NE(hot, plain);
  e.rt.ConvertToHotPicture(1);  // a hot picture already: nothing happens
  EXPECT_EQ(e.rvf(), hot);
  e.rt.ConvertToPicture(1);
  auto* g = dynamic_cast<TRVGraphicItemInfo*>(e.rt.GetItem(1));
  ASSERT_TRUE(g);
  EXPECT_FALSE(dynamic_cast<TRVHotGraphicItemInfo*>(g));
  EXPECT_EQ(g->StyleNo, rvsPicture);
  EXPECT_EQ(g->Image->Data, "image");
  EXPECT_EQ(g->VAlign, 1);
  EXPECT_EQ(g->Tag, StrTag("t"));
  EXPECT_EQ(e.rt.GetItemText(1), QStringLiteral("pic"));
  // Converting back reproduces the original bytes, so the image, alignment, tag and name all
  // survive both conversions.
  EXPECT_EQ(e.rvf(), plain);
  // Each conversion was its own undo step: the first undo restores the hot picture and the second
  // restores the plain one.
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.rvf(), hot);
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.rvf(), plain);
}

// A text, a 2 x 2 table and a text, laid out in a shown editor.
struct TableDoc : Editor {
  TRVTableItemInfo* t = nullptr;
  TableDoc() {
    rt.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    rt.AddTextItem(QStringLiteral("before"), 0, 0);
    t = new TRVTableItemInfo(2, 2, rt.RVData());
    rt.RVData()->AppendItem(QByteArray(), t);
    rt.AddTextItem(QStringLiteral("after"), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
};

TEST(RichTextEdit, ItemPropertyChangesRecordOnlyTheOldValueAndUndoByteForByteTable) {
  struct Case {
    const char* name;
    qint32 value;
  };
  // Each row names a table property and a new value. The check that the saved bytes differ shows
  // that the value differs from the table's default.
  const Case cases[] = {{"BorderWidth", 4}, {"CellPadding", 9}, {"Color", 0x00FF00},
                        {"HeadingRowCount", 1}, {"CellBorderStyle", rvtbColor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableDoc e;
    const QByteArray start = e.rvf();
    // The height is kept to show that undo lays the table out again as well as restoring its
    // bytes.
    const int height = e.d()->DocumentHeight;
    qint32 old = 0;
    // The old value is read through the same name-based access that the change uses.
    ASSERT_TRUE(e.t->GetIntProperty(c.name, old));
    ASSERT_TRUE(e.t->ChangeIntProperty(c.name, c.value));
    // One step holding the property's old value, not a copy of the table.
    ASSERT_EQ(e.d()->UndoList->Count(), 1);
    TRVUndoInfos* g = e.d()->UndoList->LastGroup();
    EXPECT_EQ(g->Kind, rvukModifyItem);
    ASSERT_EQ(g->Count(), 1);
    auto* r = dynamic_cast<TRVUndoModifyItemIntProperty*>(g->Records[0].get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->PropName, QByteArray(c.name));
    EXPECT_EQ(r->PropValue, old);
    EXPECT_EQ(r->ItemNo, 1);
    const QByteArray edited = e.rvf();
    EXPECT_NE(edited, start);
    e.rt.Undo();
    EXPECT_EQ(e.rvf(), start);
    EXPECT_EQ(e.d()->DocumentHeight, height) << "the table is laid out again";
    qint32 now = 0;
    e.t->GetIntProperty(c.name, now);
    EXPECT_EQ(now, old);
    e.rt.Redo();
    EXPECT_EQ(e.rvf(), edited);
    // A second undo after redo shows that redo recorded a working undo step again.
    e.rt.Undo();
    EXPECT_EQ(e.rvf(), start);
  }
  // Unknown names and values the table cannot take change nothing and record nothing.
  TableDoc e;
  const QByteArray start = e.rvf();
  // An unknown name, or a value the table refuses, returns false. Setting BorderWidth to its
  // current value returns true but records nothing.
  EXPECT_FALSE(e.t->ChangeIntProperty("NoSuchProperty", 1));
  EXPECT_FALSE(e.t->ChangeIntProperty("BorderStyle", 99));
  EXPECT_TRUE(e.t->ChangeIntProperty("BorderWidth", e.t->BorderWidth));
  EXPECT_EQ(e.rvf(), start);
  EXPECT_FALSE(e.rt.CanUndo());
}

TEST(RichTextEdit, SeveralItemPropertiesAndTerminatorsUndoAndRedoAsOneStep) {
  TableDoc e;
  TRVEditRVData& d = *e.d();
  const QByteArray start = e.rvf();
  const qint32 padding = e.t->CellPadding;
  // Opens one group and keeps group mode on, so every record made below lands in a single step
  // until the mode is turned off.
  d.BeginUndoGroup(rvukModifyItem);
  d.SetUndoGroupMode(true);
  // The opening terminator for item 1; the call with false below closes the bracket.
  d.AddModifyTerminator(1, true);
  // The width is already what it is: only the two that change are recorded.
  TRVUndoModifyItemIntProperties* r = d.UndoableSetItemIntProperties(
      1, {{"BorderWidth", e.t->BorderWidth}, {"CellPadding", 7}, {"Color", 0x0000FF}}, true, true);
  ASSERT_NE(r, nullptr);
  // BorderWidth is given its current value, so it is dropped. The two that are kept appear in
  // reverse order of the list: Color first, then CellPadding with its old value.
  ASSERT_EQ(r->Properties.size(), 2u);
  EXPECT_EQ(r->Properties[0].first, QByteArray("Color"));
  EXPECT_EQ(r->Properties[1], std::make_pair(QByteArray("CellPadding"), padding));
  // CellPadding is already 7, so this call returns null and adds no record.
  EXPECT_EQ(d.UndoableSetItemIntProperties(1, {{"CellPadding", 7}}, true, true), nullptr) << "nothing changed";
  d.AddModifyTerminator(1, false);
  d.SetUndoGroupMode(false);
  d.Change();
  const QByteArray edited = e.rvf();
  // Three records: the opening terminator, the properties record and the closing terminator.
  ASSERT_EQ(d.UndoList->LastGroup()->Count(), 3);
  e.rt.Undo();
  EXPECT_EQ(e.rvf(), start);
  // The redo step holds the bracket again, its ends swapped as they were undone.
  TRVUndoInfos* g = d.RedoList->LastGroup();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Count(), 3);
  auto* first = dynamic_cast<TRVUndoModifyItemTerminator*>(g->Records[0].get());
  auto* last = dynamic_cast<TRVUndoModifyItemTerminator*>(g->Records[2].get());
  ASSERT_TRUE(first && last);
  EXPECT_TRUE(first->IsOpening);
  EXPECT_FALSE(last->IsOpening);
  e.rt.Redo();
  EXPECT_EQ(e.rvf(), edited);
  EXPECT_EQ(e.t->CellPadding, 7);
  e.rt.Undo();
  EXPECT_EQ(e.rvf(), start);
  // Items without such properties record nothing.
  EXPECT_EQ(d.UndoableSetItemIntProperty(0, "BorderWidth", 3, true, true), nullptr);
}

TEST(RichTextEdit, TextChangesAndItemsGoingIntoTheUndoListAreTold) {
  Editor e;
  e.text("abc");
  QStringList log;
  // Logs only two kinds of action, each with the item text passed to the handler.
  e.rt.OnItemAction = [&log](TCustomRichText*, TRVItemAction a, TCustomRVItemInfo*, QByteArray& text,
                             TCustomRVData*) {
    if (a == rviaTextModifying) log << "text " + QString::fromLatin1(text);
    else if (a == rviaMovingToUndoList) log << "to undo " + QString::fromLatin1(text);
  };
  e.rt.setFocus();
  // Offset 4 is the end of "abc".
  e.d()->SetCaretAtItem(0, 4);
  e.key(Qt::Key_D, Qt::NoModifier, "d");
  EXPECT_EQ(log, QStringList{"text abcd"});
  log.clear();
  e.rt.Undo();
  EXPECT_EQ(log, QStringList{"text abc"}) << "undoing typing changes the text too";
  log.clear();
  // A bold run typed after "abc" is its own item; deleting it whole moves it
  // into the undo list.
  e.rt.ApplyStyleConversion(kBold);
  e.key(Qt::Key_X, Qt::NoModifier, "x");
  ASSERT_EQ(e.d()->ItemCount(), 2);
  log.clear();
  // Offsets 1 to 2 of item 1 cover the whole "x", so deleting it removes the item.
  e.d()->SetSelectionBounds(1, 1, 1, 2);
  e.key(Qt::Key_Delete);
  EXPECT_TRUE(log.contains("to undo x")) << log.join("; ").toStdString();
  log.clear();
  // Offsets 2 to 3 of item 0 cover "b", so the deletion changes the text to "ac".
  e.d()->SetSelectionBounds(0, 2, 0, 3);
  e.key(Qt::Key_Delete);
  EXPECT_TRUE(log.contains("text ac")) << log.join("; ").toStdString();
}

TEST(RichTextEdit, TheClearTagOptionClearsALinkConvertedToAnotherStyle) {
  // Runs once without the option and once with it. Only the tag should differ between the two
  // runs.
  for (bool option : {false, true}) {
    Editor e;
    e.text("link");
    e.d()->GetItem(0)->Tag = StrTag("url");
    if (option) e.rt.EditorOptions |= rvoClearTagOnStyleApp;
    // Offsets 1 to 5 cover all four letters of "link".
    e.d()->SetSelectionBounds(0, 1, 0, 5);
    e.rt.ApplyStyleConversion(kBold);
    EXPECT_EQ(e.d()->GetItem(0)->StyleNo, 1);
    EXPECT_EQ(e.d()->GetItem(0)->Tag.Str.isEmpty(), option);
  }
}

TEST(RichTextEdit, AMenuForAMisspeltWordAtTheCaretOpensBelowTheWordTable) {
  struct Case {
    const char* name;
    int caretOffs;  // in "good wrnog text"
    bool keyboard;
    bool moved;
  };
  const Case cases[] = {
      {"right click, caret in the misspelt word", 8, false, true},
      {"right click, caret at the word's end", 11, false, true},
      {"menu key, caret in the misspelt word", 7, true, true},
      {"right click, caret in a correct word", 2, false, false},
      {"menu key, caret in a correct word", 14, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    e.rt.OnSpellingCheck = [](TCustomRichText*, const QString& word, int, bool& misspelled) {
      // Only "wrnog" is reported as misspelt.
      misspelled = word == QLatin1String("wrnog");
    };
    e.text("good wrnog text");
    e.rt.StartLiveSpelling();
    ASSERT_TRUE(WaitForSpelling(e.rt));
    int wordOffs = 0, wordLen = 0;
    // Confirms that offset 7 is inside a marked misspelling before any menu is asked for.
    ASSERT_TRUE(e.d()->GetItem(0)->GetMisspelling(7, wordOffs, wordLen));
    e.rt.setContextMenuPolicy(Qt::CustomContextMenu);
    QPoint got(-1, -1);
    // With the custom policy the request arrives as this signal. got stays at (-1, -1) if the
    // signal never comes.
    QObject::connect(&e.rt, &QWidget::customContextMenuRequested, [&got](const QPoint& p) { got = p; });
    e.d()->SetCaretAtItem(0, c.caretOffs);
    const TRVDrawLineInfo* di = e.d()->DrawItems.GetItem(0);
    // The bottom of the first line, in viewport coordinates.
    const int below = di->Top + di->Height - e.d()->GetVOffs();
    if (c.keyboard) {
      // Qt opens a menu-key menu at the caret, in the control's coordinates.
      const QPoint at = e.rt.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
      QContextMenuEvent ev(QContextMenuEvent::Keyboard, at, e.rt.mapToGlobal(at));
      QApplication::sendEvent(&e.rt, &ev);
      // The viewport's offset inside the control turns that viewport y into the control's
      // coordinates.
      const int offset = e.vp()->pos().y();
      EXPECT_EQ(got, c.moved ? QPoint(at.x(), below + offset) : at);
    } else {
      // A mouse point inside the first line. A mouse menu uses viewport coordinates, so below is
      // compared without any offset.
      const QPoint at(40, 3);
      QContextMenuEvent ev(QContextMenuEvent::Mouse, at, e.vp()->mapToGlobal(at));
      QApplication::sendEvent(e.vp(), &ev);
      EXPECT_EQ(got, c.moved ? QPoint(40, below) : at);
    }
  }
}

TEST(RichTextEdit, AReadOnlyEditorHidesItsCaretOnlyWithTheOptionTable) {
  struct Case {
    const char* name;
    // hide sets the option, and painted is whether the caret should show up as dark pixels.
    bool readOnly, hide, painted;
  };
  const Case cases[] = {{"editable", false, true, true},
                        {"read-only", true, false, true},
                        {"read-only with the option", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    e.text("ab");
    e.rt.activateWindow();
    e.rt.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(e.rt.hasFocus()) << "the shown editor did not get the keyboard focus";
    e.d()->SetCaretAtItem(0, 2);
    if (c.hide) e.rt.EditorOptions |= rvoHideReadOnlyCaret;
    e.rt.SetReadOnly(c.readOnly);
    // The caret is placed again after the mode change, so CaretRect is measured at the same
    // position in every case.
    e.d()->SetCaretAtItem(0, 2);
    const QRect caret = e.rt.CaretRect();
    ASSERT_FALSE(caret.isEmpty());
    const QImage img = e.vp()->grab().toImage();
    int dark = 0;
    // Scans the left column of the caret rectangle, skipping two rows at each end. More than half
    // of the caret's height dark counts as a painted caret.
    for (int y = caret.top() + 2; y < caret.bottom() - 2; ++y)
      if (qGray(img.pixel(caret.left(), y)) < 64) ++dark;
    EXPECT_EQ(dark > caret.height() / 2, c.painted);
    // The position stays where it was, shown or not.
    EXPECT_EQ(e.rt.CurItemNo(), 0);
    EXPECT_EQ(e.rt.CurItemOffs(), 2);
  }
}

TEST(RichTextEdit, DeletingUnusedStylesKeepsAndRenumbersTheTypingStyles) {
  Editor e;
  e.text("plain");
  e.rt.SetSelectionBounds(0, 6, 0, 6);
  e.type(QStringLiteral("!"));
  ASSERT_TRUE(e.rt.CanUndo());
  // Type in the Cyrillic style (4) in a centred paragraph (1), whose default
  // text style is the bold one (1): styles 2 and 3 go, 4 becomes 2.
  e.rt.SetCurTextStyleNo(4);
  e.d()->SetCurParaStyleNo(1);
  e.textStyleChanges = 0;
  // Removing styles renumbers the ones that remain.
  e.rt.DeleteUnusedStyles(true, true, true);
  EXPECT_EQ(e.style->TextStyles().Count(), 3);
  EXPECT_EQ(e.style->TextStyles().Items(2)->Charset, 204);
  EXPECT_EQ(e.rt.CurTextStyleNo(), 2);
  EXPECT_EQ(e.rt.CurParaStyleNo(), 1);
  EXPECT_EQ(e.style->ParaStyles().Count(), 2);
  EXPECT_GE(e.textStyleChanges, 1);
  // Records named the old numbers: they are gone.
  EXPECT_FALSE(e.rt.CanUndo());
  e.type(QStringLiteral("x"));
  // The typing style kept its new number, 2, so the typed "x" uses it.
  EXPECT_EQ(e.rt.GetItemStyle(e.rt.CurItemNo()), 2);
}

TEST(RichTextEdit, PastedTextKeepsTheTypingStyleWhenItsCodePageHoldsItTable) {
  struct Case {
    QString text;
    int defUnicode;
    int expectedStyle;
  };
  // Style 5 is one past the five text styles the sheet starts with. The unused-styles test removes
  // two of them and leaves three.
  const Case cases[] = {
      {QStringLiteral("caf\u00e9"), 2, 0},        // Latin text stays in the 8-bit style
      {QStringLiteral("\u03a9mega"), 2, 2},       // Greek goes into the Unicode style
      // Without one, a Unicode copy of the typing style takes it whole.
      {QStringLiteral("\u03a9mega"), -1, 5},
  };
  for (const Case& c : cases) {
    Editor e;
    e.style->DefUnicodeStyle = c.defUnicode;
    e.text("x");
    // Offset 2 is the end of "x".
    e.rt.SetSelectionBounds(0, 2, 0, 2);
    QMimeData clip;
    clip.setText(c.text);
    TCustomRichTextEdit::ClipboardOverride = &clip;
    e.key(Qt::Key_V, Qt::ControlModifier);
    TCustomRichTextEdit::ClipboardOverride = nullptr;
    const int last = e.rt.ItemCount() - 1;
    EXPECT_EQ(e.rt.GetItemStyle(last), c.expectedStyle) << c.text.toStdString();
    // For the two Unicode results, the text must arrive whole and its style must be a Unicode one.
    if (c.expectedStyle != 0) {
      EXPECT_EQ(e.rt.GetItemText(last), c.text);
      EXPECT_TRUE(e.style->TextStyles().Items(c.expectedStyle)->Unicode);
    }
    // A single undo removes the whole paste.
    e.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.shape(), "x");
  }
}

namespace {

// A drag that another program takes as it is told.
class DraggingEditor : public TRichTextEdit {
 public:
  Qt::DropAction answer = Qt::MoveAction;
  Qt::DropActions offered;
  QString dragged;

 protected:
  Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed) override {
    offered = allowed;
    dragged = data->text();
    return answer;
  }
};

}  // namespace

TEST(RichTextEdit, ASelectionMovedOutIsDeletedAsOneUndoStepAndReadOnlyTextOnlyCopies) {
  // The sheet is declared before the loop, so it outlives every editor built inside it.
  auto style = MakeStyleSheet();
  struct Case {
    bool readOnly;
    Qt::DropAction answer;
    const char* after;
  };
  const Case cases[] = {
      {false, Qt::MoveAction, "Hello  world"},
      {false, Qt::CopyAction, "Hello brave world"},
      {true, Qt::CopyAction, "Hello brave world"},
  };
  for (const Case& c : cases) {
    DraggingEditor rt;
    rt.SetStyle(style.get());
    rt.resize(400, 200);
    rt.AddTextItem(QStringLiteral("Hello brave world"), 0, 0);
    rt.show();
    rt.Format();
    // Offsets 7 to 12 select "brave".
    rt.SetSelectionBounds(0, 7, 0, 12);
    rt.SetReadOnly(c.readOnly);
    rt.answer = c.answer;
    rt.DoDragDrop();
    EXPECT_EQ(rt.dragged, QStringLiteral("brave"));
    // A move is offered only when the text is editable.
    EXPECT_EQ(rt.offered.testFlag(Qt::MoveAction), !c.readOnly);
    EXPECT_EQ(rt.GetItemText(0).toStdString(), c.after);
    // After a move, one undo restores "brave" and empties the list, so the deletion was a single
    // step.
    if (c.answer == Qt::MoveAction) {
      rt.Undo();
      EXPECT_EQ(rt.GetItemText(0), QStringLiteral("Hello brave world"));
      EXPECT_FALSE(rt.CanUndo());
    }
  }
}

TEST(RichTextEdit, SelectionBoundsWithoutASelectionAreTheCaret) {
  Editor e;
  e.text("Hello");
  e.rt.SetSelectionBounds(0, 3, 0, 3);
  int s, so, en, eo;
  // With no selection, all four bounds are the caret, whichever order is asked for.
  e.rt.GetSelectionBounds(s, so, en, eo, true);
  EXPECT_EQ(std::vector<int>({s, so, en, eo}), std::vector<int>({0, 3, 0, 3}));
  // Shift+Left from offset 3 keeps the anchor at 3 and moves the caret to 2.
  e.key(Qt::Key_Left, Qt::ShiftModifier);
  // Unordered, the bounds run from the anchor (3) to the caret (2). Ordered, they run from 2 to 3.
  e.rt.GetSelectionBounds(s, so, en, eo, false);
  EXPECT_EQ(std::vector<int>({s, so, en, eo}), std::vector<int>({0, 3, 0, 2}));
  e.rt.GetSelectionBounds(s, so, en, eo, true);
  EXPECT_EQ(std::vector<int>({s, so, en, eo}), std::vector<int>({0, 2, 0, 3}));
}

TEST(RichTextEdit, AnEmptyEditorTypesIntoItsFirstItemAndPaintsItsCaretWhenFocused) {
  Editor e;
  e.rt.Clear();
  e.rt.show();
  e.rt.activateWindow();
  e.rt.setFocus();
  QApplication::processEvents();
  e.rt.Format();
  e.type(QStringLiteral("ab"));
  EXPECT_EQ(e.shape(), "ab");
  e.key(Qt::Key_Z, Qt::ControlModifier);
  // Each typed character is its own step, so two undos empty the editor.
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.shape(), "");
  e.type(QStringLiteral("ab"));
  // The caret stands between "a" and "b", so the only dark column there is the caret.
  e.key(Qt::Key_Left);
  ASSERT_TRUE(e.rt.hasFocus()) << "the shown editor did not get the keyboard focus";
  const QRect caret = e.rt.CaretRect();
  ASSERT_FALSE(caret.isEmpty());
  // Counts dark pixels down the left column of the caret rectangle, two rows in from each end.
  auto darkInCaret = [&] {
    const QImage img = e.vp()->grab().toImage();
    int dark = 0;
    for (int y = caret.top() + 2; y < caret.bottom() - 2; ++y)
      if (qGray(img.pixel(caret.left(), y)) < 64) ++dark;
    return dark;
  };
  // Between "a" and "b" the caret is the only dark column on the white page.
  EXPECT_GT(darkInCaret(), caret.height() / 2);
  // Without focus the caret is not painted, so no dark pixel is left.
  e.rt.clearFocus();
  QApplication::processEvents();
  EXPECT_EQ(darkInCaret(), 0);
}

TEST(RichTextEdit, GroupScopesMakeOneStepAndCloseOnExceptionsAndTheCaretReportsLeavingTheDocument) {
  Editor e;
  e.text("one");
  e.rt.SetSelectionBounds(0, 4, 0, 4);
  {
    // The scope opens an undo group, and its destructor closes it.
    TRVUndoGroupScope scope(e.rt, rvukInsert);
    e.rt.InsertTextW(QStringLiteral(" two"));
    e.rt.InsertTextW(QStringLiteral(" three"));
  }
  EXPECT_EQ(e.d()->UndoList->GroupDepth, 0);
  // One Ctrl+Z takes back both insertions made inside the scope.
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.shape(), "one");
  try {
    // The exception unwinds the scope, and its destructor still closes the group.
    TRVUndoGroupScope scope(e.rt, rvukInsert);
    e.rt.InsertTextW(QStringLiteral("!"));
    throw ERichTextError("Internal error");
  } catch (const ERichTextError&) {
  }
  EXPECT_EQ(e.d()->UndoList->GroupDepth, 0);

  std::vector<TRVGetOutDirection> out;
  e.rt.OnCaretGetOut = [&](TCustomRichTextEdit*, TRVGetOutDirection d) { out.push_back(d); };
  e.key(Qt::Key_Home, Qt::ControlModifier);
  // Drops any report caused by the move to the start of the document.
  out.clear();
  // At the start of the document neither Left nor Up can move, so each is reported.
  e.key(Qt::Key_Left);
  e.key(Qt::Key_Up);
  e.key(Qt::Key_Right);  // moves: nothing reported
  // In this one-line document Down cannot move, so it is reported.
  e.key(Qt::Key_Down);
  EXPECT_EQ(out, (std::vector<TRVGetOutDirection>{rvdLeft, rvdUp, rvdDown}));
}

TEST(RichTextEdit, TabTypesWhileShiftTabStillLeavesTheEditor) {
  // Declared before the window, so the sheet outlives the editor that the window deletes.
  auto style = MakeStyleSheet();
  style->SpacesInTab = 2;
  QWidget window;
  // Created before the editor, so it comes before it in the focus chain and Shift+Tab lands on it.
  QWidget before(&window);
  before.setFocusPolicy(Qt::StrongFocus);
  auto* rt = new TRichTextEdit(&window);
  rt->SetStyle(style.get());
  rt->AddTextItem(QStringLiteral("ab"), 0, 0);
  window.show();
  window.activateWindow();
  rt->Format();
  rt->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(rt->hasFocus()) << "the shown editor did not get the keyboard focus";
  rt->SetSelectionBounds(0, 2, 0, 2);
  // A press alone is enough for the editor to act on Tab.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QApplication::sendEvent(rt, &tab);
  // Tab inserts SpacesInTab blanks at offset 2, between "a" and "b".
  EXPECT_EQ(rt->GetItemText(0), QStringLiteral("a  b"));
  EXPECT_TRUE(rt->hasFocus());
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
  QApplication::sendEvent(rt, &back);
  // Backtab moves the focus to the previous widget and leaves the text unchanged.
  EXPECT_TRUE(before.hasFocus());
  EXPECT_EQ(rt->GetItemText(0), QStringLiteral("a  b"));
}

TEST(RichTextEdit, ResizingLaysOutAgainAndKeepsTheCaretAndTheSelection) {
  Editor e;
  e.text("A paragraph long enough to wrap when the editor becomes narrow enough for it");
  e.rt.SetSelectionBounds(0, 30, 0, 30);
  e.rt.resize(200, 300);
  QApplication::processEvents();
  // More than one draw item means the paragraph now wraps.
  EXPECT_GT(e.d()->DrawItems.Count(), 1);  // wrapped
  EXPECT_EQ(e.rt.CurItemOffs(), 30);
  e.type(QStringLiteral("x"));
  // The caret stayed at offset 30, so the typed "x" sits at 0-based index 29.
  EXPECT_EQ(e.rt.GetItemText(0).mid(29, 1), QStringLiteral("x"));
  e.rt.SetSelectionBounds(0, 3, 0, 60);
  e.rt.resize(500, 300);
  QApplication::processEvents();
  // The selection from offset 3 to 60 covers 57 characters starting at 0-based index 2. The caret
  // stays at the end of it.
  EXPECT_EQ(e.selected(), e.rt.GetItemText(0).mid(2, 57).toStdString());
  EXPECT_EQ(e.rt.CurItemOffs(), 60);
}

TEST(RichTextEdit, DeletingUnusedStylesWhenAllAreUsedKeepsUndo) {
  Editor e;
  e.text("plain");
  e.rt.SetSelectionBounds(0, 6, 0, 6);
  e.type(QStringLiteral("!"));
  ASSERT_TRUE(e.rt.CanUndo());
  // Keep every style in use, so nothing is renumbered.
  const int texts = e.style->TextStyles().Count();
  for (int i = 1; i < texts; ++i) {
    e.rt.SetCurTextStyleNo(i);
    e.type(QStringLiteral("y"));
  }
  const int paras = e.style->ParaStyles().Count();
  e.rt.DeleteUnusedStyles(true, false, false);
  ASSERT_EQ(e.style->TextStyles().Count(), texts);
  ASSERT_EQ(e.style->ParaStyles().Count(), paras);
  // Nothing was removed or renumbered, so the undo list survives.
  EXPECT_TRUE(e.rt.CanUndo());
}

// The item at the caret: a picture the caret stands at is framed in the
// style sheet's CurrentItemColor and becomes the document's current item;
// when the caret moves into text the frame goes. A relayout (a resize)
// keeps the frame while the caret stays.
TEST(RichTextEdit, APictureAtTheCaretIsFramedAsTheCurrentItem) {
  Editor e;
  e.style->CurrentItemColor = 0x0000FF;
  e.rt.AddTextItem(QStringLiteral("ab"), 0, 0);
  // A 20 × 20 green image, encoded to PNG in memory to become the picture's data.
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::green);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  auto* pic = new TRVGraphicItemInfo(e.d(), std::make_unique<TRVGraphic>("TPNGObject", png), 0);
  pic->StyleNo = rvsPicture;
  pic->ParaNo = -1;
  e.d()->AppendItem(QByteArray(), pic);
  e.rt.AddTextItem(QStringLiteral("cd"), 0, -1);
  e.rt.show();
  e.rt.Format();
  e.rt.setFocus();
  QApplication::processEvents();
  const QColor red = RVQColor(0x0000FF);
  // Red pixels on the one-pixel ring round the picture's draw item.
  auto framed = [&]() {
    const QImage shot = e.vp()->grab().toImage();
    const int d = pic->DrawItemNo;
    // A picture without a draw item cannot be framed, so it counts as 0.
    if (d < 0) return 0;
    const TRVDrawLineInfo* di = e.d()->DrawItems.GetItem(d);
    const int x = di->Left - e.d()->GetHOffs() - 1, y = di->Top - e.d()->GetVOffs() - 1;
    int hits = 0;
    for (int i = 0; i < di->Width + 2; ++i)
      hits += (shot.pixel(x + i, y) == red.rgb()) + (shot.pixel(x + i, y + di->Height + 1) == red.rgb());
    return hits;
  };
  e.rt.SetSelectionBounds(0, 1, 0, 1);
  EXPECT_EQ(e.d()->CurrentItem, nullptr);
  EXPECT_EQ(framed(), 0);
  // Right over "ab" reaches the picture.
  e.key(Qt::Key_End);
  e.key(Qt::Key_Home);
  // Stops as soon as the caret reaches the picture, after at most four presses.
  for (int i = 0; i < 4 && e.rt.CurItemNo() != 1; ++i) e.key(Qt::Key_Right);
  ASSERT_EQ(e.rt.CurItemNo(), 1);
  EXPECT_EQ(e.d()->CurrentItem, pic);
  EXPECT_GE(framed(), 40);
  // A narrower control forces a new layout while the caret stays on the picture.
  e.rt.resize(e.rt.width() - 40, e.rt.height());
  QApplication::processEvents();
  EXPECT_EQ(e.d()->CurrentItem, pic);
  EXPECT_GE(framed(), 40);
  // Into the text after it: no current item, no frame.
  e.keys(Qt::Key_Right, 2);
  ASSERT_EQ(e.rt.CurItemNo(), 2);
  EXPECT_EQ(e.d()->CurrentItem, nullptr);
  EXPECT_EQ(framed(), 0);
  // Without a colour the current item is kept but not framed.
  e.rt.SetSelectionBounds(1, 1, 1, 1);
  ASSERT_EQ(e.rt.CurItemNo(), 1);
  EXPECT_GE(framed(), 40);
  // Without a colour, the picture stays the current item but no frame is painted.
  e.style->CurrentItemColor = clNone;
  EXPECT_EQ(e.d()->CurrentItem, pic);
  EXPECT_EQ(framed(), 0);
}
