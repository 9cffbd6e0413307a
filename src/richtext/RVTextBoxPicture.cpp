#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "platform/FileUtil.h"
#include "platform/PictureFile.h"
#include "richtext/RVDrawer.h"
#include "richtext/RVGraphic.h"
#include "richtext/RVReport.h"
#include "richtext/RVStyle.h"
#include "richtext/RVTextBoxPicture.h"

namespace tavolin {

namespace {

// The text-box editor's RVF settings: string tags, binary RVF with the
// text and paragraph styles and the document properties.
constexpr quint32 kTextBoxRVFOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles |
                                       rvfoSaveDocProperties | rvfoLoadDocProperties;

// Pictures of text boxes are named by their files; only regular files of a
// sane size are read, and only what decodes as a picture is drawn.
std::unique_ptr<TRVGraphic> pictureByName(const QByteArray& name) {
  QFile file(QString::fromLocal8Bit(name));
  auto g = std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  if (IsRegularFile(file.fileName()) && file.size() < 64 * 1024 * 1024 && file.open(QIODevice::ReadOnly))
    g->Data = file.readAll();
  return g;
}

}  // namespace

bool DrawTextBoxPicture(const QByteArray& rvf, int width, int height, QRgb fill, QRgb key,
                        const QString& path) {
  if (width <= 0 || height <= 0) return false;
  // The picture is never larger than a sane bitmap, whatever the file says.
  const int w = std::min(width, kTextBoxMaxSide);
  int h = std::min(height, kTextBoxMaxSide);
  if (qint64(w) * h > kTextBoxMaxArea) h = int(std::max<qint64>(1, kTextBoxMaxArea / w));

  TRVStyle style;
  TRVReportHelper helper;
  helper.PreviewCorrection = true;
  helper.SetTransparentBackground(true);
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(kTextBoxRVFOptions);
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  doc.OnRVFPictureNeeded = [](const QByteArray& name, const TRVTag&) { return pictureByName(name); };
  // A document that cannot be read in full is drawn as far as it was read.
  if (!rvf.isEmpty()) doc.LoadRVF(rvf);
  // One page as high as the box: nothing below it is put on pages, and no
  // events are processed while drawing.
  helper.Init(w);
  helper.FormatNextPage(h);

  QImage image(w, h, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(QColor::fromRgb(fill));
  {
    QPainter painter(&image);
    helper.DrawPage(1, painter, true, h);
  }
  return SaveGifKeyed(image, key, path);
}

}  // namespace tavolin
