// Pictures on the clipboard are read from their bytes through the checked
// loader: the first format that reads wins, a refused payload says why in
// the words of the first format that failed, and a payload of another
// program is never asked for a picture Qt decodes itself.
#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>

#include <utility>
#include <vector>

#include "common/PictureBytes.h"
#include "platform/PastedPicture.h"
#include "platform/PictureFile.h"

using namespace tavolin;

namespace {

using test::BmpClaiming;
using test::EncodedPicture;
using test::PngClaiming;

using Payload = std::vector<std::pair<const char*, QByteArray>>;

// Builds a plain QMimeData with each listed type set to its bytes, in list order. The caller owns
// the returned object, which the test wraps in a unique_ptr.
QMimeData* payloadOf(const Payload& formats) {
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : formats) data->setData(QLatin1String(type), bytes);
  return data;
}

// Stands for the platform's payload of another program: it decodes bytes
// when asked for a picture (those of the format, or `decodedOnly` where a
// format gives none as bytes), and counts the times it was asked.
class ForeignPayload : public QMimeData {
 public:
  // Handed to the decoder when a format's stored bytes are empty, so a case can offer a picture
  // that exists only once decoded.
  QByteArray decodedOnly;
  // Mutable because retrieveData is const. The test expects it to stay 0, showing that the reader
  // never asked this payload for a QImage.
  mutable int decodes = 0;

 protected:
  // A request for any type other than QImage gets the stored bytes back. A QImage request counts
  // one decode and decodes either the stored bytes or, if those are empty, decodedOnly.
  QVariant retrieveData(const QString& type, QMetaType as) const override {
    QByteArray bytes = QMimeData::retrieveData(type, QMetaType::fromType<QByteArray>()).toByteArray();
    if (as != QMetaType::fromType<QImage>()) return bytes;
    ++decodes;
    return QImage::fromData(bytes.isEmpty() ? decodedOnly : bytes);
  }
};

}  // namespace

// Each case offers formats in a fixed order and checks ReadPastedPicture and HasPastedPicture
// together. In "png before bmp", the BMP comes first but fails, so the PNG after it is read at 40
// x 30. In "first failure is told", the empty PNG's reason is reported, not the later BMP's.
TEST(PastedPicture, ReadsTheFirstFormatThatReadsOrTellsWhyTheFirstFailed) {
  const QByteArray png = EncodedPicture(40, 30, "PNG");
  const QByteArray bmp = EncodedPicture(33, 7, "BMP");
  struct Case {
    const char* name;
    Payload formats;
    QSize size;     // valid: read at this size
    QString error;  // else this reason; empty: any reason of the loader's
  };
  // A case with an empty error accepts any reason from the loader. Even then, the test requires
  // that reason to be non-empty, not "unchanged" and not the empty-payload text.
  const Case cases[] = {
      {"png", {{"image/png", png}}, {40, 30}, {}},
      {"bmp", {{"image/bmp", bmp}}, {33, 7}, {}},
      {"bmp of another name", {{"image/x-ms-bmp", bmp}}, {33, 7}, {}},
      {"jpeg", {{"image/jpeg", EncodedPicture(20, 10, "JPEG")}}, {20, 10}, {}},
      {"bytes under Qt's name", {{"application/x-qt-image", bmp}}, {33, 7}, {}},
      {"png before bmp", {{"image/bmp", BmpClaiming(30000, 30000)}, {"image/png", png}}, {40, 30}, {}},
      {"truncated png, whole bmp", {{"image/png", png.left(png.size() / 2)}, {"image/bmp", bmp}}, {33, 7}, {}},
      {"bmp claiming a huge size", {{"image/bmp", BmpClaiming(30000, 30000)}}, {}, PictureBitsShortText()},
      {"png claiming a huge size", {{"image/png", PngClaiming(30000, 30000)}}, {},
       PictureTooLargeText(30000, 30000)},
      {"bmp whose rows end early", {{"image/bmp", BmpClaiming(4000, 4000)}}, {}, PictureBitsShortText()},
      {"short bmp under Qt's name", {{"application/x-qt-image", BmpClaiming(4000, 4000)}}, {},
       PictureBitsShortText()},
      {"empty payload", {{"image/png", QByteArray()}}, {}, PastedPictureEmptyText()},
      {"first failure is told", {{"image/png", QByteArray()}, {"image/bmp", BmpClaiming(4000, 4000)}}, {},
       PastedPictureEmptyText()},
      {"truncated png", {{"image/png", png.left(40)}}, {}, {}},
      {"text under a picture's name", {{"image/png", "hello, this is no picture"}}, {}, {}},
      {"no picture format", {{"text/html", "<b>x</b>"}, {"application/octet-stream", bmp}}, {},
       NoPastedPictureText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QMimeData> data(payloadOf(c.formats));
    // A valid 2 x 2 image and the error "unchanged" let the checks see whether a failed read nulls
    // the picture and whether a successful read leaves the error alone.
    QImage image(2, 2, QImage::Format_RGB32);
    QString error = "unchanged";
    const bool read = ReadPastedPicture(*data, &image, &error);
    // HasPastedPicture must be false only when no picture format is offered. A payload holding a
    // broken picture still counts as having one.
    EXPECT_EQ(HasPastedPicture(*data), c.error != NoPastedPictureText());
    if (c.size.isValid()) {
      ASSERT_TRUE(read) << error.toStdString();
      EXPECT_EQ(image.size(), c.size);
      EXPECT_EQ(image.format(), QImage::Format_ARGB32);
      EXPECT_EQ(image.dotsPerMeterX(), kDotsPerMeter96);
      EXPECT_EQ(error, "unchanged");
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(image.isNull());
    if (c.error.isEmpty()) {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_NE(error, "unchanged");
      EXPECT_NE(error, PastedPictureEmptyText());
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

// The image is put in with setImageData. A premultiplied pixel (0, 0, 128) at alpha 128 must come
// back as ARGB32 with alpha 128 and blue 128 * 255 / 128 = 255.
TEST(PastedPicture, APictureOfThisProcessIsTakenAsItIsHeld) {
  QImage held(12, 5, QImage::Format_ARGB32_Premultiplied);
  held.fill(qRgba(0, 0, 128, 128));
  QMimeData data;
  data.setImageData(held);
  QImage image;
  QString error;
  ASSERT_TRUE(ReadPastedPicture(data, &image, &error)) << error.toStdString();
  EXPECT_EQ(image.size(), QSize(12, 5));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(image.pixel(3, 3)), 128);
  EXPECT_EQ(qBlue(image.pixel(3, 3)), 255);

  // An image slot holding a null QImage reads as an empty payload: the reason is
  // PastedPictureEmptyText and the result is null.
  QMimeData empty;
  empty.setImageData(QImage());
  EXPECT_FALSE(ReadPastedPicture(empty, &image, &error));
  EXPECT_EQ(error, PastedPictureEmptyText());
  EXPECT_TRUE(image.isNull());
}

// For every case, decodes must stay 0. So a PNG claiming 30000 x 30000 is refused by its size from
// its bytes alone, and a picture that exists only once decoded is reported as empty rather than
// decoded.
TEST(PastedPicture, APayloadOfAnotherProgramIsNeverAskedForADecodedPicture) {
  const QByteArray huge = PngClaiming(30000, 30000);
  const QByteArray good = EncodedPicture(8, 6, "PNG");
  struct Case {
    const char* name;
    Payload formats;
    QByteArray decodedOnly;
    QString error;  // empty: read
  };
  const Case cases[] = {
      {"hostile picture", {{"image/png", huge}, {"application/x-qt-image", huge}}, {},
       PictureTooLargeText(30000, 30000)},
      {"only Qt's name", {{"application/x-qt-image", huge}}, {}, PictureTooLargeText(30000, 30000)},
      {"a picture only when decoded", {{"application/x-qt-image", QByteArray()}}, good, PastedPictureEmptyText()},
      {"good picture", {{"application/x-qt-image", good}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForeignPayload data;
    // Formats go straight into ForeignPayload, so its retrieveData override answers every request
    // the reader makes.
    for (const auto& [type, bytes] : c.formats) data.setData(QLatin1String(type), bytes);
    data.decodedOnly = c.decodedOnly;
    QImage image;
    QString error;
    EXPECT_EQ(ReadPastedPicture(data, &image, &error), c.error.isEmpty());
    EXPECT_EQ(data.decodes, 0);
    EXPECT_EQ(error, c.error);
    if (c.error.isEmpty()) {
      EXPECT_EQ(image.size(), QSize(8, 6));
    }
  }
}
