#pragma once
// Shared set-up of the fuzz targets: settings at their defaults, the
// program's data folder, a private working folder, and message boxes that
// are answered without a dialog and forgotten.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"

namespace tavolin::fuzz {

class QuietMessages : public MessageService {
 public:
  int show(QObject*, const QString&, unsigned flags) override {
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

}  // namespace tavolin::fuzz
