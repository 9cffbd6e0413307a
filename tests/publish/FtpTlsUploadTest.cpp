// Publishing over TLS to a server that refuses part of it or breaks off: what
// the server received (its own record of every command) shows that nothing
// went as plain text and no file went twice by itself; the log tells why.

#include "publish/cwFtpUpload.h"

#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "common/TestEnv.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FtpSession.h"
#include "publish/cwPublishInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tavolin {
namespace {

using test::FtpTestServer;

struct Published {
  TFtpUpload::Outcome outcome = TFtpUpload::Outcome::Failed;
  QStringList log;
  QString text() const { return log.join(QLatin1Char('\n')); }
};

// The commands the server received on its connection `number` (from 1), or
// on every connection (0), whose verb is `verb`.
QStringList received(const FtpTestServer& server, int number, const QString& verb) {
  QStringList found;
  static const QRegularExpression line(QStringLiteral("^command (\\d+) (\\S+)"));
  for (const QString& event : server.events()) {
    const QRegularExpressionMatch m = line.match(event);
    if (m.hasMatch() && (number == 0 || m.captured(1).toInt() == number) && m.captured(2) == verb) found << event;
  }
  return found;
}

class FtpTlsUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFolder = test::dataPath();
    FreeTransferModeList();
    local_ = test::makeTempDir(QStringLiteral("tlsupload"));
  }
  QString file(const QString& name, const QByteArray& content) {
    QFile f(local_ + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return local_ + name;
  }
  // A TLS server whose certificate checks out (the test trusts its maker).
  static FtpTestServer::Options tlsServer() {
    FtpTestServer::Options o;
    o.security = FtpTestServer::Security::Tls;
    o.password = QStringLiteral("Tls-Secret-71");
    return o;
  }
  // Publishes the job once (runs more than once: Resume) to the server's
  // folder "site", as a profile that has never seen a certificate.
  Published publish(const FtpTestServer& server, TSitePublishInfo& job, bool requireTls = false,
                    int runs = 1, int* certificateNews = nullptr) {
    QDir().mkpath(server.root() + QStringLiteral("site"));
    TFTPProfile profile = test::profileFor(server, QStringLiteral("site"));
    profile.RequireEncryption = requireTls;
    auto session = createFtpSession();
    TFtpUpload upload(&job, profile, session.get());
    upload.TimeoutSeconds = 10;
    upload.CaFile = server.certFile();
    Published p;
    upload.OnLog = [&p](const QString& l) { p.log << l; };
    if (certificateNews) upload.OnCertificateSeen = [certificateNews] { ++*certificateNews; };
    for (int i = 0; i < runs; ++i) p.outcome = upload.Run();
    // Every server here took up TLS on the first connection.
    EXPECT_TRUE(upload.Profile().CertificateSeen);
    EXPECT_FALSE(p.text().contains(server.password()));
    return p;
  }

  QString local_;
};

// The encrypted data connection refused (522 to the encrypted STOR, or its
// TLS handshake failed): the session logs in again, over TLS only. A server
// that then drops TLS gets no user name and no password, and is told why;
// one that takes TLS again gets the file on the new connection, renamed
// there as every answer says.
TEST_F(FtpTlsUpload, LoginAfterARefusedDataConnectionIsEncryptedOrNothing) {
  const QString dropped = QStringLiteral(
      "The server no longer offers encryption (TLS), though it showed a certificate earlier in this publication: "
      "nothing is sent as plain text, no user name, no password. Should the server really have stopped offering "
      "TLS, clear \"Require encryption (TLS)\" in the profile's settings.");
  const struct {
    const char* name;
    bool handshakeFails;  // else 522 to the STOR
    bool dropsTls;
  } cases[] = {{"522, TLS dropped on the next connection", false, true},
               {"522, TLS kept", false, false},
               {"failed handshake, TLS dropped on the next connection", true, true},
               {"failed handshake, TLS kept", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtpTestServer::Options o = tlsServer();
    if (c.handshakeFails)
      o.failDataHandshakesOn = {1};
    else
      o.firstConnectionAnswers.insert(QStringLiteral("STOR"), QStringLiteral("522 Data connections must be encrypted."));
    if (c.dropsTls) {
      o.answers.insert(QStringLiteral("AUTH"), QStringLiteral("500 Command not understood."));
      o.answersFromConnection = 2;
    }
    FtpTestServer server(o);
    ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
    TSitePublishInfo job;
    job.AddRootFile(file(QStringLiteral("index.html"), "<p>club</p>\r\n"), QStringLiteral("index.html"));
    int news = 0;
    const Published p = publish(server, job, false, 1, &news);
    const QString log = p.text();
    EXPECT_EQ(news, 1) << log.toStdString();
    EXPECT_TRUE(p.log.contains(QStringLiteral("The server refused the encrypted data connection: logging in again.")))
        << log.toStdString();
    EXPECT_EQ(received(server, 1, QStringLiteral("USER")).size(), 1);
    EXPECT_FALSE(received(server, 2, QStringLiteral("AUTH")).isEmpty()) << server.events().join('\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("not encrypted"))) << log.toStdString();
    if (c.dropsTls) {
      EXPECT_EQ(p.outcome, TFtpUpload::Outcome::Failed) << log.toStdString();
      EXPECT_TRUE(received(server, 2, QStringLiteral("USER")).isEmpty()) << server.events().join('\n').toStdString();
      EXPECT_TRUE(received(server, 2, QStringLiteral("PASS")).isEmpty()) << server.events().join('\n').toStdString();
      EXPECT_TRUE(received(server, 2, QStringLiteral("STOR")).isEmpty()) << server.events().join('\n').toStdString();
      EXPECT_TRUE(p.log.contains(dropped)) << log.toStdString();
      EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("site/index.html")));
    } else {
      EXPECT_EQ(p.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
      EXPECT_EQ(received(server, 2, QStringLiteral("STOR")).size(), 1) << server.events().join('\n').toStdString();
      // Sent as text: this server keeps its own line ends.
      EXPECT_EQ(server.fileContent(QStringLiteral("site/index.html")), QByteArray("<p>club</p>\n"));
      EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("site/index.html.tavolin-part")));
    }
  }
}

// A server that takes up TLS for the login but refuses it for the files
// (536, or any answer but 2xx, to PROT P) gets no file, whether or not the
// profile requires TLS; the log says why and never calls the connection
// encrypted. A server that protects the files gets them.
TEST_F(FtpTlsUpload, FilesGoOnlyOverEncryptedDataConnections) {
  const struct {
    const char* protAnswer;  // null: the server's own (200)
    bool requireTls;
    const char* told;
  } cases[] = {
      {"536 PROT P not supported.", false,
       "Unable to establish a connection to server: The server encrypted the login but refused to encrypt the "
       "connections that carry the files (536 PROT P not supported.): no file is sent as plain text."},
      {"536 PROT P not supported.", true,
       "Unable to establish a connection to server: The server encrypted the login but refused to encrypt the "
       "connections that carry the files (536 PROT P not supported.): no file is sent as plain text."},
      {"334 Think again.", false,
       "Unable to establish a connection to server: The server encrypted the login but refused to encrypt the "
       "connections that carry the files (334 Think again.): no file is sent as plain text."},
      {nullptr, false, "The connection is encrypted (TLS)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protAnswer ? c.protAnswer : "accepted");
    SCOPED_TRACE(c.requireTls);
    FtpTestServer::Options o = tlsServer();
    if (c.protAnswer) o.answers.insert(QStringLiteral("PROT"), QString::fromUtf8(c.protAnswer));
    FtpTestServer server(o);
    ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
    TSitePublishInfo job;
    job.AddRootFile(file(QStringLiteral("index.html"), "<p>club</p>\r\n"), QStringLiteral("index.html"));
    job.Add(TPublishList::Pictures, file(QStringLiteral("a.gif"), QByteArray("GIF89a\0\1", 8)),
            QStringLiteral("a.gif"));
    const Published p = publish(server, job, c.requireTls);
    const QString log = p.text();
    EXPECT_TRUE(p.log.contains(QString::fromUtf8(c.told))) << log.toStdString();
    if (c.protAnswer) {
      EXPECT_EQ(p.outcome, TFtpUpload::Outcome::Failed) << log.toStdString();
      EXPECT_TRUE(received(server, 0, QStringLiteral("STOR")).isEmpty()) << server.events().join('\n').toStdString();
      EXPECT_TRUE(server.events().filter(QStringLiteral("received ")).isEmpty());
      EXPECT_FALSE(log.contains(QStringLiteral("is encrypted"))) << log.toStdString();
    } else {
      EXPECT_EQ(p.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
      // Sent as text: this server keeps its own line ends.
      EXPECT_EQ(server.fileContent(QStringLiteral("site/index.html")), QByteArray("<p>club</p>\n"));
      EXPECT_EQ(server.fileContent(QStringLiteral("site/images/a.gif")), QByteArray("GIF89a\0\1", 8));
    }
  }
}

// Over TLS a server whose disk fills drops the data connection after taking
// part of the file and answers 451, 452 or 552: the log names the lack of
// room as over plain FTP, and the file is not sent again by itself (not even
// by Resume's own retry: each run sends it once). A server that stops in the
// middle of the file is told as a closed connection, not as a refusal.
TEST_F(FtpTlsUpload, SendsBrokenOffAfterBytesAreNamedAndNotRepeated) {
  const struct {
    const char* reply;  // null: the server stops
    const char* told;
  } cases[] = {
      {"451 Failure writing to local file.",
       "The server could not write big.bin (451 Failure writing to local file.): most often its disk is full, or "
       "the account's space is used up."},
      {"452 Insufficient storage space.",
       "The server has no room for big.bin: its disk is full (452 Insufficient storage space.)."},
      {"552 Quota exceeded.",
       "The server has no room for big.bin: the account's space (its quota) is used up, or its disk is full (552 "
       "Quota exceeded.)."},
      {nullptr, "The server closed the connection while big.bin was being sent."},
  };
  // Far more than the sockets hold: the send is still going when the
  // server drops the data connection.
  const QString big = file(QStringLiteral("big.bin"), QByteArray(48 * 1024 * 1024, 'b'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply ? c.reply : "server stops");
    FtpTestServer::Options o = tlsServer();
    if (c.reply) {
      o.failWriteAfterBytes = 256 * 1024;
      o.failWriteReply = QString::fromUtf8(c.reply);
    } else {
      o.stopInUploadOf = QStringLiteral("big.bin*");
      o.stopAfterBytes = 256 * 1024;
    }
    FtpTestServer server(o);
    ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
    TSitePublishInfo job;
    job.AddRootFile(big, QStringLiteral("big.bin"));
    // A server with no room is met twice (the publication, then Resume);
    // one that stopped is not there for a second run.
    const int runs = c.reply ? 2 : 1;
    const Published p = publish(server, job, false, runs);
    const QString log = p.text();
    EXPECT_EQ(p.outcome, TFtpUpload::Outcome::Failed) << log.toStdString();
    EXPECT_EQ(p.log.count(QString::fromUtf8(c.told)), runs) << log.toStdString();
    EXPECT_EQ(received(server, 0, QStringLiteral("STOR")).size(), runs) << server.events().join('\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("refused the encrypted data connection"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("logging in again"))) << log.toStdString();
    if (c.reply) {
      EXPECT_EQ(p.log.count(QStringLiteral("Resume sends big.bin again once the server has room for it.")), runs)
          << log.toStdString();
      EXPECT_FALSE(log.contains(QStringLiteral("closed the connection"))) << log.toStdString();
      EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("site/big.bin.tavolin-part")));
    } else {
      EXPECT_TRUE(p.log.contains(QStringLiteral(
          "big.bin.tavolin-part stays on the server until Resume or the next publication replaces it.")))
          << log.toStdString();
    }
    EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("site/big.bin")));
  }
}

// The same on vsftpd whose disk fills (its files stop growing at 1 MB): over
// TLS it drops the data connection and answers "451 Failure writing to local
// file."; the publication and Resume each send the file once and name the
// lack of room.
TEST_F(FtpTlsUpload, AFullDiskOnVsftpdIsNamed) {
  FtpTestServer::Options o;
  o.engine = FtpTestServer::Engine::Vsftpd;
  o.fileSizeLimit = 1024 * 1024;
  FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  TSitePublishInfo job;
  job.AddRootFile(file(QStringLiteral("big.bin"), QByteArray(16 * 1024 * 1024, 'b')), QStringLiteral("big.bin"));
  TFTPProfile profile = test::profileFor(server, server.writableFolder());
  auto session = createFtpSession();
  TFtpUpload upload(&job, profile, session.get());
  upload.TimeoutSeconds = 10;
  upload.CaFile = server.certFile();
  QStringList log;
  upload.OnLog = [&log](const QString& l) { log << l; };
  for (int run = 0; run < 2; ++run) EXPECT_EQ(upload.Run(), TFtpUpload::Outcome::Failed);
  const QString text = log.join('\n');
  EXPECT_EQ(log.count(QStringLiteral("The server could not write big.bin (451 Failure writing to local file.): most "
                                     "often its disk is full, or the account's space is used up.")),
            2)
      << text.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Resume sends big.bin again once the server has room for it.")), 2)
      << text.toStdString();
  EXPECT_EQ(log.filter(QStringLiteral("> STOR ")).size(), 2) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("logging in again"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("closed the connection"))) << text.toStdString();
}

}  // namespace
}  // namespace tavolin
