// One site file open in two windows: this editor window's Save, Save As,
// Save as Backup, the save of the save-changes question (Exit) and the
// publishing backup ask before writing over what the other window saved.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <memory>

#include "editor/EditorSiteFixture.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/SitePublish.h"

using namespace tavolin;

namespace {

class AnsweringFileDialogs : public FileDialogService {
 public:
  QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return answers.isEmpty() ? QString() : answers.takeFirst();
  }
  QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return answers.isEmpty() ? QString() : answers.takeFirst();
  }
  QStringList answers;
};

QString firstPageIn(const QString& path) {
  TXMLWebSite reader;
  return reader.LoadFromFile(path) == slSite ? reader.GetPageAt(0)->GetName() : QStringLiteral("<no site>");
}

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The editor window's site, and the other window's copy of the same file,
// which renames its first page and saves.
struct TwoWindows {
  test::ScopedEditorDialogs keep;
  test::EditorSiteFixture f{QStringLiteral("demo.wss")};
  AnsweringFileDialogs* dialogs = nullptr;
  QString file;
  TXMLWebSite other;

  TwoWindows() {
    auto d = std::make_shared<AnsweringFileDialogs>();
    dialogs = d.get();
    EditorDialogs().files = d;
    file = CurrentSite->GetFileName();
    EXPECT_EQ(other.LoadFromFile(file), slSite);
  }
  void otherSaves(const QString& name = QStringLiteral("theirs")) {
    other.GetPageAt(0)->SetName(name);
    ASSERT_TRUE(other.SaveToFile(file));
  }
  void change() {
    CurrentSite->GetPageAt(0)->SetName(QStringLiteral("mine"));
    CurrentSite->SetModified(true);
  }
  QStringList questions() const {
    QStringList out;
    for (const auto& b : f.boxes->boxes)
      if ((b.flags & 0xF) == MB_YESNO) out << b.text;
    return out;
  }
};

}  // namespace

// Save and Save As onto the open file: No keeps the other window's save and
// this window's changes, unsaved; Yes writes over it; without a change
// outside nothing is asked.
TEST(TwoWindowsOneSite, SaveAndSaveAsAskBeforeWritingOverTheOtherSave) {
  struct Case {
    const char* name;
    bool otherSaved;
    bool saveAs;  // Save As, choosing the open file again
    int answer;
    bool asked;
    bool saved;
  };
  const Case cases[] = {
      {"Save, nothing outside", false, false, IDNO, false, true},
      {"Save As onto itself, nothing outside", false, true, IDNO, false, true},
      {"Save, No", true, false, IDNO, true, false},
      {"Save, Yes", true, false, IDYES, true, true},
      {"Save As onto itself, No", true, true, IDNO, true, false},
      {"Save As onto itself, Yes", true, true, IDYES, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoWindows w;
    if (c.otherSaved) w.otherSaves();
    const QByteArray outside = bytesOf(w.file);
    w.change();
    const QString caption = w.f.editor->Caption();
    w.f.boxes->answers = {c.answer};
    if (c.saveAs) {
      w.dialogs->answers = {w.file};
      w.f.editor->actFileSaveAsExecute();
    } else {
      w.f.editor->actFileSaveExecute();
    }
    EXPECT_EQ(w.questions().size(), c.asked ? 1 : 0) << w.f.boxes->texts().join("\n").toStdString();
    EXPECT_EQ(w.f.boxes->boxes.size(), w.questions().size()) << w.f.boxes->texts().join("\n").toStdString();
    EXPECT_EQ(CurrentSite->IsChanged(), !c.saved);
    EXPECT_EQ(CurrentSite->GetFileName(), w.file);
    if (c.saved) {
      EXPECT_EQ(firstPageIn(w.file), "mine");
    } else {
      EXPECT_EQ(bytesOf(w.file), outside);
      EXPECT_EQ(w.f.editor->Caption(), caption);
    }
  }
}

// The save of the save-changes question (Exit, New, Open): No to writing
// over the other save answers that the site may not be discarded.
TEST(TwoWindowsOneSite, ExitKeepsTheSiteOpenWhenTheUserKeepsTheOtherSave) {
  TwoWindows w;
  w.otherSaves();
  w.change();
  w.f.boxes->answers = {IDYES, IDNO};
  EXPECT_FALSE(w.f.editor->QuerySaveChanges());
  ASSERT_EQ(w.f.boxes->boxes.size(), 2) << w.f.boxes->texts().join("\n").toStdString();
  EXPECT_TRUE(w.f.boxes->boxes[0].text.startsWith("Save changes to "));
  EXPECT_EQ(w.questions().size(), 1);
  EXPECT_EQ(firstPageIn(w.file), "theirs");
  EXPECT_TRUE(CurrentSite->IsChanged());
  // Asked again, Yes writes over it, and the program may go on.
  w.f.boxes->answers = {IDYES, IDYES};
  EXPECT_TRUE(w.f.editor->QuerySaveChanges());
  EXPECT_EQ(firstPageIn(w.file), "mine");
  EXPECT_FALSE(CurrentSite->IsChanged());
}

// Own saves one after another, and a site opened again after the other
// window saved, save without a question.
TEST(TwoWindowsOneSite, OwnSavesAndAReopenAskNothing) {
  TwoWindows w;
  w.change();
  w.f.editor->actFileSaveExecute();
  CurrentSite->GetPageAt(0)->SetName("mine again");
  CurrentSite->SetModified(true);
  w.f.editor->actFileSaveExecute();
  EXPECT_TRUE(w.f.boxes->boxes.isEmpty()) << w.f.boxes->texts().join("\n").toStdString();
  EXPECT_EQ(firstPageIn(w.file), "mine again");
  w.f.boxes->answers = {IDYES};
  w.otherSaves();
  w.f.editor->CloseSite();
  w.f.editor->OpenSite(w.file, false);
  w.f.boxes->boxes.clear();
  w.change();
  w.f.editor->actFileSaveExecute();
  EXPECT_TRUE(w.f.boxes->boxes.isEmpty()) << w.f.boxes->texts().join("\n").toStdString();
  EXPECT_EQ(firstPageIn(w.file), "mine");
}

// Backups written over the open file, from the editor and from publishing,
// ask the same; a backup elsewhere asks nothing.
TEST(TwoWindowsOneSite, BackupsOverTheOpenFileAsk) {
  {
    TwoWindows w;
    w.otherSaves();
    w.f.boxes->answers = {IDNO};
    w.dialogs->answers = {w.file};
    w.f.editor->actFileSaveAsBackupExecute();
    EXPECT_EQ(w.questions().size(), 1);
    EXPECT_EQ(firstPageIn(w.file), "theirs");
    w.dialogs->answers = {w.f.dir + "elsewhere.wss"};
    w.f.editor->actFileSaveAsBackupExecute();
    EXPECT_EQ(w.questions().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(w.f.dir + "elsewhere.wss"));
  }
  {
    TwoWindows w;
    w.otherSaves();
    w.f.boxes->answers = {IDNO};
    QString error;
    EXPECT_FALSE(SaveSiteBackup(CurrentSite, QFileInfo(w.file).absolutePath(), QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(w.questions().size(), 1);
    EXPECT_EQ(firstPageIn(w.file), "theirs");
  }
}
