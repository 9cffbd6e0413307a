// Publishing to an FTP server (a throw-away one on 127.0.0.1) a site from
// someone else that names a private file of the user through every
// attribute of every kind, its text boxes' documents and HTML: no byte and
// no pixel of it reaches the server, whatever the working folder holds.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include "common/TestWaits.h"
#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "common/SiteFileReaders.h"
#include "forms/publishing/wPublishState.h"
#include "model/PreviewRenderer.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishTestUtil.h"
#include "publish/cwPublishInfo.h"
#include "richtext/textbox/RVTextBoxPicture.h"

namespace tavolin {
namespace {

class SiteReadersPublish : public test::PublishTest {};

TEST_F(SiteReadersPublish, TheServerGetsNoByteOfAPrivateFileNamedEverywhere) {
  struct Renderer : TPictureRenderer {
    bool SaveTextAsImage(TXMLWebComponent* c, const QString& path) override { return SaveTextBoxAsImage(c, path); }
  } renderer;
  SetPublishRenderer(&renderer);
  struct Uninstall {
    ~Uninstall() { SetPublishRenderer(nullptr); }
  } uninstall;
  RegisterPreviewBuilder();

  const test::PrivatePicture secret = test::PrivatePicture::make();
  test::FtpTestServer server;
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  for (const QString& reference : secret.references) {
    SCOPED_TRACE(reference.toStdString());
    const QString dir = test::makeTempDir(QStringLiteral("site"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("site.wss"), test::SiteNamingEverywhere(secret.placeIn(reference, dir))));
    test::WorkingFolderScope cwd(secret.cwd);
    TXMLWebSite site;
    ASSERT_EQ(site.LoadFromFile(dir + QStringLiteral("site.wss")), 1);
    site.SetFileName(dir + QStringLiteral("site.wss"));
    CurrentSite = &site;
    for (int i = 0; i < site.GetPageCount(); ++i) BuildPagePreviews(site.GetPageAt(i), TempFolder);

    const QString remote = QStringLiteral("www") + QString::number(secret.references.indexOf(reference));
    QDir().mkpath(server.root() + remote);
    TFTPProfile profile = test::profileFor(server, remote);

    TfrmPublishState w;
    w.TimeoutSeconds = 10;
    w.SetProfile(profile);
    w.SetSite(&site);
    w.Job()->Backup = false;
    int ended = 0;
    QObject::connect(&w, &TfrmPublishState::Ended, [&ended] { ++ended; });
    w.StartPublish();
    QElapsedTimer clock;
    clock.start();
    while (ended == 0 && clock.elapsed() < test::kReadyWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(ended, 1);
    // The publication ran: its pages are on the server.
    EXPECT_TRUE(QFileInfo(server.root() + remote + QStringLiteral("/index.html")).isFile())
        << w.MsgMemo->toPlainText().toStdString();
    const QString found = test::FileShowing(server.root(), test::kSecretMark, test::kSecretColor);
    EXPECT_TRUE(found.isEmpty()) << found.toStdString() << "\n" << w.MsgMemo->toPlainText().toStdString();
    CurrentSite = nullptr;
  }
}

}  // namespace
}  // namespace tavolin
