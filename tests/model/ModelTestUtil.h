#pragma once
// Shared set-up of the site model tests: message boxes are recorded, settings
// start from their defaults, and site files are written to private folders.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <memory>

#include "common/TestEnv.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"

namespace tavolin::test {

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    auto rec = std::make_unique<RecordingMessageService>();
    boxes_ = rec.get();
    previous_ = setMessageService(std::move(rec));
  }
  void TearDown() override {
    setMessageService(std::move(previous_));
    ResetSettingsToDefaults();
  }
  QStringList boxes() const { return boxes_->texts(); }

  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }

  RecordingMessageService* boxes_ = nullptr;

 private:
  std::unique_ptr<MessageService> previous_;
};

}  // namespace tavolin::test
