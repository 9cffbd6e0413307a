// A site file whose name is not UTF-8 ("caf\xE9.wss" from a Latin-1
// archive): the windowless export and the editor's open say that its name
// cannot be read, never that the file is missing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common/TestEnv.h"
#include "common/TestWaits.h"
#include "editor/EditorSiteFixture.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

using namespace tavolin;

namespace {

struct RawRun {
  bool ended = false;
  int code = -1;
  QByteArray err;
};

// Runs the program with arguments given as bytes, as a shell passes them;
// a run still going after 60 s is stopped.
RawRun runRaw(const std::vector<QByteArray>& args, const QString& tmp) {
  RawRun r;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return r;
  const QByteArray program = QFile::encodeName(test::programPath());
  std::vector<QByteArray> env;
  for (char** e = environ; *e; ++e) {
    const QByteArray entry(*e);
    if (entry.startsWith("TMPDIR=") || entry.startsWith("QT_QPA_PLATFORM=")) continue;
    env.push_back(entry);
  }
  env.push_back("TMPDIR=" + QFile::encodeName(QDir::cleanPath(tmp)));
  env.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> argv{const_cast<char*>(program.constData())};
  for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (QByteArray& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 2);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execve(program.constData(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return r;
  }
  // However long a busy machine takes to start and end it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tavolin::test::kReadyWaitMs);
  char buf[4096];
  for (;;) {
    pollfd p{pipeFds[0], POLLIN, 0};
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now())
                             .count());
    if (left <= 0) break;
    if (::poll(&p, 1, left) <= 0) continue;
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.err.append(buf, n);
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return r;
  }
  r.ended = true;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool putRaw(const QByteArray& path, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  return ::close(fd) == 0 && ok;
}

QByteArray fixture(const QString& name) {
  QFile f(test::fixturePath(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class OneAnswerDialogs : public FileDialogService {
 public:
  explicit OneAnswerDialogs(QString answer) : answer_(std::move(answer)) {}
  QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return answer_; }
  QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return answer_;
  }

 private:
  QString answer_;
};

}  // namespace

TEST(UnreadableNames, TheExportSaysTheNameCannotBeReadAndAMissingFileIsStillMissing) {
  const QString dir = test::makeTempDir("latin1-export");
  const QString tmp = test::makeTempDir("latin1-export-tmp");
  const QByteArray raw = QFile::encodeName(dir);
  // The toolkit cannot see these names, so the test removes them itself.
  struct RemoveRaw {
    QByteArray raw;
    ~RemoveRaw() {
      ::unlink((raw + "caf\xE9.wss").constData());
      ::rmdir((raw + "d\xE9j\xE0").constData());
    }
  } removeRaw{raw};
  ASSERT_TRUE(putRaw(raw + "caf\xE9.wss", fixture("editor/plain.wss")));
  ASSERT_TRUE(putRaw(raw + "site.wss", fixture("editor/plain.wss")));
  struct Case {
    const char* what;
    QByteArray site, folder;
    const char* said;    // in the message
    const char* notSaid;
  };
  const Case cases[] = {
      {"a Latin-1 site name", raw + "caf\xE9.wss", raw + "out1", "caf\\xE9.wss", "no such file"},
      {"a missing file", raw + "gone\xE9.wss", raw + "out2", "no such file", "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RawRun r = runRaw({"--export", c.site, c.folder}, tmp);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(c.notSaid)) << r.err.toStdString();
    if (QByteArray(c.said).contains("\\xE9")) {
      EXPECT_TRUE(r.err.contains("cannot be read")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(c.folder))) << "nothing is made for a site that is not read";
  }
  // An export folder named in Latin-1 that is there is not made again under a spoilt name.
  ASSERT_EQ(::mkdir((raw + "d\xE9j\xE0").constData(), 0755), 0);
  const RawRun r = runRaw({"--export", raw + "site.wss", raw + "d\xE9j\xE0"}, tmp);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("d\\xE9j\\xE0")) << r.err.toStdString();
  EXPECT_EQ(QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList()) << "no folder under a spoilt name";
}

// The editor's command line (its first open), the open dialog and the
// recent list: the message names the file with its bytes, and Open keeps
// the site that is open.
TEST(UnreadableNames, TheEditorSaysTheNameCannotBeRead) {
  test::ScopedEditorDialogs keep;
  test::EditorSiteFixture f(QStringLiteral("demo.wss"));
  const QByteArray raw = QFile::encodeName(f.dir);
  struct RemoveRaw {
    QByteArray file;
    ~RemoveRaw() { ::unlink(file.constData()); }
  } removeRaw{raw + "caf\xE9.wss"};
  ASSERT_TRUE(putRaw(raw + "caf\xE9.wss", fixture("editor/plain.wss")));
  const QString spoilt = QFile::decodeName(raw + "caf\xE9.wss");
  const QString shown = f.dir + "caf\\xE9.wss";
  const auto saidUnreadable = [&] {
    const QStringList texts = f.boxes->texts();
    return texts.size() == 1 && texts[0].contains(shown) && texts[0].contains("cannot be read") &&
           !texts[0].contains("not exist");
  };
  // Open: the demo site stays open.
  EditorDialogs().files = std::make_shared<OneAnswerDialogs>(spoilt);
  CurrentSite->SetModified(true);
  f.editor->actFileLoadExecute();
  EXPECT_TRUE(saidUnreadable()) << f.boxes->texts().join("\n").toStdString();
  EXPECT_EQ(CurrentSite->GetFileName(), f.dir + "demo.wss");
  // The recent list.
  f.boxes->boxes.clear();
  f.editor->RecentItemClick(spoilt);
  EXPECT_TRUE(saidUnreadable()) << f.boxes->texts().join("\n").toStdString();
  EXPECT_EQ(CurrentSite->GetFileName(), f.dir + "demo.wss");
  // Opened as the command line opens it: a new site after the message.
  f.boxes->boxes.clear();
  f.editor->CloseSite();
  f.editor->OpenSite(spoilt, false);
  EXPECT_TRUE(saidUnreadable()) << f.boxes->texts().join("\n").toStdString();
  ASSERT_NE(CurrentSite, nullptr);
  EXPECT_TRUE(CurrentSite->GetFileName().isEmpty());
}

namespace {

// The names in a folder as the disk spells them.
QList<QByteArray> rawEntries(const QByteArray& dir) {
  QList<QByteArray> out;
  if (DIR* d = ::opendir(dir.constData())) {
    while (const dirent* e = ::readdir(d)) {
      const QByteArray name(e->d_name);
      if (name != "." && name != "..") out << name;
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool isFolderWithFiles(const QByteArray& path) {
  struct stat st {};
  return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && !rawEntries(path).isEmpty();
}

}  // namespace

// The windowless export into a folder named as the user typed it: UTF-8
// names of every kind are made and written; a name with a byte that is not
// UTF-8 (new, or a new folder inside a Latin-1 one) is refused with the
// reason and exit status 1, and no folder of another name appears.
TEST(UnreadableNames, TheExportWritesIntoTheFolderNamedOrRefusesIt) {
  const QString dir = test::makeTempDir("latin1-folder");
  const QString tmp = test::makeTempDir("latin1-folder-tmp");
  const QByteArray raw = QFile::encodeName(dir);
  struct RemoveRaw {
    QByteArray raw;
    ~RemoveRaw() { ::rmdir((raw + "d\xE9j\xE0").constData()); }
  } removeRaw{raw};
  const QByteArray site = raw + "site.wss";
  ASSERT_TRUE(putRaw(site, fixture("editor/plain.wss")));
  ASSERT_EQ(::mkdir((raw + "d\xE9j\xE0").constData(), 0755), 0);
  struct Case {
    const char* what;
    QByteArray folder;  // under dir
    int code;
    const char* said;  // in the message of a refusal
  };
  const Case cases[] = {
      {"a plain name", "out", 0, nullptr},
      {"a UTF-8 name with accents", "d\xC3\xA9j\xC3\xA0 vu", 0, nullptr},
      {"a CJK name", "\xE5\x87\xBA\xE5\x8A\x9B", 0, nullptr},
      {"a name with spaces", "my site export", 0, nullptr},
      {"a new name with a Latin-1 byte", "out\xE9", 1, "out\\xE9 cannot be made"},
      {"a new folder in a Latin-1 one", "d\xE9j\xE0/new", 1, "d\\xE9j\\xE0/new cannot be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QList<QByteArray> before = rawEntries(raw);
    const QList<QByteArray> inLatin1 = rawEntries(raw + "d\xE9j\xE0");
    const RawRun r = runRaw({"--export", site, raw + c.folder}, tmp);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    if (c.code == 0) {
      EXPECT_TRUE(isFolderWithFiles(raw + c.folder)) << "the export is in the folder named";
      continue;
    }
    EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("not UTF-8")) << r.err.toStdString();
    EXPECT_EQ(rawEntries(raw), before) << "no folder of another name";
    EXPECT_EQ(rawEntries(raw + "d\xE9j\xE0"), inLatin1);
  }
}

// Folders chosen in the editor (the export's folder dialog, the publication
// into a folder, the files folder of a save with files): in a folder whose
// name is not UTF-8 nothing is made under the spoilt name, and the user is
// told why; UTF-8 names are written.
TEST(UnreadableNames, AFolderChosenInTheEditorIsWrittenAsNamedOrRefused) {
  test::ScopedEditorDialogs keep;
  test::EditorSiteFixture f(QStringLiteral("plain.wss"));
  const QByteArray raw = QFile::encodeName(f.dir);
  struct RemoveRaw {
    QByteArray raw;
    ~RemoveRaw() { ::rmdir((raw + "d\xE9j\xE0").constData()); }
  } removeRaw{raw};
  ASSERT_EQ(::mkdir((raw + "d\xE9j\xE0").constData(), 0755), 0);
  // What a folder dialog gives for the Latin-1 folder.
  const QString latin1 = QFile::decodeName(raw + "d\xE9j\xE0");
  const QString shownNew = f.dir + "d\\xE9j\\xE0/new";
  struct Case {
    const char* what;
    QString folder;
    bool written;
  };
  const Case cases[] = {
      {"a plain name", f.dir + "out", true},
      {"accents and spaces", f.dir + QString::fromUtf8("déjà vu"), true},
      {"a CJK name", f.dir + QString::fromUtf8("出力"), true},
      {"a new folder in a Latin-1 one", latin1 + "/new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.boxes->boxes.clear();
    EditorDialogs().exportFolder = [&](QWidget*, const QString&, const QString&) { return c.folder; };
    f.editor->action("actFileExport")->trigger();
    const QStringList said = f.boxes->texts();
    if (c.written) {
      EXPECT_EQ(said.join("\n").toStdString(), "");
      EXPECT_TRUE(isFolderWithFiles(QFile::encodeName(c.folder)));
      continue;
    }
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(shownNew + " cannot be made")) << said[0].toStdString();
    EXPECT_EQ(rawEntries(raw + "d\xE9j\xE0"), QList<QByteArray>());
  }
  // Published into a folder there.
  {
    SCOPED_TRACE("publish into a folder");
    TSitePublishInfo job;
    job.OutputFolder = latin1 + "/new/";
    EXPECT_FALSE(PublishSite(CurrentSite, &job, false));
    EXPECT_TRUE(job.Errors().join("\n").contains(shownNew + " cannot be made")) << job.Errors().join("\n").toStdString();
    EXPECT_EQ(rawEntries(raw + "d\xE9j\xE0"), QList<QByteArray>());
  }
  // Saved with its files there; the open site keeps its file.
  {
    SCOPED_TRACE("save with files");
    f.boxes->boxes.clear();
    const bool relative = SaveRelative;
    SaveRelative = true;
    EXPECT_FALSE(f.editor->SaveSiteTo(latin1 + "/site.wss"));
    SaveRelative = relative;
    const QStringList said = f.boxes->texts();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(f.dir + "d\\xE9j\\xE0/site.files cannot be made")) << said[0].toStdString();
    EXPECT_EQ(rawEntries(raw + "d\xE9j\xE0"), QList<QByteArray>());
    EXPECT_EQ(CurrentSite->GetFileName(), f.dir + "plain.wss");
  }
}
