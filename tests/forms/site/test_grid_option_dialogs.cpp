/*
 * Checks that the grid settings and options dialogs, reached through the editor's menu actions,
 * change the global settings only on OK. The fixture swaps the editor's dialog factories for ones
 * that run the real dialogs with the test's callback, stored in grid or options, and opens a site
 * in an editor. Each callback clicks OK or Cancel and returns whether the dialog was accepted.
 */
#include "forms/site/wOption.h"
#include "forms/site/wSettingGrid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "forms/SiteDialogTestUtil.h"
#include "editor/window/EditorDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

namespace tavolin {
namespace {

using test::EditorSiteFixture;

struct GridOptionTest : ::testing::Test {
  std::function<bool(TfrmSettingGrid&)> grid;
  std::function<bool(TfrmOption&)> options;
  // Installed for the fixture's lifetime; each factory calls whichever callback the test has
  // stored at that moment.
  test::ScopedEditorDialogs dialogs{[this](TEditorDialogs& r) {
    r.gridPreferences = [this](QWidget* parent, bool* changed, bool* show) {
      return RunGridSettingsDialog(parent, changed, show, grid);
    };
    r.options = [this](QWidget* parent) { return RunOptionsDialog(parent, options); };
  }};
  EditorSiteFixture f{"plain.wss"};
};

TEST_F(GridOptionTest, GridSettingsReachTheSettingsAndTheCommands) {
  ASSERT_FALSE(ShowGrid);
  // Removed first, so the later exists check proves the dialog made the picture.
  QFile::remove(GridPictureFile);
  grid = [](TfrmSettingGrid& d) {
    // Size and colour follow "Display Grid".
    EXPECT_FALSE(d.SpinEdit_GridSize->isEnabled());
    d.cbShowGrid->setChecked(true);
    EXPECT_TRUE(d.SpinEdit_GridSize->isEnabled());
    EXPECT_TRUE(d.tbiGridColor->isEnabled());
    d.SpinEdit_GridSize->setValue(30);
    d.cbSnaptoGrid->setChecked(true);
    d.cbShowGuide->setChecked(true);
    d.EditWidth->setText("1024");
    d.EditHeight->setText("abc");
    d.btnOK->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("actGridPref")->trigger();
  EXPECT_TRUE(ShowGrid);
  EXPECT_TRUE(SnapToGrid);
  EXPECT_TRUE(ShowGuide);
  EXPECT_EQ(GridSize, 30);
  EXPECT_EQ(GuideWidth, 1024);
  EXPECT_EQ(GuideHeight, 600);  // not a number: kept
  // The new grid size caused the grid picture to be written.
  EXPECT_TRUE(QFile::exists(GridPictureFile));
  EXPECT_TRUE(f.editor->action("actShowGrid")->isChecked());
  EXPECT_TRUE(f.editor->action("actSnapToGrid")->isChecked());
  EXPECT_TRUE(f.editor->action("actGuideBorder")->isChecked());
  // The guide element appears in the design document once the view has loaded.
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  EXPECT_NE(f.doc->getElementById("Guide"), nullptr);
}

TEST_F(GridOptionTest, CancelChangesNoSetting) {
  grid = [](TfrmSettingGrid& d) {
    d.cbShowGrid->setChecked(true);
    d.SpinEdit_GridSize->setValue(40);
    d.cbShowGuide->setChecked(true);
    d.btnCancel->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("actGridPref")->trigger();
  EXPECT_FALSE(ShowGrid);
  EXPECT_FALSE(ShowGuide);
  // 20 is the size before the dialog opened; Cancel kept it.
  EXPECT_EQ(GridSize, 20);
  EXPECT_FALSE(f.editor->action("actShowGrid")->isChecked());
}

TEST_F(GridOptionTest, GridPictureIsMadeOnlyWhenSizeOrColourChange) {
  struct Case {
    const char* what;
    std::function<void(TfrmSettingGrid&)> change;
    bool gridChanged;
    TColor stored;
  };
  const TColor red = HtmlToColor("#FF0000");
  // The cases run in order and share GridColor, where clNone means silver. It therefore changes
  // nothing while silver is stored, and changes the grid back after red. Only a real colour change
  // sets changed and writes the picture.
  const Case cases[] = {
      {"guide only", [](TfrmSettingGrid& d) { d.EditWidth->setText("900"); }, false, clSilver},
      {"default colour when silver", [](TfrmSettingGrid& d) { d.SetGridColor(clNone); }, false, clSilver},
      {"red", [red](TfrmSettingGrid& d) { d.SetGridColor(red); }, true, red},
      {"default colour when red", [](TfrmSettingGrid& d) { d.SetGridColor(clNone); }, true, clSilver},
  };
  for (const Case& c : cases) {
    QFile::remove(GridPictureFile);
    bool changed = false, show = false;
    ASSERT_TRUE(RunGridSettingsDialog(nullptr, &changed, &show, [&](TfrmSettingGrid& d) {
      c.change(d);
      d.btnOK->click();
      return true;
    })) << c.what;
    EXPECT_EQ(changed, c.gridChanged) << c.what;
    EXPECT_EQ(GridColor, c.stored) << c.what;
    EXPECT_EQ(QFile::exists(GridPictureFile), c.gridChanged) << c.what;
  }
}

TEST_F(GridOptionTest, EditMenuShowsTheCommandAsSettings) {
  QMenu* edit = nullptr;
  for (QAction* a : f.editor->menuBar()->actions())
    if (a->text() == "&Edit") edit = a->menu();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->actions().last()->text(), "Settings...");
  EXPECT_EQ(f.editor->action("actGridPref")->text(), "Grid &Preferences...");
  QMenu* tools = f.editor->menuBar()->findChild<QMenu*>("mTools");
  ASSERT_NE(tools, nullptr);
  QStringList captions;
  for (QAction* a : tools->actions()) captions << (a->isSeparator() ? "-" : a->text());
  // The grid command is not in the Tools menu, which holds only the sitemap and options.
  EXPECT_EQ(captions, QStringList({"Sitemap...", "-", "Options..."}));
}

TEST_F(GridOptionTest, OptionsStoreTheirSettingsOnOkOnly) {
  // External CSS starts off, shown by InlineCss being true.
  ASSERT_TRUE(InlineCss);
  options = [](TfrmOption& d) {
    EXPECT_FALSE(d.chkExternalCss->isChecked());
    d.chkExternalCss->setChecked(true);
    d.chkUsePng->setChecked(true);
    d.chkSaveAll->setChecked(true);
    d.btnCancel->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("mOptions")->trigger();
  // Cancel leaves all four settings as they were.
  EXPECT_TRUE(InlineCss);
  EXPECT_FALSE(UsePng);
  EXPECT_FALSE(SaveRelative);
  EXPECT_EQ(PictureExt, ".gif");

  options = [](TfrmOption& d) {
    d.chkExternalCss->setChecked(true);
    d.chkUsePng->setChecked(true);
    d.chkSaveAll->setChecked(true);
    d.btnOK->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("mOptions")->trigger();
  // OK turns external CSS on, which clears InlineCss, and turning PNG on switches the picture
  // extension.
  EXPECT_FALSE(InlineCss);
  EXPECT_TRUE(UsePng);
  EXPECT_TRUE(SaveRelative);
  EXPECT_EQ(PictureExt, ".png");
}

}  // namespace
}  // namespace tavolin
