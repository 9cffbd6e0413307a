#pragma once
// How long a test waits for what it started (a browser, a page's load, a
// script's answer, a window, a helper program): only a fault runs into it.
// On a busy machine (many suites side by side, two busy loops a core) the
// answer may come minutes late; the wait ends as soon as it comes, and the
// suite's own time (twenty minutes at the least) still ends a hang.

namespace tavolin::test {

constexpr int kReadyWaitMs = 300000;

}  // namespace tavolin::test
