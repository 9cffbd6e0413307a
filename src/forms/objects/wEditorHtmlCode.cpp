/*
 * Edits the text of an HTML-code object in a highlighted memo, with toolbar and context-menu
 * commands forwarded to the memo and an Open command that replaces the text from a file. Text goes
 * in through SetCode and comes out of GetCode as CR LF lines. Three runners use the dialog: insert
 * hands the text to the caller, record adds a changed script attribute to a list without writing,
 * and edit turns a changed text into one applied undo step on the page's undo list.
 */
#include "forms/objects/wEditorHtmlCode.h"

#include "forms/common/AttrUpdate.h"
#include "forms/common/DialogButtons.h"
#include "forms/common/HtmlHighlighter.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/dwWebPage.h"
#include "platform/FileUtil.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStringDecoder>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace tavolin {

namespace {

const char* const kOpenFilter = "Text Files (*.txt);;Html Files (*.htm *.html);;All Files (*)";

// A file's text: UTF-8 when it is that, otherwise an older 8-bit page.
QString decodeText(const QByteArray& data) {
  // The whole buffer is decoded in one stateless pass; any invalid UTF-8 sequence sets hasError,
  // and the file is then read again as Latin-1, which maps every byte to one character and cannot
  // fail.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  if (utf8.hasError()) text = QString::fromLatin1(data);
  return text;
}

}  // namespace

TfrmEditorHtmlCode::TfrmEditorHtmlCode(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Html Editor"));
  // Maximize and system-menu buttons are added and minimize and context help removed, so the
  // editor can be enlarged to full screen.
  setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint) &
                 ~Qt::WindowMinimizeButtonHint & ~Qt::WindowContextHelpButtonHint);
  resize(601, 392);
  setSizeGripEnabled(true);
  // The default chooser opens in the user's files folder with kOpenFilter; tests replace
  // ChooseFile, and a null one makes OpenFile do nothing.
  ChooseFile = [this] {
    return QFileDialog::getOpenFileName(this, QString(), UserFilesFolder(), QString::fromLatin1(kOpenFilter));
  };

  SynMemo1 = new TCodeMemo(this);
  SynMemo1->setObjectName(QStringLiteral("SynMemo1"));
  // The highlighter works on the memo's document, which is also its parent.
  SynHTMLSyn1 = new THtmlHighlighter(SynMemo1->document());

  TBXToolbar1 = new QToolBar(this);
  TBXToolbar1->setFloatable(false);
  TBXToolbar1->setMovable(false);
  TBXToolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  actOpen = TBXToolbar1->addAction(QStringLiteral("Open"));
  TBXToolbar1->addSeparator();
  actUndo = TBXToolbar1->addAction(QStringLiteral("Undo"));
  actRedo = TBXToolbar1->addAction(QStringLiteral("Redo"));
  TBXToolbar1->addSeparator();
  actCut = TBXToolbar1->addAction(QStringLiteral("Cut"));
  actCopy = TBXToolbar1->addAction(QStringLiteral("Copy"));
  actPaste = TBXToolbar1->addAction(QStringLiteral("Paste"));
  connect(actOpen, &QAction::triggered, this, [this] { OpenFile(); });
  // Toolbar actions call the memo's own slots, so undo and redo use the memo's history, which
  // SetCode restarts and OpenFile extends.
  connect(actUndo, &QAction::triggered, SynMemo1, &QPlainTextEdit::undo);
  connect(actRedo, &QAction::triggered, SynMemo1, &QPlainTextEdit::redo);
  connect(actCut, &QAction::triggered, SynMemo1, &QPlainTextEdit::cut);
  connect(actCopy, &QAction::triggered, SynMemo1, &QPlainTextEdit::copy);
  connect(actPaste, &QAction::triggered, SynMemo1, &QPlainTextEdit::paste);

  HtmlEditorPopUp = new QMenu(this);
  // Each context-menu item shows the platform's standard shortcut for its command and calls the
  // given memo slot.
  auto addItem = [this](const QString& caption, QKeySequence::StandardKey key, auto slot) {
    QAction* action = HtmlEditorPopUp->addAction(caption);
    action->setShortcut(QKeySequence(key));
    connect(action, &QAction::triggered, SynMemo1, slot);
  };
  addItem(QStringLiteral("Cut"), QKeySequence::Cut, &QPlainTextEdit::cut);
  addItem(QStringLiteral("Copy"), QKeySequence::Copy, &QPlainTextEdit::copy);
  addItem(QStringLiteral("Paste"), QKeySequence::Paste, &QPlainTextEdit::paste);
  HtmlEditorPopUp->addSeparator();
  addItem(QStringLiteral("Select All"), QKeySequence::SelectAll, &QPlainTextEdit::selectAll);
  // CustomContextMenu replaces the memo's built-in menu with HtmlEditorPopUp; the requested point
  // is in viewport coordinates, so it is mapped to global through the viewport.
  SynMemo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SynMemo1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { HtmlEditorPopUp->popup(SynMemo1->viewport()->mapToGlobal(at)); });


  auto* buttons = NewOkCancelRow(QStringLiteral("&OK"), QStringLiteral("&Cancel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(TBXToolbar1);
  layout->addWidget(SynMemo1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 0, 8, 0);
  bottom->addLayout(buttons);
  layout->addLayout(bottom);
  SynMemo1->setFocus();
}

TfrmEditorHtmlCode::~TfrmEditorHtmlCode() = default;

// The false flag starts the history afresh; OpenFile passes true so that loading a file can be
// undone.
void TfrmEditorHtmlCode::SetCode(const QString& text) { SynMemo1->SetLines(SplitCodeLines(text), false); }

void TfrmEditorHtmlCode::GetCode(QString& text) const {
  // Lines are joined with CR LF whatever breaks the memo holds: the lines "a" and "b" give
  // "a\r\nb".
  text = MemoLines(SynMemo1).join(QStringLiteral("\r\n"));
}

QString TfrmEditorHtmlCode::GetCode() const {
  QString text;
  GetCode(text);
  return text;
}

bool TfrmEditorHtmlCode::OpenFile() {
  // Each early return leaves the text as it was.
  if (!ChooseFile) return false;
  const QString file = ChooseFile();
  if (file.isEmpty()) return false;
  // Only a regular file, read without waiting: a named pipe or a device
  // picked by mistake never freezes the dialog.
  QByteArray bytes;
  if (!ReadWholeFile(file, &bytes)) return false;
  SynMemo1->SetLines(SplitCodeLines(decodeText(bytes)), true);
  return true;
}

bool RunHtmlCodeInsertDialog(QWidget* parent, QString* code,
                             const std::function<bool(TfrmEditorHtmlCode&)>& exec) {
  TfrmEditorHtmlCode dialog(parent);
  // When exec is given it stands in for the modal run, and its result counts as OK.
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  // code may be null; OK is then reported without handing over the text.
  if (code) dialog.GetCode(*code);
  return true;
}

bool RunHtmlCodeRecordDialog(QWidget* parent, TXMLWebComponent* component, TAttributeList* list,
                             const std::function<bool(TfrmEditorHtmlCode&)>& exec) {
  if (!component) return false;
  TfrmEditorHtmlCode dialog(parent);
  dialog.SetCode(component->GetAttr(QStringLiteral("script")));
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  // The updater is built with write false, so the change goes into list and the object is not
  // touched here.
  TAttrUpdater(component, list, false).UpdateAttr(QStringLiteral("script"), dialog.GetCode());
  // Returns true on OK even when the text did not change.
  return true;
}

bool RunHtmlCodeEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                           const std::function<bool(TfrmEditorHtmlCode&)>& exec) {
  if (!page || !component) return false;
  const QString name = QStringLiteral("script");
  TfrmEditorHtmlCode dialog(parent);
  dialog.SetCode(component->GetAttr(name));
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;

  auto item = std::make_unique<WItemComponent>(component->GetId());
  const QString code = dialog.GetCode();
  // Only a changed text becomes an entry; an unchanged one leaves the step empty, so the function
  // returns false and pushes nothing.
  if (code != component->GetAttr(name)) item->AddItem(component, name, code);
  if (item->Items.isEmpty()) return false;
  // The object's view follows the new text without a refresh of its own.
  item->Redo(page);
  // Redo has already applied the step; the undo list then takes ownership of it.
  page->GetUndoList()->Add(std::move(item));
  return true;
}

}  // namespace tavolin
