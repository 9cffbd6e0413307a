/*
 * Saves the open site as a template. The command snapshots the design view, passes the snapshot
 * and a free default name to the templateSave dialog, which returns a folder and a preview, and
 * then writes a copy of the site there. The action is enabled only when a site is open and the
 * dialog factory exists. Its state is refreshed on caption changes, when the File menu opens, and
 * again right before it runs.
 */
#include "editor/commands/EditorTemplates.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <memory>

#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"

namespace tavolin {

// p1 (the program's folder) and p2 (the user's folder) test the same name: each round numbers p1
// and copies its file name into p2, so a name taken in either folder is skipped in both.
QString DefaultTemplateName() {
  QString p1 = TemplatesFolder + QStringLiteral("MyTemplates/MyTemplate");
  QString p2 = MyTemplatesFolder + QStringLiteral("MyTemplate");
  // The names are finite; stop rather than loop on a folder that will not change.
  for (int guard = 0; guard < 100000 && (PathExists(p1) || PathExists(p2)); ++guard) {
    // After the guard runs out, the last candidate is returned even if it is still taken.
    p1 = NextNumberedFileName(p1);
    p2 = MyTemplatesFolder + QFileInfo(p1).fileName();
  }
  return QFileInfo(p2).fileName();
}

QImage SnapshotPage(TfrmEditMain* window) {
  // No window or no design view gives a null image.
  if (!window || !window->designView()) return {};
  return window->designView()->grab().toImage();
}

bool SaveTemplate(const QString& folder, const QString& preview) {
  if (!CurrentSite) return false;
  // The template is named after the folder's last part, e.g. "D:\Templates\Blue\" gives "Blue" and
  // the file Blue.wss inside that folder.
  const QString name = QFileInfo(StripTrailingBackslash(folder)).fileName();
  if (name.isEmpty() || !ForceFolder(folder)) {
    ShowInfoMessage(QStringLiteral("Cannot create the template folder ") + folder);
    return false;
  }
  const QString file = IncludeTrailingSlash(folder) + name + QStringLiteral(".wss");
  // The preview and the save go to a fresh copy assigned from CurrentSite, so the open site is
  // left untouched; unique_ptr frees the copy on return.
  auto copy = std::make_unique<TXMLWebSite>();
  copy->NewSite();
  copy->Assign(CurrentSite);
  copy->SetTemplatePreview(preview);
  QStringList pairs;
  return copy->SaveWithResources(file, SubDir, true, pairs);
}

TemplateCommands::TemplateCommands(TfrmEditMain* window) : QObject(window), window_(window) {
  action_ = new QAction(QStringLiteral("Save as Template..."), window_);
  action_->setObjectName(QStringLiteral("actFileSaveAsTemplate"));
  connect(action_, &QAction::triggered, this, &TemplateCommands::actFileSaveAsTemplateExecute);
  window_->addAction(action_);
  connect(window_, &TfrmEditMain::captionChanged, this, &TemplateCommands::updateActions);
  updateActions();
}

void TemplateCommands::install(QMenu* fileMenu) {
  if (!fileMenu) return;
  const QList<QAction*> items = fileMenu->actions();
  QAction* before = nullptr;
  for (int i = 0; i < items.size(); ++i)
    if (items[i]->objectName() == QLatin1String("actFileSaveAsBackup") && i + 1 < items.size()) before = items[i + 1];
  fileMenu->insertAction(before, action_);
  connect(fileMenu, &QMenu::aboutToShow, this, &TemplateCommands::updateActions);
}

void TemplateCommands::updateActions() {
  action_->setEnabled(CurrentSite && bool(EditorDialogs().templateSave));
}

void TemplateCommands::actFileSaveAsTemplateExecute() {
  updateActions();
  if (!action_->isEnabled()) return;
  const QImage snapshot = SnapshotPage(window_);
  QString folder, preview;
  // A cancelled dialog saves nothing; folder failures are reported inside SaveTemplate.
  if (!EditorDialogs().templateSave(window_, snapshot, DefaultTemplateName(), &folder, &preview)) return;
  SaveTemplate(folder, preview);
}

TemplateCommands* InstallTemplateCommands(TfrmEditMain* window, QMenu* fileMenu) {
  auto* commands = new TemplateCommands(window);
  commands->install(fileMenu);
  return commands;
}

}  // namespace tavolin
