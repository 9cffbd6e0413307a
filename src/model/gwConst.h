#pragma once
// Keyword tables. Stored values refer to these by index, so the order of each
// table is part of the file format: append only.

#include <QString>

#include <iterator>

namespace tavolin {

// Page "charsetcode": the page-properties dialog's ANSI and UTF-8 choices.
inline constexpr const char* CharsetNames[] = {"ISO-8859-1", "UTF8"};

// Page "effectstyle" + index: the meta tag each transition goes to.
inline constexpr const char* TransitionEventNames[] = {"Page-Enter", "Page-Exit", "Site-Enter",
                                                       "Site-Exit"};

// Page "repeat".
inline constexpr const char* BgRepeatNames[] = {"repeat", "repeat-x", "repeat-y", "no-repeat"};

// Page "halign".
inline constexpr const char* HorzPositionNames[] = {"left", "center", "right"};

// Page "valign".
inline constexpr const char* VertPositionNames[] = {"top", "center", "bottom"};

// Page "Freq" (0 writes none).
inline constexpr const char* SiteMapFreqNames[] = {"unspecified", "always", "hourly", "daily",
                                                   "weekly",      "monthly", "yearly", "never"};

// Link kinds 1 to 5 are indexes 0 to 4.
inline constexpr const char* LinkSchemes[] = {"page://", "http://", "mailto:", "ftp://",
                                              "download://"};

// Object "borderstyle".
inline constexpr const char* BorderStyleNames[] = {"none",  "solid", "double",       "groove",
                                                   "ridge", "inset", "window-inset", "outset"};

inline constexpr int CharsetCount = int(std::size(CharsetNames));
inline constexpr int TransitionEventCount = int(std::size(TransitionEventNames));
inline constexpr int BgRepeatCount = int(std::size(BgRepeatNames));
inline constexpr int HorzPositionCount = int(std::size(HorzPositionNames));
inline constexpr int VertPositionCount = int(std::size(VertPositionNames));
inline constexpr int SiteMapFreqCount = int(std::size(SiteMapFreqNames));
inline constexpr int LinkSchemeCount = int(std::size(LinkSchemes));
inline constexpr int BorderStyleCount = int(std::size(BorderStyleNames));

// Entry of a table as text; empty for an index outside it (stored values can
// be anything a hand-edited file holds).
template <std::size_t N>
inline QString ConstName(const char* const (&table)[N], int index) {
  if (index < 0 || std::size_t(index) >= N) return QString();
  return QString::fromLatin1(table[index]);
}

// Index of a text in a table (exact compare); -1 when absent.
// CSS border style of a stored "borderstyle": 0 has no border; "window-inset"
// is drawn by no current browser, so it is drawn as its nearest, "inset"; any
// other value outside the table (a hand-edited file) has always been a border,
// drawn "solid".
inline QString BorderStyleCss(int style) {
  if (style == 0) return QStringLiteral("none");
  if (style == 6) return QStringLiteral("inset");
  if (style < 0 || style >= BorderStyleCount) return QStringLiteral("solid");
  return QString::fromLatin1(BorderStyleNames[style]);
}

template <std::size_t N>
inline int ConstIndex(const char* const (&table)[N], const QString& text) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == QLatin1String(table[i])) return int(i);
  return -1;
}

}  // namespace tavolin
