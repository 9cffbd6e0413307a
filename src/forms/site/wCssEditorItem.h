#pragma once
// "Add Style" / "Edit Style": the four states of one link style on the tabs
// "Link", "Hover", "Active" and "Visited", with a preview of the first three.

#include <QDialog>

#include "forms/common/DialogButtons.h"

class QPushButton;
class QTabWidget;

namespace tavolin {

class TFrameCssEditor;
class TLinkStylePreview;
class TXMLWebCssObject;

class TfrmCssEditorItem : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmCssEditorItem(QWidget* parent = nullptr);

  // Keeps the style; each frame shows its state (0 link ... 3 visited).
  void LoadFromCssObject(TXMLWebCssObject* style);
  void UpdatePreview();
  // OK: each frame's state is written into the loaded style, then the
  // dialog closes.
  void accept() override;
  void btnOKClick();

  TFrameCssEditor* Frame(int state) const { return frames_[state]; }

  QTabWidget* PageControl = nullptr;
  TFrameCssEditor* LinkFrame = nullptr;
  TFrameCssEditor* HoverFrame = nullptr;
  TFrameCssEditor* ActiveFrame = nullptr;
  TFrameCssEditor* VisitedFrame = nullptr;
  TLinkStylePreview* Preview = nullptr;

 private:
  TXMLWebCssObject* style_ = nullptr;
  TFrameCssEditor* frames_[4] = {};
};

}  // namespace tavolin
