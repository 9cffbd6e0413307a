// Imported pages as a reader of the exported page reads them: words a
// browser draws apart stay apart, and a picture drawn at another size than
// its file is still a picture every browser shows. Each small page is
// imported as the editor imports it, the site exported, and the export
// read by a headless Chromium.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "editor/ChromiumCheck.h"
#include "editor/ChromiumLayout.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "editor/import/EditorImport.h"
#include "editor/import/HtmlPageReader.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/import/UnhurriedImport.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "richtext/textbox/RVTextBoxServices.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile::remove(path);
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the pictures an export writes again, as the program's own does.
class Renderer : public TPictureRenderer {
 public:
  bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
};

struct ImportFixture : EditorSiteFixture {
  ImportFixture() : EditorSiteFixture("plain.wss") {
    RegisterRichTextBoxServices();
    SetImportFailurePause(0);
    HtmlPageReader::SetLoadTimeout(kUnhurriedLoadMs);
    oldRenderer = GetPublishRenderer();
    SetPublishRenderer(&renderer);
    editor->NewSite();
  }
  ~ImportFixture() { SetPublishRenderer(oldRenderer); }
  Renderer renderer;
  PublishRenderer* oldRenderer = nullptr;
  test::ScopedEditorDialogs keepDialogs;

  // Imports dir/name.html (the body given) and exports the site; the
  // exported page's file, empty when either failed.
  QString importAndExport(const QString& dir, const QString& name, const QString& body,
                          const QString& style = QString()) {
    const QByteArray page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%1</style>"
                                           "</head><body style=\"margin:8px;font:16px Arial\">%2</body></html>")
                                .arg(style, body)
                                .toUtf8();
    if (!writeFile(dir + name + ".html", page)) return QString();
    editor->ImportHtmlPage(dir + name + ".html");
    TXMLWebPage* imported = CurrentSite->FindPageByName(name);
    if (!imported) return QString();
    out = makeTempDir("exported");
    QString report;
    if (!ExportSiteToFolder(CurrentSite, out, &report)) return QString();
    return imported->GetName() + DefaultExt;
  }
  QString out;
};

// What the text of a page shows a reader, as words: the exported page's
// text as Chromium lays it out, split at blanks and line ends.
QStringList shownWords(const QString& folder, const QString& page) {
  const QString text = chromiumLayout(folder, page, QStringLiteral("encodeURIComponent(document.body.innerText)"));
  // A no-break space is a blank to the reader (a line of code keeps its runs of blanks so).
  return QUrl::fromPercentEncoding(text.toUtf8()).split(QRegularExpression(QStringLiteral("[\\s\\x{00a0}]+")),
                                                          Qt::SkipEmptyParts);
}

}  // namespace

// Spans a page sets apart by their margins, padding or borders (badges of
// a class reference, line numbers beside the first word of their line) are
// two words in the exported page, as in the page; spans drawn side by side
// stay one word.
TEST(PageImportReadApart, WordsTheBrowserDrawsApartStayApart) {
  if (QStandardPaths::findExecutable("chromium").isEmpty()) GTEST_SKIP() << "chromium is not installed";
  ImportFixture f;
  const QString dir = makeTempDir("apart");
  const QString style = QStringLiteral(
      ".mlabel { margin-right: 4px; padding: 2px 3px; border: 1px solid #5373b4; background: #728dc1; color: white }"
      ".lineno { padding-right: 4px; margin-right: 9px; border-right: 2px solid #0f0; background: #e8e8e8 }"
      ".pill { padding: 0 6px; background: #eee }"
      ".tight { padding: 0; margin: 0 }");
  const struct {
    const char* name;
    const char* body;
    QStringList words;    // shown in this order, each a word of its own
    QStringList glued;    // one word, as the page shows it
  } cases[] = {
      {"badges",
       "<table><tr><td class=\"memname\">void <b>draw</b>()</td><td><span class=\"mlabel\">protected</span>"
       "<span class=\"mlabel\">virtual</span></td></tr></table>",
       {"draw()", "protected", "virtual"},
       {}},
      {"lines",
       "<div class=\"fragment\" style=\"font-family:monospace;white-space:pre-wrap\">"
       "<div class=\"line\"><span class=\"lineno\">   39</span>namespace alpha {</div>"
       "<div class=\"line\"><span class=\"lineno\">   40</span>int bravo;</div></div>",
       {"39", "namespace", "alpha", "40", "int", "bravo;"},
       {}},
      {"pills",
       "<p>Tags: <span class=\"pill\">charlie</span><span class=\"pill\">delta</span> and "
       "<span class=\"tight\">echo</span><span class=\"tight\">fox</span></p>",
       {"Tags:", "charlie", "delta", "and"},
       {"echofox"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString page = f.importAndExport(dir, c.name, QString::fromUtf8(c.body), style);
    ASSERT_FALSE(page.isEmpty()) << f.boxes->texts().join('\n').toStdString();
    const QStringList words = shownWords(f.out, page);
    qsizetype at = 0;
    for (const QString& w : c.words) {
      const qsizetype found = words.indexOf(w, at);
      EXPECT_GE(found, 0) << w.toStdString() << " in " << words.join(' ').toStdString();
      if (found >= 0) at = found + 1;
    }
    for (const QString& w : c.glued) EXPECT_TRUE(words.contains(w)) << w.toStdString() << " in " << words.join(' ').toStdString();
  }
}

// An SVG drawing shown at another size than its own is resampled for the
// export: the picture goes out as a PNG named ".png", and the exported page
// shows it, as it shows the drawing kept at its own size.
TEST(PageImportReadApart, ADrawingShownAtAnotherSizeIsStillAPicture) {
  ImportFixture f;
  const QString dir = makeTempDir("drawn");
  ASSERT_TRUE(writeFile(dir + "logo.svg",
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\">"
                        "<rect width=\"128\" height=\"128\" fill=\"#208040\"/></svg>"));
  const struct {
    const char* name;
    const char* body;
    const char* kind;  // of the exported picture file
  } cases[] = {
      {"smaller", "<p><img src=\"logo.svg\" width=\"116\" height=\"116\" alt=\"logo\"> Project</p>", "png"},
      {"styled", "<p><img src=\"logo.svg\" style=\"width:64px;height:64px\" alt=\"logo\"> Project</p>", "png"},
      {"own", "<p><img src=\"logo.svg\" alt=\"logo\"> Project</p>", "svg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString page = f.importAndExport(dir, c.name, QString::fromUtf8(c.body));
    ASSERT_FALSE(page.isEmpty()) << f.boxes->texts().join('\n').toStdString();
    const QString html = QString::fromUtf8(readFile(f.out + page));
    const QRegularExpressionMatch m = QRegularExpression("<img src=\"([^\"]+)\"").match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    const QString src = m.captured(1);
    const QByteArray bytes = readFile(f.out + src);
    EXPECT_EQ(QFileInfo(src).suffix().toStdString(), c.kind);
    if (QByteArray(c.kind) == "png") {
      EXPECT_EQ(PictureFormatFromData(bytes.left(16)), PictureFormat::Png);
    } else {
      EXPECT_TRUE(bytes.contains("<svg")) << bytes.left(100).toStdString();
    }
    const QString seen = chromiumCheck(f.out, page);
    if (!seen.isEmpty()) {
      EXPECT_EQ(seen.toStdString(), "loaded 1 broken 0 errors 0");
    }
  }
}
