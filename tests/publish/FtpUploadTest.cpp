#include "publish/cwFtpUpload.h"

#include "common/FtpTestProfile.h"
#include "common/FtpTestServer.h"
#include "common/TestWaits.h"
#include "common/MediaBytes.h"
#include "common/TestEnv.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FtpSession.h"
#include "publish/cwPublishInfo.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>

namespace tavolin {
namespace {

// Records what the upload asks of the server; can refuse chosen calls.
class FakeSession : public FtpSession {
 public:
  QStringList calls;
  QString refuse;                          // a call text that fails
  int refusalCode = 0;                     // its server answer; 0: the connection failed
  bool refusedPutBegan = false;            // the server had taken up the refused or cut STOR
  std::function<void(const QString&)> onPut;  // runs inside a put
  std::function<void(const QString&)> afterCall;  // runs after a call that succeeded
  QStringList logOnOpen;                   // lines the session logs after the login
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
    for (const QString& line : logOnOpen)
      if (log) log(line);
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
    const bool ok = check(calls.last());
    began = ok || refusedPutBegan;
    return ok;
  }
  bool putOpenFile(int, const QString& shown, const QString& remote, FtpTransferType type) override {
    return putFile(shown, remote, type);
  }
  bool renameFile(const QString& from, const QString& to) override {
    calls << QStringLiteral("rename %1 %2").arg(from, to);
    return check(calls.last());
  }
  bool deleteFile(const QString& name) override {
    calls << QStringLiteral("dele ") + name;
    return check(calls.last());
  }
  bool list(QStringList*) override { return true; }
  void quit() override {
    calls << QStringLiteral("quit");
    open_ = false;
  }
  void abort() override { aborted = true; }
  bool wasAborted() const override { return aborted; }
  QString lastError() const override { return QStringLiteral("refused"); }
  int lastReplyCode() const override { return code; }
  bool lastUploadBegan() const override { return began; }

 private:
  bool answer(const QString& call) {
    code = call == refuse ? refusalCode : 0;
    return call != refuse;
  }
  bool check(const QString& call) {
    code = 0;
    if (aborted || !open_) return false;
    const bool ok = answer(call);
    if (ok && afterCall) afterCall(call);
    return ok;
  }
  int code = 0;
  bool began = false;
  LogHandler log;
  ProgressHandler progress;
};

// The calls of an upload as the test lists them ("put NAME T"), each file
// going up under its temporary name and renamed over its own.
QStringList viaTemp(const QStringList& calls) {
  QStringList out;
  for (const QString& c : calls) {
    const QStringList words = c.split(QLatin1Char(' '));
    if (words.size() == 3 && words[0] == QLatin1String("put")) {
      const QString temp = FtpUploadTempName(words[1]);
      out << QStringLiteral("put %1 %2").arg(temp, words[2]) << QStringLiteral("rename %1 %2").arg(temp, words[1]);
    } else {
      out << c;
    }
  }
  return out;
}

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
            viaTemp({"open host.example:2121 u passive", "cd www", "put index.html A",
                     "put default.css A", "mkd images", "cd images", "put a.gif I",
                     "put notes.txt A", "put b.jpg I", "up", "mkd files", "cd files",
                     "put doc.pdf I", "quit"}));
  EXPECT_EQ(r.log.first(), QStringLiteral("Preparing to Connect ..."));
  EXPECT_EQ(r.log.last(), QStringLiteral("Publishing Completed ! "));
  EXPECT_TRUE(r.log.contains(QStringLiteral("> PASS *******")));
  EXPECT_FALSE(r.log.join('\n').contains(QStringLiteral("pw-Secret")));
}

// The password command shows as "> PASS *******" however it was written; a
// reply that names the command is logged as the server sent it.
TEST_F(FtpUpload, OnlyThePasswordCommandIsMasked) {
  session_.logOnOpen = {"< 530 Please login with USER and PASS.", "> pass hunter2", "> PASS", "< 230 Login ok."};
  addRoot(QStringLiteral("index.html"));
  TFtpUpload upload(&job_, profile_, &session_);
  const Run r = run(upload);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Completed);
  EXPECT_TRUE(r.log.contains(QStringLiteral("< 530 Please login with USER and PASS."))) << r.log.join('\n').toStdString();
  EXPECT_TRUE(r.log.contains(QStringLiteral("< 230 Login ok.")));
  EXPECT_EQ(r.log.count(QStringLiteral("> PASS *******")), 3);
  EXPECT_FALSE(r.log.join('\n').contains(QStringLiteral("hunter2")));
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
  EXPECT_EQ(session_.calls, viaTemp({"open host.example:2121 u passive", "put index.html A", "put a.gif I",
                                     "mkd files", "cd files", "put z.zip I", "quit"}));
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
    EXPECT_EQ(session.calls, viaTemp(c.calls));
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
  EXPECT_FALSE(session_.calls.join(' ').contains(QStringLiteral("gone.gif")));
  EXPECT_TRUE(session_.calls.contains(QStringLiteral("rename here.gif.tavolin-part here.gif")));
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
               {"put a.gif.tavolin-part I", "Upload file failed"},
               {"rename a.gif.tavolin-part a.gif", "Upload file failed"}};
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
    if (remote == FtpUploadTempName(QStringLiteral("b.gif"))) upload.Stop();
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
            viaTemp({"open host.example:2121 u passive", "cd www", "cd images", "put b.gif I", "put c.gif I", "up",
                     "mkd files", "cd files", "put d.zip I", "quit"}));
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
  EXPECT_EQ(session_.calls, viaTemp({"open host.example:2121 u passive", "cd www", "mkd images", "cd images",
                                     "put a.gif I", "quit"}));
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
            viaTemp({"open host.example:2121 u passive", "cd www", "put index.html A", "mkd media", "cd media",
                     "mkd pics", "cd pics", "mkd gal", "cd gal", "put x.gif I", "up", "up", "up", "mkd files",
                     "cd files", "put d.zip I"}));
  EXPECT_TRUE(r.log.contains(QStringLiteral("Not a plain file name: ../e.zip")));
}

TEST_F(FtpUpload, FilesThatWereNotWrittenAreNotSent) {
  addRoot(QStringLiteral("index.html"));
  addRoot(QStringLiteral("broken.html"));
  job_.MarkFailed(TPublishList::Root, QStringLiteral("broken.html"), QStringLiteral("disk full"));
  TFtpUpload upload(&job_, profile_, &session_);
  EXPECT_EQ(run(upload).outcome, TFtpUpload::Outcome::Completed);
  EXPECT_TRUE(session_.calls.contains(QStringLiteral("rename index.html.tavolin-part index.html")));
  EXPECT_FALSE(session_.calls.join(' ').contains(QStringLiteral("broken.html")));
}

// However a run ends (a cut file, a cut rename, a resume that cannot
// connect, a stop between two steps or inside one), the next run does the
// unfinished step again and nothing before it, into the right folder, and
// counts every step once: the last run ends at the step count.
TEST_F(FtpUpload, ResumeGoesOnWhereItStoppedAndCountsEachStepOnce) {
  struct Attempt {
    const char* refuse;     // the call that fails in this run
    const char* stopAfter;  // Stop once this call has succeeded
  };
  const struct {
    const char* name;
    std::vector<Attempt> attempts;  // each ends unfinished; one more run completes
    QStringList lastCalls;
    int firstStep;  // of the last run
  } cases[] = {
      {"cut during the first page",
       {{"put p0.html.tavolin-part A", nullptr}},
       {"open host.example:2121 u passive", "cd www", "put p0.html A", "put p1.html A", "mkd images", "cd images",
        "put i0.gif I", "put i1.gif I", "up", "mkd files", "cd files", "put l0.zip I", "quit"},
       2},
      {"cut while the second picture is renamed",
       {{"rename i1.gif.tavolin-part i1.gif", nullptr}},
       {"open host.example:2121 u passive", "cd www", "cd images", "put i1.gif I", "up", "mkd files", "cd files",
        "put l0.zip I", "quit"},
       8},
      {"cut during the first picture, then the first resume cannot connect",
       {{"put i0.gif.tavolin-part I", nullptr}, {"open host.example:2121 u passive", nullptr}},
       {"open host.example:2121 u passive", "cd www", "cd images", "put i0.gif I", "put i1.gif I", "up", "mkd files",
        "cd files", "put l0.zip I", "quit"},
       7},
      {"stopped between the second page and the pictures",
       {{nullptr, "rename p1.html.tavolin-part p1.html"}},
       {"open host.example:2121 u passive", "cd www", "mkd images", "cd images", "put i0.gif I", "put i1.gif I", "up",
        "mkd files", "cd files", "put l0.zip I", "quit"},
       4},
      {"stopped once the picture folder was entered",
       {{nullptr, "cd images"}},
       {"open host.example:2121 u passive", "cd www", "cd images", "put i0.gif I", "put i1.gif I", "up", "mkd files",
        "cd files", "put l0.zip I", "quit"},
       6},
      {"stopped while the picture folder was being made",
       {{nullptr, "mkd images"}},
       {"open host.example:2121 u passive", "cd www", "mkd images", "cd images", "put i0.gif I", "put i1.gif I", "up",
        "mkd files", "cd files", "put l0.zip I", "quit"},
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    job_.Clear();
    addRoot(QStringLiteral("p0.html"));
    addRoot(QStringLiteral("p1.html"));
    addPicture(QStringLiteral("i0.gif"));
    addPicture(QStringLiteral("i1.gif"));
    addLink(QStringLiteral("l0.zip"));
    FakeSession session;
    TFtpUpload upload(&job_, profile_, &session);
    ASSERT_EQ(upload.StepCount(), 13);
    for (const Attempt& a : c.attempts) {
      session.refuse = a.refuse ? QString::fromUtf8(a.refuse) : QString();
      session.afterCall = [&upload, a](const QString& call) {
        if (a.stopAfter && call == QString::fromUtf8(a.stopAfter)) upload.Stop();
      };
      EXPECT_NE(run(upload).outcome, TFtpUpload::Outcome::Completed);
    }
    session.refuse.clear();
    session.afterCall = nullptr;
    session.calls.clear();
    const Run r = run(upload);
    EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Completed);
    EXPECT_EQ(session.calls, viaTemp(c.lastCalls));
    ASSERT_FALSE(r.steps.isEmpty());
    EXPECT_EQ(r.steps.first(), c.firstStep);
    EXPECT_EQ(r.steps.last(), 13);
    EXPECT_EQ(r.steps.size(), 13 - c.firstStep + 1);
  }
}

// A server that refuses the rename gets the file under its own name (and
// the rest of the job too), its temporary copy deleted; one that refuses
// the temporary name gets that file under its own name; a refusal that
// says the server has no room ends the job. A temporary file is deleted
// only when this upload's STOR began (the part sent takes no room), never
// when the server refused the STOR outright: that file is not ours.
TEST_F(FtpUpload, RefusalsAroundTheTemporaryName) {
  const struct {
    const char* refuse;
    int code;
    bool began;
    TFtpUpload::Outcome outcome;
    QStringList calls;  // after the login
    const char* told;
  } cases[] = {
      {"rename p0.html.tavolin-part p0.html",
       550,
       false,
       TFtpUpload::Outcome::Completed,
       {"put p0.html.tavolin-part A", "rename p0.html.tavolin-part p0.html", "dele p0.html.tavolin-part",
        "put p0.html A", "put p1.html A", "mkd images", "cd images", "put i0.gif I", "quit"},
       "This server does not rename files: p0.html and the files after it go up under their own names, so a "
       "connection cut while one is sent leaves it incomplete on the server until it is sent again."},
      {"put p0.html.tavolin-part A",
       553,
       false,
       TFtpUpload::Outcome::Completed,
       {"put p0.html.tavolin-part A", "put p0.html A", "put p1.html.tavolin-part A",
        "rename p1.html.tavolin-part p1.html", "mkd images", "cd images", "put i0.gif.tavolin-part I",
        "rename i0.gif.tavolin-part i0.gif", "quit"},
       "p0.html goes up under its own name instead, so a connection cut while it is sent leaves it incomplete on "
       "the server until it is sent again."},
      {"put p0.html.tavolin-part A",
       550,
       true,
       TFtpUpload::Outcome::Completed,
       {"put p0.html.tavolin-part A", "dele p0.html.tavolin-part", "put p0.html A", "put p1.html.tavolin-part A",
        "rename p1.html.tavolin-part p1.html", "mkd images", "cd images", "put i0.gif.tavolin-part I",
        "rename i0.gif.tavolin-part i0.gif", "quit"},
       "p0.html goes up under its own name instead, so a connection cut while it is sent leaves it incomplete on "
       "the server until it is sent again."},
      {"put p1.html.tavolin-part A",
       552,
       true,
       TFtpUpload::Outcome::Failed,
       {"put p0.html.tavolin-part A", "rename p0.html.tavolin-part p0.html", "put p1.html.tavolin-part A",
        "dele p1.html.tavolin-part"},
       "Upload file failed"},
      {"put p1.html.tavolin-part A",
       552,
       false,
       TFtpUpload::Outcome::Failed,
       {"put p0.html.tavolin-part A", "rename p0.html.tavolin-part p0.html", "put p1.html.tavolin-part A"},
       "Upload file failed"},
      // Cut: the part sent stays, and the log says where until when.
      {"put p1.html.tavolin-part A",
       0,
       true,
       TFtpUpload::Outcome::Failed,
       {"put p0.html.tavolin-part A", "rename p0.html.tavolin-part p0.html", "put p1.html.tavolin-part A"},
       "p1.html.tavolin-part stays on the server until Resume or the next publication replaces it."},
      {"rename p1.html.tavolin-part p1.html",
       0,
       false,
       TFtpUpload::Outcome::Failed,
       {"put p0.html.tavolin-part A", "rename p0.html.tavolin-part p0.html", "put p1.html.tavolin-part A",
        "rename p1.html.tavolin-part p1.html"},
       "p1.html.tavolin-part stays on the server until Resume or the next publication replaces it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refuse);
    job_.Clear();
    addRoot(QStringLiteral("p0.html"));
    addRoot(QStringLiteral("p1.html"));
    addPicture(QStringLiteral("i0.gif"));
    FakeSession session;
    session.refuse = QString::fromUtf8(c.refuse);
    session.refusalCode = c.code;
    session.refusedPutBegan = c.began;
    TFtpUpload upload(&job_, profile_, &session);
    const Run r = run(upload);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(session.calls.mid(2), c.calls);
    EXPECT_TRUE(r.log.contains(QString::fromUtf8(c.told))) << r.log.join('\n').toStdString();
    // Only a cut leaves a temporary file behind: a refusal deleted it, or
    // it was never written.
    EXPECT_EQ(r.log.join('\n').contains(QStringLiteral("stays on the server")), c.code == 0)
        << r.log.join('\n').toStdString();
  }
}

// A cut before the server took up the STOR leaves nothing of this upload
// behind, and the log does not say it does.
TEST_F(FtpUpload, CutBeforeTheStorBeganLeavesNothingToTell) {
  addRoot(QStringLiteral("p0.html"));
  session_.refuse = QStringLiteral("put p0.html.tavolin-part A");
  session_.refusedPutBegan = false;
  TFtpUpload upload(&job_, profile_, &session_);
  const Run r = run(upload);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed);
  EXPECT_FALSE(r.log.join('\n').contains(QStringLiteral("stays on the server"))) << r.log.join('\n').toStdString();
  EXPECT_FALSE(session_.calls.join(' ').contains(QStringLiteral("dele")));
}

// The server goes away in the middle of a page: every file it holds is its
// old one or the whole new one, the log says what happened in words, and
// once the server is back Resume sends the rest, counting each step once.
TEST_F(FtpUpload, ServerStoppedInTheMiddleOfAFileThenResume) {
  test::FtpTestServer::Options o;
  o.stopInUploadOf = QStringLiteral("Home.html*");
  o.stopAfterBytes = 1;
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  const QByteArray oldIndex = "<p>old index</p>\n", oldHome = QByteArray(30000, 'o') + "\n";
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site/images")));
  for (const auto& [name, bytes] : {std::pair{"site/index.html", oldIndex}, std::pair{"site/Home.html", oldHome},
                                    std::pair{"site/images/a.gif", QByteArray("GIF-old")}}) {
    QFile f(server.root() + QString::fromUtf8(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const QMap<QString, QByteArray> before = filesBelow(server.root());
  // Far larger than what one read of the server takes: it stops mid-file.
  const QByteArray newHome = QByteArray(2 * 1024 * 1024, 'n');
  job_.AddRootFile(file(QStringLiteral("index.html"), "<p>new index</p>"), QStringLiteral("index.html"));
  job_.AddRootFile(file(QStringLiteral("Home.html"), newHome), QStringLiteral("Home.html"));
  job_.Add(TPublishList::Pictures, file(QStringLiteral("a.gif"), "GIF-new"), QStringLiteral("a.gif"));
  job_.Add(TPublishList::Links, file(QStringLiteral("d.zip"), "PK-new"), QStringLiteral("d.zip"));
  test::loginTo(profile_, server, QStringLiteral("site"));
  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  const Run cut = run(upload);
  ASSERT_EQ(cut.outcome, TFtpUpload::Outcome::Failed) << cut.log.join('\n').toStdString();
  EXPECT_TRUE(server.waitUntilStopped());
  const QStringList ending = cut.log.mid(cut.log.size() - 5);
  EXPECT_EQ(ending, (QStringList{"The server closed the connection while Home.html was being sent.",
                                 "Upload file failed",
                                 "Home.html.tavolin-part stays on the server until Resume or the next publication "
                                 "replaces it.",
                                 QString(), "Publishing Failed ! "}))
      << cut.log.join('\n').toStdString();

  // The first page was replaced whole; the others are as they were, and the
  // part of Home.html that arrived is beside it, not in its place.
  QMap<QString, QByteArray> expected = before;
  expected[QStringLiteral("site/index.html")] = "<p>new index</p>";
  QMap<QString, QByteArray> after = filesBelow(server.root());
  const QByteArray part = after.take(QStringLiteral("site/Home.html.tavolin-part"));
  EXPECT_EQ(after, expected);
  EXPECT_LT(part.size(), newHome.size());

  ASSERT_TRUE(server.restart(test::FtpTestServer::Options()));
  const Run resumed = run(upload);
  const QString log = resumed.log.join('\n');
  ASSERT_EQ(resumed.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
  EXPECT_EQ(filesBelow(server.root()),
            (QMap<QString, QByteArray>{{"site/index.html", "<p>new index</p>"},
                                       {"site/Home.html", newHome},
                                       {"site/images/a.gif", "GIF-new"},
                                       {"site/files/d.zip", "PK-new"}}));
  // Home.html again and what follows it; index.html not again.
  EXPECT_FALSE(log.contains(QStringLiteral("index.html"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("> RNTO Home.html"))) << log.toStdString();
  ASSERT_FALSE(cut.steps.isEmpty());
  ASSERT_FALSE(resumed.steps.isEmpty());
  EXPECT_EQ(resumed.steps.first(), cut.steps.last());
  EXPECT_EQ(resumed.steps.last(), upload.StepCount());
}

// A server that will not rename files gets each file under its own name,
// the first temporary copy deleted, and the log says so.
TEST_F(FtpUpload, ServerRefusingTheRenameGetsTheDirectUpload) {
  test::FtpTestServer::Options o;
  o.answers.insert(QStringLiteral("RNFR"), QStringLiteral("550 Renaming is not allowed here."));
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
  {
    QFile f(server.root() + QStringLiteral("site/index.html"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>old</p>");
  }
  job_.AddRootFile(file(QStringLiteral("index.html"), "<p>new</p>"), QStringLiteral("index.html"));
  job_.AddRootFile(file(QStringLiteral("about.html"), "<p>about</p>"), QStringLiteral("about.html"));
  job_.Add(TPublishList::Pictures, file(QStringLiteral("a.gif"), "GIF"), QStringLiteral("a.gif"));
  test::loginTo(profile_, server, QStringLiteral("site"));
  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  const Run r = run(upload);
  const QString log = r.log.join('\n');
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
  EXPECT_EQ(filesBelow(server.root()), (QMap<QString, QByteArray>{{"site/index.html", "<p>new</p>"},
                                                                  {"site/about.html", "<p>about</p>"},
                                                                  {"site/images/a.gif", "GIF"}}));
  EXPECT_TRUE(r.log.contains(QStringLiteral(
      "The server refused to rename index.html.tavolin-part to index.html (550 Renaming is not allowed here.).")))
      << log.toStdString();
  EXPECT_TRUE(r.log.contains(QStringLiteral(
      "This server does not rename files: index.html and the files after it go up under their own names, so a "
      "connection cut while one is sent leaves it incomplete on the server until it is sent again.")))
      << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("> RNFR")), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("> STOR about.html\n")));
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
  test::loginTo(profile_, server, QStringLiteral("site"), QStringLiteral("ftp://127.0.0.1"));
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
  EXPECT_EQ(types, (QStringList{"> TYPE A", "> STOR index.html.tavolin-part", "> TYPE I", "> STOR a.gif.tavolin-part",
                                "> TYPE A", "> STOR n.txt.tavolin-part", "> TYPE I", "> STOR b.gif.tavolin-part",
                                "> STOR d.zip.tavolin-part"}));
  // Each went up beside its own name and took it; nothing else is left.
  EXPECT_EQ(server.events().filter(QStringLiteral("received ")).size(), 5);
  EXPECT_TRUE(QStringList(filesBelow(server.root()).keys()).filter(QStringLiteral("tavolin-part")).isEmpty());
}

// A file costs the commands it needs and no more: the passive address, the
// upload under its temporary name and the rename; the type only where the
// kind changes, no NOOP between files.
TEST_F(FtpUpload, EachFileTakesOnlyTheCommandsItNeeds) {
  test::FtpTestServer server;
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  QDir().mkpath(server.root() + QStringLiteral("site/images"));
  for (const char* name : {"a.html", "b.html", "c.html"})
    job_.AddRootFile(file(QString::fromUtf8(name), "<p>page</p>\r\n"), QString::fromUtf8(name));
  for (const char* name : {"a.gif", "b.gif"})
    job_.Add(TPublishList::Pictures, file(QString::fromUtf8(name), QByteArray("GIF\0", 4)), QString::fromUtf8(name));
  test::loginTo(profile_, server, QStringLiteral("site"));
  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  const Run r = run(upload);
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << r.log.join('\n').toStdString();
  // The commands from the first file's on, without their arguments but the
  // type's.
  // The change into the picture folder (MKD, and CWD as libcurl words it)
  // is the phase's, not a file's.
  QStringList sent, folder;
  bool started = false;
  for (const QString& l : r.log) {
    if (!l.startsWith(QLatin1String("> "))) continue;
    const QString verb = l.mid(2).section(QLatin1Char(' '), 0, 0);
    started = started || verb == QLatin1String("EPSV") || verb == QLatin1String("PASV");
    if (!started) continue;
    if (verb == QLatin1String("MKD") || verb == QLatin1String("CWD"))
      folder << verb;
    else
      sent << (verb == QLatin1String("TYPE") ? l.mid(2) : verb);
  }
  const QStringList file = {"EPSV", "STOR", "RNFR", "RNTO"};
  QStringList expected;
  expected << "EPSV" << "TYPE A" << "STOR" << "RNFR" << "RNTO" << file << file;
  expected << "NOOP";  // before the MKD
  expected << "EPSV" << "TYPE I" << "STOR" << "RNFR" << "RNTO" << file;
  EXPECT_EQ(sent, expected) << r.log.join('\n').toStdString();
  EXPECT_EQ(folder.first(), QStringLiteral("MKD"));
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
  test::loginTo(profile_, server, QStringLiteral("site"));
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
  test::loginTo(profile_, server, server.writableFolder());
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
  // A certificate that checked out counts as shown: no plain text later.
  EXPECT_TRUE(upload.Profile().CertificateSeen);
  EXPECT_FALSE(log.contains(QStringLiteral("Tls-pass-52")));
  EXPECT_TRUE(log.contains(QStringLiteral("> PASS *******")));
}

// Text mode only for what is known to be 8-bit or UTF-8 text: by its
// extension and by its bytes.
TEST_F(FtpUpload, TransferTypeByExtensionAndBytes) {
  const QByteArray big(100 * 1024, 'a');
  const struct {
    const char* name;
    QByteArray bytes;
    FtpTransferType type;
  } cases[] = {
      {"index.html", "<p>a</p>\r\n", FtpTransferType::Ascii},
      {"notes.txt", "plain\r\ntext\r\n", FtpTransferType::Ascii},
      {"empty.txt", "", FtpTransferType::Ascii},
      {"utf8.txt", "\xEF\xBB\xBFh\xC3\xA9llo\r\n", FtpTransferType::Ascii},
      {"latin1.csv", "caf\xE9;na\xEFve\r\n", FtpTransferType::Ascii},
      {"utf16le.txt", test::Utf16WithMark(QStringLiteral("hi\r\n"), true), FtpTransferType::Binary},
      {"utf16be.txt", test::Utf16WithMark(QStringLiteral("hi\r\n"), false), FtpTransferType::Binary},
      {"utf32le.txt", QByteArray("\xFF\xFE\0\0h\0\0\0", 8), FtpTransferType::Binary},
      {"utf32be.txt", QByteArray("\0\0\xFE\xFF\0\0\0h", 8), FtpTransferType::Binary},
      {"nul-late.txt", big + QByteArray(1, '\0') + "tail", FtpTransferType::Binary},
      {"long.txt", big + big, FtpTransferType::Ascii},
      {"page.gif", "text in a picture's name", FtpTransferType::Binary},
      {"noextension", "text", FtpTransferType::Binary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file(QString::fromUtf8(c.name), c.bytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(FtpTransferTypeOf(path, f.handle()), c.type);
  }
}

// A text in UTF-16 linked from a page arrives byte for byte, on a server
// that turns CR LF into LF in text mode and on one that keeps what it gets;
// an 8-bit text beside it still goes up as text. "\u0D0A\n" in UTF-16LE
// holds the bytes CR LF, which text mode would have made LF.
TEST_F(FtpUpload, Utf16TextArrivesByteForByte) {
  const QByteArray le = test::Utf16WithMark(QStringLiteral("Notes \u0D0A\nline two\r\n"), true);
  const QByteArray be = test::Utf16WithMark(QStringLiteral("Big\r\nend \u0A0D\n"), false);
  const struct {
    test::FtpTestServer::Engine engine;
    QByteArray plain;  // "a\r\nb\r\n" as the server keeps it
  } cases[] = {{test::FtpTestServer::Engine::Pyftpdlib, "a\nb\n"},
               {test::FtpTestServer::Engine::Vsftpd, "a\r\nb\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.engine));
    test::FtpTestServer::Options o;
    o.engine = c.engine;
    test::FtpTestServer server(o);
    ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
    const QString folder = server.writableFolder().isEmpty() ? QStringLiteral("site") : server.writableFolder();
    const QString root = server.writableFolder().isEmpty() ? QStringLiteral("site/") : QString();
    QDir().mkpath(server.root() + root);
    job_.Clear();
    job_.AddRootFile(file(QStringLiteral("index.html"), "<p>a</p>\r\n"), QStringLiteral("index.html"));
    job_.Add(TPublishList::Links, file(QStringLiteral("notes.txt"), le), QStringLiteral("notes.txt"));
    job_.Add(TPublishList::Links, file(QStringLiteral("big.txt"), be), QStringLiteral("big.txt"));
    job_.Add(TPublishList::Links, file(QStringLiteral("plain.txt"), "a\r\nb\r\n"), QStringLiteral("plain.txt"));
    test::loginTo(profile_, server, folder);
    auto session = createFtpSession();
    TFtpUpload upload(&job_, profile_, session.get());
    upload.TimeoutSeconds = 10;
    upload.CaFile = server.certFile();
    const Run r = run(upload);
    ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << r.log.join('\n').toStdString();
    EXPECT_EQ(server.fileContent(root + QStringLiteral("files/notes.txt")), le);
    EXPECT_EQ(server.fileContent(root + QStringLiteral("files/big.txt")), be);
    EXPECT_EQ(server.fileContent(root + QStringLiteral("files/plain.txt")), c.plain);
  }
}

// A server that will not take the temporary name gets the file under its
// own; a user's own file of the temporary name is neither deleted nor
// changed, and no DELE is sent for it.
TEST_F(FtpUpload, UsersTemporaryNameFileKeptWhenTheServerRefusesIt) {
  test::FtpTestServer::Options o;
  o.answers.insert(QStringLiteral("STOR *.tavolin-part"), QStringLiteral("550 Not a name this server takes."));
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
  const QByteArray mine = "the user's own file of that name";
  {
    QFile f(server.root() + QStringLiteral("site/index.html.tavolin-part"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mine);
  }
  job_.AddRootFile(file(QStringLiteral("index.html"), "<p>new</p>"), QStringLiteral("index.html"));
  test::loginTo(profile_, server, QStringLiteral("site"));
  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  const Run r = run(upload);
  const QString log = r.log.join('\n');
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
  EXPECT_EQ(server.fileContent(QStringLiteral("site/index.html")), QByteArray("<p>new</p>"));
  EXPECT_EQ(server.fileContent(QStringLiteral("site/index.html.tavolin-part")), mine);
  EXPECT_FALSE(log.contains(QStringLiteral("> DELE"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("index.html goes up under its own name instead"))) << log.toStdString();
}

// A server without room says so with 451, 452 or 552: the log calls it
// that, where an ordinary refusal still speaks of the account or the name.
TEST_F(FtpUpload, NoRoomOnTheServerIsCalledWhatItIs) {
  const struct {
    const char* reply;
    const char* told;
  } cases[] = {
      {"451 Failure writing to local file.",
       "The server could not write index.html (451 Failure writing to local file.): most often its disk is full, "
       "or the account's space is used up."},
      {"452 Insufficient storage space.",
       "The server has no room for index.html: its disk is full (452 Insufficient storage space.)."},
      {"552 Quota exceeded.",
       "The server has no room for index.html: the account's space (its quota) is used up, or its disk is full (552 "
       "Quota exceeded.)."},
      {"550 Permission denied.",
       "The server refused to store index.html (550 Permission denied.): the account may not write there, or the "
       "server does not allow the name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    test::FtpTestServer::Options o;
    o.answers.insert(QStringLiteral("STOR"), QString::fromUtf8(c.reply));
    test::FtpTestServer server(o);
    ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
    ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
    job_.Clear();
    job_.AddRootFile(file(QStringLiteral("index.html"), "<p>new</p>"), QStringLiteral("index.html"));
    test::loginTo(profile_, server, QStringLiteral("site"));
    auto session = createFtpSession();
    TFtpUpload upload(&job_, profile_, session.get());
    upload.TimeoutSeconds = 10;
    const Run r = run(upload);
    const QString log = r.log.join('\n');
    EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed) << log.toStdString();
    EXPECT_TRUE(r.log.contains(QString::fromUtf8(c.told))) << log.toStdString();
    // Refused outright: nothing of this upload's is there to delete.
    EXPECT_FALSE(log.contains(QStringLiteral("> DELE"))) << log.toStdString();
  }
}

// The SHA-256 fingerprint of a PEM certificate file, as openssl prints it.
QString fingerprintOf(const QString& certFile) {
  QProcess ssl;
  ssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), certFile,
                                        QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                        QStringLiteral("-sha256")});
  if (!ssl.waitForFinished(test::kReadyWaitMs)) return QString();
  const QString out = QString::fromUtf8(ssl.readAllStandardOutput()).trimmed();
  return out.mid(out.indexOf(QLatin1Char('=')) + 1).toUpper();
}

// A server with a self-signed certificate: refused and the certificate
// shown, with nothing sent in the clear (though the profile does not
// require TLS); trusted by its fingerprint, the publication goes through;
// a server that presents another certificate later is refused and shown
// again.
TEST_F(FtpUpload, SelfSignedCertificateTrustedByItsFingerprint) {
  test::FtpTestServer::Options o;
  o.security = test::FtpTestServer::Security::Tls;
  o.engine = test::FtpTestServer::Engine::Vsftpd;
  auto server = std::make_unique<test::FtpTestServer>(o);
  ASSERT_TRUE(server->problem().isEmpty()) << "no test FTP server: " << server->problem().toStdString();
  const QString first = fingerprintOf(server->certFile());
  ASSERT_EQ(first.size(), 95) << first.toStdString();
  job_.AddRootFile(file(QStringLiteral("index.html"), "<p>a</p>\r\n"), QStringLiteral("index.html"));
  job_.Add(TPublishList::Pictures, file(QStringLiteral("a.gif"), QByteArray("GIF\r\n\0", 6)), QStringLiteral("a.gif"));
  job_.Add(TPublishList::Links, file(QStringLiteral("d.zip"), "PK"), QStringLiteral("d.zip"));
  test::loginTo(profile_, *server, server->writableFolder());
  profile_.RequireEncryption = false;
  const auto publish = [&](const QString& trusted, FtpCertificate* refused) {
    profile_.TrustedCertificate = trusted;
    auto session = createFtpSession();
    TFtpUpload upload(&job_, profile_, session.get());
    upload.TimeoutSeconds = 10;
    const Run r = run(upload);
    *refused = session->untrustedCertificate();
    return r;
  };
  const auto nothingInTheClear = [](const Run& r) {
    const QString log = r.log.join('\n');
    EXPECT_FALSE(log.contains(QStringLiteral("> USER"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("> PASS"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("not encrypted"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Nothing else was sent: no user name, no password.")))
        << log.toStdString();
  };

  FtpCertificate shown;
  Run r = publish(QString(), &shown);
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed);
  nothingInTheClear(r);
  EXPECT_EQ(shown.sha256, first);
  EXPECT_EQ(shown.subject, QStringLiteral("CN=127.0.0.1"));
  EXPECT_EQ(shown.issuer, QStringLiteral("CN=127.0.0.1"));
  EXPECT_TRUE(shown.notBefore.isValid() && shown.notAfter > shown.notBefore);
  EXPECT_LE(shown.notBefore, QDateTime::currentDateTimeUtc().addSecs(60));
  EXPECT_FALSE(shown.problem.isEmpty());
  EXPECT_TRUE(server->fileContent(QStringLiteral("index.html")).isEmpty());

  // Trusted: published over TLS, every data connection included.
  r = publish(shown.sha256, &shown);
  QString log = r.log.join('\n');
  ASSERT_EQ(r.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
  EXPECT_TRUE(shown.isNull());
  EXPECT_TRUE(log.contains(QStringLiteral("The connection is encrypted (TLS).")));
  EXPECT_TRUE(log.contains(QStringLiteral("The server's certificate is the one trusted for this profile (SHA-256 ") +
                           first + QStringLiteral(").")))
      << log.toStdString();
  EXPECT_EQ(server->fileContent(QStringLiteral("index.html")), QByteArray("<p>a</p>\r\n"));
  EXPECT_EQ(server->fileContent(QStringLiteral("images/a.gif")), QByteArray("GIF\r\n\0", 6));
  EXPECT_EQ(server->fileContent(QStringLiteral("files/d.zip")), QByteArray("PK"));

  // The server's certificate changes: asked about again, nothing sent.
  server = std::make_unique<test::FtpTestServer>(o);
  ASSERT_TRUE(server->problem().isEmpty()) << "no test FTP server: " << server->problem().toStdString();
  const QString second = fingerprintOf(server->certFile());
  ASSERT_NE(second, first);
  test::loginTo(profile_, *server, server->writableFolder());
  r = publish(first, &shown);
  log = r.log.join('\n');
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed);
  nothingInTheClear(r);
  EXPECT_EQ(shown.sha256, second);
  EXPECT_TRUE(log.contains(QStringLiteral("another certificate than the one trusted for this profile")))
      << log.toStdString();
  EXPECT_TRUE(server->fileContent(QStringLiteral("index.html")).isEmpty());
}


// A server shows a certificate that does not check out, and the user does
// not trust it; when the next connection gets "500" to AUTH (the server, or
// someone in between, drops TLS), Resume and a later publication refuse it
// with words that say why, and send no user name or password. A profile
// that never saw a certificate still logs in as plain text, and says so.
TEST_F(FtpUpload, ServerThatShowedACertificateNeverGetsPlainText) {
  test::FtpTestServer::Options o;
  o.security = test::FtpTestServer::Security::Tls;
  o.answers.insert(QStringLiteral("AUTH"), QStringLiteral("500 Command not understood."));
  o.answersFromConnection = 2;
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
  job_.AddRootFile(file(QStringLiteral("index.html"), "<p>a</p>"), QStringLiteral("index.html"));
  test::loginTo(profile_, server, QStringLiteral("site"));
  profile_.RequireEncryption = false;
  const QString password = server.password();
  const auto nothingInTheClear = [&](const Run& r) {
    const QString log = r.log.join('\n');
    EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("> USER"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("> PASS"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("not encrypted"))) << log.toStdString();
  };
  const QString dropped = QStringLiteral(
      "Unable to establish a connection to server: The server no longer offers encryption (TLS), though it showed "
      "a certificate to this profile before: nothing is sent as plain text, no user name, no password. Should the "
      "server really have stopped offering TLS, clear \"Require encryption (TLS)\" in the profile's settings.");

  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  const Run refused = run(upload);
  nothingInTheClear(refused);
  EXPECT_FALSE(session->untrustedCertificate().isNull());
  EXPECT_TRUE(upload.Profile().CertificateSeen);

  // Resume: the server no longer takes up TLS.
  const Run resumed = run(upload);
  nothingInTheClear(resumed);
  EXPECT_TRUE(resumed.log.contains(QStringLiteral("> AUTH TLS"))) << resumed.log.join('\n').toStdString();
  EXPECT_TRUE(resumed.log.contains(dropped)) << resumed.log.join('\n').toStdString();

  // A later publication with the profile as the run left it.
  auto again = createFtpSession();
  TFtpUpload later(&job_, upload.Profile(), again.get());
  later.TimeoutSeconds = 10;
  const Run second = run(later);
  nothingInTheClear(second);
  EXPECT_TRUE(second.log.contains(dropped)) << second.log.join('\n').toStdString();
  EXPECT_TRUE(server.fileContent(QStringLiteral("site/index.html")).isEmpty());

  // A profile that never saw one: plain text, as the log says.
  auto plain = createFtpSession();
  TFtpUpload fresh(&job_, profile_, plain.get());
  fresh.TimeoutSeconds = 10;
  const Run clear = run(fresh);
  const QString log = clear.log.join('\n');
  ASSERT_EQ(clear.outcome, TFtpUpload::Outcome::Completed) << log.toStdString();
  EXPECT_TRUE(log.contains(
      QStringLiteral("The connection is not encrypted: the password and the files are sent as plain text.")))
      << log.toStdString();
  EXPECT_FALSE(fresh.Profile().CertificateSeen);
  EXPECT_EQ(server.fileContent(QStringLiteral("site/index.html")), QByteArray("<p>a</p>"));
}

// A server whose disk fills drops the data connection and answers "451"
// (vsftpd: "451 Failure writing to local file."): the log names the lack of
// room, not a cut connection; the part sent is deleted, and Resume, which
// meets the same full disk, says the same. A server that is cut off without
// an answer is still told as a closed connection.
TEST_F(FtpUpload, AnswerAfterACutSendIsReadAndNamed) {
  const struct {
    const char* reply;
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
  };
  // Far more than the sockets hold: the send is still going when the
  // server drops the data connection.
  const QByteArray big(48 * 1024 * 1024, 'b');
  const QString bigFile = file(QStringLiteral("big.bin"), big);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    test::FtpTestServer::Options o;
    o.failWriteAfterBytes = 64 * 1024;
    o.failWriteReply = QString::fromUtf8(c.reply);
    test::FtpTestServer server(o);
    ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
    ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
    job_.Clear();
    job_.AddRootFile(file(QStringLiteral("index.html"), "<p>new</p>"), QStringLiteral("index.html"));
    job_.AddRootFile(bigFile, QStringLiteral("big.bin"));
    test::loginTo(profile_, server, QStringLiteral("site"));
    auto session = createFtpSession();
    TFtpUpload upload(&job_, profile_, session.get());
    upload.TimeoutSeconds = 10;
    for (int attempt = 0; attempt < 2; ++attempt) {  // the publication, then Resume
      SCOPED_TRACE(attempt);
      const Run r = run(upload);
      const QString log = r.log.join('\n');
      EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed) << log.toStdString();
      EXPECT_TRUE(r.log.contains(QString::fromUtf8(c.told))) << log.toStdString();
      EXPECT_TRUE(r.log.contains(QStringLiteral("Resume sends big.bin again once the server has room for it.")))
          << log.toStdString();
      EXPECT_FALSE(log.contains(QStringLiteral("closed the connection"))) << log.toStdString();
      EXPECT_FALSE(log.contains(QStringLiteral("stays on the server"))) << log.toStdString();
      EXPECT_TRUE(log.endsWith(QStringLiteral("Publishing Failed ! "))) << log.toStdString();
    }
    EXPECT_EQ(server.fileContent(QStringLiteral("site/index.html")), QByteArray("<p>new</p>"));
    EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("site/big.bin.tavolin-part")));
    EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("site/big.bin")));
  }

  // No answer at all: the connection was cut, and the part stays until the
  // next try replaces it.
  test::FtpTestServer::Options o;
  o.stopInUploadOf = QStringLiteral("big.bin*");
  o.stopAfterBytes = 64 * 1024;
  test::FtpTestServer server(o);
  ASSERT_TRUE(server.problem().isEmpty()) << "no test FTP server: " << server.problem().toStdString();
  ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("site")));
  job_.Clear();
  job_.AddRootFile(bigFile, QStringLiteral("big.bin"));
  test::loginTo(profile_, server, QStringLiteral("site"));
  auto session = createFtpSession();
  TFtpUpload upload(&job_, profile_, session.get());
  upload.TimeoutSeconds = 10;
  const Run r = run(upload);
  const QString log = r.log.join('\n');
  EXPECT_EQ(r.outcome, TFtpUpload::Outcome::Failed) << log.toStdString();
  EXPECT_TRUE(r.log.contains(QStringLiteral("The server closed the connection while big.bin was being sent.")))
      << log.toStdString();
  EXPECT_TRUE(r.log.contains(
      QStringLiteral("big.bin.tavolin-part stays on the server until Resume or the next publication replaces it.")))
      << log.toStdString();
}

}  // namespace
}  // namespace tavolin
