/*
 * Makes the style changes behind the text-box editor's formatting commands and finds list styles.
 * Each Convert function copies one style, changes a single property according to the command code
 * and the toolbar values, then returns the index of an equal existing style or of a newly appended
 * copy, so repeated commands reuse styles. The list functions describe a one-level bullet or
 * decimal list. The decimal one first looks for a matching list already used around the given
 * items.
 */
#include "forms/textbox/TextBoxFormat.h"

#include <algorithm>

#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

namespace {

int findOrAddText(TFontInfos& styles, int base, TFontInfo& style) {
  // Compared on all font properties. A non-standard copy is appended only when nothing matches,
  // and its index is the new last one.
  const int found = styles.FindEqualStyle(base, style, RVAllFontInfoProperties);
  if (found >= 0) return found;
  TFontInfo* added = styles.Add();
  added->Assign(style);
  added->Standard = false;
  return styles.Count() - 1;
}

int findOrAddPara(TParaInfos& styles, int base, TParaInfo& style) {
  const int found = styles.FindEqualStyle(base, style, RVAllParaInfoProperties);
  if (found >= 0) return found;
  TParaInfo* added = styles.Add();
  added->Assign(style);
  added->Standard = false;
  return styles.Count() - 1;
}

void setFlag(TFontStyles& styles, quint8 flag, bool on) {
  if (on) styles |= flag;
  else styles &= TFontStyles(~flag);
}

}  // namespace

int ConvertTextStyle(TRVStyle& sheet, int styleNo, int code, const TTextTools& tools) {
  TFontInfos& styles = sheet.TextStyles();
  // An out-of-range styleNo comes back unchanged, as does an unknown code once the copy matches
  // its own style.
  if (styleNo < 0 || styleNo >= styles.Count()) return styleNo;
  TFontInfo style;
  style.Assign(*styles.Items(styleNo));
  switch (code) {
    case tcBold:
      setFlag(style.Style, fsBold, tools.Bold);
      break;
    case tcItalic:
      setFlag(style.Style, fsItalic, tools.Italic);
      break;
    case tcUnderline:
      // A hyperlink keeps its underline.
      if (tools.Underline) style.Style |= fsUnderline;
      else if (!style.Jump) setFlag(style.Style, fsUnderline, false);
      break;
    case tcFontName:
      style.FontName = tools.FontName;
      break;
    case tcFontSize:
      style.Size = tools.FontSize;
      break;
    case tcColor:
      style.Color = tools.FontColor;
      break;
    case tcHighlight:
      style.BackColor = tools.HighlightColor;
      break;
    case tcMakeLink:
      // A style that is already a link stays as it is. Otherwise NextStyleNo remembers the plain
      // style so tcRemoveLink can restore it: style 3 becomes a link style whose NextStyleNo is 3.
      if (!style.Jump) {
        style.Color = tools.HyperlinkColor;
        style.Style |= fsUnderline;
        style.Jump = true;
        style.NextStyleNo = styleNo;
      }
      break;
    case tcRemoveLink:
      // With a valid NextStyleNo the remembered style is copied whole, so the search finds that
      // style. Without one, the link look is stripped by hand.
      if (style.NextStyleNo < 0 || style.NextStyleNo >= styles.Count()) {
        style.Color = 0;
        setFlag(style.Style, fsUnderline, false);
        style.Jump = false;
        style.NextStyleNo = -1;
      } else {
        const int next = style.NextStyleNo;
        style.Assign(*styles.Items(next));
      }
      break;
    default:
      break;
  }
  return findOrAddText(styles, styleNo, style);
}

int ConvertParaStyle(TRVStyle& sheet, int paraNo, int code, const TParaTools& tools) {
  TParaInfos& styles = sheet.ParaStyles();
  if (paraNo < 0 || paraNo >= styles.Count()) return paraNo;
  TParaInfo style;
  style.Assign(*styles.Items(paraNo));
  switch (code) {
    case pcAlignment:
      // Any Align other than left, right or center gives justify.
      style.Alignment = tools.Align == acLeft     ? rvaLeft
                        : tools.Align == acRight  ? rvaRight
                        : tools.Align == acCenter ? rvaCenter
                                                  : rvaJustify;
      break;
    case pcIndent:
      // Steps of 40 within 0 to 200: an indent of 180 goes to 200 and stays there; 30 de-indents
      // to 0.
      style.LeftIndent = std::min(style.LeftIndent + 40, 200);
      break;
    case pcDeIndent:
      style.LeftIndent = std::max(style.LeftIndent - 40, 0);
      break;
    case pcLineSpacing:
      style.LineSpacing = tools.LineSpacing;
      break;
    default:
      break;
  }
  return findOrAddPara(styles, paraNo, style);
}

int MakeBulletListStyle(TRVStyle& sheet) {
  TRVListInfo list;
  TRVListLevel* level = list.Levels.Add();
  level->ListType = rvlstBullet;
  level->FormatString = QByteArray("\xB7");
  level->Font().Name = QStringLiteral("Symbol");
  level->Font().Size = 11;
  level->FirstIndent = 0;
  level->MarkerIndent = 24;
  level->LeftIndent = 40;
  // The index is the one FindEqualStyle gives the list styles for this one-level bullet
  // description.
  return sheet.ListStyles().FindEqualStyle(list, true);
}

int MakeNumberListStyle(TCustomRVData& doc, int firstItemNo, int lastItemNo) {
  // The document must have a style sheet: it is dereferenced without a check.
  TRVStyle& sheet = *doc.GetRVStyle();
  TRVListInfo list;
  TRVListLevel* level = list.Levels.Add();
  level->ListType = rvlstDecimal;
  level->Font().Name = QStringLiteral("Arial");
  level->Font().Size = 11;
  level->FirstIndent = 0;
  level->FormatString = QByteArray("%0:s.");
  level->MarkerIndent = 16;
  level->LeftIndent = 40;

  const int count = doc.ItemCount();
  if (count > 0) {
    firstItemNo = std::clamp(firstItemNo, 0, count - 1);
    lastItemNo = std::clamp(lastItemNo, 0, count - 1);
    if (firstItemNo > lastItemNo) std::swap(firstItemNo, lastItemNo);
    int first = 0, last = 0;
    doc.ExpandToPara(firstItemNo, lastItemNo, first, last);
    // The item range is clamped, ordered, widened to whole paragraphs, then by one item each side
    // and widened again, so neighbouring paragraphs count too. Items 5–7 in paragraphs spanning
    // 4–8 become 3–9 before the second widening. A marker there with matching properties continues
    // that list; otherwise a new list is appended.
    first = std::max(first - 1, 0);
    last = std::min(last + 1, count - 1);
    doc.ExpandToPara(first, last, first, last);
    const TRVListInfos& lists = sheet.ListStyles();
    for (int i = first; i <= last; ++i) {
      if (!doc.IsParaStart(i) || doc.GetItemStyle(i) != rvsListMarker) continue;
      const int listNo = static_cast<const TRVMarkerItemInfo*>(doc.GetItem(i))->ListNo;
      if (listNo >= 0 && listNo < lists.Count() && lists.Items(listNo)->SameProperties(list, false, true))
        return listNo;
    }
  }
  TRVListInfo* added = sheet.ListStyles().Add();
  added->Assign(list);
  added->Standard = false;
  return sheet.ListStyles().Count() - 1;
}

}  // namespace tavolin
