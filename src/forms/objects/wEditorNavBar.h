#pragma once
// The navigation-bar editor ("Navigation Bar"): the bar's buttons with their
// captions and links, its font, layout and button pictures, shown live in a
// preview where the button under the mouse takes its mouse-over look. It edits
// a private bar; OK hands the bar's settings to the object.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"
#include "platform/XmlDom.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace tavolin {

class TNavBar;
class TNavBarPreview;
class TfrmSelectNav;
class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

class TfrmEditorNavBar : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorNavBar(QWidget* parent = nullptr);
  ~TfrmEditorNavBar() override;

  void LoadFromComponent(const TXMLWebComponent* component);
  // Applies a design from the template chooser: its button pictures (decoded
  // once into the user's Navbar folder) and its layout. A null item changes nothing.
  void ApplyTemplate(const XmlElement& item);
  void SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) const;

  TNavBar* Bar() const { return bar_.get(); }
  int Highlighted() const { return highlighted_; }
  QString TemplateName() const { return templateName_; }
  QString TemplateItemId() const { return templateItemId_; }

  // ---- handlers (public so that tests drive them as the user would) ----
  void ShowBar();
  void lbBarsClick();
  void btnNewClick();
  void btnRemoveClick();
  void btnUpClick();
  void btnDownClick();
  void cbSchemaChange();
  void cbbLinkChange();
  void cbBookmarkChange();
  void edtDowloadChange();
  void btnBackClick();
  void btnOkClick();
  void SetFontColor(TColor color);
  void SetActiveColor(TColor color);
  // The preview's hover: the button at the point (preview coordinates)
  // shows its mouse-over look; outside every button, none.
  void PreviewMouseMove(const QPoint& point);
  void PreviewMouseLeave();
  // The button rectangle i inside the preview.
  QRect ButtonRect(int i) const;
  void UpdatePreview(bool resize);

  // Seams for tests; by default the real dialogs.
  // Picture / file choice: "" when cancelled.
  std::function<QString(const QString& startFolder, const QString& filter)> ChooseFile;
  std::function<bool(TfrmSelectNav&)> RunChooser;
  std::function<bool(TColor&)> ChooseColor;

  QScrollArea* scbContainer = nullptr;
  TNavBarPreview* p = nullptr;
  QTabWidget* pcNav = nullptr;
  QListWidget* lbBars = nullptr;
  QLineEdit* EditNavCaption = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QComboBox* cbSchema = nullptr;
  QComboBox* cbTarget = nullptr;
  QComboBox* cbBookmark = nullptr;
  QStackedWidget* nb1 = nullptr;
  QComboBox* cbbLink = nullptr;
  QLineEdit* edtDowload = nullptr;
  QPushButton* btnBrowse = nullptr;
  QListWidget* lstFonts = nullptr;
  QSpinBox* SpinEdit_FontSize = nullptr;
  QToolButton* btnBold = nullptr;
  QToolButton* btnItalic = nullptr;
  QToolButton* btnUnderline = nullptr;
  QToolButton* btnAlignLeft = nullptr;
  QToolButton* btnAlignCenter = nullptr;
  QToolButton* btnAlignRight = nullptr;
  QSpinBox* SpinEdit_Margin = nullptr;
  QToolButton* tbNormalColor = nullptr;
  QToolButton* tbOverColor = nullptr;
  QRadioButton* rbHorizontal = nullptr;
  QRadioButton* rbVertical = nullptr;
  QSpinBox* SpinEdit_Space = nullptr;
  QLineEdit* EditNormal = nullptr;
  QLineEdit* EditMouseOver = nullptr;
  QLineEdit* EditSound = nullptr;
  QPushButton* btnNormalBrowse = nullptr;
  QPushButton* btnOverBrowse = nullptr;
  QPushButton* btnSoundBrowse = nullptr;
  QPushButton* btnBack = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildOptionsPage();
  void buildTextPage();
  void buildLayoutPage();
  void buildCustomizePage();
  int linkKind() const;
  void setLinkListFixed(bool fixed);
  void setFontFromControls();
  void alignClicked();
  void refreshColorButtons();
  // A spin box whose value goes into the bar (unless the controls are being
  // filled from it), which is then drawn again.
  void followSpin(QSpinBox* box, const std::function<void(int)>& apply);
  QString chooseFile(const QString& start, const QString& filter);
  QString decodeTemplatePicture(const XmlElement& item, const QString& childTag, const QString& suffix) const;

  std::unique_ptr<TNavBar> bar_;
  QStringList pageNames_;
  bool loading_ = false;
  bool filling_ = false;  // controls being filled from the bar
  bool linkFixed_ = false;
  int highlighted_ = -1;
  QString templateName_, templateItemId_;
};

// Insert: the template chooser, then the editor with the chosen design; on
// OK the bar's settings are written into the new object (no undo list).
bool RunNavBarInsertDialog(QWidget* parent, TXMLWebComponent* component,
                           const std::function<bool(TfrmSelectNav&)>& chooser = {},
                           const std::function<bool(TfrmEditorNavBar&)>& exec = {});
// Edit: on OK the changes go into item (write flag off); when anything
// changed the buttons are drawn afresh into the temporary folder and the
// new picture prefix is recorded as "preview".
bool RunNavBarEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                         WItemComponent* item, const std::function<bool(TfrmEditorNavBar&)>& exec = {});

}  // namespace tavolin
