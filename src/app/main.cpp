// Tavolin: starts the frame window, which opens the site named by the first
// argument or a new site, and runs until the frame window closes.
//
//   tavolin [SITE]                 the editor
//   tavolin --export SITE FOLDER   exports the site into the folder, no window
//   tavolin --data-folder          prints the folder of the program's data
//   tavolin --help                 prints the usage
// Options may stand before or after the file names; "--" ends them.
#include <QApplication>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/CommandLine.h"
#include "app/RegisterDialogs.h"
#include "editor/import/ImportScheme.h"
#include "editor/window/wMain.h"
#include "forms/common/QtColorChooser.h"
#include "forms/common/QtMessageService.h"
#include "forms/textbox/wEditorText.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/Folders.h"
#include "platform/ParallelRun.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRecord.h"
#include "publish/PublishRenderers.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxServices.h"

namespace {

// Draws what publishing needs; text boxes published as pictures go
// through the rich-text engine's off-screen renderer.
class AppPictureRenderer : public tavolin::TPictureRenderer {
 public:
  bool SaveTextAsImage(tavolin::TXMLWebComponent* component, const QString& path) override {
    return tavolin::SaveTextBoxAsImage(component, path);
  }
};

// Installed, the program reads the data installed beside it
// (share/tavolin); run from the build tree, the checkout's data folder.
void useDataOfTheBuild() {
  if (!qEnvironmentVariableIsSet("TAVOLIN_APPDIR") && tavolin::ResolveAppFolder(QString()).isEmpty())
    qputenv("TAVOLIN_APPDIR", QByteArray(TAVOLIN_DATA_DIR));
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  QList<QByteArray> spelt;
  for (int i = 0; i < argc; ++i) {
    spelt << QByteArray(argv[i]);
    args << QString::fromLocal8Bit(argv[i]);
  }
  const tavolin::CommandLine line = tavolin::ReadCommandLine(args, spelt);
  const tavolin::CommandLineRequest request = line.request;
  switch (request) {
    case tavolin::CommandLineRequest::Help:
      std::fputs(qPrintable(tavolin::CommandLineUsage()), stdout);
      return 0;
    case tavolin::CommandLineRequest::Wrong:
      std::fprintf(stderr, "tavolin: %s\n\n%s", qPrintable(line.why), qPrintable(tavolin::CommandLineUsage()));
      return 2;
    case tavolin::CommandLineRequest::DataFolder: {
      int count = 1;
      const QCoreApplication app(count, argv);
      useDataOfTheBuild();
      std::printf("%s\n", qPrintable(tavolin::ResolveAppFolder(QString())));
      return 0;
    }
    case tavolin::CommandLineRequest::Export:
      // No window, and no display needed: pictures and text are drawn off
      // screen, whatever window system the environment names (one that
      // cannot start would end the program before it could say a word).
      qputenv("QT_QPA_PLATFORM", "offscreen");
      break;
    case tavolin::CommandLineRequest::Editor:
      // The browser behind the design view and the preview refuses to start
      // its sandbox for root and takes the whole program down; run it
      // unsandboxed.
      if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("Tavolin: running as root, so the design view and preview run without the browser sandbox.\n",
                   stderr);
      }
      break;
  }
  const bool windowless = request == tavolin::CommandLineRequest::Export;
  // Qt sees only its own options: a site file named like one of them stays
  // a file name.
  std::vector<QByteArray> toolkitArgs{QByteArray(argv[0])};
  for (const QString& a : line.toolkit) toolkitArgs.push_back(a.toLocal8Bit());
  std::vector<char*> toolkitArgv;
  for (QByteArray& a : toolkitArgs) toolkitArgv.push_back(a.data());
  toolkitArgv.push_back(nullptr);
  int toolkitArgc = int(toolkitArgs.size());
  // The design view shares its GL context with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Known to the browser engine before it starts.
  tavolin::RegisterImportScheme();
  QApplication app(toolkitArgc, toolkitArgv.data());
  QApplication::setApplicationName(QStringLiteral("Tavolin"));
  useDataOfTheBuild();
  // A run without a window tells everything on standard error: a message
  // box no one can see would wait for ever.
  if (windowless)
    tavolin::setMessageService(tavolin::MakeStderrMessageService());
  else
    tavolin::setMessageService(std::make_unique<tavolin::QtMessageService>());
  // The layers below cannot call up; these register the pieces they call.
  tavolin::RegisterComponentHtmlWriter();
  tavolin::RegisterPreviewBuilder();
  tavolin::RegisterRichTextBoxServices();
  // What a publication's place received waits beside the site file for its save.
  tavolin::KeepPublicationRecordsWithSiteFiles();
  AppPictureRenderer renderer;
  tavolin::SetPublishRenderer(&renderer);
  struct RendererScope {
    ~RendererScope() {
      tavolin::SetPublishRenderer(nullptr);
      tavolin::EndParallelHelpers();
    }
  } rendererScope;

  if (windowless) return tavolin::ExportSiteCommand(line.site, line.folder, line.folderSpelt);

  // Every dialog the editor can open.
  tavolin::RegisterDialogs();
  tavolin::InstallQtColorChooser();

  tavolin::IEMajorVersion = tavolin::GetIEMajorVersion();
  if (tavolin::IEMajorVersion <= 4) {
    tavolin::ShowInfoMessage(QStringLiteral("Tavolin need Internet Explorer 5.0 or higher."));
    return 0;
  }

  int result = 0;
  {
    auto frame = std::make_unique<tavolin::TfrmMain>(line.site);
    frame->showAsSettingsSay();
    result = app.exec();
  }
  // The text-box editor lives until the program ends.
  tavolin::TfrmEditorText::DestroyInstance();
  return result;
}
