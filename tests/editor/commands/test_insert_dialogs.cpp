// Insert commands whose dialog fills the new object, driven through the
// editor window with the real dialogs: the object arrives with what the
// dialog wrote and the command's sizes, shows in the design view, exports,
// and one Undo takes it away again.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QCheckBox>
#include <QRadioButton>
#include <QImage>

#include <functional>
#include <memory>

#include "editor/ChromiumCheck.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/window/EditorDialogs.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/window/FileDialogs.h"
#include "forms/objects/wEditorFrame.h"
#include "forms/objects/wEditorNavBar.h"
#include "forms/objects/wEditorPayPal.h"
#include "forms/objects/wEditorPhotoGallery.h"
#include "forms/objects/wEditorPublishFile.h"
#include "forms/objects/wNavbarTemplate.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"

using namespace tavolin;

namespace {

// Gives an empty string when the file cannot be opened, so the later contains() checks fail
// instead of stopping the test.
QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Answers file dialogs with one prepared file and records the folder asked.
class OneFileDialog : public FileDialogService {
 public:
  // Stands in for every open-file dialog the editor shows. It records the folder and filter it was
  // asked with and returns whatever the test put in answer; an empty answer counts as a cancelled
  // choice (see the loop at 463).
  QString getOpenFileName(QWidget*, const QString&, const QString& folder, const QString& filter) override {
    askedFolder = folder;
    askedFilter = filter;
    return answer;
  }
  // Save dialogs always come back with an empty name.
  QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }
  // The test sets answer before each trigger. askedFolder and askedFilter are overwritten by every
  // open request, so they only describe the most recent one.
  QString answer, askedFolder, askedFilter;
};

// Hands the window the dialog runners before it is built, and takes them away after.
struct DialogsInstalled {
  // The keep member is built before this body runs, so the scoped registry already exists when
  // install() writes runners into it. The fixture must be built after this object, because a
  // window built without runners has those commands switched off (see
  // CommandsWithoutTheirDialogAreOff).
  explicit DialogsInstalled(const std::function<void()>& install) { install(); }
  test::ScopedEditorDialogs keep;
};

}  // namespace

TEST(InsertByDialog, NavigationBarFromChooserToDesignViewExportAndUndo) {
  // The insert runner below captures this variable by reference. Reassigning chooser later, as at
  // 309 and 314, changes what the next trigger does without reinstalling anything.
  std::function<bool(TfrmSelectNav&)> chooser = [](TfrmSelectNav& s) {
    s.SelectTemplate("Glass", "glass_blue");
    return true;
  };
  // Stays -1 until the editor step runs. The check at 312 relies on that to prove a cancelled
  // chooser never opens the editor.
  int editorButtons = -1;
  std::function<bool(TfrmEditorNavBar&)> editor = [&](TfrmEditorNavBar& d) {
    editorButtons = d.lbBars->count();
    return true;
  };
  // Empty until 354. The edit runner calls whatever this holds at the moment of the double-click.
  std::function<bool(TfrmEditorNavBar&)> reopened;
  DialogsInstalled installed([&] {
    // The runners are keyed by component kind: inserts for new objects, editors for double-click
    // edits.
    EditorDialogs().inserts[ckNavBar] = [&](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return RunNavBarInsertDialog(parent, c, chooser, editor);
    };
    EditorDialogs().editors[ckNavBar] = [&](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c,
                                            WItemComponent* item) {
      return RunNavBarEditDialog(parent, page, c, item, reopened);
    };
  });
  test::EditorSiteFixture f("select.wss");
  // The bar gets one button per site page, so at least two pages make the per-button checks
  // meaningful.
  ASSERT_GE(CurrentSite->GetPageCount(), 2);
  QAction* command = f.editor->action("actInsertNavBar");
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->isEnabled());
  EXPECT_EQ(command->text(), "&Navigation Bar...");
  // The main toolbar offers it between Image and Shape.
  QToolBar* toolBar = f.editor->findChild<QToolBar*>();
  ASSERT_NE(toolBar, nullptr);
  QStringList tools;
  for (QAction* a : toolBar->actions()) tools << a->text();
  // If the navigation entry is missing, nav is -1, and the check fails unless Image was also
  // missing at index -2, which indexOf cannot return.
  const int image = tools.indexOf("Image"), nav = tools.indexOf("&Navigation Bar");
  EXPECT_EQ(nav, image + 1) << tools.join('|').toStdString();
  EXPECT_EQ(tools.value(nav + 1), "&Shape");
  // These baselines let each later step prove it added exactly one component and one undo step.
  const int before = f.page()->GetComponentCount();
  const int undoBefore = f.undo()->Count();

  // Cancel in the chooser inserts nothing.
  chooser = [](TfrmSelectNav&) { return false; };
  command->trigger();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  EXPECT_EQ(editorButtons, -1);

  chooser = [](TfrmSelectNav& s) {
    s.SelectTemplate("Glass", "glass_blue");
    return true;
  };
  command->trigger();
  // The editor's list held one entry per page when it opened, so the chooser filled the new bar
  // before the editor saw it.
  EXPECT_EQ(editorButtons, CurrentSite->GetPageCount());
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  EXPECT_EQ(f.undo()->Count(), undoBefore + 1);
  // Inserted components are appended, so the new bar is the last one on the page.
  TXMLWebComponent* bar = f.page()->GetComponent(f.page()->GetComponentCount() - 1);
  ASSERT_EQ(bar->GetType(), ckNavBar);
  const QString id = bar->GetId();
  EXPECT_EQ(bar->GetAttrInt("navcount"), CurrentSite->GetPageCount());
  EXPECT_EQ(bar->GetAttr("navtext0"), CurrentSite->GetPage(0)->GetName());
  // preview is a file-name prefix, not a file. Each button i has prefix + i + "i.gif" and prefix +
  // i + "a.gif"; with three pages that is 0i, 0a, 1i, 1a, 2i, 2a, six files in all.
  const QString preview = bar->GetAttr("preview");
  ASSERT_FALSE(preview.isEmpty());
  for (int i = 0; i < bar->GetAttrInt("navcount"); ++i)
    for (const char* state : {"i.gif", "a.gif"})
      EXPECT_TRUE(QFileInfo(preview + QString::number(i) + state).isFile()) << i << state;
  // The design view shows one picture per button.
  const DesignElement* shown = f.doc->getElementById("CMP-" + id);
  ASSERT_NE(shown, nullptr);
  const DesignElement* inner = f.doc->getElementById(id);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->innerHTML().count("<img"), CurrentSite->GetPageCount());
  EXPECT_TRUE(inner->innerHTML().contains(QFileInfo(preview).fileName() + "0i.gif"));

  // An exported page shows the buttons with their mouse-over pictures in images/.
  const QString out = test::makeTempDir("navexport");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  const QString html = readText(out + f.page()->GetName() + DefaultExt);
  // Counts exported pictures whose names end in a.gif and which the page refers to. Each page
  // button should contribute exactly one.
  int overPictures = 0;
  for (const QString& name : QDir(out + "images").entryList(QDir::Files))
    if (name.endsWith("a.gif") && html.contains("images/" + name)) ++overPictures;
  EXPECT_EQ(overPictures, CurrentSite->GetPageCount()) << html.toStdString();

  // Double-click reopens the editor with the same buttons; a new caption
  // draws the buttons afresh, and Undo brings the old ones back.
  ASSERT_EQ(f.editor->Selection().size(), 1u);
  QStringList captions;
  // Records the captions the reopened editor lists, then renames the first button so the bar must
  // be redrawn.
  reopened = [&](TfrmEditorNavBar& d) {
    for (int i = 0; i < d.lbBars->count(); ++i) captions << d.lbBars->item(i)->text();
    d.lbBars->setCurrentRow(0);
    d.EditNavCaption->setText("Start");
    return true;
  };
  // Acts on the current selection, which the assertion above shows is the single new bar.
  f.editor->DesignDoubleClick();
  QStringList pageNames;
  for (int i = 0; i < CurrentSite->GetPageCount(); ++i) pageNames << CurrentSite->GetPage(i)->GetName();
  EXPECT_EQ(captions, pageNames);
  EXPECT_EQ(bar->GetAttr("navtext0"), "Start");
  const QString redrawn = bar->GetAttr("preview");
  // The redraw writes under a new prefix and leaves the old files in place, so Undo can point back
  // at the first set of pictures.
  EXPECT_NE(redrawn, preview);
  EXPECT_TRUE(QFileInfo(redrawn + "0i.gif").isFile());
  EXPECT_EQ(f.undo()->Count(), undoBefore + 2);
  EXPECT_TRUE(f.doc->getElementById(id)->innerHTML().contains(QFileInfo(redrawn).fileName() + "0i.gif"));
  // The first Undo reverts only the edit: caption, preview prefix and design view all return to
  // the inserted state.
  f.editor->actUndoExecute();
  EXPECT_EQ(bar->GetAttr("navtext0"), CurrentSite->GetPage(0)->GetName());
  EXPECT_EQ(bar->GetAttr("preview"), preview);
  EXPECT_TRUE(f.doc->getElementById(id)->innerHTML().contains(QFileInfo(preview).fileName() + "0i.gif"));

  // The next Undo takes the bar away.
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  EXPECT_EQ(f.page()->FindComponent(id), nullptr);
  EXPECT_EQ(f.doc->getElementById("CMP-" + id), nullptr);
}

TEST(InsertByDialog, CommandsWithoutTheirDialogAreOff) {
  // A default TEditorDialogs has no runners, so every dialog-driven command below must be
  // disabled.
  EditorDialogs() = TEditorDialogs();
  test::EditorSiteFixture f("select.wss");
  for (const char* name : {"actInsertNavBar", "actInsertFrame", "actInsertPublishFile", "actInsertGallery",
                           "actInsertPPBuyNow", "actInsertPPAddCart", "actInsertPPViewCart", "actInsertPPDonate"}) {
    QAction* a = f.editor->action(name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_FALSE(a->isEnabled()) << name;
  }
}

TEST(InsertByDialog, FlashAndMediaCommandsTakeTheChosenFile) {
  // The registry takes ownership of the dialog object through the move at 397. The raw pointer
  // stays the test's handle for setting answers and reading what was asked.
  auto files = std::make_unique<OneFileDialog>();
  OneFileDialog* dialogs = files.get();
  test::ScopedEditorDialogs keepDialogs;
  EditorDialogs().files = std::move(files);
  test::EditorSiteFixture f("select.wss");
  const int before = f.page()->GetComponentCount();

  // Not a movie: told so, nothing inserted.
  const QString dir = test::makeTempDir("media");
  QFile bad(dir + "bad.swf");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a movie at all");
  bad.close();
  dialogs->answer = dir + "bad.swf";
  f.editor->action("actInsertFlash")->trigger();
  EXPECT_EQ(f.page()->GetComponentCount(), before);
  ASSERT_FALSE(f.boxes->texts().isEmpty());
  EXPECT_EQ(f.boxes->texts().last(), "Invalid Flash File!");
  // The Flash folder is remembered from the chosen file even though the file was rejected.
  EXPECT_EQ(FlashPath, dir);
  EXPECT_EQ(dialogs->askedFilter, "Flash Files (*.swf)");

  // A plain movie header: 8-bit frame of 0..2000 x 0..1000 twips (100 x 50 pixels).
  QByteArray swf("FWS");
  swf.append(char(6));
  QByteArray rect;
  {
    // nbits = 12: 5 + 4 * 12 = 53 bits.
    quint64 bits = 12;
    // The rectangle packs a 5-bit field width followed by four 12-bit signed values. 12 bits reach
    // 2047, so 2000 fits.
    quint64 v = bits;
    // Each pass shifts the earlier fields up and ORs in the next one, leaving 5 + 4 × 12 = 53
    // significant bits in the low end of v.
    for (quint64 field : {quint64(0), quint64(2000), quint64(0), quint64(1000)}) v = (v << 12) | field;
    // Shifting left by 11 moves those 53 bits to the top of the 64-bit word, so they can be read
    // off most significant byte first.
    v <<= (64 - 53);
    // Seven bytes hold 56 bits: the 53 field bits plus 3 zero padding bits.
    for (int i = 0; i < 7; ++i) rect.append(char((v >> (56 - 8 * i)) & 0xFF));
  }
  // The rectangle is followed by the header's frame rate and frame count fields.
  QByteArray body = rect + QByteArray("\x00\x0C\x01\x00", 4);
  // The length covers the whole file: 3 signature bytes, 1 version byte and 4 length bytes, plus
  // the 7-byte rectangle and 4 trailing bytes, giving 19.
  quint32 length = quint32(8 + body.size());
  for (int i = 0; i < 4; ++i) swf.append(char((length >> (8 * i)) & 0xFF));
  swf += body;
  QFile movie(dir + "movie.swf");
  ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
  movie.write(swf);
  movie.close();
  dialogs->answer = dir + "movie.swf";
  f.editor->action("actInsertFlash")->trigger();
  ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
  TXMLWebComponent* flash = f.page()->GetComponent(before);
  EXPECT_EQ(flash->GetType(), ckFlash);
  // The movie's size comes from the header in twips at 20 per pixel: 2000 / 20 = 100 and 1000 / 20
  // = 50.
  EXPECT_EQ(flash->GetWidth(), 100);
  EXPECT_EQ(flash->GetHeight(), 50);
  EXPECT_EQ(flash->GetAttr("src"), dir + "movie.swf");
  EXPECT_EQ(flash->GetAttr("loop"), "1");
  EXPECT_TRUE(QFileInfo(flash->GetAttr("previewfile")).isFile());
  EXPECT_FALSE(flash->GetAttr("previewdata").isEmpty());

  // Each case gives a command, its expected kind and default size, one attribute it must set, and
  // the start of the file filter it asks with. Only the front of the filter is compared.
  struct Case {
    const char* action;
    int kind, width, height;
    const char* extra;
    const char* filterStart;
  };
  const Case cases[] = {
      {"actInsertFlashVideo", ckFlv, 400, 325, "vautoplay", "Flash Viewo Files (*.flv *.f4v)"},
      {"actInsertAudio", ckEmbed, 300, 70, "embedtype", "All Sounds (*.wav *.mid"},
      {"actInsertWinVideo", ckEmbed, 300, 200, "pluginaddress", "Windows Media Files (*.avi"},
      {"actInsertRealVideo", ckEmbed, 300, 200, "embedtype", "Real Media Files (*.ra *.rm *.ram)"},
      {"actInsertQuickTime", ckEmbed, 300, 200, "pluginaddress", "QuickTime Media Files (*.qt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const int count = f.page()->GetComponentCount();
    // An empty answer acts as a cancelled dialog, so nothing may be inserted.
    dialogs->answer.clear();
    f.editor->action(c.action)->trigger();
    EXPECT_EQ(f.page()->GetComponentCount(), count);  // cancelled
    // clip.bin is never written. These commands insert the object with the chosen path alone.
    dialogs->answer = dir + "clip.bin";
    f.editor->action(c.action)->trigger();
    ASSERT_EQ(f.page()->GetComponentCount(), count + 1);
    EXPECT_TRUE(dialogs->askedFilter.startsWith(c.filterStart)) << dialogs->askedFilter.toStdString();
    TXMLWebComponent* obj = f.page()->GetComponent(count);
    EXPECT_EQ(obj->GetType(), c.kind);
    EXPECT_EQ(obj->GetWidth(), c.width);
    EXPECT_EQ(obj->GetHeight(), c.height);
    EXPECT_EQ(obj->GetAttr("src"), dir + "clip.bin");
    // Checks that the attribute exists on the node, whatever its value.
    EXPECT_TRUE(obj->GetNode().hasAttribute(c.extra));
  }
  // Counting from before: the movie is at before, then Flash video at +1, audio at +2 and Windows
  // video at +3. So this reads the Windows video's embedtype.
  EXPECT_EQ(f.page()->GetComponent(before + 3)->GetAttr("embedtype"), "2");
  // The audio command remembers its folder just as Flash does at 412.
  EXPECT_EQ(SoundPath, dir);
}

namespace {

// Writes a solid-colour GIF of the given size and returns its path. It uses EXPECT because gtest's
// ASSERT macros only work in functions that return void.
QString gifPicture(const QString& path, int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  EXPECT_TRUE(SaveGif(img, path));
  return path;
}

// The program's picture drawing for publishing; text boxes are not drawn here.
class PictureRenderer : public TPictureRenderer {
 public:
  // Refuses to draw text boxes. Everything else uses the inherited drawing.
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

// Installs the renderer for the test's lifetime and clears it again on destruction, including when
// an ASSERT ends the test early.
struct RendererInstalled {
  explicit RendererInstalled(PublishRenderer* r) { SetPublishRenderer(r); }
  ~RendererInstalled() { SetPublishRenderer(nullptr); }
};

}  // namespace

TEST(InsertByDialog, FramePaymentButtonPublishFileAndGalleryInsertAndExport) {
  const QString pics = test::makeTempDir("gallerypics");
  // Three pictures of different sizes fill the gallery. extra.gif is only the file the
  // publish-file object offers.
  const QStringList pictures = {gifPicture(pics + "red.gif", 120, 80, qRgb(200, 0, 0)),
                                gifPicture(pics + "green.gif", 60, 90, qRgb(0, 160, 0)),
                                gifPicture(pics + "blue.gif", 200, 50, qRgb(0, 0, 200))};
  const QString extra = gifPicture(pics + "extra.gif", 5, 5, qRgb(1, 1, 1));
  DialogsInstalled installed([&] {
    EditorDialogs().inserts[ckIFrame] = [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c) {
      // Chooses an internal page and the first entry of the page list. The check at 569 expects
      // that entry to be the site's second page.
      return RunFrameInsertDialog(parent, page, c, [](TfrmEditorFrame& d) {
        d.rbInternal->click();
        d.cbInnerPageList->setCurrentIndex(0);
        return true;
      });
    };
    EditorDialogs().inserts[ckPaypal] = [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return RunPayPalInsertDialog(parent, c, [](TfrmEditorPaypal& d) {
        d.EmailBox()->setText("seller@example.com");
        d.edtItemname->setText("Tea & cake");
        d.edtPrice->setText("4.50");
        return true;
      });
    };
    EditorDialogs().inserts[ckPublishFile] = [&](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return RunPublishFileInsertDialog(parent, c, [&](TfrmEditorFile& d) {
        // Replacing ChooseFiles lets btnAddClick add extra.gif without showing a file dialog.
        d.ChooseFiles = [&] { return QStringList{extra}; };
        d.btnAddClick();
        // The chosen destination shows up as the attribute "4" at 571 and sends the file to
        // DlSubDir on export (610).
        d.SetDestination(4);
        return true;
      });
    };
    EditorDialogs().inserts[ckGallery] = [&](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return RunGalleryInsertDialog(parent, c, [&](TfrmEditorGallery& d) {
        d.ChooseFiles = [&](const QString&, const QString&) { return pictures; };
        d.btnAddClick();
        d.chkThumb->setChecked(true);
        d.chkTitle->setChecked(true);
        return true;
      });
    };
  });
  // Declared before withRenderer, so withRenderer is destroyed first and clears the pointer before
  // renderer itself goes away.
  PictureRenderer renderer;
  RendererInstalled withRenderer(&renderer);
  // The fixture is built after both installs so the window sees the insert runners and the
  // renderer.
  test::EditorSiteFixture f("select.wss");
  const int before = f.page()->GetComponentCount();
  struct Step {
    const char* action;
    int kind, width, height;
  };
  // Each command must produce its kind at the default size listed here.
  const Step steps[] = {{"actInsertFrame", ckIFrame, 300, 200},
                        {"actInsertPPBuyNow", ckPaypal, 120, 50},
                        {"actInsertPublishFile", ckPublishFile, 150, 35},
                        {"actInsertGallery", ckGallery, 400, 325}};
  QStringList ids;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    // New components are appended, so the one just inserted sits at index count.
    const int count = f.page()->GetComponentCount();
    f.editor->action(s.action)->trigger();
    ASSERT_EQ(f.page()->GetComponentCount(), count + 1);
    TXMLWebComponent* c = f.page()->GetComponent(count);
    EXPECT_EQ(c->GetType(), s.kind);
    EXPECT_EQ(c->GetWidth(), s.width);
    EXPECT_EQ(c->GetHeight(), s.height);
    EXPECT_NE(f.doc->getElementById("CMP-" + c->GetId()), nullptr);
    ids << c->GetId();
  }
  TXMLWebComponent* frame = f.page()->FindComponent(ids[0]);
  EXPECT_EQ(frame->GetAttr("src"), CurrentSite->GetPage(1)->GetId());
  EXPECT_EQ(f.page()->FindComponent(ids[1])->GetAttr("pptype"), "0");
  EXPECT_EQ(f.page()->FindComponent(ids[2])->GetAttr("destination"), "4");

  // Double-click edits: the frame shows no scroll bars, the button a new price.
  EditorDialogs().editors[ckIFrame] = [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c,
                                         WItemComponent* item) {
    return RunFrameEditDialog(parent, page, c, item, [](TfrmEditorFrame& d) {
      d.cbbScrolling->setCurrentIndex(d.cbbScrolling->findText("no"));
      return true;
    });
  };
  EditorDialogs().editors[ckPaypal] = [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c,
                                         WItemComponent* item) {
    return RunPayPalEditDialog(parent, page, c, item, [](TfrmEditorPaypal& d) {
      EXPECT_EQ(d.edtPrice->text(), "4.50");
      d.edtPrice->setText("5.00");
      return true;
    });
  };
  // Each double-click edit should add exactly one undo step, two in all.
  const int undoBeforeEdits = f.undo()->Count();
  f.select({ids[0]});
  f.editor->DesignDoubleClick();
  EXPECT_EQ(frame->GetAttr("scroll"), "no");
  f.select({ids[1]});
  f.editor->DesignDoubleClick();
  EXPECT_EQ(f.page()->FindComponent(ids[1])->GetAttr("amount"), "5.00");
  EXPECT_EQ(f.undo()->Count(), undoBeforeEdits + 2);

  const QString out = test::makeTempDir("objexport");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
  const QString page = f.page()->GetName() + DefaultExt;
  const QString html = readText(out + page);
  // The frame shows the other page's file; the button posts its order form.
  EXPECT_TRUE(html.contains("<iframe")) << html.toStdString();
  EXPECT_TRUE(html.contains("src=\"" + CurrentSite->GetPage(1)->GetName() + DefaultExt + "\""));
  EXPECT_TRUE(html.contains("name=\"business\" value=\"seller@example.com\""));
  // The ampersand typed into the item name must reach the page escaped.
  EXPECT_TRUE(html.contains("name=\"item_name\" value=\"Tea &amp; cake\""));
  EXPECT_TRUE(html.contains("name=\"amount\" value=\"5.00\""));
  EXPECT_TRUE(html.contains("scrolling=\"no\"")) << html.toStdString();
  // Downloadable files go to DlSubDir. Gallery pictures and their tn_ thumbnails go to SubDir.
  EXPECT_TRUE(QFileInfo(out + DlSubDir + "/extra.gif").isFile());
  for (const char* name : {"red.gif", "green.gif", "blue.gif", "tn_red.gif", "tn_green.gif", "tn_blue.gif"})
    EXPECT_TRUE(QFileInfo(out + SubDir + "/" + name).isFile()) << name;
  EXPECT_TRUE(html.contains("src=\"" + SubDir + "/tn_red.gif\""));
  // Each thumbnail links to its full picture.
  for (const char* name : {"red.gif", "green.gif", "blue.gif"})
    EXPECT_TRUE(html.contains("href=\"" + SubDir + "/" + name + "\"")) << name;

  // Undo takes the edits and then the objects away one by one.
  for (int i = 0; i < 6; ++i) f.editor->actUndoExecute();
  // Six Undos cover the two edits and the four inserts, leaving the page as it began.
  EXPECT_EQ(f.page()->GetComponentCount(), before);

  // The browser check reads the folder exported before the Undos, so those Undos do not affect
  // what it loads.
  const QString result = test::chromiumCheck(out, page);
  ASSERT_FALSE(result.isEmpty()) << "chromium is not installed";
  // Every picture of the page loads: three thumbnails and the stock button.
  EXPECT_TRUE(result.startsWith("loaded ")) << result.toStdString();
  EXPECT_TRUE(result.contains(" broken 0 errors 0")) << result.toStdString();
  EXPECT_GE(result.section(' ', 1, 1).toInt(), 3) << result.toStdString();

}
