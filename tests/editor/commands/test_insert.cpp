// Insert commands: each new object arrives with its kind's defaults, on top,
// selected alone and in the object tree, as one undo step that gives the page
// back exactly; pictures from files and drops, form fields, and drawing a
// text box or shape with the mouse.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "editor/EditorTestUtil.h"
#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
#include "editor/commands/EditorImage.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "richtext/document/CRVData.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

// Answers the picture dialogs with prepared lists and records what it was asked.
class ScriptedDialogs : public FileDialogService {
 public:
  // Returns the first prepared path, or an empty string when the list is empty. The picture
  // commands take that empty answer as a cancel: the image button test sees nothing added and no
  // undo step.
  QString getOpenFileName(QWidget*, const QString&, const QString& folder,
                          const QString&) override {
    // Every open request counts, single or multiple, so a test can assert that exactly one dialog
    // was shown.
    ++asked;
    // Keeps the folder the editor proposed. The file-picture test compares it with the ImagePath
    // value set before the call.
    askedFolder = folder;
    return answer.isEmpty() ? QString() : answer.first();
  }
  QStringList getOpenFileNames(QWidget*, const QString&, const QString& folder,
                               const QString&) override {
    ++asked;
    askedFolder = folder;
    // The whole prepared list comes back in order, so a test chooses both which files are picked
    // and the order they are handled in.
    return answer;
  }
  QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                          const QString&) override {
    // Returns an empty name and touches neither counter, so asked only ever counts open requests.
    return {};
  }
  QStringList answer;
  QString askedFolder;
  int asked = 0;
};

struct InsertFixture {
  InsertFixture() {
    // The previous message service is kept in oldBoxes so the destructor can put it back. boxes is
    // a non-owning pointer into the service that setMessageService now owns.
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    oldBoxes = setMessageService(std::move(m));
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    // Ownership of the scripted dialogs passes to EditorDialogs. dialogs stays a raw pointer so
    // tests can set answer and read asked.
    EditorDialogs().files = std::move(d);
    InitPaths();
    ResetSettingsToDefaults();
    // RecentFiles is a global that the fixture owns: it is made before the editor and deleted,
    // then nulled, only after the editor is gone.
    RecentFiles = new TMRUManager(20);
    // Shapes are drawn as the program draws them.
    RegisterPreviewBuilder();
    editor = std::make_unique<TfrmEditMain>();
    dir = test::makeTempDir("insert");
    // The site is copied so that pictures written beside it, and anything the editor writes, go to
    // the temp copy, not the shared fixture.
    QFile::copy(test::fixturePath("editor/select.wss"), dir + "select.wss");
    editor->OpenSite(dir + "select.wss", false);
    // doc is the design view's document. Tests use it to find rendered elements by id and to set
    // the visible area with setViewState.
    doc = editor->designView()->document();
  }
  ~InsertFixture() {
    // The site is closed and the editor destroyed while RecentFiles and the recording service
    // still exist; only then are those two released.
    editor->CloseSite();
    editor.reset();
    delete RecentFiles;
    RecentFiles = nullptr;
    setMessageService(std::move(oldBoxes));
  }
  TXMLWebPage* page() const { return editor->CurrentPage(); }
  WUndoRedoList* undo() const { return page()->GetUndoList(); }
  // The whole page as XML text. Tests compare it byte for byte before an insert and after its undo
  // to prove the page came back exactly.
  QByteArray xml() const { return page()->GetNode().toXml(); }
  QStringList selected() const {
    QStringList ids;
    // The selection's ids, in the order Selection() yields them.
    for (const auto& r : editor->Selection()) ids << r->id;
    return ids;
  }
  QString firstTreeNode() const {
    QTreeWidgetItem* root = editor->objectTree()->topLevelItem(0);
    // Returns empty when the tree has no top item or that item has no children, so the check
    // against a new id then fails instead of crashing.
    return root && root->childCount() ? root->child(0)->text(0) : QString();
  }
  // The object added since count objects were on the page.
  TXMLWebComponent* newest() const {
    // Inserts append at the end of the page's list, so the last component is the object just
    // added. It returns null on an empty page.
    return page()->GetComponentCount() ? page()->GetComponent(page()->GetComponentCount() - 1)
                                       : nullptr;
  }
  QString picture(const QString& name, int w, int h, const char* format) const {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir + name;
    // GIF goes through SaveGif, because Qt's built-in GIF handler reads but does not write. A
    // failed save is recorded by EXPECT, but the path is still returned.
    const bool saved = QByteArray(format) == "GIF" ? SaveGif(img, path) : img.save(path, format);
    EXPECT_TRUE(saved) << name.toStdString();
    return path;
  }
  // The three mouse helpers feed the design view a left-button press, drag and release with no
  // modifiers, in view coordinates.
  void down(QPoint p) { editor->DesignMouseDown(p, Qt::LeftButton, Qt::NoModifier); }
  void move(QPoint p) { editor->DesignMouseMove(p, Qt::LeftButton); }
  void up(QPoint p) { editor->DesignMouseUp(p); }

  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> oldBoxes;
  // keepDialogs is declared before dialogs and editor, so it is built before the constructor body
  // runs and destroyed after both.
  test::ScopedEditorDialogs keepDialogs;
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TfrmEditMain> editor;
  DesignDocument* doc = nullptr;
  QString dir;
};

// The drawing frame in the page, or null.
const DesignElement* drawFrame(const DesignDocument* doc) {
  // The rubber-band frame is told apart from objects by having no id and a solid border of that
  // colour. The draw tests expect exactly one while dragging and none after the release.
  for (const DesignElement* e : doc->children())
    if (e->id().isEmpty() && e->style("borderColor") == "#DDA0DD" &&
        e->style("borderStyle") == "solid")
      return e;
  return nullptr;
}

// One object more, on top, selected alone, first in the object tree, one
// undo step that gives the page back and a redo that brings it again.
void checkInsertedAndUndoable(InsertFixture& f, int countBefore, const QByteArray& before,
                              int undoBefore) {
  // ASSERT stops here when nothing was added, so newest() is never taken for an object that was
  // already on the page.
  ASSERT_EQ(f.page()->GetComponentCount(), countBefore + 1);
  TXMLWebComponent* c = f.newest();
  const QString id = c->GetId();
  // Z order is zero-based, so a page that had 3 objects gives the new one z 3: above every
  // existing object.
  EXPECT_EQ(c->GetZOrder(), countBefore);
  EXPECT_EQ(f.selected(), QStringList{id});
  EXPECT_EQ(f.firstTreeNode(), id);
  EXPECT_NE(f.doc->getElementById(id), nullptr);
  // The object's own element and its "CMP-" wrapper must both be in the design document. The draw
  // tests count these as the two elements an object adds.
  EXPECT_NE(f.doc->getElementById("CMP-" + id), nullptr);
  EXPECT_EQ(f.undo()->Count(), undoBefore + 1);
  EXPECT_TRUE(f.editor->action("actUndo")->isEnabled());
  // Snapshot after the insert; the redo below must rebuild this exact XML.
  const QByteArray after = f.xml();

  // Undo must take the object out of the model, the XML, the design document and the object tree.
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), countBefore);
  EXPECT_EQ(f.page()->FindComponent(id), nullptr);
  EXPECT_EQ(f.xml(), before);
  EXPECT_EQ(f.doc->getElementById(id), nullptr);
  EXPECT_NE(f.firstTreeNode(), id);

  // Redo brings back the same id and the same selection and tree as right after the insert.
  f.editor->actRedoExecute();
  ASSERT_NE(f.page()->FindComponent(id), nullptr);
  EXPECT_EQ(f.xml(), after);
  EXPECT_EQ(f.selected(), QStringList{id});
  EXPECT_EQ(f.firstTreeNode(), id);
}

}  // namespace

TEST(InsertCommands, EachCommandAddsOneObjectWithItsDefaultsAsOneUndoStep) {
  struct Case {
    const char* action;
    int kind;
    QString idPrefix;
    int width, height;
    QList<QPair<QString, QString>> attrs;
  };
  // The horizontal line's default width follows the primary screen: three fifths of it, so a
  // 1920-pixel screen gives 1152.
  const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
  const QString text = "Double click to edit text";
  // Each row gives the action's object name, the kind, the id prefix, the default size and the
  // attributes that must hold their defaults.
  const Case cases[] = {
      {"actInserText", ckText, "text", 150, 90, {{"html", text}}},
      {"actInsertMarquee", ckMarquee, "marquee", 150, 90, {{"html", text}}},
      {"actInsertRect", ckShape, "shape", 130, 90, {{"bgcolor", "#C0C0C0"}}},
      {"actInsertRoundRect",
       ckRoundRect,
       "roundrect",
       130,
       90,
       {{"fillstyle", "5"}, {"spborder", "0"}, {"fromcolor", "#FFFFFF"}, {"shapetype", "1"},
        {"radius", "20"}}},
      {"actInsertEllipse",
       ckEllipse,
       "ellipse",
       130,
       90,
       {{"fillstyle", "5"}, {"spborder", "0"}, {"fromcolor", "#FFFFFF"}, {"shapetype", "2"}}},
      {"actInsertHR", ckHr, "hr", screenWidth * 3 / 5, 17, {{"hrsize", "2"}}},
      {"actInsertBookmark", ckBookmark, "bookmark", 29, 29, {{"bookname", "bookmark1"}}},
      {"actForm", ckForm, "form", 104, 31, {{"formtype", "1"}, {"formname", "form1"}}},
      {"actFormPushButton",
       ckForm,
       "formbutton",
       120,
       25,
       {{"formtype", "2"}, {"buttontype", "1"}, {"formname", "formbutton1"}}},
      {"actFormOneLine", ckForm, "formtext", 200, 25, {{"formtype", "3"}}},
      {"actFormMultiLine", ckForm, "textarea", 200, 125, {{"formtype", "4"}}},
      {"actFormCheckBox", ckForm, "formcheckbox", 25, 25, {{"formtype", "5"}}},
      {"actFormRadioButton",
       ckForm,
       "formradio",
       25,
       25,
       {{"formtype", "6"}, {"formname", "formradio1"}}},
      {"actFormHiddenField", ckForm, "formhidden", 104, 31, {{"formtype", "8"}}},
      {"actFormDropMenu", ckForm, "formselect", 200, 25, {{"formtype", "9"}}},
  };
  // A fresh fixture per case is why every expected id ends in 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    InsertFixture f;
    const int count = f.page()->GetComponentCount();
    const QByteArray before = f.xml();
    const int undoBefore = f.undo()->Count();
    // Actions are looked up by object name; null means no action of that name is registered.
    QAction* a = f.editor->action(c.action);
    ASSERT_NE(a, nullptr);
    a->trigger();
    ASSERT_EQ(f.page()->GetComponentCount(), count + 1);
    TXMLWebComponent* o = f.newest();
    EXPECT_EQ(o->GetType(), c.kind);
    EXPECT_EQ(o->GetId(), c.idPrefix + "1");
    EXPECT_EQ(o->GetWidth(), c.width);
    EXPECT_EQ(o->GetHeight(), c.height);
    // Only the listed attributes are checked; any others are left unchecked.
    for (const auto& [name, value] : c.attrs) EXPECT_EQ(o->GetAttr(name), value) << name.toStdString();
    checkInsertedAndUndoable(f, count, before, undoBefore);
  }
}

TEST(InsertCommands, PlacedObjectsLandNearTheVisibleCornerAndGetTheNextIds) {
  InsertFixture f;
  // The visible corner is (300, 500). Text boxes must land within 400 pixels right and 300 pixels
  // down of it: left in [300, 700) and top in [500, 800).
  f.doc->setViewState(300, 500, 800, 600);
  for (int i = 1; i <= 8; ++i) {
    // Ids count up text1 … text8 on the one page, and each insert leaves only the new object
    // selected.
    f.editor->actInserTextExecute();
    TXMLWebComponent* c = f.newest();
    EXPECT_EQ(c->GetId(), QString("text%1").arg(i));
    EXPECT_GE(c->GetLeft(), 300);
    EXPECT_LT(c->GetLeft(), 700);
    EXPECT_GE(c->GetTop(), 500);
    EXPECT_LT(c->GetTop(), 800);
    EXPECT_EQ(f.selected(), QStringList{c->GetId()});
  }
  // Form fields and pictures from files fall within 200 pixels each way.
  for (int i = 0; i < 5; ++i) {
    // Check boxes must fall in [300, 500) × [500, 700), i.e. within 200 pixels of the corner.
    f.editor->actFormExecute(ffCheckBox);
    TXMLWebComponent* c = f.newest();
    EXPECT_GE(c->GetLeft(), 300);
    EXPECT_LT(c->GetLeft(), 500);
    EXPECT_GE(c->GetTop(), 500);
    EXPECT_LT(c->GetTop(), 700);
  }
  // Placing by command leaves the mouse mode at 0, the same mode the draw tests expect once a drag
  // is released.
  EXPECT_EQ(f.editor->MouseMode(), 0);
}

TEST(InsertCommands, ShapesGetTheirPictureDrawnIntoTheWorkingFolder) {
  for (const bool png : {false, true}) {
    SCOPED_TRACE(png ? "png" : "gif");
    InsertFixture f;
    // UsePng and PictureExt are set together on each pass, because the suffix check below compares
    // the picture's suffix with PictureExt.
    UsePng = png;
    PictureExt = png ? ".png" : ".gif";
    // A plain rectangle is drawn by the page itself, as when it is shown
    // again: it names no picture.
    f.editor->action("actInsertRect")->trigger();
    EXPECT_EQ(f.newest()->GetType(), ckShape);
    EXPECT_FALSE(f.newest()->GetNode().hasAttribute("previewfile"));
    // Round rectangle and ellipse get a previewfile. It must be a picture in the editor's working
    // folder whose name starts with "shape", carrying the current extension, at the default 130 ×
    // 90.
    for (const char* name : {"actInsertRoundRect", "actInsertEllipse"}) {
      SCOPED_TRACE(name);
      f.editor->action(name)->trigger();
      const QString file = f.newest()->GetAttr("previewfile");
      const QFileInfo info(file);
      EXPECT_TRUE(info.exists()) << file.toStdString();
      // Both sides are cleaned, so a trailing slash or a "." step does not make the same folder
      // compare unequal.
      EXPECT_EQ(QDir::cleanPath(info.absolutePath()).toStdString(),
                QDir::cleanPath(f.editor->workingFolder()).toStdString());
      EXPECT_TRUE(info.fileName().startsWith("shape"));
      EXPECT_EQ("." + info.suffix(), PictureExt);
      const QImage img(file);
      EXPECT_EQ(img.size(), QSize(130, 90));
    }
  }
}

TEST(InsertCommands, TheShapeButtonDrawsTheLastShapeChosen) {
  InsertFixture f;
  // In a fresh fixture the last shape kind is the plain rectangle.
  EXPECT_EQ(f.editor->LastShapeKind(), ckShape);
  // Inserting an ellipse by command also records it as the last shape.
  f.editor->actInsertEllipseExecute();
  EXPECT_EQ(f.editor->LastShapeKind(), ckEllipse);
  f.editor->action("tbInsertShapeSub")->trigger();
  // Mode 4 is the mode the draw tests expect while a frame can be dragged. The pending kind is the
  // ellipse recorded above, not the rectangle default.
  EXPECT_EQ(f.editor->MouseMode(), 4);
  EXPECT_EQ(f.editor->PendingDrawKind(), ckEllipse);
  EXPECT_TRUE(f.editor->action("tbInsertShapeSub")->isChecked());
  // Switching to the text button replaces the pending kind.
  f.editor->action("tbInsertText")->trigger();
  EXPECT_EQ(f.editor->PendingDrawKind(), ckText);
  // One of the two drawing buttons is down at a time.
  EXPECT_TRUE(f.editor->action("tbInsertText")->isChecked());
  EXPECT_FALSE(f.editor->action("tbInsertShapeSub")->isChecked());
}

TEST(InsertCommands, FormFieldsJoinTheLastFormAndRadioButtonsShareOneGroup) {
  InsertFixture f;
  // This radio comes before any form, so it has no form to join and parentform stays empty.
  f.editor->actFormExecute(ffRadio);
  EXPECT_EQ(f.newest()->GetAttr("parentform"), "");
  f.editor->actFormExecute(ffForm);
  TXMLWebComponent* form = f.newest();
  // The first form is renamed, so a radio that joined it instead of the second form would carry
  // "contact" as parentformname.
  form->SetAttr("formname", "contact");
  f.editor->actFormExecute(ffForm);
  TXMLWebComponent* last = f.newest();
  f.editor->actFormExecute(ffRadio);
  TXMLWebComponent* radio = f.newest();
  // The id counts on to formradio2, but formname stays formradio1 so both radios form one group.
  // The first radio keeps that name.
  EXPECT_EQ(radio->GetId(), "formradio2");
  EXPECT_EQ(radio->GetAttr("formname"), "formradio1");
  EXPECT_EQ(radio->GetAttr("parentform"), last->GetId());
  EXPECT_EQ(radio->GetAttr("parentformname"), last->GetAttr("formname"));
  EXPECT_EQ(f.page()->FindComponent("formradio1")->GetAttr("formname"), "formradio1");
  f.editor->actFormExecute(ffText);
  EXPECT_EQ(f.newest()->GetAttr("formname"), "formtext1");
  // form2 is the id of the second form, last. A text field joins it just as the radio did.
  EXPECT_EQ(f.newest()->GetAttr("parentform"), "form2");
  // A form itself never belongs to another.
  EXPECT_EQ(last->GetAttr("parentform"), "");
}

TEST(InsertCommands, ImageButtonTakesThePicturesSizeOrNothingWhenCancelled) {
  InsertFixture f;
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  // An empty answer is a cancel: the dialog is asked once, nothing is added and no undo step is
  // recorded.
  f.dialogs->answer = {};
  f.editor->actFormExecute(ffImage);
  EXPECT_EQ(f.dialogs->asked, 1);
  EXPECT_EQ(f.page()->GetComponentCount(), count);
  EXPECT_EQ(f.undo()->Count(), undoCount);

  // A 61 × 23 picture: its size goes into width, height, originwidth and originheight, and the
  // chosen path into src and previewfile.
  const QString pic = f.picture("button.png", 61, 23, "PNG");
  f.dialogs->answer = {pic};
  f.editor->actFormExecute(ffImage);
  TXMLWebComponent* c = f.newest();
  EXPECT_EQ(c->GetId(), "formimage1");
  EXPECT_EQ(c->GetWidth(), 61);
  EXPECT_EQ(c->GetHeight(), 23);
  EXPECT_EQ(c->GetAttr("src"), pic);
  EXPECT_EQ(c->GetAttr("previewfile"), pic);
  EXPECT_EQ(c->GetAttr("originwidth"), "61");
  EXPECT_EQ(c->GetAttr("originheight"), "23");
  // After a pick, ImagePath becomes the folder of the chosen picture: the temp folder, which ends
  // with a separator, as dir + name shows.
  EXPECT_EQ(ImagePath, f.dir);

  // Not a picture: 50 x 50 and no file recorded.
  QFile junk(f.dir + "junk.png");
  // A picture name with text content, so the extension alone must not make it a picture.
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  f.dialogs->answer = {f.dir + "junk.png"};
  // Earlier messages are cleared so texts() holds only what this call reports.
  f.boxes->boxes.clear();
  f.editor->actFormExecute(ffImage);
  EXPECT_EQ(f.newest()->GetWidth(), 50);
  EXPECT_EQ(f.newest()->GetHeight(), 50);
  EXPECT_EQ(f.newest()->GetAttr("src"), "");
  // ... and the user is told why the button has no picture.
  EXPECT_EQ(f.boxes->texts(), QStringList{"\"junk.png\" is not a picture Tavolin can read: the image "
                                          "button is placed without a picture."});
}

// A picture the rules keep out is named with why, never called no picture;
// one in a hidden folder of the site's own folder is the site's.
TEST(InsertCommands, APictureInAHiddenFolderIsRefusedOnlyOutsideTheSitesFolder) {
  InsertFixture f;
  // The folder outside the site is made under HOME. The site's own ".pics" folder is hidden too
  // but lies inside f.dir.
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  QDir().mkpath(home + "/.cache/thumbs");
  QDir().mkpath(f.dir + ".pics");
  QImage img(9, 7, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  ASSERT_TRUE(img.save(home + "/.cache/thumbs/outside.png", "PNG"));
  ASSERT_TRUE(img.save(f.dir + ".pics/own.png", "PNG"));
  const int count = f.page()->GetComponentCount();
  // Only the outside picture is chosen: it is refused with its reason and the count is unchanged.
  f.dialogs->answer = {home + "/.cache/thumbs/outside.png"};
  f.editor->actInsertImageExecute();
  EXPECT_EQ(f.boxes->texts(), QStringList{"\"outside.png\": it lies in a hidden folder outside the site's folder; "
                                          "it was not inserted."});
  EXPECT_EQ(f.page()->GetComponentCount(), count);
  f.boxes->boxes.clear();
  // With a mixed choice the site's own picture goes in at its real 9-pixel width, and the outside
  // one gets the hidden-folder reason rather than the unreadable one.
  f.dialogs->answer = {f.dir + ".pics/own.png", home + "/.cache/thumbs/outside.png"};
  f.editor->actInsertImageExecute();
  ASSERT_EQ(f.page()->GetComponentCount(), count + 1);
  EXPECT_EQ(f.newest()->GetAttr("src"), f.dir + ".pics/own.png");
  EXPECT_EQ(f.newest()->GetWidth(), 9);
  ASSERT_EQ(f.boxes->texts().size(), 1);
  EXPECT_TRUE(f.boxes->texts().first().contains("\"outside.png\": it lies in a hidden folder outside the site's "
                                                "folder"))
      << f.boxes->texts().first().toStdString();
  EXPECT_FALSE(f.boxes->texts().first().contains("not a picture"));
}

TEST(InsertCommands, PicturesFromFilesReadTheirSizeAndSkipWhatIsNoPicture) {
  InsertFixture f;
  // Resample is on, and ImagePath names a folder that does not exist. The dialog must still start
  // there, and afterwards ImagePath is the pictures' folder.
  Resample = true;
  ImagePath = "/nowhere/";
  f.doc->setViewState(40, 70, 800, 600);
  // An upper-case extension must still count as a picture.
  const QString upper = f.picture("PHOTO.PNG", 37, 21, "PNG");
  const QString gif = f.picture("anim.gif", 12, 34, "GIF");
  QFile txt(f.dir + "notes.txt");
  ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
  txt.write("hello");
  txt.close();
  // Chosen in the order PNG, text, GIF. The text file is left out, and the two pictures go in in
  // that order, each as its own undo step, hence undoCount + 2.
  f.dialogs->answer = {upper, f.dir + "notes.txt", gif};
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  f.editor->actInsertImageExecute();
  // What was left out is told once, after the pictures are in.
  EXPECT_EQ(f.boxes->texts(),
            QStringList{"\"notes.txt\" is not a picture Tavolin can read: it was not inserted."});
  EXPECT_EQ(f.dialogs->askedFolder, "/nowhere/");
  EXPECT_EQ(ImagePath, f.dir);
  ASSERT_EQ(f.page()->GetComponentCount(), count + 2);
  EXPECT_EQ(f.undo()->Count(), undoCount + 2);
  struct Expect {
    QString file;
    int w, h;
    QString resample;
  };
  // Only the PNG is marked for resampling ("1"); the GIF's resample stays empty although the
  // setting is on.
  const Expect expected[] = {{upper, 37, 21, "1"}, {gif, 12, 34, ""}};
  for (int i = 0; i < 2; ++i) {
    TXMLWebComponent* c = f.page()->GetComponent(count + i);
    SCOPED_TRACE(c->GetId().toStdString());
    EXPECT_EQ(c->GetType(), ckImage);
    EXPECT_EQ(c->GetAttr("src"), expected[i].file);
    EXPECT_EQ(c->GetAttr("previewfile"), expected[i].file);
    EXPECT_EQ(c->GetWidth(), expected[i].w);
    EXPECT_EQ(c->GetHeight(), expected[i].h);
    EXPECT_EQ(c->GetAttrInt("originwidth"), expected[i].w);
    EXPECT_EQ(c->GetAttrInt("originheight"), expected[i].h);
    EXPECT_EQ(c->GetAttr("resample"), expected[i].resample);
    // Each picture lands within 200 pixels of the visible corner (40, 70).
    EXPECT_GE(c->GetLeft(), 40);
    EXPECT_LT(c->GetLeft(), 240);
    EXPECT_GE(c->GetTop(), 70);
    EXPECT_LT(c->GetTop(), 270);
  }
  // After several inserts only the last one stays selected.
  EXPECT_EQ(f.selected(), QStringList{f.newest()->GetId()});

  // Without the setting no picture is marked for resampling.
  Resample = false;
  f.boxes->boxes.clear();
  f.dialogs->answer = {upper};
  f.editor->actInsertImageExecute();
  EXPECT_EQ(f.newest()->GetAttr("resample"), "");
  EXPECT_TRUE(f.boxes->boxes.isEmpty());

  // Several that cannot be read: one message names them all, nothing is inserted.
  QFile::copy(f.dir + "notes.txt", f.dir + "fake.png");
  f.dialogs->answer = {f.dir + "notes.txt", f.dir + "fake.png"};
  const int before = f.page()->GetComponentCount();
  f.editor->actInsertImageExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  // With two unreadable files one message lists their names, one per line after a blank line, in
  // the order they were chosen.
  EXPECT_EQ(f.boxes->texts(), QStringList{"These files are not pictures Tavolin can read; they were not "
                                          "inserted:\n\nnotes.txt\nfake.png"});
}

// A picture too large for the editor to decode (its header says 10000 x
// 10000) is placed with its size and file like any other, without a word:
// the pages show the file itself. Only a reader that decodes it refuses it,
// and says why.
TEST(InsertCommands, APictureTooLargeToDecodeIsPlacedLikeAnyOther) {
  InsertFixture f;
  const QString huge = f.dir + "huge.png";
  // The fixture's header gives 10000 × 10000, and that size is taken from the header without
  // decoding the pixels.
  ASSERT_TRUE(QFile::copy(test::fixturePath("editor/huge-10000x10000.png"), huge));
  const QString small = f.picture("small.png", 12, 8, "PNG");
  const int count = f.page()->GetComponentCount();
  f.dialogs->answer = {huge, small};
  f.editor->actInsertImageExecute();
  ASSERT_EQ(f.page()->GetComponentCount(), count + 2);
  // The large picture was chosen first, so it sits at index count and the small one at count + 1.
  TXMLWebComponent* placed = f.page()->GetComponent(count);
  EXPECT_EQ(placed->GetAttr("src"), huge);
  EXPECT_EQ(placed->GetAttr("previewfile"), huge);
  EXPECT_EQ(placed->GetWidth(), 10000);
  EXPECT_EQ(placed->GetHeight(), 10000);
  EXPECT_EQ(f.page()->GetComponent(count + 1)->GetAttr("src"), small);
  EXPECT_EQ(f.boxes->texts(), QStringList{});
  // Dropped, the same.
  EXPECT_EQ(f.editor->DropPictureFiles({small, huge}, QPoint(5, 5)), 2);
  EXPECT_EQ(f.page()->GetComponent(count + 3)->GetWidth(), 10000);
  EXPECT_EQ(f.boxes->texts(), QStringList{});
  // Every picture reader gives the same reason.
  QImage image;
  QString error;
  // LoadPicture, which decodes, refuses the file, and its error text is the one
  // PictureTooLargeText builds from the header size.
  EXPECT_FALSE(LoadPicture(huge, &image, &error));
  EXPECT_EQ(error, PictureTooLargeText(10000, 10000));
  EXPECT_TRUE(error.startsWith("The picture is too large to be opened: 10000 x 10000 pixels"));
}

// Windows metafiles inserted as pictures: placed at their size, shown in
// the design view as the picture they draw (a file its browser reads), drawn
// again when the object is sized, and exported as that picture.
TEST(InsertCommands, MetafilePicturesShowTheirDrawingInTheViewAndTheExport) {
  InsertFixture f;
  // KeepExt restores the global PictureExt when the test leaves scope, including when an ASSERT
  // returns early.
  struct KeepExt {
    QString old = PictureExt;
    ~KeepExt() { PictureExt = old; }
  } keepExt;
  PictureExt = ".png";
  // The drawing pieces, installed as the program installs them.
  struct Renderer : TPictureRenderer {
    // The text-as-image hook returns false. Uninstall clears the renderer at scope end so a stack
    // object is not left registered.
    bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
  } renderer;
  RegisterPreviewBuilder();
  SetPublishRenderer(&renderer);
  struct Uninstall {
    ~Uninstall() { SetPublishRenderer(nullptr); }
  } uninstall;
  // 2 x 1 inches, black on the left half.
  const QString wmf = f.dir + "chart.wmf", emf = f.dir + "plan.emf";
  // Both files describe a 2 × 1 inch drawing whose left half is filled, which is why both objects
  // are expected at 192 × 96 pixels below.
  for (const auto& [path, bytes] :
       {std::pair{wmf, test::WmfBuilder(true, QRect(0, 0, 2000, 1000), 1000).solidBrush(0, 0).rectangle(0, 0, 1000, 1000).bytes()},
        std::pair{emf, test::EmfBuilder(QRect(0, 0, 5080, 2540)).solidBrush(0, 1).rectangle(0, 0, 96, 96).bytes()}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // darkShare gives the fraction of pixels in r (bounds inclusive) that are mostly opaque and near
  // black: for example, 95 such pixels in a 10 × 10 rectangle give 0.95.
  const auto darkShare = [](const QImage& img, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qAlpha(img.pixel(x, y)) > 128 && qGray(img.pixel(x, y)) < 64;
    return double(n) / (r.width() * r.height());
  };
  // The picture shows the drawing at w x h: black left, nothing right.
  const auto showsDrawing = [&](const QString& file, int w, int h) {
    QImage img;
    if (!LoadPicture(file, &img) || img.size() != QSize(w, h)) return false;
    return darkShare(img, QRect(2, 2, w / 2 - 4, h - 4)) > 0.95 &&
           darkShare(img, QRect(w / 2 + 2, 2, w / 2 - 4, h - 4)) == 0.0;
  };
  const int count = f.page()->GetComponentCount();
  f.dialogs->answer = {wmf, emf};
  f.editor->actInsertImageExecute();
  ASSERT_EQ(f.page()->GetComponentCount(), count + 2);
  TXMLWebComponent* objects[] = {f.page()->GetComponent(count), f.page()->GetComponent(count + 1)};
  DesignView* view = f.editor->designView();
  // The view is sized and shown so its browser loads the page, which the script check below needs.
  view->resize(900, 700);
  view->show();
  ASSERT_TRUE(test::waitForView(view));
  for (TXMLWebComponent* c : objects) {
    SCOPED_TRACE(c->GetAttr("src").toStdString());
    EXPECT_EQ(c->GetType(), ckImage);
    EXPECT_EQ(QSize(c->GetWidth(), c->GetHeight()), QSize(192, 96));
    EXPECT_EQ(c->GetAttrInt("originwidth"), 192);
    const QString shown = c->GetAttr("previewfile");
    // previewfile differs from src: the view shows a drawn picture, not the metafile itself.
    EXPECT_NE(shown, c->GetAttr("src"));
    EXPECT_TRUE(showsDrawing(shown, 192, 96)) << shown.toStdString();
    EXPECT_TRUE(f.doc->getElementById(c->GetId())->innerHTML().contains(QFileInfo(shown).fileName()));
    // The design view's browser reads that picture.
    const QString script = "(function(){var m=document.getElementById('" + c->GetId() +
                           "').querySelector('img');return m && m.complete ? m.naturalWidth : -1;})()";
    int width = -1;
    test::waitFor([&] { return (width = test::evalInView(view, script).toInt()) > 0; });
    EXPECT_EQ(width, 192);
  }
  // Dropped, the same.
  EXPECT_EQ(f.editor->DropPictureFiles({emf}, QPoint(5, 5)), 1);
  EXPECT_TRUE(showsDrawing(f.newest()->GetAttr("previewfile"), 192, 96));
  // The dropped copy is undone, so the sizing and export below work on the two dialog objects
  // only.
  f.editor->actUndoExecute();
  ASSERT_EQ(f.page()->GetComponentCount(), count + 2);

  // Sized: drawn again at the new size, and back with an undo.
  f.editor->ClearSelection();
  for (TXMLWebComponent* c : objects) f.editor->SelectElement(f.doc->getElementById("CMP-" + c->GetId()));
  // Both selected objects end at 300 × 100, and each preview is drawn again at that size.
  f.editor->SizeSelection(3, 3, 300, 100);
  for (TXMLWebComponent* c : objects) {
    SCOPED_TRACE(c->GetAttr("src").toStdString());
    ASSERT_EQ(QSize(c->GetWidth(), c->GetHeight()), QSize(300, 100));
    EXPECT_TRUE(showsDrawing(c->GetAttr("previewfile"), 300, 100));
  }
  // Undo brings back the 192 × 96 pictures. Redo returns them to 300 × 100, the size the export
  // must then show.
  f.editor->actUndoExecute();
  for (TXMLWebComponent* c : objects) EXPECT_TRUE(showsDrawing(c->GetAttr("previewfile"), 192, 96));
  f.editor->actRedoExecute();

  // The exported page shows the drawings.
  const QString out = test::makeTempDir("metaexport");
  QString report;
  // Each metafile is exported as a PNG under images/ named after its source file and drawn at 300
  // × 100. The page must keep no .wmf or .emf reference.
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  QFile page(out + f.page()->GetFileName());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  for (const char* name : {"chart", "plan"}) {
    SCOPED_TRACE(name);
    const QString src = QStringLiteral("images/%1.png").arg(QLatin1String(name));
    EXPECT_TRUE(html.contains("src=\"" + src + "\"")) << html.toStdString();
    EXPECT_TRUE(showsDrawing(out + src, 300, 100));
  }
  EXPECT_FALSE(html.contains(".wmf") || html.contains(".emf")) << html.toStdString();

  // Turned: the turned drawing, which the view shows until it is undone.
  TXMLWebComponent* chart = objects[0];
  // Turned by 90, the preview's width and height are those of the 192 × 96 origin swapped, not of
  // the current 300 × 100.
  ASSERT_TRUE(TransformImage(f.editor.get(), chart, 90, itRotate));
  EXPECT_EQ(chart->GetAttrInt("angle"), 90);
  const QString turned = chart->GetAttr("previewfile");
  EXPECT_TRUE(turned.endsWith(".png")) << turned.toStdString();
  QImage img;
  ASSERT_TRUE(LoadPicture(turned, &img));
  EXPECT_EQ(img.size(), QSize(96, 192));
  EXPECT_TRUE(f.doc->getElementById(chart->GetId())->innerHTML().contains(QFileInfo(turned).fileName()));
  // Undo clears the angle and brings back the preview at the sized 300 × 100.
  f.editor->actUndoExecute();
  EXPECT_EQ(chart->GetAttr("angle"), "");
  EXPECT_TRUE(showsDrawing(chart->GetAttr("previewfile"), 300, 100));
}

TEST(InsertCommands, APictureAsBackgroundIsOneBodyStepAndTheSameOneAgainChangesNothing) {
  InsertFixture f;
  const QString pic = f.picture("back.jpg", 20, 20, "JPG");
  const QString oldBg = f.page()->GetBodyAttr("bgimage");
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  // The picture's size and file are given by hand rather than read from the file.
  TwImageInfo info;
  info.Width = 20;
  info.Height = 20;
  info.FileName = pic;
  // With the third argument true the picture becomes the page background: bgimage and bgpreview
  // are set on the body, no component is added, and there is one undo step.
  f.editor->InsertLibraryImage(0, 0, true, info);
  EXPECT_EQ(f.page()->GetBodyAttr("bgimage"), pic);
  EXPECT_EQ(f.page()->GetBodyAttr("bgpreview"), pic);
  EXPECT_EQ(f.undo()->Count(), undoCount + 1);
  // The same picture again, at another point, adds no undo step and no component.
  f.editor->InsertLibraryImage(5, 5, true, info);
  EXPECT_EQ(f.undo()->Count(), undoCount + 1);
  EXPECT_EQ(f.page()->GetComponentCount(), count);
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetBodyAttr("bgimage"), oldBg);
}

TEST(InsertCommands, DroppedFilesInsertOnlyReadablePicturesAtTheDropPoint) {
  InsertFixture f;
  f.doc->setViewState(10, 20, 800, 600);
  const QString gif = f.picture("drop.gif", 14, 9, "GIF");
  const QString png = f.picture("drop.png", 8, 6, "PNG");
  QFile txt(f.dir + "readme.txt");
  ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
  txt.write("x");
  txt.close();
  QFile fake(f.dir + "fake.gif");
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("not a gif");
  fake.close();

  struct Accept {
    QStringList files;
    bool accepted;
  };
  // A list is accepted when at least one name has a picture extension. readme.txt, the
  // extensionless README and an empty list are refused; readme.txt together with a GIF is
  // accepted.
  const Accept accepts[] = {{{f.dir + "readme.txt"}, false},
                            {{gif}, true},
                            {{f.dir + "README"}, false},
                            {{f.dir + "readme.txt", gif}, true},
                            {{}, false}};
  for (const Accept& a : accepts) EXPECT_EQ(TfrmEditMain::AcceptsDroppedFiles(a.files), a.accepted);

  const int count = f.page()->GetComponentCount();
  f.boxes->boxes.clear();
  // The result is 2: the GIF and the PNG. The text file is skipped without a word, and fake.gif is
  // reported later.
  EXPECT_EQ(f.editor->DropPictureFiles({f.dir + "readme.txt", gif, f.dir + "fake.gif", png},
                                       QPoint(100, 60)),
            2);
  // A picture that cannot be read is named once the drop is over; other
  // files were never pictures.
  EXPECT_TRUE(f.boxes->boxes.isEmpty());
  // The report only arrives after events run, so it is waited for, for up to kEventWaitMs.
  EXPECT_TRUE(test::waitFor([&] { return !f.boxes->boxes.isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(f.boxes->texts(), QStringList{"\"fake.gif\" is not a picture Tavolin can read: it was not inserted."});
  ASSERT_EQ(f.page()->GetComponentCount(), count + 2);
  for (int i = 0; i < 2; ++i) {
    TXMLWebComponent* c = f.page()->GetComponent(count + i);
    // Both land at (110, 80): the drop point (100, 60) plus the visible corner (10, 20).
    EXPECT_EQ(c->GetLeft(), 110);
    EXPECT_EQ(c->GetTop(), 80);
    // Z orders follow the order the files were dropped in.
    EXPECT_EQ(c->GetZOrder(), count + i);
  }
  EXPECT_EQ(f.page()->GetComponent(count)->GetAttr("src"), gif);
  EXPECT_EQ(f.page()->GetComponent(count + 1)->GetAttr("src"), png);
}

TEST(DrawToInsert, TheDraggedFrameGivesTheSizeWithinTheMinimumAndDefaults) {
  struct Case {
    const char* name;
    const char* button;
    QPoint from, to;
    QSize size;
  };
  // A one-pixel or up-and-left drag gives the defaults (text 150 × 90, shape 130 × 90). A small
  // drag is clamped to MinWidth × MinHeight. A down-and-left drag keeps its 40-pixel height but is
  // clamped to MinWidth in width.
  const Case cases[] = {
      {"text, big drag", "tbInsertText", {50, 60}, {250, 160}, {200, 100}},
      {"text, one pixel", "tbInsertText", {50, 60}, {51, 61}, {150, 90}},
      {"text, small drag", "tbInsertText", {50, 60}, {53, 62}, {MinWidth, MinHeight}},
      {"text, down and left", "tbInsertText", {50, 60}, {20, 100}, {MinWidth, 40}},
      {"text, up and left", "tbInsertText", {50, 60}, {20, 30}, {150, 90}},
      {"shape, big drag", "tbInsertShapeSub", {70, 40}, {170, 240}, {100, 200}},
      {"shape, no drag", "tbInsertShapeSub", {70, 40}, {70, 40}, {130, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InsertFixture f;
    const int count = f.page()->GetComponentCount();
    const QByteArray before = f.xml();
    const int undoCount = f.undo()->Count();
    f.editor->action(c.button)->trigger();
    EXPECT_EQ(f.editor->MouseMode(), 4);
    f.down(c.from);
    // Element count while the frame exists. After the release the frame is gone and the object's
    // two elements have come, hence minus 1 plus 2.
    const int elementsWhileDrawing = int(f.doc->children().size());
    const DesignElement* frame = drawFrame(f.doc);
    ASSERT_NE(frame, nullptr);
    // At the press the frame sits at the press point at the minimum size.
    EXPECT_EQ(QRect(frame->posLeft(), frame->posTop(), frame->posWidth(), frame->posHeight()),
              QRect(c.from, QSize(MinWidth, MinHeight)));
    if (c.from != c.to) {
      f.move((c.from + c.to) / 2);
      f.move(c.to);
      // While dragging, the frame is the drag distance clamped to the minimum: a leftward drag of
      // -30 gives MinWidth.
      EXPECT_EQ(frame->posWidth(), std::max(MinWidth, c.to.x() - c.from.x()));
      EXPECT_EQ(frame->posHeight(), std::max(MinHeight, c.to.y() - c.from.y()));
    }
    f.up(c.to);
    // The release ends drawing: the mode is back to 0 and both drawing buttons are up.
    EXPECT_EQ(f.editor->MouseMode(), 0);
    EXPECT_FALSE(f.editor->action("tbInsertText")->isChecked());
    EXPECT_FALSE(f.editor->action("tbInsertShapeSub")->isChecked());
    ASSERT_EQ(f.page()->GetComponentCount(), count + 1);
    TXMLWebComponent* o = f.newest();
    // The object always starts at the press point, even when the drag went left or up.
    EXPECT_EQ(o->GetLeft(), c.from.x());
    EXPECT_EQ(o->GetTop(), c.from.y());
    EXPECT_EQ(QSize(o->GetWidth(), o->GetHeight()), c.size);
    // The frame went; the object's two elements came.
    EXPECT_EQ(drawFrame(f.doc), nullptr);
    EXPECT_EQ(int(f.doc->children().size()), elementsWhileDrawing - 1 + 2);
    if (QString(c.button) == "tbInsertText") {
      EXPECT_EQ(o->GetType(), ckText);
      EXPECT_EQ(o->GetAttr("html"), "Double click to edit text");
    } else {
      EXPECT_EQ(o->GetType(), ckShape);
      EXPECT_EQ(o->GetAttr("bgcolor"), "#C0C0C0");
    }
    checkInsertedAndUndoable(f, count, before, undoCount);
  }
}

TEST(DrawToInsert, RoundShapesAreDrawnAtTheDrawnSizeAndALostReleaseEndsAtTheNextPress) {
  InsertFixture f;
  f.editor->actInsertRoundRectExecute();
  // The command made the round rectangle the last shape, so the shape button now draws a round
  // rectangle.
  f.editor->tbInsertShapeSubClick();
  f.down({300, 300});
  f.move({340, 380});
  // The size comes from the release, not the last move: (380 − 300, 350 − 300) gives 80 × 50, and
  // the preview is drawn at that size.
  f.up({380, 350});
  TXMLWebComponent* o = f.newest();
  EXPECT_EQ(o->GetType(), ckRoundRect);
  EXPECT_EQ(QSize(o->GetWidth(), o->GetHeight()), QSize(80, 50));
  EXPECT_EQ(QImage(o->GetAttr("previewfile")).size(), QSize(80, 50));

  // The release never came: the next press finishes with the default size there.
  f.editor->tbInsertTextClick();
  const int count = f.page()->GetComponentCount();
  f.down({10, 10});
  // A second press with no release between ends the pending draw at the new press point, with the
  // default width.
  f.down({400, 20});
  EXPECT_EQ(f.editor->MouseMode(), 0);
  ASSERT_EQ(f.page()->GetComponentCount(), count + 1);
  EXPECT_EQ(f.newest()->GetLeft(), 400);
  EXPECT_EQ(f.newest()->GetTop(), 20);
  EXPECT_EQ(f.newest()->GetWidth(), 150);
  // The late release adds nothing, since drawing already ended at the second press.
  f.up({400, 20});
  EXPECT_EQ(f.page()->GetComponentCount(), count + 1);
}

TEST(InsertCommands, InsertMenuAndToolbarCarryTheCommands) {
  InsertFixture f;
  QMenu* insert = nullptr;
  // The menu is found by its caption, mnemonic ampersand included.
  for (QAction* a : f.editor->menuBar()->actions())
    if (a->text() == "&Insert") insert = a->menu();
  ASSERT_NE(insert, nullptr);
  QStringList captions;
  // Submenus are walked recursively so their captions count too; separators are skipped.
  std::function<void(QMenu*)> collect = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->menu()) collect(a->menu());
      else if (!a->isSeparator()) captions << a->text();
    }
  };
  collect(insert);
  for (const char* c : {"&Text", "From &files...", "&Rectangle", "R&ound Rectangle", "&Ellipse",
                        "Horizontal &Line", "&Bookmark", "Mar&quee", "Form", "Push Button",
                        "One-Line Text Box", "Multi-Line Text Box", "Check Box", "Radio Button",
                        "Image Button", "Hidden Form Field", "Drop-Down List"})
    EXPECT_TRUE(captions.contains(c)) << c;
  EXPECT_TRUE(f.editor->action("tbInsertText")->isCheckable());
  EXPECT_TRUE(f.editor->action("tbInsertShapeSub")->isCheckable());
  EXPECT_EQ(f.editor->action("tbInsertShapeSub")->text(), "&Shape");
}

TEST(InsertCommands, FileDragsOverTheDesignViewAreCopiesOfPicturesOnly) {
  InsertFixture f;
  f.doc->setViewState(0, 0, 800, 600);
  const QString gif = f.picture("dragged.gif", 16, 12, "GIF");
  const QString txt = f.dir + "dragged.txt";
  QFile t(txt);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write("x");
  t.close();
  auto mime = [](const QStringList& files) {
    // Each call site takes ownership of the returned QMimeData in a unique_ptr.
    auto* m = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    m->setUrls(urls);
    return m;
  };
  struct Case {
    QStringList files;
    Qt::DropActions actions;
    bool accepted;
  };
  // Drag-enter is accepted only for copy drags carrying at least one picture: a move-only drag is
  // refused even for a GIF.
  const Case cases[] = {
      {{txt}, Qt::CopyAction, false},
      {{gif}, Qt::CopyAction, true},
      {{gif}, Qt::MoveAction, false},
      {{txt, gif}, Qt::CopyAction | Qt::MoveAction, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QMimeData> data(mime(c.files));
    QDragEnterEvent enter(QPoint(5, 5), c.actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    // A file drag returns true whether or not it is accepted; acceptance is read from the event.
    EXPECT_TRUE(f.editor->DesignDragEvent(&enter));
    EXPECT_EQ(enter.isAccepted(), c.accepted) << c.files.join(",").toStdString();
  }
  const int count = f.page()->GetComponentCount();
  std::unique_ptr<QMimeData> data(mime({txt, gif}));
  // Of text plus GIF only the GIF goes in. Its left is the drop x divided by the zoom, or by 1
  // when the zoom is not positive: 120 at zoom 1.5 gives 80.
  QDropEvent drop(QPointF(120, 45), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(f.editor->DesignDragEvent(&drop));
  ASSERT_EQ(f.page()->GetComponentCount(), count + 1);
  EXPECT_EQ(f.newest()->GetAttr("src"), gif);
  EXPECT_EQ(f.newest()->GetLeft(), int(120 / (f.editor->designView()->zoomFactor() > 0
                                                  ? f.editor->designView()->zoomFactor()
                                                  : 1.0)));
  // A drag that carries no files is the browser's business.
  QMimeData plain;
  plain.setText("words");
  QDropEvent textDrop(QPointF(1, 1), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
  // A drag with no files returns false and adds nothing.
  EXPECT_FALSE(f.editor->DesignDragEvent(&textDrop));
  EXPECT_EQ(f.page()->GetComponentCount(), count + 1);
}

TEST(InsertCommands, TheSampleEmailFormIsSixObjectsSelectedTogetherAndOneUndoStep) {
  InsertFixture f;
  f.doc->setViewState(0, 0, 800, 600);
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  const QByteArray before = f.xml();
  // The sample form adds six objects as one undo step and leaves all six selected.
  f.editor->action("mFormExample")->trigger();
  ASSERT_EQ(f.page()->GetComponentCount(), count + 6);
  EXPECT_EQ(f.undo()->Count(), undoCount + 1);
  EXPECT_EQ(f.selected().size(), 6);
  TXMLWebComponent* form = f.page()->GetComponent(count);
  EXPECT_EQ(form->GetId(), "form1");
  EXPECT_EQ(form->GetAttr("method"), "post");
  EXPECT_EQ(form->GetAttr("enctype"), "text/plain");
  EXPECT_TRUE(form->GetAttr("action").startsWith("mailto:"));
  // a and b are the form's offset from (100, 60). The other five are checked relative to them:
  // formtext1 must be at (a + 100, b + 100), sized 150 × 23.
  const int a = form->GetLeft() - 100, b = form->GetTop() - 60;
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 400);
  EXPECT_GE(b, 0);
  EXPECT_LT(b, 100);
  struct Expect {
    QString id, formname;
    int dx, dy, w, h;
  };
  const Expect expected[] = {{"formtext1", "name", 100, 100, 150, 23},
                             {"formtext2", "subject", 100, 131, 150, 23},
                             {"textarea1", "message", 100, 162, 200, 100},
                             {"formbutton1", "submit", 100, 271, 100, 25},
                             {"text1", "", 29, 102, 67, 114}};
  for (int i = 0; i < 5; ++i) {
    TXMLWebComponent* c = f.page()->GetComponent(count + 1 + i);
    SCOPED_TRACE(expected[i].id.toStdString());
    EXPECT_EQ(c->GetId(), expected[i].id);
    EXPECT_EQ(c->GetAttr("formname"), expected[i].formname);
    EXPECT_EQ(QRect(c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight()),
              QRect(a + expected[i].dx, b + expected[i].dy, expected[i].w, expected[i].h));
    // Only the four fields must belong to form1; the text label (i == 4) is not checked for a
    // parent.
    if (i < 4) {
      EXPECT_EQ(c->GetAttr("parentform"), "form1");
    }
    EXPECT_EQ(c->GetZOrder(), count + 1 + i);
  }
  EXPECT_EQ(f.page()->FindComponent("formbutton1")->GetAttr("formvalue"), "submit");
  const QString label = f.page()->FindComponent("text1")->GetAttr("html");
  EXPECT_TRUE(label.contains("<div>Subject</div>"));
  EXPECT_EQ(f.page()->FindComponent("text1")->GetAttr("exporthtml"), label);
  // The label's document comes from the program's data file and reads whole.
  TextBoxDocument labelDoc;
  // The label's rich text must load whole: eight paragraphs, the empty ones included, each
  // starting a new paragraph.
  ASSERT_EQ(labelDoc.Load(f.page()->FindComponent("text1")->GetRvf()), TextBoxLoadResult::Loaded);
  const QStringList lines{"Name", "", "Subject", "", "", "Message", "", ""};
  ASSERT_EQ(labelDoc.Data().ItemCount(), lines.size());
  for (int i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(labelDoc.ItemText(i), lines[i]);
    EXPECT_TRUE(labelDoc.Data().IsParaStart(i));
  }

  const QByteArray after = f.xml();
  // Undo must remove all six at once and give the XML back; redo must rebuild the same XML.
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), count);
  EXPECT_EQ(f.xml(), before);
  f.editor->actRedoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), count + 6);
  EXPECT_EQ(f.xml(), after);
}
