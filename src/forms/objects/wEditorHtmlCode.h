#pragma once
// The HTML code editor ("Html Editor"): the text of an HTML-code object, a
// piece of HTML or script that the page writer copies into the page as it is.

#include <QDialog>

#include <functional>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

class QMenu;
class QPushButton;
class QToolBar;
class QAction;

namespace tavolin {

class TCodeMemo;
class THtmlHighlighter;
class TXMLWebComponent;
class TXMLWebPage;

class TfrmEditorHtmlCode : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorHtmlCode(QWidget* parent = nullptr);
  ~TfrmEditorHtmlCode() override;

  // The memo's whole text; its history starts afresh.
  void SetCode(const QString& text);
  // The memo's lines joined with CR LF, no break after the last line.
  void GetCode(QString& text) const;
  QString GetCode() const;

  // "Open": the chosen file replaces the whole text, undoably. False when
  // nothing was chosen or the file cannot be read.
  bool OpenFile();

  // Seam for tests; by default the real file dialog. "" when cancelled.
  std::function<QString()> ChooseFile;

  TCodeMemo* SynMemo1 = nullptr;
  THtmlHighlighter* SynHTMLSyn1 = nullptr;
  QToolBar* TBXToolbar1 = nullptr;
  QAction* actOpen = nullptr;
  QAction* actUndo = nullptr;
  QAction* actRedo = nullptr;
  QAction* actCut = nullptr;
  QAction* actCopy = nullptr;
  QAction* actPaste = nullptr;
  QMenu* HtmlEditorPopUp = nullptr;
};

// Insert: the editor with an empty text; on OK *code takes its text.
// exec replaces the modal run in tests (true = OK).
bool RunHtmlCodeInsertDialog(QWidget* parent, QString* code,
                             const std::function<bool(TfrmEditorHtmlCode&)>& exec = {});
// Edit: the editor with the object's "script"; on OK a changed text becomes
// one undo step of the object, executed and pushed on the page's undo list.
// Returns whether anything changed.
bool RunHtmlCodeEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                           const std::function<bool(TfrmEditorHtmlCode&)>& exec = {});
// Edit for the editor window's edit command: on OK a changed text is
// recorded as "script" in list (nothing written). False when cancelled.
bool RunHtmlCodeRecordDialog(QWidget* parent, TXMLWebComponent* component, TAttributeList* list,
                             const std::function<bool(TfrmEditorHtmlCode&)>& exec = {});

}  // namespace tavolin
