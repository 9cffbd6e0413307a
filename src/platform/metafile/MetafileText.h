#pragma once
// Text of metafiles as a Windows playback draws it: 8-bit text read in the
// code page of its font's character set, and text of scripts that join
// their letters or run right to left shaped and put in visual order, its
// spacing array spacing whole clusters.

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <vector>

class QPaintDevice;
class QPainter;
class QPainterPath;

namespace tavolin {

// The Windows code page of a font's character set (lfCharSet). DEFAULT
// and unknown sets take MetafileDefaultCodePage(); SYMBOL gives 0: its
// bytes are the characters' own numbers.
int MetafileCodePage(int charset);
// The code page of DEFAULT_CHARSET (a setting; 1252 unless changed).
int MetafileDefaultCodePage();
void SetMetafileDefaultCodePage(int codePage);

// `n` bytes of 8-bit text in the code page of `charset`. A character of two
// bytes (the lead byte of a double-byte code page and the one after it) is
// one character; bytes the code page has no character for become U+FFFD.
// When `dx` holds one spacing per byte, it is given back with one per
// UTF-16 unit of the result: a character's spacing is the sum of its
// bytes' spacings.
QString DecodeMetafileText(const uchar* bytes, qint64 n, int charset, std::vector<double>* dx = nullptr);

// Whether a text needs shaping or runs right to left somewhere: letters of
// a script that joins or reorders them, combining marks, right-to-left
// letters or direction controls. Other text is drawn character by
// character as it comes.
bool MetafileTextNeedsShaping(const QString& s);

// A run of a text, characters [from, to), laid out in a font of its own.
struct MetafileFontRun {
  int from = 0, to = 0;
  QFont font;
};

// One text laid out as a playback lays out complex scripts: the characters
// are shaped together and cut into clusters (a letter with its marks, a
// ligature); the clusters are put in visual order; with spacing, each
// cluster takes the sum of its characters' spacings.
class MetafileShapedText {
 public:
  // Lays out `s` in `font` measured on `device` (none: the screen), in the
  // reading order given (right to left for ETO_RTLREADING and
  // TA_RTLREADING), the `runs` given in their own fonts; false when nothing
  // can be laid out.
  bool set(const QFont& font, const QString& s, bool rightToLeft, QPaintDevice* device = nullptr,
           const std::vector<MetafileFontRun>* runs = nullptr);
  // The clusters' own widths added up.
  double width() const;
  // The text's own spacing, one per UTF-16 unit: each cluster's width on
  // its first character, 0 on the others.
  std::vector<double> advances() const;
  // The clusters' width for one spacing per UTF-16 unit of the text, each
  // `xScale` pixels a unit (their own widths where dx is short).
  double width(const std::vector<double>& dx, double xScale) const;
  // Draws the text from `origin` on the baseline with the painter's pen.
  void draw(QPainter& painter, QPointF origin, const std::vector<double>& dx, double xScale) const;
  // The glyphs' outlines placed as draw() places them, with underline and
  // strike-out.
  QPainterPath outline(QPointF origin, const std::vector<double>& dx, double xScale) const;
  // The clusters' left edges as drawn, in visual order, with the first
  // and one past the last character of each (for tests and hit testing).
  struct Placed {
    double left;
    int from, to;
  };
  std::vector<Placed> placed(QPointF origin, const std::vector<double>& dx, double xScale) const;

 private:
  struct Cluster {
    int from = 0, to = 0;  // characters [from, to)
    double width = 0;      // its own width
    qsizetype firstGlyph = 0, glyphCount = 0;
  };
  struct Glyph {
    int font = 0;  // index into fonts_
    quint32 id = 0;
    QPointF at;  // from the cluster's left edge on the baseline
  };
  struct Font {
    QRawFont raw;
    bool underline = false, strike = false;
  };
  double clusterWidth(const Cluster& c, const std::vector<double>& dx, double xScale) const;
  template <typename Each>
  void each(QPointF origin, const std::vector<double>& dx, double xScale, Each&& f) const;

  std::vector<Cluster> clusters_;  // in visual order
  std::vector<Glyph> glyphs_;
  std::vector<Font> fonts_;
};

}  // namespace tavolin
