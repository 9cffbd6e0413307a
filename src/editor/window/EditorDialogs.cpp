// The dialog table and the editor's own small dialogs in it.
#include "editor/window/EditorDialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/commands/ArrangeDialogs.h"
#include "editor/output/wPrintPreview.h"
#include "editor/window/FileDialogs.h"
#include "editor/import/wImportHtml.h"
#include "editor/import/wImportProject.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

namespace tavolin {

namespace {

// Leaves *address untouched when cancelled; on OK it takes the dialog's URL.
bool runImportHtml(QWidget* parent, QString* address) {
  TfrmImportHtml dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  *address = dialog.GetUrl();
  return true;
}

// Returns an empty list when cancelled; the dialog starts in the folder UserFilesFolder gives for
// OpenPath.
QStringList pickOldPageFiles(QWidget* parent) {
  return QFileDialog::getOpenFileNames(parent, QString(), UserFilesFolder(OpenPath),
                                       QStringLiteral("Tavolin V1.x Files (*.tvl);;All Files (*)"));
}

// Empty when cancelled; the start folder goes through UserFilesFolder first, unlike pickFolder,
// which uses its start as given.
QString pickProjectFile(QWidget* parent, const QString& startFolder) {
  return QFileDialog::getOpenFileName(parent, QString(), UserFilesFolder(startFolder),
                                      QStringLiteral("Tavolin Files (*.wss);;All Files (*)"));
}

// The caller builds and fills the dialog; this only runs it modally and reports OK.
bool runProjectPage(TfrmImportProject* dialog) { return dialog->exec() == QDialog::Accepted; }

// Empty when cancelled; ShowDirsOnly keeps files out of the listing.
QString pickFolder(QWidget* parent, const QString& caption, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

// The dialog edits the printer's page settings in place; the bool only reports OK.
bool runPageSetup(QWidget* parent, QPrinter* printer) {
  QPageSetupDialog dialog(printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

// The exec result is dropped, since the entry returns nothing.
void runPrintPreview(TfrmPrintPreview* dialog) { dialog->exec(); }

bool runPrint(QWidget* parent, QPrinter* printer) {
  QPrintDialog dialog(printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

// The hint window: the text, "Don't show this message again" and OK.
bool runHintWindow(QWidget* parent, const QString& text) {
  // Returns the tick-box state however the window was closed, so a tick without OK still counts.
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Hint"));
  auto* label = new QLabel(text, &dialog);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* check = new QCheckBox(QStringLiteral("Don't show this message again"), &dialog);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(check);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  layout->addLayout(bottom);
  dialog.exec();
  return check->isChecked();
}

// Both outputs are written only on OK, so a cancel leaves the caller's values as they were.
bool runAlignment(QWidget* parent, int* h, int* v) {
  TfrmAlignment dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  *h = dialog.GetHorzAlignment();
  *v = dialog.GetVertAlignment();
  return true;
}

// On cancel, choice keeps whatever values it held before the call.
bool runSize(QWidget* parent, SizeChoice* choice) {
  TfrmSize dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice->widthMode = dialog.GetWidthMode();
  choice->heightMode = dialog.GetHeightMode();
  choice->width = dialog.GetWidth();
  choice->height = dialog.GetHeight();
  return true;
}

// Pages the site returns as null are skipped, so the dialog lists only real pages as id and name
// pairs; result is filled only on OK.
bool runInclude(QWidget* parent, TXMLWebSite* site, const QString& ticked, QString* result) {
  QList<QPair<QString, QString>> pages;
  for (int i = 0; i < site->GetPageCount(); ++i)
    if (TXMLWebPage* p = site->GetPage(i)) pages.append({p->GetId(), p->GetName()});
  TfrmInclude dialog(pages, parent);
  dialog.SetIncludeList(ticked);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.GetIncludeList(result);
  return true;
}

}  // namespace

// Only these entries get a dialog here; every other function, and every runner in editors and
// inserts, starts empty until the program fills it.
TEditorDialogs::TEditorDialogs()
    : files(QtFileDialogs()),
      importHtml(runImportHtml),
      oldPageFiles(pickOldPageFiles),
      projectFile(pickProjectFile),
      projectPage(runProjectPage),
      exportFolder(pickFolder),
      pageSetup(runPageSetup),
      printPreview(runPrintPreview),
      print(runPrint),
      hint(runHintWindow),
      alignment(runAlignment),
      size(runSize),
      include(runInclude) {}

// Out-of-range kinds get one shared empty runner instead of indexing past the array: kind 25 or -1
// returns none.
const ObjectEditRunner& TEditorDialogs::editor(int kind) const {
  static const ObjectEditRunner none;
  return kind >= 0 && kind < kDialogKinds ? editors[size_t(kind)] : none;
}

const InsertDialogRunner& TEditorDialogs::insert(int kind) const {
  static const InsertDialogRunner none;
  return kind >= 0 && kind < kDialogKinds ? inserts[size_t(kind)] : none;
}

// A function-local static, so one table is built on the first call and every caller shares and
// fills the same one.
TEditorDialogs& EditorDialogs() {
  static TEditorDialogs dialogs;
  return dialogs;
}

}  // namespace tavolin
