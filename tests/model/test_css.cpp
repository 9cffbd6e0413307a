// Link styles: states, rules and the style block, equality, copying.

#include "model/ModelAssert.h"
#include "model/ModelTestUtil.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebSite.h"

using namespace tavolin;

namespace {

// Fixture that works on the css style list of a fresh site.
class CssTest : public tavolin::test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    site.NewSite();
    css = site.GetCssStyle();
  }
  TXMLWebCssObject* addStyle(const QString& name) {
    // NewItem builds a style that is not yet in the list; Add takes ownership and returns its
    // index.
    auto s = css->NewItem();
    s->SetCssName(name);
    return css->GetItem(css->Add(std::move(s)));
  }
  static TCssFontInfo font(const QString& name, int size, TColor color, TColor bg,
                           const QString& letters) {
    TCssFontInfo f;
    f.FontName = name;
    f.Size = size;
    f.FontColor = color;
    f.BgColor = bg;
    f.FontStyle = letters;
    return f;
  }
  TXMLWebSite site;
  TXMLWebCssStyle* css = nullptr;
};

// After Add, the style's element sits under the list's element and holds four state children in
// the order link, hover, active, visited.
TEST_F(CssTest, NewStyleHasFourStatesInOrder) {
  TXMLWebCssObject* s = addStyle("big");
  QStringList tags;
  for (const XmlElement& e : s->GetNode().childElements()) tags << e.tagName();
  EXPECT_EQ(tags, QStringList({"link", "hover", "active", "visited"}));
  EXPECT_EQ(s->GetNode().parentElement(), css->GetNode());
}

TEST_F(CssTest, RulesOfOneStyle) {
  struct Case {
    const char* name;
    int state;
    TCssFontInfo info;
    const char* rules;
  };
  // Style letters become decorations printed in the fixed order none, underline, line-through,
  // overline, blink, whatever the order of the letters ("BLTUN"). Colors are written with their
  // bytes reversed: 0x0000FF gives #FF0000. An empty name gives "a:state", and a state with
  // nothing set gives "".
  const Case cases[] = {
      {"big", csLink, font("Arial", 12, clNone, clNone, ""), "a.big:link{font-family:Arial;font-size:12px;}\r\n"},
      {"big", csHover, font("", 0, clNone, clNone, "U"), "a.big:hover{text-decoration: underline;}\r\n"},
      {"", csVisited, font("", 0, 0x0000FF, clNone, ""), "a:visited{color:#FF0000;}\r\n"},
      {"x", csActive, font("", 0, clNone, 0xFF0000, "UL"), "a.x:active{background:#0000FF;text-decoration: underline overline;}\r\n"},
      {"x", csLink, font("", 0, clNone, clNone, "BLTUN"), "a.x:link{text-decoration: none underline line-through overline blink;}\r\n"},
      {"x", csLink, font("", 0, clNone, clNone, ""), ""},
  };
  for (const Case& c : cases) {
    // Each case uses its own site so that no style from an earlier case remains.
    TXMLWebSite s;
    s.NewSite();
    auto style = s.GetCssStyle()->NewItem();
    style->SetCssName(c.name);
    style->SetStateFont(c.state, c.info);
    EXPECT_EQ(style->GetCssText(), c.rules) << c.rules;
  }
}

TEST_F(CssTest, StatesInRuleOrderAndStyleBlock) {
  EXPECT_EQ(site.GetCssText(), "");
  TXMLWebCssObject* big = addStyle("big");
  // No block is written for an empty list, nor for a style with no state set.
  EXPECT_EQ(site.GetCssText(), "");  // no state set: no block at all
  big->SetStateFont(csHover, font("", 0, clNone, clNone, "U"));
  big->SetStateFont(csLink, font("Arial", 12, clNone, clNone, ""));
  big->SetStateFont(csActive, font("", 9, clNone, clNone, ""));
  big->SetStateFont(csVisited, font("", 8, clNone, clNone, ""));
  // Rules come out in the order link, visited, hover, active, whatever order the states were set
  // in, wrapped in one style block with CRLF line ends.
  EXPECT_EQ(site.GetCssText(),
            "<style type=\"text/css\">\r\n"
            "a.big:link{font-family:Arial;font-size:12px;}\r\n"
            "a.big:visited{font-size:8px;}\r\n"
            "a.big:hover{text-decoration: underline;}\r\n"
            "a.big:active{font-size:9px;}\r\n"
            "</style>\r\n");
}

TEST_F(CssTest, ReadingAStateBackAndMissingStates) {
  TXMLWebCssObject* s = addStyle("s");
  const TCssFontInfo in = font("Times New Roman", 14, 0x123456, 0xABCDEF, "UT");
  s->SetStateFont(csActive, in);
  // Colors are stored with reversed byte order, 0x123456 as "#563412", and GetStateFont returns
  // every field unchanged and 1 when the state is found.
  EXPECT_EQ(s->GetNode().firstChildElement("active").attribute("fontcolor"), "#563412");
  TCssFontInfo out;
  EXPECT_EQ(s->GetStateFont(csActive, out), 1);
  EXPECT_EQ(out.FontName, in.FontName);
  EXPECT_EQ(out.Size, 14);
  EXPECT_EQ(out.FontColor, in.FontColor);
  EXPECT_EQ(out.BgColor, in.BgColor);
  EXPECT_EQ(out.FontStyle, "UT");
  // A missing state element leaves the record as it was passed.
  s->GetNode().firstChildElement("hover").remove();
  TCssFontInfo kept = font("Keep", 3, clNone, clNone, "N");
  s->GetStateFont(csHover, kept);
  EXPECT_EQ(kept.FontName, "Keep");
  s->SetStateFont(csHover, in);  // nothing to write to
  EXPECT_TRUE(s->GetNode().firstChildElement("hover").isNull());
  ClearCssFontInfo(kept);
  EXPECT_EQ(kept.Size, 0);
  EXPECT_EQ(kept.FontColor, clNone);
  EXPECT_TRUE(kept.FontName.isEmpty());
}

TEST_F(CssTest, Equality) {
  TXMLWebCssObject* a = addStyle("one");
  TXMLWebCssObject* b = addStyle("two");
  // SameAs compares the state fonts only; each case changes one field on one side and then matches
  // it on the other. Font names compare case-sensitively ("arial" vs "Arial").
  EXPECT_TRUE(a->SameAs(b));  // names are not compared
  EXPECT_FALSE(a->SameAs(nullptr));
  struct Case {
    int state;
    TCssFontInfo info;
  };
  const Case cases[] = {
      {csLink, font("Arial", 0, clNone, clNone, "")},
      {csVisited, font("", 1, clNone, clNone, "")},
      {csActive, font("", 0, 0xFF, clNone, "")},
      {csHover, font("", 0, clNone, 0xFF, "")},
      {csHover, font("", 0, clNone, clNone, "u")},  // letters are case-sensitive
  };
  for (const Case& c : cases) {
    b->SetStateFont(c.state, c.info);
    EXPECT_FALSE(a->SameAs(b)) << c.state;
    a->SetStateFont(c.state, c.info);
    EXPECT_TRUE(a->SameAs(b)) << c.state;
  }
  b->SetStateFont(csLink, font("arial", 0, clNone, clNone, ""));
  EXPECT_FALSE(a->SameAs(b));
}

TEST_F(CssTest, ListOperations) {
  addStyle("Alpha");
  TXMLWebCssObject* beta = addStyle("beta");
  // FindByName ignores case. Remove returns the index it removed and drops the element from the
  // list element too, and a null argument gives -1 for both Remove and Add.
  EXPECT_EQ(css->FindByName("ALPHA"), css->GetItem(0));
  EXPECT_EQ(css->FindByName("gamma"), nullptr);
  EXPECT_EQ(css->Remove(beta), 1);
  EXPECT_EQ(css->GetCount(), 1);
  EXPECT_EQ(css->GetNode().childElementCount(), 1);
  EXPECT_EQ(css->Remove(nullptr), -1);
  EXPECT_EQ(css->Add(nullptr), -1);
  try {
    css->GetItem(1);
    FAIL() << "no exception";
  } catch (const EModelAssertion& e) {
    EXPECT_STREQ(e.what(), "Invalid Css Index");
  }
}

TEST_F(CssTest, Assertions) {
  TXMLWebCssObject s;
  TCssFontInfo f;
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { s.GetNode(); }, "Css Object is NULL."},
      {[&] { s.SetNode(XmlElement()); }, "Null Css Node"},
      {[&] { s.GetStateFont(0, f); }, "CssObject is NULL."},
      {[&] { s.SetStateFont(0, f); }, "CssObject is NULL."},
      {[&] { TXMLWebCssObject::CreateNew(XmlElement()); }, "TVL File Is NULL"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EModelAssertion& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(CssTest, AssignReplacesTheCssElement) {
  TXMLWebSite other;
  other.NewSite();
  auto s = other.GetCssStyle()->NewItem();
  s->SetCssName("theirs");
  s->SetStateFont(csLink, font("Verdana", 0, clNone, clNone, ""));
  other.GetCssStyle()->Add(std::move(s));
  addStyle("mine");
  // Assign replaces the whole list with a copy of the other site's: one css element under the
  // root, owned by this document, with no link to the source. A source with no element changes
  // nothing.
  css->Assign(other.GetCssStyle());
  ASSERT_EQ(css->GetCount(), 1);
  EXPECT_EQ(css->GetItem(0)->GetCssName(), "theirs");
  EXPECT_EQ(site.GetRoot().childElements("css").size(), 1);
  EXPECT_EQ(site.GetRoot().firstChildElement("css"), css->GetNode());
  EXPECT_EQ(css->GetNode().ownerDocument(), site.GetDocument());
  // Independent of the source afterwards.
  other.GetCssStyle()->GetItem(0)->SetCssName("changed");
  EXPECT_EQ(css->GetItem(0)->GetCssName(), "theirs");
  // A source without element changes nothing.
  TXMLWebCssStyle empty;
  css->Assign(&empty);
  EXPECT_EQ(css->GetCount(), 1);
}

TEST_F(CssTest, ForeignNamesAndFontsStayInsideTheirRule) {
  // Names made by the program's own dialog are written as they are.
  for (const char* ok : {"a", "_x", "style2", "nav-bar", "\xc3\x9c" "ber"}) {
    EXPECT_TRUE(IsCssIdentifier(QString::fromUtf8(ok))) << ok;
    EXPECT_EQ(CssClassName(QString::fromUtf8(ok)), QString::fromUtf8(ok)) << ok;
  }
  EXPECT_EQ(CssClassName(""), "");
  // Characters outside an identifier are dropped, a leading digit gets "_", and a name with
  // nothing left becomes "style".
  EXPECT_EQ(CssClassName("x{}</style>"), "xstyle");
  EXPECT_EQ(CssClassName("9lives"), "_9lives");
  EXPECT_EQ(CssClassName("{}"), "style");
  EXPECT_EQ(CssClassName("a b"), "ab");

  struct Case {
    const char* font;
    const char* family;
  };
  // Plain names and comma lists stay as they are. Otherwise each name is double-quoted, with
  // single quotes removed, quotes and backslashes escaped, and "<", ">" and a newline written as
  // CSS hex escapes (\3c, \3e, \a) each followed by a space.
  const Case fonts[] = {
      {"Arial", "Arial"},
      {"Times New Roman", "Times New Roman"},
      {"Arial, Helvetica", "Arial, Helvetica"},
      {"Arial;}", "\"Arial;}\""},
      {"'Comic Sans MS', x</style>", "\"Comic Sans MS\",\"x\\3c /style\\3e \""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nbreak", "\"line\\a break\""},
  };
  for (const Case& c : fonts) EXPECT_EQ(CssFontFamily(QString::fromUtf8(c.font)), c.family) << c.font;

  // End to end, the class name is reduced to letters, the font is quoted and escaped, and only the
  // "U" of the style letters takes effect; the site block has no "<script" and a single
  // "</style>".
  TXMLWebCssObject* s = addStyle("x{}</style><script>alert(1)</script>");
  s->SetStateFont(csLink, font("Arial;}</style><script>alert(2)</script>", 12, 0x0000FF, clNone, "U;}</style>"));
  const QString text = s->GetCssText();
  EXPECT_EQ(text,
            "a.xstylescriptalert1script:link{font-family:\"Arial;}\\3c /style\\3e \\3c script\\3e alert(2)\\3c "
            "/script\\3e \";font-size:12px;color:#FF0000;text-decoration: underline;}\r\n");
  EXPECT_FALSE(site.GetCssText().contains("<script")) << site.GetCssText().toStdString();
  EXPECT_EQ(site.GetCssText().count("</style>"), 1);
}

}  // namespace
