// Object HTML of forms and their fields, payment buttons and photo galleries.
// A form writes only its start tag: the page writer follows it with its
// fields and the end tag.
#include <cmath>

#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "publish/ComponentHtmlKinds.h"
#include "publish/ComponentHtmlParts.h"
#include "publish/PublishUtil.h"
#include "publish/gwGraphic.h"

namespace tavolin {

namespace {
const QString CRLF = QStringLiteral("\r\n");
QString S(const char* s) { return QString::fromLatin1(s); }

// 1 is submit and 2 is reset; any other value gives a plain button.
QString buttonTypeWord(int v) {
  switch (v) {
    case 1: return S("submit");
    case 2: return S("reset");
    default: return S("button");
  }
}

// 1 is password and 2 is file; any other value gives a text field.
QString textTypeWord(int v) {
  switch (v) {
    case 1: return S("password");
    case 2: return S("file");
    default: return S("text");
  }
}

// The value attribute with its leading space, or nothing when formvalue is empty.
QString valuePart(const ComponentWriter& w) {
  return w.Attr("formvalue").isEmpty() ? QString() : S(" value=\"") + w.AttrHtml("formvalue") + S("\"");
}

// The value is escaped and the name is written as given; the field ends its line with CR LF.
QString hiddenField(const QString& name, const QString& value) {
  return S("<input type=\"hidden\" name=\"") + name + S("\" value=\"") + HtmlEscape(value) + S("\">") + CRLF;
}

// A gallery size entry: a whole number above zero, else none.
bool sizeEntry(const QStringList& list, int i, int* value) {
  // Text that is no whole number, or is zero or negative, gives false and leaves *value as it was.
  // Example: " 80 " gives 80.
  bool ok = false;
  const int v = EntryAt(list, i).trimmed().toInt(&ok);
  if (!ok || v <= 0) return false;
  *value = v;
  return true;
}

QString galleryLayout(const ComponentWriter& w, bool design) {
  // In design, pictures are local files and have no links; publishing applies only outside design.
  const bool publishing = !design && w.Publishing();
  const int space = w.AttrInt("space"), p = w.AttrInt("padding");
  const int tw = w.AttrInt("thumbwidth"), th = w.AttrInt("thumbheight");
  const bool shadow = w.AttrInt("shadow") == 1;
  const int sh = shadow ? 6 : 0;
  const int b = w.AttrInt("border") == 1 ? w.AttrInt("borderwidth") : 0;
  // Every item's cell holds padding and border on both sides, the thumbnail box and 6 px of
  // shadow. Example: p 4, a thumbnail 100 wide, border 1 and a shadow give 8 + 100 + 2 + 6 = 116.
  const int iw = 2 * p + tw + 2 * b + sh, ih = 2 * p + th + 2 * b + sh;
  const QString folder = w.Attr("subfolder");
  QString shadowPicture;
  if (shadow) {
    const QString published = w.Attr("exportshadow");
    // When publishing, the exported shadow's name is used, else shadow.png in the gallery's
    // folder; preview and design use the data folder's copy.
    shadowPicture = publishing ? RelativeUrl(published.isEmpty() ? folder + S("shadow.png") : published)
                               : LocalFileUrl(ComponentDataFolder() + S("shadow.png"), true);
  }
  const bool thumbs = w.AttrInt("thumb") != 0;
  const QString prefix = w.Attr("prefix");
  const bool maintain = w.AttrInt("maintain") == 1;
  const bool framed = w.AttrInt("border") != 0;
  QString frameColour = ColourValue(w.Attr("bordercolor"));
  if (frameColour.isEmpty()) frameColour = S("#C0C0C0");
  QString target;
  // 0 opens pictures in a new window, 1 in the same one and 3 in the named frame. Other values
  // leave target empty, which later selects a pop-up window.
  switch (w.AttrInt("imgtarget")) {
    case 0: target = S("_blank"); break;
    case 1: target = S("_self"); break;
    case 3: target = w.Attr("targetframe"); break;
    default: break;  // a pop-up window
  }
  const bool titles = w.AttrInt("title") == 1;
  QString titleStart, titleEnd;
  if (titles) {
    QString colour = ColourValue(w.Attr("titlecolor"));
    if (colour.isEmpty()) colour = S("black");
    const int style = w.AttrInt("titlestyle");
    // Margins are 0 on top and space at the sides and bottom. The title is clipped to the cell's
    // width, and its size is multiplied by 4/3 to give pixels. Example: titlesize 9 gives 12px.
    titleStart = QStringLiteral("<div style=\"margin:%1px %2px %3px;").arg(0).arg(space).arg(space) +
                 S("white-space:nowrap;overflow:hidden;width:") + QString::number(iw) +
                 S("px;text-align:center;font:") +
                 QString::number(std::lround(4.0 * w.AttrInt("titlesize") / 3.0)) + S("px ") +
                 w.AttrHtml("titlefont") + S(";color:") + colour + S("\">");
    // Style bits: 1 is bold, 2 italic, 4 underline.
    if (style & 1) titleStart += S("<B>");
    if (style & 2) titleStart += S("<I>");
    if (style & 4) titleStart += S("<U>");
    // Closed innermost first, so the tags nest.
    if (style & 4) titleEnd += S("</U>");
    if (style & 2) titleEnd += S("</I>");
    if (style & 1) titleEnd += S("</B>");
    titleEnd += S("</div>");
  }

  const QStringList files = CommaList(w, "files");
  const QStringList widths = CommaList(w, "imgwidths");
  const QStringList heights = CommaList(w, "imgheights");
  const QStringList titleList = CommaList(w, "titles");
  QString s;
  int published = -1;  // the collected names skip empty entries
  for (int i = 0; i < files.size(); ++i) {
    const QString file = files.at(i);
    if (file.isEmpty()) continue;
    // Counted before the size check, so an item that is left out still keeps the later ones on
    // their own exported names. Those names are indexed without empty entries, while sizes and
    // titles follow i.
    ++published;
    int nw = 0, nh = 0;
    // An entry without a usable size is left out; the rest of the gallery stays.
    if (!sizeEntry(widths, i, &nw) || !sizeEntry(heights, i, &nh)) continue;
    const QString name = ExtractLastSegment(file);
    QString src, link;
    if (design) {
      src = LocalFileUrl(file, true, FileKind::Picture);
    } else if (publishing) {
      link = PublishedUrlAt(w, "exportfiles", published, folder, name);
      // With thumbnails, the small picture is shown and the full one linked; without them, both
      // are the full picture.
      src = thumbs ? PublishedUrlAt(w, "exportthumbs", published, folder, GalleryThumbName(prefix, name)) : link;
    } else {
      // A small picture that could not be made (a drawing past its budget):
      // the picture itself stands in, as on the published page.
      const QString thumb = GalleryThumbPath(prefix, file, tw, th, maintain);
      src = LocalFileUrl(thumbs && IsRegularFile(thumb) ? thumb : file, true, FileKind::Picture);
      link = LocalFileUrl(file, true, FileKind::Picture);
    }
    int dw = nw, dh = nh;
    // Only a picture larger than the thumbnail box in either direction is shrunk: kept in
    // proportion by ScaleToFit, or else set to the box exactly. A smaller picture keeps its size.
    if (tw < nw || th < nh) {
      if (maintain)
        ScaleToFit(nw, nh, tw, th, &dw, &dh);
      else
        dw = tw, dh = th;
    }
    // A floated item holds a fixed cell of iw by ih, so every item takes the same room whatever
    // its picture.
    s += S("<div class=\"item\" style=\"float:left\">") +
         QStringLiteral("<div style=\"margin:%1px %2px 0px;width:%3px;height:%4px\">")
             .arg(space)
             .arg(space)
             .arg(iw)
             .arg(ih);
    const int ow = 2 * p + dw + 2 * b + sh, oh = 2 * p + dh + 2 * b + sh;
    // The picture's box is centred in the cell by halving the leftover space, rounded down.
    // Example: a cell of 116 and a box of 96 give left:10px.
    s += S("<div style=\"position:relative;left:") + QString::number((iw - ow) / 2) + S("px;top:") +
         QString::number((ih - oh) / 2) + S("px;width:") + QString::number(ow) + S("px;height:") +
         QString::number(oh) + S("px;");
    // The shadow picture sits at the box's bottom right; the sh pixels added to the box leave room
    // for it.
    if (shadow) s += S("background:url('") + HtmlEscape(shadowPicture) + S("') no-repeat right bottom;");
    s += S("\">");
    // The picture is offset by the padding inside its box.
    QString picture = S("<img border=0 width=") + QString::number(dw) + S(" height=") + QString::number(dh) +
                      S(" src=\"") + HtmlEscape(src) + S("\" style=\"position:relative;left:") +
                      QString::number(p) + S("px;top:") + QString::number(p) + S("px\" />");
    if (!design) {
      // A named target makes a plain link. With no target, a pop-up opens sized to the picture's
      // own width and height, and return false keeps the browser from following "#".
      if (!target.isEmpty())
        picture = S("<a href=\"") + HtmlEscape(link) + S("\" target=\"") + HtmlEscape(target) + S("\">") +
                  picture + S("</a>");
      else
        picture = S("<a href=\"#\" onclick=\"window.open('") + JsEscape(link) +
                  S("', 'Gallery','toolbar=0,menubar=0,location=0,status=0,scrollbars=0,width=") +
                  QString::number(nw) + S(",height=") + QString::number(nh) + S("');return false;\">") +
                  picture + S("</a>");
    }
    if (framed) {
      const auto box = [&](int bw, int bh) {
        return S("<div style=\"position:relative;width:") + QString::number(bw) + S("px;height:") +
               QString::number(bh) + S("px;border:") + QString::number(b) + S("px solid ") + frameColour +
               S("\">");
      };
      // As in BorderedDiv, IE reads the frame's size with its border counted in, and other
      // browsers without it. Example: p 4, a picture 80 wide and border 1 give 90 for IE and 88
      // elsewhere.
      picture = S("<!--[if IE]>") + box(2 * p + dw + 2 * b, 2 * p + dh + 2 * b) + S("<![endif]-->") + CRLF +
                S("<!--[if !IE]>-->") + box(2 * p + dw, 2 * p + dh) + S("<!--<![endif]-->") + picture +
                S("</div>");
    }
    s += picture + S("</div></div>");
    // Titles follow the full list's index, so an entry with an empty file keeps its title's place.
    if (titles) s += titleStart + HtmlEscape(EntryAt(titleList, i)) + titleEnd;
    s += S("</div>") + CRLF;
  }
  return s;
}

}  // namespace

QString FormHtml(const ComponentWriter& w) {
  const QString name = w.AttrHtml("formname");
  // Position and size come from NumberText, and the z-index from the component's order.
  const QString left = NumberText(w, "left"), top = NumberText(w, "top");
  const QString width = NumberText(w, "width"), height = NumberText(w, "height");
  const QString z = QString::number(w.Component()->GetZOrder());
  // The positioned, unsized wrapper for checkboxes, radio buttons, image buttons and unknown
  // fields; the other fields place themselves.
  const QString box = w.PositionDiv(w.Component()->GetId()) + S("\">");
  switch (w.AttrInt("formtype")) {
    case ffForm:
      // Only the start tag; target, method, action and enctype each appear only when set.
      return S("<form name=\"") + name + S("\"") + w.AttrIfSet(" target", w.Attr("formtarget")) +
             w.AttrIfSet(" method", w.Attr("method")) + w.AttrIfSet(" action", w.Attr("action")) +
             w.AttrIfSet(" enctype", w.Attr("enctype")) + S(" style=\"margin:0px\">");
    case ffButton:
      return S("<input name=\"") + name + S("\" type=\"") + buttonTypeWord(w.AttrInt("buttontype")) + S("\"") +
             valuePart(w) + S(" style=\"position:absolute;left:") + left + S("px;top:") + top + S("px;z-index:") +
             z + S("\">");
    case ffText: {
      QString s = S("<input name=\"") + name + S("\"") + valuePart(w) + S(" type=\"") +
                  textTypeWord(w.AttrInt("inputtype")) + S("\"");
      // maxlength is written only when it is not 0.
      if (w.AttrInt("maxlength") != 0) s += S(" maxlength=") + NumberText(w, "maxlength");
      return s + S(" style=\"position:absolute;width:") + width + S("px;left:") + left + S("px;top:") + top +
             S("px;z-index:") + z + S("\">");
    }
    case ffTextArea:
      return S("<textarea name=\"") + name + S("\" style=\"position:absolute;left:") + left + S("px;top:") + top +
             S("px;width:") + width + S("px;height:") + height + S("px;z-index:") + z + S("\">") +
             w.AttrHtml("formvalue") + S("</textarea>");
    case ffCheckBox:
      return box + S("<input type=\"checkbox\" name=\"") + name + S("\"") + valuePart(w) +
             (w.AttrInt("checked") > 0 ? S(" checked") : QString()) + S("></div>");
    case ffRadio:
      return box + S("<input type=\"radio\" name=\"") + name + S("\"") + valuePart(w) +
             (w.AttrInt("radiostate") > 0 ? S(" checked") : QString()) + S("></div>");
    case ffImage:
      return box + S("<input type=\"image\" name=\"") + name + S("\" width=\"") + width + S("\" height=\"") +
             height + S("\" src=\"") + w.Source("exportfilename", "previewfile") + S("\"></div>");
    case ffHidden:
      return S("<input type=\"hidden\" name=\"") + name + S("\"") + valuePart(w) + S(">");
    case ffSelect: {
      QString s = S("<select name=\"") + name + S("\"");
      // size is written only above 1, where the field shows a list rather than a drop-down.
      if (w.AttrInt("selsize") > 1) s += S(" size=\"") + NumberText(w, "selsize") + S("\"");
      if (w.AttrInt("multiple") > 0) s += S(" multiple");
      s += S(" style=\"position:absolute;left:") + left + S("px;top:") + top + S("px;width:") + width +
           S("px;z-index:") + z + S("\">") + CRLF;
      // Example: the lines a=1, b=2 and a=3 give three options, the third with value 1. Each line
      // scans all lines, so the work grows with the square of their number.
      const auto lines = NameValueLines(w.Attr("options"));
      for (const auto& line : lines) {
        // A name listed twice shows the value of its first line.
        QString value = line.second;
        for (const auto& first : lines)
          if (first.first == line.first) {
            value = first.second;
            break;
          }
        s += S("<option value=\"") + HtmlEscape(value) + S("\">") + HtmlEscape(line.first) + S("</option>") + CRLF;
      }
      return s + S("</select>");
    }
    default:
      // An unknown field keeps its place; its box is closed so the page stays whole.
      return box + S("</div>");
  }
}

QString PaypalHtml(const ComponentWriter& w) {
  // pptype 1 adds an item to a cart, 2 shows the cart and 3 writes no amount, shipping or tax. cmd
  // is _cart for 1 and 2 and _xclick otherwise.
  const int type = w.AttrInt("pptype");
  QString s = w.PlainDiv(true, true) + CRLF + S("<form target=\"PayPal\" method=\"POST\" action=\"") +
              S(PaymentOrderAddress) + S("\">") + CRLF;
  // optional writes a hidden field only when its value is set.
  const auto optional = [&](const char* name, const QString& value) {
    if (!value.isEmpty()) s += hiddenField(S(name), value);
  };
  s += hiddenField(S("cmd"), type == 1 || type == 2 ? S("_cart") : S("_xclick"));
  s += hiddenField(S("business"), w.Attr("business"));
  if (type == 2) {
    s += hiddenField(S("display"), S("1"));
  } else {
    if (type == 1) s += hiddenField(S("add"), S("1"));
    s += hiddenField(S("item_name"), w.Attr("item_name"));
    optional("item_number", w.Attr("item_number"));
    optional("currency_code", w.Attr("currency_code"));
    if (type != 3) {
      s += hiddenField(S("amount"), w.Attr("amount"));
      optional("shipping", w.Attr("shipping"));
      optional("tax", w.Attr("tax"));
    }
    optional("return", w.ResolveLink(w.Attr("return"), QString()));
    optional("cancel_return", w.ResolveLink(w.Attr("cancel_return"), QString()));
    // no_note 1 writes that field and leaves out cn; any other value writes cn when it is set.
    if (w.AttrInt("no_note") == 1)
      s += hiddenField(S("no_note"), w.Attr("no_note"));
    else
      optional("cn", w.Attr("cn"));
    if (w.AttrInt("undefined_quantity") == 1) s += hiddenField(S("undefined_quantity"), w.Attr("undefined_quantity"));
    if (w.AttrInt("no_shipping") == 1) s += hiddenField(S("no_shipping"), w.Attr("no_shipping"));
  }
  QString picture;
  // imagetype 0 uses the object's own picture through RawSource, and 1 a stock button named by the
  // image's file name under the base address. Any other value uses the image attribute as written.
  // The picture is escaped in every case.
  switch (w.AttrInt("imagetype")) {
    case 0: picture = RawSource(w, w.Attr("exportfilename"), w.Attr("image")); break;
    case 1: picture = S(PaymentButtonImageBase) + RelativeUrl(ExtractLastSegment(w.Attr("image"))); break;
    default: picture = w.Attr("image"); break;
  }
  return s + S("<input type=\"image\" name=\"submit\" src=\"") + HtmlEscape(picture) + S("\" alt=\"\">") + CRLF +
         S("</form></div>") + CRLF;
}

QString GalleryHtml(const ComponentWriter& w) {
  // The gallery items sit inside a plain box with its background.
  return w.PlainDiv(true, true) + CRLF + galleryLayout(w, false) + S("</div>") + CRLF;
}

QString GalleryDesignHtml(TXMLWebComponent* component) {
  // In the design view there is no container: the writer is not publishing, and the layout is told
  // it is drawing for design.
  if (!component || !component->HasNode()) return QString();
  return galleryLayout(ComponentWriter(component, false), true);
}

}  // namespace tavolin
