#pragma once
#include <QString>

namespace tavolin::test {

// Root of the private folder that HOME, XDG_* and TMPDIR point at for this run.
QString sandboxRoot();
// A fresh empty folder inside the sandbox, ending in "/".
QString makeTempDir(const QString& hint = QString());
// Path of a file in tests/fixtures.
QString fixturePath(const QString& relative);
// Path of the program's data folder (data/).
QString dataPath(const QString& relative = QString());
// The fontconfig file that gives the tests their own fonts.
QString testFontConfig();
// The program as built (the tavolin executable), for tests that run it.
QString programPath();

}  // namespace tavolin::test
