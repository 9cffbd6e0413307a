// The inline frame, payment button, publishing-file and photo gallery
// dialogs: what each loads, what OK records for the undo step (and writes
// for a new object), and that Cancel records nothing.
#include "forms/objects/wEditorFrame.h"
#include "forms/objects/wEditorPayPal.h"
#include "forms/objects/wEditorPhotoGallery.h"
#include "forms/objects/wEditorPublishFile.h"

#include "common/TestEnv.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwModelUtil.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <map>
#include <string>

namespace tavolin {
namespace {

// Converts to std::string for gtest messages and for comparing with std::string tables.
std::string str(const QString& s) { return s.toStdString(); }

// Maps each recorded attribute name to 'old>new', so one string checks a whole change. A name
// recorded twice keeps its last pair.
std::map<std::string, std::string> changes(const TAttributeList& list) {
  std::map<std::string, std::string> out;
  for (const TAttributeItem& a : list) out[str(a.Name)] = str(a.OldValue + u'>' + a.NewValue);
  return out;
}

// Lists recorded names in their order, for tests that check which attributes changed and in what
// sequence.
std::vector<std::string> names(const TAttributeList& list) {
  std::vector<std::string> out;
  for (const TAttributeItem& a : list) out.push_back(str(a.Name));
  return out;
}

// Writes a solid GIF of the given size into a 'pics' temp folder, so dialogs that read picture
// sizes get known numbers.
QString picture(const QString& name, int w, int h) {
  const QString path = test::makeTempDir("pics") + name;
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(40, 90, 160));
  EXPECT_TRUE(SaveGif(img, path));
  return path;
}

class ObjectDialogTest : public ::testing::Test {
 protected:
  // Builds a site with pages index, about and contact at indexes 0, 1 and 2, and points
  // CurrentSite at it for the dialogs.
  void SetUp() override {
    InitPaths();
    site_.NewSite();
    CurrentSite = &site_;
    site_.GetPage(0)->SetName("index");
    for (const char* name : {"about", "contact"}) {
      auto page = site_.NewPage();
      page->SetName(name);
      site_.AddPage(std::move(page));
    }
  }
  // Clears the global before site_ is destroyed.
  void TearDown() override { CurrentSite = nullptr; }
  TXMLWebPage* page(int i) const { return site_.GetPage(i); }
  // A new object of the kind on the first page.
  TXMLWebComponent* add(int kind) {
    // After AddComponent, page 0 owns the component. The raw pointer lives as long as the site.
    auto c = page(0)->NewComponent(kind);
    TXMLWebComponent* raw = c.get();
    page(0)->AddComponent(std::move(c));
    return raw;
  }
  TXMLWebSite site_;
};

// ---- inline frame --------------------------------------------------------------------------------

TEST_F(ObjectDialogTest, FrameListsTheOtherPagesAndStartsWithItsDefaults) {
  TfrmEditorFrame d;
  d.SetPage(page(1));
  // The page list holds every page except the one given to SetPage. For page 1 that leaves index
  // and contact.
  ASSERT_EQ(d.cbInnerPageList->count(), 2);
  EXPECT_EQ(d.cbInnerPageList->itemText(0), "index");
  EXPECT_EQ(d.cbInnerPageList->itemText(1), "contact");
  // A new frame defaults to type 1 with the external source, border and scrolling 'yes', and the
  // first scroll picture box disabled.
  EXPECT_EQ(d.FrameType(), 1);
  EXPECT_TRUE(d.rbExternal->isChecked());
  EXPECT_EQ(d.cbbFrameBorder->currentText(), "yes");
  EXPECT_EQ(d.cbbScrolling->currentText(), "yes");
  EXPECT_FALSE(d.EditImage1->isEnabled());
  // A stored frame without "frameborder" opens with "no".
  TXMLWebComponent* c = add(ckIFrame);
  TfrmEditorFrame e;
  e.SetPage(page(0));
  e.LoadFromComponent(c);
  EXPECT_EQ(e.cbbFrameBorder->currentText(), "no");
  // The stored scroll value matches no entry of the box, which leaves its index at -1.
  EXPECT_EQ(e.cbbScrolling->currentIndex(), -1);
}

TEST_F(ObjectDialogTest, FrameCustomScrollPicturesAndTheirSize) {
  TXMLWebComponent* c = add(ckIFrame);
  // Direction 1 uses the up and down pair, stored as image1 and image2, as the checks below show.
  c->SetAttrInt("direction", 1);
  {
    // Custom scrolling on without chosen pictures: the default up and down pictures.
    TfrmEditorFrame d;
    d.SetPage(page(0));
    d.LoadFromComponent(c);
    d.chkEnableScroll->setChecked(true);
    TAttributeList list;
    // false only records into the list. The empty old values show the component had no pictures
    // yet.
    EXPECT_TRUE(d.SaveToComponent(c, &list, false));
    const auto ch = changes(list);
    // With custom scrolling on and no pictures chosen, the default arrows from ComponentFolder are
    // recorded.
    EXPECT_EQ(ch.at("image1"), ">" + str(ComponentFolder) + "arrow_up.gif");
    EXPECT_EQ(ch.at("image2"), ">" + str(ComponentFolder) + "arrow_down.gif");
    EXPECT_EQ(ch.count("image3"), 0u);
    EXPECT_EQ(ch.count("image4"), 0u);
    EXPECT_EQ(ch.at("auto"), ">1");
  }
  // Sizes are picked so the larger width (32) and the larger height (40) come from different
  // pictures.
  const QString tall = picture("tall.gif", 16, 40), wide = picture("wide.gif", 32, 8);
  TfrmEditorFrame d;
  d.SetPage(page(0));
  d.LoadFromComponent(c);
  d.chkEnableScroll->setChecked(true);
  QStringList answers{tall, wide};
  // ChooseFile is replaced, so BrowseImage takes the next prepared path instead of opening a file
  // dialog.
  d.ChooseFile = [&](const QString&, const QString&) { return answers.takeFirst(); };
  d.BrowseImage(0);
  d.BrowseImage(1);
  EXPECT_EQ(d.Image(0), tall);
  EXPECT_EQ(d.Image(1), wide);
  // The other direction keeps its own pictures and comes back to these.
  d.rb2->click();
  EXPECT_EQ(d.EditImage1->text(), ComponentFolder + "arrow_left.gif");
  EXPECT_EQ(d.lblImage1->text(), "Left image:");
  d.rb1->click();
  EXPECT_EQ(d.EditImage1->text(), tall);
  EXPECT_EQ(d.EditImage2->text(), wide);
  // true writes to the component. swidth 32 is wide.gif's width and sheight 40 is tall.gif's
  // height.
  d.SaveToComponent(c, nullptr, true);
  EXPECT_EQ(c->GetAttr("swidth"), "32");
  EXPECT_EQ(c->GetAttr("sheight"), "40");
  EXPECT_EQ(c->GetAttr("direction"), "1");
}

TEST_F(ObjectDialogTest, FrameSourceDecidesWhetherFilesChanged) {
  TXMLWebComponent* c = add(ckIFrame);
  {
    TfrmEditorFrame d;
    d.SetPage(page(0));
    d.EditFilePath->setText("http://example.org/");
    // The starting source is a web address, written to the component.
    d.SaveToComponent(c, nullptr, true);
  }
  const QString local = picture("page.gif", 4, 4);
  struct Case {
    const char* name;
    std::function<void(TfrmEditorFrame&)> change;
    bool filesChanged;
    std::string src;
  };
  // Only a local file makes SaveToComponent return true, which marks files changed. A site page is
  // stored by its page id.
  const Case cases[] = {
      {"web address", [](TfrmEditorFrame& d) { d.EditFilePath->setText("https://example.com/x"); }, false,
       "https://example.com/x"},
      {"local file", [&](TfrmEditorFrame& d) { d.EditFilePath->setText(local); }, true, str(local)},
      {"page of the site",
       [](TfrmEditorFrame& d) {
         d.rbInternal->click();
         d.cbInnerPageList->setCurrentIndex(d.cbInnerPageList->findText("contact"));
       },
       false, str(page(2)->GetId())},
  };
  // Each case loads afresh from the same unchanged component, so src always changes from the
  // starting address.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TfrmEditorFrame d;
    d.SetPage(page(0));
    d.LoadFromComponent(c);
    k.change(d);
    TAttributeList list;
    EXPECT_EQ(d.SaveToComponent(c, &list, false), k.filesChanged);
    EXPECT_EQ(changes(list).at("src"), "http://example.org/>" + k.src);
  }
}

TEST_F(ObjectDialogTest, FrameEditRecordsOnOkAndNothingOnCancel) {
  TXMLWebComponent* c = add(ckIFrame);
  // Insert writes straight to the component. The internal source gives frametype 0 and the about
  // page's id as src.
  ASSERT_TRUE(RunFrameInsertDialog(nullptr, page(0), c, [](TfrmEditorFrame& d) {
    d.rbInternal->click();
    d.cbInnerPageList->setCurrentIndex(d.cbInnerPageList->findText("about"));
    return true;
  }));
  EXPECT_EQ(c->GetAttr("src"), page(1)->GetId());
  EXPECT_EQ(c->GetAttr("frametype"), "0");
  EXPECT_EQ(c->GetAttr("frameborder"), "1");
  EXPECT_EQ(c->GetAttr("scroll"), "yes");

  WItemComponent cancelled(c->GetId());
  EXPECT_FALSE(RunFrameEditDialog(nullptr, page(0), c, &cancelled, [](TfrmEditorFrame& d) {
    // Cancel discards this scroll change and records nothing.
    d.cbbScrolling->setCurrentIndex(0);
    return false;
  }));
  EXPECT_TRUE(cancelled.Items.isEmpty());
  WItemComponent same(c->GetId());
  // Reopened, the dialog shows the stored page by its name, and OK without edits records nothing.
  EXPECT_TRUE(RunFrameEditDialog(nullptr, page(0), c, &same, [](TfrmEditorFrame& d) {
    EXPECT_EQ(d.cbInnerPageList->currentText(), "about");
    return true;
  }));
  EXPECT_TRUE(same.Items.isEmpty());
  WItemComponent item(c->GetId());
  EXPECT_TRUE(RunFrameEditDialog(nullptr, page(0), c, &item, [](TfrmEditorFrame& d) {
    // Index 1 differs from the stored value, so only scroll is recorded, and the node keeps 'yes'.
    d.cbbScrolling->setCurrentIndex(1);
    return true;
  }));
  EXPECT_EQ(names(item.Items), std::vector<std::string>{"scroll"});
  EXPECT_EQ(c->GetAttr("scroll"), "yes");  // recorded, not written
  EXPECT_FALSE(item.FilesChanged);
}

// ---- payment button --------------------------------------------------------------------------------

TEST_F(ObjectDialogTest, PayPalImageKinds) {
  struct Case {
    QString image;
    int kind;
  };
  // ImageKind gives 1 for pictures under the stock folder in any letter case, and 0 for absolute
  // local paths with a drive letter or a leading slash. Anything else gives 2, including empty
  // text, relative names and web addresses in capitals.
  const Case cases[] = {
      {TfrmEditorPaypal::StockFolder() + "btn_cart_SM.gif", 1},
      {TfrmEditorPaypal::StockFolder().toUpper() + "X.GIF", 1},
      {"images/buy.gif", 2},
      {"buy.gif", 2},
      {"", 2},
      {"HTTPS://shop.example/buy.gif", 2},
      {"C:\\pics\\buy.gif", 0},
      {"/home/me/buy.gif", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TfrmEditorPaypal::ImageKind(c.image), c.kind) << str(c.image);
}

TEST_F(ObjectDialogTest, PayPalTypesWriteTheirOwnFields) {
  struct Case {
    int type;
    std::vector<std::string> written;
  };
  const std::vector<std::string> all = {"image", "imagetype", "business", "item_name", "item_number",
                                        "currency_code", "amount", "shipping", "tax", "return", "cancel_return",
                                        "no_note", "cn", "undefined_quantity", "no_shipping"};
  // pptype decides which fields an insert writes. Types 0 and 1 write all of them, and 2 writes
  // only the image and seller. Type 3 writes all but amount, shipping and tax.
  const Case cases[] = {
      {0, all},
      {1, all},
      {2, {"image", "imagetype", "business"}},
      {3, {"image", "imagetype", "business", "item_name", "item_number", "currency_code", "return",
           "cancel_return", "no_note", "cn", "undefined_quantity", "no_shipping"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    TXMLWebComponent* c = add(ckPaypal);
    c->SetAttrInt("pptype", k.type);
    // Insert writes directly. The stock image is kept, so imagetype is 1 and the file exists.
    ASSERT_TRUE(RunPayPalInsertDialog(nullptr, c, [](TfrmEditorPaypal& d) {
      d.EmailBox()->setText("seller@example.com");
      d.edtPrice->setText("9.95");
      return true;
    }));
    std::vector<std::string> written;
    // Only attributes from the list are gathered, in the order the node lists them, so the
    // expected vectors also check that order.
    for (const QString& n : c->GetNode().attributeNames())
      if (std::find(all.begin(), all.end(), str(n)) != all.end()) written.push_back(str(n));
    EXPECT_EQ(written, k.written);
    EXPECT_EQ(c->GetAttr("business"), "seller@example.com");
    EXPECT_EQ(c->GetAttr("imagetype"), "1");
    EXPECT_TRUE(QFile::exists(c->GetAttr("image")));
  }
}

TEST_F(ObjectDialogTest, PayPalNoteAndStockButtonsFromAnotherFolder) {
  TXMLWebComponent* c = add(ckPaypal);
  c->SetAttrInt("pptype", 0);
  // A stock picture path from another install maps to the same file name in this program's stock
  // folder, because imagetype is 1.
  c->SetAttr("image", "D:\\Old Program\\Resource\\PayPal\\btn_buynow_SM.gif");
  c->SetAttrInt("imagetype", 1);
  c->SetAttr("cn", "Kept title");
  TfrmEditorPaypal d;
  d.LoadFromComponent(c);
  EXPECT_EQ(d.ImageBox()->text(), TfrmEditorPaypal::StockFolder() + "btn_buynow_SM.gif");
  // Type 0 titles the window 'Buy Now Button'.
  EXPECT_EQ(d.windowTitle(), "Buy Now Button");
  EXPECT_EQ(d.edtNoteTitle->text(), "Kept title");
  // Turning the note off writes no_note 1 and an empty cn, while the edit box keeps its text for
  // this session.
  d.chkAllowNote->setChecked(false);
  TAttributeList list;
  EXPECT_TRUE(d.SaveToComponent(c, &list, true));  // the image path is this program's now
  EXPECT_EQ(c->GetAttr("no_note"), "1");
  EXPECT_EQ(c->GetAttr("cn"), "");
  EXPECT_EQ(d.edtNoteTitle->text(), "Kept title");
  // Reloaded with an empty cn, the title box falls back to its default text.
  TfrmEditorPaypal again;
  again.LoadFromComponent(c);
  EXPECT_EQ(again.edtNoteTitle->text(), "Add special instructions to the seller");
  EXPECT_FALSE(again.chkAllowNote->isChecked());
}

TEST_F(ObjectDialogTest, PayPalEditRecordsOnOkAndNothingOnCancel) {
  TXMLWebComponent* c = add(ckPaypal);
  c->SetAttrInt("pptype", 1);
  ASSERT_TRUE(RunPayPalInsertDialog(nullptr, c, [](TfrmEditorPaypal& d) {
    // Type 1 titles the window 'Add to Cart Button'.
    EXPECT_EQ(d.windowTitle(), "Add to Cart Button");
    d.edtItemname->setText("Mug");
    return true;
  }));
  WItemComponent cancelled(c->GetId());
  EXPECT_FALSE(RunPayPalEditDialog(nullptr, page(0), c, &cancelled, [](TfrmEditorPaypal& d) {
    d.edtItemname->setText("Cup");
    return false;
  }));
  EXPECT_TRUE(cancelled.Items.isEmpty());
  WItemComponent same(c->GetId());
  EXPECT_TRUE(RunPayPalEditDialog(nullptr, page(0), c, &same, [](TfrmEditorPaypal&) { return true; }));
  EXPECT_TRUE(same.Items.isEmpty());
  WItemComponent item(c->GetId());
  // The web image moves imagetype from 1 to 2. With the name change, three entries are recorded in
  // all, and FilesChanged is set.
  EXPECT_TRUE(RunPayPalEditDialog(nullptr, page(0), c, &item, [](TfrmEditorPaypal& d) {
    d.edtItemname->setText("Cup");
    d.ImageBox()->setText("http://shop.example/cart.gif");
    return true;
  }));
  const auto ch = changes(item.Items);
  EXPECT_EQ(ch.size(), 3u);
  EXPECT_EQ(ch.at("item_name"), "Mug>Cup");
  EXPECT_EQ(ch.at("imagetype"), "1>2");
  EXPECT_TRUE(item.FilesChanged);
  // The node still holds the old name, because edits are only recorded.
  EXPECT_EQ(c->GetAttr("item_name"), "Mug");
}

// ---- publishing file ----------------------------------------------------------------------------

TEST_F(ObjectDialogTest, PublishFileListAndDestination) {
  TXMLWebComponent* c = add(ckPublishFile);
  ASSERT_TRUE(RunPublishFileInsertDialog(nullptr, c, [](TfrmEditorFile& d) {
    // ChooseFiles is replaced to add three paths, one with a space and one with a comma. The third
    // is then removed.
    d.ChooseFiles = [] { return QStringList{"/data/a b.pdf", "/data/x,y.zip", "/data/plain.txt"}; };
    d.btnAddClick();
    d.lstFiles->setCurrentRow(2);
    d.btnRemoveClick();
    return true;
  }));
  // An insert with the default destination writes 2.
  EXPECT_EQ(c->GetAttr("destination"), "2");
  TfrmEditorFile read;
  // Reading the stored list back keeps the comma inside 'x,y.zip' apart from the separators.
  read.SetFiles(c->GetAttr("files"));
  ASSERT_EQ(read.lstFiles->count(), 2);
  EXPECT_EQ(read.lstFiles->item(0)->text(), "/data/a b.pdf");
  EXPECT_EQ(read.lstFiles->item(1)->text(), "/data/x,y.zip");
  // Destination 3 shows 'Folder for images'. The out-of-range 9 falls back so that GetDestination
  // gives 2.
  read.SetDestination(3);
  EXPECT_EQ(read.cbbDest->currentText(), "Folder for images");
  read.SetDestination(9);
  EXPECT_EQ(read.GetDestination(), 2);

  WItemComponent cancelled(c->GetId());
  EXPECT_FALSE(RunPublishFileEditDialog(nullptr, page(0), c, &cancelled, [](TfrmEditorFile& d) {
    d.btnClearClick();
    return false;
  }));
  EXPECT_TRUE(cancelled.Items.isEmpty());
  WItemComponent item(c->GetId());
  const QString files = c->GetAttr("files");
  EXPECT_TRUE(RunPublishFileEditDialog(nullptr, page(0), c, &item, [](TfrmEditorFile& d) {
    // Combo index 2 stores destination 4, so indexes and values differ. This change counts as
    // files changed even though the list stays the same.
    d.cbbDest->setCurrentIndex(2);
    return true;
  }));
  EXPECT_EQ(changes(item.Items), (std::map<std::string, std::string>{{"destination", "2>4"}}));
  EXPECT_TRUE(item.FilesChanged);
  EXPECT_EQ(c->GetAttr("files"), files);
}

// ---- photo gallery -------------------------------------------------------------------------------

TEST_F(ObjectDialogTest, GalleryNewAndUnchangedSaves) {
  // junk.gif holds text rather than a picture, so adding it must be skipped.
  const QString a = picture("a.gif", 30, 20), b = picture("b.gif", 10, 40);
  QFile junk(test::makeTempDir() + "junk.gif");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  TXMLWebComponent* c = add(ckGallery);
  // OK with no picture does not close.
  {
    TfrmEditorGallery empty;
    // OK with an empty list does not accept the dialog.
    empty.btnOK->click();
    EXPECT_NE(empty.result(), QDialog::Accepted);
  }
  ASSERT_TRUE(RunGalleryInsertDialog(nullptr, c, [&](TfrmEditorGallery& d) {
    // Three paths are offered and the junk one is dropped. That leaves two rows, with the last one
    // added (row 1) current.
    d.ChooseFiles = [&](const QString&, const QString&) { return QStringList{a, junk.fileName(), b}; };
    d.btnAddClick();
    EXPECT_EQ(d.lstFiles->currentRow(), 1);
    return true;
  }));
  // Files, titles (each file's name) and sizes are stored as comma lists in the order added.
  EXPECT_EQ(SplitCommaText(c->GetAttr("files")), (QStringList{a, b}));
  EXPECT_EQ(c->GetAttr("titles"), "a.gif,b.gif");
  EXPECT_EQ(c->GetAttr("imgwidths"), "30,10");
  EXPECT_EQ(c->GetAttr("imgheights"), "20,40");
  EXPECT_EQ(c->GetAttr("prefix"), "tn_");
  EXPECT_EQ(c->GetAttr("border"), "0");
  EXPECT_EQ(c->GetAttr("space"), "6");
  EXPECT_EQ(c->GetAttr("targetframe"), "FrameName");
  // bordercolor is written even when empty.
  EXPECT_TRUE(c->GetNode().hasAttribute("bordercolor"));
  EXPECT_EQ(c->GetAttr("bordercolor"), "");
  EXPECT_EQ(c->GetAttr("titlecolor"), "");
  EXPECT_EQ(c->GetAttr("titlefont"), "Arial");
  EXPECT_EQ(c->GetAttr("titlesize"), "10");

  struct Case {
    const char* name;
    std::function<void(TfrmEditorGallery&)> change;
    std::vector<std::string> recorded;
    bool filesChanged;
  };
  // Edit dialogs only record, so every case starts from the inserted state. A title change alone
  // leaves files unchanged, while thumbnails on or a removed picture mark them changed.
  const Case cases[] = {
      {"nothing", [](TfrmEditorGallery&) {}, {}, false},
      {"a title",
       [](TfrmEditorGallery& d) {
         d.lstFiles->setCurrentRow(1);
         d.edtTitle->setText("Bee");
       },
       {"titles"},
       false},
      {"thumbnails on", [](TfrmEditorGallery& d) { d.chkThumb->setChecked(true); }, {"thumb"}, true},
      {"a picture less",
       [](TfrmEditorGallery& d) {
         d.lstFiles->setCurrentRow(0);
         d.btnRemoveClick();
       },
       {"files", "titles", "imgwidths", "imgheights"},
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WItemComponent item(c->GetId());
    ASSERT_TRUE(RunGalleryEditDialog(nullptr, page(0), c, &item, [&](TfrmEditorGallery& d) {
      k.change(d);
      return true;
    }));
    EXPECT_EQ(names(item.Items), k.recorded);
    EXPECT_EQ(item.FilesChanged, k.filesChanged);
  }
  // Thumbnails off again: recorded, but no new files.
  c->SetAttr("thumb", "1");
  WItemComponent off(c->GetId());
  ASSERT_TRUE(RunGalleryEditDialog(nullptr, page(0), c, &off, [](TfrmEditorGallery& d) {
    d.chkThumb->setChecked(false);
    return true;
  }));
  EXPECT_EQ(names(off.Items), std::vector<std::string>{"thumb"});
  // Turning thumbnails off is recorded but makes no new files.
  EXPECT_FALSE(off.FilesChanged);
  WItemComponent cancelled(c->GetId());
  EXPECT_FALSE(RunGalleryEditDialog(nullptr, page(0), c, &cancelled, [](TfrmEditorGallery& d) {
    // Removing every picture and then cancelling records nothing.
    d.btnRemoveAllClick();
    return false;
  }));
  EXPECT_TRUE(cancelled.Items.isEmpty());
}

TEST_F(ObjectDialogTest, GalleryLoadKeepsTitlesWithTheirPicturesAndOddValues) {
  const QString a = picture("a.gif", 30, 20), b = picture("b.gif", 10, 40), c3 = picture("c.gif", 5, 5);
  TXMLWebComponent* c = add(ckGallery);
  // Three pictures with matching titles and sizes, plus a text size and font that the dialog's
  // lists do not hold, and an empty frame name.
  c->SetAttr("files", a + "," + b + "," + c3);
  c->SetAttr("titles", "A,B,C");
  c->SetAttr("imgwidths", "30,10,5");
  c->SetAttr("imgheights", "20,40,5");
  c->SetAttr("titlesize", "13");
  c->SetAttr("titlefont", "No Such Face 123");
  c->SetAttr("targetframe", "");
  TfrmEditorGallery d;
  d.LoadFromComponent(c);
  EXPECT_EQ(d.edtTitle->text(), "A");
  // Size 13 is not in the size list, so no entry is selected.
  EXPECT_EQ(d.cbTextSize->currentIndex(), -1);
  // An empty stored frame name shows the default 'FrameName'.
  EXPECT_EQ(d.edtFrameName->text(), "FrameName");
  d.lstFiles->setCurrentRow(0);
  // Moving row 0 down twice carries its title, width and file to the end, so A ends last and stays
  // selected.
  d.btnDownClick();
  d.btnDownClick();
  EXPECT_EQ(d.Titles(), (QStringList{"B", "C", "A"}));
  EXPECT_EQ(d.Widths(), (QStringList{"10", "5", "30"}));
  EXPECT_EQ(d.Files(), (QStringList{b, c3, a}));
  EXPECT_EQ(d.lstFiles->currentRow(), 2);
  // Up from row 2 puts A in the middle, and the heights follow it.
  d.btnUpClick();
  EXPECT_EQ(d.Heights(), (QStringList{"40", "20", "5"}));
  d.edtFrameName->clear();
  // The border colour button is enabled only while the border width is above zero.
  EXPECT_FALSE(d.tbiBorderColor->isEnabled());
  d.SpinEdit_BorderWidth->setValue(2);
  EXPECT_TRUE(d.tbiBorderColor->isEnabled());
  // The stored colour comes out as '#FF0000', with the byte order reversed from the value given.
  d.SetBorderColor(0x0000FF);
  d.SaveToComponent(c, nullptr, true);
  EXPECT_EQ(c->GetAttr("border"), "1");
  EXPECT_EQ(c->GetAttr("bordercolor"), "#FF0000");
  // With no size selected, titlesize saves as 10, while the unknown font name is kept as typed.
  EXPECT_EQ(c->GetAttr("titlesize"), "10");
  EXPECT_EQ(c->GetAttr("titlefont"), "No Such Face 123");
  // The cleared frame name is saved empty, not replaced by the default.
  EXPECT_EQ(c->GetAttr("targetframe"), "");
  // After the down and up moves, the titles are B, A, C.
  EXPECT_EQ(c->GetAttr("titles"), "B,A,C");
}

}  // namespace
}  // namespace tavolin
