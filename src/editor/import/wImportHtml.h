#pragma once
// "Import HTML Page": a local HTML file or a web address to import as a page.
// Whether the last import was from a local file is remembered while the
// program runs.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavolin {

class TfrmImportHtml : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmImportHtml(QWidget* parent = nullptr);
  ~TfrmImportHtml() override;

  // The address, trimmed: a path, one from the home folder ("~/") or a
  // file: address is a local file's path whichever source is chosen; a
  // remote one without "://" gets "http://" in front.
  QString GetUrl() const;
  // Whether the address is a local file: typed as one, or on "From local
  // file" unless it is a web address.
  bool LocalChosen() const;
  // The address is checked before the dialog closes: a file that is not
  // there, or an address that is none, is named; the choice follows what
  // was typed.
  void accept() override;

  QRadioButton* rbLocal() const { return rbLocal_; }
  QRadioButton* rbInternet() const { return rbInternet_; }
  QLineEdit* edtUrl() const { return edtUrl_; }
  QPushButton* btnBrowse() const { return btnBrowse_; }
  void rbLocalClick();
  void rbInternetClick();

  // Where "browse..." opens: the folder of the page typed in the box, else
  // of the last page imported from this computer, else the documents folder,
  // else home.
  QString BrowseFolder() const;
  void btnBrowseClick();

  // The last import's choice (false at start).
  static bool LastWasLocal();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QRadioButton* rbLocal_ = nullptr;
  QRadioButton* rbInternet_ = nullptr;
  QLineEdit* edtUrl_ = nullptr;
  QPushButton* btnBrowse_ = nullptr;
};

}  // namespace tavolin
