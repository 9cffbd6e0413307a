#pragma once
// The page import's time judged by the moments its steps were to end by
// (HtmlPageReader::NotedWaits), which a busy machine does not move: how late
// the machine ran them is not the program's.

#include <gtest/gtest.h>

#include <QStringList>

#include "editor/import/HtmlPageReader.h"

namespace tavolin::test {

// Every step the imports since the waits were last cleared waited for (the
// load, the browser's answers, the files, the page's text) was to end
// within the time of its import, which counts from the import's start.
inline ::testing::AssertionResult StepsEndWithinTheImportsTime() {
  const QList<HtmlPageReader::Wait> waits = HtmlPageReader::NotedWaits();
  QStringList steps;
  for (const auto& w : waits) steps << QStringLiteral("%1 %2..%3").arg(w.step).arg(w.began).arg(w.endsBy);
  const std::string all = steps.join(QStringLiteral(", ")).toStdString();
  if (waits.isEmpty() || waits.first().step != QLatin1String("import"))
    return ::testing::AssertionFailure() << "no import began: " << all;
  HtmlPageReader::Wait import;
  for (const auto& w : waits) {
    if (w.step == QLatin1String("import")) {
      import = w;
      if (import.endsBy - import.began > HtmlPageReader::ImportTimeLimit())
        return ::testing::AssertionFailure() << "an import longer than its time: " << all;
    } else if (w.endsBy > import.endsBy || w.began < import.began) {
      return ::testing::AssertionFailure() << w.step.toStdString() << " past its import's time: " << all;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tavolin::test
