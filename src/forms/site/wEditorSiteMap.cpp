/*
 * Edits whether publishing includes a sitemap, the site's address, and each page's change
 * frequency and priority. FillPages copies every page's stored values into records_, one TPageMap
 * per tree node, and each node carries its page id and its record's index. The frequency combo and
 * the priority spin box write straight into the current node's record, and updating_ stops
 * tvPagesChange's own loading from writing back. Pages are not touched until OK: accept runs
 * btnOKClick, which stores the site settings, and then StorePages finds each page by id and writes
 * frequency and priority. Lastmod is only shown, never stored.
 */
#include "forms/site/wEditorSiteMap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "forms/common/DialogButtons.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwConst.h"

namespace tavolin {

namespace {
// Node data: the page's id and the index of its record.
constexpr int kPageIdRole = Qt::UserRole;
// The record index points into records_, which FillPages rebuilds together with the tree, so node
// indexes and records always match; pointers from RecordOf stay valid only until the next
// FillPages.
constexpr int kRecordRole = Qt::UserRole + 1;
}  // namespace

TfrmSiteMap::TfrmSiteMap(TXMLWebSite* site, QWidget* parent) : TOkCancelDialog(parent), site_(site) {
  setWindowTitle(QStringLiteral("Site Map"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edtUrl = new QLineEdit(this);
  form->addRow(QStringLiteral("Website Address : "), edtUrl);
  layout->addLayout(form);
  chkSitemap = new QCheckBox(QStringLiteral("Include sitemap when publishing"), this);
  layout->addWidget(chkSitemap);

  auto* middle = new QHBoxLayout;
  tvPages = new QTreeWidget(this);
  tvPages->setHeaderHidden(true);
  middle->addWidget(tvPages, 1);
  auto* right = new QFormLayout;
  cbFreq = new QComboBox(this);
  for (int i = 0; i < SiteMapFreqCount; ++i) cbFreq->addItem(QString::fromLatin1(SiteMapFreqNames[i]));
  cbFreq->setCurrentIndex(5);  // monthly
  right->addRow(QStringLiteral("Change Frequency: "), cbFreq);
  SpinEdit_Priority = new QDoubleSpinBox(this);
  SpinEdit_Priority->setRange(0.0, 1.0);
  SpinEdit_Priority->setSingleStep(0.1);
  SpinEdit_Priority->setDecimals(1);
  right->addRow(QStringLiteral("Priority: "), SpinEdit_Priority);
  lblDate = new QLabel(this);
  right->addRow(QStringLiteral("Last modification : "), lblDate);
  middle->addLayout(right);
  layout->addLayout(middle, 1);

  auto* buttons = NewOkCancelRow();
  layout->addLayout(buttons);

  if (site_) {
    // The flag is stored as an integer, and only 1 counts as checked.
    chkSitemap->setChecked(site_->GetSitemap() == 1);
    QString url = site_->GetSiteUrl();
    // An empty address gets a placeholder, and btnOKClick stores whatever the field holds,
    // placeholder included.
    if (url.isEmpty()) url = QStringLiteral("http://www.example.com/");
    edtUrl->setText(url);
  }
  // The tree is filled before the signals are connected, so making the root current does not call
  // tvPagesChange; the explicit call below then runs with the root current and disables the page
  // controls.
  FillPages();
  connect(tvPages, &QTreeWidget::currentItemChanged, this, [this] { tvPagesChange(); });
  connect(cbFreq, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (updating_) return;
    // The combo items were added in SiteMapFreqNames order, so the combo index is the stored
    // frequency index.
    if (TPageMap* r = RecordOf(tvPages->currentItem())) r->Freq = index;
  });
  connect(SpinEdit_Priority, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    if (updating_) return;
    // Priority is kept in tenths and rounded, so 0.7 gives lround(7.0) = 7 even when the product
    // is slightly below 7.
    if (TPageMap* r = RecordOf(tvPages->currentItem())) r->Priority = int(std::lround(value * 10));
  });
  tvPagesChange();
  resize(520, 380);
}

void TfrmSiteMap::FillPages() {
  tvPages->clear();
  records_.clear();
  auto* root = new QTreeWidgetItem(tvPages, QStringList(QStringLiteral("Web Site")));
  if (site_) {
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QList<TXMLWebPage*> pages;
    // GetPage(i) is tried first and GetPageAt(i) is the fallback; a page both return null for is
    // skipped, so record indexes count only the pages found.
    for (int i = 0; i < site_->GetPageCount(); ++i) {
      TXMLWebPage* page = site_->GetPage(i);
      if (!page) page = site_->GetPageAt(i);
      if (page) pages << page;
    }
    records_.reserve(pages.size());
    for (TXMLWebPage* page : pages) {
      TPageMap r;
      const QString freq = page->GetPageAttr(QStringLiteral("Freq"));
      // A missing attribute gives 4; a present one is clamped to the combo's range, so 12 becomes
      // SiteMapFreqCount - 1.
      r.Freq = freq.isEmpty() ? 4 : std::clamp(page->GetPageAttrInt(QStringLiteral("Freq")), 0, SiteMapFreqCount - 1);
      const QString priority = page->GetPageAttr(QStringLiteral("Priority"));
      // A missing priority gives 6 (shown as 0.6); a present one is clamped to 0..10, so 15
      // becomes 10.
      r.Priority = priority.isEmpty() ? 6 : std::clamp(page->GetPageAttrInt(QStringLiteral("Priority")), 0, 10);
      const QString stored = page->GetPageAttr(QStringLiteral("lastmod"));
      const bool valid = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd")).isValid();
      // The stored date is shown only when it parses as yyyy-MM-dd and the page needs no
      // publishing; in every other case today's date is shown.
      r.Lastmod = (!valid || page->NeedsPublish()) ? today : stored;
      records_.push_back(r);
      auto* node = new QTreeWidgetItem(root, QStringList(page->GetName()));
      node->setData(0, kPageIdRole, page->GetId());
      // This is the index of the record just pushed, which is the last one.
      node->setData(0, kRecordRole, int(records_.size() - 1));
    }
  }
  root->setExpanded(true);
  // With the root current no page is selected, so the frequency and priority controls start
  // disabled.
  tvPages->setCurrentItem(root);
}

TPageMap* TfrmSiteMap::RecordOf(QTreeWidgetItem* node) {
  // The root has no parent, so it and a null node have no record.
  if (!node || !node->parent()) return nullptr;
  bool ok = false;
  const int index = node->data(0, kRecordRole).toInt(&ok);
  // A value that is not an int or is out of range gives null rather than an index past the vector.
  if (!ok || index < 0 || index >= int(records_.size())) return nullptr;
  return &records_[size_t(index)];
}

// This is a linear search over the direct children of the first top-level item, comparing the
// stored page ids.
QTreeWidgetItem* TfrmSiteMap::NodeOfPage(const QString& pageId) const {
  QTreeWidgetItem* root = tvPages->topLevelItem(0);
  if (!root) return nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->data(0, kPageIdRole).toString() == pageId) return root->child(i);
  return nullptr;
}

void TfrmSiteMap::tvPagesChange() {
  TPageMap* r = RecordOf(tvPages->currentItem());
  // When the root or nothing is current, the controls are disabled and the date is hidden.
  cbFreq->setEnabled(r != nullptr);
  SpinEdit_Priority->setEnabled(r != nullptr);
  lblDate->setVisible(r != nullptr);
  if (!r) return;
  // The setters below fire currentIndexChanged and valueChanged; the flag keeps those handlers
  // from writing the shown values back into the record.
  updating_ = true;
  cbFreq->setCurrentIndex(r->Freq);
  SpinEdit_Priority->setValue(r->Priority / 10.0);
  lblDate->setText(r->Lastmod);
  updating_ = false;
}

void TfrmSiteMap::accept() {
  // Settings are written before the dialog closes. Without a site, btnOKClick returns at once and
  // the dialog still closes.
  btnOKClick();
  QDialog::accept();
}

void TfrmSiteMap::btnOKClick() {
  if (!site_) return;
  site_->SetSitemap(chkSitemap->isChecked() ? 1 : 0);
  site_->SetSiteUrl(edtUrl->text());
  // The site is marked changed on every OK, even when no value differs.
  site_->SetModified(true);
  StorePages();
}

void TfrmSiteMap::StorePages() {
  if (!site_) return;
  // Nodes carry page ids: pages are found by id, whatever their names.
  QHash<QString, TXMLWebPage*> byId;
  // Pages are looked up through GetPageAt; with duplicate ids, QHash::insert keeps the last page.
  for (int i = 0; i < site_->GetPageCount(); ++i)
    if (TXMLWebPage* p = site_->GetPageAt(i)) byId.insert(p->GetId(), p);
  QTreeWidgetItem* root = tvPages->topLevelItem(0);
  if (!root) return;
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* node = root->child(i);
    TPageMap* r = RecordOf(node);
    TXMLWebPage* page = byId.value(node->data(0, kPageIdRole).toString());
    // Nodes whose page is no longer found, or that have no record, are skipped.
    if (!r || !page) continue;
    page->SetPageAttrInt(QStringLiteral("Freq"), r->Freq);
    page->SetPageAttrInt(QStringLiteral("Priority"), r->Priority);
  }
}

bool RunSiteMapDialog(QWidget* parent, TXMLWebSite* site, const std::function<bool(TfrmSiteMap&)>& exec) {
  // Without a site the dialog is never built and the result is false.
  if (!site) return false;
  TfrmSiteMap dialog(site, parent);
  return exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
}

}  // namespace tavolin
