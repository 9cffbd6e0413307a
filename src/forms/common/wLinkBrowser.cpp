/*
 * Builds the Hyperlink dialog: the link-kind combo picks which of three stacked pages holds the
 * address fields, beside shared target, title and style fields. Setters parse a stored link,
 * switch the kind and fill the page, and GetLinkUrl rebuilds the link from the current page.
 * Handlers run from combo signals, and selfChange_ marks changes made by code, so that
 * schemaChanged and bookmarkChanged leave an address set by code alone. Site pages, recent
 * addresses and link styles come from CurrentSite and RecentUrls when the dialog is built.
 */
#include "forms/common/wLinkBrowser.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "forms/site/fwCssEditor.h"
#include "model/cwMruManager.h"
#include "model/dwWebComponent.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"

namespace tavolin {

namespace {

enum Page { kPagePage = 0, kPageDownload = 1, kPageOther = 2 };

// The prefix for an address kind; any other kind gets an empty string.
QString schemeOf(int kind) {
  switch (kind) {
    case lkHttp: return QStringLiteral("http://");
    case lkMailto: return QStringLiteral("mailto:");
    case lkFtp: return QStringLiteral("ftp://");
    default: return QString();
  }
}

QComboBox* combo(QWidget* parent, const char* name, bool editable) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(editable);
  return c;
}

}  // namespace

TfrmBrowseLink::TfrmBrowseLink(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Hyperlink"));
  ChooseFile = [this](const QString& start) {
    return QFileDialog::getOpenFileName(this, QString(), start, QStringLiteral("All Files (*)"));
  };
  auto* layout = new QVBoxLayout(this);
  auto* head = new QFormLayout;
  cbSchema = combo(this, "cbSchema", false);
  cbSchema->addItems({QStringLiteral("(blank)"), QStringLiteral("A Page in My Site"),
                      QStringLiteral("Another Web Site"), QStringLiteral("An Email Address"),
                      QStringLiteral("An Ftp Address"), QStringLiteral("A File on My Computer")});
  head->addRow(QStringLiteral("Link Type: "), cbSchema);
  layout->addLayout(head);

  nb1 = new QStackedWidget(this);
  {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    cbbLink = combo(page, "cbbLink", false);
    cbbBookmark = combo(page, "cbbBookmark", true);
    f->addRow(QStringLiteral("URL: "), cbbLink);
    f->addRow(QStringLiteral("Bookmark: "), cbbBookmark);
    nb1->addWidget(page);
  }
  {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    edtFile = new QLineEdit(page);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    btnBrowser = new QPushButton(QStringLiteral("Browse..."), page);
    auto* row = new QHBoxLayout;
    row->addWidget(edtFile, 1);
    row->addWidget(btnBrowser);
    cbb4 = combo(page, "cbb4", true);
    cbb4->setEnabled(false);
    f->addRow(QStringLiteral("URL: "), row);
    f->addRow(QStringLiteral("Bookmark: "), cbb4);
    nb1->addWidget(page);
    // Browse opens at the current text and keeps that text when the chooser returns an empty
    // string.
    connect(btnBrowser, &QPushButton::clicked, this, [this] {
      if (!ChooseFile) return;
      const QString file = ChooseFile(edtFile->text());
      if (!file.isEmpty()) edtFile->setText(file);
    });
  }
  {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    cbb1 = combo(page, "cbb1", true);
    cbb2 = combo(page, "cbb2", true);
    lbBookmark_ = new QLabel(QStringLiteral("Bookmark: "), page);
    f->addRow(QStringLiteral("URL: "), cbb1);
    f->addRow(lbBookmark_, cbb2);
    nb1->addWidget(page);
  }
  layout->addWidget(nb1);

  auto* tail = new QFormLayout;
  cbTarget = combo(this, "cbTarget", true);
  cbTarget->addItems({QString(), QStringLiteral("_blank"), QStringLiteral("_parent"), QStringLiteral("_self"),
                      QStringLiteral("_top")});
  lbTarget_ = new QLabel(QStringLiteral("Target: "), this);
  tail->addRow(lbTarget_, cbTarget);
  EditAlt = new QLineEdit(this);
  EditAlt->setObjectName(QStringLiteral("EditAlt"));
  tail->addRow(QStringLiteral("Title: "), EditAlt);
  layout->addLayout(tail);

  grpTextLink = new QGroupBox(QStringLiteral(" Text Link Style  "), this);
  auto* gl = new QHBoxLayout(grpTextLink);
  gl->addWidget(new QLabel(QStringLiteral("Style: "), grpTextLink));
  cbStyle = combo(grpTextLink, "cbStyle", false);
  gl->addWidget(cbStyle, 1);
  PreviewFrame = new TLinkStylePreview(grpTextLink);
  gl->addWidget(PreviewFrame);
  layout->addWidget(grpTextLink);

  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  // Both buttons call btnOKClick, so a typed address reaches the recent list even when the dialog
  // is cancelled.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    btnOKClick();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    btnOKClick();
    reject();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  // The site's pages, the recent addresses, the link styles.
  if (CurrentSite)
    for (int i = 0; i < CurrentSite->GetPageCount(); ++i) cbbLink->addItem(CurrentSite->GetPage(i)->GetName());
  // No page is preselected, so the bookmark list stays empty until a page is chosen.
  cbbLink->setCurrentIndex(-1);
  if (RecentUrls)
    for (int i = 0; i < RecentUrls->GetCount(); ++i) cbb1->addItem(RecentUrls->GetItem(i));
  cbb1->setCurrentText(QString());
  cbTarget->setCurrentIndex(0);
  // Index 0 is a blank entry meaning no style, so CSS style i sits at index i + 1; the first real
  // style is preselected when there is one.
  cbStyle->addItem(QString());
  if (CurrentSite && CurrentSite->GetCssStyle()) {
    const TXMLWebCssStyle* css = CurrentSite->GetCssStyle();
    for (int i = 0; i < css->GetCount(); ++i) cbStyle->addItem(css->GetItem(i)->GetCssName());
  }
  cbStyle->setCurrentIndex(cbStyle->count() > 1 ? 1 : 0);
  styleChanged();

  // These are connected only after the combos are filled, so filling them does not run these
  // handlers.
  connect(cbSchema, &QComboBox::currentIndexChanged, this, [this] { schemaChanged(); });
  connect(cbbLink, &QComboBox::currentIndexChanged, this, [this] { loadBookmarks(); });
  connect(cbb2, &QComboBox::currentTextChanged, this, [this] { bookmarkChanged(); });
  connect(cbStyle, &QComboBox::currentIndexChanged, this, [this] { styleChanged(); });
  SetStyleVisible(true);
  SetLinkKind(lkPage);
}

// Hiding also drops the selection, so GetLinkStyle then returns an empty string.
void TfrmBrowseLink::SetStyleVisible(bool visible) {
  styleVisible_ = visible;
  grpTextLink->setVisible(visible);
  if (!visible) cbStyle->setCurrentIndex(-1);
  adjustSize();
}

// The URL goes first because it sets the kind, which enables or disables the target; a null
// component changes nothing.
void TfrmBrowseLink::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return;
  SetLinkUrl(c->GetAttr(QStringLiteral("linkurl")));
  SetLinkTarget(c->GetAttr(QStringLiteral("linktype")));
  SetLinkStyle(c->GetAttr(QStringLiteral("linkstyle")));
  SetLinkTitle(c->GetAttr(QStringLiteral("linktitle")));
}

int TfrmBrowseLink::LinkKind() const { return cbSchema->currentIndex(); }

QString TfrmBrowseLink::GetLinkUrl() const {
  switch (LinkKind()) {
    case lkPage:
      return MakeLink(cbbLink->currentText(), cbbBookmark->currentText(), lkPage);
    case lkDownload:
      return MakeLink(edtFile->text(), cbb4->currentText(), lkDownload);
    default:
      return MakeLink(cbb1->currentText(), cbb2->currentText(), LinkKind());
  }
}

// ParseLink splits the link into an address and a bookmark and returns the kind; selfChange_ is
// raised while filling so the cbb2 change does not make bookmarkChanged rewrite cbb1.
void TfrmBrowseLink::SetLinkUrl(const QString& link) {
  if (link.isEmpty()) return;
  QString first, second;
  const int kind = ParseLink(link, first, second);
  SetLinkKind(kind);
  selfChange_ = true;
  if (kind == lkPage) {
    // loadBookmarks is also called directly because an unchanged index emits no signal; a page not
    // in the list gives index -1, so nothing is selected.
    cbbLink->setCurrentIndex(cbbLink->findText(first));
    loadBookmarks();
    cbbBookmark->setCurrentText(second);
  } else if (kind == lkDownload) {
    edtFile->setText(first);
  } else {
    cbb1->setCurrentText(first);
    cbb2->setCurrentText(second);
  }
  selfChange_ = false;
}

QString TfrmBrowseLink::GetLinkTarget() const { return cbTarget->currentText(); }
void TfrmBrowseLink::SetLinkTarget(const QString& target) { cbTarget->setCurrentText(target); }
QString TfrmBrowseLink::GetLinkTitle() const { return EditAlt->text(); }
void TfrmBrowseLink::SetLinkTitle(const QString& title) { EditAlt->setText(title); }

QString TfrmBrowseLink::GetLinkStyle() const { return cbStyle->currentIndex() > 0 ? cbStyle->currentText() : QString(); }

// Index 0 is excluded as the blank entry, and a missing or empty name clears the selection;
// styleChanged is called directly since an unchanged index emits no signal.
void TfrmBrowseLink::SetLinkStyle(const QString& name) {
  const int index = name.isEmpty() ? -1 : cbStyle->findText(name);
  cbStyle->setCurrentIndex(index > 0 ? index : -1);
  styleChanged();
}

// Kinds outside lkPage..lkDownload fall back to lkOther. If the combo already shows the kind no
// signal fires, so schemaChanged is called directly; either way it runs with selfChange_ raised.
void TfrmBrowseLink::SetLinkKind(int kind) {
  if (kind < lkPage || kind > lkDownload) kind = lkOther;
  selfChange_ = true;
  if (cbSchema->currentIndex() == kind)
    schemaChanged();
  else
    cbSchema->setCurrentIndex(kind);
  selfChange_ = false;
  kind_ = kind;
}

void TfrmBrowseLink::schemaChanged() {
  const int kind = LinkKind();
  const auto enableBookmark = [this](bool on) {
    cbb2->setEnabled(on);
    lbBookmark_->setEnabled(on);
  };
  const auto enableTarget = [this](bool on) {
    cbTarget->setEnabled(on);
    lbTarget_->setEnabled(on);
  };
  switch (kind) {
    case lkPage:
      nb1->setCurrentIndex(kPagePage);
      enableTarget(true);
      break;
    case lkDownload:
      nb1->setCurrentIndex(kPageDownload);
      enableTarget(true);
      break;
    case lkOther:
      nb1->setCurrentIndex(kPageOther);
      enableBookmark(true);
      enableTarget(true);
      cbb1->setCurrentText(QString());
      break;
    default: {
      nb1->setCurrentIndex(kPageOther);
      // Only http keeps a bookmark and a target; the other address kinds clear the bookmark under
      // selfChange_ so bookmarkChanged leaves the address alone, then restore the flag the caller
      // may have raised.
      const bool web = kind == lkHttp;
      if (!web) {
        const bool was = selfChange_;
        selfChange_ = true;
        cbb2->setCurrentText(QString());
        selfChange_ = was;
      }
      enableBookmark(web);
      enableTarget(web);
      // A kind set by code keeps its address; only a user's choice swaps the scheme.
      if (selfChange_) break;
      QString address = cbb1->currentText();
      if (!address.isEmpty()) {
        QString scheme;
        if (address.left(7).toLower() == QLatin1String("mailto:")) {
          scheme = address.left(7);
        } else {
          const int at = address.indexOf(QLatin1String("://"));
          if (at >= 0) scheme = address.left(at + 3);
        }
        if (!scheme.isEmpty()) address.replace(address.indexOf(scheme), scheme.size(), schemeOf(kind));
      } else {
        address = schemeOf(kind);
      }
      cbb1->setCurrentText(address);
      if (web) bookmarkChanged();
      cbb1->setFocus();
      break;
    }
  }
  kind_ = kind;
}

void TfrmBrowseLink::bookmarkChanged() {
  if (selfChange_ || LinkKind() == lkPage) return;
  QString address = cbb1->currentText();
  const QString bookmark = cbb2->currentText();
  const int hash = address.indexOf(QLatin1Char('#'));
  if (hash >= 0) {
    address = address.left(hash);
    if (!bookmark.isEmpty()) address += QLatin1Char('#') + bookmark;
  } else if (!bookmark.isEmpty()) {
    address += QLatin1Char('#') + bookmark;
  }
  cbb1->setCurrentText(address);
}

// With no site or no matching page the old list stays; otherwise an empty first entry, selected,
// means no bookmark.
void TfrmBrowseLink::loadBookmarks() {
  if (!CurrentSite) return;
  TXMLWebPage* page = CurrentSite->FindPageByName(cbbLink->currentText());
  if (!page) return;
  QStringList marks;
  page->GetBookmarks(marks);
  cbbBookmark->clear();
  cbbBookmark->addItem(QString());
  cbbBookmark->addItems(marks);
  cbbBookmark->setCurrentIndex(0);
}

// Without a real style the fonts stay default-constructed; combo index 2 reads CSS item 1 because
// of the blank first entry.
void TfrmBrowseLink::styleChanged() {
  TCssFontInfo link, hover, active;
  const int index = cbStyle->currentIndex();
  if (index > 0 && CurrentSite && CurrentSite->GetCssStyle()) {
    if (const TXMLWebCssObject* style = CurrentSite->GetCssStyle()->GetItem(index - 1)) {
      style->GetStateFont(csLink, link);
      style->GetStateFont(csHover, hover);
      style->GetStateFont(csActive, active);
    }
  }
  PreviewFrame->ShowNormal(link, hover, active);
}

// Records the shared address for every kind but the site page, unless it is empty or there is no
// recent list.
void TfrmBrowseLink::btnOKClick() {
  if (LinkKind() != lkPage && !cbb1->currentText().isEmpty() && RecentUrls)
    RecentUrls->Add(cbb1->currentText());
}

}  // namespace tavolin
