// What the design view shows is what the exported page shows: a text box
// with paragraphs, a bulleted list and a bordered table, drawn by the same
// browser in the editor's design view and in the exported page, puts every
// line of text and every table border in the same place.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/TestEnv.h"
#include "editor/design/DesignView.h"
#include "editor/window/wEditMain.h"
#include "forms/textbox/TableCommands.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwConst.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "richtext/document/CRVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

// Every text run and every table and cell of an object's box, relative to the
// box: left, top, width, height (and for tables and cells the top and left
// border widths and the border model).
const char kMeasure[] = R"JS(
(function (id) {
  const box = document.getElementById(id);
  if (!box) return '{}';
  const b = box.getBoundingClientRect();
  const out = {};
  const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const t = n.textContent.trim();
    if (!t) continue;
    const r = document.createRange();
    r.selectNodeContents(n);
    const q = r.getBoundingClientRect();
    out['text ' + t] = [q.left - b.left, q.top - b.top, q.width, q.height];
  }
  box.querySelectorAll('table, td').forEach((e, i) => {
    const q = e.getBoundingClientRect();
    const s = getComputedStyle(e);
    out[e.tagName + ' ' + i] = [q.left - b.left, q.top - b.top, q.width, q.height,
                                parseFloat(s.borderTopWidth), parseFloat(s.borderLeftWidth)];
    out[e.tagName + ' ' + i + ' model'] = s.borderCollapse;
  });
  return JSON.stringify(out);
})
)JS";

QJsonObject measure(const QVariant& v) { return QJsonDocument::fromJson(v.toString().toUtf8()).object(); }

// A text box like one typed in the editor: a paragraph, a bulleted list of
// three items, a paragraph, a 2 x 2 table with the editor's new-table borders,
// and a last paragraph.
void fillTextBox(TXMLWebComponent* c) {
  TRVStyle style;
  SetupTextBoxStyle(style, clWindowText, QStringLiteral("Arial"));
  style.TextStyles().Items(0)->FontName = QStringLiteral("Arial");
  TCustomRVData d;
  d.SetRVStyle(&style);
  d.SetOptions(d.GetOptions() | rvoTagsArePChars);
  d.SetRVFOptions(rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveDocProperties |
                  rvfoLoadDocProperties);
  d.AddTextW(QStringLiteral("Before the list"), 0, 0);
  const int bullets = MakeBulletListStyle(style);
  for (const char* item : {"First item", "Second item", "Third item"}) {
    d.SetParaListMarker(-1, bullets, false, 0, 1, 0);
    d.AddTextW(QString::fromLatin1(item), 0, -1);
  }
  d.AddTextW(QStringLiteral("After the list"), 0, 0);
  TRVTableItemInfo* table = CreateNewTable(&d, 2, 2, 0);
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 2; ++col) {
      table->GetCell(r, col)->Clear();
      table->GetCell(r, col)->AddTextItem(QStringLiteral("Cell %1%2").arg(r).arg(col).toLatin1(), 0, 0);
    }
  d.AppendItem("", table);
  d.AddTextW(QStringLiteral("Below the table"), 0, 0);
  TextBoxPasses passes;
  SaveTextBoxContent(d, c, nullptr, true, passes, clNone);
}

QVariant runInPage(QWebEnginePage& page, const QString& script) {
  QVariant result;
  bool done = false;
  page.runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  test::waitFor([&] { return done; });
  return result;
}

TEST(DesignMatchesExport, ListsTablesAndTextSitWhereTheExportedPageHasThem) {
  test::EditorSiteFixture f(QStringLiteral("plain.wss"));
  f.editor->NewSite();
  auto made = f.page()->NewComponent(ckText);
  made->SetLeft(30);
  made->SetTop(20);
  made->SetWidth(420);
  made->SetHeight(400);
  fillTextBox(made.get());
  const QString design = made->GetHtmlCode();
  const QString exported = made->GetExportHtml();
  ASSERT_TRUE(design.contains("<UL", Qt::CaseInsensitive)) << design.toStdString();
  ASSERT_TRUE(exported.contains("<TABLE", Qt::CaseInsensitive)) << exported.toStdString();
  TXMLWebComponent* c = f.editor->InsertNewComponent(std::move(made));
  ASSERT_NE(c, nullptr);
  const QString id = c->GetId();
  f.editor->ClearSelection();

  DesignView* view = f.editor->designView();
  view->resize(900, 700);
  view->show();
  ASSERT_TRUE(test::waitForView(view));
  const QString call = QString::fromLatin1(kMeasure) + "('" + id + "')";
  const QJsonObject inView = measure(test::evalInView(view, call));

  TSitePublishInfo job;
  job.OutputFolder = test::makeTempDir("match");
  ASSERT_TRUE(PublishSite(CurrentSite, &job, true));
  QWebEnginePage page;
  bool loaded = false;
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
  page.load(QUrl::fromLocalFile(job.OutputFolder + "index.html"));
  ASSERT_TRUE(test::waitFor([&] { return loaded; }));
  const QJsonObject inExport = measure(runInPage(page, call));

  // Both pages know every line and every cell.
  ASSERT_FALSE(inView.isEmpty());
  for (const char* key : {"text Before the list", "text First item", "text Third item", "text After the list",
                          "text Cell 00", "text Cell 11", "text Below the table", "TABLE 0", "TD 1", "TD 4"})
    ASSERT_TRUE(inView.contains(key) && inExport.contains(key)) << key;
  EXPECT_EQ(inView.keys(), inExport.keys());
  for (const QString& key : inView.keys()) {
    SCOPED_TRACE(key.toStdString());
    const QJsonValue a = inView[key], b = inExport[key];
    if (a.isString()) {
      EXPECT_EQ(a.toString(), b.toString());
      continue;
    }
    const QJsonArray va = a.toArray(), vb = b.toArray();
    ASSERT_EQ(va.size(), vb.size());
    for (int i = 0; i < va.size(); ++i)
      EXPECT_NEAR(va[i].toDouble(), vb[i].toDouble(), 2.0)
          << "value " << i << ": design " << va[i].toDouble() << ", export " << vb[i].toDouble();
  }
}

}  // namespace
