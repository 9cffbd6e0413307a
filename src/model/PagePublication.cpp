#include "model/PagePublication.h"

#include <QHash>
#include <QMutex>

#include "model/dwModelUtil.h"
#include "platform/FileUtil.h"

namespace tavolin {

namespace {

constexpr qsizetype kMaxNameBytes = kMaxPlainNameBytes;
constexpr qsizetype kShownChars = 60;

// C0 and C1 controls, DEL, and the separators that end a line in a viewer.
bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0x85;
}

// Sites by address: an opening replaces its notes, a site going forgets them.
QMutex g_notesLock;
QHash<const TXMLWebSite*, QStringList>& openingNotes() {
  static QHash<const TXMLWebSite*, QStringList> notes;
  return notes;
}

}  // namespace

void SetOpeningNotes(const TXMLWebSite* site, const QStringList& notes) {
  const QMutexLocker lock(&g_notesLock);
  if (notes.isEmpty())
    openingNotes().remove(site);
  else
    openingNotes().insert(site, notes);
}

QStringList TakeOpeningNotes(const TXMLWebSite* site) {
  const QMutexLocker lock(&g_notesLock);
  return openingNotes().take(site);
}

bool IsPublishedFileName(const QString& name) { return IsPlainFileName(name); }

bool IsPublishedFilePath(const QString& path) {
  if (path.isEmpty() || path.size() > 4 * kMaxNameBytes) return false;
  for (const QString& part : path.split(QLatin1Char('/')))
    if (!IsPublishedFileName(part)) return false;
  return true;
}

QString ShownFileName(const QString& name) {
  const QList<uint> chars = name.toUcs4();
  QString out = QStringLiteral("\"");
  qsizetype shown = 0;
  for (const uint c : chars) {
    // Escapes count by what they show: a name of control characters stays one short line.
    if (out.size() > kShownChars) break;
    ++shown;
    switch (c) {
      case '\r': out += QStringLiteral("\\r"); continue;
      case '\n': out += QStringLiteral("\\n"); continue;
      case '\t': out += QStringLiteral("\\t"); continue;
      case '"': out += QStringLiteral("\\\""); continue;
      case '\\': out += QStringLiteral("\\\\"); continue;
      default: break;
    }
    if (isControl(char32_t(c)))
      out += (c < 0x100 ? QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'))
                        : QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0')));
    else
      out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
  }
  out += QLatin1Char('"');
  if (shown < chars.size()) out += QStringLiteral(" (cut short: %1 characters)").arg(chars.size());
  return out;
}

}  // namespace tavolin
