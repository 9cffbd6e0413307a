#include "platform/metafile/MetafileBudget.h"

#include <QRectF>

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
  return l;
}

MetafileBudget::MetafileBudget() : MetafileBudget(MetafileLimits::Default()) {}

MetafileBudget::MetafileBudget(const MetafileLimits& limits) : limits_(limits) {}

bool MetafileBudget::charge(MetafileCost kind, qint64 amount) {
  if (spent_) return false;
  qint64& used = used_[size_t(kind)];
  if (amount > 0) used = amount > std::numeric_limits<qint64>::max() - used ? std::numeric_limits<qint64>::max() : used + amount;
  if (used <= limits_[kind]) return true;
  spent_ = true;
  spentOn_ = kind;
  return false;
}

void MetafileBudget::release(MetafileCost kind, qint64 amount) {
  qint64& used = used_[size_t(kind)];
  if (amount > 0) used = amount > used ? 0 : used - amount;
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
