#pragma once
// A rich-text document laid out for a width: its draw items (one per part
// of an item standing on one line), the formatting pass that makes them
// (line breaking, line finishing, alignment, justification, line spacing,
// tabs and list indents) and the painter that draws them through the
// engine's drawing layer.

#include <QString>

#include <algorithm>
#include <vector>

#include "richtext/CRVData.h"
#include "richtext/DLines.h"
#include "richtext/RVFuncs.h"
#include "platform/PlatformColors.h"

class QPainter;
class QRect;

namespace tavolin {

class TRVDrawer;
class TFontInfo;
class TParaInfo;
class TRVListLevel;

class TCustomRVFormattedData : public TCustomRVData {
 public:
  TCustomRVFormattedData();
  ~TCustomRVFormattedData() override;

  TRVDrawLines DrawItems;
  // Laid-out sizes: width of the text area without margins, height with them.
  int DocumentWidth = -1;
  int DocumentHeight = 0;
  int TextWidth = -1;
  int LastFormattedItemNo = -1;
  int NextJumpID = 0;

  // Layout settings of the owner (pixels).
  int LeftMargin = 5, RightMargin = 5, TopMargin = 5, BottomMargin = 5;
  int MinTextWidth = 0, MaxTextWidth = 0;
  int AreaWidth = 0, AreaHeight = 0;
  // The colour behind the text (clNone: nothing is filled) and the
  // background picture (not owned; none when null).
  TColor Color = clNone;
  const TRVBackground* Background = nullptr;
  // The document's last line is justified like any other (continued parts).
  bool JustifyLastLine = false;
  // A line's ascent includes the font's external leading.
  bool UseExternalLeading = false;

  // The list and level the document's first paragraph continues (printed
  // parts of a list); false with -1, -1 when it continues none.
  virtual bool GetFirstItemMarker(int& listNo, int& level) const {
    listNo = level = -1;
    return false;
  }
  // Colours are drawn as they are on screen; printing documents map them.
  virtual TRVColorMode GetColorMode() const { return rvcmColor; }
  virtual int GetAreaWidth() const { return AreaWidth; }
  virtual int GetAreaHeight() const { return AreaHeight; }
  // Width of the whole laid-out document, margins included.
  int GetDocumentWidth() const { return LeftMargin + std::max(DocumentWidth, 0) + RightMargin; }

  // The full pass.
  void Format();
  // The full pass, or less: OnlyResized skips the work when the widths the
  // lines are broken at did not change (ForceFormat works anyway);
  // TailOnly lays out only the items added after the last pass, below the
  // document (they start paragraphs of their own). Ignored while a pass runs.
  void FormatEx(bool onlyResized, bool forceFormat, bool tailOnly);
  // The partial pass after an edit: the draw items first..last cover whole
  // paragraphs as they were laid out; itemsInserted items were inserted
  // (negative: deleted) among their items since. Lays those paragraphs out
  // again and moves the draw items after them.
  void ReformatParas(int firstDrawItemNo, int lastDrawItemNo, int itemsInserted);
  // The same after widening the range to the lines the change can touch:
  // back to the first draw item of an item that starts a line, forward over
  // the rest of the last item and the items that continue its paragraph
  // (item numbers after the range counted with itemsInserted).
  void ReformatParaRange(int firstDrawItemNo, int lastDrawItemNo, int itemsInserted);
  // A range of draw items widened to whole paragraphs (one draw item back
  // first: a change at a paragraph's start can reach the one before).
  void GetParaDrawItemRange(int firstDrawItemNo, int lastDrawItemNo, int& paraFirst, int& paraLast) const;
  // Frees every draw item; the height becomes the two margins.
  void ClearFormatting();
  void Clear() override;
  // Minimal width of the text area: the widest word, object or no-wrap line
  // with its indents.
  int GetDocumentMinWidth() const;

  // Paints the document with the point (hShift, vShift) of the document at
  // the painter's origin, only the lines that meet clip (painter coordinates).
  void PaintTo(QPainter& painter, int hShift, int vShift, const QRect& clip,
               bool drawBackground = true);
  // Draw items from..to (inclusive) only, shifted likewise (pages).
  void PaintDrawItems(QPainter& painter, int hShift, int vShift, int first, int last);

  // Queries on the laid-out document. Every search answers a draw item
  // inside the list (never before the first) or -1 when there is none.
  int FindDrawItemAtY(int y) const;      // first draw item of the line at y
  int GetLineStart(int drawItemNo) const;  // first draw item of its line
  int GetLineEnd(int drawItemNo) const;    // last draw item of its line
  int ItemToFirstDrawItem(int itemNo) const;
  // The characters of an item as laid out (text items).
  QString GetDisplayText(int itemNo) const;

 protected:
  // The piece an object is laid out in (printing documents ask the item).
  virtual TRVDrawLineInfo* NewDrawItem(int itemNo);

 private:
  struct LineFormatState;
  void computeWidths(int& documentWidth, int& textWidth) const;
  void formatFrom(int firstItem, int y);
  void formatItem(int itemNo, LineFormatState& s, TRVDrawer& dr);
  void formatText(int itemNo, LineFormatState& s, TRVDrawer& dr);
  void formatRun(int itemNo, int start, int count, LineFormatState& s, TRVDrawer& dr);
  void formatFullLine(int itemNo, LineFormatState& s, TRVDrawer& dr);
  void formatInline(int itemNo, LineFormatState& s, TRVDrawer& dr);
  void applyTextStyle(int styleNo, int itemNo, LineFormatState& s, TRVDrawer& dr);
  void startLine(TRVDrawLineInfo* di, int ascent, int descent, LineFormatState& s);
  void raiseAscent(int value, LineFormatState& s);
  void finishLine(int itemNo, bool isWrap, LineFormatState& s);
  int alignLine(int rightLimit, bool lastOfPara, LineFormatState& s);
  void reorderBiDiLine(int first, int count, const TParaInfo& para);
  void setupIndents(int itemNo, bool firstLine, LineFormatState& s);
  void resolvePendingTab(LineFormatState& s);
  void insertDrawItem(TRVDrawLineInfo* di, LineFormatState& s);
  int findBreak(int itemNo, int pos, int count, int fit) const;
  int measureText(int itemNo, int from, int count) const;
  const TRVListLevel* markerLevel(int itemNo) const;
  void measureMarker(int itemNo, TRVDrawer& dr);
  int spaceAfter(int itemNo) const;
  int spaceBefore(int itemNo) const;
  int lineStartIndex() const;
  void buildDisplayTexts();
  QString displayTextOf(int itemNo) const;
  QString pieceDrawText(const TRVDrawLineInfo& di) const;
  void paintDrawItem(TRVDrawer& dr, const TRVDrawLineInfo& di, int hShift, int vShift, int& curStyle);
  void paintParaBackgrounds(TRVDrawer& dr, int hShift, int vShift, int first, int last);

  // Characters of each item as laid out (empty for objects); soft hyphens
  // kept, so that breaks and hyphen marks can see them.
  std::vector<QString> texts_;
  bool formatting_ = false;
};

}  // namespace tavolin
