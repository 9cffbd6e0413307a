// A session remembers that the server showed it a certificate: every later
// connection it opens (and every session that shares its memory) requires
// TLS, whatever settings it is opened with.

#include "platform/FtpSession.h"

#include "common/FtpTestServer.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace tavolin {
namespace {

using test::FtpTestServer;

// The commands the server received on its connection `number` (from 1),
// among its events from the `from`th on.
QStringList received(const FtpTestServer& server, int number, qsizetype from = 0) {
  QStringList found;
  static const QRegularExpression line(QStringLiteral("^command (\\d+) (\\S+)"));
  for (const QString& event : server.events().mid(from)) {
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

// A session's connection is lost between two requests after the server took
// up TLS: closed by libcurl after a file broken off (the server answered 451
// after part of it), or by the server, restarted in between (found only as
// the next request begins). The login libcurl then makes by itself requires
// TLS: a server that drops it gets no user name or password and the request
// fails with words that say why; one that keeps it has the request done on
// the new connection. So too for a session whose own login went as plain
// text, once a session sharing its memory has seen a certificate; in active
// mode, its files then go passively where this libcurl cannot encrypt
// active data connections.
TEST(FtpCertificateMemory, ConnectionsMadeAgainRequireTls) {
  const struct {
    const char* name;
    bool brokenOffSend;  // else the server is restarted
    bool dropsTls;       // on the next connection
    bool plainFirst;     // the first connection refuses TLS; the session is active
  } cases[] = {
      {"send broken off, TLS dropped", true, true, false},
      {"send broken off, TLS kept", true, false, false},
      {"server restarted, TLS dropped", false, true, false},
      {"server restarted, TLS kept", false, false, false},
      {"plain at first, then seen by another session", false, false, true},
  };
  const QString local = test::makeTempDir(QStringLiteral("memory"));
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(local + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return local + name;
  };
  // Far more than the sockets hold: the send is still going when the server
  // drops the data connection.
  const QString big = write(QStringLiteral("big.bin"), QByteArray(48 * 1024 * 1024, 'b'));
  const QString small = write(QStringLiteral("small.txt"), "small");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtpTestServer::Options o;
    o.security = FtpTestServer::Security::Tls;
    o.password = QStringLiteral("Again-Secret-55");
    o.failWriteAfterBytes = c.brokenOffSend ? 256 * 1024 : 0;
    FtpTestServer::Options next = o;
    if (c.dropsTls) next.answers.insert(QStringLiteral("AUTH"), QStringLiteral("500 Command not understood."));
    if (c.brokenOffSend) {
      o = next;
      o.answersFromConnection = 2;
    }
    if (c.plainFirst)
      o.firstConnectionAnswers.insert(QStringLiteral("AUTH"), QStringLiteral("500 Command not understood."));
    FtpTestServer server(o);
    ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
    FtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.userName = server.user();
    s.password = server.password();
    s.caFile = server.certFile();
    s.timeoutSeconds = 10;
    s.passive = !c.plainFirst;
    auto session = createFtpSession();
    QStringList log;
    session->setLogHandler([&log](const QString& line) { log << line; });
    ASSERT_TRUE(session->open(s)) << session->lastError().toStdString();
    ASSERT_EQ(session->isEncrypted(), !c.plainFirst);
    if (c.plainFirst) {
      EXPECT_FALSE(session->certificateSeen());
      auto sharing = createFtpSession();
      sharing->setCertificateMemory(session->certificateMemory());
      ASSERT_TRUE(sharing->open(s)) << sharing->lastError().toStdString();
      ASSERT_TRUE(sharing->isEncrypted());
      sharing->quit();
      EXPECT_TRUE(session->certificateSeen());
    }
    bool done = false;
    // The commands of the next connection: the second of this server, or
    // the first of the restarted one (its events follow the first one's).
    int nextConnection = 2;
    qsizetype before = 0;
    if (c.brokenOffSend) {
      EXPECT_FALSE(session->putFile(big, QStringLiteral("big.bin"), FtpTransferType::Binary));
      EXPECT_EQ(session->lastReplyCode(), 451) << session->lastError().toStdString();
      done = session->deleteFile(QStringLiteral("big.bin"));
    } else {
      EXPECT_TRUE(session->makeDir(QStringLiteral("made")));
      before = server.events().size();
      ASSERT_TRUE(server.restart(next));
      nextConnection = 1;
      const qsizetype logged = log.size();
      done = session->putFile(small, QStringLiteral("small.txt"), FtpTransferType::Binary);
      if (c.plainFirst) {
        const QString after = log.mid(logged).join('\n');
        EXPECT_TRUE(after.contains(QStringLiteral("< 234"))) << after.toStdString();
        EXPECT_EQ(after.contains(QStringLiteral("> EPRT")), !FtpActiveTlsUnsupported()) << after.toStdString();
      }
    }
    const std::string events = server.events().join('\n').toStdString();
    const QStringList second = received(server, nextConnection, before);
    EXPECT_TRUE(second.contains(QStringLiteral("AUTH"))) << events;
    EXPECT_FALSE(log.join('\n').contains(server.password()));
    if (c.dropsTls) {
      EXPECT_FALSE(done);
      EXPECT_EQ(session->lastError().toStdString(),
                "The server no longer offers encryption (TLS), though it showed a certificate earlier in this "
                "publication: nothing is sent as plain text, no user name, no password. Should the server really "
                "have stopped offering TLS, clear \"Require encryption (TLS)\" in the profile's settings.");
      EXPECT_FALSE(second.contains(QStringLiteral("USER"))) << events;
      EXPECT_FALSE(second.contains(QStringLiteral("PASS"))) << events;
    } else {
      EXPECT_TRUE(done) << session->lastError().toStdString();
      EXPECT_TRUE(second.contains(QStringLiteral("PASS"))) << events;
      if (c.brokenOffSend) {
        EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("big.bin")));
      } else {
        EXPECT_EQ(server.fileContent(QStringLiteral("small.txt")), QByteArray("small"));
      }
    }
    EXPECT_TRUE(received(server, nextConnection + 1, before).isEmpty()) << events;
    session->quit();
  }
}

}  // namespace
}  // namespace tavolin
