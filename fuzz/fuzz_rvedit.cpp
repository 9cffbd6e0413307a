// The editor control fed a stored document and a script of keys, clicks,
// cuts and pastes: every step leaves a document whose first item starts a
// paragraph and a caret on a stop of its line; undoing everything gives the
// loaded document's bytes back and redoing everything the edited ones.
#include <cstdint>

#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QMouseEvent>

#include "FuzzEnv.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram<QApplication>(argc, argv);
  return 0;
}

namespace {

// The first kScript bytes are the script: byte 0 sets the control's width and bytes 1 to 23 are 23
// steps; the RVF stream starts after them, so shorter inputs are skipped.
constexpr size_t kScript = 24;

// Sends a press and then a release straight to the control as events, so each step has reached the
// control before the next is sent; text is what the key types, empty for keys that type nothing.
void key(TRichTextEdit& rt, int k, Qt::KeyboardModifiers mods, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(&rt, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods, text);
  QApplication::sendEvent(&rt, &release);
}

// Traps when the first item does not start a paragraph, or when there are drawn items and the
// caret offset lies outside CharacterPositions.
void check(TRichTextEdit& rt) {
  TRVEditRVData* d = rt.RVData();
  if (d->ItemCount() > 0 && !d->GetItem(0)->IsParaStart()) __builtin_trap();
  if (d->DrawItems.Count() > 0 && (d->CaretOffs < 0 || d->CaretOffs >= int(d->CharacterPositions.size())))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kScript) return 0;
  const QByteArray rvf(reinterpret_cast<const char*>(data + kScript), qsizetype(size - kScript));
  TRVStyle style;
  TRichTextEdit rt;
  rt.SetStyle(&style);
  rt.SetRVFOptions(rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
  rt.RVData()->OnRVFPictureNeeded = [](const QByteArray&, const TRVTag&) {
    return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  };
  // Inputs that fail to load, are empty or have more than 300 items end the run.
  if (!rt.LoadRVF(rvf) || rt.ItemCount() == 0 || rt.ItemCount() > 300) return 0;
  // Byte 0 sets the width, 60 + 3*b pixels: 0 gives 60, 255 gives 825.
  rt.resize(60 + data[0] * 3, 200);
  rt.Format();
  QByteArray start;
  // start holds the loaded document's bytes, which undoing every step must give back.
  rt.SaveRVF(start, false);

  static const int kMoves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                               Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
  // A step byte, for example 0x93: low nibble 3 is a move, (0x93 >> 4) & 7 = 1 picks Key_Right,
  // bit 0x80 adds Ctrl, and bit 0x40 is clear, so no Shift.
  for (size_t i = 1; i < kScript; ++i) {
    const uint8_t b = data[i];
    const Qt::KeyboardModifiers shift = (b & 0x40) ? Qt::ShiftModifier : Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = (b & 0x80) ? Qt::ControlModifier : Qt::NoModifier;
    switch (b & 0x0F) {
      case 0:
      // Types a letter from 'a' to 'p', chosen by the high nibble.
      case 1: key(rt, Qt::Key_A, Qt::NoModifier, QString(QChar(u'a' + (b >> 4)))); break;
      case 2: key(rt, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); break;
      case 3:
      case 4: key(rt, kMoves[(b >> 4) & 7], shift | ctrl); break;
      case 5: key(rt, Qt::Key_Backspace, ctrl); break;
      case 6: key(rt, Qt::Key_Delete, ctrl); break;
      case 7: key(rt, Qt::Key_Return, shift); break;
      case 8: key(rt, Qt::Key_X, Qt::ControlModifier); break;
      case 9: key(rt, Qt::Key_V, Qt::ControlModifier); break;
      case 10: key(rt, Qt::Key_Z, Qt::ControlModifier); break;
      case 11: key(rt, Qt::Key_Y, Qt::ControlModifier); break;
      case 12: key(rt, Qt::Key_Tab, Qt::NoModifier); break;
      // std::max(1, ...) keeps the modulo from dividing by zero when the style has no text styles.
      case 13: rt.ApplyTextStyle((b >> 4) % std::max(1, style.TextStyles().Count())); break;
      case 14: rt.ApplyParaStyle((b >> 4) % std::max(1, style.ParaStyles().Count())); break;
      default: {
        // Only low nibble 15 gets here: x is the high nibble times 12 (0 to 180), y = (b & 0x30) *
        // 3 (0, 48, 96 or 144), and bit 0x40 makes it a Shift-click.
        const QPoint p((b >> 4) * 12, (b & 0x30) * 3);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(p), Qt::LeftButton, Qt::LeftButton, shift);
        QApplication::sendEvent(rt.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(p), Qt::LeftButton, Qt::NoButton,
                            shift);
        QApplication::sendEvent(rt.viewport(), &release);
        break;
      }
    }
    check(rt);
  }
  // The furthest state the script reached: what it undid comes back first.
  while (rt.CanRedo()) rt.Redo();
  // Checks again after redoing the steps the script had undone.
  check(rt);
  QByteArray edited;
  rt.SaveRVF(edited, false);
  while (rt.CanUndo()) rt.Undo();
  QByteArray back;
  rt.SaveRVF(back, false);
  // Undoing everything must give exactly the bytes saved before the first step.
  if (back != start) __builtin_trap();
  while (rt.CanRedo()) rt.Redo();
  QByteArray again;
  rt.SaveRVF(again, false);
  // Redoing everything must give exactly the bytes of the furthest state.
  if (again != edited) __builtin_trap();
  return 0;
}
