/*
 * Writes document items, and the body of a document, as HTML bytes. SaveHTMLBodyToStream runs a
 * BodyWriter, which walks one document's items in order. The writer opens and closes paragraph
 * divs, list tags and list-item tags as paragraphs and markers change. It writes text runs itself
 * and hands other items to SaveItemToHTML, which picks a writer for each kind of item. Pictures,
 * bullets and list images reach files through SaveImageListPicture and SaveRVDataImage, which
 * number JPEG files beside the page; a shared bullet list lets a list picture that was already
 * saved be reused. Most item writers first let an event hook in the context supply the markup or
 * the file location.
 */
#include "richtext/io/CRVDataHTML.h"

#include "platform/AlphaPixels.h"
#include "platform/PictureFile.h"
#include "richtext/document/CRVData.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"
#include "platform/FileUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <exception>

namespace tavolin {

namespace {

const QByteArray kCRLF("\r\n");

// Text of a QString as HTML: & < > escaped, characters beyond ASCII as one
// numeric reference per code point; runs of blanks kept visible the way the
// 8-bit writer does ("&nbsp; "). With edges, a blank at either end is a plain
// space where a browser keeps it (so that the line may break there) and
// "&nbsp;" where it would drop it (see THTMLBlankEdges). With HTMLCode the
// text is written as it is.
QByteArray ansiTextToHTML(const QString& text, bool htmlCode, THTMLBlankEdges* edges = nullptr) {
  // HTML code passes through unescaped; it reports no trailing plain blank, so the next item may
  // start with a plain space.
  if (htmlCode) {
    if (edges) edges->endsWithPlainBlank = false;
    return text.toUtf8();
  }
  QByteArray out;
  out.reserve(text.size() + 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t cp = text[i].unicode();
    // A surrogate pair is joined into one code point, so it yields one numeric reference rather
    // than two.
    if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    switch (cp) {
      case '&':
        out.append("&amp;");
        continue;
      case '<':
        out.append("&lt;");
        continue;
      case '>':
        out.append("&gt;");
        continue;
      case ' ': {
        qsizetype n = 1;
        while (i + n < text.size() && text[i + n] == QLatin1Char(' ')) ++n;
        const bool dropsFirst = edges && i == 0 && edges->blankBefore;
        const bool dropsLast = edges && i + n == text.size() && edges->lineEnd;
        // Three spaces in the middle of the text give "&nbsp;&nbsp; ", so the line can still break
        // after them; at a line end they give three "&nbsp;"; a single space opening text after a
        // dropped blank gives "&nbsp;".
        if (dropsLast) {
          for (qsizetype k = 0; k < n; ++k) out.append("&nbsp;");
        } else if (dropsFirst && n == 1) {
          out.append("&nbsp;");
        } else {
          for (qsizetype k = 0; k + 1 < n; ++k) out.append("&nbsp;");
          out.append(' ');
        }
        i += n - 1;
        continue;
      }
      default:
        break;
    }
    // Above ASCII each code point becomes one reference; below the blank only the tab is kept as
    // it is.
    if (cp >= 0x80)
      out.append(HtmlCharRef(cp));
    else if (cp >= 0x20 || cp == '\t')
      out.append(char(cp));
    else
      out.append(' ');  // control characters never reach the page
  }
  // Empty text passes the incoming state on unchanged; otherwise a trailing space or tab tells the
  // next item that its leading blank would be dropped.
  if (edges)
    edges->endsWithPlainBlank = text.isEmpty() ? edges->blankBefore : out.endsWith(' ') || out.endsWith('\t');
  return out;
}

QString itemTextAsString(const TCustomRVData& data, int itemNo) {
  const TCustomRVItemInfo* item = data.GetItem(itemNo);
  const QByteArray& raw = data.GetItemTextRaw(itemNo);
  // The raw bytes of Unicode items are read as wide text directly; 8-bit items go through the code
  // page of their actual text style first.
  if (item->IsUnicode()) return RawToWideString(raw);
  return RawToWideString(AnsiToUnicode(data.GetStyleCodePage(data.GetActualStyle(item)), raw));
}

// A case-insensitive compare against a Latin-1 literal, used for font names.
bool sameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QByteArray relativeTo(const QString& path, const QByteArray& fileName) {
  const QString name = QString::fromUtf8(fileName);
  // An empty base path, or a file name that is not absolute, is kept as given with its backslashes
  // converted; only an absolute name is made relative, e.g. path /out and /out/img/a.png give
  // img/a.png.
  if (path.isEmpty()) return ConvertBackslashes(fileName);
  QString local = name;
  local.replace('\\', '/');
  if (!QDir::isAbsolutePath(local)) return ConvertBackslashes(fileName);
  return QDir(path).relativeFilePath(local).toUtf8();
}

// The vertical-shift style of a rectangle item (with CSS only).
QByteArray vShiftStyle(const TRVRectItemInfo& item, int imageHeight) {
  // Nothing is written when there is no shift, no height to scale by, or VAlign is not 0.
  if (item.VShift == 0 || imageHeight == 0 || item.VAlign != 0) return {};
  // Without VShiftAbs the shift is a percentage of the height, rounded half away from zero: height
  // 30 with VShift 25 gives (750+50)/100 = 8 px, and VShift -25 gives -8; the 64-bit product keeps
  // large values from overflowing.
  const int v = item.VShiftAbs ? item.VShift
                               : static_cast<int>((static_cast<qint64>(imageHeight) * item.VShift +
                                                   (item.VShift >= 0 ? 50 : -50)) / 100);
  // A length needs its unit, or browsers drop it.
  return "vertical-align : " + QByteArray::number(v) + "px";
}

QByteArray titleOf(const QByteArray& hint) { return GetHTMLTitleAttr(1, hint); }

// A location from an event or the document is written quoted and escaped.
QByteArray srcAttr(const QByteArray& location) { return "src=\"" + EscapeHTMLAttr(ConvertBackslashes(location)) + "\""; }

void savePicture(QByteArray& out, const TRVGraphicItemInfo& g, TRVItemHTMLContext& ctx) {
  QByteArray location;
  // A picture is referred to by its own file name only when it has one and the option asks for it;
  // otherwise the image is saved out.
  const bool byFileName = !g.ImageFileName.isEmpty() && (ctx.Options & rvhtmlPictureFileNames);
  if (byFileName) location = relativeTo(ctx.Path, g.ImageFileName);
  bool doDefault = true;
  // The SaveImage event may fill location itself and clear doDefault to keep it.
  if (ctx.Events && ctx.Events->SaveImage)
    ctx.Events->SaveImage(*ctx.RVData, ctx.ItemNo, ctx.Path, ctx.BackgroundColor, location, doDefault);
  if (doDefault) {
    // When doDefault stays set, the location is computed again and anything the event wrote is
    // replaced.
    if (byFileName)
      location = relativeTo(ctx.Path, g.ImageFileName);
    else
      location = g.Image ? SaveRVDataImage(*g.Image, ctx) : QByteArray();
  }
  // With no location no tag is written at all, and the picture is left out of the page.
  if (location.isEmpty()) return;
  QByteArray attrs;
  if (ctx.Options & rvhtmlPictureBorder0) AddWithSpace(attrs, "border=0");
  // Explicit sizes on the item force width and height even when the sizes option is off.
  if (((ctx.Options & rvhtmlPictureSizes) && !g.NoHTMLImageSize) || g.ImageWidth > 0 || g.ImageHeight > 0)
    AddWithSpace(attrs, "width=" + QByteArray::number(g.GetImageWidth()) + " height=" +
                            QByteArray::number(g.GetImageHeight()));
  // With CSS an alt attribute is always written, empty if the item has none.
  if (!g.Alt.isEmpty() || ctx.UseCSS) AddWithSpace(attrs, "alt=\"" + EscapeHTMLAttr(g.Alt) + "\"");
  AddWithSpace(attrs, titleOf(g.Hint));
  if (ctx.UseCSS) {
    const QByteArray vs = vShiftStyle(g, g.GetImageHeight());
    if (!vs.isEmpty()) AddWithSpace(attrs, "style=\"" + vs + "\"");
  }
  out += "<IMG";
  // VAlign 1 becomes the align attribute; the style shift comes from vShiftStyle only for VAlign
  // 0.
  if (g.VAlign == 1) out += " align=middle";
  // The attributes are framed by single spaces, so the tag reads "<IMG attrs src=...>", or "<IMG
  // src=...>" when there are none.
  out += attrs.isEmpty() ? QByteArray(" ") : " " + attrs + " ";
  out += srcAttr(location) + ">";
}

void saveBullet(QByteArray& out, const TRVBulletItemInfo& b, TRVItemHTMLContext& ctx) {
  QByteArray location;
  bool doDefault = true;
  if (ctx.Events && ctx.Events->SaveImage)
    ctx.Events->SaveImage(*ctx.RVData, ctx.ItemNo, ctx.Path, ctx.BackgroundColor, location, doDefault);
  const int w = b.GetImageWidth(), h = b.GetImageHeight();
  // The event's location survives only if the event clears doDefault; otherwise the image-list
  // picture is saved, or reused from the bullet list.
  if (doDefault) location = SaveImageListPicture(b.ImageList, b.GetImageIndex(false), nullptr, ctx);
  // size always starts and ends with a space, so it fits between "<IMG" and the next attribute.
  QByteArray size = (ctx.Options & rvhtmlPictureBorder0) ? QByteArray(" border=0 ") : QByteArray(" ");
  if ((ctx.Options & rvhtmlPictureSizes) && !b.NoHTMLImageSize)
    size += "width=" + QByteArray::number(w) + " height=" + QByteArray::number(h) + " ";
  QByteArray attrs;
  if (ctx.UseCSS) {
    const QByteArray vs = vShiftStyle(b, h);
    if (!vs.isEmpty()) AddWithSpace(attrs, "style=\"" + vs + "\"");
    AddWithSpace(attrs, "alt=\"\"");
  }
  AddWithSpace(attrs, titleOf(b.Hint));
  // One Spacing value is written for both the horizontal and the vertical gap.
  if (b.Spacing > 0)
    AddWithSpace(attrs, "hspace=" + QByteArray::number(b.Spacing) + " vspace=" + QByteArray::number(b.Spacing));
  if (!attrs.isEmpty()) attrs = " " + attrs + " ";
  out += "<IMG" + size + attrs + "src=\"" + EscapeHTMLAttr(location) + "\">";
}

void saveBreak(QByteArray& out, const TRVBreakItemInfo& br, TRVItemHTMLContext& ctx) {
  // A title that is present gets a trailing space, so it sits before the end of the tag.
  QByteArray t = titleOf(br.Hint);
  if (!t.isEmpty()) t += ' ';
  const QByteArray size = QByteArray::number(br.LineWidth);
  // There are three forms: a CSS colour style when CSS or styled breaks are on and the line has a
  // colour, a bare rule for clNone, and otherwise the colour attribute.
  if ((ctx.UseCSS || (ctx.Options & rvhtmlStyledBreaks)) && br.LineColor != clNone)
    out += "<HR noshade size=" + size + " " + t + "style=\"color : " + HtmlColorString(br.LineColor) + "\">";
  else if (br.LineColor == clNone)
    out += "<HR noshade size=" + size + " " + t + ">";
  else
    out += "<HR noshade size=" + size + " color=" + HtmlColorString(br.LineColor, true) + " " + t + ">";
}

void saveTab(QByteArray& out, const TRVTabItemInfo& tab, TRVItemHTMLContext& ctx) {
  const TRVStyle* style = ctx.RVData->GetRVStyle();
  // The tab's width in blanks comes from the style, or 8 when there is no style or its value is
  // not positive.
  const int count = style && style->SpacesInTab > 0 ? style->SpacesInTab : 8;
  QByteArray piece;
  int length = 0;
  // A leader's characters are repeated, and its byte length counts as its width.
  if (!tab.Leader.isEmpty()) {
    piece = ansiTextToHTML(RawToWideString(AnsiToUnicode(0, tab.Leader)), false);
    length = static_cast<int>(tab.Leader.size());
  } else {
    // A plain space where the line starts or one was just written would be
    // dropped: the pair then starts with the fixed blank.
    piece = ctx.Blanks && ctx.Blanks->blankBefore ? QByteArray("&nbsp; ") : QByteArray(" &nbsp;");
    length = 2;
  }
  // The number of copies rounds up, so the tab is at least count wide: count 8 with a leader of 3
  // gives 3 copies (9 characters); with no leader, pieces of two blanks give 4 copies.
  const int copies = (count + length - 1) / length;
  for (int i = 0; i < copies; ++i) out += piece;
  // A plain space ending the line would be dropped: the tab's last blank
  // there is the fixed one.
  if (copies > 0 && tab.Leader.isEmpty() && ctx.Blanks && ctx.Blanks->lineEnd && out.endsWith(' ')) {
    out.chop(1);
    out += "&nbsp;";
  }
  // Reports whether the tab ended in a plain space, so the next text knows whether its first blank
  // must be fixed; when nothing was written, the incoming state carries over.
  if (ctx.Blanks) ctx.Blanks->endsWithPlainBlank = copies > 0 ? out.endsWith(' ') : ctx.Blanks->blankBefore;
}

// The text of a marker shown as text: its display string through the marker
// font's character mapping.
QByteArray markerText(const TRVMarkerItemInfo& m, const TRVListLevel& level) {
  const TRVMarkerFont* font = level.FontOrNull();
  // A level without its own font is treated as Arial, which reaches the plain-text path below.
  const QString face = font ? font->Name : QStringLiteral("Arial");
  // Unicode bullets are checked before the font faces: their format string is written as text
  // whatever the font.
  if (level.ListType == rvlstUnicodeBullet) return ansiTextToHTML(level.FormatStringW, false);
  if (sameText(face, "Wingdings")) {
    QByteArray out;
    // Each byte of the display string becomes one code-point reference through the Wingdings
    // mapping.
    for (char c : m.DisplayString) out += HtmlCharRef(WingdingsToUnicode(static_cast<unsigned char>(c)));
    return out;
  }
  if (sameText(face, "Symbol")) return MakeHTMLCharRefsA(m.DisplayString);
  // For other fonts the display string is converted with code page 0 and escaped like item text.
  return ansiTextToHTML(RawToWideString(AnsiToUnicode(0, m.DisplayString)), false);
}

void saveMarker(QByteArray& out, const TRVMarkerItemInfo& m, TRVItemHTMLContext& ctx) {
  // Markers are written here only in MarkersAsText mode; otherwise the list-item tag shows them.
  if (!(ctx.Options & rvhtmlMarkersAsText)) return;
  const TRVStyle* style = ctx.RVData->GetRVStyle();
  const TRVListLevel* level = style ? m.GetLevelInfo(style) : nullptr;
  if (!level) return;
  // width runs from the marker to the text: LeftIndent 24, FirstIndent -12 and MarkerIndent 0 give
  // 12 px.
  const int width = level->LeftIndent + level->FirstIndent - level->MarkerIndent;
  const bool spanWidth = ctx.UseCSS && level->MarkerIndent >= level->LeftIndent;
  auto image = [&](const QByteArray& location, int w, int h) {
    QByteArray tag = (ctx.Options & rvhtmlPictureBorder0) ? QByteArray("<IMG border=0 ") : QByteArray("<IMG ");
    if ((ctx.Options & rvhtmlPictureSizes) && !m.NoHTMLImageSize)
      tag += "width=" + QByteArray::number(w) + " height=" + QByteArray::number(h) + " ";
    return tag + "src=\"" + EscapeHTMLAttr(ConvertBackslashes(location)) + "\">";
  };
  switch (level->ListType) {
    case rvlstPicture: {
      QByteArray location;
      bool doDefault = true;
      if (ctx.Events && ctx.Events->SaveImage)
        ctx.Events->SaveImage(*ctx.RVData, ctx.ItemNo, ctx.Path, ctx.BackgroundColor, location, doDefault);
      // The picture's own size is read, so the width and height written match the source.
      const QImage img = level->PictureOrNull() ? level->PictureOrNull()->ToImage() : QImage();
      if (doDefault) location = SaveImageListPicture(nullptr, -1, level->PictureOrNull(), ctx);
      out += image(location, img.width(), img.height());
      return;
    }
    case rvlstImageList:
    case rvlstImageListCounter: {
      const TCustomImageList* il = level->ImageList;
      const int w = il ? il->Width() : 0, h = il ? il->Height() : 0;
      const int index = MarkerImageIndex(*level, m);
      QByteArray location;
      bool doDefault = true;
      if (ctx.Events && ctx.Events->SaveImage)
        ctx.Events->SaveImage(*ctx.RVData, ctx.ItemNo, ctx.Path, ctx.BackgroundColor, location, doDefault);
      if (doDefault) location = SaveImageListPicture(il, index, nullptr, ctx);
      // Image-list markers get the fixed-width span; picture markers do not.
      if (spanWidth) out += "<SPAN style=\"width:" + QByteArray::number(width) + "px\">";
      out += image(location, w, h);
      if (spanWidth) out += "</SPAN>";
      return;
    }
    default:
      break;
  }
  // Text markers fall back to default-constructed fonts when the level or text style 0 has none;
  // style is not null here, since level was found through it.
  const TRVMarkerFont defaultFont;
  const TRVMarkerFont& font = level->FontOrNull() ? *level->FontOrNull() : defaultFont;
  const TFontInfo* base = style->TextStyles().At(0);
  const TFontInfo fallback;
  const TFontInfo& d = base ? *base : fallback;
  // With CSS the marker font and its width go into one span style; without CSS, font tags relative
  // to text style 0 wrap the text.
  if (ctx.UseCSS) {
    out += "<SPAN style=\"" + GetMarkerFontCSS(font, true);
    if (level->MarkerIndent >= level->LeftIndent) out += " width: " + QByteArray::number(width) + "px;";
    out += "\">";
  } else {
    out += GetMarkerFontOpenTags(font, d, true);
  }
  out += markerText(m, *level);
  out += ctx.UseCSS ? QByteArray("</SPAN>") : GetMarkerFontCloseTags(font, d, true);
}

}  // namespace

int WingdingsToUnicode(int c) {
  // Codes listed here return fixed code points; the others fall to the range rules below and
  // finally to one default, so every input yields a reference.
  switch (c) {
    case 40: return 9742;
    case 69: return 9756;
    case 70: return 9758;
    case 74: return 9786;
    case 82: return 9788;
    case 92: return 2384;
    case 107: return 38;
    case 108: return 9679;
    case 109: case 161: case 162: case 163: case 166: return 9675;
    case 110: return 9632;
    case 111: case 112: case 113: case 114: case 120: case 121: case 122: case 127: case 168: case 253: case 254:
    case 255:
      return 9633;
    case 115: case 116: case 119: return 9830;
    case 117: case 118: return 9670;
    case 158: return 183;
    case 160: case 167: return 9642;
    case 164: case 165: return 9678;
    case 213: case 215: case 219: case 223: case 231: case 239: return 9668;
    case 214: case 216: case 220: case 224: case 232: case 240: return 9658;
    case 217: case 221: case 225: case 233: case 241: return 9650;
    case 218: case 222: case 226: case 234: case 242: return 9660;
    case 249: case 250: return 9643;
    default: break;
  }
  // Codes inside these ranges are shifted by a constant or share one value, e.g. 130 - 80 = 50.
  if (c >= 128 && c <= 138) return c - 80;
  if (c >= 139 && c <= 149) return c - 91;
  if (c >= 169 && c <= 182) return 9733;
  if (c >= 183 && c <= 194) return 9678;
  return 8226;
}

QByteArray SaveRVDataImage(const TRVGraphic& picture, TRVItemHTMLContext& ctx) {
  // SaveImage2 sees the running counter and may advance it; the value is written back even when
  // the event leaves doDefault set, so the default numbering continues from it.
  if (ctx.Events && ctx.Events->SaveImage2) {
    QByteArray location;
    bool doDefault = true;
    int counter = ctx.ImageSaveNo ? *ctx.ImageSaveNo : 0;
    ctx.Events->SaveImage2(picture, ctx.Path, ctx.ImagePrefix, counter, location, doDefault);
    if (ctx.ImageSaveNo) *ctx.ImageSaveNo = counter;
    if (!doDefault) return location;
  }
  QImage img;
  // A metafile is written as the picture it draws at its size.
  if (picture.IsMetafile()) img = picture.ToImage();
  else img = DecodedPictureBytes(picture.Data);
  // Data that does not decode, no output folder, or no counter to number files with: no location.
  if (img.isNull()) return {};
  if (ctx.Path.isEmpty() || !ctx.ImageSaveNo) return {};
  // flattened on the background colour: the page picture is a plain JPEG
  QImage flat(img.size(), QImage::Format_RGB32);
  flat.fill(ctx.BackgroundColor == clNone ? QColor(Qt::white) : QColor(ColorToQRgb(ctx.BackgroundColor)));
  {
    QPainter p(&flat);
    // Drawing over an opaque fill blends transparent pixels into the background colour.
    p.drawImage(0, 0, PremultipliedArgb32(img));
  }
  const QString prefix = QString::fromUtf8(ctx.ImagePrefix);
  QString name;
  // Numbers are tried upward from the last one used: with prefix img and counter 4 the first try
  // is img5.jpg; an existing file is skipped unless overwriting is allowed and it is a writable
  // regular file.
  for (;;) {
    ++*ctx.ImageSaveNo;
    name = prefix + QString::number(*ctx.ImageSaveNo) + ".jpg";
    const QFileInfo fi(QDir(ctx.Path).filePath(name));
    if (!fi.exists() || ((ctx.Options & rvhtmlOverwritePictures) && fi.isWritable() && fi.isFile())) break;
    // The search gives up past a million, which bounds the loop.
    if (*ctx.ImageSaveNo > 1000000) return {};
  }
  const QString full = QDir(ctx.Path).filePath(name);
  // The prefix may hold subfolders, and these are created before writing.
  QDir().mkpath(QFileInfo(full).absolutePath());
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  // The JPEG is encoded in memory first, so a failed encode writes no file.
  if (!flat.save(&buf, "JPG")) return {};
  if (!WriteFileAtomic(full, bytes)) return {};
  // The location returned is the relative name, not the full path.
  return ConvertBackslashes(name.toUtf8());
}

QByteArray SaveImageListPicture(const TCustomImageList* imageList, int imageIndex, const TRVListPicture* picture,
                                TRVItemHTMLContext& ctx) {
  // A picture is identified by its class name and its data, joined by a zero byte; image-list
  // entries are matched by list and index.
  const QByteArray key = picture ? picture->GraphicClass + '\0' + picture->Data : QByteArray();
  if (ctx.Bullets) {
    // A match must also have the same background colour, because the saved picture is flattened
    // onto it.
    for (const TRVHTMLBulletInfo& b : *ctx.Bullets)
      if (b.ImageList == imageList && b.ImageIndex == imageIndex && b.PictureKey == key &&
          b.BackColor == ctx.BackgroundColor)
        return b.FileName;
  }
  const QImage source = imageList ? imageList->Image(imageIndex) : picture ? picture->ToImage() : QImage();
  const int w = imageList ? imageList->Width() : source.width();
  const int h = imageList ? imageList->Height() : source.height();
  // Nothing is saved for a list or picture of zero size.
  if (w <= 0 || h <= 0) return {};
  // The picture is drawn at the top left of a canvas the size of the list, filled with the
  // background colour.
  QImage bmp(w, h, QImage::Format_RGB32);
  bmp.fill(ctx.BackgroundColor == clNone ? QColor(Qt::white) : QColor(ColorToQRgb(ctx.BackgroundColor)));
  if (!source.isNull()) {
    QPainter p(&bmp);
    p.drawImage(0, 0, PremultipliedArgb32(source));
  }
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  bmp.save(&buf, "PNG");
  // Wrapped as a PNG graphic, it takes the same saving path as document pictures, events included.
  const TRVGraphic g("TPNGObject", png);
  const QByteArray location = SaveRVDataImage(g, ctx);
  // Only a successful save is remembered, so a failed one is tried again next time.
  if (ctx.Bullets && !location.isEmpty())
    ctx.Bullets->append({location, ctx.BackgroundColor, imageList, imageIndex, key});
  return location;
}

void SaveItemToHTML(QByteArray& out, const TCustomRVItemInfo& item, TRVItemHTMLContext& ctx) {
  // Each kind goes to its writer by dynamic type; components are left to the SaveComponent event
  // and write nothing without it.
  if (auto* m = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
    saveMarker(out, *m, ctx);
  } else if (auto* g = dynamic_cast<const TRVGraphicItemInfo*>(&item)) {
    savePicture(out, *g, ctx);
  } else if (auto* b = dynamic_cast<const TRVBulletItemInfo*>(&item)) {
    saveBullet(out, *b, ctx);
  } else if (auto* br = dynamic_cast<const TRVBreakItemInfo*>(&item)) {
    saveBreak(out, *br, ctx);
  } else if (auto* tab = dynamic_cast<const TRVTabItemInfo*>(&item)) {
    saveTab(out, *tab, ctx);
  } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
    table->SaveToHTML(out, ctx);
  } else if (item.StyleNo == rvsComponent) {
    if (ctx.Events && ctx.Events->SaveComponent) out += ctx.Events->SaveComponent(*ctx.RVData, ctx.ItemNo);
  }
  // text is written by the document writer
}

// ------------------------------------------------------------------ list tags

namespace {

const TRVListLevel* levelOf(const TRVListInfo* list, int level) {
  // Levels past the last defined one reuse the last: with 3 levels, level 5 gives level 2; a
  // negative level or a missing list gives null.
  if (!list || list->Levels.Count() == 0 || level < 0) return nullptr;
  return list->Levels[std::min(level, list->Levels.Count() - 1)];
}

const TRVListInfo* listOf(const TRVStyle& style, int listNo) {
  const TRVListInfos& lists = style.ListStyles();
  // A list number out of range gives null, and the tag writers skip it.
  return listNo >= 0 && listNo < lists.Count() ? static_cast<const TRVListInfo*>(lists.Item(listNo)) : nullptr;
}

}  // namespace

void WriteListLevelChanges(QByteArray& out, int fromLevel, bool css, const TRVListInfo* list, int toLevel) {
  // Closes the levels from fromLevel down to just above toLevel, then opens the levels above
  // fromLevel up to toLevel; for any pair only one loop runs. E.g. 2→0 closes 2 and 1, and -1→1
  // opens 0 and 1.
  for (int i = fromLevel; i > toLevel; --i)
    if (const TRVListLevel* l = levelOf(list, i)) out += l->GetHTMLCloseTag();
  for (int i = fromLevel + 1; i <= toLevel; ++i)
    if (const TRVListLevel* l = levelOf(list, i)) out += l->GetHTMLOpenTag(css);
  // A line end is written only when the level changed.
  if (fromLevel != toLevel) out += kCRLF;
}

void OpenCloseLists(QByteArray& out, const TRVMarkerItemInfo* prev, const TRVMarkerItemInfo& marker, bool css,
                    const TRVStyle& style) {
  // In the same list only the levels step; for a different list the previous one is closed fully
  // (to -1) and the new one is opened from nothing.
  if (prev && prev->ListNo == marker.ListNo) {
    WriteListLevelChanges(out, prev->Level, css, listOf(style, prev->ListNo), marker.Level);
    return;
  }
  if (prev) WriteListLevelChanges(out, prev->Level, css, listOf(style, prev->ListNo), -1);
  WriteListLevelChanges(out, -1, css, listOf(style, marker.ListNo), marker.Level);
}

QByteArray GetLIStyleAttr(const TCustomRVData& data, int itemNo, TRVItemHTMLContext& ctx) {
  const auto* m = dynamic_cast<const TRVMarkerItemInfo*>(data.GetItem(itemNo));
  const TRVStyle* style = data.GetRVStyle();
  if (!m || !style) return {};
  QByteArray parts;
  auto add = [&parts](const QByteArray& p) {
    if (!parts.isEmpty()) parts += ";";
    parts += p;
  };
  const TRVListLevel* level = m->GetLevelInfo(style);
  if (level && (level->ListType == rvlstPicture || level->ListType == rvlstImageList ||
                level->ListType == rvlstImageListCounter)) {
    QByteArray location;
    bool doDefault = true;
    // A copy carrying this item's number goes to the image savers, so the caller's context keeps
    // its own item number.
    TRVItemHTMLContext c = ctx;
    c.ItemNo = itemNo;
    if (ctx.Events && ctx.Events->SaveImage)
      ctx.Events->SaveImage(data, itemNo, ctx.Path, ctx.BackgroundColor, location, doDefault);
    if (doDefault) {
      if (level->ListType == rvlstPicture) {
        const QImage img = level->PictureOrNull() ? level->PictureOrNull()->ToImage() : QImage();
        location = SaveImageListPicture(nullptr, -1, level->PictureOrNull(), c);
      } else {
        location = SaveImageListPicture(level->ImageList, MarkerImageIndex(*level, *m), nullptr, c);
      }
    }
    if (!location.isEmpty())
      add("list-style-image: url('" + EscapeHTMLAttr(ConvertBackslashes(location)).replace('\'', "%27") + "')");
  }
  const TParaInfo* para = style->ParaStyles().At(m->ParaNo);
  // The list item's own margin is reset when the paragraph is indented.
  if (para && para->LeftIndent != 0) add("margin-left: 0");
  // The item's text keeps its paragraph's alignment, as plain paragraphs do.
  if (para && para->Alignment == rvaCenter) add("text-align:center");
  else if (para && para->Alignment == rvaRight) add("text-align:right");
  else if (para && para->Alignment == rvaJustify) add("text-align:justify");
  // LineSpacing 150 gives line-height:1.50, and 95 gives 0.95.
  if (para && para->LineSpacing != 0 && para->LineSpacing != 100)
    add("line-height:" + QByteArray::number(para->LineSpacing / 100) + "." +
        QByteArray::number(std::abs(para->LineSpacing % 100)).rightJustified(2, '0') + ";");
  // add joins the parts with ';'; with no parts no attribute is written.
  return parts.isEmpty() ? QByteArray() : " style=\"" + parts + "\"";
}

// ------------------------------------------------------------------ the body-only writer

namespace {

// Writes one document's items as body HTML in a single pass. Between items it keeps the open
// paragraph div, the open list item and the stack of open list levels, so each item closes only
// what the next one needs closed. None of this state is reset, so each writer serves one call to
// Write.
class BodyWriter {
 public:
  BodyWriter(const TCustomRVData& data, QByteArray& out, TRVHTMLSaveParams& p, TRVHTMLBulletList& bullets)
      : data_(data), out_(out), p_(p), style_(*data.GetRVStyle()), bullets_(bullets) {
    ctx_.RVData = &data;
    ctx_.Path = p.Path;
    ctx_.ImagePrefix = p.ImagePrefix;
    ctx_.ImageSaveNo = &p.ImageSaveNo;
    ctx_.BackgroundColor = p.Color;
    ctx_.Options = p.Options;
    // This writer writes items without CSS.
    ctx_.UseCSS = false;
    ctx_.Bullets = &bullets_;
    ctx_.Events = &p.Events;
  }

  void Write() {
    const bool px = p_.Options & rvhtmlPixelMode;
    const TFontInfo& s0 = textStyle(0);
    // Unless NoWrapper is set, the font tags of text style 0 wrap the body, and runs of other
    // styles write tags relative to it.
    if (!(p_.Options & rvhtmlNoWrapper)) out_ += GetBodyOnlyFontOpenTags(s0, s0, px) + kCRLF;
    for (int i = 0; i < data_.ItemCount(); ++i) writeItem(i);
    // The closing order matters: first the open list item, then the lists holding it, then a
    // paragraph div, each paired with the paragraph event for the last item.
    if (liOpen_) {
      out_ += "</li>" + kCRLF;
      paraCode(lastItem_, false);
      liOpen_ = false;
    }
    closeLists(px);
    if (paraOpen_) {
      out_ += "</div>" + kCRLF;
      paraCode(lastItem_, false);
    }
    if (!(p_.Options & rvhtmlNoWrapper)) out_ += GetBodyOnlyFontCloseTags(s0, s0, px) + kCRLF;
    // A checkpoint after the last item becomes a trailing anchor.
    if (const TRVCPInfo* end = data_.PendingCheckpoint()) out_ += anchor(end);
  }

 private:
  const TFontInfo& textStyle(int no) {
    const TFontInfo* f = style_.TextStyles().At(no);
    return f ? *f : fallbackFont_;
  }

  void paraCode(int itemNo, bool opening) {
    // The paragraph event gets the item and whether its paragraph opens or closes; itemNo -1
    // (nothing written yet) skips it.
    if (!p_.Events.SaveParagraph || itemNo < 0) return;
    QByteArray code;
    p_.Events.SaveParagraph(data_, itemNo, opening, code);
    out_ += code;
  }

  QByteArray anchor(const TRVCPInfo* cp) {
    if ((p_.Options & rvhtmlCheckpointNames) && !cp->Name.isEmpty())
      return "<a name=\"" + EscapeHTMLAttr(cp->Name) + "\"></a>";
    // Unnamed checkpoints are numbered in writing order: the first becomes RichTextCheckpoint0.
    return "<a name=RichTextCheckpoint" + QByteArray::number(checkpointNo_++) + "></a>";
  }

  QByteArray paraOpenTag(int paraNo) {
    const TParaInfo* para = style_.ParaStyles().At(paraNo);
    QByteArray parts;
    QByteArray align;
    if (para) {
      // Indents are written only when positive.
      if (para->LeftIndent > 0) parts += "margin-left:" + QByteArray::number(para->LeftIndent) + "px;";
      if (para->RightIndent > 0) parts += "margin-right:" + QByteArray::number(para->RightIndent) + "px;";
      // Lines the text box never wraps (preformatted text) stay whole in a browser too.
      if (para->Options & rvpaoNoWrap) parts += "white-space:nowrap;";
      // Formatted with two decimal digits, as in GetLIStyleAttr, but only for percent line
      // spacing.
      if (para->LineSpacingType == rvlsPercent && para->LineSpacing != 100)
        parts += "line-height:" + QByteArray::number(para->LineSpacing / 100) + "." +
                 QByteArray::number(std::abs(para->LineSpacing % 100)).rightJustified(2, '0') + ";";
      switch (para->Alignment) {
        case rvaRight:
          align = " align=right";
          break;
        case rvaCenter:
          align = " align=center";
          break;
        case rvaJustify:
          align = " align=justify";
          break;
        default:
          break;
      }
    }
    return "<div" + align + (parts.isEmpty() ? QByteArray() : " style=\"" + parts + "\"") + ">";
  }

  // The opening tag of a hyperlink, empty when the item is none.
  QByteArray hyperlinkTag(int itemNo, const TCustomRVItemInfo& item) {
    if (!item.GetBoolValueEx(1, &style_)) return {};
    QByteArray target, extras;
    if (p_.Events.WriteHyperlink) p_.Events.WriteHyperlink(data_, itemNo, item.JumpIndex, target, extras);
    // A link with neither a target nor extras writes no anchor, so the item stays unlinked.
    if (target.isEmpty() && extras.isEmpty()) return {};
    return "<a href=\"" + EscapeHTMLAttr(target) + "\"" + (extras.isEmpty() ? QByteArray() : " " + extras) + ">";
  }

  bool endsLine(int itemNo) const {
    // The last item, or one followed by the first item of a new paragraph, ends the line.
    return itemNo + 1 >= data_.ItemCount() || !data_.GetItem(itemNo + 1)->GetSameAsPrev();
  }

  // The item's text; its blanks as the line around it needs them (a plain
  // space where a browser may break the line, "&nbsp;" where it would drop
  // the blank).
  QByteArray itemText(int itemNo, const TCustomRVItemInfo& item, int styleNo) {
    QByteArray supplied;
    // Text supplied by SaveItem is written as it is; only its trailing space feeds the blank
    // state.
    if (p_.Events.SaveItem && p_.Events.SaveItem(data_, itemNo, supplied)) {
      blankDropped_ = supplied.endsWith(' ');
      return supplied;
    }
    const QByteArray& raw = data_.GetItemTextRaw(itemNo);
    // An empty item alone on its line is written as "<BR>" instead of nothing.
    if (raw.isEmpty() && !item.GetSameAsPrev()) {
      if (itemNo == data_.ItemCount() - 1 || !data_.GetItem(itemNo + 1)->GetSameAsPrev()) {
        blankDropped_ = true;
        return "<BR>";
      }
    }
    const TFontInfo& s = textStyle(styleNo);
    const bool htmlCode = s.Options & rvteoHTMLCode;
    // Symbol-font text is turned into character references without adjusting its blank edges;
    // empty text keeps the previous state.
    if (sameText(s.FontName, "Symbol")) {
      QByteArray text = item.IsUnicode() ? MakeHTMLCharRefsW(RawToWideString(raw)) : MakeHTMLCharRefsA(raw);
      blankDropped_ = text.isEmpty() ? blankDropped_ : text.endsWith(' ');
      return text;
    }
    THTMLBlankEdges edges;
    // The state left by the previous item decides the first blank, and lineEnd decides the last.
    edges.blankBefore = blankDropped_;
    edges.lineEnd = endsLine(itemNo);
    QByteArray text = item.IsUnicode() ? UnicodeToHTML(raw, htmlCode, &edges)
                                       : ansiTextToHTML(itemTextAsString(data_, itemNo), htmlCode, &edges);
    blankDropped_ = edges.endsWithPlainBlank;
    return text;
  }

  // An object's HTML: what the SaveItem event gives, else the item's own.
  QByteArray objectHtml(int itemNo, const TCustomRVItemInfo& item) {
    QByteArray html;
    THTMLBlankEdges edges;
    edges.blankBefore = blankDropped_;
    edges.lineEnd = endsLine(itemNo);
    // Objects other than tabs leave this false, so text after them may start with a plain space.
    edges.endsWithPlainBlank = false;
    if (!(p_.Events.SaveItem && p_.Events.SaveItem(data_, itemNo, html))) {
      ctx_.ItemNo = itemNo;
      ctx_.ItemText = data_.GetItemTextRaw(itemNo);
      // Blanks points at the local edges only during the call; it is reset afterwards, so the
      // context never keeps a pointer to them.
      ctx_.Blanks = &edges;
      SaveItemToHTML(html, item, ctx_);
      ctx_.Blanks = nullptr;
    }
    // A line is a block of its own: what follows it starts a line.
    blankDropped_ = dynamic_cast<const TRVBreakItemInfo*>(&item) ? true : edges.endsWithPlainBlank;
    return html;
  }

  void writeItem(int i) {
    const TCustomRVItemInfo& item = *data_.GetItem(i);
    const bool px = p_.Options & rvhtmlPixelMode;
    lastItem_ = i;
    // Worked out before the state changes below, from the list state the previous items left.
    const int continued = continuedLevel(item);
    // A new line: its first blank would be dropped, and whatever the previous line left open is
    // closed or kept.
    if (!item.GetSameAsPrev()) {
      blankDropped_ = true;
      // A line break inside the paragraph closes nothing.
      if (item.GetBR()) {
        out_ += "<br>" + kCRLF;
      } else if (continued >= 0) {
        if (continued == currentLevel_) {
          // Another line of the item just written.
          out_ += "<br>" + kCRLF;
        } else {
          // Back in the item the deeper lists stand in: they end, it stays open.
          if (liOpen_) {
            out_ += "</li>" + kCRLF;
            paraCode(i, false);
          }
          // closeTo with keepItem closes the deeper lists but leaves the item at the continued
          // level open.
          closeTo(continued, true);
          out_ += kCRLF;
          // That item is the current open item again, tracked by liOpen_ rather than keptLi_.
          keptLi_[continued] = false;
          liOpen_ = true;
        }
      } else {
        if (liOpen_) {
          // A marker one level deeper in the same list leaves the current list item open, so the
          // nested list goes inside it.
          if (nestsDeeper(item)) {
            keptLi_[currentLevel_] = true;  // the deeper list goes inside this list item
          } else {
            out_ += "</li>" + kCRLF;
            paraCode(i, false);
          }
          liOpen_ = false;
        }
        if (paraOpen_) {
          out_ += "</div>" + kCRLF;
          paraCode(i, false);
          paraOpen_ = false;
        }
      }
    }
    if (item.IsParaStart()) {
      if (item.StyleNo == rvsListMarker) {
        const auto& m = static_cast<const TRVMarkerItemInfo&>(item);
        const TRVListLevel* level = m.GetLevelInfo(&style_);
        // Markers shown as text, or with no level, are written as an ordinary paragraph;
        // saveMarker then writes the marker text inside it.
        if ((p_.Options & rvhtmlMarkersAsText) || !level) {
          closeLists(px);
          paraCode(i, true);
          out_ += paraOpenTag(item.ParaNo);
          paraOpen_ = true;
        } else {
          // changeLists runs first, so the list item opens inside the right list level.
          changeLists(m.ListNo, m.Level, px);
          paraCode(i, true);
          QByteArray pageBreak;
          if ((p_.Options & rvhtmlStyledBreaks) && item.GetPageBreakBefore())
            pageBreak = " style=\"page-break-before: always;\"";
          // Numbered levels pass the marker's counter as the list item's value, so the numbering
          // matches the document.
          if (level->HasNumbering())
            out_ += "<li value=" + QByteArray::number(m.Counter) + pageBreak;
          else
            out_ += "<li" + pageBreak;
          out_ += GetLIStyleAttr(data_, i, ctx_) + ">";
          liOpen_ = true;
          if (const TRVCPInfo* cp = item.Checkpoint) out_ += kCRLF + anchor(cp);
          return;  // the marker itself is shown by the list item
        }
      } else if (continued >= 0) {
        // goes on inside the open list item
      } else if (!dynamic_cast<const TRVBreakItemInfo*>(&item)) {
        closeLists(px);
        paraCode(i, true);
        out_ += paraOpenTag(item.ParaNo);
        paraOpen_ = true;
      } else {
        closeLists(px);
      }
    }
    // Inside a line a line break would show as a blank between the words.
    if (const TRVCPInfo* cp = item.Checkpoint) out_ += (item.GetSameAsPrev() ? QByteArray() : kCRLF) + anchor(cp);

    QByteArray hint;
    const QByteArray link = hyperlinkTag(i, item);
    // A hint becomes a title span only when there is no link; linked items get no title.
    if (link.isEmpty() && !item.Hint.isEmpty()) hint = titleOf(item.Hint);

    // Objects with an associated text style are written like a text run of that style; the others
    // stand alone.
    const int assoc = item.StyleNo < 0 ? item.GetAssociatedTextStyleNo() : -1;
    if (item.StyleNo < 0 && assoc < 0) {
      out_ += link;
      out_ += objectHtml(i, item);
      // A break is followed by a line end in the written HTML.
      if (dynamic_cast<const TRVBreakItemInfo*>(&item)) out_ += kCRLF;
      if (!link.isEmpty()) out_ += "</a>";
      return;
    }

    const int styleNo = item.StyleNo >= 0 ? data_.GetActualStyle(&item) : assoc;
    const TFontInfo& s = textStyle(styleNo);
    if ((s.Options & rvteoRTFCode) && !(s.Options & rvteoHTMLCode)) return;  // RTF-only text
    if (!hint.isEmpty()) out_ += "<span " + hint + ">";
    const TFontInfo& s0 = textStyle(0);
    // Style 0 is the wrapper's font, so its runs need no tags.
    if (styleNo != 0) out_ += GetBodyOnlyRunFontOpenTags(s, s0, px);
    out_ += link;
    out_ += item.StyleNo < 0 ? objectHtml(i, item) : itemText(i, item, styleNo);
    if (!link.isEmpty()) out_ += "</a>";
    if (styleNo != 0) out_ += GetBodyOnlyRunFontCloseTags(s, s0);
    if (!hint.isEmpty()) out_ += "</span>";
  }

  // A paragraph with no marker whose text is indented as far as the text of
  // an open list item goes on in that item (text after a list nested in it):
  // that item's level, or -1.
  int continuedLevel(const TCustomRVItemInfo& item) const {
    // A paragraph can continue a list item only while a list is open; markers and breaks never do.
    if (currentList_ < 0 || !item.IsParaStart() || item.StyleNo == rvsListMarker ||
        dynamic_cast<const TRVBreakItemInfo*>(&item))
      return -1;
    const TParaInfo* para = style_.ParaStyles().At(item.ParaNo);
    if (!para || para->LeftIndent <= 0) return -1;
    const TRVListInfo* list = listOf(style_, currentList_);
    // Levels are searched from the innermost outward, and the first open item whose level indent
    // equals the paragraph's wins: with open levels 0 and 1 at 24 and 48, a paragraph at 24
    // continues level 0.
    for (int k = currentLevel_; k >= 0; --k) {
      // keptLi_.value returns false past the end of the list.
      const bool open = k == currentLevel_ ? liOpen_ : keptLi_.value(k);
      const TRVListLevel* l = levelOf(list, k);
      if (open && l && l->LeftIndent == para->LeftIndent) return k;
    }
    return -1;
  }

  // Whether a new paragraph is a list item one level deeper in the open list.
  bool nestsDeeper(const TCustomRVItemInfo& item) const {
    // In MarkersAsText mode markers are paragraphs, so nothing nests.
    if (item.StyleNo != rvsListMarker || !item.IsParaStart() || (p_.Options & rvhtmlMarkersAsText)) return false;
    const auto& m = static_cast<const TRVMarkerItemInfo&>(item);
    return m.GetLevelInfo(&style_) && m.ListNo == currentList_ && m.Level > currentLevel_ && currentLevel_ >= 0;
  }

  // Lists are nested the way browsers expect: a deeper list stands inside the
  // list item before it, and a level that has no item of its own gets an
  // unmarked one.
  // KeepItem: the list item of Level stays open.
  void closeTo(int level, bool keepItem = false) {
    const TRVListInfo* list = listOf(style_, currentList_);
    // Closing a level also closes the item kept open around it one level up, except the kept item
    // of the target level when keepItem is set.
    for (int k = currentLevel_; k > level; --k) {
      if (const TRVListLevel* l = levelOf(list, k)) out_ += l->GetHTMLCloseTag();
      if (k - 1 >= 0 && keptLi_.value(k - 1) && !(keepItem && k - 1 == level)) {
        out_ += "</li>";
        keptLi_[k - 1] = false;
      }
    }
    currentLevel_ = level;
    // Closing everything forgets the list.
    if (level < 0) currentList_ = -1;
  }

  void openTo(int level, bool px) {
    const TRVListInfo* list = listOf(style_, currentList_);
    // keptLi_ grows to cover the deepest level that is opened.
    if (keptLi_.size() <= level) keptLi_.resize(level + 1);
    for (int k = currentLevel_ + 1; k <= level; ++k) {
      // A level with no item above it gets an unmarked item: going from no list to level 2 writes
      // list 0, an item, list 1, an item, then list 2.
      if (k - 1 >= 0 && !keptLi_[k - 1]) {
        out_ += "<li style=\"list-style-type:none\">";
        keptLi_[k - 1] = true;
      }
      if (const TRVListLevel* l = levelOf(list, k)) out_ += l->GetHTMLOpenTag(px);
    }
    currentLevel_ = level;
  }

  void changeLists(int listNo, int level, bool px) {
    // Switching lists closes the old one entirely before the new one opens.
    if (currentList_ >= 0 && listNo != currentList_) {
      closeTo(-1);
      out_ += kCRLF;
    }
    // changed is taken before currentLevel_ moves, so the trailing line end appears only when
    // something changed.
    const bool changed = listNo != currentList_ || level != currentLevel_;
    if (level < currentLevel_) closeTo(level);
    currentList_ = listNo;
    if (level > currentLevel_) openTo(level, px);
    if (changed) out_ += kCRLF;
  }

  void closeLists(bool) {
    // Closes every open list, and does nothing when none is open.
    if (currentList_ < 0) return;
    closeTo(-1);
    out_ += kCRLF;
  }

  const TCustomRVData& data_;
  QByteArray& out_;
  TRVHTMLSaveParams& p_;
  const TRVStyle& style_;
  TRVHTMLBulletList& bullets_;
  TRVItemHTMLContext ctx_;
  const TFontInfo fallbackFont_;
  // The list item at currentLevel_ is open.
  bool liOpen_ = false;
  int currentList_ = -1;   // the open list style, -1 none
  int currentLevel_ = -1;  // its innermost open level
  QList<bool> keptLi_;     // per level: its list item stays open around a deeper list
  bool paraOpen_ = false;
  // A blank written now as a plain space would be dropped by a browser: the
  // line starts here, or a plain space was just written.
  bool blankDropped_ = true;
  // Counter for the names of unnamed checkpoint anchors.
  int checkpointNo_ = 0;
  // The last item written, used for the closing paragraph events at the end.
  int lastItem_ = -1;
};

}  // namespace

bool SaveHTMLBodyToStream(const TCustomRVData& data, QByteArray& out, TRVHTMLSaveParams& params) {
  // Without a style nothing can be written, so the call fails; a head-only or end-only request
  // writes no body but succeeds.
  if (!data.GetRVStyle()) return false;
  if (params.Options & (rvhtmlHeadOnly | rvhtmlEndOnly)) return true;
  TRVHTMLBulletList own;
  // A list supplied by the caller lets saved list pictures be reused across calls; otherwise a
  // local list serves this call only.
  TRVHTMLBulletList& bullets = params.SavedImages ? *params.SavedImages : own;
  // Exceptions from writing or from events become a false return; out may already hold part of the
  // output.
  try {
    BodyWriter(data, out, params, bullets).Write();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace tavolin
