// Random editing sessions in the editor control, short ones and long ones
// (hundreds of steps, where a step's history meets many others), each on one of a set
// of small documents (plain text, mixed styles, lists, tables, a nested
// table), through real keys and the control's style commands: typing, Enter,
// deleting, caret moves and selections, clicks, cell selections, text and
// paragraph styles and conversions (changing something or nothing, with and
// without a selection, in and around tables), lists, the clipboard, undo and
// redo. Then the session is walked back with Ctrl+Z one step at a time to
// the document it started from, every state being one the session passed
// through, and forward again with Ctrl+Y or Ctrl+Shift+Z, every state being
// the one the walk back passed through there.
// The key sessions (WalkKeys entries) run on their own documents (links
// ending a paragraph or the document, protected text, links and text beside
// tables) and on the others, and add Backspace and Delete, with and without
// Ctrl (pressed as a key of its own), at item ends, the caret placed by the
// keyboard, a click, a double-click or a double-click whose button is still
// down.
// TAVOLIN_SEED runs one seed of choice; TAVOLIN_WALK_SEEDS=first,count runs
// that many seeds from first, TAVOLIN_WALK_STEPS sets the steps of each,
// TAVOLIN_WALK_TYPING picks the mostly-typing mix for all, and
// TAVOLIN_WALK_FAILURES the number of failing sessions reported (3).

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include <functional>
#include <random>
#include <set>
#include <string>

#include "richtext/RVDocTestUtil.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Text conversions; the last one answers every style as it is.
constexpr int kBold = 1;     // 0 <-> 1
constexpr int kUnicode = 2;  // 0 <-> 2
constexpr int kCyrillic = 3; // 0 <-> 4
constexpr int kPlain = 4;    // everything to 0
constexpr int kSame = 5;     // nothing changes
// Paragraph conversions.
constexpr int kCentre = 1;   // 0 <-> 1
constexpr int kParaSame = 2; // nothing changes

void convertText(int s, int ud, int& n) {
  switch (ud) {
    case kBold: n = s == 0 ? 1 : s == 1 ? 0 : s; break;
    case kUnicode: n = s == 0 ? 2 : s == 2 ? 0 : s; break;
    case kCyrillic: n = s == 0 ? 4 : s == 4 ? 0 : s; break;
    case kPlain: n = 0; break;
    default: n = s; break;
  }
}

// ---------------------------------------------------------------- documents

// Builds one small document into d (a fresh document over the test sheet).
struct Builder {
  TCustomRVData& d;
  void text(const char* s, int style = 0, int para = 0) {
    if (style == 2) d.AddTextW(QString::fromUtf8(s), style, para);
    else d.AddTextItem(QByteArray(s), style, para);
  }
  void more(const char* s, int style = 0) { text(s, style, -1); }
  // A link continuing the paragraph, or starting one with para 0 or more.
  void link(const char* s, const char* url, int para = -1) {
    TRVTag t;
    t.Str = QByteArray("url=") + url;
    d.AppendTextRawTag(QByteArray(s), 3, t, para);
  }
  void listPara(const char* s, int listNo, int level = 0) {
    d.SetParaListMarker(-1, listNo, false, 0, 1, level);
    d.AddTextItem(QByteArray(s), 0, -1);
  }
  void lineBreak(const char* s) {
    d.AddTextItem(QByteArray(s), 0, -1);
    d.GetItem(d.ItemCount() - 1)->ItemOptions |= rvioBR;
  }
  // A table whose cells hold "r,c" (or what fill gives), appended.
  TRVTableItemInfo* table(int rows, int cols, const std::function<void(TRVTableCellData&, int, int)>& fill = {}) {
    return tableIn(d, rows, cols, fill);
  }
  static TRVTableItemInfo* tableIn(TCustomRVData& at, int rows, int cols,
                                   const std::function<void(TRVTableCellData&, int, int)>& fill = {}) {
    auto* t = new TRVTableItemInfo(rows, cols, &at);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        if (fill) fill(*cell, r, c);
        if (cell->ItemCount() == 0)
          cell->AddTextItem(QByteArray::number(r) + "," + QByteArray::number(c), 0, 0);
      }
    at.AppendItem(QByteArray(), t);
    return t;
  }
};

struct DocCase {
  const char* name;
  void (*build)(Builder&);
};

void nestedTable(Builder& b) {
  b.text("Outer");
  b.table(2, 2, [](TRVTableCellData& cell, int r, int c) {
    if (r == 0 && c == 0) {
      cell.AddTextItem("in", 0, 0);
      Builder::tableIn(cell, 1, 2);
    }
  });
  b.text("end");
}

const DocCase kDocs[] = {
    {"empty", [](Builder& b) { b.text(""); }},
    {"one word", [](Builder& b) { b.text("word"); }},
    {"two paragraphs", [](Builder& b) {
       b.text("First paragraph here.");
       b.text("Second one.");
     }},
    {"mixed styles", [](Builder& b) {
       b.text("plain ");
       b.more("bold", 1);
       b.more(" plain again");
     }},
    {"unicode and plain", [](Builder& b) {
       b.text("wide text", 2);
       b.text("narrow text");
     }},
    {"cyrillic run", [](Builder& b) {
       b.text("before ");
       b.more("\xCF\xF0\xE8", 4);
       b.more(" after");
     }},
    {"link", [](Builder& b) {
       b.text("see ");
       b.link("this page", "page://p2");
       b.more(" now");
     }},
    {"centred and plain", [](Builder& b) {
       b.text("Title", 1, 1);
       b.text("Body text under it.");
     }},
    {"numbered list", [](Builder& b) {
       b.listPara("one", 0);
       b.listPara("two", 0);
       b.listPara("three", 0);
     }},
    {"bullets with a level", [](Builder& b) {
       b.listPara("top", 1);
       b.listPara("inner", 0, 1);
       b.listPara("back", 1);
     }},
    {"list then text", [](Builder& b) {
       b.listPara("item", 0);
       b.text("after the list");
     }},
    {"table alone", [](Builder& b) { b.table(2, 2); }},
    {"text table text", [](Builder& b) {
       b.text("Above");
       b.table(2, 3);
       b.text("Below");
     }},
    {"styled and empty cells", [](Builder& b) {
       b.text("x");
       b.table(2, 2, [](TRVTableCellData& cell, int r, int c) {
         if (r == c) cell.AddTextItem(QByteArray(), 0, 0);
         else cell.AddTextItem("bold cell", 1, 0);
       });
     }},
    {"nested table", nestedTable},
    {"table first", [](Builder& b) {
       b.table(1, 2);
       b.text("then text");
     }},
    {"two tables", [](Builder& b) {
       b.table(1, 2);
       b.text("between");
       b.table(2, 1);
     }},
    {"list in a cell", [](Builder& b) {
       b.text("t");
       b.table(1, 2, [](TRVTableCellData& cell, int, int c) {
         if (c == 0) {
           cell.SetParaListMarker(-1, 0, false, 0, 1, 0);
           cell.AddTextItem("a", 0, -1);
           cell.SetParaListMarker(-1, 0, false, 0, 1, 0);
           cell.AddTextItem("b", 0, -1);
         }
       });
     }},
    {"line breaks", [](Builder& b) {
       b.text("line one");
       b.lineBreak("line two");
       b.lineBreak("line three");
     }},
    {"empty paragraphs", [](Builder& b) {
       b.text("a");
       b.text("");
       b.text("");
       b.text("b");
     }},
    {"long paragraph", [](Builder& b) {
       b.text("A long paragraph of several words that wraps over more than one line at the narrow widths.");
     }},
    {"unicode cell", [](Builder& b) {
       b.table(2, 2, [](TRVTableCellData& cell, int r, int c) {
         if (r == 1 && c == 1) cell.AddTextW(QStringLiteral("wide"), 2, 0);
       });
     }},
    {"break line", [](Builder& b) {
       b.text("over");
       b.d.AppendBreak();
       b.text("under");
     }},
    {"everything", [](Builder& b) {
       b.text("Head", 1, 1);
       b.listPara("point", 1);
       b.table(2, 2, [](TRVTableCellData& cell, int r, int c) {
         if (r == 0 && c == 1) {
           cell.AddTextItem("mix ", 0, 0);
           cell.AddTextItem("ed", 1, -1);
         }
       });
       b.text("tail ");
       b.more("bold", 1);
     }},
};
constexpr int kDocCount = int(sizeof(kDocs) / sizeof(kDocs[0]));

// Text style of the key sessions' sheet that can be neither changed nor deleted.
constexpr int kProtected = 5;

void addProtectedStyle(TRVStyle& style) {
  TFontInfo* fixed = style.TextStyles().Add();
  fixed->StyleName = QStringLiteral("Fixed");
  fixed->Protection = rvprModifyProtect | rvprDeleteProtect;
  fixed->Standard = false;
}

const DocCase kKeyDocs[] = {
    {"link ends the document", [](Builder& b) {
       b.text("Visit ");
       b.link("our site", "http://example.org/");
       b.more(" or ");
       b.link("the docs", "http://example.org/docs");
       b.more(".");
       b.text("link style without a link", 3);
       b.link("page link", "page://p1002#top", 0);
     }},
    {"links end paragraphs", [](Builder& b) {
       b.text("see ");
       b.link("one", "page://p1");
       b.text("");
       b.link("two", "page://p2", 0);
       b.more(" and ");
       b.link("three", "page://p3");
       b.text("last");
     }},
    {"protected text", [](Builder& b) {
       b.text("before ");
       b.more("fixed", kProtected);
       b.more(" after");
       b.text("fixed start", kProtected);
       b.more(" free");
       b.text("free then ");
       b.more("fixed end", kProtected);
     }},
    {"links beside a table", [](Builder& b) {
       b.text("go ");
       b.link("up", "page://p1");
       b.table(1, 2, [](TRVTableCellData& cell, int, int c) {
         if (c == 0) {
           TRVTag t;
           t.Str = "url=page://p3";
           cell.AddTextItem("in ", 0, 0);
           cell.AppendTextRawTag(QByteArray("cell"), 3, t, -1);
         }
       });
       b.link("down", "page://p2", 0);
       b.more(" here");
     }},
    {"protected text beside a table", [](Builder& b) {
       b.text("guarded", kProtected);
       b.table(2, 1);
       b.text("also guarded", kProtected);
     }},
};
// Key sessions run on their own documents, then on all the others.
constexpr int kOwnKeyDocs = int(sizeof(kKeyDocs) / sizeof(kKeyDocs[0]));
constexpr int kKeyDocCount = kOwnKeyDocs + kDocCount;

const DocCase& keyDoc(int index) { return index < kOwnKeyDocs ? kKeyDocs[index] : kDocs[index - kOwnKeyDocs]; }

// Documents with tables in cells, for the walks through nested tables.
const DocCase kNestedDocs[] = {
    {"nested table", nestedTable},
    {"tables in two cells", [](Builder& b) {
       b.text("Outer");
       b.table(2, 2, [](TRVTableCellData& cell, int r, int c) {
         if (r == c) {
           cell.AddTextItem(r == 0 ? "first" : "second", 0, 0);
           Builder::tableIn(cell, 2, 2 - r);
         }
       });
       b.text("end");
     }},
};
constexpr int kNestedDocCount = int(sizeof(kNestedDocs) / sizeof(kNestedDocs[0]));

QByteArray storedDocument(const DocCase& docCase, bool keyDocs = false) {
  TestDoc doc(true, rvfoDefault & ~rvfoSaveBinary);
  if (keyDocs) addProtectedStyle(*doc.style);
  Builder b{doc.doc};
  docCase.build(b);
  QByteArray out;
  doc.doc.SaveRVF(out);
  return out;
}

// ---------------------------------------------------------------- session

struct WalkSession {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TRichTextEdit rt;
  std::mt19937 rng;
  std::string log;              // the steps taken, for the failure message
  std::set<QByteArray> passed;  // every document the session showed
  bool recording = true;
  // Mostly typing between style commands and conversions.
  bool typingMix = false;

  // Deleting keys at item ends, after clicks and double-clicks, among the steps.
  bool keysMix = false;
  // A third of the steps inside tables in cells: the outer cell opened,
  // inner cells selected, cut, copied, pasted or deleted, the outer cell
  // closed, its own content cut or pasted.
  bool nestedMix = false;

  WalkSession(unsigned seed, const DocCase& doc, int width, bool keyDocs = false) : rng(seed), keysMix(keyDocs) {
    // A session pastes only what it copied itself.
    QApplication::clipboard()->clear();
    if (keyDocs) addProtectedStyle(*style);
    rt.SetStyle(style.get());
    rt.SetOptions(rt.Options() | rvoTagsArePChars);
    rt.SetRVFOptions(rvfoDefault & ~rvfoSaveBinary);
    rt.OnStyleConversion = [](TCustomRichTextEdit*, int s, int ud, bool, int& n) { convertText(s, ud, n); };
    rt.OnParaStyleConversion = [](TCustomRichTextEdit*, int p, int ud, bool, int& n) {
      n = ud == kCentre ? (p == 0 ? 1 : p == 1 ? 0 : p) : p;
    };
    // Every change the control reports, also the first half of typing
    // over a selection (its deletion, a step of its own).
    rt.OnChange = [this](TCustomRichTextEdit*) {
      if (recording) passed.insert(rvf());
    };
    rt.resize(width, 300);
    rt.LoadRVF(storedDocument(doc, keyDocs));
    rt.show();
    rt.Format();
    QApplication::processEvents();
    passed.insert(rvf());
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  QByteArray rvf() {
    QByteArray out;
    rt.SaveRVF(out, false);
    return out;
  }
  TRVTableItemInfo* table() {
    std::vector<TRVTableItemInfo*> tables;
    const TRVEditRVData* d = rt.RVData();
    for (int i = 0; i < d->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i))) tables.push_back(t);
    return tables.empty() ? nullptr : tables[size_t(pick(0, int(tables.size()) - 1))];
  }

  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QWidget* target = rt.GetActiveEditor();
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
    // Each typed character is its own step back.
    if (recording) passed.insert(rvf());
  }
  void typeChar(QChar ch) {
    int k = Qt::Key_Space;
    if (ch.isLetter() && ch.unicode() < 128) k = Qt::Key_A + (ch.toUpper().unicode() - 'A');
    else if (ch.unicode() == 0xE9) k = Qt::Key_Eacute;
    key(k, Qt::NoModifier, QString(ch));
  }
  void click(QPoint p, Qt::KeyboardModifiers mods) {
    QWidget* vp = rt.viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                        Qt::NoButton, mods);
    QApplication::sendEvent(vp, &release);
    QApplication::processEvents();
  }
  void undoKey() { key(Qt::Key_Z, Qt::ControlModifier); }
  // Ctrl+Y or Ctrl+Shift+Z, as picked.
  void redoKey() {
    if (pick(0, 1)) key(Qt::Key_Y, Qt::ControlModifier);
    else key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  }

  // A key as the keyboard sends it: Ctrl goes down and up as a key of its
  // own (with Ctrl jumps on, the mouse moves again where it stands).
  void keyWithCtrl(int k, bool ctrl) {
    QWidget* target = rt.GetActiveEditor();
    if (ctrl) {
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
      QApplication::sendEvent(target, &down);
    }
    key(k, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    if (ctrl) {
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
      QApplication::sendEvent(rt.GetActiveEditor(), &up);
      QApplication::processEvents();
      passed.insert(rvf());
    }
  }
  void mouseAt(QWidget* vp, QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
    QApplication::processEvents();
  }
  // The caret to the start or end of an item of the active editor's
  // document, by the keyboard or the mouse; then one or two of Backspace
  // and Delete, with or without Ctrl.
  std::string keysAtItemEnd() {
    TCustomRichTextEdit* ed = rt.GetActiveEditor();
    TRVEditRVData* d = ed->RVData();
    if (d->ItemCount() == 0 || d->DrawItems.Count() == 0) return "no items";
    const int item = pick(0, d->ItemCount() - 1);
    const bool atEnd = pick(0, 2) > 0;
    const int offs = atEnd ? d->GetOffsAfterItem(item) : d->GetOffsBeforeItem(item);
    static const char* const ways[] = {"keyboard", "click", "double-click", "double-click held"};
    // Tables and pictures take the mouse themselves: the keyboard goes there.
    const int way = d->GetItem(item)->StyleNo < 0 ? 0 : pick(0, 3);
    std::string name = std::string("at ") + (atEnd ? "end" : "start") + " of item " + std::to_string(item) + " by " +
                       ways[way] + ":";
    int dNo = -1, dOffs = 0;
    d->ItemToDrawItem(item, offs, dNo, dOffs);
    if (way == 0 || dNo < 0 || dNo >= d->DrawItems.Count()) {
      d->SetSelectionBounds(item, offs, item, offs);
      d->Invalidate();
    } else {
      const TRVDrawLineInfo* di = d->DrawItems.GetItem(dNo);
      const QPoint p(d->GetDrawPosX(dNo, dOffs) - d->GetHOffs(), di->Top + di->Height / 2 - d->GetVOffs());
      QWidget* vp = ed->viewport();
      if (way == 3) {
        // QTest's double-click: no release follows, the button stays down.
        QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, p);
        QApplication::processEvents();
      } else {
        mouseAt(vp, QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouseAt(vp, QEvent::MouseButtonRelease, p, Qt::NoButton);
        if (way == 2) {
          mouseAt(vp, QEvent::MouseButtonPress, p, Qt::LeftButton);
          mouseAt(vp, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
          mouseAt(vp, QEvent::MouseButtonRelease, p, Qt::NoButton);
        }
      }
    }
    passed.insert(rvf());
    const int n = pick(1, 2);
    for (int i = 0; i < n; ++i) {
      const bool back = pick(0, 1), ctrl = pick(0, 1);
      name += std::string(" ") + (ctrl ? "Ctrl+" : "") + (back ? "Backspace" : "Delete");
      keyWithCtrl(back ? Qt::Key_Backspace : Qt::Key_Delete, ctrl);
    }
    return name;
  }

  // A cell of a table in the document that holds a table (its open
  // editor's document while it is edited), picked among all such cells.
  TRVTableItemInfo* hostOfTable(int& row, int& col) {
    struct Host {
      TRVTableItemInfo* table;
      int row, col;
    };
    std::vector<Host> hosts;
    const TRVEditRVData* d = rt.RVData();
    for (int i = 0; i < d->ItemCount(); ++i) {
      auto* t = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i));
      if (!t) continue;
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->GetCell(r, c)) {
            TRVTableInplaceEdit* ed = t->CellEditor();
            const TCustomRVData& content =
                ed && ed->Row() == r && ed->Col() == c ? static_cast<const TCustomRVData&>(*ed->RVData()) : *cell;
            if (tableIn(content)) hosts.push_back({t, r, c});
          }
    }
    if (hosts.empty()) return nullptr;
    const Host& h = hosts[size_t(pick(0, int(hosts.size()) - 1))];
    row = h.row;
    col = h.col;
    return h.table;
  }
  static TRVTableItemInfo* tableIn(const TCustomRVData& d) {
    for (int i = 0; i < d.ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i))) return t;
    return nullptr;
  }

  // One step in or around a table in a cell; its name.
  std::string nestedStep() {
    int hr = 0, hc = 0;
    TRVTableItemInfo* outer = hostOfTable(hr, hc);
    if (!outer) return "no table in a cell";
    const std::string at = std::to_string(hr) + "," + std::to_string(hc);
    static const int keys[] = {Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Delete, Qt::Key_Backspace};
    static const char* const names[] = {"copy", "cut", "paste", "Delete", "Backspace"};
    const int what = pick(0, 9);
    if (what == 0) {
      outer->CloseEditor(true);
      QApplication::processEvents();
      return "close outer cells";
    }
    if (what == 1) {
      const int k = pick(0, 4);
      outer->Select(hr, hc, 0, 0);
      key(keys[k], k < 3 ? Qt::ControlModifier : Qt::NoModifier);
      return "outer cell " + at + " selected, " + names[k];
    }
    TRVTableInplaceEdit* ed = outer->CellEditor();
    if (!ed || ed->Row() != hr || ed->Col() != hc) {
      outer->EditCell(hr, hc);
      QApplication::processEvents();
      ed = outer->CellEditor();
    }
    TRVTableItemInfo* inner = ed ? tableIn(*ed->RVData()) : nullptr;
    if (!inner || inner->Rows.IsEmpty()) return "open outer cell " + at;
    int r = pick(0, inner->RowCount() - 1), c = pick(0, inner->ColCount() - 1);
    inner->Rows.GetCoveringCell(r, c, r, c);
    const int dr = pick(0, inner->RowCount() - 1 - r), dc = pick(0, inner->ColCount() - 1 - c);
    inner->Select(r, c, dr, dc);
    const int k = pick(0, 4);
    key(keys[k], k < 3 ? Qt::ControlModifier : Qt::NoModifier);
    return "in outer cell " + at + " inner cells " + std::to_string(r) + "," + std::to_string(c) + " +" +
           std::to_string(dr) + "," + std::to_string(dc) + " selected, " + names[k];
  }

  // One random step; its name goes to the log.
  void step() {
    if (nestedMix && pick(0, 2) == 0) {
      log += nestedStep() + "; ";
      QApplication::processEvents();
      passed.insert(rvf());
      return;
    }
    if (keysMix && pick(0, 99) < 35) {
      log += keysAtItemEnd() + "; ";
      QApplication::processEvents();
      passed.insert(rvf());
      return;
    }
    int what = pick(0, 99);
    if (typingMix) {
      static const int kinds[] = {0, 0, 0, 0, 26, 26, 26, 26, 41, 45, 50, 65, 65, 94, 98};
      what = kinds[what % 15];
      if (what == 0) what = pick(0, 25);
      else if (what == 26) what = pick(26, 39);
      else if (what == 65) what = pick(64, 75);
    }
    std::string name;
    if (what < 26) {
      static const char* const runs[] = {"a", "x", "ab", "xyz", " ", "q ", "\xC3\xA9"};
      const QString s = QString::fromUtf8(runs[pick(0, 6)]);
      name = "type '" + s.toStdString() + "'";
      for (QChar ch : s) typeChar(ch);
    } else if (what < 40) {
      static const int conversions[] = {kBold, kUnicode, kCyrillic, kPlain, kSame, kSame};
      const int ud = conversions[pick(0, 5)];
      name = "text conversion " + std::to_string(ud);
      rt.ApplyStyleConversion(ud);
    } else if (what < 44) {
      const int s = pick(0, rt.Style()->TextStyles().Count() - 1);
      name = "text style " + std::to_string(s);
      rt.ApplyTextStyle(s);
    } else if (what < 49) {
      const int ud = pick(0, 1) ? kCentre : kParaSame;
      name = "paragraph conversion " + std::to_string(ud);
      rt.ApplyParaStyleConversion(ud);
    } else if (what < 52) {
      const int p = pick(0, rt.Style()->ParaStyles().Count() - 1);
      name = "paragraph style " + std::to_string(p);
      rt.ApplyParaStyle(p);
    } else if (what < 55) {
      if (pick(0, 2)) {
        const int l = pick(0, 1), level = pick(0, 1);
        name = "list " + std::to_string(l) + " level " + std::to_string(level);
        rt.ApplyListStyle(l, level, 1, false, false);
      } else {
        name = "remove lists";
        rt.RemoveLists(false);
      }
    } else if (what < 59) {
      const bool shift = pick(0, 2) == 0;
      name = shift ? "Shift+Enter" : "Enter";
      key(Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 64) {
      const bool back = pick(0, 1);
      name = back ? "Backspace" : "Delete";
      key(back ? Qt::Key_Backspace : Qt::Key_Delete);
    } else if (what < 76) {
      static const int moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End};
      const int k = moves[pick(0, 5)];
      const bool shift = pick(0, 1);
      const int n = pick(1, 3);
      name = std::string(shift ? "Shift+" : "") + "move " + std::to_string(k - Qt::Key_Home) + " x" +
             std::to_string(n);
      for (int i = 0; i < n; ++i) key(k, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 78) {
      name = "select all";
      rt.SelectAll();
    } else if (what < 82) {
      const QPoint p(pick(0, rt.viewport()->width() - 1), pick(0, std::min(rt.viewport()->height() - 1, 160)));
      const bool shift = pick(0, 3) == 0;
      name = std::string(shift ? "Shift+" : "") + "click " + std::to_string(p.x()) + "," + std::to_string(p.y());
      click(p, shift ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 88) {
      TRVTableItemInfo* t = table();
      if (t && !t->Rows.IsEmpty()) {
        int r = pick(0, t->RowCount() - 1), c = pick(0, t->ColCount() - 1);
        t->Rows.GetCoveringCell(r, c, r, c);
        if (pick(0, 1)) {
          const int dr = pick(0, t->RowCount() - 1 - r), dc = pick(0, t->ColCount() - 1 - c);
          name = "select cells " + std::to_string(r) + "," + std::to_string(c) + " +" + std::to_string(dr) + "," +
                 std::to_string(dc);
          t->Select(r, c, dr, dc);
        } else {
          name = "edit cell " + std::to_string(r) + "," + std::to_string(c);
          t->EditCell(r, c);
          QApplication::processEvents();
          if (pick(0, 1)) key(Qt::Key_End);
        }
      } else {
        name = "no table";
      }
    } else if (what < 93) {
      const int kind = pick(0, 2);
      static const char* const names[] = {"copy", "cut", "paste"};
      name = names[kind];
      static const int keys[] = {Qt::Key_C, Qt::Key_X, Qt::Key_V};
      key(keys[kind], Qt::ControlModifier);
    } else if (what < 97) {
      const int n = pick(1, 3);
      name = "Ctrl+Z x" + std::to_string(n);
      for (int i = 0; i < n; ++i) undoKey();
    } else {
      const int n = pick(1, 2);
      name = "redo x" + std::to_string(n);
      for (int i = 0; i < n; ++i) redoKey();
    }
    QApplication::processEvents();
    log += name + "; ";
    passed.insert(rvf());
  }
};

struct WalkRange {
  unsigned first;
  int count;
  int steps = 0;      // of each session; 0: as the seed says
  bool keys = false;  // the key sessions' documents and steps
  bool nested = false;  // the documents with tables in cells, a third of the steps there
};

std::string PrintRange(const testing::TestParamInfo<WalkRange>& info) {
  return std::string(info.param.keys ? "Keys" : "") + (info.param.nested ? "Nested" : "") + "Seeds" + std::to_string(info.param.first) + "To" + std::to_string(info.param.first + info.param.count - 1) +
         (info.param.steps > 0 ? "Steps" + std::to_string(info.param.steps) : std::string());
}

// Where two documents part, with some text around it (tables are hex).
std::string difference(const QByteArray& got, const QByteArray& want) {
  qsizetype at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const qsizetype from = std::max<qsizetype>(0, at - 120);
  return "gives\n" + got.toStdString() + "\ninstead of\n" + want.toStdString() + "\nparting at byte " +
         std::to_string(at) + ": ..." + got.mid(from, at - from + 60).toStdString() + "\ninstead of ..." +
         want.mid(from, at - from + 60).toStdString() + "\n";
}

// One session's walk; "" when it holds. Steps 0: 12 to 35 as the seed says.
std::string walkOne(unsigned seed, int fixedSteps, bool keys = false, bool nested = false) {
  const DocCase& doc = nested ? kNestedDocs[seed % unsigned(kNestedDocCount)]
                       : keys ? keyDoc(int(seed % unsigned(kKeyDocCount)))
                              : kDocs[seed % unsigned(kDocCount)];
  static const int widths[] = {160, 300, 520};
  std::mt19937 setup(seed * 7919u + 17u);
  const int width = widths[setup() % 3];
  int steps = 12 + int(setup() % 24);
  if (fixedSteps > 0) steps = fixedSteps;
  if (qEnvironmentVariableIsSet("TAVOLIN_WALK_STEPS")) steps = qEnvironmentVariableIntValue("TAVOLIN_WALK_STEPS");
  WalkSession s(seed, doc, width, keys);
  s.typingMix = seed % 3 == 0 || qEnvironmentVariableIsSet("TAVOLIN_WALK_TYPING");
  s.nestedMix = nested;
  auto where = [&] {
    return std::string(keys ? "key session " : "") + "seed " + std::to_string(seed) + " (" +
           doc.name + ", width " + std::to_string(width) +
           ") after " + s.log;
  };
  const QByteArray start = s.rvf();
  for (int i = 0; i < steps; ++i) s.step();
  s.recording = false;
  // Back to the start, one Ctrl+Z at a time, through documents the session showed.
  // Steps the session itself undid stay to redo after the walk.
  const bool redoBefore = s.rt.CanRedo();
  std::vector<QByteArray> back{s.rvf()};
  while (s.rt.CanUndo()) {
    if (back.size() > 1000) return "undo never ends: " + where();
    s.undoKey();
    back.push_back(s.rvf());
    if (!s.passed.count(back.back()))
      return "Ctrl+Z " + std::to_string(back.size() - 1) + " gives a document the session never showed:\n" +
             back.back().toStdString() + "\n" + where();
  }
  if (back.back() != start)
    return "undoing everything " + difference(back.back(), start) + where();
  // Forward again: each redo gives the document its undo started from.
  for (size_t k = back.size() - 1; k > 0; --k) {
    const size_t n = back.size() - k;
    if (!s.rt.CanRedo())
      return "no redo left at " + std::to_string(n) + " of " + std::to_string(back.size() - 1) + ": " + where();
    s.redoKey();
    const QByteArray now = s.rvf();
    if (now != back[k - 1])
      return "redo " + std::to_string(n) + " of " + std::to_string(back.size() - 1) + " " +
             difference(now, back[k - 1]) + where();
  }
  if (s.rt.CanRedo() != redoBefore) {
    std::string lists;
    for (TCustomRichTextEdit* e = s.rt.GetActiveEditor(); e;) {
      lists += " [undo " + std::to_string(e->RVData()->UndoList->Count()) + " redo " +
               std::to_string(e->RVData()->RedoList->Count()) + " kind " +
               std::to_string(e->RVData()->RedoList->LastGroupKind()) + "]";
      if (e == &s.rt) break;
      auto* c = qobject_cast<TRVTableInplaceEdit*>(e);
      e = c ? c->Outer() : nullptr;
    }
    const QByteArray endState = s.rvf();
    if (!redoBefore) s.redoKey();
    lists += s.rvf() == endState ? " (a redo changes nothing)" : " (a redo changes the document)";
    return std::string(redoBefore ? "no " : "") + "redo left after the walk forward:" + lists + " " + where();
  }
  return std::string();
}

class RVUndoWalk : public testing::TestWithParam<WalkRange> {};

TEST_P(RVUndoWalk, EveryRedoGivesTheDocumentItsUndoStartedFrom) {
  WalkRange range = GetParam();
  if (qEnvironmentVariableIsSet("TAVOLIN_SEED"))
    range = {unsigned(qEnvironmentVariableIntValue("TAVOLIN_SEED")), 1, range.steps, range.keys, range.nested};
  if (qEnvironmentVariableIsSet("TAVOLIN_WALK_SEEDS")) {
    const QStringList parts = qEnvironmentVariable("TAVOLIN_WALK_SEEDS").split(',');
    range = {parts.value(0).toUInt(), parts.value(1, QStringLiteral("1")).toInt(), range.steps, range.keys, range.nested};
  }
  int failures = 0;
  const int most = qEnvironmentVariableIsSet("TAVOLIN_WALK_FAILURES") ? qEnvironmentVariableIntValue("TAVOLIN_WALK_FAILURES") : 3;
  for (int i = 0; i < range.count && failures < most; ++i) {
    const std::string fault = walkOne(range.first + unsigned(i), range.steps, range.keys, range.nested);
    if (fault.empty()) continue;
    ++failures;
    ADD_FAILURE() << fault;
  }
}

// Several ctest entries, so that the sessions run side by side.
INSTANTIATE_TEST_SUITE_P(WalkA, RVUndoWalk, testing::Values(WalkRange{1, 105}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkB, RVUndoWalk, testing::Values(WalkRange{106, 105}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkC, RVUndoWalk, testing::Values(WalkRange{211, 105}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkD, RVUndoWalk, testing::Values(WalkRange{316, 105}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkE, RVUndoWalk, testing::Values(WalkRange{421, 105}), PrintRange);
// Long sessions, as a user edits for a while.
INSTANTIATE_TEST_SUITE_P(WalkLongA, RVUndoWalk, testing::Values(WalkRange{41, 20, 258}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkLongB, RVUndoWalk, testing::Values(WalkRange{61, 20, 258}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkLongC, RVUndoWalk, testing::Values(WalkRange{271, 20, 258}), PrintRange);
// Cuts, pastes and deletions of cells of tables in cells, the outer cell
// closed and opened again in between.
INSTANTIATE_TEST_SUITE_P(WalkNestedA, RVUndoWalk, testing::Values(WalkRange{1, 60, 0, false, true}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkNestedLong, RVUndoWalk, testing::Values(WalkRange{101, 20, 258, false, true}), PrintRange);
// Key sessions: deleting keys at item ends, links, protected text and tables.
INSTANTIATE_TEST_SUITE_P(WalkKeysA, RVUndoWalk, testing::Values(WalkRange{1, 100, 0, true}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkKeysB, RVUndoWalk, testing::Values(WalkRange{101, 100, 0, true}), PrintRange);
INSTANTIATE_TEST_SUITE_P(WalkKeysLong, RVUndoWalk, testing::Values(WalkRange{201, 12, 200, true}), PrintRange);

// Long walks again, each seed in a process of its own, every other one
// with glibc's per-thread cache of freed blocks off: a walk must not pass
// only because freed memory came back at the same addresses.
TEST(RVUndoWalkFresh, LongSeedsEachInAProcessOfItsOwn) {
  struct Run {
    const char* suite;
    unsigned seed;
  };
  const Run runs[] = {{"WalkLongC", 278}, {"WalkLongC", 278}, {"WalkLongC", 281}, {"WalkLongC", 284},
                      {"WalkNestedLong", 101}, {"WalkNestedLong", 102}, {"WalkNestedLong", 107},
                      {"WalkNestedLong", 108}};
  for (size_t i = 0; i < sizeof(runs) / sizeof(runs[0]); ++i) {
    const Run& run = runs[i];
    SCOPED_TRACE(std::string(run.suite) + " seed " + std::to_string(run.seed) + (i % 2 ? " without the cache" : ""));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVOLIN_SEED"), QString::number(run.seed));
    env.remove(QStringLiteral("TAVOLIN_WALK_SEEDS"));
    if (i % 2) env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
    else env.remove(QStringLiteral("GLIBC_TUNABLES"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1/RVUndoWalk.*").arg(QLatin1String(run.suite))});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QByteArray out = p.readAll();
    EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << out.toStdString();
    // The filter found the walk and it ran the one seed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
  }
}

}  // namespace
