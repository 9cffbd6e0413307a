#pragma once
// "&Print...": the design view's page in a print preview, laid out with the
// session's page settings; the user prints from there.

#include <functional>

class QPrintPreviewDialog;

namespace tavolin {

// Answers the preview in place of the user (tests); empty: the dialog runs.
using PrintPreviewRunner = std::function<void(QPrintPreviewDialog* dialog)>;
void SetPrintPreviewRunner(PrintPreviewRunner runner);

}  // namespace tavolin
