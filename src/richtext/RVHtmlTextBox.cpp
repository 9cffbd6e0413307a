#include "richtext/RVHtmlTextBox.h"

#include <QRegularExpression>
#include <QStringList>

#include <exception>

#include "richtext/CRVData.h"
#include "richtext/CRVDataHTML.h"
#include "richtext/RVFuncs.h"
#include "richtext/RVHtmlImporter.h"
#include "richtext/RVItem.h"
#include "richtext/RVMarker.h"
#include "richtext/RVStyle.h"
#include "richtext/RVUni.h"

namespace tavolin {

namespace {

// The text-box editor's document settings: string tags, binary RVF with the
// text and paragraph styles and the document properties.
constexpr quint32 kTextBoxRVFOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles |
                                       rvfoSaveDocProperties | rvfoLoadDocProperties;

// Each line holds 76 characters and ends with CR LF, the last one included: 100 bytes make 136
// characters, so a line of 76 and a line of 60.
QString base64Lines(const QByteArray& bytes) {
  const QByteArray b64 = bytes.toBase64();
  QString out;
  for (qsizetype i = 0; i < b64.size(); i += 76) out += QString::fromLatin1(b64.mid(i, 76)) + QStringLiteral("\r\n");
  return out;
}

// Both helpers pass code page 0, in opposite directions.
QString tagText(const QByteArray& tag) { return RawToWideString(AnsiToUnicode(0, tag)); }
QByteArray textTag(const QString& s) { return UnicodeToAnsi(0, WideToRawString(s)); }

// A text box's page HTML: design view (pictures as file addresses) or export
// (pictures as images:/// addresses), lines ended by CR LF.
QString bodyHtml(const TCustomRVData& doc, bool exportPass, const TextBoxLinkDecoder& decodeLink) {
  TRVHTMLSaveParams params;
  params.Options = exportPass ? rvhtmlTextBoxExport : rvhtmlTextBoxDesign;
  params.Events.SaveImage = [exportPass](const TCustomRVData& data, int itemNo, const QString&, TColor,
                                         QByteArray& location, bool& doDefault) {
    // The handler supplies the address itself instead of leaving it to the saver.
    doDefault = false;
    const TCustomRVItemInfo* item = data.GetItem(itemNo);
    QByteArray path;
    // A list marker's picture path is its level's FormatString; with no level info the path is
    // empty and the address is just the prefix.
    if (item->StyleNo == rvsListMarker) {
      const auto* marker = static_cast<const TRVMarkerItemInfo*>(item);
      if (const TRVListLevel* level = marker->GetLevelInfo(data.GetRVStyle())) path = level->FormatString;
    } else {
      path = data.GetItemTextRaw(itemNo);
    }
    QString p = tagText(path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    location = ((exportPass ? QStringLiteral("images:///") : QStringLiteral("file:///")) + p).toUtf8();
  };
  params.Events.WriteHyperlink = [&decodeLink](const TCustomRVData& data, int itemNo, int, QByteArray& target,
                                    QByteArray& extras) {
    const QByteArray tag = data.GetItemTag(itemNo).Str;
    // An untagged link, or no decoder, leaves the target and extras as the saver set them.
    if (tag.isEmpty() || !decodeLink) return;
    QString url, frame, title, linkStyle;
    decodeLink(tagText(tag), url, frame, title, linkStyle);
    target = url.toUtf8();
    // The title attribute is always added, even when empty; target and class are added only when
    // non-empty.
    if (!extras.isEmpty()) extras += ' ';
    extras += "title=\"" + EscapeHTMLAttr(title) + "\"";
    if (!frame.isEmpty()) extras += " target=\"" + EscapeHTMLAttr(frame) + "\"";
    if (!linkStyle.isEmpty()) extras += " class=\"" + EscapeHTMLAttr(linkStyle) + "\"";
  };
  QByteArray out;
  SaveHTMLBodyToStream(doc, out, params);
  // The output is split on any line ending and joined again with CR LF.
  const QStringList lines = QString::fromUtf8(out).split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
  QString text;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // The empty last piece left by a final line ending is dropped, so "a\nb\n" becomes
    // "a\r\nb\r\n" and empty output becomes empty text.
    if (i == lines.size() - 1 && lines[i].isEmpty()) break;
    text += lines[i] + QStringLiteral("\r\n");
  }
  return text;
}

}  // namespace

bool ImportHtmlForTextBox(const QString& html, quint32 defaultTextColor, const TextBoxLinkEncoder& encodeLink,
                          const TextBoxLinkDecoder& decodeLink, TextBoxContent& out) {
  try {
    TRVStyle style;
    // Unicode text keeps every character of the page.
    style.TextStyles().Items(0)->Unicode = true;
    TCustomRVData doc;
    doc.SetRVStyle(&style);
    doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
    doc.SetRVFOptions(kTextBoxRVFOptions);
    TRvHtmlImporter importer;
    importer.Encoding = rvhtmleUTF8;
    importer.DefaultFontName = QStringLiteral("Arial");
    importer.DefaultCFontName = QStringLiteral("Arial");
    importer.DefaultFontSize = 10;
    importer.DefaultColor = static_cast<TColor>(defaultTextColor);
    importer.Options = rvhtmloBasePathLinks;
    // Each imported link target is stored in its item's tag, run through encodeLink when one is
    // given.
    importer.OnReadHyperlink = [&encodeLink](const QString& target, int&, TRVTag& tag) {
      tag.Str = textTag(encodeLink ? encodeLink(target) : target);
    };
    importer.LoadHtml(doc, html.toUtf8());
    QByteArray rvf;
    // Nothing in out is set before the RVF save succeeds.
    if (!doc.SaveRVF(rvf)) return false;
    out.rvf = base64Lines(rvf);
    out.html = bodyHtml(doc, false, decodeLink);
    out.exportHtml = bodyHtml(doc, true, decodeLink);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tavolin
