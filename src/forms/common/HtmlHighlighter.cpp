/*
 * Splits code text into lines, reads an editor's lines, colours HTML and provides a code editor.
 * THtmlHighlighter scans each line with a state machine and stores the state left at the line's
 * end as the block state. An open comment, tag or quoted value therefore carries into the next
 * line, and Qt rehighlights later lines when that state changes. TCodeMemo shows code unwrapped in
 * a fixed-pitch font, handles Enter and Tab itself to keep indentation and insert spaces, and
 * draws a grey right-edge guide over the text.
 */
#include "forms/common/HtmlHighlighter.h"

#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tavolin {

// CR LF, a lone CR and a lone LF each end a line. A final line end adds no empty line, and empty
// text gives no lines. Example: "a\r\nb\n\nc" gives "a", "b", "", "c".
QStringList SplitCodeLines(const QString& text) {
  QStringList lines;
  int start = 0;
  const int n = int(text.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines << text.mid(start, i - start);
    if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < n) lines << text.mid(start);
  return lines;
}

// A single empty block counts as no lines, so an empty memo gives an empty list rather than one
// empty line.
QStringList MemoLines(const QPlainTextEdit* memo) {
  QStringList lines;
  const QTextDocument* doc = memo->document();
  if (doc->blockCount() == 1 && doc->firstBlock().text().isEmpty()) return lines;
  // Block texts keep every character as typed (toPlainText would turn
  // non-breaking spaces into plain ones).
  for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) lines << block.text();
  return lines;
}

// ---- highlighter ------------------------------------------------------------------------

namespace {

// Block states: what the end of a line leaves open.
enum TState { stText = 0, stComment, stInTag, stAfterEquals, stDoubleQuoted, stSingleQuoted };

// Built once. The scanned name is lower-cased before lookup, so tags match in any case.
const QSet<QString>& knownTags() {
  static const QSet<QString> tags = [] {
    const char* const names[] = {
        "!doctype", "a", "abbr", "acronym", "address", "applet", "area", "article", "aside", "audio", "b",
        "base", "basefont", "bdi", "bdo", "bgsound", "big", "blink", "blockquote", "body", "br", "button",
        "canvas", "caption", "center", "cite", "code", "col", "colgroup", "dd", "del", "details", "dfn",
        "dir", "div", "dl", "dt", "em", "embed", "fieldset", "figcaption", "figure", "font", "footer",
        "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr", "html",
        "i", "iframe", "ilayer", "img", "input", "ins", "isindex", "kbd", "label", "layer", "legend", "li",
        "link", "main", "map", "marquee", "menu", "meta", "nav", "nobr", "noembed", "noframes",
        "noscript", "object", "ol", "optgroup", "option", "p", "param", "pre", "q", "s", "samp",
        "script", "section", "select", "small", "source", "span", "strike", "strong", "style", "sub",
        "summary", "sup", "table", "tbody", "td", "textarea", "tfoot", "th", "thead", "title", "tr",
        "tt", "u", "ul", "var", "video", "wbr"};
    QSet<QString> set;
    for (const char* name : names) set.insert(QString::fromLatin1(name));
    return set;
  }();
  return tags;
}

// These characters let names such as "xml:lang" or "data-x" scan as one run.
bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':') ||
         c == QLatin1Char('.');
}

}  // namespace

THtmlHighlighter::THtmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

QTextCharFormat THtmlHighlighter::FormatOf(TToken token) {
  QTextCharFormat format;
  switch (token) {
    case htTag:
    case htSymbol:
      format.setForeground(QColor(0, 0, 255));
      break;
    case htAttrName:
      format.setForeground(QColor(255, 0, 0));
      break;
    case htAttrValue:
      format.setForeground(QColor(0, 0, 128));
      break;
    case htComment:
      format.setForeground(QColor(0, 128, 128));
      format.setFontItalic(true);
      break;
    case htEntity:
    case htSpace:
    case htUnknownTag:
      format.setForeground(QColor(128, 128, 0));
      break;
    case htText:
      format.setForeground(QColor(0, 0, 0));
      break;
  }
  return format;
}

// Skips empty runs, which occur when a tag or entity scan matches nothing.
void THtmlHighlighter::mark(int start, int length, TToken token) {
  if (length > 0) setFormat(start, length, FormatOf(token));
}

// Every branch moves i on by at least one character, so the scan always ends. A missing previous
// state (-1, as on a first line) counts as plain text.
void THtmlHighlighter::highlightBlock(const QString& text) {
  int state = previousBlockState() < 0 ? stText : previousBlockState();
  const int n = int(text.size());
  int i = 0;
  auto spaceRun = [&](int from) {
    int j = from;
    while (j < n && text[j].isSpace()) ++j;
    return j;
  };
  while (i < n) {
    const QChar c = text[i];
    switch (state) {
      // Example in state stComment: "x -->y" colours "x -->" as comment and resumes as text at
      // "y". Without "-->", the whole rest of the line stays comment.
      case stComment: {
        const int end = int(text.indexOf(QStringLiteral("-->"), i));
        if (end < 0) {
          mark(i, n - i, htComment);
          i = n;
        } else {
          mark(i, end + 3 - i, htComment);
          i = end + 3;
          state = stText;
        }
        break;
      }
      // Colours through the closing quote and then returns to the tag state. With no closing
      // quote, the value stays open into the next line.
      case stDoubleQuoted:
      case stSingleQuoted: {
        const QChar quote = state == stDoubleQuoted ? QLatin1Char('"') : QLatin1Char('\'');
        const int end = int(text.indexOf(quote, i));
        const int stop = end < 0 ? n : end + 1;
        mark(i, stop - i, htAttrValue);
        i = stop;
        if (end >= 0) state = stInTag;
        break;
      }
      case stInTag:
      case stAfterEquals: {
        if (c.isSpace()) {
          const int j = spaceRun(i);
          mark(i, j - i, htSpace);
          i = j;
        } else if (c == QLatin1Char('>')) {
          mark(i, 1, htSymbol);
          ++i;
          state = stText;
        } else if (state == stAfterEquals) {
          if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            mark(i, 1, htAttrValue);
            ++i;
            state = c == QLatin1Char('"') ? stDoubleQuoted : stSingleQuoted;
          } else {
            int j = i;
            while (j < n && !text[j].isSpace() && text[j] != QLatin1Char('>')) ++j;
            mark(i, j - i, htAttrValue);
            i = j;
            state = stInTag;
          }
        } else if (c == QLatin1Char('=')) {
          mark(i, 1, htSymbol);
          ++i;
          state = stAfterEquals;
        } else if (isNameChar(c)) {
          int j = i;
          while (j < n && isNameChar(text[j])) ++j;
          mark(i, j - i, htAttrName);
          i = j;
        } else {
          mark(i, 1, htSymbol);
          ++i;
        }
        break;
      }
      default: {  // text
        // Checked before '<', since '-' is a name character and "<!--" would otherwise scan as a
        // tag named "!--".
        if (text.mid(i, 4) == QLatin1String("<!--")) {
          mark(i, 4, htComment);
          i += 4;
          state = stComment;
        } else if (c == QLatin1Char('<')) {
          mark(i, 1, htSymbol);
          ++i;
          if (i < n && (text[i] == QLatin1Char('/') || text[i] == QLatin1Char('?'))) {
            mark(i, 1, htSymbol);
            ++i;
          }
          int j = i;
          if (j < n && text[j] == QLatin1Char('!')) ++j;
          while (j < n && isNameChar(text[j])) ++j;
          const QString name = text.mid(i, j - i).toLower();
          mark(i, j - i, knownTags().contains(name) ? htTag : htUnknownTag);
          i = j;
          state = stInTag;
        } else if (c == QLatin1Char('&')) {
          int j = i + 1;
          while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('#'))) ++j;
          if (j < n && text[j] == QLatin1Char(';')) ++j;
          mark(i, j - i, htEntity);
          i = j;
        } else if (c.isSpace()) {
          const int j = spaceRun(i);
          mark(i, j - i, htSpace);
          i = j;
        } else {
          int j = i;
          while (j < n && text[j] != QLatin1Char('<') && text[j] != QLatin1Char('&') && !text[j].isSpace())
            ++j;
          mark(i, j - i, htText);
          i = j;
        }
        break;
      }
    }
  }
  // A comment, tag or quoted value still open goes on in the next line.
  setCurrentBlockState(state);
}

// ---- memo -------------------------------------------------------------------------------

TCodeMemo::TCodeMemo(QWidget* parent) : QPlainTextEdit(parent) {
  // The TypeWriter hint and fixed pitch let a monospace substitute stand in where Courier New is
  // missing. Tab stops and the right edge are measured in this font.
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(12);
  setFont(font);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(false);
  setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * kTabWidth);
}

// Lines are joined with LF. setPlainText clears the undo history. The undoable path replaces the
// whole document in one edit block, so a single undo restores the old text.
void TCodeMemo::SetLines(const QStringList& lines, bool undoable) {
  const QString text = lines.join(QLatin1Char('\n'));
  if (!undoable) {
    setPlainText(text);
    return;
  }
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  setTextCursor(cursor);
}

void TCodeMemo::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // F1 and Shift+Enter are swallowed and never reach the base editor.
  if (key == Qt::Key_F1 || (enter && (event->modifiers() & Qt::ShiftModifier))) {
    event->accept();
    return;
  }
  // Plain Enter is handled as one edit block, so a single undo reverts it. Example: "    x = 1   "
  // with the cursor at column 12. keep falls to 9, the three trailing spaces go, indent is 4, and
  // the new line starts with four spaces.
  if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // Trailing spaces of the line left behind go; the new line takes the
    // indentation of the old one.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QString line = cursor.block().text();
    const int column = cursor.positionInBlock();
    int keep = column;
    while (keep > 0 && line[keep - 1] == QLatin1Char(' ')) --keep;
    if (keep < column) {
      cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, column - keep);
      cursor.removeSelectedText();
    }
    int indent = 0;
    while (indent < keep && line[indent].isSpace()) ++indent;
    cursor.insertBlock();
    cursor.insertText(line.left(indent));
    cursor.endEditBlock();
    setTextCursor(cursor);
    event->accept();
    return;
  }
  // Only Tab with no modifier is handled here. Other combinations go to the base editor.
  if (key == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
    // Smart tab: up to the next word start of the line above, otherwise to
    // the next tab stop; always as spaces.
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    const int column = cursor.positionInBlock();
    int target = -1;
    // Only the nearest non-blank line above is used. Example: cursor at column 2 under "int
    // value". 'v' at 5 follows a space, so three spaces go in.
    for (QTextBlock above = cursor.block().previous(); above.isValid(); above = above.previous()) {
      const QString prev = above.text();
      if (prev.trimmed().isEmpty()) continue;
      // Starting at column + 1 keeps prev[j - 1] in range and skips a word that starts exactly at
      // the cursor's column.
      for (int j = column + 1; j < prev.size(); ++j) {
        if (!prev[j].isSpace() && prev[j - 1].isSpace()) {
          target = j;
          break;
        }
      }
      break;
    }
    // Moves to the next multiple of kTabWidth, so a column already on a stop moves a full stop on.
    if (target < 0) target = (column / kTabWidth + 1) * kTabWidth;
    cursor.insertText(QString(target - column, QLatin1Char(' ')));
    setTextCursor(cursor);
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// Drawn after the base paint so that it lies over the text. The scroll offset and document margin
// keep it on one text column while scrolling sideways.
void TCodeMemo::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  QPainter painter(viewport());
  painter.setPen(QColor(192, 192, 192));
  const qreal x = contentOffset().x() + document()->documentMargin() +
                  fontMetrics().horizontalAdvance(QLatin1Char('M')) * qreal(kRightEdge);
  painter.drawLine(QPointF(x, 0), QPointF(x, viewport()->height()));
}

}  // namespace tavolin
