/*
 * Keeps one rich-text document for a text object and converts it between its stored forms: base64
 * RVF text, two page-HTML passes and a GIF picture. TextBoxDocument owns a style and a report
 * helper whose document it fills through Load, ImportHtml or SetPlainText, each of which first
 * calls Clear, which empties the document and rebuilds the fixed style set of SetupTextBoxStyle.
 * Save fixes moved picture paths and converts older link tags in every item, tables included, then
 * writes the design HTML, the export HTML (collecting picture paths and downloads) and last the
 * RVF, so all three carry the same changes. Pictures are read by name from files through the
 * document's picture callback, falling back to pictureFolder_ and then to the style's invalid
 * picture. DocumentHeight and DrawPicture lay the document out at a width before measuring or
 * drawing it.
 */
#include "richtext/RVTextBoxStore.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

#include "platform/FileUtil.h"
#include "platform/PictureFile.h"
#include "richtext/CRVData.h"
#include "richtext/CRVDataHTML.h"
#include "richtext/RVFuncs.h"
#include "richtext/RVGraphic.h"
#include "richtext/RVHtmlImporter.h"
#include "richtext/RVItem.h"
#include "richtext/RVMarker.h"
#include "richtext/RVReport.h"
#include "richtext/RVStyle.h"
#include "richtext/RVTable.h"
#include "richtext/RVTextBoxPicture.h"
#include "richtext/RVUni.h"

namespace tavolin {

namespace {

// The text-box editor's document settings: string tags, binary RVF with the
// text and paragraph styles and the document properties, no picture data.
constexpr quint32 kTextBoxRVFOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles |
                                       rvfoSaveDocProperties | rvfoLoadDocProperties;

// Breaks the base64 text into lines of 76 characters, each ended by CR LF. The reserve adds two
// characters for every 76 (size / 38) plus two for the last short line: 100 bytes give 136 base64
// characters, written as 76 + 2 and 60 + 2, which is 140 characters against 141 reserved.
QString base64Lines(const QByteArray& bytes) {
  const QByteArray b64 = bytes.toBase64();
  QString out;
  out.reserve(b64.size() + b64.size() / 38 + 2);
  for (qsizetype i = 0; i < b64.size(); i += 76) out += QString::fromLatin1(b64.mid(i, 76)) + QStringLiteral("\r\n");
  return out;
}

// Picture paths and link tags are stored as bytes; both conversions pass code page 0 to
// AnsiToUnicode and UnicodeToAnsi, so what textTag writes is read back by tagText with the same
// page.
QString tagText(const QByteArray& tag) { return RawToWideString(AnsiToUnicode(0, tag)); }
QByteArray textTag(const QString& s) { return UnicodeToAnsi(0, WideToRawString(s)); }

// The file name part of a stored path: after the last "\", "/" or ":".
QString fileNamePart(const QString& path) {
  // With none of the three separators, at stays -1 and the whole path is returned: "C:\img\a.png"
  // gives "a.png", "a.png" gives "a.png", and "C:" gives an empty name.
  qsizetype at = -1;
  for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')}) at = std::max(at, path.lastIndexOf(c));
  return path.mid(at + 1);
}

// A stored picture path as a local path ("\" as "/").
QString localPath(const QString& stored) {
  QString p = stored;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p;
}

// A picture whose file has moved is looked for in the site's picture folder.
// True (and path changed) when it was found there.
bool locatePicture(const QString& folder, QString& path) {
  // An empty path, or one whose file exists where it says, is left alone: only a missing file is
  // looked for in the folder.
  if (path.isEmpty() || IsRegularFile(localPath(path))) return false;
  if (folder.isEmpty()) return false;
  const QString name = fileNamePart(path);
  // The name holds no separator after fileNamePart, and "." and ".." are refused, so the candidate
  // can only be a direct entry of the folder and never the folder or its parent.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  // No separator is added here: the folder string is joined to the name as it is.
  const QString candidate = folder + name;
  if (!IsRegularFile(localPath(candidate))) return false;
  path = candidate;
  return true;
}

// Every item of a document and of the cells of its tables, in order.
void forEachItemDeep(TCustomRVData& data, const std::function<void(TCustomRVData&, int)>& visit, int depth = 0) {
  // Each item is visited before the cells of its table, so a visitor sees a table first and then
  // its cell items row by row, column by column. Past depth 64 a table is still visited but its
  // cells are not walked.
  for (int i = 0; i < data.ItemCount(); ++i) {
    visit(data, i);
    auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i));
    if (!table || depth > 64) continue;
    // Cells for which GetCell returns null are skipped.
    for (int r = 0; r < table->RowCount(); ++r)
      for (int c = 0; c < table->ColCount(); ++c)
        if (TRVTableCellData* cell = table->GetCell(r, c)) forEachItemDeep(*cell, visit, depth + 1);
  }
}

// A document's page HTML in one of the two passes, as the text of a string
// list: lines ended by CR LF.
QString bodyHtml(const TCustomRVData& doc, bool exportPass, const TextBoxLinkCodec& codec,
                 TextBoxStoredContent* collect) {
  // The same document gives two different pages: the design pass (collect is null) and the export
  // pass, which also fills collect's picture and download lists.
  TRVHTMLSaveParams params;
  params.Options = exportPass ? rvhtmlTextBoxExport : rvhtmlTextBoxDesign;
  // Pictures are never written by the engine: the page refers to their files.
  params.Events.SaveImage = [exportPass, collect](const TCustomRVData& data, int itemNo, const QString&, TColor,
                                                  QByteArray& location, bool& doDefault) {
    const TCustomRVItemInfo* item = data.GetItem(itemNo);
    QString path;
    bool marker = false;
    // A list marker counts only when its level draws a picture; its path is the level's
    // FormatString. Any other marker returns with doDefault untouched.
    if (item->StyleNo == rvsListMarker) {
      marker = true;
      const auto* m = static_cast<const TRVMarkerItemInfo*>(item);
      const TRVListLevel* level = m->GetLevelInfo(data.GetRVStyle());
      if (!level || !level->HasPictureMarker()) return;
      path = tagText(level->FormatString);
    } else if (item->StyleNo == rvsPicture || item->StyleNo == rvsHotPicture) {
      path = tagText(data.GetItemTextRaw(itemNo));
    } else {
      return;
    }
    // From here on the engine writes no picture data for this item; only the location below is
    // used.
    doDefault = false;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (exportPass) {
      location = (QStringLiteral("images:///") + (marker ? slashed : path)).toUtf8();
      if (collect) collect->pictures << path;
    } else {
      location = (QStringLiteral("file:///") + slashed).toUtf8();
    }
  };
  // Every value of the anchor is escaped: links come from users and pages.
  params.Events.WriteHyperlink = [&codec, exportPass, collect](const TCustomRVData& data, int itemNo, int,
                                                              QByteArray& target, QByteArray& extras) {
    // Items without a tag, or a codec without a decoder, keep the engine's own target and extras.
    const QByteArray tag = data.GetItemTag(itemNo).Str;
    if (tag.isEmpty() || !codec.decode) return;
    QString url, frame, title, linkStyle;
    codec.decode(tagText(tag), url, frame, title, linkStyle);
    if (exportPass && collect && url.startsWith(QLatin1String("download://"))) collect->downloads << url.mid(11);
    target = url.toUtf8();
    if (!extras.isEmpty()) extras += ' ';
    // The title attribute is always written, even empty; target and class only when they have a
    // value. A space separates them from extras the engine already put there.
    extras += "title=\"" + EscapeHTMLAttr(title) + "\"";
    if (!frame.isEmpty()) extras += " target=\"" + EscapeHTMLAttr(frame) + "\"";
    if (!linkStyle.isEmpty()) extras += " class=\"" + EscapeHTMLAttr(linkStyle) + "\"";
  };
  QByteArray out;
  SaveHTMLBodyToStream(doc, out, params);
  // Any of CR LF, LF or CR ends a line. A final break leaves an empty last piece, which is dropped
  // so the text does not end with a blank line: "a\nb\n" splits into "a", "b", "" and becomes
  // "a\r\nb\r\n". Empty lines inside are kept.
  const QStringList lines = QString::fromUtf8(out).split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
  QString text;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i == lines.size() - 1 && lines[i].isEmpty()) break;
    text += lines[i] + QStringLiteral("\r\n");
  }
  return text;
}

// The style's invalid picture as BMP bytes, stored as the data of pictures whose file could not be
// read or decoded.
QByteArray invalidPictureBytes(TRVStyle& style) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  style.InvalidPicture().save(&buffer, "BMP");
  return bytes;
}

}  // namespace

// Builds the fixed style set the rest of the file counts on by index: text style 0 is normal text
// in the default colour, 1 the blue underlined hyperlink style, 2 the Unicode style; paragraph
// styles 0 to 3 are left, centred, right and the protected one. List styles are removed.
void SetupTextBoxStyle(TRVStyle& style, quint32 defaultTextColor) {
  TFontInfos& t = style.TextStyles();
  t.Clear();
  TFontInfo* s = t.Add();
  s->StyleName = "Normal text";
  s->FontName = QStringLiteral("Arial");
  s->Color = static_cast<TColor>(defaultTextColor);
  s->Standard = true;
  s = t.Add();
  s->StyleName = "Jump 1";
  s->FontName = QStringLiteral("Arial");
  s->Style = fsUnderline;
  s->Color = clBlue;
  s->Jump = true;
  s->Standard = true;
  s = t.Add();
  s->StyleName = "Unicode";
  s->FontName = QStringLiteral("Arial");
  s->Unicode = true;
  s->Standard = true;
  TParaInfos& p = style.ParaStyles();
  p.Clear();
  const struct {
    const char* name;
    TRVAlignment align;
  } paras[] = {{"Left Align", rvaLeft}, {"Centered", rvaCenter}, {"Right Align", rvaRight}, {"Protect Table", rvaLeft}};
  for (const auto& def : paras) {
    TParaInfo* para = p.Add();
    para->StyleName = def.name;
    para->Alignment = def.align;
    para->Standard = true;
  }
  // Index 3 is the fourth paragraph style, "Protect Table", made read-only and closed to style
  // changes and Enter.
  p.Items(3)->Options = rvpaoReadOnly | rvpaoStyleProtect | rvpaoDoNotWantReturns;
  style.ListStyles().Clear();
  style.SpacesInTab = 4;
  // 2 is the index of the "Unicode" text style added third above.
  style.DefUnicodeStyle = 2;
}

// setupData binds the style and the picture callback to the document before Clear fills in the
// styles, so the document never runs without a style.
TextBoxDocument::TextBoxDocument()
    : style_(std::make_unique<TRVStyle>()), helper_(std::make_unique<TRVReportHelper>()) {
  helper_->PreviewCorrection = true;
  helper_->SetTransparentBackground(true);
  setupData();
  Clear();
}

TextBoxDocument::~TextBoxDocument() = default;

// Every load, import, save and drawing works on the helper's document, not on a separate copy.
TCustomRVData& TextBoxDocument::Data() { return helper_->RichText(); }

QString TextBoxDocument::ItemText(int itemNo) {
  const TCustomRVData& doc = Data();
  // A number outside the items gives an empty string.
  if (itemNo < 0 || itemNo >= doc.ItemCount()) return {};
  const TCustomRVItemInfo* item = doc.GetItem(itemNo);
  // Unicode items are converted as they are; 8-bit items go through the code page of their text
  // style, and items with a negative StyleNo (non-text items) through the document's default code
  // page.
  if (item->IsUnicode()) return RawToWideString(doc.GetItemTextRaw(itemNo));
  return RawToWideString(AnsiToUnicode(item->StyleNo >= 0 ? doc.GetStyleCodePage(doc.GetActualStyle(item))
                                                          : doc.GetDefaultCodePage(),
                                       doc.GetItemTextRaw(itemNo)));
}

void TextBoxDocument::setupData() {
  TReportRVData& doc = helper_->RichText();
  doc.SetRVStyle(style_.get());
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(kTextBoxRVFOptions);
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  // Pictures are stored by name: read from regular files of a sane size
  // (looked for beside the site when moved), else the placeholder picture.
  doc.OnRVFPictureNeeded = [this](const QByteArray& name, const TRVTag&) {
    QString path = tagText(name);
    locatePicture(pictureFolder_, path);
    auto g = std::make_unique<TRVGraphic>("TBitmap", QByteArray());
    const QString file = localPath(path);
    QFile f(file);
    // An empty path, something that is not a regular file, a file over kTextBoxPictureFileCap or
    // one that cannot be opened leaves the data empty.
    if (!path.isEmpty() && IsRegularFile(file) && f.size() <= kTextBoxPictureFileCap && f.open(QIODevice::ReadOnly))
      g->Data = f.readAll();
    // Empty or undecodable data is replaced by the invalid picture, so every picture request
    // returns something that can be drawn.
    if (!g->CanDecode()) g->Data = invalidPictureBytes(*style_);
    return g;
  };
}

void TextBoxDocument::SetDefaultTextColor(quint32 color) {
  defaultTextColor_ = color;
  // The new colour is also written into text style 0 at once, so the document shows it without a
  // Clear; each later Clear takes it from defaultTextColor_ again.
  if (style_->TextStyles().Count() > 0) style_->TextStyles().Items(0)->Color = static_cast<TColor>(color);
}

void TextBoxDocument::Clear() {
  helper_->RichText().Clear();
  SetupTextBoxStyle(*style_, defaultTextColor_);
}

// Whatever happens, the document has been cleared first, so nothing from an earlier document
// remains. Results: Empty for whitespace only, Failed for text that is not base64 or a document of
// which no item was read, Partial when some items were read before an error, Loaded otherwise.
TextBoxLoadResult TextBoxDocument::Load(const QString& storedRvf, QString* reason) {
  Clear();
  if (reason) reason->clear();
  QByteArray base64 = storedRvf.toLatin1();
  // Whitespace is removed because base64Lines stores the text in CR LF lines; spaces and tabs go
  // too.
  base64.replace("\r", "").replace("\n", "").replace(" ", "").replace("\t", "");
  if (base64.isEmpty()) return TextBoxLoadResult::Empty;
  // AbortOnBase64DecodingErrors makes any other character fail the whole decoding instead of being
  // skipped.
  const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    if (reason) *reason = QStringLiteral("the stored document is not base64 text");
    return TextBoxLoadResult::Failed;
  }
  TCustomRVData& doc = Data();
  bool ok = false;
  try {
    ok = doc.LoadRVF(*decoded);
  } catch (const std::exception& e) {
    doc.LastRVFError = e.what();
  }
  if (ok) return TextBoxLoadResult::Loaded;
  if (reason)
    *reason = doc.LastRVFError.isEmpty() ? QStringLiteral("the document could not be read")
                                         : QString::fromUtf8(doc.LastRVFError);
  // Items read before the error stay in the document and are kept as a partial result.
  return doc.ItemCount() > 0 ? TextBoxLoadResult::Partial : TextBoxLoadResult::Failed;
}

// After Clear the first text style is made Unicode for the import; the next Clear puts the
// standard style set back. Each hyperlink's tag is built from its target alone, through
// codec.encode when present, else the raw target. A thrown error leaves a cleared document and
// false.
bool TextBoxDocument::ImportHtml(const QString& html, const TextBoxLinkCodec& codec) {
  Clear();
  TCustomRVData& doc = Data();
  try {
    // Unicode text keeps every character of the page.
    style_->TextStyles().Items(0)->Unicode = true;
    TRvHtmlImporter importer;
    importer.Encoding = rvhtmleUTF8;
    importer.DefaultFontName = QStringLiteral("Arial");
    importer.DefaultCFontName = QStringLiteral("Arial");
    importer.DefaultFontSize = 10;
    importer.DefaultColor = static_cast<TColor>(defaultTextColor_);
    importer.Options = rvhtmloBasePathLinks;
    importer.OnReadHyperlink = [&codec](const QString& target, int&, TRVTag& tag) {
      tag.Str = textTag(codec.encode ? codec.encode(target, QString(), QString(), QString()) : target);
    };
    importer.LoadHtml(doc, html.toUtf8());
    return true;
  } catch (const std::exception&) {
    Clear();
    return false;
  }
}

// Text style 0 is copied into a new style at the end, which after Clear is index 3, and given the
// font name (Arial when empty) and a size from 1 to 1638 (else 10). Each line becomes an item in
// that style with paragraph style 0.
void TextBoxDocument::SetPlainText(const QString& text, const QString& fontName, int fontSize) {
  Clear();
  TFontInfos& t = style_->TextStyles();
  // The typing style of a new text box: style 0 in the user's font and size.
  TFontInfo* s = t.Add();
  s->Assign(*t.Items(0));
  s->StyleName = "Normal text";
  s->FontName = fontName.isEmpty() ? QStringLiteral("Arial") : fontName;
  s->Size = fontSize > 0 && fontSize <= 1638 ? fontSize : 10;
  s->Unicode = true;
  s->Standard = false;
  const int styleNo = t.Count() - 1;
  QString normalized = text;
  // CR LF must be replaced before a lone CR, or it would count as two breaks: "a\r\nb\rc" becomes
  // "a\nb\nc", three lines. Empty text still gives one empty line and so one item.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = normalized.split(QLatin1Char('\n'));
  TCustomRVData& doc = Data();
  for (const QString& line : lines) doc.AddTextW(line, styleNo, 0);
}

void TextBoxDocument::UseArialForBaseStyles() {
  TFontInfos& t = style_->TextStyles();
  // Only the first two text styles, normal text and hyperlinks, fewer when the list is shorter.
  for (int i = 0; i < std::min(2, t.Count()); ++i) t.Items(i)->FontName = QStringLiteral("Arial");
}

// Resets out, drops unused styles, then rewrites picture paths and older link tags in every item,
// cells included, before the two HTML passes and the RVF, so all three stored forms agree. Any
// thrown error returns false with out possibly filled in part.
bool TextBoxDocument::Save(const TextBoxLinkCodec& codec, bool convertOldLinks, TextBoxStoredContent& out) {
  out = TextBoxStoredContent();
  TCustomRVData& doc = Data();
  try {
    doc.RemoveUnusedStyles(true, true, true);
    // Links of the older form become comma text, and pictures that moved
    // beside the site get their new path, before either HTML pass.
    forEachItemDeep(doc, [&](TCustomRVData& data, int itemNo) {
      TCustomRVItemInfo* item = data.GetItem(itemNo);
      if (item->StyleNo == rvsPicture || item->StyleNo == rvsHotPicture) {
        QString path = tagText(data.GetItemTextRaw(itemNo));
        // The stored path changes only when the picture was found in the site's picture folder.
        if (locatePicture(pictureFolder_, path)) data.SetItemTextRaw(itemNo, textTag(path));
      }
      // Converting a link needs all three codec functions; without them, or without the flag, only
      // the picture paths are fixed.
      if (!convertOldLinks || item->Tag.Str.isEmpty() || !codec.decode || !codec.decodeOld || !codec.encode) return;
      if (!item->GetBoolValueEx(1, data.GetRVStyle())) return;  // not a hyperlink
      const QString tag = tagText(item->Tag.Str);
      QString url, target, title, style;
      codec.decode(tag, url, target, title, style);
      // The decoder returns a URL only for comma text; an empty URL means the older form, which
      // decodeOld reads and encode writes again with an empty title.
      if (!url.isEmpty()) return;  // already comma text
      codec.decodeOld(tag, url, target, style);
      item->Tag.Str = textTag(codec.encode(url, target, style, QString()));
    });
    // The design pass collects nothing; the export pass fills out.pictures and out.downloads.
    out.html = bodyHtml(doc, false, codec, nullptr);
    out.exportHtml = bodyHtml(doc, true, codec, &out);
    QByteArray rvf;
    // The HTML is already in out when saving the RVF fails.
    if (!doc.SaveRVF(rvf)) return false;
    out.rvf = base64Lines(rvf);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int TextBoxDocument::DocumentHeight(int width) {
  // A width of at least 1 is laid out, so zero or negative widths still give a height.
  helper_->Init(std::max(1, width));
  return helper_->RichText().DocumentHeight;
}

bool TextBoxDocument::DrawPicture(int width, int height, QRgb fill, QRgb key, const QString& path) {
  if (width <= 0 || height <= 0) return false;
  // The picture is never larger than a sane bitmap, whatever the file says.
  const int w = std::min(width, kTextBoxMaxSide);
  int h = std::min(height, kTextBoxMaxSide);
  if (qint64(w) * h > kTextBoxMaxArea) h = int(std::max<qint64>(1, kTextBoxMaxArea / w));
  // One page as high as the box: nothing below it is laid out on pages.
  helper_->Init(w);
  // Only the first page, as high as the picture, is formatted, and that page is what DrawPage
  // draws.
  helper_->FormatNextPage(h);
  QImage image(w, h, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  // The helper draws with a transparent background, so the fill colour shows wherever the document
  // draws nothing.
  image.fill(QColor::fromRgb(fill));
  {
    // The painter ends with this block, before the image is written to the file.
    QPainter painter(&image);
    helper_->DrawPage(1, painter, true, h);
  }
  // The key colour goes to SaveGifKeyed, whose result is returned.
  return SaveGifKeyed(image, key, path);
}

}  // namespace tavolin
