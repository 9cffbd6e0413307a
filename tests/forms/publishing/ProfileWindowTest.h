/*
 * Base fixture for tests that drive the publishing windows. SetUp runs PublishTest's setup, points
 * UserDataFolder at a fresh temp folder, clears session passwords and swaps in an in-memory
 * password store while keeping the previous one. TearDown clears the passwords again and restores
 * that store before PublishTest tears down.
 */
#pragma once
// A new site and an empty user folder for tests that drive the publishing
// windows with profiles, their passwords kept in memory.
#include "forms/publishing/wPublish.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/PasswordStore.h"
#include "common/TestWaits.h"
#include "publish/PublishTestUtil.h"
#include "publish/cwPublishProfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace tavolin::test {

class ProfileWindowTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    UserDataFolder = makeTempDir(QStringLiteral("user"));
    ClearSessionProfilePasswords();
    previousStore_ = setPasswordStore(std::make_unique<MemoryPasswordStore>());
    site_.NewSite();
    site_.SetCurrentPage(0);
    CurrentSite = &site_;
  }
  void TearDown() override {
    ClearSessionProfilePasswords();
    setPasswordStore(std::move(previousStore_));
    PublishTest::TearDown();
  }
  // Pumps the event loop in 20 ms slices until done holds or ms runs out. It checks once more
  // after the loop, so a condition met at the deadline still returns true.
  static bool waitFor(const std::function<bool()>& done, int ms = kReadyWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  TXMLWebSite site_;
  std::unique_ptr<PasswordStore> previousStore_;
};

}  // namespace tavolin::test
