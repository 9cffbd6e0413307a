/*
 * Builds one property dialog that holds a tab page for every object kind and shows only the pages
 * the loaded object's kind uses. LoadFromComponent reads the object's attributes into the widgets
 * with loading_ set, so keeping the aspect ratio stays quiet while boxes are filled.
 * SaveToComponent writes the widgets back through a TAttrUpdater and returns whether anything that
 * makes the object's files again has changed. The fill and border choices live in members
 * (fillStyle_, fillColor_, fromColor_, toColor_, fillImage_, borderColor_) rather than in widgets.
 * For form objects LoadFormList must run before LoadFromComponent, which is the order
 * RunComPropertyDialog uses.
 */
#include "forms/objects/wComProperty.h"

#include "forms/objects/DialogFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

#include "forms/common/AttrUpdate.h"
#include "forms/common/ColorButton.h"
#include "forms/common/DialogButtons.h"
#include "forms/objects/wEditorParams.h"
#include "forms/objects/wShapeFillEffect.h"
#include "model/cwUndoRedo.h"
#include "model/ObjectPictures.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/wCommonMessage.h"
#include "publish/cwWebShape.h"
#include "publish/gwFlash.h"

namespace tavolin {

namespace {

// Each filter is a name and a pattern separated by ";;", as QFileDialog expects. The plug-in
// page's Browse picks one of the first three by the object's embedtype.
const char* const kSoundFilter =
    "All Sounds (*.wav *.mid *.midi *.rmi *.ra *.ram *.au *.snd *.aif *.aiff *.mp3);;Wave Sounds (*.wav);;"
    "MIDI Sounds (*.mid *.midi *.rmi);;Real Audio Sounds (*.ra *.ram);;Audio Sounds (*.au *.snd);;"
    "Aiff Sounds (*.aif *.aiff);;Mp3 Sounds (*.mp3);;All Files (*)";
const char* const kWindowsMediaFilter = "Windows Media Files (*.avi *.asf *.asx *.wmv *.wmx);;All Files (*)";
const char* const kRealMediaFilter = "Real Media Files (*.ra *.rm *.ram);;All Files (*)";
const char* const kPictureFilter =
    "All (*.gif *.png *.jpg *.jpeg *.bmp *.ico);;CompuServe GIF Image (*.gif);;"
    "Portable Network Graphics (*.png);;JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp);;All Files (*)";
// Adds metafiles to the picture filter; only the image page uses it (see browsePicture).
const char* const kObjectPictureFilter =
    "All (*.gif *.png *.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;CompuServe GIF Image (*.gif);;"
    "Portable Network Graphics (*.png);;JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp);;"
    "Windows Metafiles (*.emf *.wmf);;All Files (*)";


// Decimal text that is an integer, or nothing.
bool readInt(const QString& text, int* value) {
  // Spaces around the number are allowed; "12px", "1.5" and numbers too large for an int fail and
  // leave *value untouched. A null value only tests the text.
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (ok && value) *value = n;
  return ok;
}

// Example: 300 and 200 give "300 x 200 pixels".
QString sizeText(int w, int h) { return QStringLiteral("%1 x %2 pixels").arg(w).arg(h); }


QCheckBox* check(const QString& caption, QWidget* parent, const char* name) {
  auto* c = new QCheckBox(caption, parent);
  // Object names let tests and findChild locate each control.
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

QLineEdit* edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

// The range is set before the value, so start values outside QSpinBox's default 0 to 99 survive,
// such as a scroll delay of 85 with a range of 60 to 9999, or a loop of -1.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

// A file box with its "Browse..." button, one row of a page's form.
QPushButton* fileRow(QFormLayout* form, QWidget* page, const QString& caption, QLineEdit* box) {
  // The box gets stretch 1, so only it widens with the dialog.
  auto* browse = new QPushButton(QStringLiteral("Browse..."), page);
  auto* row = new QHBoxLayout;
  row->addWidget(box, 1);
  row->addWidget(browse);
  form->addRow(caption, row);
  return browse;
}

// "Upload or export file as filename: " and the name box it enables.
void exportRow(QFormLayout* form, QWidget* page, const char* checkName, const char* editName, QCheckBox*& on,
               QLineEdit*& name) {
  // The check box is the form row's label and the name box its field.
  on = check(QStringLiteral("Upload or export file as filename: "), page, checkName);
  name = edit(page, editName);
  name->setEnabled(false);
  form->addRow(on, name);
  // toggled fires only on a change, so loadExport sets the enabled state itself after setChecked.
  QObject::connect(on, &QCheckBox::toggled, name, &QWidget::setEnabled);
}

void loadExport(const TXMLWebComponent* c, QCheckBox* on, QLineEdit* name) {
  // The file name is shown even while the box is off and the name disabled.
  name->setText(c->GetFileName());
  on->setChecked(c->GetAttrInt(QStringLiteral("changefilename")) != 0);
  name->setEnabled(on->isChecked());
}

// Radio buttons under each other, one choice of the stored value; the one
// at index checked is on.
void choiceRows(QFormLayout* form, QWidget* page, std::initializer_list<std::pair<QRadioButton**, const char*>> buttons,
                int checked) {
  int i = 0;
  for (const auto& [button, caption] : buttons) {
    *button = new QRadioButton(QString::fromLatin1(caption), page);
    // checked counts from 0 in the order given; a value past the end leaves every button off.
    if (i++ == checked) (*button)->setChecked(true);
    form->addRow(QString(), *button);
  }
}

// The stored choice shown; a value outside the group picks its first button.
void showChoice(std::initializer_list<QRadioButton*> group, int value) {
  // Example: a buttontype of 5 with three buttons shows the first one.
  const int i = value >= 0 && value < int(group.size()) ? value : 0;
  group.begin()[i]->setChecked(true);
}

// The checked button's index; the last one when none before it is checked.
int choiceOf(std::initializer_list<QRadioButton*> group) {
  int i = 0;
  for (QRadioButton* b : group) {
    // With no button checked the last index is returned: three unchecked buttons give 2.
    if (b->isChecked() || i + 1 == int(group.size())) return i;
    ++i;
  }
  // Reached only for an empty group.
  return 0;
}

// Buttons under each other beside a list.
QVBoxLayout* buttonColumn(QWidget* page, std::initializer_list<std::pair<const char*, std::function<void()>>> buttons) {
  auto* side = new QVBoxLayout;
  for (const auto& [caption, click] : buttons) {
    auto* b = new QPushButton(QString::fromLatin1(caption), page);
    // The page is the context, so the clicks stop when the page is destroyed.
    QObject::connect(b, &QPushButton::clicked, page, click);
    side->addWidget(b);
  }
  side->addStretch(1);
  return side;
}

// Rows change only through the Add and Edit dialog, never in place.
QTreeWidget* nameValueList(QWidget* parent, const char* name, const QString& first, const QString& second) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setColumnCount(2);
  list->setHeaderLabels({first, second});
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}

}  // namespace

TfrmComProperty::TfrmComProperty(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Properties"));
  resize(439, 300);
  // ChooseFile is a member so that tests can return a name without a real file dialog; each Browse
  // button in this dialog calls it.
  ChooseFile = [this](const QString& caption, const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, start, filter);
  };
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Tabs are added in the order of these calls. General must come first, because the loop below
  // hides every tab from index 1 on.
  buildGeneral();
  buildBorders();
  buildKindPages();
  buildFormPages();
  buildPlugInPages();

  auto* buttons = NewOkCancelRow(QStringLiteral("&OK"), QStringLiteral("&Cancel"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);

  // Only "General" until an object says which pages it has.
  for (int i = 1; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, false);
  // These calls match the widgets' defaults: border style 0 disables the colour and width
  // controls, and the fill button shows fillColor_ as it starts.
  PageControl1->setCurrentWidget(tbsGeneral);
  nbBorder->setCurrentIndex(0);
  updateBorderControls();
  updateFillButton();
}

TfrmComProperty::~TfrmComProperty() = default;

void TfrmComProperty::buildGeneral() {
  tbsGeneral = new QWidget;
  auto* g = new QGridLayout(tbsGeneral);
  EditLeft = edit(tbsGeneral, "EditLeft");
  EditTop = edit(tbsGeneral, "EditTop");
  EditWidth = edit(tbsGeneral, "EditWidth");
  EditHeight = edit(tbsGeneral, "EditHeight");
  g->addWidget(new QLabel(QStringLiteral("Left: "), tbsGeneral), 0, 0);
  g->addWidget(EditLeft, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("Top: "), tbsGeneral), 1, 0);
  g->addWidget(EditTop, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("Width: "), tbsGeneral), 2, 0);
  g->addWidget(EditWidth, 2, 1);
  g->addWidget(new QLabel(QStringLiteral("Height: "), tbsGeneral), 3, 0);
  g->addWidget(EditHeight, 3, 1);
  chkKeepRatio = check(QStringLiteral("Keep aspect ratio "), tbsGeneral, "chkKeepRatio");
  // Shown only when an image or a roll image is loaded.
  chkKeepRatio->setVisible(false);
  g->addWidget(chkKeepRatio, 4, 1);
  btnRestore = new QPushButton(QStringLiteral("Restore Original Size"), tbsGeneral);
  btnRestore->setVisible(false);
  g->addWidget(btnRestore, 5, 1);
  g->setRowStretch(6, 1);
  // Editing either size recomputes the other when the ratio box is on. keepRatio sets loading_
  // around its own write, so the change does not bounce back.
  connect(EditWidth, &QLineEdit::textChanged, this, [this] { keepRatio(true); });
  connect(EditHeight, &QLineEdit::textChanged, this, [this] { keepRatio(false); });
  connect(btnRestore, &QPushButton::clicked, this, &TfrmComProperty::RestoreSizeClick);
  PageControl1->addTab(tbsGeneral, QStringLiteral("General"));
}

void TfrmComProperty::buildBorders() {
  tbsBoxLine = new QWidget;
  auto* g = new QGridLayout(tbsBoxLine);
  // Its face shows the current fill, which may be a colour, a gradient or a picture.
  tbiFillColor = new TColorButton(QStringLiteral("Transparent"), QStringLiteral("More Colors .."), tbsBoxLine);
  tbiFillColor->setObjectName(QStringLiteral("tbiFillColor"));
  QAction* effects = tbiFillColor->Menu()->addAction(QStringLiteral("Fill Effects.."));
  effects->setObjectName(QStringLiteral("mFillEffects"));
  // The fill effects are offered only to shape kinds. LoadFromComponent makes the action visible
  // and finds it by this object name.
  effects->setVisible(false);
  connect(effects, &QAction::triggered, this, &TfrmComProperty::FillEffectsClick);
  // A plain colour pick goes through SetFillColor, which also ends any gradient or picture fill.
  connect(tbiFillColor, &TColorButton::colorChosen, this, [this](TColor c) { SetFillColor(c); });
  g->addWidget(new QLabel(QStringLiteral("Fill color: "), tbsBoxLine), 0, 0);
  g->addWidget(tbiFillColor, 0, 1);

  // Page 0 holds the style list used for boxes; page 1 holds the outline check box used for
  // shapes.
  nbBorder = new QStackedWidget(tbsBoxLine);
  cbBorderStyle = new QComboBox;
  cbBorderStyle->setObjectName(QStringLiteral("cbBorderStyle"));
  // The list's index is the stored value: the site file's order of styles.
  for (const char* s : BorderStyleNames) cbBorderStyle->addItem(QString::fromLatin1(s));
  nbBorder->addWidget(cbBorderStyle);
  // Created without a parent; the stacked widget takes ownership when it is added.
  cbOutline = check(QStringLiteral("With Outline"), nullptr, "cbOutline");
  nbBorder->addWidget(cbOutline);
  g->addWidget(new QLabel(QStringLiteral("Border: "), tbsBoxLine), 1, 0);
  g->addWidget(nbBorder, 1, 1);
  lbBorderColor = new QLabel(QStringLiteral("Color: "), tbsBoxLine);
  tbxBorderColor = new TColorButton(QString(), QStringLiteral("More Colors .."), tbsBoxLine);
  tbxBorderColor->setObjectName(QStringLiteral("tbxBorderColor"));
  // The border colour is kept only in borderColor_ and is written back on save.
  connect(tbxBorderColor, &TColorButton::colorChosen, this, [this](TColor c) { borderColor_ = c; });
  g->addWidget(lbBorderColor, 2, 0);
  g->addWidget(tbxBorderColor, 2, 1);
  lbBorderWidth = new QLabel(QStringLiteral("Width: "), tbsBoxLine);
  // The default width is 3; LoadFromComponent replaces it, and shapes stored without a width get
  // 1.
  SpinEdit_BorderWidth = spin(tbsBoxLine, "SpinEdit_BorderWidth", 1, 100, 3);
  g->addWidget(lbBorderWidth, 3, 0);
  g->addWidget(SpinEdit_BorderWidth, 3, 1);
  lbRound = new QLabel(QStringLiteral("Round: "), tbsBoxLine);
  SpinEdit_Round = spin(tbsBoxLine, "SpinEdit_Round", 1, 999, 20);
  lbPixels = new QLabel(QStringLiteral("pixels"), tbsBoxLine);
  g->addWidget(lbRound, 4, 0);
  g->addWidget(SpinEdit_Round, 4, 1);
  g->addWidget(lbPixels, 4, 2);
  // The radius controls are shown only for round rectangles.
  for (QWidget* w : std::initializer_list<QWidget*>{lbRound, SpinEdit_Round, lbPixels}) w->setVisible(false);
  g->setRowStretch(5, 1);
  connect(cbBorderStyle, &QComboBox::currentIndexChanged, this, [this] { updateBorderControls(); });
  connect(cbOutline, &QCheckBox::toggled, this, [this] { updateBorderControls(); });
  PageControl1->addTab(tbsBoxLine, QStringLiteral("Colors and Borders"));
}

void TfrmComProperty::buildKindPages() {
  // Marquee
  {
    auto* f = newFormPage(tbsMarquee, QStringLiteral("Marquee"));
    cbMarqueeBehavior = new QComboBox(tbsMarquee);
    cbMarqueeBehavior->setObjectName(QStringLiteral("cbMarqueeBehavior"));
    // Behavior and direction are matched to the stored text with findText when loading and saved
    // as the shown text, so these captions are also the stored values.
    cbMarqueeBehavior->addItems({QStringLiteral("scroll"), QStringLiteral("alternate"), QStringLiteral("slide")});
    cbMarqueeDirection = new QComboBox(tbsMarquee);
    cbMarqueeDirection->setObjectName(QStringLiteral("cbMarqueeDirection"));
    cbMarqueeDirection->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Up"),
                                  QStringLiteral("Down")});
    // 85, 6 and -1 are the defaults that SaveToComponent stores as empty attributes.
    SpinEdit_ScrollDelay = spin(tbsMarquee, "SpinEdit_ScrollDelay", 60, 9999, 85);
    SpinEdit_ScrollAmount = spin(tbsMarquee, "SpinEdit_ScrollAmount", 1, 999, 6);
    SpinEdit_MarqueeLoop = spin(tbsMarquee, "SpinEdit_MarqueeLoop", -1, 999, -1);
    f->addRow(QStringLiteral("Behavior: "), cbMarqueeBehavior);
    f->addRow(QStringLiteral("Direction: "), cbMarqueeDirection);
    f->addRow(QStringLiteral("Scroll Delay: "), SpinEdit_ScrollDelay);
    f->addRow(QStringLiteral("Scroll Amount: "), SpinEdit_ScrollAmount);
    f->addRow(QStringLiteral("Loop: "), SpinEdit_MarqueeLoop);
    f->addRow(QString(), new QLabel(QStringLiteral("(-1 loops infinitely )"), tbsMarquee));
  }

  // Horizontal rule
  {
    auto* f = newFormPage(tbsHr, QStringLiteral("Horizontal Rule"));
    SpinEdit_HrSize = spin(tbsHr, "SpinEdit_HrSize", 1, 100, 2);
    // The color button's own caption stands for no stored colour.
    tbsHrColor = new TColorButton(QStringLiteral("Default Color"), QStringLiteral("More Color .."), tbsHr);
    tbsHrColor->setObjectName(QStringLiteral("tbsHrColor"));
    cbHrShade = check(QStringLiteral("3-D shading"), tbsHr, "cbHrShade");
    cbHrShade->setChecked(true);
    cbUseImage = check(QStringLiteral("Using Image"), tbsHr, "cbUseImage");
    edImageFile = edit(tbsHr, "edImageFile");
    btnBrowser = new QPushButton(QStringLiteral("Browse..."), tbsHr);
    auto* row = new QHBoxLayout;
    row->addWidget(edImageFile, 1);
    row->addWidget(btnBrowser);
    f->addRow(QStringLiteral("Size: "), SpinEdit_HrSize);
    f->addRow(QStringLiteral("Color: "), tbsHrColor);
    f->addRow(QString(), cbHrShade);
    f->addRow(QString(), cbUseImage);
    f->addRow(row);
    const auto follow = [this] {
      edImageFile->setEnabled(cbUseImage->isChecked());
      btnBrowser->setEnabled(cbUseImage->isChecked());
    };
    connect(cbUseImage, &QCheckBox::toggled, this, follow);
    // Called once now because nothing has toggled yet, so the file box and its button start
    // disabled.
    follow();
    connect(btnBrowser, &QPushButton::clicked, this, [this] {
      // The picker opens in the program's bar folder under ResourceFolder.
      const QString file = ChooseFile(QString(), ResourceFolder + QStringLiteral("bar/"),
                                      QString::fromLatin1(kPictureFilter));
      if (!file.isEmpty()) edImageFile->setText(file);
    });
  }

  // Flash
  {
    auto* f = newFormPage(tbsFlash, QStringLiteral("Flash"));
    EditFlashSrc = edit(tbsFlash, "EditFlashSrc");
    auto* browse = fileRow(f, tbsFlash, QStringLiteral("Flash file:"), EditFlashSrc);
    cbwMode = new QComboBox(tbsFlash);
    cbwMode->setObjectName(QStringLiteral("cbwMode"));
    // The list index is the stored wmode value.
    cbwMode->addItems({QStringLiteral("window"), QStringLiteral("opaque"), QStringLiteral("transparent")});
    f->addRow(QStringLiteral("WMode: "), cbwMode);
    cbLoopFlash = check(QStringLiteral("Loop Movie"), tbsFlash, "cbLoopFlash");
    cbLoopFlash->setChecked(true);
    chkAutoPlay = check(QStringLiteral("Auto Play"), tbsFlash, "chkAutoPlay");
    chkAutoPlay->setChecked(true);
    f->addRow(QString(), cbLoopFlash);
    f->addRow(QString(), chkAutoPlay);
    edtFlashVars = edit(tbsFlash, "edtFlashVars");
    f->addRow(QStringLiteral("FlashVars: "), edtFlashVars);
    // The name box follows the check box, as on the other export rows.
    exportRow(f, tbsFlash, "cbFlashExport", "EditFlashName", cbFlashExport, EditFlashName);
    connect(browse, &QPushButton::clicked, this, &TfrmComProperty::BrowseFlashClick);
  }

  // Image
  {
    auto* f = newFormPage(tbsImage, QStringLiteral("Image"));
    EditImageSrc = edit(tbsImage, "EditImageSrc");
    auto* browse = fileRow(f, tbsImage, QStringLiteral("Image source: "), EditImageSrc);
    lbImageSize = new QLabel(tbsImage);
    lbImageSize->setObjectName(QStringLiteral("lbImageSize"));
    f->addRow(QString(), lbImageSize);
    EditAlt = edit(tbsImage, "EditAlt");
    f->addRow(QStringLiteral("Alternative text: "), EditAlt);
    exportRow(f, tbsImage, "cbImageExport", "EditImageName", cbImageExport, EditImageName);
    chkResample = check(QStringLiteral("Resample image to match size"), tbsImage, "chkResample");
    f->addRow(QString(), chkResample);
    connect(browse, &QPushButton::clicked, this, &TfrmComProperty::BrowseImageClick);
  }
}

void TfrmComProperty::buildFormPages() {
  {
    auto* f = newFormPage(tbsForm, QStringLiteral("Form"));
    EditFormName = edit(tbsForm, "EditFormName");
    cbTarget = new QComboBox(tbsForm);
    cbTarget->setObjectName(QStringLiteral("cbTarget"));
    cbTarget->setEditable(true);
    cbTarget->addItems({QStringLiteral("_blank"), QStringLiteral("_parent"), QStringLiteral("_self"),
                        QStringLiteral("_top")});
    // The editable list starts blank, so an object without a target is not given "_blank".
    cbTarget->setCurrentText(QString());
    EditAction = edit(tbsForm, "EditAction");
    cbMethod = new QComboBox(tbsForm);
    cbMethod->setObjectName(QStringLiteral("cbMethod"));
    cbMethod->addItems({QStringLiteral("GET"), QStringLiteral("POST")});
    // No method is chosen at first; SaveToComponent stores an empty method in that case.
    cbMethod->setCurrentIndex(-1);
    EditEncode = edit(tbsForm, "EditEncode");
    f->addRow(QStringLiteral("Form name: "), EditFormName);
    f->addRow(QStringLiteral("Target frame: "), cbTarget);
    f->addRow(QStringLiteral("Action: "), EditAction);
    f->addRow(QStringLiteral("Method: "), cbMethod);
    f->addRow(QStringLiteral("Encode type: "), EditEncode);
  }

  tbsFormComponent = new QWidget;
  auto* outer = new QVBoxLayout(tbsFormComponent);
  auto* head = new QFormLayout;
  cbFormList = new QComboBox(tbsFormComponent);
  cbFormList->setObjectName(QStringLiteral("cbFormList"));
  EditName = edit(tbsFormComponent, "EditName");
  head->addRow(QStringLiteral("Belongs to: "), cbFormList);
  head->addRow(QStringLiteral("Name: "), EditName);
  outer->addLayout(head);
  nbForm = new QStackedWidget(tbsFormComponent);
  outer->addWidget(nbForm, 1);
  // The pages follow formtype order: page i shows formtype i + 1, the mapping LoadFromComponent
  // and SaveToComponent both use.
  nbForm->addWidget(new QWidget);  // 0 "Form"
  {  // 1 button
    auto* p = new QWidget;
    auto* f = new QFormLayout(p);
    EditBtnValue = edit(p, "EditBtnValue");
    f->addRow(QStringLiteral("Value: "), EditBtnValue);
    // The order of the three buttons is the stored buttontype.
    choiceRows(f, p, {{&rbBtn1, "&General"}, {&rbBtn2, "&Submit"}, {&rbBtn3, "&Reset"}}, 0);
    nbForm->addWidget(p);
  }
  {  // 2 text field
    auto* p = new QWidget;
    auto* f = new QFormLayout(p);
    EditValue = edit(p, "EditValue");
    // 0 is both the minimum and the value meaning no limit.
    SpinEdit_Form_EditLength = spin(p, "SpinEdit_Form_EditLength", 0, 1000, 0);
    f->addRow(QStringLiteral("Initial value: "), EditValue);
    f->addRow(QStringLiteral("Max length : "), SpinEdit_Form_EditLength);
    f->addRow(QString(), new QLabel(QStringLiteral("(0 for unlimited)"), p));
    choiceRows(f, p, {{&rbStandard, "Standard text"}, {&rbPassword, "Password"}, {&rbFilename, "Filename"}}, 0);
    nbForm->addWidget(p);
  }
  {  // 3 text area
    auto* p = new QWidget;
    auto* l = new QVBoxLayout(p);
    FormMemo = new QPlainTextEdit(p);
    FormMemo->setObjectName(QStringLiteral("FormMemo"));
    l->addWidget(FormMemo);
    nbForm->addWidget(p);
  }
  {  // 4 check box
    auto* p = new QWidget;
    auto* f = new QFormLayout(p);
    EditCheckValue = edit(p, "EditCheckValue");
    f->addRow(QStringLiteral("Value: "), EditCheckValue);
    // Unchecked starts on. Load and save list the group as {rbUnchecked, rbChecked}, so a stored 0
    // and 1 map to these two.
    choiceRows(f, p, {{&rbChecked, "Checked"}, {&rbUnchecked, "Unchecked"}}, 1);
    nbForm->addWidget(p);
  }
  {  // 5 radio button
    auto* p = new QWidget;
    auto* f = new QFormLayout(p);
    EditRadioValue = edit(p, "EditRadioValue");
    f->addRow(QStringLiteral("Value: "), EditRadioValue);
    choiceRows(f, p, {{&rbSelected, "Selected"}, {&rbNotSelected, "Not selected"}}, 1);
    nbForm->addWidget(p);
  }
  {  // 6 image button
    auto* p = new QWidget;
    auto* f = new QFormLayout(p);
    EditFormImgSrc = edit(p, "EditFormImgSrc");
    auto* browse = fileRow(f, p, QStringLiteral("Image source: "), EditFormImgSrc);
    lbFormImageSize = new QLabel(p);
    f->addRow(QString(), lbFormImageSize);
    // Shares RestoreSizeClick with the General page and fills the General size boxes.
    auto* restore = new QPushButton(QStringLiteral("&Restore Original Size"), p);
    f->addRow(QString(), restore);
    exportRow(f, p, "cbFormImageExport", "EditFormImageName", cbFormImageExport, EditFormImageName);
    connect(browse, &QPushButton::clicked, this, &TfrmComProperty::BrowseFormImageClick);
    connect(restore, &QPushButton::clicked, this, &TfrmComProperty::RestoreSizeClick);
    nbForm->addWidget(p);
  }
  {  // 7 hidden field
    auto* p = new QWidget;
    auto* f = new QFormLayout(p);
    EditHiddenValue = edit(p, "EditHiddenValue");
    f->addRow(QStringLiteral("Value: "), EditHiddenValue);
    nbForm->addWidget(p);
  }
  {  // 8 selection list
    auto* p = new QWidget;
    auto* l = new QHBoxLayout(p);
    lvOptions = nameValueList(p, "lvOptions", QStringLiteral("Text"), QStringLiteral("Value"));
    lvOptions->setColumnWidth(0, 120);
    l->addWidget(lvOptions, 1);
    // Up and Down pass -1 and 1 as the row step.
    l->addLayout(buttonColumn(p, {{"Add", [this] { AddOptionClick(); }},
                                  {"Edit", [this] { EditOptionClick(); }},
                                  {"Remove", [this] { RemoveOptionClick(); }},
                                  {"Up", [this] { MoveOptionClick(-1); }},
                                  {"Down", [this] { MoveOptionClick(1); }}}));
    connect(lvOptions, &QTreeWidget::itemDoubleClicked, this, [this] { EditOptionClick(); });
    nbForm->addWidget(p);
  }
  PageControl1->addTab(tbsFormComponent, QStringLiteral("Form"));

  {
    auto* f = newFormPage(tbsBookmark, QStringLiteral("Bookmark"));
    EditBmName = edit(tbsBookmark, "EditBmName");
    f->addRow(QStringLiteral("Bookmark Name: "), EditBmName);
  }
}

void TfrmComProperty::buildPlugInPages() {
  {
    auto* f = newFormPage(tbsPlugIn, QStringLiteral("Plug-In"));
    EditSource = edit(tbsPlugIn, "EditSource");
    auto* browse = fileRow(f, tbsPlugIn, QStringLiteral("Source:"), EditSource);
    EditNoEmbed = edit(tbsPlugIn, "EditNoEmbed");
    EditPluginAddress = edit(tbsPlugIn, "EditPluginAddress");
    f->addRow(QStringLiteral("Alt text: "), EditNoEmbed);
    f->addRow(QStringLiteral("Codebase: "), EditPluginAddress);
    cbHide = check(QStringLiteral("Hide Plug-in"), tbsPlugIn, "cbHide");
    cbAutoStart = check(QStringLiteral("Auto Start"), tbsPlugIn, "cbAutoStart");
    cbLoop = check(QStringLiteral("Loop"), tbsPlugIn, "cbLoop");
    cbControl = check(QStringLiteral("Show Controls"), tbsPlugIn, "cbControl");
    // Shown only for objects with embedtype 3.
    cbControl->setVisible(false);
    for (QCheckBox* c : {cbHide, cbAutoStart, cbLoop, cbControl}) f->addRow(QString(), c);
    connect(browse, &QPushButton::clicked, this, [this] {
      QString filter;
      // component_ is null until LoadFromComponent; then, as for any other embedtype, no filter is
      // given.
      switch (component_ ? component_->GetAttrInt(QStringLiteral("embedtype")) : 0) {
        case 1: filter = QString::fromLatin1(kSoundFilter); break;
        case 2: filter = QString::fromLatin1(kWindowsMediaFilter); break;
        case 3: filter = QString::fromLatin1(kRealMediaFilter); break;
        default: break;
      }
      // The current source is the starting point, so the file dialog opens at that file or folder.
      const QString file = ChooseFile(QString(), EditSource->text(), filter);
      if (!file.isEmpty()) EditSource->setText(file);
    });
  }

  tbsParams = new QWidget;
  {
    auto* l = new QHBoxLayout(tbsParams);
    auto* box = new QGroupBox(QStringLiteral("Custom Parameters"), tbsParams);
    auto* bl = new QVBoxLayout(box);
    lvParams = nameValueList(box, "lvParams", QStringLiteral("Name"), QStringLiteral("Value"));
    lvParams->setColumnWidth(0, 147);
    bl->addWidget(lvParams);
    l->addWidget(box, 1);
    l->addLayout(buttonColumn(tbsParams, {{"Add", [this] { AddParamClick(); }},
                                          {"Edit", [this] { EditParamClick(); }},
                                          {"Remove", [this] { RemoveParamClick(); }}}));
    connect(lvParams, &QTreeWidget::itemDoubleClicked, this, [this] { EditParamClick(); });
  }
  PageControl1->addTab(tbsParams, QStringLiteral("Parameters"));

  tbsHtml = new QWidget;
  {
    auto* l = new QVBoxLayout(tbsHtml);
    // Checked stores notlimitsize as true.
    cbLimited = check(QStringLiteral("No limit"), tbsHtml, "cbLimited");
    l->addWidget(cbLimited);
    l->addStretch(1);
  }
  PageControl1->addTab(tbsHtml, QStringLiteral("Html Code"));

  {
    auto* f = newFormPage(tsText, QStringLiteral("Convert to Image"));
    chkTxtToPic = check(QStringLiteral("Publish text as image"), tsText, "chkTxtToPic");
    edtTextAlt = edit(tsText, "edtTextAlt");
    // Starts disabled to match the unchecked box. LoadFromComponent sets it again, since
    // setChecked to the current value emits nothing.
    edtTextAlt->setEnabled(false);
    f->addRow(QString(), chkTxtToPic);
    f->addRow(QStringLiteral("Alternative text: "), edtTextAlt);
    connect(chkTxtToPic, &QCheckBox::toggled, edtTextAlt, &QWidget::setEnabled);
  }

  {
    auto* f = newFormPage(tbsFlv, QStringLiteral("Flash Video"));
    edtFlvSrc = edit(tbsFlv, "edtFlvSrc");
    auto* browse = fileRow(f, tbsFlv, QStringLiteral("Video file:"), edtFlvSrc);
    chkFlvLoop = check(QStringLiteral("Auto Rewind"), tbsFlv, "chkFlvLoop");
    chkFlvAutoPlay = check(QStringLiteral("Auto Play"), tbsFlv, "chkFlvAutoPlay");
    f->addRow(QString(), chkFlvLoop);
    f->addRow(QString(), chkFlvAutoPlay);
    connect(browse, &QPushButton::clicked, this, [this] {
      // Any file may be picked; the current text is the starting point.
      const QString file = ChooseFile(QString(), edtFlvSrc->text(), QString());
      if (!file.isEmpty()) edtFlvSrc->setText(file);
    });
  }
}

// page is written through the reference, so the caller's member points to the new tab; the
// returned form is owned by that page.
QFormLayout* TfrmComProperty::newFormPage(QWidget*& page, const QString& caption) {
  page = new QWidget;
  PageControl1->addTab(page, caption);
  return new QFormLayout(page);
}

// Tabs are hidden, not removed, so each page keeps its index for the dialog's whole life.
void TfrmComProperty::showPage(QWidget* page, bool on) {
  PageControl1->setTabVisible(PageControl1->indexOf(page), on);
}

bool TfrmComProperty::pageShown(QWidget* page) const {
  // It is the tab's visibility, not the widget's, that SaveToComponent tests to decide which
  // attributes to write.
  return PageControl1->isTabVisible(PageControl1->indexOf(page));
}

void TfrmComProperty::updateBorderControls() {
  // Boxes use the style list, where 0 is none, and shapes use the outline box. Either way, no
  // border disables colour and width.
  const bool on = nbBorder->currentIndex() == 0 ? cbBorderStyle->currentIndex() != 0 : cbOutline->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lbBorderColor, tbxBorderColor, lbBorderWidth, SpinEdit_BorderWidth})
    w->setEnabled(on);
}

void TfrmComProperty::SetFillColor(TColor color) {
  fillColor_ = color;
  // A solid colour cancels any gradient or picture fill.
  fillStyle_ = 0;
  updateFillButton();
}

void TfrmComProperty::updateFillButton() {
  // Gradients (style > 0) get a 38 x 12 swatch, and a picture fill (-1) with a readable file shows
  // that image. Any other case, including an unreadable picture, shows the plain colour.
  if (fillStyle_ > 0) {
    QImage face(38, 12, QImage::Format_RGB32);
    QPainter p(&face);
    ShapeGradientFill(p, fillStyle_, fromColor_, face.rect(), toColor_);
    // The painter must end before the image is handed to the button.
    p.end();
    tbiFillColor->SetFace(face);
  } else if (const QString fill = DialogReadableFile(fillImage_); fillStyle_ == -1 && !fill.isEmpty()) {
    tbiFillColor->SetFace(QImage(fill));
  } else {
    tbiFillColor->SetColor(fillColor_);
  }
}

void TfrmComProperty::FillEffectsClick() {
  TfrmFillShape dialog(this);
  dialog.SetColorOne(fromColor_);
  dialog.SetColorTwo(toColor_);
  // With a solid fill the fill dialog keeps its own default style.
  if (fillStyle_ != 0) dialog.SetFillStyle(fillStyle_);
  if (fillStyle_ == -1) {
    dialog.SetPictureFile(fillImage_);
    // fillMode_ 0 shows as tiled; any other value shows as not tiled.
    dialog.SetTiled(fillMode_ == 0);
  }
  const bool ok = ExecFillEffects ? ExecFillEffects(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return;
  // A test's exec stands only for the modal run, so the step the real OK button takes is taken
  // here.
  if (ExecFillEffects) dialog.btnOKClick();  // the OK button's own step
  fillStyle_ = dialog.FillStyle();
  fromColor_ = dialog.ColorOne();
  toColor_ = dialog.ColorTwo();
  // Any accepted fill effect drops the plain colour.
  fillColor_ = clNone;
  if (fillStyle_ == -1) {
    fillImage_ = dialog.PictureFile();
    // A picture fill stores tiled as 0 and not tiled as 1.
    fillMode_ = dialog.Tiled() ? 0 : 1;
  }
  updateFillButton();
}

void TfrmComProperty::keepRatio(bool fromWidth) {
  // loading_ keeps this from running while boxes are filled or while it writes itself; without
  // component_ there is no stored ratio.
  if (loading_ || !chkKeepRatio->isChecked() || !component_) return;
  const int storedW = component_->GetAttrInt(QStringLiteral("width"));
  const int storedH = component_->GetAttrInt(QStringLiteral("height"));
  // An object stored without a size gives no ratio to keep.
  if (storedW <= 0 || storedH <= 0) return;
  int typed = 0;
  if (!readInt((fromWidth ? EditWidth : EditHeight)->text(), &typed) || typed <= 0) return;
  // The ratio comes from the stored size, not the typed one. Example: stored 400 x 300 with width
  // 200 typed gives 200 * 300 / 400 = 150. qint64 keeps the product from overflowing int.
  const qint64 other = fromWidth ? qint64(typed) * storedH / storedW : qint64(typed) * storedW / storedH;
  // A result that rounds down to 0 shows as 1: stored 1000 x 1 with width 500 typed gives 0, shown
  // as 1.
  loading_ = true;
  (fromWidth ? EditHeight : EditWidth)->setText(QString::number(other == 0 ? 1 : other));
  loading_ = false;
}

// loading_ keeps keepRatio from changing the restored pair. The original sizes are shown as the
// stored text.
void TfrmComProperty::RestoreSizeClick() {
  if (!component_) return;
  loading_ = true;
  EditWidth->setText(component_->GetAttr(QStringLiteral("originwidth")));
  EditHeight->setText(component_->GetAttr(QStringLiteral("originheight")));
  loading_ = false;
}

void TfrmComProperty::browsePicture(QLineEdit* source, QLabel* sizeLabel, int& width, int& height,
                                    bool sameFileIsNoChange) {
  // A picture object also shows metafiles; an image button's file goes to
  // pages as it is.
  const bool objectPicture = source == EditImageSrc;
  // Whether the box is EditImageSrc picks both the filter and the size reader below.
  const QString file = ChooseFile(QString(), source->text(),
                                  objectPicture ? QString::fromLatin1(kObjectPictureFilter)
                                                : QString::fromLatin1(kPictureFilter));
  // On the image page, choosing the same file again (ignoring case) changes nothing; the image
  // button reads the file again every time.
  if (file.isEmpty() || (sameFileIsNoChange && file.compare(source->text(), Qt::CaseInsensitive) == 0)) return;
  int w = 0, h = 0;
  // When the size cannot be read the box keeps its old text and the label is untouched, but the
  // size variables become 50.
  if (!(objectPicture ? GetObjectPictureSize(file, w, h) : GetPictureSize(file, w, h))) {
    width = height = 50;
    return;
  }
  source->setText(file);
  width = w;
  height = h;
  // The label shows the new picture's own size; the General size boxes are not changed.
  sizeLabel->setText(sizeText(w, h));
}

void TfrmComProperty::BrowseImageClick() {
  browsePicture(EditImageSrc, lbImageSize, pictureWidth_, pictureHeight_, true);
}

void TfrmComProperty::BrowseFormImageClick() {
  browsePicture(EditFormImgSrc, lbFormImageSize, formPictureWidth_, formPictureHeight_, false);
}

void TfrmComProperty::BrowseFlashClick() {
  const QString file = ChooseFile(QString(), EditFlashSrc->text(), QStringLiteral("Flash Movies (*.swf);;All Files (*)"));
  if (file.isEmpty()) return;
  int w = 0, h = 0;
  // An unreadable movie is reported and nothing changes.
  if (!GetSwfSize(file, &w, &h)) {
    ShowInfoMessageFor(this, QStringLiteral("Invalid Flash File!"));
    return;
  }
  // Choosing the same file again keeps the typed size; a new file sets the size boxes to its own
  // size.
  if (file == EditFlashSrc->text()) return;
  EditWidth->setText(QString::number(w));
  EditHeight->setText(QString::number(h));
  EditFlashSrc->setText(file);
}

// ---- option and parameter lists --------------------------------------------------------------

void TfrmComProperty::setListText(QTreeWidget* list, const QString& text) {
  // The stored text is "name=value" lines, with CR LF and lone CR turned into LF first. Example:
  // "a=1\r\nb\r\nc=x=y" gives rows (a, 1), (b, "") and (c, x=y), split at the first '='.
  list->clear();
  if (text.isEmpty()) return;
  QString normal = text;
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Line by line as stored: duplicates, "[x]" and ";" lines are entries too.
  for (const QString& line : normal.split(QLatin1Char('\n'))) {
    // Skips empty lines, including the one left after a trailing line break.
    if (line.isEmpty()) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? line : line.left(eq);
    const QString value = eq < 0 ? QString() : line.mid(eq + 1);
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{name, value}));
  }
}

QString TfrmComProperty::listText(const QTreeWidget* list) {
  QString text;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    // Every row ends with CR LF, the last one included, and a row without a value is written as
    // "name=".
    text += item->text(0) + QLatin1Char('=') + item->text(1) + QStringLiteral("\r\n");
  }
  return text;
}

QString TfrmComProperty::GetOptionsText() const { return listText(lvOptions); }
void TfrmComProperty::SetOptionsText(const QString& text) { setListText(lvOptions, text); }
QString TfrmComProperty::GetParamsText() const { return listText(lvParams); }
void TfrmComProperty::SetParamsText(const QString& text) { setListText(lvParams, text); }

// ExecAddParam stands in for the modal run in tests.
bool TfrmComProperty::runAddParam(TfrmAddParam& dialog) {
  return ExecAddParam ? ExecAddParam(dialog) : dialog.exec() == QDialog::Accepted;
}

void TfrmComProperty::editEntry(QTreeWidget* list, QTreeWidgetItem* item, const QString& title) {
  TfrmAddParam d(this);
  // Options name their dialog and call the name "Text:"; parameters keep the dialog's own words.
  if (!title.isEmpty()) {
    d.setWindowTitle(title);
    d.lbName->setText(QStringLiteral("Text:"));
  }
  // A null item means Add: after OK the new row is appended at the end.
  if (item) {
    d.SetParamName(item->text(0));
    d.SetParamValue(item->text(1));
  }
  // Cancel leaves the list as it was.
  if (!runAddParam(d)) return;
  if (!item) {
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{d.GetParamName(), d.GetParamValue()}));
    return;
  }
  item->setText(0, d.GetParamName());
  item->setText(1, d.GetParamValue());
}

void TfrmComProperty::AddOptionClick() { editEntry(lvOptions, nullptr, QStringLiteral("Add Option")); }

void TfrmComProperty::EditOptionClick() {
  if (QTreeWidgetItem* item = lvOptions->currentItem()) editEntry(lvOptions, item, QStringLiteral("Edit Option"));
}

// Deleting a QTreeWidgetItem takes it out of its tree; with no current item this deletes null,
// which does nothing.
void TfrmComProperty::RemoveOptionClick() { delete lvOptions->currentItem(); }

void TfrmComProperty::MoveOptionClick(int step) {
  QTreeWidgetItem* item = lvOptions->currentItem();
  if (!item) return;
  const int row = lvOptions->indexOfTopLevelItem(item);
  // topLevelItem gives null past either end, so Up on the first row and Down on the last do
  // nothing.
  QTreeWidgetItem* other = lvOptions->topLevelItem(row + step);
  if (!other) return;
  // The texts are swapped rather than the items moved; the selection then moves to the row that
  // now holds the option.
  for (int col = 0; col < 2; ++col) {
    const QString t = item->text(col);
    item->setText(col, other->text(col));
    other->setText(col, t);
  }
  lvOptions->setCurrentItem(other);
}

void TfrmComProperty::AddParamClick() { editEntry(lvParams, nullptr, QString()); }

void TfrmComProperty::EditParamClick() {
  if (QTreeWidgetItem* item = lvParams->currentItem()) editEntry(lvParams, item, QString());
}

void TfrmComProperty::RemoveParamClick() { delete lvParams->currentItem(); }

// ---- loading -----------------------------------------------------------------------------------

void TfrmComProperty::LoadFormList(TXMLWebPage* page) {
  // A null page or an empty list leaves cbFormList empty, so no parent can be chosen.
  page_ = page;
  formIds_.clear();
  cbFormList->clear();
  if (!page) return;
  QStringList list;
  page->GetFormList(list);
  // GetFormList gives pairs of id and shown name; an odd last entry is dropped. formIds_[i] is the
  // id behind row i of the combo.
  for (int i = 0; i + 1 < list.size(); i += 2) {
    formIds_ << list[i];
    cbFormList->addItem(list[i + 1]);
  }
  // No parent is chosen here; LoadFromComponent picks the stored one.
  cbFormList->setCurrentIndex(-1);
}

void TfrmComProperty::LoadFromComponent(TXMLWebComponent* c) {
  if (!c) return;
  component_ = c;
  loading_ = true;
  // Only the low seven bits of the type choose the pages, here and in SaveToComponent.
  kind_ = c->GetType() & 0x7F;
  const auto attr = [c](const char* name) { return c->GetAttr(QString::fromLatin1(name)); };
  const auto num = [c](const char* name) { return c->GetAttrInt(QString::fromLatin1(name)); };

  // 1. borders and fill
  const int bs = num("borderstyle");
  // A stored style outside the list is remembered. The list shows the entry named like that
  // style's CSS name, and SaveToComponent keeps the stored number unless the user picks another
  // entry.
  keepStoredBorderStyle_ = bs < 0 || bs >= cbBorderStyle->count();
  shownBorderStyle_ = keepStoredBorderStyle_ ? ConstIndex(BorderStyleNames, BorderStyleCss(bs)) : bs;
  cbBorderStyle->setCurrentIndex(shownBorderStyle_);
  // A stored width of 0, or none at all, shows the default 3.
  SpinEdit_BorderWidth->setValue(num("borderwidth") != 0 ? num("borderwidth") : 3);
  // A missing border colour shows as grey 0x808080.
  borderColor_ = attr("bordercolor").isEmpty() ? TColor(0x808080) : HtmlToColor(attr("bordercolor"));
  tbxBorderColor->SetColor(borderColor_);
  // SetFillColor also sets fillStyle_ to 0; the shape kinds set their real style below.
  SetFillColor(HtmlToColor(attr("bgcolor")));

  // 2. the kind's pages
  QWidget* active = tbsGeneral;
  switch (kind_) {
    case ckText:
    case ckTable:
      showPage(tbsBoxLine, true);
      showPage(tsText, true);
      chkTxtToPic->setChecked(num("savetopic") != 0);
      edtTextAlt->setText(attr("alt"));
      edtTextAlt->setEnabled(chkTxtToPic->isChecked());
      break;
    case ckImage:
      showPage(tbsBoxLine, true);
      showPage(tbsImage, true);
      active = tbsImage;
      EditImageSrc->setText(attr("src"));
      EditAlt->setText(attr("alt"));
      lbImageSize->setText(sizeText(num("originwidth"), num("originheight")));
      chkKeepRatio->setVisible(true);
      btnRestore->setVisible(true);
      chkKeepRatio->setChecked(num("ratio") != 0);
      loadExport(c, cbImageExport, EditImageName);
      chkResample->setChecked(num("resample") != 0);
      break;
    case ckShape:
    case ckRoundRect:
    case ckEllipse: {
      showPage(tbsBoxLine, true);
      active = tbsBoxLine;
      nbBorder->setCurrentIndex(1);
      // The action is found by the object name given to it in buildBorders.
      tbiFillColor->Menu()->findChild<QAction*>(QStringLiteral("mFillEffects"))->setVisible(true);
      int fill = num("fillstyle");
      // Only what the painter draws: solid, picture, gradients 1 to 18.
      if (fill < -1 || fill > 18) fill = 0;
      cbOutline->setChecked(num("spborder") != 0);
      if (num("borderwidth") == 0) SpinEdit_BorderWidth->setValue(1);
      // A shape without a stored colour draws its outline black: OK must not turn it grey.
      if (attr("bordercolor").isEmpty()) {
        borderColor_ = TWebShape().BorderColor;
        tbxBorderColor->SetColor(borderColor_);
      }
      const bool roundOrEllipse = kind_ != ckShape;
      // Gradient colours are read for any fill that is not solid, and always for round rectangles
      // and ellipses, which keep their solid colour in fromcolor.
      if (fill != 0 || roundOrEllipse) {
        if (fill == -1) {
          fillImage_ = attr("fillimage");
          fillMode_ = num("fillmode");
        }
        if (!attr("fromcolor").isEmpty()) fromColor_ = HtmlToColor(attr("fromcolor"));
        if (!attr("tocolor").isEmpty()) toColor_ = HtmlToColor(attr("tocolor"));
      }
      // For those two kinds a solid fill's colour is fromcolor, replacing the bgcolor set above.
      if (roundOrEllipse && fill == 0) fillColor_ = fromColor_;
      fillStyle_ = fill;
      updateFillButton();
      if (kind_ == ckRoundRect) {
        for (QWidget* w : std::initializer_list<QWidget*>{lbRound, SpinEdit_Round, lbPixels}) w->setVisible(true);
        // A stored radius of 0 keeps the default of 20.
        if (num("radius") != 0) SpinEdit_Round->setValue(num("radius"));
      }
      break;
    }
    case ckFlash:
      showPage(tbsFlash, true);
      active = tbsFlash;
      EditFlashSrc->setText(attr("src"));
      // A wmode outside 0 to 2 shows index 0.
      cbwMode->setCurrentIndex(num("wmode") >= 0 && num("wmode") < 3 ? num("wmode") : 0);
      cbLoopFlash->setChecked(num("loop") != 0);
      chkAutoPlay->setChecked(num("autoplay") != 0);
      edtFlashVars->setText(attr("flashvars"));
      loadExport(c, cbFlashExport, EditFlashName);
      break;
    case ckMarquee: {
      showPage(tbsBoxLine, true);
      showPage(tbsMarquee, true);
      active = tbsMarquee;
      // Unknown texts keep the defaults (scroll, Left), which save stores as empty.
      const int b = cbMarqueeBehavior->findText(attr("behavior"));
      if (b >= 0) cbMarqueeBehavior->setCurrentIndex(b);
      const int d = cbMarqueeDirection->findText(attr("direction"));
      if (d >= 0) cbMarqueeDirection->setCurrentIndex(d);
      // Zero means unset and keeps the spin box's default.
      if (num("scrolldelay") != 0) SpinEdit_ScrollDelay->setValue(num("scrolldelay"));
      if (num("scrollamount") != 0) SpinEdit_ScrollAmount->setValue(num("scrollamount"));
      if (num("loop") != 0) SpinEdit_MarqueeLoop->setValue(num("loop"));
      break;
    }
    case ckHr:
      showPage(tbsHr, true);
      active = tbsHr;
      if (num("hrsize") != 0) SpinEdit_HrSize->setValue(num("hrsize"));
      tbsHrColor->SetColor(HtmlToColor(attr("hrcolor")));
      // Shading stays on unless noshade is exactly "true".
      cbHrShade->setChecked(attr("noshade") != QLatin1String("true"));
      cbUseImage->setChecked(num("usimage") == 1);
      // The image path is shown only when the image is in use.
      if (num("usimage") == 1) edImageFile->setText(attr("src"));
      break;
    case ckHtml:
      showPage(tbsHtml, true);
      active = tbsHtml;
      cbLimited->setChecked(num("notlimitsize") != 0);
      break;
    case ckRollImage:
      // Roll images show only the ratio box on General; Restore stays hidden.
      chkKeepRatio->setVisible(true);
      chkKeepRatio->setChecked(num("ratio") != 0);
      break;
    case ckForm: {
      const int type = num("formtype");
      if (type == ffForm) {
        showPage(tbsForm, true);
        active = tbsForm;
        EditFormName->setText(attr("formname"));
        cbTarget->setCurrentText(attr("formtarget"));
        cbMethod->setCurrentIndex(cbMethod->findText(attr("method")));
        EditEncode->setText(attr("enctype"));
        EditAction->setText(attr("action"));
      } else if (type >= ffButton && type <= ffSelect) {
        // Other formtype values show no form page and so save nothing of their own.
        showPage(tbsFormComponent, true);
        active = tbsFormComponent;
        nbForm->setCurrentIndex(type - 1);
        // An id not in formIds_ gives -1, which leaves the combo blank; save then keeps the stored
        // parentform.
        cbFormList->setCurrentIndex(int(formIds_.indexOf(attr("parentform"))));
        EditName->setText(attr("formname"));
        const QString value = attr("formvalue");
        switch (type) {
          case ffButton:
            EditBtnValue->setText(value);
            showChoice({rbBtn1, rbBtn2, rbBtn3}, num("buttontype"));
            break;
          case ffText:
            EditValue->setText(value);
            SpinEdit_Form_EditLength->setValue(num("maxlength"));
            showChoice({rbStandard, rbPassword, rbFilename}, num("inputtype"));
            break;
          case ffTextArea:
            FormMemo->setPlainText(value);
            break;
          case ffCheckBox:
            EditCheckValue->setText(value);
            // The groups are listed in stored-value order: checked 0 shows Unchecked and 1 shows
            // Checked.
            showChoice({rbUnchecked, rbChecked}, num("checked"));
            break;
          case ffRadio:
            EditRadioValue->setText(value);
            showChoice({rbNotSelected, rbSelected}, num("radiostate"));
            break;
          case ffImage:
            EditFormImgSrc->setText(attr("src"));
            lbFormImageSize->setText(sizeText(num("originwidth"), num("originheight")));
            loadExport(c, cbFormImageExport, EditFormImageName);
            break;
          case ffHidden:
            EditHiddenValue->setText(value);
            break;
          case ffSelect:
            SetOptionsText(attr("options"));
            break;
          default:
            break;
        }
      }
      break;
    }
    case ckBookmark:
      showPage(tbsBookmark, true);
      active = tbsBookmark;
      EditBmName->setText(attr("bookname"));
      break;
    case ckEmbed:
      showPage(tbsPlugIn, true);
      showPage(tbsParams, true);
      active = tbsPlugIn;
      EditSource->setText(attr("src"));
      EditNoEmbed->setText(attr("noembed"));
      EditPluginAddress->setText(attr("pluginaddress"));
      cbHide->setChecked(num("hideembed") != 0);
      cbAutoStart->setChecked(num("autostart") != 0);
      cbLoop->setChecked(num("loop") != 0);
      SetParamsText(attr("customparams"));
      // Only embedtype 3 shows Show Controls. The box is the inverse of realcontrol: a stored 0
      // shows checked.
      if (num("embedtype") == 3) {
        cbControl->setVisible(true);
        cbControl->setChecked(num("realcontrol") == 0);
      }
      break;
    case ckFlv:
      showPage(tbsFlv, true);
      active = tbsFlv;
      edtFlvSrc->setText(attr("src"));
      chkFlvLoop->setChecked(num("vrewind") != 0);
      chkFlvAutoPlay->setChecked(num("vautoplay") != 0);
      break;
    default:
      break;
  }
  PageControl1->setCurrentWidget(active);
  // Needed after the kind switch, since nbBorder may now show the outline page.
  updateBorderControls();

  // 3, 4. position and size as stored; an image's boxes show the picture inside its border
  EditTop->setText(attr("top"));
  EditLeft->setText(attr("left"));
  int w = num("width"), h = num("height");
  // An image with a border style other than 0 shows its inner size. Example: stored 210 x 160 with
  // borderwidth 5 shows 200 x 150, and GetOuterWidth adds the border back on save.
  if (kind_ == ckImage && bs != 0 && pageShown(tbsBoxLine)) {
    w -= 2 * num("borderwidth");
    h -= 2 * num("borderwidth");
  }
  // The other kinds show the stored text unchanged, even when it is not a number.
  EditWidth->setText(kind_ == ckImage && bs != 0 ? QString::number(w) : attr("width"));
  EditHeight->setText(kind_ == ckImage && bs != 0 ? QString::number(h) : attr("height"));
  loading_ = false;
}

void TfrmComProperty::ShowBordersPage(bool on) {
  // Switches tabs only when the loaded kind has a borders page; otherwise the kind's own page
  // stays current.
  if (on && pageShown(tbsBoxLine)) PageControl1->setCurrentWidget(tbsBoxLine);
}

int TfrmComProperty::outerSize(const QLineEdit* box) const {
  int n = 0;
  // Text that is not a whole number counts as MinWidth, and negatives are made positive: "-40"
  // saves 40.
  if (!readInt(box->text(), &n)) n = MinWidth;
  n = std::abs(n);
  // The border is added only for images whose borders page shows a style other than none: 200 with
  // width 5 gives 210.
  if (kind_ == ckImage && pageShown(tbsBoxLine) && cbBorderStyle->currentIndex() != 0)
    n += 2 * SpinEdit_BorderWidth->value();
  return n;
}

int TfrmComProperty::GetOuterWidth() const { return outerSize(EditWidth); }
int TfrmComProperty::GetOuterHeight() const { return outerSize(EditHeight); }

// ---- saving ------------------------------------------------------------------------------------

bool TfrmComProperty::SaveToComponent(TXMLWebComponent* c, TAttributeList* list, bool write) {
  if (!c) return false;
  TAttrUpdater u(c, list, write);
  u.SetZeroForAbsentIsNoChange(true);
  bool result = false;
  const auto str = [](const char* name) { return QString::fromLatin1(name); };
  // counted measures one group of updates: only a change inside it sets result, the files-changed
  // answer. Updates outside counted are still made but do not set it.
  const auto counted = [&](auto&& group) {
    u.ResetChanges();
    group();
    if (u.Changes() > 0) result = true;
  };
  // The name a file is uploaded or exported as: a change makes the files again.
  const auto exportName = [&](QCheckBox* on, QLineEdit* name, bool resample = false) {
    counted([&] {
      u.UpdateBool(str("changefilename"), on->isChecked());
      u.UpdateAttr(str("filename"), name->text());
      if (resample) u.UpdateBool(str("resample"), chkResample->isChecked());
    });
  };

  // 2. colours and borders
  if (pageShown(tbsBoxLine)) {
    if (kind_ == ckShape) {
      counted([&] {
        const bool outline = cbOutline->isChecked();
        u.UpdateColor(str("bgcolor"), fillColor_);
        u.UpdateBool(str("spborder"), outline);
        // Gradient shapes store an empty borderstyle; others store 1 with an outline and 0
        // without.
        u.UpdateAttr(str("borderstyle"), fillStyle_ > 0 ? QString() : (outline ? str("1") : str("0")));
        u.UpdateColor(str("bordercolor"), borderColor_);
        u.UpdateInt(str("borderwidth"), SpinEdit_BorderWidth->value());
        u.UpdateInt(str("fillstyle"), fillStyle_);
        if (fillStyle_ == -1) {
          u.UpdateInt(str("fillmode"), fillMode_);
          // A picture fill is taken only when the file exists and differs from the stored one, so
          // OK with nothing changed does not rewrite it.
          if (QFileInfo(fillImage_).isFile() && fillImage_ != c->GetAttr(str("fillimage"))) {
            u.UpdateAttr(str("fillimage"), fillImage_);
            u.UpdateAttr(str("previewfile"), fillImage_);
          }
        } else if (fillStyle_ > 0) {
          u.UpdateColor(str("fromcolor"), fromColor_);
          u.UpdateColor(str("tocolor"), toColor_);
        }
      });
      // When recording into an undo list, a non-empty list also reports a change.
      if (list && !list->isEmpty()) result = true;
    } else if (kind_ == ckRoundRect || kind_ == ckEllipse) {
      u.UpdateBool(str("spborder"), cbOutline->isChecked());
      u.UpdateColor(str("bordercolor"), borderColor_);
      u.UpdateInt(str("borderwidth"), SpinEdit_BorderWidth->value());
      u.UpdateInt(str("fillstyle"), fillStyle_);
      // isVisibleTo(this) tests whether the radius controls were shown for this kind, not whether
      // the dialog itself is on screen.
      if (SpinEdit_Round->isVisibleTo(this)) u.UpdateInt(str("radius"), SpinEdit_Round->value());
      if (fillStyle_ == 0) {
        // The solid colour of these kinds goes to fromcolor; bgcolor and borderstyle are cleared
        // below.
        u.UpdateColor(str("fromcolor"), fillColor_);
      } else if (fillStyle_ == -1) {
        u.UpdateInt(str("fillmode"), fillMode_);
        if (QFileInfo(fillImage_).isFile() && fillImage_ != c->GetAttr(str("fillimage")))
          u.UpdateAttr(str("fillimage"), fillImage_);
      } else {
        u.UpdateColor(str("fromcolor"), fromColor_);
        u.UpdateColor(str("tocolor"), toColor_);
      }
      // Tested before bgcolor and borderstyle are cleared, so clearing them alone does not report
      // changed files.
      if (list && !list->isEmpty()) result = true;
      u.UpdateAttr(str("bgcolor"), QString());
      u.UpdateAttr(str("borderstyle"), QString());
    } else {
      u.UpdateColor(str("bgcolor"), fillColor_);
      // A style that was outside the list is written only when the user picks a different entry,
      // so its stored number survives a save with no change to the style.
      if (!keepStoredBorderStyle_ || cbBorderStyle->currentIndex() != shownBorderStyle_)
        u.UpdateInt(str("borderstyle"), cbBorderStyle->currentIndex());
      u.UpdateColor(str("bordercolor"), borderColor_);
      u.UpdateInt(str("borderwidth"), SpinEdit_BorderWidth->value());
    }
  }

  // 3. the kind's own attributes
  switch (kind_) {
    case ckText:
    case ckTable:
      // Only the image switch counts; a new alt text does not make the files again.
      counted([&] { u.UpdateBool(str("savetopic"), chkTxtToPic->isChecked()); });
      u.UpdateAttr(str("alt"), edtTextAlt->text());
      break;
    case ckImage: {
      const QString text = EditImageSrc->text();
      const QString stored = c->GetAttr(str("src"));
      // An existing local file that differs (ignoring case) from the stored src is a new picture.
      // It is stored with the size read when browsing and reports changed files.
      if (QFileInfo(text).isFile()) {
        if (text.compare(stored, Qt::CaseInsensitive) != 0) {
          result = true;
          u.UpdateAttr(str("src"), text);
          u.UpdateAttr(str("previewfile"), text);
          u.UpdateInt(str("originwidth"), pictureWidth_);
          u.UpdateInt(str("originheight"), pictureHeight_);
        }
      } else {
        // cut is the last separator of any kind. Example: a missing "C:\pics\a.gif" has its cut at
        // a backslash and is skipped, while "images/a.gif" and a bare "a.gif" (cut -1) are stored
        // as typed.
        const int cut = std::max({int(text.lastIndexOf(QLatin1Char('/'))), int(text.lastIndexOf(QLatin1Char('\\'))),
                                  int(text.lastIndexOf(QLatin1Char(':')))});
        const bool web = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        // A missing local file is not taken; addresses and bare names are.
        if (web || cut < 0 || text[cut] == QLatin1Char('/')) {
          u.UpdateAttr(str("src"), text);
          u.UpdateAttr(str("previewfile"), text);
        }
      }
      // The image's export group also carries resampling.
      exportName(cbImageExport, EditImageName, true);
      u.UpdateAttr(str("alt"), EditAlt->text());
      u.UpdateBool(str("ratio"), chkKeepRatio->isChecked());
      break;
    }
    case ckRollImage:
      u.UpdateBool(str("ratio"), chkKeepRatio->isChecked());
      break;
    case ckFlash:
      u.UpdateInt(str("wmode"), cbwMode->currentIndex());
      u.UpdateBool(str("loop"), cbLoopFlash->isChecked());
      u.UpdateBool(str("autoplay"), chkAutoPlay->isChecked());
      u.UpdateAttr(str("flashvars"), edtFlashVars->text());
      exportName(cbFlashExport, EditFlashName);
      break;
    case ckMarquee: {
      const QString behavior = cbMarqueeBehavior->currentText();
      // Defaults are stored as empty: behavior scroll, direction Left, delay 85, amount 6, and a
      // loop of -1 or 0.
      u.UpdateAttr(str("behavior"), behavior == QLatin1String("scroll") ? QString() : behavior);
      const QString direction = cbMarqueeDirection->currentText();
      u.UpdateAttr(str("direction"), direction == QLatin1String("Left") ? QString() : direction);
      const int delay = SpinEdit_ScrollDelay->value(), amount = SpinEdit_ScrollAmount->value();
      const int loop = SpinEdit_MarqueeLoop->value();
      u.UpdateAttr(str("scrolldelay"), delay == 85 ? QString() : QString::number(delay));
      u.UpdateAttr(str("scrollamount"), amount == 6 ? QString() : QString::number(amount));
      u.UpdateAttr(str("loop"), loop == -1 || loop == 0 ? QString() : QString::number(loop));
      break;
    }
    case ckHr:
      u.UpdateInt(str("hrsize"), SpinEdit_HrSize->value());
      u.UpdateColor(str("hrcolor"), tbsHrColor->Color());
      u.UpdateAttr(str("noshade"), cbHrShade->isChecked() ? QString() : str("true"));
      u.UpdateBool(str("usimage"), cbUseImage->isChecked());
      // Only the picture counts. With the image off, src and previewfile are stored empty.
      counted([&] {
        const QString file = cbUseImage->isChecked() ? edImageFile->text() : QString();
        u.UpdateAttr(str("src"), file);
        u.UpdateAttr(str("previewfile"), file);
      });
      break;
    case ckHtml:
      u.UpdateBool(str("notlimitsize"), cbLimited->isChecked());
      break;
    case ckBookmark:
      u.UpdateAttr(str("bookname"), EditBmName->text());
      break;
    case ckFlv:
      // A new video file makes the files again; the playback switches do not.
      counted([&] { u.UpdateAttr(str("src"), edtFlvSrc->text()); });
      u.UpdateBool(str("vrewind"), chkFlvLoop->isChecked());
      u.UpdateBool(str("vautoplay"), chkFlvAutoPlay->isChecked());
      break;
    case ckEmbed:
      counted([&] { u.UpdateAttr(str("src"), EditSource->text()); });
      u.UpdateAttr(str("noembed"), EditNoEmbed->text());
      u.UpdateAttr(str("pluginaddress"), EditPluginAddress->text());
      u.UpdateBool(str("hideembed"), cbHide->isChecked());
      u.UpdateBool(str("autostart"), cbAutoStart->isChecked());
      u.UpdateBool(str("loop"), cbLoop->isChecked());
      u.UpdateAttr(str("customparams"), GetParamsText());
      // The inverse of the box: checked stores "0".
      if (cbControl->isVisibleTo(this))
        u.UpdateAttr(str("realcontrol"), cbControl->isChecked() ? str("0") : str("1"));
      break;
    case ckForm:
      // At most one of these branches runs, since load shows at most one form page.
      if (pageShown(tbsForm)) {
        u.UpdateAttr(str("formname"), EditFormName->text());
        u.UpdateAttr(str("formtarget"), cbTarget->currentText());
        u.UpdateAttr(str("action"), EditAction->text());
        // A method index of -1 stores an empty method.
        u.UpdateAttr(str("method"), cbMethod->currentIndex() >= 0 ? cbMethod->currentText() : QString());
        u.UpdateAttr(str("enctype"), EditEncode->text());
      } else if (pageShown(tbsFormComponent)) {
        const int form = cbFormList->currentIndex();
        // A blank parent choice leaves the stored parentform as it is.
        if (form >= 0 && form < formIds_.size()) u.UpdateAttr(str("parentform"), formIds_[form]);
        u.UpdateAttr(str("formname"), EditName->text());
        // The page index plus 1 is the formtype, as when loading.
        switch (nbForm->currentIndex() + 1) {
          case ffButton:
            u.UpdateAttr(str("formvalue"), EditBtnValue->text());
            u.UpdateInt(str("buttontype"), choiceOf({rbBtn1, rbBtn2, rbBtn3}));
            break;
          case ffText:
            u.UpdateAttr(str("formvalue"), EditValue->text());
            u.UpdateInt(str("maxlength"), SpinEdit_Form_EditLength->value());
            u.UpdateInt(str("inputtype"), choiceOf({rbStandard, rbPassword, rbFilename}));
            break;
          case ffTextArea: {
            QString memo = FormMemo->toPlainText();
            // QPlainTextEdit gives LF line ends; the stored value uses CR LF, as listText does.
            memo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            u.UpdateAttr(str("formvalue"), memo);
            break;
          }
          case ffCheckBox:
            u.UpdateAttr(str("formvalue"), EditCheckValue->text());
            u.UpdateInt(str("checked"), choiceOf({rbUnchecked, rbChecked}));
            break;
          case ffRadio:
            u.UpdateAttr(str("formvalue"), EditRadioValue->text());
            u.UpdateInt(str("radiostate"), choiceOf({rbNotSelected, rbSelected}));
            break;
          case ffImage: {
            const QString text = EditFormImgSrc->text();
            // The same case-insensitive test as on the image page. Only the file counts; the new
            // original size is written without counting.
            if (QFileInfo(text).isFile() && text.toLower() != c->GetAttr(str("src")).toLower()) {
              counted([&] {
                u.UpdateAttr(str("src"), text);
                u.UpdateAttr(str("previewfile"), text);
              });
              u.UpdateInt(str("originwidth"), formPictureWidth_);
              u.UpdateInt(str("originheight"), formPictureHeight_);
            }
            exportName(cbFormImageExport, EditFormImageName);
            break;
          }
          case ffHidden:
            u.UpdateAttr(str("formvalue"), EditHiddenValue->text());
            break;
          case ffSelect:
            u.UpdateAttr(str("options"), GetOptionsText());
            break;
          default:
            break;
        }
      }
      break;
    default:
      break;
  }

  // 4. position and size; typed positions that are no whole numbers keep the stored ones
  int n = 0;
  // Example: a top of " 12" stores "12", while "abc" keeps the stored top.
  u.UpdateAttr(str("top"), readInt(EditTop->text(), &n) ? QString::number(n) : c->GetAttr(str("top")));
  u.UpdateAttr(str("left"), readInt(EditLeft->text(), &n) ? QString::number(n) : c->GetAttr(str("left")));
  // The width is always written as the outer size, which includes the border for images.
  u.UpdateInt(str("width"), GetOuterWidth());
  if (kind_ == ckHr) {
    int typed = 0;
    readInt(EditHeight->text(), &typed);
    const int size = SpinEdit_HrSize->value();
    // A rule's height follows its size: with size 2, a typed height below 7, or text that is not a
    // number, stores 17; otherwise the typed height is stored.
    u.UpdateInt(str("height"), typed < size + 5 ? size + 15 : GetOuterHeight());
  } else {
    u.UpdateInt(str("height"), GetOuterHeight());
  }
  return result;
}

bool RunComPropertyDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, bool bordersPage,
                          WItemComponent* item, TComPropertyResult* result,
                          const std::function<bool(TfrmComProperty&)>& exec) {
  // Both the object to edit and the undo item that collects its changes are needed.
  if (!component || !item) return false;
  TfrmComProperty dialog(parent);
  // The form list must be loaded before LoadFromComponent so that the stored parent form can be
  // selected.
  if ((component->GetType() & 0x7F) == ckForm) dialog.LoadFormList(page);
  dialog.LoadFromComponent(component);
  dialog.ShowBordersPage(bordersPage);
  // A test's exec stands in for the modal run.
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  // Saved with write set to true and the item's list; the returned flag says whether the files
  // must be made again.
  const bool files = dialog.SaveToComponent(component, &item->Items, true);
  if (result) {
    result->filesChanged = files;
    result->outerWidth = dialog.GetOuterWidth();
    result->outerHeight = dialog.GetOuterHeight();
    // flashSource is filled for every kind; it is empty unless a ckFlash object was loaded or the
    // hidden box was typed into.
    result->flashSource = dialog.EditFlashSrc->text();
  }
  return true;
}

}  // namespace tavolin
