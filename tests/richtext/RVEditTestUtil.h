/*
 * Sets up an editable document over the shared test style sheet and checks what an edit leaves
 * behind. EditDoc binds the sheet, turns on string tags, sets the area width and installs
 * conversion handlers that swap two styles and leave any other style as it is. para, more, paraW
 * and listPara append items, format lays them out, and caret and select work on that layout, so a
 * test builds, then formats, then places the caret. shape, text and rvf report the result.
 * CheckEditInvariants scans the items, then compares the current layout with a full Format and
 * puts the caret back where it was.
 */
#pragma once
// An editable document over the shared test style sheet, with a style
// conversion handler like the text-box editor's (bold, Unicode, centred)
// and the document checks that every editing test relies on.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <sstream>
#include <string>

#include "richtext/RVDocTestUtil.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin::test {

// Conversion user data.
inline constexpr int kToggleBold = 1;    // text style 0 <-> 1
inline constexpr int kToggleUnicode = 2; // text style 0 <-> 2
// Has the same value as kToggleBold, but only the paragraph handler reads it, so the two never
// clash.
inline constexpr int kToggleCenter = 1;  // paragraph style 0 <-> 1

// style is declared before d, so it is built first and destroyed after d, which keeps the raw
// pointer passed to SetRVStyle valid for d's whole life.
struct EditDoc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRVEditRVData d;
  explicit EditDoc(int width = 300) {
    d.SetRVStyle(style.get());
    d.SetOptions(d.GetOptions() | rvoTagsArePChars);
    d.AreaWidth = width;
    // With user data 1, style 0 becomes 1 and 1 becomes 0, while style 3 stays 3; user data 2
    // swaps 0 and 2 the same way. The bool argument is ignored.
    d.Host.StyleConversion = [](int s, int ud, bool) {
      if (ud == kToggleBold) return s == 0 ? 1 : s == 1 ? 0 : s;
      if (ud == kToggleUnicode) return s == 0 ? 2 : s == 2 ? 0 : s;
      return s;
    };
    d.Host.ParaStyleConversion = [](int p, int ud) {
      if (ud == kToggleCenter) return p == 0 ? 1 : p == 1 ? 0 : p;
      return p;
    };
  }
  // Paragraph of one text item; more() continues it.
  void para(const char* s, int paraNo = 0, int styleNo = 0) {
    d.AddTextItem(QByteArray(s), styleNo, paraNo);
    // AddTextItem stores the bytes as given; when the style is Unicode (style 2), fixUnicode
    // converts them from code page 1252 to two-byte text and sets the flag, so the invariant check
    // that the flag follows the style holds.
    fixUnicode();
  }
  void more(const char* s, int styleNo = 0) {
    d.AddTextItem(QByteArray(s), styleNo, -1);
    fixUnicode();
  }
  // Defaults to style 2, the Unicode style; AddTextW takes a QString, so no conversion is needed.
  void paraW(const QString& s, int paraNo = 0, int styleNo = 2) { d.AddTextW(s, styleNo, paraNo); }
  // A list paragraph: marker and text.
  void listPara(const char* s, int listNo, int level = 0, int paraNo = 0) {
    // Appends the marker that starts the paragraph; the text then continues it with -1, and its
    // ParaNo is set afterwards so both items share a paragraph style, as CheckEditInvariants
    // requires within a line.
    d.SetParaListMarker(-1, listNo, false, paraNo, 1, level);
    d.AddTextItem(QByteArray(s), 0, -1);
    d.GetItem(d.ItemCount() - 1)->ParaNo = paraNo;
  }
  // Looks only at the last item, so it must run right after each append.
  void fixUnicode() {
    TCustomRVItemInfo* it = d.GetItem(d.ItemCount() - 1);
    if (it->StyleNo >= 0 && d.IsStyleUnicode(d.GetActualStyle(it)) && !it->IsUnicode()) {
      const QByteArray w = AnsiToUnicode(1252, d.GetItemTextRaw(d.ItemCount() - 1));
      it->ItemOptions |= rvioUnicodeText;
      d.SetItemTextRaw(d.ItemCount() - 1, w);
    }
  }
  // Lays out the document so that DrawItems and caret data exist before caret, select or the
  // invariant check use them.
  void format() { d.FormatEx(false); }
  void caret(int itemNo, int offs) { d.SetSelectionBounds(itemNo, offs, itemNo, offs); }
  void select(int i1, int o1, int i2, int o2) { d.SetSelectionBounds(i1, o1, i2, o2); }
  QByteArray rvf() const {
    QByteArray out;
    d.SaveRVF(out);
    return out;
  }
  // Gives an empty string for non-text items (negative StyleNo); two-byte items are decoded with
  // RawToWideString, the rest as Latin-1.
  QString text(int i) const {
    const TCustomRVItemInfo* it = d.GetItem(i);
    if (it->StyleNo < 0) return QString();
    return it->IsUnicode() ? RawToWideString(d.GetItemTextRaw(i)) : QString::fromLatin1(d.GetItemTextRaw(i));
  }
  // "text|text / text" : " | " joins items of a paragraph, " / " paragraphs,
  // " // " line breaks; markers show as "*", other objects as "#".
  std::string shape() const {
    std::string out;
    for (int i = 0; i < d.ItemCount(); ++i) {
      const TCustomRVItemInfo* it = d.GetItem(i);
      // A line break is tested before a paragraph start. For example, text "ab", bold "c" in the
      // same paragraph, then a new paragraph "d" gives "ab|c / d"; a list paragraph "one" gives
      // "*|one".
      if (i > 0) out += it->GetBR() ? " // " : it->IsParaStart() ? " / " : "|";
      if (it->StyleNo == rvsListMarker) out += "*";
      else if (it->StyleNo < 0) out += "#";
      else out += text(i).toStdString();
    }
    return out;
  }
  int caretItem() { return d.GetCaretItemNo(); }
  int caretOffs() { return d.GetCaretItemOffs(); }
};

// The document's invariants: what every edit must leave behind. Empty
// string when all hold.
inline std::string CheckEditInvariants(EditDoc& e, bool checkLayout = true) {
  TRVEditRVData& d = e.d;
  std::ostringstream err;
  const int n = d.ItemCount();
  // Returns at once, since every later check indexes item 0.
  if (n == 0) return "no items";
  if (!d.GetItem(0)->IsParaStart()) err << "item 0 does not start a paragraph; ";
  const int texts = e.style->TextStyles().Count(), paras = e.style->ParaStyles().Count();
  int markers = 0, cps = 0;
  for (int i = 0; i < n; ++i) {
    const TCustomRVItemInfo* it = d.GetItem(i);
    if (it->ParaNo < 0 || it->ParaNo >= paras) err << "item " << i << " paragraph style " << it->ParaNo << "; ";
    if (it->StyleNo >= 0) {
      if (it->StyleNo >= texts) err << "item " << i << " text style " << it->StyleNo << "; ";
      else if (it->IsUnicode() != d.IsStyleUnicode(d.GetActualStyle(it)))
        err << "item " << i << " 2-byte flag does not follow its style; ";
      // Two-byte text holds two bytes per character, so an odd byte count means a broken item.
      if (it->IsUnicode() && d.GetItemTextRaw(i).size() % 2) err << "item " << i << " odd Unicode bytes; ";
    }
    if (it->StyleNo == rvsListMarker) {
      ++markers;
      const auto* m = static_cast<const TRVMarkerItemInfo*>(it);
      if (m->ListNo < 0 || m->ListNo >= e.style->ListStyles().Count()) err << "marker " << i << " list style; ";
      if (!it->IsParaStart()) err << "marker " << i << " does not start its paragraph; ";
      // The item after a marker must continue its line and must not be another marker.
      if (i + 1 >= n || !d.GetItem(i + 1)->GetSameAsPrev() || d.GetItem(i + 1)->StyleNo == rvsListMarker)
        err << "marker " << i << " is not followed by its paragraph's content; ";
    }
    if (it->StyleNo == rvsTab && (it->GetAssociatedTextStyleNo() < 0 || it->GetAssociatedTextStyleNo() >= texts))
      err << "tab " << i << " text style; ";
    // A full-line item must start a paragraph, and the item after it must start one too.
    if (d.IsFullLine(i) && !it->IsParaStart()) err << "full-line item " << i << " inside a paragraph; ";
    if (i > 0 && d.IsFullLine(i - 1) && !it->IsParaStart()) err << "item " << i << " continues a full-line item; ";
    // Items that continue a line share its paragraph style; a line break
    // may keep one of its own, as stored documents hold it.
    if (i > 0 && it->GetSameAsPrev() && it->ParaNo != d.GetItem(i - 1)->ParaNo)
      err << "item " << i << " paragraph style differs within its line; ";
    if (it->Checkpoint) ++cps;
  }
  if (cps != d.CheckpointCount()) err << "checkpoint count " << d.CheckpointCount() << " for " << cps << "; ";
  TRVMarkerList* ml = d.GetMarkers(false);
  // GetMarkers(false) may give null when there are no markers; that counts as zero.
  if ((ml ? ml->Count() : 0) != markers) err << "marker list holds " << (ml ? ml->Count() : 0) << " of " << markers << "; ";
  // The caret stands on a stop of its line.
  if (d.CaretDrawItemNo < 0 || d.CaretOffs < 0 || d.CaretOffs >= int(d.CharacterPositions.size())) {
    err << "caret off its line (" << d.CaretDrawItemNo << "," << d.CaretOffs << "); ";
  } else {
    // CaretOffs indexes the stops of the caret's line; each stop names a draw item, which must
    // exist and must not be a list marker.
    const TRVCharPos& cp = d.CharacterPositions[size_t(d.CaretOffs)];
    if (cp.DrawItemNo < 0 || cp.DrawItemNo >= d.DrawItems.Count()) err << "caret stop on no draw item; ";
    else if (d.GetItem(d.DrawItems.GetItem(cp.DrawItemNo)->ItemNo)->StyleNo == rvsListMarker)
      err << "caret on a list marker; ";
  }
  // The layout comparison runs only when every earlier check passed.
  if (checkLayout && err.str().empty()) {
    // The partial re-layouts must give what a full layout gives.
    std::vector<std::array<int, 6>> got;
    for (int i = 0; i < d.DrawItems.Count(); ++i) {
      const TRVDrawLineInfo* di = d.DrawItems.GetItem(i);
      got.push_back({di->ItemNo, di->Offs, di->Length, di->Left, di->Top, di->Width});
    }
    // The caret is kept as an item and offset because Format rebuilds the draw items; it is
    // restored at the end.
    const int ci = d.GetCaretItemNo(), co = d.GetCaretItemOffs();
    d.Format();
    // Reports only the first differing draw item and stops; a difference in count is reported
    // separately below.
    for (int i = 0; i < d.DrawItems.Count() && i < int(got.size()); ++i) {
      const TRVDrawLineInfo* di = d.DrawItems.GetItem(i);
      const std::array<int, 6> want{di->ItemNo, di->Offs, di->Length, di->Left, di->Top, di->Width};
      if (want != got[size_t(i)]) {
        err << "draw item " << i << " differs from a full layout (item " << got[size_t(i)][0] << " offs "
            << got[size_t(i)][1] << " left " << got[size_t(i)][3] << " top " << got[size_t(i)][4] << " width "
            << got[size_t(i)][5] << " vs item " << want[0] << " offs " << want[1] << " left " << want[3] << " top "
            << want[4] << " width " << want[5] << "); ";
        break;
      }
    }
    if (int(got.size()) != d.DrawItems.Count())
      err << "draw item count " << got.size() << " vs " << d.DrawItems.Count() << "; ";
    for (int i = 0; i < n; ++i)
      if (d.GetItem(i)->DrawItemNo < 0) err << "item " << i << " has no draw item; ";
    // Puts the caret back, since Format changed the draw items it stood on.
    d.SetCaretAtItem(ci, co, true);
  }
  return err.str();
}

}  // namespace tavolin::test
