/*
 * Implements art text: one line of text with a font, colours and effect settings, drawn by
 * TextEffectRenderer. LoadFromComponent fills the fields from an object's attributes. LoadFromNode
 * and LoadFromStream do the same by wrapping an XML element in a temporary component.
 * SaveToComponent writes the fields back together with the measured picture size. GetImageSize,
 * SaveToFile and Draw each build a fresh renderer from the current font and effect. The texture
 * picture enters effect_ only through SetTexturePicture, which accepts only names the current
 * site's file rule can read. ReadArtTextLibrary and LoadArtTextLibrary build presets from a
 * library document and cap both its byte size and the preset count.
 */
#include "publish/cwArtText.h"

#include "model/SiteReferences.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"
#include "platform/AlphaPixels.h"
#include "platform/PictureFile.h"
#include "platform/XmlDom.h"
#include "publish/PublishUtil.h"
#include "publish/RendererAttrs.h"
#include "publish/gwGraphic.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace tavolin {

namespace {

// An empty family falls back to Tahoma and a size of zero or less to 8 points, so attributes that
// are missing or zero still give a usable font; each TFontStyleBits bit maps to one QFont flag.
QFont MakeFont(const QString& name, int points, int style) {
  QFont f(name.isEmpty() ? QStringLiteral("Tahoma") : name);
  f.setPointSize(points > 0 ? points : 8);
  f.setBold(style & fsBold);
  f.setItalic(style & fsItalic);
  f.setUnderline(style & fsUnderline);
  f.setStrikeOut(style & fsStrikeOut);
  return f;
}

// Boolean attributes are stored as "1" or "0"; the loader reads them back as a number compared
// with zero.
QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The file a texture name is read from: only one a site may name (a
// relative name against the site's folder); "" for any other.
QString textureSource(const QString& name) { return CurrentSiteFileJudge().Readable(name); }

}  // namespace

TArtText::TArtText() : fontName_(QStringLiteral("Tahoma")), fontSize_(8) {}

TArtText::~TArtText() = default;

void TArtText::Assign(const TArtText* source) {
  if (source && source != this) *this = *source;
}

// The name is stored and the old texture dropped before any check, so on failure TexturePicture()
// still returns the new name while effect_ holds no texture; an empty name simply clears the
// texture.
bool TArtText::SetTexturePicture(const QString& fileName, QString* error) {
  textureFile_ = fileName;
  effect_.TexturePicture.reset();
  if (fileName.isEmpty()) return true;
  const QString source = textureSource(fileName);
  if (source.isEmpty()) {
    if (error) *error = QStringLiteral("Cannot read the texture picture %1.").arg(fileName);
    return false;
  }
  auto img = std::make_shared<QImage>();
  if (!LoadSitePicture(source, img.get(), error)) return false;
  effect_.TexturePicture = img;
  return true;
}

QSize TArtText::GetImageSize() const {
  const TextEffectRenderer r(effect_, MakeFont(fontName_, fontSize_, fontStyle_),
                             ColorToRgb(fontColor_));
  // The 2-pixel growth is a 1-pixel margin on every side, which matches SaveToFile drawing the
  // text at (1, 1).
  return r.Measure(text_) + QSize(2, 2);
}

bool TArtText::SaveToFile(const QString& fileName) const {
  const TextEffectRenderer r(effect_, MakeFont(fontName_, fontSize_, fontStyle_),
                             ColorToRgb(fontColor_));
  const QSize size = r.Measure(text_) + QSize(2, 2);
  const QRgb bg = ColorToRgb(bgColor_);
  // The text is drawn on transparency: keying out the background colour
  // would also take away text of that colour (black text on the default
  // black background would vanish).
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    r.Draw(p, 1, 1, text_);
  }
  // PNG keeps partial transparency; the premultiplied layer is converted to straight alpha before
  // it is saved.
  if (PictureFormatFromExt(fileName) == PictureFormat::Png)
    return SavePng(StraightArgb32(layer), fileName);
  // GIF has no partial transparency: every pixel the text touches is laid
  // over the background colour and kept; the untouched ones are transparent.
  QImage flat(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const QRgb px = in[x];
      const int a = qAlpha(px);
      if (a == 0) {
        // Pixels the text never touched keep the background colour with zero alpha.
        out[x] = qRgba(qRed(bg), qGreen(bg), qBlue(bg), 0);
        continue;
      }
      // The layer is premultiplied, so c already carries the pixel's alpha, and adding the
      // background weighted by 255 - a composites the two. For example, a = 128, c = 100 and b =
      // 200 give 100 + (25400 + 127) / 255 = 100 + 100 = 200; min caps the result at 255.
      const auto over = [&](int c, int b) { return std::min(255, c + (b * (255 - a) + 127) / 255); };
      // Every pixel the text touches becomes fully opaque, because GIF cannot store partial alpha.
      out[x] = qRgb(over(qRed(px), qRed(bg)), over(qGreen(px), qGreen(bg)), over(qBlue(px), qBlue(bg)));
    }
  }
  return SaveGifWithKey(flat, bg, fileName);
}

bool TArtText::Draw(int x, int y, QPainter& canvas) const {
  const TextEffectRenderer r(effect_, MakeFont(fontName_, fontSize_, fontStyle_),
                             ColorToRgb(fontColor_));
  r.Draw(canvas, x, y, text_);
  return true;
}

bool TArtText::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return false;
  // has() separates an empty or missing attribute from a present one; fields guarded by it keep
  // their current value, while unguarded fields are always overwritten with whatever GetAttrInt
  // returns.
  auto has = [&](const char* n) { return !c->GetAttr(QLatin1String(n)).isEmpty(); };
  auto num = [&](const char* n) { return c->GetAttrInt(QLatin1String(n)); };
  // Colour attributes are stored as integer TColor values and converted to RGB for the renderer.
  auto color = [&](const char* n) { return ColorToRgb(TColor(c->GetAttr(QLatin1String(n)).toLongLong())); };
  TextEffectSettings& e = effect_;
  if (has("Alpha")) e.Alpha = num("Alpha");
  e.Blur = num("Blur");
  e.Noise = num("Noise");
  e.Spray = num("Spray");
  e.Angle = num("Angle");
  e.Outline = num("Outline") != 0;
  e.HorzMirror = num("HorzMirror") != 0;
  e.VertMirror = num("VertMirror") != 0;
  e.Shadow = num("Shadow") != 0;
  if (has("ShadowAlpha")) e.ShadowAlpha = num("ShadowAlpha");
  if (has("ShadowBlur")) e.ShadowBlur = num("ShadowBlur");
  if (has("ShadowColor")) e.ShadowColor = color("ShadowColor");
  if (has("ShadowOffsetX")) e.ShadowOffsetX = num("ShadowOffsetX");
  if (has("ShadowOffsetY")) e.ShadowOffsetY = num("ShadowOffsetY");
  e.Gradual = num("Gradual") != 0;
  e.GradualStyle = num("GradualStyle");
  if (has("GradualStartColor")) e.GradualStartColor = color("GradualStartColor");
  if (has("GradualEndColor")) e.GradualEndColor = color("GradualEndColor");
  e.Texture = num("Texture") != 0;
  e.TextureMode = num("TextureMode");
  bool ok = true;
  QString file = c->GetAttr(QStringLiteral("TexturePicture"));
  if (e.Texture && !file.isEmpty()) {
    // A name read through the site's rule: one of another machine, or one
    // this site may not make the program read, takes the texture from the
    // copy the object keeps, under its own name in the working folder.
    if (textureSource(file).isEmpty()) {
      QString name = file;
      name.replace(QLatin1Char('\\'), QLatin1Char('/'));
      // Keeps only the last path segment once backslashes are turned into slashes; when there is
      // no slash, lastIndexOf gives -1 and the whole name is kept.
      name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
      file.clear();
      // Without a working folder no copy is made, file stays empty and the load reports failure.
      if (!TempFolder.isEmpty()) {
        try {
          // A hidden name would be a file no site may name, this copy too.
          if (!IsPlainFileName(name))
            name = QFileInfo(GenerateName(TempFolder, QStringLiteral("arttext"), QString())).fileName();
          file = TempFolder + name;
          // A decode that fails clears the name, so ok becomes false and no texture is set.
          if (!Base64ToFile(c->GetAttr(QStringLiteral("PictureData")), file)) file.clear();
        } catch (const std::exception&) {
          file.clear();
        }
      }
    }
    // A texture that is switched on but has no usable file makes the result false;
    // SetTexturePicture's error text is not requested here.
    ok = !file.isEmpty() && SetTexturePicture(file);
  }
  // Font and text are read even when the texture failed, which is why the method only reports the
  // failure instead of stopping.
  fontName_ = c->GetAttr(QStringLiteral("fontname"));
  // The raw number is stored as it is; MakeFont later turns zero or negative sizes into 8 points.
  fontSize_ = num("fontsize");
  fontColor_ = TColor(c->GetAttr(QStringLiteral("fontcolor")).toLongLong());
  fontStyle_ = num("fontstyle");
  bgColor_ = TColor(c->GetAttr(QStringLiteral("textbgcolor")).toLongLong());
  text_ = c->GetAttr(QStringLiteral("text"));
  return ok;
}

void TArtText::SaveToComponent(TXMLWebComponent* c, TAttributeList* undo, bool write) const {
  if (!c) return;
  const TextEffectSettings& e = effect_;
  auto put = [&](const char* name, const QString& value) {
    SaveRendererAttr(c, undo, write, QLatin1String(name), value);
  };
  auto num = [&](const char* name, qint64 v) { put(name, QString::number(v)); };
  num("Alpha", e.Alpha);
  num("Blur", e.Blur);
  num("Noise", e.Noise);
  num("Spray", e.Spray);
  num("Angle", e.Angle);
  put("Outline", Flag(e.Outline));
  put("HorzMirror", Flag(e.HorzMirror));
  put("VertMirror", Flag(e.VertMirror));
  put("Shadow", Flag(e.Shadow));
  num("ShadowAlpha", e.ShadowAlpha);
  num("ShadowBlur", e.ShadowBlur);
  num("ShadowColor", RgbToColor(e.ShadowColor));
  num("ShadowOffsetX", e.ShadowOffsetX);
  num("ShadowOffsetY", e.ShadowOffsetY);
  put("Gradual", Flag(e.Gradual));
  num("GradualStyle", e.GradualStyle);
  num("GradualStartColor", RgbToColor(e.GradualStartColor));
  num("GradualEndColor", RgbToColor(e.GradualEndColor));
  put("Texture", Flag(e.Texture));
  num("TextureMode", e.TextureMode);
  if (e.Texture) {
    put("TexturePicture", textureFile_);
    // The texture file's contents are embedded so the object can be rebuilt where its name cannot
    // be read, as the fallback in LoadFromComponent does.
    put("PictureData", FileToBase64(textureSource(textureFile_)));
  } else {
    put("TexturePicture", QString());
    put("PictureData", QString());
  }
  put("fontname", fontName_);
  num("fontsize", fontSize_);
  num("fontcolor", fontColor_);
  num("fontstyle", fontStyle_);
  num("textbgcolor", bgColor_);
  put("text", text_);
  // The width and height written here are the measured picture size, so they follow the font, text
  // and effects just saved.
  const QSize size = GetImageSize();
  num("width", size.width());
  num("height", size.height());
}

bool TArtText::LoadFromNode(const XmlElement& element) {
  if (element.isNull()) return false;
  TXMLWebComponent wrapper;
  wrapper.SetNode(element);
  return LoadFromComponent(&wrapper);
}

bool ReadArtTextLibrary(const QByteArray& xml, std::vector<std::unique_ptr<TArtText>>* presets) {
  presets->clear();
  // The size is checked before parsing, so an oversized buffer is refused without building a DOM.
  if (xml.size() > kMaxArtTextLibraryBytes) return false;
  XmlDocument doc;
  if (!doc.loadXml(xml)) return false;
  const XmlElement root = doc.documentElement();
  if (root.isNull() || root.tagName() != QLatin1String("Template")) return false;
  const QList<XmlElement> items = root.elementsByTagName(QStringLiteral("ArtText"));
  for (const XmlElement& item : items) {
    // Stops at the cap; further ArtText elements are ignored and the result is still true.
    if (int(presets->size()) >= kMaxArtTextPresets) break;
    auto art = std::make_unique<TArtText>();
    // A texture that cannot be read leaves the preset without it.
    art->LoadFromNode(item);
    presets->push_back(std::move(art));
  }
  return true;
}

bool LoadArtTextLibrary(const QString& fileName, std::vector<std::unique_ptr<TArtText>>* presets,
                        QString* error) {
  presets->clear();
  QFile f(fileName);
  const QFileInfo info(fileName);
  // isFile rejects folders and missing paths before the file is opened.
  if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot read %1.").arg(fileName);
    return false;
  }
  if (f.size() > kMaxArtTextLibraryBytes) {
    if (error) *error = QStringLiteral("%1 is too large.").arg(fileName);
    return false;
  }
  // At most one byte past the limit is read, so a file that grew after the size check is still
  // refused by ReadArtTextLibrary's own size test.
  if (!ReadArtTextLibrary(f.read(kMaxArtTextLibraryBytes + 1), presets)) {
    if (error) *error = QStringLiteral("%1 holds no WordArt styles.").arg(fileName);
    return false;
  }
  return true;
}

bool TArtText::LoadFromStream(const QByteArray* data) {
  if (!data) return true;
  XmlDocument doc;
  if (!doc.loadXml(*data)) return false;
  if (doc.documentElement().isNull()) return false;
  TXMLWebComponent wrapper;
  wrapper.SetNode(doc.documentElement());
  // The texture result is discarded, so a preset whose texture could not be read still returns
  // true.
  LoadFromComponent(&wrapper);
  return true;
}

}  // namespace tavolin
