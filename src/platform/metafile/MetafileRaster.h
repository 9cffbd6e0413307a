#pragma once
// Blits as the system does them on a device's pixels: a bitmap stretched by
// the stretch mode in force onto whole device pixels, then combined with the
// brush and what is already there by a ternary raster operation.
//
// Pictures are drawn over transparency (a published picture shows the page
// under it), and what is there may be unknown: where an operation leaves the
// destination as it was, transparent stays transparent; where the result
// does not depend on it, the result is opaque; where it depends on it
// otherwise (an inversion, some bits kept), the pixel is shown as over white
// and the operation is remembered, so that a later one that undoes it (the
// exclusive-or of a bitmap drawn twice) gives the transparency back.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <memory>
#include <unordered_map>

namespace tavolin {

class MetafileBudget;

// SetStretchBltMode's modes. Shrinking, BLACKONWHITE ands the colours of
// the pixels it leaves out with the one it keeps, WHITEONBLACK ors them,
// COLORONCOLOR drops them and HALFTONE averages them; growing repeats each
// pixel (HALFTONE blends neighbours).
enum StretchMode { kStretchAnd = 1, kStretchOr = 2, kStretchDrop = 3, kStretchHalftone = 4 };

// `image` stretched to `size` pixels, of which only `part` (inside
// QRect(QPoint(), size)) is made: ARGB32, not premultiplied, or when
// `premultiplied` ARGB32_Premultiplied (RGB32 when every pixel is opaque).
// Null when either is empty. Each source pixel of the part is read about
// once, and each destination pixel made from its own taps; rows grown
// downwards are copied (StretchWork gives the cost).
QImage StretchPixels(const QImage& image, QSize size, int mode, const QRect& part, bool premultiplied = false);
// The same into `out`, whose pixels are reused when it is of the part's
// size and not shared; false (and `out` left as it may be) when nothing is made.
bool StretchPixelsInto(const QImage& image, QSize size, int mode, const QRect& part, bool premultiplied, QImage& out);

// The work of stretching a bitmap of `source` pixels to `size` and making
// `part` of it in bands of `bandRows` rows (StretchPixels, and the drawing of
// what it makes), in the budget's pixel units (about a nanosecond each):
// each destination pixel by the mode, and each source pixel read. The
// units a pixel, as measured on the program's own stretching:
inline constexpr int kStretchPlainUnits = 1;     // a destination pixel drawn, and again when picked (not copied)
inline constexpr int kStretchHalftoneUnits = 3;  // a destination pixel blended from its taps, and drawn
inline constexpr int kStretchReadUnits = 2;      // a source pixel combined down a column (shrinking)
inline constexpr int kStretchAcrossUnits = 1;    // HALFTONE growing downwards: a source or destination pixel of a row made across
inline constexpr int kStretchPrepareUnits = 2;   // a source pixel cut out, turned and converted first
qint64 StretchWork(QSize source, QSize size, int mode, const QRect& part, int bandRows);

// The pixels of a mask (monochrome: light pixels set) that go with a
// source of `size` pixels whose upper-left one is mask pixel `origin`:
// white where set, black elsewhere (beyond the mask too).
QImage MaskPixels(const QImage& mask, QPoint origin, QSize size);

// The brush of a raster operation: one colour, or a tile of device pixels
// laid from `origin` (device pixels too). Transparent tile pixels (a hatch's
// background in transparent mode) leave the destination as it is.
struct RopBrush {
  QRgb color = 0xFF000000u;
  QImage tile;  // ARGB32
  QPoint origin;
};

// Bit (P * 4 + S * 2 + D) of `index` (a raster operation's third byte)
// gives the result for pattern, source and destination bits P, S, D.
QRgb TernaryRop(int index, QRgb pattern, QRgb source, QRgb destination);
bool RopReadsDestination(int index);
bool RopReadsSource(int index);
bool RopReadsPattern(int index);

// What the operations remember of pixels whose result depends on a
// background not known (see above), by device pixel. It is kept in tiles of
// 64 x 64 pixels: a tile whose pixels all remember the same (the usual
// case: one operation over an area) holds that once and a bit a pixel.
// Tiles cost the budget's Bytes while kept.
class RopMemory {
 public:
  explicit RopMemory(MetafileBudget& budget) : budget_(budget) {}
  ~RopMemory();
  RopMemory(const RopMemory&) = delete;
  RopMemory& operator=(const RopMemory&) = delete;

  // Such pixels are drawn as over white but a step short of opaque, so that
  // anything drawn over them later (opaque) is told from them.
  static constexpr int kMarked = 254;
  // Whether a device pixel (premultiplied) is still the one written.
  static bool Same(QRgb written, QRgb now);
  // Once the drawing is done, the marked pixels still there are made opaque.
  void Settle(QImage& device) const;

  struct Entry {
    QRgb written;  // premultiplied, as drawn: a pixel changed since is no longer the operation's
    quint32 keep;  // bits of the background that show, the others
    quint32 flip;  // exclusive-or-ed with these
  };
  // The pixel an entry of `keep` and `flip` is drawn as: the bits as over
  // white, marked.
  static QRgb Written(quint32 keep, quint32 flip);
  bool find(QPoint at, Entry& out) const;
  // Entries are made of their keep and flip; `written` must be Written(keep, flip).
  void set(QPoint at, const Entry& e);
  void erase(QPoint at);
  bool empty() const { return count_ == 0; }

 private:
  static constexpr int kTileBits = 6, kTile = 1 << kTileBits;
  struct Bits {
    quint32 keep = 0, flip = 0;  // keep 0: nothing remembered (never an entry's)
  };
  struct Tile {
    Bits same;                       // what every remembered pixel remembers, until they differ
    quint64 set[kTile] = {};         // a bit a pixel, by row, while they do not
    std::unique_ptr<Bits[]> each;    // once they do: each pixel's own
    int count = 0;
  };
  static quint64 key(QPoint at) {
    return quint64(quint32(at.y() >> kTileBits)) << 32 | quint32(at.x() >> kTileBits);
  }
  Tile* tile(QPoint at) const;
  MetafileBudget& budget_;
  std::unordered_map<quint64, std::unique_ptr<Tile>> tiles_;
  mutable quint64 lastKey_ = ~0ull;
  mutable Tile* last_ = nullptr;
  qint64 count_ = 0, held_ = 0;
};

// The result of a raster operation over the device pixels `at`:
// ARGB32_Premultiplied, at.size(). `device` holds the destination (pixels of
// a device inside its rectangle; formats RGB32, ARGB32 and premultiplied),
// or is null when it cannot be read, and then counts as unknown everywhere
// and the result is to be drawn over it (pixels it leaves are transparent);
// with a device the result replaces its pixels. `source` and `mask`, when
// given, are at.size() (ARGB32): a transparent source pixel is no part of
// the bitmap and leaves the destination. Where the mask is set `fore`
// applies, elsewhere `back`.
QImage RopPixels(const QRect& at, const QImage* device, const QImage* source, const RopBrush& brush,
                 const QImage* mask, int fore, int back, RopMemory* memory);

}  // namespace tavolin
