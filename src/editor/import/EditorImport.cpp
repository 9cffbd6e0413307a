// The editor window's import commands (HTML pages, older page files, pages of
// other site files).

#include "editor/import/EditorImport.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEngineView>

#include <exception>

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportBoxFit.h"
#include "editor/window/wEditMain.h"
#include "editor/import/wImportProgress.h"
#include "editor/import/wImportProject.h"
#include "model/ImportFiles.h"
#include "model/dwModelUtil.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/FileNames.h"
#include "platform/FileUtil.h"
#include "platform/MessageService.h"

namespace tavolin {

namespace {

bool g_importRunning = false;
int g_failurePauseMs = 3000;

// Waits, pumping events, for a condition or a time limit.
bool waitUntil(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The page has no objects and no background picture or sound.
bool isEmptyPage(TXMLWebPage* page) {
  page->EnsureComponents();
  return page->GetComponentCount() == 0 && page->GetBodyAttr(QStringLiteral("bgimage")).isEmpty() &&
         page->GetBodyAttr(QStringLiteral("bgsound")).isEmpty();
}

// Files of a list that do not lie inside folder.
QStringList outside(const QStringList& files, const QString& folder) {
  QStringList out;
  for (const QString& f : files)
    if (folder.isEmpty() || !IsPathInside(folder, f)) out << f;
  return out;
}

// The most of a page's source read for its text, and the most text taken.
constexpr qint64 kMaxSourceBytes = 64 * 1024 * 1024;
constexpr qsizetype kMaxSourceText = 32 * 1024 * 1024;

// The time the page's text still needs once its source is in: making its
// objects and showing them, and reading about a megabyte and a third of
// source a second at the program's 60 seconds.
qint64 textShareMs(qint64 limitMs, qint64 sourceBytes) {
  return limitMs / 16 + limitMs * sourceBytes / (80LL * 1024 * 1024);
}

QString byteSize(qint64 bytes) {
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
  return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

// The page's own bytes, for a page the browser could not show: a local file
// as it is (its first kMaxSourceBytes; cut says when there was more), a web
// page downloaded within the import's limits (its first 32 MB, cut as for a
// file). url receives the page's
// address. A web page's size is known only as it comes: its source stops
// coming, and what came is kept, once the rest of the import needs the time
// left for the text of what came; late receives the bytes kept then.
QByteArray pageSource(const QString& address, ImportDownloader& downloads, QString* url, bool* cut,
                      QDeadlineTimer end, qint64 limitMs, qint64* late, bool* silent) {
  *cut = false;
  *silent = false;
  const QUrl u = !address.contains(QLatin1String("://")) && QFileInfo(address).isAbsolute()
                     ? QUrl::fromLocalFile(address)
                     : QUrl(address, QUrl::TolerantMode);
  *url = u.toString();
  if (u.isLocalFile()) {
    // Read as the browser read it: judged, from the file judged.
    ImportFileArea* files = downloads.LocalFiles();
    QByteArray bytes;
    if (!files || files->IsEmpty() || ImportContentType(files->Page(), true).isEmpty() ||
        !files->Read(files->Page(), &bytes, nullptr, kMaxSourceBytes, cut))
      return QByteArray();
    return bytes;
  }
  const QString scheme = u.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return QByteArray();
  QByteArray bytes;
  try {
    bool stopped = false, overSize = false;
    bytes = downloads.Read(
        u.toString(), [&](qint64 received) { return end.remainingTime() < textShareMs(limitMs, received); },
        &stopped, &overSize, silent);
    if (stopped) *late = bytes.size();
    if (overSize) *cut = true;
  } catch (const std::exception&) {
    bytes.clear();
  }
  return bytes;
}

// The size of a local page in whole megabytes; 0 for a web page.
qint64 localPageMegabytes(const QString& address) {
  const QUrl u = !address.contains(QLatin1String("://")) && QFileInfo(address).isAbsolute()
                     ? QUrl::fromLocalFile(address)
                     : QUrl(address, QUrl::TolerantMode);
  if (!u.isLocalFile()) return 0;
  const QFileInfo info(u.toLocalFile());
  return info.isFile() ? info.size() / (1024 * 1024) : 0;
}

}  // namespace

bool HtmlImportRunning() { return g_importRunning; }
void SetImportFailurePause(int milliseconds) { g_failurePauseMs = std::max(0, milliseconds); }

// ---- commands -------------------------------------------------------------------------

void TfrmEditMain::installImportCommands(QMenu* file, QToolBar* pageBar) {
  const auto add = [this](const char* name, const QString& text, void (TfrmEditMain::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    addAction(a);
    actions_.insert(QString::fromLatin1(name), a);
    return a;
  };
  QAction* importHtml = add("actFileImportHtml", QStringLiteral("HTML Page..."),
                            &TfrmEditMain::actFileImportHtmlExecute);
  importHtml->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  QAction* importProject = add("actFileImportProject", QStringLiteral("Page from Another Project..."),
                               &TfrmEditMain::actFileImportProjectExecute);
  QAction* importOld =
      add("actPageImport", QStringLiteral("Tavolin V1.x File..."), &TfrmEditMain::actPageImportExecute);
  QAction* print = add("actFilePrint", QStringLiteral("&Print..."), &TfrmEditMain::actFilePrintExecute);
  QAction* setup =
      add("actFilePageSetup", QStringLiteral("Page Set&up..."), &TfrmEditMain::actFilePageSetupExecute);

  if (file) {
    auto* sub = new QMenu(QStringLiteral("&Import"), file);
    sub->setObjectName(QStringLiteral("mImport"));
    sub->addAction(importHtml);
    sub->addAction(importProject);
    sub->addAction(importOld);
    QAction* exportItem = nullptr;
    QAction* exitItem = nullptr;
    for (QAction* a : file->actions()) {
      if (a->objectName() == QLatin1String("actFileExport")) exportItem = a;
      if (a->objectName() == QLatin1String("actFileExit")) exitItem = a;
    }
    if (exportItem) {
      file->insertMenu(exportItem, sub);
    } else {
      file->insertMenu(exitItem, sub);
      file->insertSeparator(exitItem);
    }
    file->insertAction(exitItem, print);
    file->insertAction(exitItem, setup);
    file->insertSeparator(exitItem);
    // Printing needs a page on the design view.
    connect(file, &QMenu::aboutToShow, this, [this, print] { print->setEnabled(currentPage_ != nullptr); });
  }
  if (pageBar) {
    // After the removing group, a group of its own.
    QAction* up = action("actPageUp");
    pageBar->insertAction(up, importHtml);
    pageBar->insertSeparator(up);
  }
}

void TfrmEditMain::actFileImportHtmlExecute() {
  QString address;
  const auto& run = EditorDialogs().importHtml;
  if (!run || !run(this, &address) || address.isEmpty()) return;
  try {
    ImportHtmlPage(address);
  } catch (const std::exception&) {
  }
}

void TfrmEditMain::actPageImportExecute() {
  const auto& pick = EditorDialogs().oldPageFiles;
  const QStringList files = pick ? pick(this) : QStringList();
  if (files.isEmpty() || !CurrentSite) return;
  if (files.size() == 1) {
    ImportOldPageFile(files.first(), false);
    RefreshStyleSheets();
    return;
  }
  TfrmProgress progress;
  progress.show();
  for (const QString& f : files) {
    progress.SetStatus(QFileInfo(f).fileName());
    ImportOldPageFile(f, true);
    QCoreApplication::processEvents();
  }
  progress.hide();
  RefreshStyleSheets();
  if (QTreeWidgetItem* root = pageRoot()) SelectPageNode(root->childCount() - 1);
}

void TfrmEditMain::actFileImportProjectExecute() {
  if (!CurrentSite) return;
  const auto& pick = EditorDialogs().projectFile;
  const QString file = pick ? pick(this, OpenPath) : QString();
  if (file.isEmpty()) return;
  ImportProjectPage(file);
}

// ---- choosing and adding the page ----------------------------------------------------------

TXMLWebPage* TfrmEditMain::importTarget(const QString& name, std::unique_ptr<TXMLWebPage>* fresh) {
  TXMLWebPage* existing = CurrentSite->FindPageByName(name);
  // An empty start page is filled rather than joined by another.
  if (existing && name == QLatin1String("index") && isEmptyPage(existing)) return existing;
  *fresh = CurrentSite->NewPage();
  (*fresh)->SetName(existing ? CurrentSite->NewUniqueName(name) : name);
  return fresh->get();
}

void TfrmEditMain::addImportedPage(std::unique_ptr<TXMLWebPage> fresh, TXMLWebPage* reused, bool select) {
  CurrentSite->SetModified(true);
  if (fresh) {
    fresh->SetPreviewsStale(true);
    const QString name = fresh->GetName();
    CurrentSite->AddPage(std::move(fresh));
    CurrentSite->PagesChanged();
    QTreeWidgetItem* root = pageRoot();
    if (!root) return;
    pageTreeFilling_ = true;
    auto* item = new QTreeWidgetItem(root, {name});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    pageTreeFilling_ = false;
    if (select) SelectPageNode(root->childCount() - 1);
    return;
  }
  if (!reused) return;
  reused->SetPreviewsStale(true);
  const int index = reused->GetPageIndex();
  if (reused == currentPage_) {
    // Shown again with what it holds now.
    ClearSelection();
    currentPage_ = nullptr;
    SwitchToPage(index);
  } else if (select) {
    SelectPageNode(index);
  }
}

// Names from another file, one a line whatever they hold.
static QString oneALine(const QStringList& names) {
  QStringList shown;
  for (const QString& name : names) shown << ShownOnOneLine(name);
  return shown.join(QStringLiteral("\r\n"));
}

void TfrmEditMain::reportLocalFiles(const QStringList& kept, const QStringList& dropped) {
  QString text;
  if (!kept.isEmpty()) text += QStringLiteral("The imported page uses these files of this computer:\r\n") + oneALine(kept);
  if (!dropped.isEmpty()) {
    if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
    text += QStringLiteral("These files of the imported page were not found and were left out:\r\n") +
            oneALine(dropped);
  }
  if (!text.isEmpty()) ShowInfoMessageFor(this, text);
}

// ---- older page files ---------------------------------------------------------------------

bool TfrmEditMain::ImportOldPageFile(const QString& fileName, bool batch) {
  if (!CurrentSite) return false;
  const QString name = QFileInfo(fileName).completeBaseName();
  const QString folderName = PlainFileName(name);
  const QString resources = IncludeTrailingSlash(ImportFolder) + folderName + QLatin1Char('/');
  std::unique_ptr<TXMLWebPage> fresh;
  TXMLWebPage* page = importTarget(name, &fresh);
  if (!page->ImportOldPage(fileName, resources)) {
    ShowInfoMessageFor(this, QStringLiteral("%1 is not a Tavolin V1.x file.").arg(fileName));
    return false;
  }
  // Files the old page names on this computer stay only where they exist.
  QStringList kept, dropped;
  ConfineForeignReferences(page, QFileInfo(fileName).absolutePath(), &kept, &dropped);
  TXMLWebPage* reused = fresh ? nullptr : page;
  const QStringList problems = page->ImportProblems();
  addImportedPage(std::move(fresh), reused, !batch);
  reportLocalFiles(outside(kept, resources), dropped);
  // Text objects whose stored text could not be read in full.
  if (!problems.isEmpty()) ShowInfoMessageFor(this, problems.join(QLatin1Char('\n')));
  return true;
}

// ---- pages of other site files ---------------------------------------------------------------

bool TfrmEditMain::ImportProjectPage(const QString& siteFile) {
  if (!CurrentSite) return false;
  TfrmImportProject dialog(this);
  dialog.OpenSite(siteFile);
  if (dialog.LoadFailed()) {
    if (dialog.site() == nullptr && QFileInfo(siteFile).suffix().compare(QLatin1String("tvl"), Qt::CaseInsensitive) == 0)
      ShowInfoMessageFor(this, QStringLiteral("A Tavolin V1.x file has no pages of a project: use "
                                              "File > Import > Tavolin V1.x File... for it."));
    return false;
  }
  const auto& run = EditorDialogs().projectPage;
  const bool ok = run && run(&dialog);
  if (!ok) return false;
  TXMLWebPage* other = dialog.GetSelectedPage();
  if (!other) return false;
  auto page = CurrentSite->NewPage();
  page->SetNode(CurrentSite->GetDocument().importElement(other->GetNode(), true));
  page->SetId(CurrentSite->NewPageId());
  page->SetName(CurrentSite->NewPageName());
  page->SetPageIndex(CurrentSite->GetPageCount());
  page->SetHtmlPublished(0);
  page->SetFilesPublished(0);
  page->AfterDuplicate();
  const QString otherFolder = QFileInfo(siteFile).absolutePath();
  QStringList kept, dropped;
  ConfineForeignReferences(page.get(), otherFolder, &kept, &dropped);
  // Its links look as they did there.
  TXMLWebCssStyle* css = CurrentSite->GetCssStyle();
  const int stylesBefore = css ? css->GetCount() : 0;
  BringLinkStyles(page.get(), dialog.site(), CurrentSite);
  addImportedPage(std::move(page), nullptr, true);
  if (css && css->GetCount() != stylesBefore) RefreshStyleSheets();
  reportLocalFiles(outside(kept, otherFolder), dropped);
  return true;
}

// ---- HTML pages -----------------------------------------------------------------------------

HtmlPageReader* TfrmEditMain::WebParser() {
  if (!webParser_) webParser_ = new HtmlPageReader(this);
  return webParser_;
}

void TfrmEditMain::ImportHtmlPage(const QString& address) {
  if (!CurrentSite || g_importRunning) return;
  // The import's time counts from here.
  const qint64 began = QDeadlineTimer::current().deadline();
  HtmlPageReader* parser = WebParser();
  TfrmProgress progress;
  ImportProgress = &progress;
  // Every other window waits while the import runs.
  QPointer<QWidget> active = QApplication::activeWindow();
  QList<QPointer<QWidget>> disabled;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &progress && w != parser->view()->window() && w->isEnabled()) {
      w->setEnabled(false);
      disabled << w;
    }
  progress.show();
  g_importRunning = true;
  progress.SetCancelAction([parser] {
    g_importRunning = false;
    parser->clear();
  });
  const auto cancelled = [&progress] { return progress.Cancelled(); };
  const auto status = [&progress](const QString& text) {
    if (g_importRunning && ImportProgress == &progress) progress.SetStatus(text);
  };

  // One time for the whole import. Where the browser cannot show the page,
  // its text is read from its source, which takes time in step with the
  // source's size: the load and the walk end in time for it, and no object
  // is made past the end.
  const qint64 limitMs = HtmlPageReader::ImportTimeLimit();
  const qint64 textFrom = limitMs - std::min(limitMs / 2, limitMs / 8 + limitMs * localPageMegabytes(address) / 80);
  const qint64 stopMs = std::min<qint64>(HtmlPageReader::LoadTimeout(), textFrom - limitMs / 8);
  const auto after = [began](qint64 ms) {
    QDeadlineTimer at;
    at.setDeadline(began + ms);
    return at;
  };
  const QDeadlineTimer stopLoad = after(stopMs), giveUpLoad = after(textFrom - limitMs / 16), walkEnd = after(textFrom),
                       end = after(limitMs);
  HtmlPageReader::NoteWait(QStringLiteral("import"), end);
  const QString importSeconds = QString::number((limitMs + 999) / 1000);
  progress.SetCaption(QStringLiteral("Opening web page, please wait..."));
  parser->setLayoutWidth(wbEditor_ ? wbEditor_->width() : 0);
  const HtmlPageReader::LoadResult loaded = parser->load(address, cancelled, status, stopLoad, giveUpLoad);
  progress.SetStatus(QString());
  // What the user is told once the import is over.
  QStringList notes;
  const QString loadSeconds = QString::number((stopMs + 999) / 1000);
  // A page larger than the browser is given is still read for its text.
  const std::shared_ptr<ImportFileArea> area = parser->localFiles();
  const bool tooLarge = !parser->refusedPage().isEmpty() && area && !area->IsEmpty() &&
                        QFileInfo(area->Page()).size() > ImportFileArea::kMaxFileBytes;
  if (loaded != HtmlPageReader::LoadResult::Cancelled && !parser->refusedPage().isEmpty() && !tooLarge) {
    // The page itself is a file the import may not read.
    notes << QStringLiteral("%1 was not imported: %2.").arg(address.left(300), parser->refusedPage());
  } else if (loaded != HtmlPageReader::LoadResult::Cancelled) {
    THtmlDocument doc;
    bool unanswered = loaded == HtmlPageReader::LoadResult::Broken || tooLarge;
    bool opened = false;
    // The page's own answer never came: the browser was stopped before its
    // server sent anything, and a second asking heard nothing either.
    bool serverSilent = false;
    if (!tooLarge &&
        (loaded == HtmlPageReader::LoadResult::Loaded || loaded == HtmlPageReader::LoadResult::Stopped)) {
      QByteArray snapshot = parser->snapshot(&unanswered, walkEnd);
      // The objects are made without the browser's page.
      if (!unanswered) parser->release();
      opened = ParseHtmlSnapshot(std::move(snapshot), doc) && !progress.Cancelled();
      // What the browser read by the program's addresses is taken by path.
      ImportAddressesToFiles(doc);
      const bool shown = !QUrl(doc.url).scheme().isEmpty() && QUrl(doc.url).scheme() != QLatin1String("about");
      // A browser stopped on a page it never began to show had no answer.
      serverSilent = !unanswered && opened && !shown && loaded == HtmlPageReader::LoadResult::Stopped;
      opened = opened && shown;
    }
    // The files of the page, the page's own text included when the browser
    // cannot show it, share the time the import gives its files.
    ImportDownloader downloads(cancelled, status);
    downloads.setLocalFiles(parser->localFiles());
    downloads.setDeadline(end, int((limitMs + 999) / 1000));
    // The files the browser asked for and did not get (a page too large for
    // it is told of once, below).
    for (const QString& line : parser->refusedFiles())
      if (!tooLarge || !line.startsWith(area->Page() + QStringLiteral(" ("))) downloads.BrowserLeftOut(line);
    bool textOnly = false;
    // Why the browser did not show the page, for the message.
    using End = HtmlPageReader::ProcessEnd;
    using Step = HtmlPageReader::Unanswered;
    // The time the browser had for the page: what is left goes to its text.
    const QString browserSeconds = QString::number((textFrom + 500) / 1000);
    const QString browserTrouble =
        tooLarge ? QStringLiteral("The page is larger than the %1 MB the browser is given")
                       .arg(ImportFileArea::kMaxFileBytes / (1024 * 1024))
        : parser->exhausted()
            ? QStringLiteral("The browser needed more than %1 MB to show the page (it may be too large or too "
                             "deeply nested)")
                  .arg(parser->exhaustedLimit() / (1024 * 1024))
        : parser->processEnd() == End::Crashed
            ? QStringLiteral("The browser crashed while showing the page (it may be too large or too deeply nested)")
        : parser->processEnd() == End::Killed
            ? QStringLiteral("The browser was ended by the system or another program while showing the page")
        : parser->processEnd() == End::Failed
            ? QStringLiteral("The browser ended with exit status %1 while showing the page").arg(parser->processExitCode())
        : parser->unansweredStep() == Step::TooLarge
            ? QStringLiteral("The browser's account of the page came to %1 characters, more than the %2 the "
                             "import takes (the page may be too large)")
                  .arg(QLocale(QLocale::English).toString(parser->answerChars()),
                       QLocale(QLocale::English).toString(HtmlPageReader::MaxAnswer()))
        : parser->unansweredStep() == Step::Walk
            ? QStringLiteral("The browser laid out the page but did not hand it over within the %1 seconds the "
                             "import gives it (it may be too large or too deeply nested)")
                  .arg(browserSeconds)
            : QStringLiteral("The browser could not lay out the page within the %1 seconds the import gives it (it "
                             "may be too large or too deeply nested)")
                  .arg(browserSeconds);
    if (!opened && unanswered && !progress.Cancelled()) {
      // The browser could not lay the page out: its text is taken from its source.
      progress.SetCaption(QStringLiteral("Reading the page's text, please wait..."));
      QString url;
      bool sourceCut = false;
      qint64 lateAt = -1;
      bool sourceSilent = false;
      QByteArray source = pageSource(address, downloads, &url, &sourceCut, end, limitMs, &lateAt, &sourceSilent);
      serverSilent = sourceSilent && source.isEmpty() && loaded != HtmlPageReader::LoadResult::Loaded;
      // A source that came whole but larger than the time left for its text
      // is read as far as the time goes, up to the end of a line or tag (one
      // stopped as it came already fits, within the last steps' time).
      const qint64 left = end.remainingTime();
      if (lateAt < 0 && !source.isEmpty() && left < textShareMs(limitMs, source.size())) {
        const qint64 fits =
            std::max<qint64>(0, left - limitMs / 32) * (80LL * 1024 * 1024) / std::max<qint64>(1, limitMs);
        qsizetype at = qsizetype(std::min<qint64>(fits, source.size()));
        for (qsizetype k = at; k > 0 && at - k < 4096; --k)
          if (source[k - 1] == '>' || source[k - 1] == '\n') {
            at = k;
            break;
          }
        source.truncate(at);
        lateAt = at;
      }
      const auto noteLate = [&] {
        if (lateAt >= 0)
          downloads.LeftOut(QStringLiteral("the page's text past the first %1 of its source (not read: the import's "
                                           "%2 seconds would have been up before it was)")
                                .arg(byteSize(lateAt), importSeconds));
      };
      if (!source.isEmpty() && !progress.Cancelled()) {
        // However slowly a busy machine reads it, the reading ends where
        // only the last steps' time is left.
        const QDeadlineTimer readBy = after(limitMs - limitMs / 32);
        HtmlPageReader::NoteWait(QStringLiteral("the page's text"), readBy);
        const THtmlSourceText text =
            TextOfHtmlSource(source, kMaxSourceText, [&readBy] { return readBy.hasExpired(); });
        if (text.readChars >= 0 && text.sourceChars > 0)
          lateAt = qint64(double(source.size()) * double(text.readChars) / double(text.sourceChars));
        source.clear();
        noteLate();
        if (sourceCut)
          downloads.LeftOut(QStringLiteral("the page past the first %1 MB of its source")
                                .arg((QUrl(url).isLocalFile() ? kMaxSourceBytes
                                                                              : ImportDownloader::MaxFileBytes) /
                                     (1024 * 1024)));
        if (!text.text.isEmpty()) {
          PlainTextDocument(url, text, doc);
          opened = textOnly = true;
          if (text.leftOut > 0)
            downloads.LeftOut(QStringLiteral("%1 characters of text past the first 32 MB of the page's text")
                                  .arg(text.leftOut));
        }
      } else {
        noteLate();
      }
      if (!opened && !progress.Cancelled() && tooLarge)
        notes << QStringLiteral("%1 was not imported: %2.").arg(address.left(300), parser->refusedPage());
      // A server that sent nothing is named below: the browser was not the trouble.
      else if (!opened && !progress.Cancelled() && !serverSilent && (!downloads.OutOfTime().isEmpty() || lateAt >= 0))
        notes << QStringLiteral("%1, and the page's text could not be read before %2: nothing was imported.")
                     .arg(browserTrouble, downloads.OutOfTime().isEmpty()
                                              ? QStringLiteral("the import's %1 seconds were up").arg(importSeconds)
                                              : downloads.OutOfTime());
      else if (!opened && !progress.Cancelled() && !serverSilent)
        notes << QStringLiteral("%1, and no text could be read from %2: nothing was imported.")
                     .arg(browserTrouble, address.left(300));
    }
    if (!opened && !progress.Cancelled()) {
      progress.SetCaption(QStringLiteral("Opening failed or Invalid url address"));
      QCoreApplication::processEvents();
      waitUntil([] { return false; }, g_failurePauseMs);
      // Stopped before the browser had read any of it: the time, not the
      // address, was the trouble.
      if (serverSilent)
        notes << QStringLiteral("%1 did not load within %2 seconds: its server never answered, and nothing was "
                                "imported.")
                     .arg(address.left(300), loadSeconds);
      else if (!unanswered && loaded == HtmlPageReader::LoadResult::Stopped)
        notes << QStringLiteral("%1 did not load within %2 seconds: nothing was imported.")
                     .arg(address.left(300), loadSeconds);
      else if (!unanswered)
        notes << QStringLiteral("%1 could not be opened: nothing was imported.").arg(address.left(300));
    } else if (opened) {
      progress.SetCaption(QStringLiteral("Importing, please wait..."));
      if (textOnly)
        notes << browserTrouble + QStringLiteral(": only its text was imported, without its layout, pictures and "
                                                 "forms.");
      else if (loaded == HtmlPageReader::LoadResult::Stopped)
        notes << QStringLiteral("The page did not finish loading within %1 seconds: it was imported as far as it "
                                "had loaded.")
                     .arg(loadSeconds);
      std::unique_ptr<TXMLWebPage> fresh;
      TXMLWebPage* page = importTarget(PageNameFromUrl(doc.url), &fresh);
      bool ok = false;
      // The link styles the import adds for the page's links go with a
      // page that is not kept.
      TXMLWebCssStyle* css = CurrentSite->GetCssStyle();
      const int stylesBefore = css ? css->GetCount() : 0;
      try {
        downloads.BeginMaking();
        ok = page->ImportHtml(doc, &downloads);
      } catch (const std::exception&) {
        ok = false;
      }
      // The page's objects are made: the snapshot goes before the page is shown.
      const QString url = doc.url;
      doc = THtmlDocument();
      // Its text boxes hold all their words as the export lays them out.
      SetLastImportBoxFit({});
      if (ok && !textOnly && !progress.Cancelled()) {
        // Within what showing the page leaves of the import's time.
        QDeadlineTimer fitBy;
        fitBy.setRemainingTime(
            std::max<qint64>(0, end.remainingTime() - downloads.ShowingMs(page->GetComponentCount(), 0)));
        const ImportBoxFit fit = FitImportedTextBoxes(page, parser, cancelled, fitBy);
        SetLastImportBoxFit(fit);
        if (fit.boxes > 0 && !fit.laidOut && !progress.Cancelled())
          downloads.LeftOut(QStringLiteral("the check that each text box holds all its words as the exported page "
                                           "shows them (%1): a box may cut its last lines")
                                .arg(downloads.OutOfTime().isEmpty()
                                         ? QStringLiteral("the browser did not lay the page out in time")
                                         : downloads.OutOfTime()));
      }
      TXMLWebPage* reused = fresh ? nullptr : page;
      // Cancelled while pictures came in: a new page is dropped.
      if (ok && !(fresh && progress.Cancelled())) {
        const bool nothing = isEmptyPage(page);
        addImportedPage(std::move(fresh), reused, true);
        // The page's links are drawn as the page drew them.
        if (css && css->GetCount() != stylesBefore) RefreshStyleSheets();
        if (nothing)
          notes << QStringLiteral("Nothing could be taken from %1: the page shows no text, pictures or form "
                                  "fields that could be imported.")
                       .arg(url.left(300));
      } else {
        if (!ok) notes << QStringLiteral("The page could not be imported.");
        while (css && css->GetCount() > stylesBefore && fresh) css->Remove(css->GetItem(css->GetCount() - 1));
      }
      const QStringList renamed = downloads.renamed();
      if (!renamed.isEmpty() && !progress.Cancelled())
        notes << QStringLiteral("Kept under a plain file name, as the page's own name for it is none:\r\n") +
                     renamed.mid(0, 50).join(QStringLiteral("\r\n")) +
                     (renamed.size() > 50 ? QStringLiteral("\r\n... and %1 more").arg(renamed.size() - 50) : QString());
      const QStringList left = downloads.leftOut();
      if (!left.isEmpty() && !progress.Cancelled())
        notes << QStringLiteral("Left out of the imported page:\r\n") + oneALine(left.mid(0, 50)) +
                     (left.size() > 50 ? QStringLiteral("\r\n... and %1 more").arg(left.size() - 50) : QString());
    }
  }
  // However the import ends, late browser events change nothing.
  g_importRunning = false;
  ImportProgress = nullptr;
  parser->clear();
  progress.hide();
  for (const QPointer<QWidget>& w : disabled)
    if (w) w->setEnabled(true);
  if (active) active->activateWindow();
  if (!notes.isEmpty() && !progress.Cancelled()) ShowInfoMessageFor(this, notes.join(QStringLiteral("\r\n\r\n")));
}

}  // namespace tavolin
