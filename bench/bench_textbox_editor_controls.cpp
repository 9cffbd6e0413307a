// Hostile control records in a text box: a list box of 10,000,000 items (a
// record of about 30 MB) and a memo of 10,000,000 lines, each between two
// words. Opening the box in the text-box window, and reading it through the
// services (as publishing as a picture does), must take less than 10 s and
// less than 1 GB more than the process held before; the record must end as
// a stand-in that keeps its bytes, with the warning, and the text after it
// must be read. Time and peak memory are reported per case.
// Run with QT_QPA_PLATFORM=offscreen (set when not given).

#include "BenchCheck.h"
#include "BenchFolders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "forms/textbox/wEditorText.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "platform/PropertyStream.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

constexpr int kEntries = 10'000'000;
constexpr double kMaxSeconds = 10.0;
constexpr qint64 kMaxBytes = 1024LL * 1024 * 1024;

// The control's stream: class, name, size and one list of short strings.
QByteArray hugeStream(const QByteArray& cls, const QByteArray& listName) {
  QByteArray bytes("TPF0");
  bytes.reserve(qsizetype(kEntries) * 4 + 64);
  PropertyWriter w(bytes);
  w.WritePropName(cls);
  w.WritePropName("Huge");
  w.WritePropName("Width");
  w.WriteInteger(120);
  w.WritePropName("Height");
  w.WriteInteger(90);
  w.WritePropName(listName);
  w.WriteListBegin();
  for (int i = 0; i < kEntries; ++i) w.WriteString(QString(QChar(u'a' + i % 26)));
  w.WriteListEnd();
  w.WriteListEnd();
  w.WriteListEnd();
  return bytes;
}

// "before", the control record with its binary body, "after": stored as the
// window stores documents.
QString storedDocument(const QByteArray& cls, const QByteArray& stream) {
  TRVStyle style;
  SetupTextBoxStyle(style, clWindowText);
  TCustomRVData d;
  d.SetRVStyle(&style);
  d.SetOptions(d.GetOptions() | rvoTagsArePChars);
  d.SetRVFOptions(TextBoxRVFOptions());
  d.AddTextItem("before", 0, 0);
  auto* raw = new TRVRawRecordItemInfo(&d, rvsComponent);
  raw->ParaNo = -1;
  raw->HeaderTail = "0";
  raw->RecordReadMode = 2;
  raw->Lines = {{false, cls}, {true, stream}};
  d.AppendItem("Huge", raw);
  d.AddTextItem("after", 0, -1);
  QByteArray rvf;
  d.SaveRVF(rvf);
  return RvfToBase64Lines(rvf);
}

// Kilobytes of a "Vm..." line of /proc/self/status; -1 when not there.
qint64 statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Starts a new peak: the process's high-water mark drops to what it holds.
bool resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Whether Doc holds "before", a stand-in keeping Stream, "after".
bool readAsStandIn(const TCustomRVData& doc, const QByteArray& stream) {
  if (doc.ItemCount() != 3 || doc.GetItemTextRaw(2) != "after") return false;
  auto* item = dynamic_cast<const TRVControlItemInfo*>(doc.GetItem(1));
  return item && !item->Control() && !item->Lines.isEmpty() && item->Lines.last().Bytes == stream &&
         (doc.GetRVFWarnings() & rvfwUnknownCtrls);
}

void open(benchmark::State& state, const char* cls, const char* listName, bool window) {
  const QByteArray stream = hugeStream(cls, listName);
  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPage(0);
  TXMLWebComponent* box = page->GetComponent(page->AddComponent(page->NewComponent(ckText)));
  box->SetRvf(storedDocument(cls, stream));
  for (auto _ : state) {
    TfrmEditorText* w = TfrmEditorText::Instance();
    w->SetTableMode(false);
    w->LoadFromComponent(nullptr);
    auto doc = std::make_unique<TextBoxDocument>();
    if (!bench::Check(state, resetPeak(), "the peak memory cannot be measured here")) return;
    const qint64 baseKb = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    if (window) {
      w->LoadFromComponent(box);
      ok = w->LastLoad() == TStoredLoad::Loaded && readAsStandIn(*w->rvEditor->RVData(), stream);
    } else {
      ok = doc->Load(box->GetRvf()) == TextBoxLoadResult::Loaded && readAsStandIn(doc->Data(), stream);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const qint64 peakBytes = (statusKb("VmHWM:") - baseKb) * 1024;
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    state.counters["peak_MB"] = double(peakBytes) / (1024.0 * 1024.0);
    if (!bench::Check(state, ok, "the record was not read as a stand-in with the text after it")) return;
    if (!bench::Check(state, baseKb > 0 && peakBytes >= 0, "no memory figure")) return;
    if (!bench::Check(state, seconds < kMaxSeconds, "opening took 10 s or more")) return;
    if (!bench::Check(state, peakBytes < kMaxBytes, "opening took 1 GB or more")) return;
    w->LoadFromComponent(nullptr);
  }
}

void BM_WindowOpensHugeListBox(benchmark::State& state) { open(state, "TListBox", "Items.Strings", true); }
void BM_WindowOpensHugeMemo(benchmark::State& state) { open(state, "TMemo", "Lines.Strings", true); }
void BM_ServicesReadHugeListBox(benchmark::State& state) { open(state, "TListBox", "Items.Strings", false); }
void BM_ServicesReadHugeMemo(benchmark::State& state) { open(state, "TMemo", "Lines.Strings", false); }

BENCHMARK(BM_WindowOpensHugeListBox)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOpensHugeMemo)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServicesReadHugeListBox)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServicesReadHugeMemo)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir work;
  // The program's folders and settings live in the temporary folder.
  tavolin::bench::UsePrivateFolders(work.path());
  QApplication app(argc, argv);
  auto previous = setMessageService(std::make_unique<RecordingMessageService>());
  InitPaths();
  ResetSettingsToDefaults();
  const int rc = bench::RunBenchmarks(argc, argv);
  TfrmEditorText::DestroyInstance();
  setMessageService(std::move(previous));
  return rc;
}
