/*
 * Exercises the password store interface through an in-memory store, the process-wide installed
 * store and the keyring-backed store. The memory store is checked for exact-key round trips, for
 * removal that reports whether the key existed, and, when built with false, for Unavailable on
 * every call. The installed-store test swaps a memory store in with setPasswordStore and puts the
 * returned previous store back, so later tests see the original. The two keyring tests are gated
 * on TAVOLIN_TEST_KEYRING. Without it, the session bus address points at a socket that does not
 * exist. With it, a real round trip runs under a random key.
 */
#include "platform/PasswordStore.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QUuid>

#include <cstdlib>

namespace tavolin {
namespace {

using R = PasswordStore::Result;

TEST(PasswordStore, MemoryStoreRoundTripAndUnavailable) {
  MemoryPasswordStore store;
  QString got = QStringLiteral("unchanged");
  // A failed read must leave the output string untouched, which is why it is seeded with
  // "unchanged" and checked on the next line.
  EXPECT_EQ(store.read(QStringLiteral("site"), &got), R::NotFound);
  EXPECT_EQ(got, QStringLiteral("unchanged"));
  EXPECT_EQ(store.write(QStringLiteral("site"), QStringLiteral("pw")), R::Ok);
  EXPECT_EQ(store.read(QStringLiteral("site"), &got), R::Ok);
  EXPECT_EQ(got, QStringLiteral("pw"));
  EXPECT_EQ(store.read(QStringLiteral("SITE"), &got), R::NotFound);  // keys are exact
  EXPECT_EQ(store.remove(QStringLiteral("site")), R::Ok);
  // The second removal reports NotFound, so remove tells whether the key existed rather than
  // always reporting Ok.
  EXPECT_EQ(store.remove(QStringLiteral("site")), R::NotFound);

  // Built with false, the store behaves as if no backend exists: writes and reads report
  // Unavailable, nothing is kept, and lastError carries a message.
  MemoryPasswordStore none(false);
  EXPECT_EQ(none.write(QStringLiteral("site"), QStringLiteral("pw")), R::Unavailable);
  EXPECT_EQ(none.read(QStringLiteral("site"), &got), R::Unavailable);
  EXPECT_TRUE(none.entries().isEmpty());
  EXPECT_FALSE(none.lastError().isEmpty());
}

TEST(PasswordStore, InstalledStoreIsUsed) {
  // setPasswordStore returns the store it replaced; reinstalling it at the end keeps this test's
  // memory store from leaking into later tests.
  auto previous = setPasswordStore(std::make_unique<MemoryPasswordStore>());
  EXPECT_EQ(passwordStore().write(QStringLiteral("a"), QStringLiteral("b")), R::Ok);
  QString got;
  EXPECT_EQ(passwordStore().read(QStringLiteral("a"), &got), R::Ok);
  EXPECT_EQ(got, QStringLiteral("b"));
  setPasswordStore(std::move(previous));
}

// With no session bus there is no keyring: the store must say so, promptly,
// rather than pretend it kept the password or write it anywhere else.
TEST(PasswordStore, KeyringWithoutDesktopReportsUnavailable) {
  // This test depends on there being no reachable keyring, so it steps aside when the real one is
  // requested.
  if (qEnvironmentVariableIntValue("TAVOLIN_TEST_KEYRING") == 1)
    GTEST_SKIP() << "a real keyring was asked for (TAVOLIN_TEST_KEYRING=1)";
  // The address names a socket file inside a fresh temp dir that is never created, so any
  // connection attempt fails instead of reaching a desktop bus.
  const QByteArray deadBus =
      "unix:path=" + (test::makeTempDir(QStringLiteral("nobus")) + QStringLiteral("bus")).toLocal8Bit();
  // qgetenv gives a null array when the variable was unset, and that choice decides below whether
  // to unset it or put the old value back.
  const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", deadBus);
  // The argument 20000 equals the bound checked on clock.elapsed() below, so an answer that only
  // came after waiting that long would fail the test.
  auto store = createKeyringPasswordStore(20000);
  QElapsedTimer clock;
  clock.start();
  QString got;
  // A random UUID in the key keeps runs from colliding with each other or with real entries.
  const QString key = QStringLiteral("tavolin-test-") + QUuid::createUuid().toString(QUuid::Id128);
  const R written = store->write(key, QStringLiteral("secret"));
  const R read = store->read(key, &got);
  // The environment is restored before any check, so later tests get the original bus address
  // whatever the outcome.
  if (oldBus.isNull())
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  else
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
  EXPECT_EQ(written, R::Unavailable) << store->lastError().toStdString();
  EXPECT_EQ(read, R::Unavailable);
  EXPECT_TRUE(got.isEmpty());
  EXPECT_LT(clock.elapsed(), 20000);
  // Nothing fell back to a settings file in the sandbox's home.
  EXPECT_TRUE(QDir(test::sandboxRoot() + QStringLiteral("/home/.config")).entryList({QStringLiteral("*keychain*")}).isEmpty());
}

// Only on request: it writes to, reads from and cleans up the real keyring.
TEST(PasswordStore, KeyringRoundTripWhenAsked) {
  // Runs only on request because it writes to the user's real keyring.
  if (qEnvironmentVariableIntValue("TAVOLIN_TEST_KEYRING") != 1)
    GTEST_SKIP() << "uses the desktop keyring: run with TAVOLIN_TEST_KEYRING=1 on a desktop that has one";
  auto store = createKeyringPasswordStore(20000);
  const QString key = QStringLiteral("tavolin-test-") + QUuid::createUuid().toString(QUuid::Id128);
  ASSERT_EQ(store->write(key, QStringLiteral("s3cret")), R::Ok) << store->lastError().toStdString();
  QString got;
  EXPECT_EQ(store->read(key, &got), R::Ok);
  EXPECT_EQ(got, QStringLiteral("s3cret"));
  // Removing and then reading NotFound both cleans up the entry and proves the removal took
  // effect.
  EXPECT_EQ(store->remove(key), R::Ok);
  EXPECT_EQ(store->read(key, &got), R::NotFound);
}

}  // namespace
}  // namespace tavolin
