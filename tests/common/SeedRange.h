#pragma once

// Which seeds a random-session test runs, so one seed or a range of choice
// can be replayed from the environment.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tavolin::test {

// The seeds a test runs: its own range, or TAVOLIN_SEED for one seed, or
// the variable named (first,count) for a range of choice.
struct SeedRange {
  unsigned first;
  int count;
  int steps = 0;  // 0: each seed's own number of steps
};
inline SeedRange SeedsFromEnv(SeedRange range, const char* rangeVariable) {
  if (qEnvironmentVariableIsSet("TAVOLIN_SEED"))
    return {unsigned(qEnvironmentVariableIntValue("TAVOLIN_SEED")), 1, range.steps};
  if (qEnvironmentVariableIsSet(rangeVariable)) {
    const QStringList parts = qEnvironmentVariable(rangeVariable).split(',');
    return {parts.value(0).toUInt(), parts.value(1, QStringLiteral("1")).toInt(), range.steps};
  }
  return range;
}

}  // namespace tavolin::test
