// Work spread over threads that the calling thread shares.

#include <gtest/gtest.h>

#include "common/TestWaits.h"
#include "platform/ParallelRun.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <algorithm>
#include <vector>

using namespace tavolin;

TEST(ParallelRun, EveryIndexRunsOnceWhateverTheThreads) {
  struct Case {
    size_t count;
    int threads;
  };
  const Case cases[] = {{0, 4}, {1, 4}, {3, 8}, {1000, 1}, {1000, 3}, {1000, 0}, {1000, -2}, {57, 16}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> runs(c.count);
    RunParallel(c.count, c.threads, [&](size_t i) { runs[i].fetch_add(1); });
    for (size_t i = 0; i < c.count; ++i)
      EXPECT_EQ(runs[i].load(), 1) << "index " << i << " of " << c.count << " on " << c.threads << " threads";
  }
}

// Each item waits until as many threads as asked are at work at once: a
// helper left queued (or a caller that only waits) never lets them meet.
TEST(ParallelRun, AsManyThreadsAsAskedWorkAtOnceTheCallerAmongThem) {
  for (int threads : {2, 3, 5}) {
    std::mutex m;
    std::condition_variable cv;
    std::set<std::thread::id> seen;
    bool met = true;
    RunParallel(size_t(threads), threads, [&](size_t) {
      std::unique_lock<std::mutex> hold(m);
      seen.insert(std::this_thread::get_id());
      cv.notify_all();
      if (!cv.wait_for(hold, std::chrono::milliseconds(test::kReadyWaitMs),
                       [&] { return int(seen.size()) >= threads; }))
        met = false;
    });
    EXPECT_TRUE(met) << threads << " threads never worked at once";
    EXPECT_EQ(int(seen.size()), threads);
    EXPECT_TRUE(seen.count(std::this_thread::get_id())) << "the calling thread did none of the work";
  }
}

TEST(ParallelRun, OneThreadRunsInOrderOnTheCaller) {
  std::vector<size_t> order;
  std::set<std::thread::id> seen;
  RunParallel(5, 1, [&](size_t i) {
    order.push_back(i);
    seen.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
}

// Every helper of the pool spreads work of its own at once: nothing may wait
// for a helper that the busy pool never starts.
TEST(ParallelRun, WorkSpreadFromInsideTheWorkEnds) {
  // More threads than the pool has had so far (the cases above ask for up
  // to 16) or starts by itself, so that all of its threads are busy.
  const int kThreads = std::max(32, QThread::idealThreadCount() + 1);
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  std::vector<std::atomic<int>> inner(kThreads * 100);
  RunParallel(kThreads, kThreads, [&](size_t outer) {
    {
      std::unique_lock<std::mutex> hold(m);
      ++arrived;
      cv.notify_all();
      cv.wait_for(hold, std::chrono::milliseconds(test::kReadyWaitMs), [&] { return arrived >= kThreads; });
    }
    RunParallel(100, kThreads, [&](size_t i) { inner[outer * 100 + i].fetch_add(1); });
  });
  for (size_t i = 0; i < inner.size(); ++i) EXPECT_EQ(inner[i].load(), 1) << "inner index " << i;
}
