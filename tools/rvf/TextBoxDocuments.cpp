/*
 * Loads a text box's stored document from base64 RVF with the text-box editor's options, writes it
 * back as base64 lines, renders it as design or export HTML through save-time picture and
 * hyperlink callbacks, and dumps its styles and items. LoadTextBoxDocument gives the document a
 * raw pointer to its style, so both are kept together in one LoadedTextBox. TextBoxHtml reads
 * box.doc, so it needs a box made by LoadTextBoxDocument.
 */
#include "TextBoxDocuments.h"

#include <QRegularExpression>

#include "richtext/CRVData.h"
#include "richtext/CRVDataHTML.h"
#include "richtext/RVFuncs.h"
#include "richtext/RVMarker.h"
#include "richtext/RVUni.h"
#include "richtext/RVDocDump.h"
#include "richtext/RVGraphic.h"
#include "richtext/RVStyle.h"

namespace tavolin {

namespace {

// The text-box editor's settings: string tags, binary RVF with the text and
// paragraph styles and the document properties, pictures by name.
constexpr quint32 kTextBoxRVFOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles |
                                       rvfoSaveDocProperties | rvfoLoadDocProperties;

// RFC 2045 base64 in lines of 76 characters, each ended by CR LF.
QString base64Lines(const QByteArray& bytes) {
  // Worked example: 100 bytes make 136 base64 characters, so two lines of 76 and 60, each ended by
  // CR LF. Empty input gives an empty string.
  const QByteArray b64 = bytes.toBase64();
  QString out;
  for (qsizetype i = 0; i < b64.size(); i += 76)
    out += QString::fromLatin1(b64.mid(i, 76)) + QStringLiteral("\r\n");
  return out;
}

}  // namespace

// Defined here rather than in the header, where TRVStyle and TCustomRVData are incomplete and the
// unique_ptr members could not be destroyed or moved.
LoadedTextBox::LoadedTextBox() = default;
LoadedTextBox::~LoadedTextBox() = default;
LoadedTextBox::LoadedTextBox(LoadedTextBox&&) noexcept = default;

LoadedTextBox LoadTextBoxDocument(const QString& rvfText) {
  LoadedTextBox result;
  result.style = std::make_unique<TRVStyle>();
  result.doc = std::make_unique<TCustomRVData>();
  TCustomRVData& doc = *result.doc;
  doc.SetRVStyle(result.style.get());
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(kTextBoxRVFOptions);
  // Pictures are stored by name (their file's path); the document keeps the
  // name whether or not the file is there.
  doc.OnRVFPictureNeeded = [](const QByteArray&, const TRVTag&) {
    return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  };
  // Line breaks and blanks, such as those base64Lines writes, are removed before the strict
  // decode, which would reject them.
  QByteArray base64 = rvfText.toLatin1();
  base64.replace("\r", "").replace("\n", "").replace(" ", "").replace("\t", "");
  // A document that is only whitespace counts as a loaded empty box, and LoadRVF is not called.
  if (base64.isEmpty()) {
    result.empty = true;
    result.ok = true;
    return result;
  }
  // Any character outside base64 makes the decode fail and leaves ok false.
  auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    result.reason = QStringLiteral("the stored document is not base64");
    return result;
  }
  // On failure the reason is the engine's last RVF error, or a general message when that is empty.
  result.ok = doc.LoadRVF(*decoded);
  if (!result.ok) {
    result.reason = doc.LastRVFError.isEmpty() ? QStringLiteral("the document could not be read")
                                               : QString::fromLatin1(doc.LastRVFError);
  }
  return result;
}

QString SaveTextBoxDocument(const TCustomRVData& doc) {
  QByteArray rvf;
  doc.SaveRVF(rvf);
  return base64Lines(rvf);
}

QString TextBoxHtml(const LoadedTextBox& box, bool exportPass, const LinkPropsDecoder& decodeLink) {
  const TCustomRVData& doc = *box.doc;
  TRVHTMLSaveParams params;
  params.Options = exportPass ? rvhtmlTextBoxExport : rvhtmlTextBoxDesign;
  // Pictures are never saved by the engine: the page refers to their files.
  params.Events.SaveImage = [exportPass](const TCustomRVData& data, int itemNo, const QString&, TColor,
                                         QByteArray& location, bool& doDefault) {
    // Turning off the default save means no picture bytes are written. A list marker's path is its
    // level's FormatString; any other item's path is its raw text.
    doDefault = false;
    const TCustomRVItemInfo* item = data.GetItem(itemNo);
    QByteArray path;
    if (item->StyleNo == rvsListMarker) {
      const auto* marker = static_cast<const TRVMarkerItemInfo*>(item);
      if (const TRVListLevel* level = marker->GetLevelInfo(data.GetRVStyle())) path = level->FormatString;
    } else {
      path = data.GetItemTextRaw(itemNo);
    }
    const QString p = RawToWideString(AnsiToUnicode(0, path));
    QString slashed = p;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (exportPass)
      location = (QStringLiteral("images:///") + (item->StyleNo == rvsListMarker ? slashed : p)).toUtf8();
    else
      location = (QStringLiteral("file:///") + slashed).toUtf8();
  };
  params.Events.WriteHyperlink = [&decodeLink](const TCustomRVData& data, int itemNo, int,
                                               QByteArray& target, QByteArray& extras) {
    const QByteArray tag = data.GetItemTag(itemNo).Str;
    // Without a tag or a decoder the link keeps the engine's own target and attributes. Otherwise
    // a title attribute is always added, even when empty.
    if (tag.isEmpty() || !decodeLink) return;
    QString url, frame, title, linkStyle;
    decodeLink(RawToWideString(AnsiToUnicode(0, tag)), url, frame, title, linkStyle);
    target = url.toUtf8();
    if (!extras.isEmpty()) extras += ' ';
    extras += "title=\"" + EscapeHTMLAttr(title) + "\"";
    if (!frame.isEmpty()) extras += " target=\"" + EscapeHTMLAttr(frame) + "\"";
    if (!linkStyle.isEmpty()) extras += " class=\"" + EscapeHTMLAttr(linkStyle) + "\"";
  };
  QByteArray out;
  SaveHTMLBodyToStream(doc, out, params);
  // Stored as the text of a string list: lines ended by CR LF.
  const QStringList lines =
      QString::fromUtf8(out).split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
  QString text;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Splitting "a\nb\n" gives "a", "b" and "", so the final empty piece is skipped to avoid an
    // extra CR LF. This yields "a\r\nb\r\n"; empty output stays empty.
    if (i == lines.size() - 1 && lines[i].isEmpty()) break;
    text += lines[i] + QStringLiteral("\r\n");
  }
  return text;
}

// Styles are listed before the items; DumpTextBoxItems lists the items only.
QString DumpTextBoxDocument(const TCustomRVData& doc) { return DumpStyles(doc) + DumpItems(doc); }
QString DumpTextBoxItems(const TCustomRVData& doc) { return DumpItems(doc); }

}  // namespace tavolin
