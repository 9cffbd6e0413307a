// Names that are not UTF-8: found on the disk for the spoilt text the
// toolkit hands over, and shown with their bytes.
#include "platform/FileNames.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavolin;

namespace {

bool put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes a file named by raw bytes.
bool putRaw(const QByteArray& path, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  return ::close(fd) == 0 && ok;
}

}  // namespace

TEST(FileNames, NamesThatAreNotUtf8AreFoundAndShown) {
  const QString dir = test::makeTempDir("latin1");
  const QByteArray raw = QFile::encodeName(dir);
  // The toolkit cannot see these names, so the test removes them itself.
  struct RemoveRaw {
    QByteArray raw;
    ~RemoveRaw() {
      ::unlink((raw + "caf\xE9.wss").constData());
      ::unlink((raw + "r\xE9sum\xE9/site.wss").constData());
      ::rmdir((raw + "r\xE9sum\xE9").constData());
    }
  } removeRaw{raw};
  // "café.wss" from a Latin-1 archive, in a folder named the same way.
  ASSERT_TRUE(putRaw(raw + "caf\xE9.wss", "<site/>"));
  ASSERT_EQ(::mkdir((raw + "r\xE9sum\xE9").constData(), 0755), 0);
  ASSERT_TRUE(putRaw(raw + "r\xE9sum\xE9/site.wss", "<site/>"));
  ASSERT_TRUE(put(dir + "caf\u00e9.wss", "<site/>"));
  ASSERT_TRUE(put(dir + QString(QChar(0xFFFD)) + "real.wss", "<site/>"));
  struct Case {
    QString path;  // as the toolkit hands it over
    QString shown; // empty: not a name that cannot be read
  };
  const QString bad = QString(QChar(0xFFFD));
  const Case cases[] = {
      {dir + "caf" + bad + ".wss", dir + "caf\\xE9.wss"},
      {dir + "r" + bad + "sum" + bad + "/site.wss", dir + "r\\xE9sum\\xE9/site.wss"},
      // What the toolkit can spell, is there, or is missing under any name.
      {dir + "caf\u00e9.wss", ""},
      {dir + bad + "real.wss", ""},
      {dir + "missing.wss", ""},
      {dir + "caf" + bad + "x.wss", ""},
      {dir + "r" + bad + "sum" + bad + "/missing.wss", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(UnreadableFileName(c.path), c.shown);
    EXPECT_EQ(UnreadableNameMessage(c.path).isEmpty(), c.shown.isEmpty());
    if (!c.shown.isEmpty()) {
      EXPECT_TRUE(UnreadableNameMessage(c.path).contains("cannot be read"));
    }
  }
  EXPECT_EQ(ShowNameBytes("caf\xC3\xA9 \xE9\xFF\xC3"), QString("caf\u00e9 \\xE9\\xFF\\xC3"));
  EXPECT_EQ(ShowNameBytes("\xED\xA0\x80 \xF0\x9F\x98\x80"), QString("\\xED\\xA0\\x80 \U0001F600"));
}

// A name or path from a site file in a message or log keeps to one line:
// each character no written name may hold becomes an escape; letters of any
// script, blanks and Windows paths stay as they are.
TEST(FileNames, NamesInMessagesKeepToOneLine) {
  const struct {
    QString text, shown;
  } cases[] = {
      {"/home/me/a\nb.png", "/home/me/a\\nb.png"},
      {"x\r\nPublishing Completed !", "x\\r\\nPublishing Completed !"},
      {"tab\there", "tab\\there"},
      {QString("bell") + QChar(0x07), "bell\\x07"},
      {QString("del") + QChar(0x7f) + QChar(0x85), "del\\x7F\\x85"},
      {QString("line") + QChar(0x2028) + QChar(0x2029), "line\\u2028\\u2029"},
      {QString("half") + QChar(0xDC00), "half\\uDC00"},
      {"C:\\Sites\\My Photo (2).JPG", "C:\\Sites\\My Photo (2).JPG"},
      {"/srv/caf\u00e9 \u65e5\u672c \u0635\u0648\u0631\u0629 \U0001F600.png",
       "/srv/caf\u00e9 \u65e5\u672c \u0635\u0648\u0631\u0629 \U0001F600.png"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    EXPECT_EQ(ShownOnOneLine(c.text), c.shown);
  }
}
