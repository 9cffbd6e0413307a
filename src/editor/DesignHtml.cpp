/*
 * Builds the inner HTML the editor's design view shows for one object, chosen by the object's
 * kind. Small helpers escape attribute values and text, and wrap content in a full-size table or
 * image. Pictures point at the stored local paths, usually the component's previewfile. Kinds it
 * does not handle, and a null component, give an empty string.
 */
#include "editor/DesignHtml.h"

#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

namespace tavolin {

namespace {

// The ampersand is replaced first, so the entities added afterwards are not escaped again; a"b&c
// becomes a&quot;b&amp;c.
QString attrHtml(const QString& v) {
  QString s = v;
  s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  return s;
}

// Quotes are left as they are, which suits text placed between tags rather than inside an
// attribute.
QString textHtml(const QString& v) {
  QString s = v;
  s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  return s;
}

// The table is stretched to 100% in both directions, so a single cell fills the object's box.
QString table(const QString& cell) {
  return QStringLiteral(
             "<table border=0 cellspacing=0 cellpadding=0 width=100% height=100%><tr>") +
         cell + QStringLiteral("</tr></table>");
}

// Shows the icon followed by the last segment of src only, for example the file name without its
// folders.
QString iconCell(const QString& icon, const QString& src) {
  return table(QStringLiteral("<TD align=center valign=center bgcolor=\"#f7f7f7\" "
                              "style=\"border:1px solid #c0c0c0\"><img src=\"") +
               attrHtml(icon) + QStringLiteral("\"> ") + textHtml(ExtractLastSegment(src)) +
               QStringLiteral("</td>"));
}

QString fullImage(const QString& file) {
  return QStringLiteral("<img width=100% height=100% border=0 src=\"") + attrHtml(file) +
         QStringLiteral("\">");
}

QString plainImage(const QString& file) {
  return QStringLiteral("<img border=0 src=\"") + attrHtml(file) + QStringLiteral("\">");
}

}  // namespace

// The object kinds the design view shows; the published page writer has its
// own rules. Paths stay the stored local paths.
QString DesignViewHtml(TXMLWebComponent* c) {
  if (!c) return QString();
  // Only the low seven bits are the kind: a type of 0x85 matches the same case as 0x05.
  const int kind = c->GetType() & 0x7F;
  const QString preview = c->GetAttr(QStringLiteral("previewfile"));
  switch (kind) {
    case ckText:
    case ckTable:
      return c->GetHtmlCode();
    case ckShape: {
      // A positive fill style shows the preview picture, a negative one shows the fill image, and
      // zero shows nothing.
      const int fill = c->GetAttrInt(QStringLiteral("fillstyle"));
      if (fill > 0) return plainImage(preview);
      if (fill < 0) {
        const QString img = c->GetAttr(QStringLiteral("fillimage"));
        // Fill mode 1 stretches the image over the box; any other mode uses it as the cell
        // background, which the browser repeats.
        if (c->GetAttrInt(QStringLiteral("fillmode")) == 1) return fullImage(img);
        return table(QStringLiteral("<TD background=\"") + attrHtml(img) +
                     QStringLiteral("\">&nbsp;</TD>"));
      }
      return QString();
    }
    case ckMarquee:
      return QStringLiteral("<marquee width=100% height=100%>") + c->GetHtmlCode() +
             QStringLiteral("</marquee>");
    case ckHr:
      if (c->GetAttrInt(QStringLiteral("usimage")) == 1)
        return QStringLiteral("<img src=\"") + attrHtml(preview) + QStringLiteral("\">");
      return QStringLiteral("<hr size=") + c->GetAttr(QStringLiteral("hrsize")) +
             QStringLiteral(">");
    case ckRoundRect:
    case ckEllipse:
    case ckArtText:
      return plainImage(preview);
    case ckHtml:
      return table(QStringLiteral(
                       "<TD align=center valign=center style=\"border:1px solid #c0c0c0\">") +
                   textHtml(c->GetId()) + QStringLiteral("</td>"));
    case ckBookmark:
      return QStringLiteral("<img src=\"") + attrHtml(ComponentFolder + QStringLiteral("mark.gif")) +
             QStringLiteral("\">");
    case ckEmbed: {
      // An embed type of 0 gives an empty icon path, types 1 to 4 pick from this table (2 gives
      // mplayer.gif), and any other value gives html.gif.
      static const char* icons[] = {"", "audio.gif", "mplayer.gif", "real.gif", "qtime.gif"};
      const int t = c->GetAttrInt(QStringLiteral("embedtype"));
      const QString icon = t == 0 ? QString()
                           : (t >= 1 && t <= 4)
                               ? ComponentFolder + QString::fromLatin1(icons[t])
                               : ComponentFolder + QStringLiteral("html.gif");
      return iconCell(icon, c->GetAttr(QStringLiteral("src")));
    }
    case ckFlv:
      return iconCell(ComponentFolder + QStringLiteral("flv.gif"),
                      c->GetAttr(QStringLiteral("src")));
    case ckIFrame:
      return QStringLiteral("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=0 WIDTH=100% "
                            "Height=100%><TR><TD height=25 align=center>") +
             textHtml(c->GetId()) + QStringLiteral("</TD></TR></TD></TR></TABLE>");
    case ckPublishFile:
      return QStringLiteral("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=0 WIDTH=100% "
                            "Height=100%><TR><TD height=25 align=center valign=middle>Publish "
                            "File</TD></TR></TD></TR></TABLE>");
    case ckPaypal:
      return plainImage(c->GetAttr(QStringLiteral("image")));
    case ckImage:
    case ckFlash:
    case ckRollImage:
    case ckSlideShow:
      return fullImage(preview);
    case ckJavaScript:
    case ckNavBar:
    case ckForm:
      // An empty preview gives no markup instead of an img element with an empty src.
      return preview.isEmpty() ? QString() : plainImage(preview);
    default:
      return QString();
  }
}

}  // namespace tavolin
