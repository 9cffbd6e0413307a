// The page writer: the document skeleton, head lines, style sheets and
// scripts the objects need, body attributes, forms, centring, encoding.
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"
#include "publish/PageHtml.h"
#include "publish/PublishTestUtil.h"
#include "publish/PublishUtil.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

// Gives each test a new site from NewSite, whose first page is the page under test, and points
// CurrentSite at that site. Tests that build a site of their own reassign page_ but leave
// CurrentSite on site_.
class PageHtmlTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    site_.NewSite();
    page_ = site_.GetPageAt(0);
    CurrentSite = &site_;
  }
  // Every object gets the same box (left 10, top 10, 50 by 20). Its attributes go straight onto
  // its attribute node before the page takes ownership. The returned pointer stays usable only
  // while the page holds the object.
  TXMLWebComponent* add(int kind, const QList<QPair<QString, QString>>& attrs = {}) {
    auto c = page_->NewComponent(kind);
    c->SetLeft(10), c->SetTop(10), c->SetWidth(50), c->SetHeight(20);
    for (const auto& a : attrs) c->GetAttrNode().setAttribute(a.first, a.second);
    TXMLWebComponent* raw = c.get();
    page_->AddComponent(std::move(c));
    return raw;
  }
  // A job of null collects no publish list. publishing false renders the preview form of the page.
  std::string html(bool publishing, TSitePublishInfo* job = nullptr) {
    return PageToHtml(page_, job, publishing).toStdString();
  }
  TXMLWebSite site_;
  TXMLWebPage* page_ = nullptr;
};

// With nothing set, the expected text shows the defaults: the HTML 4.01 doctype, the title
// "Untitled", the generator line, and CRLF line ends throughout. No line end follows the closing
// html tag.
TEST_F(PageHtmlTest, EmptyPreviewPage) {
  EXPECT_EQ(html(false),
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
            "<title>Untitled</title>\r\n<meta name=\"generator\" content=\"Tavolin\">\r\n</head>\r\n"
            "<body>\r\n\r\n</body>\r\n</html>");
}

TEST_F(PageHtmlTest, HeadLinesInOrder) {
  page_->SetBodyAttr("title", "A & <B>");
  page_->SetBodyAttr("description", "d\"q");
  page_->SetBodyAttr("keywords", "k");
  page_->SetBodyAttr("author", "me");
  page_->SetBodyAttr("imagetoolbar", "1");
  page_->SetBodyAttr("effectstyle0", "3");
  page_->SetBodyAttr("effectduration0", "2");
  page_->SetBodyAttr("effectstyle3", "1");
  page_->SetBodyAttr("effectduration3", "5");
  // With disdoctype set, the page starts with the beforehtml code and has no DOCTYPE line.
  page_->SetPageAttr("disdoctype", "1");
  page_->SetExtraCode("beforehtml", "<!-- before -->");
  page_->SetExtraCode("afterhtml", "<!-- after -->");
  // beforebody lands just before the closing body tag and afterbody just after the opening one.
  // The names are the reverse of where the code sits.
  page_->SetExtraCode("beforebody", "<p>end</p>");
  page_->SetExtraCode("afterbody", "<p>start</p>");
  // The head order is fixed: title, description, keywords, content type (iso-8859-1 unless set),
  // author, generator, imagetoolbar, then Site-Exit before Page-Enter. Effect slot 0 becomes
  // Page-Enter and slot 3 becomes Site-Exit. Transition is one less than the style (3 gives 2, 1
  // gives 0), and Duration is taken as written.
  EXPECT_EQ(html(true),
            "<!-- before -->\r\n<html>\r\n<head>\r\n<title>A &amp; &lt;B&gt;</title>\r\n"
            "<meta name=\"description\" content=\"d&quot;q\">\r\n<meta name=\"keywords\" content=\"k\">\r\n"
            "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">\r\n"
            "<meta name=\"author\" content=\"me\">\r\n<meta name=\"generator\" content=\"Tavolin\">\r\n"
            "<meta http-equiv=\"imagetoolbar\" content=\"no\">\r\n"
            "<meta http-equiv=\"Site-Exit\" content=\"revealTrans(Duration=5,Transition=0)\">\r\n"
            "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=2)\">\r\n"
            "</head>\r\n<body>\r\n<p>start</p>\r\n\r\n<p>end</p>\r\n</body>\r\n</html>\r\n<!-- after -->");
}

// A title in the head code, matched whatever its letter case, replaces the default title.
// generator "1" removes the generator line, and charsetcode replaces the default charset.
TEST_F(PageHtmlTest, TitleInHeadCodeAndGeneratorOff) {
  page_->SetBodyAttr("headcode", "<TITLE>Mine</TITLE>");
  page_->SetBodyAttr("generator", "1");
  page_->SetBodyAttr("charsetcode", "UTF8");
  const std::string h = html(true);
  EXPECT_EQ(h.find("<title>Untitled"), std::string::npos);
  EXPECT_EQ(h.find("generator"), std::string::npos);
  EXPECT_NE(h.find("\r\n<TITLE>Mine</TITLE>\r\n"), std::string::npos);
  EXPECT_NE(h.find("charset=UTF8"), std::string::npos);
}

// When publishing, only bgoutput becomes the background; bgpreview is not used. bgfixed shows up
// twice, as bgProperties and as background-attachment. The expected style shows repeat 3 as
// no-repeat, and halign 1 with valign 2 as "bottom center".
TEST_F(PageHtmlTest, BodyTagAttributes) {
  page_->SetBodyAttr("bgpreview", "/gone/bg.gif");
  page_->SetBodyAttr("bgoutput", "images/bg.gif");
  page_->SetBodyAttr("bgfixed", "fixed");
  page_->SetBodyAttr("repeat", "3");
  page_->SetBodyAttr("halign", "1");
  page_->SetBodyAttr("valign", "2");
  page_->SetBodyAttr("textcolor", "#000000");
  page_->SetBodyAttr("backgroundcolor", "#FFFFFF");
  page_->SetBodyAttr("bodycode", "onload=\"go()\"");
  const std::string h = html(true);
  EXPECT_NE(h.find("<body background=\"images/bg.gif\" bgProperties=\"fixed\" Text=\"#000000\" "
                   "bgColor=\"#FFFFFF\" onload=\"go()\" style=\"background-attachment:fixed;"
                   "background-repeat:no-repeat;background-position:bottom center;\">\r\n"),
            std::string::npos)
      << h;
}

// The sound's placeholders hold in the whole body start: the body's own code
// and the code after it can name the sound and its count too.
TEST_F(PageHtmlTest, SoundTemplateFillsTheWholeBodyStart) {
  page_->SetBodyAttr("bgsound", "http://x.org/s.mp3");
  page_->SetBodyAttr("bgsoutput", "http://x.org/s.mp3");
  // %s stands for the sound's address and %d for its loop count. %f also gives the count (3 here),
  // but "true" when the sound plays without end.
  page_->SetBodyAttr("bodycode", "data-x=\"%s %d %f\"");
  // "%x" is no placeholder, so "50%x" must come out as written.
  page_->SetExtraCode("afterbody", "<embed src=\"%s\" loop=\"%d\"><p>50%x</p>");
  page_->SetBodyAttr("bgsoundloop", "3");
  const QString h = PageToHtml(page_, nullptr, true);
  EXPECT_TRUE(h.contains("data-x=\"http://x.org/s.mp3 3 3\"")) << h.toStdString();
  EXPECT_TRUE(h.contains("<embed src=\"http://x.org/s.mp3\" loop=\"3\"><p>50%x</p>")) << h.toStdString();
  EXPECT_TRUE(h.contains("src=\"http://x.org/s.mp3\""));
  // The loop count 3 also reaches the page's player script as its count of plays left.
  EXPECT_TRUE(h.contains("var left = 3;"));
  EXPECT_FALSE(h.contains("%s"));
  // Missing, not a number, or -1 itself: without end.
  for (const char* loop : {"", "often", "-1"}) {
    SCOPED_TRACE(loop);
    page_->SetBodyAttr("bgsoundloop", loop);
    const QString endless = PageToHtml(page_, nullptr, true);
    EXPECT_TRUE(endless.contains("var endless = (true === true);"));
    EXPECT_TRUE(endless.contains("var left = -1;"));
    EXPECT_TRUE(endless.contains("data-x=\"http://x.org/s.mp3 -1 true\"")) << endless.toStdString();
  }
  // In preview the sound is the local file's address, as in the template.
  const QString tune = makeTempDir("tune") + "tune.mid";
  ASSERT_TRUE(writeFile(tune, "MThd"));
  page_->SetBodyAttr("bgsound", tune);
  const QString preview = PageToHtml(page_, nullptr, false);
  const QString url = QUrl::fromLocalFile(tune).toString(QUrl::FullyEncoded);
  EXPECT_TRUE(preview.contains("data-x=\"" + url + " -1 true\"")) << preview.toStdString();
  EXPECT_TRUE(preview.contains("src=\"" + url + "\"")) << preview.toStdString();
  // A name that holds a placeholder itself is put in once, not filled again.
  page_->SetBodyAttr("bgsoutput", "snd/a%d.mp3");
  page_->SetBodyAttr("bgsoundloop", "4");
  const QString odd = PageToHtml(page_, nullptr, true);
  EXPECT_FALSE(odd.contains("snd/a4.mp3")) << odd.toStdString();
  EXPECT_TRUE(odd.contains("data-x=\"snd/a%d.mp3 4 4\"") || odd.contains("data-x=\"snd/a%25d.mp3 4 4\""))
      << odd.toStdString();
  // Without a sound the codes stay as written.
  page_->SetBodyAttr("bgsound", "");
  const QString silent = PageToHtml(page_, nullptr, true);
  EXPECT_TRUE(silent.contains("data-x=\"%s %d %f\""));
  EXPECT_TRUE(silent.contains("<embed src=\"%s\" loop=\"%d\">"));
}

// Each case builds a new site and checks that the needed line comes before the closing head tag. A
// linked style sheet, a rollover script file and the Flash activation script must each also be
// added to the job's root files, with an existing local file behind them. Inline cases add no root
// files.
TEST_F(PageHtmlTest, StyleSheetAndScriptsTheObjectsNeed) {
  struct Case {
    const char* name;
    bool inlineCss, inlineRoll;
    int kind;
    const char* mustHave;
    const char* rootFile;  // added to the job, or null
  };
  const QList<Case> cases = {
      {"text, inline style", true, true, ckText, "<style type=\"text/css\">", nullptr},
      {"text, linked style", false, true, ckText,
       "<link rel=\"stylesheet\" type=\"text/css\" href=\"default.css\" />\r\n", "default.css"},
      {"rollover, inline script", true, true, ckRollImage, "function MM_swapImage()", nullptr},
      {"rollover, script file", true, false, ckNavBar,
       "<script src=\"rollimg.js\" type=\"text/javascript\"></script>\r\n", "rollimg.js"},
      {"flash needs the activation script", true, true, ckFlash,
       "<script src=\"ac_activex.js\" type=\"text/javascript\"></script>\r\n\r\n", "ac_activex.js"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TXMLWebSite site;
    site.NewSite();
    page_ = site.GetPageAt(0);
    InlineCss = tc.inlineCss;
    InlineRollJs = tc.inlineRoll;
    add(tc.kind);
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir();
    const QString h = PageToHtml(page_, &job, true);
    EXPECT_TRUE(h.contains(QString::fromLatin1(tc.mustHave))) << h.toStdString();
    EXPECT_LT(h.indexOf(QString::fromLatin1(tc.mustHave)), h.indexOf("</head>"));
    if (tc.rootFile) {
      ASSERT_TRUE(job.HasTarget(TPublishList::Root, tc.rootFile));
      EXPECT_TRUE(QFileInfo(job.RootFiles().first().local).isFile());
    } else {
      EXPECT_TRUE(job.RootFiles().isEmpty());
    }
    EXPECT_TRUE(job.Errors().isEmpty()) << job.Errors().join('\n').toStdString();
  }
}

// The page lists the shared style sheet whatever the marks of older
// programs say: what a place already holds is left out by its record.
TEST_F(PageHtmlTest, SharedFileListedWhateverTheOldMarksSay) {
  // With the style sheet linked rather than inline, both modes and both values of the older "pd"
  // mark must still list default.css as a root file of the job.
  InlineCss = false;
  add(ckText);
  for (int mode : {1, 2}) {
    for (const char* pd : {"", "1"}) {
      site_.SetAttr("pd", pd);
      TSitePublishInfo job;
      job.Mode = mode;
      PageToHtml(page_, &job, true);
      EXPECT_TRUE(job.HasTarget(TPublishList::Root, "default.css")) << mode << pd;
    }
  }
}

// An embed of type 5 and a publish-file object add no div and no activation script. The code
// before the publish-file object is not checked.
TEST_F(PageHtmlTest, MediaOfKindFiveAndPublishingFilesWriteNothing) {
  add(ckEmbed, {{"embedtype", "5"}});
  add(ckPublishFile, {{"codebefore", "X"}});
  const std::string h = html(true);
  EXPECT_EQ(h.find("ac_activex"), std::string::npos);
  EXPECT_EQ(h.find("<div"), std::string::npos);
}

// The form container has formtype 1 and its fields have formtype 3, joined by parentform holding
// the container's id. A field whose parentform names no object is not written at all.
TEST_F(PageHtmlTest, FormFieldsInsideTheirForm) {
  TXMLWebComponent* form = add(ckForm, {{"formtype", "1"}, {"formname", "f"}});
  add(ckForm, {{"formtype", "3"}, {"formname", "name"}, {"parentform", form->GetId()}})->SetId("fld");
  add(ckForm, {{"formtype", "3"}, {"formname", "orphan"}, {"parentform", "nosuchform"}})->SetId("orph");
  // Added last but lowest in the stack: written first.
  TXMLWebComponent* low = add(ckForm, {{"formtype", "3"}, {"formname", "low"}, {"parentform", form->GetId()}});
  low->SetId("low");
  form->SetZOrder(1);
  page_->FindComponent("fld")->SetZOrder(2);
  page_->FindComponent("orph")->SetZOrder(3);
  low->SetZOrder(0);
  const QString h = PageToHtml(page_, nullptr, true);
  const qsizetype start = h.indexOf("<form name=\"f\"");
  // The form's end is taken as "</form>" followed by a blank line. Both fields must lie between
  // the form's start and this point.
  const qsizetype end = h.indexOf("</form>\r\n\r\n");
  ASSERT_GE(start, 0);
  ASSERT_GT(end, start);
  EXPECT_FALSE(h.contains("name=\"orphan\""));  // the orphan is not written
  EXPECT_EQ(h.count("<input name=\"name\""), 1);
  EXPECT_GT(h.indexOf("<input name=\"name\""), start);
  EXPECT_LT(h.indexOf("<input name=\"name\""), end);
  EXPECT_GT(h.indexOf("<input name=\"low\""), start);
  EXPECT_LT(h.indexOf("<input name=\"low\""), h.indexOf("<input name=\"name\""));
}

// The expected width is the smallest left plus the largest right edge: 100 + 300 = 400. Free HTML,
// bookmarks, scripts without a div and hidden fields stay out of that sum. Any free code closes
// the container, is written on its own, and reopens a new container after it.
TEST_F(PageHtmlTest, CentringWrapsTheContentAndSkipsFreeCode) {
  page_->SetBodyAttr("align", "1");
  TXMLWebComponent* a = add(ckText);
  a->SetLeft(100), a->SetWidth(200);  // 100 .. 300
  TXMLWebComponent* b = add(ckHtml, {{"script", "<b>free</b>"}, {"notlimitsize", "1"}});
  b->SetLeft(1000), b->SetWidth(500);  // not counted
  TXMLWebComponent* c = add(ckBookmark);
  c->SetLeft(0);  // not counted
  TXMLWebComponent* js = add(ckJavaScript, {{"usediv", "0"}, {"jspaser", "0"}, {"script", "var x = 1;"}});
  js->SetLeft(2000), js->SetWidth(100);  // not counted: no container of its own
  TXMLWebComponent* hidden = add(ckForm, {{"formtype", "8"}});
  hidden->SetLeft(3000);  // not counted
  const QString h = PageToHtml(page_, nullptr, false);
  EXPECT_TRUE(h.contains("width:400px")) << h.toStdString();  // 100 + 300
  EXPECT_TRUE(h.contains("<div id=\"container\">\r\n"));
  EXPECT_TRUE(h.contains("</div>\r\n\r\n<b>free</b>\r\n<div id=\"container\">\r\n"));
  // The script's own rendering, in the same preview mode, is the exact text expected between the
  // two container parts.
  const QString script = ComponentToHtml(js, false);
  ASSERT_FALSE(script.isEmpty());
  EXPECT_TRUE(h.contains("</div>\r\n" + script + "\r\n<div id=\"container\">\r\n")) << h.toStdString();
}

TEST_F(PageHtmlTest, CentredObjectsKeepTheirPlaceBelowFreeCode) {
  // Free-standing code is written between two parts of the centred content;
  // it must not push the objects after it down the page.
  page_->SetBodyAttr("align", "1");
  page_->SetBodyAttr("backgroundcolor", "#FFFFFF");
  // The free code is lowest in the stack, so it is written before the box and ends the first
  // container part.
  add(ckHtml, {{"script", "<div style=\"height:300px\">free</div>"}, {"notlimitsize", "1"}})->SetZOrder(0);
  TXMLWebComponent* box = add(ckText, {{"bgcolor", "#FF0000"}});
  box->SetZOrder(1);
  box->SetLeft(50), box->SetTop(40), box->SetWidth(100), box->SetHeight(50);
  const QString h = PageToHtml(page_, nullptr, false);
  EXPECT_TRUE(h.contains("width:200px")) << h.toStdString();  // 50 + 150
  // A missing browser makes the test fail rather than be skipped.
  ASSERT_TRUE(have("chromium")) << "chromium is not installed";
  const QString dir = makeTempDir("centre");
  ASSERT_TRUE(SavePageFile(page_, h, dir + "p.html", false));
  QString report;
  // The window is 400 by 300, and the scrollbars are hidden so they take no width from the centred
  // content.
  const int code = run("chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                    "--disable-background-networking", "--disable-component-update",
                                    "--disable-sync", "--no-first-run", "--user-data-dir=" + makeTempDir("chromium"),
                                    "--hide-scrollbars", "--screenshot=" + dir + "p.png", "--window-size=400,300",
                                    QUrl::fromLocalFile(dir + "p.html").toString()},
                       &report);
  const QImage shot(dir + "p.png");
  // A browser that cannot run here says nothing about the page.
  ASSERT_TRUE(code == 0 && !shot.isNull()) << "chromium could not take a picture: " << report.toStdString();
  // The 200 pixels of content centred in 400: the box spans 150..250 across, 40..90 down.
  EXPECT_EQ(shot.pixelColor(200, 65), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(200, 30), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(140, 65), QColor(Qt::red));
}

// The page keeps only "salt:hash", where the hash is the hex SHA-256 of the salt followed by the
// password. The test takes the salt back from the page and recomputes the hash to compare. The
// failure address is escaped for a script string, so its quotes become \x22.
TEST_F(PageHtmlTest, ProtectionHoldsOnlyASaltedHash) {
  page_->SetBodyAttr("enableprotect", "1");
  page_->SetBodyAttr("protectpassword", "s3cret\"pw");
  page_->SetBodyAttr("protectfailed", "bye.html?a=\"x\"");
  const QString h = PageToHtml(page_, nullptr, true);
  EXPECT_FALSE(h.contains("s3cret"));
  const QRegularExpression re("var stored = \"([0-9a-f]+):([0-9a-f]{64})\", failed = \"([^\"]*)\"");
  const auto m = re.match(h);
  ASSERT_TRUE(m.hasMatch()) << h.toStdString();
  const QByteArray expected =
      QCryptographicHash::hash((m.captured(1) + "s3cret\"pw").toUtf8(), QCryptographicHash::Sha256).toHex();
  EXPECT_EQ(m.captured(2).toLatin1(), expected);
  EXPECT_EQ(m.captured(3), "bye.html?a=\\x22x\\x22");
}

TEST(ScriptText, EscapedForAStringLiteralInAnyPage) {
  const QList<QPair<QString, QString>> cases = {
      {"a'b\"c", "a\\x27b\\x22c"},
      {"</script>&", "\\x3C/script\\x3E\\x26"},
      {"a\\b\n\t", "a\\\\b\\n\\t"},
      {QStringLiteral("caf\u00e9 \u20ac"), "caf\\u00e9 \\u20ac"},
      {QStringLiteral("\U0001F600"), "\\ud83d\\ude00"},
      {QStringLiteral("\u2028"), "\\u2028"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsEscape(c.first), c.second) << c.first.toStdString();
}

TEST_F(PageHtmlTest, ScriptValuesSurviveThePageCharset) {
  page_->SetBodyAttr("enableprotect", "1");
  page_->SetBodyAttr("protectfailed", QStringLiteral("d\u00e9j\u00e0-\u20ac.html"));
  const QString path = makeTempDir("charset") + "p.html";
  ASSERT_TRUE(SavePageFile(page_, PageToHtml(page_, nullptr, true), path, true));
  const QByteArray bytes = readFile(path);
  // A character reference would be read literally inside the script.
  EXPECT_TRUE(bytes.contains("failed = \"d\\u00e9j\\u00e0-\\u20ac.html\"")) << bytes.toStdString();
}

// A character the charset cannot hold becomes a decimal reference, and a character beyond U+FFFF
// becomes one reference (128512), not two. An unknown charset gives the same bytes as us-ascii.
// windows-1252 holds the euro sign as byte 0x80.
TEST_F(PageHtmlTest, PageFileEncoding) {
  const QString text = QStringLiteral("caf\u00e9 \u20ac \U0001F600\r\nnext");
  EXPECT_EQ(EncodePageText(text, "iso-8859-1"), QByteArray("caf\xe9 &#8364; &#128512;\r\nnext"));
  EXPECT_EQ(EncodePageText(text, "UTF8"), text.toUtf8());
  EXPECT_EQ(EncodePageText(text, "us-ascii"), QByteArray("caf&#233; &#8364; &#128512;\r\nnext"));
  EXPECT_EQ(EncodePageText(text, "windows-1252"), QByteArray("caf\xe9 \x80 &#128512;\r\nnext"));
  EXPECT_EQ(EncodePageText(text, "no-such-charset"), QByteArray("caf&#233; &#8364; &#128512;\r\nnext"));
  // Every \n, \r and \r\n becomes \r\n, and text that does not end in a line break gets one.
  EXPECT_EQ(ToCrLfLines("a\nb\rc\r\n"), QString("a\r\nb\r\nc\r\n"));
  EXPECT_EQ(ToCrLfLines("a"), QString("a\r\n"));
}

// Surrogates without their other half, characters at either end of a run of
// ASCII, and every kind of line break next to each other.
TEST_F(PageHtmlTest, PageFileEncodingOfOddTextAndLineBreaks) {
  struct Case {
    QString text;
    const char* charset;
    QByteArray bytes;
  };
  const QChar high(char16_t(0xD83D)), low(char16_t(0xDE00));
  const QString longRun = QString(300, QLatin1Char('x'));
  // A surrogate without its other half becomes &#65533;. After a full pair, a dangling high
  // surrogate still turns into its own replacement. The 300-character runs put encoded characters
  // at both ends of a long ASCII stretch, and empty text stays empty.
  const Case cases[] = {
      {QString(high) + "a", "iso-8859-1", "&#65533;a"},
      {"a" + QString(low), "iso-8859-1", "a&#65533;"},
      {QString(low) + QString(high), "us-ascii", "&#65533;&#65533;"},
      {QString(high), "windows-1252", "&#65533;"},
      {QString(high) + QString(low) + QString(high), "iso-8859-1", "&#128512;&#65533;"},
      {QStringLiteral("\u00e9") + longRun + QStringLiteral("\u00ff"), "iso-8859-1",
       "\xe9" + longRun.toLatin1() + "\xff"},
      {longRun + QStringLiteral("\u0100") + longRun, "us-ascii", longRun.toLatin1() + "&#256;" + longRun.toLatin1()},
      {QString(), "iso-8859-1", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EncodePageText(c.text, c.charset), c.bytes) << c.text.toStdString() << " in " << c.charset;
  // "\r\r\n" and "\n\r" each count as two breaks. Empty input stays empty with no line end added,
  // and text already ending in a break gets no extra one.
  const std::pair<const char*, const char*> lines[] = {
      {"", ""},          {"\r", "\r\n"},        {"\n\n", "\r\n\r\n"},     {"\r\r\n", "\r\n\r\n"},
      {"\n\r", "\r\n\r\n"}, {"a\r\nb", "a\r\nb\r\n"}, {"ab\r\n\r\n", "ab\r\n\r\n"}, {"\r\nx", "\r\nx\r\n"},
  };
  for (const auto& [in, out] : lines) EXPECT_EQ(ToCrLfLines(in), QString(out)) << QByteArray(in).toPercentEncoding().toStdString();
}

}  // namespace
}  // namespace tavolin::test
