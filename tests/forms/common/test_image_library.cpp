/*
 * Drives the picture library window through the editor: its folder tree and thumbnails drawn from
 * the resource folder, double clicks and drops that put a picture on the page as an object or as
 * the background with undo, and how the window is placed, kept under later dialogs, hidden, shown
 * again and rolled up. The fixture registers a library factory before the site editor is made.
 * openLibrary runs the editor's insert command and finds the window among the editor's children,
 * and showFolder selects a tree node and waits until no thumbnail is pending. The last test builds
 * its own resource folder and window without the editor.
 */
#include "editor/window/EditorDialogs.h"
#include "editor/commands/EditorLibrary.h"
#include "forms/common/wImageBrowser.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include "app/RegisterDialogs.h"
#include "forms/ModalAnswer.h"
#include "forms/SiteDialogTestUtil.h"
#include "forms/textbox/wTableNew.h"
#include "common/TestEnv.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwGlobal.h"

namespace tavolin {
namespace {

using test::EditorSiteFixture;

// Follows the path one name per level, starting at the top-level items; at each level the last
// child whose caption matches wins, a name with no match gives null, and an empty path gives null
// too.
QTreeWidgetItem* node(QTreeWidget* tree, const QStringList& path) {
  QTreeWidgetItem* found = nullptr;
  for (const QString& name : path) {
    QTreeWidgetItem* next = nullptr;
    const int n = found ? found->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
      QTreeWidgetItem* c = found ? found->child(i) : tree->topLevelItem(i);
      if (c->text(0) == name) next = c;
    }
    if (!next) return nullptr;
    found = next;
  }
  return found;
}

QStringList topFolders(QTreeWidget* tree) {
  QStringList out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) out << tree->topLevelItem(i)->text(0);
  return out;
}

// Creates the folders on the way, then saves a solid image whose format QImage::save takes from
// the file's suffix, so ".png" and ".bmp" give real files of those kinds.
void writePicture(const QString& path, QSize size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  ASSERT_TRUE(img.save(path));
}

struct LibraryTest : ::testing::Test {
  // Declared before f, so the factory is in place when the editor is made, which enables its
  // insert commands from the dialogs it finds then.
  test::ScopedEditorDialogs dialogs{[](TEditorDialogs& r) {
    r.imageLibrary = [](QWidget* parent, LibraryInsert insert) {
      return CreateImageLibraryWindow(parent, std::move(insert));
    };
  }};
  EditorSiteFixture f{"plain.wss"};

  // EXPECT rather than ASSERT because the helper returns a pointer; a missing action gives null,
  // which the callers assert on. Each call triggers the command, so a second call checks that the
  // same window comes back.
  TfrmBrowseImage* openLibrary() {
    QAction* a = f.editor->action("actInsertLibrary");
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    a->trigger();
    return f.editor->findChild<TfrmBrowseImage*>();
  }
  // False when the path is not in the tree; otherwise whatever waitFor reports about the pending
  // thumbnails reaching zero.
  bool showFolder(TfrmBrowseImage* w, const QStringList& path) {
    QTreeWidgetItem* n = node(w->tvBrowser, path);
    if (!n) return false;
    w->tvBrowser->setCurrentItem(n);
    return test::waitFor([w] { return w->ThumbnailsPending() == 0; });
  }
};

TEST_F(LibraryTest, LibraryBackgroundBecomesThePageBackgroundWithUndo) {
  QMenu* insert = f.editor->findChild<QMenu*>("mInsert");
  ASSERT_NE(insert, nullptr);
  bool listed = false;
  // The library command is looked for in Insert's submenus, not on Insert itself.
  for (QAction* a : insert->actions())
    if (a->menu() && a->menu()->actions().contains(f.editor->action("actInsertLibrary"))) listed = true;
  EXPECT_TRUE(listed);

  TfrmBrowseImage* w = openLibrary();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(topFolders(w->tvBrowser),
            QStringList({"Backgrounds", "Banners", "Bars", "Buttons", "PayPal", "Texture", "bullet"}));
  ASSERT_TRUE(showFolder(w, {"Backgrounds"}));
  ASSERT_GE(w->ListView->count(), 4);
  EXPECT_TRUE(w->IsBackgroundFolder());
  const QString picture = w->SelectedPicture();
  ASSERT_TRUE(picture.endsWith(".gif"));
  const QString before = f.page()->GetBodyAttr("bgimage");
  // A double click on the current thumbnail of a background folder sets both body attributes to
  // the picture's path and adds no object; one undo brings back the earlier bgimage.
  emit w->ListView->itemDoubleClicked(w->ListView->currentItem());
  EXPECT_EQ(f.page()->GetBodyAttr("bgimage"), picture);
  EXPECT_EQ(f.page()->GetBodyAttr("bgpreview"), picture);
  EXPECT_EQ(f.page()->GetComponentCount(), 2);
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(f.page()->GetBodyAttr("bgimage"), before);

  // Closing hides the window; the command shows the same one again.
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(openLibrary(), w);
  EXPECT_TRUE(w->isVisible());
}

TEST_F(LibraryTest, TheWindowOpensOverTheEditorWindow) {
  // The editor window away from the screen's corner.
  f.editor->setGeometry(100, 80, 600, 480);
  f.editor->show();
  TfrmBrowseImage* w = openLibrary();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible());
  const QRect editor = f.editor->geometry();
  const QRect library = w->geometry();
  // Centred over the editor, allowing two pixels either way.
  EXPECT_TRUE(editor.contains(library.center()))
      << library.x() << "," << library.y() << " over " << editor.x() << "," << editor.y();
  EXPECT_LE(std::abs(library.center().x() - editor.center().x()), 2);
  EXPECT_LE(std::abs(library.center().y() - editor.center().y()), 2);
  // Moved by the user, it stays there when shown again.
  w->move(120, 90);
  w->close();
  EXPECT_EQ(openLibrary(), w);
  EXPECT_EQ(w->pos(), QPoint(120, 90));
  f.editor->hide();
}

TEST_F(LibraryTest, LaterDialogsOpenAboveItAndEscapeHidesIt) {
  // The program's own dialogs, the library among them.
  test::ScopedEditorDialogs real{[](TEditorDialogs& r) { RegisterDialogs(r); }};
  f.editor->show();
  TfrmBrowseImage* w = openLibrary();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible());
  // A tool window the editor's window owns: kept above that window only,
  // never above every window (which hid the dialogs opened after it).
  EXPECT_EQ(w->windowType(), Qt::Tool);
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  ASSERT_NE(w->windowHandle(), nullptr);
  // Its transient parent is the editor's top-level window, which keeps it above that window alone.
  EXPECT_EQ(w->windowHandle()->transientParent(), f.editor->window()->windowHandle());

  // Insert > Table... with the library shown: the new-table dialog opens as
  // the modal window, nothing keeps itself above it.
  bool asked = false;
  // Runs while the new-table dialog is showing modally: no visible top-level window, the library
  // included, may carry the stays-on-top flag; rejecting the dialog must leave the page's object
  // count as it was.
  test::answerNextDialog<TfrmTableNew>([&](TfrmTableNew* d) {
    asked = true;
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) {
        EXPECT_FALSE(top->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << top->windowTitle().toStdString();
      }
    d->reject();
  });
  const int objects = f.page()->GetComponentCount();
  // The command's handler: the editor was made before the real dialogs came.
  f.editor->InsertByDialog(ckTable);
  EXPECT_TRUE(asked);
  EXPECT_EQ(f.page()->GetComponentCount(), objects);
  EXPECT_TRUE(w->isVisible());

  // Escape hides it, from its tree or its thumbnails; the command shows it again.
  QTest::keyClick(w->ListView, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(openLibrary(), w);
  ASSERT_TRUE(w->isVisible());
  QTest::keyClick(w->tvBrowser, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  // Other keys stay with the views.
  EXPECT_EQ(openLibrary(), w);
  // Arrow keys are handled by the list and leave the window shown.
  QTest::keyClick(w->ListView, Qt::Key_Right);
  EXPECT_TRUE(w->isVisible());
  w->close();
  f.editor->hide();
}

TEST_F(LibraryTest, ADoubleClickOnItsCaptionRollsItUpAndDown) {
  TfrmBrowseImage* w = openLibrary();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Caption, nullptr);
  // A set size to compare against: unrolling must give back exactly this height.
  w->resize(600, 400);
  const int full = w->height();
  EXPECT_FALSE(w->RolledUp());
  QTest::mouseDClick(w->Caption, Qt::LeftButton);
  EXPECT_TRUE(w->RolledUp());
  // Only the strip is left, and the window cannot be pulled open without it.
  EXPECT_LT(w->height(), 2 * w->Caption->sizeHint().height() + 30);
  EXPECT_FALSE(w->tvBrowser->isVisibleTo(w));
  EXPECT_EQ(w->minimumHeight(), w->maximumHeight());
  // Closed and shown again, it stays rolled up.
  w->close();
  EXPECT_EQ(openLibrary(), w);
  EXPECT_TRUE(w->RolledUp());
  QTest::mouseDClick(w->Caption, Qt::LeftButton);
  EXPECT_FALSE(w->RolledUp());
  EXPECT_EQ(w->height(), full);
  EXPECT_TRUE(w->tvBrowser->isVisible());
  EXPECT_LT(w->minimumHeight(), w->maximumHeight());
  // Other clicks, and double clicks elsewhere, leave it as it is.
  QTest::mouseClick(w->Caption, Qt::LeftButton);
  // A double click in the tree's viewport, well below the caption, must not toggle the roll.
  QTest::mouseDClick(w->tvBrowser->viewport(), Qt::LeftButton, {}, QPoint(5, 200));
  EXPECT_FALSE(w->RolledUp());
  EXPECT_EQ(w->height(), full);
  w->close();
}

TEST_F(LibraryTest, DraggedPicturesDropAsObjectsOrBackground) {
  TfrmBrowseImage* w = openLibrary();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(showFolder(w, {"Buttons"}));
  // The list view builds the drag data itself: a URL to the picture's file plus an "SMDD" payload
  // whose bytes differ between the Buttons and Backgrounds folders.
  std::unique_ptr<QMimeData> button(w->ListView->mimeData({w->ListView->currentItem()}));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->data("SMDD"), QByteArray("\x01\x00\x00", 3));
  ASSERT_EQ(button->urls().size(), 1);
  const int objects = f.page()->GetComponentCount();
  QDropEvent drop(QPointF(150, 120), Qt::CopyAction, button.get(), Qt::LeftButton, Qt::NoModifier);
  // Dropped on the design area, a button picture becomes one new, selected object with src set to
  // the dragged file, 120 by 32.
  EXPECT_TRUE(f.editor->DesignDragEvent(&drop));
  ASSERT_EQ(f.page()->GetComponentCount(), objects + 1);
  ASSERT_EQ(f.editor->Selection().size(), 1u);
  TXMLWebComponent* c = f.page()->FindComponent(f.editor->Selection().front()->id);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetAttr("src"), button->urls().first().toLocalFile());
  EXPECT_EQ(c->GetWidth(), 120);
  EXPECT_EQ(c->GetHeight(), 32);

  ASSERT_TRUE(showFolder(w, {"Backgrounds"}));
  std::unique_ptr<QMimeData> tile(w->ListView->mimeData({w->ListView->currentItem()}));
  EXPECT_EQ(tile->data("SMDD"), QByteArray("\x01\x01\x00", 3));
  // The background tile goes through DropLibraryPicture directly: it sets the page's bgimage and
  // adds no object.
  EXPECT_TRUE(DropLibraryPicture(f.editor.get(), tile.get(), QPoint(10, 10)));
  EXPECT_EQ(f.page()->GetBodyAttr("bgimage"), tile->urls().first().toLocalFile());
  EXPECT_EQ(f.page()->GetComponentCount(), objects + 1);

  // Plain files are no library drop.
  QMimeData plain;
  // The same file URLs, without the SMDD payload.
  plain.setUrls(tile->urls());
  EXPECT_FALSE(DropLibraryPicture(f.editor.get(), &plain, QPoint(10, 10)));
}

TEST_F(LibraryTest, FoldersListPicturesOnlyAndNoLinks) {
  // A resource folder of its own: pictures at two depths, a text file, a .png holding no picture,
  // and a folder and a file that are symbolic links to places outside it.
  const QString root = test::makeTempDir("resource");
  writePicture(root + "Art/a.png", QSize(50, 40));
  writePicture(root + "Art/Sub/b.bmp", QSize(400, 200));
  writePicture(root + "sidebars/side.png", QSize(30, 30));
  QFile notes(root + "Art/notes.txt");
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("not a picture");
  notes.close();
  QFile broken(root + "Art/broken.png");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("no picture inside");
  broken.close();
  const QString outside = test::makeTempDir("outside");
  writePicture(outside + "secret.png", QSize(10, 10));
  ASSERT_TRUE(QFile::link(outside.chopped(1), root + "Art/Linked"));
  ASSERT_TRUE(QFile::link(outside + "secret.png", root + "Art/secret.png"));
  // Set before the window is made, since its tree is already filled when the constructor returns.
  ResourceFolder = root;

  // Made with an insert callback that does nothing, so no editor is involved.
  TfrmBrowseImage w([](int, int, bool, const TwImageInfo&) {});
  EXPECT_EQ(topFolders(w.tvBrowser), QStringList({"Art", "sidebars"}));
  EXPECT_NE(node(w.tvBrowser, {"Art", "Sub"}), nullptr);
  EXPECT_EQ(node(w.tvBrowser, {"Art", "Linked"}), nullptr);
  // The parent shows its subfolder's pictures too; no text file, no links.
  QStringList names;
  for (const QString& p : TfrmBrowseImage::ListPictures(root + "Art/")) names << QFileInfo(p).fileName();
  // Pictures are picked by suffix, not content, so broken.png is listed; the linked secret.png and
  // notes.txt are not, and Sub's b.bmp comes before Art's own a.png.
  EXPECT_EQ(names, QStringList({"b.bmp", "a.png", "broken.png"}));

  ASSERT_TRUE(node(w.tvBrowser, {"Art"}));
  w.tvBrowser->setCurrentItem(node(w.tvBrowser, {"Art"}));
  ASSERT_TRUE(test::waitFor([&] { return w.ThumbnailsPending() == 0; }));
  // Art's three listed files give three thumbnails, one per file with the broken one included; Art
  // is not a background folder.
  EXPECT_EQ(w.ThumbArea(), QSize(100, 100));
  EXPECT_EQ(w.ThumbnailsMade(), 3);
  EXPECT_FALSE(w.IsBackgroundFolder());
  // Shown again: nothing reloads.
  w.ShowFolder(root + "Art/");
  EXPECT_EQ(w.ThumbnailsPending(), 0);

  w.tvBrowser->setCurrentItem(node(w.tvBrowser, {"sidebars"}));
  ASSERT_TRUE(test::waitFor([&] { return w.ThumbnailsPending() == 0; }));
  EXPECT_EQ(w.ThumbArea(), QSize(320, 72));
  const int made = w.ThumbnailsMade();
  // Back to Art: the broken file is tried again, the good ones are cached.
  w.tvBrowser->setCurrentItem(node(w.tvBrowser, {"Art"}));
  ASSERT_TRUE(test::waitFor([&] { return w.ThumbnailsPending() == 0; }));
  EXPECT_EQ(w.ThumbnailsMade(), made + 1);

  // Fits within 100 by 100 keeping the shape: 400x200 is scaled by a quarter to 100x50, while
  // 50x40 already fits and is not enlarged; a file with no picture gives a null image.
  const QImage thumb = TfrmBrowseImage::MakeThumbnail(root + "Art/Sub/b.bmp", 100, 100);
  EXPECT_EQ(thumb.size(), QSize(100, 50));
  EXPECT_EQ(TfrmBrowseImage::MakeThumbnail(root + "Art/a.png", 100, 100).size(), QSize(50, 40));
  EXPECT_TRUE(TfrmBrowseImage::MakeThumbnail(root + "Art/broken.png", 100, 100).isNull());
  // A bitmap whose rows end early is not decoded at the size it claims.
  QFile whole(root + "Art/Sub/b.bmp");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bmp = whole.readAll();
  QFile cut(root + "Art/cut.bmp");
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // Cutting off the last 64 bytes leaves the header's size claim standing while the pixel rows run
  // short.
  cut.write(bmp.left(bmp.size() - 64));
  cut.close();
  EXPECT_TRUE(TfrmBrowseImage::MakeThumbnail(root + "Art/cut.bmp", 100, 100).isNull());
}

}  // namespace
}  // namespace tavolin
