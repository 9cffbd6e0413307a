// Laying out a varied document (fonts, sizes, character spacing and scale,
// raised text, justified, centred, right-to-left and no-wrap paragraphs,
// hanging indents, tabs, lists, pictures, long words, soft hyphens,
// combining marks, Hebrew, Arabic, Greek, Cyrillic, Chinese) at several
// widths, on screen and for a 600 dpi device, gives exactly the draw items
// recorded in tests/fixtures/richtext/layout_record.txt: every piece's
// characters, place and size. Any change in how text is measured or broken
// into lines shows up here as the first piece that moved.
//
// TAVOLIN_WRITE_LAYOUT_RECORD=1 writes the record from the current code
// instead (only after a change meant to move text).

#include "common/TestEnv.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QStringList>

#include <cmath>
#include <memory>

#include "richtext/document/CRVFData.h"
#include "richtext/document/RVItem.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

// Both the comparison and the TAVOLIN_WRITE_LAYOUT_RECORD write go through this one path, so a
// written record is read back from the same place.
const QString kRecordPath = tavolin::test::fixturePath(QStringLiteral("richtext/layout_record.txt"));

// Text styles of the document.
void makeStyles(TRVStyle& style) {
  // Clearing first makes the added styles take indices 0 to 11 in the order below, matching the
  // style numbers fillDocument passes. Inserting or reordering a style shifts every later index
  // and changes the record.
  TFontInfos& t = style.TextStyles();
  t.Clear();
  t.Add();  // 0: Arial 10, 8-bit
  TFontInfo* s = t.Add();  // 1: bold Unicode
  s->Style = fsBold;
  s->Unicode = true;
  s = t.Add();  // 2: Times New Roman 12 italic
  s->FontName = QStringLiteral("Times New Roman");
  s->Size = 12;
  s->Style = fsItalic;
  s->Unicode = true;
  s = t.Add();  // 3: Courier New 9
  s->FontName = QStringLiteral("Courier New");
  s->Size = 9;
  s->Unicode = true;
  s = t.Add();  // 4: spaced out
  s->CharSpacing = 2;
  s->Unicode = true;
  s = t.Add();  // 5: Verdana 14 bold underlined hyperlink
  s->FontName = QStringLiteral("Verdana");
  s->Size = 14;
  s->Style = fsBold | fsUnderline;
  s->Jump = true;
  s->Unicode = true;
  s = t.Add();  // 6: Symbol, 8-bit
  s->FontName = QStringLiteral("Symbol");
  s = t.Add();  // 7: right to left
  s->BiDiMode = rvbdRightToLeft;
  s->Size = 11;
  s->Unicode = true;
  s = t.Add();  // 8: narrowed
  s->CharScale = 80;
  s->Unicode = true;
  s = t.Add();  // 9: Tahoma 8 raised
  s->FontName = QStringLiteral("Tahoma");
  s->Size = 8;
  s->VShift = 30;
  s->Unicode = true;
  s = t.Add();  // 10: Arial 10 Unicode, as the editor types
  s->Unicode = true;
  s = t.Add();  // 11: all capitals, 8-bit
  s->StyleEx = rvfsAllCaps;
  // Cleared for the same reason: fillDocument refers to paragraph styles 0 to 8 by index, and -1
  // there means the item continues the current paragraph.
  TParaInfos& p = style.ParaStyles();
  p.Clear();
  p.Add();  // 0 left
  p.Add()->Alignment = rvaJustify;  // 1
  p.Add()->Alignment = rvaCenter;   // 2
  TParaInfo* q = p.Add();           // 3 right, indented
  q->Alignment = rvaRight;
  q->LeftIndent = 20;
  q->RightIndent = 15;
  q = p.Add();  // 4 right to left
  q->BiDiMode = rvbdRightToLeft;
  q = p.Add();  // 5 no wrap
  q->Options = rvpaoNoWrap;
  q = p.Add();  // 6 hanging indent with stops, spaced
  q->LeftIndent = 40;
  q->FirstIndent = -40;
  q->SpaceBefore = 6;
  q->SpaceAfter = 4;
  q->Tabs.Add(120, rvtaLeft);
  q->Tabs.Add(220, rvtaRight);
  q->Tabs.Add(300, rvtaCenter);
  q = p.Add();  // 7 justified, 150% lines
  q->Alignment = rvaJustify;
  q->LineSpacing = 150;
  q = p.Add();  // 8 space between lines
  q->LineSpacingType = rvlsSpaceBetween;
  q->LineSpacing = 5;
  // One list with two levels; the two SetParaListMarker calls in fillDocument differ only in their
  // last argument, 0 for the numbered item and 1 for the bulleted one.
  TRVListInfos& l = style.ListStyles();
  l.Clear();
  TRVListInfo* list = l.Add();
  TRVListLevel* lv = list->Levels.Add();
  lv->ListType = rvlstDecimal;
  lv->FormatString = "%0:s.";
  lv->MarkerIndent = 5;
  lv->LeftIndent = 30;
  lv = list->Levels.Add();
  lv->ListType = rvlstBullet;
  lv->FormatString = "\xB7";
  lv->MarkerIndent = 30;
  lv->LeftIndent = 50;
}

// Literals are split wherever a hex escape is followed by a letter or digit that is itself a hex
// digit, as in "7\xC3\x97" "8 ". A C++ hex escape takes every hex digit that follows it, so
// without the split the next character would become part of the escape.
const char* const kProse =
    "AVATAR Type Wavy, \xE2\x80\x9Cquoted\xE2\x80\x9D Yoyo 1,234.56 \xE2\x80\x94 Tomorrow's \"AWAY\" T.Y. "
    "L'Ave f\xEF\xAC\x81ne office affluent (parens) [brackets] {braces} 50% & 7\xC3\x97" "8 "
    "na\xC3\xAFve caf\xC3\xA9 \xC3\x86sir \xC5\x93uvre stra\xC3\x9F" "e \xC2\xABguillemets\xC2\xBB "
    "e\xCC\x81te\xCC\x81 combining n\xCC\x83o  two  spaces   three, end.";

// Unicode items go through AddTextW with a QString; 8-bit items are added with AddTextItem and a
// byte string directly in fillDocument.
void addText(TCustomRVFormattedData& d, const QString& s, int styleNo, int paraNo) {
  d.AddTextW(s, styleNo, paraNo);
}

// The tab continues the preceding paragraph (ParaNo -1), so the stops of that paragraph's style
// decide where the text after it starts. TextStyleNo gives it a text style although its StyleNo
// marks it as a tab.
void addTab(TCustomRVFormattedData& d, int styleNo) {
  auto* t = new TRVTabItemInfo(&d);
  t->StyleNo = rvsTab;
  t->TextStyleNo = styleNo;
  t->ParaNo = -1;
  d.AppendItem(QByteArray(), t);
}

// Only the picture's size is set, through ImageWidth and ImageHeight; paraNo -1 places it in the
// running line.
void addPicture(TCustomRVFormattedData& d, int w, int h, int paraNo) {
  auto* pic = new TRVGraphicItemInfo(&d);
  pic->StyleNo = rvsPicture;
  pic->ParaNo = paraNo;
  pic->ImageWidth = w;
  pic->ImageHeight = h;
  d.AppendItem(QByteArray(), pic);
}

// Items are appended in a fixed order, and the record stores each piece's ItemNo. Inserting an
// item anywhere renumbers every later piece and changes the record from that point on.
void fillDocument(TCustomRVFormattedData& d) {
  const QString prose = QString::fromUtf8(kProse);
  addText(d, prose + QLatin1Char(' ') + prose, 10, 0);
  addText(d, QStringLiteral("Bold start "), 1, 1);
  addText(d, prose, 10, -1);
  addText(d, QStringLiteral(" and italic words in the middle of it, "), 2, -1);
  addText(d, QStringLiteral("a link that goes on a while"), 5, -1);
  addText(d, QStringLiteral(" then plain again until the end of the justified paragraph."), 10, -1);
  // An 8-bit item whose long word and address contain no spaces, so at the narrow widths they must
  // be cut.
  d.AddTextItem("8-bit text with a long word: pneumonoultramicroscopicsilicovolcanoconiosis and "
                "http://example.com/a/very/long/address/without/any/spaces/at/all.html end",
                0, 2);
  addText(d, QStringLiteral("Right aligned with indents: ") + prose, 3, 3);
  addText(d, QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D "
                               "Hebrew mixed with English 123 \xD7\x96\xD7\x94 \xD7\x98\xD7\xA7\xD7\xA1\xD7\x98 "
                               "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 \xD9\x86\xD8\xB5 "
                               "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD8\xB7\xD9\x88\xD9\x8A\xD9\x84 "
                               "\xD8\xAC\xD8\xAF\xD8\xA7 \xD9\x84\xD9\x84\xD8\xAA\xD8\xAC\xD8\xB1\xD8\xA8\xD8\xA9"),
          7, 4);
  addText(d, QStringLiteral("No wrap paragraph that runs on past the right edge of narrow widths, ") + prose, 10, 5);
  addText(d, QStringLiteral("Term"), 1, 6);
  addTab(d, 10);
  addText(d, QStringLiteral("definition after a stop"), 10, -1);
  addTab(d, 10);
  addText(d, QStringLiteral("right"), 10, -1);
  addTab(d, 10);
  addText(d, QStringLiteral("centred"), 2, -1);
  addText(d, QStringLiteral(" and a hanging indent that wraps onto more lines: ") + prose, 10, -1);
  addText(d, QStringLiteral("Spaced out letters in a line that wraps: ") + prose, 4, 7);
  addText(d, QStringLiteral("Narrowed letters with H"), 8, 8);
  addText(d, QStringLiteral("2"), 9, -1);
  addText(d, QStringLiteral("O and more text: ") + prose, 8, -1);
  addText(d, QString::fromUtf8("Soft\xC2\xAD" "hyphen\xC2\xAD" "ated extra\xC2\xAD" "ordinarily "
                               "in\xC2\xAD" "com\xC2\xAD" "pre\xC2\xAD" "hen\xC2\xAD" "si\xC2\xAD" "bil\xC2\xAD"
                               "i\xC2\xAD" "ties repeated soft\xC2\xAD" "hyphen\xC2\xAD" "ated words"),
          10, 0);
  addText(d, QString::fromUtf8("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
                               "\xCE\xBA\xCE\xB5\xCE\xAF\xCE\xBC\xCE\xB5\xCE\xBD\xCE\xBF \xD0\xA0\xD1\x83\xD1\x81"
                               "\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 \xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 "
                               "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC\xE6\xB2\xA1\xE6\x9C\x89"
                               "\xE7\xA9\xBA\xE6\xA0\xBC\xE4\xB9\x9F\xE8\x83\xBD\xE6\x8D\xA2\xE8\xA1\x8C"
                               "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC\xE6\xB2\xA1\xE6\x9C\x89"
                               "\xE7\xA9\xBA\xE6\xA0\xBC\xE4\xB9\x9F\xE8\x83\xBD\xE6\x8D\xA2\xE8\xA1\x8C"),
          10, 0);
  d.AddTextItem("abg d\xE5 Symbol text in Greek letters", 6, 0);
  d.AddTextItem("all capitals in an 8-bit item", 11, -1);
  addText(d, QStringLiteral("A first numbered item that is long enough to wrap on narrow widths"), 10, 0);
  // ItemCount() - 1 is the item just added, so the marker goes on that item's paragraph.
  d.SetParaListMarker(d.ItemCount() - 1, 0, false, 0, 1, 0);
  addText(d, QStringLiteral("A bulleted item under it, also long enough to wrap somewhere"), 10, 0);
  d.SetParaListMarker(d.ItemCount() - 1, 0, false, 0, 1, 1);
  addText(d, QStringLiteral("Picture"), 10, 0);
  addPicture(d, 40, 30, -1);
  addText(d, QStringLiteral(" in a line and a wide one "), 10, -1);
  addPicture(d, 180, 20, -1);
  addText(d, QStringLiteral("after it."), 2, -1);
  // An empty item with paragraph 0 starts an empty paragraph; the break follows it.
  addText(d, QString(), 10, 0);
  d.AppendBreak();
  addText(d, QStringLiteral("   leading spaces and trailing ones   "), 10, 0);
  addText(d, QStringLiteral("Mixed"), 1, 0);
  addText(d, QStringLiteral("Styles"), 2, -1);
  addText(d, QStringLiteral("Without"), 3, -1);
  addText(d, QStringLiteral("Spaces"), 5, -1);
  addText(d, QStringLiteral("Between"), 10, -1);
  addText(d, QStringLiteral("Them"), 4, -1);
  // Each of the three items starts its own paragraph in style 7.
  for (int i = 0; i < 3; ++i) addText(d, prose, 10, 7);
  // Made-up words of letters that kern, punctuation, digits and accents,
  // in runs of every text style that holds them.
  const QString letters = QString::fromUtf8(
      "AVTWYLPFavtwyolpfrk.,;:'\"()-\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA6"
      "0123456789\xC3\xA9\xC3\xBC\xC3\x86\xC5\x93\xC3\x9F\xC2\xAB\xC2\xBB\xE2\x80\x9C\xE2\x80\x9D?!/&%$\xE2\x82\xAC\xC2\xA9");
  // Styles 0, 6 and 11 (the 8-bit ones) and 7 are left out.
  const int styles[] = {1, 2, 3, 4, 5, 8, 9, 10};
  const int paras[] = {0, 1, 2, 7};
  // A fixed seed gives the same text on every run, which the record depends on. Changing the seed,
  // or the number or order of bounded() calls, changes every generated piece after that point.
  QRandomGenerator rng(20261213);
  // 24 paragraphs of 1 to 3 runs; a run's first call picks a random paragraph style, and later
  // runs pass -1 to stay in the same paragraph.
  for (int p = 0; p < 24; ++p) {
    const int runs = 1 + int(rng.bounded(3));
    for (int r = 0; r < runs; ++r) {
      QString t;
      const int words = 1 + int(rng.bounded(25));
      for (int w = 0; w < words; ++w) {
        // The inner bounded(8) is evaluated first: one time in eight the length is 1 +
        // bounded(30), from 1 to 30, otherwise 1 + bounded(9), from 1 to 9.
        const int len = 1 + int(rng.bounded(rng.bounded(8) == 0 ? 30 : 9));
        for (int k = 0; k < len; ++k) t += letters[int(rng.bounded(int(letters.size())))];
        // One word in six is followed by two spaces rather than one.
        t += QString(rng.bounded(6) == 0 ? 2 : 1, QLatin1Char(' '));
      }
      addText(d, t, styles[rng.bounded(int(std::size(styles)))], r == 0 ? paras[rng.bounded(int(std::size(paras)))] : -1);
    }
  }
}

// A header line with the title and the document's width, height, text width and piece count, then
// one line of ten numbers per draw item. The record is compared as text, so the order and format
// of these fields are part of it.
QString recordOf(const QString& title, const TCustomRVFormattedData& d) {
  QString out = QStringLiteral("%1 width %2 height %3 text width %4 pieces %5\n")
                    .arg(title)
                    .arg(d.DocumentWidth)
                    .arg(d.DocumentHeight)
                    .arg(d.TextWidth)
                    .arg(d.DrawItems.Count());
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* p = d.DrawItems.GetItem(i);
    out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
               .arg(p->ItemNo)
               .arg(p->Offs)
               .arg(p->Length)
               .arg(p->Left)
               .arg(p->Top)
               .arg(p->Width)
               .arg(p->Height)
               .arg(p->SpaceBefore)
               .arg(p->LineGap)
               .arg(p->FromNewLine ? 1 : 0);
  }
  return out;
}

// The document laid out on screen at each width, and for a 600 dpi device.
QString currentRecord() {
  // One style sheet serves every layout below; each layout gets a freshly filled document.
  TRVStyle style;
  makeStyles(style);
  QString out;
  for (int width : {90, 180, 333, 600, 1000}) {
    TCustomRVFormattedData d;
    d.SetRVStyle(&style);
    fillDocument(d);
    // Lines break at the width even though the no-wrap line and the
    // longest word make the document wider.
    d.AreaWidth = width;
    d.MaxTextWidth = width;
    d.Format();
    out += recordOf(QStringLiteral("screen %1").arg(width), d);
  }
  // Widths are given in 96 dpi pixels and scaled to the device: 400 * 600 / 96 = 2500 and 1200 *
  // 600 / 96 = 7500, both exact in integer division.
  for (int width : {400, 1200}) {
    TRVReportHelper helper;
    TReportRVData& d = helper.RichText();
    d.SetRVStyle(&style);
    fillDocument(d);
    // The device image is 1 by 1 pixel; what is set on it is its resolution.
    QImage device(1, 1, QImage::Format_RGB32);
    // 600 dots per inch over 0.0254 metres per inch is 23622.047 dots per metre, rounded to 23622.
    device.setDotsPerMeterX(int(std::lround(600 / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(600 / 0.0254)));
    helper.Init(&device, width * 600 / 96);
    out += recordOf(QStringLiteral("device %1").arg(width), d);
  }
  return out;
}

TEST(RVLayoutRecord, VariedDocumentLaysOutAsRecorded) {
  const QString now = currentRecord();
  // In write mode the fresh record replaces the file and the test is skipped, so a record is never
  // compared against itself.
  if (qEnvironmentVariableIntValue("TAVOLIN_WRITE_LAYOUT_RECORD") == 1) {
    QFile f(kRecordPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(now.toUtf8());
    GTEST_SKIP() << "record written to " << kRecordPath.toStdString();
  }
  QFile f(kRecordPath);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << kRecordPath.toStdString();
  // The record ends with a newline, so both lists end with an empty string and their sizes still
  // agree.
  const QStringList want = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  const QStringList got = now.split(QLatin1Char('\n'));
  // The record covers enough to mean something: many lines at every width.
  ASSERT_GT(want.size(), 1000);
  QString section;
  // Lines are compared up to the shorter list, and the first difference stops the test. The size
  // check after the loop catches lines missing or added at the end.
  for (int i = 0; i < std::min(want.size(), got.size()); ++i) {
    // Only header lines contain "width"; piece lines are numbers alone, so the last header seen
    // names the layout a failing line belongs to.
    if (want[i].contains(QLatin1String("width"))) section = want[i];
    ASSERT_EQ(got[i].toStdString(), want[i].toStdString())
        << "line " << i + 1 << " of the record, in " << section.toStdString();
  }
  EXPECT_EQ(got.size(), want.size());
}

}  // namespace
