// Object HTML of form fields, payment buttons and photo galleries.
#include "publish/ComponentHtmlParts.h"
#include "publish/KindHtmlTestUtil.h"
#include "publish/gwGraphic.h"

namespace tavolin::test {
namespace {

// One row of the field table: a label for the trace, the form object's attributes, and the exact
// HTML expected.
struct FieldCase {
  const char* name;
  Attrs attrs;
  QString expected;
};

class FormHtmlTest : public KindHtmlTest {};

TEST_F(FormHtmlTest, FieldsByType) {
  // The wrapper div expected for check boxes, radio buttons, image buttons and unknown types.
  // Every case relies on the object being placed with id o1 at left 10, top 20 and layer 3.
  const QString box = "<div id=\"o1\" style=\"position:absolute; left:10px; top:20px; z-index:3\">";
  // The position fragment for fields that carry their own style instead of a wrapper.
  const QString at = "left:10px;top:20px;";
  // Things to note in the table below. & and quotes become &amp; and &quot;. maxlength 0 writes no
  // limit. buttontype 9 falls back to a plain button. Text area content is escaped, so a literal
  // </textarea> cannot close it early. selsize 1 writes no size. In a list, the repeated name Red
  // shows its first value r, not x.
  const QList<FieldCase> cases = {
      {"form with every setting", {{"formtype", "1"}, {"formname", "f"}, {"formtarget", "_top"}, {"method", "post"},
                                   {"action", "/cgi?a=1&b=2"}, {"enctype", "multipart/form-data"}},
       "<form name=\"f\" target=\"_top\" method=\"post\" action=\"/cgi?a=1&amp;b=2\" "
       "enctype=\"multipart/form-data\" style=\"margin:0px\">"},
      {"form with only a name", {{"formtype", "1"}, {"formname", "f"}}, "<form name=\"f\" style=\"margin:0px\">"},
      {"submit button with an escaped caption", {{"formtype", "2"}, {"formname", "go"}, {"buttontype", "1"},
                                                 {"formvalue", "Send \"now\""}},
       "<input name=\"go\" type=\"submit\" value=\"Send &quot;now&quot;\" style=\"position:absolute;" + at +
           "z-index:3\">"},
      {"button of an unknown type is a plain button", {{"formtype", "2"}, {"formname", "b"}, {"buttontype", "9"}},
       "<input name=\"b\" type=\"button\" style=\"position:absolute;" + at + "z-index:3\">"},
      {"text field without a length limit", {{"formtype", "3"}, {"formname", "t"}, {"maxlength", "0"}},
       "<input name=\"t\" type=\"text\" style=\"position:absolute;width:200px;" + at + "z-index:3\">"},
      {"password field limited to 20", {{"formtype", "3"}, {"formname", "pw"}, {"inputtype", "1"},
                                        {"maxlength", "20"}, {"formvalue", "x"}},
       "<input name=\"pw\" value=\"x\" type=\"password\" maxlength=20 style=\"position:absolute;width:200px;" + at +
           "z-index:3\">"},
      {"text area with its text as content", {{"formtype", "4"}, {"formname", "ta"}, {"formvalue", "a</textarea>b"}},
       "<textarea name=\"ta\" style=\"position:absolute;" + at +
           "width:200px;height:100px;z-index:3\">a&lt;/textarea&gt;b</textarea>"},
      {"checked check box in its box", {{"formtype", "5"}, {"formname", "c"}, {"formvalue", "y"}, {"checked", "1"}},
       box + "<input type=\"checkbox\" name=\"c\" value=\"y\" checked></div>"},
      {"unchecked radio button", {{"formtype", "6"}, {"formname", "r"}, {"radiostate", "0"}},
       box + "<input type=\"radio\" name=\"r\"></div>"},
      {"checked radio button", {{"formtype", "6"}, {"formname", "r"}, {"radiostate", "1"}},
       box + "<input type=\"radio\" name=\"r\" checked></div>"},
      {"image button", {{"formtype", "7"}, {"formname", "i"}, {"exportfilename", "images/go.gif"}},
       box + "<input type=\"image\" name=\"i\" width=\"200\" height=\"100\" src=\"images/go.gif\"></div>"},
      {"hidden field", {{"formtype", "8"}, {"formname", "h"}, {"formvalue", "<1>"}},
       "<input type=\"hidden\" name=\"h\" value=\"&lt;1&gt;\">"},
      {"list of one line: no size; a name listed twice keeps its first value",
       {{"formtype", "9"}, {"formname", "l"}, {"selsize", "1"}, {"options", "Red=r\r\nBlue=b\r\nRed=x\r\nA&B=\"q\""}},
       "<select name=\"l\" style=\"position:absolute;" + at + "width:200px;z-index:3\">\r\n"
       "<option value=\"r\">Red</option>\r\n<option value=\"b\">Blue</option>\r\n"
       "<option value=\"r\">Red</option>\r\n<option value=\"&quot;q&quot;\">A&amp;B</option>\r\n</select>"},
      {"list of four lines, several choices", {{"formtype", "9"}, {"formname", "l"}, {"selsize", "4"},
                                                {"multiple", "1"}},
       "<select name=\"l\" size=\"4\" multiple style=\"position:absolute;" + at +
           "width:200px;z-index:3\">\r\n</select>"},
      {"unknown field: its box, closed", {{"formtype", "12"}}, box + "</div>"},
  };
  for (const FieldCase& f : cases) {
    SCOPED_TRACE(f.name);
    while (page_->GetComponentCount() > 0) page_->RemoveComponent(page_->GetComponent(0));
    // true selects export output, where addresses are the published ones.
    EXPECT_EQ(ComponentToHtml(add(ckForm, f.attrs), true), f.expected);
  }
}

TEST_F(FormHtmlTest, ImageButtonPreviewShowsTheLocalPicture) {
  const QString dir = makeTempDir("form");
  makePicture(dir + "go.png", 4, 4, Qt::green);
  // Both a local preview file and a published name are set, so the two outputs can be told apart.
  TXMLWebComponent* c = add(ckForm, {{"formtype", "7"}, {"previewfile", dir + "go.png"},
                                     {"exportfilename", "images/go.png"}});
  // false selects preview output, which must show the local file's URL instead of images/go.png.
  EXPECT_TRUE(ComponentToHtml(c, false).contains("src=\"" + fileUrl(dir + "go.png") + "\""));
}

class PaypalHtmlTest : public KindHtmlTest {
 protected:
  // One hidden field, ending in CRLF. The value goes in as given, so expected values are written
  // already escaped.
  static QString field(const QString& n, const QString& v) {
    return "<input type=\"hidden\" name=\"" + n + "\" value=\"" + v + "\">\r\n";
  }
  // Closes the style attribute that box() leaves open, then opens the form that posts to the
  // payment service.
  QString start() const {
    return box() + "\">\r\n<form target=\"PayPal\" method=\"POST\" action=\"https://www.paypal.com/cgi-bin/webscr\">\r\n";
  }
};

TEST_F(PaypalHtmlTest, OrderFieldsByButtonType) {
  // With imagetype 1, the file name of the local image path reappears under the service's button
  // address. The folder part is dropped.
  const QString stock = "<input type=\"image\" name=\"submit\" src=\"https://www.paypal.com/en_US/i/btn/x-click-but01.gif\" alt=\"\">\r\n</form></div>\r\n";
  // Shared item fields, including & and quotes in the name to check escaping in every button type.
  const Attrs item = {{"business", "shop@example.com"}, {"item_name", "Mug & \"cup\""}, {"item_number", "M1"},
                      {"amount", "9.50"}, {"tax", "1"}, {"imagetype", "1"},
                      {"image", "C:\\Program Files\\x\\x-click-but01.gif"}};
  struct PayCase {
    const char* name;
    Attrs attrs;
    QString expected;
  };
  const QList<PayCase> cases = {
      {"view cart: cmd, business and display only", item + Attrs{{"pptype", "2"}},
       start() + field("cmd", "_cart") + field("business", "shop@example.com") + field("display", "1") + stock},
      {"buy now with return addresses and a note label", item + Attrs{{"pptype", "0"}, {"return", "page://p2"},
                                                                      {"cn", "Note"}, {"no_shipping", "1"}},
       start() + field("cmd", "_xclick") + field("business", "shop@example.com") +
           field("item_name", "Mug &amp; &quot;cup&quot;") + field("item_number", "M1") + field("amount", "9.50") +
           field("tax", "1") + field("return", "second.html") + field("cn", "Note") + field("no_shipping", "1") +
           stock},
      {"add to cart without a note", item + Attrs{{"pptype", "1"}, {"no_note", "1"}, {"cn", "ignored"},
                                                  {"undefined_quantity", "1"}, {"currency_code", "EUR"}},
       start() + field("cmd", "_cart") + field("business", "shop@example.com") + field("add", "1") +
           field("item_name", "Mug &amp; &quot;cup&quot;") + field("item_number", "M1") +
           field("currency_code", "EUR") + field("amount", "9.50") + field("tax", "1") + field("no_note", "1") +
           field("undefined_quantity", "1") + stock},
      {"donation: no amount, shipping or tax", item + Attrs{{"pptype", "3"}, {"shipping", "2"}},
       start() + field("cmd", "_xclick") + field("business", "shop@example.com") +
           field("item_name", "Mug &amp; &quot;cup&quot;") + field("item_number", "M1") + stock},
      {"own picture, empty business still written",
       {{"pptype", "2"}, {"imagetype", "0"}, {"image", "/p/buy.gif"}, {"exportfilename", "images/buy.gif"}},
       start() + field("cmd", "_cart") + field("business", "") + field("display", "1") +
           "<input type=\"image\" name=\"submit\" src=\"images/buy.gif\" alt=\"\">\r\n</form></div>\r\n"},
      {"picture given by address", {{"pptype", "2"}, {"imagetype", "2"}, {"image", "http://e.com/b.gif?a&b"}},
       start() + field("cmd", "_cart") + field("business", "") + field("display", "1") +
           "<input type=\"image\" name=\"submit\" src=\"http://e.com/b.gif?a&amp;b\" alt=\"\">\r\n</form></div>\r\n"},
  };
  for (const PayCase& p : cases) {
    SCOPED_TRACE(p.name);
    while (page_->GetComponentCount() > 0) page_->RemoveComponent(page_->GetComponent(0));
    // Exact comparison, so the order of fields counts as well as their presence.
    EXPECT_EQ(ComponentToHtml(add(ckPaypal, p.attrs), true), p.expected);
  }
}

class GalleryHtmlTest : public KindHtmlTest {
 protected:
  // One item of the layout as the gallery writes it.
  static QString item(int iw, int ih, int space, int left, int top, int ow, int oh, const QString& inner,
                      const QString& shadowStyle = {}) {
    // Layout of one item: an outer float; a box iw by ih with a space margin on top and both
    // sides; and inside it a relatively placed box ow by oh at left, top. shadowStyle is appended
    // inside that inner style.
    return QStringLiteral("<div class=\"item\" style=\"float:left\"><div style=\"margin:%1px %1px 0px;width:%2px;"
                          "height:%3px\"><div style=\"position:relative;left:%4px;top:%5px;width:%6px;height:%7px;")
               .arg(space)
               .arg(iw)
               .arg(ih)
               .arg(left)
               .arg(top)
               .arg(ow)
               .arg(oh) +
           shadowStyle + "\">" + inner + "</div></div>";
  }
  static QString img(int w, int h, const QString& src, int p) {
    // p sets both the left and top offsets of the picture inside its box.
    return QStringLiteral("<img border=0 width=%1 height=%2 src=\"%3\" style=\"position:relative;left:%4px;top:%4px\" />")
        .arg(w)
        .arg(h)
        .arg(src)
        .arg(p);
  }
  // Settings the layout tests share: 5 spacing, 2 padding, 100 by 100 thumbnails, and target 0,
  // which opens each picture in a _blank window.
  Attrs base() const {
    return {{"subfolder", "images/"}, {"space", "5"}, {"padding", "2"}, {"thumbwidth", "100"},
            {"thumbheight", "100"}, {"imgtarget", "0"}};
  }
};

TEST_F(GalleryHtmlTest, SmallPictureIsCentredAtItsOwnSize) {
  // The item is 100 plus twice the padding, 104. The 50 by 40 picture's box is 54 by 44, centred
  // at left (104-54)/2 = 25 and top (104-44)/2 = 30.
  TXMLWebComponent* c =
      add(ckGallery, base() + Attrs{{"files", "/p/a.png"}, {"imgwidths", "50"}, {"imgheights", "40"}});
  // Item 104 x 104; picture box 54 x 44.
  EXPECT_EQ(ComponentToHtml(c, true),
            box() + "\">\r\n" +
                item(104, 104, 5, 25, 30, 54, 44,
                     "<a href=\"images/a.png\" target=\"_blank\">" + img(50, 40, "images/a.png", 2) + "</a>") +
                "</div>\r\n</div>\r\n");
}

TEST_F(GalleryHtmlTest, LayoutCases) {
  struct GalleryCase {
    const char* name;
    Attrs attrs;
    QStringList present;
    QStringList absent;
  };
  // Worked sizes for the cases below. 300x150 kept in proportion fits 100x50, with box 104x54 at
  // top (104-54)/2 = 25. Without maintain it is stretched to 100x100. A shadow grows the item to
  // 110 and the box to 60x50. Border 3 gives the same 110, with the IE box including the border.
  // In the bad-size case, b's width is abc and d has none, so both are left out.
  const QList<GalleryCase> cases = {
      {"large picture kept in proportion", {{"files", "/p/a.png"}, {"imgwidths", "300"}, {"imgheights", "150"},
                                            {"maintain", "1"}},
       {img(100, 50, "images/a.png", 2), "left:0px;top:25px;width:104px;height:54px;"}, {}},
      {"large picture stretched to the box", {{"files", "/p/a.png"}, {"imgwidths", "300"}, {"imgheights", "150"}},
       {img(100, 100, "images/a.png", 2)}, {}},
      {"thumbnails: the small picture links to the full one",
       {{"files", "/p/a.png"}, {"imgwidths", "50"}, {"imgheights", "40"}, {"thumb", "1"}, {"prefix", "tn_"}},
       {"<a href=\"images/a.png\" target=\"_blank\">" + img(50, 40, "images/tn_a.png", 2)}, {}},
      {"pop-up window of the natural size",
       {{"files", "/p/a.png"}, {"imgwidths", "300"}, {"imgheights", "150"}, {"imgtarget", "2"}},
       {"<a href=\"#\" onclick=\"window.open('images/a.png', 'Gallery','toolbar=0,menubar=0,location=0,status=0,"
        "scrollbars=0,width=300,height=150');return false;\">"},
       {"target="}},
      {"named frame", {{"files", "/p/a.png"}, {"imgwidths", "5"}, {"imgheights", "5"}, {"imgtarget", "3"},
                       {"targetframe", "main"}},
       {"target=\"main\""}, {}},
      {"shadow from the picture folder",
       {{"files", "/p/a.png"}, {"imgwidths", "50"}, {"imgheights", "40"}, {"shadow", "1"}},
       {"width:110px;height:110px\">",
        "left:25px;top:30px;width:60px;height:50px;background:url('images/shadow.png') no-repeat right bottom;\">"},
       {}},
      {"framed picture with the default colour",
       {{"files", "/p/a.png"}, {"imgwidths", "50"}, {"imgheights", "40"}, {"border", "1"}, {"borderwidth", "3"}},
       {"width:110px;height:110px\">",
        "<!--[if IE]><div style=\"position:relative;width:60px;height:50px;border:3px solid #C0C0C0\"><![endif]-->\r\n"
        "<!--[if !IE]>--><div style=\"position:relative;width:54px;height:44px;border:3px solid #C0C0C0\"><!--<![endif]-->"
        "<a href=\"images/a.png\" target=\"_blank\">" + img(50, 40, "images/a.png", 2) + "</a></div></div></div>"},
       {}},
      {"titles in bold italics, escaped",
       {{"files", "/p/a.png,/p/b.png"}, {"imgwidths", "5,5"}, {"imgheights", "5,5"}, {"title", "1"},
        {"titles", "A<1>,B"}, {"titlesize", "9"}, {"titlefont", "Arial"}, {"titlestyle", "3"}},
       {"<div style=\"margin:0px 5px 5px;white-space:nowrap;overflow:hidden;width:104px;text-align:center;"
        "font:12px Arial;color:black\"><B><I>A&lt;1&gt;</I></B></div></div>\r\n",
        "<B><I>B</I></B>"},
       {}},
      {"an entry with a bad size is left out, the others stay",
       {{"files", "/p/a.png,/p/b.png,/p/c.png,/p/d.png"}, {"imgwidths", "50,abc,60"}, {"imgheights", "40,40,40,40"}},
       {"images/a.png", "images/c.png"}, {"images/b.png", "images/d.png"}},
  };
  for (const GalleryCase& g : cases) {
    SCOPED_TRACE(g.name);
    while (page_->GetComponentCount() > 0) page_->RemoveComponent(page_->GetComponent(0));
    const QString h = ComponentToHtml(add(ckGallery, base() + g.attrs), true);
    // Every case must produce the same wrapper and at least one item, so even the bad-size case
    // starts with a.png's item.
    EXPECT_TRUE(h.startsWith(box() + "\">\r\n<div class=\"item\"")) << h.toStdString();
    EXPECT_TRUE(h.endsWith("</div>\r\n</div>\r\n"));
    for (const QString& p : g.present) EXPECT_TRUE(h.contains(p)) << p.toStdString() << "\nin\n" << h.toStdString();
    // absent catches entries dropped by a bad size and a target attribute the pop-up case must not
    // write.
    for (const QString& a : g.absent) EXPECT_FALSE(h.contains(a)) << a.toStdString();
  }
}

TEST_F(GalleryHtmlTest, PreviewAndDesignUseLocalFiles) {
  const QString dir = makeTempDir("gal");
  makePicture(dir + "a.png", 50, 40, Qt::red);
  // The thumbnail path is computed for 100 by 100, matching base(), so the gallery finds this
  // file.
  makePicture(GalleryThumbPath("tn_", dir + "a.png", 100, 100, false), 25, 20, Qt::red);
  TXMLWebComponent* c = add(ckGallery, base() + Attrs{{"files", dir + "a.png"}, {"imgwidths", "50"},
                                                      {"imgheights", "40"}, {"thumb", "1"}, {"prefix", "tn_"},
                                                      {"shadow", "1"}});
  const QString preview = ComponentToHtml(c, false);
  EXPECT_TRUE(preview.contains("<a href=\"" + fileUrl(dir + "a.png") + "\" target=\"_blank\">" +
                               img(50, 40, fileUrl(GalleryThumbPath("tn_", dir + "a.png", 100, 100, false)), 2)))
      << preview.toStdString();
  // In preview, the shadow is addressed at its local file in ComponentFolder, not in the picture
  // folder.
  EXPECT_TRUE(preview.contains("url('" + fileUrl(ComponentFolder + "shadow.png") + "')"));
  // The design view shows the full picture as a bare image: it starts straight with the items,
  // with no links and no thumbnail.
  const QString design = GalleryDesignHtml(c);
  EXPECT_TRUE(design.startsWith("<div class=\"item\"")) << design.toStdString();
  EXPECT_TRUE(design.contains(img(50, 40, fileUrl(dir + "a.png"), 2)));
  EXPECT_FALSE(design.contains("<a "));
  // The general design call gives the gallery exactly the same HTML.
  EXPECT_EQ(ComponentToDesignHtml(c), design);
}

}  // namespace
}  // namespace tavolin::test
