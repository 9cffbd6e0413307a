// The page import's time, as the making of a page's objects sees it: the
// text of the page comes before its drawings, a large text is made into
// boxes one at a time while the time lasts, and what the time cut is told.
// The time left is the services' answer, so the cases do not depend on how
// fast or busy the machine is.

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <memory>

#include "model/ModelTestUtil.h"
#include "model/TextBoxServices.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"

using namespace tavolin;
using tavolin::test::makeTempDir;

namespace {

class TextBoxes : public TextBoxServices {
 public:
  void SetDefaultTextColor(TColor) override {}
  QString ConvertOldComponent(TXMLWebComponent*) override { return QString(); }
  bool ImportHtml(TXMLWebComponent* component, const QString& html, TColor,
                  const std::function<QString(int)>& = {}) override {
    made << html;
    component->SetHtmlCode(html);
    return true;
  }
  QStringList made;
};

// The time left is what the case gives it: the same for every call, or
// none once so many objects are made.
class TimedServices : public THtmlImportServices {
 public:
  qint64 left = kNoTimeLimit;
  int noneFrom = -1;  // objects made from which no time is left
  bool Download(const QString&, const QString&) override { return false; }
  qint64 TimeLeftMs(int objects, qint64) override { return noneFrom >= 0 && objects > noneFrom ? 0 : left; }
  QString OutOfTimeAhead() override { return QStringLiteral("the time would have been up"); }
  QString KeptForText() override { return QStringLiteral("the time was kept for the text"); }
  void LeftOut(const QString& what) override { leftOut << what; }
  QStringList leftOut;
};

class PageImportDeadline : public tavolin::test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    saved_ = {ImportFolder, TempFolder};
    const QString root = makeTempDir(QStringLiteral("deadline"));
    ImportFolder = root + QStringLiteral("Import/");
    TempFolder = root + QStringLiteral("tmp/");
    QDir().mkpath(ImportFolder);
    QDir().mkpath(TempFolder);
    site_.NewSite();
    page_ = site_.GetPage(0);
    SetTextBoxServices(&boxes_);
    SetTextNodeTagsForTest({"img", "svg", "script", "style"});
  }
  void TearDown() override {
    SetTextBoxServices(nullptr);
    SetTextNodeTagsForTest({});
    ImportFolder = saved_[0];
    TempFolder = saved_[1];
    ModelTest::TearDown();
  }
  int count(int kind) const {
    int n = 0;
    for (int i = 0; i < page_->GetComponentCount(); ++i) n += page_->GetComponent(i)->GetType() == kind;
    return n;
  }

  QStringList saved_;
  TXMLWebSite site_;
  TXMLWebPage* page_ = nullptr;
  TextBoxes boxes_;
};

THtmlElement* addElement(THtmlDocument& doc, THtmlElement* parent, const QString& tag, double top, double height) {
  auto e = std::make_unique<THtmlElement>();
  e->tag = tag;
  e->left = 8;
  e->top = top;
  e->width = 400;
  e->height = height;
  e->parent = parent;
  THtmlElement* raw = e.get();
  if (parent) parent->children.push_back(raw);
  doc.elements.push_back(std::move(e));
  return raw;
}

void setText(THtmlElement* e, const QString& text) {
  e->hasMarkup = true;
  e->innerText = text;
  e->outerHtml = QStringLiteral("<p>") + text + QStringLiteral("</p>");
}

// Two paragraphs around a drawing: the drawing is made while the time left
// holds more than the last paragraph needs, and is otherwise not begun and
// named; the paragraphs come in either way. With no time at all nothing more
// is made, and that is told too.
TEST_F(PageImportDeadline, TheTextComesBeforeADrawing) {
  const struct {
    const char* what;
    qint64 left;
    int pictures;
    bool lastWords;
    const char* told;  // a line of what was left out, or none
  } cases[] = {
      {"no limit", THtmlImportServices::kNoTimeLimit, 1, true, nullptr},
      {"a minute left", 60000, 1, true, nullptr},
      {"less than the last words need beside a drawing's strip", 300, 0, true,
       "an SVG drawing d1 at 8, 40 (not drawn: the time was kept for the text)"},
      {"no time left", 0, 0, false,
       "2 more text boxes, pictures and fields of the page's end, with 10 characters of text (not made: the time "
       "would have been up)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    site_.NewSite();
    page_ = site_.GetPage(0);
    boxes_.made.clear();
    THtmlDocument doc;
    doc.url = QStringLiteral("http://127.0.0.1:9/drawing.html");
    THtmlElement* body = addElement(doc, nullptr, QStringLiteral("body"), 0, 600);
    setText(addElement(doc, body, QStringLiteral("p"), 10, 20), QStringLiteral("First words"));
    THtmlElement* svg = addElement(doc, body, QStringLiteral("svg"), 40, 100);
    svg->attrs.insert(QStringLiteral("id"), QStringLiteral("d1"));
    svg->svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"100\"><rect "
                              "width=\"400\" height=\"100\" fill=\"#36c\"/></svg>");
    setText(addElement(doc, body, QStringLiteral("p"), 150, 20), QStringLiteral("Last words"));
    // The first paragraph is made in any case: the time runs out after it.
    TimedServices services;
    services.left = THtmlImportServices::kNoTimeLimit;
    services.noneFrom = c.left == 0 ? 0 : -1;
    if (c.left != 0) services.left = c.left;
    ASSERT_TRUE(page_->ImportHtml(doc, &services));
    EXPECT_EQ(count(ckImage), c.pictures);
    const QString made = boxes_.made.join(QLatin1Char('\n'));
    EXPECT_TRUE(made.contains("First words")) << made.toStdString();
    EXPECT_EQ(made.contains("Last words"), c.lastWords) << made.toStdString();
    if (c.told)
      EXPECT_TRUE(services.leftOut.contains(QString::fromUtf8(c.told))) << services.leftOut.join('\n').toStdString();
    else
      EXPECT_TRUE(services.leftOut.isEmpty()) << services.leftOut.join('\n').toStdString();
  }
}

// A text read from a page's source larger than a box is made into boxes of
// about kPlainTextPieceChars characters, one below the other, parted between
// words (at a line's end, or at a blank of a line longer than a box); once
// the time is up the boxes left are named with their characters, and those
// made hold the text's start in order.
TEST_F(PageImportDeadline, ALargeTextIsMadeIntoBoxesWhileTheTimeLasts) {
  // Lines of numbered words, and one line longer than two boxes.
  QString text;
  qsizetype words = 0;
  while (text.size() < qsizetype(1.5 * double(kPlainTextPieceChars))) {
    text += QStringLiteral("w%1 ").arg(words++);
    if (words % 9 == 0) text += '\n';
  }
  text += '\n';
  while (text.size() < qsizetype(4.2 * double(kPlainTextPieceChars))) text += QStringLiteral("w%1 ").arg(words++);
  text += QStringLiteral("\nThe last words");
  const struct {
    const char* what;
    int noneFrom;  // -1: no limit
    int boxes;     // 0: as many as the text needs, at least 4
  } cases[] = {{"no limit", -1, 0}, {"time for two boxes", 2, 2}, {"a small text, one box", -1, 1}};
  int allBoxes = 0;
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    site_.NewSite();
    page_ = site_.GetPage(0);
    boxes_.made.clear();
    const QString source = c.boxes == 1 ? QStringLiteral("w0 w1 w2\nw3") : text;
    THtmlDocument doc;
    PlainTextDocument(QStringLiteral("http://127.0.0.1:9/long.html"), {QStringLiteral("Long"), source}, doc);
    TimedServices services;
    services.noneFrom = c.noneFrom;
    ASSERT_TRUE(page_->ImportHtml(doc, &services));
    if (c.boxes == 0) {
      ASSERT_GE(count(ckText), 4);
      c.boxes = allBoxes = count(ckText);
    }
    ASSERT_EQ(count(ckText), c.boxes);
    ASSERT_EQ(boxes_.made.size(), c.boxes);
    // Every box holds whole words, and together they hold the text's start
    // in order; each stands below the one before.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QStringList kept;
    qsizetype chars = 0;
    int bottom = 0;
    for (int i = 0; i < c.boxes; ++i) {
      QString inside = boxes_.made[i];
      inside.replace(QStringLiteral("</p>"), QStringLiteral(" ")).remove(tags);
      const QStringList some = inside.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      static const QRegularExpression word(QStringLiteral("^(w\\d+|The|last|words)$"));
      for (const QString& w : some) ASSERT_TRUE(word.match(w).hasMatch()) << w.toStdString();
      kept += some;
      chars += inside.size();
      TXMLWebComponent* box = page_->GetComponent(i);
      EXPECT_GE(box->GetTop(), bottom);
      bottom = box->GetTop() + box->GetHeight();
      if (c.boxes > 1) {
        EXPECT_LE(inside.size(), 2 * kPlainTextPieceChars + 100);
      }
    }
    const QStringList all = source.split(QRegularExpression("[ \n]"), Qt::SkipEmptyParts);
    ASSERT_LE(kept.size(), all.size());
    EXPECT_EQ(kept, all.mid(0, kept.size()));
    if (c.noneFrom < 0) {
      EXPECT_EQ(kept.size(), all.size());
      EXPECT_TRUE(services.leftOut.isEmpty()) << services.leftOut.join('\n').toStdString();
    } else {
      // What was not made is named with its characters: with those kept,
      // all of the text (less the blanks and line ends the boxes part at).
      static const QRegularExpression told(
          "^(\\d+) more text boxes, pictures and fields of the page's end, with (\\d+) characters of text \\(not "
          "made: the time would have been up\\)$");
      ASSERT_EQ(services.leftOut.size(), 1) << services.leftOut.join('\n').toStdString();
      const auto m = told.match(services.leftOut.first());
      ASSERT_TRUE(m.hasMatch()) << services.leftOut.first().toStdString();
      EXPECT_EQ(m.captured(1).toInt(), allBoxes - c.boxes);
      const qsizetype cut = m.captured(2).toLongLong();
      qsizetype madeChars = 0;
      for (const QString& w : kept) madeChars += w.size();
      EXPECT_NEAR(double(cut + madeChars), double(source.size()), double(source.size()) / 6);
      EXPECT_LT(kept.size(), all.size());
    }
  }
}

}  // namespace
