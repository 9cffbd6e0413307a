// The design document mirror and its rendering in the browser.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <vector>

#include "editor/EditorTestUtil.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"

using namespace tavolin;

TEST(DesignDocument, ElementsKeepDocumentOrderAndLookUpByIdAndKey) {
  DesignDocument doc;
  DesignElement* a = doc.createElement("div", DesignElementKind::Content, "x", "SBCOMPONENT");
  DesignElement* b = doc.createElement("div", DesignElementKind::Outline, "CMP-x", "COMPARTNER");
  DesignElement* g = doc.createElement("span", DesignElementKind::Guide, "Guide", "");
  EXPECT_EQ(doc.getElementById("x"), nullptr);  // not inserted yet
  doc.insertAdjacent(a, "beforeEnd");
  doc.insertAdjacent(b, "beforeEnd");
  doc.insertAdjacent(g, "afterBegin");
  ASSERT_EQ(doc.children().size(), 3);
  EXPECT_EQ(doc.children()[0], g);
  EXPECT_EQ(doc.children()[2], b);
  EXPECT_EQ(doc.getElementById("CMP-x"), b);
  EXPECT_EQ(doc.elementByKey(a->key()), a);
  EXPECT_NE(a->key(), b->key());
  // An object named like another's outline does not change what a key finds.
  DesignElement* c = doc.createElement("div", DesignElementKind::Content, "CMP-x", "SBCOMPONENT");
  doc.insertAdjacent(c, "beforeEnd");
  EXPECT_EQ(doc.getElementById("CMP-x"), b);  // the first in document order
  EXPECT_EQ(doc.elementByKey(c->key()), c);
  doc.removeElement(b);
  EXPECT_EQ(doc.getElementById("CMP-x"), c);
  EXPECT_FALSE(b->inDocument());
}

TEST(DesignDocument, StyleValuesAreNormalisedAndEmptyRemoves) {
  DesignDocument doc;
  DesignElement* e = doc.createElement("div", DesignElementKind::Content, "a", "");
  e->setStyle("borderWidth", "2");
  e->setStyle("borderColor", "#DDA0DD");
  EXPECT_EQ(e->style("borderWidth"), "2px");
  EXPECT_EQ(e->style("borderColor"), "#DDA0DD");
  e->setStyle("borderColor", "");
  EXPECT_FALSE(e->styles().contains("borderColor"));
}

TEST(DesignDocument, OnlyChangesOfAttachedElementsAreQueued) {
  DesignDocument doc;
  doc.takePendingOperations();
  DesignElement* e = doc.createElement("div", DesignElementKind::Content, "a", "");
  e->setBounds(1, 2, 3, 4);
  e->setAttribute("leader", "a");
  EXPECT_FALSE(doc.hasPendingOperations());
  doc.insertAdjacent(e, "beforeEnd");
  QJsonArray ops = doc.takePendingOperations();
  ASSERT_EQ(ops.size(), 1);
  EXPECT_EQ(ops[0].toArray()[0].toString(), "add");
  e->setBounds(1, 2, 3, 4);  // no change, nothing queued
  EXPECT_FALSE(doc.hasPendingOperations());
  e->setPosLeft(7);
  e->setAttribute("selstate", "true");
  ops = doc.takePendingOperations();
  ASSERT_EQ(ops.size(), 2);
  EXPECT_EQ(ops[0].toArray()[0].toString(), "pos");
  EXPECT_EQ(ops[1].toArray()[0].toString(), "attr");
}

TEST(DesignDocument, LookUpsFollowIdChangesMovesAndRemovals) {
  DesignDocument doc;
  std::vector<DesignElement*> els;
  for (int i = 0; i < 50; ++i) {
    els.push_back(doc.createElement("div", DesignElementKind::Content, QString("o%1").arg(i), ""));
    doc.insertAdjacent(els.back(), "beforeEnd");
  }
  EXPECT_EQ(doc.getElementById("o17"), els[17]);
  els[17]->setId("renamed");
  EXPECT_EQ(doc.getElementById("o17"), nullptr);
  EXPECT_EQ(doc.getElementById("renamed"), els[17]);
  // Two elements with one id: the earlier in document order, also after the
  // later one is moved to the front.
  els[40]->setId("o3");
  EXPECT_EQ(doc.getElementById("o3"), els[3]);
  doc.insertAdjacent(els[40], "afterBegin");
  EXPECT_EQ(doc.getElementById("o3"), els[40]);
  EXPECT_EQ(doc.children().front(), els[40]);
  doc.removeElement(els[40]);
  EXPECT_EQ(doc.getElementById("o3"), els[3]);
  // A detached element keeps its key but is found by id no more.
  EXPECT_EQ(doc.elementByKey(els[40]->key()), els[40]);
  els[40]->setId("gone");
  EXPECT_EQ(doc.getElementById("gone"), nullptr);
  EXPECT_EQ(doc.children().size(), 49);
  doc.resetBody();
  EXPECT_EQ(doc.getElementById("o5"), nullptr);
  EXPECT_TRUE(doc.children().isEmpty());
  EXPECT_EQ(doc.elementByKey("k1"), nullptr);
}

TEST(DesignDocument, AMovedElementCostsOnePositionOperationPerBatch) {
  DesignDocument doc;
  DesignElement* a = doc.createElement("div", DesignElementKind::Content, "a", "");
  DesignElement* b = doc.createElement("div", DesignElementKind::Outline, "b", "");
  doc.insertAdjacent(a, "beforeEnd");
  doc.insertAdjacent(b, "beforeEnd");
  doc.takePendingOperations();
  a->setPosLeft(10);
  b->setPosLeft(11);
  a->setPosTop(20);
  a->setStyle("zIndex", "4");
  a->setBounds(12, 22, 30, 40);
  QJsonArray ops = doc.takePendingOperations();
  ASSERT_EQ(ops.size(), 3);
  EXPECT_EQ(ops[0].toArray(), (QJsonArray{"pos", a->key(), 12, 22, 30, 40}));
  EXPECT_EQ(ops[1].toArray()[0].toString(), "pos");
  EXPECT_EQ(ops[1].toArray()[1].toString(), b->key());
  EXPECT_EQ(ops[2].toArray()[0].toString(), "style");
  // Taken out and put back in the same batch: the later position goes with
  // the new element instead of being merged into the one before it.
  a->setPosLeft(1);
  doc.removeElement(a);
  doc.insertAdjacent(a, "beforeEnd");
  a->setPosLeft(2);
  ops = doc.takePendingOperations();
  ASSERT_EQ(ops.size(), 3);
  EXPECT_EQ(ops[0].toArray()[0].toString(), "pos");
  EXPECT_EQ(ops[1].toArray()[0].toString(), "remove");
  EXPECT_EQ(ops[2].toArray()[0].toString(), "add");
  EXPECT_EQ(ops[2].toArray()[9].toArray(), (QJsonArray{2, 22, 30, 40}));
  // A new batch starts afresh.
  a->setPosLeft(3);
  EXPECT_EQ(doc.takePendingOperations().size(), 1);
}

// An element added in a batch goes to the page as one add built when the
// batch is taken: what changes before then travels inside it. A reset drops
// the adds of the elements it frees.
TEST(DesignDocument, AnAddCarriesTheChangesMadeInItsBatch) {
  DesignDocument doc;
  doc.takePendingOperations();
  DesignElement* e = doc.createElement("div", DesignElementKind::Outline, "CMP-a", "COMPARTNER");
  e->setBounds(1, 2, 3, 4);
  doc.insertAdjacent(e, "beforeEnd");
  e->setStyle("borderWidth", "2");
  e->setAttribute("selstate", "true");
  e->setAttribute("gone", "x");
  e->removeAttribute("gone");
  e->setInnerHTML("<b>x</b>");
  e->setId("CMP-b");
  e->setBounds(5, 6, 7, 8);
  QJsonArray ops = doc.takePendingOperations();
  ASSERT_EQ(ops.size(), 1);
  const QJsonArray add = ops[0].toArray();
  EXPECT_EQ(add[0].toString(), "add");
  EXPECT_EQ(add[4].toString(), "CMP-b");
  EXPECT_EQ(add[6].toObject().value("borderWidth").toString(), "2px");
  EXPECT_EQ(add[7].toObject().value("selstate").toString(), "true");
  EXPECT_FALSE(add[7].toObject().contains("gone"));
  EXPECT_EQ(add[8].toString(), "<b>x</b>");
  EXPECT_EQ(add[9].toArray(), (QJsonArray{5, 6, 7, 8}));
  // In the next batch each change is its own operation again.
  e->setStyle("borderWidth", "0");
  e->removeAttribute("selstate");
  ops = doc.takePendingOperations();
  ASSERT_EQ(ops.size(), 2);
  EXPECT_EQ(ops[0].toArray(), (QJsonArray{"style", e->key(), "borderWidth", "0px"}));
  EXPECT_EQ(ops[1].toArray(), (QJsonArray{"attr", e->key(), "selstate", QJsonValue()}));

  for (DesignElement* n : {doc.createElement("div", DesignElementKind::Content, "n1", ""),
                           doc.createElement("div", DesignElementKind::Content, "n2", "")})
    doc.insertAdjacent(n, "beforeEnd");
  doc.setStyleSheet(0, "a{}");
  doc.resetBody();
  ops = doc.takePendingOperations();
  ASSERT_EQ(ops.size(), 2);
  EXPECT_EQ(ops[0].toArray()[0].toString(), "sheet");
  EXPECT_EQ(ops[1].toArray()[0].toString(), "reset");
}

TEST(DesignDocument, StyleSheetsAtMostThirtyAndLeftoversEmptied) {
  struct Case {
    int styles;
    int emptyAmong;
    int expectWritten;
  };
  const Case cases[] = {{0, 0, 0}, {3, 1, 2}, {30, 0, 30}, {31, 0, 30}, {33, 2, 30}};
  for (const Case& c : cases) {
    DesignDocument doc;
    QStringList css;
    for (int i = 0; i < c.styles; ++i)
      css << (i < c.emptyAmong ? QString() : QStringLiteral("a.s%1{color:red}").arg(i));
    EXPECT_EQ(doc.applyStyleSheets(css), c.expectWritten) << c.styles;
    EXPECT_EQ(doc.styleSheetCount(), c.expectWritten);
    if (c.expectWritten > 0) {
      EXPECT_EQ(doc.styleSheet(0), css[c.emptyAmong]);
    }
    // Every style is in a sheet: past thirty, the last sheet holds the rest.
    QString all;
    for (int i = 0; i < doc.styleSheetCount(); ++i) all += doc.styleSheet(i) + "\n";
    for (const QString& style : css)
      if (!style.isEmpty()) EXPECT_TRUE(all.contains(style)) << style.toStdString();
  }
  // Fewer styles later: the sheets stay but the extra ones are emptied;
  // the same styles again land in the same sheets.
  DesignDocument doc;
  doc.applyStyleSheets({"a.x{}", "a.y{}", "a.z{}"});
  doc.applyStyleSheets({"a.x{}"});
  EXPECT_EQ(doc.styleSheetCount(), 3);
  EXPECT_EQ(doc.styleSheet(0), "a.x{}");
  EXPECT_EQ(doc.styleSheet(1), "");
  EXPECT_EQ(doc.styleSheet(2), "");
}

TEST(DesignView, RendersTheMirrorRefusesNavigationAndReportsSize) {
  DesignView view;
  view.resize(640, 480);
  view.show();
  ASSERT_TRUE(test::waitFor([&] { return view.isReady(); }));
  DesignDocument* doc = view.document();
  DesignElement* e = doc->createElement("div", DesignElementKind::Content, "t1", "SBCOMPONENT");
  e->setBounds(10, 20, 100, 50);
  e->setStyle("position", "absolute");
  e->setZIndex(3);
  e->setInnerHTML("<a href=\"http://example.com/\" id=lnk>hello</a>");
  doc->insertAdjacent(e, "beforeEnd");
  doc->setGrid(true, 20, "#C0C0C0");
  ASSERT_TRUE(test::waitForView(&view));
  const QVariant r = test::evalInView(&view,
      "(function(){const e=document.getElementById('t1');"
      "return [e.style.left,e.style.top,e.style.width,e.style.zIndex,e.textContent,"
      "document.body.children.length];})()");
  const QVariantList l = r.toList();
  ASSERT_EQ(l.size(), 6);
  EXPECT_EQ(l[0].toString(), "10px");
  EXPECT_EQ(l[1].toString(), "20px");
  EXPECT_EQ(l[2].toString(), "100px");
  EXPECT_EQ(l[3].toString(), "3");
  EXPECT_EQ(l[4].toString(), "hello");
  EXPECT_EQ(l[5].toInt(), 1);  // the grid is not a body child
  // The browser pushed its client size.
  ASSERT_TRUE(test::waitFor([&] { return doc->clientWidth() > 0; }));
  // A click on a link inside the document must not leave it.
  const int refusedBefore = view.refusedNavigations();
  test::evalInView(&view, "document.getElementById('lnk').click(); 1");
  ASSERT_TRUE(test::waitFor([&] { return view.refusedNavigations() > refusedBefore; }, test::kEventWaitMs));
  EXPECT_EQ(test::evalInView(&view, "document.getElementById('t1') ? 1 : 0").toInt(), 1);
  // Put back at the front and changed in the same batch, and again in the
  // next: the page holds the element once, in its last state.
  doc->insertAdjacent(e, "afterBegin");
  e->setStyle("borderWidth", "3");
  ASSERT_TRUE(test::waitForView(&view));
  doc->insertAdjacent(e, "beforeEnd");
  ASSERT_TRUE(test::waitForView(&view));
  EXPECT_EQ(test::evalInView(&view,
      "document.querySelectorAll('#t1').length + ':' + document.getElementById('t1').style.borderWidth")
                .toString(),
            "1:3px");
  // The grid grows with content placed past the view's edge.
  e->setBounds(1500, 1200, 100, 50);
  ASSERT_TRUE(test::waitForView(&view));
  ASSERT_TRUE(test::waitFor([&] {
    const QVariantList g = test::evalInView(&view,
        "(function(){const d=document.documentElement;let g=null;"
        "for (const c of d.children) if (c.tagName==='DIV') g=c;"
        "return g ? [parseInt(g.style.width), parseInt(g.style.height)] : [0,0];})()").toList();
    return g.size() == 2 && g[0].toInt() >= 1599 && g[1].toInt() >= 1249;
  }, test::kEventWaitMs));
}
