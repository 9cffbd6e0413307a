/*
 * Turns or mirrors a picture object by writing a transformed copy of its source file into the
 * working folder, then recording the new angle, mirror flag, preview file, picture size and object
 * size as one undo item on the current page. ImageCommands creates five actions on the editor
 * window and places them in an Image Transform submenu of a context menu. That submenu is shown
 * only while exactly one picture object is selected. Each action finds that single object and
 * passes it to TransformImage with a fixed or dialog-chosen angle and a kind, and TransformImage
 * does all the work.
 */
#include "editor/commands/EditorImage.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <exception>

#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/MessageService.h"
#include "platform/metafile/Metafile.h"
#include "publish/PreviewBuilder.h"
#include "publish/gwGraphic.h"

namespace tavolin {

namespace {

// Scales a by b/c, rounding to nearest for non-negative values; the product is held in 64 bits so
// large sizes cannot overflow int. A zero divisor yields -1, which callers treat as no known size.
// Example: mulDiv(200, 100, 150) = (20000 + 75) / 150 = 133.
int mulDiv(int a, int b, int c) { return c == 0 ? -1 : int((qint64(a) * b + (c / 2)) / c); }

}  // namespace

bool TransformImage(TfrmEditMain* window, TXMLWebComponent* o, int degrees, int kind) {
  TXMLWebPage* page = window ? window->CurrentPage() : nullptr;
  // Without a page or an object there is nowhere to record a step, so nothing is done and nothing
  // is pushed.
  if (!page || !o) return false;
  const QString source = LocalPathOf(o->GetAttr(QStringLiteral("src")));
  // The source must be an existing local file; an empty or missing path returns false before any
  // undo item exists.
  if (source.isEmpty() || !QFileInfo(source).isFile()) return false;

  auto item = std::make_unique<WItemComponent>(o->GetId());
  // The current turn is read from the object's attributes; a missing attribute reads as 0, so a
  // fresh picture starts unturned and unmirrored.
  const int a = o->GetAttr(QStringLiteral("angle")).toInt();
  const int m = o->GetAttr(QStringLiteral("mirror")).toInt();
  int mirror = m;
  int angle = a;
  switch (kind) {
    case itFlipH: mirror = m ^ 1; break;
    // A vertical flip is taken as a mirror plus half a turn: from angle 0 and mirror 0 it gives
    // mirror 1 and angle 180.
    case itFlipV: mirror = m ^ 1; angle = a + 180; break;
    default: angle = a + degrees; break;
  }
  while (angle < 0) angle += 360;
  // Brings the angle into 0..359: 270 plus 90 gives 0, and 0 plus a dialog angle of -30 gives 330.
  angle %= 360;
  // d is this command's own turn and is used only to resize the object: the requested degrees for
  // a rotation, 180 for a vertical flip (size unchanged) and 0 for a horizontal flip.
  const int d = kind == itRotate ? degrees : (kind == itFlipV ? 180 : 0);

  // When the turn ends where it started, as with a 360 degree rotation, no file is written, but
  // the empty item is still pushed below.
  if (angle != a || mirror != m) {
    // A metafile is turned into a drawn picture, which browsers show.
    // Another kind (an SVG drawing) becomes a PNG, named as one.
    const QString suffix = IsMetafileFile(source) ? PictureExt : RewrittenPictureExt(source);
    QString file;
    try {
      // GenerateName can throw; the command then stops with no file written and no step pushed.
      file = GenerateName(window->workingFolder(), QStringLiteral("img"), suffix);
    } catch (const std::exception&) {
      return false;
    }
    int pw = 0, ph = 0;
    // The turned picture comes from the source file, never from the preview.
    QString why;
    // pw and ph receive the size of the written picture, and why receives the reason for a
    // failure; on failure the object is left untouched.
    if (!RotateGraphicFileToFile(mirror != 0, angle, source, file, &pw, &ph, &why)) {
      // A drawing past its budget, say: the command says why it did nothing.
      if (!why.isEmpty())
        ShowMessageBox(window, QStringLiteral("The picture could not be turned.\n\n") + why, MB_OK | MB_ICONWARNING);
      return false;
    }
    // Refresh and FilesChanged mark the item for a redraw and a changed preview file; Redo below
    // applies all the attributes in one go.
    item->Refresh = true;
    item->AddItem(o, QStringLiteral("angle"), QString::number(angle));
    item->AddItem(o, QStringLiteral("mirror"), QString::number(mirror));
    item->AddItem(o, QStringLiteral("previewfile"), file);
    item->AddItem(o, QStringLiteral("originwidth"), QString::number(pw));
    item->AddItem(o, QStringLiteral("originheight"), QString::number(ph));
    int width = o->GetWidth();
    int height = o->GetHeight();
    // A quarter turn either way swaps the object's width and height, so 100 by 50 becomes 50 by
    // 100.
    if (d == 90 || d == 270) {
      std::swap(width, height);
    } else if (d % 180 != 0) {
      // The object keeps its scale to its picture; without a known picture
      // size it keeps its own size.
      const int w = mulDiv(pw, width, o->GetAttr(QStringLiteral("originwidth")).toInt());
      const int h = mulDiv(ph, height, o->GetAttr(QStringLiteral("originheight")).toInt());
      if (w > 0) width = w;
      if (h > 0) height = h;
    }
    item->AddItem(o, QStringLiteral("width"), QString::number(width));
    item->AddItem(o, QStringLiteral("height"), QString::number(height));
    item->FilesChanged = true;
    // The item is applied directly here; it is handed to the undo list afterwards.
    item->Redo(page);
    // The turned picture stands for these attributes until they change.
    if (o->GetAttr(QStringLiteral("previewfile")) == file) RecordDrawing(o, file);
  }
  // Reached on every path past the checks above, including the unchanged case; the window's undo
  // and redo actions are refreshed afterwards.
  page->GetUndoList()->Add(std::move(item));
  window->UpdateUndoActions();
  return true;
}

// Each action is parented to the window and added to it, so its shortcut works anywhere in the
// window; triggering calls the given member through the member pointer. The commands object is
// itself a child of the window.
ImageCommands::ImageCommands(TfrmEditMain* window) : QObject(window), window_(window) {
  auto make = [this](const char* name, const QString& caption, void (ImageCommands::*slot)()) {
    auto* a = new QAction(caption, window_);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    window_->addAction(a);
    return a;
  };
  actFlipH_ = make("actFlipH", QStringLiteral("Flip Horizontal"), &ImageCommands::actFlipHExecute);
  actFlipV_ = make("actFlipV", QStringLiteral("Flip Vertical"), &ImageCommands::actFlipVExecute);
  actRotateL_ = make("actRotateL", QStringLiteral("Rotate Left 90\u00B0"), &ImageCommands::actRotateLExecute);
  actRotateR_ = make("actRotateR", QStringLiteral("Rotate Right 90\u00B0"), &ImageCommands::actRotateRExecute);
  actRotate_ = make("actRotate", QStringLiteral("Rotate..."), &ImageCommands::actRotateExecute);
}

void ImageCommands::install(QMenu* contextMenu) {
  // A null menu installs nothing and leaves menu_ null, which updateActions tolerates.
  if (!contextMenu) return;
  contextMenu->addSeparator();
  menu_ = contextMenu->addMenu(QStringLiteral("Image Transform"));
  menu_->setObjectName(QStringLiteral("pmImageTransform"));
  menu_->addAction(actFlipH_);
  menu_->addAction(actFlipV_);
  menu_->addAction(actRotateL_);
  menu_->addAction(actRotateR_);
  menu_->addSeparator();
  menu_->addAction(actRotate_);
  // Visibility is re-evaluated each time the context menu opens, because the selection may have
  // changed since; the direct call sets it for the first showing.
  connect(contextMenu, &QMenu::aboutToShow, this, &ImageCommands::updateActions);
  updateActions();
}

TXMLWebComponent* ImageCommands::singleObject() const {
  TXMLWebPage* page = window_->CurrentPage();
  // Null unless exactly one object is selected on a current page; the lookup by id can also come
  // back null.
  if (!page || window_->Selection().size() != 1) return nullptr;
  return page->FindComponent(window_->Selection().front()->id);
}

void ImageCommands::updateActions() {
  const TXMLWebComponent* o = singleObject();
  // Only the type modulo 128 is compared with ckImage, so higher bits of the type do not hide the
  // submenu.
  const bool picture = o && (o->GetType() % 128) == ckImage;
  if (menu_) menu_->menuAction()->setVisible(picture);
  // The free-angle command needs a rotate dialog runner; without one it stays disabled.
  actRotate_->setEnabled(bool(EditorDialogs().imageRotate));
}

void ImageCommands::actFlipHExecute() {
  if (TXMLWebComponent* o = singleObject()) TransformImage(window_, o, 0, itFlipH);
}

void ImageCommands::actFlipVExecute() {
  if (TXMLWebComponent* o = singleObject()) TransformImage(window_, o, 0, itFlipV);
}

void ImageCommands::actRotateLExecute() {
  // Turning left is expressed as 270 degrees clockwise, so the requested angle stays non-negative.
  if (TXMLWebComponent* o = singleObject()) TransformImage(window_, o, 270, itRotate);
}

void ImageCommands::actRotateRExecute() {
  if (TXMLWebComponent* o = singleObject()) TransformImage(window_, o, 90, itRotate);
}

void ImageCommands::actRotateExecute() {
  TXMLWebComponent* o = singleObject();
  const auto& run = EditorDialogs().imageRotate;
  if (!o || !run) return;
  int angle = 0;
  // The dialog writes the chosen angle; when the dialog returns false, nothing is transformed.
  if (run(window_, &angle)) TransformImage(window_, o, angle, itRotate);
}

ImageCommands* InstallImageCommands(TfrmEditMain* window, QMenu* contextMenu) {
  // The commands are owned by the window through their QObject parent, so the caller need not
  // delete them.
  auto* commands = new ImageCommands(window);
  commands->install(contextMenu);
  return commands;
}

}  // namespace tavolin
