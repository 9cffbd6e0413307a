// Printing at the device's resolution: a text box printed through the
// report component into a 1200 dpi PDF puts every word and line where the
// device's font metrics put them; previews with correction stretch each
// piece to its box; object sizes and style values scale to the device.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <vector>

#include "common/TestWaits.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

constexpr int kDpi = 1200;

struct PdfWord {
  QString text;
  double x = 0, y = 0;  // device pixels: left and top of the word's box
};

// The words of the first page of a PDF with their boxes (pdftotext -bbox),
// in device pixels of a kDpi device.
std::vector<PdfWord> pdfWords(const QString& pdf) {
  QProcess p;
  p.start(QStandardPaths::findExecutable("pdftotext"), {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
  if (!p.waitForFinished(tavolin::test::kReadyWaitMs) || p.exitCode() != 0) return {};
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
  std::vector<PdfWord> out;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    out.push_back({m.captured(3), m.captured(1).toDouble() * kDpi / 72.0, m.captured(2).toDouble() * kDpi / 72.0});
  }
  return out;
}

// Lines of words as the PDF shows them (words with the same top).
std::vector<std::vector<PdfWord>> pdfLines(const std::vector<PdfWord>& words) {
  std::vector<std::vector<PdfWord>> lines;
  for (const PdfWord& w : words) {
    if (lines.empty() || std::abs(lines.back().front().y - w.y) > 2) lines.emplace_back();
    lines.back().push_back(w);
  }
  return lines;
}

QString words(int from, int count) {
  static const char* kWords[] = {"Quick",   "brown", "foxes", "jumped",  "over",   "lazy",   "dogs",
                                 "while",   "seven", "wizards", "quietly", "hexed", "twelve", "jovial",
                                 "boxers", "amazingly", "few",  "discotheques", "provide", "jukeboxes"};
  QStringList out;
  for (int i = 0; i < count; ++i) out << QString::fromLatin1(kWords[(from + i) % 20]);
  return out.join(QLatin1Char(' '));
}

// The rightmost column holding ink, -1 for none.
int rightmostInk(const QImage& img) {
  for (int x = img.width() - 1; x >= 0; --x)
    for (int y = 0; y < img.height(); ++y)
      if (qGray(img.pixel(x, y)) < 160) return x;
  return -1;
}

// A QImage standing for a device of the given resolution.
QImage deviceOf(int dpi) {
  QImage img(1, 1, QImage::Format_RGB32);
  img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  return img;
}

}  // namespace

TEST(RVDevicePrint, TextBoxInA1200DpiPdfStandsWhereDeviceMetricsPutIt) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("box.pdf");

  TRVStyle style;
  style.TextStyles().Clear();
  TFontInfo* normal = style.TextStyles().Add();  // Arial 10
  TFontInfo* big = style.TextStyles().Add();
  big->Size = 14;
  big->Style = fsBold;
  style.ParaStyles().Clear();
  style.ParaStyles().Add();
  TParaInfo* spaced = style.ParaStyles().Add();
  spaced->SpaceBefore = 6;
  spaced->LeftIndent = 10;
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  doc.AddTextW(words(0, 40), 0, 0);
  doc.AddTextW(words(5, 30), 1, 1);
  doc.AddTextW(words(11, 25), 0, 0);

  const int boxWidth = 3 * kDpi + 7;  // three inches and a bit: no whole screen pixel
  int pageHeight = 0;
  {
    QPdfWriter pdf(file);
    pdf.setResolution(kDpi);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    ASSERT_EQ(pdf.logicalDpiX(), kDpi);
    helper.Init(&pdf, boxWidth);
    while (helper.FormatNextPage(0xFFFFFFF)) {
    }
    pageHeight = helper.LastPageHeight;
    ASSERT_GT(pageHeight, 0);
    QPainter painter(&pdf);
    helper.DrawPage(1, painter, false, pageHeight);
  }
  const std::vector<PdfWord> printed = pdfWords(file);
  ASSERT_EQ(printed.size(), size_t(95));
  const auto lines = pdfLines(printed);

  // What the device says: the fonts at 1200 dpi, whole-pixel line heights.
  struct Font {
    QFont font;
    double ascent;
    int height;
  };
  auto deviceFont = [&](const TFontInfo& fi) {
    const QFont f = RVFontForStyle(fi, 0, kDpi);
    const QFontMetricsF m(f);
    return Font{f, m.ascent(), int(std::ceil(m.ascent() - 0.01)) + int(std::ceil(m.descent() - 0.01))};
  };
  const Font small = deviceFont(*normal), large = deviceFont(*big);
  EXPECT_EQ(small.font.pixelSize(), 167);  // 10 pt at 1200 dpi

  // Every line starts at its indent and each word stands where the
  // device's advances of the line's text before it end; each line's top is
  // the one before plus that line's height, and the second paragraph's
  // space before (6 screen pixels) as device pixels.
  const int paraOf[3] = {0, 1, 0};
  const QStringList paraTexts = {words(0, 40), words(5, 30), words(11, 25)};
  struct Expected {
    const Font* font;
    double top;
  };
  std::vector<Expected> expectedLines;
  double top = 0;
  int line = 0, badX = 0;
  for (int para = 0; para < 3; ++para) {
    const Font& f = paraOf[para] == 1 ? large : small;
    const int indent = paraOf[para] == 1 ? ScreenToDeviceX(10, doc.ScreenAndDevice) : 0;
    if (paraOf[para] == 1) top += ScreenToDeviceY(6, doc.ScreenAndDevice);
    const QFontMetricsF m(f.font);
    const QStringList paraWords = paraTexts[para].split(QLatin1Char(' '));
    int used = 0;
    while (used < paraWords.size()) {
      ASSERT_LT(size_t(line), lines.size());
      const auto& l = lines[size_t(line)];
      QString text;
      for (size_t k = 0; k < l.size(); ++k) {
        ASSERT_EQ(l[k].text, paraWords[used + int(k)]) << "line " << line;
        const double expected = indent + m.horizontalAdvance(text);
        if (std::abs(l[k].x - expected) > 1.0) {
          ++badX;
          ADD_FAILURE() << "line " << line << " word " << l[k].text.toStdString() << " at " << l[k].x
                        << ", device metrics put it at " << expected;
        }
        text += l[k].text + QLatin1Char(' ');
      }
      // The line fits the box as the device measures it, and the next
      // word would not have.
      EXPECT_LE(indent + m.horizontalAdvance(text.trimmed()), boxWidth + 1.0) << "line " << line;
      if (used + int(l.size()) < paraWords.size()) {
        EXPECT_GT(indent + m.horizontalAdvance(text + paraWords[used + int(l.size())]), boxWidth - 8.0)
            << "line " << line;
      }
      expectedLines.push_back({&f, top});
      top += f.height;
      used += int(l.size());
      ++line;
    }
  }
  EXPECT_EQ(size_t(line), lines.size());
  EXPECT_EQ(badX, 0);
  // A word box stands a fixed distance from its line's top for each font:
  // measured on the font's first line, it holds on every other one.
  std::map<const Font*, double> boxOffset;
  int badY = 0;
  for (size_t k = 0; k < expectedLines.size(); ++k) {
    const Expected& e = expectedLines[k];
    const double y = lines[k].front().y;
    if (!boxOffset.count(e.font)) {
      boxOffset[e.font] = y - e.top;
      continue;
    }
    if (std::abs(y - e.top - boxOffset[e.font]) > 1.0) {
      ++badY;
      ADD_FAILURE() << "line " << k << " at " << y - boxOffset[e.font] << ", device metrics put it at " << e.top;
    }
  }
  EXPECT_EQ(badY, 0);
  EXPECT_EQ(pageHeight, int(top));
}

TEST(RVDevicePrint, CorrectedTextIsSpreadOverItsBox) {
  TRVStyle style;
  style.TextStyles().Clear();
  style.TextStyles().Add()->Size = 20;
  TRVDrawer dr;
  style.ApplyStyle(dr, 0, 0);
  const QString text = QStringLiteral("iiiiii");
  const int measured = dr.TextWidth(text);
  struct Case {
    const char* name;
    int width;
    bool printing, correction;
    int right;  // where the ink should end, relative to the plain drawing
  };
  // Six characters and 30 more pixels: 5 each, so the last moves by 25.
  const std::vector<Case> cases = {
      {"plain", measured + 30, true, false, 0},
      {"corrected wider", measured + 30, true, true, 25},
      {"corrected narrower", measured - 12, true, true, -10},
      {"corrected, same width", measured, true, true, 0},
      {"screen ignores correction", measured + 30, false, true, 0},
  };
  auto draw = [&](int width, bool printing, bool correction) {
    QImage img(300, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    dr.SetPainter(&p);
    style.ApplyStyleColor(dr, 0, 0, printing, rvcmColor);
    style.DrawStyleText(text, dr, 0, 1, 0, nullptr, 0, 10, 5, width, 40, 0, printing, correction, rvcmColor, 0);
    dr.SetPainter(nullptr);
    return img;
  };
  const int plainRight = rightmostInk(draw(measured, true, false));
  ASSERT_GT(plainRight, 10);
  for (const Case& c : cases)
    EXPECT_NEAR(rightmostInk(draw(c.width, c.printing, c.correction)) - plainRight, c.right, 1) << c.name;
  // A single character is never spread.
  QImage one(100, 60, QImage::Format_RGB32);
  one.fill(Qt::white);
  {
    QPainter p(&one);
    dr.SetPainter(&p);
    style.DrawStyleText(QStringLiteral("i"), dr, 0, 1, 0, nullptr, 0, 10, 5, 60, 40, 0, true, true, rvcmColor, 0);
    dr.SetPainter(nullptr);
  }
  EXPECT_LT(rightmostInk(one), 30);
}

TEST(RVDevicePrint, PreviewsCorrectTextPrintsDoNot) {
  TRVStyle style;
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  doc.AddTextItem("iiiiiiiiii", 0, 0);
  const QImage device = deviceOf(600);
  helper.Init(&device, 2500);
  while (helper.FormatNextPage(3000)) {
  }
  // The piece's box is 250 device pixels wider than its text measures (as
  // when the device's rounding of a line's pieces differs from the preview's).
  TRVDrawLineInfo* piece = doc.DrawItems.GetItem(0);
  const int textRight = piece->Left + piece->Width;
  piece->Width += 250;
  auto preview = [&](bool correction) {
    helper.PreviewCorrection = correction;
    QImage img(250, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    helper.DrawPreview(1, p, QRect(0, 0, 250, 300));  // a tenth of the page
    return img;
  };
  const int plain = rightmostInk(preview(false));
  const int corrected = rightmostInk(preview(true));
  EXPECT_NEAR(plain, textRight / 10, 2);
  // Ten characters share 250 pixels: the last one moves by 225, a preview's 22.5.
  EXPECT_NEAR(corrected - plain, 22, 2);
  // Printing draws the text as measured.
  helper.PreviewCorrection = true;
  QImage printed(2500, 400, QImage::Format_RGB32);
  printed.fill(Qt::white);
  {
    QPainter p(&printed);
    helper.DrawPage(1, p, false, 3000);
  }
  EXPECT_NEAR(rightmostInk(printed), textRight, 12);
}

TEST(RVDevicePrint, StyleValuesAndObjectsScaleToTheDevice) {
  TRVStyle style;
  style.ParaStyles().Clear();
  style.ParaStyles().Add();
  TParaInfo* indented = style.ParaStyles().Add();
  indented->LeftIndent = 10;
  indented->SpaceBefore = 4;
  QImage red(40, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  {
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "PNG");
  }
  struct Layout {
    int textLeft, textTop, textHeight, picWidth, picHeight, redPixels;
  };
  auto layOut = [&](int dpi) {
    TRVReportHelper helper;
    TReportRVData& doc = helper.RichText();
    doc.SetRVStyle(&style);
    doc.LeftMargin = 3;
    doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
    auto* pic = new TRVGraphicItemInfo(&doc, std::make_unique<TRVGraphic>("TPNGObject", png), 0);
    pic->ParaNo = 0;
    pic->Spacing = 2;
    doc.AddItemAsIs("", pic);
    doc.AddTextItem("indented", 0, 1);
    const QImage device = deviceOf(dpi);
    helper.Init(&device, 400 * dpi / 96);
    while (helper.FormatNextPage(0xFFFFFFF)) {
    }
    QImage page(400 * dpi / 96, 200 * dpi / 96, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter p(&page);
      helper.DrawPage(1, p, false, page.height());
    }
    int reds = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) reds += page.pixel(x, y) == qRgb(255, 0, 0);
    const TRVDrawLineInfo* p0 = doc.DrawItems.GetItem(0);
    const TRVDrawLineInfo* t = doc.DrawItems.GetItem(1);
    return Layout{t->Left, t->Top, t->Height, p0->Width, p0->Height, reds};
  };
  const Layout screen = layOut(96), device = layOut(288);
  // Margin and indent: 13 screen pixels, 39 device pixels.
  EXPECT_EQ(screen.textLeft, 13);
  EXPECT_EQ(device.textLeft, 39);
  // The picture with its spacing, three times as large; its pixels too.
  EXPECT_EQ(screen.picWidth, 44);
  EXPECT_EQ(device.picWidth, 132);
  EXPECT_EQ(device.picHeight, 3 * screen.picHeight);
  EXPECT_EQ(screen.redPixels, 40 * 20);
  EXPECT_EQ(device.redPixels, 120 * 60);
  // The space before the text: 4 screen pixels, 12 device pixels.
  EXPECT_EQ(screen.textTop, screen.picHeight + 4);
  EXPECT_EQ(device.textTop, device.picHeight + 12);
  // The font is made for the device: three times the height, give or take
  // the whole-pixel rounding of its ascent and descent.
  EXPECT_NEAR(device.textHeight, 3 * screen.textHeight, 2);
}
