#pragma once
// SVG drawings from outside (picture files, pages, an imported page's
// drawings) are read and drawn in one place, wherever the program draws them
// (the page import, the resampler and turner, previews, the design view,
// the export, gallery small pictures):
// - read once by a bounded reader that keeps what draws (shapes, text,
//   gradients, clip paths, references inside the drawing, pictures written
//   into it as PNG, JPEG or GIF) and nothing that names a file or an address;
// - its work counted before any pixel is drawn, at the size it is drawn:
//   path segments, stroke dashes, outlines piled over the same rows, and the
//   pixels each fill and stroke covers (a gradient costs several times a
//   plain colour), every <use> and reference followed;
// - drawn in strips of rows under the same budget as a metafile's drawing
//   (its time included), charged to the groups open on the thread (a page's).
// A drawing past its budget is not drawn, and why says so. Qt's own SVG
// picture reader is never used: every picture reader hands SVG bytes here.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QImageReader;

class QSvgRenderer;

namespace tavolin {

class MetafileBudget;

// An SVG file, or what a compressed one inflates to, is at most this large.
constexpr qint64 kMaxSvgBytes = 32LL * 1024 * 1024;
// A drawing has at most this many parts, counted as often as its references
// (<use>, url(#...)) draw them.
constexpr qint64 kMaxSvgParts = 100000;
// The letters of text a drawing draws, counted as often as its references
// draw them: each is shaped and outlined (through every face that may hold
// it) whenever the drawing is drawn.
constexpr qint64 kMaxSvgLetters = 50000;
// What one drawing may ask for.
constexpr qint64 kMaxSvgDashes = 100000;
constexpr qint64 kMaxSvgSegments = 2000000;
// Rows of pixels times the outline crossings on them, squared per shape:
// the fill's cost grows with the square of the crossings on a row.
constexpr double kMaxSvgSteps = 200e6;
// The pixels fills and strokes cover, each weighed by its paint (a plain
// colour 1, a gradient more): about a nanosecond a unit, two seconds or so.
constexpr double kMaxSvgPixelWork = 2.0 * 1024 * 1024 * 1024;
// The largest side a drawing is drawn at, and its most pixels.
constexpr int kMaxSvgSide = 8000;
constexpr qint64 kMaxSvgPixels = 32LL * 1024 * 1024;

// Whether bytes are what Qt's SVG reader would take for a drawing (its first
// bytes compressed, or XML naming <svg> near the start): every picture
// reader of the program hands those to DrawSvgPicture.
bool LooksLikeSvg(QByteArrayView bytes);
// Whether a QImageReader format names Qt's SVG reader ("svg", "svgz").
bool IsSvgReaderFormat(const QByteArray& format);
// Whether a reader would hand its bytes to Qt's SVG reader: asked before its
// size or its pixels (Qt's SVG reader reads the whole drawing to tell its
// size). Every QImageReader of the program that may meet a file from
// outside asks, and hands an SVG to DrawSvgPicture or refuses it.
bool ReaderTakesSvg(QImageReader& reader);
// Whether a picture reader would take the bytes of a file for a drawing.
bool SvgPictureBytes(const QByteArray& bytes);

// The text of an SVG file: inflated when compressed, at most kMaxSvgBytes;
// empty with why when it cannot be had.
QByteArray SvgText(const QByteArray& bytes, QString* why);

// The drawing kept to what draws it: shapes, text, gradients, clip paths,
// references inside it and pictures written into it as PNG, JPEG or GIF.
// Scripts, foreign content and anything that names a file or an address are
// left out, so that drawing it reads nothing outside it. Empty when it is no
// drawing (why: "could not be read") or when its references would draw more
// than kMaxSvgParts parts or kMaxSvgLetters letters of text, or when a
// picture written into it is too large to draw (drawn without it, it would
// come out blank where a browser shows the picture). stop, when set, ends
// the reading early (empty, why "stopped"). unread, when set, gets the
// addresses of the pictures the drawing names outside itself (at most 20),
// which are left out of it.
QByteArray SvgDrawingOnly(const QByteArray& markup, QString* why, const std::atomic<bool>* stop = nullptr,
                          QStringList* unread = nullptr);
QByteArray SvgDrawingOnly(const QString& markup, QString* why, const std::atomic<bool>* stop = nullptr,
                          QStringList* unread = nullptr);

// The work drawing a kept drawing at size asks for: empty when within the
// budget, else why not. stop, when set, ends the count early (the answer is
// then empty). The count itself ends within the time one drawing may take.
QString SvgWorkTooLarge(const QByteArray& kept, QSize size, const std::atomic<bool>* stop = nullptr);
// The same, charged to budget: the budget of the drawing that follows, so
// that its time runs from this first step.
QString SvgWorkTooLarge(const QByteArray& kept, QSize size, const std::atomic<bool>* stop, MetafileBudget* budget);

// Draws the bytes of an SVG file (compressed or not) at size (invalid: its
// own size, SvgPictureSize) under the budget of one drawing: the picture
// (ARGB32 premultiplied), or null and why it was not drawn.
QImage DrawSvgPicture(const QByteArray& bytes, QSize size, QString* why, const std::atomic<bool>* stop = nullptr);
// The same from a drawing already kept to what draws it.
QImage DrawKeptSvg(const QByteArray& kept, QSize size, QString* why, const std::atomic<bool>* stop = nullptr);

// Draws a loaded drawing over image (of the drawing's size, filled) in
// strips of rows, their height following how long the last one took, so
// that stopWhy is asked every tenth of a second or so: empty to go on, else
// why to stop; whole, in one piece, after asking once. What a strip does not
// cover is never filled. Returns why it stopped, empty when the drawing is
// drawn whole.
QString RenderSvgInStrips(QSvgRenderer& renderer, QImage& image, bool whole,
                          const std::function<QString()>& stopWhy);
// Whether a kept drawing, whose work was the last counted on this thread
// (SvgWorkTooLarge), is drawn in one piece: one that strokes with dashes and
// asks for at most a twentieth of the work any drawing may take (steps and
// pixel work). Qt's dasher leaves out what lies beyond the picture it draws
// on, and along a curve it leaves out it loses the dashes' step: drawn in
// strips, a dashed curve's dashes would move by where the strips fell, which
// follows the machine's speed.
bool SvgDrawnWhole(const QByteArray& kept);

// Tests: other limits for the steps and the pixel work of one drawing (0:
// the program's own).
void SetSvgWorkLimitsForTest(double steps, double pixelWork);
// Tests and benchmarks: the pixel work the last count on this thread found.
double LastSvgPixelWork();

}  // namespace tavolin
