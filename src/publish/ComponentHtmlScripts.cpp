// Object HTML of navigation bars, rollover images and JavaScript objects.
// Navigation bars and rollovers call the functions of the rollover script the
// page writer adds ("rollimg.js"); a JavaScript object carries its own script,
// of which only the placeholders are filled here.
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "publish/ComponentHtmlKinds.h"
#include "publish/ComponentHtmlParts.h"
#include "publish/cwNavBar.h"
#include "publish/PublishUtil.h"

namespace tavolin {

namespace {
// Line end written after each element and used to join vertical scroller items.
const QString CRLF = QStringLiteral("\r\n");
QString S(const char* s) { return QString::fromLatin1(s); }

// Keeps the characters an unquoted size attribute can hold.
QString sizeValue(const QString& value) {
  QString out;
  // Digits and signs pass, everything else is dropped: "+2" stays "+2", "12 px" becomes "12".
  for (QChar c : value)
    if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-')) out += c;
  return out;
}

// The pictures of an image scroller, one after the other.
QString scrollerImages(const ComponentWriter& w, const QString& folder) {
  // The four lists are matched by position, so entry i of links, titles and targets goes with
  // entry i of files, even when that file entry is empty.
  const QStringList files = CommaList(w, "files");
  const QStringList links = CommaList(w, "links");
  const QStringList titles = CommaList(w, "titles");
  const QStringList targets = CommaList(w, "targets");
  const int direction = w.AttrInt("direction");
  QStringList items;
  int published = 0;  // index into the collected names, which skip empty entries
  for (int i = 0; i < files.size(); ++i) {
    const QString file = files.at(i);
    // An empty entry still advances i but not published. For "a.gif,,b.gif", b.gif has i = 2 but
    // published index 1, which is its place among the exported names.
    if (file.isEmpty()) continue;
    const QString name = ExtractLastSegment(file);
    const QString src =
        w.Publishing() ? PublishedUrlAt(w, "exportfiles", published, folder, name)
                       : LocalFileUrl(file, true, FileKind::Picture);
    ++published;
    // The download attribute is numbered by i, the position among all entries, not by the
    // published index.
    const QString link =
        w.ResolveLink(EntryAt(links, i), w.Component()->GetAttr(S("dlfilename") + QString::number(i)));
    const QString title = HtmlEscape(EntryAt(titles, i));
    QString item;
    if (!link.isEmpty())
      item += S("<a href=\"") + HtmlEscape(link) + S("\" target=\"") + HtmlEscape(EntryAt(targets, i)) +
              S("\">");
    // Scrolling across (direction 2 or more) spaces pictures sideways; otherwise they are spaced
    // vertically.
    item += S("<img border=\"0\" src=\"") + HtmlEscape(src) + S("\" alt=\"") + title + S("\" title=\"") +
            title + S("\"") + (direction >= 2 ? S(" hspace=\"5\">") : S(" vspace=\"5\">"));
    if (!link.isEmpty()) item += S("</a>");
    // Directions 0 and 1 stack the pictures: each ends with a line break and items are joined with
    // CRLF. Other directions join them with nothing, so they stay on one row.
    if (direction == 0 || direction == 1) item += S("<br>");
    items << item;
  }
  return items.join(direction == 0 || direction == 1 ? CRLF : QString());
}

}  // namespace

// Writes one positioned div per button, each holding a link around an image that swaps to its over
// picture on mouse-over and back on mouse-out. If a mouse-over sound is set, one hidden embed at
// the end serves every button.
QString NavBarHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  const QString id = c->GetId();
  const int count = NavButtonCount(c);
  const bool vertical = w.AttrInt("navstyle") != 0;
  const int bw = w.AttrInt("navwidth"), bh = w.AttrInt("navheight"), space = w.AttrInt("navspace");
  const bool sound = !w.Attr("mouseoversound").isEmpty();
  QString s;
  for (int i = 0; i < count; ++i) {
    const QString n = QString::number(i);
    // Buttons step by size plus spacing along one axis. For example, navwidth 80 and navspace 4
    // put button 2 of a horizontal bar at x = 168.
    const int x = vertical ? 0 : (bw + space) * i;
    const int y = vertical ? (bh + space) * i : 0;
    // The image name is id plus index. MM_swapImage is given the same name, so it finds this
    // button's image.
    const QString name = id + n;
    // The base is a name prefix, not a file: no existence test in preview.
    const QString base = w.Publishing() ? RelativeUrl(w.Attr("exportfilename") + n)
                                        : LocalFileUrl(w.Attr("preview") + n, false);
    // The opening tag from PositionDiv is closed with the quote and bracket added here.
    s += w.PositionDiv(name + S("d"), c->GetLeft() + x, c->GetTop() + y) + S("\">");
    s += S("<a onMouseOut=\"MM_swapImgRestore()\" onMouseOver=\"MM_swapImage('") + JsEscape(name) +
         S("','','") + JsEscape(base + S("a.gif")) + S("',1)");
    // The name passed to jsPlay is id + "sound", which matches the embed written after the loop.
    if (sound) s += S(";jsPlay('") + JsEscape(id + S("sound")) + S("')");
    s += S("\"");
    const QString url = c->GetAttr(S("navurl") + n);
    if (!url.isEmpty()) {
      s += w.AttrIfSet(" href", w.ResolveLink(url, c->GetAttr(S("navdl") + n)));
      s += w.AttrIfSet(" target", c->GetAttr(S("navtarget") + n));
    } else {
      // A button without a URL still gets href="#".
      s += S(" href=\"#\"");
    }
    s += S("><img name=\"") + HtmlEscape(name) + S("\" onLoad=\"MM_preloadImages('") +
         JsEscape(base + S("a.gif")) + S("')\" alt=\"") + w.AttrHtml("alt") + S("\" border=0 src=\"") +
         HtmlEscape(base + S("i.gif")) + S("\"></a></div>") + CRLF;
  }
  if (sound) {
    const QString src = RawSource(w, w.Attr("exportsound"), w.Attr("mouseoversound"), FileKind::Sound);
    s += S("<embed name=\"") + HtmlEscape(id) + S("sound\" src=\"") + HtmlEscape(src) +
         S("\" TYPE=\"application/x-mplayer2\" autostart=\"false\" mastersound hidden=\"true\" "
           "volume=100 width=0 height=0>") +
         CRLF;
  }
  return s;
}

// Writes one picture inside a div, wrapped in a link. Mouse-over swaps it for the second picture
// and optionally plays a sound; the img name is the object id so the swap script can find it.
QString RollImageHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  const QString id = c->GetId();
  const QString picture = RawSource(w, w.Attr("exportfilename"), w.Attr("previewfile"));
  const QString over = RawSource(w, w.Attr("exportfilename2"), w.Attr("preloadpreviewfile"));
  const bool sound = !w.Attr("mouseoversound").isEmpty();
  // Opens the div that is closed by the "</div>" written after the anchor.
  QString s = w.PlainDiv(true, true) + CRLF;
  s += S("<a onMouseOut=\"MM_swapImgRestore()\" onMouseOver=\"MM_swapImage('") + JsEscape(id) + S("','','") +
       JsEscape(over) + S("',1)");
  if (sound) s += S(";jsPlay('") + JsEscape(id + S("sound")) + S("')");
  s += S("\"");
  QString href = w.ResolveLink(w.Attr("linkurl"), w.Attr("dlfilename"));
  // With no resolved link, "#" is used so the anchor still has an href.
  if (href.isEmpty()) href = S("#");
  s += S(" href=\"") + HtmlEscape(href) + S("\"");
  if (!w.Attr("linktitle").isEmpty()) s += S(" title=\"") + w.AttrHtml("linktitle") + S("\"");
  if (!w.Attr("linktype").isEmpty()) s += S(" target=\"") + w.AttrHtml("linktype") + S("\"");
  s += S(">") + CRLF;
  s += S("<img name=\"") + HtmlEscape(id) + S("\" onLoad=\"MM_preloadImages('") + JsEscape(over) +
       S("')\" width=") + NumberText(w, "width") + S(" height=") + NumberText(w, "height") + S(" alt=\"") +
       w.AttrHtml("alt") + S("\" title=\"") + w.AttrHtml("alt") + S("\" border=0 src=\"") +
       HtmlEscape(picture) + S("\">") + CRLF + S("</a></div>") + CRLF;
  if (sound) {
    const QString src = RawSource(w, w.Attr("exportsound"), w.Attr("mouseoversound"), FileKind::Sound);
    s += S("<embed name=\"") + HtmlEscape(id) + S("sound\" src=\"") + HtmlEscape(src) +
         S("\" autostart=\"false\" mastersound hidden=\"true\" volume=100 width=0 height=0></embed>") + CRLF;
  }
  return s;
}

// Fills the stored script according to the jspaser kind (1 to 5), then replaces the text named by
// paramname with param. It returns the script bare, or inside an absolutely positioned div when
// usediv is set.
QString JavaScriptHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  // The script is the user's (or the library's) code: only its placeholders
  // change, and the values put into them are escaped.
  QString script = w.Attr("script");
  QString param = w.Attr("paramdata");
  // Any other jspaser value leaves script and param as stored.
  switch (w.AttrInt("jspaser")) {
    case 1: {
      const QString face = w.Attr("jsfontname").isEmpty() ? QString()
                                                          : S("face=\"") + w.AttrHtml("jsfontname") + S("\"");
      // The size value goes in unquoted, so only the characters that sizeValue keeps are written.
      const QString size = w.Attr("jsfontsize").isEmpty() ? QString() : S("size=") + sizeValue(w.Attr("jsfontsize"));
      const QString color =
          w.Attr("jsfontcolor").isEmpty() ? QString() : S("color=") + ColourValue(w.Attr("jsfontcolor"));
      script.replace(S("%fontname%"), face, Qt::CaseInsensitive);
      script.replace(S("%fontsize%"), size, Qt::CaseInsensitive);
      script.replace(S("%fontcolor%"), color, Qt::CaseInsensitive);
      // The typed text stands inside a script string of the library's script.
      param = JsEscape(param);
      break;
    }
    // The parameter becomes the escaped address of the picture.
    case 2:
      param = HtmlEscape(RawSource(w, w.Attr("exportfilename"), w.Attr("jspreview")));
      break;
    case 3: {
      QStringList colours;
      // Seven colours, color1 to color7, go to FillColourPattern in that order.
      for (int i = 1; i <= 7; ++i) colours << ColourValue(c->GetAttr(S("color") + QString::number(i)));
      script = FillColourPattern(script, colours);
      break;
    }
    case 4: {
      // The value is designed to sit inside a quoted attribute of the script. It ends the src
      // value and adds width and height, so "pic.gif" gives pic.gif" width="120" height="40, and
      // the script's own closing quote completes it.
      param = HtmlEscape(RawSource(w, w.Attr("exportfilename"), w.Attr("jspreview"))) + S("\" width=\"") +
              NumberText(w, "width") + S("\" height=\"") + NumberText(w, "height");
      if (w.AttrInt("highlightmode") != 0) script = w.Attr("script2");
      if (!w.Attr("linkurl").isEmpty()) {
        QString link = S("\"") + HtmlEscape(w.ResolveLink(w.Attr("linkurl"), w.Attr("dlfilename"))) + S("\"");
        if (!w.Attr("linktype").isEmpty()) link += S(" target=\"") + w.AttrHtml("linktype") + S("\"");
        if (!w.Attr("linktitle").isEmpty()) link += S(" title=\"") + w.AttrHtml("linktitle") + S("\"");
        // Only the first "#" in double quotes (three characters) is replaced with the quoted link
        // plus optional target and title.
        const qsizetype at = script.indexOf(S("\"#\""));
        if (at >= 0) script.replace(at, 3, link);
      }
      break;
    }
    case 5: {
      const int direction = w.AttrInt("direction");
      // Directions 1 to 3 select script2 to script4; direction 0 or any other value keeps the main
      // script.
      if (direction >= 1 && direction <= 3) script = c->GetAttr(S("script") + QString::number(direction + 1));
      const QString folder = IncludeTrailingSlash(w.Attr("subfolder"));
      const QString content = scrollerImages(w, folder);
      script.replace(S("#id#"), JsEscape(c->GetId()));
      script.replace(S("#content#"), content);
      script.replace(S("#tdheight#"), NumberText(w, "height"));
      // The scroller is wrapped in its own div, so the usediv wrapping below would add a second
      // one.
      script = w.PlainDiv(true, true) + CRLF + script + S("</div>");
      break;
    }
    default: break;
  }
  const QString paramName = w.Attr("paramname");
  // Every occurrence of the literal paramname text is replaced, case-sensitively. An empty name
  // skips this step, leaving the script as filled above.
  if (!paramName.isEmpty()) script.replace(paramName, param);
  if (w.AttrInt("usediv") == 0) return script;
  // Position comes from the top and left attributes and stacking comes from the object's z-order.
  QString s = S("<div style=\"position:absolute; top:") + NumberText(w, "top") + S("; left:") +
              NumberText(w, "left") + S("; z-index:") + QString::number(c->GetZOrder());
  if (!w.Attr("bgcolor").isEmpty()) s += S("; background-color:") + w.AttrHtml("bgcolor");
  return s + S("\">") + CRLF + script + CRLF + S("</div>");
}

}  // namespace tavolin
