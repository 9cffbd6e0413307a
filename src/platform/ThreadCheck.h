#pragma once
// Hand-overs between threads that the thread checker (-fsanitize=thread)
// cannot see by itself: Qt's thread pool, semaphores and futures wait in Qt's
// own code, which the checker does not watch. A thread calls HandOver(token)
// after its last write that another thread may read, and that thread calls
// TakeOver(token) once Qt has told it the first is done. Without the checker
// both do nothing.

#if defined(__SANITIZE_THREAD__)
#define TAVOLIN_THREAD_CHECK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVOLIN_THREAD_CHECK 1
#endif
#endif

#ifdef TAVOLIN_THREAD_CHECK
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace tavolin {

inline void HandOver([[maybe_unused]] const void* token) {
#ifdef TAVOLIN_THREAD_CHECK
  __tsan_release(const_cast<void*>(token));
#endif
}

inline void TakeOver([[maybe_unused]] const void* token) {
#ifdef TAVOLIN_THREAD_CHECK
  __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace tavolin
