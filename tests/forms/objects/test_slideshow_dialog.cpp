// The slide-show dialog: its three lists move together, OK needs a picture,
// a new show takes its first picture's size, and edits record what changed.
#include "forms/objects/wEditorSlideShow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSpinBox>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "forms/common/AttrUpdate.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"

namespace tavolin {
namespace {

// Collects each item's Name in list order, so the recorded attribute names, order included, can be
// checked against an expected vector in one EXPECT_EQ.
std::vector<std::string> names(const TAttributeList& list) {
  std::vector<std::string> out;
  for (const TAttributeItem& a : list) out.push_back(a.Name.toStdString());
  return out;
}

class SlideShowDialogTest : public ::testing::Test {
 protected:
  // Settings are reset before the site is built so each test starts from defaults; CurrentSite
  // points at the fixture's own site and TearDown clears it before site_ is destroyed.
  void SetUp() override {
    InitPaths();
    ResetSettingsToDefaults();
    site_.NewSite();
    CurrentSite = &site_;
    pics_ = test::makeTempDir("showpics");
  }
  void TearDown() override { CurrentSite = nullptr; }
  // Writes a w×h solid-colour GIF into pics_ and returns its path; a failed save is reported as a
  // non-fatal failure and the path is still returned.
  QString picture(const char* name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    EXPECT_TRUE(SaveGif(img, pics_ + name));
    return pics_ + name;
  }
  // The raw pointer is taken before the move, because c is empty once the page has taken it.
  TXMLWebComponent* add() {
    auto c = site_.GetPage(0)->NewComponent(ckSlideShow);
    TXMLWebComponent* raw = c.get();
    site_.GetPage(0)->AddComponent(std::move(c));
    return raw;
  }
  TXMLWebSite site_;
  QString pics_;
};

TEST_F(SlideShowDialogTest, ListButtonsMoveLinksAndTitlesWithTheirPictures) {
  TfrmEditorSlideShow d;
  EXPECT_EQ(d.Tabs->currentIndex(), 0);
  EXPECT_EQ(d.cbbTextPosition->currentText(), "top");
  EXPECT_EQ(d.TitleColor(), clNone);
  EXPECT_EQ(d.TitleBgColor(), clNone);
  // Seeding ImagePath shows which folder the chooser is asked to open, and that adding replaces it
  // with the chosen files' folder.
  ImagePath = "/start/";
  QString asked;
  // These paths are never created: filling the list does not need the files to exist.
  d.ChooseFiles = [&](const QString& folder, const QString&) {
    asked = folder;
    return QStringList{pics_ + "a.gif", pics_ + "b.gif", pics_ + "c.gif"};
  };
  d.btnAddClick();
  EXPECT_EQ(asked, "/start/");
  EXPECT_EQ(ImagePath, pics_);
  EXPECT_EQ(d.lstFiles->currentRow(), -1);  // adding selects nothing
  // Without a selection the buttons do nothing.
  d.btnUpClick();
  d.btnRemoveClick();
  int linkCalls = 0;
  d.EditLink = [&](QString& url, QString& title) {
    ++linkCalls;
    url = "page://" + title + "x";
    title = "T" + QString::number(linkCalls);
    return true;
  };
  d.btnLinkClick();
  EXPECT_EQ(linkCalls, 0);
  d.lstFiles->setCurrentRow(1);
  d.btnLinkClick();
  EXPECT_EQ(d.Links(), (QStringList{"", "page://x", ""}));
  // Moving b.gif up carries its link and title with it: files b, a, c and titles T1, "", "".
  d.btnUpClick();
  EXPECT_EQ(d.lstFiles->currentRow(), 0);
  d.btnUpClick();  // at the top: nothing
  EXPECT_EQ(d.Files(), (QStringList{pics_ + "b.gif", pics_ + "a.gif", pics_ + "c.gif"}));
  EXPECT_EQ(d.Titles(), (QStringList{"T1", "", ""}));
  d.lstFiles->setCurrentRow(2);
  d.btnDownClick();  // at the bottom: nothing
  // Removing c.gif at row 2 leaves two rows and selects row 1.
  d.btnRemoveClick();  // the last: the new last is selected
  EXPECT_EQ(d.lstFiles->currentRow(), 1);
  d.lstFiles->setCurrentRow(0);
  // Removing b.gif at row 0 leaves only a.gif with its empty link, still selected.
  d.btnRemoveClick();
  EXPECT_EQ(d.Files(), QStringList{pics_ + "a.gif"});
  EXPECT_EQ(d.Links(), QStringList{""});
  EXPECT_EQ(d.lstFiles->currentRow(), 0);
  d.btnRemoveClick();
  EXPECT_TRUE(d.Files().isEmpty());
  d.btnOKClick();
  EXPECT_NE(d.result(), QDialog::Accepted);  // no picture: refused
}

TEST_F(SlideShowDialogTest, NewShowTakesItsFirstPicturesSize) {
  // A .gif name holding plain text, so reading its size fails.
  QFile junk(pics_ + "junk.gif");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  struct Case {
    const char* name;
    QStringList files;
    int width, height;
  };
  // Only the first picture is measured: a readable first gives 120×80 although the second is junk,
  // and an unreadable first falls back to 50×50 although the second reads.
  const Case cases[] = {{"readable", {picture("p.gif", 120, 80), junk.fileName()}, 120, 80},
                        {"unreadable first", {junk.fileName(), picture("q.gif", 10, 10)}, 50, 50}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TXMLWebComponent* c = add();
    ASSERT_TRUE(RunSlideShowInsertDialog(nullptr, c, [&](TfrmEditorSlideShow& d) {
      d.ChooseFiles = [&](const QString&, const QString&) { return k.files; };
      d.btnAddClick();
      return true;
    }));
    EXPECT_EQ(c->GetWidth(), k.width);
    EXPECT_EQ(c->GetHeight(), k.height);
    // The files are stored as comma text in list order, and the preview is the first of them.
    EXPECT_EQ(SplitCommaText(c->GetAttr("files")), k.files);
    EXPECT_EQ(c->GetAttr("previewfile"), k.files.first());
    EXPECT_EQ(c->GetAttr("showbutton"), "1");
    EXPECT_EQ(c->GetAttr("duration"), "5");
    EXPECT_EQ(c->GetAttr("titleposition"), "0");
    // Unset colours are empty, not colour text.
    EXPECT_TRUE(c->GetNode().hasAttribute("titlecolor"));
    EXPECT_EQ(c->GetAttr("titlecolor"), "");
    EXPECT_EQ(c->GetAttr("titlebgcolor"), "");
  }
  // The size of an empty show, as a stored object without pictures saves it.
  TfrmEditorSlideShow empty;
  TXMLWebComponent* c = add();
  EXPECT_TRUE(empty.SaveToComponent(c, nullptr, true));
  EXPECT_EQ(c->GetWidth(), 300);
  EXPECT_EQ(c->GetHeight(), 200);
  EXPECT_EQ(c->GetAttr("previewfile"), "");
  EXPECT_FALSE(RunSlideShowInsertDialog(nullptr, add(), [](TfrmEditorSlideShow&) { return true; }));
}

TEST_F(SlideShowDialogTest, EditRecordsWhatChangedAndNeverTheSize) {
  const QString a = picture("a.gif", 120, 80), b = picture("b.gif", 30, 30);
  TXMLWebComponent* c = add();
  ASSERT_TRUE(RunSlideShowInsertDialog(nullptr, c, [&](TfrmEditorSlideShow& d) {
    d.ChooseFiles = [&](const QString&, const QString&) { return QStringList{a}; };
    d.btnAddClick();
    return true;
  }));
  // recorded lists the attribute names the edit must report, in order; files is the expected
  // FilesChanged.
  struct Case {
    const char* name;
    std::function<void(TfrmEditorSlideShow&)> change;
    std::vector<std::string> recorded;
    bool files;
  };
  const Case cases[] = {
      {"nothing", [](TfrmEditorSlideShow&) {}, {}, false},
      {"a link",
       [](TfrmEditorSlideShow& d) {
         d.EditLink = [](QString& url, QString&) {
           url = "http://example.com/";
           return true;
         };
         d.btnLinkClick();  // the first picture is selected on loading
       },
       {"links"},
       false},
      {"a picture first",
       [&](TfrmEditorSlideShow& d) {
         // b.gif added and moved first changes files, links, titles and the preview, and sets
         // FilesChanged.
         d.ChooseFiles = [&](const QString&, const QString&) { return QStringList{b}; };
         d.btnAddClick();
         d.lstFiles->setCurrentRow(1);
         d.btnUpClick();
       },
       {"files", "links", "titles", "previewfile"},
       true},
      {"settings and colours",
       [](TfrmEditorSlideShow& d) {
         d.chkShowButton->setChecked(false);
         d.SpinEdit_Duration->setValue(9);
         d.cbbTextPosition->setCurrentIndex(1);
         // 0x0000FF is saved as "#FF0000": the low byte of the colour value is written as red.
         d.SetTitleColor(0x0000FF);
         d.ChooseColor = [](TColor initial, TColor* chosen) {
           EXPECT_EQ(initial, TColor(26367));  // unset: starts from the default band colour
           *chosen = 0x00FF00;
           return true;
         };
         // The last action of the background-colour menu asks ChooseColor for a colour.
         d.tbiBgColor->menu()->actions().last()->trigger();
       },
       {"showbutton", "duration", "titleposition", "titlecolor", "titlebgcolor"},
       false},
  };
  // All cases edit the same component in turn, so each starts from what the cases before it left.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh record per case, so the names checked belong to this case only.
    WItemComponent item(c->GetId());
    ASSERT_TRUE(RunSlideShowEditDialog(nullptr, site_.GetPage(0), c, &item, [&](TfrmEditorSlideShow& d) {
      k.change(d);
      return true;
    }));
    EXPECT_EQ(names(item.Items), k.recorded);
    EXPECT_EQ(item.FilesChanged, k.files);
    // The width stays 120 even after the 30×30 b.gif becomes first: editing never resizes.
    EXPECT_EQ(c->GetWidth(), 120);
    if (k.name == std::string("settings and colours")) {
      EXPECT_EQ(AttrListNewValue(item.Items, "titlecolor"), "#FF0000");
      EXPECT_EQ(AttrListNewValue(item.Items, "titlebgcolor"), "#00FF00");
      EXPECT_EQ(AttrListNewValue(item.Items, "showbutton"), "0");
    }
  }
  // Stored lists of odd lengths load side by side with the pictures.
  c->SetAttr("files", "x.gif,y.gif");
  c->SetAttr("links", "l1,l2,l3");
  c->SetAttr("titles", "");
  c->SetAttr("titlecolor", "#123456");
  TfrmEditorSlideShow d;
  d.LoadFromComponent(c);
  EXPECT_EQ(d.Links(), (QStringList{"l1", "l2"}));
  EXPECT_EQ(d.Titles(), (QStringList{"", ""}));
  EXPECT_EQ(d.lstFiles->currentRow(), 0);
  EXPECT_EQ(ColorToHtml(d.TitleColor()), "#123456");
  EXPECT_EQ(d.TitleBgColor(), clNone);
}

}  // namespace
}  // namespace tavolin
