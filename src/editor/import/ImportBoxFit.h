#pragma once
// The last step of an HTML page's import: the page is laid out as the export
// writes it, in the import's own browser, and each text box whose words
// reach past its bottom there (a line of a footnote set taller around its
// superscript, a long table laid out taller than the page drew it) grows to
// hold them; one whose longest word is a little wider than its lines (set in
// a larger face than the page's) grows wider to hold it whole. What a grown box would then cover moves down (or right);
// nothing else moves.

#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace tavolin {

class HtmlPageReader;
class TXMLWebPage;

struct ImportBoxFit {
  int boxes = 0;        // the text boxes laid out
  int grown = 0;        // those that grew
  int widened = 0;      // those made wider to hold a word whole
  qint64 pixels = 0;    // by how many pixels in all
  int largest = 0;      // the most one grew by
  bool laidOut = false; // the browser answered in time
};

// Lays the page out and grows its text boxes; within until, and not once
// cancelled() says so (then nothing grows).
ImportBoxFit FitImportedTextBoxes(TXMLWebPage* page, HtmlPageReader* reader, const std::function<bool()>& cancelled,
                                  QDeadlineTimer until);

// What the last HTML import's fit did (for the measuring tool).
const ImportBoxFit& LastImportBoxFit();
void SetLastImportBoxFit(const ImportBoxFit& fit);

}  // namespace tavolin
