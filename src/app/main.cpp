// Tavolin: starts the frame window, which opens the site named by the first
// argument or a new site, and runs until the frame window closes.
#include <QApplication>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/RegisterDialogs.h"
#include "editor/window/wMain.h"
#include "forms/common/QtColorChooser.h"
#include "forms/common/QtMessageService.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/wEditorText.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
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
  if (!qEnvironmentVariableIsSet("TAVOLIN_APPDIR"))
    qputenv("TAVOLIN_APPDIR", QByteArray(TAVOLIN_DATA_DIR));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavolin"));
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
