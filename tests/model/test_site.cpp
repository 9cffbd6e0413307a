// The site document: new site, reading and writing site files, page order,
// ids and names, shared-object ids, links, merging link styles, copies.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <functional>
#include <random>

#include "common/TestWaits.h"
#include "model/ModelAssert.h"
#include "model/ModelTestUtil.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

using namespace tavolin;
using tavolin::test::fixturePath;
using tavolin::test::makeTempDir;

namespace {

// Members used below, such as boxes_, boxes(), readFile and writeFile, come from
// tavolin::test::ModelTest. Each test builds its own TXMLWebSite.
class SiteTest : public tavolin::test::ModelTest {
 protected:
  // Names of the pages in display order.
  static QStringList pageOrder(const TXMLWebSite& site) {
    QStringList names;
    for (int i = 0; i < site.GetPageCount(); ++i) {
      TXMLWebPage* p = site.GetPage(i);
      names << (p ? p->GetName() : QStringLiteral("<none>"));
    }
    return names;
  }
  // Walks the page list and asserts that the page indexes are exactly 0 to count-1, each used
  // once. Callers wrap it in ASSERT_NO_FATAL_FAILURE so that a failure stops the calling test too.
  static void expectPermutation(const TXMLWebSite& site) {
    std::vector<int> seen(size_t(site.GetPageCount()), 0);
    for (int i = 0; i < site.GetPageCount(); ++i) {
      const int idx = site.GetPageAt(i)->GetPageIndex();
      ASSERT_GE(idx, 0);
      ASSERT_LT(idx, site.GetPageCount());
      ++seen[size_t(idx)];
    }
    for (int s : seen) ASSERT_EQ(s, 1);
  }
};

// NewSite gives one page "index" at index 0, with an id of "p" and digits (a minus sign allowed).
// It builds the root children in the order css, components, page and leaves the site unchanged.
TEST_F(SiteTest, NewSiteHasOnePageIndex) {
  TXMLWebSite site;
  site.NewSite();
  EXPECT_EQ(site.GetSiteName(), "New Site");
  EXPECT_TRUE(site.GetFileName().isEmpty());
  ASSERT_EQ(site.GetPageCount(), 1);
  TXMLWebPage* page = site.GetPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetName(), "index");
  EXPECT_EQ(page->GetPageIndex(), 0);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^p-?\\d+$")).match(page->GetId()).hasMatch())
      << page->GetId().toStdString();
  // css, then components, then the page.
  QStringList tags;
  for (const XmlElement& e : site.GetRoot().childElements()) tags << e.tagName();
  EXPECT_EQ(tags, QStringList({"css", "components", "page"}));
  EXPECT_FALSE(site.IsChanged());
}

// NewPageName picks the lowest free "pageN" from 2 upward. In the third case PAGE2 counts as
// taken, so page4 follows page3. The loop starts at 1 because NewSite already made "index".
TEST_F(SiteTest, NewPageNamesFillTheFirstGap) {
  struct Case {
    QStringList existing;
    QString expected;
  };
  const Case cases[] = {
      {{"index", "page2"}, "page3"},
      {{"index", "page3"}, "page2"},
      {{"index", "PAGE2", "page3"}, "page4"},  // names compare without case
  };
  for (const Case& c : cases) {
    TXMLWebSite site;
    site.NewSite();
    for (int i = 1; i < c.existing.size(); ++i) {
      auto p = site.NewPage();
      p->SetPageAttr("name", c.existing[i]);
      site.AddPage(std::move(p));
    }
    EXPECT_EQ(site.NewPageName(), c.expected) << c.existing.join(',').toStdString();
  }
  // A site that never had NewSite called has no pages, so the first unique name is "index"
  // whatever base is given.
  TXMLWebSite empty;
  EXPECT_EQ(empty.NewUniqueName("page"), "index");
}

// Five added pages plus "index" make six distinct ids. Id and name lookups ignore case.
// GetPageFileName gives name plus ".html", or "#" for an unknown id. GetPage returns nullptr
// outside 0 to count-1.
TEST_F(SiteTest, PageIdsAreUniqueAndLookupsIgnoreCase) {
  TXMLWebSite site;
  site.NewSite();
  for (int i = 0; i < 5; ++i) {
    auto p = site.NewPage();
    p->SetName(site.NewPageName());
    site.AddPage(std::move(p));
  }
  QSet<QString> ids;
  for (int i = 0; i < site.GetPageCount(); ++i) ids.insert(site.GetPageAt(i)->GetId());
  EXPECT_EQ(ids.size(), 6);
  TXMLWebPage* p = site.GetPageAt(3);
  EXPECT_EQ(site.FindPageById(p->GetId().toUpper()), p);
  EXPECT_EQ(site.FindPageByName(p->GetName().toUpper()), p);
  EXPECT_EQ(site.FindPageById("nope"), nullptr);
  EXPECT_EQ(site.GetPageFileName(p->GetId()), p->GetName() + ".html");
  EXPECT_EQ(site.GetPageFileName("nope"), "#");
  EXPECT_EQ(site.GetPage(-1), nullptr);
  EXPECT_EQ(site.GetPage(site.GetPageCount()), nullptr);
}

// LoadFromFile returns 1 for a site file, 2 for an old .tvl file (extension case ignored) and 0 on
// failure. A box appears only when the file cannot be opened or parsed, not for well-formed XML of
// the wrong kind. The file is never altered.
TEST_F(SiteTest, LoadResults) {
  struct Case {
    const char* file;
    int result;
    bool message;
  };
  const Case cases[] = {
      {"sites/full.wss", 1, false},      {"sites/old.tvl", 2, false},
      {"sites/old.TVL", 2, false},       {"sites/old_document.xml", 0, false},
      {"sites/wrong_root.wss", 0, false}, {"sites/not_xml.wss", 0, true},
      {"sites/truncated.wss", 0, true},  {"sites/does_not_exist.wss", 0, true},
  };
  for (const Case& c : cases) {
    // The recorder is shared by all cases, so its boxes are cleared for each one.
    boxes_->boxes.clear();
    const QString path = fixturePath(c.file);
    const QByteArray before = readFile(path);
    TXMLWebSite site;
    site.NewSite();
    EXPECT_EQ(site.LoadFromFile(path), c.result) << c.file;
    EXPECT_EQ(boxes_->boxes.size(), c.message ? 1 : 0) << c.file;
    EXPECT_EQ(readFile(path), before) << c.file;
    if (c.result != 1) {
      // A failed load leaves the site as it was.
      EXPECT_EQ(site.GetPageCount(), 1) << c.file;
      EXPECT_EQ(site.GetPage(0)->GetName(), "index") << c.file;
    }
  }
}

// The parse error text starts with "Error Code : 0X" and at least four upper-case hex digits, and
// it names the line and the column.
TEST_F(SiteTest, ParseErrorShowsCodeLineAndColumn) {
  TXMLWebSite site;
  EXPECT_EQ(site.LoadFromFile(fixturePath("sites/truncated.wss")), 0);
  ASSERT_EQ(boxes().size(), 1);
  const QString text = boxes().first();
  EXPECT_TRUE(text.startsWith("Error Code : 0X")) << text.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Error Code : 0X[0-9A-F]{4,}"))
                  .match(text)
                  .hasMatch());
  EXPECT_TRUE(text.contains("line")) << text.toStdString();
  EXPECT_TRUE(text.contains("column")) << text.toStdString();
}

// Loading strips the FullPath and templatepreview attributes from the root, so they are never
// saved back.
TEST_F(SiteTest, LoadsFullSite) {
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(fixturePath("sites/full.wss")), 1);
  EXPECT_EQ(site.GetFileName(), fixturePath("sites/full.wss"));
  EXPECT_FALSE(site.GetRoot().hasAttribute("FullPath"));
  EXPECT_FALSE(site.GetRoot().hasAttribute("templatepreview"));
  EXPECT_EQ(site.GetSitemap(), 1);
  EXPECT_EQ(site.GetSiteUrl(), "http://www.example.org/");
  EXPECT_EQ(pageOrder(site), QStringList({"index", "contact", "about"}));
  EXPECT_EQ(site.GetGlobalCount(), 2);
  EXPECT_EQ(site.GetCssStyle()->GetCount(), 2);

  TXMLWebPage* index = site.FindPageByName("index");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetComponentCount(), 10);
  EXPECT_TRUE(index->HasGlobalId("g_text1"));
  EXPECT_EQ(index->GetBodyAttr("description"), "line one\nline two\ttabbed");
  EXPECT_EQ(index->GetBodyAttr("title"), "Home & welcome");
  EXPECT_EQ(index->GetBeforeHtml(), "<!-- before -->");
  EXPECT_EQ(index->GetAfterBody(), "<script>x();</script>");
  EXPECT_EQ(index->GetAfterHtml(), "");

  // The orphan placeholder on "about" is dropped; the others close the gap.
  TXMLWebPage* about = site.FindPageByName("about");
  // g_missing9 has no master in the site, so its placeholder is removed.
  EXPECT_EQ(about->FindComponent("g_missing9"), nullptr);
  EXPECT_EQ(about->GetComponentCount(), 8);
  // The master included on "contact" gains a placeholder on top there.
  TXMLWebPage* contact = site.FindPageByName("contact");
  TXMLWebComponent* ph = contact->FindComponent("g_image1");
  ASSERT_NE(ph, nullptr);
  EXPECT_TRUE(ph->IsGlobal());
  // z-order 8 puts the new placeholder on top. The gap check below needs the z-orders to run 0 to
  // n-1, so "contact" holds nine objects after loading.
  EXPECT_EQ(ph->GetZOrder(), 8);
  EXPECT_EQ(ph->GetWidth(), 100);
  // On every page, after loading, the z-orders sorted are exactly 0 to n-1, with no gap and no
  // repeat.
  for (TXMLWebPage* p : {index, about, contact}) {
    std::vector<int> z;
    for (int i = 0; i < p->GetComponentCount(); ++i) z.push_back(p->GetComponent(i)->GetZOrder());
    std::sort(z.begin(), z.end());
    for (int i = 0; i < int(z.size()); ++i) EXPECT_EQ(z[size_t(i)], i) << p->GetName().toStdString();
  }
}

// bare.wss lacks the css and components elements and the page indexes. The load adds css before
// the pages and components after them, and numbers the pages in document order.
TEST_F(SiteTest, MissingElementsAndIndexesAreSupplied) {
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(fixturePath("sites/bare.wss")), 1);
  QStringList tags;
  for (const XmlElement& e : site.GetRoot().childElements()) tags << e.tagName();
  EXPECT_EQ(tags, QStringList({"css", "page", "page", "page", "components"}));
  EXPECT_EQ(pageOrder(site), QStringList({"one", "two", "three"}));
  // Link styles can be added to such a site.
  auto style = site.GetCssStyle()->NewItem();
  ASSERT_NE(style, nullptr);
  style->SetCssName("added");
  EXPECT_EQ(site.GetCssStyle()->Add(std::move(style)), 0);
  EXPECT_EQ(site.GetCssStyle()->GetNode().childElementCount(), 1);
}

// The indexes are sorted and renumbered 0 to 3, equal values keep document order, and one missing
// attribute makes the whole site use document order. For 9,4,0,7: 0 is c, 4 is b, 7 is d and 9 is
// a, which gives c,b,d,a.
TEST_F(SiteTest, PageIndexesAreRepairedOnLoad) {
  struct Case {
    const char* indexes[4];  // nullptr: attribute missing
    QStringList order;
  };
  const Case cases[] = {
      {{"0", "1", "2", "3"}, {"a", "b", "c", "d"}},
      {{"3", "2", "1", "0"}, {"d", "c", "b", "a"}},
      {{"2", nullptr, "0", "1"}, {"a", "b", "c", "d"}},  // one missing: document order
      {{"9", "4", "0", "7"}, {"c", "b", "d", "a"}},       // gaps closed in their order
      {{"1", "0", "1", "0"}, {"b", "d", "a", "c"}},       // repeats: document order among equals
      {{"-5", "0", "1", "2"}, {"a", "b", "c", "d"}},
  };
  const QString dir = makeTempDir("pageindexes");
  for (const Case& c : cases) {
    // Pages get ids p0 to p3 and the names a to d, with a pageindex attribute only where the case
    // gives one.
    QByteArray xml = "<site>";
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
      xml += QByteArray("<page id='p") + QByteArray::number(i) + "' name='" + names[i] + "'";
      if (c.indexes[i]) xml += QByteArray(" pageindex='") + c.indexes[i] + "'";
      xml += "><body/></page>";
    }
    xml += "</site>";
    // Each case overwrites the same file and loads it into a new site.
    ASSERT_TRUE(writeFile(dir + "i.wss", xml));
    TXMLWebSite site;
    ASSERT_EQ(site.LoadFromFile(dir + "i.wss"), 1);
    EXPECT_EQ(pageOrder(site), c.order) << xml.constData();
    ASSERT_NO_FATAL_FAILURE(expectPermutation(site));
  }
}

// On loading badnames.wss, page file names lose their path separators, names that differ only by
// case are made distinct, and a bad extension becomes ".html". A component file name holding a
// path becomes a generated "image" name, and its export and download names are cleared.
TEST_F(SiteTest, NamesThatWouldBePathsAreReplacedOnLoad) {
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(fixturePath("sites/badnames.wss")), 1);
  QSet<QString> names;
  for (int i = 0; i < site.GetPageCount(); ++i) {
    TXMLWebPage* p = site.GetPageAt(i);
    const QString file = p->GetFileName();
    EXPECT_FALSE(file.contains('/')) << file.toStdString();
    EXPECT_FALSE(file.contains('\\')) << file.toStdString();
    names.insert(p->GetName().toLower());
  }
  EXPECT_EQ(names.size(), 3);  // "Index" and "index" no longer clash
  EXPECT_EQ(site.FindPageById("p1")->GetExt(), ".html");
  TXMLWebPage* p1 = site.FindPageById("p1");
  TXMLWebComponent* image1 = p1->FindComponent("image1");
  EXPECT_TRUE(image1->GetFileName().startsWith("image")) << image1->GetFileName().toStdString();
  EXPECT_FALSE(image1->GetFileName().contains('/'));
  EXPECT_EQ(image1->GetExportFileName(), "");
  EXPECT_EQ(image1->GetDlFileName(), "");
  // A file name that is already valid, and its export name, are kept unchanged.
  EXPECT_EQ(p1->FindComponent("image2")->GetFileName(), "image5");
  EXPECT_EQ(p1->FindComponent("image2")->GetExportFileName(), "fine.gif");
}

// Saving sets the version attribute to "3.0". A save, load and save again gives identical bytes
// and an identical DOM.
TEST_F(SiteTest, SaveLoadSaveGivesTheSameDocument) {
  const QString dir = makeTempDir("roundtrip");
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(fixturePath("sites/full.wss")), 1);
  ASSERT_TRUE(site.SaveToFile(dir + "a.wss"));
  EXPECT_EQ(site.GetAttr("version"), "3.0");
  const QByteArray first = site.GetDocument().toXml();

  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(dir + "a.wss"), 1);
  // The reloaded document must serialise exactly like the first, so the load itself adds nothing.
  EXPECT_EQ(again.GetDocument().toXml(), first);
  ASSERT_TRUE(again.SaveToFile(dir + "b.wss"));
  EXPECT_EQ(readFile(dir + "a.wss"), readFile(dir + "b.wss"));
  // Attribute order, line breaks and tabs survive.
  TXMLWebPage* index = again.FindPageByName("index");
  EXPECT_EQ(index->GetBodyAttr("description"), "line one\nline two\ttabbed");
  // The body attributes keep their order through the save and load.
  EXPECT_EQ(index->GetBodyNode().attributeNames(),
            site.FindPageByName("index")->GetBodyNode().attributeNames());
  EXPECT_EQ(index->FindComponent("text1")->GetHtmlCode(), "<p>Hello<br>\nworld</p>");
  EXPECT_EQ(index->FindComponent("js1")->GetAttr("script"), "var a = 1;\nvar b = 2;");
  // Neither the loads nor the saves showed a message box.
  EXPECT_TRUE(boxes().isEmpty());
}

// A regular file named "blocker" is used as a folder, so the save cannot create its file. One box
// starting "Save Failed! " appears and the blocker file stays as it was.
TEST_F(SiteTest, FailedSaveReportsAndKeepsTheOldFile) {
  const QString dir = makeTempDir("savefail");
  TXMLWebSite site;
  site.NewSite();
  ASSERT_TRUE(writeFile(dir + "blocker", "x"));
  EXPECT_FALSE(site.SaveToFile(dir + "blocker/site.wss"));
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes().first().startsWith("Save Failed! "));
  EXPECT_EQ(readFile(dir + "blocker"), "x");
}

// MarkSaved names the site after the file, dropping only the last extension ("my.shop.wss" gives
// "my.shop"), stores the path and clears the changed flag.
TEST_F(SiteTest, MarkSavedNamesTheSiteAndClearsChanges) {
  const QString dir = makeTempDir("marksaved");
  TXMLWebSite site;
  site.NewSite();
  site.SetModified(true);
  EXPECT_TRUE(site.IsChanged());
  ASSERT_TRUE(site.SaveToFile(dir + "my.shop.wss"));
  site.MarkSaved(dir + "my.shop.wss");
  EXPECT_EQ(site.GetSiteName(), "my.shop");
  EXPECT_EQ(site.GetFileName(), dir + "my.shop.wss");
  EXPECT_FALSE(site.IsChanged());
}

// 400 random add, remove, move and duplicate steps with a fixed seed, so a failure replays the
// same way. After each step the indexes must stay a permutation and every display position must
// hold a page.
TEST_F(SiteTest, PageIndexesStayAPermutation) {
  std::mt19937 rng(12345);
  TXMLWebSite site;
  site.NewSite();
  for (int step = 0; step < 400; ++step) {
    const int n = site.GetPageCount();
    const int op = int(rng() % 6);
    // The site always keeps at least one page, because a step with fewer than two pages always
    // adds one.
    if (op == 0 || n < 2) {
      auto p = site.NewPage();
      p->SetName(site.NewPageName());
      site.AddPage(std::move(p));
    } else if (op == 1) {
      TXMLWebPage* p = site.GetPageAt(int(rng() % unsigned(n)));
      // A page is always moved to the end before it is removed. The permutation check after each
      // step relies on this order of calls.
      site.MovePageToEnd(p);
      site.RemovePage(p);
    } else if (op == 2) {
      site.MovePage(int(rng() % unsigned(n)), int(rng() % unsigned(n)));
    } else if (op == 3) {
      site.MovePageUp(site.GetPageAt(int(rng() % unsigned(n))));
    } else if (op == 4) {
      site.MovePageDown(site.GetPageAt(int(rng() % unsigned(n))));
    } else {
      // DuplicatePage returns a page the caller owns. It joins the site only through AddPage.
      auto copy = site.DuplicatePage(site.GetPageAt(int(rng() % unsigned(n))));
      site.AddPage(std::move(copy));
    }
    ASSERT_NO_FATAL_FAILURE(expectPermutation(site)) << "step " << step;
    for (int i = 0; i < site.GetPageCount(); ++i) ASSERT_NE(site.GetPage(i), nullptr);
  }
}

// MovePage works on display positions and shifts the pages in between. For 3 to 1, the list
// index,page2,page3,page4,page5 becomes index,page4,page2,page3,page5. Moving a page onto its own
// position changes nothing.
TEST_F(SiteTest, MovingPages) {
  struct Case {
    int from, to;
    QStringList expected;
  };
  const Case cases[] = {
      {3, 1, {"index", "page4", "page2", "page3", "page5"}},
      {1, 3, {"index", "page3", "page4", "page2", "page5"}},
      {2, 2, {"index", "page2", "page3", "page4", "page5"}},
  };
  for (const Case& c : cases) {
    TXMLWebSite site;
    site.NewSite();
    for (int i = 0; i < 4; ++i) {
      auto p = site.NewPage();
      p->SetName(site.NewPageName());
      site.AddPage(std::move(p));
    }
    site.MovePage(c.from, c.to);
    EXPECT_EQ(pageOrder(site), c.expected);
  }
  TXMLWebSite site;
  site.NewSite();
  for (const char* name : {"b", "C", "a"}) {
    auto p = site.NewPage();
    p->SetName(name);
    site.AddPage(std::move(p));
  }
  site.MovePageUp(site.GetPage(0));  // nothing above: no change
  // index and b swap places.
  site.MovePageDown(site.GetPage(0));
  EXPECT_EQ(pageOrder(site), QStringList({"b", "index", "C", "a"}));
  site.SortPagesByName();  // ordinal: upper case first
  EXPECT_EQ(pageOrder(site), QStringList({"C", "a", "b", "index"}));
  // "C" is at display position 0 after the sort, so it is the page moved to the end.
  site.MovePageToEnd(site.GetPage(0));
  EXPECT_EQ(pageOrder(site), QStringList({"a", "b", "index", "C"}));
}

// GetPagesInOrder follows the page indexes when they are 0 to n-1 with no repeats. Otherwise it
// falls back to list order. MovePage changes only the indexes, so the list order stays index,b,c.
TEST_F(SiteTest, PagesInOrderFollowThePageIndexesOrTheListWhenTheyHaveGaps) {
  struct Case {
    const char* name;
    std::function<void(TXMLWebSite&)> change;
    QStringList expected;
  };
  const Case cases[] = {
      {"indexes as added", [](TXMLWebSite&) {}, {"index", "b", "c"}},
      {"last page moved first", [](TXMLWebSite& s) { s.MovePage(2, 0); }, {"c", "index", "b"}},
      {"an index past the end",
       [](TXMLWebSite& s) {
         s.MovePage(2, 0);
         // 7 is past the last valid index, so the indexes no longer form a permutation and list
         // order is used.
         s.GetPageAt(1)->SetPageIndex(7);
       },
       {"index", "b", "c"}},
      {"two pages with one index",
       [](TXMLWebSite& s) {
         s.MovePage(2, 0);
         // Two pages now share index 2, so list order is used again.
         s.GetPageAt(0)->SetPageIndex(2);
       },
       {"index", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLWebSite site;
    site.NewSite();
    for (const char* name : {"b", "c"}) {
      auto p = site.NewPage();
      p->SetName(name);
      site.AddPage(std::move(p));
    }
    c.change(site);
    // PagesChanged runs after every change and before the order is read, direct SetPageIndex edits
    // included.
    site.PagesChanged();
    QStringList names;
    for (TXMLWebPage* p : site.GetPagesInOrder()) names << p->GetName();
    EXPECT_EQ(names, c.expected);
  }
}

// Shared ids are numbered per kind: text gets g_text1 and g_text2 while image still starts at
// g_image1. After a reload the counter continues at g_text3. Lookup ignores case, and an index
// past the end throws EModelAssertion.
TEST_F(SiteTest, SharedIdsCountPerKindAndSkipIdsInUse) {
  const QString dir = makeTempDir("globalids");
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  for (int i = 0; i < 2; ++i) {
    page->AddComponent(page->NewComponent(ckText));
    TXMLWebComponent* c = page->GetComponent(page->GetComponentCount() - 1);
    // MakeGlobal hands back a master that the test owns until AddGlobalComponent. The id is set on
    // both the master and the page's object so that the two stay linked.
    auto master = page->MakeGlobal(c);
    // The id is asked for before the master is added, so the master being made is not yet counted.
    const QString id = site.NewGlobalId(ckText);
    EXPECT_EQ(id, QString("g_text%1").arg(i + 1));
    master->SetId(id);
    c->SetId(id);
    master->SetIncludeList({page->GetId()});
    site.AddGlobalComponent(std::move(master));
  }
  EXPECT_EQ(site.NewGlobalId(ckImage), "g_image1");
  ASSERT_TRUE(site.SaveToFile(dir + "g.wss"));
  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(dir + "g.wss"), 1);
  EXPECT_EQ(again.NewGlobalId(ckText), "g_text3");
  EXPECT_EQ(again.FindGlobalComponent("G_TEXT2"), again.GetGlobalComponent(1));
  EXPECT_THROW(again.GetGlobalComponent(2), EModelAssertion);
}

// The id lookup of shared objects against a plain search of the list, after
// masters are added, removed, renamed through each setter, moved and share ids.
TEST_F(SiteTest, SharedObjectLookupKeepsInStepWithTheMasters) {
  TXMLWebSite site;
  site.NewSite();
  // The reference answer: the first master in list order whose id matches without case, or
  // nullptr.
  auto linear = [&](const QString& id) -> TXMLWebComponent* {
    for (int i = 0; i < site.GetGlobalCount(); ++i)
      if (site.GetGlobalComponent(i)->GetId().compare(id, Qt::CaseInsensitive) == 0)
        return site.GetGlobalComponent(i);
    return nullptr;
  };
  // Masters are made with no page and a new Component element, so each id change below acts on a
  // bare node.
  auto addMaster = [&](const QString& id) {
    auto m = std::make_unique<TXMLWebComponent>(nullptr);
    m->SetNode(site.GetDocument().createElement("Component"));
    m->SetId(id);
    site.AddGlobalComponent(std::move(m));
  };
  std::mt19937 random(20);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  // Few names, so that ids repeat and come back.
  auto someId = [&] { return QString(pick(2) ? "g_Text%1" : "G_TEXT%1").arg(pick(12)); };
  for (int step = 0; step < 600; ++step) {
    const int count = site.GetGlobalCount();
    TXMLWebComponent* m = count ? site.GetGlobalComponent(pick(count)) : nullptr;
    // With no masters, only case 0 (add) can run.
    switch (m ? pick(8) : 0) {
      case 0: addMaster(someId()); break;
      case 1: site.RemoveGlobalComponent(m); break;
      // Cases 2 to 4 and 6 change the id through SetId, SetAttr, SetOwnAttr and RemoveAttr. Case 7
      // swaps in a whole new node. The lookup must follow every one of these.
      case 2: m->SetId(someId()); break;
      case 3: m->SetAttr("id", someId()); break;
      case 4: m->SetOwnAttr("id", someId()); break;
      case 5: site.MoveGlobalComponent(m, pick(count)); break;
      case 6: m->RemoveAttr("id"); break;
      case 7: {
        XmlElement e = site.GetDocument().createElement("Component");
        e.setAttribute("id", someId());
        m->SetNode(e);
        break;
      }
    }
    // Twelve random ids and the empty id are checked against the reference after every step. When
    // several masters share an id, both must return the same first match.
    for (int k = 0; k < 12; ++k) {
      const QString id = someId();
      ASSERT_EQ(site.FindGlobalComponent(id), linear(id)) << "step " << step << " id " << id.toStdString();
    }
    ASSERT_EQ(site.FindGlobalComponent(""), linear(""));
  }
  // A fresh id is never one a master holds.
  for (int i = 0; i < 20; ++i) {
    // Each fresh id is added at once, so the next call must skip it as well.
    const QString id = site.NewGlobalId(ckText);
    EXPECT_EQ(linear(id), nullptr) << id.toStdString();
    addMaster(id);
  }
}

// Renaming a shared object, undoing it and opening the saved site again:
// the masters are found by their ids of the moment.
TEST_F(SiteTest, SharedObjectsAreFoundAfterRenameUndoAndReload) {
  // A rename through WItemRename, redone and undone on the page, must move the master's lookup
  // entry each way. While the id is renamed, g_text1 counts as free again.
  const QString dir = makeTempDir("globalrename");
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  page->AddComponent(page->NewComponent(ckText));
  TXMLWebComponent* c = page->GetComponent(0);
  auto master = page->MakeGlobal(c);
  master->SetId("g_text1");
  c->SetId("g_text1");
  master->SetIncludeList({page->GetId()});
  TXMLWebComponent* m = master.get();
  site.AddGlobalComponent(std::move(master));
  ASSERT_EQ(site.FindGlobalComponent("G_Text1"), m);
  WItemRename rename("g_text1", "g_renamed");
  rename.Redo(page);
  EXPECT_EQ(site.FindGlobalComponent("g_text1"), nullptr);
  EXPECT_EQ(site.FindGlobalComponent("g_renamed"), m);
  EXPECT_EQ(site.NewGlobalId(ckText), "g_text1");
  rename.Undo(page);
  EXPECT_EQ(site.FindGlobalComponent("g_renamed"), nullptr);
  EXPECT_EQ(site.FindGlobalComponent("g_text1"), m);
  ASSERT_TRUE(site.SaveToFile(dir + "r.wss"));
  // Loading into the same site object replaces its contents, so there is one master again, found
  // by its saved id.
  ASSERT_EQ(site.LoadFromFile(dir + "r.wss"), 1);
  ASSERT_EQ(site.GetGlobalCount(), 1);
  EXPECT_EQ(site.FindGlobalComponent("g_text1"), site.GetGlobalComponent(0));
  EXPECT_EQ(site.FindGlobalComponent("g_renamed"), nullptr);
}

// ParseLink returns 1 for page links, 2 for http, 3 for mailto, 4 for ftp, 5 for download and 0
// otherwise, and it always overwrites both outputs. Scheme case is ignored. A page link gives the
// page name, or an empty target for an unknown id while keeping the bookmark. An http link keeps
// its whole text, fragment included, as the target.
TEST_F(SiteTest, ParseLinkTable) {
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(fixturePath("sites/full.wss")), 1);
  struct Case {
    const char* link;
    int kind;
    const char* target;
    const char* bookmark;
  };
  const Case cases[] = {
      {"Page://p200#top", 1, "about", "top"},
      {"page://p300", 1, "contact", ""},
      {"page://p999#x", 1, "", "x"},
      {"HTTP://x/y#z", 2, "HTTP://x/y#z", "z"},
      {"http://x/y", 2, "http://x/y", ""},
      {"mailto:a@b.c", 3, "mailto:a@b.c", ""},
      {"ftp://host/f", 4, "ftp://host/f", ""},
      {"download://C:\\files\\a.zip", 5, "C:\\files\\a.zip", ""},
      {"about.html#part", 0, "about.html#part", "part"},
      {"", 0, "", ""},
  };
  for (const Case& c : cases) {
    QString target = "stale", bookmark = "stale";
    EXPECT_EQ(site.ParseLink(c.link, target, bookmark), c.kind) << c.link;
    EXPECT_EQ(target, c.target) << c.link;
    EXPECT_EQ(bookmark, c.bookmark) << c.link;
  }
  EXPECT_EQ(site.MakeLink("about", "top", 1), "page://p200#top");
  EXPECT_EQ(site.MakeLink("ABOUT", "", 1), "page://p200");
  EXPECT_EQ(site.MakeLink("nosuchpage", "top", 1), "nosuchpage");
  EXPECT_EQ(site.MakeLink("C:\\a.zip", "", 5), "download://C:\\a.zip");
  EXPECT_EQ(site.MakeLink("http://x", "b", 2), "http://x");
}

// Member calls use their own site. The free ParseLink uses CurrentSite, which is swapped here and
// restored at the end.
TEST_F(SiteTest, LinksWorkOnTheSiteTheyAreCalledFor) {
  TXMLWebSite open, other;
  open.NewSite();
  ASSERT_EQ(other.LoadFromFile(fixturePath("sites/full.wss")), 1);
  TXMLWebSite* saved = CurrentSite;
  CurrentSite = &open;
  QString target, bookmark;
  EXPECT_EQ(other.ParseLink("page://p200", target, bookmark), 1);
  EXPECT_EQ(target, "about");
  EXPECT_EQ(ParseLink("page://p200", target, bookmark), 1);
  EXPECT_EQ(target, "");  // the open site has no such page
  EXPECT_EQ(other.GetPageFileName("p300"), "contact.html");
  EXPECT_EQ(open.GetPageFileName("p300"), "#");
  CurrentSite = saved;
}

// The fixture holds two styles, "big" and an unnamed one. Each incoming name that clashes without
// case with content that differs gets the next number suffix, checked against names already
// merged.
TEST_F(SiteTest, MergeCssSkipsEqualAndRenamesDifferent) {
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(fixturePath("sites/full.wss")), 1);
  XmlDocument other;
  ASSERT_TRUE(other.loadXml(QByteArray(
      "<css>"
      "<a cssname='BIG'><link fontname='Arial' fontsize='12'/><hover fontstyle='U'/><active/><visited/></a>"
      "<a cssname='big'><link fontname='Verdana'/><hover/><active/><visited/></a>"
      "<a cssname='big1'><link fontname='Courier'/><hover/><active/><visited/></a>"
      "<a cssname='fresh'><link fontcolor='#00FF00'/><hover/><active/><visited/></a>"
      "</css>")));
  site.MergeCss(other.documentElement());
  TXMLWebCssStyle* css = site.GetCssStyle();
  QStringList names;
  for (int i = 0; i < css->GetCount(); ++i) names << css->GetItem(i)->GetCssName();
  // BIG equals big: skipped. The Verdana "big" becomes big1, the Courier
  // "big1" then clashes with it and becomes big2.
  EXPECT_EQ(names, QStringList({"big", "", "big1", "big2", "fresh"}));
  // The renamed style keeps the fonts it came with.
  TCssFontInfo f;
  css->FindByName("big1")->GetStateFont(csLink, f);
  EXPECT_EQ(f.FontName, "Verdana");
  // The css node gains exactly one child element per merged style, so the list and the DOM stay in
  // step.
  EXPECT_EQ(css->GetNode().childElementCount(), 5);
}

// Assign copies the whole document but keeps the target's own site name. Assign(nullptr) changes
// nothing.
TEST_F(SiteTest, AssignCopiesTheWholeSite) {
  TXMLWebSite source;
  ASSERT_EQ(source.LoadFromFile(fixturePath("sites/full.wss")), 1);
  TXMLWebSite copy;
  copy.NewSite();
  copy.SetSiteName("keep");
  copy.Assign(&source);
  EXPECT_EQ(copy.GetSiteName(), "keep");
  EXPECT_EQ(copy.GetDocument().toXml(), source.GetDocument().toXml());
  EXPECT_EQ(copy.GetPageCount(), 3);
  EXPECT_EQ(copy.GetGlobalCount(), 2);
  EXPECT_EQ(copy.GetCssStyle()->GetCount(), 2);
  // Independent documents.
  copy.FindPageByName("index")->SetName("changed");
  EXPECT_NE(source.FindPageByName("index"), nullptr);
  TXMLWebComponent* ph = copy.FindPageByName("changed")->FindComponent("g_text1");
  // Placeholders in the copy point at the copy's own masters, not at the source's.
  EXPECT_EQ(ph->GetMaster(), copy.FindGlobalComponent("g_text1"));
  copy.Assign(nullptr);
  EXPECT_EQ(copy.GetPageCount(), 3);
}

// A duplicate gets a new id, the next free name, the next page index (3 after three pages) and
// zeroed publish flags. Its own objects get file names not used anywhere in the site, and every
// master it shows adds it to its include list.
TEST_F(SiteTest, DuplicatePageGetsFreshIdsAndJoinsSharedObjects) {
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(fixturePath("sites/full.wss")), 1);
  TXMLWebPage* index = site.FindPageByName("index");
  auto copy = site.DuplicatePage(index);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetId(), index->GetId());
  EXPECT_EQ(copy->GetName(), "page2");
  EXPECT_EQ(copy->GetPageIndex(), 3);
  EXPECT_EQ(copy->GetHtmlPublished(), 0);
  EXPECT_EQ(copy->GetFilesPublished(), 0);
  // The used names are collected before the copy is added, and compared in lower case, as
  // UsedFileNames gives them.
  const QSet<QString> before = site.UsedFileNames();
  for (int i = 0; i < copy->GetComponentCount(); ++i) {
    TXMLWebComponent* c = copy->GetComponent(i);
    if (c->IsGlobal()) continue;
    EXPECT_FALSE(before.contains(c->GetFileName().toLower())) << c->GetId().toStdString();
    EXPECT_NE(c->GetFileName(), index->FindComponent(c->GetId())->GetFileName());
  }
  TXMLWebComponent* master = site.FindGlobalComponent("g_text1");
  EXPECT_TRUE(master->IsIncludedOn(copy->GetId()));
  EXPECT_EQ(copy->FindComponent("g_text1")->GetMaster(), master);
  const QString copyId = copy->GetId();
  site.AddPage(std::move(copy));
  // The copy's index of 3 puts it at display position 3 once added.
  EXPECT_EQ(site.GetPage(3)->GetId(), copyId);
}

// Saving raises the version from "2.1" to "3.0". It writes each page's publish flags from its undo
// list marks, so forgetting the files mark gives 0 while the HTML mark stays 1.
TEST_F(SiteTest, SaveWritesVersionAndPublishFlags) {
  const QString dir = makeTempDir("flags");
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(fixturePath("sites/full.wss")), 1);
  EXPECT_EQ(site.GetAttr("version"), "2.1");
  TXMLWebPage* index = site.FindPageByName("index");
  EXPECT_EQ(index->GetHtmlPublished(), 1);
  // A page whose undo list is away from its publication marks is written as
  // unpublished.
  index->GetUndoList()->MarkHtmlPublished();
  index->GetUndoList()->ForgetFilesPublished();
  ASSERT_TRUE(site.SaveToFile(dir + "f.wss"));
  EXPECT_EQ(site.GetAttr("version"), "3.0");
  EXPECT_EQ(index->GetHtmlPublished(), 1);
  EXPECT_EQ(index->GetFilesPublished(), 0);
}

// A site built through the API saves to a file xmllint accepts and reopens equal.
TEST_F(SiteTest, BuiltSiteSavesValidXmlAndReopensEqual) {
  const QString dir = makeTempDir("built");
  TXMLWebSite site;
  site.NewSite();
  for (int i = 0; i < 2; ++i) {
    auto p = site.NewPage();
    p->SetName(site.NewPageName());
    site.AddPage(std::move(p));
  }
  ASSERT_EQ(site.GetPageCount(), 3);
  // Every kind is added to every page. Left and top depend on kind and page, so each object has
  // its own position.
  const int kinds[] = {ckText, ckImage, ckShape, ckTable, ckForm, ckHtml};
  for (int i = 0; i < 3; ++i) {
    TXMLWebPage* page = site.GetPage(i);
    for (int k : kinds) {
      auto c = page->NewComponent(k);
      c->SetLeft(10 * k);
      c->SetTop(20 * i);
      c->SetWidth(100);
      c->SetHeight(50);
      if (IsTextKind(k)) {
        // Text objects get stored rich text data and HTML with quotes, '&', CRLF and non-ASCII
        // characters, so the saved file has to escape them to stay well formed.
        c->SetRvf("LTgxMw0KUlZGIGRhdGE=");
        c->SetHtmlCode(QString("<p class=\"x\">Page %1 & <b>text</b>\r\nline 2</p>").arg(i));
        c->SetExportHtml("<div class=\"tvld\">\u00e9t\u00e9 \u20ac</div>");
      }
      // The script holds '<', '>', '&&', a tab and newlines, all of which must survive escaping.
      if (k == ckHtml) c->SetAttr("script", "<script>\n\tif (a < b && c > d) x();\n</script>");
      page->AddComponent(std::move(c));
    }
    page->SetBodyAttr("title", QString("Title \"%1\"").arg(i));
    page->SetExtraCode("beforebody", "<!-- end -->");
  }
  // One shared object on two pages.
  TXMLWebPage* first = site.GetPage(0);
  TXMLWebPage* second = site.GetPage(1);
  TXMLWebComponent* shape = first->FindComponent("shape1");
  auto master = first->MakeGlobal(shape);
  const QString gid = site.NewGlobalId(ckShape);
  master->SetId(gid);
  shape->SetId(gid);
  master->SetIncludeList({first->GetId(), second->GetId()});
  site.AddGlobalComponent(std::move(master));
  // EnsureComponents adds a placeholder for the master on the second page. Moving that placeholder
  // moves the first page's shape too, so both share the master's values.
  second->EnsureComponents();
  ASSERT_NE(second->FindComponent(gid), nullptr);
  second->FindComponent(gid)->SetLeft(77);
  EXPECT_EQ(shape->GetLeft(), 77);
  // Two link styles.
  for (const char* name : {"nav", "footer"}) {
    auto style = site.GetCssStyle()->NewItem();
    style->SetCssName(name);
    TCssFontInfo f;
    f.FontName = "Verdana";
    f.Size = 11;
    f.FontColor = 0x0000FF;
    // Each style sets only the link state font, with the colour 0x0000FF.
    style->SetStateFont(csLink, f);
    site.GetCssStyle()->Add(std::move(style));
  }

  const QString path = dir + "built.wss";
  ASSERT_TRUE(site.SaveToFile(path));
  QProcess lint;
  // xmllint --noout prints nothing and exits 0 for a well-formed file. It must be on the PATH, and
  // the test waits up to kReadyWaitMs for it.
  lint.start("xmllint", {"--noout", path});
  ASSERT_TRUE(lint.waitForFinished(tavolin::test::kReadyWaitMs));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

  TXMLWebSite again;
  ASSERT_EQ(again.LoadFromFile(path), 1);
  // The XML is compared as QString so that a mismatch prints as readable text.
  EXPECT_EQ(QString::fromUtf8(again.GetDocument().toXml()),
            QString::fromUtf8(site.GetDocument().toXml()));
  EXPECT_EQ(again.GetPageCount(), 3);
  EXPECT_EQ(again.GetGlobalCount(), 1);
  EXPECT_EQ(again.GetCssStyle()->GetCount(), 2);
  TXMLWebPage* p1 = again.GetPage(1);
  EXPECT_EQ(p1->FindComponent(gid)->GetLeft(), 77);
  EXPECT_EQ(again.GetPage(0)->FindComponent("text1")->GetHtmlCode(),
            "<p class=\"x\">Page 0 & <b>text</b>\r\nline 2</p>");
  EXPECT_EQ(again.GetPage(2)->FindComponent("html1")->GetAttr("script"),
            "<script>\n\tif (a < b && c > d) x();\n</script>");
  EXPECT_EQ(again.GetCssText(), site.GetCssText());
  // The stored colour 0x0000FF comes out as "#FF0000" in the CSS, the same conversion ColorToHtml
  // showed for 255 in the settings tests.
  EXPECT_TRUE(again.GetCssText().contains("a.nav:link{font-family:Verdana;font-size:11px;color:#FF0000;}"))
      << again.GetCssText().toStdString();
}

}  // namespace

// Opening learns while the file is read which objects may be placeholders,
// which pages may hold resource references and which file names need a
// check. A file that declares a type is opened without that knowledge: both
// must open the same site.
TEST_F(SiteTest, OpeningGivesTheSameSiteWithOrWithoutWhatTheReadingLearnt) {
  // The two files differ only by the DOCTYPE line. Any difference between the two opened sites
  // therefore comes from what the first reading learnt.
  const QString dir = makeTempDir("reading");
  const QByteArray body =
      "<site version=\"3.0\">"
      "<components>"
      "<Component type=\"3\" id=\"g_image1\" src=\"ZAZ://s.files\\m.gif\" filename=\"m1\" include=\"p3\"/>"
      "<Component type=\"4\" id=\"g_shape1\" filename=\"..\" include=\"p1,p2\"/>"
      "</components>"
      "<page id=\"p1\" name=\"index\" pageindex=\"0\"><body>"
      "<Component type=\"3\" id=\"image1\" zorder=\"0\" src=\"pics/a.gif\" filename=\"ok_1.x\"/>"
      "<Component type=\"2\" id=\"text1\" zorder=\"1\" imgcount=\"1\" backup=\"1\" "
      "imgsource0=\"ZAZ://s.files\\t.gif\" filename=\"t1\"/>"
      "<Component global=\"1\" id=\"g_shape1\" zorder=\"2\"/>"
      "</body></page>"
      "<page id=\"p2\" name=\"second\" pageindex=\"1\"><body>"
      "<Component type=\"3\" id=\"image2\" zorder=\"0\" src=\"Z&#65;Z://s.files\\a.gif\" "
      "previewfile=\"ZAZ://s.files\\a.gif\" filename=\"../evil\" exportfilename=\"/abs.gif\" "
      "dlfilename=\"sub/ok.zip\"/>"
      "<Component type=\"4\" id=\"shape2\" zorder=\"1\" filename=\"a&#47;b\" exportfilename=\"x&amp;y.gif\"/>"
      "<Component type=\"4\" id=\"shape3\" zorder=\"2\" global=\"0\" filename=\"s3\"/>"
      "<Component global=\"1\" id=\"g_gone\" zorder=\"3\"/>"
      "</body></page>"
      "<page id=\"p3\" name=\"third\" pageindex=\"2\"><body/></page>"
      "<page id=\"p4\" name=\"fourth\" pageindex=\"3\"><body bgimage=\"ZAZ://s.files\\bg.gif\">"
      "<Component type=\"4\" id=\"shape4\" zorder=\"0\" filename=\"s4\" dlfilename=\"..\\up.zip\"/>"
      "</body></page>"
      "<other><Component type=\"4\" id=\"deep\" filename=\"d/e\"/></other>"
      "</site>\n";
  const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  ASSERT_TRUE(writeFile(dir + "learnt.wss", declaration + body));
  ASSERT_TRUE(writeFile(dir + "typed.wss", declaration + "<!DOCTYPE site>\n" + body));

  // The site as opened, generated file names shown as such.
  const auto open = [&](const QString& name, TXMLWebSite& site) {
    // slSite is the success result that LoadFromFile returns for a site file.
    EXPECT_EQ(site.LoadFromFile(dir + name), slSite);
    for (XmlElement e : site.GetRoot().elementsByTagName("Component")) {
      const QString f = e.attribute("filename");
      if (QRegularExpression(QStringLiteral("^(shape|image)\\d{6,}$")).match(f).hasMatch())
        e.setAttribute("filename", "generated");
    }
    return site.GetRoot().toXml();
  };
  TXMLWebSite learnt, typed;
  const QByteArray a = open("learnt.wss", learnt), b = open("typed.wss", typed);
  EXPECT_EQ(a, b);

  // What both must have done.
  const auto object = [&](int page, const char* id) { return learnt.GetPage(page)->FindComponent(id); };
  EXPECT_EQ(object(0, "text1")->GetAttr("imgsource0"), dir + "s.files/t.gif");
  EXPECT_EQ(object(0, "image1")->GetAttr("src"), "pics/a.gif");
  EXPECT_TRUE(object(0, "g_shape1")->IsRedirected());
  // This prefix is written with a character reference, so it is recognised only after XML
  // decoding, and previewfile is resolved the same way.
  EXPECT_EQ(object(1, "image2")->GetAttr("src"), dir + "s.files/a.gif");
  EXPECT_EQ(object(1, "image2")->GetAttr("previewfile"), dir + "s.files/a.gif");
  // "../evil" is replaced by a generated name and "/abs.gif" is cleared. The download name
  // "sub/ok.zip" is kept, because download names may contain a subfolder.
  EXPECT_EQ(object(1, "image2")->GetFileName(), "generated");
  EXPECT_EQ(object(1, "image2")->GetExportFileName(), "");
  EXPECT_EQ(object(1, "image2")->GetDlFileName(), "sub/ok.zip");
  // The file name decodes to one with a slash, so it is replaced. The export name decodes to
  // "x&y.gif", which is valid and kept.
  EXPECT_EQ(object(1, "shape2")->GetFileName(), "generated");
  EXPECT_EQ(object(1, "shape2")->GetExportFileName(), "x&y.gif");
  // global="0" leaves shape3 an ordinary object.
  EXPECT_FALSE(object(1, "shape3")->IsGlobal());
  EXPECT_EQ(object(1, "g_gone"), nullptr);          // no such master
  EXPECT_TRUE(object(1, "g_shape1")->IsRedirected());  // shown there, placed on top
  // g_image1 is included on the third page, which had no placeholder, so one is added there with
  // its source resolved.
  EXPECT_EQ(object(2, "g_image1")->GetAttr("src"), dir + "s.files/m.gif");
  EXPECT_EQ(learnt.GetPage(3)->GetBodyAttr("bgimage"), dir + "s.files/bg.gif");
  // A download name that starts with "..\\" is cleared.
  EXPECT_EQ(object(3, "shape4")->GetDlFileName(), "");
  // The ".." file name on the master is replaced by a generated name.
  EXPECT_EQ(learnt.FindGlobalComponent("g_shape1")->GetFileName(), "generated");
  // Even a component under an unknown element gets its file name checked and replaced.
  const XmlElement deep = learnt.GetRoot().firstDescendant("other").firstChildElement();
  EXPECT_EQ(deep.attribute("filename"), "generated");
}
