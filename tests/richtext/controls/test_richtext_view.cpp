// The viewer control's view of its document: the items in view, the layout
// hook, a document that grows at its end, the checkpoint-visible event,
// refused boundaries, and comparing positions across nested documents.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

#include "platform/PropertyStream.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichText.h"
#include "richtext/RVDocTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct View {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichText rt;
  explicit View(int lines, int h = 120) {
    rt.SetStyle(style.get());
    rt.resize(300, h);
    rt.SetHScrollVisible(false);
    for (int i = 0; i < lines; ++i) rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
    rt.show();
    rt.Format();
    QApplication::processEvents();
  }
  TRichTextRVData* d() { return rt.RVData(); }
  int top(int itemNo) { return d()->DrawItems.GetItem(d()->GetItem(itemNo)->DrawItemNo)->Top; }
};

}  // namespace

TEST(RichTextView, FirstAndLastVisibleItemsFollowScrolling) {
  View v(40);
  // Painting starts a line further up than the first line in view.
  EXPECT_EQ(v.rt.GetFirstVisibleItem(), 0);
  const int last = v.rt.GetLastVisibleItem();
  EXPECT_GT(last, 2);
  EXPECT_LT(last, 20);
  // ... and ends at the first line that starts at or below the bottom.
  EXPECT_GE(v.top(last), v.rt.viewport()->height());
  EXPECT_LT(v.top(last - 1), v.rt.viewport()->height());
  v.d()->ScrollTo(v.top(20), true);
  const int first = v.rt.GetFirstVisibleItem();
  EXPECT_GE(first, 17);
  EXPECT_LE(first, 19);
  EXPECT_GT(v.rt.GetLastVisibleItem(), 20);
  TRichText empty;
  EXPECT_EQ(empty.GetFirstVisibleItem(), -1);
  EXPECT_EQ(empty.GetLastVisibleItem(), -1);
}

TEST(RichTextView, FormattedHookAndATailThatFollowsTheEnd) {
  View v(5);
  QStringList log;
  v.rt.OnFormatted = [&](TCustomRichText*, int first, int last, bool partial) {
    log << QStringLiteral("%1-%2%3").arg(first).arg(last).arg(partial ? " partial" : "");
  };
  v.rt.Format();
  EXPECT_EQ(log, QStringList({"0-4"}));
  // A log window: lines added at the end are laid out alone, and with
  // rvoScrollToEnd the view follows them.
  ASSERT_TRUE(v.rt.Options() & rvoScrollToEnd);
  for (int i = 0; i < 40; ++i) v.rt.AddTextItem(QStringLiteral("more %1").arg(i), 0, 0);
  v.rt.FormatTail();
  EXPECT_EQ(log.last(), QStringLiteral("0-44"));
  EXPECT_GT(v.rt.VPos(), 0);
  EXPECT_EQ(v.rt.VPos(), v.rt.YSize() - v.rt.VScrollPage());
  EXPECT_EQ(v.rt.GetLastVisibleItem(), 44);
  // Without the option the view stays where it is.
  v.rt.SetVPos(0, true);
  v.rt.SetOptions(v.rt.Options() & ~quint32(rvoScrollToEnd));
  for (int i = 0; i < 10; ++i) v.rt.AddTextItem(QStringLiteral("quiet %1").arg(i), 0, 0);
  v.rt.FormatTail();
  EXPECT_EQ(v.rt.VPos(), 0);
  EXPECT_EQ(v.d()->DrawItems.Count(), 55);
}

TEST(RichTextView, CheckpointVisibleEventFollowsTheMode) {
  struct Case {
    int mode;
    // The report of the first layout, then those after scrolling to item
    // 15, between 15 and 25 (25 below the view) and back to the top.
    QString first;
    QStringList expected;
  };
  const Case cases[] = {
      {0, {}, {}},
      {2, "cp5", {"cp15", "none", "cp5"}},
      {1, "cp5", {"cp15", "cp5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto style = MakeStyleSheet();
    TRichText rt;
    rt.SetStyle(style.get());
    rt.resize(300, 100);
    rt.SetHScrollVisible(false);
    for (int i = 0; i < 40; ++i) {
      if (i == 5 || i == 15 || i == 25) rt.RVData()->AppendCheckpoint(QByteArray("cp") + QByteArray::number(i), true, TRVTag());
      if (i == 10) rt.RVData()->AppendCheckpoint("quiet", false, TRVTag());
      rt.AddTextItem(QStringLiteral("line %1").arg(i), 0, 0);
    }
    QStringList log;
    rt.CheckpointEventMode = c.mode;
    rt.OnCheckpointVisible = [&](TCustomRichText*, const TRVCPInfo* cp) {
      log << (cp ? QString::fromLatin1(cp->Name) : QStringLiteral("none"));
    };
    rt.show();
    rt.Format();
    QApplication::processEvents();
    TRichTextRVData* d = rt.RVData();
    auto top = [&](int itemNo) { return d->DrawItems.GetItem(d->GetItem(itemNo)->DrawItemNo)->Top; };
    // A new layout reports afresh.
    EXPECT_EQ(log.isEmpty() ? QString() : log.last(), c.first);
    log.clear();
    d->ScrollTo(top(15), true);
    // Between 15 and 25, with 25 below the view.
    d->ScrollTo(top(16), true);
    ASSERT_GT(top(25), d->GetVOffs() + d->GetAreaHeight());
    d->ScrollTo(0, true);
    EXPECT_EQ(log, c.expected);
  }
}

TEST(RichTextView, StickingBoundariesBeepUnlessSilent) {
  auto style = MakeStyleSheet();
  style->TextStyles().Items(1)->Protection = rvprSticking | rvprStickToTop;
  TRVEditRVData d(nullptr);
  d.SetRVStyle(style.get());
  d.AddTextItem("a", 1, 0);
  d.AddTextItem("b", 1, 0);
  d.AddTextItem("c", 0, 0);
  struct Case {
    int itemNo;
    bool sticking;
  } cases[] = {{-1, true}, {0, true}, {1, false}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemNo);
    const int before = d.BeepCount;
    EXPECT_EQ(d.IsSticking(c.itemNo, true), c.sticking);
    EXPECT_EQ(d.BeepCount, before);
    EXPECT_EQ(d.IsSticking(c.itemNo, false), c.sticking);
    EXPECT_EQ(d.BeepCount, before + (c.sticking ? 1 : 0));
  }
}

TEST(RVDataPositions, CompareItemPositionsAcrossCells) {
  auto style = MakeStyleSheet();
  TCustomRVFormattedData doc;
  doc.SetRVStyle(style.get());
  doc.AddTextItem("before", 0, 0);
  auto* t = new TRVTableItemInfo(2, 2, &doc);
  doc.AppendItem("", t);
  doc.AddTextItem("after", 0, 0);
  TRVTableCellData* c00 = t->GetCell(0, 0);
  TRVTableCellData* c01 = t->GetCell(0, 1);
  TRVTableCellData* c10 = t->GetCell(1, 0);
  c00->Clear();
  c00->AddTextItem("x", 0, 0);
  c00->AddTextItem("y", 0, 0);
  // A table inside cell (1, 0).
  c10->Clear();
  auto* inner = new TRVTableItemInfo(1, 1, c10);
  c10->AppendItem("", inner);
  TRVTableCellData* deep = inner->GetCell(0, 0);
  struct Case {
    const char* name;
    const TCustomRVData* a;
    int itemA;
    const TCustomRVData* b;
    int itemB;
    int sign;
  };
  const Case cases[] = {
      {"same document", &doc, 0, &doc, 2, -1},
      {"same item", &doc, 1, &doc, 1, 0},
      {"inside a cell", c00, 0, c00, 1, -1},
      {"a cell after the text before its table", c00, 0, &doc, 0, 1},
      {"a cell before the text after its table", c01, 0, &doc, 2, -1},
      {"the table against its own cell", &doc, 1, c00, 0, -1},
      {"cells in order", c01, 0, c00, 1, 1},
      {"a nested cell after an earlier cell", deep, 0, c01, 0, 1},
      {"a nested cell before the text after", deep, 0, &doc, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int r = c.a->CompareItemPositions(c.itemA, c.b, c.itemB);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    const int back = c.b->CompareItemPositions(c.itemB, c.a, c.itemA);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
  TCustomRVData other;
  EXPECT_THROW(doc.CompareItemPositions(0, &other, 0), ERichTextError);
}

namespace {

// A streamed control as the stored documents hold it: class, name, size.
QByteArray componentStream(const QByteArray& cls, int w, int h) {
  QByteArray out("TPF0");
  PropertyWriter wr(out);
  wr.WritePropName(cls);
  wr.WritePropName("Button1");
  wr.WritePropName("Left");
  wr.WriteInteger(3);
  wr.WritePropName("Caption");
  wr.WriteString(QStringLiteral("Go"));
  wr.WritePropName("Width");
  wr.WriteInteger(w);
  wr.WritePropName("Height");
  wr.WriteInteger(h);
  wr.WritePropName("");
  wr.WritePropName("");
  return out;
}

// A document holding "before", a control stored with its body, "after".
QByteArray rvfWithControl(const QByteArray& hexBody, const QByteArray& cls = "TButton") {
  auto style = MakeStyleSheet();
  TCustomRVData d;
  d.SetRVStyle(style.get());
  d.AddTextItem("before", 0, 0);
  auto* control = new TRVRawRecordItemInfo(&d, rvsComponent);
  control->ParaNo = -1;
  control->HeaderTail = "0";
  control->RecordReadMode = 0;
  control->Lines = {{false, cls}, {false, hexBody}};
  d.AppendItem("Button1", control);
  d.AddTextItem("after", 0, -1);
  QByteArray out;
  d.SaveRVF(out);
  return out;
}

}  // namespace

// A control stored with its body, of a class this program does not make,
// takes the size its stream gives and is shown as a placeholder of that
// size; a body that is no streamed control is refused as the reader refuses
// other broken objects.
TEST(RichTextView, StoredControlsAreSizedCheckedAndShown) {
  const QByteArray good = rvfWithControl(componentStream("TTrackBar", 75, 25).toHex().toUpper(), "TTrackBar");
  {
    auto style = MakeStyleSheet();
    TRichText rt;
    rt.SetStyle(style.get());
    rt.SetRVFOptions(rt.RVFOptions() | rvfoIgnoreUnknownCtrls);
    rt.resize(400, 200);
    ASSERT_TRUE(rt.LoadRVF(good));
    ASSERT_EQ(rt.ItemCount(), 3);
    auto* control = dynamic_cast<TRVRawRecordItemInfo*>(rt.GetItem(1));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ControlClassName, QByteArray("TTrackBar"));
    EXPECT_EQ(control->GetWidth(), 75 + 2 * control->Spacing);
    EXPECT_EQ(control->GetHeight(), 25 + 2 * control->Spacing);
    rt.show();
    rt.Format();
    QApplication::processEvents();
    const TRVDrawLineInfo* di = rt.RVData()->DrawItems.GetItem(1);
    ASSERT_EQ(di->Width, 75 + 2 * control->Spacing);
    const QImage img = rt.viewport()->grab().toImage();
    const int x = di->Left + control->Spacing, y = di->Top + control->Spacing;
    EXPECT_EQ(img.pixel(x + 70, y + 20), RVQColor(clBtnFace).rgb());
    EXPECT_EQ(img.pixel(x + 74, y + 10), RVQColor(clBtnShadow).rgb());
    // Saved back as it was stored.
    QByteArray again;
    ASSERT_TRUE(rt.SaveRVF(again, false));
    EXPECT_TRUE(again.contains("\r\nButton1\r\nTTrackBar\r\n" +
                               componentStream("TTrackBar", 75, 25).toHex().toUpper() + "\r\n"));
  }
  struct Case {
    const char* name;
    QByteArray body;
  };
  const Case bad[] = {
      {"not hexadecimal", "TPF0XYZ"},
      {"odd length", "5450463"},
      {"not a streamed control", QByteArray("NOPE1234").toHex()},
      {"a stream cut short", componentStream("TButton", 75, 25).left(20).toHex()},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    const QByteArray rvf = rvfWithControl(c.body);
    auto style = MakeStyleSheet();
    TRichText strict;
    strict.SetStyle(style.get());
    strict.SetRVFOptions(strict.RVFOptions() & ~quint32(rvfoIgnoreUnknownCtrls));
    EXPECT_FALSE(strict.LoadRVF(rvf));
    EXPECT_TRUE(strict.RVFWarnings() & 2);
    TRichText lenient;
    lenient.SetStyle(style.get());
    lenient.SetRVFOptions(lenient.RVFOptions() | rvfoIgnoreUnknownCtrls);
    EXPECT_TRUE(lenient.LoadRVF(rvf));
    EXPECT_TRUE(lenient.RVFWarnings() & 2);
    ASSERT_EQ(lenient.ItemCount(), 2);
    EXPECT_EQ(lenient.GetItemText(1), QStringLiteral("after"));
  }
}

// The drawing an item shows while it follows the mouse (a sizing line):
// drawn where the mouse moves, gone when unassigned or replaced.
TEST(RichTextView, XorDrawingFollowsTheMouse) {
  View v(3);
  const TColor red = 0x0000FF;
  int owner = 0, other = 0;
  TRichTextRVData* d = v.d();
  d->AssignXorDrawing(&owner, [&](QPainter& p, int x, int y) { p.fillRect(QRect(x - 1, y - 1, 3, 3), RVQColor(red)); });
  EXPECT_TRUE(d->UsesXorDrawing(&owner));
  EXPECT_FALSE(d->UsesXorDrawing(&other));
  auto move = [&](QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, v.rt.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(v.rt.viewport(), &e);
    QApplication::processEvents();
    return v.rt.viewport()->grab().toImage();
  };
  auto redAt = [&](const QImage& img, QPoint p) { return img.pixel(p) == RVQColor(red).rgb(); };
  QImage img = move({150, 60});
  EXPECT_TRUE(redAt(img, {150, 60}));
  img = move({200, 80});
  EXPECT_TRUE(redAt(img, {200, 80}));
  EXPECT_FALSE(redAt(img, {150, 60}));
  d->UnassignXorDrawing(&other);  // not its drawing: stays
  EXPECT_TRUE(d->UsesXorDrawing(&owner));
  d->UnassignXorDrawing(&owner);
  QApplication::processEvents();
  img = v.rt.viewport()->grab().toImage();
  EXPECT_FALSE(redAt(img, {200, 80}));
}
