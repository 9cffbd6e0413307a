/*
 * The navigation bar editor dialog. It owns a TNavBar and edits it through four tabs: Options for
 * the buttons and their links, Text for font, colours and alignment, Layout for direction and
 * spacing, and Customize for pictures and sound. A scrolled TNavBarPreview draws the bar after
 * every change. Two flags keep the controls and the bar in step. `filling_` is set while bar
 * values are pushed into controls, so change handlers don't write back. `loading_` is set while a
 * record's link is shown, so link handlers don't rebuild it. Inserting runs the design chooser and
 * ApplyTemplate before the editor; editing loads the object, runs the dialog and saves into the
 * item's list.
 */
#include "forms/objects/wEditorNavBar.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include "forms/common/ColorButton.h"
#include "forms/objects/ObjectDialogRun.h"
#include "forms/objects/wNavbarTemplate.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"
#include "publish/cwNavBar.h"
#include "publish/gwGraphic.h"

namespace tavolin {

namespace {

// Caption of the four placeholder buttons a site with fewer than two pages gets.
const QString kDefaultCaption = QStringLiteral("Tavolin");
const QString kPictureFilter = QStringLiteral(
    "Pictures (*.gif *.png *.jpg *.jpeg *.bmp);;All Files (*)");
const QString kSoundFilter = QStringLiteral(
    "All Sounds (*.wav *.mid *.midi *.rmi *.au *.snd *.aif *.aiff *.mp3);;All Files (*)");

// 16 by 16 swatch used for the colour menu entries and the two colour tool buttons.
QIcon colorIcon(TColor c) { return SwatchIcon(c, QSize(16, 16)); }

}  // namespace

// The live preview: every button in its preview state; the one under the
// mouse takes its mouse-over look.
class TNavBarPreview : public QWidget {
 public:
  // Mouse tracking lets mouseMoveEvent arrive without a pressed button, which drives the hover
  // highlight. The scroll area takes the widget over through setWidget.
  explicit TNavBarPreview(TfrmEditorNavBar* owner) : QWidget(nullptr), owner_(owner) {
    setMouseTracking(true);
    // paintEvent fills the whole rectangle itself before drawing, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // Set by UpdatePreview when it resizes; ButtonRect offsets every button from this point.
  QPoint origin;  // where the bar starts

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const TNavBar* bar = owner_->Bar();
    for (int i = 0; i < bar->GetCount(); ++i) {
      const QRect r = owner_->ButtonRect(i);
      // Buttons are painted at the same rectangles PreviewMouseMove hit-tests, so the highlighted
      // button is the one drawn under the mouse.
      bar->DrawButton(painter, r.left(), -1, i, r.top());
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override { owner_->PreviewMouseMove(e->position().toPoint()); }
  void leaveEvent(QEvent*) override { owner_->PreviewMouseLeave(); }

 private:
  TfrmEditorNavBar* owner_;
};

TfrmEditorNavBar::TfrmEditorNavBar(QWidget* parent) : TOkCancelDialog(parent), bar_(std::make_unique<TNavBar>()) {
  setWindowTitle(QStringLiteral("Navigation Bar"));
  // Page names fill the "A Page in My Site" list. Without a current site the list stays empty and
  // the bar gets placeholders.
  if (CurrentSite)
    for (int i = 0; i < CurrentSite->GetPageCount(); ++i)
      if (TXMLWebPage* page = CurrentSite->GetPage(i)) pageNames_ << page->GetName();

  scbContainer = new QScrollArea(this);
  scbContainer->setBackgroundRole(QPalette::Base);
  scbContainer->setMinimumHeight(150);
  p = new TNavBarPreview(this);
  scbContainer->setWidget(p);
  // Not resizable: UpdatePreview sets the preview's size itself, so scroll bars appear when the
  // bar is larger than the viewport.
  scbContainer->setWidgetResizable(false);

  pcNav = new QTabWidget(this);
  buildOptionsPage();
  buildTextPage();
  buildLayoutPage();
  buildCustomizePage();
  pcNav->setCurrentIndex(0);

  btnBack = new QPushButton(QStringLiteral("&Style"), this);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
  // OK first copies the picture and sound boxes into the bar (btnOkClick), then closes.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    btnOkClick();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnBack);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scbContainer, 1);
  layout->addWidget(pcNav);
  layout->addLayout(buttons);
  resize(490, 520);

  // Without a design's pictures the buttons keep a size that can be seen and clicked.
  bar_->StoredWidth = 120;
  // Example: four placeholders in a vertical bar with no pictures take 4 × 24 pixels plus spacing.
  bar_->StoredHeight = 24;
  // Default buttons: one per page, or four placeholders for a site of one page.
  if (pageNames_.size() < 2) {
    // A site of zero or one page gets four identical placeholder buttons with no link.
    for (int i = 0; i < 4; ++i) bar_->Add(TNavBarRecord{kDefaultCaption, QString(), QString(), 0, 0});
  } else {
    for (int i = 0; i < CurrentSite->GetPageCount(); ++i) {
      TXMLWebPage* page = CurrentSite->GetPage(i);
      bar_->Add(TNavBarRecord{page->GetName(), QStringLiteral("page://") + page->GetId(), QString(), 0, 0});
    }
  }
  // ShowBar pushes the bar into every control; UpdatePreview(true) then places and sizes the
  // preview.
  ShowBar();
  UpdatePreview(true);
}

TfrmEditorNavBar::~TfrmEditorNavBar() = default;

// ---- building --------------------------------------------------------------------------------

void TfrmEditorNavBar::buildOptionsPage() {
  auto* page = new QWidget;
  lbBars = new QListWidget(page);
  EditNavCaption = new QLineEdit(page);
  btnNew = new QPushButton(QStringLiteral("Add New Button"), page);
  btnRemove = new QPushButton(QStringLiteral("Delete Button"), page);
  btnUp = new QPushButton(QStringLiteral("Move Up"), page);
  btnDown = new QPushButton(QStringLiteral("Move Down"), page);
  for (QPushButton* b : {btnNew, btnRemove, btnUp, btnDown}) b->setToolTip(b->text());
  cbSchema = new QComboBox(page);
  // The order matters: the combo's index is the link kind. linkKind reads it, and lbBarsClick sets
  // it from ParseLink's result.
  cbSchema->addItems({QStringLiteral("(blank)"), QStringLiteral("A Page in My Site"),
                      QStringLiteral("Another Web Site"), QStringLiteral("An Email Address"),
                      QStringLiteral("An Ftp Address"), QStringLiteral("A File on My Computer")});
  cbTarget = new QComboBox(page);
  cbTarget->setEditable(true);
  cbTarget->addItems({QString(), QStringLiteral("_blank"), QStringLiteral("_parent"), QStringLiteral("_self"),
                      QStringLiteral("_top")});
  cbBookmark = new QComboBox(page);
  cbBookmark->setEditable(true);
  // Page 0 holds the URL combo; page 1 holds the download box with its Browse button.
  // cbSchemaChange picks the page.
  nb1 = new QStackedWidget(page);
  auto* normal = new QWidget;
  cbbLink = new QComboBox(normal);
  cbbLink->setEditable(true);
  // The editable URL list starts from the recent URLs with no entry selected and an empty text.
  if (RecentUrls) cbbLink->addItems(RecentUrls->Items());
  cbbLink->setCurrentIndex(-1);
  cbbLink->setEditText(QString());
  auto* nl = new QHBoxLayout(normal);
  nl->setContentsMargins(0, 0, 0, 0);
  nl->addWidget(new QLabel(QStringLiteral("URL: ")));
  nl->addWidget(cbbLink, 1);
  auto* download = new QWidget;
  edtDowload = new QLineEdit(download);
  btnBrowse = new QPushButton(QStringLiteral("Browse.."), download);
  auto* dl = new QHBoxLayout(download);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->addWidget(new QLabel(QStringLiteral("URL: ")));
  dl->addWidget(edtDowload, 1);
  dl->addWidget(btnBrowse);
  nb1->addWidget(normal);
  nb1->addWidget(download);
  nb1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnNew, btnRemove, btnUp, btnDown}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* link = new QGroupBox(QStringLiteral("Link"), page);
  auto* form = new QFormLayout(link);
  form->addRow(QStringLiteral("Link Type: "), cbSchema);
  form->addRow(nb1);
  form->addRow(QStringLiteral("Target: "), cbTarget);
  form->addRow(QStringLiteral("Bookmark:"), cbBookmark);
  auto* left = new QVBoxLayout;
  left->addWidget(lbBars, 1);
  left->addWidget(EditNavCaption);
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);
  layout->addWidget(link, 2);
  pcNav->addTab(page, QStringLiteral("Options"));

  // While ShowBar or a list edit changes the row under `filling_`, the record is not reloaded into
  // the link controls.
  connect(lbBars, &QListWidget::currentRowChanged, this, [this] {
    if (!filling_) lbBarsClick();
  });
  // The caption box renames the selected record and its list row. Both flags are checked because
  // lbBarsClick sets this text under `filling_`.
  connect(EditNavCaption, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_ || loading_) return;
    const int i = lbBars->currentRow();
    if (lbBars->count() == 0 || i < 0) return;
    if (TNavBarRecord* r = bar_->GetItem(i)) r->Caption = text;
    lbBars->item(i)->setText(text);
    UpdatePreview(false);
  });
  connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
  connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(); });
  connect(btnDown, &QPushButton::clicked, this, [this] { btnDownClick(); });
  connect(cbSchema, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) cbSchemaChange();
  });
  connect(cbbLink, &QComboBox::currentTextChanged, this, [this] {
    if (!loading_ && !filling_) cbbLinkChange();
  });
  connect(cbTarget, &QComboBox::currentTextChanged, this, [this] {
    if (!loading_ && !filling_) cbbLinkChange();
  });
  connect(cbBookmark, &QComboBox::currentTextChanged, this, [this] {
    if (!loading_ && !filling_) cbBookmarkChange();
  });
  connect(edtDowload, &QLineEdit::textChanged, this, [this] {
    if (!loading_ && !filling_) edtDowloadChange();
  });
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    // A file chosen for a download link goes into the box; its textChanged handler then rebuilds
    // the link.
    const QString file = chooseFile(QString(), QStringLiteral("All Files (*)"));
    if (!file.isEmpty()) edtDowload->setText(file);
  });
}

void TfrmEditorNavBar::buildTextPage() {
  auto* page = new QWidget;
  lstFonts = new QListWidget(page);
  // Every installed family is listed, each shown in its own face at 12 points.
  const QStringList families = QFontDatabase::families();
  for (const QString& family : families) {
    auto* item = new QListWidgetItem(family, lstFonts);
    QFont f(family);
    f.setPointSize(12);
    item->setFont(f);
  }
  SpinEdit_FontSize = new QSpinBox(page);
  // The same range ShowBar clamps a loaded font size to.
  SpinEdit_FontSize->setRange(8, 64);
  SpinEdit_FontSize->setValue(10);
  auto toggle = [page](const QString& text) {
    auto* b = new QToolButton(page);
    b->setText(text);
    b->setToolTip(text);
    b->setCheckable(true);
    return b;
  };
  btnBold = toggle(QStringLiteral("Bold"));
  btnItalic = toggle(QStringLiteral("Italic"));
  btnUnderline = toggle(QStringLiteral("Underline"));
  btnAlignLeft = toggle(QStringLiteral("Align Left"));
  btnAlignCenter = toggle(QStringLiteral("Align Center"));
  btnAlignRight = toggle(QStringLiteral("Align Right"));
  // The exclusive group keeps exactly one alignment checked once one is set. The handler below
  // reacts only to the button turned on.
  auto* alignGroup = new QButtonGroup(page);
  alignGroup->setExclusive(true);
  for (QToolButton* b : {btnAlignLeft, btnAlignCenter, btnAlignRight}) alignGroup->addButton(b);
  SpinEdit_Margin = new QSpinBox(page);
  SpinEdit_Margin->setRange(0, 999);
  tbNormalColor = new QToolButton(page);
  tbNormalColor->setPopupMode(QToolButton::InstantPopup);
  tbOverColor = new QToolButton(page);
  tbOverColor->setPopupMode(QToolButton::InstantPopup);

  auto* normalMenu = new QMenu(tbNormalColor);
  auto* overMenu = new QMenu(tbOverColor);
  // clNone means the mouse-over colour follows the normal text colour, as refreshColorButtons
  // shows.
  overMenu->addAction(QStringLiteral("No Change"), this, [this] { SetActiveColor(clNone); });
  for (TColor c : TColorButton::BasicPalette()) {
    normalMenu->addAction(colorIcon(c), ColorToHtml(c), this, [this, c] { SetFontColor(c); });
    overMenu->addAction(colorIcon(c), ColorToHtml(c), this, [this, c] { SetActiveColor(c); });
  }
  // For the mouse-over colour the dialog starts from ActiveColor, or from FontColor when
  // ActiveColor is clNone. The ChooseColor seam edits c in place and reports whether to apply it.
  auto more = [this](bool over) {
    TColor c = over ? (bar_->ActiveColor == clNone ? bar_->FontColor : bar_->ActiveColor) : bar_->FontColor;
    bool ok = false;
    if (ChooseColor) {
      ok = ChooseColor(c);
    } else {
      const QColor chosen = QColorDialog::getColor(ToQColor(c), this);
      ok = chosen.isValid();
      if (ok) c = FromQColor(chosen);
    }
    if (!ok) return;
    if (over)
      SetActiveColor(c);
    else
      SetFontColor(c);
  };
  // The lambda is captured by copy, so the menu actions keep it after this function returns.
  normalMenu->addAction(QStringLiteral("More Color .."), this, [more] { more(false); });
  overMenu->addAction(QStringLiteral("More Color .."), this, [more] { more(true); });
  tbNormalColor->setMenu(normalMenu);
  tbOverColor->setMenu(overMenu);

  auto* style = new QHBoxLayout;
  for (QToolButton* b : {btnBold, btnItalic, btnUnderline}) style->addWidget(b);
  style->addSpacing(12);
  for (QToolButton* b : {btnAlignLeft, btnAlignCenter, btnAlignRight}) style->addWidget(b);
  style->addStretch(1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Size: "), SpinEdit_FontSize);
  form->addRow(style);
  form->addRow(QStringLiteral("Left / Right Margin: "), SpinEdit_Margin);
  form->addRow(QStringLiteral("Normal Text Color: "), tbNormalColor);
  form->addRow(QStringLiteral("Mouseover Text Color: "), tbOverColor);
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(lstFonts, 1);
  layout->addLayout(form, 1);
  pcNav->addTab(page, QStringLiteral("Text"));

  connect(lstFonts, &QListWidget::currentRowChanged, this, [this] {
    if (filling_ || !lstFonts->currentItem()) return;
    bar_->FontName = lstFonts->currentItem()->text();
    UpdatePreview(true);
  });
  // The size spin writes FontSize, then the preview is resized.
  followSpin(SpinEdit_FontSize, [this](int v) { bar_->FontSize = v; });
  for (QToolButton* b : {btnBold, btnItalic, btnUnderline})
    connect(b, &QToolButton::toggled, this, [this] {
      if (!filling_) setFontFromControls();
    });
  for (QToolButton* b : {btnAlignLeft, btnAlignCenter, btnAlignRight})
    connect(b, &QToolButton::toggled, this, [this](bool on) {
      // Checking one button unchecks the other two, which emits toggled(false); only the true
      // signal runs alignClicked.
      if (on && !filling_) alignClicked();
    });
  followSpin(SpinEdit_Margin, [this](int v) { bar_->SetHorMargin(v); });
}

void TfrmEditorNavBar::buildLayoutPage() {
  auto* page = new QWidget;
  rbHorizontal = new QRadioButton(QStringLiteral("Ho&rizontal bar"), page);
  rbVertical = new QRadioButton(QStringLiteral("&Vertical bar"), page);
  // Vertical is the default until ShowBar sets the bar's own style.
  rbVertical->setChecked(true);
  SpinEdit_Space = new QSpinBox(page);
  SpinEdit_Space->setRange(0, 999);
  auto* space = new QHBoxLayout;
  space->addWidget(new QLabel(QStringLiteral("Space: ")));
  space->addWidget(SpinEdit_Space);
  space->addWidget(new QLabel(QStringLiteral("pixels")));
  space->addStretch(1);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(rbHorizontal);
  layout->addWidget(rbVertical);
  layout->addLayout(space);
  layout->addStretch(1);
  pcNav->addTab(page, QStringLiteral("Layout"));
  // Only rbVertical is connected. The two radios are exclusive, so choosing Horizontal also
  // toggles this one to false.
  connect(rbVertical, &QRadioButton::toggled, this, [this](bool vertical) {
    if (filling_) return;
    const int style = vertical ? 1 : 0;
    // Unchanged style: no relayout.
    if (bar_->NavStyle == style) return;
    bar_->SetNavStyle(style);
    UpdatePreview(true);
  });
  followSpin(SpinEdit_Space, [this](int v) { bar_->SetNavSpace(v); });
}

void TfrmEditorNavBar::buildCustomizePage() {
  auto* page = new QWidget;
  EditNormal = new QLineEdit(page);
  EditMouseOver = new QLineEdit(page);
  EditSound = new QLineEdit(page);
  btnNormalBrowse = new QPushButton(QStringLiteral("Browse..."), page);
  btnOverBrowse = new QPushButton(QStringLiteral("Browse..."), page);
  btnSoundBrowse = new QPushButton(QStringLiteral("Browse..."), page);
  auto* grid = new QGridLayout(page);
  const QString labels[] = {QStringLiteral("Original Image:"), QStringLiteral("Mouseover Image:"),
                            QStringLiteral("Mouseover Sound:")};
  QLineEdit* boxes[] = {EditNormal, EditMouseOver, EditSound};
  QPushButton* browse[] = {btnNormalBrowse, btnOverBrowse, btnSoundBrowse};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(labels[i]), i, 0);
    grid->addWidget(boxes[i], i, 1);
    grid->addWidget(browse[i], i, 2);
  }
  grid->setRowStretch(3, 1);
  pcNav->addTab(page, QStringLiteral("Customize"));
  // A chosen button picture goes into its box and the bar, which is drawn again.
  for (auto [button, box, set] : {std::tuple{btnNormalBrowse, EditNormal, &TNavBar::SetNormalImage},
                                  std::tuple{btnOverBrowse, EditMouseOver, &TNavBar::SetMouseOverImage}}) {
    connect(button, &QPushButton::clicked, this, [this, box = box, set = set] {
      const QString file = chooseFile(ImagePath, kPictureFilter);
      if (file.isEmpty()) return;
      box->setText(file);
      (bar_.get()->*set)(file);
      UpdatePreview(true);
    });
  }
  connect(btnSoundBrowse, &QPushButton::clicked, this, [this] {
    // With an empty box the chooser opens in SoundPath; otherwise it opens in the current sound's
    // folder. The sound needs no redraw.
    const QString start = EditSound->text().isEmpty() ? SoundPath : QFileInfo(EditSound->text()).absolutePath();
    const QString file = chooseFile(start, kSoundFilter);
    if (file.isEmpty()) return;
    EditSound->setText(file);
    bar_->SetMouseOverSound(file);
  });
}

// Shared spin handling: ignored while filling, otherwise the value is applied to the bar and the
// preview is resized.
void TfrmEditorNavBar::followSpin(QSpinBox* box, const std::function<void(int)>& apply) {
  connect(box, &QSpinBox::valueChanged, this, [this, apply](int v) {
    if (filling_) return;
    apply(v);
    UpdatePreview(true);
  });
}

// The ChooseFile seam replaces the file dialog when set.
QString TfrmEditorNavBar::chooseFile(const QString& start, const QString& filter) {
  if (ChooseFile) return ChooseFile(start, filter);
  return QFileDialog::getOpenFileName(this, QString(), start, filter);
}

// ---- filling ---------------------------------------------------------------------------------

void TfrmEditorNavBar::LoadFromComponent(const TXMLWebComponent* component) {
  // A null object leaves the default bar.
  if (!component) return;
  bar_->LoadFromComponent(component);
  // The old highlight index may not exist in the loaded bar.
  highlighted_ = -1;
  ShowBar();
  UpdatePreview(true);
}

void TfrmEditorNavBar::SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) const {
  bar_->SaveToComponent(component, list, write);
}

void TfrmEditorNavBar::ShowBar() {
  filling_ = true;
  // MatchFixedString is a case-insensitive whole-text match. A font not installed leaves no row
  // selected.
  const QList<QListWidgetItem*> fonts = lstFonts->findItems(bar_->FontName, Qt::MatchFixedString);
  lstFonts->setCurrentItem(fonts.isEmpty() ? nullptr : fonts.first());
  // Out-of-range sizes are shown clamped to 8 to 64, but the bar keeps its own value until the
  // spin is changed.
  SpinEdit_FontSize->setValue(std::clamp(bar_->FontSize, 8, 64));
  // FontStyle bits: 1 bold, 2 italic, 4 underline. Bit 8 is kept by setFontFromControls.
  btnBold->setChecked(bar_->FontStyle & 1);
  btnItalic->setChecked(bar_->FontStyle & 2);
  btnUnderline->setChecked(bar_->FontStyle & 4);
  SpinEdit_Margin->setValue(bar_->HorMargin);
  (bar_->TextAlign == 2 ? btnAlignRight : bar_->TextAlign == 1 ? btnAlignCenter : btnAlignLeft)->setChecked(true);
  (bar_->NavStyle == 1 ? rbVertical : rbHorizontal)->setChecked(true);
  SpinEdit_Space->setValue(bar_->NavSpace);
  EditNormal->setText(bar_->NormalImage());
  EditMouseOver->setText(bar_->MouseOverImage());
  EditSound->setText(bar_->MouseOverSound);
  // Clearing and refilling under `filling_` stops currentRowChanged from reloading links midway.
  lbBars->clear();
  for (int i = 0; i < bar_->GetCount(); ++i) lbBars->addItem(bar_->GetItem(i)->Caption);
  if (lbBars->count()) lbBars->setCurrentRow(0);
  // The flag is cleared before lbBarsClick so its own guarded writes behave normally.
  filling_ = false;
  refreshColorButtons();
  lbBarsClick();
}

void TfrmEditorNavBar::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The viewport has its real size only once shown, so the preview is placed again. lbBarsClick
  // runs again because focusing the caption needs isVisible.
  UpdatePreview(true);
  lbBarsClick();
}

void TfrmEditorNavBar::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  UpdatePreview(true);
}

void TfrmEditorNavBar::refreshColorButtons() {
  // An unset normal colour is shown as black. An unset mouse-over colour shows the normal one.
  tbNormalColor->setIcon(colorIcon(bar_->FontColor == clNone ? clBlack : bar_->FontColor));
  tbOverColor->setIcon(colorIcon(bar_->ActiveColor == clNone ? bar_->FontColor : bar_->ActiveColor));
}

// ---- buttons ---------------------------------------------------------------------------------

void TfrmEditorNavBar::lbBarsClick() {
  // With no selected row, r is null and nothing is loaded.
  const int i = lbBars->currentRow();
  TNavBarRecord* r = bar_->GetItem(i);
  if (!r) return;
  // Setting the caption under `filling_` keeps the caption handler from writing it back.
  filling_ = true;
  EditNavCaption->setText(r->Caption);
  filling_ = false;
  // Everything below runs under `loading_`, so the link, target and bookmark handlers don't
  // rebuild r->Link from half-set controls.
  loading_ = true;
  QString target, bookmark;
  if (!r->Link.isEmpty()) {
    // ParseLink splits the stored link into its address and bookmark and returns the link kind.
    const int kind = ParseLink(r->Link, target, bookmark);
    cbSchema->setCurrentIndex(kind);
    // Under `loading_`, cbSchemaChange only switches pages, list contents and enabled states.
    cbSchemaChange();
    if (kind == lkPage)
      cbbLink->setCurrentIndex(cbbLink->findText(target, Qt::MatchExactly));
    else if (kind == lkDownload)
      edtDowload->setText(target);
    else
      cbbLink->setEditText(target);
  } else {
    // A button without a link is shown as a page link with no page chosen.
    cbSchema->setCurrentIndex(lkPage);
    cbSchemaChange();
    cbbLink->setCurrentIndex(-1);
  }
  cbBookmark->setEditText(bookmark);
  cbTarget->setEditText(r->Target);
  loading_ = false;
  // Focus and selection only when shown, so typing replaces the caption at once.
  if (isVisible()) {
    EditNavCaption->setFocus();
    EditNavCaption->selectAll();
  }
}

void TfrmEditorNavBar::btnNewClick() {
  // The new button goes after the selection, or first when none. Example: rows 0 to 2 with row 1
  // selected → at = 2.
  const int at = lbBars->currentRow() < 0 ? 0 : lbBars->currentRow() + 1;
  // The new button takes the caption box's current text and has no link.
  bar_->Insert(at, TNavBarRecord{EditNavCaption->text(), QString(), QString(), 0, 0});
  filling_ = true;
  lbBars->insertItem(at, EditNavCaption->text());
  lbBars->setCurrentRow(at);
  filling_ = false;
  // Indices after `at` have shifted, so the hover highlight is cleared.
  PreviewMouseLeave();
  UpdatePreview(true);
}

void TfrmEditorNavBar::btnRemoveClick() {
  if (lbBars->count() == 0) return;
  const int i = lbBars->currentRow();
  if (i < 0) return;
  bar_->Delete(i);
  filling_ = true;
  delete lbBars->takeItem(i);
  // The same row stays selected, or the new last row; an emptied list gets row -1.
  lbBars->setCurrentRow(std::min(i, lbBars->count() - 1));
  filling_ = false;
  highlighted_ = -1;
  // Every hover state is cleared, since the highlighted index may have pointed past the deleted
  // button.
  for (int k = 0; k < bar_->GetCount(); ++k) bar_->GetItem(k)->PreviewState = 0;
  UpdatePreview(true);
}

void TfrmEditorNavBar::btnUpClick() {
  const int i = lbBars->currentRow();
  // Covers both no selection (-1) and the first row.
  if (i <= 0) return;
  bar_->MoveUp(i);
  filling_ = true;
  // Only the two row texts are swapped; the list items themselves stay in place.
  lbBars->item(i - 1)->setText(bar_->GetItem(i - 1)->Caption);
  lbBars->item(i)->setText(bar_->GetItem(i)->Caption);
  filling_ = false;
  // Button count and size are unchanged, so a repaint is enough.
  UpdatePreview(false);
}

void TfrmEditorNavBar::btnDownClick() {
  const int i = lbBars->currentRow();
  // The last row, or no selection, cannot move down.
  if (i < 0 || i >= lbBars->count() - 1) return;
  bar_->MoveDown(i);
  filling_ = true;
  lbBars->item(i)->setText(bar_->GetItem(i)->Caption);
  lbBars->item(i + 1)->setText(bar_->GetItem(i + 1)->Caption);
  filling_ = false;
  UpdatePreview(false);
}

// ---- links -----------------------------------------------------------------------------------

int TfrmEditorNavBar::linkKind() const { return cbSchema->currentIndex(); }

// Switches the URL combo between the fixed page-name list (page links) and the editable recent-URL
// list, only on a real change. `loading_` is held while refilling and then restored, since the
// caller may itself be loading.
void TfrmEditorNavBar::setLinkListFixed(bool fixed) {
  if (fixed == linkFixed_) return;
  linkFixed_ = fixed;
  const bool wasLoading = loading_;
  loading_ = true;
  cbbLink->clear();
  if (fixed) {
    cbbLink->setEditable(false);
    cbbLink->addItems(pageNames_);
    cbbLink->setCurrentIndex(-1);
  } else {
    cbbLink->setEditable(true);
    if (RecentUrls) cbbLink->addItems(RecentUrls->Items());
    cbbLink->setCurrentIndex(-1);
    cbbLink->setEditText(QString());
  }
  loading_ = wasLoading;
}

void TfrmEditorNavBar::cbSchemaChange() {
  const int kind = linkKind();
  if (kind == lkDownload) {
    nb1->setCurrentIndex(1);
    // Outside loading, switching to a download link rebuilds the link from the download box.
    if (!loading_) edtDowloadChange();
  } else {
    nb1->setCurrentIndex(0);
    setLinkListFixed(kind == lkPage);
  }
  // Target and bookmark apply only to plain, page and http links; mail, ftp and file links have
  // them disabled.
  const bool targets = kind == lkOther || kind == lkPage || kind == lkHttp;
  cbBookmark->setEnabled(targets);
  cbTarget->setEnabled(targets);
  // While loading, or for downloads, only the widgets change.
  if (loading_ || kind == lkDownload) return;
  if (kind != lkPage) {
    // Prefixes are indexed by link kind; the first two kinds have none.
    static const QString prefixes[] = {QString(), QString(), QStringLiteral("http://"), QStringLiteral("mailto:"),
                                       QStringLiteral("ftp://")};
    QString text = cbbLink->currentText();
    if (!text.isEmpty()) {
      QString found;
      if (text.toLower().startsWith(QLatin1String("mailto:")))
        found = text.left(7);
      else if (const int at = text.indexOf(QLatin1String("://")); at >= 0)
        found = text.left(at + 3);
      if (!found.isEmpty() && kind >= lkHttp && kind <= lkFtp) {
        text.replace(text.indexOf(found), found.size(), prefixes[kind]);
        loading_ = true;
        cbbLink->setEditText(text);
        loading_ = false;
      }
    } else if (kind >= lkHttp && kind <= lkFtp) {
      loading_ = true;
      cbbLink->setEditText(prefixes[kind]);
      loading_ = false;
    }
    // For http the bookmark rule rewrites the "#" part of the text and then runs cbbLinkChange.
    if (kind == lkHttp) {
      cbBookmarkChange();
      return;  // the bookmark rule ran the link rule
    }
    cbbLink->setFocus();
  }
  // Writes the rebuilt link and target into the selected record.
  cbbLinkChange();
}

void TfrmEditorNavBar::cbbLinkChange() {
  TNavBarRecord* r = bar_->GetItem(lbBars->currentRow());
  if (!r) return;
  const int kind = linkKind();
  // The address comes from the download box for download links, otherwise from the URL combo;
  // MakeLink joins it with the bookmark.
  r->Link = MakeLink(kind == lkDownload ? edtDowload->text() : cbbLink->currentText(), cbBookmark->currentText(),
                     kind);
  r->Target = cbTarget->currentText();
}

void TfrmEditorNavBar::cbBookmarkChange() {
  if (linkKind() != lkPage) {
    QString text = cbbLink->currentText();
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0) text.truncate(hash);
    if (!cbBookmark->currentText().isEmpty()) text += QLatin1Char('#') + cbBookmark->currentText();
    loading_ = true;
    cbbLink->setEditText(text);
    loading_ = false;
  }
  cbbLinkChange();
}

void TfrmEditorNavBar::edtDowloadChange() {
  // Only a download link is written here, and its target is left as it was.
  if (linkKind() != lkDownload) return;
  TNavBarRecord* r = bar_->GetItem(lbBars->currentRow());
  if (!r) return;
  r->Link = MakeLink(edtDowload->text(), cbBookmark->currentText(), lkDownload);
}

// ---- text and colours --------------------------------------------------------------------------

void TfrmEditorNavBar::setFontFromControls() {
  // Bit 8 is not shown by any control and is carried over unchanged.
  bar_->FontStyle = (btnBold->isChecked() ? 1 : 0) | (btnItalic->isChecked() ? 2 : 0) |
                    (btnUnderline->isChecked() ? 4 : 0) | (bar_->FontStyle & 8);
  UpdatePreview(true);
}

void TfrmEditorNavBar::alignClicked() {
  const int align = btnAlignRight->isChecked() ? 2 : btnAlignCenter->isChecked() ? 1 : 0;
  // The same alignment as before needs no relayout.
  if (align == bar_->TextAlign) return;
  bar_->SetTextAlign(align);
  UpdatePreview(true);
}

void TfrmEditorNavBar::SetFontColor(TColor color) {
  // The normal colour is set directly; the mouse-over colour goes through the bar's setter.
  bar_->FontColor = color;
  refreshColorButtons();
  UpdatePreview(false);
}

void TfrmEditorNavBar::SetActiveColor(TColor color) {
  bar_->SetActiveColor(color);
  refreshColorButtons();
  UpdatePreview(false);
}

// ---- preview ----------------------------------------------------------------------------------

QRect TfrmEditorNavBar::ButtonRect(int i) const {
  // Buttons are stacked by height plus spacing when vertical, by width plus spacing otherwise.
  // Example: w 120, h 24, space 5, origin (10,10), vertical, i = 2 → rect (10, 68, 120, 24).
  const int w = bar_->GetNavWidth(), h = bar_->GetNavHeight(), space = bar_->NavSpace;
  const QPoint o = p->origin;
  if (bar_->NavStyle == 1) return QRect(o.x(), o.y() + i * (h + space), w, h);
  return QRect(o.x() + i * (w + space), o.y(), w, h);
}

void TfrmEditorNavBar::UpdatePreview(bool resize) {
  if (resize) {
    // Placement is measured against the visible viewport, not the preview widget.
    const QSize box = scbContainer->viewport()->size();
    const int bw = bar_->GetBarWidth(), bh = bar_->GetBarHeight();
    // A vertical bar is centred across at the top, a horizontal one along the left.
    if (bar_->NavStyle == 1)
      p->origin = QPoint(std::max(0, (box.width() - bw) / 2), 10);
    else
      p->origin = QPoint(10, std::max(0, (box.height() - bh) / 2));
    // The preview is at least as large as the viewport and extends 10 pixels past the bar, so a
    // larger bar scrolls.
    p->resize(std::max(box.width(), p->origin.x() + bw + 10), std::max(box.height(), p->origin.y() + bh + 10));
  }
  p->update();
}

void TfrmEditorNavBar::PreviewMouseMove(const QPoint& point) {
  // The first button containing the point wins; none leaves -1.
  int hit = -1;
  for (int i = 0; i < bar_->GetCount(); ++i)
    if (ButtonRect(i).contains(point)) {
      hit = i;
      break;
    }
  // Same button as before: no repaint.
  if (hit == highlighted_) return;
  // The old button loses its mouse-over look and the new one gets it.
  if (TNavBarRecord* old = bar_->GetItem(highlighted_)) old->PreviewState = 0;
  if (TNavBarRecord* now = bar_->GetItem(hit)) now->PreviewState = 1;
  highlighted_ = hit;
  UpdatePreview(false);
}

void TfrmEditorNavBar::PreviewMouseLeave() {
  if (TNavBarRecord* old = bar_->GetItem(highlighted_)) old->PreviewState = 0;
  highlighted_ = -1;
  UpdatePreview(false);
}

// ---- templates --------------------------------------------------------------------------------

// A design's picture is decoded once into the user's Navbar folder. The file
// is named after a hash of the picture, so two designs never share a file
// whatever their ids say; an id that is a plain name starts the file name.
QString TfrmEditorNavBar::decodeTemplatePicture(const XmlElement& item, const QString& childTag,
                                                const QString& suffix) const {
  const XmlElement child = item.firstChildElement(childTag);
  if (child.isNull()) return QString();
  // The child's text is read as Base64; empty or undecodable content gives no picture.
  const QByteArray bytes = QByteArray::fromBase64(child.text().toLatin1());
  if (bytes.isEmpty()) return QString();
  // The Navbar folder falls back to the temp folder; with neither, no file is made.
  QString folder = NavbarFolder.isEmpty() ? TempFolder : NavbarFolder;
  if (folder.isEmpty()) return QString();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QDir().mkpath(folder);
  const QString id = item.attribute(QStringLiteral("id"));
  // The first 20 hex characters of the picture's SHA-256 name the file.
  const QString hash =
      QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(20));
  // The id is prefixed only when it is a plain name of at most 64 characters. Example: id "blue",
  // suffix "in.gif" → "blue_<20 hex>in.gif".
  const QString file = folder + (IsPlainName(id) && id.size() <= 64 ? id + QLatin1Char('_') : QString()) + hash + suffix;
  const QFileInfo info(file);
  if (info.isFile() && !info.isSymLink()) return file;  // decoded before: reused, never rewritten
  // A failed write gives an empty result.
  if (!WriteFileAtomic(file, bytes)) return QString();
  return file;
}

void TfrmEditorNavBar::ApplyTemplate(const XmlElement& item) {
  if (item.isNull()) return;
  // The design's name and direction are attributes of the item's parent. A style of "false" means
  // horizontal; any other value means vertical.
  const XmlElement tpl = item.parentElement();
  templateName_ = tpl.attribute(QStringLiteral("name"));
  bar_->SetNavStyle(tpl.attribute(QStringLiteral("style")) == QLatin1String("false") ? 0 : 1);
  templateItemId_ = item.attribute(QStringLiteral("id"));
  const QString normal = decodeTemplatePicture(item, QStringLiteral("inActive"), QStringLiteral("in.gif"));
  // The box is overwritten only when a picture was decoded. The bar takes the result even when it
  // is empty.
  if (!normal.isEmpty()) EditNormal->setText(normal);
  bar_->SetNormalImage(normal);
  const QString over = decodeTemplatePicture(item, QStringLiteral("MouseOver"), QStringLiteral("over.gif"));
  if (!over.isEmpty()) EditMouseOver->setText(over);
  bar_->SetMouseOverImage(over);
  // Under `filling_` the radio's handler does not set the style a second time.
  filling_ = true;
  (bar_->NavStyle == 1 ? rbVertical : rbHorizontal)->setChecked(true);
  filling_ = false;
  UpdatePreview(true);
}

void TfrmEditorNavBar::btnBackClick() {
  // The chooser opens on the design already applied.
  TfrmSelectNav chooser(this);
  chooser.SelectTemplate(templateName_, templateItemId_);
  // The RunChooser seam replaces the modal run when set.
  const bool ok = RunChooser ? RunChooser(chooser) : chooser.exec() == QDialog::Accepted;
  if (ok) ApplyTemplate(chooser.GetSelectedItem());
}

void TfrmEditorNavBar::btnOkClick() {
  // The picture and sound boxes can be typed into without Browse, and only Browse updates the bar,
  // so their texts are copied here.
  bar_->SetNormalImage(EditNormal->text());
  bar_->SetMouseOverImage(EditMouseOver->text());
  bar_->SetMouseOverSound(EditSound->text());
  // A non-empty address of any kind but a page link is remembered among the recent URLs.
  if (linkKind() != lkPage && RecentUrls && !cbbLink->currentText().isEmpty()) RecentUrls->Add(cbbLink->currentText());
}

// ---- running ------------------------------------------------------------------------------------

namespace {
// What the OK button does; a test's OK does the same.
void okButton(TfrmEditorNavBar& editor) {
  // Same steps as the dialog's own OK handler.
  editor.btnOkClick();
  editor.accept();
}
}  // namespace

bool RunNavBarInsertDialog(QWidget* parent, TXMLWebComponent* component,
                           const std::function<bool(TfrmSelectNav&)>& chooser,
                           const std::function<bool(TfrmEditorNavBar&)>& exec) {
  // Without an object there is nothing to insert into.
  if (!component) return false;
  XmlElement item;
  {
    TfrmSelectNav select(parent);
    // Cancelling the design chooser ends the insert with false before any editor is built.
    const bool ok = chooser ? chooser(select) : select.exec() == QDialog::Accepted;
    if (!ok) return false;
    item = select.GetSelectedItem();
  }
  TfrmEditorNavBar editor(parent);
  // Without a chosen design the editor keeps its plain default bar.
  editor.ApplyTemplate(item);
  // The Style button is relabelled, as it leads back to the design chooser.
  editor.btnBack->setText(QStringLiteral("&Back"));
  // The exec seam, or the default run, is wrapped with okButton as its OK step.
  return RunObjectInsert(editor, component, ThroughOkStep(exec, okButton));
}

bool RunNavBarEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                         const std::function<bool(TfrmEditorNavBar&)>& exec) {
  // All three are needed; a missing one gives false with nothing changed.
  if (!page || !component || !item) return false;
  TfrmEditorNavBar editor(parent);
  editor.LoadFromComponent(component);
  // Cancelling returns false before anything is saved.
  if (!RunModal(editor, ThroughOkStep(exec, okButton))) return false;
  // The edited settings go into the item's attribute list.
  editor.SaveToComponent(component, &item->Items, false);
  // Pictures are exported only when something changed and a temp folder exists.
  if (!item->Items.isEmpty() && !TempFolder.isEmpty()) {
    // The buttons are drawn afresh from the edited bar.
    QString prefix;
    try {
      // ExportImages gives the prefix of the drawn button pictures.
      prefix = editor.Bar()->ExportImages(TempFolder);
    } catch (const std::exception&) {
      prefix.clear();  // no free name: the object keeps its old pictures
    }
    // The preview attribute is recorded only when the prefix differs from the current one.
    if (!prefix.isEmpty() && prefix != component->GetAttr(QStringLiteral("preview")))
      item->AddItem(component, QStringLiteral("preview"), prefix);
    // Marked even when export failed, as long as settings changed.
    item->FilesChanged = true;
  }
  return true;
}

}  // namespace tavolin
