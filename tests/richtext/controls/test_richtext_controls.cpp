// Embedded controls in rich-text documents: live widgets read from RVF at
// their places in the view, their streamed form written back, sizes in
// percent of the document, resizing with the handles and undo, Tab and
// focus, printing as a picture, and stored controls this program cannot
// make (kept byte for byte) or that break the reader's limits.

#include "common/TestEnv.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

#include <functional>
#include <memory>

#include "platform/PropertyStream.h"
#include "richtext/controls/CtrlImg.h"
#include "richtext/controls/RVCtrlStream.h"
#include "richtext/controls/RichText.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/editing/RVResize.h"
#include "richtext/layout/DLines.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"
#include "richtext/RVControlTestUtil.h"
#include "richtext/RVDocTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

template <class T>
T* controlOf(TCustomRichText& rt, int itemNo) {
  auto* item = dynamic_cast<TRVControlItemInfo*>(rt.GetItem(itemNo));
  return item ? qobject_cast<T*>(item->Control()) : nullptr;
}

QPoint drawnAt(TCustomRichText& rt, int itemNo) {
  TRichTextRVData* d = rt.RVData();
  const auto* item = static_cast<const TRVControlItemInfo*>(d->GetItem(itemNo));
  const TRVDrawLineInfo* di = d->DrawItems.GetItem(item->DrawItemNo);
  return {di->Left - d->GetHOffs() + item->Spacing, di->Top - d->GetVOffs() + item->Spacing};
}

// An edit, a hyperlink and a check box in one paragraph, between "before"
// and "after".
QByteArray editLinkCheckBox() {
  auto style = MakeStyleSheet();
  TCustomRVData d;
  d.SetRVStyle(style.get());
  d.AddTextItem("before", 0, 0);
  const auto control = [&](const QByteArray& name, const QByteArray& cls, const QByteArray& body) {
    auto* raw = new TRVRawRecordItemInfo(&d, rvsComponent);
    raw->ParaNo = -1;
    raw->HeaderTail = "0";
    raw->Lines = {{false, cls}, {false, body.toHex().toUpper()}};
    d.AppendItem(name, raw);
  };
  control("Edit1", "TEdit", Stream("TEdit", "Edit1").Size(120, 22).Str("Text", "one line").End());
  d.AddTextItem("a link", 3, -1);
  control("Check1", "TCheckBox", Stream("TCheckBox", "Check1").Size(90, 18).Str("Caption", "Agree").End());
  d.AddTextItem("after", 0, -1);
  QByteArray out;
  d.SaveRVF(out);
  return out;
}

QByteArray editAndCheckBox() {
  return rvfWith({{"Edit1", "TEdit", Stream("TEdit", "Edit1").Size(120, 22).Str("Text", "one line").End()},
                  {"Check1", "TCheckBox",
                   Stream("TCheckBox", "Check1").Size(90, 18).Str("Caption", "Agree").Bool("Checked", true).End()}});
}

template <class RT>
struct Shown {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  RT rt;
  explicit Shown(const QByteArray& rvf, int lines = 0, quint32 extraOptions = 0) {
    rt.SetStyle(style.get());
    rt.resize(400, 150);
    rt.SetRVFOptions(rt.RVFOptions() | extraOptions);
    EXPECT_TRUE(rt.LoadRVF(rvf));
    for (int i = 0; i < lines; ++i) rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
};

}  // namespace

// Two stored controls become two live widgets in the viewport, at their
// draw items, moving with the view, taking typed text.
TEST(RichTextControls, StoredControlsAreLiveWidgetsAtTheirPlaces) {
  Shown<TRichText> v(editAndCheckBox(), 60);
  auto* edit = controlOf<QLineEdit>(v.rt, 1);
  auto* check = controlOf<QCheckBox>(v.rt, 2);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(v.rt.RVData()->FindControlItemNo(edit), 1);
  EXPECT_EQ(v.rt.RVData()->FindControlItemNo(check), 2);
  EXPECT_EQ(v.rt.RVData()->FindControlItemNo(&v.rt), -1);
  for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(check)}) {
    EXPECT_EQ(w->parentWidget(), v.rt.viewport());
    EXPECT_TRUE(w->isVisible());
  }
  EXPECT_EQ(edit->text(), QStringLiteral("one line"));
  EXPECT_EQ(edit->size(), QSize(120, 22));
  EXPECT_EQ(check->text(), QStringLiteral("Agree"));
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(edit->pos(), drawnAt(v.rt, 1));
  EXPECT_EQ(check->pos(), drawnAt(v.rt, 2));
  // The item's piece has the control's size with its empty border.
  const auto* item = static_cast<TRVControlItemInfo*>(v.rt.GetItem(1));
  EXPECT_EQ(v.rt.RVData()->DrawItems.GetItem(item->DrawItemNo)->Width, 120 + 2 * item->Spacing);

  // Scrolling moves them with the text.
  const QPoint before = edit->pos();
  v.rt.RVData()->ScrollTo(40, true);
  QApplication::processEvents();
  ASSERT_GT(v.rt.RVData()->GetVOffs(), 0);
  EXPECT_EQ(edit->pos(), before - QPoint(0, v.rt.RVData()->GetVOffs()));
  EXPECT_EQ(check->pos(), drawnAt(v.rt, 2));

  // A click gives the edit the keyboard focus; typing goes into it.
  v.rt.activateWindow();
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(edit->hasFocus());
  edit->end(false);
  QTest::keyClicks(edit, " more");
  EXPECT_EQ(edit->text(), QStringLiteral("one line more"));
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
  EXPECT_FALSE(check->isChecked());
}

// Every class of the list survives a save with bodies (text and binary)
// and a second reading: same classes, sizes and texts.
TEST(RichTextControls, SavedBodiesReadBackTheSameControls) {
  const QList<StoredControl> all = OneControlOfEveryClass();
  const auto summarize = [](TCustomRichText& rt) { return SummarizeControls(*rt.RVData()); };
  Shown<TRichText> first(rvfWith(all));
  const std::vector<ControlSummary> expected = summarize(first.rt);
  ASSERT_EQ(expected.size(), size_t(all.size()));
  EXPECT_EQ(expected[0], (ControlSummary{"TButton", QSize(80, 26), "Go disabled"}));
  EXPECT_EQ(expected[1].text, QStringLiteral("caf\u00e9"));
  EXPECT_EQ(expected[2].text, QStringLiteral("a\nb c"));
  EXPECT_EQ(expected[3], (ControlSummary{"TPanel", QSize(150, 60), "Inside@7"}));
  EXPECT_EQ(expected[4].text, QStringLiteral("Yes*"));
  EXPECT_EQ(expected[7].text, QStringLiteral("2@1"));
  EXPECT_EQ(expected[8].text, QStringLiteral("y/2"));
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    first.rt.SetRVFOptions(first.rt.RVFOptions() | rvfoSaveControlsBody);
    if (binary) first.rt.SetRVFOptions(first.rt.RVFOptions() | rvfoSaveBinary);
    QByteArray saved;
    ASSERT_TRUE(first.rt.SaveRVF(saved, false));
    Shown<TRichText> second(saved);
    EXPECT_EQ(summarize(second.rt), expected);
    // And the writer's own form is stable.
    second.rt.SetRVFOptions(first.rt.RVFOptions());
    QByteArray again;
    ASSERT_TRUE(second.rt.SaveRVF(again, false));
    EXPECT_EQ(again, saved);
  }
  // Without the body option a control is written by name and asked for
  // again when read; one that nobody supplies leaves nothing behind.
  first.rt.SetRVFOptions(first.rt.RVFOptions() & ~(rvfoSaveControlsBody | rvfoSaveBinary));
  QByteArray byName;
  ASSERT_TRUE(first.rt.SaveRVF(byName, false));
  EXPECT_FALSE(byName.contains("TPF0"));
  auto style = MakeStyleSheet();
  TRichText third;
  third.SetStyle(style.get());
  QStringList asked;
  third.RVData()->OnRVFControlNeeded = [&](const QByteArray& name, const TRVTag&) -> QWidget* {
    asked << QString::fromLatin1(name);
    return name == "E" ? new QLineEdit(QStringLiteral("given")) : nullptr;
  };
  ASSERT_TRUE(third.LoadRVF(byName));
  EXPECT_EQ(asked.size(), all.size());
  ASSERT_EQ(third.ItemCount(), 3);
  EXPECT_EQ(third.RVData()->GetItemTextRaw(0), QByteArray("before"));
  auto* given = controlOf<QLineEdit>(third, 1);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->text(), QStringLiteral("given"));
  EXPECT_EQ(given->parentWidget(), third.viewport());
  EXPECT_EQ(third.RVData()->GetItemTextRaw(2), QByteArray("after"));
  // Nothing supplied at all: only the text is left.
  TRichText fourth;
  fourth.SetStyle(style.get());
  ASSERT_TRUE(fourth.LoadRVF(byName));
  ASSERT_EQ(fourth.ItemCount(), 2);
  EXPECT_EQ(fourth.RVData()->GetItemTextRaw(1), QByteArray("after"));
  EXPECT_FALSE(fourth.RVFWarnings() & rvfwUnknownCtrls);
}

// PercentWidth 50 makes the control half the text width, less its border,
// and it follows the width when the view changes.
TEST(RichTextControls, PercentWidthFollowsTheDocumentWidth) {
  Shown<TRichText> v(editAndCheckBox());
  auto* item = static_cast<TRVControlItemInfo*>(v.rt.GetItem(1));
  item->PercentWidth = 50;
  EXPECT_EQ(item->GetMinWidth(), 20);
  EXPECT_FALSE(item->GetBoolValue(8));  // not resizable by hand
  EXPECT_TRUE(item->GetBoolValueEx(5, nullptr));
  const auto widthFor = [&] {
    v.rt.Format();
    return v.rt.RVData()->TextWidth * 50 / 100 - 2 * item->Spacing;
  };
  int expected = widthFor();
  EXPECT_EQ(item->Control()->width(), expected);
  v.rt.resize(600, 150);
  QApplication::processEvents();
  expected = widthFor();
  EXPECT_GT(expected, 200);
  EXPECT_EQ(item->Control()->width(), expected);
  EXPECT_EQ(v.rt.RVData()->DrawItems.GetItem(item->DrawItemNo)->Width, expected + 2 * item->Spacing);
  // Out of range: the control keeps its own width.
  item->PercentWidth = 150;
  item->Control()->resize(77, 22);
  v.rt.Format();
  EXPECT_EQ(item->Control()->width(), 77);
}

// Dragging a handle of a selected resizable control resizes it in one undo
// step that Undo takes back; Escape during a drag changes nothing.
TEST(RichTextControls, DraggingAHandleResizesInOneUndoStep) {
  const QByteArray rvf = rvfWith({{"Edit1", "TEdit", Stream("TEdit", "Edit1").Size(100, 20).End(), {"resizable=1"}}});
  Shown<TRichTextEdit> v(rvf);
  TRVEditRVData* d = static_cast<TRVEditRVData*>(v.rt.RVData());
  auto* item = static_cast<TRVControlItemInfo*>(d->GetItem(1));
  ASSERT_TRUE(item->Resizable);
  QWidget* edit = item->Control();
  d->SetSelectionBounds(1, 0, 1, 1);
  d->UpdateResizer();
  ASSERT_NE(d->Resizer, nullptr);
  EXPECT_TRUE(d->Resizer->HandlesOutside);
  int hx = 0, hy = 0;
  d->Resizer->HandleCentre(5, hx, hy);  // right middle
  hx -= d->GetHOffs();
  hy -= d->GetVOffs();
  const int undoBefore = d->UndoList->Count();
  // Escape first: nothing changes, nothing is recorded.
  d->MouseDown(mbLeft, 0, hx, hy);
  ASSERT_TRUE(d->Resizer->Dragging());
  d->MouseMove(0, hx + 30, hy);
  EXPECT_TRUE(d->CancelResizeDrag());
  d->MouseUp(mbLeft, 0, hx + 30, hy);
  EXPECT_EQ(edit->size(), QSize(100, 20));
  EXPECT_EQ(d->UndoList->Count(), undoBefore);
  // A real drag: wider by 30, one step.
  d->SetSelectionBounds(1, 0, 1, 1);
  d->UpdateResizer();
  ASSERT_NE(d->Resizer, nullptr);
  d->MouseDown(mbLeft, 0, hx, hy);
  d->MouseMove(0, hx + 15, hy);
  d->MouseMove(0, hx + 30, hy);
  d->MouseUp(mbLeft, 0, hx + 30, hy);
  EXPECT_EQ(edit->size(), QSize(130, 20));
  EXPECT_EQ(d->UndoList->Count(), undoBefore + 1);
  EXPECT_EQ(d->DrawItems.GetItem(item->DrawItemNo)->Width, 130 + 2 * item->Spacing);
  v.rt.Undo();
  EXPECT_EQ(edit->size(), QSize(100, 20));
  EXPECT_EQ(d->DrawItems.GetItem(item->DrawItemNo)->Width, 100 + 2 * item->Spacing);
  v.rt.Redo();
  EXPECT_EQ(edit->size(), QSize(130, 20));
  // Resizing a text item as a control is refused.
  EXPECT_THROW(d->ResizeControl(0, 10, 10, true), ERichTextError);
}

// Deleting a control takes its widget out of the view; Undo brings it
// back; an undo record that frees it tells the owner.
TEST(RichTextControls, DeletedControlsLeaveTheViewAndComeBackWithUndo) {
  Shown<TRichTextEdit> v(editAndCheckBox());
  QStringList actions;
  v.rt.OnControlAction = [&](TCustomRichText*, TRVControlAction a, int, TCustomRVItemInfo* item) {
    const auto* c = dynamic_cast<const TRVControlItemInfo*>(item);
    const QString what = c && c->Control() ? RVControlClassName(c->Control()) : QStringLiteral("?");
    actions << QStringLiteral("%1 %2").arg(int(a)).arg(what);
  };
  int destroyedText = 0;
  v.rt.OnItemAction = [&](TCustomRichText*, TRVItemAction a, TCustomRVItemInfo* item, QByteArray&,
                          TCustomRVData*) {
    if (a == rviaDestroying && item->StyleNo >= 0) ++destroyedText;
  };
  QPointer<QWidget> edit = controlOf<QLineEdit>(v.rt, 1);
  ASSERT_TRUE(edit);
  TRVEditRVData* d = static_cast<TRVEditRVData*>(v.rt.RVData());
  d->SetSelectionBounds(1, 0, 1, 1);
  v.rt.DeleteSelection();
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->parentWidget(), nullptr);
  EXPECT_FALSE(edit->isVisible());
  EXPECT_EQ(d->FindControlItemNo(edit), -1);
  EXPECT_TRUE(actions.contains(QStringLiteral("%1 TEdit").arg(int(rvcaMoveToUndoList))));
  v.rt.Undo();
  EXPECT_EQ(edit->parentWidget(), v.rt.viewport());
  EXPECT_TRUE(edit->isVisible());
  EXPECT_EQ(d->FindControlItemNo(edit), 1);
  EXPECT_TRUE(actions.contains(QStringLiteral("%1 TEdit").arg(int(rvcaMoveFromUndoList))));
  // Deleted again and the undo list cleared: the record frees the control.
  d->SetSelectionBounds(1, 0, 1, 1);
  v.rt.DeleteSelection();
  actions.clear();
  v.rt.ClearUndo();
  EXPECT_EQ(actions, QStringList({QStringLiteral("%1 TEdit").arg(int(rvcaDestroyInUndoList))}));
  EXPECT_FALSE(edit);
  // Text items freed by an undo record are announced as well.
  ASSERT_EQ(d->ItemCount(), 3);
  d->SetSelectionBounds(0, d->GetOffsBeforeItem(0), 2, d->GetOffsAfterItem(2));
  v.rt.DeleteSelection();
  destroyedText = 0;
  actions.clear();
  v.rt.ClearUndo();
  EXPECT_GE(destroyedText, 1);
  EXPECT_EQ(actions, QStringList({QStringLiteral("%1 TCheckBox").arg(int(rvcaDestroyInUndoList))}));
}

// Tab moves into the document's controls in order and out again; a
// control keeps the item it belongs to focused in the document.
TEST(RichTextControls, TabReachesTheControls) {
  QWidget window;
  QLineEdit outside(&window);
  auto style = MakeStyleSheet();
  auto* rt = new TRichText(&window);
  rt->SetStyle(style.get());
  rt->resize(400, 150);
  rt->move(0, 40);
  ASSERT_TRUE(rt->LoadRVF(editAndCheckBox()));
  window.resize(420, 200);
  window.show();
  rt->Format();
  QApplication::processEvents();
  window.activateWindow();
  QWidget* edit = controlOf<QLineEdit>(*rt, 1);
  QWidget* check = controlOf<QCheckBox>(*rt, 2);
  outside.setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&outside, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), edit);
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), check);
  EXPECT_EQ(rt->RVData()->FocusedItemNo, 2);
  QTest::keyClick(check, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(rt->RVData()->FocusedItemNo, 1);
  QTest::keyClick(edit, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), &outside);
}

// Tab and Shift+Tab visit the focusable items in document order: the edit,
// the hyperlink between the controls, the check box, and back; the link
// is focused inside the document's own control.
TEST(RichTextControls, TabVisitsControlsAndLinksInDocumentOrder) {
  QWidget window;
  QLineEdit outside(&window);
  auto style = MakeStyleSheet();
  auto* rt = new TRichText(&window);
  rt->SetStyle(style.get());
  rt->resize(400, 150);
  rt->move(0, 40);
  ASSERT_TRUE(rt->LoadRVF(editLinkCheckBox()));
  window.resize(420, 200);
  window.show();
  rt->Format();
  QApplication::processEvents();
  window.activateWindow();
  QWidget* edit = controlOf<QLineEdit>(*rt, 1);
  QWidget* check = controlOf<QCheckBox>(*rt, 3);
  ASSERT_TRUE(edit && check);
  ASSERT_TRUE(rt->RVData()->IsItemFocusable(2));
  struct Stop {
    QWidget* focus;
    int item;
  };
  const Stop link{rt, 2};
  outside.setFocus(Qt::OtherFocusReason);
  const auto press = [&](Qt::Key key, const Stop& want) {
    QTest::keyClick(QApplication::focusWidget(), key);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), want.focus);
    EXPECT_EQ(rt->RVData()->FocusedItemNo, want.item);
  };
  {
    SCOPED_TRACE("forward");
    press(Qt::Key_Tab, {edit, 1});
    press(Qt::Key_Tab, link);
    press(Qt::Key_Tab, {check, 3});
  }
  {
    SCOPED_TRACE("backward");
    press(Qt::Key_Backtab, link);
    press(Qt::Key_Backtab, {edit, 1});
    QTest::keyClick(edit, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &outside);
  }
  {
    SCOPED_TRACE("into the document backwards");
    outside.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&outside, Qt::Key_Backtab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), check);
    press(Qt::Key_Backtab, link);
  }
}

// A printed page shows the control's picture where the control stands.
TEST(RichTextControls, PrintedPagesShowTheControlsPicture) {
  TRVStyle style;
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  const QByteArray body = Stream("TPanel", "P").Size(60, 30).End();
  ASSERT_TRUE(doc.LoadRVF(rvfWith({{"P", "TPanel", body}})));
  auto* item = dynamic_cast<TRVControlItemInfo*>(doc.GetItem(1));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->Control(), nullptr);
  QPalette pal = item->Control()->palette();
  pal.setColor(QPalette::Window, Qt::red);
  item->Control()->setPalette(pal);
  const QImage picture = DrawControlImage(item->Control());
  ASSERT_EQ(picture.size(), QSize(60, 30));
  EXPECT_EQ(QColor(picture.pixel(30, 15)), QColor(Qt::red));
  helper.Init(400);
  while (helper.FormatNextPage(300)) {
  }
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    helper.DrawPage(1, p, false, 300);
  }
  const TRVDrawLineInfo* di = doc.DrawItems.GetItem(item->DrawItemNo);
  const QPoint centre(di->Left + di->Width / 2, di->Top + di->Height / 2);
  EXPECT_EQ(QColor(page.pixel(centre)), QColor(Qt::red));
  // The print handler's picture wins.
  helper.OnPrintComponent = [](TCustomRVPrint*, const TRVRawRecordItemInfo&, QImage& bitmap) {
    bitmap = QImage(60, 30, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
  };
  page.fill(Qt::white);
  {
    QPainter p(&page);
    helper.DrawPage(1, p, false, 300);
  }
  EXPECT_EQ(QColor(page.pixel(centre)), QColor(Qt::green));
}

// A stored control of a class this program does not make: a warning; with
// rvfoIgnoreUnknownCtrls the record stays as it was, written back byte for
// byte; without it the reading stops.
TEST(RichTextControls, UnknownClassesAreKeptByteForByte) {
  const QByteArray body = Stream("TTrackBar", "Track1").Size(150, 30).Int("Position", 7).End();
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const QByteArray rvf = rvfWith({{"Track1", "TTrackBar", body}}, binary);
    {
      auto style = MakeStyleSheet();
      TRichText rt;
      rt.SetStyle(style.get());
      EXPECT_FALSE(rt.LoadRVF(rvf));
      EXPECT_TRUE(rt.RVFWarnings() & rvfwUnknownCtrls);
    }
    Shown<TRichText> v(rvf, 0, rvfoIgnoreUnknownCtrls);
    EXPECT_TRUE(v.rt.RVFWarnings() & rvfwUnknownCtrls);
    ASSERT_EQ(v.rt.ItemCount(), 3);
    auto* item = dynamic_cast<TRVControlItemInfo*>(v.rt.GetItem(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Control(), nullptr);
    EXPECT_EQ(item->ControlClassName, QByteArray("TTrackBar"));
    EXPECT_EQ(item->GetWidth(), 150 + 2 * item->Spacing);
    EXPECT_TRUE(v.rt.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    for (const quint32 opts : {0u, quint32(rvfoSaveControlsBody), quint32(rvfoSaveControlsBody | rvfoSaveBinary)}) {
      v.rt.SetRVFOptions((v.rt.RVFOptions() & ~(rvfoSaveControlsBody | rvfoSaveBinary)) | opts);
      QByteArray saved;
      ASSERT_TRUE(v.rt.SaveRVF(saved, false));
      EXPECT_EQ(saved, rvf);
    }
  }
}

// Broken or hostile control records: a clear warning, the rest of the
// document read, nothing made outside the list, memory bounded.
TEST(RichTextControls, BrokenControlRecordsWarnAndTheRestIsRead) {
  const QByteArray good = Stream("TEdit", "E").Size(100, 21).End();
  QByteArray nested("TPF0");
  {
    PropertyWriter w(nested);
    for (int i = 0; i < 100000; ++i) {
      w.WritePropName("TPanel");
      w.WritePropName("P");
      w.WriteListEnd();
    }
    for (int i = 0; i < 100000; ++i) w.WriteListEnd();
  }
  QByteArray wide("TPF0");
  {
    PropertyWriter w(wide);
    w.WritePropName("TPanel");
    w.WritePropName("P");
    w.WritePropName("Width");
    w.WriteInteger(60000);
    w.WritePropName("Height");
    w.WriteInteger(60000);
    w.WriteListEnd();
    w.WriteListEnd();
  }
  struct Case {
    const char* name;
    QByteArray cls, body;
  };
  const Case cases[] = {
      {"truncated", "TEdit", good.left(good.size() - 6)},
      {"class line and stream disagree", "TButton", good},
      {"unregistered", "TWebBrowser", Stream("TWebBrowser", "W").Size(10, 10).End()},
      {"unregistered child", "TPanel", [] {
         QByteArray b("TPF0");
         PropertyWriter w(b);
         w.WritePropName("TPanel");
         w.WritePropName("P");
         w.WriteListEnd();
         w.WritePropName("TShellListView");
         w.WritePropName("S");
         w.WriteListEnd();
         w.WriteListEnd();
         w.WriteListEnd();
         return b;
       }()},
      {"100000 nested components", "TPanel", nested},
      {"60000 x 60000", "TPanel", wide},
      {"wrong kind of value", "TEdit", Stream("TEdit", "E").Str("Width", "wide").End()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool binary : {false, true}) {
      Shown<TRichText> v(rvfWith({{"X", c.cls, c.body}}, binary), 0, rvfoIgnoreUnknownCtrls);
      EXPECT_TRUE(v.rt.RVFWarnings() & rvfwUnknownCtrls);
      ASSERT_GE(v.rt.ItemCount(), 2);
      EXPECT_EQ(v.rt.RVData()->GetItemTextRaw(v.rt.ItemCount() - 1), QByteArray("after"));
      EXPECT_TRUE(v.rt.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    }
  }
  // A binary block whose length runs past the end of the stream.
  QByteArray lying = rvfWith({{"E", "TEdit", good}}, true);
  const qsizetype at = lying.indexOf("TPF0") - 4;
  ASSERT_GT(at, 0);
  lying[at] = char(0x7F);
  lying[at + 1] = char(0x7F);
  auto style = MakeStyleSheet();
  TRichText rt;
  rt.SetStyle(style.get());
  rt.SetRVFOptions(rt.RVFOptions() | rvfoIgnoreUnknownCtrls);
  EXPECT_FALSE(rt.LoadRVF(lying));
  EXPECT_TRUE(rt.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

// What one record may hold: lists and memos up to their limits become live
// controls; one item, line or byte more and the record stays as its bytes,
// shown as a stand-in of its stored size, with the warning and the rest of
// the document read.
TEST(RichTextControls, RecordsBeyondTheLimitsStayAsTheirBytes) {
  const auto strings = [](int n) {
    QStringList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) list << QString::number(i);
    return list;
  };
  const QString longLine(int(kMaxControlStreamBytes), QLatin1Char('x'));
  struct Case {
    const char* name;
    QByteArray cls, body;
    bool live;
  };
  const Case cases[] = {
      {"list box at the limit", "TListBox",
       Stream("TListBox", "L").Size(100, 80).Strings("Items.Strings", strings(kMaxControlListItems)).End(), true},
      {"list box over it", "TListBox",
       Stream("TListBox", "L").Size(100, 80).Strings("Items.Strings", strings(kMaxControlListItems + 1)).End(),
       false},
      {"combo box over it", "TComboBox",
       Stream("TComboBox", "C").Size(100, 21).Strings("Items.Strings", strings(kMaxControlListItems + 1)).End(),
       false},
      {"memo at the limit", "TMemo",
       Stream("TMemo", "M").Size(100, 80).Strings("Lines.Strings", strings(kMaxControlMemoLines)).End(), true},
      {"memo over it", "TMemo",
       Stream("TMemo", "M").Size(100, 80).Strings("Lines.Strings", strings(kMaxControlMemoLines + 1)).End(), false},
      {"edit of too many bytes", "TEdit", Stream("TEdit", "E").Size(100, 21).Str("Text", longLine).End(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray rvf = rvfWith({{"X", c.cls, c.body}}, true, rvfoSaveBinary);
    Shown<TRichText> v(rvf, 0, rvfoIgnoreUnknownCtrls | rvfoSaveBinary);
    ASSERT_EQ(v.rt.ItemCount(), 3);
    EXPECT_EQ(v.rt.RVData()->GetItemTextRaw(2), QByteArray("after"));
    auto* item = dynamic_cast<TRVControlItemInfo*>(v.rt.GetItem(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Control() != nullptr, c.live);
    EXPECT_EQ(bool(v.rt.RVFWarnings() & rvfwUnknownCtrls), !c.live);
    if (c.live) continue;
    EXPECT_EQ(item->ControlClassName, c.cls);
    EXPECT_EQ(item->GetWidth(), 100 + 2 * item->Spacing);
    v.rt.SetRVFOptions(v.rt.RVFOptions() | rvfoSaveControlsBody);
    QByteArray saved;
    ASSERT_TRUE(v.rt.SaveRVF(saved, false));
    EXPECT_TRUE(saved == rvf);
  }
}

// Whether a live control fits what a record may hold is what reading its
// stored form back says: lines, items, bytes, sizes, and a child's content.
TEST(RichTextControls, AControlFitsTheReadingLimitsWhenItsStoredFormReadsBack) {
  const auto strings = [](int n, int width = 0) {
    QStringList list;
    for (int i = 0; i < n; ++i) list << QString::number(i).leftJustified(width, QLatin1Char('-'));
    return list;
  };
  struct Case {
    const char* name;
    QByteArray cls;
    std::function<void(QWidget*)> fill;
    bool fits;
  };
  const auto memo = [](const QStringList& lines) {
    return [lines](QWidget* w) { static_cast<QPlainTextEdit*>(w)->setPlainText(lines.join(QLatin1Char('\n'))); };
  };
  const auto list = [](const QStringList& items) {
    return [items](QWidget* w) {
      if (auto* l = qobject_cast<QListWidget*>(w)) l->addItems(items);
      else static_cast<QComboBox*>(w)->addItems(items);
    };
  };
  const int wide = int(kMaxControlStreamBytes / (kMaxControlMemoLines / 2)) + 10;
  const Case cases[] = {
      {"memo at the line limit", "TMemo", memo(strings(kMaxControlMemoLines)), true},
      {"memo a line over", "TMemo", memo(strings(kMaxControlMemoLines + 1)), false},
      {"memo of too many bytes", "TMemo", memo(strings(kMaxControlMemoLines / 2, wide)), false},
      {"list at the item limit", "TListBox", list(strings(kMaxControlListItems)), true},
      {"list an item over", "TListBox", list(strings(kMaxControlListItems + 1)), false},
      {"combo an item over", "TComboBox", list(strings(kMaxControlListItems + 1)), false},
      {"button as wide as may be", "TButton", [](QWidget* w) { w->resize(kMaxStoredControlSide, 30); }, true},
      {"button wider", "TButton", [](QWidget* w) { w->resize(kMaxStoredControlSide + 1, 30); }, false},
      {"panel with a small memo", "TPanel",
       [&](QWidget* w) { memo(strings(3))(CreateRegisteredControl("TMemo", w)); }, true},
      {"panel with a memo a line over", "TPanel",
       [&](QWidget* w) { memo(strings(kMaxControlMemoLines + 1))(CreateRegisteredControl("TMemo", w)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> w(CreateRegisteredControl(c.cls, nullptr));
    ASSERT_NE(w, nullptr);
    c.fill(w.get());
    EXPECT_EQ(ControlFitsReadingLimits(w.get()), c.fits);
    std::unique_ptr<QWidget> read(LoadControlFromStream(SaveControlToStream(w.get()), c.cls, nullptr));
    EXPECT_EQ(read != nullptr, c.fits);
  }
  // A widget of no listed class is not stored as a control at all.
  QWidget plain;
  EXPECT_TRUE(ControlFitsReadingLimits(&plain));
}

// A live control grown past what a record may hold (a memo the user filled)
// is copied as its bytes, not lost: the copy is a stand-in whose record
// reads back as the same stand-in.
TEST(RichTextControls, ACopyOfAControlBeyondTheLimitsKeepsItsBytes) {
  auto style = MakeStyleSheet();
  TCustomRVData d;
  d.SetRVStyle(style.get());
  d.SetRVFOptions(d.GetRVFOptions() | rvfoSaveControlsBody | rvfoSaveBinary | rvfoIgnoreUnknownCtrls);
  auto* memo = new QPlainTextEdit;
  memo->setProperty("rvClass", QByteArray("TMemo"));
  memo->resize(150, 70);
  QStringList lines;
  for (int i = 0; i <= kMaxControlMemoLines; ++i) lines << QStringLiteral("line %1").arg(i);
  memo->setPlainText(lines.join(QLatin1Char('\n')));
  TRVControlItemInfo original(&d, memo, 0);
  original.Resizable = true;
  const QByteArray stream = SaveControlToStream(memo);
  TRVControlItemInfo copy(&d);
  copy.AssignItem(original);
  EXPECT_EQ(copy.Control(), nullptr);
  EXPECT_EQ(copy.ControlClassName, QByteArray("TMemo"));
  EXPECT_EQ(copy.GetWidth(), 150 + 2 * copy.Spacing);
  ASSERT_FALSE(copy.Lines.isEmpty());
  EXPECT_TRUE(copy.Lines.last().Bytes == stream);
  EXPECT_TRUE(copy.Lines.contains(TRVRawLine{false, "resizable=1"}));
  // Written and read again: the same record.
  TCustomRVData doc;
  doc.SetRVStyle(style.get());
  doc.SetRVFOptions(d.GetRVFOptions());
  doc.AddTextItem("before", 0, 0);
  doc.AppendItem("M", copy.CreateNew(&doc));
  static_cast<TRVControlItemInfo*>(doc.GetItem(1))->AssignItem(copy);
  QByteArray saved;
  ASSERT_TRUE(doc.SaveRVF(saved));
  TCustomRVData again;
  again.SetRVStyle(style.get());
  again.SetRVFOptions(d.GetRVFOptions());
  ASSERT_TRUE(again.LoadRVF(saved));
  ASSERT_EQ(again.ItemCount(), 2);
  auto* read = dynamic_cast<TRVControlItemInfo*>(again.GetItem(1));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->Lines.last().Bytes == stream);
  QByteArray resaved;
  ASSERT_TRUE(again.SaveRVF(resaved));
  EXPECT_TRUE(resaved == saved);
}

// The fuzz corpus holds a control record of every listed class: each seed
// loads (its first byte is the fuzzer's option byte) and makes its control.
TEST(RichTextControls, FuzzCorpusSeedsLoadTheirControls) {
  const QDir dir(tavolin::test::fixturePath(QStringLiteral("../../fuzz/corpus_rvf")));
  const QStringList seeds = dir.entryList({QStringLiteral("control_*")}, QDir::Files, QDir::Name);
  QSet<QByteArray> classes;
  for (const QString& name : seeds) {
    SCOPED_TRACE(name.toStdString());
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    ASSERT_FALSE(data.isEmpty());
    auto style = MakeStyleSheet();
    TRichText rt;
    rt.SetStyle(style.get());
    if (static_cast<unsigned char>(data[0]) & 32) rt.SetRVFOptions(rt.RVFOptions() | rvfoIgnoreUnknownCtrls);
    ASSERT_TRUE(rt.LoadRVF(data.mid(1)));
    for (int i = 0; i < rt.ItemCount(); ++i)
      if (auto* c = dynamic_cast<TRVControlItemInfo*>(rt.GetItem(i)); c && c->Control())
        classes.insert(RVControlClassName(c->Control()));
  }
  for (const char* cls : {"TButton", "TEdit", "TMemo", "TPanel", "TCheckBox", "TRadioButton", "TLabel", "TListBox",
                          "TComboBox"})
    EXPECT_TRUE(classes.contains(cls)) << cls;
}

// The control at the caret is framed in CurrentItemColor; a selected
// control is outlined on its spacing in SelColor while the editor has the
// focus and in InactiveSelColor when it has lost it.
TEST(RichTextControls, FramesFollowTheCaretTheSelectionAndTheFocus) {
  Shown<TRichTextEdit> v(editAndCheckBox());
  QLineEdit elsewhere;
  elsewhere.show();
  v.style->CurrentItemColor = 0x0000FF;  // red
  v.style->SelColor = 0x00FF00;          // green
  v.style->InactiveSelColor = 0xFF0000;  // blue
  TRVEditRVData* d = static_cast<TRVEditRVData*>(v.rt.RVData());
  auto* item = static_cast<TRVControlItemInfo*>(d->GetItem(1));
  item->Spacing = 3;
  v.rt.Format();
  const auto pixelAt = [&](int dx) {
    QApplication::processEvents();
    const QImage shot = v.rt.viewport()->grab().toImage();
    const TRVDrawLineInfo* di = d->DrawItems.GetItem(item->DrawItemNo);
    return QColor(shot.pixel(di->Left - d->GetHOffs() + dx, di->Top - d->GetVOffs() + di->Height / 2));
  };
  v.rt.activateWindow();
  v.rt.setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(v.rt.hasFocus());
  // The caret at the control: it is the current item, framed outside.
  v.rt.SetSelectionBounds(1, 1, 1, 1);
  ASSERT_EQ(d->CurrentItem, item);
  EXPECT_EQ(pixelAt(-1), QColor(Qt::red));
  EXPECT_NE(pixelAt(0), QColor(Qt::green));
  // Selected: outlined on its spacing, green while focused.
  v.rt.SetSelectionBounds(1, 0, 1, 1);
  EXPECT_EQ(pixelAt(0), QColor(Qt::green));
  elsewhere.activateWindow();
  elsewhere.setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  ASSERT_FALSE(v.rt.hasFocus());
  EXPECT_EQ(pixelAt(0), QColor(Qt::blue));
  // The caret in the text before it: no frame at all.
  v.rt.SetSelectionBounds(0, 1, 0, 1);
  EXPECT_EQ(d->CurrentItem, nullptr);
  EXPECT_NE(pixelAt(-1), QColor(Qt::red));
  EXPECT_NE(pixelAt(0), QColor(Qt::blue));
}

// The editor resizes a control as one undo step; read-only editors refuse,
// other items raise.
TEST(RichTextControls, TheEditorResizesControlsWithUndo) {
  Shown<TRichTextEdit> v(editAndCheckBox());
  auto* item = static_cast<TRVControlItemInfo*>(v.rt.GetItem(1));
  QWidget* edit = item->Control();
  ASSERT_EQ(edit->size(), QSize(120, 22));
  const int changesBefore = v.rt.RVData()->UndoList->Count();
  v.rt.ResizeControl(1, 160, 30);
  EXPECT_EQ(edit->size(), QSize(160, 30));
  EXPECT_EQ(v.rt.RVData()->UndoList->Count(), changesBefore + 1);
  EXPECT_EQ(v.rt.RVData()->DrawItems.GetItem(item->DrawItemNo)->Width, 160 + 2 * item->Spacing);
  EXPECT_TRUE(v.rt.Modified());
  // The same size again records nothing.
  v.rt.ResizeControl(1, 160, 30);
  EXPECT_EQ(v.rt.RVData()->UndoList->Count(), changesBefore + 1);
  v.rt.Undo();
  EXPECT_EQ(edit->size(), QSize(120, 22));
  EXPECT_EQ(v.rt.RVData()->DrawItems.GetItem(item->DrawItemNo)->Width, 120 + 2 * item->Spacing);
  v.rt.Redo();
  EXPECT_EQ(edit->size(), QSize(160, 30));
  EXPECT_THROW(v.rt.ResizeControl(0, 10, 10), ERichTextError);
  v.rt.SetReadOnly(true);
  v.rt.ResizeControl(1, 50, 50);
  EXPECT_EQ(edit->size(), QSize(160, 30));
  v.rt.SetReadOnly(false);
  // The caret at the control: the current-control form.
  v.rt.SetSelectionBounds(2, 1, 2, 1);
  v.rt.ResizeCurrentControl(70, 25);
  EXPECT_EQ(static_cast<TRVControlItemInfo*>(v.rt.GetItem(2))->Control()->size(), QSize(70, 25));
}

// A label sizes itself to its caption: one stored without a width, alone or
// in a panel, is as wide as its caption instead of the class's default; a
// stored width, or AutoSize stored off, is kept, and both read back as stored.
TEST(RichTextControls, LabelsWithoutAStoredWidthTakeTheirCaptionsWidth) {
  const QString caption = QStringLiteral("A caption far longer than the default width of a label");
  QLabel measure(caption);
  const int captionWidth = measure.sizeHint().width();
  ASSERT_GT(captionWidth, 32);
  // The stream stays where it was made: its writer points at its bytes.
  const auto label = [&](Stream&& s) -> Stream& { return s.Str("Caption", caption); };
  const auto inPanel = [&](QByteArray child) {
    QByteArray b("TPF0");
    PropertyWriter w(b);
    w.WritePropName("TPanel");
    w.WritePropName("P");
    w.WritePropName("Width");
    w.WriteInteger(400);
    w.WriteListEnd();
    b += child.mid(4);  // the child object, with its own end marks
    w.WriteListEnd();
    return b;
  };
  struct Case {
    const char* name;
    QByteArray body, cls;
    int width;
  };
  const Case cases[] = {
      {"no width", label(Stream("TLabel", "L")).End(), "TLabel", captionWidth},
      {"stored width", label(Stream("TLabel", "L")).Int("Width", 20).End(), "TLabel", 20},
      {"AutoSize off", label(Stream("TLabel", "L")).Bool("AutoSize", false).End(), "TLabel", 32},
      {"AutoSize on", label(Stream("TLabel", "L")).Bool("AutoSize", true).End(), "TLabel", captionWidth},
      {"in a panel", inPanel(label(Stream("TLabel", "L")).End()), "TPanel", captionWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> w(LoadControlFromStream(c.body, c.cls, nullptr));
    ASSERT_NE(w, nullptr);
    QLabel* l = qobject_cast<QLabel*>(w.get());
    if (!l) l = w->findChild<QLabel*>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), caption);
    EXPECT_EQ(l->width(), c.width);
    std::unique_ptr<QWidget> again(LoadControlFromStream(SaveControlToStream(w.get()), c.cls, nullptr));
    ASSERT_NE(again, nullptr);
    QLabel* m = qobject_cast<QLabel*>(again.get());
    if (!m) m = again->findChild<QLabel*>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width(), c.width);
  }
}
