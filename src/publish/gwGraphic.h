#pragma once
// Picture transforms shared by the renderers, the publishing job and the
// dialogs: mirroring, quarter and any-angle turns, the seven-filter
// resampler, resizing picture files, fitting sizes and keyed drawing.
//
// Bitmaps are QImages. Transparency is carried by alpha rather than by one
// transparent colour; turning and resampling work on premultiplied pixels so a
// transparent PNG stays transparent without dark fringes.

#include "model/gwGlobal.h"
#include "platform/PictureFile.h"
#include "platform/PlatformColors.h"

#include <QRect>
#include <QRgb>

#include <stdexcept>

class QImage;
class QPainter;

namespace tavolin {

// Raised by Rotate90 with the fixed texts of the bitmap class.
class EBitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// clDefault (from the platform colours) stands for the bitmap's bottom-left pixel as a key colour.

// TColor (red in the low byte) <-> QRgb (opaque). A system colour draws as
// its colour in the fixed system table, as everywhere else.
inline QRgb ColorToRgb(TColor c) { return ColorToQRgb(c); }
inline TColor RgbToColor(QRgb c) {
  return TColor(qRed(c)) | (TColor(qGreen(c)) << 8) | (TColor(qBlue(c)) << 16);
}

// ---- resampling filters -------------------------------------------------------

using TFilterProc = float (*)(float);
inline constexpr int ResampleFilterCount = 7;
// 0 box, 1 triangle, 2 Hermite, 3 bell, 4 B-spline, 5 Lanczos3, 6 Mitchell.
extern const float ResampleFilterSupport[ResampleFilterCount];
extern const TFilterProc ResampleFilterProc[ResampleFilterCount];

// Rounding of the resampler and the turns: nearest, halves to even.
int RoundEven(double v);

// ---- routines -------------------------------------------------------------------

// A mirrored copy (same size and format).
QImage FlipBitmap(bool vertical, bool horizontal, const QImage& bitmap);

// A copy turned by a multiple of 90 degrees (90 = a quarter turn counter-
// clockwise). Takes 24- and 32-bit pictures; throws EBitmapError otherwise, and
// for a non-negative angle that is not a multiple of 90.
QImage Rotate90(int angle, const QImage& bitmap);

// Turns `source` by `angle` radians into `dest` (ARGB32), which grows to hold
// the whole picture. The corners take the source's bottom-left colour, made
// transparent. A null source leaves `dest` untouched.
void RotateBitmapAnyAngle(const QImage& source, QImage& dest, double angle);

// Mirrors (horizontally) and turns clockwise by `angle` degrees, then writes
// the file in `sourceFormat` (JPEG, GIF or PNG; anything else becomes BMP).
// Returns false when nothing could be written.
bool RotateGraphicToFile(bool mirror, int angle, const QImage& source,
                         PictureFormat sourceFormat, const QString& fileName, int* width,
                         int* height);
// The same, loading the source from a file first; the file is written in
// the format its name's extension names (RewrittenPictureExt gives it),
// never any other. *why says why the source was not read where it can (an
// SVG drawing past its budget).
bool RotateGraphicFileToFile(bool mirror, int angle, const QString& sourceFile,
                             const QString& fileName, int* width, int* height, QString* why = nullptr);

// Two-pass filtered resampling of `source` into `dest`, which must already
// have the wanted size. Works on premultiplied alpha.
void ResampleBitmap(TFilterProc filter, const QImage& source, QImage& dest, float filterWidth);
// Whether the resampler may use the processor's wider instructions where it
// has them (the default); the pictures come out the same either way.
void SetResampleWideInstructions(bool allowed);
// `dest` becomes a width x height ARGB32 picture of the resampled source;
// filterWidth 0 takes the filter's support. A null source does nothing. A
// dest of that size and format that shares its pixels with no one is written
// in place.
void ResampleGraphic(int width, int height, int filter, QImage& dest, const QImage& source,
                     float filterWidth = 0);
// The same with a plain nearest-pixel stretch.
void StretchGraphic(int width, int height, const QImage& source, QImage& dest);

// The extension (with its dot) of the picture a file becomes when it is
// written again (resampled, turned): a GIF, PNG, JPEG or BMP keeps its
// kind and its name's spelling of it; anything else (an SVG drawing, an
// icon, a name without a picture's extension) becomes a PNG, as browsers
// and servers take a file for what its name says.
QString RewrittenPictureExt(const QString& sourceName);

// The name of a gallery's small picture of a file: the prefix and the
// file's name, whose extension becomes RewrittenPictureExt's where that
// differs (an SVG drawing's small picture is a PNG).
QString GalleryThumbName(const QString& prefix, const QString& file);
// Where that small picture is made, in the working folder: in a folder of
// its own per picture file and size, so that the small pictures of two
// files of one name (two cameras' IMG_0001.JPG) never overwrite each other.
QString GalleryThumbPath(const QString& prefix, const QString& file, int thumbWidth, int thumbHeight, bool maintain);

// Writes the picture file resized to width x height, in the format destFile's
// extension names (GIF, PNG, JPEG or BMP; RewrittenPictureExt gives it).
// False when nothing was written, also for a name of any other kind; *why
// then says why where it can (a drawing past its budget, a refused file).
// An SVG drawing is drawn at that size (SvgDrawing), not resampled.
bool ResizeImageFile(const QString& sourceFile, const QString& destFile, int width, int height,
                     QString* why = nullptr);

// The largest size of the source's proportions inside the box; nothing is set
// when the source has no area.
void ScaleToFit(int width, int height, int boxWidth, int boxHeight, int* outWidth,
                int* outHeight);

// Draws the bitmap stretched with one colour left out (clNone: nothing left
// out; clDefault: the bottom-left pixel's colour). An empty source rectangle
// takes the whole bitmap; an empty destination size takes the bitmap's.
void StretchBitmapKeyed(QPainter& canvas, const QImage& bitmap, TColor transparentColor,
                        QRect source, QRect dest);
void DrawBitmapKeyed(QPainter& canvas, int x, int y, TColor transparentColor,
                     const QImage& bitmap);

}  // namespace tavolin
