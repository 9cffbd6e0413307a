// The Properties dialog, the fill effects dialog and the list entry dialog:
// what they show for an object, what OK records and writes, and that Cancel
// leaves the object alone.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
#include "forms/common/ColorButton.h"
#include "forms/objects/wComProperty.h"
#include "forms/objects/wEditorParams.h"
#include "forms/objects/wShapeFillEffect.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "publish/ComponentHtml.h"
#include "publish/cwWebShape.h"

namespace tavolin {
namespace {

// Flattens each recorded change to "name=old>new", so an attribute that had no value reads
// "name=>new". The list keeps its order, so the tests check the order in which the dialog records
// changes as well as the changes themselves.
std::vector<std::string> describe(const TAttributeList& list) {
  std::vector<std::string> out;
  for (const TAttributeItem& a : list)
    out.push_back((a.Name + u'=' + a.OldValue + u'>' + a.NewValue).toStdString());
  return out;
}

// Each test loads its own copy of the objects fixture from a fresh temporary folder, so anything
// OK writes never reaches the fixture file. CurrentSite points at that copy while the test runs
// and is cleared in TearDown, so no later test sees a site that has been freed.
class ComPropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    const QString dir = test::makeTempDir("props");
    ASSERT_TRUE(QFile::copy(test::fixturePath("editor/objects.wss"), dir + "objects.wss"));
    site = std::make_unique<TXMLWebSite>();
    // A successful load returns 1. If it does not, the test stops before page is set.
    ASSERT_EQ(site->LoadFromFile(dir + "objects.wss"), 1);
    CurrentSite = site.get();
    // Every lookup through find searches only this first page.
    page = site->GetPage(0);
  }
  void TearDown() override { CurrentSite = nullptr; }
  TXMLWebComponent* find(const char* id) const { return page->FindComponent(QString::fromLatin1(id)); }
  // Serialises the whole site document, so a before-and-after comparison catches a write anywhere
  // in the site and not only on the object being edited.
  std::string xml() const { return site->GetDocument().toXml().toStdString(); }

  // Runs the dialog as the Properties command does; edit changes it before OK.
  bool run(const char* id, const std::function<bool(TfrmComProperty&)>& edit, WItemComponent* item,
           TComPropertyResult* result = nullptr, bool borders = false) {
    // The edit callback's return value picks OK (true) or Cancel (false), and the tests expect run
    // to return the same value. When borders is true, the dialog opens as "Colors and Borders..."
    // does, not on the kind's usual first page.
    return RunComPropertyDialog(nullptr, page, find(id), borders, item, result, edit);
  }

  std::unique_ptr<TXMLWebSite> site;
  TXMLWebPage* page = nullptr;
};

// Runs Cancel on one object of each of eight kinds after changing its left and width. For each
// kind, nothing may be recorded and the serialised site must stay exactly the same.
TEST_F(ComPropertyTest, CancelRecordsAndWritesNothing) {
  for (const char* id : {"rect1", "field1", "img1", "hr1", "marquee1", "embed1", "form1", "list1"}) {
    SCOPED_TRACE(id);
    // Taken again for each kind, so a write left over from one kind cannot hide a write by the
    // next.
    const std::string before = xml();
    WItemComponent item(QString::fromLatin1(id));
    EXPECT_FALSE(run(id, [](TfrmComProperty& d) {
      d.EditWidth->setText("77");
      d.EditLeft->setText("5");
      return false;
    }, &item));
    EXPECT_TRUE(item.Items.isEmpty());
    EXPECT_EQ(xml(), before);
  }
}

// OK is pressed with nothing edited. Anything recorded is therefore a value the dialog fills in
// and saves by itself, such as a border it shows for a rectangle that has none stored.
TEST_F(ComPropertyTest, OkWithoutChangesRecordsOnlyWhatTheDialogSettlesForTheFirstTime) {
  struct Case {
    const char* id;
    std::vector<std::string> recorded;
  };
  const Case cases[] = {
      // A rectangle never given a border colour or width gets the ones it is drawn with.
      {"rect1", {"bordercolor=>#000000", "borderwidth=>1"}},
      // Unticked boxes and numbers at 0 for attributes never set are no change.
      {"field1", {}},
      // A marquee at its defaults records no marquee attribute; its border
      // page settles colour and width.
      {"marquee1", {"bordercolor=>#808080", "borderwidth=>3"}},
      {"form1", {}},
      {"list1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WItemComponent item(QString::fromLatin1(c.id));
    // The callback edits nothing and accepts the dialog.
    ASSERT_TRUE(run(c.id, [](TfrmComProperty&) { return true; }, &item));
    EXPECT_EQ(describe(item.Items), c.recorded);
  }
  // The marquee's own attributes stay unset after OK, which matches the empty list recorded for
  // the marquee above.
  EXPECT_EQ(find("marquee1")->GetAttr("behavior"), "");
  EXPECT_EQ(find("marquee1")->GetAttr("scrolldelay"), "");
  // Written even where nothing was recorded.
  EXPECT_EQ(find("field1")->GetAttr("inputtype"), "0");
}

// A picture object's file may be a Windows metafile: browsing for one reads
// its size, and OK records it as the object's picture.
TEST_F(ComPropertyTest, APictureObjectTakesAMetafileWithItsSize) {
  // Writes a small metafile whose bounds are 2000 by 1000. Browsing must report 192 by 96 for it,
  // which keeps the 2:1 ratio of the bounds.
  const QString wmf = test::makeTempDir("propmeta") + "chart.wmf";
  QFile f(wmf);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(test::WmfBuilder(true, QRect(0, 0, 2000, 1000), 1000).solidBrush(0, 0).rectangle(0, 0, 1000, 1000).bytes());
  f.close();
  WItemComponent item("img1");
  QString filter;
  ASSERT_TRUE(run("img1", [&](TfrmComProperty& d) {
    // This replaces the file chooser, so no file window opens. It returns the metafile and keeps
    // the filter it was asked with, so the test can check that metafiles are offered.
    d.ChooseFile = [&](const QString&, const QString&, const QString& asked) {
      filter = asked;
      return wmf;
    };
    d.BrowseImageClick();
    EXPECT_EQ(d.EditImageSrc->text(), wmf);
    // Only checks that the shown size contains the width. The exact width and height are checked
    // on the saved attributes below.
    EXPECT_TRUE(d.lbImageSize->text().contains("192")) << d.lbImageSize->text().toStdString();
    return true;
  }, &item));
  EXPECT_TRUE(filter.contains("*.wmf"));
  // OK writes the picture name together with the size that browsing read.
  EXPECT_EQ(find("img1")->GetAttr("src"), wmf);
  EXPECT_EQ(find("img1")->GetAttrInt("originwidth"), 192);
  EXPECT_EQ(find("img1")->GetAttrInt("originheight"), 96);
}

// The object's attributes with empty ones left out: missing and empty read the same.
QStringList valuesOf(const TXMLWebComponent* c) {
  // The list is sorted so that attribute order does not matter. Empty values are left out, so an
  // attribute that undo blanks compares equal to one that was never there.
  QStringList out;
  for (const QString& name : c->GetNode().attributeNames())
    if (!c->GetAttr(name).isEmpty()) out << name + "=" + c->GetAttr(name);
  out.sort();
  return out;
}

// Uses the fill effects dialog from inside Properties on a rectangle with a solid fill, then
// undoes the recorded change.
TEST_F(ComPropertyTest, FillEffectsTurnARectangleIntoAGradientAndUndoBringsTheColourBack) {
  const QStringList before = valuesOf(find("rect1"));
  auto item = std::make_unique<WItemComponent>("rect1");
  TComPropertyResult result;
  ASSERT_TRUE(run("rect1", [](TfrmComProperty& d) {
    // A rectangle opens on the box and line page even without the borders flag.
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tbsBoxLine);
    // The fill dialog is not shown. This callback sets two colours, the first gradient style and
    // its second variant, then accepts.
    d.ExecFillEffects = [](TfrmFillShape& f) {
      f.SetColorOne(0x0000FF);
      f.SetColorTwo(0xFF0000);
      f.SetGradientStyle(0);
      f.SetVariant(1);
      return true;
    };
    d.FillEffectsClick();
    // Once a gradient is chosen, the plain fill colour shown is clNone.
    EXPECT_EQ(d.FillColor(), clNone);
    return true;
  }, item.get(), &result));
  EXPECT_TRUE(result.filesChanged);
  EXPECT_EQ(result.outerWidth, 120);
  // TColor stores its bytes in the reverse order of "#RRGGBB", as the outline test shows with
  // #123456 drawn as 0x563412. So colour one, 0x0000FF, is recorded as fromcolor #FF0000, and
  // colour two, 0xFF0000, as tocolor #0000FF.
  EXPECT_EQ(describe(item->Items),
            (std::vector<std::string>{"bgcolor=#FFCC00>", "bordercolor=>#000000", "borderwidth=>1",
                                      "fillstyle=0>2", "fromcolor=>#FF0000", "tocolor=>#0000FF"}));
  TXMLWebComponent* rect = find("rect1");
  EXPECT_EQ(rect->GetAttr("fillstyle"), "2");  // written at once
  // Choosing a gradient does not give the rectangle a box border style.
  EXPECT_EQ(rect->GetAttr("borderstyle"), "");
  // Redo applies the recorded new values and Undo applies the old ones. After the pair, the
  // non-empty attributes must match those from before the dialog, with bgcolor back and the
  // gradient attributes emptied.
  item->Redo(page);
  item->Undo(page);
  EXPECT_EQ(valuesOf(rect), before);
}

// OK on an outlined shape changes nothing of what is drawn: the dialog shows
// the outline colour the shape is drawn with, stored or not.
TEST_F(ComPropertyTest, OkLeavesAShapesOutlineAsItIsDrawn) {
  // In each case, drawn is the TColor the shape's picture is drawn with, with stored (if any)
  // written as "#RRGGBB". The bytes are reversed in TColor, so #123456 becomes 0x563412.
  const struct {
    int kind;
    const char* storedColor;  // null: none stored
    TColor drawn;
  } cases[] = {
      {ckShape, nullptr, clBlack},       {ckRoundRect, nullptr, clBlack},
      {ckEllipse, nullptr, clBlack},     {ckShape, "#00FF00", 0x00FF00},
      {ckEllipse, "#123456", 0x563412},
  };
  TXMLWebComponent* shape = find("rect1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // One object is reused for every case, so its kind, its outline flag and its stored colour are
    // all reset at the start of each case.
    shape->SetType(c.kind);
    shape->SetAttr("spborder", "1");
    if (c.storedColor)
      shape->SetAttr("bordercolor", c.storedColor);
    else
      shape->RemoveAttr("bordercolor");
    TWebShape before;
    before.LoadFromComponent(shape);
    // Checks the drawn colour before the dialog runs, so a failure after OK can only come from the
    // dialog.
    ASSERT_EQ(before.BorderColor, c.drawn);
    WItemComponent item("rect1");
    ASSERT_TRUE(run("rect1", [&](TfrmComProperty& d) {
      EXPECT_EQ(d.tbxBorderColor->Color(), c.drawn);
      return true;
    }, &item));
    TWebShape after;
    after.LoadFromComponent(shape);
    EXPECT_EQ(after.BorderColor, c.drawn);
    // OK must also leave the outline turned on.
    EXPECT_EQ(after.Border, true);
  }
}

// The field's form list holds the page's two forms, with the field's own form selected. Choosing
// the second entry records parentform form1>form2, and it is recorded before the length change.
TEST_F(ComPropertyTest, FormFieldShowsItsFormAndMaxLengthReachesTheExportedTag) {
  RegisterComponentHtmlWriter();
  WItemComponent item("field1");
  ASSERT_TRUE(run("field1", [](TfrmComProperty& d) {
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tbsFormComponent);
    EXPECT_EQ(d.cbFormList->count(), 2);
    EXPECT_EQ(d.cbFormList->currentText(), "contact");
    EXPECT_EQ(d.EditValue->text(), "you@");
    EXPECT_EQ(d.SpinEdit_Form_EditLength->value(), 40);
    d.SpinEdit_Form_EditLength->setValue(80);
    d.cbFormList->setCurrentIndex(1);
    return true;
  }, &item));
  EXPECT_EQ(describe(item.Items),
            (std::vector<std::string>{"parentform=form1>form2", "maxlength=40>80"}));
  // The export may write the attribute with or without quotes, so both forms are accepted.
  EXPECT_TRUE(ComponentToHtml(find("field1"), true).contains("maxlength=\"80\"") ||
              ComponentToHtml(find("field1"), true).contains("maxlength=80"))
      << ComponentToHtml(find("field1"), true).toStdString();
}

// The stored options are read one line at a time, split at the first '='. Repeated names,
// bracketed names and names starting with ';' are all kept as ordinary rows.
TEST_F(ComPropertyTest, OptionListsAreReadLineByLineAndAFieldOfAGoneFormKeepsItsForm) {
  WItemComponent item("list1");
  ASSERT_TRUE(run("list1", [](TfrmComProperty& d) {
    // No entry is selected when the field's form is not on the page. OK must still leave the
    // stored form as it is (checked below).
    EXPECT_EQ(d.cbFormList->currentIndex(), -1);  // "form9" is not on the page
    EXPECT_EQ(d.lvOptions->topLevelItemCount(), 4);
    const QStringList expected = {"Red|1", "[x]|y", "Red|2", ";note|z"};
    for (int i = 0; i < d.lvOptions->topLevelItemCount() && i < expected.size(); ++i) {
      const QTreeWidgetItem* it = d.lvOptions->topLevelItem(i);
      EXPECT_EQ(it->text(0) + "|" + it->text(1), expected[i]);
    }
    // Blue=2 added, then moved up to the top.
    d.ExecAddParam = [](TfrmAddParam& p) {
      EXPECT_EQ(p.windowTitle(), "Add Option");
      p.SetParamName("Blue");
      p.SetParamValue("a=b");
      return true;
    };
    // After the add there are five rows with Blue last, at index 4. Four moves bring it to the
    // top, and the fifth move does nothing. That gives the order Blue, Red=1, [x], Red=2, ;note,
    // so removing index 2 removes [x].
    d.AddOptionClick();
    d.lvOptions->setCurrentItem(d.lvOptions->topLevelItem(4));
    for (int i = 0; i < 5; ++i) d.MoveOptionClick(-1);
    d.lvOptions->setCurrentItem(d.lvOptions->topLevelItem(2));
    d.RemoveOptionClick();
    return true;
  }, &item));
  // Each row is written back as name=value followed by CRLF. Blue's value "a=b" keeps its own '='.
  EXPECT_EQ(describe(item.Items),
            (std::vector<std::string>{"options=Red=1\r\n[x]=y\r\nRed=2\r\n;note=z\r\n>Blue=a=b\r\nRed=1\r\nRed=2\r\n;note=z\r\n"}));
  EXPECT_EQ(find("list1")->GetAttr("parentform"), "form9");
}

// In each case, the left and width typed before OK are compared with what is saved. " 7 " is
// trimmed to 7, and "-50" is saved as 50.
TEST_F(ComPropertyTest, SizesAreCheckedAsWholeNumbers) {
  struct Case {
    const char* left;
    const char* width;
    const char* savedLeft;
    const char* savedWidth;
  };
  const Case cases[] = {
      {"30", "-50", "30", "50"},
      {"12x", "abc", "20", "10"},  // not numbers: the stored left, MinWidth
      {" 7 ", "200", "7", "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Reset each time, so the case that is not a number has a known stored left (20) to fall back
    // to.
    find("rect1")->SetAttr("left", "20");
    WItemComponent item("rect1");
    ASSERT_TRUE(run("rect1", [&](TfrmComProperty& d) {
      d.EditLeft->setText(c.left);
      d.EditWidth->setText(c.width);
      return true;
    }, &item));
    EXPECT_EQ(find("rect1")->GetAttr("left"), c.savedLeft);
    EXPECT_EQ(find("rect1")->GetAttr("width"), c.savedWidth);
  }
}

// The picture shows as 94 by 74 with keep ratio ticked. Changing the width recomputes the height
// in whole numbers, as the inline comments trace.
TEST_F(ComPropertyTest, ImageBoxesShowThePictureInsideItsBorderAndKeepTheRatio) {
  WItemComponent item("img1");
  ASSERT_TRUE(run("img1", [](TfrmComProperty& d) {
    EXPECT_EQ(d.EditWidth->text(), "94");
    EXPECT_EQ(d.EditHeight->text(), "74");
    EXPECT_TRUE(d.chkKeepRatio->isChecked());
    d.EditWidth->setText("3");  // 3 x 80 / 100 = 2
    EXPECT_EQ(d.EditHeight->text(), "2");
    d.EditWidth->setText("1");  // 0 becomes 1
    EXPECT_EQ(d.EditHeight->text(), "1");
    d.chkKeepRatio->setChecked(false);
    d.EditWidth->setText("94");
    d.EditHeight->setText("74");
    return true;
  }, &item));
  // After the ratio is unticked and the box is set back to the size it opened with, OK records no
  // width or height.
  for (const TAttributeItem& a : item.Items) {
    EXPECT_NE(a.Name, "width");
    EXPECT_NE(a.Name, "height");
  }
  // A stored size of 0 gives no ratio to keep, and nothing fails.
  find("img1")->SetAttr("width", "0");
  // With a stored width of 0, the height is left as shown when the width changes, and nothing
  // divides by zero.
  WItemComponent again("img1");
  ASSERT_TRUE(run("img1", [](TfrmComProperty& d) {
    d.chkKeepRatio->setChecked(true);
    const QString h = d.EditHeight->text();
    d.EditWidth->setText("50");
    EXPECT_EQ(d.EditHeight->text(), h);
    return true;
  }, &again));
}

TEST_F(ComPropertyTest, RuleHeightFollowsItsSizeAndPlugInSavesItsControls) {
  WItemComponent rule("hr1");
  // OK with no edits writes the rule's height as 35.
  ASSERT_TRUE(run("hr1", [](TfrmComProperty&) { return true; }, &rule));
  EXPECT_EQ(find("hr1")->GetAttr("height"), "35");

  WItemComponent plugin("embed1");
  ASSERT_TRUE(run("embed1", [](TfrmComProperty& d) {
    EXPECT_TRUE(d.cbControl->isVisibleTo(&d));
    EXPECT_TRUE(d.cbControl->isChecked());
    EXPECT_EQ(d.lvParams->topLevelItemCount(), 1);
    d.cbControl->setChecked(false);
    return true;
  }, &plugin));
  EXPECT_EQ(find("embed1")->GetAttr("realcontrol"), "1");
  // The single parameter row is written as one name=value line ending in CRLF.
  EXPECT_EQ(find("embed1")->GetAttr("customparams"), "volume=50\r\n");
}

// The style list's index is the stored value, in the order of the site file;
// the export draws each with a style browsers know, for text boxes and
// pictures alike.
TEST_F(ComPropertyTest, BorderStylesAreStoredInTheSiteFilesOrderAndExportedAsBrowsersDrawThem) {
  // A new text object is added to the page so that the export can find it. The page takes
  // ownership, and text stays valid because it points into the page's copy.
  RegisterComponentHtmlWriter();
  auto made = page->NewComponent(ckText);
  TXMLWebComponent* text = made.get();
  page->AddComponent(std::move(made));
  const struct {
    const char* item;
    const char* stored;
    const char* css;  // empty: no border
  } cases[] = {{"none", "0", ""},           {"solid", "1", "solid"}, {"double", "2", "double"},
               {"groove", "3", "groove"},   {"ridge", "4", "ridge"}, {"inset", "5", "inset"},
               {"window-inset", "6", "inset"}, {"outset", "7", "outset"}};
  // The same eight styles are tried on the text object and on the picture. Each style's list
  // position is its stored value, and "window-inset" is exported as inset.
  for (TXMLWebComponent* c : {text, find("img1")}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.item) + " on " + c->GetId().toStdString());
      WItemComponent item(c->GetId());
      ASSERT_TRUE(RunComPropertyDialog(nullptr, page, c, true, &item, nullptr, [&](TfrmComProperty& d) {
        const int index = d.cbBorderStyle->findText(QString::fromLatin1(k.item));
        EXPECT_GE(index, 0);
        d.cbBorderStyle->setCurrentIndex(index);
        return true;
      }));
      EXPECT_EQ(c->GetAttr("borderstyle"), k.stored);
      const QString html = ComponentToHtml(c, true);
      EXPECT_FALSE(html.contains("window-inset")) << html.toStdString();
      if (*k.css)
        EXPECT_TRUE(html.contains(QStringLiteral("3px %1").arg(k.css))) << html.toStdString();
      else
        EXPECT_FALSE(html.contains("border:")) << html.toStdString();
      // Opened again, the list shows what was chosen.
      RunComPropertyDialog(nullptr, page, c, true, &item, nullptr, [&](TfrmComProperty& d) {
        EXPECT_EQ(d.cbBorderStyle->currentText(), k.item);
        return false;
      });
    }
  }
  // A value outside the list (a hand-edited file) has always been drawn as a
  // solid border: it shows as "solid" and stays as stored until another
  // style is chosen.
  text->SetAttr("borderstyle", "9");
  WItemComponent untouched(text->GetId());
  ASSERT_TRUE(RunComPropertyDialog(nullptr, page, text, true, &untouched, nullptr, [](TfrmComProperty& d) {
    EXPECT_EQ(d.cbBorderStyle->currentText(), "solid");
    // The width can still be edited, as it can for any border that is drawn.
    EXPECT_TRUE(d.SpinEdit_BorderWidth->isEnabled());
    return true;
  }));
  EXPECT_EQ(text->GetAttr("borderstyle"), "9");
  EXPECT_TRUE(ComponentToHtml(text, true).contains("3px solid"));
  ASSERT_TRUE(RunComPropertyDialog(nullptr, page, text, true, &untouched, nullptr, [](TfrmComProperty& d) {
    d.cbBorderStyle->setCurrentIndex(d.cbBorderStyle->findText("groove"));
    return true;
  }));
  EXPECT_EQ(text->GetAttr("borderstyle"), "3");
}

// With the borders flag set, the marquee opens on its border page and the plug-in does not. Both
// cancel, so run's result is ignored.
TEST_F(ComPropertyTest, BordersPageOpensWhereTheKindHasOne) {
  struct Case {
    const char* id;
    bool borders;
  };
  for (const Case& c : {Case{"marquee1", true}, Case{"embed1", false}}) {
    SCOPED_TRACE(c.id);
    WItemComponent item(QString::fromLatin1(c.id));
    run(c.id, [&](TfrmComProperty& d) {
      EXPECT_EQ(d.PageControl1->currentWidget() == d.tbsBoxLine, c.borders);
      return false;
    }, &item, nullptr, true);
  }
}

// Properties opens on "General" unless the kind's own page is the one to
// start on; "Colors and Borders..." starts on that page where the kind has it.
TEST_F(ComPropertyTest, EachKindOpensOnItsOwnStartingPage) {
  // Member pointers name the expected page. Each is resolved against the dialog that is actually
  // shown, through d.*.
  struct Case {
    int kind;
    int formType;
    QWidget* TfrmComProperty::*page;
    QWidget* TfrmComProperty::*borders;  // the page "Colors and Borders..." opens on
  };
  using D = TfrmComProperty;
  const Case cases[] = {
      {ckText, 0, &D::tbsGeneral, &D::tbsBoxLine},
      {ckTable, 0, &D::tbsGeneral, &D::tbsBoxLine},
      {ckImage, 0, &D::tbsImage, &D::tbsBoxLine},
      {ckShape, 0, &D::tbsBoxLine, &D::tbsBoxLine},
      {ckRoundRect, 0, &D::tbsBoxLine, &D::tbsBoxLine},
      {ckEllipse, 0, &D::tbsBoxLine, &D::tbsBoxLine},
      {ckFlash, 0, &D::tbsFlash, &D::tbsFlash},
      {ckMarquee, 0, &D::tbsMarquee, &D::tbsBoxLine},
      {ckHr, 0, &D::tbsHr, &D::tbsHr},
      {ckHtml, 0, &D::tbsHtml, &D::tbsHtml},
      {ckRollImage, 0, &D::tbsGeneral, &D::tbsGeneral},
      {ckForm, ffForm, &D::tbsForm, &D::tbsForm},
      {ckForm, ffText, &D::tbsFormComponent, &D::tbsFormComponent},
      {ckBookmark, 0, &D::tbsBookmark, &D::tbsBookmark},
      {ckEmbed, 0, &D::tbsPlugIn, &D::tbsPlugIn},
      {ckFlv, 0, &D::tbsFlv, &D::tbsFlv},
      {ckNavBar, 0, &D::tbsGeneral, &D::tbsGeneral},
      {ckJavaScript, 0, &D::tbsGeneral, &D::tbsGeneral},
      {ckIFrame, 0, &D::tbsGeneral, &D::tbsGeneral},
      {ckGallery, 0, &D::tbsGeneral, &D::tbsGeneral},
  };
  for (const Case& k : cases) {
    for (const bool borders : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << k.kind << " formtype " << k.formType << " borders " << borders);
      // Each component is made fresh, and not added to the page, for both openings. It is freed at
      // the end of the iteration. A formType of 0 leaves formtype unset.
      std::unique_ptr<TXMLWebComponent> c = page->NewComponent(k.kind);
      if (k.formType) c->SetAttrInt(QStringLiteral("formtype"), k.formType);
      WItemComponent item(c->GetId());
      bool shown = false;
      RunComPropertyDialog(nullptr, page, c.get(), borders, &item, nullptr, [&](TfrmComProperty& d) {
        shown = true;
        QWidget* want = d.*(borders ? k.borders : k.page);
        EXPECT_EQ(d.PageControl1->currentWidget(), want)
            << d.PageControl1->tabText(d.PageControl1->currentIndex()).toStdString();
        // The General tab stays visible whichever page the dialog starts on.
        EXPECT_TRUE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.tbsGeneral)));
        return false;
      });
      // Makes sure the dialog really ran, so a kind whose dialog never opens cannot pass without
      // checking anything.
      EXPECT_TRUE(shown);
    }
  }
}

TEST_F(ComPropertyTest, FillEffectsDialogLoadsAndSavesTheShapesFill) {
  TXMLWebComponent* rect = find("rect1");
  rect->SetAttr("fillstyle", "7");
  TfrmFillShape d;
  d.LoadFromComponent(rect);
  // Stored fillstyle 7 loads as the second style button with variant 2.
  EXPECT_TRUE(d.styleButtons[1]->isChecked());
  EXPECT_EQ(d.Variant(), 2);
  // The fifth style draws two variants: a third choice becomes its second.
  d.SetGradientStyle(4);
  EXPECT_EQ(d.Variant(), 1);
  // The fifth style has no third variant to preview.
  EXPECT_TRUE(d.Preview(2).isNull());
  d.btnOKClick();
  // btnOKClick turns the chosen style and variant into the saved fill style: style 4 with variant
  // 1 gives 18.
  EXPECT_EQ(d.FillStyle(), 18);
  TAttributeList list;
  d.SaveToComponent(rect, &list, false);
  // The two colours were never stored, so their defaults are recorded as new values, before the
  // style change.
  EXPECT_EQ(describe(list), (std::vector<std::string>{"fromcolor=>#FFFFFF", "tocolor=>#808080", "fillstyle=7>18"}));

  // A picture fill whose file is gone keeps only style and mode.
  TfrmFillShape p;
  // On the picture page, OK stays disabled until a file is named. A file that does not exist still
  // enables it.
  p.ShowPicturePage(true);
  EXPECT_FALSE(p.btnOK->isEnabled());
  p.SetPictureFile(test::makeTempDir("gone") + "gone.png");
  EXPECT_TRUE(p.btnOK->isEnabled());
  p.SetTiled(false);
  TAttributeList pictureList;
  p.SaveToComponent(rect, &pictureList, true);
  // Saving writes straight to the rectangle: -1 for a picture fill and mode 1 for an untiled
  // picture. No file name is kept, because the file does not exist.
  EXPECT_EQ(rect->GetAttr("fillstyle"), "-1");
  EXPECT_EQ(rect->GetAttr("fillmode"), "1");
  EXPECT_FALSE(rect->GetNode().hasAttribute("fillimage"));
}

}  // namespace
}  // namespace tavolin
