// Long random editing sessions in the text-box editor window, through real
// keys and the window's own commands: typing interleaved with its Bold,
// Italic and Underline buttons, the size and colour tools, alignment,
// indents and lists, and with conversions that change nothing (the tools as
// they stand at the caret), with and without a selection, in and around a
// table; Enter, deleting, moves, clicks, cells, the clipboard, undo and
// redo. Then the session is walked back with Ctrl+Z one step at a time to
// where it started, every document being one the session showed, and
// forward again with Ctrl+Y or Ctrl+Shift+Z, every document being the one
// the walk back passed through there.
// TAVOLIN_SEED runs one seed of choice; TAVOLIN_WALK_SEEDS=first,count runs
// that many seeds from first, TAVOLIN_WALK_STEPS sets the steps of each and
// TAVOLIN_WALK_FAILURES the number of failing sessions reported (3).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <random>
#include <set>
#include <string>

#include "forms/TableWindowTestUtil.h"
#include "forms/common/ColorButton.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Drives one random session in the window from the given seed: the steps it takes go to log, and
// while recording is on, the RVF bytes of each document the session shows go into passed, which
// the walk back checks every Ctrl+Z against.
struct WindowWalk {
  TfrmEditorText* w;
  std::mt19937 rng;
  std::string log;              // the steps taken, for the failure message
  std::set<QByteArray> passed;  // every document the session showed
  // walkOne turns this off before walking back and forth, so the documents of the walk itself
  // never count as shown by the session.
  bool recording = true;

  WindowWalk(TfrmEditorText* window, unsigned seed) : w(window), rng(seed) {}

  // Both ends are included: pick(0, 99) gives one of 100 values, so step's thresholds read as
  // percentages.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // Byte equality of this output is what the test takes as the same document, both for passed and
  // for the walk forward.
  QByteArray rvf() {
    QByteArray out;
    w->rvEditor->SaveRVF(out, false);
    return out;
  }
  // Keys and typed letters go to whatever editor this returns, so they land in a table cell while
  // one is open.
  QWidget* target() { return w->rvEditor->GetActiveEditor(); }
  // A key as the user presses it: the window's shortcuts get their say.
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // keyClick sends press and release; settle lets queued work finish before the document is
    // saved for passed.
    QTest::keyClick(target(), Qt::Key(k), mods);
    settle();
    if (recording) passed.insert(rvf());
  }
  // Key code 0 with text only, so the letter comes from the event's text and not from a key code.
  void typeChar(QChar ch) {
    QWidget* t = target();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(t, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(t, &release);
    settle();
    // Each typed character is its own step back.
    if (recording) passed.insert(rvf());
  }
  // Decoding UTF-8 first makes the two bytes of "\xC3\xA9" one QChar, so it is one typed letter
  // and one step back.
  void type(const char* text) {
    for (QChar ch : QString::fromUtf8(text)) typeChar(ch);
  }
  // Records nothing itself; step saves the document after every step.
  void click(QPoint p, Qt::KeyboardModifiers mods) {
    QWidget* vp = w->rvEditor->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, mods, p);
    settle();
  }
  // Commands are looked up by name in the window; any change is recorded through the OnChange hook
  // walkOne installs and at the end of step.
  void trigger(const char* action) {
    w->Command(action)->trigger();
    settle();
  }
  void undoKey() { key(Qt::Key_Z, Qt::ControlModifier); }
  // Either shortcut is chosen at random, so the seed also decides which redo key each redo uses.
  void redoKey() {
    if (pick(0, 1)) key(Qt::Key_Y, Qt::ControlModifier);
    else key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  }
  // The first table among the top-level items; nullptr when there is none, as in start kinds 0 to
  // 5 or after the table is deleted.
  TRVTableItemInfo* table() {
    const TRVEditRVData* d = w->rvEditor->RVData();
    for (int i = 0; i < d->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i))) return t;
    return nullptr;
  }

  // The document the session starts from, made as a user makes it.
  void build(int kind) {
    // kind is setup() % 8, so the default branch serves both 6 and 7: two of the eight start kinds
    // hold a 2x2 table with "ab" in cell 0,0 and "cd" in cell 1,1.
    switch (kind) {
      case 0: break;
      case 1: type("Plain words on a line"); break;
      case 2:
        type("First");
        key(Qt::Key_Return);
        type("Second");
        key(Qt::Key_Return);
        type("Third");
        break;
      case 3:
        type("plain ");
        trigger("actBold");
        type("bold");
        trigger("actBold");
        type(" plain");
        break;
      case 4:
        trigger("actBulletList");
        type("one");
        key(Qt::Key_Return);
        type("two");
        break;
      case 5:
        trigger("actMiddleAlign");
        type("Title");
        key(Qt::Key_Return);
        trigger("actLeftAlign");
        type("Body text");
        break;
      default: {
        type("Above");
        key(Qt::Key_Return);
        InsertNewTable(*w->rvEditor->RVData(), 2, 2, 0);
        w->rvEditor->Format();
        settle();
        if (TRVTableItemInfo* t = table()) {
          t->EditCell(0, 0);
          settle();
          type("ab");
          t->EditCell(1, 1);
          settle();
          type("cd");
        }
        key(Qt::Key_End, Qt::ControlModifier);
        type("Below");
        break;
      }
    }
    // With the undo history cleared, the built document is the bottom of undo: the walk back stops
    // here and must equal walkOne's start.
    w->rvEditor->ClearUndo();
    key(Qt::Key_Home, Qt::ControlModifier);
  }

  // One random step; its name goes to the log.
  void step() {
    // Shares of the 100 values: typing 24, style buttons 6, conversions 8, size 3, colour 2,
    // highlight 1, alignment 5, indents 2, lists 2, paragraph conversion 2, Enter 4, deleting 5,
    // moves 11, Ctrl+A 2, clicks 3, cells 5, clipboard 5, undo 6, redo 4.
    const int what = pick(0, 99);
    std::string name;
    if (what < 24) {
      // pick(0, 6) covers exactly these seven runs.
      static const char* const runs[] = {"a", "x", "ab", "xyz", " ", "q ", "\xC3\xA9"};
      const char* run = runs[pick(0, 6)];
      name = std::string("type '") + run + "'";
      type(run);
    } else if (what < 30) {
      static const char* const buttons[] = {"actBold", "actItalic", "actUnderLine"};
      const char* b = buttons[pick(0, 2)];
      name = b;
      trigger(b);
    } else if (what < 38) {
      // The tools as they stand: mostly nothing to change.
      static const int codes[] = {tcBold, tcItalic, tcUnderline, tcNone, tcFontSize, tcColor};
      const int code = codes[pick(0, 5)];
      name = "text conversion " + std::to_string(code);
      // Called on the window directly, not through a button.
      w->ApplyTextConversion(code);
    } else if (what < 41) {
      static const char* const sizes[] = {"10", "12"};
      const int i = w->lsSize->findText(QString::fromLatin1(sizes[pick(0, 1)]));
      name = "size " + w->lsSize->itemText(i).toStdString();
      // Emitted as the combo box would emit it on a user's choice, so the window's own handler
      // applies the size.
      emit w->lsSize->activated(i);
    } else if (what < 43) {
      const TColor colours[] = {clNone, 0x0000FF, 0x008000};
      const int i = pick(0, 2);
      name = "colour " + std::to_string(i);
      emit w->bColorButton->colorChosen(colours[i]);
    } else if (what < 44) {
      const TColor colours[] = {clNone, 0x00FFFF};
      const int i = pick(0, 1);
      name = "highlight " + std::to_string(i);
      w->SetHighlightColor(colours[i]);
    } else if (what < 49) {
      static const char* const aligns[] = {"actLeftAlign", "actMiddleAlign", "actRightAlign", "actJustify"};
      const char* a = aligns[pick(0, 3)];
      name = a;
      trigger(a);
    } else if (what < 51) {
      const char* a = pick(0, 1) ? "actIndent" : "actDeIndent";
      name = a;
      trigger(a);
    } else if (what < 53) {
      const char* a = pick(0, 1) ? "actBulletList" : "actNumberList";
      name = a;
      trigger(a);
    } else if (what < 55) {
      name = "paragraph conversion as shown";
      w->ApplyParaConversion(pcAlignment);
    } else if (what < 59) {
      // One time in three: pick(0, 2) gives 0, 1 or 2.
      const bool shift = pick(0, 2) == 0;
      name = shift ? "Shift+Enter" : "Enter";
      key(Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 64) {
      const bool back = pick(0, 1);
      name = back ? "Backspace" : "Delete";
      key(back ? Qt::Key_Backspace : Qt::Key_Delete);
    } else if (what < 75) {
      static const int moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End};
      const int k = moves[pick(0, 5)];
      const bool shift = pick(0, 1);
      const int n = pick(1, 3);
      // With Qt's key codes the logged number reads Home 0, End 1, Left 2, Up 3, Right 4, Down 5.
      name = std::string(shift ? "Shift+" : "") + "move " + std::to_string(k - Qt::Key_Home) + " x" +
             std::to_string(n);
      for (int i = 0; i < n; ++i) key(k, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 77) {
      name = "Ctrl+A";
      key(Qt::Key_A, Qt::ControlModifier);
    } else if (what < 80) {
      QWidget* vp = w->rvEditor->viewport();
      // x spans the viewport's width; y runs from 0 to the smaller of its last row and 160.
      const QPoint p(pick(0, vp->width() - 1), pick(0, std::min(vp->height() - 1, 160)));
      const bool shift = pick(0, 3) == 0;
      name = std::string(shift ? "Shift+" : "") + "click " + std::to_string(p.x()) + "," + std::to_string(p.y());
      click(p, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 85) {
      TRVTableItemInfo* t = table();
      if (t && !t->Rows.IsEmpty()) {
        int r = pick(0, t->RowCount() - 1), c = pick(0, t->ColCount() - 1);
        // r and c are passed both as the position and as the place for the result.
        t->Rows.GetCoveringCell(r, c, r, c);
        if (pick(0, 1)) {
          // These keep the selection inside the table: in a 2x2 table with r = 1, dr can only be
          // 0.
          const int dr = pick(0, t->RowCount() - 1 - r), dc = pick(0, t->ColCount() - 1 - c);
          name = "select cells " + std::to_string(r) + "," + std::to_string(c) + " +" + std::to_string(dr) + "," +
                 std::to_string(dc);
          t->Select(r, c, dr, dc);
        } else {
          name = "edit cell " + std::to_string(r) + "," + std::to_string(c);
          t->EditCell(r, c);
          settle();
          // Half the time the caret goes to the end of the cell's text before the next step.
          if (pick(0, 1)) key(Qt::Key_End);
        }
      } else {
        name = "no table";
      }
    } else if (what < 90) {
      const int kind = pick(0, 2);
      static const char* const names[] = {"Ctrl+C", "Ctrl+X", "Ctrl+V"};
      static const int keys[] = {Qt::Key_C, Qt::Key_X, Qt::Key_V};
      name = names[kind];
      key(keys[kind], Qt::ControlModifier);
    } else if (what < 96) {
      const int n = pick(1, 3);
      name = "Ctrl+Z x" + std::to_string(n);
      // Undo within the session is recorded like any key, so documents it reaches count as shown.
      for (int i = 0; i < n; ++i) undoKey();
    } else {
      const int n = pick(1, 2);
      name = "redo x" + std::to_string(n);
      for (int i = 0; i < n; ++i) redoKey();
    }
    // Every step, whatever its kind, ends with the document saved into passed, since clicks,
    // commands and conversions record nothing themselves.
    settle();
    log += name + "; ";
    passed.insert(rvf());
  }
};

// Where two documents part, with some text around it.
std::string difference(const QByteArray& got, const QByteArray& want) {
  // at is the first differing byte, or the shorter length; the excerpt runs from 120 bytes before
  // it to 60 after: at = 200 gives from = 80 and mid(80, 180).
  qsizetype at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const qsizetype from = std::max<qsizetype>(0, at - 120);
  return "gives\n" + got.toStdString() + "\ninstead of\n" + want.toStdString() + "\nparting at byte " +
         std::to_string(at) + ": ..." + got.mid(from, at - from + 60).toStdString() + "\ninstead of ..." +
         want.mid(from, at - from + 60).toStdString() + "\n";
}

// Puts a recording message service and default settings in place for the window's single instance,
// and restores the old service and removes the settings file when it goes.
struct WindowFixture {
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  std::shared_ptr<TXMLWebComponent> component;
  TfrmEditorText* w = nullptr;
  WindowFixture() {
    old = setMessageService(std::make_unique<RecordingMessageService>());
    InitPaths();
    ResetSettingsToDefaults();
    QFile::remove(SettingsFileName());
    site.NewSite();
    component = site.GetPageAt(0)->NewComponent(ckText);
    w = TfrmEditorText::Instance();
    AttachTableCommands(*w);
    w->SetTableMode(false);
    // A fixed size keeps click positions meaning the same on every run.
    w->resize(520, 420);
    w->show();
    w->activateWindow();
  }
  ~WindowFixture() {
    TfrmEditorText::DestroyInstance();
    QFile::remove(SettingsFileName());
    setMessageService(std::move(old));
  }
};

// One session's walk; "" when it holds.
std::string walkOne(WindowFixture& f, unsigned seed) {
  TfrmEditorText* w = f.w;
  // The fixture is shared by every seed, so an empty clipboard keeps an earlier session's copy out
  // of this one's Ctrl+V.
  QApplication::clipboard()->clear();
  w->LoadFromComponent(f.component.get());
  // Documents are compared without their style sheet (cells too, whose
  // editors take the options): styles a conversion added stay in the sheet
  // after it is undone.
  w->rvEditor->SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
  w->rvEditor->setFocus();
  settle();
  // A second generator, seeded apart from the session's, picks the start kind (0 to 7) and the
  // steps (80 to 279); TAVOLIN_WALK_STEPS overrides the steps.
  std::mt19937 setup(seed * 7919u + 17u);
  const int kind = int(setup() % 8);
  int steps = 80 + int(setup() % 200);
  if (qEnvironmentVariableIsSet("TAVOLIN_WALK_STEPS")) steps = qEnvironmentVariableIntValue("TAVOLIN_WALK_STEPS");
  WindowWalk s(w, seed);
  // Every change the editor reports, also the first half of typing over a
  // selection (its deletion, a step of its own).
  const auto windowChange = w->rvEditor->OnChange;
  // The window's own handler runs first, then the document is recorded.
  w->rvEditor->OnChange = [&](TCustomRichTextEdit* e) {
    if (windowChange) windowChange(e);
    if (s.recording) s.passed.insert(s.rvf());
  };
  // Puts the window's handler back on every return, early failures included, since the hook refers
  // to s, which ends with this call.
  struct Restore {
    TfrmEditorText* w;
    std::function<void(TCustomRichTextEdit*)> change;
    ~Restore() { w->rvEditor->OnChange = change; }
  } restore{w, windowChange};
  s.build(kind);
  // Only the start and the session's documents count; those of building are dropped.
  s.passed.clear();
  s.passed.insert(s.rvf());
  auto where = [&] { return "seed " + std::to_string(seed) + " (start " + std::to_string(kind) + ") after " + s.log; };
  const QByteArray start = s.rvf();
  for (int i = 0; i < steps; ++i) s.step();
  s.recording = false;
  // Whether redo was possible when the session ended; the walk back and forth must leave it the
  // same.
  const bool redoBefore = w->rvEditor->CanRedo();
  std::vector<QByteArray> back{s.rvf()};
  while (w->rvEditor->CanUndo()) {
    // Stops a walk that keeps finding undo steps instead of looping forever.
    if (back.size() > 3000) return "undo never ends: " + where();
    s.undoKey();
    back.push_back(s.rvf());
    if (!s.passed.count(back.back()))
      return "Ctrl+Z " + std::to_string(back.size() - 1) + " gives a document the session never showed:\n" +
             back.back().toStdString() + "\n" + where();
  }
  if (back.back() != start) return "undoing everything " + difference(back.back(), start) + where();
  // Redo n must give the document the walk back left at that place: with back holding 4 documents,
  // k = 3 (n = 1) expects back[2] and k = 1 (n = 3) expects back[0], the session's last document.
  for (size_t k = back.size() - 1; k > 0; --k) {
    const size_t n = back.size() - k;
    if (!w->rvEditor->CanRedo())
      return "no redo left at " + std::to_string(n) + " of " + std::to_string(back.size() - 1) + ": " + where();
    s.redoKey();
    const QByteArray now = s.rvf();
    if (now != back[k - 1])
      return "redo " + std::to_string(n) + " of " + std::to_string(back.size() - 1) + " " +
             difference(now, back[k - 1]) + where();
  }
  if (w->rvEditor->CanRedo() != redoBefore)
    return std::string(redoBefore ? "no " : "") + "redo left after the walk forward: " + where();
  return std::string();
}

// A run of seeds: first, and how many follow from it.
struct WalkRange {
  unsigned first;
  int count;
};

// Names an instance after its seeds: {1, 12} gives "Seeds1To12".
std::string PrintRange(const testing::TestParamInfo<WalkRange>& info) {
  return "Seeds" + std::to_string(info.param.first) + "To" + std::to_string(info.param.first + info.param.count - 1);
}

class TextBoxUndoWalk : public testing::TestWithParam<WalkRange> {};

TEST_P(TextBoxUndoWalk, EveryRedoGivesTheDocumentItsUndoStartedFrom) {
  WalkRange range = GetParam();
  // TAVOLIN_WALK_SEEDS is read after TAVOLIN_SEED and wins when both are set; a missing count
  // there means one seed.
  if (qEnvironmentVariableIsSet("TAVOLIN_SEED")) range = {unsigned(qEnvironmentVariableIntValue("TAVOLIN_SEED")), 1};
  if (qEnvironmentVariableIsSet("TAVOLIN_WALK_SEEDS")) {
    const QStringList parts = qEnvironmentVariable("TAVOLIN_WALK_SEEDS").split(',');
    range = {parts.value(0).toUInt(), parts.value(1, QStringLiteral("1")).toInt()};
  }
  // The run stops after this many failing sessions.
  const int most =
      qEnvironmentVariableIsSet("TAVOLIN_WALK_FAILURES") ? qEnvironmentVariableIntValue("TAVOLIN_WALK_FAILURES") : 3;
  // One window for all seeds of the range; walkOne reloads it for each.
  WindowFixture f;
  int failures = 0;
  for (int i = 0; i < range.count && failures < most; ++i) {
    const std::string fault = walkOne(f, range.first + unsigned(i));
    if (fault.empty()) continue;
    ++failures;
    ADD_FAILURE() << fault;
  }
}

// Two instances, seeds 1 to 12 and 13 to 24.
INSTANTIATE_TEST_SUITE_P(WindowA, TextBoxUndoWalk, testing::Values(WalkRange{1, 12}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WindowB, TextBoxUndoWalk, testing::Values(WalkRange{13, 12}), PrintRange);

}  // namespace
