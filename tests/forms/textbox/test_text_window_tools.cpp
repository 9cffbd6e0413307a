// Tools of the text-box window: the highlight button's caption, and in the
// table editor the font and size boxes showing the font at the caret (the
// first cell), not whatever the shared window showed before.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QSignalBlocker>
#include <QSpinBox>

#include "forms/TableWindowTestUtil.h"
#include "forms/common/ColorButton.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "forms/textbox/wTableNew.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;

namespace {

struct FontsFixture {
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  FontsFixture() {
    old = setMessageService(std::make_unique<RecordingMessageService>());
    InitPaths();
    ResetSettingsToDefaults();
    QFile::remove(SettingsFileName());
    // The font a new box types in, as an earlier box left it.
    IniFile ini(SettingsFileName());
    ini.WriteString("Editor", "UserFont", "Courier New");
    ini.WriteInteger("Editor", "UserFontSize", 36);
    EXPECT_TRUE(ini.UpdateFile());
    site.NewSite();
  }
  ~FontsFixture() {
    TfrmEditorText::DestroyInstance();
    QFile::remove(SettingsFileName());
    setMessageService(std::move(old));
  }
};

// The boxes against the text style at the caret.
void expectCaretFont(TfrmEditorText& w) {
  const int styleNo = w.rvEditor->GetActualCurTextStyleNo();
  ASSERT_GE(styleNo, 0);
  const TFontInfo* s = w.rvs->TextStyles().Items(styleNo);
  EXPECT_EQ(w.lsSize->currentText(), QString::number(s->Size));
  EXPECT_EQ(w.lsFonts->currentText().compare(s->FontName, Qt::CaseInsensitive), 0)
      << w.lsFonts->currentText().toStdString() << " / " << s->FontName.toStdString();
  EXPECT_NE(w.lsSize->currentText(), "36");
}

TEST(TextWindowTools, TableEditorFontBoxesShowTheFirstCellsFont) {
  FontsFixture f;
  auto made = f.site.GetPageAt(0)->NewComponent(ckTable);
  TXMLWebComponent* c = made.get();
  f.site.GetPageAt(0)->AddComponent(std::move(made));
  bool checked = false;
  // A new table: the window loads an empty box (showing the remembered
  // font), then editing starts in the new table's first cell.
  ASSERT_TRUE(RunTableInsertInWindow(
      nullptr, c,
      [](TfrmTableNew& d) {
        d.SpinEdit_Rows->setValue(2);
        d.SpinEdit_Cols->setValue(2);
        return true;
      },
      [&](TfrmEditorText& w) {
        test::settle();
        expectCaretFont(w);
        checked = true;
        return true;
      }));
  EXPECT_TRUE(checked);

  // Editing it again after another box showed other fonts.
  TfrmEditorText* w = TfrmEditorText::Instance();
  {
    const QSignalBlocker quiet(w->lsSize);
    w->lsSize->setCurrentText("36");
  }
  checked = false;
  WItemComponent item(c->GetId());
  RunTableEditor(nullptr, nullptr, c, &item, [&](TfrmEditorText& window) {
    test::settle();
    expectCaretFont(window);
    checked = true;
    return false;
  });
  EXPECT_TRUE(checked);
}

TEST(TextWindowTools, HighlightButtonCarriesItsCaption) {
  FontsFixture f;
  TfrmEditorText* w = TfrmEditorText::Instance();
  EXPECT_EQ(w->bHighlightText->text(), "&Highlight Text");
  EXPECT_EQ(w->bHighlightText->toolTip(), "Highligh Text");
}

}  // namespace
