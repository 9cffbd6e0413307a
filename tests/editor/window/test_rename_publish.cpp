// A page renamed in the Site Contents tree and then published with changed
// files only, through the real publishing dialog, to a local folder and to an
// FTP server: the page goes out under its new name, and a click on another
// page node in the tree still opens that page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "app/RegisterDialogs.h"
#include "common/FtpTestServer.h"
#include "common/TestEnv.h"
#include "editor/EditorTestUtil.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "forms/ModalAnswer.h"
#include "forms/publishing/wPublish.h"
#include "forms/publishing/wPublishNewSite.h"
#include "forms/publishing/wPublishState.h"
#include "model/cwMruManager.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "platform/PasswordStore.h"
#include "publish/cwPublishProfiles.h"

using namespace tavolin;

namespace {

struct RenamePublishWindow : ::testing::Test {
  void SetUp() override {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    oldBoxes = setMessageService(std::move(m));
    oldStore = setPasswordStore(std::make_unique<MemoryPasswordStore>());
    InitPaths();
    ResetSettingsToDefaults();
    UserDataFolder = test::makeTempDir("user");
    RecentFiles = new TMRUManager(20);
    RegisterDialogs(EditorDialogs());
    editor = std::make_unique<TfrmEditMain>();
    editor->resize(1000, 700);
  }
  void TearDown() override {
    editor->CloseSite();
    editor.reset();
    delete RecentFiles;
    RecentFiles = nullptr;
    ClearSessionProfilePasswords();
    setPasswordStore(std::move(oldStore));
    setMessageService(std::move(oldBoxes));
  }

  // A copy of the fixture site (index, about, contact) with its files in a
  // fresh folder.
  static QString copyDemoSite() {
    const QString dir = test::makeTempDir("site");
    QDir().mkpath(dir + "demo.files");
    QFile::copy(test::fixturePath("editor/demo.wss"), dir + "demo.wss");
    for (const char* file : {"pic.png", "song.mp3"})
      QFile::copy(test::fixturePath(QString("editor/demo.files/") + file), dir + "demo.files/" + file);
    return dir + "demo.wss";
  }

  QTreeWidgetItem* pageNode(int position) const {
    return editor->pageTree()->topLevelItem(0)->child(position);
  }

  // F2 on the selected page node, the new name typed into the node's editor
  // and Return pressed, as a user renames a page in the tree.
  void renameInTree(int position, const QString& name) {
    QTreeWidget* tree = editor->pageTree();
    clickNode(position);
    tree->setFocus();
    editor->action("actPageRename")->trigger();  // F2
    QLineEdit* field = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (field = tree->viewport()->findChild<QLineEdit*>()) && field->isVisible(); }));
    field->selectAll();
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return pageNode(position)->text(0) == name; }));
  }

  // A mouse click on a page node, delivered to the window as the window
  // system delivers it (a window that a modal dialog blocks gets none).
  void clickNode(int position) {
    QTreeWidget* tree = editor->pageTree();
    const QPoint at = tree->viewport()->mapTo(editor.get(), tree->visualItemRect(pageNode(position)).center());
    QTest::mouseClick(editor->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }

  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> oldBoxes;
  std::unique_ptr<PasswordStore> oldStore;
  test::ScopedEditorDialogs keepDialogs;
  std::unique_ptr<TfrmEditMain> editor;
};

}  // namespace

TEST_F(RenamePublishWindow, TheTreeSwitchesPagesAfterARenameAndAChangedFilesPublication) {
  test::FtpTestServer server;
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  enum class To { Folder, Ftp };
  for (const To to : {To::Folder, To::Ftp}) {
    SCOPED_TRACE(int(to));
    test::TestTimerScope timers;
    editor->OpenSite(copyDemoSite(), false);
    editor->show();
    ASSERT_TRUE(test::waitFor([&] { return editor->pageTree()->isVisible(); }));
    const QString folder = test::makeTempDir("published");
    QDir().mkpath(server.root() + "www");

    // Everything published once, then "about" renamed in the tree.
    const auto publish = [&](bool changedOnly) {
      QString log;
      test::answerNextDialog<TfrmPublish>([&](TfrmPublish* dlg) {
        if (to == To::Folder) {
          dlg->rbLocal->click();
          dlg->edtFolder->setText(folder);
        } else {
          if (dlg->Profiles().isEmpty()) {
            dlg->ExecProfileDialog = [&](TfrmPublishNewSite& p) {
              p.edtHost->setText("ftp://127.0.0.1");
              p.sePort->setValue(server.port());
              p.edtUser->setText(server.user());
              p.edtFolder->setText("www");
              return p.TryAccept();
            };
            dlg->NewProfile();
          }
          dlg->rbRemote->click();
          dlg->AskPassword = [&](const TFTPProfile&, QString* pw) {
            *pw = server.password();
            return true;
          };
          dlg->ExecStateWindow = [&](TfrmPublishState& w) {
            bool ended = false;
            QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ended = true; });
            w.show();
            ASSERT_TRUE(test::waitFor([&] { return ended; }));
            log = w.MsgMemo->toPlainText();
            w.btnOK->click();
          };
        }
        dlg->chkBackup->setChecked(false);
        (changedOnly ? dlg->rbChangedFiles : dlg->rbAllFiles)->click();
        dlg->btnPublish->click();
        // The publication is over: the dialog has closed, and no modal window is
        // left to keep the editor's window from the mouse.
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), int(QDialog::Accepted));
      });
      editor->action("actFilePublish")->trigger();
      return log;
    };
    publish(false);
    const QString dest = to == To::Folder ? folder : server.root() + "www/";
    ASSERT_TRUE(QFileInfo::exists(dest + "about.html"));
    renameInTree(1, "ueber");
    EXPECT_EQ(CurrentSite->GetPage(1)->GetName(), "ueber");
    EXPECT_EQ(editor->CurrentPage(), CurrentSite->GetPage(1));

    const QString log = publish(true);
    EXPECT_TRUE(QFileInfo::exists(dest + "ueber.html")) << log.toStdString();
    if (to == To::Ftp) {
      EXPECT_TRUE(log.contains("Publishing Completed ! ")) << log.toStdString();
      EXPECT_TRUE(log.contains("    about.html")) << log.toStdString();
    } else {
      ASSERT_FALSE(boxes->texts().isEmpty());
      EXPECT_TRUE(boxes->texts().last().contains("    about.html")) << boxes->texts().last().toStdString();
    }
    // The user's next step: a click on another page in the tree opens it.
    const auto clicksSwitchPages = [&] {
      for (const int position : {0, 2, 1}) {
        clickNode(position);
        EXPECT_EQ(editor->CurrentPage(), CurrentSite->GetPage(position)) << position;
        EXPECT_EQ(editor->Caption(), "demo - " + CurrentSite->GetPage(position)->GetName());
      }
    };
    clicksSwitchPages();

    // Published again with nothing left to send: told so, and the dialog is
    // done with; the tree still switches pages.
    const QString again = publish(true);
    if (to == To::Ftp) {
      EXPECT_TRUE(again.contains("No File Need Publish ! ")) << again.toStdString();
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    clicksSwitchPages();
    editor->CloseSite();
  }
}
