#include "platform/ParallelRun.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tavolin {

namespace {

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

}  // namespace

void RunParallel(size_t count, int threads, const std::function<void(size_t)>& body) {
  if (count == 0) return;
  const int helpers = int(std::min<size_t>(size_t(std::max(1, threads)), count)) - 1;
  // Helpers hold the state until they are done with it, even after the
  // caller has returned.
  auto shared = std::make_shared<Shared>();
  shared->count = count;
  shared->body = &body;
  if (helpers > 0) {
    // A pool of its own: helpers queued behind other work of a shared pool
    // would leave the calling thread to do it all alone.
    static QThreadPool pool;
    if (pool.maxThreadCount() < helpers) pool.setMaxThreadCount(helpers);
    for (int k = 0; k < helpers; ++k)
      pool.start(QRunnable::create([shared] {
        shared->work();
        shared->finished.release();
      }));
  }
  shared->work();
  if (helpers > 0) shared->finished.acquire(helpers);
}

}  // namespace tavolin
