#pragma once
// "Save as Template": the name of a new template of the user's, the names
// already taken, and the preview picture made of the page's snapshot.

#include <QDialog>
#include <QImage>

#include <functional>

#include "forms/common/DialogButtons.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavolin {

// A template name becomes a folder name: one plain path component only.
bool IsPlainTemplateName(const QString& name);

class TfrmTemplateSave : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmTemplateSave(QWidget* parent = nullptr);

  // The caller draws the page into it before showing the dialog.
  QImage Snapshot;

  void SetTemplateName(const QString& name);
  // MyTemplatesFolder + the name (no trailing "/").
  QString GetTemplatePath() const;
  // The snapshot as JPEG, base64 in lines of 76 characters each ending CR LF.
  QString EncodePreview() const;
  // Resamples the snapshot to the preview size, 134 x 131 (done on showing).
  void ResizeSnapshot();
  void FillTemplateList();
  // OK: refuses an empty or unusable name; asks before overwriting.
  void accept() override;

  QLineEdit* EditFileName = nullptr;
  QListWidget* lvTemplates = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool resized_ = false;
};

// Runs the dialog for a snapshot and a proposed name; on OK gives the
// template folder and the encoded preview. exec replaces the modal run.
bool RunTemplateSaveDialog(QWidget* parent, const QImage& snapshot, const QString& name, QString* folder,
                           QString* preview, const std::function<bool(TfrmTemplateSave&)>& exec = {});

}  // namespace tavolin
