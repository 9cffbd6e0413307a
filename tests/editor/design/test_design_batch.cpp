// New elements at the end of the design view's body travel as one piece of
// HTML that the page parses at once. Whatever an element's content leaves
// open or tries to break stays inside that element, and values that could
// add declarations or attributes of their own are set one by one.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>

#include "editor/EditorTestUtil.h"
#include "editor/design/DesignContent.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"

using namespace tavolin;

namespace {

DesignElement* addObject(DesignDocument* doc, const QString& id, const QString& html, int top) {
  DesignElement* e = doc->createElement("DIV", DesignElementKind::Content, id, "SBCOMPONENT");
  e->setBounds(10, top, 300, 40);
  e->setStyle("position", "absolute");
  e->setStyle("overflow", "hidden");
  e->setStyle("zIndex", QString::number(top));
  e->setInnerHTML(html);
  doc->insertAdjacent(e, "beforeEnd");
  return e;
}

TEST(DesignBatch, ARunOfNewElementsIsOneOperationWithItsPieces) {
  DesignDocument doc;
  doc.takePendingOperations();
  DesignElement* a = addObject(&doc, "a", "<b>x</b>", 0);
  DesignElement* b = addObject(&doc, "b", "", 50);
  // Shared styles come from the document's own sheet; a value that could end
  // its declaration is set on its own.
  b->setStyle("backgroundColor", "red;background-image:url(x.png)");
  b->setAttribute("leader", "b\"<");
  DesignElement* c = addObject(&doc, "c", "<template>t</template>", 100);  // alone
  DesignElement* d = addObject(&doc, "d", "y", 150);
  DesignElement* first = doc.createElement("SPAN", DesignElementKind::Guide, "Guide", "");
  doc.insertAdjacent(first, "afterBegin");
  const QJsonArray ops = doc.takePendingOperations();
  ASSERT_EQ(ops.size(), 4);
  const QJsonArray run = ops[0].toArray();
  EXPECT_EQ(run[0].toString(), "adds");
  EXPECT_EQ(run[1].toArray(), (QJsonArray{a->key(), b->key()}));
  const QString html = run[2].toString();
  const QJsonArray lengths = run[3].toArray();
  ASSERT_EQ(lengths.size(), 2);
  EXPECT_EQ(lengths[0].toInt() + lengths[1].toInt(), html.size());
  const QString first_ = html.left(lengths[0].toInt());
  // Content that leaves nothing open is parsed in place.
  EXPECT_EQ(first_,
            "<DIV id=\"a\" class=\"SBCOMPONENT\" style=\"left:10px;top:0px;width:300px;height:40px;"
            "z-index:0\"><b>x</b></DIV>");
  EXPECT_TRUE(html.mid(lengths[0].toInt()).contains(" leader=\"b&quot;&lt;\""));
  EXPECT_FALSE(html.contains("background"));
  EXPECT_EQ(run[4].toArray(), (QJsonArray{QJsonArray{1, "s", "backgroundColor", "red;background-image:url(x.png)"}}));
  // The element that mentions a template goes on its own, and so does the
  // single element after it; the one at the front as well.
  EXPECT_EQ(ops[1].toArray()[0].toString(), "add");
  EXPECT_EQ(ops[1].toArray()[1].toString(), c->key());
  EXPECT_EQ(ops[2].toArray()[1].toString(), d->key());
  EXPECT_EQ(ops[3].toArray()[2].toString(), "afterBegin");
}

// Contents of every object as the page shows them: id, text, whether the
// text is bold, and the body's children in order.
const char kShown[] = R"JS(
JSON.stringify({
  order: Array.from(document.body.children).map(e => e.id || e.tagName),
  objects: Array.from(document.querySelectorAll('body > div')).map(e => ({
    id: e.id, text: e.textContent, bold: e.querySelector('b') !== null,
    bg: e.style.backgroundColor, image: e.style.backgroundImage, leader: e.getAttribute('leader'),
    position: getComputedStyle(e).position}))
}))JS";

TEST(DesignBatch, ContentThatLeavesThingsOpenStaysInItsOwnElement) {
  struct Case {
    const char* name;
    const char* html;
  };
  // Each case puts its content into the second of four objects.
  const Case cases[] = {
      {"unclosed bold", "<b>bold"},
      {"closes its element", "</div></div><p id=\"stray\">x"},
      {"unclosed text area", "<textarea>open"},
      {"unclosed comment", "<!-- open"},
      {"ends the template", "</template></DIV><DIV id=\"fake\">"},
      {"plain", "<i>fine</i>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DesignView view;
    view.resize(600, 400);
    ASSERT_TRUE(test::waitForView(&view));
    DesignDocument* doc = view.document();
    for (int i = 0; i < 4; ++i) {
      DesignElement* e = addObject(doc, QString("o%1").arg(i), i == 1 ? QString::fromUtf8(k.html)
                                                                      : QString("text %1").arg(i), 50 * i);
      if (i == 2) {
        e->setStyle("backgroundColor", "red;background-image:url(x.png)");
        e->setAttribute("leader", "o2\" onclick=\"x");
      }
    }
    ASSERT_TRUE(test::waitForView(&view));
    const QJsonObject shown =
        QJsonDocument::fromJson(test::evalInView(&view, kShown).toString().toUtf8()).object();
    EXPECT_EQ(shown["order"].toArray(), (QJsonArray{"o0", "o1", "o2", "o3"}));
    const QJsonArray objects = shown["objects"].toArray();
    ASSERT_EQ(objects.size(), 4);
    for (int i : {0, 2, 3}) {
      const QJsonObject o = objects[i].toObject();
      EXPECT_EQ(o["text"].toString(), QString("text %1").arg(i));
      EXPECT_FALSE(o["bold"].toBool()) << i;
      EXPECT_EQ(o["position"].toString(), "absolute");
    }
    // The value that tried to add a declaration was refused as a whole.
    EXPECT_EQ(objects[2].toObject()["image"].toString(), "");
    EXPECT_EQ(objects[2].toObject()["leader"].toString(), "o2\" onclick=\"x");
    // The view can still address each element.
    doc->getElementById("o3")->setInnerHTML("changed");
    ASSERT_TRUE(test::waitForView(&view));
    EXPECT_EQ(test::evalInView(&view, "document.getElementById('o3').textContent").toString(), "changed");
  }
}

// Which contents are parsed in place and which go into a template of their
// own: only properly nested plain tags of text and tables, with attributes
// the tokenizer ends where they seem to end, stay in place.
TEST(DesignBatch, OnlyContentThatLeavesNothingOpenIsParsedInPlace) {
  struct Case {
    const char* html;
    bool inPlace;
  };
  const Case cases[] = {
      {"plain text &amp; more", true},
      {"<p align=center>Text <img src=\"file:///a b.png\"><br/></p>", true},
      {"<table border=0 width=100%><tr><TD valign='top'>x</TD></tr></table>", true},
      {"<p><b><div>x</div></b></p>", true},
      {"<span title=\"a > b\">x</span >", true},
      {"<b>bold", false},                         // left open
      {"<b><i>x</b></i>", false},                 // crossed
      {"</div><p>x", false},                      // closes its holder
      {"<br></br>", false},                       // an end tag the parser reads as a start tag
      {"<p/>x", false},                           // "/>" does not close a paragraph
      {"<!-- note -->", false},                   // comments may run on
      {"<textarea>x</textarea>", false},          // raw text
      {"<form><input></form>", false},            // forms reach past their element
      {"<select><option>x</select>", false},
      {"<svg><p>x</p></svg>", false},
      {"a < b", false},
      {"<p title=\"open>x</p>", false},           // the value never ends
      {"<p title=a\"b>x</p>", false},
      {"<p title=\"a\"b>x</p>", false},
      {"<a href=x><a href=y>z</a></a>", true},
      {"<body bgcolor=red>", false},              // would reach the page's own body
      {"<base href=\"http://example.org/\">", false},
      // A new list item closes the one before with the division inside it,
      // so the division's end tag closes the holder.
      {"<ul><li><div><li>x</li></div>y</li></ul>", false},
      {"<dl><dd><div><dt>x</dt></div>y</dd></dl>", false},
      // A block closes the paragraph with the span inside it: the span's end
      // tag would close a span holding it.
      {"<p><span><div>x</div></span>y</p>", false},
      {"<h3><span><h1><h2>x</h2></h1></span></h3>", false},
      // A block inside a link that a second link closes: the parser moves
      // elements about.
      {"<a href=x><div><a href=y>z</a></div></a>", false},
      // A fourth identical formatting element whose attributes are written
      // differently: whether the parser drops the first is not known here.
      {"<b x=1><b x=\"1\"><b x=1><b x=1>y</b></b></b></b>", false},
      {"<b x=1><b x=1><b x=1><b x=1>y</b></b></b></b>", true},
      {"<table><tr><td>x</td></tr>&#32;</table>", false},  // a reference decides where text goes
      {"<table><tr><td>x</td></tr> </table>", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.html);
    DesignDocument doc;
    doc.takePendingOperations();
    addObject(&doc, "a", QString::fromUtf8(k.html), 0);
    addObject(&doc, "b", "y", 50);
    const QJsonArray ops = doc.takePendingOperations();
    ASSERT_EQ(ops.size(), 1);
    const QString html = ops[0].toArray()[2].toString();
    EXPECT_EQ(html.contains("<template>"), !k.inPlace);
    EXPECT_TRUE(html.contains(QString::fromUtf8(k.html)));
  }
}

// Characters the page would read as something else than what was sent.
TEST(DesignBatch, NulAndHalvesOfSurrogatePairsAreNotParsedInPlace) {
  const QChar high(0xD83D), low(0xDE00);
  EXPECT_TRUE(containedHtml(QString("<b>") + high + low + "</b>"));
  EXPECT_FALSE(containedHtml(QString("<b>") + high + "</b>"));
  EXPECT_FALSE(containedHtml(QString("<b>") + low + high + "</b>"));
  EXPECT_FALSE(containedHtml(QString("x") + high));
  EXPECT_FALSE(containedHtml(QString("<b title=\"") + low + "\">x</b>"));
  EXPECT_FALSE(containedHtml(QString("a") + QChar(0) + "b"));
}

// What the check refuses does reach the neighbours when parsed in place: the
// page's own parser, given holder and neighbour as one piece, closes the
// holder early, so text or the neighbour ends up outside it.
TEST(DesignBatch, RefusedContentWouldCloseItsHolderInThePage) {
  struct Case {
    const char* holder;
    const char* html;
  };
  const Case cases[] = {
      {"div", "<ul><li><div><li>x</li></div>y</li></ul>"},
      {"div", "<dl><dd><div><dt>x</dt></div>y</dd></dl>"},
      {"span", "<p><span><div>x</div></span>y</p>"},
      {"span", "<h3><span><h1><h2>x</h2></h1></span></h3>y"},
  };
  DesignView view;
  view.resize(600, 400);
  ASSERT_TRUE(test::waitForView(&view));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.html);
    EXPECT_FALSE(containedHtml(QString::fromUtf8(k.html)));
    const QString script = QString(R"JS(
      (() => {
        const c = document.createElement('section');
        c.insertAdjacentHTML('beforeend', '<%1 id="h">' + %2 + '</%1><div id="n">next</div>');
        const out = Array.from(c.childNodes).map(n => n.nodeType === 1 ? n.id || n.tagName : '#text');
        return JSON.stringify(out);
      })())JS")
                               .arg(QString::fromUtf8(k.holder),
                                    QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromUtf8(k.html)})
                                                          .toJson(QJsonDocument::Compact))
                                        .mid(1)
                                        .chopped(1));
    const QJsonArray shown =
        QJsonDocument::fromJson(test::evalInView(&view, script).toString().toUtf8()).array();
    EXPECT_NE(shown, (QJsonArray{"h", "n"}));
    EXPECT_GT(shown.size(), 2);
  }
}

// Contents parsed in place give each element exactly what parsing it on its
// own gives, and nothing reaches the next element, however the parser
// closes, reopens or carries elements inside.
TEST(DesignBatch, ContentParsedInPlaceEqualsContentParsedAlone) {
  const char* const contents[] = {
      "<p><b><div>x</div>y</b>z</p>",
      "<b><p><b>x</b></p></b>",
      "<table><table><tr><td>x</td></tr></table><b>y</b></table>",
      "<table><div><td>x</td></div></table>",
      "<table><tr><td><tr><td>x</td></tr></td></tr></table>",
      "<h1><h2>x</h2></h1>",
      "<a href=x><a href=y>z</a></a>",
      "<ul><li><b><li>y</li></b></li></ul>",
      "<dl><dt><i><dd>x</dd></i></dt></dl>",
      "<p><table><tr><td><p>x</p></td></tr></table></p>",
      "<font color=red><center><font size=2>x</font></center></font>",
      "<b><b><b><b>x</b></b></b></b>",
      "<pre>\nx</pre>",
  };
  DesignView view;
  view.resize(600, 400);
  ASSERT_TRUE(test::waitForView(&view));
  DesignDocument* doc = view.document();
  int n = 0;
  for (const char* c : contents) {
    addObject(doc, QString("o%1").arg(n), QString::fromUtf8(c), 50 * n);
    ++n;
    addObject(doc, QString("o%1").arg(n), "next", 50 * n);
    ++n;
  }
  const QJsonArray ops = doc->takePendingOperations();
  ASSERT_EQ(ops.size(), 1);
  EXPECT_FALSE(ops[0].toArray()[2].toString().contains("<template>"));
  doc->requeueAll();
  ASSERT_TRUE(test::waitForView(&view));
  QJsonArray sent;
  for (const char* c : contents) sent.append(QString::fromUtf8(c));
  const QString script = QString(R"JS(
    (() => {
      const sent = %1;
      const kids = Array.from(document.body.children);
      const out = [];
      sent.forEach((html, i) => {
        const d = document.createElement('div');
        d.innerHTML = html;
        const alone = d.innerHTML;
        const e = kids[2 * i], next = kids[2 * i + 1];
        out.push([e.id, e.innerHTML === alone ? 'same' : e.innerHTML + ' / ' + alone,
                  next.id, next.innerHTML]);
      });
      return JSON.stringify([kids.length, out]);
    })())JS")
                             .arg(QString::fromUtf8(QJsonDocument(sent).toJson(QJsonDocument::Compact)));
  const QJsonArray shown =
      QJsonDocument::fromJson(test::evalInView(&view, script).toString().toUtf8()).array();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0].toInt(), n);
  const QJsonArray objects = shown[1].toArray();
  ASSERT_EQ(objects.size(), int(std::size(contents)));
  for (int i = 0; i < objects.size(); ++i) {
    const QJsonArray o = objects[i].toArray();
    SCOPED_TRACE(contents[i]);
    EXPECT_EQ(o[0].toString(), QString("o%1").arg(2 * i));
    EXPECT_EQ(o[1].toString(), "same");
    EXPECT_EQ(o[2].toString(), QString("o%1").arg(2 * i + 1));
    EXPECT_EQ(o[3].toString(), "next");
  }
}

// On a big page the contents of objects far from the view wait in the page:
// only content that leaves nothing open and acts on nothing outside its
// object (no style sheets, no form fields) is held back, never an outline's,
// and only when the view's size is known.
TEST(DesignBatch, OnABigPageContentsFarFromTheViewAreHeldBack) {
  struct Case {
    const char* name;
    int objects;
    QRect view;  // scroll position and client size
    QList<int> held;
  };
  // The view shows y 1000-1400: objects whose box reaches into y 600-1800
  // and x -600-1200 are near. Objects stand 20 px apart, 40 px high.
  // Object 60 is in sight from top to bottom but far to the right; 200 and
  // 201 hold content that acts on the whole page.
  const QList<int> far = [] {
    QList<int> v;
    for (int i = 0; i < 220; ++i)
      if ((!(20 * i + 40 > 600 && 20 * i < 1800) || i == 60) && i != 200 && i != 201) v << i;
    return v;
  }();
  const Case cases[] = {
      {"big page", 220, QRect(0, 1000, 600, 400), far},
      {"view size not known yet", 220, QRect(0, 1000, 0, 0), {}},
      {"small page", DesignDocument::HoldBackFrom - 2, QRect(0, 1000, 600, 400), {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DesignDocument doc;
    doc.setViewState(k.view.x(), k.view.y(), k.view.width(), k.view.height());
    doc.takePendingOperations();
    QStringList contents;
    for (int i = 0; i < k.objects; ++i) {
      QString html = QString("<b>o%1</b>").arg(i);
      if (i == 200) html = "<style>b{color:red}</style>";  // reaches the whole page
      if (i == 201) html = "<form><input name=a></form>";
      DesignElement* e = addObject(&doc, QString("o%1").arg(i), html, 20 * i);
      if (i == 60) e->setPosLeft(5000);
      contents << html;
    }
    if (k.objects > 201) {
      // An outline far away keeps its content in place.
      DesignElement* outline = doc.createElement("DIV", DesignElementKind::Outline, "CMP-o0", "COMPARTNER");
      outline->setBounds(10, 4000, 300, 40);
      outline->setInnerHTML("<b>x</b>");
      doc.insertAdjacent(outline, "beforeEnd");
    }
    const QJsonArray ops = doc.takePendingOperations();
    ASSERT_EQ(ops.size(), 1);
    const QJsonArray run = ops[0].toArray();
    ASSERT_EQ(run[0].toString(), "adds");
    const QString html = run[2].toString();
    QList<int> held;
    for (const QJsonValue& v : run.size() > 5 ? run[5].toArray() : QJsonArray()) {
      const QJsonArray h = v.toArray();
      const int i = h[0].toInt();
      held << i;
      EXPECT_EQ(h[1].toString(), contents[i]);
      EXPECT_EQ(h[2].toInt(), i == 60 ? 5000 : 10);
      EXPECT_EQ(h[3].toInt(), 20 * i);
      EXPECT_EQ(h[4].toInt(), 300);
      EXPECT_EQ(h[5].toInt(), 40);
    }
    EXPECT_EQ(held, k.held);
    for (int i = 0; i < k.objects; ++i) {
      const QString tag = QString("<b>o%1</b>").arg(i);
      if (i != 200 && i != 201) {
        EXPECT_EQ(html.contains(tag), !k.held.contains(i)) << i;
      }
    }
    if (k.objects > 201) {
      EXPECT_TRUE(html.contains("<style>b{color:red}</style>"));
      EXPECT_TRUE(html.contains("<form><input name=a></form>"));
      EXPECT_TRUE(html.contains("<b>x</b>"));
    }
  }
}

// What the page holds back comes in when it matters: scrolled near, moved
// near, changed, or asked for before printing; each content then equals what
// parsing it on its own gives.
TEST(DesignBatch, HeldBackContentComesWhenItsObjectComesNearOrChanges) {
  DesignView view;
  view.resize(600, 400);
  view.show();
  ASSERT_TRUE(test::waitForView(&view));
  DesignDocument* doc = view.document();
  ASSERT_TRUE(test::waitFor([doc] { return doc->clientHeight() > 0; }));
  const int clientH = doc->clientHeight();
  const int n = 250;
  QList<DesignElement*> objects;
  for (int i = 0; i < n; ++i) {
    QString html = QString("<b>o%1</b> <p align=center>text</p>").arg(i);
    if (i == n - 1) html = "<textarea>kept</textarea>";  // never held back
    objects << addObject(doc, QString("o%1").arg(i), html, 40 * i);
  }
  ASSERT_TRUE(test::waitForView(&view));
  // id -> content as the page has it, and as parsing the mirror's gives.
  const auto shown = [&view] {
    const QJsonArray a = QJsonDocument::fromJson(
        test::evalInView(&view, R"JS(JSON.stringify(Array.from(document.querySelectorAll('body > div'))
            .map(e => [e.id, e.innerHTML])))JS").toString().toUtf8()).array();
    QHash<QString, QString> out;
    for (const QJsonValue& v : a) out.insert(v.toArray()[0].toString(), v.toArray()[1].toString());
    return out;
  };
  const auto parsed = [&view](const QString& html) {
    QJsonArray arg{html};
    return test::evalInView(&view, QString("(() => { const d = document.createElement('div');"
                                          "d.innerHTML = %1[0]; return d.innerHTML; })()")
                                      .arg(QString::fromUtf8(QJsonDocument(arg).toJson(QJsonDocument::Compact))))
        .toString();
  };
  const QString sample = parsed("<b>o1</b> <p align=center>text</p>");
  ASSERT_FALSE(sample.isEmpty());
  const auto contentOf = [&](int i) { return parsed(objects[i]->innerHTML()); };

  QHash<QString, QString> page = shown();
  ASSERT_EQ(page.size(), n);
  for (int i = 0; i < n; ++i) {
    const int top = 40 * i;
    if (top < clientH) {
      EXPECT_EQ(page.value(QString("o%1").arg(i)), contentOf(i)) << "in sight: " << i;
    } else if (top >= 3 * clientH && i != n - 1) {
      EXPECT_EQ(page.value(QString("o%1").arg(i)), "") << "far: " << i;
    }
  }
  EXPECT_EQ(page.value(QString("o%1").arg(n - 1)), contentOf(n - 1));

  // Scrolled down: what comes into sight has its content.
  test::evalInView(&view, "window.scrollTo(0, 4000)");
  ASSERT_TRUE(test::waitFor([doc] { return doc->scrollTop() == 4000; }));
  page = shown();
  for (int i = 4000 / 40; i < (4000 + clientH) / 40; ++i)
    EXPECT_EQ(page.value(QString("o%1").arg(i)), contentOf(i)) << "scrolled to: " << i;

  // Far objects that change: new content, moved into sight, a style that
  // may move its box; selecting (pointer, border, stacking) leaves it waiting.
  const int far1 = 200, far2 = 210, far3 = 220, far4 = 230;
  for (int i : {far1, far2, far3, far4}) ASSERT_EQ(page.value(QString("o%1").arg(i)), "") << i;
  objects[far1]->setInnerHTML("<i>new</i>");
  objects[far2]->setBounds(10, 4100, 300, 40);
  objects[far3]->setStyle("marginTop", "-4000px");
  objects[far4]->setStyle("cursor", "move");
  objects[far4]->setStyle("borderWidth", "2");
  objects[far4]->setZIndex(7);
  ASSERT_TRUE(test::waitForView(&view));
  page = shown();
  EXPECT_EQ(page.value(QString("o%1").arg(far1)), "<i>new</i>");
  EXPECT_EQ(page.value(QString("o%1").arg(far2)), contentOf(far2));
  EXPECT_EQ(page.value(QString("o%1").arg(far3)), contentOf(far3));
  EXPECT_EQ(page.value(QString("o%1").arg(far4)), "");
  EXPECT_EQ(test::evalInView(&view, "getComputedStyle(document.getElementById('o230')).cursor").toString(),
            "move");

  // Before printing every content goes in.
  doc->showAllContent();
  ASSERT_TRUE(test::waitForView(&view));
  page = shown();
  for (int i = 0; i < n; ++i) EXPECT_EQ(page.value(QString("o%1").arg(i)), contentOf(i)) << i;
}

}  // namespace
