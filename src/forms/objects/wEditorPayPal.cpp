/*
 * Builds and drives the payment button dialog. It has three tabs: General and Customize serve the
 * Buy Now, Add to Cart and Donations types, and a second General tab serves View Cart alone.
 * SetButtonType is the switch the rest follows: it sets the title, the stock picture, the visible
 * tabs and the price rows, and EmailBox and ImageBox read its type_ to choose which account and
 * picture boxes are live. LoadFromComponent copies a component's attributes into the widgets and
 * SaveToComponent writes them back through TAttrUpdater, and both skip the fields the current type
 * hides.
 */
#include "forms/objects/wEditorPayPal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/common/AttrUpdate.h"
#include "forms/objects/ObjectDialogRun.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"

namespace tavolin {

namespace {

// File filter for the picture chooser; its first entry, pictures only, is the one the file dialog
// starts with.
const QString kPictureFilter = QStringLiteral("Pictures (*.gif *.png *.jpg *.jpeg *.bmp);;All Files (*)");
const QString kDefaultNoteTitle = QStringLiteral("Add special instructions to the seller");
// Currency codes in combo order. LoadFromComponent selects one by exact text, so a stored code
// outside this list leaves the current choice, which is USD on a new dialog.
const char* const kCurrencies[] = {"USD", "AUD", "CAD", "EUR", "GBP", "JPY"};

struct ButtonLook {
  const char* caption;
  const char* file;
};
// Indexed by button type 0 to 3: the window title and the stock picture file that SetButtonType
// puts into the picture box.
const ButtonLook kLooks[] = {{"Buy Now Button", "btn_buynow_SM.gif"},
                             {"Add to Cart Button", "btn_cart_SM.gif"},
                             {"View Cart Button", "btn_viewcart_SM.gif"},
                             {"Donations Button", "btn_donate_SM.gif"}};

// Editable combo offering the addresses from RecentUrls when that list exists. Index -1 and an
// empty edit text make it start blank instead of showing the first recent address.
QComboBox* urlBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  if (RecentUrls) box->addItems(RecentUrls->Items());
  box->setCurrentIndex(-1);
  box->setEditText(QString());
  return box;
}

}  // namespace

TfrmEditorPaypal::TfrmEditorPaypal(QWidget* parent) : TOkCancelDialog(parent) {
  pc = new QTabWidget(this);

  ts1 = new QWidget;
  edtEmail = new QLineEdit(ts1);
  edtItemname = new QLineEdit(ts1);
  // Item name and item number each accept at most 127 characters.
  edtItemname->setMaxLength(127);
  edtItemNumber = new QLineEdit(ts1);
  edtItemNumber->setMaxLength(127);
  cbbCurrency = new QComboBox(ts1);
  for (const char* c : kCurrencies) cbbCurrency->addItem(QString::fromLatin1(c));
  edtPrice = new QLineEdit(ts1);
  edtShipping = new QLineEdit(ts1);
  edtTax = new QLineEdit(ts1);
  edtImage = new QLineEdit(ts1);
  btnBrowse = new QPushButton(QStringLiteral("Browse..."), ts1);
  lblPrice = new QLabel(QStringLiteral("Price: "), ts1);
  lblCurrency = new QLabel(QStringLiteral("Currency:"), ts1);
  lblShipping = new QLabel(QStringLiteral("Shipping:"), ts1);
  lblTax = new QLabel(QStringLiteral("Tax:"), ts1);
  auto* f1 = new QFormLayout(ts1);
  f1->addRow(QStringLiteral("PayPal Account:"), edtEmail);
  f1->addRow(new QLabel(QStringLiteral("Enter the details of the item you  wish to sell:"), ts1));
  f1->addRow(QStringLiteral("Item Name/Service: "), edtItemname);
  f1->addRow(QStringLiteral("Item ID/Number: "), edtItemNumber);
  f1->addRow(lblPrice, edtPrice);
  f1->addRow(lblCurrency, cbbCurrency);
  f1->addRow(lblShipping, edtShipping);
  f1->addRow(lblTax, edtTax);
  f1->addRow(new QLabel(QStringLiteral("Choose a button to put on your website:"), ts1));
  auto* image = new QHBoxLayout;
  image->addWidget(edtImage, 1);
  image->addWidget(btnBrowse);
  f1->addRow(QStringLiteral("Button:"), image);
  pc->addTab(ts1, QStringLiteral("General"));

  ts2 = new QWidget;
  cbReturn = urlBox(ts2);
  cbCancel = urlBox(ts2);
  chkAllowNote = new QCheckBox(QStringLiteral("Prompt the customer for a note"), ts2);
  // The note starts on, and its toggled handler is connected later, so the note title row starts
  // enabled to match. A later change of the box by LoadFromComponent then drives that handler.
  chkAllowNote->setChecked(true);
  lblNoteTitle = new QLabel(QStringLiteral("Note title : "), ts2);
  edtNoteTitle = new QLineEdit(kDefaultNoteTitle, ts2);
  edtNoteTitle->setMaxLength(40);
  chkChangeNumber = new QCheckBox(QStringLiteral("Allow customer to specify quantity on PayPal payment page "), ts2);
  chkShipping = new QCheckBox(QStringLiteral("Prompt for shipping address"), ts2);
  chkShipping->setChecked(true);
  auto* f2 = new QFormLayout(ts2);
  f2->addRow(new QLabel(QStringLiteral("Take customer to a specific page (URL) after successful checkout:"), ts2));
  f2->addRow(cbReturn);
  f2->addRow(new QLabel(QStringLiteral("Take customer to a specific page (URL) after checkout cancellation:"), ts2));
  f2->addRow(cbCancel);
  f2->addRow(chkAllowNote);
  f2->addRow(lblNoteTitle, edtNoteTitle);
  f2->addRow(chkChangeNumber);
  f2->addRow(chkShipping);
  pc->addTab(ts2, QStringLiteral("Customize"));

  tsViewCart = new QWidget;
  edtViewCartEmail = new QLineEdit(tsViewCart);
  edtViewCartImage = new QLineEdit(tsViewCart);
  btnViewCartBrowse = new QPushButton(QStringLiteral("Browse..."), tsViewCart);
  auto* f3 = new QFormLayout(tsViewCart);
  f3->addRow(QStringLiteral("PayPal Account:"), edtViewCartEmail);
  auto* image3 = new QHBoxLayout;
  image3->addWidget(edtViewCartImage, 1);
  image3->addWidget(btnViewCartBrowse);
  f3->addRow(QStringLiteral("Button:"), image3);
  // This tab carries the same caption as the first one. SetButtonType shows exactly one of the
  // two, so it stays hidden here until the type is chosen.
  pc->addTab(tsViewCart, QStringLiteral("General"));
  pc->setTabVisible(pc->indexOf(tsViewCart), false);
  pc->setCurrentIndex(0);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Both Browse buttons share BrowseImage, which writes into whichever picture box ImageBox
  // returns for the current type.
  connect(btnBrowse, &QPushButton::clicked, this, [this] { BrowseImage(); });
  connect(btnViewCartBrowse, &QPushButton::clicked, this, [this] { BrowseImage(); });
  connect(chkAllowNote, &QCheckBox::toggled, this, [this](bool on) {
    lblNoteTitle->setEnabled(on);
    edtNoteTitle->setEnabled(on);
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pc, 1);
  layout->addLayout(buttons);
  // Runs last because it touches the tabs, the picture box and the price rows, which must all
  // exist by then. It gives the Buy Now title and stock picture.
  SetButtonType(0);
}

TfrmEditorPaypal::~TfrmEditorPaypal() = default;

QString TfrmEditorPaypal::StockFolder() { return ResourceFolder + QStringLiteral("PayPal/"); }

int TfrmEditorPaypal::ImageKind(const QString& s) {
  const QString lower = s.toLower();
  // A path counts as stock only when a resource folder is set; with none, StockFolder is just the
  // relative "PayPal/" and is not matched.
  if (!ResourceFolder.isEmpty() && lower.startsWith(StockFolder().toLower())) return 1;
  if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) return 2;
  // A file of this computer: an absolute path here, or a Windows one.
  if (s.startsWith(QLatin1Char('/'))) return 0;
  int last = -1;
  // Finds the rightmost of '/', '\' and ':'; only that last separator decides between local file
  // and web address.
  for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) last = std::max(last, int(s.lastIndexOf(c)));
  if (last < 0) return 2;
  return s.at(last) == QLatin1Char('/') ? 2 : 0;
}

// View Cart (type 2) has its own account and picture boxes on its own tab, and every other type
// uses the General tab's boxes.
QLineEdit* TfrmEditorPaypal::EmailBox() const { return type_ == 2 ? edtViewCartEmail : edtEmail; }
QLineEdit* TfrmEditorPaypal::ImageBox() const { return type_ == 2 ? edtViewCartImage : edtImage; }

// Uses the ChooseFile seam when one is set, otherwise the real file dialog. Either way, an empty
// string means nothing was chosen.
QString TfrmEditorPaypal::chooseFile(const QString& start, const QString& filter) {
  if (ChooseFile) return ChooseFile(start, filter);
  return QFileDialog::getOpenFileName(this, QString(), start, filter);
}

void TfrmEditorPaypal::BrowseImage() {
  const QString file = chooseFile(StockFolder(), kPictureFilter);
  // Cancelling the chooser leaves the box's current text as it was.
  if (!file.isEmpty()) ImageBox()->setText(file);
}

void TfrmEditorPaypal::SetButtonType(int type) {
  // Out-of-range types are clamped, for example 7 becomes 3 (Donations) and -1 becomes 0, which
  // keeps the kLooks lookup in bounds.
  type_ = std::clamp(type, 0, 3);
  setWindowTitle(QString::fromLatin1(kLooks[type_].caption));
  // This always overwrites the picture box with the type's stock picture, so a stored picture must
  // be set after this call.
  ImageBox()->setText(StockFolder() + QString::fromLatin1(kLooks[type_].file));
  const bool viewCart = type_ == 2;
  pc->setTabVisible(pc->indexOf(ts1), !viewCart);
  pc->setTabVisible(pc->indexOf(ts2), !viewCart);
  pc->setTabVisible(pc->indexOf(tsViewCart), viewCart);
  pc->setCurrentWidget(viewCart ? tsViewCart : ts1);
  // Donations (3) hides the price, currency, shipping and tax rows, and every other type shows
  // them.
  const bool priced = type_ != 3;
  for (QWidget* w : std::initializer_list<QWidget*>{lblPrice, edtPrice, lblCurrency, cbbCurrency, lblShipping,
                                                    edtShipping, lblTax, edtTax})
    w->setVisible(priced);
}

void TfrmEditorPaypal::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return;
  // The type is set first because it decides which account and picture boxes receive the values,
  // and because it overwrites the picture box.
  SetButtonType(c->GetAttrInt(QStringLiteral("pptype")));
  EmailBox()->setText(c->GetAttr(QStringLiteral("business")));
  storedImageType_ = c->GetAttrInt(QStringLiteral("imagetype"));
  const QString image = c->GetAttr(QStringLiteral("image"));
  // A stock button shows from this program's own stock folder.
  ImageBox()->setText(storedImageType_ == 1 ? StockFolder() + ExtractLastSegment(image) : image);
  // View Cart keeps only the account and the picture, so the item and customize fields stay at
  // their defaults.
  if (type_ == 2) return;
  edtItemname->setText(c->GetAttr(QStringLiteral("item_name")));
  edtItemNumber->setText(c->GetAttr(QStringLiteral("item_number")));
  const int currency = cbbCurrency->findText(c->GetAttr(QStringLiteral("currency_code")), Qt::MatchExactly);
  // An unknown code gives -1 and leaves the current currency selected.
  if (currency >= 0) cbbCurrency->setCurrentIndex(currency);
  if (type_ != 3) {
    edtPrice->setText(c->GetAttr(QStringLiteral("amount")));
    edtShipping->setText(c->GetAttr(QStringLiteral("shipping")));
    edtTax->setText(c->GetAttr(QStringLiteral("tax")));
  }
  cbReturn->setEditText(c->GetAttr(QStringLiteral("return")));
  cbCancel->setEditText(c->GetAttr(QStringLiteral("cancel_return")));
  // The stored flags are negative: no_note 0 checks the note box, and likewise no_shipping 0
  // checks the shipping box.
  chkAllowNote->setChecked(c->GetAttrInt(QStringLiteral("no_note")) == 0);
  // An empty cn keeps the default note title.
  if (!c->GetAttr(QStringLiteral("cn")).isEmpty()) edtNoteTitle->setText(c->GetAttr(QStringLiteral("cn")));
  chkChangeNumber->setChecked(c->GetAttrInt(QStringLiteral("undefined_quantity")) != 0);
  chkShipping->setChecked(c->GetAttrInt(QStringLiteral("no_shipping")) == 0);
}

bool TfrmEditorPaypal::SaveToComponent(TXMLWebComponent* c, TAttributeList* list, bool write) {
  if (!c) return false;
  TAttrUpdater u(c, list, write);
  const QString image = ImageBox()->text();
  u.UpdateAttr(QStringLiteral("image"), image);
  // The kind is worked out again from the text on every save. For example, a path inside the stock
  // folder is stored as 1, which LoadFromComponent then uses to rebuild the path.
  u.UpdateInt(QStringLiteral("imagetype"), ImageKind(image));
  u.UpdateAttr(QStringLiteral("business"), EmailBox()->text());
  // View Cart writes only the picture, its kind and the account. Donations also skips price,
  // shipping and tax.
  if (type_ != 2) {
    u.UpdateAttr(QStringLiteral("item_name"), edtItemname->text());
    u.UpdateAttr(QStringLiteral("item_number"), edtItemNumber->text());
    u.UpdateAttr(QStringLiteral("currency_code"), cbbCurrency->currentText());
    if (type_ != 3) {
      u.UpdateAttr(QStringLiteral("amount"), edtPrice->text());
      u.UpdateAttr(QStringLiteral("shipping"), edtShipping->text());
      u.UpdateAttr(QStringLiteral("tax"), edtTax->text());
    }
    u.UpdateAttr(QStringLiteral("return"), cbReturn->currentText());
    u.UpdateAttr(QStringLiteral("cancel_return"), cbCancel->currentText());
    u.UpdateBool(QStringLiteral("no_note"), !chkAllowNote->isChecked());
    // The note title is stored empty whenever notes are off.
    u.UpdateAttr(QStringLiteral("cn"), chkAllowNote->isChecked() ? edtNoteTitle->text() : QString());
    u.UpdateBool(QStringLiteral("undefined_quantity"), chkChangeNumber->isChecked());
    u.UpdateBool(QStringLiteral("no_shipping"), !chkShipping->isChecked());
  }
  return AttributeListHas(list, QStringLiteral("image"));
}

bool RunPayPalInsertDialog(QWidget* parent, TXMLWebComponent* component,
                           const std::function<bool(TfrmEditorPaypal&)>& exec) {
  if (!component) return false;
  TfrmEditorPaypal dialog(parent);
  // The type comes from the component's pptype before the shared insert run, so the dialog opens
  // with the right tabs, title and stock picture.
  dialog.SetButtonType(component->GetAttrInt(QStringLiteral("pptype")));
  return RunObjectInsert(dialog, component, exec);
}

bool RunPayPalEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item,
                         const std::function<bool(TfrmEditorPaypal&)>& exec) {
  // page is only checked for null and is not passed on.
  if (!page || !component || !item) return false;
  TfrmEditorPaypal dialog(parent);
  return RunObjectEdit(dialog, component, item, exec);
}

}  // namespace tavolin
