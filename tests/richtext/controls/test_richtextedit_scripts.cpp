// Letters of every script typed into the editor control, by key presses
// (plain, AltGr, a character outside the 16-bit range) and input-method
// commits: each is kept as typed. A letter the typing style's code page can
// hold stays in that style; one it cannot hold goes into the style sheet's
// Unicode style, as pasted text does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <memory>
#include <string>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVUni.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Text styles of the test sheet: 0 Western, 1 bold, 2 Unicode, 3 link,
// 4 Cyrillic (code page 1251).
constexpr int kWestern = 0, kBold = 1, kUnicode = 2, kLink = 3, kCyrillic = 4;

enum class Way { Key, AltGr, Commit, Paste };

QString U8(const char* s) { return QString::fromUtf8(s); }

struct Editor {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  explicit Editor(int typingStyle, int defUnicodeStyle = kUnicode, TRVBiDiMode direction = rvbdUnspecified) {
    style->DefUnicodeStyle = defUnicodeStyle;
    // Paragraph style 2: the paragraph's direction.
    TParaInfo* para = style->ParaStyles().Add();
    para->BiDiMode = direction;
    para->Alignment = direction == rvbdRightToLeft ? rvaRight : rvaLeft;
    para->Standard = false;
    rt.SetStyle(style.get());
    rt.resize(600, 300);
    rt.Clear();
    rt.AddTextItem(QString(), typingStyle, 2);
    rt.show();
    rt.Format();
    rt.SetSelectionBounds(0, 1, 0, 1);
    rt.SetCurTextStyleNo(typingStyle);
  }
  TRVEditRVData* d() const { return rt.RVData(); }

  void put(const QString& text, Way way) {
    switch (way) {
      case Way::Key:
      case Way::AltGr: {
        // AltGr reaches the program as Ctrl+Alt on some systems.
        const auto mods = way == Way::AltGr ? Qt::ControlModifier | Qt::AltModifier : Qt::NoModifier;
        // Keys go where the focus is: an open cell's editor takes them.
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus && rt.isAncestorOf(focus) ? focus : &rt;
        QKeyEvent press(QEvent::KeyPress, 0, mods, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, mods, text);
        QApplication::sendEvent(target, &release);
        break;
      }
      case Way::Commit: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&rt, &commit);
        break;
      }
      case Way::Paste: {
        QMimeData m;
        m.setText(text);
        TCustomRichTextEdit::ClipboardOverride = &m;
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(&rt, &paste);
        TCustomRichTextEdit::ClipboardOverride = nullptr;
        break;
      }
    }
  }
  // Each letter on its own, as a keyboard sends them; a character outside
  // the 16-bit range (two UTF-16 units) is one key.
  void typeEach(const QString& text, Way way) {
    for (int i = 0; i < text.size(); ++i) {
      const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      put(text.mid(i, n), way);
      i += n - 1;
    }
  }

  QString text() const {
    QString out;
    for (int i = 0; i < rt.ItemCount(); ++i) out += rt.GetItemText(i);
    return out;
  }
  // The items as "style:text", each item's bytes in its style's encoding.
  std::string items() const {
    std::string out;
    for (int i = 0; i < rt.ItemCount(); ++i) {
      const TCustomRVItemInfo* it = rt.GetItem(i);
      if (i) out += " | ";
      out += std::to_string(it->StyleNo) + ":" + rt.GetItemText(i).toStdString();
      const bool unicodeStyle = it->StyleNo >= 0 && style->TextStyles().At(it->StyleNo)->Unicode;
      if (it->IsUnicode() != unicodeStyle) out += " (encoding differs from its style)";
    }
    return out;
  }
};

QString saveAndReadBack(const Editor& e) {
  QByteArray rvf;
  e.rt.SaveRVF(rvf, false);
  TestDoc back;
  back.style->SetTextStyles(e.style->TextStyles());
  back.style->SetParaStyles(e.style->ParaStyles());
  EXPECT_TRUE(back.doc.LoadRVF(rvf));
  QString out;
  for (int i = 0; i < back.doc.ItemCount(); ++i) {
    const TCustomRVItemInfo* it = back.doc.GetItem(i);
    const QByteArray raw = back.doc.GetItemTextRaw(i);
    out += it->IsUnicode() ? RawToWideString(raw)
                           : RawToWideString(AnsiToUnicode(back.doc.GetStyleCodePage(it->StyleNo), raw));
  }
  return out;
}

}  // namespace

// Between two Latin letters, one letter of each script, each way a letter
// comes in: the style it lands in, and the text kept, in the editor and in
// the document saved and read back.
TEST(RichTextEditScripts, EachTypedLetterIsKeptInAStyleThatHoldsIt) {
  struct Case {
    const char* what;
    int typing;
    Way way;
    QString letter;
    std::string items;  // what the document holds afterwards
  };
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  const Case cases[] = {
      // What the typing style's code page holds stays in that style.
      {"e acute in a Western style", kWestern, Way::Key, U8("é"), "0:aéb"},
      {"a euro sign by AltGr in a Western style", kWestern, Way::AltGr, U8("€"), "0:a€b"},
      {"Cyrillic in a Cyrillic style", kCyrillic, Way::Key, U8("Ж"), "4:aЖb"},
      {"Cyrillic committed in a Cyrillic style", kCyrillic, Way::Commit, U8("Ж"), "4:aЖb"},
      {"Greek in the Unicode style", kUnicode, Way::Key, U8("Ω"), "2:aΩb"},
      // What it cannot hold goes into the Unicode style, and what follows
      // stays there.
      {"Cyrillic in a Western style", kWestern, Way::Key, U8("П"), "0:a | 2:Пb"},
      {"Cyrillic in a bold style", kBold, Way::Key, U8("П"), "1:a | 2:Пb"},
      {"e acute in a Cyrillic style", kCyrillic, Way::Key, U8("é"), "4:a | 2:éb"},
      {"Greek", kWestern, Way::Key, U8("Ω"), "0:a | 2:Ωb"},
      {"Hebrew", kWestern, Way::Key, U8("ש"), "0:a | 2:שb"},
      {"Arabic", kWestern, Way::Key, U8("س"), "0:a | 2:سb"},
      {"a CJK letter", kWestern, Way::Key, U8("中"), "0:a | 2:中b"},
      {"an l with stroke by AltGr", kWestern, Way::AltGr, U8("ł"), "0:a | 2:łb"},
      {"a CJK letter committed by an input method", kWestern, Way::Commit, U8("中"), "0:a | 2:中b"},
      {"Cyrillic committed by an input method", kWestern, Way::Commit, U8("П"), "0:a | 2:Пb"},
      {"an emoji typed as one key", kWestern, Way::Key, emoji, "0:a | 2:" + emoji.toStdString() + "b"},
      {"an emoji committed", kWestern, Way::Commit, emoji, "0:a | 2:" + emoji.toStdString() + "b"},
      {"an emoji in a link style", kLink, Way::Key, emoji, "3:a | 2:" + emoji.toStdString() + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e(c.typing);
    e.put(U8("a"), c.way);
    e.put(c.letter, c.way);
    e.put(U8("b"), c.way);
    EXPECT_EQ(e.text().toStdString(), (U8("a") + c.letter + U8("b")).toStdString());
    EXPECT_EQ(e.items(), c.items);
    EXPECT_EQ(saveAndReadBack(e).toStdString(), (U8("a") + c.letter + U8("b")).toStdString());
  }
}

// Words of each script typed letter by letter are the words pasted: the same
// text, in the same order, and a style whose encoding holds it; in a
// left-to-right and in a right-to-left paragraph.
TEST(RichTextEditScripts, WordsTypedLetterByLetterAreTheWordsPasted) {
  const QString words[] = {U8("Привет"), U8("Ωμεγα"), U8("שלום עולם"), U8("سلام عليكم"), U8("中文字"),
                           QString::fromUcs4(U"\U0001F600\U0001F44D"), U8("été")};
  for (const QString& w : words) {
    SCOPED_TRACE(w.toStdString());
    for (const auto& [way, direction] : {std::pair{Way::Key, rvbdUnspecified}, std::pair{Way::Commit, rvbdUnspecified},
                                         std::pair{Way::Key, rvbdRightToLeft}, std::pair{Way::Commit, rvbdRightToLeft}}) {
      SCOPED_TRACE(direction == rvbdRightToLeft ? "right to left" : "left to right");
      Editor typed(kWestern, kUnicode, direction), pasted(kWestern, kUnicode, direction);
      typed.typeEach(U8("ab ") + w + U8(" z"), way);
      pasted.put(U8("ab ") + w + U8(" z"), Way::Paste);
      EXPECT_EQ(typed.text().toStdString(), pasted.text().toStdString());
      EXPECT_EQ(typed.text().toStdString(), (U8("ab ") + w + U8(" z")).toStdString());
      EXPECT_EQ(typed.items().find("encoding differs"), std::string::npos) << typed.items();
      // The caret stands after the last letter, where the next one goes.
      EXPECT_EQ(typed.rt.GetItemText(typed.rt.CurItemNo()).size() + 1, typed.rt.CurItemOffs());
      EXPECT_EQ(typed.rt.CurItemNo(), typed.rt.ItemCount() - 1);
    }
  }
}

// A style sheet whose Unicode style is missing or is no Unicode style (a
// document from elsewhere): the letter still goes in whole, in a Unicode copy
// of the typing style, reused for the next such letter; a sheet with its
// Unicode style uses that one.
TEST(RichTextEditScripts, WithoutAUsableUnicodeStyleALetterGoesIntoAUnicodeCopyOfTheTypingStyle) {
  struct Case {
    const char* what;
    int defUnicode;
    bool copied;
  };
  const Case cases[] = {
      {"the sheet's Unicode style", kUnicode, false},
      {"no Unicode style", -1, true},
      {"a Unicode style number past the sheet", 40, true},
      {"a Unicode style number naming a Western style", kCyrillic, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e(kBold, c.defUnicode);
    const int before = e.style->TextStyles().Count();
    e.typeEach(U8("aЖЯb"), Way::Key);
    EXPECT_EQ(e.text().toStdString(), U8("aЖЯb").toStdString());
    ASSERT_EQ(e.rt.ItemCount(), 2);
    const int got = e.rt.GetItem(1)->StyleNo;
    const TFontInfo* s = e.style->TextStyles().At(got);
    EXPECT_TRUE(s->Unicode);
    EXPECT_TRUE(e.rt.GetItem(1)->IsUnicode());
    if (c.copied) {
      EXPECT_EQ(e.style->TextStyles().Count(), before + 1);
      EXPECT_EQ(got, before);
      EXPECT_EQ(s->Style, fsBold) << "the copy keeps the typing style's look";
    } else {
      EXPECT_EQ(e.style->TextStyles().Count(), before);
      EXPECT_EQ(got, kUnicode);
    }
  }
}

// Text pasted or typed over selected cells whose text is in another code page
// than the typing style outside the table: the cell takes the letters as they
// were, whatever code page each side keeps.
TEST(RichTextEditScripts, LettersPastedOrTypedOverSelectedCellsAreKeptWhateverCodePageEachSideKeeps) {
  struct Case {
    const char* what;
    int outside, cells;  // text styles outside the table and in its cells
    Way way;
    QString text;
  };
  const Case cases[] = {
      {"Western letters pasted into Cyrillic cells", kWestern, kCyrillic, Way::Paste, U8("café")},
      {"Cyrillic letters pasted into Western cells", kCyrillic, kWestern, Way::Paste, U8("Жук")},
      {"Western letters typed into Cyrillic cells", kWestern, kCyrillic, Way::Key, U8("café")},
      {"Cyrillic letters typed into Western cells", kCyrillic, kWestern, Way::Key, U8("Жук")},
      {"Cyrillic letters pasted into Cyrillic cells", kCyrillic, kCyrillic, Way::Paste, U8("Жук")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e(c.outside);
    e.rt.Clear();
    e.rt.AddTextItem(QString(), c.outside, 0);
    auto* t = new TRVTableItemInfo(1, 2, e.rt.RVData());
    for (int col = 0; col < 2; ++col) {
      t->GetCell(0, col)->Clear();
      t->GetCell(0, col)->AddTextItem(QByteArray("x"), c.cells, 0);
    }
    e.rt.RVData()->AppendItem(QByteArray(), t);
    e.rt.Format();
    e.rt.SetSelectionBounds(0, 1, 0, 1);
    e.rt.SetCurTextStyleNo(c.outside);
    t->Select(0, 0, 0, 1);
    QApplication::processEvents();
    if (c.way == Way::Paste) e.put(c.text, Way::Paste);
    else e.typeEach(c.text, Way::Key);
    QApplication::processEvents();
    TRVTableInplaceEdit* cell = t->CellEditor();
    ASSERT_NE(cell, nullptr);
    QString got;
    for (int i = 0; i < cell->ItemCount(); ++i) got += cell->GetItemText(i);
    EXPECT_EQ(got.toStdString(), c.text.toStdString());
  }
}
