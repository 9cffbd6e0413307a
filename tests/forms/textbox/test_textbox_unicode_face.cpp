// Letters of scripts the typing style's code page cannot hold go into the
// text-box window's Unicode style. That style names the face the desktop's
// interface font resolves to, so the box's HTML names a face that exists
// (a browser finds it) and the window's font box shows it, in a new box and
// in table cells, typed, committed or pasted, and again after reopening.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include "forms/ModalAnswer.h"
#include "forms/TableWindowTestUtil.h"
#include "forms/TypedTextCheck.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wTableNew.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "platform/PlatformColors.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The program's clipboard exists: letters are pasted.
struct FaceFixture : TextBoxWindowFixture {
  FaceFixture() : TextBoxWindowFixture(true) {}
};

enum class Way { Key, Commit, Paste };

void key(int k, Qt::KeyboardModifiers mods) {
  sendKey(k, mods);
  settle();
}

// Letters entered where the focus is, pasted with Ctrl+V.
void enter(const QString& text, Way way) {
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  if (way == Way::Paste) {
    QGuiApplication::clipboard()->setText(text);
    settle();
    key(Qt::Key_V, Qt::ControlModifier);
  } else if (way == Way::Commit) {
    commitText(text);
  } else {
    sendKeys(text);
  }
  settle();
}

// Every face the HTML names (font tags and CSS), in order.
QStringList facesOf(const QString& html) {
  QStringList out;
  static const QRegularExpression face(QStringLiteral("face=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression css(QStringLiteral("font-family:\\s*([^;\"]*)"), QRegularExpression::CaseInsensitiveOption);
  for (auto m = face.globalMatch(html); m.hasNext();) out << m.next().captured(1).split(',');
  for (auto m = css.globalMatch(html); m.hasNext();) out << m.next().captured(1).split(',');
  for (QString& f : out) f = f.trimmed().remove('\'').remove('"');
  return out;
}

// A face that exists: the font database draws it under its own name. The
// generic names it lists ("Sans Serif", "Serif") stand for another face.
bool realFace(const QString& face) {
  return !face.isEmpty() && QFontInfo(QFont(face)).family().compare(face, Qt::CaseInsensitive) == 0;
}

// Faces the HTML names that are neither real faces nor the box's own face
// (text style 0's Arial, which fontconfig resolves to its metric twin).
QString unknownFaces(const QString& html) {
  QStringList bad;
  for (const QString& f : facesOf(html))
    if (f.compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0 && !realFace(f)) bad << f;
  bad.removeDuplicates();
  return bad.join(", ");
}

// What the window shows of the style at the caret: its face, the face of
// the box's text style 0, and the font box.
struct Shown {
  QString styleFace, ownFace, boxText;
  int boxIndex = -1;
  // The caret's face is a real face listed in the font box, or the box's
  // own face.
  bool faceExists() const;
};
bool Shown::faceExists() const {
    if (styleFace.isEmpty()) return false;
    if (styleFace.compare(ownFace, Qt::CaseInsensitive) == 0) return true;
    return realFace(styleFace) && boxIndex >= 0;
}

Shown shownAtCaret(TfrmEditorText& w) {
  TCustomRichTextEdit* ed = w.rvEditor->GetActiveEditor();
  const int no = ed->GetActualCurTextStyleNo();
  Shown s;
  if (no >= 0 && no < w.rvs->TextStyles().Count()) s.styleFace = w.rvs->TextStyles().Items(no)->FontName;
  if (w.rvs->TextStyles().Count() > 0) s.ownFace = w.rvs->TextStyles().Items(0)->FontName;
  s.boxText = w.lsFonts->currentText();
  s.boxIndex = w.lsFonts->currentIndex();
  return s;
}

}  // namespace

// In a new box and in a new table's first cell, letters of four scripts
// typed, committed or pasted; OK; the box opened again and more letters
// typed at the end. Each time the caret's style names a face the font
// database lists and the font box shows it; the stored HTML and the export
// HTML name no face outside the font database but the box's own.
TEST(TextBoxUnicodeFace, LettersOfFourScriptsAreWrittenInAFaceThatExists) {
  struct Case {
    const char* what;
    bool table;
    const char* text;
    Way way;
  };
  const Case cases[] = {
      {"Cyrillic typed into a new box", false, "Ячейка один", Way::Key},
      {"Hebrew committed into a new box", false, "תא שתיים", Way::Commit},
      {"Arabic pasted into a new box", false, "خلية ثلاثة", Way::Paste},
      {"Greek typed into a new box", false, "Κελί", Way::Key},
      {"Cyrillic typed into a table cell", true, "Ячейка один", Way::Key},
      {"Hebrew typed into a table cell", true, "תא שתיים", Way::Key},
      {"Arabic committed into a table cell", true, "خلية ثلاثة", Way::Commit},
      {"Greek pasted into a table cell", true, "Κελί", Way::Paste},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaceFixture f;
    const int before = f.page()->GetComponentCount();
    const QString text = U8(c.text), more = U8(" ещё Ωμέγα");
    Shown typed;
    bool opened = false;
    auto typeInto = [&](TfrmEditorText* w, const QString& letters, Way way) {
      opened = true;
      settle();
      enter(letters, way);
      typed = shownAtCaret(*w);
      w->btnOK->click();
    };
    if (c.table) {
      answerNewTable(3, 3);
      test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) { typeInto(w, text, c.way); });
      f.editor->action("actInsertTable")->trigger();
    } else {
      f.editor->action("actInserText")->trigger();
      ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
      test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
        w->rvEditor->setFocus();
        settle();
        w->Command("actSelectAll")->trigger();
        typeInto(w, text, c.way);
      });
      f.select({f.page()->GetComponent(before)->GetId()});
      f.editor->DesignDoubleClick();
    }
    ASSERT_TRUE(opened);
    ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
    TXMLWebComponent* box = f.page()->GetComponent(before);
    EXPECT_TRUE(typed.faceExists()) << typed.styleFace.toStdString();
    EXPECT_EQ(typed.boxText.toStdString(), typed.styleFace.toStdString());
    EXPECT_TRUE(storedDocumentText(box).contains(text)) << storedDocumentText(box).toStdString();
    EXPECT_EQ(unknownFaces(box->GetHtmlCode()).toStdString(), "") << box->GetHtmlCode().toStdString();
    EXPECT_EQ(unknownFaces(box->GetExportHtml()).toStdString(), "") << box->GetExportHtml().toStdString();

    // Opened again: the letters typed at the end take the same face.
    opened = false;
    typed = {};
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      settle();
      if (!c.table) w->rvEditor->setFocus();
      settle();
      // The end of the box, or of the first cell, where editing starts.
      key(Qt::Key_End, c.table ? Qt::NoModifier : Qt::ControlModifier);
      typeInto(w, more, Way::Key);
    });
    f.select({box->GetId()});
    f.editor->DesignDoubleClick();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(typed.faceExists()) << typed.styleFace.toStdString();
    EXPECT_EQ(typed.boxText.toStdString(), typed.styleFace.toStdString());
    EXPECT_TRUE(storedDocumentText(box).contains(text + more)) << storedDocumentText(box).toStdString();
    EXPECT_EQ(unknownFaces(box->GetHtmlCode()).toStdString(), "") << box->GetHtmlCode().toStdString();
    EXPECT_EQ(unknownFaces(box->GetExportHtml()).toStdString(), "") << box->GetExportHtml().toStdString();
  }
}

// Letters of four scripts typed into a new table's first cell, part of them
// bold, and OK while that cell is still open: the styles its editor types
// with are kept when the window drops the styles nothing uses, so the export
// shows the bold run, and after saving and opening the site again the window
// draws every item of the cell in a style of its sheet in the stored colour
// (never the sheet's stand-in for a missing style); OK keeps what is stored.
TEST(TextBoxUnicodeFace, CellsTypedInAnOpenCellKeepTheirStylesThroughSaveAndReopen) {
  const char* const scripts[][2] = {{"Яч", "ейка"}, {"תא", " שתיים"}, {"خلية", " ثلاثة"}, {"Κε", "λί"}};
  for (const auto& s : scripts) {
    const QString plain = U8(s[0]), bold = U8(s[1]);
    SCOPED_TRACE((plain + bold).toStdString());
    FaceFixture f;
    const int before = f.page()->GetComponentCount();
    answerNewTable(3, 3);
    bool opened = false;
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      opened = true;
      settle();
      enter(plain, Way::Key);
      w->Command("actBold")->trigger();
      settle();
      enter(bold, Way::Key);
      w->btnOK->click();
    });
    f.editor->action("actInsertTable")->trigger();
    ASSERT_TRUE(opened);
    ASSERT_EQ(f.page()->GetComponentCount(), before + 1);
    TXMLWebComponent* c = f.page()->GetComponent(before);
    const QString id = c->GetId();
    const QString exported = c->GetExportHtml();
    EXPECT_TRUE(exported.contains(QLatin1String("<B>"))) << exported.toStdString();
    EXPECT_TRUE(storedDocumentText(c).startsWith("[" + plain + bold + "]")) << storedDocumentText(c).toStdString();

    ASSERT_TRUE(f.editor->SaveSiteTo(f.dir + "scripts.wss"));
    f.editor->CloseSite();
    TfrmEditorText::DestroyInstance();
    f.editor->OpenSite(f.dir + "scripts.wss", false);
    f.doc = f.editor->designView()->document();
    c = f.page()->FindComponent(id);
    ASSERT_NE(c, nullptr);
    opened = false;
    QStringList drawn;
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      opened = true;
      settle();
      TRVTableItemInfo* t = WindowTableTarget(*w).Table;
      if (!t) {
        drawn << QStringLiteral("no table");
        w->btnCancel->click();
        return;
      }
      const TCustomRVData& d = t->LayoutData(*t->GetCell(0, 0));
      const TFontInfos& styles = w->rvs->TextStyles();
      const TParaInfos& paras = w->rvs->ParaStyles();
      for (int i = 0; i < d.ItemCount(); ++i) {
        const TCustomRVItemInfo* it = d.GetItem(i);
        const TFontInfo* st = styles.At(it->StyleNo);
        if (!st || it->ParaNo < 0 || it->ParaNo >= paras.Count()) {
          drawn << QStringLiteral("style %1 para %2 outside the sheet").arg(it->StyleNo).arg(it->ParaNo);
          continue;
        }
        drawn << QStringLiteral("%1 %2 #%3").arg(st->Style & fsBold ? "bold" : "plain").arg(st->Unicode ? "unicode" : "8-bit")
                     .arg(ColorToRGB(st->Color), 6, 16, QLatin1Char('0'));
      }
      w->btnOK->click();
    });
    f.select({id});
    f.editor->DesignDoubleClick();
    ASSERT_TRUE(opened);
    EXPECT_EQ(drawn.join(", ").toStdString(), "plain unicode #000000, bold unicode #000000");
    EXPECT_EQ(f.boxes->texts().join('\n').toStdString(), "");
    EXPECT_EQ(c->GetExportHtml().toStdString(), exported.toStdString());
  }
}

namespace {

// Each cell of a table's first row as the window has it: the face of the
// style of its letters, the face the engine draws that style with, and its
// width.
struct CellFace {
  QString style, drawn;
  int width = 0;
};

QList<CellFace> firstRowFaces(TfrmEditorText& w) {
  QList<CellFace> out;
  TRVTableItemInfo* t = WindowTableTarget(w).Table;
  if (!t) return out;
  for (int c = 0; c < t->ColCount(); ++c) {
    CellFace f;
    const TRVTableCellData* cell = t->GetCell(0, c);
    if (!cell) continue;
    f.width = cell->Width();
    const TCustomRVData& d = t->LayoutData(*cell);
    for (int i = 0; i < d.ItemCount(); ++i)
      if (const TFontInfo* s = w.rvs->TextStyles().At(d.GetItem(i)->StyleNo); s && d.ItemLength(i) > 0) {
        f.style = s->FontName;
        f.drawn = QFontInfo(RVFontForStyle(*s)).family();
      }
    out << f;
  }
  return out;
}

}  // namespace

// Letters of three scripts typed by keys or committed by an input method
// into the cells of a new table's first row: while typing, the font box
// names the face the cell's letters are stored in, which the engine draws
// as the font box's name is drawn. After OK, saving and opening the site
// again, each cell's letters keep that face, the font box names it again
// with the caret in the cell, and no cell changes its width.
TEST(TextBoxUnicodeFace, CellsTypedInOtherScriptsKeepTheFaceTheFontBoxNamesThroughSaveAndReopen) {
  struct Cell {
    const char* text;
    Way way;
  };
  const Cell cells[] = {{"Ячейка один", Way::Key}, {"Κελί δύο", Way::Commit}, {"خلية ثلاثة", Way::Key}};
  FaceFixture f;
  const int before = f.page()->GetComponentCount();
  answerNewTable(2, 3);
  QStringList boxWhileTyping;
  QList<CellFace> typed, reopened;
  bool opened = false;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    opened = true;
    settle();
    for (const Cell& c : cells) {
      enter(U8(c.text), c.way);
      boxWhileTyping << w->lsFonts->currentText();
      key(Qt::Key_Tab, Qt::NoModifier);
    }
    typed = firstRowFaces(*w);
    w->btnOK->click();
  });
  f.editor->action("actInsertTable")->trigger();
  ASSERT_TRUE(opened);
  ASSERT_EQ(typed.size(), 3);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(cells[c].text);
    EXPECT_FALSE(typed[c].style.isEmpty());
    EXPECT_EQ(boxWhileTyping[c].toStdString(), typed[c].style.toStdString());
    EXPECT_EQ(QFontInfo(QFont(boxWhileTyping[c])).family().toStdString(), typed[c].drawn.toStdString());
  }

  TXMLWebComponent* c = f.page()->GetComponent(before);
  const QString id = c->GetId();
  ASSERT_TRUE(f.editor->SaveSiteTo(f.dir + "cells.wss"));
  f.editor->CloseSite();
  TfrmEditorText::DestroyInstance();
  f.editor->OpenSite(f.dir + "cells.wss", false);
  f.doc = f.editor->designView()->document();
  ASSERT_NE(f.page()->FindComponent(id), nullptr);
  opened = false;
  QStringList boxReopened;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    opened = true;
    settle();
    reopened = firstRowFaces(*w);
    // The caret at the end of each cell's letters.
    for (int i = 0; i < 3; ++i) {
      key(Qt::Key_End, Qt::NoModifier);
      boxReopened << w->lsFonts->currentText();
      key(Qt::Key_Tab, Qt::NoModifier);
    }
    w->btnCancel->click();
  });
  f.select({id});
  f.editor->DesignDoubleClick();
  ASSERT_TRUE(opened);
  ASSERT_EQ(reopened.size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cells[i].text);
    EXPECT_EQ(reopened[i].style.toStdString(), typed[i].style.toStdString());
    EXPECT_EQ(reopened[i].drawn.toStdString(), typed[i].drawn.toStdString());
    EXPECT_EQ(boxReopened[i].toStdString(), boxWhileTyping[i].toStdString());
    EXPECT_EQ(reopened[i].width, typed[i].width);
  }
}
