/*
 * The bullets-and-numbering dialog. Its three tabs offer a picture bullet, three plain bullets or
 * five numbering forms. Each form is shown as a picture, drawn by laying out a small document with
 * the form's list style through a report helper. rvsTemplate1 holds the three plain bullets plus a
 * picture-bullet list at index 3, rvsTemplate2 holds the numberings, and rvstmp receives one
 * copied list style at a time for drawing. LoadFromDocument must run before GetListStyle: it sets
 * the tab and items from the selection and records the neighbouring lists that GetListStyle may
 * continue. ChooseListStyleToApply turns that result into a list number in the document's sheet,
 * and RunListStyleDialog chains the three.
 */
#include "forms/textbox/wEditorListStyle.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"
#include "platform/AlphaPixels.h"
#include "platform/FileUtil.h"
#include "platform/MessageService.h"
#include "platform/PlatformColors.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVClasses.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVMarker.h"
#include "richtext/layout/RVReport.h"
#include "richtext/textbox/RVTextBoxStore.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

namespace {

// Pictures larger than this many pixels are not taken as bullets.
constexpr qint64 kMaxPicturePixels = 2048LL * 2048;

// Marker texts of the three plain bullets. LoadFromDocument compares a bullet level's format
// string with these bytes to pick the item, so the templates, the result and that check must all
// use the same constants.
const QByteArray kBulletDot("\xB7");
const QByteArray kBulletCircle("o");
const QByteArray kBulletSquare("\xA7");

// Rounds with the default to-nearest mode, so ties go to the even value: 24 gives 12, 5 gives 2, 7
// gives 4.
int halfRounded(int v) { return int(std::nearbyint(v / 2.0)); }

// White shows the colour behind the picture.
QImage whiteTransparent(const QImage& source) {
  QImage img = StraightArgb32(source);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Only the RGB bits are tested, so white of any alpha matches; a matching pixel becomes fully
    // transparent black.
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
  }
  return img;
}

// A picture file as the engine stores it: its class and its own bytes (other
// formats than GIF, PNG, JPEG and BMP are kept as PNG).
bool readPictureFile(const QString& path, TRVListPicture& picture, QImage& image, QString& error) {
  // Anything other than a regular file is refused before any bytes are read.
  if (!IsRegularFile(path)) {
    error = QStringLiteral("It is not a file.");
    return false;
  }
  // Both size limits are checked by the reader and come back as their own statuses.
  TRVPictureFile file = ReadRVPictureFile(path, TfrmEditorListStyle::kMaxPictureBytes, kMaxPicturePixels, true);
  switch (file.status) {
    case TRVPictureFile::Read:
      picture = {file.graphic.ClassName, file.graphic.Data};
      image = file.image;
      return true;
    case TRVPictureFile::CannotOpen:
    case TRVPictureFile::CannotDecode:
      error = file.error;
      break;
    case TRVPictureFile::TooManyBytes:
      error = QStringLiteral("The file is too large for a bullet.");
      break;
    case TRVPictureFile::TooManyPixels:
      error = QStringLiteral("The picture is too large for a bullet.");
      break;
    case TRVPictureFile::NotAPicture:
      error = QStringLiteral("It is not a picture.");
      break;
  }
  // Every failing status leaves a message in Error; Picture and Image are not touched.
  return false;
}

void setMarkerFont(TRVListLevel& level, const QString& face, int charset, int points) {
  TRVMarkerFont& f = level.Font();
  f.Name = face;
  f.Charset = charset;
  f.Size = points;
}

// The text and paragraph style of the template sheets: small grey bold text
// on the button colour, lines not wrapped, 2 pixels between them.
void setTemplateStyles(TRVStyle& sheet) {
  // All three collections are cleared, so the sheet has exactly one text style and one paragraph
  // style, both number 0, and its lists are numbered from 0 as addTemplateList appends them.
  sheet.TextStyles().Clear();
  TFontInfo* text = sheet.TextStyles().Add();
  text->FontName = QStringLiteral("Arial");
  text->Size = 6;
  text->Style = fsBold;
  text->Color = clBtnShadow;
  text->BackColor = clBtnFace;
  text->CharSpacing = -1;
  sheet.ParaStyles().Clear();
  TParaInfo* para = sheet.ParaStyles().Add();
  para->Options = rvpaoNoWrap;
  para->LineSpacingType = rvlsSpaceBetween;
  para->LineSpacing = 2;
  sheet.ListStyles().Clear();
}

TRVListInfo* addTemplateList(TRVStyle& sheet, int number, TRVListType type) {
  TRVListInfo* list = sheet.ListStyles().Add();
  // The style name is the 1-based template number; each template has one level.
  list->StyleName = QString::number(number);
  TRVListLevel* level = list->Levels.Add();
  level->ListType = type;
  level->LeftIndent = 24;
  level->FirstIndent = 0;
  return list;
}

}  // namespace

// ------------------------------------------------------------------ picture radio group

TPictureRadioGroup::TPictureRadioGroup(const QString& title, int columns, QWidget* parent)
    : QGroupBox(title, parent), columns_(std::max(1, columns)) {
  group_ = new QButtonGroup(this);
  grid_ = new QGridLayout(this);
}

void TPictureRadioGroup::SetPictures(const QList<QImage>& pictures) {
  // Old buttons are removed from the group before deletion. New ids equal the picture index, so id
  // 0 is the first picture.
  for (QAbstractButton* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  for (int i = 0; i < pictures.size(); ++i) {
    auto* b = new QRadioButton(this);
    b->setIcon(QIcon(QPixmap::fromImage(pictures[i])));
    b->setIconSize(pictures[i].size());
    group_->addButton(b, i);
    // Row-major layout: with 2 columns, picture 3 goes to row 1, column 1.
    grid_->addWidget(b, i / columns_, i % columns_);
  }
}

int TPictureRadioGroup::Count() const { return int(group_->buttons().size()); }

// -1 when no button is checked.
int TPictureRadioGroup::ItemIndex() const { return group_->checkedId(); }

// An index with no button, such as -1, clears the check instead.
void TPictureRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = group_->button(index)) {
    b->setChecked(true);
    return;
  }
  // No item: an exclusive group cannot uncheck its checked button.
  if (QAbstractButton* b = group_->checkedButton()) {
    group_->setExclusive(false);
    b->setChecked(false);
    group_->setExclusive(true);
  }
}

QRadioButton* TPictureRadioGroup::Button(int index) const {
  return qobject_cast<QRadioButton*>(group_->button(index));
}

// ------------------------------------------------------------------ the dialog

TfrmEditorListStyle::TfrmEditorListStyle(QWidget* parent)
    : TOkCancelDialog(parent),
      rvsTemplate1(std::make_unique<TRVStyle>()),
      rvsTemplate2(std::make_unique<TRVStyle>()),
      rvstmp(std::make_unique<TRVStyle>()),
      helper(std::make_unique<TRVReportHelper>()) {
  setWindowTitle(QStringLiteral("Bullets and Numbering"));
  // Browse goes through this replaceable function; an empty result means nothing was chosen.
  ChooseImageFile = [this](const QString& start) {
    return QFileDialog::getOpenFileName(this, QString(), start,
                                        QStringLiteral("Pictures (*.gif *.png *.jpg *.jpeg *.bmp);;All Files (*)"),
                                        nullptr, QFileDialog::ReadOnly);
  };

  auto* layout = new QVBoxLayout(this);
  pgcpc = new QTabWidget(this);
  layout->addWidget(pgcpc);

  tsImageBullet = new QWidget;
  {
    auto* page = new QVBoxLayout(tsImageBullet);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Images "), tsImageBullet);
    edtImage = new QLineEdit(tsImageBullet);
    // The path always names the picture shown: it changes through "Browse..." only.
    edtImage->setReadOnly(true);
    label->setBuddy(edtImage);
    btnBrowse = new QPushButton(QStringLiteral("Browse..."), tsImageBullet);
    row->addWidget(label);
    row->addWidget(edtImage, 1);
    row->addWidget(btnBrowse);
    page->addLayout(row);
    imgPreview = new QLabel(tsImageBullet);
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setAutoFillBackground(true);
    QPalette pal = imgPreview->palette();
    pal.setColor(QPalette::Window, RVQColor(clWindow));
    imgPreview->setPalette(pal);
    // The label is 8 pixels larger each way than the preview picture, leaving a margin round it.
    imgPreview->setMinimumSize(kPreviewWidth + 8, kPreviewHeight + 8);
    page->addWidget(imgPreview, 1);
  }
  pgcpc->addTab(tsImageBullet, QStringLiteral("Picture Bullets"));

  tsBullet = new QWidget;
  {
    auto* page = new QVBoxLayout(tsBullet);
    rg1 = new TPictureRadioGroup(QStringLiteral(" Bulleted lists "), 2, tsBullet);
    page->addWidget(rg1);
  }
  pgcpc->addTab(tsBullet, QStringLiteral("Plain Bullets"));

  tsNumbering = new QWidget;
  {
    auto* page = new QVBoxLayout(tsNumbering);
    rg2 = new TPictureRadioGroup(QStringLiteral(" Numbered lists "), 3, tsNumbering);
    page->addWidget(rg2);
    auto* numbering = new QGroupBox(QStringLiteral(" Numbering "), tsNumbering);
    auto* row = new QHBoxLayout(numbering);
    rbContinue = new QRadioButton(QStringLiteral("Co&ntinue"), numbering);
    rbStartFrom = new QRadioButton(QStringLiteral("&Start from:"), numbering);
    seStartFrom = new QSpinBox(numbering);
    // The start number is kept between 1 and 1000.
    seStartFrom->setRange(1, 1000);
    seStartFrom->setSingleStep(1);
    seStartFrom->setValue(1);
    // Continue is the default; LoadFromDocument switches to Start from when the last selected
    // paragraph is in a list.
    rbContinue->setChecked(true);
    row->addWidget(rbContinue);
    row->addWidget(rbStartFrom);
    row->addWidget(seStartFrom);
    row->addStretch(1);
    page->addWidget(numbering);
  }
  pgcpc->addTab(tsNumbering, QStringLiteral("Numbers"));

  AddOkCancelButtons(*layout, QStringLiteral("&OK"), QStringLiteral("&Cancel"));
  connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });

  // Must run before the item pictures are drawn: it fills the sheets and sets up the report helper
  // that drawPreview uses.
  buildTemplates();

  // The item pictures: "None", then every template list style.
  QImage none(kItemWidth, kItemHeight, QImage::Format_RGB32);
  none.fill(RVQColor(clWindow));
  {
    QPainter p(&none);
    p.setFont(RVMakeFont(QStringLiteral("Arial"), 12, 0));
    p.setPen(RVQColor(clWindowText));
    p.drawText(none.rect(), Qt::AlignCenter, QStringLiteral("None"));
  }
  // Index 0 of both picture lists is "None", so item i of a group shows template list i-1. This
  // matches the item numbers that LoadFromDocument and GetListStyle use.
  il = {whiteTransparent(none)};
  il2 = {whiteTransparent(none)};
  for (int i = 0; i < rvsTemplate1->ListStyles().Count(); ++i) {
    QImage bitmap(kItemWidth, kItemHeight, QImage::Format_RGB32);
    DrawListPreview(bitmap, i, *rvsTemplate1);
    il.append(whiteTransparent(bitmap));
  }
  for (int i = 0; i < rvsTemplate2->ListStyles().Count(); ++i) {
    QImage bitmap(kItemWidth, kItemHeight, QImage::Format_RGB32);
    DrawListPreview(bitmap, i, *rvsTemplate2);
    il2.append(whiteTransparent(bitmap));
  }
  // "None" and the three plain bullets; "None" and the five numberings.
  rg1->SetPictures(il.mid(0, 4));
  rg2->SetPictures(il2);

  // The picture page starts with template list 0 as its preview, until a picture is loaded.
  ShowPicturePreview(0);
  pgcpc->setCurrentIndex(pgImageBullet);
  // Both groups start on "None".
  rg1->SetItemIndex(0);
  rg2->SetItemIndex(0);
}

TfrmEditorListStyle::~TfrmEditorListStyle() = default;

void TfrmEditorListStyle::buildTemplates() {
  setTemplateStyles(*rvsTemplate1);
  struct Bullet {
    const char* face;
    int charset;
    QByteArray text;
  };
  const Bullet bullets[] = {{"Symbol", SYMBOL_CHARSET, kBulletDot},
                            {"Courier New", DEFAULT_CHARSET, kBulletCircle},
                            {"Wingdings", SYMBOL_CHARSET, kBulletSquare}};
  int number = 1;
  for (const Bullet& b : bullets) {
    TRVListInfo* list = addTemplateList(*rvsTemplate1, number++, rvlstBullet);
    TRVListLevel* level = list->Levels[0];
    setMarkerFont(*level, QString::fromLatin1(b.face), b.charset, 12);
    level->Font().SetHeight(-16);
    level->FormatString = b.text;
  }
  // The picture list gets its picture only through setTemplatePicture.
  addTemplateList(*rvsTemplate1, number, rvlstPicture);

  setTemplateStyles(*rvsTemplate2);
  const TRVListType numbers[] = {rvlstDecimal, rvlstUpperAlpha, rvlstLowerAlpha, rvlstUpperRoman,
                                 rvlstLowerRoman};
  number = 1;
  for (TRVListType type : numbers) {
    TRVListInfo* list = addTemplateList(*rvsTemplate2, number++, type);
    // The same format string that GetListStyle gives numbered levels.
    list->Levels[0]->FormatString = "%0:s.";
    list->Levels[0]->Font().SetHeight(-13);
  }

  setTemplateStyles(*rvstmp);
  // drawPreview writes its text in text style 0 and paragraph style 0 of rvstmp, so these must
  // exist there; rvstmp's own lists are replaced on each drawing.
  rvstmp->SetTextStyles(rvsTemplate1->TextStyles());
  rvstmp->SetParaStyles(rvsTemplate1->ParaStyles());
  TReportRVData& doc = helper->RichText();
  // drawPreview points the helper's document at rvstmp before each layout.
  doc.SetRVStyle(rvsTemplate1.get());
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  // The previews lie on the window colour filled before drawing.
  helper->SetTransparentBackground(true);
}

void TfrmEditorListStyle::drawPreview(QImage& bitmap, int index, TRVStyle& sheet, int paragraphs) {
  // Filled before the checks, so an invalid index still leaves a blank window-coloured picture.
  bitmap.fill(RVQColor(clWindow));
  if (bitmap.width() <= 0 || bitmap.height() <= 0) return;
  if (index < 0 || index >= sheet.ListStyles().Count()) return;
  TRVListInfos& lists = rvstmp->ListStyles();
  lists.Clear();
  // The chosen list becomes rvstmp's only list, number 0, which the markers below refer to.
  TRVListInfo* list = lists.Add();
  list->Assign(*sheet.ListStyles().Items(index));
  // Half the indents: the pictures are small.
  for (int i = 0; i < list->Levels.Count(); ++i) {
    TRVListLevel* level = list->Levels[i];
    level->LeftIndent = halfRounded(level->LeftIndent);
    level->FirstIndent = halfRounded(level->FirstIndent);
    level->MarkerIndent = halfRounded(level->MarkerIndent);
  }

  TReportRVData& doc = helper->RichText();
  doc.Clear();
  doc.SetRVStyle(rvstmp.get());
  const QByteArray hyphens(40, '-');
  int level = 0;
  for (int i = 0; i < paragraphs; ++i) {
    // Each paragraph gets a marker of list 0. The level steps through the list's levels unless the
    // list previews one level; with one level it stays 0.
    doc.SetParaListMarker(-1, 0, false, 0, 1, level);
    doc.AddTextItem(hyphens, 0, -1);
    doc.AddTextItem(hyphens, 0, 0);
    if (!list->OneLevelPreview && list->Levels.Count() > 0) level = (level + 1) % list->Levels.Count();
  }

  helper->Init(bitmap.width());
  helper->FormatNextPage(1000);
  // A document taller than the picture is drawn shrunk to fit it.
  const int height = std::max(helper->LastPageHeight, bitmap.height());
  // Example: a 100×50 bitmap and an 80-pixel page give height 80 and a width scaled by 80/50, so
  // the page is 160×80. It is then smoothly scaled down to 100×50.
  const int width = RVMulDiv(bitmap.width(), height, bitmap.height());
  // The document fits, so it is drawn straight onto the bitmap.
  if (height == bitmap.height()) {
    QPainter painter(&bitmap);
    helper->DrawPage(1, painter, true, height);
    return;
  }
  // Drawn at full size and then averaged down, so thin lines of pictures
  // stay visible in the shrunk preview.
  QImage page(width, height, QImage::Format_RGB32);
  page.fill(RVQColor(clWindow));
  {
    QPainter painter(&page);
    helper->DrawPage(1, painter, true, height);
  }
  const QImage shrunk = page.scaled(bitmap.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&bitmap);
  painter.drawImage(0, 0, shrunk);
}

void TfrmEditorListStyle::DrawListPreview(QImage& bitmap, int index, TRVStyle& sheet) {
  // Item pictures show three paragraphs; the picture page's preview shows four.
  drawPreview(bitmap, index, sheet, 3);
}

void TfrmEditorListStyle::ShowPicturePreview(int index) {
  preview_ = QImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
  drawPreview(preview_, index, *rvsTemplate1, 4);
  imgPreview->setPixmap(QPixmap::fromImage(preview_));
}

void TfrmEditorListStyle::setTemplatePicture(const TRVListPicture& picture, int width) {
  // Always level 0 of template list 3. Example: a 16-pixel-wide picture gives an indent of 42,
  // which drawPreview halves to 21.
  TRVListLevel* level = rvsTemplate1->ListStyles().Items(3)->Levels[0];
  level->SetPicture(&picture);
  level->LeftIndent = width * 2 + 10;
}

QString TfrmEditorListStyle::BrowseFolder() const {
  const QString path = edtImage->text();
  // With no picture yet, browsing starts in the bullet folder of the resources; otherwise it
  // starts in the current picture's folder.
  if (path.isEmpty()) return ResourceFolder + QStringLiteral("bullet");
  return QFileInfo(path).absolutePath();
}

bool TfrmEditorListStyle::LoadPicture(const QString& path) {
  TRVListPicture picture;
  QImage image;
  QString error;
  // On failure the dialog's picture, path and template keep their previous state.
  if (!readPictureFile(path, picture, image, error)) {
    messageService().show(this, QStringLiteral("The picture \"%1\" could not be read. %2").arg(path, error),
                          MB_OK | MB_ICONWARNING);
    return false;
  }
  img = image;
  imgPicture_ = std::make_unique<TRVListPicture>(picture);
  edtImage->setText(path);
  setTemplatePicture(picture, image.width());
  rvstmp->SetTextStyles(rvsTemplate1->TextStyles());
  rvstmp->SetParaStyles(rvsTemplate1->ParaStyles());
  // Shows template list 3, which now carries the loaded picture.
  ShowPicturePreview(3);
  return true;
}

void TfrmEditorListStyle::btnBrowseClick() {
  // Without a chooser, or when the choice is cancelled, nothing changes.
  const QString path = ChooseImageFile ? ChooseImageFile(BrowseFolder()) : QString();
  if (!path.isEmpty()) LoadPicture(path);
}

void TfrmEditorListStyle::LoadFromDocument(const TCustomRVData& doc, int firstItemNo, int lastItemNo) {
  // The document's sheet is kept for GetListStyle's comparisons. The neighbours are reset first,
  // so an empty document continues nothing.
  docStyle_ = doc.GetRVStyle();
  prev_ = next_ = -1;
  const int count = doc.ItemCount();
  if (count == 0) return;
  firstItemNo = std::clamp(firstItemNo, 0, count - 1);
  lastItemNo = std::clamp(lastItemNo, 0, count - 1);
  // Out-of-range item numbers are clamped and a reversed range is put in order.
  if (firstItemNo > lastItemNo) std::swap(firstItemNo, lastItemNo);
  const int listCount = docStyle_ ? docStyle_->ListStyles().Count() : 0;
  auto markerList = [&](int itemNo) {
    int listNo = -1, startFrom = 1, level = 0;
    bool reset = false;
    // -1 when the paragraph has no marker, or when its list number lies outside the sheet.
    if (doc.GetParaListMarker(itemNo, listNo, reset, startFrom, level) < 0) return -1;
    return listNo >= 0 && listNo < listCount ? listNo : -1;
  };

  // The form of the last selected paragraph's list.
  int listNo = -1, startFrom = 1, levelNo = 0;
  bool reset = false;
  const int markerNo = doc.GetParaListMarker(lastItemNo, listNo, reset, startFrom, levelNo);
  const auto* marker = markerNo >= 0 && markerList(lastItemNo) >= 0
                           ? dynamic_cast<const TRVMarkerItemInfo*>(doc.GetItem(markerNo))
                           : nullptr;
  const TRVListLevel* level = marker ? marker->GetLevelInfo(docStyle_) : nullptr;
  // Any list selects Start from. The numbering page is the default; bullet and picture lists move
  // to their own pages.
  if (level) {
    rbStartFrom->setChecked(true);
    pgcpc->setCurrentIndex(pgNumbering);
    switch (level->ListType) {
      case rvlstBullet: {
        pgcpc->setCurrentIndex(pgBullet);
        const QByteArray& text = level->FormatString;
        // A bullet text other than the three templates checks no item. OK on that page then yields
        // no list style, which removes the lists.
        rg1->SetItemIndex(text == kBulletDot ? 1 : text == kBulletCircle ? 2 : text == kBulletSquare ? 3 : -1);
        break;
      }
      case rvlstPicture: {
        pgcpc->setCurrentIndex(pgImageBullet);
        // Names are kept as the engine keeps an item's file name.
        edtImage->setText(ItemBytesToText(level->FormatString));
        const TRVListPicture* picture = level->PictureOrNull();
        // With no picture the loaded picture is dropped, and GetListStyle falls back to a plain
        // bullet.
        img = picture ? picture->ToImage() : QImage();
        if (!img.isNull()) {
          imgPicture_ = std::make_unique<TRVListPicture>(*picture);
          setTemplatePicture(*picture, img.width());
        } else {
          imgPicture_.reset();
        }
        ShowPicturePreview(3);
        break;
      }
      // Items 1 to 5 follow the order of rvsTemplate2's lists.
      case rvlstDecimal: rg2->SetItemIndex(1); break;
      case rvlstUpperAlpha: rg2->SetItemIndex(2); break;
      case rvlstLowerAlpha: rg2->SetItemIndex(3); break;
      case rvlstUpperRoman: rg2->SetItemIndex(4); break;
      case rvlstLowerRoman: rg2->SetItemIndex(5); break;
      default: break;
    }
  }

  // The list of the paragraph before the selection.
  const int first = doc.GetFirstParaItem(firstItemNo);
  // The marker sits at the previous paragraph's first item. A selection starting at item 0 has no
  // previous list.
  if (first != 0) prev_ = markerList(doc.GetFirstParaItem(first - 1));
  // The list of the paragraph at or after the selection's end.
  int i = lastItemNo;
  while (i < count - 1 && !doc.IsParaStart(i)) ++i;
  // The walk stops at the last item, so the paragraph start is checked again. Only a marker item
  // at that start gives a next list.
  if (doc.IsParaStart(i) && doc.GetItemStyle(i) == rvsListMarker) next_ = markerList(i);
}

void TfrmEditorListStyle::GetListStyle(std::unique_ptr<TRVListInfo>& listStyle, int& listToContinue,
                                       int& startFrom, bool& useStartFrom) const {
  listStyle.reset();
  listToContinue = -1;
  startFrom = seStartFrom->value();
  useStartFrom = false;
  const int page = pgcpc->currentIndex();
  // "None", or no checked item, on the bullet or numbering page yields no style, which means the
  // lists are removed. The picture page always yields one.
  if ((page == pgBullet && rg1->ItemIndex() <= 0) || (page == pgNumbering && rg2->ItemIndex() <= 0)) return;

  auto list = std::make_unique<TRVListInfo>();
  list->Standard = false;
  TRVListLevel* level = list->Levels.Add();
  level->Font().Size = 11;
  level->FirstIndent = 0;
  level->MarkerIndent = 24;
  level->LeftIndent = 40;
  switch (page) {
    case pgImageBullet:
      // Without a loaded picture, the picture page yields the same bullet as plain item 1.
      if (imgPicture_ && !img.isNull()) {
        level->ListType = rvlstPicture;
        level->SetPicture(imgPicture_.get());
        level->FormatString = TextToItemBytes(edtImage->text());
        // Example: a 16-pixel picture gives 16 + 24 + 10 = 50.
        level->LeftIndent = img.width() + level->MarkerIndent + 10;
      } else {
        level->ListType = rvlstBullet;
        setMarkerFont(*level, QStringLiteral("Symbol"), SYMBOL_CHARSET, 11);
        level->FormatString = kBulletDot;
      }
      break;
    case pgBullet:
      level->ListType = rvlstBullet;
      switch (rg1->ItemIndex()) {
        case 1:
          setMarkerFont(*level, QStringLiteral("Symbol"), SYMBOL_CHARSET, 11);
          level->FormatString = kBulletDot;
          break;
        case 2:
          setMarkerFont(*level, QStringLiteral("Courier New"), ANSI_CHARSET, 12);
          level->FormatString = kBulletCircle;
          break;
        // Only item 3 reaches here, since item 0 and -1 returned earlier.
        default:
          setMarkerFont(*level, QStringLiteral("Wingdings"), SYMBOL_CHARSET, 13);
          level->FormatString = kBulletSquare;
          break;
      }
      break;
    default: {
      level->FormatString = "%0:s.";
      level->FirstIndent = 0;
      // Numbered markers sit at 16 instead of 24.
      level->MarkerIndent = 16;
      level->LeftIndent = 40;
      const TRVListType types[] = {rvlstDecimal, rvlstUpperAlpha, rvlstLowerAlpha, rvlstUpperRoman,
                                   rvlstLowerRoman};
      level->ListType = types[std::clamp(rg2->ItemIndex(), 1, 5) - 1];
      break;
    }
  }

  // A neighbouring list of the same form is continued (list identifiers are
  // drawn at random, so they never make two forms differ).
  const int listCount = docStyle_ ? docStyle_->ListStyles().Count() : 0;
  auto same = [&](int listNo) {
    return listNo >= 0 && listNo < listCount &&
           docStyle_->ListStyles().Items(listNo)->SameProperties(*list, false, true);
  };
  // The previous paragraph's list is preferred over the next one's.
  if (same(prev_)) listToContinue = prev_;
  else if (same(next_)) listToContinue = next_;
  // A new list starting from 1 needs no start value; a continued list does, to restart its
  // numbering there.
  useStartFrom = rbStartFrom->isChecked() && !(listToContinue == -1 && startFrom == 1);
  listStyle = std::move(list);
}

TListStyleChoice ChooseListStyleToApply(TCustomRVData& doc, const TRVListInfo* listStyle, int listToContinue,
                                        int startFrom, bool useStartFrom) {
  TListStyleChoice choice;
  // No list style means the selection's lists are removed.
  if (!listStyle) {
    choice.RemoveLists = true;
    return choice;
  }
  TRVStyle* style = doc.GetRVStyle();
  if (!style) return choice;
  TRVListInfos& lists = style->ListStyles();
  if (listToContinue < 0 || listToContinue >= lists.Count()) listToContinue = -1;
  // Bullets have no numbering to continue, so a neighbour's list or an equal style of the sheet is
  // taken.
  if (!listStyle->HasNumbering()) {
    choice.ListNo = listToContinue >= 0 ? listToContinue : lists.FindEqualStyle(*listStyle, true);
    return choice;
  }
  choice.StartFrom = startFrom;
  choice.UseStartFrom = useStartFrom;
  choice.ListNo = listToContinue;
  // Only a list style that no item of the document uses is reused, so that a new numbering does
  // not join an existing list.
  if (choice.ListNo < 0) {
    TRVIntegerList usedText = TRVIntegerList::CreateFilled(style->TextStyles().Count(), 0);
    TRVIntegerList usedPara = TRVIntegerList::CreateFilled(style->ParaStyles().Count(), 0);
    TRVIntegerList usedList = TRVIntegerList::CreateFilled(lists.Count(), 0);
    doc.MarkStylesInUse(usedText, usedPara, usedList);
    for (int i = 0; i < lists.Count() && choice.ListNo < 0; ++i)
      if (usedList[i] == 0 && lists.Items(i)->SameProperties(*listStyle, false, true)) choice.ListNo = i;
  }
  if (choice.ListNo < 0) {
    // Otherwise a copy is appended, and its number is the new last index.
    TRVListInfo* added = lists.Add();
    added->Assign(*listStyle);
    added->Standard = false;
    choice.ListNo = lists.Count() - 1;
  }
  return choice;
}

bool RunListStyleDialog(QWidget* parent, const TCustomRVData& doc, int firstItemNo, int lastItemNo,
                        TCustomRVData& root, TListStyleChoice& choice,
                        const std::function<bool(TfrmEditorListStyle&)>& exec) {
  TfrmEditorListStyle dialog(parent);
  dialog.LoadFromDocument(doc, firstItemNo, lastItemNo);
  // Exec can replace the modal run. On cancel, Choice is left untouched.
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  std::unique_ptr<TRVListInfo> listStyle;
  int listToContinue = -1, startFrom = 1;
  bool useStartFrom = false;
  dialog.GetListStyle(listStyle, listToContinue, startFrom, useStartFrom);
  // The dialog reads Doc, but the choice is made in Root's sheet, where a new list style may be
  // appended.
  choice = ChooseListStyleToApply(root, listStyle.get(), listToContinue, startFrom, useStartFrom);
  return true;
}

}  // namespace tavolin
