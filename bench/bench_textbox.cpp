// Text-box services on a 50-page text box (1,500 paragraphs, about 150,000
// characters, every tenth paragraph with a link of the older form): the
// conversion of an older object into the current storage (load, both HTML
// passes, RVF, stored into the object), plain text pasted as a new box of
// the same size, and the box drawn as a picture. Each is measured 30 times
// (median). Run with QT_QPA_PLATFORM=offscreen.

#include "BenchCheck.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "model/TextBoxServices.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/document/CRVData.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxServices.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,",
                        "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "magna."};

QString paragraph(int& w, int words) {
  QString s;
  for (int i = 0; i < words; ++i) s += QString::fromLatin1(kWords[(w++ * 7) % 17]) + QLatin1Char(' ');
  return s;
}

// The stored document of the older form, and the same text as plain text.
struct BigText {
  QString storedRvf;
  QString plain;
  BigText() {
    TextBoxDocument doc;
    int w = 0;
    for (int p = 0; p < 1500; ++p) {
      const QString a = paragraph(w, 15);
      doc.Data().AddTextW(a, 0, 0);
      plain += a + QLatin1Char('\n');
      if (p % 10 == 0)
        doc.Data().AddTextW(QStringLiteral("link"), 1, -1,
                            TRVTag{0, QByteArray("page://p") + QByteArray::number(p) + "[link]_blank[linkcss]hot"});
    }
    QByteArray rvf;
    doc.Data().SaveRVF(rvf);
    storedRvf = QString::fromLatin1(rvf.toBase64());
  }
};

const BigText& bigText() {
  static BigText t;
  return t;
}

struct Site {
  TXMLWebSite site;
  TXMLWebPage* page;
  Site() {
    site.NewSite();
    page = site.GetPage(0);
  }
  TXMLWebComponent* oldBox() {
    TXMLWebComponent* c = page->GetComponent(page->AddComponent(page->NewComponent(ckText)));
    c->SetWidth(600);
    c->SetHeight(400);
    c->GetNode().setText(bigText().storedRvf);
    return c;
  }
};

// The converted box holds the whole text and every link, in both HTML forms.
bool converted(const TXMLWebComponent* c) {
  const QString html = c->GetHtmlCode(), exported = c->GetExportHtml();
  return !c->GetRvf().isEmpty() && html.count(QStringLiteral("page://p")) == 150 &&
         exported.count(QStringLiteral("page://p")) == 150 &&
         html.count(QStringLiteral("magna.")) == bigText().plain.count(QStringLiteral("magna."));
}

void BM_ConvertOld50PageTextBox(benchmark::State& state) {
  RegisterRichTextBoxServices();
  std::unique_ptr<Site> s;
  TXMLWebComponent* c = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    if (c && !converted(c)) break;
    s = std::make_unique<Site>();
    c = s->oldBox();
    state.ResumeTiming();
    QString problem;
    ConvertOldTextComponent(c, 0, &problem);
    if (!problem.isEmpty()) {
      bench::Fail(state, "conversion failed");
      return;
    }
  }
  bench::Check(state, c && converted(c), "the converted box lost text or links");
}

// The pasted box holds every paragraph's words.
bool pasted(const TXMLWebComponent* c) {
  return !c->GetRvf().isEmpty() &&
         c->GetHtmlCode().count(QStringLiteral("magna.")) == bigText().plain.count(QStringLiteral("magna."));
}

void BM_Paste50PagesOfPlainText(benchmark::State& state) {
  std::unique_ptr<Site> s;
  TXMLWebComponent* c = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    if (c && !pasted(c)) break;
    s = std::make_unique<Site>();
    c = s->page->GetComponent(s->page->AddComponent(s->page->NewComponent(ckText)));
    c->SetWidth(412);
    state.ResumeTiming();
    if (!RichTextBoxServices().SetPlainText(c, bigText().plain, QStringLiteral("Arial"), 10, 10)) {
      bench::Fail(state, "paste failed");
      return;
    }
  }
  bench::Check(state, c && pasted(c), "the pasted box lost text");
}

void BM_Draw50PageTextBoxAsGif(benchmark::State& state) {
  Site s;
  TXMLWebComponent* c = s.oldBox();
  c->SetRvf(bigText().storedRvf);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("box.gif"));
  for (auto _ : state)
    if (!SaveTextBoxAsImage(c, path)) {
      bench::Fail(state, "no picture");
      return;
    }
  // A picture of the box's width with text on it.
  const QImage img(path);
  int ink = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) ink += qGray(img.pixel(x, y)) < 128;
  bench::Check(state, img.width() == c->GetWidth() && img.height() >= 400 && ink > 500,
               "the picture does not show the box's text");
}

}  // namespace

BENCHMARK(BM_ConvertOld50PageTextBox)->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste50PagesOfPlainText)->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw50PageTextBoxAsGif)->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return bench::RunBenchmarks(argc, argv);
}
