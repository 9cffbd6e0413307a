#pragma once
// "Site Map": whether publishing writes "sitemap.xml", the site's address,
// and per page the change frequency and priority the map gives it. Writes
// straight into the site on OK (no undo step) and marks the site changed.

#include <QDialog>

#include <functional>
#include <vector>

#include "forms/common/DialogButtons.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavolin {

class TXMLWebSite;

// One page of the map: frequency index (0 to 7), priority in tenths (0 to
// 10), last modification "YYYY-MM-DD".
struct TPageMap {
  int Freq = 4;
  int Priority = 6;
  QString Lastmod;
};

class TfrmSiteMap : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmSiteMap(TXMLWebSite* site, QWidget* parent = nullptr);

  void FillPages();
  void tvPagesChange();
  // OK: the site's settings and every page's values, then the dialog closes.
  void accept() override;
  void btnOKClick();
  void StorePages();

  // The record of a page node (null for the root).
  TPageMap* RecordOf(QTreeWidgetItem* node);
  // The page node of a page id; null when there is none.
  QTreeWidgetItem* NodeOfPage(const QString& pageId) const;

  QLineEdit* edtUrl = nullptr;
  QCheckBox* chkSitemap = nullptr;
  QTreeWidget* tvPages = nullptr;
  QComboBox* cbFreq = nullptr;
  QDoubleSpinBox* SpinEdit_Priority = nullptr;
  QLabel* lblDate = nullptr;

 private:
  TXMLWebSite* site_;
  std::vector<TPageMap> records_;
  bool updating_ = false;
};

// Tools > "Sitemap...": true when OK stored the settings. exec replaces
// the modal run in tests (and returns whether the dialog was accepted).
bool RunSiteMapDialog(QWidget* parent, TXMLWebSite* site, const std::function<bool(TfrmSiteMap&)>& exec = {});

}  // namespace tavolin
