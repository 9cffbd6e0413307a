#pragma once
// Work spread over threads that the calling thread shares.

#include <cstddef>
#include <functional>

namespace tavolin {

// Runs body(i) for every i below count on up to `threads` threads, the
// calling thread among them, and returns when all are done. body must not
// throw. Worker threads are kept between calls. body may call RunParallel
// again: on a helper thread that call runs on the helper alone.
void RunParallel(size_t count, int threads, const std::function<void(size_t)>& body);
// Lets the kept worker threads end. The program calls it before it ends,
// while what the threads hold of Qt's per-thread data can still go.
void EndParallelHelpers();

}  // namespace tavolin
