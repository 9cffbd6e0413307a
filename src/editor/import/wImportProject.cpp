/*
 * Lists the pages of another site file in a two-level tree, the site's name at the root and its
 * pages under it, and hands back the one chosen. OpenSite loads into a site the dialog owns; each
 * page item carries its index in that site, which GetSelectedPage uses to fetch the page. accept
 * and GetSelectedPage both pass over the root item, so only a page can be chosen.
 */
#include "editor/import/wImportProject.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

namespace tavolin {

TfrmImportProject::TfrmImportProject(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Import Page from Another Project"));
  auto* main = new QVBoxLayout(this);
  tvPages_ = new QTreeWidget(this);
  tvPages_->setObjectName(QStringLiteral("tvPages"));
  tvPages_->setHeaderHidden(true);
  main->addWidget(tvPages_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btn1"));
  ok->setDefault(true);
  row->addWidget(ok);
  main->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &TfrmImportProject::accept);
  connect(tvPages_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
  resize(300, 360);
}

TfrmImportProject::~TfrmImportProject() = default;

void TfrmImportProject::OpenSite(const QString& fileName) {
  fileName_ = fileName;
  tvPages_->clear();
  // A fresh site on each call drops the earlier one; on any load result but slSite it is freed and
  // the tree stays empty.
  site_ = std::make_unique<TXMLWebSite>();
  if (site_->LoadFromFile(fileName) != slSite) {
    loadFailed_ = true;
    site_.reset();
    return;
  }
  loadFailed_ = false;
  site_->SetFileName(QFileInfo(fileName).absoluteFilePath());
  site_->SetSiteName(QFileInfo(fileName).completeBaseName());
  auto* root = new QTreeWidgetItem(tvPages_, {site_->GetSiteName()});
  for (int i = 0; i < site_->GetPageCount(); ++i)
    if (TXMLWebPage* page = site_->GetPage(i)) {
      auto* item = new QTreeWidgetItem(root, {page->GetName()});
      // The index in the site, not the row: pages for which GetPage gives null are left out, so
      // the two can differ.
      item->setData(0, Qt::UserRole, i);
    }
  root->setExpanded(true);
  if (root->childCount() > 0) tvPages_->setCurrentItem(root->child(0));
}

TXMLWebPage* TfrmImportProject::GetSelectedPage() {
  QTreeWidgetItem* item = tvPages_->currentItem();
  if (!site_ || !item || !item->parent()) return nullptr;
  TXMLWebPage* page = site_->GetPage(item->data(0, Qt::UserRole).toInt());
  if (!page) return nullptr;
  page->EnsureComponents();
  page->LocalizeGlobals();
  return page;
}

void TfrmImportProject::accept() {
  QTreeWidgetItem* item = tvPages_->currentItem();
  if (!item || !item->parent()) return;
  QDialog::accept();
}

}  // namespace tavolin
