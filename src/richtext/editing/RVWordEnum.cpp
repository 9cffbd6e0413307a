/*
 * Walks a tree of documents item by item and runs a background spell-check worker. RVWalkItems
 * keeps its own stack of holder entries instead of recursing, and asks each item that holds
 * documents for them one after another through GetSubRVData. The worker thread takes jobs from a
 * queue guarded by a mutex and marks the misspelt words in each job's copy of the text. It passes
 * its results to the deliver callback in groups. Enqueue, Cancel, Finish and Idle touch the queue
 * and the flags only under the same mutex that run uses.
 */
#include "richtext/editing/RVWordEnum.h"

#include <QMutexLocker>

#include <memory>

#include "richtext/controls/RichText.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"

namespace tavolin {

// visit is called for an item before its documents are entered, so a table is visited before the
// items of its cells.
void RVWalkItems(TCustomRVData* root, const std::function<void(TCustomRVData* data, int itemNo)>& visit) {
  // The items whose documents are being walked, with the place each
  // handed out last: the walk needs no way up from a document.
  struct Holder {
    TCustomRVData* data;
    int itemNo;
    std::unique_ptr<TRVStoreSubRVData> place;
    TCustomRVData* current;
  };
  std::vector<Holder> holders;
  TCustomRVData* data = root;
  int i = 0;
  while (data) {
    if (i < data->ItemCount()) {
      TCustomRVItemInfo* item = data->GetItem(i);
      visit(data, i);
      std::unique_ptr<TRVStoreSubRVData> place;
      // Only items with a negative StyleNo are asked for documents; one that returns null is
      // stepped over like a text item.
      if (item->StyleNo < 0)
        if (TCustomRVData* sub = item->GetSubRVData(place, 0)) {
          // The holder owns the place the item handed out, so the later request for the next
          // document can go on from it.
          holders.push_back({data, i, std::move(place), sub});
          data = sub;
          i = 0;
          continue;
        }
      ++i;
      continue;
    }
    // With the stack empty and the root's items exhausted, the walk is done.
    if (holders.empty()) break;
    Holder& h = holders.back();
    // Without a stored place the item cannot be asked for more, so the walk goes back to the item
    // after it.
    TCustomRVData* next = h.place ? h.data->GetItem(h.itemNo)->GetSubRVData(h.place, 4) : nullptr;
    // An item that hands out the same document again has no more.
    if (next && next != h.current) {
      h.current = next;
      data = next;
      i = 0;
      continue;
    }
    // Go on in the parent document at the item after the holder; the pop comes last because h
    // refers into the vector.
    data = h.data;
    i = h.itemNo + 1;
    holders.pop_back();
  }
}

TRVWordEnumThread::TRVWordEnumThread(CheckWord check, Deliver deliver, QString delimiters)
    : check_(std::move(check)), deliver_(std::move(deliver)), delimiters_(std::move(delimiters)) {}

// Stopping first means run has returned before the members it uses are destroyed.
TRVWordEnumThread::~TRVWordEnumThread() { Finish(); }

void TRVWordEnumThread::Enqueue(std::vector<Job>&& jobs) {
  QMutexLocker lock(&mutex_);
  for (Job& j : jobs) jobs_.push_back(std::move(j));
  // wakeAll rouses run if it is waiting on an empty queue.
  wake_.wakeAll();
}

void TRVWordEnumThread::Cancel() {
  QMutexLocker lock(&mutex_);
  // A job that run has already taken is not affected, and its result is still delivered.
  jobs_.clear();
}

void TRVWordEnumThread::Finish() {
  {
    QMutexLocker lock(&mutex_);
    finishing_ = true;
    jobs_.clear();
    wake_.wakeAll();
  }
  wait();
}

bool TRVWordEnumThread::Idle() const {
  QMutexLocker lock(&mutex_);
  // busy_ covers the job that run has taken off the queue but not yet finished.
  return jobs_.empty() && !busy_;
}

void TRVWordEnumThread::run() {
  std::vector<Result> done;
  for (;;) {
    Job job;
    {
      QMutexLocker lock(&mutex_);
      while (jobs_.empty() && !finishing_) wake_.wait(&mutex_);
      // Finishing wins over queued work; Finish has cleared the queue anyway.
      if (finishing_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
    }
    Result r;
    r.Generation = job.Generation;
    r.Data = job.Data;
    r.Item = job.Item;
    int pos = 0, start = 0, length = 0;
    // start is 0-based, and each mark stores start + 1: a word at index 4 of length 3 gives (5,
    // 3).
    while (TCustomRichText::NextSpellWord(job.Text, pos, delimiters_, start, length))
      if (check_(job.Text.mid(start, length), job.StyleNo)) r.Marks.emplace_back(start + 1, length);
    r.Text = std::move(job.Text);
    done.push_back(std::move(r));
    bool batchDone = false;
    {
      QMutexLocker lock(&mutex_);
      // busy_ turns false only when the queue has drained, so Idle stays false between the jobs of
      // one batch.
      if (jobs_.empty()) {
        busy_ = false;
        batchDone = true;
      }
      // When finishing, results gathered but not yet delivered are dropped.
      if (finishing_) return;
    }
    // Long batches report as they go, so marks appear while the rest is checked.
    if (batchDone || done.size() >= 64) {
      deliver_(std::move(done), batchDone);
      done.clear();
    }
  }
}

}  // namespace tavolin
