/*
 * Edits one page's body attributes in the Page Properties dialog, grouped into five tabs.
 * LoadFromPage puts each attribute into its control and also keeps raw values that the controls
 * cannot show exactly: memo text, loop count, charset and durations. The save methods compare
 * against these, so untouched fields keep their stored text. Every write goes through
 * updateBodyAttr, which skips equal values and records each name's old and new value in a
 * TAttributeList, so one pass can fill an undo step and, if asked, also write to the page. After
 * OK, RunPagePropertiesDialog commits everything as one undo step; "Apply to all pages" writes the
 * current tab into every page of the site.
 */
#include "forms/site/wEditorBody.h"

#include "forms/common/ColorButton.h"
#include "model/ViewOperations.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace tavolin {

namespace {

// Effect names in stored order. An event's effectstyle number is its row in cbEffect, and 0, the
// first entry, turns the duration box off in effectChange.
const char* const kEffectNames[] = {
    "None",          "Box in",           "Box out",           "Circle in",
    "Circle out",    "Wipe up",          "Wipe down",         "Wipe right",
    "Wipe left",     "Vertical blinds",  "Horizontal blinds", "Checkerboard across",
    "Checkerboard down", "Random dissolve", "Split vertical in", "Split vertical out",
    "Split horizontal in", "Split horizontal out", "Strips left down", "Strips left up",
    "Strips right down", "Strips right up", "Random bars horizontal", "Random bars vertical",
    "Random"};

// Filters in the form "label|patterns|label|patterns". qtFilter turns them into Qt's ";;" form
// before a dialog sees them.
const char* const kSoundFilter =
    "All Sounds (*.wav;*.mid;*.midi;*.rmi;*.ra;*.ram;*.au;*.snd;*.aif;*.aiff;*.mp3)|*.wav;*.mid;*.midi;"
    "*.rmi;*.ra;*.ram;*.au;*.snd;*.aif;*.aiff;*.mp3|Wave Sounds (*.wav)|*.wav|MIDI Sounds (*.mid;*.midi;"
    "*.rmi)|*.mid;*.midi;*.rmi|Real Audio Sounds (*.ra;*.ram)|*.ra;*.ram|Audio Sounds (*.au;*.snd)|*.au;"
    "*.snd|Aiff Sounds (*.aif;*.aiff)|*.aif;*.aiff|Mp3 Sounds (*.mp3)|*.mp3|All Files(*.*)|*.*";
const char* const kTextFilter =
    "Text Files (*.txt)|*.txt|Html Files (*.htm, *.html)|*.htm;*.html|All Files (*.*)|*.*";

// Spin box ranges. A stored duration or loop count outside them is clamped when shown, which is
// why the shown value is remembered and compared on save.
constexpr int kMinDuration = 15, kMaxDuration = 1000;
constexpr int kMinLoop = 1, kMaxLoop = 9999;

// "Label (..)|*.a;*.b|..." -> "Label (*.a *.b);;..." for Qt's file dialogs.
QString qtFilter(const char* filter) {
  // Splitting on '|' gives label, patterns, label, patterns and so on. The loop takes pairs and
  // drops a trailing label that has no patterns. "Html Files (*.htm, *.html)|*.htm;*.html" gives
  // the label "Html Files" and the patterns "*.htm *.html", so the entry is "Html Files (*.htm
  // *.html)".
  const QStringList parts = QString::fromLatin1(filter).split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i];
    const int paren = label.indexOf(QLatin1Char('('));
    // The label's own pattern list is cut off and rebuilt from the pattern part. A label without
    // '(' or starting with it (paren 0) is kept whole.
    if (paren > 0) label = label.left(paren).trimmed();
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // "All Files(*.*)|*.*" ends as "All Files (*)".
    if (patterns == QLatin1String("*.*")) patterns = QStringLiteral("*");
    out << label + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

// Decimal text read as a number, 0 when it is none.
int numberOf(const QString& text) {
  // Surrounding blanks are ignored: " 12 " gives 12, while "", "abc" and "1.5" give 0, so a
  // missing attribute reads as 0.
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? n : 0;
}

QString withoutCarriageReturns(QString text) {
  // The pair is replaced first; doing lone '\r' first would turn each "\r\n" into two line breaks.
  // "a\r\nb\rc" becomes "a\nb\nc".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

void updateBodyAttr(TXMLWebPage* page, TAttributeList* list, bool write, const QString& name,
                    const QString& value) {
  // An unchanged value is neither listed nor written, so a list filled by this helper holds only
  // real changes, each as name, old value and new value. With write false the page is left
  // untouched and only the list is filled; a null list means the value is only written.
  const QString old = page->GetBodyAttr(name);
  if (old == value) return;
  if (list) list->append(TAttributeItem{name, old, value});
  if (write) page->SetBodyAttr(name, value);
}

// A combo box index from a stored number; outside the list the first entry.
int indexIn(const QComboBox* box, int number) { return number >= 0 && number < box->count() ? number : 0; }

// Only the enabled state changes; the control stays visible and keeps its value.
void setEnabledLook(QWidget* w, bool on) { w->setEnabled(on); }

}  // namespace

TfrmEditorBody::TfrmEditorBody(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Page Properties"));
  resize(490, 352);
  // clNone marks a colour left at default. updateColorButton draws DefaultColor for it, and
  // saveAppearance hands clNone to ColorToHtml as it is.
  colors_.fill(clNone);
  // transition_ holds every event's effect number in its first TransitionEventCount entries and
  // the matching durations right after. Event e has its effect at e and its duration at e +
  // TransitionEventCount.
  transition_.fill(0);

  // The pickers are function members, and the buttons call whatever is stored there. SelectColor
  // returns false on cancel and leaves *chosen as it was.
  SelectColor = [this](TColor initial, TColor* chosen) {
    const QColor c = QColorDialog::getColor(ToQColor(initial), this);
    if (!c.isValid()) return false;
    *chosen = FromQColor(c);
    return true;
  };
  ChooseImageFile = [this](const QString& start) {
    return QFileDialog::getOpenFileName(this, QString(), start,
                                        QStringLiteral("Pictures (*.gif *.jpg *.jpeg *.png *.bmp);;All Files (*)"));
  };
  ChooseSoundFile = [this](const QString& start, const QString& folder) {
    // The sound dialog opens at the current file when there is one, else at the folder that
    // BrowseBgSound passes in.
    return QFileDialog::getOpenFileName(this, QString(), start.isEmpty() ? folder : start, qtFilter(kSoundFilter));
  };
  ChooseTextFile = [this]() { return QFileDialog::getOpenFileName(this, QString(), QString(), qtFilter(kTextFilter)); };

  BodyMainTabControl = new QTabWidget(this);
  // Tabs are added in this order. ApplyToAllPages reads the current tab's position plus one as a
  // bt tab number, so this order and those numbers must agree.
  buildMetaTags();
  buildBackground();
  buildAppearance();
  buildTransition();
  buildHeader();

  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnApply = new QPushButton(QStringLiteral("Apply to all pages"), this);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Apply works on the whole site at once and writes to the pages directly; it does not close the
  // dialog.
  connect(btnApply, &QPushButton::clicked, this, [this] { ApplyToAllPages(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnApply);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(BodyMainTabControl);
  main->addLayout(buttons);

  // Form defaults.
  cbBgImage->setChecked(false);
  // Each rule is called outright after its control is set. setChecked or setCurrentIndex with the
  // value already held emits no signal, so the connected slot would not run and the dependent
  // controls would keep their construction state.
  bgImageClick();
  cbBgSound->setChecked(false);
  bgSoundClick();
  cbbBgRepeat->setCurrentIndex(0);
  bgRepeatChange();
  // Entry 1 is the first name in CharsetNames, stored as charset 0; see charsetChange.
  cbCharset->setCurrentIndex(1);  // Ansi
  charsetChange();
  cbPageAlign->setCurrentIndex(0);
  chkImageCopy->setChecked(false);
  // The generator box is hidden but is still loaded and saved with the page.
  chkGenerator->setVisible(false);
  chkProtect->setChecked(false);
  protectClick();
  // Draws every button in its default colour, since colors_ is all clNone here.
  for (int i = 0; i < bcCount; ++i) updateColorButton(i);
  // btBackground - 1 is the position of the Background tab, so the dialog opens on it.
  BodyMainTabControl->setCurrentIndex(btBackground - 1);
}

TfrmEditorBody::~TfrmEditorBody() = default;

// ---- building ---------------------------------------------------------------------

void TfrmEditorBody::buildMetaTags() {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  EditTitle = new QLineEdit;
  EditAuthor = new QLineEdit;
  MemoKeyword = new QPlainTextEdit;
  MemoDescription = new QPlainTextEdit;
  chkGenerator = new QCheckBox(QStringLiteral("Add the \"generator\" meta tag"));
  grid->addWidget(new QLabel(QStringLiteral("Title:")), 0, 0);
  grid->addWidget(EditTitle, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Author:")), 1, 0);
  grid->addWidget(EditAuthor, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Keywords:")), 2, 0, Qt::AlignTop);
  grid->addWidget(MemoKeyword, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Description:")), 3, 0, Qt::AlignTop);
  grid->addWidget(MemoDescription, 3, 1);
  grid->addWidget(chkGenerator, 4, 1);
  tab->setObjectName(QStringLiteral("tsGeneral"));
  BodyMainTabControl->addTab(tab, QStringLiteral("Meta Tags"));
}

void TfrmEditorBody::buildBackground() {
  auto* tab = new QWidget;
  auto* box = new QVBoxLayout(tab);

  auto* image = new QGroupBox;
  auto* ig = new QGridLayout(image);
  cbBgImage = new QCheckBox(QStringLiteral("Background Image"));
  EditBgImage = new QLineEdit;
  btnBrowseImage = new QPushButton(QStringLiteral("Browse..."));
  cbFixed = new QCheckBox(QStringLiteral("Fixed Background"));
  lblRepeat = new QLabel(QStringLiteral("Repeat:"));
  cbbBgRepeat = new QComboBox;
  // The repeat list's position is the stored repeat number. Index 0 hides the alignment controls
  // (see bgRepeatChange).
  cbbBgRepeat->addItems({QStringLiteral("Repeat"), QStringLiteral("Repeat X"), QStringLiteral("Repeat Y"),
                         QStringLiteral("No Repeat")});
  lblHAlign = new QLabel(QStringLiteral("Horizontal:"));
  cbbHAlign = new QComboBox;
  cbbHAlign->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
  lblVAlign = new QLabel(QStringLiteral("Vertical:"));
  cbbVAlign = new QComboBox;
  cbbVAlign->addItems({QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")});
  ig->addWidget(cbBgImage, 0, 0, 1, 4);
  ig->addWidget(EditBgImage, 1, 0, 1, 3);
  ig->addWidget(btnBrowseImage, 1, 3);
  ig->addWidget(cbFixed, 2, 0, 1, 4);
  ig->addWidget(lblRepeat, 3, 0);
  ig->addWidget(cbbBgRepeat, 3, 1);
  ig->addWidget(lblHAlign, 4, 0);
  ig->addWidget(cbbHAlign, 4, 1);
  ig->addWidget(lblVAlign, 4, 2);
  ig->addWidget(cbbVAlign, 4, 3);

  auto* sound = new QGroupBox;
  auto* sg = new QGridLayout(sound);
  cbBgSound = new QCheckBox(QStringLiteral("Background Music"));
  EditBgSound = new QLineEdit;
  btnBrowseSound = new QPushButton(QStringLiteral("Browse..."));
  cbRepeat = new QCheckBox(QStringLiteral("Forever"));
  lblLoop = new QLabel(QStringLiteral("Loop:"));
  SpinEdit_LoopCount = new QSpinBox;
  // Loop counts run from 1 to 9999. "Forever" is the cbRepeat box and is stored as -1, not as a
  // count.
  SpinEdit_LoopCount->setRange(kMinLoop, kMaxLoop);
  SpinEdit_LoopCount->setValue(1);
  sg->addWidget(cbBgSound, 0, 0, 1, 4);
  sg->addWidget(EditBgSound, 1, 0, 1, 3);
  sg->addWidget(btnBrowseSound, 1, 3);
  sg->addWidget(cbRepeat, 2, 0);
  sg->addWidget(lblLoop, 2, 1);
  sg->addWidget(SpinEdit_LoopCount, 2, 2);

  box->addWidget(image);
  box->addWidget(sound);
  box->addStretch();

  connect(cbBgImage, &QCheckBox::toggled, this, [this] { bgImageClick(); });
  connect(cbbBgRepeat, &QComboBox::currentIndexChanged, this, [this] { bgRepeatChange(); });
  connect(cbBgSound, &QCheckBox::toggled, this, [this] { bgSoundClick(); });
  connect(cbRepeat, &QCheckBox::toggled, this, [this] { foreverClick(); });
  connect(btnBrowseImage, &QPushButton::clicked, this, [this] { BrowseBgImage(); });
  connect(btnBrowseSound, &QPushButton::clicked, this, [this] { BrowseBgSound(); });
  tab->setObjectName(QStringLiteral("tsBackgournd"));
  BodyMainTabControl->addTab(tab, QStringLiteral("Background"));
}

void TfrmEditorBody::buildAppearance() {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  cbPageAlign = new QComboBox;
  cbPageAlign->addItems({QStringLiteral("Left"), QStringLiteral("Center")});
  grid->addWidget(new QLabel(QStringLiteral("Align:")), 0, 0);
  grid->addWidget(cbPageAlign, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("align page in browser window")), 0, 2);

  // captions is indexed by colour number, while the grid row comes from order, so a colour's label
  // and button land on the same row whatever its number.
  const char* const captions[bcCount] = {"Default Text: ", "Background: ", "Normal Link: ",
                                          "Visited Link: ", "Active Link: "};
  // Shown in the order text, background, normal, active, visited.
  const int order[bcCount] = {bcText, bcBackground, bcLink, bcActiveLink, bcVisitedLink};
  for (int row = 0; row < bcCount; ++row) {
    const int which = order[row];
    // ColorButtons is filled by colour number, which updateColorButton and SetColor rely on.
    ColorButtons[which] = makeColorButton(which);
    grid->addWidget(new QLabel(QString::fromLatin1(captions[which])), row + 1, 0);
    grid->addWidget(ColorButtons[which], row + 1, 1);
  }

  cbCharset = new QComboBox;
  // Position 0 is a user-typed code. Position i from 1 on stands for CharsetNames[i - 1] and is
  // stored as charset i - 1.
  cbCharset->addItems({QStringLiteral("User Define"), QStringLiteral("Ansi"), QStringLiteral("UTF8")});
  EditCode = new QLineEdit;
  grid->addWidget(new QLabel(QStringLiteral("Character Set: ")), bcCount + 1, 0);
  grid->addWidget(cbCharset, bcCount + 1, 1);
  grid->addWidget(EditCode, bcCount + 1, 2);
  grid->setRowStretch(bcCount + 2, 1);
  connect(cbCharset, &QComboBox::currentIndexChanged, this, [this] { charsetChange(); });
  tab->setObjectName(QStringLiteral("tsAppearance"));
  BodyMainTabControl->addTab(tab, QStringLiteral("Appearance"));
}

void TfrmEditorBody::buildTransition() {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  cbEvent = new QComboBox;
  // Events are listed in TransitionEventNames order; the row is the event number e used to index
  // transition_.
  for (const char* name : TransitionEventNames) cbEvent->addItem(QString::fromLatin1(name));
  cbEffect = new QComboBox;
  for (const char* name : kEffectNames) cbEffect->addItem(QString::fromLatin1(name));
  SpinEdit_Duration = new QSpinBox;
  SpinEdit_Duration->setRange(kMinDuration, kMaxDuration);
  chkImageCopy = new QCheckBox(QStringLiteral("Do not display Internet Explorer \"Image Copy\" Toolbar"));
  grid->addWidget(new QLabel(QStringLiteral("Event:")), 0, 0);
  grid->addWidget(cbEvent, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Effect:")), 1, 0);
  grid->addWidget(cbEffect, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Duration:")), 2, 0);
  grid->addWidget(SpinEdit_Duration, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("sec")), 2, 2);
  grid->addWidget(chkImageCopy, 3, 0, 1, 3);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(3, 1);
  connect(cbEvent, &QComboBox::currentIndexChanged, this, [this] { eventChange(); });
  connect(cbEffect, &QComboBox::currentIndexChanged, this, [this] { effectChange(); });
  tab->setObjectName(QStringLiteral("tsAdvanced"));
  BodyMainTabControl->addTab(tab, QStringLiteral("Page Transition"));
}

void TfrmEditorBody::buildHeader() {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  MemoHead = new QPlainTextEdit;
  btnLoad = new QPushButton(QStringLiteral("Load from File"));
  btnCut = new QPushButton(QStringLiteral("Cut"));
  btnCopy = new QPushButton(QStringLiteral("Copy"));
  btnPaste = new QPushButton(QStringLiteral("Paste"));
  edtBodyTag = new QLineEdit;
  chkProtect = new QCheckBox(QStringLiteral("Enable Password Protection:"));
  lblPassword = new QLabel(QStringLiteral("Password:"));
  edtPassword = new QLineEdit;
  // Typed characters are masked. The field may also show the stored hash; see saveHeader.
  edtPassword->setEchoMode(QLineEdit::Password);
  lblLink = new QLabel(QStringLiteral("If login fails, go to:"));
  cbbLink = new QComboBox;
  // Editable, so a target that is not in the list can be typed; its current text is what is saved.
  cbbLink->setEditable(true);

  auto* tools = new QHBoxLayout;
  for (QPushButton* b : {btnLoad, btnCut, btnCopy, btnPaste}) tools->addWidget(b);
  tools->addStretch();
  grid->addWidget(new QLabel(QStringLiteral("Custom Header: ")), 0, 0, 1, 2);
  grid->addLayout(tools, 1, 0, 1, 2);
  grid->addWidget(MemoHead, 2, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Code in Body tag:")), 3, 0);
  grid->addWidget(edtBodyTag, 3, 1);
  grid->addWidget(chkProtect, 4, 0, 1, 2);
  grid->addWidget(lblPassword, 5, 0);
  grid->addWidget(edtPassword, 5, 1);
  grid->addWidget(lblLink, 6, 0);
  grid->addWidget(cbbLink, 6, 1);

  connect(btnLoad, &QPushButton::clicked, this, [this] { LoadHeaderFromFile(); });
  // Cut, copy and paste act on the header memo only, through the clipboard.
  connect(btnCut, &QPushButton::clicked, MemoHead, &QPlainTextEdit::cut);
  connect(btnCopy, &QPushButton::clicked, MemoHead, &QPlainTextEdit::copy);
  connect(btnPaste, &QPushButton::clicked, MemoHead, &QPlainTextEdit::paste);
  connect(chkProtect, &QCheckBox::toggled, this, [this] { protectClick(); });
  tab->setObjectName(QStringLiteral("tsHeader"));
  BodyMainTabControl->addTab(tab, QStringLiteral("Header"));
}

QToolButton* TfrmEditorBody::makeColorButton(int which) {
  auto* button = new QToolButton;
  // InstantPopup opens the colour menu on any press of the button.
  button->setPopupMode(QToolButton::InstantPopup);
  button->setIconSize(QSize(36, 14));
  auto* menu = new QMenu(button);
  // "Default Color" stores clNone, so the button shows DefaultColor and the page gets whatever
  // ColorToHtml makes of clNone.
  menu->addAction(QStringLiteral("Default Color"), this, [this, which] { SetColor(which, clNone); });

  auto* cells = new QWidget(menu);
  auto* grid = new QGridLayout(cells);
  grid->setSpacing(2);
  grid->setContentsMargins(4, 4, 4, 4);
  int i = 0;
  // Eight swatches per row: the tenth colour (i = 9) goes to row 1, column 1.
  for (TColor c : TColorButton::Palette()) {
    auto* cell = new QToolButton(cells);
    QPixmap swatch(12, 12);
    swatch.fill(ToQColor(c));
    cell->setIcon(QIcon(swatch));
    cell->setAutoRaise(true);
    // The swatches sit inside a widget action, so a click on one triggers no menu action and the
    // menu has to be closed by hand.
    connect(cell, &QToolButton::clicked, this, [this, which, c, menu] {
      SetColor(which, c);
      menu->close();
    });
    grid->addWidget(cell, i / 8, i % 8);
    ++i;
  }
  auto* palette = new QWidgetAction(menu);
  palette->setDefaultWidget(cells);
  menu->addAction(palette);
  // "More Colors" opens SelectColor, starting at the shown colour.
  menu->addAction(QStringLiteral("More Colors .."), this, [this, which] { ChooseMoreColor(which); });
  button->setMenu(menu);
  return button;
}

void TfrmEditorBody::updateColorButton(int which) {
  QToolButton* button = ColorButtons[size_t(which)];
  if (!button) return;
  // An unset colour is drawn as its default, so the button never shows clNone itself.
  const TColor shown = colors_[size_t(which)] == clNone ? DefaultColor(which) : colors_[size_t(which)];
  QPixmap picture(button->iconSize());
  picture.fill(ToQColor(clSilver));
  QPainter p(&picture);
  // Leaves a silver frame two pixels wide around the colour. With the 36 by 14 icon size, the
  // colour fills the 32 by 10 rectangle starting at (2, 2).
  p.fillRect(picture.rect().adjusted(2, 2, -2, -2), ToQColor(shown));
  p.end();
  button->setIcon(QIcon(picture));
}

// ---- colours ------------------------------------------------------------------------

TColor TfrmEditorBody::DefaultColor(int which) {
  // Gives the colours drawn for an unset button and offered first by the picker. Any other number
  // gives clNone.
  switch (which) {
    case bcText: return clBlack;
    case bcBackground: return clWhite;
    case bcLink: return 0xFF0000;         // blue
    case bcVisitedLink: return 0x800080;  // purple
    case bcActiveLink: return 0x0000FF;   // red
    default: return clNone;
  }
}

TColor TfrmEditorBody::GetColor(int which) const {
  // Out of range also gives clNone, the same value as a colour left at default.
  return which >= 0 && which < bcCount ? colors_[size_t(which)] : clNone;
}

void TfrmEditorBody::SetColor(int which, TColor color) {
  // Numbers outside 0 to bcCount - 1 are ignored. A valid one is stored and its button redrawn at
  // once.
  if (which < 0 || which >= bcCount) return;
  colors_[size_t(which)] = color;
  updateColorButton(which);
}

void TfrmEditorBody::ChooseMoreColor(int which) {
  if (which < 0 || which >= bcCount || !SelectColor) return;
  const TColor current = colors_[size_t(which)];
  TColor chosen = clNone;
  // The picker starts on the shown colour, which is the default one when unset. On cancel the
  // stored colour, clNone included, stays.
  if (SelectColor(current == clNone ? DefaultColor(which) : current, &chosen)) SetColor(which, chosen);
}

// ---- control rules --------------------------------------------------------------------

void TfrmEditorBody::bgImageClick() {
  const bool on = cbBgImage->isChecked();
  // The controls are only disabled. cbFixed and the three lists are still saved from their values
  // when the box is off, and only bgimage is then written empty.
  for (QWidget* w : std::initializer_list<QWidget*>{EditBgImage, btnBrowseImage, cbFixed, lblRepeat, cbbBgRepeat,
                                                    lblHAlign, cbbHAlign, lblVAlign, cbbVAlign})
    setEnabledLook(w, on);
}

void TfrmEditorBody::bgRepeatChange() {
  // Only index 0 ("Repeat") hides the alignment controls. Their enabled state stays as
  // bgImageClick left it, and their values are saved either way.
  const bool show = cbbBgRepeat->currentIndex() != 0;
  for (QWidget* w : std::initializer_list<QWidget*>{lblHAlign, cbbHAlign, lblVAlign, cbbVAlign})
    w->setVisible(show);
}

void TfrmEditorBody::bgSoundClick() {
  const bool on = cbBgSound->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{EditBgSound, btnBrowseSound, cbRepeat}) setEnabledLook(w, on);
  // With sound on, the loop controls follow the Forever box. With it off they are disabled
  // whatever Forever says.
  if (on) {
    foreverClick();
  } else {
    lblLoop->setEnabled(false);
    SpinEdit_LoopCount->setEnabled(false);
  }
}

void TfrmEditorBody::foreverClick() {
  // Checks the sound box too, since this is also called on its own when Forever is toggled.
  const bool loop = cbBgSound->isChecked() && !cbRepeat->isChecked();
  lblLoop->setEnabled(loop);
  SpinEdit_LoopCount->setEnabled(loop);
}

void TfrmEditorBody::charsetChange() {
  const int i = cbCharset->currentIndex();
  // Entry i from 1 to CharsetCount fills the code with CharsetNames[i - 1] and locks it; entry 0
  // clears it for typing. With no entry (-1), as LoadFromPage sets for an unknown stored set, the
  // code box is left as it is.
  if (i >= 1 && i <= CharsetCount) {
    EditCode->setText(QString::fromLatin1(CharsetNames[i - 1]));
    EditCode->setEnabled(false);
  } else if (i == 0) {
    EditCode->clear();
    EditCode->setEnabled(true);
  }
}

void TfrmEditorBody::storeShownEvent() {
  // Writes the controls back into transition_ for the event they show. shownEvent_ is -1 before
  // the first event is shown, and then nothing is stored.
  if (shownEvent_ < 0 || shownEvent_ >= TransitionEventCount) return;
  // No effect chosen counts as effect 0.
  const int effect = cbEffect->currentIndex() < 0 ? 0 : cbEffect->currentIndex();
  // A duration the box could not show is kept while neither the box nor the
  // effect was touched.
  if (SpinEdit_Duration->value() != shownDuration_ || effect != transition_[size_t(shownEvent_)])
    transition_[size_t(shownEvent_ + TransitionEventCount)] = SpinEdit_Duration->value();
  // The effect is taken from the box on every store.
  transition_[size_t(shownEvent_)] = effect;
}

void TfrmEditorBody::eventChange() {
  // The controls still show the previous event after the list has moved, so they are stored under
  // shownEvent_ before the new event is loaded.
  storeShownEvent();
  const int e = cbEvent->currentIndex();
  if (e < 0 || e >= TransitionEventCount) return;
  const int effect = transition_[size_t(e)];
  // A stored effect outside the list shows as "None", and the next store writes 0 for it.
  cbEffect->setCurrentIndex(effect >= 0 && effect < cbEffect->count() ? effect : 0);
  SpinEdit_Duration->setValue(transition_[size_t(e + TransitionEventCount)]);
  // The clamped value is what is compared later. A stored duration of 5 shows as 15, so
  // shownDuration_ becomes 15. While the box still says 15 and the effect is unchanged, the 5
  // stays in transition_.
  shownDuration_ = SpinEdit_Duration->value();
  shownEvent_ = e;
  // Called outright, because setting the effect box to the index it already had emits no signal.
  effectChange();
}

// Effect 0 is "None", so there is no duration to set.
void TfrmEditorBody::effectChange() { SpinEdit_Duration->setEnabled(cbEffect->currentIndex() > 0); }

int TfrmEditorBody::TransitionValue(int index) {
  // Stores the shown event first, so the result includes edits not yet stored. index runs over
  // both halves of transition_; anything else gives 0.
  storeShownEvent();
  return index >= 0 && index < int(transition_.size()) ? transition_[size_t(index)] : 0;
}

void TfrmEditorBody::protectClick() {
  // The password, its label and the fail target are editable only with protection on; their values
  // are saved either way.
  const bool on = chkProtect->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblPassword, edtPassword, lblLink, cbbLink})
    setEnabledLook(w, on);
}

// ---- buttons --------------------------------------------------------------------------

void TfrmEditorBody::BrowseBgImage() {
  // A null picker leaves the field as it is. So does a cancelled dialog, which gives an empty
  // name.
  if (!ChooseImageFile) return;
  const QString file = ChooseImageFile(EditBgImage->text());
  if (!file.isEmpty()) EditBgImage->setText(file);
}

void TfrmEditorBody::BrowseBgSound() {
  if (!ChooseSoundFile) return;
  // Starts in the folder of the last chosen sound, or in the program's sound folder before any
  // choice.
  QString folder = SoundPath.isEmpty() ? AppFolder + QStringLiteral("sound/") : SoundPath;
  const QString file = ChooseSoundFile(EditBgSound->text(), folder);
  if (file.isEmpty()) return;
  EditBgSound->setText(file);
  // The chosen file's folder, with a trailing '/', becomes the start for the next browse:
  // "/music/a.wav" leaves "/music/".
  QString dir = QFileInfo(file).absolutePath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  SoundPath = dir;
}

void TfrmEditorBody::LoadHeaderFromFile() {
  if (!ChooseTextFile) return;
  const QString file = ChooseTextFile();
  if (file.isEmpty()) return;
  // Only a regular file, read without waiting on a named pipe or a device.
  QByteArray data;
  if (!ReadWholeFile(file, &data)) return;
  // Stateless, so one decode call handles the whole file and hasError tells whether the file was
  // valid UTF-8.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  // Not UTF-8: an older page's 8-bit text.
  if (utf8.hasError()) text = QString::fromLatin1(data);
  // Line breaks are made plain '\n' for the memo; memoText turns them back into "\r\n" on save.
  MemoHead->setPlainText(withoutCarriageReturns(text));
}

// ---- load -------------------------------------------------------------------------------

void TfrmEditorBody::LoadFromPage(TXMLWebPage* page) {
  // page_ is set even for a null page. memoText and saveBackground keep loaded values only when it
  // is non-null.
  page_ = page;
  if (!page) return;
  auto attr = [page](const char* name) { return page->GetBodyAttr(QString::fromLatin1(name)); };

  EditTitle->setText(attr("title"));
  EditAuthor->setText(attr("author"));
  const char* const memoNames[3] = {"keywords", "description", "headcode"};
  QPlainTextEdit* const memos[3] = {MemoKeyword, MemoDescription, MemoHead};
  for (int i = 0; i < 3; ++i) {
    // loadedMemo_ keeps the stored text, and loadedMemoShown_ keeps the memo's text right after it
    // was set. This lets memoText tell an untouched memo from an edited one even though line
    // breaks were changed for display.
    loadedMemo_[size_t(i)] = attr(memoNames[i]);
    memos[i]->setPlainText(withoutCarriageReturns(loadedMemo_[size_t(i)]));
    loadedMemoShown_[size_t(i)] = memos[i]->toPlainText();
  }
  // Any non-zero number turns the box on; "", text and 0 turn it off.
  chkGenerator->setChecked(numberOf(attr("generator")) != 0);

  EditBgImage->setText(attr("bgimage"));
  // A non-empty image name checks the box. bgImageClick runs outright, since the toggle may not
  // fire.
  cbBgImage->setChecked(!EditBgImage->text().isEmpty());
  bgImageClick();
  cbFixed->setChecked(attr("bgfixed") == QLatin1String("fixed"));
  // Stored numbers pass through indexIn: a repeat of 7 or -1 selects entry 0.
  cbbBgRepeat->setCurrentIndex(indexIn(cbbBgRepeat, numberOf(attr("repeat"))));
  bgRepeatChange();
  cbbHAlign->setCurrentIndex(indexIn(cbbHAlign, numberOf(attr("halign"))));
  cbbVAlign->setCurrentIndex(indexIn(cbbVAlign, numberOf(attr("valign"))));
  EditBgSound->setText(attr("bgsound"));
  cbBgSound->setChecked(!EditBgSound->text().isEmpty());
  loadedLoop_ = attr("bgsoundloop");
  // An empty or "-1" loop means forever. Any other text goes into the spin box, which clamps it to
  // 1 to 9999, so "0" and "abc" both show as 1.
  if (loadedLoop_.isEmpty() || loadedLoop_ == QLatin1String("-1")) {
    cbRepeat->setChecked(true);
  } else {
    cbRepeat->setChecked(false);
    SpinEdit_LoopCount->setValue(numberOf(loadedLoop_));
  }
  // The value the box actually shows. It is compared on save, so an untouched clamped count keeps
  // its stored text.
  shownLoop_ = SpinEdit_LoopCount->value();
  bgSoundClick();

  const char* const colorNames[bcCount] = {"textcolor", "backgroundcolor", "hyperlinkcolor", "visitlinkcolor",
                                           "activelinkcolor"};
  // Each colour goes through SetColor, which also redraws its button.
  for (int i = 0; i < bcCount; ++i) SetColor(i, HtmlToColor(attr(colorNames[i])));

  loadedCharset_ = attr("charset");
  loadedCharsetCode_ = attr("charsetcode");
  const int charset = numberOf(loadedCharset_);
  // Outside the table no entry is chosen, and the stored values stay.
  cbCharset->setCurrentIndex(charset >= -1 && charset < CharsetCount ? charset + 1 : -1);
  // Called outright and before the stored code is put back, because for entry 0 it clears the code
  // box.
  charsetChange();
  if (cbCharset->currentIndex() == 0) EditCode->setText(loadedCharsetCode_);
  // With no entry, the code box shows the stored code, locked, and saveAppearance writes both
  // stored values back.
  if (cbCharset->currentIndex() < 0) {
    EditCode->setText(loadedCharsetCode_);
    EditCode->setEnabled(false);
  }
  cbPageAlign->setCurrentIndex(indexIn(cbPageAlign, numberOf(attr("align"))));

  edtBodyTag->setText(attr("bodycode"));

  for (int e = 0; e < TransitionEventCount; ++e) {
    // Event e's effect and duration attributes are named by appending e; a missing one reads as 0.
    transition_[size_t(e)] = numberOf(page->GetBodyAttr(QStringLiteral("effectstyle") + QString::number(e)));
    transition_[size_t(e + TransitionEventCount)] =
        numberOf(page->GetBodyAttr(QStringLiteral("effectduration") + QString::number(e)));
  }

  edtPassword->setText(attr("protectpassword"));
  // setCurrentText on an editable list sets its text even when no entry matches.
  cbbLink->setCurrentText(attr("protectfailed"));
  // protectClick runs outright afterwards, as with the other checkboxes.
  chkProtect->setChecked(numberOf(attr("enableprotect")) != 0);
  protectClick();
  chkImageCopy->setChecked(numberOf(attr("imagetoolbar")) != 0);

  // Show event 0 without storing the controls over the table just loaded.
  shownEvent_ = -1;
  // Blocked so the index change cannot call eventChange a second time. The explicit call below
  // runs even when the index was 0 already.
  const QSignalBlocker block(cbEvent);
  cbEvent->setCurrentIndex(0);
  eventChange();
}

// ---- save ---------------------------------------------------------------------------------

QString TfrmEditorBody::memoText(const QPlainTextEdit* memo, const QString& loaded,
                                 const QString& loadedShown) const {
  // Compared with loadedMemoShown_, the memo's text right after loading, not with the stored text,
  // since the stored text may hold "\r\n" that the memo never shows.
  const QString shown = memo->toPlainText();
  // An untouched memo keeps the stored text and its own line breaks.
  if (page_ && shown == loadedShown) return loaded;
  QString text = shown;
  // Edited text is saved with "\r\n" line breaks: "a\nb" becomes "a\r\nb".
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

void TfrmEditorBody::saveMetaTags(TXMLWebPage* page, TAttributeList* list, bool write) {
  updateBodyAttr(page, list, write, QStringLiteral("title"), EditTitle->text());
  updateBodyAttr(page, list, write, QStringLiteral("author"), EditAuthor->text());
  updateBodyAttr(page, list, write, QStringLiteral("keywords"),
                 memoText(MemoKeyword, loadedMemo_[0], loadedMemoShown_[0]));
  updateBodyAttr(page, list, write, QStringLiteral("description"),
                 memoText(MemoDescription, loadedMemo_[1], loadedMemoShown_[1]));
  updateBodyAttr(page, list, write, QStringLiteral("generator"),
                 chkGenerator->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfrmEditorBody::saveBackground(TXMLWebPage* page, TAttributeList* list, bool write) {
  // With the box off, the image name is saved empty even if the field still holds one. bgpreview
  // gets the same value as bgimage in both cases.
  const QString image = cbBgImage->isChecked() ? EditBgImage->text() : QString();
  updateBodyAttr(page, list, write, QStringLiteral("bgimage"), image);
  updateBodyAttr(page, list, write, QStringLiteral("bgpreview"), image);
  updateBodyAttr(page, list, write, QStringLiteral("bgfixed"),
                 cbFixed->isChecked() ? QStringLiteral("fixed") : QString());
  auto indexText = [](const QComboBox* box) {
    // Entry 0 or no entry saves an empty value, which reads back as 0; entry 3 saves "3".
    return box->currentIndex() <= 0 ? QString() : QString::number(box->currentIndex());
  };
  updateBodyAttr(page, list, write, QStringLiteral("repeat"), indexText(cbbBgRepeat));
  updateBodyAttr(page, list, write, QStringLiteral("halign"), indexText(cbbHAlign));
  updateBodyAttr(page, list, write, QStringLiteral("valign"), indexText(cbbVAlign));
  updateBodyAttr(page, list, write, QStringLiteral("bgsound"),
                 cbBgSound->isChecked() ? EditBgSound->text() : QString());
  QString loop;
  // Forever saves -1. Keeping the loaded count needs a loaded page, a box still at its shown value
  // and a stored count that is not forever. A stored "0" shown as 1 and left at 1 saves "0" again,
  // while changing it to 5 saves "5".
  if (cbRepeat->isChecked())
    loop = QStringLiteral("-1");
  else if (page_ && SpinEdit_LoopCount->value() == shownLoop_ && !loadedLoop_.isEmpty() &&
           loadedLoop_ != QLatin1String("-1"))
    loop = loadedLoop_;  // a stored count the box could not show is kept while untouched
  else
    loop = QString::number(SpinEdit_LoopCount->value());
  updateBodyAttr(page, list, write, QStringLiteral("bgsoundloop"), loop);
}

void TfrmEditorBody::saveAppearance(TXMLWebPage* page, TAttributeList* list, bool write) {
  updateBodyAttr(page, list, write, QStringLiteral("align"),
                 QString::number(std::max(0, cbPageAlign->currentIndex())));
  // Here names are paired with colours through order, not by colour number as in LoadFromPage.
  // Each name must stay at the same position as its colour in order.
  const char* const colorNames[bcCount] = {"textcolor", "backgroundcolor", "hyperlinkcolor", "activelinkcolor",
                                           "visitlinkcolor"};
  const int order[bcCount] = {bcText, bcBackground, bcLink, bcActiveLink, bcVisitedLink};
  for (int i = 0; i < bcCount; ++i)
    updateBodyAttr(page, list, write, QString::fromLatin1(colorNames[i]), ColorToHtml(colors_[size_t(order[i])]));

  QString charset, code;
  const int i = cbCharset->currentIndex();
  // There are four cases. A named set i saves charset i - 1 and its name. "User Define" with a
  // typed code saves -1 and that code. "User Define" left empty saves 0 with CharsetNames[0], the
  // same as the first named set. No entry saves what was loaded.
  if (i >= 1 && i <= CharsetCount) {
    charset = QString::number(i - 1);
    code = QString::fromLatin1(CharsetNames[i - 1]);
  } else if (i == 0 && !EditCode->text().isEmpty()) {
    charset = QStringLiteral("-1");
    code = EditCode->text();
  } else if (i == 0) {
    charset = QStringLiteral("0");
    code = QString::fromLatin1(CharsetNames[0]);
  } else {
    // A stored set the list does not know: left as it is.
    charset = loadedCharset_;
    code = loadedCharsetCode_;
  }
  updateBodyAttr(page, list, write, QStringLiteral("charset"), charset);
  updateBodyAttr(page, list, write, QStringLiteral("charsetcode"), code);
}

void TfrmEditorBody::saveTransition(TXMLWebPage* page, TAttributeList* list, bool write) {
  // The shown event's controls are stored first; otherwise edits to the event on screen would be
  // missed.
  storeShownEvent();
  // Every event's pair is written, including events never shown in this dialog, which keep their
  // loaded values.
  for (int e = 0; e < TransitionEventCount; ++e) {
    updateBodyAttr(page, list, write, QStringLiteral("effectstyle") + QString::number(e),
                   QString::number(transition_[size_t(e)]));
    updateBodyAttr(page, list, write, QStringLiteral("effectduration") + QString::number(e),
                   QString::number(transition_[size_t(e + TransitionEventCount)]));
  }
  updateBodyAttr(page, list, write, QStringLiteral("imagetoolbar"),
                 chkImageCopy->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfrmEditorBody::saveHeader(TXMLWebPage* page, TAttributeList* list, bool write) {
  updateBodyAttr(page, list, write, QStringLiteral("headcode"),
                 memoText(MemoHead, loadedMemo_[2], loadedMemoShown_[2]));
  // The body tag code is saved as typed, with no line-break handling.
  updateBodyAttr(page, list, write, QStringLiteral("bodycode"), edtBodyTag->text());
  // The page keeps only a salted hash: the stored hash shown back, or the same
  // password typed again, is no change; a new password is recorded hashed.
  const QString stored = page->GetBodyAttr(QStringLiteral("protectpassword"));
  QString password = edtPassword->text();
  if (password == stored || PagePasswordMatches(stored, password))
    password = stored;
  else if (!password.isEmpty())
    password = HashPagePassword(password);
  // An empty field that matches nothing is saved empty; an empty text is never hashed.
  updateBodyAttr(page, list, write, QStringLiteral("protectpassword"), password);
  updateBodyAttr(page, list, write, QStringLiteral("protectfailed"), cbbLink->currentText());
  updateBodyAttr(page, list, write, QStringLiteral("enableprotect"),
                 chkProtect->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfrmEditorBody::SaveToPage(TXMLWebPage* page, TAttributeList* list, bool write, int tab) {
  // No page, or a page without a body node, saves nothing and leaves the list as it was.
  if (!page || page->GetBodyNode().isNull()) return;
  // btAll saves every section. A single bt tab number saves only that tab's section, which is what
  // "Apply to all pages" uses.
  if (tab == btAll || tab == btMetaTags) saveMetaTags(page, list, write);
  if (tab == btAll || tab == btBackground) saveBackground(page, list, write);
  if (tab == btAll || tab == btAppearance) saveAppearance(page, list, write);
  if (tab == btAll || tab == btTransition) saveTransition(page, list, write);
  if (tab == btAll || tab == btHeader) saveHeader(page, list, write);
}

// ---- apply to all pages ---------------------------------------------------------------------

void TfrmEditorBody::ApplyToAllPages() {
  // Without a loaded page, the current site is used.
  TXMLWebSite* site = page_ ? page_->GetSite() : CurrentSite;
  if (!site) return;
  // The current tab's position plus one is its bt tab number, so only the tab on screen is
  // applied.
  const int tab = BodyMainTabControl->currentIndex() + 1;
  for (int i = 0; i < site->GetPageCount(); ++i) {
    TXMLWebPage* page = site->GetPage(i);
    if (!page) continue;
    auto item = std::make_unique<WItemBody>();
    // write is true, so the page's attributes change here, and the item records each changed name
    // with its old and new value.
    SaveToPage(page, &item->Items, true, tab);
    // Every page gets its step, also one the settings did not change.
    bool image = false, sound = false;
    // bgimage or bgsound in the list means that setting really changed, since updateBodyAttr lists
    // only changes. The page's matching changed flag is then set.
    for (const TAttributeItem& a : item->Items) {
      image |= a.Name == QLatin1String("bgimage");
      sound |= a.Name == QLatin1String("bgsound");
    }
    if (image) page->SetBgImageChanged(true);
    if (sound) page->SetBgSoundChanged(true);
    // Only the Background and Appearance tabs ask for a refresh, and only when something changed.
    if ((tab == btBackground || tab == btAppearance) && !item->Items.isEmpty()) item->Refresh = true;
    // The raw pointer is taken before the move, since item is empty afterwards. From then on the
    // undo list holds the step.
    WItemBody* raw = item.get();
    // A page without an undo list keeps the written values but gets no step, and its view is not
    // updated.
    if (WUndoRedoList* undo = page->GetUndoList()) undo->Add(std::move(item));
    else continue;
    // Only the page this dialog was loaded from goes through ApplyBodyItem.
    if (page == page_) GetViewOperations().ApplyBodyItem(page, *raw, true);
  }
}

// ---- running ----------------------------------------------------------------------------------

bool CommitPageProperties(TfrmEditorBody& dialog, TXMLWebPage* page) {
  // A null page, or one without an undo list, saves nothing and returns false.
  if (!page || !page->GetUndoList()) return false;
  auto item = std::make_unique<WItemBody>();
  // write is false, so the page is not changed here. The item collects the changed names with old
  // and new values and is handed to the undo list and to ApplyBodyItem.
  dialog.SaveToPage(page, &item->Items, false, TfrmEditorBody::btAll);
  // OK always records a step, also one that changes nothing.
  item->Refresh = true;
  // Taken before the move, while item still holds the step.
  WItemBody* raw = item.get();
  page->GetUndoList()->Add(std::move(item));
  GetViewOperations().ApplyBodyItem(page, *raw, true);
  return true;
}

bool RunPagePropertiesDialog(QWidget* parent, TXMLWebPage* page,
                             const std::function<bool(TfrmEditorBody&)>& exec) {
  // A null page opens no dialog.
  if (!page) return false;
  TfrmEditorBody dialog(parent);
  dialog.LoadFromPage(page);
  // exec, when given, runs in place of the modal run and decides between OK and cancel.
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  // Cancel returns false without touching the page; OK returns what the commit returns.
  return CommitPageProperties(dialog, page);
}

}  // namespace tavolin
