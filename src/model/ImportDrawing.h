#pragma once
// The drawings a page import draws itself (SVG pictures given to its browser,
// drawings and SVG pictures written into a page) are drawn on a thread of
// their own, so that the window keeps answering, and in strips of rows, so
// that the import's end and its Cancel stop one between two strips. Before
// any pixel is drawn the work a drawing asks for is counted as for every
// drawing of the program (SvgDrawing: stroke dashes, path segments, outlines
// crossing the same rows, the pixels its fills and strokes paint): a drawing
// past that budget, or past its own time, is not drawn, and why says so.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tavolin {

// The longest one drawing is drawn before it is given up.
constexpr int kMaxDrawingMs = 10000;

// Tests: other limits for the work (steps and pixel work, SvgDrawing) and
// the time of one drawing (0: the program's own); how many drawings are
// being drawn now.
void SetDrawingLimitsForTest(double steps, int milliseconds);
int DrawingsUnderWay();

class MetafileBudgetGroup;

// The processor time all drawings of one import take together, counts
// included: the rest of the import's minute is left to its words.
constexpr int kMaxImportDrawingsCpuMs = 20000;

// The pixels all drawings of one import draw together, and the work they
// do (a budget group their drawings charge); shared by the threads that
// draw them.
class TDrawingBudget {
 public:
  explicit TDrawingBudget(qint64 limit, qint64 spent = 0);
  ~TDrawingBudget();
  // Takes pixels when they fit.
  bool Take(qint64 pixels);
  qint64 Spent() const { return spent_.load(); }
  qint64 Limit() const { return limit_; }
  MetafileBudgetGroup* Work() const { return work_.get(); }

 private:
  const qint64 limit_;
  std::atomic<qint64> spent_;
  std::unique_ptr<MetafileBudgetGroup> work_;
};

// The work a drawing (an SVG document kept to what draws it) asks for when
// drawn at size (SvgWorkTooLarge): empty when within the budget, else why
// not. stop, when set, ends the count early (the answer is then empty).
QString DrawingWorkTooLarge(const QByteArray& svg, QSize size, const std::atomic<bool>* stop = nullptr);

// Other work of one import (the check that keeps an SVG file as a picture,
// the decoding of a picture) on a thread of its own, so that the window
// keeps answering while it runs; stop tells it to end where it looks.
class TImportWork {
 public:
  using Work = std::function<void(const std::atomic<bool>& stop)>;
  explicit TImportWork(Work work);
  // Stops the work and waits for its thread.
  ~TImportWork();
  TImportWork(const TImportWork&) = delete;
  TImportWork& operator=(const TImportWork&) = delete;

  void Start();
  void Stop();
  bool Done() const;
  // Waits up to milliseconds; true once done.
  bool WaitFor(int milliseconds);
  // Starts the work and waits for its end, calling pump between short
  // waits; once stopWhy gives a reason the work is told to stop (its thread
  // is still waited for, the window answering). Returns that reason, empty
  // when the work ran to its end.
  QString Run(const std::function<void()>& pump, const std::function<QString()>& stopWhy);

 private:
  void run();

  Work work_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  bool done_ = false;
};

// Tests: how many pieces of import work are running now.
int ImportWorkUnderWay();
// Tests: the processor time, in nanoseconds, that pieces of import work
// (TImportWork) and drawings (TDrawingJob) have used so far, those under way
// included: what they did, however busy the machine.
qint64 ImportWorkProcessorNs();
qint64 DrawingsProcessorNs();

// One drawing on a thread of its own.
class TDrawingJob {
 public:
  // prepare runs on the job's thread and gives the drawing kept to what
  // draws it (or nothing, and why). size: the size to draw it at; an invalid
  // size draws it at its own. png: the picture is given as PNG bytes.
  TDrawingJob(std::function<QByteArray(QString* why)> prepare, QSize size, std::shared_ptr<TDrawingBudget> budget,
              bool png);
  // Stops the drawing and waits for its thread (at most the strip it draws).
  ~TDrawingJob();
  TDrawingJob(const TDrawingJob&) = delete;
  TDrawingJob& operator=(const TDrawingJob&) = delete;

  void Start();
  // The drawing stops before its next strip and gives why. Any thread.
  void Stop(const QString& why);
  bool Done() const;
  // Waits up to milliseconds; true once done.
  bool WaitFor(int milliseconds);
  // Once done: the picture (or its PNG bytes), or none and why.
  const QImage& Image() const { return image_; }
  const QByteArray& Png() const { return png_; }
  const QString& Why() const { return why_; }

  // Waits for a started job, calling pump between short waits; stopWhy says
  // why to stop it ("" to go on).
  void Wait(const std::function<void()>& pump, const std::function<QString()>& stopWhy);

 private:
  void run();
  bool stopped(QString* why);

  std::function<QByteArray(QString*)> prepare_;
  QSize size_;
  std::shared_ptr<TDrawingBudget> budget_;
  bool asPng_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  QString stopWhy_;
  bool done_ = false;
  QImage image_;
  QByteArray png_;
  QString why_;
};

}  // namespace tavolin
