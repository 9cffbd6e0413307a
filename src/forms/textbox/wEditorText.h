#pragma once
// The text-box editor window: a rich-text editor with its toolbars, in which
// the user edits the content of a text box, a marquee or a table object. One
// window serves every edit; the editor window hands it an object, shows it
// and takes its changes back as attribute changes for the page's undo list.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include "forms/common/DialogButtons.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "model/gwGlobal.h"

class QAction;
class QActionGroup;
class QComboBox;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolBar;

namespace tavolin {

class TColorButton;
class TCustomRichTextEdit;
class TCustomRVData;
class TCustomRVItemInfo;
class TRVGraphic;
class TRichTextEdit;
class TRVStyle;
struct TRVTag;
class TXMLWebComponent;
class TXMLWebPage;
class TfrmBrowseLink;
class WItemComponent;

class TfrmEditorText : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorText(QWidget* parent = nullptr);
  ~TfrmEditorText() override;

  // The program's one window, made on first use; gone with DestroyInstance.
  static TfrmEditorText* Instance();
  static void DestroyInstance();

  // ---- what the editor window and the services use ----------------------------
  // ground: the colour the box's words stand on (TextBoxGround), on which
  // the colours of a box kept only as HTML must show; clNone for none known.
  void LoadFromComponent(TXMLWebComponent* component, TColor ground = clNone);
  bool SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write);
  void SetTableMode(bool table);
  bool TableMode() const { return tableMode_; }
  QString GetModeName() const;
  void SetHyperlinkColor(TColor color) { hyperlinkColor_ = color; }
  TColor HyperlinkColor() const { return hyperlinkColor_; }
  void SetDefaultTextColor(TColor color);
  TColor DefaultTextColor() const { return defaultTextColor_; }
  void SetEditorBgColor(TColor color);
  TColor EditorBgColor() const { return editorBgColor_; }
  void SetHighlightColor(TColor color);
  int TableWidth = 0;
  int TableHeight = 0;
  // How the last load went; a document that did not load whole, or that
  // was read from the box's HTML, is kept as stored unless it is edited.
  TStoredLoad LastLoad() const { return lastLoad_; }

  // ---- toolbars -----------------------------------------------------------------
  void LoadToolbarLayout();
  void SaveToolbarLayout();
  // Row and position of a toolbar in the dock.
  void ToolbarPlace(QToolBar* bar, int& row, int& pos) const;
  // Adds an action to the window's list (commands of other units use it).
  QAction* AddCommand(const char* name, const QString& caption, const QString& hint, int image,
                      const QKeySequence& shortcut, std::function<void()> handler);
  QAction* Command(const char* name) const;

  // ---- commands -------------------------------------------------------------------
  void actHyperLinkExecute();
  void actRemoveHyperlinkExecute();
  void actInsertPictureExecute();
  void actInsertSymbolExecute();
  void actLineSpaceExecute();
  void actBulletAndNumberExecute();
  void ActionBulletListExecute();
  void actNumberListExecute();
  void actPasteExecute();
  void actPasteUnicodeExecute();
  void ApplyTextConversion(int code);
  void ApplyParaConversion(int code);
  // The links of the selection (or of the item at the caret) get Tag, or
  // lose theirs with null.
  void SetSelectionLinkTag(const QString* tag);
  bool LocatePictureFile(QString& path) const;
  QString GetSiteImageFolder() const;
  int GetParagraphListNo(TCustomRichTextEdit* editor, int itemNo) const;

  // The tools follow the caret.
  void rvEditorCurTextStyleChanged();
  void rvEditorCurParaStyleChanged();
  void rvEditorChange();
  void rvEditorSelect();
  void rvEditorRVDblClick(int styleNo);
  // A hyperlink read from another format (HTML, RTF) gets its tag.
  static void rvEditorReadHyperlink(const QString& target, TRVTag& tag);

  // Asks for a picture file (a file dialog unless a test sets it); "" when cancelled.
  std::function<QString(const QString& folder, const QString& fileName)> ChoosePictureFile;

  // ---- controls -----------------------------------------------------------------------
  QMainWindow* tbxDockMain = nullptr;
  QToolBar* toolbarMain = nullptr;
  QToolBar* toolbarFormat = nullptr;
  QToolBar* toolbarTable = nullptr;
  QComboBox* lsFonts = nullptr;
  QComboBox* lsSize = nullptr;
  TColorButton* bColorButton = nullptr;
  TColorButton* bHighlightText = nullptr;
  TColorButton* bEditorBgColor = nullptr;
  TRichTextEdit* rvEditor = nullptr;
  std::unique_ptr<TRVStyle> rvs;
  QMenu* EditorPopupMenu = nullptr;
  QMenu* TablePopupMenu = nullptr;
  QActionGroup* alignGroup = nullptr;

  TextBoxPasses Passes;
  QString UserFont = QStringLiteral("Arial");
  int UserFontSize = 10;
  TXMLWebComponent* Component() const { return component_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // Enter and Esc in the font and size boxes.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // However the window closes, the toolbar layout is kept.
  void done(int r) override;

 private:
  void buildActions();
  void buildToolbars();
  void buildMenus();
  // The link and list buttons for the caret's place.
  void updateCaretTools();
  void btnOKClick();
  void btnCancelClick();
  void lsFontsChange(const QString& text);
  void lsSizeChange(const QString& text);
  // The size box shows Size, listed or not.
  void showFontSize(int size);
  // What a box shows for the caret's style.
  QString shownToolText(const QComboBox* box) const;
  void fontColorChosen(TColor color);
  // The font box shows Name, selected when the face is installed.
  void showFontName(const QString& name);
  void insertPictureFile(bool replace);
  // A picture inserted without a file name is written into a file.
  void namePastedPicture(TCustomRVItemInfo* item, TCustomRVData* data);
  void selectWholeCaretItem(TCustomRichTextEdit* editor);
  TTextTools textTools() const;
  TParaTools paraTools() const;

  TColor hyperlinkColor_ = 0xFF0000;
  TColor defaultTextColor_ = clWindowText;
  TColor editorBgColor_ = clNone;
  TColor highlightColor_ = clNone;
  TColor fontColor_ = clWindowText;
  QString conversionFontName_ = QStringLiteral("Arial");
  int conversionFontSize_ = 10;
  int conversionLineSpacing_ = 100;
  bool tableMode_ = false;
  bool closingByButton_ = false;
  bool updatingTools_ = false;
  bool importing_ = false;
  QString unicodeFont_;  // text style 2's face: the desktop's interface font
  TXMLWebComponent* component_ = nullptr;
  TStoredLoad lastLoad_ = TStoredLoad::Empty;
  QList<QAction*> actions_;
};

// Edits a text box or marquee of Page in the program's window: the page's
// text and link colours go to the editor, and on OK the changes are
// recorded into Item (links changed from the save, files changed when the
// export HTML changed). False when cancelled.
bool RunTextBoxEditor(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item);

// The colour a box's words stand on: the box's own colour, else its page's;
// clNone when neither has one.
TColor TextBoxGround(const TXMLWebPage* page, const TXMLWebComponent* component);

// Writes a picture that has no file (pasted or dropped as picture data)
// into Folder as "paste.<ext>" (numbered when taken), in its own format
// when a page can show it or when it is a metafile, else as PNG. The file's path, or "" with Error
// saying why.
QString SavePastedPicture(const TRVGraphic& graphic, const QString& folder, QString* error = nullptr);

// Makes Parent's window the window's owner, centres the window on it and
// keeps it inside the screen.
void PlaceEditorWindow(QWidget* window, QWidget* parent);

}  // namespace tavolin
