// Objects whose pages run scripts (ready-made scripts, rollover images,
// slide shows),
// through the editor window with their real dialogs: each arrives with its
// picture and size, edits are one undo step, and the exported page runs in a
// browser without errors.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTreeWidget>

#include <functional>

#include "editor/ChromiumCheck.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/window/EditorDialogs.h"
#include "editor/output/EditorSiteOutput.h"
#include "forms/objects/wEditorJavaScript.h"
#include "forms/objects/wEditorRollover.h"
#include "forms/objects/wEditorSlideShow.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"

using namespace tavolin;

namespace {

// Writes a solid-colour picture as a GIF and returns the path; a failed save is recorded as a
// non-fatal failure and the path is still returned.
QString gif(const QString& path, int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  EXPECT_TRUE(SaveGif(img, path));
  return path;
}

// Renderer for publishing; its SaveTextAsImage always reports failure, and every other member is
// inherited.
class Pictures : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

// Inserting and editing objects of one kind go to its dialog, set up by
// configure and closed with OK; pictures are drawn by Pictures. Undone when
// the value goes.
template <typename Dialog>
class ScriptedDialogs {
 public:
  using Exec = std::function<bool(Dialog&)>;
  using InsertRunner = bool (*)(QWidget*, TXMLWebComponent*, const Exec&);
  using EditRunner = bool (*)(QWidget*, TXMLWebPage*, TXMLWebComponent*, WItemComponent*, const Exec&);
  // Constructed before the constructor body, so it exists before the insert and editor entries are
  // overwritten.
  test::ScopedEditorDialogs keep;
  // Insert and edit share one exec that captures this and calls configure only when a dialog runs,
  // so a test can reassign configure between triggers; configure starts empty and must be set
  // first, because calling an empty std::function throws std::bad_function_call.
  ScriptedDialogs(int kind, InsertRunner insert, EditRunner edit) {
    const Exec exec = [this](Dialog& d) {
      configure(d);
      // Returning true closes the dialog as if OK were pressed.
      return true;
    };
    EditorDialogs().inserts[kind] = [insert, exec](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return insert(parent, c, exec);
    };
    EditorDialogs().editors[kind] = [edit, exec](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c,
                                                 WItemComponent* item) { return edit(parent, page, c, item, exec); };
    // Publishing draws pictures through renderer_ while this object lives; the destructor removes
    // it again.
    SetPublishRenderer(&renderer_);
  }
  ~ScriptedDialogs() { SetPublishRenderer(nullptr); }
  // Copying is disabled because exec captures this, so a copy would still call the original
  // object's configure.
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
  std::function<void(Dialog&)> configure;

 private:
  Pictures renderer_;
};

// The first library entry with this name.
void choose(TfrmEditorJavaScript& d, const QString& name) {
  // Selects entries one by one and stops at the first whose tree item text in column 0 matches,
  // leaving that entry selected; if none match, a failure is recorded and the last entry stays
  // selected.
  for (int i = 0; i < d.EntryCount(); ++i) {
    d.SelectEntry(i);
    if (d.tvJsTree->currentItem()->text(0) == name) return;
  }
  ADD_FAILURE() << "no script " << name.toStdString();
}

}  // namespace

TEST(ScriptObjects, InsertEditExportAndRunInABrowser) {
  const QString pics = test::makeTempDir("scriptpics");
  const QString glowPic = gif(pics + "glow.gif", 60, 40, qRgb(200, 40, 40));
  const QStringList scrollPics = {gif(pics + "one.gif", 30, 20, qRgb(0, 120, 0)),
                                  gif(pics + "two.gif", 30, 20, qRgb(0, 0, 160))};
  // The text holds an apostrophe, angle brackets, double quotes and an ampersand, so the export's
  // escaping can be checked later.
  const QString typed = "Tom's <b>\"best\"</b> & co";
  ScriptedDialogs<TfrmEditorJavaScript> dialogs(ckJavaScript, RunJavaScriptInsertDialog, RunJavaScriptEditDialog);
  // A reference, so every assignment below changes what the shared exec calls.
  std::function<void(TfrmEditorJavaScript&)>& configure = dialogs.configure;
  test::EditorSiteFixture f("select.wss");
  const int before = f.page()->GetComponentCount();
  ASSERT_TRUE(f.editor->action("actInsertJavaScript")->isEnabled());

  // A library script to choose, the settings to make in the dialog, and the width and height the
  // object is expected to take.
  struct Step {
    const char* script;
    std::function<void(TfrmEditorJavaScript&)> set;
    int width, height;
  };
  const Step steps[] = {
      {"Blinking Text",
       [&](TfrmEditorJavaScript& d) {
         d.EditText->setText(typed);
         d.cbFont->setCurrentText("Verdana");
       },
       104, 31},
      {"Live Clock", [](TfrmEditorJavaScript&) {}, 104, 31},
      {"Fade-in Picture", [](TfrmEditorJavaScript&) {}, 104, 31},
      {"Glowing Picture Link",
       [&](TfrmEditorJavaScript& d) {
         // The file chooser is replaced so the browse button picks glow.gif without showing a
         // dialog; the object then takes its 60 x 40 size.
         d.ChooseFile = [&](const QString&) { return glowPic; };
         d.btnBrowser2Click();
       },
       60, 40},
      // Across: twice the first picture's width, its height and 10.
      {"Picture Scroller",
       [&](TfrmEditorJavaScript& d) {
         // one.gif is 30 x 20, so the expected size is 2 * 30 = 60 wide and 20 + 10 = 30 high.
         d.ChooseFiles = [&](const QString&) { return scrollPics; };
         d.btnAddItemClick();
       },
       60, 30},
  };
  QStringList ids;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.script);
    // configure captures s by reference; this works because it is only called by the trigger
    // inside the same iteration.
    configure = [&](TfrmEditorJavaScript& d) {
      choose(d, s.script);
      s.set(d);
    };
    const int count = f.page()->GetComponentCount();
    f.editor->action("actInsertJavaScript")->trigger();
    ASSERT_EQ(f.page()->GetComponentCount(), count + 1);
    // New objects are appended, so the one just inserted is at index count.
    TXMLWebComponent* c = f.page()->GetComponent(count);
    EXPECT_EQ(c->GetType(), ckJavaScript);
    EXPECT_EQ(c->GetAttr("jsname"), s.script);
    EXPECT_EQ(c->GetWidth(), s.width);
    EXPECT_EQ(c->GetHeight(), s.height);
    EXPECT_NE(f.doc->getElementById("CMP-" + c->GetId()), nullptr);
    // Which preview attributes are checked depends on the jspaser value: below 4 the previewfile
    // must load as a picture, and at 2 or 4 jspreview must name an existing file.
    const int kind = c->GetAttrInt("jspaser");
    if (kind < 4) {
      QImage shown;
      EXPECT_TRUE(LoadPicture(c->GetAttr("previewfile"), &shown)) << c->GetAttr("previewfile").toStdString();
    }
    if (kind == 2 || kind == 4) {
      EXPECT_TRUE(QFileInfo(c->GetAttr("jspreview")).isFile());
    }
    ids << c->GetId();
  }
  // ids[3] is the fourth step, the glowing picture link.
  EXPECT_EQ(f.page()->FindComponent(ids[3])->GetAttr("jspreview"), glowPic);

  // Double-click: the new text is written and one step undoes it.
  TXMLWebComponent* text = f.page()->FindComponent(ids[0]);
  // The component stores the typed text exactly as typed; escaping happens only on export.
  EXPECT_EQ(text->GetAttr("paramdata"), typed);
  const int undoBefore = f.undo()->Count();
  // The edit dialog must open with the saved font, and "Draft" replaces the text.
  configure = [](TfrmEditorJavaScript& d) {
    EXPECT_EQ(d.cbFont->currentText(), "Verdana");
    d.EditText->setText("Draft");
  };
  // Double-clicking a selected object runs the editor registered for its kind, which calls the
  // same configure.
  f.select({ids[0]});
  f.editor->DesignDoubleClick();
  EXPECT_EQ(text->GetAttr("paramdata"), "Draft");
  ASSERT_EQ(f.undo()->Count(), undoBefore + 1);
  f.editor->actUndoExecute();
  EXPECT_EQ(text->GetAttr("paramdata"), typed);

  // A new picture for the picture link: the object takes its size and shows
  // it; one undo step brings the old one back.
  const QString bigger = gif(pics + "bigger.gif", 70, 50, qRgb(10, 10, 10));
  TXMLWebComponent* link = f.page()->FindComponent(ids[3]);
  // A new chooser returns bigger.gif (70 x 50), and the object must take that size.
  configure = [&](TfrmEditorJavaScript& d) {
    d.ChooseFile = [&](const QString&) { return bigger; };
    d.btnBrowser2Click();
  };
  f.select({ids[3]});
  f.editor->DesignDoubleClick();
  EXPECT_EQ(link->GetAttr("jspreview"), bigger);
  EXPECT_EQ(link->GetWidth(), 70);
  EXPECT_EQ(link->GetHeight(), 50);
  f.editor->actUndoExecute();
  EXPECT_EQ(link->GetAttr("jspreview"), glowPic);
  // Undo restores both picture attributes and the width, not just the preview.
  EXPECT_EQ(link->GetAttr("jsimagesrc"), glowPic);
  EXPECT_EQ(link->GetWidth(), 60);

  const QString out = test::makeTempDir("scriptexport");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  const QString page = f.page()->GetName() + DefaultExt;
  QFile exported(out + page);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(exported.readAll());
  // The typed text is a script string, never markup of the page.
  EXPECT_TRUE(html.contains("Tom\\x27s \\x3Cb\\x3E\\x22best\\x22\\x3C/b\\x3E \\x26 co")) << html.toStdString();
  EXPECT_FALSE(html.contains(typed));
  EXPECT_TRUE(html.contains("face=\"Verdana\""));

  // Undo takes every object away again.
  for (int i = 0; i < int(std::size(steps)); ++i) f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), before);

  QString dom;
  const QString result = test::chromiumCheck(out, page, &dom);
  // An empty result means the browser check could not run.
  ASSERT_FALSE(result.isEmpty()) << "chromium is not installed";
  EXPECT_TRUE(result.startsWith("loaded ")) << result.toStdString();
  EXPECT_TRUE(result.endsWith(" broken 0 errors 0")) << result.toStdString();
  // The scripts ran: the text shows as text, the clock shows the time, and
  // the scroller doubled its pictures to run round.
  EXPECT_TRUE(dom.contains("Tom's &lt;b&gt;\"best\"&lt;/b&gt; &amp; co")) << dom.toStdString();
  // An hh:mm:ss pattern anywhere in the DOM shows the clock script wrote the time.
  EXPECT_TRUE(QRegularExpression("\\d\\d:\\d\\d:\\d\\d").match(dom).hasMatch());
  // two.gif is not counted; one.gif appearing twice shows the scroller duplicated its list.
  EXPECT_EQ(dom.count("one.gif"), 2) << dom.toStdString();
}

TEST(ScriptObjects, RolloverInsertEditExportAndSwapInABrowser) {
  const QString pics = test::makeTempDir("rollpics");
  const QString normal = gif(pics + "normal.gif", 80, 30, qRgb(200, 0, 0));
  const QString over = gif(pics + "over.gif", 80, 30, qRgb(0, 200, 0));
  const QString other = gif(pics + "other.gif", 50, 20, qRgb(0, 0, 200));
  ScriptedDialogs<TfrmEditorRollover> dialogs(ckRollImage, RunRolloverInsertDialog, RunRolloverEditDialog);
  std::function<void(TfrmEditorRollover&)>& configure = dialogs.configure;
  test::EditorSiteFixture f("select.wss");
  const int before = f.page()->GetComponentCount();
  ASSERT_TRUE(f.editor->action("actInsertRollover")->isEnabled());
  // Two same-sized pictures, so the object's 80 x 30 size comes from them, and an alt text with
  // angle brackets.
  configure = [&](TfrmEditorRollover& d) {
    d.EditImage1->setText(normal);
    d.EditImage2->setText(over);
    d.EditAlt->setText("Go <home>");
  };
  f.editor->action("actInsertRollover")->trigger();
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  TXMLWebComponent* c = f.page()->GetComponent(before);
  EXPECT_EQ(c->GetType(), ckRollImage);
  EXPECT_EQ(c->GetWidth(), 80);
  EXPECT_EQ(c->GetHeight(), 30);
  EXPECT_NE(f.doc->getElementById("CMP-" + c->GetId()), nullptr);
  const QString id = c->GetId();

  // A new text: one step that names no file; a new picture names its file.
  struct Edit {
    std::function<void(TfrmEditorRollover&)> change;
    bool filesChanged;
  };
  // The first edit changes only the alt text and must record no file change; the second swaps in
  // other.gif (50 x 20) and must record one.
  const Edit edits[] = {{[](TfrmEditorRollover& d) { d.EditAlt->setText("Home"); }, false},
                        {[&](TfrmEditorRollover& d) { d.EditImage1->setText(other); }, true}};
  for (const Edit& e : edits) {
    configure = e.change;
    const int steps = f.undo()->Count();
    f.select({id});
    f.editor->DesignDoubleClick();
    ASSERT_EQ(f.undo()->Count(), steps + 1);
    // Item(steps) is the step just added, the one at the old count.
    EXPECT_EQ(static_cast<WItemComponent*>(f.undo()->Item(steps))->FilesChanged, e.filesChanged);
  }
  EXPECT_EQ(c->GetAttr("alt"), "Home");
  EXPECT_EQ(c->GetWidth(), 50);
  // One undo reverts only the picture edit: src and width return to normal.gif while the alt text
  // stays "Home", which the export checks.
  f.editor->actUndoExecute();
  EXPECT_EQ(c->GetAttr("src"), normal);
  EXPECT_EQ(c->GetWidth(), 80);
  // Confirming without a change adds no step.
  configure = [](TfrmEditorRollover&) {};
  const int steps = f.undo()->Count();
  f.editor->DesignDoubleClick();
  EXPECT_EQ(f.undo()->Count(), steps);

  const QString out = test::makeTempDir("rollexport");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  const QString page = f.page()->GetName() + DefaultExt;
  QFile exported(out + page);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  QString html = QString::fromUtf8(exported.readAll());
  exported.close();
  EXPECT_TRUE(html.contains("MM_swapImage('" + id + "'")) << html.toStdString();
  EXPECT_TRUE(html.contains("alt=\"Home\""));
  // Hovering swaps the picture: the page records what its picture shows.
  html.replace("</body>", "<script>window.addEventListener('load',function(){"
                          "var a=document.querySelector('a[onmouseover]');a.onmouseover();"
                          "document.body.setAttribute('data-shown',document.images['" + id + "'].src);});</script></body>",
               Qt::CaseInsensitive);
  // The hover copy is written into the export folder, so it finds the pictures the same way the
  // exported page does.
  QFile hover(out + "hover.html");
  ASSERT_TRUE(hover.open(QIODevice::WriteOnly));
  hover.write(html.toUtf8());
  hover.close();

  // Two undos remove the alt edit and then the insert, leaving the page as it started.
  f.editor->actUndoExecute();
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), before);

  QString dom;
  const QString result = test::chromiumCheck(out, "hover.html", &dom);
  ASSERT_FALSE(result.isEmpty()) << "chromium is not installed";
  EXPECT_TRUE(result.endsWith(" broken 0 errors 0")) << result.toStdString();
  // The script stores the picture's src after the hover; it must be a GIF other than normal.gif.
  const QRegularExpression shown("data-shown=\"([^\"]*)\"");
  const auto m = shown.match(dom);
  ASSERT_TRUE(m.hasMatch()) << dom.toStdString();
  EXPECT_TRUE(m.captured(1).endsWith(".gif"));
  EXPECT_FALSE(m.captured(1).contains("normal")) << m.captured(1).toStdString();
}

TEST(ScriptObjects, SlideShowInsertEditExportAndPlayInABrowser) {
  const QString pics = test::makeTempDir("showpics");
  const QStringList pictures = {gif(pics + "first.gif", 160, 120, qRgb(200, 0, 0)),
                                gif(pics + "second.gif", 80, 60, qRgb(0, 0, 200))};
  ScriptedDialogs<TfrmEditorSlideShow> dialogs(ckSlideShow, RunSlideShowInsertDialog, RunSlideShowEditDialog);
  std::function<void(TfrmEditorSlideShow&)>& configure = dialogs.configure;
  test::EditorSiteFixture f("select.wss");
  const int before = f.page()->GetComponentCount();
  ASSERT_TRUE(f.editor->action("actInsertSlideShow")->isEnabled());
  // Both pictures are added, the second row is selected, and the link dialog is answered with a
  // URL and a title that holds angle brackets.
  configure = [&](TfrmEditorSlideShow& d) {
    d.ChooseFiles = [&](const QString&, const QString&) { return pictures; };
    d.btnAddClick();
    d.lstFiles->setCurrentRow(1);
    d.EditLink = [](QString& url, QString& title) {
      url = "http://example.com/";
      title = "Blue <sea>";
      return true;
    };
    d.btnLinkClick();
  };
  f.editor->action("actInsertSlideShow")->trigger();
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  TXMLWebComponent* c = f.page()->GetComponent(before);
  EXPECT_EQ(c->GetType(), ckSlideShow);
  // The object takes the first picture's size, 160 x 120, not that of the second at 80 x 60.
  EXPECT_EQ(c->GetWidth(), 160);
  EXPECT_EQ(c->GetHeight(), 120);
  EXPECT_EQ(c->GetAttr("previewfile"), pictures.first());
  EXPECT_NE(f.doc->getElementById("CMP-" + c->GetId()), nullptr);

  // A setting is one step that names no new file; undo brings it back.
  configure = [](TfrmEditorSlideShow& d) { d.SpinEdit_Duration->setValue(3); };
  const int steps = f.undo()->Count();
  f.select({c->GetId()});
  f.editor->DesignDoubleClick();
  ASSERT_EQ(f.undo()->Count(), steps + 1);
  EXPECT_FALSE(static_cast<WItemComponent*>(f.undo()->Item(steps))->FilesChanged);
  EXPECT_EQ(c->GetAttr("duration"), "3");
  f.editor->actUndoExecute();
  // Undo restores the previous duration of 5; redo puts 3 back so the export carries
  // AutoPlayTime=3.
  EXPECT_EQ(c->GetAttr("duration"), "5");
  f.editor->actRedoExecute();
  EXPECT_EQ(c->GetAttr("duration"), "3");

  const QString out = test::makeTempDir("showexport");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  const QString page = f.page()->GetName() + DefaultExt;
  QFile exported(out + page);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  QString html = QString::fromUtf8(exported.readAll());
  exported.close();
  EXPECT_TRUE(html.contains("AutoPlayTime=3")) << html.toStdString();
  // The show sets its picture once it has read its playlist, after the page
  // loaded (later still on a busy machine): once a picture of the page has
  // loaded, the page records what its pictures show.
  html.replace("</body>", "<script>window.addEventListener('load',function record(){var s=[],shown=false;"
                          "for(var i=0;i<document.images.length;i++){var m=document.images[i];"
                          "if(m.getAttribute('src')&&m.complete&&m.naturalWidth>0)shown=true;"
                          "s.push(m.src.split('/').pop()+':'+m.naturalWidth);}"
                          "if(shown)document.body.setAttribute('data-shown',s.join(' '));"
                          "else setTimeout(record,20);});</script></body>",
               Qt::CaseInsensitive);
  QFile later(out + "later.html");
  ASSERT_TRUE(later.open(QIODevice::WriteOnly));
  later.write(html.toUtf8());
  later.close();

  // Two undos remove the duration edit and then the insert.
  f.editor->actUndoExecute();
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), before);

  QString dom;
  // The extra argument is a condition on the page, here that the recording script has set
  // data-shown.
  const QString result = test::chromiumCheck(out, "later.html", &dom, "document.body.hasAttribute('data-shown')");
  ASSERT_FALSE(result.isEmpty()) << "chromium is not installed";
  // Only script errors are checked here, not broken resources.
  EXPECT_TRUE(result.endsWith(" errors 0")) << result.toStdString();
  const QRegularExpression shown("data-shown=\"([^\"]*)\"");
  const auto m = shown.match(dom);
  ASSERT_TRUE(m.hasMatch()) << dom.toStdString();
  // The first picture shows at its full width.
  EXPECT_TRUE(m.captured(1).contains("first.gif:160")) << m.captured(1).toStdString();
}
