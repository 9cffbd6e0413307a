// The program run from the command line, as a user in a terminal runs it:
// --help, the windowless export of files that are no sites, and several
// processes of one user at once, each keeping its own working folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <memory>

#include "app/CommandLine.h"
#include "common/MetafileBuilder.h"
#include "common/NonRegularFiles.h"
#include "common/TestEnv.h"
#include "platform/Folders.h"

namespace tavolin::test {
namespace {

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every run gets the test's own home, settings and fonts, and the
// temporary folder given. With a display it runs on the tests' window
// system, where a window no one sees waits for ever; without one it runs
// as from a terminal over a remote login.
// Without a display, platform is the window system the environment names
// (none when empty).
std::unique_ptr<QProcess> start(const QStringList& args, const QString& tmp, bool display = true,
                                const QString& platform = {}) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", QDir::cleanPath(tmp));
  if (display) {
    env.insert("QT_QPA_PLATFORM", "offscreen");
  } else {
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
  }
  p->setProcessEnvironment(env);
  p->start(programPath(), args);
  return p;
}

struct Ran {
  bool ended = false;
  int code = -1;
  QString out, err;
};

// How long a run of the program may take before it counts as hung: a busy
// machine of two cores starting it beside other suites takes many seconds,
// a run that waits for something that never comes takes forever.
constexpr int kHangMs = 240000;

// Runs the program to its end; a run still going after kHangMs is stopped
// and counts as not ended.
Ran run(const QStringList& args, const QString& tmp, bool display = true, const QString& platform = {}) {
  auto p = start(args, tmp, display, platform);
  Ran r;
  if (!p->waitForStarted(kHangMs)) return r;
  r.ended = p->waitForFinished(kHangMs);
  if (!r.ended) {
    p->kill();
    p->waitForFinished(5000);
  }
  r.code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  r.out = QString::fromLocal8Bit(p->readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p->readAllStandardError());
  return r;
}

QString privateFolderIn(const QString& tmp) {
  return QDir::cleanPath(tmp) + "/Tavolin-" + QString::number(::getuid()) + "/";
}

// The files below folder, by name relative to it.
QStringList filesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  out.sort();
  return out;
}

// The pictures a written page links (src of its img elements), as files
// beside it.
QStringList linkedPictures(const QString& page) {
  QStringList out;
  static const QRegularExpression src(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""),
                                      QRegularExpression::CaseInsensitiveOption);
  const QString html = QString::fromUtf8(readFile(page));
  for (auto m = src.globalMatch(html); m.hasNext();) out << QFileInfo(page).absolutePath() + "/" + m.next().captured(1);
  return out;
}

}  // namespace

TEST(CommandLine, HelpPrintsTheUsageAndEnds) {
  const QString tmp = makeTempDir("help-tmp");
  for (const char* option : {"--help", "-h"}) {
    const Ran r = run({option}, tmp);
    ASSERT_TRUE(r.ended) << option;
    EXPECT_EQ(r.code, 0) << option << " " << r.err.toStdString();
    for (const char* said : {"SITE", "--export SITE FOLDER", "--data-folder", "--help"})
      EXPECT_TRUE(r.out.contains(QString::fromLatin1(said))) << option << " says no " << said << ":\n"
                                                             << r.out.toStdString();
  }
  // An option the program does not know is told, with the usage, and ends.
  const Ran wrong = run({"--exprot", "site.wss", "out"}, tmp);
  ASSERT_TRUE(wrong.ended);
  EXPECT_EQ(wrong.code, 2);
  EXPECT_TRUE(wrong.err.contains("--exprot")) << wrong.err.toStdString();
  EXPECT_TRUE(wrong.err.contains("--export SITE FOLDER")) << wrong.err.toStdString();
}

// Where each argument goes, options standing anywhere; what cannot be
// placed is wrong, and nothing of it reaches the window system.
TEST(CommandLine, ArgumentsArePlacedWhereverTheOptionsStand) {
  using R = CommandLineRequest;
  const struct {
    QStringList args;
    R request;
    QString site, folder;
    QStringList toolkit;
  } cases[] = {
      {{}, R::Editor, "", "", {}},
      {{"site.wss"}, R::Editor, "site.wss", "", {}},
      {{"--export", "site.wss", "out"}, R::Export, "site.wss", "out", {}},
      {{"site.wss", "--export", "out"}, R::Export, "site.wss", "out", {}},
      {{"site.wss", "out", "--export"}, R::Export, "site.wss", "out", {}},
      {{"--export", "--", "-site.wss", "--out"}, R::Export, "-site.wss", "--out", {}},
      {{"--", "--export"}, R::Editor, "--export", "", {}},
      {{"-"}, R::Editor, "-", "", {}},
      {{"-style", "fusion", "site.wss"}, R::Editor, "site.wss", "", {"-style", "fusion"}},
      {{"site.wss", "-style=fusion", "-reverse"}, R::Editor, "site.wss", "", {"-style=fusion", "-reverse"}},
      {{"site.wss", "--export", "out", "-platform", "offscreen"}, R::Export, "site.wss", "out", {"-platform", "offscreen"}},
      // The export shows no window: what acts on windows only is dropped,
      // what needs a display or has Qt read a file is refused.
      {{"--export", "site.wss", "out", "-qwindowtitle", "T", "-geometry", "9x9", "-style", "fusion", "-reverse",
        "-nograb", "-qwindowgeometry", "9x9", "-name", "n", "-title", "t", "-session", "s", "-widgetcount"},
       R::Export, "site.wss", "out", {"-style", "fusion", "-reverse", "-widgetcount"}},
      {{"--export", "site.wss", "out", "-style=fusion"}, R::Export, "site.wss", "out", {"-style=fusion"}},
      {{"--export", "site.wss", "out", "-qwindowicon", "icon.png"}, R::Wrong, "", "", {}},
      {{"--export", "site.wss", "out", "-platform", "xcb"}, R::Wrong, "", "", {}},
      {{"-platform", "wayland", "--export", "site.wss", "out"}, R::Wrong, "", "", {}},
      {{"--export", "site.wss", "out", "-stylesheet=look.qss"}, R::Wrong, "", "", {}},
      {{"--export", "site.wss", "out", "-stylesheet", "look.qss"}, R::Wrong, "", "", {}},
      {{"--export", "site.wss", "out", "-display", ":0"}, R::Wrong, "", "", {}},
      {{"--export", "site.wss", "out", "-platformtheme", "gtk3"}, R::Wrong, "", "", {}},
      {{"--export", "site.wss", "out", "-platformpluginpath", "/tmp"}, R::Wrong, "", "", {}},
      {{"--export", "site.wss", "out", "-plugin", "evdevkeyboard"}, R::Wrong, "", "", {}},
      // The editor has a window for them.
      {{"site.wss", "-qwindowicon", "icon.png", "-platform", "xcb"}, R::Editor, "site.wss", "",
       {"-qwindowicon", "icon.png", "-platform", "xcb"}},
      {{"--", "-style", "x"}, R::Wrong, "", "", {}},
      {{"--help"}, R::Help, "", "", {}},
      {{"site.wss", "-h"}, R::Help, "", "", {}},
      {{"--data-folder"}, R::DataFolder, "", "", {}},
      {{"--exprot", "site.wss", "out"}, R::Wrong, "", "", {}},
      {{"site.wss", "extra.wss"}, R::Wrong, "", "", {}},
      {{"site.wss", "--export"}, R::Wrong, "", "", {}},
      {{"--export", "site.wss", "out", "more"}, R::Wrong, "", "", {}},
      {{"--export=out", "site.wss"}, R::Wrong, "", "", {}},
      {{"--data-folder", "site.wss"}, R::Wrong, "", "", {}},
      {{"--data-folder", "--export", "site.wss", "out"}, R::Wrong, "", "", {}},
      {{"-x", "site.wss"}, R::Wrong, "", "", {}},
      {{"site.wss", "-style"}, R::Wrong, "", "", {}},
      {{"-platform=offscreen", "site.wss"}, R::Wrong, "", "", {}},
      {{""}, R::Wrong, "", "", {}},
      {{"--help", "--bogus"}, R::Wrong, "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine line = ReadCommandLine(QStringList{"tavolin"} + c.args);
    EXPECT_EQ(int(line.request), int(c.request)) << line.why.toStdString();
    EXPECT_EQ(line.site, c.site);
    EXPECT_EQ(line.folder, c.folder);
    EXPECT_EQ(line.toolkit, c.toolkit);
    EXPECT_EQ(line.why.isEmpty(), c.request != R::Wrong);
  }
}

// Run as a script runs it, without a display: options after the site file
// export, and an argument that cannot be placed ends at once with the usage
// and exit status 2, without starting the window system.
TEST(CommandLine, OptionsAfterTheSiteFileExportAndWrongArgumentsEndWithTheUsage) {
  const QString dir = makeTempDir("cli-order");
  const QString tmp = makeTempDir("cli-order-tmp");
  ASSERT_TRUE(QFile::copy(fixturePath("editor/plain.wss"), dir + "site.wss"));
  ASSERT_TRUE(QFile::copy(fixturePath("editor/plain.wss"), dir + "-odd.wss"));
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir));  // where the relative name is found
  const struct {
    const char* what;
    QStringList args;
    QString exported;  // the folder it exports into; empty: wrong arguments
  } cases[] = {
      {"SITE --export FOLDER", {dir + "site.wss", "--export", dir + "out1"}, dir + "out1"},
      {"SITE FOLDER --export", {dir + "site.wss", dir + "out2", "--export"}, dir + "out2"},
      {"a site named like an option after --", {"--export", "--", "-odd.wss", dir + "out3"}, dir + "out3"},
      {"two site files", {dir + "site.wss", dir + "other.wss"}, ""},
      {"--export without a folder", {dir + "site.wss", "--export"}, ""},
      {"an unknown option after the site", {dir + "site.wss", "--exprot", dir + "out4"}, ""},
      {"an unknown one-dash option", {"-x", dir + "site.wss"}, ""},
      {"an empty argument", {""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran r = run(c.args, tmp, false);
    ASSERT_TRUE(r.ended);
    if (!c.exported.isEmpty()) {
      EXPECT_EQ(r.code, 0) << r.err.toStdString();
      EXPECT_TRUE(QFileInfo(c.exported + "/index.html").isFile());
      continue;
    }
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Usage: tavolin")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "out4"));
  }
  QDir::setCurrent(cwd);
}

// Run from a terminal without a display: Qt's options that would need one,
// or have Qt read a pipe, end at once with the usage; those that act on
// windows only and the ordinary ones export; so does a window system named
// by the environment that cannot start here.
TEST(CommandLine, TheWindowlessExportEndsWhateverQtOptionsItIsGiven) {
  const QString dir = makeTempDir("cli-qtoptions");
  const QString tmp = makeTempDir("cli-qtoptions-tmp");
  ASSERT_TRUE(QFile::copy(fixturePath("editor/plain.wss"), dir + "site.wss"));
  ASSERT_TRUE(MakeNamedPipe(dir + "icon.png"));
  ASSERT_TRUE(writeFile(dir + "look.qss", "QWidget { color: red; }"));
  const QString site = dir + "site.wss";
  const struct {
    const char* what;
    QStringList args;
    QString platform;  // the window system the environment names
    bool exported;     // else: refused with the usage
  } cases[] = {
      {"an icon that is a pipe", {"--export", site, dir + "o1", "-qwindowicon", dir + "icon.png"}, "", false},
      {"a style sheet that is a pipe", {"--export", site, dir + "o2", "-stylesheet=" + dir + "icon.png"}, "", false},
      {"a style sheet file", {"--export", site, dir + "o3", "-stylesheet", dir + "look.qss"}, "", false},
      {"the X window system", {"--export", site, dir + "o4", "-platform", "xcb"}, "", false},
      {"a display", {"--export", site, dir + "o5", "-display", ":99"}, "", false},
      {"the editor with an icon that is a pipe", {"-qwindowicon", dir + "icon.png", site}, "", false},
      {"options of windows and ordinary ones",
       {"--export", site, dir + "o6", "-qwindowtitle", "T", "-geometry", "9x9", "-style", "fusion", "-reverse",
        "-platform", "offscreen"},
       "", true},
      {"the X window system named by the environment", {"--export", site, dir + "o7"}, "xcb", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran r = run(c.args, tmp, false, c.platform);
    ASSERT_TRUE(r.ended) << "did not end in " << kHangMs / 1000 << " s";
    if (c.exported) {
      EXPECT_EQ(r.code, 0) << r.err.toStdString();
      EXPECT_TRUE(QFileInfo(c.args.at(2) + "/index.html").isFile());
      continue;
    }
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Usage: tavolin")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(c.args.at(2) + "/index.html"));
  }
}

// What the windowless export refuses ends at once with a message on
// standard error naming the file, and writes no page; a site it can read
// is exported as before.
TEST(CommandLine, TheWindowlessExportAnswersForFilesThatAreNoSites) {
  const QString dir = makeTempDir("cli-export");
  const QString tmp = makeTempDir("cli-export-tmp");
  const QByteArray site = readFile(fixturePath("editor/plain.wss"));
  ASSERT_FALSE(site.isEmpty());
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(dir + "picture.wss", "PNG"));
  ASSERT_TRUE(writeFile(dir + "empty.wss", QByteArray()));
  ASSERT_TRUE(writeFile(dir + "truncated.wss", site.left(site.size() / 2)));
  ASSERT_TRUE(writeFile(dir + "site.wss", site));
  ASSERT_TRUE(writeFile(dir + "a file", "not a folder"));
  // Things an archive from someone else can carry under a site's name.
  ASSERT_TRUE(MakeNamedPipe(dir + "pipe.wss"));
  QString socket = dir + "socket.wss";
  if (QFile::encodeName(socket).size() > 100) socket = QStringLiteral("/tmp/tvl-cli-%1.wss").arg(::getpid());
  ::unlink(QFile::encodeName(socket).constData());
  ASSERT_TRUE(MakeSocketFile(socket));
  ASSERT_TRUE(QFile::link(dir + "site.wss", dir + "link.wss"));
  struct Case {
    const char* what;
    QString site, folder;
    bool exported;
    QString named;  // what the message must name
    bool display = true;
  };
  const Case cases[] = {
      {"a PNG named .wss", dir + "picture.wss", dir + "out-png", false, dir + "picture.wss"},
      {"an empty file", dir + "empty.wss", dir + "out-empty", false, dir + "empty.wss"},
      {"a truncated site", dir + "truncated.wss", dir + "out-truncated", false, dir + "truncated.wss"},
      {"a missing file", dir + "missing.wss", dir + "out-missing", false, dir + "missing.wss"},
      {"a folder as the site", dir, dir + "out-folder", false, dir},
      {"an export folder that cannot be made", dir + "site.wss", dir + "a file/out", false, dir + "a file/out"},
      {"a PNG named .wss, with no display", dir + "picture.wss", dir + "out-png2", false, dir + "picture.wss", false},
      {"a site", dir + "site.wss", dir + "out-site", true, QString()},
      {"a site, with no display", dir + "site.wss", dir + "out-site2", true, QString(), false},
      {"a named pipe", dir + "pipe.wss", dir + "out-pipe", false, dir + "pipe.wss"},
      {"a socket", socket, dir + "out-socket", false, socket},
      {"a device", "/dev/null", dir + "out-device", false, "/dev/null"},
      {"a link to a site", dir + "link.wss", dir + "out-link", true, QString()},
  };
  for (const Case& c : cases) {
    const Ran r = run({"--export", c.site, c.folder}, tmp, c.display);
    ASSERT_TRUE(r.ended) << c.what << ": the export did not end in " << kHangMs / 1000 << " s";
    if (c.exported) {
      EXPECT_EQ(r.code, 0) << c.what << ": " << r.err.toStdString();
      EXPECT_TRUE(QFileInfo(c.folder + "/index.html").isFile()) << c.what;
      continue;
    }
    EXPECT_NE(r.code, 0) << c.what;
    EXPECT_GE(r.code, 0) << c.what << ": the export did not end by itself";
    EXPECT_TRUE(r.err.contains(QDir::cleanPath(c.named))) << c.what << ": " << r.err.toStdString();
    EXPECT_TRUE(filesBelow(c.folder).isEmpty()) << c.what << ": " << filesBelow(c.folder).join(", ").toStdString();
  }
  ::unlink(QFile::encodeName(socket).constData());
}

// Two exports and an editor of one user at once. The editor (this test,
// holding a working folder as an editor does) and the previews stay whole
// while the exports end; an export of many turned metafile pictures, held
// still while another export runs from start to end, still writes every
// picture its page links.
TEST(CommandLine, ProcessesOfOneUserKeepTheirWorkingFoldersWhileOthersEnd) {
  const QString dir = makeTempDir("cli-together");
  const QString tmp = makeTempDir("cli-together-tmp");
  const QString own = privateFolderIn(tmp);
  ASSERT_TRUE(QDir().mkpath(own));
  ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

  // The editor: its working folder, marked in use, with a picture in it,
  // and a preview page among the shared previews.
  const QString editorFolder = MakeSessionFolder(own, QString::fromLatin1(kSessionFolderPrefix));
  ASSERT_FALSE(editorFolder.isEmpty());
  ASSERT_TRUE(writeFile(editorFolder + "shape12345.gif", "GIF89a"));
  ASSERT_TRUE(QDir().mkpath(own + "Preview"));
  ASSERT_TRUE(writeFile(own + "Preview/index.html", "<html></html>"));

  // A page of 36 turned metafile pictures, each a file of its own.
  constexpr int kPictures = 36;
  QString components;
  for (int i = 0; i < kPictures; ++i) {
    EmfBuilder b(QRect(0, 0, 10583, 10583), QSize(960, 960), QSize(254, 254));
    b.solidBrush(0x3366CC + i, 1);
    for (int k = 0; k < 4000; ++k) b.ellipse(k % 380, (k * 7) % 380, k % 380 + 40, (k * 7) % 380 + 30);
    const QString file = dir + QStringLiteral("picture%1.emf").arg(i);
    ASSERT_TRUE(writeFile(file, b.bytes()));
    components += QStringLiteral(
                      "<Component type=\"3\" id=\"image%1\" left=\"%2\" top=\"%3\" width=\"120\" height=\"120\" "
                      "zorder=\"%1\" angle=\"30\" originwidth=\"400\" originheight=\"400\" src=\"%4\" "
                      "previewfile=\"%4\" filename=\"image%1\"/>")
                      .arg(i)
                      .arg(10 + (i % 6) * 130)
                      .arg(10 + (i / 6) * 130)
                      .arg(file);
  }
  // And art text, whose letters the drawing threads make.
  for (int i = 0; i < 4; ++i)
    components += QStringLiteral("<Component type=\"19\" id=\"art%1\" left=\"10\" top=\"%2\" width=\"200\" "
                                 "height=\"60\" zorder=\"%3\" text=\"Art %1\" fontsize=\"24\"/>")
                      .arg(i)
                      .arg(820 + i * 70)
                      .arg(kPictures + i);
  const QString turned = dir + "turned.wss";
  ASSERT_TRUE(writeFile(turned, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>"
                                 "<page id=\"p1\" name=\"index\" pageindex=\"0\"><body>" +
                                 components + "</body></page></site>\n")
                                    .toUtf8()));
  ASSERT_TRUE(QFile::copy(fixturePath("editor/plain.wss"), dir + "plain.wss"));

  // The turned export, held still once it has begun to draw.
  auto first = start({"--export", turned, dir + "out-turned"}, tmp);
  ASSERT_TRUE(first->waitForStarted(kHangMs));
  const QStringList before = filesBelow(own);
  bool drawing = false;
  QElapsedTimer waited;
  waited.start();
  while (!drawing && first->state() == QProcess::Running && waited.elapsed() < kHangMs) {
    for (const QString& f : filesBelow(own))
      if (!before.contains(f) && QFileInfo(f).fileName().startsWith("img")) drawing = true;
    if (!drawing) QThread::msleep(2);
  }
  ASSERT_TRUE(drawing) << "the turned export drew nothing";
  ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);

  // Another export, from start to end, while the first is held.
  const Ran second = run({"--export", dir + "plain.wss", dir + "out-plain"}, tmp);
  ASSERT_EQ(::kill(pid_t(first->processId()), SIGCONT), 0);
  ASSERT_TRUE(second.ended);
  EXPECT_EQ(second.code, 0) << second.err.toStdString();
  EXPECT_TRUE(QFileInfo(dir + "out-plain/index.html").isFile());

  ASSERT_TRUE(first->waitForFinished(2 * kHangMs));
  const QString firstErr = QString::fromLocal8Bit(first->readAllStandardError());
  EXPECT_EQ(first->exitCode(), 0) << firstErr.toStdString();
  // Its drawing threads end with it, leaving no complaint on the terminal.
  EXPECT_FALSE(firstErr.contains("QThreadStorage")) << firstErr.toStdString();
  const QStringList linked = linkedPictures(dir + "out-turned/index.html");
  EXPECT_EQ(linked.size(), kPictures + 4) << firstErr.toStdString();
  for (const QString& picture : linked) EXPECT_TRUE(QFileInfo(picture).isFile()) << picture.toStdString();

  // The editor's folder and the previews are whole; of the exports nothing
  // is left behind.
  EXPECT_TRUE(QFileInfo(editorFolder + "shape12345.gif").isFile());
  EXPECT_TRUE(QFileInfo(own + "Preview/index.html").isFile());
  QStringList left = QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  left.sort();
  QStringList kept{"Preview", QDir(editorFolder).dirName()};
  kept.sort();
  EXPECT_EQ(left, kept) << left.join(", ").toStdString();
  ReleaseSessionFolder(editorFolder);
}

}  // namespace tavolin::test

namespace tavolin::test {
namespace {

// A site file whose page names hold a line break, start with "." or run to
// 10,000 characters, and whose extension holds a line break: the export
// writes every page under a plain name and says, once and escaped, which
// names it made plain; no line it prints is one a name brought in.
TEST(CommandLine, TheExportWritesNoNameASiteFileSpoilt) {
  const QString dir = makeTempDir("cli-names");
  const QString tmp = makeTempDir("cli-names-tmp");
  QByteArray xml = readFile(fixturePath("publish/hostile_names.wss"));
  ASSERT_FALSE(xml.isEmpty());
  xml.replace("@LONG@", QByteArray(10000, 'x'));
  ASSERT_TRUE(writeFile(dir + "site.wss", xml));
  const Ran r = run({"--export", dir + "site.wss", dir + "out"}, tmp, false);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const QStringList written = filesBelow(dir + "out");
  EXPECT_EQ(written.filter(QRegularExpression("\\.html$")).size(), 5) << written.join(' ').toStdString();
  for (const QString& name : written) {
    EXPECT_FALSE(QFileInfo(name).fileName().startsWith('.')) << name.toStdString();
    for (const QChar c : name) EXPECT_GE(c.unicode(), 0x20) << name.toStdString();
    EXPECT_LT(name.size(), 300);
  }
  EXPECT_TRUE(r.err.contains("\"x\\r\\nPublishing Completed ! (planted)\"")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("\".htaccess\"")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("\".ht\\r\\nDELE index.html\"")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("(cut short: 10000 characters)")) << r.err.toStdString();
  for (const QString& line : r.err.split(QRegularExpression("\r\n|\r|\n"))) {
    EXPECT_NE(line.trimmed(), "DELE index.html");
    EXPECT_NE(line.trimmed(), "Publishing Completed ! (planted)");
    EXPECT_LT(line.size(), 2000);
  }
}

// Pages a site file names with a climbing name, an extension holding a
// "/", both, or the name of another page: each is told once, in one line,
// with the name it is written under, and that file is what the export writes.
TEST(CommandLine, EachRenamedPageIsToldOnceWithTheNameWritten) {
  const QString dir = makeTempDir("cli-renamed");
  const QString tmp = makeTempDir("cli-renamed-tmp");
  const QByteArray page = "<page id=\"@ID@\" name=\"@NAME@\" ext=\"@EXT@\" pageindex=\"@N@\"><body title=\"t\"/></page>";
  const struct {
    const char* name;
    const char* ext;
    const char* told;  // what the line says of it; none for a page kept as it is
  } pages[] = {
      {"index", ".html", nullptr},
      {"../../evil", "/x", "The site file names a page \"../../evil\" with the extension \"/x\", which make no plain file name"},
      {"../../climb", ".html", "The site file names a page \"../../climb\", which is no plain file name"},
      {"notes", "/y", "The site file gives the page \"notes\" the extension \"/y\", which makes no plain file name"},
      {"Index", ".html", "The site file names another page \"Index\""},
  };
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>";
  int n = 0;
  for (const auto& p : pages) {
    QByteArray one = page;
    one.replace("@ID@", "p" + QByteArray::number(n + 1)).replace("@NAME@", p.name).replace("@EXT@", p.ext);
    one.replace("@N@", QByteArray::number(n++));
    xml += one;
  }
  xml += "</site>\n";
  ASSERT_TRUE(writeFile(dir + "site.wss", xml));
  const Ran r = run({"--export", dir + "site.wss", dir + "out"}, tmp, false);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
  const QStringList written = QDir(dir + "out").entryList({"*"}, QDir::Files | QDir::Hidden, QDir::Name);
  QStringList named;
  for (const auto& p : pages) {
    if (!p.told) continue;
    SCOPED_TRACE(p.name);
    const QStringList about = lines.filter(QString::fromUtf8(p.told));
    ASSERT_EQ(about.size(), 1) << r.err.toStdString();
    // Named once in all that is printed.
    EXPECT_EQ(lines.filter("\"" + QString::fromUtf8(p.name) + "\"").size(), 1) << r.err.toStdString();
    static const QRegularExpression as(": it is published as \"([^\"]+)\"\\.$");
    const QRegularExpressionMatch m = as.match(about[0].trimmed());
    ASSERT_TRUE(m.hasMatch()) << about[0].toStdString();
    EXPECT_TRUE(written.contains(m.captured(1))) << m.captured(1).toStdString() << " / " << written.join(' ').toStdString();
    named << m.captured(1);
  }
  named << "index.html";
  named.sort();
  EXPECT_EQ(written.filter(QRegularExpression("\\.html$")), named) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("evil.html")) << r.err.toStdString();
}

}  // namespace
}  // namespace tavolin::test
