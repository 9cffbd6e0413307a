// Tavolin: starts the frame window, which opens the site named by the first
// argument or a new site, and runs until the frame window closes.
#include <QApplication>
#include <QStringList>

#include <memory>

#include "app/RegisterObjectDialogs.h"
#include "forms/textbox/TableCommands.h"
#include "forms/common/QtColorChooser.h"
#include "forms/common/QtMessageService.h"
#include "forms/site/wAbout.h"
#include "forms/site/wCssEditor.h"
#include "forms/site/wEditorSiteMap.h"
#include "forms/common/wImageBrowser.h"
#include "forms/objects/wImageRotate.h"
#include "forms/site/wOption.h"
#include "forms/site/wSettingGrid.h"
#include "forms/site/wTemplateSave.h"
#include "forms/site/wTemplateSelect.h"
#include "forms/site/wEditorBody.h"
#include "forms/site/wEditorExtractHtml.h"
#include "forms/objects/wEditorHtmlCode.h"
#include "forms/objects/wEditorFrame.h"
#include "forms/objects/wEditorNavBar.h"
#include "forms/objects/wEditorPayPal.h"
#include "forms/objects/wEditorPhotoGallery.h"
#include "forms/objects/wEditorPublishFile.h"
#include "forms/publishing/wPublish.h"
#include "editor/EditorTools.h"
#include "editor/InsertDialogs.h"
#include "editor/wEditMain.h"
#include "editor/wMain.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "richtext/textbox/RVTextBoxServices.h"
#include "richtext/textbox/RVTextBoxPicture.h"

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
  tavolin::TfrmEditMain::SetPublishDialogRunner([](QWidget* parent) {
    tavolin::TfrmPublish dialog(parent);
    const bool published = dialog.exec() == QDialog::Accepted;
    return published || dialog.PageNamesChanged();
  });
  tavolin::TfrmEditMain::SetPagePropertiesRunner([](QWidget* parent, tavolin::TXMLWebPage* page) {
    return tavolin::RunPagePropertiesDialog(parent, page);
  });
  tavolin::TfrmEditMain::SetExtraPageHtmlRunner([](QWidget* parent, tavolin::TXMLWebPage* page) {
    return tavolin::RunExtraPageHtmlDialog(parent, page);
  });
  tavolin::TfrmEditMain::SetHtmlCodeInsertRunner([](QWidget* parent, QString* code) {
    return tavolin::RunHtmlCodeInsertDialog(parent, code);
  });
  {
    tavolin::SiteDialogRunners dialogs;
    dialogs.linkStyles = [](QWidget* parent, tavolin::TXMLWebSite* site) {
      return tavolin::RunLinkStyleDialog(parent, site);
    };
    dialogs.siteMap = [](QWidget* parent, tavolin::TXMLWebSite* site) {
      return tavolin::RunSiteMapDialog(parent, site);
    };
    dialogs.options = [](QWidget* parent) { return tavolin::RunOptionsDialog(parent); };
    dialogs.gridPreferences = [](QWidget* parent, bool* gridChanged, bool* showGrid) {
      return tavolin::RunGridSettingsDialog(parent, gridChanged, showGrid);
    };
    dialogs.imageRotate = [](QWidget* parent, int* angle) { return tavolin::RunImageRotateDialog(parent, angle); };
    dialogs.templateChooser = [](QWidget* parent) { return tavolin::RunTemplateChooser(parent); };
    dialogs.templateSave = [](QWidget* parent, const QImage& snapshot, const QString& name, QString* folder,
                              QString* preview) {
      return tavolin::RunTemplateSaveDialog(parent, snapshot, name, folder, preview);
    };
    dialogs.imageLibrary = [](QWidget* parent, tavolin::SiteDialogRunners::LibraryInsert insert) {
      return tavolin::CreateImageLibraryWindow(parent, std::move(insert));
    };
    dialogs.about = [](QWidget* parent) { tavolin::RunAboutBox(parent); };
    tavolin::SetSiteDialogRunners(std::move(dialogs));
  }
  {
    using tavolin::InsertDialogs;
    using tavolin::TXMLWebComponent;
    using tavolin::TXMLWebPage;
    InsertDialogs::Set(tavolin::ckNavBar, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return tavolin::RunNavBarInsertDialog(parent, c);
    });
    InsertDialogs::Set(tavolin::ckIFrame, [](QWidget* parent, TXMLWebPage* page, TXMLWebComponent* c) {
      return tavolin::RunFrameInsertDialog(parent, page, c);
    });
    InsertDialogs::Set(tavolin::ckPaypal, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return tavolin::RunPayPalInsertDialog(parent, c);
    });
    InsertDialogs::Set(tavolin::ckPublishFile, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return tavolin::RunPublishFileInsertDialog(parent, c);
    });
    InsertDialogs::Set(tavolin::ckGallery, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return tavolin::RunGalleryInsertDialog(parent, c);
    });
    InsertDialogs::Set(tavolin::ckJavaScript, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return tavolin::RunJavaScriptInsertDialog(parent, c);
    });
    InsertDialogs::Set(tavolin::ckRollImage, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return tavolin::RunRolloverInsertDialog(parent, c);
    });
    InsertDialogs::Set(tavolin::ckSlideShow, [](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
      return tavolin::RunSlideShowInsertDialog(parent, c);
    });
  }
  tavolin::RegisterObjectDialogs();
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
