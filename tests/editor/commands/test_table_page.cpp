// A table made through Insert > "T&able..." is drawn whole inside its object
// wherever the page is shown: in the design view, in the exported page as a
// browser lays it out (also with a larger default font in the browser) and
// on paper, whatever its empty cells, typed cells and nested tables.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include "common/TestWaits.h"
#include "common/TestEnv.h"
#include "editor/ChromiumLayout.h"
#include "editor/EditorSiteFixture.h"
#include "editor/output/EditorSiteOutput.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wEditorTextTable.h"
#include "forms/textbox/wTableNew.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"

using namespace tavolin;

namespace {

struct Typed {
  int row, col;
  const char* text;
};

struct TableCase {
  const char* name;
  int rows, cols;
  std::vector<Typed> typed;
  bool nested = false;  // a 6 x 2 table in cell (1, 1)
  int browserFontPx = 0;
};

// How a browser laid out the object with this id: its table rows, how many
// of them reach past the box, where the outer table's last row ends, and
// the browser's default font size.
QString layoutQuery(const QString& id) {
  return QStringLiteral(
             "(function(id){var box=document.getElementById(id);if(!box)return 'no box';"
             "var b=box.getBoundingClientRect();var rows=box.getElementsByTagName('tr');var out=0;"
             "for(var i=0;i<rows.length;i++){var r=rows[i].getBoundingClientRect();"
             "if(r.bottom>b.bottom+0.5||r.right>b.right+0.5)out++;}"
             "var t=box.getElementsByTagName('table')[0];if(!t)return 'no table';"
             "var last=t.rows[t.rows.length-1].getBoundingClientRect();"
             "var probe=document.createElement('span');probe.style.fontSize='medium';document.body.appendChild(probe);"
             "var medium=parseInt(getComputedStyle(probe).fontSize);probe.remove();"
             "return 'rows '+rows.length+' outside '+out+' last row ends '+Math.round(last.bottom-b.top)+"
             "' of '+Math.round(b.height)+' medium '+medium;})('%1')")
      .arg(id);
}

int numberAfter(const QString& text, const QString& word) {
  const QStringList parts = text.split(' ');
  const int at = parts.indexOf(word);
  return at >= 0 && at + 1 < parts.size() ? parts[at + 1].toInt() : -1;
}

// The table command as a user goes through it: the size in "New Table",
// the cells typed in the window, OK.
void answerTableCommand(const TableCase& k) {
  EditorDialogs().inserts[ckTable] = [&k](QWidget* parent, TXMLWebPage*, TXMLWebComponent* c) {
    return RunTableInsertInWindow(
        parent, c,
        [&k](TfrmTableNew& d) {
          d.SpinEdit_Rows->setValue(k.rows);
          d.SpinEdit_Cols->setValue(k.cols);
          return true;
        },
        [&k](TfrmEditorText& w) {
          TRVTableItemInfo* t = WindowTableTarget(w).Table;
          if (!t) return false;
          for (const Typed& typed : k.typed) {
            t->EditCell(typed.row, typed.col);
            if (!t->CellEditor()) return false;
            QTest::keyClicks(t->CellEditor(), QString::fromLatin1(typed.text));
          }
          if (k.nested) {
            t->EditCell(1, 1);
            if (!t->CellEditor() || !InsertNewTable(*t->CellEditor()->RVData(), 2, 6, 0)) return false;
          }
          return true;
        });
  };
}

TXMLWebComponent* insertTable(test::EditorSiteFixture& f) {
  const int before = f.page()->GetComponentCount();
  f.editor->action("actInsertTable")->trigger();
  if (f.page()->GetComponentCount() != before + 1) return nullptr;
  return f.page()->GetComponent(before);
}

QString pdfText(const QByteArray& pdf) {
  const QString file = test::makeTempDir("tablepdf") + "page.pdf";
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return QString();
  out.write(pdf);
  out.close();
  QProcess p;
  p.start(QStandardPaths::findExecutable("pdftotext"), {file, "-"});
  if (!p.waitForFinished(tavolin::test::kReadyWaitMs)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(TablePage, ATableIsDrawnWholeInsideItsObjectInTheViewTheExportedPageAndPrint) {
  const std::vector<Typed> four = {{0, 0, "Name"}, {0, 1, "Price"}, {1, 0, "First"}, {29, 11, "Lastrow"}};
  const TableCase cases[] = {
      {"30 x 12, four cells typed", 30, 12, four},
      {"30 x 12, every cell empty", 30, 12, {}},
      {"30 x 12, a larger default font in the browser", 30, 12, four, false, 24},
      {"a nested table", 5, 3, {{0, 0, "Outer"}, {4, 2, "Lastrow"}}, true},
  };
  for (const TableCase& k : cases) {
    SCOPED_TRACE(k.name);
    test::ScopedEditorDialogs keepDialogs;
    answerTableCommand(k);
    test::EditorSiteFixture f("select.wss");
    TXMLWebComponent* c = insertTable(f);
    ASSERT_NE(c, nullptr) << "no table object came";
    // The object is sized from the window's table.
    EXPECT_EQ(c->GetHeight(), TfrmEditorText::Instance()->TableHeight + 15);
    const QString id = c->GetId();

    // The design view.
    ASSERT_TRUE(test::waitForView(f.editor->designView()));
    const QString view = test::evalInView(f.editor->designView(), layoutQuery(id)).toString();
    EXPECT_GE(numberAfter(view, "rows"), k.rows + (k.nested ? 6 : 0)) << view.toStdString();
    EXPECT_EQ(numberAfter(view, "outside"), 0) << "design view: " << view.toStdString();

    // The exported page in a browser.
    const QString out = test::makeTempDir("tablepage");
    QString report;
    ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << report.toStdString();
    const QString page = f.page()->GetName() + DefaultExt;
    const QString shown = test::chromiumLayout(out, page, layoutQuery(id), k.browserFontPx);
    ASSERT_FALSE(shown.isEmpty()) << "chromium is not installed";
    EXPECT_GE(numberAfter(shown, "rows"), k.rows + (k.nested ? 6 : 0)) << shown.toStdString();
    EXPECT_EQ(numberAfter(shown, "outside"), 0) << "exported page: " << shown.toStdString();
    EXPECT_LE(numberAfter(shown, "ends"), c->GetHeight()) << shown.toStdString();
    if (k.browserFontPx > 0) {
      EXPECT_EQ(numberAfter(shown, "medium"), k.browserFontPx) << "the browser kept its own default font size";
    }

    // On paper the last row's words are there.
    if (k.typed.empty()) continue;
    QPageLayout layout(QPageSize(QPageSize::A3), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10));
    const QString text = pdfText(f.editor->PrintDesignViewToPdf(layout));
    ASSERT_FALSE(text.isEmpty()) << "nothing printed, or pdftotext (poppler-utils) is not installed";
    EXPECT_TRUE(text.contains("Lastrow")) << text.toStdString();
  }
}
