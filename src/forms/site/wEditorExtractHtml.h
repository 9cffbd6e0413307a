#pragma once
// The extra page code dialog ("Extra Html Code"): raw code that the page
// writer puts before the html tag, after the closing html tag and just
// before the closing body tag. Changes become one undo step of the page.

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace tavolin {

class TCodeMemo;
class THtmlHighlighter;
class TXMLWebPage;

class TfrmExtractHtml : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmExtractHtml(QWidget* parent = nullptr);
  ~TfrmExtractHtml() override;

  // Keeps the page; each memo shows the page's extra code of its name.
  void LoadFromPage(TXMLWebPage* page);
  // "beforehtml", "afterhtml", "beforebody" in this order: each memo's lines,
  // every one followed by CR LF, through UpdateExtraCode.
  void SaveToPage(TXMLWebPage* page, TAttributeList* list, bool write);
  // A text that differs from the stored one is recorded (with a list) and
  // written (with write); an equal text does nothing at all.
  static void UpdateExtraCode(TXMLWebPage* page, TAttributeList* list, bool write, const QString& name,
                              const QString& text);

  TXMLWebPage* Page() const { return page_; }

  TCodeMemo* SynMemoBefore = nullptr;
  TCodeMemo* SynMemoAfter = nullptr;
  TCodeMemo* SynMemoInline = nullptr;

 private:
  TXMLWebPage* page_ = nullptr;
};

// The editor's "Extra Page Html..." command for the page: on OK the changed
// texts are written and recorded in one page-attribute undo step, which is
// applied once more and pushed; nothing is pushed when nothing changed.
// Returns whether a step was pushed. exec replaces the modal run in tests.
bool RunExtraPageHtmlDialog(QWidget* parent, TXMLWebPage* page,
                            const std::function<bool(TfrmExtractHtml&)>& exec = {});

}  // namespace tavolin
