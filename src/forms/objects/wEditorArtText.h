#pragma once
// "Edit WordArt Text": the text, font, size and style of one art text, the
// effect dialog ("Format...") and the gallery. The dialog keeps its own art
// text: text and font come from its controls, effects, background colour
// and texture from the loaded object, a gallery style or the effect dialog.

#include <QDialog>
#include <QFont>

#include <memory>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tavolin {

class TAAFontDialog;
class TArtText;
class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

class TfrmEditorArtText : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorArtText(QWidget* parent = nullptr);
  ~TfrmEditorArtText() override;

  TArtText* Model() const { return model_.get(); }
  void LoadFromComponent(const TXMLWebComponent* component);
  void SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) const;

  // The memo's font: what the text is written in.
  QFont MemoFont() const { return memoFont_; }
  void cbFontChange();
  void cmbFontSizeChange();
  // A style button was clicked (it has toggled already).
  void sBtnBoldClick();
  // "Format...": true when the effect dialog closed with OK.
  bool btnFormatClick();
  // The gallery: true when a style was taken over.
  bool sBtnWordArtClick();
  // OK: refused (false, the dialog stays) while the text is only blanks.
  bool btnOKClick();

  QPlainTextEdit* mmo1 = nullptr;
  QComboBox* cbFont = nullptr;
  QComboBox* cmbFontSize = nullptr;
  QToolButton* sBtnBold = nullptr;
  QToolButton* sBtnItalic = nullptr;
  QToolButton* sBtnUnderLine = nullptr;
  QToolButton* sBtnWordArt = nullptr;
  QPushButton* btnFormat = nullptr;
  TAAFontDialog* AAFontDialog1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fillSizes();
  void setMemoFont(const QFont& font);

  std::unique_ptr<TArtText> model_;
  QFont memoFont_;
  TColor memoColor_ = clBlack;
};

// Insert: the gallery, then the editor from a copy of the chosen style; on
// OK the editor writes the new object (no undo list). False when cancelled
// or when no style was chosen.
bool RunArtTextInsertDialog(QWidget* parent, TXMLWebComponent* component);
// Edit: the editor loaded from the object records its changes into the item
// (write flag off) and, when there are any, draws the picture afresh into a
// new file of the working folder and records it as "previewfile".
bool RunArtTextEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                          WItemComponent* item);

}  // namespace tavolin
