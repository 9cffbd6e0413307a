#pragma once
// How much text the layout measured: for tests and benchmarks that check
// that laying out a line measures about that line, not the rest of its run.

namespace tavolin {

// The characters measured whole so far, on all threads: each distinct piece
// once per font, however often it is asked for.
long long RVMeasuredCharacters();

}  // namespace tavolin
