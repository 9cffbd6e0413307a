// Editing a text box from the editor window with the real text-box editor:
// a double-click opens it, OK makes one undo step that Undo and Redo take
// back and forth exactly, the design view shows the new text, and the
// exported page renders it (checked in Qt WebEngine).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include "common/TestWaits.h"
#include "common/MetafileBuilder.h"
#include "forms/ModalAnswer.h"
#include "app/RegisterDialogs.h"
#include "editor/window/EditorDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wInsertSymbol.h"
#include "forms/common/wLinkBrowser.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "publish/ComponentHtml.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "richtext/layout/DLines.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVResize.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVGraphic.h"

using namespace tavolin;

namespace {

struct EditingFixture : test::EditorSiteFixture {
  EditingFixture() : EditorSiteFixture(QStringLiteral("demo.wss")) {
    RegisterDialogs();
    RegisterComponentHtmlWriter();
  }
  ~EditingFixture() { TfrmEditorText::DestroyInstance(); }
  test::ScopedEditorDialogs keepDialogs;

  TXMLWebComponent* find(const char* id) const { return page()->FindComponent(QString::fromLatin1(id)); }
};

void typeInto(QWidget* w, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, ch == '\n' ? Qt::Key_Return : 0, Qt::NoModifier,
                    ch == '\n' ? QString() : QString(ch));
    QApplication::sendEvent(w, &press);
  }
}

void mouse(TRichTextEdit* ed, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
  QWidget* vp = ed->viewport();
  QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), b, held, Qt::NoModifier);
  QApplication::sendEvent(vp, &e);
}

// The first picture of the document and its place in the viewport.
int firstPicture(TRichTextEdit* ed) {
  const TCustomRVData* d = ed->RVData();
  for (int i = 0; i < d->ItemCount(); ++i)
    if (d->GetItemStyle(i) == rvsPicture || d->GetItemStyle(i) == rvsHotPicture) return i;
  return -1;
}

QPoint pictureCentre(TRichTextEdit* ed, int itemNo) {
  TRVEditRVData* d = ed->RVData();
  const TRVDrawLineInfo* di = d->DrawItems.GetItem(d->GetItem(itemNo)->DrawItemNo);
  return {di->Left + di->Width / 2 - d->GetHOffs(), di->Top + di->Height / 2 - d->GetVOffs()};
}

QVariant runJs(QWebEnginePage& page, const QString& script) {
  QVariant result;
  QEventLoop loop;
  page.runJavaScript(script, [&](const QVariant& v) {
    result = v;
    loop.quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
}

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
  const auto before = contentOf(box);
  const QString picDir = test::makeTempDir("pictures");
  QImage img(24, 16, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  ASSERT_TRUE(img.save(picDir + "leaf.png"));

  bool opened = false;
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
    const int fourteen = w->lsSize->findText("14");
    w->lsSize->setCurrentIndex(fourteen);
    emit w->lsSize->activated(fourteen);
    // "about": a link to the page "about" with a title holding a quote.
    const TCustomRVData* d = ed->RVData();
    const int last = d->ItemCount() - 1;
    const QString tail = ed->GetItemText(last);
    const int at = int(tail.indexOf("about"));
    ASSERT_GE(at, 0);
    ed->SetSelectionBounds(last, at + 1, last, at + 6);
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
    // Insert Picture is a table command; in a text box the user pastes a
    // picture (Ctrl+V) and double-clicks it to choose the file it shows.
    QImage pasted(10, 10, QImage::Format_RGB32);
    pasted.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(pasted);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(ed, &paste);
    const int pic = firstPicture(ed);
    ASSERT_GE(pic, 0) << "Ctrl+V pasted no picture";
    w->ChoosePictureFile = [&](const QString&, const QString&) { return picDir + "leaf.png"; };
    const QPoint centre = pictureCentre(ed, pic);
    mouse(ed, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(ed, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    mouse(ed, QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(ed, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(ItemBytesToText(d->GetItemTextRaw(pic)), picDir + "leaf.png");
    auto* picture = static_cast<TRVGraphicItemInfo*>(ed->RVData()->GetItem(pic));
    ASSERT_EQ(picture->GetImageWidth(), 24);
    // Drag the bottom-right handle 24 pixels right: a corner keeps the
    // proportions, so the picture becomes 48 x 32.
    TRVEditRVData* edData = ed->RVData();
    if (!edData->Resizer) {
      mouse(ed, QEvent::MouseButtonPress, pictureCentre(ed, pic), Qt::LeftButton, Qt::LeftButton);
      mouse(ed, QEvent::MouseButtonRelease, pictureCentre(ed, pic), Qt::LeftButton, Qt::NoButton);
    }
    ASSERT_TRUE(edData->Resizer) << "the selected picture shows no handles";
    int hx = 0, hy = 0;
    edData->Resizer->HandleCentre(2, hx, hy);
    const QPoint handle(hx - edData->GetHOffs(), hy - edData->GetVOffs());
    mouse(ed, QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    mouse(ed, QEvent::MouseMove, handle + QPoint(24, 4), Qt::NoButton, Qt::LeftButton);
    mouse(ed, QEvent::MouseButtonRelease, handle + QPoint(24, 4), Qt::LeftButton, Qt::NoButton);
    picture = static_cast<TRVGraphicItemInfo*>(ed->RVData()->GetItem(pic));
    EXPECT_EQ(picture->GetImageWidth(), 48);
    EXPECT_EQ(picture->GetImageHeight(), 32);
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
  EXPECT_TRUE(after["exporthtml"].contains("title=\"Say &quot;hi&quot;\"")) << after["exporthtml"].toStdString();
  EXPECT_TRUE(after["exporthtml"].contains("width=48 height=32")) << after["exporthtml"].toStdString();
  // The design view shows the new text.
  ASSERT_NE(f.doc->getElementById("text1"), nullptr);
  EXPECT_TRUE(f.doc->getElementById("text1")->innerHTML().contains("news"))
      << f.doc->getElementById("text1")->innerHTML().toStdString();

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
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
    loaded = ok;
    loop.quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
  page.load(QUrl::fromLocalFile(out + "index.html"));
  loop.exec();
  ASSERT_TRUE(loaded);
  const QString box1 = "document.getElementById('text1')";
  // The box opens with the text of its HTML, in that text's size: the
  // writer keeps spaces at the edges of sized runs as no-break spaces.
  const QString text = runJs(page, box1 + ".innerText").toString().replace(QChar(0xA0), QLatin1Char(' '));
  EXPECT_TRUE(text.contains("news about us")) << text.toStdString();
  EXPECT_TRUE(text.contains("leaf")) << text.toStdString();
  const QString weight = runJs(page,
                               "(function(){var w=document.createTreeWalker(" + box1 +
                                   ",NodeFilter.SHOW_TEXT);var n;while((n=w.nextNode()))if(n.data.indexOf('Big')>=0)"
                                   "return getComputedStyle(n.parentElement).fontWeight;return '';})()")
                             .toString();
  EXPECT_GE(weight.toInt(), 700) << weight.toStdString();
  EXPECT_EQ(runJs(page, box1 + ".querySelector('a').getAttribute('href')").toString(), "about.html");
  EXPECT_EQ(runJs(page, box1 + ".querySelector('a').title").toString(), "Say \"hi\"");
  EXPECT_EQ(runJs(page, box1 + ".querySelectorAll('li').length").toInt(), 1);
  EXPECT_EQ(runJs(page, box1 + ".querySelector('img').naturalWidth").toInt(), 24);
  // The resized picture keeps its new size on the page.
  EXPECT_EQ(runJs(page, box1 + ".querySelector('img').width").toInt(), 48);
  EXPECT_EQ(runJs(page, box1 + ".querySelector('img').height").toInt(), 32);
}

// A picture pasted from the clipboard has no file of its own: it gets one,
// so the exported page shows it.
TEST(TextBoxEditing, APastedPictureExportsAsARealFileThatLoads) {
  EditingFixture f;
  TXMLWebComponent* box = f.find("text1");
  ASSERT_NE(box, nullptr);
  bool opened = false;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    opened = true;
    TRichTextEdit* ed = w->rvEditor;
    ed->setFocus();
    QImage pasted(12, 8, QImage::Format_RGB32);
    pasted.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(pasted);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(ed, &paste);
    ASSERT_GE(firstPicture(ed), 0) << "Ctrl+V pasted no picture";
    w->btnOK->click();
  });
  f.select({"text1"});
  f.editor->DesignDoubleClick();
  ASSERT_TRUE(opened);

  // The picture's file is named in the document and in the file list.
  const QString file = box->GetAttr("imgsource0");
  ASSERT_FALSE(file.isEmpty());
  EXPECT_TRUE(file.startsWith(ImportFolder)) << file.toStdString();
  EXPECT_EQ(QImage(file).size(), QSize(12, 8));
  EXPECT_EQ(QImage(file).pixel(3, 3), qRgb(0, 0, 255));
  EXPECT_TRUE(box->GetExportHtml().contains("src=\"images:///" + file + "\"")) << box->GetExportHtml().toStdString();
  EXPECT_FALSE(box->GetExportHtml().contains("images:///\"")) << box->GetExportHtml().toStdString();

  // Exported, the page's picture is a file beside it that loads.
  const QString out = test::makeTempDir("export");
  TSitePublishInfo job;
  job.OutputFolder = out;
  PublishSite(CurrentSite, &job, true);
  ASSERT_TRUE(QFile::exists(out + "index.html"));
  QWebEnginePage page;
  bool loaded = false;
  QEventLoop loop;
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) {
    loaded = ok;
    loop.quit();
  });
  QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
  page.load(QUrl::fromLocalFile(out + "index.html"));
  loop.exec();
  ASSERT_TRUE(loaded);
  const QString img = "document.getElementById('text1').querySelector('img')";
  const QString src = runJs(page, img + ".getAttribute('src')").toString();
  EXPECT_FALSE(src.isEmpty());
  EXPECT_EQ(QImage(out + src).size(), QSize(12, 8)) << src.toStdString();
  EXPECT_EQ(runJs(page, img + ".naturalWidth").toInt(), 12);
}

namespace {

// A drop from another program onto the editor, through Qt's drag events.
bool dropOnto(TRichTextEdit* ed, const QMimeData& m, QPoint p) {
  QWidget* vp = ed->viewport();
  QDragEnterEvent enter(p, Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(p, Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  QDropEvent drop(QPointF(p), Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &drop);
  return drop.isAccepted();
}

bool isRed(QRgb c) { return qAlpha(c) > 200 && qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

}  // namespace

// A metafile pasted from the clipboard, or dropped as a file, has no file the
// document can name: it gets one of its own, so that OK, saving and reopening
// the site keep it, and the exported page shows the PNG it draws.
TEST(TextBoxEditing, APastedOrDroppedMetafileIsKeptThroughSaveReopenAndExport) {
  // 96 x 96 pixels: the left half red, the right half not drawn.
  const QByteArray emf = test::EmfBuilder().solidBrush(0xFF0000, 1).rectangle(0, 0, 48, 96).bytes();
  const QByteArray wmf = test::WmfBuilder().solidBrush(0xFF0000, 0).rectangle(0, 0, 500, 1000).bytes();
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* mime;  // null: dropped as a file
    const char* ext;
  };
  const Case cases[] = {
      {"an enhanced metafile pasted", emf, "image/x-emf", "emf"},
      {"a Windows metafile pasted", wmf, "image/wmf", "wmf"},
      {"an enhanced metafile under its other name", emf, "image/emf", "emf"},
      {"a Windows metafile file dropped", wmf, nullptr, "wmf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditingFixture f;
    TXMLWebComponent* box = f.find("text1");
    ASSERT_NE(box, nullptr);
    const QString dropped = test::makeTempDir("dropped") + "drawing.wmf";
    bool opened = false;
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      opened = true;
      TRichTextEdit* ed = w->rvEditor;
      ed->setFocus();
      if (c.mime) {
        auto* m = new QMimeData;
        m->setData(QString::fromLatin1(c.mime), c.bytes);
        QGuiApplication::clipboard()->setMimeData(m);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(ed, &paste);
      } else {
        QFile file(dropped);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        QMimeData m;
        m.setUrls({QUrl::fromLocalFile(dropped)});
        ASSERT_TRUE(dropOnto(ed, m, QPoint(4, 4)));
      }
      const int pic = firstPicture(ed);
      ASSERT_GE(pic, 0) << "no picture went in";
      const auto* item = static_cast<const TRVGraphicItemInfo*>(ed->RVData()->GetItem(pic));
      ASSERT_TRUE(item->Image && item->Image->IsMetafile());
      w->btnOK->click();
    });
    f.select({"text1"});
    f.editor->DesignDoubleClick();
    ASSERT_TRUE(opened);
    EXPECT_EQ(f.boxes->texts().join(QLatin1Char('\n')).toStdString(), "");
    // The document names a file of its own that holds the metafile as it came.
    const QString kept = box->GetAttr("imgsource0");
    ASSERT_TRUE(kept.startsWith(ImportFolder)) << kept.toStdString();
    EXPECT_TRUE(kept.endsWith(QLatin1Char('.') + QLatin1String(c.ext))) << kept.toStdString();
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), c.bytes);
    // The dropped file may go away: the document has its own copy.
    QFile::remove(dropped);

    // Saved and opened again, the window draws the metafile, not a placeholder.
    ASSERT_TRUE(f.editor->SaveSiteTo(f.dir + "kept.wss"));
    f.editor->CloseSite();
    f.editor->OpenSite(f.dir + "kept.wss", false);
    f.doc = f.editor->designView()->document();
    box = f.find("text1");
    ASSERT_NE(box, nullptr);
    bool reopened = false;
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      reopened = true;
      TRichTextEdit* ed = w->rvEditor;
      const int pic = firstPicture(ed);
      ASSERT_GE(pic, 0);
      const auto* item = static_cast<const TRVGraphicItemInfo*>(ed->RVData()->GetItem(pic));
      ASSERT_TRUE(item->Image);
      EXPECT_EQ(item->Image->Data, c.bytes);
      w->reject();
    });
    f.select({"text1"});
    f.editor->DesignDoubleClick();
    ASSERT_TRUE(reopened);

    // Exported, the page's picture is a PNG beside it that draws the metafile.
    const QString out = test::makeTempDir("export");
    TSitePublishInfo job;
    job.OutputFolder = out;
    PublishSite(CurrentSite, &job, true);
    ASSERT_TRUE(QFile::exists(out + "index.html"));
    QFile html(out + "index.html");
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    EXPECT_FALSE(page.contains(QLatin1String("file:///"))) << page.toStdString();
    QWebEnginePage view;
    bool loaded = false;
    QEventLoop loop;
    QObject::connect(&view, &QWebEnginePage::loadFinished, [&](bool ok) {
      loaded = ok;
      loop.quit();
    });
    QTimer::singleShot(tavolin::test::kReadyWaitMs, &loop, &QEventLoop::quit);
    view.load(QUrl::fromLocalFile(out + "index.html"));
    loop.exec();
    ASSERT_TRUE(loaded);
    const QString img = "document.getElementById('text1').querySelector('img')";
    const QString src = runJs(view, img + ".getAttribute('src')").toString();
    ASSERT_TRUE(src.endsWith(QLatin1String(".png"))) << src.toStdString();
    EXPECT_EQ(runJs(view, img + ".naturalWidth").toInt(), 96);
    QImageReader reader(out + src);
    EXPECT_EQ(reader.format(), "png");
    const QImage drawn = reader.read();
    ASSERT_EQ(drawn.size(), QSize(96, 96)) << src.toStdString();
    EXPECT_TRUE(isRed(drawn.pixel(20, 48)));
    EXPECT_FALSE(isRed(drawn.pixel(76, 48)));
  }
}
