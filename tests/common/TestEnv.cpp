/*
 * Scratch folders go under the sandbox root from TAVOLIN_TEST_SANDBOX; fixtures, data, fonts and
 * the program come from paths fixed at build time.
 */
#include "common/TestEnv.h"

#include <QDir>
#include <QUuid>

namespace tavolin::test {

QString sandboxRoot() { return qEnvironmentVariable("TAVOLIN_TEST_SANDBOX"); }

QString makeTempDir(const QString& hint) {
  // An empty hint becomes "t"; the twelve characters of a new UUID keep folders with the same hint
  // apart.
  const QString name = (hint.isEmpty() ? QStringLiteral("t") : hint) + QLatin1Char('-') +
                       QUuid::createUuid().toString(QUuid::Id128).left(12);
  const QString path = sandboxRoot() + QStringLiteral("/work/") + name;
  QDir().mkpath(path);
  return path + QLatin1Char('/');
}

QString fixturePath(const QString& relative) {
  return QStringLiteral(TAVOLIN_FIXTURES_DIR "/") + relative;
}

QString dataPath(const QString& relative) { return QStringLiteral(TAVOLIN_DATA_DIR "/") + relative; }

QString testFontConfig() { return QStringLiteral(TAVOLIN_TEST_FONTCONFIG); }

QString programPath() { return QStringLiteral(TAVOLIN_PROGRAM); }

}  // namespace tavolin::test
