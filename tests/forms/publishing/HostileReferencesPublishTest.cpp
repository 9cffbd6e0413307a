// Publishing a site file from someone else to an FTP server (a throw-away one
// on 127.0.0.1): the user's private files it names never reach the server,
// the publish window's log names each, and the user's own picture named by
// its path is sent like any other.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include "common/TestWaits.h"
#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "common/HostileReferences.h"
#include "forms/publishing/wPublishState.h"
#include "publish/PublishTestUtil.h"
#include "publish/PublishUtil.h"
#include "publish/cwPublishInfo.h"

namespace tavolin {
namespace {

class HostileReferencesPublish : public test::PublishTest {};

TEST_F(HostileReferencesPublish, TheServerGetsNoPrivateFile) {
  const test::HostileReferences refs = test::HostileReferences::make();
  const QString dir = test::makeTempDir(QStringLiteral("site"));
  ASSERT_TRUE(writeFile(dir + QStringLiteral("site.wss"), refs.site));
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + QStringLiteral("site.wss")), 1);
  site.SetFileName(dir + QStringLiteral("site.wss"));
  CurrentSite = &site;

  test::FtpTestServer server;
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  QDir().mkpath(server.root() + QStringLiteral("www"));
  TFTPProfile profile = test::profileFor(server, QStringLiteral("www"));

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

  const QString log = w.MsgMemo->toPlainText();
  const QString www = server.root() + QStringLiteral("www/");
  EXPECT_TRUE(refs.secretIn(server.root()).isEmpty()) << refs.secretIn(server.root()).toStdString();
  EXPECT_TRUE(refs.unnamedIn(log).isEmpty()) << log.toStdString();
  EXPECT_TRUE(SameFileContent(www + QStringLiteral("images/photo.png"), refs.ownPhoto)) << log.toStdString();
  EXPECT_TRUE(refs.localPathIn(server.root()).isEmpty()) << refs.localPathIn(server.root()).toStdString();
  EXPECT_TRUE(readFile(www + QStringLiteral("index.html")).contains("images/photo.png"));
}

}  // namespace
}  // namespace tavolin
