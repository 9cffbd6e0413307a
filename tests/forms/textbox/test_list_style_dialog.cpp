// "Bullets and Numbering": the list style the dialog gives, how it reads the
// selected paragraphs of a document, and which list style of the document's
// sheet the window applies.
#include "forms/textbox/wEditorListStyle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>

#include <sys/stat.h>

#include "common/TestEnv.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "platform/PlatformColors.h"
#include "richtext/document/CRVData.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxStore.h"

namespace tavolin {
namespace {

using Dialog = TfrmEditorListStyle;

// Pixels that are not the window colour.
int inkPixels(const QImage& image) {
  // Converting first means pixel() yields ARGB for any source format, so mono or indexed pictures
  // are counted the same way. A pixel counts as ink when it is not fully transparent and its RGB
  // is not pure white. Transparent corners and a white background therefore add nothing.
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      if (qAlpha(p) != 0 && (p & 0xFFFFFF) != 0xFFFFFF) ++n;
    }
  return n;
}

// The name is appended straight to the folder, so the folder must end with a separator. The solid
// (200,0,0) fill lets later tests find the picture in a preview by its colour. A failed save is
// only a non-fatal expectation, and the path is still returned.
QString writePng(const QString& folder, const QString& name, int width, int height) {
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(qRgb(200, 0, 0));
  const QString path = folder + name;
  EXPECT_TRUE(img.save(path, "PNG"));
  return path;
}

// Installs a RecordingMessageService for the recorder's lifetime and puts the previous service
// back on destruction. rec is a non-owning pointer into the installed service, so it is valid only
// while the recorder lives. Tests read rec->boxes to see which message boxes were shown.
struct MessageRecorder {
  RecordingMessageService* rec = nullptr;
  std::unique_ptr<MessageService> old;
  MessageRecorder() {
    auto r = std::make_unique<RecordingMessageService>();
    rec = r.get();
    old = setMessageService(std::move(r));
  }
  ~MessageRecorder() { setMessageService(std::move(old)); }
};

// The list style the dialog gives for a page and an item.
std::unique_ptr<TRVListInfo> styleFor(int page, int item) {
  // Uses a fresh dialog each time. The item goes to rg1 only on the plain bullet page; every other
  // page, the picture page included, gets it on rg2. The continue, start and use outputs are
  // dropped. For the choices marked "none" in the cases below, the returned pointer is null.
  Dialog d;
  d.pgcpc->setCurrentIndex(page);
  (page == Dialog::pgBullet ? d.rg1 : d.rg2)->SetItemIndex(item);
  std::unique_ptr<TRVListInfo> list;
  int cont = 0, start = 0;
  bool use = true;
  d.GetListStyle(list, cont, start, use);
  return list;
}

TEST(ListStyleDialog, ShowsEveryChoiceAsAPictureDrawnByTheEngine) {
  Dialog d;
  EXPECT_EQ(d.windowTitle(), "Bullets and Numbering");
  EXPECT_EQ(d.pgcpc->currentIndex(), Dialog::pgImageBullet);
  EXPECT_EQ(d.pgcpc->tabText(1), "Plain Bullets");
  ASSERT_EQ(d.rg1->Count(), 4);
  ASSERT_EQ(d.rg2->Count(), 6);
  // A new dialog opens on the picture-bullet page, with item 0 selected in both groups and
  // numbering set to continue from 1.
  EXPECT_EQ(d.rg1->ItemIndex(), 0);
  EXPECT_EQ(d.rg2->ItemIndex(), 0);
  EXPECT_TRUE(d.rbContinue->isChecked());
  EXPECT_EQ(d.seStartFrom->value(), 1);
  EXPECT_EQ(d.seStartFrom->maximum(), 1000);

  // The templates' markers.
  const TRVListInfos& t1 = d.Template1().ListStyles();
  ASSERT_EQ(t1.Count(), 4);
  // These compare the marker bytes exactly as the template stores them, not as text.
  EXPECT_EQ(t1.Items(0)->Levels[0]->FormatString, QByteArray("\xB7"));
  EXPECT_EQ(t1.Items(1)->Levels[0]->FormatString, QByteArray("o"));
  EXPECT_EQ(t1.Items(2)->Levels[0]->FormatString, QByteArray("\xA7"));
  EXPECT_EQ(t1.Items(3)->Levels[0]->ListType, rvlstPicture);
  EXPECT_EQ(t1.Items(0)->Levels[0]->Font().Height(), -16);
  EXPECT_EQ(t1.Items(0)->Levels[0]->LeftIndent, 24);
  ASSERT_EQ(d.Template2().ListStyles().Count(), 5);
  EXPECT_EQ(d.Template2().ListStyles().Items(4)->Levels[0]->ListType, rvlstLowerRoman);

  // Every picture shows something, and no two forms look the same.
  ASSERT_EQ(d.BulletImages().size(), 5);
  ASSERT_EQ(d.NumberImages().size(), 6);
  // The pairwise check leaves out the fifth bullet picture and the first numbering picture. That
  // gives 4 + 5 = 9 pictures, and each must differ from every earlier one. The streamed indices
  // name the failing pair.
  QList<QImage> all = d.BulletImages().mid(0, 4) + d.NumberImages().mid(1);
  for (int i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].size(), QSize(Dialog::kItemWidth, Dialog::kItemHeight));
    EXPECT_GT(inkPixels(all[i]), 20) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(all[i], all[j]) << i << " " << j;
  }
  // White is see-through in the item pictures.
  EXPECT_EQ(qAlpha(d.BulletImages()[0].pixel(0, 0)), 0);
  // The picture preview holds its four paragraphs of hyphens.
  EXPECT_GT(inkPixels(d.PicturePreview()), 100);
}

TEST(ListStyleDialog, GivesTheListStyleOfTheChoice) {
  struct Case {
    int page, item;
    bool none;
    TRVListType type;
    const char* face;
    int charset;
    int points;
    QByteArray text;
    int marker;
  };
  // In a row with none set, only the null result is checked and the remaining fields are ignored.
  // Bullets use marker indent 24 and numbers use 16; left indent is 40 for all of them. Item -1
  // (nothing selected) also gives no list.
  const Case cases[] = {
      {Dialog::pgBullet, 0, true, rvlstBullet, "", 0, 0, {}, 0},
      {Dialog::pgBullet, -1, true, rvlstBullet, "", 0, 0, {}, 0},
      {Dialog::pgNumbering, 0, true, rvlstBullet, "", 0, 0, {}, 0},
      {Dialog::pgBullet, 1, false, rvlstBullet, "Symbol", SYMBOL_CHARSET, 11, "\xB7", 24},
      {Dialog::pgBullet, 2, false, rvlstBullet, "Courier New", ANSI_CHARSET, 12, "o", 24},
      {Dialog::pgBullet, 3, false, rvlstBullet, "Wingdings", SYMBOL_CHARSET, 13, "\xA7", 24},
      // Picture bullets without a picture give the round bullet.
      {Dialog::pgImageBullet, 0, false, rvlstBullet, "Symbol", SYMBOL_CHARSET, 11, "\xB7", 24},
      {Dialog::pgNumbering, 1, false, rvlstDecimal, "Arial", DEFAULT_CHARSET, 11, "%0:s.", 16},
      {Dialog::pgNumbering, 2, false, rvlstUpperAlpha, "Arial", DEFAULT_CHARSET, 11, "%0:s.", 16},
      {Dialog::pgNumbering, 3, false, rvlstLowerAlpha, "Arial", DEFAULT_CHARSET, 11, "%0:s.", 16},
      {Dialog::pgNumbering, 4, false, rvlstUpperRoman, "Arial", DEFAULT_CHARSET, 11, "%0:s.", 16},
      {Dialog::pgNumbering, 5, false, rvlstLowerRoman, "Arial", DEFAULT_CHARSET, 11, "%0:s.", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.item);
    const std::unique_ptr<TRVListInfo> list = styleFor(c.page, c.item);
    if (c.none) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    // A style made by the dialog is never marked Standard.
    EXPECT_FALSE(list->Standard);
    ASSERT_EQ(list->Levels.Count(), 1);
    const TRVListLevel* level = list->Levels[0];
    EXPECT_EQ(level->ListType, c.type);
    EXPECT_EQ(level->FormatString, c.text);
    ASSERT_TRUE(level->HasFont());
    EXPECT_EQ(level->FontOrNull()->Name, QString::fromLatin1(c.face));
    EXPECT_EQ(level->FontOrNull()->Charset, c.charset);
    EXPECT_EQ(level->FontOrNull()->Size, c.points);
    EXPECT_EQ(level->FirstIndent, 0);
    EXPECT_EQ(level->MarkerIndent, c.marker);
    EXPECT_EQ(level->LeftIndent, 40);
  }
}

TEST(ListStyleDialog, StartValueCountsOnlyWhenItRestartsSomething) {
  struct Case {
    bool startFrom;
    int number;
    bool use;
  };
  // No list to continue: starting from 1 is what a new list does anyway.
  const Case cases[] = {{false, 1, false}, {false, 7, false}, {true, 1, false}, {true, 7, true}};
  for (const Case& c : cases) {
    Dialog d;
    d.pgcpc->setCurrentIndex(Dialog::pgNumbering);
    d.rg2->SetItemIndex(1);
    (c.startFrom ? d.rbStartFrom : d.rbContinue)->setChecked(true);
    d.seStartFrom->setValue(c.number);
    std::unique_ptr<TRVListInfo> list;
    // cont and use are preset to values the dialog must overwrite, so a call that left them alone
    // would fail.
    int cont = 5, start = 0;
    bool use = !c.use;
    d.GetListStyle(list, cont, start, use);
    ASSERT_NE(list, nullptr);
    // A dialog not loaded from a document has no neighbouring list to continue, so cont is always
    // -1.
    EXPECT_EQ(cont, -1);
    EXPECT_EQ(start, c.number);
    EXPECT_EQ(use, c.use) << c.startFrom << " " << c.number;
  }
}

TEST(ListStyleDialog, BrowsedPictureBecomesAPictureBullet) {
  MessageRecorder messages;
  const QString folder = test::makeTempDir("bullets");
  const QString path = writePng(folder, "dot.png", 16, 16);
  Dialog d;
  QStringList asked;
  // Replacing ChooseImageFile avoids a real file dialog. The lambda records the folder each Browse
  // starts in and returns the prepared file.
  d.ChooseImageFile = [&](const QString& start) {
    asked << start;
    return path;
  };
  const QImage before = d.PicturePreview();
  d.btnBrowse->click();
  ASSERT_EQ(asked.size(), 1);
  // The first Browse starts in the program's "bullet" resource folder.
  EXPECT_EQ(asked[0], ResourceFolder + "bullet");
  EXPECT_EQ(d.edtImage->text(), path);
  ASSERT_TRUE(d.HasPicture());
  // The preview shows the picture with twice its width and 10 pixels as indent.
  const TRVListLevel* tpl = d.Template1().ListStyles().Items(3)->Levels[0];
  // The template preview indent is twice the 16-pixel width plus 10: 2 × 16 + 10 = 42.
  EXPECT_EQ(tpl->LeftIndent, 42);
  ASSERT_NE(tpl->PictureOrNull(), nullptr);
  EXPECT_NE(d.PicturePreview(), before);
  // The red picture stands at the start of the preview's lines.
  const QImage preview = d.PicturePreview().convertToFormat(QImage::Format_ARGB32);
  int red = 0;
  for (int y = 0; y < preview.height(); ++y)
    for (int x = 0; x < 20; ++x)
      if (qRed(preview.pixel(x, y)) > 150 && qGreen(preview.pixel(x, y)) < 80) ++red;
  EXPECT_GT(red, 16);

  // A second Browse starts in the picture's folder.
  d.btnBrowse->click();
  // The stored start folder has no trailing separator, while the temp folder has one.
  EXPECT_EQ(asked.value(1) + "/", folder);

  std::unique_ptr<TRVListInfo> list;
  int cont = 0, start = 0;
  bool use = true;
  d.GetListStyle(list, cont, start, use);
  ASSERT_NE(list, nullptr);
  const TRVListLevel* level = list->Levels[0];
  EXPECT_EQ(level->ListType, rvlstPicture);
  // The applied indent is the picture width plus marker indent 24 plus 10: 16 + 24 + 10 = 50. It
  // differs from the preview's 42.
  EXPECT_EQ(level->LeftIndent, 16 + 24 + 10);
  EXPECT_EQ(level->MarkerIndent, 24);
  // The path is kept as QFile::encodeName bytes.
  EXPECT_EQ(level->FormatString, QFile::encodeName(path));
  ASSERT_NE(level->PictureOrNull(), nullptr);
  EXPECT_EQ(level->PictureOrNull()->GraphicClass, QByteArray("TPNGObject"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The picture data must equal the file's raw bytes, so the file is stored as read rather than
  // re-encoded.
  EXPECT_EQ(level->PictureOrNull()->Data, file.readAll());
  // A successful load shows no message box.
  EXPECT_TRUE(messages.rec->boxes.isEmpty());

  // Cancelling the file dialog changes nothing.
  d.ChooseImageFile = [](const QString&) { return QString(); };
  d.btnBrowse->click();
  EXPECT_EQ(d.edtImage->text(), path);
}

// A picture bullet's file name keeps its letters: the document names the
// file as the engine reads names back (and as site files of earlier versions
// wrote them), and the dialog opened again on the list shows the same path.
TEST(ListStyleDialog, APictureBulletsFileNameKeepsItsLetters) {
  MessageRecorder messages;
  const QString folder = test::makeTempDir("bulletnames");
  // One ASCII name and three names given as UTF-8 byte sequences, each checked for a round trip.
  for (const char* name : {"dot.png", "caf\xC3\xA9.png", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.png",
                           "\xE5\x90\x8D.png"}) {
    const QString path = writePng(folder, QString::fromUtf8(name), 16, 16);
    SCOPED_TRACE(path.toStdString());
    Dialog d;
    d.ChooseImageFile = [&](const QString&) { return path; };
    d.btnBrowse->click();
    ASSERT_TRUE(d.HasPicture());
    std::unique_ptr<TRVListInfo> list;
    int cont = 0, start = 0;
    bool use = true;
    d.GetListStyle(list, cont, start, use);
    ASSERT_NE(list, nullptr);
    // ItemBytesToText must turn the stored bytes back into the exact path that was chosen.
    EXPECT_EQ(ItemBytesToText(list->Levels[0]->FormatString).toStdString(), path.toStdString());

    // A one-paragraph document on its own sheet: a marker item for list 0, then its text at item
    // 1. Reopening the dialog on item 1 must find the picture list and show the same path.
    TRVStyle sheet;
    TCustomRVData doc;
    doc.SetRVStyle(&sheet);
    sheet.ListStyles().Add()->Assign(*list);
    doc.SetParaListMarker(-1, 0, false, 0, 1, 0);
    doc.AddTextItem("picture", 0, -1);
    Dialog again;
    again.LoadFromDocument(doc, 1, 1);
    EXPECT_EQ(again.pgcpc->currentIndex(), Dialog::pgImageBullet);
    EXPECT_EQ(again.edtImage->text().toStdString(), path.toStdString());
  }
  EXPECT_TRUE(messages.rec->boxes.isEmpty());
}

TEST(ListStyleDialog, BulletFolderOffersSmallPicturesTheDialogTakes) {
  MessageRecorder messages;
  // BrowseFolder is resolved from the paths this call sets up.
  InitPaths();  // the program's own data folder
  Dialog d;
  const QDir folder(d.BrowseFolder());
  ASSERT_TRUE(folder.exists()) << folder.path().toStdString();
  const QStringList files = folder.entryList({"*.gif", "*.png"}, QDir::Files, QDir::Name);
  // The folder must hold at least 8 GIF or PNG files.
  EXPECT_GE(files.size(), 8);
  QSet<QByteArray> classes;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    // A successful LoadPicture also puts the picture into template style 3's level, which the loop
    // reads below.
    ASSERT_TRUE(d.LoadPicture(folder.filePath(name)));
    const QImage img = d.Picture().convertToFormat(QImage::Format_ARGB32);
    EXPECT_LE(img.width(), 16);
    EXPECT_LE(img.height(), 16);
    // A bullet shows on any background: see-through corners, some ink.
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(img.width() - 1, img.height() - 1)), 0);
    // More than a fifth of the area must be ink. For example, a 16 × 16 bullet needs over 51 ink
    // pixels.
    EXPECT_GT(inkPixels(img), img.width() * img.height() / 5);
    ASSERT_NE(d.Template1().ListStyles().Items(3)->Levels[0]->PictureOrNull(), nullptr);
    classes.insert(d.Template1().ListStyles().Items(3)->Levels[0]->PictureOrNull()->GraphicClass);
  }
  // The folder must offer both formats, since each is stored under its own graphic class.
  EXPECT_TRUE(classes.contains("TGIFImage"));
  EXPECT_TRUE(classes.contains("TPNGObject"));
  EXPECT_TRUE(messages.rec->boxes.isEmpty());
}

TEST(ListStyleDialog, ShrunkPreviewKeepsThinLinesOfThePicture) {
  // A bullet framed by one-pixel red lines at its top and bottom; four of
  // them do not fit the preview, which is drawn shrunk.
  const QString folder = test::makeTempDir("thin");
  // 24 × 24 white, with red lines in rows 0 and 23 only.
  QImage img(24, 24, QImage::Format_ARGB32);
  img.fill(qRgb(255, 255, 255));
  for (int x = 0; x < 24; ++x) {
    img.setPixel(x, 0, qRgb(255, 0, 0));
    img.setPixel(x, 23, qRgb(255, 0, 0));
  }
  ASSERT_TRUE(img.save(folder + "thin.png", "PNG"));
  Dialog d;
  ASSERT_TRUE(d.LoadPicture(folder + "thin.png"));
  const QImage preview = d.PicturePreview().convertToFormat(QImage::Format_ARGB32);
  int groups = 0;
  bool inGroup = false;
  // A row counts as red if any pixel's red exceeds its green by more than 40. groups counts runs
  // of consecutive red rows, so rows 3–4 red, 5–8 white and 9 red give 2 groups. Four bullets with
  // two lines each must give 8, meaning shrinking neither drops a line nor merges the two.
  for (int y = 0; y < preview.height(); ++y) {
    bool red = false;
    for (int x = 0; x < preview.width() && !red; ++x) {
      const QRgb p = preview.pixel(x, y);
      red = qRed(p) - qGreen(p) > 40;
    }
    if (red && !inGroup) ++groups;
    inGroup = red;
  }
  EXPECT_EQ(groups, 8);
}

TEST(ListStyleDialog, OnlyPicturesFromRegularFilesOfASaneSizeAreTaken) {
  MessageRecorder messages;
  const QString folder = test::makeTempDir("badbullets");
  const QString good = writePng(folder, "good.png", 8, 8);
  QFile text(folder + "notes.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  QFile big(folder + "big.png");
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // One byte past kMaxPictureBytes, with all-zero content: it is rejected for size before any
  // decoding is attempted.
  ASSERT_TRUE(big.resize(Dialog::kMaxPictureBytes + 1));
  big.close();
  // A directory and a FIFO carry picture names but are not regular files. Opening a FIFO for
  // reading blocks until a writer appears.
  QDir(folder).mkdir("dir.png");
  ASSERT_EQ(mkfifo(QFile::encodeName(folder + "pipe.png").constData(), 0600), 0);
  // A picture whose header claims a huge size.
  QImage wide(5000, 1, QImage::Format_RGB32);
  wide.fill(Qt::black);
  ASSERT_TRUE(wide.save(folder + "wide.png", "PNG"));
  QImage tall(3000, 3000, QImage::Format_Mono);
  tall.fill(0);
  ASSERT_TRUE(tall.save(folder + "huge.png", "PNG"));

  Dialog d;
  // A loaded good picture gives a state that each failure below must leave unchanged: the path
  // field and the picture.
  ASSERT_TRUE(d.LoadPicture(good));
  const QImage kept = d.Picture();
  const std::pair<QString, QString> bad[] = {
      {"notes.txt", "It is not a picture."},
      {"big.png", "The file is too large for a bullet."},
      {"dir.png", "It is not a file."},
      {"pipe.png", "It is not a file."},
      {"huge.png", "The picture is too large for a bullet."},
      {"missing.png", "It is not a file."},
  };
  for (const auto& [name, why] : bad) {
    SCOPED_TRACE(name.toStdString());
    // Cleared per case, so each rejection must show exactly one box of its own.
    messages.rec->boxes.clear();
    EXPECT_FALSE(d.LoadPicture(folder + name));
    ASSERT_EQ(messages.rec->boxes.size(), 1);
    // The message is the quoted full path followed by the reason for the rejection.
    EXPECT_EQ(messages.rec->boxes[0].text, "The picture \"" + folder + name + "\" could not be read. " + why);
    EXPECT_EQ(d.edtImage->text(), good);
    EXPECT_EQ(d.Picture(), kept);
  }
  // A wide but small picture is fine.
  EXPECT_TRUE(d.LoadPicture(folder + "wide.png"));
}

// ------------------------------------------------------------------ the document side

struct ListDocument : ::testing::Test {
  TRVStyle sheet;
  TCustomRVData doc;
  QString picturePath;

  // The sheet stores a copy, so list numbers follow the order of these calls.
  void addList(std::unique_ptr<TRVListInfo> list) {
    ASSERT_NE(list, nullptr);
    sheet.ListStyles().Add()->Assign(*list);
  }
  // A list paragraph takes two items, a marker and its text, while a plain paragraph takes one.
  // The item numbers noted in SetUp follow from this.
  void para(int listNo, const char* text) {
    if (listNo >= 0) {
      doc.SetParaListMarker(-1, listNo, false, 0, 1, 0);
      doc.AddTextItem(text, 0, -1);
    } else {
      doc.AddTextItem(text, 0, 0);
    }
  }
  // The sheet must be attached before lists and paragraphs are added.
  void SetUp() override {
    doc.SetRVStyle(&sheet);
    // The document's lists were made by the dialog earlier.
    addList(styleFor(Dialog::pgNumbering, 1));  // 0: 1. 2. 3.
    addList(styleFor(Dialog::pgBullet, 1));     // 1: round bullets
    {
      const QString folder = test::makeTempDir("docbullet");
      picturePath = writePng(folder, "pic.png", 16, 16);
      Dialog d;
      ASSERT_TRUE(d.LoadPicture(picturePath));
      std::unique_ptr<TRVListInfo> list;
      int cont, start;
      bool use;
      d.GetListStyle(list, cont, start, use);
      addList(std::move(list));  // 2: picture bullets
    }
    addList(styleFor(Dialog::pgNumbering, 4));  // 3: I. II. III.
    addList(styleFor(Dialog::pgBullet, 1));     // 4: a bullet of another character
    // Changing list 4's marker means its bullet matches none of the dialog's bullet choices.
    sheet.ListStyles().Items(4)->Levels[0]->FormatString = "x";
    // Items: 0 intro, 1–2 list 0, 3–4 list 0, 5 middle, 6–7 list 1, 8–9 list 2, 10–11 list 3,
    // 12–13 list 4, 14 end.
    para(-1, "intro");   // 0
    para(0, "one");      // 1, 2
    para(0, "two");      // 3, 4
    para(-1, "middle");  // 5
    para(1, "bullet");   // 6, 7
    para(2, "picture");  // 8, 9
    para(3, "roman");    // 10, 11
    para(4, "x");        // 12, 13
    para(-1, "end");     // 14
    ASSERT_EQ(doc.ItemCount(), 15);
  }
};

TEST_F(ListDocument, ReadsTheFormOfTheSelectedListAndItsNeighbours) {
  struct Case {
    int first, last;
    int page;     // -1: the first page stays, nothing read
    int bullet;   // rg1 item
    int number;   // rg2 item
    int prev, next;
  };
  // Example: {11,11} selects the roman text. It gives numbering item 4, with the picture list 2
  // before it and list 4 after. Example: {13,13} gives the bullet page with rg1 at -1, because
  // marker "x" matches no choice. Example: {-5,1000} is bounded to the whole document, and it
  // reads nothing.
  const Case cases[] = {
      {4, 4, Dialog::pgNumbering, 0, 1, 0, -1},
      {2, 2, Dialog::pgNumbering, 0, 1, -1, 0},
      // The marker item itself starts the paragraph found after the selection.
      {3, 3, Dialog::pgNumbering, 0, 1, 0, 0},
      // A last selected item that starts a paragraph is the paragraph looked at.
      {5, 5, -1, 0, 0, 0, -1},
      {7, 7, Dialog::pgBullet, 1, 0, -1, 2},
      {11, 11, Dialog::pgNumbering, 0, 4, 2, 4},
      {13, 13, Dialog::pgBullet, -1, 0, 3, -1},
      {0, 0, -1, 0, 0, -1, -1},
      // A selection over several paragraphs: the last one's form.
      {2, 7, Dialog::pgBullet, 1, 0, -1, 2},
      // Reversed and out-of-range bounds are taken as the document allows.
      {7, 2, Dialog::pgBullet, 1, 0, -1, 2},
      {-5, 1000, -1, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    Dialog d;
    d.LoadFromDocument(doc, c.first, c.last);
    // A page of -1 means the default picture-bullet page remains.
    EXPECT_EQ(d.pgcpc->currentIndex(), c.page < 0 ? Dialog::pgImageBullet : c.page);
    // "Start from" is checked exactly when a list was read, and its value stays 1.
    EXPECT_EQ(d.rbStartFrom->isChecked(), c.page >= 0);
    EXPECT_EQ(d.seStartFrom->value(), 1);
    EXPECT_EQ(d.rg1->ItemIndex(), c.bullet);
    EXPECT_EQ(d.rg2->ItemIndex(), c.number);
    EXPECT_EQ(d.PrevListNo(), c.prev);
    EXPECT_EQ(d.NextListNo(), c.next);
  }
}

TEST_F(ListDocument, PictureBulletOpensWithItsPathAndPreview) {
  Dialog d;
  d.LoadFromDocument(doc, 9, 9);
  EXPECT_EQ(d.pgcpc->currentIndex(), Dialog::pgImageBullet);
  EXPECT_EQ(d.edtImage->text(), picturePath);
  ASSERT_TRUE(d.HasPicture());
  EXPECT_EQ(d.Picture().width(), 16);
  // The template preview indent is 2 × 16 + 10, computed from the loaded picture.
  EXPECT_EQ(d.Template1().ListStyles().Items(3)->Levels[0]->LeftIndent, 42);
  EXPECT_EQ(d.PrevListNo(), 1);
  EXPECT_EQ(d.NextListNo(), 3);
  // OK at once gives the same picture list, so the paragraph keeps its list.
  std::unique_ptr<TRVListInfo> list;
  int cont = -1, start = 0;
  bool use = false;
  d.GetListStyle(list, cont, start, use);
  ASSERT_NE(list, nullptr);
  // The list's indent is 16 + 24 + 10. An unchanged OK must give a style equal to sheet style 2.
  EXPECT_EQ(list->Levels[0]->LeftIndent, 50);
  EXPECT_TRUE(list->SameProperties(*sheet.ListStyles().Items(2), false, true));
}

TEST_F(ListDocument, NumberingContinuesANeighbourOfTheSameFormOnly) {
  {
    // On the second numbered paragraph: restart at 1 within the neighbour's list.
    Dialog d;
    // The second numbered paragraph has list 0 before it, so the dialog offers to continue list 0
    // from 1.
    d.LoadFromDocument(doc, 4, 4);
    std::unique_ptr<TRVListInfo> list;
    int cont = -1, start = 0;
    bool use = false;
    d.GetListStyle(list, cont, start, use);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cont, 0);
    EXPECT_EQ(start, 1);
    EXPECT_TRUE(use);
    const TListStyleChoice choice = ChooseListStyleToApply(doc, list.get(), cont, start, use);
    EXPECT_FALSE(choice.RemoveLists);
    EXPECT_EQ(choice.ListNo, 0);
    EXPECT_EQ(choice.StartFrom, 1);
    EXPECT_TRUE(choice.UseStartFrom);
  }
  {
    // Between a numbered list and a bullet list, upper roman numbers: a new list,
    // although the sheet has an equal style (one the document uses).
    Dialog d;
    // Neither neighbour (list 0 decimal, list 1 bullets) is roman, so nothing is continued. Sheet
    // style 3 is equal to the chosen roman style, but the document uses it, so a new style is
    // appended at the end.
    d.LoadFromDocument(doc, 5, 5);
    d.pgcpc->setCurrentIndex(Dialog::pgNumbering);
    d.rg2->SetItemIndex(4);
    std::unique_ptr<TRVListInfo> list;
    int cont = 0, start = 0;
    bool use = true;
    d.GetListStyle(list, cont, start, use);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cont, -1);
    EXPECT_FALSE(use);
    const int count = sheet.ListStyles().Count();
    const TListStyleChoice choice = ChooseListStyleToApply(doc, list.get(), cont, start, use);
    EXPECT_EQ(choice.ListNo, count);
    EXPECT_EQ(sheet.ListStyles().Count(), count + 1);
    EXPECT_FALSE(sheet.ListStyles().Items(count)->Standard);
    EXPECT_TRUE(sheet.ListStyles().Items(count)->SameProperties(*list, false, true));
  }
}

TEST_F(ListDocument, ChoosesTheListStyleToApply) {
  // An unused decimal list at index 5, with a list identifier of its own.
  sheet.ListStyles().Add()->Assign(*sheet.ListStyles().Items(0));
  sheet.ListStyles().Items(5)->ListID = 12345;
  const std::unique_ptr<TRVListInfo> decimal = styleFor(Dialog::pgNumbering, 1);
  const std::unique_ptr<TRVListInfo> roman = styleFor(Dialog::pgNumbering, 4);
  const std::unique_ptr<TRVListInfo> lower = styleFor(Dialog::pgNumbering, 3);
  const std::unique_ptr<TRVListInfo> round = styleFor(Dialog::pgBullet, 1);
  const std::unique_ptr<TRVListInfo> square = styleFor(Dialog::pgBullet, 3);
  struct Case {
    const char* name;
    const TRVListInfo* list;
    int cont, start;
    bool use;
    bool remove;
    int listNo;  // -2: appended
    int outStart;
    bool outUse;
  };
  // Equal numbering styles are reused only when unused, as with style 5, while a used equal style
  // like roman style 3 leads to a new one. Continuing past the sheet falls back to the unused
  // equal style 5. Bullets reuse an equal style even when it is used. They ignore the start value,
  // so 9/true comes back as 1/false.
  const Case cases[] = {
      {"none", nullptr, -1, 1, false, true, -1, 1, false},
      {"continue numbers", decimal.get(), 0, 4, true, false, 0, 4, true},
      {"unused equal numbers", decimal.get(), -1, 3, true, false, 5, 3, true},
      {"used equal numbers", roman.get(), -1, 1, false, false, -2, 1, false},
      {"new numbers", lower.get(), -1, 1, false, false, -2, 1, false},
      {"continue beyond the sheet", decimal.get(), 99, 2, true, false, 5, 2, true},
      {"continue bullets", round.get(), 1, 9, true, false, 1, 1, false},
      {"equal bullets", round.get(), -1, 9, true, false, 1, 1, false},
      {"new bullets", square.get(), -1, 1, false, false, -2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int count = sheet.ListStyles().Count();
    const TListStyleChoice choice = ChooseListStyleToApply(doc, c.list, c.cont, c.start, c.use);
    EXPECT_EQ(choice.RemoveLists, c.remove);
    if (c.remove) {
      EXPECT_EQ(sheet.ListStyles().Count(), count);
      continue;
    }
    if (c.listNo == -2) {
      EXPECT_EQ(choice.ListNo, count);
      ASSERT_EQ(sheet.ListStyles().Count(), count + 1);
      EXPECT_FALSE(sheet.ListStyles().Items(count)->Standard);
      EXPECT_TRUE(sheet.ListStyles().Items(count)->SameProperties(*c.list, false, true));
      // The appended style is used from now on.
      doc.SetParaListMarker(-1, choice.ListNo, false, 0, 1, 0);
      doc.AddTextItem("new", 0, -1);
    } else {
      EXPECT_EQ(choice.ListNo, c.listNo);
      EXPECT_EQ(sheet.ListStyles().Count(), count);
    }
    EXPECT_EQ(choice.StartFrom, c.outStart);
    EXPECT_EQ(choice.UseStartFrom, c.outUse);
  }
  // Without a style sheet nothing can be applied.
  TCustomRVData bare;
  const TListStyleChoice none = ChooseListStyleToApply(bare, decimal.get(), -1, 1, false);
  EXPECT_FALSE(none.RemoveLists);
  EXPECT_EQ(none.ListNo, -1);
}

TEST_F(ListDocument, TheRunnerHandsTheChoiceToTheWindow) {
  TListStyleChoice choice;
  choice.ListNo = 77;
  // Cancel: nothing to do.
  EXPECT_FALSE(RunListStyleDialog(nullptr, doc, 7, 7, doc, choice, [](Dialog& d) {
    d.btnCancel->click();
    return d.result() == QDialog::Accepted;
  }));
  EXPECT_EQ(choice.ListNo, 77);
  // "None" on the bullet page opened there: remove the lists.
  EXPECT_TRUE(RunListStyleDialog(nullptr, doc, 7, 7, doc, choice, [](Dialog& d) {
    // Item 7 lies in the bullet paragraph, so the dialog opens on the bullet page.
    EXPECT_EQ(d.pgcpc->currentIndex(), Dialog::pgBullet);
    d.rg1->SetItemIndex(0);
    d.btnOK->click();
    return d.result() == QDialog::Accepted;
  }));
  EXPECT_TRUE(choice.RemoveLists);
  // Square bullets after the round ones: an equal style is appended once.
  const int count = sheet.ListStyles().Count();
  // The first round appends a square-bullet style. The second round reuses that equal bullet
  // style, so the sheet grows by exactly one. choice is reused, and each accepted run overwrites
  // it, as RemoveLists going back to false shows.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(RunListStyleDialog(nullptr, doc, 14, 14, doc, choice, [](Dialog& d) {
      d.pgcpc->setCurrentIndex(Dialog::pgBullet);
      d.rg1->SetItemIndex(3);
      d.btnOK->click();
      return d.result() == QDialog::Accepted;
    }));
    EXPECT_FALSE(choice.RemoveLists);
    EXPECT_EQ(choice.ListNo, count);
    EXPECT_FALSE(choice.UseStartFrom);
  }
  EXPECT_EQ(sheet.ListStyles().Count(), count + 1);
}

TEST_F(ListDocument, MarkersNamingNoListStyleAreNoList) {
  // Markers at items 15 and 17 name list 99, which lies beyond the sheet. Their text items are 16
  // and 18.
  doc.SetParaListMarker(-1, 99, false, 0, 1, 0);  // 15: beyond the sheet
  doc.AddTextItem("stray", 0, -1);
  doc.SetParaListMarker(-1, 99, false, 0, 1, 0);  // 17
  doc.AddTextItem("stray", 0, -1);
  Dialog d;
  // A marker naming a missing style is read as no list at all, for both the paragraph and its
  // neighbours.
  d.LoadFromDocument(doc, 18, 18);
  EXPECT_EQ(d.pgcpc->currentIndex(), Dialog::pgImageBullet);
  EXPECT_FALSE(d.rbStartFrom->isChecked());
  EXPECT_EQ(d.PrevListNo(), -1);
  EXPECT_EQ(d.NextListNo(), -1);
  TCustomRVData empty;
  empty.SetRVStyle(&sheet);
  // Reloading the same dialog on a document with no items must report no neighbours.
  d.LoadFromDocument(empty, 0, 0);
  EXPECT_EQ(d.PrevListNo(), -1);
  EXPECT_EQ(d.NextListNo(), -1);
}

}  // namespace
}  // namespace tavolin
