/*
 * Builds one TFrameCssEditor per state, each on its own tab, fills them from a style, and on OK
 * writes all four back into that same style. Every frame's changed signal redraws the preview from
 * the first three frames, so the preview follows each edit.
 */
#include "forms/site/wCssEditorItem.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/common/DialogButtons.h"
#include "forms/site/fwCssEditor.h"
#include "model/dwWebCssStyle.h"

namespace tavolin {

TfrmCssEditorItem::TfrmCssEditorItem(QWidget* parent) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Add Style"));
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  const char* captions[4] = {"Link", "Hover", "Active", "Visited"};
  // Font families are read once and given to all four frames.
  const QStringList fonts = QFontDatabase::families();
  for (int i = 0; i < 4; ++i) {
    frames_[i] = new TFrameCssEditor(PageControl);
    frames_[i]->SetFontNames(fonts);
    PageControl->addTab(frames_[i], QString::fromLatin1(captions[i]));
    connect(frames_[i], &TFrameCssEditor::changed, this, &TfrmCssEditorItem::UpdatePreview);
  }
  LinkFrame = frames_[0];
  HoverFrame = frames_[1];
  ActiveFrame = frames_[2];
  VisitedFrame = frames_[3];
  // The link state's font and size stay as loaded.
  LinkFrame->HideFontAndSize();
  PageControl->setCurrentIndex(0);
  layout->addWidget(PageControl);
  Preview = new TLinkStylePreview(this);
  layout->addWidget(Preview);

  auto* buttons = NewOkCancelRow();
  layout->addLayout(buttons);
  // Draws the empty frames before any style is loaded.
  UpdatePreview();
}

void TfrmCssEditorItem::LoadFromCssObject(TXMLWebCssObject* style) {
  // Kept even when null or without a node; btnOKClick then writes nothing.
  style_ = style;
  if (!style || !style->HasNode()) return;
  for (int i = 0; i < 4; ++i) {
    TCssFontInfo info;
    ClearCssFontInfo(info);
    style->GetStateFont(i, info);
    frames_[i]->SetFontInfo(info);
  }
  UpdatePreview();
}

void TfrmCssEditorItem::UpdatePreview() {
  Preview->ShowNormal(LinkFrame->GetFontInfo(), HoverFrame->GetFontInfo(), ActiveFrame->GetFontInfo());
}

void TfrmCssEditorItem::accept() {
  // Written before closing, so the style is already updated when exec returns Accepted.
  btnOKClick();
  QDialog::accept();
}

void TfrmCssEditorItem::btnOKClick() {
  if (!style_ || !style_->HasNode()) return;
  for (int i = 0; i < 4; ++i) style_->SetStateFont(i, frames_[i]->GetFontInfo());
}

}  // namespace tavolin
