// A site file that is a named pipe (an archive from someone else can carry
// one) given to the editor's open, a recent file, Import Site or the old
// page import: the editor says why at once, never waits on the pipe, and
// stays usable.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/NonRegularFiles.h"
#include "editor/EditorSiteFixture.h"
#include "editor/window/EditorDialogs.h"
#include "model/dwWebSite.h"

namespace tavolin::test {
namespace {

TEST(SiteFileKinds, TheEditorRefusesANamedPipeAtOnceAndStaysUsable) {
  EditorSiteFixture f("plain.wss");
  const QString pipe = f.dir + "shared.wss";
  ASSERT_TRUE(MakeNamedPipe(pipe));
  ASSERT_TRUE(QFile::copy(fixturePath("editor/plain.wss"), f.dir + "other.wss"));
  TEditorDialogs& dialogs = EditorDialogs();
  const auto oldProject = dialogs.projectFile;
  const auto oldPages = dialogs.oldPageFiles;
  dialogs.projectFile = [&](QWidget*, const QString&) { return pipe; };
  dialogs.oldPageFiles = [&](QWidget*) { return QStringList{pipe}; };
  const struct {
    const char* what;
    std::function<void()> run;
    const char* said;  // what the message says the file is, besides its name
  } ways[] = {
      {"File > Open",
       [&] {
         f.editor->CloseSite();
         f.editor->OpenSite(pipe, false);
       },
       "named pipe"},
      {"a template",
       [&] {
         f.editor->CloseSite();
         f.editor->OpenSite(pipe, true);
       },
       "named pipe"},
      {"a recent file", [&] { f.editor->RecentItemClick(pipe); }, "named pipe"},
      {"Import > Page from Another Project", [&] { f.editor->action("actFileImportProject")->trigger(); },
       "named pipe"},
      {"Import > Tavolin V1.x File", [&] { f.editor->action("actPageImport")->trigger(); }, ""},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    f.boxes->boxes.clear();
    {
      const PipeWaitGuard guard(pipe);
      w.run();
      EXPECT_FALSE(guard.waited()) << "the editor waited on the pipe";
    }
    const QString said = f.boxes->texts().join('\n');
    EXPECT_TRUE(said.contains(pipe)) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromLatin1(w.said))) << said.toStdString();
    // A site is open with a page to work on.
    ASSERT_NE(CurrentSite, nullptr);
    EXPECT_GE(CurrentSite->GetPageCount(), 1);
    EXPECT_NE(f.editor->CurrentPage(), nullptr);
  }
  // And a real site opens after it.
  f.boxes->boxes.clear();
  f.editor->CloseSite();
  f.editor->OpenSite(f.dir + "other.wss", false);
  ASSERT_NE(CurrentSite, nullptr);
  EXPECT_EQ(CurrentSite->GetFileName(), QDir(f.dir).absoluteFilePath("other.wss"));
  EXPECT_TRUE(f.boxes->texts().isEmpty()) << f.boxes->texts().join('\n').toStdString();
  dialogs.projectFile = oldProject;
  dialogs.oldPageFiles = oldPages;
}

}  // namespace
}  // namespace tavolin::test
