// HTML of a table: TABLE, TR and TD with their attributes, the cells'
// documents written by the body-only writer.

#include <QDir>

#include <cmath>

#include "richtext/io/CRVDataHTML.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

namespace {

const QByteArray kCRLF("\r\n");

// Zero gives an empty value, so attr leaves the attribute out; a negative value is a percentage,
// so -50 gives "50%" and 300 gives "300". The negation goes through qint64 so the smallest qint32
// still becomes a positive number.
QByteArray lengthText(qint32 v) {
  if (v == 0) return {};
  if (v < 0) return QByteArray::number(-qint64(v)) + "%";
  return QByteArray::number(v);
}

// Nothing is written when the value is empty or equals the default, so a zero length or a default
// such as cellpadding 1 adds no attribute. The value is appended as given, with no quoting added
// here.
void attr(QByteArray& out, const char* name, const QByteArray& value, const QByteArray& def = {}) {
  if (value.isEmpty() || value == def) return;
  out += ' ';
  out += name;
  out += '=';
  out += value;
}

// clNone gives an empty value, so no colour attribute is written for it.
QByteArray quotedColor(TColor c) { return c == clNone ? QByteArray() : HtmlColorString(c, true); }

// A picture of the colour-only style is not shown on screen: none is written.
QByteArray backgroundAttr(const TRVGraphic* picture, int style, const QString& fileName, const TCustomRVData& data,
                          int itemNo, TColor back, TRVItemHTMLContext& ctx) {
  if (!picture || style == rvbsColor) return {};
  QByteArray location;
  // The stored file name is used only when the picture-file-names option is set and a name exists;
  // it is made relative to ctx.Path when a path is given.
  auto relativeStored = [&]() -> QByteArray {
    if (!(ctx.Options & rvhtmlPictureFileNames) || fileName.isEmpty()) return {};
    return (ctx.Path.isEmpty() ? fileName : QDir(ctx.Path).relativeFilePath(fileName)).toUtf8();
  };
  // Worked out before the event, so the handler starts from the stored location.
  location = relativeStored();
  bool doDefault = true;
  if (ctx.Events && ctx.Events->SaveImage) ctx.Events->SaveImage(data, itemNo, ctx.Path, back, location, doDefault);
  // While doDefault stays set, any location the handler wrote is replaced by the stored name. Only
  // when that is empty is the picture itself saved.
  if (doDefault) {
    location = relativeStored();
    if (location.isEmpty()) {
      // A copy, so the caller's context keeps its own background colour; the picture is saved over
      // the colour shown under it.
      TRVItemHTMLContext c = ctx;
      c.BackgroundColor = back;
      location = SaveRVDataImage(*picture, c);
    }
  }
  if (location.isEmpty()) return {};
  // Backslash separators become the forward slashes a URL uses.
  location.replace('\\', '/');
  // Locations come from stored names: escaped so they stay one attribute.
  location.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;").replace('>', "&gt;");
  return " background=\"" + location + "\"";
}

// How a browser should place a background picture to match the screen.
QByteArray backgroundPlacement(int style) {
  // Other styles return nothing and leave the browser's default tiling from the top left.
  if (style == rvbsStretched) return "background-size: 100% 100%; background-repeat: no-repeat;";
  if (style == rvbsCentered) return "background-position: center center; background-repeat: no-repeat;";
  return {};
}

// The two spacings are averaged. An odd sum whose floored half is odd rounds up: 3 and 4 sum to 7,
// half 3, giving 4. 2 and 3 sum to 5, half 2, which stays 2.
int cellSpacing(int v, int h) {
  const int s = v + h;
  int q = int(std::floor(s / 2.0));
  if ((s & 1) && (q & 1)) ++q;
  return q;
}

QByteArray cellBorderStyle(const TRVTableItemInfo& t, const TRVTableCellData& cell) {
  // With neither colour set on the cell, no style is written and the table's cell border settings
  // apply. With one set, the other falls back to the table's.
  if (cell.BorderColor == clNone && cell.BorderLightColor == clNone) return {};
  const TColor dark = cell.BorderColor == clNone ? t.CellBorderColor : cell.BorderColor;
  const TColor light = cell.BorderLightColor == clNone ? t.CellBorderLightColor : cell.BorderLightColor;
  const int W = t.BorderWidth, C = t.CellBorderWidth;
  QByteArray s;
  // The width is left out when both widths are equal and at most 1, or when cells have width 1
  // inside a thicker table border.
  if (!((W == C && W <= 1) || (C == 1 && W > 1))) s += "border-width : " + QByteArray::number(C) + "px; ";
  if (C > 0) {
    // The CSS order of the four colours is top, right, bottom, left.
    auto four = [](TColor a, TColor b, TColor c, TColor d) {
      return "border-color : " + HtmlColorString(a) + " " + HtmlColorString(b) + " " + HtmlColorString(c) + " " +
             HtmlColorString(d) + "; border-style: solid";
    };
    switch (t.CellBorderStyle) {
      case rvtbRaised: s += "border-style: outset"; break;
      case rvtbColor:
        // Skipped when the table border already draws this colour in the single-colour style.
        if (!(t.BorderStyle == rvtbColor && dark == t.BorderColor))
          s += "border-color : " + HtmlColorString(dark) + "; border-style: solid";
        break;
      // Raised: light on the top and left, dark on the bottom and right.
      case rvtbRaisedColor: s += four(light, dark, dark, light); break;
      case rvtbLoweredColor:
        // Lowered is skipped when the table uses the same two colours in a two-colour style.
        if (!(dark == t.BorderColor && light == t.BorderLightColor &&
              (t.BorderStyle == rvtbRaisedColor || t.BorderStyle == rvtbLoweredColor)))
          s += four(dark, light, light, dark);
        break;
      default: break;
    }
  }
  return s;
}

}  // namespace

// The cell's colour, else the table's, else the colour behind the table.
TColor TRVTableItemInfo::GetCellDisplayColor(const TRVTableCellData& cell, TColor background) const {
  if (cell.Color != clNone) return cell.Color;
  if (Color != clNone) return Color;
  return background;
}

void TRVTableItemInfo::SaveToHTML(QByteArray& out, TRVItemHTMLContext& ctx) const {
  const bool css = ctx.UseCSS || (ctx.Options & 0x80);
  QByteArray tag = "<TABLE";
  attr(tag, "width", lengthText(BestWidth));
  attr(tag, "bgcolor", quotedColor(Color));
  // One style attribute: the border width joins the table's style below.
  QList<QByteArray> parts;
  // With CSS, a table without its own border but with cell borders gets border=1, and its style
  // zeroes the table's border width.
  if (css && BorderWidth < 1 && CellBorderWidth != 0) {
    tag += " border=1";
    parts << "border-width : 0px;";
  } else {
    tag += " border=" + QByteArray::number(BorderWidth);
  }
  // Cellpadding 1 and cellspacing 2 are the defaults and are left out.
  attr(tag, "cellpadding", QByteArray::number(CellPadding), "1");
  if (BorderStyle == rvtbColor) {
    attr(tag, "bordercolor", quotedColor(BorderColor));
  } else if (BorderStyle == rvtbRaisedColor || BorderStyle == rvtbLoweredColor) {
    attr(tag, "bordercolorlight", quotedColor(BorderLightColor));
    attr(tag, "bordercolordark", quotedColor(BorderColor));
  }
  const int spacing = cellSpacing(CellVSpacing, CellHSpacing);
  attr(tag, "cellspacing", QByteArray::number(spacing), "2");
  // The colour shown under the table's picture is the table's own or, without one, the surrounding
  // background.
  const TColor tableBack = Color == clNone ? ctx.BackgroundColor : Color;
  QByteArray background;
  if (ctx.RVData)
    background = backgroundAttr(backgroundImage_.get(), BackgroundStyle, QString::fromUtf8(BackgroundImageFileName),
                                *ctx.RVData, ctx.ItemNo, tableBack, ctx);
  tag += background;
  if (css) {
    if (BorderStyle == rvtbLowered) parts << "border-style: inset;";
    if (BorderStyle == rvtbLoweredColor)
      parts << "border-color : " + HtmlColorString(BorderColor) + " " + HtmlColorString(BorderLightColor) + " " +
                   HtmlColorString(BorderLightColor) + " " + HtmlColorString(BorderColor) + "; border-style: solid;";
  }
  // The picture's placement goes in both modes, as the cells' does.
  if (!background.isEmpty() && !backgroundPlacement(BackgroundStyle).isEmpty())
    parts << backgroundPlacement(BackgroundStyle);
  // A negative spacing can only be shown as collapsed borders.
  if (css && spacing < 0) parts << "border-collapse: collapse;";
  // Browsers drop a style attribute wrapped in braces.
  if (!parts.isEmpty()) tag += " style='" + parts.join(' ') + "'";
  out += tag + ">" + kCRLF;
  static const char* const kVAlign[] = {"top", "middle", "bottom"};
  for (int r = 0; r < RowCount(); ++r) {
    const TRVTableRow* row = Rows.GetItem(r);
    QByteArray tr = "<TR";
    // Values outside top to bottom write no valign.
    if (row->VAlign >= rvcTop && row->VAlign <= rvcBottom) attr(tr, "valign", kVAlign[row->VAlign]);
    out += tr + ">" + kCRLF;
    for (int c = 0; c < ColCount(); ++c) {
      const TRVTableCellData* cell = row->Cell(c);
      // A grid position without a cell writes no TD.
      if (!cell) continue;
      const TColor shown = GetCellDisplayColor(*cell, ctx.BackgroundColor);
      QByteArray td = "<TD";
      attr(td, "colspan", QByteArray::number(cell->SpannedColumns), "1");
      attr(td, "rowspan", QByteArray::number(cell->SpannedRows), "1");
      attr(td, "width", lengthText(cell->BestWidth));
      attr(td, "height", lengthText(cell->BestHeight));
      // A cell's bgcolor is written only when it differs from the table's.
      attr(td, "bgcolor", quotedColor(cell->Color), quotedColor(Color));
      if (cell->VAlign >= rvcTop && cell->VAlign <= rvcBottom) attr(td, "valign", kVAlign[cell->VAlign]);
      // A cell's picture is saved with the cell as its data and -1 as the item number.
      if (ctx.RVData)
        td += backgroundAttr(cell->BackgroundImage(), cell->BackgroundStyle, cell->BackgroundImageFileName, *cell, -1,
                             shown, ctx);
      QByteArray style = cellBorderStyle(*this, *cell);
      // cellBorderStyle can end without a semicolon, so a separator is added unless one ends it
      // already.
      if (!style.isEmpty() && !style.endsWith(';') && !(style.size() > 1 && style[style.size() - 2] == ';'))
        style += "; ";
      QByteArray position = backgroundPlacement(cell->BackgroundStyle);
      // Under a stretched or centred table picture, a cell without a placement of its own states
      // plain tiling from the top left.
      if (position.isEmpty() && (BackgroundStyle == rvbsStretched || BackgroundStyle == rvbsCentered))
        position = "background-position: left top; background-repeat: repeat;";
      if (!position.isEmpty()) style += (style.isEmpty() ? QByteArray() : QByteArray(" ")) + position;
      // The hidden sides are turned off only when cell borders are drawn at all.
      if (CellBorderWidth > 0) {
        if (!cell->VisibleBorders.Top) style += "border-top: none; ";
        if (!cell->VisibleBorders.Right) style += "border-right: none; ";
        if (!cell->VisibleBorders.Bottom) style += "border-bottom: none; ";
        if (!cell->VisibleBorders.Left) style += "border-left: none; ";
      }
      if (!style.isEmpty()) td += " style='" + style + "'";
      out += td + ">";
      // An edited cell's content is in its editor, which stays open.
      const TCustomRVData& content = LayoutData(*cell);
      // An empty cell gets a line break in place of a body.
      if (!TRVTableCellData::DocHasContent(content, true)) {
        out += "<BR>";
      } else {
        TRVHTMLSaveParams params;
        params.Path = ctx.Path;
        params.ImagePrefix = ctx.ImagePrefix;
        // Each cell writes its body only: the head-only and end-only flags are cleared.
        params.Options = (ctx.Options | rvhtmlBodyOnly) & ~(rvhtmlHeadOnly | rvhtmlEndOnly);
        // The cell's shown colour is the background its pictures are saved over.
        params.Color = shown;
        // The picture counter starts from the caller's and is written back at the end, so later
        // cells and the rest of the document go on numbering after this cell's pictures.
        params.ImageSaveNo = ctx.ImageSaveNo ? *ctx.ImageSaveNo : 0;
        params.SavedImages = ctx.Bullets;
        if (ctx.Events) params.Events = *ctx.Events;
        QByteArray body;
        SaveHTMLBodyToStream(content, body, params);
        if (ctx.ImageSaveNo) *ctx.ImageSaveNo = params.ImageSaveNo;
        out += body;
      }
      out += "</TD>" + kCRLF;
    }
    out += "</TR>" + kCRLF;
  }
  out += "</TABLE>" + kCRLF;
}

}  // namespace tavolin
