// Pages brought in from outside: older single-page files and laid-out HTML
// documents, and the references of pages taken from other site files.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include <cstring>
#include <time.h>
#include <functional>

#include "common/MediaBytes.h"
#include "common/TextDrawing.h"
#include "common/TestEnv.h"
#include "model/ModelTestUtil.h"
#include "model/ImportFiles.h"
#include "model/TextBoxServices.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

using namespace tavolin;
using tavolin::test::makeTempDir;

namespace {

class RecordingTextBoxes : public TextBoxServices {
 public:
  void SetDefaultTextColor(TColor color) override { colors.push_back(color); }
  QString ConvertOldComponent(TXMLWebComponent* component) override {
    const QString text = component->GetNodeText().trimmed();
    converted << text;
    // A document this double cannot read stays in its older form.
    if (text.startsWith(QLatin1String("BROKEN"))) return QStringLiteral("cannot read ") + component->GetId();
    component->SetRvf(text);
    component->GetNode().removeOwnText();  // the new child element stays
    return QString();
  }
  bool ImportHtml(TXMLWebComponent* component, const QString& html, TColor,
                  const std::function<QString(int)>& = {}) override {
    if (html.contains(QLatin1String("FAIL"))) return false;
    imported << html;
    component->SetHtmlCode(html);
    return true;
  }
  std::vector<TColor> colors;
  QStringList converted;
  QStringList imported;
};

QByteArray pictureBytes(int w, int h, const char* format = "PNG") {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

class PageImportTest : public tavolin::test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    saved_ = {ImportFolder, NavbarFolder, TempFolder};
    root_ = makeTempDir(QStringLiteral("import"));
    ImportFolder = root_ + QStringLiteral("Import/");
    NavbarFolder = root_ + QStringLiteral("Navbar/");
    TempFolder = root_ + QStringLiteral("tmp/");
    QDir().mkpath(ImportFolder);
    QDir().mkpath(TempFolder);
    site_.NewSite();
    page_ = site_.GetPage(0);
    SetTextBoxServices(&boxes_);
    SetTextNodeTagsForTest({"img", "input", "select", "textarea", "form", "iframe", "object",
                            "embed", "bgsound", "script", "style"});
  }
  void TearDown() override {
    SetTextBoxServices(nullptr);
    ImportFolder = saved_[0];
    NavbarFolder = saved_[1];
    TempFolder = saved_[2];
    ModelTest::TearDown();
  }
  TXMLWebComponent* byId(const QString& id) const { return page_->FindComponent(id); }

  QStringList saved_;
  QString root_;
  TXMLWebSite site_;
  TXMLWebPage* page_ = nullptr;
  RecordingTextBoxes boxes_;
};

// ---- older page files -------------------------------------------------------------------

TEST_F(PageImportTest, OldPageFileConvertsObjectsFilesAndStyles) {
  const QString dir = makeTempDir(QStringLiteral("old"));
  const QByteArray png = pictureBytes(4, 3);
  const QString b64 = QString::fromLatin1(png.toBase64());
  const QString existing = dir + QStringLiteral("kept.png");
  ASSERT_TRUE(writeFile(existing, png));
  const QString xml =
      QStringLiteral(
          "<?xml version=\"1.0\"?>\r\n<document><body textcolor=\"#0000FF\" bgimage=\"C:\\old\\back.png\" "
          "bgimagedata=\"%1\">"
          "<TavolinComponent type=\"3\" id=\"image1\" left=\"5\" top=\"6\" width=\"4\" height=\"3\" "
          "src=\"C:\\My Pictures\\photo.png\" previewdata=\"%1\"/>"
          "<TavolinComponent type=\"3\" id=\"image2\" src=\"%2\" previewfile=\"%2\" previewdata=\"%1\"/>"
          "<TavolinComponent type=\"2\" id=\"text1\">OLDRVF</TavolinComponent>"
          "<TavolinComponent type=\"5\" id=\"nav1\" textleft=\"7\" texttop=\"8\" navcount=\"4\" "
          "navtarget0=\"1\" navtarget1=\"9\" navtarget2=\"4\" navtarget3=\"x\">%1</TavolinComponent>"
          "<TavolinComponent type=\"4\" id=\"shape1\" fillstyle=\"-1\" fillimage=\"d:\\fill.png\" "
          "fillimagedata=\"%1\"/>"
          "<TavolinComponent type=\"14\" formtype=\"7\" id=\"formimage1\" src=\"b.png\" previewdata=\"%1\"/>"
          "</body><css><a cssname=\"oldlink\"><link color=\"#FF0000\"/></a></css></document>")
          .arg(b64, existing);
  const QString file = dir + QStringLiteral("old.tvl");
  ASSERT_TRUE(writeFile(file, xml.toUtf8()));
  const QString resources = ImportFolder + QStringLiteral("old/");

  ASSERT_TRUE(page_->ImportOldPage(file, resources));
  ASSERT_EQ(page_->GetComponentCount(), 6);
  // Embedded files land in the resource folder under their own names.
  EXPECT_EQ(page_->GetBodyAttr("bgimage"), resources + "back.png");
  EXPECT_EQ(page_->GetBodyAttr("bgpreview"), resources + "back.png");
  EXPECT_FALSE(page_->GetBodyNode().hasAttribute("bgimagedata"));
  TXMLWebComponent* image = page_->GetComponent(0);
  EXPECT_EQ(image->GetType(), ckImage);
  EXPECT_EQ(image->GetAttr("src"), resources + "photo.png");
  EXPECT_EQ(image->GetAttr("previewfile"), resources + "photo.png");
  EXPECT_EQ(readFile(resources + "photo.png"), png);
  EXPECT_FALSE(image->GetNode().hasAttribute("previewdata"));
  EXPECT_EQ(image->GetLeft(), 5);
  // A file still at its stored path keeps that path; its data goes.
  TXMLWebComponent* kept = page_->GetComponent(1);
  EXPECT_EQ(kept->GetAttr("src"), existing);
  EXPECT_FALSE(kept->GetNode().hasAttribute("previewdata"));
  // Old text objects go through the text-box editor with the page's colour.
  EXPECT_EQ(boxes_.converted, QStringList{"OLDRVF"});
  ASSERT_EQ(boxes_.colors.size(), 1u);
  EXPECT_EQ(boxes_.colors[0], HtmlToColor("#0000FF"));
  // Navigation bar: margins, link targets by number, its old picture as a file.
  TXMLWebComponent* nav = page_->GetComponent(3);
  EXPECT_EQ(nav->GetAttr("hormargin"), "7");
  EXPECT_EQ(nav->GetAttr("vermargin"), "8");
  EXPECT_EQ(nav->GetAttr("navtarget0"), "_blank");
  EXPECT_EQ(nav->GetAttr("navtarget1"), "");
  EXPECT_EQ(nav->GetAttr("navtarget2"), "_top");
  EXPECT_EQ(nav->GetAttr("navtarget3"), "");
  EXPECT_TRUE(nav->GetAttr("normalimage").startsWith(NavbarFolder));
  EXPECT_EQ(readFile(nav->GetAttr("normalimage")), png);
  EXPECT_EQ(nav->GetNodeText(), "");
  EXPECT_EQ(page_->GetComponent(4)->GetAttr("fillimage"), resources + "fill.png");
  EXPECT_EQ(page_->GetComponent(5)->GetAttr("src"), resources + "b.png");
  // Link styles join the site's.
  EXPECT_NE(site_.GetCssStyle()->FindByName("oldlink"), nullptr);
  // Ids are unique on the page.
  QSet<QString> ids;
  for (int i = 0; i < page_->GetComponentCount(); ++i) ids.insert(page_->GetComponent(i)->GetId());
  EXPECT_EQ(ids.size(), 6);
}

TEST_F(PageImportTest, OldTextObjectsThatCannotBeConvertedAreReported) {
  const QString dir = makeTempDir(QStringLiteral("oldtext"));
  const QString xml = QStringLiteral(
      "<document><body>"
      "<Component type=\"2\" id=\"text1\">GOOD</Component>"
      "<Component type=\"7\" id=\"marquee1\">BROKEN one</Component>"
      "<Component type=\"2\" id=\"text2\">BROKEN two</Component>"
      "</body></document>");
  ASSERT_TRUE(writeFile(dir + "text.tvl", xml.toUtf8()));
  ASSERT_TRUE(page_->ImportOldPage(dir + "text.tvl", ImportFolder + QStringLiteral("t/")));
  ASSERT_EQ(page_->GetComponentCount(), 3);
  const QStringList expected{"cannot read " + page_->GetComponent(1)->GetId(),
                             "cannot read " + page_->GetComponent(2)->GetId()};
  EXPECT_EQ(page_->ImportProblems(), expected);
  EXPECT_EQ(page_->GetComponent(0)->GetRvf(), "GOOD");
  EXPECT_EQ(page_->GetComponent(1)->GetNodeText(), "BROKEN one");
  // The next import starts with a clean list.
  ASSERT_TRUE(writeFile(dir + "fine.tvl", "<document><body><Component type=\"2\">OK</Component></body></document>"));
  ASSERT_TRUE(page_->ImportOldPage(dir + "fine.tvl", ImportFolder + QStringLiteral("t/")));
  EXPECT_TRUE(page_->ImportProblems().isEmpty());
}

TEST_F(PageImportTest, OldPageEmbeddedFileNamesTakenInTheResourceFolder) {
  const QString dir = makeTempDir(QStringLiteral("old2"));
  const QByteArray png = pictureBytes(4, 3);
  const QString resources = ImportFolder + QStringLiteral("two/");
  QDir().mkpath(resources);
  // Same size: the same file; another size: the next numbered name.
  ASSERT_TRUE(writeFile(resources + "same.png", QByteArray(png.size(), 'x')));
  ASSERT_TRUE(writeFile(resources + "other.png", "short"));
  const QString b64 = QString::fromLatin1(png.toBase64());
  const QString xml = QStringLiteral(
                          "<document><body>"
                          "<Component type=\"3\" src=\"c:\\same.png\" previewdata=\"%1\"/>"
                          "<Component type=\"3\" src=\"c:\\other.png\" previewdata=\"%1\"/>"
                          "<Component type=\"3\" src=\"..\" previewdata=\"%1\"/>"
                          "</body></document>")
                          .arg(b64);
  ASSERT_TRUE(writeFile(dir + "two.tvl", xml.toUtf8()));
  ASSERT_TRUE(page_->ImportOldPage(dir + "two.tvl", resources));
  EXPECT_EQ(page_->GetComponent(0)->GetAttr("src"), resources + "same.png");
  EXPECT_EQ(readFile(resources + "same.png"), QByteArray(png.size(), 'x'));
  EXPECT_EQ(page_->GetComponent(1)->GetAttr("src"), resources + "other1.png");
  EXPECT_EQ(readFile(resources + "other1.png"), png);
  // A name that is no file name never leaves the folder.
  const QString odd = page_->GetComponent(2)->GetAttr("src");
  EXPECT_TRUE(odd.startsWith(resources)) << odd.toStdString();
  EXPECT_EQ(readFile(odd), png);
}

TEST_F(PageImportTest, OldPageFilesThatAreNotOldPagesLeaveThePageAlone) {
  const QString dir = makeTempDir(QStringLiteral("bad"));
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"site.tvl", "<site><pages/></site>"},
      {"broken.tvl", "<document><body>"},
      {"nobody.tvl", "<document><css/></document>"},
      {"empty.tvl", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeFile(dir + c.name, c.bytes));
    const XmlElement before = page_->GetBodyNode();
    EXPECT_FALSE(page_->ImportOldPage(dir + c.name, ImportFolder + "x/")) << c.name;
    EXPECT_EQ(page_->GetBodyNode(), before) << c.name;
    EXPECT_EQ(page_->GetComponentCount(), 0) << c.name;
  }
  EXPECT_FALSE(page_->ImportOldPage(dir + "missing.tvl", ImportFolder + "x/"));
  EXPECT_FALSE(page_->ImportOldPage(dir, ImportFolder + "x/"));
}

// ---- HTML documents ------------------------------------------------------------------------

// Builds the browser's snapshot of a document element by element.
class Snapshot {
 public:
  explicit Snapshot(const QString& url) { root_["url"] = url; }
  int add(const QString& tag, int parent, QRectF r, QJsonObject attrs = {}, QJsonObject extra = {}) {
    QJsonObject o = extra;
    o["t"] = tag;
    o["p"] = parent;
    o["x"] = r.x();
    o["y"] = r.y();
    o["w"] = r.width();
    o["h"] = r.height();
    o["a"] = attrs;
    els_.append(o);
    return int(els_.size()) - 1;
  }
  void set(const char* key, const QJsonValue& v) { root_[QLatin1String(key)] = v; }
  QByteArray json() const {
    QJsonObject r = root_;
    r["els"] = els_;
    return QJsonDocument(r).toJson();
  }

 private:
  QJsonObject root_;
  QJsonArray els_;
};

QJsonObject markup(const QString& html, const QString& text) {
  return QJsonObject{{"html", html}, {"txt", text}};
}

class FakeDownloads : public THtmlImportServices {
 public:
  bool Download(const QString& url, const QString& file) override {
    asked << url;
    if (!bodies.contains(url)) return false;
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bodies.value(url)) == bodies.value(url).size();
  }
  void Pump() override { ++pumps; }
  void LeftOut(const QString& what) override { left << what; }
  void Renamed(const QString& name, const QString& kept) override { renamed << name + " -> " + kept; }
  QString OutOfTime() override { return late ? late() : QString(); }
  // Why the import's time is up; empty while it is not.
  std::function<QString()> late;
  QHash<QString, QByteArray> bodies;
  QStringList asked;
  QStringList left;
  QStringList renamed;
  int pumps = 0;
};

TEST_F(PageImportTest, HtmlDocumentBecomesPlacedObjects) {
  const QString dir = makeTempDir(QStringLiteral("html"));
  const QByteArray small = pictureBytes(20, 10);
  ASSERT_TRUE(writeFile(dir + "pic.png", small));
  ASSERT_TRUE(writeFile(dir + "cell.png", pictureBytes(50, 40)));
  ASSERT_TRUE(writeFile(dir + "tile.png", pictureBytes(8, 8)));
  ASSERT_TRUE(writeFile(dir + "inner.html", "<p>inner</p>"));
  // Outside what the import reads: the home folder is no page's area here.
  const QString outside = QDir::homePath() + "/outside/secret.png";
  ASSERT_TRUE(QDir().mkpath(QDir::homePath() + "/outside"));
  ASSERT_TRUE(writeFile(outside, small));
  const QString url = QUrl::fromLocalFile(dir + "page.html").toString();
  const auto fileUrl = [&](const QString& name) { return QUrl::fromLocalFile(dir + name).toString(); };

  Snapshot s(url);
  s.set("title", "My Page");
  s.set("metas", QJsonArray{QJsonArray{"Description", "", "about it"}, QJsonArray{"", "imagetoolbar", "NO"},
                            QJsonArray{"generator", "", "x"}});
  const int body = s.add("body", -1, {0, 0, 800, 600}, {{"bgcolor", "#FFFFFF"}, {"text", "#000080"}});
  s.add("div", body, {40, 30, 200, 50}, {}, markup("<div>Hello <b>there</b></div>", "Hello there"));
  s.add("div", body, {40, 100, 200, 50}, {}, markup("<div>  </div>", "   "));      // blank: nothing
  s.add("div", body, {40, 160, 1, 50}, {}, markup("<div>thin</div>", "thin"));      // too thin
  const int table = s.add("table", body, {40, 220, 300, 80}, {},
                          markup("<TABLE><tr><td>cell</td></tr></TABLE>", "cell"));
  s.add("tbody", table, {40, 220, 300, 80});
  const int link = s.add("a", body, {-30, 310, 20, 10}, {{"href", "http://example.org/"}, {"target", "_top"}});
  s.add("img", link, {-30, 310, 20, 10}, {{"src", fileUrl("pic.png")}});
  s.add("img", body, {100, 310, 20, 10}, {{"src", QUrl::fromLocalFile(outside).toString()}});
  s.add("img", body, {130, 310, 20, 10}, {{"src", fileUrl("missing.png")}});
  s.add("embed", body, {160, 310, 20, 10}, {{"src", fileUrl("pic.png")}});
  s.add("iframe", body, {300, 30, 120, 90}, {{"src", "inner.html"}, {"scrolling", "no"}, {"frameborder", "0"}});
  const int form = s.add("form", body, {40, 400, 300, 100}, {{"name", "contact"}, {"action", "/send"}, {"method", "post"}});
  s.add("input", form, {40, 400, 150, 20}, {{"type", "radio"}, {"name", "r"}, {"value", "yes"}}, {{"chk", true}});
  s.add("input", form, {40, 430, 150, 20}, {{"type", "TEXT"}, {"name", "who"}}, {{"ml", 30}});
  s.add("input", form, {40, 460, 150, 20}, {{"type", "hidden"}, {"name", "h"}, {"value", "v"}});
  const int sel = s.add("select", form, {200, 400, 100, 20}, {{"name", "pick"}},
                        {{"mul", true}, {"opts", QJsonArray{QJsonArray{"One", "1"}, QJsonArray{"Two", "2"}}}});
  s.add("option", sel, {0, 0, 0, 0}, {}, markup("<option>One</option>", "One"));
  s.add("input", body, {500, 30, 80, 20}, {{"type", "submit"}, {"value", "Go"}});
  s.add("td", body, {500, 100, 50, 40}, {{"background", "cell.png"}});
  s.add("div", body, {500, 200, 64, 32}, {}, {{"bg", QString("url(\"%1\")").arg(fileUrl("tile.png"))}, {"rep", "repeat-x"}});

  THtmlDocument doc;
  ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
  FakeDownloads net;
  ASSERT_TRUE(page_->ImportHtml(doc, &net));
  EXPECT_GT(net.pumps, 10);
  // Nothing was fetched over the network: every address was local.
  EXPECT_TRUE(net.asked.isEmpty());

  EXPECT_EQ(page_->GetBodyAttr("title"), "My Page");
  EXPECT_EQ(page_->GetBodyAttr("Description"), "about it");
  EXPECT_EQ(page_->GetBodyAttr("imagetoolbar"), "1");
  EXPECT_EQ(page_->GetBodyAttr("generator"), "");
  EXPECT_EQ(page_->GetBodyAttr("backgroundcolor"), "#FFFFFF");
  EXPECT_EQ(page_->GetBodyAttr("textcolor"), "#000080");

  QHash<int, QList<TXMLWebComponent*>> byKind;
  for (int i = 0; i < page_->GetComponentCount(); ++i) byKind[page_->GetComponent(i)->GetType()] << page_->GetComponent(i);
  // Text boxes only from visible, non-blank text; a table's kind from its HTML.
  ASSERT_EQ(byKind[ckText].size(), 1);
  ASSERT_EQ(byKind[ckTable].size(), 1);
  EXPECT_EQ(boxes_.imported, (QStringList{"<div>Hello <b>there</b></div>", "<TABLE><tr><td>cell</td></tr></TABLE>"}));
  // The picture at -30 counts from 0; everything then moves left by the
  // smallest left (0), so the rest stays where the browser drew it.
  TXMLWebComponent* text = byKind[ckText][0];
  EXPECT_EQ(text->GetLeft(), 40);
  EXPECT_EQ(text->GetTop(), 30);
  EXPECT_EQ(text->GetWidth(), 200);
  EXPECT_EQ(text->GetHeight(), 50);
  // Pictures: only the one from the page's folder (the other outside it, one missing).
  const QList<TXMLWebComponent*> images = byKind[ckImage];
  ASSERT_EQ(images.size(), 2);
  TXMLWebComponent* pic = images[0]->GetAttr("src") == dir + "pic.png" ? images[0] : images[1];
  TXMLWebComponent* cell = pic == images[0] ? images[1] : images[0];
  EXPECT_EQ(pic->GetLeft(), 0);
  EXPECT_EQ(pic->GetTop(), 310);
  EXPECT_EQ(pic->GetAttr("linkurl"), "http://example.org/");
  EXPECT_EQ(pic->GetAttr("linktype"), "_top");
  EXPECT_EQ(pic->GetAttr("resample"), "1");
  EXPECT_EQ(pic->GetAttr("originwidth"), "20");
  // A cell background as large as the cell is a picture; a tiled one a shape.
  EXPECT_EQ(cell->GetAttr("src"), dir + "cell.png");
  EXPECT_EQ(cell->GetLeft(), 500);
  ASSERT_EQ(byKind[ckShape].size(), 1);
  EXPECT_EQ(byKind[ckShape][0]->GetAttr("fillimage"), dir + "tile.png");
  EXPECT_EQ(byKind[ckShape][0]->GetAttr("fillstyle"), "-1");
  EXPECT_EQ(byKind[ckShape][0]->GetWidth(), 64);
  EXPECT_EQ(byKind[ckShape][0]->GetHeight(), 8);
  // The inline frame shows the page of the imported folder, by its path.
  ASSERT_EQ(byKind[ckIFrame].size(), 1);
  EXPECT_EQ(byKind[ckIFrame][0]->GetAttr("src"), dir + "inner.html");
  EXPECT_EQ(byKind[ckIFrame][0]->GetAttr("scroll"), "no");

  // The form and its fields.
  TXMLWebComponent* f = byId("form1");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetAttr("formname"), "contact");
  EXPECT_EQ(f->GetAttr("method"), "post");
  TXMLWebComponent* radio = byId("formradio1");
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->GetAttr("radiostate"), "1");
  EXPECT_EQ(radio->GetAttr("parentform"), "form1");
  EXPECT_EQ(radio->GetAttr("parentformname"), "contact");
  EXPECT_EQ(radio->GetAttr("formvalue"), "yes");
  TXMLWebComponent* who = byId("formtext1");
  ASSERT_NE(who, nullptr);
  EXPECT_EQ(who->GetAttr("maxlength"), "30");
  EXPECT_EQ(who->GetAttr("inputtype"), "0");
  TXMLWebComponent* list = byId("formselect1");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetAttr("options"), "One=1\r\nTwo=2");
  EXPECT_EQ(list->GetAttr("multiple"), "1");
  TXMLWebComponent* submit = byId("formbutton1");
  ASSERT_NE(submit, nullptr);
  EXPECT_EQ(submit->GetAttr("buttontype"), "1");
  EXPECT_EQ(submit->GetAttr("parentform"), "");
  // Forms and hidden fields go below the content.
  TXMLWebComponent* hidden = byId("formhidden1");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetWidth(), 104);
  EXPECT_EQ(f->GetTop(), 450);  // the lowest bottom: the text field at 430 + 20
  EXPECT_EQ(hidden->GetTop(), f->GetTop());
  // No embed object.
  EXPECT_TRUE(byKind[ckEmbed].isEmpty());
}

TEST_F(PageImportTest, RemotePicturesAreDownloadedIntoTheImportFolder) {
  const QByteArray png = pictureBytes(12, 9);
  Snapshot s("http://127.0.0.1:9/site/page.html");
  const int body = s.add("body", -1, {0, 0, 800, 600}, {{"background", "img/back.png"}});
  s.add("img", body, {10, 20, 30, 30}, {{"src", "http://127.0.0.1:9/site/img/a.png?x=1"}});
  s.add("img", body, {50, 20, 30, 30}, {{"src", "http://127.0.0.1:9/site/img/a.png?x=1"}});
  s.add("img", body, {90, 20, 30, 30}, {{"src", "http://127.0.0.1:9/gone.png"}});
  s.add("img", body, {130, 20, 30, 30}, {{"src", "http://127.0.0.1:9/noext"}});
  s.add("img", body, {170, 20, 30, 30}, {{"src", "ftp://127.0.0.1:9/a.png"}});
  s.add("img", body, {210, 20, 30, 30}, {{"src", "file:///etc/hostname.png"}});
  s.add("img", body, {250, 20, 30, 30}, {{"src", "http://127.0.0.1:9/%2E%2E"}});
  THtmlDocument doc;
  ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
  FakeDownloads net;
  net.bodies.insert("http://127.0.0.1:9/site/img/a.png?x=1", png);
  net.bodies.insert("http://127.0.0.1:9/site/img/back.png", png);
  net.bodies.insert("http://127.0.0.1:9/%2E%2E", png);
  ASSERT_TRUE(page_->ImportHtml(doc, &net));
  const QString folder = ImportFolder + "127.0.0.1/";
  EXPECT_EQ(page_->GetBodyAttr("bgimage"), folder + "back.png");
  // The same address is fetched once; a failed one, one without a file
  // name and other schemes give no picture.
  EXPECT_EQ(net.asked.count("http://127.0.0.1:9/site/img/a.png?x=1"), 1);
  EXPECT_FALSE(net.asked.contains("ftp://127.0.0.1:9/a.png"));
  ASSERT_EQ(page_->GetComponentCount(), 2);
  for (int i = 0; i < 2; ++i) {
    TXMLWebComponent* c = page_->GetComponent(i);
    EXPECT_TRUE(c->GetAttr("src").startsWith(folder)) << c->GetAttr("src").toStdString();
    EXPECT_EQ(readFile(c->GetAttr("src")), png);
    // Remote pictures keep the size the browser drew.
    EXPECT_EQ(c->GetWidth(), 30);
  }
  EXPECT_EQ(page_->GetComponent(0)->GetLeft(), 0);  // moved left by the smallest left (10)
  EXPECT_EQ(page_->GetComponent(1)->GetLeft(), 40);
  // Only the two fetched pictures were written, inside the host's folder.
  EXPECT_EQ(QDir(ImportFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"127.0.0.1"});
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

// What a page names as a picture, a sound or a Flash movie comes in only when
// it is one: a picture the program's reader decodes within its limits, a
// drawing the import can read, a sound or a movie told by its first bytes;
// a downloaded reply likewise. Each file refused is named with why.
TEST_F(PageImportTest, FilesComeInOnlyAsWhatThePageTakesThemFor) {
  const QString dir = makeTempDir(QStringLiteral("kinds"));
  const QString x = dir + "x/";
  ASSERT_TRUE(QDir().mkpath(x));
  const QByteArray statement = "Statement of account 1234\nBalance 5000\n";
  ASSERT_TRUE(writeFile(dir + "statement.txt", statement));
  ASSERT_TRUE(writeFile(x + "pic.png", pictureBytes(20, 10)));
  ASSERT_TRUE(writeFile(x + "named.png", statement));
  QByteArray cut = pictureBytes(40, 40);
  cut.truncate(60);
  ASSERT_TRUE(writeFile(x + "cut.png", cut));
  // A picture whose header claims 30000 x 30000 pixels.
  const QByteArray huge("GIF89a\x30\x75\x30\x75\x00\x00\x00"
                        "\x2C\x00\x00\x00\x00\x30\x75\x30\x75\x80\x00\x00\x00\xFF\xFF\xFF"
                        "\x02\x02\x44\x01\x00\x3B", 35);
  ASSERT_TRUE(writeFile(x + "huge.gif", huge));
  ASSERT_TRUE(writeFile(x + "drawing.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                                           "width=\"30\" height=\"20\"><rect width=\"30\" height=\"20\"/></svg>"));
  ASSERT_TRUE(writeFile(x + "settings.xml", "<?xml version=\"1.0\"?><settings><svg/><pass>x</pass></settings>"));
  ASSERT_TRUE(writeFile(x + "tune.wav", test::WaveFile()));
  ASSERT_TRUE(writeFile(x + "tune.mp3", test::Mp3File()));
  ASSERT_TRUE(writeFile(x + "frames.mp3", test::Mp3Frames(4)));
  ASSERT_TRUE(writeFile(x + "tune.au", test::AuFile()));
  ASSERT_TRUE(writeFile(x + "tune.aif", test::AiffFile()));
  // Texts as Windows writes them (UTF-16 with a byte-order mark, UTF-8
  // with one) and a text whose first letters spell an MP3 tag's.
  const QString passwords = "passwords\r\nmail: hunter2\r\n";
  ASSERT_TRUE(writeFile(dir + "utf16le.txt", test::Utf16WithMark(passwords, true)));
  ASSERT_TRUE(writeFile(dir + "utf16be.txt", test::Utf16WithMark(passwords, false)));
  ASSERT_TRUE(writeFile(dir + "utf8bom.txt", "\xEF\xBB\xBF" + passwords.toUtf8()));
  ASSERT_TRUE(writeFile(dir + "id3.txt", "ID3 tags to fix; card PIN 4711\n"));
  ASSERT_TRUE(writeFile(dir + "links.ram", "http://bank.example/statement\nhttps://mail.example/inbox\n"));
  ASSERT_TRUE(writeFile(x + "tune.mid", test::MidiFile()));
  ASSERT_TRUE(writeFile(x + "movie.swf", test::SwfFile()));
  ASSERT_TRUE(writeFile(x + "notes.swf", "FWS: forward with standing orders\n"));
  const QString url = QUrl::fromLocalFile(x + "page.html").toString();
  const QString web = "http://127.0.0.1:9/";
  enum Use { Img, Button, BodyBack, BoxBack, CellBack, Sound, Movie };
  const struct {
    const char* name;
    Use use;
    QString address;  // as the page names it
    bool in;          // the file comes in
    const char* why;  // a piece of the reason it is named with
  } cases[] = {
      // Refused, and named.
      {"text as picture", Img, "../statement.txt", false, "not a picture"},
      {"text as image button", Button, "../statement.txt", false, "not a picture"},
      {"text as page background", BodyBack, "../statement.txt", false, "not a picture"},
      {"text as box background", BoxBack, "../statement.txt", false, "not a picture"},
      {"text as cell background", CellBack, "../statement.txt", false, "not a picture"},
      {"text as sound", Sound, "../statement.txt", false, "not a sound but a text"},
      {"utf-16le text as sound", Sound, "../utf16le.txt", false, "not a sound but a text"},
      {"utf-16be text as sound", Sound, "../utf16be.txt", false, "not a sound but a text"},
      {"utf-8 text with a byte-order mark as sound", Sound, "../utf8bom.txt", false, "not a sound but a text"},
      {"text starting ID3 as sound", Sound, "../id3.txt", false, "not a sound but a text"},
      {"text starting FWS as movie", Movie, "notes.swf", false, "not a Flash movie but a text"},
      {"text as movie", Movie, "../statement.txt", false, "not a Flash movie"},
      {"links as sound", Sound, "../links.ram", false, "not a sound"},
      {"text named as a picture", Img, "named.png", false, "not a picture"},
      {"picture cut short", Img, "cut.png", false, "cannot read"},
      {"picture past the limit", Img, "huge.gif", false, "too large"},
      {"XML that is no drawing", Img, "settings.xml", false, "drawing"},
      {"picture as sound", Sound, "pic.png", false, "not a sound"},
      {"sound as picture", Img, "tune.wav", false, "not a picture"},
      {"picture as movie", Movie, "pic.png", false, "not a Flash movie"},
      {"web reply that is text", Img, web + "router.conf", false, "the reply is not a picture"},
      {"web reply named as a picture", Img, web + "fake.png", false, "the reply is not a picture"},
      {"web reply as sound", Sound, web + "fake.wav", false, "the reply is not a sound but a text"},
      {"web reply of utf-16 text as sound", Sound, web + "notes.mp3", false, "the reply is not a sound but a text"},
      // Let through.
      {"picture", Img, "pic.png", true, ""},
      {"image button", Button, "pic.png", true, ""},
      {"page background", BodyBack, "pic.png", true, ""},
      {"box background", BoxBack, "pic.png", true, ""},
      {"cell background", CellBack, "pic.png", true, ""},
      {"drawing", Img, "drawing.svg", true, ""},
      {"wave sound", Sound, "tune.wav", true, ""},
      {"MIDI sound", Sound, "tune.mid", true, ""},
      {"MP3 sound", Sound, "tune.mp3", true, ""},
      {"MP3 sound without a tag", Sound, "frames.mp3", true, ""},
      {"AU sound", Sound, "tune.au", true, ""},
      {"AIFF sound", Sound, "tune.aif", true, ""},
      {"movie", Movie, "movie.swf", true, ""},
      {"web picture", Img, web + "real.png", true, ""},
      {"web sound", Sound, web + "real.wav", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLWebPage* page = site_.GetPage(site_.AddPage(site_.NewPage()));
    ASSERT_NE(page, nullptr);
    Snapshot s(url);
    const QJsonObject body = c.use == BodyBack ? QJsonObject{{"background", c.address}} : QJsonObject{};
    const int b = s.add("body", -1, {0, 0, 800, 600}, body);
    switch (c.use) {
      case Img: s.add("img", b, {10, 10, 20, 10}, {{"src", c.address}}); break;
      case Button: s.add("input", b, {10, 10, 20, 10}, {{"type", "image"}, {"src", c.address}}); break;
      case BodyBack: break;
      case BoxBack: s.add("div", b, {10, 10, 20, 10}, {}, {{"bg", "url(\"" + c.address + "\")"}, {"rep", "no-repeat"}}); break;
      case CellBack: s.add("td", b, {10, 10, 20, 10}, {{"background", c.address}}); break;
      case Sound: s.add("bgsound", b, {0, 0, 0, 0}, {{"src", c.address}}); break;
      case Movie:
        s.add("object", b, {10, 10, 40, 30},
              {{"classid", "clsid:D27CDB6E-AE6D-11CF-96B8-444553540000"}, {"movie", c.address}});
        break;
    }
    THtmlDocument doc;
    ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
    FakeDownloads net;
    net.bodies.insert(web + "router.conf", "admin_password=hunter2\n");
    net.bodies.insert(web + "fake.png", "<html><body>Not found</body></html>");
    net.bodies.insert(web + "fake.wav", "<html><body>Not found</body></html>");
    net.bodies.insert(web + "real.png", pictureBytes(12, 9));
    net.bodies.insert(web + "real.wav", test::WaveFile());
    net.bodies.insert(web + "notes.mp3", "\xFF\xFEn\0o\0t\0e\0s\0");
    ASSERT_TRUE(page->ImportHtml(doc, &net));
    QString taken = page->GetBodyAttr("bgimage") + '\n' + page->GetBodyAttr("bgsound") + '\n';
    for (int i = 0; i < page->GetComponentCount(); ++i)
      for (const char* a : {"src", "fillimage"}) taken += page->GetComponent(i)->GetAttr(a) + '\n';
    const QString told = net.left.join('\n');
    const QString name = c.address.mid(c.address.lastIndexOf('/') + 1);
    if (c.in) {
      EXPECT_TRUE(taken.contains(name)) << taken.toStdString() << told.toStdString();
      EXPECT_FALSE(told.contains(name)) << told.toStdString();
    } else {
      EXPECT_FALSE(taken.contains(name)) << taken.toStdString();
      EXPECT_TRUE(told.contains(name + " (")) << told.toStdString();
      EXPECT_TRUE(told.contains(QString::fromUtf8(c.why))) << told.toStdString();
    }
  }
  // No reply that was refused is kept in the import folder.
  const QStringList stored = QDir(ImportFolder + "127.0.0.1/").entryList(QDir::Files);
  EXPECT_EQ(stored, (QStringList{"real.png", "real.wav"}));
}

// A page naming its own picture "a%0Ab.png" (a line break in the name), in
// a folder a saved site may name, in the shared memory folder whose files
// the import keeps, or on the web: the picture is kept under a plain name,
// the change told once however often the page names it, and the saved site
// holds no such name. Plain names stay as they are.
TEST_F(PageImportTest, APictureWhoseNameIsNoPlainFileNameIsKeptUnderAPlainOne) {
  const QByteArray odd = pictureBytes(14, 9), plain = pictureBytes(9, 14);
  const QString shm = "/dev/shm/tavolin-names-" + QUuid::createUuid().toString(QUuid::Id128).left(12) + "/";
  struct Remove {
    QString folder;
    ~Remove() { QDir(folder).removeRecursively(); }
  } remove{shm};
  const QString web = QStringLiteral("http://127.0.0.1/pics/");
  const struct {
    const char* where;
    QString folder;  // empty: on the web
    bool keptAsIs;   // a plain name is named where it lies
  } places[] = {
      {"a folder of the user", makeTempDir(QStringLiteral("oddnames")), true},
      {"the shared memory folder", shm, false},
      {"the web", QString(), false},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    const bool local = !place.folder.isEmpty();
    if (local) {
      QDir().mkpath(place.folder);
      ASSERT_TRUE(writeFile(place.folder + "a\nb.png", odd)) << "no folder " << place.folder.toStdString();
      ASSERT_TRUE(writeFile(place.folder + "plain.png", plain));
    }
    const auto address = [&](const QString& name) {
      return local ? QUrl::fromLocalFile(place.folder + name).toString() : web + QString(name).replace("\n", "%0A");
    };
    ASSERT_TRUE(address("a\nb.png").endsWith("/a%0Ab.png")) << address("a\nb.png").toStdString();
    TXMLWebSite site;
    site.NewSite();
    TXMLWebPage* page = site.GetPage(0);
    Snapshot s(address("page.html"));
    const int body = s.add("body", -1, {0, 0, 800, 600});
    s.add("img", body, {10, 10, 14, 9}, {{"src", address("a\nb.png")}});
    s.add("img", body, {40, 10, 14, 9}, {{"src", address("a\nb.png")}});
    s.add("img", body, {70, 10, 9, 14}, {{"src", address("plain.png")}});
    THtmlDocument doc;
    ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
    FakeDownloads net;
    net.bodies.insert(web + "a%0Ab.png", odd);
    net.bodies.insert(web + "plain.png", plain);
    ASSERT_TRUE(page->ImportHtml(doc, &net));
    ASSERT_EQ(page->GetComponentCount(), 3) << net.left.join('\n').toStdString();
    for (int i = 0; i < 3; ++i) {
      const QString src = page->GetComponent(i)->GetAttr("src");
      SCOPED_TRACE(src.toStdString());
      EXPECT_EQ(QFileInfo(src).fileName(), i < 2 ? "a_b.png" : "plain.png");
      EXPECT_EQ(readFile(src), i < 2 ? odd : plain);
      if (i == 2 && place.keptAsIs)
        EXPECT_EQ(src, place.folder + "plain.png");
      else
        EXPECT_TRUE(src.startsWith(ImportFolder));
    }
    EXPECT_EQ(net.renamed, QStringList{"a\nb.png -> a_b.png"});
    // Saved and opened again: no name of the site holds a line break.
    const QString saved = makeTempDir(QStringLiteral("oddsaved")) + "site.wss";
    ASSERT_TRUE(site.SaveToFile(saved));
    const QByteArray xml = readFile(saved);
    EXPECT_FALSE(xml.contains("a&#10;b") || xml.contains("a\nb") || xml.contains("a&#xA;b")) << xml.constData();
    TXMLWebSite again;
    ASSERT_EQ(again.LoadFromFile(saved), 1);
    EXPECT_EQ(QFileInfo(again.GetPage(0)->GetComponent(0)->GetAttr("src")).fileName(), "a_b.png");
  }
}

// The pictures of a local page are read whole once each, whatever their
// addresses, and together within the import's total: past it a picture is
// named as refused.
TEST_F(PageImportTest, LocalPicturesAreReadOnceEachWithinTheImportsTotal) {
  const QString dir = makeTempDir(QStringLiteral("total"));
  const QByteArray one = pictureBytes(20, 10), two = pictureBytes(10, 20), three = pictureBytes(5, 40);
  ASSERT_TRUE(writeFile(dir + "one.png", one));
  ASSERT_TRUE(writeFile(dir + "two.png", two));
  ASSERT_TRUE(writeFile(dir + "three.png", three));
  ImportFileArea::SetMaxServedBytes(one.size() + two.size() + three.size() / 2);
  struct Restore {
    ~Restore() { ImportFileArea::SetMaxServedBytes(0); }
  } restore;
  const auto fileUrl = [&](const QString& name) { return QUrl::fromLocalFile(dir + name).toString(); };
  Snapshot s(fileUrl("page.html"));
  const int body = s.add("body", -1, {0, 0, 800, 600});
  // One file by five names.
  s.add("img", body, {10, 10, 20, 10}, {{"src", fileUrl("one.png")}});
  for (int i = 1; i < 5; ++i) {
    const QString name = QStringLiteral("name%1.png").arg(i);
    QFile::remove(dir + name);
    ASSERT_TRUE(QFile::link(dir + "one.png", dir + name));
    s.add("img", body, {10.0 + 30 * i, 10, 20, 10}, {{"src", fileUrl(name)}});
  }
  s.add("img", body, {10, 100, 10, 20}, {{"src", fileUrl("two.png")}});
  s.add("img", body, {10, 200, 5, 40}, {{"src", fileUrl("three.png")}});
  THtmlDocument doc;
  ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
  FakeDownloads net;
  ASSERT_TRUE(page_->ImportHtml(doc, &net));
  QStringList taken;
  for (int i = 0; i < page_->GetComponentCount(); ++i) taken << QFileInfo(page_->GetComponent(i)->GetAttr("src")).fileName();
  EXPECT_EQ(taken.count("one.png") + taken.filter("name").size(), 5) << taken.join(' ').toStdString();
  EXPECT_EQ(taken.count("two.png"), 1);
  EXPECT_EQ(taken.count("three.png"), 0);
  EXPECT_TRUE(net.left.join('\n').contains(dir + "three.png (" + ImportFileArea::UsedUp())) << net.left.join('\n').toStdString();
}

// Processor time of the whole process (every thread), in seconds.
double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A page of six drawings of 600 lines of 1,000 letters in nine scripts,
// within every other limit of the reader (three files it shows as pictures,
// three drawings written into it), and a paragraph after them. Each letter
// is shaped and outlined through the faces that hold it whenever it is
// drawn: the drawings are judged by their letters, counted before any is
// laid out, whatever faces the machine has. The import ends well within its
// minute (here judged on processor time) with the page's last words, each
// drawing named with why.
TEST_F(PageImportTest, DrawingsOfTooMuchTextLeaveThePageItsWords) {
  const QString dir = makeTempDir(QStringLiteral("letters"));
  const QByteArray text = test::TextHeavyDrawing(600, 1000);
  const auto fileUrl = [&](const QString& name) { return QUrl::fromLocalFile(dir + name).toString(); };
  Snapshot s(fileUrl("page.html"));
  const int body = s.add("body", -1, {0, 0, 1000, 900});
  for (int i = 0; i < 3; ++i) {
    // Three files, read and judged each.
    const QString name = QStringLiteral("letters%1.svg").arg(i);
    ASSERT_TRUE(writeFile(dir + name, text + "<!-- " + QByteArray::number(i) + " -->\n"));
    s.add("img", body, {10, 10.0 + 70 * i, 80, 60}, {{"src", fileUrl(name)}});
    s.add("svg", body, {100, 10.0 + 70 * i, 800, 600}, {{"id", QStringLiteral("drawing%1").arg(i)}},
          {{"svg", QString::fromUtf8(text)}});
  }
  s.add("div", body, {10, 700, 300, 40}, {}, markup("<div>The last paragraph</div>", "The last paragraph"));
  THtmlDocument doc;
  ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
  FakeDownloads net;
  const double start = processSeconds();
  net.late = [&] {
    return processSeconds() - start > 60 ? QStringLiteral("the import's 60 seconds were up") : QString();
  };
  ASSERT_TRUE(page_->ImportHtml(doc, &net));
  EXPECT_LT(processSeconds() - start, 60.0);
  const QString told = net.left.join('\n');
  EXPECT_FALSE(told.contains("seconds were up")) << told.toStdString();
  bool last = false;
  for (int i = 0; i < page_->GetComponentCount(); ++i)
    last = last || page_->GetComponent(i)->GetHtmlCode().contains("The last paragraph");
  EXPECT_TRUE(last) << told.toStdString();
  EXPECT_EQ(net.left.filter("about 600000 letters of text to draw").size(), 6) << told.toStdString();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(net.left.filter(dir + QStringLiteral("letters%1.svg (").arg(i)).size(), 1) << told.toStdString();
    EXPECT_EQ(net.left.filter(QStringLiteral("an SVG drawing drawing%1 at ").arg(i)).size(), 1) << told.toStdString();
  }
}

TEST_F(PageImportTest, InlineDrawingsDrawOnlyWhatTheyHold) {
  // A red picture of this computer that a hostile drawing names in every way
  // a drawing can name a file.
  const QString red = makeTempDir(QStringLiteral("private")) + "red.png";
  ASSERT_TRUE(writeFile(red, pictureBytes(40, 20)));
  const QString redUrl = QUrl::fromLocalFile(red).toString();
  const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                     "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"20\" "
                                     "viewBox=\"0 0 40 20\">%1</svg>");
  const struct {
    const char* name;
    QString markup;
    int width;
    bool drawn;             // a picture comes of it
    QColor middle;          // its middle pixel
    QString told = {};      // the picture it names by address, named as left out
  } cases[] = {
      {"shape", svg.arg("<rect width=\"40\" height=\"20\" style=\"fill:#0000ff\"/>"), 40, true, QColor(Qt::blue)},
      {"gradient", svg.arg("<defs><linearGradient id=\"g\"><stop offset=\"0\" style=\"stop-color:#00ff00\"/>"
                           "<stop offset=\"1\" style=\"stop-color:#00ff00\"/></linearGradient></defs>"
                           "<rect width=\"40\" height=\"20\" style=\"fill:url(#g)\"/>"),
       40, true, QColor(Qt::green)},
      {"image", svg.arg("<image width=\"40\" height=\"20\" href=\"%1\"/>").arg(redUrl), 40, true, QColor(0, 0, 0, 0),
       redUrl},
      {"xlink", svg.arg("<image width=\"40\" height=\"20\" xlink:href=\"%1\"/>").arg(red), 40, true, QColor(0, 0, 0, 0),
       red},
      {"use", svg.arg("<use xlink:href=\"%1#x\"/>").arg(redUrl), 40, true, QColor(0, 0, 0, 0)},
      // The style that names the file goes, the shape stays with the default fill.
      {"pattern", svg.arg("<rect width=\"40\" height=\"20\" style=\"fill:url(%1)\"/>").arg(redUrl), 40, true,
       QColor(Qt::black)},
      {"garbage", QStringLiteral("<svg><rect"), 40, false, QColor()},
      {"huge", svg.arg("<rect width=\"40\" height=\"20\"/>"), 9000, false, QColor()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site_.NewSite();
    page_ = site_.GetPage(0);
    Snapshot s("http://example.org/page.html");
    const int body = s.add("body", -1, {0, 0, 800, 600});
    s.add("svg", body, {10, 10, double(c.width), 20}, {{"id", c.name}}, {{"svg", c.markup}});
    THtmlDocument doc;
    ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
    FakeDownloads net;
    ASSERT_TRUE(page_->ImportHtml(doc, &net));
    if (!c.drawn) {
      EXPECT_EQ(page_->GetComponentCount(), 0);
      ASSERT_EQ(net.left.size(), 1);
      EXPECT_TRUE(net.left[0].startsWith(QStringLiteral("an SVG drawing %1 at 10, 10 (").arg(c.name)))
          << net.left[0].toStdString();
      continue;
    }
    ASSERT_EQ(page_->GetComponentCount(), 1);
    const QString file = page_->GetComponent(0)->GetAttr("src");
    EXPECT_TRUE(file.startsWith(ImportFolder)) << file.toStdString();
    const QImage picture(file);
    ASSERT_EQ(picture.size(), QSize(c.width, 20));
    EXPECT_EQ(picture.pixelColor(20, 10).rgba(), c.middle.rgba()) << picture.pixelColor(20, 10).name().toStdString();
    if (c.told.isEmpty()) {
      EXPECT_TRUE(net.left.isEmpty()) << net.left.join('\n').toStdString();
      continue;
    }
    // A picture named by address is left out of the drawing, and named.
    ASSERT_EQ(net.left.size(), 1) << net.left.join('\n').toStdString();
    EXPECT_EQ(net.left[0], QStringLiteral("%1 (a picture an SVG drawing %2 at 10, 10 names by its address: a drawing "
                                          "is drawn with the pictures written into it only)")
                               .arg(c.told, QLatin1String(c.name)));
  }
}

// Nine levels of ten references each draw a billion rectangles from 2 KB.
QString nestedUses(int levels) {
  QString defs = QStringLiteral("<rect id=\"l0\" width=\"1\" height=\"1\"/>");
  for (int level = 1; level <= levels; ++level) {
    defs += QStringLiteral("<g id=\"l%1\">").arg(level);
    for (int k = 0; k < 10; ++k) defs += QStringLiteral("<use xlink:href=\"#l%1\"/>").arg(level - 1);
    defs += QStringLiteral("</g>");
  }
  return QStringLiteral("<defs>%1</defs><use xlink:href=\"#l%2\"/>").arg(defs).arg(levels);
}

TEST_F(PageImportTest, DrawingsBeyondTheirLimitsAreNamedWithTheLimitThatHeld) {
  const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                     "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"20\">"
                                     "%1</svg>");
  QString laughs = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY l0 \"lol\">");
  for (int level = 1; level <= 9; ++level) {
    laughs += QStringLiteral("<!ENTITY l%1 \"").arg(level);
    for (int k = 0; k < 10; ++k) laughs += QStringLiteral("&l%1;").arg(level - 1);
    laughs += QStringLiteral("\">");
  }
  laughs += QStringLiteral("]>") + svg.arg("<text y=\"10\">&l9;</text>");
  const struct {
    const char* name;
    QString markup;
    int size;
    QString why;  // empty: drawn
  } cases[] = {
      // What a drawing may do: reuse its parts a thousand times, or fill
      // with a pattern, a few hundred thousand pixels large.
      {"uses", svg.arg(nestedUses(3)), 20, ""},
      {"pattern", svg.arg("<defs><pattern id=\"p\" width=\"4\" height=\"4\"><use xlink:href=\"#r\"/></pattern>"
                          "<rect id=\"r\" width=\"2\" height=\"2\"/></defs>"
                          "<rect width=\"40\" height=\"20\" style=\"fill:url(#p)\"/>"),
       20, ""},
      {"wide", svg.arg("<rect width=\"40\" height=\"20\"/>"), 700, ""},
      // What it may not.
      {"bomb", svg.arg(nestedUses(9)), 20, "more than 100000 parts to draw once its references are followed"},
      {"patterns",
       svg.arg("<defs><pattern id=\"p0\"><rect width=\"1\" height=\"1\"/></pattern>" +
               [] {
                 QString p;
                 for (int level = 1; level <= 6; ++level) {
                   p += QStringLiteral("<pattern id=\"p%1\">").arg(level);
                   for (int k = 0; k < 10; ++k)
                     p += QStringLiteral("<rect width=\"1\" height=\"1\" fill=\"url(#p%1)\"/>").arg(level - 1);
                   p += QStringLiteral("</pattern>");
                 }
                 return p;
               }() +
               "</defs><rect width=\"40\" height=\"20\" style=\"fill:url(#p6)\"/>"),
       20, "more than 100000 parts to draw once its references are followed"},
      {"itself", svg.arg("<g id=\"a\"><rect width=\"1\" height=\"1\"/><use xlink:href=\"#a\"/></g>"), 20,
       "more than 100000 parts to draw once its references are followed"},
      {"laughs", laughs, 20, "could not be read"},
      // The import's own limit for one drawing (128 MB) is the one that holds.
      {"large", svg.arg("<rect width=\"40\" height=\"20\"/>"), 7990,
       "7990 x 7990 pixels, more than the 128 MB a drawing may take"},
  };
  // The import's limits are its own, whatever limit Qt's image readers have
  // for the rest of the program (one for the whole program, which other
  // readers may have set).
  const int qtLimit = QImageReader::allocationLimit();
  struct Restore {
    int limit;
    ~Restore() { QImageReader::setAllocationLimit(limit); }
  } restore{qtLimit};
  for (const int otherLimit : {qtLimit, 1, 1024}) {
    QImageReader::setAllocationLimit(otherLimit);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(otherLimit);
      site_.NewSite();
      page_ = site_.GetPage(0);
      Snapshot s("http://example.org/page.html");
      const int body = s.add("body", -1, {0, 0, 800, 600});
      s.add("svg", body, {10, 10, double(c.size), double(c.size)}, {{"id", c.name}}, {{"svg", c.markup}});
      THtmlDocument doc;
      ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
      FakeDownloads net;
      ASSERT_TRUE(page_->ImportHtml(doc, &net));
      EXPECT_EQ(QImageReader::allocationLimit(), otherLimit);
      if (c.why.isEmpty()) {
        EXPECT_EQ(page_->GetComponentCount(), 1);
        EXPECT_TRUE(net.left.isEmpty()) << net.left.join("; ").toStdString();
        continue;
      }
      EXPECT_EQ(page_->GetComponentCount(), 0);
      EXPECT_EQ(net.left, QStringList(QStringLiteral("an SVG drawing %1 at 10, 10 (%2)").arg(c.name, c.why)));
    }
  }
}

// A page of tens of thousands of small pictures written into it: each is
// written once, as bulk output, and named by what it holds, so that
// importing the page again adds nothing to the import folder.
TEST_F(PageImportTest, ManyPicturesWrittenIntoThePageComeInOnceEach) {
  constexpr int kPictures = 60000;
  Snapshot s("http://example.org/dots.html");
  const int body = s.add("body", -1, {0, 0, 800, 600});
  for (int i = 0; i < kPictures; ++i) {
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(QColor::fromRgb(QRgb(0xff000000u | quint32(i + 1))));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    s.add("img", body, {double(i % 400) * 2, double(i / 400) * 2, 2, 2},
          {{"src", QString::fromLatin1("data:image/png;base64," + png.toBase64())}});
  }
  THtmlDocument doc;
  ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
  const QDir inlineFolder(ImportFolder + "inline");
  const auto files = [&] { return inlineFolder.entryList(QDir::Files | QDir::Hidden | QDir::System); };
  QStringList first;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    site_.NewSite();
    page_ = site_.GetPage(0);
    FakeDownloads net;
    ASSERT_TRUE(page_->ImportHtml(doc, &net));
    // An import makes at most 50,000 objects; the rest are counted.
    ASSERT_EQ(page_->GetComponentCount(), 50000);
    EXPECT_EQ(net.left, QStringList(QStringLiteral("%1 more text boxes, pictures and fields of the page's end (an "
                                                   "import makes at most 50000 objects)")
                                        .arg(kPictures - 50000)));
    const QStringList there = files();
    EXPECT_EQ(there.size(), 50000);
    if (round == 0) first = there;
    else EXPECT_EQ(there, first);
    QImage last(page_->GetComponent(49999)->GetAttr("src"));
    EXPECT_EQ(last.pixel(0, 0), 0xff000000u | 50000u);
  }
}

// Once the import's time is up no more objects are made, nor files fetched
// for them; what is left is counted and named with the reason.
TEST_F(PageImportTest, ObjectsPastTheImportsTimeAreCountedAndNamed) {
  Snapshot s("http://example.org/late.html");
  const int body = s.add("body", -1, {0, 0, 800, 600});
  for (int i = 0; i < 3; ++i)
    s.add("div", body, {10, 10 + 40.0 * i, 200, 30}, {},
          markup(QStringLiteral("<div>early %1</div>").arg(i), QStringLiteral("early %1").arg(i)));
  s.add("img", body, {300, 10, 20, 10}, {{"src", "http://example.org/late.png"}});
  s.add("div", body, {300, 40, 200, 30}, {}, markup("<div>late words</div>", "late words"));
  s.add("td", body, {300, 100, 50, 40}, {{"background", "http://example.org/cell.png"}});
  const int form = s.add("form", body, {10, 200, 300, 100}, {{"name", "f"}});
  s.add("input", form, {10, 200, 150, 20}, {{"type", "text"}, {"name", "q"}});
  THtmlDocument doc;
  ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
  FakeDownloads net;
  net.bodies.insert("http://example.org/late.png", pictureBytes(20, 10));
  net.bodies.insert("http://example.org/cell.png", pictureBytes(50, 40));
  const struct {
    const char* what;
    int textBoxes;  // made before the time is up
    QStringList left;
    QStringList asked;
  } cases[] = {
      {"time enough", 1000, {}, {"http://example.org/cell.png", "http://example.org/late.png"}},
      {"up after three text boxes", 3,
       {"3 more text boxes, pictures and fields of the page's end, with 10 characters of text (not made: the import's "
        "60 seconds were up)"},
       {"http://example.org/cell.png"}},
      {"up from the start", 0,
       {"7 more text boxes, pictures and fields of the page's end, with 31 characters of text (not made: the import's "
        "60 seconds were up)"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    site_.NewSite();
    page_ = site_.GetPage(0);
    boxes_.imported.clear();
    net.left.clear();
    net.asked.clear();
    const int before = int(boxes_.imported.size());
    net.late = [&] {
      return boxes_.imported.size() - before >= c.textBoxes ? QStringLiteral("the import's 60 seconds were up")
                                                             : QString();
    };
    ASSERT_TRUE(page_->ImportHtml(doc, &net));
    EXPECT_EQ(net.left, c.left);
    net.asked.sort();
    EXPECT_EQ(net.asked, c.asked);
    int texts = 0;
    for (int i = 0; i < page_->GetComponentCount(); ++i) texts += page_->GetComponent(i)->GetType() == ckText;
    EXPECT_EQ(texts, std::min(c.textBoxes, 4));
  }
}

TEST_F(PageImportTest, PicturesWrittenIntoThePageAreNamedWithTheLimitThatHeld) {
  // A PNG whose header promises 20000 x 20000 pixels.
  QByteArray vast = pictureBytes(2, 2);
  const auto be32 = [](quint32 v) {
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8) b.append(char(v >> shift));
    return b;
  };
  vast.replace(16, 8, be32(20000) + be32(20000));
  quint32 crc = 0xffffffffu;  // of the header chunk's type and data
  for (int i = 12; i < 29; ++i) {
    crc ^= quint8(vast[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  vast.replace(29, 4, be32(~crc));
  const QString huge = QStringLiteral("data:image/png;base64,") + QString(45 * 1024 * 1024, u'A');
  const struct {
    const char* name;
    QString src;
    qint64 length;  // handed over by its length only
    QString why;    // empty: imported
  } cases[] = {
      {"small", QString::fromLatin1("data:image/png;base64," + pictureBytes(3, 3).toBase64()), 0, ""},
      {"percent", QString::fromLatin1("data:image/png," + pictureBytes(3, 3).toPercentEncoding()), 0, ""},
      {"long", "data:image/png;base64,", 140 * 1000 * 1000, "a picture written into the page (larger than 32 MB)"},
      {"over", huge, 0, "a picture written into the page (larger than 32 MB)"},
      {"vast", QString::fromLatin1("data:image/png;base64," + vast.toBase64()), 0,
       "a picture written into the page (20000 x 20000 pixels, more than the 128 MB a picture may take)"},
      {"garbage", "data:image/png;base64,AAAA", 0, "a picture written into the page (unreadable)"},
      {"kind", "data:image/webp;base64,AAAA", 0,
       "a picture written into the page (of the kind image/webp, which the import does not take)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site_.NewSite();
    page_ = site_.GetPage(0);
    Snapshot s("http://example.org/page.html");
    const int body = s.add("body", -1, {0, 0, 800, 600});
    QJsonObject extra;
    if (c.length) extra["sl"] = double(c.length);
    s.add("img", body, {10, 10, 30, 30}, {{"src", c.src}}, extra);
    THtmlDocument doc;
    ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
    FakeDownloads net;
    ASSERT_TRUE(page_->ImportHtml(doc, &net));
    EXPECT_EQ(page_->GetComponentCount(), c.why.isEmpty() ? 1 : 0);
    EXPECT_EQ(net.left, c.why.isEmpty() ? QStringList() : QStringList(c.why));
  }
}

TEST_F(PageImportTest, InlineFramesShowOnlyPagesOfTheImportedFolderOrTheWeb) {
  const QString dir = makeTempDir(QStringLiteral("frames"));
  const QString outside = makeTempDir(QStringLiteral("elsewhere")) + "outside.html";
  ASSERT_TRUE(writeFile(dir + "inner.html", "<p>in</p>"));
  ASSERT_TRUE(QDir().mkpath(dir + "sub"));
  ASSERT_TRUE(writeFile(dir + "sub/deeper.html", "<p>deeper</p>"));
  ASSERT_TRUE(writeFile(outside, "<p>not ours</p>"));
  const struct {
    QString page;  // the imported page's address
    QString src;   // the frame's src
    QString kept;  // what the frame object shows
    QString told;  // a piece of what is said to be left out ("" nothing)
  } cases[] = {
      {QUrl::fromLocalFile(dir + "page.html").toString(), "inner.html", dir + "inner.html", ""},
      {QUrl::fromLocalFile(dir + "page.html").toString(), "sub/deeper.html", dir + "sub/deeper.html", ""},
      {QUrl::fromLocalFile(dir + "page.html").toString(), QUrl::fromLocalFile(outside).toString(), "", "outside.html"},
      {QUrl::fromLocalFile(dir + "page.html").toString(), "../" + QFileInfo(QFileInfo(outside).path()).fileName() + "/outside.html", "", "outside.html"},
      {QUrl::fromLocalFile(dir + "page.html").toString(), "missing.html", "", "missing.html"},
      {QUrl::fromLocalFile(dir + "page.html").toString(), "javascript:parent.location='http://x/'", "", "javascript:"},
      {QUrl::fromLocalFile(dir + "page.html").toString(), "http://127.0.0.1:9/remote.html", "http://127.0.0.1:9/remote.html", ""},
      {QUrl::fromLocalFile(dir + "page.html").toString(), "about:blank", "", ""},
      {QUrl::fromLocalFile(dir + "page.html").toString(), "", "", ""},
      {"http://127.0.0.1:9/site/page.html", "frame.html", "http://127.0.0.1:9/site/frame.html", ""},
      {"http://127.0.0.1:9/site/page.html", "file:///etc/passwd", "", "file:///etc/passwd"},
      {"http://127.0.0.1:9/site/page.html", "data:text/html,<b>x</b>", "", "data:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src.toStdString() + " on " + c.page.toStdString());
    TXMLWebSite site;
    site.NewSite();
    TXMLWebPage* page = site.GetPage(0);
    Snapshot s(c.page);
    const int body = s.add("body", -1, {0, 0, 800, 600});
    s.add("iframe", body, {10, 10, 120, 90}, {{"src", c.src}});
    THtmlDocument doc;
    ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
    FakeDownloads net;
    ASSERT_TRUE(page->ImportHtml(doc, &net));
    ASSERT_EQ(page->GetComponentCount(), 1);
    EXPECT_EQ(page->GetComponent(0)->GetAttr("src"), c.kept);
    EXPECT_TRUE(net.asked.isEmpty());
    if (c.told.isEmpty()) {
      EXPECT_TRUE(net.left.isEmpty()) << net.left.join("; ").toStdString();
    } else {
      ASSERT_EQ(net.left.size(), 1);
      EXPECT_TRUE(net.left[0].contains(c.told)) << net.left[0].toStdString();
    }
  }
}

TEST_F(PageImportTest, TextDrawnOutsideItsParentsBoxIsTakenWhereItIsDrawn) {
  // A standards-mode body holding only absolutely placed text is 0 pixels
  // high: the browser hands each text over on its own, and a box of height 0
  // whose text overflows it comes with where the text is drawn. So does a
  // box larger than its text.
  Snapshot s("http://127.0.0.1:9/abs.html");
  const int body = s.add("body", -1, {8, 8, 1008, 0});
  s.add("div", body, {40, 30, 200, 19}, {}, markup("<div>First words</div>", "First words"));
  s.add("div", body, {300, 200, 150, 19}, {}, markup("<div>Second words</div>", "Second words"));
  QJsonObject overflow = markup("<div>Overflowing words</div>", "Overflowing words");
  overflow["tb"] = QJsonArray{40, 400, 130, 19};
  s.add("div", body, {40, 400, 300, 0}, {}, overflow);
  // A wrapper as wide as the page whose text the browser draws in a column
  // beside a floated one: the text box takes the column.
  QJsonObject column = markup("<div><div>Column words</div></div>", "Column words");
  column["tb"] = QJsonArray{270, 520, 700, 60};
  s.add("div", body, {0, 500, 1024, 100}, {}, column);
  // Text-only, but nothing of it is drawn: nothing.
  QJsonObject hidden = markup("<div>hidden</div>", "hidden");
  hidden["tb"] = QJsonArray{0, 0, 0, 0};
  s.add("div", body, {0, 0, 0, 0}, {}, hidden);
  THtmlDocument doc;
  ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
  ASSERT_TRUE(page_->ImportHtml(doc, nullptr));
  EXPECT_EQ(boxes_.imported, (QStringList{"<div>First words</div>", "<div>Second words</div>",
                                          "<div>Overflowing words</div>", "<div><div>Column words</div></div>"}));
  ASSERT_EQ(page_->GetComponentCount(), 4);
  const struct {
    int left, top, width, height;
  } boxes[] = {{0, 30, 200, 19}, {260, 200, 150, 19}, {0, 400, 130, 19}, {230, 520, 700, 60}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    TXMLWebComponent* c = page_->GetComponent(i);
    EXPECT_EQ(c->GetType(), ckText);
    EXPECT_EQ(c->GetLeft(), boxes[i].left);
    EXPECT_EQ(c->GetTop(), boxes[i].top);
    EXPECT_EQ(c->GetWidth(), boxes[i].width);
    EXPECT_EQ(c->GetHeight(), boxes[i].height);
  }
}

TEST(HtmlSourceText, PicturesWrittenIntoThePageAreSetAsideForTheBrowser) {
  const struct {
    const char* page;
    const char* served;  // nullptr: as it is
  } cases[] = {
      // Set aside: every way a page writes a picture's own address.
      {"<img src=\"data:image/png;base64,AA\">", "<img data-tavolin-src=\"data:image/png;base64,AA\">"},
      {"<IMG width=2 SRC='data:image/gif,x' height=2>", "<IMG width=2 data-tavolin-src='data:image/gif,x' height=2>"},
      {"<img src=data:image/png;base64,AA alt=x>", "<img data-tavolin-src=data:image/png;base64,AA alt=x>"},
      {"<img alt=\"a > b\" src = \" DATA:image/png,x\">", "<img alt=\"a > b\" data-tavolin-src = \" DATA:image/png,x\">"},
      {"<p>a</p><img src=\"data:,1\"/><img src=\"data:,2\">",
       "<p>a</p><img data-tavolin-src=\"data:,1\"/><img data-tavolin-src=\"data:,2\">"},
      // Left as they are: other addresses, other elements and attributes,
      // and markup that is text or no markup at all.
      {"<img src=\"pic.png\"><img data-src=\"data:,x\"><img xsrc=\"data:,x\">", nullptr},
      {"<script src=\"data:text/javascript,x\"></script><iframe src=\"data:text/html,x\"></iframe>", nullptr},
      {"<!-- <img src=\"data:,x\"> --><textarea><img src=\"data:,x\"></textarea>", nullptr},
      {"<title><img src=\"data:,x\"></title><script>\"<img src=\\\"data:,x\\\">\"</script>", nullptr},
      {"<xmp><img src=\"data:,x\"></xmp><p>", nullptr},
      {"<img alt='<img src=\"data:,x\">' src=\"p.png\">", nullptr},
      {"\xFF\xFE<\0i\0m\0g\0 \0s\0r\0c\0=\0d\0a\0t\0a\0:\0>\0", nullptr},
  };
  for (const auto& c : cases) {
    const QByteArray page(c.page, qsizetype(std::strlen(c.page)) + (c.page[0] == '\xFF' ? 27 : 0));
    SCOPED_TRACE(page.toStdString());
    EXPECT_EQ(SetAsideInlinePictures(page), c.served ? QByteArray(c.served) : page);
  }
  // After raw text the reading goes on.
  EXPECT_EQ(SetAsideInlinePictures("<style>a{}</style><img src=\"data:,x\">"),
            "<style>a{}</style><img data-tavolin-src=\"data:,x\">");
}

TEST(HtmlSourceText, TextOfAPageWithoutTheBrowser) {
  QByteArray nested = "<html><body><p>Top</p>";
  for (int i = 0; i < 20000; ++i) nested += "<table><tr><td>";
  nested += "deep";
  QByteArray russian = "<html><head><meta charset=\"windows-1251\"></head><body>";
  russian += QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") + "</body></html>";  // "Privet" in Cyrillic
  const struct {
    QByteArray html;
    QString title;
    QString text;
  } cases[] = {
      {"<html><head><title> T &amp; U </title><style>p{color:red}</style>"
       "<script>var x = '<p>not text</p>';</script></head>"
       "<body><p>One &lt;two&gt;</p><!-- <p>gone</p> --><div>Three&nbsp;four</div>"
       "<table><tr><td>a</td><td>b</td></tr></table></body></html>",
       "T & U", "One <two>\nThree four\na b"},
      {"<p>before<script>never closed <p>x</p>", "", "before"},
      {"a < b &#x41;&#66; &#0;&#xD800; &bogus; &amp", "", "a < b AB &#0;&#xD800; &bogus; &amp"},
      {"<div title='a > b'>quoted</div><br>next", "", "quoted\nnext"},
      {"<p>unclosed <b", "", "unclosed"},
      {nested, "", "Top\ndeep"},
      {russian, "", QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")},
      // Of a closed <details> only its summary.
      {"<p>Shown</p><details><summary>Sum</summary>secret <img src=x.png> <b>secret</b></details><p>After</p>", "",
       "Shown\nSum\nAfter"},
      {"<details>secret<summary>Sum</summary>secret<summary>secret</summary></details>after", "", "Sum\nafter"},
      {"<details open><summary>Sum</summary>Body</details><details\nOPEN=\"\">Two</details>", "", "Sum\nBody\nTwo"},
      {"<details><summary>Sum</summary><details open><summary>secret</summary>secret</details>secret</details>"
       "<details data-open=1 class=\"open\"><summary>S2</summary>secret</details>end",
       "", "Sum\nS2\nend"},
      {"<details><summary>Sum</summary>never closed", "", "Sum"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html.left(80).toStdString());
    const THtmlSourceText t = TextOfHtmlSource(c.html);
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.text, c.text);
  }
  // The text is capped.
  EXPECT_EQ(TextOfHtmlSource(QByteArray(5000, 'x'), 100).text.size(), 100);
  // Read until it is told to stop, within a few thousand characters of
  // where it was told; never told, it reads to its end.
  QByteArray words;
  for (int i = 0; i < 20000; ++i) words += "<p>word" + QByteArray::number(i) + "</p>";
  int asked = 0;
  const THtmlSourceText cut = TextOfHtmlSource(words, 1024 * 1024, [&asked] { return ++asked >= 3; });
  EXPECT_EQ(asked, 3);
  EXPECT_GE(cut.readChars, 3 * 4096);
  EXPECT_LT(cut.readChars, 4 * 4096 + 100);
  EXPECT_EQ(cut.sourceChars, words.size());
  EXPECT_TRUE(cut.text.startsWith("word0\nword1\n")) << cut.text.left(40).toStdString();
  EXPECT_FALSE(cut.text.contains("word19999"));
  const THtmlSourceText whole = TextOfHtmlSource(words, 1024 * 1024, [] { return false; });
  EXPECT_EQ(whole.readChars, -1);
  EXPECT_TRUE(whole.text.endsWith("word19999"));
}

TEST_F(PageImportTest, PlainTextDocumentBecomesOneTextBox) {
  THtmlDocument doc;
  PlainTextDocument("http://127.0.0.1:9/nest.html", {"Nest", "Top <b>\ndeep"}, doc);
  ASSERT_TRUE(page_->ImportHtml(doc, nullptr));
  EXPECT_EQ(page_->GetBodyAttr("title"), "Nest");
  ASSERT_EQ(page_->GetComponentCount(), 1);
  EXPECT_EQ(page_->GetComponent(0)->GetType(), ckText);
  EXPECT_EQ(boxes_.imported, QStringList{"<body><p>Top &lt;b&gt;</p><p>deep</p></body>"});
}

// A text of many lines keeps every line, in order, in at most
// kMaxPlainTextParagraphs paragraphs; a shorter one has a paragraph a line.
TEST_F(PageImportTest, PlainTextOfManyLinesSharesParagraphs) {
  const qsizetype most = kMaxPlainTextParagraphs;
  struct Case {
    qsizetype lines, paragraphs;
  };
  for (const Case c : {Case{3, 3}, Case{most, most}, Case{most + 1, (most + 2) / 2}, Case{3 * most, most},
                       Case{3 * most + 1, (3 * most + 4) / 4}}) {
    QString text, joined;
    for (qsizetype i = 0; i < c.lines; ++i) {
      const QString line = QStringLiteral("w%1 &").arg(i);
      text += line + (i % 7 == 0 ? QStringLiteral("\n\n") : QStringLiteral("\n"));
      joined += (i ? QStringLiteral(" ") : QString()) + line;
    }
    THtmlDocument doc;
    PlainTextDocument("http://127.0.0.1:9/long.html", {"Long", text}, doc);
    ASSERT_NE(doc.body(), nullptr);
    // A text larger than a box is held by boxes of the body, one after another.
    QString html = doc.body()->outerHtml;
    if (!doc.body()->hasMarkup) {
      html = QStringLiteral("<body>");
      for (const THtmlElement* box : doc.body()->children) html += box->outerHtml.mid(5, box->outerHtml.size() - 11);
      html += QStringLiteral("</body>");
    }
    EXPECT_EQ(html.count(QLatin1String("<p>")), c.paragraphs) << c.lines;
    EXPECT_EQ(html.count(QLatin1String("</p>")), c.paragraphs) << c.lines;
    QString words = html;
    words.replace(QLatin1String("</p><p>"), QLatin1String(" "));
    words.remove(QLatin1String("<body><p>")).remove(QLatin1String("</p></body>")).replace(QLatin1String("&amp;"),
                                                                                         QLatin1String("&"));
    EXPECT_TRUE(words == joined) << c.lines;
  }
}

// Attributes are read by their lower-case names; a name given twice (in
// two cases) keeps the value given last, for few attributes as for many.
TEST_F(PageImportTest, SnapshotAttributesAreReadByLowerCaseName) {
  for (const int many : {3, 40}) {
    Snapshot s("http://x/");
    const int body = s.add("body", -1, QRectF(0, 0, 800, 600));
    QJsonObject attrs;
    for (int i = 0; i < many; ++i) attrs[QStringLiteral("a%1").arg(i)] = QStringLiteral("v%1").arg(i);
    attrs["SRC"] = "upper.png";
    attrs["src"] = "lower.png";
    attrs["Width"] = "20";
    s.add("img", body, QRectF(5, 5, 20, 20), attrs);
    THtmlDocument doc;
    ASSERT_TRUE(ParseHtmlSnapshot(s.json(), doc));
    const THtmlAttrs& a = doc.elements.at(1)->attrs;
    EXPECT_EQ(a.size(), many + 2) << many;
    EXPECT_EQ(a.value(QLatin1String("src")), "lower.png") << many;
    EXPECT_EQ(a.value(QLatin1String("width")), "20") << many;
    EXPECT_TRUE(a.contains(QLatin1String("a2"))) << many;
    EXPECT_EQ(a.value(QLatin1String("a2")), "v2") << many;
    EXPECT_FALSE(a.contains(QLatin1String("Width"))) << many;
    EXPECT_EQ(a.value(QLatin1String("height")), QString()) << many;
    // Read from a snapshot handed over whole, the same.
    THtmlDocument taken;
    QByteArray json = s.json();
    ASSERT_TRUE(ParseHtmlSnapshot(std::move(json), taken));
    EXPECT_EQ(taken.elements.at(1)->attrs.value(QLatin1String("src")), "lower.png");
    EXPECT_EQ(taken.elements.at(1)->attrs.size(), a.size());
  }
}

TEST_F(PageImportTest, HostileSnapshotsAreRefused) {
  const QByteArray cases[] = {
      "",
      "[]",
      "{\"els\":[]}",
      "{\"els\":[{\"t\":\"body\",\"p\":0}]}",
      "{\"els\":[{\"t\":\"body\",\"p\":-1},{\"t\":\"div\",\"p\":1}]}",
      "{\"els\":[{\"t\":\"body\",\"p\":-1},{\"t\":\"div\",\"p\":5}]}",
  };
  for (const QByteArray& json : cases) {
    THtmlDocument doc;
    EXPECT_FALSE(ParseHtmlSnapshot(json, doc)) << json.constData();
  }
  // Huge or missing numbers are clamped; the import stays sound.
  THtmlDocument doc;
  ASSERT_TRUE(ParseHtmlSnapshot(
      "{\"els\":[{\"t\":\"body\",\"p\":-1},{\"t\":\"div\",\"p\":0,\"x\":1e300,\"y\":-1e300,\"w\":1e308,\"h\":5,"
      "\"html\":\"<div>x</div>\",\"txt\":\"x\"},{\"t\":\"img\",\"p\":0}]}",
      doc));
  EXPECT_TRUE(page_->ImportHtml(doc, nullptr));
  ASSERT_EQ(page_->GetComponentCount(), 1);
  EXPECT_LE(page_->GetComponent(0)->GetLeft(), 1000000);
}

TEST_F(PageImportTest, NormalisingSkipsFormsAndFreeCode) {
  struct Obj {
    int kind, formType, left, top, width, height;
    bool notLimited;
  };
  const Obj objs[] = {{ckText, 0, 30, 10, 50, 20, false},
                      {ckImage, 0, 12, 70, 10, 10, false},
                      {ckForm, ffForm, 0, 0, 104, 31, false},
                      {ckForm, ffHidden, 1, 1, 104, 31, false},
                      {ckHtml, 0, 2, 2, 10, 10, true}};
  for (const Obj& o : objs) {
    auto c = page_->NewComponent(o.kind);
    if (o.formType) c->SetAttrInt("formtype", o.formType);
    if (o.notLimited) c->SetAttrInt("notlimitsize", 1);
    c->SetLeft(o.left);
    c->SetTop(o.top);
    c->SetWidth(o.width);
    c->SetHeight(o.height);
    page_->AddComponent(std::move(c));
  }
  page_->NormalisePositions();
  EXPECT_EQ(page_->GetComponent(0)->GetLeft(), 18);
  EXPECT_EQ(page_->GetComponent(1)->GetLeft(), 0);
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(page_->GetComponent(i)->GetTop(), 80) << i;
    EXPECT_EQ(page_->GetComponent(i)->GetLeft(), objs[i].left) << i;
  }
}

// A text box made taller than the page drew it (to hold its text) pushes what
// lies below it in its columns down by as much as its bottom moved, on down
// the column; what stands beside it, above it or on it stays, and so do the
// forms that the normalising places.
TEST_F(PageImportTest, ObjectsBelowAGrownTextBoxMakeRoomForIt) {
  struct Obj {
    const char* what;
    int kind, formType, left, top, width, height;
    int heightBefore;  // 0: not grown
    int topAfter;
  };
  const Obj objs[] = {
      {"the grown text box", ckText, 0, 10, 10, 100, 80, 40, 10},
      {"a picture right below it", ckImage, 0, 20, 50, 50, 10, 0, 90},
      {"text below the picture, 5 px apart", ckText, 0, 10, 65, 100, 20, 0, 105},
      {"a wide footer far below", ckText, 0, 0, 500, 400, 20, 0, 540},
      {"a column beside it", ckText, 0, 120, 30, 50, 300, 0, 30},
      {"the column's next box below it", ckText, 0, 120, 340, 50, 20, 0, 340},
      {"a picture on the grown box", ckImage, 0, 15, 20, 10, 10, 0, 20},
      {"a second grown box in the column beside", ckText, 0, 300, 10, 80, 60, 30, 10},
      {"under both columns", ckText, 0, 60, 400, 300, 10, 0, 440},
      {"a form", ckForm, ffForm, 10, 60, 104, 31, 0, 60},
  };
  QHash<const TXMLWebComponent*, int> before;
  for (const Obj& o : objs) {
    auto c = page_->NewComponent(o.kind);
    if (o.formType) c->SetAttrInt("formtype", o.formType);
    c->SetLeft(o.left);
    c->SetTop(o.top);
    c->SetWidth(o.width);
    c->SetHeight(o.height);
    if (o.heightBefore) before.insert(c.get(), o.heightBefore);
    page_->AddComponent(std::move(c));
  }
  MakeRoomBelowGrownObjects(page_, before);
  for (int i = 0; i < int(std::size(objs)); ++i) {
    EXPECT_EQ(page_->GetComponent(i)->GetTop(), objs[i].topAfter) << objs[i].what;
    EXPECT_EQ(page_->GetComponent(i)->GetLeft(), objs[i].left) << objs[i].what;
    EXPECT_EQ(page_->GetComponent(i)->GetHeight(), objs[i].height) << objs[i].what;
  }
  // Nothing grown: nothing moves.
  MakeRoomBelowGrownObjects(page_, {});
  EXPECT_EQ(page_->GetComponent(1)->GetTop(), 90);

  // Places and sizes at the ends of the numbers stay within them.
  TXMLWebPage* far = page_;
  while (far->GetComponentCount() > 0) far->RemoveComponent(far->GetComponent(0));
  const int edges[][4] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX, 5},
                          {0, INT_MAX - 10, 100, 1000}, {-50, 0, INT_MAX, INT_MAX}};
  QHash<const TXMLWebComponent*, int> grown;
  for (const auto& e : edges) {
    auto c = far->NewComponent(ckText);
    c->SetLeft(e[0]);
    c->SetTop(e[1]);
    c->SetWidth(e[2]);
    c->SetHeight(e[3]);
    grown.insert(c.get(), 1);
    far->AddComponent(std::move(c));
  }
  MakeRoomBelowGrownObjects(far, grown);
  for (int i = 0; i < far->GetComponentCount(); ++i) EXPECT_GE(far->GetComponent(i)->GetTop(), edges[i][1]) << i;
}

// Text boxes grown once the page is laid out as the export writes it: what
// a grown box would now cover moves down as far as the bottom above it moved
// (keeping the room it had), and so on below; what it would not cover, what
// stands beside it and the forms stay; a shape painting behind grown or
// moved boxes grows to paint behind all of them, and what lies below it
// makes room.
TEST_F(PageImportTest, OnlyWhatAGrownTextBoxWouldCoverMovesDown) {
  struct Obj {
    const char* what;
    int kind, formType, left, top, width, height;
    int heightBefore;  // 0: not grown
    int topAfter, heightAfter;
  };
  const Obj objs[] = {
      {"a shape painting behind the table and its heading", ckShape, 0, 0, 90, 320, 170, 0, 90, 370},
      {"the grown footnote", ckText, 0, 10, 10, 300, 40, 30, 10, 40},
      {"text 20 px below it", ckText, 0, 10, 60, 300, 20, 0, 60, 20},
      {"a form", ckForm, ffForm, 10, 45, 104, 31, 0, 45, 31},
      {"the grown table", ckTable, 0, 10, 100, 300, 300, 100, 100, 300},
      {"its heading 10 px below it", ckText, 0, 10, 210, 300, 20, 0, 410, 20},
      {"text 4 px below the heading", ckText, 0, 10, 234, 300, 20, 0, 434, 20},
      {"beside the table", ckText, 0, 330, 210, 100, 20, 0, 210, 20},
      {"the foot below the shape", ckText, 0, 0, 270, 400, 20, 0, 470, 20},
  };
  QHash<const TXMLWebComponent*, int> before;
  for (const Obj& o : objs) {
    auto c = page_->NewComponent(o.kind);
    if (o.formType) c->SetAttrInt("formtype", o.formType);
    c->SetLeft(o.left);
    c->SetTop(o.top);
    c->SetWidth(o.width);
    c->SetHeight(o.height);
    if (o.heightBefore) before.insert(c.get(), o.heightBefore);
    page_->AddComponent(std::move(c));
  }
  MakeRoomWhereGrownObjectsMeet(page_, before);
  for (int i = 0; i < int(std::size(objs)); ++i) {
    EXPECT_EQ(page_->GetComponent(i)->GetTop(), objs[i].topAfter) << objs[i].what;
    EXPECT_EQ(page_->GetComponent(i)->GetLeft(), objs[i].left) << objs[i].what;
    EXPECT_EQ(page_->GetComponent(i)->GetHeight(), objs[i].heightAfter) << objs[i].what;
  }
  // Nothing grown: nothing moves.
  MakeRoomWhereGrownObjectsMeet(page_, {});
  EXPECT_EQ(page_->GetComponent(5)->GetTop(), 410);
}

// A text box of a side bar made wider to hold its longest word: what stands
// beside it on its lines moves right as far as its right edge moved, and so
// on to the right; the bar's colour grows to paint behind all of it, keeping
// the little room it had beside the text; a shape across the page, what is
// far enough to the right and what stands on other lines stay.
TEST_F(PageImportTest, WhatAWidenedTextBoxWouldCoverMovesRight) {
  struct Obj {
    const char* what;
    int kind, left, top, width, height;
    int widthBefore;  // 0: not widened
    int leftAfter, widthAfter;
  };
  const Obj objs[] = {
      {"the colour across the page", ckShape, 0, 0, 1264, 400, 0, 0, 1264},
      {"the bar's colour", ckShape, 0, 0, 250, 300, 0, 0, 280},
      {"the bar's widened text", ckText, 8, 10, 264, 100, 234, 8, 264},
      {"the main text beside it", ckText, 258, 10, 500, 50, 0, 288, 500},
      {"far to the right", ckText, 800, 10, 100, 20, 0, 800, 100},
      {"below the bar", ckText, 300, 320, 300, 20, 0, 300, 300},
  };
  QHash<const TXMLWebComponent*, int> before;
  for (const Obj& o : objs) {
    auto c = page_->NewComponent(o.kind);
    c->SetLeft(o.left);
    c->SetTop(o.top);
    c->SetWidth(o.width);
    c->SetHeight(o.height);
    if (o.widthBefore) before.insert(c.get(), o.widthBefore);
    page_->AddComponent(std::move(c));
  }
  MakeRoomBesideWidenedObjects(page_, before);
  for (int i = 0; i < int(std::size(objs)); ++i) {
    EXPECT_EQ(page_->GetComponent(i)->GetLeft(), objs[i].leftAfter) << objs[i].what;
    EXPECT_EQ(page_->GetComponent(i)->GetTop(), objs[i].top) << objs[i].what;
    EXPECT_EQ(page_->GetComponent(i)->GetWidth(), objs[i].widthAfter) << objs[i].what;
    EXPECT_EQ(page_->GetComponent(i)->GetHeight(), objs[i].height) << objs[i].what;
  }
}

// ---- pages of other site files -------------------------------------------------------------

TEST_F(PageImportTest, ForeignReferencesAreConfined) {
  const QString other = makeTempDir(QStringLiteral("othersite"));
  const QString mine = makeTempDir(QStringLiteral("abs")) + "abs.png";
  ASSERT_TRUE(writeFile(mine, pictureBytes(2, 2)));
  QDir().mkpath(other + "res");
  ASSERT_TRUE(writeFile(other + "res/r.png", pictureBytes(2, 2)));
  ASSERT_TRUE(writeFile(other + "rel.png", pictureBytes(2, 2)));
  const struct {
    const char* stored;
    QString expected;
  } cases[] = {
      {"ZAZ://res\\r.png", other + "res/r.png"},         // re-rooted in the other site's folder
      {"rel.png", other + "rel.png"},                     // relative: made absolute there
      {"", ""},
      {"http://example.org/a.png", "http://example.org/a.png"},
      {"ZAZ://..\\..\\etc\\passwd", ""},                  // climbs out: removed
      {"/nonexistent/x.png", ""},                         // missing: removed
      {"C:\\pics\\x.png", ""},                            // cannot exist here: removed
  };
  for (const auto& c : cases) {
    auto obj = page_->NewComponent(ckImage);
    obj->SetAttr("src", QString::fromUtf8(c.stored));
    page_->AddComponent(std::move(obj));
  }
  auto abs = page_->NewComponent(ckImage);
  abs->SetAttr("src", mine);
  page_->AddComponent(std::move(abs));
  page_->SetBodyAttr("bgsound", "/nonexistent/s.wav");
  QStringList kept, dropped;
  ConfineForeignReferences(page_, other, &kept, &dropped);
  for (int i = 0; i < int(std::size(cases)); ++i)
    EXPECT_EQ(page_->GetComponent(i)->GetAttr("src"), cases[i].expected) << cases[i].stored;
  EXPECT_EQ(page_->GetComponent(int(std::size(cases)))->GetAttr("src"), mine);
  EXPECT_EQ(page_->GetBodyAttr("bgsound"), "");
  EXPECT_TRUE(kept.contains(mine));
  EXPECT_TRUE(kept.contains(other + "rel.png"));
  EXPECT_EQ(dropped.size(), 4);
  EXPECT_TRUE(dropped.contains("/nonexistent/s.wav"));
}

}  // namespace
