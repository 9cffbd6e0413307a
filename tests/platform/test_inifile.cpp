#include "platform/IniFile.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

using namespace tavolin;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(IniFile, RoundTripThroughFile) {
  const QString path = test::makeTempDir("ini") + "Config.Dat";
  {
    IniFile ini(path);
    EXPECT_EQ(ini.fileName(), path);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.WriteString("Options", "Language", QString::fromUtf16(u"Fran\u00e7ais \u4e2d"));
    ini.WriteInteger("Options", "GridSize", -12);
    ini.WriteBool("Options", "ShowGrid", true);
    ini.WriteBool("Options", "Snap", false);
    ini.WriteString("Recent", "File1", "/a/b.wss");
    QString err;
    ASSERT_TRUE(ini.UpdateFile(&err)) << err.toStdString();
  }
  EXPECT_EQ(readAll(path),
            QByteArray("[Options]\nLanguage=Fran\xc3\xa7" "ais \xe4\xb8\xad\nGridSize=-12\nShowGrid=1\nSnap=0\n"
                       "\n[Recent]\nFile1=/a/b.wss\n"));
  IniFile back(path);
  EXPECT_EQ(back.ReadString("Options", "Language", ""), QString::fromUtf16(u"Fran\u00e7ais \u4e2d"));
  EXPECT_EQ(back.ReadInteger("Options", "GridSize", 0), -12);
  EXPECT_TRUE(back.ReadBool("Options", "ShowGrid", false));
  EXPECT_FALSE(back.ReadBool("Options", "Snap", true));
  EXPECT_EQ(back.ReadSections(), (QStringList{"Options", "Recent"}));
  EXPECT_EQ(back.ReadSection("Options"), (QStringList{"Language", "GridSize", "ShowGrid", "Snap"}));
  EXPECT_EQ(back.toText(), QString::fromUtf8(readAll(path)));
}

TEST(IniFile, MissingValuesGiveDefaults) {
  IniFile ini(test::makeTempDir("ini") + "none.dat");  // file does not exist
  ini.loadText("[S]\nempty=\nword=abc\n");
  EXPECT_EQ(ini.ReadString("S", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Nope", "word", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("S", "empty", "dflt"), "");  // present but empty
  EXPECT_EQ(ini.ReadInteger("S", "empty", 7), 7);
  EXPECT_EQ(ini.ReadInteger("S", "word", 7), 7);
  EXPECT_EQ(ini.ReadInteger("S", "missing", 7), 7);
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  EXPECT_FALSE(ini.ReadBool("S", "missing", false));
  EXPECT_TRUE(ini.ValueExists("S", "empty"));
  EXPECT_FALSE(ini.ValueExists("S", "missing"));
  EXPECT_FALSE(ini.SectionExists("Nope"));
}

TEST(IniFile, IntegerAndBoolTexts) {
  struct Case {
    const char* text;
    int asInt;       // with default 99
    bool asBoolDefFalse;
    bool asBoolDefTrue;
  };
  const Case cases[] = {
      {"1", 1, true, true},
      {"0", 0, false, false},
      {"2", 2, true, true},
      {"-1", -1, true, true},
      {" 42 ", 42, true, true},
      {"+5", 5, true, true},
      {"$1F", 31, true, true},
      {"0x10", 16, true, true},
      {"$FFFFFFFF", -1, true, true},
      {"true", 99, false, true},
      {"false", 99, false, true},
      {"", 99, false, true},
      {"12abc", 99, false, true},
      {"99999999999", 99, false, true},
      {"-", 99, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IniFile ini(QString{});
    ini.loadText(QStringLiteral("[s]\nk=") + QString::fromLatin1(c.text) + "\n");
    EXPECT_EQ(ini.ReadInteger("s", "k", 99), c.asInt);
    EXPECT_EQ(ini.ReadBool("s", "k", false), c.asBoolDefFalse);
    EXPECT_EQ(ini.ReadBool("s", "k", true), c.asBoolDefTrue);
  }
}

TEST(IniFile, SectionsAndKeysIgnoreCase) {
  IniFile ini(QString{});
  ini.loadText("[Options]\nShowGrid=1\n[options]\nExtra=2\n");
  EXPECT_EQ(ini.ReadSections(), QStringList{"Options"});  // a repeated section continues the first
  EXPECT_EQ(ini.ReadString("OPTIONS", "showgrid", ""), "1");
  EXPECT_EQ(ini.ReadString("options", "EXTRA", ""), "2");
  ini.WriteString("oPtIoNs", "SHOWGRID", "0");
  EXPECT_EQ(ini.ReadSection("Options"), (QStringList{"ShowGrid", "Extra"}));  // spelling kept
  EXPECT_EQ(ini.ReadString("Options", "ShowGrid", ""), "0");
  ini.DeleteKey("OPTIONS", "extra");
  EXPECT_FALSE(ini.ValueExists("Options", "Extra"));
  EXPECT_TRUE(ini.SectionExists("OPTIONS"));
  ini.EraseSection("options");
  EXPECT_FALSE(ini.SectionExists("Options"));
  ini.EraseSection("never");  // nothing to do
  ini.DeleteKey("never", "x");
}

TEST(IniFile, UnknownLinesAndOrderAreKept) {
  IniFile ini(test::fixturePath("ini/cp1252.dat"));
  // Read from an older file in code page 1252, with CR LF line ends.
  EXPECT_EQ(ini.ReadString("Recent", "Name", ""), QString::fromUtf16(u"Caf\u00e9"));
  EXPECT_EQ(ini.ReadInteger("Options", "GridSize", 0), 12);
  ini.WriteBool("Options", "ShowGrid", false);
  ini.WriteString("Options", "New", "n");
  EXPECT_EQ(ini.ReadSectionValues("Options"),
            (QStringList{"ShowGrid=0", "GridSize=12", "UserAdded=keep me", "New=n"}));
  EXPECT_EQ(ini.toText(),
            QString::fromUtf16(u"; settings\n\n[Options]\nShowGrid=0\nGridSize=12\nUserAdded=keep me\nNew=n\n"
                               u"\n[Recent]\nFile1=/home/a/site.wss\nName=Caf\u00e9\n"));
}

TEST(IniFile, CommentsAndOddLinesInSectionsStay) {
  IniFile ini(QString{});
  ini.loadText("\xEF\xBB\xBF[A]\n;note=not a key\nnoequals\n=novalue\nk = v = w \n");
  EXPECT_EQ(ini.ReadSection("A"), QStringList{"k"});
  EXPECT_EQ(ini.ReadString("A", "k", ""), "v = w");
  EXPECT_EQ(ini.ReadString("A", ";note", "none"), "none");
  EXPECT_EQ(ini.toText(), QString("[A]\n;note=not a key\nnoequals\n=novalue\nk=v = w\n"));
}

TEST(IniFile, ValuesWithLineBreaksReadBackAsWritten) {
  const QString dir = test::makeTempDir("inibreaks");
  const struct {
    const char16_t* value;
  } cases[] = {
      {u"a\r\nb\nc"},
      {u"lone\rcarriage return"},
      {u"two\n\nbreaks"},
      {u"C:\\new\\rates\r\nsecond line"},   // backslashes beside escaped breaks
      {u"\x1A" u"starts with the escape mark"},
      {u"\x1A" u"mark\\n and a break\n"},  // the trailing break is a surrounding blank
      {u"\u05E9\u05DC\u05D5\u05DD\n\u0645\u0631\u062D\u0628\u0627"},
  };
  IniFile ini(dir + "breaks.dat");
  int n = 0;
  for (const auto& c : cases) ini.WriteString("S", QString("k%1").arg(n++), QString::fromUtf16(c.value));
  ini.WriteString("S", "bad=key", "x");  // cannot be read back: refused
  ASSERT_TRUE(ini.UpdateFile());
  // Every value stays on its own line.
  EXPECT_EQ(ini.toText().count('\n'), 1 + n);

  IniFile back(dir + "breaks.dat");
  EXPECT_EQ(back.ReadSection("S").size(), n);
  n = 0;
  for (const auto& c : cases) {
    const QString want = QString::fromUtf16(c.value).trimmed();
    EXPECT_EQ(back.ReadString("S", QString("k%1").arg(n++), ""), want) << want.toStdString();
  }
}

// Escaped values read from a file keep their blanks, also at their ends,
// through every later write and read.
TEST(IniFile, EscapedValuesKeepTheirBlanksThroughRewrites) {
  IniFile ini(QString{});
  ini.loadText(QString::fromUtf16(u"[S]\na=\x1A  two blanks before\nb=\x1A" u"after\\u0020\nc=\x1A\\q\\u00\n"));
  const struct {
    const char* key;
    const char16_t* value;
  } cases[] = {{"a", u"  two blanks before"}, {"b", u"after "}, {"c", u"\\q\\u00"}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) EXPECT_EQ(ini.ReadString("S", c.key, ""), QString::fromUtf16(c.value)) << c.key;
    ini.loadText(ini.toText());
  }
}

TEST(IniFile, OlderFilesWithBackslashesReadUnchanged) {
  IniFile ini(QString{});
  ini.loadBytes("[Path]\r\nExportPath=C:\\new\\rates\\\r\nOdd=\\r\\n\r\n");
  EXPECT_EQ(ini.ReadString("Path", "ExportPath", ""), "C:\\new\\rates\\");
  EXPECT_EQ(ini.ReadString("Path", "Odd", ""), "\\r\\n");
  // Written back as they were read.
  EXPECT_EQ(ini.toText(), QString("[Path]\nExportPath=C:\\new\\rates\\\nOdd=\\r\\n\n"));
}

// A settings file far larger than any the program writes (a sparse file
// here) reads as empty instead of being held in memory.
TEST(IniFile, FilesLargerThanAnySettingsFileReadAsEmpty) {
  const QString dir = test::makeTempDir("inihuge");
  const QString path = dir + "Config.Dat";
  for (const qint64 size : {IniFile::kMaxFileBytes, IniFile::kMaxFileBytes + 1}) {
    SCOPED_TRACE(size);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray head("[General]\nShowGrid=1\n;");
    ASSERT_EQ(f.write(head), head.size());
    ASSERT_TRUE(f.resize(size));  // the rest is one comment of zero bytes
    f.close();
    IniFile ini(path);
    const bool read = size <= IniFile::kMaxFileBytes;
    EXPECT_EQ(ini.ReadBool("General", "ShowGrid", false), read);
    EXPECT_EQ(ini.SectionExists("General"), read);
  }
}

TEST(IniFile, ClearAndFailedUpdate) {
  const QString dir = test::makeTempDir("ini");
  IniFile ini(dir + "missing-folder/x.dat");
  ini.WriteString("S", "k", "v");
  QString err;
  EXPECT_FALSE(ini.UpdateFile(&err));
  EXPECT_FALSE(err.isEmpty());
  ini.Clear();
  EXPECT_TRUE(ini.ReadSections().isEmpty());
  EXPECT_EQ(ini.toText(), "");
}

// Keys are found through a hash of their case-folded names: every change
// (adding, deleting, erasing a section, reloading) must leave it agreeing
// with the lines themselves.
TEST(IniFile, LookupsFollowEveryChange) {
  IniFile ini(QString{});
  ini.loadText("[Cache]\nPage=1\nPAGE=2\npage=3\nOther=x\n");
  // A key a file holds more than once reads as its first line; deleting it
  // uncovers the next, and every line is written back until then.
  struct Step {
    const char* key;
    const char* expected;
    QStringList keysLeft;
  };
  const Step steps[] = {
      {"page", "1", {"Page", "PAGE", "page", "Other"}},
      {"Page", "2", {"PAGE", "page", "Other"}},
      {"PAGE", "3", {"page", "Other"}},
      {"pAgE", "gone", {"Other"}},
  };
  bool first = true;
  for (const Step& s : steps) {
    if (!first) ini.DeleteKey("cache", s.key);
    first = false;
    EXPECT_EQ(ini.ReadString("CACHE", "page", "gone"), s.expected) << s.key;
    EXPECT_EQ(ini.ReadSection("Cache"), s.keysLeft) << s.key;
  }
  ini.WriteString("Cache", "PaGe", "new");
  EXPECT_EQ(ini.ReadSectionValues("cache"), (QStringList{"Other=x", "PaGe=new"}));

  // Names outside ASCII compare without regard to case as well.
  ini.WriteString(QString::fromUtf16(u"\u00c4rger"), QString::fromUtf16(u"\u0394elta"), "1");
  EXPECT_EQ(ini.ReadString(QString::fromUtf16(u"\u00e4RGER"), QString::fromUtf16(u"\u03b4ELTA"), ""), "1");

  // A section erased and written again starts empty, after the others.
  ini.EraseSection("CACHE");
  EXPECT_FALSE(ini.ValueExists("Cache", "Other"));
  ini.WriteString("cache", "Fresh", "1");
  EXPECT_EQ(ini.ReadSections(), (QStringList{QString::fromUtf16(u"\u00c4rger"), "cache"}));
  EXPECT_EQ(ini.ReadSection("Cache"), QStringList{"Fresh"});

  // Clearing and reloading drop every old name.
  ini.loadText("[B]\nk=v\n");
  EXPECT_FALSE(ini.SectionExists("cache"));
  EXPECT_EQ(ini.ReadString("b", "K", ""), "v");
  ini.Clear();
  EXPECT_FALSE(ini.SectionExists("B"));
  ini.WriteString("B", "k", "again");
  EXPECT_EQ(ini.toText(), QString("[B]\nk=again\n"));
}

// Many keys and sections written, read, deleted and erased in a mixed order
// read the same as a plain list of the lines would tell.
TEST(IniFile, ManyChangesAgreeWithTheLines) {
  IniFile ini(QString{});
  QMap<QString, QMap<QString, QString>> model;  // lower-case names
  quint32 seed = 12345;
  const auto next = [&seed](quint32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int i = 0; i < 4000; ++i) {
    const QString section = QStringLiteral("S%1").arg(next(7));
    const QString key = QStringLiteral("k%1").arg(next(40));
    const QString spelled = next(2) ? key.toUpper() : key;
    switch (next(10)) {
      case 0: ini.EraseSection(section.toLower()); model.remove(section.toLower()); break;
      case 1:
      case 2:
        ini.DeleteKey(section, spelled);
        if (model.contains(section.toLower())) model[section.toLower()].remove(key);
        break;
      default: {
        const QString value = QString::number(i);
        ini.WriteString(section, spelled, value);
        model[section.toLower()][key] = value;
      }
    }
  }
  for (int s = 0; s < 7; ++s) {
    const QString section = QStringLiteral("s%1").arg(s);
    EXPECT_EQ(ini.SectionExists(section), model.contains(section)) << section.toStdString();
    for (int k = 0; k < 40; ++k) {
      const QString key = QStringLiteral("k%1").arg(k);
      EXPECT_EQ(ini.ReadString(section, key, "-"), model.value(section).value(key, "-"))
          << section.toStdString() << " " << key.toStdString();
    }
    EXPECT_EQ(ini.ReadSection(section).size(), model.value(section).size()) << section.toStdString();
  }
  // What is written reads back the same.
  IniFile again(QString{});
  again.loadText(ini.toText());
  EXPECT_EQ(again.toText(), ini.toText());
}
