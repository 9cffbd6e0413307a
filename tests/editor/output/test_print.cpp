// File > "&Print...": the design view's page in a print preview, laid out
// with Page Setup's choices, without the view's scroll spacer adding empty
// pages; printing from the preview puts the page's text into the output.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/import/EditorImport.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwConst.h"

using namespace tavolin;

namespace {

struct PrintFixture : test::EditorSiteFixture {
  PrintFixture() : EditorSiteFixture(QStringLiteral("plain.wss")) {
    editor->NewSite();
    // A red box with words, well inside the first page.
    auto c = page()->NewComponent(ckText);
    c->SetLeft(40);
    c->SetTop(40);
    c->SetWidth(400);
    c->SetHeight(200);
    c->SetAttr("bgcolor", "#ff0000");
    c->SetHtmlCode("<div>Printed words here</div>");
    editor->InsertNewComponent(std::move(c));
    editor->ClearSelection();
  }
  ~PrintFixture() { SessionPrinter()->setPageOrientation(QPageLayout::Portrait); }
  test::ScopedEditorDialogs keepDialogs;

  int spacerTop() const {
    for (DesignElement* e : doc->children())
      if (e->kind() == DesignElementKind::Spacer) return e->posTop();
    return -1;
  }
};

// Pixels that are clearly red in a picture.
int redPixels(const QImage& image) {
  int n = 0;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++n;
    }
  return n;
}

// The words of a printed PDF, as pdftotext reads them; empty when it fails.
QString wordsOfPdf(const QString& pdf) {
  QProcess p;
  p.start(QStandardPaths::findExecutable("pdftotext"), {pdf, "-"});
  if (!p.waitForFinished(30000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(PrintPreview, PrintOpensAPreviewOfThePageWithThePageSetupChoices) {
  PrintFixture f;
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  ASSERT_EQ(f.spacerTop(), 3000);

  // Page Setup's choice is kept for the session and used by the preview.
  TEditorDialogs& dialogs = EditorDialogs();
  dialogs.pageSetup = [](QWidget*, QPrinter* printer) {
    printer->setPageOrientation(QPageLayout::Landscape);
    return true;
  };
  f.editor->action("actFilePageSetup")->trigger();

  int shown = 0;
  int pages = -1;
  int red = 0;
  int spacerWhileOpen = -1;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  const QString pdf = test::makeTempDir("print") + "out.pdf";
  EditorDialogs().printPreview = [&](QPrintPreviewDialog* dialog) {
    ++shown;
    spacerWhileOpen = f.spacerTop();
    orientation = dialog->printer()->pageLayout().orientation();
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    dialog->resize(800, 600);
    // The preview draws when it is asked to: the page, from the browser.
    preview->updatePreview();
    pages = preview->pageCount();
    preview->setZoomMode(QPrintPreviewWidget::FitInView);
    red = redPixels(preview->grab().toImage());
    // The preview's print sends the same drawing to the printer the user chose.
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(pdf);
    emit dialog->paintRequested(&file);
  };
  f.editor->action("actFilePrint")->trigger();

  EXPECT_EQ(shown, 1);
  EXPECT_EQ(orientation, QPageLayout::Landscape);
  // One page: the spacer waited at the top while the preview was open.
  EXPECT_EQ(spacerWhileOpen, 1);
  EXPECT_EQ(pages, 1);
  EXPECT_GT(red, 100) << "the preview does not show the page's red box";
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  EXPECT_EQ(f.spacerTop(), 3000);

  ASSERT_GT(QFileInfo(pdf).size(), 0);
  if (QStandardPaths::findExecutable("pdftotext").isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const QString text = wordsOfPdf(pdf);
  EXPECT_TRUE(text.contains("Printed words here")) << text.toStdString();
}

// On a page of many objects the view holds back the contents of those far
// from sight; the printout has them all.
TEST(PrintPreview, ObjectsFarFromTheViewArePrintedWithTheirContent) {
  PrintFixture f;
  for (int i = 0; i < DesignDocument::HoldBackFrom / 2; ++i) {
    auto c = f.page()->NewComponent(ckText);
    c->SetLeft(40);
    c->SetTop(260 + 30 * i);
    c->SetWidth(300);
    c->SetHeight(30);
    c->SetHtmlCode(QString("<div>Line%1 of many</div>").arg(i));
    f.editor->InsertNewComponent(std::move(c));
  }
  f.editor->ClearSelection();
  f.editor->ShowPage();
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  const int last = DesignDocument::HoldBackFrom / 2 - 1;
  const QString lastId = f.page()->GetComponent(f.page()->GetComponentCount() - 1)->GetId();
  ASSERT_EQ(test::evalInView(f.editor->designView(),
                             QString("document.getElementById('%1').childNodes.length").arg(lastId))
                .toInt(),
            0)
      << "the farthest object's content is in the page already: nothing to test";

  const QString pdf = test::makeTempDir("print") + "many.pdf";
  EditorDialogs().printPreview = [&](QPrintPreviewDialog* dialog) {
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(pdf);
    emit dialog->paintRequested(&file);
  };
  f.editor->action("actFilePrint")->trigger();
  ASSERT_GT(QFileInfo(pdf).size(), 0);
  if (QStandardPaths::findExecutable("pdftotext").isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const QString text = wordsOfPdf(pdf);
  for (int i : {0, last / 2, last})
    EXPECT_TRUE(text.contains(QString("Line%1 of many").arg(i))) << i << ": " << text.toStdString();
}

TEST(PrintPreview, WithoutAPageThereIsNothingToPrint) {
  PrintFixture f;
  f.editor->CloseSite();
  int shown = 0;
  EditorDialogs().printPreview = [&](QPrintPreviewDialog*) { ++shown; };
  f.editor->actFilePrintExecute();
  EXPECT_EQ(shown, 0);
}

}  // namespace
