// Drops into the editor control through Qt's drag events: the formats a
// control accepts, the drop caret, read-only editors, a selection moved or
// copied inside its document as one undo step, files dropped as content,
// links, and hostile payloads refused with a message.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "common/TestWaits.h"
#include "common/PictureBytes.h"
#include "common/MetafileBuilder.h"
#include "richtext/RVDocTestUtil.h"
#include "platform/MessageService.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;
using test::EmfBuilder;
using test::WmfBuilder;
using namespace tavolin::test;

namespace {

constexpr quint8 kTextBoxFormats = rvddRVF | rvddRTF | rvddText | rvddUnicodeText | rvddFiles;

// A GIF that claims a picture far beyond the cap, with no pixels.
QByteArray hugeGifHeader() {
  // Starts the byte string with the GIF signature; each value added after it goes through put16.
  QByteArray b("GIF89a");
  // Appends one 16-bit value in little-endian byte order, two bytes per call, whatever the byte
  // order of the machine running the test.
  auto put16 = [&](quint16 v) {
    char t[2];
    qToLittleEndian<quint16>(v, t);
    b.append(t, 2);
  };
  // Width and height of 60000 each make 60000 × 60000 = 3,600,000,000 pixels. That is far above
  // the 67108864-pixel limit quoted in the expected message, so a reader must refuse from the
  // header alone.
  put16(60000);
  put16(60000);
  b.append(QByteArray("\0\0\0,", 4));
  // The same 60000 pair appears again after two zero values. No pixel data follows, so any refusal
  // has to come from the claimed size and not from decoding.
  for (quint16 v : {0, 0, 60000, 60000}) put16(v);
  b.append(QByteArray("\0\x08\x01\0\0;", 6));
  return b;
}

// Builds a one-item document in a scratch TestDoc, saves it as RVF and wraps it with
// RVFToClipboardBytes. That wrapped form is what the tests put under kRVFMimeType. The
// hostile-payload test overwrites its first four bytes as a little-endian length.
QByteArray rvfOf(const char* text, int styleNo) {
  TestDoc src;
  src.doc.AddTextItem(QByteArray(text), styleNo, 0);
  QByteArray rvf;
  src.doc.SaveRVF(rvf);
  return TCustomRichText::RVFToClipboardBytes(rvf);
}

// "text/x-moz-url" as browsers give it: UTF-16, the address and the title.
QByteArray mozUrl(const QString& url, const QString& title) {
  // Address and title are joined by a newline, which is the layout the text/x-moz-url payload is
  // given here.
  const QString s = url + QLatin1Char('\n') + title;
  // Copies the raw UTF-16 code units as bytes, two per unit, in the machine's byte order and with
  // no byte-order mark. An n-character string becomes 2n bytes.
  return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Installs a RecordingMessageService for the lifetime of this object and puts the previous service
// back on destruction. r does not own the recorder, so it is valid only while the recorder stays
// installed.
struct MessageCapture {
  RecordingMessageService* r = nullptr;
  std::unique_ptr<MessageService> old;
  MessageCapture() {
    auto rec = std::make_unique<RecordingMessageService>();
    r = rec.get();
    old = setMessageService(std::move(rec));
  }
  ~MessageCapture() { setMessageService(std::move(old)); }
  // Drops report after they are answered.
  QStringList texts() const {
    // Pending events are run first because drops report only after they have answered the drag.
    // Reading r->texts() straight away could miss a message that is still queued.
    QApplication::processEvents();
    return r->texts();
  }
};

// Points the editor's clipboard override at the given QMimeData for this scope, so CanPaste and
// Ctrl+V read it instead of the system clipboard. The QMimeData must be declared before the scope
// so that it outlives it.
struct ClipboardScope {
  explicit ClipboardScope(const QMimeData* m) { TCustomRichTextEdit::ClipboardOverride = m; }
  ~ClipboardScope() { TCustomRichTextEdit::ClipboardOverride = nullptr; }
};

// Drags of the selection land on the control itself at a chosen point, with
// the modifiers that choose between moving and copying.
class DropEditor : public TRichTextEdit {
 public:
  // Drop point in viewport coordinates. A test sets it with Editor::at before calling DoDragDrop.
  QPoint target{-1, -1};
  // Shift is the default because the move cases pass Shift and expect MoveAction, while Ctrl gives
  // a copy.
  Qt::KeyboardModifiers mods = Qt::ShiftModifier;
  // Holds the action the simulated drop answered. Tests read it after DoDragDrop returns.
  Qt::DropAction result = Qt::IgnoreAction;

 protected:
  // Replaces the system drag loop with a synchronous enter, move and drop sent to the control's
  // own viewport. data stays alive until the function returns, so the raw pointer in every event
  // stays valid. If enter is refused, no move or drop is sent.
  Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> data, Qt::DropActions allowed) override {
    QWidget* vp = viewport();
    QDragEnterEvent enter(target, allowed, data.get(), Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &enter);
    // Reset on each drag so a refused enter never reports the action of an earlier drag.
    result = Qt::IgnoreAction;
    if (!enter.isAccepted()) return result;
    QDragMoveEvent move(target, allowed, data.get(), Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &move);
    QDropEvent drop(QPointF(target), allowed, data.get(), Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &drop);
    // A drop that was not accepted counts as IgnoreAction even if a dropAction was set on the
    // event.
    result = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return result;
  }
};

struct Editor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  DropEditor rt;
  Editor() {
    // Style 2 becomes the style for text the 8-bit styles cannot hold. shape() shows style 2 items
    // in braces, which is how the tests see that such text went into the Unicode style.
    style->DefUnicodeStyle = 2;
    rt.SetStyle(style.get());
    rt.SetOptions(rt.Options() | rvoTagsArePChars);
    rt.resize(500, 300);
  }
  void text(const char* s) {
    rt.Clear();
    rt.AddTextItem(QString::fromLatin1(s), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRVEditRVData* d() const { return rt.RVData(); }
  QByteArray rvf() const {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  // Items joined by "|", paragraphs by " / "; pictures "#", the Unicode style
  // in {}, the link style in <>.
  std::string shape() const {
    std::string out;
    for (int i = 0; i < d()->ItemCount(); ++i) {
      const TCustomRVItemInfo* it = d()->GetItem(i);
      if (i > 0) out += it->IsParaStart() ? " / " : "|";
      // Every item with a negative style number prints as "#", pictures among them, and its text
      // is never read.
      if (it->StyleNo < 0) {
        out += "#";
        continue;
      }
      const std::string t = rt.GetItemText(i).toStdString();
      // Any style other than 2 or 3 prints as bare text, so only the Unicode and link styles are
      // marked.
      out += it->StyleNo == 2 ? "{" + t + "}" : it->StyleNo == 3 ? "<" + t + ">" : t;
    }
    return out;
  }
  // Maps an item offset to a viewport point. It takes the x of the draw position minus the
  // horizontal scroll and the vertical middle of the draw item minus the vertical scroll. Offsets
  // start at 1 before the first character, so at(0, 3) in "abcd" lies between "b" and "c".
  QPoint at(int itemNo, int offs) {
    int dNo, dOffs;
    d()->ItemToDrawItem(itemNo, offs, dNo, dOffs);
    const TRVDrawLineInfo* di = d()->DrawItems.GetItem(dNo);
    return {d()->GetDrawPosX(dNo, dOffs) - d()->GetHOffs(), di->Top + di->Height / 2 - d()->GetVOffs()};
  }
  // Sends only the press, with no release. The return value says whether the control handled the
  // event.
  bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    return QApplication::sendEvent(&rt, &press);
  }
  bool enter(const QMimeData& m, QPoint p) {
    QDragEnterEvent e(p, Qt::CopyAction | Qt::MoveAction, &m, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rt.viewport(), &e);
    return e.isAccepted();
  }
  bool over(const QMimeData& m, QPoint p) {
    QDragMoveEvent e(p, Qt::CopyAction | Qt::MoveAction, &m, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rt.viewport(), &e);
    return e.isAccepted();
  }
  // A drop from another program through Qt's drag events; the action it answered.
  Qt::DropAction drop(const QMimeData& m, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Short-circuits: if enter is refused, neither move nor drop is sent, and a refusal at either
    // step answers IgnoreAction.
    if (!enter(m, p) || !over(m, p)) return Qt::IgnoreAction;
    QDropEvent e(QPointF(p), Qt::CopyAction | Qt::MoveAction, &m, Qt::LeftButton, mods);
    QApplication::sendEvent(rt.viewport(), &e);
    return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
  }
  // Returns an empty vector when nothing is selected; otherwise it returns start item, start
  // offset, end item and end offset.
  std::vector<int> selection() const {
    if (!d()->SelectionExists()) return {};
    int s, so, e, eo;
    d()->GetSelectionBounds(s, so, e, eo, true);
    return {s, so, e, eo};
  }
};

// Files live in a temporary folder that is removed with the FileSet. write returns the file's
// local URL, and a failed open is a non-fatal test failure.
struct FileSet {
  QTemporaryDir dir;
  QUrl write(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return QUrl::fromLocalFile(dir.filePath(name));
  }
};

}  // namespace

// Each payload is dropped into a fresh "abcd" editor under each format set. The expected shape
// comes from the payload's own rule list rather than from a fixed table.
TEST(RichTextEditDrop, PayloadsGoInByTheFormatsTheControlAcceptsTable) {
  FileSet files;
  ASSERT_TRUE(files.dir.isValid());
  const QUrl png = files.write(QStringLiteral("p.png"), test::PngOf(6, 3));
  const QUrl txt = files.write(QStringLiteral("t.txt"), "text");
  const QByteArray emf = EmfBuilder().solidBrush(0, 1).rectangle(0, 0, 48, 48).bytes();
  const QByteArray wmf = WmfBuilder().solidBrush(0, 0).rectangle(0, 0, 500, 500).bytes();
  const QUrl wmfFile = files.write(QStringLiteral("w.wmf"), wmf);
  struct Payload {
    const char* what;
    std::function<void(QMimeData&)> fill;
    // The first rule whose bits the control accepts decides; none: refused.
    std::vector<std::pair<quint8, std::string>> rules;
  };
  // Each rules list is ordered: a richer format is listed before the text fallback, so the order
  // states which format wins when several are offered.
  const Payload payloads[] = {
      {"the program's document with text",
       [](QMimeData& m) {
         m.setData(QLatin1String(kRVFMimeType), rvfOf("doc", 1));
         m.setText(QStringLiteral("text"));
       },
       {{rvddRVF, "ab|doc|cd"}, {rvddText | rvddUnicodeText, "abtextcd"}}},
      {"8-bit text", [](QMimeData& m) { m.setText(QStringLiteral("x\ny")); },
       {{rvddText | rvddUnicodeText, "abx / ycd"}}},
      {"text only the Unicode style holds", [](QMimeData& m) { m.setText(QString::fromUtf8("\xce\xb1\xce\xb2")); },
       {{rvddText | rvddUnicodeText, "ab|{\xce\xb1\xce\xb2}|cd"}}},
      {"a picture", [](QMimeData& m) { m.setData(QStringLiteral("image/png"), test::PngOf(8, 4)); },
       {{rvddBitmap, "ab|#|cd"}}},
      {"a picture of this process", [](QMimeData& m) { m.setImageData(QImage(5, 5, QImage::Format_RGB32)); },
       {{rvddBitmap, "ab|#|cd"}}},
      {"an enhanced metafile", [&](QMimeData& m) { m.setData(QStringLiteral("image/x-emf"), emf); },
       {{rvddMetafile, "ab|#|cd"}}},
      {"a metafile as Qt names the Windows format",
       [&](QMimeData& m) { m.setData(QStringLiteral("application/x-qt-windows-mime;value=\"Enhanced Metafile\""), emf); },
       {{rvddMetafile, "ab|#|cd"}}},
      {"a picture and a metafile: the picture first", [&](QMimeData& m) {
         m.setData(QStringLiteral("image/png"), test::PngOf(8, 4));
         m.setData(QStringLiteral("image/x-wmf"), wmf);
       },
       {{rvddBitmap, "ab|#|cd"}, {rvddMetafile, "ab|#|cd"}}},
      {"a metafile file", [&](QMimeData& m) { m.setUrls({wmfFile}); }, {{rvddFiles, "ab|#|cd"}}},
      {"a link from a browser",
       [](QMimeData& m) {
         m.setUrls({QUrl(QStringLiteral("https://example.com/page"))});
         m.setData(QStringLiteral("text/x-moz-url"), mozUrl(QStringLiteral("https://example.com/page"),
                                                            QStringLiteral("Example")));
       },
       {{rvddURL, "abhttps://example.com/pagecd"}}},
      {"a picture file and a text file", [&](QMimeData& m) { m.setUrls({png, txt}); },
       {{rvddFiles, "ab|#|textcd"}}},
      {"files with their paths as text, as file managers give them",
       [&](QMimeData& m) {
         m.setUrls({png});
         m.setText(png.toLocalFile());
       },
       {{rvddFiles, "ab|#|cd"}, {rvddText | rvddUnicodeText, "ab" + png.toLocalFile().toStdString() + "cd"}}},
  };
  // 0 accepts nothing and 0xFF sets every bit. rvddBitmap | rvddURL refuses the document and text
  // payloads because none of their rules shares those bits.
  const quint8 options[] = {rvddDefault, kTextBoxFormats, 0, rvddBitmap | rvddURL, 0xFF};
  MessageCapture msgs;
  for (const Payload& p : payloads) {
    for (quint8 opt : options) {
      SCOPED_TRACE(std::string(p.what) + ", formats " + std::to_string(opt));
      Editor e;
      e.rt.AcceptDragDropFormats = opt;
      e.text("abcd");
      QMimeData m;
      p.fill(m);
      std::string expected;
      // Picks the first rule whose bits meet the option. For the first payload, kTextBoxFormats
      // holds rvddRVF and gives "ab|doc|cd". rvddBitmap | rvddURL meets neither rule, so the
      // expected shape stays empty and the drop must be refused.
      for (const auto& [bits, shape] : p.rules)
        if (opt & bits) {
          expected = shape;
          break;
        }
      // The saved RVF is the reference, so any change at all, even one shape() would not show,
      // fails the refusal and undo checks.
      const QByteArray before = e.rvf();
      const Qt::DropAction got = e.drop(m, e.at(0, 3));
      if (expected.empty()) {
        EXPECT_EQ(got, Qt::IgnoreAction);
        EXPECT_EQ(e.rvf(), before);
        continue;
      }
      // Every taken drop here is a copy: the data does not come from this control and no modifier
      // is held.
      EXPECT_EQ(got, Qt::CopyAction);
      EXPECT_EQ(e.shape(), expected);
      EXPECT_FALSE(e.selection().empty()) << "what went in ends selected";
      EXPECT_EQ(e.d()->GetDragDropCaretInfo(), nullptr) << "no drop caret left behind";
      // Ctrl+Z goes through key handling, so the undo step is the one a user would trigger.
      e.key(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(e.rvf(), before) << "one Undo takes the whole drop back";
    }
  }
  // Across every payload and format set, refusals stay silent. Only damaged payloads, tested
  // below, produce messages.
  EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
  // The same gate answers by data type.
  Editor e;
  e.rt.AcceptDragDropFormats = kTextBoxFormats;
  // The same gate answered by MIME type and by clipboard format: kTextBoxFormats takes document,
  // text and file lists and refuses PNG and RTF.
  EXPECT_TRUE(e.rt.CanAcceptDropFormat(QLatin1String(kRVFMimeType)));
  EXPECT_TRUE(e.rt.CanAcceptDropFormat(QStringLiteral("text/plain;charset=utf-8")));
  EXPECT_TRUE(e.rt.CanAcceptDropFormat(QStringLiteral("text/uri-list")));
  EXPECT_FALSE(e.rt.CanAcceptDropFormat(QStringLiteral("image/png")));
  EXPECT_FALSE(e.rt.CanAcceptDropFormat(QStringLiteral("text/rtf")));
  EXPECT_TRUE(e.rt.CanAcceptFormat(rvcfFiles));
  EXPECT_FALSE(e.rt.CanAcceptFormat(rvcfDIB));
  EXPECT_FALSE(e.rt.CanAcceptFormat(rvcfRTF));
}

// A pasted metafile keeps its bytes and its size as stored values; the
// picture selected goes out as itself and as the picture it draws.
TEST(RichTextEditDrop, MetafilesPasteWithTheirSizeAndCopyAsThemselves) {
  // The stored size is expected to be 80 by 80, while the drawn rectangle covers only the left
  // part. The pixel checks at (10, 40) and (70, 40) show this.
  const QByteArray emf = EmfBuilder(QRect(0, 0, 2117, 2117)).solidBrush(0, 1).rectangle(0, 0, 40, 80).bytes();
  // The first 60 bytes of a valid metafile; the bytes after them are cut off.
  const QByteArray broken = emf.left(60);
  Editor e;
  e.text("abcd");
  MessageCapture msgs;
  {
    QMimeData bad;
    bad.setData(QStringLiteral("image/x-emf"), broken);
    ClipboardScope clip(&bad);
    // CanPaste is true for damaged bytes too, because only the offered format is checked. The
    // failure shows up on paste as a message with the document unchanged.
    EXPECT_TRUE(e.rt.CanPaste());
    const QByteArray before = e.rvf();
    e.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.rvf(), before);
    ASSERT_FALSE(msgs.texts().isEmpty());
    EXPECT_EQ(msgs.texts().last(), QStringLiteral("The picture cannot be read"));
  }
  QMimeData m;
  m.setData(QStringLiteral("image/x-emf"), emf);
  ClipboardScope clip(&m);
  e.key(Qt::Key_V, Qt::ControlModifier);
  int picNo = -1;
  for (int i = 0; i < e.d()->ItemCount(); ++i)
    if (e.d()->GetItem(i)->StyleNo == rvsPicture) picNo = i;
  ASSERT_GE(picNo, 0);
  // The cast follows the rvsPicture check above, which found the item.
  const auto* pic = static_cast<const TRVGraphicItemInfo*>(e.d()->GetItem(picNo));
  ASSERT_TRUE(pic->Image);
  EXPECT_EQ(pic->Image->ClassName, "TMetafile");
  EXPECT_EQ(pic->Image->Data, emf);
  EXPECT_EQ(pic->ImageWidth, 80);
  EXPECT_EQ(pic->ImageHeight, 80);
  // Offsets 0 to 1 span the whole picture item, which makes it the selected image.
  e.d()->SetSelectionBounds(picNo, 0, picNo, 1);
  ASSERT_EQ(e.d()->GetSelImageItemNo(), picNo);
  // The selected picture goes out twice: as its own metafile bytes and as a PNG of what it draws.
  const std::unique_ptr<QMimeData> out = e.rt.CreateSelectionMimeData();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->data(QStringLiteral("image/x-emf")), emf);
  const QImage png = QImage::fromData(out->data(QStringLiteral("image/png")));
  ASSERT_EQ(png.size(), QSize(80, 80));
  // Dark inside the drawn rectangle and transparent to its right, so the PNG is rendered from the
  // metafile and not filled with a background.
  EXPECT_LT(qGray(png.pixel(10, 40)), 60);
  EXPECT_EQ(qAlpha(png.pixel(70, 40)), 0);
}

TEST(RichTextEditDrop, TheDropCaretFollowsTheDragAndReadOnlyEditorsRefuse) {
  Editor e;
  e.text("abcd");
  QMimeData m;
  m.setText(QStringLiteral("XY"));
  // Enter at offset 2, then a move to offset 3: the drop caret follows the last move.
  ASSERT_TRUE(e.enter(m, e.at(0, 2)));
  ASSERT_TRUE(e.over(m, e.at(0, 3)));
  const TRVDragDropCaretInfo* caret = e.d()->GetDragDropCaretInfo();
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->ItemNo, 0);
  EXPECT_EQ(caret->ItemOffs, 3);
  // The caret's X is in document coordinates, which is the viewport x plus the horizontal scroll.
  EXPECT_EQ(caret->X, e.at(0, 3).x() + e.d()->GetHOffs());
  // Near the top and bottom edges the document scrolls.
  const int h = e.rt.viewport()->height();
  // The y values are 5 pixels from the top, the middle and 5 pixels from the bottom; the expected
  // directions are -1 (up), 0 and 1.
  const std::pair<int, int> edges[] = {{5, -1}, {h / 2, 0}, {h - 5, 1}};
  for (const auto& [y, dir] : edges) {
    e.over(m, QPoint(10, y));
    EXPECT_EQ(e.rt.DropScrollDirection(), dir) << y;
  }
  // Leaving removes both the drop caret and any scrolling direction.
  QDragLeaveEvent leave;
  QApplication::sendEvent(e.rt.viewport(), &leave);
  EXPECT_EQ(e.d()->GetDragDropCaretInfo(), nullptr);
  EXPECT_EQ(e.rt.DropScrollDirection(), 0);

  // A drag held at the top edge of a long document scrolls it up.
  Editor tall;
  tall.rt.Clear();
  for (int i = 0; i < 200; ++i) tall.rt.AddTextItem(QStringLiteral("line"), 0, 0);
  tall.rt.show();
  tall.rt.Format();
  // Scrolling down first leaves room to scroll up, and the ASSERT after it checks that room
  // exists.
  tall.rt.ScrollTo(2000);
  const int from = tall.rt.VPos();
  ASSERT_GT(from, 0);
  ASSERT_TRUE(tall.enter(m, QPoint(10, 5)));
  tall.over(m, QPoint(10, 5));
  QElapsedTimer waited;
  waited.start();
  while (tall.rt.VPos() >= from && waited.elapsed() < test::kReadyWaitMs) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_LT(tall.rt.VPos(), from);
  QApplication::sendEvent(tall.rt.viewport(), &leave);
  const int stopped = tall.rt.VPos();
  waited.restart();
  while (waited.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(tall.rt.VPos(), stopped) << "leaving stops the scrolling";

  // Read-only editors take no drops unless the control's flag lets them.
  struct Case {
    bool readOnly;
    int extraFlags;
    bool taken;
  };
  // Read-only without the flag refuses. Read-only with flag value 0x200 takes the drop, and so
  // does an editable editor.
  const Case cases[] = {{true, 0, false}, {true, 0x200, true}, {false, 0, true}};
  for (const Case& c : cases) {
    Editor r;
    r.text("abcd");
    r.rt.SetReadOnly(c.readOnly);
    r.rt.SetFlags(r.rt.Flags() | c.extraFlags);
    const QByteArray before = r.rvf();
    EXPECT_EQ(r.drop(m, r.at(0, 2)) == Qt::CopyAction, c.taken) << c.readOnly << " " << c.extraFlags;
    // The document changes exactly when the drop was taken.
    EXPECT_EQ(r.rvf() != before, c.taken);
  }
}

TEST(RichTextEditDrop, MovingASelectionInsideTheDocumentIsOneUndoStepAndCtrlCopies) {
  MessageCapture msgs;
  struct Case {
    const char* what;
    int from, to, target;  // selection [from, to) of item 0, dropped before character target
    Qt::KeyboardModifiers mods;
    Qt::DropAction action;
    std::string shape;
  };
  // With offsets starting at 1, [1, 5) of "one two three" is "one ". Dropped before offset 14, the
  // end, it gives "two threeone ". [1, 3) is "on"; with it removed, offset 6 falls before "w" and
  // gives "e tonwo three". Target 7 lies inside [5, 9), so nothing moves.
  const Case cases[] = {
      {"moved forward past the selection", 1, 5, 14, Qt::ShiftModifier, Qt::MoveAction, "two threeone "},
      {"moved backward before it", 9, 14, 1, Qt::ShiftModifier, Qt::MoveAction, "threeone two "},
      {"moved inside the same word", 1, 3, 6, Qt::ShiftModifier, Qt::MoveAction, "e tonwo three"},
      {"copied with Ctrl", 1, 5, 14, Qt::ControlModifier, Qt::CopyAction, "one two threeone "},
      {"onto itself: nothing moves", 5, 9, 7, Qt::ShiftModifier, Qt::IgnoreAction, "one two three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e;
    e.text("one two three");
    const QByteArray before = e.rvf();
    // mid(from - 1, …) turns the 1-based item offset into the 0-based QString index.
    const std::string moved = e.rt.GetItemText(0).mid(c.from - 1, c.to - c.from).toStdString();
    e.d()->SetSelectionBounds(0, c.from, 0, c.to);
    // Must be set before DoDragDrop, since the overridden ExecDrag reads target and mods during
    // the call.
    e.rt.target = e.at(0, c.target);
    e.rt.mods = c.mods;
    e.rt.DoDragDrop();
    EXPECT_EQ(e.rt.result, c.action);
    EXPECT_EQ(e.shape(), c.shape);
    EXPECT_FALSE(e.d()->IsDragging());
    if (c.action == Qt::IgnoreAction) {
      // A drop onto the selection itself cancels: the selection collapses to a caret at the point
      // and no undo step is recorded.
      EXPECT_FALSE(e.d()->SelectionExists()) << "the caret went to the point";
      EXPECT_FALSE(e.rt.CanUndo());
      continue;
    }
    EXPECT_EQ(e.rt.GetSelText().toStdString(), moved) << "the dropped text is selected";
    e.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.rvf(), before) << "one Undo restores the old place";
    // Nothing is left to undo after one Ctrl+Z, which shows the removal and the insertion formed a
    // single step.
    EXPECT_FALSE(e.rt.CanUndo());
    e.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(e.shape(), c.shape) << "Redo does it again";
  }
  EXPECT_TRUE(msgs.texts().isEmpty());
}

TEST(RichTextEditDrop, AMoveWhoseInsertionIsRefusedPutsTheSelectionBack) {
  MessageCapture msgs;
  Editor e;
  e.text("one two three");
  const QByteArray before = e.rvf();
  // The program lets the move start and then refuses the insertion.
  int asked = 0;
  // The first call to OnChanging allows the edit and later calls refuse it, so the move starts and
  // then its insertion is refused.
  e.rt.OnChanging = [&](TCustomRichTextEdit*, bool& canEdit) { canEdit = ++asked <= 1; };
  e.d()->SetSelectionBounds(0, 1, 0, 5);
  e.rt.target = e.at(0, 14);
  e.rt.DoDragDrop();
  EXPECT_EQ(e.rt.result, Qt::IgnoreAction);
  // At least two calls show that the insertion asked again after the move began.
  EXPECT_GE(asked, 2);
  EXPECT_EQ(e.rvf(), before);
  EXPECT_EQ(e.shape(), "one two three");
}

TEST(RichTextEditDrop, DroppedFilesGoInByKindAndTheRestIsReported) {
  FileSet files;
  ASSERT_TRUE(files.dir.isValid());
  const QUrl png = files.write(QStringLiteral("p.png"), test::PngOf(6, 3));
  const QUrl txt = files.write(QStringLiteral("t.txt"), "text");
  const QUrl doc = files.write(QStringLiteral("d.doc"), "whatever");
  const QUrl bad = files.write(QStringLiteral("b.png"), "no picture");
  const QUrl big = files.write(QStringLiteral("big.txt"), "x");
  // Sparse: beyond the cap without filling the disk.
  ASSERT_TRUE(QFile::resize(big.toLocalFile(), 64LL * 1024 * 1024 + 1));
  const QString fifoPath = files.dir.filePath(QStringLiteral("fifo.txt"));
  // A named pipe ends with .txt but is not a regular file. The message lists it, so its name alone
  // does not get it read.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
  const QString linkPath = files.dir.filePath(QStringLiteral("link.txt"));
  // A symbolic link to t.txt. Its text goes in, which is why "text" appears twice in the expected
  // shape.
  ASSERT_TRUE(QFile::link(txt.toLocalFile(), linkPath));
  // The folder is reported by its directory name only.
  const QUrl folder = QUrl::fromLocalFile(files.dir.path());
  MessageCapture msgs;
  Editor e;
  e.rt.AcceptDragDropFormats = kTextBoxFormats;
  e.text("ab");
  QMimeData m;
  m.setUrls({png, txt, doc, bad, big, QUrl::fromLocalFile(fifoPath), QUrl::fromLocalFile(linkPath), folder});
  const QByteArray before = e.rvf();
  ASSERT_EQ(e.drop(m, e.at(0, 3)), Qt::CopyAction);
  EXPECT_EQ(e.shape(), "ab|#|texttext");
  // Every skipped file goes into one message, in the order of the URL list.
  ASSERT_EQ(msgs.texts().size(), 1);
  EXPECT_EQ(msgs.texts()[0], QStringLiteral("These files were not inserted: d.doc, b.png, big.txt, fifo.txt, ") +
                                 QDir(files.dir.path()).dirName());
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.rvf(), before) << "the whole drop is one step";

  // The program's hook may take the files itself.
  struct Case {
    TRVDropFileAction action;
    Qt::DropAction answer;
  };
  // In both cases the hook takes the files and turns off the default handling, so the document
  // stays unchanged. rvdfNone answers IgnoreAction and rvdfLink answers CopyAction.
  for (const Case& c : {Case{rvdfNone, Qt::IgnoreAction}, Case{rvdfLink, Qt::CopyAction}}) {
    QStringList seen;
    e.rt.OnDropFiles = [&](TCustomRichTextEdit* sender, const QStringList& names, TRVDropFileAction& action,
                           bool& doDefault) {
      EXPECT_EQ(sender, &e.rt);
      seen = names;
      doDefault = false;
      action = c.action;
    };
    QMimeData two;
    two.setUrls({png, txt});
    EXPECT_EQ(e.drop(two, e.at(0, 3)), c.answer);
    EXPECT_EQ(seen, (QStringList{png.toLocalFile(), txt.toLocalFile()}));
    EXPECT_EQ(e.rvf(), before);
  }

  // Files copied in a file manager paste the same way (not their paths).
  e.rt.OnDropFiles = nullptr;
  QMimeData pasted;
  pasted.setUrls({png, doc});
  // The text holds the paths, but the file list wins: the picture goes in, d.doc is reported, and
  // the paths are not pasted as text.
  pasted.setText(png.toLocalFile() + QLatin1Char('\n') + doc.toLocalFile());
  ClipboardScope clip(&pasted);
  EXPECT_TRUE(e.rt.CanPaste());
  e.key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e.shape(), "ab|#");
  EXPECT_EQ(msgs.texts().last(), QStringLiteral("These files were not inserted: d.doc"));
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.rvf(), before);
}

TEST(RichTextEditDrop, ALinkBecomesAHyperlinkThroughTheReadHyperlinkEvent) {
  struct Case {
    const char* title;
    std::string shape;
  };
  // A title the link style's code page cannot hold goes into a Unicode copy
  // of that style: still a link, its letters whole.
  const Case cases[] = {{"Example page", "ab|<Example page>|cd"},
                        {nullptr, "ab|<https://example.com/x>|cd"},
                        {"Страница", "ab|Страница|cd"}};
  for (const Case& c : cases) {
    Editor e;
    e.rt.AcceptDragDropFormats = rvddDefault | rvddURL;
    e.text("abcd");
    QString target;
    // The handler turns the URL into a link item: style 3 and a tag holding the target. The
    // ASSERTs below check both.
    e.rt.OnReadHyperlink = [&](TCustomRichText*, const QString& t, const QString&, TRVLoadFormat format,
                               int& styleNo, TRVTag& tag, QByteArray&) {
      EXPECT_EQ(format, rvlfURL);
      target = t;
      styleNo = 3;
      tag.Str = t.toUtf8();
    };
    QMimeData m;
    m.setUrls({QUrl(QStringLiteral("https://example.com/x"))});
    // Without text/x-moz-url there is no title, and the second case expects the address itself as
    // the link text.
    if (c.title)
      m.setData(QStringLiteral("text/x-moz-url"),
                mozUrl(QStringLiteral("https://example.com/x"), QString::fromUtf8(c.title)));
    ASSERT_EQ(e.drop(m, e.at(0, 3)), Qt::CopyAction);
    EXPECT_EQ(target, QStringLiteral("https://example.com/x"));
    // In the third case shape() shows the title without angle brackets: the item's style number is
    // no longer 3, though the Jump check below still finds a link style.
    EXPECT_EQ(e.shape(), c.shape);
    EXPECT_EQ(e.d()->GetItem(1)->Tag.Str, QByteArray("https://example.com/x"));
    const TFontInfo* link = e.style->TextStyles().At(e.d()->GetItem(1)->StyleNo);
    EXPECT_TRUE(link->Jump);
    // The item's Unicode state matches its style's Unicode flag.
    EXPECT_EQ(e.d()->GetItem(1)->IsUnicode(), link->Unicode);
  }
}

TEST(RichTextEditDrop, HostilePayloadsAreRefusedWithAMessageAndKeepTheSelection) {
  struct Case {
    const char* what;
    std::function<void(QMimeData&)> fill;
    const char* pasteMessage;
    const char* dropMessage;
  };
  const Case cases[] = {
      {"length beyond the bytes",
       [](QMimeData& m) {
         // Overwrites the first four bytes with the size of the whole buffer. Those four bytes are
         // part of the buffer too, so the value is more than can follow them.
         QByteArray b = rvfOf("doc", 0);
         qToLittleEndian<quint32>(quint32(b.size()), b.data());
         m.setData(QLatin1String(kRVFMimeType), b);
       },
       "The document on the clipboard cannot be read", "The dropped document cannot be read"},
      {"length field cut short",
       [](QMimeData& m) { m.setData(QLatin1String(kRVFMimeType), QByteArray("\x05\x00", 2)); },
       "The document on the clipboard cannot be read", "The dropped document cannot be read"},
      {"not a document",
       [](QMimeData& m) {
         // Wrapped like a real clipboard document, but the wrapped content is not a readable
         // document.
         m.setData(QLatin1String(kRVFMimeType), TCustomRichText::RVFToClipboardBytes("-8 1 3\r\nnot a document"));
       },
       "The document on the clipboard cannot be read", "The dropped document cannot be read"},
      {"a picture far beyond the cap",
       [](QMimeData& m) { m.setData(QStringLiteral("image/gif"), hugeGifHeader()); },
       // The reason every picture reader gives.
       "The picture is too large to be opened: 60000 x 60000 pixels (at most 67108864 pixels).",
       "The picture is too large to be opened: 60000 x 60000 pixels (at most 67108864 pixels)."},
      {"picture bytes that are no picture",
       [](QMimeData& m) { m.setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\nbroken", 14)); },
       "The picture cannot be read", "The picture cannot be read"},
      {"a bitmap under Qt's own name whose rows end early",
       [](QMimeData& m) { m.setData(QStringLiteral("application/x-qt-image"), test::BmpClaiming(4000, 4000)); },
       "The picture is damaged: its pixels end before its last row.",
       "The picture is damaged: its pixels end before its last row."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool drop : {false, true}) {
      MessageCapture msgs;
      Editor e;
      e.text("abcd");
      // With offsets starting at 1, [2, 4) of "abcd" selects "bc".
      e.d()->SetSelectionBounds(0, 2, 0, 4);  // "bc"
      QMimeData m;
      c.fill(m);
      const QByteArray before = e.rvf();
      if (drop) {
        // The drop point, offset 1, is outside the selection, so a refusal there is not the
        // drop-on-itself case.
        EXPECT_EQ(e.drop(m, e.at(0, 1)), Qt::IgnoreAction);
      } else {
        ClipboardScope clip(&m);
        e.key(Qt::Key_V, Qt::ControlModifier);
      }
      EXPECT_EQ(e.rvf(), before);
      // The selection check applies only to paste, which would replace the selection.
      if (!drop) {
        EXPECT_EQ(e.rt.GetSelText(), QStringLiteral("bc")) << "the selection stays";
      }
      // Exactly one message per attempt. The document cases word it differently for paste and
      // drop; the picture cases use the same text for both.
      EXPECT_EQ(msgs.texts(), QStringList{QString::fromLatin1(drop ? c.dropMessage : c.pasteMessage)});
    }
  }
}

TEST(RichTextEditDrop, ADropOnATableCellGoesIntoTheCell) {
  MessageCapture msgs;
  Editor e;
  e.rt.AcceptDragDropFormats = kTextBoxFormats;
  e.rt.AddTextItem(QStringLiteral("before"), 0, 0);
  // A 2 by 2 table appended between two text paragraphs. t stays usable below to reach cells and
  // the cell editor.
  auto* t = new TRVTableItemInfo(2, 2, e.d());
  e.d()->AppendItem(QByteArray(), t);
  e.rt.AddTextItem(QStringLiteral("after"), 0, 0);
  e.rt.show();
  e.rt.Format();
  QApplication::processEvents();
  // Reads the text of one cell from its layout data, item by item.
  auto cellText = [&](int r, int c) {
    const TCustomRVFormattedData& d = t->LayoutData(*t->GetCell(r, c));
    QString s;
    for (int i = 0; i < d.ItemCount(); ++i) s += QString::fromLatin1(d.GetItemTextAnsi(i));
    return s.toStdString();
  };
  // Finds the table's place in the document and adds the cell's origin, the padding and a small
  // inset. Removing the scroll offsets turns that into a viewport point inside the cell.
  auto inCell = [&](int r, int c) {
    int no, left, top;
    EXPECT_TRUE(e.d()->GetItemPlace(t, no, left, top));
    const TRVTableCellData* cell = t->GetCell(r, c);
    return QPoint(left + cell->Left() + t->CellPadding + 3 - e.d()->GetHOffs(),
                  top + cell->Top() + t->CellPadding + 4 - e.d()->GetVOffs());
  };
  QMimeData text;
  text.setText(QStringLiteral("XY"));
  // A drop into cell (1, 0) opens the cell editor on that cell and inserts there.
  ASSERT_EQ(e.drop(text, inCell(1, 0)), Qt::CopyAction);
  ASSERT_NE(t->CellEditor(), nullptr);
  EXPECT_EQ(std::pair(t->CellEditor()->Row(), t->CellEditor()->Col()), std::pair(1, 0));
  EXPECT_EQ(cellText(1, 0), "XY");
  EXPECT_EQ(t->CellEditor()->AcceptDragDropFormats, kTextBoxFormats) << "the cell takes what the editor takes";
  // The open cell editor takes drops itself, by the same formats.
  TRVTableInplaceEdit* cell = t->CellEditor();
  QMimeData more;
  more.setText(QStringLiteral("Z"));
  // (2, 2) lies near the start of the cell text, so "Z" lands before "XY", giving "ZXY".
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &more, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(cell->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &more, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(cell->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(cellText(1, 0), "ZXY");
  QMimeData pic;
  pic.setData(QStringLiteral("image/png"), test::PngOf(4, 4));
  // The cell editor copied the formats of kTextBoxFormats, which has no picture bit, so a PNG is
  // refused at enter.
  QDragEnterEvent refused(QPoint(2, 2), Qt::CopyAction, &pic, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(cell->viewport(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  // Undo takes the drops back one by one, in the cell.
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cellText(1, 0), "XY");
  e.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cellText(1, 0), "");
  EXPECT_TRUE(msgs.texts().isEmpty());
}
