#pragma once
// The payment button dialog ("PayPal Button Creator"): the seller's account,
// the item and its price, where the customer goes afterwards, and the button
// picture, for the four button types (0 Buy Now, 1 Add to Cart, 2 View
// Cart, 3 Donations). The page writer turns these into the payment form.

#include <QDialog>
#include <QString>

#include <functional>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tavolin {

class TXMLWebComponent;
class TXMLWebPage;
class WItemComponent;

class TfrmEditorPaypal : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorPaypal(QWidget* parent = nullptr);
  ~TfrmEditorPaypal() override;

  void SetButtonType(int type);
  int ButtonType() const { return type_; }
  void LoadFromComponent(const TXMLWebComponent* component);
  // True when "image" changed (always without a list).
  bool SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write);

  // The program's stock buttons: Resource folder + "PayPal/".
  static QString StockFolder();
  // 0 a local file, 1 a stock button, 2 a web address.
  static int ImageKind(const QString& image);

  // The account and picture boxes of the current type.
  QLineEdit* EmailBox() const;
  QLineEdit* ImageBox() const;
  void BrowseImage();

  // Seam for tests; by default the real file dialog. "" when cancelled.
  std::function<QString(const QString& startFolder, const QString& filter)> ChooseFile;

  QTabWidget* pc = nullptr;
  QWidget* ts1 = nullptr;
  QWidget* ts2 = nullptr;
  QWidget* tsViewCart = nullptr;
  QLineEdit* edtEmail = nullptr;
  QLineEdit* edtImage = nullptr;
  QLineEdit* edtViewCartEmail = nullptr;
  QLineEdit* edtViewCartImage = nullptr;
  QLineEdit* edtItemname = nullptr;
  QLineEdit* edtItemNumber = nullptr;
  QComboBox* cbbCurrency = nullptr;
  QLineEdit* edtPrice = nullptr;
  QLineEdit* edtShipping = nullptr;
  QLineEdit* edtTax = nullptr;
  QLabel* lblPrice = nullptr;
  QLabel* lblCurrency = nullptr;
  QLabel* lblShipping = nullptr;
  QLabel* lblTax = nullptr;
  QComboBox* cbReturn = nullptr;
  QComboBox* cbCancel = nullptr;
  QCheckBox* chkAllowNote = nullptr;
  QLabel* lblNoteTitle = nullptr;
  QLineEdit* edtNoteTitle = nullptr;
  QCheckBox* chkChangeNumber = nullptr;
  QCheckBox* chkShipping = nullptr;
  QPushButton* btnBrowse = nullptr;
  QPushButton* btnViewCartBrowse = nullptr;

 private:
  QString chooseFile(const QString& start, const QString& filter);

  int type_ = 0;
  int storedImageType_ = 0;
};

// Insert: the dialog for the object's "pptype"; on OK it writes the object.
bool RunPayPalInsertDialog(QWidget* parent, TXMLWebComponent* component,
                           const std::function<bool(TfrmEditorPaypal&)>& exec = {});
// Edit: on OK the changes go into item (nothing written), with its files flag.
bool RunPayPalEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                         const std::function<bool(TfrmEditorPaypal&)>& exec = {});

}  // namespace tavolin
