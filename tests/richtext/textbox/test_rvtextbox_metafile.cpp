// Metafile pictures (WMF and EMF) in a stored text box: drawn where they
// draw on screen, in print and in the box published as a picture; written
// into the box's HTML as pictures; kept byte for byte by the RVF writer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/MetafileBuilder.h"
#include "common/MetafileFamilies.h"
#include "platform/metafile/Metafile.h"
#include "richtext/controls/RichText.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/layout/PtblRVData.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;
using test::EmfBuilder;
using test::WmfBuilder;

namespace {

bool dark(const QImage& img, int x, int y) {
  if (!img.rect().contains(x, y)) return false;
  const QRgb c = img.pixel(x, y);
  return qAlpha(c) > 128 && qGray(c) < 100;
}

int darkIn(const QImage& img, const QRectF& r) {
  int n = 0;
  const QRect a = r.toAlignedRect();
  for (int y = a.top(); y <= a.bottom(); ++y)
    for (int x = a.left(); x <= a.right(); ++x) n += dark(img, x, y);
  return n;
}

// Both pictures are 80 x 80 pixels: the WMF black on its left half, the
// EMF black on its lower half.
QByteArray wmfPicture() {
  return WmfBuilder(true, QRect(0, 0, 1000, 1000), 1200).solidBrush(0, 0).rectangle(0, 0, 500, 1000).bytes();
}
QByteArray emfPicture() { return EmfBuilder(QRect(0, 0, 2117, 2117)).solidBrush(0, 1).rectangle(0, 40, 80, 80).bytes(); }

// Where the drawing must be and must not be, inside a picture shown at
// `r` (its image area, spacing left out).
void expectDrawing(const QImage& img, const QRectF& r, bool wmf, const char* where) {
  const double w = r.width(), h = r.height();
  const QRectF inked = wmf ? QRectF(r.left() + w * 0.1, r.top() + h * 0.1, w * 0.3, h * 0.8)
                           : QRectF(r.left() + w * 0.1, r.top() + h * 0.6, w * 0.8, h * 0.3);
  const QRectF clean = wmf ? QRectF(r.left() + w * 0.6, r.top() + h * 0.1, w * 0.3, h * 0.8)
                           : QRectF(r.left() + w * 0.1, r.top() + h * 0.1, w * 0.8, h * 0.3);
  const int area = int(inked.width()) * int(inked.height());
  EXPECT_GT(darkIn(img, inked), area * 9 / 10) << where << (wmf ? " WMF" : " EMF");
  EXPECT_EQ(darkIn(img, clean), 0) << where << (wmf ? " WMF" : " EMF");
}

// A report with the text box's style sheet and no margins, for printing.
struct PrintDoc {
  TRVStyle style;
  TRVReportHelper helper;
  TReportRVData& doc;
  PrintDoc() : doc(helper.RichText()) {
    SetupTextBoxStyle(style, 0);
    doc.SetRVStyle(&style);
    doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
    doc.PageMarginLeft = doc.PageMarginTop = 0;
  }
};

// The report's first page printed on a white page of side x side pixels at
// 288 dpi.
QImage printedAt288(TRVReportHelper& helper, int side) {
  QImage page(side, side, QImage::Format_RGB32);
  page.setDotsPerMeterX(11339);
  page.setDotsPerMeterY(11339);
  page.fill(Qt::white);
  helper.Init(&page, side);
  while (helper.FormatNextPage(side)) {
  }
  QPainter p(&page);
  helper.DrawPage(1, p, false, side);
  return page;
}

// The image areas of the document's pictures, in document coordinates.
std::vector<std::pair<QRectF, bool>> pictureAreas(const TCustomRVFormattedData& d, double scale) {
  std::vector<std::pair<QRectF, bool>> out;
  for (int k = 0; k < d.DrawItems.Count(); ++k) {
    const TRVDrawLineInfo* di = d.DrawItems.GetItem(k);
    const auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(d.GetItem(di->ItemNo));
    if (!pic || !pic->Image) continue;
    const double s = pic->Spacing * scale;
    const bool wmf = ReadMetafileHeader(pic->Image->Data).kind != MetafileKind::Emf;
    out.push_back({QRectF(di->Left + s, di->Top + s, di->Width - 2 * s, di->Height - 2 * s), wmf});
  }
  return out;
}

// A text box whose document holds the two pictures, each named by its
// file (as the text-box editor inserts them), stored as the editor stores it.
struct MetafileBox {
  QTemporaryDir dir;
  QString wmfPath = dir.filePath(QStringLiteral("drawing.wmf"));
  QString emfPath = dir.filePath(QStringLiteral("drawing.emf"));
  TextBoxStoredContent stored;

  MetafileBox() {
    for (const auto& [path, bytes] : {std::pair{wmfPath, wmfPicture()}, std::pair{emfPath, emfPicture()}}) {
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    TextBoxDocument doc;
    TCustomRVData& d = doc.Data();
    d.AddTextItem("Two drawings", 0, 0);
    for (const QString& path : {wmfPath, emfPath}) {
      std::unique_ptr<TRVGraphic> g = ReadPictureFile(path);
      EXPECT_TRUE(g && g->IsMetafile()) << path.toStdString();
      if (!g) continue;
      auto* pic = new TRVGraphicItemInfo(&d, std::move(g), 0);
      pic->ParaNo = 0;
      d.AddItemAsIs(TextToItemBytes(path), pic);
    }
    EXPECT_TRUE(doc.Save(SiteTextBoxLinkCodec(), false, stored));
  }
};

}  // namespace

TEST(RVTextBoxMetafile, PicturesReadFromFilesKeepTheirSize) {
  MetafileBox box;
  for (const QString& path : {box.wmfPath, box.emfPath}) {
    QString error;
    const std::unique_ptr<TRVGraphic> g = ReadPictureFile(path, &error);
    ASSERT_TRUE(g) << error.toStdString();
    EXPECT_EQ(g->ClassName, "TMetafile");
    EXPECT_EQ(g->Size(), QSize(80, 80));
    EXPECT_TRUE(g->CanDecode());
  }
  // A file that only starts as a metafile is no picture.
  const QString broken = box.dir.filePath(QStringLiteral("broken.wmf"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(wmfPicture().left(30));
  f.close();
  QString error;
  EXPECT_FALSE(ReadPictureFile(broken, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(RVTextBoxMetafile, ShownOnScreenWhereTheyDraw) {
  MetafileBox box;
  TRVStyle style;
  SetupTextBoxStyle(style, 0);
  TRichText rt;
  rt.SetStyle(&style);
  rt.resize(300, 260);
  rt.RVData()->OnRVFPictureNeeded = [&style](const QByteArray& name, const TRVTag&) {
    return TextBoxPictureNeeded(name, &style, QString());
  };
  ASSERT_EQ(LoadTextBoxRvf(*rt.RVData(), box.stored.rvf), TextBoxLoadResult::Loaded);
  rt.show();
  rt.Format();
  QApplication::processEvents();
  const QImage img = rt.viewport()->grab().toImage();
  const auto areas = pictureAreas(*rt.RVData(), 1);
  ASSERT_EQ(areas.size(), 2u);
  for (const auto& [area, wmf] : areas) {
    EXPECT_EQ(area.size(), QSizeF(80, 80));
    expectDrawing(img, area.translated(-rt.RVData()->GetHOffs(), -rt.RVData()->GetVOffs()), wmf, "screen");
  }
  // Each picture was drawn once at its shown size; painting again reuses it.
  std::vector<qint64> drawn;
  for (int i = 0; i < rt.RVData()->ItemCount(); ++i) {
    if (const auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(rt.RVData()->GetItem(i))) {
      ASSERT_EQ(pic->Image->ShownPicture().size(), QSize(80, 80));
      drawn.push_back(pic->Image->ShownPicture().cacheKey());
    }
  }
  ASSERT_EQ(drawn.size(), 2u);
  const QImage again = rt.viewport()->grab().toImage();
  EXPECT_EQ(again, img);
  for (int i = 0, k = 0; i < rt.RVData()->ItemCount(); ++i) {
    if (const auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(rt.RVData()->GetItem(i))) {
      EXPECT_EQ(pic->Image->ShownPicture().cacheKey(), drawn[k++]);
    }
  }
}

TEST(RVTextBoxMetafile, PrintedWhereTheyDrawAndPublishedWithTheBox) {
  MetafileBox box;
  // Printed on a 288 dpi page: three times as large, still where they draw.
  PrintDoc print;
  TRVStyle& style = print.style;
  TRVReportHelper& helper = print.helper;
  TReportRVData& doc = print.doc;
  doc.OnRVFPictureNeeded = [&style](const QByteArray& name, const TRVTag&) {
    return TextBoxPictureNeeded(name, &style, QString());
  };
  ASSERT_EQ(LoadTextBoxRvf(doc, box.stored.rvf), TextBoxLoadResult::Loaded);
  const QImage page = printedAt288(helper, 900);
  ASSERT_EQ(page.logicalDpiX(), 288);
  const auto areas = pictureAreas(doc, 3);
  ASSERT_EQ(areas.size(), 2u);
  for (const auto& [area, wmf] : areas) {
    EXPECT_NEAR(area.width(), 240, 2);
    expectDrawing(page, area, wmf, "print");
  }

  // The box published as a picture: a GIF of its size showing both.
  QByteArray rvf;
  ASSERT_TRUE(Base64LinesToRvf(box.stored.rvf, rvf));
  const QString gif = box.dir.filePath(QStringLiteral("box.gif"));
  ASSERT_TRUE(DrawTextBoxPicture(rvf, 200, 220, qRgb(255, 255, 255), qRgb(255, 255, 255), gif));
  const QImage published(gif);
  ASSERT_EQ(published.size(), QSize(200, 220));
  doc.SetRVStyle(&style);
  helper.Init(200);
  helper.FormatNextPage(220);
  const auto shown = pictureAreas(doc, 1);
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& [area, wmf] : shown) expectDrawing(published, area, wmf, "published");
}

TEST(RVTextBoxMetafile, HtmlHoldsThemAsPictures) {
  MetafileBox box;
  // The box's own HTML names both pictures by their files, and the export
  // lists them for publishing.
  const QRegularExpression img(QStringLiteral("<IMG[^>]*src=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
  QStringList sources;
  for (auto it = img.globalMatch(box.stored.exportHtml); it.hasNext();) sources << it.next().captured(1);
  EXPECT_EQ(sources, (QStringList{QStringLiteral("images:///") + box.wmfPath, QStringLiteral("images:///") + box.emfPath}));
  EXPECT_EQ(box.stored.pictures, (QStringList{box.wmfPath, box.emfPath}));
  EXPECT_EQ(box.stored.html.count(QRegularExpression(QStringLiteral("<IMG"), QRegularExpression::CaseInsensitiveOption)), 2);

  // The engine's writer, left to save pictures itself, writes each as the
  // picture it draws, at its size.
  TextBoxDocument doc;
  ASSERT_EQ(doc.Load(box.stored.rvf), TextBoxLoadResult::Loaded);
  QTemporaryDir out;
  TRVHTMLSaveParams params;
  params.Path = out.path() + QLatin1Char('/');
  params.ImagePrefix = "pic";
  QByteArray html;
  ASSERT_TRUE(SaveHTMLBodyToStream(doc.Data(), html, params));
  QStringList written;
  for (auto it = img.globalMatch(QString::fromUtf8(html)); it.hasNext();) written << it.next().captured(1);
  ASSERT_EQ(written.size(), 2) << html.toStdString();
  for (int i = 0; i < 2; ++i) {
    const QImage saved(QDir(out.path()).filePath(written[i]));
    ASSERT_EQ(saved.size(), QSize(80, 80)) << written[i].toStdString();
    expectDrawing(saved, QRectF(0, 0, 80, 80), i == 0, "HTML picture");
  }
}

// Older text boxes carry their pictures inside the document: read from
// there, drawn, and written back as they came.
TEST(RVTextBoxMetafile, PicturesInsideTheDocumentRoundTrip) {
  TRVStyle style;
  SetupTextBoxStyle(style, 0);
  TRVReportHelper helper;
  TReportRVData& doc = helper.RichText();
  doc.SetRVStyle(&style);
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  const QByteArray wmf = wmfPicture(), emf = emfPicture();
  for (const QByteArray& bytes : {wmf, emf}) {
    auto* pic = new TRVGraphicItemInfo(&doc, std::make_unique<TRVGraphic>("TMetafile", bytes), 0);
    pic->ParaNo = 0;
    doc.AddItemAsIs("", pic);
  }
  for (const quint32 binary : {0u, quint32(rvfoSaveBinary)}) {
    doc.SetRVFOptions(rvfoSavePicturesBody | rvfoSaveTextStyles | rvfoSaveParaStyles | binary);
    QByteArray rvf;
    ASSERT_TRUE(doc.SaveRVF(rvf));
    TRVReportHelper other;
    TReportRVData& back = other.RichText();
    back.SetRVStyle(&style);
    back.SetRVFOptions(doc.GetRVFOptions());
    ASSERT_TRUE(back.LoadRVF(rvf));
    ASSERT_EQ(back.ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
      const auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(back.GetItem(i));
      ASSERT_TRUE(pic && pic->Image);
      EXPECT_EQ(pic->Image->Data, i == 0 ? wmf : emf);
      EXPECT_EQ(pic->Image->ClassName, "TMetafile");
    }
    EXPECT_EQ(back.GetRVFWarnings(), 0);
    QByteArray again;
    ASSERT_TRUE(back.SaveRVF(again));
    EXPECT_EQ(again, rvf);
    // Drawn at their own size where they draw.
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    other.Init(200);
    other.FormatNextPage(200);
    {
      QPainter p(&img);
      other.DrawPage(1, p, false, 200);
    }
    const auto areas = pictureAreas(back, 1);
    ASSERT_EQ(areas.size(), 2u);
    for (const auto& [area, isWmf] : areas) expectDrawing(img, area, isWmf, "inside the document");
  }
  // A body that is no metafile becomes the invalid picture, with its warning.
  QByteArray broken;
  {
    doc.Clear();
    auto* pic = new TRVGraphicItemInfo(&doc, std::make_unique<TRVGraphic>("TMetafile", wmf.left(30)), 0);
    pic->ParaNo = 0;
    doc.AddItemAsIs("", pic);
    doc.SetRVFOptions(rvfoSavePicturesBody | rvfoSaveTextStyles | rvfoSaveParaStyles);
    ASSERT_TRUE(doc.SaveRVF(broken));
  }
  TRVReportHelper other;
  other.RichText().SetRVStyle(&style);
  other.RichText().LoadRVF(broken);
  EXPECT_TRUE(other.RichText().GetRVFWarnings() & rvfwInvalidPicture);
}

// Pictures of every record family, as picture items of a document: shown
// on screen, printed at 600 dpi and drawn into images, each black on its
// upper-left quarter only.
TEST(RVTextBoxMetafile, EveryRecordFamilyDrawsThroughThePictureItem) {
  const auto pictures = test::QuarterFamilyPictures();
  const auto expectQuarter = [](const QImage& img, const QRectF& r, const std::string& where) {
    const double k = r.width() / 96;
    const QRectF inked(r.left() + 3 * k, r.top() + 3 * k, 42 * k, 42 * k);
    EXPECT_GE(darkIn(img, inked), int(inked.width()) * int(inked.height()) * 95 / 100) << where;
    EXPECT_EQ(darkIn(img, QRectF(r.left() + 52 * k, r.top(), 44 * k, 96 * k)), 0) << where;
    EXPECT_EQ(darkIn(img, QRectF(r.left(), r.top() + 52 * k, 96 * k, 44 * k)), 0) << where;
  };
  TRVStyle style;
  SetupTextBoxStyle(style, 0);
  TRichText rt;
  rt.SetStyle(&style);
  rt.resize(240, 1600);
  TCustomRVData& d = *rt.RVData();
  for (const auto& p : pictures) {
    auto* pic = new TRVGraphicItemInfo(&d, std::make_unique<TRVGraphic>("TMetafile", p.data), 0);
    pic->ParaNo = 0;
    d.AddItemAsIs(QByteArray(p.name), pic);
  }
  rt.show();
  rt.Format();
  QApplication::processEvents();
  const QImage screen = rt.viewport()->grab().toImage();
  const auto areas = pictureAreas(*rt.RVData(), 1);
  ASSERT_EQ(areas.size(), pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_EQ(areas[i].first.size(), QSizeF(96, 96)) << pictures[i].name;
    expectQuarter(screen, areas[i].first.translated(-rt.RVData()->GetHOffs(), -rt.RVData()->GetVOffs()),
                  std::string(pictures[i].name) + ", screen");
  }
  for (const auto& p : pictures) {
    const TRVGraphic g("TMetafile", p.data);
    ASSERT_EQ(g.Size(), QSize(96, 96)) << p.name;
    expectQuarter(g.ToImage(), QRectF(0, 0, 96, 96), std::string(p.name) + ", image");
    QImage page(625, 625, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter painter(&page);
      EXPECT_TRUE(g.Draw(painter, QRectF(0, 0, 600, 600)));
    }
    expectQuarter(page, QRectF(0, 0, 600, 600), std::string(p.name) + ", 600 dpi");
  }
}

// A picture that asks for more work than a drawing may do: its lower half
// is drawn, then a star of 40,000 points spends the budget before it is
// filled, and the upper half after it is never drawn. On screen, in print
// and published, the box shows what was drawn until then.
TEST(RVTextBoxMetafile, AHostilePictureShowsWhatItsBudgetDrew) {
  QByteArray star = test::dwords({0, 0, 0, 0, 40000});
  for (int i = 0; i < 40000; ++i) {
    test::putU16(star, quint16((i * 37) % 80));
    test::putU16(star, quint16((i * 53) % 80));
  }
  const QByteArray emf = EmfBuilder(QRect(0, 0, 2117, 2117))
                             .solidBrush(0, 1)
                             .rectangle(0, 40, 80, 80)
                             .rec(86, star)
                             .rectangle(0, 0, 80, 40)
                             .bytes();
  PrintDoc print;
  TRVStyle& style = print.style;
  TRVReportHelper& helper = print.helper;
  TReportRVData& doc = print.doc;
  auto* pic = new TRVGraphicItemInfo(&doc, std::make_unique<TRVGraphic>("TMetafile", emf), 0);
  pic->ParaNo = 0;
  doc.AddItemAsIs("", pic);
  doc.SetRVFOptions(rvfoSavePicturesBody | rvfoSaveTextStyles | rvfoSaveParaStyles);
  QByteArray rvf;
  ASSERT_TRUE(doc.SaveRVF(rvf));

  // On screen.
  TRichText rt;
  rt.SetStyle(&style);
  rt.resize(200, 200);
  rt.SetRVFOptions(doc.GetRVFOptions());
  ASSERT_TRUE(rt.LoadRVF(rvf));
  rt.show();
  rt.Format();
  QApplication::processEvents();
  const QImage screen = rt.viewport()->grab().toImage();
  const auto onScreen = pictureAreas(*rt.RVData(), 1);
  ASSERT_EQ(onScreen.size(), 1u);
  expectDrawing(screen, onScreen[0].first.translated(-rt.RVData()->GetHOffs(), -rt.RVData()->GetVOffs()), false,
                "screen");

  // Printed on a 288 dpi page.
  const QImage page = printedAt288(helper, 600);
  const auto printed = pictureAreas(doc, 3);
  ASSERT_EQ(printed.size(), 1u);
  expectDrawing(page, printed[0].first, false, "print");

  // Published as a picture.
  QTemporaryDir dir;
  const QString gif = dir.filePath(QStringLiteral("box.gif"));
  ASSERT_TRUE(DrawTextBoxPicture(rvf, 120, 120, qRgb(255, 255, 255), qRgb(255, 255, 255), gif));
  const QImage published(gif);
  ASSERT_EQ(published.size(), QSize(120, 120));
  helper.Init(120);
  helper.FormatNextPage(120);
  const auto shown = pictureAreas(doc, 1);
  ASSERT_EQ(shown.size(), 1u);
  expectDrawing(published, shown[0].first, false, "published");
}
