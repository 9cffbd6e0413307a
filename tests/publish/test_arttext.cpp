/*
 * Tests the art-text picture object and the WordArt preset library. Saving one object twice must
 * give equal bytes on a transparent background, and the image size follows the text measure.
 * Effect and font settings must survive a save to component attributes and a reload, and a texture
 * whose file is gone must be rebuilt from its stored copy. The library reader must keep presets in
 * document order, refuse malformed or oversized input, cap the preset count, and read the
 * program's own library. Texture copies land in TempFolder, so the tests that touch it point it at
 * a fresh folder and set it back at the end.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/PictureFile.h"
#include "platform/TextEffect.h"
#include "platform/XmlDom.h"
#include "publish/cwArtText.h"
#include "publish/gwGraphic.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

using namespace tavolin;

namespace {

// Gives empty bytes when the file cannot be opened, so two missing files would compare equal; the
// tests assert each save succeeded before comparing.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// doc is declared before comp, so it is built first and destroyed last, and the node handed to
// SetNode outlives the component that uses it.
struct ComponentFixture {
  XmlDocument doc;
  TXMLWebComponent comp;
  ComponentFixture() {
    doc.loadXml(QByteArray("<Component type=\"19\" id=\"art1\"/>"));
    comp.SetNode(doc.documentElement());
  }
};

// 0x0000FF is red because colours keep red in the lowest byte: ShadowColor qRgb(1, 2, 3) is saved
// as 0x030201 below.
TArtText sample() {
  TArtText a;
  a.SetText(QStringLiteral("Hello"));
  a.SetFontName(QStringLiteral("DejaVu Sans"));
  a.SetFontSize(28);
  a.SetFontColor(0x0000FF);  // red
  a.SetFontStyle(fsBold);
  return a;
}

}  // namespace

// Noise, spray and shadow are on, yet two saves must give equal bytes, so these effects may not
// vary from one call to the next.
TEST(ArtText, SameObjectGivesSameBytesAndKeyedBackground) {
  const QString dir = test::makeTempDir("art");
  TArtText a = sample();
  a.Effect().Noise = 40;
  a.Effect().Spray = 2;
  a.Effect().Shadow = true;
  ASSERT_TRUE(a.SaveToFile(dir + "a.gif"));
  ASSERT_TRUE(a.SaveToFile(dir + "b.gif"));
  EXPECT_EQ(readAll(dir + "a.gif"), readAll(dir + "b.gif"));
  QImage img;
  ASSERT_TRUE(LoadPicture(dir + "a.gif", &img));
  EXPECT_EQ(img.size(), a.GetImageSize());
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // background is the transparent colour
  int red = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      // Only fully opaque, strongly red pixels count as text; the grey default shadow (0x44 in
      // each channel) fails qRed > 180.
      red += qAlpha(p) == 255 && qRed(p) > 180 && qGreen(p) < 90;
    }
  EXPECT_GT(red, 30);
}

// With no text the picture is still the renderer's measure of an empty string plus two pixels each
// way, e.g. a measure of 10 by 33 gives 12 by 35, and saving it must still work.
TEST(ArtText, EmptyTextIsTwoPixelsLargerThanTheMeasure) {
  TArtText a = sample();
  a.SetText(QString());
  QFont f(a.FontName());
  f.setPointSize(a.FontSize());
  // Bold because sample() sets fsBold; the font must match the one TArtText builds, or the
  // measures differ.
  f.setBold(true);
  const TextEffectRenderer r(a.Effect(), f, 0);
  EXPECT_EQ(a.GetImageSize(), r.Measure(QString()) + QSize(2, 2));
  const QString dir = test::makeTempDir("artempty");
  ASSERT_TRUE(a.SaveToFile(dir + "e.gif"));
}

TEST(ArtText, DrawLeavesBackground) {
  TArtText a = sample();
  QImage canvas(300, 100, QImage::Format_ARGB32);
  // Green is neither the text colour nor transparent, so any change at the corners would mean Draw
  // painted outside its text.
  canvas.fill(qRgb(0, 255, 0));
  {
    QPainter p(&canvas);
    EXPECT_TRUE(a.Draw(10, 10, p));
  }
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(canvas.pixel(299, 99), qRgb(0, 255, 0));
  bool red = false;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) red |= canvas.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_TRUE(red);
}

TEST(ArtText, SaveAndLoadRoundTripThroughAttributes) {
  ComponentFixture fx;
  TArtText a = sample();
  a.Effect().Alpha = 55;
  a.Effect().Angle = 15;
  a.Effect().Outline = true;
  a.Effect().ShadowColor = qRgb(1, 2, 3);
  a.Effect().Gradual = true;
  a.Effect().GradualStyle = 4;
  a.SetTextBgColor(0x00FF00);
  TAttributeList undo;
  // With the write flag on, each changed attribute is written and recorded; the node starts bare,
  // so the first record, Alpha, has an empty old value.
  a.SaveToComponent(&fx.comp, &undo, true);
  EXPECT_EQ(fx.comp.GetAttr("Alpha"), "55");
  EXPECT_EQ(fx.comp.GetAttr("Outline"), "1");
  EXPECT_EQ(fx.comp.GetAttr("HorzMirror"), "0");
  EXPECT_EQ(fx.comp.GetAttr("ShadowColor"), QString::number(0x030201));
  EXPECT_EQ(fx.comp.GetAttr("fontcolor"), QString::number(0x0000FF));
  EXPECT_EQ(fx.comp.GetAttr("fontstyle"), "1");
  EXPECT_EQ(fx.comp.GetAttr("TexturePicture"), "");
  EXPECT_EQ(fx.comp.GetAttr("PictureData"), "");
  const QSize size = a.GetImageSize();
  EXPECT_EQ(fx.comp.GetAttr("width"), QString::number(size.width()));
  EXPECT_EQ(fx.comp.GetAttr("height"), QString::number(size.height()));
  ASSERT_FALSE(undo.isEmpty());
  EXPECT_EQ(undo.first().Name, "Alpha");
  EXPECT_EQ(undo.first().OldValue, "");
  EXPECT_EQ(undo.first().NewValue, "55");
  EXPECT_EQ(undo.last().Name, "height");

  TArtText b;
  ASSERT_TRUE(b.LoadFromComponent(&fx.comp));
  EXPECT_EQ(b.Text(), a.Text());
  EXPECT_EQ(b.Effect().Alpha, 55);
  EXPECT_EQ(b.Effect().Angle, 15);
  EXPECT_TRUE(b.Effect().Outline);
  EXPECT_EQ(b.Effect().ShadowColor, qRgb(1, 2, 3));
  EXPECT_EQ(b.Effect().GradualStyle, 4);
  EXPECT_EQ(b.TextBgColor(), 0x00FF00u);
  EXPECT_EQ(b.FontStyle(), fsBold);
  // Saving again without changes records nothing; with the write flag off
  // nothing is written either.
  TAttributeList again;
  b.SaveToComponent(&fx.comp, &again, false);
  EXPECT_TRUE(again.isEmpty());
  // New text changes the measured size, which is why width and height are recorded after text.
  b.SetText("Other");
  b.SaveToComponent(&fx.comp, &again, false);
  ASSERT_EQ(again.size(), 3);  // text, width, height
  EXPECT_EQ(again[0].Name, "text");
  EXPECT_EQ(fx.comp.GetAttr("text"), "Hello");
}

TEST(ArtText, MissingAttributesKeepRendererDefaults) {
  ComponentFixture fx;
  fx.comp.SetAttr("text", "x");
  TArtText a;
  a.LoadFromComponent(&fx.comp);
  // These are the renderer's own defaults; a node without the attributes must leave them as they
  // are.
  EXPECT_EQ(a.Effect().Alpha, 100);
  EXPECT_EQ(a.Effect().ShadowAlpha, 70);
  EXPECT_EQ(a.Effect().ShadowBlur, 80);
  EXPECT_EQ(a.Effect().ShadowColor, qRgb(0x44, 0x44, 0x44));
  EXPECT_EQ(a.Effect().ShadowOffsetX, 2);
  EXPECT_EQ(a.TextBgColor(), 0u);  // missing background reads as black
}

TEST(ArtText, TextureIsRecreatedFromItsStoredCopy) {
  const QString dir = test::makeTempDir("tex");
  const QString work = test::makeTempDir("texwork");
  const QString saved = TempFolder;
  // The loader writes a texture's stored copy into TempFolder, so a private folder shows where it
  // goes.
  TempFolder = work;
  QImage tex(5, 5, QImage::Format_ARGB32);
  tex.fill(qRgb(10, 20, 30));
  ASSERT_TRUE(SavePng(tex, dir + "stone.png"));

  ComponentFixture fx;
  TArtText a = sample();
  a.Effect().Texture = true;
  ASSERT_TRUE(a.SetTexturePicture(dir + "stone.png"));
  a.SaveToComponent(&fx.comp, nullptr, true);
  EXPECT_EQ(fx.comp.GetAttr("TexturePicture"), dir + "stone.png");
  EXPECT_FALSE(fx.comp.GetAttr("PictureData").isEmpty());

  // On another machine the file is missing.
  fx.comp.SetAttr("TexturePicture", "C:\\Textures\\stone.png");
  TArtText b;
  ASSERT_TRUE(b.LoadFromComponent(&fx.comp));
  // The stored path names no file here, so the copy is rebuilt from PictureData under the same
  // file name in TempFolder, byte for byte, with its 5 by 5 colour intact.
  EXPECT_EQ(b.TexturePicture(), work + "stone.png");
  EXPECT_EQ(readAll(work + "stone.png"), readAll(dir + "stone.png"));
  ASSERT_NE(b.Effect().TexturePicture, nullptr);
  EXPECT_EQ(b.Effect().TexturePicture->pixel(2, 2), qRgb(10, 20, 30));
  TempFolder = saved;
}

TEST(ArtText, AssignAndPresetStream) {
  TArtText a = sample();
  a.Effect().Blur = 7;
  a.SetTextBgColor(0x00FF00);
  // Loading fails, yet the name is kept, as b's copy shows.
  EXPECT_FALSE(a.SetTexturePicture(QStringLiteral("/nonexistent/texture.png")));
  TArtText b;
  b.Assign(&a);
  EXPECT_EQ(b.Text(), "Hello");
  EXPECT_EQ(b.Effect().Blur, 7);
  EXPECT_EQ(b.FontName(), "DejaVu Sans");
  EXPECT_EQ(b.FontSize(), 28);
  EXPECT_EQ(b.FontColor(), TColor(0x0000FF));
  EXPECT_EQ(b.FontStyle(), int(fsBold));
  EXPECT_EQ(b.TextBgColor(), TColor(0x00FF00));
  EXPECT_EQ(b.TexturePicture(), "/nonexistent/texture.png");
  // A null source leaves the object unchanged.
  b.Assign(nullptr);
  EXPECT_EQ(b.Text(), "Hello");

  const QByteArray preset =
      "<Component type=\"19\" Shadow=\"1\" ShadowOffsetX=\"4\" text=\"Preset\" fontsize=\"20\"/>";
  TArtText c;
  EXPECT_TRUE(c.LoadFromStream(&preset));
  EXPECT_EQ(c.Text(), "Preset");
  EXPECT_TRUE(c.Effect().Shadow);
  EXPECT_EQ(c.Effect().ShadowOffsetX, 4);
  EXPECT_EQ(c.FontSize(), 20);
  // A null stream returns true and changes nothing, while broken XML returns false.
  EXPECT_TRUE(c.LoadFromStream(nullptr));
  EXPECT_EQ(c.Text(), "Preset");
  const QByteArray broken = "<Component";
  EXPECT_FALSE(c.LoadFromStream(&broken));
}

// Text of the background colour (black on the default black) stays visible:
// the text is drawn on transparency, in GIF and in PNG.
TEST(ArtText, TextOfTheBackgroundColourStaysInGifAndPng) {
  const QString dir = test::makeTempDir("artblack");
  TArtText a = sample();
  // Black text on the default black background, where a background colour used as the key could
  // hide the text.
  a.SetFontColor(0);
  for (const char* name : {"black.gif", "black.png"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(a.SaveToFile(dir + name));
    PictureFormat format = PictureFormat::Unknown;
    QImage img;
    ASSERT_TRUE(LoadPicture(dir + name, &img, nullptr, &format));
    EXPECT_EQ(format, QString(name).endsWith(".png") ? PictureFormat::Png : PictureFormat::Gif);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    int black = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        black += qAlpha(p) == 255 && qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40;
      }
    EXPECT_GT(black, 30);
  }
}

// The WordArt library: ArtText elements anywhere under Template, in order;
// any other document gives nothing.
TEST(ArtTextLibrary, ReadsPresetsInDocumentOrderAndRefusesOtherDocuments) {
  const QString work = test::makeTempDir("libwork");
  const QString saved = TempFolder;
  TempFolder = work;
  QImage tex(4, 4, QImage::Format_ARGB32);
  tex.fill(qRgb(200, 100, 0));
  const QString texFile = test::makeTempDir("libtex") + "t.png";
  ASSERT_TRUE(SavePng(tex, texFile));
  // The texture file's bytes in base64 become the third preset's PictureData, the copy its texture
  // is rebuilt from.
  const QString data = QString::fromLatin1(readAll(texFile).toBase64());
  const QByteArray lib =
      "<Template><ArtText text=\"one\" fontsize=\"12\"/><Group><ArtText text=\"two\" Shadow=\"1\"/></Group>"
      "<ArtText text=\"three\" Texture=\"1\" TexturePicture=\"t.png\" PictureData=\"" + data.toLatin1() +
      "\"/><Other text=\"no\"/></Template>";
  std::vector<std::unique_ptr<TArtText>> presets;
  ASSERT_TRUE(ReadArtTextLibrary(lib, &presets));
  ASSERT_EQ(presets.size(), 3u);
  EXPECT_EQ(presets[0]->Text(), "one");
  EXPECT_EQ(presets[0]->FontSize(), 12);
  EXPECT_TRUE(presets[1]->Effect().Shadow);
  // A relative texture name is never looked up in the working directory:
  // it comes from the preset's stored copy.
  EXPECT_EQ(presets[2]->TexturePicture(), work + "t.png");
  ASSERT_NE(presets[2]->Effect().TexturePicture, nullptr);
  EXPECT_EQ(presets[2]->Effect().TexturePicture->pixel(1, 1), qRgb(200, 100, 0));

  struct Bad {
    const char* name;
    QByteArray xml;
  };
  const Bad bad[] = {
      {"other root", "<Library><ArtText text=\"x\"/></Library>"},
      {"broken", "<Template><ArtText text=\"x\""},
      {"empty", ""},
      {"too large", "<Template>" + QByteArray(int(kMaxArtTextLibraryBytes), ' ') + "</Template>"},
  };
  for (const Bad& b : bad) {
    // A leftover preset is pushed first, so an empty vector afterwards shows that a failed read
    // clears the output.
    presets.push_back(std::make_unique<TArtText>());
    EXPECT_FALSE(ReadArtTextLibrary(b.xml, &presets)) << b.name;
    EXPECT_TRUE(presets.empty()) << b.name;
  }
  QByteArray many = "<Template>";
  // Five presets past the cap: the read still succeeds and keeps exactly kMaxArtTextPresets.
  for (int i = 0; i < kMaxArtTextPresets + 5; ++i) many += "<ArtText text=\"" + QByteArray::number(i) + "\"/>";
  ASSERT_TRUE(ReadArtTextLibrary(many + "</Template>", &presets));
  EXPECT_EQ(int(presets.size()), kMaxArtTextPresets);

  // The program's own library reads whole.
  QString error;
  ASSERT_TRUE(LoadArtTextLibrary(tavolin::test::dataPath(QStringLiteral("Component/arttext/WordArt.Lib")), &presets,
                                 &error))
      << error.toStdString();
  EXPECT_GE(presets.size(), 12u);
  int textured = 0;
  for (const auto& p : presets) {
    EXPECT_FALSE(p->Text().isEmpty());
    // Counts presets whose texture is switched on and loaded into a picture that is not null.
    textured += p->Effect().Texture && p->Effect().TexturePicture && !p->Effect().TexturePicture->isNull();
  }
  EXPECT_GE(textured, 3);
  // A missing library fails, and the error text names the file.
  EXPECT_FALSE(LoadArtTextLibrary(work + "missing.Lib", &presets, &error));
  EXPECT_TRUE(error.contains("missing.Lib"));
  TempFolder = saved;
}
