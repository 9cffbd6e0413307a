// Saving a site with its files into a resource folder, and opening it again
// from wherever the folder was moved.

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "model/ModelTestUtil.h"
#include "model/dwModelUtil.h"
#include "model/dwResource.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

using namespace tavolin;
using tavolin::test::makeTempDir;

namespace {

// Sets up a source folder of small files, builds a site whose references point into it, and
// gathers what an opened site points to. The path src is shared by SetUp, buildSite and the tests,
// and file names are appended straight onto it.
class ResourceTest : public tavolin::test::ModelTest {
 protected:
  // The three logo.gif files share a name but not all their bytes: a and c are equal and b
  // differs. Collecting them therefore shows both cases, a numbered second copy and one copy
  // reused for equal bytes.
  void SetUp() override {
    ModelTest::SetUp();
    src = makeTempDir("sources");
    QDir().mkpath(src + "a");
    QDir().mkpath(src + "b");
    QDir().mkpath(src + "c");
    ASSERT_TRUE(writeFile(src + "a/logo.gif", "GIF89a-first-logo"));
    ASSERT_TRUE(writeFile(src + "b/logo.gif", "GIF89a-other-logo-longer"));
    ASSERT_TRUE(writeFile(src + "c/logo.gif", "GIF89a-first-logo"));  // same bytes as a/
    // Each starts as its kind does: references take only files of their kind.
    ASSERT_TRUE(writeFile(src + "pic.png", "\x89PNG\r\n\x1a\n-bytes"));
    ASSERT_TRUE(writeFile(src + "bg.jpg", "\xFF\xD8\xFF-JPEG-bytes"));
    ASSERT_TRUE(writeFile(src + "sound.mp3", "ID3-MP3-bytes"));
    ASSERT_TRUE(writeFile(src + "s1.jpg", "\xFF\xD8\xFF-slide-1"));
    // A name with a blank in it, so the comma text of the slide show and the percent-encoded file
    // URL are both put to the test.
    ASSERT_TRUE(writeFile(src + "s2 with space.jpg", "\xFF\xD8\xFF-slide-2"));
  }

  // A site with references of several kinds, one shared picture on two pages.
  void buildSite(TXMLWebSite& site) {
    // NewSite leaves one page, and a second is added so the shared picture further down can be
    // included on two pages.
    site.NewSite();
    auto p2 = site.NewPage();
    p2->SetName(site.NewPageName());
    site.AddPage(std::move(p2));
    TXMLWebPage* one = site.GetPage(0);
    TXMLWebPage* two = site.GetPage(1);
    // AddComponent returns an index, and GetComponent turns it back into the new component so that
    // its attributes can be set.
    auto add = [](TXMLWebPage* p, int kind) {
      return p->GetComponent(p->AddComponent(p->NewComponent(kind)));
    };
    // Three references named logo.gif from three folders, and one http reference, which the saved
    // file is expected to keep as it stands.
    add(one, ckImage)->SetAttr("src", src + "a/logo.gif");
    add(one, ckImage)->SetAttr("src", src + "b/logo.gif");
    add(two, ckImage)->SetAttr("src", src + "c/logo.gif");
    add(two, ckImage)->SetAttr("src", "http://example.org/remote.gif");
    // The text's HTML names pic.png twice and also "pic.png2", a different file whose name only
    // begins the same. Only whole references may be rewritten, so pic.png2 stays absolute in the
    // saved site.
    TXMLWebComponent* text = add(one, ckText);
    text->SetAttrInt("imgcount", 1);
    text->SetAttr("imgsource0", src + "pic.png");
    text->SetHtmlCode("<img src=\"file:///" + src + "pic.png\"><img src=\"file:///" + src +
                      "pic.png\"><img src=\"file:///" + src + "pic.png2\">");
    text->SetExportHtml("<img src=\"images:///" + src + "pic.png\"> <img src=\"images:///" + src +
                        "pic.png\">");
    TXMLWebComponent* show = add(two, ckSlideShow);
    // The slide show's files are one comma text, so the name with a blank must survive
    // JoinCommaText and SplitCommaText.
    show->SetAttr("files", JoinCommaText({src + "s1.jpg", src + "s2 with space.jpg"}));
    TXMLWebComponent* shape = add(one, ckShape);
    // bg.jpg is named both as the shape's fill and as the page background; it is still copied once
    // among the seven files.
    shape->SetAttr("fillstyle", "-1");
    shape->SetAttr("fillimage", src + "bg.jpg");
    one->SetBodyAttr("bgimage", src + "bg.jpg");
    one->SetBodyAttr("bgsound", src + "sound.mp3");
    // Shared picture on both pages.
    TXMLWebComponent* shared = add(one, ckImage);
    shared->SetAttr("src", src + "pic.png");
    auto master = one->MakeGlobal(shared);
    const QString gid = site.NewGlobalId(ckImage);
    master->SetId(gid);
    shared->SetId(gid);
    master->SetIncludeList({one->GetId(), two->GetId()});
    site.AddGlobalComponent(std::move(master));
    two->EnsureComponents();
  }

  // Every local reference of the opened site, with the file it must name.
  static QStringList localReferences(TXMLWebSite& site) {
    QStringList refs;
    for (int i = 0; i < site.GetPageCount(); ++i) {
      TXMLWebPage* p = site.GetPage(i);
      for (const char* a : {"bgimage", "bgpreview", "bgsound"})
        if (!p->GetBodyAttr(a).isEmpty()) refs << p->GetBodyAttr(a);
      for (int k = 0; k < p->GetComponentCount(); ++k) {
        TXMLWebComponent* c = p->GetComponent(k);
        for (const char* a : {"src", "previewfile", "fillimage", "imgsource0"}) {
          const QString v = c->GetAttr(a);
          if (!v.isEmpty() && !v.startsWith("http://")) refs << v;
        }
        if (!c->GetAttr("files").isEmpty()) refs << SplitCommaText(c->GetAttr("files"));
      }
    }
    return refs;
  }

  QString src;
};

// CollectResourceReference with and without ForceRelative. Remote, already-collected and relative
// references come back as they are; an existing file is always rewritten into the folder and adds
// two entries, its path and its new name. A missing file or a Windows path is rewritten only when
// ForceRelative is on, and then it adds no entry.
TEST_F(ResourceTest, OneReference) {
  ASSERT_TRUE(writeFile(src + "d.gif", "x"));
  struct Case {
    QString r;
    bool force;
    QString expected;
    int pairs;
  };
  const Case cases[] = {
      {"http://x/a.gif", true, "http://x/a.gif", 0},
      {"ZAZ://site.files\\a.gif", true, "ZAZ://site.files\\a.gif", 0},
      {"images/a.gif", true, "images/a.gif", 0},
      {src + "missing.gif", true, "ZAZ://site.files\\missing.gif", 0},
      {src + "missing.gif", false, src + "missing.gif", 0},
      {src + "d.gif", false, "ZAZ://site.files\\d.gif", 2},
      {"", true, "", 0},
      {"C:\\Sites\\logo.gif", true, "ZAZ://site.files\\logo.gif", 0},
      {"C:\\Sites\\logo.gif", false, "C:\\Sites\\logo.gif", 0},
  };
  for (const Case& c : cases) {
    ForceRelative = c.force;
    QStringList pairs;
    // pairs is new for each case, so its size counts only that case's entries: 2 for d.gif, 0 for
    // all the others.
    EXPECT_EQ(CollectResourceReference(c.r, "site.files", pairs), c.expected) << c.r.toStdString();
    EXPECT_EQ(pairs.size(), c.pairs) << c.r.toStdString();
  }
}

// a/ gets logo.gif and a second call for it reuses the name; b/ has other bytes and so gets
// logo1.gif; c/ matches a/'s bytes and reuses logo.gif. That gives four entries in pairs, two for
// each file that is copied.
TEST_F(ResourceTest, SameNamesAreNumberedUnlessTheFileIsTheSame) {
  QStringList pairs;
  EXPECT_EQ(CollectResourceReference(src + "a/logo.gif", "f", pairs), "ZAZ://f\\logo.gif");
  EXPECT_EQ(CollectResourceReference(src + "a/logo.gif", "f", pairs), "ZAZ://f\\logo.gif");
  EXPECT_EQ(CollectResourceReference(src + "b/logo.gif", "f", pairs), "ZAZ://f\\logo1.gif");
  EXPECT_EQ(CollectResourceReference(src + "c/logo.gif", "f", pairs), "ZAZ://f\\logo.gif");
  EXPECT_EQ(pairs, QStringList({src + "a/logo.gif", "logo.gif", src + "b/logo.gif", "logo1.gif"}));
  // Windows separators in a stored path.
  QString windowsStyle = src + "b/logo.gif";
  // The same file of b/ written with backslashes is still known: it gets logo1.gif again, and
  // pairs stays at four entries.
  windowsStyle.replace('/', '\\');
  EXPECT_EQ(CollectResourceReference(windowsStyle, "f", pairs), "ZAZ://f\\logo1.gif");
  EXPECT_EQ(pairs.size(), 4);
}

// With ForceRelative on, a missing file keeps a name of its own: it must not
// end up naming a copied file of the same name (in either order).
TEST_F(ResourceTest, MissingFilesNeverShareACopiedFilesName) {
  // In missingFirst the missing file takes logo.gif, so a/'s real copy becomes logo1.gif; c/
  // shares its bytes and gets logo1.gif, and a second missing file gets logo2.gif. In copiedFirst
  // the order is reversed: a/ keeps logo.gif and the missing file gets logo1.gif.
  ForceRelative = true;
  const QString gone = src + "gone/logo.gif";
  struct Step {
    QString r;
    QString expected;
  };
  const std::vector<Step> missingFirst = {
      {gone, "ZAZ://f\\logo.gif"},
      {src + "a/logo.gif", "ZAZ://f\\logo1.gif"},
      {gone, "ZAZ://f\\logo.gif"},
      {src + "c/logo.gif", "ZAZ://f\\logo1.gif"},  // same bytes as a/
      {src + "gone2/logo.gif", "ZAZ://f\\logo2.gif"},
  };
  const std::vector<Step> copiedFirst = {
      {src + "a/logo.gif", "ZAZ://f\\logo.gif"},
      {gone, "ZAZ://f\\logo1.gif"},
      {src + "b/logo.gif", "ZAZ://f\\logo2.gif"},
  };
  for (const auto* steps : {&missingFirst, &copiedFirst}) {
    QStringList pairs;
    // The uncopied hash goes through every call of one order and keeps the names given to missing
    // files; each order starts with a new one.
    QHash<QString, QString> uncopied;
    for (const Step& s : *steps)
      EXPECT_EQ(CollectResourceReference(s.r, "f", pairs, &uncopied), s.expected) << s.r.toStdString();
    // The even entries of pairs are source paths, and only files that exist may appear there.
    for (int k = 0; k < pairs.size(); k += 2) EXPECT_TRUE(QFileInfo::exists(pairs[k]));
  }

  // Through a whole save: the copied picture is not the one the missing
  // reference names.
  const QString dir = makeTempDir("forcerel");
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  for (const QString& file : {gone, src + "a/logo.gif"}) {
    TXMLWebComponent* c = page->GetComponent(page->AddComponent(page->NewComponent(ckImage)));
    c->SetAttr("src", file);
  }
  QStringList pairs;
  // The missing file is component 0 and is given logo.gif, but no file of that name is written;
  // the real picture is copied as logo1.gif.
  ASSERT_TRUE(site.SaveWithResources(dir + "m.wss", ".files", true, pairs));
  EXPECT_EQ(page->GetComponent(0)->GetAttr("src"), "ZAZ://m.files\\logo.gif");
  EXPECT_EQ(page->GetComponent(1)->GetAttr("src"), "ZAZ://m.files\\logo1.gif");
  EXPECT_FALSE(QFileInfo::exists(dir + "m.files/logo.gif"));
  EXPECT_EQ(readFile(dir + "m.files/logo1.gif"), "GIF89a-first-logo");
}

// Inside the site folder f, either separator expands to a path with forward slashes. References
// whose path would leave f through "..", an absolute path after the prefix, an empty one, and
// paths without the prefix all come back unchanged.
TEST_F(ResourceTest, ExpandingStaysInsideTheSiteFolder) {
  const QString f = "/sites/shop/";
  struct Case {
    const char* r;
    QString expected;
  };
  const Case cases[] = {
      {"ZAZ://shop.files\\logo.gif", f + "shop.files/logo.gif"},
      {"ZAZ://shop.files/logo.gif", f + "shop.files/logo.gif"},
      {"ZAZ://images\\sub\\a.gif", f + "images/sub/a.gif"},
      {"ZAZ://..\\..\\etc\\passwd", "ZAZ://..\\..\\etc\\passwd"},
      {"ZAZ://shop.files\\..\\..\\x", "ZAZ://shop.files\\..\\..\\x"},
      {"ZAZ:///etc/passwd", "ZAZ:///etc/passwd"},
      {"ZAZ://", "ZAZ://"},
      {"/abs/a.gif", "/abs/a.gif"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandResourceReference(c.r, f), c.expected) << c.r;
}

// shop.files is a link to a folder outside the site, so a reference through it stays unexpanded,
// while a real folder in the same place is expanded.
TEST_F(ResourceTest, ALinkedFolderDoesNotLeadOut) {
  const QString site = makeTempDir("linked");
  const QString outside = makeTempDir("outside");
  ASSERT_TRUE(QFile::link(outside, site + "shop.files"));
  EXPECT_EQ(ExpandResourceReference("ZAZ://shop.files\\a.gif", site), "ZAZ://shop.files\\a.gif");
  QDir().mkpath(site + "real.files");
  EXPECT_EQ(ExpandResourceReference("ZAZ://real.files\\a.gif", site), site + "real.files/a.gif");
}

// Only occurrences standing as a whole reference are replaced, and their number is returned.
// "x.gif2" and "x.gif/" are not whole; an empty search text changes nothing and counts 0.
TEST_F(ResourceTest, WholeReferencesOnly) {
  struct Case {
    QString text, what, with, expected;
    int count;
  };
  const Case cases[] = {
      {"<a href=\"x.gif\"><b src='x.gif'>", "x.gif", "Y", "<a href=\"Y\"><b src='Y'>", 2},
      {"x.gif2 x.gif/ x.gif", "x.gif", "Y", "x.gif2 x.gif/ Y", 1},
      {"x.gifx.gif", "x.gif", "x.gif", "x.gifx.gif", 1},
      {"none", "", "Y", "none", 0},
  };
  for (const Case& c : cases) {
    QString t = c.text;
    EXPECT_EQ(ReplaceWholeReferences(t, c.what, c.with), c.count) << c.text.toStdString();
    EXPECT_EQ(t, c.expected) << c.text.toStdString();
  }
}

// Quoted fields may hold blanks and commas, and a doubled quote inside one stands for one quote;
// JoinCommaText output splits back into the same list.
TEST_F(ResourceTest, CommaText) {
  EXPECT_EQ(SplitCommaText(""), QStringList());
  EXPECT_EQ(SplitCommaText("a,b"), QStringList({"a", "b"}));
  EXPECT_EQ(SplitCommaText("\"a b\",\"c,d\",\"e\"\"f\""), QStringList({"a b", "c,d", "e\"f"}));
  const QStringList list = {"/x/a b.jpg", "plain", "q\"uote", "c,omma"};
  EXPECT_EQ(SplitCommaText(JoinCommaText(list)), list);
}

// The text is trimmed first. Anything that is not wholly an int gives the default, as do "12px",
// "1.5", a number too large for an int, and empty text; with no default given, it is 0.
TEST_F(ResourceTest, StoredNumbersReadTrimmedElseTheDefault) {
  struct Case {
    const char* text;
    int def;
    int expected;
  };
  const Case cases[] = {
      {"12", 0, 12},   {" 7\t", 0, 7},  {"-3", -1, -3}, {"", 0, 0},
      {"", -1, -1},    {"abc", 5, 5},   {"12px", 0, 0}, {"1.5", -1, -1},
      {"99999999999", -1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(AttrToInt(c.text, c.def), c.expected) << c.text;
  EXPECT_EQ(AttrToInt(" 4 "), 4);
  EXPECT_EQ(AttrToInt("x"), 0);
}

// Seven files are copied, so pairs holds 14 entries; no message box may appear. Exactly one
// occurrence of src stays in the saved file, the one of pic.png2.
TEST_F(ResourceTest, SaveWithFilesMoveTheFolderAndOpenAgain) {
  const QString dirA = makeTempDir("savedA");
  TXMLWebSite site;
  buildSite(site);
  QStringList pairs;
  ASSERT_TRUE(site.SaveWithResources(dirA + "shop.wss", ".files", true, pairs));
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
  // logo.gif (a and c share bytes), logo1.gif, pic.png, s1.jpg, s2, bg.jpg, sound.mp3
  EXPECT_EQ(pairs.size(), 2 * 7) << pairs.join('\n').toStdString();
  QDir res(dirA + "shop.files");
  EXPECT_EQ(res.entryList(QDir::Files).size(), 7) << res.entryList(QDir::Files).join(',').toStdString();
  EXPECT_EQ(readFile(dirA + "shop.files/logo1.gif"), "GIF89a-other-logo-longer");
  const QByteArray saved = readFile(dirA + "shop.wss");
  // Only the reference to a different file ("pic.png2") stays absolute.
  EXPECT_EQ(saved.count(src.toUtf8()), 1);
  EXPECT_TRUE(saved.contains((src + "pic.png2").toUtf8()));
  EXPECT_TRUE(saved.contains("ZAZ://shop.files\\logo1.gif"));
  EXPECT_TRUE(saved.contains("http://example.org/remote.gif"));

  // Move the whole folder somewhere else and open it there.
  const QString parent = makeTempDir("moved");
  const QString dirB = parent + "elsewhere/";
  // The folder is renamed as a whole, so every reference loaded from dirB must be resolved against
  // the new place. Here a successful LoadFromFile returns 1.
  ASSERT_TRUE(QDir().rename(dirA, dirB));
  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(dirB + "shop.wss"), 1);
  const QStringList refs = localReferences(again);
  EXPECT_GE(refs.size(), 12);
  for (const QString& r : refs) {
    EXPECT_TRUE(r.startsWith(dirB + "shop.files/")) << r.toStdString();
    EXPECT_TRUE(QFileInfo::exists(r)) << r.toStdString();
  }
  TXMLWebPage* one = again.GetPage(0);
  TXMLWebComponent* text = one->FindComponent("text1");
  const QString pic = dirB + "shop.files/pic.png";
  EXPECT_EQ(text->GetAttr("backup"), "1");
  // Design-view pictures come back as file URLs of the copies.
  EXPECT_EQ(text->GetHtmlCode(), "<img src=\"file://" + pic + "\"><img src=\"file://" + pic +
                                     "\"><img src=\"file:///" + src + "pic.png2\">");
  EXPECT_EQ(text->GetExportHtml(),
            "<img src=\"images:///" + pic + "\"> <img src=\"images:///" + pic + "\">");
  TXMLWebComponent* show = again.GetPage(1)->FindComponent("slideshow1");
  // buildSite set neither previewfile nor bgpreview; after the load they name the copies of the
  // first slide and of the background.
  EXPECT_EQ(show->GetAttr("previewfile"), dirB + "shop.files/s1.jpg");
  EXPECT_EQ(SplitCommaText(show->GetAttr("files")).value(1), dirB + "shop.files/s2 with space.jpg");
  EXPECT_EQ(one->GetBodyAttr("bgpreview"), dirB + "shop.files/bg.jpg");
}

// The text's HTML may name a picture by "file:///" + path or by the file URL
// of the path; either form is rewritten, and the page-writer form of the
// export HTML comes back as it was.
TEST_F(ResourceTest, TextPicturesInEitherFileUrlForm) {
  const QString dir = makeTempDir("urlforms");
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  TXMLWebComponent* text = page->GetComponent(page->AddComponent(page->NewComponent(ckText)));
  text->SetAttrInt("imgcount", 2);
  text->SetAttr("imgsource0", src + "pic.png");
  text->SetAttr("imgsource1", src + "s2 with space.jpg");
  const QString encoded = QString::fromLatin1(QUrl::fromLocalFile(src + "s2 with space.jpg").toEncoded());
  ASSERT_TRUE(encoded.contains("%20"));
  text->SetHtmlCode("<img src=\"file://" + src + "pic.png\"><img src='file:///" + src + "pic.png'><img src=\"" +
                    encoded + "\">");
  text->SetExportHtml("<img src=\"images://" + src + "pic.png\"><img src=\"images:///" + src + "pic.png\">");
  QStringList pairs;
  ASSERT_TRUE(site.SaveWithResources(dir + "u.wss", ".files", true, pairs));
  EXPECT_EQ(text->GetHtmlCode(), "<img src=\"ZAZ://u.files/pic.png\"><img src='ZAZ://u.files/pic.png'>"
                                 "<img src=\"ZAZ://u.files/s2 with space.jpg\">");
  EXPECT_EQ(text->GetExportHtml(),
            "<img src=\"ZAZ://u.files/pic.png\"><img src=\"ZAZ://u.files/pic.png\">");
  EXPECT_FALSE(readFile(dir + "u.wss").contains(src.toUtf8()));

  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(dir + "u.wss"), 1);
  TXMLWebComponent* back = again.GetPage(0)->FindComponent("text1");
  const QString copy = dir + "u.files/pic.png";
  EXPECT_EQ(back->GetAttr("imgsource0"), copy);
  EXPECT_EQ(back->GetHtmlCode(), "<img src=\"file://" + copy + "\"><img src='file://" + copy +
                                     "'><img src=\"file://" + dir + "u.files/s2 with space.jpg\">");
  EXPECT_EQ(back->GetExportHtml(),
            "<img src=\"images:///" + copy + "\"><img src=\"images:///" + copy + "\">");
}

// A save with files writes every file it copies under a plain name: one
// whose name holds a line break is copied under a plain one, named so by the
// saved site and told once; ordinary names stay.
TEST_F(ResourceTest, FilesWhoseNamesAreNoPlainFileNamesAreCopiedUnderPlainOnes) {
  // The name with a line break is referenced twice but copied once, as a_b.gif, and reported in
  // one message where the break is written as a backslash and n. The accented name with blanks and
  // brackets stays as it is. Hidden files are counted too, so no leftover temporary file may
  // remain.
  const QString dir = makeTempDir("oddcopies");
  ASSERT_TRUE(writeFile(src + "a/a\nb.gif", "GIF89a-odd"));
  ASSERT_TRUE(writeFile(src + "a/Caf\u00e9 (2).gif", "GIF89a-cafe"));
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  for (const char* name : {"a/a\nb.gif", "a/a\nb.gif", "a/Caf\u00e9 (2).gif"}) {
    TXMLWebComponent* c = page->GetComponent(page->AddComponent(page->NewComponent(ckImage)));
    c->SetAttr("src", src + QString::fromUtf8(name));
  }
  QStringList pairs;
  ASSERT_TRUE(site.SaveWithResources(dir + "p.wss", ".files", true, pairs));
  EXPECT_EQ(readFile(dir + "p.files/a_b.gif"), "GIF89a-odd");
  EXPECT_EQ(readFile(dir + "p.files/Caf\u00e9 (2).gif"), "GIF89a-cafe");
  EXPECT_EQ(QDir(dir + "p.files").entryList(QDir::Files | QDir::Hidden).size(), 2);
  EXPECT_EQ(page->GetComponent(0)->GetAttr("src"), "ZAZ://p.files\\a_b.gif");
  const QByteArray xml = readFile(dir + "p.wss");
  EXPECT_FALSE(xml.contains("a&#10;b") || xml.contains("a\nb")) << xml.constData();
  ASSERT_EQ(boxes().size(), 1) << boxes().join("\n").toStdString();
  EXPECT_EQ(boxes()[0], "These files the site names were copied under a plain file name:\r\n  " + src +
                            "a/a\\nb.gif as a_b.gif");
}

// Copies go through temporary files of their own: a collected file whose name
// looks like another one's temporary name survives.
TEST_F(ResourceTest, CopiesNeverClobberOtherCollectedFiles) {
  // logo.gif.part is collected before logo.gif, and the later copy must not overwrite it; exactly
  // two files remain, hidden ones included.
  const QString dir = makeTempDir("partnames");
  ASSERT_TRUE(writeFile(src + "a/logo.gif.part", "GIF89a-PART-bytes"));
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  for (const char* name : {"a/logo.gif.part", "a/logo.gif"}) {
    TXMLWebComponent* c = page->GetComponent(page->AddComponent(page->NewComponent(ckImage)));
    c->SetAttr("src", src + name);
  }
  QStringList pairs;
  ASSERT_TRUE(site.SaveWithResources(dir + "p.wss", ".files", true, pairs));
  EXPECT_EQ(pairs, QStringList({src + "a/logo.gif.part", "logo.gif.part", src + "a/logo.gif", "logo.gif"}));
  EXPECT_EQ(readFile(dir + "p.files/logo.gif.part"), "GIF89a-PART-bytes");
  EXPECT_EQ(readFile(dir + "p.files/logo.gif"), "GIF89a-first-logo");
  EXPECT_EQ(QDir(dir + "p.files").entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// With SaveRelative on, the open site points at the copies after the save. A second save then
// copies each file onto itself, and the contents, the seven files and the empty message list must
// all survive this.
TEST_F(ResourceTest, SaveRelativeLeavesTheOpenSiteOnTheCopies) {
  SaveRelative = true;
  const QString dir = makeTempDir("relative");
  TXMLWebSite site;
  buildSite(site);
  QStringList pairs;
  ASSERT_TRUE(site.SaveWithResources(dir + "shop.wss", ".files", true, pairs));
  site.MarkSaved(dir + "shop.wss");
  for (const QString& r : localReferences(site))
    EXPECT_TRUE(r.startsWith(dir + "shop.files/")) << r.toStdString();
  // Saving again copies each file onto itself: nothing may be lost.
  ASSERT_TRUE(site.SaveWithResources(dir + "shop.wss", ".files", true, pairs));
  site.MarkSaved(dir + "shop.wss");
  EXPECT_EQ(readFile(dir + "shop.files/logo.gif"), "GIF89a-first-logo");
  EXPECT_EQ(QDir(dir + "shop.files").entryList(QDir::Files).size(), 7);
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
}

// Each case blocks the copy in a different way, either with a plain file where the folder goes or
// with a folder where logo1.gif goes. The save must then fail with a single "Save Failed! "
// message, write no site file and leave the open site's references under src.
TEST_F(ResourceTest, ACopyThatFailsFailsTheSave) {
  struct Case {
    const char* what;
    std::function<void(const QString&)> block;
  };
  const Case cases[] = {
      {"folder is a file", [this](const QString& d) { writeFile(d + "shop.files", "x"); }},
      {"target is a folder", [](const QString& d) { QDir().mkpath(d + "shop.files/logo1.gif/inside"); }},
  };
  for (const Case& c : cases) {
    // The message list is shared by the loop, so it is cleared for each case.
    boxes_->boxes.clear();
    const QString dir = makeTempDir("copyfail");
    c.block(dir);
    TXMLWebSite site;
    buildSite(site);
    const QByteArray before = site.GetDocument().toXml();
    QStringList pairs;
    EXPECT_FALSE(site.SaveWithResources(dir + "shop.wss", ".files", true, pairs)) << c.what;
    ASSERT_EQ(boxes().size(), 1) << c.what;
    EXPECT_TRUE(boxes().first().startsWith("Save Failed! ")) << boxes().first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "shop.wss")) << c.what;
    // The open site refers to its files as before.
    const QByteArray after = site.GetDocument().toXml();
    EXPECT_FALSE(after.contains("ZAZ://")) << c.what;
    for (const QString& r : localReferences(site))
      EXPECT_TRUE(r.startsWith(src)) << c.what << " " << r.toStdString();
  }
}

// With copying off, no "images" folder is made, yet the references are still rewritten to it. A
// folder name of "../out" makes the save fail with one message.
TEST_F(ResourceTest, CustomFolderNameAndNoCopy) {
  const QString dir = makeTempDir("custom");
  TXMLWebSite site;
  buildSite(site);
  QStringList pairs;
  ASSERT_TRUE(site.SaveWithResources(dir + "t.wss", "images", false, pairs));
  EXPECT_FALSE(QFileInfo::exists(dir + "images"));
  EXPECT_TRUE(readFile(dir + "t.wss").contains("ZAZ://images\\pic.png"));
  EXPECT_FALSE(site.SaveWithResources(dir + "u.wss", "../out", true, pairs));
  EXPECT_EQ(boxes().size(), 1);
}

}  // namespace
