// The test programs see only the fonts of the package list, through the font
// configuration the build writes for them, so that layouts, pixels and text
// widths come out the same on a machine with more fonts.

#include "common/TestEnv.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QSet>

namespace {

QString testFontFolder() {
  const QString conf = qEnvironmentVariable("FONTCONFIG_FILE");
  return conf.isEmpty() ? QString() : QFileInfo(conf).absolutePath() + QStringLiteral("/files");
}

// Families of the font files in the tests' own folder, read from the files.
QSet<QString> familiesOfTestFonts() {
  QSet<QString> families;
  const QDir dir(testFontFolder());
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files)) {
    const QRawFont raw(f.absoluteFilePath(), 12);
    if (raw.isValid()) families.insert(raw.familyName());
  }
  return families;
}

TEST(TestFontSetup, OnlyTheFontsOfThePackageListAreSeen) {
  ASSERT_EQ(qEnvironmentVariable("FONTCONFIG_FILE"), tavolin::test::testFontConfig());
  const QSet<QString> own = familiesOfTestFonts();
  ASSERT_FALSE(own.isEmpty()) << "no fonts in " << testFontFolder().toStdString();
  const QStringList seen = QFontDatabase::families();
  ASSERT_FALSE(seen.isEmpty());
  // Qt lists fontconfig's generic names beside the real families.
  const QSet<QString> generic{QStringLiteral("Sans Serif"), QStringLiteral("Serif"),
                              QStringLiteral("Monospace")};
  for (const QString& family : seen)
    EXPECT_TRUE(own.contains(family) || generic.contains(family)) << family.toStdString();
  // No fallback font for Chinese, wherever the machine has one.
  EXPECT_TRUE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

TEST(TestFontSetup, WindowsFacesResolveToTheirMetricTwins) {
  const struct {
    const char* asked;
    const char* given;
  } cases[] = {
      {"Arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"sans-serif", "DejaVu Sans"},
  };
  for (const auto& c : cases) {
    QFont font(QString::fromLatin1(c.asked));
    font.setPixelSize(16);
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.given)) << c.asked;
  }
}

}  // namespace
