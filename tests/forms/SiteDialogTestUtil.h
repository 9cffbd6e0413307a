#pragma once
// Helpers for dialog tests that go through the editor window: the window's
// site dialogs are the real ones, run by a test function instead of modally.

#include <QByteArray>
#include <QFile>
#include <QString>

#include "editor/EditorTestUtil.h"

namespace tavolin::test {

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace tavolin::test
