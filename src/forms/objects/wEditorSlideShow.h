#pragma once
// The "Flash Slideshow" dialog: the pictures of a slide show in order, each
// with an optional link and title, and how the show plays them (buttons,
// time per picture, where the title goes and its colours).

#include <QString>
#include <QStringList>

#include <functional>

#include "forms/objects/PictureListDialog.h"
#include "model/gwGlobal.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

class TfrmEditorSlideShow : public TPictureListDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorSlideShow(QWidget* parent = nullptr);
  ~TfrmEditorSlideShow() override;

  void LoadFromComponent(const TXMLWebComponent* component);
  // True when "files" was recorded (always without a list). Without a list
  // (a new show) the object also takes the first picture's size.
  bool SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write);

  // "&Add": the chosen pictures with no link and no title.
  void btnAddClick() override;
  void btnLinkClick();
  void SetTitleColor(TColor c);
  void SetTitleBgColor(TColor c);
  TColor TitleColor() const { return titleColor_; }
  TColor TitleBgColor() const { return titleBgColor_; }

  QStringList Files() const { return files_; }
  QStringList Links() const { return links_; }
  QStringList Titles() const { return titles_; }

  // Seams for tests; by default the real dialogs.
  std::function<bool(QString& url, QString& title)> EditLink;
  std::function<bool(TColor initial, TColor* chosen)> ChooseColor;

  QTabWidget* Tabs = nullptr;
  QPushButton* btnLink = nullptr;
  QCheckBox* chkShowButton = nullptr;
  QSpinBox* SpinEdit_Duration = nullptr;
  QComboBox* cbbTextPosition = nullptr;
  QToolButton* tbiTextColor = nullptr;
  QToolButton* tbiBgColor = nullptr;

 private:
  void redrawColorButtons();
  void colorMenu(QToolButton* button, int tag);

  QStringList files_, links_, titles_;
  TColor titleColor_ = clNone;
  TColor titleBgColor_ = clNone;
};

// Insert: on OK the new show receives every setting and its size.
bool RunSlideShowInsertDialog(QWidget* parent, TXMLWebComponent* component,
                              const std::function<bool(TfrmEditorSlideShow&)>& exec = {});
// Edit: on OK the changes go into item (nothing written), with its files flag.
bool RunSlideShowEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                            const std::function<bool(TfrmEditorSlideShow&)>& exec = {});

}  // namespace tavolin
