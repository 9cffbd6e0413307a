// The one table of the dialogs the editor opens: the editor's own are there
// from the start, the program's registration fills every other entry.
#include <gtest/gtest.h>

#include <QStringList>

#include <utility>
#include <vector>

#include "editor/EditorTestUtil.h"
#include "app/RegisterDialogs.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebComponent.h"

using namespace tavolin;

namespace {

// Every single entry of the table by name, and whether it is filled.
std::vector<std::pair<const char*, bool>> entries(const TEditorDialogs& d) {
  return {{"files", bool(d.files)},
          {"templateChooser", bool(d.templateChooser)},
          {"templateSave", bool(d.templateSave)},
          {"importHtml", bool(d.importHtml)},
          {"oldPageFiles", bool(d.oldPageFiles)},
          {"projectFile", bool(d.projectFile)},
          {"projectPage", bool(d.projectPage)},
          {"exportFolder", bool(d.exportFolder)},
          {"publish", bool(d.publish)},
          {"pageSetup", bool(d.pageSetup)},
          {"printPreview", bool(d.printPreview)},
          {"print", bool(d.print)},
          {"properties", bool(d.properties)},
          {"pageProperties", bool(d.pageProperties)},
          {"extraPageHtml", bool(d.extraPageHtml)},
          {"hyperlink", bool(d.hyperlink)},
          {"gridPreferences", bool(d.gridPreferences)},
          {"htmlCode", bool(d.htmlCode)},
          {"hint", bool(d.hint)},
          {"imageLibrary", bool(d.imageLibrary)},
          {"linkStyles", bool(d.linkStyles)},
          {"fillEffects", bool(d.fillEffects)},
          {"alignment", bool(d.alignment)},
          {"size", bool(d.size)},
          {"include", bool(d.include)},
          {"imageRotate", bool(d.imageRotate)},
          {"siteMap", bool(d.siteMap)},
          {"options", bool(d.options)},
          {"about", bool(d.about)}};
}

// The kinds whose insert command fills the new object through a dialog.
constexpr int kInsertedThroughADialog[] = {ckNavBar,    ckIFrame,    ckPaypal,  ckPublishFile, ckGallery,
                                           ckJavaScript, ckRollImage, ckSlideShow, ckArtText,   ckTable};

}  // namespace

TEST(EditorDialogs, TheEditorsOwnDialogsAreThereAndTheOthersWaitForTheProgram) {
  const TEditorDialogs d;
  const QStringList own = {"files",     "importHtml",   "oldPageFiles", "projectFile", "projectPage", "exportFolder",
                           "pageSetup", "printPreview", "print",        "hint",        "alignment",   "size",
                           "include"};
  for (const auto& [name, filled] : entries(d))
    EXPECT_EQ(filled, own.contains(QString::fromLatin1(name))) << name;
  for (int kind = 0; kind < kDialogKinds; ++kind) {
    EXPECT_FALSE(d.editor(kind)) << kind;
    EXPECT_FALSE(d.insert(kind)) << kind;
  }
  // Out of range asks are no dialog, not a crash.
  EXPECT_FALSE(d.editor(-1));
  EXPECT_FALSE(d.insert(kDialogKinds));
}

TEST(EditorDialogs, RegistrationFillsEveryDialogACommandCanOpen) {
  TEditorDialogs d;
  RegisterDialogs(d);
  for (const auto& [name, filled] : entries(d)) EXPECT_TRUE(filled) << name;
  for (const int kind : kInsertedThroughADialog) EXPECT_TRUE(d.insert(kind)) << kind;

  // The window can edit every object kind once the program's dialogs are in.
  test::ScopedEditorDialogs keep;
  EditorDialogs() = TEditorDialogs();
  for (int kind = ckText; kind <= ckGallery; ++kind)
    EXPECT_EQ(TfrmEditMain::CanEditKind(kind), kind == ckImage) << kind;
  RegisterDialogs();
  for (int kind = ckText; kind <= ckGallery; ++kind) EXPECT_TRUE(TfrmEditMain::CanEditKind(kind)) << kind;
}
