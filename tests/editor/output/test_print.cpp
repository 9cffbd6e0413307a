// File > "&Print...": the design view's page in a print preview, laid out
// with Page Setup's choices, without the view's scroll spacer adding empty
// pages; printing from the preview puts the page's text into the output.
// The preview draws only what it shows and gives its memory back.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "common/TestWaits.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/output/EditorPrint.h"
#include "editor/output/wPrintPreview.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwConst.h"

using namespace tavolin;

namespace {

struct PrintFixture : test::EditorSiteFixture {
  PrintFixture() : EditorSiteFixture(QStringLiteral("plain.wss")) {
    // Print waits for the page's pictures as long as a busy machine takes:
    // the paper is compared with what the page has.
    SetPrintWaitLimit(test::kEventWaitMs);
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
  ~PrintFixture() {
    SessionPrinter()->setPageOrientation(QPageLayout::Portrait);
    SetPrintWaitLimit(0);
  }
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
  if (!p.waitForFinished(tavolin::test::kReadyWaitMs)) return QString();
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
  bool wide = false;
  QString label;
  QPageLayout::Orientation chosen = QPageLayout::Portrait;
  const QString pdf = test::makeTempDir("print") + "out.pdf";
  EditorDialogs().print = [&](QWidget*, QPrinter* printer) {
    chosen = printer->pageLayout().orientation();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return true;
  };
  EditorDialogs().printPreview = [&](TfrmPrintPreview* dialog) {
    ++shown;
    spacerWhileOpen = f.spacerTop();
    dialog->resize(800, 600);
    dialog->show();
    TPreviewPages* preview = dialog->Pages();
    pages = preview->PageCount();
    preview->FitPage();
    const QImage look = preview->viewport()->grab().toImage();
    red = redPixels(look);
    // A landscape sheet is wider than high.
    int left = look.width(), right = -1, top = look.height(), bottom = -1;
    for (int y = 0; y < look.height(); ++y)
      for (int x = 0; x < look.width(); ++x)
        if (look.pixelColor(x, y) == Qt::white) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    wide = right - left > bottom - top;
    label = dialog->findChild<QLabel*>("lblPreviewPage")->text();
    // The preview's Print sends the page to the printer the user chose.
    dialog->findChild<QAction*>("actPreviewPrint")->trigger();
    dialog->close();
  };
  f.editor->action("actFilePrint")->trigger();

  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(wide);
  EXPECT_EQ(chosen, QPageLayout::Landscape);
  EXPECT_EQ(label, "Page 1 of 1");
  // One page: the spacer waited at the top while the preview was open.
  EXPECT_EQ(spacerWhileOpen, 1);
  EXPECT_EQ(pages, 1);
  EXPECT_GT(red, 100) << "the preview does not show the page's red box";
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  EXPECT_EQ(f.spacerTop(), 3000);

  ASSERT_GT(QFileInfo(pdf).size(), 0);
  if (QStandardPaths::findExecutable("pdftotext").isEmpty())
    FAIL() << "pdftotext (poppler-utils) is not installed";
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
  EditorDialogs().print = [&](QWidget*, QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return true;
  };
  EditorDialogs().printPreview = [&](TfrmPrintPreview* dialog) {
    dialog->findChild<QAction*>("actPreviewPrint")->trigger();
  };
  f.editor->action("actFilePrint")->trigger();
  ASSERT_GT(QFileInfo(pdf).size(), 0);
  if (QStandardPaths::findExecutable("pdftotext").isEmpty())
    FAIL() << "pdftotext (poppler-utils) is not installed";
  const QString text = wordsOfPdf(pdf);
  for (int i : {0, last / 2, last})
    EXPECT_TRUE(text.contains(QString("Line%1 of many").arg(i))) << i << ": " << text.toStdString();
}

TEST(PrintPreview, TheOrientationButtonsLayThePageOutAgainAndAreKept) {
  PrintFixture f;
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  QList<QSizeF> sheets;
  QList<bool> landscapeChecked;
  EditorDialogs().printPreview = [&](TfrmPrintPreview* dialog) {
    QAction* portrait = dialog->findChild<QAction*>("actPreviewPortrait");
    QAction* landscape = dialog->findChild<QAction*>("actPreviewLandscape");
    ASSERT_TRUE(portrait && landscape);
    const auto sheet = [dialog] {
      dialog->Pages()->SetZoom(1.0);
      return QSizeF(dialog->Pages()->horizontalScrollBar()->maximum() + dialog->Pages()->viewport()->width(),
                    dialog->Pages()->verticalScrollBar()->maximum() + dialog->Pages()->viewport()->height());
    };
    dialog->resize(400, 300);
    sheets << sheet();
    landscapeChecked << landscape->isChecked();
    landscape->trigger();
    sheets << sheet();
    landscapeChecked << landscape->isChecked();
  };
  f.editor->action("actFilePrint")->trigger();
  ASSERT_EQ(sheets.size(), 2);
  EXPECT_GT(sheets[0].height(), sheets[0].width());
  EXPECT_GT(sheets[1].width(), sheets[1].height());
  EXPECT_EQ(landscapeChecked, (QList<bool>{false, true}));
  // Kept for the session: the next preview starts in landscape.
  EXPECT_EQ(SessionPrinter()->pageLayout().orientation(), QPageLayout::Landscape);
  landscapeChecked.clear();
  sheets.clear();
  f.editor->action("actFilePrint")->trigger();
  ASSERT_FALSE(landscapeChecked.isEmpty());
  EXPECT_TRUE(landscapeChecked[0]);
}

TEST(PrintPreview, WithoutAPageThereIsNothingToPrint) {
  PrintFixture f;
  f.editor->CloseSite();
  int shown = 0;
  EditorDialogs().printPreview = [&](TfrmPrintPreview*) { ++shown; };
  f.editor->actFilePrintExecute();
  EXPECT_EQ(shown, 0);
}

// Pixels of one colour in a picture, give or take a little.
int pixelsNear(const QImage& image, QColor colour) {
  int n = 0;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
           std::abs(c.blue() - colour.blue()) < 12;
    }
  return n;
}

// What the editor draws for editing (the selected object's frame, the grid)
// shows in the view and stays off the paper.
TEST(PrintPreview, TheSelectionFrameAndTheGridAreNotPrinted) {
  PrintFixture f;
  const QString id = f.page()->GetComponent(0)->GetId();
  f.select(QStringList{id});
  f.doc->setGrid(true, 10, "#00ff00");
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  // On screen both show.
  ASSERT_EQ(test::evalInView(f.editor->designView(),
                             QString("getComputedStyle(document.getElementById('CMP-%1')).borderTopWidth").arg(id))
                .toString(),
            "2px");
  ASSERT_EQ(test::evalInView(f.editor->designView(),
                             "getComputedStyle(document.querySelector('.DESIGNGRID')).display")
                .toString(),
            "block");
  int frame = -1, grid = -1, red = 0;
  EditorDialogs().printPreview = [&](TfrmPrintPreview* dialog) {
    dialog->resize(800, 600);
    dialog->show();
    dialog->Pages()->SetZoom(1.0);
    const QImage look = dialog->Pages()->viewport()->grab().toImage();
    frame = pixelsNear(look, QColor(0xDD, 0xA0, 0xDD));
    grid = pixelsNear(look, QColor(0, 255, 0));
    red = redPixels(look);
    dialog->close();
  };
  f.editor->action("actFilePrint")->trigger();
  EXPECT_GT(red, 100);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(grid, 0);
}

// The process's resident memory, in kilobytes.
long residentKb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

// A page several sheets long, looked at closely from top to bottom three
// times: the preview holds pictures only of what is in sight, and what it
// took is given back when it closes.
TEST(PrintPreview, ThePreviewDrawsWhatIsShownAndGivesItsMemoryBack) {
  PrintFixture f;
  for (int i = 1; i <= 4; ++i) {
    auto c = f.page()->NewComponent(ckText);
    c->SetLeft(40);
    c->SetTop(i * 900);
    c->SetWidth(400);
    c->SetHeight(200);
    c->SetAttr("bgcolor", "#ff0000");
    c->SetHtmlCode(QString("<div>Sheet %1</div>").arg(i));
    f.editor->InsertNewComponent(std::move(c));
  }
  f.editor->ClearSelection();
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  const long before = residentKb();
  ASSERT_GT(before, 0);
  long mostWhileOpen = 0;
  qint64 mostHeld = 0;
  qint64 allowed = 0;
  int pages = 0, shown = 0, redSeen = 0;
  EditorDialogs().printPreview = [&](TfrmPrintPreview* dialog) {
    ++shown;
    dialog->resize(900, 700);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, test::kEventWaitMs));
    TPreviewPages* preview = dialog->Pages();
    pages = preview->PageCount();
    const QSize view = preview->viewport()->size();
    // What is in sight, with the room kept for scrolling above and below.
    allowed = qint64(view.width()) * view.height() * 4 * 3;
    for (double zoom : {1.0, TPreviewPages::kMaxZoom}) {
      preview->SetZoom(zoom);
      QScrollBar* bar = preview->verticalScrollBar();
      for (int at = 0;; at += bar->pageStep()) {
        bar->setValue(std::min(at, bar->maximum()));
        redSeen += redPixels(preview->viewport()->grab().toImage()) > 0;
        mostHeld = std::max(mostHeld, preview->CachedBytes());
        mostWhileOpen = std::max(mostWhileOpen, residentKb());
        if (at >= bar->maximum()) break;
      }
    }
    dialog->close();
  };
  for (int i = 0; i < 3; ++i) f.editor->action("actFilePrint")->trigger();
  const long after = residentKb();
  ::testing::Test::RecordProperty("resident_before_kb", int(before));
  ::testing::Test::RecordProperty("resident_most_while_open_kb", int(mostWhileOpen));
  ::testing::Test::RecordProperty("resident_after_kb", int(after));
  EXPECT_EQ(shown, 3);
  EXPECT_GE(pages, 4);
  EXPECT_GT(redSeen, 0);
  EXPECT_LE(mostHeld, allowed);
  // AddressSanitizer holds freed memory back for a while: the process's size
  // says nothing of what the preview keeps there.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(mostWhileOpen - before, 300 * 1024) << "while open: " << before << " kB -> " << mostWhileOpen << " kB";
  EXPECT_LT(after - before, 100 * 1024) << before << " kB -> " << after << " kB";
#endif
}

}  // namespace

namespace {

// Pixels of a PDF's pages drawn at 96 dots per inch that are clearly of one
// colour: red, green or blue.
int pdfPixelsOf(const QString& file, int channel) {
  QPdfDocument doc;
  if (doc.load(file) != QPdfDocument::Error::None) return -1;
  int n = 0;
  for (int i = 0; i < doc.pageCount(); ++i) {
    const QImage img = doc.render(i, (doc.pagePointSize(i) * 96.0 / 72.0).toSize()).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        const int c[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
        bool clear = c[channel] > 200;
        for (int k = 0; k < 3; ++k)
          if (k != channel && c[k] >= 70) clear = false;
        n += clear ? 1 : 0;
      }
    }
  }
  return n;
}

}  // namespace

// A page far wider than the sheet, of many objects, so that the view holds
// back the contents of those far from sight: a camera photo (a big JPEG
// shown at 896x672) and a picture below it both cross the sheet's right
// edge. Each is printed with what the sheet shows of it, in portrait and in
// landscape, through File > Print as the user prints.
TEST(PrintPreview, PicturesPartlyOnTheSheetArePrintedCutAtItsEdge) {
  PrintFixture f;
  const QString dir = test::makeTempDir("wideprint");
  // Green, with the grain of a photo, four times the size it is shown at.
  QImage photo(896 * 4, 672 * 4, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) line[x] = qRgb((x * y) % 40, 215 + (x * 7 + y * 13) % 40, (x + 3 * y) % 40);
  }
  ASSERT_TRUE(photo.save(dir + "photo.jpg", "JPEG", 95));
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(dir + "picture.png", "PNG"));
  // The sheet shows the page's first 1,077 pixels across in portrait (its
  // 190 mm at 96 dots per inch, shrunk as far as the browser shrinks a wide
  // page); the photo has 100 of them, the picture 177.
  constexpr int kPhotoLeft = 977, kPictureLeft = 900;
  auto add = [&](TComponentKind kind, int left, int top, int width, int height, const QString& file) {
    auto c = f.page()->NewComponent(kind);
    c->SetLeft(left);
    c->SetTop(top);
    c->SetWidth(width);
    c->SetHeight(height);
    if (kind == ckImage) {
      c->SetAttr("src", file);
      c->SetAttr("previewfile", file);
    } else {
      c->SetHtmlCode(file);
    }
    f.editor->InsertNewComponent(std::move(c));
  };
  add(ckImage, kPhotoLeft, 300, 896, 672, dir + "photo.jpg");
  add(ckImage, kPictureLeft, 1000, 300, 200, dir + "picture.png");
  // The page's right edge at 2,692, and words far from the view.
  add(ckText, 2592, 40, 100, 50, "<div>edge</div>");
  for (int i = 0; i < DesignDocument::HoldBackFrom / 2; ++i)
    add(ckText, 1900 + (i % 6) * 120, 100 + 30 * (i / 6), 100, 25, QString("<div>w%1</div>").arg(i));
  f.editor->ClearSelection();
  f.editor->ShowPage();
  ASSERT_TRUE(test::waitForView(f.editor->designView()));

  SessionPrinter()->setPageSize(QPageSize(QPageSize::A4));
  SessionPrinter()->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
    const bool portrait = orientation == QPageLayout::Portrait;
    SCOPED_TRACE(portrait ? "portrait" : "landscape");
    SessionPrinter()->setPageOrientation(orientation);
    const QString pdf = dir + (portrait ? "portrait.pdf" : "landscape.pdf");
    EditorDialogs().print = [&](QWidget*, QPrinter* printer) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(pdf);
      return true;
    };
    EditorDialogs().printPreview = [](TfrmPrintPreview* dialog) {
      dialog->findChild<QAction*>("actPreviewPrint")->trigger();
    };
    f.editor->action("actFilePrint")->trigger();
    // The scale of the print, from the red box wholly on the sheet (400x200).
    const int red = pdfPixelsOf(pdf, 0);
    ASSERT_GT(red, 0) << "nothing printed";
    const double scale = std::sqrt(red / 80000.0);
    const double printable = (portrait ? 190 : 277) / 25.4 * 96;
    const int sheet = int(printable / scale);
    // Columns of each picture on the sheet, and the pixels they make.
    const int photoOn = std::clamp(sheet - kPhotoLeft, 0, 896), pictureOn = std::clamp(sheet - kPictureLeft, 0, 300);
    if (portrait) {
      ASSERT_TRUE(photoOn > 50 && photoOn < 150 && pictureOn > 100 && pictureOn < 300)
          << "the sheet ends at " << sheet << ", not across both pictures";
    }
    EXPECT_GT(pdfPixelsOf(pdf, 1), photoOn * 672 * scale * scale * 0.85) << "the photo";
    EXPECT_GT(pdfPixelsOf(pdf, 2), pictureOn * 200 * scale * scale * 0.85) << "the picture";
  }
}
