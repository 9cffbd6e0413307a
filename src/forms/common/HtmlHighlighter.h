#pragma once
// The HTML colouring and the code memo shared by the dialogs that edit raw
// page code, and the line rules their texts follow when they go in and out.

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace tavolin {

// The lines of a text: CR LF, CR and LF each end a line, and a break after
// the last line starts no further line ("a\r\n" is one line, "" none).
QStringList SplitCodeLines(const QString& text);
// A memo's lines ("" for an empty memo counts as no line at all).
QStringList MemoLines(const QPlainTextEdit* memo);

// Colours HTML: tags and symbols blue, attribute names red, values navy,
// comments teal italic, text black, entities, spaces and unknown tags olive.
class THtmlHighlighter : public QSyntaxHighlighter {
 public:
  enum TToken {
    htText, htTag, htSymbol, htAttrName, htAttrValue, htComment, htEntity, htSpace, htUnknownTag
  };

  explicit THtmlHighlighter(QTextDocument* document);
  static QTextCharFormat FormatOf(TToken token);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  void mark(int start, int length, TToken token);
};

// A fixed-pitch memo for source code: auto-indent, Tab inserts spaces up to
// the next tab stop, Shift+Enter and F1 are ignored, and a thin line marks
// the right edge column.
class TCodeMemo : public QPlainTextEdit {
 public:
  static constexpr int kTabWidth = 8;
  static constexpr int kRightEdge = 120;

  explicit TCodeMemo(QWidget* parent = nullptr);
  // The whole text as lines; undoable when asked (an opened file), a fresh
  // history otherwise (loading).
  void SetLines(const QStringList& lines, bool undoable);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavolin
