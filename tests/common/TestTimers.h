#pragma once
// What a test schedules on the event loop (answers to dialogs it expects,
// menus it closes) lives no longer than the test, or a narrower scope, that
// scheduled it. On a busy machine such a poll can still be waiting when its
// test has returned; fired then, it would write into objects that are gone.

class QObject;

namespace tavolin::test {

// The context object to give QTimer::singleShot: dropped, with every timer
// waiting on it, when the innermost TestTimerScope ends or the test ends.
QObject* TestTimerContext();

// Timers scheduled while it lives end with it.
class TestTimerScope {
 public:
  TestTimerScope();
  ~TestTimerScope();
  TestTimerScope(const TestTimerScope&) = delete;
  TestTimerScope& operator=(const TestTimerScope&) = delete;

 private:
  QObject* own_;
};

// Drops every timer scheduled through TestTimerContext (the test main calls
// it as each test ends).
void DropTestTimers();

}  // namespace tavolin::test
