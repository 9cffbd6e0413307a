/*
 * Tests the publish dialog (TfrmPublish), its profile form (TfrmPublishNewSite) and the progress
 * window (TfrmPublishState) by driving their widgets directly and reading back controls, the
 * settings file, Publish.dat and the password store. The fixture gives each test a temporary user
 * folder, an in-memory password store and a three-page site that the dialogs find through
 * CurrentSite. Modal steps are replaced through hook members (ExecProfileDialog, AskPassword,
 * ExecStateWindow, SessionFactory), and message boxes go to a recording service whose queued
 * answers decide each Yes/No question. Upload tests run either over BlockingSession, which holds
 * uploads until aborted, or against a local FtpTestServer.
 */
#include "common/TestWaits.h"
#include "forms/publishing/wPublish.h"
#include "forms/publishing/wPublishNewSite.h"
#include "forms/publishing/wPublishState.h"

#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "platform/FtpSession.h"
#include "platform/IniFile.h"
#include "platform/PasswordStore.h"
#include "publish/PublishTestUtil.h"
#include "publish/cwPublishInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tavolin {
namespace {

// Fixture shared by every test below; each test gets a fresh site, password store and user folder.
class PublishDialog : public test::PublishTest {
 protected:
  // The base SetUp runs first so the user folder and message service exist before the store and
  // site are replaced.
  void SetUp() override {
    PublishTest::SetUp();
    UserDataFolder = test::makeTempDir(QStringLiteral("user"));
    // Clears passwords kept for the session by an earlier test, so a password cannot carry over
    // into this one.
    ClearSessionProfilePasswords();
    auto store = std::make_unique<MemoryPasswordStore>();
    // Non-owning pointer to the installed store; it stays valid only while that store remains
    // installed.
    keyring_ = store.get();
    // setPasswordStore hands back the store it replaces; it is kept so TearDown can put it back.
    previousStore_ = setPasswordStore(std::move(store));
    // NewSite gives the site its first page, named "index" as PageNames shows; the loop adds
    // "about" and "contact", so the dialog's page-name box lists three entries.
    site_.NewSite();
    for (const char* name : {"about", "contact"}) {
      auto page = site_.NewPage();
      page->SetName(QString::fromLatin1(name));
      site_.AddPage(std::move(page));
    }
    // Makes "index" the current page, the one the current-page range and the page-name edits work
    // on.
    site_.SetCurrentPage(0);
    // The dialogs take the site from this global, so it must point at the fixture's site before
    // any dialog is built.
    CurrentSite = &site_;
  }
  // Undoes SetUp in reverse: session passwords first, then the original store, then the base
  // fixture.
  void TearDown() override {
    ClearSessionProfilePasswords();
    setPasswordStore(std::move(previousStore_));
    PublishTest::TearDown();
  }
  // The downcast assumes the base fixture installs a RecordingMessageService; its answers queue
  // feeds the boxes and its boxes list records each box shown.
  RecordingMessageService& boxes() { return static_cast<RecordingMessageService&>(messageService()); }
  // New profiles get a host (and what the test adds) and are accepted.
  static void acceptProfiles(TfrmPublish& dlg, const QString& password = QString()) {
    // Replaces the modal run of the profile form; the password is captured by value and set only
    // when non-empty, and TryAccept's result decides whether the profile is kept.
    dlg.ExecProfileDialog = [password](TfrmPublishNewSite& p) {
      if (p.edtHost->text().isEmpty()) p.edtHost->setText(QStringLiteral("ftp.example"));
      if (!password.isEmpty()) p.edtPassword->setText(password);
      return p.TryAccept();
    };
  }
  // Runs the event loop in 20 ms slices until done() holds or ms milliseconds pass; the final call
  // means a condition that turns true at the deadline still counts.
  static bool waitFor(const std::function<bool()>& done, int ms = test::kReadyWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  QString configValue(const QString& key) {
    const IniFile ini(SettingsFileName());
    return ini.ReadString(QStringLiteral("Publish"), key, QStringLiteral("<none>"));
  }

  // The site every dialog in these tests publishes.
  TXMLWebSite site_;
  // Lets tests inspect the keyring entries the dialogs write.
  MemoryPasswordStore* keyring_ = nullptr;
  std::unique_ptr<PasswordStore> previousStore_;
};

// A dialog opened with no saved profiles shows the remote mode, empty profile details and the
// form's defaults.
TEST_F(PublishDialog, NoProfilesLeavesPublishDisabled) {
  TfrmPublish dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Publish"));
  EXPECT_EQ(dlg.lstProfiles->count(), 0);
  EXPECT_TRUE(dlg.rbRemote->isChecked());
  EXPECT_FALSE(dlg.btnPublish->isEnabled());
  EXPECT_FALSE(dlg.btnModify->isEnabled());
  EXPECT_FALSE(dlg.btnDelete->isEnabled());
  // No profile is selected, so none of the detail labels are filled.
  for (QLabel* l : {dlg.lblHost, dlg.lblPort, dlg.lblFolder, dlg.lblUser}) EXPECT_TRUE(l->text().isEmpty());
  EXPECT_EQ(dlg.cbPageName->count(), 3);
  EXPECT_EQ(dlg.cbExt->currentText(), QStringLiteral(".html"));
  EXPECT_EQ(dlg.edtImages->text(), QStringLiteral("images"));
  EXPECT_EQ(dlg.edtFiles->text(), QStringLiteral("files"));
  EXPECT_TRUE(dlg.rbAllFiles->isChecked());  // PublishAll defaults to 1
}

TEST_F(PublishDialog, NewProfileNamesAndDeleting) {
  {
    TfrmPublish dlg;
    acceptProfiles(dlg);
    // Each call runs the hook from acceptProfiles, which adds host "ftp.example" and accepts.
    for (int i = 0; i < 3; ++i) dlg.NewProfile();
    ASSERT_EQ(dlg.lstProfiles->count(), 3);
    // A taken default name gets a counter: "New Server", then "New Server1", then "New Server2".
    EXPECT_EQ(dlg.Profiles()[0].Name, QStringLiteral("New Server"));
    EXPECT_EQ(dlg.Profiles()[1].Name, QStringLiteral("New Server1"));
    EXPECT_EQ(dlg.Profiles()[2].Name, QStringLiteral("New Server2"));
    // The newest profile becomes the selected one, which enables Publish and fills the labels;
    // port 21 is the default.
    EXPECT_EQ(dlg.SelectedProfile(), 2);
    EXPECT_TRUE(dlg.btnPublish->isEnabled());
    EXPECT_EQ(dlg.lblHost->text(), QStringLiteral("ftp.example"));
    EXPECT_EQ(dlg.lblPort->text(), QStringLiteral("21"));

    // Answers are used one per question box, in order: the first deletion is refused, the next two
    // go ahead.
    boxes().answers = {IDNO, IDYES, IDYES};
    dlg.DeleteProfile();  // No: nothing happens
    EXPECT_EQ(dlg.lstProfiles->count(), 3);
    EXPECT_EQ(boxes().texts().last(),
              QStringLiteral("Are you sure you want to delete the remote site settings \r\n\"New Server2\""));
    EXPECT_EQ(boxes().boxes.last().flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    dlg.DeleteProfile();  // the last: the one before it is selected
    EXPECT_EQ(dlg.lstProfiles->count(), 2);
    EXPECT_EQ(dlg.SelectedProfile(), 1);
    dlg.lstProfiles->setCurrentRow(0);
    dlg.DeleteProfile();  // the first: the new first is selected
    ASSERT_EQ(dlg.lstProfiles->count(), 1);
    EXPECT_EQ(dlg.SelectedProfile(), 0);
    EXPECT_EQ(dlg.Profiles()[0].Name, QStringLiteral("New Server1"));
  }
  // Closing saved what was left.
  TfrmPublish again;
  // A new dialog reads Publish.dat, which the closed one wrote, and selects the only profile left.
  ASSERT_EQ(again.lstProfiles->count(), 1);
  EXPECT_EQ(again.lstProfiles->item(0)->text(), QStringLiteral("New Server1"));
  EXPECT_EQ(again.SelectedProfile(), 0);
}

// TryAccept on the profile form: each row gives whether the record is new, the name and host
// typed, and the message expected, or none if accepted.
TEST_F(PublishDialog, ProfileDialogChecks) {
  TFTPProfile existing;
  existing.Name = QStringLiteral("Mine");
  existing.Host = QStringLiteral("h");
  const struct {
    bool isNew;
    const char* name;
    const char* host;
    const char* message;  // empty: accepted
  } cases[] = {
      {true, "", "h", "The profile name should not be empty.\r\n"},
      {true, "A", "", "The host name should not be empty.\r\n"},
      {true, "other", "h", "The profile name you specified is already in use. \r\nPlease try a different profile name!\r\n"},
      {false, "OTHER", "h", "The profile name you specified is already in use. \r\nPlease try a different profile name!\r\n"},
      {true, "a]b", "h", "The profile name should not contain \"[\", \"]\", line breaks or spaces at either end.\r\n"},
      {false, "MINE", "h", ""},
      {true, "Fresh", "h", ""},
  };
  // The other names passed to SetProfile are {"Other"}; the rows show that matching ignores case
  // ("other", "OTHER") and that an edited record may keep its own name in another case ("MINE").
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy each pass, so a refused row can prove the record was left untouched.
    TFTPProfile record = existing;
    TfrmPublishNewSite dlg;
    dlg.SetProfile(&record, c.isNew, QStringLiteral("New Server"), {QStringLiteral("Other")});
    dlg.edtName->setText(QString::fromUtf8(c.name));
    dlg.edtHost->setText(QString::fromUtf8(c.host));
    dlg.sePort->setValue(2121);
    // Counts boxes before accepting, so exactly one new box is expected for a refusal.
    const int before = int(boxes().boxes.size());
    const bool ok = dlg.TryAccept();
    // A row is expected to be accepted exactly when its message is empty.
    EXPECT_EQ(ok, QByteArray(c.message).isEmpty());
    if (!ok) {
      ASSERT_EQ(boxes().boxes.size(), before + 1);
      EXPECT_EQ(boxes().texts().last(), QString::fromUtf8(c.message));
      EXPECT_EQ(record.Name, QStringLiteral("Mine"));
    } else {
      EXPECT_EQ(record.Name, QString::fromUtf8(c.name));
      // Accepting copies every field from the form, the port included.
      EXPECT_EQ(record.Port, 2121);
    }
  }
  // A new record: only the name is filled; port 21 and passive mode checked.
  TFTPProfile fresh;
  TfrmPublishNewSite dlg;
  dlg.SetProfile(&fresh, true, QStringLiteral("New Server"), {});
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Remote Site Settings"));
  EXPECT_EQ(dlg.edtName->text(), QStringLiteral("New Server"));
  EXPECT_TRUE(dlg.edtHost->text().isEmpty());
  EXPECT_EQ(dlg.sePort->value(), 21);
  EXPECT_TRUE(dlg.chkPassive->isChecked());
  EXPECT_FALSE(dlg.chkRequireTls->isChecked());
  // The password field hides what is typed.
  EXPECT_EQ(dlg.edtPassword->echoMode(), QLineEdit::Password);
}

TEST_F(PublishDialog, PasswordGoesToTheKeyringNotTheFile) {
  {
    TfrmPublish dlg;
    acceptProfiles(dlg, QStringLiteral("Top-Secret-9"));
    dlg.NewProfile();
  }
  QFile f(UserDataFolder + QStringLiteral("Publish.dat"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("[New Server]"));
  EXPECT_FALSE(text.contains("Top-Secret-9"));
  // Lower-casing catches a password key of any case, not only the value itself.
  EXPECT_FALSE(text.toLower().contains("password"));
  // The keyring entry is keyed by the profile name.
  EXPECT_EQ(keyring_->entries().value(QStringLiteral("New Server")), QStringLiteral("Top-Secret-9"));

  // Modify shows the stored password and a rename takes it along.
  TfrmPublish dlg;
  QString shown;
  // Records what the form shows before renaming the profile and accepting.
  dlg.ExecProfileDialog = [&](TfrmPublishNewSite& p) {
    shown = p.edtPassword->text();
    p.edtName->setText(QStringLiteral("Renamed"));
    return p.TryAccept();
  };
  // Acts on the selected profile, the only one loaded from the file.
  dlg.ModifyProfile();
  EXPECT_EQ(shown, QStringLiteral("Top-Secret-9"));
  EXPECT_EQ(dlg.lstProfiles->item(0)->text(), QStringLiteral("Renamed"));
  // After the rename, the keyring holds the password only under the new name.
  EXPECT_FALSE(keyring_->entries().contains(QStringLiteral("New Server")));
  EXPECT_EQ(keyring_->entries().value(QStringLiteral("Renamed")), QStringLiteral("Top-Secret-9"));
}

// A password an older version left in the file moves out when the dialog
// opens, and the user is told where it went: without a keyring it is gone
// after this session.
TEST_F(PublishDialog, OldPasswordInTheFileIsMovedAndTold) {
  // Runs once with a store that keeps entries and once with one that, as the expectations show,
  // keeps none.
  for (const bool keyring : {true, false}) {
    SCOPED_TRACE(keyring);
    // Each pass starts without session passwords, so the second pass cannot reuse what the first
    // kept.
    ClearSessionProfilePasswords();
    auto store = std::make_unique<MemoryPasswordStore>(keyring);
    MemoryPasswordStore* current = store.get();
    // The replaced store is dropped here; this test reads entries only through current.
    setPasswordStore(std::move(store));
    {
      QFile f(UserDataFolder + QStringLiteral("Publish.dat"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // A profile as older files held it: INI style with CRLF ends and a plain Password key.
      f.write("[Old]\r\nHost=h\r\nUserName=u\r\nPassword=Plain-Old-7\r\n");
    }
    const int before = int(boxes().boxes.size());
    {
      // Opening the dialog alone moves the password; the profile itself stays in the list.
      TfrmPublish dlg;
      ASSERT_EQ(dlg.lstProfiles->count(), 1);
    }
    // Exactly one box, telling where the password went.
    ASSERT_EQ(int(boxes().boxes.size()), before + 1);
    EXPECT_EQ(boxes().texts().last(),
              keyring ? QStringLiteral("The password of \"Old\" was moved to the keyring.")
                      : QStringLiteral("The password of \"Old\" is kept for this session only."));
    // Without a keyring nothing is stored, so the lookup yields an empty string.
    EXPECT_EQ(current->entries().value(QStringLiteral("Old")), keyring ? QStringLiteral("Plain-Old-7") : QString());
    QFile f(UserDataFolder + QStringLiteral("Publish.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In both passes the password is gone from the file.
    EXPECT_FALSE(f.readAll().contains("Plain-Old-7"));
    // Opened again: nothing left to move, nothing to say.
    { TfrmPublish again; }
    // Still the single box from the first opening.
    EXPECT_EQ(int(boxes().boxes.size()), before + 1);
  }
}

// What the dialog shows for the settings it saved last time.
TEST_F(PublishDialog, SettingsChooseTheControls) {
  // Beta's port is set and Alpha's is not, which tells the two apart in lblPort: Alpha shows 21.
  TFTPProfile a, b;
  a.Name = QStringLiteral("Alpha");
  a.Host = QStringLiteral("a.example");
  b.Name = QStringLiteral("Beta");
  b.Host = QStringLiteral("b.example");
  b.Port = 2100;
  // Each row holds the saved LastChoice, SitePublish, PublishAll and Backup values and the
  // expected selected profile, page range and checked mode button.
  const struct {
    const char* lastChoice;
    const char* sitePublish;
    const char* publishAll;
    const char* backup;
    int selected;  // -1: none
    bool allPages;
    // Pointer to the radio button member that should be checked; it is applied to the dialog
    // further down.
    QRadioButton* TfrmPublish::*mode;
  } cases[] = {
      {"Beta", "1", "0", "0", 1, true, &TfrmPublish::rbHtmlOnly},
      {"", "1", "2", "1", 0, true, &TfrmPublish::rbChangedFiles},
      {"Gone", "0", "1", "1", -1, false, &TfrmPublish::rbAllFiles},
      {"beta", "1", "7", "1", -1, true, &TfrmPublish::rbChangedFiles},  // names match exactly; 7 keeps the form's choice
  };
  // Row two: empty LastChoice selects the first profile. Row three: "Gone" matches none, nothing
  // is selected, and SitePublish 0 limits the page box to the current page. Row four: "beta"
  // differs in case, so nothing is selected, and PublishAll 7 matches no mode, leaving the
  // changed-files button checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastChoice);
    // The profile file is rewritten each pass, so every row starts from the same two profiles.
    ASSERT_TRUE(SavePublishProfiles(PublishProfilesFile(), {a, b}));
    {
      IniFile ini(SettingsFileName());
      // PublishType 1 means remote; LocalFolderMissingAndDeclined shows 0 is saved for a local
      // folder.
      ini.WriteString(QStringLiteral("Publish"), QStringLiteral("PublishType"), QStringLiteral("1"));
      ini.WriteString(QStringLiteral("Publish"), QStringLiteral("LastChoice"), QString::fromUtf8(c.lastChoice));
      ini.WriteString(QStringLiteral("Publish"), QStringLiteral("SitePublish"), QString::fromUtf8(c.sitePublish));
      ini.WriteString(QStringLiteral("Publish"), QStringLiteral("PublishAll"), QString::fromUtf8(c.publishAll));
      ini.WriteString(QStringLiteral("Publish"), QStringLiteral("Backup"), QString::fromUtf8(c.backup));
      // The dialog reads the settings file, so the values must be written out before it is built.
      ASSERT_TRUE(ini.UpdateFile());
    }
    TfrmPublish dlg;
    EXPECT_TRUE(dlg.rbRemote->isChecked());
    EXPECT_EQ(dlg.SelectedProfile(), c.selected);
    EXPECT_EQ(dlg.btnPublish->isEnabled(), c.selected >= 0);
    EXPECT_EQ(dlg.btnModify->isEnabled(), c.selected >= 0);
    EXPECT_EQ(dlg.lblHost->text(), c.selected == 1 ? QStringLiteral("b.example")
                                   : c.selected == 0 ? QStringLiteral("a.example") : QString());
    EXPECT_EQ(dlg.lblPort->text(), c.selected == 1 ? QStringLiteral("2100")
                                   : c.selected == 0 ? QStringLiteral("21") : QString());
    EXPECT_EQ(dlg.rbAllPages->isChecked(), c.allPages);
    EXPECT_EQ(dlg.cbPageName->count(), c.allPages ? 3 : 1);
    EXPECT_TRUE((dlg.*c.mode)->isChecked());
    // The saved choice wins over the range's clearing of the box.
    EXPECT_EQ(dlg.chkBackup->isChecked(), QByteArray(c.backup) == "1");
    // The local folder field is off in remote mode.
    EXPECT_FALSE(dlg.edtFolder->isEnabled());
  }
}

// Typing an extension without its dot sets the current page's extension at once with a dot added,
// and leaving the field shows the normalized text.
TEST_F(PublishDialog, Extension) {
  TfrmPublish dlg;
  TXMLWebPage* index = site_.GetPage(0);
  ASSERT_NE(index, nullptr);
  // "htm" becomes ".htm" on the page as soon as the text changes, before any focus change.
  dlg.cbExt->setEditText(QStringLiteral("htm"));
  EXPECT_EQ(index->GetExt(), QStringLiteral(".htm"));
  // Losing focus makes the box show the same ".htm" the page holds.
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(dlg.cbExt->lineEdit(), &out);
  EXPECT_EQ(dlg.cbExt->currentText(), QStringLiteral(".htm"));
  // A new extension renames the page's file: an edit the site must keep.
  EXPECT_TRUE(dlg.PageNamesChanged());
}

// Edits to the page-name box rename the current page only when the name is free and valid; a
// refusal shows a box and changes nothing.
TEST_F(PublishDialog, PageNames) {
  TfrmPublish dlg;
  TXMLWebPage* index = site_.GetPage(0);
  ASSERT_NE(index, nullptr);
  dlg.cbPageName->setEditText(QStringLiteral("About"));  // another page's name
  // "About" is refused although the page is named "about", so names are compared without case.
  EXPECT_EQ(index->GetName(), QStringLiteral("index"));
  EXPECT_EQ(boxes().texts().last(),
            QStringLiteral("The new page name you selected is already in use.\r\nPlease try a different name."));
  // A refused name does not count as a change to the page names.
  EXPECT_FALSE(dlg.PageNamesChanged());
  // A name that cannot be a file name is refused as the page tree refuses it.
  for (const char* bad : {"a/b", "..\\up", "x:y", "q?"}) {
    SCOPED_TRACE(bad);
    dlg.cbPageName->setEditText(QString::fromUtf8(bad));
    EXPECT_EQ(index->GetName(), QStringLiteral("index"));
    EXPECT_EQ(boxes().texts().last(),
              QStringLiteral("You can not use these character in page name :\r\n    \\ / : * ? \" < > |"));
    // Refusals are shown as warnings with only OK.
    EXPECT_EQ(boxes().boxes.last().flags, unsigned(MB_OK | MB_ICONWARNING));
  }
  EXPECT_FALSE(dlg.PageNamesChanged());
  // A valid name is applied at once and marks the page names as changed.
  dlg.cbPageName->setEditText(QStringLiteral("home"));
  EXPECT_EQ(index->GetName(), QStringLiteral("home"));
  EXPECT_TRUE(dlg.PageNamesChanged());
}

// Choosing the current page range clears the backup box and limits the page list; FillJob copies
// the choices into a publishing job.
TEST_F(PublishDialog, CurrentPageRangeClearsBackup) {
  TfrmPublish dlg;
  // Off until the user turns it on.
  EXPECT_FALSE(dlg.chkBackup->isChecked());
  dlg.chkBackup->setChecked(true);
  // The click clears the backup box and leaves only the current page in the list.
  dlg.rbCurrentPage->click();
  EXPECT_FALSE(dlg.chkBackup->isChecked());
  EXPECT_EQ(dlg.cbPageName->count(), 1);
  // Going back to all pages restores the full list but leaves the backup box cleared.
  dlg.rbAllPages->click();
  EXPECT_EQ(dlg.cbPageName->count(), 3);
  TSitePublishInfo job;
  dlg.rbHtmlOnly->setChecked(true);
  // FillJob strips the trailing separator: "pics\\" becomes "pics".
  dlg.edtImages->setText(QStringLiteral("pics\\"));
  dlg.FillJob(&job);
  // The HTML-only button maps to pmPagesOnly; WholeSite follows the all-pages range.
  EXPECT_EQ(job.Mode, int(pmPagesOnly));
  EXPECT_TRUE(job.WholeSite);
  EXPECT_FALSE(job.Backup);
  EXPECT_EQ(job.PictureSubFolder, QStringLiteral("pics"));
}

// A local folder that does not exist yet: declining to create it publishes nothing, accepting
// creates it and publishes.
TEST_F(PublishDialog, LocalFolderMissingAndDeclined) {
  // Two levels below a fresh temp folder, so creating it needs the missing parent too.
  const QString folder = test::makeTempDir() + QStringLiteral("not/yet");
  TfrmPublish dlg;
  // In local mode Publish stays off until a folder is typed, and the profile list is off.
  dlg.rbLocal->click();
  EXPECT_FALSE(dlg.btnPublish->isEnabled());
  dlg.edtFolder->setText(folder);
  EXPECT_TRUE(dlg.btnPublish->isEnabled());
  EXPECT_FALSE(dlg.lstProfiles->isEnabled());
  boxes().answers = {IDNO};
  // The No answer stops publishing before any folder is made; the dialog is not accepted, so
  // result stays 0.
  dlg.Publish();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(boxes().texts().last(),
            QStringLiteral("The following directory does not exist:\r\n") + folder +
                QStringLiteral("\r\n\r\nWould you like to create it now?"));
  EXPECT_EQ(dlg.result(), 0);
  // The choices are saved even when the folder is declined: PublishType 0 for local, LastChoice
  // the folder.
  EXPECT_EQ(configValue(QStringLiteral("PublishType")), QStringLiteral("0"));
  EXPECT_EQ(configValue(QStringLiteral("LastChoice")), folder);

  // With Yes the folder is created and every page written as name plus ".html".
  boxes().answers = {IDYES};
  dlg.Publish();
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/index.html")));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/about.html")));
  // The backup of the site file is off until turned on, and never goes into the published folder.
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/untitled.wss")));
  EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
  // A completed publication sets the page's published flag to 1.
  EXPECT_EQ(site_.GetPage(0)->GetHtmlPublished(), 1);

  // The settings bring the local destination back.
  TfrmPublish again;
  // A new dialog restores local mode, the folder and an enabled Publish button.
  EXPECT_TRUE(again.rbLocal->isChecked());
  EXPECT_EQ(again.edtFolder->text(), folder);
  EXPECT_TRUE(again.btnPublish->isEnabled());
}

// With no site there is nothing to publish: the window says so and finishes without connecting.
TEST_F(PublishDialog, StateWindowWithNothingToPublish) {
  TfrmPublishState w;
  int sessions = 0;
  // The factory counts sessions it makes; the log checks below show no connection was attempted.
  w.SessionFactory = [&sessions] {
    ++sessions;
    return createFtpSession();
  };
  // Both the window's site and the global one are cleared, leaving no files to list.
  w.SetSite(nullptr);
  CurrentSite = nullptr;
  w.StartPublish();
  EXPECT_TRUE(w.MsgMemo->toPlainText().contains(QStringLiteral("No File Need Publish ! ")));
  // The last words say what happened.
  EXPECT_TRUE(w.MsgMemo->toPlainText().endsWith(
      QStringLiteral("Publishing Completed ! \nNothing to send to the server: every file of the site is there as it is now.")))
      << w.MsgMemo->toPlainText().toStdString();
  EXPECT_FALSE(w.MsgMemo->toPlainText().contains(QStringLiteral("Preparing to Connect")));
  // Ending without anything sent does not count as success, and only OK is left enabled.
  EXPECT_FALSE(w.Succeeded());
  EXPECT_TRUE(w.btnOK->isEnabled());
  EXPECT_FALSE(w.btnStop->isEnabled());
}

// When the pages could not be written at all, the window says the
// publication failed (not that there was nothing to do) and never connects.
TEST_F(PublishDialog, StateWindowWhenNothingCouldBeWritten) {
  // A job whose picture folder leaves the site's folder cannot be written, so the run fails before
  // connecting.
  TfrmPublishState w;
  TFTPProfile profile;
  profile.Host = QStringLiteral("host.invalid");
  w.SetProfile(profile);
  w.SetSite(&site_);
  // "../outside" is refused as not a plain folder name; backup is off so only the pages are
  // involved.
  w.Job()->PictureSubFolder = QStringLiteral("../outside");
  w.Job()->Backup = false;
  int ended = 0;
  QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
  w.StartPublish();
  const QString log = w.MsgMemo->toPlainText();
  // Ended has already fired once when StartPublish returns, with no event loop needed.
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("plain folder names"))) << log.toStdString();
  // The last log words report failure, not "nothing to publish".
  EXPECT_TRUE(log.endsWith(QStringLiteral("Publishing Failed ! "))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("No File Need Publish")));
  EXPECT_FALSE(log.contains(QStringLiteral("Preparing to Connect")));
  EXPECT_FALSE(w.Succeeded());
  EXPECT_TRUE(w.btnOK->isEnabled());
  EXPECT_FALSE(w.btnStop->isEnabled());
}

// A session whose uploads wait, while block is set, until they are aborted
// (or block is cleared), however long a busy machine takes to get there; it
// records what it was asked, and uploads that ran out of a test's wait.
class BlockingSession : public FtpSession {
 public:
  // Atomic because the test thread changes it while an upload thread reads it.
  std::atomic<bool> block{true};
  // Counters read by the test: sessions opened, uploads tried and uploads that gave up on their
  // own deadline.
  std::atomic<int> opens{0}, puts{0}, waitedOut{0};
  void setLogHandler(LogHandler) override {}
  void setProgressHandler(ProgressHandler) override {}
  // Opening clears the abort, so a reopened session can upload again after Stop.
  bool open(const FtpSettings&) override {
    std::lock_guard<std::mutex> l(m_);
    aborted_ = false;
    ++opens;
    return true;
  }
  bool isOpen() const override { return true; }
  bool isEncrypted() const override { return false; }
  // Folder and file operations fail once aborted, so the run stops after an abort.
  bool changeDir(const QString&) override { return !aborted_; }
  bool changeDirUp() override { return !aborted_; }
  QString currentDir() const override { return {}; }
  bool makeDir(const QString&) override { return true; }
  // Waits in 50 ms slices under the lock until aborted, unblocked or past test::kReadyWaitMs; the
  // deadline keeps a stuck test from hanging and is counted in waitedOut, and the return value
  // reports whether the upload was aborted.
  bool putFile(const QString&, const QString&, FtpTransferType) override {
    ++puts;
    std::unique_lock<std::mutex> l(m_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kReadyWaitMs);
    while (block && !aborted_) {
      if (std::chrono::steady_clock::now() >= end) {
        ++waitedOut;
        break;
      }
      cv_.wait_for(l, std::chrono::milliseconds(50), [this] { return aborted_; });
    }
    return !aborted_;
  }
  // The open-file upload behaves exactly like putFile, blocking included.
  bool putOpenFile(int, const QString& shown, const QString& remote, FtpTransferType type) override {
    return putFile(shown, remote, type);
  }
  bool renameFile(const QString&, const QString&) override { return !aborted_; }
  bool deleteFile(const QString&) override { return !aborted_; }
  bool list(QStringList*) override { return true; }
  void quit() override {}
  // Sets the flag under the same lock putFile waits on and wakes it, so a blocked upload returns
  // at once rather than after its next slice.
  void abort() override {
    std::lock_guard<std::mutex> l(m_);
    aborted_ = true;
    cv_.notify_all();
  }
  bool wasAborted() const override { return aborted_; }
  QString lastError() const override { return QStringLiteral("aborted"); }
  int lastReplyCode() const override { return 0; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  // Guarded by m_ in open, putFile and abort.
  bool aborted_ = false;
};

// Starts publishing the site through the window, over blocking sessions
// (whether the first blocks as given), to a made-up host; *session is the
// last session made and ended counts the window's ends.
void startOverBlockingSessions(TfrmPublishState& w, TXMLWebSite& site, int mode, bool block,
                               BlockingSession*& session, int& ended) {
  // Every session the factory makes starts with the given block value and becomes *session; both
  // are captured by reference, so they must outlive the window's run.
  w.SessionFactory = [&session, block] {
    auto s = std::make_unique<BlockingSession>();
    s->block = block;
    session = s.get();
    return std::unique_ptr<FtpSession>(std::move(s));
  };
  TFTPProfile profile;
  profile.Host = QStringLiteral("host.invalid");
  w.SetProfile(profile);
  w.SetSite(&site);
  w.Job()->Mode = mode;
  // Connected before StartPublish, so an end that happens inside the call is counted too.
  QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
  w.StartPublish();
}

// Stop aborts the blocked upload at once and offers Resume; Resume with uploads unblocked then
// finishes the job.
TEST_F(PublishDialog, StopAnswersAtOnceAndResumeFinishes) {
  TfrmPublishState w;
  BlockingSession* session = nullptr;
  int ended = 0;
  startOverBlockingSessions(w, site_, pmAll, true, session, ended);
  // Waits until an upload is under way and held by the session.
  ASSERT_TRUE(waitFor([&] { return session && session->puts >= 1; }));
  EXPECT_TRUE(w.Running());
  EXPECT_FALSE(w.btnOK->isEnabled());
  w.btnStop->click();
  ASSERT_TRUE(waitFor([&] { return ended == 1; }));
  // Stop ended the upload under way by aborting it, not by waiting it out.
  EXPECT_TRUE(session->wasAborted());
  // No upload reached its own deadline, so the abort from Stop is what ended it.
  EXPECT_EQ(session->waitedOut, 0);
  EXPECT_EQ(w.btnStop->text(), QStringLiteral("&Resume"));
  EXPECT_TRUE(w.btnOK->isEnabled());
  EXPECT_TRUE(w.MsgMemo->toPlainText().endsWith(QStringLiteral("Publishing Failed ! ")));
  EXPECT_FALSE(w.Succeeded());

  // Unblocks the same session before resuming.
  session->block = false;
  w.btnStop->click();
  ASSERT_TRUE(waitFor([&] { return ended == 2; }));
  EXPECT_TRUE(w.Succeeded());
  // Two opens on the last session made means Resume reopened that session rather than making a new
  // one.
  EXPECT_EQ(session->opens, 2);
  EXPECT_FALSE(w.btnStop->isEnabled());
  // The final log line gives the count of files sent.
  EXPECT_TRUE(w.MsgMemo->toPlainText().contains(QRegularExpression(
      QStringLiteral("Publishing Completed ! \n\\d+ files sent to the server\\.$"))))
      << w.MsgMemo->toPlainText().toStdString();
}

// Publishing the HTML only from a computer that lacks a picture: the page
// links it by name, and both the upload window's log and the local
// publication's message say it was not sent.
TEST_F(PublishDialog, HtmlOnlyPublishingTellsOfFilesThisComputerLacks) {
  // The file lies in a fresh temp folder where "pics/photo.png" is never created.
  const QString gone = test::makeTempDir(QStringLiteral("gone")) + QStringLiteral("pics/photo.png");
  // The log names both the missing local file and the site path the page links to.
  const QString told = QStringLiteral("File not found: ") + gone + QStringLiteral(" (images/photo.png not sent)");
  auto picture = site_.GetPage(0)->NewComponent(ckImage);
  picture->SetWidth(8), picture->SetHeight(8);
  // Both the source and the preview file point at the missing picture.
  picture->SetAttr(QStringLiteral("src"), gone);
  picture->SetAttr(QStringLiteral("previewfile"), gone);
  site_.GetPage(0)->AddComponent(std::move(picture));

  TfrmPublishState w;
  BlockingSession* session = nullptr;
  int ended = 0;
  // Uploads do not block here, so the run ends by itself.
  startOverBlockingSessions(w, site_, pmPagesOnly, false, session, ended);
  ASSERT_TRUE(waitFor([&] { return ended == 1; }));
  const QString log = w.MsgMemo->toPlainText();
  EXPECT_TRUE(log.contains(told)) << log.toStdString();
  EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("Publishing Completed ! \n\\d+ files sent to the server\\.$"))))
      << log.toStdString();
  // The written page still links the picture under the images folder, even though it was not sent.
  EXPECT_TRUE(readFile(TempFolder + QStringLiteral("index.html")).contains("src=\"images/photo.png\""));

  // The same job to a local folder reports the same missing file in its closing box.
  const QString folder = test::makeTempDir(QStringLiteral("local"));
  TfrmPublish dlg;
  dlg.rbLocal->click();
  dlg.rbHtmlOnly->click();
  dlg.edtFolder->setText(folder);
  dlg.Publish();
  ASSERT_FALSE(boxes().texts().isEmpty());
  EXPECT_TRUE(boxes().texts().last().contains(told)) << boxes().texts().last().toStdString();
  EXPECT_TRUE(readFile(folder + QStringLiteral("index.html")).contains("src=\"images/photo.png\""));
}

// "Publish all files" to a server that stops in the middle of the front
// page: the live page stays as it was, the log says what happened in
// words, and once the server is back Resume sends the rest, every file
// whole, the count ending at its maximum.
TEST_F(PublishDialog, ServerStoppedInTheMiddleOfAPageThenResume) {
  // Far larger than what one read of the server takes: it stops mid-page.
  auto code = site_.GetPage(0)->NewComponent(ckHtml);
  // 600000 characters inside an HTML comment, making index.html far larger than one read by the
  // server.
  code->SetAttr(QStringLiteral("script"), QStringLiteral("<!-- ") + QString(600000, QLatin1Char('x')) +
                                              QStringLiteral(" -->"));
  site_.GetPage(0)->AddComponent(std::move(code));
  test::FtpTestServer::Options o;
  // The pattern matches the name the page is uploaded under; after one byte the server stops.
  o.stopInUploadOf = QStringLiteral("index.html*");
  o.stopAfterBytes = 1;
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  // Only the live index.html exists beforehand; it must survive the failed upload unchanged.
  const QByteArray oldFront = "<html><body>the page as it was</body></html>\n";
  ASSERT_TRUE(writeFile(server.root() + QStringLiteral("www/index.html"), oldFront));

  TfrmPublishState w;
  // A short timeout keeps the failure and the resume quick.
  w.TimeoutSeconds = 10;
  TFTPProfile profile = test::profileFor(server, QStringLiteral("www"));
  w.SetProfile(profile);
  w.SetSite(&site_);
  w.Job()->Mode = pmAll;
  w.Job()->Backup = false;
  int ended = 0;
  QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
  w.StartPublish();
  ASSERT_TRUE(waitFor([&] { return ended == 1; }));
  QStringList lines = w.MsgMemo->toPlainText().split(QLatin1Char('\n'));
  // The last five lines: the cause, the failed upload, the part file left on the server, a blank
  // line and the failure.
  EXPECT_EQ(lines.mid(lines.size() - 5),
            (QStringList{"The server closed the connection while index.html was being sent.", "Upload file failed",
                         "index.html.tavolin-part stays on the server until Resume or the next publication replaces "
                         "it.",
                         QString(), "Publishing Failed ! "}))
      << w.MsgMemo->toPlainText().right(2000).toStdString();
  EXPECT_EQ(w.btnStop->text(), QStringLiteral("&Resume"));
  // The upload went to the part file, so the live page still holds the old content.
  EXPECT_EQ(server.fileContent(QStringLiteral("www/index.html")), oldFront);

  // Restarted with default options, the server no longer stops.
  ASSERT_TRUE(server.restart(test::FtpTestServer::Options()));
  w.btnStop->click();  // Resume
  ASSERT_TRUE(waitFor([&] { return ended == 2; }));
  const QString log = w.MsgMemo->toPlainText();
  ASSERT_TRUE(w.Succeeded()) << log.right(3000).toStdString();
  // The progress bar is full and the title reads "n/n" with n its maximum.
  EXPECT_EQ(w.PB->value(), w.PB->maximum());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("%1/%1").arg(w.PB->maximum()));
  // Every file the job holds is on the server as written here (pages go up
  // as text: the server keeps its own line ends), and nothing else is.
  QStringList onServer;
  QDirIterator it(server.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) onServer << QDir(server.root() + QStringLiteral("www")).relativeFilePath(it.next());
  QStringList sent;
  // Root files go into www itself, pictures and linked files into the job's subfolders.
  for (TPublishList list : {TPublishList::Root, TPublishList::Pictures, TPublishList::Links}) {
    const QString folder = list == TPublishList::Pictures ? w.Job()->PictureSubFolder + QStringLiteral("/")
                           : list == TPublishList::Links  ? w.Job()->LinkSubFolder + QStringLiteral("/")
                                                          : QString();
    for (const TPublishPair& pair : w.Job()->Pairs(list)) {
      sent << folder + pair.target;
      QByteArray local = readFile(pair.local);
      // Pages go up as text, so CRLF line ends are compared as LF.
      if (!IsBinaryTransfer(pair.local)) local.replace("\r\n", "\n");
      EXPECT_TRUE(server.fileContent(QStringLiteral("www/") + folder + pair.target) == local)
          << pair.target.toStdString();
    }
  }
  onServer.sort();
  sent.sort();
  // Equal sorted lists mean no part file or other stray file remains on the server.
  EXPECT_EQ(onServer, sent);
  EXPECT_TRUE(sent.contains(QStringLiteral("index.html")));
  // The whole large page arrived, not only what was sent before the stop.
  EXPECT_GT(server.fileContent(QStringLiteral("www/index.html")).size(), 600000);
}

// Through the dialog to a real server: a wrong remote folder fails, Resume
// after the folder exists completes, and only then the site records it.
TEST_F(PublishDialog, FtpPublishFailsThenResumes) {
  // A server with its own password, used to check that the password never reaches the log.
  test::FtpTestServer::Options o;
  o.password = QStringLiteral("Srv-pw-31");
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();

  TfrmPublish dlg;
  dlg.ExecProfileDialog = [&](TfrmPublishNewSite& p) {
    p.edtHost->setText(QStringLiteral("FTP://127.0.0.1"));
    p.sePort->setValue(server.port());
    p.edtUser->setText(server.user());
    p.edtFolder->setText(QStringLiteral("www"));
    return p.TryAccept();
  };
  dlg.NewProfile();  // no password stored: the dialog asks for it
  QString asked;
  // Called because the new profile has no password; it records which profile asked.
  dlg.AskPassword = [&](const TFTPProfile& p, QString* pw) {
    asked = p.Name;
    *pw = server.password();
    return true;
  };
  QString log;
  bool recordedDuringRun = true;
  // Runs in place of the window's modal run: it waits for the failed end, creates the folder,
  // resumes, waits for success and closes with OK.
  dlg.ExecStateWindow = [&](TfrmPublishState& w) {
    w.TimeoutSeconds = 10;
    int ended = 0;
    QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Publish State"));
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    EXPECT_TRUE(w.btnOK->isEnabled());
    EXPECT_FALSE(w.Succeeded());
    EXPECT_EQ(w.btnStop->text(), QStringLiteral("&Resume"));
    EXPECT_TRUE(w.MsgMemo->toPlainText().contains(QStringLiteral("Change to Remote Folder failed")));
    // Captured after the failed run, to show the site records a publication only on success.
    recordedDuringRun = site_.GetPage(0)->GetHtmlPublished() == 1;
    QDir().mkpath(server.root() + QStringLiteral("www"));
    w.btnStop->click();  // Resume
    EXPECT_FALSE(w.btnOK->isEnabled());
    ASSERT_TRUE(waitFor([&] { return ended == 2; }));
    EXPECT_TRUE(w.btnOK->isEnabled());
    EXPECT_TRUE(w.Succeeded());
    EXPECT_FALSE(w.btnStop->isEnabled());
    EXPECT_EQ(w.PB->value(), w.PB->maximum());
    log = w.MsgMemo->toPlainText();
    w.btnOK->click();
  };
  dlg.rbAllFiles->setChecked(true);
  // makeTempDir returns the folder with a trailing separator, so the backup file name is appended
  // directly.
  const QString backups = test::makeTempDir("backups");
  dlg.chkBackup->setChecked(true);
  dlg.edtBackupFolder->setText(backups);
  dlg.Publish();
  EXPECT_EQ(asked, QStringLiteral("New Server"));
  EXPECT_FALSE(recordedDuringRun);
  EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
  EXPECT_TRUE(log.contains(QStringLiteral("Publishing Completed ! ")));
  // The log shows the PASS command masked.
  EXPECT_TRUE(log.contains(QStringLiteral("> PASS *******")));
  EXPECT_FALSE(log.contains(QStringLiteral("Srv-pw-31")));
  EXPECT_TRUE(server.fileContent(QStringLiteral("www/index.html")).contains("<html"));
  EXPECT_FALSE(server.fileContent(QStringLiteral("www/contact.html")).isEmpty());
  // The backup stays on this computer: the site file is not uploaded.
  EXPECT_TRUE(server.fileContent(QStringLiteral("www/untitled.wss")).isEmpty());
  // The backup goes into the chosen local folder, not to the server.
  EXPECT_TRUE(QFileInfo(backups + QStringLiteral("untitled.wss")).isFile());
  EXPECT_EQ(site_.GetPage(0)->GetHtmlPublished(), 1);
  // The profile used is saved as the last choice.
  EXPECT_EQ(configValue(QStringLiteral("LastChoice")), QStringLiteral("New Server"));
}

// A page removed after a publication: its file stays in the folder or on the
// server, and the closing box or the log names it, once. On the server a
// removal that changes no other page sends nothing and is still told.
TEST_F(PublishDialog, TheFileOfARemovedPageIsNamedOnce) {
  // Moves the page to the end before removing it; RemovePage returns a negative value on failure.
  const auto removePage = [&](const char* name) {
    TXMLWebPage* page = site_.FindPageByName(QLatin1String(name));
    ASSERT_TRUE(page);
    site_.MovePageToEnd(page);
    ASSERT_GE(site_.RemovePage(page), 0);
  };
  // Shared middle part of the message naming leftover files of removed pages.
  const QString told = QStringLiteral(" (the program does not delete them); remove them when no link needs them:");
  {
    const QString folder = test::makeTempDir(QStringLiteral("local"));
    // Publishes to the local folder with either all files or changed files only, and expects the
    // dialog accepted.
    const auto publishLocal = [&](bool changedOnly) {
      TfrmPublish dlg;
      dlg.rbLocal->click();
      (changedOnly ? dlg.rbChangedFiles : dlg.rbAllFiles)->setChecked(true);
      dlg.edtFolder->setText(folder);
      dlg.Publish();
      EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    };
    publishLocal(false);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("about.html")));
    removePage("about");
    const qsizetype shown = boxes().texts().size();
    // A changed-files run after the removal shows one box naming about.html together with the
    // nothing-to-send notice.
    publishLocal(true);
    ASSERT_EQ(boxes().texts().size(), shown + 1);
    // No other page named it: nothing else changed.
    EXPECT_EQ(boxes().texts().last(), QStringLiteral("The old files of removed pages stay in ") +
                                          QDir::toNativeSeparators(folder) + told +
                                          QStringLiteral("\r\n    about.html\r\nNothing to send into ") +
                                          QDir::toNativeSeparators(folder) +
                                          QStringLiteral(": every file of the site is there as it is now."));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("about.html")));
    // A further run shows only the nothing-to-send notice: the removed page is named once.
    publishLocal(true);
    ASSERT_EQ(boxes().texts().size(), shown + 2);
    EXPECT_EQ(boxes().texts().last(), QStringLiteral("Nothing to send into ") + QDir::toNativeSeparators(folder) +
                                          QStringLiteral(": every file of the site is there as it is now."));
  }

  test::FtpTestServer server;
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  // The remote folder must exist, or changing into it fails.
  QDir().mkpath(server.root() + QStringLiteral("www"));
  const auto publishFtp = [&](bool changedOnly) {
    TfrmPublish dlg;
    dlg.rbRemote->click();
    dlg.ExecProfileDialog = [&](TfrmPublishNewSite& p) {
      p.edtHost->setText(QStringLiteral("FTP://127.0.0.1"));
      p.sePort->setValue(server.port());
      p.edtUser->setText(server.user());
      p.edtPassword->setText(server.password());
      p.edtFolder->setText(QStringLiteral("www"));
      return p.TryAccept();
    };
    dlg.AskPassword = [&](const TFTPProfile&, QString* pw) {
      *pw = server.password();
      return true;
    };
    // Publish.dat keeps the profile between dialogs, so only the first call creates it.
    if (dlg.lstProfiles->count() == 0) dlg.NewProfile();
    (changedOnly ? dlg.rbChangedFiles : dlg.rbAllFiles)->setChecked(true);
    QString log;
    dlg.ExecStateWindow = [&](TfrmPublishState& w) {
      w.TimeoutSeconds = 10;
      int ended = 0;
      QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
      w.show();
      // EXPECT rather than ASSERT, since the log is still returned on a timeout.
      EXPECT_TRUE(waitFor([&] { return ended == 1; }));
      log = w.MsgMemo->toPlainText();
      w.btnOK->click();
    };
    dlg.Publish();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    return log;
  };
  publishFtp(false);
  ASSERT_FALSE(server.fileContent(QStringLiteral("www/contact.html")).isEmpty());
  removePage("contact");
  // No other page links contact, so nothing is sent, yet the log names contact.html.
  const QString log = publishFtp(true);
  EXPECT_TRUE(log.contains(QStringLiteral("No File Need Publish ! "))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("The old files of removed pages stay on the server") + told +
                           QStringLiteral("\n    contact.html")))
      << log.toStdString();
  EXPECT_FALSE(server.fileContent(QStringLiteral("www/contact.html")).isEmpty());
  // A second changed-files run no longer mentions removed pages.
  const QString again = publishFtp(true);
  EXPECT_FALSE(again.contains(QStringLiteral("removed pages"))) << again.toStdString();
}

}  // namespace
}  // namespace tavolin
