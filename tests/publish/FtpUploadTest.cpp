#include "publish/cwFtpUpload.h"

#include "common/FtpTestServer.h"
#include "common/TestEnv.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FtpSession.h"
#include "publish/cwPublishInfo.h"

#include <gtest/gtest.h>

#include <QFile>

namespace tavolin {
namespace {

// Records what the upload asks of the server; can refuse chosen calls.
class FakeSession : public FtpSession {
 public:
  QStringList calls;
  QString refuse;                          // a call text that fails
  std::function<void(const QString&)> onPut;  // runs inside a put
  bool aborted = false, open_ = false;
  QString dir;

  void setLogHandler(LogHandler h) override { log = std::move(h); }
  void setProgressHandler(ProgressHandler h) override { progress = std::move(h); }
  bool open(const FtpSettings& s) override {
    aborted = false;
    dir.clear();
    calls << QStringLiteral("open %1:%2 %3 %4").arg(s.host).arg(s.port).arg(s.userName,
                                                                            s.passive ? "passive" : "active");
    if (log) log(QStringLiteral("> PASS ") + s.password);
    return open_ = answer(calls.last());
  }
  bool isOpen() const override { return open_; }
  bool isEncrypted() const override { return false; }
  bool changeDir(const QString& path) override {
    calls << QStringLiteral("cd ") + path;
    return check(calls.last());
  }
  bool changeDirUp() override {
    calls << QStringLiteral("up");
    return check(calls.last());
  }
  QString currentDir() const override { return dir; }
  bool makeDir(const QString& name) override {
    calls << QStringLiteral("mkd ") + name;
    return check(calls.last());
  }
  bool putFile(const QString& local, const QString& remote, FtpTransferType type) override {
    calls << QStringLiteral("put %1 %2").arg(remote, type == FtpTransferType::Ascii ? "A" : "I");
    if (onPut) onPut(remote);
    if (progress) progress(1, 2);
    return check(calls.last());
  }
  bool putOpenFile(int, const QString& shown, const QString& remote, FtpTransferType type) override {
    return putFile(shown, remote, type);
  }
  bool list(QStringList*) override { return true; }
  void quit() override {
    calls << QStringLiteral("quit");
    open_ = false;
  }
  void abort() override { aborted = true; }
  bool wasAborted() const override { return aborted; }
  QString lastError() const override { return QStringLiteral("refused"); }

 private:
  bool answer(const QString& call) { return call != refuse; }
  bool check(const QString& call) {
    if (aborted || !open_) return false;
    return answer(call);
  }
  LogHandler log;
  ProgressHandler progress;
};

class FtpUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFolder = test::dataPath();
    FreeTransferModeList();
    local_ = test::makeTempDir(QStringLiteral("upload"));
    profile_.Name = QStringLiteral("p");
    profile_.Host = QStringLiteral("FTP://host.example");
    profile_.Port = 2121;
    profile_.UserName = QStringLiteral("u");
    profile_.Password = QStringLiteral("pw-Secret");
    profile_.RemoteFolder = QStringLiteral("www");
    profile_.Passive = true;
  }
  QString file(const QString& name, const QByteArray& content = "x") {
    QFile f(local_ + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return local_ + name;
  }
  void addRoot(const QString& name) { job_.AddRootFile(file(name), name); }
  void addPicture(const QString& name) { job_.Add(TPublishList::Pictures, file(name), name); }
  void addLink(const QString& name) { job_.Add(TPublishList::Links, file(name), name); }

  struct Run {
    TFtpUpload::Outcome outcome;
    QStringList log;
    QList<int> steps;
  };
  Run run(TFtpUpload& upload) {
    Run r;
    upload.OnLog = [&r](const QString& l) { r.log << l; };
    upload.OnStep = [&r](int step, int) { r.steps << step; };
    r.outcome = upload.Run();
    return r;
  }

  QString local_;
  TFTPProfile profile_;
  TSitePublishInfo job_;
  FakeSession session_;
};

TEST_F(FtpUpload, StepCountMatchesTheStepsTaken) {
  const struct {
    int pages, pictures, links, steps;
  } cases[] = {{3, 0, 0, 7}, {3, 2, 1, 14}, {1, 2, 0, 9}, {2, 0, 3, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << "/" << c.pictures << "/" << c.links);
    job_.Clear();
    for (int i = 0; i < c.pages; ++i) addRoot(QStringLiteral("p%1.html").arg(i));
    for (int i = 0; i < c.pictures; ++i) addPicture(QStringLiteral("i%1.gif").arg(i));
    for (int i = 0; i < c.links; ++i) addLink(QStringLiteral("l%1.zip").arg(i));
    TFtpUpload upload(&job_, profile_, &session_);
    EXPECT_EQ(upload.StepCount(), c.steps);
    const Run r = run(upload);
    EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Completed);
    ASSERT_FALSE(r.steps.isEmpty());
    EXPECT_EQ(r.steps.last(), c.steps);
    EXPECT_EQ(r.steps.size(), c.steps);
    EXPECT_TRUE(upload.Succeeded());
  }
}

TEST_F(FtpUpload, PhasesInOrderWithSubfoldersAndTypes) {
  addRoot(QStringLiteral("index.html"));
  addRoot(QStringLiteral("default.css"));
  addPicture(QStringLiteral("a.gif"));
  addPicture(QStringLiteral("notes.txt"));
  addPicture(QStringLiteral("b.jpg"));
  addLink(QStringLiteral("doc.pdf"));
  TFtpUpload upload(&job_, profile_, &session_);
  const Run r = run(upload);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Completed);
  EXPECT_EQ(session_.calls,
            (QStringList{"open host.example:2121 u passive", "cd www", "put index.html A",
                         "put default.css A", "mkd images", "cd images", "put a.gif I",
                         "put notes.txt A", "put b.jpg I", "up", "mkd files", "cd files",
                         "put doc.pdf I", "quit"}));
  EXPECT_EQ(r.log.first(), QStringLiteral("Preparing to Connect ..."));
  EXPECT_EQ(r.log.last(), QStringLiteral("Publishing Completed ! "));
  EXPECT_TRUE(r.log.contains(QStringLiteral("> PASS *******")));
  EXPECT_FALSE(r.log.join('\n').contains(QStringLiteral("pw-Secret")));
}

TEST_F(FtpUpload, EmptySubfoldersAndRemoteFolder) {
  profile_.RemoteFolder.clear();
  job_.PictureSubFolder.clear();
  addRoot(QStringLiteral("index.html"));
  addPicture(QStringLiteral("a.gif"));
  addLink(QStringLiteral("z.zip"));
  TFtpUpload upload(&job_, profile_, &session_);
  EXPECT_EQ(run(upload).outcome, TFtpUpload::Outcome::Completed);
  EXPECT_EQ(session_.calls, (QStringList{"open host.example:2121 u passive", "put index.html A",
                                         "put a.gif I", "mkd files", "cd files", "put z.zip I", "quit"}));
}

// A remote folder named like the picture subfolder is still the remote folder:
// the linked files must not climb out of it.
TEST_F(FtpUpload, RemoteFolderNamedLikeThePictureFolder) {
  const struct {
    bool pictures;
    QStringList calls;
  } cases[] = {
      {false, {"open host.example:2121 u passive", "cd images", "put index.html A", "mkd files",
               "cd files", "put z.zip I", "quit"}},
      {true, {"open host.example:2121 u passive", "cd images", "put index.html A", "mkd images",
              "cd images", "put a.gif I", "up", "mkd files", "cd files", "put z.zip I", "quit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictures);
    job_.Clear();
    FakeSession session;
    profile_.RemoteFolder = QStringLiteral("images");
    addRoot(QStringLiteral("index.html"));
    if (c.pictures) addPicture(QStringLiteral("a.gif"));
    addLink(QStringLiteral("z.zip"));
    TFtpUpload upload(&job_, profile_, &session);
    EXPECT_EQ(run(upload).outcome, TFtpUpload::Outcome::Completed);
    EXPECT_EQ(session.calls, c.calls);
  }
}

TEST_F(FtpUpload, NothingToPublishNeverConnects) {
  TFtpUpload upload(&job_, profile_, &session_);
  const Run r = run(upload);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::NothingToPublish);
  EXPECT_TRUE(session_.calls.isEmpty());
  EXPECT_EQ(r.log, (QStringList{QString(), "No File Need Publish ! ", "Publishing Completed ! "}));
  EXPECT_FALSE(upload.Succeeded());
  EXPECT_TRUE(upload.Finished());
}

TEST_F(FtpUpload, MissingLocalFileIsSkippedAndNotRecorded) {
  addRoot(QStringLiteral("index.html"));
  job_.Add(TPublishList::Pictures, local_ + QStringLiteral("gone.gif"), QStringLiteral("gone.gif"));
  addPicture(QStringLiteral("here.gif"));
  TFtpUpload upload(&job_, profile_, &session_);
  const Run r = run(upload);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Completed);
  EXPECT_TRUE(r.log.contains(QStringLiteral("File not exists : ") + local_ + QStringLiteral("gone.gif")));
  EXPECT_FALSE(session_.calls.contains(QStringLiteral("put gone.gif I")));
  EXPECT_TRUE(session_.calls.contains(QStringLiteral("put here.gif I")));
  EXPECT_TRUE(job_.IsFailed(TPublishList::Pictures, QStringLiteral("gone.gif")));
  EXPECT_FALSE(job_.IsFailed(TPublishList::Pictures, QStringLiteral("here.gif")));
}

TEST_F(FtpUpload, FailuresEndWithTheirMessage) {
  const struct {
    const char* refuse;
    const char* message;
  } cases[] = {{"open host.example:2121 u passive", "Unable to establish a connection to server: "},
               {"cd www", "Change to Remote Folder failed"},
               {"cd images", "Change to Remote Folder failed"},
               {"put a.gif I", "Upload file failed"}};
  addRoot(QStringLiteral("index.html"));
  addPicture(QStringLiteral("a.gif"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refuse);
    FakeSession session;
    session.refuse = QString::fromUtf8(c.refuse);
    TFtpUpload upload(&job_, profile_, &session);
    const Run r = run(upload);
    EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed);
    EXPECT_FALSE(upload.Succeeded());
    EXPECT_TRUE(upload.Finished());
    EXPECT_EQ(r.log.last(), QStringLiteral("Publishing Failed ! "));
    EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [&](const QString& l) {
      return l.startsWith(QString::fromUtf8(c.message));
    }));
    EXPECT_FALSE(session.calls.contains(QStringLiteral("quit")));
  }
  // A refused MKD (the folder exists) is no failure.
  FakeSession session;
  session.refuse = QStringLiteral("mkd images");
  TFtpUpload upload(&job_, profile_, &session);
  EXPECT_EQ(run(upload).outcome, TFtpUpload::Outcome::Completed);
}

TEST_F(FtpUpload, StopDuringSecondPictureThenResume) {
  addRoot(QStringLiteral("index.html"));
  addPicture(QStringLiteral("a.gif"));
  addPicture(QStringLiteral("b.gif"));
  addPicture(QStringLiteral("c.gif"));
  addLink(QStringLiteral("d.zip"));
  TFtpUpload upload(&job_, profile_, &session_);
  session_.onPut = [&](const QString& remote) {
    if (remote == QStringLiteral("b.gif")) upload.Stop();
  };
  Run r = run(upload);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Stopped);
  EXPECT_EQ(r.log.last(), QStringLiteral("Publishing Failed ! "));
  EXPECT_FALSE(upload.Succeeded());

  session_.onPut = nullptr;
  session_.calls.clear();
  r = run(upload);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Completed);
  EXPECT_EQ(session_.calls,
            (QStringList{"open host.example:2121 u passive", "cd www", "cd images", "put b.gif I",
                         "put c.gif I", "up", "mkd files", "cd files", "put d.zip I", "quit"}));
  EXPECT_EQ(r.log.first(), QString());
  EXPECT_EQ(r.log.at(1), QStringLiteral("Preparing to Connect ..."));
  EXPECT_TRUE(upload.Succeeded());
}

TEST_F(FtpUpload, ResumeAfterAFailedSubfolderRedoesIt) {
  addRoot(QStringLiteral("index.html"));
  addPicture(QStringLiteral("a.gif"));
  session_.refuse = QStringLiteral("cd images");
  TFtpUpload upload(&job_, profile_, &session_);
  EXPECT_EQ(run(upload).outcome, TFtpUpload::Outcome::Failed);
  session_.refuse.clear();
  session_.calls.clear();
  EXPECT_EQ(run(upload).outcome, TFtpUpload::Outcome::Completed);
  EXPECT_EQ(session_.calls, (QStringList{"open host.example:2121 u passive", "cd www", "mkd images",
                                         "cd images", "put a.gif I", "quit"}));
}

TEST_F(FtpUpload, NestedSubfoldersAndTargetsInFolders) {
  job_.PictureSubFolder = QStringLiteral("media/pics");
  addRoot(QStringLiteral("index.html"));
  job_.Add(TPublishList::Pictures, file(QStringLiteral("x.gif")), QStringLiteral("gal/x.gif"));
  addLink(QStringLiteral("d.zip"));
  job_.Add(TPublishList::Links, file(QStringLiteral("e.zip")), QStringLiteral("../e.zip"));
  TFtpUpload upload(&job_, profile_, &session_);
  const Run r = run(upload);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed);  // the climb out is refused
  EXPECT_EQ(session_.calls,
            (QStringList{"open host.example:2121 u passive", "cd www", "put index.html A", "mkd media",
                         "cd media", "mkd pics", "cd pics", "mkd gal", "cd gal", "put x.gif I", "up",
                         "up", "up", "mkd files", "cd files", "put d.zip I"}));
  EXPECT_TRUE(r.log.contains(QStringLiteral("Not a plain file name: ../e.zip")));
}

TEST_F(FtpUpload, FilesThatWereNotWrittenAreNotSent) {
  addRoot(QStringLiteral("index.html"));
  addRoot(QStringLiteral("broken.html"));
  job_.MarkFailed(TPublishList::Root, QStringLiteral("broken.html"), QStringLiteral("disk full"));
  TFtpUpload upload(&job_, profile_, &session_);
  EXPECT_EQ(run(upload).outcome, TFtpUpload::Outcome::Completed);
  EXPECT_TRUE(session_.calls.contains(QStringLiteral("put index.html A")));
  EXPECT_FALSE(session_.calls.contains(QStringLiteral("put broken.html A")));
}

TEST(FtpHost, PrefixRemovedInAnyCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"ftp://a.b", "a.b"}, {"FTP://a.b", "a.b"}, {"Ftp://a.b", "a.b"}, {"a.b", "a.b"},
               {" ftp://x ", "x"}, {"sftp://a", "sftp://a"}};
  for (const auto& c : cases) EXPECT_EQ(FtpHostName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
}

// The whole job against a real server: one login, files where they belong,
// text files in text mode, the password nowhere in the log.
TEST_F(FtpUpload, PublishesToAServer) {
  test::FtpTestServer::Options o;
  o.password = QStringLiteral("Srv-pass-77");
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  QDir().mkpath(server.root() + QStringLiteral("site/images"));  // MKD refused, no harm
  job_.AddRootFile(file(QStringLiteral("index.html"), "<p>a</p>\r\n"), QStringLiteral("index.html"));
  job_.Add(TPublishList::Pictures, file(QStringLiteral("a.gif"), QByteArray("GIF\r\n\0", 6)), QStringLiteral("a.gif"));
  job_.Add(TPublishList::Pictures, file(QStringLiteral("n.txt"), "t\r\n"), QStringLiteral("n.txt"));
  job_.Add(TPublishList::Pictures, file(QStringLiteral("b.gif"), "GIF2"), QStringLiteral("b.gif"));
  job_.Add(TPublishList::Links, file(QStringLiteral("d.zip"), "PK"), QStringLiteral("d.zip"));
  QDir().mkpath(server.root() + QStringLiteral("site"));
  profile_.Host = QStringLiteral("ftp://127.0.0.1");
  profile_.Port = server.port();
  profile_.UserName = server.user();
  profile_.Password = server.password();
  profile_.RemoteFolder = QStringLiteral("site");
  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  const Run r = run(upload);
  const QString log = r.log.join(QLatin1Char('\n'));
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
  EXPECT_EQ(server.fileContent(QStringLiteral("site/index.html")), QByteArray("<p>a</p>\n"));
  EXPECT_EQ(server.fileContent(QStringLiteral("site/images/a.gif")), QByteArray("GIF\r\n\0", 6));
  EXPECT_EQ(server.fileContent(QStringLiteral("site/images/n.txt")), QByteArray("t\n"));
  EXPECT_EQ(server.fileContent(QStringLiteral("site/images/b.gif")), QByteArray("GIF2"));
  EXPECT_EQ(server.fileContent(QStringLiteral("site/files/d.zip")), QByteArray("PK"));
  EXPECT_EQ(server.events().count(QStringLiteral("connect")), 1);
  EXPECT_FALSE(log.contains(QStringLiteral("Srv-pass-77")));
  EXPECT_TRUE(log.contains(QStringLiteral("> PASS *******")));
  // TYPE A before the text file between two pictures, TYPE I again after it.
  QStringList types;
  for (const QString& l : r.log)
    if (l.startsWith(QLatin1String("> TYPE ")) || l.startsWith(QLatin1String("> STOR "))) types << l;
  EXPECT_EQ(types, (QStringList{"> TYPE A", "> STOR index.html", "> TYPE I", "> STOR a.gif", "> TYPE A",
                                "> STOR n.txt", "> TYPE I", "> STOR b.gif", "> STOR d.zip"}));
}

// A one-letter password hides only the PASS line: replies that hold its
// letter are logged as the server sent them.
TEST_F(FtpUpload, ShortPasswordLeavesOtherLinesAlone) {
  test::FtpTestServer::Options o;
  o.password = QStringLiteral("p");
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  job_.AddRootFile(file(QStringLiteral("index.html"), "<p>a</p>\r\n"), QStringLiteral("index.html"));
  QDir().mkpath(server.root() + QStringLiteral("site"));
  profile_.Host = QStringLiteral("127.0.0.1");
  profile_.Port = server.port();
  profile_.UserName = server.user();
  profile_.Password = server.password();
  profile_.RemoteFolder = QStringLiteral("site");
  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  const Run r = run(upload);
  const QString log = r.log.join(QLatin1Char('\n'));
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("< 226 Transfer complete."))) << log.toStdString();
  int passLines = 0;
  for (const QString& l : r.log) {
    if (l.contains(QLatin1String("PASS"))) {
      EXPECT_EQ(l, QStringLiteral("> PASS *******"));
      ++passLines;
    } else {
      EXPECT_FALSE(l.contains(QLatin1Char('*'))) << l.toStdString();
    }
  }
  EXPECT_EQ(passLines, 1);
}

// A profile that requires encryption, against a server that refuses anything
// unencrypted; the profile's active mode (the old default) still gets through.
TEST_F(FtpUpload, PublishesOverTls) {
  test::FtpTestServer::Options o;
  o.security = test::FtpTestServer::Security::Tls;
  o.engine = test::FtpTestServer::Engine::Vsftpd;
  o.password = QStringLiteral("Tls-pass-52");
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  job_.AddRootFile(file(QStringLiteral("index.html"), "<p>a</p>\r\n"), QStringLiteral("index.html"));
  job_.Add(TPublishList::Pictures, file(QStringLiteral("a.gif"), QByteArray("GIF\r\n\0", 6)), QStringLiteral("a.gif"));
  job_.Add(TPublishList::Links, file(QStringLiteral("d.zip"), "PK"), QStringLiteral("d.zip"));
  profile_.Host = QStringLiteral("127.0.0.1");
  profile_.Port = server.port();
  profile_.UserName = server.user();
  profile_.Password = server.password();
  profile_.RemoteFolder = server.writableFolder();
  profile_.Passive = false;
  profile_.RequireEncryption = true;
  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  upload.CaFile = server.certFile();
  const Run r = run(upload);
  const QString log = r.log.join(QLatin1Char('\n'));
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
  EXPECT_EQ(server.fileContent(QStringLiteral("index.html")), QByteArray("<p>a</p>\r\n"));
  EXPECT_EQ(server.fileContent(QStringLiteral("images/a.gif")), QByteArray("GIF\r\n\0", 6));
  EXPECT_EQ(server.fileContent(QStringLiteral("files/d.zip")), QByteArray("PK"));
  EXPECT_TRUE(log.contains(QStringLiteral("The connection is encrypted (TLS).")));
  EXPECT_FALSE(log.contains(QStringLiteral("Tls-pass-52")));
  EXPECT_TRUE(log.contains(QStringLiteral("> PASS *******")));
}

}  // namespace
}  // namespace tavolin
