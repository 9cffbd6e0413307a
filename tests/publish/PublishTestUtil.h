#pragma once
// Shared set-up of the page-generation tests: settings at their defaults,
// the program's data folder, a private working folder, recorded message
// boxes, and the fixture site copied into a private folder with its pictures.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <ostream>

#include "common/TestWaits.h"
#include "common/TestEnv.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tavolin::test {

class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    AppFolder = dataPath();
    ComponentFolder = dataPath(QStringLiteral("Component/"));
    TempFolder = makeTempDir(QStringLiteral("work"));
    BgSoundScript = LoadBgSoundScript();
    previous_ = setMessageService(std::make_unique<RecordingMessageService>());
  }
  void TearDown() override {
    setMessageService(std::move(previous_));
    CurrentSite = nullptr;
    ResetSettingsToDefaults();
  }

  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }
  // A small picture of one colour (different colours give different files).
  static void makePicture(const QString& path, int w, int h, QColor color) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    ASSERT_TRUE(img.save(path));
  }

  // The fixture site in a private folder, with the pictures and the download
  // it names; returns the folder ("/" at the end).
  QString prepareFixtureSite(TXMLWebSite& site) {
    const QString dir = makeTempDir(QStringLiteral("site"));
    QByteArray xml = readFile(fixturePath(QStringLiteral("publish/site1.wss")));
    xml.replace("@DIR@", QDir::cleanPath(dir).toUtf8());
    EXPECT_TRUE(writeFile(dir + QStringLiteral("site1.wss"), xml));
    makePicture(dir + QStringLiteral("pics/photo.png"), 40, 30, Qt::red);
    makePicture(dir + QStringLiteral("other/photo.png"), 20, 20, Qt::blue);
    makePicture(dir + QStringLiteral("pics/shape100.png"), 64, 48, Qt::green);
    writeFile(dir + QStringLiteral("docs/manual.pdf"), "%PDF-1.1\n% a small download\n");
    EXPECT_EQ(site.LoadFromFile(dir + QStringLiteral("site1.wss")), 1);
    CurrentSite = &site;
    return dir;
  }

  // Runs a program with arguments; its exit code, output in out.
  static int run(const QString& program, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(tavolin::test::kReadyWaitMs)) return -1;
    if (out) *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  static bool have(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
  }

 private:
  std::unique_ptr<MessageService> previous_;
};

}  // namespace tavolin::test
