/*
 * Renders a rich-text document's style sheet and item list as line-oriented plain text. DumpStyles
 * walks the text, paragraph and list style collections of the document's style sheet in index
 * order. DumpItems walks the items in order, opens a header line whenever an item starts a
 * paragraph, and prints fields chosen by each item's StyleNo. Both build a QString through a
 * QTextStream and share the local helpers that quote strings and bytes and format colors.
 */
#include "richtext/io/RVDocDump.h"

#include <QTextStream>

#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// Wraps the text in double quotes and backslash-escapes quotes and backslashes; characters below
// 32 become \x plus two hex digits, so a tab (9) prints as \x09 and a newline (10) as \x0a.
QString quoted(const QString& s) {
  QString out = QStringLiteral("\"");
  for (QChar c : s) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    if (c.unicode() < 32) out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else out += c;
  }
  return out + QLatin1Char('"');
}

// Bytes are read as Latin-1, so each byte maps to exactly one character before quoting; bytes of
// 128 and above pass through unescaped.
QString bytesText(const QByteArray& b) { return quoted(QString::fromLatin1(b)); }

// No padding and lowercase digits, so 255 prints as 0xff and 0 as 0x0.
QString hexColor(quint32 c) { return QStringLiteral("0x%1").arg(c, 0, 16); }

}  // namespace

QString DumpStyles(const TCustomRVData& doc) {
  QString out;
  QTextStream ts(&out);
  const TRVStyle* style = doc.GetRVStyle();
  // Without a style sheet only this single line is returned and no section headers appear.
  if (!style) return QStringLiteral("no style sheet\n");
  const TFontInfos& texts = style->TextStyles();
  ts << "text styles: " << texts.Count() << "\n";
  for (int i = 0; i < texts.Count(); ++i) {
    const TFontInfo* f = texts.At(i);
    // Numeric fields are always written; the unicode, jump and standard words appear only when
    // their flag is set.
    ts << "  " << i << " " << quoted(f->StyleName) << " font " << quoted(f->FontName) << " size "
       << f->Size << " style " << f->Style << " ex " << f->StyleEx << " color "
       << hexColor(f->Color) << " back " << hexColor(f->BackColor) << " charset " << f->Charset
       << (f->Unicode ? " unicode" : "") << (f->Jump ? " jump" : "") << " vshift " << f->VShift
       << " base " << f->BaseStyleNo << " next " << f->NextStyleNo << " protect " << f->Protection
       << " options " << f->Options << (f->Standard ? " standard" : "") << "\n";
  }
  const TParaInfos& paras = style->ParaStyles();
  ts << "paragraph styles: " << paras.Count() << "\n";
  for (int i = 0; i < paras.Count(); ++i) {
    const TParaInfo* p = paras.At(i);
    ts << "  " << i << " " << quoted(p->StyleName) << " align " << p->Alignment << " indents "
       << p->FirstIndent << "/" << p->LeftIndent << "/" << p->RightIndent << " space "
       << p->SpaceBefore << "/" << p->SpaceAfter << " line " << p->LineSpacing << "/"
       << p->LineSpacingType << " defstyle " << p->DefStyleNo << " next " << p->NextParaNo
       << " tabs " << p->Tabs.Count() << " options " << p->Options
       << (p->Standard ? " standard" : "") << "\n";
  }
  const TRVListInfos& lists = style->ListStyles();
  ts << "list styles: " << lists.Count() << "\n";
  for (int i = 0; i < lists.Count(); ++i) {
    // List styles are read through Items() and their levels through Levels.Items(), unlike the
    // At() accessor used for text and paragraph styles.
    const TRVListInfo* l = lists.Items(i);
    ts << "  " << i << " " << quoted(l->StyleName) << " levels " << l->Levels.Count() << "\n";
    for (int k = 0; k < l->Levels.Count(); ++k) {
      const TRVListLevel* lv = l->Levels.Items(k);
      // Both the byte format string and the wide format string are printed, even when empty.
      ts << "    level " << k << " type " << lv->ListType << " start " << lv->StartFrom
         << " format " << bytesText(lv->FormatString) << " formatw " << quoted(lv->FormatStringW)
         << " indents " << lv->LeftIndent << "/" << lv->FirstIndent << "/" << lv->MarkerIndent
         << " options " << lv->Options << "\n";
    }
  }
  return out;
}

QString DumpItems(const TCustomRVData& doc) {
  QString out;
  QTextStream ts(&out);
  const TRVStyle* style = doc.GetRVStyle();
  // Starts at -1 so the first paragraph-start item is numbered 0; items before any paragraph start
  // are listed with no header.
  int para = -1;
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = doc.GetItem(i);
    if (item->IsParaStart()) {
      ++para;
      ts << "paragraph " << para << " style " << item->ParaNo
         << (item->GetPageBreakBefore() ? " page-break" : "") << "\n";
    }
    ts << "  item " << i << (item->GetBR() ? " br" : "") << " ";
    // The raw bytes are fetched once per item; for text items they are the content, for other
    // kinds they are printed as Latin-1.
    const QByteArray& text = doc.GetItemTextRaw(i);
    // A non-negative StyleNo indexes the text styles; negative values select the item kinds
    // handled in the switch.
    if (item->StyleNo >= 0) {
      ts << "text style " << item->StyleNo << (item->IsUnicode() ? " unicode " : " ansi ");
      // Unicode raw text is converted directly, while ANSI text is first converted with the code
      // page of the item's actual style.
      if (item->IsUnicode()) ts << quoted(RawToWideString(text));
      else ts << quoted(RawToWideString(AnsiToUnicode(doc.GetStyleCodePage(doc.GetActualStyle(item)), text)));
    } else {
      switch (item->StyleNo) {
        case rvsBreak: {
          auto* b = static_cast<const TRVBreakItemInfo*>(item);
          ts << "line width " << b->LineWidth << " style " << b->LineStyle << " color "
             << hexColor(static_cast<quint32>(b->LineColor));
          break;
        }
        case rvsPicture:
        case rvsHotPicture: {
          auto* g = static_cast<const TRVGraphicItemInfo*>(item);
          ts << (item->StyleNo == rvsPicture ? "picture " : "hot picture ") << bytesText(text);
          if (g->Image) ts << " class " << bytesText(g->Image->ClassName) << " bytes " << g->Image->Data.size();
          ts << " size " << g->ImageWidth << "x" << g->ImageHeight << " valign " << g->VAlign
             << " spacing " << g->Spacing << " vshift " << g->VShift;
          if (!g->Alt.isEmpty()) ts << " alt " << bytesText(g->Alt);
          if (!g->ImageFileName.isEmpty()) ts << " file " << bytesText(g->ImageFileName);
          break;
        }
        case rvsBullet:
        case rvsHotspot: {
          auto* b = static_cast<const TRVBulletItemInfo*>(item);
          ts << (item->StyleNo == rvsBullet ? "bullet " : "hotspot ") << bytesText(text)
             << " list " << (b->ImageList ? b->ImageList->Tag : b->ImageListTag) << " image "
             << b->ImageIndex;
          if (item->StyleNo == rvsHotspot)
            ts << " hot " << static_cast<const TRVHotspotItemInfo*>(item)->HotImageIndex;
          break;
        }
        case rvsListMarker: {
          auto* m = static_cast<const TRVMarkerItemInfo*>(item);
          ts << "marker list " << m->ListNo << " level " << m->Level << " start " << m->StartFrom
             << (m->UseStartFrom ? " reset" : "") << " counter " << m->Counter << " text "
             << bytesText(m->DisplayString);
          break;
        }
        case rvsTab: {
          ts << "tab style " << static_cast<const TRVTabItemInfo*>(item)->TextStyleNo;
          break;
        }
        case rvsTable:
          // The dynamic_cast guards the table branch; an item marked as a table that is not a
          // table object falls through to the default case, which still labels it "table ".
          if (auto* t = dynamic_cast<const TRVTableItemInfo*>(item)) {
            ts << "table " << bytesText(text) << " " << t->RowCount() << "x" << t->ColCount();
            // Cells for which GetCell returns null are skipped; each remaining cell prints its
            // row/column, its span and its text from SaveTextToBytes.
            for (int r = 0; r < t->RowCount(); ++r)
              for (int c = 0; c < t->ColCount(); ++c)
                if (const TRVTableCellData* cell = t->GetCell(r, c))
                  ts << " [" << r << "," << c << " " << cell->SpannedRows << "x" << cell->SpannedColumns
                     << " " << bytesText(cell->SaveTextToBytes(0, false, false, false)) << "]";
            break;
          }
          [[fallthrough]];
        default: {
          // r is null for items that are not raw records, and then only the label and text are
          // printed.
          auto* r = dynamic_cast<const TRVRawRecordItemInfo*>(item);
          ts << (item->StyleNo == rvsTable ? "table " : item->StyleNo == rvsComponent ? "control " : "object ")
             << bytesText(text);
          if (r) {
            qsizetype bytes = 0;
            // Sums the byte sizes of every kept line, e.g. lines of 10 and 4 bytes give 14 bytes.
            for (const TRVRawLine& l : r->Lines) bytes += l.Bytes.size();
            ts << " kept " << r->Lines.size() << " lines, " << bytes << " bytes";
          }
          break;
        }
      }
    }
    // TagsArePChars picks the tag form: a string tag prints only when non-empty, an integer tag
    // only when non-zero, so a tag of 0 is omitted.
    if (doc.TagsArePChars() ? !item->Tag.Str.isEmpty() : item->Tag.Int != 0)
      ts << " tag " << (doc.TagsArePChars() ? bytesText(item->Tag.Str) : QString::number(item->Tag.Int));
    if (!item->Hint.isEmpty()) ts << " hint " << bytesText(item->Hint);
    // The checkpoint tag uses the same string-or-integer form but, unlike the item tag, is printed
    // even when empty or zero.
    if (item->Checkpoint)
      ts << " checkpoint " << bytesText(item->Checkpoint->Name) << " tag "
         << (doc.TagsArePChars() ? bytesText(item->Checkpoint->Tag.Str)
                                 : QString::number(item->Checkpoint->Tag.Int))
         << (item->Checkpoint->RaiseEvent ? " raise" : "")
         << (item->Checkpoint->Persistent ? " persistent" : "");
    ts << "\n";
  }
  // A checkpoint held after the last item is printed on its own closing line.
  if (const TRVCPInfo* cp = doc.PendingCheckpoint())
    ts << "end checkpoint " << bytesText(cp->Name) << "\n";
  // The properties section is written only when at least one property exists.
  if (!doc.DocProperties.isEmpty()) {
    ts << "document properties: " << doc.DocProperties.size() << "\n";
    for (const QByteArray& p : doc.DocProperties) ts << "  " << bytesText(p) << "\n";
  }
  (void)style;
  return out;
}

}  // namespace tavolin
