#pragma once
// Key presses an editor control is handling now: a caret a key takes beside
// a tall item shows the end it reached, while a caret a command or a click
// parks there moves no view. The key handlers hold a scope while they work.

namespace tavolin {

class TRVKeyPressScope {
 public:
  TRVKeyPressScope() { ++depth_; }
  ~TRVKeyPressScope() { --depth_; }
  TRVKeyPressScope(const TRVKeyPressScope&) = delete;
  TRVKeyPressScope& operator=(const TRVKeyPressScope&) = delete;

  // Whether a key is being handled on this thread.
  static bool Active() { return depth_ > 0; }

 private:
  static inline thread_local int depth_ = 0;
};

}  // namespace tavolin
