// The frame and editor windows: start-up and shut-down, the site file
// commands with the save-changes question, the page tree and the design
// view's document for a page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDockWidget>
#include <QImage>
#include <QUrl>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include <unistd.h>

#include "editor/EditorTestUtil.h"
#include "common/HostileReferences.h"
#include "common/TestEnv.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wHint.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/window/wEditMain.h"
#include "editor/window/wMain.h"
#include "model/cwMruManager.h"
#include "model/ViewOperations.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"

using namespace tavolin;

namespace {

// Answers file dialogs from a queue; counts how often it was asked.
class FakeFileDialogs : public FileDialogService {
 public:
  // Each call counts as one ask and hands out the front of the answers queue. An empty queue gives
  // an empty string, which the commands in this file treat as a cancelled dialog: "Open with the
  // dialog cancelled asks nothing".
  QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
    ++asked;
    return answers.isEmpty() ? QString() : answers.takeFirst();
  }
  // Also records the path the save dialog was opened at, so a test can check where the next dialog
  // starts; the backup test reads paths[1] after two backups.
  QString getSaveFileName(QWidget*, const QString&, const QString& path, const QString&,
                          const QString&) override {
    ++asked;
    paths << path;
    return answers.isEmpty() ? QString() : answers.takeFirst();
  }
  // One queue shared by open and save dialogs, taken in order, so a test queues exactly as many
  // names as the command will ask for.
  QStringList answers;
  QStringList paths;  // where each save dialog started
  // Counts open and save asks together; the template test compares it before and after a save to
  // prove the save asked for a name.
  int asked = 0;
};

// Installs the recording boxes and the fake dialogs for one test.
struct Doubles {
  // The recording box service is installed globally and the old one kept in oldBoxes for the
  // destructor. boxes and dialogs are raw pointers into objects now owned elsewhere (the installed
  // service and the shared dialog table), so they are valid only while this Doubles lives.
  Doubles() {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    oldBoxes = setMessageService(std::move(m));
    auto f = std::make_unique<FakeFileDialogs>();
    dialogs = f.get();
    // Ownership of the fake moves into the shared dialog table; dialogs keeps the only handle the
    // test uses to queue answers and read paths.
    EditorDialogs().files = std::move(f);
    // The hint after inserting HTML code is answered, never shown.
    EditorDialogs().hint = [this](QWidget*, const QString&) {
      // Counts the hints instead of showing them; returning false is the answer the editor
      // receives.
      ++hints;
      return false;
    };
  }
  ~Doubles() {
    // The destructor body runs before the members are destroyed, and members go in reverse order
    // of declaration, so keepDialogs is torn down first, then the recording service is already
    // swapped back out here.
    setMessageService(std::move(oldBoxes));
  }
  int hints = 0;
  RecordingMessageService* boxes;
  FakeFileDialogs* dialogs;
  std::unique_ptr<MessageService> oldBoxes;
  // Declared last but, like every member, constructed before the constructor body runs, so
  // whatever it takes hold of is the dialog table as it was before files and hint are replaced
  // above.
  test::ScopedEditorDialogs keepDialogs;
};

// An editor window on its own, with the program's folders and settings.
struct EditorFixture {
  // Order matters: paths and default settings are set, and the global RecentFiles replaced with a
  // fresh list, before the editor is built, so the new window sees this test's folders, settings
  // and an empty recent list.
  EditorFixture() {
    InitPaths();
    ResetSettingsToDefaults();
    RecentFiles = new TMRUManager(20);
    editor = std::make_unique<TfrmEditMain>();
  }
  // CloseSite runs while the editor and RecentFiles still exist; the list is deleted only after
  // the editor is gone, and the global is set to null so nothing later reaches the freed list.
  ~EditorFixture() {
    editor->CloseSite();
    editor.reset();
    delete RecentFiles;
    RecentFiles = nullptr;
  }
  // Names of the children of the page tree's first top-level item; a tree with no top-level item
  // gives an empty list through the loop's null check.
  QStringList pageNodes() const {
    QStringList out;
    QTreeWidgetItem* root = editor->pageTree()->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) out << root->child(i)->text(0);
    return out;
  }
  // Reads the global CurrentSite in page order; tests compare it with pageNodes to prove tree and
  // model agree.
  QStringList modelPages() const {
    QStringList out;
    for (int i = 0; i < CurrentSite->GetPageCount(); ++i) out << CurrentSite->GetPage(i)->GetName();
    return out;
  }
  std::unique_ptr<TfrmEditMain> editor;
};

// A copy of the fixture site in a fresh folder.
QString copyDemoSite() {
  // Each call makes a new folder, so two calls give two different site paths, which the
  // recent-files test asserts. Names are appended to dir directly, so it ends with a separator.
  const QString dir = test::makeTempDir("site");
  QDir().mkpath(dir + "demo.files");
  QFile::copy(test::fixturePath("editor/demo.wss"), dir + "demo.wss");
  QFile::copy(test::fixturePath("editor/demo.files/pic.png"), dir + "demo.files/pic.png");
  // The site file and its picture in the demo.files folder beside it are copied together; the
  // returned path is the site file.
  return dir + "demo.wss";
}

}  // namespace

TEST(FrameWindow, StartAndShutDownWriteSettingsAndListsAndRemoveTheWorkingFolder) {
  Doubles doubles;
  const QString site = copyDemoSite();
  QString workFolder;
  {
    // The frame is built with the site path and lives only in this block, so its destructor has
    // run before the checks below look at the settings files and the working folder.
    TfrmMain frame(site);
    // A first start, with no settings file: maximised.
    frame.showAsSettingsSay();
    EXPECT_TRUE(frame.isMaximized());
    ASSERT_NE(frame.editor(), nullptr);
    // Kept outside the block so that after shut-down the test can prove the folder was removed.
    workFolder = frame.editor()->workingFolder();
    EXPECT_TRUE(QFileInfo(workFolder).isDir());
    EXPECT_TRUE(workFolder.contains("/doc"));
    ASSERT_NE(CurrentSite, nullptr);
    EXPECT_EQ(CurrentSite->GetFileName(), QFileInfo(site).absoluteFilePath());
    // The title joins the site name taken from the file name, demo, with the current page, index.
    EXPECT_EQ(frame.windowTitle(), "Tavolin - [demo - index]");
    EXPECT_EQ(RecentFiles->GetItem(0), QFileInfo(site).absoluteFilePath());
    // The view is waited for before closing so shut-down happens with a fully loaded page.
    ASSERT_TRUE(test::waitForView(frame.editor()->designView()));
    EXPECT_TRUE(frame.close());
  }
  // Closing the frame released the open site as well.
  EXPECT_EQ(CurrentSite, nullptr);
  EXPECT_FALSE(QFileInfo::exists(workFolder));
  // What shut-down wrote: a maximised first start is stored as FormState "1" together with an 800
  // by 600 size; no Export section, since nothing was exported.
  IniFile ini(UserDataFolder + "Config.Dat");
  EXPECT_EQ(ini.ReadInteger("Editor", "FormWidth", -1), 800);
  EXPECT_EQ(ini.ReadInteger("Editor", "FormHeight", -1), 600);
  EXPECT_EQ(ini.ReadString("Editor", "FormState", ""), "1");
  EXPECT_TRUE(ini.ValueExists("Path", "OpenPath"));
  EXPECT_TRUE(ini.ValueExists("General", "RelPath"));
  EXPECT_FALSE(ini.SectionExists("Export"));
  QFile recent(UserDataFolder + "RecentFile.Dat");
  ASSERT_TRUE(recent.open(QIODevice::ReadOnly));
  // The recent list is one path per line with CRLF endings; it holds only the site opened at
  // start.
  EXPECT_EQ(QString::fromUtf8(recent.readAll()), QFileInfo(site).absoluteFilePath() + "\r\n");
  EXPECT_TRUE(QFileInfo::exists(UserDataFolder + "RecentUrl.Dat"));
  // The whole start and shut-down showed no box at all.
  EXPECT_TRUE(doubles.boxes->boxes.isEmpty());
}

// After a clean exit the private temporary folder holds the previews and
// nothing else: the working folder with the pictures the editor drew goes.
TEST(FrameWindow, OnlyThePreviewsStayAfterACleanExit) {
  Doubles doubles;
  const QString site = copyDemoSite();
  // TMPDIR is redirected to a fresh folder and restored at the end, so the private folder and what
  // is left in it can be listed exactly.
  const QByteArray oldTmp = qgetenv("TMPDIR");
  const QString tmp = test::makeTempDir("exit-tmp");
  qputenv("TMPDIR", QFile::encodeName(tmp));
  // The private folder the test expects: the temporary folder, then the program's prefix and the
  // user id, for example tmp/…-1000 for uid 1000.
  const QString own = QDir::cleanPath(tmp) + QStringLiteral("/Tavolin-") + QString::number(::getuid());
  QString workFolder;
  {
    TfrmMain frame(site);
    frame.showAsSettingsSay();
    ASSERT_NE(frame.editor(), nullptr);
    ASSERT_TRUE(test::waitForView(frame.editor()->designView()));
    workFolder = frame.editor()->workingFolder();
    // The working folder must lie inside that private folder, or the check of what is left after
    // exit would prove nothing.
    ASSERT_TRUE(workFolder.startsWith(own + "/"));
    // Something drawn into the working folder (by the program's drawing
    // pieces), and a preview of every page.
    RegisterPreviewBuilder();
    frame.editor()->actInsertRoundRectExecute();
    EXPECT_FALSE(QDir(workFolder).isEmpty());
    QString why;
    // Returns the path of the shown preview, empty on failure with the reason in why, which the
    // assertion prints.
    const QString shown = PreviewPages(CurrentSite, frame.editor()->CurrentPage(), true,
                                       frame.editor()->workingFolder(), &why);
    ASSERT_FALSE(shown.isEmpty()) << why.toStdString();
    EXPECT_TRUE(shown.startsWith(own + "/Preview/"));
    // The insert changed the site, so closing asks to save; No lets the frame close without
    // writing the site.
    doubles.boxes->answers = {IDNO};
    EXPECT_TRUE(frame.close());
  }
  // Hidden and system entries are listed too, so a leftover dot file would also fail the check
  // against {"Preview"}.
  const QStringList left =
      QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  EXPECT_EQ(left, QStringList{"Preview"});
  EXPECT_FALSE(QFileInfo::exists(workFolder));
  EXPECT_FALSE(QDir(own + "/Preview").isEmpty());
  // TMPDIR is put back and InitPaths is run again so the program's folders are worked out from the
  // restored environment for later tests.
  qputenv("TMPDIR", oldTmp);
  InitPaths();
}

// File > Recent Files as a user reaches it: with the keys from the menu bar
// (Alt+F, Down to the submenu, Right into it, Down, Return) and with the
// mouse (click File, rest on the submenu, click the entry). Each opens the
// site it names.
TEST(FrameWindow, RecentFilesOpenTheChosenSiteByKeyboardAndMouse) {
  Doubles doubles;
  const QString first = copyDemoSite();
  const QString second = copyDemoSite();
  ASSERT_NE(first, second);
  {
    // The list file is written before the frame is built, so the frame reads it at start and the
    // second site appears under the first.
    QFile list(UserDataFolder + "RecentFile.Dat");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write((second + "\r\n").toUtf8());
  }
  TfrmMain frame(first);
  frame.showAsSettingsSay();
  ASSERT_NE(frame.editor(), nullptr);
  ASSERT_TRUE(test::waitForView(frame.editor()->designView()));
  // The frame must be the active window for Alt+F and the arrow keys to reach its menu bar.
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame, test::kEventWaitMs));
  ASSERT_EQ(CurrentSite->GetFileName(), QFileInfo(first).absoluteFilePath());

  QMenuBar* bar = frame.editor()->menuBar();
  QMenu* file = nullptr;
  // The File menu is found by its text, mnemonic ampersand included.
  for (QAction* a : bar->actions())
    if (a->menu() && a->text() == "&File") file = a->menu();
  ASSERT_NE(file, nullptr);
  QMenu* recent = frame.editor()->recentMenu();
  // Entries are read from each action's data, the stored path, not from the visible text.
  const auto entries = [recent] {
    QStringList out;
    for (QAction* a : recent->actions()) out << a->data().toString();
    return out;
  };
  // The site opened at start is put on top, ahead of the entry already in the file.
  ASSERT_EQ(entries(), (QStringList{QFileInfo(first).absoluteFilePath(), second}));

  // By keyboard: the submenu is reached with Down and opened with Right.
  QTest::keyClick(&frame, Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, test::kEventWaitMs));
  // Down is pressed until the Recent Files item is active, at most 20 times so the loop ends even
  // if it never becomes active.
  for (int i = 0; i < 20 && file->activeAction() != recent->menuAction(); ++i) QTest::keyClick(file, Qt::Key_Down);
  ASSERT_EQ(file->activeAction(), recent->menuAction());
  QTest::keyClick(file, Qt::Key_Right);
  ASSERT_TRUE(QTest::qWaitFor([recent] { return recent->isVisible(); }, test::kEventWaitMs));
  // Right on a submenu item opens the submenu; the File menu staying visible shows the key did not
  // move on to the next menu of the bar.
  ASSERT_TRUE(file->isVisible());  // not gone on to the next menu
  QTest::keyClick(recent, Qt::Key_Down);
  ASSERT_NE(recent->activeAction(), nullptr);
  EXPECT_EQ(recent->activeAction()->data().toString(), second);
  QTest::keyClick(recent, Qt::Key_Return);
  // Opening happens through the event loop, so the test polls with qWaitFor until CurrentSite
  // names the chosen file or the wait times out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentSite && CurrentSite->GetFileName() == second; }, test::kEventWaitMs));
  EXPECT_FALSE(file->isVisible());
  // The chosen site moves to the top and the other one drops to second.
  EXPECT_EQ(entries(), (QStringList{second, QFileInfo(first).absoluteFilePath()}));
  // The title is the same as before since both copies are named demo.wss and open on index.
  EXPECT_EQ(frame.windowTitle(), "Tavolin - [demo - index]");

  // By mouse.
  QAction* fileItem = file->menuAction();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileItem).center());
  ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, test::kEventWaitMs));
  // Resting the mouse on the submenu item opens it without a click.
  QTest::mouseMove(file, file->actionGeometry(recent->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitFor([recent] { return recent->isVisible(); }, test::kEventWaitMs));
  // value(1) gives null rather than failing when the menu has fewer than two actions, so the
  // assertion below reports it.
  QAction* target = recent->actions().value(1);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(target->data().toString(), QFileInfo(first).absoluteFilePath());
  const QPoint at = recent->actionGeometry(target).center();
  // The mouse is moved onto the entry before the click so the entry is active when the press
  // arrives.
  QTest::mouseMove(recent, at);
  QTest::mouseClick(recent, Qt::LeftButton, {}, at);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return CurrentSite && CurrentSite->GetFileName() == QFileInfo(first).absoluteFilePath(); },
      test::kEventWaitMs));
  EXPECT_FALSE(recent->isVisible());
  EXPECT_TRUE(doubles.boxes->boxes.isEmpty());
  EXPECT_TRUE(frame.close());
}

TEST(FrameWindow, CancelInTheSaveQuestionKeepsTheProgramRunning) {
  Doubles doubles;
  // Without a site path the frame starts on a new untitled site.
  TfrmMain frame;
  frame.show();
  ASSERT_NE(CurrentSite, nullptr);
  CurrentSite->SetModified(true);
  // Cancel answers the save question, close returns false and the site stays open; No afterwards
  // lets the close go through.
  doubles.boxes->answers = {IDCANCEL};
  EXPECT_FALSE(frame.close());
  ASSERT_EQ(doubles.boxes->texts(), QStringList{"Save changes to untitled? "});
  EXPECT_NE(CurrentSite, nullptr);
  doubles.boxes->answers = {IDNO};
  EXPECT_TRUE(frame.close());
}

TEST(EditorWindow, SaveChangesQuestionTable) {
  // One row per combination of a changed site, a named site and the box answer. Example: {true,
  // false, IDYES, "", false, 1, false} is a changed untitled site, Yes, then a cancelled Save As:
  // one box, QuerySaveChanges returns false and the site stays changed. With "x" the dialog
  // answers fresh.wss instead and the site ends up saved.
  struct Case {
    bool changed;
    bool named;
    int answer;       // box answer
    QString dialog;   // Save As answer ("" cancels; "x" = a fresh file)
    bool result;
    int boxes;
    bool saved;       // the site is unchanged afterwards
  };
  const Case cases[] = {
      {false, false, IDYES, "", true, 0, false},   {false, true, IDYES, "", true, 0, false},
      {true, false, IDCANCEL, "", false, 1, false}, {true, true, IDCANCEL, "", false, 1, false},
      {true, false, IDNO, "", true, 1, false},      {true, true, IDNO, "", true, 1, false},
      {true, true, IDYES, "", true, 1, true},       {true, false, IDYES, "x", true, 1, true},
      {true, false, IDYES, "", false, 1, false},
  };
  for (const Case& c : cases) {
    // Names the row in any failure message.
    SCOPED_TRACE(QString("changed %1 named %2 answer %3 dialog '%4'")
                     .arg(c.changed).arg(c.named).arg(c.answer).arg(c.dialog).toStdString());
    // Fresh doubles and a fresh editor for each row, so boxes, answers and the site do not carry
    // over between rows.
    Doubles doubles;
    EditorFixture f;
    f.editor->NewSite();
    const QString dir = test::makeTempDir("query");
    if (c.named) {
      // A named site is saved as named.wss first, so the question names "named" rather than
      // "untitled".
      ASSERT_TRUE(f.editor->SaveSiteTo(dir + "named.wss"));
    }
    if (c.changed) CurrentSite->SetModified(true);
    doubles.boxes->answers = {c.answer};
    // Only whether dialog is empty matters; the Save As answer is always dir + "fresh.wss".
    if (!c.dialog.isEmpty()) doubles.dialogs->answers = {dir + "fresh.wss"};
    EXPECT_EQ(f.editor->QuerySaveChanges(), c.result);
    ASSERT_EQ(doubles.boxes->boxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(doubles.boxes->boxes[0].text,
                QString("Save changes to %1? ").arg(c.named ? "named" : "untitled"));
      // The low four bits of the flags hold the button set, so masking with 0xF compares just that
      // part against MB_YESNOCANCEL.
      EXPECT_EQ(doubles.boxes->boxes[0].flags & 0xF, unsigned(MB_YESNOCANCEL));
    }
    if (c.changed) {
      // saved is compared with the site no longer being changed, so a row with saved false and
      // changed true expects the change still pending.
      EXPECT_EQ(!CurrentSite->IsChanged(), c.saved);
    }
    if (!c.dialog.isEmpty()) {
      EXPECT_TRUE(QFileInfo::exists(dir + "fresh.wss"));
    }
  }
}

TEST(EditorWindow, AFailedSaveInTheQuestionKeepsTheSiteOpen) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  const QString dir = test::makeTempDir("fail");
  ASSERT_TRUE(f.editor->SaveSiteTo(dir + "s.wss"));
  CurrentSite->SetModified(true);
  // The folder is gone, so the save cannot write the file.
  QDir(dir).removeRecursively();
  doubles.boxes->answers = {IDYES};
  EXPECT_FALSE(f.editor->QuerySaveChanges());
  EXPECT_TRUE(CurrentSite->IsChanged());
  // At least two boxes: the question, then one or more saying why the save failed.
  EXPECT_GE(doubles.boxes->boxes.size(), 2);  // the question, then why the save failed
}

TEST(EditorWindow, OpenSaveAsAndTemplateCommands) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  EXPECT_EQ(f.editor->Caption(), "Untitled - index");
  // Open with the dialog cancelled asks nothing.
  f.editor->actFileLoadExecute();
  EXPECT_TRUE(doubles.boxes->boxes.isEmpty());
  const QString site = copyDemoSite();
  doubles.dialogs->answers = {site};
  f.editor->actFileLoadExecute();
  EXPECT_EQ(f.modelPages(), (QStringList{"index", "about", "contact"}));
  EXPECT_EQ(f.pageNodes(), f.modelPages());
  EXPECT_EQ(f.editor->Caption(), "demo - index");
  // OpenPath becomes the folder of the opened file with a trailing slash.
  EXPECT_EQ(OpenPath, QFileInfo(site).absolutePath() + "/");
  // Save As under a new name: recent list and caption follow.
  const QString other = test::makeTempDir("saveas") + "copy.wss";
  doubles.dialogs->answers = {other};
  f.editor->actFileSaveAsExecute();
  EXPECT_TRUE(QFileInfo::exists(other));
  EXPECT_EQ(f.editor->Caption(), "copy - index");
  // A Save As puts the new file on top of the recent list.
  EXPECT_EQ(RecentFiles->GetItem(0), other);
  // A template opens nameless: its first save asks for a name.
  doubles.dialogs->answers = {site};
  // Uses the opened demo site as the template; the new site takes its pages but has no file name
  // yet.
  f.editor->actFileTemplateExecute();
  EXPECT_EQ(CurrentSite->GetSiteName(), "New Site");
  EXPECT_EQ(f.editor->pageTree()->topLevelItem(0)->text(0), "New Site");
  EXPECT_EQ(f.editor->Caption(), "Untitled - index");
  // The ask count is taken just before Save, which must open exactly one save dialog because a
  // template's site has no name.
  const int asked = doubles.dialogs->asked;
  f.editor->actFileSaveExecute();
  EXPECT_EQ(doubles.dialogs->asked, asked + 1);
  // A file that is no site: the box, then a new site.
  const QString bad = test::makeTempDir("bad") + "bad.wss";
  QFile b(bad);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  // Content that is not a site file, written under a .wss name.
  b.write("<other/>");
  b.close();
  doubles.boxes->boxes.clear();
  doubles.boxes->answers = {IDNO};
  doubles.dialogs->answers = {bad};
  // Modified is cleared before the load.
  CurrentSite->SetModified(false);
  f.editor->actFileLoadExecute();
  // The box text is compared exactly, trailing spaces included; the site left after the failed
  // load is a new one with only index.
  EXPECT_TRUE(doubles.boxes->texts().contains("Invalid Tavolin File! Load Failed!  "));
  EXPECT_EQ(f.modelPages(), QStringList{"index"});
  EXPECT_EQ(CurrentSite->GetSiteName(), "New Site");
}

// A site file from someone else naming the user's private files: opening it
// says which files the program will not read, copy or publish; the site
// keeps them as named.
TEST(EditorWindow, OpeningASiteNamesTheFilesItWillNotRead) {
  Doubles doubles;
  EditorFixture f;
  // The helper builds the site bytes and the lists of references the checks below use.
  const test::HostileReferences refs = test::HostileReferences::make();
  const QString site = test::makeTempDir("hostile") + "site.wss";
  QFile file(site);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(refs.site);
  file.close();
  f.editor->OpenSite(site, false);
  // Exactly one box for the whole file: all the files it refuses are named together in that single
  // message.
  ASSERT_EQ(doubles.boxes->texts().size(), 1) << doubles.boxes->texts().join('\n').toStdString();
  const QString message = doubles.boxes->texts().first();
  EXPECT_TRUE(refs.unnamedIn(message).isEmpty()) << message.toStdString();
  EXPECT_FALSE(message.contains(refs.ownPhoto));
  ASSERT_TRUE(CurrentSite);
  // The refused references are still in the site's XML; refusing to read them does not rewrite
  // what the site names.
  const QByteArray xml = CurrentSite->GetDocument().toXml();
  for (const QString& r : refs.refused) EXPECT_TRUE(xml.contains(r.toUtf8())) << r.toStdString();
  // A site of the user's own opens without a word.
  doubles.boxes->boxes.clear();
  f.editor->CloseSite();
  f.editor->OpenSite(copyDemoSite(), false);
  EXPECT_TRUE(doubles.boxes->texts().isEmpty()) << doubles.boxes->texts().join('\n').toStdString();
}

TEST(EditorWindow, BackupLeavesTheOpenSiteAsItWas) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  CurrentSite->SetModified(true);
  // Caption, file name and the top recent entry are kept to prove a backup changes none of them.
  const QString before = f.editor->Caption();
  const QString file = CurrentSite->GetFileName();
  const QString recent = RecentFiles->GetItem(0);
  const QString backup = test::makeTempDir("backup") + "b.wss";
  doubles.dialogs->answers = {backup};
  f.editor->actFileSaveAsBackupExecute();
  EXPECT_TRUE(QFileInfo::exists(backup));
  // The dialog is not reset between uses: the next one starts at this file.
  f.editor->actFileSaveAsBackupExecute();
  ASSERT_EQ(doubles.dialogs->paths.size(), 2);
  EXPECT_EQ(doubles.dialogs->paths[1], backup);
  EXPECT_EQ(f.editor->Caption(), before);
  EXPECT_EQ(CurrentSite->GetFileName(), file);
  // The site counts as changed still: a backup is not a save of the open site.
  EXPECT_TRUE(CurrentSite->IsChanged());
  EXPECT_EQ(RecentFiles->GetItem(0), recent);
}

TEST(EditorWindow, RecentMenuKeepsPathsAsDataAndSkipsMissingFiles) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  // Ampersands in folder and file names would become mnemonics if used as menu text; reading data
  // checks the paths are kept whole.
  const QString dir = test::makeTempDir("R&D");
  const QString site = dir + "a&b.wss";
  QFile::copy(test::fixturePath("editor/demo.wss"), site);
  // Neither missing.wss nor notes.txt exists, so only the copied site is listed in the menu.
  RecentFiles->Add(dir + "missing.wss");
  RecentFiles->Add(dir + "notes.txt");
  RecentFiles->Add(site);
  f.editor->RebuildRecentMenu();
  const QList<QAction*> items = f.editor->recentMenu()->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->data().toString(), site);
  // Clicking a path whose file went away: the box, and the entry leaves the list.
  RecentFiles->Add(dir + "gone.wss");
  // Four entries before the click; the missing one is dropped, leaving 3: missing.wss, notes.txt
  // and the site.
  f.editor->RecentItemClick(dir + "gone.wss");
  EXPECT_EQ(doubles.boxes->texts(), QStringList{"File not exists!   "});
  EXPECT_EQ(RecentFiles->GetCount(), 3);
  // Clicking an entry opens it (the menu was rebuilt since).
  const QList<QAction*> now = f.editor->recentMenu()->actions();
  ASSERT_EQ(now.size(), 1);
  // The menu was rebuilt after the click, so its only action is the site's entry again.
  now[0]->trigger();
  EXPECT_EQ(CurrentSite->GetFileName(), site);
  // A network path is listed unchecked; unreachable, a click drops it.
  const QString share = "\\\\server\\share\\site.wss";
  RecentFiles->Add(share);
  f.editor->RebuildRecentMenu();
  QList<QAction*> listed = f.editor->recentMenu()->actions();
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[0]->data().toString(), share);
  doubles.boxes->boxes.clear();
  // Triggering it finds no file: the same box, the path leaves the recent list and the menu is
  // back to one entry.
  listed[0]->trigger();
  EXPECT_EQ(doubles.boxes->texts(), QStringList{"File not exists!   "});
  EXPECT_FALSE(RecentFiles->Items().contains(share));
  EXPECT_EQ(f.editor->recentMenu()->actions().size(), 1);
}

TEST(EditorWindow, PageTreeCommandsKeepTreeAndModelInStep) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  // Four adds give page2 to page5 after index; each new page becomes the current one, so page5 is
  // shown.
  for (int i = 0; i < 4; ++i) f.editor->actPageAddExecute();
  EXPECT_EQ(f.modelPages(), (QStringList{"index", "page2", "page3", "page4", "page5"}));
  EXPECT_EQ(f.pageNodes(), f.modelPages());
  EXPECT_EQ(f.editor->CurrentPage()->GetName(), "page5");
  EXPECT_TRUE(CurrentSite->GetModified());

  struct Removal {
    int position;
    bool confirm;
    QStringList after;
    QString shown;
  };
  // The first row is cancelled and changes nothing. Removing the first page shows the page that
  // took its place, page2; removing page3 from the middle shows page4, which moved into its slot;
  // removing page5, then last, shows page4, the new last page.
  const Removal removals[] = {
      {0, false, {"index", "page2", "page3", "page4", "page5"}, "index"},
      {0, true, {"page2", "page3", "page4", "page5"}, "page2"},     // first
      {1, true, {"page2", "page4", "page5"}, "page4"},              // middle
      {2, true, {"page2", "page4"}, "page4"},                       // last
  };
  for (const Removal& r : removals) {
    SCOPED_TRACE(r.position);
    f.editor->SelectPageNode(r.position);
    // OK confirms the removal question; Cancel keeps the page.
    doubles.boxes->answers = {r.confirm ? IDOK : IDCANCEL};
    f.editor->actPageRemoveExecute();
    EXPECT_EQ(f.modelPages(), r.after);
    EXPECT_EQ(f.pageNodes(), r.after);
    EXPECT_EQ(f.editor->CurrentPage()->GetName(), r.shown);
    // The site's current page index agrees with the shown page's place in the new order.
    EXPECT_EQ(CurrentSite->GetCurrentPage(), r.after.indexOf(r.shown));
  }
  // The last page can never go.
  f.editor->SelectPageNode(1);
  doubles.boxes->answers = {IDOK};
  f.editor->actPageRemoveExecute();
  f.editor->SelectPageNode(0);
  // actPageUpdate refreshes the enabled state; with one page left, Remove is disabled.
  f.editor->actPageUpdate();
  EXPECT_FALSE(f.editor->action("actPageRemove")->isEnabled());
  EXPECT_EQ(f.modelPages().size(), 1);
}

TEST(EditorWindow, SortAndMovePages) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  f.editor->actPageAddExecute();
  f.editor->actPageAddExecute();
  // "A" and "a" cannot both come from renaming (names clash without regard
  // to case); set them as an older file could hold them.
  const char* names[] = {"b", "A", "a"};
  // Names are written straight into the page attributes, so no rename check sees them; the tree is
  // rebuilt to show them.
  for (int i = 0; i < 3; ++i) CurrentSite->GetPage(i)->SetPageAttr("name", names[i]);
  f.editor->RebuildPageTree();
  EXPECT_EQ(f.modelPages(), (QStringList{"b", "A", "a"}));
  f.editor->SelectPageNode(0);  // "b"
  // The sort gives A, a, b, and the selection follows b to its new place at the end.
  f.editor->actSortPageExecute();
  EXPECT_EQ(f.modelPages(), (QStringList{"A", "a", "b"}));
  EXPECT_EQ(f.pageNodes(), f.modelPages());
  EXPECT_EQ(f.editor->pageTree()->currentItem()->text(0), "b");
  // Moving up from the top and down from the bottom does nothing.
  f.editor->SelectPageNode(0);
  f.editor->actPageUpExecute();
  EXPECT_EQ(f.modelPages(), (QStringList{"A", "a", "b"}));
  f.editor->actPageDownExecute();
  // Down from position 0 swaps A with a; the tree selection and the current page follow A.
  EXPECT_EQ(f.modelPages(), (QStringList{"a", "A", "b"}));
  EXPECT_EQ(f.pageNodes(), f.modelPages());
  EXPECT_EQ(f.editor->pageTree()->currentItem()->text(0), "A");
  EXPECT_EQ(f.editor->CurrentPage()->GetName(), "A");
  f.editor->SelectPageNode(2);
  // Position 2 is the bottom, so Down changes nothing.
  f.editor->actPageDownExecute();
  EXPECT_EQ(f.modelPages(), (QStringList{"a", "A", "b"}));
}

TEST(EditorWindow, RenamePageTable) {
  struct Case {
    QString text;
    QString expectName;
    QString box;  // start of the warning, empty for none
  };
  // A name equal to another page's ignoring case is refused, About against about, while the page's
  // own name in other letters, INDEX, is allowed. 236 x's are taken and 237 refused; 119 é are
  // only 119 characters but take two bytes each in UTF-8, 238 bytes, and are refused too, so the
  // limit counts bytes.
  const Case cases[] = {
      {"  home  ", "home", ""},
      {"", "index", ""},
      {"   ", "index", ""},
      {"About", "index", "The new page name you selected is already in use."},
      {"INDEX", "INDEX", ""},  // its own name in other letter case
      {"a/b", "index", "You can not use these character in page name :"},
      {"a:b", "index", "You can not use these character in page name :"},
      // The name is a file name: no folder names, and no longer than a file
      // system takes with the extension (".html") and a save's temporary suffix.
      {"..", "index", "A page can not be named \".\" or \"..\"."},
      {" . ", "index", "A page can not be named \".\" or \"..\"."},
      // Nor a hidden file, nor a name that breaks a line of a log.
      {".htaccess", "index", "A page name can not begin with \".\""},
      {"a\nb", "index", "A page name can not hold a line break"},
      {QString("a") + QChar(0x2028) + "b", "index", "A page name can not hold a line break"},
      {"caf\u00e9 (2)", "caf\u00e9 (2)", ""},
      {QString(300, 'x'), "index", "The page name is too long."},
      {QString(237, 'x'), "index", "The page name is too long."},
      {QString(236, 'x'), QString(236, 'x'), ""},
      {QString(119, QChar(0x00E9)), "index", "The page name is too long."},  // 238 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Doubles doubles;
    EditorFixture f;
    f.editor->NewSite();
    f.editor->actPageAddExecute();
    // A second page named about gives the clash rows something to clash with.
    f.editor->PageRenamed(1, "about");
    f.editor->SelectPageNode(0);
    // Modified is cleared so IsChanged afterwards reflects only this rename.
    CurrentSite->SetModified(false);
    f.editor->PageRenamed(0, c.text);
    EXPECT_EQ(CurrentSite->GetPage(0)->GetName(), c.expectName);
    EXPECT_EQ(f.pageNodes()[0], c.expectName);
    if (c.box.isEmpty()) {
      EXPECT_TRUE(doubles.boxes->boxes.isEmpty());
    } else {
      ASSERT_EQ(doubles.boxes->boxes.size(), 1);
      // Only the start is compared; the warning goes on after it.
      EXPECT_TRUE(doubles.boxes->boxes[0].text.startsWith(c.box));
    }
    // A rename that took effect makes closing ask to save it.
    EXPECT_EQ(CurrentSite->IsChanged(), c.expectName != "index");
    EXPECT_EQ(f.editor->Caption(), "Untitled - " + c.expectName);
    // A name taken can be exported.
    if (c.expectName != "index") {
      const QString out = test::makeTempDir("named");
      QString report;
      // The accepted name becomes a file name: out + name + ".html" must exist after the export.
      EXPECT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
      EXPECT_TRUE(QFileInfo(out + c.expectName + ".html").isFile());
    }
  }
}

// Reads the design document back from the browser and compares it with the
// mirror: one script collects every body child.
TEST(DesignViewPage, ShowPageBuildsTheDocumentAndTheBrowserShowsTheSame) {
  Doubles doubles;
  EditorFixture f;
  // The guide is on only while the site opens, so the document built now has it and later tests
  // start without it.
  ShowGuide = true;
  GuideWidth = 5;  // raised to 10
  f.editor->OpenSite(copyDemoSite(), false);
  ShowGuide = false;
  DesignDocument* doc = f.editor->designView()->document();
  const QList<DesignElement*> kids = doc->children();
  // Guide first, then the spacer, then two elements per object.
  ASSERT_EQ(kids.size(), 2 + 2 * 5);
  EXPECT_EQ(kids[0]->id(), "Guide");
  EXPECT_EQ(kids[0]->posWidth(), 10);
  EXPECT_EQ(kids[1]->kind(), DesignElementKind::Spacer);
  EXPECT_EQ(kids[1]->posTop(), 3000);
  DesignElement* text = doc->getElementById("text1");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->className(), "SBCOMPONENT");
  EXPECT_EQ(text->posLeft(), 40);
  EXPECT_EQ(text->posWidth(), 300);
  EXPECT_TRUE(text->innerHTML().contains("Welcome to Tavolin"));
  EXPECT_FALSE(text->styles().contains("borderStyle"));  // borderstyle 0
  // The outline's id is the object's id with the CMP- prefix, and its leader attribute names the
  // object.
  DesignElement* outline = doc->getElementById("CMP-text1");
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->className(), "COMPARTNER");
  EXPECT_EQ(outline->attribute("leader"), "text1");
  EXPECT_FALSE(outline->hasAttribute("locked"));
  // Only the image object's outline is marked locked.
  EXPECT_EQ(doc->getElementById("CMP-image1")->attribute("locked"), "true");
  DesignElement* shape = doc->getElementById("shape1");
  EXPECT_EQ(shape->style("borderStyle"), "solid");
  EXPECT_EQ(shape->style("borderWidth"), "3px");
  EXPECT_EQ(shape->style("backgroundColor"), "#FFCC00");
  EXPECT_EQ(shape->style("zIndex"), "1");
  EXPECT_EQ(doc->body().bgColor, "#FFFFEE");
  EXPECT_EQ(doc->body().backgroundRepeat, "no-repeat");
  EXPECT_EQ(doc->body().backgroundPositionX, "center");
  EXPECT_EQ(doc->body().backgroundPositionY, "bottom");
  // Object tree: the page name, then the objects from the top of the stack down.
  QTreeWidgetItem* root = f.editor->objectTree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "index");
  QStringList ids;
  for (int i = 0; i < root->childCount(); ++i) ids << root->child(i)->text(0);
  // embed1 first, as the topmost object.
  EXPECT_EQ(ids, (QStringList{"embed1", "html1", "image1", "shape1", "text1"}));

  DesignView* view = f.editor->designView();
  view->resize(800, 600);
  view->show();
  ASSERT_TRUE(test::waitForView(view));
  // One script returns every body child's position, size, z-index, border, attributes other than
  // style, text and image count, and appends one last entry with the body's bgcolor and the number
  // of style elements.
  const QString dump = test::evalInView(view, R"JS(
    JSON.stringify(Array.from(document.body.children).map(e => {
      const a = {};
      for (const at of e.attributes) if (at.name !== 'style') a[at.name] = at.value;
      const s = e.style;
      return {tag: e.tagName, left: s.left, top: s.top, width: s.width, height: s.height,
              z: s.zIndex, bw: s.borderWidth, bs: s.borderStyle, bc: s.borderColor,
              bg: s.backgroundColor, box: e.getBoundingClientRect().width, attrs: a,
              text: e.textContent, imgs: e.querySelectorAll('img').length};
    }).concat([{bodyBg: document.body.getAttribute('bgcolor'),
                sheets: document.querySelectorAll('style').length}]))
  )JS").toString();
  const QJsonArray got = QJsonDocument::fromJson(dump.toUtf8()).array();
  // One more than the mirror's children because of that last entry.
  ASSERT_EQ(got.size(), kids.size() + 1);
  for (int i = 0; i < kids.size(); ++i) {
    SCOPED_TRACE(kids[i]->id().toStdString());
    const QJsonObject o = got[i].toObject();
    const DesignElement* e = kids[i];
    EXPECT_EQ(o["tag"].toString(), e->tagName());
    // Each position and size must be the mirror's number followed by px.
    EXPECT_EQ(o["left"].toString(), QString("%1px").arg(e->posLeft()));
    EXPECT_EQ(o["top"].toString(), QString("%1px").arg(e->posTop()));
    EXPECT_EQ(o["width"].toString(), QString("%1px").arg(e->posWidth()));
    EXPECT_EQ(o["height"].toString(), QString("%1px").arg(e->posHeight()));
    EXPECT_EQ(o["z"].toString(), e->style("zIndex"));
    EXPECT_EQ(o["bw"].toString(), e->style("borderWidth"));
    EXPECT_EQ(o["bs"].toString(), e->style("borderStyle"));
    const QJsonObject attrs = o["attrs"].toObject();
    EXPECT_EQ(attrs["id"].toString(), e->id());
    EXPECT_EQ(attrs["class"].toString(), e->className());
    EXPECT_EQ(attrs["leader"].toString(), e->attribute("leader"));
    EXPECT_EQ(attrs.contains("locked"), e->hasAttribute("locked"));
    if (e->kind() == DesignElementKind::Content || e->kind() == DesignElementKind::Outline) {
      // border-box: the rendered box is the mirror's rectangle, borders included.
      EXPECT_EQ(o["box"].toDouble(), e->posWidth());
    }
  }
  // Looks an element up in the dump by its id attribute; an unknown id gives an empty object.
  const auto byId = [&](const QString& id) {
    for (const QJsonValue& v : got)
      if (v.toObject()["attrs"].toObject()["id"].toString() == id) return v.toObject();
    return QJsonObject();
  };
  EXPECT_EQ(byId("text1")["text"].toString().trimmed(), "Welcome to Tavolin");
  EXPECT_EQ(byId("image1")["imgs"].toInt(), 1);
  // The code object shows its own id as text, and the outline holds no text.
  EXPECT_EQ(byId("html1")["text"].toString(), "html1");
  EXPECT_EQ(byId("CMP-text1")["text"].toString(), "");
  EXPECT_EQ(got.last().toObject()["bodyBg"].toString(), "#FFFFEE");

  // Switching pages rewrites the body only.
  f.editor->SelectPageNode(1);
  EXPECT_EQ(f.editor->CurrentPage()->GetName(), "about");
  // With the guide now off, the about page has one leading element and one object's two elements:
  // 1 + 2.
  EXPECT_EQ(doc->children().size(), 1 + 2);
  EXPECT_EQ(doc->body().bgColor, "#EEFFEE");
  ASSERT_TRUE(test::waitForView(view));
  // The browser shows the same three children after the switch.
  EXPECT_EQ(test::evalInView(view, "document.body.children.length").toInt(), 3);
}

TEST(EditorWindow, RenamingAnObjectInTheTreeIsUndoable) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  DesignDocument* doc = f.editor->designView()->document();
  const auto nodes = [&] {
    QStringList ids;
    QTreeWidgetItem* root = f.editor->objectTree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) ids << root->child(i)->text(0);
    return ids;
  };
  EXPECT_FALSE(f.editor->action("actUndo")->isEnabled());
  // The blanks are trimmed, so the object becomes code.
  f.editor->ObjectRenamed("html1", " code ");
  EXPECT_NE(f.editor->CurrentPage()->FindComponent("code"), nullptr);
  // The node keeps its place in the tree; only its text changes.
  EXPECT_EQ(nodes(), (QStringList{"embed1", "code", "image1", "shape1", "text1"}));
  ASSERT_NE(doc->getElementById("code"), nullptr);
  EXPECT_EQ(doc->getElementById("html1"), nullptr);
  // The outline is renamed with its object and its leader follows.
  EXPECT_EQ(doc->getElementById("CMP-code")->attribute("leader"), "code");
  // A code object shows its id, so its content follows the rename.
  EXPECT_TRUE(doc->getElementById("code")->innerHTML().contains(">code<"));
  EXPECT_TRUE(f.editor->action("actUndo")->isEnabled());
  EXPECT_TRUE(CurrentSite->IsChanged());

  // Undo brings back html1 in the model, the tree and the document, and the site counts as
  // unchanged again.
  f.editor->actUndoExecute();
  EXPECT_NE(f.editor->CurrentPage()->FindComponent("html1"), nullptr);
  EXPECT_EQ(nodes(), (QStringList{"embed1", "html1", "image1", "shape1", "text1"}));
  ASSERT_NE(doc->getElementById("CMP-html1"), nullptr);
  EXPECT_EQ(doc->getElementById("CMP-html1")->attribute("leader"), "html1");
  EXPECT_FALSE(CurrentSite->IsChanged());
  // Redo makes it code again, which the refused rows below expect in the node list.
  f.editor->actRedoExecute();
  EXPECT_NE(doc->getElementById("code"), nullptr);

  struct Refused {
    QString text;
    int boxes;
  };
  // Blank names are refused silently; SHAPE1 clashes with shape1 ignoring case and text1 clashes
  // exactly, each with one box.
  const Refused refused[] = {{"", 0}, {"   ", 0}, {"SHAPE1", 1}, {"text1", 1}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.text.toStdString());
    doubles.boxes->boxes.clear();
    f.editor->ObjectRenamed("image1", r.text);
    EXPECT_NE(f.editor->CurrentPage()->FindComponent("image1"), nullptr);
    EXPECT_EQ(nodes(), (QStringList{"embed1", "code", "image1", "shape1", "text1"}));
    ASSERT_EQ(doubles.boxes->boxes.size(), r.boxes);
    if (r.boxes) {
      EXPECT_EQ(doubles.boxes->boxes[0].text,
                "The new component name you selected is already in use.\r\n"
                "Please try a different name.");
    }
  }
}

TEST(EditorWindow, DraggingAPageNodeMovesThePage) {
  struct Case {
    int from, to;
    QStringList after;
  };
  // Dropping onto a node above takes its place: d onto a gives d a b c. Dropping onto a node below
  // lands before it: a onto d gives b c a d. b onto c lands where b already is.
  const Case cases[] = {
      {3, 0, {"d", "a", "b", "c"}},  // onto a node above: takes its place
      {0, 3, {"b", "c", "a", "d"}},  // onto a node below: lands before it
      {2, 1, {"a", "c", "b", "d"}},
      {1, 2, {"a", "b", "c", "d"}},  // right before its own place already
  };
  const QStringList start = {"a", "b", "c", "d"};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 onto %2").arg(c.from).arg(c.to).toStdString());
    Doubles doubles;
    EditorFixture f;
    f.editor->NewSite();
    // Three adds give four pages, renamed a, b, c, d.
    for (int i = 0; i < 3; ++i) f.editor->actPageAddExecute();
    for (int i = 0; i < 4; ++i) f.editor->PageRenamed(i, start[i]);
    const QStringList& expect = c.after;
    // The drag starts by selecting the node, which shows its page.
    f.editor->SelectPageNode(c.from);
    TXMLWebPage* dragged = f.editor->CurrentPage();
    // Modified is cleared before the drop; every row expects it set afterwards, the row that keeps
    // the order too.
    CurrentSite->SetModified(false);
    f.editor->PageDropped(c.from, c.to);
    EXPECT_EQ(f.modelPages(), expect);
    EXPECT_EQ(f.pageNodes(), expect);
    // The dragged page stays shown, and the site's current index follows its new place.
    EXPECT_EQ(f.editor->CurrentPage(), dragged);
    const int at = expect.indexOf(dragged->GetName());
    EXPECT_EQ(CurrentSite->GetCurrentPage(), at);
    EXPECT_EQ(f.editor->pageTree()->currentItem()->text(0), dragged->GetName());
    EXPECT_TRUE(CurrentSite->GetModified());
  }
}

TEST(EditorWindow, DraggingAnObjectNodeRestacksWithUndo) {
  struct Case {
    int from, to;
    QStringList after;  // node order, topmost first
  };
  // Node order, topmost first: embed1 is on top with z-index 4 and text1 at the bottom with 0.
  const QStringList start = {"embed1", "html1", "image1", "shape1", "text1"};
  const Case cases[] = {
      {4, 0, {"text1", "embed1", "html1", "image1", "shape1"}},  // bottom onto top
      {0, 2, {"html1", "embed1", "image1", "shape1", "text1"}},  // down, above the target
      {3, 1, {"embed1", "shape1", "html1", "image1", "text1"}},
      {0, 1, start},  // onto the node right below: nothing to do
  };
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  DesignDocument* doc = f.editor->designView()->document();
  const auto nodes = [&] {
    QStringList ids;
    QTreeWidgetItem* root = f.editor->objectTree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) ids << root->child(i)->text(0);
    return ids;
  };
  // Builds the stacking order from the model: for each z from the highest down it collects the
  // component with that z, giving the same topmost-first order as the tree.
  const auto stack = [&] {
    QStringList ids;
    for (int z = f.editor->CurrentPage()->GetComponentCount() - 1; z >= 0; --z)
      for (int i = 0; i < f.editor->CurrentPage()->GetComponentCount(); ++i) {
        TXMLWebComponent* c = f.editor->CurrentPage()->GetComponent(i);
        if (c->GetZOrder() == z) ids << c->GetId();
      }
    return ids;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 onto %2").arg(c.from).arg(c.to).toStdString());
    // Each row must start from the start order; the undo at the end of each moving row restores
    // it.
    ASSERT_EQ(nodes(), start);
    // Undo should be enabled only when the drop changed the order.
    const bool moves = c.after != start;
    f.editor->ObjectDropped(c.from, c.to);
    EXPECT_EQ(stack(), c.after);
    EXPECT_EQ(nodes(), c.after);
    for (int i = 0; i < c.after.size(); ++i) {
      // z-index counts down from the top: for five objects, after[0] gets "4" and after[4] gets
      // "0", on both the content and the outline element.
      const QString z = QString::number(c.after.size() - 1 - i);
      EXPECT_EQ(doc->getElementById(c.after[i])->style("zIndex"), z);
      EXPECT_EQ(doc->getElementById("CMP-" + c.after[i])->style("zIndex"), z);
    }
    EXPECT_EQ(f.editor->action("actUndo")->isEnabled(), moves);
    if (moves) {
      f.editor->actUndoExecute();
      EXPECT_EQ(stack(), start);
      EXPECT_EQ(nodes(), start);
      EXPECT_EQ(doc->getElementById("embed1")->style("zIndex"), "4");
      EXPECT_FALSE(CurrentSite->IsChanged());
    }
  }
}

TEST(EditorWindow, RenamingAnObjectToItsOwnIdWithBlanksShowsTheIdAgain) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  QTreeWidgetItem* node = f.editor->objectTree()->topLevelItem(0)->child(1);
  ASSERT_EQ(node->text(0), "html1");
  f.editor->objectTree()->setCurrentItem(node);
  // Starts editing the node; setting its text below stands for the edit's end.
  f.editor->actLayerRenameExecute();
  node->setText(0, "  html1 ");  // what the edit ends with
  // The same id with blanks is no rename: the node shows the id again, nothing goes on the undo
  // list and no box shows.
  EXPECT_EQ(node->text(0), "html1");
  EXPECT_NE(f.editor->CurrentPage()->FindComponent("html1"), nullptr);
  EXPECT_FALSE(f.editor->action("actUndo")->isEnabled());
  EXPECT_TRUE(doubles.boxes->boxes.isEmpty());
}

TEST(EditorWindow, ChoosingAnObjectNodeSelectsAndScrollsToItsObject) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  DesignDocument* doc = f.editor->designView()->document();
  // Pending operations are drained first, so the read below holds only what choosing the node
  // caused.
  doc->takePendingOperations();
  QTreeWidgetItem* root = f.editor->objectTree()->topLevelItem(0);
  f.editor->objectTree()->setCurrentItem(root->child(3));  // shape1
  EXPECT_EQ(doc->getElementById("CMP-shape1")->attribute("selstate"), "true");
  const QJsonArray ops = doc->takePendingOperations();
  ASSERT_FALSE(ops.isEmpty());
  // The last operation is a scroll to the outline's key with false as its third item.
  const QJsonArray last = ops.last().toArray();
  EXPECT_EQ(last[0].toString(), "scroll");
  EXPECT_EQ(last[1].toString(), doc->getElementById("CMP-shape1")->key());
  EXPECT_FALSE(last[2].toBool());  // aligned to the bottom of the view
  // Clicking the node again after the selection went elsewhere selects it again.
  f.editor->ClearSelection();
  emit f.editor->objectTree()->itemClicked(root->child(3), 0);
  EXPECT_EQ(doc->getElementById("CMP-shape1")->attribute("selstate"), "true");
}

TEST(EditorWindow, PublishingKeepsThePageShownAndRenamesItsNodes) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  // contact, at position 2, is shown while publishing.
  f.editor->SelectPageNode(2);
  TXMLWebPage* shown = f.editor->CurrentPage();
  struct Case {
    bool published;
    bool modified;  // the renamed pages are an edit of the user's: they wait for a save
    const char* first;
    const char* third;
  };
  // The dialog renames pages 0 and 2 in the model. When it reports no publication, the modified
  // flag stays clear and the selected node still reads contact; when it reports one, the site
  // counts as modified and the node shows the new name.
  for (const Case c : {Case{false, false, "home", "mail"}, Case{true, true, "start", "post"}}) {
    SCOPED_TRACE(c.published);
    CurrentSite->SetModified(false);
    EditorDialogs().publish = [&](QWidget*) {
      CurrentSite->GetPage(0)->SetName(c.first);
      CurrentSite->GetPage(2)->SetName(c.third);
      return c.published;
    };
    f.editor->actFilePublishExecute();
    EXPECT_EQ(CurrentSite->GetModified(), c.modified);
    EXPECT_EQ(f.editor->CurrentPage(), shown);
    EXPECT_EQ(f.editor->pageTree()->currentItem()->text(0), c.published ? c.third : "contact");
  }
  // The hook is cleared before the tree and caption are read: start and post from the second row.
  EditorDialogs().publish = nullptr;
  EXPECT_EQ(f.pageNodes(), (QStringList{"start", "about", "post"}));
  EXPECT_EQ(f.editor->objectTree()->topLevelItem(0)->text(0), "post");
  EXPECT_EQ(f.editor->Caption(), "demo - post");
}

// Publishing a saved site keeps what the place received with the site at
// once, so Exit asks nothing; with edits of the user's unsaved the record
// waits beside the site file for the next save, so the question is only
// about the edits; a site file another program changed since is not
// written over without asking.
TEST(EditorWindow, APublicationIsSavedWithASavedSiteAndExitAsksOnlyAboutEdits) {
  Doubles doubles;
  EditorFixture f;
  const QString file = copyDemoSite();
  f.editor->OpenSite(file, false);
  ASSERT_FALSE(CurrentSite->IsChanged());
  const QString folder = test::makeTempDir("pub");
  // What the publishing dialog does for a folder.
  EditorDialogs().publish = [&](QWidget*) {
    TSitePublishInfo job;
    job.OutputFolder = folder;
    job.Place = FolderPlace(folder);
    job.Mode = pmChangedOnly;
    PublishSite(CurrentSite, &job, true);
    MarkSitePublished(CurrentSite, &job);
    return true;
  };
  // Loads the site file again from disk and counts the files it records for the folder, proving
  // the record was written into the file.
  const auto recordOnDisk = [&] {
    TXMLWebSite onDisk;
    EXPECT_EQ(onDisk.LoadFromFile(file), 1);
    return ReadPlaceFiles(&onDisk, FolderPlace(folder)).Count();
  };
  f.editor->actFilePublishExecute();
  // A saved site stays unchanged after publishing, the record already in its file, so
  // QuerySaveChanges asks nothing.
  EXPECT_FALSE(CurrentSite->IsChanged());
  EXPECT_GT(recordOnDisk(), 0);
  doubles.boxes->boxes.clear();
  EXPECT_TRUE(f.editor->QuerySaveChanges());
  EXPECT_TRUE(doubles.boxes->texts().isEmpty()) << doubles.boxes->texts().join('\n').toStdString();

  // An edit unsaved: the publication's record waits with it.
  QDir(folder).removeRecursively();
  CurrentSite->SetModified(true);
  f.editor->actFilePublishExecute();
  // With an edit unsaved, the record waits in a journal beside the site file.
  EXPECT_TRUE(CurrentSite->GetPublicationsUnsaved());
  EXPECT_TRUE(QFileInfo::exists(PublicationJournalPath(file)));
  doubles.boxes->answers = {IDCANCEL};
  EXPECT_FALSE(f.editor->QuerySaveChanges());
  ASSERT_EQ(doubles.boxes->boxes.size(), 1);
  // The question names the site only; the journal already holds the publication.
  EXPECT_EQ(doubles.boxes->boxes[0].text, "Save changes to demo? ");
  doubles.boxes->answers = {IDYES};
  EXPECT_TRUE(f.editor->QuerySaveChanges());
  EXPECT_FALSE(CurrentSite->IsChanged());
  EXPECT_FALSE(CurrentSite->GetPublicationsUnsaved());
  EXPECT_FALSE(QFileInfo::exists(PublicationJournalPath(file)));  // the save holds it
  EXPECT_GT(recordOnDisk(), 0);

  // Another program wrote the site file since: the publication asks before
  // writing over it, and No keeps the record in the window, unsaved.
  {
    QFile other(file);
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("\n<!-- another program -->\n");
  }
  const QByteArray theirs = [&] {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }();
  QDir(folder).removeRecursively();
  doubles.boxes->boxes.clear();
  doubles.boxes->answers = {IDNO};
  f.editor->actFilePublishExecute();
  // One box asks before writing over the file; No leaves their bytes as they were and the record
  // unsaved in the window.
  ASSERT_EQ(doubles.boxes->boxes.size(), 1);
  EXPECT_TRUE(CurrentSite->IsChanged());
  EXPECT_TRUE(CurrentSite->GetPublicationsUnsaved());
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), theirs);

  // A site never saved keeps its record in memory only: the question says so.
  f.editor->NewSite();
  QDir(folder).removeRecursively();
  f.editor->actFilePublishExecute();
  doubles.boxes->boxes.clear();
  doubles.boxes->answers = {IDCANCEL};
  EXPECT_FALSE(f.editor->QuerySaveChanges());
  EXPECT_EQ(doubles.boxes->texts(),
            QStringList{"Save changes to untitled? \r\n\r\nThe publications since the last save are unsaved too: "
                        "without them the next publication of changed files only sends again what was published "
                        "since."});
  EditorDialogs().publish = nullptr;
}

// The tree commands share keys (F2 in both trees): each acts in its own tree.
TEST(EditorWindow, TreeShortcutsActInTheirOwnTree) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  f.editor->actPageAddExecute();
  f.editor->show();
  f.editor->activateWindow();
  // Shortcuts reach a window only when it is active, so the test waits for that and for the tree's
  // focus.
  ASSERT_TRUE(test::waitFor([&] { return f.editor->isActiveWindow(); }, test::kEventWaitMs));
  QTreeWidget* tree = f.editor->pageTree();
  tree->setFocus();
  ASSERT_TRUE(test::waitFor([&] { return tree->hasFocus(); }, test::kEventWaitMs));
  // Press and release go straight to the tree, as typed keys would while it has focus.
  const auto press = [&](int key, Qt::KeyboardModifiers mods) {
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(tree, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(tree, &up);
  };
  // Ctrl+U moves the page up.
  press(Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(f.modelPages(), (QStringList{"page2", "index"}));
  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(f.modelPages(), (QStringList{"index", "page2"}));
  // F2 starts editing a page node: the focused line edit lies inside the page tree.
  press(Qt::Key_F2, Qt::NoModifier);
  // The node's editor has the focus now.
  QWidget* editor = QApplication::focusWidget();
  EXPECT_TRUE(qobject_cast<QLineEdit*>(editor) && tree->isAncestorOf(editor));
}

TEST(EditorWindow, SiteContentsPanelIsPlacedAsTheSettingsSayAndRemembered) {
  struct Case {
    bool lastDock, floating;
    int left, top;
  };
  // -1 for left and top means a panel never placed; the last row floats without a stored place.
  const Case cases[] = {
      {false, false, -1, -1}, {true, false, -1, -1}, {false, true, 120, 80}, {true, true, 30, 40},
      {false, true, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("left dock %1 floating %2").arg(c.lastDock).arg(c.floating).toStdString());
    Doubles doubles;
    EditorFixture f;
    LastDock = c.lastDock;
    PanelFloat = c.floating;
    PanelLeft = c.left;
    PanelTop = c.top;
    // The window geometry is set before placing the panel, since a never-placed panel is placed
    // from it: 10 + 900 - 240 - 50 = 620 across, 20 + 100 = 120 down.
    f.editor->setGeometry(10, 20, 900, 700);
    f.editor->PlaceDockPanel();
    f.editor->show();
    f.editor->NewSite();
    QDockWidget* dock = f.editor->dockPanel();
    EXPECT_EQ(dock->isFloating(), c.floating);
    // Never placed: 50 pixels in from the window's right edge, 100 down.
    const QPoint at = c.left == -1 ? QPoint(10 + 900 - 240 - 50, 20 + 100) : QPoint(c.left, c.top);
    if (c.floating) {
      EXPECT_EQ(dock->pos(), at);
    }
    // Only the floating panel has a close button.
    EXPECT_EQ(dock->features().testFlag(QDockWidget::DockWidgetClosable), c.floating);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(ShowContent);
    // Closing keeps the panel's state for the settings file.
    LastDock = !c.lastDock;
    PanelFloat = !c.floating;
    f.editor->FormClose();
    EXPECT_EQ(LastDock, c.lastDock);
    EXPECT_EQ(PanelFloat, c.floating);
    if (c.floating) {
      EXPECT_EQ(QPoint(PanelLeft, PanelTop), at);
    }
    // Docking and undocking keep it shown.
    dock->setFloating(!c.floating);
    dock->setFloating(c.floating);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(ShowContent);
    EXPECT_TRUE(f.editor->action("actViewContent")->isChecked());
    // Settings go back to defaults so the next row starts clean.
    ResetSettingsToDefaults();
  }
}

TEST(EditorWindow, PageMenuListsThePagesAndChecksTheCurrentOne) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  f.editor->SelectPageNode(1);
  QMenu* menu = nullptr;
  for (QAction* a : f.editor->menuBar()->actions())
    if (a->text() == "&Page") menu = a->menu();
  ASSERT_NE(menu, nullptr);
  // Emitting aboutToShow fills the page entries; they sit between the first and second separators.
  emit menu->aboutToShow();
  QStringList pages, checked;
  bool inside = false;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      if (inside) break;
      inside = true;
      continue;
    }
    if (!inside) continue;
    pages << a->text();
    if (a->isChecked()) checked << a->text();
  }
  EXPECT_EQ(pages, (QStringList{"index", "about", "contact"}));
  EXPECT_EQ(checked, QStringList{"about"});
  // Triggering the contact entry shows that page.
  for (QAction* a : menu->actions())
    if (a->text() == "contact") a->trigger();
  EXPECT_EQ(f.editor->CurrentPage()->GetName(), "contact");
}

TEST(EditorWindow, AFileOfTheOlderFormatIsOfferedForImport) {
  Doubles doubles;
  EditorFixture f;
  const QString old = test::makeTempDir("old") + "page.tvl";
  QFile file(old);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<?xml version=\"1.0\"?><document/>");
  file.close();
  doubles.boxes->answers = {IDCANCEL};
  // The old-format file comes as a start argument; Cancel is queued for the import question.
  f.editor->FormShow(old);
  ASSERT_EQ(doubles.boxes->boxes.size(), 1);
  EXPECT_EQ(doubles.boxes->boxes[0].text,
            "This is an old version Tavolin file, \r\nimport it to current site now? ");
  EXPECT_EQ(doubles.boxes->boxes[0].flags, unsigned(MB_OKCANCEL | MB_ICONQUESTION));
  // Cancel leaves the new empty site.
  ASSERT_NE(CurrentSite, nullptr);
  EXPECT_EQ(CurrentSite->GetSiteName(), "New Site");
  EXPECT_EQ(f.modelPages(), QStringList{"index"});
  // Nothing was opened, so the recent list stays empty.
  EXPECT_EQ(RecentFiles->GetCount(), 0);
}

// Opening another site while this one changed: the question comes after the
// file was chosen, and Cancel keeps everything as it was.
TEST(EditorWindow, CancelWhenOpeningAnotherSiteKeepsTheOpenOne) {
  // Both routes, the Open command and a recent entry, must ask after the file was chosen.
  for (const bool viaRecent : {false, true}) {
    SCOPED_TRACE(viaRecent ? "recent menu" : "Open");
    Doubles doubles;
    EditorFixture f;
    f.editor->NewSite();
    // Adding a page changes the site, so opening another one asks to save.
    f.editor->actPageAddExecute();
    const QString site = copyDemoSite();
    RecentFiles->Add(site);
    const QStringList recentBefore = RecentFiles->Items();
    doubles.boxes->answers = {IDCANCEL};
    if (viaRecent) {
      f.editor->RecentItemClick(site);
    } else {
      doubles.dialogs->answers = {site};
      f.editor->actFileLoadExecute();
      // The open dialog was asked once, before the save question.
      EXPECT_EQ(doubles.dialogs->asked, 1);
    }
    EXPECT_EQ(doubles.boxes->texts(), QStringList{"Save changes to untitled? "});
    EXPECT_EQ(f.modelPages(), (QStringList{"index", "page2"}));
    EXPECT_TRUE(CurrentSite->IsChanged());
    EXPECT_EQ(RecentFiles->Items(), recentBefore);
    EXPECT_EQ(f.editor->Caption(), "Untitled - page2");
  }
}

TEST(EditorWindow, RenamingAPageChecksEveryOtherPageName) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  f.editor->actPageAddExecute();
  // Names that differ only in case, as an older file may hold them.
  CurrentSite->GetPage(0)->SetPageAttr("name", "A");
  CurrentSite->GetPage(1)->SetPageAttr("name", "a");
  f.editor->RebuildPageTree();
  // a is the other page's name, so renaming A to a is refused even though the file already held
  // both.
  f.editor->PageRenamed(0, "a");
  EXPECT_EQ(f.modelPages(), (QStringList{"A", "a"}));
  EXPECT_EQ(f.pageNodes(), f.modelPages());
  ASSERT_EQ(doubles.boxes->boxes.size(), 1);
  EXPECT_TRUE(doubles.boxes->boxes[0].text.startsWith("The new page name you selected"));
}

TEST(EditorWindow, GridAndGuideCommandsFollowTheSettingsAcrossPages) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  DesignDocument* doc = f.editor->designView()->document();
  EXPECT_FALSE(doc->gridVisible());
  f.editor->actShowGridExecute();
  EXPECT_TRUE(ShowGrid);
  EXPECT_TRUE(f.editor->action("actShowGrid")->isChecked());
  EXPECT_TRUE(doc->gridVisible());
  // The grid takes its size and colour from the settings.
  EXPECT_EQ(doc->gridSize(), 20);
  EXPECT_EQ(doc->gridColor().toUpper(), "#C0C0C0");  // 12632256 is silver
  f.editor->actGuideBorderExecute();
  EXPECT_TRUE(ShowGuide);
  ASSERT_NE(doc->getElementById("Guide"), nullptr);
  EXPECT_EQ(doc->children().first()->id(), "Guide");
  EXPECT_EQ(doc->getElementById("Guide")->posWidth(), 800);
  // Both stay on when another page is shown.
  f.editor->SelectPageNode(1);
  EXPECT_TRUE(doc->gridVisible());
  EXPECT_NE(doc->getElementById("Guide"), nullptr);
  f.editor->actShowGridExecute();
  f.editor->actGuideBorderExecute();
  EXPECT_FALSE(doc->gridVisible());
  EXPECT_EQ(doc->getElementById("Guide"), nullptr);
  EXPECT_FALSE(f.editor->action("actGuideBorder")->isChecked());
  f.editor->actSnapToGridExecute();
  EXPECT_TRUE(SnapToGrid);
  EXPECT_TRUE(f.editor->action("actSnapToGrid")->isChecked());
  // Settings go back to defaults so ShowGrid, ShowGuide and SnapToGrid do not carry over.
  ResetSettingsToDefaults();
}

TEST(FrameWindow, AFloatingPanelNeverPlacedStartsNearTheFramesRightEdge) {
  Doubles doubles;
  InitPaths();
  const QString config = UserDataFolder + "Config.Dat";
  {
    // The settings file is written before the frame is built: a floating panel, a frame not
    // maximised at 30, 40 with size 700 by 500.
    IniFile ini(config);
    ini.WriteBool("Editor", "PanelFloat", true);
    ini.WriteBool("Editor", "FormState", false);
    ini.WriteInteger("Editor", "FormLeft", 30);
    ini.WriteInteger("Editor", "FormTop", 40);
    ini.WriteInteger("Editor", "FormWidth", 700);
    ini.WriteInteger("Editor", "FormHeight", 500);
    ASSERT_TRUE(ini.UpdateFile());
  }
  {
    TfrmMain frame;
    frame.showAsSettingsSay();
    ASSERT_NE(frame.editor(), nullptr);
    QDockWidget* dock = frame.editor()->dockPanel();
    EXPECT_TRUE(dock->isFloating());
    // The frame is placed by its outer corner; the panel from its client area.
    const QRect area = frame.geometry();
    EXPECT_EQ(area.size(), QSize(700, 500));
    // Worked from the frame's client area: area.x() + 700 - 240 - 50 = area.x() + 410 across,
    // area.y() + 100 down.
    EXPECT_EQ(dock->pos(), QPoint(area.x() + 700 - 240 - 50, area.y() + 100));
    EXPECT_TRUE(ShowContent);
    EXPECT_TRUE(dock->isVisible());
    // Its own close button unchecks the command; F8 brings it back.
    dock->close();
    EXPECT_FALSE(ShowContent);
    EXPECT_FALSE(frame.editor()->action("actViewContent")->isChecked());
    frame.editor()->action("actViewContent")->trigger();
    EXPECT_TRUE(ShowContent);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(frame.close());
  }
  // Going with the frame does not count as closing the panel.
  EXPECT_EQ(IniFile(config).ReadString("Editor", "ShowContent", ""), "1");
  EXPECT_EQ(IniFile(config).ReadString("Editor", "PanelFloat", ""), "1");
  // The settings file is removed so later tests start without it.
  QFile::remove(config);
  ResetSettingsToDefaults();
}

TEST(EditorWindow, ThePageBackgroundReachesTheViewAsAFileUrl) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  // Space, # and % mean something in a URL; the round trip through QUrl giving back the same path
  // shows they were encoded.
  const QString picture = test::makeTempDir("bg") + "a b#1%.png";
  QImage(4, 4, QImage::Format_RGB32).save(picture, "PNG");
  CurrentSite->GetPage(0)->SetBodyAttr("bgpreview", picture);
  f.editor->ShowPage();
  const QString url = f.editor->designView()->document()->body().background;
  EXPECT_TRUE(url.startsWith("file:///"));
  EXPECT_EQ(QUrl(url).toLocalFile(), picture);
}

TEST(EditorWindow, NodesOfSharedObjectsAreGreen) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  QTreeWidgetItem* root = f.editor->objectTree()->topLevelItem(0);
  TXMLWebComponent* shape = f.editor->CurrentPage()->FindComponent("shape1");
  ASSERT_NE(shape, nullptr);
  const auto color = [&](const QString& id) {
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0) == id) return root->child(i)->foreground(0).color();
    return QColor();
  };
  const QColor plain = color("shape1");
  shape->SetGlobal(true);
  // Renaming to the same id refreshes the node; a shared object's node turns green, and it returns
  // to the plain colour once no longer shared.
  f.editor->RenameObjectNode(shape, "shape1", "shape1");
  EXPECT_EQ(color("shape1"), QColor(0, 128, 0));
  shape->SetGlobal(false);
  f.editor->RenameObjectNode(shape, "shape1", "shape1");
  EXPECT_EQ(color("shape1"), plain);
}

TEST(EditorWindow, SavingWithRelativeFilesCopiesThemBesideTheSiteFile) {
  Doubles doubles;
  EditorFixture f;
  // Relative saving is on only for this Save As: the picture is copied into moved.files beside
  // moved.wss, and the saved site counts as unchanged.
  SaveRelative = true;
  f.editor->OpenSite(copyDemoSite(), false);
  const QString dir = test::makeTempDir("relative");
  doubles.dialogs->answers = {dir + "moved.wss"};
  f.editor->actFileSaveAsExecute();
  SaveRelative = false;
  EXPECT_TRUE(QFileInfo::exists(dir + "moved.wss"));
  EXPECT_TRUE(QFileInfo::exists(dir + "moved.files/pic.png"));
  EXPECT_EQ(f.editor->Caption(), "moved - index");
  EXPECT_FALSE(CurrentSite->IsChanged());
}

TEST(EditorWindow, AGapInThePageIndexesIsRepairedWithAMessage) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  // Loading repairs the indexes of a file; a gap can still arise while the site is open.
  CurrentSite->GetPage(1)->SetPageIndex(7);
  f.editor->RebuildPageTree();
  EXPECT_EQ(doubles.boxes->texts(),
            QStringList{"Invalid page index error! All page index will be reset"});
  ASSERT_EQ(CurrentSite->GetPageCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(CurrentSite->GetPage(i), nullptr);
  EXPECT_EQ(f.pageNodes(), f.modelPages());
  EXPECT_EQ(f.editor->CurrentPage(), CurrentSite->GetPage(0));
}

TEST(EditorWindow, PagePropertiesRunForTheCurrentPageAndCanBeUndone) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  TXMLWebPage* page = f.editor->CurrentPage();
  ASSERT_NE(page, nullptr);
  const QString oldTitle = page->GetBodyAttr("title");

  // Without a dialog installed the command does nothing.
  EditorDialogs().pageProperties = nullptr;
  f.editor->action("actDocumentProperties")->trigger();
  EXPECT_FALSE(f.editor->action("actUndo")->isEnabled());

  TXMLWebPage* asked = nullptr;
  // The hook gets the editor as parent and the current page, applies a title change and puts the
  // item on the page's undo list, which takes ownership.
  EditorDialogs().pageProperties = [&](QWidget* parent, TXMLWebPage* p) {
    asked = p;
    EXPECT_EQ(parent, f.editor.get());
    auto item = std::make_unique<WItemBody>();
    item->AddItem("title", oldTitle, "New title");
    item->Refresh = true;
    GetViewOperations().ApplyBodyItem(p, *item, true);
    p->GetUndoList()->Add(std::move(item));
    return true;
  };
  f.editor->action("actDocumentProperties")->trigger();
  EditorDialogs().pageProperties = nullptr;

  EXPECT_EQ(asked, page);
  EXPECT_EQ(page->GetBodyAttr("title"), "New title");
  ASSERT_TRUE(f.editor->action("actUndo")->isEnabled());
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(page->GetBodyAttr("title"), oldTitle);
}

TEST(EditorWindow, HtmlCodeInsertAndExtraHtmlGoThroughTheirDialogs) {
  Doubles doubles;
  EditorFixture f;
  f.editor->OpenSite(copyDemoSite(), false);
  TXMLWebPage* page = f.editor->CurrentPage();
  ASSERT_NE(page, nullptr);
  const int before = page->GetComponentCount();

  // Cancel inserts nothing.
  EditorDialogs().htmlCode = [](QWidget*, QString*) { return false; };
  f.editor->action("actInsertScript")->trigger();
  EXPECT_EQ(page->GetComponentCount(), before);

  EditorDialogs().htmlCode = [](QWidget*, QString* code) {
    *code = "<b>hi</b>\r\n<i>there</i>";
    return true;
  };
  f.editor->action("actInsertScript")->trigger();
  EditorDialogs().htmlCode = nullptr;
  ASSERT_EQ(page->GetComponentCount(), before + 1);
  TXMLWebComponent* added = nullptr;
  // The demo site already has a code object, so the new one is found by its type and the start of
  // its script.
  for (int i = 0; i < page->GetComponentCount(); ++i)
    if (page->GetComponent(i)->GetType() == ckHtml && page->GetComponent(i)->GetAttr("script").startsWith("<b>"))
      added = page->GetComponent(i);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetAttr("script"), "<b>hi</b>\r\n<i>there</i>");
  // The inserted code object is 200 by 125; undo removes it again.
  EXPECT_EQ(added->GetWidth(), 200);
  EXPECT_EQ(added->GetHeight(), 125);
  ASSERT_TRUE(f.editor->action("actUndo")->isEnabled());
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(page->GetComponentCount(), before);

  TXMLWebPage* asked = nullptr;
  // The extra HTML dialog is called with the current page.
  EditorDialogs().extraPageHtml = [&](QWidget*, TXMLWebPage* p) {
    asked = p;
    return false;
  };
  f.editor->action("mExtraCode")->trigger();
  EditorDialogs().extraPageHtml = nullptr;
  EXPECT_EQ(asked, page);
}

TEST(EditorWindow, ASavedOrOpenedSiteJoinsTheRecentMenuAtOnce) {
  Doubles doubles;
  EditorFixture f;
  f.editor->NewSite();
  // With an empty recent list the menu is disabled.
  f.editor->RebuildRecentMenu();
  EXPECT_FALSE(f.editor->recentMenu()->isEnabled());
  const auto listed = [&f] {
    QStringList out;
    for (QAction* a : f.editor->recentMenu()->actions()) out << a->data().toString();
    return out;
  };
  // The first Save of a new site, and Save As: the file is in the menu, usable.
  const QString first = test::makeTempDir("first") + "first.wss";
  doubles.dialogs->answers = {first};
  // The first Save of a new site asks for a name and adds the file to the menu, which becomes
  // enabled.
  f.editor->actFileSaveExecute();
  ASSERT_TRUE(QFileInfo::exists(first));
  EXPECT_TRUE(f.editor->recentMenu()->isEnabled());
  EXPECT_EQ(listed(), QStringList{first});
  const QString second = test::makeTempDir("second") + "second.wss";
  doubles.dialogs->answers = {second};
  f.editor->actFileSaveAsExecute();
  EXPECT_EQ(listed(), (QStringList{second, first}));
  // An opened site joins it too, at the top.
  const QString demo = copyDemoSite();
  doubles.dialogs->answers = {demo};
  f.editor->actFileLoadExecute();
  EXPECT_EQ(listed(), (QStringList{demo, second, first}));
  // Save under its own name and a backup leave the order alone.
  f.editor->actFileSaveExecute();
  doubles.dialogs->answers = {test::makeTempDir("backup") + "b.wss"};
  f.editor->actFileSaveAsBackupExecute();
  EXPECT_EQ(listed(), (QStringList{demo, second, first}));
  // The menu's entry opens the file it names.
  f.editor->recentMenu()->actions().at(2)->trigger();
  EXPECT_EQ(CurrentSite->GetFileName(), first);
  EXPECT_EQ(listed().first(), first);
}
