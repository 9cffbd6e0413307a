#pragma once
// "Select Navigation Bar Style": the ready-made button designs of the
// program's template file, grouped in categories. A template's preview shows
// its designs side by side; the user picks one region and the dialog hands
// that design's element (with its button pictures) to the bar editor.

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

#include "forms/common/DialogButtons.h"
#include "platform/XmlDom.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavolin {

class TNavTemplatePreview;

struct TSelectItem {
  QString Id;
  QRect Rect;  // on the preview panel
};

class TfrmSelectNav : public TOkCancelDialog {
  Q_OBJECT
 public:
  // templateFile: the template file; empty takes the program's
  // Component folder + "navbar/all.nav".
  explicit TfrmSelectNav(QWidget* parent = nullptr, const QString& templateFile = QString());
  ~TfrmSelectNav() override;

  // Shows the first template whose caption equals name (any letter case),
  // then selects the last of its regions whose id is itemId.
  void SelectTemplate(const QString& name, const QString& itemId);
  // The chosen design's Item element; a null element when no template is
  // shown or no Item has the chosen id. Stays valid after the dialog goes.
  XmlElement GetSelectedItem() const;

  void SelectRegion(int index);
  // A left click on the preview (panel coordinates): the first region that
  // holds the point is selected; a double click there confirms the dialog.
  void PreviewMouseDown(const QPoint& point, bool doubleClick);

  const std::vector<TSelectItem>& Regions() const { return regions_; }
  int SelectedRegion() const { return selected_; }
  QRect SelectedRect() const { return selectedRect_; }
  // The template element shown; null when none.
  XmlElement ShownTemplate() const { return shown_; }
  const QImage& Picture() const { return picture_; }
  QPoint PicturePos() const { return picturePos_; }

  QLabel* Label1 = nullptr;
  QWidget* Panel1 = nullptr;
  TNavTemplatePreview* DrawImage = nullptr;
  QTreeWidget* tvNavs = nullptr;

 private:
  void loadTemplates(const QString& file);
  void showTemplate(const XmlElement& tpl);
  void onCurrentItemChanged(QTreeWidgetItem* current);

  XmlDocument document_;
  std::vector<XmlElement> templates_;  // by the tree node's stored index
  XmlElement shown_;
  QImage picture_;
  QPoint picturePos_;
  std::vector<TSelectItem> regions_;
  int selected_ = 0;
  QRect selectedRect_;
};

}  // namespace tavolin
