/*
 * Bounds and runs the background work of an import, above all the drawing of SVG images.
 * TDrawingBudget caps the pixels all of an import's drawings may take and holds a processor-time
 * group they share. TImportWork and TDrawingJob each run one function on a thread and set done_
 * under a mutex, waking waiters through a condition variable. Their callers poll in 20 ms steps,
 * pumping events and asking whether to stop. CountedThread adds each thread's processor time to a
 * global ThreadTimes. The DrawingsUnderWay and ImportWorkUnderWay counters report how many are
 * running.
 */
#include "model/ImportDrawing.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QSvgRenderer>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/PictureFile.h"
#include "platform/SvgDrawing.h"
#include "platform/metafile/MetafileBudget.h"

namespace tavolin {

// The group starts from the default metafile limits, with its processor time capped at
// kMaxImportDrawingsCpuMs.
TDrawingBudget::TDrawingBudget(qint64 limit, qint64 spent) : limit_(limit), spent_(spent) {
  MetafileLimits limits = MetafileBudgetGroup::Default();
  limits[MetafileCost::Time] = kMaxImportDrawingsCpuMs;
  // The import's own end bounds them in time on the clock.
  limits[MetafileCost::Elapsed] = std::numeric_limits<qint64>::max() / 2;
  work_ = std::make_unique<MetafileBudgetGroup>(limits);
}

TDrawingBudget::~TDrawingBudget() = default;

// Takes pixels from the budget atomically. A failed compare_exchange_weak reloads spent, so the
// check is repeated against the latest total. For example, with limit 1000 and 900 spent,
// Take(200) returns false and the total stays 900. Negative counts are refused.
bool TDrawingBudget::Take(qint64 pixels) {
  qint64 spent = spent_.load();
  do {
    if (pixels < 0 || spent + pixels > limit_) return false;
  } while (!spent_.compare_exchange_weak(spent, spent + pixels));
  return true;
}

namespace {

// The longest one drawing may take on the clock, read by each job when it starts.
std::atomic<int> g_maxMs{kMaxDrawingMs};
std::atomic<int> g_underWay{0};

QString seconds(int milliseconds) {
  // Rounds up to whole seconds. 1500 ms gives "2 seconds", 1000 ms gives "1 second", and 0 gives
  // "0 seconds".
  const int s = (milliseconds + 999) / 1000;
  return s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}

}  // namespace

void SetDrawingLimitsForTest(double steps, int milliseconds) {
  SetSvgWorkLimitsForTest(steps, steps);
  // Zero or a negative value restores kMaxDrawingMs.
  g_maxMs = milliseconds > 0 ? milliseconds : kMaxDrawingMs;
}

int DrawingsUnderWay() { return g_underWay.load(); }

QString DrawingWorkTooLarge(const QByteArray& svg, QSize size, const std::atomic<bool>* stop) {
  return SvgWorkTooLarge(svg, size, stop);
}

// ---- processor time -----------------------------------------------------------------------

namespace {

// Gives 0 when the clock cannot be read.
qint64 processorNs(clockid_t clock) {
  timespec t{};
  return clock_gettime(clock, &t) == 0 ? qint64(t.tv_sec) * 1000000000 + t.tv_nsec : 0;
}

// The processor time of threads of one kind: of those ended, and of those
// running (each with its clock and the time it had when counting began).
struct ThreadTimes {
  std::mutex mutex;
  qint64 endedNs = 0;
  std::vector<std::pair<clockid_t, qint64>> running;

  // Adds, for each running thread, the time used since counting began to the total of threads that
  // have ended.
  qint64 total() {
    std::lock_guard<std::mutex> lock(mutex);
    qint64 ns = endedNs;
    for (const auto& [clock, from] : running) ns += processorNs(clock) - from;
    return ns;
  }
};

ThreadTimes g_workTimes, g_drawingTimes;

// Counts the processor time of the thread it is made on while it lives.
class CountedThread {
 public:
  explicit CountedThread(ThreadTimes& times) : times_(times) {
    // If the thread's clock cannot be had, the thread is not counted and the destructor does
    // nothing.
    if (pthread_getcpuclockid(pthread_self(), &clock_) != 0) return;
    counted_ = true;
    std::lock_guard<std::mutex> lock(times_.mutex);
    times_.running.emplace_back(clock_, processorNs(clock_));
  }
  ~CountedThread() {
    if (!counted_) return;
    std::lock_guard<std::mutex> lock(times_.mutex);
    // The entry is found by this thread's clock id, and its time used is moved into endedNs.
    const auto at = std::find_if(times_.running.begin(), times_.running.end(),
                                 [this](const auto& r) { return r.first == clock_; });
    if (at == times_.running.end()) return;
    times_.endedNs += processorNs(clock_) - at->second;
    times_.running.erase(at);
  }
  CountedThread(const CountedThread&) = delete;
  CountedThread& operator=(const CountedThread&) = delete;

 private:
  ThreadTimes& times_;
  clockid_t clock_{};
  bool counted_ = false;
};

}  // namespace

qint64 ImportWorkProcessorNs() { return g_workTimes.total(); }
qint64 DrawingsProcessorNs() { return g_drawingTimes.total(); }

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
  // Starts at most once. A call while the thread exists or after the work is done does nothing.
  if (thread_.joinable() || Done()) return;
  // The counter goes up before the thread exists, and run lowers it again on either path.
  ++g_workUnderWay;
  try {
    // If no thread can be created, the system_error is caught and the work runs on the calling
    // thread before Start returns.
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

// Returns true once done_ is set. The predicate guards against spurious wakeups.
bool TImportWork::WaitFor(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done_; });
}

// Asks stopWhy before starting, and a reason at that point means the work never runs. After that,
// only the first reason calls Stop. The loop still waits until the work returns, since the work
// itself must notice stop_. The result is empty when the work ran to its end.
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
    const CountedThread counted(g_workTimes);
    // The work receives the stop flag and is expected to poll it.
    if (work_) work_(stop_);
  } catch (const std::exception&) {
    // Out of memory, say: the work gives what it had set.
  }
  // done_ is set even after an exception, so every waiter wakes.
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  --g_workUnderWay;
  changed_.notify_all();
}

// ---- the job ------------------------------------------------------------------------------

TDrawingJob::TDrawingJob(std::function<QByteArray(QString*)> prepare, QSize size,
                         std::shared_ptr<TDrawingBudget> budget, bool png)
    : prepare_(std::move(prepare)), size_(size), budget_(std::move(budget)), asPng_(png) {}

// Stops and joins, so the thread never outlives the members it uses.
TDrawingJob::~TDrawingJob() {
  Stop(QStringLiteral("stopped"));
  if (thread_.joinable()) thread_.join();
}

void TDrawingJob::Start() {
  // A second Start while the thread exists does nothing.
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

// The first reason wins; later calls keep it.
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

// Reports whether a stop was asked and copies its reason under the mutex.
bool TDrawingJob::stopped(QString* why) {
  if (!stop_.load()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  *why = stopWhy_;
  return true;
}

// Draws one SVG into an image, or into PNG bytes. Each check ends through finish, which publishes
// the result and wakes waiters.
void TDrawingJob::run() {
  const CountedThread counted(g_drawingTimes);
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
    // When neither an image nor PNG bytes came out and no reason was given, the reason becomes
    // "could not be drawn".
    why_ = image_.isNull() && png_.isEmpty() && why.isEmpty() ? QStringLiteral("could not be drawn") : why;
    done_ = true;
    --g_underWay;
    changed_.notify_all();
  };
  const QString outOfTime = QStringLiteral("not drawn within %1, the most one drawing may take").arg(seconds(maxMs));
  // prepare may set why itself, and an empty result ends the job with that reason or the default.
  const QByteArray svg = prepare_ ? prepare_(&why) : QByteArray();
  if (svg.isEmpty() || stopped(&why)) return finish();
  QSize size = size_;
  // With no size given, the SVG's own size is used, else 300 x 150.
  if (!size.isValid()) {
    size = SvgPictureSize(svg);
    if (!size.isValid()) size = QSize(300, 150);
  }
  constexpr int kMaxSide = 8000;
  constexpr qint64 kMaxBytes = 128LL * 1024 * 1024;
  const qint64 pixels = qint64(size.width()) * size.height();
  // A side over 8000 pixels is refused, so 8001 x 10 already fails.
  if (size.width() > kMaxSide || size.height() > kMaxSide) {
    why = QStringLiteral("larger than %1 x %1 pixels").arg(kMaxSide);
    return finish();
  }
  if (size.isEmpty()) {
    why = QStringLiteral("could not be drawn");
    return finish();
  }
  // At 4 bytes a pixel, 6000 x 6000 needs 144,000,000 bytes, over the 134,217,728 allowed, and is
  // refused. 5000 x 5000 needs 100,000,000 and passes.
  if (pixels * 4 > kMaxBytes) {
    why = QStringLiteral("%1 x %2 pixels, more than the %3 MB a drawing may take")
              .arg(size.width())
              .arg(size.height())
              .arg(kMaxBytes / (1024 * 1024));
    return finish();
  }
  // One budget from the count to the last strip, charged to the import's
  // drawings together.
  const MetafileBudgetScope together(budget_ ? budget_->Work() : nullptr);
  MetafileBudget work;
  // Tells apart a used-up shared group from this drawing's own time limit.
  const auto spent = [&] {
    if (work.spentInGroup())
      return QStringLiteral("the time the import's drawings may take together was used up");
    return QStringLiteral("not drawn within %1, the most one drawing may take")
        .arg(seconds(int(std::min<qint64>(work.limit(work.spentOn()), INT_MAX))));
  };
  // The work is estimated before any rendering; a non-empty reason ends the job.
  why = SvgWorkTooLarge(svg, size, &stop_, &work);
  if (stopped(&why) || !why.isEmpty()) return finish();
  if (!work.checkTime()) {
    why = spent();
    return finish();
  }
  QSvgRenderer renderer;
  if (!renderer.load(svg) || !renderer.isValid()) {
    why = QStringLiteral("could not be drawn");
    return finish();
  }
  // Parsing alone may use up the time allowed on the clock.
  if (clock.elapsed() > maxMs) {
    why = outOfTime;
    return finish();
  }
  // Pixels are taken only after the cheaper checks have passed.
  if (budget_ && !budget_->Take(pixels)) {
    why = QStringLiteral("the import draws at most %1 million pixels of drawings").arg(budget_->Limit() / 1000000);
    return finish();
  }
  image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  // If the image cannot be allocated, why is still empty and finish reports "could not be drawn".
  if (image.isNull()) return finish();
  image.fill(Qt::transparent);
  // The callback runs between strips and returns the first reason found: a stop, the clock, or the
  // work limit.
  why = RenderSvgInStrips(renderer, image, SvgDrawnWhole(svg), [&] {
    QString reason;
    // A stop with no reason still gets one, so the drawing is dropped.
    if (stopped(&reason)) return reason.isEmpty() ? QStringLiteral("could not be drawn") : reason;
    if (clock.elapsed() > maxMs) return outOfTime;
    return work.checkTime() ? QString() : spent();
  });
  if (!why.isEmpty()) {
    // A partly drawn image is dropped.
    image = QImage();
    return finish();
  }
  if (asPng_) {
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    // On an encoding failure the bytes are cleared. With the image also cleared, finish reports
    // "could not be drawn".
    if (!image.save(&out, "PNG")) png.clear();
    image = QImage();
  }
  finish();
}

}  // namespace tavolin
