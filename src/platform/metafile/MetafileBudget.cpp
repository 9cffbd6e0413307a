#include "platform/metafile/MetafileBudget.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavolin {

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
  return l;
}

namespace {

// The groups of the scopes open on this thread, outermost first.
thread_local std::vector<MetafileBudgetGroup*> t_groups;

qint64 added(qint64 used, qint64 amount) {
  return amount > std::numeric_limits<qint64>::max() - used ? std::numeric_limits<qint64>::max() : used + amount;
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
  if (fresh.empty()) return true;
  if (!chargeOwn(kind, own)) return false;
  for (size_t k = 0; k < groups_.size(); ++k)
    if (!chargeGroup(k, kind, groups_[k]->firstOnThisThread(fresh))) return false;
  return true;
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
