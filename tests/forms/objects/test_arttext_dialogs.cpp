// The art-text dialogs: the WordArt gallery, the text editor and the
// "Format WordArt" effect dialog, driven through their controls.
#include "forms/objects/AAFontDialog.h"
#include "forms/objects/wArtTextSelect.h"
#include "forms/objects/wEditorArtText.h"

#include "forms/DialogKeys.h"
#include "forms/ModalAnswer.h"
#include "common/TestEnv.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/gwDataModule.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "platform/PictureFile.h"
#include "platform/XmlDom.h"
#include "publish/cwArtText.h"
#include "publish/gwGraphic.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>
#include <memory>

namespace tavolin {
namespace {

// Writes the bytes to a file in a fresh temp folder and returns its path. A failed open is only
// flagged by EXPECT, so the test goes on and the later load meets a missing file.
QString writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = test::makeTempDir() + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// Builds a library document holding `presets` plain entries whose texts are "P0", "P1" and so on,
// with `extra` inserted before the closing tag. For example, library(2) gives a Template element
// holding P0 and P1.
QByteArray library(int presets, const QByteArray& extra = QByteArray()) {
  QByteArray xml = "<Template>";
  for (int i = 0; i < presets; ++i)
    xml += "<ArtText text=\"P" + QByteArray::number(i) + "\" fontname=\"DejaVu Sans\" fontsize=\"14\" "
           "fontcolor=\"255\" textbgcolor=\"16777215\"/>";
  return xml + extra + "</Template>";
}

// Counts the pixels whose RGB part is not pure white, ignoring alpha. The tests use it to tell a
// drawn picture from a blank one.
int nonWhite(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

// Fixture: sets up the paths and a temp folder, and swaps in a RecordingMessageService so that
// message boxes are captured instead of shown. TearDown puts the old service back and removes any
// colour chooser a test installed.
class ArtTextDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPaths();
    TempFolder = test::makeTempDir("artwork");
    auto rec = std::make_unique<RecordingMessageService>();
    boxes = rec.get();
    // setMessageService returns the service it replaces; that one is kept so TearDown can restore
    // it.
    oldBoxes = setMessageService(std::move(rec));
  }
  void TearDown() override {
    setMessageService(std::move(oldBoxes));
    TGlobalData::SetColorChooser(nullptr);
  }
  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> oldBoxes;
};

// ---- gallery ---------------------------------------------------------------------------------

TEST_F(ArtTextDialogTest, GalleryShowsTheProgramLibraryFourToARow) {
  TfrmArtTextSelector gallery;
  ASSERT_FALSE(gallery.LibraryMissing());
  const int n = gallery.PresetCount();
  ASSERT_GE(n, 12);
  // Rows are the preset count divided by four and rounded up: 12 presets give 11/4+1 = 3 rows, and
  // 13 give 4.
  EXPECT_EQ(gallery.RowCount(), (n - 1) / 4 + 1);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(gallery.Thumbnail(i).size(), QSize(120, 90));
    EXPECT_GT(nonWhite(gallery.Thumbnail(i)), 100) << i;
  }
  EXPECT_EQ(gallery.windowTitle(), "WordArt Gallery");
  EXPECT_EQ(gallery.Label1->text(), "Select a WordArt style:");
  EXPECT_EQ(gallery.pnlContainer->width(), 4 + 482);
  const int rows = std::min(gallery.RowCount(), TfrmArtTextSelector::kVisibleRows);
  // The panel's height counts only the visible rows, capped at kVisibleRows, plus one pixel per
  // row and two more. Five rows give 5*90+5+2 = 457.
  EXPECT_EQ(gallery.pnlContainer->height(), rows * 90 + rows + 2);
  EXPECT_EQ(gallery.width(), gallery.pnlContainer->width() + 16);
  // The first cell is chosen at the start; its preset is the library's first.
  ASSERT_NE(gallery.GetSelectedArtText(), nullptr);
  EXPECT_EQ(gallery.GetSelectedArtText()->Text(), "WordArt");
}

// Five presets fill row 0 and the first cell of row 1; every other cell of row 1 is empty.
TEST_F(ArtTextDialogTest, GalleryCellsPastTheLastPresetChooseNothing) {
  const QString file = writeFile("five.Lib", library(5));
  TfrmArtTextSelector gallery(nullptr, file);
  ASSERT_EQ(gallery.PresetCount(), 5);
  EXPECT_EQ(gallery.RowCount(), 2);
  struct Cell {
    int row, column;
    const char* text;  // null: nothing chosen
  };
  // A cell stands for preset row*4+column: (1,0) is preset 4, "P4", while (1,1) would be preset 5,
  // which does not exist.
  const Cell cells[] = {{0, 0, "P0"}, {0, 3, "P3"}, {1, 0, "P4"}, {1, 1, nullptr}, {1, 3, nullptr}};
  for (const Cell& c : cells) {
    gallery.SelectCell(c.row, c.column);
    TArtText* chosen = gallery.GetSelectedArtText();
    if (c.text) {
      ASSERT_NE(chosen, nullptr) << c.row << c.column;
      EXPECT_EQ(chosen->Text(), c.text);
    } else {
      EXPECT_EQ(chosen, nullptr) << c.row << c.column;
    }
  }
  // Cells outside the grid are not taken.
  gallery.SelectCell(2, 0);
  // Row 2 lies outside a two-row grid, so the selection stays on row 1 from the last cell chosen.
  EXPECT_EQ(gallery.SelectedRow(), 1);
  // A long library scrolls past five rows instead of growing off the screen.
  TfrmArtTextSelector tall(nullptr, writeFile("tall.Lib", library(30)));
  // 30 presets need 29/4+1 = 8 rows, yet the panel stops at five rows.
  EXPECT_EQ(tall.RowCount(), 8);
  EXPECT_EQ(tall.pnlContainer->height(), 5 * 90 + 5 + 2);
  tall.SelectCell(7, 1);
  ASSERT_NE(tall.GetSelectedArtText(), nullptr);
  // Cell (7,1) is preset 7*4+1 = 29.
  EXPECT_EQ(tall.GetSelectedArtText()->Text(), "P29");
  // A double click closes with OK.
  test::answerNextDialog<TfrmArtTextSelector>([](TfrmArtTextSelector* g) {
    g->SelectCell(0, 2);
    g->drwgrdArtTextDblClick();
  });
  EXPECT_EQ(gallery.exec(), QDialog::Accepted);
  // The choice made inside exec is still there after exec returns.
  EXPECT_EQ(gallery.GetSelectedArtText()->Text(), "P2");
}

TEST_F(ArtTextDialogTest, GalleryCentresAndClipsAWidePreset) {
  const QString file = writeFile(
      "wide.Lib", "<Template><ArtText text=\"A very long line of art text\" fontname=\"DejaVu Sans\" "
                  "fontsize=\"30\" textbgcolor=\"16777215\"/></Template>");
  TfrmArtTextSelector gallery(nullptr, file);
  ASSERT_EQ(gallery.PresetCount(), 1);
  TArtText* art = gallery.GetSelectedArtText();
  // The preset must be wider than a 120-pixel thumbnail, or no clipping would take place.
  ASSERT_GT(art->GetImageSize().width(), 120);
  // Drawn centred: the thumbnail is the middle of the full picture.
  const QSize size = art->GetImageSize();
  QImage full(size, QImage::Format_RGB32);
  full.fill(Qt::white);
  {
    QPainter p(&full);
    art->Draw(0, 0, p);
  }
  const QImage& thumb = gallery.Thumbnail(0);
  // Offset of the 120x90 thumbnail window inside the full picture; a 300-wide picture gives dx =
  // (300-120)/2 = 90. A picture shorter than 90 gives a negative dy.
  const int dx = (size.width() - 120) / 2, dy = (size.height() - 90) / 2;
  int same = 0, compared = 0;
  for (int y = 0; y < 90; ++y) {
    const int fy = y + dy;
    // Thumbnail rows that fall above or below the full picture have nothing to compare with, so
    // they are skipped.
    if (fy < 0 || fy >= size.height()) continue;
    for (int x = 0; x < 120; ++x, ++compared) same += thumb.pixel(x, y) == full.pixel(x + dx, fy);
  }
  EXPECT_GT(compared, 0);
  EXPECT_EQ(same, compared);
  EXPECT_GT(nonWhite(thumb), 100);
}

// A large library of costly presets: the window opens at once and draws the
// thumbnails of the cells it shows, away from the window, not the whole
// library before it opens.
TEST_F(ArtTextDialogTest, GalleryDrawsTheThumbnailsOfTheCellsItShows) {
  QByteArray xml = "<Template>";
  for (int i = 0; i < 2000; ++i)
    xml += "<ArtText text=\"Heavy " + QByteArray::number(i) + "\" fontname=\"DejaVu Sans\" fontsize=\"90\" "
           "fontcolor=\"255\" Blur=\"60\" Shadow=\"1\" ShadowBlur=\"100\" Noise=\"40\" Spray=\"5\"/>";
  const QString file = writeFile("heavy.Lib", xml + "</Template>");
  TfrmArtTextSelector gallery(nullptr, file);
  // The 2000 entries written are cut back to kMaxArtTextPresets when loaded.
  ASSERT_EQ(gallery.PresetCount(), kMaxArtTextPresets);
  // Nothing is drawn while the dialog is built.
  EXPECT_EQ(gallery.ThumbnailsDrawn(), 0);
  const int shown = TfrmArtTextSelector::kVisibleRows * TfrmArtTextSelector::kColumns;
  // Pumps events for up to 120 seconds until the condition holds, then returns the condition's
  // final value.
  const auto waitFor = [&](const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
  };
  gallery.show();
  ASSERT_TRUE(waitFor([&] { return gallery.ThumbnailsDrawn() >= shown; }));
  // Only the cells in view are drawn.
  QCoreApplication::processEvents();
  // Once the remaining events have been handled, the count must still equal the visible cells, no
  // more.
  EXPECT_EQ(gallery.ThumbnailsDrawn(), shown);
  // Scrolled to the end, the last row's cells follow.
  const int last = gallery.RowCount() - 1;
  gallery.SelectCell(last, 3);
  ASSERT_TRUE(waitFor([&] { return gallery.ThumbnailsDrawn() >= 2 * shown; }));
  // After the scroll, up to one extra row of cells may be drawn beyond the two screenfuls.
  EXPECT_LE(gallery.ThumbnailsDrawn(), 2 * shown + TfrmArtTextSelector::kColumns);
  // What arrives from the drawing thread is the preset's own picture.
  TArtText* art = gallery.GetSelectedArtText();
  ASSERT_NE(art, nullptr);
  const QSize size = art->GetImageSize();
  QImage direct(120, 90, QImage::Format_RGB32);
  direct.fill(Qt::white);
  {
    QPainter p(&direct);
    // Centred as a thumbnail is: (120 - width)/2, which goes negative for a wide preset so that
    // its edges are clipped.
    art->Draw((120 - size.width()) / 2, (90 - size.height()) / 2, p);
  }
  // The last preset's thumbnail, which came from the drawing thread, must equal this direct
  // drawing pixel for pixel.
  EXPECT_TRUE(gallery.Thumbnail(gallery.PresetCount() - 1) == direct);
  EXPECT_GT(nonWhite(direct), 100);
  // Closed while thumbnails are still being drawn: nothing is left running.
  {
    // Destroyed at the end of the block while drawing is still under way; the test needs this to
    // return without hanging or crashing.
    TfrmArtTextSelector quick(nullptr, file);
    quick.show();
    QCoreApplication::processEvents();
  }
}

TEST_F(ArtTextDialogTest, GalleryWithoutALibrarySaysSoAndOtherDocumentsShowAnEmptyGrid) {
  {
    TfrmArtTextSelector gallery(nullptr, test::makeTempDir() + "none.Lib");
    EXPECT_TRUE(gallery.LibraryMissing());
    // A missing library produces exactly this message, trailing space included, and then exec
    // rejects with no preset chosen.
    EXPECT_EQ(boxes->texts(), QStringList{"Art Text template file does not exists! "});
    EXPECT_EQ(gallery.exec(), QDialog::Rejected);
    EXPECT_EQ(gallery.GetSelectedArtText(), nullptr);
  }
  // Cleared so that the next check sees only messages from the second dialog.
  boxes->boxes.clear();
  // A file whose root is not Template loads with no message but yields no presets, and the grid
  // still shows three empty rows.
  TfrmArtTextSelector other(nullptr, writeFile("other.Lib", "<Library><ArtText text=\"x\"/></Library>"));
  EXPECT_FALSE(other.LibraryMissing());
  EXPECT_TRUE(boxes->texts().isEmpty());
  EXPECT_EQ(other.PresetCount(), 0);
  EXPECT_EQ(other.RowCount(), 3);
  EXPECT_EQ(other.GetSelectedArtText(), nullptr);
}

// ---- effect dialog ---------------------------------------------------------------------------

TEST_F(ArtTextDialogTest, EffectDialogGroupsFollowTheirCheckBoxesAndValuesSurvive) {
  TAAFontDlg dlg;
  TextEffectSettings e;
  e.Shadow = true;
  e.ShadowBlur = 33;
  e.ShadowOffsetX = -7;
  e.GradualStyle = tgCentreToTopBottom;
  e.TextureMode = ttCentred;
  e.HorzMirror = true;
  // SetEffect enables each group from its check box. tgCentreToTopBottom shows as gradient radio
  // 5, ttCentred as texture radio 2, and the mirror box stays hidden.
  dlg.SetEffect(e);
  EXPECT_TRUE(dlg.seShadowBlur->isEnabled());
  EXPECT_FALSE(dlg.spStartColor->isEnabled());  // gradient off
  EXPECT_TRUE(dlg.rbGradual[5]->isChecked());
  EXPECT_TRUE(dlg.rbTexture[2]->isChecked());
  EXPECT_FALSE(dlg.cbHorzMirror->isVisibleTo(&dlg));

  // Unchecking the shadow disables all five shadow controls.
  dlg.cbShadow->click();
  for (QWidget* w : std::initializer_list<QWidget*>{dlg.seShadowBlur, dlg.seShadowAlpha, dlg.seOffsetX,
                                                    dlg.seOffsetY, dlg.spShadow})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_FALSE(dlg.GetEffect().Shadow);
  // The preview without a shadow is kept so it can be compared once the shadow is back on.
  const QImage without = dlg.Preview->Picture();
  dlg.cbShadow->click();
  EXPECT_TRUE(dlg.seShadowBlur->isEnabled());
  EXPECT_TRUE(dlg.GetEffect().Shadow);
  // Values set while the group was off come back unchanged.
  EXPECT_EQ(dlg.GetEffect().ShadowBlur, 33);
  EXPECT_EQ(dlg.GetEffect().ShadowOffsetX, -7);
  EXPECT_NE(dlg.Preview->Picture(), without);
  // Hidden mirror settings pass through.
  EXPECT_TRUE(dlg.GetEffect().HorzMirror);

  // Each control sets its setting.
  dlg.seAngle->setValue(45);
  dlg.seNoise->setValue(300);  // beyond the range: held at 255
  dlg.rbGradual[1]->click();  // off with its group: not taken
  EXPECT_EQ(dlg.GetEffect().GradualStyle, tgCentreToTopBottom);
  // Gradient and texture are switched on so that their radio buttons take effect.
  dlg.cbGradual->click();
  dlg.cbTexture->click();
  dlg.rbGradual[1]->click();
  dlg.rbTexture[3]->click();
  dlg.cbOutline->click();
  const TextEffectSettings got = dlg.GetEffect();
  EXPECT_EQ(got.Angle, 45);
  EXPECT_EQ(got.Noise, 255);
  // Gradient radio 1 maps to tgRightToLeft, and texture radio 3 to ttNormal.
  EXPECT_EQ(got.GradualStyle, tgRightToLeft);
  EXPECT_EQ(got.TextureMode, ttNormal);
  EXPECT_TRUE(got.Outline);

  // Swatches take the shared colour dialog's answer.
  TGlobalData::SetColorChooser([](QObject*, TColor, TColor* chosen, QStringList*) {
    *chosen = 0x00FF00;
    return true;
  });
  EXPECT_TRUE(dlg.shpMatte->Pick());
  EXPECT_EQ(dlg.GetMatteColor(), TColor(0x00FF00));
  // The matte colour also becomes the preview's background colour.
  EXPECT_EQ(dlg.Preview->Color, TColor(0x00FF00));
  EXPECT_TRUE(dlg.spShadow->Pick());
  // The shadow colour is stored as ColorToRgb of the chosen colour, not as the raw TColor.
  EXPECT_EQ(dlg.GetEffect().ShadowColor, ColorToRgb(0x00FF00));
}

TEST_F(ArtTextDialogTest, EffectDialogPicturesAndTheComponentRun) {
  // A single-colour texture, so one pixel is enough to prove that the file was loaded.
  QImage tex(8, 8, QImage::Format_ARGB32);
  tex.fill(qRgb(1, 2, 3));
  const QString texFile = test::makeTempDir("tex") + "t.png";
  ASSERT_TRUE(SavePng(tex, texFile));
  // A file with a picture's name but text content, so reading it fails.
  const QString bad = writeFile("bad.png", "not a picture");

  TAAFontDialog component;
  component.Effect.Texture = true;
  component.Effect.VertMirror = true;
  component.TetureFileName = "old.png";
  component.MatteColor = 0x123456;
  component.TextureFolder = "/textures";
  QFont font("DejaVu Serif");
  font.setPointSize(31);
  component.Font = font;
  // Counts the OnShow and OnClose callbacks to show that each runs once per Execute.
  int shown = 0, closed = 0;
  component.OnShow = [&] { ++shown; };
  component.OnClose = [&] { ++closed; };

  // Cancel leaves every setting; OnClose still runs.
  test::answerNextDialog<TAAFontDlg>([](TAAFontDlg* d) {
    d->seBlur->setValue(50);
    d->btnCancel->click();
  });
  EXPECT_FALSE(component.Execute());
  // Cancel drops the blur typed in the dialog; the component keeps 0.
  EXPECT_EQ(component.Effect.Blur, 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(closed, 1);

  // A picture that cannot be read is reported and changes nothing; a good one
  // is taken; the font button is hidden and the font untouched.
  QString askedFolder;
  bool fontHidden = false;
  test::answerNextDialog<TAAFontDlg>([&](TAAFontDlg* d) {
    fontHidden = !d->btnFont->isVisibleTo(d);
    // ChoosePicture stands in for the file dialog and receives the component's TextureFolder.
    d->ChoosePicture = [&](const QString& folder) {
      askedFolder = folder;
      return bad;
    };
    // The unreadable file returns false, gives one message and leaves the texture name as it was.
    EXPECT_FALSE(d->btnOpenPicClick());
    EXPECT_EQ(d->TextureFileName(), "old.png");
    d->ChoosePicture = [&](const QString&) { return texFile; };
    EXPECT_TRUE(d->btnOpenPicClick());
    d->btnOK->click();
  });
  ASSERT_TRUE(component.Execute());
  EXPECT_EQ(askedFolder, "/textures");
  EXPECT_TRUE(fontHidden);
  // The only message is the one from the unreadable file.
  EXPECT_EQ(boxes->texts().size(), 1);
  EXPECT_EQ(component.TetureFileName, texFile);
  ASSERT_NE(component.Effect.TexturePicture, nullptr);
  EXPECT_EQ(component.Effect.TexturePicture->pixel(0, 0), qRgb(1, 2, 3));
  // Settings the dialog did not touch, including the font while font changes are off, come back as
  // set before Execute.
  EXPECT_TRUE(component.Effect.VertMirror);
  EXPECT_EQ(component.MatteColor, TColor(0x123456));
  EXPECT_EQ(component.Font.family(), "DejaVu Serif");
  EXPECT_EQ(component.Font.pointSize(), 31);

  // "&Clear Picture" and OK: no texture file.
  test::answerNextDialog<TAAFontDlg>([](TAAFontDlg* d) {
    d->btnClearPic->click();
    d->btnOK->click();
  });
  ASSERT_TRUE(component.Execute());
  EXPECT_TRUE(component.TetureFileName.isEmpty());
  // Clearing the picture empties both the file name and the loaded picture.
  EXPECT_EQ(component.Effect.TexturePicture, nullptr);

  // With font changes allowed the form shows the button and the font comes back.
  component.AllowChangeFont = true;
  test::answerNextDialog<TAAFontDlg>([](TAAFontDlg* d) {
    EXPECT_TRUE(d->btnFont->isVisibleTo(d));
    // ChooseFont stands in for the font dialog; its 12-point answer must reach the component after
    // OK.
    d->ChooseFont = [](QFont* f) {
      f->setPointSize(12);
      return true;
    };
    d->btnFont->click();
    d->btnOK->click();
  });
  ASSERT_TRUE(component.Execute());
  EXPECT_EQ(component.Font.pointSize(), 12);
}

// ---- editor ----------------------------------------------------------------------------------

TEST_F(ArtTextDialogTest, EditorStartsWithTheDefaultsAndAppliesFontControls) {
  TfrmEditorArtText editor;
  EXPECT_EQ(editor.windowTitle(), "Edit WordArt Text");
  EXPECT_EQ(editor.mmo1->toPlainText(), "Your Text Here");
  // The default text starts fully selected.
  EXPECT_EQ(editor.mmo1->textCursor().selectedText(), "Your Text Here");
  EXPECT_EQ(editor.cmbFontSize->currentText(), "20");
  EXPECT_EQ(editor.MemoFont().pointSize(), 20);
  ASSERT_GE(editor.cbFont->currentIndex(), 0);
  EXPECT_EQ(editor.MemoFont().family(), editor.cbFont->currentText());
  EXPECT_EQ(editor.cmbFontSize->maxVisibleItems(), 20);
  EXPECT_EQ(editor.sBtnWordArt->toolTip(), "WordArt Gallery");

  struct Size {
    const char* typed;
    int points;
  };
  // Digits with surrounding blanks are taken. Text that is not a positive number gives 36, not the
  // 48 set just before.
  const Size sizes[] = {{"48", 48}, {"abc", 36}, {"", 36}, {"-4", 36}, {" 9 ", 9}};
  for (const Size& s : sizes) {
    editor.cmbFontSize->setCurrentText(s.typed);
    EXPECT_EQ(editor.MemoFont().pointSize(), s.points) << s.typed;
  }
  // Enter in the size box applies the size and does not close the dialog.
  editor.cmbFontSize->setCurrentText("18");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor.cmbFontSize->lineEdit(), &enter);
  EXPECT_EQ(editor.MemoFont().pointSize(), 18);
  // A result of 0 shows that Enter did not close the dialog.
  EXPECT_EQ(editor.result(), 0);

  editor.sBtnBold->click();
  editor.sBtnUnderLine->click();
  EXPECT_TRUE(editor.MemoFont().bold());
  EXPECT_FALSE(editor.MemoFont().italic());
  EXPECT_TRUE(editor.MemoFont().underline());
  // A second click turns bold back off, leaving only underline in the style saved below.
  editor.sBtnBold->click();
  EXPECT_FALSE(editor.MemoFont().bold());

  // Picks whichever entry is not current; the 18-point size set earlier must survive the change of
  // face.
  const int other = editor.cbFont->currentIndex() == 0 ? 1 : 0;
  editor.cbFont->setCurrentIndex(other);
  EXPECT_EQ(editor.MemoFont().family(), editor.cbFont->itemText(other));
  EXPECT_EQ(editor.MemoFont().pointSize(), 18);
  EXPECT_GT(editor.cmbFontSize->count(), 0);

  // Blanks only: OK is refused without a message. Text keeps its blanks.
  editor.mmo1->setPlainText("   \n ");
  // Text of blanks and line breaks alone is refused without any message.
  EXPECT_FALSE(editor.btnOKClick());
  EXPECT_NE(editor.result(), QDialog::Accepted);
  EXPECT_TRUE(boxes->texts().isEmpty());
  editor.mmo1->setPlainText("  Hi there ");
  EXPECT_TRUE(editor.btnOKClick());
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  // The model keeps the leading and trailing blanks of accepted text.
  EXPECT_EQ(editor.Model()->Text(), "  Hi there ");
  EXPECT_EQ(editor.Model()->FontName(), editor.cbFont->itemText(other));
  EXPECT_EQ(editor.Model()->FontSize(), 18);
  EXPECT_EQ(editor.Model()->FontStyle(), fsUnderline);
}

// The gallery is reached only from the editor's tool button: the walk of
// the editor's dialogs reaches it there, and none shares an access key.
TEST_F(ArtTextDialogTest, EditorAndTheDialogsItOpensShareNoAccessKey) {
  TfrmEditorArtText editor;
  QStringList clashes, opened;
  // The lambda hooks the editor's own exec; lookAtDialog walks it and the dialogs it opens,
  // recording each path opened and any access-key clash.
  test::answerNextDialog<QDialog>([&](QDialog* d) { test::detail::lookAtDialog(d, "editor", clashes, &opened, 0); });
  editor.exec();
  EXPECT_TRUE(opened.contains("editor > WordArt")) << opened.join("\n").toStdString();
  EXPECT_TRUE(opened.contains("editor > Format...")) << opened.join("\n").toStdString();
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
}

TEST_F(ArtTextDialogTest, EditorLoadsRecordsAndTakesGalleryAndFormatChoices) {
  XmlDocument doc;
  ASSERT_TRUE(doc.loadXml(QByteArray("<Component type=\"19\" id=\"a1\"/>")));
  TXMLWebComponent comp;
  comp.SetNode(doc.documentElement());
  TArtText start;
  start.SetText("Stored");
  start.SetFontName("DejaVu Serif");
  start.SetFontSize(26);
  start.SetFontStyle(fsItalic | fsStrikeOut);
  start.SetFontColor(0x0000FF);
  start.SetTextBgColor(0xFFFFFF);
  // Stores the prepared art text into the component, which the editor then loads.
  start.SaveToComponent(&comp, nullptr, true);

  TfrmEditorArtText editor;
  editor.LoadFromComponent(&comp);
  EXPECT_EQ(editor.mmo1->toPlainText(), "Stored");
  EXPECT_EQ(editor.cmbFontSize->currentText(), "26");
  EXPECT_TRUE(editor.sBtnItalic->isChecked());
  EXPECT_FALSE(editor.sBtnBold->isChecked());
  // The face is checked only where it is installed.
  if (QFontDatabase::families().contains("DejaVu Serif")) {
    EXPECT_EQ(editor.cbFont->currentText(), "DejaVu Serif");
  }
  // A face that is not installed selects nothing in the list.
  comp.SetAttr("fontname", "No Such Face Anywhere");
  TfrmEditorArtText missing;
  missing.LoadFromComponent(&comp);
  EXPECT_EQ(missing.cbFont->currentIndex(), -1);
  comp.SetAttr("fontname", "DejaVu Serif");

  // The gallery's style: effects, background and texture come in; the typed
  // text and the font stay.
  editor.mmo1->setPlainText("Typed");
  test::answerNextDialog<TfrmArtTextSelector>([](TfrmArtTextSelector* g) {
    // The library's first textured preset.
    for (int i = 0; i < g->PresetCount(); ++i) {
      // Preset i sits at row i/4, column i%4; the loop stops on the first textured one, leaving it
      // selected for OK.
      g->SelectCell(i / 4, i % 4);
      if (g->GetSelectedArtText()->Effect().Texture) break;
    }
    g->btnOK->click();
  });
  // OK in the gallery returns true and copies the style in, while the typed text and the 26-point
  // size stay.
  ASSERT_TRUE(editor.sBtnWordArtClick());
  EXPECT_TRUE(editor.Model()->Effect().Texture);
  EXPECT_FALSE(editor.Model()->TexturePicture().isEmpty());
  EXPECT_EQ(editor.mmo1->toPlainText(), "Typed");
  EXPECT_EQ(editor.MemoFont().pointSize(), 26);
  // Cancel in the gallery changes nothing.
  test::answerNextDialog<TfrmArtTextSelector>([](TfrmArtTextSelector* g) { g->btnCancel->click(); });
  // Cancel returns false and leaves the model as it was.
  EXPECT_FALSE(editor.sBtnWordArtClick());
  EXPECT_TRUE(editor.Model()->Effect().Texture);

  // "Format...": a shadow and a matte colour; the texture folder is the program's.
  QString folderShown;
  test::answerNextDialog<TAAFontDlg>([&](TAAFontDlg* d) {
    // The stub records the folder it is given and returns no file, so no picture is taken.
    d->ChoosePicture = [&](const QString& folder) {
      folderShown = folder;
      return QString();
    };
    d->btnOpenPic->click();
    // The texture came on from the gallery preset; this click turns it off.
    d->cbTexture->click();
    // Unchecking first makes the click always leave the shadow on.
    d->cbShadow->setChecked(false);
    d->cbShadow->click();
    d->seOffsetX->setValue(5);
    TGlobalData::SetColorChooser([](QObject*, TColor, TColor* c, QStringList*) {
      *c = 0xEEEEEE;
      return true;
    });
    d->shpMatte->Pick();
    d->btnOK->click();
  });
  ASSERT_TRUE(editor.btnFormatClick());
  EXPECT_EQ(folderShown, ResourceFolder + "Texture");
  EXPECT_TRUE(editor.Model()->Effect().Shadow);
  EXPECT_EQ(editor.Model()->Effect().ShadowOffsetX, 5);
  EXPECT_FALSE(editor.Model()->Effect().Texture);
  // The matte colour chosen in the dialog becomes the model's text background colour.
  EXPECT_EQ(editor.Model()->TextBgColor(), TColor(0xEEEEEE));

  // OK and save with a list: each change is recorded, nothing written yet.
  ASSERT_TRUE(editor.btnOKClick());
  TAttributeList list;
  // With a list and false as the last argument, changes go into the list and not into the node,
  // which still reads "Stored".
  editor.SaveToComponent(&comp, &list, false);
  EXPECT_EQ(comp.GetAttr("text"), "Stored");
  auto recorded = [&](const QString& name) {
    for (const TAttributeItem& i : list)
      if (i.Name == name) return i.NewValue;
    return QString("<none>");
  };
  EXPECT_EQ(recorded("text"), "Typed");
  EXPECT_EQ(recorded("Shadow"), "1");
  EXPECT_EQ(recorded("ShadowOffsetX"), "5");
  EXPECT_EQ(recorded("textbgcolor"), QString::number(0xEEEEEE));
  // Attributes that did not change (face, italic plus strike-out style, colour) are left out of
  // the list.
  EXPECT_EQ(recorded("fontname"), "<none>");
  EXPECT_EQ(recorded("fontstyle"), "<none>");  // italic and strike-out kept
  EXPECT_EQ(recorded("fontcolor"), "<none>");
  EXPECT_NE(recorded("width"), "<none>");
}

}  // namespace
}  // namespace tavolin
