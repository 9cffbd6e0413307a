// The rollover image dialog: what OK refuses, where the preview places its
// picture, what the mouse does to it, and what insert and edit write.
#include "forms/objects/wEditorRollover.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QScrollArea>

#include <memory>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "platform/PictureFile.h"

namespace tavolin {
namespace {

// Gives the names of a recorded attribute list in their recorded order, so a case can compare them
// with a plain vector of strings; an empty list gives an empty vector.
std::vector<std::string> names(const TAttributeList& list) {
  std::vector<std::string> out;
  for (const TAttributeItem& a : list) out.push_back(a.Name.toStdString());
  return out;
}

// Each test gets a new site set as the current site, a temporary picture folder, and a recording
// message service in place of the running one. TearDown puts the previous service back and clears
// the current site.
class RolloverDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPaths();
    ResetSettingsToDefaults();
    site_.NewSite();
    CurrentSite = &site_;
    pics_ = test::makeTempDir("rollpics");
    // The fixture keeps a raw pointer to the recorder while ownership moves into the service slot,
    // so boxes_ can be read only until TearDown swaps old_ back.
    auto rec = std::make_unique<RecordingMessageService>();
    boxes_ = rec.get();
    old_ = setMessageService(std::move(rec));
  }
  void TearDown() override {
    setMessageService(std::move(old_));
    CurrentSite = nullptr;
  }
  // Saves a single-colour GIF of the given size into the temporary folder and returns its full
  // path; a failed save fails the test but the path is still returned.
  QString picture(const char* name, int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    EXPECT_TRUE(SaveGif(img, pics_ + name));
    return pics_ + name;
  }
  // Makes a rollover component on the first page, gives it to the page, and keeps a raw pointer so
  // the test can read its attributes afterwards.
  TXMLWebComponent* add() {
    auto c = site_.GetPage(0)->NewComponent(ckRollImage);
    TXMLWebComponent* raw = c.get();
    site_.GetPage(0)->AddComponent(std::move(c));
    return raw;
  }
  TXMLWebSite site_;
  QString pics_;
  RecordingMessageService* boxes_ = nullptr;
  std::unique_ptr<MessageService> old_;
};

TEST_F(RolloverDialogTest, OkNeedsBothPictures) {
  const QString a = picture("a.gif", 10, 10, qRgb(1, 2, 3));
  TfrmEditorRollover d;
  d.EditImage1->setText(a);
  d.btnOKClick();
  EXPECT_NE(d.result(), QDialog::Accepted);
  ASSERT_EQ(boxes_->boxes.size(), 1);
  EXPECT_EQ(boxes_->boxes[0].text, "Original image and mouseover image can not be blank.");
  // Masking with 0xF0 compares only the icon part of the flags, whatever buttons the box has.
  EXPECT_EQ(boxes_->boxes[0].flags & 0xF0, unsigned(MB_ICONINFORMATION));
  // A missing file is stored as typed: only emptiness is refused.
  d.EditImage2->setText(pics_ + "gone.gif");
  d.btnOKClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // Still one box, so the second OK showed no message.
  EXPECT_EQ(boxes_->boxes.size(), 1);
}

TEST_F(RolloverDialogTest, PreviewCentresSmallPicturesAndSwapsOnTheMouse) {
  const QString small = picture("small.gif", 40, 20, qRgb(255, 0, 0));
  const QString big = picture("big.gif", 400, 300, qRgb(0, 0, 255));
  const QString over = picture("over.gif", 40, 20, qRgb(0, 255, 0));
  TfrmEditorRollover d;
  // The inside of the scroll box, without its frame, is the area the preview centres in.
  const int boxW = d.ScrollBox1->width() - 2 * d.ScrollBox1->frameWidth();
  const int boxH = d.ScrollBox1->height() - 2 * d.ScrollBox1->frameWidth();
  // Before any picture: the placeholder at the form's size.
  EXPECT_EQ(d.Image21->size(), QSize(129, 81));
  d.EditImage1->setText(small);
  // If the inside were 200 by 100, the 40 by 20 picture would sit at (80, 40).
  EXPECT_EQ(d.Image21->geometry(), QRect((boxW - 40) / 2, (boxH - 20) / 2, 40, 20));
  d.EditImage1->setText(big);
  // A picture larger than the box goes to the origin rather than to a negative offset.
  EXPECT_EQ(d.Image21->geometry(), QRect(0, 0, 400, 300));
  EXPECT_GE(d.ScrollBox1->widget()->width(), 400);  // can be scrolled to
  // A file that is not there: the placeholder, in the same size and place.
  d.EditImage1->setText(pics_ + "missing.gif");
  // A missing file keeps the geometry of the picture shown before it.
  EXPECT_EQ(d.Image21->geometry(), QRect(0, 0, 400, 300));
  EXPECT_EQ(d.Shown().pixel(1, 1), d.Placeholder().pixel(1, 1));

  d.EditImage1->setText(small);
  d.EditImage2->setText(over);
  QStringList played;
  d.PlaySound = [&](const QString& file) { played << file; };
  // Entering the preview shows the mouse-over picture, and leaving shows the original again, as
  // the colours at (5, 5) show.
  d.PreviewEnter();
  EXPECT_EQ(d.Shown().pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_TRUE(played.isEmpty());  // no sound chosen
  d.PreviewLeave();
  EXPECT_EQ(d.Shown().pixel(5, 5), qRgb(255, 0, 0));
  d.EditSound->setText("/snd/ding.wav");
  d.PreviewEnter();
  EXPECT_EQ(played, QStringList{"/snd/ding.wav"});
}

TEST_F(RolloverDialogTest, BrowseStartsWhereEachBoxSays) {
  const QString a = picture("a.gif", 10, 10, qRgb(1, 2, 3));
  const QString b = picture("b.gif", 10, 10, qRgb(3, 2, 1));
  ImagePath = "/pictures/";
  SoundPath = "/sounds/";
  TfrmEditorRollover d;
  QStringList starts;
  QString answer;
  d.ChooseFile = [&](const QString& start, const QString&) {
    starts << start;
    return answer;
  };
  answer = a;
  d.BtnOriginalImageClick();
  EXPECT_EQ(d.EditImage1->text(), a);
  // A pick moves ImagePath to the folder of the chosen file.
  EXPECT_EQ(ImagePath, pics_);
  // The mouse-over box is empty: its dialog starts in the picture folder,
  // not at the first box's file.
  ImagePath = "/pictures/";
  answer = b;
  d.btnRollOverImageClick();
  // The first box now holds a file, so this dialog starts at that file, which is the third
  // expected start.
  d.BtnOriginalImageClick();
  answer.clear();  // cancelled: nothing changes
  d.btnSoundClick();
  EXPECT_EQ(starts, (QStringList{"/pictures/", "/pictures/", a, "/sounds/"}));
  EXPECT_EQ(d.EditImage2->text(), b);
  EXPECT_TRUE(d.EditSound->text().isEmpty());
  // A cancelled sound pick leaves both the sound box and SoundPath unchanged.
  EXPECT_EQ(SoundPath, "/sounds/");
}

TEST_F(RolloverDialogTest, InsertAndEditRecordWhatChanged) {
  const QString a = picture("a.gif", 120, 90, qRgb(200, 0, 0));
  const QString b = picture("b.gif", 120, 90, qRgb(0, 200, 0));
  const QString c2 = picture("c.gif", 60, 30, qRgb(0, 0, 200));
  TXMLWebComponent* c = add();
  // The callback fills in the dialog and returns true to accept it. The link comes from the
  // EditLink hook that btnLinkClick calls.
  ASSERT_TRUE(RunRolloverInsertDialog(nullptr, c, [&](TfrmEditorRollover& d) {
    d.EditImage1->setText(a);
    d.EditImage2->setText(b);
    d.EditAlt->setText("Hello & \"you\"");
    d.EditLink = [](QString& url, QString& target, QString& title) {
      url = "http://example.com/";
      target = "_top";
      title = "T";
      return true;
    };
    d.btnLinkClick();
    return true;
  }));
  // After insert, previewfile repeats src and preloadpreviewfile repeats preloadimg. Width and
  // height come from the 120 by 90 picture, and an unset sound is written as empty.
  const std::vector<std::pair<const char*, QString>> written = {
      {"linkurl", "http://example.com/"}, {"linktype", "_top"}, {"linktitle", "T"}, {"src", a},
      {"previewfile", a}, {"preloadimg", b}, {"preloadpreviewfile", b}, {"mouseoversound", ""},
      {"alt", "Hello & \"you\""}, {"width", "120"}, {"height", "90"}};
  for (const auto& [name, value] : written) EXPECT_EQ(c->GetAttr(name), value) << name;

  struct Case {
    const char* name;
    std::function<void(TfrmEditorRollover&)> change;
    std::vector<std::string> recorded;
  };
  const Case cases[] = {
      {"nothing", [](TfrmEditorRollover&) {}, {}},
      {"the text only", [](TfrmEditorRollover& d) { d.EditAlt->setText("Bye"); }, {"alt"}},
      {"a smaller picture",
       [&](TfrmEditorRollover& d) {
         // The edit dialog opens with the link that the insert stored.
         EXPECT_EQ(d.LinkUrl(), "http://example.com/");
         // The new picture is 60 by 30, so width and height are recorded along with src and
         // previewfile.
         d.EditImage1->setText(c2);
       },
       {"src", "previewfile", "width", "height"}},
      {"a sound and no link",
       [](TfrmEditorRollover& d) {
         d.EditSound->setText("/s/x.wav");
         d.EditLink = [](QString& url, QString& target, QString& title) {
           url.clear();
           target.clear();
           title.clear();
           return true;
         };
         d.btnLinkClick();
       },
       {"linkurl", "linktype", "linktitle", "mouseoversound"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each edit records into a fresh WItemComponent for the same id, so a case sees only its own
    // changes, in recorded order.
    WItemComponent item(c->GetId());
    ASSERT_TRUE(RunRolloverEditDialog(nullptr, site_.GetPage(0), c, &item, [&](TfrmEditorRollover& d) {
      k.change(d);
      return true;
    }));
    EXPECT_EQ(names(item.Items), k.recorded);
    // alt keeps its inserted value because an edit writes only into item.
    EXPECT_EQ(c->GetAttr("alt"), "Hello & \"you\"");  // nothing written while editing
  }
  WItemComponent cancelled(c->GetId());
  // A callback that returns false cancels the dialog, so the changed text is not recorded.
  EXPECT_FALSE(RunRolloverEditDialog(nullptr, site_.GetPage(0), c, &cancelled, [](TfrmEditorRollover& d) {
    d.EditAlt->setText("x");
    return false;
  }));
  EXPECT_TRUE(cancelled.Items.isEmpty());
}

}  // namespace
}  // namespace tavolin
