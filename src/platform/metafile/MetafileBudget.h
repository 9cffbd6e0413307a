#pragma once
// What one drawing of a metafile may cost. Metafiles come from files,
// documents and the clipboard, and a small one can ask for hours of work or
// gigabytes of memory: every record handler charges what it is about to do
// before it does it, and once any limit is passed the drawing stops. What is
// drawn so far stays, and the picture is still shown, printed and
// published.

#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

class QRectF;

namespace tavolin {

enum class MetafileCost {
  Records,  // records read
  Points,   // points and path elements given to the painter, and each painter call
  Pixels,   // the painter's pixel work, about a nanosecond a unit: device pixels filled, copied or
            // written over (clipped to the target), edges turned into spans, strokes by length and width
  Decoded,  // bitmap and brush pixels decoded, charged before decoding
  Bytes,    // bytes held at once by the drawing's objects (patterns, regions)
  Clips,    // rectangles and path elements of clipping regions set, combined or moved
  Texts,    // pieces of text drawn
  Fonts,    // fonts made (each face, size and style once)
  Glyphs,   // glyphs the font engine makes: each new glyph (a character or glyph number of one face,
            // size, style and turn) once, by the bytes of the picture the engine keeps of it
  // Measured, not charged: what the units leave out (work no one foresaw,
  // a slow disk, a busy machine) still ends the drawing. Read where the
  // units are charged, every few charges and at each font.
  Time,     // milliseconds of processor time of the drawing's thread (a group: its drawings' sum)
  Elapsed,  // milliseconds since the drawing's first charge (a group: since its first drawing's)
};
inline constexpr int kMetafileCostKinds = 11;

struct MetafileLimits {
  std::array<qint64, kMetafileCostKinds> max{};

  qint64& operator[](MetafileCost k) { return max[size_t(k)]; }
  qint64 operator[](MetafileCost k) const { return max[size_t(k)]; }

  // The limits of a drawing on screen, in print or in a published picture:
  // a hostile picture ends in seconds and well under a gigabyte.
  static MetafileLimits Default();
};

class MetafileBudgetGroup;

class MetafileBudget {
 public:
  // Both charge the groups of the scopes open on this thread as well
  // (MetafileBudgetScope).
  MetafileBudget();
  explicit MetafileBudget(const MetafileLimits& limits);
  // What it still holds is given back to its groups.
  ~MetafileBudget();
  MetafileBudget(const MetafileBudget&) = delete;
  MetafileBudget& operator=(const MetafileBudget&) = delete;

  // Adds the cost of work about to be done; false when it passes its
  // limit, and from then on for every charge: the caller skips the work
  // and the drawing stops. Negative amounts count as none.
  bool charge(MetafileCost kind, qint64 amount);
  // Charges work whose result is kept and reused, a glyph the font engine
  // makes and caches: each item whose key is new to this drawing is charged
  // to it, and to each group only when new to that group on this thread (the
  // engine keeps what it made for every drawing of the thread). False as
  // charge(); keys of a refused charge count as seen.
  struct Once {
    quint64 key;
    qint64 amount;
  };
  bool chargeOnce(MetafileCost kind, std::span<const Once> items);
  // Gives back what is no longer held (Bytes of an object deleted).
  void release(MetafileCost kind, qint64 amount);
  // Gives back all Bytes still held (the drawing has ended).
  void releaseHeld();

  bool spent() const { return spent_; }
  // Reads the clocks now: false when the drawing has run out of time
  // (Time or Elapsed), as charge().
  bool checkTime();
  // Whether a group it charges refused (the limit passed was the group's).
  bool spentInGroup() const { return spentInGroup_; }
  // The kind whose limit was passed first (meaningful when spent()).
  MetafileCost spentOn() const { return spentOn_; }
  qint64 used(MetafileCost kind) const { return used_[size_t(kind)]; }
  qint64 limit(MetafileCost kind) const { return limits_[kind]; }

  // Whole device pixels of a rectangle, at least 1 for anything not empty;
  // a rectangle of no finite size counts as huge.
  static qint64 Area(const QRectF& device);

 private:
  bool chargeOwn(MetafileCost kind, qint64 amount);
  bool chargeGroup(size_t k, MetafileCost kind, qint64 amount);
  bool spendOn(MetafileCost kind, bool inGroup);
  bool clockDue(MetafileCost kind);

  MetafileLimits limits_;
  std::array<qint64, kMetafileCostKinds> used_{};
  std::unordered_set<quint64> once_;  // keys of chargeOnce seen
  bool spent_ = false, spentInGroup_ = false;
  MetafileCost spentOn_ = MetafileCost::Records;
  std::vector<MetafileBudgetGroup*> groups_;
  qint64 heldInGroups_ = 0;  // Bytes the groups were charged
  // The clocks: processor time of the thread last read on and when, wall
  // time at the first charge (nanoseconds); charges since the last reading.
  bool started_ = false;
  const void* thread_ = nullptr;
  qint64 cpuMark_ = 0, cpuNs_ = 0, wallStart_ = 0;
  int sinceCheck_ = 0;
};

// Why a budget stopped the drawing it was given, in the export's words
// (empty when it did not).
QString MetafileBudgetWhy(const MetafileBudget& budget);

// Work shared by many drawings: the metafiles of one page's export, or of
// one drawing of a text box's document. Each drawing keeps its budget and
// charges the group's too, so that many pictures together end in bounded
// time and memory; Bytes are what the drawings hold at once. Drawings on
// several threads may charge one group.
class MetafileBudgetGroup {
 public:
  MetafileBudgetGroup();
  explicit MetafileBudgetGroup(const MetafileLimits& limits);
  MetafileBudgetGroup(const MetafileBudgetGroup&) = delete;
  MetafileBudgetGroup& operator=(const MetafileBudgetGroup&) = delete;

  // As MetafileBudget::charge; once spent, every drawing charging it stops.
  bool charge(MetafileCost kind, qint64 amount);
  // What of `items` is new to the group on this thread (each key is then
  // seen); a drawing charges that.
  qint64 firstOnThisThread(std::span<const MetafileBudget::Once> items);
  void release(MetafileCost kind, qint64 amount);
  // A drawing's processor time since its last reading, and the wall clock
  // now (nanoseconds): false once the group is spent, `kind` then the time
  // that ran out (unchanged when it was spent before).
  bool spendTime(qint64 cpuNs, qint64 wallNow, MetafileCost& kind);

  bool spent() const { return spent_.load(std::memory_order_relaxed); }
  qint64 used(MetafileCost kind) const { return used_[size_t(kind)].load(std::memory_order_relaxed); }
  qint64 limit(MetafileCost kind) const { return limits_[kind]; }

  // The limits of a page's export or of a document's drawing: several
  // pictures at their full budget, about a minute of work in all, and a
  // few hundred megabytes held at once.
  static MetafileLimits Default();

 private:
  MetafileLimits limits_;
  std::array<std::atomic<qint64>, kMetafileCostKinds> used_{};
  std::atomic<bool> spent_{false};
  std::atomic<qint64> cpuNs_{0}, wallStart_{0};
  std::mutex onceLock_;
  std::unordered_set<quint64> once_;  // keys seen, each with its thread
};

// While it lives, budgets made on this thread also charge `group` (and the
// groups of the scopes around it). A null group, or one a scope around it
// already opened, adds nothing.
class MetafileBudgetScope {
 public:
  explicit MetafileBudgetScope(MetafileBudgetGroup* group);
  ~MetafileBudgetScope();
  MetafileBudgetScope(const MetafileBudgetScope&) = delete;
  MetafileBudgetScope& operator=(const MetafileBudgetScope&) = delete;

 private:
  bool pushed_ = false;
};

}  // namespace tavolin
