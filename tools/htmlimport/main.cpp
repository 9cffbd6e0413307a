// tavolin-htmlimport: File > Import > HTML Page over real pages, as the
// editor runs it, for measuring the import against pages found on the web:
// for each page the share of the words the browser shows (document.body.
// innerText of the same browser) that the imported page keeps, in order; the
// time of the whole import (loading, reading the page, making the objects);
// the peak memory of the program and its browser processes together; and the
// lines the editor's message names as left out.
//
//   tavolin-htmlimport [--min-share PERCENT] FILE.html|http://ADDRESS...
//   tavolin-htmlimport --list FILE   (one page path a line)
//
// Each page is imported by the program's own window, set up as the program
// sets itself up, in a process of its own (so the memory figure is the
// page's); the words the browser shows are read in another. The run fails
// when a page cannot be imported, when an import takes longer than the minute
// an import may take, or when a page keeps less than --min-share percent of
// its words (default 0: no floor).
//
// Words are runs of letters and digits, compared without case; "in order" is
// the longest common subsequence of the two word lists, as diff finds it. The
// browser's words are those of the whole page, also of parts it leaves undrawn
// until they are scrolled to (content-visibility).
//
// Each page's line also gives how many of its text boxes grew once the page
// was laid out as the export writes it ("grew": boxes, pixels in all, the
// most one grew), and the totals how many of all the pages' boxes grew, and
// how many were made wider to hold a word whole.
//
// HTMLIMPORT_SHOW_LOST=1 prints the words a page lost, HTMLIMPORT_SHOW_LEFT_OUT=1
// the editor's message about the page, HTMLIMPORT_PREVIEW=FILE writes the
// imported page's preview to FILE and HTMLIMPORT_SITE=FILE saves the site
// holding it to FILE as File > Save does, for `tavolin --export` (the import
// folder is kept for both).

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

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BenchFolders.h"
#include "EditorImportWindow.h"
#include "TreeMemory.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/import/ImportBoxFit.h"
#include "editor/import/ImportScheme.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/window/wEditMain.h"
#include "editor/window/wMain.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;

namespace {

constexpr qint64 kLimitMs = 60000;
// A page that takes longer than this is stopped (and fails).
constexpr int kGiveUpMs = 240000;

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

bool writeText(const QString& path, const QString& text) {
  QFile f(path);
  const QByteArray bytes = text.toUtf8();
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Words of `shown` that `kept` holds in the same order (diff's longest
// common subsequence).
qsizetype keptInOrder(const QStringList& shown, const QStringList& kept, const QString& folder) {
  const QString a = folder + QStringLiteral("/shown-words.txt"), b = folder + QStringLiteral("/kept-words.txt");
  if (!writeText(a, shown.join(u'\n') + u'\n') || !writeText(b, kept.join(u'\n') + u'\n')) return -1;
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

// The lines the editor's message names as left out of the page.
int leftOutLines(const QString& message) {
  const QString head = QStringLiteral("Left out of the imported page:");
  const qsizetype at = message.indexOf(head);
  if (at < 0) return 0;
  int lines = 0;
  for (const QString& line : message.mid(at + head.size()).split(QStringLiteral("\r\n"))) {
    if (line.isEmpty()) {
      if (lines > 0) break;
      continue;
    }
    static const QRegularExpression more(QStringLiteral("^\\.\\.\\. and (\\d+) more$"));
    const auto m = more.match(line);
    lines += m.hasMatch() ? m.captured(1).toInt() : 1;
  }
  return lines;
}

// The program as it sets itself up for its window.
void startProgram(const QString& work) {
  bench::UsePrivateFolders(work);
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Known to the browser engine before it starts.
  RegisterImportScheme();
}

// A web page's address as it is, a file by its whole path.
QString pageAddress(const QString& page) {
  return page.contains(QLatin1String("://")) ? page : QFileInfo(page).absoluteFilePath();
}

// One page imported by the program's window: "objects milliseconds" on
// stdout; the page's text in WORK/kept.txt, the editor's message in
// WORK/message.txt.
int importOne(const QString& file, const QString& work, int argc, char** argv) {
  startProgram(work);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavolin"));
  RecordingMessageService* boxes = bench::RecordMessagesAndRegisterWriters();
  TfrmMain frame;
  if (!bench::ShowWithItsSite(frame)) {
    std::fprintf(stderr, "the window opened no site\n");
    return 2;
  }
  const int pagesBefore = CurrentSite->GetPageCount();
  QElapsedTimer clock;
  clock.start();
  frame.editor()->ImportHtmlPage(pageAddress(file));
  const qint64 ms = clock.elapsed();
  const QString message = boxes->texts().join(QStringLiteral("\r\n\r\n"));
  TXMLWebPage* page = CurrentSite->GetPageCount() > pagesBefore
                          ? CurrentSite->GetPage(CurrentSite->GetPageCount() - 1)
                          : CurrentSite->GetPage(0);
  page->EnsureComponents();
  const ImportBoxFit& fit = LastImportBoxFit();
  if (!writeText(work + QStringLiteral("/kept.txt"), pageText(page)) ||
      !writeText(work + QStringLiteral("/message.txt"), message) ||
      !writeText(work + QStringLiteral("/grown.txt"), QStringLiteral("%1 %2 %3 %4 %5 %6")
                                                          .arg(fit.boxes)
                                                          .arg(fit.grown)
                                                          .arg(fit.pixels)
                                                          .arg(fit.largest)
                                                          .arg(fit.laidOut ? 1 : 0)
                                                          .arg(fit.widened))) {
    std::fprintf(stderr, "could not write into %s\n", qPrintable(work));
    return 2;
  }
  std::printf("%d %lld\n", page->GetComponentCount(), (long long)ms);
  // HTMLIMPORT_PREVIEW=FILE: the imported page's preview, to look at.
  const QString preview = qEnvironmentVariable("HTMLIMPORT_PREVIEW");
  if (!preview.isEmpty()) {
    QString why;
    const QString written = PreviewPages(CurrentSite, page, false, TempFolder, &why);
    if (written.isEmpty() || !QFile::copy(written, preview))
      std::fprintf(stderr, "no preview: %s\n", qPrintable(why));
  }
  // HTMLIMPORT_SITE=FILE: the site saved as File > Save saves a new site.
  const QString siteFile = qEnvironmentVariable("HTMLIMPORT_SITE");
  if (!siteFile.isEmpty()) {
    if (!CurrentSite->SaveToFile(siteFile)) {
      std::fprintf(stderr, "%s: the site could not be saved\n", qPrintable(siteFile));
      return 2;
    }
    CurrentSite->MarkSaved(siteFile);
  }
  return 0;
}

// The words the import's browser shows of the page, into WORK/shown.txt.
int shownWords(const QString& file, const QString& work, int argc, char** argv) {
  startProgram(work);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavolin"));
  HtmlPageReader reader;
  const auto loaded = reader.load(pageAddress(file), {}, {});
  if (loaded != HtmlPageReader::LoadResult::Loaded && loaded != HtmlPageReader::LoadResult::Stopped) return 0;
  const QString shown =
      runScript(reader.view()->page(),
                QStringLiteral("(() => { const s = document.createElement('style');"
                               " s.textContent = '* { content-visibility: visible !important; }';"
                               " (document.head || document.documentElement).appendChild(s);"
                               " return document.body ? document.body.innerText : ''; })()"));
  return writeText(work + QStringLiteral("/shown.txt"), shown) ? 0 : 2;
}

struct Run {
  bool ended = false;
  int exitCode = -1;
  QByteArray out, errors;
  qint64 peakMb = 0;
};

// This program again, for one step of one page; the memory of it and its
// browser's processes sampled every 20 ms.
Run runStep(const QString& step, const QString& file, const QString& work) {
  Run run;
  QProcess one;
  one.setProcessChannelMode(QProcess::SeparateChannels);
  one.start(QCoreApplication::applicationFilePath(), {step, file, work});
  if (!one.waitForStarted()) return run;
  bench::TreeMemory memory(one.processId());
  QElapsedTimer clock;
  clock.start();
  while (!(run.ended = one.waitForFinished(20))) {
    memory.sampleKb();
    if (clock.elapsed() > kGiveUpMs) break;
  }
  if (!run.ended) {
    // The browser's processes go with the program.
    ::kill(pid_t(one.processId()), SIGKILL);
    one.waitForFinished(5000);
  }
  run.exitCode = one.exitCode();
  run.out = one.readAllStandardOutput();
  run.errors = one.readAllStandardError();
  run.peakMb = memory.peakKb() / 1024;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.size() == 3 && (args[0] == QLatin1String("--one") || args[0] == QLatin1String("--shown"))) {
    const int rc = args[0] == QLatin1String("--one") ? importOne(args[1], args[2], argc, argv)
                                                     : shownWords(args[1], args[2], argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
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
  long long allBoxes = 0, allGrown = 0, allPixels = 0, mostGrown = 0, unfit = 0, allWidened = 0;
  QString slowest, biggest;
  int under95 = 0;
  std::printf("%-70s %8s %8s %7s %7s %6s %5s %s\n", "page", "words", "kept%", "objects", "ms", "MB", "named",
              "grew");
  for (const QString& file : files) {
    QTemporaryDir work;
    // A preview refers to the import's files: they stay.
    if (qEnvironmentVariableIsSet("HTMLIMPORT_PREVIEW") || qEnvironmentVariableIsSet("HTMLIMPORT_SITE"))
      work.setAutoRemove(false);
    const Run imported = runStep(QStringLiteral("--one"), file, work.path());
    const QList<QByteArray> fields = imported.out.trimmed().split(' ');
    if (!imported.ended || imported.exitCode != 0 || fields.size() != 2) {
      std::printf("%-70s FAILED%s\n%s", qPrintable(file), imported.ended ? "" : " (did not end)",
                  imported.errors.constData());
      failed = true;
      continue;
    }
    const Run shownRun = runStep(QStringLiteral("--shown"), file, work.path());
    const QString message = readText(work.path() + QStringLiteral("/message.txt"));
    const QStringList shown = wordsOf(readText(work.path() + QStringLiteral("/shown.txt"))),
                      kept = wordsOf(readText(work.path() + QStringLiteral("/kept.txt")));
    const long long inOrder = keptInOrder(shown, kept, work.path());
    const long long ms = fields[1].toLongLong(), mb = imported.peakMb;
    const double share = shown.isEmpty() ? 100.0 : 100.0 * double(inOrder) / double(shown.size());
    // boxes, grown, pixels, largest, laid out, widened
    const QStringList grew = readText(work.path() + QStringLiteral("/grown.txt")).split(u' ');
    const auto grewAt = [&](int k) { return grew.size() == 6 ? grew[k].toLongLong() : 0LL; };
    allBoxes += grewAt(0);
    allWidened += grewAt(5);
    allGrown += grewAt(1);
    allPixels += grewAt(2);
    mostGrown = std::max(mostGrown, grewAt(3));
    if (grewAt(0) > 0 && grewAt(4) == 0) ++unfit;
    std::printf("%-70s %8lld %8.2f %7s %7lld %6lld %5d %lld/%lld +%lldpx max %lld%s\n", qPrintable(file.right(70)),
                (long long)shown.size(), share, fields[0].constData(), ms, mb, leftOutLines(message), grewAt(1),
                grewAt(0), grewAt(2), grewAt(3), grewAt(0) > 0 && grewAt(4) == 0 ? " (not laid out)" : "");
    if (qEnvironmentVariableIsSet("HTMLIMPORT_SHOW_LEFT_OUT") && !message.isEmpty())
      std::printf("  message: %s\n", qPrintable(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n  "))));
    // What the program said besides (Qt's and the browser's complaints).
    if (qEnvironmentVariableIsSet("HTMLIMPORT_SHOW_LEFT_OUT") && !imported.errors.isEmpty())
      std::printf("  program: %s", imported.errors.constData());
    if (!shownRun.ended || shownRun.exitCode != 0) std::printf("  the browser's words could not be read\n");
    allShown += shown.size();
    allKept += inOrder;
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
  std::printf("text boxes grown to hold their words: %lld of %lld, by %lld px in all, at most %lld px; made wider to "
              "hold a word whole: %lld; pages not laid out for it: %lld\n",
              allGrown, allBoxes, allPixels, mostGrown, allWidened, unfit);
  return failed ? 1 : 0;
}
