// What a user meets first in the editor window: commands that cannot act
// on the selection are disabled, the lock item and the status bar follow the
// selection, the object tree shows every selected object, the frame opens
// where it can be seen, preview and export say what went wrong, and undo of
// a shared object's deletion leaves every page as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/window/EditorDialogs.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/window/wMain.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "platform/IniFile.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"

using namespace tavolin;

namespace {

// select.wss (left, top, width, height, z): a 100,100 200x100 z0; c z1; b z2;
// lk z3 locked; g1 z4 and g2 z5 grouped; s z6; thin z7 (the topmost).
struct SelectSite : test::EditorSiteFixture {
  SelectSite() : EditorSiteFixture(QStringLiteral("select.wss")) {}
  test::ScopedEditorDialogs keepDialogs;
  bool on(const char* name) const { return editor->action(QString::fromLatin1(name))->isEnabled(); }
  QStringList treeSelection() const {
    QStringList ids;
    for (const QTreeWidgetItem* item : editor->objectTree()->selectedItems()) ids << item->text(0);
    ids.sort();
    return ids;
  }
  QString treeCurrent() const {
    const QTreeWidgetItem* item = editor->objectTree()->currentItem();
    return item ? item->text(0) : QString();
  }
};

// Draws what the editor asks for; text boxes as pictures are not needed here.
class Renderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

const QString kMoveHint = QStringLiteral("Use Arrow key to move or Shift + Arrow key to resize");

}  // namespace

// ---- commands that cannot act are disabled ---------------------------------------------

TEST(WindowFeedback, ArrangeCommandsAreEnabledOnlyWhereTheyAct) {
  struct Case {
    QStringList selected;
    bool align, alignDialog, size, front, back;
  };
  const Case cases[] = {
      {{}, false, false, false, false, false},
      {{"a"}, true, false, false, true, false},     // the bottom object
      {{"thin"}, true, false, false, false, true},  // the topmost object
      {{"g1"}, true, false, false, true, true},     // one of a group: its mate is not selected
      {{"a", "c"}, true, true, true, false, false},
  };
  SelectSite f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected.join(",").toStdString());
    f.select(c.selected);
    for (const char* name : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom"})
      EXPECT_EQ(f.on(name), c.align) << name;
    EXPECT_EQ(f.on("actAlignAll"), c.alignDialog);
    EXPECT_EQ(f.on("actSize"), c.size);
    EXPECT_EQ(f.on("ActMoveFront"), c.front);
    EXPECT_EQ(f.on("ActMoveAllFront"), c.front);
    EXPECT_EQ(f.on("ActMoveBack"), c.back);
    EXPECT_EQ(f.on("ActMoveAllBack"), c.back);
  }
  // A restack that makes the object the topmost disables raising it further.
  f.select({"a"});
  f.editor->action("ActMoveAllFront")->trigger();
  EXPECT_FALSE(f.on("ActMoveFront"));
  EXPECT_TRUE(f.on("ActMoveBack"));

  // Where it is enabled, the dialog runs and its choice is one undo step.
  int asked = 0;
  EditorDialogs().alignment = [&](QWidget*, int* h, int* v) {
    ++asked;
    *h = 1;
    *v = 0;
    return true;
  };
  f.undo()->Clear();
  f.select({"c", "a"});
  f.editor->action("actAlignAll")->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.page()->FindComponent("a")->GetLeft(), 200);
  EXPECT_EQ(f.undo()->Count(), 1);
}

// ---- the lock item, the status bar and the object tree ---------------------------------

TEST(WindowFeedback, LockItemFollowsTheSelectionAndCtrlLToggles) {
  SelectSite f;
  QAction* item = f.editor->EditLockItem();
  ASSERT_NE(item, nullptr);
  // Ctrl+L belongs to this item alone: a second window-wide owner would make
  // the key do nothing at all.
  int owners = 0;
  for (const QAction* a : f.editor->findChildren<QAction*>())
    if (a->shortcut() == QKeySequence(QStringLiteral("Ctrl+L")) &&
        a->shortcutContext() != Qt::WidgetShortcut)
      ++owners;
  EXPECT_EQ(owners, 1);

  f.select({});
  EXPECT_FALSE(item->isEnabled());
  EXPECT_EQ(item->text(), "&Lock");

  f.select({"lk"});
  EXPECT_TRUE(item->isEnabled());
  EXPECT_EQ(item->text(), "&Unlock");
  EXPECT_EQ(f.editor->StatusText(0), "Component Locked");
  item->trigger();  // Ctrl+L on a locked object unlocks it
  EXPECT_EQ(f.page()->FindComponent("lk")->GetLock(), 0);
  EXPECT_EQ(item->text(), "&Lock");
  EXPECT_EQ(f.editor->StatusText(0), kMoveHint);
  item->trigger();  // and again locks it
  EXPECT_EQ(f.page()->FindComponent("lk")->GetLock(), 1);
  EXPECT_EQ(item->text(), "&Unlock");
  EXPECT_EQ(f.editor->StatusText(0), "Component Locked");

  // Not every selected object locked: the item locks.
  f.select({"lk", "a"});
  EXPECT_EQ(item->text(), "&Lock");
  item->trigger();
  EXPECT_EQ(f.page()->FindComponent("a")->GetLock(), 1);
  EXPECT_EQ(item->text(), "&Unlock");

  // Deselecting leaves no hint behind.
  f.editor->ClearSelection();
  EXPECT_EQ(f.editor->StatusText(0), QString());
  EXPECT_FALSE(item->isEnabled());
}

TEST(WindowFeedback, ObjectTreeHighlightsEverySelectedObject) {
  SelectSite f;
  f.select({"a", "c"});
  EXPECT_EQ(f.treeSelection(), (QStringList{"a", "c"}));
  EXPECT_EQ(f.treeCurrent(), "c");
  // Shift-click in the view takes one out.
  f.editor->DesignMouseDown({210, 130}, Qt::LeftButton, Qt::ShiftModifier);
  f.editor->DesignMouseUp({210, 130});
  EXPECT_EQ(f.treeSelection(), QStringList{"a"});

  // Restacking re-sorts the tree; the selection stays shown.
  f.select({"b"});
  f.editor->action("ActMoveAllFront")->trigger();
  EXPECT_EQ(f.treeSelection(), QStringList{"b"});
  EXPECT_EQ(f.treeCurrent(), "b");
  EXPECT_EQ(f.editor->objectTree()->topLevelItem(0)->child(0)->text(0), "b");

  f.editor->ClearSelection();
  EXPECT_TRUE(f.treeSelection().isEmpty());

  // A click on a node selects its object alone, whatever was selected.
  f.select({"a", "c"});
  QTreeWidgetItem* root = f.editor->objectTree()->topLevelItem(0);
  QTreeWidgetItem* node = nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == "s") node = root->child(i);
  ASSERT_NE(node, nullptr);
  emit f.editor->objectTree()->itemClicked(node, 0);
  ASSERT_EQ(f.editor->Selection().size(), 1u);
  EXPECT_EQ(f.editor->Selection().front()->id, "s");
  EXPECT_EQ(f.treeSelection(), QStringList{"s"});

  // Ctrl-click on a node adds its object, as Shift-click does in the view.
  f.editor->resize(1000, 700);
  f.editor->show();
  for (QTabWidget* tabs : f.editor->findChildren<QTabWidget*>()) tabs->setCurrentIndex(1);
  QTreeWidget* tree = f.editor->objectTree();
  ASSERT_TRUE(test::waitFor([&] { return tree->isVisible(); }, test::kEventWaitMs));
  QTreeWidgetItem* a = nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == "a") a = root->child(i);
  ASSERT_NE(a, nullptr);
  const QPoint at = tree->visualItemRect(a).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), tree->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                  Qt::ControlModifier);
    QApplication::sendEvent(tree->viewport(), &e);
  }
  QStringList ids;
  for (const auto& r : f.editor->Selection()) ids << r->id;
  EXPECT_EQ(ids, (QStringList{"s", "a"}));
  EXPECT_EQ(f.treeSelection(), (QStringList{"a", "s"}));
}

// ---- Ctrl with the arrow keys ------------------------------------------------------------

TEST(WindowFeedback, CtrlArrowsMoveAndResizeLikeThePlainKeys) {
  SelectSite f;
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QRect expected;
  };
  const Case cases[] = {
      {Qt::Key_Right, Qt::ControlModifier, {201, 120, 50, 50}},
      {Qt::Key_Up, Qt::ControlModifier, {200, 119, 50, 50}},
      {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, {200, 120, 50, 51}},
  };
  const QByteArray before = f.page()->GetNode().toXml();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    f.select({"c"});
    EXPECT_TRUE(f.editor->DesignKeyDown(c.key, c.mods));
    f.editor->DesignKeyUp();
    const TXMLWebComponent* obj = f.page()->FindComponent("c");
    EXPECT_EQ(QRect(obj->GetLeft(), obj->GetTop(), obj->GetWidth(), obj->GetHeight()), c.expected);
    ASSERT_EQ(f.undo()->Count(), 1);
    f.editor->actUndoExecute();
    EXPECT_EQ(f.page()->GetNode().toXml(), before);
    f.undo()->Clear();
  }
}

// ---- the frame window's first showing ----------------------------------------------------

TEST(WindowFeedback, FrameOpensOnAVisibleScreen) {
  auto boxes = std::make_unique<RecordingMessageService>();
  auto old = setMessageService(std::move(boxes));
  InitPaths();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int left, top, width, height;
    QSize size;  // expected
  };
  const Case cases[] = {
      {-4000, -3000, 500, 400, {500, 400}},                   // bounds of a screen that went
      {area.right() + 50, 10, 500, 400, {500, 400}},          // right of every screen
      {20, 20, area.width() * 3, area.height() * 3, area.size()},  // larger than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    {
      IniFile ini(UserDataFolder + "Config.Dat");
      ini.WriteInteger("Editor", "FormLeft", c.left);
      ini.WriteInteger("Editor", "FormTop", c.top);
      ini.WriteInteger("Editor", "FormWidth", c.width);
      ini.WriteInteger("Editor", "FormHeight", c.height);
      ini.WriteBool("Editor", "FormState", false);
      ASSERT_TRUE(ini.UpdateFile());
    }
    TfrmMain frame;
    frame.showAsSettingsSay();
    EXPECT_FALSE(frame.isMaximized());
    // The title bar's corner lies on the screen.
    EXPECT_TRUE(area.contains(frame.pos() + QPoint(10, 10)))
        << frame.pos().x() << "," << frame.pos().y();
    EXPECT_EQ(frame.size(), c.size);
    frame.close();
  }
  // A first start maximises, with the editor window made before the frame
  // was shown (made later, it would make the platform build the window again).
  QFile::remove(UserDataFolder + "Config.Dat");
  TfrmMain frame;
  bool editorBeforeShow = false;
  struct ShowWatch : QObject {
    TfrmMain* frame;
    bool* seen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) *seen = frame->editor() != nullptr;
      return false;
    }
  } watch;
  watch.frame = &frame;
  watch.seen = &editorBeforeShow;
  frame.installEventFilter(&watch);
  frame.showAsSettingsSay();
  frame.removeEventFilter(&watch);
  EXPECT_TRUE(frame.isMaximized());
  EXPECT_TRUE(editorBeforeShow);
  frame.close();
  setMessageService(std::move(old));
}

// ---- preview without a browser -----------------------------------------------------------

namespace {

// PATH holds only a stand-in for the desktop's opener.
struct OpenerStandIn {
  OpenerStandIn() : path(qgetenv("PATH")), bin(test::makeTempDir("bin")) {
    qputenv("PATH", QFile::encodeName(bin));
  }
  ~OpenerStandIn() { qputenv("PATH", path); }
  // Writes its arguments to a file and ends with the code.
  QString install(int code) {
    const QString log = bin + "args.txt";
    QFile::remove(log);
    QFile f(bin + "xdg-open");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + QFile::encodeName(log) + "'\nexit " +
            QByteArray::number(code) + "\n");
    f.close();
    QFile::setPermissions(bin + "xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return log;
  }
  QByteArray path;
  QString bin;
};

QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(WindowFeedback, PreviewWithoutABrowserSaysWhereThePagesAre) {
  SelectSite f;
  OpenerStandIn opener;
  QAction* preview = f.editor->findChild<QAction*>("actFilePreview");
  ASSERT_NE(preview, nullptr);
  const QString page = QDir(PreviewFolder).absoluteFilePath("index.html");

  // No opener at all: said at once.
  preview->trigger();
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_TRUE(f.boxes->boxes[0].text.contains(QFileInfo(page).absolutePath()))
      << f.boxes->boxes[0].text.toStdString();
  EXPECT_TRUE(QFileInfo(page).isFile());

  // The opener finds no browser set up: said when it ends.
  f.boxes->boxes.clear();
  const QString log = opener.install(3);
  preview->trigger();
  ASSERT_TRUE(test::waitFor([&] { return !f.boxes->boxes.isEmpty(); }, test::kEventWaitMs));
  const QString text = f.boxes->boxes[0].text;
  EXPECT_TRUE(text.contains("no web browser is set up")) << text.toStdString();
  EXPECT_TRUE(text.contains(QFileInfo(page).absolutePath())) << text.toStdString();
  EXPECT_EQ(contentOf(log).trimmed(), QUrl::fromLocalFile(page).toString().toUtf8());
  // The pages stay for the user to open.
  EXPECT_TRUE(QFileInfo(page).isFile());

  // A browser took the page: nothing to say.
  f.boxes->boxes.clear();
  const QString ok = opener.install(0);
  preview->trigger();
  ASSERT_TRUE(test::waitFor([&] { return QFileInfo(ok).size() > 0; }, test::kEventWaitMs));
  test::waitFor([] { return false; }, 300);  // its end is handled
  EXPECT_TRUE(f.boxes->boxes.isEmpty());
}

// ---- export into a folder that cannot be written --------------------------------------------

TEST(WindowFeedback, ExportTellsEachFailureOnce) {
  SelectSite f;
  const QString pictures = test::makeTempDir("pics");
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(SavePng(image, pictures + "one.png"));
  ASSERT_TRUE(SavePng(image, pictures + "two.png"));
  for (const char* name : {"one.png", "two.png"})
    f.editor->InsertLibraryImage(10, 10, false, TwImageInfo{8, 8, pictures + name});
  // The pictures' folder cannot be made: a file has its name.
  const QString out = test::makeTempDir("out");
  QFile blocker(out + SubDir);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  QAction* exportAction = f.editor->findChild<QAction*>("actFileExport");
  ASSERT_NE(exportAction, nullptr);
  EditorDialogs().exportFolder = [&](QWidget*, const QString&, const QString&) { return out; };
  exportAction->trigger();
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  const QString report = f.boxes->boxes[0].text;
  const QString cause = "Cannot create folder " + out + SubDir;
  EXPECT_EQ(report.count(cause), 1) << report.toStdString();
}

// ---- undo of a shared object's deletion -------------------------------------------------------

TEST(WindowFeedback, UndoingTheDeletionOfASharedObjectRestoresEveryPage) {
  test::EditorSiteFixture f(QStringLiteral("shared.wss"));
  // The file's line breaks between elements are not the document's content.
  const auto elementsOnly = [](const QByteArray& xml) {
    return QString::fromUtf8(xml).replace(QRegularExpression(">\\s+<"), "><").toStdString();
  };
  const QByteArray loaded = CurrentSite->GetDocument().toXml();
  TXMLWebPage* other = CurrentSite->FindPageById("p2");
  ASSERT_NE(other, nullptr);
  f.select({"g_html1"});
  f.editor->actDeleteExecute();  // the warning is answered OK
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_EQ(CurrentSite->FindGlobalComponent("g_html1"), nullptr);
  EXPECT_EQ(other->FindComponent("g_html1"), nullptr);
  f.editor->actUndoExecute();
  f.editor->ClearSelection();
  // The other page shows it between the objects it was between, in its place.
  ASSERT_NE(other->FindComponent("g_html1"), nullptr);
  EXPECT_EQ(other->FindComponent("g_html1")->GetZOrder(), 1);
  EXPECT_EQ(other->FindComponent("over")->GetZOrder(), 2);
  EXPECT_EQ(elementsOnly(CurrentSite->GetDocument().toXml()), elementsOnly(loaded));
  // The shown page too, and its tree lists the object again.
  EXPECT_NE(f.doc->getElementById("g_html1"), nullptr);
}

// ---- art text in black --------------------------------------------------------------------------

TEST(WindowFeedback, BlackArtTextIsDrawnNotKeyedOut) {
  Renderer renderer;
  SetPublishRenderer(&renderer);
  {
    test::EditorSiteFixture f(QStringLiteral("shared.wss"));
    const TXMLWebComponent* art = f.page()->FindComponent("art1");
    ASSERT_NE(art, nullptr);
    const QString file = art->GetAttr("previewfile");
    ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    QImage img;
    ASSERT_TRUE(LoadPicture(file, &img));
    int black = 0, clear = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        black += qAlpha(p) == 255 && qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
        clear += qAlpha(p) == 0;
      }
    EXPECT_GT(black, 30);
    EXPECT_GT(clear, black);  // around the letters the picture stays transparent
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  }
  SetPublishRenderer(nullptr);
}
