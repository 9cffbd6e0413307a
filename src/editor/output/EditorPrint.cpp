// "Page Set&up..." and "&Print...": the design view's page laid out with the
// session's page settings, shown in a preview; the user prints from there.

#include "editor/output/EditorPrint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEngine>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/output/wPrintPreview.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/wCommonMessage.h"
#include "platform/MessageService.h"

namespace tavolin {

namespace {

constexpr int kPrintTimeoutMs = 120000;
constexpr int kPrintWaitMs = 10000;
int g_printWaitMs = kPrintWaitMs;

// The heap keeps what the preview freed for later use unless told to give it back.
void giveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

void TfrmEditMain::waitForPictures(const QElapsedTimer& clock, int limitMs) {
  // The answer may come after the wait gave up: it lands in a state of its own.
  struct Answer {
    bool answered = false;
    bool loaded = false;
  };
  bool loaded = false;
  while (!loaded && clock.elapsed() < limitMs) {
    auto answer = std::make_shared<Answer>();
    wbEditor_->runInProgramWorld(
        QStringLiteral("Array.prototype.every.call(document.images,function(i){return i.complete;})"),
        [answer](const QVariant& v) {
          answer->answered = true;
          answer->loaded = v.toBool();
        });
    while (!answer->answered && clock.elapsed() < limitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    loaded = answer->loaded;
    if (!loaded) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

void SetPrintWaitLimit(int milliseconds) { g_printWaitMs = milliseconds > 0 ? milliseconds : kPrintWaitMs; }

QPrinter* SessionPrinter() {
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  return printer;
}

void TfrmEditMain::actFilePageSetupExecute() {
  if (const auto& run = EditorDialogs().pageSetup) run(this, SessionPrinter());
}

bool TfrmEditMain::PrintDesignView(QPrinter* printer) {
  if (!printer) return false;
  // The browser paints the page on the printer from a thread of its own and
  // reports when it is done; nothing may redraw meanwhile.
  bool finished = false, ok = false;
  QEventLoop loop;
  const auto done = [&](bool success) {
    finished = true;
    ok = success;
    loop.quit();
  };
  // Printed into a PDF file, the page keeps its text as text; a printer gets it drawn.
  const QPaintEngine* engine = printer->paintEngine();
  const bool pdfFile = printer->outputFormat() == QPrinter::PdfFormat &&
                       !printer->outputFileName().isEmpty() && engine &&
                       engine->type() == QPaintEngine::Pdf;
  QMetaObject::Connection c;
  if (pdfFile) {
    c = connect(wbEditor_->page(), &QWebEnginePage::pdfPrintingFinished, &loop,
                [&](const QString&, bool success) { done(success); });
    wbEditor_->page()->printToPdf(printer->outputFileName(), printer->pageLayout());
  } else {
    c = connect(wbEditor_, &QWebEngineView::printFinished, &loop, done);
    wbEditor_->print(printer);
  }
  if (!finished) {
    QTimer::singleShot(kPrintTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  disconnect(c);
  return finished && ok;
}

QByteArray TfrmEditMain::PrintDesignViewToPdf(const QPageLayout& layout) {
  // The answer may come after the wait gave up: it then lands in a state of
  // its own, not on this frame.
  struct Answer {
    bool done = false;
    QByteArray pdf;
    QPointer<QEventLoop> loop;
  };
  auto answer = std::make_shared<Answer>();
  QEventLoop loop;
  answer->loop = &loop;
  wbEditor_->page()->printToPdf(
      [answer](const QByteArray& pdf) {
        answer->pdf = pdf;
        answer->done = true;
        if (answer->loop) answer->loop->quit();
      },
      layout);
  if (!answer->done) {
    QTimer::singleShot(kPrintTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  QByteArray pdf = std::move(answer->pdf);
  answer->pdf.clear();
  return pdf;
}

void TfrmEditMain::actFilePrintExecute() {
  if (!currentPage_) return;
  // The spacer that keeps the view tall would add empty pages: it waits at
  // the top while the preview is open.
  DesignDocument* doc = wbEditor_->document();
  DesignElement* spacer = nullptr;
  for (DesignElement* e : doc->children())
    if (e->kind() == DesignElementKind::Spacer) spacer = e;
  const QString spacerKey = spacer ? spacer->key() : QString();
  const int spacerTop = spacer ? spacer->posTop() : 0;
  if (spacer) spacer->setPosTop(1);
  // Objects far from the view wait for their content; the paper shows them all.
  doc->showAllContent();
  QElapsedTimer clock;
  clock.start();
  while (wbEditor_->hasPendingWork() && clock.elapsed() < g_printWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The pictures of the content just put in are still loading: the paper
  // would leave out what has not arrived (a big photo takes a while).
  waitForPictures(clock, g_printWaitMs);

  {
    TfrmPrintPreview preview(this);
    // The preview shows the page as the browser lays it out on paper; it is
    // laid out again when the page settings change.
    const auto layOut = [this, &preview] {
      const QByteArray pdf = PrintDesignViewToPdf(SessionPrinter()->pageLayout());
      preview.ShowOrientation(SessionPrinter()->pageLayout().orientation());
      if (preview.SetDocument(pdf)) return true;
      ShowMessageBox(this, QStringLiteral("The page could not be laid out for printing."), MB_OK | MB_ICONWARNING);
      return false;
    };
    if (layOut()) {
      connect(&preview, &TfrmPrintPreview::pageSetupRequested, this, [this, &preview, &layOut] {
        const auto& run = EditorDialogs().pageSetup;
        if (run && run(&preview, SessionPrinter())) layOut();
      });
      // The orientation buttons change the session's page settings, as Page Setup does.
      connect(&preview, &TfrmPrintPreview::orientationRequested, this,
              [&layOut](QPageLayout::Orientation orientation) {
                if (SessionPrinter()->pageLayout().orientation() == orientation) return;
                SessionPrinter()->setPageOrientation(orientation);
                layOut();
              });
      connect(&preview, &TfrmPrintPreview::printRequested, this, [this, &preview] {
        // A printer of its own: what the user picks for one printout is not
        // kept for the session.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(SessionPrinter()->printerName());
        printer.setPageLayout(SessionPrinter()->pageLayout());
        const auto& choose = EditorDialogs().print;
        if (!choose || !choose(&preview, &printer)) return;
        if (!PrintDesignView(&printer))
          ShowMessageBox(&preview, QStringLiteral("The page could not be printed."), MB_OK | MB_ICONWARNING);
      });
      if (const auto& run = EditorDialogs().printPreview) run(&preview);
    }
  }
  giveBackFreedMemory();

  // The page may have been switched meanwhile: only a spacer still there moves back.
  if (DesignElement* e = spacerKey.isEmpty() ? nullptr : doc->elementByKey(spacerKey))
    if (e->inDocument()) e->setPosTop(spacerTop);
}

}  // namespace tavolin
