#pragma once
// Printing the design view's page: the page settings kept for the session.

class QPrinter;

namespace tavolin {

// The printer whose page settings Page Setup keeps for the session.
QPrinter* SessionPrinter();

}  // namespace tavolin
