#include "editor/import/wImportHtml.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "model/gwCommonFunc.h"
#include "model/wCommonMessage.h"

namespace tavolin {

namespace {
// Read by the constructor and LastWasLocal and written only by the destructor; it lives for the
// program's run only.
bool g_lastLocal = false;
// The folder of the last page imported from this computer.
QString g_lastFolder;
// The remote prefill; rbLocalClick clears the box only while it holds exactly this, so text the
// user typed after it survives the switch.
const QString kHttp = QStringLiteral("http://");
}  // namespace

bool TfrmImportHtml::LastWasLocal() { return g_lastLocal; }

TfrmImportHtml::TfrmImportHtml(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Import HTML Page"));
  auto* main = new QVBoxLayout(this);
  main->addWidget(new QLabel(QStringLiteral("You can import html pages from an existing Web site or "
                                            "from a folder on\nyour computer."),
                             this));
  rbInternet_ = new QRadioButton(QStringLiteral("From remote site"), this);
  rbLocal_ = new QRadioButton(QStringLiteral("From local file"), this);
  rbInternet_->setChecked(true);
  main->addWidget(rbInternet_);
  main->addWidget(rbLocal_);
  auto* row = new QHBoxLayout;
  edtUrl_ = new QLineEdit(this);
  edtUrl_->setObjectName(QStringLiteral("edtUrl"));
  edtUrl_->setMinimumWidth(360);
  btnBrowse_ = new QPushButton(QStringLiteral("browse..."), this);
  btnBrowse_->hide();
  row->addWidget(edtUrl_);
  row->addWidget(btnBrowse_);
  main->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmImportHtml::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfrmImportHtml::reject);
  main->addWidget(buttons);
  connect(rbLocal_, &QRadioButton::clicked, this, &TfrmImportHtml::rbLocalClick);
  connect(rbInternet_, &QRadioButton::clicked, this, &TfrmImportHtml::rbInternetClick);
  connect(btnBrowse_, &QPushButton::clicked, this, &TfrmImportHtml::btnBrowseClick);
  // Here rbLocalClick runs before the dialog is visible, so it skips the focus; showEvent gives
  // focus later and skips the prefill because the local button is on.
  if (g_lastLocal) {
    rbLocal_->setChecked(true);
    rbLocalClick();
  }
}

// Kept on destruction rather than on accept, so a cancelled dialog also passes its source on to
// the next one.
TfrmImportHtml::~TfrmImportHtml() { g_lastLocal = rbLocal_->isChecked(); }

void TfrmImportHtml::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edtUrl_->setFocus();
  if (rbInternet_->isChecked() && edtUrl_->text().isEmpty()) {
    edtUrl_->setText(kHttp);
    edtUrl_->setCursorPosition(int(kHttp.size()));
  }
}

void TfrmImportHtml::rbLocalClick() {
  if (btnBrowse_->isHidden()) btnBrowse_->show();
  if (isVisible()) edtUrl_->setFocus();
  if (edtUrl_->text() == kHttp) edtUrl_->clear();
}

void TfrmImportHtml::rbInternetClick() {
  if (!btnBrowse_->isHidden()) btnBrowse_->hide();
  if (isVisible()) edtUrl_->setFocus();
  // Refilled only when empty, so a path typed under the local source stays in the box.
  if (edtUrl_->text().isEmpty()) {
    edtUrl_->setText(kHttp);
    edtUrl_->setCursorPosition(int(kHttp.size()));
  }
}

void TfrmImportHtml::btnBrowseClick() {
  const QString file = EditorDialogs().files->getOpenFileName(
      this, QString(), BrowseFolder(), QStringLiteral("Html Files (*.htm *.html);;All Files (*)"));
  if (!file.isEmpty()) edtUrl_->setText(file);
}

namespace {

// What was typed names a file of this computer whichever source is chosen:
// an absolute path, one from the home folder, or a file: address. The
// file's path; empty for anything else.
QString typedLocalPath(const QString& typed) {
  // Checked in order: an absolute path is returned as is; "~" or "~/..." gets the home folder for
  // the tilde, so "~/a.html" becomes home + "/a.html"; a file: address in any case goes through
  // QUrl and gives empty unless valid and local. A relative name such as "page.html" gives empty.
  if (typed.startsWith(QLatin1Char('/'))) return typed;
  if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
    return QDir::homePath() + typed.mid(1);
  if (typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    const QUrl url(typed);
    return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
  }
  return QString();
}

// An address of the web typed where a local file is chosen.
bool typedWebAddress(const QString& typed) {
  const QUrl url(typed, QUrl::StrictMode);
  return url.isValid() && !url.host().isEmpty() &&
         QStringList{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp")}.contains(
             url.scheme().toLower());
}

}  // namespace

QString TfrmImportHtml::BrowseFolder() const {
  const auto folder = [](const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); };
  // The folder of a page typed in the box, then of the last page imported,
  // then the documents folder, else home: never the program's working folder.
  if (const QString typed = typedLocalPath(edtUrl_->text().trimmed()); !typed.isEmpty()) {
    const QFileInfo info(typed);
    // A typed folder is used itself and a typed file gives its parent; the lambda then checks the
    // folder exists, else UserFilesFolder decides from the last imported page's folder.
    const QString dir = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (folder(dir)) return dir;
  }
  return UserFilesFolder(g_lastFolder);
}

QString TfrmImportHtml::GetUrl() const {
  QString url = edtUrl_->text().trimmed();
  if (url.isEmpty()) return url;
  // The local forms win before the source is looked at, so "~/a.html" under "From remote site"
  // still comes back as a path.
  if (const QString path = typedLocalPath(url); !path.isEmpty()) return path;
  if (rbInternet_->isChecked() && !url.contains(QLatin1String("://"))) url = kHttp + url;
  return url;
}

bool TfrmImportHtml::LocalChosen() const {
  const QString typed = edtUrl_->text().trimmed();
  if (!typedLocalPath(typed).isEmpty()) return true;
  // Under "From local file", text that parses as an http, https or ftp address with a host still
  // counts as remote.
  return rbLocal_->isChecked() && !typedWebAddress(typed);
}

void TfrmImportHtml::accept() {
  const QString url = GetUrl();
  // Nothing typed: the dialog stays open with no message.
  if (url.isEmpty()) return;
  const QString typed = edtUrl_->text().trimmed();
  if (LocalChosen()) {
    const QFileInfo file(url);
    if (!file.exists()) {
      ShowInfoMessageFor(this, QStringLiteral("There is no file %1.").arg(url.left(300)));
      return;
    }
    if (!file.isFile()) {
      ShowInfoMessageFor(this, QStringLiteral("%1 is not a file: choose an HTML page to import.").arg(url.left(300)));
      return;
    }
    // The source follows what was typed, and the next import starts there;
    // its file dialog opens in this page's folder.
    g_lastFolder = file.absolutePath();
    if (!rbLocal_->isChecked()) {
      rbLocal_->setChecked(true);
      rbLocalClick();
    }
  } else {
    // The bare prefix means nothing was typed: the dialog stays open silently.
    if (url == kHttp) return;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) {
      ShowInfoMessageFor(this, QStringLiteral("%1 is no web address. Type an address such as "
                                              "http://www.example.com/page.html, or the path of a page on this "
                                              "computer.")
                                   .arg(typed.left(300)));
      return;
    }
    // Switching the button here makes the destructor remember the source the address really had.
    if (!rbInternet_->isChecked()) {
      rbInternet_->setChecked(true);
      rbInternetClick();
    }
  }
  QDialog::accept();
}

}  // namespace tavolin
