#pragma once
// The page properties dialog ("Page Properties"): meta data, background
// picture and music, page colours, alignment and character set, transition
// effects, header code and password protection. Everything it edits is an
// attribute of the page's body element; a save records only the values that
// differ, so that one OK becomes one undo step of real changes.

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tavolin {

class TXMLWebPage;

class TfrmEditorBody : public TOkCancelDialog {
  Q_OBJECT
 public:
  // The five page colours, in the order of their buttons.
  enum TBodyColor { bcText = 0, bcBackground, bcLink, bcVisitedLink, bcActiveLink, bcCount };
  // Tab numbers as SaveToPage takes them (0 = every tab).
  enum TBodyTab { btAll = 0, btMetaTags, btBackground, btAppearance, btTransition, btHeader };

  explicit TfrmEditorBody(QWidget* parent = nullptr);
  ~TfrmEditorBody() override;

  void LoadFromPage(TXMLWebPage* page);
  // Saves one tab (1..5) or all of them (0) in their fixed order. With a list,
  // each differing value is recorded; with write set, it is also written.
  // Equal values are neither recorded nor written.
  void SaveToPage(TXMLWebPage* page, TAttributeList* list, bool write, int tab);
  // Copies the active tab's settings to every page of the page's site, one
  // undo step per page.
  void ApplyToAllPages();

  TXMLWebPage* Page() const { return page_; }

  TColor GetColor(int which) const;
  void SetColor(int which, TColor color);  // clNone = the browser's default
  // "More Colors ..": the picker starts at the colour, or at the button's
  // default colour when there is none.
  void ChooseMoreColor(int which);
  static TColor DefaultColor(int which);

  // Effect (0..3) and duration (4..7) per event; the shown event's controls
  // are stored first.
  int TransitionValue(int index);

  // Button actions.
  void BrowseBgImage();
  void BrowseBgSound();
  void LoadHeaderFromFile();

  // Seams for tests; by default they show the real dialogs. Each returns
  // false / an empty name when cancelled.
  std::function<bool(TColor initial, TColor* chosen)> SelectColor;
  std::function<QString(const QString& startFile)> ChooseImageFile;
  std::function<QString(const QString& startFile, const QString& startFolder)> ChooseSoundFile;
  std::function<QString()> ChooseTextFile;

  // Controls, named as the program knows them.
  QTabWidget* BodyMainTabControl = nullptr;
  // Meta Tags
  QLineEdit* EditTitle = nullptr;
  QLineEdit* EditAuthor = nullptr;
  QPlainTextEdit* MemoKeyword = nullptr;
  QPlainTextEdit* MemoDescription = nullptr;
  QCheckBox* chkGenerator = nullptr;
  // Background
  QCheckBox* cbBgImage = nullptr;
  QLineEdit* EditBgImage = nullptr;
  QPushButton* btnBrowseImage = nullptr;
  QCheckBox* cbFixed = nullptr;
  QLabel* lblRepeat = nullptr;
  QComboBox* cbbBgRepeat = nullptr;
  QLabel* lblHAlign = nullptr;
  QComboBox* cbbHAlign = nullptr;
  QLabel* lblVAlign = nullptr;
  QComboBox* cbbVAlign = nullptr;
  QCheckBox* cbBgSound = nullptr;
  QLineEdit* EditBgSound = nullptr;
  QPushButton* btnBrowseSound = nullptr;
  QCheckBox* cbRepeat = nullptr;
  QLabel* lblLoop = nullptr;
  QSpinBox* SpinEdit_LoopCount = nullptr;
  // Appearance
  QComboBox* cbPageAlign = nullptr;
  std::array<QToolButton*, bcCount> ColorButtons{};
  QComboBox* cbCharset = nullptr;
  QLineEdit* EditCode = nullptr;
  // Page Transition
  QComboBox* cbEvent = nullptr;
  QComboBox* cbEffect = nullptr;
  QSpinBox* SpinEdit_Duration = nullptr;
  QCheckBox* chkImageCopy = nullptr;
  // Header
  QPlainTextEdit* MemoHead = nullptr;
  QPushButton* btnLoad = nullptr;
  QPushButton* btnCut = nullptr;
  QPushButton* btnCopy = nullptr;
  QPushButton* btnPaste = nullptr;
  QLineEdit* edtBodyTag = nullptr;
  QCheckBox* chkProtect = nullptr;
  QLabel* lblPassword = nullptr;
  QLineEdit* edtPassword = nullptr;
  QLabel* lblLink = nullptr;
  QComboBox* cbbLink = nullptr;
  // Buttons
  QPushButton* btnApply = nullptr;

 private:
  void buildMetaTags();
  void buildBackground();
  void buildAppearance();
  void buildTransition();
  void buildHeader();
  QToolButton* makeColorButton(int which);
  void updateColorButton(int which);

  void bgImageClick();
  void bgRepeatChange();
  void bgSoundClick();
  void foreverClick();
  void charsetChange();
  void eventChange();
  void effectChange();
  void protectClick();
  void storeShownEvent();

  void saveMetaTags(TXMLWebPage* page, TAttributeList* list, bool write);
  void saveBackground(TXMLWebPage* page, TAttributeList* list, bool write);
  void saveAppearance(TXMLWebPage* page, TAttributeList* list, bool write);
  void saveTransition(TXMLWebPage* page, TAttributeList* list, bool write);
  void saveHeader(TXMLWebPage* page, TAttributeList* list, bool write);
  QString memoText(const QPlainTextEdit* memo, const QString& loaded, const QString& loadedShown) const;

  TXMLWebPage* page_ = nullptr;
  std::array<TColor, bcCount> colors_{};
  std::array<int, 8> transition_{};
  int shownEvent_ = -1;
  // What the duration box showed for the shown event: an out-of-range stored
  // duration is kept unless the box was changed.
  int shownDuration_ = 0;
  // Values as loaded, for the cases where a control cannot show them.
  QString loadedLoop_;
  int shownLoop_ = 1;
  QString loadedCharset_;
  QString loadedCharsetCode_;
  std::array<QString, 3> loadedMemo_;       // keywords, description, headcode
  std::array<QString, 3> loadedMemoShown_;  // the same as the memos show them
};

// Runs the dialog for the page. On OK the changes become one body undo step,
// pushed on the page's undo list and applied through the registered view
// operations, also when nothing changed; returns whether a step was pushed.
// exec replaces the modal run in tests (true = OK).
bool RunPagePropertiesDialog(QWidget* parent, TXMLWebPage* page,
                             const std::function<bool(TfrmEditorBody&)>& exec = {});
// The OK part of the above: records the dialog into a new body item, pushes
// and applies it (an empty one too). Returns whether it did.
bool CommitPageProperties(TfrmEditorBody& dialog, TXMLWebPage* page);

}  // namespace tavolin
