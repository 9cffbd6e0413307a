#pragma once
// "Import Page from Another Project": opens another site file in a site of
// its own and lets the user pick one of its pages.

#include <QDialog>

#include <memory>

class QTreeWidget;

namespace tavolin {

class TXMLWebPage;
class TXMLWebSite;

class TfrmImportProject : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmImportProject(QWidget* parent = nullptr);
  ~TfrmImportProject() override;

  // Loads the site file and lists its pages; LoadFailed() tells whether it
  // could not be used (older files and failures alike).
  void OpenSite(const QString& fileName);
  bool LoadFailed() const { return loadFailed_; }
  // The chosen page with its shared objects turned into its own; null when
  // no page is chosen. It belongs to the dialog's site.
  TXMLWebPage* GetSelectedPage();
  TXMLWebSite* site() const { return site_.get(); }
  QString fileName() const { return fileName_; }
  QTreeWidget* tvPages() const { return tvPages_; }
  // OK closes the dialog only while a page is selected.
  void accept() override;

 private:
  std::unique_ptr<TXMLWebSite> site_;
  QTreeWidget* tvPages_ = nullptr;
  QString fileName_;
  bool loadFailed_ = false;
};

}  // namespace tavolin
