#pragma once
// Art text: one line of text drawn with effects and published as a GIF.
// The model reads and writes the object's attributes; the drawing is done by
// the text-effect renderer of the platform layer.

#include "model/gwGlobal.h"
#include "platform/TextEffect.h"

#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QByteArray;
class QPainter;

namespace tavolin {

class TXMLWebComponent;
class XmlElement;

// Font style bits as stored in "fontstyle".
enum TFontStyleBits : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TArtText {
 public:
  TArtText();
  ~TArtText();
  TArtText(const TArtText&) = default;
  TArtText& operator=(const TArtText&) = default;

  // Copies text, background colour, font, effects and texture file from
  // another art text; null is ignored.
  void Assign(const TArtText* source);

  TextEffectSettings& Effect() { return effect_; }
  const TextEffectSettings& Effect() const { return effect_; }

  QString Text() const { return text_; }
  void SetText(const QString& text) { text_ = text; }
  TColor TextBgColor() const { return bgColor_; }
  void SetTextBgColor(TColor color) { bgColor_ = color; }

  // Font: family, size in points, colour, style bits (TFontStyleBits).
  QString FontName() const { return fontName_; }
  void SetFontName(const QString& name) { fontName_ = name; }
  int FontSize() const { return fontSize_; }
  void SetFontSize(int points) { fontSize_ = points; }
  TColor FontColor() const { return fontColor_; }
  void SetFontColor(TColor color) { fontColor_ = color; }
  int FontStyle() const { return fontStyle_; }
  void SetFontStyle(int style) { fontStyle_ = style; }

  QString TexturePicture() const { return textureFile_; }
  // Stores the name and loads the texture; false (texture emptied, error
  // set) when the file cannot be read.
  bool SetTexturePicture(const QString& fileName, QString* error = nullptr);

  // Picture size: the renderer's measure plus 2 each way.
  QSize GetImageSize() const;
  // Writes the picture, PNG or GIF as the name's extension says (GIF for any
  // other): the text on transparency, so text of the background colour
  // stays. A GIF lays the text's soft edges over the background colour.
  bool SaveToFile(const QString& fileName) const;
  // Draws the text at (x, y), leaving the background as it is.
  bool Draw(int x, int y, QPainter& canvas) const;

  // Returns false when the texture picture could not be loaded (the rest is
  // read all the same).
  bool LoadFromComponent(const TXMLWebComponent* component);
  // Records a TAttributeItem for each changed attribute when `undo` is given;
  // writes the attributes when `write` is set.
  void SaveToComponent(TXMLWebComponent* component, TAttributeList* undo, bool write) const;
  // A preset: the XML of one object. Null does nothing; false on bad XML.
  bool LoadFromStream(const QByteArray* data);
  // A preset element of the WordArt library: an object's attributes.
  bool LoadFromNode(const XmlElement& element);

 private:
  TextEffectSettings effect_;
  QString text_;
  TColor bgColor_ = clWhite;
  QString textureFile_;
  QString fontName_;
  int fontSize_;
  TColor fontColor_ = clBlack;
  int fontStyle_ = 0;
};

// The WordArt library: a document whose element is Template; every ArtText
// element in it, in document order, is one preset. Anything else gives no
// presets and false. Files past kMaxArtTextLibraryBytes are not read, and at
// most kMaxArtTextPresets presets are kept: the gallery draws every one.
inline constexpr qint64 kMaxArtTextLibraryBytes = 8 * 1024 * 1024;
inline constexpr int kMaxArtTextPresets = 256;
bool ReadArtTextLibrary(const QByteArray& xml, std::vector<std::unique_ptr<TArtText>>* presets);
// The library file; false with a reason when it cannot be read.
bool LoadArtTextLibrary(const QString& fileName, std::vector<std::unique_ptr<TArtText>>* presets,
                        QString* error = nullptr);

}  // namespace tavolin
