// The viewer control's document events, each seen by a recording handler:
// items inserted and destroyed, embedded controls read, written and removed,
// hyperlinks read by the HTML importer and written by the HTML writer,
// pictures the writer saves and the importer asks for, progress reports.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include "richtext/io/CRVDataHTML.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichText.h"
#include "richtext/RVDocTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Encodes a w by h image filled with green as PNG bytes in memory through a QBuffer. Graphic items
// built from these bytes have a known pixel size that tests read back, such as the 5x7 picture
// checked on the imported hot picture.
QByteArray pngBytes(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::green);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

// Returns a new raw record item of style rvsComponent in paragraph 0, with one record line
// "spacing=2", for the caller to append under a control name such as "Button1".
TRVRawRecordItemInfo* controlItem(TCustomRVData* d) {
  auto* control = new TRVRawRecordItemInfo(d, rvsComponent);
  control->ParaNo = 0;
  control->HeaderTail = "1";
  control->RecordReadMode = 1;
  control->Lines = {{false, "spacing=2"}};
  return control;
}

// A viewer control with the test style sheet and two handlers that each add one line to log, so a
// test can compare the whole sequence of events at once. style is declared before rt, so rt is
// destroyed first and never outlives the style it points to.
struct Recorder {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichText rt;
  QStringList log;
  Recorder() {
    rt.SetStyle(style.get());
    rt.RVData()->SetOptions(rt.RVData()->GetOptions() | rvoTagsArePChars);
    // The names array is indexed by the action value, so it follows the order of TRVItemAction.
    // Each entry reads "item <action> <StyleNo> '<text>'", and " nested" is added when the data
    // passed in is not the control's own document, as for table cells.
    rt.OnItemAction = [this](TCustomRichText* s, TRVItemAction a, TCustomRVItemInfo* item, QByteArray& text,
                             TCustomRVData* d) {
      EXPECT_EQ(s, &rt);
      static const char* names[] = {"inserting", "inserted", "modifying", "destroying", "undo"};
      log << QStringLiteral("item %1 %2 '%3'%4")
                 .arg(QLatin1String(names[a]))
                 .arg(item->StyleNo)
                 .arg(QString::fromLatin1(text))
                 .arg(d == rt.RVData() ? QString() : QStringLiteral(" nested"));
    };
    // Fails the test if any control action arrives for an item that is not a component. Each entry
    // reads "control <action> <itemNo>".
    rt.OnControlAction = [this](TCustomRichText*, TRVControlAction a, int itemNo, TCustomRVItemInfo* item) {
      static const char* names[] = {"loaded", "destroy", "toundo", "fromundo", "destroyinundo", "beforesave",
                                    "aftersave"};
      EXPECT_EQ(item->StyleNo, rvsComponent);
      log << QStringLiteral("control %1 %2").arg(QLatin1String(names[a])).arg(itemNo);
    };
  }
};

}  // namespace

TEST(RichTextEvents, ItemsAnnounceInsertionAndDestruction) {
  Recorder r;
  r.rt.AddTextItem(QStringLiteral("one"), 0, 0);
  r.rt.RVData()->AppendItem("Button1", controlItem(r.rt.RVData()));
  r.rt.AddTextItem(QStringLiteral("two"), 0, 0);
  // Insertion reports empty text for every item, even the control appended under the name
  // "Button1".
  EXPECT_EQ(r.log, QStringList({"item inserted 0 ''", "item inserted -5 ''", "item inserted 0 ''"}));

  // Deleting hands the handler each item with its text; a control also gets its control action.
  r.log.clear();
  // Deleting reports each item with its text, then the control's destroy action with index 1, its
  // place before the deletion.
  r.rt.RVData()->DeleteItems(0, 2);
  EXPECT_EQ(r.log, QStringList({"item destroying 0 'one'", "item destroying -5 'Button1'", "control destroy 1"}));

  r.log.clear();
  // Only "two" is left, and it is plain text, so Clear raises an item event and no control event.
  r.rt.Clear();
  EXPECT_EQ(r.log, QStringList({"item destroying 0 'two'"}));

  // Items of a table cell reach the control's handler with the cell's document.
  r.log.clear();
  auto* table = new TRVTableItemInfo(1, 1, r.rt.RVData());
  table->ParaNo = 0;
  r.rt.RVData()->AppendItem(QByteArray(), table);
  // Only the last entry is compared, so any other events raised by adding the table do not matter
  // here.
  EXPECT_EQ(r.log.last(), QStringLiteral("item inserted %1 ''").arg(rvsTable));
  r.log.clear();
  // The cell's own data object reaches the control's handler, so the entry carries the " nested"
  // mark.
  table->GetCell(0, 0)->AddTextItem("cell", 0, -1);
  EXPECT_EQ(r.log, QStringList({"item inserted 0 '' nested"}));

  // A control being destroyed tells no one.
  auto doomed = std::make_unique<TRichText>();
  int calls = 0;
  doomed->SetStyle(r.style.get());
  doomed->AddTextItem(QStringLiteral("x"), 0, 0);
  // The handler is assigned after the item is added, so destruction is the only thing that could
  // call it. reset destroys the control, and calls stays 0.
  doomed->OnItemAction = [&calls](TCustomRichText*, TRVItemAction, TCustomRVItemInfo*, QByteArray&,
                                  TCustomRVData*) { ++calls; };
  doomed.reset();
  EXPECT_EQ(calls, 0);
}

TEST(RichTextEvents, EmbeddedControlsAroundRVFWritingAndReading) {
  Recorder r;
  r.rt.AddTextItem(QStringLiteral("before"), 0, 0);
  // A real QPushButton wrapped as a control item at index 1, after "before".
  r.rt.RVData()->AppendItem("Button1", new TRVControlItemInfo(r.rt.RVData(), new QPushButton(QStringLiteral("Go")), 0));
  QByteArray rvf;
  // A control written by name only is not prepared for writing.
  r.rt.SetRVFOptions(r.rt.RVFOptions() & ~quint32(rvfoSaveControlsBody));
  r.log.clear();
  ASSERT_TRUE(r.rt.SaveRVF(rvf, false));
  EXPECT_EQ(r.log, QStringList());
  // Its streamed body is.
  r.rt.SetRVFOptions(r.rt.RVFOptions() | rvfoSaveControlsBody);
  r.log.clear();
  rvf.clear();
  ASSERT_TRUE(r.rt.SaveRVF(rvf, false));
  // With the body streamed, the beforesave and aftersave actions bracket the writing of item 1.
  EXPECT_EQ(r.log, QStringList({"control beforesave 1", "control aftersave 1"}));

  Recorder second;
  // Drops anything the constructor may have logged. The checks below use contains, because loading
  // may raise other events as well.
  second.log.clear();
  ASSERT_TRUE(second.rt.LoadRVF(rvf));
  EXPECT_TRUE(second.log.contains("control loaded 1")) << second.log.join('|').toStdString();
  EXPECT_TRUE(second.log.contains("item inserted -5 ''"));
}

TEST(RichTextEvents, HyperlinksPicturesAndControlsInWrittenHtml) {
  auto style = MakeStyleSheet();
  TRichText rt;
  rt.SetStyle(style.get());
  rt.RVData()->SetOptions(rt.RVData()->GetOptions() | rvoTagsArePChars);
  rt.AddTextItem(QStringLiteral("plain "), 0, 0);
  // Text style 3 is written as an anchor, as the expected HTML below shows, so item 1 is the
  // hyperlink.
  rt.AddTextItem(QStringLiteral("link"), 3, -1);
  // The hint holds double quotes. Every expected anchor shows it as a title attribute with single
  // quotes.
  rt.GetItem(1)->Hint = "say \"hi\"";
  auto* pic = new TRVGraphicItemInfo(rt.RVData(), std::make_unique<TRVGraphic>("TPNGObject", pngBytes(4, 3)), 0);
  pic->StyleNo = rvsPicture;
  pic->ParaNo = 0;
  pic->SetSameAsPrev(true);
  rt.RVData()->AppendItem(QByteArray(), pic);
  rt.RVData()->AppendItem("Button1", controlItem(rt.RVData()));

  // Each case sets some of the two hyperlink handlers and gives the anchor the HTML must hold. In
  // the first case both are set, and the write-hyperlink handler wins: the href is w1.html and the
  // URL is never asked for.
  struct Case {
    const char* name;
    bool writeHyperlink, urlNeeded;
    const char* link;  // the anchor the HTML holds
  } cases[] = {
      {"write-hyperlink handler", true, true, "<a href=\"w1.html\" title=\"say 'hi'\" data-x=\"1\">"},
      {"url-needed handler", false, true, "<a href=\"u.html\" title=\"say 'hi'\">"},
      {"no handler keeps the hint", false, false, "<a href=\"\" title=\"say 'hi'\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList log;
    // Both handlers are reset on each pass so that a handler from an earlier case does not carry
    // over.
    rt.OnWriteHyperlink = nullptr;
    rt.OnURLNeeded = nullptr;
    if (c.writeHyperlink)
      rt.OnWriteHyperlink = [&log](TCustomRichText*, int id, const TCustomRVData*, int itemNo, TRVSaveFormat f,
                                   QByteArray& target, QByteArray& extras) {
        // extras is logged before anything is appended, which shows that it already holds the
        // title made from the hint.
        log << QStringLiteral("write %1 %2 %3 %4").arg(id).arg(itemNo).arg(f).arg(QString::fromLatin1(extras));
        // For item 1 this makes "w1.html".
        target = "w" + QByteArray::number(itemNo) + ".html";
        extras += " data-x=\"1\"";
      };
    if (c.urlNeeded)
      rt.OnURLNeeded = [&log](TCustomRichText*, int id, QByteArray& url) {
        log << QStringLiteral("url %1").arg(id);
        url = "u.html";
      };
    // Setting doDefault to false makes the writer use "pics/p.png" for the picture. The handler
    // gets item 2 and the path "/out/" given to SaveHTMLBody.
    rt.OnHTMLSaveImage = [&log](TCustomRichText*, const TCustomRVData*, int itemNo, const QString& path, TColor,
                                QByteArray& location, bool& doDefault) {
      log << QStringLiteral("image %1 %2").arg(itemNo).arg(path);
      location = "pics/p.png";
      doDefault = false;
    };
    // The markup returned here is placed in the HTML in place of the control item.
    rt.OnSaveComponentToFile = [&log](TCustomRichText*, const QString& path, const TCustomRVItemInfo* item,
                                      TRVSaveFormat f, QByteArray& out) {
      log << QStringLiteral("component %1 %2 %3").arg(path).arg(item->StyleNo).arg(f);
      out = "<button>B</button>";
    };
    QByteArray html;
    ASSERT_TRUE(rt.SaveHTMLBody(html, QStringLiteral("/out/"), "img", rvhtmlTextBoxExport));
    EXPECT_TRUE(html.contains(c.link)) << html.toStdString();
    EXPECT_TRUE(html.contains("src=\"pics/p.png\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("<button>B</button>")) << html.toStdString();
    if (c.writeHyperlink) {
      EXPECT_TRUE(log.contains(QStringLiteral("write 0 1 %1 title=\"say 'hi'\"").arg(rvsfHTML)));
    }
    // The URL is asked for only when there is no write-hyperlink handler and there is a url-needed
    // handler.
    EXPECT_EQ(log.contains("url 0"), !c.writeHyperlink && c.urlNeeded);
    EXPECT_TRUE(log.contains("image 2 /out/"));
    EXPECT_TRUE(log.contains(QStringLiteral("component /out/ %1 %2").arg(rvsComponent).arg(rvsfHTML)));
  }

  // Events the caller hands the writer win over the control's.
  rt.OnHTMLSaveImage = nullptr;
  rt.OnSaveComponentToFile = nullptr;
  rt.OnWriteHyperlink = nullptr;
  rt.OnURLNeeded = nullptr;
  // These handlers are passed straight to SaveHTMLBody and take no control argument. The expected
  // anchor has no title attribute, because this handler leaves the extras empty.
  TRVHTMLEvents own;
  own.WriteHyperlink = [](const TCustomRVData&, int, int, QByteArray& target, QByteArray&) { target = "own.html"; };
  own.SaveImage = [](const TCustomRVData&, int, const QString&, TColor, QByteArray& location, bool& doDefault) {
    location = "own.png";
    doDefault = false;
  };
  QByteArray html;
  ASSERT_TRUE(rt.SaveHTMLBody(html, QString(), "img", rvhtmlTextBoxExport, &own));
  EXPECT_TRUE(html.contains("<a href=\"own.html\">")) << html.toStdString();
  EXPECT_TRUE(html.contains("src=\"own.png\"")) << html.toStdString();
}

TEST(RichTextEvents, ImportedHyperlinksAndPicturesAskTheControl) {
  auto style = MakeStyleSheet();
  TRichText rt;
  rt.SetStyle(style.get());
  QStringList log;
  // A negative styleNo is logged as it is and any other as 0, so text links show 0 and a link
  // around a picture shows the hot-picture style. The tag becomes "#" plus the target, and the
  // item loop below checks it.
  rt.OnReadHyperlink = [&log](TCustomRichText*, const QString& target, const QString& extras, TRVLoadFormat f,
                              int& styleNo, TRVTag& tag, QByteArray&) {
    log << QStringLiteral("link %1 %2 %3 %4").arg(target, extras).arg(f).arg(styleNo < 0 ? styleNo : 0);
    tag.Str = "#" + target.toUtf8();
  };
  rt.OnImportPicture = [&log, &rt](TCustomRichText*, const QString& location, int w, int h,
                                   std::unique_ptr<TRVGraphic>& g) {
    log << QStringLiteral("picture %1 %2x%3").arg(location).arg(w).arg(h);
    if (location.endsWith(QLatin1String("good.png"))) g = std::make_unique<TRVGraphic>("TPNGObject", pngBytes(5, 7));
    rt.ImportPictureFlag = true;
  };
  TRvHtmlImporter imp;
  // With this option the base path "site/" is put before relative hrefs and image sources. The
  // absolute http source stays as it is.
  imp.Options = rvhtmloBasePathLinks;  // links are not plain tags here
  imp.BasePath = QStringLiteral("site/");
  imp.LoadHtml(*rt.RVData(),
               "<a href=\"a.html\">text</a> <a href=\"b.html\"><img src=\"good.png\" width=\"10\"></a>"
               "<img src=\"missing.gif\" height=\"3\"><img src=\"http://x/y.png\">");
  // A picture inside an anchor is asked for before its link, and the link then sees the
  // hot-picture style. A width or height missing from the img tag is passed as 0: 10x0, 0x3, 0x0.
  EXPECT_EQ(log, QStringList({QStringLiteral("link site/a.html  %1 0").arg(rvlfHTML),
                              QStringLiteral("picture site/good.png 10x0"),
                              QStringLiteral("link site/b.html  %1 %2").arg(rvlfHTML).arg(rvsHotPicture),
                              QStringLiteral("picture site/missing.gif 0x3"),
                              QStringLiteral("picture http://x/y.png 0x0")}));
  EXPECT_FALSE(rt.ImportPictureFlag);  // handed back and cleared
  int texts = 0, hot = 0, plain = 0;
  for (int i = 0; i < rt.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = rt.GetItem(i);
    // Only text items have StyleNo >= 0. This picks out the "text" run of the first link.
    if (item->StyleNo >= 0 && rt.GetItemText(i) == QLatin1String("text")) {
      ++texts;
      EXPECT_EQ(item->Tag.Str, "#site/a.html");
    }
    if (item->StyleNo == rvsHotPicture) {
      ++hot;
      EXPECT_EQ(item->Tag.Str, "#site/b.html");
      // The size comes from the handler's 5x7 graphic, not from width="10" in the tag.
      EXPECT_EQ(static_cast<const TRVGraphicItemInfo*>(item)->Image->Size(), QSize(5, 7));
    }
    if (item->StyleNo == rvsPicture) ++plain;  // the two the handler did not give: invalid pictures
  }
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(hot, 1);
  EXPECT_EQ(plain, 2);
}

TEST(RichTextEvents, ReadingAndWritingReportProgress) {
  auto style = MakeStyleSheet();
  TRichText rt, copy;
  rt.SetStyle(style.get());
  copy.SetStyle(style.get());
  rt.AddTextItem(QStringLiteral("x"), 0, 0);
  QStringList log;
  // One lambda is shared by both controls. Each entry reads "<operation> <stage> <percent>", and
  // stages 0 and 2 come with 0 and 100 percent.
  const auto record = [&log](TCustomRichText*, TRVLongOperation op, TRVProgressStage stage, int pct) {
    log << QStringLiteral("%1 %2 %3").arg(op).arg(stage).arg(pct);
  };
  rt.OnProgress = record;
  copy.OnProgress = record;
  QByteArray rvf, html;
  ASSERT_TRUE(rt.SaveRVF(rvf, false));
  // Two saves are made, but the expected log holds only one saving pair, followed by the loading
  // pair from LoadRVF.
  ASSERT_TRUE(rt.SaveHTMLBody(html, QString(), "img", rvhtmlTextBoxExport));  // text only: no files
  ASSERT_TRUE(copy.LoadRVF(rvf));
  const QString saving = QString::number(rvloSaving), loading = QString::number(rvloLoading);
  EXPECT_EQ(log, QStringList({saving + " 0 0", saving + " 2 100", loading + " 0 0", loading + " 2 100"}));

  // AssignEvents carries the document events the control copies.
  TRichText third;
  // rt has only OnProgress set at this point, and AssignEvents does not copy it.
  third.AssignEvents(rt);
  EXPECT_FALSE(bool(third.OnProgress));  // not among the copied ones
  rt.OnImportPicture = [](TCustomRichText*, const QString&, int, int, std::unique_ptr<TRVGraphic>&) {};
  rt.OnURLNeeded = [](TCustomRichText*, int, QByteArray&) {};
  // Once rt has them, OnImportPicture and OnURLNeeded are copied.
  third.AssignEvents(rt);
  EXPECT_TRUE(bool(third.OnImportPicture));
  EXPECT_TRUE(bool(third.OnURLNeeded));
}

// OnSaveItemToFile writes items in the writers' place (text and HTML),
// the paragraph event puts code round each paragraph, and OnSaveImage2
// takes over a picture file or hands the writer its counter; AssignEvents
// carries all of them.
TEST(RichTextEvents, ItemParagraphAndPictureFileHandlersChangeWhatIsWritten) {
  auto style = MakeStyleSheet();
  TRichText rt;
  rt.SetStyle(style.get());
  rt.AddTextItem(QStringLiteral("one"), 0, 0);
  rt.AddTextItem(QStringLiteral("two"), 0, 0);
  auto* pic = new TRVGraphicItemInfo(rt.RVData(), std::make_unique<TRVGraphic>("TPNGObject", pngBytes(4, 3)), 0);
  pic->StyleNo = rvsPicture;
  pic->ParaNo = 0;
  rt.RVData()->AppendItem(QByteArray(), pic);
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/");

  QByteArray plainHtml;
  // This save runs before any handler is set. The picture is written as a file under the prefix
  // "img", numbered 1, and no paragraph comments appear.
  ASSERT_TRUE(rt.SaveHTMLBody(plainHtml, path, "img", rvhtmlTextBoxExport));
  // Plain text holds both lines and nothing for the picture.
  const QByteArray plainText = rt.SaveText(0, false, false, false);
  EXPECT_EQ(plainText, "one\r\ntwo\r\n");
  EXPECT_TRUE(plainHtml.contains("src=\"img1.jpg\"")) << plainHtml.toStdString();
  EXPECT_FALSE(plainHtml.contains("<!--"));

  QStringList log;
  // Only three pairs of format and item are replaced. For any other call the handler returns and
  // leaves doDefault as it found it, so the writer writes that item itself. Every call is logged
  // with its unicode flag.
  rt.OnSaveItemToFile = [&log](TCustomRichText*, const QString&, const TCustomRVData*, int itemNo, TRVSaveFormat f,
                               bool unicode, QByteArray& out, bool& doDefault) {
    log << QStringLiteral("item %1 %2 %3").arg(itemNo).arg(f).arg(unicode);
    if (f == rvsfText && itemNo == 0) out = "ONE";
    else if (f == rvsfText && itemNo == 2) out = "[picture]";
    else if (f == rvsfHTML && itemNo == 1) out = "<b>TWO</b>";
    else return;
    doDefault = false;
  };
  // Writes "<!--open N-->" at the start of a paragraph and "<!--close N-->" at its end, where N is
  // the item number the writer passes.
  rt.OnSaveParaToHTML = [](TCustomRichText*, const TCustomRVData*, int itemNo, bool paraStart, bool,
                           QByteArray& html) {
    html = (paraStart ? "<!--open " : "<!--close ") + QByteArray::number(itemNo) + "-->";
  };
  // Logs the graphic's width, the format, the prefix and the counter. The counter is 0 for the
  // first picture here. The handler gives a shared location and writes no file.
  rt.OnSaveImage2 = [&log](TCustomRichText*, const TRVGraphic& g, TRVSaveFormat f, const QString&,
                           const QByteArray& prefix, int& imageSaveNo, QByteArray& location, bool& doDefault) {
    log << QStringLiteral("image %1 %2 %3 %4").arg(g.Size().width()).arg(f).arg(QString::fromLatin1(prefix)).arg(imageSaveNo);
    location = "shared/pic.png";
    doDefault = false;
  };
  // "two" is written by the default writer even though its call is logged. The picture's
  // "[picture]" ends the text with no line break after it.
  EXPECT_EQ(rt.SaveText(0, false, false, false), "ONE\r\ntwo\r\n[picture]");
  EXPECT_TRUE(log.contains(QStringLiteral("item 1 %1 0").arg(rvsfText))) << log.join('|').toStdString();
  log.clear();
  const int filesBefore = int(QDir(path).entryList(QDir::Files).size());
  QByteArray html;
  ASSERT_TRUE(rt.SaveHTMLBody(html, path, "img", rvhtmlTextBoxExport));
  EXPECT_TRUE(html.contains("<b>TWO</b>")) << html.toStdString();
  // Item 1 went through the handler, so its own text is absent, while "one" is written by default.
  EXPECT_FALSE(html.contains("two")) << html.toStdString();
  EXPECT_TRUE(html.contains("one")) << html.toStdString();
  // The paragraph code stands outside each paragraph's element; a paragraph
  // is closed when the item that starts the next one is reached.
  EXPECT_TRUE(html.contains("<!--open 0--><div>one</div>\r\n<!--close 1--><!--open 1--><div><b>TWO</b></div>\r\n"
                            "<!--close 2--><!--open 2--><div>"))
      << html.toStdString();
  EXPECT_TRUE(html.endsWith("</div>\r\n<!--close 2--></div>\r\n")) << html.toStdString();
  EXPECT_TRUE(html.contains("src=\"shared/pic.png\"")) << html.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("image 4 %1 img 0").arg(rvsfHTML))) << log.join('|').toStdString();
  EXPECT_EQ(QDir(path).entryList(QDir::Files).size(), filesBefore);  // the handler wrote the picture

  // Leaving DoDefault set: the writer saves the file, numbered on from the handler's counter.
  rt.OnSaveImage2 = [](TCustomRichText*, const TRVGraphic&, TRVSaveFormat, const QString&, const QByteArray&,
                       int& imageSaveNo, QByteArray&, bool&) { imageSaveNo = 41; };
  html.clear();
  ASSERT_TRUE(rt.SaveHTMLBody(html, path, "img", rvhtmlTextBoxExport));
  EXPECT_TRUE(html.contains("src=\"img42.jpg\"")) << html.toStdString();
  EXPECT_TRUE(QFile::exists(path + QStringLiteral("img42.jpg")));

  TRichText other;
  // AssignEvents carries over the item, paragraph and picture file handlers too.
  other.AssignEvents(rt);
  EXPECT_TRUE(bool(other.OnSaveItemToFile));
  EXPECT_TRUE(bool(other.OnSaveParaToHTML));
  EXPECT_TRUE(bool(other.OnSaveImage2));
}
