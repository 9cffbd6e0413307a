// Small hostile metafiles through every way a picture comes in, each in a
// child process of its own so that its time and its memory peak are its
// own:
//   - player: drawn at its own size and on a 300 dpi page (a printer's
//     resolution);
//   - insert: what Insert > Image does with the file (read and sized, drawn
//     as the object's picture, drawn again at the object's size for the
//     design view);
//   - export: a text box holding the picture published as a picture;
//   - paste: the picture pasted into the text-box editor's control, laid
//     out and painted twice;
//   - editor: a site of one page holding the picture opened in the editor
//     window, until the design view shows the page.
// Cases: 25 and 2,000 pattern brushes of one row of bits (EMF and WMF), 100
// bitmap records (EMF, and a plain WMF sized by what it draws), 200,000
// pattern fills over the picture, 200,000 set pixels, 100,000 opaque text
// backgrounds, an 800-rectangle clip offset 400,000 times with a fill after
// each, 10^6 rectangles, 100,000 1x1 bitmaps stretched over the picture, a
// 10^6-point polygon, 2,000 200-point stars reaching far outside a picture
// stretched hundreds of times, 20,000 texts of letters larger than the
// picture, 2,000 of letters hundreds of times larger (as characters and as
// glyph numbers), 60,000 texts each
// in a face of its own, a clip of 800 one-pixel rows combined with one of
// 800 one-pixel columns, paths of 300,000 lines and of 100,000 arcs of ten
// turns each built record by record; 16,000 different ideographs (a 6 MB
// picture) at 64 sizes, at 64 turns, and in 8 texts of letters 250 pixels
// high, which the font engine fills from their outlines. The ideographs
// cost their real work only where a face with them is installed
// (fonts-noto-cjk); elsewhere they are drawn as missing-glyph boxes.
//
// Stretched bitmaps: 2,000 StretchDIBits records over a 1000 x 1000
// picture in each stretch mode (BLACKONWHITE, WHITEONBLACK, COLORONCOLOR,
// HALFTONE): a 2 x 2 bitmap grown, a 1 x 1001 strip shrunk (and grown
// across), 4000 x 8 and 8 x 4000 bitmaps shrunk along their length; a
// 1 x 999 strip grown in the default mode; a 4000 x 4000 picture of one
// record (an inversion of all of it).
//
// Pages: one page of 200 different pictures, exported as the program
// exports a site (its pictures drawn several at a time), and opened in the
// editor window (from opening the site until the design view shows the
// page; the window's thread is busy all that time): 200 pictures of 2,000
// texts each in faces of their own, 200 clips of 800 x 800 stripes, and 200
// pictures of 16,000 ideographs at 64 sizes; 200 pictures of the stretched
// 2 x 2 (HALFTONE) and 1 x 1001 (BLACKONWHITE) bitmaps, those also through
// the program itself ("cli": `tavolin --export` of the site); a site of
// the 4000 x 4000 picture of one record at its own size. The pictures of
// font fallback and of ideographs also go through the program, a picture
// a page.
//
//   bench_metafile_hostile [benchmark options]
//   bench_metafile_hostile --run CASE PATH   (one case in this process)
// Counters: ms (the work, in the child), peak_mb (growth of the child's
// resident memory peak over what it held before the work; through the
// program, its whole peak), vm_mb (the child's peak of address space; in
// the editor, its growth, the browser reserving much; through the program,
// not measured), cpu_ms (processor time of all the child's threads, or the
// program's), load (one-minute load average when the case ended). A
// picture case that takes more than 10 s, a page that takes more than 60 s,
// one that grows by more than 1 GB or maps more than 4 GB, or one that does
// not produce its pictures fails the run.
// Run with QT_QPA_PLATFORM=offscreen (set when not given). The fonts are
// those of the system's font folders; TAVOLIN_BENCH_FONTCONFIG names
// another fontconfig file (another machine's fonts, to compare).

#include "BenchCheck.h"

#include <QApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchFolders.h"
#include "../tests/common/MetafileBuilder.h"
#include "editor/commands/cwClipBoard.h"
#include "editor/design/DesignView.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "platform/MessageService.h"
#include "platform/metafile/Metafile.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxStore.h"
#include "richtext/textbox/RVTextBoxServices.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "model/gwCommonFunc.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

using namespace tavolin;
using test::dwords;
using test::EmfBuilder;
using test::WmfBuilder;
using test::words;

namespace {

constexpr double kMaxMs = 10000;
constexpr double kMaxPageMs = 60000;
constexpr double kMaxMb = 1024;
constexpr double kMaxVmMb = 4096;

// A 1-bit DIB whose header claims w x h but whose bits hold one row.
QByteArray oneRowDib(int w, int h) {
  QByteArray dib = test::dib1(w, 1, [](int x, int) { return x % 3 == 0; });
  dib.replace(8, 4, dwords({h}));
  return dib;
}

QByteArray emfPatternBrushes(int n) {
  EmfBuilder b;
  const QByteArray dib = oneRowDib(4096, 4096);
  for (int i = 0; i < n; ++i) b.patternBrush(dib, 48, quint32(2 + i)).rectangle(i % 90, 0, i % 90 + 6, 96);
  return b.bytes();
}

QByteArray wmfPatternBrushes(int n) {
  WmfBuilder b(true, QRect(0, 0, 1000, 1000), 1000, n + 4);
  const QByteArray dib = oneRowDib(4096, 4096);
  for (int i = 0; i < n; ++i) b.patternBrush(dib, i).rectangle((i % 90) * 10, 0, (i % 90) * 10 + 60, 1000);
  return b.bytes();
}

QByteArray emfDibRecords() {
  EmfBuilder b;
  const QByteArray dib = oneRowDib(4096, 4096);
  for (int i = 0; i < 100; ++i) b.stretchDib(0, 0, 96, 96, dib, 48);
  return b.bytes();
}

// No placeable header and no window: the pass that sizes it reads every record.
QByteArray plainWmfDibRecords() {
  WmfBuilder b(false);
  const QByteArray dib = oneRowDib(4096, 4096);
  for (int i = 0; i < 100; ++i) b.stretchDib(0, 0, 1440, 1440, dib);
  return b.bytes();
}

QByteArray patBlts() {
  EmfBuilder b;
  b.solidBrush(0x336699, 1);
  for (int i = 0; i < 200000; ++i)
    b.rec(76, dwords({0, 0, 0, 0, 0, 0, 96, 96, 0x00F00021, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  return b.bytes();
}

QByteArray setPixels() {
  EmfBuilder b;
  for (int i = 0; i < 200000; ++i) b.rec(15, dwords({i % 96, (i / 96) % 96, 0x0000FF}));
  return b.bytes();
}

QByteArray opaqueTexts() {
  EmfBuilder b;
  b.font(2, 12, "Arial");
  for (int i = 0; i < 100000; ++i) b.text(0, 0, "", 2, QRect(0, 0, 96, 96));
  return b.bytes();
}

QByteArray clipOffsets() {
  EmfBuilder b;
  QByteArray region = dwords({32, 1, 800, 800 * 16, 0, 0, 96, 96});
  for (int i = 0; i < 800; ++i) region += dwords({(i % 40) * 2, (i / 40) * 4, (i % 40) * 2 + 1, (i / 40) * 4 + 2});
  b.rec(75, dwords({region.size(), 5}) + region);
  b.solidBrush(0, 1);
  for (int i = 0; i < 400000; ++i) b.rec(26, dwords({i % 2 ? 1 : -1, 0})).rectangle(0, 0, 96, 96);
  return b.bytes();
}

QByteArray manyRectangles() {
  EmfBuilder b;
  b.solidBrush(0x884422, 1);
  for (int i = 0; i < 1000000; ++i) b.rectangle(i % 90, (i / 90) % 90, i % 90 + 6, (i / 90) % 90 + 6);
  return b.bytes();
}

QByteArray stretchedBitmaps() {
  EmfBuilder b;
  const QByteArray dib = test::dib24(1, 1, 0x00FF00);
  for (int i = 0; i < 100000; ++i) b.stretchDib(0, 0, 96, 96, dib);
  return b.bytes();
}

QByteArray hugePolygon() {
  QByteArray p = dwords({0, 0, 0, 0, 1000000});
  for (int i = 0; i < 1000000; ++i) {
    test::putU16(p, quint16((i * 37) % 96));
    test::putU16(p, quint16((i * 53) % 96));
  }
  return EmfBuilder().solidBrush(0x224488, 1).rec(86, p).bytes();
}

// A reference device a thousandth as tall as it is wide stretches every
// picture unit over hundreds of rows: stars whose points lie far outside.
QByteArray farStars() {
  EmfBuilder b(QRect(0, 0, 2540, 2540), QSize(960, 960), QSize(254, 65024));
  b.solidBrush(0x224488, 1);
  for (int k = 0; k < 2000; ++k) {
    QByteArray p = dwords({0, 0, 0, 0, 200});
    for (int i = 0; i < 200; ++i) {
      test::putU16(p, quint16(qint16(((i + k) * 7919) % 60000 - 30000)));
      test::putU16(p, quint16(qint16(((i + k) * 104729) % 60000 - 30000)));
    }
    b.rec(86, p);
  }
  return b.bytes();
}

// Letters far larger than the picture.
QByteArray hugeTexts() {
  EmfBuilder b;
  b.font(2, -1500, "Arial");
  for (int i = 0; i < 20000; ++i) b.text(-(i % 700), -(i % 500), "W@M&");
  return b.bytes();
}

// Letters hundreds of times the picture's size (a cell height).
QByteArray giantLetters() {
  EmfBuilder b;
  b.font(2, 20000, "Arial");
  for (int i = 0; i < 2000; ++i) b.text(i % 50, i % 40, "HWM@&");
  return b.bytes();
}

// The same letters given as glyph numbers of the face (ETO_GLYPH_INDEX).
QByteArray giantGlyphLetters() {
  EmfBuilder b;
  b.font(2, 20000, "Arial");
  for (int i = 0; i < 2000; ++i) b.text(i % 50, i % 40, QByteArray("\x2b\x3a\x30\x23\x09"), 0x10);
  return b.bytes();
}

QByteArray textFaces() {
  EmfBuilder b;
  for (int i = 0; i < 60000; ++i) b.font(2, 12, "Face " + QByteArray::number(i)).text(i % 90, (i / 90) % 90, "Ab");
  return b.bytes();
}

// Region data of n one-pixel stripes, every other row (or column).
QByteArray stripeRegion(int n, bool rows) {
  QByteArray b = dwords({32, 1, n, n * 16, 0, 0, 2 * n, 2 * n});
  for (int i = 0; i < n; ++i) b += rows ? dwords({0, 2 * i, 2 * n, 2 * i + 1}) : dwords({2 * i, 0, 2 * i + 1, 2 * n});
  return b;
}

// 800 rows of stripes copied as the clip, then and-ed with 800 columns, and
// the picture filled through it; `variant` makes each file different.
QByteArray clipStripes(int variant = 0) {
  const int n = 800;
  EmfBuilder b(QRect(0, 0, 2540 * 2 * n / 96, 2540 * 2 * n / 96));
  b.rec(75, dwords({stripeRegion(n, true).size(), 5}) + stripeRegion(n, true));
  b.rec(75, dwords({stripeRegion(n, false).size(), 1}) + stripeRegion(n, false));
  return b.solidBrush(quint32(variant), 1).rectangle(0, 0, 2 * n, 2 * n).bytes();
}

QByteArray pathLines() {
  EmfBuilder b;
  b.pen(0, 1, 0, 1).rec(59, {}).rec(27, dwords({0, 0}));
  for (int i = 1; i <= 300000; ++i) b.rec(54, dwords({i % 2 ? 95 : 1, (i / 100) % 96}));
  return b.rec(60, {}).rec(64, dwords({0, 0, 96, 96})).bytes();
}

QByteArray pathArcs() {
  EmfBuilder b;
  b.pen(0, 1, 0, 1).rec(59, {}).rec(27, dwords({48, 48}));
  for (int i = 0; i < 100000; ++i) {
    QByteArray arc = dwords({48, 48, 10 + i % 38});
    test::putF32(arc, float(i % 360));
    test::putF32(arc, 3600);
    b.rec(41, arc);
  }
  return b.rec(60, {}).rec(64, dwords({0, 0, 96, 96})).bytes();
}

// 2,000 texts, each in a face of its own (named after the picture too), in
// a picture of about 400 KB.
QByteArray facesPicture(int variant) {
  EmfBuilder b;
  for (int i = 0; i < 2000; ++i)
    b.font(2, 12, "Face " + QByteArray::number(variant) + " " + QByteArray::number(i)).text(i % 90, (i / 90) % 90, "Ab");
  return b.bytes();
}

// A font of `height` units whose letters are turned by `escapement` tenths
// of a degree.
void turnedFont(EmfBuilder& b, quint32 handle, int height, int escapement, const QByteArray& face) {
  QByteArray p = dwords({handle, height, 0, escapement, escapement, 400, 0x86000000, 0});
  for (int i = 0; i < 32; ++i) test::putU16(p, i < face.size() ? quint16(uchar(face[i])) : 0);
  b.rec(82, p).rec(37, dwords({handle}));
}

// ExtTextOutW of UTF-16 text, each letter `advance` units after the one before.
void wideText(EmfBuilder& b, int x, int y, const QString& s, int advance) {
  const int n = int(s.size());
  const int dxAt = 76 + (2 * n + 3) / 4 * 4;
  QByteArray p = dwords({0, 0, 0, 0, 1, 0, 0, x, y, n, 76, 0, 0, 0, 0, 0, dxAt});
  const qsizetype at = p.size();
  p.resize(dxAt - 8 + 4 * n, '\0');
  uchar* out = reinterpret_cast<uchar*>(p.data());
  for (int i = 0; i < n; ++i) {
    out[at + 2 * i] = uchar(s[i].unicode() & 0xFF);
    out[at + 2 * i + 1] = uchar(s[i].unicode() >> 8);
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) out[dxAt - 8 + 4 * i + k] = uchar(quint32(advance) >> (8 * k));
  b.rec(84, p);
}

// 16,000 different ideographs from U+4E00 on (`from` later).
QString ideographs(int from = 0) {
  QString s;
  s.reserve(16000);
  for (int i = 0; i < 16000; ++i) s.append(QChar(char16_t(0x4E00 + from + i)));
  return s;
}

// 64 texts of them, one at each size from 1 to 64 units, in about 6 MB.
QByteArray ideographSizes(int variant = 0) {
  EmfBuilder b;
  const QString text = ideographs(variant * 24);
  for (int i = 0; i < 64; ++i) {
    turnedFont(b, quint32(2 + i % 2), -(i + 1), 0, "SimSun");
    wideText(b, 0, 1 + i * 3 % 90, text, i + 1);
  }
  return b.bytes();
}

// 64 texts of them at 24 units, each turned 5.6 degrees more.
QByteArray ideographAngles() {
  EmfBuilder b;
  const QString text = ideographs();
  for (int i = 0; i < 64; ++i) {
    turnedFont(b, quint32(2 + i % 2), -24, i * 56, "SimSun");
    wideText(b, 48, 48, text, 24);
  }
  return b.bytes();
}

// 8 texts of them 250 units high: filled from their outlines.
QByteArray outlineIdeographs() {
  EmfBuilder b;
  const QString text = ideographs();
  turnedFont(b, 2, -250, 0, "SimSun");
  for (int i = 0; i < 8; ++i) wideText(b, -i * 40, -i * 30, text, 250);
  return b.bytes();
}

// ---------------------------------------------------------------- stretched bitmaps

// A bottom-up 24-bit DIB of many colours; `variant` changes them.
QByteArray colourfulDib(int w, int h, int variant = 0) {
  QByteArray b = dwords({40, w, h});
  test::putU16(b, 1);
  test::putU16(b, 24);
  b += dwords({0, 0, 0, 0, 0, 0});
  const int stride = (w * 3 + 3) / 4 * 4;
  for (int row = 0; row < h; ++row) {
    QByteArray line;
    for (int x = 0; x < w; ++x) {
      const quint32 c = quint32(x * 97 + row * 31 + variant * 13) * 0x010203u;
      line.append(char(c & 0xFF)).append(char((c >> 8) & 0xFF)).append(char((c >> 16) & 0xFF));
    }
    b += line + QByteArray(stride - line.size(), '\0');
  }
  return b;
}

// A picture of `side` x `side` pixels at 96 dpi.
EmfBuilder pictureOf(int side) {
  const int hundredths = int(std::lround(side * 2540.0 / 96));
  return EmfBuilder(QRect(0, 0, hundredths, hundredths));
}

// SetStretchBltMode's modes.
enum { kBlackOnWhite = 1, kWhiteOnBlack = 2, kColorOnColor = 3, kHalftone = 4 };

// 2,000 StretchDIBits records of a w x h bitmap over a 1000 x 1000
// picture, after SetStretchBltMode(mode) unless mode is 0.
// How many stretch records of a w x h bitmap a picture file may hold: 2000,
// or fewer where the bitmaps are so large that 2000 of them would pass the
// largest picture file the program reads into a text box or a page (such a
// file is refused at once, and the case would measure nothing).
int stretchRecordsFitting(int w, int h) {
  const qint64 record = 80 + colourfulDib(w, h).size() + 8;
  const qint64 largest = std::min(kMetafileMaxFileBytes, kTextBoxPictureFileCap) - 64 * 1024;
  return int(std::min<qint64>(2000, largest / record));
}

QByteArray stretchedRecords(int mode, int w, int h, int variant = 0, int records = 2000) {
  EmfBuilder b = pictureOf(1000);
  if (mode) b.rec(21, dwords({mode}));
  const QByteArray dib = colourfulDib(w, h, variant);
  for (int i = 0; i < records; ++i) b.stretchDib(0, 0, 1000, 1000, dib);
  return b.bytes();
}

// One harmless record on a picture of 4000 x 4000 pixels: the picture
// inverted (BitBlt DSTINVERT) over the transparency it is drawn on, which
// the drawing remembers for every pixel.
QByteArray oneRecordAt4000() {
  return pictureOf(4000)
      .rec(76, dwords({0, 0, 0, 0, 0, 0, 4000, 4000, 0x00550009, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
      .bytes();
}

struct Case {
  const char* name;
  std::function<QByteArray()> make;
  // Too large for a picture file: only the ways that take the bytes
  // themselves (the player, a paste).
  bool bytesOnly = false;
  // Made to fit a picture file: only the ways that read one.
  bool filesOnly = false;
};

bool TakesPath(const Case& c, const char* path) {
  const bool bytes = std::strcmp(path, "player") == 0 || std::strcmp(path, "paste") == 0;
  return bytes ? !c.filesOnly : !c.bytesOnly;
}

// The stretched bitmaps in each mode and direction.
const std::vector<Case>& stretchCases() {
  static const std::vector<Case> list = [] {
    static const char* const modes[] = {"blackonwhite", "whiteonblack", "coloroncolor", "halftone"};
    static std::vector<std::string> names;
    const struct {
      const char* name;
      int w, h;
    } bitmaps[] = {{"2x2_grown", 2, 2}, {"1x1001_shrunk", 1, 1001}, {"4000x8_shrunk", 4000, 8}, {"8x4000_shrunk", 8, 4000}};
    // Bitmaps too large for 2000 of them in a file go through the files as
    // many as fit.
    names.reserve(2 * std::size(bitmaps) * std::size(modes));
    std::vector<Case> l;
    for (const auto& b : bitmaps) {
      const int fitting = stretchRecordsFitting(b.w, b.h);
      for (int m = 1; m <= 4; ++m) {
        const int w = b.w, h = b.h;
        const std::string tail = std::string("_") + b.name + "_" + modes[m - 1];
        names.push_back("stretched_2000" + tail);
        l.push_back({names.back().c_str(), [m, w, h] { return stretchedRecords(m, w, h); }, fitting < 2000});
        if (fitting == 2000) continue;
        names.push_back("stretched_" + std::to_string(fitting) + tail);
        l.push_back(
            {names.back().c_str(), [m, w, h, fitting] { return stretchedRecords(m, w, h, 0, fitting); }, false, true});
      }
    }
    l.push_back({"stretched_2000_1x999_grown_default_mode", [] { return stretchedRecords(0, 1, 999); }});
    l.push_back({"one_record_at_4000x4000", oneRecordAt4000});
    return l;
  }();
  return list;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      {"emf_pattern_brushes_25", [] { return emfPatternBrushes(25); }},
      {"emf_pattern_brushes_2000", [] { return emfPatternBrushes(2000); }},
      {"wmf_pattern_brushes_25", [] { return wmfPatternBrushes(25); }},
      {"wmf_pattern_brushes_2000", [] { return wmfPatternBrushes(2000); }},
      {"emf_dib_records_100", emfDibRecords},
      {"plain_wmf_dib_records_100", plainWmfDibRecords},
      {"patblt_fills_200000", patBlts},
      {"set_pixels_200000", setPixels},
      {"opaque_texts_100000", opaqueTexts},
      {"clip_offsets_400000", clipOffsets},
      {"rectangles_1000000", manyRectangles},
      {"stretched_1x1_bitmaps_100000", stretchedBitmaps},
      {"polygon_1000000_points", hugePolygon},
      {"far_stars_2000", farStars},
      {"huge_texts_20000", hugeTexts},
      {"giant_letters_2000", giantLetters},
      {"giant_glyph_letters_2000", giantGlyphLetters},
      {"texts_in_60000_faces", textFaces},
      {"clip_800_rows_and_800_columns", [] { return clipStripes(); }},
      {"path_of_300000_lines", pathLines},
      {"path_of_100000_ten_turn_arcs", pathArcs},
      {"ideographs_16000_at_64_sizes", [] { return ideographSizes(); }},
      {"ideographs_16000_at_64_angles", ideographAngles},
      {"ideographs_16000_in_8_texts_at_250_px", outlineIdeographs},
  };
  return list;
}

// A page of 200 pictures, the i-th made by `make(i)`.
struct PageCase {
  const char* name;
  std::function<QByteArray(int)> make;
  int pictures = 200;
  int side = 96;  // of each picture object, in pixels
};

// Pages of stretched bitmaps (each picture's colours its own), and a site
// of the 4000 x 4000 picture of one record at its own size.
const std::vector<PageCase>& stretchPageCases() {
  static const std::vector<PageCase> list = {
      {"page_of_200_stretched_2x2_grown_halftone", [](int i) { return stretchedRecords(kHalftone, 2, 2, i); }},
      {"page_of_200_stretched_1x1001_shrunk_blackonwhite",
       [](int i) { return stretchedRecords(kBlackOnWhite, 1, 1001, i); }},
      {"site_of_one_record_at_4000x4000", [](int) { return oneRecordAt4000(); }, 1, 4000},
  };
  return list;
}

const std::vector<PageCase>& pageCases() {
  static const std::vector<PageCase> list = {
      {"page_of_200_pictures_of_2000_faces", facesPicture},
      {"page_of_200_clips_of_800x800_stripes", clipStripes},
      {"page_of_200_pictures_of_16000_ideographs_at_64_sizes", ideographSizes},
  };
  return list;
}

// ---------------------------------------------------------- font fallback
// Text in scripts the requested face lacks makes the font engine search the
// other installed faces for each new face, size and style: 400 x 400
// pictures of letters of Thai, Bengali, Sinhala, Javanese, Myanmar and
// Ethiopic, and of Old Uyghur and Toto (which no face of a desktop has), in
// one face at 120 sizes, in 1,600 faces at 8 sizes, and one letter in 400
// texts in 44 faces the system has; a page of 200 pictures of the first.
// These run with a fontconfig file of the bench's own that reads the
// system's font folders, as a desktop does (see useDesktopFonts).

const QRect kFallbackFrame(0, 0, 10583, 10583);  // 400 x 400 pixels

QString coveredLetters() { return QString::fromUtf8("กขค কখগ කඛග ꦄꦧꦕ ကခဂ ሀለሐ"); }
QString uncoveredLetters() { return QString::fromUcs4(U"\U00010F70\U00010F71\U0001E290\U0001E291"); }

// ExtTextOutW of UTF-16 text with no spacing of its own.
void plainWideText(EmfBuilder& b, int x, int y, const QString& s) {
  QByteArray p = dwords({0, 0, 0, 0, 1, 0, 0, x, y, int(s.size()), 76, 0, 0, 0, 0, 0, 0});
  for (QChar c : s) test::putU16(p, c.unicode());
  while (p.size() % 4) p.append('\0');
  b.rec(84, p);
}

// One face at 120 sizes (from `variant` units on), each size a text of the
// letters faces have and one of letters none has.
QByteArray fallbackSizes(int variant = 0) {
  EmfBuilder b(kFallbackFrame);
  for (int i = 0; i < 120; ++i) {
    turnedFont(b, quint32(2 + i % 2), -(1 + (i + variant) % 160), 0, "Arial");
    plainWideText(b, 4, 4 + i * 3, coveredLetters());
    plainWideText(b, 200, 4 + i * 3, uncoveredLetters());
  }
  return b.bytes();
}

// 1,600 faces no system has, each at 8 sizes.
QByteArray fallbackFaces() {
  EmfBuilder b(kFallbackFrame);
  const QString text = coveredLetters() + uncoveredLetters();
  for (int face = 0; face < 1600; ++face)
    for (int size = 0; size < 8; ++size) {
      turnedFont(b, quint32(2 + size % 2), -(8 + size * 3), 0, "Fallback Face " + QByteArray::number(face));
      plainWideText(b, face % 300, (face / 4 + size * 7) % 390, text);
    }
  return b.bytes();
}

// 400 texts of one letter no face has, each in one of 44 faces the system
// has, at a size of its own.
QByteArray fallbackSystemFaces() {
  QStringList families = QFontDatabase::families();
  families.resize(std::min<qsizetype>(families.size(), 44));
  EmfBuilder b(kFallbackFrame);
  for (int i = 0; i < 400 && !families.isEmpty(); ++i) {
    turnedFont(b, quint32(2 + i % 2), -(6 + i), 0, families[i % families.size()].toLatin1());
    plainWideText(b, i % 380, (i * 7) % 390, uncoveredLetters().left(2));
  }
  return b.bytes();
}

const std::vector<Case>& fallbackCases() {
  static const std::vector<Case> list = {
      {"fallback_text_in_one_face_at_120_sizes", [] { return fallbackSizes(); }},
      {"fallback_text_in_1600_faces_at_8_sizes", fallbackFaces},
      {"fallback_letter_in_400_texts_in_44_faces", fallbackSystemFaces},
  };
  return list;
}

const std::vector<PageCase>& fallbackPageCases() {
  static const std::vector<PageCase> list = {
      {"page_of_200_pictures_of_fallback_text_at_120_sizes", fallbackSizes},
  };
  return list;
}

// The bench measures with the fonts of a desktop, not those of the tests: a
// fontconfig file of its own reads the system's font folders and rules (the
// tests' file may be set in the environment). Says which, and how many.
void useDesktopFonts(const QString& folder) {
  // Another machine's fonts, to compare.
  if (qEnvironmentVariableIsSet("TAVOLIN_BENCH_FONTCONFIG")) {
    qputenv("FONTCONFIG_FILE", qgetenv("TAVOLIN_BENCH_FONTCONFIG"));
    return;
  }
  const QString conf = folder + QStringLiteral("/fonts.conf");
  QFile f(conf);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
          "  <dir>/usr/share/fonts</dir>\n  <dir>/usr/local/share/fonts</dir>\n"
          "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
          "  <cachedir>/var/cache/fontconfig</cachedir>\n  <cachedir>" +
          folder.toUtf8() + "/cache</cachedir>\n</fontconfig>\n");
  f.close();
  qputenv("FONTCONFIG_FILE", conf.toUtf8());
}

void sayFonts() {
  int faces = 0;
  for (const QString& family : QFontDatabase::families()) faces += int(QFontDatabase::styles(family).size());
  std::fprintf(stderr, "fonts: %s through %s: %lld families, %d faces\n",
               qEnvironmentVariableIsSet("TAVOLIN_BENCH_FONTCONFIG")
                   ? "another machine's"
                   : "the system's font folders (/usr/share/fonts, /usr/local/share/fonts)",
               qgetenv("FONTCONFIG_FILE").constData(),
               qlonglong(QFontDatabase::families().size()), faces);
}

constexpr int kPagePictures = 200;

const char* const kPaths[] = {"player", "insert", "export", "paste", "editor"};

long statusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray key = QByteArray(field) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
  return -1;
}

// What a publish renderer of the program draws text boxes with.
class AppPictureRenderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent* component, const QString& path) override {
    return SaveTextBoxAsImage(component, path);
  }
};

// A site of one page holding every file as a picture object.
void fillPage(TXMLWebSite& site, const QStringList& files, int side = 96) {
  site.NewSite();
  TXMLWebPage* page = site.GetPageAt(0);
  for (int i = 0; i < files.size(); ++i) {
    auto made = page->NewComponent(ckImage);
    TXMLWebComponent* c = made.get();
    c->SetId(QStringLiteral("pic%1").arg(i));
    c->SetLeft(10 + i % 10 * 100);
    c->SetTop(10 + i / 10 * 100);
    c->SetWidth(side);
    c->SetHeight(side);
    c->SetAttr(QStringLiteral("src"), files[i]);
    c->SetAttr(QStringLiteral("previewfile"), files[i]);
    c->SetAttr(QStringLiteral("alt"), QStringLiteral("pic%1").arg(i));
    page->AddComponent(std::move(made));
  }
}

bool pageShowsPictures(const QString& out, const QString& pageFile, int pictures);

// Exports a site of one page holding every file as a picture object, as
// the program does (the pictures drawn several at a time); false when the
// page or any of its pictures is missing from the export.
bool exportPage(const QStringList& files, const QString& folder, int side) {
  ResetSettingsToDefaults();
  AppFolder = QStringLiteral(TAVOLIN_DATA_DIR "/");
  ComponentFolder = AppFolder + QStringLiteral("Component/");
  TempFolder = folder + QStringLiteral("/work/");
  QDir().mkpath(TempFolder);
  RegisterComponentHtmlWriter();
  RegisterPreviewBuilder();
  RegisterRichTextBoxServices();
  AppPictureRenderer renderer;
  SetPublishRenderer(&renderer);
  TXMLWebSite site;
  fillPage(site, files, side);
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPageAt(0);
  TSitePublishInfo job;
  job.OutputFolder = folder + QStringLiteral("/out/");
  const bool ok = PublishSite(&site, &job, true);
  SetPublishRenderer(nullptr);
  CurrentSite = nullptr;
  return ok && pageShowsPictures(job.OutputFolder, page->GetFileName(), int(files.size()));
}

// Whether the exported page in `out` shows each of `pictures` pictures as
// a picture a browser reads.
bool pageShowsPictures(const QString& out, const QString& pageFile, int pictures) {
  QFile html(out + pageFile);
  if (!html.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = html.readAll();
  // Every picture is on the page as a picture a browser reads.
  for (int i = 0; i < pictures; ++i) {
    const QByteArray alt = "alt=\"pic" + QByteArray::number(i) + "\"";
    const qsizetype at = text.indexOf(alt);
    if (at < 0) return false;
    const qsizetype src = text.lastIndexOf("src=\"", at);
    const qsizetype end = text.indexOf('"', src + 5);
    if (src < 0 || end < 0) return false;
    const QString name = QString::fromUtf8(text.mid(src + 5, end - src - 5));
    if (name.endsWith(QLatin1String(".emf")) || QImage(out + name).isNull()) return false;
  }
  return true;
}

// The editor window's child process: the program's folders in a private
// place, and what the program sets up at its start.
struct EditorProgram {
  EditorProgram() {
    InitPaths();
    ResetSettingsToDefaults();
    auto boxes = std::make_unique<RecordingMessageService>();
    boxes->defaultAnswer = IDOK;
    previous = setMessageService(std::move(boxes));
    RegisterComponentHtmlWriter();
    RegisterPreviewBuilder();
    RegisterRichTextBoxServices();
    SetPublishRenderer(&renderer);
    RecentFiles = new TMRUManager(20);
    TavolinClipBoard = new TTavolinClipBoard();
  }
  ~EditorProgram() {
    delete TavolinClipBoard;
    TavolinClipBoard = nullptr;
    delete RecentFiles;
    RecentFiles = nullptr;
    SetPublishRenderer(nullptr);
    setMessageService(std::move(previous));
  }
  AppPictureRenderer renderer;
  std::unique_ptr<MessageService> previous;
};

// Waits in the event loop until the design view has run every queued
// operation; false when it does not within two minutes.
bool waitForView(DesignView* view) {
  QDeadlineTimer deadline(120000);
  while (view->hasPendingWork()) {
    if (deadline.hasExpired()) return false;
    QEventLoop loop;
    QObject::connect(view, &DesignView::batchApplied, &loop, &QEventLoop::quit);
    QObject::connect(view, &DesignView::ready, &loop, &QEventLoop::quit);
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Opens the site in `editor` and waits until the design view shows its
// page; false when it does not, or when a picture object of the page is
// not shown as a drawn picture.
bool openInEditor(TfrmEditMain& editor, const QString& siteFile, int pictures) {
  editor.OpenSite(siteFile, false);
  if (!waitForView(editor.designView())) return false;
  TXMLWebPage* page = editor.CurrentPage();
  if (!page || page->GetComponentCount() != pictures) return false;
  for (int i = 0; i < pictures; ++i) {
    const QString shown = page->GetComponent(i)->GetAttr(QStringLiteral("previewfile"));
    if (shown.endsWith(QLatin1String(".emf")) || shown.endsWith(QLatin1String(".wmf")) || QImage(shown).isNull())
      return false;
  }
  return true;
}

// A site file of one page holding the files, in folder.
QString siteOf(const QStringList& files, const QString& folder, int side = 96) {
  TXMLWebSite site;
  fillPage(site, files, side);
  const QString path = folder + QStringLiteral("/site.wss");
  return site.SaveToFile(path) ? path : QString();
}

// Resets the peak of resident memory, so that the work's own peak is read.
bool resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

double loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

// The work of one path; false when it did not produce its picture.
bool runPath(const QString& path, const QByteArray& data, const QString& file) {
  if (path == QLatin1String("player")) {
    const QImage own = RenderMetafile(data);
    QImage page(1250, 1250, QImage::Format_RGB32);  // 300 dpi, about 4 inches
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    QPainter p(&page);
    return !own.isNull() && PlayMetafile(data, p, QRectF(25, 25, 1200, 1200));
  }
  if (path == QLatin1String("insert")) {
    const QByteArray read = ReadMetafileFile(file);
    const MetafileHeader h = ReadMetafileHeader(read);
    if (h.kind == MetafileKind::None) return false;
    const QImage picture = RenderMetafile(read);
    const QImage shown = RenderMetafile(read, h.size * 2);
    return !picture.isNull() && !shown.isNull();
  }
  if (path == QLatin1String("export")) {
    TextBoxDocument doc;
    TCustomRVData& d = doc.Data();
    d.AddTextItem("A drawing", 0, 0);
    std::unique_ptr<TRVGraphic> g = ReadPictureFile(file);
    if (!g) return false;
    auto* pic = new TRVGraphicItemInfo(&d, std::move(g), 0);
    pic->ParaNo = 0;
    d.AddItemAsIs(TextToItemBytes(file), pic);
    TextBoxStoredContent stored;
    QByteArray rvf;
    if (!doc.Save(SiteTextBoxLinkCodec(), false, stored) || !Base64LinesToRvf(stored.rvf, rvf)) return false;
    const QString gif = QFileInfo(file).absolutePath() + QStringLiteral("/box.gif");
    return DrawTextBoxPicture(rvf, 400, 300, qRgb(255, 255, 255), qRgb(255, 255, 255), gif) && QFile::exists(gif);
  }
  if (path == QLatin1String("paste")) {
    TRVStyle style;
    SetupTextBoxStyle(style, 0);
    TRichTextEdit edit;
    edit.SetStyle(&style);
    edit.resize(500, 400);
    edit.show();
    edit.Format();
    QMimeData m;
    m.setData(QStringLiteral("image/x-emf"), data);
    TCustomRichTextEdit::ClipboardOverride = &m;
    edit.PasteMetafile(false);
    TCustomRichTextEdit::ClipboardOverride = nullptr;
    bool pasted = false;
    for (int i = 0; i < edit.RVData()->ItemCount(); ++i) pasted |= edit.RVData()->GetItem(i)->StyleNo == rvsPicture;
    edit.Format();
    for (int i = 0; i < 2; ++i) (void)edit.viewport()->grab();
    return pasted;
  }
  return false;
}

// Processor time used so far by this process (who == RUSAGE_SELF) or by
// the children it waited for, in milliseconds.
double processorMs(int who) {
  rusage used{};
  getrusage(who, &used);
  return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
}

// Measures `work` from here and prints "ms peak_mb vm_mb ok cpu_ms"; in the
// editor, vm_mb is the growth of the address space.
int measured(const std::function<bool()>& work, bool vmGrowth) {
  if (!resetPeak()) return 2;
  const long before = statusKb("VmRSS"), vmBefore = statusKb("VmSize");
  const double cpuBefore = processorMs(RUSAGE_SELF);
  QElapsedTimer t;
  t.start();
  const bool ok = work();
  const double ms = t.nsecsElapsed() / 1e6;
  const long peak = statusKb("VmHWM"), vm = statusKb("VmPeak") - (vmGrowth ? vmBefore : 0);
  std::printf("%.1f %.1f %.1f %d %.1f\n", ms, (peak - before) / 1024.0, vm / 1024.0, ok ? 1 : 0,
              processorMs(RUSAGE_SELF) - cpuBefore);
  return 0;
}

// Exports the site file into `out` with the program itself (`tavolin
// --export`), its folders and settings under `home`; false when it fails or
// the page misses a picture.
bool exportThroughProgram(const QString& site, const QString& home, const QString& out, int pictures) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
  env.insert(QStringLiteral("TAVOLIN_APPDIR"), QStringLiteral(TAVOLIN_DATA_DIR));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Another build of the program may be measured in its place.
  program.start(qEnvironmentVariable("TAVOLIN_BENCH_PROGRAM", QStringLiteral(TAVOLIN_PROGRAM)),
                {QStringLiteral("--export"), site, out});
  if (!program.waitForFinished(600000)) {
    program.kill();
    program.waitForFinished();
    return false;
  }
  return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 &&
         pageShowsPictures(out + QStringLiteral("/"), QStringLiteral("index.html"), pictures);
}

// The program's run measured from the outside: its time and its resident
// peak (it is the only child waited for).
int measuredProgram(const std::function<bool()>& work) {
  QElapsedTimer t;
  t.start();
  const bool ok = work();
  const double ms = t.nsecsElapsed() / 1e6;
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("%.1f %.1f %.1f %d %.1f\n", ms, children.ru_maxrss / 1024.0, 0.0, ok ? 1 : 0,
              processorMs(RUSAGE_CHILDREN));
  return 0;
}

// In the child: writes the files, then does the work of `how` on them.
int runFiles(const QStringList& names, const std::function<QByteArray(int)>& make, const QString& how,
             const std::function<bool(const QByteArray&, const QString&)>& one, int side = 96) {
  const QTemporaryDir dir;
  QStringList files;
  QByteArray first;
  for (int i = 0; i < names.size(); ++i) {
    const QByteArray data = make(i);
    const QString file = dir.filePath(names[i]);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return 2;
    files << file;
    if (i == 0) first = data;
  }
  if (how == QLatin1String("editor")) {
    const EditorProgram program;
    const QString site = siteOf(files, dir.path(), side);
    if (site.isEmpty()) return 2;
    TfrmEditMain editor;
    editor.resize(1024, 768);
    editor.show();
    return measured([&] { return openInEditor(editor, site, int(files.size())); }, true);
  }
  if (how == QLatin1String("page")) return measured([&] { return exportPage(files, dir.path(), side); }, false);
  if (how == QLatin1String("cli")) {
    const QString site = siteOf(files, dir.path(), side);
    if (site.isEmpty() || !QDir().mkpath(dir.filePath(QStringLiteral("home")))) return 2;
    return measuredProgram(
        [&] { return exportThroughProgram(site, dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("out")), int(files.size())); });
  }
  // What the other ways take they read from the file themselves.
  if (how == QLatin1String("insert") || how == QLatin1String("export")) first.clear();
  return measured([&] { return one(first, files[0]); }, false);
}

// In the child: one page case, exported ("page"), opened in the editor or
// exported by the program ("cli").
int runPageChild(const QString& caseName, const QString& how) {
  for (const auto* list : {&pageCases(), &stretchPageCases(), &fallbackPageCases()})
    for (const PageCase& c : *list) {
      if (caseName != QLatin1String(c.name)) continue;
      QStringList names;
      for (int i = 0; i < c.pictures; ++i) names << QStringLiteral("picture%1.emf").arg(i);
      return runFiles(names, c.make, how, {}, c.side);
    }
  return 2;
}

// In the child: one picture case through one way in.
int runChild(const QString& caseName, const QString& path) {
  for (const auto* list : {&cases(), &stretchCases(), &fallbackCases()})
    for (const Case& c : *list) {
      if (caseName != QLatin1String(c.name)) continue;
      const QByteArray data = c.make();
      // Paste takes the enhanced metafiles of the clipboard: a WMF goes in as a file would.
      const QString name = data.startsWith(QByteArray("\x01\0\0\0", 4)) ? "picture.emf" : "picture.wmf";
      return runFiles({name}, [&](int) { return data; }, path,
                      [&](const QByteArray& d, const QString& file) { return runPath(path, d, file); });
    }
  return 2;
}

// Runs one case in a child process and checks its figures.
void BM_Hostile(benchmark::State& state, const char* name, const char* path, bool page) {
  for (auto _ : state) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(page ? "--page" : "--run"), QString::fromLatin1(name), QString::fromLatin1(path)});
    if (!tavolin::bench::Check(state, child.waitForFinished(page ? 600000 : 120000), "the case did not end in time")) {
      child.kill();
      child.waitForFinished();
      return;
    }
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (!tavolin::bench::Check(state, child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                                          out.size() >= 4,
                               "the case did not run to its end"))
      return;
    const double ms = out[0].toDouble(), mb = out[1].toDouble(), vm = out[2].toDouble();
    state.SetIterationTime(ms / 1000);
    state.counters["ms"] = ms;
    state.counters["peak_mb"] = mb;
    state.counters["vm_mb"] = vm;
    // The processor time of all threads: the work itself on a busy machine.
    if (out.size() > 4) state.counters["cpu_ms"] = out[4].toDouble();
    state.counters["load"] = loadAverage();
    // A case in error shows no counters: its figures go to the log.
    if (out[3] != "1" || ms > (page ? kMaxPageMs : kMaxMs) || mb > kMaxMb || vm > kMaxVmMb)
      std::fprintf(stderr, "%s/%s: %.0f ms, grew %.0f MB, mapped %.0f MB, load %.1f\n", name, path, ms, mb, vm,
                   loadAverage());
    if (!tavolin::bench::Check(state, out[3] == "1", "the pictures were not produced")) return;
    if (!tavolin::bench::Check(state, ms <= (page ? kMaxPageMs : kMaxMs), page ? "took more than 60 s" : "took more than 10 s"))
      return;
    if (!tavolin::bench::Check(state, mb <= kMaxMb, "grew by more than 1 GB")) return;
    if (!tavolin::bench::Check(state, vm <= kMaxVmMb, "mapped more than 4 GB")) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool child = argc == 4 && (std::strcmp(argv[1], "--run") == 0 || std::strcmp(argv[1], "--page") == 0);
  std::optional<QTemporaryDir> home;
  if (child && std::strcmp(argv[1], "--page") == 0 && std::strcmp(argv[3], "editor") != 0) {
    // No drawing kept from an earlier run serves this one.
    home.emplace();
    tavolin::bench::UsePrivateFolders(home->path());
  }
  if (child && std::strcmp(argv[3], "editor") == 0) {
    // The editor window keeps its folders and settings in a private place;
    // its design view shares its GL context with the widgets.
    home.emplace();
    tavolin::bench::UsePrivateFolders(home->path());
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The children read the parent's font file.
  std::optional<QTemporaryDir> fonts;
  if (!child) {
    fonts.emplace();
    useDesktopFonts(fonts->path());
  }
  QApplication app(argc, argv);
  if (child && std::strcmp(argv[1], "--run") == 0)
    return runChild(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]));
  if (child) return runPageChild(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]));
  sayFonts();
  for (const PageCase& c : pageCases())
    for (const char* how : {"page", "editor"})
      benchmark::RegisterBenchmark((std::string(c.name) + "/" + how).c_str(), BM_Hostile, c.name, how, true)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  for (const Case& c : cases())
    for (const char* path : kPaths)
      benchmark::RegisterBenchmark((std::string(c.name) + "/" + path).c_str(), BM_Hostile, c.name, path, false)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  for (const PageCase& c : stretchPageCases())
    for (const char* how : {"page", "editor", "cli"})
      benchmark::RegisterBenchmark((std::string(c.name) + "/" + how).c_str(), BM_Hostile, c.name, how, true)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  for (const Case& c : stretchCases())
    for (const char* path : kPaths)
      if (TakesPath(c, path))
        benchmark::RegisterBenchmark((std::string(c.name) + "/" + path).c_str(), BM_Hostile, c.name, path, false)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
  for (const PageCase& c : fallbackPageCases())
    for (const char* how : {"page", "editor", "cli"})
      benchmark::RegisterBenchmark((std::string(c.name) + "/" + how).c_str(), BM_Hostile, c.name, how, true)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  // The font pictures also through the program itself, a picture a page.
  for (const Case& c : fallbackCases())
    for (const char* path : {"player", "insert", "export", "paste", "editor", "cli"})
      benchmark::RegisterBenchmark((std::string(c.name) + "/" + path).c_str(), BM_Hostile, c.name, path, false)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  for (const Case& c : cases())
    if (std::strncmp(c.name, "ideographs_", 11) == 0)
      benchmark::RegisterBenchmark((std::string(c.name) + "/cli").c_str(), BM_Hostile, c.name, "cli", false)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  return tavolin::bench::RunBenchmarks(argc, argv);
}
