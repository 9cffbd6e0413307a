#pragma once
// The toolbar's colour picker: a background colour for the selected objects
// or the page, one undo step per use; its menu offers a palette, "Default
// Color", "More Colors...", the eyedropper and "Fill Effects..." for shapes.
// Also the pictures' "Thum&bnail" toggle of the context menu.

#include <QObject>

#include "model/gwGlobal.h"

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace tavolin {

class TfrmEditMain;
class TColorEyedropper;

class TColorCommands : public QObject {
  Q_OBJECT
 public:
  explicit TColorCommands(TfrmEditMain* window);
  ~TColorCommands() override;

  // The picker's button on the toolbar, "Thum&bnail" in the context menu.
  void Install(QToolBar* toolBar, QMenu* contextMenu);
  // Applies c to the selection, or to the page without one. While the
  // eyedropper is picking, the colour is only shown in the design view.
  void ApplyColor(TColor c);
  TColor CurrentColor() const { return current_; }
  // Shows and checks the drop-down's items for the selection.
  void PreparePopup();
  void DefaultColorClick() { ApplyColor(clNone); }
  void MoreColorClick();
  void GradientFillClick();
  // The eyedropper: start, a colour under the pointer, the end (commits
  // the last colour shown).
  void PickColorClick();
  void PickPreview(TColor c);
  void PickEnd();
  bool Picking() const { return picking_; }
  // "Thum&bnail": one selected picture, not recorded for undo.
  void ThumbnailUpdate();
  void ThumbnailExecute();

  QToolButton* PickerButton() const { return button_; }
  QMenu* PickerMenu() const { return menu_; }
  QAction* ThumbnailAction() const { return thumbnail_; }
  QAction* PickItem() const { return pick_; }
  QAction* FillItem() const { return fill_; }
  QAction* DefaultItem() const { return default_; }

 private:
  void redrawButton();

  TfrmEditMain* w_;
  TColor current_ = clNone;
  bool picking_ = false;
  bool guard_ = false;
  QToolButton* button_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* pick_ = nullptr;
  QAction* default_ = nullptr;
  QAction* fillSeparator_ = nullptr;
  QAction* fill_ = nullptr;
  QAction* thumbnail_ = nullptr;
  TColorEyedropper* dropper_ = nullptr;
};

}  // namespace tavolin
