#include "publish/cwFtpUpload.h"

#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "common/TestEnv.h"
#include "common/TestWaits.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FtpSession.h"
#include "publish/PublishRecord.h"
#include "publish/cwPublishInfo.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavolin {
namespace {

// Every file below root: its path from there and its bytes.
QMap<QString, QByteArray> filesBelow(const QString& root) {
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    files.insert(QDir(root).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
  }
  return files;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A real session whose first upload waits until another connection has
// begun sending a file (the upload's log says when), so that the files go
// over more than one however fast the first could send them all alone.
class GatedSession final : public FtpSession {
 public:
  explicit GatedSession(std::unique_ptr<FtpSession> inner) : inner_(std::move(inner)) {}
  // Called with each line of the upload's log.
  void saw(const QString& line) {
    static const QRegularExpression sending(QStringLiteral("^\\[(\\d+)\\] > STOR "));
    const QRegularExpressionMatch m = sending.match(line);
    if (!m.hasMatch()) return;
    std::lock_guard<std::mutex> lock(lock_);
    sending_.insert(m.captured(1).toInt());
    changed_.notify_all();
  }

  void setLogHandler(LogHandler h) override { inner_->setLogHandler(std::move(h)); }
  void setProgressHandler(ProgressHandler h) override { inner_->setProgressHandler(std::move(h)); }
  bool open(const FtpSettings& s) override { return inner_->open(s); }
  bool isOpen() const override { return inner_->isOpen(); }
  bool isEncrypted() const override { return inner_->isEncrypted(); }
  bool changeDir(const QString& p) override { return inner_->changeDir(p); }
  bool changeDirUp() override { return inner_->changeDirUp(); }
  QString currentDir() const override { return inner_->currentDir(); }
  bool makeDir(const QString& n) override { return inner_->makeDir(n); }
  bool putFile(const QString& l, const QString& r, FtpTransferType t) override {
    gate();
    return inner_->putFile(l, r, t);
  }
  bool putOpenFile(int fd, const QString& s, const QString& r, FtpTransferType t) override {
    gate();
    return inner_->putOpenFile(fd, s, r, t);
  }
  bool putOpenFileRenamed(int fd, const QString& s, const QString& temp, const QString& name, FtpTransferType t,
                          bool* stored) override {
    gate();
    return inner_->putOpenFileRenamed(fd, s, temp, name, t, stored);
  }
  bool renameFile(const QString& f, const QString& t) override { return inner_->renameFile(f, t); }
  bool deleteFile(const QString& n) override { return inner_->deleteFile(n); }
  bool list(QStringList* n) override { return inner_->list(n); }
  void quit() override { inner_->quit(); }
  void abort() override { inner_->abort(); }
  bool wasAborted() const override { return inner_->wasAborted(); }
  QString lastError() const override { return inner_->lastError(); }
  int lastReplyCode() const override { return inner_->lastReplyCode(); }
  FtpCertificate untrustedCertificate() const override { return inner_->untrustedCertificate(); }
  bool lastUploadBegan() const override { return inner_->lastUploadBegan(); }
  bool serverOfferedTls() const override { return inner_->serverOfferedTls(); }
  void setCertificateMemory(std::shared_ptr<FtpCertificateMemory> m) override {
    inner_->setCertificateMemory(std::move(m));
  }
  std::shared_ptr<FtpCertificateMemory> certificateMemory() const override { return inner_->certificateMemory(); }
  void setCertificateSeenHandler(CertificateSeenHandler h) override { inner_->setCertificateSeenHandler(std::move(h)); }

 private:
  void gate() {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait_for(lock, std::chrono::milliseconds(test::kReadyWaitMs),
                      [this] { return !sending_.isEmpty(); });
  }
  std::unique_ptr<FtpSession> inner_;
  std::mutex lock_;
  std::condition_variable changed_;
  QSet<int> sending_;
};

// Publications of many files, over several connections where they pay.
class FtpUploadConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFolder = test::dataPath();
    FreeTransferModeList();
    local_ = test::makeTempDir(QStringLiteral("connections"));
  }
  // Pages p00.html ... and pictures i00.gif ... (the last in a folder of
  // its own below the pictures'); the bytes each should have on the
  // server, by its path below the remote folder.
  QMap<QString, QByteArray> fill(int pages, int pictures) {
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < pages; ++i) {
      const QString name = QStringLiteral("p%1.html").arg(i, 2, 10, QLatin1Char('0'));
      const QByteArray bytes = "<p>page " + QByteArray::number(i) + "</p>\n";
      EXPECT_TRUE(writeFile(local_ + name, bytes));
      job_.AddRootFile(local_ + name, name);
      expected.insert(name, bytes);
    }
    for (int i = 0; i < pictures; ++i) {
      const QString name = i == pictures - 1 ? QStringLiteral("gal/i%1.gif").arg(i, 2, 10, QLatin1Char('0'))
                                             : QStringLiteral("i%1.gif").arg(i, 2, 10, QLatin1Char('0'));
      const QByteArray bytes = QByteArray("GIF\r\n\0", 6) + QByteArray::number(i);
      EXPECT_TRUE(writeFile(local_ + QStringLiteral("img/") + name, bytes));
      job_.Add(TPublishList::Pictures, local_ + QStringLiteral("img/") + name, name);
      expected.insert(QStringLiteral("images/") + name, bytes);
    }
    return expected;
  }
  struct Run {
    TFtpUpload::Outcome outcome;
    QStringList log;
    QString text() const { return log.join(QLatin1Char('\n')); }
  };
  // The handlers run one at a time, whichever connection reports.
  static Run run(TFtpUpload& upload) {
    Run r;
    upload.OnLog = [&r](const QString& line) { r.log << line; };
    r.outcome = upload.Run();
    upload.OnLog = nullptr;
    return r;
  }
  // The connection a log line is of (1 when it carries no number) and the
  // line without its number.
  static std::pair<int, QString> connectionOf(const QString& line) {
    static const QRegularExpression tag(QStringLiteral("^\\[(\\d+)\\] (.*)$"));
    const QRegularExpressionMatch m = tag.match(line);
    return m.hasMatch() ? std::pair{m.captured(1).toInt(), m.captured(2)} : std::pair{1, line};
  }
  static int storCount(const Run& r) {
    int stors = 0;
    for (const QString& line : r.log)
      if (connectionOf(line).second.startsWith(QLatin1String("> STOR "))) ++stors;
    return stors;
  }
  std::unique_ptr<TFtpUpload> uploadTo(const TFTPProfile& profile, FtpSession* session, bool sideBySide = true) {
    job_.Place = FtpPlace(profile);
    // Passive: pyftpdlib stops reading a control connection now and then
    // when several connections ask it to connect back at once.
    TFTPProfile passive = profile;
    passive.Passive = true;
    auto upload = std::make_unique<TFtpUpload>(&job_, passive, session);
    upload->TimeoutSeconds = 10;
    if (sideBySide) upload->SessionFactory = [] { return createFtpSession(); };
    return upload;
  }

  QString local_;
  TSitePublishInfo job_;
};

// Fifty files to an empty folder: four connections, each logged in (its
// lines numbered, the password hidden), every file straight to its name
// and confirmed, the server equal to what was published.
TEST_F(FtpUploadConnections, ManyFilesGoSideBySideAndArriveWhole) {
  test::FtpTestServer::Options o;
  o.password = QStringLiteral("Side-pass-31");
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
  const QMap<QString, QByteArray> expected = fill(30, 20);
  const TFTPProfile profile = test::profileFor(server, QStringLiteral("site"));
  GatedSession session(createFtpSession());
  auto upload = uploadTo(profile, &session);
  Run r;
  upload->OnLog = [&r, &session](const QString& line) {
    r.log << line;
    session.saw(line);
  };
  r.outcome = upload->Run();
  upload->OnLog = nullptr;
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << r.text().toStdString();
  EXPECT_EQ(filesBelow(server.root() + QStringLiteral("site/")), expected);
  for (const TPublishPair& p : job_.RootFiles()) EXPECT_TRUE(job_.IsConfirmed(TPublishList::Root, p.target));
  for (const TPublishPair& p : job_.Pictures()) EXPECT_TRUE(job_.IsConfirmed(TPublishList::Pictures, p.target));
  // Nothing stood at the names: no temporary name, no rename.
  EXPECT_FALSE(r.text().contains(QStringLiteral("RNFR"))) << r.text().toStdString();
  EXPECT_FALSE(r.text().contains(QStringLiteral("tavolin-part"))) << r.text().toStdString();
  EXPECT_EQ(storCount(r), 50);
  // The files went over several connections, four at most, each of which
  // logged in under its number.
  QSet<int> sending;
  for (const QString& line : r.log) {
    const auto [connection, said] = connectionOf(line);
    if (said.startsWith(QLatin1String("> STOR "))) sending.insert(connection);
  }
  EXPECT_GE(sending.size(), 2) << r.text().toStdString();
  for (const int k : sending) {
    EXPECT_LE(k, 4);
    if (k > 1) EXPECT_TRUE(r.log.contains(QStringLiteral("[%1] > PASS *******").arg(k))) << k;
  }
  EXPECT_FALSE(r.text().contains(QStringLiteral("Side-pass-31")));
  EXPECT_EQ(r.log.last(), QStringLiteral("Publishing Completed ! "));
}

// A server that takes two connections from one address answers the others
// "421": they are told once each and the files go over the two it took.
TEST_F(FtpUploadConnections, ServerLimitingConnectionsStillGetsEverything) {
  test::FtpTestServer::Options o;
  o.maxConnectionsPerIp = 2;
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
  const QMap<QString, QByteArray> expected = fill(30, 20);
  auto session = createFtpSession();
  auto upload = uploadTo(test::profileFor(server, QStringLiteral("site")), session.get());
  const Run r = run(*upload);
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << r.text().toStdString();
  EXPECT_EQ(filesBelow(server.root() + QStringLiteral("site/")), expected);
  EXPECT_EQ(storCount(r), 50);
  // Whichever connections the server refused are told, each once.
  QMap<int, int> told, refusedBy;
  for (const QString& line : r.log) {
    const auto [connection, said] = connectionOf(line);
    if (said == QLatin1String("The files go over the other connections.")) ++told[connection];
    if (said.startsWith(QLatin1String("< 421 Too many connections from the same IP address."))) ++refusedBy[connection];
  }
  EXPECT_EQ(told, refusedBy) << r.text().toStdString();
  for (auto it = told.cbegin(); it != told.cend(); ++it) {
    EXPECT_GE(it.key(), 2);
    EXPECT_EQ(it.value(), 1);
  }
}

// A file that nothing stands at goes straight to its name; one the place's
// record holds, or the server's folder holds though the record does not,
// goes by its temporary name and a rename. Without a record of the place,
// or when the server will not list its folder, every file goes the guarded
// way.
TEST_F(FtpUploadConnections, OnlyFilesWithoutALiveCopyGoStraightToTheirName) {
  const struct {
    bool recorded;    // the publication has a place, and a record of it
    const char* nlst;  // the server's answer to a listing, instead of one
    QStringList straight, guarded;
  } cases[] = {
      {true, nullptr, {"new.html", "a.gif"}, {"old.html", "other.html", "gone.html"}},
      {false, nullptr, {}, {"new.html", "a.gif", "old.html", "other.html", "gone.html"}},
      {true, "550 Permission denied.", {}, {"new.html", "a.gif", "old.html", "other.html", "gone.html"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.recorded << (c.nlst ? c.nlst : ""));
    test::FtpTestServer::Options o;
    if (c.nlst) o.answers.insert(QStringLiteral("NLST"), QString::fromUtf8(c.nlst));
    test::FtpTestServer server(o);
    ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
    // On the server: old.html, which the record holds, and other.html,
    // which some other program put there. The record also holds
    // gone.html, which someone deleted since.
    ASSERT_TRUE(writeFile(server.root() + QStringLiteral("site/old.html"), "<p>old</p>\n"));
    ASSERT_TRUE(writeFile(server.root() + QStringLiteral("site/other.html"), "<p>other</p>\n"));
    job_.Clear();
    QMap<QString, QByteArray> expected;
    for (const char* name : {"old.html", "other.html", "gone.html", "new.html"}) {
      const QByteArray bytes = "<p>new " + QByteArray(name) + "</p>\n";
      ASSERT_TRUE(writeFile(local_ + QString::fromUtf8(name), bytes));
      job_.AddRootFile(local_ + QString::fromUtf8(name), QString::fromUtf8(name));
      expected.insert(QString::fromUtf8(name), bytes);
    }
    ASSERT_TRUE(writeFile(local_ + QStringLiteral("a.gif"), QByteArray("GIF\0", 4)));
    job_.Add(TPublishList::Pictures, local_ + QStringLiteral("a.gif"), QStringLiteral("a.gif"));
    expected.insert(QStringLiteral("images/a.gif"), QByteArray("GIF\0", 4));
    job_.Held = PlaceFiles();
    for (const char* name : {"old.html", "gone.html"})
      job_.Held.Received({QString::fromUtf8(name), ContentDigest("<p>old</p>\n"), QString(), true});
    const TFTPProfile profile = test::profileFor(server, QStringLiteral("site"));
    auto session = createFtpSession();
    auto upload = uploadTo(profile, session.get(), false);
    if (!c.recorded) job_.Place.clear();
    const Run r = run(*upload);
    const QString log = r.text();
    ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
    EXPECT_EQ(filesBelow(server.root() + QStringLiteral("site/")), expected);
    for (const QString& name : c.straight) {
      EXPECT_TRUE(r.log.contains(QStringLiteral("> STOR ") + name)) << name.toStdString() << "\n" << log.toStdString();
      EXPECT_FALSE(log.contains(FtpUploadTempName(name))) << name.toStdString();
      EXPECT_FALSE(log.contains(QStringLiteral("> RNTO ") + name)) << name.toStdString();
    }
    for (const QString& name : c.guarded) {
      EXPECT_TRUE(r.log.contains(QStringLiteral("> STOR ") + FtpUploadTempName(name))) << name.toStdString();
      EXPECT_TRUE(r.log.contains(QStringLiteral("> RNTO ") + name)) << name.toStdString();
      EXPECT_FALSE(r.log.contains(QStringLiteral("> STOR ") + name)) << name.toStdString();
    }
  }
}

// The server goes away in the middle of a publication over several
// connections. Every file that stood on the server is its old one or the
// whole new one; every file the job counts as confirmed is there whole;
// once the server is back, Resume sends each file not confirmed once, and
// none that was.
TEST_F(FtpUploadConnections, CutInTheMiddleKeepsOnlyConfirmationsThatHold) {
  test::FtpTestServer::Options o;
  o.stopInUploadOf = QStringLiteral("p20.html*");
  o.stopAfterBytes = 1;
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  QMap<QString, QByteArray> expected = fill(40, 12);
  // Far larger than one read of the server: it stops in the middle of it.
  const QByteArray big = QByteArray(2 * 1024 * 1024, 'n') + "\n";
  ASSERT_TRUE(writeFile(local_ + QStringLiteral("p20.html"), big));
  expected[QStringLiteral("p20.html")] = big;
  // The first ten pages are live on the server, as the record says.
  QMap<QString, QByteArray> old;
  for (int i = 0; i < 10; ++i) {
    const QString name = QStringLiteral("p%1.html").arg(i, 2, 10, QLatin1Char('0'));
    old.insert(name, "<p>old " + QByteArray::number(i) + "</p>\n");
    ASSERT_TRUE(writeFile(server.root() + QStringLiteral("site/") + name, old[name]));
    job_.Held.Received({name, ContentDigest(old[name]), QString(), true});
  }
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
  auto session = createFtpSession();
  auto upload = uploadTo(test::profileFor(server, QStringLiteral("site")), session.get());
  const Run cut = run(*upload);
  ASSERT_EQ(cut.outcome, TFtpUpload::Outcome::Failed) << cut.text().toStdString();
  EXPECT_TRUE(server.waitUntilStopped());

  const QMap<QString, QByteArray> after = filesBelow(server.root() + QStringLiteral("site/"));
  int confirmed = 0;
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const bool picture = it.key().startsWith(QLatin1String("images/"));
    const QString target = picture ? it.key().mid(7) : it.key();
    const bool isConfirmed = job_.IsConfirmed(picture ? TPublishList::Pictures : TPublishList::Root, target);
    if (isConfirmed) {
      ++confirmed;
      EXPECT_EQ(after.value(it.key()), it.value());
    }
    if (old.contains(it.key())) {
      EXPECT_TRUE(after.value(it.key()) == old[it.key()] || after.value(it.key()) == it.value())
          << after.value(it.key()).size();
    }
  }
  EXPECT_GT(confirmed, 0);
  EXPECT_FALSE(job_.IsConfirmed(TPublishList::Root, QStringLiteral("p20.html")));

  ASSERT_TRUE(server.restart(test::FtpTestServer::Options()));
  const Run resumed = run(*upload);
  ASSERT_EQ(resumed.outcome, TFtpUpload::Outcome::Completed) << resumed.text().toStdString();
  EXPECT_EQ(filesBelow(server.root() + QStringLiteral("site/")), expected);
  EXPECT_EQ(storCount(resumed), int(expected.size()) - confirmed) << resumed.text().toStdString();
}

// Sessions that share one record of what was asked of them: the first
// one's connection is encrypted or not, and uploads either succeed or wait
// until the session is stopped.
struct Shared {
  std::mutex lock;
  std::condition_variable changed;
  bool firstEncrypted = false;
  bool blockUploads = false;
  // The further connections' uploads are cut; the first connection's wait
  // until each of them has lost one.
  bool cutFurther = false;
  // Uploads wait until every session has logged in.
  bool uploadsWaitForLogins = false;
  // The further connections' logins get no answer until they are stopped;
  // uploads wait until every session has begun its login.
  bool stallFurtherLogins = false;
  int loginsBegun = 0;
  int inUpload = 0, made = 0, aborted = 0, uploads = 0, cut = 0;
  QList<FtpSettings> opens;  // the settings of each open, by session
  QList<const FtpCertificateMemory*> memories;  // given to sessions, in order
};

class SharedSession final : public FtpSession {
 public:
  explicit SharedSession(Shared* shared) : shared_(shared) {
    std::lock_guard<std::mutex> lock(shared_->lock);
    number_ = shared_->made++;
  }
  void setLogHandler(LogHandler) override {}
  void setProgressHandler(ProgressHandler) override {}
  bool open(const FtpSettings& settings) override {
    std::unique_lock<std::mutex> lock(shared_->lock);
    ++shared_->loginsBegun;
    shared_->changed.notify_all();
    if (shared_->stallFurtherLogins && number_ > 0) {
      shared_->changed.wait_for(lock, std::chrono::milliseconds(test::kReadyWaitMs), [this] { return aborted_; });
      return open_ = false;
    }
    shared_->opens << settings;
    shared_->changed.notify_all();
    open_ = !aborted_;
    return open_;
  }
  bool isOpen() const override { return open_; }
  bool isEncrypted() const override { return number_ == 0 && shared_->firstEncrypted; }
  bool serverOfferedTls() const override { return isEncrypted(); }
  bool changeDir(const QString&) override { return ready(); }
  bool changeDirUp() override { return ready(); }
  QString currentDir() const override { return QString(); }
  bool makeDir(const QString&) override { return ready(); }
  bool putFile(const QString&, const QString&, FtpTransferType) override { return upload(); }
  bool putOpenFile(int, const QString&, const QString&, FtpTransferType) override { return upload(); }
  bool renameFile(const QString&, const QString&) override { return ready(); }
  bool deleteFile(const QString&) override { return ready(); }
  bool list(QStringList*) override { return ready(); }
  void quit() override { open_ = false; }
  void abort() override {
    std::lock_guard<std::mutex> lock(shared_->lock);
    if (!aborted_) ++shared_->aborted;
    aborted_ = true;
    shared_->changed.notify_all();
  }
  bool wasAborted() const override { return aborted_; }
  QString lastError() const override { return QStringLiteral("Aborted"); }
  int lastReplyCode() const override { return 0; }
  void setCertificateMemory(std::shared_ptr<FtpCertificateMemory> memory) override {
    std::lock_guard<std::mutex> lock(shared_->lock);
    shared_->memories << memory.get();
    memory_ = std::move(memory);
  }
  std::shared_ptr<FtpCertificateMemory> certificateMemory() const override { return memory_; }

 private:
  std::shared_ptr<FtpCertificateMemory> memory_ = std::make_shared<FtpCertificateMemory>();
  bool ready() {
    std::lock_guard<std::mutex> lock(shared_->lock);
    return open_ && !aborted_;
  }
  bool upload() {
    std::unique_lock<std::mutex> lock(shared_->lock);
    if (!open_ || aborted_) return false;
    if (shared_->cutFurther) {
      if (number_ > 0) {
        ++shared_->cut;
        shared_->changed.notify_all();
        return false;
      }
      shared_->changed.wait_for(lock, std::chrono::milliseconds(test::kReadyWaitMs),
                                [this] { return shared_->cut == shared_->made - 1; });
    }
    if (shared_->stallFurtherLogins)
      shared_->changed.wait_for(lock, std::chrono::milliseconds(test::kReadyWaitMs),
                                [this] { return shared_->loginsBegun == shared_->made; });
    if (shared_->uploadsWaitForLogins)
      shared_->changed.wait_for(lock, std::chrono::milliseconds(test::kReadyWaitMs),
                                [this] { return shared_->opens.size() == shared_->made; });
    if (!shared_->blockUploads) {
      ++shared_->uploads;
      return true;
    }
    ++shared_->inUpload;
    shared_->changed.notify_all();
    shared_->changed.wait(lock, [this] { return aborted_; });
    --shared_->inUpload;
    return false;
  }
  Shared* shared_;
  int number_ = 0;
  bool open_ = false;
  bool aborted_ = false;
};

// Stop while every connection is sending a file ends each of them, and the
// publication ends stopped.
TEST_F(FtpUploadConnections, StopEndsEveryConnection) {
  fill(40, 0);
  Shared shared;
  shared.blockUploads = true;
  SharedSession first(&shared);
  TFTPProfile profile;
  profile.Host = QStringLiteral("host.example");
  TFtpUpload upload(&job_, profile, &first);
  upload.SessionFactory = [&shared] { return std::make_unique<SharedSession>(&shared); };
  TFtpUpload::Outcome outcome = TFtpUpload::Outcome::Completed;
  QStringList log;
  upload.OnLog = [&log](const QString& line) { log << line; };
  std::thread runner([&] { outcome = upload.Run(); });
  bool allSending;
  {
    std::unique_lock<std::mutex> lock(shared.lock);
    allSending = shared.changed.wait_for(lock, std::chrono::milliseconds(test::kReadyWaitMs),
                                         [&] { return shared.inUpload == 4; });
  }
  upload.Stop();
  runner.join();
  ASSERT_TRUE(allSending) << "the four connections did not all start a file";
  EXPECT_EQ(outcome, TFtpUpload::Outcome::Stopped);
  EXPECT_EQ(shared.made, 4);
  EXPECT_EQ(shared.aborted, 4);
  EXPECT_EQ(shared.inUpload, 0);
  EXPECT_TRUE(log.contains(QStringLiteral("Stopped.")));
  EXPECT_EQ(log.last(), QStringLiteral("Publishing Failed ! "));
  for (const TPublishPair& p : job_.RootFiles()) EXPECT_FALSE(job_.IsConfirmed(TPublishList::Root, p.target));
}

// A further connection cut while it sends a file is given up, told in the
// log, and its file goes over the others: the publication still ends
// complete.
TEST_F(FtpUploadConnections, ACutFurtherConnectionLeavesItsFileToTheOthers) {
  fill(40, 0);
  Shared shared;
  shared.cutFurther = true;
  SharedSession first(&shared);
  TFTPProfile profile;
  profile.Host = QStringLiteral("host.example");
  TFtpUpload upload(&job_, profile, &first);
  upload.SessionFactory = [&shared] { return std::make_unique<SharedSession>(&shared); };
  QStringList log;
  upload.OnLog = [&log](const QString& line) { log << line; };
  ASSERT_EQ(upload.Run(), TFtpUpload::Outcome::Completed) << log.join('\n').toStdString();
  EXPECT_EQ(shared.cut, 3);
  EXPECT_EQ(shared.uploads, 40);
  for (int k = 2; k <= 4; ++k)
    EXPECT_TRUE(log.contains(QStringLiteral("[%1] The files go over the other connections.").arg(k)))
        << log.join('\n').toStdString();
  for (const TPublishPair& p : job_.RootFiles()) EXPECT_TRUE(job_.IsConfirmed(TPublishList::Root, p.target));
}

// A further connection whose login gets no answer is not waited for once
// the others have sent every file: it is stopped, without a word, and the
// publication ends complete.
TEST_F(FtpUploadConnections, AConnectionStillLoggingInIsNotWaitedFor) {
  fill(40, 0);
  Shared shared;
  shared.stallFurtherLogins = true;
  SharedSession first(&shared);
  TFTPProfile profile;
  profile.Host = QStringLiteral("host.example");
  TFtpUpload upload(&job_, profile, &first);
  upload.SessionFactory = [&shared] { return std::make_unique<SharedSession>(&shared); };
  QStringList log;
  upload.OnLog = [&log](const QString& line) { log << line; };
  ASSERT_EQ(upload.Run(), TFtpUpload::Outcome::Completed) << log.join('\n').toStdString();
  EXPECT_EQ(shared.uploads, 40);
  EXPECT_EQ(shared.made, 4);
  EXPECT_EQ(shared.aborted, 3);
  EXPECT_FALSE(log.join('\n').contains(QStringLiteral("The files go over the other connections.")))
      << log.join('\n').toStdString();
}

// Once the first connection is encrypted, every further one is opened as
// by a profile that has seen a certificate: TLS or nothing, whatever the
// profile said before. A plain first connection asks nothing more of the
// others than the profile does.
TEST_F(FtpUploadConnections, NoConnectionGetsLessEncryptionThanTheFirst) {
  const struct {
    bool firstEncrypted;
    bool requireEncryption;
  } cases[] = {{true, false}, {true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.firstEncrypted << c.requireEncryption);
    job_.Clear();
    fill(40, 0);
    Shared shared;
    shared.firstEncrypted = c.firstEncrypted;
    shared.uploadsWaitForLogins = true;
    SharedSession first(&shared);
    TFTPProfile profile;
    profile.Host = QStringLiteral("host.example");
    profile.RequireEncryption = c.requireEncryption;
    profile.TrustedCertificate = c.firstEncrypted ? QStringLiteral("AB:CD") : QString();
    TFtpUpload upload(&job_, profile, &first);
    upload.SessionFactory = [&shared] { return std::make_unique<SharedSession>(&shared); };
    ASSERT_EQ(upload.Run(), TFtpUpload::Outcome::Completed);
    EXPECT_EQ(shared.uploads, 40);
    ASSERT_EQ(shared.opens.size(), 4);
    EXPECT_EQ(shared.opens[0].certificateSeen, false);
    for (int k = 1; k < 4; ++k) {
      EXPECT_EQ(shared.opens[k].certificateSeen, c.firstEncrypted) << k;
      EXPECT_EQ(shared.opens[k].requireEncryption, c.requireEncryption) << k;
      EXPECT_EQ(shared.opens[k].trustedCertificate, profile.TrustedCertificate) << k;
      EXPECT_EQ(shared.opens[k].password, profile.Password) << k;
    }
    EXPECT_EQ(upload.Profile().CertificateSeen, c.firstEncrypted);
    // Every connection shares the first one's memory of the certificate.
    ASSERT_EQ(shared.memories.size(), 3);
    for (const FtpCertificateMemory* m : shared.memories) EXPECT_EQ(m, first.certificateMemory().get());
  }
}

}  // namespace
}  // namespace tavolin
