#include "forms/objects/wEditorSlideShow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/common/AttrUpdate.h"
#include "forms/common/ColorButton.h"
#include "forms/common/wLinkBrowser.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwDataModule.h"

namespace tavolin {

namespace {

const QString kFilter = QStringLiteral(
    "All (*.gif *.png *.jpg *.jpeg);;CompuServe GIF Image (*.gif);;Portable Network Graphics (*.png);;"
    "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");
// What an unset colour shows: white text on an orange band.
constexpr TColor kDefaultTitle = 0xFFFFFF;
constexpr TColor kDefaultBg = 26367;

QIcon swatch(TColor c) {
  QPixmap pm(20, 14);
  pm.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter p(&pm);
  p.fillRect(2, 2, 16, 10, ToQColor(c));
  return QIcon(pm);
}

}  // namespace

TfrmEditorSlideShow::TfrmEditorSlideShow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Flash Slideshow"));
  Tabs = new QTabWidget(this);

  auto* picturesPage = new QWidget(Tabs);
  lstFiles = new QListWidget(picturesPage);
  btnAdd = new QPushButton(QStringLiteral("&Add"), picturesPage);
  btnRemove = new QPushButton(QStringLiteral("&Remove"), picturesPage);
  btnRemoveAll = new QPushButton(QStringLiteral("Re&move All"), picturesPage);
  btnUp = new QPushButton(QStringLiteral("Move Up"), picturesPage);
  btnDown = new QPushButton(QStringLiteral("Move Down"), picturesPage);
  btnLink = new QPushButton(QStringLiteral("&HyperLink"), picturesPage);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {btnAdd, btnRemove, btnRemoveAll, btnUp, btnDown, btnLink}) side->addWidget(b);
  side->addStretch(1);
  auto* pl = new QHBoxLayout(picturesPage);
  pl->addWidget(lstFiles, 1);
  pl->addLayout(side);
  Tabs->addTab(picturesPage, QStringLiteral("Pictures"));

  auto* settingsPage = new QWidget(Tabs);
  chkShowButton = new QCheckBox(QStringLiteral("Show Button"), settingsPage);
  chkShowButton->setChecked(true);
  SpinEdit_Duration = new QSpinBox(settingsPage);
  SpinEdit_Duration->setRange(1, 100);
  SpinEdit_Duration->setValue(5);
  cbbTextPosition = new QComboBox(settingsPage);
  cbbTextPosition->addItems({QStringLiteral("top"), QStringLiteral("bottom")});
  cbbTextPosition->setCurrentIndex(0);
  tbiTextColor = new QToolButton(settingsPage);
  tbiTextColor->setProperty("tag", 1);
  tbiBgColor = new QToolButton(settingsPage);
  tbiBgColor->setProperty("tag", 2);
  colorMenu(tbiTextColor, 1);
  colorMenu(tbiBgColor, 2);
  auto* sl = new QGridLayout(settingsPage);
  sl->addWidget(chkShowButton, 0, 0, 1, 3);
  sl->addWidget(new QLabel(QStringLiteral("Duration: "), settingsPage), 1, 0);
  sl->addWidget(SpinEdit_Duration, 1, 1);
  sl->addWidget(new QLabel(QStringLiteral("sec"), settingsPage), 1, 2);
  sl->addWidget(new QLabel(QStringLiteral("Title Position:"), settingsPage), 2, 0);
  sl->addWidget(cbbTextPosition, 2, 1);
  sl->addWidget(new QLabel(QStringLiteral("Title Color:"), settingsPage), 3, 0);
  sl->addWidget(tbiTextColor, 3, 1);
  sl->addWidget(new QLabel(QStringLiteral("Title Background Color : "), settingsPage), 4, 0);
  sl->addWidget(tbiBgColor, 4, 1);
  sl->setRowStretch(5, 1);
  Tabs->addTab(settingsPage, QStringLiteral("Settings"));

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Tabs, 1);
  layout->addLayout(buttons);

  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
  connect(btnRemoveAll, &QPushButton::clicked, this, [this] { btnRemoveAllClick(); });
  connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(); });
  connect(btnDown, &QPushButton::clicked, this, [this] { btnDownClick(); });
  connect(btnLink, &QPushButton::clicked, this, [this] { btnLinkClick(); });
  connect(lstFiles, &QListWidget::itemDoubleClicked, this, [this] { btnLinkClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  Tabs->setCurrentIndex(0);
  redrawColorButtons();
}

TfrmEditorSlideShow::~TfrmEditorSlideShow() = default;

// ---- colours ----------------------------------------------------------------------------------

void TfrmEditorSlideShow::colorMenu(QToolButton* button, int tag) {
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  const auto set = [this, tag](TColor c) { tag == 1 ? SetTitleColor(c) : SetTitleBgColor(c); };
  menu->addAction(QStringLiteral("Default Color"), this, [set] { set(clNone); });
  for (TColor c : TColorButton::Palette()) menu->addAction(swatch(c), ColorToHtml(c), this, [set, c] { set(c); });
  menu->addAction(QStringLiteral("More Colors .."), this, [this, tag, set] {
    const TColor current = tag == 1 ? titleColor_ : titleBgColor_;
    // An unset colour starts from what "Default Color" shows.
    const TColor start = current != clNone ? current : tag == 1 ? kDefaultTitle : kDefaultBg;
    TColor chosen = start;
    const bool ok = ChooseColor ? ChooseColor(start, &chosen) : GlobalData().SelectColor(start, &chosen, this);
    if (ok) set(chosen);
  });
  button->setMenu(menu);
}

void TfrmEditorSlideShow::SetTitleColor(TColor c) {
  titleColor_ = c;
  redrawColorButtons();
}

void TfrmEditorSlideShow::SetTitleBgColor(TColor c) {
  titleBgColor_ = c;
  redrawColorButtons();
}

void TfrmEditorSlideShow::redrawColorButtons() {
  tbiTextColor->setIcon(swatch(titleColor_ == clNone ? kDefaultTitle : titleColor_));
  tbiBgColor->setIcon(swatch(titleBgColor_ == clNone ? kDefaultBg : titleBgColor_));
}

// ---- load and save ----------------------------------------------------------------------------

void TfrmEditorSlideShow::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return;
  links_ = SplitCommaText(c->GetAttr(QStringLiteral("links")));
  titles_ = SplitCommaText(c->GetAttr(QStringLiteral("titles")));
  files_ = SplitCommaText(c->GetAttr(QStringLiteral("files")));
  // The three lists change together: a file with fewer links or titles
  // than pictures gets empty ones.
  for (QStringList* l : {&links_, &titles_}) {
    while (l->size() < files_.size()) l->append(QString());
    while (l->size() > files_.size()) l->removeLast();
  }
  chkShowButton->setChecked(c->GetAttr(QStringLiteral("showbutton")) != QLatin1String("0"));
  SpinEdit_Duration->setValue(c->GetAttrInt(QStringLiteral("duration")));
  cbbTextPosition->setCurrentIndex(c->GetAttrInt(QStringLiteral("titleposition")) == 1 ? 1 : 0);
  const QString title = c->GetAttr(QStringLiteral("titlecolor"));
  const QString bg = c->GetAttr(QStringLiteral("titlebgcolor"));
  titleColor_ = title.isEmpty() ? clNone : HtmlToColor(title);
  titleBgColor_ = bg.isEmpty() ? clNone : HtmlToColor(bg);
  redrawColorButtons();
  fillList(files_.isEmpty() ? -1 : 0);
}

bool TfrmEditorSlideShow::SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) {
  if (!component) return false;
  TAttrUpdater u(component, list, write);
  u.UpdateAttr(QStringLiteral("files"), JoinCommaText(files_));
  u.UpdateAttr(QStringLiteral("links"), JoinCommaText(links_));
  u.UpdateAttr(QStringLiteral("titles"), JoinCommaText(titles_));
  u.UpdateBool(QStringLiteral("showbutton"), chkShowButton->isChecked());
  u.UpdateInt(QStringLiteral("duration"), SpinEdit_Duration->value());
  u.UpdateInt(QStringLiteral("titleposition"), cbbTextPosition->currentIndex() == 1 ? 1 : 0);
  u.UpdateColor(QStringLiteral("titlecolor"), titleColor_);
  u.UpdateColor(QStringLiteral("titlebgcolor"), titleBgColor_);
  u.UpdateAttr(QStringLiteral("previewfile"), files_.isEmpty() ? QString() : files_.first());
  if (!list) {
    int w = 300, h = 200;
    if (!files_.isEmpty() && !GetPictureSize(files_.first(), w, h)) w = h = 50;
    u.UpdateInt(QStringLiteral("width"), w);
    u.UpdateInt(QStringLiteral("height"), h);
  }
  return AttributeListHas(list, QStringLiteral("files"));
}

// ---- the list ---------------------------------------------------------------------------------

void TfrmEditorSlideShow::fillList(int select) {
  lstFiles->clear();
  lstFiles->addItems(files_);
  if (select >= 0 && select < files_.size()) lstFiles->setCurrentRow(select);
}

void TfrmEditorSlideShow::btnAddClick() {
  const QStringList chosen =
      ChooseFiles ? ChooseFiles(ImagePath, kFilter) : QFileDialog::getOpenFileNames(this, QString(), ImagePath, kFilter);
  if (chosen.isEmpty()) return;
  ImagePath = IncludeTrailingSlash(QFileInfo(chosen.first()).absolutePath());
  for (const QString& file : chosen) {
    files_ << file;
    links_ << QString();
    titles_ << QString();
    lstFiles->addItem(file);
  }
}

void TfrmEditorSlideShow::btnRemoveClick() {
  const int i = lstFiles->currentRow();
  if (i < 0 || i >= files_.size()) return;
  for (QStringList* l : {&files_, &links_, &titles_}) l->removeAt(i);
  fillList(std::min(i, int(files_.size()) - 1));
}

void TfrmEditorSlideShow::btnRemoveAllClick() {
  files_.clear();
  links_.clear();
  titles_.clear();
  lstFiles->clear();
}

void TfrmEditorSlideShow::btnUpClick() {
  const int i = lstFiles->currentRow();
  if (i <= 0 || i >= files_.size()) return;
  for (QStringList* l : {&files_, &links_, &titles_}) l->swapItemsAt(i, i - 1);
  fillList(i - 1);
}

void TfrmEditorSlideShow::btnDownClick() {
  const int i = lstFiles->currentRow();
  if (i < 0 || i + 1 >= files_.size()) return;
  for (QStringList* l : {&files_, &links_, &titles_}) l->swapItemsAt(i, i + 1);
  fillList(i + 1);
}

void TfrmEditorSlideShow::btnLinkClick() {
  const int i = lstFiles->currentRow();
  if (i < 0 || i >= files_.size()) return;
  QString url = links_[i], title = titles_[i];
  bool ok = false;
  if (EditLink) {
    ok = EditLink(url, title);
  } else {
    TfrmBrowseLink dialog(this);
    dialog.SetStyleVisible(false);
    dialog.SetLinkUrl(url);
    dialog.SetLinkTitle(title);
    ok = dialog.exec() == QDialog::Accepted;
    url = dialog.GetLinkUrl();
    title = dialog.GetLinkTitle();
  }
  if (!ok) return;
  links_[i] = url;
  titles_[i] = title;
}

void TfrmEditorSlideShow::btnOKClick() {
  if (files_.isEmpty()) return;  // a show needs a picture
  accept();
}

// ---- runners ----------------------------------------------------------------------------------

namespace {
bool runShow(TfrmEditorSlideShow& dialog, const std::function<bool(TfrmEditorSlideShow&)>& exec) {
  if (!exec) return dialog.exec() == QDialog::Accepted;
  if (!exec(dialog)) return false;
  dialog.btnOKClick();
  return dialog.result() == QDialog::Accepted;
}
}  // namespace

bool RunSlideShowInsertDialog(QWidget* parent, TXMLWebComponent* component,
                              const std::function<bool(TfrmEditorSlideShow&)>& exec) {
  if (!component) return false;
  TfrmEditorSlideShow dialog(parent);
  if (!runShow(dialog, exec)) return false;
  dialog.SaveToComponent(component, nullptr, true);
  return true;
}

bool RunSlideShowEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                            const std::function<bool(TfrmEditorSlideShow&)>& exec) {
  if (!page || !component || !item) return false;
  TfrmEditorSlideShow dialog(parent);
  dialog.LoadFromComponent(component);
  if (!runShow(dialog, exec)) return false;
  if (dialog.SaveToComponent(component, &item->Items, false)) item->FilesChanged = true;
  return true;
}

}  // namespace tavolin
