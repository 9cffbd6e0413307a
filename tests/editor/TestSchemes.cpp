// The schemes the editor's browsers use, known to the engine before the
// tests' application object exists (see test_main.cpp).
#include "editor/import/ImportScheme.h"

void RegisterTestSchemes() { tavolin::RegisterImportScheme(); }
