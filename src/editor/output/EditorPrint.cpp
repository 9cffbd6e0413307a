// "&Print...": the design view's page in a print preview, laid out with the
// session's page settings; the user prints from there.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPaintEngine>
#include <QPrinter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/import/EditorImport.h"
#include "editor/window/wEditMain.h"

namespace tavolin {

namespace {

constexpr int kPrintTimeoutMs = 120000;

}  // namespace

bool TfrmEditMain::PrintDesignView(QPrinter* printer) {
  if (!printer) return false;
  // The browser paints the page on the printer from a thread of its own and
  // reports when it is done; the preview must not redraw meanwhile.
  bool finished = false, ok = false;
  QEventLoop loop;
  const auto done = [&](bool success) {
    finished = true;
    ok = success;
    loop.quit();
  };
  // Printed into a PDF file, the page keeps its text as text; a preview or a
  // printer gets it drawn.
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
  while (wbEditor_->hasPendingWork() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

  {
    QPrintPreviewDialog dialog(SessionPrinter(), this);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    // A failed drawing leaves the preview empty; printing errors are not reported.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintDesignView(printer); });
    if (const auto& run = EditorDialogs().printPreview) run(&dialog);
  }

  // The page may have been switched meanwhile: only a spacer still there moves back.
  if (DesignElement* e = spacerKey.isEmpty() ? nullptr : doc->elementByKey(spacerKey))
    if (e->inDocument()) e->setPosTop(spacerTop);
}

}  // namespace tavolin
