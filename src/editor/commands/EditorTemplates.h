#pragma once
// Site templates from the File menu: "Save as Template..." stores a copy of
// the open site with a preview of the current page in the user's
// MyTemplates folder; "New Site from Template..." opens a chosen template as
// a new untitled site (wEditMain).

#include <QObject>

class QAction;
class QImage;
class QMenu;

namespace tavolin {

class TfrmEditMain;

// "MyTemplate", then MyTemplate1, 2 ...: the first name used neither in the
// program's Templates/MyTemplates folder nor in the user's MyTemplates folder.
QString DefaultTemplateName();
// The current page as the design view shows it.
QImage SnapshotPage(TfrmEditMain* window);
// Writes a copy of the open site with its files into folder, as
// folder/<last part of folder>.wss carrying the preview. The open site,
// its file name and saved state stay as they are. False when it failed.
bool SaveTemplate(const QString& folder, const QString& preview);

class TemplateCommands : public QObject {
 public:
  explicit TemplateCommands(TfrmEditMain* window);
  // "Save as Template..." after "Save as Bac&kup..." in the File menu.
  void install(QMenu* fileMenu);
  void actFileSaveAsTemplateExecute();
  void updateActions();
  QAction* saveAsTemplateAction() const { return action_; }

 private:
  TfrmEditMain* window_;
  QAction* action_ = nullptr;
};

TemplateCommands* InstallTemplateCommands(TfrmEditMain* window, QMenu* fileMenu);

}  // namespace tavolin
