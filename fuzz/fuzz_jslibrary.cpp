// The script library (js.dat) as read from the program folder: any bytes
// are read without a crash, only entries of a known kind are offered, and
// the preview built from each entry names nothing outside its folder.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QString>

#include "FuzzEnv.h"
#include "forms/objects/wEditorJavaScript.h"
#include "platform/FileUtil.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString folder = TempFolder + QStringLiteral("preview/");
  QDir().mkpath(folder);
  JsLibrary library;
  LoadJsLibraryBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &library);
  static const QRegularExpression src(QStringLiteral("src=\"([^\"]*)\""));
  for (const XmlElement& e : library.entries) {
    const int kind = JsEntryKind(e);
    if (kind < 0 || kind > 5) std::abort();
    ScriptPreviewInput in;
    in.kind = kind;
    in.script = e.attribute(QStringLiteral("script"));
    in.script2 = e.attribute(QStringLiteral("script2"));
    in.script3 = e.attribute(QStringLiteral("script3"));
    in.script4 = e.attribute(QStringLiteral("script4"));
    in.paramName = e.attribute(QStringLiteral("paramname"));
    in.paramData = e.attribute(QStringLiteral("paramdata")).left(4096);
    for (int i = 1; i <= 7; ++i) in.colours << e.attribute(QStringLiteral("color%1").arg(i));
    in.text = e.attribute(QStringLiteral("jsname"));
    in.files = {e.attribute(QStringLiteral("jsname"))};
    in.titles = {e.attribute(QStringLiteral("jsname"))};
    for (bool reset : {true, false}) {
      in.reset = reset;
      BuildScriptPreview(in, folder);
    }
    // The pictures a scroller's preview adds are plain names of its own
    // folder (a template itself may name anything: the browser's filter
    // keeps the preview in the folder).
    if (kind == 5) {
      in.script = in.script2 = in.script3 = in.script4 = QStringLiteral("#content#");
      in.files = {TempFolder + QStringLiteral("../x.gif"), e.attribute(QStringLiteral("jsname"))};
      auto it = src.globalMatch(BuildScriptPreview(in, folder));
      while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!name.isEmpty() && !IsPlainPathComponent(name)) std::abort();
      }
    }
  }
  // Keep the folder small between runs.
  QDir(folder).removeRecursively();
  return 0;
}
