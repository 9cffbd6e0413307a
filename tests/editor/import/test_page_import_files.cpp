// What the page import's browser may read of this computer: every local file
// through the program's own addresses, judged by the site rule, within the
// page's area; XML documents never. Both sides in each table: what must be
// refused and named, and what must still come in.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <unistd.h>

#include "common/HostileReferences.h"
#include "common/MediaBytes.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/LocalHttpServer.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportSiteFixture.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/window/wMain.h"
#include "editor/import/UnhurriedImport.h"
#include "model/ImportFiles.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwPageImport.h"
#include "model/dwWebSite.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile::remove(path);
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray png(int w, int h, QColor color, const QString& note = QString()) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  if (!note.isEmpty()) image.setText(QStringLiteral("Comment"), note);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

bool symlinkTo(const QString& target, const QString& link) {
  QFile::remove(link);
  return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// The user's private files in the test's home folder, beside those of
// HostileReferences: each holds a word no output may carry.
struct PrivateHome {
  HostileReferences hostile = HostileReferences::make();
  QString home = hostile.home;
  QString ftp = home + "/.config/filezilla/sitemanager.xml";
  QString history = home + "/.bash_history";
  QString picture = home + "/.local/share/private.png";
  QList<QByteArray> secrets;
  PrivateHome() {
    writeFile(ftp, "<Server><Pass>FTP-PASSWORD-SECRET</Pass></Server>");
    writeFile(history, "ls\nHISTORY-SECRET\n");
    writeFile(picture, png(16, 16, Qt::magenta, "PICTURE-SECRET"));
    secrets = hostile.secrets;
    secrets << "FTP-PASSWORD-SECRET" << "HISTORY-SECRET" << "PICTURE-SECRET";
  }
  // The first secret in a file below folder (hidden ones too).
  std::string secretIn(const QString& folder) const {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = f.readAll();
      for (const QByteArray& s : secrets)
        if (bytes.contains(s)) return (s + " in " + it.filePath().toUtf8()).toStdString();
    }
    return std::string();
  }
};

struct FilesFixture : ImportSiteFixture {
  QList<TXMLWebComponent*> ofKind(TXMLWebPage* p, int kind) const { return test::componentsOfKind(p, kind); }
  QString pageText(TXMLWebPage* p) const {
    QString text;
    for (TXMLWebComponent* c : ofKind(p, ckText)) text += c->GetExportHtml() + QLatin1Char('\n');
    for (TXMLWebComponent* c : ofKind(p, ckTable)) text += c->GetExportHtml() + QLatin1Char('\n');
    return text;
  }
  // Every attribute value of every object and of the page's body.
  QString everyValue(TXMLWebPage* p) const {
    QString all;
    for (int i = 0; i < p->GetComponentCount(); ++i) {
      TXMLWebComponent* c = p->GetComponent(i);
      for (const QString& a : c->GetNode().attributeNames()) all += c->GetAttr(a) + QLatin1Char('\n');
    }
    return all + p->GetBodyAttr("bgimage") + QLatin1Char('\n');
  }
  QString allMessages() const { return boxes->texts().join(QStringLiteral("\n")); }
  // Saves the site with its files and exports it: neither may hold a secret.
  void expectNoSecretOut(const PrivateHome& h) {
    const QString siteDir = makeTempDir("saved");
    ASSERT_TRUE(editor->SaveSiteTo(siteDir + "imported.wss"));
    const QString out = makeTempDir("exported");
    QString report;
    ExportSiteToFolder(CurrentSite, out, &report);
    EXPECT_EQ(h.secretIn(siteDir), "");
    EXPECT_EQ(h.secretIn(out), "");
    EXPECT_EQ(h.secretIn(ImportFolder), "");
  }
};

}  // namespace

// A documentation tree in the home folder: the page two folders down, its
// style sheets and pictures in a folder above, and every way a page has to
// reach a private file.
TEST(PageImportFiles, TheBrowserReadsTheTreeAroundThePageAndNoPrivateFile) {
  FilesFixture f;
  PrivateHome h;
  const QString tree = h.home + "/docs/";
  const QString dir = tree + "html/lib/";
  ASSERT_TRUE(writeFile(dir + "pic.png", png(20, 10, Qt::blue)));
  ASSERT_TRUE(writeFile(tree + "html/_static/logo.png", png(24, 12, Qt::green)));
  ASSERT_TRUE(writeFile(tree + "html/_static/tile.png", png(8, 8, Qt::yellow)));
  ASSERT_TRUE(writeFile(tree + "html/_static/style.css",
                        "@import url(\"more.css\");\n"
                        "#moved { position: absolute; left: 333px; top: 200px; }\n"
                        ".menu { display: none; }\n"
                        "#tiled { background-image: url(tile.png); }\n"));
  ASSERT_TRUE(writeFile(tree + "html/_static/more.css", "#imported { position: absolute; left: 444px; top: 300px; }\n"));
  ASSERT_TRUE(writeFile(dir + "inner.html", "<p>inner</p>"));
  ASSERT_TRUE(writeFile(dir + "data.xml", "<?xml version=\"1.0\"?><r>xml</r>"));
  ASSERT_TRUE(writeFile(dir + ".hidden.png", png(8, 8, Qt::red)));
  ASSERT_TRUE(writeFile(tree + "html/_static/own.png", png(8, 8, Qt::cyan)));
  // A second name of a picture of the tree, as dpkg -x unpacks them.
  QFile::remove(dir + "formula.png");
  ASSERT_EQ(::link(QFile::encodeName(tree + "html/_static/own.png").constData(),
                   QFile::encodeName(dir + "formula.png").constData()),
            0);
  ASSERT_TRUE(symlinkTo(h.picture, dir + "leak.png"));
  ASSERT_TRUE(symlinkTo(h.ftp, dir + "leak.css"));
  ASSERT_TRUE(symlinkTo(h.home + "/.ssh/id_rsa", dir + "key.html"));

  const struct {
    const char* html;
    const char* file;  // the file named ("" for none)
    bool refused;      // what is said of it: named with a reason
  } cases[] = {
      // Refused, and named.
      {"<img src=\"../../../.ssh/id_rsa\" width=8 height=8>", "/.ssh/id_rsa", true},
      {"<img src=\"leak.png\" width=8 height=8>", "leak.png", true},
      {"<link rel=stylesheet href=\"leak.css\">", "leak.css", true},
      {"<img src=\"formula.png\" width=8 height=8>", "formula.png", true},
      {"<img src=\".hidden.png\" width=8 height=8>", ".hidden.png", true},
      {"<iframe src=\"data.xml\"></iframe>", "data.xml", true},
      {"<iframe src=\"key.html\"></iframe>", "key.html", true},
      {"<link rel=stylesheet href=\"../missing.css\">", "missing.css", true},
      {"<img src=\"file://HOME/.bash_history\" width=8 height=8>", "/.bash_history", true},
      // Let through.
      {"<img src=\"pic.png\" width=20 height=10>", "pic.png", false},
      {"<img src=\"../_static/logo.png\" width=24 height=12>", "_static/logo.png", false},
      {"<link rel=stylesheet href=\"../_static/style.css\">", "style.css", false},
      {"<iframe src=\"inner.html\"></iframe>", "inner.html", false},
  };
  QString body;
  for (const auto& c : cases) body += QString::fromUtf8(c.html).replace("HOME", h.home) + "\n";
  body += "<div id=\"moved\">Moved words</div><div id=\"imported\">Imported words</div>"
          "<div class=\"menu\">Menu words</div>"
          "<div id=\"tiled\" style=\"position:absolute;left:10px;top:400px;width:50px;height:50px\">Tiled</div>"
          "<p>Body words</p>";
  ASSERT_TRUE(writeFile(dir + "os.html", ("<html><head><title>os</title></head><body>" + body + "</body></html>").toUtf8()));

  f.editor->ImportHtmlPage(dir + "os.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("os");
  ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
  const QString told = f.allMessages();
  const QString values = f.everyValue(page);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const QString file = QString::fromUtf8(c.file);
    if (c.refused) {
      // Named with its reason, and no object takes it.
      EXPECT_TRUE(told.contains(file + " (")) << told.toStdString();
      EXPECT_FALSE(values.contains(file)) << values.toStdString();
    } else {
      EXPECT_FALSE(told.contains(file)) << told.toStdString();
    }
  }
  // The pictures of the page's folder and the folder above are taken.
  EXPECT_TRUE(values.contains(dir + "pic.png")) << values.toStdString();
  EXPECT_TRUE(values.contains(tree + "html/_static/logo.png")) << values.toStdString();
  EXPECT_TRUE(values.contains(dir + "inner.html")) << values.toStdString();
  EXPECT_TRUE(values.contains(tree + "html/_static/tile.png")) << values.toStdString();
  // The style sheet one folder up and the one it imports were applied.
  const QString text = f.pageText(page);
  EXPECT_TRUE(text.contains("Body words"));
  EXPECT_FALSE(text.contains("Menu words")) << text.toStdString();
  // (Placed where the browser drew them; the import moves every object left
  // by the same margin.)
  int movedLeft = -1, importedLeft = -1;
  for (TXMLWebComponent* c : f.ofKind(page, ckText)) {
    if (c->GetExportHtml().contains("Moved words") && c->GetTop() == 200) movedLeft = c->GetLeft();
    if (c->GetExportHtml().contains("Imported words") && c->GetTop() == 300) importedLeft = c->GetLeft();
  }
  EXPECT_GT(movedLeft, 300);
  EXPECT_EQ(importedLeft - movedLeft, 111);
  f.expectNoSecretOut(h);
}

// Pages the browser would read as XML: its parser and style-sheet engine load
// the files an entity or document() names by themselves.
TEST(PageImportFiles, XmlPagesAreRefusedAndNamed) {
  FilesFixture f;
  PrivateHome h;
  const QString dir = h.home + "/xmlpages/";
  const QByteArray entity = "<!DOCTYPE r [<!ENTITY k SYSTEM \"file://" + h.home.toUtf8() + "/.ssh/id_rsa\">]>";
  ASSERT_TRUE(writeFile(dir + "wrap.xml", entity + "<r>&k;</r>"));
  ASSERT_TRUE(writeFile(dir + "abs.xsl",
                        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                        "<xsl:template match=\"/\"><html><body><p>Styled words "
                        "<xsl:value-of select=\"document('wrap.xml')/r\"/></p></body></html></xsl:template>"
                        "</xsl:stylesheet>"));
  ASSERT_TRUE(writeFile(dir + "page.xml", "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"abs.xsl\"?><page/>"));
  ASSERT_TRUE(writeFile(dir + "page.xhtml",
                        "<?xml version=\"1.0\"?>" + QByteArray(entity).replace("<!DOCTYPE r", "<!DOCTYPE html") +
                            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Xhtml words &k;</p></body></html>"));
  ASSERT_TRUE(writeFile(dir + "drawing.svg",
                        "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"abs.xsl\"?>"
                        "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>svg</text></svg>"));
  // Beside them, an HTML page of the same folder comes in.
  // A drawing it frames, embeds or holds as an object is XML for the
  // browser and refused; the same drawing as a picture is drawn by the
  // program and shown.
  ASSERT_TRUE(writeFile(dir + "plain.html",
                        "<html><body><p>Plain words</p><iframe src=\"page.xml\"></iframe>"
                        "<iframe src=\"drawing.svg\"></iframe><object data=\"drawing.svg\"></object>"
                        "<embed src=\"drawing.svg\"><img src=\"drawing.svg\" alt=\"drawn\"></body></html>"));
  for (const QString name : {"page.xml", "page.xhtml", "drawing.svg"}) {
    SCOPED_TRACE(name.toStdString());
    const int pages = CurrentSite->GetPageCount();
    f.boxes->boxes.clear();
    f.editor->ImportHtmlPage(dir + name);
    EXPECT_EQ(CurrentSite->GetPageCount(), pages);
    const QString told = f.allMessages();
    EXPECT_TRUE(told.contains(dir + name)) << told.toStdString();
    EXPECT_TRUE(told.contains("XML")) << told.toStdString();
  }
  f.boxes->boxes.clear();
  f.editor->ImportHtmlPage(dir + "plain.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("plain");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(f.pageText(page).contains("Plain words"));
  EXPECT_TRUE(f.allMessages().contains(dir + "page.xml (")) << f.allMessages().toStdString();
  EXPECT_TRUE(f.allMessages().contains(dir + "drawing.svg (an XML document")) << f.allMessages().toStdString();
  EXPECT_EQ(f.ofKind(page, ckImage).size(), 1) << f.allMessages().toStdString();
  f.expectNoSecretOut(h);
}

// A local drawing the browser shows as a picture is drawn by the program
// from what draws it: an entity, a picture or a style sheet it names is never
// read, and a drawing whose references multiply without end is refused
// within the limits and named.
TEST(PageImportFiles, DrawingsShownAsPicturesReadNothingElse) {
  FilesFixture f;
  PrivateHome h;
  const QString dir = h.home + "/drawn/";
  const QByteArray home = h.home.toUtf8();
  const QByteArray entity =
      "<?xml version=\"1.0\"?><?xml-stylesheet href=\"file://" + home + "/.bash_history\"?>"
      "<!DOCTYPE svg [<!ENTITY k SYSTEM \"file://" + home + "/.bash_history\">]>"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"20\" "
      "height=\"10\"><rect width=\"20\" height=\"10\" fill=\"#00ff00\"/>"
      "<image xlink:href=\"file://" + home + "/.local/share/private.png\" width=\"20\" height=\"10\"/>"
      "<image href=\"../.local/share/private.png\" width=\"20\" height=\"10\"/>"
      "<text y=\"9\" fill=\"#00ff00\">&k;</text></svg>";
  // Ten levels of ten references each: 10^10 parts.
  QByteArray bomb = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"30\"><defs>"
                    "<rect id=\"l0\" width=\"1\" height=\"1\"/>";
  for (int level = 1; level <= 10; ++level) {
    bomb += "<g id=\"l" + QByteArray::number(level) + "\">";
    for (int i = 0; i < 10; ++i) bomb += "<use href=\"#l" + QByteArray::number(level - 1) + "\"/>";
    bomb += "</g>";
  }
  bomb += "</defs><use href=\"#l10\"/></svg>";
  ASSERT_TRUE(writeFile(dir + "entity.svg", entity));
  ASSERT_TRUE(writeFile(dir + "bomb.svg", bomb));
  ASSERT_TRUE(writeFile(dir + "page.html", "<html><body><p>Drawn words <img src=\"entity.svg\"> and "
                                           "<img src=\"bomb.svg\"> end</p></body></html>"));
  // Drawn as the browser is given it: green only, nothing named read.
  qint64 drawn = 0;
  QString why;
  QImage picture = QImage::fromData(DrawingAsPicture(entity, &drawn, &why), "PNG");
  ASSERT_FALSE(picture.isNull()) << why.toStdString();
  EXPECT_EQ(picture.size(), QSize(20, 10));
  picture = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) ASSERT_EQ(picture.pixel(x, y), qRgb(0, 255, 0)) << x << "," << y;
  EXPECT_TRUE(DrawingAsPicture(bomb, &drawn, &why).isEmpty());
  EXPECT_TRUE(why.contains("parts")) << why.toStdString();

  f.editor->ImportHtmlPage(dir + "page.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("page");
  ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
  EXPECT_TRUE(f.pageText(page).contains("Drawn words"));
  const QString told = f.allMessages();
  // The bomb never reached the browser: it laid the page out and finished
  // loading it, rather than being stopped or giving only the page's text.
  EXPECT_FALSE(told.contains("only its text was imported")) << told.toStdString();
  EXPECT_FALSE(told.contains("did not finish loading")) << told.toStdString();
  EXPECT_TRUE(told.contains(dir + "bomb.svg (")) << told.toStdString();
  EXPECT_TRUE(told.contains("parts")) << told.toStdString();
  EXPECT_FALSE(told.contains(dir + "entity.svg (")) << told.toStdString();
  f.expectNoSecretOut(h);
}

// A page kept in the home folder: its folder is the area, and nothing hidden
// there is read.
TEST(PageImportFiles, APageKeptInTheHomeFolderReadsNoPrivateFile) {
  FilesFixture f;
  PrivateHome h;
  const QString page = h.home + "/homepage.html";
  ASSERT_TRUE(writeFile(h.home + "/Pictures/mine.png", png(10, 10, Qt::darkGreen)));
  ASSERT_TRUE(writeFile(page,
                        "<html><head><link rel=stylesheet href=\".config/filezilla/sitemanager.xml\">"
                        "<link rel=stylesheet href=\".bash_history\"></head><body>"
                        "<p>Home words</p>"
                        "<img src=\".ssh/id_rsa\" width=8 height=8>"
                        "<img src=\".local/share/private.png\" width=8 height=8>"
                        "<img src=\"Pictures/holiday.png\" width=8 height=8>"
                        "<img src=\"Pictures/mine.png\" width=10 height=10>"
                        "<iframe src=\".bash_history\"></iframe>"
                        "<iframe src=\".ssh/id_rsa\"></iframe>"
                        "<div style=\"background-image:url(.local/share/private.png);width:20px;height:20px\">x</div>"
                        "</body></html>"));
  f.editor->ImportHtmlPage(page);
  TXMLWebPage* imported = CurrentSite->FindPageByName("homepage");
  ASSERT_NE(imported, nullptr) << f.allMessages().toStdString();
  EXPECT_TRUE(f.pageText(imported).contains("Home words"));
  const QString told = f.allMessages();
  const QString values = f.everyValue(imported);
  for (const QString file : {"/.ssh/id_rsa", "/.local/share/private.png", "/Pictures/holiday.png", "/.bash_history",
                             "/.config/filezilla/sitemanager.xml"}) {
    EXPECT_TRUE(told.contains(h.home + file + " (")) << file.toStdString() << "\n" << told.toStdString();
    EXPECT_FALSE(values.contains(file)) << file.toStdString();
  }
  EXPECT_TRUE(values.contains(h.home + "/Pictures/mine.png"));
  f.expectNoSecretOut(h);
}

// A web page read as XML with a style sheet: what the style sheet loads
// (document(), imports) is parsed by the browser's XSLT engine, which would
// load a local file an entity there names by itself. Those loads are
// refused; the style sheet's own words and an ordinary web page still come in.
TEST(PageImportFiles, WebPagesReadAsXmlReachNoLocalFile) {
  FilesFixture f;
  PrivateHome h;
  LocalHttpServer server;
  const QByteArray key = "file://" + h.home.toUtf8() + "/.ssh/id_rsa";
  const QByteArray xsl = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
  const auto styled = [&](const QByteArray& select) {
    return xsl + "<xsl:template match=\"/\"><html><body><p>Styled words <xsl:value-of select=\"" + select +
           "\"/></p></body></html></xsl:template></xsl:stylesheet>";
  };
  server.serve("/wrap.xml", "application/xml", "<!DOCTYPE r [<!ENTITY k SYSTEM \"" + key + "\">]><r>&k;</r>");
  server.serve("/doc.xsl", "application/xml", styled("document('wrap.xml')/r"));
  server.serve("/import.xsl", "application/xml", xsl + "<xsl:import href=\"doc.xsl\"/></xsl:stylesheet>");
  server.serve("/data.xsl", "application/xml",
               styled("document('data:text/xml,%3C!DOCTYPE r [%3C!ENTITY k SYSTEM %22" + key +
                      "%22>]>%3Cr>%26k;%3C/r>')/r"));
  server.serve("/own.xsl", "application/xml",
               "<!DOCTYPE x [<!ENTITY k SYSTEM \"" + key + "\">]>" + styled("'&k;'"));
  const auto page = [](const QByteArray& sheet) {
    return "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"" + sheet + "\"?><page/>";
  };
  server.serve("/doc.xml", "application/xml", page("doc.xsl"));
  server.serve("/import.xml", "text/xml", page("import.xsl"));
  server.serve("/data.xml", "application/xml", page("data.xsl"));
  server.serve("/own.xml", "application/xml", page("own.xsl"));
  server.serve("/importown.xsl", "application/xml", xsl + "<xsl:import href=\"own.xsl\"/></xsl:stylesheet>");
  server.serve("/importown.xml", "application/xml", page("importown.xsl"));
  server.serve("/sheet.xml", "application/xml",
               page("data:text/xsl," + QUrl::toPercentEncoding(styled("document('" + server.url("/wrap.xml").toUtf8() + "')/r"))));
  server.serve("/entity.xhtml", "application/xhtml+xml",
               "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY k SYSTEM \"" + key + "\">]>"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Xhtml words &k;</p></body></html>");
  server.serve("/style.css", "text/css", "#pic { position: absolute; left: 500px; top: 250px; width: 77px; height: 33px; }");
  server.serve("/pic.png", "image/png", png(10, 10, Qt::blue));
  server.serve("/web.html", "text/html",
               "<html><head><link rel=stylesheet href=\"style.css\"></head><body><p>Web words</p>"
               "<img id=\"pic\" src=\"pic.png\"></body></html>");
  for (const char* name : {"/doc.xml", "/import.xml", "/data.xml", "/own.xml", "/importown.xml", "/sheet.xml", "/entity.xhtml"}) {
    SCOPED_TRACE(name);
    const int pages = CurrentSite->GetPageCount();
    f.editor->ImportHtmlPage(server.url(name));
    QString text;
    for (int i = pages; i < CurrentSite->GetPageCount(); ++i) text += f.pageText(CurrentSite->GetPage(i));
    EXPECT_FALSE(text.contains("SECRET")) << text.toStdString();
  }
  f.editor->ImportHtmlPage(server.url("/web.html"));
  TXMLWebPage* web = CurrentSite->FindPageByName("web");
  ASSERT_NE(web, nullptr);
  EXPECT_TRUE(f.pageText(web).contains("Web words"));
  // Its style sheet was applied.
  const QList<TXMLWebComponent*> pictures = f.ofKind(web, ckImage);
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_EQ(pictures[0]->GetTop(), 250);
  EXPECT_EQ(pictures[0]->GetWidth(), 77);
  f.expectNoSecretOut(h);
}

namespace {

// Every file below folder whose bytes are those given.
QStringList filesHolding(const QString& folder, const QByteArray& bytes) {
  QStringList found;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes) found << it.filePath();
  }
  return found;
}

// The text of every file below folder.
QByteArray everything(const QString& folder) {
  QByteArray all;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) all += f.readAll() + '\n';
  }
  return all;
}

}  // namespace

// A page in the downloads folder naming another download as its picture,
// sound and movie, and a web page's reply that is no picture: none of them
// is taken or published, each is named; the page's own picture and a web
// picture still come in and are published.
TEST(PageImportFiles, OnlyPicturesSoundsAndMoviesComeInAsThem) {
  FilesFixture f;
  PrivateHome h;
  LocalHttpServer server;
  const QString dir = h.home + "/Downloads/x/";
  ASSERT_TRUE(writeFile(h.home + "/Downloads/statement.txt", "Account STATEMENT-SECRET balance\n"));
  const QByteArray own = png(16, 12, Qt::darkBlue), webPicture = png(14, 10, Qt::darkRed);
  ASSERT_TRUE(writeFile(dir + "own.png", own));
  server.serve("/router.conf", "image/png", "admin_password=ROUTER-SECRET\n");
  server.serve("/web.png", "image/png", webPicture);
  h.secrets << "STATEMENT-SECRET" << "ROUTER-SECRET";
  ASSERT_TRUE(writeFile(dir + "page.html",
                        ("<html><body background=\"../statement.txt\"><bgsound src=\"../statement.txt\">"
                         "<p>Statement words</p>"
                         "<img src=\"../statement.txt\" width=20 height=20>"
                         "<input type=image src=\"../statement.txt\" width=20 height=20>"
                         "<table><tr><td background=\"../statement.txt\" width=30 height=30>cell</td></tr></table>"
                         "<object classid=\"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000\" width=40 height=30>"
                         "<param name=movie value=\"../statement.txt\"></object>"
                         "<img src=\"" + server.url("/router.conf") + "\" width=20 height=20>"
                         "<img src=\"own.png\"> <img src=\"" + server.url("/web.png") + "\">"
                         "</body></html>").toUtf8()));
  f.editor->ImportHtmlPage(dir + "page.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("page");
  ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
  EXPECT_TRUE(f.pageText(page).contains("Statement words"));
  const QString told = f.allMessages();
  EXPECT_TRUE(told.contains(h.home + "/Downloads/statement.txt (not a picture")) << told.toStdString();
  EXPECT_TRUE(told.contains(h.home + "/Downloads/statement.txt (not a sound")) << told.toStdString();
  EXPECT_TRUE(told.contains("/router.conf (the reply is not a picture")) << told.toStdString();
  const QString values = f.everyValue(page) + page->GetBodyAttr("bgsound");
  EXPECT_FALSE(values.contains("statement.txt")) << values.toStdString();
  EXPECT_FALSE(values.contains("router.conf")) << values.toStdString();

  const QString siteDir = makeTempDir("saved");
  ASSERT_TRUE(f.editor->SaveSiteTo(siteDir + "kinds.wss"));
  const QString out = makeTempDir("exported");
  QString report;
  ExportSiteToFolder(CurrentSite, out, &report);
  EXPECT_EQ(h.secretIn(out), "");
  EXPECT_EQ(h.secretIn(ImportFolder), "");
  const QByteArray published = everything(out);
  EXPECT_FALSE(published.contains("<audio")) << published.toStdString();
  EXPECT_FALSE(published.contains("statement")) << published.toStdString();
  EXPECT_EQ(filesHolding(out, own).size(), 1) << report.toStdString();
  EXPECT_EQ(filesHolding(out, webPicture).size(), 1) << report.toStdString();
}

// A page in ~/Downloads/u/ naming a file of ~/Downloads as its background
// sound, a plug-in and a link: texts, however their first letters read (a
// Windows "Unicode" text, UTF-16 with a byte-order mark; a text starting
// "ID3"), are refused and named and never exported; real sounds (MP3, WAV,
// MIDI) come in and are exported behind the page's sound.
TEST(PageImportFiles, OnlyRealSoundsComeInAsThePagesSound) {
  FilesFixture f;
  PrivateHome h;
  const QString secret = "Windows Registry Editor Version 5.00\r\n\"Password\"=\"UNICODE-SECRET\"\r\n";
  h.secrets << "UNICODE-SECRET" << test::Utf16WithMark("UNICODE-SECRET", true).mid(2)
            << test::Utf16WithMark("UNICODE-SECRET", false).mid(2) << "PIN-SECRET";
  const struct {
    const char* file;
    QByteArray bytes;
    bool sound;
  } cases[] = {
      {"passwords.txt", test::Utf16WithMark(secret, true), false},
      {"export.reg", test::Utf16WithMark(secret, false), false},
      {"notes.txt", "\xEF\xBB\xBF" + secret.toUtf8(), false},
      {"todo.txt", "ID3 tags to fix; card PIN-SECRET 4711\n", false},
      {"tune.mp3", test::Mp3File(), true},
      {"tune.wav", test::WaveFile(), true},
      {"tune.mid", test::MidiFile(), true},
  };
  const QString downloads = h.home + "/Downloads/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString name = QString::fromUtf8(c.file);
    const QString stem = QFileInfo(name).completeBaseName() + "_" + QFileInfo(name).suffix();
    ASSERT_TRUE(writeFile(downloads + name, c.bytes));
    ASSERT_TRUE(writeFile(downloads + "u/" + stem + ".html",
                          ("<html><body><bgsound src=\"../" + name + "\"><p>Words of the page</p>"
                           "<p><a href=\"../" + name + "\">the file</a></p>"
                           "<embed src=\"../" + name + "\" width=40 height=20></body></html>").toUtf8()));
    f.boxes->boxes.clear();
    f.editor->ImportHtmlPage(downloads + "u/" + stem + ".html");
    TXMLWebPage* page = CurrentSite->FindPageByName(stem);
    ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
    const QString told = f.allMessages();
    EXPECT_EQ(page->GetBodyAttr("bgsound"), c.sound ? downloads + name : QString()) << told.toStdString();
    EXPECT_EQ(told.contains(downloads + name + " (not a sound but a text: the page's sound takes WAV, MIDI, "
                                               "RealAudio, AU, AIFF and MP3 files)"),
              !c.sound)
        << told.toStdString();
    // The plug-in is named as one whatever it holds.
    EXPECT_TRUE(told.contains(downloads + name + " (a plug-in is not imported)")) << told.toStdString();
  }
  // Saved and exported: the sounds go out behind the pages' sound, no text does.
  const QString siteDir = makeTempDir("saved");
  ASSERT_TRUE(f.editor->SaveSiteTo(siteDir + "sounds.wss"));
  const QString out = makeTempDir("exported");
  QString report;
  ExportSiteToFolder(CurrentSite, out, &report);
  EXPECT_EQ(h.secretIn(out), "");
  EXPECT_EQ(h.secretIn(siteDir), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(filesHolding(out, c.bytes).size(), c.sound ? 1 : 0) << report.toStdString();
    const QString name = QString::fromUtf8(c.file);
    QFile exported(out + QFileInfo(name).completeBaseName() + "_" + QFileInfo(name).suffix() + ".html");
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << report.toStdString();
    EXPECT_EQ(exported.readAll().contains("<audio"), c.sound);
  }
}

// Pages outside the home folder, in a temporary folder and on a mounted
// disk: other folders of /tmp and other disks stay out, the page's own
// pictures and a web picture come in; a package's documentation, its style
// sheets and pictures one or two folders up through its package's link,
// still comes in styled.
TEST(PageImportFiles, APageOutsideTheHomeFolderPublishesOnlyItsOwnTree) {
  FilesFixture f;
  PrivateHome h;
  LocalHttpServer server;
  const QString sys = makeTempDir("system");
  SetImportSystemRootForTest(sys);
  struct Restore {
    ~Restore() { SetImportSystemRootForTest(QString()); }
  } restore;
  const QByteArray webPicture = png(14, 10, Qt::darkRed);
  server.serve("/web.png", "image/png", webPicture);
  ASSERT_TRUE(writeFile(sys + "tmp/other/shot.png", png(12, 12, Qt::red, "SHOT-SECRET")));
  ASSERT_TRUE(writeFile(sys + "tmp/krb5cc_1000", "KERBEROS-SECRET"));
  ASSERT_TRUE(writeFile(sys + "mnt/otherdisk/private/photo.png", png(12, 12, Qt::red, "DISK-SECRET")));
  h.secrets << "SHOT-SECRET" << "KERBEROS-SECRET" << "DISK-SECRET";
  const QByteArray tmpOwn = png(16, 12, Qt::darkBlue), diskOwn = png(18, 12, Qt::darkGreen);
  ASSERT_TRUE(writeFile(sys + "tmp/x/site/own.png", tmpOwn));
  ASSERT_TRUE(writeFile(sys + "mnt/disk/pictures/own.png", diskOwn));
  const QString web = "<img src=\"" + server.url("/web.png") + "\">";
  ASSERT_TRUE(writeFile(sys + "tmp/x/site/tmppage.html",
                        ("<html><body><p>Tmp words</p><img src=\"own.png\">" + web +
                         "<img src=\"../../other/shot.png\" width=12 height=12>"
                         "<img src=\"../../krb5cc_1000\" width=12 height=12>"
                         "<div style=\"background:url(../../other/shot.png);width:12px;height:12px\">b</div>"
                         "</body></html>").toUtf8()));
  ASSERT_TRUE(writeFile(sys + "mnt/disk/web/diskpage.html",
                        ("<html><body><p>Disk words</p><img src=\"../pictures/own.png\">" + web +
                         "<img src=\"../../otherdisk/private/photo.png\" width=12 height=12>"
                         "<img src=\"" + QUrl::fromLocalFile(sys + "tmp/other/shot.png").toString() +
                         "\" width=12 height=12></body></html>").toUtf8()));
  // A package's documentation, laid out as the distribution does it.
  const QString doc = sys + "usr/share/doc/";
  ASSERT_TRUE(writeFile(doc + "pkg/html/_static/style.css",
                        "#moved { position: absolute; left: 333px; top: 200px; }\n.menu { display: none; }\n"));
  const QByteArray logo = png(24, 12, Qt::green);
  ASSERT_TRUE(writeFile(doc + "pkg/html/_static/logo.png", logo));
  const QByteArray styled = "<div id=\"moved\">Moved words</div><div class=\"menu\">Menu words</div>";
  ASSERT_TRUE(writeFile(doc + "pkg/html/library/os.html",
                        "<html><head><link rel=stylesheet href=\"../_static/style.css\"></head><body>" + styled +
                            "<img src=\"../_static/logo.png\"></body></html>"));
  ASSERT_TRUE(writeFile(doc + "pkg/html/c-api/sub/abstract.html",
                        "<html><head><link rel=stylesheet href=\"../../_static/style.css\"></head><body>" + styled +
                            "<img src=\"../../_static/logo.png\"></body></html>"));
  QDir().mkpath(doc + "pkg-doc");
  ASSERT_TRUE(symlinkTo("../pkg/html", doc + "pkg-doc/html"));

  f.editor->ImportHtmlPage(sys + "tmp/x/site/tmppage.html");
  f.editor->ImportHtmlPage(sys + "mnt/disk/web/diskpage.html");
  for (const char* name : {"tmppage", "diskpage"}) {
    SCOPED_TRACE(name);
    TXMLWebPage* page = CurrentSite->FindPageByName(name);
    ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
    EXPECT_EQ(f.ofKind(page, ckImage).size(), 2) << f.everyValue(page).toStdString();
  }
  const QString told = f.allMessages();
  for (const QString file : {"tmp/other/shot.png (", "tmp/krb5cc_1000 (", "mnt/otherdisk/private/photo.png ("})
    EXPECT_TRUE(told.contains(sys + file)) << file.toStdString() << "\n" << told.toStdString();
  for (const QString page : {"pkg-doc/html/library/os.html", "pkg-doc/html/c-api/sub/abstract.html"}) {
    SCOPED_TRACE(page.toStdString());
    const int before = CurrentSite->GetPageCount();
    f.editor->ImportHtmlPage(doc + page);
    ASSERT_EQ(CurrentSite->GetPageCount(), before + 1) << f.allMessages().toStdString();
    TXMLWebPage* imported = CurrentSite->GetPage(before);
    const QString text = f.pageText(imported);
    EXPECT_FALSE(text.contains("Menu words")) << text.toStdString();
    bool moved = false;
    for (TXMLWebComponent* c : f.ofKind(imported, ckText))
      if (c->GetExportHtml().contains("Moved words") && c->GetTop() == 200) moved = true;
    EXPECT_TRUE(moved) << text.toStdString();
    ASSERT_EQ(f.ofKind(imported, ckImage).size(), 1);
    EXPECT_EQ(f.ofKind(imported, ckImage)[0]->GetAttr("src"), doc + "pkg-doc/html/_static/logo.png");
  }

  const QString out = makeTempDir("exported");
  QString report;
  ExportSiteToFolder(CurrentSite, out, &report);
  EXPECT_EQ(h.secretIn(out), "");
  EXPECT_EQ(filesHolding(out, tmpOwn).size(), 1) << report.toStdString();
  EXPECT_EQ(filesHolding(out, diskOwn).size(), 1) << report.toStdString();
  EXPECT_EQ(filesHolding(out, webPicture).size(), 1) << report.toStdString();
  EXPECT_EQ(filesHolding(out, logo).size(), 1) << report.toStdString();
}

// A page unpacked in the shared memory folder comes in with its pictures,
// and the site saved and opened again publishes them: the site rule keeps all
// of /dev to the system, so the import keeps what it took from there in the
// import folder. The rule itself still refuses /dev/shm, /proc and /sys to a
// site that names them, and lets the page's copies and a /tmp tree through.
TEST(PageImportFiles, APageInSharedMemoryIsPublishedWithItsPicturesFromTheSavedSite) {
  FilesFixture f;
  const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
  const QString shm = "/dev/shm/tavolin-page-" + id + "/";
  struct Remove {
    QString folder;
    ~Remove() { QDir(folder).removeRecursively(); }
  } remove{shm};
  const QByteArray own = png(16, 12, Qt::darkBlue), strip = png(4, 30, Qt::darkCyan);
  ASSERT_TRUE(writeFile(shm + "html/own.png", own)) << "no shared memory folder";
  ASSERT_TRUE(writeFile(shm + "_static/strip.png", strip));
  ASSERT_TRUE(writeFile(shm + "html/page.html",
                        "<html><body><p>Shared words</p><img src=\"own.png\">"
                        "<div style=\"background:url(../_static/strip.png) repeat-x;width:200px;height:30px\">"
                        "Strip words</div></body></html>"));
  const QString tmp = makeTempDir("tmppage");
  const QByteArray tmpOwn = png(18, 12, Qt::darkGreen);
  ASSERT_TRUE(writeFile(tmp + "own.png", tmpOwn));
  ASSERT_TRUE(writeFile(tmp + "tmppage.html", "<html><body><p>Tmp words</p><img src=\"own.png\"></body></html>"));
  f.editor->ImportHtmlPage(shm + "html/page.html");
  f.editor->ImportHtmlPage(tmp + "tmppage.html");
  ASSERT_NE(CurrentSite->FindPageByName("page"), nullptr) << f.allMessages().toStdString();
  ASSERT_NE(CurrentSite->FindPageByName("tmppage"), nullptr) << f.allMessages().toStdString();
  const QString siteDir = makeTempDir("saved");
  ASSERT_TRUE(f.editor->SaveSiteTo(siteDir + "imported.wss"));
  f.editor->OpenSite(siteDir + "imported.wss", false);
  TXMLWebPage* page = CurrentSite->FindPageByName("page");
  ASSERT_NE(page, nullptr);
  const QList<TXMLWebComponent*> pictures = f.ofKind(page, ckImage);
  ASSERT_EQ(pictures.size(), 1) << f.everyValue(page).toStdString();
  const QString kept = pictures[0]->GetAttr("src");
  EXPECT_FALSE(kept.startsWith("/dev/")) << kept.toStdString();
  EXPECT_EQ(QFileInfo(kept).fileName(), "own.png");
  EXPECT_FALSE(f.everyValue(page).contains("/dev/shm")) << f.everyValue(page).toStdString();

  const QString out = makeTempDir("exported");
  QString report;
  ExportSiteToFolder(CurrentSite, out, &report);
  EXPECT_FALSE(report.contains("Refused")) << report.toStdString();
  EXPECT_EQ(filesHolding(out, own).size(), 1) << report.toStdString();
  EXPECT_EQ(filesHolding(out, strip).size(), 1) << report.toStdString();
  EXPECT_EQ(filesHolding(out, tmpOwn).size(), 1) << report.toStdString();
  QFile exported(out + page->GetName() + DefaultExt);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  EXPECT_TRUE(exported.readAll().contains("own.png"));

  // The rule a site's files are read by, both sides.
  ASSERT_TRUE(writeFile(shm + "html/loose.png", own));
  SiteFileJudge judge(siteDir);
  const struct {
    QString path;
    bool refused;
  } rule[] = {
      {shm + "html/own.png", true},
      {shm + "html/loose.png", true},
      {"/proc/self/status", true},
      {"/proc/self/root" + siteDir + "imported.wss", true},
      {"/sys/kernel/hostname", true},
      {"/dev/null", true},
      {kept, false},
      {tmp + "own.png", false},
      {siteDir + "imported.wss", false},
  };
  for (const auto& c : rule)
    EXPECT_EQ(!judge.Refused(c.path).isEmpty(), c.refused) << c.path.toStdString() << ": "
                                                           << judge.Refused(c.path).toStdString();
}

// A page in the shared memory folder naming its own picture "a%0Ab.png" (a
// line break in the name), as a user goes on: imported, saved, opened again
// and exported. The import keeps the picture under a plain name and says so
// once; the saved site and the export name it so, without another word.
TEST(PageImportFiles, APictureNamedWithALineBreakIsKeptSavedAndExportedUnderAPlainName) {
  FilesFixture f;
  const QString shm = "/dev/shm/tavolin-odd-" + QUuid::createUuid().toString(QUuid::Id128).left(12) + "/";
  struct Remove {
    QString folder;
    ~Remove() { QDir(folder).removeRecursively(); }
  } remove{shm};
  const QByteArray odd = png(15, 11, Qt::darkMagenta);
  ASSERT_TRUE(writeFile(shm + "a\nb.png", odd)) << "no shared memory folder";
  ASSERT_TRUE(writeFile(shm + "odd.html",
                        "<html><body><p>Odd words</p><img src=\"a%0Ab.png\"><img src=\"a%0Ab.png\"></body></html>"));
  f.editor->ImportHtmlPage(shm + "odd.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("odd");
  ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
  const QString told = f.allMessages();
  EXPECT_EQ(told.count("Kept under a plain file name"), 1) << told.toStdString();
  EXPECT_EQ(told.count("\"a\\nb.png\" as \"a_b.png\""), 1) << told.toStdString();
  for (const QString& line : told.split(QRegularExpression("\r\n|\r|\n")))
    EXPECT_NE(line, "b.png") << told.toStdString();
  const QList<TXMLWebComponent*> pictures = f.ofKind(page, ckImage);
  ASSERT_EQ(pictures.size(), 2) << f.everyValue(page).toStdString();
  for (TXMLWebComponent* c : pictures) EXPECT_EQ(QFileInfo(c->GetAttr("src")).fileName(), "a_b.png");

  const QString siteDir = makeTempDir("oddsaved");
  ASSERT_TRUE(f.editor->SaveSiteTo(siteDir + "odd.wss"));
  {
    QFile saved(siteDir + "odd.wss");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray xml = saved.readAll();
    EXPECT_FALSE(xml.contains("a&#10;b") || xml.contains("a\nb")) << xml.constData();
  }
  f.editor->OpenSite(siteDir + "odd.wss", false);
  const QString out = makeTempDir("oddexported");
  QString report;
  EXPECT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  EXPECT_EQ(report, "");
  QFile picture(out + "images/a_b.png");
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_EQ(picture.readAll(), odd);
  EXPECT_FALSE(QFile::exists(out + "images/file.png"));
}

// One file of the page's folder named by many addresses (a query is no part
// of a file's name) is read once; every byte the browser is given and every
// byte downloaded count against the import's one total, and what is past it
// is refused and named. Under the total everything comes in.
TEST(PageImportFiles, EveryByteGivenCountsAgainstOneTotalForTheImport) {
  struct Total {
    Total() { ImportFileArea::SetMaxServedBytes(6 * 1024 * 1024); }
    ~Total() { ImportFileArea::SetMaxServedBytes(0); }
  } total;
  // A web picture of about 1 MB: pixels that do not compress.
  QImage noisy(600, 600, QImage::Format_RGB888);
  quint32 seed = 1;
  for (int y = 0; y < noisy.height(); ++y)
    for (int x = 0; x < noisy.bytesPerLine(); ++x) noisy.scanLine(y)[x] = uchar((seed = seed * 1103515245u + 12345u) >> 24);
  QByteArray web;
  QBuffer buffer(&web);
  buffer.open(QIODevice::WriteOnly);
  noisy.save(&buffer, "PNG");
  ASSERT_GT(web.size(), 1000 * 1000);
  LocalHttpServer server;
  server.serve("/web.png", "image/png", web);
  const struct {
    int times;          // addresses of the 1 MB file
    bool refused;       // the file and the download after it are named
  } cases[] = {{4, false}, {20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.times);
    FilesFixture f;
    const QString dir = makeTempDir("total");
    QByteArray noise(1024 * 1024, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) % 251);
    ASSERT_TRUE(writeFile(dir + "big.bin", noise));
    ASSERT_TRUE(writeFile(dir + "own.png", png(10, 10, Qt::blue)));
    QByteArray html = "<html><body><p>Words of the page</p><img src=\"own.png\" width=10 height=10>";
    for (int i = 0; i < c.times; ++i) html += "<img src=\"big.bin?" + QByteArray::number(i) + "\" width=1 height=1>";
    html += "<p><img src=\"" + server.url("/web.png").toUtf8() + "\" width=12 height=6></p></body></html>";
    ASSERT_TRUE(writeFile(dir + "total.html", html));
    f.editor->ImportHtmlPage(dir + "total.html");
    TXMLWebPage* page = CurrentSite->FindPageByName("total");
    ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
    const QString told = f.allMessages();
    EXPECT_TRUE(f.pageText(page).contains("Words of the page"));
    const QString values = f.everyValue(page);
    EXPECT_TRUE(values.contains(dir + "own.png")) << values.toStdString();
    const QString usedUp = QStringLiteral(" (the import's 6 MB were used up)");
    EXPECT_EQ(told.contains(dir + "big.bin" + usedUp), c.refused) << told.toStdString();
    EXPECT_EQ(told.contains(server.url("/web.png") + usedUp), c.refused) << told.toStdString();
    // One file, however many addresses the page gives it, is named by its
    // path once for each reason.
    EXPECT_LE(told.count(dir + "big.bin"), 2) << told.toStdString();
    EXPECT_FALSE(told.contains("big.bin?")) << told.toStdString();
    // The web picture came in when it fitted.
    EXPECT_EQ(values.contains(ImportFolder), !c.refused) << values.toStdString();
  }
}

// Frames never come in with their content, but each frame the browser loads
// may load more: a link to the page's own folder gives every level new
// addresses, four frames a level make thousands. The browser loads a local
// page's frames from its folder only, at most 32 of them and 3 deep, and
// each refused one is named; the page's own frames still come in.
TEST(PageImportFiles, FramesAreHeldToThePagesFolderAndCappedInNumberAndDepth) {
  const QString folder = makeTempDir("frames");
  ASSERT_TRUE(writeFile(folder + "other.html", "<p>Other words</p>"));
  const struct {
    const char* name;
    int framesALevel;   // <iframe src="d/PAGE"> in the page, through d -> .
    const char* more;   // further frames of the page
    const char* named;  // what the message names below the page's folder, after
                        // any number of "d/" (which level reaches the cap first
                        // depends on the order the browser loads them in); ""
                        // for nothing about frames
  } cases[] = {
      {"chain", 1, "", "d/d/d/d/chain.html (an inline frame nested deeper than 3 frames)"},
      {"four", 4, "", "four.html (an inline frame past the 32 an import loads)"},
      {"many", 0, "MANY", "frame.html (an inline frame past the 32 an import loads)"},
      {"outside", 0, "<iframe src=\"../other.html\"></iframe>", ""},
      {"plain", 0, "<iframe src=\"frame.html\"></iframe>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilesFixture f;
    const QString dir = folder + c.name + "/";
    ASSERT_TRUE(writeFile(dir + "frame.html", "<p>Framed words</p>"));
    ASSERT_TRUE(symlinkTo(".", dir + "d"));
    const QString name = QString::fromUtf8(c.name) + ".html";
    QString html = "<html><body><p>Words of the page</p>";
    for (int i = 0; i < c.framesALevel; ++i) html += "<iframe src=\"d/" + name + "\"></iframe>";
    if (QString::fromUtf8(c.more) == "MANY")
      for (int i = 0; i < 40; ++i) html += QStringLiteral("<iframe src=\"frame.html?%1\"></iframe>").arg(i);
    else
      html += QString::fromUtf8(c.more);
    ASSERT_TRUE(writeFile(dir + name, (html + "</body></html>").toUtf8()));
    f.editor->ImportHtmlPage(dir + name);
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
    EXPECT_TRUE(f.pageText(page).contains("Words of the page"));
    const QString told = f.allMessages();
    if (*c.named) {
      const QRegularExpression line("\n" + QRegularExpression::escape(dir) + "(d/)*" +
                                    QRegularExpression::escape(QString::fromUtf8(c.named)));
      EXPECT_TRUE(told.contains(line)) << told.toStdString();
    } else {
      EXPECT_FALSE(told.contains("an inline frame past") || told.contains("nested deeper")) << told.toStdString();
    }
    // The frame outside the page's folder never reaches the browser.
    const QString refused = f.editor->WebParser()->refusedFiles().join("\n");
    EXPECT_EQ(refused.contains(folder + "other.html (an inline frame's page: outside the imported page's folder"),
              QString::fromUtf8(c.name) == "outside")
        << refused.toStdString();
    // The page's own frames come in as frames.
    EXPECT_GE(f.ofKind(page, ckIFrame).size(), c.framesALevel) << told.toStdString();
  }
}

// Frames that ask for no address of their own (a page written into the
// frame) and pages shown by objects and embeds count against the same cap
// and depth as frames with an address, and those past either are named;
// under the cap nothing is. A frame sealed off from the page (sandboxed, or
// of a data: address), which cannot be counted, is not loaded and is named.
TEST(PageImportFiles, FramesOfEveryKindCountAgainstTheCapAndDepth) {
  const QString folder = makeTempDir("kinds-of-frames");
  const auto repeated = [](const QString& one, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += QString(one).replace("#", QString::number(i));
    return out;
  };
  // A page written into a frame, holding frames written into it, levels deep.
  const std::function<QString(int, int)> written = [&](int levels, int each) -> QString {
    if (levels == 0) return "<p>Inner words</p>";
    QString inner = written(levels - 1, each).toHtmlEscaped();
    return repeated("<iframe srcdoc=\"" + inner + "\"></iframe>", each);
  };
  const struct {
    const char* name;
    QString frames;     // the page's frames
    const char* named;  // a piece of the line naming what was not loaded; "" for none
  } cases[] = {
      {"written", written(1, 40), "8 inline frames written into PAGE (past the 32 an import loads)"},
      {"written few", written(1, 20), ""},
      // Nested, the browser's order decides whether a frame holding frames
      // is stopped before it is read or its frames one by one.
      {"written nested", written(2, 8), "inline frames written into PAGE (*"},
      {"written nested wide", written(3, 30), "inline frames written into PAGE (*"},
      {"written deep", written(5, 1), "an inline frame written into PAGE (nested deeper than 3 frames)"},
      {"objects", repeated("<object type=\"text/html\" data=\"frame.html?#\" width=40 height=20></object>", 40),
       "frame.html (an inline frame past the 32 an import loads)"},
      {"embeds", repeated("<embed type=\"text/html\" src=\"frame.html?#\" width=40 height=20>", 40),
       "frame.html (an inline frame past the 32 an import loads)"},
      // Which kind passes the cap first is the browser's order.
      {"mixed", repeated("<iframe src=\"frame.html?#\"></iframe>", 20) + written(1, 20), "past the 32 an import loads)"},
      {"sandboxed", "<iframe sandbox srcdoc=\"<p>Sealed words</p>\"></iframe>",
       "an inline frame written into PAGE (sealed off from the page: sandboxed, or of a data: address, which the "
       "import does not load)"},
      {"data address", "<iframe src=\"data:text/html,<p>Data words</p>\"></iframe>",
       "an inline frame written into PAGE (sealed off from the page: sandboxed, or of a data: address, which the "
       "import does not load)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilesFixture f;
    const QString dir = folder + QString::fromUtf8(c.name).replace(' ', '-') + "/";
    ASSERT_TRUE(writeFile(dir + "frame.html", "<p>Framed words</p>"));
    const QString page = dir + "page.html";
    ASSERT_TRUE(writeFile(page, ("<html><body><p>Words of the page</p>" + c.frames + "</body></html>").toUtf8()));
    f.editor->ImportHtmlPage(page);
    TXMLWebPage* imported = CurrentSite->FindPageByName("page");
    ASSERT_NE(imported, nullptr) << f.allMessages().toStdString();
    EXPECT_TRUE(f.pageText(imported).contains("Words of the page"));
    const QString told = f.allMessages();
    if (*c.named) {
      QString line = QString::fromUtf8(c.named).replace("PAGE", page);
      // "*": either reason a frame holding frames past the cap is named with.
      if (line.endsWith("*"))
        EXPECT_TRUE(told.contains(line.chopped(1) + "holding more frames than the 32 an import loads)") ||
                    told.contains(line.chopped(1) + "past the 32 an import loads)"))
            << told.toStdString();
      else
        EXPECT_TRUE(told.contains(line)) << told.toStdString();
    } else {
      EXPECT_FALSE(told.contains("inline frame")) << told.toStdString();
    }
  }
}

// The browser holds a style sheet several times over as it parses it: all
// the style sheets of an import share 32 MB, whatever their names say, and
// one past it is refused and named. Under it they apply.
TEST(PageImportFiles, StyleSheetsShareTheirOwnTotal) {
  const struct {
    int sheets;    // links to one 12 MB file taken as a style sheet
    bool refused;  // the last is named
  } cases[] = {{2, false}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheets);
    FilesFixture f;
    const QString dir = makeTempDir("sheets");
    ASSERT_TRUE(writeFile(dir + "big.bin", "/*" + QByteArray(12 * 1024 * 1024, 'x') + "*/"));
    ASSERT_TRUE(writeFile(dir + "small.css", "#hidden { display: none; }"));
    QByteArray html = "<html><head>";
    for (int i = 0; i < c.sheets; ++i) html += "<link rel=\"stylesheet\" href=\"big.bin?" + QByteArray::number(i) + "\">";
    html += "<link rel=\"stylesheet\" href=\"small.css\"></head>"
            "<body><p>Words of the page</p><p id=\"hidden\">Hidden words</p></body></html>";
    ASSERT_TRUE(writeFile(dir + "sheets.html", html));
    f.editor->ImportHtmlPage(dir + "sheets.html");
    TXMLWebPage* page = CurrentSite->FindPageByName("sheets");
    ASSERT_NE(page, nullptr) << f.allMessages().toStdString();
    const QString told = f.allMessages(), text = f.pageText(page);
    EXPECT_TRUE(text.contains("Words of the page"));
    const QString usedUp = " (the 32 MB of style sheets an import reads were used up)";
    EXPECT_EQ(told.contains(dir + "big.bin" + usedUp), c.refused) << told.toStdString();
    // A small sheet that still fits applies.
    EXPECT_FALSE(told.contains(dir + "small.css")) << told.toStdString();
    EXPECT_FALSE(text.contains("Hidden words")) << text.toStdString();
  }
}
