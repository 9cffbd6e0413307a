#pragma once
// The page import's time for tests that look at what an import made.

namespace tavolin::test {

// The load time-out such tests give the import (its whole import then has
// half as long again): no busy machine uses it up on a page of a test, so a
// slow one imports all of it too (a machine loaded ten times over takes some
// minutes to lay out and walk a page of 60,000 pictures). Tests of the time
// limits themselves set their own.
constexpr int kUnhurriedLoadMs = 600000;

}  // namespace tavolin::test
