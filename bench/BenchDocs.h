#pragma once
// What the editing benchmarks share: their style sheet (plain and bold
// text, one paragraph style), a 50-page document of made-up words, 1 MB of
// text to paste, and the 95th percentile of repeated runs.

#include <algorithm>
#include <vector>

#include <QHash>
#include <QString>

#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"

namespace tavolin::bench {

inline const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur",
                                     "adipiscing", "elit,", "sed", "do", "eiusmod", "tempor",
                                     "incididunt", "ut", "labore", "et", "magna."};

// Text style 0 plain, 1 bold; one paragraph style.
inline void PlainAndBoldStyles(TRVStyle& style) {
  style.TextStyles().Clear();
  style.TextStyles().Add();
  style.TextStyles().Add()->Style = fsBold;
  style.ParaStyles().Clear();
  style.ParaStyles().Add();
}

// About 1,500 paragraphs (150,000 characters): eleven plain words, then four
// bold ones, in each.
inline void AddFiftyPages(TCustomRVData& data) {
  int w = 0;
  for (int p = 0; p < 1500; ++p) {
    QByteArray a, b;
    for (int i = 0; i < 11; ++i) a += QByteArray(kWords[(w++ * 7) % 17]) + ' ';
    for (int i = 0; i < 4; ++i) b += QByteArray(kWords[(w++ * 5) % 17]) + ' ';
    data.AddTextItem(a, 0, 0);
    data.AddTextItem(b, 1, -1);
  }
}

// 1 MB of plain text in lines of fifteen words, as a paste brings it.
inline QString MegabyteOfText() {
  QString s;
  int w = 0;
  while (s.size() < 1024 * 1024) {
    for (int i = 0; i < 15; ++i) s += QLatin1String(kWords[(w++ * 3) % 17]) + QLatin1Char(' ');
    s += QLatin1Char('\n');
  }
  return s;
}

// What a document holds, as one number: its items' texts, styles and
// paragraph starts. Equal before an edit and after its undo.
inline size_t Fingerprint(const TCustomRVData& data) {
  size_t h = qHash(data.ItemCount());
  for (int i = 0; i < data.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = data.GetItem(i);
    h = qHashMulti(h, data.GetItemTextRaw(i), item->StyleNo, item->ParaNo, data.IsParaStart(i));
  }
  return h;
}

// Characters of all text items.
inline qint64 TextLength(const TCustomRVData& data) {
  qint64 n = 0;
  for (int i = 0; i < data.ItemCount(); ++i)
    if (data.GetItem(i)->StyleNo >= 0) n += data.ItemLength(i);
  return n;
}

inline double p95(const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(double(s.size()) * 0.95))];
}

}  // namespace tavolin::bench
