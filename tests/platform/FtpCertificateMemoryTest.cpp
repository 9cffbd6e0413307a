// A session remembers that the server showed it a certificate: every later
// connection it opens (and every session that shares its memory) requires
// TLS, whatever settings it is opened with.

#include "platform/FtpSession.h"

#include "common/FtpTestServer.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace tavolin {
namespace {

using test::FtpTestServer;

// The commands the server received on its connection `number` (from 1).
QStringList received(const FtpTestServer& server, int number) {
  QStringList found;
  static const QRegularExpression line(QStringLiteral("^command (\\d+) (\\S+)"));
  for (const QString& event : server.events()) {
    const QRegularExpressionMatch m = line.match(event);
    if (m.hasMatch() && m.captured(1).toInt() == number) found << m.captured(2);
  }
  return found;
}

// The certificate shown on the first connection is not trusted (self-signed,
// no authority given); from the second connection on the server drops TLS.
// Opened again with the same settings, the session sends no user name or
// password, nor does a session that shares its memory; a session of its own
// logs in as plain text, as its settings allow. The session tells once that
// it has seen a certificate.
TEST(FtpCertificateMemory, LaterConnectionsRequireTls) {
  FtpTestServer::Options o;
  o.security = FtpTestServer::Security::Tls;
  o.password = QStringLiteral("Mem-Secret-38");
  o.answers.insert(QStringLiteral("AUTH"), QStringLiteral("500 Command not understood."));
  o.answersFromConnection = 2;
  FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  FtpSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = server.port();
  s.userName = server.user();
  s.password = server.password();
  s.timeoutSeconds = 10;

  auto session = createFtpSession();
  int told = 0;
  session->setCertificateSeenHandler([&told] { ++told; });
  EXPECT_FALSE(session->certificateSeen());
  EXPECT_FALSE(session->open(s));
  EXPECT_FALSE(session->untrustedCertificate().isNull());
  EXPECT_TRUE(session->certificateSeen());
  EXPECT_EQ(told, 1);

  const QString refused = QStringLiteral(
      "The server no longer offers encryption (TLS), though it showed a certificate earlier in this publication: "
      "nothing is sent as plain text, no user name, no password. Should the server really have stopped offering "
      "TLS, clear \"Require encryption (TLS)\" in the profile's settings.");
  EXPECT_FALSE(session->open(s));
  EXPECT_EQ(session->lastError().toStdString(), refused.toStdString());
  EXPECT_EQ(told, 1);

  auto sharing = createFtpSession();
  sharing->setCertificateMemory(session->certificateMemory());
  EXPECT_TRUE(sharing->certificateSeen());
  EXPECT_FALSE(sharing->open(s));
  EXPECT_EQ(sharing->lastError().toStdString(), refused.toStdString());

  for (int connection = 1; connection <= 3; ++connection) {
    SCOPED_TRACE(connection);
    const QStringList commands = received(server, connection);
    EXPECT_TRUE(commands.contains(QStringLiteral("AUTH"))) << server.events().join('\n').toStdString();
    EXPECT_FALSE(commands.contains(QStringLiteral("USER"))) << server.events().join('\n').toStdString();
    EXPECT_FALSE(commands.contains(QStringLiteral("PASS"))) << server.events().join('\n').toStdString();
  }

  auto own = createFtpSession();
  EXPECT_FALSE(own->certificateSeen());
  ASSERT_TRUE(own->open(s)) << own->lastError().toStdString();
  EXPECT_FALSE(own->isEncrypted());
  own->quit();
  EXPECT_TRUE(received(server, 4).contains(QStringLiteral("PASS")));
  EXPECT_FALSE(own->certificateSeen());
}

}  // namespace
}  // namespace tavolin
