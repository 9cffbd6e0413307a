// A page renamed in the Site Contents tree and in the publishing dialog's
// page-name field: both refuse the same names in the same words, and take
// the ordinary ones as typed. A name refused never reaches the page, so the
// page never ends up under a name of the program's while a field shows
// another.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "common/TestEnv.h"
#include "editor/EditorTestUtil.h"
#include "editor/window/wEditMain.h"
#include "forms/publishing/wPublish.h"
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

struct PageNameRule : ::testing::Test {
  void SetUp() override {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    oldBoxes = setMessageService(std::move(m));
    oldStore = setPasswordStore(std::make_unique<MemoryPasswordStore>());
    InitPaths();
    ResetSettingsToDefaults();
    UserDataFolder = test::makeTempDir("user");
    RecentFiles = new TMRUManager(20);
    editor = std::make_unique<TfrmEditMain>();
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
  // A new site of two pages, "index" and "about", with no box shown yet.
  void newSite() {
    editor->NewSite();
    editor->actPageAddExecute();
    editor->PageRenamed(1, "about");
    ASSERT_EQ(CurrentSite->GetPage(1)->GetName(), "about");
    boxes->boxes.clear();
  }
  QString nodeText(int position) const { return editor->pageTree()->topLevelItem(0)->child(position)->text(0); }

  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> oldBoxes;
  std::unique_ptr<PasswordStore> oldStore;
  test::ScopedEditorDialogs keepDialogs;
  std::unique_ptr<TfrmEditMain> editor;
};

TEST_F(PageNameRule, TreeAndPublishingDialogRefuseAndTakeTheSameNames) {
  const QString chars = "You can not use these character in page name :\r\n    \\ / : * ? \" < > |";
  const QString dots = "A page can not be named \".\" or \"..\".";
  const QString hidden = "A page name can not begin with \".\" (a hidden file).";
  const QString control = "A page name can not hold a line break or another control character.";
  const QString inUse = "The new page name you selected is already in use.\r\nPlease try a different name.";
  const QString tooLong = "The page name is too long.\r\nA page name can have at most 236 characters.";
  struct Case {
    QString typed;
    QString name;   // the first page's name afterwards
    QString words;  // the warning, empty for none
  };
  const Case cases[] = {
      // Refused, in the page tree's words.
      {".", "index", dots},
      {"..", "index", dots},
      {".h", "index", hidden},
      {".htaccess", "index", hidden},
      {"a\tb", "index", control},
      {"a\nb", "index", control},
      {QString("a") + QChar(0x7f) + "b", "index", control},
      {QString("a") + QChar(0x2028) + "b", "index", control},
      {"a/b", "index", chars},
      {"x:y", "index", chars},
      {"..\\up", "index", chars},
      {"About", "index", inUse},
      {QString(237, 'x'), "index", tooLong},
      {QString(119, QChar(0x00E9)), "index", tooLong},  // 238 bytes
      // Taken as typed (trimmed).
      {"home", "home", ""},
      {"  home  ", "home", ""},
      {"INDEX", "INDEX", ""},
      {"a.b", "a.b", ""},
      {"caf\u00e9 (2)", "caf\u00e9 (2)", ""},
      {"my page-1_x", "my page-1_x", ""},
      {QString(236, 'x'), QString(236, 'x'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // The page tree.
    newSite();
    editor->PageRenamed(0, c.typed);
    EXPECT_EQ(CurrentSite->GetPage(0)->GetName(), c.name);
    EXPECT_EQ(nodeText(0), c.name);
    EXPECT_EQ(boxes->texts(), c.words.isEmpty() ? QStringList() : QStringList{c.words});

    // The publishing dialog's field, the same name typed.
    newSite();
    {
      TfrmPublish dlg(nullptr, CurrentSite);
      ASSERT_EQ(dlg.cbPageName->currentText(), "index");
      dlg.cbPageName->setEditText(c.typed);
      TXMLWebPage* page = CurrentSite->GetPage(0);
      EXPECT_EQ(page->GetName(), c.name);
      EXPECT_EQ(boxes->texts(), c.words.isEmpty() ? QStringList() : QStringList{c.words});
      for (const auto& box : boxes->boxes) EXPECT_EQ(box.flags, unsigned(MB_OK | MB_ICONWARNING));
      EXPECT_EQ(dlg.PageNamesChanged(), c.name != "index");
      // Once the field is left, it shows the name the page has, which is
      // the name it is published under.
      QFocusEvent out(QEvent::FocusOut);
      QCoreApplication::sendEvent(dlg.cbPageName->lineEdit(), &out);
      EXPECT_EQ(dlg.cbPageName->currentText(), page->GetName());
      EXPECT_EQ(page->GetFileName(), c.name + ".html");
    }
  }
}

// Typing on after a refusal: a name in use stays in the field, since it may
// be the start of a free one, and the field still renames its own page (not
// the page whose name it showed); after a name that nothing typed later can
// mend, the field shows the page's name again at once.
TEST_F(PageNameRule, PublishingDialogFieldAfterARefusal) {
  newSite();
  TfrmPublish dlg(nullptr, CurrentSite);
  TXMLWebPage* page = CurrentSite->GetPage(0);
  dlg.cbPageName->setEditText("abou");
  dlg.cbPageName->setEditText("about");
  EXPECT_EQ(dlg.cbPageName->currentText(), "about");
  // The box takes the focus for a moment: the field stays as typed.
  QFocusEvent byBox(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(dlg.cbPageName->lineEdit(), &byBox);
  EXPECT_EQ(dlg.cbPageName->currentText(), "about");
  dlg.cbPageName->setEditText("about2");
  EXPECT_EQ(page->GetName(), "about2");
  EXPECT_EQ(boxes->boxes.size(), 1);

  // Typed key by key, a name that begins another page's is not completed to it.
  dlg.cbPageName->lineEdit()->selectAll();
  QTest::keyClicks(dlg.cbPageName->lineEdit(), "ab");
  EXPECT_EQ(dlg.cbPageName->currentText(), "ab");
  EXPECT_EQ(page->GetName(), "ab");
  EXPECT_EQ(boxes->boxes.size(), 1);
  QTest::keyClicks(dlg.cbPageName->lineEdit(), "out2");  // "about" on the way is in use
  EXPECT_EQ(page->GetName(), "about2");
  EXPECT_EQ(CurrentSite->GetPage(1)->GetName(), "about");
  EXPECT_EQ(boxes->boxes.size(), 2);

  dlg.cbPageName->setEditText("about2\t");
  EXPECT_EQ(page->GetName(), "about2");  // trimmed: the same name
  dlg.cbPageName->setEditText("about2\tx");
  EXPECT_EQ(page->GetName(), "about2");
  EXPECT_EQ(dlg.cbPageName->currentText(), "about2");
  EXPECT_EQ(boxes->boxes.size(), 3);
  EXPECT_EQ(CurrentSite->GetPage(1)->GetName(), "about");
}

// The extension field refuses what the page would not store (it would take
// the default extension while the field showed the one typed) and an
// extension that makes the page's file name longer than a file system takes.
TEST_F(PageNameRule, PublishingDialogExtensionField) {
  const QString badChars = "An extension can not hold \"/\", \"\\\", a line break or another control character.";
  struct Case {
    QString pageName;
    QString typed;
    QString ext;  // the page's extension afterwards
    QString words;
  };
  const Case cases[] = {
      {"index", ".ht/ml", ".html", badChars},
      {"index", "ht\\m", ".html", badChars},
      {"index", ".h\tm", ".html", badChars},
      {"index", "php", ".php", ""},
      {"index", ".shtml", ".shtml", ""},
      {"index", ".tar.gz", ".tar.gz", ""},
      {QString(236, 'x'), ".html", ".html", ""},
      {QString(236, 'x'), ".shtml", ".html",
       "The page name is too long for this extension.\r\nA page name and its extension can have at most 241 "
       "characters."},
      {QString(235, 'x'), ".shtml", ".shtml", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.pageName.left(8) + " " + c.typed).toStdString());
    newSite();
    CurrentSite->GetPage(0)->SetName(c.pageName);
    ASSERT_EQ(CurrentSite->GetPage(0)->GetName(), c.pageName);
    TfrmPublish dlg(nullptr, CurrentSite);
    dlg.cbExt->setEditText(c.typed);
    EXPECT_EQ(CurrentSite->GetPage(0)->GetExt(), c.ext);
    EXPECT_EQ(boxes->texts(), c.words.isEmpty() ? QStringList() : QStringList{c.words});
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(dlg.cbExt->lineEdit(), &out);
    EXPECT_EQ(dlg.cbExt->currentText(), c.ext);
    EXPECT_EQ(dlg.PageNamesChanged(), c.ext != ".html");
  }
}

}  // namespace
