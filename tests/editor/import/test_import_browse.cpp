// The page import's "browse..." opens where the user's pages are: the
// folder of a page typed in the box, else of the last page imported from
// this computer, else the documents folder, else home; never the program's
// working folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>

#include <memory>

#include "common/TestEnv.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/wImportHtml.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "platform/MessageService.h"

using namespace tavolin;

namespace {

// Answers the file dialog with a file, and keeps the folder it opened in.
class FolderRecordingDialogs : public FileDialogService {
 public:
  QString getOpenFileName(QWidget*, const QString&, const QString& folder, const QString&) override {
    folders << folder;
    return answer;
  }
  QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return QString();
  }
  QStringList folders;
  QString answer;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

TEST(ImportBrowse, TheFileDialogOpensWhereTheUsersPagesAre) {
  test::ScopedEditorDialogs keep;
  auto dialogs = std::make_shared<FolderRecordingDialogs>();
  EditorDialogs().files = dialogs;
  auto recording = std::make_unique<RecordingMessageService>();
  auto oldBoxes = setMessageService(std::move(recording));
  // The program runs from a folder of its own, which holds no pages.
  const QString working = test::makeTempDir("working");
  const QString wasCurrent = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(working));
  struct Restore {
    QString dir;
    ~Restore() { QDir::setCurrent(dir); }
  } restore{wasCurrent};

  const QString home = QDir::homePath();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  ASSERT_FALSE(documents.isEmpty());
  struct KeepDocuments {
    QString folder;
    bool was;
    ~KeepDocuments() {
      if (was) QDir().mkpath(folder);
    }
  } keepDocuments{documents, QFileInfo(documents).isDir()};
  ASSERT_NE(QDir::cleanPath(home), QDir::cleanPath(QDir::rootPath()));
  const QString pages = test::makeTempDir("pages");
  ASSERT_TRUE(writeFile(pages + "a.html", "<p>Alpha</p>"));
  ASSERT_TRUE(QDir().mkpath(home + "/typed"));
  const auto browse = [&](const QString& typed) {
    TfrmImportHtml d;
    d.rbLocal()->setChecked(true);
    d.rbLocalClick();
    d.edtUrl()->setText(typed);
    const int before = int(dialogs->folders.size());
    dialogs->answer = pages + "a.html";
    d.btnBrowse()->click();
    // The chosen file goes into the box.
    EXPECT_EQ(d.edtUrl()->text(), pages + "a.html");
    return int(dialogs->folders.size()) == before + 1 ? QDir::cleanPath(dialogs->folders.last()) : QString();
  };

  // No page imported yet whose folder is still there: the documents folder
  // when there is one, else home.
  {
    const QString gone = test::makeTempDir("gone");
    ASSERT_TRUE(writeFile(gone + "g.html", "<p>Gone</p>"));
    TfrmImportHtml d;
    d.rbLocal()->setChecked(true);
    d.edtUrl()->setText(gone + "g.html");
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(QDir(gone).removeRecursively());
  }
  ASSERT_TRUE(QDir().mkpath(documents));
  EXPECT_EQ(browse(""), QDir::cleanPath(documents));
  ASSERT_TRUE(QDir(documents).removeRecursively());
  EXPECT_EQ(browse(""), QDir::cleanPath(home));

  // A page imported from this computer: the next browse opens in its folder.
  {
    TfrmImportHtml d;
    d.rbLocal()->setChecked(true);
    d.edtUrl()->setText(pages + "a.html");
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
  }
  EXPECT_EQ(browse(""), QDir::cleanPath(pages));
  // A page typed in the box, by its path or from home, goes first; one in a
  // folder that is not there does not.
  EXPECT_EQ(browse("~/typed/page.html"), QDir::cleanPath(home + "/typed"));
  EXPECT_EQ(browse(QDir::cleanPath(home + "/typed") + "/"), QDir::cleanPath(home + "/typed"));
  EXPECT_EQ(browse("/nonexistent/folder/page.html"), QDir::cleanPath(pages));
  for (const QString& folder : dialogs->folders) EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(working));
  // The next dialog starts on "From remote site" again, as at start.
  {
    TfrmImportHtml d;
    d.rbInternet()->setChecked(true);
  }
  setMessageService(std::move(oldBoxes));
}
