/*
 * Runs the "Flash Slideshow" dialog. The Pictures tab lists the files, and the Settings tab holds
 * the slide duration, the button switch, and the title position and colours. files_, links_ and
 * titles_ run in parallel, index for index: adding a picture appends an empty link and title, and
 * the link button edits the selected row's entries. Colours are kept as clNone when unset. The
 * buttons then show fixed default swatches, and "More Colors" starts from those same defaults.
 * Saving writes all lists as comma text, and only on insert does it also derive a width and height
 * from the first picture.
 */
#include "forms/objects/wEditorSlideShow.h"

#include "forms/objects/DialogFiles.h"

#include <QCheckBox>
#include <QComboBox>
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
#include "forms/objects/ObjectDialogRun.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwDataModule.h"

namespace tavolin {

namespace {

// What an unset colour shows: white text on an orange band.
constexpr TColor kDefaultTitle = 0xFFFFFF;
constexpr TColor kDefaultBg = 26367;

QIcon swatch(TColor c) { return SwatchIcon(c, QSize(20, 14)); }

}  // namespace

TfrmEditorSlideShow::TfrmEditorSlideShow(QWidget* parent)
    : TPictureListDialog(parent, {&files_, &links_, &titles_}) {
  setWindowTitle(QStringLiteral("Flash Slideshow"));
  Tabs = new QTabWidget(this);

  auto* picturesPage = new QWidget(Tabs);
  auto* side = NewPictureList(picturesPage);
  btnLink = new QPushButton(QStringLiteral("&HyperLink"), picturesPage);
  side->addWidget(btnLink);
  side->addStretch(1);
  auto* pl = new QHBoxLayout(picturesPage);
  pl->addWidget(lstFiles, 1);
  pl->addLayout(side);
  Tabs->addTab(picturesPage, QStringLiteral("Pictures"));

  auto* settingsPage = new QWidget(Tabs);
  chkShowButton = new QCheckBox(QStringLiteral("Show Button"), settingsPage);
  // A new slideshow starts with the button shown, a 5-second duration (within 1–100) and titles on
  // top.
  chkShowButton->setChecked(true);
  SpinEdit_Duration = new QSpinBox(settingsPage);
  SpinEdit_Duration->setRange(1, 100);
  SpinEdit_Duration->setValue(5);
  cbbTextPosition = new QComboBox(settingsPage);
  cbbTextPosition->addItems({QStringLiteral("top"), QStringLiteral("bottom")});
  cbbTextPosition->setCurrentIndex(0);
  tbiTextColor = new QToolButton(settingsPage);
  // Tag 1 is the title colour and tag 2 the background, matching the tags passed to colorMenu.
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

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Tabs, 1);
  layout->addLayout(OkCancelRow());

  connect(btnLink, &QPushButton::clicked, this, [this] { btnLinkClick(); });
  connect(lstFiles, &QListWidget::itemDoubleClicked, this, [this] { btnLinkClick(); });
  Tabs->setCurrentIndex(0);
  redrawColorButtons();
}

TfrmEditorSlideShow::~TfrmEditorSlideShow() = default;

// ---- colours ----------------------------------------------------------------------------------

void TfrmEditorSlideShow::colorMenu(QToolButton* button, int tag) {
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  // Any tag other than 1 sets the background colour.
  const auto set = [this, tag](TColor c) { tag == 1 ? SetTitleColor(c) : SetTitleBgColor(c); };
  // clNone means unset. The button then shows the default swatch, and the colour is saved as
  // unset.
  menu->addAction(QStringLiteral("Default Color"), this, [set] { set(clNone); });
  for (TColor c : TColorButton::Palette()) menu->addAction(swatch(c), ColorToHtml(c), this, [set, c] { set(c); });
  menu->addAction(QStringLiteral("More Colors .."), this, [this, tag, set] {
    const TColor current = tag == 1 ? titleColor_ : titleBgColor_;
    // An unset colour starts from what "Default Color" shows.
    const TColor start = current != clNone ? current : tag == 1 ? kDefaultTitle : kDefaultBg;
    TColor chosen = start;
    // The ChooseColor seam replaces the global colour dialog. A cancel leaves the colour as it
    // was.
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
  // clNone is never drawn as such; each button shows its default colour instead.
  tbiTextColor->setIcon(swatch(titleColor_ == clNone ? kDefaultTitle : titleColor_));
  tbiBgColor->setIcon(swatch(titleBgColor_ == clNone ? kDefaultBg : titleBgColor_));
}

// ---- load and save ----------------------------------------------------------------------------

void TfrmEditorSlideShow::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return;
  links_ = SplitCommaText(c->GetAttr(QStringLiteral("links")));
  titles_ = SplitCommaText(c->GetAttr(QStringLiteral("titles")));
  files_ = SplitCommaText(c->GetAttr(QStringLiteral("files")));
  // A file with fewer links or titles than pictures gets empty ones.
  FitToFiles();
  // Any value but "0", including an empty or missing one, turns the button on.
  chkShowButton->setChecked(c->GetAttr(QStringLiteral("showbutton")) != QLatin1String("0"));
  // The spin box clamps values outside 1–100.
  SpinEdit_Duration->setValue(c->GetAttrInt(QStringLiteral("duration")));
  // Only 1 means bottom; any other value shows top.
  cbbTextPosition->setCurrentIndex(c->GetAttrInt(QStringLiteral("titleposition")) == 1 ? 1 : 0);
  const QString title = c->GetAttr(QStringLiteral("titlecolor"));
  const QString bg = c->GetAttr(QStringLiteral("titlebgcolor"));
  // An empty attribute stays unset rather than being parsed as a colour.
  titleColor_ = title.isEmpty() ? clNone : HtmlToColor(title);
  titleBgColor_ = bg.isEmpty() ? clNone : HtmlToColor(bg);
  redrawColorButtons();
  ShowFiles(0);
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
  // The first picture stands for the slideshow, or nothing when the list is empty.
  u.UpdateAttr(QStringLiteral("previewfile"), files_.isEmpty() ? QString() : files_.first());
  // Size is derived only when inserting (no list). An edit keeps the object's existing size.
  if (!list) {
    int w = 300, h = 200;
    // No pictures gives 300x200. A readable first picture gives its own size. A first picture
    // whose size cannot be read gives 50x50.
    if (!files_.isEmpty() && !GetPictureSize(DialogReadableFile(files_.first()), w, h)) w = h = 50;
    u.UpdateInt(QStringLiteral("width"), w);
    u.UpdateInt(QStringLiteral("height"), h);
  }
  // Reports whether "files" was among the changes recorded in list.
  return AttributeListHas(list, QStringLiteral("files"));
}

// ---- the list ---------------------------------------------------------------------------------

void TfrmEditorSlideShow::btnAddClick() {
  for (const QString& file : ChoosePictures()) {
    files_ << file;
    // An empty link and title per file keep the three lists the same length.
    links_ << QString();
    titles_ << QString();
    lstFiles->addItem(file);
  }
}

void TfrmEditorSlideShow::btnLinkClick() {
  const int i = lstFiles->currentRow();
  // No selection, or a row past the lists, does nothing. The same method also runs on a double
  // click in the list.
  if (i < 0 || i >= files_.size()) return;
  // Copies, so cancelling leaves this row's link and title unchanged.
  QString url = links_[i], title = titles_[i];
  bool ok = false;
  if (EditLink) {
    ok = EditLink(url, title);
  } else {
    TfrmBrowseLink dialog(this);
    // Only URL and title are edited here; a slide has no link target.
    dialog.SetStyleVisible(false);
    dialog.SetLinkUrl(url);
    dialog.SetLinkTitle(title);
    ok = dialog.exec() == QDialog::Accepted;
    url = dialog.GetLinkUrl();
    title = dialog.GetLinkTitle();
  }
  if (!ok) return;
  // Both entries are replaced at the row's index, keeping the lists aligned.
  links_[i] = url;
  titles_[i] = title;
}

// ---- runners ----------------------------------------------------------------------------------

bool RunSlideShowInsertDialog(QWidget* parent, TXMLWebComponent* component,
                              const std::function<bool(TfrmEditorSlideShow&)>& exec) {
  if (!component) return false;
  TfrmEditorSlideShow dialog(parent);
  return RunObjectInsert(dialog, component, ThroughOkStep(exec, &TfrmEditorSlideShow::btnOKClick));
}

bool RunSlideShowEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                            const std::function<bool(TfrmEditorSlideShow&)>& exec) {
  // The page is only checked for null before the dialog runs.
  if (!page || !component || !item) return false;
  TfrmEditorSlideShow dialog(parent);
  return RunObjectEdit(dialog, component, item, ThroughOkStep(exec, &TfrmEditorSlideShow::btnOKClick));
}

}  // namespace tavolin
