// The script library dialog: its library, what insert and edit write and
// record per parameter kind, and the live preview that stays in its folder.
#include "forms/objects/wEditorJavaScript.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>
#include <QComboBox>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <map>
#include <memory>
#include <string>

#include "common/TestEnv.h"
#include "forms/common/ColorButton.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/PictureFile.h"

namespace tavolin {
namespace {

// Keeps only the attribute names, to check which attributes an edit recorded.
std::vector<std::string> names(const TAttributeList& list) {
  std::vector<std::string> out;
  for (const TAttributeItem& a : list) out.push_back(a.Name.toStdString());
  return out;
}

// Saves a solid-colour GIF and returns its full path; folder is joined straight onto the name.
QString picture(const QString& folder, const QString& name, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(200, 60, 30));
  EXPECT_TRUE(SaveGif(img, folder + name));
  return folder + name;
}

QString writeLibrary(const QByteArray& xml) {
  // Writes the bytes unchanged, so malformed or odd XML reaches the library loader exactly as
  // given.
  const QString path = test::makeTempDir("jslib") + "js.dat";
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(xml);
  return path;
}

class JavaScriptDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitPaths comes first, so program paths are set before anything uses them. add() relies on
    // the page 0 that NewSite leaves.
    InitPaths();
    site_.NewSite();
    CurrentSite = &site_;
    pics_ = test::makeTempDir("jspics");
  }
  void TearDown() override { CurrentSite = nullptr; }
  TXMLWebComponent* add() {
    // Keeps the raw pointer before the move, because the unique_ptr is empty afterwards; the page
    // owns the object.
    auto c = site_.GetPage(0)->NewComponent(ckJavaScript);
    TXMLWebComponent* raw = c.get();
    site_.GetPage(0)->AddComponent(std::move(c));
    return raw;
  }
  // The library entry of the program's js.dat with this kind (the first one).
  static int entryOfKind(TfrmEditorJavaScript& d, int kind) {
    // Selects the entries one by one while it searches. When no entry has the kind, it returns -1
    // with the dialog left on the last entry.
    for (int i = 0; i < d.EntryCount(); ++i) {
      d.SelectEntry(i);
      if (d.Kind() == kind) return i;
    }
    return -1;
  }
  TXMLWebSite site_;
  QString pics_;
};

TEST_F(JavaScriptDialogTest, TheProgramLibraryOffersEveryKindAndBuildsItsPreviews) {
  // The second constructor argument is true only in the live-preview tests, which need PreviewWb.
  TfrmEditorJavaScript d(nullptr, false);
  d.LoadLibrary();
  ASSERT_GT(d.EntryCount(), 5);
  QTreeWidgetItem* root = d.tvJsTree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Java Script");
  EXPECT_EQ(root->childCount(), d.EntryCount());
  // The first entry is chosen at once and its preview written.
  EXPECT_EQ(d.tvJsTree->currentItem(), root->child(0));
  EXPECT_TRUE(QFile::exists(d.PreviewFile()));
  // Loops over kinds 0 to 5. For each kind it finds the first entry, checks that the notebook page
  // index equals the kind, and inserts the entry into a fresh object. previewdata must then decode
  // from Base64 to a picture that loads.
  for (int kind = 0; kind <= 5; ++kind) {
    SCOPED_TRACE(kind);
    const int i = entryOfKind(d, kind);
    ASSERT_GE(i, 0);
    EXPECT_EQ(d.JsNoteBook->currentIndex(), kind);
    // Every preview picture is one the design view can show.
    TXMLWebComponent& c = *add();
    ASSERT_TRUE(RunJavaScriptInsertDialog(nullptr, &c, [&](TfrmEditorJavaScript& e) {
      e.SelectEntry(i);
      // A scroller without pictures cannot be confirmed, so kind 5 gets one chosen picture before
      // OK.
      if (kind == 5) {
        e.ChooseFiles = [&](const QString&) { return QStringList{picture(pics_, "s.gif", 20, 10)}; };
        e.btnAddItemClick();
      }
      return true;
    }));
    QImage img;
    EXPECT_TRUE(LoadPictureData(QByteArray::fromBase64(c.GetAttr("previewdata").toLatin1()), &img));
    EXPECT_FALSE(img.isNull());
    if (kind == 3) {
      // d was left on the kind-3 entry by entryOfKind, so its preview script must carry the
      // default colour #6699CC and no unfilled "%s".
      EXPECT_TRUE(d.PreviewScript().contains("#6699CC")) << d.PreviewScript().toStdString();
      EXPECT_FALSE(d.PreviewScript().contains("%s"));
    }
  }
}

TEST_F(JavaScriptDialogTest, HostileLibrariesLeaveOutWhatTheyCannotOffer) {
  struct Case {
    const char* name;
    QByteArray xml;
    int entries;  // -1: either refused or read without the entity
  };
  // In the first case, only "a" (kind 0) and "g" (kind 5) are kept. Kind 6, "x", a missing kind,
  // -1 and "05" are dropped, as are the text and comment between entries. Broken or empty XML
  // gives no entries.
  const Case cases[] = {
      {"unknown kinds and text between entries",
       "<lib>text<e jsname=\"a\" jspaser=\"0\"/><e jsname=\"b\" jspaser=\"6\"/><e jsname=\"c\" jspaser=\"x\"/>"
       "<e jsname=\"d\"/><e jsname=\"e\" jspaser=\"-1\"/><e jsname=\"f\" jspaser=\"05\"/><!-- c -->"
       "<e jsname=\"g\" jspaser=\"5\"/></lib>",
       2},
      {"not XML", "<lib><e jspaser=\"0\"", 0},
      {"an external entity is not loaded",
       "<!DOCTYPE lib [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><lib><e jsname=\"&x;\" jspaser=\"0\"/></lib>", -1},
      {"empty", "", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TfrmEditorJavaScript d(nullptr, false);
    d.LoadLibraryFrom(writeLibrary(k.xml));
    if (k.entries >= 0) {
      EXPECT_EQ(d.EntryCount(), k.entries);
    }
    // With no entries, OK must not accept the dialog.
    if (k.entries == 0) {
      // Only Cancel is left.
      d.btnOkClick();
      EXPECT_NE(d.result(), QDialog::Accepted);
    }
    // No entry caption may show text the declared entity would have pulled in.
    for (int i = 0; i < d.EntryCount(); ++i)
      EXPECT_FALSE(d.tvJsTree->topLevelItem(0)->child(i)->text(0).contains("root:")) << "entity expanded";
  }
  TfrmEditorJavaScript missing(nullptr, false);
  missing.LoadLibraryFrom(test::makeTempDir() + "none.dat");
  // A missing file gives no tree root at all. A folder path passed as the library file makes
  // LoadJsLibrary return false.
  EXPECT_EQ(missing.tvJsTree->topLevelItemCount(), 0);
  // A folder where the file should be is no library either.
  JsLibrary lib;
  EXPECT_FALSE(LoadJsLibrary(test::makeTempDir(), &lib));
}

TEST_F(JavaScriptDialogTest, InsertWritesEachKindsSettings) {
  const QString pic = picture(pics_, "pic.gif", 40, 30);
  struct Case {
    const char* name;
    int kind;
    std::function<void(TfrmEditorJavaScript&)> set;
    std::map<std::string, std::string> expected;
  };
  // Each case picks an entry kind, sets controls through the callback and lists the attributes
  // expected afterwards. The chosen colour 0x0000FF is written as "#FF0000", so the integer's
  // lowest byte becomes the red part. The scroller's two files are joined by a comma, and every
  // link, title and target is written as a quoted empty entry.
  const Case cases[] = {
      {"text with its defaults", 1, [](TfrmEditorJavaScript&) {},
       {{"jsfontname", ""}, {"jsfontsize", ""}, {"jsfontcolor", ""}}},
      {"text with a font, size and colour", 1,
       [](TfrmEditorJavaScript& d) {
         d.EditText->setText("Hello");
         d.cbFont->setCurrentText("Verdana");
         d.cbFontSize->setCurrentText("5");
         emit d.cbFontColor->colorChosen(0x0000FF);
       },
       {{"paramdata", "Hello"}, {"jsfontname", "Verdana"}, {"jsfontsize", "5"}, {"jsfontcolor", "#FF0000"}}},
      {"a picture kind left at its own picture", 2, [](TfrmEditorJavaScript&) {},
       {{"jsimagesrc", ""}, {"publish", "1"}}},
      {"a chosen picture", 2,
       [&](TfrmEditorJavaScript& d) {
         d.ChooseFile = [&](const QString&) { return pic; };
         d.btnBrowserImageClick();
       },
       {{"jsimagesrc", pic.toStdString()}, {"paramdata", FileToBase64(pic).toStdString()}, {"publish", "1"}}},
      {"scroll-bar colours", 3, [](TfrmEditorJavaScript& d) { emit d.colourButtons[1]->colorChosen(0x00FF00); },
       {{"color1", "#6699CC"}, {"color2", "#00FF00"}}},
      {"picture link", 4,
       [&](TfrmEditorJavaScript& d) {
         d.EditLink = [](QString& url, QString& target, QString& title) {
           url = "http://example.com/";
           target = "_blank";
           title = "Go";
           return true;
         };
         d.btnLinkClick();
         d.rbLight->click();
       },
       {{"linkurl", "http://example.com/"}, {"linktype", "_blank"}, {"linktitle", "Go"}, {"highlightmode", "1"},
        {"jsimagesrc", ""}, {"publish", "1"}}},
      {"picture scroller", 5,
       [&](TfrmEditorJavaScript& d) {
         d.ChooseFiles = [&](const QString&) { return QStringList{pic, pic}; };
         d.btnAddItemClick();
         d.rb2->click();
       },
       {{"files", (pic + "," + pic).toStdString()}, {"links", "\"\",\"\""}, {"titles", "\"\",\"\""}, {"targets", "\"\",\"\""},
        {"direction", "1"}, {"publish", "1"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TXMLWebComponent* c = add();
    XmlElement entry;
    // A fresh object for each case; the entry is picked inside the callback, as a user would pick
    // it in the tree.
    ASSERT_TRUE(RunJavaScriptInsertDialog(nullptr, c, [&](TfrmEditorJavaScript& d) {
      const int i = entryOfKind(d, k.kind);
      EXPECT_GE(i, 0);
      d.SelectEntry(i);
      k.set(d);
      return true;
    }));
    // Every insert stores the entry's kind in jspaser and a non-empty script.
    EXPECT_EQ(c->GetAttrInt("jspaser"), k.kind);
    EXPECT_FALSE(c->GetAttr("script").isEmpty());
    for (const auto& [name, value] : k.expected)
      EXPECT_EQ(c->GetAttr(QString::fromStdString(name)).toStdString(), value) << name;
    // Scroll bars keep their entry's sample text, not the text typed for
    // the text scripts passed on the way.
    if (k.kind == 3) {
      // Selecting passes through the text entries on the way to kind 3, yet the scroll bar keeps
      // its own sample text.
      EXPECT_TRUE(c->GetAttr("paramdata").startsWith("<p>Line 1")) << c->GetAttr("paramdata").toStdString();
    }
    if (k.kind == 2 && k.expected.at("jsimagesrc").empty()) {
      // The library's own picture travels with the object.
      QImage img;
      // With no picture chosen, paramdata carries the library's own picture as Base64.
      EXPECT_TRUE(LoadPictureData(QByteArray::fromBase64(c->GetAttr("paramdata").toLatin1()), &img));
    }
  }
  // A scroller without pictures cannot be confirmed; Cancel writes nothing.
  TXMLWebComponent* none = add();
  // The callback returns true, but a scroller with no pictures still returns false. Cancel also
  // returns false, and the empty jsname shows nothing was written.
  EXPECT_FALSE(RunJavaScriptInsertDialog(nullptr, none, [&](TfrmEditorJavaScript& d) {
    d.SelectEntry(entryOfKind(d, 5));
    return true;
  }));
  EXPECT_FALSE(RunJavaScriptInsertDialog(nullptr, none, [](TfrmEditorJavaScript&) { return false; }));
  EXPECT_TRUE(none->GetAttr("jsname").isEmpty());
}

TEST_F(JavaScriptDialogTest, EditingRecordsOnlyWhatChangedAndLoadsOddLists) {
  const QString pic = picture(pics_, "pic.gif", 40, 30);
  for (int kind = 0; kind <= 5; ++kind) {
    SCOPED_TRACE(kind);
    TXMLWebComponent* c = add();
    ASSERT_TRUE(RunJavaScriptInsertDialog(nullptr, c, [&](TfrmEditorJavaScript& d) {
      d.SelectEntry(entryOfKind(d, kind));
      d.ChooseFiles = [&](const QString&) { return QStringList{pic}; };
      if (kind == 5) d.btnAddItemClick();
      return true;
    }));
    // Unchanged: nothing recorded, and the result is always false.
    WItemComponent item(c->GetId());
    // Edit mode hides the tree and labels the dialog "Predefined Javascript: ". Editing without
    // changes records no attribute and leaves FilesChanged false.
    ASSERT_TRUE(RunJavaScriptEditDialog(nullptr, site_.GetPage(0), c, &item, [&](TfrmEditorJavaScript& d) {
      EXPECT_FALSE(d.InsertMode());
      EXPECT_TRUE(d.tvJsTree->isHidden());
      EXPECT_TRUE(d.Label1->text().startsWith("Predefined Javascript: "));
      return true;
    }));
    EXPECT_EQ(names(item.Items), std::vector<std::string>{});
    EXPECT_FALSE(item.FilesChanged);
  }
  // A text change records the text alone.
  TXMLWebComponent* text = add();
  // Changing only the text records "paramdata" alone, and the runner writes the new text to the
  // object at once.
  ASSERT_TRUE(RunJavaScriptInsertDialog(nullptr, text, [&](TfrmEditorJavaScript& d) {
    d.SelectEntry(entryOfKind(d, 1));
    return true;
  }));
  WItemComponent typed(text->GetId());
  ASSERT_TRUE(RunJavaScriptEditDialog(nullptr, site_.GetPage(0), text, &typed, [](TfrmEditorJavaScript& d) {
    d.EditText->setText("Changed");
    return true;
  }));
  EXPECT_EQ(names(typed.Items), std::vector<std::string>{"paramdata"});
  EXPECT_EQ(text->GetAttr("paramdata"), "Changed");  // written at once

  // A scroller whose targets fall short loads "_blank" for every link; lists
  // shorter than the files are filled so that removing keeps them together.
  TXMLWebComponent* odd = add();
  // Three files come with three links, one title and one target, plus direction "9". The short
  // target list loads as "_blank" for every file, the titles are padded with "", and direction 9
  // loads as 2.
  ASSERT_TRUE(RunJavaScriptInsertDialog(nullptr, odd, [&](TfrmEditorJavaScript& d) {
    d.SelectEntry(entryOfKind(d, 5));
    d.ChooseFiles = [&](const QString&) { return QStringList{pic}; };
    d.btnAddItemClick();
    return true;
  }));
  odd->SetAttr("files", "/a/1.gif,/a/2.gif,/a/3.gif");
  odd->SetAttr("links", "l1,l2,l3");
  odd->SetAttr("titles", "t1");
  odd->SetAttr("targets", "_self");
  odd->SetAttr("direction", "9");
  TfrmEditorJavaScript d(nullptr, false);
  d.LoadFromComponent(odd);
  EXPECT_EQ(d.Targets(), (QStringList{"_blank", "_blank", "_blank"}));
  EXPECT_EQ(d.Titles(), (QStringList{"t1", "", ""}));
  EXPECT_EQ(d.GetDirection(), 2);
  // Removing row 1 removes the same index from every list, so "l2" goes with "/a/2.gif", and the
  // current row stays 1. Two more removals empty the list, after which OK is refused.
  d.lstFiles->setCurrentRow(1);
  d.btnRemoveItemClick();
  EXPECT_EQ(d.Files(), (QStringList{"/a/1.gif", "/a/3.gif"}));
  EXPECT_EQ(d.Links(), (QStringList{"l1", "l3"}));
  EXPECT_EQ(d.lstFiles->currentRow(), 1);
  d.btnRemoveItemClick();
  d.btnRemoveItemClick();
  d.btnOkClick();
  EXPECT_NE(d.result(), QDialog::Accepted);  // no pictures left
}

TEST_F(JavaScriptDialogTest, PreviewFillsOnlyItsPlaceholdersAndStaysInItsFolder) {
  const QString folder = test::makeTempDir("preview");
  const QString outside = picture(pics_, "own name.gif", 200, 120);
  // Typed text cannot leave its script string; other placeholders stay.
  ScriptPreviewInput text;
  text.kind = 1;
  text.reset = false;
  text.script = "<font %FONTNAME%>x</font><script>var t='$T$'; var u='%s %d';</script>";
  text.paramName = "$T$";
  text.text = "it's </script><b>\\";
  text.fontName = "Times\"x";
  EXPECT_EQ(BuildScriptPreview(text, folder),
            "<font face=\"Times&quot;x\">x</font><script>var t='it\\x27s \\x3C/script\\x3E\\x3Cb\\x3E\\\\'; "
            "var u='%s %d';</script>");

  // A chosen picture is copied under a generated name; a file of its own
  // name in the folder is left alone.
  QFile keep(folder + "own name.gif");
  // A file named like the chosen picture is put in the folder first. The preview must copy the
  // picture under a different plain name with the same contents and leave that file as it was.
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.write("keep");
  keep.close();
  ScriptPreviewInput pic;
  pic.kind = 2;
  pic.reset = false;
  pic.script = "<img src=\"%P%\">";
  pic.paramName = "%P%";
  pic.picture = outside;
  const QString html = BuildScriptPreview(pic, folder);
  const QRegularExpression src("src=\"([^\"]+)\"");
  const auto m = src.match(html);
  ASSERT_TRUE(m.hasMatch()) << html.toStdString();
  EXPECT_TRUE(IsPlainPathComponent(m.captured(1)));
  EXPECT_NE(m.captured(1), "own name.gif");
  EXPECT_TRUE(SameFileContents(outside, folder + m.captured(1)));
  QFile kept(folder + "own name.gif");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep");

  // Scroller boxes: across and upward, each picture copied into the folder.
  ScriptPreviewInput scroll;
  // #id# becomes demo and #tdheight# becomes 100%, while the unknown #other# stays. The single
  // title's quote is escaped, and the second file gets no title.
  scroll.kind = 5;
  scroll.script = "U[#content#]";
  scroll.script3 = "<i id=\"#id#\" h=\"#tdheight#\" x=\"#other#\">L[#content#]</i>";
  scroll.files = {outside, outside};
  scroll.titles = {"a\"b"};
  scroll.direction = 2;
  // Direction 2 (across) opens a 250 x 105 box with hspace images. Direction 0 (upward) opens a
  // 150 x 200 box with one vspace image and <br> per file.
  const QString across = BuildScriptPreview(scroll, folder);
  EXPECT_TRUE(across.startsWith("<div id=\"demo\" style=\"overflow:hidden;width:250;height:105\">"))
      << across.toStdString();
  EXPECT_TRUE(across.contains("<i id=\"demo\" h=\"100%\" x=\"#other#\">L[<img src=\"")) << across.toStdString();
  EXPECT_TRUE(across.contains("alt=\"a&quot;b\" hspace=\"5\">"));
  scroll.direction = 0;
  const QString up = BuildScriptPreview(scroll, folder);
  EXPECT_TRUE(up.startsWith("<div id=\"demo\" style=\"overflow:hidden;width:150;height:200\">U[")) << up.toStdString();
  EXPECT_EQ(up.count("vspace=\"5\"><br>\r\n"), 2);
  // Every src in either preview must be a plain file name that exists in the folder.
  for (const QString& page : {across, up}) {
    auto it = src.globalMatch(page);
    while (it.hasNext()) {
      const QString name = it.next().captured(1);
      EXPECT_TRUE(IsPlainPathComponent(name) && QFile::exists(folder + name)) << name.toStdString();
    }
  }
  scroll.files.clear();
  // With no files, the preview is empty.
  EXPECT_EQ(BuildScriptPreview(scroll, folder), "");

  // What the preview browser may load.
  struct Load {
    QString url;
    bool allowed;
  };
  // Only local files directly inside the preview folder, data: and about:blank are allowed. A
  // parent-folder path, a file URL naming another host and every network scheme are refused. With
  // an empty folder argument, no local file is allowed.
  const Load loads[] = {
      {QUrl::fromLocalFile(folder + "jspreview.htm").toString(), true},
      {QUrl::fromLocalFile(folder + "jsimg1.gif").toString(), true},
      {QUrl::fromLocalFile(outside).toString(), false},
      {QUrl::fromLocalFile(folder + "../x.gif").toString(), false},
      {"file://otherhost" + folder + "a.gif", false},
      {"http://example.com/x.js", false},
      {"https://example.com/x.js", false},
      {"ftp://example.com/x", false},
      {"ws://example.com/", false},
      {"data:image/gif;base64,R0lGOD", true},
      {"about:blank", true},
  };
  for (const Load& l : loads) EXPECT_EQ(ScriptPreviewAllows(QUrl(l.url), folder), l.allowed) << l.url.toStdString();
  EXPECT_FALSE(ScriptPreviewAllows(QUrl::fromLocalFile(folder + "a.gif"), QString()));
}

// How long a test asks the preview browser before it gives up: only a fault
// runs into it, a busy machine's browser may take many seconds to start.
constexpr int kBrowserWaitMs = 120000;

// The embedded browser runs the chosen script: the clock shows the time.
TEST_F(JavaScriptDialogTest, LivePreviewRunsTheScript) {
  // Entry 0 must be the kind-0 script. The loop reads the page text every 50 ms until it shows
  // hh:mm:ss or the deadline passes.
  TfrmEditorJavaScript d(nullptr, true);
  ASSERT_NE(d.PreviewWb, nullptr);
  d.LoadLibrary();
  ASSERT_GE(entryOfKind(d, 0), 0);
  d.SelectEntry(0);
  ASSERT_EQ(d.Kind(), 0);
  // The answers may come after the wait: they write into shared state only.
  const QRegularExpression time("\\d\\d:\\d\\d:\\d\\d");
  // The callback holds its own shared_ptr, so an answer that arrives after the loop still writes
  // into a live string.
  auto shown = std::make_shared<QString>();
  for (const QDeadlineTimer hang(kBrowserWaitMs); !time.match(*shown).hasMatch() && !hang.hasExpired();) {
    d.PreviewWb->page()->runJavaScript("document.body ? document.body.innerText : ''",
                                       [shown](const QVariant& v) { *shown = v.toString(); });
    QEventLoop wait;
    QTimer::singleShot(50, &wait, &QEventLoop::quit);
    wait.exec();
  }
  const QString text = *shown;
  EXPECT_TRUE(QRegularExpression("\\d\\d:\\d\\d:\\d\\d").match(text).hasMatch()) << text.toStdString();
  // The browser must still be showing the preview file itself.
  EXPECT_EQ(d.PreviewWb->url(), QUrl::fromLocalFile(d.PreviewFile()));
}

// A library script that reaches for a server and for a file outside the
// preview's folder gets neither; its own picture shows.
TEST_F(JavaScriptDialogTest, LivePreviewLoadsOnlyItsOwnFolder) {
  // A local server counts every connection it receives. The library entry's own picture is 20
  // pixels wide, and the script reaches for an outside file, a network picture, a network script
  // and a fetch.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });
  const QString outside = picture(pics_, "outside.gif", 30, 30);
  QImage own(20, 10, QImage::Format_RGB32);
  own.fill(Qt::red);
  const QString ownFile = picture(pics_, "own.gif", 20, 10);
  QFile ownBytes(ownFile);
  ASSERT_TRUE(ownBytes.open(QIODevice::ReadOnly));
  const QString base = QString("http://127.0.0.1:%1/").arg(server.serverPort());
  const QString script = "<img id=\"own\" src=\"%P%\"><img id=\"out\" src=\"" +
                         QUrl::fromLocalFile(outside).toString() + "\"><img id=\"net\" src=\"" + base +
                         "a.gif\"><script src=\"" + base + "b.js\"></script>"
                         "<script>fetch('" + base + "c').catch(function(){});</script>";
  // The script is HTML-escaped so it fits inside the XML attribute. paramdata carries the entry's
  // own picture as Base64.
  QString xml = "<lib><e jsname=\"x\" jspaser=\"2\" paramname=\"%P%\" script=\"" +
                script.toHtmlEscaped() + "\" paramdata=\"" + QString::fromLatin1(ownBytes.readAll().toBase64()) +
                "\"/></lib>";
  TfrmEditorJavaScript d(nullptr, true);
  d.LoadLibraryFrom(writeLibrary(xml.toUtf8()));
  ASSERT_EQ(d.Kind(), 2);
  auto widths = std::make_shared<QString>();
  // naturalWidth is 0 for an image that did not load and -1 for a missing element. The loop polls
  // until the own picture reports 20.
  for (const QDeadlineTimer hang(kBrowserWaitMs); !widths->startsWith("20 ") && !hang.hasExpired();) {
    d.PreviewWb->page()->runJavaScript(
        "(function(){function w(i){var e=document.getElementById(i);return e?e.naturalWidth:-1;}"
        "return w('own')+' '+w('out')+' '+w('net');})()",
        [widths](const QVariant& v) { *widths = v.toString(); });
    QEventLoop wait;
    QTimer::singleShot(50, &wait, &QEventLoop::quit);
    wait.exec();
  }
  // A moment more for anything late to arrive.
  QEventLoop wait;
  // A short extra wait lets any late load or connection show up. Only the own picture may load,
  // and the server must see no connection.
  QTimer::singleShot(300, &wait, &QEventLoop::quit);
  wait.exec();
  EXPECT_EQ(*widths, "20 0 0");
  EXPECT_EQ(connections, 0);
}

}  // namespace
}  // namespace tavolin
