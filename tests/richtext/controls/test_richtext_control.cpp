// The viewer control driven by mouse and keyboard scripts: selection by
// character, word and line, copy and paste of the selection, hyperlink
// hover and click events, scrolling, and the clipboard format.

#include "common/TestEnv.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>

#include "platform/MessageService.h"
#include "richtext/io/RVDocDump.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichText.h"
#include "richtext/RVDocTestUtil.h"
#include "richtext/RVSpellTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Exposes the protected parts a test drives directly.
class TestRichText : public TRichText {
 public:
  using TRichText::AdjustVScrollUnits;
  // Counts the calls to ExecDrag, so a test can tell whether a press and move on the selection
  // started a drag or began a new selection.
  int drags = 0;
  Qt::DropActions dragActions;
  QByteArray draggedRVF;

 protected:
  // Stands in for the drag loop, so no platform drag runs. It records the allowed actions and
  // pulls the RVF bytes out of the mime data so a second viewer can load them. It returns
  // CopyAction as though the drop was accepted.
  Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed) override {
    ++drags;
    dragActions = allowed;
    RVFFromMimeData(data.get(), draggedRVF);
    return Qt::CopyAction;
  }
};

// Sends a press and then a release through QApplication::sendEvent, so event filters and shortcut
// handling see them as they would see real input. The text argument carries the typed character
// for printable keys.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  // Tab goes through the focus chain first, as a real key press does.
  if (!QApplication::sendEvent(w, &press)) return;
  // Reached only when the press was consumed; an unhandled press sends no release.
  QKeyEvent release(QEvent::KeyRelease, k, mods, text);
  QApplication::sendEvent(w, &release);
}

// Test fixture that owns a style sheet and a control, and records what the control's handlers
// report. The style is declared before rt, so it is destroyed after rt. The control keeps only the
// raw pointer passed to SetStyle, so reordering these members would leave it pointing at a freed
// sheet.
struct Viewer {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TestRichText rt;
  // Ids reported by OnRVMouseMove and OnJump, in order, so tests can check both how many events
  // there were and their values.
  std::vector<int> moves, jumps;
  int selects = 0;

  // With fill, items 0 and 2 use text style 0 and item 1 uses style 3, which the hyperlink tests
  // treat as the link. A Viewer(false) starts empty, ready for a document the test builds or
  // loads.
  explicit Viewer(bool fill = true) {
    rt.SetStyle(style.get());
    rt.resize(420, 300);
    rt.OnRVMouseMove = [this](TCustomRichText*, int id) { moves.push_back(id); };
    rt.OnJump = [this](TCustomRichText*, int id) { jumps.push_back(id); };
    rt.OnSelect = [this](TCustomRichText*) { ++selects; };
    if (fill) {
      rt.AddTextItem(QStringLiteral("Hello brave new world"), 0, 0);
      rt.AddTextItem(QStringLiteral("Go to the link text now"), 3, 0);
      rt.AddTextItem(QStringLiteral("Another line here"), 0, 0);
    }
    // Shown and given a chance to process events after formatting, so the viewport has its real
    // size before any test reads draw positions from it.
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  QWidget* vp() { return rt.viewport(); }
  TRichTextRVData* d() { return rt.RVData(); }
  // The client point of an item position, in the middle of its line.
  QPoint at(int itemNo, int offs) {
    int dNo, dOffs;
    d()->ItemToDrawItem(itemNo, offs, dNo, dOffs);
    const TRVDrawLineInfo* di = d()->DrawItems.GetItem(dNo);
    return {d()->GetDrawPosX(dNo, dOffs) - d()->GetHOffs(), di->Top + di->Height / 2 - d()->GetVOffs()};
  }
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The global position comes from mapToGlobal, so handlers reading either the local or the
    // global point see the same spot.
    QMouseEvent e(type, QPointF(p), QPointF(vp()->mapToGlobal(p)), b, held, mods);
    QApplication::sendEvent(vp(), &e);
  }
  // The pressed button is also the only button held, as in a real single-button press.
  void press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    mouse(QEvent::MouseButtonPress, p, b, b, m);
  }
  // A move event carries NoButton as its button. By default the left button is held, which makes
  // it a drag step; hover tests pass Qt::NoButton instead.
  void move(QPoint p, Qt::MouseButtons held = Qt::LeftButton) { mouse(QEvent::MouseMove, p, Qt::NoButton, held); }
  // After a release no button is still held, so the held set is empty.
  void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton); }
  // Press, a move to the midpoint, a move to the target, then release. The control sees motion on
  // the way, as with a real drag, rather than a jump straight to the end.
  void drag(QPoint from, QPoint to) {
    press(from);
    move((from + to) / 2);
    move(to);
    release(to);
  }
};

}  // namespace

TEST(RichTextControl, FormatsAndHitTestsCharacterBoundaries) {
  Viewer v;
  ASSERT_GT(v.d()->DrawItems.Count(), 0);
  // Every boundary of the first word maps back onto itself.
  for (int offs = 1; offs <= 6; ++offs) {
    const QPoint p = v.at(0, offs);
    int itemNo, itemOffs;
    // Client coordinates from at() are passed straight in. The false argument asks for a
    // non-strict hit, as opposed to the strict lookup below.
    v.d()->GetItemAt(p.x(), p.y(), false, itemNo, itemOffs);
    EXPECT_EQ(itemNo, 0);
    EXPECT_EQ(itemOffs, offs);
  }
  // Left of the line: its first position; right of the line end: its end.
  int itemNo, itemOffs;
  const QPoint first = v.at(0, 1);
  v.d()->GetItemAt(0, first.y(), false, itemNo, itemOffs);
  EXPECT_EQ(itemNo, 0);
  EXPECT_EQ(itemOffs, 1);
  // 18 is the end of "Another line here", the last item: 17 characters with offsets starting at 1.
  const QPoint last = v.at(2, 18);
  v.d()->GetItemAt(v.rt.viewport()->width() - 1, last.y(), false, itemNo, itemOffs);
  EXPECT_EQ(itemNo, 2);
  EXPECT_EQ(itemOffs, 18);
  // Strict: nothing right of the text.
  int dOffs, dNo;
  // FindDrawItemAtPos works in document coordinates, so the scroll offsets are added back here,
  // unlike for GetItemAt above.
  v.d()->FindDrawItemAtPos(v.rt.viewport()->width() - 1 + v.d()->GetHOffs(), last.y() + v.d()->GetVOffs(), true,
                           dOffs, dNo);
  EXPECT_EQ(dNo, -1);
}

// Offsets are 1-based positions before a character: in "Hello brave new world", 2 is before 'e'
// and 5 before 'o', so 2 to 5 gives "ell". In word mode, 9 and 14 fall inside "brave" (7 to 12)
// and "new" (13 to 16), and both ends snap outward. A drag from 6, before the space, keeps its
// start and snaps only its end, to 12.
TEST(RichTextControl, MouseSelectionByCharacterAndWord) {
  struct Case {
    const char* name;
    TRVSelectionMode mode;
    int from, to;  // offsets in "Hello brave new world"
    const char* selected;
  } cases[] = {
      {"chars forward", rvsmChar, 2, 5, "ell"},
      {"chars backward", rvsmChar, 9, 3, "llo br"},
      {"chars across words", rvsmChar, 4, 10, "lo bra"},
      {"word mode: next word snaps both", rvsmWord, 9, 14, "brave new"},
      {"word mode: backward snaps both", rvsmWord, 14, 9, "brave new"},
      {"word mode: inside one word stays", rvsmWord, 8, 10, "ra"},
      {"word mode: from a space snaps the end", rvsmWord, 6, 9, " brave"},
  };
  // Each case gets a fresh Viewer, so neither the selection nor the selects count carries over
  // from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v;
    // The mode is set on the shared sheet after construction and is read while the drag runs.
    v.style->SelectionMode = c.mode;
    v.drag(v.at(0, c.from), v.at(0, c.to));
    EXPECT_EQ(v.rt.GetSelText(), QString::fromLatin1(c.selected));
    // The release must end mouse selection; selects counts OnSelect calls, and at least one is
    // expected per drag.
    EXPECT_FALSE(v.d()->MouseSelecting);
    EXPECT_GE(v.selects, 1);
  }
}

// The press at 9 is the anchor. Reaching into the next word snaps both ends to whole words (7 to
// 16). Moving back within that word frees the end (7 to 14, "brave n"). Going back into the
// pressed word drops the snapping altogether, leaving offsets 9 to 10, "a".
TEST(RichTextControl, WordModeDragBackFreesTheEndAndReturnRestoresTheAnchor) {
  Viewer v;
  v.style->SelectionMode = rvsmWord;
  v.press(v.at(0, 9));          // inside "brave"
  v.move(v.at(0, 15));          // inside "new": both words whole
  EXPECT_EQ(v.rt.GetSelText(), QStringLiteral("brave new"));
  v.move(v.at(0, 14));          // back inside "new": the end is free
  EXPECT_EQ(v.rt.GetSelText(), QStringLiteral("brave n"));
  v.move(v.at(0, 10));          // back into "brave": the click is the anchor again
  EXPECT_EQ(v.rt.GetSelText(), QStringLiteral("a"));
  v.release(v.at(0, 10));
}

TEST(RichTextControl, ClickSelectsNothingAndShiftClickExtends) {
  Viewer v;
  v.style->SelectionMode = rvsmChar;
  // A press and release at the same spot place the caret at offset 3. The shift-click at 9 then
  // extends from there, giving offsets 3 to 9, "llo br".
  v.press(v.at(0, 3));
  v.release(v.at(0, 3));
  EXPECT_FALSE(v.rt.SelectionExists());
  v.press(v.at(0, 9), Qt::ShiftModifier);
  v.release(v.at(0, 9));
  EXPECT_EQ(v.rt.GetSelText(), QStringLiteral("llo br"));
}

TEST(RichTextControl, DoubleClickSelectsTheWordAndTheReleaseKeepsIt) {
  Viewer v;
  QString clicked;
  v.rt.OnRVDblClick = [&](TCustomRichText*, const QString& w, int) { clicked = w; };
  const QPoint p = v.at(0, 9);
  // Qt delivers a double click as press, release, double-click, release, the double-click taking
  // the place of the second press; this sequence mirrors that. Offset 9 lies inside "brave".
  v.press(p);
  v.release(p);
  v.mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  v.release(p);
  EXPECT_EQ(v.rt.GetSelText(), QStringLiteral("brave"));
  EXPECT_EQ(clicked, QStringLiteral("brave"));
  EXPECT_FALSE(v.d()->WordSelectedByDblClick);  // cleared by the release
}

TEST(RichTextControl, LeftMarginSelectsWholeLines) {
  Viewer v;
  // A 30-pixel margin puts x = 5 outside the text. The margin changes the layout, so the document
  // is formatted again before at() reads positions.
  v.rt.SetLeftMargin(30);
  v.rt.Format();
  const QPoint a = v.at(0, 5), c = v.at(2, 3);
  v.press(QPoint(5, a.y()));
  v.move(QPoint(5, c.y()));
  v.release(QPoint(5, c.y()));
  int s, so, e, eo;
  // Selecting whole lines runs from offset 1 of the first item to the offset after the last item.
  // For item 2 that end comes from GetOffsAfterItem rather than a fixed number.
  v.rt.GetSelectionBounds(s, so, e, eo, true);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(so, 1);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(eo, v.rt.GetOffsAfterItem(2));
  EXPECT_EQ(v.rt.CurrentCursor(), v.rt.Cursor);  // back to normal once released
}

TEST(RichTextControl, RightClickInsideKeepsOutsideCollapses) {
  Viewer v;
  v.style->SelectionMode = rvsmChar;
  // Offsets 2 to 10 select "ello bra". A right press at 5 is inside it and keeps it; one at 15,
  // inside "new", is outside and collapses it.
  v.rt.SetSelectionBounds(0, 2, 0, 10);
  v.press(v.at(0, 5), Qt::NoModifier, Qt::RightButton);
  v.release(v.at(0, 5), Qt::RightButton);
  EXPECT_EQ(v.rt.GetSelText(), QStringLiteral("ello bra"));
  v.press(v.at(0, 15), Qt::NoModifier, Qt::RightButton);
  v.release(v.at(0, 15), Qt::RightButton);
  EXPECT_FALSE(v.rt.SelectionExists());
}

TEST(RichTextControl, CopyThenPasteGivesTheSameItems) {
  Viewer v;
  // Cleared first, so the assertions see only what this copy put on the clipboard.
  QGuiApplication::clipboard()->clear();
  v.rt.SelectAll();
  v.rt.setFocus();
  key(&v.rt, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  // The plain-text form joins the three items with newlines; the RVF form must rebuild the same
  // items when loaded into an empty viewer.
  EXPECT_EQ(mime->text(), QStringLiteral("Hello brave new world\nGo to the link text now\nAnother line here"));
  QByteArray rvf;
  ASSERT_TRUE(TCustomRichText::RVFFromMimeData(mime, rvf));
  Viewer second(false);
  ASSERT_TRUE(second.rt.LoadRVF(rvf));
  second.rt.Format();
  EXPECT_EQ(DumpItems(*second.d()), DumpItems(*v.d()));
}

TEST(RichTextControl, CopyOfAPartCutsTheTextItems) {
  Viewer v;
  // From offset 7 of item 0 to offset 6 of item 1. In "Go to", offset 6 is after the second 'o',
  // so the copy holds two cut items and the second keeps its link style 3.
  v.rt.SetSelectionBounds(0, 7, 1, 6);  // "brave new world" + "Go to"
  ASSERT_TRUE(v.rt.CopyDefault());
  QByteArray rvf;
  ASSERT_TRUE(TCustomRichText::RVFFromMimeData(QGuiApplication::clipboard()->mimeData(), rvf));
  Viewer second(false);
  ASSERT_TRUE(second.rt.LoadRVF(rvf));
  ASSERT_EQ(second.rt.ItemCount(), 2);
  EXPECT_EQ(second.rt.GetItemText(0), QStringLiteral("brave new world"));
  EXPECT_EQ(second.rt.GetItemText(1), QStringLiteral("Go to"));
  EXPECT_EQ(second.rt.GetItemStyle(1), 3);
  // Nothing selected: nothing copied, but copying is still configured.
  v.rt.Deselect();
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(v.rt.CopyDefault());
  const QMimeData* after = QGuiApplication::clipboard()->mimeData();
  // Either no mime data at all or data without the RVF format counts as nothing copied.
  EXPECT_TRUE(!after || !after->hasFormat(QLatin1String(kRVFMimeType)));
  // With all three auto-copy options off, CopyDefault reports false even though there was nothing
  // to copy anyway.
  v.rt.SetOptions(v.rt.Options() & ~quint32(rvoAutoCopyText | rvoAutoCopyRVF | rvoAutoCopyImage));
  EXPECT_FALSE(v.rt.CopyDefault());
}

// Each payload opens with four bytes giving a length, followed by the data. The cases expect that
// extra bytes past the stated length are ignored, and that a length beyond the available bytes, or
// a payload too short to hold the length, fails.
TEST(RichTextControl, ClipboardPayloadLengthMustMatch) {
  struct Case {
    const char* name;
    QByteArray payload;
    bool ok;
    QByteArray rvf;
  } cases[] = {
      {"exact", QByteArray("\x03\0\0\0abc", 7), true, "abc"},
      {"longer payload keeps the stated length", QByteArray("\x02\0\0\0abc", 7), true, "ab"},
      {"stated length beyond the bytes", QByteArray("\x09\0\0\0abc", 7), false, ""},
      {"huge length", QByteArray("\xff\xff\xff\xff" "abc", 7), false, ""},
      {"three bytes", QByteArray("\x01\0\0", 3), false, ""},
      {"empty document", QByteArray("\0\0\0\0", 4), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData m;
    m.setData(QLatin1String(kRVFMimeType), c.payload);
    // Preset to "junk" so each case shows the output being overwritten: with the stated bytes on
    // success, emptied on failure.
    QByteArray rvf("junk");
    EXPECT_EQ(TCustomRichText::RVFFromMimeData(&m, rvf), c.ok);
    EXPECT_EQ(rvf, c.rvf);
  }
  QMimeData none;
  QByteArray rvf;
  // Both a mime object without the format and a null pointer are expected to fail without touching
  // anything else.
  EXPECT_FALSE(TCustomRichText::RVFFromMimeData(&none, rvf));
  EXPECT_FALSE(TCustomRichText::RVFFromMimeData(nullptr, rvf));
}

TEST(RichTextControl, HyperlinkHoverRaisesOneMoveAndLeavesOnce) {
  Viewer v;
  const QPoint onLink = v.at(1, 3), alsoOnLink = v.at(1, 12), plain = v.at(0, 3);
  // Moving over plain text first must raise no event, so the count below starts from the link.
  v.move(plain, Qt::NoButton);
  EXPECT_TRUE(v.moves.empty());
  v.move(onLink, Qt::NoButton);
  // A second point on the same link must not raise the event again: one entry after both moves.
  v.move(alsoOnLink, Qt::NoButton);
  ASSERT_EQ(v.moves.size(), 1u);
  EXPECT_EQ(v.moves[0], v.rt.GetItem(1)->JumpIndex);
  EXPECT_EQ(v.rt.CurrentCursor(), crJump);
  v.move(plain, Qt::NoButton);
  // Two moves over plain text are expected to add exactly one leave event, with id -1, and to
  // bring back the control's normal cursor.
  v.move(v.at(0, 5), Qt::NoButton);
  ASSERT_EQ(v.moves.size(), 2u);
  EXPECT_EQ(v.moves[1], -1);
  EXPECT_EQ(v.rt.CurrentCursor(), v.rt.Cursor);
}

TEST(RichTextControl, HyperlinkClickJumpsUnlessDraggedOrReleasedElsewhere) {
  struct Case {
    const char* name;
    int pressItem, pressOffs, releaseItem, releaseOffs;
    int firstJumpNo;
    bool jumps;
  } cases[] = {
      {"click", 1, 4, 1, 4, 0, true},
      {"click with an offset of ids", 1, 4, 1, 4, 100, true},
      {"press on link, release on plain text", 1, 4, 0, 4, 0, false},
      {"drag across the link selects, no jump", 1, 2, 1, 12, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v;
    v.style->SelectionMode = rvsmChar;
    // The reported jump id is FirstJumpNo plus the item's JumpIndex; with 100, the event carries
    // 100 + JumpIndex.
    v.rt.FirstJumpNo = c.firstJumpNo;
    // Item 1 is a link over its whole text. Pressing at 2 and releasing at 12 stays inside the
    // link but moves far enough to select, so no jump is expected.
    v.drag(v.at(c.pressItem, c.pressOffs), v.at(c.releaseItem, c.releaseOffs));
    if (c.jumps) {
      ASSERT_EQ(v.jumps.size(), 1u);
      EXPECT_EQ(v.jumps[0], c.firstJumpNo + v.rt.GetItem(1)->JumpIndex);
    } else {
      EXPECT_TRUE(v.jumps.empty());
    }
  }
}

TEST(RichTextControl, PressOnSelectionStartsADragAndAClickPlacesTheCaret) {
  Viewer v;
  v.style->SelectionMode = rvsmChar;
  // Offsets 1 to 12 select "Hello brave" (11 characters).
  v.rt.SetSelectionBounds(0, 1, 0, 12);
  // Press and release without moving: the selection collapses there.
  v.press(v.at(0, 4));
  v.release(v.at(0, 4));
  EXPECT_FALSE(v.rt.SelectionExists());
  EXPECT_EQ(v.rt.drags, 0);
  // Press and move beyond the drag distance: a drag of the selection.
  v.rt.SetSelectionBounds(0, 1, 0, 12);
  v.press(v.at(0, 4));
  // Moving two pixels more than QApplication::startDragDistance from the press is what turns the
  // press on the selection into a drag.
  v.move(v.at(0, 4) + QPoint(QApplication::startDragDistance() + 2, 0));
  // Lets any pending events run before the drag count is checked.
  QApplication::processEvents();
  EXPECT_EQ(v.rt.drags, 1);
  EXPECT_EQ(v.rt.dragActions, Qt::DropActions(Qt::CopyAction));
  Viewer second(false);
  ASSERT_TRUE(second.rt.LoadRVF(v.rt.draggedRVF));
  EXPECT_EQ(second.rt.GetItemText(0), QStringLiteral("Hello brave"));
  // Once ExecDrag has returned, the control must no longer be in its dragging state.
  EXPECT_FALSE(v.d()->IsDragging());
  // Dragging switched off: the press starts a new selection instead.
  v.rt.SetOptions(v.rt.Options() | rvoDisallowDrag);
  v.rt.SetSelectionBounds(0, 1, 0, 12);
  // With rvoDisallowDrag set, the press at 4 on the selection starts a new one, up to 8: "lo b".
  // The drag count stays at 1.
  v.drag(v.at(0, 4), v.at(0, 8));
  EXPECT_EQ(v.rt.drags, 1);
  EXPECT_EQ(v.rt.GetSelText(), QStringLiteral("lo b"));
}

TEST(RichTextControl, StoredTextBoxIsShownReadOnly) {
  QFile f(tavolin::test::fixturePath(QStringLiteral("sites/textboxes_ok.wss")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(f.readAll());
  const auto m = QRegularExpression(QStringLiteral("<rvf>([^<]*)</rvf>")).match(xml);
  ASSERT_TRUE(m.hasMatch());
  QString b64 = m.captured(1);
  // fromBase64 skips characters outside the alphabet by default, but the digits of a "&#13;"
  // entity are valid base64. The entity has to go before decoding, or its digits would be read as
  // data.
  b64.remove(QRegularExpression(QStringLiteral("&#13;|\\s")));
  const QByteArray rvf = QByteArray::fromBase64(b64.toLatin1());
  Viewer v(false);
  // The option is set on the data before LoadRVF, so it applies while the document is read.
  v.d()->SetOptions(v.d()->GetOptions() | rvoTagsArePChars);
  ASSERT_TRUE(v.rt.LoadRVF(rvf));
  v.rt.Format();
  ASSERT_GT(v.rt.ItemCount(), 2);
  EXPECT_EQ(v.rt.GetItemText(0), QStringLiteral("Hello"));
  ASSERT_GT(v.d()->DrawItems.Count(), 0);
  const QString before = DumpItems(*v.d());
  v.rt.setFocus();
  // Qt::Key_A to Qt::Key_Z are consecutive codes, so a lowercase letter's distance from 'a' gives
  // its key. The text argument carries the character itself.
  for (QChar c : QStringLiteral("typed")) key(&v.rt, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, c);
  key(&v.rt, Qt::Key_Delete);
  key(&v.rt, Qt::Key_V, Qt::ControlModifier);
  // Typing, Delete and Ctrl+V must leave the items exactly as dumped before.
  EXPECT_EQ(DumpItems(*v.d()), before);
  // It paints without an error message and with the text's ink.
  const QImage img = v.rt.viewport()->grab().toImage();
  int dark = 0;
  // Counts pixels with a gray level under 100 as ink; more than 20 means dark text was drawn.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(dark, 20);
}

TEST(RichTextControl, SelectionIsPaintedInTheSelectionColour) {
  Viewer v;
  v.style->SelColor = 0x00FF00;  // green (BGR)
  // Offsets 1 to 6 cover "Hello".
  v.rt.SetSelectionBounds(0, 1, 0, 6);
  const QImage img = v.rt.viewport()->grab().toImage();
  const QPoint mid = (v.at(0, 1) + v.at(0, 6)) / 2;
  int green = 0;
  // Samples one row 4 pixels above the line's middle, between the x positions of offsets 1 and 6,
  // counting only exact selection-colour pixels.
  for (int x = v.at(0, 1).x(); x < v.at(0, 6).x(); ++x) green += img.pixelColor(x, mid.y() - 4) == QColor(0, 255, 0);
  EXPECT_GT(green, 5);
  // Past the selection the background is back.
  EXPECT_NE(img.pixelColor(v.at(0, 14).x(), mid.y() - 4), QColor(0, 255, 0));
}

// An extra Alt with Ctrl+C is expected to stop it counting as copy, and a plain C is not a
// shortcut at all. Ctrl+Insert and Shift+Insert/Delete are the alternative copy, paste and cut
// keys.
TEST(RichTextControl, ShortcutsTable) {
  struct Case {
    Qt::KeyboardModifiers mods;
    int key;
    bool copy, cut, paste;
  } cases[] = {
      {Qt::ControlModifier, Qt::Key_C, true, false, false},
      {Qt::ControlModifier, Qt::Key_Insert, true, false, false},
      {Qt::ControlModifier | Qt::AltModifier, Qt::Key_C, false, false, false},
      {Qt::ControlModifier, Qt::Key_X, false, true, false},
      {Qt::ShiftModifier, Qt::Key_Delete, false, true, false},
      {Qt::ControlModifier, Qt::Key_V, false, false, true},
      {Qt::ShiftModifier, Qt::Key_Insert, false, false, true},
      {Qt::NoModifier, Qt::Key_C, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TCustomRichText::IsCopyShortcut(c.mods, c.key), c.copy) << c.key;
    EXPECT_EQ(TCustomRichText::IsCutShortcut(c.mods, c.key), c.cut) << c.key;
    EXPECT_EQ(TCustomRichText::IsPasteShortcut(c.mods, c.key), c.paste) << c.key;
  }
}

TEST(RichTextControl, AutoScrollStepsAndTimer) {
  struct Case {
    int pos;
    int step;
  } cases[] = {{-21, -10}, {-20, -1}, {-1, -1}, {0, 0}, {150, 0}, {300, 0}, {301, 1}, {320, 1}, {321, 10}};
  for (const Case& c : cases) EXPECT_EQ(TCustomRichText::AutoScrollStep(c.pos, 300), c.step) << c.pos;

  Viewer v(false);
  for (int i = 0; i < 200; ++i) v.rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
  v.rt.Format();
  // Starts mid-document so there is room to scroll up. The press on item 150 is the selection
  // anchor, and the scroll timer must be running from the press.
  v.rt.SetVPos(100, true);
  v.press(v.at(150, 2));
  EXPECT_TRUE(v.rt.ScrollTimerActive());
  // 21 pixels above the viewport gives the fast step, so one tick moves from 100 to 90. Five
  // pixels above gives -1, so 89. A point inside the view gives 0, so nothing moves.
  v.move(QPoint(50, -21));
  EXPECT_EQ(v.rt.VScrollStep, -10);
  v.rt.ScrollTimerTick();
  EXPECT_EQ(v.rt.VPos(), 90);
  v.move(QPoint(50, -5));
  v.rt.ScrollTimerTick();
  EXPECT_EQ(v.rt.VPos(), 89);
  v.move(QPoint(50, 40));
  v.rt.ScrollTimerTick();
  EXPECT_EQ(v.rt.VPos(), 89);
  v.release(QPoint(50, 40));
  EXPECT_FALSE(v.rt.ScrollTimerActive());
  // The selection followed the mouse upwards.
  int s, so, e, eo;
  // The end stays on the pressed item 150 and the start moved upwards with the mouse.
  v.rt.GetSelectionBounds(s, so, e, eo, true);
  EXPECT_LT(s, 150);
  EXPECT_EQ(e, 150);
}

TEST(RichTextControl, ScrollerRangesWheelAndVerticalSteps) {
  Viewer v(false);
  v.rt.SetBorderStyle(rvsbNone);
  v.rt.resize(300, 500 + v.rt.horizontalScrollBar()->sizeHint().height());
  // The horizontal bar is hidden and the border removed, so the viewport takes the control's full
  // 500 pixels, which the assertion checks.
  v.rt.SetHScrollVisible(false);
  v.rt.resize(300, 500);
  QApplication::processEvents();
  ASSERT_EQ(v.rt.viewport()->height(), 500);
  // With these ranges the expected page is 50 units, so the highest reachable position is 120 - 50
  // = 70; SetVPos(1000) must clamp to that and notify once.
  v.rt.UpdateScrollRanges(200, 120, true, false);
  EXPECT_EQ(v.rt.VScrollPage(), 50);
  int scrolled = 0;
  v.rt.OnVScrolled = [&](TRVScroller*) { ++scrolled; };
  v.rt.SetVPos(1000, true);
  EXPECT_EQ(v.rt.VPos(), 70);
  EXPECT_EQ(scrolled, 1);
  // One wheel notch: WheelStep x lines / 3 units.
  v.rt.SetVPos(10, true);
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(v.rt.viewport(), &down);
  // A notch of -120 is one step down. With the common wheelScrollLines of 3 this moves 2 × 3 / 3 =
  // 2 units.
  EXPECT_EQ(v.rt.VPos(), 10 + int(std::lround(2.0 * QApplication::wheelScrollLines() / 3.0)));
  v.rt.WheelStep = 0;
  QWheelEvent again(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(v.rt.viewport(), &again);
  // With WheelStep 0 the control leaves the event unaccepted, so it can pass on to a parent.
  EXPECT_FALSE(again.isAccepted());
  // A tall document gets a vertical step that keeps under 32000 units.
  v.d()->DocumentHeight = 500000;
  v.rt.AdjustVScrollUnits();
  EXPECT_EQ(v.rt.VSmallStep(), 16);
  v.rt.SetVSmallStep(10);  // would give 50000 units: refused
  EXPECT_EQ(v.rt.VSmallStep(), 16);
  v.d()->DocumentHeight = 1000;
  v.rt.AdjustVScrollUnits();
  // With a short document, AdjustVScrollUnits brings the step back to 10.
  EXPECT_EQ(v.rt.VSmallStep(), 10);
}

// ShowRectangle brings a rectangle into view; one reaching from above the
// view to below it is in view already and moves nothing, and so is a
// rectangle whose line does (a caret beside an object taller than the view).
TEST(RichTextControl, ShowRectangleLeavesTheViewOnARectangleThatCoversIt) {
  Viewer v(false);
  for (int i = 0; i < 400; ++i) v.rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
  v.rt.Format();
  QApplication::processEvents();
  TRichTextRVData* d = v.d();
  const int area = d->GetAreaHeight(), step = d->GetVSmallStep();
  ASSERT_GT(d->DocumentHeight, 10 * area);
  // Rounded down to a whole number of steps, so ScrollTo lands exactly on start and the ASSERT_EQ
  // below holds.
  const int start = 4 * area / step * step;  // where every case starts, mid-document
  enum Shows { Still, Top, Bottom };
  struct Case {
    const char* what;
    int top, height;  // from the view's top at the start
    int lineAbove, lineBelow;
    Shows shows;
  };
  // lineAbove and lineBelow extend the caret's line above and below the rectangle. For "caret
  // below, its line starting in view" the line begins at start + 100, inside the view, so the
  // rectangle is brought in at the bottom. When the line instead covers the whole view, nothing
  // moves.
  const Case cases[] = {
      {"short, inside", 20, 40, 0, 0, Still},
      {"short, below", area + 100, 40, 0, 0, Bottom},
      {"short, above", -200, 40, 0, 0, Top},
      {"tall, top in the view's first step", step - 1, 3 * area, 0, 0, Still},
      {"tall, from above to below the view", -100, area + 300, 0, 0, Still},
      {"tall, far above to far below", -2 * area, 5 * area, 0, 0, Still},
      {"tall, bottom in the view's last steps", -area, 2 * area - step, 0, 0, Still},
      {"tall, top in view", 2 * step, 3 * area, 0, 0, Bottom},
      {"tall, bottom in view", -2 * area, 2 * area + area / 2, 0, 0, Top},
      {"tall, wholly below", area + 50, 2 * area, 0, 0, Bottom},
      {"caret inside, its line covering the view", 20, 40, 300, 3 * area, Still},
      {"caret below, its line covering the view", area + 100, 40, area + 200, 500, Still},
      {"caret above, its line covering the view", -500, 40, 100, 3 * area, Still},
      {"caret below, its line starting in view", area + 100, 40, area, 500, Bottom},
      {"caret above, its line ending in view", -500, 40, 100, 500, Top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    v.rt.ScrollTo(start);
    QApplication::processEvents();
    ASSERT_EQ(d->GetVOffs(), start);
    const int top = start + c.top, bottom = top + c.height;
    d->ShowRectangle(0, top, 5, c.height, c.lineAbove, c.lineBelow);
    const int now = d->GetVOffs();
    switch (c.shows) {
      case Still: EXPECT_EQ(now, start); break;
      case Top:
        // Top: the rectangle's top lands within the first step of the view. Bottom: its bottom
        // lands within the last two steps.
        EXPECT_TRUE(top >= now && top < now + step) << "top " << top << " view from " << now;
        break;
      case Bottom:
        EXPECT_TRUE(bottom <= now + area && bottom > now + area - 2 * step)
            << "bottom " << bottom << " view from " << now << " to " << now + area;
        break;
    }
  }
}

// Smooth wheels report eighths of a notch and touchpads report pixels: both
// must scroll, partial notches adding up to whole ones.
TEST(RichTextControl, WheelPartialNotchesAndPixelDeltasScroll) {
  Viewer v(false);
  v.rt.SetHScrollVisible(false);
  v.rt.resize(300, 200);
  QApplication::processEvents();
  v.rt.UpdateScrollRanges(200, 400, true, false);
  // Pixel events are sent as ScrollUpdate, angle-only events with no phase. The result is whether
  // the control accepted the event.
  auto wheel = [&](QPoint pixels, QPoint angle) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton, Qt::NoModifier,
                  pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
    QApplication::sendEvent(v.rt.viewport(), &e);
    return e.isAccepted();
  };
  const int notch = int(std::lround(2.0 * QApplication::wheelScrollLines() / 3.0));
  ASSERT_GT(notch, 0);
  struct Case {
    const char* name;
    std::vector<int> deltas;
    int expected;
  };
  const Case cases[] = {
      {"one notch down", {-120}, 10 + notch},
      {"eight eighths down", {-15, -15, -15, -15, -15, -15, -15, -15}, 10 + notch},
      {"sixteen eighths down", std::vector<int>(16, -15), 10 + 2 * notch},
      {"eight eighths up", {15, 15, 15, 15, 15, 15, 15, 15}, 10 - notch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v.rt.SetVPos(10, true);
    wheel({}, {0, 120});  // a whole notch leaves nothing over
    v.rt.SetVPos(10, true);
    // Eight -15 eighths add up to -120, one notch, so they must move as far as a single -120
    // event.
    for (int d : c.deltas) EXPECT_TRUE(wheel({}, {0, d}));
    EXPECT_EQ(v.rt.VPos(), c.expected);
  }
  // Pixels: 25 pixels at 10 per step scroll two steps, the rest adds up.
  v.rt.SetVPos(10, true);
  // Angle deltas are passed too, but the expected positions follow the pixels: 25 pixels give two
  // steps with 5 left over, 5 more complete a third step (13), and 40 pixels up give four steps
  // back (9).
  EXPECT_TRUE(wheel({0, -25}, {0, -30}));
  EXPECT_EQ(v.rt.VPos(), 12);
  EXPECT_TRUE(wheel({0, -5}, {0, -6}));
  EXPECT_EQ(v.rt.VPos(), 13);
  EXPECT_TRUE(wheel({0, 40}, {0, 48}));
  EXPECT_EQ(v.rt.VPos(), 9);
  // A sideways-only movement in between keeps what was left over upwards
  // or downwards: 6 + 6 pixels still make a step.
  for (const int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    v.rt.SetVPos(10, true);
    wheel({0, 10 * sign}, {0, 12 * sign});  // a whole step leaves nothing over
    v.rt.SetVPos(10, true);
    EXPECT_TRUE(wheel({0, 6 * sign}, {0, 7 * sign}));
    EXPECT_EQ(v.rt.VPos(), 10);
    // A horizontal-only event between the two vertical halves must neither scroll nor drop the 6
    // pixels already gathered, so the second 6 makes a step.
    EXPECT_TRUE(wheel({-3, 0}, {-4, 0}));
    EXPECT_EQ(v.rt.VPos(), 10);
    EXPECT_TRUE(wheel({0, 6 * sign}, {0, 7 * sign}));
    EXPECT_EQ(v.rt.VPos(), 10 - sign);
  }
}

TEST(RichTextControl, VerticalAlignmentShiftsAShortDocument) {
  Viewer v(false);
  v.rt.AddTextItem(QStringLiteral("x"), 0, 0);
  v.rt.Format();
  v.rt.SetVAlign(rvtlCenter);
  // The space left under a one-line document; centring shifts it down by half of that, shown as a
  // negative vertical offset.
  const int free = v.rt.viewport()->height() - v.d()->DocumentHeight;
  EXPECT_EQ(v.d()->GetVAlignOffset(), free / 2);
  EXPECT_EQ(v.d()->GetVOffs(), -(free / 2));
  v.rt.SetVAlign(rvtlBottom);
  EXPECT_EQ(v.d()->GetVAlignOffset(), free);
}

TEST(RichTextControl, WithoutAStyleSheetTheControlSaysSo) {
  TRichText rt;
  rt.setObjectName(QStringLiteral("viewer1"));
  rt.resize(300, 100);
  rt.AddTextItem(QStringLiteral("text"), 0, 0);
  // Without a style sheet there are no draw items, yet the viewport is expected to paint something
  // dark: the count of gray-below-100 pixels must exceed 20.
  rt.Format();  // ignored without a sheet
  EXPECT_EQ(rt.RVData()->DrawItems.Count(), 0);
  const QImage img = rt.viewport()->grab().toImage();
  int ink = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ink += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(ink, 20);
}

TEST(RichTextControl, TabMovesAmongHyperlinksAndEnterJumps) {
  Viewer v(false);
  // Items 0 and 2 are links with style 3, and the plain item 1 between them must be skipped by
  // Tab.
  v.rt.AddTextItem(QStringLiteral("first"), 3, 0);
  v.rt.AddTextItem(QStringLiteral(" plain "), 0, -1);
  v.rt.AddTextItem(QStringLiteral("second"), 3, -1);
  v.rt.Format();
  v.rt.setFocus();
  QApplication::processEvents();
  v.d()->FocusedByMouse = false;
  key(&v.rt, Qt::Key_Tab);
  EXPECT_EQ(v.d()->FocusedItemNo, 0);
  key(&v.rt, Qt::Key_Tab);
  EXPECT_EQ(v.d()->FocusedItemNo, 2);
  // Return on the focused link raises OnJump with that item's JumpIndex.
  key(&v.rt, Qt::Key_Return);
  ASSERT_EQ(v.jumps.size(), 1u);
  EXPECT_EQ(v.jumps[0], v.rt.GetItem(2)->JumpIndex);
  key(&v.rt, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(v.d()->FocusedItemNo, 0);
}

TEST(RichTextControl, ExceptionsInHandlersBecomeMessages) {
  auto rec = std::make_unique<RecordingMessageService>();
  RecordingMessageService* r = rec.get();
  // The recorder replaces the message service until the end of the test; the old service is
  // restored afterwards.
  auto old = setMessageService(std::move(rec));
  {
    Viewer v;
    v.rt.OnRVMouseDown = [](TCustomRichText*, TRVMouseButton, int, int, int, int) {
      throw ERichTextError("broken handler");
    };
    v.press(v.at(0, 2));
    v.release(v.at(0, 2));
    // The throw from OnRVMouseDown must not escape sendEvent; it is expected as exactly one box
    // carrying the exception's text.
    ASSERT_EQ(r->boxes.size(), 1u);
    EXPECT_EQ(r->boxes[0].text, QStringLiteral("broken handler"));
  }
  setMessageService(std::move(old));
}

TEST(RichTextControl, LiveSpellingMarksOnlyWhatTheCheckerRejects) {
  Viewer v;
  QStringList asked;
  v.rt.OnSpellingCheck = [&](TCustomRichText*, const QString& w, int, bool& bad) {
    asked << w;
    bad = w == QStringLiteral("brave");
  };
  v.rt.StartLiveSpelling();
  EXPECT_TRUE(v.rt.LiveSpellingActive());
  ASSERT_TRUE(WaitForSpelling(v.rt));
  const auto* marks = v.rt.GetItem(0)->WordPainters();
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->size(), 1u);
  // "brave" starts at offset 7 in "Hello brave new world" and is 5 characters long, so only that
  // word is marked.
  EXPECT_EQ((*marks)[0].StartOffs, 7);
  EXPECT_EQ((*marks)[0].Length, 5);
  EXPECT_TRUE(asked.contains(QStringLiteral("link")));  // not an address: checked
  v.rt.StopLiveSpelling();
  // Stopping live spelling removes the marks, leaving no painter list at all.
  EXPECT_EQ(v.rt.GetItem(0)->WordPainters(), nullptr);

  struct Case {
    const char* text;
    QStringList words;
  } cases[] = {
      {"don't stop", {"don't", "stop"}},
      {"'quoted' words''", {"quoted", "words"}},
      {"  a,b;c  ", {"a", "b", "c"}},
      {"", {}},
  };
  const QString delims = QStringLiteral(" .;,:(){}\"/\\<>!?[]-+*=");
  for (const Case& c : cases) {
    QStringList got;
    int pos = 0, ws, wl;
    const QString t = QString::fromLatin1(c.text);
    while (TCustomRichText::NextSpellWord(t, pos, delims, ws, wl)) got << t.mid(ws, wl);
    EXPECT_EQ(got, c.words) << c.text;
  }
}

TEST(RichTextControl, HitTestsOnADocumentOfOnePiece) {
  // Points below, above and beside the only piece land on it.
  Viewer v(false);
  v.rt.AddTextItem(QStringLiteral("only"), 0, 0);
  v.rt.Format();
  // The point list lies above and to the left, inside, to the right, and far below the only piece.
  // Each must map to it, with offsets within 1 to 5 for the 4-character "only".
  ASSERT_EQ(v.d()->DrawItems.Count(), 1);
  const QPoint pts[] = {{-50, -50}, {2, 2}, {300, 200}, {2, 5000}};
  for (const QPoint& p : pts) {
    int offs, no;
    v.d()->FindDrawItemAtPos(p.x(), p.y(), false, offs, no);
    EXPECT_EQ(no, 0);
    EXPECT_GE(offs, 1);
    EXPECT_LE(offs, 5);
  }
  EXPECT_EQ(v.d()->FindLineStart(5000, 2), 0);
}

TEST(RichTextControl, HoveredHyperlinkIsDrawnInItsHoverColourOnAllPieces) {
  Viewer v(false);
  v.style->TextStyles().Items(3)->HoverColor = 0x00FF00;  // green (BGR)
  // 90 pixels is too narrow for the link's three words, so it wraps into several draw items, all
  // with ItemNo 1.
  v.rt.resize(90, 300);  // the link wraps over several lines
  v.rt.AddTextItem(QStringLiteral("plain"), 0, 0);
  v.rt.AddTextItem(QStringLiteral("wwwwwww wwwwwww wwwwwww"), 3, 0);
  v.rt.Format();
  int firstPiece = v.rt.GetItem(1)->DrawItemNo, pieces = 0;
  for (int i = firstPiece; i < v.d()->DrawItems.Count(); ++i) pieces += v.d()->DrawItems.GetItem(i)->ItemNo == 1;
  ASSERT_GE(pieces, 2);
  // Counts clearly green pixels inside a draw item's rectangle, converting its document
  // coordinates to viewport pixels.
  auto greenIn = [&](const QImage& img, const TRVDrawLineInfo* di) {
    int n = 0;
    for (int y = di->Top; y < di->Top + di->Height; ++y)
      for (int x = di->Left; x < di->Left + di->Width; ++x) {
        const QColor c = img.pixelColor(x - v.d()->GetHOffs(), y - v.d()->GetVOffs());
        n += c.green() > 150 && c.red() < 100 && c.blue() < 100;
      }
    return n;
  };
  QImage img = v.rt.viewport()->grab().toImage();
  EXPECT_EQ(greenIn(img, v.d()->DrawItems.GetItem(firstPiece)), 0);
  // Hovering one piece must colour every piece of the link, not just the one under the mouse.
  v.move(v.at(1, 2), Qt::NoButton);
  img = v.rt.viewport()->grab().toImage();
  for (int i = 0; i < pieces; ++i) EXPECT_GT(greenIn(img, v.d()->DrawItems.GetItem(firstPiece + i)), 5) << i;
  v.move(v.at(0, 2), Qt::NoButton);
  img = v.rt.viewport()->grab().toImage();
  EXPECT_EQ(greenIn(img, v.d()->DrawItems.GetItem(firstPiece)), 0);
}

TEST(RichTextControl, HotspotShowsItsHotPictureWhileTheMouseIsOverIt) {
  Viewer v(false);
  // Two 12 × 12 images, one red and one blue. A fully shown image gives 144 pixels of one colour.
  TCustomImageList il(12, 12);
  for (QColor c : {QColor(Qt::red), QColor(Qt::blue)}) {
    QImage img(12, 12, QImage::Format_RGB32);
    img.fill(c);
    il.Add(img);
  }
  v.rt.AddTextItem(QStringLiteral("plain"), 0, 0);
  auto* spot = new TRVHotspotItemInfo(v.d());
  spot->StyleNo = rvsHotspot;
  spot->ParaNo = -1;
  spot->Spacing = 0;
  spot->ImageList = &il;
  spot->ImageIndex = 0;
  spot->HotImageIndex = 1;
  v.d()->AppendItem("spot", spot);
  v.rt.Format();
  // Draw item 1 is the hotspot, placed after the plain text, and its image fills a 12 × 12 square
  // from the draw item's corner.
  const TRVDrawLineInfo* di = v.d()->DrawItems.GetItem(1);
  const QRect place(di->Left - v.d()->GetHOffs(), di->Top - v.d()->GetVOffs(), 12, 12);
  auto shown = [&]() {
    QApplication::processEvents();
    const QImage img = v.rt.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0, blue = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
      for (int x = place.left(); x <= place.right(); ++x) {
        red += img.pixel(x, y) == qRgb(255, 0, 0);
        blue += img.pixel(x, y) == qRgb(0, 0, 255);
      }
    return std::make_pair(red, blue);
  };
  EXPECT_EQ(shown(), std::make_pair(144, 0));
  v.move(place.center(), Qt::NoButton);
  EXPECT_EQ(shown(), std::make_pair(0, 144));
  // Hovering the hotspot is also expected to raise one mouse-move event, with id 0.
  ASSERT_EQ(v.moves.size(), 1u);
  EXPECT_EQ(v.moves[0], 0);
  v.move(v.at(0, 2), Qt::NoButton);
  EXPECT_EQ(shown(), std::make_pair(144, 0));
}

TEST(RichTextControl, LiveSpellingSkipsAddressesInHyperlinks) {
  Viewer v(false);
  // The same address text appears as a link (item 0) and as plain text (item 1). Only the plain
  // one is expected to be checked and marked.
  v.rt.AddTextItem(QStringLiteral("www.example.org"), 3, 0);
  v.rt.AddTextItem(QStringLiteral("www.example.org"), 0, 0);
  v.rt.Format();
  QStringList asked;
  v.rt.OnSpellingCheck = [&](TCustomRichText*, const QString& w, int, bool& bad) {
    asked << w;
    bad = true;
  };
  v.rt.StartLiveSpelling();
  ASSERT_TRUE(WaitForSpelling(v.rt));
  EXPECT_EQ(v.rt.GetItem(0)->WordPainters(), nullptr);
  ASSERT_NE(v.rt.GetItem(1)->WordPainters(), nullptr);
  // The plain item is split at the dots into three words, and each is passed to the checker.
  EXPECT_EQ(asked, (QStringList{"www", "example", "org"}));
  // Without a checker, nothing starts.
  Viewer w;
  // This Viewer has no OnSpellingCheck handler, so StartLiveSpelling is expected not to activate.
  w.rt.StartLiveSpelling();
  EXPECT_FALSE(w.rt.LiveSpellingActive());
}

TEST(RichTextControl, ProtectionQueriesBeforeInsertion) {
  Viewer v(false);
  TFontInfos& t = v.style->TextStyles();
  // Add appends, so the count before each Add is the index of the style it creates.
  const int sticking = t.Count();
  t.Add()->Protection = rvprSticking;
  const int top = t.Count();
  t.Add()->Protection = rvprStickToTop | rvprModifyProtect;
  const int readOnlyPara = v.style->ParaStyles().Count();
  v.style->ParaStyles().Add()->Options = rvpaoReadOnly;
  v.rt.AddTextItem(QStringLiteral("first"), top, 0);       // 0
  v.rt.AddTextItem(QStringLiteral("a"), sticking, 0);      // 1
  v.rt.AddTextItem(QStringLiteral("b"), sticking, -1);     // 2
  v.rt.AddTextItem(QStringLiteral("plain"), 0, -1);        // 3
  v.rt.AddTextItem(QStringLiteral("locked"), 0, readOnlyPara);  // 4
  v.rt.Format();
  struct Case {
    int itemNo, offs;
    bool allowed;
  } cases[] = {
      {0, 1, false},  // before the first item, which sticks to the top
      {0, 3, false},  // inside a modify-protected item
      {1, 2, false},  // after "a": "a" and "b" stick together
      {2, 1, false},  // before "b": the same boundary
      {2, 2, true},   // after "b": plain text follows
      {3, 3, true},
      {4, 2, false},  // a read-only paragraph
  };
  for (const Case& c : cases)
    EXPECT_EQ(v.d()->IsInsertionAllowed(c.itemNo, c.offs), c.allowed) << c.itemNo << ":" << c.offs;
  // IsSticking(-1, true) holds because item 0 sticks to the top. Item 1 sticks to "b", while item
  // 2 is followed by plain text.
  EXPECT_TRUE(v.d()->IsSticking(-1, true));
  EXPECT_TRUE(v.d()->IsSticking(1, true));
  EXPECT_FALSE(v.d()->IsSticking(2, true));
}

TEST(RichTextControl, BodyHtmlOfTheShownDocument) {
  Viewer v;
  QByteArray html;
  // A successful save also stores the image prefix and the sheet's background colour on the
  // control, which the next lines check.
  ASSERT_TRUE(v.rt.SaveHTMLBody(html, QString(), "img", 0));
  EXPECT_TRUE(html.contains("Hello brave new world"));
  EXPECT_TRUE(html.contains("Go to the link text now"));
  EXPECT_EQ(v.rt.ImagePrefix, QByteArray("img"));
  EXPECT_EQ(v.rt.HTMLBackColor, v.style->Color);
  // Without a style sheet nothing is written.
  TRichText bare;
  QByteArray none;
  // With no style sheet, nothing is written and the call reports false.
  EXPECT_FALSE(bare.SaveHTMLBody(none, QString(), "img", 0));
  EXPECT_TRUE(none.isEmpty());
}
