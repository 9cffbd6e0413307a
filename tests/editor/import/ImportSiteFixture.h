#pragma once
// A new site in an editor window for tests that look at what a page import
// made: no pause after a failed import, the import's unhurried time, and the
// window's dialogs answered by the test.

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/UnhurriedImport.h"
#include "richtext/textbox/RVTextBoxServices.h"

namespace tavolin::test {

struct ImportSiteFixture : EditorSiteFixture {
  ImportSiteFixture() : EditorSiteFixture("plain.wss") {
    RegisterRichTextBoxServices();
    SetImportFailurePause(0);
    HtmlPageReader::SetLoadTimeout(kUnhurriedLoadMs);
    editor->NewSite();
  }
  ~ImportSiteFixture() { HtmlPageReader::SetLoadTimeout(40000); }
  ScopedEditorDialogs keepDialogs;
};

}  // namespace tavolin::test
