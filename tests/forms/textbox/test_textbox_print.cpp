// A picture pasted into a text box is printed whole in either orientation,
// also where a page ends across it: in the printed document and in the
// print preview's pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>

#include "app/RegisterDialogs.h"
#include "common/MetafileBuilder.h"
#include "editor/EditorSiteFixture.h"
#include "editor/output/EditorPrint.h"
#include "editor/output/wPrintPreview.h"
#include "editor/window/EditorDialogs.h"
#include "forms/ModalAnswer.h"
#include "forms/textbox/wEditorText.h"
#include "model/dwWebComponent.h"
#include "publish/ComponentHtml.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;

namespace {

struct PrintFixture : test::EditorSiteFixture {
  PrintFixture() : EditorSiteFixture(QStringLiteral("demo.wss")) {
    RegisterDialogs();
    RegisterComponentHtmlWriter();
  }
  ~PrintFixture() {
    TfrmEditorText::DestroyInstance();
    SessionPrinter()->setPageOrientation(QPageLayout::Portrait);
  }
  test::ScopedEditorDialogs keepDialogs;
};

bool isRed(QRgb c) { return qAlpha(c) > 200 && qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

int redPixels(const QImage& image) {
  int n = 0;
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += isRed(img.pixel(x, y)) ? 1 : 0;
  return n;
}

// Red pixels over every page of a PDF drawn at 96 dots per inch.
int redPixelsOfPdf(const QByteArray& pdf) {
  QBuffer bytes;
  bytes.setData(pdf);
  bytes.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&bytes);
  int n = 0;
  for (int i = 0; i < doc.pageCount(); ++i) n += redPixels(doc.render(i, (doc.pagePointSize(i) * 96.0 / 72.0).toSize()));
  return n;
}

}  // namespace

TEST(TextBoxPrint, APastedMetafileIsPrintedWholeInBothOrientations) {
  PrintFixture f;
  // 384 x 384 pixels, the left half red; the box stands where a landscape
  // A4 sheet ends across the picture and a portrait one does not.
  const QByteArray emf =
      test::EmfBuilder(QRect(0, 0, 4 * 2540, 4 * 2540)).solidBrush(0xFF0000, 1).rectangle(0, 0, 192, 384).bytes();
  constexpr int kRedInPicture = 192 * 384;
  TXMLWebComponent* box = f.page()->FindComponent("text1");
  ASSERT_NE(box, nullptr);
  box->SetTop(500);
  box->SetHeight(500);
  f.editor->ShowPage();
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    w->rvEditor->setFocus();
    auto* m = new QMimeData;
    m->setData(QStringLiteral("image/x-emf"), emf);
    QGuiApplication::clipboard()->setMimeData(m);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(w->rvEditor, &paste);
    w->btnOK->click();
  });
  f.select({"text1"});
  f.editor->DesignDoubleClick();
  ASSERT_EQ(box->GetAttr("imgcount"), "1") << "nothing was pasted";
  ASSERT_TRUE(test::waitForView(f.editor->designView()));

  int printed[2] = {0, 0};
  for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
    SCOPED_TRACE(orientation == QPageLayout::Portrait ? "portrait" : "landscape");
    const QPageLayout layout(QPageSize(QPageSize::A4), orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printed[orientation] = redPixelsOfPdf(f.editor->PrintDesignViewToPdf(layout));
    EXPECT_GT(printed[orientation], kRedInPicture * 95 / 100);
  }

  // The preview, switched to landscape by its own button, its pages small
  // enough to be seen all at once.
  SessionPrinter()->setPageSize(QPageSize(QPageSize::A4));
  SessionPrinter()->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  int portrait = -1, landscape = -1;
  EditorDialogs().printPreview = [&](TfrmPrintPreview* dialog) {
    dialog->resize(900, 760);
    dialog->show();
    dialog->Pages()->SetZoom(0.25);
    portrait = redPixels(dialog->Pages()->viewport()->grab().toImage());
    dialog->findChild<QAction*>("actPreviewLandscape")->trigger();
    dialog->Pages()->SetZoom(0.25);
    landscape = redPixels(dialog->Pages()->viewport()->grab().toImage());
    dialog->close();
  };
  f.editor->action("actFilePrint")->trigger();
  EXPECT_GT(portrait, kRedInPicture / 16 * 90 / 100);
  EXPECT_GT(landscape, portrait * 95 / 100) << "portrait " << portrait;
}
