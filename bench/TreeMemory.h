#pragma once
// The memory of a process and all its descendants (the program and its
// browser's processes), sampled from /proc: the summed resident size now, its
// peak over the samples, and the sum of each process's own high-water mark,
// which bounds the peak from above.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tavolin::bench {

inline qint64 StatusKb(const QByteArray& status, const char* key) {
  const qsizetype at = status.indexOf(key);
  if (at < 0) return 0;
  return status.mid(at + qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
}

class TreeMemory {
 public:
  explicit TreeMemory(qint64 root) : root_(root) {}
  // The summed resident size of the tree now; keeps each process's high-water mark.
  qint64 sampleKb() {
    QHash<qint64, qint64> parent;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      bool ok = false;
      const qint64 pid = name.toLongLong(&ok);
      if (!ok) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray line = stat.readAll();
      const qsizetype close = line.lastIndexOf(')');
      const QList<QByteArray> fields = line.mid(close + 2).split(' ');
      if (fields.size() > 1) parent.insert(pid, fields[1].toLongLong());
    }
    qint64 sum = 0;
    QList<qint64> members;
    for (auto it = parent.constBegin(); it != parent.constEnd(); ++it) {
      qint64 p = it.key();
      int guard = 0;
      while (p > 1 && p != root_ && ++guard < 64) p = parent.value(p, 0);
      if (p != root_) continue;
      QFile status(QStringLiteral("/proc/%1/status").arg(it.key()));
      if (!status.open(QIODevice::ReadOnly)) continue;
      const QByteArray s = status.readAll();
      const qint64 rss = StatusKb(s, "VmRSS:");
      sum += rss;
      rss_[it.key()] = rss;
      hwm_[it.key()] = std::max(hwm_.value(it.key()), StatusKb(s, "VmHWM:"));
      members << it.key();
    }
    if (sum > peak_ && qEnvironmentVariableIsSet("BENCH_SHOW_PEAK")) {
      std::fprintf(stderr, "peak %lld kB:", (long long)sum);
      for (qint64 pid : members) std::fprintf(stderr, " %lld(rss %lld hwm %lld)", (long long)pid, (long long)rss_.value(pid),
                                       (long long)hwm_.value(pid));
      std::fprintf(stderr, "\n");
    }
    peak_ = std::max(peak_, sum);
    return sum;
  }
  qint64 peakKb() const { return peak_; }
  qint64 highWaterKb() const {
    qint64 sum = 0;
    for (qint64 kb : hwm_) sum += kb;
    return sum;
  }
  int processes() const { return int(hwm_.size()); }
  // Each process's own high-water mark, for BENCH_SHOW_PEAK.
  void printHighWaterKb() const {
    for (auto it = hwm_.constBegin(); it != hwm_.constEnd(); ++it)
      std::fprintf(stderr, " %lld(hwm %lld)", (long long)it.key(), (long long)it.value());
    std::fprintf(stderr, "\n");
  }

 private:
  qint64 root_;
  qint64 peak_ = 0;
  QHash<qint64, qint64> hwm_;
  QHash<qint64, qint64> rss_;
};

}  // namespace tavolin::bench
