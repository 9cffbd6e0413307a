// Live spelling on its worker thread: words of table cells are checked,
// the handler runs off the user-interface thread, edits made while the
// worker runs leave exactly the marks of the final text, and a table
// removed under the worker is never touched again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <memory>

#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichText.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/RVDocTestUtil.h"
#include "richtext/RVSpellTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace tavolin {
// What a test sees of the control's spelling bookkeeping.
struct TRichTextTestAccess {
  static int batchesOut(const TCustomRichText& rt) { return rt.spellBatchesOut_; }
  static quint64 generation(const TCustomRichText& rt) { return rt.spellGeneration_; }
  static int indexBuilds(const TCustomRichText& rt) { return rt.spellIndexBuilds_; }
  static void deliver(TCustomRichText& rt, std::vector<TRVWordEnumThread::Result>&& r, bool batchDone) {
    rt.applySpellingResults(std::move(r), batchDone);
  }
};
}  // namespace tavolin

namespace {

// The words "bad" and "wrnog" are misspelt; every answer takes a little
// while, as a real checker's does.
struct Checker {
  std::atomic<int> asked{0};
  std::atomic<int> offThread{0};
  std::atomic<int> delayUs{0};
  Qt::HANDLE ui = QThread::currentThreadId();
  void install(TCustomRichText& rt) {
    rt.OnSpellingCheck = [this](TCustomRichText*, const QString& w, int, bool& bad) {
      ++asked;
      if (QThread::currentThreadId() != ui) ++offThread;
      if (delayUs > 0) QThread::usleep(delayUs);
      bad = w == QLatin1String("bad") || w == QLatin1String("wrnog");
    };
  }
};

// The marks an item should carry: every "bad" and "wrnog" as a whole word.
std::vector<std::pair<int, int>> expectedMarks(const QString& text) {
  std::vector<std::pair<int, int>> out;
  static const QRegularExpression re(QStringLiteral("\\b(bad|wrnog)\\b"));
  for (auto it = re.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out.emplace_back(int(m.capturedStart()) + 1, int(m.capturedLength()));
  }
  return out;
}

std::vector<std::pair<int, int>> marksOf(const TCustomRVItemInfo* item) {
  std::vector<std::pair<int, int>> out;
  if (item->WordPainters())
    for (const TRVWordMisspellPainter& w : *item->WordPainters()) out.emplace_back(w.StartOffs, w.Length);
  std::sort(out.begin(), out.end());
  return out;
}

QString itemText(const TCustomRVData* d, int i) { return QString::fromLatin1(d->GetItemTextRaw(i)); }

}  // namespace

TEST(RichTextSpelling, WorkerChecksCellsOnItsOwnThread) {
  auto style = MakeStyleSheet();
  TRichText rt;
  rt.SetStyle(style.get());
  rt.resize(400, 300);
  rt.AddTextItem(QStringLiteral("good bad text"), 0, 0);
  auto* t = new TRVTableItemInfo(2, 2, rt.RVData());
  rt.RVData()->AppendItem("", t);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      TRVTableCellData* cell = t->GetCell(r, c);
      cell->Clear();
      cell->AddTextItem(r == 1 && c == 1 ? "cell wrnog here" : "cell fine", 0, 0);
    }
  rt.show();
  rt.Format();
  Checker checker;
  checker.install(rt);
  rt.StartLiveSpelling();
  ASSERT_TRUE(WaitForSpelling(rt));
  EXPECT_GT(checker.asked.load(), 0);
  EXPECT_EQ(checker.offThread.load(), checker.asked.load());
  EXPECT_EQ(marksOf(rt.RVData()->GetItem(0)), expectedMarks(QStringLiteral("good bad text")));
  EXPECT_EQ(marksOf(t->GetCell(1, 1)->GetItem(0)), expectedMarks(QStringLiteral("cell wrnog here")));
  EXPECT_TRUE(marksOf(t->GetCell(0, 0)->GetItem(0)).empty());
  // Stopping drops every mark, cells included.
  rt.StopLiveSpelling();
  EXPECT_EQ(t->GetCell(1, 1)->GetItem(0)->WordPainters(), nullptr);
  EXPECT_EQ(rt.RVData()->GetItem(0)->WordPainters(), nullptr);
}

TEST(RichTextSpelling, EditsWhileTheWorkerRunsLeaveTheMarksOfTheFinalText) {
  auto style = MakeStyleSheet();
  TRichTextEdit rt;
  rt.SetStyle(style.get());
  rt.resize(600, 300);
  QString line;
  for (int i = 0; i < 40; ++i) line += QStringLiteral("ok bad fine wrnog ");
  for (int p = 0; p < 20; ++p) rt.AddTextItem(line, 0, 0);
  rt.show();
  rt.Format();
  Checker checker;
  checker.delayUs = 200;  // the worker is still busy while the edits come
  checker.install(rt);
  rt.StartLiveSpelling();
  QApplication::processEvents();
  // Typing in, and deleting from, paragraphs the worker has and has not
  // reached yet, with the answers of the old text still coming in.
  struct Edit {
    int itemNo, offs;
    const char* insert;
    int deleteCount;
  };
  const Edit edits[] = {{0, 1, "bad ", 0}, {19, 4, "", 4}, {10, 8, "wrnog", 0}, {0, 1, "", 3}, {5, 1, "x", 0}};
  for (const Edit& e : edits) {
    if (e.deleteCount > 0) {
      rt.SetSelectionBounds(e.itemNo, e.offs, e.itemNo, e.offs + e.deleteCount);
      rt.DeleteSelection();
    } else {
      rt.SetSelectionBounds(e.itemNo, e.offs, e.itemNo, e.offs);
      rt.InsertText(e.insert);
    }
    QApplication::processEvents();
    QThread::msleep(5);
    QApplication::processEvents();
  }
  ASSERT_TRUE(WaitForSpelling(rt));
  TCustomRVData* d = rt.RVData();
  for (int i = 0; i < d->ItemCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(marksOf(d->GetItem(i)), expectedMarks(itemText(d, i)));
  }
  EXPECT_TRUE(itemText(d, 0).startsWith(QStringLiteral(" ok bad")));
  EXPECT_TRUE(itemText(d, 10).contains(QStringLiteral("wrnog")));
}

TEST(RichTextSpelling, ATableRemovedUnderTheWorkerIsLeftAlone) {
  for (bool told : {true, false}) {
    SCOPED_TRACE(told ? "the control is told" : "nobody says");
    auto style = MakeStyleSheet();
    TRichText rt;
    rt.SetStyle(style.get());
    rt.resize(400, 300);
    rt.AddTextItem(QStringLiteral("before bad"), 0, 0);
    auto* t = new TRVTableItemInfo(6, 6, rt.RVData());
    rt.RVData()->AppendItem("", t);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItem("one bad two wrnog three bad four", 0, 0);
      }
    rt.AddTextItem(QStringLiteral("after wrnog"), 0, 0);
    rt.show();
    rt.Format();
    Checker checker;
    checker.delayUs = 2000;
    checker.install(rt);
    rt.StartLiveSpelling();
    // Let the worker take the cells' words, then take the table away.
    while (checker.asked.load() < 3) QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::vector<TRVTableCellData*> cells;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) cells.push_back(t->GetCell(r, c));
    if (told)
      for (TRVTableCellData* cell : cells) rt.LiveSpellingRemoveCell(cell);
    rt.RVData()->DeleteItems(1, 1);
    rt.Format();
    ASSERT_TRUE(WaitForSpelling(rt));
    ASSERT_EQ(rt.ItemCount(), 2);
    EXPECT_EQ(marksOf(rt.RVData()->GetItem(0)), expectedMarks(QStringLiteral("before bad")));
    EXPECT_EQ(marksOf(rt.RVData()->GetItem(1)), expectedMarks(QStringLiteral("after wrnog")));
  }
}

// The answers of a long document arrive in many deliveries; the items they
// name are found through one index built when the words were taken, not
// through a walk of the whole document per delivery.
TEST(RichTextSpelling, ManyDeliveriesShareOneIndexOfTheItems) {
  auto style = MakeStyleSheet();
  TRichText rt;
  rt.SetStyle(style.get());
  rt.resize(400, 300);
  for (int p = 0; p < 3000; ++p) rt.AddTextItem(p % 7 == 0 ? QStringLiteral("a bad one") : QStringLiteral("fine"), 0, 0);
  rt.show();
  rt.Format();
  Checker checker;
  checker.install(rt);
  rt.StartLiveSpelling();
  ASSERT_TRUE(WaitForSpelling(rt));
  // 3000 answers come in deliveries of 64: still a single index.
  EXPECT_EQ(TRichTextTestAccess::indexBuilds(rt), 1);
  for (int i = 0; i < rt.ItemCount(); ++i)
    ASSERT_EQ(marksOf(rt.GetItem(i)), expectedMarks(itemText(rt.RVData(), i))) << i;
  // A change drops the index; the walk that takes the words again builds it once.
  rt.LiveSpellingRestartFrom(0, 1);
  ASSERT_TRUE(WaitForSpelling(rt));
  EXPECT_EQ(TRichTextTestAccess::indexBuilds(rt), 2);
}

// A batch taken before the last change may finish after the batch taken
// since was sent: it must not end that newer batch, or the control counts
// nothing out while the worker still checks, and collects the same words
// again.
TEST(RichTextSpelling, ALateBatchFromBeforeAChangeLeavesTheNewBatchOut) {
  auto style = MakeStyleSheet();
  TRichText rt;
  rt.SetStyle(style.get());
  rt.resize(400, 300);
  rt.AddTextItem(QStringLiteral("good bad text"), 0, 0);
  rt.AddTextItem(QStringLiteral("more wrnog"), 0, 0);
  rt.show();
  rt.Format();
  // The worker waits inside its first answer until the test lets it go.
  std::atomic<bool> hold{true}, holding{false};
  std::atomic<int> asked{0};
  rt.OnSpellingCheck = [&](TCustomRichText*, const QString& w, int, bool& bad) {
    ++asked;
    while (hold) {
      holding = true;
      QThread::msleep(1);
    }
    bad = w == QLatin1String("bad") || w == QLatin1String("wrnog");
  };
  rt.StartLiveSpelling();
  for (int i = 0; i < 5000 && !holding; ++i) {
    QApplication::processEvents();
    QThread::msleep(1);
  }
  ASSERT_TRUE(holding.load());
  ASSERT_EQ(TRichTextTestAccess::batchesOut(rt), 1);
  const quint64 now = TRichTextTestAccess::generation(rt);
  // A finished batch of an earlier generation arrives late.
  std::vector<TRVWordEnumThread::Result> late(1);
  late[0].Generation = now - 1;
  late[0].Data = rt.RVData();
  late[0].Item = rt.GetItem(0);
  late[0].Text = QStringLiteral("good bad text");
  late[0].Marks = {{1, 4}};
  TRichTextTestAccess::deliver(rt, std::move(late), true);
  EXPECT_EQ(TRichTextTestAccess::batchesOut(rt), 1);
  EXPECT_EQ(rt.GetItem(0)->WordPainters(), nullptr);  // its marks are not taken either
  EXPECT_FALSE(rt.LiveSpellingIdle());
  hold = false;
  ASSERT_TRUE(WaitForSpelling(rt));
  EXPECT_EQ(TRichTextTestAccess::batchesOut(rt), 0);
  // Each word was asked once: nothing was collected twice.
  EXPECT_EQ(asked.load(), 5);
  for (int i = 0; i < rt.ItemCount(); ++i)
    EXPECT_EQ(marksOf(rt.GetItem(i)), expectedMarks(itemText(rt.RVData(), i))) << i;
}

namespace {

// "top", a 2x3 table whose cells (0,1)-(0,2) are merged and whose cell
// (1,0) holds a 2x1 table (its second cell holding yet another table), "end".
struct NestedTables {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichText rt;
  TRVTableItemInfo* outer = nullptr;
  TRVTableItemInfo* inner = nullptr;
  TRVTableItemInfo* innermost = nullptr;

  static void fill(TRVTableCellData* cell, const char* text) {
    cell->Clear();
    cell->AddTextItem(text, 0, 0);
  }
  NestedTables() {
    rt.SetStyle(style.get());
    rt.resize(500, 400);
    rt.AddTextItem(QStringLiteral("top"), 0, 0);
    outer = new TRVTableItemInfo(2, 3, rt.RVData());
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) fill(outer->GetCell(r, c), QStringLiteral("o%1%2").arg(r).arg(c).toLatin1());
    EXPECT_TRUE(outer->MergeCells(0, 1, 2, 1));
    TRVTableCellData* host = outer->GetCell(1, 0);
    inner = new TRVTableItemInfo(2, 1, host);
    fill(inner->GetCell(0, 0), "i00 fine");
    fill(inner->GetCell(1, 0), "i10 wrnog");
    TRVTableCellData* deep = inner->GetCell(1, 0);
    innermost = new TRVTableItemInfo(1, 2, deep);
    fill(innermost->GetCell(0, 0), "d00 bad");
    fill(innermost->GetCell(0, 1), "d01");
    deep->AppendItem(QByteArray(), innermost);
    deep->AddTextItem("i10 after", 0, 0);
    host->AppendItem(QByteArray(), inner);
    rt.RVData()->AppendItem(QByteArray(), outer);
    rt.AddTextItem(QStringLiteral("end"), 0, 0);
    rt.show();
    rt.Format();
  }
};

}  // namespace

TEST(RichTextSpelling, TheWalkEntersEveryDocumentItemsHoldInReadingOrder) {
  NestedTables doc;
  QStringList seen;
  std::vector<const TCustomRVData*> docs;
  RVWalkItems(doc.rt.RVData(), [&](TCustomRVData* d, int i) {
    const TCustomRVItemInfo* item = d->GetItem(i);
    seen << (item->StyleNo >= 0 ? itemText(d, i) : QStringLiteral("<table>"));
    if (std::find(docs.begin(), docs.end(), d) == docs.end()) docs.push_back(d);
  });
  // Covered cells are skipped (the merged cell took their text); a table's
  // cells follow the table, each nested table's cells follow it inside its
  // cell.
  const QStringList expected{QStringLiteral("top"),      QStringLiteral("<table>"),   QStringLiteral("o00"),
                             QStringLiteral("o01"),      QStringLiteral("o02"),       QStringLiteral("o10"),
                             QStringLiteral("<table>"),
                             QStringLiteral("i00 fine"), QStringLiteral("i10 wrnog"), QStringLiteral("<table>"),
                             QStringLiteral("d00 bad"),  QStringLiteral("d01"),       QStringLiteral("i10 after"),
                             QStringLiteral("o11"),      QStringLiteral("o12"),       QStringLiteral("end")};
  EXPECT_EQ(seen.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
  EXPECT_EQ(docs.size(), size_t(1 + 5 + 2 + 2));
  // A document without items that hold documents is walked flat.
  TRVTableCellData* leaf = doc.inner->GetCell(0, 0);
  int visits = 0;
  RVWalkItems(leaf, [&](TCustomRVData* d, int) {
    EXPECT_EQ(d, leaf);
    ++visits;
  });
  EXPECT_EQ(visits, leaf->ItemCount());
}

TEST(RichTextSpelling, MisspeltWordsInNestedCellsAreMarkedAndCleared) {
  NestedTables doc;
  Checker checker;
  checker.install(doc.rt);
  doc.rt.StartLiveSpelling();
  ASSERT_TRUE(WaitForSpelling(doc.rt));
  struct Case {
    const TCustomRVData* data;
    int itemNo;
  };
  const TRVTableCellData* deep = doc.inner->GetCell(1, 0);
  const std::vector<Case> cases{{doc.inner->GetCell(0, 0), 0},
                                {deep, 0},
                                {doc.innermost->GetCell(0, 0), 0},
                                {doc.innermost->GetCell(0, 1), 0},
                                {deep, 2},
                                {doc.outer->GetCell(1, 2), 0}};
  for (const Case& c : cases) {
    const QString text = itemText(c.data, c.itemNo);
    EXPECT_EQ(marksOf(c.data->GetItem(c.itemNo)), expectedMarks(text)) << text.toStdString();
    EXPECT_TRUE(c.data->GetItem(c.itemNo)->SpellChecked) << text.toStdString();
  }
  doc.rt.StopLiveSpelling();
  for (const Case& c : cases) {
    EXPECT_EQ(c.data->GetItem(c.itemNo)->WordPainters(), nullptr);
    EXPECT_FALSE(c.data->GetItem(c.itemNo)->SpellChecked);
  }
}
