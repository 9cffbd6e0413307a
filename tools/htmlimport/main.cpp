// tavolin-htmlimport: File > Import > HTML Page over real pages, for
// measuring the import against pages found on the web: for each page the
// share of the words the browser shows (document.body.innerText of the same
// browser) that the imported page keeps, in order; the time of the whole
// import (loading, reading the page, making the objects); and the program's
// peak memory.
//
//   tavolin-htmlimport [--min-share PERCENT] FILE.html...
//   tavolin-htmlimport --list FILE   (one page path a line)
//
// Each page is imported in a process of its own (so the memory figure is the
// page's). The run fails when a page cannot be imported, when an import takes
// longer than the 40 seconds a page may load, or when a page keeps less than
// --min-share percent of its words (default 0: no floor).
//
// Words are runs of letters and digits, compared without case; "in order" is
// the longest common subsequence of the two word lists, as diff finds it. The
// browser's words are those of the whole page, also of parts it leaves undrawn
// until they are scrolled to (content-visibility).
//
// HTMLIMPORT_SHOW_LOST=1 prints the words a page lost, HTMLIMPORT_SHOW_LEFT_OUT=1
// what its import left out, HTMLIMPORT_PREVIEW=FILE writes the imported
// page's preview to FILE and HTMLIMPORT_SITE=FILE saves the site holding it
// to FILE as File > Save does, for `tavolin --export` (the import folder is
// kept for both).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BenchFolders.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportScheme.h"
#include "editor/output/EditorSiteOutput.h"
#include "model/dwPageImport.h"
#include "model/ImportFiles.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;

namespace {

constexpr qint64 kLimitMs = 40000;


QStringList wordsOf(const QString& text) {
  static const QRegularExpression split(QStringLiteral("[^\\p{L}\\p{N}]+"));
  // Compared without case: the browser shows text as its style transforms it.
  return text.toLower().split(split, Qt::SkipEmptyParts);
}

QString runScript(QWebEnginePage* page, const QString& script) {
  QString result;
  bool done = false;
  QEventLoop loop;
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
    result = v.toString();
    done = true;
    loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  if (!done) loop.exec();
  return result;
}

// The imported page's text, object by object in the page's order.
QString pageText(TXMLWebPage* page) {
  QString text;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    const int kind = c->GetType();
    if (kind == ckText || kind == ckTable)
      text += QTextDocumentFragment::fromHtml(c->GetExportHtml()).toPlainText();
    else if (kind == ckForm)
      text += c->GetAttr(QStringLiteral("formvalue")) + u' ' + c->GetAttr(QStringLiteral("options"));
    text += u'\n';
  }
  return text;
}

// Words of `shown` that `kept` holds in the same order (diff's longest
// common subsequence).
qsizetype keptInOrder(const QStringList& shown, const QStringList& kept, const QString& folder) {
  const QString a = folder + QStringLiteral("/shown.txt"), b = folder + QStringLiteral("/kept.txt");
  for (const auto& [path, words] : {std::pair{a, &shown}, std::pair{b, &kept}}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return -1;
    f.write((words->join(u'\n') + u'\n').toUtf8());
  }
  QProcess diff;
  diff.start(QStringLiteral("diff"), {a, b});
  if (!diff.waitForFinished(600000)) return -1;
  qsizetype dropped = 0;
  const bool show = qEnvironmentVariableIsSet("HTMLIMPORT_SHOW_LOST");
  for (const QByteArray& line : diff.readAllStandardOutput().split('\n'))
    if (line.startsWith("< ")) {
      ++dropped;
      if (show) std::fprintf(stderr, "  lost: %s\n", line.constData() + 2);
    }
  return shown.size() - dropped;
}

long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// One page: "shown kept objects milliseconds megabytes leftout" on stdout.
int importOne(const QString& file, const QString& work) {
  // The program's folders, settings and working files go to the page's own
  // temporary folder, as in the tests.
  bench::UsePrivateFolders(work);
  ResetSettingsToDefaults();
  AppFolder = QStringLiteral(TAVOLIN_DATA_DIR "/");
  ComponentFolder = AppFolder + QStringLiteral("Component/");
  TempFolder = work + QStringLiteral("/tmp/");
  PreviewFolder = TempFolder + QStringLiteral("Preview/");
  ImportFolder = work + QStringLiteral("/import/");
  RegisterComponentHtmlWriter();
  RegisterPreviewBuilder();
  RegisterRichTextBoxServices();
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPage(0);

  HtmlPageReader reader;
  QElapsedTimer clock;
  clock.start();
  const auto loaded = reader.load(QFileInfo(file).absoluteFilePath(), {}, {});
  if (loaded != HtmlPageReader::LoadResult::Loaded && loaded != HtmlPageReader::LoadResult::Stopped) {
    std::fprintf(stderr, "%s: not loaded\n", qPrintable(file));
    return 2;
  }
  const qint64 loadMs = clock.elapsed();
  THtmlDocument doc;
  bool unanswered = false;
  QByteArray snapshot = reader.snapshot(&unanswered);
  const qint64 snapshotMs = clock.elapsed() - loadMs;
  // The words the browser shows are read once the snapshot is taken, so the
  // page the import reads is the editor's; their time is no part of the import.
  const QString shownText =
      unanswered ? QString()
                 : runScript(reader.view()->page(),
                             QStringLiteral("(() => { const s = document.createElement('style');"
                                            " s.textContent = '* { content-visibility: visible !important; }';"
                                            " (document.head || document.documentElement).appendChild(s);"
                                            " return document.body ? document.body.innerText : ''; })()"));
  const qint64 shownMs = clock.elapsed() - loadMs - snapshotMs;
  // As the editor does: the objects are made without the browser's page.
  if (!unanswered) reader.release();
  if (!ParseHtmlSnapshot(std::move(snapshot), doc)) {
    std::fprintf(stderr, "%s: no snapshot\n", qPrintable(file));
    return 2;
  }
  const qsizetype elements = qsizetype(doc.elements.size());
  // As the editor does: what the browser read by the program's addresses is
  // taken by path, from the files of the browser's area, and what the browser
  // was refused is named.
  ImportAddressesToFiles(doc);
  ImportDownloader downloads;
  downloads.setLocalFiles(reader.localFiles());
  for (const QString& line : reader.refusedFiles()) downloads.LeftOut(line);
  const bool ok = page->ImportHtml(doc, &downloads);
  const qint64 ms = clock.elapsed() - shownMs;
  std::fprintf(stderr, "  times: load %lld ms, page snapshot %lld ms (%lld elements), objects %lld ms\n", (long long)loadMs,
               (long long)snapshotMs, (long long)elements, (long long)(ms - loadMs - snapshotMs));
  if (!ok) {
    std::fprintf(stderr, "%s: import failed\n", qPrintable(file));
    return 2;
  }
  const QStringList shown = wordsOf(shownText), kept = wordsOf(pageText(page));
  const qsizetype inOrder = keptInOrder(shown, kept, work);
  std::printf("%lld %lld %d %lld %ld %lld\n", (long long)shown.size(), (long long)inOrder,
              page->GetComponentCount(), (long long)ms, peakMegabytes(), (long long)downloads.leftOut().size());
  for (const QString& line : downloads.leftOut()) std::fprintf(stderr, "  left out: %s\n", qPrintable(line));
  // HTMLIMPORT_PREVIEW=FILE: the imported page's preview, to look at.
  const QString preview = qEnvironmentVariable("HTMLIMPORT_PREVIEW");
  if (!preview.isEmpty()) {
    QString why;
    const QString written = PreviewPages(&site, page, false, TempFolder, &why);
    if (written.isEmpty() || !QFile::copy(written, preview))
      std::fprintf(stderr, "no preview: %s\n", qPrintable(why));
  }
  // HTMLIMPORT_SITE=FILE: the site saved as File > Save saves a new site.
  const QString siteFile = qEnvironmentVariable("HTMLIMPORT_SITE");
  if (!siteFile.isEmpty()) {
    if (!site.SaveToFile(siteFile)) {
      std::fprintf(stderr, "%s: the site could not be saved\n", qPrintable(siteFile));
      return 2;
    }
    site.MarkSaved(siteFile);
  }
  CurrentSite = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.size() == 3 && args[0] == QLatin1String("--one")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Known to the browser engine before it starts, as in the editor.
    RegisterImportScheme();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavolin"));
    const int rc = importOne(args[1], args[2]);
    std::fflush(stdout);
    std::_Exit(rc);
  }
  QCoreApplication app(argc, argv);
  double minShare = 0;
  QStringList files;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--min-share") && i + 1 < args.size()) {
      minShare = args[++i].toDouble();
    } else if (args[i] == QLatin1String("--list") && i + 1 < args.size()) {
      QFile list(args[++i]);
      if (!list.open(QIODevice::ReadOnly)) return 1;
      for (const QByteArray& line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) files << QString::fromLocal8Bit(line.trimmed());
    } else {
      files << args[i];
    }
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "usage: tavolin-htmlimport [--min-share PERCENT] FILE.html... | --list FILE\n");
    return 1;
  }
  bool failed = false;
  long long allShown = 0, allKept = 0, slowestMs = 0, peakMb = 0;
  QString slowest, biggest;
  int under95 = 0;
  std::printf("%-70s %8s %8s %7s %7s %6s %5s\n", "page", "words", "kept%", "objects", "ms", "MB", "named");
  for (const QString& file : files) {
    QTemporaryDir work;
    // A preview refers to the import's files: they stay.
    if (qEnvironmentVariableIsSet("HTMLIMPORT_PREVIEW") || qEnvironmentVariableIsSet("HTMLIMPORT_SITE"))
      work.setAutoRemove(false);
    QProcess one;
    one.setProcessChannelMode(QProcess::SeparateChannels);
    one.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), file, work.path()});
    const bool ended = one.waitForFinished(int(kLimitMs * 4));
    const QList<QByteArray> fields = one.readAllStandardOutput().trimmed().split(' ');
    const QByteArray errors = one.readAllStandardError();
    if (!ended || one.exitCode() != 0 || fields.size() != 6) {
      if (!ended) one.kill();
      std::printf("%-70s FAILED\n%s", qPrintable(file), errors.constData());
      failed = true;
      continue;
    }
    const long long shown = fields[0].toLongLong(), kept = fields[1].toLongLong(), ms = fields[3].toLongLong(),
                    mb = fields[4].toLongLong();
    const double share = shown ? 100.0 * double(kept) / double(shown) : 100.0;
    std::printf("%-70s %8lld %8.2f %7s %7lld %6lld %5s\n", qPrintable(file.right(70)), shown, share,
                fields[2].constData(), ms, mb, fields[5].constData());
    if (qEnvironmentVariableIsSet("HTMLIMPORT_SHOW_LEFT_OUT")) std::printf("%s", errors.constData());
    allShown += shown;
    allKept += kept;
    if (share < 95) ++under95;
    if (ms > slowestMs) slowestMs = ms, slowest = file;
    if (mb > peakMb) peakMb = mb, biggest = file;
    if (ms > kLimitMs) failed = true;
    if (share < minShare) failed = true;
  }
  std::printf("\n%lld pages: %.2f%% of %lld words kept in order; %d under 95%%\n", (long long)files.size(),
              allShown ? 100.0 * double(allKept) / double(allShown) : 100.0, allShown, under95);
  std::printf("slowest import %.1f s (%s); peak memory %lld MB (%s)\n", slowestMs / 1000.0, qPrintable(slowest),
              peakMb, qPrintable(biggest));
  return failed ? 1 : 0;
}
