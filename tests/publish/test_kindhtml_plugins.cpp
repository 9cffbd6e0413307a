// Object HTML of Flash movies, video players, media files, slide shows and
// inline frames, with and without the ActiveX-activation layer.
#include <QXmlStreamReader>
#include <QFile>

#include "model/gwGlobal.h"
#include "publish/KindHtmlTestUtil.h"

namespace tavolin::test {
namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString CAB = QStringLiteral("https://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab");
const QString GETFLASH = QStringLiteral("https://www.adobe.com/go/getflashplayer");

QString param(const QString& n, const QString& v) { return "<param name=\"" + n + "\" value=\"" + v + "\">\r\n"; }

class PluginHtmlTest : public KindHtmlTest {};

// The activation layer writes the movie twice: once as a script call to AC_RunFlashContent with
// name/value pairs, and once in a noscript block as an outer object with a class id holding an
// inner object that sits behind conditional comments.
TEST_F(PluginHtmlTest, FlashMovieWithActivationLayer) {
  // Attribute codes are translated: autoplay "1" becomes "true", loop "0" becomes "false" and
  // wmode "2" becomes "transparent". The flashvars value holds both an ampersand and a double
  // quote, so that both kinds of escaping show up.
  TXMLWebComponent* c = add(ckFlash, {{"exportfilename", "images/m.swf"}, {"width", "200"}, {"height", "100"},
                                      {"autoplay", "1"}, {"loop", "0"}, {"wmode", "2"}, {"flashvars", "a=1&b=\"2\""}});
  // The same flashvars text is escaped two ways. Inside the script string & and " become \x26 and
  // \x22, while in param values they become &amp; and &quot;. The outer object lists loop, wmode,
  // autoplay but the script lists autoplay, loop, wmode, and since the comparison below is exact,
  // any reordering fails.
  const QString expected =
      box() + "\">\r\n<script type=\"text/javascript\">\r\nAC_RunFlashContent(\"id\",\"o1\",\"width\",\"200\","
              "\"height\",\"100\",\"quality\",\"high\",\"autoplay\",\"true\",\"loop\",\"false\",\"wmode\","
              "\"transparent\",\"FlashVars\",\"a=1\\x26b=\\x222\\x22\",\"codebase\",\"" + CAB + "\",\"pluginspage\",\"" +
      GETFLASH + "\",\"src\",\"images/m.swf\");\r\n</script>\r\n<noscript>\r\n" +
      "<object classid=\"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000\" codebase=\"" + CAB +
      "\" width=200 height=100>\r\n" + param("movie", "images/m.swf") + param("quality", "high") +
      param("loop", "false") + param("wmode", "transparent") + param("autoplay", "true") +
      param("FlashVars", "a=1&amp;b=&quot;2&quot;") + "<!--[if !IE]>-->\r\n" +
      "<object data=\"images/m.swf\" width=\"200\" height=\"100\" type=\"application/x-shockwave-flash\">\r\n" +
      param("pluginurl", GETFLASH) + param("quality", "high") + param("loop", "false") +
      param("wmode", "transparent") + param("autoplay", "true") + param("FlashVars", "a=1&amp;b=&quot;2&quot;") +
      "</object>\r\n<!--<![endif]-->\r\n</object>\r\n</noscript>\r\n</div>\r\n";
  // The second argument chooses publishing; elsewhere in this file false gives preview output with
  // file addresses.
  EXPECT_EQ(ComponentToHtml(c, true), expected);
}

TEST_F(PluginHtmlTest, FlashWithoutActivationIsTheTwoObjectsOnly) {
  // EnableIEAcFix is a global switch; with it off, neither the script call nor the noscript
  // wrapper is written.
  EnableIEAcFix = false;
  TXMLWebComponent* c = add(ckFlash, {{"exportfilename", "images/m.swf"}, {"width", "200"}, {"height", "100"},
                                      {"wmode", "7"}});
  const QString h = ComponentToHtml(c, true);
  // Without the layer, the outer object follows the div's opening tag directly.
  EXPECT_TRUE(h.startsWith(box() + "\">\r\n<object classid=")) << h.toStdString();
  EXPECT_TRUE(h.endsWith("</object>\r\n<!--<![endif]-->\r\n</object>\r\n</div>\r\n"));
  EXPECT_FALSE(h.contains("noscript"));
  EXPECT_FALSE(h.contains("<script"));
  // No flashvars attribute gives no FlashVars parameter at all, not an empty one.
  EXPECT_FALSE(h.contains("FlashVars"));  // none set
  // wmode "7" is none of the coded values, and the expected output falls back to "window".
  EXPECT_TRUE(h.contains(param("wmode", "window")));  // outside the table
  // Both objects stay nested, the inner one for browsers that skip the class id.
  EXPECT_EQ(h.count("<object"), 2);
}

TEST_F(PluginHtmlTest, VideoPlayerPlaysItsVideoThroughThePlayer) {
  // The video name holds a space and an ampersand to check its URL encoding. Only the base name
  // reaches the player's variables, without the images/ folder.
  TXMLWebComponent* c = add(ckFlv, {{"exportfilename", "images/clip & co.flv"}, {"flvplayer", "images/tvlplayer.swf"},
                                    {"vautoplay", "0"}, {"vrewind", "1"}, {"width", "200"}, {"height", "100"}});
  const QString h = ComponentToHtml(c, true);
  // Plain & separates the variables; inside the video name the ampersand is already %26, so the
  // later replace calls change only the separators, e.g. "...co.flv&autoPlay=false" becomes
  // "...co.flv\x26autoPlay=false" in the script.
  const QString vars = "video=clip%20%26%20co.flv&autoPlay=false&rewind=true";
  // wmode comes out as "window" because none was set, and FlashVars sits just before codebase in
  // the script's list.
  EXPECT_TRUE(h.contains("\"wmode\",\"window\",\"FlashVars\",\"" + QString(vars).replace("&", "\\x26") +
                         "\",\"codebase\"")) << h.toStdString();
  // src and movie name the player movie, not the video; the video reaches the player only through
  // FlashVars.
  EXPECT_TRUE(h.contains("\"src\",\"images/tvlplayer.swf\");")) << h.toStdString();
  EXPECT_TRUE(h.contains(param("movie", "images/tvlplayer.swf")));
  // The variables are the last parameter of both objects.
  EXPECT_EQ(h.count(param("FlashVars", QString(vars).replace("&", "&amp;")) + "<!--[if !IE]>"), 1);
  // Each count of 1 pins what follows the parameter: the conditional comment after the outer
  // object's list, the closing tag after the inner one's. Together they prove FlashVars is last in
  // both.
  EXPECT_EQ(h.count(param("FlashVars", QString(vars).replace("&", "&amp;")) + "</object>"), 1);
  // Autoplaying without rewinding adds no options.
  c->SetAttr("vautoplay", "1");
  // SetAttr changes the component already on the page, so the next ComponentToHtml call sees the
  // new values without adding it again.
  c->SetAttr("vrewind", "0");
  // The whole value is the encoded video name alone, so neither autoPlay nor rewind is written for
  // this pair of settings.
  EXPECT_TRUE(ComponentToHtml(c, true).contains(param("FlashVars", "video=clip%20%26%20co.flv")));
}

// One row of the media table: the attributes the embed object gets, fragments its HTML must
// contain and fragments it must not.
struct MediaCase {
  const char* name;
  Attrs attrs;
  QStringList present;
  QStringList absent;
};

TEST_F(PluginHtmlTest, MediaFilesByType) {
  // Shared attributes; the 200 x 100 size shows up unquoted as width=200 height=100 in the embed
  // and object tags.
  const Attrs common = {{"exportfilename", "images/a.wmv"}, {"width", "200"}, {"height", "100"}};
  const auto with = [&](const Attrs& more) { return common + more; };
  // embedtype chooses the player as each case's name says. Cases check fragments rather than whole
  // pages, so each can focus on its script function, class id or mime type and its own options.
  const QList<MediaCase> cases = {
      {"sound: script layer and embed, no object",
       with({{"embedtype", "1"}, {"autostart", "1"}, {"hideembed", "1"}}),
       {"AC_AX_RunContent(\"id\",\"o1\",\"width\",\"200\",\"height\",\"100\",\"hidden\",\"true\",\"autostart\",\"true\",\"src\",\"images/a.wmv\");",
        "<embed src=\"images/a.wmv\" width=200 height=100 hidden=true autostart=\"true\"></embed>\r\n</noscript>\r\n</div>\r\n"},
       {"<object", "</object>"}},
      {"Windows Media looping: loop and autorewind everywhere",
       with({{"embedtype", "2"}, {"loop", "1"}, {"pluginaddress", "http://plug/in"}}),
       {"AC_RunMMContent(\"loop\",\"true\",\"codebase\",\"http://plug/in\",\"id\",\"o1\"",
        "\"autostart\",\"false\",\"autorewind\",\"true\",\"src\",\"images/a.wmv\");",
        "<object id=\"o1\" width=200 height=100 classid=\"CLSID:22D6F312-B0F6-11D0-94AB-0080C74C7E95\" "
        "type=\"application/x-oleobject\" codebase=\"http://plug/in\">\r\n",
        param("filename", "images/a.wmv") + param("loop", "true") + param("autostart", "false") +
            param("autorewind", "true"),
        "<embed src=\"images/a.wmv\" width=200 height=100 autostart=\"false\" autorewind=\"true\" "
        "type=\"application/x-mplayer2\" loop=\"true\"></embed>\r\n</object>\r\n"},
       {}},
      {"RealMedia with its control bar below",
       with({{"embedtype", "3"}}),
       {"AC_RunRealContent(\"CONSOLE\",\"o1\",\"CONTROLS\",\"ImageWindow\",\"id\"",
        param("src", "images/a.wmv") + param("console", "o1") + param("controls", "ImageWindow"),
        "type=\"audio/x-pn-realaudio-plugin\" console=\"o1\" controls=\"ImageWindow\"></embed>",
        "</div>\r\n<div id=\"o1\" style=\"position:absolute; left:10px; top:120px; z-index:3\">\r\n"
        "<embed src=\"images/a.wmv\" console=\"o1\" controls=\"all\" type=\"audio/x-pn-realaudio-plugin\" "
        "width=200 height=70>\r\n</div>\r\n"},
       {}},
      {"RealMedia without control bar", with({{"embedtype", "3"}, {"realcontrol", "1"}}), {"ImageWindow"},
       {"controls=\"all\""}},
      {"QuickTime starts with autoplay",
       with({{"embedtype", "4"}, {"autostart", "1"}}),
       {"AC_RunQTContent(\"controller\",\"true\",\"pluginspage\",\"https://www.apple.com/quicktime/download/\",",
        "\"autoplay\",\"true\",\"src\"", param("src", "images/a.wmv") + param("controller", "true") +
                                             param("autoplay", "true"),
        "autoplay=\"true\" controller=\"true\" pluginspage=\"https://www.apple.com/quicktime/download/\"></embed>"},
       {"autostart"}},
      {"custom parameters: as written in markup, string-escaped in the script",
       with({{"embedtype", "2"}, {"customparams", "ShowControls=0\r\n\r\nvolume=x\"y"}, {"noembed", "<b>no</b>"}}),
       {"\"ShowControls\",\"0\",\"volume\",\"x\\x22y\",\"src\"", "<param name=\"volume\" value=\"x\"y\">\r\n",
        " ShowControls=\"0\" volume=\"x\"y\"></embed>", "<noembed><b>no</b></noembed></object>"},
       {}},
  };
  for (const MediaCase& m : cases) {
    // The trace names the failing case in every expectation message of this iteration.
    SCOPED_TRACE(m.name);
    while (page_->GetComponentCount() > 0) page_->RemoveComponent(page_->GetComponent(0));
    // The loop above empties the page by removing component 0 until none is left, so every new
    // object is again "o1", the id the expected fragments use.
    const QString h = ComponentToHtml(add(ckEmbed, m.attrs), true);
    // Every type here, even the sound-only embed, opens with the script layer, since EnableIEAcFix
    // is left on.
    EXPECT_TRUE(h.startsWith(box() + "\">\r\n<script type=\"text/javascript\">\r\n")) << h.toStdString();
    // A failure prints the missing fragment together with the whole HTML.
    for (const QString& p : m.present) EXPECT_TRUE(h.contains(p)) << p.toStdString() << "\nin\n" << h.toStdString();
    for (const QString& a : m.absent) EXPECT_FALSE(h.contains(a)) << a.toStdString();
  }
}

TEST_F(PluginHtmlTest, MediaOnlyPublishedWritesNothing) {
  // embedtype "5" yields an empty string: not even the codebefore text or the positioning div is
  // written.
  EXPECT_EQ(ComponentToHtml(add(ckEmbed, {{"embedtype", "5"}, {"codebefore", "x"}}), true), "");
}

class SlideShowHtmlTest : public KindHtmlTest {
 protected:
  // The playlist file is written into TempFolder, named after the show's filename plus ".xml".
  QString playlist() const { return QString::fromUtf8(readFile(TempFolder + "show1.xml")); }
  // The text the script's placeholder of that name became.
  static QString scriptValue(const QString& html, const QString& var) {
    // Finds the first `var NAME = "` and returns the text up to the next double quote. For `var
    // address = "images/show1.xml";` with var "address", that is images/show1.xml.
    const QString start = "var " + var + " = \"";
    const qsizetype at = html.indexOf(start);
    if (at < 0) return "<none>";
    const qsizetype from = at + start.size();
    // The length passed to mid is the closing quote's position minus the start of the value.
    return html.mid(from, html.indexOf('"', from) - from);
  }
};

TEST_F(SlideShowHtmlTest, PublishedShowWritesItsPlaylistAndAddress) {
  TXMLWebComponent* c =
      add(ckSlideShow, {{"filename", "show1"}, {"subfolder", "images/"}, {"files", "/d/a.png,\"/d/my b.png\""},
                        {"links", "page://p2,download:///x/f.pdf"}, {"dlfilename1", "files/f.pdf"},
                        {"titles", "A & <B>"}, {"duration", "5"}, {"titleposition", "1"}, {"showbutton", "0"},
                        {"titlecolor", "#FF0000"}, {"titlebgcolor", "#00ff00"}});
  const QString h = ComponentToHtml(c, true);
  EXPECT_TRUE(h.startsWith(box() + "\">\r\n<script type=\"text/javascript\">")) << h.toStdString();
  // No player movie is shipped: the page names none.
  EXPECT_FALSE(h.contains("shockwave") || h.contains("bcastr31"));
  // Options follow the playlist path with &: duration becomes AutoPlayTime, titleposition
  // TitleBgPosition, showbutton IsShowBtn, and each colour's # becomes 0x with its letter case
  // kept (00ff00 stays 0x00ff00).
  EXPECT_EQ(scriptValue(h, "address"),
            "images/show1.xml&AutoPlayTime=5&TitleBgPosition=1&IsShowBtn=0&TitleTextColor=0xFF0000"
            "&TitleBgColor=0x00ff00");
  // The width reaches the script as a string that it parses in base 10.
  EXPECT_TRUE(h.contains("parseInt(\"200\", 10)"));
  // The list embedded in the page: pictures moved into the subfolder with spaces as %20, links
  // resolved, and titles escaped for a script string (& to \x26, < to \x3C, > to \x3E).
  EXPECT_TRUE(h.contains("var written = [{url:\"images/a.png\",link:\"second.html\",title:\"A \\x26 \\x3CB\\x3E\"},"
                         "{url:\"images/my%20b.png\",link:\"files/f.pdf\",title:\"\"}];"))
      << h.toStdString();
  // No template placeholder may survive the substitution.
  EXPECT_FALSE(h.contains("#xml#") || h.contains("#src#") || h.contains("#items#") || h.contains("#width#"));
  EXPECT_TRUE(h.endsWith("</div>\r\n"));
  // The playlist holds the same items but escapes titles as markup (&amp;, &lt;, &gt;) rather than
  // as script.
  EXPECT_EQ(playlist(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<bcaster>\r\n"
            "<item item_url=\"images/a.png\" link=\"second.html\" itemtitle=\"A &amp; &lt;B&gt;\" />\r\n"
            "<item item_url=\"images/my%20b.png\" link=\"files/f.pdf\" itemtitle=\"\" />\r\n</bcaster>\r\n");
  // The playlist is well-formed XML the player can read.
  QXmlStreamReader xml(readFile(TempFolder + "show1.xml"));
  // Parsing the file back proves the escaping round-trips: the first title reads "A & <B>" again
  // and the missing one stays empty.
  QStringList titles;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("item"))
      titles << xml.attributes().value("itemtitle").toString();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(titles, QStringList({"A & <B>", ""}));
}

TEST_F(SlideShowHtmlTest, DefaultsGiveTheBareAddressAndNoFilesNoPlaylist) {
  // The list of an earlier state of the show, when it still had pictures.
  ASSERT_TRUE(writeFile(TempFolder + "show1.xml", "<bcaster><item item_url=\"old.png\" /></bcaster>"));
  // subfolder "images" has no trailing slash, yet the address reads "images/show1.xml", so the
  // separator is added. A duration of 8 and showbutton 1 add no options.
  TXMLWebComponent* c = add(ckSlideShow, {{"filename", "show1"}, {"subfolder", "images"}, {"duration", "8"},
                                          {"showbutton", "1"}});
  const QString h = ComponentToHtml(c, true);
  EXPECT_EQ(scriptValue(h, "address"), "images/show1.xml");
  EXPECT_TRUE(h.contains("var written = [];"));
  // The old file is removed, not rewritten empty.
  EXPECT_FALSE(QFile::exists(TempFolder + "show1.xml"));
}

TEST_F(SlideShowHtmlTest, PreviewNamesFilesByTheirAddressesAndTheSecondScriptHasNoFlash) {
  EnableIEAcFix = false;
  // The picture must really exist, because a preview points at the original file through a file
  // address rather than a published copy.
  const QString dir = makeTempDir("slides");
  makePicture(dir + "one.png", 8, 8, Qt::red);
  TXMLWebComponent* c = add(ckSlideShow, {{"files", dir + "one.png"}, {"showbutton", "1"}, {"duration", "8"}});
  // false selects preview: addresses become file URLs of TempFolder and of the picture's own
  // folder.
  const QString h = ComponentToHtml(c, false);
  // A slide show without a name gets one for its playlist.
  const QString name = c->GetFileName();
  ASSERT_FALSE(name.isEmpty());
  EXPECT_TRUE(name.startsWith("slideshow"));
  // The generated name is used for both the playlist file and the address in the script.
  EXPECT_EQ(scriptValue(h, "address"), fileUrl(TempFolder + name + ".xml"));
  const QString list = QString::fromUtf8(readFile(TempFolder + name + ".xml"));
  EXPECT_TRUE(list.contains("item_url=\"" + fileUrl(dir + "one.png") + "\"")) << list.toStdString();
  // With EnableIEAcFix off there is no noscript fallback and no plug-in object.
  EXPECT_FALSE(h.contains("<noscript>"));
  EXPECT_FALSE(h.contains("shockwave"));
}

TEST_F(SlideShowHtmlTest, PublishedNamesFollowRenamedFiles) {
  // The collection step renamed the second picture after a clash.
  TXMLWebComponent* c = add(ckSlideShow, {{"filename", "show1"}, {"subfolder", "images/"},
                                          {"files", "/d/a.png,/e/a.png"}, {"exportfiles", "a.png,a1.png"}});
  // Only the playlist written as a side effect is checked; the HTML is discarded.
  ComponentToHtml(c, true);
  const QString list = playlist();
  EXPECT_TRUE(list.contains("item_url=\"images/a.png\""));
  EXPECT_TRUE(list.contains("item_url=\"images/a1.png\"")) << list.toStdString();
}

// The slide show plays its pictures through its own script, without a
// plug-in: from the playlist when the page can fetch it, else from the
// pictures the page was written with.
TEST_F(SlideShowHtmlTest, ScriptPlaysThePicturesWithoutAPlugIn) {
  // The test fails with a message rather than being skipped when node is missing.
  ASSERT_TRUE(have("node")) << "node is not installed";
  TXMLWebComponent* c = add(ckSlideShow, {{"filename", "show1"}, {"subfolder", "images/"},
                                          {"files", "/d/a.png,/d/b.png"}, {"duration", "3"}});
  // The fragment is written as UTF-8 into a fresh folder for the runner fixture to load.
  const QString fragment = makeTempDir("play") + "fragment.html";
  ASSERT_TRUE(writeFile(fragment, ComponentToHtml(c, true).toUtf8()));
  const QString runner = fixturePath("kinds/run_slideshow.js");
  QString out;
  ASSERT_EQ(run("node", {runner, fragment}, &out), 0) << out.toStdString();
  // Output lists the pictures shown in turn, the first with its delay in milliseconds: duration
  // "3" gives 3000.
  EXPECT_EQ(out, "images/a.png 3000\nimages/b.png\n");
  // With a playlist that differs from the written list, the playlist wins.
  const QString list = makeTempDir("play2") + "list.xml";
  // A one-item playlist given as the runner's third argument; the show then repeats x.png instead
  // of playing a.png and b.png.
  ASSERT_TRUE(writeFile(list, "<bcaster><item item_url=\"x.png\" link=\"\" itemtitle=\"\" /></bcaster>"));
  ASSERT_EQ(run("node", {runner, fragment, list}, &out), 0) << out.toStdString();
  EXPECT_EQ(out, "x.png 3000\nx.png\n");
}

class FrameHtmlTest : public KindHtmlTest {};

TEST_F(FrameHtmlTest, PlainFrames) {
  // Without scroll buttons the div is named after the frame and holds the bare iframe at the full
  // 200 x 100.
  const QString start = "<div id=\"o1\" style=\"position:absolute; left:10px; top:20px; z-index:3\">\r\n";
  struct FrameCase {
    const char* name;
    Attrs attrs;
    bool publishing;
    QString frameSrc;
  };
  // Page ids resolve to file names, and an unknown id falls back to "#". frametype "1" takes a
  // file or web address: publishing uses exportfilename, while preview keeps src with & escaped to
  // &amp;.
  const QList<FrameCase> cases = {
      {"a page of the site", {{"src", "p2"}}, true, "second.html"},
      {"a page that is gone", {{"src", "p9"}}, true, "#"},
      {"a file, published", {{"frametype", "1"}, {"src", "/d/x.html"}, {"exportfilename", "images/x.html"}}, true,
       "images/x.html"},
      {"a web address in preview", {{"frametype", "1"}, {"src", "http://e.com/?a=1&b=2"}}, false,
       "http://e.com/?a=1&amp;b=2"},
  };
  for (const FrameCase& f : cases) {
    SCOPED_TRACE(f.name);
    while (page_->GetComponentCount() > 0) page_->RemoveComponent(page_->GetComponent(0));
    Attrs a = f.attrs;
    // These two attributes come out as scrolling="auto" and frameborder="0" after src.
    a << qMakePair(QString("scroll"), QString("auto")) << qMakePair(QString("frameborder"), QString("0"));
    EXPECT_EQ(ComponentToHtml(add(ckIFrame, a), f.publishing),
              start + "<iframe name=\"o1\" width=\"200\" height=\"100\" src=\"" + f.frameSrc +
                  "\" scrolling=\"auto\" frameborder=\"0\"></iframe>\r\n</div>\r\n");
  }
}

TEST_F(FrameHtmlTest, ScrollButtonsBesideOrBelow) {
  // With scroll buttons the div gets the id "o1div" and a table wrapping the frame.
  const QString start = "<div id=\"o1div\" style=\"position:absolute; left:10px; top:20px; z-index:3\">\r\n"
                        "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=200>\r\n<tr><td>\r\n";
  TXMLWebComponent* c =
      add(ckIFrame, {{"auto", "1"}, {"direction", "1"}, {"swidth", "20"}, {"sheight", "16"}, {"src", "p2"},
                     {"subfolder", "images/"}, {"image1", "/pics/up.gif"}, {"image2", "/pics/down.gif"},
                     {"image3", "/pics/left.gif"}, {"image4", "/pics/right.gif"}, {"scroll", "no"}});
  QString h = ComponentToHtml(c, true);
  EXPECT_TRUE(h.startsWith(start + "<iframe name=\"o1\" width=\"174\" height=\"100\" src=\"second.html\"")) << h.toStdString();
  EXPECT_TRUE(h.contains("</iframe>\r\n\r\n</td><td align=\"center\" valign=\"middle\" width=\"26\">"));
  // Button pictures are named in the subfolder by their base names, which a published page would
  // fetch there.
  EXPECT_TRUE(h.contains("src=\"images/up.gif\"") && h.contains("src=\"images/down.gif\""));
  EXPECT_TRUE(h.contains("tvlFrameScroll('o1', 0, -2)"));
  // Only the two buttons of the chosen layout appear, and no placeholder remains.
  EXPECT_FALSE(h.contains("left.gif") || h.contains("#id#") || h.contains("#imgscroll"));
  EXPECT_TRUE(h.endsWith("</td></tr></table></div>\r\n"));

  c->SetAttr("direction", "0");
  h = ComponentToHtml(c, true);
  EXPECT_TRUE(h.startsWith(start + "<iframe name=\"o1\" width=\"200\" height=\"78\"")) << h.toStdString();
  EXPECT_TRUE(h.contains("</td></tr><tr><td align=\"center\" valign=\"top\" height=\"22\">"));
  EXPECT_TRUE(h.contains("src=\"images/left.gif\"") && h.contains("src=\"images/right.gif\""));
  // The left/right call passes 2, 0 where the up/down one passed 0, -2.
  EXPECT_TRUE(h.contains("tvlFrameScroll('o1', 2, 0)"));
  EXPECT_FALSE(h.contains("up.gif") || h.contains("#imgscroll"));

  // Any other direction gets the buttons below with their own script part.
  c->SetAttr("direction", "2");
  h = ComponentToHtml(c, true);
  EXPECT_TRUE(h.contains("src=\"images/left.gif\"")) << h.toStdString();
  // This branch leaves no #imgscroll placeholder either.
  EXPECT_FALSE(h.contains("#imgscroll"));
}

TEST_F(FrameHtmlTest, DefaultScrollPicturesExistAndLoad) {
  // Each default arrow must load as a 15 x 15 picture whose top-left corner is fully transparent.
  for (const char* n : {"arrow_up.gif", "arrow_down.gif", "arrow_left.gif", "arrow_right.gif"}) {
    QImage img(ComponentFolder + n);
    EXPECT_FALSE(img.isNull()) << n;
    EXPECT_EQ(img.size(), QSize(15, 15)) << n;
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << n;  // transparent corner
  }
  QImage shadow(ComponentFolder + "shadow.png");
  ASSERT_FALSE(shadow.isNull());
  EXPECT_GE(shadow.width(), 400);
  // The shadow is partly opaque at (100, 100) and fully transparent at its bottom-right pixel.
  EXPECT_GT(qAlpha(shadow.pixel(100, 100)), 0);
  EXPECT_EQ(qAlpha(shadow.pixel(shadow.width() - 1, shadow.height() - 1)), 0);
}

}  // namespace
}  // namespace tavolin::test
