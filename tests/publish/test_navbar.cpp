/*
 * Exercises TNavBar: editing its button list, deriving bar and button sizes from layout and
 * pictures, loading from and saving to a component's XML attributes, falling back between button
 * pictures, drawing button states, exporting buttons as keyed GIFs, and bounding a button count
 * read from XML. Nav builds a fresh <Component> element from raw attribute text and binds a
 * TXMLWebComponent to it, so load and save round-trips can be checked through GetAttr. The button
 * and picture helpers make records and solid-colour image files on disk. gifKeyOfFile reads an
 * exported GIF back with giflib to find the colour its transparent index stands for.
 */
#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "model/dwWebComponent.h"
#include "platform/PictureFile.h"
#include "platform/XmlDom.h"
#include "publish/ComponentHtml.h"
#include "publish/cwNavBar.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gif_lib.h>

using namespace tavolin;

namespace {

// Keeps the XML document and the component bound to its root element together for the length of a
// test, so attributes written by SaveToComponent can be read back from the same element.
struct Nav {
  XmlDocument doc;
  TXMLWebComponent comp;
  explicit Nav(const QByteArray& attrs = QByteArray()) {
    // The attribute text is spliced into the tag unchanged, so callers must quote values
    // themselves; for example Nav("navcount=\"2\"") yields <Component type="5" id="nav1"
    // navcount="2"/>.
    doc.loadXml("<Component type=\"5\" id=\"nav1\" " + attrs + "/>");
    comp.SetNode(doc.documentElement());
  }
};

TNavBarRecord button(const QString& caption, int state = 0) {
  TNavBarRecord r;
  r.Caption = caption;
  r.Link = "page://" + caption;
  r.State = state;
  r.PreviewState = state;
  return r;
}

// The file format follows the extension of name (".gif", ".png"). A failed save is recorded as a
// test failure, but the path is still returned so the caller's own checks run and fail visibly.
QString picture(const QString& dir, const QString& name, int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  EXPECT_TRUE(SavePictureByExt(img, dir + name));
  return dir + name;
}

// Returns the transparent colour packed as 0xRRGGBB, read from the graphics control block of image
// 0. Returns -2 when the file cannot be opened and -1 when it cannot be read or has no transparent
// index; an index whose colour is (255,0,255) gives 0xFF00FF.
qint64 gifKeyOfFile(const QString& path) {
  int err = 0;
  GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &err);
  if (!gif) return -2;
  qint64 key = -1;
  GraphicsControlBlock gcb;
  if (DGifSlurp(gif) == GIF_OK && DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK &&
      gcb.TransparentColor >= 0) {
    // The index is looked up in the screen (global) colour map, so the result names a colour
    // rather than a palette slot.
    const GifColorType c = gif->SColorMap->Colors[gcb.TransparentColor];
    // Red is widened to qint64 before shifting; green and blue shift as int, which cannot overflow
    // for 8-bit values.
    key = (qint64(c.Red) << 16) | (c.Green << 8) | c.Blue;
  }
  DGifCloseFile(gif, &err);
  return key;
}

}  // namespace

// Trace of the list: after Insert(1) it is a,x,b,c; MoveUp(2) gives a,b,x,c; MoveDown(0) gives
// b,a,x,c; Delete(1) leaves b,x,c. MoveUp of the first and MoveDown of the last item change
// nothing, and GetItem past the end returns nullptr instead of failing.
TEST(NavBar, ButtonListOperations) {
  TNavBar bar;
  bar.Add(button("a"));
  bar.Add(button("b"));
  bar.Add(button("c"));
  bar.Insert(1, button("x"));
  ASSERT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.GetItem(1)->Caption, "x");
  bar.MoveUp(0);  // nothing
  bar.MoveUp(2);
  EXPECT_EQ(bar.GetItem(1)->Caption, "b");
  EXPECT_EQ(bar.GetItem(2)->Caption, "x");
  bar.MoveDown(3);  // last: nothing
  bar.MoveDown(0);
  EXPECT_EQ(bar.GetItem(0)->Caption, "b");
  EXPECT_EQ(bar.GetItem(1)->Caption, "a");
  bar.Delete(1);
  EXPECT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItem(1)->Caption, "x");
  EXPECT_EQ(bar.GetItem(7), nullptr);
  bar.Clear();
  EXPECT_EQ(bar.GetCount(), 0);
}

// With no pictures, the expected sums read as three buttons of 1 pixel each plus 5 per button
// along the layout axis. The default layout stacks buttons vertically, and SetNavStyle(0) turns
// the same total into the width.
TEST(NavBar, SizesFollowLayoutAndPicture) {
  TNavBar bar;
  for (const char* c : {"a", "b", "c"}) bar.Add(button(c));
  EXPECT_EQ(bar.GetBarWidth(), 1);
  EXPECT_EQ(bar.GetBarHeight(), 3 * 1 + 3 * 5);
  bar.SetNavStyle(0);
  EXPECT_EQ(bar.GetBarWidth(), 3 * 1 + 3 * 5);
  EXPECT_EQ(bar.GetBarHeight(), 1);

  const QString dir = test::makeTempDir("nav");
  Nav n("navwidth=\"50\" navheight=\"10\" navstyle=\"1\" navspace=\"5\" normalimage=\"" +
        picture(dir, "n.png", 120, 30, qRgb(0, 0, 200)).toUtf8() + "\" navcount=\"2\" navtext0=\"Home\" navtext1=\"News\"");
  TNavBar loaded;
  loaded.LoadFromComponent(&n.comp);
  // The picture's 120x30 size overrides the stored navwidth 50 and navheight 10.
  EXPECT_EQ(loaded.GetNavWidth(), 120);
  EXPECT_EQ(loaded.GetNavHeight(), 30);
  // Writing back stores the picture-derived button size and the whole bar size. In the vertical
  // layout the height is 2 buttons * 30 + 2 * navspace 5 = 70, and the width is the button width
  // 120.
  loaded.SaveToComponent(&n.comp, nullptr, true);
  EXPECT_EQ(n.comp.GetAttr("navwidth"), "120");
  EXPECT_EQ(n.comp.GetAttr("navheight"), "30");
  EXPECT_EQ(n.comp.GetAttr("width"), "120");
  EXPECT_EQ(n.comp.GetAttr("height"), "70");
}

// Alongside the stored attributes, this pins the defaults used for missing ones. The single
// navstate0 attribute fills both State and PreviewState, and a button with no navurl attribute
// gets an empty Link.
TEST(NavBar, LoadReadsEveryAttribute) {
  Nav n("navwidth=\"80\" navheight=\"20\" navspace=\"3\" navstyle=\"0\" hormargin=\"4\" "
        "vermargin=\"2\" fontname=\"DejaVu Sans\" fontsize=\"12\" fontcolor=\"255\" "
        "fontstyle=\"3\" mouseoversound=\"s.wav\" navcount=\"2\" navtext0=\"One\" "
        "navurl0=\"page://p1\" navtarget0=\"_blank\" navstate0=\"2\" navtext1=\"Two\"");
  TNavBar bar;
  bar.LoadFromComponent(&n.comp);
  EXPECT_EQ(bar.StoredWidth, 80);
  EXPECT_EQ(bar.NavSpace, 3);
  EXPECT_EQ(bar.NavStyle, 0);
  EXPECT_EQ(bar.HorMargin, 4);
  EXPECT_EQ(bar.VerMargin, 2);
  EXPECT_EQ(bar.TextAlign, 1);     // empty reads as centre
  EXPECT_EQ(bar.ActiveColor, 0u);  // missing reads as black
  EXPECT_EQ(bar.FontName, "DejaVu Sans");
  EXPECT_EQ(bar.FontColor, 255u);
  EXPECT_EQ(bar.FontStyle, 3);
  EXPECT_EQ(bar.MouseOverSound, "s.wav");
  ASSERT_EQ(bar.GetCount(), 2);
  EXPECT_EQ(bar.GetItem(0)->Target, "_blank");
  EXPECT_EQ(bar.GetItem(0)->State, 2);
  EXPECT_EQ(bar.GetItem(0)->PreviewState, 2);
  EXPECT_EQ(bar.GetItem(1)->Link, "");
}

// Deleting the last two of four buttons and saving must also remove the per-index attributes of
// indexes 2 and 3, so a later load cannot resurrect them. The values read back empty.
TEST(NavBar, SaveClearsDroppedButtonsAndRecordsChanges) {
  Nav n("navcount=\"4\" navtext0=\"a\" navtext1=\"b\" navtext2=\"c\" navtext3=\"d\" "
        "navstate3=\"1\"");
  TNavBar bar;
  bar.LoadFromComponent(&n.comp);
  bar.Delete(3);
  bar.Delete(2);
  bar.SaveToComponent(&n.comp, nullptr, true);
  EXPECT_EQ(n.comp.GetAttr("navcount"), "2");
  for (const char* a : {"navtext2", "navtext3", "navurl3", "navtarget2", "navstate3"})
    EXPECT_EQ(n.comp.GetAttr(a), "") << a;
  EXPECT_EQ(n.comp.GetAttr("navtext1"), "b");
  EXPECT_EQ(n.comp.GetAttr("activecolor"), "0");

  // With an undo list and no write, only the differences are recorded.
  bar.SetActiveColor(clNone);
  // Two changes against the saved element: the active colour and button 0's caption.
  bar.GetItem(0)->Caption = "A";
  TAttributeList undo;
  // With an undo list and write set to false, only the attributes whose values differ are
  // appended, in the order checked below, while the element itself keeps "a" in navtext0.
  bar.SaveToComponent(&n.comp, &undo, false);
  ASSERT_EQ(undo.size(), 2);
  EXPECT_EQ(undo[0].Name, "activecolor");
  EXPECT_EQ(undo[0].OldValue, "0");
  // clNone is written as its integer value in decimal text.
  EXPECT_EQ(undo[0].NewValue, "536870911");
  EXPECT_EQ(undo[1].Name, "navtext0");
  EXPECT_EQ(n.comp.GetAttr("navtext0"), "a");
}

// A mouse-over file that cannot be loaded leaves MouseOverPicture returning the normal picture,
// while MouseOverImage still reports the path that was set. With no loadable normal picture
// either, NormalPicture is nullptr.
TEST(NavBar, MouseOverFallsBackToNormalPicture) {
  const QString dir = test::makeTempDir("navpic");
  TNavBar bar;
  bar.SetNormalImage(picture(dir, "n.gif", 40, 12, qRgb(0, 0, 200)));
  bar.SetMouseOverImage(dir + "missing.gif");
  ASSERT_NE(bar.MouseOverPicture(), nullptr);
  EXPECT_EQ(bar.MouseOverPicture()->pixel(0, 0), qRgb(0, 0, 200));
  EXPECT_EQ(bar.MouseOverImage(), dir + "missing.gif");
  bar.SetMouseOverImage(picture(dir, "o.png", 40, 12, qRgb(200, 0, 0)));
  EXPECT_EQ(bar.MouseOverPicture()->pixel(0, 0), qRgb(200, 0, 0));
  bar.SetNormalImage(dir + "none.png");
  EXPECT_EQ(bar.NormalPicture(), nullptr);
}

// Colours in FontColor and ActiveColor are stored with blue in the high byte, so 0x0000FF draws as
// qRgb(255,0,0). State 0 draws the normal picture with the font colour, state 1 draws the
// mouse-over picture with the active colour, and -1 uses the button's own PreviewState.
TEST(NavBar, DrawButtonStatesAndExport) {
  const QString dir = test::makeTempDir("navexp");
  TNavBar bar;
  bar.FontName = "DejaVu Sans";
  bar.FontSize = 12;
  bar.FontColor = 0x000000;
  bar.ActiveColor = 0x0000FF;  // red
  bar.SetNormalImage(picture(dir, "n.png", 90, 24, qRgb(230, 230, 230)));
  bar.SetMouseOverImage(picture(dir, "o.png", 90, 24, qRgb(255, 255, 0)));
  bar.Add(button("Home"));
  bar.Add(button("More", 2));

  // DrawButton takes the left position second and the top position last, as the clipping test
  // below shows. Here both are 0, so each button is drawn onto a fresh 90x24 white canvas.
  auto render = [&](int state, int index) {
    QImage img(90, 24, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    bar.DrawButton(p, 0, state, index, 0);
    return img;
  };
  // Counts only exact colour matches. Antialiased caption edges are blends, so the checks ask for
  // more than 10 solid pixels rather than a fixed number.
  auto count = [](const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
    return n;
  };
  const QImage normal = render(0, 0);
  EXPECT_EQ(normal.pixel(1, 1), qRgb(230, 230, 230));
  EXPECT_GT(count(normal, qRgb(0, 0, 0)), 10);
  const QImage over = render(1, 0);
  EXPECT_EQ(over.pixel(1, 1), qRgb(255, 255, 0));
  EXPECT_GT(count(over, qRgb(255, 0, 0)), 10);
  // State 2 (preview state of button 1): no picture, active colour.
  const QImage other = render(-1, 1);
  EXPECT_EQ(other.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_GT(count(other, qRgb(255, 0, 0)), 10);

  // Each button is written as two GIFs, "<index>i.gif" drawn normally and "<index>a.gif" drawn
  // with the mouse-over picture (hence yellow at 1,1). They share a prefix of dir, "Nav" and 5
  // more characters, and every file keys out 0xFF00FF.
  const QString prefix = bar.ExportImages(dir);
  EXPECT_TRUE(prefix.startsWith(dir + "Nav"));
  EXPECT_EQ(prefix.size(), (dir + "Nav").size() + 5);
  for (const char* suffix : {"0i.gif", "0a.gif", "1i.gif", "1a.gif"}) {
    QImage img;
    ASSERT_TRUE(LoadPicture(prefix + suffix, &img)) << suffix;
    EXPECT_EQ(img.size(), QSize(90, 24));
    EXPECT_EQ(gifKeyOfFile(prefix + suffix), 0xFF00FF);
  }
  QImage a;
  ASSERT_TRUE(LoadPicture(prefix + "0a.gif", &a));
  EXPECT_EQ(a.pixel(1, 1), qRgb(255, 255, 0));

  // A fuchsia caption switches the key to white.
  bar.FontColor = 0xFF00FF;
  // A second export gets a new prefix. Because the caption now has the key's own colour, the key
  // moves to white so the text is not made transparent.
  const QString p2 = bar.ExportImages(dir);
  EXPECT_NE(p2, prefix);
  EXPECT_EQ(gifKeyOfFile(p2 + "0i.gif"), 0xFFFFFF);
}

// Alpha 77 in column 0 must become fully transparent, and alpha 204 in column 1 must become opaque
// grey. Neither may be blended with the key colour. An opaque pixel that already has the key's
// colour must still read back as opaque fuchsia.
TEST(NavBar, ExportCutsSoftPictureEdgesInsteadOfMixingTheKey) {
  const QString dir = test::makeTempDir("navsoft");
  // Grey button whose first column is 30% and second column 80% opaque.
  QImage pic(40, 16, QImage::Format_ARGB32);
  pic.fill(qRgb(120, 120, 120));
  for (int y = 0; y < 16; ++y) {
    pic.setPixel(0, y, qRgba(120, 120, 120, 77));
    pic.setPixel(1, y, qRgba(120, 120, 120, 204));
    pic.setPixel(30, y, qRgb(255, 0, 255));  // the key's colour, opaque
  }
  ASSERT_TRUE(SavePng(pic, dir + "soft.png"));
  TNavBar bar;
  bar.SetNormalImage(dir + "soft.png");
  bar.SetMouseOverImage(dir + "soft.png");
  // An empty caption leaves only picture pixels in the exported files.
  bar.Add(button(""));
  const QString prefix = bar.ExportImages(dir);
  for (const char* suffix : {"0i.gif", "0a.gif"}) {
    SCOPED_TRACE(suffix);
    QImage img;
    ASSERT_TRUE(LoadPicture(prefix + suffix, &img));
    EXPECT_EQ(gifKeyOfFile(prefix + suffix), 0xFF00FF);
    EXPECT_EQ(qAlpha(img.pixel(0, 8)), 0);
    EXPECT_EQ(img.pixel(1, 8), qRgb(120, 120, 120));
    EXPECT_EQ(img.pixel(20, 8), qRgb(120, 120, 120));
    EXPECT_EQ(img.pixel(30, 8), qRgb(255, 0, 255));
  }
}

// Drawn at left 10 and top 10 on a 30x20 button, the caption box spans x from 10+4 to 10+30 and y
// from 10+2 to 10+20-2. Every non-white pixel must lie inside it, which shows the overlong caption
// is clipped rather than spilling over.
TEST(NavBar, CaptionIsCutAtItsRectangle) {
  TNavBar bar;
  bar.FontName = "DejaVu Sans";
  bar.FontSize = 12;
  bar.FontColor = 0x000000;
  bar.StoredWidth = 30;
  bar.StoredHeight = 20;
  bar.VerMargin = 2;
  bar.TextAlign = 0;
  bar.HorMargin = 4;
  bar.Add(button("A caption far wider than its button"));
  QImage img(100, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    bar.DrawButton(p, 10, 0, 0, 10);
  }
  int inside = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) == qRgb(255, 255, 255)) continue;
      // Caption rectangle: left + margin to the button's right, top and
      // bottom moved in by the vertical margin.
      const bool in = x >= 14 && x < 40 && y >= 12 && y < 28;
      EXPECT_TRUE(in) << x << "," << y;
      inside += in;
    }
  EXPECT_GT(inside, 10);
}

// A hostile "navcount" cannot make the bar, its design view or its page HTML
// loop for ever: a bar never has more buttons than its element has attributes.
TEST(NavBar, HugeButtonCountIsBoundedByTheAttributes) {
  // The element has 7 attributes (type, id, navcount, navwidth, navheight, navtext0, navtext1), so
  // the count of two billion is cut to 7. Both loading and the design HTML then produce 7 buttons,
  // one <img each.
  Nav n("navcount=\"2000000000\" navwidth=\"10\" navheight=\"10\" navtext0=\"a\" navtext1=\"b\"");
  const int attributes = n.comp.GetNode().attributeCount();
  EXPECT_EQ(NavButtonCount(&n.comp), attributes);
  TNavBar bar;
  bar.LoadFromComponent(&n.comp);
  EXPECT_EQ(bar.GetCount(), attributes);
  EXPECT_EQ(bar.GetItem(1)->Caption, "b");
  const QString design = ComponentToDesignHtml(&n.comp);
  EXPECT_EQ(design.count("<img"), attributes);
  // Saving a shorter bar clears only what can exist.
  TNavBar shorter;
  shorter.Add(button("x"));
  TAttributeList changes;
  // Clearing indexes past the new count stops at the bounded count, so the element ends with far
  // fewer than 100 attributes.
  shorter.SaveToComponent(&n.comp, &changes, true);
  EXPECT_EQ(n.comp.GetAttr("navcount"), "1");
  EXPECT_LT(n.comp.GetNode().attributeCount(), 100);
  struct Case {
    const char* count;
    int expected;
  };
  // Zero, negative and non-numeric counts read as 0. "2" is kept because each small element has 3
  // attributes (type, id, navcount), so 2 does not exceed the bound.
  for (const Case& c : {Case{"0", 0}, Case{"-5", 0}, Case{"x", 0}, Case{"2", 2}}) {
    Nav small(QByteArray("navcount=\"") + c.count + "\"");
    EXPECT_EQ(NavButtonCount(&small.comp), c.expected) << c.count;
  }
}
