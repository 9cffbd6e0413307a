// Editing a text box from the editor window with the real text-box editor:
// a double-click opens it, OK makes one undo step that Undo and Redo take
// back and forth exactly, the design view shows the new text, and the
// exported page renders it (checked in Qt WebEngine).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include "ModalAnswer.h"
#include "app/RegisterObjectDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "forms/wEditorText.h"
#include "forms/wInsertSymbol.h"
#include "forms/wLinkBrowser.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "richtext/RichTextEdit.h"

using namespace tavolin;

namespace {

// Builds the editor window on the "demo.wss" site and registers the object dialogs and the HTML
// writer for text components; the destructor clears the dialogs and destroys the single
// text-editor instance so that the next test starts without a window left over.
struct EditingFixture : test::EditorSiteFixture {
  EditingFixture() : EditorSiteFixture(QStringLiteral("demo.wss")) {
    RegisterObjectDialogs();
    RegisterComponentHtmlWriter();
  }
  ~EditingFixture() {
    ObjectDialogs::Clear();
    TfrmEditorText::DestroyInstance();
  }
  // Looks a component up by its id on the fixture's page; the test checks the result for null
  // before it uses it.
  TXMLWebComponent* find(const char* id) const { return page()->FindComponent(QString::fromLatin1(id)); }
};

// Sends one key press per character straight to the widget, without focus or event-loop delivery,
// so the text arrives at once and in order.
void typeInto(QWidget* w, const QString& text) {
  for (const QChar ch : text) {
    // A newline becomes a Return key with empty text, which starts a new paragraph; any other
    // character goes as key code 0 carrying the character as its text.
    QKeyEvent press(QEvent::KeyPress, ch == '\n' ? Qt::Key_Return : 0, Qt::NoModifier,
                    ch == '\n' ? QString() : QString(ch));
    QApplication::sendEvent(w, &press);
  }
}

// Runs a script in the page and waits in a local event loop for its callback; the result stays an
// invalid QVariant if the callback does not come.
QVariant runJs(QWebEnginePage& page, const QString& script) {
  QVariant result;
  QEventLoop loop;
  page.runJavaScript(script, [&](const QVariant& v) {
    result = v;
    loop.quit();
  });
  // After 20 seconds the loop quits anyway, so a page that never answers cannot hang the test.
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
}

// Snapshots every stored field the editor may change (code, export code, document and the picture,
// link and colour attributes), so that whole states can be compared with one equality check.
QMap<QString, QString> contentOf(const TXMLWebComponent* c) {
  QMap<QString, QString> m;
  m["html"] = c->GetHtmlCode();
  m["exporthtml"] = c->GetExportHtml();
  m["rvf"] = c->GetRvf();
  for (const char* name : {"imgcount", "imgsource0", "imgsrc0", "dlcount", "editorbgcolor"})
    m[name] = c->GetAttr(QString::fromLatin1(name));
  return m;
}

}  // namespace

TEST(TextBoxEditing, DoubleClickEditOkUndoRedoAndTheExportedPage) {
  EditingFixture f;
  TXMLWebComponent* box = f.find("text1");
  ASSERT_NE(box, nullptr);
  // The state before editing, which Undo must restore exactly.
  const auto before = contentOf(box);
  const QString picDir = test::makeTempDir("pictures");
  QImage img(24, 16, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  ASSERT_TRUE(img.save(picDir + "leaf.png"));

  bool opened = false;
  // The handler must be registered before the double-click that opens the modal editor; it runs
  // inside the open window and ends by clicking OK.
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    opened = true;
    TRichTextEdit* ed = w->rvEditor;
    ed->setFocus();
    ed->SelectAll();
    ed->DeleteSelection();
    typeInto(ed, "Big news about us");
    // "Big": bold and 14 pt.
    ed->SetSelectionBounds(0, 1, 0, 4);
    w->Command("actBold")->trigger();
    w->lsSize->setCurrentText("14");
    // "about": a link to the page "about" with a title holding a quote.
    const TCustomRVData* d = ed->RVData();
    // Bolding "Big" splits the text into items, so "about" is searched for in the last item. If
    // that item holds " news about us", at is 6 and the selection runs from offset 7 to 12, the
    // five letters of "about".
    const int last = d->ItemCount() - 1;
    const QString tail = QString::fromLatin1(d->GetItemTextRaw(last));
    const int at = int(tail.indexOf("about"));
    ASSERT_GE(at, 0);
    ed->SetSelectionBounds(last, at + 1, last, at + 6);
    // The link dialog is modal too, so its answer is queued before the command that opens it.
    test::answerNextDialog<TfrmBrowseLink>([](TfrmBrowseLink* link) {
      link->SetLinkKind(lkPage);
      link->cbbLink->setCurrentText("about");
      link->SetLinkTitle("Say \"hi\"");
      link->accept();
    });
    w->Command("actHyperLink")->trigger();
    // A bullet paragraph with a symbol and a picture.
    ed->SetSelectionBounds(d->ItemCount() - 1, ed->GetOffsAfterItem(d->ItemCount() - 1), d->ItemCount() - 1,
                           ed->GetOffsAfterItem(d->ItemCount() - 1));
    typeInto(ed, "\nleaf ");
    w->Command("actBulletList")->trigger();
    test::answerNextDialog<TfrmInsertSymbol>([](TfrmInsertSymbol* s) { s->accept(); });
    w->Command("actInsertSymbol")->trigger();
    // Replaces the file chooser with a function that returns the test picture, so no file dialog
    // opens.
    w->ChoosePictureFile = [&](const QString&, const QString&) { return picDir + "leaf.png"; };
    w->actInsertPictureExecute();
    w->btnOK->click();
  });
  f.select({"text1"});
  f.editor->DesignDoubleClick();
  ASSERT_TRUE(opened);

  // One undo step holding the content and its file lists.
  ASSERT_EQ(f.undo()->Count(), 1);
  const auto* item = static_cast<const WItemComponent*>(f.undo()->Item(0));
  EXPECT_TRUE(item->FilesChanged);
  EXPECT_TRUE(item->LinksChanged);
  const auto after = contentOf(box);
  EXPECT_NE(after["rvf"], before["rvf"]);
  EXPECT_EQ(after["imgcount"], "1");
  EXPECT_EQ(after["imgsrc0"], "leaf.png");
  // The quote in the link title must appear escaped as &quot; inside the attribute.
  EXPECT_TRUE(after["exporthtml"].contains("title=\"Say &quot;hi&quot;\"")) << after["exporthtml"].toStdString();
  // The design view shows the new text.
  ASSERT_NE(f.doc->getElementById("text1"), nullptr);
  EXPECT_TRUE(f.doc->getElementById("text1")->innerHTML().contains("news"))
      << f.doc->getElementById("text1")->innerHTML().toStdString();

  // Undo must restore every field in the snapshot, and Redo must bring back exactly the edited
  // state.
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(contentOf(box), before);
  f.editor->action("actRedo")->trigger();
  EXPECT_EQ(contentOf(box), after);

  // The exported page: bold text, the list, a working link and the picture.
  const QString out = test::makeTempDir("export");
  TSitePublishInfo job;
  job.OutputFolder = out;
  // The fixture's other objects name files that are not there; the page is written all the same.
  PublishSite(CurrentSite, &job, true);
  ASSERT_TRUE(QFile::exists(out + "index.html"));
  QWebEnginePage page;
  bool loaded = false;
  QEventLoop loop;
  // The handler is connected before load() is called, so the finish signal cannot be missed; a
  // 30-second timer stops the wait if the page never loads.
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
    loaded = ok;
    loop.quit();
  });
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  page.load(QUrl::fromLocalFile(out + "index.html"));
  loop.exec();
  ASSERT_TRUE(loaded);
  const QString box1 = "document.getElementById('text1')";
  const QString text = runJs(page, box1 + ".innerText").toString();
  EXPECT_TRUE(text.contains("news about us")) << text.toStdString();
  EXPECT_TRUE(text.contains("leaf")) << text.toStdString();
  // Walks the text nodes in the box to the first one holding "Big" and returns the computed font
  // weight of its parent element, or an empty string if none is found.
  const QString weight = runJs(page,
                               "(function(){var w=document.createTreeWalker(" + box1 +
                                   ",NodeFilter.SHOW_TEXT);var n;while((n=w.nextNode()))if(n.data.indexOf('Big')>=0)"
                                   "return getComputedStyle(n.parentElement).fontWeight;return '';})()")
                             .toString();
  // CSS reports bold as weight 700 or more; an empty string converts to 0 and fails.
  EXPECT_GE(weight.toInt(), 700) << weight.toStdString();
  // A link to the page "about" is written as a relative link to about.html.
  EXPECT_EQ(runJs(page, box1 + ".querySelector('a').getAttribute('href')").toString(), "about.html");
  EXPECT_EQ(runJs(page, box1 + ".querySelector('a').title").toString(), "Say \"hi\"");
  EXPECT_EQ(runJs(page, box1 + ".querySelectorAll('li').length").toInt(), 1);
  // A natural width above zero means the browser actually decoded the exported picture file.
  EXPECT_GT(runJs(page, box1 + ".querySelector('img').naturalWidth").toInt(), 0);
}
