#pragma once
// Shared set-up of the fuzz targets: what the program sets up before it
// reads anything (an application object drawing off screen, the pieces the
// lower layers call up to), settings at their defaults, the program's data
// folder, a private working folder, and message boxes that are answered
// without a dialog and forgotten. Every target includes this once.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "richtext/textbox/RVTextBoxServices.h"

// The font libraries keep caches of their own for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libfreetype\n";
}

namespace tavolin::fuzz {

class QuietMessages : public MessageService {
 public:
  using MessageService::show;
  int show(QObject*, const QString&, unsigned flags, const QString&) override {
    // The default button, as a user who always presses Enter.
    switch (flags & 0xF) {
      case MB_OKCANCEL: return IDOK;
      case MB_ABORTRETRYIGNORE: return IDABORT;
      case MB_YESNOCANCEL:
      case MB_YESNO: return IDYES;
      case MB_RETRYCANCEL: return IDCANCEL;
      default: return IDOK;
    }
  }
};

// The working folder lives as long as the process.
inline QString SetUpProgramState() {
  static QTemporaryDir work;
  ResetSettingsToDefaults();
  AppFolder = QStringLiteral(TAVOLIN_DATA_DIR "/");
  ComponentFolder = AppFolder + QStringLiteral("Component/");
  TempFolder = work.path() + QStringLiteral("/");
  setMessageService(std::make_unique<QuietMessages>());
  return TempFolder;
}

// The program's start-up for a target: App is QApplication for targets that
// drive widgets. Returns the working folder.
template <class App = QGuiApplication>
inline QString StartProgram(int* argc, char*** argv) {
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's exit-time clean-up of a static application
    // crashes in its graphics context storage.
    new App(*argc, *argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavolin"));
  }
  RegisterComponentHtmlWriter();
  RegisterPreviewBuilder();
  RegisterRichTextBoxServices();
  return SetUpProgramState();
}

// Makes a one-byte file at path, with its folders: the trees the targets judge.
inline void TouchFile(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write("x");
}

}  // namespace tavolin::fuzz
