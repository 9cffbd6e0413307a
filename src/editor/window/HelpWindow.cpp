/*
 * Shows the program's HTML help in a QTextBrowser inside a window of its own. The browser's own
 * link handling is off. Every clicked link goes through follow, which keeps pages of the help
 * folder in the browser and sends anything else to openOutside. There, only web and mail addresses
 * and existing local files reach the desktop. Back and forward track the browser's history
 * signals, and the title follows each page's document title. The window is not deleted on close,
 * so showPage can bring it back.
 */
#include "editor/window/HelpWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>

#include "model/wCommonMessage.h"
#include "platform/DesktopOpen.h"
#include "platform/MessageService.h"

namespace tavolin {

namespace {
const char* const kHelpTitle = "Tavolin Help";
}

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QMainWindow(parent, Qt::Window), folder_(QDir::cleanPath(folder) + QLatin1Char('/')) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QString::fromLatin1(kHelpTitle));
  setAttribute(Qt::WA_DeleteOnClose, false);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  // Links are followed here, so that a link out of the help never loads
  // into the window.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  browser_->setSearchPaths({folder_});
  setCentralWidget(browser_);

  QToolBar* bar = addToolBar(QStringLiteral("Help"));
  bar->setObjectName(QStringLiteral("HelpToolBar"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  back_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("&Back"));
  back_->setObjectName(QStringLiteral("actHelpBack"));
  back_->setShortcut(QKeySequence::Back);
  back_->setEnabled(false);
  forward_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("&Forward"));
  forward_->setObjectName(QStringLiteral("actHelpForward"));
  forward_->setShortcut(QKeySequence::Forward);
  forward_->setEnabled(false);
  contents_ = bar->addAction(QIcon::fromTheme(QStringLiteral("go-home"), style()->standardIcon(QStyle::SP_DirHomeIcon)),
                             QStringLiteral("&Contents"));
  contents_->setObjectName(QStringLiteral("actHelpContents"));
  connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
  connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
  connect(contents_, &QAction::triggered, this, [this] { browser_->setSource(contentsPage()); });
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
  connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::showTitle);
  // Where a link leads, while the mouse is over it.
  connect(browser_, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, [this](const QUrl& link) {
    if (link.isEmpty()) {
      statusBar()->clearMessage();
      return;
    }
    // The link is resolved against the shown page. A help page shows only its file name, and any
    // other address shows in full.
    const QUrl target = browser_->source().resolved(link);
    statusBar()->showMessage(isHelpPage(target) ? QFileInfo(target.toLocalFile()).fileName()
                                                : target.toDisplayString());
  });
  resize(860, 680);
}

QUrl HelpWindow::contentsPage() const { return QUrl::fromLocalFile(folder_ + QStringLiteral("index.html")); }

bool HelpWindow::isHelpPage(const QUrl& address) const {
  if (!address.isLocalFile()) return false;
  const QString path = QDir::cleanPath(address.toLocalFile());
  // cleanPath runs first, so a path such as "Help/../other.html" is judged by where it really
  // points. A local HTML file outside folder_ is not help.
  if (!path.startsWith(folder_)) return false;
  const QFileInfo info(path);
  return info.isFile() && (info.suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0 ||
                           info.suffix().compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0);
}

void HelpWindow::showPage(const QUrl& page) {
  const QUrl target = page.isEmpty() ? contentsPage() : page;
  // Asking for the page already shown does not load it again.
  if (browser_->source() != target) browser_->setSource(target);
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void HelpWindow::follow(const QUrl& link) {
  const QUrl target = browser_->source().resolved(link);
  // A place on the page shown, or another page of the help.
  QUrl page = target;
  // The fragment is removed only for the test. "page.html#part" counts as help when page.html
  // does, and the browser still gets the full target, so it goes to the anchor.
  page.setFragment(QString());
  if (isHelpPage(page)) {
    browser_->setSource(target);
    return;
  }
  openOutside(target);
}

void HelpWindow::openOutside(const QUrl& address) {
  const QString shown = address.isLocalFile() ? address.toLocalFile() : address.toDisplayString();
  QPointer<HelpWindow> self(this);
  // The callback is also handed to OpenWithDesktop. The QPointer gives a null parent rather than a
  // dangling one if the window is gone by the time it runs.
  const auto notOpened = [self, shown](const QString& why) {
    ShowMessageBox(self.data(), QStringLiteral("%1 could not be opened (%2).").arg(shown, why), MB_OK | MB_ICONWARNING);
  };
  const QString scheme = address.scheme().toLower();
  // Any other scheme, such as "ftp", is refused before the desktop sees it. Local files go on to
  // the existence check.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto") &&
      !address.isLocalFile()) {
    notOpened(QStringLiteral("the help opens only web and mail addresses outside itself"));
    return;
  }
  if (address.isLocalFile() && !QFileInfo(address.toLocalFile()).isFile()) {
    notOpened(QStringLiteral("there is no such file"));
    return;
  }
  statusBar()->showMessage(QStringLiteral("Opening %1 in the web browser").arg(shown), 5000);
  QString why;
  if (!OpenWithDesktop(address, notOpened, &why)) notOpened(why);
}

void HelpWindow::showTitle() {
  const QString title = browser_->documentTitle();
  // A page without a title gives the window the help's own title.
  setWindowTitle(title.isEmpty() ? QString::fromLatin1(kHelpTitle) : title);
}

}  // namespace tavolin
