// tavolin-htmlimport measures what File > Import > HTML Page gives users: it
// runs the import as the editor does and says what the editor says.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "common/TestEnv.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(HtmlImportTool, ImportsAsTheEditorAndSaysWhatTheEditorSays) {
  const QString folder = tavolin::test::makeTempDir(QStringLiteral("tool-page"));
  // A style sheet the browser may not be given (XML) and one that is missing:
  // only the browser asks for them, so only its refusals can name them.
  writeFile(folder + QStringLiteral("page.html"),
            "<html><head><link rel=\"stylesheet\" href=\"sheet.xml\">"
            "<link rel=\"stylesheet\" href=\"missing.css\"></head>"
            "<body><p>Seven plain words stand on this page</p></body></html>");
  writeFile(folder + QStringLiteral("sheet.xml"), "<?xml version=\"1.0\"?><sheet/>");
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HTMLIMPORT_SHOW_LEFT_OUT"), QStringLiteral("1"));
  tool.setProcessEnvironment(env);
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(QStringLiteral(TAVOLIN_HTMLIMPORT), {folder + QStringLiteral("page.html")});
  ASSERT_TRUE(tool.waitForFinished(240000));
  const QString out = QString::fromLocal8Bit(tool.readAll());
  EXPECT_EQ(tool.exitCode(), 0) << qPrintable(out);
  // The import's scheme is known to the browser before it starts.
  EXPECT_FALSE(out.contains(QStringLiteral("Please register the custom scheme"))) << qPrintable(out);
  // The editor's message, with the files the browser was refused.
  EXPECT_TRUE(out.contains(folder + QStringLiteral("sheet.xml (an XML document"))) << qPrintable(out);
  EXPECT_TRUE(out.contains(folder + QStringLiteral("missing.css (not found)"))) << qPrintable(out);
  // Every word the browser shows is kept, and both files are counted.
  const QString row = out.section(u'\n', 1, 1).simplified();
  const QStringList fields = row.split(u' ');
  ASSERT_EQ(fields.size(), 11) << qPrintable(out);
  EXPECT_EQ(fields[1], QStringLiteral("7"));
  EXPECT_EQ(fields[2], QStringLiteral("100.00"));
  EXPECT_EQ(fields[6], QStringLiteral("2"));
  // Its one text box, laid out as the export writes it, holds its words.
  EXPECT_EQ(fields[7], QStringLiteral("0/1"));
}

}  // namespace
