/*
 * Carries the site's output commands: export to a folder, preview in a browser, and sending a page
 * by mail. The free functions do the work and give their reason through an optional text pointer;
 * SiteOutputCommands builds the actions, places them in the File menu and toolbar, and for each
 * command asks its context provider for the site, page and working folder before calling those
 * functions. Opening the preview and starting the mail program go through callbacks that can be
 * replaced (setPreviewOpener, setMailRunner), else the desktop opener and xdg-email are used. Each
 * command runs under a wait cursor and shows its own message.
 */
#include "editor/output/EditorSiteOutput.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <exception>

#include "editor/window/EditorDialogs.h"
#include "model/PreviewRenderer.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/DesktopOpen.h"
#include "platform/MessageService.h"
#include "platform/metafile/MetafileBudget.h"
#include "publish/MetafilePictures.h"
#include "publish/PreviewBuilder.h"
#include "publish/PageHtml.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// Every reason pointer may be null; writes go through here so callers need not check.
void setText(QString* out, const QString& text) {
  if (out) *out = text;
}

QString exceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The mail page carries its style sheet and rollover script inside and needs
// no script beside it; the user's settings come back however the writing ends.
class MailPageSettings {
 public:
  // The three global flags are saved before being forced, so the destructor puts the user's values
  // back even when the write throws.
  MailPageSettings() : css_(InlineCss), roll_(InlineRollJs), ac_(EnableIEAcFix) {
    InlineCss = true;
    InlineRollJs = true;
    EnableIEAcFix = false;
  }
  ~MailPageSettings() {
    InlineCss = css_;
    InlineRollJs = roll_;
    EnableIEAcFix = ac_;
  }
  MailPageSettings(const MailPageSettings&) = delete;
  MailPageSettings& operator=(const MailPageSettings&) = delete;

 private:
  bool css_, roll_, ac_;
};

class WaitCursor {
 public:
  // Undone in the destructor, so an early return or an exception still brings the normal cursor
  // back.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString folderOrTemp(const QString& folder) {
  // An empty folder falls back to TempFolder; the result goes through IncludeTrailingSlash so a
  // file name can be appended.
  return IncludeTrailingSlash(folder.isEmpty() ? TempFolder : folder);
}

// Writes one page's preview or mail file; false with the reason.
bool writePageFile(TXMLWebPage* page, const QString& folder, const QString& name, QString* error) {
  // Only a plain component is joined; a name with folder parts gives an empty path, and nothing is
  // written.
  const QString path = IsPlainComponent(name) ? SafeJoin(folder, name) : QString();
  if (path.isEmpty()) {
    setText(error, S("Page file name is not valid: ") + name);
    return false;
  }
  QString why;
  // The HTML from PageToHtml is saved at the joined path; SavePageFile's reason is kept in the
  // message.
  if (!SavePageFile(page, PageToHtml(page, nullptr, false), path, false, &why)) {
    setText(error, S("Cannot save page ") + name + S(": ") + why);
    return false;
  }
  return true;
}

// What the exit codes of xdg-email mean.
QString mailExitText(int code) {
  // Codes 2, 3 and 5 get words; any other, such as 1 or 4, is given as its number.
  switch (code) {
    case 2: return S("the page file could not be found");
    case 3: return S("no mail program is set up on this desktop");
    case 5: return S("the page file could not be read");
    default: return S("it ended with code %1").arg(code);
  }
}

}  // namespace

// ---- export ------------------------------------------------------------------------

bool ExportSiteToFolder(TXMLWebSite* site, const QString& folder, QString* report) {
  // Cleared first, so an export that succeeds without notes leaves the report empty.
  setText(report, QString());
  if (!site) {
    setText(report, S("There is no site to export."));
    return false;
  }
  if (folder.trimmed().isEmpty()) {
    setText(report, S("No export folder was chosen."));
    return false;
  }
  TSitePublishInfo job;
  // The folder is made absolute, so a relative choice is resolved against the working folder
  // before publishing.
  job.OutputFolder = IncludeTrailingSlash(QDir(folder).absolutePath());
  job.PictureSubFolder = SubDir;
  job.LinkSubFolder = DlSubDir;
  bool ok = false;
  try {
    // An exception from publishing counts as a failure, and its text joins the job's errors.
    ok = PublishSite(site, &job, true);
  } catch (const std::exception& e) {
    job.AddError(exceptionText(e));
    ok = false;
  }
  if (!ok) {
    QStringList errors = job.Errors();
    // One cause can stop several files (a folder that cannot be written):
    // each is told once.
    errors.removeDuplicates();
    // A cause without words tells nothing: the report never comes out blank.
    errors.removeIf([](const QString& e) { return e.trimmed().isEmpty(); });
    if (errors.isEmpty()) errors << S("The site could not be exported to ") + job.OutputFolder;
    // Errors come first, then the notes, one per line.
    setText(report, (errors + job.Notes()).join(QLatin1Char('\n')));
  } else {
    // Exported, but what was not drawn is told.
    setText(report, job.Notes().join(QLatin1Char('\n')));
  }
  return ok;
}

// ---- preview -------------------------------------------------------------------------

QString PreviewPages(TXMLWebSite* site, TXMLWebPage* currentPage, bool allPages,
                     const QString& workingFolder, QString* error) {
  setText(error, QString());
  if (!site || !currentPage) {
    setText(error, S("There is no page to preview."));
    return QString();
  }
  const QString previewFolder = IncludeTrailingSlash(PreviewFolder);
  // An empty PreviewFolder is refused before ForceFolder is tried.
  if (previewFolder.isEmpty() || !ForceFolder(previewFolder)) {
    setText(error, S("Cannot create the preview folder ") + previewFolder);
    return QString();
  }
  // Pictures are drawn in the working folder (TempFolder when none is given), while the pages go
  // to the preview folder.
  const QString work = folderOrTemp(workingFolder);
  QStringList failures;
  QString currentFile;
  // Each page's metafiles share one budget, as when the page is shown or
  // exported: a page of many costly pictures still ends in bounded time.
  const PageMetafileBudgets budgets;
  // write prepares, writes and records one page under its own budget scope; only the current page,
  // once written, sets the file returned, so if it fails the result is empty even when others
  // succeed.
  const auto write = [&](TXMLWebPage* page) {
    const std::shared_ptr<MetafileBudgetGroup> budget = PageMetafileBudget(page);
    const MetafileBudgetScope budgetScope(budget.get());
    PrepareForPublish(page, true);
    QString why;
    const bool ok = writePageFile(page, previewFolder, page->GetFileName(), &why);
    if (!ok) failures << why;
    if (page == currentPage && ok) currentFile = previewFolder + page->GetFileName();
  };
  try {
    // The preview style sheet is the default one followed by the site's, joined by a line break,
    // and is set before any page is written.
    PreviewCss = LoadDefaultCss() + S("\r\n") + site->GetCssText();
    bool currentSeen = false;
    if (allPages) {
      const QList<TXMLWebPage*> pages = site->GetPagesInOrder();
      QList<TXMLWebPage*> stale;
      for (TXMLWebPage* page : pages) {
        // The current page skips EnsureComponents here but is written in the loop like the rest;
        // marking it seen keeps it from being written a second time.
        if (page == currentPage)
          currentSeen = true;
        else
          page->EnsureComponents();
        if (page->GetPreviewsStale()) stale << page;
      }
      // Their pictures are drawn all at once, several at a time, each page
      // under its own budget.
      PublishRenderer* renderer = GetPublishRenderer();
      // Only a TPictureRenderer draws the stale pages in one batch; with any other renderer each
      // stale page is rebuilt alone below.
      if (!stale.isEmpty() && dynamic_cast<TPictureRenderer*>(renderer)) renderer->DrawPictures(stale, {}, work);
      for (TXMLWebPage* page : pages) {
        // Asked again after the batch: a page it left stale gets its previews built on its own.
        if (page->GetPreviewsStale()) {
          const std::shared_ptr<MetafileBudgetGroup> budget = PageMetafileBudget(page);
          const MetafileBudgetScope budgetScope(budget.get());
          BuildPagePreviews(page, work);
        }
        write(page);
      }
    }
    // With allPages false, or the current page not among the site's pages, it is written alone.
    if (!currentSeen) write(currentPage);
  } catch (const std::exception& e) {
    // An exception ends the pages still to come; currentFile keeps whatever was set before it.
    failures << exceptionText(e);
  }
  // Failures one per line: a file returned with a reason beside it means the current page was
  // written while something else failed.
  setText(error, failures.join(QLatin1Char('\n')));
  return currentFile;
}

namespace {

QString previewNotShownText(const QString& file, const QString& why) {
  return S("The preview could not be shown in a browser (%1).\n\nThe preview pages are in %2\n"
           "Open %3 in a web browser to see them; they stay there after Tavolin ends.")
      .arg(why, QFileInfo(file).absolutePath(), file);
}

}  // namespace

bool OpenPreviewInBrowser(const QString& file) {
  // The failure callback gets the opener's reason and tells where the preview files are; the
  // opener's result is passed on.
  return OpenWithDesktop(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()), [file](const QString& why) {
    ShowMessageBox(nullptr, previewNotShownText(file, why), MB_OK | MB_ICONWARNING);
  });
}

// ---- e-mail ----------------------------------------------------------------------------

QString WriteMailPage(TXMLWebSite* site, TXMLWebPage* page, const QString& workingFolder,
                      QString* error) {
  setText(error, QString());
  if (!site || !page) {
    setText(error, S("There is no page to send."));
    return QString();
  }
  const QString folder = folderOrTemp(workingFolder);
  // The mail page goes to the working folder, or TempFolder, as mail.html.
  if (folder.isEmpty() || !ForceFolder(folder)) {
    setText(error, S("Cannot create the folder ") + folder);
    return QString();
  }
  const QString name = S("mail.html");
  try {
    // Prepared before the settings change; MailPageSettings lives only for the write, so the
    // globals are back before the catch or the return.
    PrepareForPublish(page, true);
    MailPageSettings settings;
    if (!writePageFile(page, folder, name, error)) return QString();
  } catch (const std::exception& e) {
    setText(error, exceptionText(e));
    return QString();
  }
  return folder + name;
}

bool RunMailProgram(const QString& program, const QStringList& arguments, QString* error) {
  // A bare name is looked up on the search path; an absolute one is used as given, and a failure
  // to run it shows at waitForStarted.
  const QString exe = QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
  if (exe.isEmpty()) {
    setText(error, S("No mail program was found: \"%1\" is not installed (it comes with the "
                     "xdg-utils package).").arg(program));
    return false;
  }
  // The program may wait for the mail client; it lives on its own and tells
  // of a failure when it ends. It is not killed with the editor.
  auto* process = new QProcess;
  process->setProgram(exe);
  process->setArguments(arguments);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process,
                   [process, program](int code, QProcess::ExitStatus status) {
                     // Runs when the program ends, perhaps long after this function returned: a
                     // nonzero code or a crash is shown then in its own box, never through error.
                     if (status != QProcess::NormalExit || code != 0) {
                       const QString why = status == QProcess::NormalExit ? mailExitText(code)
                                                                           : S("it stopped unexpectedly");
                       ShowMessageBox(nullptr,
                                      S("The page could not be handed to the mail program (%1: %2).")
                                          .arg(program, why),
                                      MB_OK | MB_ICONWARNING);
                     }
                     // The process has no parent; it deletes itself only here, after it has
                     // finished.
                     process->deleteLater();
                   });
  process->start();
  // Waits up to 10 seconds; on failure the process is deleted at once, which also drops its
  // finished connection.
  if (!process->waitForStarted(10000)) {
    setText(error, S("Cannot start %1: %2").arg(exe, process->errorString()));
    delete process;
    return false;
  }
  return true;
}

bool EmailPage(TXMLWebSite* site, TXMLWebPage* page, const QString& workingFolder, QString* error,
               const MailRunner& runner) {
  const QString file = WriteMailPage(site, page, workingFolder, error);
  if (file.isEmpty()) return false;
  // xdg-email gets the page file as an absolute path after --attach.
  const QStringList arguments = {S("--attach"), QFileInfo(file).absoluteFilePath()};
  QString why;
  // A runner given by the caller replaces the real launch; both get the same program name and
  // arguments.
  const bool ok = runner ? runner(S("xdg-email"), arguments, &why)
                         : RunMailProgram(S("xdg-email"), arguments, &why);
  if (!ok) {
    // A runner that fails without a reason still yields a message, and the written page's path is
    // always added.
    if (why.isEmpty()) why = S("The mail program could not be started.");
    setText(error, why + S("\nThe page was written to %1; it can be attached to a mail by hand.").arg(file));
  }
  return ok;
}

// ---- the commands ---------------------------------------------------------------------

SiteOutputCommands::SiteOutputCommands(QWidget* window, EditorContextProvider context)
    : QObject(window), window_(window), context_(std::move(context)) {
  // add makes an action owned by this object, wires it to the given member and adds it to the
  // window, so its shortcut works even when the action sits only in a menu.
  const auto add = [this](const char* name, const QString& caption, const QKeySequence& key,
                          const QString& hint, void (SiteOutputCommands::*slot)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(S(name));
    if (!key.isEmpty()) a->setShortcut(key);
    if (!hint.isEmpty()) {
      a->setToolTip(hint);
      a->setStatusTip(hint);
    }
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    // The window owns the shortcuts, wherever the actions are shown.
    if (window_) window_->addAction(a);
    return a;
  };
  actFileExport_ = add("actFileExport", S("Export to &Html..."), {}, {},
                       &SiteOutputCommands::actFileExportExecute);
  actFilePreview_ = add("actFilePreview", S("Pre&view in Browser"), QKeySequence(Qt::Key_F5),
                        S("Preview"), &SiteOutputCommands::actFilePreviewExecute);
  actPreviewCurrent_ = add("actPreviewCurrent", S("Preview the Current Page"), {}, {},
                           &SiteOutputCommands::actPreviewCurrentExecute);
  actPreviewAllPage_ = add("actPreviewAllPage", S("Preview all pages in the Project"), {}, {},
                           &SiteOutputCommands::actPreviewAllPageExecute);
  actFileEmailPage_ = add("actFileEmailPage", S("Send Page by E&mail"), {}, {},
                          &SiteOutputCommands::actFileEmailPageExecute);
  // The drop-down of the toolbar's preview button, holding the two preview choices.
  previewMenu_ = new QMenu(window_);
  previewMenu_->addAction(actPreviewCurrent_);
  previewMenu_->addAction(actPreviewAllPage_);
}

void SiteOutputCommands::install(QMenu* fileMenu, QToolBar* toolBar) {
  const auto named = [](const QList<QAction*>& list, const char* name) -> QAction* {
    for (QAction* a : list)
      if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
  };
  if (fileMenu) {
    // Taken before any insertion, so the indexes below refer to the menu as it was.
    const QList<QAction*> items = fileMenu->actions();
    // With a Publish item: Export, a separator and Preview go just before it, and E-mail goes
    // after whatever group follows Publish.
    if (QAction* publish = named(items, "actFilePublish")) {
      fileMenu->insertAction(publish, actFileExport_);
      fileMenu->insertSeparator(publish);
      fileMenu->insertAction(publish, actFilePreview_);
      const qsizetype at = items.indexOf(publish);
      // By what follows Publish: a separator puts E-mail after it and another separator before the
      // item beyond, or E-mail at the end when none follows; a plain item gets E-mail fenced by
      // separators before it; nothing puts a separator and E-mail at the end.
      QAction* next = at + 1 < items.size() ? items[at + 1] : nullptr;
      if (next && next->isSeparator()) {
        // Its own group after the publishing group.
        QAction* target = at + 2 < items.size() ? items[at + 2] : nullptr;
        if (target) {
          fileMenu->insertAction(target, actFileEmailPage_);
          fileMenu->insertSeparator(target);
        } else {
          fileMenu->addAction(actFileEmailPage_);
        }
      } else if (next) {
        fileMenu->insertSeparator(next);
        fileMenu->insertAction(next, actFileEmailPage_);
        fileMenu->insertSeparator(next);
      } else {
        fileMenu->addSeparator();
        fileMenu->addAction(actFileEmailPage_);
      }
    } else {
      // Without Publish, all three go before Exit, each followed by a separator, or at the end
      // when there is no Exit.
      QAction* exit = named(items, "actFileExit");
      for (QAction* a : {actFileExport_, actFilePreview_, actFileEmailPage_}) {
        if (exit) {
          fileMenu->insertAction(exit, a);
          fileMenu->insertSeparator(exit);
        } else {
          fileMenu->addAction(a);
        }
      }
    }
    // E-mail's state is refreshed each time the menu opens, since the current page can change
    // between openings.
    connect(fileMenu, &QMenu::aboutToShow, this, &SiteOutputCommands::updateActions);
  }
  if (toolBar) {
    if (QAction* publish = named(toolBar->actions(), "actFilePublish"))
      toolBar->insertAction(publish, actFilePreview_);
    else
      toolBar->addAction(actFilePreview_);
    // The button both runs Preview in the remembered mode and drops down the two choices.
    if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(actFilePreview_))) {
      button->setMenu(previewMenu_);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  }
  // Run once here so the actions start in the right state before the menu first opens.
  updateActions();
}

void SiteOutputCommands::setPreviewOpener(PreviewOpener opener) { opener_ = std::move(opener); }
void SiteOutputCommands::setMailRunner(MailRunner runner) { mailRunner_ = std::move(runner); }

void SiteOutputCommands::updateActions() {
  const EditorContext ctx = context_ ? context_() : EditorContext{};
  actFileEmailPage_->setEnabled(ctx.page != nullptr);
}

void SiteOutputCommands::actFileExportExecute() {
  const EditorContext ctx = context_ ? context_() : EditorContext{};
  if (!ctx.site) return;
  const QString caption = S("Select Export Folder");
  const auto& pick = EditorDialogs().exportFolder;
  // With no folder picker set the folder is empty and nothing happens; the chosen folder is kept
  // in ExportPath before exporting, even if the export then fails.
  const QString folder = pick ? pick(window_, caption, ExportPath) : QString();
  if (folder.isEmpty()) return;
  ExportPath = IncludeTrailingSlash(folder);
  QString report;
  bool ok = false;
  {
    WaitCursor wait;
    ok = ExportSiteToFolder(ctx.site, folder, &report);
  }
  // A failure shows the report as a warning; a success shows it only when notes were left.
  if (!ok)
    ShowMessageBox(window_, S("The site could not be exported completely.\n\n") + report,
                   MB_OK | MB_ICONWARNING);
  else if (!report.isEmpty())
    ShowMessageBox(window_, S("The site was exported.\n\n") + report, MB_OK | MB_ICONINFORMATION);
}

void SiteOutputCommands::previewPages(bool allPages) {
  const EditorContext ctx = context_ ? context_() : EditorContext{};
  if (!ctx.site || !ctx.page) return;
  QString why;
  QString file;
  {
    WaitCursor wait;
    file = PreviewPages(ctx.site, ctx.page, allPages, ctx.workingFolder, &why);
  }
  // No file means the current page was not written; failures of other pages alone only warn, and
  // the preview still opens.
  if (file.isEmpty()) {
    ShowMessageBox(window_, S("The preview could not be written.\n\n") + why, MB_OK | MB_ICONWARNING);
    return;
  }
  if (!why.isEmpty())
    ShowMessageBox(window_, S("Some pages could not be written for the preview.\n\n") + why,
                   MB_OK | MB_ICONWARNING);
  // An opener set through setPreviewOpener replaces OpenPreviewInBrowser; a false result tells
  // where the files are.
  const bool opened = opener_ ? opener_(file) : OpenPreviewInBrowser(file);
  if (!opened)
    ShowMessageBox(window_,
                   previewNotShownText(file, S("no web browser could be started; the desktop's "
                                               "opener \"xdg-open\" comes with the xdg-utils package")),
                   MB_OK | MB_ICONWARNING);
}

// F5 repeats the mode last chosen from the drop-down: PreviewMode 0 for the current page, any
// other value for all pages.
void SiteOutputCommands::actFilePreviewExecute() { previewPages(PreviewMode != 0); }

void SiteOutputCommands::actPreviewCurrentExecute() {
  // Stored globally so plain Preview and F5 follow this choice next time.
  PreviewMode = 0;
  previewPages(false);
}

void SiteOutputCommands::actPreviewAllPageExecute() {
  PreviewMode = 1;
  previewPages(true);
}

void SiteOutputCommands::actFileEmailPageExecute() {
  const EditorContext ctx = context_ ? context_() : EditorContext{};
  if (!ctx.site || !ctx.page) return;
  QString why;
  bool ok = false;
  {
    WaitCursor wait;
    // The runner from setMailRunner, if any, is passed on; otherwise EmailPage uses xdg-email.
    ok = EmailPage(ctx.site, ctx.page, ctx.workingFolder, &why, mailRunner_);
  }
  if (!ok) ShowMessageBox(window_, why, MB_OK | MB_ICONWARNING);
}

SiteOutputCommands* InstallSiteOutputCommands(QWidget* window, QMenu* fileMenu, QToolBar* toolBar,
                                              EditorContextProvider context) {
  // The commands are a QObject child of window, which then deletes them with itself.
  auto* commands = new SiteOutputCommands(window, std::move(context));
  commands->install(fileMenu, toolBar);
  return commands;
}

}  // namespace tavolin
