// Importing pages into the open site (HTML pages through the hidden browser,
// older page files, pages of other site files), the import dialogs, the
// include dialog's buttons.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "common/PictureBytes.h"
#include "editor/commands/ArrangeDialogs.h"
#include "editor/window/EditorDialogs.h"
#include "editor/import/EditorImport.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportSiteFixture.h"
#include "editor/import/ImportTimes.h"
#include "editor/LocalHttpServer.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/wImportHtml.h"
#include "editor/import/wImportProgress.h"
#include "editor/import/wImportProject.h"
#include "editor/import/UnhurriedImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Element boxes and texts as a browser with its scripts on draws a page.
QJsonArray boxesIn(const QUrl& url, const QStringList& ids) {
  QWebEngineView view;
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.resize(HtmlPageReader::DesktopWidth, 768);
  view.show();
  bool loaded = false;
  QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
  view.load(url);
  EXPECT_TRUE(waitFor([&] { return loaded; }, kEventWaitMs));
  QJsonArray idList;
  for (const QString& id : ids) idList.append(id);
  const QString script =
      QStringLiteral("JSON.stringify(%1.map(id => { const e = document.getElementById(id); if (!e) return null;"
                     " const r = e.getBoundingClientRect(); return {x: r.left + scrollX, y: r.top + scrollY,"
                     " w: r.width, h: r.height, t: e.innerText}; }))")
          .arg(QString::fromUtf8(QJsonDocument(idList).toJson(QJsonDocument::Compact)));
  QString json;
  bool done = false;
  view.page()->runJavaScript(script, [&](const QVariant& v) {
    json = v.toString();
    done = true;
  });
  EXPECT_TRUE(waitFor([&] { return done; }, kEventWaitMs));
  return QJsonDocument::fromJson(json.toUtf8()).array();
}

struct ImportFixture : ImportSiteFixture {
  TXMLWebComponent* firstOfKind(TXMLWebPage* p, int kind) const {
    for (int i = 0; i < p->GetComponentCount(); ++i)
      if (p->GetComponent(i)->GetType() == kind) return p->GetComponent(i);
    return nullptr;
  }
  QStringList pageNames() const {
    QStringList names;
    for (int i = 0; i < CurrentSite->GetPageCount(); ++i) names << CurrentSite->GetPage(i)->GetName();
    return names;
  }
};

// ---- HTML pages ------------------------------------------------------------------------------

TEST(PageImport, LocalHtmlPageLandsWhereTheBrowserDrewIt) {
  ImportFixture f;
  LocalHttpServer server;
  server.serve("/remote.png", "image/png", test::PngOf(30, 30, Qt::green));
  const QString dir = makeTempDir("htmlpage");
  // The home folder lies outside what an import of a page elsewhere reads.
  const QString outsideDir = QDir::homePath() + "/elsewhere/";
  ASSERT_TRUE(QDir().mkpath(outsideDir));
  ASSERT_TRUE(writeFile(dir + "pic.png", test::PngOf(20, 10)));
  ASSERT_TRUE(writeFile(outsideDir + "secret.png", test::PngOf(30, 30, Qt::red)));
  const QString html = QStringLiteral(
      "<html><head><title>Imported</title><meta name=\"Description\" content=\"about it\"></head>"
      "<body style=\"margin:0\">"
      "<div id=\"t1\" style=\"position:absolute;left:0px;top:30px;width:200px;height:40px;font:16px Arial\">"
      "Hello <b>there</b></div>"
      "<img id=\"i1\" src=\"pic.png\" style=\"position:absolute;left:300px;top:30px\" width=\"20\" height=\"10\">"
      "<img id=\"i2\" src=\"%1\" style=\"position:absolute;left:340px;top:30px;width:30px;height:30px\">"
      "<img id=\"i3\" src=\"%2\" style=\"position:absolute;left:400px;top:30px;width:30px;height:30px\">"
      "<form name=\"contact\" action=\"/send\" style=\"position:absolute;left:40px;top:120px;width:300px;height:80px\">"
      "<input id=\"f1\" type=\"text\" name=\"who\" maxlength=\"20\" style=\"position:absolute;left:0;top:0;width:150px;height:20px\">"
      "<input id=\"f2\" type=\"checkbox\" name=\"ok\" checked style=\"position:absolute;left:0;top:40px\">"
      "</form>"
      "<table id=\"tb\" border=\"1\" style=\"position:absolute;left:40px;top:220px;width:200px\">"
      "<tr><td>Cell one</td><td>Cell two</td></tr></table>"
      "<script>document.title = 'scripted'; document.getElementById('t1').textContent = 'Changed';</script>"
      "</body></html>")
      .arg(server.url("/remote.png"), "../../home/elsewhere/secret.png");
  ASSERT_TRUE(writeFile(dir + "page.html", html.toUtf8()));

  f.editor->ImportHtmlPage(dir + "page.html");
  EXPECT_FALSE(HtmlImportRunning());
  EXPECT_EQ(ImportProgress, nullptr);
  EXPECT_TRUE(f.editor->isEnabled());
  ASSERT_EQ(f.pageNames(), (QStringList{"index", "page"}));
  TXMLWebPage* page = CurrentSite->FindPageByName("page");
  // The new page is shown; the page's own script never ran.
  EXPECT_EQ(f.editor->CurrentPage(), page);
  EXPECT_TRUE(CurrentSite->GetModified());
  EXPECT_EQ(page->GetBodyAttr("title"), "Imported");
  EXPECT_EQ(page->GetBodyAttr("Description"), "about it");
  // The picture outside the page's folder was neither shown nor taken.
  EXPECT_GE(f.editor->WebParser()->refusedRequests(), 1);
  EXPECT_TRUE(server.requested.contains("/remote.png"));

  TXMLWebComponent* text = f.firstOfKind(page, ckText);
  TXMLWebComponent* table = f.firstOfKind(page, ckTable);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(table, nullptr);
  QList<TXMLWebComponent*> images;
  for (int i = 0; i < page->GetComponentCount(); ++i)
    if (page->GetComponent(i)->GetType() == ckImage) images << page->GetComponent(i);
  ASSERT_EQ(images.size(), 2);
  for (TXMLWebComponent* c : images) EXPECT_FALSE(c->GetAttr("src").contains("secret"));
  TXMLWebComponent* local = images[0]->GetAttr("src") == dir + "pic.png" ? images[0] : images[1];
  TXMLWebComponent* remote = local == images[0] ? images[1] : images[0];
  EXPECT_EQ(local->GetAttr("src"), dir + "pic.png");
  EXPECT_TRUE(remote->GetAttr("src").startsWith(ImportFolder + "127.0.0.1/")) << remote->GetAttr("src").toStdString();
  TXMLWebComponent* field = page->FindComponent("formtext1");
  TXMLWebComponent* check = page->FindComponent("formcheckbox1");
  TXMLWebComponent* form = page->FindComponent("form1");
  ASSERT_TRUE(field && check && form);
  EXPECT_EQ(field->GetAttr("parentformname"), "contact");
  EXPECT_EQ(field->GetAttr("maxlength"), "20");
  EXPECT_EQ(check->GetAttr("checked"), "1");
  EXPECT_EQ(form->GetAttr("formname"), "contact");

  // The browser's drawing of the original page and of the exported page.
  const QJsonArray original = boxesIn(QUrl::fromLocalFile(dir + "page.html"), {"t1", "i1", "i2", "tb", "f1", "f2"});
  ASSERT_EQ(original.size(), 6);
  const auto near = [](const QJsonValue& box, int left, int top) {
    return std::abs(box["x"].toDouble() - left) <= 3 && std::abs(box["y"].toDouble() - top) <= 3;
  };
  EXPECT_TRUE(near(original[0], text->GetLeft(), text->GetTop()));
  EXPECT_TRUE(near(original[1], local->GetLeft(), local->GetTop()));
  EXPECT_TRUE(near(original[2], remote->GetLeft(), remote->GetTop()));
  EXPECT_TRUE(near(original[3], table->GetLeft(), table->GetTop()));
  EXPECT_TRUE(near(original[4], field->GetLeft(), field->GetTop()));
  EXPECT_TRUE(near(original[5], check->GetLeft(), check->GetTop()));

  QString why;
  const QString preview = PreviewPages(CurrentSite, page, false, f.editor->workingFolder(), &why);
  ASSERT_FALSE(preview.isEmpty()) << why.toStdString();
  const QJsonArray exported =
      boxesIn(QUrl::fromLocalFile(preview), {text->GetId(), local->GetId(), remote->GetId(), table->GetId()});
  ASSERT_EQ(exported.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const QJsonValue o = original[i == 3 ? 3 : i], e = exported[i];
    ASSERT_TRUE(e.isObject()) << i;
    EXPECT_NEAR(e["x"].toDouble(), o["x"].toDouble(), 3) << i;
    EXPECT_NEAR(e["y"].toDouble(), o["y"].toDouble(), 3) << i;
  }
  EXPECT_TRUE(exported[0]["t"].toString().simplified().contains("Hello there")) << exported[0]["t"].toString().toStdString();
  EXPECT_TRUE(exported[3]["t"].toString().contains("Cell one"));
  EXPECT_TRUE(exported[3]["t"].toString().contains("Cell two"));
}

// The page's text boxes as the user reads them, one line per box in the
// page's order.
QStringList boxTexts(TXMLWebPage* page) {
  QStringList texts;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    if (c->GetType() == ckText || c->GetType() == ckTable)
      texts << QTextDocumentFragment::fromHtml(c->GetExportHtml()).toPlainText().simplified();
  }
  return texts;
}

TEST(PageImport, LooseTextBesidePicturesFormsAndBlocksComesInWhereTheBrowserShowsIt) {
  ImportFixture f;
  const QString dir = makeTempDir("loose");
  ASSERT_TRUE(writeFile(dir + "dot.png", test::PngOf(10, 10)));
  const struct {
    const char* name;
    const char* body;
    QStringList inOrder;  // phrases, each inside one box, in this order
  } cases[] = {
      {"inbody", "<img src=\"dot.png\" width=\"10\" height=\"10\"> Loose alpha text", {"Loose alpha text"}},
      {"inparagraph", "<p><img src=\"dot.png\" width=\"10\" height=\"10\"> Charlie <b>bold</b> text</p><p>Delta</p>",
       {"Charlie bold text", "Delta"}},
      {"formlist",
       "<form action=\"/x\"><input type=\"text\" name=\"q\"></form> Loose echo text "
       "<ul><li>Foxtrot item</li></ul> Loose golf text",
       {"Loose echo text", "Foxtrot item", "Loose golf text"}},
      {"cellsdivs",
       "<table><tr><td><img src=\"dot.png\" width=\"10\" height=\"10\"> Kilo cell</td><td>Lima cell</td></tr></table>"
       "<div><img src=\"dot.png\" width=\"10\" height=\"10\">Mike <a href=\"x.html\">link</a> words"
       "<p>November para</p> Oscar tail</div>",
       {"Kilo cell", "Lima cell", "Mike link words", "November para", "Oscar tail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + c.name + ".html";
    ASSERT_TRUE(writeFile(file, QStringLiteral("<html><body style=\"margin:0;font:16px Arial\">%1</body></html>")
                                    .arg(QString::fromUtf8(c.body))
                                    .toUtf8()));
    f.editor->ImportHtmlPage(file);
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr);
    const QStringList texts = boxTexts(page);
    qsizetype at = -1;
    for (const QString& phrase : c.inOrder) {
      qsizetype found = -1;
      for (qsizetype i = 0; i < texts.size() && found < 0; ++i)
        if (texts[i].contains(phrase)) found = i;
      EXPECT_GT(found, at) << phrase.toStdString() << " in " << texts.join(" | ").toStdString();
      at = std::max(at, found);
    }
  }
  // The loose text stands beside its picture, on its line.
  TXMLWebPage* page = CurrentSite->FindPageByName("inbody");
  TXMLWebComponent* picture = f.firstOfKind(page, ckImage);
  TXMLWebComponent* text = f.firstOfKind(page, ckText);
  ASSERT_TRUE(picture && text);
  EXPECT_GE(text->GetLeft(), picture->GetLeft() + 10);
  EXPECT_LT(text->GetLeft(), picture->GetLeft() + 30);
  EXPECT_LT(std::abs(text->GetTop() - picture->GetTop()), 12);
}

// Objects of the page whose rectangles cover one another (by more than a
// pixel each way), named by id and text.
QStringList overlaps(TXMLWebPage* page) {
  QStringList found;
  const auto name = [](TXMLWebComponent* c) {
    QString text = QTextDocumentFragment::fromHtml(c->GetExportHtml()).toPlainText().simplified().left(30);
    return QStringLiteral("%1 [%2,%3 %4x%5] \"%6\"")
        .arg(c->GetId())
        .arg(c->GetLeft())
        .arg(c->GetTop())
        .arg(c->GetWidth())
        .arg(c->GetHeight())
        .arg(text);
  };
  for (int i = 0; i < page->GetComponentCount(); ++i)
    for (int j = i + 1; j < page->GetComponentCount(); ++j) {
      TXMLWebComponent *a = page->GetComponent(i), *b = page->GetComponent(j);
      const int w = std::min(a->GetLeft() + a->GetWidth(), b->GetLeft() + b->GetWidth()) -
                    std::max(a->GetLeft(), b->GetLeft());
      const int h = std::min(a->GetTop() + a->GetHeight(), b->GetTop() + b->GetHeight()) -
                    std::max(a->GetTop(), b->GetTop());
      if (w > 1 && h > 1) found << name(a) + " over " + name(b);
    }
  return found;
}

// A local SVG picture in a line of text, as documentation footers have one:
// the browser lays the page out with the picture at the drawing's own size
// (its width and height, or its viewBox, as the page's <img> scales it), so
// the words after it and the lines below it stay clear of the picture.
TEST(PageImport, LocalDrawingsAreLaidOutAtTheirOwnSize) {
  ImportFixture f;
  const QString dir = makeTempDir("drawings");
  const QByteArray open = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
  const QByteArray fill = "><rect width=\"100%\" height=\"100%\" fill=\"#208040\"/></svg>";
  const struct {
    const char* name;
    QByteArray root;
    QString img;
    int width, height;
  } cases[] = {
      {"sized", "width=\"104\" height=\"31\"", "", 104, 31},
      {"sizedimg", "width=\"104\" height=\"31\" viewBox=\"0 0 52 15.5\"", " width=\"104\" height=\"31\"", 104, 31},
      {"units", "width=\"1in\" height=\"18pt\"", "", 96, 24},
      {"viewbox", "viewBox=\"0 0 30 15\"", " width=\"90\"", 90, 45},
      {"viewboxonly", "viewBox=\"0 0 70 20\"", "", 70, 20},
      {"onewidth", "width=\"80\" viewBox=\"0 0 40 10\"", "", 80, 20},
  };
  const auto withText = [](TXMLWebPage* page, const char* words) -> TXMLWebComponent* {
    for (int i = 0; i < page->GetComponentCount(); ++i)
      if (QTextDocumentFragment::fromHtml(page->GetComponent(i)->GetExportHtml()).toPlainText().contains(words))
        return page->GetComponent(i);
    return nullptr;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(dir + c.name + ".svg", open + c.root + fill));
    const QString file = dir + c.name + ".html";
    // The picture in a line, the words right after it; then the picture on
    // a line of its own, a line of words below it.
    ASSERT_TRUE(writeFile(file, QStringLiteral("<html><body style=\"margin:8px;width:600px;font:16px Arial\">"
                                               "<address>Generated by <img src=\"%1.svg\"%2 alt=\"logo\">1.9.4 "
                                               "words after</address><div style=\"margin-top:20px\"><img "
                                               "src=\"%1.svg\"%2 alt=\"logo\" style=\"display:block\"></div>"
                                               "<div>Lines below</div></body></html>")
                                    .arg(c.name, c.img)
                                    .toUtf8()));
    f.editor->ImportHtmlPage(file);
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr);
    QList<TXMLWebComponent*> pictures;
    for (int i = 0; i < page->GetComponentCount(); ++i)
      if (page->GetComponent(i)->GetType() == ckImage) pictures << page->GetComponent(i);
    ASSERT_EQ(pictures.size(), 2);
    if (pictures[0]->GetTop() > pictures[1]->GetTop()) std::swap(pictures[0], pictures[1]);
    TXMLWebComponent* after = withText(page, "1.9.4 words after");
    TXMLWebComponent* below = withText(page, "Lines below");
    ASSERT_NE(after, nullptr);
    ASSERT_NE(below, nullptr);
    EXPECT_NEAR(after->GetLeft() - pictures[0]->GetLeft(), c.width, 1);
    EXPECT_NEAR(below->GetTop() - pictures[1]->GetTop(), c.height, 1);
    EXPECT_EQ(overlaps(page).join('\n').toStdString(), "");
  }
}

TEST(PageImport, TextAroundPicturesInWrappingLinesCoversNothing) {
  ImportFixture f;
  const QString dir = makeTempDir("wrapping");
  ASSERT_TRUE(writeFile(dir + "f.png", test::PngOf(14, 12)));
  ASSERT_TRUE(writeFile(dir + "big.png", test::PngOf(60, 50)));
  const QString words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november ";
  const struct {
    const char* name;
    QString body;
  } cases[] = {
      // A formula picture inside a paragraph that wraps, as documentation
      // generators write them.
      {"formula", "<p>" + words + words + "<img src=\"f.png\" width=\"14\" height=\"12\" alt=\"x\"> " + words + words +
                      "</p>"},
      {"formulas", "<p class=\"x\">" + words + "<img src=\"f.png\" width=\"14\" height=\"12\"> oscar papa " + words +
                       "<img src=\"f.png\" width=\"14\" height=\"12\"> " + words + "<a href=\"#\"><img src=\"f.png\" "
                       "width=\"14\" height=\"12\"></a>, " + words + "</p>"},
      // Lines broken by hand, a picture at the end of a short one.
      {"breaks", "<div>" + words + "<br>short line <img src=\"f.png\" width=\"14\" height=\"12\"><br>" + words +
                     words + "</div>"},
      // A picture the text flows around.
      {"float", "<div><img src=\"big.png\" width=\"60\" height=\"50\" style=\"float:right\">" + words + words + words +
                    "</div>"},
      // A paragraph beside a picture floated left of it.
      {"floatblock", "<div><img src=\"big.png\" width=\"60\" height=\"50\" style=\"float:left\"><p>" + words +
                         words + words + "</p><p>" + words + "</p></div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + c.name + ".html";
    ASSERT_TRUE(writeFile(file, QStringLiteral("<html><body style=\"margin:8px;width:300px;font:16px Arial\">%1"
                                               "</body></html>")
                                    .arg(c.body)
                                    .toUtf8()));
    f.editor->ImportHtmlPage(file);
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(overlaps(page).join('\n').toStdString(), "");
    // Every word is kept, in order.
    QString all = boxTexts(page).join(' ');
    all.replace(',', ' ');
    QString expected = QTextDocumentFragment::fromHtml(c.body).toPlainText();
    expected.replace(',', ' ').remove(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(all.simplified().toStdString(), expected.simplified().toStdString());
  }
}

TEST(PageImport, WhatTheBrowserDoesNotShowStaysOut) {
  ImportFixture f;
  const QString dir = makeTempDir("unseen");
  ASSERT_TRUE(writeFile(dir + "diagram.png", test::PngOf(300, 400)));
  const QString html = QStringLiteral(
      "<html><head><style>.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0,0,0,0)}"
      ".off{position:absolute;left:-9999px}</style></head>"
      "<body style=\"margin:8px;font:16px Arial\">"
      "<p>Shown one <span style=\"display:none\">secretone</span> shown two"
      " <span style=\"visibility:hidden\">secrettwo</span> <span class=\"sr\">secretthree</span></p>"
      "<details><summary>Shown summary</summary><ul><li>secretfour</li></ul>"
      "<img src=\"diagram.png\" width=\"300\" height=\"400\"> secretfive</details>"
      "<details><summary>Shown sum two</summary>secretsix <b>secretseven</b></details>"
      "<details open><summary>Open summary</summary><p>Shown open</p></details>"
      "<div class=\"off\">secreteight <img src=\"diagram.png\"></div>"
      "<div style=\"height:0;overflow:hidden\">secretnine</div>"
      "<div style=\"visibility:hidden\">secretten <span style=\"visibility:visible\">Shown inside</span></div>"
      "<p>Shown last</p></body></html>");
  ASSERT_TRUE(writeFile(dir + "unseen.html", html.toUtf8()));
  f.editor->ImportHtmlPage(dir + "unseen.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("unseen");
  ASSERT_NE(page, nullptr);
  const QString all = boxTexts(page).join(" | ");
  for (const char* shown : {"Shown one", "shown two", "Shown summary", "Shown sum two", "Open summary",
                            "Shown open", "Shown inside", "Shown last"})
    EXPECT_TRUE(all.contains(shown)) << shown << " in " << all.toStdString();
  EXPECT_FALSE(all.contains("secret")) << all.toStdString();
  // Neither picture is drawn, so neither comes in.
  EXPECT_EQ(f.firstOfKind(page, ckImage), nullptr);
  EXPECT_EQ(overlaps(page).join('\n').toStdString(), "");
}

// Every part of a closed <details> but its summary stays out, however its
// body is made and whatever stands beside it: a picture beside the details
// and the summary still come in.
TEST(PageImport, EveryPartOfAClosedDetailsButItsSummaryStaysOut) {
  ImportFixture f;
  const QString dir = makeTempDir("details");
  ASSERT_TRUE(writeFile(dir + "beside.png", test::PngOf(30, 40)));
  ASSERT_TRUE(writeFile(dir + "inside.png", test::PngOf(20, 20)));
  const QString beside = "<img src=\"beside.png\" width=\"30\" height=\"40\" style=\"float:left\">";
  const struct {
    const char* name;
    QString body;
    int pictures;  // those the browser draws
  } cases[] = {
      {"loose", "<div>" + beside + "<details><summary>Shown sum</summary>secretone</details></div>", 1},
      {"loosetwo", "<div>" + beside + "<details><summary>Shown sum</summary>secretone\nsecrettwo</details></div>", 1},
      {"nosummary", "<div>" + beside + "<details>secretone</details></div>", 1},
      {"picture", "<details><summary>Shown sum</summary><img src=\"inside.png\"> secretone</details>", 0},
      {"blocks", "<div>" + beside + "<details><summary>Shown sum</summary><p>secretone</p>secrettwo</details></div>", 1},
      {"inline", "<div>Shown words " + beside + "<details style=\"display:inline\"><summary style=\"display:inline\">"
                 "Shown sum</summary>secretone</details> shown tail</div>", 1},
      {"nested", "<div>" + beside + "<details><summary>Shown sum</summary><details open><summary>secretone</summary>"
                 "secrettwo</details></details></div>", 1},
      {"skipped", "<div>" + beside + "<div style=\"content-visibility:hidden\">secretone</div><p>Shown sum</p></div>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + c.name + ".html";
    ASSERT_TRUE(writeFile(file, QStringLiteral("<html><body style=\"margin:8px;font:16px Arial\">%1<p>Shown last</p>"
                                               "</body></html>").arg(c.body).toUtf8()));
    f.editor->ImportHtmlPage(file);
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr);
    const QString all = boxTexts(page).join(" | ");
    EXPECT_FALSE(all.contains("secret")) << all.toStdString();
    EXPECT_TRUE(all.contains("Shown last")) << all.toStdString();
    if (c.body.contains("Shown sum") && QString(c.name) != "nosummary") {
      EXPECT_TRUE(all.contains("Shown sum")) << all.toStdString();
    }
    int pictures = 0;
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      TXMLWebComponent* o = page->GetComponent(i);
      if (o->GetType() == ckImage) {
        ++pictures;
        EXPECT_TRUE(o->GetAttr("src").endsWith("beside.png")) << o->GetAttr("src").toStdString();
      }
    }
    EXPECT_EQ(pictures, c.pictures);
  }
}

TEST(PageImport, TextTakesTheRectangleOfItsTextNotOfItsWrapper) {
  ImportFixture f;
  const QString dir = makeTempDir("columns");
  QString paragraphs;
  for (int i = 0; i < 6; ++i) paragraphs += QStringLiteral("<p id=\"p%1\">Main text paragraph number %1 of the page.</p>").arg(i);
  // A main column beside a sidebar floated left of it, as a documentation
  // generator's basic layout has them.
  const QString html = QStringLiteral(
      "<html><head><style>"
      "body{margin:0;font:16px Arial}"
      "div.documentwrapper{float:left;width:100%}"
      "div.bodywrapper{margin:0 0 0 230px}"
      "div.body{padding:0 20px 30px 20px}"
      "div.sidebar{float:left;width:230px;margin-left:-100%}"
      "div.boxed{clear:both;margin:10px;border:5px solid black;padding:20px}"
      "</style></head><body>"
      "<div class=\"documentwrapper\"><div class=\"bodywrapper\"><div class=\"body\"><div class=\"section\">"
      "<h1 id=\"h\">Title of the page</h1>%1</div></div></div></div>"
      "<div class=\"sidebar\"><h3>Contents</h3><ul><li><a href=\"#h\">Title</a></li></ul>"
      "<form action=\"search.html\"><input type=\"text\" name=\"q\"><input type=\"submit\" value=\"Go\"></form></div>"
      "<div class=\"boxed\" id=\"boxed\">Boxed text</div>"
      "</body></html>").arg(paragraphs);
  ASSERT_TRUE(writeFile(dir + "columns.html", html.toUtf8()));
  f.editor->ImportHtmlPage(dir + "columns.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("columns");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(overlaps(page).join('\n').toStdString(), "");
  TXMLWebComponent *main = nullptr, *boxed = nullptr;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    const QString text = QTextDocumentFragment::fromHtml(c->GetExportHtml()).toPlainText();
    if (text.contains("Title of the page")) main = c;
    if (text.contains("Boxed text")) boxed = c;
  }
  ASSERT_TRUE(main && boxed);
  // Where the browser draws the heading's text and the boxed text.
  const QJsonArray drawn = boxesIn(QUrl::fromLocalFile(dir + "columns.html"), {"h", "boxed"});
  ASSERT_EQ(drawn.size(), 2);
  // The sidebar's objects stand at 0: the import moves nothing.
  EXPECT_NEAR(main->GetLeft(), drawn[0]["x"].toDouble(), 3);
  EXPECT_NEAR(main->GetTop(), drawn[0]["y"].toDouble(), 3);
  EXPECT_NEAR(boxed->GetLeft(), drawn[1]["x"].toDouble() + 25, 3);
  EXPECT_NEAR(boxed->GetTop(), drawn[1]["y"].toDouble() + 25, 3);
  EXPECT_NEAR(boxed->GetWidth(), drawn[1]["w"].toDouble() - 50, 3);
}

TEST(PageImport, InlineElementsMadeBlocksKeepTheirWordsApart) {
  ImportFixture f;
  const QString dir = makeTempDir("blocks");
  const struct {
    const char* name;
    const char* body;
    QStringList words;
  } cases[] = {
      {"strong", "<a href=\"next.html\"><strong>Previous</strong><strong>Chapter</strong></a>",
       {"Previous", "Chapter"}},
      {"spans", "<div><span class=\"b\">One</span><span class=\"b\">Two</span><b>Three</b></div>",
       {"One", "Two", "Three"}},
      // In loose text beside a picture.
      {"loose", "<div><img src=\"x.png\" width=\"5\" height=\"5\"><a href=\"a\"><strong>Up</strong><strong>Home"
                "</strong></a></div>",
       {"Up", "Home"}},
  };
  ASSERT_TRUE(writeFile(dir + "x.png", test::PngOf(5, 5)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + c.name + ".html";
    ASSERT_TRUE(writeFile(file, QStringLiteral("<html><head><style>strong,.b{display:block}</style></head>"
                                               "<body style=\"font:16px Arial\">%1</body></html>")
                                    .arg(QString::fromUtf8(c.body))
                                    .toUtf8()));
    f.editor->ImportHtmlPage(file);
    TXMLWebPage* page = CurrentSite->FindPageByName(c.name);
    ASSERT_NE(page, nullptr);
    const QStringList words = boxTexts(page).join(' ').split(' ', Qt::SkipEmptyParts);
    EXPECT_EQ(words.join(' ').toStdString(), c.words.join(' ').toStdString());
  }
  // And blocks it sets in a line stay in one line: a bar of links made of a
  // list, paragraphs made inline.
  const QString file = dir + "bar.html";
  ASSERT_TRUE(writeFile(file, "<html><head><style>ul{list-style:none;margin:0;padding:0}li,.i{display:inline}"
                              ".b li{display:block}</style></head><body style=\"font:16px Arial\">"
                              "<div id=\"bar\"><ul><li><a href=\"a.html\">Debian</a> &#187;</li> <li><a href=\"b.html\">"
                              "en</a> &#187;</li> <li>Guide</li></ul></div>"
                              "<div><p class=\"i\">One</p> <p class=\"i\">two</p></div>"
                              "<div><ul class=\"b\"><li>Alone</li><li>Apart</li></ul></div></body></html>"));
  f.editor->ImportHtmlPage(file);
  TXMLWebPage* page = CurrentSite->FindPageByName("bar");
  ASSERT_NE(page, nullptr);
  QStringList lines;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    if (c->GetType() != ckText) continue;
    for (const QString& line : QTextDocumentFragment::fromHtml(c->GetExportHtml()).toPlainText().split('\n'))
      if (!line.simplified().isEmpty()) lines << line.simplified();
    // No list marks where the browser shows none.
    EXPECT_FALSE(c->GetExportHtml().contains("<li", Qt::CaseInsensitive)) << c->GetExportHtml().toStdString();
  }
  EXPECT_EQ(lines.join('|').toStdString(), QString::fromUtf8("Debian \u00bb en \u00bb Guide|One two|Alone|Apart").toStdString());
}

TEST(PageImport, RulesDrawingsAndButtonsComeInAndWhatCannotIsNamed) {
  ImportFixture f;
  const QString dir = makeTempDir("named");
  const QString inlinePng = QString::fromLatin1(test::PngOf(8, 8, Qt::green).toBase64());
  const QString html = QStringLiteral(
      "<html><body style=\"margin:0\" background=\"nobg.png\">"
      "<p>Above the rule</p>"
      "<hr size=\"3\" style=\"width:300px\">"
      "<svg id=\"chart\" width=\"40\" height=\"20\" style=\"display:block\">"
      "<rect width=\"40\" height=\"20\" style=\"fill:#ff0000\"/><image href=\"file:///etc/passwd\"/></svg>"
      "<img src=\"missing.png\" width=\"20\" height=\"20\">"
      "<img src=\"data:image/png;base64,%1\" width=\"8\" height=\"8\">"
      "<video src=\"clip.mp4\" width=\"50\" height=\"40\"></video>"
      "<form><input type=\"image\" src=\"nobutton.png\" width=\"30\" height=\"10\"></form>"
      "<button type=\"button\">Go <b>now</b></button><button name=\"send\" value=\"v\">Send</button>"
      "</body></html>").arg(inlinePng);
  ASSERT_TRUE(writeFile(dir + "named.html", html.toUtf8()));
  ASSERT_TRUE(writeFile(dir + "frames.html",
                        "<html><frameset cols=\"50%,50%\"><frame src=\"left.html\"><frame src=\"right.html\">"
                        "</frameset></html>"));
  ASSERT_TRUE(writeFile(dir + "left.html", "<p>Left</p>"));
  ASSERT_TRUE(writeFile(dir + "right.html", "<p>Right</p>"));

  f.boxes->boxes.clear();
  f.editor->ImportHtmlPage(dir + "named.html");
  TXMLWebPage* page = CurrentSite->FindPageByName("named");
  ASSERT_NE(page, nullptr);
  // The rule, as wide as the browser drew it, its line where the browser drew it.
  TXMLWebComponent* rule = f.firstOfKind(page, ckHr);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->GetAttr("hrsize"), "3");
  EXPECT_NEAR(rule->GetWidth(), 300, 2);
  // The drawing, drawn into a picture of its size; the picture written into
  // the page, stored as a file.
  QList<TXMLWebComponent*> pictures;
  for (int i = 0; i < page->GetComponentCount(); ++i)
    if (page->GetComponent(i)->GetType() == ckImage) pictures << page->GetComponent(i);
  ASSERT_EQ(pictures.size(), 2);
  const QImage drawing(pictures[0]->GetAttr("src"));
  ASSERT_FALSE(drawing.isNull()) << pictures[0]->GetAttr("src").toStdString();
  EXPECT_EQ(drawing.size(), QSize(40, 20));
  EXPECT_EQ(drawing.pixelColor(20, 10), QColor(Qt::red));
  EXPECT_EQ(pictures[0]->GetWidth(), 40);
  EXPECT_TRUE(pictures[1]->GetAttr("src").startsWith(ImportFolder)) << pictures[1]->GetAttr("src").toStdString();
  EXPECT_EQ(QImage(pictures[1]->GetAttr("src")).pixelColor(4, 4), QColor(Qt::green));
  // The button, with its caption.
  TXMLWebComponent* button = page->FindComponent("formbutton1");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetAttr("formvalue"), "Go now");
  EXPECT_EQ(button->GetAttr("buttontype"), "0");
  // One without a type submits.
  TXMLWebComponent* send = page->FindComponent("formbutton2");
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send->GetAttr("formvalue"), "Send");
  EXPECT_EQ(send->GetAttr("buttontype"), "1");
  // What could not come is named.
  ASSERT_FALSE(f.boxes->texts().isEmpty());
  const QString told = f.boxes->texts().last();
  EXPECT_TRUE(told.contains(dir + "missing.png (not found)")) << told.toStdString();
  EXPECT_TRUE(told.contains("clip.mp4 (a video is not imported)")) << told.toStdString();
  EXPECT_TRUE(told.contains(dir + "nobg.png (not found)")) << told.toStdString();
  EXPECT_TRUE(told.contains(dir + "nobutton.png (not found)")) << told.toStdString();

  f.boxes->boxes.clear();
  f.editor->ImportHtmlPage(dir + "frames.html");
  ASSERT_FALSE(f.boxes->texts().isEmpty());
  const QString frames = f.boxes->texts().last();
  EXPECT_TRUE(frames.contains(dir + "left.html, a frame's page (a frame is not imported)")) << frames.toStdString();
  EXPECT_TRUE(frames.contains(dir + "right.html")) << frames.toStdString();
}

TEST(PageImport, RemotePagesFillTheEmptyStartPageStopLateAndFailOpenly) {
  ImportFixture f;
  LocalHttpServer server;
  const QByteArray page =
      "<html><body><div style=\"position:absolute;left:10px;top:10px;width:100px;height:30px\">Remote "
      "text</div><img src=\"/a.png\" style=\"position:absolute;left:10px;top:60px\"></body></html>";
  server.serve("/", "text/html", page);
  server.serve("/a.png", "image/png", test::PngOf(8, 8));
  // A frame that never loads keeps the page loading.
  server.serve("/slow.html", "text/html",
               "<html><body><p style=\"position:absolute;left:5px;top:5px;width:90px\">Slow text</p>"
               "<iframe src=\"/hold\" style=\"position:absolute;left:5px;top:50px;width:50px;height:50px\"></iframe>"
               "</body></html>");
  server.hold("/hold");

  // An address ending in "/" fills the empty "index" page, then makes index2.
  f.editor->ImportHtmlPage(server.url("/"));
  ASSERT_EQ(f.pageNames(), QStringList{"index"});
  TXMLWebPage* index = CurrentSite->FindPageByName("index");
  ASSERT_NE(f.firstOfKind(index, ckText), nullptr);
  TXMLWebComponent* picture = f.firstOfKind(index, ckImage);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(QFileInfo(picture->GetAttr("src")).fileName(), "a.png");
  f.editor->ImportHtmlPage(server.url("/"));
  EXPECT_EQ(f.pageNames(), (QStringList{"index", "index2"}));

  // Stopped after the time-out, imported as far as it loaded. Tried again
  // with twice the time-out when a busy machine's browser had not read the
  // whole page before the frame held it, or had no time left to hand over
  // what it had read (the walk's time is a share of the time-out; the page
  // then came as its text alone): a page it made steps aside.
  int limit = 4000;
  TXMLWebPage* slow = nullptr;
  for (;; limit *= 2) {
    HtmlPageReader::SetLoadTimeout(limit);
    f.boxes->boxes.clear();
    if (slow) slow->SetName("partly");
    HtmlPageReader::ClearNotedWaits();
    f.editor->ImportHtmlPage(server.url("/slow.html"));
    slow = CurrentSite->FindPageByName("slow");
    const bool tooSlow = !slow || !f.firstOfKind(slow, ckIFrame);
    if (!tooSlow || limit >= 64000) break;
  }
  EXPECT_TRUE(StepsEndWithinTheImportsTime());
  const QStringList names = f.pageNames();
  ASSERT_EQ(names.mid(0, 2), (QStringList{"index", "index2"}));
  ASSERT_EQ(names.last(), "slow");
  const qsizetype pages = names.size();
  ASSERT_NE(slow, nullptr);
  ASSERT_NE(f.firstOfKind(slow, ckText), nullptr);
  ASSERT_NE(f.firstOfKind(slow, ckIFrame), nullptr);
  EXPECT_EQ(f.firstOfKind(slow, ckIFrame)->GetAttr("src"), server.url("/hold"));

  // Cancelled while loading: no page, every window usable again.
  HtmlPageReader::SetLoadTimeout(40000);
  QTimer::singleShot(500, [] {
    if (ImportProgress) ImportProgress->btnCancelClick();
  });
  f.editor->ImportHtmlPage(server.url("/hold"));
  EXPECT_EQ(f.pageNames().size(), pages) << f.pageNames().join(",").toStdString();
  EXPECT_TRUE(f.editor->isEnabled());
  EXPECT_FALSE(HtmlImportRunning());

  // A page that cannot be opened makes no page.
  f.editor->ImportHtmlPage(makeTempDir("none") + "missing.html");
  f.editor->ImportHtmlPage("ftp://127.0.0.1/x.html");
  EXPECT_EQ(f.pageNames().size(), pages);
}

TEST(PageImport, HtmlCommandAndPagesToolbarRunTheDialog) {
  ImportFixture f;
  QAction* fromFile = f.editor->action("actFileImportHtml");
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(fromFile->text(), "HTML Page...");
  auto* pageBar = f.editor->findChild<QToolBar*>("tbPages");
  ASSERT_NE(pageBar, nullptr);
  EXPECT_TRUE(pageBar->actions().contains(fromFile));
  auto* sub = f.editor->findChild<QMenu*>("mImport");
  ASSERT_NE(sub, nullptr);
  QStringList texts;
  for (QAction* a : sub->actions()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"HTML Page...", "Page from Another Project...", "Tavolin V1.x File..."}));

  const QString dir = makeTempDir("cmd");
  ASSERT_TRUE(writeFile(dir + "about.html",
                        "<html><body><p style=\"position:absolute;left:0;top:0\">About us</p></body></html>"));
  int asked = 0;
  TEditorDialogs& dialogs = EditorDialogs();
  dialogs.importHtml = [&](QWidget*, QString* address) {
    ++asked;
    *address = dir + "about.html";
    return asked == 1;  // the second time: Cancel
  };
  fromFile->trigger();
  EXPECT_EQ(f.pageNames(), (QStringList{"index", "about"}));
  fromFile->trigger();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(f.pageNames(), (QStringList{"index", "about"}));
  // The same page again: a name of its own.
  dialogs.importHtml = [&](QWidget*, QString* address) {
    *address = dir + "about.html";
    return true;
  };
  fromFile->trigger();
  EXPECT_EQ(f.pageNames(), (QStringList{"index", "about", "about2"}));
}

// ---- older page files ----------------------------------------------------------------------

TEST(PageImport, OlderPageFilesOpenAndImportAsPages) {
  ImportFixture f;
  const QString dir = makeTempDir("tvl");
  const QString b64 = QString::fromLatin1(test::PngOf(6, 4).toBase64());
  const QString xml = QStringLiteral(
                          "<?xml version=\"1.0\"?><document><body textcolor=\"#000000\">"
                          "<TavolinComponent type=\"3\" id=\"image1\" left=\"10\" top=\"20\" width=\"6\" height=\"4\" "
                          "src=\"C:\\pics\\photo.png\" previewdata=\"%1\"/>"
                          "<TavolinComponent type=\"3\" id=\"image2\" src=\"C:\\pics\\gone.png\"/>"
                          "<TavolinComponent type=\"2\" id=\"text1\" left=\"10\" top=\"60\" width=\"100\" height=\"20\"/>"
                          "</body><css/></document>")
                          .arg(b64);
  ASSERT_TRUE(writeFile(dir + "old.tvl", xml.toUtf8()));
  ASSERT_TRUE(writeFile(dir + "second.tvl", xml.toUtf8()));
  ASSERT_TRUE(writeFile(dir + "bad.tvl", "<site/>"));

  // Opening an older file offers to import it into a new site.
  f.boxes->answers = {IDOK};
  f.editor->OpenSite(dir + "old.tvl", false);
  ASSERT_EQ(f.pageNames(), (QStringList{"index", "old"}));
  TXMLWebPage* old = CurrentSite->FindPageByName("old");
  EXPECT_EQ(f.editor->CurrentPage(), old);
  ASSERT_EQ(old->GetComponentCount(), 3);
  const QString picture = old->GetComponent(0)->GetAttr("src");
  EXPECT_EQ(picture, ImportFolder + "old/photo.png");
  EXPECT_TRUE(QFileInfo(picture).isFile());
  EXPECT_EQ(old->GetComponent(2)->GetType(), ckText);
  // The missing picture's Windows path cannot exist here: left out and said so.
  EXPECT_EQ(old->GetComponent(1)->GetAttr("src"), "");
  ASSERT_FALSE(f.boxes->texts().isEmpty());
  EXPECT_TRUE(f.boxes->texts().last().contains("C:\\pics\\gone.png"));

  // Several files at once: one page each, the last one selected.
  TEditorDialogs& dialogs = EditorDialogs();
  dialogs.oldPageFiles = [&](QWidget*) { return QStringList{dir + "old.tvl", dir + "second.tvl", dir + "bad.tvl"}; };
  f.editor->action("actPageImport")->trigger();
  EXPECT_EQ(f.pageNames(), (QStringList{"index", "old", "old2", "second"}));
  EXPECT_EQ(f.editor->CurrentPage(), CurrentSite->FindPageByName("second"));
  EXPECT_TRUE(f.boxes->texts().last().contains("bad.tvl"));
}

TEST(PageImport, OlderTextObjectsAreConvertedAndUnreadableOnesNamed) {
  ImportFixture f;
  const QString dir = makeTempDir("tvltext");
  QFile label(ComponentFolder + "form.dat");
  ASSERT_TRUE(label.open(QIODevice::ReadOnly));
  const QString document = QString::fromLatin1(label.readAll());
  const QString xml = QStringLiteral(
                          "<document><body>"
                          "<TavolinComponent type=\"2\" id=\"text1\" width=\"100\" height=\"90\" text=\"x\">%1</TavolinComponent>"
                          "<TavolinComponent type=\"2\" id=\"text2\" width=\"100\" height=\"20\" text=\"y\">bm90IHJ2Zg==</TavolinComponent>"
                          "</body></document>")
                          .arg(document);
  ASSERT_TRUE(writeFile(dir + "texts.tvl", xml.toUtf8()));
  TEditorDialogs& dialogs = EditorDialogs();
  dialogs.oldPageFiles = [&](QWidget*) { return QStringList{dir + "texts.tvl"}; };
  f.boxes->boxes.clear();
  f.editor->action("actPageImport")->trigger();
  TXMLWebPage* page = CurrentSite->FindPageByName("texts");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetComponentCount(), 2);
  TXMLWebComponent* good = page->GetComponent(0);
  TXMLWebComponent* bad = page->GetComponent(1);
  EXPECT_TRUE(good->GetExportHtml().contains("Subject")) << good->GetExportHtml().toStdString();
  EXPECT_EQ(good->GetAttr("text"), "");
  // The unreadable one keeps its older form, and the user is told which it is.
  EXPECT_EQ(bad->GetAttr("text"), "y");
  EXPECT_EQ(bad->GetNode().ownText(), "bm90IHJ2Zg==");
  ASSERT_FALSE(f.boxes->texts().isEmpty());
  EXPECT_TRUE(f.boxes->texts().last().contains(bad->GetId())) << f.boxes->texts().last().toStdString();
  EXPECT_FALSE(f.boxes->texts().last().contains(good->GetId() + " ")) << f.boxes->texts().last().toStdString();
}

// ---- pages of other site files ---------------------------------------------------------------

TEST(PageImport, PageOfAnotherSiteComesWithItsPicturesAndSharedObjects) {
  ImportFixture f;
  const QString other = makeTempDir("othersite");
  const QString outside = makeTempDir("outside") + "mine.png";
  ASSERT_TRUE(writeFile(outside, test::PngOf(3, 3)));
  QDir().mkpath(other + "shared.files");
  ASSERT_TRUE(writeFile(other + "shared.files/a.png", test::PngOf(5, 5)));
  QFile fixture(fixturePath("editor/shared.wss"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  QString xml = QString::fromUtf8(fixture.readAll());
  xml.replace("<Component type=\"12\" id=\"low\"",
              QStringLiteral("<Component type=\"3\" id=\"pic\" src=\"ZAZ://shared.files\\a.png\" previewfile=\"ZAZ://shared.files\\a.png\" zorder=\"4\"/>"
                             "<Component type=\"3\" id=\"gone\" src=\"/nonexistent/b.png\" zorder=\"5\"/>"
                             "<Component type=\"3\" id=\"abs\" src=\"%1\" zorder=\"6\"/>"
                             "<Component type=\"12\" id=\"low\"")
                  .arg(outside));
  ASSERT_TRUE(writeFile(other + "shared.wss", xml.toUtf8()));

  int shown = 0;
  TEditorDialogs& dialogs = EditorDialogs();
  dialogs.projectFile = [&](QWidget*, const QString&) { return other + "shared.wss"; };
  dialogs.projectPage = [&](TfrmImportProject* d) {
    ++shown;
    // The other site's pages under its name; the first is selected.
    QTreeWidgetItem* root = d->tvPages()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "shared");
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(d->tvPages()->currentItem(), root->child(0));
    return true;
  };
  f.editor->action("actFileImportProject")->trigger();
  ASSERT_EQ(shown, 1);
  ASSERT_EQ(CurrentSite->GetPageCount(), 2);
  TXMLWebPage* page = CurrentSite->GetPage(1);
  EXPECT_EQ(f.editor->CurrentPage(), page);
  EXPECT_NE(page->GetId(), "p1");
  page->EnsureComponents();
  EXPECT_EQ(page->FindComponent("pic")->GetAttr("src"), other + "shared.files/a.png");
  EXPECT_EQ(page->FindComponent("gone")->GetAttr("src"), "");
  EXPECT_EQ(page->FindComponent("abs")->GetAttr("src"), outside);
  // The shared object came as an object of the page's own.
  TXMLWebComponent* shared = nullptr;
  for (int i = 0; i < page->GetComponentCount(); ++i)
    if (page->GetComponent(i)->GetAttr("script") == "shared") shared = page->GetComponent(i);
  ASSERT_NE(shared, nullptr);
  EXPECT_FALSE(shared->IsGlobal());
  EXPECT_EQ(shared->GetAttr("script"), "shared");
  EXPECT_EQ(CurrentSite->GetGlobalCount(), 0);
  ASSERT_FALSE(f.boxes->texts().isEmpty());
  EXPECT_TRUE(f.boxes->texts().last().contains(outside));
  EXPECT_TRUE(f.boxes->texts().last().contains("/nonexistent/b.png"));
  EXPECT_FALSE(f.boxes->texts().last().contains("a.png"));

  // An older page file is no project.
  ASSERT_TRUE(writeFile(other + "old.tvl", "<document><body/></document>"));
  dialogs.projectFile = [&](QWidget*, const QString&) { return other + "old.tvl"; };
  f.editor->action("actFileImportProject")->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(CurrentSite->GetPageCount(), 2);
}

// ---- dialogs -----------------------------------------------------------------------------------

TEST(ImportDialogs, HtmlDialogAddressesAndChoice) {
  auto recording = std::make_unique<RecordingMessageService>();
  RecordingMessageService* boxes = recording.get();
  auto oldBoxes = setMessageService(std::move(recording));
  {
    TfrmImportHtml d;
    EXPECT_EQ(d.windowTitle(), "Import HTML Page");
    EXPECT_TRUE(d.rbInternet()->isChecked());
    const struct {
      bool local;
      const char* typed;
      const char* url;
    } cases[] = {{false, "  example.org/a.html ", "http://example.org/a.html"},
                 {false, "ftp://example.org/a.html", "ftp://example.org/a.html"},
                 {false, "", ""},
                 {true, "/tmp/a.html", "/tmp/a.html"},
                 {true, "example.org", "example.org"}};
    for (const auto& c : cases) {
      (c.local ? d.rbLocal() : d.rbInternet())->setChecked(true);
      d.edtUrl()->setText(c.typed);
      EXPECT_EQ(d.GetUrl(), c.url) << c.typed;
    }
    // Local empties a bare "http://"; remote refills an empty box.
    d.rbInternet()->setChecked(true);
    d.edtUrl()->setText("http://");
    d.rbLocal()->setChecked(true);
    d.rbLocalClick();
    EXPECT_EQ(d.edtUrl()->text(), "");
    EXPECT_FALSE(d.btnBrowse()->isHidden());
    // A missing local file keeps the dialog open, and says why.
    d.edtUrl()->setText("/nonexistent/file.html");
    d.accept();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(boxes->texts(), QStringList({"There is no file /nonexistent/file.html."}));
    boxes->boxes.clear();
    d.edtUrl()->clear();
    d.rbInternet()->setChecked(true);
    d.rbInternetClick();
    EXPECT_EQ(d.edtUrl()->text(), "http://");
    EXPECT_TRUE(d.btnBrowse()->isHidden());
    d.accept();
    EXPECT_EQ(d.result(), 0);
    d.rbLocal()->setChecked(true);
  }
  // The choice lasts while the program runs.
  EXPECT_TRUE(TfrmImportHtml::LastWasLocal());
  {
    TfrmImportHtml again;
    EXPECT_TRUE(again.rbLocal()->isChecked());
    again.rbInternet()->setChecked(true);
  }
  setMessageService(std::move(oldBoxes));
}

// What was typed decides where the page comes from: a path or a file:
// address typed on "From remote site" is a local file, imported as one
// (and the next import starts on "From local file"); a web address typed on
// "From local file" is fetched. An address that names nothing to import
// keeps the dialog open with a message that says why.
TEST(ImportDialogs, HtmlDialogFollowsWhatWasTyped) {
  auto recording = std::make_unique<RecordingMessageService>();
  RecordingMessageService* boxes = recording.get();
  auto oldBoxes = setMessageService(std::move(recording));
  const QString dir = makeTempDir("typedsource");
  ASSERT_TRUE(writeFile(dir + "page.html", "<html><body><p>Typed alpha</p></body></html>"));
  const QString page = dir + "page.html";
  const struct {
    bool local;  // the choice when OK is pressed
    QString typed;
    QString url;      // what the import gets; empty: the dialog stays open
    bool localAfter;  // the choice the dialog ends with
    QString message;  // what the dialog says
  } cases[] = {
      {false, "  " + page + " ", page, true, ""},
      {false, QUrl::fromLocalFile(page).toString(), page, true, ""},
      {true, QUrl::fromLocalFile(page).toString(), page, true, ""},
      {true, "http://example.org/a.html", "http://example.org/a.html", false, ""},
      {false, dir + "missing.html", "", false, "There is no file " + dir + "missing.html."},
      {false, dir, "", false, dir + " is not a file: choose an HTML page to import."},
      {false, "http://", "", false, ""},
      {false, "http://exa mple/", "", false,
       "http://exa mple/ is no web address. Type an address such as http://www.example.com/page.html, or the "
       "path of a page on this computer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    boxes->boxes.clear();
    TfrmImportHtml d;
    (c.local ? d.rbLocal() : d.rbInternet())->setChecked(true);
    d.edtUrl()->setText(c.typed);
    d.accept();
    EXPECT_EQ(d.result() == QDialog::Accepted, !c.url.isEmpty());
    if (!c.url.isEmpty()) {
      EXPECT_EQ(d.GetUrl(), c.url);
      EXPECT_EQ(d.rbLocal()->isChecked(), c.localAfter);
    }
    EXPECT_EQ(boxes->texts().join('\n'), c.message);
  }
  {
    TfrmImportHtml last;
    last.rbInternet()->setChecked(true);
  }
  setMessageService(std::move(oldBoxes));

  // Typed on "From remote site" and imported: the page comes in.
  ImportFixture f;
  EditorDialogs().importHtml = [&](QWidget*, QString* address) {
    TfrmImportHtml d;
    d.rbInternet()->setChecked(true);
    d.edtUrl()->setText(page);
    d.accept();
    if (d.result() != QDialog::Accepted) return false;
    *address = d.GetUrl();
    return true;
  };
  const int before = CurrentSite->GetPageCount();
  f.editor->action("actFileImportHtml")->trigger();
  ASSERT_EQ(CurrentSite->GetPageCount(), before + 1);
  EXPECT_NE(CurrentSite->FindPageByName("page"), nullptr);
  {
    TfrmImportHtml last;
    last.rbInternet()->setChecked(true);
  }
}

TEST(ImportDialogs, ProgressWindowClosesOnlyOnCancel) {
  TfrmProgress p;
  EXPECT_EQ(p.windowTitle(), "Import Progress");
  EXPECT_EQ(p.captionLabel()->text(), "Importing...");
  int ran = 0;
  p.SetCancelAction([&] { ++ran; });
  p.show();
  EXPECT_FALSE(p.close());
  EXPECT_TRUE(p.isVisible());
  p.btnCancelClick();
  EXPECT_TRUE(p.Cancelled());
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(p.isVisible());
}

TEST(ImportDialogs, IncludeButtonsAndColumns) {
  TfrmInclude d({{"p1", "index"}, {"p2", "about"}, {"p3", "contact"}});
  d.SetIncludeList("p2");
  QString ids;
  const auto press = [&](const QString& text) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == text) b->click();
  };
  press("All Pages");
  EXPECT_EQ(d.GetIncludeList(&ids), 3);
  press("No Pages");
  EXPECT_EQ(d.GetIncludeList(&ids), 0);
  press("Current Includes");
  EXPECT_EQ(d.GetIncludeList(&ids), 1);
  EXPECT_EQ(ids, "p2");

  // Names of up to 9 characters never widen the columns; longer ones do.
  const int base = d.ColumnWidth();
  TfrmInclude nine(QList<QPair<QString, QString>>{{"p1", "ninechars"}});
  EXPECT_EQ(nine.ColumnWidth(), base);
  TfrmInclude longer(QList<QPair<QString, QString>>{{"p1", "a much longer page name"}});
  EXPECT_GT(longer.ColumnWidth(), base);
  d.pageList()->resize(base * 3 + 10, 200);
  d.UpdateColumns();
  EXPECT_EQ(d.ColumnCount(), 3);
  EXPECT_TRUE(d.pageList()->isWrapping());
  d.pageList()->resize(base + 5, 200);
  d.UpdateColumns();
  EXPECT_EQ(d.ColumnCount(), 1);
  EXPECT_FALSE(d.pageList()->isWrapping());
}

}  // namespace

namespace {

// ---- downloads ---------------------------------------------------------------------------------

TEST(ImportDownloads, OnlyWholeWebFilesWithinTheLimits) {
  LocalHttpServer server;
  const QByteArray small = test::PngOf(4, 4);
  server.serve("/a.png", "image/png", small);
  server.serve("/big.png", "image/png", QByteArray(ImportDownloader::MaxFileBytes + 1, 'x'));
  const QString dir = makeTempDir("downloads");
  ImportDownloader downloads;
  const struct {
    QString url;
    bool ok;
  } cases[] = {
      {server.url("/a.png"), true},
      {server.url("/missing.png"), false},       // 404
      {server.url("/big.png"), false},           // larger than a file may be
      {"ftp://127.0.0.1:1/a.png", false},        // not a web address
      {QUrl::fromLocalFile(dir + "x").toString(), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString file = dir + QString::number(n++);
    EXPECT_EQ(downloads.Download(c.url, file), c.ok) << c.url.toStdString();
    // A failed download leaves no file behind.
    EXPECT_EQ(QFileInfo::exists(file), c.ok) << c.url.toStdString();
  }
  QFile f(dir + "0");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), small);
  // A cancelled import downloads nothing more.
  ImportDownloader cancelled([] { return true; });
  EXPECT_FALSE(cancelled.Download(server.url("/a.png"), dir + "c"));
}

TEST(ImportDownloads, AreWrittenBesideTheirTargetAndRenamed) {
  LocalHttpServer server;
  const QByteArray small = test::PngOf(4, 4);
  server.serve("/a.png", "image/png", small);
  server.serve("/big.png", "image/png", QByteArray(ImportDownloader::MaxFileBytes + 1, 'x'));
  const QString dir = makeTempDir("downloads");
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  };
  const auto read = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // A failed download of the same address leaves the older copy whole.
  ImportDownloader downloads;
  ASSERT_TRUE(write(dir + "copy.png", "OLDER-COPY"));
  for (const char* path : {"/missing.png", "/big.png"}) {
    EXPECT_FALSE(downloads.Download(server.url(path), dir + "copy.png")) << path;
    EXPECT_EQ(read(dir + "copy.png"), QByteArray("OLDER-COPY")) << path;
  }
  // A link standing at the target is replaced, never written through.
  ASSERT_TRUE(write(dir + "elsewhere.txt", "ELSEWHERE"));
  ASSERT_TRUE(QFile::link(dir + "elsewhere.txt", dir + "linked.png"));
  ASSERT_TRUE(downloads.Download(server.url("/a.png"), dir + "linked.png"));
  EXPECT_FALSE(QFileInfo(dir + "linked.png").isSymLink());
  EXPECT_EQ(read(dir + "linked.png"), small);
  EXPECT_EQ(read(dir + "elsewhere.txt"), QByteArray("ELSEWHERE"));
}

}  // namespace
