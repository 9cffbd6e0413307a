/*
 * Keeps a private deep copy of the site's link styles in styles_ and shows one list row per style,
 * with row i being styles_->GetItem(i). Every handler that changes the styles rebuilds or extends
 * the list so that this stays true. filling_ is set while code changes rows, so the signals this
 * fires are not taken for user actions. Editing goes through a TfrmCssEditorItem that writes into
 * the chosen style in place, and RunLinkStyleDialog assigns the copy back to the site only on OK.
 */
#include "forms/site/wCssEditor.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/common/DialogButtons.h"
#include "forms/site/fwCssEditor.h"
#include "forms/site/wCssEditorItem.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/wCommonMessage.h"
#include "platform/MessageService.h"
#include "platform/XmlDom.h"
#include "publish/SitePublish.h"

namespace tavolin {

namespace {

void info(QObject* owner, const QString& text) { ShowMessageBox(owner, text, MB_OK | MB_ICONINFORMATION); }

}  // namespace

// styles_ exists from construction, so the list handlers can ask it for its count before anything
// is loaded.
TfrmCssEditor::TfrmCssEditor(QWidget* parent) : TOkCancelDialog(parent), styles_(std::make_unique<TXMLWebCssStyle>()) {
  setWindowTitle(QStringLiteral("Text Link Style Sheet"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  StyleList = new QListWidget(this);
  StyleList->setObjectName(QStringLiteral("StyleList"));
  StyleList->setSelectionMode(QAbstractItemView::SingleSelection);
  StyleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  top->addWidget(StyleList, 1);
  auto* side = new QVBoxLayout;
  btnAdd = new QPushButton(QStringLiteral("&Add"), this);
  btnEdit = new QPushButton(QStringLiteral("&Edit"), this);
  btnRemove = new QPushButton(QStringLiteral("&Remove"), this);
  btnRename = new QPushButton(QStringLiteral("Re&name"), this);
  btnImport = new QPushButton(QStringLiteral("Import"), this);
  btnImport->setToolTip(QStringLiteral("Import styles from other tavolin document"));
  // Not auto-default, so a side button that has focus does not take Enter from the dialog's
  // default button.
  for (QPushButton* b : {btnAdd, btnEdit, btnRemove, btnRename, btnImport}) {
    b->setAutoDefault(false);
    side->addWidget(b);
  }
  side->addStretch(1);
  top->addLayout(side);
  layout->addLayout(top, 1);
  Preview = new TLinkStylePreview(this);
  Preview->setVisible(false);
  layout->addWidget(Preview);

  auto* buttons = NewOkCancelRow();
  layout->addLayout(buttons);

  connect(btnAdd, &QPushButton::clicked, this, &TfrmCssEditor::BtnAddClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmCssEditor::btnEditClick);
  connect(btnRemove, &QPushButton::clicked, this, &TfrmCssEditor::btnRemoveClick);
  connect(btnRename, &QPushButton::clicked, this, &TfrmCssEditor::btnRenameClick);
  connect(btnImport, &QPushButton::clicked, this, &TfrmCssEditor::btnImportClick);
  // Rebuilding the list moves the current row; the guard keeps the preview from drawing while rows
  // are half filled.
  connect(StyleList, &QListWidget::currentRowChanged, this, [this] {
    if (!filling_) ShowPreview();
  });
  connect(StyleList, &QListWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
  // Fires when an inline rename ends, and also when code sets a row's text or flags; onItemChanged
  // tells them apart by filling_.
  connect(StyleList, &QListWidget::itemChanged, this, &TfrmCssEditor::onItemChanged);
  resize(420, 360);
}

TfrmCssEditor::~TfrmCssEditor() = default;

void TfrmCssEditor::LoadFromCssStyle(TXMLWebCssStyle* styles) {
  // A null or nodeless source keeps the current copy. Otherwise its node is cloned deeply, so
  // edits do not reach the site's own node.
  if (!styles || styles->GetNode().isNull()) return;
  styles_->SetNode(styles->GetNode().cloneElement(true));
  styles_->LoadItems();
  FillStyleList();
  if (StyleList->count() > 0) selectRow(0);
}

void TfrmCssEditor::FillStyleList() {
  // Row i shows item i's name. clear() moves the current row, and setFlags on a row already in the
  // list emits itemChanged; both handlers turn these away while filling_ is set.
  filling_ = true;
  StyleList->clear();
  for (int i = 0; i < styles_->GetCount(); ++i) {
    auto* item = new QListWidgetItem(styles_->GetItem(i)->GetCssName(), StyleList);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  filling_ = false;
}

void TfrmCssEditor::selectRow(int row) {
  // ShowPreview is called outright, so the preview follows even when the row did not change and no
  // signal fired; row -1 hides it.
  StyleList->setCurrentRow(row);
  ShowPreview();
}

void TfrmCssEditor::ShowPreview() {
  const int row = StyleList->currentRow();
  if (row < 0 || row >= styles_->GetCount()) {
    Preview->setVisible(false);
    return;
  }
  Preview->setVisible(true);
  // States 0, 1 and 2 (link, hover, active) are previewed. Each is cleared before GetStateFont
  // fills it.
  TCssFontInfo states[3];
  for (int i = 0; i < 3; ++i) {
    ClearCssFontInfo(states[i]);
    styles_->GetItem(row)->GetStateFont(i, states[i]);
  }
  Preview->ShowNormal(states[0], states[1], states[2]);
  if (isVisible()) StyleList->setFocus();
}

bool TfrmCssEditor::runItem(TfrmCssEditorItem& dialog) {
  return itemRunner_ ? itemRunner_(dialog) : dialog.exec() == QDialog::Accepted;
}

void TfrmCssEditor::BtnAddClick() {
  std::unique_ptr<TXMLWebCssObject> style = styles_->NewItem();
  if (!style) return;
  style->SetCssName(QStringLiteral("style") + QString::number(styles_->GetCount() + 1));
  TfrmCssEditorItem dialog(this);
  dialog.LoadFromCssObject(style.get());
  // On cancel, style is dropped here and the list is unchanged.
  if (!runItem(dialog)) return;
  styles_->Add(std::move(style));
  FillStyleList();
  selectRow(StyleList->count() - 1);
}

void TfrmCssEditor::btnRemoveClick() {
  const int row = StyleList->currentRow();
  if (row < 0 || row >= styles_->GetCount()) return;
  styles_->Remove(styles_->GetItem(row));
  FillStyleList();
  // The first style is selected, or none when the list is empty, which hides the preview.
  selectRow(StyleList->count() > 0 ? 0 : -1);
}

void TfrmCssEditor::btnEditClick() {
  const int row = StyleList->currentRow();
  if (row < 0 || row >= styles_->GetCount()) return;
  TfrmCssEditorItem dialog(this);
  // The style itself is loaded, so OK in the item dialog writes into styles_ directly; cancel
  // leaves it unchanged.
  dialog.LoadFromCssObject(styles_->GetItem(row));
  dialog.setWindowTitle(QStringLiteral("Edit Style"));
  if (runItem(dialog)) ShowPreview();
}

void TfrmCssEditor::btnRenameClick() {
  if (QListWidgetItem* item = StyleList->currentItem()) StyleList->editItem(item);
}

void TfrmCssEditor::onItemChanged(QListWidgetItem* item) {
  // Rows changed by code while filling_ is set are ignored, so only user renames reach
  // StyleListEdited.
  if (filling_ || !item) return;
  StyleListEdited(StyleList->row(item), item->text());
}

void TfrmCssEditor::StyleListEdited(int row, const QString& text) {
  if (row < 0 || row >= styles_->GetCount()) return;
  TXMLWebCssObject* style = styles_->GetItem(row);
  // The checks run in order on the trimmed text. " nav " is judged as "nav", "my link" is refused
  // for its space, and a name some style already has is refused last.
  const QString name = text.trimmed();
  QString refusal;
  if (name.isEmpty())
    refusal = QStringLiteral("The style's name should not be empty.   \n\n");
  else if (name.contains(QLatin1Char(' ')))
    refusal = QStringLiteral("The style's name can not contain space character.   \n\n");
  else if (!IsCssIdentifier(name))
    refusal = QStringLiteral(
        "The style's name can hold only letters, digits, \"-\" and \"_\", and must begin with a letter "
        "or \"_\".   \n\n");
  else if (styles_->FindByName(name))
    refusal = QStringLiteral("The name you specified is already in use. \nPlease try a different style name!\n");
  // A refused name shows the reason and leaves the style's name as it was.
  if (!refusal.isEmpty()) info(this, refusal);
  else style->SetCssName(name);
  // The row shows the style's name, new or old.
  filling_ = true;
  // This runs under filling_, so the change does not come back through itemChanged.
  if (QListWidgetItem* item = StyleList->item(row)) item->setText(style->GetCssName());
  filling_ = false;
}

void TfrmCssEditor::btnImportClick() {
  const QString file = QFileDialog::getOpenFileName(
      this, QStringLiteral("Import Link Style Sheet from other Tavolin Files"), QString(),
      QStringLiteral("Tavolin V2 Files (*.wss);;All Files (*)"));
  if (!file.isEmpty()) ImportFromFile(file);
}

bool TfrmCssEditor::ImportFromFile(const QString& fileName) {
  XmlDocument doc;
  // Only an unreadable file returns false. A file without a root or without a css element returns
  // true with nothing added.
  if (!doc.loadFile(fileName)) return false;
  const XmlElement root = doc.documentElement();
  if (root.isNull()) return true;
  // This is the root itself when it is css, else the first css element below it. Each child
  // element of that becomes one style.
  const XmlElement css = root.tagName() == QLatin1String("css") ? root : root.firstDescendant(QStringLiteral("css"));
  if (css.isNull()) return true;
  XmlDocument own = styles_->GetNode().ownerDocument();
  bool added = false;
  for (const XmlElement& e : css.childElements()) {
    TXMLWebCssObject probe;
    probe.SetNode(e);
    // Only identifiers become class names of the page's style block.
    QString name = CssIdentifierFrom(probe.GetCssName());
    while (styles_->FindByName(name)) name = IncTrailingNumber(name);
    auto style = std::make_unique<TXMLWebCssObject>();
    XmlElement copy = own.importElement(e, true);
    // A style without some state element could not be edited: add it empty.
    for (const char* state : CssStateNames)
      if (copy.firstDescendant(QLatin1String(state)).isNull()) copy.appendChild(own.createElement(QLatin1String(state)));
    style->SetNode(copy);
    style->SetCssName(name);
    // A style that Add refuses gets no row, so rows still match items.
    if (styles_->Add(std::move(style)) < 0) continue;
    auto* item = new QListWidgetItem(name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    filling_ = true;
    StyleList->addItem(item);
    filling_ = false;
    added = true;
  }
  if (added) selectRow(StyleList->count() - 1);
  return true;
}

bool RunLinkStyleDialog(QWidget* parent, TXMLWebSite* site, const std::function<bool(TfrmCssEditor&)>& exec) {
  if (!site || !site->GetCssStyle()) return false;
  TfrmCssEditor dialog(parent);
  dialog.LoadFromCssStyle(site->GetCssStyle());
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  // The site's CSS text from before the change is handed to LinkStylesEdited together with the
  // updated site.
  const QString before = site->GetCssText();
  site->GetCssStyle()->Assign(dialog.Styles());
  // Every page that carries the styles changes with them.
  LinkStylesEdited(site, before);
  // No undo step; saving should still be offered.
  site->SetModified(true);
  return true;
}

}  // namespace tavolin
