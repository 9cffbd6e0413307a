// Laying a document out again at a new width: the lines whose breaks cannot
// move stay and only their alignment is redone, the result always equal to a
// full pass at that width.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "richtext/document/CRVFData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;

namespace {

// Paragraph styles of the documents below.
enum Para {
  pLeft,
  pCentre,
  pRight,
  pJustify,
  pRtl,
  pNoWrapCentre,
  pIndented,
  pTabs,
  pRtlCentre,
  pJustifyNoWrap,
  pJustifyIndented,
  pJustifyTabs,
  pRtlJustify,
  // pParaCount is not a style. It is the number of styles WDoc adds, and the random tests use it
  // as an exclusive upper bound when they draw a paragraph number.
  pParaCount
};

// Holds a style and a document laid out with it. The style is declared first, so it is built
// before doc and destroyed after it, and the document's pointer to it stays valid for the whole
// lifetime of doc.
struct WDoc {
  std::unique_ptr<TRVStyle> style = std::make_unique<TRVStyle>();
  TCustomRVFormattedData doc;
  explicit WDoc(int width) {
    TFontInfos& t = style->TextStyles();
    // Three text styles are added in order, so style numbers 0, 1 and 2 mean plain, bold 14 and
    // hyperlink. This is why the random builders draw a style number with bounded(3).
    t.Clear();
    t.Add()->Unicode = true;
    TFontInfo* bold = t.Add();
    bold->Style = fsBold;
    bold->Size = 14;
    bold->Unicode = true;
    TFontInfo* link = t.Add();
    link->Jump = true;
    link->Unicode = true;
    TParaInfos& p = style->ParaStyles();
    p.Clear();
    // One paragraph style is added per enumerator first, so that Items(pX) exists for every name
    // before the lines below tune it. Styles not tuned keep the library defaults.
    for (int i = 0; i < pParaCount; ++i) p.Add();
    p.Items(pCentre)->Alignment = rvaCenter;
    p.Items(pCentre)->SpaceBefore = 4;
    p.Items(pRight)->Alignment = rvaRight;
    p.Items(pRight)->LineSpacing = 150;
    p.Items(pJustify)->Alignment = rvaJustify;
    p.Items(pRtl)->BiDiMode = rvbdRightToLeft;
    p.Items(pRtl)->Alignment = rvaRight;
    p.Items(pRtl)->FirstIndent = 12;
    p.Items(pNoWrapCentre)->Alignment = rvaCenter;
    p.Items(pNoWrapCentre)->Options = rvpaoNoWrap;
    p.Items(pIndented)->LeftIndent = 20;
    // A negative FirstIndent goes with LeftIndent 20, so the first line of this style gets a
    // different start from the lines after it.
    p.Items(pIndented)->FirstIndent = -10;
    p.Items(pIndented)->RightIndent = 15;
    p.Items(pTabs)->Tabs.Add(60, rvtaLeft);
    p.Items(pTabs)->Tabs.Add(150, rvtaRight);
    p.Items(pTabs)->Tabs.Add(220, rvtaCenter);
    p.Items(pRtlCentre)->BiDiMode = rvbdRightToLeft;
    p.Items(pRtlCentre)->Alignment = rvaCenter;
    p.Items(pJustifyNoWrap)->Alignment = rvaJustify;
    p.Items(pJustifyNoWrap)->Options = rvpaoNoWrap;
    p.Items(pJustifyIndented)->Alignment = rvaJustify;
    p.Items(pJustifyIndented)->LeftIndent = 25;
    p.Items(pJustifyIndented)->FirstIndent = 15;
    p.Items(pJustifyIndented)->RightIndent = 10;
    p.Items(pJustifyIndented)->LineSpacing = 130;
    p.Items(pJustifyTabs)->Alignment = rvaJustify;
    p.Items(pJustifyTabs)->Tabs.Add(70, rvtaLeft);
    p.Items(pJustifyTabs)->Tabs.Add(140, rvtaLeft);
    p.Items(pRtlJustify)->BiDiMode = rvbdRightToLeft;
    p.Items(pRtlJustify)->Alignment = rvaJustify;
    // A single list style with a single decimal level. listItem uses this style, as list 0, for
    // every marker.
    TRVListInfo* list = style->ListStyles().Add();
    TRVListLevel* level = list->Levels.Add();
    level->ListType = rvlstDecimal;
    level->FormatString = "%0:s.";
    level->MarkerIndent = 5;
    level->LeftIndent = 30;
    doc.SetRVStyle(style.get());
    // The width is set last, after the style is attached. Tests that change the width later assign
    // AreaWidth again before calling a format pass.
    doc.AreaWidth = width;
  }
  // text starts a paragraph with the given style. more passes -1 as the paragraph number, and the
  // cases use it to continue the paragraph that text started.
  void text(const QString& s, int paraNo, int styleNo = 0) { doc.AddTextW(s, styleNo, paraNo); }
  void more(const QString& s, int styleNo = 0) { doc.AddTextW(s, styleNo, -1); }
  // The item is added first and then flagged with SetBR. It stays in the same paragraph but starts
  // a new line within it.
  void lineBreak(const QString& s, int styleNo = 0) {
    doc.AddTextW(s, styleNo, -1);
    doc.GetItem(doc.ItemCount() - 1)->SetBR(true);
  }
  // A picture with no image data, measured only by ImageWidth and ImageHeight. Its ParaNo defaults
  // to -1, like more.
  void picture(int w, int h, int paraNo = -1) {
    auto* pic = new TRVGraphicItemInfo(&doc);
    pic->StyleNo = rvsPicture;
    pic->ParaNo = paraNo;
    pic->ImageWidth = w;
    pic->ImageHeight = h;
    doc.AppendItem(QByteArray(), pic);
  }
  void tab() {
    auto* t = new TRVTabItemInfo(&doc);
    t->StyleNo = rvsTab;
    t->ParaNo = -1;
    doc.AppendItem(QByteArray(), t);
  }
  // A button of a fixed size, or one as wide as a share of the text.
  void control(int w, int percent = 0) {
    // The button has width w and height 22. With percent 0 the item keeps that fixed width.
    auto* button = new QPushButton(QStringLiteral("Go"));
    button->resize(w, 22);
    auto* item = new TRVControlItemInfo(&doc, button, 0);
    item->PercentWidth = percent;
    item->ParaNo = -1;
    doc.AppendItem("Button", item);
  }
  void listItem(const QString& s, int paraNo = pLeft) {
    // An empty text item opens the paragraph and receives the list marker, and the text follows it
    // in the same paragraph. A list item therefore spans at least two items.
    doc.AddTextW(QString(), 0, paraNo);
    doc.SetParaListMarker(doc.ItemCount() - 1, 0, false, 0, 1, 0);
    doc.AddTextW(s, 0, -1);
  }
};

using Build = std::function<void(WDoc&)>;

using Piece = std::tuple<int, int, int, int, int, int, int, int, int, bool>;
// The defaulted == compares every draw item in order and all three document measures. Any
// difference in position, size, gap or line start makes two layouts unequal.
struct Layout {
  std::vector<Piece> pieces;
  int documentWidth = 0, textWidth = 0, documentHeight = 0;
  bool operator==(const Layout&) const = default;
};

// Takes a snapshot of the layout that is independent of the document. Later format passes on the
// same document cannot change an earlier snapshot.
Layout layoutOf(const TCustomRVFormattedData& d) {
  Layout out;
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* x = d.DrawItems.GetItem(i);
    out.pieces.emplace_back(x->ItemNo, x->Offs, x->Length, x->Left, x->Top, x->Width, x->Height, x->LineGap,
                            x->SpaceBefore, x->FromNewLine);
  }
  out.documentWidth = d.DocumentWidth;
  out.textWidth = d.TextWidth;
  out.documentHeight = d.DocumentHeight;
  return out;
}

// Gives one line for the document measures and one line per draw item, for failure messages. Only
// layouts that differ are printed.
std::string describe(const Layout& a) {
  std::string s = "width " + std::to_string(a.documentWidth) + "/" + std::to_string(a.textWidth) + " height " +
                  std::to_string(a.documentHeight) + "\n";
  for (const Piece& p : a.pieces) {
    auto [item, offs, len, left, top, width, height, gap, before, fromNewLine] = p;
    s += "  item " + std::to_string(item) + " offs " + std::to_string(offs) + " len " + std::to_string(len) + " at " +
         std::to_string(left) + "," + std::to_string(top) + " size " + std::to_string(width) + "x" +
         std::to_string(height) + " gap " + std::to_string(gap) + " before " + std::to_string(before) +
         (fromNewLine ? " new line" : "") + "\n";
  }
  return s;
}

// Lays a document built by build out at each width in turn with the pass
// after a width change, and checks each result against a fresh document
// laid out at that width by the full pass.
void expectSameAsFullPass(const Build& build, const std::vector<int>& widths) {
  // Only the first width gets a full Format. Every later width reuses the same object through
  // FormatNewWidth, so any stale state from one step carries into the next.
  WDoc kept(widths.front());
  build(kept);
  kept.doc.Format();
  for (size_t k = 1; k < widths.size(); ++k) {
    SCOPED_TRACE("width " + std::to_string(widths[k - 1]) + " -> " + std::to_string(widths[k]));
    kept.doc.AreaWidth = widths[k];
    kept.doc.FormatNewWidth();
    // A new document is built and fully formatted at each width, so the reference never shares
    // state with kept.
    WDoc fresh(widths[k]);
    build(fresh);
    fresh.doc.Format();
    const Layout a = layoutOf(kept.doc), b = layoutOf(fresh.doc);
    EXPECT_TRUE(a == b) << "kept:\n" << describe(a) << "full pass:\n" << describe(b);
    // Stops at the first mismatch, because each later step starts from the wrong layout and would
    // only repeat the failure.
    if (a != b) return;
  }
}

const QString kHebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");
// Joined letters: a longer part may measure narrower than a shorter one.
const QString kArabic = QString::fromUtf8(
    "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7");
// Latin letters with combining accents.
const QString kAccented = QStringLiteral(u"cafe\u0301 re\u0301sume\u0301 nai\u0308ve o\u0302te\u0301");

// A named document builder. The name goes into SCOPED_TRACE, and the builder is run once for the
// kept document and once for every fresh one.
struct Case {
  const char* name;
  Build build;
};

// Shared by the growing-and-shrinking test and the back-and-forth test. Each case covers one kind
// of line: alignment, scripts, tabs, pictures, controls, lists or breaks.
std::vector<Case> cases() {
  // Twelve words. At most test widths this phrase wraps, so it crosses wrap points as the width
  // changes.
  const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog again and again");
  return {
      {"left, one line", [](WDoc& d) { d.text("short line", pLeft); }},
      {"left, many lines", [=](WDoc& d) { d.text(words + " " + words, pLeft); }},
      {"centred", [=](WDoc& d) {
         d.text("centred words", pCentre);
         // Style number 1 makes this second paragraph bold, so lines of two heights appear.
         d.text(words, pCentre, 1);
       }},
      {"right with line spacing", [=](WDoc& d) {
         d.text("right", pRight);
         d.more(" and bold", 1);
         d.text(words, pRight);
       }},
      {"justified", [=](WDoc& d) {
         d.text(words + " " + words, pJustify);
         // A one-word paragraph after the long one gives a justified paragraph whose only line is
         // also its last.
         d.text("last", pJustify);
       }},
      {"right to left", [=](WDoc& d) {
         d.text(kHebrew + " abc " + kHebrew, pRtl);
         d.text(kHebrew + " " + kHebrew + " " + kHebrew, pRtlCentre);
       }},
      {"no wrap, centred", [=](WDoc& d) {
         d.text(words, pNoWrapCentre);
         d.text("then left", pLeft);
       }},
      {"indents and line breaks", [=](WDoc& d) {
         d.text("first line of an indented paragraph", pIndented);
         d.lineBreak("after a break", 1);
         d.lineBreak(words);
       }},
      {"list with markers", [=](WDoc& d) {
         d.listItem("one");
         d.listItem(words);
         d.listItem("three");
       }},
      {"tabs", [](WDoc& d) {
         d.text("a", pTabs);
         d.tab();
         d.more("left stop");
         d.text("b", pTabs);
         d.tab();
         d.tab();
         d.more("right stop");
         d.tab();
         d.more("centre");
       }},
      {"pictures and controls", [=](WDoc& d) {
         d.text("text before", pLeft);
         d.picture(40, 30);
         d.more(" between ");
         d.control(60);
         d.more(words);
         d.picture(120, 10);
       }},
      {"a control as wide as a share of the text", [=](WDoc& d) {
         d.text("before", pCentre);
         d.control(50, 40);
         d.more(" after");
         d.text(words, pRight);
       }},
      {"breaks and empty paragraphs", [=](WDoc& d) {
         d.text(words, pCentre);
         // A break item sits between two paragraphs, and an empty paragraph follows it, so an item
         // of zero length must also match.
         d.doc.AppendBreak();
         d.text("", pLeft);
         d.text("after", pRight);
       }},
      {"hyperlinks", [=](WDoc& d) {
         d.text("see ", pLeft);
         d.more("the linked words here", 2);
         d.more(" and more");
       }},
      {"soft hyphens", [](WDoc& d) {
         d.text(QStringLiteral(u"extra\u00ADordinarily long\u00ADwinded hy\u00ADphen\u00ADated words"), pLeft);
       }},
      {"arabic, right to left", [=](WDoc& d) {
         d.text(kArabic + " " + kArabic + " " + kArabic + " " + kArabic, pRtl);
         // Only the middle paragraph uses the bold style, so two text styles of this script are
         // measured.
         d.text(kArabic + " " + kArabic, pRtlCentre, 1);
         d.text(kArabic + " " + kArabic + " " + kArabic, pRtlJustify);
       }},
      {"combining marks", [=](WDoc& d) {
         d.text(kAccented + " " + kAccented + " " + kAccented, pLeft);
         d.text(kAccented + " " + kAccented, pCentre, 1);
         d.text(kAccented + " " + kAccented + " " + kAccented, pRight);
       }},
      {"scripts mixed in a left-to-right paragraph", [=](WDoc& d) {
         // Left-to-right text with runs of other scripts inside it, followed by a bold run of the
         // same mix.
         d.text("abc " + kHebrew + " def " + kArabic + " ghi " + kAccented, pLeft);
         d.more(" " + kArabic + " bold " + kHebrew, 1);
         d.text(kArabic + " then " + kAccented + " " + kHebrew + " words", pCentre);
       }},
      {"justified lines of every kind", [=](WDoc& d) {
         d.text(words + " " + words, pJustifyIndented);
         d.more(" bold words too", 1);
         // A line break inside a justified paragraph ends a line early, so the line before it is a
         // last line inside the paragraph.
         d.lineBreak(words);
         d.text(kAccented + " " + words + " " + kArabic + " " + words, pJustify);
         // The no-wrap justified style keeps all the words on one line at every width.
         d.text(words, pJustifyNoWrap);
         d.text("a", pJustifyTabs);
         d.tab();
         d.more(words);
         d.tab();
         d.more("after a second stop " + words);
       }},
      {"justified with pictures, controls and links", [=](WDoc& d) {
         d.text(words, pJustify);
         d.picture(30, 20);
         d.more(" after the picture " + words);
         d.control(40);
         d.more(" the linked words " + words, 2);
         d.picture(90, 10);
         d.more(words);
       }},
      {"justified list and soft hyphens", [=](WDoc& d) {
         // The list paragraphs are justified, and the marker item sits in front of the justified
         // text.
         d.listItem(words + " " + words, pJustify);
         d.listItem(QStringLiteral(u"extra\u00ADordinarily long\u00ADwinded hy\u00ADphen\u00ADated words and more "
                                   u"hy\u00ADphen\u00ADated words"),
                    pJustify);
         // A word made of single letters joined by soft hyphens can break after any letter.
         d.text(QStringLiteral(u"a\u00ADb\u00ADc\u00ADd\u00ADe\u00ADf\u00ADg hij\u00ADklm nop\u00ADqrs"), pJustify);
       }},
  };
}

}  // namespace

TEST(RVRewrap, EqualsTheFullPassOverWidthsGrowingAndShrinkingAcrossWrapPoints) {
  // Steps of 20 pixels keep most breaks, and jumps of hundreds cross many. 60 and 90 are narrower
  // than several words, and 301 and 299 are one pixel away from 300.
  const std::vector<int> widths = {400, 420, 380, 200, 210, 195, 120, 600, 90, 300, 301, 299, 1000, 60, 400};
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    expectSameAsFullPass(c.build, widths);
  }
}

TEST(RVRewrap, RandomDocumentsAtRandomWidthsEqualTheFullPass) {
  // "extraordinary" is wider than the narrow widths, and "wrap-point" has a hyphen inside it.
  const char* words[] = {"a", "of", "word", "layout", "extraordinary", "x", "wrap-point", "fits", "Zq", "mm"};
  for (quint32 seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator rng(seed);
    // The document is a function of the seed: the kept one and every fresh
    // one are built alike.
    const quint32 docSeed = rng.generate();
    // The words array is captured by reference. It outlives every call because build is only used
    // within this iteration.
    const Build build = [docSeed, &words](WDoc& d) {
      QRandomGenerator r(docSeed);
      auto phrase = [&] {
        QString t;
        const int n = 1 + int(r.bounded(12));
        for (int w = 0; w < n; ++w) {
          // About one word in ten is kHebrew.
          if (r.bounded(10) == 0) t += kHebrew;
          else t += QString::fromLatin1(words[r.bounded(int(std::size(words)))]);
          // About one gap in six is a double space, so runs of spaces occur at the ends of lines.
          t += r.bounded(6) == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
        }
        return t;
      };
      const int paras = 1 + int(r.bounded(6));
      for (int p = 0; p < paras; ++p) {
        // Kind 0 gives a list item and kind 1 a break. The other ten of the twelve kinds give a
        // text paragraph with a random style and font.
        const int kind = int(r.bounded(12));
        if (kind == 0) {
          d.listItem(phrase());
          continue;
        }
        if (kind == 1) {
          d.doc.AppendBreak();
          continue;
        }
        d.text(phrase(), int(r.bounded(pParaCount)), int(r.bounded(3)));
        const int more = int(r.bounded(4));
        // After a text paragraph, 0 to 3 extra items follow in it. Cases 4 and 5 both continue the
        // text, so text is twice as likely as each other kind.
        for (int k = 0; k < more; ++k) switch (r.bounded(6)) {
            case 0: d.picture(5 + int(r.bounded(150)), 5 + int(r.bounded(40))); break;
            case 1: d.lineBreak(phrase(), int(r.bounded(3))); break;
            case 2: d.tab(); break;
            // One control in four takes a share of the text width between 10 and 59 percent. The
            // rest keep their fixed width.
            case 3: d.control(10 + int(r.bounded(80)), r.bounded(4) == 0 ? 10 + int(r.bounded(50)) : 0); break;
            default: d.more(phrase(), int(r.bounded(3))); break;
          }
      }
    };
    std::vector<int> widths;
    // Eight widths from 30 to 529, so large jumps in both directions occur.
    for (int k = 0; k < 8; ++k) widths.push_back(30 + int(rng.bounded(500)));
    // Small steps too: most of them keep the lines.
    for (int k = 0; k < 6; ++k) widths.push_back(widths.back() + int(rng.bounded(21)) - 10);
    expectSameAsFullPass(build, widths);
  }
}

namespace {

// The paragraphs whose lines the pass after a width change laid out again:
// every piece is marked before it, and a piece laid out again loses its mark.
std::vector<bool> relaidParagraphs(TCustomRVFormattedData& d, int newWidth) {
  // Real line heights are assumed to stay far below this mark. A piece whose height is under kMark
  // after the pass was measured again.
  constexpr int kMark = 100000;
  // Adding to Height corrupts the layout, so a document passed here cannot be compared with a full
  // pass afterwards.
  for (int i = 0; i < d.DrawItems.Count(); ++i) d.DrawItems.GetItem(i)->Height += kMark;
  d.AreaWidth = newWidth;
  d.FormatNewWidth();
  std::vector<bool> out;
  for (int i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* x = d.DrawItems.GetItem(i);
    // A paragraph is counted at the first draw item of an item that starts a paragraph. The result
    // holds one entry per paragraph in document order, judged by that paragraph's first piece
    // only.
    const bool paraStart = (i == 0 || d.DrawItems.GetItem(i - 1)->ItemNo != x->ItemNo) && d.IsParaStart(x->ItemNo);
    if (paraStart) out.push_back(x->Height < kMark);
  }
  return out;
}

// The pixel width of s in the given text style. The cases derive widths from it that fall just
// before, on or after a break point of their text.
int measured(WDoc& d, const QString& s, int styleNo = 0) {
  TRVDrawer dr;
  dr.ApplyStyle(*d.style->TextStyles().Items(styleNo));
  return dr.TextWidth(s);
}

}  // namespace

TEST(RVRewrap, KeepsTheLinesOfParagraphsWhoseBreaksCannotMove) {
  const QString wrapped = QStringLiteral("aa bb cc dd ee");
  // One case: a document, a width before and after the change, and for each paragraph whether it
  // is expected to be laid out again.
  struct Relaid {
    const char* name;
    Build build;
    // Old and new widths, each from the measures of the document.
    std::function<int(WDoc&)> from, to;
    std::vector<bool> relaid;
    // Documents laid out at other widths often learn how far lines may grow.
    bool expectsChanges = true;
  };
  // Turns a fixed number into a width function that ignores the document.
  auto fixed = [](int w) { return [w](WDoc&) { return w; }; };
  // The "aa bb cc" cases all start at the width of "aa bb c" minus 1, so "cc" wraps. The target
  // width of "aa bb " keeps the break, the width of "aa bb c" fits only part of "cc", the width of
  // "aa bb cc" fits it all, and the width of "aa bb" minus 1 cannot hold "bb".
  const std::vector<Relaid> cases = {
      {"a line that fits grows", [](WDoc& d) { d.text("short line", pLeft); }, fixed(300), fixed(400), {false}},
      {"a line that still fits shrinks", [](WDoc& d) { d.text("short line", pCentre); }, fixed(400), fixed(200),
       {false}},
      {"a line narrower than its words shrinks",
       [](WDoc& d) { d.text("a fairly long single line of words", pLeft); }, fixed(400), fixed(80), {true}},
      {"a wrapped line whose fitting part stays",
       [](WDoc& d) { d.text("aa bb cc", pLeft); },
       [](WDoc& d) { return measured(d, "aa bb c") - 1; }, [](WDoc& d) { return measured(d, "aa bb "); }, {false}},
      {"a wrapped line with room for more of the next word, not all of it",
       [](WDoc& d) { d.text("aa bb cc", pLeft); },
       [](WDoc& d) { return measured(d, "aa bb c") - 1; }, [](WDoc& d) { return measured(d, "aa bb c"); }, {false}},
      {"a wrapped line with room for more of the next word, in a document not expecting it",
       [](WDoc& d) { d.text("aa bb cc", pLeft); },
       [](WDoc& d) { return measured(d, "aa bb c") - 1; }, [](WDoc& d) { return measured(d, "aa bb c"); }, {true},
       false},
      {"a wrapped line with room for the next word",
       [](WDoc& d) { d.text("aa bb cc", pLeft); },
       [](WDoc& d) { return measured(d, "aa bb c") - 1; }, [](WDoc& d) { return measured(d, "aa bb cc"); }, {true}},
      {"a wrapped line narrower than its last word",
       [](WDoc& d) { d.text("aa bb cc", pLeft); },
       [](WDoc& d) { return measured(d, "aa bb c") - 1; }, [](WDoc& d) { return measured(d, "aa bb") - 1; }, {true}},
      {"only the wrapped paragraph of two",
       [=](WDoc& d) {
         // At 100 the second paragraph wraps, and at 500 all ten of its words fit on one line, so
         // only it is expected to be laid out again. The right-aligned "one" keeps its line.
         d.text("one", pRight);
         d.text(wrapped + " " + wrapped, pLeft);
       },
       fixed(100), fixed(500), {false, true}},
      {"a control as wide as a share of the text",
       [](WDoc& d) {
         // The control with a share of 30 percent changes size with the width, so its paragraph is
         // laid out again. The fixed 40-pixel control is not.
         d.text("before", pLeft);
         d.control(40, 30);
         d.text("fixed", pLeft);
         d.control(40);
       },
       fixed(300), fixed(320), {true, false}},
      {"right and centre stops follow the width, left ones do not",
       [](WDoc& d) {
         // The single tab in the first paragraph goes to the left stop at 60. The second
         // paragraph's two tabs reach the right stop at 150, and only that paragraph is expected
         // to be laid out again.
         d.text("a", pTabs);
         d.tab();
         d.more("b");
         d.text("c", pTabs);
         d.tab();
         d.tab();
         d.more("d");
       },
       fixed(400), fixed(420), {false, true}},
      {"justified lines spread what the width leaves",
       [=](WDoc& d) {
         // At 120 the first paragraph wraps and its justified lines are laid out again. The
         // one-line paragraph is its own last line and is kept.
         d.text(wrapped + " " + wrapped, pJustify);
         d.text("one line", pJustify);
       },
       fixed(120), fixed(125), {true, false}},
      {"a justified line keeps its breaks and spreads the new room",
       [](WDoc& d) { d.text("aa bb cc", pJustify); },
       [](WDoc& d) { return measured(d, "aa bb c") - 1; }, [](WDoc& d) { return measured(d, "aa bb c") + 1; },
       {false}},
      {"a justified line whose next word now fits",
       [](WDoc& d) { d.text("aa bb cc", pJustify); },
       [](WDoc& d) { return measured(d, "aa bb c") - 1; }, [](WDoc& d) { return measured(d, "aa bb cc"); }, {true}},
      {"a right-to-left line that still fits shrinks", [](WDoc& d) { d.text(kHebrew, pRtl); }, fixed(400),
       fixed(200), {false}},
      {"an Arabic line that still fits shrinks", [](WDoc& d) { d.text(kArabic, pRtlCentre); }, fixed(400),
       [](WDoc& d) { return measured(d, kArabic) + 6; }, {false}},
      {"accented letters on a line that still fits shrink", [](WDoc& d) { d.text(kAccented, pCentre); },
       fixed(400), [](WDoc& d) { return measured(d, kAccented) + 3; }, {false}},
      {"an Arabic line narrower than its words shrinks", [](WDoc& d) { d.text(kArabic, pRtl); }, fixed(400),
       [](WDoc& d) { return measured(d, kArabic) / 2; }, {true}},
      {"a wrapped Arabic line whose fitting part stays",
       [](WDoc& d) { d.text(kArabic, pRtl); },
       [](WDoc& d) { return measured(d, kArabic.left(kArabic.lastIndexOf(' '))) + 2; },
       [](WDoc& d) { return measured(d, kArabic.left(kArabic.lastIndexOf(' '))) + 1; }, {false}},
      {"tables lay themselves out", [](WDoc& d) {
         d.text("text", pLeft);
         // A table of one row and one column is added as a whole item after the text paragraph.
         // Its paragraph is expected to be laid out again.
         auto* table = new TRVTableItemInfo(1, 1, &d.doc);
         d.doc.AddItemAsIs("", table);
       },
       fixed(300), fixed(310), {false, true}},
  };
  for (const Relaid& c : cases) {
    SCOPED_TRACE(c.name);
    // The width starts at 0 because the width functions need the style first. Zero margins make
    // AreaWidth the room that measured is compared with.
    WDoc d(0);
    d.doc.LeftMargin = d.doc.RightMargin = 0;
    // Set before Format, so the first pass already knows whether widths are expected to change.
    d.doc.WidthChangesExpected = c.expectsChanges;
    c.build(d);
    d.doc.AreaWidth = c.from(d);
    d.doc.Format();
    // The target width is computed from the same document, before relaidParagraphs marks its
    // heights.
    const int to = c.to(d);
    EXPECT_EQ(relaidParagraphs(d.doc, to), c.relaid);
    // And without the marks the result is the full pass's.
    WDoc fresh(0);
    fresh.doc.LeftMargin = fresh.doc.RightMargin = 0;
    c.build(fresh);
    fresh.doc.AreaWidth = to;
    fresh.doc.Format();
    // A third document repeats the width change without marks, because relaidParagraphs left d
    // with marked heights.
    WDoc again(0);
    again.doc.LeftMargin = again.doc.RightMargin = 0;
    again.doc.WidthChangesExpected = c.expectsChanges;
    c.build(again);
    again.doc.AreaWidth = c.from(again);
    again.doc.Format();
    again.doc.AreaWidth = to;
    again.doc.FormatNewWidth();
    EXPECT_TRUE(layoutOf(again.doc) == layoutOf(fresh.doc)) << describe(layoutOf(again.doc)) << describe(layoutOf(fresh.doc));
  }
}

TEST(RVRewrap, LinesLaidOutAgainAfterAnEditKeepTheirRecords) {
  // Edited paragraphs are laid out by the partial pass; the width change
  // after it still equals the full pass, and keeps the lines it can.
  for (quint32 seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator rng(seed);
    const int paras = 3 + int(rng.bounded(4));
    // The first paragraph holds the widest word: the edit leaves the least
    // width alone (the editor lays out whole documents when it changes).
    std::vector<std::pair<QString, int>> texts = {{QStringLiteral("wwwwwwww lead"), pIndented}};
    for (int p = 1; p < paras; ++p) {
      int style = int(rng.bounded(pParaCount));
      // The two no-wrap styles are swapped for their wrapping forms.
      if (style == pNoWrapCentre) style = pCentre;
      if (style == pJustifyNoWrap) style = pJustify;
      // A run of 1 to 40 'w' characters is cut into words of at most seven by adding a space after
      // each greedy match. Ten 'w' characters become "wwwwwww www ".
      texts.emplace_back(QString(1 + int(rng.bounded(40)), QChar(u'w')).replace(QRegularExpression("(w{1,7})"), "\\1 "),
                         style);
    }
    // The edited paragraph is between 1 and paras-1, so the first paragraph and its widest word
    // are never edited.
    const int edited = 1 + int(rng.bounded(paras - 1));
    const QString newText = QStringLiteral("an edited paragraph of several words that wraps");
    const int w0 = 150 + int(rng.bounded(300)), w1 = 150 + int(rng.bounded(300));
    auto build = [&](WDoc& d, bool edit) {
      for (int p = 0; p < paras; ++p) d.text(edit && p == edited ? newText : texts[size_t(p)].first, texts[size_t(p)].second);
    };
    WDoc kept(w0);
    build(kept, false);
    kept.doc.Format();
    // SetItemTextRaw takes UTF-16 code units as bytes, two per character, so the length is
    // size()*2.
    kept.doc.SetItemTextRaw(edited, QByteArray(reinterpret_cast<const char*>(newText.utf16()), newText.size() * 2));
    // The draw items of the edited item run from d to last, and that range is what ReformatParas
    // lays out again.
    const int d = kept.doc.ItemToFirstDrawItem(edited);
    int last = d;
    while (last + 1 < kept.doc.DrawItems.Count() && kept.doc.DrawItems.GetItem(last + 1)->ItemNo == edited) ++last;
    kept.doc.ReformatParas(d, last, 0);
    WDoc editedFull(w0);
    build(editedFull, true);
    editedFull.doc.Format();
    // The partial pass must already equal a full pass at w0. If it did not, the width check below
    // would compare against a wrong starting point.
    ASSERT_TRUE(layoutOf(kept.doc) == layoutOf(editedFull.doc))
        << describe(layoutOf(kept.doc)) << describe(layoutOf(editedFull.doc));
    kept.doc.AreaWidth = w1;
    kept.doc.FormatNewWidth();
    WDoc fresh(w1);
    build(fresh, true);
    fresh.doc.Format();
    EXPECT_TRUE(layoutOf(kept.doc) == layoutOf(fresh.doc)) << describe(layoutOf(kept.doc)) << describe(layoutOf(fresh.doc));
  }
  // The records of an edited paragraph are used: growing a document whose
  // lines all fit lays nothing out again.
  WDoc d(200);
  d.text("first", pLeft);
  d.text("second", pCentre);
  d.doc.Format();
  const QString longer = QStringLiteral("second, longer");
  d.doc.SetItemTextRaw(1, QByteArray(reinterpret_cast<const char*>(longer.utf16()), longer.size() * 2));
  d.doc.ReformatParas(1, 1, 0);
  // "first" and "second, longer" fit at 200 and at 260, so neither paragraph should be laid out
  // again.
  EXPECT_EQ(relaidParagraphs(d.doc, 260), std::vector<bool>({false, false}));
}

TEST(RVRewrap, RandomDocumentsOfJoinedScriptsAndJustifiedLinesEqualTheFullPass) {
  // Arabic, Hebrew, accented and plain words in every paragraph style, at
  // widths apart and a few pixels apart, narrower and wider.
  const QStringList words = {QStringLiteral("a"), QStringLiteral("word"), QStringLiteral("extraordinary"),
                             kAccented.section(' ', 0, 0), kAccented.section(' ', 2, 2), kArabic.section(' ', 0, 0),
                             kArabic.section(' ', 2, 2), kHebrew.section(' ', 1, 1), QStringLiteral(u"hy\u00ADphen"),
                             QStringLiteral("mm")};
  for (quint32 seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Multiplying the seed by 7919 gives random streams different from the other random test that
    // uses the same seeds.
    QRandomGenerator rng(seed * 7919);
    const quint32 docSeed = rng.generate();
    const Build build = [docSeed, &words](WDoc& d) {
      QRandomGenerator r(docSeed);
      auto phrase = [&] {
        QString t;
        const int n = 2 + int(r.bounded(14));
        // Each word is followed by one space, so every phrase ends with a space.
        for (int w = 0; w < n; ++w) t += words[int(r.bounded(int(words.size())))] + QLatin1Char(' ');
        return t;
      };
      const int paras = 1 + int(r.bounded(6));
      for (int p = 0; p < paras; ++p) {
        // Half the paragraphs take any style. The other half are split evenly between pJustify and
        // pRtlCentre.
        const int para = r.bounded(2) ? int(r.bounded(pParaCount)) : (r.bounded(2) ? pJustify : pRtlCentre);
        if (r.bounded(8) == 0) d.listItem(phrase(), para);
        else d.text(phrase(), para, int(r.bounded(3)));
        const int more = int(r.bounded(4));
        for (int k = 0; k < more; ++k) switch (r.bounded(5)) {
            case 0: d.picture(5 + int(r.bounded(80)), 5 + int(r.bounded(30))); break;
            case 1: d.lineBreak(phrase(), int(r.bounded(3))); break;
            case 2: d.tab(); break;
            default: d.more(phrase(), int(r.bounded(3))); break;
          }
      }
    };
    std::vector<int> widths;
    for (int k = 0; k < 6; ++k) widths.push_back(40 + int(rng.bounded(460)));
    // Eight more steps of -6 to +6 pixels, never below 20.
    for (int k = 0; k < 8; ++k) widths.push_back(std::max(20, widths.back() + int(rng.bounded(13)) - 6));
    expectSameAsFullPass(build, widths);
  }
}

TEST(RVRewrap, EditedDocumentsOfJoinedScriptsResizedEqualTheFullPass) {
  // An edit lays its paragraph out by the partial pass; widths after it
  // still come out as the full pass's.
  const QString texts[] = {kArabic + " " + kArabic + " " + kArabic, kAccented + " " + kAccented,
                           "plain words to justify across the width of the line " + kHebrew,
                           kHebrew + " " + kArabic + " mixed " + kAccented};
  const int styles[] = {pRtl, pJustify, pJustifyIndented, pRtlCentre, pCentre, pLeft};
  for (quint32 seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator rng(seed);
    const int paras = 3 + int(rng.bounded(4));
    // At ten characters, the leading word is the widest in the document.
    std::vector<std::pair<QString, int>> doc = {{QStringLiteral("wwwwwwwwww lead"), pIndented}};
    for (int p = 1; p < paras; ++p)
      doc.emplace_back(texts[rng.bounded(4)], styles[rng.bounded(int(std::size(styles)))]);
    const int edited = 1 + int(rng.bounded(paras - 1));
    const QString newText = texts[rng.bounded(4)] + " " + kArabic;
    auto build = [&](WDoc& d, bool edit) {
      for (int p = 0; p < paras; ++p) d.text(edit && p == edited ? newText : doc[size_t(p)].first, doc[size_t(p)].second);
    };
    WDoc kept(150 + int(rng.bounded(300)));
    build(kept, false);
    kept.doc.Format();
    kept.doc.SetItemTextRaw(edited, QByteArray(reinterpret_cast<const char*>(newText.utf16()), newText.size() * 2));
    const int d = kept.doc.ItemToFirstDrawItem(edited);
    int last = d;
    while (last + 1 < kept.doc.DrawItems.Count() && kept.doc.DrawItems.GetItem(last + 1)->ItemNo == edited) ++last;
    kept.doc.ReformatParas(d, last, 0);
    for (int step = 0; step < 6; ++step) {
      // Odd steps shrink the current width by 3 to 7 pixels, and even steps jump to a width from
      // 120 to 499.
      const int w = step % 2 ? kept.doc.AreaWidth - 3 - int(rng.bounded(5)) : 120 + int(rng.bounded(380));
      SCOPED_TRACE("width " + std::to_string(w));
      kept.doc.AreaWidth = w;
      kept.doc.FormatNewWidth();
      WDoc fresh(w);
      build(fresh, true);
      fresh.doc.Format();
      ASSERT_TRUE(layoutOf(kept.doc) == layoutOf(fresh.doc))
          << describe(layoutOf(kept.doc)) << describe(layoutOf(fresh.doc));
    }
  }
}

TEST(RVRewrap, FollowedFitsHoldOverTheirWholeRange) {
  // Every width in the range answered must make the fit end at a count the
  // caller accepts, whatever the text's widths do.
  TRVDrawer dr;
  // A default font with only Unicode set, so the fit results depend on the default face and size.
  TFontInfo font;
  font.Unicode = true;
  dr.ApplyStyle(font);
  const QString texts[] = {kArabic + " " + kArabic + " " + kArabic, kAccented + " " + kAccented,
                           kHebrew + " " + kHebrew + " abc", QStringLiteral("plain latin words here and there"),
                           QString::fromUtf8("\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80 "
                                             "\xE0\xA4\xAD\xE0\xA4\xBE\xE0\xA4\xB7\xE0\xA4\xBE")};
  // Accept only the same count, or any count ending after the same space.
  const auto exact = [](int count, int answer) { return count == answer; };
  for (const QString& t : texts) {
    // Two counts are accepted together when the text up to each ends with its last space at the
    // same index. In "plain latin words here and there", counts 8 and 10 both have their last
    // space at 5.
    const auto sameWord = [&](int count, int answer) {
      return t.left(count).lastIndexOf(' ') == t.left(answer).lastIndexOf(' ');
    };
    for (const auto& same : {std::function<bool(int, int)>(exact), std::function<bool(int, int)>(sameWord)})
      for (bool wider : {false, true})
        for (int from : {0, 3})
          for (int w = 0; w < dr.TextWidth(t) + 20; w += 9) {
            SCOPED_TRACE(t.toStdString() + " from " + std::to_string(from) + " at " + std::to_string(w) +
                         (wider ? " looking wider" : ""));
            int keepFrom = 0, keepTo = 0;
            // GetTextFitFollowed must give the same count as GetTextFit. It also reports in
            // keepFrom and keepTo a width range around w in which, by the checks below, same
            // accepts every fit against this one.
            const int fit = dr.GetTextFitFollowed(t, from, int(t.size()) - from, w, 48, wider, same, keepFrom, keepTo);
            ASSERT_EQ(fit, dr.GetTextFit(t, from, int(t.size()) - from, w));
            ASSERT_LE(keepFrom, w);
            ASSERT_GE(keepTo, w);
            // INT_MAX means the range has no upper end, so only 300 pixels past w are checked.
            const int top = keepTo == INT_MAX ? w + 300 : keepTo;
            // keepFrom may be below zero, so the scan starts at width 0.
            for (int r = std::max(0, keepFrom); r <= top; ++r)
              ASSERT_TRUE(same(dr.GetTextFit(t, from, int(t.size()) - from, r), fit)) << "width " << r;
          }
  }
}

// A width change that moves no line leaves the selection, the hyperlinks'
// areas and the lines as they were, and gives the new widths.
TEST(RVRewrap, AWidthThatMovesNoLineKeepsSelectionAndLinks) {
  // build calls Format itself, so the fresh document below is already laid out once it is built.
  const Build build = [](WDoc& w) {
    w.text(QStringLiteral("short words here"), pLeft);
    w.more(QStringLiteral("link"), 2);
    w.text(QStringLiteral("another line"), pLeft);
    w.doc.Format();
  };
  WDoc d(400);
  build(d);
  // The selection runs from offset 3 of item 0 to offset 4 of item 2, across the hyperlink.
  d.doc.SetSelectionBounds(0, 3, 2, 4);
  ASSERT_EQ(d.doc.Jumps.size(), 1u);
  const Layout before = layoutOf(d.doc);
  const TRVJumpInfo link = d.doc.Jumps.front();
  d.doc.AreaWidth = 380;
  d.doc.FormatNewWidth();
  const Layout after = layoutOf(d.doc);
  // Only the pieces are compared here, because the document measures may take the new width while
  // no line moves.
  EXPECT_EQ(after.pieces, before.pieces);
  WDoc fresh(380);
  build(fresh);
  EXPECT_TRUE(after == layoutOf(fresh.doc)) << describe(after) << describe(layoutOf(fresh.doc));
  int sn = 0, so = 0, en = 0, eo = 0;
  d.doc.GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::tuple(sn, so, en, eo), std::tuple(0, 3, 2, 4));
  ASSERT_EQ(d.doc.Jumps.size(), 1u);
  EXPECT_EQ(std::tuple(d.doc.Jumps.front().Left, d.doc.Jumps.front().Top, d.doc.Jumps.front().Width),
            std::tuple(link.Left, link.Top, link.Width));
}

// Going back and forth between two widths (a column change and its undo,
// again and again) gives at each width what a full pass gives, with the
// hyperlinks' areas and the items' first pieces of that layout.
TEST(RVRewrap, BackAndForthBetweenTwoWidthsEqualsTheFullPass) {
  // Pairs wide apart, 121 and 119 two pixels apart, and 90 and 600 from narrower than many words
  // to wider than whole paragraphs.
  const std::vector<std::pair<int, int>> pairs = {{400, 200}, {200, 400}, {300, 120}, {121, 119}, {90, 600}};
  for (const Case& c : cases())
    for (auto [a, b] : pairs) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(a) + " <-> " + std::to_string(b));
      WDoc kept(a);
      c.build(kept);
      kept.doc.Format();
      WDoc freshA(a), freshB(b);
      c.build(freshA);
      c.build(freshB);
      freshA.doc.Format();
      freshB.doc.Format();
      for (int step = 0; step < 5; ++step) {
        // Even steps go to b and odd steps back to a, so the five steps end at b after two full
        // round trips.
        const bool atB = step % 2 == 0;
        kept.doc.AreaWidth = atB ? b : a;
        kept.doc.FormatNewWidth();
        // Both references are formatted once before the loop and only read inside it.
        const WDoc& fresh = atB ? freshB : freshA;
        const Layout got = layoutOf(kept.doc), want = layoutOf(fresh.doc);
        ASSERT_TRUE(got == want) << "step " << step << "\nkept:\n" << describe(got) << "full pass:\n" << describe(want);
        ASSERT_EQ(kept.doc.Jumps.size(), fresh.doc.Jumps.size()) << "step " << step;
        for (size_t j = 0; j < fresh.doc.Jumps.size(); ++j) {
          const TRVJumpInfo &x = kept.doc.Jumps[j], &y = fresh.doc.Jumps[j];
          EXPECT_EQ(std::tuple(x.Left, x.Top, x.Width, x.Height, x.DrawItemNo),
                    std::tuple(y.Left, y.Top, y.Width, y.Height, y.DrawItemNo))
              << "step " << step << ", link " << j;
        }
        // Each item's first draw item must match as well, because the layout comparison does not
        // look at the items.
        for (int i = 0; i < kept.doc.ItemCount(); ++i)
          ASSERT_EQ(kept.doc.GetItem(i)->DrawItemNo, fresh.doc.GetItem(i)->DrawItemNo) << "step " << step << ", item " << i;
      }
    }
}

// The lines kept for an earlier width are never shown for text that
// changed since: an edit, a full pass or a new style between the width
// change and the way back lays the text out anew.
TEST(RVRewrap, AWayBackAfterAChangeOfTheTextLaysItOutAnew) {
  const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog again and again");
  const QString edited = QStringLiteral("an edited paragraph of other words, wrapping elsewhere");
  auto build = [&](WDoc& d, bool edit) {
    d.text(words, pLeft);
    d.text(edit ? edited : words, pCentre);
    d.text(words, pRight);
  };
  auto setText = [](TCustomRVFormattedData& doc, int item, const QString& s) {
    doc.SetItemTextRaw(item, QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2));
  };
  struct Between {
    const char* name;
    std::function<void(WDoc&)> run;
    // It also decides whether the fresh document gets the larger font: only cases that do not edit
    // enlarge it.
    bool edits;  // the text ends up edited
  };
  const std::vector<Between> betweens = {
      {"an edit laid out by the partial pass",
       [&](WDoc& d) {
         setText(d.doc, 1, edited);
         const int first = d.doc.ItemToFirstDrawItem(1);
         int last = first;
         while (last + 1 < d.doc.DrawItems.Count() && d.doc.DrawItems.GetItem(last + 1)->ItemNo == 1) ++last;
         d.doc.ReformatParas(first, last, 0);
       },
       true},
      {"an edit laid out by a full pass",
       [&](WDoc& d) {
         setText(d.doc, 1, edited);
         d.doc.Format();
       },
       true},
      {"a larger font laid out by a full pass",
       [](WDoc& d) {
         // Enlarging style 0 changes the measures of every plain run without touching the text.
         d.style->TextStyles().Items(0)->Size = 14;
         d.doc.Format();
       },
       false},
  };
  for (const Between& k : betweens) {
    SCOPED_TRACE(k.name);
    WDoc kept(400);
    build(kept, false);
    kept.doc.Format();
    // The document is laid out at 400, moved to 150, changed, and then returned to 400. The lines
    // it had at 400 must not come back.
    kept.doc.AreaWidth = 150;
    kept.doc.FormatNewWidth();
    k.run(kept);
    kept.doc.AreaWidth = 400;
    kept.doc.FormatNewWidth();
    WDoc fresh(400);
    build(fresh, k.edits);
    // The cases that do not edit change the font instead, so the reference gets the same larger
    // size before its full pass.
    if (!k.edits) fresh.style->TextStyles().Items(0)->Size = 14;
    fresh.doc.Format();
    EXPECT_TRUE(layoutOf(kept.doc) == layoutOf(fresh.doc)) << describe(layoutOf(kept.doc)) << describe(layoutOf(fresh.doc));
  }
}
