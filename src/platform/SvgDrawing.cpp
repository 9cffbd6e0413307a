#include "platform/SvgDrawing.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QImageReader>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <time.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include <vector>

#include "platform/ImageAllocationLimit.h"
#include "platform/PictureFile.h"
#include "platform/metafile/MetafileBudget.h"

namespace tavolin {

namespace {

std::atomic<double> g_maxSteps{kMaxSvgSteps};
std::atomic<double> g_maxPixelWork{kMaxSvgPixelWork};
thread_local double t_lastPixelWork = 0;
thread_local double t_lastSteps = 0;
// Milliseconds of processor time the last count on this thread took: about
// what every pass over the drawing costs before a pixel is drawn (its text
// laid out, its shapes walked), which each strip pays again.
thread_local double t_lastPassMs = 0;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr const char* kXlinkNamespace = "http://www.w3.org/1999/xlink";

// A picture written into a drawing: at most this many pixels each, and
// together.
constexpr qint64 kMaxInnerPicturePixels = 16LL * 1024 * 1024;
constexpr qint64 kMaxInnerPicturesPixels = 32LL * 1024 * 1024;

QString seconds(qint64 milliseconds) {
  const qint64 s = (milliseconds + 999) / 1000;
  return s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}

}  // namespace

void SetSvgWorkLimitsForTest(double steps, double pixelWork) {
  g_maxSteps = steps > 0 ? steps : kMaxSvgSteps;
  g_maxPixelWork = pixelWork > 0 ? pixelWork : kMaxSvgPixelWork;
}

double LastSvgPixelWork() { return t_lastPixelWork; }

// ---- what is a drawing ------------------------------------------------------------------

bool IsSvgReaderFormat(const QByteArray& format) { return format.toLower().startsWith("svg"); }

bool ReaderTakesSvg(QImageReader& reader) {
  const QByteArray format = reader.format();
  if (IsSvgReaderFormat(format)) return true;
  // A reader that found no kind by name may still hand the bytes to Qt's
  // SVG reader when it reads: what that reader would take is one.
  QIODevice* device = reader.device();
  return format.isEmpty() && device && LooksLikeSvg(device->peek(4096));
}

bool LooksLikeSvg(QByteArrayView bytes) {
  // What Qt's own SVG reader takes: anything compressed, or these words in
  // its first bytes.
  const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 16));
  if (head.startsWith("\x1f\x8b")) return true;
  for (const char* word : {"<?xml", "<svg", "<!--", "<!DOCTYPE svg"})
    if (head.contains(QByteArrayView(word))) return true;
  // Markup that names <svg> near its start.
  qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return i < bytes.size() && bytes[i] == '<' && bytes.first(std::min<qsizetype>(bytes.size(), 4096)).contains("<svg");
}

QByteArray SvgText(const QByteArray& bytes, QString* why) {
  if (!bytes.startsWith("\x1f\x8b")) {
    if (bytes.size() <= kMaxSvgBytes) return bytes;
    *why = QStringLiteral("larger than %1 MB").arg(kMaxSvgBytes / (1024 * 1024));
    return QByteArray();
  }
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    *why = QStringLiteral("could not be read");
    return QByteArray();
  }
  QByteArray out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  z.avail_in = uInt(std::min<qsizetype>(bytes.size(), UINT_MAX));
  char chunk[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
    if (out.size() > kMaxSvgBytes) {
      inflateEnd(&z);
      *why = QStringLiteral("larger than %1 MB once inflated").arg(kMaxSvgBytes / (1024 * 1024));
      return QByteArray();
    }
    if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) {
    *why = QStringLiteral("could not be read");
    return QByteArray();
  }
  return out;
}

bool SvgPictureBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  return ReaderTakesSvg(reader);
}

// ---- the drawing kept to what draws it ----------------------------------------------------

namespace {

// The parts an SVG drawing draws, each counted as often as references draw
// it; more than kMaxSvgParts (a reference to itself counts as endless) gives
// kMaxSvgParts + 1.
class DrawingParts {
 public:
  // A kept element under parent (-1 for the root); returns its number.
  int add(int parent, const QString& id) {
    parts_.push_back({});
    const int n = int(parts_.size()) - 1;
    if (parent >= 0) parts_[size_t(parent)].children.push_back(n);
    if (!id.isEmpty() && !ids_.contains(id)) ids_.insert(id, n);
    return n;
  }
  void refer(int part, const QString& id) { parts_[size_t(part)].refs << id; }
  // Letters of text a part draws itself.
  void addLetters(int part, qint64 letters) { parts_[size_t(part)].letters += letters; }
  qint64 total() {
    if (parts_.empty()) return 0;
    memo_.assign(parts_.size(), -1);
    return weight(0, 0);
  }
  // The letters the drawing draws, each counted as often as references
  // draw it; asked once total() is within kMaxSvgParts (no reference loops).
  double letters() {
    if (parts_.empty()) return 0;
    lettersMemo_.assign(parts_.size(), -1);
    return letterWeight(0, 0);
  }

 private:
  struct Part {
    std::vector<int> children;
    QStringList refs;
    qint64 letters = 0;
  };
  static constexpr qint64 kOver = kMaxSvgParts + 1;
  static constexpr qint64 kVisiting = -2;
  qint64 weight(int n, int depth) {
    qint64& known = memo_[size_t(n)];
    if (known >= 0) return known;
    if (known == kVisiting || depth > 1000) return kOver;
    known = kVisiting;
    qint64 sum = 1;
    const Part& p = parts_[size_t(n)];
    for (int child : p.children) {
      if (sum >= kOver) break;
      sum += weight(child, depth + 1);
    }
    for (const QString& id : p.refs) {
      if (sum >= kOver) break;
      const auto target = ids_.constFind(id);
      if (target != ids_.constEnd()) sum += weight(target.value(), depth + 1);
    }
    memo_[size_t(n)] = std::min(sum, kOver);
    return memo_[size_t(n)];
  }
  double letterWeight(int n, int depth) {
    double& known = lettersMemo_[size_t(n)];
    if (known >= 0) return known;
    // Loops were refused by their parts.
    if (depth > 1000) return 1e15;
    known = 1e15;
    const Part& p = parts_[size_t(n)];
    double sum = double(p.letters);
    for (int child : p.children) sum += letterWeight(child, depth + 1);
    for (const QString& id : p.refs) {
      const auto target = ids_.constFind(id);
      if (target != ids_.constEnd()) sum += letterWeight(target.value(), depth + 1);
    }
    lettersMemo_[size_t(n)] = std::min(sum, 1e15);
    return lettersMemo_[size_t(n)];
  }
  std::vector<Part> parts_;
  QHash<QString, int> ids_;
  std::vector<qint64> memo_;
  std::vector<double> lettersMemo_;
};

// The ids a value refers to with url(#id).
void urlReferences(const QString& value, int part, DrawingParts& parts) {
  // Drawings are kept on the drawing threads as well.
  static thread_local const QRegularExpression url(QStringLiteral("url\\(\\s*[\"']?#([^\"')\\s]+)"));
  if (!value.contains(QLatin1String("url("))) return;
  for (auto it = url.globalMatch(value); it.hasNext();) parts.refer(part, it.next().captured(1));
}

// A picture written into a drawing (a data: address of a PNG, JPEG or GIF)
// as the PNG address the drawing keeps: decoded here within its limits by
// the reader its kind names, and written again, so that what draws the
// drawing reads a plain PNG whatever the address held. Empty when it is
// none of those or cannot be read (a browser draws nothing for it either);
// empty with *refused saying why when it is a picture too large to draw
// here, which a browser would draw: the drawing without it would be blank
// where the picture shows. *pixels grows by its pixels.
QString innerPicture(const QString& address, qint64* pixels, QString* refused) {
  static thread_local const QRegularExpression data(
      QStringLiteral("^\\s*data:image/(png|jpeg|jpg|gif)\\s*;\\s*base64\\s*,"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = data.match(address);
  if (!m.hasMatch()) return QString();
  const QByteArray bytes = QByteArray::fromBase64(address.mid(m.capturedEnd()).toLatin1());
  const QByteArray kind = m.captured(1).toLower().toLatin1();
  const QByteArray format = kind == "gif" ? "gif" : kind == "png" ? "png" : "jpeg";
  // The first bytes must be the kind the address names.
  if (PictureFormatFromData(bytes.left(16)) !=
      (format == "gif" ? PictureFormat::Gif : format == "png" ? PictureFormat::Png : PictureFormat::Jpeg))
    return QString();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return QString();
  const qint64 n = qint64(size.width()) * size.height();
  if (n > kMaxInnerPicturePixels) {
    *refused = QStringLiteral("a picture written into it of %1 x %2 pixels, more than the %3 million pixels such a "
                              "picture may have")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(kMaxInnerPicturePixels / (1024 * 1024));
    return QString();
  }
  if (*pixels + n > kMaxInnerPicturesPixels) {
    *refused = QStringLiteral("pictures written into it of more than %1 million pixels together")
                   .arg(kMaxInnerPicturesPixels / (1024 * 1024));
    return QString();
  }
  const ScopedImageAllocationLimit limit(int(kMaxInnerPicturePixels * 4 / (1024 * 1024)) + 1);
  QImage image;
  if (!reader.read(&image) || image.isNull() || qint64(image.width()) * image.height() > n) return QString();
  *pixels += n;
  QByteArray png;
  if (!EncodePng(image, &png)) return QString();
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

template <typename Markup>
QByteArray drawingOnly(const Markup& markup, QString* why, const std::atomic<bool>* stop, QStringList* unread) {
  static const QSet<QString> kept = {
      "svg",      "g",        "defs",     "symbol", "use",     "path",           "rect",           "circle",
      "ellipse",  "line",     "polyline", "polygon", "text",   "tspan",          "textPath",       "title",
      "desc",     "switch",   "a",        "stop",   "linearGradient", "radialGradient", "clipPath", "mask",
      "pattern",  "marker",   "image"};
  QXmlStreamReader in(markup);
  in.setNamespaceProcessing(true);
  QByteArray out;
  QXmlStreamWriter writer(&out);
  int skipping = 0, depth = 0, elements = 0;
  bool rooted = false;
  qint64 innerPixels = 0;
  DrawingParts parts;
  std::vector<int> open;
  // Kept text elements open, innermost last.
  int inText = 0;
  std::vector<bool> openText;
  for (unsigned tokens = 0; !in.atEnd(); ++tokens) {
    if (stop && tokens % 1024 == 0 && stop->load(std::memory_order_relaxed)) {
      *why = QStringLiteral("stopped");
      return QByteArray();
    }
    const QXmlStreamReader::TokenType token = in.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      const QString name = in.name().toString();
      const bool svgNamespace = in.namespaceUri() == QLatin1String(kSvgNamespace);
      if (skipping || !svgNamespace || !kept.contains(name) || ++elements > 20000 || depth > 200 ||
          (depth == 1 && name != QLatin1String("svg"))) {
        ++skipping;
        continue;
      }
      const bool picture = name == QLatin1String("image");
      // A picture is kept only with what it shows written into it.
      QString shown;
      if (picture) {
        QString refused;
        for (const QXmlStreamAttribute& a : in.attributes()) {
          if (a.name() != QLatin1String("href")) continue;
          const QString address = a.value().toString().trimmed();
          shown = innerPicture(address, &innerPixels, &refused);
          // A picture by its address is never read: named, for the reader
          // to tell.
          if (unread && shown.isEmpty() && refused.isEmpty() && !address.isEmpty() &&
              !address.startsWith(QLatin1Char('#')) && !address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) &&
              unread->size() < 20 && !unread->contains(address.left(300)))
            *unread << address.left(300);
        }
        if (!refused.isEmpty()) {
          *why = refused;
          return QByteArray();
        }
        if (shown.isEmpty()) {
          ++skipping;
          continue;
        }
      }
      if (depth == 1) {
        rooted = true;
        writer.writeStartElement(QStringLiteral("svg"));
        writer.writeDefaultNamespace(QLatin1String(kSvgNamespace));
        writer.writeNamespace(QLatin1String(kXlinkNamespace), QStringLiteral("xlink"));
      } else {
        writer.writeStartElement(name);
      }
      const int part = parts.add(open.empty() ? -1 : open.back(), in.attributes().value(QLatin1String("id")).toString());
      open.push_back(part);
      const bool text = name == QLatin1String("text") || name == QLatin1String("tspan") || name == QLatin1String("textPath");
      openText.push_back(text);
      if (text) ++inText;
      for (const QXmlStreamAttribute& a : in.attributes()) {
        const QString local = a.name().toString();
        if (!a.namespaceUri().isEmpty() && local != QLatin1String("href")) continue;
        if (local.startsWith(QLatin1String("on"), Qt::CaseInsensitive)) continue;
        const QString value = a.value().toString();
        // References stay inside the drawing; a picture's is a picture
        // written into it.
        if (local == QLatin1String("href")) {
          if (picture) {
            writer.writeAttribute(QLatin1String(kXlinkNamespace), QStringLiteral("href"), shown);
            shown.clear();
          } else if (value.startsWith(QLatin1Char('#'))) {
            writer.writeAttribute(QLatin1String(kXlinkNamespace), QStringLiteral("href"), value);
            parts.refer(part, value.mid(1));
          }
          continue;
        }
        if (value.contains(QLatin1String("url(")) && !value.contains(QLatin1String("url(#")) &&
            !value.contains(QLatin1String("url(\"#")) && !value.contains(QLatin1String("url('#")))
          continue;
        urlReferences(value, part, parts);
        writer.writeAttribute(local, value);
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
      if (skipping) {
        --skipping;
        continue;
      }
      writer.writeEndElement();
      if (!open.empty()) open.pop_back();
      if (!openText.empty()) {
        if (openText.back()) --inText;
        openText.pop_back();
      }
    } else if (token == QXmlStreamReader::Characters && !skipping && depth > 0) {
      if (inText > 0 && !open.empty()) {
        qint64 letters = 0;
        for (const QChar ch : in.text())
          if (!ch.isSpace()) ++letters;
        parts.addLetters(open.back(), letters);
      }
      writer.writeCharacters(in.text().toString());
    }
  }
  if (in.hasError() || !rooted) {
    *why = QStringLiteral("could not be read");
    return QByteArray();
  }
  if (parts.total() > kMaxSvgParts) {
    *why = QStringLiteral("more than %1 parts to draw once its references are followed").arg(kMaxSvgParts);
    return QByteArray();
  }
  // Every letter is shaped, and outlined through the faces that hold it,
  // each time the drawing is drawn: counted here, before any of it is.
  if (const double letters = parts.letters(); letters > double(kMaxSvgLetters)) {
    *why = QStringLiteral("about %1 letters of text to draw once its references are followed, more than the %2 a "
                          "drawing may have")
               .arg(qint64(letters))
               .arg(kMaxSvgLetters);
    return QByteArray();
  }
  return out;
}

}  // namespace

QByteArray SvgDrawingOnly(const QByteArray& markup, QString* why, const std::atomic<bool>* stop,
                          QStringList* unread) {
  return drawingOnly(markup, why, stop, unread);
}

QByteArray SvgDrawingOnly(const QString& markup, QString* why, const std::atomic<bool>* stop, QStringList* unread) {
  return drawingOnly(markup, why, stop, unread);
}

// ---- the work a drawing asks for -----------------------------------------------------------

namespace {

// A paint engine that draws nothing and counts what drawing would take: the
// path segments, the stroke dashes, for every shape filled (a stroke is
// filled as its outline, a dashed one as all its dashes at once) the rows of
// pixels it covers times the square of the outline crossings on each, which
// is how the cost of filling one shape grows, and the pixels it covers,
// weighed by what paints them. The drawing's budget is charged the path
// work as it goes, so that the count ends within the drawing's time.
class WorkEngine : public QPaintEngine {
 public:
  WorkEngine(QSize size, const std::atomic<bool>* stop, MetafileBudget* budget)
      : QPaintEngine(QPaintEngine::AllFeatures), width_(size.width()), height_(size.height()), stop_(stop),
        budget_(budget) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }
  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { picture(r); }
  void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { picture(r); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count <= 0 || over()) return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    if (mode != PolylineMode) path.closeSubpath();
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    shape(path, mode != PolylineMode);
  }
  void drawPath(const QPainterPath& path) override {
    if (!over()) shape(path, true);
  }

  // Empty while within the budget.
  const QString& tooMuch() const { return why_; }
  double pixelWork() const { return pixelWork_; }
  double steps() const { return steps_; }

 private:
  // Rows from..to, the edges crossing each and the cells they make on it.
  struct Span {
    double from, to, edges, cells;
  };

  bool over() const { return !why_.isEmpty() || (stop_ && stop_->load(std::memory_order_relaxed)); }

  // A pixel's length of a slanted edge beyond the picture costs about as
  // much as a hundred steps (some hundreds of nanoseconds).
  static constexpr double kStepsPerOutsidePixel = 100;

  QRectF device() const { return QRectF(0, 0, width_, height_); }

  // What painting one pixel with a brush costs, a plain colour's cost 1
  // (about a nanosecond): every gradient pixel is worked out on its own.
  static double paintCost(const QBrush& brush) {
    switch (brush.style()) {
      case Qt::SolidPattern: return 1;
      case Qt::LinearGradientPattern: return 2;
      case Qt::RadialGradientPattern:
      case Qt::ConicalGradientPattern: return 4;
      case Qt::TexturePattern: return 4;
      default: return 2;
    }
  }

  // A picture: its rows once, and its pixels.
  void picture(const QRectF& r) {
    if (over()) return;
    const QRectF d = painter()->combinedTransform().mapRect(r);
    steps_ += std::clamp(d.height(), 0.0, double(height_));
    pixelWork_ += 4.0 * double(MetafileBudget::Area(d.intersected(device())));
    check();
  }

  void shape(const QPainterPath& path, bool fill) {
    QPainter* p = painter();
    if (!p) return;
    const qsizetype elements = path.elementCount();
    segments_ += elements;
    if (segments_ > kMaxSvgSegments) {
      why_ = QStringLiteral("more than %1 path segments to draw").arg(kMaxSvgSegments);
      return;
    }
    if (budget_ && !budget_->charge(MetafileCost::Points, elements + 1)) {
      why_ = budgetSpent();
      return;
    }
    const QTransform t = p->combinedTransform();
    const QPen pen = p->pen();
    const bool filled = fill && p->brush().style() != Qt::NoBrush;
    const bool stroked = pen.style() != Qt::NoPen && pen.brush().style() != Qt::NoBrush;
    if (!filled && !stroked) return;
    // How much wider a length draws on the device.
    const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    double penWidth = pen.widthF();
    const double deviceWidth = pen.isCosmetic() ? std::max(penWidth, 1.0) : std::max(penWidth * scale, 1.0);
    // A dashed stroke: the pattern's length where its path is measured.
    double pattern = 0;
    qsizetype dashesPerPattern = 0;
    bool dashed = stroked && pen.style() != Qt::SolidLine;
    if (dashed) {
      const QList<qreal> dashes = pen.dashPattern();
      for (qsizetype i = 0; i < std::min<qsizetype>(dashes.size(), 32); ++i) pattern += std::max(dashes[i], 0.0);
      pattern *= penWidth > 0 ? penWidth : 1;
      dashesPerPattern = std::max<qsizetype>(1, std::min<qsizetype>(dashes.size(), 32) / 2);
      // Nothing of it is drawn.
      if (!(pattern > 1e-9)) {
        dashed = false;
        if (!filled) return;
      }
      // Dashes far wider than the picture (each an outline bent around
      // curves much smaller than its width) take minutes, a few of them.
      const double widest = 4.0 * std::max({width_, height_, 64});
      if (dashed && deviceWidth > widest) {
        why_ = QStringLiteral("stroke dashes %1 pixels wide, more than %2 (four times the picture's size)")
                   .arg(qint64(std::min(deviceWidth, 1e15)))
                   .arg(qint64(widest));
        return;
      }
    }
    std::vector<Span> fills, strokes;
    double strokeLength = 0;  // on the device
    double outsideLength = 0;  // of slanted edges, beyond the picture
    const auto clampX = [this](double x) { return std::clamp(x, -1.0, double(width_) + 1); };
    const auto clampY = [this](double y) { return std::clamp(y, -1.0, double(height_) + 1); };
    // One edge of the shape (its points, and its length where dashes are
    // measured); the edge a fill adds to close a shape is not stroked.
    const auto edge = [&](const QPointF* from, int count, double measured, bool strokeIt) {
      double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
      for (int i = 0; i < count; ++i) {
        const QPointF d = t.map(from[i]);
        x0 = std::min(x0, d.x()), x1 = std::max(x1, d.x());
        y0 = std::min(y0, d.y()), y1 = std::max(y1, d.y());
      }
      if (!std::isfinite(x0 + x1 + y0 + y1)) return;
      const double crossings = count > 2 ? 2 : 1;
      // A shallow edge makes a cell in every column it crosses on a row.
      const double dx = clampX(x1) - clampX(x0), dy = clampY(y1) - clampY(y0);
      const double cells = crossings * std::max(1.0, dy < 1 ? dx : dx / dy);
      // A slanted edge is walked along all its length, beyond the picture
      // too (one upright or level is cut to the picture at once): the
      // length outside, once for a fill and for each side of a stroke.
      if (x1 - x0 >= 1 && y1 - y0 >= 1) {
        const double outside = std::max(0.0, std::min(std::hypot(x1 - x0, y1 - y0), 1e15) - std::hypot(dx, dy));
        outsideLength += outside * ((filled ? 1 : 0) + (stroked && strokeIt ? 2 : 0));
      }
      if (filled) fills.push_back({y0, y1, crossings, cells});
      if (!stroked || !strokeIt) return;
      strokeLength += std::hypot(dx, dy);
      const double top = y0 - deviceWidth / 2, bottom = y1 + deviceWidth / 2;
      strokes.push_back({top, bottom, 2 * crossings, 2 * cells});
      if (!dashed || !(measured > 0)) return;
      // Every dash ends in two edges across the stroke's width, all of
      // them filled at once.
      const double dashes = std::ceil(measured / pattern) * double(dashesPerPattern);
      dashes_ += dashes;
      const double ends = 2 * dashes * std::min(1.0, deviceWidth / std::max(1.0, bottom - top));
      strokes.push_back({top, bottom, ends, ends});
    };
    const auto length = [&](const QPointF& a, const QPointF& b) {
      return pen.isCosmetic() ? QLineF(t.map(a), t.map(b)).length() : QLineF(a, b).length();
    };
    QPointF start, at;
    bool open = false;
    for (qsizetype i = 0; i < elements; ++i) {
      // One path may hold two million segments: a stop is looked for within.
      if (i % 4096 == 4095 && stop_ && stop_->load(std::memory_order_relaxed)) return;
      const QPainterPath::Element e = path.elementAt(i);
      if (e.isMoveTo()) {
        if (open && filled && at != start) {
          const QPointF closing[2] = {at, start};
          edge(closing, 2, 0, false);
        }
        start = at = e;
        open = true;
      } else if (e.isLineTo()) {
        const QPointF line[2] = {at, e};
        edge(line, 2, length(at, e), true);
        at = e;
      } else if (e.isCurveTo() && i + 2 < elements) {
        const QPointF curve[4] = {at, e, path.elementAt(i + 1), path.elementAt(i + 2)};
        edge(curve, 4, length(curve[0], curve[1]) + length(curve[1], curve[2]) + length(curve[2], curve[3]), true);
        at = curve[3];
        i += 2;
      }
    }
    if (open && filled && at != start) {
      const QPointF closing[2] = {at, start};
      edge(closing, 2, 0, false);
    }
    if (dashes_ > kMaxSvgDashes) {
      why_ = QStringLiteral("about %1 stroke dashes, more than the %2 a drawing may have")
                 .arg(qint64(std::min(dashes_, 1e15)))
                 .arg(kMaxSvgDashes);
      return;
    }
    steps_ += double(elements) + rowSteps(fills) + rowSteps(strokes) + kStepsPerOutsidePixel * outsideLength;
    // The pixels painted: a fill's box on the picture, a stroke's box or
    // its length times its width, whichever is less.
    const QRectF box = t.mapRect(path.controlPointRect());
    if (filled) pixelWork_ += paintCost(p->brush()) * double(MetafileBudget::Area(box.intersected(device())));
    if (stroked) {
      const double w = deviceWidth / 2;
      const double covered = double(MetafileBudget::Area(box.adjusted(-w, -w, w, w).intersected(device())));
      pixelWork_ += paintCost(pen.brush()) * std::min(covered, strokeLength * std::max(1.0, deviceWidth) + 1);
    }
    check();
  }

  // Over one shape, row by row: the square of the edges crossing the row
  // (each is sorted among the others) and the cells they make on it.
  double rowSteps(std::vector<Span>& spans) const {
    if (spans.empty()) return 0;
    struct Change {
      double y, edges, cells;
      bool operator<(const Change& o) const { return y < o.y; }
    };
    std::vector<Change> changes;
    changes.reserve(spans.size() * 2);
    for (const Span& s : spans) {
      const double from = std::max(0.0, std::floor(s.from)), to = std::min(double(height_), std::floor(s.to) + 1);
      if (to <= from) continue;
      changes.push_back({from, s.edges, s.cells});
      changes.push_back({to, -s.edges, -s.cells});
    }
    std::sort(changes.begin(), changes.end());
    double steps = 0, edges = 0, cells = 0, row = 0;
    for (const Change& c : changes) {
      if (c.y > row) steps += (edges * edges + cells) * (c.y - row);
      row = c.y;
      edges = std::max(0.0, edges + c.edges);
      cells = std::max(0.0, cells + c.cells);
    }
    return steps;
  }

  QString budgetSpent() const {
    if (budget_->spentInGroup())
      return QStringLiteral("the work the page's pictures may take together was used up");
    const MetafileCost kind = budget_->spentOn();
    if (kind == MetafileCost::Time || kind == MetafileCost::Elapsed)
      return QStringLiteral("not counted within %1, the most one drawing may take").arg(seconds(budget_->limit(kind)));
    return QStringLiteral("more path work than a drawing may take");
  }

  void check() {
    if (!why_.isEmpty()) return;
    if (steps_ > maxSteps_)
      why_ = QStringLiteral("too much work to draw: its shapes and stroke dashes pile up over the same pixels (more than "
                            "%1 million steps, the most a drawing may take)")
                 .arg(qint64(maxSteps_ / 1e6));
    else if (pixelWork_ > maxPixelWork_)
      why_ = QStringLiteral("too much work to draw: its fills and strokes paint more than %1 million pixels' work, "
                            "gradients counting several times (the most a drawing may take)")
                 .arg(qint64(maxPixelWork_ / 1e6));
  }

  const int width_, height_;
  const std::atomic<bool>* stop_;
  MetafileBudget* budget_;
  const double maxSteps_ = g_maxSteps.load();
  const double maxPixelWork_ = g_maxPixelWork.load();
  qint64 segments_ = 0;
  double dashes_ = 0;
  double steps_ = 0;
  double pixelWork_ = 0;
  QString why_;
};

class WorkDevice : public QPaintDevice {
 public:
  WorkDevice(QSize size, const std::atomic<bool>* stop, MetafileBudget* budget)
      : size_(size), engine_(size, stop, budget) {}
  ~WorkDevice() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }
  const WorkEngine& engine() const { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    // Text is laid out as on the picture it stands for.
    static const int dpiX = QImage(1, 1, QImage::Format_ARGB32_Premultiplied).logicalDpiX();
    static const int dpiY = QImage(1, 1, QImage::Format_ARGB32_Premultiplied).logicalDpiY();
    switch (m) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return int(std::lround(size_.width() * 25.4 / dpiX));
      case PdmHeightMM:
        return int(std::lround(size_.height() * 25.4 / dpiY));
      case PdmNumColors:
        return INT_MAX;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmPhysicalDpiX:
        return dpiX;
      case PdmDpiY:
      case PdmPhysicalDpiY:
        return dpiY;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  QSize size_;
  mutable WorkEngine engine_;
};

QString workTooLarge(QSvgRenderer& renderer, QSize size, const std::atomic<bool>* stop, MetafileBudget* budget) {
  const double from = threadCpuMs();
  WorkDevice device(size, stop, budget);
  QPainter painter(&device);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  painter.end();
  t_lastPassMs = std::max(0.0, threadCpuMs() - from);
  t_lastPixelWork = device.engine().pixelWork();
  t_lastSteps = device.engine().steps();
  return device.engine().tooMuch();
}

// Why a drawing of that size is not drawn; empty when it may be.
QString sizeRefused(QSize size) {
  if (size.width() > kMaxSvgSide || size.height() > kMaxSvgSide)
    return QStringLiteral("larger than %1 x %1 pixels").arg(kMaxSvgSide);
  if (size.isEmpty()) return QStringLiteral("could not be drawn");
  if (qint64(size.width()) * size.height() > kMaxSvgPixels)
    return QStringLiteral("%1 x %2 pixels, more than the %3 MB a drawing may take")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxSvgPixels * 4 / (1024 * 1024));
  return QString();
}

// Loads the drawing into the renderer: at most kMaxSvgParts parts, read
// whole (a reader that ends early leaves Qt's parser waiting for more).
bool loadDrawing(QSvgRenderer& renderer, const QByteArray& kept, const std::atomic<bool>* stop) {
  return renderer.load(kept) && !(stop && stop->load());
}

}  // namespace

QString SvgWorkTooLarge(const QByteArray& kept, QSize size, const std::atomic<bool>* stop) {
  MetafileBudget budget;
  return SvgWorkTooLarge(kept, size, stop, &budget);
}

QString SvgWorkTooLarge(const QByteArray& kept, QSize size, const std::atomic<bool>* stop, MetafileBudget* budget) {
  QSvgRenderer renderer;
  if (!loadDrawing(renderer, kept, stop) || size.isEmpty()) return QString();
  return workTooLarge(renderer, size, stop, budget);
}

QImage DrawKeptSvg(const QByteArray& kept, QSize size, QString* why, const std::atomic<bool>* stop) {
  QString reason;
  const auto failed = [&](const QString& text) {
    if (why) *why = text;
    return QImage();
  };
  if (!size.isValid()) {
    size = SvgPictureSize(kept);
    if (!size.isValid()) size = QSize(300, 150);
  }
  if (const QString refused = sizeRefused(size); !refused.isEmpty()) return failed(refused);
  QSvgRenderer renderer;
  if (!loadDrawing(renderer, kept, stop) || !renderer.isValid())
    return failed(stop && stop->load() ? QStringLiteral("stopped") : QStringLiteral("could not be drawn"));
  // One drawing's budget, charged to the groups open on this thread (the
  // page's pictures) as well.
  MetafileBudget budget;
  reason = workTooLarge(renderer, size, stop, &budget);
  if (stop && stop->load()) return failed(QStringLiteral("stopped"));
  if (!reason.isEmpty()) return failed(reason);
  // Judged above against the drawing's own limit; the groups are charged
  // what it will do.
  const double work = std::min(t_lastPixelWork, double(budget.limit(MetafileCost::Pixels)));
  if (!budget.charge(MetafileCost::Pixels, qint64(work)) ||
      !budget.charge(MetafileCost::Decoded, qint64(size.width()) * size.height()))
    return failed(budget.spentInGroup()
                      ? QStringLiteral("the work the page's pictures may take together was used up")
                      : QStringLiteral("too much work to draw"));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return failed(QStringLiteral("no memory to draw it"));
  image.fill(Qt::transparent);
  const QString stopped = RenderSvgInStrips(renderer, image, SvgDrawnWhole(kept), [&] {
    if (stop && stop->load()) return QStringLiteral("stopped");
    if (budget.checkTime()) return QString();
    const MetafileCost kind = budget.spentOn();
    return budget.spentInGroup() ? QStringLiteral("the time the page's pictures may take together was used up")
                                 : QStringLiteral("not drawn within %1, the most one drawing may take")
                                       .arg(seconds(budget.limit(kind)));
  });
  if (!stopped.isEmpty()) return failed(stopped);
  if (why) why->clear();
  return image;
}

bool SvgDrawnWhole(const QByteArray& kept) {
  return t_lastPixelWork <= kMaxSvgPixelWork / 20 && t_lastSteps <= kMaxSvgSteps / 20 &&
         QLatin1StringView(kept).contains(QLatin1StringView("stroke-dasharray"), Qt::CaseInsensitive);
}

QString RenderSvgInStrips(QSvgRenderer& renderer, QImage& image, bool whole,
                          const std::function<QString()>& stopWhy) {
  const QRectF bounds(QPointF(0, 0), QSizeF(image.size()));
  int rows = whole ? image.height() : 16;
  // A strip takes a tenth of a second, or four passes over the drawing
  // where one pass is long (much text): strips of a few rows would each pay
  // the whole pass again. At most a second, so that the budget, asked
  // between strips, still ends the drawing near its limit.
  const double target = std::clamp(4 * t_lastPassMs, 100.0, 1000.0);
  for (int y = 0; y < image.height();) {
    if (QString why = stopWhy(); !why.isEmpty()) return why;
    const int h = std::min(rows, image.height() - y);
    QElapsedTimer strip;
    strip.start();
    QImage part(image.scanLine(y), image.width(), h, image.bytesPerLine(), image.format());
    QPainter painter(&part);
    painter.translate(0, -y);
    renderer.render(&painter, bounds);
    painter.end();
    y += h;
    const double took = std::max<double>(1, double(strip.elapsed()));
    rows = int(std::clamp<double>(h * target / took, 4, std::max(4, image.height())));
  }
  return QString();
}

QImage DrawSvgPicture(const QByteArray& bytes, QSize size, QString* why, const std::atomic<bool>* stop) {
  QString reason;
  const QByteArray text = SvgText(bytes, &reason);
  const QByteArray kept = text.isEmpty() ? QByteArray() : SvgDrawingOnly(text, &reason, stop);
  if (kept.isEmpty()) {
    if (why) *why = reason.isEmpty() ? QStringLiteral("could not be read") : reason;
    return QImage();
  }
  return DrawKeptSvg(kept, size, why, stop);
}

}  // namespace tavolin
