#include "platform/metafile/MetafileBudget.h"

#include <QRectF>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavolin {

QString MetafileBudgetWhy(const MetafileBudget& budget) {
  if (!budget.spent()) return QString();
  const bool time = budget.spentOn() == MetafileCost::Time || budget.spentOn() == MetafileCost::Elapsed;
  if (budget.spentInGroup())
    return time ? QStringLiteral("the time the page's pictures may take together was used up")
                : QStringLiteral("the work the page's pictures may take together was used up");
  return time ? QStringLiteral("the time one drawing may take was used up")
              : QStringLiteral("it asks for more work than one drawing may do");
}

MetafileLimits MetafileLimits::Default() {
  MetafileLimits l;
  l[MetafileCost::Records] = 1000000;
  l[MetafileCost::Points] = 8000000;
  // A couple of seconds of the painter's work; plain fills take a fraction
  // of that unit, so this is a hundred times over the largest picture.
  l[MetafileCost::Pixels] = 2LL * 1024 * 1024 * 1024;
  l[MetafileCost::Decoded] = 64LL * 1024 * 1024;
  l[MetafileCost::Bytes] = 256LL * 1024 * 1024;
  l[MetafileCost::Clips] = 8000000;
  l[MetafileCost::Texts] = 200000;
  // Each new font asks the system's font matching, a fraction of a millisecond.
  l[MetafileCost::Fonts] = 2048;
  // The glyph pictures the font engine makes and keeps for its fonts: some
  // tens of thousands of glyphs of text sizes.
  l[MetafileCost::Glyphs] = 32LL * 1024 * 1024;
  // The units keep an ordinary picture far below these; a picture whose
  // real work they miss ends here, with time left of a picture's ten
  // seconds for the rest of its page.
  l[MetafileCost::Time] = 5000;
  l[MetafileCost::Elapsed] = 8000;
  return l;
}

namespace {

// The groups of the scopes open on this thread, outermost first.
thread_local std::vector<MetafileBudgetGroup*> t_groups;

qint64 added(qint64 used, qint64 amount) {
  return amount > std::numeric_limits<qint64>::max() - used ? std::numeric_limits<qint64>::max() : used + amount;
}

// Reading the clocks is a system call: every this many charges, and at
// each charge of work that may take long.
constexpr int kChargesPerReading = 16;

qint64 nanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// This thread, as an address of its own.
const void* thisThread() { return &t_groups; }

bool slowWork(MetafileCost kind) {
  return kind == MetafileCost::Fonts || kind == MetafileCost::Texts || kind == MetafileCost::Glyphs ||
         kind == MetafileCost::Decoded;
}

}  // namespace

MetafileBudget::MetafileBudget() : MetafileBudget(MetafileLimits::Default()) {}

MetafileBudget::MetafileBudget(const MetafileLimits& limits) : limits_(limits), groups_(t_groups) {}

MetafileBudget::~MetafileBudget() { releaseHeld(); }

bool MetafileBudget::charge(MetafileCost kind, qint64 amount) {
  if (spent_) return false;
  amount = std::max<qint64>(0, amount);
  if (!chargeOwn(kind, amount)) return false;
  for (size_t k = 0; k < groups_.size(); ++k)
    if (!chargeGroup(k, kind, amount)) return false;
  if (kind == MetafileCost::Bytes) heldInGroups_ += amount;
  return !clockDue(kind) || checkTime();
}

bool MetafileBudget::clockDue(MetafileCost kind) {
  return !started_ || ++sinceCheck_ >= kChargesPerReading || slowWork(kind);
}

bool MetafileBudget::spendOn(MetafileCost kind, bool inGroup) {
  spent_ = true;
  spentInGroup_ = spentInGroup_ || inGroup;
  spentOn_ = kind;
  return false;
}

bool MetafileBudget::checkTime() {
  if (spent_) return false;
  sinceCheck_ = 0;
  const qint64 wall = nanoseconds(CLOCK_MONOTONIC), cpu = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
  qint64 delta = 0;
  if (!started_) {
    started_ = true;
    wallStart_ = wall;
  } else if (thread_ == thisThread()) {
    delta = std::max<qint64>(0, cpu - cpuMark_);
  }
  // Charged on another thread than before: its time counts from here.
  thread_ = thisThread();
  cpuMark_ = cpu;
  cpuNs_ += delta;
  used_[size_t(MetafileCost::Time)] = cpuNs_ / 1000000;
  if (used_[size_t(MetafileCost::Time)] > limits_[MetafileCost::Time]) return spendOn(MetafileCost::Time, false);
  used_[size_t(MetafileCost::Elapsed)] = (wall - wallStart_) / 1000000;
  if (used_[size_t(MetafileCost::Elapsed)] > limits_[MetafileCost::Elapsed])
    return spendOn(MetafileCost::Elapsed, false);
  for (MetafileBudgetGroup* g : groups_) {
    MetafileCost kind = MetafileCost::Time;
    if (!g->spendTime(delta, wall, kind)) return spendOn(kind, true);
  }
  return true;
}

bool MetafileBudget::chargeOwn(MetafileCost kind, qint64 amount) {
  qint64& used = used_[size_t(kind)];
  used = added(used, amount);
  if (used <= limits_[kind]) return true;
  spent_ = true;
  spentOn_ = kind;
  return false;
}

bool MetafileBudget::chargeGroup(size_t k, MetafileCost kind, qint64 amount) {
  if (groups_[k]->charge(kind, amount)) return true;
  // Bytes the refusing group does not hold, the ones before it do not either.
  if (kind == MetafileCost::Bytes)
    for (size_t j = 0; j < k; ++j) groups_[j]->release(kind, amount);
  spent_ = spentInGroup_ = true;
  spentOn_ = kind;
  return false;
}

bool MetafileBudget::chargeOnce(MetafileCost kind, std::span<const Once> items) {
  if (spent_) return false;
  std::vector<Once> fresh;
  qint64 own = 0;
  for (const Once& item : items) {
    if (!once_.insert(item.key).second) continue;
    fresh.push_back(item);
    own = added(own, std::max<qint64>(0, item.amount));
  }
  if (fresh.empty()) return !clockDue(kind) || checkTime();
  if (!chargeOwn(kind, own)) return false;
  for (size_t k = 0; k < groups_.size(); ++k)
    if (!chargeGroup(k, kind, groups_[k]->firstOnThisThread(fresh))) return false;
  return !clockDue(kind) || checkTime();
}

void MetafileBudget::release(MetafileCost kind, qint64 amount) {
  if (amount <= 0) return;
  qint64& used = used_[size_t(kind)];
  used = amount > used ? 0 : used - amount;
  if (kind != MetafileCost::Bytes) return;
  const qint64 given = std::min(amount, heldInGroups_);
  heldInGroups_ -= given;
  for (MetafileBudgetGroup* g : groups_) g->release(kind, given);
}

void MetafileBudget::releaseHeld() { release(MetafileCost::Bytes, std::numeric_limits<qint64>::max()); }

MetafileLimits MetafileBudgetGroup::Default() {
  MetafileLimits l = MetafileLimits::Default();
  for (MetafileCost k : {MetafileCost::Records, MetafileCost::Points, MetafileCost::Pixels, MetafileCost::Decoded,
                         MetafileCost::Clips, MetafileCost::Texts})
    l[k] *= 8;
  l[MetafileCost::Fonts] *= 4;
  l[MetafileCost::Glyphs] *= 4;
  l[MetafileCost::Bytes] = 512LL * 1024 * 1024;
  // A page's pictures are drawn several at a time: their processor time
  // adds up, and the page ends well within a minute.
  l[MetafileCost::Time] = 40000;
  l[MetafileCost::Elapsed] = 45000;
  return l;
}

MetafileBudgetGroup::MetafileBudgetGroup() : MetafileBudgetGroup(Default()) {}

MetafileBudgetGroup::MetafileBudgetGroup(const MetafileLimits& limits) : limits_(limits) {}

bool MetafileBudgetGroup::charge(MetafileCost kind, qint64 amount) {
  if (spent()) return false;
  std::atomic<qint64>& used = used_[size_t(kind)];
  qint64 now = used.load(std::memory_order_relaxed);
  while (!used.compare_exchange_weak(now, added(now, std::max<qint64>(0, amount)), std::memory_order_relaxed)) {
  }
  if (added(now, std::max<qint64>(0, amount)) <= limits_[kind]) return true;
  // Held bytes refused are not held: given back, the group stays usable
  // for drawings that hold less; any other kind spends it.
  if (kind == MetafileCost::Bytes) {
    release(kind, amount);
    return false;
  }
  spent_.store(true, std::memory_order_relaxed);
  return false;
}

bool MetafileBudgetGroup::spendTime(qint64 cpuNs, qint64 wallNow, MetafileCost& kind) {
  qint64 start = 0;
  wallStart_.compare_exchange_strong(start, wallNow, std::memory_order_relaxed);
  start = wallStart_.load(std::memory_order_relaxed);
  const qint64 cpu = cpuNs_.fetch_add(std::max<qint64>(0, cpuNs), std::memory_order_relaxed) + std::max<qint64>(0, cpuNs);
  used_[size_t(MetafileCost::Time)].store(cpu / 1000000, std::memory_order_relaxed);
  qint64 elapsed = std::max<qint64>(0, wallNow - start) / 1000000;
  // Drawings read their clocks at different moments: the latest reading holds.
  qint64 was = used_[size_t(MetafileCost::Elapsed)].load(std::memory_order_relaxed);
  while (elapsed > was &&
         !used_[size_t(MetafileCost::Elapsed)].compare_exchange_weak(was, elapsed, std::memory_order_relaxed)) {
  }
  if (spent()) return false;
  for (MetafileCost k : {MetafileCost::Time, MetafileCost::Elapsed})
    if (used(k) > limits_[k]) {
      kind = k;
      spent_.store(true, std::memory_order_relaxed);
      return false;
    }
  return true;
}

qint64 MetafileBudgetGroup::firstOnThisThread(std::span<const MetafileBudget::Once> items) {
  // Each thread has a font engine cache of its own.
  static std::atomic<quint64> threads{0};
  thread_local const quint64 thread = (threads.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ULL;
  qint64 amount = 0;
  const std::lock_guard<std::mutex> hold(onceLock_);
  for (const MetafileBudget::Once& item : items)
    if (once_.insert(item.key ^ thread).second) amount = added(amount, std::max<qint64>(0, item.amount));
  return amount;
}

void MetafileBudgetGroup::release(MetafileCost kind, qint64 amount) {
  if (amount <= 0) return;
  std::atomic<qint64>& used = used_[size_t(kind)];
  qint64 now = used.load(std::memory_order_relaxed);
  while (!used.compare_exchange_weak(now, now > amount ? now - amount : 0, std::memory_order_relaxed)) {
  }
}

MetafileBudgetScope::MetafileBudgetScope(MetafileBudgetGroup* group) {
  // A group is charged once for each charge, however many scopes open it.
  if (!group || std::find(t_groups.begin(), t_groups.end(), group) != t_groups.end()) return;
  t_groups.push_back(group);
  pushed_ = true;
}

MetafileBudgetScope::~MetafileBudgetScope() {
  if (pushed_) t_groups.pop_back();
}

qint64 MetafileBudget::Area(const QRectF& device) {
  const double w = std::abs(device.width()), h = std::abs(device.height());
  if (!std::isfinite(w) || !std::isfinite(h)) return std::numeric_limits<qint64>::max();
  if (w == 0 || h == 0) return 0;
  const double a = std::ceil(w) * std::ceil(h);
  if (a >= 9e18) return std::numeric_limits<qint64>::max();
  return std::max<qint64>(1, qint64(a));
}

}  // namespace tavolin
