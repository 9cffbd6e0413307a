// The windowless export draws a page's pictures as the editor and its
// Export command do: under one budget for the page, and each picture once.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <memory>

#include "app/CommandLine.h"
#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
#include "model/PreviewRenderer.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "platform/metafile/MetafileBudget.h"
#include "publish/MetafilePictures.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"

namespace tavolin::test {
namespace {

class Renderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

constexpr int kEllipses = 60;

// A picture filled black by its last records: only a drawing that played
// all of them shows black in its middle.
QByteArray lateBlack(int variant) {
  EmfBuilder b;
  b.solidBrush(0xFFFFFF - variant, 1);
  for (int k = 0; k < kEllipses; ++k) b.ellipse(k % 9, k % 7, 20 + k % 5, 20 + k % 3);
  return b.solidBrush(0, 2).rectangle(0, 0, 96, 96).bytes();
}

}  // namespace

TEST(ExportCommand, APagesPicturesShareOneBudgetAndAreDrawnOnce) {
  auto boxes = std::make_unique<RecordingMessageService>();
  RecordingMessageService* shown = boxes.get();
  std::unique_ptr<MessageService> oldBoxes = setMessageService(std::move(boxes));
  IPreviewRenderer* oldPreview = GetPreviewRenderer();
  PublishRenderer* oldPublish = GetPublishRenderer();
  Renderer renderer;
  RegisterPreviewBuilder();
  SetPublishRenderer(&renderer);
  const MetafileLimits oldLimits = PageMetafileLimits();
  // The page may play about three of its pictures' records; one at a time,
  // in the page's order.
  MetafileLimits limits = MetafileBudgetGroup::Default();
  limits[MetafileCost::Records] = 3 * (kEllipses + 8) + 4;
  SetPageMetafileLimits(limits);
  SetDrawingThreads(1);
  ClearDrawingCache();

  constexpr int kPictures = 8;
  const QString dir = makeTempDir("exportcommand");
  QString components;
  for (int i = 0; i < kPictures; ++i) {
    const QString file = dir + QStringLiteral("picture%1.emf").arg(i);
    ASSERT_TRUE(writeFile(file, lateBlack(i)));
    components += QStringLiteral(
                      "<Component type=\"3\" id=\"image%1\" left=\"%2\" top=\"10\" width=\"96\" height=\"96\" "
                      "zorder=\"%1\" src=\"%3\" previewfile=\"%3\" filename=\"image%1\"/>")
                      .arg(i)
                      .arg(10 + i * 100)
                      .arg(file);
  }
  ASSERT_TRUE(writeFile(dir + "site.wss", ("<site version=\"3.0\"><css/><components/><page id=\"p1\" name=\"index\" "
                                           "pageindex=\"0\"><body>" +
                                           components + "</body></page></site>")
                                              .toUtf8()));
  const DrawingStats before = GetDrawingStats();
  const int code = ExportSiteCommand(dir + "site.wss", dir + "out");
  const DrawingStats after = GetDrawingStats();

  SetDrawingThreads(0);
  SetPageMetafileLimits(oldLimits);
  SetPublishRenderer(oldPublish);
  SetPreviewRenderer(oldPreview);
  const QStringList texts = shown->texts();
  setMessageService(std::move(oldBoxes));

  EXPECT_EQ(code, 0) << texts.join("\n").toStdString();
  // Each picture drawn once: the picture drawn for the page is the one sent.
  EXPECT_EQ(after.drawn - before.drawn, kPictures);
  const QStringList written = QDir(dir + "out/images").entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(written.size(), kPictures) << written.join(", ").toStdString();
  int whole = 0;
  for (const QString& name : written) {
    QImage img(dir + "out/images/" + name);
    ASSERT_FALSE(img.isNull()) << name.toStdString();
    img = img.convertToFormat(QImage::Format_ARGB32);
    const QRgb mid = img.pixel(img.width() / 2, img.height() / 2);
    if (qAlpha(mid) > 128 && qGray(mid) < 64) ++whole;
  }
  // The first pictures are whole; once the page's budget is spent the
  // others end where it ran out.
  EXPECT_GE(whole, 1);
  EXPECT_LE(whole, 3);
}

}  // namespace tavolin::test
