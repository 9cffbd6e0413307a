// After a data connection that could not be opened, every later answer is
// still taken for the command it answers.

#include "platform/FtpSession.h"

#include "common/FtpTestServer.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavolin {
namespace {

using test::FtpTestServer;

// The TLS handshake of every data connection fails (the server drops it)
// while libcurl already waits for the answer to its TYPE: it then asks for
// another data port at once and would take each later answer for the next
// command's (a refused MKD for a folder made, a RNTO answered by an earlier
// command's success). The data connection counts as refused before the file
// went: the session logs in again and tries once more, says what failed,
// and its next requests, on a connection of their own, are answered as
// they should be.
TEST(FtpAnswersInStep, AfterDataConnectionsThatCouldNotBeOpened) {
  const QString local = test::makeTempDir(QStringLiteral("instep"));
  {
    QFile f(local + QStringLiteral("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
  }
  FtpTestServer::Options o;
  o.security = FtpTestServer::Security::Tls;
  o.failDataHandshakesOn = {1, 2};
  FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("exists")));
  {
    QFile f(server.root() + QStringLiteral("old.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  FtpSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = server.port();
  s.userName = server.user();
  s.password = server.password();
  s.caFile = server.certFile();
  s.timeoutSeconds = 10;
  auto session = createFtpSession();
  QStringList log;
  session->setLogHandler([&log](const QString& line) { log << line; });
  ASSERT_TRUE(session->open(s)) << session->lastError().toStdString();
  EXPECT_FALSE(session->putFile(local + QStringLiteral("a.txt"), QStringLiteral("a.txt"), FtpTransferType::Binary));
  EXPECT_EQ(session->lastError().toStdString(),
            "The server refused the encrypted data connection while a.txt was being sent.")
      << log.join('\n').toStdString();
  EXPECT_EQ(log.count(QStringLiteral("The server refused the encrypted data connection: logging in again.")), 1);
  EXPECT_FALSE(session->makeDir(QStringLiteral("exists")));
  EXPECT_EQ(session->lastReplyCode(), 550) << log.join('\n').toStdString();
  EXPECT_TRUE(session->makeDir(QStringLiteral("new"))) << session->lastError().toStdString();
  EXPECT_FALSE(session->renameFile(QStringLiteral("missing.txt"), QStringLiteral("x.txt")));
  EXPECT_EQ(session->lastReplyCode(), 550);
  EXPECT_TRUE(session->renameFile(QStringLiteral("old.txt"), QStringLiteral("renamed.txt")))
      << session->lastError().toStdString();
  session->quit();
  EXPECT_TRUE(QFileInfo(server.root() + QStringLiteral("new")).isDir());
  EXPECT_EQ(server.fileContent(QStringLiteral("renamed.txt")), QByteArray("old"));
  // (The server may have made the file at the STOR: none of its bytes.)
  EXPECT_TRUE(server.fileContent(QStringLiteral("a.txt")).isEmpty()) << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Logging in again."))) << log.join('\n').toStdString();
  EXPECT_EQ(server.events().count(QStringLiteral("connect")), 3) << log.join('\n').toStdString();
}

// A file cut short on this computer while it goes up (another program
// truncates it) never takes the file's name on the server, as text or as
// bytes: the transfer is broken off and the live file stays as it was.
TEST(FtpAnswersInStep, AFileCutShortWhileItGoesNeverTakesItsName) {
  FtpTestServer server;
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  const QString local = test::makeTempDir(QStringLiteral("shortened"));
  for (const FtpTransferType type : {FtpTransferType::Ascii, FtpTransferType::Binary}) {
    SCOPED_TRACE(type == FtpTransferType::Ascii ? "text" : "bytes");
    {
      QFile live(server.root() + QStringLiteral("page.html"));
      ASSERT_TRUE(live.open(QIODevice::WriteOnly));
      live.write("live");
    }
    QFile file(local + QStringLiteral("page.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    ASSERT_EQ(file.write(QByteArray(8 * 1024 * 1024, 'p')), 8 * 1024 * 1024);
    ASSERT_TRUE(file.flush());
    auto session = createFtpSession();
    FtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.userName = server.user();
    s.password = server.password();
    s.timeoutSeconds = 10;
    ASSERT_TRUE(session->open(s)) << session->lastError().toStdString();
    bool cut = false;
    session->setProgressHandler([&](qint64 sent, qint64) {
      if (sent > 0 && !cut) cut = file.resize(1000);
    });
    bool stored = true;
    EXPECT_FALSE(session->putOpenFileRenamed(int(file.handle()), QStringLiteral("page.html"),
                                             QStringLiteral("page.html.part"), QStringLiteral("page.html"), type,
                                             &stored));
    ASSERT_TRUE(cut);
    EXPECT_FALSE(stored);
    EXPECT_EQ(session->lastError().toStdString(),
              "page.html was cut short on this computer while it was being sent: the server holds only part of it.");
    EXPECT_EQ(server.fileContent(QStringLiteral("page.html")), QByteArray("live"));
    session->quit();
  }
}

}  // namespace
}  // namespace tavolin
