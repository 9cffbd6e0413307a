#pragma once
// Helpers for dialog tests that go through the editor window: the window's
// site dialogs are the real ones, run by a test function instead of modally.

#include <QByteArray>
#include <QFile>
#include <QString>

#include "editor/EditorTools.h"

namespace tavolin::test {

// Installs runners for the test's life and removes them afterwards.
struct ScopedSiteDialogs {
  explicit ScopedSiteDialogs(SiteDialogRunners runners) { SetSiteDialogRunners(std::move(runners)); }
  ~ScopedSiteDialogs() { SetSiteDialogRunners({}); }
  ScopedSiteDialogs(const ScopedSiteDialogs&) = delete;
  ScopedSiteDialogs& operator=(const ScopedSiteDialogs&) = delete;
};

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace tavolin::test
