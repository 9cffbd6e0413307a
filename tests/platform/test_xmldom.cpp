#include "platform/XmlDom.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>

#include <vector>

using namespace tavolin;

namespace {

XmlDocument parse(const char* xml) {
  XmlDocument doc;
  XmlParseError err;
  EXPECT_TRUE(doc.loadXml(QByteArray(xml), &err)) << err.toString().toStdString();
  return doc;
}

XmlDocument reparse(const XmlDocument& doc) {
  XmlDocument again;
  XmlParseError err;
  EXPECT_TRUE(again.loadXml(doc.toXml(), &err)) << err.toString().toStdString();
  return again;
}

}  // namespace

TEST(XmlDom, EmptyDocumentAndNullElement) {
  XmlDocument doc;
  EXPECT_FALSE(doc.isNull());
  EXPECT_TRUE(doc.documentElement().isNull());
  XmlElement none;
  EXPECT_EQ(none.attribute("x"), QString());
  EXPECT_EQ(GetXmlAttr(none, "x"), QString());
  SetXmlAttr(none, "x", "1");  // no effect, no crash
  EXPECT_FALSE(none.hasAttribute("x"));
  EXPECT_TRUE(none.firstChildElement().isNull());
  EXPECT_TRUE(none.elementsByTagName("*").isEmpty());
  EXPECT_TRUE(none.toXml().isEmpty());
}

TEST(XmlDom, AttributesKeepOrderThroughSaveAndReload) {
  XmlDocument doc;
  XmlElement root = doc.createElement("site");
  doc.setDocumentElement(root);
  const QStringList names = {"zeta", "alpha", "middle", "b", "a"};
  for (const QString& n : names) root.setAttribute(n, n + "-v");
  root.setAttribute("alpha", "changed");  // existing keeps its place
  EXPECT_EQ(root.attributeNames(), names);

  XmlDocument again = reparse(doc);
  XmlElement r2 = again.documentElement();
  EXPECT_EQ(r2.tagName(), "site");
  EXPECT_EQ(r2.attributeNames(), names);
  EXPECT_EQ(r2.attribute("alpha"), "changed");
  EXPECT_EQ(r2.attributeCount(), 5);

  r2.removeAttribute("middle");
  EXPECT_EQ(r2.attributeNames(), (QStringList{"zeta", "alpha", "b", "a"}));
  EXPECT_FALSE(r2.hasAttribute("middle"));
  EXPECT_EQ(r2.attribute("middle", "dflt"), "dflt");
  EXPECT_EQ(r2.attribute("zeta", "dflt"), "zeta-v");
  r2.setAttribute("middle", "back");  // a new one goes last
  EXPECT_EQ(r2.attributeNames().last(), "middle");
}

TEST(XmlDom, AnAttributeMovesToAnyPlaceAndTheElementSavesInThatOrder) {
  struct Case {
    const char* name;
    int index;
    QStringList order;
  };
  const Case cases[] = {
      {"c", 0, {"c", "a", "b", "d"}},  {"a", 0, {"a", "b", "c", "d"}},  {"a", 2, {"b", "c", "a", "d"}},
      {"d", 1, {"a", "d", "b", "c"}},  {"b", 3, {"a", "c", "d", "b"}},  {"b", 99, {"a", "c", "d", "b"}},
      {"d", 3, {"a", "b", "c", "d"}},  {"x", 0, {"a", "b", "c", "d"}},  {"p:n", 0, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(c.index));
    XmlDocument doc = parse("<e xmlns:p=\"urn:p\" a=\"1\" b=\"2\" c=\"3\" d=\"4\"/>");
    XmlElement e = doc.documentElement();
    e.moveAttribute(QString::fromLatin1(c.name), c.index);
    EXPECT_EQ(e.attributeNames(), c.order);
    // Every value stays with its name, and a reload reads the same order.
    for (const QString& n : c.order) EXPECT_EQ(e.attribute(n), QString::number(n.at(0).unicode() - 'a' + 1));
    EXPECT_EQ(reparse(doc).documentElement().attributeNames(), c.order);
    e.setAttribute("fresh", "5");
    EXPECT_EQ(e.attributeNames().last(), "fresh");
  }
  XmlElement none;
  none.moveAttribute("a", 0);  // a null element: nothing happens
  XmlDocument one = parse("<e a=\"1\"/>");
  one.documentElement().moveAttribute("a", 5);
  EXPECT_EQ(one.documentElement().attributeNames(), QStringList{"a"});
}

TEST(XmlDom, ControlCharactersSurviveSaveAndReload) {
  struct Case {
    const char* name;
    QString value;
  };
  const Case cases[] = {
      {"crlf", QStringLiteral("line1\r\nline2")},
      {"cr", QStringLiteral("a\rb")},
      {"lf", QStringLiteral("a\nb\n")},
      {"tab", QStringLiteral("\ta\tb\t")},
      {"spaces", QStringLiteral("  lead and trail  ")},
      {"markup", QStringLiteral("<b>\"x\" & 'y'</b>")},
      {"unicode", QStringLiteral("caf\u00e9 \u20ac \u4e2d")},
      {"empty", QString()},
  };
  XmlDocument doc;
  XmlElement root = doc.createElement("site");
  doc.setDocumentElement(root);
  for (const Case& c : cases) {
    XmlElement e = doc.createElement("item");
    e.setAttribute("name", c.name);
    e.setAttribute("value", c.value);
    e.setText(c.value);
    root.appendChild(e);
  }
  const QByteArray bytes = doc.toXml();
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.left(60).constData();

  XmlDocument again = reparse(doc);
  const QList<XmlElement> items = again.documentElement().childElements("item");
  ASSERT_EQ(items.size(), int(std::size(cases)));
  for (int i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(items[i].attribute("value"), cases[i].value);
    EXPECT_EQ(items[i].text(), cases[i].value);
  }
}

TEST(XmlDom, CharactersXmlCannotHoldAreDroppedSoTheFileStaysReadable) {
  XmlDocument doc;
  XmlElement root = doc.createElement("r");
  doc.setDocumentElement(root);
  root.setAttribute("v", QString::fromUtf16(u"a\u0001b\u0008c"));
  root.setText(QString::fromUtf16(u"x\u001fy"));
  XmlDocument again = reparse(doc);
  EXPECT_EQ(again.documentElement().attribute("v"), "abc");
  EXPECT_EQ(again.documentElement().text(), "xy");
}

// ASCII bytes are stored as the same text would be; anything else is
// refused and the element keeps what it held.
TEST(XmlDom, AsciiTextIsStoredAsTextOrRefusedWhole) {
  XmlDocument doc;
  XmlElement root = doc.createElement("r");
  doc.setDocumentElement(root);
  XmlElement a = doc.createElement("a"), b = doc.createElement("b");
  root.appendChild(a);
  root.appendChild(b);
  const QByteArray lines = "QUJD\r\nREVG\r\n\t<&>";
  ASSERT_TRUE(a.setAsciiText(lines));
  ASSERT_TRUE(b.setText(QString::fromLatin1(lines)));
  EXPECT_EQ(a.text(), b.text());
  EXPECT_EQ(reparse(doc).documentElement().firstChildElement("a").text(), QString::fromLatin1(lines));
  for (const QByteArray& bad : {QByteArray("caf\xc3\xa9"), QByteArray("a\x01b"), QByteArray("a\0b", 3)}) {
    EXPECT_FALSE(a.setAsciiText(bad)) << bad.toHex().constData();
    EXPECT_EQ(a.text(), QString::fromLatin1(lines));
  }
  ASSERT_TRUE(a.setAsciiText(QByteArray()));
  EXPECT_EQ(a.text(), "");
  EXPECT_FALSE(XmlElement().setAsciiText("x"));
}

TEST(XmlDom, NavigationAndSearch) {
  XmlDocument doc = parse(
      "<site><css><a n='1'/></css><components/>"
      "<page id='p1'><body><Component id='c1'><Component id='c1a'/></Component>"
      "<Component id='c2'/></body></page>"
      "<page id='p2'><body/></page></site>");
  XmlElement root = doc.documentElement();
  EXPECT_EQ(root.childElementCount(), 4);
  EXPECT_EQ(root.firstChildElement().tagName(), "css");
  EXPECT_EQ(root.firstChildElement("page").attribute("id"), "p1");
  EXPECT_EQ(root.lastChildElement("page").attribute("id"), "p2");
  EXPECT_EQ(root.lastChildElement().attribute("id"), "p2");
  EXPECT_EQ(root.firstChildElement("page").nextSiblingElement("page").attribute("id"), "p2");
  EXPECT_EQ(root.lastChildElement().previousSiblingElement().tagName(), "page");
  EXPECT_EQ(root.lastChildElement().previousSiblingElement("css").tagName(), "css");
  EXPECT_TRUE(root.firstChildElement("nothing").isNull());

  QStringList ids;
  for (const XmlElement& e : root.elementsByTagName("Component")) ids << e.attribute("id");
  EXPECT_EQ(ids, (QStringList{"c1", "c1a", "c2"}));
  EXPECT_EQ(root.elementsByTagName("*").size(), 10);
  EXPECT_EQ(root.firstDescendant("Component").attribute("id"), "c1");
  EXPECT_EQ(root.firstDescendant("a").attribute("n"), "1");
  EXPECT_TRUE(root.firstDescendant("site").isNull());  // not itself
  // The search stays below the element it starts from.
  XmlElement body1 = root.firstChildElement("page").firstChildElement("body");
  EXPECT_EQ(body1.elementsByTagName("Component").size(), 3);
  XmlElement c2 = body1.lastChildElement();
  EXPECT_TRUE(c2.firstDescendant("Component").isNull());
  EXPECT_TRUE(c2.elementsByTagName("*").isEmpty());
  EXPECT_EQ(c2.parentElement(), body1);
  EXPECT_TRUE(root.parentElement().isNull());
  EXPECT_TRUE(root.isAttached());
  EXPECT_EQ(c2.ownerDocument(), doc);
}

TEST(XmlDom, TextOfMixedContent) {
  XmlDocument doc = parse("<r>a<b>b<![CDATA[<c>]]></b>d<!-- no --></r>");
  EXPECT_EQ(doc.documentElement().text(), "ab<c>d");
  XmlElement r = doc.documentElement();
  XmlElement b = r.firstChildElement("b");
  r.setText("new");
  EXPECT_EQ(r.text(), "new");
  EXPECT_EQ(r.childElementCount(), 0);
  // The child element that was replaced is still usable.
  EXPECT_EQ(b.text(), "b<c>");
  EXPECT_FALSE(b.isAttached());
  r.appendChild(b);
  EXPECT_EQ(r.toXml(), QByteArray("<r>new<b>b<![CDATA[<c>]]></b></r>"));

  // Own text: only the text directly below, and removed without the children.
  XmlDocument mixed = parse("<r>a<![CDATA[<x>]]><b>inner</b>d<!-- kept --></r>");
  XmlElement m = mixed.documentElement();
  EXPECT_EQ(m.ownText(), "a<x>d");
  m.removeOwnText();
  EXPECT_EQ(m.ownText(), "");
  EXPECT_EQ(m.toXml(), QByteArray("<r><b>inner</b><!-- kept --></r>"));
  EXPECT_EQ(XmlElement().ownText(), "");
  XmlElement().removeOwnText();
}

TEST(XmlDom, RemovedElementStaysUsableAndCanBeReinserted) {
  XmlElement kept;
  XmlDocument doc = parse("<site><page id='a'><body x='1'/></page><page id='b'/></site>");
  {
    XmlElement root = doc.documentElement();
    kept = root.removeChild(root.firstChildElement("page"));
  }
  ASSERT_FALSE(kept.isNull());
  EXPECT_FALSE(kept.isAttached());
  EXPECT_EQ(doc.documentElement().childElementCount(), 1);
  EXPECT_EQ(kept.firstChildElement("body").attribute("x"), "1");
  kept.setAttribute("restored", "1");

  XmlElement root = doc.documentElement();
  EXPECT_EQ(root.insertBefore(kept, root.firstChildElement()), kept);
  EXPECT_TRUE(kept.isAttached());
  EXPECT_EQ(root.firstChildElement().attribute("id"), "a");
  EXPECT_EQ(root.firstChildElement().attribute("restored"), "1");

  // remove() and a second removal and reinsertion of the same node.
  kept.remove();
  kept.remove();
  EXPECT_EQ(root.childElementCount(), 1);
  root.appendChild(kept);
  EXPECT_EQ(root.lastChildElement().attribute("id"), "a");
  EXPECT_EQ(reparse(doc).documentElement().childElementCount(), 2);
}

TEST(XmlDom, DetachedElementOutlivesItsDocumentHandle) {
  XmlElement orphan;
  XmlElement inner;
  {
    XmlDocument doc = parse("<r><a><b v='x'/></a></r>");
    orphan = doc.documentElement().firstChildElement("a");
    inner = orphan.firstChildElement("b");
    orphan.remove();
    // Element never attached at all.
    XmlElement loose = doc.createElement("loose");
    loose.appendChild(doc.createElement("child"));
  }
  EXPECT_EQ(orphan.tagName(), "a");
  EXPECT_EQ(inner.attribute("v"), "x");
  XmlDocument owner = orphan.ownerDocument();
  EXPECT_EQ(owner.documentElement().childElementCount(), 0);
}

TEST(XmlDom, DetachedTreesNestedAndReattachedAreFreedOnce) {
  // Run under a leak or address checker, this catches double frees.
  XmlDocument doc = parse("<r><a/><b/><c/></r>");
  XmlElement root = doc.documentElement();
  XmlElement a = root.firstChildElement("a");
  XmlElement b = root.firstChildElement("b");
  XmlElement c = root.firstChildElement("c");
  a.remove();
  b.remove();
  a.appendChild(b);  // detached into detached
  XmlElement clone = c.cloneElement();
  clone.appendChild(a);
  root.appendChild(clone);  // all back in the tree
  c.remove();
  EXPECT_EQ(root.toXml(), QByteArray("<r><c><a><b/></a></c></r>"));
  // A node cannot be appended into itself or below itself.
  EXPECT_TRUE(a.appendChild(clone).isNull());
  EXPECT_TRUE(a.appendChild(a).isNull());
  EXPECT_EQ(root.toXml(), QByteArray("<r><c><a><b/></a></c></r>"));
}

TEST(XmlDom, ReplaceChildAndDocumentElement) {
  XmlDocument doc = parse("<r><a/><b/></r>");
  XmlElement root = doc.documentElement();
  XmlElement a = root.firstChildElement("a");
  XmlElement n = doc.createElement("n");
  EXPECT_EQ(root.replaceChild(n, a), n);
  EXPECT_EQ(root.toXml(), QByteArray("<r><n/><b/></r>"));
  EXPECT_FALSE(a.isAttached());
  // Replace with an element that is already in the tree: it moves.
  XmlElement b = root.firstChildElement("b");
  EXPECT_EQ(root.replaceChild(b, n), b);
  EXPECT_EQ(root.toXml(), QByteArray("<r><b/></r>"));
  // Wrong parent.
  EXPECT_TRUE(root.replaceChild(a, n).isNull());

  XmlElement newRoot = doc.createElement("site");
  doc.setDocumentElement(newRoot);
  EXPECT_EQ(doc.documentElement().tagName(), "site");
  EXPECT_FALSE(root.isAttached());
  EXPECT_EQ(root.toXml(), QByteArray("<r><b/></r>"));
}

TEST(XmlDom, CloneAndImportAcrossDocuments) {
  XmlDocument src = parse("<site><page id='p' t='a&#10;b'><body><x>t</x></body></page></site>");
  XmlElement page = src.documentElement().firstChildElement("page");

  XmlElement shallow = page.cloneElement(false);
  EXPECT_EQ(shallow.attribute("id"), "p");
  EXPECT_EQ(shallow.childElementCount(), 0);
  XmlElement deep = page.cloneElement();
  EXPECT_EQ(deep.firstDescendant("x").text(), "t");
  EXPECT_FALSE(deep.isAttached());
  EXPECT_EQ(deep.ownerDocument(), src);

  XmlDocument dst = parse("<site/>");
  // Not imported yet: refused.
  EXPECT_TRUE(dst.documentElement().appendChild(page).isNull());
  XmlElement imported = dst.importElement(page);
  EXPECT_EQ(imported.ownerDocument(), dst);
  EXPECT_TRUE(dst.documentElement().appendChild(imported) == imported);
  src = XmlDocument();  // the source goes away; the copy is independent
  page = XmlElement();
  deep = XmlElement();
  shallow = XmlElement();
  EXPECT_EQ(dst.documentElement().firstChildElement("page").attribute("t"), "a\nb");
  EXPECT_EQ(dst.toXml().count("<x>t</x>"), 1);
}

TEST(XmlDom, ParseErrorsGiveLineAndColumn) {
  struct Case {
    const char* name;
    const char* xml;
    int line;
  };
  const Case cases[] = {
      {"mismatched tag", "<site>\n  <page>\n  </pagex>\n</site>", 3},
      {"bad attribute", "<site>\n<page id=1/>\n</site>", 2},
      {"unclosed", "<site>\n<page>", 2},
      {"empty", "", 1},
      {"two roots", "<a/>\n<b/>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocument doc = parse("<old/>");
    XmlParseError err;
    EXPECT_FALSE(doc.loadXml(QByteArray(c.xml), &err));
    EXPECT_TRUE(err.isError());
    EXPECT_NE(err.code, 0);
    EXPECT_FALSE(err.message.isEmpty());
    EXPECT_FALSE(err.message.contains('\n'));
    EXPECT_EQ(err.line, c.line);
    EXPECT_GT(err.column, 0);
    EXPECT_TRUE(err.toString().contains(QStringLiteral("line %1").arg(err.line)));
    EXPECT_TRUE(doc.documentElement().isNull()) << "a failed load leaves the document empty";
  }
  XmlDocument ok;
  XmlParseError err;
  err.code = 5;
  EXPECT_TRUE(ok.loadXml(QByteArray("<a/>"), &err));
  EXPECT_FALSE(err.isError());
}

TEST(XmlDom, ExactColumnOfAnError) {
  XmlDocument doc;
  XmlParseError err;
  EXPECT_FALSE(doc.loadXml(QByteArray("<a>\n<b></c></a>"), &err));
  EXPECT_EQ(err.line, 2);
  EXPECT_GE(err.column, 6);
  EXPECT_LE(err.column, 9);
}

TEST(XmlDom, DeclaredEncodingIsRead) {
  XmlDocument doc;
  XmlParseError err;
  ASSERT_TRUE(doc.loadFile(test::fixturePath("xml/cp1252.xml"), &err)) << err.toString().toStdString();
  EXPECT_EQ(doc.documentElement().attribute("name"), QString::fromUtf16(u"caf\u00e9"));
  EXPECT_EQ(doc.documentElement().text(), QString::fromUtf16(u"Cr\u00e8me \u20ac"));
  // Written back as UTF-8 with that declaration.
  const QByteArray out = doc.toXml();
  EXPECT_TRUE(out.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << out.constData();
  EXPECT_TRUE(out.contains("caf\xc3\xa9"));
  EXPECT_EQ(reparse(doc).documentElement().text(), QString::fromUtf16(u"Cr\u00e8me \u20ac"));
}

TEST(XmlDom, TextInputIgnoresItsEncodingDeclaration) {
  XmlDocument doc;
  ASSERT_TRUE(doc.loadXml(QString::fromUtf16(u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a v=\"\u00e9\u4e2d\"/>")));
  EXPECT_EQ(doc.documentElement().attribute("v"), QString::fromUtf16(u"\u00e9\u4e2d"));
}

TEST(XmlDom, ExternalEntitiesAreNeverLoaded) {
  const QString dir = test::makeTempDir("xxe");
  const QString secret = dir + "secret.txt";
  {
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TOPSECRET");
  }
  const QString dtd = dir + "ext.dtd";
  {
    QFile f(dtd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<!ENTITY fromdtd \"DTDWASREAD\">");
  }
  const QString url = "file://" + secret;
  const QByteArray cases[] = {
      ("<!DOCTYPE site [<!ENTITY ext SYSTEM \"" + url + "\">]><site>&ext;</site>").toUtf8(),
      ("<!DOCTYPE site [<!ENTITY ext SYSTEM \"" + secret + "\">]><site>&ext;</site>").toUtf8(),
      ("<!DOCTYPE site [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><site>&fromdtd;</site>").toUtf8(),
      ("<!DOCTYPE site SYSTEM \"" + dtd + "\"><site>&fromdtd;</site>").toUtf8(),
  };
  for (const QByteArray& xml : cases) {
    SCOPED_TRACE(xml.constData());
    XmlDocument doc;
    XmlParseError err;
    doc.loadXml(xml, &err);
    EXPECT_FALSE(doc.toXml().contains("TOPSECRET"));
    EXPECT_FALSE(doc.toXml().contains("DTDWASREAD"));
    EXPECT_FALSE(doc.documentElement().text().contains("TOPSECRET"));
    EXPECT_FALSE(doc.documentElement().text().contains("DTDWASREAD"));
  }
}

TEST(XmlDom, SaveAndLoadFile) {
  const QString dir = test::makeTempDir("xmlfile");
  XmlDocument doc = parse("<site version='3.0'><page/></site>");
  QString msg;
  ASSERT_TRUE(doc.saveFile(dir + "a.wss", &msg)) << msg.toStdString();
  XmlDocument back;
  ASSERT_TRUE(back.loadFile(dir + "a.wss"));
  EXPECT_EQ(back.documentElement().attribute("version"), "3.0");

  // A folder that does not exist: failure with a reason.
  EXPECT_FALSE(doc.saveFile(dir + "missing/a.wss", &msg));
  EXPECT_FALSE(msg.isEmpty());
  XmlParseError err;
  EXPECT_FALSE(back.loadFile(dir + "nothing.wss", &err));
  EXPECT_TRUE(err.isError());
}

TEST(XmlDom, FileLargerThanTheParserCanCountIsRefusedUnread) {
  // A sparse file: its size says over 2 GB while it takes no room on the disk.
  const QString dir = test::makeTempDir("xmlhuge");
  const QString path = dir + "huge.wss";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write("<site/>"), 7);
  if (!f.resize(XmlDocument::kMaxBytes + 1)) GTEST_SKIP() << "no sparse files here";
  f.close();

  XmlDocument doc = parse("<old/>");
  XmlParseError err;
  EXPECT_FALSE(doc.loadFile(path, &err));
  EXPECT_TRUE(err.isError());
  EXPECT_TRUE(err.message.contains("too large")) << err.message.toStdString();
  EXPECT_TRUE(err.message.contains(path));
  EXPECT_TRUE(doc.documentElement().isNull());

  // The same file cut small is read as usual.
  ASSERT_TRUE(QFile::resize(path, 7));
  EXPECT_TRUE(doc.loadFile(path, &err)) << err.message.toStdString();
  EXPECT_EQ(doc.documentElement().tagName(), "site");
}

TEST(XmlDom, ReloadKeepsOldHandlesValid) {
  XmlDocument doc = parse("<old><x a='1'/></old>");
  XmlElement x = doc.documentElement().firstChildElement();
  ASSERT_TRUE(doc.loadXml(QByteArray("<new/>")));
  EXPECT_EQ(doc.documentElement().tagName(), "new");
  EXPECT_EQ(x.attribute("a"), "1");
  // An element of the earlier tree is not part of this one any more.
  EXPECT_TRUE(doc.documentElement().appendChild(x).isNull());
}

TEST(XmlDom, ElementToXmlKeepsUnicodeAndEscapes) {
  XmlDocument doc;
  XmlElement e = doc.createElement("a");
  e.setAttribute("t", QString::fromUtf16(u"\u00e9<&\">\n"));
  e.setText(QString::fromUtf16(u"\u00e9<&>"));
  EXPECT_EQ(e.toXml(), QByteArray("<a t=\"\xc3\xa9&lt;&amp;&quot;&gt;&#10;\">\xc3\xa9&lt;&amp;&gt;</a>"));
}

// The readers that make no copy of the text read what attribute() reads:
// numbers as QString::trimmed().toInt() takes them, values compared and
// several read at once, also for entities, character references, names with
// a prefix and values the DTD of the file gives.
TEST(XmlDom, ReadersWithoutCopiesAgreeWithAttribute) {
  const char* const values[] = {"12", " 12 ", "+7", "-0", "-42", "0012", "2147483647", "2147483648",
                                "-2147483648", "-2147483649", "99999999999999999999999", "", " ", "+", "-",
                                "1 2", "12a", "1.0", "0x10", "&#160;5", "5&#160;", "&#x663;", "&#9;3&#10;",
                                "1&amp;", "ab", "&lt;4"};
  QByteArray xml = "<r>";
  int n = 0;
  for (const char* v : values) xml += "<e v=\"" + QByteArray(v) + "\" n=\"" + QByteArray::number(n++) + "\"/>";
  xml += "<e x:v=\"17\" v=\"3\" xmlns:x=\"urn:x\"/><e/></r>";
  XmlDocument doc;
  ASSERT_TRUE(doc.loadXml(xml));
  const QList<XmlElement> all = doc.documentElement().childElements();
  ASSERT_EQ(all.size(), n + 2);
  for (const XmlElement& e : all) {
    const QString text = e.attribute("v");
    SCOPED_TRACE(text.toStdString());
    bool ok = false;
    const int expected = text.trimmed().toInt(&ok);
    EXPECT_EQ(e.attributeInt("v", -99), ok ? expected : -99);
    EXPECT_EQ(e.attributeInt("missing", 5), 5);
    for (const char* probe : {"12", "", "3", "+7", " 12 "})
      EXPECT_EQ(e.attributeIs("v", QLatin1StringView(probe)), text == QLatin1String(probe)) << probe;
    const char* const names[] = {"n", "v", "missing"};
    QString got[3] = {"stale", "stale", "stale"};
    e.readAttributes(names, got, 3);
    EXPECT_EQ(got[0], e.attribute("n"));
    EXPECT_EQ(got[1], text);
    EXPECT_TRUE(got[2].isEmpty());
  }
  // Values the file's DTD declares for an element that does not set them.
  XmlDocument declared;
  ASSERT_TRUE(declared.loadXml(QByteArray("<!DOCTYPE r [<!ATTLIST e k CDATA \"8\">]><r><e/></r>")));
  const XmlElement e = declared.documentElement().firstChildElement();
  ASSERT_EQ(e.attribute("k"), "8");
  EXPECT_EQ(e.attributeInt("k"), 8);
  EXPECT_TRUE(e.attributeIs("k", QLatin1StringView("8")));
  const char* const names[] = {"k"};
  QString got[1];
  e.readAttributes(names, got, 1);
  EXPECT_EQ(got[0], "8");
}

// Attributes are found however their element and name came about: parsed,
// written later under a name the document did not hold yet, on made,
// cloned and imported elements, beside an element of the same name.
TEST(XmlDom, AttributesAreFoundHoweverTheyCameAbout) {
  XmlDocument doc = parse("<r a=\"1\"><e b=\"2\"/><width/></r>");
  XmlDocument other = parse("<o/>");
  XmlElement root = doc.documentElement();
  XmlElement e = root.firstChildElement("e");
  e.setAttribute("fresh", "3");  // a name new to the document
  e.setAttribute("width", "4");  // the name of an element too
  XmlElement made = doc.createElement("made");
  made.setAttribute("newname", "5");
  root.appendChild(made);
  XmlElement clone = e.cloneElement();
  XmlElement imported = other.importElement(e);  // names new to the other document
  other.documentElement().appendChild(imported);
  XmlDocument fresh;
  XmlElement freshRoot = fresh.createElement("f");
  fresh.setDocumentElement(freshRoot);
  freshRoot.setAttribute("q", "6");
  XmlDocument reloaded = reparse(doc);
  XmlElement reloadedE = reloaded.documentElement().firstChildElement("e");
  const struct {
    const char* what;
    XmlElement element;
    const char* name;
    const char* value;  // nullptr: not there
  } cases[] = {
      {"parsed", root, "a", "1"},           {"parsed child", e, "b", "2"},
      {"written later", e, "fresh", "3"},   {"named as an element", e, "width", "4"},
      {"on a made element", made, "newname", "5"}, {"cloned", clone, "fresh", "3"},
      {"imported", imported, "width", "4"}, {"imported, parsed", imported, "b", "2"},
      {"in a new document", freshRoot, "q", "6"}, {"reloaded", reloadedE, "fresh", "3"},
      {"only an element's name", root, "width", nullptr}, {"never written", e, "nowhere", nullptr},
      {"another element's", made, "b", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(c.element.hasAttribute(name), c.value != nullptr);
    EXPECT_EQ(c.element.attribute(name), c.value ? QString::fromLatin1(c.value) : QString());
    EXPECT_EQ(c.element.attributeInt(name, -1), c.value ? QByteArray(c.value).toInt() : -1);
    EXPECT_TRUE(c.element.attributeIs(name, QLatin1StringView(c.value ? c.value : "")));
    const char* const names[] = {"nowhere", c.name};
    QString got[2] = {"stale", "stale"};
    c.element.readAttributes(names, got, 2);
    EXPECT_TRUE(got[0].isEmpty());
    EXPECT_EQ(got[1], c.value ? QString::fromLatin1(c.value) : QString());
  }
  // Removed, it is gone for every reader; written again, it is back.
  e.removeAttribute("fresh");
  EXPECT_FALSE(e.hasAttribute("fresh"));
  EXPECT_EQ(e.attributeInt("fresh", -1), -1);
  e.setAttribute("fresh", "7");
  EXPECT_EQ(e.attribute("fresh"), "7");
  EXPECT_EQ(e.attributeNames(), QStringList({"b", "width", "fresh"}));
}

// A reader learns what it needs of every element while the file is parsed.
TEST(XmlDom, AnObserverSeesEachElementWithItsAttributesAsItIsRead) {
  struct Seen : XmlReadObserver {
    std::vector<_xmlNode*> nodes;
    QList<QStringList> attrs;
    void element(_xmlNode* e, const Attr* a, int count) override {
      nodes.push_back(e);
      QStringList list;
      for (int i = 0; i < count; ++i)
        list << QString::fromUtf8(a[i].name) + "=" + QString::fromUtf8(a[i].value);
      attrs << list;
    }
  };
  const QByteArray xml =
      "<?xml version=\"1.0\"?>\n<r a=\"1\"><x:e xmlns:x=\"urn:x\" b=\"line&#10;two\" x:d=\"hidden\" d=\"&lt;&#x5A;\" "
      "c=\"a&amp;b\"/><f/>text<g><h k=\"\"/></g></r>";
  Seen seen;
  XmlDocument doc;
  ASSERT_TRUE(doc.loadXml(xml, nullptr, &seen));
  EXPECT_TRUE(seen.sawEveryAttribute);
  QStringList tags;
  for (_xmlNode* n : seen.nodes) tags << doc.elementFor(n).tagName();
  EXPECT_EQ(tags, QStringList({"r", "x:e", "f", "g", "h"}));  // document order
  ASSERT_EQ(seen.attrs.size(), 5);
  EXPECT_EQ(seen.attrs[0], QStringList({"a=1"}));
  // Plain names only (x:d is not shown); references resolved, except that a
  // value holding '&' may still hold one: the element has the resolved text.
  ASSERT_EQ(seen.attrs[1].size(), 3);
  EXPECT_EQ(seen.attrs[1][0], "b=line\ntwo");
  EXPECT_EQ(seen.attrs[1][1], "d=<Z");
  EXPECT_TRUE(seen.attrs[1][2].startsWith("c=a&")) << seen.attrs[1][2].toStdString();
  EXPECT_EQ(doc.elementFor(seen.nodes[1]).attribute("c"), "a&b");
  EXPECT_EQ(seen.attrs[2], QStringList());
  EXPECT_EQ(seen.attrs[4], QStringList({"k="}));
  // Only nodes of its own document give an element.
  XmlDocument other = parse("<r/>");
  EXPECT_TRUE(other.elementFor(seen.nodes[0]).isNull());
  EXPECT_TRUE(doc.elementFor(nullptr).isNull());

  // A declared type may add attributes the observer did not see.
  Seen typed;
  XmlDocument withType;
  ASSERT_TRUE(withType.loadXml("<!DOCTYPE r [<!ATTLIST r z CDATA \"d\">]><r/>", nullptr, &typed));
  EXPECT_FALSE(typed.sawEveryAttribute);
  // A file that does not parse: the load fails as without an observer.
  Seen broken;
  XmlDocument bad;
  EXPECT_FALSE(bad.loadXml("<r><s a=\"1\"></r>", nullptr, &broken));
  EXPECT_TRUE(bad.documentElement().isNull());
}

// One walk over the attributes shows each name as attributeNames() lists it
// with the value attribute() reads for it, in the same order: entities,
// character references, namespaces and values the file's DTD gives alike.
TEST(XmlDom, EachAttributeWalkedAgreesWithNamesAndValues) {
  const char* const docs[] = {
      "<r><e/></r>",
      "<r><e a=\"1\" b=\"\" c=\"x&amp;y\" d=\"&#160;&lt;&#x5A;\" e=\"line&#10;two\"/></r>",
      "<!DOCTYPE r [<!ENTITY w \"world\">]><r><e a=\"hello &w;\" b=\"&w;&w;\"/></r>",
      "<r xmlns:q=\"urn:q\"><e q:n=\"12\" n=\"5\"/></r>",
      "<r xmlns:q=\"urn:q\"><e n=\"5\" q:n=\"12\"/></r>",
      "<r><e xmlns:q=\"urn:q\" q:n=\"../x\" n=\"7\"/></r>",
      "<r><e xml:n=\"../x\" z=\"2\"/></r>",
      "<r><e q:n=\"../x\" n=\"7\"/></r>",
      "<r xmlns=\"urn:d\"><e n=\"7\"/></r>",
      "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><e a:n=\"1\" b:n=\"2\"/></r>",
      "<!DOCTYPE r [<!ATTLIST e d CDATA \"given\" q:n CDATA \"../x\">]><r xmlns:q=\"urn:q\"><e a=\"1\"/></r>",
  };
  for (const char* xml : docs) {
    SCOPED_TRACE(xml);
    XmlDocument doc;
    XmlParseError err;
    ASSERT_TRUE(doc.loadXml(QByteArray(xml), &err)) << err.toString().toStdString();
    XmlElement e = doc.documentElement().firstChildElement();
    ASSERT_FALSE(e.isNull());
    QStringList want, got;
    for (const QString& n : e.attributeNames()) want << n + "=" + e.attribute(n);
    e.forEachAttribute([&](const QString& n, const QString& v) { got << n + "=" + v; });
    EXPECT_EQ(got, want);
    e.setAttribute("added", "last");
    got.clear();
    e.forEachAttribute([&](const QString& n, const QString& v) { got << n + "=" + v; });
    EXPECT_EQ(got, want << "added=last");
  }
  XmlElement none;
  int visits = 0;
  none.forEachAttribute([&](const QString&, const QString&) { ++visits; });
  EXPECT_EQ(visits, 0);
}

// Our documents use no namespaces. An attribute of one is never what a plain
// name reads, wherever it stands and whichever reader asks, or a hostile file
// could show a name check one value and the writer another.
TEST(XmlDom, PlainNamesNeverReadAttributesOfANamespace) {
  const struct {
    const char* what;
    const char* xml;    // the element e, first child of r
    const char* plain;  // what "n" reads; nullptr: not there
  } cases[] = {
      {"only namespaced", "<r xmlns:q=\"urn:q\"><e q:n=\"12\"/></r>", nullptr},
      {"namespaced first", "<r xmlns:q=\"urn:q\"><e q:n=\"12\" n=\"5\"/></r>", "5"},
      {"namespaced last", "<r xmlns:q=\"urn:q\"><e n=\"5\" q:n=\"12\"/></r>", "5"},
      {"declared on the element", "<r><e xmlns:q=\"urn:q\" q:n=\"../x\" n=\"7\"/></r>", "7"},
      {"xml's own namespace", "<r><e xml:n=\"../x\"/></r>", nullptr},
      {"prefix never declared", "<r><e q:n=\"../x\" n=\"7\"/></r>", "7"},
      {"default namespace", "<r xmlns=\"urn:d\"><e n=\"7\"/></r>", "7"},
      {"two namespaces", "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><e a:n=\"1\" b:n=\"2\"/></r>", nullptr},
      {"a declared default of a namespace",
       "<!DOCTYPE r [<!ATTLIST e q:n CDATA \"../x\">]><r xmlns:q=\"urn:q\"><e/></r>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDocument doc;
    XmlParseError err;
    ASSERT_TRUE(doc.loadXml(QByteArray(c.xml), &err)) << err.toString().toStdString();
    XmlElement e = doc.documentElement().firstChildElement();
    ASSERT_FALSE(e.isNull());
    const QString want = c.plain ? QString::fromLatin1(c.plain) : QString();
    EXPECT_EQ(e.hasAttribute("n"), c.plain != nullptr);
    EXPECT_EQ(e.attribute("n"), want);
    EXPECT_EQ(e.attribute("n", "none"), c.plain ? want : QString("none"));
    EXPECT_EQ(e.attributeInt("n", -1), c.plain ? want.toInt() : -1);
    EXPECT_EQ(GetXmlAttr(e, "n"), want);
    EXPECT_TRUE(e.attributeIs("n", QLatin1StringView(c.plain ? c.plain : "")));
    const char* const names[] = {"n"};
    QString got[1] = {"stale"};
    e.readAttributes(names, got, 1);
    EXPECT_EQ(got[0], want);
    // An observer is shown what a plain name reads, and nothing else.
    struct Seen : XmlReadObserver {
      QStringList values;
      void element(_xmlNode*, const Attr* a, int count) override {
        for (int i = 0; i < count; ++i)
          if (a[i].name == "n") values << QString::fromUtf8(a[i].value);
      }
    } seen;
    XmlDocument observed;
    ASSERT_TRUE(observed.loadXml(QByteArray(c.xml), nullptr, &seen));
    EXPECT_EQ(seen.values, c.plain ? QStringList{want} : QStringList{});
    // Writing the plain name adds or changes the plain attribute only, and
    // every reader then reads it; removing it leaves the others alone.
    const QStringList namesBefore = e.attributeNames();
    e.setAttribute("n", "set");
    EXPECT_EQ(e.attribute("n"), "set");
    EXPECT_EQ(reparse(doc).documentElement().firstChildElement().attribute("n"), "set");
    e.removeAttribute("n");
    EXPECT_FALSE(e.hasAttribute("n"));
    QStringList left = namesBefore;
    left.removeAll("n");
    EXPECT_EQ(e.attributeNames(), left);
  }
  // The names attributeNames() lists read their own values.
  XmlDocument doc = parse("<r xmlns:q=\"urn:q\"><e q:n=\"../x\" n=\"safe\" p:m=\"3\"/></r>");
  XmlElement e = doc.documentElement().firstChildElement();
  EXPECT_EQ(e.attributeNames(), QStringList({"q:n", "n", "p:m"}));
  EXPECT_EQ(e.attribute("q:n"), "../x");
  EXPECT_EQ(e.attribute("p:m"), "3");
  EXPECT_EQ(e.attribute("n"), "safe");
  EXPECT_FALSE(e.hasAttribute("m"));
  EXPECT_FALSE(e.hasAttribute("x:n"));
  e.removeAttribute("q:n");
  EXPECT_EQ(e.attributeNames(), QStringList({"n", "p:m"}));
  // Elements of a namespace are no element of the plain name.
  XmlDocument tags = parse("<r xmlns:q=\"urn:q\"><q:e/><e/><q:e/></r>");
  EXPECT_EQ(tags.documentElement().elementsByTagName("e").size(), 1);
  EXPECT_EQ(tags.documentElement().firstChildElement("e"), tags.documentElement().childElements()[1]);
}

namespace {

// Text of `count` characters `c` without holding it: one small shared block
// of them mapped again and again into one stretch of addresses (a block of
// zero characters is never touched at all). The text reads like any other.
class HugeText {
 public:
  HugeText(char16_t c, qsizetype count) {
    constexpr size_t kBlock = 1 << 20;
    bytes_ = (size_t(count) * 2 + kBlock - 1) / kBlock * kBlock;
    void* at = mmap(nullptr, bytes_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return;
    base_ = static_cast<char*>(at);
    if (c != 0) {
      const int fd = memfd_create("hugetext", 0);
      if (fd < 0 || ftruncate(fd, kBlock) != 0) return;
      std::vector<char16_t> block(kBlock / 2, c);
      const bool written = write(fd, block.data(), kBlock) == ssize_t(kBlock);
      for (size_t off = 0; written && off < bytes_; off += kBlock)
        if (mmap(base_ + off, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) return;
      close(fd);
      if (!written) return;
    }
    text_ = QString::fromRawData(reinterpret_cast<const QChar*>(base_), count);
  }
  ~HugeText() {
    text_ = QString();
    if (base_) munmap(base_, bytes_);
  }
  const QString& text() const { return text_; }

 private:
  char* base_ = nullptr;
  size_t bytes_ = 0;
  QString text_;
};

}  // namespace

// libxml2 counts lengths in an int: a text or name longer than a document
// the parser reads back is refused whole, before any of it is converted,
// and what the element held stays.
TEST(XmlDom, TextsAndNamesLongerThanADocumentAreRefused) {
  const qsizetype overInt = qsizetype(INT_MAX) + 2;
  struct Case {
    const char* what;
    char16_t c;
    qsizetype count;
    bool everyReader;  // each reader counts the text again: the slow one tries a few
  };
  // Past the parser's count in characters; and few enough characters but
  // three bytes each once written.
  const Case cases[] = {{"zero characters past 2 G", 0, overInt, true},
                        {"letters past 2 G", u'a', overInt, true},
                        {"three-byte characters past 2 GB", u'\u4e00', qsizetype(INT_MAX) / 3 + 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HugeText huge(c.c, c.count);
    ASSERT_EQ(huge.text().size(), c.count);
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXml(QByteArray("<r a=\"1\"><old/>text</r>")));
    XmlElement r = doc.documentElement();
    EXPECT_FALSE(r.setText(huge.text()));
    EXPECT_EQ(r.childElementCount(), 1);
    EXPECT_EQ(r.text(), "text");
    EXPECT_FALSE(r.setAttribute("a", huge.text()));
    EXPECT_FALSE(r.hasAttribute(huge.text()));
    EXPECT_EQ(r.attribute("a"), "1");
    if (!c.everyReader) continue;
    EXPECT_FALSE(SetXmlAttr(r, "b", huge.text()));
    EXPECT_FALSE(r.setAttribute(huge.text(), "v"));
    EXPECT_EQ(r.attributeNames(), QStringList{"a"});
    // A name no document can hold finds nothing, also no "every tag".
    EXPECT_EQ(r.attribute(huge.text(), "none"), "none");
    EXPECT_EQ(r.attributeInt(huge.text(), 7), 7);
    EXPECT_TRUE(r.firstChildElement(huge.text()).isNull());
    EXPECT_TRUE(r.childElements(huge.text()).isEmpty());
    EXPECT_TRUE(r.elementsByTagName(huge.text()).isEmpty());
    EXPECT_TRUE(doc.createElement(huge.text()).isNull());
  }
}

// Names with a NUL would be cut short by libxml2 and reach another name.
TEST(XmlDom, NamesWithANulFindAndWriteNothing) {
  XmlDocument doc;
  ASSERT_TRUE(doc.loadXml(QByteArray("<r a=\"1\"><a/></r>")));
  XmlElement r = doc.documentElement();
  for (const QString& name : {QString("a") + QChar(0) + "b", QString(QChar(0)), QString(70, 'x') + QChar(0)}) {
    EXPECT_FALSE(r.hasAttribute(name));
    EXPECT_EQ(r.attribute(name), "");
    EXPECT_FALSE(r.setAttribute(name, "2"));
    EXPECT_TRUE(r.firstChildElement(name).isNull());
    EXPECT_TRUE(doc.createElement(name).isNull());
  }
  EXPECT_EQ(r.attribute("a"), "1");
  EXPECT_EQ(r.attributeNames(), QStringList{"a"});
  // Text of ordinary size is set, and "" removes it.
  EXPECT_TRUE(r.setText("new"));
  EXPECT_EQ(r.toXml(), QByteArray("<r a=\"1\">new</r>"));
  EXPECT_TRUE(r.setText(QString()));
  EXPECT_EQ(r.toXml(), QByteArray("<r a=\"1\"/>"));
  EXPECT_FALSE(XmlElement().setText("x"));
  EXPECT_FALSE(XmlElement().setAttribute("a", "x"));
}
