// Objects: where attributes live (own element or shared master), the three
// text contents and their migration from older files, pictures, flags.

#include <QFile>
#include <QImage>
#include <QRect>

#include "model/ModelAssert.h"
#include "model/ModelTestUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

using namespace tavolin;
using tavolin::test::makeTempDir;

namespace {

// Fixture that gives each test a fresh site and that site's first page; the helpers below put
// objects on that page and return pointers that the site or page keeps owning.
class ComponentTest : public tavolin::test::ModelTest {
 protected:
  // NewSite has to run before GetPage(0), because the page pointer comes from the site that
  // NewSite builds.
  void SetUp() override {
    ModelTest::SetUp();
    site.NewSite();
    page = site.GetPage(0);
  }
  // A master with the attributes given, and a placeholder on the page.
  TXMLWebComponent* makeShared(const QString& id) {
    // The master has no page as owner and takes a fresh "Component" element from the site's
    // document, so its attributes are kept apart from any page element.
    auto master = std::make_unique<TXMLWebComponent>(nullptr);
    master->SetNode(site.GetDocument().createElement("Component"));
    master->SetId(id);
    master->SetType(ckImage);
    master->SetAttr("left", "5");
    master->SetAttr("zorder", "7");
    // Listing this page in "include" lets EnsureComponents put a placeholder for the master on the
    // page; FindComponent then finds that placeholder under the same id and returns it, not the
    // master.
    master->SetIncludeList({page->GetId()});
    // After the move the site owns the master; FindGlobalComponent gives back a raw pointer to it.
    site.AddGlobalComponent(std::move(master));
    page->EnsureComponents();
    return page->FindComponent(id);
  }
  // Parses a stand-alone snippet, imports a deep copy of its root into the site's document and
  // adds it to the page, so a test can start from contents laid out as an older file holds them.
  TXMLWebComponent* fromXml(const QByteArray& xml) {
    XmlDocument doc = site.GetDocument();
    XmlDocument tmp;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void; a
    // parse failure is reported without stopping here.
    EXPECT_TRUE(tmp.loadXml(xml));
    XmlElement e = doc.importElement(tmp.documentElement(), true);
    auto c = std::make_unique<TXMLWebComponent>(page);
    c->SetNode(e);
    // The z-order equals the number of components before this one is added, e.g. 3 when the page
    // already holds three.
    c->SetZOrder(page->GetComponentCount());
    // AddComponent takes ownership and returns the index, which is used to fetch the stored
    // pointer back.
    const int i = page->AddComponent(std::move(c));
    return page->GetComponent(i);
  }
  TXMLWebSite site;
  TXMLWebPage* page = nullptr;
};

// Component kinds 0 and 99 both read "unknow", and form field kind 0 reads as an empty string;
// IsValidComponentKind rejects 1 and 25 but accepts 24.
TEST_F(ComponentTest, KindTables) {
  EXPECT_EQ(ComponentKindName(ckText), "text");
  EXPECT_EQ(ComponentKindName(ckIFrame), "iFrame");
  EXPECT_EQ(ComponentKindName(ckGallery), "gallery");
  EXPECT_EQ(ComponentKindName(0), "unknow");
  EXPECT_EQ(ComponentKindName(99), "unknow");
  EXPECT_EQ(FormFieldKindName(ffSelect), "formselect");
  EXPECT_EQ(FormFieldKindName(0), "");
  EXPECT_FALSE(IsValidComponentKind(1));
  EXPECT_TRUE(IsValidComponentKind(24));
  EXPECT_FALSE(IsValidComponentKind(25));
}

// On a linked placeholder, writes to layout, source, link, type, include and fp go to the master's
// element, while id, zorder and global stay on the placeholder's own; reads return the written
// value either way.
TEST_F(ComponentTest, SharedObjectRedirection) {
  TXMLWebComponent* ph = makeShared("g_image1");
  ASSERT_NE(ph, nullptr);
  TXMLWebComponent* master = site.FindGlobalComponent("g_image1");
  ASSERT_EQ(ph->GetMaster(), master);
  struct Case {
    const char* attr;
    bool onMaster;  // written through to the master
  };
  const Case cases[] = {
      {"left", true},    {"top", true},  {"width", true},  {"src", true},
      {"linkurl", true}, {"type", true}, {"include", true}, {"fp", true},
      {"id", false},     {"zorder", false}, {"global", false},
  };
  for (const Case& c : cases) {
    // Both sides' values are saved and put back at the end of each pass so the cases stay
    // independent; without this, writing "42" to "global" would end the redirection for every
    // later case.
    const QString own = ph->GetNode().attribute(c.attr);
    const QString onMaster = master->GetNode().attribute(c.attr);
    ph->SetAttr(c.attr, "42");
    if (c.onMaster) {
      EXPECT_EQ(master->GetNode().attribute(c.attr), "42") << c.attr;
      EXPECT_EQ(ph->GetNode().attribute(c.attr), own) << c.attr;
    } else {
      EXPECT_EQ(ph->GetNode().attribute(c.attr), "42") << c.attr;
      EXPECT_EQ(master->GetNode().attribute(c.attr), onMaster) << c.attr;
    }
    EXPECT_EQ(ph->GetAttr(c.attr), "42") << c.attr;
    // Restoring goes straight to the elements, so the redirection in SetAttr cannot send it to the
    // other side.
    ph->GetNode().setAttribute(c.attr, own);
    master->GetNode().setAttribute(c.attr, onMaster);
  }
  // SetOwnAttr writes to the placeholder's own element, so it can set the marker back to "1"
  // without being redirected.
  ph->SetOwnAttr("global", "1");
  // Removing goes to the master as well.
  master->SetAttr("linktitle", "t");
  // Removal follows the same redirection: the attribute goes from the master.
  ph->RemoveAttr("linktitle");
  EXPECT_FALSE(master->GetNode().hasAttribute("linktitle"));
  // Unlinked placeholder: own element.
  ph->SetMaster(nullptr);
  ph->SetLeft(99);
  EXPECT_EQ(ph->GetNode().attribute("left"), "99");
  EXPECT_EQ(master->GetLeft(), 5);
  ph->RemoveAttr("left");  // placeholder without master: nothing happens
  EXPECT_TRUE(ph->GetNode().hasAttribute("left"));
}

// Redirection needs the own "global" to be exactly "1". With "true", "01", " 1", "0" or empty,
// IsGlobal is false and SetLeft(3) stays local while the master keeps 5.
TEST_F(ComponentTest, OnlyTheExactValueOneMakesAPlaceholder) {
  TXMLWebComponent* ph = makeShared("g_image1");
  TXMLWebComponent* master = site.FindGlobalComponent("g_image1");
  for (const char* value : {"true", "01", " 1", "0", ""}) {
    // The master is linked again on each pass, so the cases differ only in the global value.
    ph->SetMaster(master);
    ph->SetOwnAttr("global", value);
    EXPECT_FALSE(ph->IsGlobal()) << value;
    ph->SetLeft(3);
    EXPECT_EQ(ph->GetNode().attribute("left"), "3") << value;
    EXPECT_EQ(master->GetLeft(), 5) << value;
  }
  ph->SetGlobal(true);
  EXPECT_EQ(ph->GetNode().attribute("global"), "1");
  ph->SetGlobal(false);
  EXPECT_EQ(ph->GetNode().attribute("global"), "0");
}

// "abc" reads as 0 and " 12 " as 12, so surrounding spaces are ignored. A missing attribute reads
// 0 or "". GetBounds takes left, top, width and height, here giving (0, 12, 30, 40).
TEST_F(ComponentTest, IntegersAndBounds) {
  auto c = page->NewComponent(ckImage);
  c->SetAttr("left", "abc");
  c->SetAttr("top", " 12 ");
  c->SetWidth(30);
  c->SetHeight(40);
  EXPECT_EQ(c->GetLeft(), 0);
  EXPECT_EQ(c->GetTop(), 12);
  EXPECT_EQ(c->GetAttrInt("missing"), 0);
  EXPECT_EQ(c->GetAttr("missing"), "");
  EXPECT_EQ(c->GetBounds(), QRect(0, 12, 30, 40));
  // An empty value still creates the attribute instead of removing it.
  c->SetAttr("empty", "");
  EXPECT_TRUE(c->GetNode().hasAttribute("empty"));
}

// Without an element, GetNode and SetNode with a null element throw EModelAssertion with fixed
// messages, while GetAttr and GetNodeText return "" and SetNodeText does nothing.
TEST_F(ComponentTest, AssertionsOnMissingElements) {
  TXMLWebComponent c;
  EXPECT_FALSE(c.HasNode());
  try {
    c.GetNode();
    FAIL() << "no exception";
  } catch (const EModelAssertion& e) {
    EXPECT_STREQ(e.what(), "Component is NULL.");
  }
  try {
    c.SetNode(XmlElement());
    FAIL() << "no exception";
  } catch (const EModelAssertion& e) {
    EXPECT_STREQ(e.what(), "Empty Component Node");
  }
  EXPECT_EQ(c.GetAttr("left"), "");
  EXPECT_EQ(c.GetNodeText(), "");
  c.SetNodeText("x");  // nothing to write to
}

TEST_F(ComponentTest, OldContentsMoveIntoChildElementsOnWrite) {
  struct Case {
    QByteArray xml;
    const char* rvf;
    const char* html;
    const char* exportHtml;
  };
  // Case by case: attributes are read when there are no markers; type 15 reads editcode and
  // htmlcode and ignores rvf and html; with markers set the child elements win over the "old"
  // attribute; a marker with no child gives "" and not the attribute.
  const Case cases[] = {
      {"<Component type='2' rvf='UlZG' html='&lt;p&gt;a&lt;/p&gt;' exporthtml='E'/>", "UlZG", "<p>a</p>", "E"},
      {"<Component type='15' editcode='VEFC' htmlcode='&lt;table/&gt;' rvf='no' html='no' exporthtml='T'/>",
       "VEFC", "<table/>", "T"},
      {"<Component type='7' newcode='1' newhtml='1' newexhtml='1' rvf='old'><rvf>NEW</rvf>"
       "<htmlcode>H</htmlcode><exportcode>X</exportcode></Component>",
       "NEW", "H", "X"},
      {"<Component type='2' newcode='1' rvf='old'/>", "", "", ""},  // marker without child
  };
  for (const Case& c : cases) {
    TXMLWebComponent* o = fromXml(c.xml);
    EXPECT_EQ(o->GetRvf(), c.rvf) << c.xml.constData();
    EXPECT_EQ(o->GetHtmlCode(), c.html) << c.xml.constData();
    EXPECT_EQ(o->GetExportHtml(), c.exportHtml) << c.xml.constData();
  }
  TXMLWebComponent* old = fromXml("<Component type='2' html='&lt;p&gt;a&lt;/p&gt;' htmlcode='x'/>");
  // Writing html sets newhtml to "1", clears both the html and the htmlcode attributes, and stores
  // the value in an htmlcode child.
  old->SetHtmlCode("<p>new</p>");
  XmlElement e = old->GetNode();
  EXPECT_EQ(e.attribute("newhtml"), "1");
  EXPECT_EQ(e.attribute("html"), "");
  EXPECT_EQ(e.attribute("htmlcode"), "");
  EXPECT_EQ(e.firstChildElement("htmlcode").text(), "<p>new</p>");
  EXPECT_EQ(old->GetHtmlCode(), "<p>new</p>");
  // A second write reuses the existing child, so exactly one htmlcode element remains.
  old->SetHtmlCode("<p>again</p>");
  EXPECT_EQ(e.childElements("htmlcode").size(), 1);
  // Rvf and export html migrate the same way, each with its own marker (newcode, newexhtml).
  old->SetRvf("R");
  old->SetExportHtml("X");
  EXPECT_EQ(e.attribute("newcode"), "1");
  EXPECT_EQ(e.attribute("newexhtml"), "1");
  EXPECT_EQ(old->GetRvf(), "R");
  EXPECT_EQ(old->GetExportHtml(), "X");

  // A child element left without its marker is written, not hidden behind a
  // second one.
  TXMLWebComponent* stray =
      fromXml("<Component type='2' html='old'><htmlcode>stale</htmlcode><rvf>S</rvf></Component>");
  // Without the newhtml marker the stale child is ignored and the html attribute is read.
  EXPECT_EQ(stray->GetHtmlCode(), "old");
  // Writing reuses the stray child instead of adding another one, and it also clears the old
  // attribute.
  stray->SetHtmlCode("<p>fresh</p>");
  stray->SetRvf("F");
  EXPECT_EQ(stray->GetNode().childElements("htmlcode").size(), 1);
  EXPECT_EQ(stray->GetNode().childElements("rvf").size(), 1);
  EXPECT_EQ(stray->GetHtmlCode(), "<p>fresh</p>");
  EXPECT_EQ(stray->GetRvf(), "F");
  EXPECT_EQ(stray->GetNode().attribute("html"), "");

  TXMLWebComponent* table = fromXml("<Component type='15' editcode='VEFC' rvf='R'/>");
  // For type 15, writing rvf clears both the editcode and the rvf attributes.
  table->SetRvf("NEWDOC");
  EXPECT_EQ(table->GetNode().attribute("editcode"), "");
  EXPECT_EQ(table->GetNode().attribute("rvf"), "");
  EXPECT_EQ(table->GetRvf(), "NEWDOC");
}

// Content written through a placeholder goes to the master's htmlcode child; the placeholder gets
// no child of its own.
TEST_F(ComponentTest, ContentsOfAPlaceholderLiveOnTheMaster) {
  TXMLWebComponent* ph = makeShared("g_text1");
  TXMLWebComponent* master = site.FindGlobalComponent("g_text1");
  ph->SetHtmlCode("<p>shared</p>");
  EXPECT_EQ(master->GetNode().firstChildElement("htmlcode").text(), "<p>shared</p>");
  EXPECT_TRUE(ph->GetNode().firstChildElement("htmlcode").isNull());
  EXPECT_EQ(master->GetHtmlCode(), "<p>shared</p>");
}

TEST_F(ComponentTest, ResizedAndTransformed) {
  struct Case {
    int ow, oh, style, border, w, h;
    bool resized;
  };
  // With borderstyle 1 the expected size is origin plus twice the border: 100x80 with border 2
  // gives 104x84, so 104x84 is unchanged and 100x80 is resized. With style 0 the border is not
  // counted. An origin of 0x0 shown at 0x0 is not resized.
  const Case cases[] = {
      {100, 80, 1, 2, 104, 84, false}, {100, 80, 0, 2, 104, 84, true},
      {100, 80, 0, 2, 100, 80, false}, {100, 80, 1, 2, 100, 80, true},
      {0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    auto o = page->NewComponent(ckImage);
    o->SetAttrInt("originwidth", c.ow);
    o->SetAttrInt("originheight", c.oh);
    o->SetAttrInt("borderstyle", c.style);
    o->SetAttrInt("borderwidth", c.border);
    o->SetWidth(c.w);
    o->SetHeight(c.h);
    EXPECT_EQ(o->IsResized(), c.resized) << c.w << "x" << c.h << " style " << c.style;
  }
  auto o = page->NewComponent(ckImage);
  // A fresh image is not transformed; mirror "1" makes it transformed, and with mirror back at "0"
  // an angle of 90 alone still does.
  EXPECT_FALSE(o->IsTransformed());
  o->SetAttr("mirror", "1");
  EXPECT_TRUE(o->IsTransformed());
  o->SetAttr("mirror", "0");
  o->SetAttr("angle", "90");
  EXPECT_TRUE(o->IsTransformed());
}

// "include" is a comma list. Matching ignores case ("P22" matches "p22") and surrounding double
// quotes, compares whole entries ("p2" does not match "p22"), and never matches an empty id.
// SetIncludeList writes the ids joined by commas.
TEST_F(ComponentTest, IncludeList) {
  auto o = page->NewComponent(ckText);
  EXPECT_FALSE(o->IsIncludedOn("p1"));
  EXPECT_FALSE(o->IsIncludedOn(""));
  o->SetAttr("include", "p1,P22,\"p3\"");
  EXPECT_TRUE(o->IsIncludedOn("p1"));
  EXPECT_TRUE(o->IsIncludedOn("p22"));
  EXPECT_TRUE(o->IsIncludedOn("p3"));
  EXPECT_FALSE(o->IsIncludedOn("p2"));
  o->SetIncludeList({"p1", "p2"});
  EXPECT_EQ(o->GetAttr("include"), "p1,p2");
}

// GetPicture reads the file named by src and caches the outcome, failure included: after
// "missing.png" appears it is still null until src changes. SetPicture overrides the cache, and
// SetPicture(nullptr) brings back the 7x5 picture read from src.
TEST_F(ComponentTest, PictureCacheFollowsSrc) {
  const QString dir = makeTempDir("pictures");
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir + "a.png"));
  QImage blue(7, 5, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(dir + "b.png"));

  auto o = page->NewComponent(ckImage);
  o->SetAttr("src", dir + "missing.png");
  EXPECT_EQ(o->GetPicture(), nullptr);
  ASSERT_TRUE(red.save(dir + "missing.png"));
  EXPECT_EQ(o->GetPicture(), nullptr);  // not retried for the same "src"
  o->SetAttr("src", dir + "a.png");
  ASSERT_NE(o->GetPicture(), nullptr);
  EXPECT_EQ(o->GetPicture()->size(), QSize(4, 3));
  o->SetAttr("src", dir + "b.png");
  ASSERT_NE(o->GetPicture(), nullptr);
  EXPECT_EQ(o->GetPicture()->size(), QSize(7, 5));
  o->SetPicture(std::make_unique<QImage>(2, 2, QImage::Format_RGB32));
  EXPECT_EQ(o->GetPicture()->size(), QSize(2, 2));
  o->SetPicture(nullptr);
  EXPECT_EQ(o->GetPicture()->size(), QSize(7, 5));
}

// Copies of one picture read it once, and a file changed since is read
// again, whatever the copies hold; one that cannot be read says why.
TEST_F(ComponentTest, CopiesOfAPictureShareItsReadingUntilTheFileChanges) {
  const QString dir = makeTempDir("copies");
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir + "p.png"));
  // Two objects with the same src get equal images, and no reason is given for the successful
  // read.
  auto first = page->NewComponent(ckImage);
  auto second = page->NewComponent(ckImage);
  first->SetAttr("src", dir + "p.png");
  second->SetAttr("src", dir + "p.png");
  ASSERT_NE(first->GetPicture(), nullptr);
  ASSERT_NE(second->GetPicture(), nullptr);
  EXPECT_EQ(*second->GetPicture(), *first->GetPicture());
  EXPECT_TRUE(second->GetPictureWhy().isEmpty());
  // Written again (another file in its place, of the same size too).
  QImage blue(4, 3, QImage::Format_RGB32);
  // The replacement has the same 4x3 size, so only a blue pixel at (0,0) shows that the file was
  // read again.
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(dir + "q.png"));
  ASSERT_TRUE(QFile::remove(dir + "p.png"));
  ASSERT_TRUE(QFile::rename(dir + "q.png", dir + "p.png"));
  auto third = page->NewComponent(ckImage);
  third->SetAttr("src", dir + "p.png");
  ASSERT_NE(third->GetPicture(), nullptr);
  EXPECT_EQ(third->GetPicture()->pixel(0, 0), QColor(Qt::blue).rgb());
  // Not a picture at all.
  ASSERT_TRUE(writeFile(dir + "p.png", "not a picture"));
  auto fourth = page->NewComponent(ckImage);
  fourth->SetAttr("src", dir + "p.png");
  EXPECT_EQ(fourth->GetPicture(), nullptr);
  EXPECT_FALSE(fourth->GetPictureWhy().isEmpty());
}

// File, export and download names are checked as they are written. Plain names, an empty filename,
// forward-slash paths, URLs and non-ASCII names are kept. Values with "..", a leading "/", a
// backslash or a line break are replaced.
TEST_F(ComponentTest, PathNamesStayPlain) {
  auto o = page->NewComponent(ckImage);
  struct Case {
    const char* attr;
    const char* value;
    bool kept;
  };
  const Case cases[] = {
      {"filename", "image123", true},     {"filename", "", true},
      {"filename", "../x", false},        {"filename", "a\\b", false},
      {"exportfilename", "pic.gif", true}, {"exportfilename", "..", false},
      {"exportfilename", "images/pic.gif", true},
      {"exportfilename", "http://example.com/a.swf", true},
      {"exportfilename", "images/../../etc/passwd", false},
      {"exportfilename", "/etc/passwd", false},
      {"dlfilename", "files/g.zip", true}, {"dlfilename", "g.zip", true},
      {"dlfilename", "files\\g.zip", false},
      {"exportfilename", "images/a\nb.gif", false}, {"dlfilename", "files/x\r\nDELE g.zip", false},
      {"exportfilename", "images/caf\u00e9 (2).gif", true},
  };
  for (const Case& c : cases) {
    o->SetAttr(c.attr, c.value);
    if (c.kept) {
      EXPECT_EQ(o->GetAttr(c.attr), c.value) << c.attr << " " << c.value;
    } else {
      // Only properties of the replacement are checked: it differs from the input, has no "..",
      // leading slash or backslash, and a replaced filename starts with "image".
      const QString v = o->GetAttr(c.attr);
      EXPECT_NE(v, c.value);
      EXPECT_FALSE(v.contains("..") || v.startsWith('/') || v.contains('\\')) << v.toStdString();
      if (QString(c.attr) == "filename") {
        EXPECT_TRUE(v.startsWith("image")) << v.toStdString();
      }
    }
  }
}

// Assign gives a detached clone of the element with equal XML but a different node; the master
// link and the files-changed flag are not carried over. Assign(nullptr) keeps the element already
// there.
TEST_F(ComponentTest, AssignClonesTheElementOnly) {
  TXMLWebComponent* ph = makeShared("g_image1");
  ph->SetFilesChanged(true);
  TXMLWebComponent copy;
  copy.Assign(ph);
  EXPECT_TRUE(copy.HasNode());
  EXPECT_NE(copy.GetNode(), ph->GetNode());
  EXPECT_EQ(copy.GetNode().toXml(), ph->GetNode().toXml());
  EXPECT_EQ(copy.GetMaster(), nullptr);
  EXPECT_FALSE(copy.GetFilesChanged());
  EXPECT_FALSE(copy.GetNode().isAttached());
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.HasNode());
}

}  // namespace
