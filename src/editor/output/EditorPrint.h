#pragma once
// Printing the design view's page: the page settings kept for the session.

class QPrinter;

namespace tavolin {

// The printer whose page settings Page Setup keeps for the session.
QPrinter* SessionPrinter();

// How long Print waits for the page's content and pictures before it lays
// the page out with what has come (10 seconds; tests give a busy machine
// longer). 0 or less: the program's own.
void SetPrintWaitLimit(int milliseconds);

}  // namespace tavolin
