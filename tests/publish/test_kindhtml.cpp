// Object HTML of navigation bars, rollovers and JavaScript objects: one table
// of object -> fragment cases per kind, then the placeholder rules of scripts.
#include "publish/KindHtmlTestUtil.h"

namespace tavolin::test {
namespace {

const QString CRLF = QStringLiteral("\r\n");

// One row of a fragment table: a label shown in failure traces, the object kind, its attributes,
// the publishing flag handed to ComponentToHtml, and the exact fragment expected.
struct KindCase {
  const char* name;
  int kind;
  Attrs attrs;
  bool publishing;
  QString expected;
};

// Fixture over KindHtmlTest's page_ and add; check runs a whole table of cases on that one page.
class KindFragmentTest : public KindHtmlTest {
 protected:
  void check(const QList<KindCase>& cases) {
    for (const KindCase& k : cases) {
      SCOPED_TRACE(k.name);
      while (page_->GetComponentCount() > 0) page_->RemoveComponent(page_->GetComponent(0));
      TXMLWebComponent* c = add(k.kind, k.attrs);
      // The comparison is of whole strings, so line ends, spaces and attribute order all count.
      EXPECT_EQ(ComponentToHtml(c, k.publishing), k.expected);
    }
  }
};

// Expected markup of one navigation button. Its div is "o1"+index+"d", its picture is named
// "o1"+index, the over picture is base+index+"a.gif" and the normal one base+index+"i.gif".
// navButton(1, 95, 20, "images/nav1", ...) gives div o11d with images/nav11a.gif and
// images/nav11i.gif. link is pasted as given into the anchor, and alt must arrive already escaped.
QString navButton(int index, int left, int top, const QString& base, const QString& link,
                  const QString& alt, bool sound = false) {
  const QString n = QString::number(index);
  return "<div id=\"o1" + n + "d\" style=\"position:absolute; left:" + QString::number(left) +
         "px; top:" + QString::number(top) + "px; z-index:3\">" +
         "<a onMouseOut=\"MM_swapImgRestore()\" onMouseOver=\"MM_swapImage('o1" + n + "','','" + base + n +
         "a.gif',1)" + (sound ? ";jsPlay('o1sound')" : "") + "\"" + link + "><img name=\"o1" + n +
         "\" onLoad=\"MM_preloadImages('" + base + n + "a.gif')\" alt=\"" + alt + "\" border=0 src=\"" + base +
         n + "i.gif\"></a></div>\r\n";
}

TEST_F(KindFragmentTest, NavigationBars) {
  // The embed both sound cases end with; unlike the rollover's embed it has no closing tag.
  const QString embed =
      "<embed name=\"o1sound\" src=\"images/s.wav\" TYPE=\"application/x-mplayer2\" autostart=\"false\" "
      "mastersound hidden=\"true\" volume=100 width=0 height=0>\r\n";
  check({
      {"horizontal: buttons side by side, page link with target, second without link", ckNavBar,
       {{"navcount", "2"}, {"navwidth", "80"}, {"navheight", "30"}, {"navspace", "5"},
        {"exportfilename", "images/nav1"}, {"navurl0", "page://p2"}, {"navtarget0", "_top"},
        {"alt", "Go \"home\""}},
       true,
       navButton(0, 10, 20, "images/nav1", " href=\"second.html\" target=\"_top\"", "Go &quot;home&quot;") +
           navButton(1, 95, 20, "images/nav1", " href=\"#\"", "Go &quot;home&quot;")},
      {"vertical with a mouse-over sound", ckNavBar,
       {{"navstyle", "1"}, {"navcount", "2"}, {"navwidth", "80"}, {"navheight", "30"}, {"navspace", "5"},
        {"exportfilename", "images/nav1"}, {"mouseoversound", "/snd/s.wav"}, {"exportsound", "images/s.wav"}},
       true,
       navButton(0, 10, 20, "images/nav1", " href=\"#\"", "", true) +
           navButton(1, 10, 55, "images/nav1", " href=\"#\"", "", true) + embed},
      {"no buttons but a sound: only the sound", ckNavBar,
       {{"mouseoversound", "/snd/s.wav"}, {"exportsound", "images/s.wav"}}, true, embed},
      {"no buttons and no sound: nothing, not even code before", ckNavBar, {{"codebefore", "<!--x-->"}}, true, ""},
      {"preview: the rendered buttons' prefix as a file address", ckNavBar,
       {{"navcount", "1"}, {"preview", "/tmp/work dir/Nav5"}}, false,
       navButton(0, 10, 20, "file:///tmp/work%20dir/Nav5", " href=\"#\"", "")},
      {"download link uses its published name", ckNavBar,
       {{"navcount", "1"}, {"exportfilename", "images/n"}, {"navurl0", "download:///d/a.pdf"},
        {"navdl0", "files/a.pdf"}},
       true, navButton(0, 10, 20, "images/n", " href=\"files/a.pdf\"", "")},
  });
}

TEST_F(KindFragmentTest, RolloverImages) {
  // The opening every rollover fragment shares, ending just before the over picture's name.
  const QString start = box() + "\">\r\n<a onMouseOut=\"MM_swapImgRestore()\" onMouseOver=\"MM_swapImage('o1','','";
  // The closing part; alt "x<y" is escaped into both alt and title.
  const QString img = "<img name=\"o1\" onLoad=\"MM_preloadImages('images/b.png')\" width=200 height=100 alt=\"x&lt;y\" "
                      "title=\"x&lt;y\" border=0 src=\"images/a.png\">\r\n</a></div>\r\n";
  const Attrs base = {{"exportfilename", "images/a.png"}, {"exportfilename2", "images/b.png"},
                      {"width", "200"}, {"height", "100"}, {"alt", "x<y"}};
  // linked and sound each copy base and add their own pairs.
  Attrs linked = base;
  linked << qMakePair(QString("linkurl"), QString("http://e.com/?a=1&b=2"))
         << qMakePair(QString("linktitle"), QString("T")) << qMakePair(QString("linktype"), QString("_blank"));
  Attrs sound = base;
  sound << qMakePair(QString("mouseoversound"), QString("/s/ding.wav"))
        << qMakePair(QString("exportsound"), QString("images/ding.wav"));
  // The "&" of the link address is written as &amp;. A sound adds jsPlay to the mouse-over and an
  // embed closed with </embed>.
  check({
      {"with a link: escaped address, title and target", ckRollImage, linked, true,
       start + "images/b.png',1)\" href=\"http://e.com/?a=1&amp;b=2\" title=\"T\" target=\"_blank\">\r\n" + img},
      {"without a link: #", ckRollImage, base, true, start + "images/b.png',1)\" href=\"#\">\r\n" + img},
      {"with a sound: played on mouse-over, embed closed", ckRollImage, sound, true,
       start + "images/b.png',1);jsPlay('o1sound')\" href=\"#\">\r\n" + img +
           "<embed name=\"o1sound\" src=\"images/ding.wav\" autostart=\"false\" mastersound hidden=\"true\" "
           "volume=100 width=0 height=0></embed>\r\n"},
  });
}

// Each case sets the jspaser value whose rules it tests. Font placeholders match in any case; a
// quote in the font name becomes &quot;, and a size like "3 onclick=x" keeps only "3". Text inside
// a script string escapes its quote, <, >, double quote and & as \x27, \x3C, \x3E, \x22 and \x26.
TEST_F(KindFragmentTest, JavaScriptObjects) {
  // Expected opening of the container written when usediv is 1, with top and left as plain
  // numbers.
  const QString div = "<div style=\"position:absolute; top:20; left:10; z-index:3";
  // A picture parameter is replaced at each occurrence, and its link goes only into the first
  // href="#". In the scroller, the quoted title "Y, y" stays one title despite its comma. The
  // single link and target apply to the first picture only. Subfolder "images" and "images/" both
  // give images/x.png.
  check({
      {"fonts: placeholders found without regard to case, name escaped", ckJavaScript,
       {{"jspaser", "1"}, {"script", "<font %FontName% %fontsize% %FONTCOLOR%>x</font>"},
        {"jsfontname", "Ar\"ial"}, {"jsfontsize", "3"}, {"jsfontcolor", "#FF0000"}},
       true, "<font face=\"Ar&quot;ial\" size=3 color=#FF0000>x</font>"},
      {"fonts: empty settings leave nothing", ckJavaScript,
       {{"jspaser", "1"}, {"script", "<font %fontname%%fontsize%%fontcolor%>"}}, true, "<font >"},
      {"text: the typed text stays inside its script string", ckJavaScript,
       {{"jspaser", "1"}, {"script", "<script>t='%text%';</script>"}, {"paramname", "%text%"},
        {"paramdata", "it's </script>\"&"}},
       true, "<script>t='it\\x27s \\x3C/script\\x3E\\x22\\x26';</script>"},
      {"fonts: an unquoted size cannot add attributes", ckJavaScript,
       {{"jspaser", "1"}, {"script", "<font %fontsize%>"}, {"jsfontsize", "3 onclick=x"}}, true, "<font size=3>"},
      {"one picture: the parameter becomes its published name", ckJavaScript,
       {{"jspaser", "2"}, {"script", "<img src=\"$P$\"><img src=\"$P$\">"}, {"paramname", "$P$"},
        {"exportfilename", "images/js1.gif"}},
       true, "<img src=\"images/js1.gif\"><img src=\"images/js1.gif\">"},
      {"no parameter name: the script as it is", ckJavaScript,
       {{"jspaser", "2"}, {"script", "<b>$P$</b>"}, {"exportfilename", "images/js1.gif"}}, true, "<b>$P$</b>"},
      {"other kinds: parameter data fills the parameter", ckJavaScript,
       {{"jspaser", "0"}, {"script", "var a = [PARAM];"}, {"paramname", "[PARAM]"}, {"paramdata", "1,2"}}, true,
       "var a = 1,2;"},
      {"picture with size and link into the first \"#\"", ckJavaScript,
       {{"jspaser", "4"}, {"script", "<a href=\"#\"><img src=\"$P$\"></a><a href=\"#\">"}, {"paramname", "$P$"},
        {"exportfilename", "images/j.gif"}, {"width", "200"}, {"height", "100"}, {"linkurl", "page://p2"},
        {"linktype", "_self"}, {"linktitle", "Next & last"}},
       true,
       "<a href=\"second.html\" target=\"_self\" title=\"Next &amp; last\"><img src=\"images/j.gif\" width=\"200\" "
       "height=\"100\"></a><a href=\"#\">"},
      {"highlight mode with an empty second script in a container", ckJavaScript,
       {{"jspaser", "4"}, {"script", "first"}, {"highlightmode", "1"}, {"usediv", "1"}}, true,
       div + "\">\r\n\r\n</div>"},
      {"container with a background", ckJavaScript, {{"script", "X"}, {"usediv", "1"}, {"bgcolor", "#FFFFFF"}},
       true, div + "; background-color:#FFFFFF\">\r\nX\r\n</div>"},
      {"scroller across: script for direction 3, pictures side by side", ckJavaScript,
       {{"jspaser", "5"}, {"direction", "3"}, {"script", "wrong"},
        {"script4", "<div id=\"#id#\" h=\"#tdheight#\">#content#</div>"}, {"subfolder", "images"},
        {"files", "/a/x.png,/a/y.png,/a/z.png"}, {"links", "http://l"}, {"titles", "X,\"Y, y\",Z"},
        {"targets", "_blank"}},
       true,
       box() + "\">\r\n<div id=\"o1\" h=\"100\"><a href=\"http://l\" target=\"_blank\"><img border=\"0\" "
               "src=\"images/x.png\" alt=\"X\" title=\"X\" hspace=\"5\"></a><img border=\"0\" src=\"images/y.png\" "
               "alt=\"Y, y\" title=\"Y, y\" hspace=\"5\"><img border=\"0\" src=\"images/z.png\" alt=\"Z\" "
               "title=\"Z\" hspace=\"5\"></div></div>"},
      {"scroller upward: line breaks between pictures only", ckJavaScript,
       {{"jspaser", "5"}, {"script", "S #content#"}, {"subfolder", "images/"}, {"files", "/a/x.png,/a/y.png"}},
       true,
       box() + "\">\r\nS <img border=\"0\" src=\"images/x.png\" alt=\"\" title=\"\" vspace=\"5\"><br>\r\n"
               "<img border=\"0\" src=\"images/y.png\" alt=\"\" title=\"\" vspace=\"5\"><br></div>"},
      {"scroller without files: empty content", ckJavaScript, {{"jspaser", "5"}, {"script", "[#content#]"}}, true,
       box() + "\">\r\n[]</div>"},
  });
}

// The colour kind fills "%s" with the seven colours; any other count leaves
// the script as written instead of failing.
TEST_F(KindFragmentTest, ColourScriptsFillOnlyMatchingPatterns) {
  // color1 to color7 are #000001 to #000007, so each filled placeholder shows which colour went
  // where.
  Attrs colours = {{"jspaser", "3"}};
  for (int i = 1; i <= 7; ++i) colours << qMakePair(QString("color%1").arg(i), QString("#00000%1").arg(i));
  // with adds the script and, optionally, one more pair after the colours; the last case uses it
  // to give color1 a second value, which the expected output shows being used.
  const auto with = [&](const QString& script, const QString& extraName = {}, const QString& extra = {}) {
    Attrs a = colours;
    a << qMakePair(QString("script"), script);
    if (!extraName.isEmpty()) a << qMakePair(extraName, extra);
    return a;
  };
  // Exactly seven "%s" placeholders.
  const QString seven = "a=%s;b=%s;c=%s;d=%s;e=%s;f=%s;g=%s;";
  // Only a script with exactly seven placeholders is filled, and only then does "%%" become "%";
  // %d and a lone % stay. With six or eight nothing changes, %% included. A colour keeps only its
  // letters and digits: "red\";alert(1)//" becomes redalert1.
  check({
      {"seven placeholders, %% and other % signs", ckJavaScript, with(seven + "w=100%%;x=%d;y=50%"), true,
       "a=#000001;b=#000002;c=#000003;d=#000004;e=#000005;f=#000006;g=#000007;w=100%;x=%d;y=50%"},
      {"six placeholders: unchanged", ckJavaScript, with("%s%s%s%s%s%s w=100%%"), true, "%s%s%s%s%s%s w=100%%"},
      {"eight placeholders: unchanged", ckJavaScript, with(seven + "%s"), true, seven + "%s"},
      {"%%s is a percent sign and an s, not a placeholder", ckJavaScript, with(seven + "%%s"), true,
       "a=#000001;b=#000002;c=#000003;d=#000004;e=#000005;f=#000006;g=#000007;%s"},
      {"a colour cannot break out of its string", ckJavaScript, with(seven, "color1", "red\";alert(1)//"), true,
       "a=redalert1;b=#000002;c=#000003;d=#000004;e=#000005;f=#000006;g=#000007;"},
  });
}

// The rollover script swaps the pictures the fragments name, although a
// rollover's container carries the picture's name as its id, and another
// object's id may equal a button's name.
TEST_F(KindFragmentTest, RolloverScriptSwapsThePicturesOfTheFragments) {
  // A missing node fails the test rather than skipping it.
  ASSERT_TRUE(have("node")) << "node is not installed";
  // before is markup of other objects placed ahead of the fragment; expected is the runner's whole
  // output.
  struct SwapCase {
    const char* name;
    int kind;
    Attrs attrs;
    QString before;  // other objects of the page, written first
    QString expected;
  };
  // The navigation case puts a div with id "o10" first, the same as the first button's picture
  // name. The expected output still shows picture o10 swapped to images/n0a.gif and then back to
  // images/n0i.gif.
  const QList<SwapCase> cases = {
      {"rollover image", ckRollImage, {{"exportfilename", "images/a.png"}, {"exportfilename2", "images/b.png"}}, "",
       "o1=images/b.png\no1=images/a.png\n"},
      {"navigation bar beside an object named like its first button", ckNavBar,
       {{"navcount", "2"}, {"exportfilename", "images/n"}}, "<div id=\"o10\"><img src=\"x.png\"></div>\r\n",
       "o10=images/n0a.gif o11=images/n1i.gif\no10=images/n0i.gif o11=images/n1i.gif\n"},
  };
  const QString dir = makeTempDir("swap");
  for (const SwapCase& k : cases) {
    SCOPED_TRACE(k.name);
    while (page_->GetComponentCount() > 0) page_->RemoveComponent(page_->GetComponent(0));
    // One fragment file in a fresh temporary folder, rewritten for each case.
    const QString fragment = dir + "fragment.html";
    ASSERT_TRUE(writeFile(fragment, (k.before + ComponentToHtml(add(k.kind, k.attrs), true)).toUtf8()));
    QString out;
    // The runner gets the rollover script from the component folder and the fragment; it must exit
    // with 0, and its output is compared whole.
    ASSERT_EQ(run("node", {fixturePath("kinds/run_rollover.js"), ComponentFolder + "JavaScripts/rollimg.js", fragment},
                  &out),
              0)
        << out.toStdString();
    EXPECT_EQ(out.toStdString(), k.expected.toStdString());
  }
}

// With publishing off, a rollover points at its preview files by file address when they exist, and
// at the plain path when they don't.
TEST_F(KindFragmentTest, PreviewUsesFileAddressesOfExistingFiles) {
  const QString dir = makeTempDir(QStringLiteral("roll"));
  makePicture(dir + "a b.png", 4, 4, Qt::red);
  makePicture(dir + "o'ver.png", 4, 4, Qt::blue);
  TXMLWebComponent* c = add(ckRollImage, {{"previewfile", dir + "a b.png"}, {"preloadpreviewfile", dir + "o'ver.png"},
                                          {"exportfilename", "images/a.png"}});
  const QString h = ComponentToHtml(c, false);
  // fileUrl gives the expected file address of "a b.png", space included.
  EXPECT_TRUE(h.contains("src=\"" + fileUrl(dir + "a b.png") + "\"")) << h.toStdString();
  // The quote of the file name is escaped for the script string.
  const QString call = "MM_swapImage('o1','','";
  const qsizetype at = h.indexOf(call);
  ASSERT_GE(at, 0) << h.toStdString();
  // Cuts the over picture's address out of the swap call, from the end of the call's opening text
  // to the next "',1)".
  const QString over = h.mid(at + call.size(), h.indexOf("',1)", at) - at - call.size());
  // The address must be a file address ending in ver.png, with the name's apostrophe escaped so
  // that no quote character survives in it.
  EXPECT_TRUE(over.startsWith("file:///") && over.endsWith("ver.png")) << over.toStdString();
  EXPECT_FALSE(over.contains('\'') || over.contains('"')) << over.toStdString();
  // The preview never uses the published name.
  EXPECT_FALSE(h.contains("images/a.png"));
  // A missing file keeps its plain path.
  c->SetAttr("previewfile", "/nowhere/pic.png");
  EXPECT_TRUE(ComponentToHtml(c, false).contains("src=\"/nowhere/pic.png\""));
}

TEST_F(KindFragmentTest, ScriptValuesAreEscapedForTheirPlace) {
  // An id with a quote must not end the script string nor the attribute.
  TXMLWebComponent* c =
      add(ckRollImage, {{"exportfilename", "images/a.png"}, {"exportfilename2", "images/b.png"}}, "r'1\"x");
  const QString h = ComponentToHtml(c, true);
  // In the script string the quotes become \x27 and \x22; in the name attribute they become &#39;
  // and &quot;.
  EXPECT_TRUE(h.contains("MM_swapImage('r\\x271\\x22x','','images/b.png',1)")) << h.toStdString();
  EXPECT_TRUE(h.contains("<img name=\"r&#39;1&quot;x\"")) << h.toStdString();
}

}  // namespace
}  // namespace tavolin::test
