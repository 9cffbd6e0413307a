/*
 * Opens one editor window over a temporary copy of a fixture site, with the program's globals
 * swapped for test ones: a recording message service, default settings, a recent-files list and,
 * if asked, a program clipboard. The destructor closes the site and destroys the editor before
 * undoing each swap, putting the old message service back last.
 */
#pragma once
// An editor window with the program's folders and settings, showing a copy
// of a fixture site; message boxes are recorded.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <memory>

#include "EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/commands/cwClipBoard.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebPage.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"

namespace tavolin::test {

struct EditorSiteFixture {
  // site: a file of tests/fixtures/editor; withClipboard: the program
  // clipboard exists and the system clipboard starts empty.
  explicit EditorSiteFixture(const QString& site, bool withClipboard = false)
      : withClipboard_(withClipboard) {
    // boxes points into the recording service only while it is installed; the service it replaces
    // waits in oldBoxes.
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    oldBoxes = setMessageService(std::move(m));
    InitPaths();
    ResetSettingsToDefaults();
    RecentFiles = new TMRUManager(20);
    if (withClipboard_) {
      TavolinClipBoard = new TTavolinClipBoard();
      QGuiApplication::clipboard()->clear();
    }
    // Hints are answered, never shown.
    oldHint_ = EditorDialogs().hint;
    // Each hint is counted and answered false; the destructor puts the old hook back.
    EditorDialogs().hint = [this](QWidget*, const QString&) {
      ++hints;
      return false;
    };
    editor = std::make_unique<TfrmEditMain>();
    dir = makeTempDir("site");
    QFile::copy(fixturePath("editor/" + site), dir + site);
    editor->OpenSite(dir + site, false);
    doc = editor->designView()->document();
  }
  ~EditorSiteFixture() {
    // The site closes while the editor and the recording service still exist, so a box shown on
    // closing is recorded.
    editor->CloseSite();
    editor.reset();
    if (withClipboard_) {
      delete TavolinClipBoard;
      TavolinClipBoard = nullptr;
      QGuiApplication::clipboard()->clear();
    }
    delete RecentFiles;
    RecentFiles = nullptr;
    EditorDialogs().hint = std::move(oldHint_);
    setMessageService(std::move(oldBoxes));
  }
  // Copies are refused, as each would restore the same globals again.
  EditorSiteFixture(const EditorSiteFixture&) = delete;
  EditorSiteFixture& operator=(const EditorSiteFixture&) = delete;

  TXMLWebPage* page() const { return editor->CurrentPage(); }
  WUndoRedoList* undo() const { return page()->GetUndoList(); }
  void select(const QStringList& ids) {
    editor->ClearSelection();
    // Ids are looked up with the prefix CMP-, after the selection is cleared, so only the listed
    // elements end up selected.
    for (const QString& id : ids) editor->SelectElement(doc->getElementById("CMP-" + id));
  }

  RecordingMessageService* boxes = nullptr;
  int hints = 0;
  std::unique_ptr<MessageService> oldBoxes;
  std::unique_ptr<TfrmEditMain> editor;
  DesignDocument* doc = nullptr;
  QString dir;

 private:
  bool withClipboard_;
  std::function<bool(QWidget*, const QString&)> oldHint_;
};

}  // namespace tavolin::test
