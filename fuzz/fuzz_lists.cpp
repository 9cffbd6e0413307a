// Plain lists the program reads a line at a time: the recent files and
// addresses (RecentFile.Dat, RecentUrl.Dat, which another version or a
// damaged disk may have written) and the list of extensions sent as text
// (ascii.txt of the program folder). Any bytes are read without a crash; a
// recent list keeps to its length, holds single lines and reads back as
// written; every extension the list names is sent as text, others as binary.
//
// Input: the first byte picks the list (even: recent list, odd: extensions);
// the rest is the file.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "FuzzEnv.h"
#include "model/cwMruManager.h"
#include "model/gwCommonFunc.h"

using namespace tavolin;

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(bytes);
}

void recentList(const QByteArray& bytes, int maxCount) {
  const QString path = TempFolder + QStringLiteral("RecentFile.Dat");
  write(path, bytes);
  TMRUManager list(maxCount);
  list.LoadFromFile(path);
  if (list.GetCount() > list.MaxCount()) std::abort();
  for (const QString& item : list.Items())
    if (item.contains(QLatin1Char('\n')) || item.contains(QLatin1Char('\r'))) std::abort();
  const QStringList read = list.Items();
  if (!list.SaveToFile(path)) std::abort();
  TMRUManager again(maxCount);
  again.LoadFromFile(path);
  if (again.Items() != read) std::abort();
  // Adding keeps the list within its length and puts the entry on top.
  again.Add(QStringLiteral("/sites/new.wss"));
  if (again.GetCount() > again.MaxCount() || again.GetItem(0) != QStringLiteral("/sites/new.wss"))
    std::abort();
}

void extensionList(const QByteArray& bytes) {
  static const QString folder = TempFolder + QStringLiteral("app/");
  QDir().mkpath(folder);
  write(folder + QStringLiteral("ascii.txt"), bytes);
  const QString saved = AppFolder;
  AppFolder = folder;
  FreeTransferModeList();
  static const QRegularExpression plain(QStringLiteral("^\\.[a-z0-9]{1,16}$"));
  const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  QSet<QString> listed;
  for (const QString& line : lines) {
    const QString ext = line.trimmed().toLower();
    listed.insert(ext);
    if (plain.match(ext).hasMatch() && IsBinaryTransfer(QStringLiteral("dir/name") + ext)) std::abort();
  }
  if (!listed.contains(QStringLiteral(".zz9")) && !IsBinaryTransfer(QStringLiteral("a/b.zz9"))) std::abort();
  (void)IsBinaryTransfer(QStringLiteral("noextension"));
  (void)IsBinaryTransfer(QString::fromUtf8(bytes.left(64)));
  FreeTransferModeList();
  AppFolder = saved;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] & 1)
    extensionList(bytes);
  else
    recentList(bytes, (data[0] >> 1) % 12);  // 0 stands for the smallest list
  return 0;
}
