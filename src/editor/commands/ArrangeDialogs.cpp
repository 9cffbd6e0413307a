/*
 * Builds the Arrange dialogs from small helpers. Exclusive radio groups use each caption's index
 * as its button id, so a checked id is the choice number callers read back. TfrmAlignment has two
 * such groups. TfrmSize adds a typed-size box to each group, and editing that box selects the
 * typed mode. TfrmInclude lists pages as checkable items carrying their id, and lays them out in
 * columns sized from the names, recomputed on every resize. Each dialog ends in an OK/Cancel box
 * wired to accept and reject.
 */
#include "editor/commands/ArrangeDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <functional>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavolin {

namespace {

// Button ids are the caption indexes, 0 upward, and the first caption starts checked. The group
// belongs to the owner dialog, not to the box, because QButtonGroup is not a widget.
QButtonGroup* radioGroup(QWidget* owner, QLayout* into, const QString& title,
                         const QStringList& captions) {
  auto* box = new QGroupBox(title, owner);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(owner);
  for (int i = 0; i < captions.size(); ++i) {
    auto* b = new QRadioButton(captions[i], box);
    group->addButton(b, i);
    layout->addWidget(b);
  }
  group->button(0)->setChecked(true);
  into->addWidget(box);
  return group;
}

// checkedId is -1 when nothing is checked, so the choice falls back to 0, the no-change option.
int checkedTag(const QButtonGroup* group) { return std::max(0, group->checkedId()); }

// A tag with no button, such as 7 in a five-button group, changes nothing. In an exclusive group,
// checking one button unchecks the others.
void checkTag(QButtonGroup* group, int tag) {
  if (QAbstractButton* b = group->button(tag)) b->setChecked(true);
}

// Surrounding spaces are trimmed, so " 120 " reads 120. Text that is not a whole number, like
// "12px" or an empty box, reads 1.
int typedSize(const QLineEdit* edit) {
  bool ok = false;
  const int v = edit->text().trimmed().toInt(&ok);
  return ok ? v : 1;
}

// Shared by all three dialogs: OK accepts and Cancel rejects, which is what exec() reports.
QDialogButtonBox* okCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

// Ids 0 to 4 in both groups match the numbers GetHorzAlignment and GetVertAlignment report.
TfrmAlignment::TfrmAlignment(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Alignment"));
  auto* main = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  horz_ = radioGroup(this, row, QStringLiteral(" Horizontal  "),
                     {QStringLiteral("&No Change"), QStringLiteral("&Left Sides"),
                      QStringLiteral("&Centers"), QStringLiteral("&Right Sides"),
                      QStringLiteral("&Space Equally")});
  vert_ = radioGroup(this, row, QStringLiteral(" Vertical "),
                     {QStringLiteral("No Chan&ge"), QStringLiteral("&Tops"),
                      QStringLiteral("C&enters"), QStringLiteral("&Bottoms"),
                      QStringLiteral("Space E&qually")});
  main->addLayout(row);
  main->addWidget(okCancel(this));
}

int TfrmAlignment::GetHorzAlignment() const { return checkedTag(horz_); }
int TfrmAlignment::GetVertAlignment() const { return checkedTag(vert_); }

// Values without a button leave that group as it was.
void TfrmAlignment::SetAlignment(int horizontal, int vertical) {
  checkTag(horz_, horizontal);
  checkTag(vert_, vertical);
}

namespace {

// One direction of the Size dialog: its four choices, the box for a typed
// size beside the last one.
QButtonGroup* sizeGroup(QWidget* owner, QLayout* into, const QString& title,
                        const QStringList& captions, const QString& editName, QLineEdit** edit) {
  auto* box = new QGroupBox(title, owner);
  auto* layout = new QGridLayout(box);
  auto* group = new QButtonGroup(owner);
  for (int i = 0; i < captions.size(); ++i) {
    auto* b = new QRadioButton(captions[i], box);
    group->addButton(b, i);
    layout->addWidget(b, i, 0);
  }
  *edit = new QLineEdit(box);
  (*edit)->setObjectName(editName);
  // The box sits in column 1 of the last caption's row. With four captions that is row 3, beside
  // the typed-size choice whose id is 3.
  layout->addWidget(*edit, int(captions.size()) - 1, 1);
  group->button(0)->setChecked(true);
  into->addWidget(box);
  return group;
}

}  // namespace

// Width and height groups both use ids 0 to 3: no change, smallest, largest, typed.
TfrmSize::TfrmSize(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Size"));
  auto* main = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  widthMode_ = sizeGroup(this, row, QStringLiteral(" Width  "),
                         {QStringLiteral("&No Change"), QStringLiteral("&Shrink to Smallest"),
                          QStringLiteral("&Grow to Largest"), QStringLiteral("&Width")},
                         QStringLiteral("edtWidth"), &width_);
  heightMode_ = sizeGroup(this, row, QStringLiteral(" Height "),
                          {QStringLiteral("No &Change"), QStringLiteral("Shrin&k to Smallest"),
                           QStringLiteral("Grow to &Largest"), QStringLiteral("&Height")},
                          QStringLiteral("edtHeight"), &height_);
  main->addLayout(row);
  main->addWidget(okCancel(this));
  // Typing a size chooses the typed mode.
  connect(width_, &QLineEdit::textEdited, this, [this] { checkTag(widthMode_, 3); });
  // Tag 3 is the last caption, the typed size. setText from SetSizeText does not emit textEdited,
  // so presetting the text leaves the mode alone.
  connect(height_, &QLineEdit::textEdited, this, [this] { checkTag(heightMode_, 3); });
}

int TfrmSize::GetWidthMode() const { return checkedTag(widthMode_); }
int TfrmSize::GetHeightMode() const { return checkedTag(heightMode_); }
// Reads the box whatever mode is checked; callers use the value only in mode 3.
int TfrmSize::GetWidth() const { return typedSize(width_); }
int TfrmSize::GetHeight() const { return typedSize(height_); }

void TfrmSize::SetModes(int widthMode, int heightMode) {
  checkTag(widthMode_, widthMode);
  checkTag(heightMode_, heightMode);
}

void TfrmSize::SetSizeText(const QString& width, const QString& height) {
  width_->setText(width);
  height_->setText(height);
}

// Each item shows the page name and keeps the page id under Qt::UserRole, which is what the
// include lists hold. Items start unchecked.
TfrmInclude::TfrmInclude(const QList<QPair<QString, QString>>& pages, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Include on"));
  auto* main = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  for (const auto& [id, name] : pages) {
    auto* item = new QListWidgetItem(name, list_);
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  main->addWidget(list_);
  auto* row = new QHBoxLayout;
  // The helper buttons are not auto-default, so focusing one does not make it take Enter in place
  // of OK.
  const auto button = [&](const QString& text, std::function<void()> run) {
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, std::move(run));
    row->addWidget(b);
  };
  button(QStringLiteral("All Pages"), [this] { CheckAll(true); });
  button(QStringLiteral("No Pages"), [this] { CheckAll(false); });
  // Restores the ticks from the list last given to SetIncludeList.
  button(QStringLiteral("Current Includes"), [this] { RestoreIncludes(); });
  row->addStretch();
  main->addLayout(row);
  main->addWidget(okCancel(this));
  // Lays out columns once at construction; resizeEvent redoes it at each size change.
  UpdateColumns();
}

void TfrmInclude::CheckAll(bool on) {
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The column width is the larger of the sample text and the widest page name longer than nine
// characters, plus the check box width and 8 pixels. A name of nine characters or fewer never
// widens it.
int TfrmInclude::ColumnWidth() const {
  const QFontMetrics fm(list_->font());
  // Room for the check box beside the text.
  const int box = list_->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
  int width = fm.horizontalAdvance(QStringLiteral("TVLTVLTVL"));
  for (int i = 0; i < list_->count(); ++i) {
    const QString name = list_->item(i)->text();
    if (name.size() > 9) width = std::max(width, fm.horizontalAdvance(name));
  }
  return width + box;
}

int TfrmInclude::ColumnCount() const {
  // Both sides are kept at least 1: the divisor so a zero width cannot divide by zero, the result
  // so a narrow list still shows one column. With 400 pixels of content and 130-pixel columns,
  // that is 3.
  return std::max(1, list_->contentsRect().width() / std::max(1, ColumnWidth()));
}

void TfrmInclude::UpdateColumns() {
  // One column: wrapping is off and the grid is reset, so the list shows as a plain vertical list.
  if (ColumnCount() <= 1) {
    list_->setWrapping(false);
    list_->setFlow(QListView::TopToBottom);
    list_->setGridSize(QSize());
    return;
  }
  list_->setFlow(QListView::TopToBottom);
  // Top-to-bottom flow with wrapping fills each column down, then starts the next. Adjust mode
  // relays items when the list resizes.
  list_->setWrapping(true);
  list_->setResizeMode(QListView::Adjust);
  // The cell height comes from the first row's hint, or 20 pixels when there is no positive hint,
  // as in an empty list.
  list_->setGridSize(QSize(ColumnWidth(), list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : 20));
}

void TfrmInclude::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  UpdateColumns();
}

// Matching ignores case, ids naming no listed page are skipped, and an empty string unticks every
// page. The string is stored as given for RestoreIncludes.
void TfrmInclude::SetIncludeList(const QString& ids) {
  includeList_ = ids;
  const QStringList wanted = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const bool on = wanted.contains(item->data(Qt::UserRole).toString(), Qt::CaseInsensitive);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

// ids may be null when only the count is wanted. Ids come in list order, so ticking pages 1 and 3
// gives "1,3" and returns 2 when those are the ids.
int TfrmInclude::GetIncludeList(QString* ids) const {
  QStringList ticked;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->checkState() == Qt::Checked)
      ticked << list_->item(i)->data(Qt::UserRole).toString();
  if (ids) *ids = ticked.join(QLatin1Char(','));
  return int(ticked.size());
}

}  // namespace tavolin
