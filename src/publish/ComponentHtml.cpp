#include "publish/ComponentHtml.h"

#include <QFileInfo>

#include <charconv>
#include <climits>

#include "model/SiteReferences.h"
#include "model/dwResource.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "publish/ComponentHtmlParts.h"
#include "publish/MetafilePictures.h"
#include "publish/PageNameUses.h"
#include "publish/PublishUtil.h"
#include "platform/FileUtil.h"

namespace tavolin {

namespace {
// Every fragment ends its lines with CR LF.
const QString CRLF = QStringLiteral("\r\n");
QString S(const char* s) { return QString::fromLatin1(s); }
}  // namespace

// Only the pointer is kept, so the component must outlive the writer; every member but Site()
// reads through it without a null check.
ComponentWriter::ComponentWriter(TXMLWebComponent* component, bool publishing)
    : c_(component), publishing_(publishing) {}

// The component's own site, else the global CurrentSite when there is no component or it has no
// site; the result can still be null, so callers test it.
TXMLWebSite* ComponentWriter::Site() const {
  TXMLWebSite* site = c_ ? c_->GetSite() : nullptr;
  return site ? site : CurrentSite;
}

QString ComponentWriter::Attr(const char* name) const { return c_->GetAttr(QLatin1StringView(name)); }
int ComponentWriter::AttrInt(const char* name) const { return c_->GetAttrInt(QLatin1StringView(name)); }
QString ComponentWriter::AttrHtml(const char* name) const { return HtmlEscape(Attr(name)); }

namespace {

// Formats through std::to_chars into a stack buffer, with no temporary QString; 16 chars hold any
// int, INT_MIN's 11 included. Example: -42 appends "-42".
void appendInt(QString& s, int v) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(QLatin1StringView(buf, r.ptr - buf));
}

// What a container does with content past its edges.
enum class Overflow { Shown, Clipped, Scrolled };

// The start tag of an absolutely placed container, left open after the
// z-index (pages are many such tags: built by appending).
QString placedDiv(const QString& id, int left, int top, int width, int height, int z, Overflow overflow) {
  // Example: ("a", 10, 20, 100, 50, 3, Clipped) gives <div id="a" style="position:absolute;
  // overflow:hidden; left:10px; top:20px; width:100px; height:50px; z-index:3 with no closing
  // quote, so callers may add more style and then end the attribute and tag with "> themselves.
  // The reserve covers the fixed text and usual numbers so the appends seldom reallocate.
  QString s;
  s.reserve(112 + id.size());
  s += QLatin1String("<div id=\"");
  s += HtmlEscape(id);
  s += QLatin1String(overflow == Overflow::Clipped    ? "\" style=\"position:absolute; overflow:hidden; left:"
                     : overflow == Overflow::Scrolled ? "\" style=\"position:absolute; overflow:auto; left:"
                                                      : "\" style=\"position:absolute; left:");
  appendInt(s, left);
  s += QLatin1String("px; top:");
  appendInt(s, top);
  // INT_MIN as width means no size: width and height are both left out and the box takes its
  // content's size, as PositionDiv asks.
  if (width != INT_MIN) {
    s += QLatin1String("px; width:");
    appendInt(s, width);
    s += QLatin1String("px; height:");
    appendInt(s, height);
  }
  s += QLatin1String("px; z-index:");
  appendInt(s, z);
  return s;
}

// A text or table box whose lines the page let the reader scroll to (an
// imported block of code wider than its box) scrolls them in the export too.
bool scrollsItsText(const TXMLWebComponent* c) {
  // Only the low 7 bits of the type hold the kind; the same mask is used wherever the kind is
  // read.
  const int kind = c->GetType() & 0x7F;
  return (kind == ckText || kind == ckTable) && c->GetAttrInt(QStringLiteral("scrolls")) != 0;
}

}  // namespace

// withBackground adds bgcolor only when it is set; closed=false leaves the style attribute open so
// the caller can add to it, and the caller must then write the closing "> itself.
QString ComponentWriter::PlainDiv(bool withBackground, bool closed) const {
  QString s = placedDiv(c_->GetId(), c_->GetLeft(), c_->GetTop(), c_->GetWidth(), c_->GetHeight(), c_->GetZOrder(),
                        scrollsItsText(c_) ? Overflow::Scrolled : Overflow::Clipped);
  if (withBackground) {
    const QString bg = Attr("bgcolor");
    if (!bg.isEmpty()) s += QLatin1String("; background-color:") + HtmlEscape(bg);
  }
  if (closed) s += QLatin1String("\">");
  return s;
}

QString ComponentWriter::BorderStyleName() const {
  return BorderStyleCss(AttrInt("borderstyle"));
}

QString ComponentWriter::BorderedDiv() const {
  // Without a border style no size correction is needed: one clipped box with its background.
  if (AttrInt("borderstyle") == 0) return PlainDiv(true, true);
  const QString border = QStringLiteral("; border:") + AttrHtml("bordercolor") + S(" ") +
                         AttrHtml("borderwidth") + S("px ") + BorderStyleName();
  const QString bg = Attr("bgcolor").isEmpty()
                         ? QString()
                         : QStringLiteral("; background-color:") + AttrHtml("bgcolor");
  const QString id = c_->GetId();
  const int left = c_->GetLeft(), top = c_->GetTop(), z = c_->GetZOrder();
  const Overflow overflow = scrollsItsText(c_) ? Overflow::Scrolled : Overflow::Clipped;
  const auto tag = [&](int w, int h) { return placedDiv(id, left, top, w, h, z, overflow) + border + bg + S("\">"); };
  const int bw = AttrInt("borderwidth");
  const int width = c_->GetWidth(), height = c_->GetHeight();
  // Two start tags, of which a browser reads one: Internet Explorer's conditional comment gets the
  // full size, others get the size less both borders, so there the box with its border still
  // measures the object. Example: 100 wide with a 3 px border gives 100 for IE and 94 elsewhere.
  // Each browser sees one open div, which the caller's single </div> closes.
  return S("<!--[if IE]>") + tag(width, height) + S("<![endif]-->") + CRLF +
         S("<!--[if !IE]>-->") + tag(width - 2 * bw, height - 2 * bw) + S("<!--<![endif]-->") + CRLF;
}

QString ComponentWriter::PositionDiv(const QString& id) const {
  return PositionDiv(id, c_->GetLeft(), c_->GetTop());
}

// No size and visible overflow; the tag is left open after the z-index for the caller to close.
QString ComponentWriter::PositionDiv(const QString& id, int left, int top) const {
  return placedDiv(id, left, top, INT_MIN, INT_MIN, c_->GetZOrder(), Overflow::Shown);
}

QString ComponentWriter::ResolveLink(const QString& link, const QString& downloadName) const {
  static const QString pagePrefix = QStringLiteral("page://");
  static const QString dlPrefix = QStringLiteral("download://");
  if (link.startsWith(pagePrefix)) {
    const QString rest = link.mid(pagePrefix.size());
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    const QString id = hash < 0 ? rest : rest.left(hash);
    PageNameUses::Note(id);
    TXMLWebSite* site = Site();
    const QString file = site ? site->GetPageFileName(id) : QStringLiteral("#");
    return hash < 0 ? file : file + rest.mid(hash);
  }
  if (link.startsWith(dlPrefix)) {
    if (publishing_) return RelativeUrl(downloadName);
    return LocalFileUrl(link.mid(dlPrefix.size()), true);
  }
  return link;
}

// With no linkurl the fragment is returned unwrapped. Otherwise the link is resolved like any
// other reference and escaped, and it gets title, target and class only when they are set.
QString ComponentWriter::WrapLink(const QString& fragment) const {
  const QString url = Attr("linkurl");
  if (url.isEmpty()) return fragment;
  QString s = S("<a href=\"") + HtmlEscape(ResolveLink(url, Attr("dlfilename"))) + S("\"");
  if (!Attr("linktitle").isEmpty()) s += S(" title=\"") + AttrHtml("linktitle") + S("\"");
  if (!Attr("linktype").isEmpty()) s += S(" target=\"") + AttrHtml("linktype") + S("\"");
  // The class name as the style block writes it, so a style whose stored
  // name is no identifier still dresses its links.
  const QString cls = CssClassName(Attr("linkstyle"));
  if (!cls.isEmpty()) s += S(" class=\"") + HtmlEscape(cls) + S("\"");
  return s + S(">") + fragment + S("</a>");
}

// The local path a "images:///" or "download://" reference names: the rest as
// written, or with a leading "/" when only that exists.
static QString referencedPath(const QString& rest) {
  // When neither form names an existing file, the first is returned unchanged.
  const QString p = NormalizeLocalPath(rest);
  if (IsRegularFile(p)) return p;
  if (!rest.startsWith(QLatin1Char('/')) && !rest.startsWith(QLatin1Char('\\'))) {
    const QString rooted = NormalizeLocalPath(QLatin1Char('/') + rest);
    if (IsRegularFile(rooted)) return rooted;
  }
  return p;
}

// Replaces every quote + prefix + path (up to the closing quote) by quote +
// file URL of the path.
static void previewReferences(QString& text, const QString& prefix, QChar quote,
                              const QString& keepPrefixWhenMissing) {
  const QString open = QString(quote) + prefix;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(open, from);
    if (at < 0) break;
    const qsizetype start = at + open.size();
    const qsizetype end = text.indexOf(quote, start);
    // An opening without a closing quote ends the scan, and the rest of the text stays as it is.
    if (end < 0) break;
    const QString rest = text.mid(start, end - start);
    QString path = referencedPath(rest);
    // A metafile is shown as the PNG it draws.
    if (prefix.startsWith(QLatin1String("images:"))) {
      const QString png = MetafileAsPng(path);
      if (!png.isEmpty()) path = png;
    }
    QString url = LocalFileUrl(path, true);
    if (IsRefusedReference(rest))
      url = QStringLiteral("about:blank");
    else if (url == path)
      url = keepPrefixWhenMissing + rest;  // missing file: as the plain rule does
    text.replace(start - prefix.size(), prefix.size() + rest.size(), url);
    // The search resumes after the inserted URL, so a URL that itself holds the prefix is not
    // rewritten again.
    from = start - prefix.size() + url.size();
  }
}

// Replaces every quote + prefix + path (up to the closing quote) by quote +
// with: a reference of the text that no list of the object names.
static void dropReferences(QString& text, const QString& prefix, QChar quote, const QString& with) {
  const QString open = QString(quote) + prefix;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(open, from);
    if (at < 0) break;
    const qsizetype start = at + 1;
    // The end is looked for past the prefix, so the opening quote is not taken for the closing
    // one.
    const qsizetype end = text.indexOf(quote, at + open.size());
    if (end < 0) break;
    text.replace(start, end - start, with);
    // The +1 steps over the closing quote.
    from = start + with.size() + 1;
  }
}

// Where the next quote + "page://" (the scheme in any case) starts at or
// after from; -1 when none. Looks for the "://" first, which has no case.
static qsizetype indexOfQuotedPage(QStringView text, qsizetype from) {
  const QChar* d = text.data();
  const qsizetype n = text.size();
  for (qsizetype at = from + 5; at + 2 < n; ++at) {
    if (d[at] != QLatin1Char(':') || d[at + 1] != QLatin1Char('/') || d[at + 2] != QLatin1Char('/')) continue;
    const qsizetype start = at - 5;
    if (d[start] == QLatin1Char('"') && text.mid(start + 1, 4).compare(QLatin1String("page"), Qt::CaseInsensitive) == 0)
      return start;
  }
  return -1;
}

// Works on a copy, in a fixed order: links to known pages first, then dead page links, then files.
QString ComponentWriter::RewriteTextLinks(const QString& html) const {
  QString text = html;
  TXMLWebSite* site = Site();
  // The quick scan spares the loop over all pages when the text has no page link at all.
  if (site && indexOfQuotedPage(text, 0) >= 0) {
    for (int i = 0; i < site->GetPageCount(); ++i) {
      TXMLWebPage* p = site->GetPageAt(i);
      if (!p) continue;
      const QString id = p->GetId();
      if (id.isEmpty()) continue;
      // A page is noted as used only when at least one of its references was replaced.
      if (ReplaceWholeId(text, QStringLiteral("page://"), id, p->GetFileName()) > 0) PageNameUses::Note(id);
    }
  }
  // Links to pages that are gone.
  for (;;) {
    const qsizetype at = indexOfQuotedPage(text, 0);
    if (at < 0) break;
    const qsizetype end = text.indexOf(QLatin1Char('"'), at + 1);
    if (end < 0) break;
    // The dead address goes wherever it is written whole, quoted or not; a
    // longer address (another id, a bookmark) is left for its own turn.
    const QString dead = text.mid(at + 1, end - at - 1);
    // A page removed since: the page's HTML changed with it.
    const QString deadId = dead.mid(7);
    PageNameUses::Note(deadId.left(deadId.indexOf(QLatin1Char('#'))));
    for (qsizetype from = 0;;) {
      const qsizetype hit = text.indexOf(dead, from, Qt::CaseInsensitive);
      if (hit < 0) break;
      const qsizetype after = hit + dead.size();
      const QChar next = after < text.size() ? text.at(after) : QChar();
      if (next.isLetterOrNumber() || next == QLatin1Char('_') || next == QLatin1Char('-') ||
          next == QLatin1Char('.') || next == QLatin1Char('#') || next == QLatin1Char('/')) {
        from = after;
        continue;
      }
      text.replace(hit, dead.size(), QStringLiteral("#"));
      // Resuming one past the "#" keeps it from being matched again.
      from = hit + 1;
    }
  }
  if (publishing_) {
    const int dlCount = AttrInt("dlcount");
    // Each listed download is matched both as written and HTML-escaped, since the text may hold
    // either form.
    for (int i = 0; i < dlCount; ++i) {
      const QString src = c_->GetAttr(QStringLiteral("dlsrc") + QString::number(i));
      if (src.isEmpty()) continue;
      const QString to = HtmlEscape(RelativeUrl(c_->GetAttr(QStringLiteral("dllink") + QString::number(i))));
      ReplaceWholeReferences(text, QStringLiteral("download://") + src, to);
      ReplaceWholeReferences(text, QStringLiteral("download://") + HtmlEscape(src), to);
    }
    const int imgCount = AttrInt("imgcount");
    for (int i = 0; i < imgCount; ++i) {
      QString src = c_->GetAttr(QStringLiteral("imgsource") + QString::number(i));
      if (src.isEmpty()) continue;
      // The image source is matched with forward slashes.
      src.replace(QLatin1Char('\\'), QLatin1Char('/'));
      const QString to = HtmlEscape(RelativeUrl(c_->GetAttr(QStringLiteral("imgsrc") + QString::number(i))));
      ReplaceWholeReferences(text, QStringLiteral("images:///") + src, to);
      ReplaceWholeReferences(text, QStringLiteral("images:///") + HtmlEscape(src), to);
    }
    // Whatever is left would name a path of this computer on the web.
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
      if (!text.contains(QLatin1String("://"))) break;
      // Unlisted downloads become "#" and unlisted pictures about:blank, in both kinds of quote.
      dropReferences(text, QStringLiteral("download://"), quote, QStringLiteral("#"));
      dropReferences(text, QStringLiteral("images:///"), quote, QStringLiteral("about:blank"));
    }
  } else {
    previewReferences(text, QStringLiteral("download://"), QLatin1Char('"'), QString());
    previewReferences(text, QStringLiteral("images:///"), QLatin1Char('"'), QStringLiteral("file:///"));
    previewReferences(text, QStringLiteral("images:///"), QLatin1Char('\''), QStringLiteral("file:///"));
  }
  return text;
}

// Callers pass the name with its leading space; an empty value writes nothing at all, the name
// included.
QString ComponentWriter::AttrIfSet(const char* name, const QString& value) const {
  if (value.isEmpty()) return QString();
  return S(name) + S("=\"") + HtmlEscape(value) + S("\"");
}

QString ComponentWriter::SourceOfPath(const QString& exportName, const QString& localPath, FileKind kind) const {
  // Escaped either way, so the result goes straight into an attribute.
  if (publishing_) return HtmlEscape(RelativeUrl(exportName));
  return HtmlEscape(LocalFileUrl(localPath, true, kind));
}

QString ComponentWriter::Source(const char* exportAttr, const char* localAttr) const {
  FileKind kind = FileKind::Picture;
  // The file kind is Picture unless ReferenceKindOf picks another from the object's kind, the
  // attribute's name and the embed type.
  ReferenceKindOf(c_->GetType() & 0x7F, S(localAttr), AttrInt("embedtype"), &kind);
  return SourceOfPath(Attr(exportAttr), Attr(localAttr), kind);
}

QString ComponentWriter::ImageBorderStyle() const {
  // A whole style attribute with its leading space: the colour, the width in px and the style's
  // name.
  return S(" style=\"border:") + AttrHtml("bordercolor") + S(" ") + AttrHtml("borderwidth") +
         S("px ") + BorderStyleName() + S("\"");
}

// ---- kinds of this file ------------------------------------------------------

namespace {

QString textHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  QString s = w.BorderedDiv() + CRLF;
  // With savetopic set, the text is shown as the picture made of it, a .gif in the temporary
  // folder named by filename; this branch skips the link rewriting.
  if (w.AttrInt("savetopic") != 0) {
    if (c->GetWidth() <= 0 || c->GetHeight() <= 0) return s + S("</div>") + CRLF;  // drawn into no picture
    const QString src =
        w.SourceOfPath(w.Attr("exportfilename"), TempFolder + w.Attr("filename") + S(".gif"));
    s += w.WrapLink(S("<img border=0 src=\"") + src + S("\" alt=\"") + w.AttrHtml("alt") +
                    S("\" title=\"") + w.AttrHtml("alt") + S("\">"));
    return s + S("</div>") + CRLF;
  }
  // The rewriting runs over the finished fragment, its link and container included.
  s += w.WrapLink(WithBreakableBlanks(c->GetExportHtml())) + S("</div>") + CRLF;
  return w.RewriteTextLinks(s);
}

QString imageHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  // A resized picture that is resampled or transformed uses the reworked tempfile; any other uses
  // previewfile.
  const bool useTemp =
      c->IsResized() && (w.AttrInt("resample") == 1 || c->IsTransformed());
  const QString src = w.Source("exportfilename", useTemp ? "tempfile" : "previewfile");
  QString img = S("<img src=\"") + src + S("\" alt=\"") + w.AttrHtml("alt") + S("\" title=\"") +
                w.AttrHtml("alt") + S("\" border=0");
  if (w.AttrInt("borderstyle") != 0) {
    const int bw = w.AttrInt("borderwidth");
    // With a border, the picture is shrunk by both borders. Example: 120 wide with bw 2 gives
    // width=116.
    img += QStringLiteral(" width=%1 height=%2").arg(c->GetWidth() - 2 * bw).arg(c->GetHeight() - 2 * bw);
    img += w.ImageBorderStyle();
  } else {
    // Numbers only: a site value cannot add attributes of its own.
    const QString width = HtmlNumber(w.Attr("width"), true), height = HtmlNumber(w.Attr("height"), true);
    // Without a usable width or height attribute, the object's own size is written.
    img += S(" width=") + (width.isEmpty() ? QString::number(c->GetWidth()) : width) + S(" height=") +
           (height.isEmpty() ? QString::number(c->GetHeight()) : height);
  }
  img += S(">");
  QString inner;
  // A thumbnail links to the full picture in a new window, in place of the object's own link.
  if (w.AttrInt("thumbnail") == 1) {
    const QString full = w.Source("thumbexport", "previewfile");
    inner = S("<a href=\"") + full + S("\" target=\"_blank\">") + img + S("</a>");
  } else {
    inner = w.WrapLink(img);
  }
  return w.PlainDiv(true, true) + inner + S("</div>") + CRLF;
}

QString pictureFillShapeHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  const QString src = w.Source("exportfilename", "fillimage");
  const bool border = w.AttrInt("borderstyle") != 0;
  const bool hasImage = !w.Attr("fillimage").isEmpty();
  // Left open so the fill picture can join the style.
  QString s = w.PlainDiv(false, false);
  const int mode = w.AttrInt("fillmode");
  // In mode 0 with a border, the div's style is closed and a full-size bordered table is opened,
  // so the background picture lands on the table; without a border it lands on the div. The whole
  // box is then wrapped in the link.
  if (mode == 0) {
    if (border) {
      s += S("\">") + S("<table width=100% height=100% style=\"border:") + w.AttrHtml("bordercolor") +
           S(" ") + w.AttrHtml("borderwidth") + S("px ") + w.BorderStyleName();
    }
    if (hasImage) s += S("; background-image:url('") + src + S("')");
    // Closes whichever style attribute is open, the div's or the table's.
    s += S("\">");
    if (border) s += S("<tr><td></td></tr></table>");
    s += S("</div>");
    return w.WrapLink(s) + CRLF;
  }
  // Stretched, and any other mode: the box with the picture filling it.
  s += S("\">");
  // A picture element is written only in mode 1 and only when a fill picture is set; with a border
  // it is shrunk by both borders, as in imageHtml.
  if (mode == 1 && hasImage) {
    QString img = S("<img src=\"") + src + S("\" alt=\"\" border=0");
    if (border) {
      const int bw = w.AttrInt("borderwidth");
      img += QStringLiteral(" width=%1 height=%2").arg(c->GetWidth() - 2 * bw).arg(c->GetHeight() - 2 * bw);
      img += w.ImageBorderStyle();
    } else {
      img += S(" width=\"100%\" height=\"100%\"");
    }
    s += w.WrapLink(img + S(">"));
  }
  return s + S("</div>") + CRLF;
}

QString drawnPictureHtml(const ComponentWriter& w) {
  // No area, no picture: an empty source would make the browser fetch the page again.
  if (w.Component()->GetWidth() <= 0 || w.Component()->GetHeight() <= 0)
    return w.PlainDiv(false, true) + S("</div>") + CRLF;
  const QString src = w.Source("exportfilename", "previewfile");
  // The picture is stretched to the whole box.
  return w.PlainDiv(false, true) +
         w.WrapLink(S("<img border=0 width=\"100%\" height=\"100%\" alt=\"\" src=\"") + src + S("\">")) +
         S("</div>") + CRLF;
}

QString marqueeHtml(const ComponentWriter& w) {
  // MarqueeAttributes writes the marquee's own attributes; the text then goes through the same
  // link rewriting as a text box.
  QString s = w.BorderedDiv() + CRLF + S("<marquee");
  s += MarqueeAttributes(w.Component(), true);
  s += S(">") + CRLF + w.WrapLink(WithBreakableBlanks(w.Component()->GetExportHtml())) + S("</marquee>") + CRLF +
       S("</div>") + CRLF;
  return w.RewriteTextLinks(s);
}

QString hrHtml(const ComponentWriter& w) {
  QString s = w.PlainDiv(true, true) + CRLF;
  // usimage 1 draws the rule as a picture. Otherwise an hr is written: its size only when that is
  // a number, and its width falling back to the object's.
  if (w.AttrInt("usimage") == 1) {
    s += S("<img border=0 alt=\"hr\" src=\"") + w.Source("exportfilename", "previewfile") + S("\">") + CRLF;
  } else {
    const QString size = HtmlNumber(w.Attr("hrsize")), width = HtmlNumber(w.Attr("width"), true);
    s += S("<hr") + (size.isEmpty() ? QString() : S(" size=") + size) + S(" width=") +
         (width.isEmpty() ? QString::number(w.Component()->GetWidth()) : width);
    const QString noshade = w.Attr("noshade");
    // A noshade value of "false" counts as off, like an empty one.
    if (!noshade.isEmpty() && noshade != QLatin1String("false"))
      s += S(" NOSHADE=\"") + HtmlEscape(noshade) + S("\"");
    if (!w.Attr("hrcolor").isEmpty()) s += S(" color=\"") + w.AttrHtml("hrcolor") + S("\"");
    s += S(">") + CRLF;
  }
  return s + S("</div>") + CRLF;
}

QString htmlCodeHtml(const ComponentWriter& w) {
  // The user's own code, written as it is.
  const QString code = w.Attr("script");
  // With notlimitsize set, the code goes into the page with no container of its own.
  if (w.AttrInt("notlimitsize") != 0) return CRLF + code;
  return w.PlainDiv(false, true) + CRLF + code + S("</div>") + CRLF;
}

QString bookmarkHtml(const ComponentWriter& w) {
  // A positioned, unsized box that holds a named anchor; the &nbsp; gives the anchor content.
  return w.PositionDiv(w.Component()->GetId()) + S("\">") + CRLF + S("<a name=\"") +
         w.AttrHtml("bookname") + S("\">&nbsp;</a>") + CRLF + S("</div>") + CRLF;
}

QString artTextHtml(const ComponentWriter& w) {
  const QString src = w.Source("exportfilename", "previewfile");
  // The art text's own text becomes the picture's alt.
  return w.PlainDiv(true, true) +
         w.WrapLink(S("<img border=0 alt=\"") + w.AttrHtml("text") + S("\" src=\"") + src + S("\">")) +
         S("</div>") + CRLF;
}

}  // namespace

QString ComponentToHtml(TXMLWebComponent* component, bool publishing) {
  // No component, or one with no node behind it, gives nothing.
  if (!component || !component->HasNode()) return QString();
  const ComponentWriter w(component, publishing);
  const int kind = component->GetType() & 0x7F;
  QString s;
  switch (kind) {
    case ckText:
    case ckTable: s = textHtml(w); break;
    case ckImage: s = imageHtml(w); break;
    case ckShape:
      // fillstyle -1 marks a picture fill; any other shape is drawn into a picture.
      s = w.AttrInt("fillstyle") == -1 ? pictureFillShapeHtml(w) : drawnPictureHtml(w);
      break;
    case ckRoundRect:
    case ckEllipse: s = drawnPictureHtml(w); break;
    case ckMarquee: s = marqueeHtml(w); break;
    case ckHr: s = hrHtml(w); break;
    case ckHtml: s = htmlCodeHtml(w); break;
    case ckBookmark: s = bookmarkHtml(w); break;
    case ckArtText: s = artTextHtml(w); break;
    case ckNavBar: s = NavBarHtml(w); break;
    case ckRollImage: s = RollImageHtml(w); break;
    case ckJavaScript: s = JavaScriptHtml(w); break;
    case ckFlash: s = FlashHtml(w); break;
    case ckFlv: s = VideoPlayerHtml(w); break;
    case ckEmbed: s = MediaHtml(w); break;
    case ckSlideShow: s = SlideShowHtml(w); break;
    case ckIFrame: s = IFrameHtml(w); break;
    case ckForm: s = FormHtml(w); break;
    case ckPaypal: s = PaypalHtml(w); break;
    case ckGallery: s = GalleryHtml(w); break;
    default: return QString();  // 0, 1, publishing files (only uploaded) and unknown kinds
  }
  // An empty fragment is returned before the code before and after is added, so that code never
  // appears alone.
  if (s.isEmpty()) return s;
  // Code before and after is the user's own HTML: written as it is.
  return w.Attr("codebefore") + s + w.Attr("codeafter");
}

void RegisterComponentHtmlWriter() {
  // The static flag makes later calls return at once; the writer handed to the model forwards to
  // ComponentToHtml.
  static bool done = false;
  if (done) return;
  done = true;
  SetComponentHtmlWriter(
      [](TXMLWebComponent* c, bool publishing) { return ComponentToHtml(c, publishing); });
}

}  // namespace tavolin
