// The OK and Cancel row the dialogs share: each dialog keeps its own
// captions, OK is the default button, OK accepts (where the dialog's own
// checks let it) and Cancel rejects.
#include <gtest/gtest.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "forms/DialogKeys.h"
#include "forms/ModalAnswer.h"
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

namespace tavolin {
namespace {

QDialog* clashingDialog(QWidget* parent) {
  auto* d = new QDialog(parent);
  auto* row = new QHBoxLayout(d);
  row->addWidget(new QPushButton(QStringLiteral("&Apply"), d));
  row->addWidget(new QPushButton(QStringLiteral("&All"), d));
  return d;
}

}  // namespace

// The walk of a dialog's access keys goes on into the dialogs its tool
// buttons open, leaves switches alone, never takes the dialog itself for
// one a button opened when the button opens nothing (it would look at it
// again under the button's name and close it), and counts keys of another
// window it owns (a chooser it keeps) in that window only.
TEST(DialogKeyWalk, ReachesDialogsOfToolButtonsAndOnlyThose) {
  QDialog outer;
  auto* row = new QHBoxLayout(&outer);
  row->addWidget(new QPushButton(QStringLiteral("&OK"), &outer));
  auto* nothing = new QPushButton(QStringLiteral("&Nothing..."), &outer);
  row->addWidget(nothing);
  auto* tool = new QToolButton(&outer);
  tool->setToolTip(QStringLiteral("Gallery"));
  row->addWidget(tool);
  QObject::connect(tool, &QToolButton::clicked, &outer, [&outer] {
    std::unique_ptr<QDialog> d(clashingDialog(&outer));
    d->exec();
  });
  auto* toggle = new QToolButton(&outer);
  toggle->setCheckable(true);
  row->addWidget(toggle);
  QObject::connect(toggle, &QToolButton::clicked, &outer, [&outer] {
    std::unique_ptr<QDialog> d(clashingDialog(&outer));
    d->setWindowTitle(QStringLiteral("switched"));
    d->exec();
  });
  // A window of the dialog's own, not shown: its "&Open" answers there.
  auto* kept = new QDialog(&outer);
  (new QHBoxLayout(kept))->addWidget(new QPushButton(QStringLiteral("&Open"), kept));

  QStringList clashes, opened;
  bool rejectedEarly = false;
  QObject::connect(&outer, &QDialog::rejected, &outer, [&] { rejectedEarly = !opened.contains("outer > Gallery"); });
  test::answerNextDialog<QDialog>([&](QDialog* d) { test::detail::lookAtDialog(d, "outer", clashes, &opened, 0); });
  outer.exec();
  EXPECT_EQ(opened, (QStringList{"outer", "outer > Gallery"}));
  ASSERT_EQ(clashes.size(), 1) << clashes.join("\n").toStdString();
  EXPECT_TRUE(clashes[0].startsWith("outer > Gallery: Alt+A: ")) << clashes[0].toStdString();
  EXPECT_FALSE(rejectedEarly);
}

}  // namespace tavolin
