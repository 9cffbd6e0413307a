#pragma once
// The publishing dialog ("Publish"): destination (a local folder or an FTP
// profile), page range, mode, subfolders, page names and extensions, backup.
// Profiles are kept in "Publish.dat", their passwords in the keyring.

#include "publish/cwPublishProfiles.h"

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavolin {

class TSitePublishInfo;
class TXMLWebPage;
class TXMLWebSite;
class TfrmPublishNewSite;
class TfrmPublishState;

class TfrmPublish : public QDialog {
  Q_OBJECT
 public:
  // site: the open site (CurrentSite when null).
  explicit TfrmPublish(QWidget* parent = nullptr, TXMLWebSite* site = nullptr);
  ~TfrmPublish() override;  // saves the profiles

  // Set when the dialog renamed a page or changed its extension: the editor
  // marks the site modified.
  bool PageNamesChanged() const { return pageNamesChanged_; }
  // Set when a publication, finished or not, changed the site's record of
  // what its places hold.
  bool Recorded() const { return recorded_; }

  void FillJob(TSitePublishInfo* job) const;
  const QList<TFTPProfile>& Profiles() const { return profiles_; }
  int SelectedProfile() const;

  // Seams for tests; by default they show the real dialogs.
  std::function<bool(TfrmPublishNewSite&)> ExecProfileDialog;
  std::function<void(TfrmPublishState&)> ExecStateWindow;
  std::function<QString(const QString& title, const QString& start)> BrowseForFolder;
  // Asks for a password the keyring does not have; false when cancelled.
  std::function<bool(const TFTPProfile&, QString*)> AskPassword;

  // Actions of the buttons.
  void NewProfile();
  void ModifyProfile();
  void DeleteProfile();
  void Browse();
  void Publish();

  // Controls, named as the program knows them.
  QTabWidget* Tabs = nullptr;
  QRadioButton* rbLocal = nullptr;
  QLineEdit* edtFolder = nullptr;
  QPushButton* btnBrowse = nullptr;
  QRadioButton* rbRemote = nullptr;
  QListWidget* lstProfiles = nullptr;
  QLabel* lblHost = nullptr;
  QLabel* lblPort = nullptr;
  QLabel* lblFolder = nullptr;
  QLabel* lblUser = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnModify = nullptr;
  QPushButton* btnDelete = nullptr;
  QRadioButton* rbCurrentPage = nullptr;
  QRadioButton* rbAllPages = nullptr;
  QRadioButton* rbHtmlOnly = nullptr;
  QRadioButton* rbAllFiles = nullptr;
  QRadioButton* rbChangedFiles = nullptr;
  QCheckBox* chkBackup = nullptr;
  QLineEdit* edtBackupFolder = nullptr;
  QLineEdit* edtImages = nullptr;
  QLineEdit* edtFiles = nullptr;
  QComboBox* cbPageName = nullptr;
  QComboBox* cbExt = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnPublish = nullptr;

 private:
  void loadProfiles();
  // False, after a box, when the file could not be written. showMerged:
  // the list then shows the profiles as the file holds them.
  bool saveProfiles(bool showMerged);
  void loadSettings();
  void saveSettings();
  void updateDestination(bool select);
  void updateProfileView();
  void fillPageNames(bool select);
  void selectPage(TXMLWebPage* page);
  void pageNameEdited(const QString& text);
  void extEdited(const QString& text);
  // The fields show the selected page's name and extension again.
  void showSelectedPage();
  void rangeClicked();
  QString newProfileName() const;
  QStringList profileNames() const;
  bool publishFtp();
  void publishLocal();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TXMLWebSite* site_ = nullptr;
  QList<TFTPProfile> profiles_;
  // The profiles as this dialog read them or last saved them: a save keeps
  // what other windows changed since.
  QList<TFTPProfile> read_;
  int destination_ = 1;  // 0 local folder, 1 FTP
  QString lastChoice_;
  TXMLWebPage* selectedPage_ = nullptr;
  bool pageNamesChanged_ = false;
  bool recorded_ = false;
  bool needsRefresh_ = false;
  bool filling_ = false;
};

}  // namespace tavolin
