#include "model/ImportDrawing.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <system_error>
#include <vector>

#include "platform/PictureFile.h"

namespace tavolin {

bool TDrawingBudget::Take(qint64 pixels) {
  qint64 spent = spent_.load();
  do {
    if (pixels < 0 || spent + pixels > limit_) return false;
  } while (!spent_.compare_exchange_weak(spent, spent + pixels));
  return true;
}

namespace {

std::atomic<double> g_maxSteps{kMaxDrawingSteps};
std::atomic<int> g_maxMs{kMaxDrawingMs};
std::atomic<int> g_underWay{0};

}  // namespace

void SetDrawingLimitsForTest(double steps, int milliseconds) {
  g_maxSteps = steps > 0 ? steps : kMaxDrawingSteps;
  g_maxMs = milliseconds > 0 ? milliseconds : kMaxDrawingMs;
}

int DrawingsUnderWay() { return g_underWay.load(); }

namespace {

// A paint engine that draws nothing and counts what drawing would take: the
// path segments, the stroke dashes, and for every shape filled (a stroke is
// filled as its outline, a dashed one as all its dashes at once) the rows of
// pixels it covers times the square of the outline crossings on each, which
// is how the cost of filling one shape grows.
class WorkEngine : public QPaintEngine {
 public:
  WorkEngine(QSize size, const std::atomic<bool>* stop)
      : QPaintEngine(QPaintEngine::AllFeatures), width_(size.width()), height_(size.height()), stop_(stop) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }
  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { area(r); }
  void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { area(r); }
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

 private:
  // Rows from..to, the edges crossing each and the cells they make on it.
  struct Span {
    double from, to, edges, cells;
  };

  bool over() const { return !why_.isEmpty() || (stop_ && stop_->load(std::memory_order_relaxed)); }

  // A picture: its rows once.
  void area(const QRectF& r) {
    if (over()) return;
    const QRectF d = painter()->combinedTransform().mapRect(r);
    steps_ += std::clamp(d.height(), 0.0, double(height_));
    check();
  }

  void shape(const QPainterPath& path, bool fill) {
    QPainter* p = painter();
    if (!p) return;
    const qsizetype elements = path.elementCount();
    segments_ += elements;
    if (segments_ > kMaxDrawingSegments) {
      why_ = QStringLiteral("more than %1 path segments to draw").arg(kMaxDrawingSegments);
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
      if (filled) fills.push_back({y0, y1, crossings, cells});
      if (!stroked || !strokeIt) return;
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
    if (dashes_ > kMaxDrawingDashes) {
      why_ = QStringLiteral("about %1 stroke dashes, more than the %2 a drawing may have")
                 .arg(qint64(std::min(dashes_, 1e15)))
                 .arg(kMaxDrawingDashes);
      return;
    }
    steps_ += double(elements) + rowSteps(fills) + rowSteps(strokes);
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

  void check() {
    if (why_.isEmpty() && steps_ > maxSteps_)
      why_ = QStringLiteral("too much work to draw: its shapes and stroke dashes pile up over the same pixels (more than "
                            "%1 million steps, the most a drawing may take)")
                 .arg(qint64(maxSteps_ / 1e6));
  }

  const int width_, height_;
  const std::atomic<bool>* stop_;
  const double maxSteps_ = g_maxSteps.load();
  qint64 segments_ = 0;
  double dashes_ = 0;
  double steps_ = 0;
  QString why_;
};

class WorkDevice : public QPaintDevice {
 public:
  WorkDevice(QSize size, const std::atomic<bool>* stop) : size_(size), engine_(size, stop) {}
  ~WorkDevice() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }
  const QString& tooMuch() const { return engine_.tooMuch(); }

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

QString workTooLarge(QSvgRenderer& renderer, QSize size, const std::atomic<bool>* stop) {
  WorkDevice device(size, stop);
  QPainter painter(&device);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  painter.end();
  return device.tooMuch();
}

QString seconds(int milliseconds) {
  const int s = (milliseconds + 999) / 1000;
  return s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}

}  // namespace

QString DrawingWorkTooLarge(const QByteArray& svg, QSize size, const std::atomic<bool>* stop) {
  QSvgRenderer renderer;
  if (!renderer.load(svg) || size.isEmpty()) return QString();
  return workTooLarge(renderer, size, stop);
}

// ---- other work ---------------------------------------------------------------------------

namespace {

std::atomic<int> g_workUnderWay{0};

}  // namespace

int ImportWorkUnderWay() { return g_workUnderWay.load(); }

TImportWork::TImportWork(Work work) : work_(std::move(work)) {}

TImportWork::~TImportWork() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void TImportWork::Start() {
  if (thread_.joinable() || Done()) return;
  ++g_workUnderWay;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the work is done here.
    run();
  }
}

void TImportWork::Stop() { stop_.store(true); }

bool TImportWork::Done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

bool TImportWork::WaitFor(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done_; });
}

QString TImportWork::Run(const std::function<void()>& pump, const std::function<QString()>& stopWhy) {
  QString why;
  if (stopWhy) why = stopWhy();
  if (!why.isEmpty()) return why;
  Start();
  while (!WaitFor(20)) {
    if (pump) pump();
    if (why.isEmpty() && stopWhy) {
      why = stopWhy();
      if (!why.isEmpty()) Stop();
    }
  }
  return why;
}

void TImportWork::run() {
  try {
    if (work_) work_(stop_);
  } catch (const std::exception&) {
    // Out of memory, say: the work gives what it had set.
  }
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  --g_workUnderWay;
  changed_.notify_all();
}

// ---- the job ------------------------------------------------------------------------------

TDrawingJob::TDrawingJob(std::function<QByteArray(QString*)> prepare, QSize size,
                         std::shared_ptr<TDrawingBudget> budget, bool png)
    : prepare_(std::move(prepare)), size_(size), budget_(std::move(budget)), asPng_(png) {}

TDrawingJob::~TDrawingJob() {
  Stop(QStringLiteral("stopped"));
  if (thread_.joinable()) thread_.join();
}

void TDrawingJob::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void TDrawingJob::Stop(const QString& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stop_.load()) return;
  stopWhy_ = why;
  stop_.store(true);
}

bool TDrawingJob::Done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

bool TDrawingJob::WaitFor(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done_; });
}

void TDrawingJob::Wait(const std::function<void()>& pump, const std::function<QString()>& stopWhy) {
  Start();
  while (!WaitFor(20)) {
    if (pump) pump();
    if (stopWhy) {
      if (const QString why = stopWhy(); !why.isEmpty()) Stop(why);
    }
  }
}

bool TDrawingJob::stopped(QString* why) {
  if (!stop_.load()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  *why = stopWhy_;
  return true;
}

void TDrawingJob::run() {
  ++g_underWay;
  const int maxMs = g_maxMs.load();
  QElapsedTimer clock;
  clock.start();
  QString why;
  QImage image;
  QByteArray png;
  const auto finish = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    image_ = std::move(image);
    png_ = std::move(png);
    why_ = image_.isNull() && png_.isEmpty() && why.isEmpty() ? QStringLiteral("could not be drawn") : why;
    done_ = true;
    --g_underWay;
    changed_.notify_all();
  };
  const QString outOfTime = QStringLiteral("not drawn within %1, the most one drawing may take").arg(seconds(maxMs));
  const QByteArray svg = prepare_ ? prepare_(&why) : QByteArray();
  if (svg.isEmpty() || stopped(&why)) return finish();
  QSize size = size_;
  if (!size.isValid()) {
    size = SvgPictureSize(svg);
    if (!size.isValid()) size = QSize(300, 150);
  }
  constexpr int kMaxSide = 8000;
  constexpr qint64 kMaxBytes = 128LL * 1024 * 1024;
  const qint64 pixels = qint64(size.width()) * size.height();
  if (size.width() > kMaxSide || size.height() > kMaxSide) {
    why = QStringLiteral("larger than %1 x %1 pixels").arg(kMaxSide);
    return finish();
  }
  if (size.isEmpty()) {
    why = QStringLiteral("could not be drawn");
    return finish();
  }
  if (pixels * 4 > kMaxBytes) {
    why = QStringLiteral("%1 x %2 pixels, more than the %3 MB a drawing may take")
              .arg(size.width())
              .arg(size.height())
              .arg(kMaxBytes / (1024 * 1024));
    return finish();
  }
  QSvgRenderer renderer;
  if (!renderer.load(svg) || !renderer.isValid()) {
    why = QStringLiteral("could not be drawn");
    return finish();
  }
  why = workTooLarge(renderer, size, &stop_);
  if (stopped(&why) || !why.isEmpty()) return finish();
  if (clock.elapsed() > maxMs) {
    why = outOfTime;
    return finish();
  }
  if (budget_ && !budget_->Take(pixels)) {
    why = QStringLiteral("the import draws at most %1 million pixels of drawings").arg(budget_->Limit() / 1000000);
    return finish();
  }
  image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return finish();
  image.fill(Qt::transparent);
  // Strips of rows, each drawn into its part of the picture: what a strip
  // does not cover is never filled. Their height follows how long the last
  // one took, so that a stop waits a tenth of a second or so.
  const QRectF bounds(QPointF(0, 0), QSizeF(size));
  int rows = 16;
  for (int y = 0; y < size.height();) {
    if (stopped(&why)) {
      image = QImage();
      return finish();
    }
    if (clock.elapsed() > maxMs) {
      why = outOfTime;
      image = QImage();
      return finish();
    }
    const int h = std::min(rows, size.height() - y);
    QElapsedTimer strip;
    strip.start();
    QImage part(image.scanLine(y), size.width(), h, image.bytesPerLine(), image.format());
    QPainter painter(&part);
    painter.translate(0, -y);
    renderer.render(&painter, bounds);
    painter.end();
    y += h;
    const qint64 took = std::max<qint64>(1, strip.elapsed());
    rows = int(std::clamp<qint64>(qint64(h) * 100 / took, 4, 512));
  }
  if (asPng_) {
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) png.clear();
    image = QImage();
  }
  finish();
}

}  // namespace tavolin
