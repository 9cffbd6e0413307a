// Editing a page with many objects in the editor window: Select All,
// clearing the selection, deleting everything and undoing it, at 250, 1,000
// and 2,000 objects (make_big_site.py, one page); Select All and the undo
// again with the objects in groups of 50, and bringing the bottom object to
// the front, at 500 and 2,000; pasting a copy of every object at 250 and
// 2,000 (the run fails when the processor time per pasted object grows more
// than 1.6 times from 250 to 2,000 objects); and showing a page of 500 objects.
//
//   bench_editor [benchmark options]
// Each time is the command itself (what the program does before it returns
// to the event loop); the counter view_ms adds the time until the design view
// has run the operations the command queued.
//
// show_page_500 (and show_page at 250 and 1,000 objects) reports medians:
// cpp_ms (ShowPage itself), applied_ms (until the design view has applied the
// page), shown_ms (until the browser has also laid it out), and the run's
// worst shown time as worst_ms, against goal_ms, with the machine's load
// average beside them. Every run checks in the page's DOM that every object
// of the page is there, with its content wherever the view shows it, and
// the last run that every content comes in when the page prints; it fails
// otherwise.

#include "BenchCheck.h"
#include "BenchFolders.h"

#include <time.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/commands/cwClipBoard.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "richtext/textbox/RVTextBoxServices.h"

namespace {

using tavolin::TfrmEditMain;

QTemporaryDir* g_work = nullptr;

// Waits in the event loop, as the program does, until the design view has
// run every queued operation; nothing spins beside the browser.
bool waitForView(tavolin::DesignView* view) {
  QDeadlineTimer deadline(120000);
  while (view->hasPendingWork()) {
    if (deadline.hasExpired()) return false;
    QEventLoop loop;
    QObject::connect(view, &tavolin::DesignView::batchApplied, &loop, &QEventLoop::quit);
    QObject::connect(view, &tavolin::DesignView::ready, &loop, &QEventLoop::quit);
    // A batch queued but not yet sent is sent from the event loop too.
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

QString siteWith(int objects, int group) {
  static std::map<std::pair<int, int>, QString> made;
  auto it = made.find({objects, group});
  if (it != made.end()) return it->second;
  const QString path = g_work->path() + QStringLiteral("/site%1_%2.wss").arg(objects).arg(group);
  const QString script = QStringLiteral(TAVOLIN_BENCH_DIR "/make_big_site.py");
  if (QProcess::execute(QStringLiteral("python3"),
                        {script, path, QStringLiteral("--pages"), QStringLiteral("1"),
                         QStringLiteral("--objects"), QString::number(objects),
                         QStringLiteral("--group"), QString::number(group)}) != 0)
    return QString();
  made[{objects, group}] = path;
  return path;
}

// An editor window showing the site's only page, every operation applied.
std::unique_ptr<TfrmEditMain> openEditor(int objects, int group) {
  const QString site = siteWith(objects, group);
  if (site.isEmpty()) return nullptr;
  auto editor = std::make_unique<TfrmEditMain>();
  editor->OpenSite(site, false);
  if (!waitForView(editor->designView())) return nullptr;
  return editor;
}

// Set when the design view did not finish what a command queued.
bool g_viewStuck = false;

// Times one command; view time goes into the running total.
template <typename F>
double timed(TfrmEditMain* editor, double* viewTotal, F command) {
  QElapsedTimer t;
  t.start();
  command();
  const double own = t.nsecsElapsed() / 1e9;
  if (!waitForView(editor->designView())) g_viewStuck = true;
  *viewTotal += t.nsecsElapsed() / 1e9;
  return own;
}

enum class Step { SelectAll, ClearSelection, DeleteAll, UndoDelete, Restack, Paste };

// The paste's own times by object count, for the growth check at the end:
// on the clock, and the processor time of the window's thread.
std::map<int, std::vector<double>> g_pasteTimes, g_pasteProcessorTimes;

// The processor time this thread has used, in seconds.
double threadProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_Editor(benchmark::State& state, Step step) {
  const int objects = int(state.range(0));
  const int group = int(state.range(1));
  auto editor = openEditor(objects, group);
  if (!editor) {
    tavolin::bench::Fail(state, "cannot open the site");
    return;
  }
  TfrmEditMain* e = editor.get();
  double viewTotal = 0;
  g_viewStuck = false;
  // Select All takes every object, or every group of them.
  const int selectable = group > 0 ? objects / group : objects;
  for (auto _ : state) {
    double own = 0;
    double ignored = 0;
    switch (step) {
      case Step::SelectAll: {
        own = timed(e, &viewTotal, [&] { e->actSelectAllExecute(); });
        const int selected = int(e->Selection().size());
        timed(e, &ignored, [&] { e->ClearSelection(); });
        if (selected < selectable) {
          tavolin::bench::Fail(state, "Select All did not select every object");
          return;
        }
        break;
      }
      case Step::ClearSelection: {
        timed(e, &ignored, [&] { e->actSelectAllExecute(); });
        const bool selected = int(e->Selection().size()) >= selectable;
        own = timed(e, &viewTotal, [&] { e->ClearSelection(); });
        if (!selected || !e->Selection().empty()) {
          tavolin::bench::Fail(state, "the selection was not made and cleared");
          return;
        }
        break;
      }
      case Step::DeleteAll:
      case Step::UndoDelete: {
        timed(e, &ignored, [&] { e->actSelectAllExecute(); });
        const double del = timed(e, step == Step::DeleteAll ? &viewTotal : &ignored,
                                 [&] { e->actDeleteExecute(); });
        // Select All and Delete empty the page (with groups: at least some objects went).
        if (group == 0 ? e->CurrentPage()->GetComponentCount() != 0
                       : e->CurrentPage()->GetComponentCount() >= objects) {
          tavolin::bench::Fail(state, "Delete left objects on the page");
          return;
        }
        const double undo = timed(e, step == Step::UndoDelete ? &viewTotal : &ignored,
                                  [&] { e->actUndoExecute(); });
        own = step == Step::DeleteAll ? del : undo;
        if (e->CurrentPage()->GetComponentCount() < objects) {
          tavolin::bench::Fail(state, "the undo did not bring the objects back");
          return;
        }
        break;
      }
      case Step::Paste: {
        // Every object copied and pasted again, then taken away by undo.
        timed(e, &ignored, [&] {
          e->actSelectAllExecute();
          e->actCopyExecute();
        });
        double processor = 0;
        own = timed(e, &viewTotal, [&] {
          const double from = threadProcessorSeconds();
          e->actPasteExecute();
          processor = threadProcessorSeconds() - from;
        });
        g_pasteTimes[objects].push_back(own);
        g_pasteProcessorTimes[objects].push_back(processor);
        const bool pasted = e->CurrentPage()->GetComponentCount() == 2 * objects &&
                            int(e->Selection().size()) == objects;
        timed(e, &ignored, [&] { e->actUndoExecute(); });
        if (!pasted || e->CurrentPage()->GetComponentCount() != objects) {
          tavolin::bench::Fail(state, "the paste did not add and select every object");
          return;
        }
        break;
      }
      case Step::Restack: {
        // The bottom object to the front, then back again by undo.
        timed(e, &ignored, [&] {
          e->ClearSelection();
          e->SelectElement(
              e->designView()->document()->getElementById(QStringLiteral("CMP-obj1")));
        });
        own = timed(e, &viewTotal, [&] { e->ActMoveAllFrontExecute(); });
        tavolin::TXMLWebComponent* bottom = e->CurrentPage()->FindComponent(QStringLiteral("obj1"));
        if (!bottom || bottom->GetZOrder() == 0) {
          tavolin::bench::Fail(state, "the object did not come to the front");
          return;
        }
        timed(e, &ignored, [&] { e->actUndoExecute(); });
        if (e->CurrentPage()->FindComponent(QStringLiteral("obj1"))->GetZOrder() != 0) {
          tavolin::bench::Fail(state, "the undo did not put the object back");
          return;
        }
        break;
      }
    }
    if (g_viewStuck) {
      tavolin::bench::Fail(state, "the design view did not finish the command's work");
      return;
    }
    state.SetIterationTime(own);
  }
  state.counters["view_ms"] = viewTotal * 1e3 / double(state.iterations());
  state.counters["objects"] = objects;
  if (group > 0) state.counters["group"] = group;
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({250, 0})->Args({1000, 0})->Args({2000, 0})->Unit(benchmark::kMillisecond)
      ->UseManualTime()->Iterations(5);
}

void grouped(benchmark::internal::Benchmark* b) {
  b->Args({500, 50})->Args({2000, 50})->Unit(benchmark::kMillisecond)->UseManualTime()
      ->Iterations(5);
}

BENCHMARK_CAPTURE(BM_Editor, select_all, Step::SelectAll)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Editor, clear_selection, Step::ClearSelection)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Editor, delete_all, Step::DeleteAll)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Editor, undo_delete, Step::UndoDelete)->Apply(sizes);

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QVariant evalInView(tavolin::DesignView* view, const QString& script) {
  QVariant result;
  QEventLoop loop;
  bool done = false;
  view->runInProgramWorld(script, [&](const QVariant& v) {
    result = v;
    done = true;
    loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  if (!done) loop.exec();
  return tavolin::bench::Failed() ? 1 : result;
}

// What the page's DOM shows: "" when every object of the page has its
// element, with content for every object in sight that has any (all: every
// object, once the page was asked to put in what it holds back, as before
// printing); else what is wrong.
QString checkShown(TfrmEditMain* e, bool all) {
  tavolin::DesignDocument* doc = e->designView()->document();
  if (all)
    evalInView(e->designView(), QStringLiteral("window.dispatchEvent(new Event('beforeprint'))"));
  const QStringList shown =
      evalInView(e->designView(),
                 QStringLiteral("Array.from(document.querySelectorAll('body > div.SBCOMPONENT'))"
                                ".map(d => d.id + '|' + (d.childNodes.length > 0 ? 1 : 0)).join('\\n')"))
          .toString()
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QRect view(doc->scrollLeft(), doc->scrollTop(), doc->clientWidth(), doc->clientHeight());
  if (view.isEmpty()) return QStringLiteral("the view reported no size");
  tavolin::TXMLWebPage* page = e->CurrentPage();
  if (shown.size() != page->GetComponentCount())
    return QStringLiteral("%1 objects shown of %2").arg(shown.size()).arg(page->GetComponentCount());
  QHash<QString, bool> byId;
  for (const QString& s : shown) byId.insert(s.section(QLatin1Char('|'), 0, 0), s.endsWith(QLatin1String("|1")));
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    tavolin::TXMLWebComponent* c = page->GetComponent(i);
    const auto it = byId.constFind(c->GetId());
    if (it == byId.cend()) return QStringLiteral("object %1 is not shown").arg(c->GetId());
    const tavolin::DesignElement* mirror = doc->getElementById(c->GetId());
    const bool inSight =
        mirror && view.intersects(QRect(mirror->posLeft(), mirror->posTop(), mirror->posWidth(),
                                        mirror->posHeight()));
    if (mirror && !mirror->innerHTML().isEmpty() && !*it && (all || inSight))
      return QStringLiteral("object %1 shows no content").arg(c->GetId());
  }
  return QString();
}

// A page of many objects shown in the design view, from ShowPage to the page
// applied and laid out by the browser.
void BM_ShowPage(benchmark::State& state) {
  const int objects = int(state.range(0));
  auto editor = openEditor(objects, 0);
  if (!editor) {
    tavolin::bench::Fail(state, "cannot open the site");
    return;
  }
  TfrmEditMain* e = editor.get();
  // On screen, as the user sees it: the objects in sight are laid out and
  // drawn, the others only once they scroll into view.
  e->resize(1024, 768);
  e->show();
  waitForView(e->designView());
  std::vector<double> cpp, applied, shown;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    e->ShowPage();
    const double own = t.nsecsElapsed() / 1e6;
    if (!waitForView(e->designView())) {
      tavolin::bench::Fail(state, "the design view did not apply the page");
      return;
    }
    const double done = t.nsecsElapsed() / 1e6;
    // Reading the page's height makes the browser lay out what it applied.
    evalInView(e->designView(), QStringLiteral("document.documentElement.scrollHeight"));
    const double laidOut = t.nsecsElapsed() / 1e6;
    cpp.push_back(own);
    applied.push_back(done);
    shown.push_back(laidOut);
    state.SetIterationTime(laidOut / 1e3);
    // Putting in every content costs the page work that would spill into the
    // next run: only the last run asks for it.
    const QString wrong = checkShown(e, cpp.size() == size_t(state.max_iterations));
    if (!wrong.isEmpty()) {
      tavolin::bench::Fail(state, wrong.toStdString().c_str());
      return;
    }
  }
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  state.counters["objects"] = objects;
  state.counters["cpp_ms"] = median(cpp);
  state.counters["applied_ms"] = median(applied);
  state.counters["shown_ms"] = median(shown);
  state.counters["worst_ms"] = shown.empty() ? 0 : *std::max_element(shown.begin(), shown.end());
  if (objects == 500) state.counters["goal_ms"] = 200;
  state.counters["load1"] = load[0];
}
BENCHMARK(BM_ShowPage)->Name("show_page_500")->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(15);
// The same at other sizes, to show how the time grows.
BENCHMARK(BM_ShowPage)->Name("show_page")->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(15);
BENCHMARK_CAPTURE(BM_Editor, select_all_grouped, Step::SelectAll)->Apply(grouped);
BENCHMARK_CAPTURE(BM_Editor, undo_delete_grouped, Step::UndoDelete)->Apply(grouped);
BENCHMARK_CAPTURE(BM_Editor, paste, Step::Paste)
    ->Args({250, 0})->Args({2000, 0})->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Editor, restack, Step::Restack)
    ->Args({500, 0})->Args({2000, 0})->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir work;
  g_work = &work;
  // The program's folders and settings live in the temporary folder.
  tavolin::bench::UsePrivateFolders(work.path());
  if (!getenv("QTWEBENGINE_DISABLE_SANDBOX")) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  auto boxes = std::make_unique<tavolin::RecordingMessageService>();
  boxes->defaultAnswer = tavolin::IDOK;  // deleting a shared object asks first
  auto previous = tavolin::setMessageService(std::move(boxes));
  // The pieces the program registers at its start: pasted shapes are drawn.
  tavolin::RegisterComponentHtmlWriter();
  tavolin::RegisterPreviewBuilder();
  tavolin::RegisterRichTextBoxServices();
  tavolin::InitPaths();
  tavolin::ResetSettingsToDefaults();
  tavolin::RecentFiles = new tavolin::TMRUManager(20);
  tavolin::TavolinClipBoard = new tavolin::TTavolinClipBoard();
  const int result = tavolin::bench::RunBenchmarks(argc, argv);
  // A paste costs the same per object whatever their number: eight times
  // the objects may take at most 1.6 times the processor time per object
  // (room for caches that a small page still fits in). The clock is shown
  // beside it: on a shared machine it also holds the waits for the disk
  // and for a processor, which grow with what else runs.
  const auto small = g_pasteProcessorTimes.find(250), big = g_pasteProcessorTimes.find(2000);
  if (small != g_pasteProcessorTimes.end() && big != g_pasteProcessorTimes.end()) {
    const double perSmall = median(small->second) / 250, perBig = median(big->second) / 2000;
    const double clockSmall = median(g_pasteTimes[250]) / 250, clockBig = median(g_pasteTimes[2000]) / 2000;
    if (perSmall <= 0) {
      tavolin::bench::FailRun("no paste time measured for 250 objects");
    } else {
      const double growth = perBig / perSmall;
      double load[3] = {0, 0, 0};
      getloadavg(load, 3);
      std::printf("paste per object: %.1f us of processor time at 2000 objects, %.1f us at 250: %.2fx (goal 1.6x: "
                  "%s); on the clock %.1f us and %.1f us (%.2fx), load %.2f\n",
                  perBig * 1e6, perSmall * 1e6, growth, growth <= 1.6 ? "met" : "MISSED", clockBig * 1e6,
                  clockSmall * 1e6, clockSmall > 0 ? clockBig / clockSmall : 0.0, load[0]);
      if (growth > 1.6) tavolin::bench::FailRun("pasting 2000 objects costs more per object than the goal allows");
    }
  }
  delete tavolin::TavolinClipBoard;
  tavolin::TavolinClipBoard = nullptr;
  delete tavolin::RecentFiles;
  tavolin::RecentFiles = nullptr;
  tavolin::setMessageService(std::move(previous));
  return tavolin::bench::Failed() ? 1 : result;
}
