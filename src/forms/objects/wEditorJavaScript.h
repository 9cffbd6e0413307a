#pragma once
// The "Predefined Javascript " dialog: picks a ready-made script from the
// program's script library (js.dat), fills in its settings (a text, a
// picture, scroll-bar colours, a picture with a link, or a list of
// pictures) and shows the result live. Inserting copies the library entry
// into a new script object; editing changes the object's settings.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/gwGlobal.h"
#include "platform/XmlDom.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QComboBox;
class QStackedWidget;
class QTemporaryDir;
class QTreeWidget;
class QUrl;
class QWebEngineView;

namespace tavolin {

class TColorButton;
class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

// The library file: its document and the entries the dialog can offer, in
// file order. Entries whose kind is not 0 to 5 are left out.
struct JsLibrary {
  XmlDocument doc;
  QList<XmlElement> entries;
};
// False (and an empty library) when the file is missing, too large or not
// an XML document.
bool LoadJsLibrary(const QString& path, JsLibrary* library);
bool LoadJsLibraryBytes(const QByteArray& bytes, JsLibrary* library);
// The parameter kind of an entry, or -1 when it is not a whole number 0 to 5.
int JsEntryKind(const XmlElement& entry);

// What the live preview is built from.
struct ScriptPreviewInput {
  int kind = 0;
  QString script, script2, script3, script4;
  QString paramName, paramData;
  bool reset = true;
  // kind 1: the text and the chosen font, size and colour text ("" = Default)
  QString text, fontName, fontSize, fontColor;
  // kinds 2 and 4: the chosen picture ("" = the library's picture)
  QString picture;
  bool lightToBlur = false;
  // kind 3: the seven colour texts
  QStringList colours;
  // kind 5
  QStringList files, titles;
  int direction = 2;
};
// The preview page's body script. Pictures it shows are copied (or decoded)
// into folder under generated names; nothing it names lies outside folder.
QString BuildScriptPreview(const ScriptPreviewInput& in, const QString& folder);
// Whether the preview may load url: only files inside folder and inline data.
bool ScriptPreviewAllows(const QUrl& url, const QString& folder);

class TfrmEditorJavaScript : public QDialog {
  Q_OBJECT
 public:
  // livePreview: the embedded browser shows the preview page (off in tests
  // that only look at what is written).
  explicit TfrmEditorJavaScript(QWidget* parent = nullptr, bool livePreview = true);
  ~TfrmEditorJavaScript() override;

  // Insert mode: fills the tree from the program's library and selects its
  // first entry.
  void LoadLibrary();
  void LoadLibraryFrom(const QString& path);
  // Edit mode: the object itself becomes the work object.
  void LoadFromComponent(TXMLWebComponent* component);
  // Always false.
  bool SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write);
  void RefreshPreview(bool reset);
  int GetDirection() const;
  void SetDirection(int direction);

  // Selects library entry i (tree node i + 1).
  void SelectEntry(int i);
  int EntryCount() const { return int(library_.entries.size()); }
  int Kind() const;
  bool InsertMode() const { return insertMode_; }
  QString PreviewFolder() const;
  QString PreviewFile() const;
  QString PreviewScript() const { return previewScript_; }
  QStringList Files() const { return files_; }
  QStringList Links() const { return links_; }
  QStringList Titles() const { return titles_; }
  QStringList Targets() const { return targets_; }
  QString ColourText(int slot) const { return colours_.value(slot - 1); }
  void SetColourText(int slot, const QString& text);

  void btnOkClick();
  void btnBrowserImageClick();
  void btnBrowser2Click();
  void btnLinkClick();
  void btnItemLinkClick();
  void btnAddItemClick();
  void btnRemoveItemClick();

  // Seams for tests; by default the real dialogs.
  std::function<QString(const QString& startFolder)> ChooseFile;
  std::function<QStringList(const QString& startFolder)> ChooseFiles;
  std::function<bool(QString& url, QString& target, QString& title)> EditLink;

  QLabel* Label1 = nullptr;
  QTreeWidget* tvJsTree = nullptr;
  QStackedWidget* JsNoteBook = nullptr;
  QLineEdit* EditText = nullptr;
  QComboBox* cbFont = nullptr;
  QComboBox* cbFontSize = nullptr;
  TColorButton* cbFontColor = nullptr;
  QLineEdit* EditImage = nullptr;
  QPushButton* btnBrowserImage = nullptr;
  QList<TColorButton*> colourButtons;  // slots 1 to 7
  QLineEdit* EditImage2 = nullptr;
  QPushButton* btnBrowser2 = nullptr;
  QPushButton* btnLink = nullptr;
  QRadioButton* rbLight = nullptr;
  QRadioButton* rbBlur = nullptr;
  QListWidget* lstFiles = nullptr;
  QPushButton* btnItemLink = nullptr;
  QPushButton* btnAddItem = nullptr;
  QPushButton* btnRemoveItem = nullptr;
  QRadioButton* rb1 = nullptr;  // Up
  QRadioButton* rb2 = nullptr;  // Down
  QRadioButton* rb3 = nullptr;  // Left
  QRadioButton* rb4 = nullptr;  // Right
  QWebEngineView* PreviewWb = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void tvJsTreeChange();
  void fillFileList();
  void pictureChanged(QLineEdit* box);
  QString attr(const char* name) const;

  JsLibrary library_;
  std::unique_ptr<TXMLWebComponent> ownWork_;  // insert mode
  TXMLWebComponent* work_ = nullptr;
  bool insertMode_ = true;
  bool updating_ = false;
  QStringList colours_;
  QString linkUrl_, linkTarget_, linkTitle_;
  QStringList files_, links_, titles_, targets_;
  std::unique_ptr<QTemporaryDir> folder_;
  QString previewScript_;
};

// Insert: exec runs the dialog (by default modally); on OK the new object
// receives the chosen script and its settings.
bool RunJavaScriptInsertDialog(QWidget* parent, TXMLWebComponent* component,
                               const std::function<bool(TfrmEditorJavaScript&)>& exec = {});
// Edit: on OK the settings are written and recorded into item at once.
bool RunJavaScriptEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                             WItemComponent* item, const std::function<bool(TfrmEditorJavaScript&)>& exec = {});

}  // namespace tavolin
