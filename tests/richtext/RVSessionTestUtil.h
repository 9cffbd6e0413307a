/*
 * Runs random editing sessions in the editor control over a fixed set of small documents, for
 * tests that check what a session leaves behind. SessionBuilder appends text, links, lists,
 * pictures and tables, nested ones included, to any document data, and SessionDocs names a builder
 * for each test document. RandomSession::Start creates a control over a fresh sheet, builds the
 * chosen document, saves and reloads it, then shows and formats it. After that, each Step takes
 * one weighted random action through real Qt key and mouse events or the control's style commands
 * and logs its name. ForEachTable, DeepLayoutOf and Parting help tests walk tables, print the
 * layout and show where two results differ.
 */
#pragma once
// Random editing sessions in the editor control over a set of small
// documents (text, styles, lists, right-to-left text, long words, pictures,
// tables and a nested table), through real keys, clicks and the control's
// style commands, for tests that check what a session leaves behind: saved
// and read back, laid out again at other widths.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/PictureBytes.h"
#include "common/SeedRange.h"
#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/layout/DLines.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

namespace tavolin::test {

// Paragraph style 2 of the session sheet: right to left, right aligned.
inline constexpr int kRtlPara = 2;

// The shared test sheet plus a right-to-left paragraph style.
inline std::unique_ptr<TRVStyle> MakeSessionStyleSheet() {
  // The third paragraph style is added after the shared sheet's two, so it gets index 2, the value
  // of kRtlPara.
  auto style = MakeStyleSheet();
  TParaInfo* rtl = style->ParaStyles().Add();
  rtl->StyleName = QStringLiteral("Right to left");
  rtl->BiDiMode = rvbdRightToLeft;
  rtl->Alignment = rvaRight;
  rtl->Standard = false;
  return style;
}

// Conversions the sessions apply: 1 bold, 2 Unicode, 3 Cyrillic, 4 all to
// plain, 5 nothing; paragraphs: 1 centred, 2 nothing.
inline int SessionTextConversion(int s, int ud) {
  // For example, user data 3 turns style 0 into 4 and 4 into 0 and leaves the others as they are;
  // 4 turns every style into 0; 5 falls to the default and changes nothing.
  switch (ud) {
    case 1: return s == 0 ? 1 : s == 1 ? 0 : s;
    case 2: return s == 0 ? 2 : s == 2 ? 0 : s;
    case 3: return s == 0 ? 4 : s == 4 ? 0 : s;
    case 4: return 0;
    default: return s;
  }
}

// The one picture of the session documents, 60 x 40.
inline QByteArray SessionPicture() { return test::PngOf(60, 40, qRgb(40, 90, 200)); }

// Builds a document into d.
struct SessionBuilder {
  // The builder only refers to the data it fills; it works the same on the top-level document and
  // on a table cell.
  TCustomRVData& d;
  void text(const char* s, int style = 0, int para = 0) {
    // Style 2 is the Unicode style, so its text is decoded from UTF-8 and stored as two-byte text;
    // other styles keep the bytes as given.
    if (style == 2) d.AddTextW(QString::fromUtf8(s), style, para);
    else d.AddTextItem(QByteArray(s), style, para);
  }
  void more(const char* s, int style = 0) { text(s, style, -1); }
  void wide(const QString& s, int para = 0) { d.AddTextW(s, 2, para); }
  void link(const char* s, const char* url) {
    TRVTag t;
    // The tag reads "url=" followed by the address; style 3 is the sheet's hyperlink style, and -1
    // keeps the link in the current paragraph.
    t.Str = QByteArray("url=") + url;
    d.AppendTextRawTag(QByteArray(s), 3, t, -1);
  }
  void listPara(const char* s, int listNo, int level = 0) {
    d.SetParaListMarker(-1, listNo, false, 0, 1, level);
    d.AddTextItem(QByteArray(s), 0, -1);
  }
  // The session picture (the one SessionPicture() gives) shown at w x h,
  // named by name (a file path for the text box's store).
  void picture(int w, int h, const QByteArray& name = QByteArray(), int para = -1) {
    // Every picture holds the same 60 by 40 image bytes; only its shown size varies.
    auto* pic = new TRVGraphicItemInfo(&d, std::make_unique<TRVGraphic>("TPNGObject", SessionPicture()), 0);
    // The size is set only when it differs from the image's own size.
    if (w != 60 || h != 40) {
      pic->ImageWidth = w;
      pic->ImageHeight = h;
    }
    // The default -1 continues the current paragraph; 0 starts a new one.
    pic->ParaNo = para;
    d.AppendItem(name, pic);
  }
  static TRVTableItemInfo* tableIn(TCustomRVData& at, int rows, int cols,
                                   const std::function<void(TRVTableCellData&, int, int)>& fill = {}) {
    // Each cell is cleared first, and a cell that fill leaves empty gets its row and column as
    // text: cell (1,2) reads "1,2".
    auto* t = new TRVTableItemInfo(rows, cols, &at);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        if (fill) fill(*cell, r, c);
        if (cell->ItemCount() == 0)
          cell->AddTextItem(QByteArray::number(r) + "," + QByteArray::number(c), 0, 0);
      }
    // The table joins the document only after its cells are filled.
    at.AppendItem(QByteArray(), t);
    return t;
  }
  TRVTableItemInfo* table(int rows, int cols, const std::function<void(TRVTableCellData&, int, int)>& fill = {}) {
    return tableIn(d, rows, cols, fill);
  }
};

struct SessionDoc {
  const char* name;
  // picturePath: the file the document's pictures are named by.
  void (*build)(SessionBuilder&, const QByteArray& picturePath);
};

// Text used in the right-to-left paragraphs of several documents.
inline const QString kSessionHebrew =
    QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");

// Built once on first use; Start picks a document by its index here.
inline const std::vector<SessionDoc>& SessionDocs() {
  static const std::vector<SessionDoc> docs = {
      {"empty", [](SessionBuilder& b, const QByteArray&) { b.text(""); }},
      {"two paragraphs and styles", [](SessionBuilder& b, const QByteArray&) {
         b.text("First paragraph with ");
         b.more("bold", 1);
         b.more(" words.");
         // A second paragraph in the centred paragraph style and bold text style.
         b.text("Title", 1, 1);
         b.text("\xCF\xF0\xE8 cyrillic", 4);
       }},
      {"link and line breaks", [](SessionBuilder& b, const QByteArray&) {
         b.text("see ");
         b.link("this page", "page://p2");
         b.more(" now");
         b.text("line one");
         b.more("line two");
         // The flag makes "line two" start a new line inside the "line one" paragraph instead of
         // running on after it.
         b.d.GetItem(b.d.ItemCount() - 1)->ItemOptions |= rvioBR;
       }},
      {"lists", [](SessionBuilder& b, const QByteArray&) {
         b.listPara("one", 0);
         // Level 1 of list 0, between two level-0 items.
         b.listPara("inner", 0, 1);
         b.listPara("two", 0);
         b.listPara("bullet", 1);
         b.text("after the list");
       }},
      {"right to left", [](SessionBuilder& b, const QByteArray&) {
         b.wide(kSessionHebrew + QStringLiteral(" abc ") + kSessionHebrew, kRtlPara);
         b.text("left again");
         b.wide(kSessionHebrew, kRtlPara);
       }},
      {"long words", [](SessionBuilder& b, const QByteArray&) {
         // Words longer than a line force breaks inside a word.
         b.text("Supercalifragilisticexpialidociousandmoreletterswithoutanyspace short");
         b.text("a b c Pneumonoultramicroscopicsilicovolcanoconiosis d", 1, 1);
       }},
      {"pictures", [](SessionBuilder& b, const QByteArray& path) {
         b.text("before ");
         b.picture(60, 40, path);
         b.more(" between ");
         b.picture(300, 12, path);
         // An empty paragraph; the next picture, given paragraph style 0, starts a paragraph of
         // its own.
         b.text("");
         b.picture(8, 8, path, 0);
       }},
      {"table with text around", [](SessionBuilder& b, const QByteArray&) {
         b.text("Above");
         b.table(2, 3, [](TRVTableCellData& cell, int r, int c) {
           // The fill adds text here, so this cell holds only that text and not "1,2".
           if (r == 1 && c == 2) cell.AddTextItem("a longer cell text that wraps", 1, 0);
         });
         b.text("Below");
       }},
      {"nested table", [](SessionBuilder& b, const QByteArray&) {
         b.text("Outer");
         b.table(2, 2, [](TRVTableCellData& cell, int r, int c) {
           if (r == 0 && c == 0) {
             cell.AddTextItem("in", 0, 0);
             // A 1 by 2 table inside cell (0,0) after its text; its second cell holds one long
             // word and its first gets "0,0".
             SessionBuilder::tableIn(cell, 1, 2, [](TRVTableCellData& inner, int, int k) {
               if (k == 1) inner.AddTextItem("innerwordwithoutbreaks", 0, 0);
             });
           }
           if (r == 1 && c == 1) {
             cell.SetParaListMarker(-1, 1, false, 0, 1, 0);
             cell.AddTextItem("listed", 0, -1);
           }
         });
         b.text("end");
       }},
      {"everything", [](SessionBuilder& b, const QByteArray& path) {
         b.text("Head", 1, 1);
         b.listPara("point", 1);
         // path is captured by reference, which is safe because tableIn calls fill before table
         // returns.
         b.table(2, 2, [&path](TRVTableCellData& cell, int r, int c) {
           if (r == 0 && c == 1) {
             cell.AddTextItem("mix ", 0, 0);
             cell.AddTextItem("ed", 1, -1);
           }
           if (r == 1 && c == 0) {
             // A builder over the cell, to reuse wide and picture there.
             SessionBuilder inner{cell};
             inner.wide(kSessionHebrew, kRtlPara);
             inner.picture(30, 20, path);
           }
         });
         b.text("tail ");
         b.more("bold", 1);
         b.d.AppendBreak();
         b.wide(kSessionHebrew + QStringLiteral(" ") + kSessionHebrew, kRtlPara);
       }},
  };
  return docs;
}

// Every cell document of a table, also of nested ones, in order.
inline void ForEachTable(const TCustomRVData& d, const std::function<void(const TRVTableItemInfo&)>& f) {
  // Visits depth first: each table before the tables in its cells, reading each cell's layout
  // data.
  for (int i = 0; i < d.ItemCount(); ++i)
    if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(d.GetItem(i))) {
      f(*t);
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (const TRVTableCellData* cell = t->GetCell(r, c)) ForEachTable(t->LayoutData(*cell), f);
    }
}

// Everything a layout decides, nested tables included: lines of the
// document, each table's columns and rows, every cell's place and lines.
inline QByteArray DeepLayoutOf(const TCustomRVFormattedData& doc, int depth = 0) {
  auto num = [](int v) { return QByteArray::number(v); };
  QByteArray out;
  // Each nesting level indents its lines by two more spaces.
  const QByteArray indent(depth * 2, ' ');
  out += indent;
  for (int i = 0; i < doc.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* di = doc.DrawItems.GetItem(i);
    out += num(di->ItemNo) + ":" + num(di->Offs) + "+" + num(di->Length) + "@" + num(di->Left) + "," +
           num(di->Top) + " " + num(di->Width) + "x" + num(di->Height) + (di->FromNewLine ? "n" : "") + ";";
  }
  out += " h" + num(doc.DocumentHeight) + " w" + num(doc.DocumentWidth) + "\n";
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const auto* t = dynamic_cast<const TRVTableItemInfo*>(doc.GetItem(i));
    if (!t) continue;
    const TRVTableItemFormattingInfo& f = t->Formatting;
    out += indent + "table " + num(i) + " " + num(f.Width) + "x" + num(f.Height) + " cols";
    for (size_t k = 0; k < f.ContentWidths.size(); ++k) out += " " + num(f.ColumnLefts[k]) + "+" + num(f.ContentWidths[k]);
    out += " rows";
    for (size_t k = 0; k < f.ContentHeights.size(); ++k) out += " " + num(f.RowTops[k]) + "+" + num(f.ContentHeights[k]);
    out += "\n";
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c)
        if (const TRVTableCellData* cell = t->GetCell(r, c)) {
          out += indent + "(" + num(r) + "," + num(c) + ") " + num(cell->Left()) + "," + num(cell->Top()) + " " +
                 num(cell->Width()) + "x" + num(cell->Height) + " v" + num(cell->ContentVOffset) + "\n";
          // A cell's own layout follows its line, one level deeper.
          out += DeepLayoutOf(t->LayoutData(*cell), depth + 1);
        }
  }
  return out;
}

// Where two texts part, with some text around it.
inline std::string Parting(const QByteArray& got, const QByteArray& want) {
  // at stops at the first differing byte, or at the shorter length. If the texts agree for 500
  // bytes, from is 300 and both sides show bytes 300 to 619.
  qsizetype at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const qsizetype from = std::max<qsizetype>(0, at - 200);
  return "parting at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" +
         std::to_string(want.size()) + ":\n..." + got.mid(from, at - from + 120).toStdString() + "\ninstead of\n..." +
         want.mid(from, at - from + 120).toStdString() + "\n";
}

// One control driven by a seeded generator.
struct RandomSession {
  // style is declared before rt, so the control is destroyed before the sheet it points to.
  std::unique_ptr<TRVStyle> style;
  std::unique_ptr<TRichTextEdit> rt;
  std::mt19937 rng;
  std::string log;  // the steps taken, for failure messages

  // The same seed over the same document gives the same sequence of steps.
  explicit RandomSession(unsigned seed) : rng(seed) {}

  // Both bounds are included.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // A new control over sheet at width x height, not yet holding a document.
  static std::unique_ptr<TRichTextEdit> MakeControl(TRVStyle* sheet, int width, int height, quint32 rvfOptions) {
    auto e = std::make_unique<TRichTextEdit>();
    e->SetStyle(sheet);
    e->SetOptions(e->Options() | rvoTagsArePChars);
    e->SetRVFOptions(rvfOptions);
    e->OnStyleConversion = [](TCustomRichTextEdit*, int s, int ud, bool, int& n) { n = SessionTextConversion(s, ud); };
    e->OnParaStyleConversion = [](TCustomRichTextEdit*, int p, int ud, bool, int& n) {
      // User data 1 swaps paragraph styles 0 and 1; any other value leaves the style unchanged.
      n = ud == 1 ? (p == 0 ? 1 : p == 1 ? 0 : p) : p;
    };
    e->resize(width, height);
    return e;
  }

  // Starts on document doc of SessionDocs().
  void Start(int doc, int width, const QByteArray& picturePath = QByteArray()) {
    // A session pastes only what it copied itself.
    QApplication::clipboard()->clear();
    style = MakeSessionStyleSheet();
    // Binary saving is removed from the default options, so saved RVF is text.
    rt = MakeControl(style.get(), width, 300, rvfoDefault & ~rvfoSaveBinary);
    SessionBuilder b{*rt->RVData()};
    // The builder writes into the control's top-level data.
    SessionDocs()[size_t(doc)].build(b, picturePath);
    // Cells filled before their table joins the document get their text as
    // the document reads it.
    QByteArray built;
    rt->SaveRVF(built, false);
    rt->LoadRVF(built);
    rt->show();
    rt->Format();
    // Lets the show and layout take effect before the first Step.
    QApplication::processEvents();
  }

  QByteArray Rvf() const {
    QByteArray out;
    rt->SaveRVF(out, false);
    return out;
  }

  void Key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    // Keys go to the control's active editor rather than the control itself.
    QWidget* target = rt->GetActiveEditor();
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  }
  // ASCII letters map to Key_A to Key_Z, so 'x' gives Key_A + 23, which is Key_X; code point 0xE9
  // maps to Key_Eacute and anything else to Key_Space. The text argument carries the real
  // character.
  void TypeChar(QChar ch) {
    int k = Qt::Key_Space;
    if (ch.isLetter() && ch.unicode() < 128) k = Qt::Key_A + (ch.toUpper().unicode() - 'A');
    else if (ch.unicode() == 0xE9) k = Qt::Key_Eacute;
    Key(k, Qt::NoModifier, QString(ch));
  }
  void Click(QPoint p, Qt::KeyboardModifiers mods) {
    QWidget* vp = rt->viewport();
    // p is in viewport coordinates; the press holds the left button, and the release reports no
    // buttons held.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                        Qt::NoButton, mods);
    QApplication::sendEvent(vp, &release);
    QApplication::processEvents();
  }

  // A table of the top level or of a cell of one, or null.
  TRVTableItemInfo* AnyTable() {
    std::vector<TRVTableItemInfo*> tables;
    // ForEachTable gives const references, so const_cast is needed to return a table that can be
    // edited; with no tables the result is null.
    ForEachTable(*rt->RVData(), [&](const TRVTableItemInfo& t) { tables.push_back(const_cast<TRVTableItemInfo*>(&t)); });
    return tables.empty() ? nullptr : tables[size_t(pick(0, int(tables.size()) - 1))];
  }

  // One random step; its name goes to the log.
  void Step() {
    // The ranges weight the actions: typing 26 of 100, text conversion 10, moves 11, table steps
    // 7, clipboard 6, Backspace or Delete, undo and redo 5 each, and the rest 2 to 4.
    const int what = pick(0, 99);
    std::string name;
    if (what < 26) {
      static const char* const runs[] = {"a", "x", "ab", "xyz", " ", "q ", "\xC3\xA9", "longwordwithoutspaces"};
      const QString s = QString::fromUtf8(runs[pick(0, 7)]);
      name = "type '" + s.toStdString() + "'";
      for (QChar ch : s) TypeChar(ch);
    } else if (what < 36) {
      // User data 1 to 5, the cases SessionTextConversion knows; 5 changes nothing.
      const int ud = pick(1, 5);
      name = "text conversion " + std::to_string(ud);
      rt->ApplyStyleConversion(ud);
    } else if (what < 40) {
      const int s = pick(0, rt->Style()->TextStyles().Count() - 1);
      name = "text style " + std::to_string(s);
      rt->ApplyTextStyle(s);
    } else if (what < 44) {
      const int ud = pick(1, 2);
      name = "paragraph conversion " + std::to_string(ud);
      rt->ApplyParaStyleConversion(ud);
    } else if (what < 48) {
      const int p = pick(0, rt->Style()->ParaStyles().Count() - 1);
      name = "paragraph style " + std::to_string(p);
      rt->ApplyParaStyle(p);
    } else if (what < 51) {
      // A list is applied two times in three, and lists are removed the rest of the time.
      if (pick(0, 2)) {
        const int l = pick(0, 1), level = pick(0, 1);
        name = "list " + std::to_string(l) + " level " + std::to_string(level);
        rt->ApplyListStyle(l, level, 1, false, false);
      } else {
        name = "remove lists";
        rt->RemoveLists(false);
      }
    } else if (what < 55) {
      const bool shift = pick(0, 2) == 0;
      // Shift+Enter comes up one time in three.
      name = shift ? "Shift+Enter" : "Enter";
      Key(Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 60) {
      const bool back = pick(0, 1);
      name = back ? "Backspace" : "Delete";
      Key(back ? Qt::Key_Backspace : Qt::Key_Delete);
    } else if (what < 71) {
      static const int moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End};
      const int k = moves[pick(0, 5)];
      const bool shift = pick(0, 1);
      const int n = pick(1, 3);
      // The logged number is the key's offset from Home in Qt's key codes: Home 0, End 1, Left 2,
      // Up 3, Right 4, Down 5.
      name = std::string(shift ? "Shift+" : "") + "move " + std::to_string(k - Qt::Key_Home) + " x" + std::to_string(n);
      for (int i = 0; i < n; ++i) Key(k, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 73) {
      name = "select all";
      rt->SelectAll();
    } else if (what < 77) {
      // x spans the viewport's width and y its first 200 pixels at most; std::max keeps both
      // ranges valid for an empty viewport.
      const QPoint p(pick(0, std::max(0, rt->viewport()->width() - 1)),
                     pick(0, std::max(0, std::min(rt->viewport()->height() - 1, 200))));
      const bool shift = pick(0, 3) == 0;
      name = std::string(shift ? "Shift+" : "") + "click " + std::to_string(p.x()) + "," + std::to_string(p.y());
      Click(p, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 84) {
      TRVTableItemInfo* t = AnyTable();
      if (t && !t->Rows.IsEmpty()) {
        int r = pick(0, t->RowCount() - 1), c = pick(0, t->ColCount() - 1);
        t->Rows.GetCoveringCell(r, c, r, c);
        if (pick(0, 1)) {
          // The extents keep the selection inside the table: with 3 columns and c = 1, dc is 0 or
          // 1.
          const int dr = pick(0, t->RowCount() - 1 - r), dc = pick(0, t->ColCount() - 1 - c);
          name = "select cells " + std::to_string(r) + "," + std::to_string(c) + " +" + std::to_string(dr) + "," +
                 std::to_string(dc);
          t->Select(r, c, dr, dc);
        } else {
          name = "edit cell " + std::to_string(r) + "," + std::to_string(c);
          t->EditCellEx(r, c, true);
          // Lets the cell editor become active, so the End key that may follow reaches it through
          // GetActiveEditor.
          QApplication::processEvents();
          if (pick(0, 1)) Key(Qt::Key_End);
        }
      } else {
        name = "no table";
      }
    } else if (what < 90) {
      const int kind = pick(0, 2);
      static const char* const names[] = {"copy", "cut", "paste"};
      static const int keys[] = {Qt::Key_C, Qt::Key_X, Qt::Key_V};
      name = names[kind];
      // Start cleared the clipboard, so paste only brings back what this session copied or cut.
      Key(keys[kind], Qt::ControlModifier);
    } else if (what < 95) {
      const int n = pick(1, 3);
      name = "Ctrl+Z x" + std::to_string(n);
      for (int i = 0; i < n; ++i) Key(Qt::Key_Z, Qt::ControlModifier);
    } else {
      name = "Ctrl+Y";
      Key(Qt::Key_Y, Qt::ControlModifier);
    }
    QApplication::processEvents();
    // Every step is logged, a "no table" step included, so a failure message lists the whole
    // session.
    log += name + "; ";
  }
};

}  // namespace tavolin::test
