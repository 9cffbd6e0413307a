#pragma once
// Every benchmark checks that it did its work. A case whose work was not
// done (or whose figure could not be measured) ends in error, and the
// program then exits non-zero: no figure may stand for work that did not
// happen.
//
//   if (!tavolin::bench::Check(state, rt.ItemCount() > before, "the paste added nothing")) return;
//   ...
//   int main(int argc, char** argv) { return tavolin::bench::RunBenchmarks(argc, argv); }
//
// A case that calls state.SkipWithError() directly counts as failed too.

#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

namespace tavolin::bench {

// Set by Fail()/Check() and by any case that ended in error.
inline bool& Failed() {
  static bool failed = false;
  return failed;
}

// Ends the case in error (its figures are dropped) and fails the run.
inline void Fail(benchmark::State& state, const char* why) {
  Failed() = true;
  state.SkipWithError(why);
}

// False (and the case failed) when the work was not done.
inline bool Check(benchmark::State& state, bool ok, const char* why) {
  if (!ok) Fail(state, why);
  return ok;
}

// Fails the run outside a case (a closing table that found nothing measured).
inline void FailRun(const char* why) {
  Failed() = true;
  std::fprintf(stderr, "check failed: %s\n", why);
}

// Passes everything on to the reporter the command line chose, noting runs
// that ended in error.
class CheckingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit CheckingReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}
  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.error_occurred) {
        Failed() = true;
        ++errors_;
      }
    shown_->ReportRuns(runs);
  }
  void Finalize() override { shown_->Finalize(); }
  int errors() const { return errors_; }

 private:
  benchmark::BenchmarkReporter* shown_;
  int errors_ = 0;
};

// Runs the cases the command line selects; the exit code: 0 only when at
// least one case ran and none failed.
inline int RunBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CheckingReporter reporter(benchmark::CreateDefaultDisplayReporter());
  const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (ran == 0) FailRun("no case ran");
  if (reporter.errors() > 0) std::fprintf(stderr, "%d case(s) did not do their work\n", reporter.errors());
  return Failed() ? 1 : 0;
}

}  // namespace tavolin::bench
