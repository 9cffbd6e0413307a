// The text-box editor window on a 50-page text box (1,500 paragraphs, about
// 150,000 characters; every tenth paragraph holds a link and a bold word):
//   - opening the window on the box, up to its first painted view of the
//     document, and closing it with OK (the save's HTML passes, RVF and the
//     recorded attribute changes included);
//   - Bold over the whole document, and its Undo, each with the repaint the
//     command caused.
// Each is measured 30 times, one run each (median and p95 reported).
// Run with QT_QPA_PLATFORM=offscreen (set when not given).

#include "BenchCheck.h"
#include "BenchFolders.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "forms/textbox/wEditorText.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/document/CRVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;

namespace {

const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,",
                        "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "magna."};

QString words(int& w, int count) {
  QString s;
  for (int i = 0; i < count; ++i) s += QString::fromLatin1(kWords[(w++ * 7) % 17]) + QLatin1Char(' ');
  return s;
}

double p95(const std::vector<double>& v) {
  if (v.empty()) return 0;
  std::vector<double> s(v);
  std::sort(s.begin(), s.end());
  const size_t at = size_t(std::ceil(0.95 * double(s.size()))) - 1;
  return s[std::min(at, s.size() - 1)];
}

// A site with one 600 x 400 text box holding the big document, stored the
// way the window writes it.
struct BigBox {
  TXMLWebSite site;
  TXMLWebPage* page = nullptr;
  TXMLWebComponent* box = nullptr;
  qsizetype characters = 0;

  BigBox() {
    site.NewSite();
    CurrentSite = &site;
    page = site.GetPage(0);
    box = page->GetComponent(page->AddComponent(page->NewComponent(ckText)));
    box->SetWidth(600);
    box->SetHeight(400);
    TfrmEditorText* w = TfrmEditorText::Instance();
    w->SetTableMode(false);
    w->LoadFromComponent(box);
    TRVStyle& rvs = *w->rvs;
    TFontInfo* bold = rvs.TextStyles().Add();
    bold->Assign(*rvs.TextStyles().Items(0));
    bold->Style = fsBold;
    bold->Standard = false;
    const int boldNo = rvs.TextStyles().Count() - 1;
    TCustomRVData* doc = w->rvEditor->RVData();
    doc->Clear();
    int k = 0;
    for (int p = 0; p < 1500; ++p) {
      const QString text = words(k, 15);
      characters += text.size();
      doc->AddTextW(text, 0, 0);
      if (p % 10 == 0) {
        doc->AddTextW(QStringLiteral("bold "), boldNo, -1);
        doc->AddTextW(QStringLiteral("link"), 1, -1,
                      TRVTag{0, QByteArray("url=page://p") + QByteArray::number(p) + ",title=\"A page\""});
        characters += 9;
      }
    }
    w->rvEditor->Format();
    w->SaveToComponent(box, nullptr, true);
  }
  ~BigBox() { CurrentSite = nullptr; }
};

BigBox* g_box = nullptr;

// Clicks OK once the editor has painted the document for the first time.
class OkAfterFirstPaint : public QObject {
 public:
  explicit OkAfterFirstPaint(TfrmEditorText* w) : w_(w) { w->rvEditor->viewport()->installEventFilter(this); }
  ~OkAfterFirstPaint() override { w_->rvEditor->viewport()->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !clicked_) {
      clicked_ = true;
      QTimer::singleShot(0, w_, [w = w_] { w->btnOK->click(); });
    }
    return QObject::eventFilter(o, e);
  }

 private:
  TfrmEditorText* w_;
  bool clicked_ = false;
};

void BM_OpenAndOk50PageTextBox(benchmark::State& state) {
  TfrmEditorText* w = TfrmEditorText::Instance();
  for (auto _ : state) {
    state.PauseTiming();
    WItemComponent item(g_box->box->GetId());
    OkAfterFirstPaint ok(w);
    state.ResumeTiming();
    if (!RunTextBoxEditor(nullptr, g_box->page, g_box->box, &item)) bench::Fail(state, "the window was not confirmed");
    // Confirming an unchanged box records nothing.
    if (!item.Items.isEmpty()) bench::Fail(state, "OK recorded changes to an unchanged box");
  }
  // The window had the whole box open: every paragraph, every link.
  if (!bench::Check(state, w->rvEditor->RVData()->ItemCount() >= 1500 + 2 * 150, "the window did not open the whole box"))
    return;
  state.counters["items"] = double(w->rvEditor->RVData()->ItemCount());
  state.counters["characters"] = double(g_box->characters);
}

// Whether every text item of the document is bold.
bool allBold(TfrmEditorText* w) {
  const TCustomRVData* d = w->rvEditor->RVData();
  for (int i = 0; i < d->ItemCount(); ++i) {
    const int st = d->GetItemStyle(i);
    if (st >= 0 && !(w->rvs->TextStyles().Items(st)->Style & fsBold)) return false;
  }
  return true;
}

// The window shown on the big box, the whole document selected.
TfrmEditorText* shownWithAllSelected() {
  TfrmEditorText* w = TfrmEditorText::Instance();
  if (!w->isVisible()) {
    w->LoadFromComponent(g_box->box);
    w->show();
    QApplication::processEvents();
  }
  w->rvEditor->SelectAll();
  w->rvEditorSelect();
  QApplication::processEvents();
  return w;
}

void BM_BoldWholeDocument(benchmark::State& state) {
  TfrmEditorText* w = shownWithAllSelected();
  QAction* bold = w->Command("actBold");
  for (auto _ : state) {
    bold->trigger();
    QApplication::processEvents();
    state.PauseTiming();
    if (!allBold(w)) return bench::Fail(state, "bold left text unbold");
    w->rvEditor->Undo();
    if (allBold(w)) return bench::Fail(state, "undo left the text bold");
    w->rvEditor->SelectAll();
    w->rvEditorSelect();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

void BM_UndoBoldWholeDocument(benchmark::State& state) {
  TfrmEditorText* w = shownWithAllSelected();
  QAction* bold = w->Command("actBold");
  for (auto _ : state) {
    state.PauseTiming();
    bold->trigger();
    QApplication::processEvents();
    if (!allBold(w)) return bench::Fail(state, "bold left text unbold");
    state.ResumeTiming();
    w->rvEditor->Undo();
    QApplication::processEvents();
    state.PauseTiming();
    if (allBold(w)) return bench::Fail(state, "undo left the text bold");
    w->rvEditor->SelectAll();
    w->rvEditorSelect();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

}  // namespace

#define TEXTBOX_BENCH(fn)                                                                                     \
  BENCHMARK(fn)->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)->ComputeStatistics("p95", p95) \
      ->Unit(benchmark::kMillisecond)
TEXTBOX_BENCH(BM_OpenAndOk50PageTextBox);
TEXTBOX_BENCH(BM_BoldWholeDocument);
TEXTBOX_BENCH(BM_UndoBoldWholeDocument);

int main(int argc, char** argv) {
  QTemporaryDir work;
  // The program's folders and settings live in the temporary folder.
  tavolin::bench::UsePrivateFolders(work.path());
  QApplication app(argc, argv);
  auto previous = setMessageService(std::make_unique<RecordingMessageService>());
  InitPaths();
  ResetSettingsToDefaults();
  int result = 1;
  {
    BigBox box;
    g_box = &box;
    result = bench::RunBenchmarks(argc, argv);
    g_box = nullptr;
    TfrmEditorText::DestroyInstance();
  }
  setMessageService(std::move(previous));
  return result;
}
