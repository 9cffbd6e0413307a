#pragma once
// An in-memory INI file with the classic semantics: sections and keys compare
// without regard to case, the whole file is read on construction and written
// back only by UpdateFile. Lines and keys the program does not know are kept.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavolin {

class IniFile {
 public:
  // Reads the file when it exists and is no larger than kMaxFileBytes; a
  // larger one is no settings file the program wrote and reads as empty.
  explicit IniFile(const QString& fileName);
  static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  QString fileName() const;

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);  // "1"/"0"

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSection(const QString& section) const;  // key names, file order
  QStringList ReadSections() const;
  // "key=value" lines of a section, file order.
  QStringList ReadSectionValues(const QString& section) const;
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);
  void Clear();

  // Writes the whole file (UTF-8) through a temporary file; false on failure.
  bool UpdateFile(QString* errorMessage = nullptr) const;
  // The text UpdateFile would write.
  QString toText() const;
  // Text as read from a file: one leading U+FEFF is the encoding mark.
  void loadText(const QString& text);
  // The bytes of a file: UTF-8 (one leading byte-order mark skipped), or
  // code page 1252 when they are not UTF-8.
  void loadBytes(const QByteArray& bytes);

 private:
  void loadLines(const QString& text);
  struct Data;
  std::unique_ptr<Data> d_;
};

}  // namespace tavolin
