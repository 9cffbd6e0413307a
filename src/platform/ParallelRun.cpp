#include "platform/ParallelRun.h"

#include "platform/ThreadCheck.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tavolin {

namespace {

// What the helpers are handed over through.
const char kHandOver = 0;

// Set on a helper while it works: a body that spreads work of its own runs
// it alone, since its helpers could wait behind the busy pool for ever.
thread_local bool t_helping = false;

struct Shared {
  std::atomic<size_t> next{0};
  size_t count = 0;
  const std::function<void(size_t)>* body = nullptr;
  QSemaphore finished;

  void work() {
    for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed))
      (*body)(i);
  }
};

// One helper thread's share; the pool deletes it when it has run.
class Helper : public QRunnable {
 public:
  explicit Helper(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void run() override {
    TakeOver(&kHandOver);
    t_helping = true;
    shared_->work();
    t_helping = false;
    HandOver(&kHandOver);
    shared_->finished.release();
  }

 private:
  std::shared_ptr<Shared> shared_;
};

QThreadPool& helperPool() {
  static QThreadPool pool;
  return pool;
}

}  // namespace

void EndParallelHelpers() { helperPool().waitForDone(); }

void RunParallel(size_t count, int threads, const std::function<void(size_t)>& body) {
  if (count == 0) return;
  const int helpers = t_helping ? 0 : int(std::min<size_t>(size_t(std::max(1, threads)), count)) - 1;
  // Helpers hold the state until they are done with it, even after the
  // caller has returned.
  auto shared = std::make_shared<Shared>();
  shared->count = count;
  shared->body = &body;
  if (helpers > 0) {
    // A pool of its own: helpers queued behind other work of a shared pool
    // would leave the calling thread to do it all alone.
    QThreadPool& pool = helperPool();
    if (pool.maxThreadCount() < helpers) pool.setMaxThreadCount(helpers);
    for (int k = 0; k < helpers; ++k) {
      QRunnable* helper = new Helper(shared);
      HandOver(&kHandOver);
      pool.start(helper);
    }
  }
  shared->work();
  if (helpers > 0) {
    shared->finished.acquire(helpers);
    TakeOver(&kHandOver);
  }
}

}  // namespace tavolin
