#pragma once
// The inline frame dialog ("iFrame"): what the frame shows (a page of the
// site, or a file or address), its scroll bars and border, and two custom
// pictures that scroll the embedded page while the mouse is over them.

#include <QDialog>
#include <QString>

#include <functional>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

class TfrmEditorFrame : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorFrame(QWidget* parent = nullptr);
  ~TfrmEditorFrame() override;

  // The page that holds the frame: every other page goes into the page list.
  void SetPage(TXMLWebPage* page);
  void LoadFromComponent(const TXMLWebComponent* component);
  // True when the object's files changed: new scroll pictures while custom
  // scrolling is on, or a new source that is an existing local file.
  bool SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write);

  void SetFrameType(int type);  // 0 a page of the site, 1 a file or address
  int FrameType() const { return frameType_; }
  void SetDirection(bool vertical);
  void SetSource(const QString& value);
  QString GetSource() const;
  // Picture "Browse...": box 0 or 1; the chosen file goes into the box and
  // into the picture of the current direction.
  void BrowseImage(int box);
  void chkEnableScrollClick();
  QString Image(int i) const { return images_[i]; }  // 0 up, 1 down, 2 left, 3 right

  // Seam for tests; by default the real file dialog. "" when cancelled.
  std::function<QString(const QString& startFolder, const QString& filter)> ChooseFile;

  QTabWidget* pgc1 = nullptr;
  QRadioButton* rbInternal = nullptr;
  QComboBox* cbInnerPageList = nullptr;
  QRadioButton* rbExternal = nullptr;
  QLineEdit* EditFilePath = nullptr;
  QPushButton* btnFile = nullptr;
  QComboBox* cbbScrolling = nullptr;
  QComboBox* cbbFrameBorder = nullptr;
  QCheckBox* chkEnableScroll = nullptr;
  QGroupBox* grpDirection = nullptr;
  QRadioButton* rb1 = nullptr;
  QRadioButton* rb2 = nullptr;
  QLabel* lblImage1 = nullptr;
  QLabel* lblImage2 = nullptr;
  QLineEdit* EditImage1 = nullptr;
  QLineEdit* EditImage2 = nullptr;
  QPushButton* btnImage1 = nullptr;
  QPushButton* btnImage2 = nullptr;

 private:
  QString chooseFile(const QString& start, const QString& filter);

  TXMLWebPage* page_ = nullptr;
  int frameType_ = -1;
  bool vertical_ = true;
  QString images_[4];
};

// Insert: the dialog for the page; on OK the new object receives its settings.
bool RunFrameInsertDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                          const std::function<bool(TfrmEditorFrame&)>& exec = {});
// Edit: on OK the changes go into item (nothing written), with its files flag.
bool RunFrameEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                        const std::function<bool(TfrmEditorFrame&)>& exec = {});

}  // namespace tavolin
