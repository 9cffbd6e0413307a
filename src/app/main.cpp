// Tavolin: starts the frame window, which opens the site named by the first
// argument or a new site, and runs until the frame window closes.
//
//   tavolin [SITE]                 the editor
//   tavolin --export SITE FOLDER   exports the site into the folder, no window
//   tavolin --data-folder          prints the folder of the program's data
#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/RegisterDialogs.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/window/wMain.h"
#include "forms/common/QtColorChooser.h"
#include "forms/common/QtMessageService.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/wEditorText.h"
#include "model/PreviewRenderer.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/Folders.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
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

// Exports the site file into folder as the editor's Export command does,
// after drawing its objects' pictures as opening it does. 0 when every file
// was written; the report goes to standard error.
int exportSite(const QString& siteFile, const QString& folder) {
  tavolin::InitPaths();
  tavolin::ReadSettingsFile();
  tavolin::TXMLWebSite site;
  if (site.LoadFromFile(siteFile) != tavolin::slSite) {
    std::fprintf(stderr, "Tavolin: %s is no site file Tavolin can read.\n", qPrintable(siteFile));
    return 1;
  }
  site.SetFileName(QFileInfo(siteFile).absoluteFilePath());
  tavolin::CurrentSite = &site;
  for (int i = 0; i < site.GetPageCount(); ++i) tavolin::BuildPagePreviews(site.GetPageAt(i), tavolin::TempFolder);
  QString report;
  const bool ok = tavolin::ExportSiteToFolder(&site, folder, &report);
  tavolin::CurrentSite = nullptr;
  // The working folder of this run goes, as when the editor closes.
  if (!tavolin::TempFolder.isEmpty()) {
    tavolin::DeleteFolderTree(tavolin::StripTrailingBackslash(tavolin::TempFolder));
    tavolin::ReleaseSessionFolder(tavolin::TempFolder);
  }
  if (!report.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(report));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The design view shares its GL context with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The browser behind the design view and the preview refuses to start its
  // sandbox for root and takes the whole program down; run it unsandboxed.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("Tavolin: running as root, so the design view and preview run without the browser sandbox.\n", stderr);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavolin"));
  // Installed, the program reads the data installed beside it
  // (share/tavolin); run from the build tree, the checkout's data folder.
  if (!qEnvironmentVariableIsSet("TAVOLIN_APPDIR") && tavolin::ResolveAppFolder(QString()).isEmpty())
    qputenv("TAVOLIN_APPDIR", QByteArray(TAVOLIN_DATA_DIR));
  tavolin::setMessageService(std::make_unique<tavolin::QtMessageService>());
  // The layers below cannot call up; these register the pieces they call.
  tavolin::RegisterComponentHtmlWriter();
  tavolin::RegisterPreviewBuilder();
  tavolin::RegisterRichTextBoxServices();
  AppPictureRenderer renderer;
  tavolin::SetPublishRenderer(&renderer);
  // Every dialog the editor can open.
  tavolin::RegisterDialogs();
  tavolin::InstallQtColorChooser();

  tavolin::IEMajorVersion = tavolin::GetIEMajorVersion();
  if (tavolin::IEMajorVersion <= 4) {
    tavolin::ShowInfoMessage(QStringLiteral("Tavolin need Internet Explorer 5.0 or higher."));
    return 0;
  }

  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 2 && args.at(1) == QLatin1String("--data-folder")) {
    std::printf("%s\n", qPrintable(tavolin::ResolveAppFolder(QString())));
    tavolin::SetPublishRenderer(nullptr);
    return 0;
  }
  if (args.size() > 1 && args.at(1) == QLatin1String("--export")) {
    int code = 2;
    if (args.size() == 4)
      code = exportSite(args.at(2), args.at(3));
    else
      std::fputs("Usage: tavolin --export SITE FOLDER\n", stderr);
    tavolin::SetPublishRenderer(nullptr);
    return code;
  }
  const QString siteFile = args.size() > 1 ? args.at(1) : QString();
  int result = 0;
  {
    auto frame = std::make_unique<tavolin::TfrmMain>(siteFile);
    frame->showAsSettingsSay();
    result = app.exec();
  }
  // The text-box editor lives until the program ends.
  tavolin::TfrmEditorText::DestroyInstance();
  tavolin::SetPublishRenderer(nullptr);
  return result;
}
