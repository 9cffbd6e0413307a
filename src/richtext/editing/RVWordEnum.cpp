#include "richtext/editing/RVWordEnum.h"

#include <QMutexLocker>

#include "richtext/controls/RichText.h"

namespace tavolin {

TRVWordEnumThread::TRVWordEnumThread(CheckWord check, Deliver deliver, QString delimiters)
    : check_(std::move(check)), deliver_(std::move(deliver)), delimiters_(std::move(delimiters)) {}

TRVWordEnumThread::~TRVWordEnumThread() { Finish(); }

void TRVWordEnumThread::Enqueue(std::vector<Job>&& jobs) {
  QMutexLocker lock(&mutex_);
  for (Job& j : jobs) jobs_.push_back(std::move(j));
  wake_.wakeAll();
}

void TRVWordEnumThread::Cancel() {
  QMutexLocker lock(&mutex_);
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
  return jobs_.empty() && !busy_;
}

void TRVWordEnumThread::run() {
  std::vector<Result> done;
  for (;;) {
    Job job;
    {
      QMutexLocker lock(&mutex_);
      while (jobs_.empty() && !finishing_) wake_.wait(&mutex_);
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
    while (TCustomRichText::NextSpellWord(job.Text, pos, delimiters_, start, length))
      if (check_(job.Text.mid(start, length), job.StyleNo)) r.Marks.emplace_back(start + 1, length);
    r.Text = std::move(job.Text);
    done.push_back(std::move(r));
    bool batchDone = false;
    {
      QMutexLocker lock(&mutex_);
      if (jobs_.empty()) {
        busy_ = false;
        batchDone = true;
      }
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
