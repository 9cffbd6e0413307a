#include "forms/publishing/wPublish.h"

#include "forms/publishing/wPublishNewSite.h"
#include "forms/publishing/wPublishState.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavolin {

namespace {

const QString kSection = QStringLiteral("Publish");

// The page-name box refills its list when it opens, if pages were renamed.
class PageNameCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> beforePopup;
  void showPopup() override {
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
  }
};

TXMLWebPage* pageOf(const QComboBox* box, int index) {
  if (index < 0) return nullptr;
  return static_cast<TXMLWebPage*>(box->itemData(index).value<void*>());
}

}  // namespace

TfrmPublish::TfrmPublish(QWidget* parent, TXMLWebSite* site)
    : QDialog(parent), site_(site ? site : CurrentSite) {
  setWindowTitle(QStringLiteral("Publish"));
  auto* top = new QVBoxLayout(this);
  Tabs = new QTabWidget(this);
  top->addWidget(Tabs);

  // ---- "Publish Destination" ----
  auto* dest = new QWidget(Tabs);
  auto* destLayout = new QVBoxLayout(dest);
  rbLocal = new QRadioButton(QStringLiteral("&Local Directory"), dest);
  destLayout->addWidget(rbLocal);
  auto* folderRow = new QHBoxLayout;
  edtFolder = new QLineEdit(dest);
  btnBrowse = new QPushButton(QStringLiteral("Browse..."), dest);
  folderRow->addWidget(edtFolder, 1);
  folderRow->addWidget(btnBrowse);
  destLayout->addLayout(folderRow);
  rbRemote = new QRadioButton(QStringLiteral("&Remote Sites"), dest);
  rbRemote->setChecked(true);
  destLayout->addWidget(rbRemote);
  auto* remoteRow = new QHBoxLayout;
  lstProfiles = new QListWidget(dest);
  remoteRow->addWidget(lstProfiles, 1);
  auto* info = new QGroupBox(QStringLiteral(" Site Information "), dest);
  auto* infoForm = new QFormLayout(info);
  lblHost = new QLabel(info);
  lblPort = new QLabel(info);
  lblFolder = new QLabel(info);
  lblUser = new QLabel(info);
  infoForm->addRow(QStringLiteral("Host : "), lblHost);
  infoForm->addRow(QStringLiteral("Port : "), lblPort);
  infoForm->addRow(QStringLiteral("Folder : "), lblFolder);
  infoForm->addRow(QStringLiteral("User: "), lblUser);
  remoteRow->addWidget(info, 1);
  destLayout->addLayout(remoteRow);
  auto* profileButtons = new QHBoxLayout;
  btnNew = new QPushButton(QStringLiteral("&New..."), dest);
  btnModify = new QPushButton(QStringLiteral("&Modify..."), dest);
  btnDelete = new QPushButton(QStringLiteral("&Delete"), dest);
  profileButtons->addWidget(btnNew);
  profileButtons->addWidget(btnModify);
  profileButtons->addWidget(btnDelete);
  profileButtons->addStretch(1);
  destLayout->addLayout(profileButtons);
  Tabs->addTab(dest, QStringLiteral("Publish Destination"));

  // ---- "Page Options" ----
  auto* opts = new QWidget(Tabs);
  auto* optsLayout = new QVBoxLayout(opts);
  auto* range = new QGroupBox(QStringLiteral("Page Range "), opts);
  auto* rangeLayout = new QVBoxLayout(range);
  rbCurrentPage = new QRadioButton(QStringLiteral("Publish current page"), range);
  rbAllPages = new QRadioButton(QStringLiteral("Publish all pages in my site"), range);
  rbAllPages->setChecked(true);
  rangeLayout->addWidget(rbCurrentPage);
  rangeLayout->addWidget(rbAllPages);
  optsLayout->addWidget(range);
  auto* mode = new QGroupBox(QStringLiteral("Publish Option"), opts);
  auto* modeLayout = new QVBoxLayout(mode);
  rbHtmlOnly = new QRadioButton(QStringLiteral("Publish html files only "), mode);
  rbAllFiles = new QRadioButton(QStringLiteral("Publish all files"), mode);
  rbChangedFiles = new QRadioButton(QStringLiteral("Publish changed files only"), mode);
  rbChangedFiles->setChecked(true);
  modeLayout->addWidget(rbHtmlOnly);
  modeLayout->addWidget(rbAllFiles);
  modeLayout->addWidget(rbChangedFiles);
  optsLayout->addWidget(mode);
  chkBackup = new QCheckBox(QStringLiteral("Auto backup .wss file when publishing"), opts);
  // Off until the user turns it on; the backup goes into a folder of its own.
  chkBackup->setChecked(false);
  optsLayout->addWidget(chkBackup);
  auto* backupRow = new QFormLayout;
  edtBackupFolder = new QLineEdit(opts);
  backupRow->addRow(QStringLiteral("Backup folder (on this computer):"), edtBackupFolder);
  optsLayout->addLayout(backupRow);
  auto* sub = new QFormLayout;
  edtImages = new QLineEdit(opts);
  edtFiles = new QLineEdit(opts);
  sub->addRow(QStringLiteral("Subfolder for images:"), edtImages);
  sub->addRow(QStringLiteral("Subfolder for linked files:"), edtFiles);
  optsLayout->addLayout(sub);
  optsLayout->addWidget(new QLabel(QStringLiteral("File Names and Extensions:"), opts));
  auto* names = new QHBoxLayout;
  auto* pageCombo = new PageNameCombo(opts);
  pageCombo->beforePopup = [this] {
    if (needsRefresh_) fillPageNames(false);
  };
  cbPageName = pageCombo;
  cbPageName->setEditable(true);
  cbPageName->setInsertPolicy(QComboBox::NoInsert);
  // The field names the selected page anew: typing "ab" is not completed to
  // another page's "about", and leaving the field (or a box taking the
  // focus) does not switch to the page whose name it shows. Pages are
  // chosen from the list.
  cbPageName->setCompleter(nullptr);
  QObject::disconnect(cbPageName->lineEdit(), &QLineEdit::editingFinished, cbPageName, nullptr);
  cbExt = new QComboBox(opts);
  cbExt->setEditable(true);
  cbExt->setInsertPolicy(QComboBox::NoInsert);
  cbExt->addItems({QStringLiteral(".html"), QStringLiteral(".htm"), QStringLiteral(".shtml"),
                   QStringLiteral(".php"), QStringLiteral(".asp")});
  cbExt->setEditText(QStringLiteral(".html"));
  names->addWidget(cbPageName, 2);
  names->addWidget(cbExt, 1);
  optsLayout->addLayout(names);
  optsLayout->addStretch(1);
  Tabs->addTab(opts, QStringLiteral("Page Options"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnPublish = new QPushButton(QStringLiteral("&Publish"), this);
  btnPublish->setDefault(true);
  btnPublish->setEnabled(false);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnPublish);
  top->addLayout(buttons);

  // ---- seams ----
  ExecProfileDialog = [](TfrmPublishNewSite& dlg) { return dlg.exec() == QDialog::Accepted; };
  ExecStateWindow = [](TfrmPublishState& w) { w.exec(); };
  BrowseForFolder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(this, title, start);
  };
  AskPassword = [this](const TFTPProfile& p, QString* password) {
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("Publish"),
        QStringLiteral("Password for %1 at %2 (kept for this session only):").arg(p.UserName, p.Host),
        QLineEdit::Password, QString(), &ok);
    if (ok) *password = text;
    return ok;
  };

  // ---- handlers ----
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnPublish, &QPushButton::clicked, this, &TfrmPublish::Publish);
  connect(btnNew, &QPushButton::clicked, this, &TfrmPublish::NewProfile);
  connect(btnModify, &QPushButton::clicked, this, &TfrmPublish::ModifyProfile);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmPublish::DeleteProfile);
  connect(btnBrowse, &QPushButton::clicked, this, &TfrmPublish::Browse);
  connect(lstProfiles, &QListWidget::currentRowChanged, this, [this] { updateProfileView(); });
  connect(lstProfiles, &QListWidget::itemDoubleClicked, this, [this] { ModifyProfile(); });
  for (QRadioButton* rb : {rbLocal, rbRemote})
    connect(rb, &QRadioButton::clicked, this, [this] {
      destination_ = rbRemote->isChecked() ? 1 : 0;
      updateDestination(false);
    });
  connect(edtFolder, &QLineEdit::textChanged, this, [this] {
    if (destination_ == 0) btnPublish->setEnabled(!edtFolder->text().isEmpty());
  });
  for (QRadioButton* rb : {rbCurrentPage, rbAllPages, rbChangedFiles})
    connect(rb, &QRadioButton::clicked, this, &TfrmPublish::rangeClicked);
  connect(cbPageName, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!filling_ && index >= 0) selectPage(pageOf(cbPageName, index));
  });
  connect(cbPageName, &QComboBox::editTextChanged, this, &TfrmPublish::pageNameEdited);
  connect(cbExt, &QComboBox::editTextChanged, this, &TfrmPublish::extEdited);
  cbExt->lineEdit()->installEventFilter(this);
  cbPageName->lineEdit()->installEventFilter(this);

  // ---- FormCreate ----
  Tabs->setCurrentIndex(0);
  pageNamesChanged_ = false;
  updateProfileView();
  loadProfiles();
  loadSettings();
}

TfrmPublish::~TfrmPublish() { saveProfiles(false); }

// ---- profiles ---------------------------------------------------------------------

void TfrmPublish::loadProfiles() {
  QStringList notes;
  profiles_ = LoadPublishProfiles(PublishProfilesFile(), &notes);
  read_ = profiles_;
  // Passwords an older version kept in the file have just left it: say
  // where they went (once; the file no longer holds them).
  if (!notes.isEmpty()) ShowInfoMessageFor(this, notes.join(QStringLiteral("\r\n")));
  lstProfiles->clear();
  for (const TFTPProfile& p : profiles_) lstProfiles->addItem(p.Name);
  if (!profiles_.isEmpty()) lstProfiles->setCurrentRow(0);
}

bool TfrmPublish::saveProfiles(bool showMerged) {
  if (PublishProfilesFile().isEmpty()) return true;
  QString error;
  QList<TFTPProfile> written;
  // Merged with what other windows kept since this one read the file.
  if (!SavePublishProfiles(PublishProfilesFile(), profiles_, &error, &read_, &written)) {
    ShowInfoMessageFor(this, QStringLiteral("Could not save %1: %2").arg(PublishProfilesFile(), error));
    return false;
  }
  read_ = written;
  if (!showMerged) return true;
  // The list shows the profiles as the file holds them now, the selected
  // one still selected.
  const int sel = SelectedProfile();
  const QString selected = sel >= 0 ? profiles_.at(sel).Name : QString();
  profiles_ = written;
  lstProfiles->blockSignals(true);
  lstProfiles->clear();
  for (const TFTPProfile& p : profiles_) lstProfiles->addItem(p.Name);
  lstProfiles->setCurrentRow(profileNames().indexOf(selected));
  lstProfiles->blockSignals(false);
  updateProfileView();
  return true;
}

int TfrmPublish::SelectedProfile() const {
  const int row = lstProfiles->currentRow();
  return row >= 0 && row < profiles_.size() ? row : -1;
}

QStringList TfrmPublish::profileNames() const {
  QStringList names;
  for (const TFTPProfile& p : profiles_) names << p.Name;
  return names;
}

QString TfrmPublish::newProfileName() const {
  const QStringList names = profileNames();
  const auto taken = [&](const QString& n) {
    for (const QString& x : names)
      if (x.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  QString name = QStringLiteral("New Server");
  while (taken(name)) name = IncTrailingNumber(name);
  return name;
}

void TfrmPublish::updateProfileView() {
  const int sel = SelectedProfile();
  const bool any = sel >= 0;
  btnModify->setEnabled(any && destination_ == 1);
  btnDelete->setEnabled(any && destination_ == 1);
  if (destination_ == 1) btnPublish->setEnabled(any);
  if (!any) {
    for (QLabel* l : {lblHost, lblPort, lblFolder, lblUser}) l->clear();
    return;
  }
  const TFTPProfile& p = profiles_.at(sel);
  lblHost->setText(p.Host);
  lblPort->setText(QString::number(p.Port));
  lblFolder->setText(p.RemoteFolder);
  lblUser->setText(p.UserName);
}

void TfrmPublish::NewProfile() {
  TFTPProfile record;
  TfrmPublishNewSite dlg(this);
  dlg.SetProfile(&record, true, newProfileName(), profileNames());
  if (!ExecProfileDialog(dlg)) return;
  RememberProfilePassword(record.Name, record.Password);
  profiles_ << record;
  lstProfiles->addItem(record.Name);
  lstProfiles->setCurrentRow(lstProfiles->count() - 1);
  updateProfileView();
}

void TfrmPublish::ModifyProfile() {
  const int sel = SelectedProfile();
  if (sel < 0) return;
  TFTPProfile record = profiles_.at(sel);
  const QString oldName = record.Name;
  QString password;
  if (record.Password.isEmpty() && RecallProfilePassword(oldName, &password)) record.Password = password;
  const QString oldPassword = record.Password;
  TfrmPublishNewSite dlg(this);
  QStringList others = profileNames();
  others.removeAt(sel);
  dlg.SetProfile(&record, false, QString(), others);
  if (!ExecProfileDialog(dlg)) return;
  if (record.Name != oldName) RenameProfilePassword(oldName, record.Name);
  if (record.Name != oldName || record.Password != oldPassword)
    RememberProfilePassword(record.Name, record.Password);
  profiles_[sel] = record;
  lstProfiles->item(sel)->setText(record.Name);
  updateProfileView();
}

void TfrmPublish::DeleteProfile() {
  const int sel = SelectedProfile();
  if (sel < 0) return;
  const QString name = profiles_.at(sel).Name;
  const int answer = ShowMessageBox(
      this,
      QStringLiteral("Are you sure you want to delete the remote site settings \r\n") +
          QLatin1Char('"') + name + QLatin1Char('"'),
      MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) return;
  ForgetProfilePassword(name);
  profiles_.removeAt(sel);
  delete lstProfiles->takeItem(sel);
  if (!profiles_.isEmpty()) lstProfiles->setCurrentRow(qMin(sel, int(profiles_.size()) - 1));
  updateProfileView();
}

// ---- settings ---------------------------------------------------------------------

void TfrmPublish::loadSettings() {
  const IniFile ini(SettingsFileName());
  fillPageNames(true);
  edtImages->setText(SubDir);
  edtFiles->setText(DlSubDir);
  // Set from code, as a click would: the range handler runs too.
  if (ini.ReadBool(kSection, QStringLiteral("SitePublish"), true))
    rbAllPages->setChecked(true);
  else
    rbCurrentPage->setChecked(true);
  rangeClicked();
  switch (ini.ReadInteger(kSection, QStringLiteral("PublishAll"), 1)) {
    case 0:
      rbHtmlOnly->setChecked(true);
      break;
    case 1:
      rbAllFiles->setChecked(true);
      break;
    case 2:
      rbChangedFiles->setChecked(true);
      rangeClicked();
      break;
    default:
      break;
  }
  chkBackup->setChecked(ini.ReadBool(kSection, QStringLiteral("Backup"), false));
  edtBackupFolder->setText(ini.ReadString(kSection, QStringLiteral("BackupFolder"), QString()));
  lastChoice_ = ini.ReadString(kSection, QStringLiteral("LastChoice"), QString());
  edtFolder->setText(ini.ReadString(kSection, QStringLiteral("LastPath"), QString()));
  destination_ = ini.ReadInteger(kSection, QStringLiteral("PublishType"), 1) == 0 ? 0 : 1;
  (destination_ == 1 ? rbRemote : rbLocal)->setChecked(true);
  updateDestination(true);
}

void TfrmPublish::saveSettings() {
  IniFile ini(SettingsFileName());
  ini.WriteInteger(kSection, QStringLiteral("PublishType"), destination_);
  const int sel = SelectedProfile();
  ini.WriteString(kSection, QStringLiteral("LastChoice"),
                  destination_ == 1 ? (sel >= 0 ? profiles_.at(sel).Name : QString()) : edtFolder->text());
  ini.WriteString(kSection, QStringLiteral("LastPath"), edtFolder->text());
  ini.WriteBool(kSection, QStringLiteral("Backup"), chkBackup->isChecked());
  ini.WriteString(kSection, QStringLiteral("BackupFolder"), edtBackupFolder->text());
  ini.WriteBool(kSection, QStringLiteral("SitePublish"), rbAllPages->isChecked());
  ini.WriteInteger(kSection, QStringLiteral("PublishAll"),
                   rbChangedFiles->isChecked() ? 2 : rbAllFiles->isChecked() ? 1 : 0);
  ini.UpdateFile();
}

void TfrmPublish::updateDestination(bool select) {
  const bool ftp = destination_ == 1;
  edtFolder->setEnabled(!ftp);
  btnBrowse->setEnabled(!ftp);
  lstProfiles->setEnabled(ftp);
  btnNew->setEnabled(ftp);
  btnModify->setEnabled(ftp);
  btnDelete->setEnabled(ftp);
  if (ftp) {
    if (select) {
      if (lastChoice_.isEmpty()) {
        lstProfiles->setCurrentRow(profiles_.isEmpty() ? -1 : 0);
      } else {
        lstProfiles->setCurrentRow(profileNames().indexOf(lastChoice_));
      }
    }
    updateProfileView();
  } else {
    btnPublish->setEnabled(!edtFolder->text().isEmpty());
  }
}

// ---- pages ---------------------------------------------------------------------------

void TfrmPublish::fillPageNames(bool select) {
  filling_ = true;
  cbPageName->clear();
  if (site_) {
    if (rbCurrentPage->isChecked()) {
      if (TXMLWebPage* page = site_->GetPage(site_->GetCurrentPage()))
        cbPageName->addItem(page->GetName(), QVariant::fromValue<void*>(page));
    } else {
      for (int i = 0; i < site_->GetPageCount(); ++i)
        if (TXMLWebPage* page = site_->GetPage(i))
          cbPageName->addItem(page->GetName(), QVariant::fromValue<void*>(page));
    }
  }
  needsRefresh_ = false;
  if (select && cbPageName->count() > 0) {
    cbPageName->setCurrentIndex(0);
    filling_ = false;
    selectPage(pageOf(cbPageName, 0));
  } else {
    // Keep the selected page's name in the field.
    const int at = cbPageName->findData(QVariant::fromValue<void*>(selectedPage_));
    if (at >= 0) cbPageName->setCurrentIndex(at);
  }
  filling_ = false;
}

void TfrmPublish::selectPage(TXMLWebPage* page) {
  selectedPage_ = page;
  if (page) {
    filling_ = true;
    cbExt->setEditText(page->GetExt());
    filling_ = false;
  }
}

void TfrmPublish::pageNameEdited(const QString& text) {
  if (filling_ || !selectedPage_ || !site_) return;
  // Choosing an entry of the list also sets the text.
  TXMLWebPage* chosen = pageOf(cbPageName, cbPageName->currentIndex());
  if (chosen && chosen != selectedPage_ && chosen->GetName() == text) {
    selectPage(chosen);
    return;
  }
  const QString name = text.trimmed();
  if (name.isEmpty() || name == selectedPage_->GetName()) return;
  // The name becomes the page's file name: refused as the page tree refuses
  // it, in its words, so the page never takes a name of the program's while
  // the field shows another.
  if (const QString refused = PageNameRefusal(selectedPage_, name); !refused.isEmpty()) {
    ShowMessageBox(this, refused, MB_OK | MB_ICONWARNING);
    // A name in use may be the start of a longer one: the field keeps it.
    // Nothing typed after the other refusals makes a name the page takes.
    if (PageNameTaken(selectedPage_, name)) return;
    showSelectedPage();
    return;
  }
  selectedPage_->SetName(name);
  pageNamesChanged_ = true;
  needsRefresh_ = true;
}

void TfrmPublish::extEdited(const QString& text) {
  if (filling_ || !selectedPage_ || text.isEmpty()) return;
  const QString ext = text.startsWith(QLatin1Char('.')) ? text : QLatin1Char('.') + text;
  if (ext == selectedPage_->GetExt()) return;
  // The page would store no extension and take the default one while the
  // field shows this one.
  if (const QString refused = PageExtRefusal(selectedPage_, ext); !refused.isEmpty()) {
    ShowMessageBox(this, refused, MB_OK | MB_ICONWARNING);
    showSelectedPage();
    return;
  }
  selectedPage_->SetExt(ext);
  // The page's file is renamed: the site keeps it only when it is saved.
  pageNamesChanged_ = true;
}

void TfrmPublish::showSelectedPage() {
  if (!selectedPage_) return;
  filling_ = true;
  if (cbPageName->currentText() != selectedPage_->GetName()) cbPageName->setEditText(selectedPage_->GetName());
  if (cbExt->currentText() != selectedPage_->GetExt()) cbExt->setEditText(selectedPage_->GetExt());
  filling_ = false;
}

bool TfrmPublish::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cbExt->lineEdit() && event->type() == QEvent::FocusOut) {
    const QString text = cbExt->currentText();
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('.'))) cbExt->setEditText(QLatin1Char('.') + text);
  }
  // Left with a name the page did not take (one in use, spaces around it),
  // the field shows the page's name again: what is published. A box or the
  // drop-down list taking the focus for a moment is no leaving.
  const auto left = [event] {
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
    return why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason;
  };
  if (watched == cbPageName->lineEdit() && left() && selectedPage_ &&
      cbPageName->currentText() != selectedPage_->GetName()) {
    filling_ = true;
    cbPageName->setEditText(selectedPage_->GetName());
    filling_ = false;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmPublish::rangeClicked() {
  fillPageNames(true);
  if (rbCurrentPage->isChecked()) chkBackup->setChecked(false);
}

// ---- publishing ----------------------------------------------------------------------

void TfrmPublish::FillJob(TSitePublishInfo* job) const {
  job->PictureSubFolder = ExcludeTrailingBackslash(edtImages->text());
  job->LinkSubFolder = ExcludeTrailingBackslash(edtFiles->text());
  job->WholeSite = rbAllPages->isChecked();
  job->Mode = rbChangedFiles->isChecked() ? pmChangedOnly : rbAllFiles->isChecked() ? pmAll : pmPagesOnly;
  job->Backup = chkBackup->isChecked();
  job->BackupFolder = edtBackupFolder->text().trimmed();
}

void TfrmPublish::Browse() {
  const QString folder = BrowseForFolder(QStringLiteral("Select Publish Folder"), edtFolder->text());
  if (!folder.isEmpty()) edtFolder->setText(IncludeTrailingSlash(folder));
}

void TfrmPublish::Publish() {
  saveSettings();
  if (!site_) return;
  if (destination_ == 1)
    publishFtp();
  else
    publishLocal();
}

bool TfrmPublish::publishFtp() {
  int sel = SelectedProfile();
  if (sel < 0 || profiles_.at(sel).Host.isEmpty()) return false;
  // The file holds the profile before the window runs, so that what the
  // window learns of the server's certificate is kept with it at once (a
  // profile made in this dialog is not there yet); and the profile goes
  // with what other windows learnt of its server since this one read it.
  const QString name = profiles_.at(sel).Name;
  if (!saveProfiles(true)) return false;
  sel = SelectedProfile();
  if (sel < 0 || profiles_.at(sel).Name != name) {
    ShowInfoMessageFor(this, QStringLiteral("The profile \"%1\" was deleted in another window.").arg(name));
    return false;
  }
  TFTPProfile profile = profiles_.at(sel);
  if (profile.Host.isEmpty()) return false;
  QString password;
  if (RecallProfilePassword(profile.Name, &password)) {
    profile.Password = password;
  } else if (!profile.UserName.isEmpty()) {
    // No keyring, or nothing stored: ask, and keep it for this session only.
    if (!AskPassword(profile, &password)) return false;
    KeepProfilePasswordForSession(profile.Name, password);
    profile.Password = password;
  }
  // The dialog stays open under the state window: hiding it would end its
  // modal loop, and showing it again afterwards left a modal window without
  // one, which kept every mouse click from the editor's window.
  bool succeeded = false;
  {
    TfrmPublishState state(this);
    state.SetSite(site_);
    FillJob(state.Job());
    state.SetProfile(profile);
    state.Job()->Place = FtpPlace(profile);
    ExecStateWindow(state);
    // A certificate the user trusted there, and that the server showed one,
    // stay with the profile (the file has them already).
    if (!state.Profile().TrustedCertificate.isEmpty())
      profiles_[sel].TrustedCertificate = state.Profile().TrustedCertificate;
    if (state.Profile().CertificateSeen) profiles_[sel].CertificateSeen = true;
    // None when the window had to leave the job to an upload that would not stop.
    if (TSitePublishInfo* job = state.Job()) {
      // A publication that found nothing to send has ended as well: the log
      // said "Publishing Completed ! ".
      const bool nothingToSend = job->FileCount() == 0 && job->Errors().isEmpty();
      succeeded = state.Succeeded() || nothingToSend;
      // Nothing to send is published too: a removal that no page showed is
      // not told again.
      if (succeeded) {
        MarkSitePublished(site_, job);
        recorded_ = true;
      } else if (job->AnyBegun() || job->RecordBegun) {
        // Failed, stopped or closed: what the server confirmed counts, the
        // file cut is unknown there, and the files that never went are
        // recorded as they were before.
        RecordPublication(site_, *job, false);
        recorded_ = true;
      }
    }
  }
  // After a failure the dialog is there for another try.
  if (succeeded) accept();
  return succeeded;
}

void TfrmPublish::publishLocal() {
  QString path = edtFolder->text();
  if (!QFileInfo(path).isDir()) {
    const int answer = ShowMessageBox(
        this,
        QStringLiteral("The following directory does not exist:\r\n%s\r\n\r\nWould you like to create it now?")
            .replace(QStringLiteral("%s"), path),
        MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return;
    if (!ForceFolder(path)) {
      ShowInfoMessageFor(this, QStringLiteral("Cannot create the folder %1").arg(path));
      return;
    }
  }
  path = IncludeTrailingSlash(path);
  {
    TSitePublishInfo job;
    FillJob(&job);
    job.OutputFolder = path;
    job.Place = FolderPlace(path);
    // A long publication shows how far it is, and the windows keep being
    // drawn; what the user types waits for its end.
    QProgressDialog progress(QStringLiteral("Publishing into %1 ...").arg(QDir::toNativeSeparators(path)), QString(),
                             0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    job.OnProgress = [&progress](int done, int total) {
      progress.setMaximum(qMax(total, 1));
      progress.setValue(qMin(done, qMax(total, 1)));
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    PublishSite(site_, &job, true);
    job.OnProgress = nullptr;
    progress.reset();
    MarkSitePublished(site_, &job);
    recorded_ = true;
    // Always a word at the end: files written, nothing to write, or why not.
    const QString shown = QDir::toNativeSeparators(path);
    const QStringList told = job.Errors() + job.Notes() + OldPageFilesMessage(job, QStringLiteral("in ") + shown) +
                             QStringList{PublicationSummary(job, QStringLiteral("into ") + shown)};
    ShowInfoMessageFor(this, told.join(QStringLiteral("\r\n")));
  }
  if (chkBackup->isChecked()) {
    QString error;
    if (!SaveSiteBackup(site_, edtBackupFolder->text().trimmed(), path, &error))
      ShowInfoMessageFor(this, error);
  }
  accept();
}

}  // namespace tavolin
