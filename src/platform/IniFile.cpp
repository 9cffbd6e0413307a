#include "platform/IniFile.h"

#include "platform/FileUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <QHash>

#include <climits>
#include <iterator>
#include <list>
#include <vector>

namespace tavolin {

namespace {

// One line of a section: a key and its value, or a line kept as it was
// (a comment or anything else the program does not read).
struct Entry {
  QString key;  // empty for a kept line
  QString value;
  QString raw;
  bool isKey() const { return !key.isEmpty(); }
};

using Entries = std::list<Entry>;

// The form of a name that look-ups go by: names that compare equal without
// regard to case have the same one.
QString folded(const QString& name) { return name.toCaseFolded(); }

// A section's lines in file order, with its keys found through a hash. A key
// a file holds twice reads as its first line; the later ones are kept and
// written back, and one of them is found again once the first is deleted.
struct Section {
  QString name;
  Entries entries;
  QHash<QString, Entries::iterator> keys;
  bool repeatedKeys = false;

  Entry* find(const QString& key) {
    const auto it = keys.constFind(folded(key));
    return it == keys.constEnd() ? nullptr : &*it.value();
  }
  void append(Entry e) {
    entries.push_back(std::move(e));
    if (!entries.back().isKey()) return;
    const auto last = std::prev(entries.end());
    const QString f = folded(last->key);
    if (keys.contains(f))
      repeatedKeys = true;
    else
      keys.insert(f, last);
  }
  void erase(const QString& key) {
    const QString f = folded(key);
    const auto it = keys.constFind(f);
    if (it == keys.constEnd()) return;
    Entries::iterator at = it.value();
    keys.erase(it);
    at = entries.erase(at);
    if (!repeatedKeys) return;
    for (; at != entries.end(); ++at) {
      if (at->isKey() && folded(at->key) == f) {
        keys.insert(f, at);
        return;
      }
    }
  }
};
using Sections = std::list<Section>;

// Files written by older versions on Windows are in code page 1252.
QString decodeCp1252(const QByteArray& bytes) {
  static const char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    out.append(QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b)));
  }
  return out;
}

// Exactly one byte-order mark at the start is the file's encoding mark;
// anything after it, another mark included, is text.
QString decodeFile(QByteArray bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return decodeCp1252(bytes);
}

// Section names and keys are one line each; a line break would end them early on reading.
QString oneLine(const QString& s) {
  if (!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'))) return s;
  QString t = s;
  t.replace(QLatin1String("\r\n"), QLatin1String(" "));
  t.replace(QLatin1Char('\r'), QLatin1Char(' '));
  t.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return t;
}

// A value with line breaks is written on one line behind a control character
// no settings file of the Windows program holds, with "\\", "\r" and "\n" escaped
// after it, and a blank at its end as "\uXXXX" so that reading does not trim it;
// every other value is written as it is, so those files read unchanged.
constexpr QChar kEscapedValue = QChar(0x1A);

QString encodeValue(const QString& v) {
  const bool plain = !v.contains(QLatin1Char('\n')) && !v.contains(QLatin1Char('\r')) &&
                     !v.startsWith(kEscapedValue) && (v.isEmpty() || (!v.front().isSpace() && !v.back().isSpace()));
  if (plain) return v;
  QString out(kEscapedValue);
  out.reserve(v.size() + 8);
  for (qsizetype i = 0; i < v.size(); ++i) {
    const QChar c = v.at(i);
    if (c == QLatin1Char('\\'))
      out += QLatin1String("\\\\");
    else if (c == QLatin1Char('\r'))
      out += QLatin1String("\\r");
    else if (c == QLatin1Char('\n'))
      out += QLatin1String("\\n");
    else if (i + 1 == v.size() && c.isSpace())
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

QString decodeValue(const QString& v) {
  if (!v.startsWith(kEscapedValue)) return v;
  QString out;
  out.reserve(v.size());
  for (qsizetype i = 1; i < v.size(); ++i) {
    const QChar c = v.at(i);
    if (c != QLatin1Char('\\') || i + 1 == v.size()) {
      out += c;
      continue;
    }
    const QChar n = v.at(i + 1);
    bool hex = false;
    const ushort code = n == QLatin1Char('u') && i + 6 <= v.size() ? v.mid(i + 2, 4).toUShort(&hex, 16) : 0;
    if (n == QLatin1Char('r')) {
      out += QLatin1Char('\r');
      ++i;
    } else if (n == QLatin1Char('n')) {
      out += QLatin1Char('\n');
      ++i;
    } else if (n == QLatin1Char('\\')) {
      out += n;
      ++i;
    } else if (hex) {
      out += QChar(code);
      i += 5;
    } else {
      out += c;  // not written by us: kept as read
    }
  }
  return out;
}

// Integer text as the classic reader takes it: decimal with an optional sign,
// or hexadecimal with "$" or "0x".
bool parseInt(QString s, int* out) {
  s = s.trimmed();
  if (s.isEmpty()) return false;
  bool neg = false;
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
    neg = s.startsWith(QLatin1Char('-'));
    s.remove(0, 1);
  }
  int base = 10;
  if (s.startsWith(QLatin1Char('$'))) {
    base = 16;
    s.remove(0, 1);
  } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    s.remove(0, 2);
  }
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))) return false;
  bool ok = false;
  const qlonglong v = s.toLongLong(&ok, base);
  if (!ok) return false;
  const qlonglong signedV = neg ? -v : v;
  if (base == 16 && !neg && v <= 0xFFFFFFFFLL) {
    *out = int(quint32(v));  // "$FFFFFFFF" is -1, as a 32-bit value
    return true;
  }
  if (signedV < INT_MIN || signedV > INT_MAX) return false;
  *out = int(signedV);
  return true;
}

}  // namespace

struct IniFile::Data {
  QString fileName;
  std::vector<Entry> preamble;  // lines before the first section
  Sections sections;
  QHash<QString, Sections::iterator> byName;  // kept in step with sections

  Section* find(const QString& name) {
    const auto it = byName.constFind(folded(name));
    return it == byName.constEnd() ? nullptr : &*it.value();
  }
  const Section* find(const QString& name) const { return const_cast<Data*>(this)->find(name); }
  Section* add(const QString& name) {
    sections.push_back(Section{name, {}, {}, false});
    const auto last = std::prev(sections.end());
    byName.insert(folded(name), last);
    return &*last;
  }
  static const Entry* findKey(const Section* s, const QString& key) {
    return s ? const_cast<Section*>(s)->find(key) : nullptr;
  }
};

IniFile::IniFile(const QString& fileName) : d_(std::make_unique<Data>()) {
  d_->fileName = fileName;
  QByteArray bytes;
  if (fileName.isEmpty() || QFileInfo(fileName).size() > kMaxFileBytes) return;
  if (ReadWholeFile(fileName, &bytes) && bytes.size() <= kMaxFileBytes) loadBytes(bytes);
}

IniFile::~IniFile() = default;

QString IniFile::fileName() const { return d_->fileName; }

void IniFile::loadBytes(const QByteArray& bytes) { loadLines(decodeFile(bytes)); }

void IniFile::loadText(const QString& text) {
  loadLines(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
}

void IniFile::loadLines(const QString& text) {
  Clear();
  Section* current = nullptr;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString line : lines) {
    while (line.endsWith(QLatin1Char('\r'))) line.chop(1);  // end-of-line marks, also doubled
    const QString t = line.trimmed();
    if (t.isEmpty()) continue;  // blank lines are written between sections
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      const QString name = t.mid(1, t.size() - 2).trimmed();
      current = d_->find(name);  // a repeated section continues the first
      if (!current) current = d_->add(name);
      continue;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (current && eq > 0 && !t.startsWith(QLatin1Char(';'))) {
      Entry e;
      e.key = t.left(eq).trimmed();
      e.value = decodeValue(t.mid(eq + 1).trimmed());
      if (!e.key.isEmpty()) {
        current->append(std::move(e));
        continue;
      }
    }
    // Kept exactly as read: trimmed, it could read as something else.
    Entry kept{QString(), QString(), line};
    if (current)
      current->append(std::move(kept));
    else
      d_->preamble.push_back(std::move(kept));
  }
}

QString IniFile::toText() const {
  QString out;
  for (const Entry& e : d_->preamble) out += e.raw + QLatin1Char('\n');
  bool first = d_->preamble.empty();
  for (const Section& s : d_->sections) {
    if (!first) out += QLatin1Char('\n');
    first = false;
    out += QLatin1Char('[') + s.name + QLatin1String("]\n");
    for (const Entry& e : s.entries) {
      if (e.isKey())
        out += e.key + QLatin1Char('=') + encodeValue(e.value) + QLatin1Char('\n');
      else
        out += e.raw + QLatin1Char('\n');
    }
  }
  // A kept line that starts with U+FEFF would be written as the file's
  // encoding mark and lost on reading: a blank line goes first.
  if (out.startsWith(QChar(0xFEFF))) out.prepend(QLatin1Char('\n'));
  return out;
}

bool IniFile::UpdateFile(QString* errorMessage) const {
  return WriteFileAtomic(d_->fileName, toText().toUtf8(), errorMessage, WriteMode::Synced);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const Entry* e = Data::findKey(d_->find(section), key);
  return e ? e->value : def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  const Entry* e = Data::findKey(d_->find(section), key);
  int v = 0;
  return e && parseInt(e->value, &v) ? v : def;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString k = oneLine(key).trimmed();
  // A key that would read back as a comment or a section is not written.
  if (k.isEmpty() || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char(';')) ||
      k.startsWith(QLatin1Char('[')))
    return;
  Section* s = d_->find(section);
  if (!s) s = d_->add(oneLine(section).trimmed());
  // Surrounding blanks would be lost on reading anyway.
  const QString v = value.trimmed();
  if (Entry* e = s->find(k)) {
    e->value = v;
    return;
  }
  s->append(Entry{k, v, QString()});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const { return d_->find(section) != nullptr; }

bool IniFile::ValueExists(const QString& section, const QString& key) const {
  return Data::findKey(d_->find(section), key) != nullptr;
}

QStringList IniFile::ReadSection(const QString& section) const {
  QStringList out;
  if (const Section* s = d_->find(section))
    for (const Entry& e : s->entries)
      if (e.isKey()) out << e.key;
  return out;
}

QStringList IniFile::ReadSections() const {
  QStringList out;
  for (const Section& s : d_->sections) out << s.name;
  return out;
}

QStringList IniFile::ReadSectionValues(const QString& section) const {
  QStringList out;
  if (const Section* s = d_->find(section))
    for (const Entry& e : s->entries)
      if (e.isKey()) out << e.key + QLatin1Char('=') + e.value;
  return out;
}

void IniFile::EraseSection(const QString& section) {
  const auto it = d_->byName.constFind(folded(section));
  if (it == d_->byName.constEnd()) return;
  d_->sections.erase(it.value());
  d_->byName.erase(it);
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
  if (Section* s = d_->find(section)) s->erase(key);
}

void IniFile::Clear() {
  d_->preamble.clear();
  d_->sections.clear();
  d_->byName.clear();
}

}  // namespace tavolin
