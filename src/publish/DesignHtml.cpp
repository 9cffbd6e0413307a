// The design view's inner HTML of an object. Local files are written as file
// URLs: the design view is a web page and cannot load plain paths.
#include <QFile>
#include <QHash>
#include <QUrl>

#include <sys/stat.h>

#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "publish/ComponentHtml.h"
#include "publish/ComponentHtmlParts.h"
#include "publish/cwNavBar.h"
#include "publish/MetafilePictures.h"
#include "publish/PublishUtil.h"

namespace tavolin {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The view's pages have the file system's root as their base: a name that
// stays as written (one no file of the site answers, a relative one) would
// have the view read whatever file it names from there, so it names nothing
// instead. Addresses on the web stay.
QString fileRef(const QString& path) {
  const QString url = LocalFileUrl(path, false);
  if (url == path && !path.isEmpty()) {
    const QUrl address(path, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().size() < 2 || address.isLocalFile()) return S("about:blank");
  }
  return HtmlEscape(url);
}

// A picture the object drew is drawn again under the same name when its
// attributes change: its address carries the file's stamp, so that the view
// loads the new picture instead of the one it holds for that name (a file
// address ignores what follows "?").
QString drawnRef(const TXMLWebComponent* c, const QString& path) {
  const QString ref = fileRef(path);
  struct stat st {};
  if (path.isEmpty() || c->GetDrawnFile() != path || !ref.startsWith(QLatin1String("file:")) ||
      ::stat(QFile::encodeName(path).constData(), &st) != 0)
    return ref;
  return ref + S("?d=") + QString::number(qint64(st.st_ino)) + QLatin1Char('.') +
         QString::number(qint64(st.st_mtim.tv_sec)) + QLatin1Char('.') + QString::number(qint64(st.st_mtim.tv_nsec));
}

// The text of an attribute value as the rich-text writer escaped it.
QString attributeText(const QString& value) {
  if (!value.contains(QLatin1Char('&'))) return value;
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const qsizetype semi = value[i] == u'&' ? value.indexOf(QLatin1Char(';'), i) : -1;
    const QString name = semi > i ? value.mid(i + 1, semi - i - 1) : QString();
    char32_t code = 0;
    bool ok = false;
    if (name == QLatin1String("amp")) code = '&', ok = true;
    else if (name == QLatin1String("quot")) code = '"', ok = true;
    else if (name == QLatin1String("lt")) code = '<', ok = true;
    else if (name == QLatin1String("gt")) code = '>', ok = true;
    else if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
      code = char32_t(name.mid(2).toUInt(&ok, 16));
    else if (name.startsWith(QLatin1Char('#')))
      code = char32_t(name.mid(1).toUInt(&ok, 10));
    if (!ok || code == 0 || code > 0x10FFFF) {
      out += value[i];
      continue;
    }
    out += QString::fromUcs4(&code, 1);
    i = semi;
  }
  return out;
}

// Browsers draw no metafiles: a picture of a text box's document that is
// one shows as the PNG it draws, as on previewed and published pages.
QString withDrawnMetafiles(const QString& html) {
  static const QLatin1String open("src=\""), file("file:///");
  if (!html.contains(file, Qt::CaseInsensitive)) return html;
  QString out;
  QHash<QString, QString> drawn;
  qsizetype from = 0;
  // Value by value, so that nothing inside one is taken for another.
  for (qsizetype at = 0; (at = html.indexOf(open, from, Qt::CaseInsensitive)) >= 0;) {
    const qsizetype start = at + open.size();
    const qsizetype end = html.indexOf(QLatin1Char('"'), start);
    if (end < 0) break;
    const QString value = html.mid(start, end - start);
    QString png;
    bool refused = false;
    if (value.startsWith(file, Qt::CaseInsensitive)) {
      // The address names an absolute path, with or without the extra slash
      // the text box's HTML pass writes; the view reads only what the site
      // may make the program read.
      QString path = attributeText(value.mid(file.size()));
      if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
      refused = IsRefusedReference(path);
      // A picture used many times is read once.
      auto it = drawn.constFind(value);
      if (!refused && it == drawn.cend()) it = drawn.insert(value, MetafileAsPng(path));
      if (!refused) png = *it;
    }
    out += html.mid(from, start - from);
    out += refused ? QStringLiteral("about:blank") : png.isEmpty() ? value : fileRef(png);
    from = end;
  }
  return out + html.mid(from);
}

QString icon(const char* name) {
  return fileRef(ComponentDataFolder() + S(name));
}

QString inTable(const QString& cell) {
  return S("<table border=0 cellspacing=0 cellpadding=0 width=100% height=100%><tr>") + cell +
         S("</tr></table>");
}

QString placeholderCell(const QString& iconRef, const QString& src) {
  return inTable(S("<TD align=center valign=center bgcolor=\"#f7f7f7\" style=\"border:1px solid #c0c0c0\"><img src=\"") +
                 iconRef + S("\"> ") + HtmlEscape(ExtractLastSegment(src)) + S("</td>"));
}

const char* const ButtonTypes[] = {"button", "submit", "reset"};
const char* const TextFieldTypes[] = {"text", "password", "file"};

QString word(const char* const* table, int count, int index) {
  return index >= 0 && index < count ? S(table[index]) : S(table[0]);
}

}  // namespace

QString ComponentToDesignHtml(TXMLWebComponent* c) {
  if (!c || !c->HasNode()) return QString();
  const auto attr = [&](const char* n) { return c->GetAttr(S(n)); };
  const auto attrInt = [&](const char* n) { return c->GetAttrInt(S(n)); };
  const auto attrHtml = [&](const char* n) { return HtmlEscape(c->GetAttr(S(n))); };
  const auto img = [&](const char* before, const QString& path) {
    return S(before) + fileRef(path) + S("\">");
  };
  const auto drawn = [&](const char* before, const QString& path) {
    return S(before) + drawnRef(c, path) + S("\">");
  };
  switch (c->GetType() & 0x7F) {
    case ckText:
    case ckTable: return withDrawnMetafiles(WithBreakableBlanks(c->GetHtmlCode()));
    case ckShape: {
      const int fill = attrInt("fillstyle");
      if (fill > 0) return drawn("<img border=0 src=\"", attr("previewfile"));
      if (fill < 0) {
        if (attrInt("fillmode") == 1) return img("<img width=100% height=100% border=0 src=\"", attr("fillimage"));
        return inTable(S("<TD background=\"") + fileRef(attr("fillimage")) + S("\">&nbsp;</TD>"));
      }
      return QString();
    }
    case ckNavBar: {
      QString s;
      const int n = NavButtonCount(c);
      const bool vertical = attrInt("navstyle") != 0;
      for (int i = 0; i < n; ++i) {
        const int x = vertical ? 0 : i * (attrInt("navwidth") + attrInt("navspace"));
        const int y = vertical ? i * (attrInt("navheight") + attrInt("navspace")) : 0;
        s += QStringLiteral("<div style=\"position:absolute; left:%1px; top:%2px;\"><img border=\"0\" src=\"%3\"></div>")
                 .arg(x)
                 .arg(y)
                 .arg(fileRef(attr("preview") + QString::number(i) + S("i.gif")));
      }
      return s;
    }
    case ckMarquee: {
      const QString s = S("<marquee") + MarqueeAttributes(c, false);
      return s + S(" width=100% height=100%>") + withDrawnMetafiles(WithBreakableBlanks(c->GetHtmlCode())) +
             S("</marquee>");
    }
    case ckJavaScript: {
      const int parser = attrInt("jspaser");
      if (parser == 4) return img("<img width=100% height=100% src=\"", attr("jspreview"));
      if (parser == 5) {
        QStringList files = SplitCommaText(attr("files"));
        files.removeAll(QString());
        if (files.isEmpty()) return QString();
        QString pics;
        const bool across = attrInt("direction") >= 2;
        for (const QString& f : files)
          // Pictures scrolling across stand side by side; only a vertical list breaks lines.
          pics += S("<img border=\"0\" src=\"") + fileRef(f.trimmed()) +
                  (across ? S("\" hspace=\"5\">") : S("\" vspace=\"5\"><br>\r\n"));
        return inTable(S("<TD valign=\"middle\" align=\"center\">") + pics + S("</td>"));
      }
      return img("<img src=\"", attr("previewfile"));
    }
    case ckHr: {
      if (attrInt("usimage") == 1) return img("<img src=\"", attr("previewfile"));
      const QString size = HtmlNumber(attr("hrsize"));
      QString s = S("<hr") + (size.isEmpty() ? QString() : S(" size=") + size);
      if (!attr("noshade").isEmpty() && attr("noshade") != QLatin1String("false"))
        s += S(" NOSHADE=\"") + attrHtml("noshade") + S("\"");
      if (!attr("hrcolor").isEmpty()) s += S(" color=\"") + attrHtml("hrcolor") + S("\"");
      return s + S(">");
    }
    case ckRoundRect:
    case ckEllipse:
    case ckArtText: return drawn("<img border=0 src=\"", attr("previewfile"));
    case ckHtml:
      return inTable(S("<TD align=center valign=center style=\"border:1px solid #c0c0c0\">") +
                     HtmlEscape(c->GetId()) + S("</td>"));
    case ckForm: {
      const QString value = attr("formvalue").isEmpty() ? QString() : S(" value=\"") + attrHtml("formvalue") + S("\"");
      switch (attrInt("formtype")) {
        case ffForm: return S("<img src=\"") + icon("form.gif") + S("\">");
        case ffButton:
          return S("<input type=\"") + word(ButtonTypes, 3, attrInt("buttontype")) + S("\"") + value + S(">");
        case ffText: {
          QString s = S("<input type=\"") + word(TextFieldTypes, 3, attrInt("inputtype")) + S("\"") + value;
          if (attrInt("maxlength") != 0) s += S(" maxlength=") + QString::number(attrInt("maxlength"));
          return s + S(" style=\"width:100%\">");
        }
        case ffTextArea:
          return S("<textarea style=\"width:100%;height:100%\">") + attrHtml("formvalue") + S("</textarea>");
        case ffCheckBox:
          return S("<input type=\"checkbox\"") + (attrInt("checked") > 0 ? S(" checked") : QString()) + S(">");
        case ffRadio:
          return S("<input type=\"radio\"") + (attrInt("radiostate") > 0 ? S(" checked") : QString()) + S(">");
        case ffImage: return img("<img width=100% height=100% src=\"", attr("previewfile"));
        case ffHidden: return S("<img src=\"") + icon("hidden.gif") + S("\">");
        case ffSelect:
          return S("<table width=100% height=21 CELLSPACING=0 CELLPADDING=0 style=\"position:relative;top:1;\">"
                   "<TR><TD align=right style=\"border-left:2px solid gray;border-right:1px solid silver;"
                   "border-top:2px solid gray;border-bottom:1px solid silver;\"><img src=\"") +
                 icon("arrow.jpg") + S("\"></td></tr></table>");
        default: return QString();
      }
    }
    case ckBookmark: return S("<img src=\"") + icon("mark.gif") + S("\">");
    case ckEmbed: {
      static const char* const icons[] = {"", "audio.gif", "mplayer.gif", "real.gif", "qtime.gif"};
      const int t = attrInt("embedtype");
      const QString ref = t == 0 ? QString() : icon(t > 0 && t < 5 ? icons[t] : "html.gif");
      return placeholderCell(ref, attr("src"));
    }
    case ckIFrame:
      return S("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=0 WIDTH=100% Height=100%><TR><TD height=25 align=center>") +
             HtmlEscape(c->GetId()) + S("</TD></TR></TD></TR></TABLE>");
    case ckPublishFile:
      return S("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=0 WIDTH=100% Height=100%><TR><TD height=25 align=center "
               "valign=middle>Publish File</TD></TR></TD></TR></TABLE>");
    case ckPaypal: return img("<img border=0 src=\"", attr("image"));
    case ckFlv: return placeholderCell(icon("flv.gif"), attr("src"));
    case ckGallery: return GalleryDesignHtml(c);
    case ckImage: return drawn("<img width=100% height=100% border=0 src=\"", attr("previewfile"));
    case ckFlash:
    case ckRollImage:
    case ckSlideShow: return img("<img width=100% height=100% border=0 src=\"", attr("previewfile"));
    default: return QString();
  }
}

}  // namespace tavolin
