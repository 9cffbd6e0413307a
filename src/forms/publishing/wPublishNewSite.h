#pragma once
// The profile dialog ("Remote Site Settings"): edits one FTP profile.

#include "publish/cwPublishProfiles.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace tavolin {

class TfrmPublishNewSite : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPublishNewSite(QWidget* parent = nullptr);

  // A record with a name shows its values; a new one only newName. The
  // record receives the values on OK. existingNames: the publishing dialog's
  // profiles, for the name check.
  void SetProfile(TFTPProfile* record, bool isNew, const QString& newName,
                  const QStringList& existingNames);
  // The checks of OK; on success the record is filled and true returned.
  bool TryAccept();

  QLineEdit* edtName = nullptr;
  QLineEdit* edtHost = nullptr;
  QLineEdit* edtUser = nullptr;
  QLineEdit* edtPassword = nullptr;
  QLineEdit* edtFolder = nullptr;
  QSpinBox* sePort = nullptr;
  QCheckBox* chkPassive = nullptr;
  QCheckBox* chkRequireTls = nullptr;

 private:
  TFTPProfile* record_ = nullptr;
  bool isNew_ = true;
  bool tlsTicked_ = false;  // the box as the dialog showed it
  QString originalName_;
  QStringList existingNames_;
};

}  // namespace tavolin
