#pragma once
// "Hyperlink": the one dialog in which a link is built, for an object, a
// text box or the links of other dialogs: the kind of link with its own
// fields, a target frame, a title and, for text links, a link style.

#include <QDialog>

#include <functional>

#include "forms/common/DialogButtons.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tavolin {

class TLinkStylePreview;
class TXMLWebComponent;

class TfrmBrowseLink : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmBrowseLink(QWidget* parent = nullptr);

  void SetStyleVisible(bool visible);
  bool StyleVisible() const { return styleVisible_; }
  void LoadFromComponent(const TXMLWebComponent* component);

  QString GetLinkUrl() const;
  void SetLinkUrl(const QString& link);
  QString GetLinkTarget() const;
  void SetLinkTarget(const QString& target);
  QString GetLinkTitle() const;
  void SetLinkTitle(const QString& title);
  QString GetLinkStyle() const;
  void SetLinkStyle(const QString& name);
  // 0 (blank) to 5; others become 0.
  void SetLinkKind(int kind);
  int LinkKind() const;

  // Both buttons: a typed address goes on the recent list.
  void btnOKClick();

  // Seam for tests; by default the file dialog. "" when cancelled.
  std::function<QString(const QString& start)> ChooseFile;

  QComboBox* cbSchema = nullptr;
  QStackedWidget* nb1 = nullptr;
  QComboBox* cbbLink = nullptr;
  QComboBox* cbbBookmark = nullptr;
  QLineEdit* edtFile = nullptr;
  QPushButton* btnBrowser = nullptr;
  QComboBox* cbb4 = nullptr;
  QComboBox* cbb1 = nullptr;
  QComboBox* cbb2 = nullptr;
  QComboBox* cbTarget = nullptr;
  QLineEdit* EditAlt = nullptr;
  QGroupBox* grpTextLink = nullptr;
  QComboBox* cbStyle = nullptr;
  TLinkStylePreview* PreviewFrame = nullptr;

 private:
  void schemaChanged();
  void bookmarkChanged();
  void loadBookmarks();
  void styleChanged();

  bool selfChange_ = false;
  bool styleVisible_ = true;
  int kind_ = 1;
  QLabel* lbBookmark_ = nullptr;
  QLabel* lbTarget_ = nullptr;
};

}  // namespace tavolin
