// RVF reader and writer: the format's fixtures, object records, round trips
// of generated documents, and hostile input.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QWidget>
#include <QtEndian>

#include "richtext/RVDocTestUtil.h"
#include "richtext/document/RVClasses.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVMarker.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Converts a QString into the raw wide byte form the document stores for Unicode items, so
// fixtures can build Unicode record bodies and compare them against GetItemTextRaw.
QByteArray U(const QString& s) { return WideToRawString(s); }

// Encodes a solid blue w by h image as PNG into memory through a QBuffer, giving picture bodies
// that really decode; for example pngBytes(3, 3) reads back with Width() 3.
QByteArray pngBytes(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Saves with whatever RVF options the document currently has. A failed save is a non-fatal
// expectation, so the caller still gets the bytes written and can compare them.
QByteArray save(const TCustomRVData& doc) {
  QByteArray out;
  EXPECT_TRUE(doc.SaveRVF(out));
  return out;
}

// Reads RVF into a fresh document with its own copy of the test styles.
struct Loaded : TestDoc {
  // Holds the LoadRVF result, because a constructor cannot return it.
  bool ok = false;
  // The TestDoc base is built first, so the document and its own style sheet exist before LoadRVF
  // runs. The default options write and read binary data, text and paragraph styles and document
  // properties.
  Loaded(const QByteArray& rvf, bool stringTags = true, quint32 opts = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveDocProperties | rvfoLoadDocProperties)
      : TestDoc(stringTags, opts) {
    ok = doc.LoadRVF(rvf);
  }
};

TCustomImageList& testImageList() {
  // Static, so every test and every call share one list. The Count() guard means the strip is
  // added only once however often the list is asked for.
  static TCustomImageList list;
  if (list.Count() == 0) {
    QImage strip(4 * list.Width(), list.Height(), QImage::Format_RGB32);
    strip.fill(Qt::gray);
    // Add splits a strip into images of the list's width: a strip three widths wide gives Count()
    // 3 in ImageListItems.
    list.Add(strip);  // four pictures
  }
  // Reset on every call, so items built here and the readers that answer tag 9 always agree, even
  // if a test changed the tag.
  list.Tag = 9;
  return list;
}

// A document with every kind of item this engine keeps.
void fillEverything(TCustomRVData& d) {
  // A starting checkpoint with a string tag, written before the first item it marks.
  d.AppendCheckpoint("top", true, StrTag("cp tag"));
  d.AddTextItem("Plain \"quoted\" text", 0, 0);
  d.AddTextItem(" bold", 1, -1);
  // The tag holds quotes, which the writer doubles inside its quoted tag field.
  d.SetItemTag(1, StrTag("link \"props\""));
  d.GetItem(1)->Hint = "a hint";
  // Style 2 is a Unicode style; the text includes a character outside the basic plane, stored as a
  // surrogate pair, and the euro sign.
  d.AddTextW(QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600 \u20AC"), 2, -1);
  d.AddTextItem("\xC0\xE1\xE2", 4, 0);  // 8-bit Cyrillic
  d.AddTextItem("default style", rvsDefStyle, 1);
  d.AddTextItem("second line", 0, 1);
  // The last added item becomes a line break inside its paragraph rather than a new paragraph.
  d.GetItem(d.ItemCount() - 1)->SetBR(true);
  d.AppendBreakEx(3, 1, StrTag("hr"), 0x00FF00);
  // Three items with equal styles continuing one paragraph.
  for (int i = 0; i < 3; ++i) d.AddTextItem("same", 0, 0);  // joined into one record
  // The tab item is built field by field: StyleNo rvsTab, its own text style 1, and ParaNo -1 to
  // continue the paragraph.
  auto* tab = new TRVTabItemInfo(&d);
  tab->StyleNo = rvsTab;
  tab->TextStyleNo = 1;
  tab->ParaNo = -1;
  d.AppendItem(QByteArray(), tab);
  d.AddTextItem("after tab", 0, -1);
  // A picture with empty data stored under a full path. Readers in the round trip supply it again
  // through placeholderPicture.
  auto pic = std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  auto* g = new TRVGraphicItemInfo(&d, std::move(pic), 1);
  g->ParaNo = -1;
  g->ImageWidth = 40;
  g->Alt = "alt text";
  g->ImageFileName = "pic.png";
  g->Spacing = 3;
  g->VShift = -20;
  g->DeleteProtected = true;
  d.AppendItem("/home/u/pic.png", g);
  // A hot picture whose body is a real 3 by 2 PNG, with a string tag.
  auto* hot = new TRVHotGraphicItemInfo(&d, std::make_unique<TRVGraphic>("TPNGObject", pngBytes(3, 2)), 0);
  hot->StyleNo = rvsHotPicture;
  hot->ParaNo = -1;
  hot->Tag = StrTag("http://x");
  d.AppendItem("hot.png", hot);
  // Bullet and hotspot take their images from the shared list, so readers must answer tag 9 to
  // keep them.
  auto* bullet = new TRVBulletItemInfo(&d);
  bullet->StyleNo = rvsBullet;
  bullet->ParaNo = -1;
  bullet->ImageList = &testImageList();
  bullet->ImageIndex = 2;
  bullet->NoHTMLImageSize = true;
  d.AppendItem("bullet", bullet);
  auto* spot = new TRVHotspotItemInfo(&d);
  spot->StyleNo = rvsHotspot;
  spot->ParaNo = -1;
  spot->ImageList = &testImageList();
  spot->ImageIndex = 1;
  // A hotspot with a hot image index different from its normal index, so both numbers are written.
  spot->HotImageIndex = 3;
  spot->Tag = StrTag("spot link");
  d.AppendItem("spot", spot);
  // Each marker call is followed by a text item continuing its paragraph, because a marker must be
  // followed by an item of its own paragraph.
  d.SetParaListMarker(-1, 0, false, 0, 1, 0);
  d.AddTextItem("one", 0, -1);
  d.SetParaListMarker(-1, 0, true, 0, 4, 1);
  d.AddTextItem("nested", 0, -1);
  d.SetParaListMarker(-1, 1, false, 1, 1, 0);
  d.AddTextW(QStringLiteral("bullet \u00E9"), 2, -1);
  // A 2 by 3 table with a merged cell, and one cell whose content is replaced with a styled text
  // item.
  auto* table = new TRVTableItemInfo(2, 3, &d);
  table->ParaNo = 0;
  table->Rows.MergeCells(0, 0, 2, 1, false, false);
  table->GetCell(1, 2)->Clear();
  table->GetCell(1, 2)->AddTextItem("cell", 1, 0);
  d.AppendItem("table1", table);
  // A widget of no listed class: written by name, supplied again when read
  // (suppliedControl).
  auto* control = new TRVControlItemInfo(&d, new QWidget, 1);
  control->ParaNo = 0;
  control->Spacing = 2;
  d.AppendItem("Button1", control);
  d.AddTextItem("end", 3, -1);
  // An end checkpoint with no item after it, which the writer has to place at the very end.
  d.AppendCheckpoint("end", false, TRVTag());
  // The second property holds CR LF inside its value.
  d.DocProperties = {"title=Test", QByteArray("multi\r\nline")};
}

// The control fillEverything stores by name.
QWidget* suppliedControl(const QByteArray& name, const TRVTag&) {
  // Gives a fresh widget only for the name fillEverything used, and nullptr for any other name.
  return name == "Button1" ? new QWidget : nullptr;
}

// Ignores name and tag and returns an empty TBitmap. Without such a supplier, picture items stored
// by name are dropped on load.
std::unique_ptr<TRVGraphic> placeholderPicture(const QByteArray&, const TRVTag&) {
  return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
}

}  // namespace

// ---- the format's fixtures --------------------------------------------------------

TEST(RVFReader, ZeroBytesSucceedWithNothing) {
  // Empty input is a successful load of nothing; the writer in turn writes nothing for an empty
  // document.
  Loaded l("");
  EXPECT_TRUE(l.ok);
  EXPECT_EQ(l.doc.ItemCount(), 0);
}

TEST(RVFReader, StreamWithoutVersionIsVersionOne) {
  // Version 1.0: no ItemOptions field, tags are plain words.
  Loaded l("0 1 0 0 0\r\nold text\r\n1 1 -1 0 0\r\nmore\r\n");
  // The second record continues the first item's paragraph, and its style is taken from its own
  // header.
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.doc.ItemCount(), 2);
  EXPECT_EQ(l.doc.GetItemTextRaw(0), QByteArray("old text"));
  EXPECT_TRUE(l.doc.GetItem(1)->GetSameAsPrev());
  EXPECT_EQ(l.doc.GetItem(1)->StyleNo, 1);
}

TEST(RVFReader, TextRecordLinesAreParagraphsOrOneParagraph) {
  // items is the expected item count; paragraphs is how many of those items start a paragraph.
  struct Case {
    const char* rvf;
    int items;
    int paragraphs;
  } cases[] = {
      {"-8 1 3\r\n0 3 1 0 0 0\r\na\r\nb\r\nc\r\n", 3, 3},
      {"-8 1 3\r\n0 1 0 0 0 0\r\nx\r\n0 3 -1 1 0 0\r\na\r\nb\r\nc\r\n", 4, 1},
  };
  for (const Case& c : cases) {
    Loaded l(c.rvf);
    ASSERT_TRUE(l.ok) << c.rvf;
    ASSERT_EQ(l.doc.ItemCount(), c.items);
    int paras = 0;
    // One record with three lines gives three paragraphs, but the lines of a record that continues
    // a paragraph stay in that one paragraph.
    for (int i = 0; i < l.doc.ItemCount(); ++i) paras += l.doc.IsParaStart(i) ? 1 : 0;
    EXPECT_EQ(paras, c.paragraphs) << c.rvf;
  }
  Loaded l(cases[0].rvf);
  // Every line of the first case's record takes the record's paragraph style 1, including the
  // third.
  EXPECT_EQ(l.doc.GetItemPara(2), 1);
}

TEST(RVFReader, ALineBreakKeepsItsOwnParagraphStyle) {
  // "abc" in paragraph style 0, then a line break "def" saved with style 1.
  TestDoc d;
  d.doc.AddTextItem("abc", 0, 0);
  d.doc.AddTextItem("def", 0, 1);
  // Both line breaks stay inside the paragraph of "abc", yet each keeps the paragraph style it was
  // saved with.
  d.doc.GetItem(1)->SetBR(true);
  d.doc.AddTextItem("ghi", 0, 0);
  d.doc.GetItem(2)->SetBR(true);
  const QByteArray rvf = save(d.doc);
  Loaded l(rvf);
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.doc.ItemCount(), 3);
  EXPECT_TRUE(l.doc.GetItem(1)->GetBR());
  EXPECT_EQ(l.doc.GetItemPara(1), 1);
  EXPECT_EQ(l.doc.GetItemPara(2), 0);
  // Saving again gives the same bytes, so the per-break style is both read and written.
  EXPECT_EQ(save(l.doc), rvf);
}

TEST(RVFReader, UnicodeTextKeptOrConvertedToTheStyle) {
  TestDoc t;
  t.doc.AddTextW(QStringLiteral("\u20AC\u0416"), 2, 0);
  const QByteArray rvf = save(t.doc);
  Loaded same(rvf);
  ASSERT_TRUE(same.ok);
  // A Unicode item read into a Unicode style keeps its raw text and raises no warning.
  EXPECT_EQ(same.doc.GetItemTextRaw(0), t.doc.GetItemTextRaw(0));
  EXPECT_EQ(same.doc.GetRVFWarnings(), 0);

  // The same item in a style that is not Unicode: 8-bit text, warning 0x20.
  const QByteArray body = "-8 1 3\r\n0 1 0 8 0 0\r\n" + U(QStringLiteral("\u20AC\u0416")) + "\x29\x20";
  TestDoc d;
  ASSERT_TRUE(d.doc.LoadRVF(body));
  EXPECT_FALSE(d.doc.GetItem(0)->IsUnicode());
  // The euro maps to the 8-bit byte 0x80, and the Cyrillic letter with no 8-bit form in that style
  // becomes '?'.
  EXPECT_EQ(d.doc.GetItemTextRaw(0), QByteArray("\x80?"));
  EXPECT_EQ(d.doc.GetRVFWarnings(), rvfwConvFromUnicode);
  // 8-bit text in a Unicode style: converted, warning 0x10.
  TestDoc e;
  ASSERT_TRUE(e.doc.LoadRVF("-8 1 3\r\n2 1 0 0 0 0\r\n\x80\r\n"));
  EXPECT_EQ(RawToWideString(e.doc.GetItemTextRaw(0)), QStringLiteral("\u20AC"));
  EXPECT_EQ(e.doc.GetRVFWarnings(), rvfwConvToUnicode);
}

TEST(RVFReader, StringTagsWithQuotesAndEmptyTags) {
  TestDoc t;
  // A quoted tag with an embedded quote, and an empty tag.
  t.doc.AppendTextRawTag("a", 0, StrTag("x\"y"), 0);
  t.doc.AppendTextRawTag("b", 0, TRVTag(), 0);
  const QByteArray rvf = save(t.doc);
  // An embedded quote is written twice inside the quotes.
  EXPECT_TRUE(rvf.contains("\"x\"\"y\""));
  Loaded l(rvf);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.doc.GetItemTag(0).Str, QByteArray("x\"y"));
  EXPECT_TRUE(l.doc.GetItemTag(1).Str.isEmpty());
}

TEST(RVFReader, StyleBeyondTheSheetFailsOrBecomesZero) {
  const QByteArray rvf = "-8 1 3\r\n9 1 0 0 0 0\r\nx\r\n";
  // Strict loading fails on text style 9 and records the warning bit.
  Loaded strict(rvf);
  EXPECT_FALSE(strict.ok);
  EXPECT_EQ(strict.doc.GetRVFWarnings() & rvfwConvUnknownStyles, rvfwConvUnknownStyles);
  // Only rvfoConvUnknownStylesToZero is set here; the item is kept with style 0, and the warning
  // still reports the change.
  Loaded lenient(rvf, true, rvfoConvUnknownStylesToZero);
  ASSERT_TRUE(lenient.ok);
  EXPECT_EQ(lenient.doc.GetItem(0)->StyleNo, 0);
  EXPECT_EQ(lenient.doc.GetRVFWarnings() & rvfwConvUnknownStyles, rvfwConvUnknownStyles);
  // An out-of-range paragraph style fails as well under the default options.
  Loaded para("-8 1 3\r\n0 1 7 0 0 0\r\nx\r\n");
  EXPECT_FALSE(para.ok);
}

TEST(RVFReader, StylesByName) {
  // Style names are quoted with doubled inner quotes. An unknown name such as "nope" resolves to
  // style 0, and the load still succeeds.
  Loaded l("-8 1 3\r\n\"Strong \"\"red\"\"\" 1 \"Centered\" 0 0 0\r\nx\r\n\"nope\" 1 0 0 0 0\r\ny\r\n");
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.doc.GetItem(0)->StyleNo, 1);
  EXPECT_EQ(l.doc.GetItemPara(0), 1);
  EXPECT_EQ(l.doc.GetItem(1)->StyleNo, 0);
  TestDoc t(true, rvfoUseStyleNames);
  t.doc.AddTextItem("x", 1, 1);
  // With rvfoUseStyleNames the writer emits the same quoted names instead of numbers.
  EXPECT_TRUE(save(t.doc).contains("\"Strong \"\"red\"\"\" 1 \"Centered\""));
}

TEST(RVFReader, DocumentEndingInAMarkerGetsATextItem) {
  // A document ending on a marker gets an empty text item that continues the marker's paragraph,
  // so a marker never ends the document.
  Loaded l("-8 1 3\r\n0 1 0 0 0 0\r\nx\r\n-11 0 0 0 0 0 0 0 1 0\r\n");
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.doc.ItemCount(), 3);
  EXPECT_EQ(l.doc.GetItem(1)->StyleNo, rvsListMarker);
  EXPECT_EQ(l.doc.GetItem(2)->StyleNo, 0);
  EXPECT_TRUE(l.doc.GetItem(2)->GetSameAsPrev());
  // Mid-stream too: a marker followed by a new paragraph.
  Loaded mid("-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n0 1 0 0 0 0\r\nx\r\n");
  ASSERT_TRUE(mid.ok);
  ASSERT_EQ(mid.doc.ItemCount(), 3);
  EXPECT_EQ(mid.doc.GetItemTextRaw(1), QByteArray());
  EXPECT_TRUE(mid.doc.IsParaStart(2));
}

TEST(RVFReader, LayoutBlockSizes) {
  TRVLayoutInfo layout;
  layout.LeftMargin = 11;
  layout.MaxTextWidth = 600;
  layout.FirstParaPartial = true;
  layout.FirstListNo = 1;
  const QByteArray block = layout.SaveToBytes();
  // The block's little-endian 32-bit field at byte offset 4 is 41 for this layout.
  ASSERT_EQ(qFromLittleEndian<qint32>(block.constData() + 4), 41);
  // Wraps a layout block as hex text inside a record, followed by one text item.
  auto rvfWith = [](const QByteArray& b) {
    return "-8 1 3\r\n-9 2 0 0 0 0 3\r\n\r\n" + RVFStringToHex(b) + "\r\n0 1 0 0 0 0\r\nx\r\n";
  };
  TestDoc t(true, rvfoLoadLayout);
  TRVLayoutInfo read;
  ASSERT_TRUE(t.doc.LoadRVF(rvfWith(block), nullptr, nullptr, &read));
  EXPECT_TRUE(read.Loaded);
  EXPECT_EQ(read.LeftMargin, 11);
  EXPECT_EQ(read.MaxTextWidth, 600);
  EXPECT_TRUE(read.FirstParaPartial);
  EXPECT_EQ(read.FirstListNo, 1);
  // Cuts the block to 33 bytes and rewrites the size field to 24, so the declared size no longer
  // matches; the whole load must fail.
  QByteArray small = block.left(33);
  qToLittleEndian<qint32>(24, small.data() + 4);
  TRVLayoutInfo bad;
  EXPECT_FALSE(t.doc.LoadRVF(rvfWith(small), nullptr, nullptr, &bad));
}

TEST(RVFReader, BackgroundRecord) {
  TestDoc t(true, rvfoSaveBack | rvfoLoadBack);
  t.doc.AddTextItem("x", 0, 0);
  QByteArray out;
  ASSERT_TRUE(t.doc.SaveRVF(out, 0x123456));
  // The background colour 0x123456 is written in decimal, 1193046, in a record that comes directly
  // after the header line.
  EXPECT_TRUE(out.startsWith("-8 1 3\r\n-7 0 -1 0 0 0 0 1193046\r\n"));
  TRVBackground bg;
  bg.Style = bsTiled;
  bg.Image = std::make_unique<TRVGraphic>("TBitmap", QByteArray("BMdata"));
  QByteArray withPicture;
  // Saves again with colour 5 and a tiled background picture; the reader returns the colour, style
  // and picture bytes through its out-parameters.
  ASSERT_TRUE(t.doc.SaveRVF(withPicture, 5, &bg));
  TestDoc r(true, rvfoLoadBack);
  qint32 color = 0;
  TRVBackground read;
  ASSERT_TRUE(r.doc.LoadRVF(withPicture, &color, &read));
  EXPECT_EQ(color, 5);
  EXPECT_EQ(read.Style, bsTiled);
  ASSERT_NE(read.Image, nullptr);
  EXPECT_EQ(read.Image->Data, QByteArray("BMdata"));
}

// ---- the writer's fixtures ---------------------------------------------------------

TEST(RVFWriter, EmptyDocumentWritesNothing) {
  TestDoc t;
  QByteArray out;
  EXPECT_TRUE(t.doc.SaveRVF(out));
  // Not even the header line is written.
  EXPECT_TRUE(out.isEmpty());
}

TEST(RVFWriter, LikeParagraphsShareOneRecord) {
  TestDoc t(true, 0);
  for (int i = 0; i < 3; ++i) t.doc.AddTextItem("p" + QByteArray::number(i), 1, 1);
  // With options 0 the form is text with no styles; the three items share one header whose count
  // is 3, followed by three lines.
  EXPECT_EQ(save(t.doc), QByteArray("-8 1 3\r\n1 3 1 0 0 0\r\np0\r\np1\r\np2\r\n"));
}

TEST(RVFWriter, CheckpointRecordStandsBeforeItsItem) {
  TestDoc t(true, 0);
  t.doc.AddTextItem("a", 0, 0);
  t.doc.AppendCheckpoint("mark", true, TRVTag());
  t.doc.AddTextItem("b", 0, -1);
  // The checkpoint record comes after "a" and before "b", the item it is attached to.
  EXPECT_EQ(save(t.doc), QByteArray("-8 1 3\r\n0 1 0 0 0 0\r\na\r\n-2 1 0 0 0 0 1 0\r\nmark\r\n"
                                    "0 1 -1 1 0 0\r\nb\r\n"));
}

TEST(RVFWriter, UnicodeIsRawInBinaryAndHexInText) {
  TestDoc bin(true, rvfoSaveBinary);
  bin.doc.AddTextW(QStringLiteral("A"), 2, 0);
  // The length is given explicitly because the expected bytes hold a NUL: raw UTF-16 for "A" plus
  // the closing bytes.
  EXPECT_EQ(save(bin.doc), QByteArray("-8 1 3\r\n2 1 0 8 0 0\r\nA\x00\x29\x20", 25));
  TestDoc text(true, 0);
  text.doc.AddTextW(QStringLiteral("A"), 2, 0);
  // In text form the same UTF-16 is written as the hex "4100" on its own line.
  EXPECT_EQ(save(text.doc), QByteArray("-8 1 3\r\n2 1 0 8 3 0\r\n4100\r\n"));
  Loaded back(save(text.doc));
  ASSERT_TRUE(back.ok);
  // Reading the hex form gives back the raw wide form of "A".
  EXPECT_EQ(back.doc.GetItemTextRaw(0), U(QStringLiteral("A")));
}

// ---- object records -----------------------------------------------------------------

TEST(RVFObjectRecords, PictureRecordsWithAndWithoutBody) {
  TestDoc t(true, 0);
  auto* g = new TRVGraphicItemInfo(&t.doc, std::make_unique<TRVGraphic>("TBitmap", QByteArray("\x01\x02", 2)), 0);
  g->ParaNo = 0;
  t.doc.AppendItem("name", g);
  // Without rvfoSavePicturesBody only the name line is written.
  EXPECT_EQ(save(t.doc), QByteArray("-8 1 3\r\n-3 1 0 0 1 0 0\r\nname\r\n"));
  t.doc.SetRVFOptions(rvfoSavePicturesBody);
  // With bodies the record has three lines: name, class, and the data as hex.
  EXPECT_EQ(save(t.doc), QByteArray("-8 1 3\r\n-3 3 0 0 0 0 0\r\nname\r\nTBitmap\r\n0102\r\n"));
  g->Image->Transparent = true;
  g->Image->TransparentMode = 1;
  g->Image->TransparentColor = 255;
  // Transparency adds three property lines between class and data, so the line count goes from 3
  // to 6.
  EXPECT_EQ(save(t.doc), QByteArray("-8 1 3\r\n-3 6 0 0 0 0 0\r\nname\r\nTBitmap\r\ntransparent=1\r\n"
                                    "tmode=1\r\ntcolor=255\r\n0102\r\n"));
  g->Image->TransparentMode = 0;
  // With mode 0 the tcolor line is left out: tmode=0 is followed directly by the data.
  EXPECT_TRUE(save(t.doc).contains("transparent=1\r\ntmode=0\r\n0102"));
}

TEST(RVFObjectRecords, BreakTailAndDefaults) {
  TestDoc t(true, 0);
  t.doc.AppendBreak();
  // AppendBreak writes the three trailing numbers, even at their defaults.
  EXPECT_EQ(save(t.doc), QByteArray("-8 1 3\r\n-1 0 0 0 0 0 536870911 0 1\r\n"));
  // A break record without the trailing numbers reads them as rvclNone, style 0 and width 1.
  Loaded l("-8 1 3\r\n-1 0 0 0 0 0\r\n");
  ASSERT_TRUE(l.ok);
  auto* b = static_cast<TRVBreakItemInfo*>(l.doc.GetItem(0));
  EXPECT_EQ(b->LineColor, rvclNone);
  EXPECT_EQ(b->LineStyle, 0);
  EXPECT_EQ(b->LineWidth, 1);
  Loaded partial("-8 1 3\r\n-1 0 0 0 0 0 5 1\r\n");
  EXPECT_FALSE(partial.ok);  // all three numbers are required
}

TEST(RVFObjectRecords, ImageListItems) {
  TCustomImageList list;
  list.Tag = 7;
  QImage strip(3 * list.Width(), list.Height(), QImage::Format_RGB32);
  strip.fill(Qt::gray);
  ASSERT_EQ(list.Add(strip), 0);
  ASSERT_EQ(list.Count(), 3);
  // The document is built on the heap so it can be moved out in the pair. The lambda answers only
  // tag 7 with the local list.
  auto read = [&](const QByteArray& rvf, quint32 opts) {
    auto t = std::make_unique<TestDoc>(true, opts);
    t->doc.OnRVFImageListNeeded = [&](int tag) { return tag == 7 ? &list : nullptr; };
    const bool ok = t->doc.LoadRVF(rvf);
    return std::make_pair(ok, std::move(t));
  };
  auto [ok1, d1] = read("-8 1 3\r\n-4 1 0 0 0 0 7 2\r\nspot\r\n", 0);
  ASSERT_TRUE(ok1);
  auto* hs = static_cast<TRVHotspotItemInfo*>(d1->doc.GetItem(0));
  EXPECT_EQ(hs->HotImageIndex, 2);  // missing last number: the image index
  auto [ok2, d2] = read("-8 1 3\r\n-6 1 0 0 0 0 7 9\r\nb\r\n", 0);
  EXPECT_FALSE(ok2);
  // Index 9 is beyond the list's three images; the load fails and reports only that warning.
  EXPECT_EQ(d2->doc.GetRVFWarnings(), rvfwConvLargeImageIdx);
  // With rvfoConvLargeImageIdxToZero the same record loads with index 0.
  auto [ok3, d3] = read("-8 1 3\r\n-6 1 0 0 0 0 7 9\r\nb\r\n", rvfoConvLargeImageIdxToZero);
  ASSERT_TRUE(ok3);
  EXPECT_EQ(static_cast<TRVBulletItemInfo*>(d3->doc.GetItem(0))->ImageIndex, 0);
  // Tag 8 gets no list, so the bullet is dropped while the load still succeeds.
  auto [ok4, d4] = read("-8 1 3\r\n-6 1 0 0 0 0 8 1\r\nb\r\n", 0);
  ASSERT_TRUE(ok4);
  EXPECT_EQ(d4->doc.ItemCount(), 0);  // no image list: dropped
}

TEST(RVFObjectRecords, ImageListMarkersFindTheirListThroughTheDocument) {
  TCustomImageList list;
  list.Tag = 7;
  // Both binary and text form, each traced separately.
  for (const quint32 binary : {quint32(rvfoSaveBinary), 0u}) {
    SCOPED_TRACE(binary);
    const quint32 opts = binary | rvfoSaveTextStyles | rvfoSaveParaStyles;
    TestDoc t(true, opts);
    // A new list style with one level that numbers with images from the list of tag 7.
    TRVListLevel* level = t.style->ListStyles().Add()->Levels.Add();
    level->ListType = rvlstImageListCounter;
    level->ImageList = &list;
    t.doc.SetParaListMarker(-1, t.style->ListStyles().Count() - 1, false, 0, 1, 0);
    t.doc.AddTextItem("item", 0, -1);
    const QByteArray rvf = save(t.doc);
    // The level's list, found by its tag; none without the document's answer.
    auto imageListOf = [](const TRVStyle& style) -> const TCustomImageList* {
      for (int i = 0; i < style.ListStyles().Count(); ++i)
        for (int j = 0; j < style.ListStyles()[i]->Levels.Count(); ++j)
          if (style.ListStyles()[i]->Levels[j]->ListType == rvlstImageListCounter)
            return style.ListStyles()[i]->Levels[j]->ImageList;
      // Returning the shared list here keeps the nullptr expectation from passing when no level is
      // found at all.
      return &testImageList();  // no such level: never the list asked for
    };
    TestDoc r(true, opts);
    std::vector<int> asked;
    r.doc.OnRVFImageListNeeded = [&](int tag) {
      asked.push_back(tag);
      return tag == 7 ? &list : nullptr;
    };
    ASSERT_TRUE(r.doc.LoadRVF(rvf));
    // On reading, the document is asked for the level's list exactly once, by tag 7, and the
    // answer goes into the reader's sheet.
    EXPECT_EQ(asked, std::vector<int>{7});
    EXPECT_EQ(imageListOf(*r.style), &list);
    EXPECT_EQ(save(r.doc), rvf);
    // A document that sets no supplier loads the list level with no image list.
    TestDoc none(true, opts);
    ASSERT_TRUE(none.doc.LoadRVF(rvf));
    EXPECT_EQ(imageListOf(*none.style), nullptr);
    // The sheet itself does not keep the document it was written for.
    EXPECT_EQ(t.style->ListStyles().RVData, nullptr);
  }
}

TEST(RVFObjectRecords, ExtraPropertyLines) {
  TestDoc t;
  t.doc.OnRVFPictureNeeded = placeholderPicture;
  // Five lines follow the header: the name and four property lines. A negative spacing, an unknown
  // name, a line without '=' and a non-numeric width are all skipped without failing the load.
  ASSERT_TRUE(t.doc.LoadRVF("-8 1 3\r\n-3 5 0 0 1 0 0\r\np\r\nspacing=-3\r\nbogus=1\r\nno equals\r\nwidth=x\r\n"));
  auto* g = static_cast<TRVGraphicItemInfo*>(t.doc.GetItem(0));
  EXPECT_EQ(g->Spacing, 0);
  EXPECT_EQ(g->ImageWidth, 0);
  TRVGraphicItemInfo pic;
  // "unremovable" sets DeleteProtected on its own item.
  pic.ReadExtraPropertyLine("unremovable=7");
  EXPECT_TRUE(pic.DeleteProtected);
  // The transparency line needs a bitmap picture, and this item has none, so it is not taken.
  pic.ReadExtraPropertyLine("transparent=1");  // no bitmap: not taken
  EXPECT_EQ(pic.GetRVFExtraPropertyCount(), 1);
  EXPECT_EQ(GetRVFIntPropId("resizable"), 10);
  // Property names are matched with case: "Resizable" gives 0.
  EXPECT_EQ(GetRVFIntPropId("Resizable"), 0);
  EXPECT_EQ(GetRVFStrPropId("filename"), 3);
}

TEST(RVFObjectRecords, PictureBodiesByClassOrSignature) {
  const QByteArray png = pngBytes(5, 4);
  // Builds a picture record whose body is binary: a 4-byte little-endian length followed by that
  // many bytes.
  auto rvf = [&](const QByteArray& cls, const QByteArray& body) {
    QByteArray r = "-8 1 3\r\n-3 3 0 0 2 0 0\r\nn\r\n" + cls + "\r\n";
    char len[4];
    qToLittleEndian<quint32>(body.size(), len);
    return r + QByteArray(len, 4) + body;
  };
  // The PNG bytes are decoded even though the record names a TBitmap.
  Loaded known(rvf("TBitmap", png));  // decodes whatever the class says
  ASSERT_TRUE(known.ok);
  // The stored class name is kept as written.
  Loaded bySignature(rvf("TPNGObject", png));
  ASSERT_TRUE(bySignature.ok);
  auto* g = static_cast<TRVGraphicItemInfo*>(bySignature.doc.GetItem(0));
  EXPECT_EQ(g->Image->ClassName, QByteArray("TPNGObject"));
  EXPECT_EQ(g->GetWidth(), 7);  // 5 + 2 x spacing 1
  // An unknown class fails the load with only the unknown-format warning.
  Loaded unknown(rvf("TStrange", "abc"));
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.doc.GetRVFWarnings(), rvfwUnknownPicFmt);
  // rvfoIgnoreUnknownPicFmt makes the load succeed and drops the item.
  Loaded ignored(rvf("TStrange", "abc"), true, rvfoIgnoreUnknownPicFmt);
  EXPECT_TRUE(ignored.ok);
  EXPECT_EQ(ignored.doc.ItemCount(), 0);
  // Undecodable data under a known class still loads, with a warning.
  Loaded broken(rvf("TJPEGImage", "not a jpeg"));
  ASSERT_TRUE(broken.ok);
  EXPECT_EQ(broken.doc.GetRVFWarnings(), rvfwInvalidPicture);
  auto* b = static_cast<TRVGraphicItemInfo*>(broken.doc.GetItem(0));
  EXPECT_TRUE(b->Image->CanDecode());  // replaced by the invalid-picture image
}

// ---- round trips -----------------------------------------------------------------------

TEST(RVFRoundTrip, EveryItemKindBinaryAndText) {
  // The whole round trip runs once in binary and once in text form.
  for (const quint32 binary : {quint32(rvfoSaveBinary), 0u}) {
    TestDoc t(true, binary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveDocProperties |
                        rvfoLoadDocProperties | rvfoSavePicturesBody | rvfoSaveControlsBody);
    fillEverything(t.doc);
    const QByteArray first = save(t.doc);
    // Loading into a sheet with other styles: the stored styles replace them.
    TestDoc r(true, t.doc.GetRVFOptions());
    r.style->TextStyles().Clear();
    r.style->TextStyles().Add();
    // The suppliers give back the by-name picture, the tag-9 image list and the named control;
    // without them those items would be dropped and the dumps would differ.
    r.doc.OnRVFPictureNeeded = placeholderPicture;
    r.doc.OnRVFImageListNeeded = [](int tag) { return tag == 9 ? &testImageList() : nullptr; };
    r.doc.OnRVFControlNeeded = suppliedControl;
    ASSERT_TRUE(r.doc.LoadRVF(first)) << binary;
    EXPECT_EQ(r.doc.GetRVFWarnings(), 0);
    EXPECT_EQ(r.Dump().toStdString(), t.Dump().toStdString()) << binary;
    const QByteArray second = save(r.doc);
    // A second save of the loaded document must give identical bytes.
    EXPECT_EQ(second, first) << binary;
    TestDoc r2(true, t.doc.GetRVFOptions());
    r2.doc.OnRVFPictureNeeded = placeholderPicture;
    r2.doc.OnRVFImageListNeeded = [](int tag) { return tag == 9 ? &testImageList() : nullptr; };
    r2.doc.OnRVFControlNeeded = suppliedControl;
    // Loading the second save again gives the same dump and bytes, so the form is stable.
    ASSERT_TRUE(r2.doc.LoadRVF(second));
    EXPECT_EQ(r2.Dump(), r.Dump());
    EXPECT_EQ(save(r2.doc), second);
  }
}

TEST(RVFRoundTrip, IntegerTagsAndPicturesByName) {
  // false selects integer tags.
  TestDoc t(false, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
  t.doc.AppendTextRawTag("x", 0, IntTag(-5), 0);
  auto* g = new TRVGraphicItemInfo(&t.doc, std::make_unique<TRVGraphic>("TBitmap", pngBytes(2, 2)), 0);
  g->ParaNo = -1;
  g->Tag = IntTag(12);
  t.doc.AppendItem("/pics/a.png", g);
  const QByteArray rvf = save(t.doc);
  // The picture record carries its integer tag 12 in the header and the path on the next line,
  // with no body.
  EXPECT_TRUE(rvf.contains("-3 1 -1 1 1 12 0\r\n/pics/a.png\r\n"));
  QByteArray askedName;
  TestDoc r(false);
  r.doc.OnRVFPictureNeeded = [&](const QByteArray& name, const TRVTag& tag) {
    // The supplier gets the stored name and the integer tag.
    askedName = name + ":" + QByteArray::number(tag.Int);
    return placeholderPicture(name, tag);
  };
  ASSERT_TRUE(r.doc.LoadRVF(rvf));
  EXPECT_EQ(askedName, QByteArray("/pics/a.png:12"));
  EXPECT_EQ(r.doc.GetItemTag(0).Int, -5);
  EXPECT_EQ(save(r.doc), rvf);
  // Without a picture supplier the picture item is dropped.
  TestDoc none(false);
  ASSERT_TRUE(none.doc.LoadRVF(rvf));
  // Only the text item remains.
  EXPECT_EQ(none.doc.ItemCount(), 1);
}

// ---- the writer never breaks its own stream ----------------------------------------------

TEST(RVFMends, LineBreaksInsideTextHintsAndTagsReadBackWhole) {
  TestDoc t;
  // The text holds CR LF and a NUL. Each of these is read back as a space, so "a\r\nb\0c" becomes
  // "a  b c".
  t.doc.AddTextItem(QByteArray("a\r\nb\0c", 6), 0, 0);
  // In Unicode text the paragraph separator and the NUL each become a space.
  t.doc.AddTextW(QStringLiteral("x\u2029y") + QChar(0) + QStringLiteral("z"), 2, -1);
  t.doc.AppendTextRawTag("t", 0, StrTag("tag\r\nline"), -1);
  t.doc.GetItem(2)->Hint = "hint\nline";
  t.doc.AppendCheckpoint("cp\r\nname", false, TRVTag());
  t.doc.AddTextItem("after", 0, 0);
  const QByteArray rvf = save(t.doc);
  Loaded l(rvf);
  ASSERT_TRUE(l.ok);
  // The checkpoint is not an item, so the four items are the three texts and "after".
  ASSERT_EQ(l.doc.ItemCount(), 4);
  EXPECT_EQ(l.doc.GetItemTextRaw(0), QByteArray("a  b c"));
  EXPECT_EQ(RawToWideString(l.doc.GetItemTextRaw(1)), QStringLiteral("x y z"));
  EXPECT_EQ(l.doc.GetItemTag(2).Str, QByteArray("tag  line"));
  EXPECT_EQ(l.doc.GetItem(2)->Hint, QByteArray("hint line"));
  EXPECT_EQ(l.doc.GetItemTextRaw(3), QByteArray("after"));
  // The repaired document saves to the same bytes, so the writer emitted the already repaired
  // text.
  EXPECT_EQ(save(l.doc), rvf);
}

// ---- hostile input ---------------------------------------------------------------------

TEST(RVFHostile, LengthsAndCountsBeyondTheData) {
  // Every case must fail the load; none may read beyond the data.
  const char* cases[] = {
      "-8 1 3\r\n0 2000000000 0 0 0 0\r\nonly\r\n",          // more lines than data
      "-8 1 3\r\n-3 3 0 0 2 0 0\r\nn\r\nTBitmap\r\n\xFF\xFF\xFF\x7F" "abc",  // block beyond the end
      "-8 1 3\r\n-3 3 0 0 2 0 0\r\nn\r\nTBitmap\n\x01\x00\x00\x00" "a",  // block without CR LF
      "-8 1 3\r\n0 1 0 0 0 0 \"unterminated\r\nx\r\n",
      "-8 1 3\r\n0 -1 0 0 0 0\r\n",
      "-8 1 3\r\n0 1 0 8 0 0\nA\x00\x29\x20",                 // Unicode line without CR LF
      "-8 1 3\r\n-11 0 0 0 0 0 0\r\n",                       // marker header too short
      "-8 1 3\r\n-9 2 0 0 0 0 1\r\nRVStyle1\r\n0E01\r\n",     // collection cut short
      "-8 1 3\r\n-9 2 0 0 0 0 1\r\nRVStyle1\r\nZZ\r\n",
  };
  for (const char* c : cases) {
    Loaded l{QByteArray(c)};
    EXPECT_FALSE(l.ok) << c;
  }
}

// The writer ends every text line; a last line without its end was cut off:
// what was read of it stays, but the load reports the document as partial.
TEST(RVFHostile, ALastTextLineCutOffAtTheEndIsPartial) {
  struct Case {
    // whole is the expected LoadRVF result; items and lastText describe what was read even when
    // the load fails.
    QByteArray rvf;
    bool whole;
    int items;
    QByteArray lastText;
  };
  const Case cases[] = {
      {"-8 1 3\r\n0 1 0 0 0 0\r\nHello wor", false, 1, "Hello wor"},
      {"-8 1 3\r\n0 2 0 0 0 0\r\none\r\ntw", false, 2, "tw"},
      {QByteArray("-8 1 3\r\n0 1 0 8 0 0\r\nA\x00" "B\x00", 25), false, 1, "AB"},
      {"-8 1 3\r\n0 1 0 0 0 0\r\nHello\r\n", true, 1, "Hello"},
      {"-8 1 3\r\n0 1 0 0 0 0\r\nHello\n", true, 1, "Hello"},
      {"-8 1 3\r\n0 1 0 0 0 0\r\nHello\r", true, 1, "Hello"},
      {QByteArray("-8 1 3\r\n0 1 0 0 0 0\r\nHello\0", 27), true, 1, "Hello"},
      {QByteArray("-8 1 3\r\n0 1 0 8 0 0\r\nA\x00" "B\x00\x29\x20", 27), true, 1, "AB"},
  };
  for (const Case& c : cases) {
    Loaded l{c.rvf};
    EXPECT_EQ(l.ok, c.whole) << c.rvf.toHex().constData();
    ASSERT_EQ(l.doc.ItemCount(), c.items) << c.rvf.toHex().constData();
    EXPECT_EQ(l.doc.GetItemTextRaw(c.items - 1), c.lastText) << c.rvf.toHex().constData();
  }
}

TEST(RVFHostile, TruncatedStreamsNeverReadPastTheEnd) {
  TestDoc t(true, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSavePicturesBody |
                      rvfoSaveDocProperties | rvfoLoadDocProperties);
  fillEverything(t.doc);
  const QByteArray full = save(t.doc);
  // Every seventh prefix of a complete stream. Whatever LoadRVF answers, the document must stay
  // consistent.
  for (qsizetype n = 0; n < full.size(); n += 7) {
    TestDoc r;
    r.doc.OnRVFPictureNeeded = placeholderPicture;
    r.doc.LoadRVF(full.left(n));  // any answer, but no crash and a whole document
    for (int i = 0; i < r.doc.ItemCount(); ++i) {
      // The invariant from DocumentEndingInAMarkerGetsATextItem: each list marker is followed by
      // an item continuing its paragraph.
      if (r.doc.GetItem(i)->StyleNo == rvsListMarker) {
        ASSERT_LT(i + 1, r.doc.ItemCount());
        EXPECT_TRUE(r.doc.GetItem(i + 1)->GetSameAsPrev());
      }
    }
  }
}

TEST(RVFRoundTrip, EveryStylePropertyThroughTheStoredSheet) {
  for (const quint32 binary : {quint32(rvfoSaveBinary), 0u}) {
    TestDoc t(true, binary | rvfoSaveTextStyles | rvfoSaveParaStyles);
    // Appends a text style with every field changed from its default, including a Unicode name.
    TFontInfo* f = t.style->TextStyles().Add();
    f->StyleName = QStringLiteral("Every \u00E9");
    f->Standard = false;
    f->BaseStyleNo = 1;
    f->FontName = QStringLiteral("Courier New");
    f->Size = 17;
    f->Charset = 238;
    f->Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    f->StyleEx = rvfsOverline | rvfsAllCaps;
    f->VShift = -33;
    f->Color = 0x123456;
    f->BackColor = 0x654321;
    f->HoverColor = 0x0000FE;
    f->HoverBackColor = 0x00FE00;
    f->Jump = true;
    f->JumpCursor = 7;
    f->CharScale = 150;
    f->CharSpacing = 3;
    f->NextStyleNo = 0;
    f->BiDiMode = rvbdRightToLeft;
    f->Unicode = true;
    f->Protection = rvprModifyProtect | rvprConcateProtect | rvprSticking;
    f->Options = rvteoHTMLCode | rvteoRTFCode;
    // A paragraph style with borders, background offsets, spacing, options and two tabs, one of
    // them with a leader.
    TParaInfo* p = t.style->ParaStyles().Add();
    p->StyleName = QStringLiteral("Every para");
    p->Standard = false;
    p->BaseStyleNo = 0;
    p->FirstIndent = -12;
    p->LeftIndent = 24;
    p->RightIndent = 6;
    p->SpaceBefore = 4;
    p->SpaceAfter = 8;
    p->Alignment = rvaJustify;
    p->Border.Style = rvbDouble;
    p->Border.Color = 0x0000AA;
    p->Border.Width = 3;
    p->Border.InternalWidth = 2;
    p->Border.VisibleBorders.SetValues(true, false, true, false);
    p->Border.BorderOffsets.SetAll(5);
    p->Background.Color = 0xEEEEEE;
    p->Background.BorderOffsets.Left = 2;
    p->NextParaNo = 1;
    p->DefStyleNo = 5;
    p->LineSpacing = 150;
    p->LineSpacingType = rvlsSpaceBetween;
    p->Options = rvpaoNoWrap | rvpaoReadOnly | rvpaoKeepWithNext;
    p->BiDiMode = rvbdLeftToRight;
    p->Tabs.Add(48, rvtaRight, QStringLiteral("."));
    p->Tabs.Add(96, rvtaCenter);
    // A list style with one level whose marker picture is a real PNG and whose format strings are
    // set in both 8-bit and wide form.
    TRVListInfo* l = t.style->ListStyles().Add();
    l->StyleName = QStringLiteral("Every list");
    l->Standard = false;
    l->OneLevelPreview = true;
    TRVListLevel* lv = l->Levels.Add();
    lv->ListType = rvlstUpperRoman;
    lv->StartFrom = 3;
    lv->ImageIndex = 2;
    lv->FormatString = "(%0:s)";
    lv->FormatStringW = QStringLiteral("\u2022");
    lv->LeftIndent = 30;
    lv->FirstIndent = -10;
    lv->MarkerIndent = 4;
    lv->MarkerAlignment = rvmaRight;
    lv->Options = rvloLegalStyleNumbering;
    lv->Font().Name = QStringLiteral("Symbol");
    lv->Font().Size = 11;
    lv->Picture().GraphicClass = "TPNGObject";
    lv->Picture().Data = pngBytes(2, 2);
    t.doc.AddTextW(QStringLiteral("x"), 5, 2);
    t.doc.SetParaListMarker(-1, 2, false, 2, 1, 0);
    t.doc.AddTextItem("y", 0, -1);
    const QByteArray first = save(t.doc);
    TestDoc r(true, t.doc.GetRVFOptions());
    ASSERT_TRUE(r.doc.LoadRVF(first));
    EXPECT_EQ(r.doc.GetRVFWarnings(), 0);
    const TFontInfos& ft = r.style->TextStyles();
    ASSERT_EQ(ft.Count(), t.style->TextStyles().Count());
    for (int i = 0; i < ft.Count(); ++i) {
      // Style names are compared on their own, next to IsEqual.
      EXPECT_TRUE(ft.At(i)->IsEqual(*t.style->TextStyles().At(i), 0)) << i;
      EXPECT_EQ(ft.At(i)->StyleName, t.style->TextStyles().At(i)->StyleName);
    }
    const TParaInfos& pt = r.style->ParaStyles();
    ASSERT_EQ(pt.Count(), t.style->ParaStyles().Count());
    for (int i = 0; i < pt.Count(); ++i)
      EXPECT_TRUE(pt.At(i)->IsEqual(*t.style->ParaStyles().At(i), 0)) << i;
    const TRVListInfos& lt = r.style->ListStyles();
    ASSERT_EQ(lt.Count(), t.style->ListStyles().Count());
    for (int i = 0; i < lt.Count(); ++i)
      EXPECT_TRUE(lt.Items(i)->SameProperties(*t.style->ListStyles().Items(i), false, true)) << i;
    EXPECT_EQ(r.Dump(), t.Dump());
    EXPECT_EQ(save(r.doc), first);
  }
}

TEST(RVFWriter, LayoutRecordAndNestedSizedForm) {
  // rvfoSaveBack is set so the sized form below can be seen to leave out its background record and
  // switch the option back on.
  TestDoc t(true, rvfoSaveLayout | rvfoLoadLayout | rvfoSaveBack);
  t.doc.AddTextItem("cell text", 1, 0);
  TRVLayoutInfo layout;
  layout.TopMargin = 9;
  layout.BiDiMode = 2;
  QByteArray out;
  ASSERT_TRUE(t.doc.SaveRVF(out, rvclNone, nullptr, &layout));
  TestDoc r(true, rvfoLoadLayout);
  TRVLayoutInfo read;
  ASSERT_TRUE(r.doc.LoadRVF(out, nullptr, nullptr, &read));
  EXPECT_TRUE(read.Loaded);
  EXPECT_EQ(read.TopMargin, 9);
  EXPECT_EQ(read.BiDiMode, 2);
  // FirstListNo was not set and reads back as -1.
  EXPECT_EQ(read.FirstListNo, -1);

  // The sized form: a length, the RVF without a background record, and the
  // stream left right after it.
  QByteArray nested("head");
  // Appends to the bytes already there: "head" stays at the front.
  ASSERT_TRUE(t.doc.SaveRVFToStreamSized(nested));
  nested += "tail";
  EXPECT_FALSE(nested.contains("-7 "));
  EXPECT_EQ(t.doc.GetRVFOptions() & rvfoSaveBack, rvfoSaveBack);  // switched back on
  // Reading starts right after "head" and must leave pos at "tail".
  qsizetype pos = 4;
  TestDoc cell;
  ASSERT_TRUE(cell.doc.LoadRVFFromStreamSized(nested, pos));
  EXPECT_EQ(nested.mid(pos), QByteArray("tail"));
  ASSERT_EQ(cell.doc.ItemCount(), 1);
  EXPECT_EQ(cell.doc.GetItemTextRaw(0), QByteArray("cell text"));
  qsizetype bad = 0;
  // The declared length is larger than the two bytes that follow, so the load fails.
  EXPECT_FALSE(cell.doc.LoadRVFFromStreamSized(QByteArray("\xFF\xFF\x00\x00" "ab", 6), bad));
}

TEST(RVFPictures, HexAndBinaryFormsLeaveTheStreamAfterTheData) {
  TRVGraphic picture("TPNGObject", pngBytes(3, 3));
  TRVGraphic back;
  // Hex form round trip: the data matches and the PNG still decodes to 3 pixels wide.
  EXPECT_TRUE(RVFLoadPicture(RVFSavePicture(picture), back));
  EXPECT_EQ(back.Data, picture.Data);
  EXPECT_EQ(back.Width(), 3);
  // "0G" is not valid hex, so the load fails.
  EXPECT_FALSE(RVFLoadPicture("0G", back));
  QByteArray stream("<<");
  RVFSavePictureBinary(stream, picture);
  const qsizetype end = stream.size();
  stream += ">>";
  // Reading starts after "<<" and must stop exactly where ">>" begins.
  qsizetype pos = 2;
  TRVGraphic read;
  ASSERT_TRUE(RVFLoadPictureBinary(stream, pos, read));
  EXPECT_EQ(pos, end);
  EXPECT_EQ(read.Data, picture.Data);
  qsizetype cut = 2;
  // A cut binary block fails and leaves the position where it was.
  EXPECT_FALSE(RVFLoadPictureBinary(stream.left(20), cut, read));
  EXPECT_EQ(cut, 2);
}

namespace {

// A document with a selection of its own.
class SelectedDoc : public TCustomRVData {
 public:
  // The bounds GetSelBounds reports; each case sets them directly.
  int sNo = 0, sOffs = 0, eNo = 0, eOffs = 0;
  // The bool parameter is ignored, so every caller sees the same four numbers.
  void GetSelBounds(int& a, int& b, int& c, int& d, bool) const override {
    a = sNo;
    b = sOffs;
    c = eNo;
    d = eOffs;
  }
};

}  // namespace

TEST(RVFWriter, SelectionIsWrittenAsADocumentOfItsOwn) {
  auto style = MakeStyleSheet();
  SelectedDoc d;
  d.SetRVStyle(style.get());
  // Options 0 give the text form with no styles, which keeps the expected strings readable.
  d.SetRVFOptions(0);
  d.SetParaListMarker(-1, 0, false, 0, 1, 0);  // 0: marker
  d.AddTextItem("first part", 0, -1);          // 1
  d.AddTextItem("second", 1, -1);              // 2
  d.AddTextItem("next para", 0, 0);            // 3
  d.AppendBreak();                             // 4
  d.AppendCheckpoint("end", false, TRVTag());

  struct Case {
    int sNo, sOffs, eNo, eOffs;
    const char* rvf;
  } cases[] = {
      // Inside one text item: only the characters, continuing the paragraph
      // (the marker of the paragraph first).
      {1, 7, 1, 11, "-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n0 1 -1 1 0 0\r\npart\r\n"},
      // From inside the first item to inside the next paragraph.
      {2, 4, 3, 5, "-8 1 3\r\n-11 0 0 0 0 0 0 0 1 0\r\n1 1 -1 1 0 0\r\nond\r\n0 1 0 0 0 0\r\nnext\r\n"},
      // Ending before the line leaves it out; ending after it takes it and the end checkpoint.
      {3, 1, 4, 0, "-8 1 3\r\n0 1 0 0 0 0\r\nnext para\r\n"},
      {3, 1, 4, 1, "-8 1 3\r\n0 1 0 0 0 0\r\nnext para\r\n-1 0 0 0 0 0 536870911 0 1\r\n"
                   "-2 1 0 0 0 0 0 0\r\nend\r\n"},
  };
  for (const Case& c : cases) {
    d.sNo = c.sNo;
    d.sOffs = c.sOffs;
    d.eNo = c.eNo;
    d.eOffs = c.eOffs;
    QByteArray out;
    ASSERT_TRUE(d.SaveRVFSelection(out));
    EXPECT_EQ(out, QByteArray(c.rvf)) << c.sNo << " " << c.sOffs;
  }
  // Equal start and end write nothing at all.
  d.sNo = d.eNo = 1;
  d.sOffs = d.eOffs = 3;  // empty selection
  QByteArray none;
  ASSERT_TRUE(d.SaveRVFSelection(none));
  EXPECT_TRUE(none.isEmpty());
  // The whole document through the base bounds is the document itself.
  TestDoc t(true, 0);
  t.doc.AddTextItem("a", 0, 0);
  QByteArray whole, sel;
  t.doc.SaveRVF(whole);
  // A plain TestDoc uses the base bounds, which cover the whole document, so the selection save
  // equals SaveRVF.
  t.doc.SaveRVFSelection(sel);
  EXPECT_EQ(sel, whole);
}

TEST(RVFHostile, UnicodeTextOfOddLengthLosesItsLastByte) {
  // Hexadecimal Unicode text of three bytes, in a style that is not Unicode.
  static const char whole[] = "-8 1 3\r\n0 1 0 8 3 0\r\n410042\r\n0 1 0 8 0 0\r\nB\x00" "C\x00\x29\x20";
  // The hex "410042" is three bytes; the odd last byte is dropped, leaving "A". The raw record
  // that follows still reads as "BC".
  Loaded l(QByteArray(whole, sizeof whole - 1));
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.doc.ItemCount(), 2);
  EXPECT_EQ(l.doc.GetItemTextRaw(0), QByteArray("A"));
  EXPECT_EQ(l.doc.GetItemTextRaw(1), QByteArray("BC"));
  // Raw Unicode of odd length never meets its separator: the line was cut off.
  static const char odd[] = "-8 1 3\r\n0 1 0 8 0 0\r\nB\x00" "C\x29\x20";
  Loaded cut(QByteArray(odd, sizeof odd - 1));
  // The partial item is kept, so one item exists despite the failure.
  EXPECT_FALSE(cut.ok);
  EXPECT_EQ(cut.doc.ItemCount(), 1);
}

TEST(RVFReader, InsertingMergesTheStoredStylesIntoTheSheet) {
  TestDoc source(true, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
  source.doc.AddTextItem("bold red", 1, 1);
  source.doc.SetParaListMarker(-1, 1, false, 0, 1, 0);
  // The text uses style 4, whose charset 204 must survive a merge.
  source.doc.AddTextItem("cyrillic \xC0", 4, -1);
  const QByteArray rvf = save(source.doc);

  for (const int mode : {int(rvf_sInsertMerge), int(rvf_sInsertMap), int(rvf_sIgnore)}) {
    TestDoc target;
    // The target's sheet: only its first text style and paragraph style, no lists.
    while (target.style->TextStyles().Count() > 1) target.style->TextStyles().Delete(1);
    while (target.style->ParaStyles().Count() > 1) target.style->ParaStyles().Delete(1);
    target.style->ListStyles().Clear();
    target.doc.SetRVFTextStylesReadMode(mode);
    target.doc.SetRVFParaStylesReadMode(mode);
    // Mapped or ignored style numbers beyond the one-style sheet become 0 instead of failing.
    target.doc.SetRVFOptions(target.doc.GetRVFOptions() | rvfoConvUnknownStylesToZero);
    target.doc.AddTextItem("existing", 0, 0);
    // Inserted after "existing": the text, the marker and the Cyrillic text make four items.
    ASSERT_TRUE(target.doc.InsertRVFFromStream(rvf, 1, nullptr, nullptr, nullptr, false)) << mode;
    ASSERT_EQ(target.doc.ItemCount(), 4) << mode;
    EXPECT_EQ(target.doc.GetItemTextRaw(0), QByteArray("existing"));
    const TFontInfos& texts = target.style->TextStyles();
    const int bold = target.doc.GetItem(1)->StyleNo;
    ASSERT_LT(bold, texts.Count());
    if (mode == rvf_sInsertMerge) {
      // Styles that the sheet lacks are appended; equal ones are shared.
      EXPECT_TRUE(texts.At(bold)->IsEqual(*source.style->TextStyles().At(1), 0));
      EXPECT_TRUE(target.style->ParaStyles().At(target.doc.GetItemPara(1))->IsEqual(
          *source.style->ParaStyles().At(1), 0));
      const int listNo = static_cast<TRVMarkerItemInfo*>(target.doc.GetItem(2))->ListNo;
      ASSERT_GE(listNo, 0);
      ASSERT_LT(listNo, target.style->ListStyles().Count());
      EXPECT_TRUE(target.style->ListStyles().Items(listNo)->SameProperties(
          *source.style->ListStyles().Items(1), false, true));
      // The merged style of the Cyrillic item keeps charset 204.
      EXPECT_EQ(texts.At(target.doc.GetItem(3)->StyleNo)->Charset, 204);
    } else {
      // Mapped or ignored: every reference stays inside the sheet.
      EXPECT_EQ(texts.Count(), 1);
      EXPECT_EQ(bold, 0);
      EXPECT_EQ(target.doc.GetItemPara(1), 0);
    }
  }
}

TEST(RVDocumentText, SelectionInAListParagraphStartsWithItsMarker) {
  auto style = MakeStyleSheet();
  SelectedDoc d;
  d.SetRVStyle(style.get());
  d.SetParaListMarker(-1, 0, false, 0, 1, 0);
  d.AddTextItem("first", 0, -1);
  d.AddTextItem("second", 0, 0);
  d.sNo = 1;
  d.sOffs = 3;
  d.eNo = 2;
  d.eOffs = 4;
  // Offset 3 in "first" starts at "rst", and 4 in "second" ends after "sec". The paragraph's
  // marker text "1. " comes first, and the paragraphs are joined by CR LF.
  EXPECT_EQ(d.SaveTextToBytes(80, false, false, false, true), QByteArray("1. rst\r\nsec"));
  // With the third argument true the result is raw wide text of the same characters.
  EXPECT_EQ(RawToWideString(d.SaveTextToBytes(80, false, true, false, true)),
            QStringLiteral("1. rst\r\nsec"));
  // With the last argument false, the whole document is written, marker included.
  EXPECT_EQ(d.SaveTextToBytes(80, false, false, false, false), QByteArray("1. first\r\nsecond"));
}
