// Common routines: names and paths, colours, unique names, links, base64,
// file copying and the program's data texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <stdexcept>

#include <unistd.h>

#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
#include "model/ObjectPictures.h"
#include "model/dwWebComponent.h"
#include "platform/XmlDom.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"

using namespace tavolin;

namespace {

// Used only for setup. ASSERT_TRUE in a void helper returns from the helper alone: a failed open
// marks the test failed, but the calling test runs on. QIODevice::WriteOnly on a QFile truncates,
// so a second write to the same path replaces the old contents.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// A file that can't be opened reads as an empty array. A missing file is therefore
// indistinguishable from an empty one, so callers compare only against non-empty expectations.
QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An input and its expected output for the table-driven tests below. Each failing case streams its
// input so the report names it.
struct TextCase {
  const char* in;
  const char* out;
};

}  // namespace

// ---- keyword tables ----------------------------------------------------------

TEST(KeywordTables, IndexesMatchStoredValues) {
  // Tables are indexed from zero: index 1 of CharsetNames is the second entry. These positions are
  // what the tests pin down, so reordering or inserting into a table would change the meaning of
  // every later index.
  EXPECT_EQ(ConstName(CharsetNames, 1), "UTF8");
  EXPECT_EQ(ConstName(TransitionEventNames, 3), "Site-Exit");
  EXPECT_EQ(ConstName(BgRepeatNames, 3), "no-repeat");
  EXPECT_EQ(ConstName(HorzPositionNames, 1), "center");
  EXPECT_EQ(ConstName(VertPositionNames, 2), "bottom");
  EXPECT_EQ(ConstName(SiteMapFreqNames, 7), "never");
  EXPECT_EQ(ConstName(LinkSchemes, 4), "download://");
  EXPECT_EQ(ConstName(BorderStyleNames, 6), "window-inset");
  // With 8 border styles the valid indices are 0 to 7, so BorderStyleCss(8) below is out of range
  // and falls to "solid".
  EXPECT_EQ(BorderStyleCount, 8);
  // Stored border styles as browsers draw them: "window-inset" is drawn by
  // none, and a value outside the table has always been a solid border.
  EXPECT_EQ(BorderStyleCss(0), "none");
  EXPECT_EQ(BorderStyleCss(2), "double");
  EXPECT_EQ(BorderStyleCss(6), "inset");
  EXPECT_EQ(BorderStyleCss(7), "outset");
  EXPECT_EQ(BorderStyleCss(8), "solid");
  EXPECT_EQ(BorderStyleCss(-1), "solid");
  // SiteMapFreqCount is 8, so index 7 ("never" above) is the last valid entry.
  EXPECT_EQ(SiteMapFreqCount, 8);
  // Out of range (a hand-edited file) reads as nothing.
  EXPECT_EQ(ConstName(BgRepeatNames, 4), "");
  EXPECT_EQ(ConstName(BgRepeatNames, -1), "");
  // ConstIndex is the reverse of ConstName and compares case-sensitively: "MAILTO:" is not found
  // and gives -1.
  EXPECT_EQ(ConstIndex(LinkSchemes, "mailto:"), 2);
  EXPECT_EQ(ConstIndex(LinkSchemes, "MAILTO:"), -1);
}

// ---- colours -------------------------------------------------------------------

TEST(ColorText, ReadsSixHexDigitsInEitherCase) {
  // TColor keeps the bytes in the reverse of HTML order: the first hex pair goes to the low byte.
  // Example: "#123456" gives 0x563412, and "#ff0000" gives 0x0000FF.
  const struct {
    const char* text;
    TColor color;
  } cases[] = {
      {"#ff0000", 0x0000FF},  {"#FF0000", 0x0000FF},  {"#00ff00", 0x00FF00},
      {"#0000FF", 0xFF0000},  {"#123456", 0x563412},  {"#aBcDeF", 0xEFCDAB},
      {"#000000", 0x000000},  {"#FFFFFF", 0xFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToColor(c.text), c.color) << c.text;
}

// Only '#' followed by exactly six hex digits is read. Short forms, colour names, rgb(), seven or
// eight digits, a leading or trailing space, a sign and a missing '#' all give clNone.
TEST(ColorText, AnythingElseIsNoColour) {
  for (const char* text : {"", "#f00", "transparent", "darkblue", "rgb(0,0,0)", "#12345678",
                           "#1234567", "#12345g", "123456", "1234567", " #123456", "#12345 ",
                           "TRANSPARENT", "#-12345"})
    EXPECT_EQ(HtmlToColor(text), clNone) << text;
}

TEST(ColorText, WritesUpperCaseDigitsAndRoundTrips) {
  // Writing swaps the bytes back and uses upper-case digits: 0x0000FF becomes "#FF0000". clNone
  // writes an empty string, which HtmlToColor in turn reads as clNone.
  EXPECT_EQ(ColorToHtml(0x0000FF), "#FF0000");
  EXPECT_EQ(ColorToHtml(0x563412), "#123456");
  EXPECT_EQ(ColorToHtml(0), "#000000");
  EXPECT_EQ(ColorToHtml(clSilver), "#C0C0C0");
  EXPECT_EQ(ColorToHtml(clNone), "");
  // These values put a distinct value in each byte, so a swapped or dropped byte would break the
  // round trip.
  for (TColor c : {0x000001u, 0x010203u, 0xABCDEFu, 0xFFFFFFu, 0x7F8081u})
    EXPECT_EQ(HtmlToColor(ColorToHtml(c)), c);
  // Reading and then writing normalises case: lower-case input comes back upper case.
  EXPECT_EQ(ColorToHtml(HtmlToColor("#a1b2c3")), "#A1B2C3");
}

// ---- names and segments ----------------------------------------------------

TEST(NameRoutines, IncTrailingNumber) {
  // Only a run of digits at the very end is counted. Without one, "1" is appended ("v2beta"
  // becomes "v2beta1"), and leading zeros are lost ("x007" becomes "x8"). The 20-digit case
  // carries to 21 digits, past the range of a 64-bit integer, so the increment can't be plain
  // integer arithmetic.
  const TextCase cases[] = {
      {"", "1"},          {"name", "name1"},   {"name1", "name2"}, {"page9", "page10"},
      {"9", "10"},        {"a99", "a100"},     {"x007", "x8"},     {"v2beta", "v2beta1"},
      {"n99999999999999999999", "n100000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(IncTrailingNumber(c.in), c.out) << c.in;
}

// The number goes before the last extension only. A dot in a folder name is not an extension
// ("/a.b/named"), and in "named.tar.gz" only ".gz" counts.
TEST(NameRoutines, NextNumberedFileNameKeepsFolderAndExtension) {
  const TextCase cases[] = {
      {"named.gif", "named1.gif"},
      {"/home/u/named9.gif", "/home/u/named10.gif"},
      {"C:\\x.y\\named.gif", "C:\\x.y\\named1.gif"},
      {"/a.b/named", "/a.b/named1"},
      {"/a/named.tar.gz", "/a/named.tar1.gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(NextNumberedFileName(c.in), c.out) << c.in;
}

// Uses the same extension rule as NextNumberedFileName: the text goes before the last dot of the
// last segment, or at the end when that segment has no dot.
TEST(NameRoutines, InsertBeforeExt) {
  EXPECT_EQ(InsertBeforeExt("/a/named.gif", "d"), "/a/namedd.gif");
  EXPECT_EQ(InsertBeforeExt("/a.b/named", "d"), "/a.b/namedd");
  EXPECT_EQ(InsertBeforeExt("C:\\a.b\\n.x.png", "_1"), "C:\\a.b\\n.x_1.png");
}

// A name without a dot gives an empty string, not the name itself. Only the last extension is
// removed: "a.b.c" becomes "a.b".
TEST(NameRoutines, RemoveFileExt) {
  EXPECT_EQ(RemoveFileExt("a.gif"), "a");
  EXPECT_EQ(RemoveFileExt("a.b.c"), "a.b");
  EXPECT_EQ(RemoveFileExt("noext"), "");
  EXPECT_EQ(RemoveFileExt(""), "");
}

// '/', '\\' and ':' all end a segment, so "C:a.gif" splits after the colon. ExtractUpToLastSegment
// keeps the separator, so in every case below upTo + last equals the input, for example "C:" +
// "a.gif".
TEST(NameRoutines, LastSegmentSplitsOnSlashBackslashAndColon) {
  const struct {
    const char* in;
    const char* last;
    const char* upTo;
  } cases[] = {
      {"/home/u/a.gif", "a.gif", "/home/u/"},
      {"C:\\x\\a.gif", "a.gif", "C:\\x\\"},
      {"ZAZ://folder\\name.gif", "name.gif", "ZAZ://folder\\"},
      {"C:a.gif", "a.gif", "C:"},
      {"a.gif", "a.gif", ""},
      {"dir/", "", "dir/"},
      {"", "", ""},
      {"http://x.com/p/q.html", "q.html", "http://x.com/p/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractLastSegment(c.in), c.last) << c.in;
    EXPECT_EQ(ExtractUpToLastSegment(c.in), c.upTo) << c.in;
  }
}

// An empty path stays empty rather than becoming a root. IncludeTrailingBackslash adds '/' here
// ("/home/u" becomes "/home/u/") but leaves an existing '\\' alone. The strip and exclude forms
// keep "/" and "C:\\" whole, so a root is never emptied.
TEST(NameRoutines, TrailingSeparators) {
  EXPECT_EQ(IncludeTrailingSlash("a"), "a/");
  EXPECT_EQ(IncludeTrailingSlash("a/"), "a/");
  EXPECT_EQ(IncludeTrailingSlash(""), "");
  EXPECT_EQ(IncludeTrailingBackslash("/home/u"), "/home/u/");
  EXPECT_EQ(IncludeTrailingBackslash("/home/u/"), "/home/u/");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(IncludeTrailingBackslash(""), "");
  EXPECT_EQ(ExcludeTrailingBackslash("/home/u/"), "/home/u");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\x\\"), "C:\\x");
  EXPECT_EQ(ExcludeTrailingBackslash("/"), "/");
  EXPECT_EQ(StripTrailingBackslash("/a/"), "/a");
  EXPECT_EQ(StripTrailingBackslash("a\\"), "a");
  EXPECT_EQ(StripTrailingBackslash("C:\\"), "C:\\");
  EXPECT_EQ(StripTrailingBackslash("/"), "/");
}

// Empty names, reserved characters and NUL are rejected, while spaces are allowed.
TEST(NameRoutines, IsValidFileName) {
  EXPECT_TRUE(IsValidFileName("index.html"));
  EXPECT_TRUE(IsValidFileName("my page"));
  for (const char* bad : {"", "a:b", "a/b", "a\\b", "a*", "a?", "a<b", "a>b", "a|b", "a\"b"})
    EXPECT_FALSE(IsValidFileName(bad)) << bad;
  // The NUL is built as a QChar because a C string literal would end at it.
  EXPECT_FALSE(IsValidFileName(QString(QChar(0)) + "x"));
}

// Names are compared without regard to case both in IndexOfText and in AttributeListHas, whose
// lookup matches the first field of an entry.
TEST(NameRoutines, IndexOfTextAndAttributeListHas) {
  const QStringList list{"Alpha", "beta", "GAMMA"};
  EXPECT_EQ(IndexOfText("alpha", list), 0);
  EXPECT_EQ(IndexOfText("Gamma", list), 2);
  EXPECT_EQ(IndexOfText("delta", list), -1);
  TAttributeList items{{"width", "1", "2"}, {"Height", "3", "4"}};
  EXPECT_TRUE(AttributeListHas(&items, "WIDTH"));
  EXPECT_TRUE(AttributeListHas(&items, "height"));
  EXPECT_FALSE(AttributeListHas(&items, "left"));
  // A null list counts as having every name.
  EXPECT_TRUE(AttributeListHas(nullptr, "anything"));
  EXPECT_EQ(IntMax(3, -4), 3);
  EXPECT_EQ(IntMin(3, -4), -4);
}

// ---- addresses ---------------------------------------------------------------

TEST(Addresses, IsLocalPath) {
  const struct {
    const char* text;
    bool local;
  } cases[] = {
      {"C:\\a.gif", true},          {"\\\\server\\a.gif", true},   {"http://x/a.gif", false},
      {"HTTP://X/A.GIF", false},    {"https://x/a.gif", false},    {"images/a.gif", false},
      {"a.gif", false},             {"", false},                   {"/home/u/a.gif", true},
      {"/home/u/pics/", true},      {"//cdn.example/a.gif", false}, {"file:///home/u/a.gif", true},
      {"ZAZ://res\\a.gif", true},   {"images\\a.gif", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLocalPath(c.text), c.local) << c.text;
}

// The result is the last segment without its extension, after the query and fragment are dropped
// ("a.b.html?q=1#f" gives "a.b"). An empty last segment gives "index", a segment that is only an
// extension gives "page", and text that isn't an address gives "".
TEST(Addresses, PageNameFromUrl) {
  const TextCase cases[] = {
      {"http://x.com/", "index"},         {"http://x.com", "index"},
      {"http://x.com/about.html", "about"}, {"http://x.com/a/.htaccess", "page"},
      {"http://x.com/dir/", "index"},     {"http://x.com/a.b.html?q=1#f", "a.b"},
      {"http://x.com/news", "news"},      {"not an address", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PageNameFromUrl(c.in), c.out) << c.in;
}

// A name is returned only when the last segment has a dot. A host alone gives "" even when it has
// dots, a trailing slash gives "", and the query or fragment is cut at whichever comes first
// ("#f?g"). Relative input works too.
TEST(Addresses, FileNameFromUrl) {
  const TextCase cases[] = {
      {"http://x.com/a/b.gif?x=1#y", "b.gif"}, {"http://x.com/a/b.gif#f?g", "b.gif"},
      {"http://x.com/a/b", ""},                {"http://x.com", ""},
      {"http://x.com.au/", ""},                {"b.png", "b.png"},
      {"http://x.com/dir.d/", ""},             {"images/logo.jpg?v=2", "logo.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameFromUrl(c.in), c.out) << c.in;
}

TEST(Addresses, CrackAndCombine) {
  TUrlParts p;
  // Extra holds the query and the fragment together, with their '?' and '#'. Port is parsed to a
  // number.
  ASSERT_TRUE(CrackUrl("ftp://user:pw@host.example:2121/path/f.txt?x=1#y", p));
  EXPECT_EQ(p.Scheme, "ftp");
  EXPECT_EQ(p.Host, "host.example");
  EXPECT_EQ(p.Port, 2121);
  EXPECT_EQ(p.UserName, "user");
  EXPECT_EQ(p.Password, "pw");
  EXPECT_EQ(p.Path, "/path/f.txt");
  EXPECT_EQ(p.Extra, "?x=1#y");
  // The parts are not checked after a failed call, so this test fixes nothing about their contents
  // then.
  EXPECT_FALSE(CrackUrl("", p));
  EXPECT_FALSE(CrackUrl("no scheme here", p));

  // The reference is resolved against the base's folder, here /a/: "../" climbs to the root, a
  // full address replaces the base, and "/root.css" keeps only the host. An empty base gives an
  // empty result.
  EXPECT_EQ(CombineUrl("http://x.com/a/b.html", "../c.gif"), "http://x.com/c.gif");
  EXPECT_EQ(CombineUrl("http://x.com/a/b.html", "c.gif"), "http://x.com/a/c.gif");
  EXPECT_EQ(CombineUrl("http://x.com/a/", "http://y.com/z"), "http://y.com/z");
  EXPECT_EQ(CombineUrl("http://x.com/a/", "/root.css"), "http://x.com/root.css");
  EXPECT_EQ(CombineUrl("", "a.gif"), "");
}

TEST(Addresses, FileUrls) {
  EXPECT_EQ(PathToFileUrl("/tmp/x.gif", false), "file:///tmp/x.gif");
  EXPECT_EQ(PathToFileUrl("C:\\a\\b.gif", false), "file:///C:/a/b.gif");
  // With existence checking on, a missing file is returned unchanged rather than as a URL.
  EXPECT_EQ(PathToFileUrl("/no/such/file.gif", true), "/no/such/file.gif");
  const QString dir = test::makeTempDir("fileurl");
  writeBytes(dir + "a b.gif", "x");
  // A space in an existing path stays a raw space in the URL, while FileUrlToPath still decodes
  // "%20", so both spellings lead back to the same path.
  EXPECT_EQ(PathToFileUrl(dir + "a b.gif", true), "file://" + dir + "a b.gif");
  EXPECT_EQ(FileUrlToPath(PathToFileUrl(dir + "a b.gif", true)), dir + "a b.gif");
  EXPECT_EQ(FileUrlToPath("file:///tmp/a%20b.gif"), "/tmp/a b.gif");
  // Anything that isn't a file: URL, including a plain path, gives an empty path.
  EXPECT_EQ(FileUrlToPath("http://x.com/a.gif"), "");
  EXPECT_EQ(FileUrlToPath("/tmp/a.gif"), "");
}

TEST(Addresses, OpenUrlInBrowserOnlyForSafeSchemes) {
  QList<QUrl> opened;
  // Installs a recorder in place of the real opener, so accepted addresses are counted and nothing
  // is launched.
  SetUrlOpener([&](const QUrl& u) {
    opened << u;
    return true;
  });
  // Only http, https, file and mailto reach the opener. Every other scheme, a relative name or an
  // empty string returns false without calling it, which is why the count stays at 4.
  for (const char* ok : {"http://x.com/", "https://x.com/a", "file:///tmp/a.html", "mailto:a@b.c"})
    EXPECT_TRUE(OpenUrlInBrowser(ok)) << ok;
  EXPECT_EQ(opened.size(), 4);
  for (const char* bad : {"javascript:alert(1)", "ftp://x.com/", "page://p1", "", "a.html",
                          "smb://server/share", "data:text/html,hi"})
    EXPECT_FALSE(OpenUrlInBrowser(bad)) << bad;
  EXPECT_EQ(opened.size(), 4);
  // An empty function puts back the default opener, so later tests don't use this lambda, which
  // captures a local list.
  SetUrlOpener({});
  // Only checks that the reported number is above 5.
  EXPECT_GT(GetIEMajorVersion(), 5);
}

// ---- links of text boxes -----------------------------------------------------

TEST(LinkProps, EncodesInOrderAndLeavesOutEmptyParts) {
  // Parts are written in the order url, linktarget, linkstyle, title, joined by commas, and empty
  // parts are left out. A space in the url is written "&20". A part containing a comma or quote is
  // quoted whole, key included, with its inner quotes doubled.
  EXPECT_EQ(EncodeLinkProps("page://p123", "_blank", "", ""), "url=page://p123,linktarget=_blank");
  EXPECT_EQ(EncodeLinkProps("a b.html", "", "s1", "Hi"), "url=a&20b.html,linkstyle=s1,title=Hi");
  EXPECT_EQ(EncodeLinkProps("", "", "", ""), "");
  EXPECT_EQ(EncodeLinkProps("x", "", "", "Hello, \"you\""),
            "url=x,\"title=Hello, \"\"you\"\"\"");
}

TEST(LinkProps, DecodesWhatWasEncoded) {
  const struct {
    const char* url;
    const char* target;
    const char* style;
    const char* title;
  } cases[] = {
      {"page://p1", "_self", "linkstyle2", "A title"},
      {"http://x.com/a b c.html", "", "", "commas, \"quotes\" and = signs"},
      {"mailto:a@b.c", "_blank", "", ""},
      {"", "", "s", ""},
  };
  for (const auto& c : cases) {
    QString url, target, title, style;
    // DecodeLinkProps takes url, target, title, style, which is a different order from the
    // encoder's url, target, style, title. It returns 1 even when only the style is set.
    EXPECT_EQ(DecodeLinkProps(EncodeLinkProps(c.url, c.target, c.style, c.title), url, target,
                              title, style),
              1);
    EXPECT_EQ(url, c.url);
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(style, c.style);
    EXPECT_EQ(title, c.title);
  }
}

// The old form is the url, then "[link]" and a target, then "[linkcss]" and a style, with "&20"
// read as a space.
TEST(LinkProps, OldForm) {
  QString url, target, style;
  DecodeOldLinkProps("a&20b.html[link]_blank[linkcss]style1", url, target, style);
  EXPECT_EQ(url, "a b.html");
  EXPECT_EQ(target, "_blank");
  EXPECT_EQ(style, "style1");
  // Without markers, target and style are cleared, not left from the previous call.
  DecodeOldLinkProps("x.html", url, target, style);
  EXPECT_EQ(url, "x.html");
  EXPECT_EQ(target, "");
  EXPECT_EQ(style, "");
  // Once "[linkcss]" is met, the rest is style, so a "[link]" after it is not a target.
  DecodeOldLinkProps("x.html[linkcss]s[link]not-a-target", url, target, style);
  EXPECT_EQ(url, "x.html");
  EXPECT_EQ(target, "");
  EXPECT_EQ(style, "s[link]not-a-target");
}

// ---- unique names ------------------------------------------------------------

TEST(UniqueNames, IntToBase32) {
  // Five digits, 0-9 then A-V, most significant first. Example: 10*1024 + 5 has 10 ('A') in the
  // 32^2 place and 5 in the units, giving "00A05".
  EXPECT_EQ(IntToBase32(0), "00000");
  EXPECT_EQ(IntToBase32(31), "0000V");
  EXPECT_EQ(IntToBase32(32), "00010");
  EXPECT_EQ(IntToBase32(0x1FFFFFF), "VVVVV");
  EXPECT_EQ(IntToBase32(0x2000000), "00000");  // only the low 25 bits
  EXPECT_EQ(IntToBase32(10 * 32 * 32 + 5), "00A05");
}

TEST(UniqueNames, GenerateNameSkipsTakenNames) {
  const QString dir = test::makeTempDir("gen");
  // A source that always draws 7. The first name tried is then 00008, and each occupied name moves
  // the candidate on by one, which makes the expected names predictable.
  const auto fixed = [] { return quint32(7); };
  const QString first = GenerateName(dir, "img", ".gif", fixed, 1u << 25);
  EXPECT_EQ(first, dir + "img00008.gif");
  writeBytes(first, "x");
  EXPECT_EQ(GenerateName(dir, "img", ".gif", fixed, 1u << 25), dir + "img00009.gif");
  // A folder, or a link pointing nowhere, occupies a name too.
  QDir().mkpath(dir + "img00009.gif");
  QFile::link(dir + "nowhere", dir + "img0000A.gif");
  EXPECT_EQ(GenerateName(dir, "img", ".gif", fixed, 1u << 25), dir + "img0000B.gif");
  // The folder gets its separator.
  EXPECT_EQ(GenerateName(ExcludeTrailingBackslash(dir), "img", ".gif", fixed, 1u << 25),
            dir + "img0000B.gif");
  // The default random source gives a free name of the right form.
  const QString any = GenerateName(dir, "p", ".x");
  EXPECT_TRUE(any.startsWith(dir + "p"));
  // The name is the folder, "p", five digits and ".x": 1 + 5 + 2 characters beyond the folder.
  EXPECT_EQ(any.size(), dir.size() + 1 + 5 + 2);
  EXPECT_FALSE(QFileInfo::exists(any));
}

TEST(UniqueNames, GenerateNameRunsOutOfNames) {
  const QString dir = test::makeTempDir("genfull");
  // A name space of 4 allows only four names. After all four files exist, the fifth call must give
  // up instead of searching forever.
  const quint32 space = 4;
  quint32 seed = 2;
  const auto random = [&] { return seed++; };
  for (int k = 0; k < int(space); ++k) {
    const QString name = GenerateName(dir, "n", "", random, space);
    EXPECT_FALSE(QFileInfo::exists(name));
    writeBytes(name, "x");
  }
  // FAIL is reached only if GenerateName returns. The catch then checks the exact message.
  try {
    GenerateName(dir, "n", "", random, space);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GenerateName Error!");
  }
}

TEST(UniqueNames, TickCountNames) {
  // Two back-to-back calls differ, and the name is the prefix followed by a decimal count, here
  // read back past the one-letter "p".
  const QString a = TickCountName("p", "");
  const QString b = TickCountName("p", "");
  EXPECT_NE(a, b);
  bool ok = false;
  const qint64 ta = a.mid(1).toLongLong(&ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(ta, 0);
  // Names of files already in the folder are skipped.
  const QString dir = test::makeTempDir("tick");
  const QString now = TickCountName("img", ".gif");
  // Drops "img" (3 characters) and ".gif" (4) to recover the count.
  const int t = now.mid(3, now.size() - 7).toInt(&ok);
  ASSERT_TRUE(ok);
  // Occupies the next 60 counts so the folder-aware form has to skip taken names.
  for (int k = 1; k <= 60; ++k) writeBytes(dir + "img" + QString::number(t + k) + ".gif", "x");
  const QString free = TickCountName(dir, "img", ".gif");
  EXPECT_TRUE(free.startsWith("img") && free.endsWith(".gif")) << free.toStdString();
  // The folder-aware form returns the name without the folder, so the folder is added back before
  // checking.
  EXPECT_FALSE(QFileInfo::exists(dir + free)) << free.toStdString();
}

// ---- base64 -------------------------------------------------------------------

namespace {
// Independent form: Qt's encoder cut into lines by hand.
QString referenceBase64(const QByteArray& bytes) {
  // Qt's encoder, cut into 76-character lines each ending in CRLF. Empty input gives an empty
  // string because the loop doesn't run.
  const QByteArray all = bytes.toBase64();
  QString out;
  for (qsizetype i = 0; i < all.size(); i += 76) out += QString::fromLatin1(all.mid(i, 76)) + "\r\n";
  return out;
}
}  // namespace

TEST(Base64, FileToBase64WritesRfc2045Lines) {
  const QString dir = test::makeTempDir("b64");
  // Three bytes make four characters, and "fo" is padded with '='. Even a single line ends in
  // CRLF, and empty input gives "".
  EXPECT_EQ(BytesToBase64Lines("Man"), "TWFu\r\n");
  EXPECT_EQ(BytesToBase64Lines("foobar"), "Zm9vYmFy\r\n");
  EXPECT_EQ(BytesToBase64Lines("fo"), "Zm8=\r\n");
  EXPECT_EQ(BytesToBase64Lines(""), "");
  // 57 bytes encode to exactly 76 characters, one full line. So 56, 57 and 58 straddle a line end,
  // and 114 fills two lines.
  for (int size : {0, 1, 56, 57, 58, 114, 1000}) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i) bytes.append(char((i * 37 + 11) & 0xFF));
    const QString file = dir + QString("f%1.bin").arg(size);
    writeBytes(file, bytes);
    const QString text = FileToBase64(file);
    EXPECT_EQ(text, referenceBase64(bytes)) << size;
    for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts)) EXPECT_LE(line.size(), 76);
    // Catches any bare LF not preceded by CR.
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n"))) << size;
  }
  EXPECT_EQ(FileToBase64(dir + "missing.bin"), "");
}

// Covers every byte value. Spaces, tabs, '*', '!' and extra line breaks inserted inside the first
// line must be skipped by the decoder.
TEST(Base64, Base64ToFileSkipsForeignCharacters) {
  const QString dir = test::makeTempDir("b64r");
  QByteArray bytes;
  for (int i = 0; i < 300; ++i) bytes.append(char(255 - i % 256));
  QString text = BytesToBase64Lines(bytes);
  text.insert(10, " \t*!");
  text.insert(40, "\n\n");
  ASSERT_TRUE(Base64ToFile(text, dir + "out.bin"));
  EXPECT_EQ(readBytes(dir + "out.bin"), bytes);
  // Fails when the target folder doesn't exist.
  EXPECT_FALSE(Base64ToFile("AAAA", dir + "no/such/folder/out.bin"));
}

// Round trips, including non-ASCII text and the empty string.
TEST(Base64, MarkedPasswords) {
  EXPECT_EQ(DecodePassword(EncodePassword("secret")), "secret");
  EXPECT_EQ(DecodePassword(EncodePassword("")), "");
  EXPECT_EQ(DecodePassword(EncodePassword(QString::fromUtf8("pässwörd"))), QString::fromUtf8("pässwörd"));
  // A 120-character value is long enough to need line breaks. Unlike BytesToBase64Lines, the
  // encoded password has breaks inside but no final CRLF.
  const QString longValue(120, 'k');
  const QString encoded = EncodePassword(longValue);
  EXPECT_TRUE(encoded.contains("\r\n"));
  EXPECT_FALSE(encoded.endsWith("\r\n"));
  EXPECT_EQ(DecodePassword(encoded), longValue);
  // Values stored in plain by older versions come back unchanged.
  for (const char* plain : {"plainpass", "hunter2", "", "[tvl]"})
    EXPECT_EQ(DecodePassword(plain), plain);
  EXPECT_EQ(DecodePassword(QString::fromLatin1(QByteArray("hello world").toBase64())),
            QString::fromLatin1(QByteArray("hello world").toBase64()));
}

// ---- files and folders -------------------------------------------------------

TEST(Files, PathAttributes) {
  const QString dir = test::makeTempDir("attr");
  writeBytes(dir + "f.txt", "abc");
  // Missing or empty paths give INVALID_FILE_ATTRIBUTES, and folders carry
  // FILE_ATTRIBUTE_DIRECTORY. IsExistingFolder accepts the folder with or without its trailing
  // separator.
  EXPECT_EQ(GetPathAttributes(dir + "missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetPathAttributes(""), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(GetPathAttributes(dir) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(GetPathAttributes(dir + "f.txt") & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(IsExistingFolder(dir));
  EXPECT_TRUE(IsExistingFolder(ExcludeTrailingBackslash(dir)));
  EXPECT_FALSE(IsExistingFile(dir));
  EXPECT_TRUE(IsExistingFile(dir + "f.txt"));
  EXPECT_FALSE(IsExistingFolder(dir + "f.txt"));
  EXPECT_TRUE(PathExists(dir + "f.txt"));
  EXPECT_FALSE(PathExists(dir + "nothing"));
  // A drive-letter path is just a missing file on this platform.
  EXPECT_FALSE(IsExistingFile("C:\\Windows\\win.ini"));
}

TEST(Files, ForceAndDeleteFolderTree) {
  const QString dir = test::makeTempDir("tree");
  const QString deep = dir + "a/b/c/";
  // Creates every missing level. A second call on an existing folder still succeeds, and an empty
  // path fails.
  EXPECT_TRUE(ForceFolder(deep));
  EXPECT_TRUE(IsExistingFolder(deep));
  EXPECT_TRUE(ForceFolder(deep));
  EXPECT_FALSE(ForceFolder(""));
  writeBytes(deep + "x.txt", "1");
  // A link inside the tree is removed, not followed.
  const QString outside = test::makeTempDir("keep");
  writeBytes(outside + "keep.txt", "keep");
  QFile::link(ExcludeTrailingBackslash(outside), dir + "a/link");
  EXPECT_TRUE(DeleteFolderTree(dir + "a/"));
  EXPECT_FALSE(PathExists(dir + "a"));
  EXPECT_TRUE(IsExistingFile(outside + "keep.txt"));
  // A missing folder counts as deleted, and "/" is refused.
  EXPECT_TRUE(DeleteFolderTree(dir + "missing"));  // nothing left there
  EXPECT_FALSE(DeleteFolderTree("/"));
}

TEST(Files, TempFolderIsPrivate) {
  // The folder ends in '/', sits directly under QDir::tempPath() with the expected prefix, exists,
  // and has no group or other permission bits.
  const QString temp = GetTempFolder();
  EXPECT_TRUE(temp.endsWith('/'));
  EXPECT_TRUE(temp.startsWith(QDir::tempPath() + "/Tavolin-"));
  EXPECT_TRUE(IsExistingFolder(temp));
  EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
}

TEST(Files, TempFolderRefusesALinkPlantedInItsPlace) {
  // A link to another folder is planted at the usual per-user name, and TMPDIR is pointed at its
  // parent so QDir::tempPath() leads there.
  const QByteArray oldTmp = qgetenv("TMPDIR");
  const QString base = test::makeTempDir("tmpbase");
  const QString elsewhere = test::makeTempDir("elsewhere");
  const QString usual = base + "Tavolin-" + QString::number(::getuid());
  ASSERT_TRUE(QFile::link(ExcludeTrailingBackslash(elsewhere), usual));
  qputenv("TMPDIR", ExcludeTrailingBackslash(base).toLocal8Bit());
  const QString temp = GetTempFolder();
  // TMPDIR is restored straight after the call, before any check, so a failing expectation can't
  // leave it changed for later tests.
  qputenv("TMPDIR", oldTmp);
  EXPECT_NE(temp, usual + "/");
  EXPECT_FALSE(QFileInfo(ExcludeTrailingBackslash(temp)).isSymLink());
  EXPECT_TRUE(temp.startsWith(base));
  EXPECT_TRUE(IsExistingFolder(temp));
}

// The target is passed by reference and rewritten to the name actually used.
TEST(Files, CopyFileUniqueComparesContents) {
  const QString dir = test::makeTempDir("copy");
  writeBytes(dir + "src.gif", "AAAA");
  // No file at the target: copied there.
  QString target = dir + "out/named.gif";
  ForceFolder(dir + "out");
  EXPECT_TRUE(CopyFileUnique(dir + "src.gif", target));
  EXPECT_EQ(target, dir + "out/named.gif");
  EXPECT_EQ(readBytes(target), "AAAA");
  // Same contents: nothing copied, the name kept.
  EXPECT_TRUE(CopyFileUnique(dir + "src.gif", target));
  EXPECT_EQ(target, dir + "out/named.gif");
  EXPECT_FALSE(QFileInfo::exists(dir + "out/namedd.gif"));
  // Same size, other contents: a new name, the old file untouched.
  writeBytes(dir + "src2.gif", "BBBB");
  target = dir + "out/named.gif";
  // Differing contents keep the existing file. The first new name inserts "d" before the extension
  // ("namedd.gif"), and further ones number that name ("namedd1.gif").
  EXPECT_TRUE(CopyFileUnique(dir + "src2.gif", target));
  EXPECT_EQ(target, dir + "out/namedd.gif");
  EXPECT_EQ(readBytes(dir + "out/named.gif"), "AAAA");
  EXPECT_EQ(readBytes(target), "BBBB");
  // A third different file counts on.
  writeBytes(dir + "src3.gif", "CCCC");
  target = dir + "out/named.gif";
  EXPECT_TRUE(CopyFileUnique(dir + "src3.gif", target));
  EXPECT_EQ(target, dir + "out/namedd1.gif");
  // The search stops at a numbered file with the same contents.
  target = dir + "out/named.gif";
  // The search through numbered names stops at the first file with equal contents, so repeating a
  // copy makes no namedd2.gif.
  EXPECT_TRUE(CopyFileUnique(dir + "src3.gif", target));
  EXPECT_EQ(target, dir + "out/namedd1.gif");
  EXPECT_FALSE(QFileInfo::exists(dir + "out/namedd2.gif"));
  // A missing source copies nothing.
  target = dir + "out/x.gif";
  // A missing source returns false and creates nothing at the target.
  EXPECT_FALSE(CopyFileUnique(dir + "missing.gif", target));
  EXPECT_FALSE(QFileInfo::exists(dir + "out/x.gif"));
}

TEST(Files, TextFiles) {
  const QString dir = test::makeTempDir("text");
  writeBytes(dir + "mixed.txt", "a\nb\r\nc\rd");
  // LF, CRLF and CR all become CRLF, and a final CRLF is added even when the last line had none.
  // Blank lines are kept.
  EXPECT_EQ(LoadTextFile(dir + "mixed.txt"), "a\r\nb\r\nc\r\nd\r\n");
  writeBytes(dir + "blank.txt", "a\n\nb\n");
  EXPECT_EQ(LoadTextFile(dir + "blank.txt"), "a\r\n\r\nb\r\n");
  EXPECT_EQ(LoadTextFile(dir + "missing.txt"), "");
  const QString text = QString::fromUtf8("Größe\r\nline two");
  ASSERT_TRUE(SaveTextFile(dir + "s.txt", text));
  // The text is saved as plain UTF-8 bytes with no line-end conversion. Empty text still creates a
  // zero-length file.
  EXPECT_EQ(readBytes(dir + "s.txt"), text.toUtf8());
  ASSERT_TRUE(SaveTextFile(dir + "s.txt", ""));
  EXPECT_TRUE(QFileInfo::exists(dir + "s.txt"));
  EXPECT_EQ(QFileInfo(dir + "s.txt").size(), 0);
}

TEST(Files, FileSizeByName) {
  const QString dir = test::makeTempDir("size");
  writeBytes(dir + "five.bin", "12345");
  EXPECT_EQ(FileSizeByName(dir + "five.bin"), 5);
}

TEST(Files, ListingFoldersAndFiles) {
  const QString root = test::makeTempDir("list");
  ForceFolder(root + "sub");
  ForceFolder(root + "x.gif");
  writeBytes(root + "a.gif", "1");
  writeBytes(root + "b.txt", "1");
  writeBytes(root + "sub/c.gif", "1");
  writeBytes(root + "sub/noext", "1");
  writeBytes(root + "x.gif/d.gif", "1");

  QStringList folders;
  // Only folders are listed, a folder named "x.gif" included. The flag chooses full paths over
  // bare names, and the order is compared as given.
  ListSubFolders(root, folders, false);
  EXPECT_EQ(folders, QStringList({"sub", "x.gif"}));
  folders.clear();
  ListSubFolders(ExcludeTrailingBackslash(root), folders, true);
  EXPECT_EQ(folders, QStringList({root + "sub", root + "x.gif"}));

  QStringList files;
  // Without recursion only files match: the folder "x.gif" is not returned.
  FindFilesByExt(root, ".gif", false, files);
  EXPECT_EQ(files, QStringList({root + "a.gif"}));
  files.clear();
  // Recursion follows only folders matching the pattern.
  FindFilesByExt(root, ".gif", true, files);
  EXPECT_EQ(files, QStringList({root + "a.gif", root + "x.gif/d.gif"}));
  files.clear();
  // ".*" matches every file, including one without an extension. The result is sorted because its
  // order is not fixed.
  FindFilesByExt(root, ".*", true, files);
  files.sort();
  EXPECT_EQ(files, QStringList({root + "a.gif", root + "b.txt", root + "sub/c.gif",
                                root + "sub/noext", root + "x.gif/d.gif"}));
  files.clear();
  // A missing root adds nothing.
  FindFilesByExt(root + "missing", ".*", true, files);
  EXPECT_TRUE(files.isEmpty());
}

TEST(Pictures, PictureSize) {
  const QString dir = test::makeTempDir("pic");
  QImage img(7, 3, QImage::Format_ARGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(dir + "p.png"));
  int w = 0, h = 0;
  EXPECT_TRUE(GetPictureSize(dir + "p.png", w, h));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 3);
  writeBytes(dir + "bad.png", "not a picture");
  // On failure both sizes are set to 50, overwriting what the call was given.
  EXPECT_FALSE(GetPictureSize(dir + "bad.png", w, h));
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 50);
  w = h = 0;
  EXPECT_FALSE(GetPictureSize(dir + "missing.gif", w, h));
  EXPECT_EQ(w, 50);
}

// A picture object may show metafiles: their size is their drawing's at 96
// dpi, and the object's picture is that drawing. Other readers of picture
// sizes take none.
TEST(Pictures, ObjectPicturesTakeMetafiles) {
  const QString dir = test::makeTempDir("objpic");
  // 1.5 x 0.5 inches; black on the left half.
  writeBytes(dir + "a.wmf",
             test::WmfBuilder(true, QRect(0, 0, 1500, 500), 1000).solidBrush(0, 0).rectangle(0, 0, 750, 500).bytes());
  // The expected 96 by 192 is one by two inches at 96 dpi.
  writeBytes(dir + "b.emf", test::EmfBuilder(QRect(0, 0, 2540, 5080)).solidBrush(0, 1).rectangle(0, 0, 48, 192).bytes());
  QImage img(7, 3, QImage::Format_ARGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(dir + "p.png"));
  // A file GetObjectPictureSize can't read, so it falls back to 50 by 50.
  writeBytes(dir + "cut.wmf", QByteArray::fromHex("d7cdc69a"));
  struct Case {
    const char* file;
    bool read;
    int w, h;
    bool asPicture;  // GetPictureSize reads it too
  };
  // Metafiles are read only by GetObjectPictureSize. The PNG is read by both functions, and
  // unreadable or missing files give false and 50 by 50.
  for (const Case& tc : {Case{"a.wmf", true, 144, 48, false}, Case{"b.emf", true, 96, 192, false},
                         Case{"p.png", true, 7, 3, true}, Case{"cut.wmf", false, 50, 50, false},
                         Case{"missing.emf", false, 50, 50, false}}) {
    SCOPED_TRACE(tc.file);
    int w = 0, h = 0;
    EXPECT_EQ(GetObjectPictureSize(dir + tc.file, w, h), tc.read);
    EXPECT_EQ(QSize(w, h), QSize(tc.w, tc.h));
    // w and h still hold the first call's values, and only the return value is compared.
    EXPECT_EQ(GetPictureSize(dir + tc.file, w, h), tc.asPicture);
  }

  TXMLWebComponent c;
  XmlDocument doc;
  // A minimal component node of type 3, so the picture follows the "src" attribute.
  doc.loadXml(QByteArray("<Component type=\"3\"/>"));
  c.SetNode(doc.documentElement());
  c.SetAttr("src", dir + "a.wmf");
  EXPECT_TRUE(IsMetafilePicture(&c));
  const QImage* drawn = c.GetPicture();
  ASSERT_NE(drawn, nullptr);
  ASSERT_EQ(drawn->size(), QSize(144, 48));
  // The black half covers 750 of 1500 units, that is the first 72 of 144 pixels. So x = 30 is
  // black and x = 110 is left transparent.
  EXPECT_EQ(qGray(drawn->pixel(30, 24)), 0);
  EXPECT_EQ(qAlpha(drawn->pixel(110, 24)), 0);
  // Changing "src" switches the object to the PNG, no longer treated as a metafile.
  c.SetAttr("src", dir + "p.png");
  EXPECT_FALSE(IsMetafilePicture(&c));
  ASSERT_NE(c.GetPicture(), nullptr);
  EXPECT_EQ(c.GetPicture()->size(), QSize(7, 3));
}

TEST(Pictures, GridTile) {
  const QString dir = test::makeTempDir("grid");
  const QString old = GridPictureFile;
  // CreateGridImage writes to the global GridPictureFile. It is pointed at the temp folder for the
  // one call and restored right after.
  GridPictureFile = dir + "tvlbg.gif";
  // In TColor byte order, 0x0000FF is red.
  ASSERT_TRUE(CreateGridImage(6, 0x0000FF));  // red
  GridPictureFile = old;
  QImage tile;
  ASSERT_TRUE(LoadPicture(dir + "tvlbg.gif", &tile));
  ASSERT_EQ(tile.size(), QSize(6, 6));
  // The top row and left column are drawn in the colour, and every other pixel is transparent.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tile.pixel(i, 0), qRgb(255, 0, 0)) << i;
    EXPECT_EQ(tile.pixel(0, i), qRgb(255, 0, 0)) << i;
  }
  for (int y = 1; y < 6; ++y)
    for (int x = 1; x < 6; ++x) EXPECT_EQ(qAlpha(tile.pixel(x, y)), 0) << x << "," << y;
  EXPECT_EQ(PictureFormatOfFile(dir + "tvlbg.gif"), PictureFormat::Gif);
}

// ---- program data ----------------------------------------------------------------

class ProgramData : public ::testing::Test {
 protected:
  // The folder globals and the slideshow setting are saved, the folders are pointed at the test
  // data, and the cached transfer-mode list is freed. The list is freed again in TearDown, so a
  // list read by one test never carries into another.
  void SetUp() override {
    oldApp_ = AppFolder;
    oldComponent_ = ComponentFolder;
    oldFix_ = EnableIEAcFix;
    AppFolder = test::dataPath();
    ComponentFolder = AppFolder + "Component/";
    FreeTransferModeList();
  }
  void TearDown() override {
    AppFolder = oldApp_;
    ComponentFolder = oldComponent_;
    EnableIEAcFix = oldFix_;
    FreeTransferModeList();
  }
  QString oldApp_, oldComponent_;
  bool oldFix_ = true;
};

TEST_F(ProgramData, ScriptsCarryTheirPlaceholders) {
  const QString sound = LoadBgSoundScript();
  // The sound script keeps printf-style %s, %f and %d placeholders.
  for (const char* p : {"%s", "%f", "%d"}) EXPECT_TRUE(sound.contains(p)) << p;

  // true loads the vertical script with up and down images, false the horizontal one with left and
  // right.
  const QString vertical = LoadIFrameScript(true);
  const QString horizontal = LoadIFrameScript(false);
  EXPECT_TRUE(vertical.contains("#id#"));
  EXPECT_TRUE(vertical.contains("#imgscrollup#"));
  EXPECT_TRUE(vertical.contains("#imgscrolldown#"));
  EXPECT_FALSE(vertical.contains("#imgscrollleft#"));
  EXPECT_FALSE(vertical.contains("==="));
  EXPECT_TRUE(horizontal.contains("#id#"));
  EXPECT_TRUE(horizontal.contains("#imgscrollleft#"));
  EXPECT_TRUE(horizontal.contains("#imgscrollright#"));
  EXPECT_FALSE(horizontal.contains("#imgscrollup#"));

  EnableIEAcFix = true;
  const QString withFix = LoadSlideShowScript();
  EnableIEAcFix = false;
  const QString plain = LoadSlideShowScript();
  for (const QString& s : {withFix, plain})
    for (const char* p : {"#width#", "#height#", "#xml#", "item_url", "itemtitle"})
      EXPECT_TRUE(s.contains(p)) << p;

  // The setting chooses the file.
  ComponentFolder = test::makeTempDir("slidecomp");
  // A fresh component folder holds two marked scripts. The setting picks slideshow.js when on and
  // slideshow2.js when off, and is read on each call.
  ForceFolder(ComponentFolder + "JavaScripts");
  writeBytes(ComponentFolder + "JavaScripts/slideshow.js", "with fix");
  writeBytes(ComponentFolder + "JavaScripts/slideshow2.js", "without fix");
  EnableIEAcFix = true;
  EXPECT_EQ(LoadSlideShowScript(), "with fix");
  EnableIEAcFix = false;
  EXPECT_EQ(LoadSlideShowScript(), "without fix");
  // Points back at the test data for the CSS checks that follow.
  ComponentFolder = AppFolder + "Component/";

  EXPECT_TRUE(LoadDefaultCss().contains(".tvld"));
  EXPECT_TRUE(LoadDefaultCss().contains(".ws14"));
}

TEST_F(ProgramData, MissingFilesGiveEmptyTexts) {
  // An empty component folder makes every loader return an empty text instead of failing.
  ComponentFolder = test::makeTempDir("nocomp");
  EXPECT_EQ(LoadBgSoundScript(), "");
  EXPECT_EQ(LoadSlideShowScript(), "");
  EXPECT_EQ(LoadIFrameScript(true), "");
  EXPECT_EQ(LoadIFrameScript(false), "");
  EXPECT_EQ(LoadDefaultCss(), "");
}

TEST_F(ProgramData, TransferMode) {
  const struct {
    const char* file;
    bool binary;
  } cases[] = {
      {"index.html", false}, {"/site/A.HTM", false}, {"style.css", false}, {"x.js", false},
      {"notes.txt", false},  {"pic.gif", true},     {"noext", true},      {"dir.html/file", true},
      {"C:\\s\\p.php", false}, {"movie.swf", true},
  };
  // The extension of the last segment decides: it is matched without regard to case against the
  // list. A name without an extension, or with a dot only in a folder ("dir.html/file"), is
  // binary, and backslash paths are read too.
  for (const auto& c : cases) EXPECT_EQ(IsBinaryTransfer(c.file), c.binary) << c.file;

  // The list is read once and kept; another list applies after it is freed.
  AppFolder = test::makeTempDir("ascii");
  EXPECT_FALSE(IsBinaryTransfer("index.html"));
  // Both CRLF and LF separate entries, and ".DAT" also matches "a.dat".
  writeBytes(AppFolder + "ascii.txt", ".DAT\r\n.gif\n");
  FreeTransferModeList();
  EXPECT_TRUE(IsBinaryTransfer("index.html"));
  EXPECT_FALSE(IsBinaryTransfer("a.gif"));
  EXPECT_FALSE(IsBinaryTransfer("a.dat"));
  // Without a list every file is binary.
  QFile::remove(AppFolder + "ascii.txt");
  FreeTransferModeList();
  EXPECT_TRUE(IsBinaryTransfer("a.gif"));
  EXPECT_TRUE(IsBinaryTransfer("index.html"));
}

// A file dialog for the user's files opens in the folder asked for when it
// is one, else in the documents folder, else at home: never in the program's
// working folder, and nothing is made on the way.
TEST(CommonFunc, UserFilesFolderIsTheFolderAskedForElseDocumentsElseHome) {
  const QString working = test::makeTempDir("working");
  const QString home = QDir::cleanPath(QDir::homePath());
  const QString documents = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  // The working folder and the documents folder as they were.
  struct Restore {
    // Restores the working folder and, if the documents folder existed, recreates it, even when an
    // ASSERT ends the test early.
    QString dir, documents;
    bool hadDocuments;
    ~Restore() {
      QDir::setCurrent(dir);
      if (hadDocuments) QDir().mkpath(documents);
    }
  } restore{QDir::currentPath(), documents, QFileInfo(documents).isDir()};
  // The working folder is a temp folder, so falling back to it would show up in the check below.
  ASSERT_TRUE(QDir::setCurrent(working));
  const QString mine = test::makeTempDir("mine");
  ASSERT_TRUE(QFile(mine + "page.html").open(QIODevice::WriteOnly));
  const struct {
    const char* name;
    QString preferred;
    bool documentsThere;
    QString expected;
  } cases[] = {
      {"a folder", mine, true, QDir::cleanPath(mine)},
      {"a folder, no documents folder", mine, false, QDir::cleanPath(mine)},
      {"nothing asked", QString(), true, documents},
      {"a file", mine + "page.html", true, documents},
      {"a folder that is not there", mine + "gone/", true, documents},
      {"nothing asked, no documents folder", QString(), false, home},
  };
  // Each case sets up the documents folder first, then asks for the folder. A file, a missing
  // folder or an empty request falls to documents, or to home when documents is absent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.documentsThere) {
      ASSERT_TRUE(QDir().mkpath(documents));
    } else {
      ASSERT_TRUE(QDir(documents).removeRecursively());
    }
    // Both sides are cleaned, so a trailing separator doesn't matter.
    const QString got = QDir::cleanPath(UserFilesFolder(c.preferred));
    EXPECT_EQ(got, c.expected);
    EXPECT_NE(got, QDir::cleanPath(working));
    // The documents folder is exactly as the case left it, so UserFilesFolder creates nothing.
    EXPECT_EQ(QFileInfo(documents).isDir(), c.documentsThere);
  }
}
