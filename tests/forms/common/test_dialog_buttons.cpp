// The OK and Cancel row the dialogs share: each dialog keeps its own
// captions, OK is the default button, OK accepts (where the dialog's own
// checks let it) and Cancel rejects.
#include <gtest/gtest.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "forms/common/DialogButtons.h"
#include "forms/objects/wArtTextSelect.h"
#include "forms/objects/wComProperty.h"
#include "forms/site/wCssEditor.h"
#include "forms/site/wCssEditorItem.h"
#include "forms/objects/wEditorFrame.h"
#include "forms/objects/wEditorPhotoGallery.h"
#include "forms/objects/wEditorSlideShow.h"
#include "forms/objects/wShapeFillEffect.h"
#include "forms/objects/wEditorHtmlCode.h"
#include "forms/objects/wEditorParams.h"
#include "forms/objects/wImageRotate.h"
#include "forms/objects/wNavbarTemplate.h"
#include "forms/site/wOption.h"
#include "forms/site/wSettingGrid.h"
#include "forms/site/wTemplateSave.h"
#include "forms/site/wTemplateSelect.h"
#include "forms/textbox/wEditorListStyle.h"
#include "forms/textbox/wTableProp.h"

namespace tavolin {
namespace {

struct Made {
  std::unique_ptr<QDialog> dialog;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

template <typename T>
Made make() {
  auto d = std::make_unique<T>();
  Made m;
  m.ok = d->btnOK;
  m.cancel = d->btnCancel;
  m.dialog = std::move(d);
  return m;
}

TEST(DialogButtons, EveryDialogsRowKeepsItsCaptionsDefaultAndAnswers) {
  struct Case {
    const char* name;
    std::function<Made()> build;
    const char* okText;
    const char* cancelText;
    // What OK leaves: accepted, or -1 where the dialog stays open until
    // something is chosen.
    int okResult = QDialog::Accepted;
  };
  const Case cases[] = {
      {"helper", [] {
         Made m;
         m.dialog = std::make_unique<QDialog>();
         auto* layout = new QVBoxLayout(m.dialog.get());
         layout->addLayout(NewOkCancelRow(*m.dialog, m.ok, m.cancel, "&Insert", "&Close"));
         return m;
       }, "&Insert", "&Close"},
      {"helper whose OK takes the dialog's own step", [] {
         Made m;
         m.dialog = std::make_unique<QDialog>();
         QDialog* d = m.dialog.get();
         auto* layout = new QVBoxLayout(d);
         layout->addLayout(NewOkCancelRow(*d, m.ok, m.cancel, "OK", "Cancel", [d] { d->setResult(7); }));
         return m;
       }, "OK", "Cancel", 7},
      {"fixed-size helper", [] {
         Made m;
         m.dialog = std::make_unique<QDialog>();
         auto* layout = new QVBoxLayout(m.dialog.get());
         AddOkCancelButtons(*m.dialog, *layout, m.ok, m.cancel, "&OK", "&Cancel");
         EXPECT_EQ(layout->sizeConstraint(), QLayout::SetFixedSize);
         return m;
       }, "&OK", "&Cancel"},
      {"art text", make<TfrmArtTextSelector>, "OK", "Cancel"},
      {"object properties", make<TfrmComProperty>, "&OK", "&Cancel"},
      {"link styles", make<TfrmCssEditor>, "OK", "Cancel"},
      {"link style", make<TfrmCssEditorItem>, "OK", "Cancel"},
      {"list style", make<TfrmEditorListStyle>, "&OK", "&Cancel"},
      {"table properties", make<TfrmTableProperty>, "OK", "Cancel"},
      {"fill effects", make<TfrmFillShape>, "&OK", "&Cancel"},
      // OK wants a picture.
      {"photo gallery, no picture", make<TfrmEditorGallery>, "OK", "Cancel", -1},
      {"slide show, no picture", make<TfrmEditorSlideShow>, "OK", "Cancel", -1},
      {"inline frame", make<TfrmEditorFrame>, "&OK", "&Cancel"},
      {"html code", make<TfrmEditorHtmlCode>, "&OK", "&Cancel"},
      {"parameter", make<TfrmAddParam>, "OK", "Cancel"},
      {"rotate", make<TfrmImageRotate>, "OK", "Cancel"},
      {"navigation bar template", make<TfrmSelectNav>, "OK", "Cancel"},
      {"options", make<TfrmOption>, "OK", "Cancel"},
      {"grid", make<TfrmSettingGrid>, "OK", "Cancel"},
      {"template save", [] {
         // OK wants a template name.
         Made m = make<TfrmTemplateSave>();
         static_cast<TfrmTemplateSave*>(m.dialog.get())->EditFileName->setText("fresh");
         return m;
       }, "OK", "Cancel"},
      {"template select, nothing chosen", [] {
         Made m = make<TfrmTemplateSelect>();
         static_cast<TfrmTemplateSelect*>(m.dialog.get())->ThumbListView->clearSelection();
         return m;
       }, "OK", "Cancel", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool pressOk : {true, false}) {
      Made m = c.build();
      ASSERT_TRUE(m.ok && m.cancel);
      EXPECT_EQ(m.ok->text(), QString::fromUtf8(c.okText));
      EXPECT_EQ(m.cancel->text(), QString::fromUtf8(c.cancelText));
      EXPECT_TRUE(m.ok->isDefault());
      EXPECT_FALSE(m.cancel->isDefault());
      m.dialog->setResult(-1);
      (pressOk ? m.ok : m.cancel)->click();
      EXPECT_EQ(m.dialog->result(), pressOk ? c.okResult : int(QDialog::Rejected));
    }
  }
}

}  // namespace
}  // namespace tavolin
