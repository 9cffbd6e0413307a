#pragma once
// "Properties": the one dialog that edits the general properties of any
// object on a page: position and size and, by kind, colours and borders,
// the picture of an image, the fill of a shape, Flash, video, marquee, rule,
// HTML code, bookmark, form, form field and plug-in settings, and whether a
// text box is published as a picture.

#include <QDialog>

#include <functional>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavolin {

class TColorButton;
class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;
class TfrmFillShape;
class TfrmAddParam;

class TfrmComProperty : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmComProperty(QWidget* parent = nullptr);
  ~TfrmComProperty() override;

  // The page whose forms a field may belong to; before LoadFromComponent.
  void LoadFormList(TXMLWebPage* page);
  void LoadFromComponent(TXMLWebComponent* component);
  // Opens on "Colors and Borders" when asked and the object has that page.
  void ShowBordersPage(bool on);
  // Writes the settings back (Part of the undo protocol: list may be null,
  // write says whether the values go in now). True when the object's
  // pictures or files must be made again.
  bool SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write);

  // The size the object gets: the boxes read as integers (MinWidth when
  // not a number, made positive), an image's border added back.
  int GetOuterWidth() const;
  int GetOuterHeight() const;

  // Option and parameter lists as "name=value" lines, each ended by CR LF.
  QString GetOptionsText() const;
  void SetOptionsText(const QString& text);
  QString GetParamsText() const;
  void SetParamsText(const QString& text);

  // The fill of a shape as the Colors and Borders page holds it.
  TColor FillColor() const { return fillColor_; }
  void SetFillColor(TColor color);
  int FillStyle() const { return fillStyle_; }
  TColor GradientFrom() const { return fromColor_; }
  TColor GradientTo() const { return toColor_; }
  QString FillPicture() const { return fillImage_; }
  int FillMode() const { return fillMode_; }
  // "Fill Effects..": the fill dialog with the shape's current fill; on OK
  // its choice becomes the page's fill.
  void FillEffectsClick();
  void BrowseImageClick();
  void BrowseFormImageClick();
  void BrowseFlashClick();
  void RestoreSizeClick();
  // Option and parameter list buttons.
  void AddOptionClick();
  void EditOptionClick();
  void RemoveOptionClick();
  void MoveOptionClick(int step);
  void AddParamClick();
  void EditParamClick();
  void RemoveParamClick();

  // Seams for tests: by default the real dialogs.
  std::function<bool(TfrmFillShape&)> ExecFillEffects;
  std::function<bool(TfrmAddParam&)> ExecAddParam;
  // A file dialog: caption, start file, filter; "" when cancelled.
  std::function<QString(const QString&, const QString&, const QString&)> ChooseFile;

  QTabWidget* PageControl1 = nullptr;
  QWidget *tbsGeneral = nullptr, *tbsBoxLine = nullptr, *tbsMarquee = nullptr, *tbsHr = nullptr,
          *tbsFlash = nullptr, *tbsImage = nullptr, *tbsForm = nullptr, *tbsFormComponent = nullptr,
          *tbsBookmark = nullptr, *tbsPlugIn = nullptr, *tbsParams = nullptr, *tbsHtml = nullptr,
          *tsText = nullptr, *tbsFlv = nullptr;
  // General
  QLineEdit *EditLeft = nullptr, *EditTop = nullptr, *EditWidth = nullptr, *EditHeight = nullptr;
  QCheckBox* chkKeepRatio = nullptr;
  QPushButton* btnRestore = nullptr;
  // Colors and Borders
  QStackedWidget* nbBorder = nullptr;
  QComboBox* cbBorderStyle = nullptr;
  QCheckBox* cbOutline = nullptr;
  QSpinBox* SpinEdit_BorderWidth = nullptr;
  TColorButton* tbiFillColor = nullptr;
  TColorButton* tbxBorderColor = nullptr;
  QLabel *lbBorderColor = nullptr, *lbBorderWidth = nullptr, *lbRound = nullptr, *lbPixels = nullptr;
  QSpinBox* SpinEdit_Round = nullptr;
  // Marquee
  QComboBox *cbMarqueeBehavior = nullptr, *cbMarqueeDirection = nullptr;
  QSpinBox *SpinEdit_ScrollDelay = nullptr, *SpinEdit_ScrollAmount = nullptr, *SpinEdit_MarqueeLoop = nullptr;
  // Horizontal rule
  QSpinBox* SpinEdit_HrSize = nullptr;
  TColorButton* tbsHrColor = nullptr;
  QCheckBox *cbHrShade = nullptr, *cbUseImage = nullptr;
  QLineEdit* edImageFile = nullptr;
  QPushButton* btnBrowser = nullptr;
  // Flash
  QLineEdit *EditFlashSrc = nullptr, *edtFlashVars = nullptr, *EditFlashName = nullptr;
  QComboBox* cbwMode = nullptr;
  QCheckBox *cbLoopFlash = nullptr, *chkAutoPlay = nullptr, *cbFlashExport = nullptr;
  // Image
  QLineEdit *EditImageSrc = nullptr, *EditAlt = nullptr, *EditImageName = nullptr;
  QLabel* lbImageSize = nullptr;
  QCheckBox *cbImageExport = nullptr, *chkResample = nullptr;
  // Form
  QLineEdit *EditFormName = nullptr, *EditAction = nullptr, *EditEncode = nullptr;
  QComboBox *cbTarget = nullptr, *cbMethod = nullptr;
  // Form field
  QComboBox* cbFormList = nullptr;
  QLineEdit* EditName = nullptr;
  QStackedWidget* nbForm = nullptr;
  QLineEdit* EditBtnValue = nullptr;
  QRadioButton *rbBtn1 = nullptr, *rbBtn2 = nullptr, *rbBtn3 = nullptr;
  QLineEdit* EditValue = nullptr;
  QSpinBox* SpinEdit_Form_EditLength = nullptr;
  QRadioButton *rbStandard = nullptr, *rbPassword = nullptr, *rbFilename = nullptr;
  QPlainTextEdit* FormMemo = nullptr;
  QLineEdit* EditCheckValue = nullptr;
  QRadioButton *rbChecked = nullptr, *rbUnchecked = nullptr;
  QLineEdit* EditRadioValue = nullptr;
  QRadioButton *rbSelected = nullptr, *rbNotSelected = nullptr;
  QLineEdit *EditFormImgSrc = nullptr, *EditFormImageName = nullptr;
  QLabel* lbFormImageSize = nullptr;
  QCheckBox* cbFormImageExport = nullptr;
  QLineEdit* EditHiddenValue = nullptr;
  QTreeWidget* lvOptions = nullptr;
  // Bookmark, HTML code, text, Flash video
  QLineEdit* EditBmName = nullptr;
  QCheckBox* cbLimited = nullptr;
  QCheckBox* chkTxtToPic = nullptr;
  QLineEdit* edtTextAlt = nullptr;
  QLineEdit* edtFlvSrc = nullptr;
  QCheckBox *chkFlvLoop = nullptr, *chkFlvAutoPlay = nullptr;
  // Plug-in
  QLineEdit *EditSource = nullptr, *EditNoEmbed = nullptr, *EditPluginAddress = nullptr;
  QCheckBox *cbHide = nullptr, *cbAutoStart = nullptr, *cbLoop = nullptr, *cbControl = nullptr;
  QTreeWidget* lvParams = nullptr;

 private:
  void buildGeneral();
  void buildBorders();
  void buildKindPages();
  void buildFormPages();
  void buildPlugInPages();
  // A new tab with a form layout, after the tabs made before it.
  QFormLayout* newFormPage(QWidget*& page, const QString& caption);
  void showPage(QWidget* page, bool on);
  bool pageShown(QWidget* page) const;
  void updateBorderControls();
  void updateFillButton();
  void keepRatio(bool fromWidth);
  int outerSize(const QLineEdit* box) const;
  static void setListText(QTreeWidget* list, const QString& text);
  static QString listText(const QTreeWidget* list);
  bool runAddParam(TfrmAddParam& dialog);
  // Adds an entry (item null) or edits one through the name/value dialog;
  // a title names the dialog of an option list.
  void editEntry(QTreeWidget* list, QTreeWidgetItem* item, const QString& title);
  // A picture chosen for source: its size shown and kept for the save (50 x
  // 50 when it cannot be read).
  void browsePicture(QLineEdit* source, QLabel* sizeLabel, int& width, int& height, bool sameFileIsNoChange);

  TXMLWebComponent* component_ = nullptr;
  TXMLWebPage* page_ = nullptr;
  int kind_ = 0;
  bool loading_ = false;
  // A stored border style outside the list (a hand-edited file) is shown as
  // the style it is drawn with and written back unchanged unless the user
  // picks another one.
  bool keepStoredBorderStyle_ = false;
  int shownBorderStyle_ = 0;
  TColor fillColor_ = clNone;
  TColor borderColor_ = 0x808080;
  TColor fromColor_ = 0xFFFFFF;
  TColor toColor_ = 0x808080;
  int fillStyle_ = 0;
  QString fillImage_;
  int fillMode_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  int formPictureWidth_ = 0, formPictureHeight_ = 0;
  QStringList formIds_;
};

// What the dialog reports to the editor window besides its recorded changes.
struct TComPropertyResult {
  bool filesChanged = false;
  int outerWidth = 0;
  int outerHeight = 0;
  QString flashSource;
};

// The dialog for an object, loaded (a form field also with the page's
// forms), on its borders page when asked; on OK it records into item and
// writes at once. exec replaces the modal run in tests (true = OK).
bool RunComPropertyDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                          bool bordersPage, WItemComponent* item, TComPropertyResult* result,
                          const std::function<bool(TfrmComProperty&)>& exec = {});

}  // namespace tavolin
