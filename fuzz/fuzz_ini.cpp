// Settings files (Config.Dat, Publish.dat, profiles) as read from disk: any
// bytes read without a crash, and what is written back reads the same.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "FuzzEnv.h"
#include "platform/IniFile.h"

using tavolin::IniFile;
namespace fuzz = tavolin::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  IniFile first{QString()};
  first.loadBytes(bytes);
  const QString text = first.toText();
  const QStringList sections = first.ReadSections();
  for (const QString& s : sections) {
    for (const QString& key : first.ReadSection(s)) {
      (void)first.ReadInteger(s, key, 0);
      (void)first.ReadBool(s, key, false);
    }
  }
  // What UpdateFile writes: UTF-8, never starting with a byte-order mark.
  const QByteArray written = text.toUtf8();
  if (written.startsWith("\xEF\xBB\xBF")) std::abort();
  IniFile second{QString()};
  second.loadBytes(written);
  if (second.toText() != text || second.ReadSections() != sections) std::abort();
  for (const QString& s : sections)
    for (const QString& key : first.ReadSection(s))
      if (second.ReadString(s, key, QStringLiteral("\x01missing")) != first.ReadString(s, key, QString()))
        std::abort();

  // Values written by the program read back as written (surrounding blanks trimmed).
  if (!sections.isEmpty()) {
    const QString value = QString::fromUtf8(bytes.left(64));
    second.WriteString(sections.first(), QStringLiteral("FuzzKey"), value);
    IniFile third{QString()};
    third.loadBytes(second.toText().toUtf8());
    if (third.ReadString(sections.first(), QStringLiteral("FuzzKey"), QString()) != value.trimmed())
      std::abort();
  }
  return 0;
}
