// The files each kind adds to the publishing lists and the names its HTML
// uses for them must agree; a whole exported page with a form, a slide show
// and a gallery must parse.
#include <QRegularExpression>
#include <QSet>

#include "publish/KindHtmlTestUtil.h"
#include "publish/PageHtml.h"
#include "publish/PublishFiles.h"
#include "publish/gwGraphic.h"
#include "publish/PublishUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

class KindFilesTest : public KindHtmlTest {
 protected:
  // The base fixture's setup runs first, then each test gets its own source folder, and the job is
  // put in pmAll mode before any test collects files into it.
  void SetUp() override {
    KindHtmlTest::SetUp();
    dir_ = makeTempDir("files");
    job_.Mode = pmAll;
  }
  // A picture file; GIF names get small stand-in bytes (no GIF writer here).
  QString pic(const QString& rel, QColor color = Qt::red, int w = 8, int h = 8) {
    // GIF names get raw bytes through writeFile instead of makePicture, while every other
    // extension becomes a real w by h picture. The colour name and w*h go into those bytes, so two
    // GIFs made with different arguments differ in content.
    if (rel.endsWith(".gif"))
      writeFile(dir_ + rel, "GIF89a" + color.name().toLatin1() + QByteArray::number(w * h));
    else
      makePicture(dir_ + rel, w, h, color);
    // Returns the full path, so callers can put it straight into attributes such as files,
    // previewfile or image.
    return dir_ + rel;
  }
  // Writes any bytes under the test folder, for files that are not pictures (sounds, documents,
  // movies), and returns the full path.
  QString data(const QString& rel, const QByteArray& bytes) {
    writeFile(dir_ + rel, bytes);
    return dir_ + rel;
  }
  // Collects the target names of every entry in the job's picture list. Being a set, it loses
  // order and duplicates, so checks that care about either walk Pictures() directly.
  QSet<QString> pictureNames() const {
    QSet<QString> names;
    for (const TPublishPair& p : job_.Pictures()) names.insert(p.target);
    return names;
  }
  // Collects the object's files, writes its HTML, and checks that every
  // address into the picture folder names a listed file. Returns the HTML.
  QString publish(TXMLWebComponent* c, const QString& extraText = {}) {
    // Collection runs before the HTML is written, and the expected names come from collection.
    // These include renumbered ones such as a1.png, which the HTML must then repeat.
    CollectPublishFiles(page_, &job_, c);
    const QString h = ComponentToHtml(c, true);
    const QSet<QString> listed = pictureNames();
    // The capture stops at quotes, whitespace, ')', '&', '<', '>' and backslash. It therefore
    // pulls a name out of src="...", url('...') and script strings alike. A comma is not a stop,
    // so x,y.png is captured whole. The pattern is static, so it is compiled once.
    static const QRegularExpression ref(QStringLiteral("images/([^\"'\\s)&<>\\\\]+)"));
    int count = 0;
    // extraText lets a caller add text written beside the HTML to the same check. With the empty
    // default, the second pass finds nothing.
    for (const QString& text : {h, extraText}) {
      auto it = ref.globalMatch(text);
      while (it.hasNext()) {
        // The HTML percent-encodes blanks (my%20z.png) but the list holds plain names, so each
        // capture is decoded before lookup.
        const QString name = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
        ++count;
        EXPECT_TRUE(listed.contains(name)) << "not listed: " << name.toStdString() << "\nlisted: "
                                           << QStringList(listed.values()).join(", ").toStdString();
      }
    }
    // This keeps the check from passing when there is nothing to check: HTML with no
    // picture-folder address at all would otherwise succeed with zero lookups.
    EXPECT_GT(count, 0) << h.toStdString();
    return h;
  }
  // Root for the test's source files; relative names are appended to it directly.
  QString dir_;
  // The job that collects files. Pictures() and LinkedFiles() are read only after
  // CollectPublishFiles has filled it.
  TSitePublishInfo job_;
};

// With navcount 2 the test supplies four button files, Nav7 followed by index 0 or 1 and by i or
// a. The list and the HTML must both use the lower-case names under the nav7 filename.
TEST_F(KindFilesTest, NavigationBarButtonsAndSound) {
  TXMLWebComponent* c = add(ckNavBar, {{"navcount", "2"}, {"filename", "nav7"}, {"preview", dir_ + "Nav7"},
                                       {"mouseoversound", data("snd/ding.wav", "RIFF")}});
  // The button pictures are created after add but before publish, which is the first call that
  // reads them from disk.
  for (const char* f : {"Nav70i.gif", "Nav70a.gif", "Nav71i.gif", "Nav71a.gif"}) pic(f);
  const QString h = publish(c);
  for (const char* n : {"nav70i.gif", "nav70a.gif", "nav71i.gif", "nav71a.gif", "ding.wav"})
    EXPECT_TRUE(pictureNames().contains(n)) << n;
  EXPECT_TRUE(h.contains("src=\"images/nav71i.gif\"")) << h.toStdString();
  // The mouse-over script swaps in the second button's a picture, so the script must name the same
  // file the list sends.
  EXPECT_TRUE(h.contains("MM_swapImage('o11','','images/nav71a.gif',1)"));
}

// The normal and preloaded pictures come from different folders with different names, so neither
// is renumbered. EXPECT_EQ confirms that only those two and the sound are listed.
TEST_F(KindFilesTest, RolloverPicturesAndSound) {
  TXMLWebComponent* c = add(ckRollImage, {{"previewfile", pic("a/pic.png")}, {"preloadpreviewfile", pic("b/over.png", Qt::blue)},
                                          {"mouseoversound", data("s.mp3", "ID3")}});
  const QString h = publish(c);
  EXPECT_EQ(pictureNames(), QSet<QString>({"pic.png", "over.png", "s.mp3"}));
  EXPECT_TRUE(h.contains("src=\"images/s.mp3\""));
}

// The files list here mixes a plain path with a quoted one. The quotes keep the blank in "d 2"
// inside a single entry.
TEST_F(KindFilesTest, SlideShowPicturesPlayerAndPlaylist) {
  // Two different pictures share a name: the second is renumbered, and the
  // playlist names it so.
  TXMLWebComponent* c = add(ckSlideShow, {{"filename", "show9"}, {"duration", "8"}, {"showbutton", "1"},
                                          {"files", pic("d1/a.png") + ",\"" + pic("d 2/a.png", Qt::blue, 9, 9) + "\""},
                                          {"links", "download://" + data("doc/f.pdf", "%PDF")}});
  const QString h = publish(c, QString::fromUtf8(readFile(TempFolder + "show9.xml")));
  const QSet<QString> names = pictureNames();
  // The two a.png files differ in colour and size. One keeps a.png and the other becomes a1.png,
  // and either missing name fails the check.
  EXPECT_TRUE(names.contains("a.png") && names.contains("a1.png")) << QStringList(names.values()).join(",").toStdString();
  // No player movie is installed: the page's script plays the pictures, and
  // nothing missing is listed.
  EXPECT_FALSE(names.contains(SlideShowName));
  EXPECT_TRUE(names.contains("show9.xml"));
  // The page's script finds the playlist through the images/ address of the filename setting.
  EXPECT_TRUE(h.contains("var address = \"images/show9.xml\";")) << h.toStdString();
  // The playlist is read again here, after collection, to check its items.
  const QString list = QString::fromUtf8(readFile(TempFolder + "show9.xml"));
  EXPECT_TRUE(list.contains("item_url=\"images/a.png\" link=\"files/f.pdf\"")) << list.toStdString();
  EXPECT_TRUE(list.contains("item_url=\"images/a1.png\" link=\"\"")) << list.toStdString();
  // ASSERT, so at(0) below never runs on an empty list.
  ASSERT_EQ(job_.LinkedFiles().size(), 1);
  EXPECT_EQ(job_.LinkedFiles().at(0).target, "f.pdf");
  // The playlist the job sends is the one the page names.
  bool sent = false;
  // Both sides go through NormalizeLocalPath before comparing. If several entries were named
  // show9.xml, only the last would decide sent.
  for (const TPublishPair& p : job_.Pictures())
    if (p.target == "show9.xml") sent = NormalizeLocalPath(p.local) == NormalizeLocalPath(TempFolder + "show9.xml");
  EXPECT_TRUE(sent);
}

// The player movie goes along only when one is installed; a show without
// pictures sends no playlist (none is written).
TEST_F(KindFilesTest, SlideShowSendsAnInstalledPlayerAndNoEmptyPlaylist) {
  // Sets the globals so a player counts as installed. The movie file must also exist on disk.
  ComponentFolder = makeTempDir("component");
  SlideShowName = "player.swf";
  ASSERT_TRUE(writeFile(ComponentFolder + "player.swf", "FWS"));
  TXMLWebComponent* c = add(ckSlideShow, {{"filename", "show3"}, {"files", pic("p/a.png")}});
  CollectPublishFiles(page_, &job_, c);
  // Exactly three names: one picture, the installed player, and the playlist.
  EXPECT_EQ(pictureNames(), QSet<QString>({"a.png", "player.swf", "show3.xml"}));

  // A fresh job keeps the empty show's list apart from the first show's entries.
  TSitePublishInfo other;
  other.Mode = pmAll;
  TXMLWebComponent* empty = add(ckSlideShow, {{"filename", "show4"}}, "ss4");
  CollectPublishFiles(page_, &other, empty);
  // A show with no pictures still produces HTML.
  EXPECT_FALSE(ComponentToHtml(empty, true).isEmpty());
  QStringList names;
  for (const TPublishPair& p : other.Pictures()) names << p.target;
  // Compared as a list, so the player must be the only entry and must appear once.
  EXPECT_EQ(names, QStringList({"player.swf"}));
  // The empty show wrote no playlist file.
  EXPECT_FALSE(QFileInfo::exists(TempFolder + "show4.xml"));
}

// A site whose page holds a slide show exports whole: every file the page
// names is there, and the publication reports no failure.
TEST_F(KindFilesTest, SiteWithASlideShowExportsWithoutFailures) {
  // The show is added to the page the site holds, so PublishSite reaches it through the site.
  add(ckSlideShow, {{"filename", "show5"}, {"files", pic("q/a.png") + "," + pic("q/b.png", Qt::blue)}}, "ss5");
  job_.OutputFolder = makeTempDir("out");
  // On failure, the job's errors are printed one per line, and ASSERT stops before the file
  // checks.
  ASSERT_TRUE(PublishSite(&site_, &job_, true)) << job_.Errors().join('\n').toStdString();
  for (const char* f : {"index.html", "images/a.png", "images/b.png", "images/show5.xml"})
    EXPECT_TRUE(QFileInfo::exists(job_.OutputFolder + f)) << f;
}

TEST_F(KindFilesTest, GalleryPicturesThumbnailsAndShadow) {
  const QString a = pic("g/a.png"), b = pic("h/a.png", Qt::blue, 9, 9);
  // Each thumbnail is made at the path GalleryThumbPath gives for prefix tn_ at 50 by 50, matching
  // the gallery's thumbwidth and thumbheight below.
  makePicture(GalleryThumbPath("tn_", a, 50, 50, false), 4, 4, Qt::red);
  makePicture(GalleryThumbPath("tn_", b, 50, 50, false), 4, 4, Qt::blue);
  TXMLWebComponent* c = add(ckGallery, {{"files", a + "," + b}, {"imgwidths", "8,9"}, {"imgheights", "8,9"},
                                        {"thumbwidth", "50"}, {"thumbheight", "50"}, {"thumb", "1"},
                                        {"prefix", "tn_"}, {"shadow", "1"}});
  const QString h = publish(c);
  EXPECT_TRUE(pictureNames().contains("shadow.png"));
  // The second a.png becomes a1.png, and the full-size link uses that name.
  EXPECT_TRUE(h.contains("href=\"images/a1.png\"")) << h.toStdString();
  // The gallery's shadow picture is listed as shadow.png, and the CSS background names it.
  EXPECT_TRUE(h.contains("url('images/shadow.png')"));
}

TEST_F(KindFilesTest, GalleryShadowFollowsARenamedShadow) {
  // The user's own picture named shadow.png comes first.
  TXMLWebComponent* img = add(ckImage, {{"src", pic("mine/shadow.png", Qt::green, 30, 30)},
                                        {"previewfile", dir_ + "mine/shadow.png"}}, "img1");
  img->SetWidth(30), img->SetHeight(30);
  // Collecting the image first gives shadow.png to the user's own picture, so the gallery's shadow
  // must take the next free name.
  CollectPublishFiles(page_, &job_, img);
  TXMLWebComponent* c = add(ckGallery, {{"files", pic("g/a.png")}, {"imgwidths", "8"}, {"imgheights", "8"},
                                        {"thumbwidth", "50"}, {"thumbheight", "50"}, {"shadow", "1"}});
  const QString h = publish(c);
  EXPECT_TRUE(h.contains("url('images/shadow1.png')")) << h.toStdString();
}

// Names holding commas or blanks stay whole between the collection and the
// HTML, so every later picture keeps its own name.
TEST_F(KindFilesTest, PublishedNamesWithCommasStayWhole) {
  // Quotes keep the comma in x,y.png and the blank in my z.png inside single entries of the files
  // list.
  const QString files = "\"" + pic("g/x,y.png") + "\",\"" + pic("h/my z.png", Qt::blue) + "\"";
  // pic is called again only to get the path. It rewrites the same files with the same arguments.
  makePicture(GalleryThumbPath("tn_", pic("g/x,y.png"), 50, 50, false), 4, 4, Qt::red);
  makePicture(GalleryThumbPath("tn_", pic("h/my z.png", Qt::blue), 50, 50, false), 4, 4, Qt::blue);
  QString h = publish(add(ckGallery, {{"files", files}, {"imgwidths", "8,8"}, {"imgheights", "8,8"},
                                      {"thumbwidth", "50"}, {"thumbheight", "50"}, {"thumb", "1"},
                                      {"prefix", "tn_"}}, "g1"));
  // The comma stays as it is in the addresses, while the blank is percent-encoded. publish decodes
  // the blank before looking the name up.
  EXPECT_TRUE(h.contains("<a href=\"images/x,y.png\"") && h.contains("src=\"images/tn_x,y.png\"")) << h.toStdString();
  EXPECT_TRUE(h.contains("<a href=\"images/my%20z.png\"") && h.contains("src=\"images/tn_my%20z.png\""))
      << h.toStdString();
  // The same quoted list, given to a script object, must yield the same names.
  h = publish(add(ckJavaScript, {{"jspaser", "5"}, {"script", "#content#"}, {"files", files}}, "js1"));
  EXPECT_TRUE(h.contains("src=\"images/x,y.png\"") && h.contains("src=\"images/my%20z.png\"")) << h.toStdString();
  // The returned HTML is not used, but publish still checks every address against the list.
  publish(add(ckSlideShow, {{"filename", "show2"}, {"files", files}}, "ss1"));
  const QString list = QString::fromUtf8(readFile(TempFolder + "show2.xml"));
  EXPECT_TRUE(list.contains("item_url=\"images/x,y.png\"") && list.contains("item_url=\"images/my%20z.png\""))
      << list.toStdString();
}

TEST_F(KindFilesTest, FrameScrollButtons) {
  const QString up = pic("btn/up.gif"), down = pic("btn/down.gif", Qt::blue);
  TXMLWebComponent* first = add(ckRollImage, {{"previewfile", pic("other/up.gif", Qt::green)}}, "r1");
  CollectPublishFiles(page_, &job_, first);  // takes "up.gif" first
  TXMLWebComponent* c = add(ckIFrame, {{"auto", "1"}, {"direction", "1"}, {"image1", up}, {"image2", down},
                                       {"src", "p2"}});
  const QString h = publish(c);
  // up1.gif because the rollover collected earlier already took up.gif. The down button's name is
  // unique and stays as it is.
  EXPECT_TRUE(h.contains("src=\"images/up1.gif\"")) << h.toStdString();
  EXPECT_TRUE(h.contains("src=\"images/down.gif\""));
}

TEST_F(KindFilesTest, VideoPlayerFlashAndMedia) {
  TXMLWebComponent* v = add(ckFlv, {{"src", data("v/clip.flv", "FLV")}}, "v1");
  QString h = publish(v);
  // The video player is listed along with the clip.
  EXPECT_TRUE(pictureNames().contains("tvlplayer.swf") && pictureNames().contains("clip.flv"));
  EXPECT_TRUE(h.contains("video=clip.flv")) << h.toStdString();  // beside the player
  TXMLWebComponent* f = add(ckFlash, {{"src", data("m/movie.swf", "FWS")}}, "f1");
  // A movie source is published into the picture folder and named in the movie parameter.
  EXPECT_TRUE(publish(f).contains("<param name=\"movie\" value=\"images/movie.swf\">"));
  TXMLWebComponent* m = add(ckEmbed, {{"src", data("m/song.mp3", "ID3")}, {"embedtype", "0"}}, "m1");
  // A sound given to an embed object is addressed in the picture folder too.
  EXPECT_TRUE(publish(m).contains("<embed src=\"images/song.mp3\""));
}

TEST_F(KindFilesTest, PaymentFormAndScrollerPictures) {
  // imagetype 0 uses the given picture, which is sent and addressed in the picture folder.
  EXPECT_TRUE(publish(add(ckPaypal, {{"imagetype", "0"}, {"image", pic("pay/buy.gif")}}, "pp1"))
                  .contains("src=\"images/buy.gif\""));
  EXPECT_TRUE(publish(add(ckForm, {{"formtype", "7"}, {"previewfile", pic("form/go.png")}}, "fi1"))
                  .contains("src=\"images/go.png\""));
  // Two files named one.png from different folders, with different content. The second becomes
  // one1.png.
  const QString h = publish(add(ckJavaScript, {{"jspaser", "5"}, {"script", "#content#"},
                                               {"files", pic("s/one.png") + "," + pic("t/one.png", Qt::blue, 9, 9)}},
                                "js1"));
  EXPECT_TRUE(h.contains("src=\"images/one1.png\"")) << h.toStdString();
}

// A whole published page with a form, a slide show and a gallery is HTML a
// parser accepts: tags balance and nothing is left unclosed.
TEST_F(KindFilesTest, ExportedPageParses) {
  // The check runs an outside script, so without python3 the test stops here instead of failing
  // further down.
  ASSERT_TRUE(have("python3")) << "python3 is not installed";
  // The & in the action tests attribute escaping. The three fields below attach to this form
  // through its id.
  TXMLWebComponent* form = add(ckForm, {{"formtype", "1"}, {"formname", "f"}, {"action", "/send?a=1&b=2"}}, "form1");
  // Quotes and angle brackets in the value must be escaped for the page to parse.
  add(ckForm, {{"formtype", "3"}, {"formname", "who"}, {"formvalue", "\"me\" <you>"}, {"parentform", form->GetId()}},
      "t1");
  // Options are separated by CRLF, and the second name holds a '<'.
  add(ckForm, {{"formtype", "9"}, {"formname", "l"}, {"options", "A=1\r\nB<=2"}, {"parentform", form->GetId()}}, "l1");
  add(ckForm, {{"formtype", "5"}, {"formname", "c"}, {"parentform", form->GetId()}}, "c1");
  // The second title holds & and <, which must be escaped in both the playlist and the page.
  add(ckSlideShow, {{"filename", "show1"}, {"files", pic("s/a.png") + "," + pic("s/b.png", Qt::blue)},
                    {"titles", "One,\"Two & <three>\""}},
      "ss1");
  add(ckGallery, {{"files", pic("g/c.png") + "," + pic("g/d.png", Qt::blue)}, {"imgwidths", "8,8"},
                  {"imgheights", "8,8"}, {"thumbwidth", "20"}, {"thumbheight", "20"}, {"title", "1"},
                  {"titles", "c<1>,d"}, {"titlestyle", "7"}, {"border", "1"}, {"borderwidth", "1"}, {"shadow", "1"}},
      "gal1");
  // Names a picture file that the test does not create.
  add(ckPaypal, {{"pptype", "0"}, {"item_name", "a \"b\""}, {"imagetype", "1"}, {"image", "x.gif"}}, "pp1");
  // Renders the whole page, every object together, with the job.
  const QString html = PageToHtml(page_, &job_, true);
  const QString path = makeTempDir("page") + "page.html";
  ASSERT_TRUE(writeFile(path, html.toUtf8()));
  const QString checker = fixturePath("kinds/check_html.py");
  QString out;
  // Exit code 0 means the checker accepted the page. Its output is shown when it did not.
  EXPECT_EQ(run("python3", {checker, path}, &out), 0) << out.toStdString();
  // The slide show's script and the form's fields are there.
  EXPECT_TRUE(html.contains("<form name=\"f\""));
  EXPECT_TRUE(html.contains("var address = \"images/show1.xml"));
  // The checker does find faults.
  EXPECT_NE(run("python3", {checker, fixturePath("kinds/broken.html")}, &out), 0);
  EXPECT_TRUE(out.contains("odd attribute name")) << out.toStdString();
  EXPECT_TRUE(html.contains("<div class=\"item\""));
}

}  // namespace
}  // namespace tavolin::test
