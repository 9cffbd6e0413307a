#pragma once
// The Image commands: mirror or turn a picture object without touching its
// source file. The turned picture is drawn into the working folder and shown
// as the object's "previewfile"; "angle" and "mirror" record the turn for
// publishing. Each use is one undo step.

#include <QObject>

class QAction;
class QMenu;

namespace tavolin {

class TXMLWebComponent;
class TfrmEditMain;

// Transformation kinds: 0 flip horizontally, 1 flip vertically (mirror and
// half a turn), 2 turn by degrees clockwise.
enum TImageTransform : int { itFlipH = 0, itFlipV = 1, itRotate = 2 };

// Transforms the object's picture as one undo step of the current page.
// False (and no step) when "src" names no existing file; an unchanged
// result still pushes an empty step.
bool TransformImage(TfrmEditMain* window, TXMLWebComponent* object, int degrees, int kind);

class ImageCommands : public QObject {
 public:
  explicit ImageCommands(TfrmEditMain* window);

  // The "Image Transform" submenu of the design view's context menu.
  void install(QMenu* contextMenu);
  // The submenu shows for one selected picture only.
  void updateActions();

  void actFlipHExecute();
  void actFlipVExecute();
  void actRotateLExecute();
  void actRotateRExecute();
  void actRotateExecute();

  QMenu* transformMenu() const { return menu_; }

 private:
  TXMLWebComponent* singleObject() const;

  TfrmEditMain* window_;
  QMenu* menu_ = nullptr;
  QAction* actFlipH_ = nullptr;
  QAction* actFlipV_ = nullptr;
  QAction* actRotateL_ = nullptr;
  QAction* actRotateR_ = nullptr;
  QAction* actRotate_ = nullptr;
};

ImageCommands* InstallImageCommands(TfrmEditMain* window, QMenu* contextMenu);

}  // namespace tavolin
