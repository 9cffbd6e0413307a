// Test entry point: every test program runs with HOME, XDG folders and TMPDIR
// inside a private temporary folder, so no test touches the real user's files.
#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "platform/ParallelRun.h"
#include "TestTimers.h"

// Test programs of the layers with a browser define it: the schemes the
// browser engine must know before the application object exists.
void RegisterTestSchemes() __attribute__((weak));
// A test program may serve as the program a test of its own starts (and
// kills): run with TAVOLIN_TEST_CHILD set, it runs that instead of its tests.
int RunTestChild(const char* name) __attribute__((weak));

namespace {
// No poll a test scheduled may fire into the next test.
class DropTimersAtTestEnd : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { tavolin::test::DropTestTimers(); }
};
}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/tavolin-test-XXXXXX"));
  sandbox.setAutoRemove(true);
  const QByteArray root = sandbox.path().toLocal8Bit();
  const auto sub = [&](const char* s) {
    QByteArray p = root + "/" + s;
    QDir().mkpath(QString::fromLocal8Bit(p));
    return p;
  };
  setenv("TAVOLIN_TEST_SANDBOX", root.constData(), 1);
  setenv("HOME", sub("home").constData(), 1);
  setenv("XDG_CONFIG_HOME", sub("home/.config").constData(), 1);
  setenv("XDG_DATA_HOME", sub("home/.local/share").constData(), 1);
  setenv("XDG_CACHE_HOME", sub("home/.cache").constData(), 1);
  setenv("XDG_RUNTIME_DIR", sub("runtime").constData(), 1);
  QFile::setPermissions(QString::fromLocal8Bit(root + "/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("TMPDIR", sub("tmp").constData(), 1);
  if (!getenv("TAVOLIN_APPDIR")) setenv("TAVOLIN_APPDIR", TAVOLIN_DATA_DIR, 1);
  // Only the fonts of the package list, whatever else the machine has: set
  // before Qt (and the web engine's processes, which inherit it) read fonts.
  setenv("FONTCONFIG_FILE", TAVOLIN_TEST_FONTCONFIG, 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The web engine refuses to start its sandbox as root, which CI is.
  if (!getenv("QTWEBENGINE_DISABLE_SANDBOX")) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);

  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (RegisterTestSchemes) RegisterTestSchemes();
  QApplication app(argc, argv);
  if (const char* child = getenv("TAVOLIN_TEST_CHILD"); child && *child && RunTestChild) return RunTestChild(child);
  ::testing::UnitTest::GetInstance()->listeners().Append(new DropTimersAtTestEnd);
  const int result = RUN_ALL_TESTS();
  tavolin::test::DropTestTimers();
  // As the program does: the worker threads end while the application still
  // exists, so that what they hold of Qt's per-thread data (font caches) goes.
  tavolin::EndParallelHelpers();
  return result;
}
