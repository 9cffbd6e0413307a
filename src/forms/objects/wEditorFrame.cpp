/*
 * Edits an inline frame object: the General tab picks what the frame shows, a page of the site
 * chosen by name or a typed file or address, plus scroll-bar and border settings; the Customize
 * tab sets two scroll pictures for the current direction. The real state is frameType_, vertical_
 * and images_[4], and SetFrameType, SetDirection and chkEnableScrollClick keep the widgets in step
 * with it. SetPage must fill the page list before LoadFromComponent or SetSource can match a
 * stored page id. SaveToComponent writes everything back through TAttrUpdater and reports whether
 * the object's files changed.
 */
#include "forms/objects/wEditorFrame.h"

#include "forms/objects/DialogFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/common/AttrUpdate.h"
#include "forms/common/DialogButtons.h"
#include "forms/objects/ObjectDialogRun.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"

namespace tavolin {

namespace {

const QString kHtmlFilter = QStringLiteral("Html Files (*.htm *.html);;All Files (*)");
const QString kPictureFilter = QStringLiteral("Pictures (*.gif *.png *.jpg *.jpeg *.bmp);;All Files (*)");

// 20 x 20 unless the file is a readable picture.
QSize scrollImageSize(const QString& name) {
  int w = 0, h = 0;
  // A 16 x 32 picture returns QSize(16, 32); an empty box, a missing file or one whose size
  // GetPictureSize cannot read falls through to the line below.
  const QString file = DialogReadableFile(name);
  if (!file.isEmpty() && GetPictureSize(file, w, h)) return QSize(w, h);
  return QSize(20, 20);
}

}  // namespace

TfrmEditorFrame::TfrmEditorFrame(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("iFrame"));
  // Two tabs are added in this order, General then Customize, so tab 0 is General.
  pgc1 = new QTabWidget(this);

  auto* general = new QWidget;
  auto* source = new QGroupBox(QStringLiteral(" Source URL "), general);
  rbInternal = new QRadioButton(QStringLiteral("Internal Page:"), source);
  cbInnerPageList = new QComboBox(source);
  rbExternal = new QRadioButton(QStringLiteral("External File or Web URL:"), source);
  EditFilePath = new QLineEdit(source);
  btnFile = new QPushButton(QStringLiteral("&Browse..."), source);
  auto* sl = new QGridLayout(source);
  sl->addWidget(rbInternal, 0, 0);
  sl->addWidget(cbInnerPageList, 0, 1, 1, 2);
  sl->addWidget(rbExternal, 1, 0);
  sl->addWidget(EditFilePath, 1, 1);
  sl->addWidget(btnFile, 1, 2);
  auto* params = new QGroupBox(QStringLiteral(" Parameters "), general);
  cbbScrolling = new QComboBox(params);
  cbbScrolling->addItems({QStringLiteral("auto"), QStringLiteral("no"), QStringLiteral("yes")});
  cbbFrameBorder = new QComboBox(params);
  cbbFrameBorder->addItems({QStringLiteral("no"), QStringLiteral("yes")});
  auto* pl = new QFormLayout(params);
  pl->addRow(QStringLiteral("Show Scroll Bar: "), cbbScrolling);
  pl->addRow(QStringLiteral("Show Frame Border:"), cbbFrameBorder);
  auto* gl = new QVBoxLayout(general);
  gl->addWidget(source);
  gl->addWidget(params);
  gl->addStretch(1);
  pgc1->addTab(general, QStringLiteral("General"));

  auto* custom = new QWidget;
  chkEnableScroll = new QCheckBox(
      QStringLiteral("Use custom images to scroll the embedded page as the mouse moves over them."), custom);
  grpDirection = new QGroupBox(QStringLiteral("Direction : "), custom);
  rb1 = new QRadioButton(QStringLiteral("Vertical"), grpDirection);
  rb2 = new QRadioButton(QStringLiteral("Horizontal"), grpDirection);
  rb1->setChecked(true);
  auto* dl = new QHBoxLayout(grpDirection);
  dl->addWidget(rb1);
  dl->addWidget(rb2);
  lblImage1 = new QLabel(custom);
  lblImage2 = new QLabel(custom);
  // Only the Browse buttons choose the pictures.
  EditImage1 = new QLineEdit(custom);
  EditImage2 = new QLineEdit(custom);
  EditImage1->setReadOnly(true);
  EditImage2->setReadOnly(true);
  btnImage1 = new QPushButton(QStringLiteral("Browse..."), custom);
  btnImage2 = new QPushButton(QStringLiteral("Browse..."), custom);
  auto* cl = new QGridLayout(custom);
  cl->addWidget(chkEnableScroll, 0, 0, 1, 3);
  cl->addWidget(grpDirection, 1, 0, 1, 3);
  cl->addWidget(lblImage1, 2, 0);
  cl->addWidget(EditImage1, 2, 1);
  cl->addWidget(btnImage1, 2, 2);
  cl->addWidget(lblImage2, 3, 0);
  cl->addWidget(EditImage2, 3, 1);
  cl->addWidget(btnImage2, 3, 2);
  cl->setRowStretch(4, 1);
  pgc1->addTab(custom, QStringLiteral("Customize"));

  auto* buttons = NewOkCancelRow(QStringLiteral("&OK"), QStringLiteral("&Cancel"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgc1, 1);
  layout->addLayout(buttons);
  resize(461, 331);

  // Clicks go through SetFrameType and SetDirection, so the stored state and the enabled widgets
  // change together; the radio buttons are never the state themselves.
  connect(rbInternal, &QRadioButton::clicked, this, [this] { SetFrameType(0); });
  connect(rbExternal, &QRadioButton::clicked, this, [this] { SetFrameType(1); });
  connect(btnFile, &QPushButton::clicked, this, [this] {
    // An empty start folder leaves the folder to the file dialog; a cancelled choice returns ""
    // and keeps the typed path.
    const QString file = chooseFile(QString(), kHtmlFilter);
    if (!file.isEmpty()) EditFilePath->setText(file);
  });
  connect(rb1, &QRadioButton::clicked, this, [this] { SetDirection(true); });
  connect(rb2, &QRadioButton::clicked, this, [this] { SetDirection(false); });
  // toggled also fires when LoadFromComponent checks the box from code, so the Customize widgets
  // follow stored settings as well as clicks.
  connect(chkEnableScroll, &QCheckBox::toggled, this, [this] { chkEnableScrollClick(); });
  connect(btnImage1, &QPushButton::clicked, this, [this] { BrowseImage(0); });
  connect(btnImage2, &QPushButton::clicked, this, [this] { BrowseImage(1); });

  // frameType_ starts at -1, so this first call passes SetFrameType's same-value check and enables
  // the external-file widgets; a new frame defaults to a file or address.
  SetFrameType(1);
  // Index 1 is "yes" for the border and index 2 is "yes" for scrolling, following the item order
  // above.
  cbbFrameBorder->setCurrentIndex(1);
  cbbScrolling->setCurrentIndex(2);
  // With images_ still empty, this fills the up and down slots with the default arrow pictures.
  SetDirection(true);
  // The box starts unchecked and no toggled signal has fired yet, so this call disables the
  // Customize controls explicitly.
  chkEnableScrollClick();
  pgc1->setCurrentIndex(0);
}

TfrmEditorFrame::~TfrmEditorFrame() = default;

QString TfrmEditorFrame::chooseFile(const QString& start, const QString& filter) {
  // A set ChooseFile replaces the real dialog, so tests can answer without a window.
  if (ChooseFile) return ChooseFile(start, filter);
  return QFileDialog::getOpenFileName(this, QString(), start, filter);
}

void TfrmEditorFrame::SetPage(TXMLWebPage* page) {
  page_ = page;
  cbInnerPageList->clear();
  // The list comes from the page's own site, or from CurrentSite when there is no page or the page
  // has no site; with neither, the list stays empty and every internal source reads as "".
  const TXMLWebSite* site = page ? page->GetSite() : nullptr;
  if (!site) site = CurrentSite;
  if (!site) return;
  for (int i = 0; i < site->GetPageCount(); ++i) {
    const TXMLWebPage* p = site->GetPage(i);
    // The page holding the frame is left out, compared by id, so a frame cannot show its own page.
    if (p && (!page || p->GetId() != page->GetId())) cbInnerPageList->addItem(p->GetName());
  }
  // No entry is preselected; SetSource picks one later from a stored page id.
  cbInnerPageList->setCurrentIndex(-1);
}

void TfrmEditorFrame::SetFrameType(int type) {
  // Any value but 0 counts as 1, so 7 or -1 select an external file.
  type = type == 0 ? 0 : 1;
  // The same type again changes nothing, and the widgets keep their state.
  if (type == frameType_) return;
  frameType_ = type;
  (type == 0 ? rbInternal : rbExternal)->setChecked(true);
  cbInnerPageList->setEnabled(type == 0);
  EditFilePath->setEnabled(type == 1);
  btnFile->setEnabled(type == 1);
}

void TfrmEditorFrame::SetDirection(bool vertical) {
  vertical_ = vertical;
  (vertical ? rb1 : rb2)->setChecked(true);
  // images_ holds up, down, left and right in that order: vertical uses slots 0 and 1, horizontal
  // uses slots 2 and 3, and defaults[] follows the same order.
  const int first = vertical ? 0 : 2;
  static const char* const defaults[] = {"arrow_up.gif", "arrow_down.gif", "arrow_left.gif", "arrow_right.gif"};
  // Only empty slots take a default, so stored or browsed pictures survive a change of direction;
  // switching to horizontal with slot 2 empty sets it to ComponentFolder plus arrow_left.gif.
  for (int i = first; i < first + 2; ++i)
    if (images_[i].isEmpty()) images_[i] = ComponentFolder + QLatin1String(defaults[i]);
  lblImage1->setText(vertical ? QStringLiteral("Up image:") : QStringLiteral("Left image:"));
  lblImage2->setText(vertical ? QStringLiteral("Down image:") : QStringLiteral("Right image:"));
  EditImage1->setText(images_[first]);
  EditImage2->setText(images_[first + 1]);
}

void TfrmEditorFrame::chkEnableScrollClick() {
  const bool on = chkEnableScroll->isChecked();
  // Every Customize control except the checkbox follows it, so the box can always turn scrolling
  // back on.
  for (QWidget* w : std::initializer_list<QWidget*>{grpDirection, rb1, rb2, lblImage1, lblImage2, EditImage1,
                                                    EditImage2, btnImage1, btnImage2})
    w->setEnabled(on);
}

void TfrmEditorFrame::BrowseImage(int box) {
  QLineEdit* edit = box == 0 ? EditImage1 : EditImage2;
  // The file dialog opens in the folder of the picture already in the box, or in ImagePath when
  // the box is empty.
  const QString start = edit->text().isEmpty() ? ImagePath : QFileInfo(edit->text()).absolutePath();
  const QString file = chooseFile(start, kPictureFilter);
  if (file.isEmpty()) return;
  edit->setText(file);
  // The slot comes from the direction at that moment: box 1 while horizontal writes slot 3, the
  // right picture.
  images_[(vertical_ ? 0 : 2) + (box == 0 ? 0 : 1)] = file;
}

void TfrmEditorFrame::SetSource(const QString& value) {
  // Internal frames store a page id, which is looked up in the same site SetPage listed and then
  // shown by name. An unknown id, or a page missing from the list, clears the selection. The
  // branch follows frameType_, so the type must be set before the source.
  if (frameType_ == 0) {
    const TXMLWebSite* site = page_ && page_->GetSite() ? page_->GetSite() : CurrentSite;
    const TXMLWebPage* p = site ? site->FindPageById(value) : nullptr;
    cbInnerPageList->setCurrentIndex(p ? cbInnerPageList->findText(p->GetName(), Qt::MatchExactly) : -1);
  } else {
    EditFilePath->setText(value);
  }
}

QString TfrmEditorFrame::GetSource() const {
  if (frameType_ == 0) {
    const TXMLWebSite* site = page_ && page_->GetSite() ? page_->GetSite() : CurrentSite;
    // The shown name is mapped back to an id with FindPageByName; with nothing selected or no
    // site, the source is "".
    const TXMLWebPage* p =
        site && cbInnerPageList->currentIndex() >= 0 ? site->FindPageByName(cbInnerPageList->currentText()) : nullptr;
    return p ? p->GetId() : QString();
  }
  return EditFilePath->text();
}

void TfrmEditorFrame::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return;
  // Pictures come first because SetDirection below fills only empty slots, so stored pictures are
  // kept and missing ones get defaults.
  for (int i = 0; i < 4; ++i) images_[i] = c->GetAttr(QStringLiteral("image") + QString::number(i + 1));
  chkEnableScroll->setChecked(c->GetAttrInt(QStringLiteral("auto")) != 0);
  chkEnableScrollClick();
  // A direction of 1 means vertical; any other value means horizontal.
  SetDirection(c->GetAttrInt(QStringLiteral("direction")) == 1);
  // A stored text other than auto, no or yes makes findText return -1 and leaves nothing selected.
  cbbScrolling->setCurrentIndex(cbbScrolling->findText(c->GetAttr(QStringLiteral("scroll")), Qt::MatchExactly));
  const int border = c->GetAttrInt(QStringLiteral("frameborder"));
  // A border index outside 0..1 likewise leaves nothing selected.
  cbbFrameBorder->setCurrentIndex(border >= 0 && border < cbbFrameBorder->count() ? border : -1);
  // The type is set before the source because SetSource reads frameType_.
  SetFrameType(c->GetAttrInt(QStringLiteral("frametype")));
  SetSource(c->GetAttr(QStringLiteral("src")));
}

bool TfrmEditorFrame::SaveToComponent(TXMLWebComponent* c, TAttributeList* list, bool write) {
  if (!c) return false;
  TAttrUpdater u(c, list, write);
  bool result = false;
  // The change count is reset here and again before src, so each test of Changes() below sees only
  // its own updates.
  u.ResetChanges();
  for (int i = 0; i < 4; ++i) u.UpdateAttr(QStringLiteral("image") + QString::number(i + 1), images_[i]);
  if (chkEnableScroll->isChecked()) {
    // While custom scrolling is on, any changed picture attribute makes the result true.
    if (u.Changes() > 0) result = true;
    const QSize a = scrollImageSize(EditImage1->text()), b = scrollImageSize(EditImage2->text());
    // The scroll area fits the larger picture in each direction: pictures of 16 x 32 and 24 x 24
    // give swidth 24 and sheight 32.
    u.UpdateInt(QStringLiteral("swidth"), std::max(a.width(), b.width()));
    u.UpdateInt(QStringLiteral("sheight"), std::max(a.height(), b.height()));
  }
  u.UpdateBool(QStringLiteral("auto"), chkEnableScroll->isChecked());
  u.UpdateInt(QStringLiteral("direction"), vertical_ ? 1 : 0);
  u.UpdateAttr(QStringLiteral("scroll"), cbbScrolling->currentText());
  u.UpdateInt(QStringLiteral("frameborder"), cbbFrameBorder->currentIndex());
  u.UpdateInt(QStringLiteral("frametype"), frameType_);
  // Changes to the settings above are not counted; only the source decides the rest of the result.
  u.ResetChanges();
  const QString source = GetSource();
  u.UpdateAttr(QStringLiteral("src"), source);
  // A changed source counts only for an external frame whose text names an existing local file; a
  // web address or an internal page id never does.
  if (u.Changes() > 0 && frameType_ == 1 && QFileInfo(source).isFile()) result = true;
  return result;
}

bool RunFrameInsertDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                          const std::function<bool(TfrmEditorFrame&)>& exec) {
  // Without a page or an object, no dialog is shown and nothing changes.
  if (!page || !component) return false;
  TfrmEditorFrame dialog(parent);
  // SetPage fills the page list before the run, so a stored source can be matched.
  dialog.SetPage(page);
  return RunObjectInsert(dialog, component, exec);
}

bool RunFrameEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                        const std::function<bool(TfrmEditorFrame&)>& exec) {
  if (!page || !component || !item) return false;
  TfrmEditorFrame dialog(parent);
  dialog.SetPage(page);
  return RunObjectEdit(dialog, component, item, exec);
}

}  // namespace tavolin
