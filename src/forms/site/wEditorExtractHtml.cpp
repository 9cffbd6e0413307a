/*
 * Lets the user edit a page's three extra code texts in a dialog of three memos and saves the
 * changes as one undo step. LoadFromPage fills the memos from the page by name. SaveToPage joins
 * each memo's lines with CR LF and passes them to UpdateExtraCode, which records and writes only
 * texts that differ. RunExtraPageHtmlDialog ties these together: load, modal run, save with
 * writing on, then push the collected changes.
 */
#include "forms/site/wEditorExtractHtml.h"

#include "forms/common/HtmlHighlighter.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tavolin {

namespace {

// Index i pairs with the memo at the same index in every memos array: before, after, inline.
const char* const kNames[3] = {"beforehtml", "afterhtml", "beforebody"};

// Every line followed by a CR LF break, as the page stores it.
QString memoText(const TCodeMemo* memo) {
  QString text;
  // The last line gets a break too, so lines "a" and "b" give "a\r\nb\r\n"; with no lines the text
  // is empty.
  for (const QString& line : MemoLines(memo)) text += line + QStringLiteral("\r\n");
  return text;
}

}  // namespace

TfrmExtractHtml::TfrmExtractHtml(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Extra Html Code"));
  setSizeGripEnabled(true);
  resize(560, 480);

  SynMemoBefore = new TCodeMemo(this);
  SynMemoBefore->setObjectName(QStringLiteral("SynMemoBefore"));
  new THtmlHighlighter(SynMemoBefore->document());
  SynMemoAfter = new TCodeMemo(this);
  SynMemoAfter->setObjectName(QStringLiteral("SynMemoAfter"));
  new THtmlHighlighter(SynMemoAfter->document());
  // Unlike the other two memos, the inline memo gets no HTML highlighter.
  SynMemoInline = new TCodeMemo(this);
  SynMemoInline->setObjectName(QStringLiteral("SynMemoInline"));

  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  const char* const captions[3] = {"Code Before <HTML> tag:", "Code After </HTML> tag:",
                                   "Code just before </body> tag:"};
  TCodeMemo* const memos[3] = {SynMemoBefore, SynMemoAfter, SynMemoInline};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(QString::fromLatin1(captions[i]), this);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(memos[i]);
    layout->addWidget(label);
    // Stretch 1 on each memo makes the three share any extra height equally.
    layout->addWidget(memos[i], 1);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
}

TfrmExtractHtml::~TfrmExtractHtml() = default;

void TfrmExtractHtml::LoadFromPage(TXMLWebPage* page) {
  page_ = page;
  // With a null page the memos keep whatever they already show.
  if (!page) return;
  TCodeMemo* const memos[3] = {SynMemoBefore, SynMemoAfter, SynMemoInline};
  for (int i = 0; i < 3; ++i)
    memos[i]->SetLines(SplitCodeLines(page->GetExtraCode(QString::fromLatin1(kNames[i]))), false);
}

void TfrmExtractHtml::UpdateExtraCode(TXMLWebPage* page, TAttributeList* list, bool write,
                                      const QString& name, const QString& text) {
  const QString old = page->GetExtraCode(name);
  // An unchanged name adds no entry, so an untouched dialog leaves the list empty.
  if (old == text) return;
  if (list) list->append(TAttributeItem{name, old, text});
  if (write) page->SetExtraCode(name, text);
}

void TfrmExtractHtml::SaveToPage(TXMLWebPage* page, TAttributeList* list, bool write) {
  if (!page) return;
  const TCodeMemo* const memos[3] = {SynMemoBefore, SynMemoAfter, SynMemoInline};
  for (int i = 0; i < 3; ++i)
    UpdateExtraCode(page, list, write, QString::fromLatin1(kNames[i]), memoText(memos[i]));
}

bool RunExtraPageHtmlDialog(QWidget* parent, TXMLWebPage* page,
                            const std::function<bool(TfrmExtractHtml&)>& exec) {
  if (!page) return false;
  TfrmExtractHtml dialog(parent);
  dialog.LoadFromPage(page);
  const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  auto item = std::make_unique<WItemPageAttr>();
  // Writes every changed text at once, collecting the old and new values into the item.
  dialog.SaveToPage(page, &item->Items, true);
  // Nothing changed: the item is dropped and nothing is pushed.
  if (item->Items.isEmpty()) return false;
  // Written already; applying once more lets the views follow.
  item->Redo(page);
  page->GetUndoList()->Add(std::move(item));
  return true;
}

}  // namespace tavolin
