#include "editor/window/wMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "editor/commands/cwClipBoard.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/gwCommonFunc.h"
#include "model/WorkingFolders.h"
#include "model/gwGlobal.h"
#include "platform/IniFile.h"
#include "platform/Folders.h"
#include "publish/ComponentHtml.h"
#include "publish/PublishRecord.h"

namespace tavolin {

namespace {

QString recentFileList() { return UserDataFolder + QStringLiteral("RecentFile.Dat"); }
QString recentUrlList() { return UserDataFolder + QStringLiteral("RecentUrl.Dat"); }

}  // namespace

TfrmMain::TfrmMain(const QString& siteFile, QWidget* parent)
    : QMainWindow(parent), siteFile_(siteFile) {
  setWindowTitle(QStringLiteral("Main"));
  bounds_ = QRect(0, 0, 800, 600);
  InitPaths();
  RegisterComponentHtmlWriter();
  KeepPublicationRecordsWithSiteFiles();
  ReadSettings();

  delete RecentFiles;
  RecentFiles = new TMRUManager(20);
  RecentFiles->LoadFromFile(recentFileList());
  delete RecentUrls;
  RecentUrls = new TMRUManager(20);
  RecentUrls->LoadFromFile(recentUrlList());

  delete TavolinClipBoard;
  TavolinClipBoard = new TTavolinClipBoard();
  BgSoundScript = LoadBgSoundScript();
}

TfrmMain::~TfrmMain() { FormDestroy(); }

void TfrmMain::ReadSettings() {
  IniFile ini(SettingsFileName());
  tavolin::ReadSettings(ini);
  const QString e = QStringLiteral("Editor");
  FormLeft = ini.ReadInteger(e, QStringLiteral("FormLeft"), 0);
  FormTop = ini.ReadInteger(e, QStringLiteral("FormTop"), 0);
  FormWidth = ini.ReadInteger(e, QStringLiteral("FormWidth"), 800);
  FormHeight = ini.ReadInteger(e, QStringLiteral("FormHeight"), 600);
  FormState = ini.ReadBool(e, QStringLiteral("FormState"), true);
  bounds_ = QRect(FormLeft, FormTop, FormWidth, FormHeight);
  // A window too small to use would be lost on screen; one whose title bar
  // lies on no screen (a screen that went, bounds from another desktop)
  // could not be moved back.
  const QRect placed = VisibleFrameBounds(
      QRect(FormLeft, FormTop, std::max(FormWidth, 200), std::max(FormHeight, 150)));
  // The position is the frame's, title bar included; the size the client's.
  resize(placed.size());
  move(placed.topLeft());
}

QRect TfrmMain::VisibleFrameBounds(const QRect& wanted) {
  QList<QRect> areas;
  for (const QScreen* s : QGuiApplication::screens()) areas << s->availableGeometry();
  if (areas.isEmpty()) return wanted;
  // The title bar must be on a screen: a point a little inside its top edge.
  const QPoint grip(wanted.left() + std::min(100, wanted.width() / 2), wanted.top() + 10);
  for (const QRect& area : areas) {
    if (!area.contains(grip)) continue;
    QRect r = wanted;
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
  }
  const QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                      : areas.first();
  QRect r(QPoint(0, 0), wanted.size().boundedTo(area.size()));
  r.moveCenter(area.center());
  return r;
}

bool TfrmMain::WriteSettings() {
  // The file is read again now, so keys other windows wrote while the
  // program ran stay; one update writes everything.
  IniFile ini(SettingsFileName());
  tavolin::WriteSettings(ini);
  const QString e = QStringLiteral("Editor");
  ini.WriteBool(e, QStringLiteral("FormState"), isMaximized());
  ini.WriteInteger(e, QStringLiteral("FormTop"), bounds_.top());
  ini.WriteInteger(e, QStringLiteral("FormLeft"), bounds_.left());
  ini.WriteInteger(e, QStringLiteral("FormWidth"), bounds_.width());
  ini.WriteInteger(e, QStringLiteral("FormHeight"), bounds_.height());
  return ini.UpdateFile();
}

void TfrmMain::showAsSettingsSay() {
  // The design view is a browser view: made after the first showing, it
  // makes the platform create the window again, which forgets that it was
  // maximised. So the editor window exists before the frame is shown.
  createEditor();
  if (FormState)
    showMaximized();
  else
    show();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TfrmMain::createEditor() {
  if (editor_) return;
  editor_ = new TfrmEditMain(this);
  setCentralWidget(editor_);
  connect(editor_, &TfrmEditMain::captionChanged, this, &TfrmMain::updateCaption);
  connect(editor_, &TfrmEditMain::exitRequested, this, &QWidget::close);
}

void TfrmMain::FormShow() {
  createEditor();
  editor_->PlaceDockPanel();
  setWindowTitle(QStringLiteral("Tavolin"));
  editor_->show();
  editor_->FormShow(siteFile_);
}

void TfrmMain::updateCaption(const QString& editorCaption) {
  setWindowTitle(editorCaption.isEmpty() ? QStringLiteral("Tavolin")
                                         : QStringLiteral("Tavolin - [%1]").arg(editorCaption));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (editor_ && !editor_->QuerySaveChanges()) {
    event->ignore();
    return;
  }
  if (editor_) editor_->FormClose();
  event->accept();
  // The frame is the program: no other window keeps it running.
  QCoreApplication::quit();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Only a resize in the normal state changes the remembered bounds.
  // The position is the frame's (as it is placed at the next start), the
  // size the client area's.
  if (windowState() == Qt::WindowNoState && isVisible()) bounds_ = QRect(pos(), size());
}

void TfrmMain::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  FreeTransferModeList();
  if (RecentFiles) {
    RecentFiles->SaveToFile(recentFileList());
    delete RecentFiles;
    RecentFiles = nullptr;
  }
  if (RecentUrls) {
    RecentUrls->SaveToFile(recentUrlList());
    delete RecentUrls;
    RecentUrls = nullptr;
  }
  WriteSettings();
  delete TavolinClipBoard;
  TavolinClipBoard = nullptr;
  // Only this process's own working folder: other windows and exports of
  // the user keep theirs, and the previews they share stay.
  CloseSessionFolder();
}

}  // namespace tavolin
