/*
 * Keeps a stack of context objects for test timers: the innermost scope's object is handed out,
 * and deleting an object drops the timers waiting on it.
 */
#include "TestTimers.h"

#include <QObject>

#include <algorithm>
#include <vector>

namespace tavolin::test {

namespace {
std::vector<QObject*>& contexts() {
  static std::vector<QObject*> stack;
  return stack;
}
}  // namespace

QObject* TestTimerContext() {
  auto& stack = contexts();
  // With no scope open, a shared object is made here and lives until DropTestTimers.
  if (stack.empty()) stack.push_back(new QObject);
  return stack.back();
}

TestTimerScope::TestTimerScope() : own_(new QObject) { contexts().push_back(own_); }

TestTimerScope::~TestTimerScope() {
  auto& stack = contexts();
  const auto at = std::find(stack.begin(), stack.end(), own_);
  if (at == stack.end()) return;  // already dropped by the test's end
  delete own_;
  stack.erase(at);
}

void DropTestTimers() {
  auto& stack = contexts();
  for (QObject* o : stack) delete o;
  stack.clear();
}

}  // namespace tavolin::test
