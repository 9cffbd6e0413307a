/*
 * Exercises FtpSession, made by createFtpSession, against test FTP servers: an FtpTestServer child
 * process (plain, TLS, or the vsftpd engine) and the hand-written TableServer below, which answers
 * on its own thread. Each test opens a session with settings from settingsFor and runs requests
 * such as makeDir, changeDir, putFile, list, renameFile and deleteFile. It then checks the outcome
 * three ways: the session's lastError and lastReplyCode, the log lines collected by Logged, and
 * the server's stored files and events. A request needs a successful open first, and after abort
 * every call fails until open succeeds again. IsPlainRemoteName, MaskFtpLogLine and
 * FtpCertificateFromDer are checked on their own, with no server.
 */
#include "platform/FtpSession.h"

#include "common/FtpTestServer.h"
#include "common/TestWaits.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <QElapsedTimer>

#include <cstring>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavolin {
namespace {

using test::FtpTestServer;

// A distinctive password, so a test can search the whole log for it: any hit means the password
// was written out unmasked.
const QString kPassword = QStringLiteral("Zq7-secret-pw");

// Returns the path when the file could be opened, else an empty QString. Most callers ignore the
// result, and QFile's WriteOnly replaces whatever the file held.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(bytes);
  return path;
}

// Plain by default. Every server built here expects kPassword, which settingsFor then copies from
// the server.
FtpTestServer::Options serverOptions(FtpTestServer::Security security = FtpTestServer::Security::Plain) {
  FtpTestServer::Options o;
  o.security = security;
  o.password = kPassword;
  return o;
}

// Loopback address, the server's own port and credentials, and a 10-second timeout. passive=false
// selects active mode, and the parameterised tests pass GetParam() here.
FtpSettings settingsFor(const FtpTestServer& server, bool passive = true) {
  FtpSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = server.port();
  s.userName = server.user();
  s.password = server.password();
  s.passive = passive;
  s.timeoutSeconds = 10;
  return s;
}

// Ends the test at once when the server could not start, printing the reason the server reported.
#define REQUIRE_SERVER(server) \
  ASSERT_TRUE((server).problem().isEmpty()) << "no test FTP server: " << (server).problem().toStdString()

// Collects each line the session logs. attach captures this, so the lines land in this object for
// as long as the handler stays set.
struct Logged {
  QStringList lines;
  void attach(FtpSession& s) {
    s.setLogHandler([this](const QString& l) { lines << l; });
  }
  QString text() const { return lines.join(QLatin1Char('\n')); }
};

// A name containing a separator, "." or ".." is refused. So is a name with CR LF, which would end
// the command line early and start another ("DELE x"). "..." is an ordinary name and passes.
TEST(FtpNames, PlainRemoteNames) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"index.html", true}, {"a b.txt", true}, {"", false},  {".", false},
               {"..", false},        {"a/b", false},   {"a\\b", false}, {"a\r\nDELE x", false},
               {"...", true}};
  for (const auto& c : cases)
    EXPECT_EQ(IsPlainRemoteName(QString::fromUtf8(c.name)), c.ok) << c.name;
}

// Only a command line whose verb is PASS, in any case and with or without an argument, becomes ">
// PASS ****". "> PASSIVE" has a different verb and stays as it is.
TEST(FtpNames, LogLinesHideThePassword) {
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {{"> PASS hunter2", "> PASS ****"},
               {"> pass hunter2", "> PASS ****"},
               {"> PASS", "> PASS ****"},
               // Only the command is hidden: replies keep every letter.
               {"< 530 bad password hunter2", "< 530 bad password hunter2"},
               {"< 226 Transfer complete.", "< 226 Transfer complete."},
               {"> USER bob", "> USER bob"},
               {"> PASSIVE", "> PASSIVE"}};
  for (const auto& c : cases)
    EXPECT_EQ(MaskFtpLogLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.shown))
        << c.line;
}

// The parameter is the passive flag: true runs passive, false active (see the names given at
// instantiation).
class FtpSessionModes : public ::testing::TestWithParam<bool> {};

// Folders, both transfer types and a listing over one login, passive and active.
TEST_P(FtpSessionModes, UploadsOverOneConnection) {
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  const QString local = test::makeTempDir(QStringLiteral("ftplocal"));
  // The explicit length of 17 keeps the embedded NUL and the bytes after it, which a C-string
  // length would cut off.
  const QByteArray binary("GIF89a\r\n\0\x01\xff\r\nend", 17);
  const QByteArray text("line one\r\nline two\r\n");
  writeFile(local + QStringLiteral("pic.gif"), binary);
  writeFile(local + QStringLiteral("page.html"), text);
  // Larger than one piece of the reading, a CR LF across the pieces' border
  // and a lone CR.
  const QByteArray big = QByteArray(64 * 1024 - 1, 'a') + "\r\nb\rc\r\n" + QByteArray(70000, 'd') + "\r\nend";
  // With 65535 'a's, the CR sits at offset 65535 and its LF at 65536, one on each side of a 64 KiB
  // boundary. "b\rc" is the lone CR.
  writeFile(local + QStringLiteral("big.txt"), big);

  auto session = createFtpSession();
  Logged log;
  log.attach(*session);
  // GetParam() picks passive or active data connections for this run.
  ASSERT_TRUE(session->open(settingsFor(server, GetParam()))) << session->lastError().toStdString();
  EXPECT_FALSE(session->isEncrypted());
  EXPECT_TRUE(session->makeDir(QStringLiteral("images")));
  ASSERT_TRUE(session->changeDir(QStringLiteral("images")));
  // currentDir is relative to the login folder: "images" after one changeDir, empty again after
  // changeDirUp.
  EXPECT_EQ(session->currentDir(), QStringLiteral("images"));
  ASSERT_TRUE(session->putFile(local + QStringLiteral("pic.gif"), QStringLiteral("pic.gif"),
                               FtpTransferType::Binary))
      << session->lastError().toStdString();
  ASSERT_TRUE(session->changeDirUp());
  EXPECT_EQ(session->currentDir(), QString());
  ASSERT_TRUE(session->putFile(local + QStringLiteral("page.html"), QStringLiteral("index.html"),
                               FtpTransferType::Ascii))
      << session->lastError().toStdString();
  ASSERT_TRUE(session->putFile(local + QStringLiteral("big.txt"), QStringLiteral("big.txt"),
                               FtpTransferType::Ascii))
      << session->lastError().toStdString();
  QStringList names;
  ASSERT_TRUE(session->list(&names));
  names.sort();
  // list fills bare names in the server's order, so they are sorted before comparing.
  EXPECT_EQ(names, (QStringList{QStringLiteral("big.txt"), QStringLiteral("images"), QStringLiteral("index.html")}));
  session->quit();
  EXPECT_FALSE(session->isOpen());

  EXPECT_EQ(server.fileContent(QStringLiteral("images/pic.gif")), binary);
  // The server stores text-mode uploads with its own line ends: proof of TYPE A.
  EXPECT_EQ(server.fileContent(QStringLiteral("index.html")), QByteArray("line one\nline two\n")) << log.text().toStdString();
  // A doubled CR would survive as one CR before the LF.
  QByteArray bigStored = big;
  // Each CR LF becomes LF and the lone CR in "b\rc" stays. The expected file is therefore 135547
  // bytes minus 3, one per CR LF.
  bigStored.replace("\r\n", "\n");
  // Compared with == inside EXPECT_TRUE, so a failure prints no 135 KB buffers.
  EXPECT_TRUE(server.fileContent(QStringLiteral("big.txt")) == bigStored);
  // Every folder, upload and listing above went over a single control connection.
  EXPECT_EQ(server.events().count(QStringLiteral("connect")), 1) << server.events().join(',').toStdString();

  const QString all = log.text();
  EXPECT_TRUE(all.contains(QStringLiteral("> USER user")));
  EXPECT_TRUE(all.contains(QStringLiteral("> PASS ****")));
  EXPECT_FALSE(all.contains(kPassword));
  EXPECT_TRUE(all.contains(QStringLiteral("not encrypted")));
  EXPECT_TRUE(all.contains(QStringLiteral("> TYPE I")));
  EXPECT_TRUE(all.contains(QStringLiteral("> TYPE A")));
  EXPECT_TRUE(all.contains(QStringLiteral("> MKD images")));
  // Passive mode is logged as EPSV and active mode as EPRT.
  EXPECT_TRUE(all.contains(GetParam() ? QStringLiteral("> EPSV") : QStringLiteral("> EPRT")));
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpSessionModes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

// A server that lists more names than the settings allow is refused, whether
// the names are few and long (stopped while they arrive) or many.
TEST(FtpSession, ListingsLongerThanTheLimitAreRefused) {
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  const struct {
    const char* folder;
    int files;
    int nameLength;
    int limit;
    bool ok;
  } cases[] = {
      {"few", 30, 10, 30, true},
      {"many", 31, 10, 30, false},
      {"long", 40, 250, 5, false},  // 10 KB of names against room for 5
      {"longfew", 5, 250, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString folder = server.root() + QString::fromUtf8(c.folder) + QStringLiteral("/");
    QDir().mkpath(folder);
    QStringList want;
    for (int i = 0; i < c.files; ++i) {
      // Zero-padded to nameLength digits. For example, i=7 with nameLength 10 gives "0000000007",
      // so the names sort like want.
      const QString name = QStringLiteral("%1").arg(i, c.nameLength, 10, QLatin1Char('0'));
      writeFile(folder + name, "x");
      want << name;
    }
    auto session = createFtpSession();
    FtpSettings s = settingsFor(server);
    s.maxListedNames = c.limit;
    ASSERT_TRUE(session->open(s)) << session->lastError().toStdString();
    ASSERT_TRUE(session->changeDir(QString::fromUtf8(c.folder)));
    // The stale entry shows the two outcomes. On success list replaces it (want lacks it); on
    // refusal the list stays untouched.
    QStringList names{QStringLiteral("left from before")};
    EXPECT_EQ(session->list(&names), c.ok) << session->lastError().toStdString();
    if (c.ok) {
      names.sort();
      EXPECT_EQ(names, want);
    } else {
      // The message names the limit from the settings, e.g. "more than 30 names".
      EXPECT_EQ(session->lastError(),
                QStringLiteral("The folder listing holds more than %1 names").arg(c.limit));
      EXPECT_EQ(names, QStringList{QStringLiteral("left from before")});
    }
    session->quit();
  }
}

// An existing folder, a missing local file and the remote name "../x" are each refused. Still only
// one connect is counted, and nothing lands above the server's root.
TEST(FtpSession, RefusalsKeepTheConnection) {
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  QDir().mkpath(server.root() + QStringLiteral("exists"));
  auto session = createFtpSession();
  ASSERT_TRUE(session->open(settingsFor(server)));
  EXPECT_FALSE(session->makeDir(QStringLiteral("exists")));
  EXPECT_FALSE(session->putFile(QStringLiteral("/nonexistent/file"), QStringLiteral("x"),
                                FtpTransferType::Binary));
  EXPECT_FALSE(session->putFile(QStringLiteral("/etc/hostname"), QStringLiteral("../x"),
                                FtpTransferType::Binary));
  EXPECT_TRUE(session->changeDir(QStringLiteral("exists")));
  session->quit();
  EXPECT_EQ(server.events().count(QStringLiteral("connect")), 1);
  EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("../x")));
}

// A refused changeDir keeps the previous folder: the next upload still lands in a/.
TEST(FtpSession, MissingFolderLeavesCurrentFolder) {
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  auto session = createFtpSession();
  ASSERT_TRUE(session->open(settingsFor(server)));
  ASSERT_TRUE(session->makeDir(QStringLiteral("a")));
  ASSERT_TRUE(session->changeDir(QStringLiteral("a")));
  EXPECT_FALSE(session->changeDir(QStringLiteral("missing")));
  EXPECT_FALSE(session->lastError().isEmpty());
  EXPECT_EQ(session->currentDir(), QStringLiteral("a"));
  const QString local = test::makeTempDir();
  writeFile(local + QStringLiteral("f.bin"), "x");
  ASSERT_TRUE(session->putFile(local + QStringLiteral("f.bin"), QStringLiteral("f.bin"),
                               FtpTransferType::Binary));
  EXPECT_EQ(server.fileContent(QStringLiteral("a/f.bin")), QByteArray("x"));
}

// The refused login leaves the session closed, so the later makeDir fails without a server round
// trip being needed. The wrong password never appears, only its mask.
TEST(FtpSession, WrongPasswordFailsCleanly) {
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  auto session = createFtpSession();
  Logged log;
  log.attach(*session);
  FtpSettings s = settingsFor(server);
  s.password = QStringLiteral("wrong-Pw-991");
  EXPECT_FALSE(session->open(s));
  EXPECT_FALSE(session->isOpen());
  EXPECT_FALSE(session->lastError().isEmpty());
  EXPECT_FALSE(log.text().contains(QStringLiteral("wrong-Pw-991")));
  EXPECT_TRUE(log.text().contains(QStringLiteral("> PASS ****")));
  EXPECT_FALSE(session->makeDir(QStringLiteral("x")));
}

// With the user name and password both empty, the session logs in as "anonymous". The server here
// accepts that user with the address libcurl sends by default.
TEST(FtpSession, EmptyUserNameLogsInAnonymously) {
  FtpTestServer::Options o;
  o.user = QStringLiteral("anonymous");
  o.password = QStringLiteral("ftp@example.com");  // what anonymous logins send
  FtpTestServer server(o);
  REQUIRE_SERVER(server);
  auto session = createFtpSession();
  Logged log;
  log.attach(*session);
  FtpSettings s = settingsFor(server);
  s.userName.clear();
  s.password.clear();
  ASSERT_TRUE(session->open(s)) << session->lastError().toStdString() << log.text().toStdString();
  EXPECT_TRUE(log.text().contains(QStringLiteral("> USER anonymous")));
  EXPECT_TRUE(session->makeDir(QStringLiteral("in")));
  session->quit();
  EXPECT_TRUE(QFileInfo(server.root() + QStringLiteral("in")).isDir());
}

// Binding to port 0 makes the system pick a free port; closing the socket leaves nothing listening
// there.
TEST(FtpSession, NoServerFailsCleanly) {
  // A port that was free a moment ago: nothing listens there.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ::close(fd);
  const int port = ntohs(addr.sin_port);
  auto session = createFtpSession();
  FtpSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = port;
  s.timeoutSeconds = 5;
  EXPECT_FALSE(session->open(s));
  EXPECT_FALSE(session->lastError().isEmpty());
  // A host holding '/' and '@' makes open fail as well.
  s.host = QStringLiteral("evil/host@x");
  EXPECT_FALSE(session->open(s));
}

// The progress handler aborts at the first report with bytes sent, so the 8 MiB upload stops
// partway.
TEST(FtpSession, AbortEndsTheUploadAndAllowsANewStart) {
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  const QString local = test::makeTempDir();
  writeFile(local + QStringLiteral("big.bin"), QByteArray(8 * 1024 * 1024, 'z'));
  writeFile(local + QStringLiteral("small.bin"), "ok");
  auto session = createFtpSession();
  ASSERT_TRUE(session->open(settingsFor(server)));
  FtpSession* raw = session.get();
  qint64 lastSent = -1;
  session->setProgressHandler([&](qint64 sent, qint64 total) {
    lastSent = sent;
    if (sent > 0) raw->abort();
  });
  EXPECT_FALSE(session->putFile(local + QStringLiteral("big.bin"), QStringLiteral("big.bin"),
                                FtpTransferType::Binary));
  EXPECT_TRUE(session->wasAborted());
  // Abort closes the session: the next putFile fails until open is called again.
  EXPECT_FALSE(session->isOpen());
  EXPECT_GT(lastSent, 0);
  EXPECT_LT(lastSent, 8 * 1024 * 1024);
  EXPECT_FALSE(session->putFile(local + QStringLiteral("small.bin"), QStringLiteral("s"),
                                FtpTransferType::Binary));

  // Cleared first, or the handler would abort the next upload too.
  session->setProgressHandler({});
  ASSERT_TRUE(session->open(settingsFor(server)));
  // A successful open resets wasAborted.
  EXPECT_FALSE(session->wasAborted());
  EXPECT_TRUE(session->putFile(local + QStringLiteral("small.bin"), QStringLiteral("small.bin"),
                               FtpTransferType::Binary));
  EXPECT_EQ(server.fileContent(QStringLiteral("small.bin")), QByteArray("ok"));
}

// A server that stops answering: Stop returns at once (not even waiting for
// the reply to the goodbye), and without Stop the time-out ends the request.
TEST(FtpSession, HangingServerIsLeftByStopOrTimeout) {
  const struct {
    bool stop;
    int timeoutSeconds;
    int maxMs;  // from the stop, or from the request
  } cases[] = {{true, 30, 2000}, {false, 1, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop ? "stop" : "timeout");
    FtpTestServer server(serverOptions());
    REQUIRE_SERVER(server);
    const QString local = test::makeTempDir();
    writeFile(local + QStringLiteral("a.bin"), "abc");
    auto session = createFtpSession();
    FtpSettings s = settingsFor(server);
    s.timeoutSeconds = c.timeoutSeconds;
    ASSERT_TRUE(session->open(s));
    const pid_t pid = pid_t(server.processId());
    ASSERT_GT(pid, 0);
    // SIGSTOP freezes the server process, so requests reach its socket but no answer ever comes.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    FtpSession* raw = session.get();
    // putFile blocks, so it runs on another thread while this one calls abort.
    auto put = std::async(std::launch::async, [&] {
      return raw->putFile(local + QStringLiteral("a.bin"), QStringLiteral("a.bin"), FtpTransferType::Binary);
    });
    // The request is out and waits for its answer.
    EXPECT_EQ(put.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    if (c.stop) {
      clock.restart();
      session->abort();
    }
    const bool returned = put.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(returned);
    EXPECT_FALSE(put.get());
    EXPECT_LT(clock.elapsed(), c.maxMs);
    EXPECT_EQ(session->wasAborted(), c.stop);
    if (!c.stop) {
      EXPECT_EQ(session->lastError().toStdString(), "The server did not answer for 1 second while a.bin was being sent.");
      // No answer came before the timeout, so there is no reply code to report.
      EXPECT_EQ(session->lastReplyCode(), 0);
    }
  }
}

// What went wrong is said in words (the server's answer added where it gave
// one), and a refusal names its code and leaves the session usable.
TEST(FtpSessionWords, FailuresAreToldInWords) {
  enum class Act { Open, Put, Cd };
  const struct {
    const char* name;
    Act act;
    const char* answerKey;  // the server answers this command so
    const char* answer;
    qint64 stopAfterBytes;  // the server stops during the upload
    const char* words;      // %1: the port
    int code;
  } cases[] = {
      {"nothing listens", Act::Open, nullptr, nullptr, 0,
       "The server refused the connection: nothing answers on 127.0.0.1 port %1.", 0},
      {"wrong password", Act::Open, nullptr, nullptr, 0,
       "The server refused the login (530 Authentication failed.): check the user name and the password.", 0},
      {"server stopped mid-file", Act::Put, nullptr, nullptr, 1,
       "The server closed the connection while big.bin was being sent.", 0},
      {"server closing", Act::Put, "STOR big.bin", "421 Service not available, closing control connection.", 0,
       "The server closed the connection while big.bin was being sent (421 Service not available, closing control "
       "connection.).",
       0},
      {"disk full", Act::Put, "STOR big.bin", "552 Disk full.", 0,
       "The server has no room for big.bin: the account's space (its quota) is used up, or its disk is full (552 "
       "Disk full.).",
       552},
      {"no permission", Act::Put, "STOR big.bin", "550 Not enough privileges.", 0,
       "The server refused to store big.bin (550 Not enough privileges.): the account may not write there, or the "
       "server does not allow the name.",
       550},
      {"missing folder", Act::Cd, nullptr, nullptr, 0,
       "The server refused to open the folder missing (550 No such file or directory.).", 550},
  };
  const QString local = test::makeTempDir();
  writeFile(local + QStringLiteral("big.bin"), QByteArray(2 * 1024 * 1024, 'b'));
  writeFile(local + QStringLiteral("small.bin"), "s");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtpTestServer::Options o = serverOptions();
    if (c.answerKey) o.answers.insert(QString::fromUtf8(c.answerKey), QString::fromUtf8(c.answer));
    o.stopAfterBytes = c.stopAfterBytes;
    FtpTestServer server(o);
    REQUIRE_SERVER(server);
    FtpSettings s = settingsFor(server);
    const QString name = QString::fromUtf8(c.name);
    // Points this case at a port nobody listens on, so the expected "%1" is that port.
    if (name == QLatin1String("nothing listens")) s.port = test::freeLoopbackPort();
    if (name == QLatin1String("wrong password")) s.password = QStringLiteral("wrong-Pw-5");
    auto session = createFtpSession();
    Logged log;
    log.attach(*session);
    bool ok = session->open(s);
    if (c.act != Act::Open) {
      ASSERT_TRUE(ok) << session->lastError().toStdString();
      ok = c.act == Act::Put ? session->putFile(local + QStringLiteral("big.bin"), QStringLiteral("big.bin"),
                                                FtpTransferType::Binary)
                             : session->changeDir(QStringLiteral("missing"));
    }
    EXPECT_FALSE(ok);
    QString words = QString::fromUtf8(c.words);
    // Fills in the port the settings used, the one the refused connection named.
    words.replace(QStringLiteral("%1"), QString::number(s.port));
    EXPECT_EQ(session->lastError().toStdString(), words.toStdString()) << log.text().toStdString();
    EXPECT_EQ(session->lastReplyCode(), c.code);
    // A case with a reply code is a refusal of one request. The same session then uploads
    // small.bin, and the code returns to 0 on success.
    if (c.code != 0) {
      // A refusal leaves the session usable.
      EXPECT_TRUE(session->putFile(local + QStringLiteral("small.bin"), QStringLiteral("small.bin"),
                                   FtpTransferType::Binary))
          << session->lastError().toStdString();
      EXPECT_EQ(session->lastReplyCode(), 0);
      EXPECT_EQ(server.fileContent(QStringLiteral("small.bin")), QByteArray("s"));
    }
  }
}

// Renaming replaces the file at the new name; deleting removes one; both
// refused say so with the server's code and the session goes on.
TEST(FtpSession, RenameAndDelete) {
  // The upload goes to a .part name first; the rename then replaces the live page.html.
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  writeFile(server.root() + QStringLiteral("page.html"), "old");
  const QString local = test::makeTempDir();
  writeFile(local + QStringLiteral("new.html"), "new");
  auto session = createFtpSession();
  ASSERT_TRUE(session->open(settingsFor(server)));
  ASSERT_TRUE(session->putFile(local + QStringLiteral("new.html"), QStringLiteral("page.html.part"),
                               FtpTransferType::Binary));
  EXPECT_TRUE(session->renameFile(QStringLiteral("page.html.part"), QStringLiteral("page.html")))
      << session->lastError().toStdString();
  EXPECT_EQ(server.fileContent(QStringLiteral("page.html")), QByteArray("new"));
  EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("page.html.part")));

  const struct {
    const char* name;
    std::function<bool()> call;
    const char* words;
    int code;
  } refusals[] = {
      {"rename a missing file", [&] { return session->renameFile(QStringLiteral("gone"), QStringLiteral("x")); },
       "The server refused to rename gone to x (550 No such file or directory.).", 550},
      {"delete a missing file", [&] { return session->deleteFile(QStringLiteral("gone")); },
       "The server refused to delete gone (550 No such file or directory.).", 550},
      {"rename into a folder", [&] { return session->renameFile(QStringLiteral("page.html"), QStringLiteral("a/b")); },
       "Invalid file name: a/b", 0},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(r.call());
    EXPECT_EQ(session->lastError().toStdString(), r.words);
    EXPECT_EQ(session->lastReplyCode(), r.code);
  }
  EXPECT_TRUE(session->deleteFile(QStringLiteral("page.html"))) << session->lastError().toStdString();
  EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("page.html")));
  session->quit();
  // The refusals did not cost the connection: one connect for the whole test.
  EXPECT_EQ(server.events().count(QStringLiteral("connect")), 1);
}

// A server that answers each command from a table, on 127.0.0.1, for one
// control connection; `extra` follows the answer to CWD.
class TableServer {
 public:
  explicit TableServer(QByteArray extra) : extra_(std::move(extra)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // shutdown wakes an accept that never got a client, so join returns. sent_ is copied into
  // lastSent only after the thread ended, so no line is missing.
  ~TableServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
    lastSent = sent_;
  }
  int port() const { return port_; }
  // Every line the last server sent, once it has gone.
  static inline QSet<QString> lastSent;

 private:
  // Records each non-empty line trimmed (the CR dropped) before sending. MSG_NOSIGNAL keeps a
  // closed peer from raising SIGPIPE.
  void say(int fd, const QByteArray& text) {
    for (const QByteArray& line : text.split('\n'))
      if (!line.isEmpty()) sent_.insert(QString::fromUtf8(line).trimmed());
    ::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL);
  }
  // Reads until the client closes or an error occurs, and answers each complete line by its first
  // word. Anything not in the table gets 500, so TYPE, EPSV and STOR fail here.
  void serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    say(fd, "220 ready\r\n");
    QByteArray pending;
    char buf[1024];
    for (;;) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      pending.append(buf, n);
      qsizetype nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        // Upper-cased, so "cwd" and "CWD" get the same answer.
        const QByteArray verb = pending.left(nl).trimmed().split(' ').value(0).toUpper();
        pending.remove(0, nl + 1);
        if (verb == "USER") say(fd, "331 password please\r\n");
        else if (verb == "PASS") say(fd, "230 logged in\r\n");
        else if (verb == "PWD") say(fd, "257 \"/\"\r\n");
        else if (verb == "CWD") say(fd, "250 folder changed\r\n" + extra_);
        else if (verb == "MKD") say(fd, "257 folder made\r\n");
        else if (verb == "NOOP") say(fd, "200 still here\r\n");
        else if (verb == "QUIT") say(fd, "221 bye\r\n");
        else say(fd, "500 not here\r\n");
      }
    }
    ::close(fd);
  }

  // Sent straight after the CWD answer: lines the client never asked for.
  QByteArray extra_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  QSet<QString> sent_;
};

// Lines a server sends beyond its answer wait in libcurl's reply cache until
// the next request: they are read from memory the session still owns, so the
// log shows only lines the server sent, and the session carries on.
TEST(FtpSession, LinesBeyondAnAnswerAreReadSafely) {
  const QString local = test::makeTempDir(QStringLiteral("ftplocal")) + QStringLiteral("page.html");
  writeFile(local, "<p>page</p>");
  // Two kinds of surplus: a second 250 line, and a junk line followed by a 250 line.
  for (const QByteArray& extra : {QByteArray("250 and one more\r\n"), QByteArray("junk\r\n250 again\r\n")}) {
    SCOPED_TRACE(extra.constData());
    Logged log;
    auto server = std::make_unique<TableServer>(extra);
    ASSERT_GT(server->port(), 0);
    {
      auto session = createFtpSession();
      log.attach(*session);
      FtpSettings s;
      s.host = QStringLiteral("127.0.0.1");
      s.port = server->port();
      s.userName = QStringLiteral("user");
      s.password = kPassword;
      s.timeoutSeconds = 2;
      ASSERT_TRUE(session->open(s)) << log.text().toStdString();
      EXPECT_TRUE(session->changeDir(QStringLiteral("www"))) << log.text().toStdString();
      // The program's own work between two requests takes freed memory of
      // the request's size and fills it.
      std::vector<std::unique_ptr<char[]>> work;
      for (int i = 0; i < 8; ++i) {
        work.emplace_back(new char[16385]);
        std::memset(work.back().get(), 'Z', 16385);
      }
      (void)session->makeDir(QStringLiteral("images"));
      // Freeing the blocks between requests lets the next allocations reuse that memory.
      work.clear();
      (void)session->changeDir(QStringLiteral("images"));
      // An upload and a listing after lines beyond an answer.
      for (int i = 0; i < 2; ++i) {
        (void)session->changeDir(QStringLiteral("x"));
        for (int j = 0; j < 8; ++j) {
          work.emplace_back(new char[16385]);
          std::memset(work.back().get(), 'Z', 16385);
        }
        if (i == 0)
          (void)session->putFile(local, QStringLiteral("page.html"), FtpTransferType::Binary);
        else
          (void)session->list(nullptr);
        work.clear();
      }
      session->quit();
    }
    server.reset();  // its thread has ended: what it sent is complete
    const QSet<QString> sent = TableServer::lastSent;
    // Every reply line in the log, trimmed, must be one the server actually sent.
    for (const QString& line : log.lines) {
      if (line.startsWith(QLatin1String("< "))) {
        EXPECT_TRUE(sent.contains(line.mid(2).trimmed())) << line.left(200).toStdString();
      }
    }
  }
}

// An abort before any request makes the next one fail, and the server never sees MKD.
TEST(FtpSession, AbortBeforeACallFailsIt) {
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  auto session = createFtpSession();
  ASSERT_TRUE(session->open(settingsFor(server)));
  session->abort();
  EXPECT_FALSE(session->makeDir(QStringLiteral("never")));
  EXPECT_TRUE(session->wasAborted());
  EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("never")));
}

// The server's passive reply names another address. The log holds it in the reply's comma form,
// yet the file arrives, so the data connection went to the control connection's address.
TEST(FtpSession, PassiveUsesOnlyTheServersAddress) {
  FtpTestServer::Options o = serverOptions();
  o.pasvNamesOtherAddress = true;
  FtpTestServer server(o);
  REQUIRE_SERVER(server);
  const QString local = test::makeTempDir();
  writeFile(local + QStringLiteral("a.txt"), "abc");
  auto session = createFtpSession();
  Logged log;
  log.attach(*session);
  ASSERT_TRUE(session->open(settingsFor(server, true)));
  ASSERT_TRUE(session->putFile(local + QStringLiteral("a.txt"), QStringLiteral("a.txt"),
                               FtpTransferType::Binary))
      << session->lastError().toStdString();
  EXPECT_TRUE(log.text().contains(QStringLiteral("127,0,0,2")));  // the reply named it
  EXPECT_EQ(server.fileContent(QStringLiteral("a.txt")), QByteArray("abc"));
}

// Encryption is required but the server offers none: open fails with no PASS line logged at all,
// masked or not.
TEST(FtpSession, RequiredEncryptionRefusesAPlainServer) {
  FtpTestServer server(serverOptions());
  REQUIRE_SERVER(server);
  auto session = createFtpSession();
  Logged log;
  log.attach(*session);
  FtpSettings s = settingsFor(server);
  s.requireEncryption = true;
  EXPECT_FALSE(session->open(s));
  EXPECT_TRUE(session->lastError().contains(QStringLiteral("does not offer encryption")));
  EXPECT_FALSE(log.text().contains(QStringLiteral("> PASS")));  // never sent in the clear
  EXPECT_FALSE(log.text().contains(kPassword));
}

// The login, password and commands go over TLS. (Files over TLS are tested
// against vsftpd below.)
TEST(FtpSessionTls, EncryptsWhenTheServerOffersIt) {
  FtpTestServer server(serverOptions(FtpTestServer::Security::Tls));
  REQUIRE_SERVER(server);
  // Runs once with encryption optional and once with it required. caFile makes the server's own
  // certificate trusted.
  for (const bool require : {false, true}) {
    auto session = createFtpSession();
    Logged log;
    log.attach(*session);
    FtpSettings s = settingsFor(server);
    s.requireEncryption = require;
    s.caFile = server.certFile();
    ASSERT_TRUE(session->open(s)) << session->lastError().toStdString() << log.text().toStdString();
    EXPECT_TRUE(session->isEncrypted());
    const QString all = log.text();
    EXPECT_TRUE(all.contains(QStringLiteral("> AUTH TLS")));
    EXPECT_TRUE(all.contains(QStringLiteral("is encrypted")));
    EXPECT_FALSE(all.contains(QStringLiteral("not encrypted")));
    // The 234 answer to AUTH TLS comes before USER, so the login went over TLS.
    EXPECT_LT(all.indexOf(QStringLiteral("< 234")), all.indexOf(QStringLiteral("> USER")));
    EXPECT_FALSE(all.contains(kPassword));
    // A different folder per round, so the second makeDir does not meet an existing folder.
    const QString folder = require ? QStringLiteral("b") : QStringLiteral("a");
    EXPECT_TRUE(session->makeDir(folder));
    EXPECT_TRUE(session->changeDir(folder));
    session->quit();
    EXPECT_TRUE(QFileInfo(server.root() + folder).isDir());
  }
}

// Files over TLS: this server refuses a login or a data connection that is
// not encrypted, so arriving files prove both were.
class FtpSessionTlsFiles : public ::testing::TestWithParam<bool> {};

TEST_P(FtpSessionTlsFiles, UploadsOverEncryptedDataConnections) {
  FtpTestServer::Options o = serverOptions(FtpTestServer::Security::Tls);
  o.engine = FtpTestServer::Engine::Vsftpd;
  FtpTestServer server(o);
  REQUIRE_SERVER(server);
  const QString local = test::makeTempDir(QStringLiteral("ftplocal"));
  const QByteArray binary("GIF89a\r\n\0\x01\xff\r\nend", 17);
  writeFile(local + QStringLiteral("pic.gif"), binary);
  // Ends on a lone CR, with no LF after it.
  const QByteArray text("one\r\ntwo\r\nlone CR at the end\r");
  writeFile(local + QStringLiteral("page.html"), text);

  auto session = createFtpSession();
  Logged log;
  log.attach(*session);
  FtpSettings s = settingsFor(server, GetParam());
  s.requireEncryption = true;
  s.caFile = server.certFile();
  ASSERT_TRUE(session->open(s)) << session->lastError().toStdString() << log.text().toStdString();
  EXPECT_TRUE(session->isEncrypted());
  ASSERT_TRUE(session->changeDir(server.writableFolder()));
  EXPECT_TRUE(session->makeDir(QStringLiteral("images")));
  ASSERT_TRUE(session->changeDir(QStringLiteral("images")));
  ASSERT_TRUE(session->putFile(local + QStringLiteral("pic.gif"), QStringLiteral("pic.gif"),
                               FtpTransferType::Binary))
      << session->lastError().toStdString() << log.text().toStdString();
  ASSERT_TRUE(session->changeDirUp());
  ASSERT_TRUE(session->putFile(local + QStringLiteral("page.html"), QStringLiteral("index.html"),
                               FtpTransferType::Ascii))
      << session->lastError().toStdString() << log.text().toStdString();
  QStringList names;
  ASSERT_TRUE(session->list(&names)) << session->lastError().toStdString() << log.text().toStdString();
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("images"), QStringLiteral("index.html")}));
  session->quit();

  EXPECT_EQ(server.fileContent(QStringLiteral("images/pic.gif")), binary);
  // This server stores text uploads as they came: one CR per line end, so
  // the file arrives unchanged.
  EXPECT_EQ(server.fileContent(QStringLiteral("index.html")), text);
  const QString all = log.text();
  EXPECT_TRUE(all.contains(QStringLiteral("> PROT P")));
  EXPECT_TRUE(all.contains(QStringLiteral("> PASS ****")));
  EXPECT_FALSE(all.contains(kPassword));
  EXPECT_TRUE(all.contains(QStringLiteral("> TYPE A")));
  // Passive either when asked for, or when this libcurl cannot encrypt active data connections. In
  // that second case the log says "passive mode".
  const bool passive = GetParam() || FtpActiveTlsUnsupported();
  EXPECT_EQ(all.contains(QStringLiteral("> EPSV")), passive);
  EXPECT_EQ(all.contains(QStringLiteral("> EPRT")), !passive);
  EXPECT_EQ(all.contains(QStringLiteral("passive mode")), !GetParam() && FtpActiveTlsUnsupported());
}

// vsftpd's default wants every data connection to resume the control
// connection's TLS session; with TLS 1.3 this libcurl does not always offer
// one it accepts. The session then logs in again and sends the file again.
TEST(FtpSessionTlsReuse, FilesInARowReachAServerThatWantsSessionsResumed) {
  FtpTestServer::Options o = serverOptions(FtpTestServer::Security::Tls);
  o.engine = FtpTestServer::Engine::Vsftpd;
  o.requireTlsReuse = true;
  FtpTestServer server(o);
  REQUIRE_SERVER(server);
  const QString local = test::makeTempDir(QStringLiteral("ftplocal"));
  writeFile(local + QStringLiteral("a.gif"), "GIF89a-pixels");
  writeFile(local + QStringLiteral("p.html"), "<p>x</p>\r\n");
  auto session = createFtpSession();
  Logged log;
  log.attach(*session);
  FtpSettings s = settingsFor(server);
  s.requireEncryption = true;
  s.caFile = server.certFile();
  ASSERT_TRUE(session->open(s)) << session->lastError().toStdString();
  ASSERT_TRUE(session->changeDir(server.writableFolder()));
  ASSERT_TRUE(session->makeDir(QStringLiteral("img")));
  ASSERT_TRUE(session->changeDir(QStringLiteral("img")));
  QStringList sent;
  for (int i = 0; i < 6; ++i) {
    // Every third file (i=2 and i=5) goes as text, so the two transfer types alternate between
    // data connections.
    const bool text = i % 3 == 2;
    const QString name = QStringLiteral("f%1").arg(i) + (text ? QStringLiteral(".html") : QStringLiteral(".gif"));
    ASSERT_TRUE(session->putFile(local + (text ? QStringLiteral("p.html") : QStringLiteral("a.gif")), name,
                                 text ? FtpTransferType::Ascii : FtpTransferType::Binary))
        << name.toStdString() << ": " << session->lastError().toStdString() << log.text().toStdString();
    sent << name;
  }
  // Logging in again kept the folder.
  EXPECT_EQ(session->currentDir(), QStringLiteral("pub/img"));
  session->quit();
  for (const QString& name : sent)
    EXPECT_EQ(server.fileContent(QStringLiteral("img/") + name),
              name.endsWith(QLatin1String(".html")) ? QByteArray("<p>x</p>\r\n") : QByteArray("GIF89a-pixels"))
        << name.toStdString();
  EXPECT_FALSE(log.text().contains(kPassword));
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpSessionTlsFiles, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST(FtpSessionTlsChecks, UntrustedCertificateIsRefused) {
  FtpTestServer server(serverOptions(FtpTestServer::Security::Tls));
  REQUIRE_SERVER(server);
  auto session = createFtpSession();
  Logged log;
  log.attach(*session);
  // No caFile is given, so the self-signed certificate fails the check before any password is
  // sent.
  EXPECT_FALSE(session->open(settingsFor(server)));  // self-signed, not trusted
  EXPECT_FALSE(session->isOpen());
  EXPECT_FALSE(log.text().contains(QStringLiteral("> PASS")));
}

// A certificate as the dialog shows it, read from the bytes a server sends:
// its names, dates and fingerprint as openssl tells them; bytes that are not
// one certificate (cut short, or nothing like one) give nothing.
TEST(FtpCertificateBytes, ReadAsOpensslReadsThem) {
  const QString dir = test::makeTempDir(QStringLiteral("cert"));
  const QString der = dir + QStringLiteral("cert.der");
  QProcess make;
  // A 30-day self-signed EC certificate whose subject holds a non-ASCII letter, angle brackets and
  // an escaped comma.
  make.start(QStringLiteral("openssl"),
             {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "30",
              "-utf8", "-subj", QStringLiteral("/CN=nas.local/O=Caf\u00E9 <NAS> \\, Ltd/C=DE"), "-keyout",
              dir + "key.pem", "-outform", "DER", "-out", der});
  ASSERT_TRUE(make.waitForFinished(test::kReadyWaitMs) && make.exitCode() == 0) << make.readAllStandardError().constData();
  QProcess print;
  // RFC2253 order with -esc_msb turned off, so the subject prints with the UTF-8 letter unescaped
  // and CN last.
  print.start(QStringLiteral("openssl"), {"x509", "-inform", "DER", "-in", der, "-noout", "-fingerprint", "-sha256",
                                          "-subject", "-nameopt", "RFC2253,-esc_msb"});
  ASSERT_TRUE(print.waitForFinished(test::kReadyWaitMs));
  const QStringList lines = QString::fromUtf8(print.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  const QString printed = lines.at(0).trimmed();
  const QString subject = lines.at(1).trimmed().mid(QStringLiteral("subject=").size());
  QFile f(der);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();

  const FtpCertificate c = FtpCertificateFromDer(bytes);
  // The value after '=' in openssl's fingerprint line, upper-cased.
  EXPECT_EQ(c.sha256, printed.mid(printed.indexOf(QLatin1Char('=')) + 1).toUpper());
  EXPECT_EQ(c.subject, subject);
  EXPECT_TRUE(c.subject.contains(QStringLiteral("Caf\u00E9"))) << c.subject.toStdString();
  EXPECT_TRUE(c.subject.endsWith(QStringLiteral("CN=nas.local"))) << c.subject.toStdString();
  // Self-signed, so the issuer reads the same as the subject.
  EXPECT_EQ(c.issuer, c.subject);
  // -days 30 gives exactly 30 days between the two dates.
  EXPECT_EQ(c.notBefore.daysTo(c.notAfter), 30);
  EXPECT_EQ(c.notBefore.timeSpec(), Qt::UTC);
  // notBefore is when the certificate was made, so it lies within an hour of now.
  EXPECT_LE(qAbs(c.notBefore.secsTo(QDateTime::currentDateTimeUtc())), 3600);
  EXPECT_TRUE(c.problem.isEmpty());

  // Four inputs that are not one whole certificate: empty bytes, the first half of the real one,
  // plain text, and four bytes too few to be one.
  for (const QByteArray& wrong : {QByteArray(), bytes.left(bytes.size() / 2), QByteArray("not a certificate"),
                                  QByteArray(1, '\x30') + QByteArray(3, '\xFF')}) {
    const FtpCertificate none = FtpCertificateFromDer(wrong);
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.subject.isEmpty());
  }
}

}  // namespace
}  // namespace tavolin
