/*
 * The Insert Symbol dialog and the helpers around it. The dialog works out which character sets a
 * font can show, draws a grid of character cells starting at code 32, and puts a magnifier over
 * the current cell. Choosing a font refills the set box. Choosing a set resizes the grid and keeps
 * the current cell. Moving to a cell updates the code label, the Insert button and the magnifier.
 * All of these read the shared font_ and charset_ fields. After the modal run, GetSymbol hands out
 * code, face and set, and SymbolText and SymbolTextStyle turn that result into text and into a
 * matching text style.
 */
#include "forms/textbox/wInsertSymbol.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/PlatformColors.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

// ------------------------------------------------------------------ character sets

namespace {

// The charset number offered as "Symbol", both for faces RVSymbolFaceKind recognises and for fonts
// that report the Symbol writing system.
constexpr int kSymbolCharset = 2;

// Writing systems of a font and the platform character sets they stand for.
// Latin fonts offer the Latin sets whose telling letter they hold.
struct LatinSet {
  int charset;
  const char* name;
  char16_t probe;  // a letter only that set's fonts are sure to hold
};
// Listed in this order in the set box, ahead of the script sets; each set is offered only when the
// font draws its probe letter.
constexpr LatinSet kLatinSets[] = {
    {0, "Western", u'\u00E9'},
    {238, "Central European", u'\u0151'},
    {162, "Turkish", u'\u011F'},
    {186, "Baltic", u'\u0117'},
};
struct ScriptSet {
  QFontDatabase::WritingSystem system;
  int charset;
  const char* name;
};
// A script set is offered whenever QFontDatabase reports its writing system for the family; the
// box lists them in this order after the Latin sets.
constexpr ScriptSet kScriptSets[] = {
    {QFontDatabase::Cyrillic, 204, "Cyrillic"},
    {QFontDatabase::Greek, 161, "Greek"},
    {QFontDatabase::Hebrew, 177, "Hebrew"},
    {QFontDatabase::Arabic, 178, "Arabic"},
    {QFontDatabase::Vietnamese, 163, "Vietnamese"},
    {QFontDatabase::Thai, 222, "Thai"},
    {QFontDatabase::Japanese, 128, "Japanese"},
    {QFontDatabase::Korean, 129, "Hangul"},
    {QFontDatabase::SimplifiedChinese, 134, "Chinese Simplified"},
    {QFontDatabase::TraditionalChinese, 136, "Chinese Traditional"},
};

}  // namespace

// A face that RVSymbolFaceKind recognises gets the single Symbol entry and nothing else. Other
// faces get their Latin sets, then their script sets, then Symbol, so the list is never empty.
QList<TFontCharset> FontCharsets(const QString& family) {
  QList<TFontCharset> sets;
  if (RVSymbolFaceKind(family, DEFAULT_CHARSET) != 0) {
    sets.append({kSymbolCharset, QStringLiteral("Symbol")});
    return sets;
  }
  const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
  if (systems.contains(QFontDatabase::Latin)) {
    QFont font(family);
    // Without font merging the raw font is the family itself, so supportsCharacter is not answered
    // by a fallback font for letters this family lacks.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Latin);
    // Western (charset 0) is offered for every Latin font whatever its probe, and when the raw
    // font cannot be loaded every Latin set is offered rather than none.
    for (const LatinSet& s : kLatinSets)
      if (s.charset == 0 || !raw.isValid() || raw.supportsCharacter(QChar(s.probe)))
        sets.append({s.charset, QString::fromLatin1(s.name)});
  }
  for (const ScriptSet& s : kScriptSets)
    if (systems.contains(s.system)) sets.append({s.charset, QString::fromLatin1(s.name)});
  // A font reporting both Latin and Symbol writing systems gets the Latin sets and Symbol
  // together.
  if (systems.contains(QFontDatabase::Symbol)) sets.append({kSymbolCharset, QStringLiteral("Symbol")});
  // A font that names none of these still draws the Western set.
  if (sets.isEmpty()) sets.append({0, QStringLiteral("Western")});
  return sets;
}

// ------------------------------------------------------------------ the grid

class SymbolGridModel : public QAbstractTableModel {
 public:
  // The model holds no data: it only gives the view its row and column counts, and the delegate
  // draws each cell from its position.
  explicit SymbolGridModel(QObject* parent) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : TfrmInsertSymbol::kColumns;
  }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  // The model resets only when the count changes, so switching between two non-Unicode sets keeps
  // the view's current cell and scroll. A reset can clear the current index, which is why
  // cmbCharsetClick reads it before calling this.
  void SetRows(int rows) {
    if (rows == rows_) return;
    beginResetModel();
    rows_ = rows;
    endResetModel();
  }

 private:
  // Starts at the charset row count, the height the dialog fixes the grid to.
  int rows_ = TfrmInsertSymbol::kCharsetRows;
};

namespace {

class SymbolCellDelegate : public QStyledItemDelegate {
 public:
  explicit SymbolCellDelegate(TfrmInsertSymbol* dialog) : QStyledItemDelegate(dialog), dialog_(dialog) {}
  // Cells with empty text, such as surrogate halves in Unicode mode, are painted as background
  // only. The current cell uses the highlight colours.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool current = dialog_->dg->currentIndex() == index;
    painter->save();
    painter->fillRect(option.rect, current ? RVQColor(clHighlight) : RVQColor(clWindow));
    const int code = index.row() * TfrmInsertSymbol::kColumns + index.column() + 32;
    const QString text = dialog_->CellText(code);
    if (!text.isEmpty()) {
      painter->setFont(dialog_->CellFont());
      painter->setPen(current ? RVQColor(clHighlightText) : RVQColor(clWindowText));
      painter->drawText(option.rect, Qt::AlignCenter, text);
    }
    painter->restore();
  }

 private:
  TfrmInsertSymbol* dialog_;
};

constexpr int kCellSize = 22;

}  // namespace

// ------------------------------------------------------------------ magnifier

TZoomPanel::TZoomPanel(QWidget* parent) : QWidget(parent) {
  // Clicks fall through to the grid cell below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The pixel size follows the panel's height minus 10, at least 1, and overrides the 10-point size
// passed to RVMakeFont. For example, a panel 42 pixels high draws 32-pixel text.
QFont TZoomPanel::DrawFont() const {
  QFont f = RVMakeFont(FontName, 10, 0, 100, 0, Charset);
  f.setPixelSize(std::max(1, height() - 10));
  return f;
}

void TZoomPanel::Refresh() {
  // The panel widens for wide text, with a 4-pixel margin, but never gets narrower than MinWidth,
  // which dgSelectCell sets to the padded cell width.
  const int textWidth = Text.isEmpty() ? 0 : QFontMetrics(DrawFont()).horizontalAdvance(Text) + 4;
  const int w = std::max(MinWidth, textWidth);
  if (w != width()) resize(w, height());
  update();
}

void TZoomPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), RVQColor(clHighlight));
  p.setPen(RVQColor(clActiveBorder));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  if (Text.isEmpty()) return;
  p.setFont(DrawFont());
  p.setPen(RVQColor(clHighlightText));
  p.drawText(rect(), Qt::AlignCenter, Text);
}

// ------------------------------------------------------------------ the dialog

TfrmInsertSymbol::TfrmInsertSymbol(QWidget* parent, const QStringList& fonts) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Insert Symbol"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  cmbFont = new QComboBox(this);
  cmbFont->setMaxVisibleItems(20);
  // With no list given, every installed family is offered.
  cmbFont->addItems(fonts.isEmpty() ? QFontDatabase::families() : fonts);
  auto* lblFont = new QLabel(QStringLiteral("&Font:"), this);
  lblFont->setBuddy(cmbFont);
  cmbCharset = new QComboBox(this);
  cmbCharset->setMaxVisibleItems(20);
  lblCharset = new QLabel(QStringLiteral("C&haracter Set:"), this);
  lblCharset->setBuddy(cmbCharset);
  top->addWidget(lblFont);
  top->addWidget(cmbFont, 1);
  top->addWidget(lblCharset);
  top->addWidget(cmbCharset, 1);
  layout->addLayout(top);

  model_ = new SymbolGridModel(this);
  dg = new QTableView(this);
  dg->setModel(model_);
  dg->setItemDelegate(new SymbolCellDelegate(this));
  dg->horizontalHeader()->hide();
  dg->verticalHeader()->hide();
  dg->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  dg->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  dg->horizontalHeader()->setMinimumSectionSize(kCellSize);
  dg->verticalHeader()->setMinimumSectionSize(kCellSize);
  dg->horizontalHeader()->setDefaultSectionSize(kCellSize);
  dg->verticalHeader()->setDefaultSectionSize(kCellSize);
  dg->setSelectionMode(QAbstractItemView::SingleSelection);
  dg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  dg->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(RVQColor(clScrollBar).name()));
  // The width fits every column, the frame on both sides, the scroll bar (the larger of its hint
  // and the style's metric) and 2 pixels of slack, so all columns show. The height shows exactly
  // kCharsetRows rows.
  const int frame = 2 * dg->frameWidth();
  const int bar = std::max(dg->verticalScrollBar()->sizeHint().width(),
                           dg->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dg));
  dg->setFixedSize(kColumns * kCellSize + frame + bar + 2, kCharsetRows * kCellSize + frame);
  dg->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  layout->addWidget(dg);

  auto* bottom = new QHBoxLayout;
  Label1 = new QLabel(this);
  btnOK = new QPushButton(QStringLiteral("&Insert"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  bottom->addWidget(Label1, 1);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  layout->addLayout(bottom);
  // The dialog takes the layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmbFont, &QComboBox::activated, this, [this] { cmbFontClick(); });
  connect(cmbCharset, &QComboBox::activated, this, [this] { cmbCharsetClick(); });
  connect(dg, &QAbstractItemView::doubleClicked, this, [this] { btnOK->click(); });
  // Both scrolling and a new current cell move the cell on screen, so either one re-places the
  // magnifier.
  connect(dg->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { dgSelectCell(); });
  connect(dg->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { dgSelectCell(); });
  dg->installEventFilter(this);

  // The magnifier is made after the grid so it stacks above it. It stays hidden until the grid
  // first takes focus (see eventFilter).
  Zoom = new TZoomPanel(this);
  Zoom->hide();
  // If the Symbol face is missing, SelectSymbol falls back to the first listed font.
  SelectSymbol(183, QStringLiteral("Symbol"), kSymbolCharset);
}

TfrmInsertSymbol::~TfrmInsertSymbol() = default;

// The order matters. With the set box hidden, the Unicode entry is selected first. If Unicode is
// then disallowed, that entry is removed and the box moves to another item, which cmbCharsetClick
// reads. unicodeAt is found before either change.
void TfrmInsertSymbol::SetOptions(bool allowUnicode, bool showCharset) {
  allowUnicode_ = allowUnicode;
  showCharset_ = showCharset;
  const int unicodeAt = cmbCharset->findData(kUnicodeCharset);
  if (!showCharset && unicodeAt >= 0) cmbCharset->setCurrentIndex(unicodeAt);
  lblCharset->setVisible(showCharset);
  cmbCharset->setVisible(showCharset);
  if (!allowUnicode && unicodeAt >= 0) cmbCharset->removeItem(unicodeAt);
  cmbCharsetClick();
}

// The previous charset_ stays selected when the new font offers it, else the first item is
// selected. With the box hidden and Unicode allowed, Unicode is always chosen. FontCharsets never
// returns an empty list, so index 0 exists.
void TfrmInsertSymbol::fillCharsets() {
  cmbCharset->clear();
  for (const TFontCharset& s : FontCharsets(font_)) cmbCharset->addItem(s.Name, s.Charset);
  if (allowUnicode_) cmbCharset->addItem(QStringLiteral("Unicode"), kUnicodeCharset);
  int at = cmbCharset->findData(charset_);
  if (!showCharset_ && allowUnicode_) at = cmbCharset->findData(kUnicodeCharset);
  cmbCharset->setCurrentIndex(std::max(at, 0));
}

// fillCharsets has to run before cmbCharsetClick, which reads the refilled box.
void TfrmInsertSymbol::cmbFontClick() {
  if (cmbFont->currentIndex() < 0) return;
  font_ = cmbFont->currentText();
  Zoom->FontName = font_;
  fillCharsets();
  // The grid and the magnifier follow the set the refilled box shows.
  cmbCharsetClick();
  dg->viewport()->update();
}

void TfrmInsertSymbol::cmbCharsetClick() {
  // An empty box counts as charset 0.
  charset_ = cmbCharset->currentIndex() >= 0 ? cmbCharset->currentData().toInt() : 0;
  Zoom->Charset = charset_;
  // The current index is read before SetRows because a reset may clear it. Its row is then
  // clamped, so leaving the taller Unicode grid on row 500 lands on the last charset row.
  const QModelIndex current = dg->currentIndex();
  model_->SetRows(UnicodeMode() ? kUnicodeRows : kCharsetRows);
  if (current.isValid()) {
    const int row = std::min(current.row(), model_->rowCount() - 1);
    dg->setCurrentIndex(model_->index(row, current.column()));
  } else {
    dg->setCurrentIndex(model_->index(0, 0));
  }
  dg->viewport()->update();
  dgSelectCell();
}

// In Unicode mode the code is the code point. Otherwise only its low byte counts, so code 300
// gives byte 44. Symbol faces map that byte through RVMapSymbolText; other sets decode it with the
// set's code page.
QString TfrmInsertSymbol::shownChar(int code) const {
  if (UnicodeMode()) {
    // Nothing above the 16-bit range, and no half of a surrogate pair.
    if (code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return QString(QChar(char16_t(code)));
  }
  const int byte = code % 256;
  const int kind = RVSymbolFaceKind(font_, charset_);
  if (kind) return RVMapSymbolText(kind, QString(QChar(char16_t(byte))));
  return RawToWideString(AnsiToUnicode(CharsetToCodePage(charset_), QByteArray(1, char(byte))));
}

QString TfrmInsertSymbol::CellText(int code) const { return shownChar(code); }

QFont TfrmInsertSymbol::CellFont() const {
  // The point size scales with the grid: the smaller of its width and twice its height, times
  // 10/320, at least 1. A 640-by-400 grid gives min(640, 800) * 10 / 320 = 20 points.
  const int points = std::max(1, RVMulDiv(std::min(dg->width(), 2 * dg->height()), 10, 320));
  // Unicode mode uses DEFAULT_CHARSET so the font is not tied to one code page.
  return RVMakeFont(font_, points, 0, 100, 0, UnicodeMode() ? DEFAULT_CHARSET : charset_);
}

// The code comes from the current cell, as in the delegate; with no current cell it is (0,0), code
// 32. For example, with 28 columns, row 2 and column 3 give 2*28+3+32 = 91. OK is re-enabled first
// so that leaving an empty Unicode cell makes Insert usable again.
void TfrmInsertSymbol::dgSelectCell() {
  btnOK->setEnabled(true);
  const QModelIndex current = dg->currentIndex();
  const int row = std::max(current.row(), 0), col = std::max(current.column(), 0);
  const int code = row * kColumns + col + 32;
  if (UnicodeMode()) {
    if (code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      Label1->setText(QStringLiteral("(no character)"));
      btnOK->setEnabled(false);
    } else {
      Label1->setText(QStringLiteral("Character code: Unicode %1").arg(code));
    }
  } else {
    Label1->setText(QStringLiteral("Character code : %1").arg(code));
  }
  // All 28 columns always show: the grid only scrolls by rows.
  dg->horizontalScrollBar()->setValue(0);
  Zoom->Text = shownChar(code);
  // visualRect is invalid for a cell that is not shown, and then the magnifier keeps its old
  // place. Otherwise it covers the cell with 10 extra pixels on each side, mapped into the
  // dialog's coordinates because it is the dialog's child.
  QRect r = dg->visualRect(model_->index(row, col));
  if (r.isValid()) {
    r.moveTopLeft(dg->viewport()->mapTo(this, r.topLeft()));
    r.adjust(-10, -10, 10, 10);
    Zoom->setGeometry(r);
    Zoom->MinWidth = r.width();
    Zoom->raise();
  }
  Zoom->Refresh();
}

void TfrmInsertSymbol::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  dgSelectCell();
}

bool TfrmInsertSymbol::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dg) {
    if (event->type() == QEvent::FocusIn) {
      dgSelectCell();
      Zoom->show();
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
               event->type() == QEvent::Move) {
      // The magnifier follows the cell wherever the layout puts the grid.
      dgSelectCell();
    }
  }
  // The filter only watches and never consumes an event.
  return QDialog::eventFilter(watched, event);
}

// The font is matched case-insensitively. A missing face falls back to the first font, or to none
// when the list is empty. charset_ is set before cmbFontClick so that fillCharsets keeps that set
// selected if the font offers it.
void TfrmInsertSymbol::SelectSymbol(int code, const QString& fontName, int charset) {
  int at = -1;
  for (int i = 0; i < cmbFont->count() && at < 0; ++i)
    if (cmbFont->itemText(i).compare(fontName, Qt::CaseInsensitive) == 0) at = i;
  cmbFont->setCurrentIndex(at >= 0 ? at : (cmbFont->count() > 0 ? 0 : -1));
  charset_ = charset;
  cmbFontClick();
  const int setAt = cmbCharset->findData(charset);
  // The set is selected again explicitly when SetOptions forced another choice during the refill.
  if (setAt >= 0) {
    cmbCharset->setCurrentIndex(setAt);
    cmbCharsetClick();
  }
  // Codes below 32 land on the first cell, and rows past the grid on its last row.
  const int c = std::max(code - 32, 0);
  const int row = std::min(c / kColumns, model_->rowCount() - 1);
  dg->setCurrentIndex(model_->index(row, c % kColumns));
  dg->scrollTo(dg->currentIndex());
  dgSelectCell();
}

// Uses the same cell-to-code formula as the grid, so the result is the code the label showed.
void TfrmInsertSymbol::GetSymbol(quint16& code, QString& fontName, int& charset) const {
  const QModelIndex current = dg->currentIndex();
  const int row = std::max(current.row(), 0), col = std::max(current.column(), 0);
  code = quint16(row * kColumns + col + 32);
  fontName = font_;
  charset = charset_;
}

bool RunInsertSymbolDialog(QWidget* parent, quint16& code, QString& fontName, int& charset,
                           const std::function<bool(TfrmInsertSymbol&)>& exec) {
  TfrmInsertSymbol dialog(parent);
  dialog.SetOptions(true, true);
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  // Insert is disabled on cells without a character: never hand one out.
  if (!ok || !dialog.btnOK->isEnabled()) return false;
  dialog.GetSymbol(code, fontName, charset);
  return true;
}

// Turns a saved triple into text. For Unicode the code is the character itself. For a symbol face
// the low byte is returned as the character itself. Other sets decode the byte through the set's
// code page.
QString SymbolText(quint16 code, const QString& fontName, int charset) {
  if (charset == TfrmInsertSymbol::kUnicodeCharset) return QString(QChar(char16_t(code)));
  const char byte = char(code % 256);
  if (RVSymbolFaceKind(fontName, charset)) return QString(QChar(char16_t(quint8(byte))));
  return RawToWideString(AnsiToUnicode(CharsetToCodePage(charset), QByteArray(1, byte)));
}

// The style starts from the current style, or from a default TFontInfo on an empty sheet. It gets
// the chosen face and set, is made Unicode, non-standard and protected from auto-switching. An
// equal style is searched for from curStyleNo onward (or from 0); if one is found its number is
// returned, otherwise the style is appended and its new index returned.
int SymbolTextStyle(TRVStyle& sheet, int curStyleNo, const QString& fontName, int charset) {
  TFontInfos& styles = sheet.TextStyles();
  // A style number the sheet lacks starts from the first style, not from
  // the fallback style that marks bad references.
  if (curStyleNo < 0 || curStyleNo >= styles.Count()) curStyleNo = styles.Count() > 0 ? 0 : -1;
  TFontInfo style;
  if (curStyleNo >= 0) style.Assign(*styles.Items(curStyleNo));
  style.FontName = fontName;
  style.Charset = charset;
  style.Unicode = true;
  style.Protection |= rvprDoNotAutoSwitch;
  style.Standard = false;
  const int found = styles.FindEqualStyle(std::max(curStyleNo, 0), style, RVAllFontInfoProperties);
  if (found >= 0) return found;
  styles.Add()->Assign(style);
  return styles.Count() - 1;
}

}  // namespace tavolin
