/*
 * Tests drive the navigation bar dialogs: TfrmSelectNav, which lists templates from a .nav XML
 * file and maps preview clicks to mask regions, and TfrmEditorNavBar, which edits a bar's buttons,
 * links and template pictures. Each test builds a fresh site in the fixture and points the global
 * CurrentSite at it, and the editor builds its buttons from that site's pages. Template files are
 * written to a temp folder with small generated GIFs, so regions and pictures can be checked
 * against known sizes. The Run…Dialog helpers take callbacks that act as the user and return true
 * for OK or false for Cancel. The tests then check what was recorded in a WItemComponent or
 * written to the component.
 */
#include "forms/objects/wEditorNavBar.h"
#include "forms/objects/wNavbarTemplate.h"

#include "common/TestEnv.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/PictureFile.h"
#include "publish/cwNavBar.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <string>

namespace tavolin {
namespace {

// Converts to std::string so QString values can be streamed into gtest failure messages.
std::string str(const QString& s) { return s.toStdString(); }

// Writes the bytes to a file in the test temp folder and returns its path. A failed open is
// reported as a test failure, but the path is still returned.
QString writeFile(const QString& name, const QByteArray& bytes) {
  // WriteOnly truncates, so a name reused by a later call holds only the newest bytes.
  const QString path = test::makeTempDir() + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  // f is closed when it leaves scope, so the bytes are on disk before the caller opens the path.
  return path;
}

// A small GIF of one colour, base64, to stand in a template file.
QByteArray gifBase64(int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  // Every call writes the same pic.gif path, so the data is read back here before a later call
  // overwrites it.
  const QString path = test::makeTempDir() + "pic.gif";
  EXPECT_TRUE(SaveGif(img, path));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll().toBase64();
}

// Gives each test a new site with one page named index, set as CurrentSite for the dialogs.
class NavBarDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPaths();
    site_.NewSite();
    // CurrentSite is a global pointer to a member, so TearDown must clear it before site_ is
    // destroyed.
    CurrentSite = &site_;
    site_.GetPage(0)->SetName("index");  // a new site has one page
  }
  void TearDown() override { CurrentSite = nullptr; }
  // Returns a raw pointer after ownership moves into the site. It stays valid as long as site_
  // lives.
  TXMLWebPage* addPage(const QString& name) {
    auto page = site_.NewPage();
    page->SetName(name);
    TXMLWebPage* raw = page.get();
    site_.AddPage(std::move(page));
    return raw;
  }
  TXMLWebSite site_;
};

// ---- the template chooser ----------------------------------------------------------------

TEST_F(NavBarDialogTest, ChooserShowsTheProgramTemplatesAndHandsBackTheChosenDesign) {
  TfrmSelectNav chooser;
  // The default constructor loads the program's own template file, which must yield at least two
  // categories.
  ASSERT_GE(chooser.tvNavs->topLevelItemCount(), 2);
  // The first template of the first category is shown with its first region chosen.
  ASSERT_FALSE(chooser.ShownTemplate().isNull());
  // The current item is the first child, not the category row, because category rows cannot be
  // selected.
  EXPECT_EQ(chooser.tvNavs->currentItem(), chooser.tvNavs->topLevelItem(0)->child(0));
  EXPECT_FALSE(chooser.Picture().isNull());
  ASSERT_GE(chooser.Regions().size(), 2u);
  EXPECT_EQ(chooser.SelectedRegion(), 0);
  EXPECT_EQ(chooser.SelectedRect(), chooser.Regions()[0].Rect);
  XmlElement item = chooser.GetSelectedItem();
  ASSERT_FALSE(item.isNull());
  EXPECT_EQ(item.tagName(), "Item");
  // GetSelectedItem returns the template's Item element whose id matches the selected region.
  EXPECT_EQ(item.attribute("id"), chooser.Regions()[0].Id);
  // Every design of the shipped file has both pictures and they decode.
  for (const XmlElement& i : chooser.ShownTemplate().childElements("Item"))
    for (const char* tag : {"inActive", "MouseOver"})
      EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(i.firstChildElement(tag).text().toLatin1()), "GIF").isNull())
          << str(i.attribute("id")) << " " << tag;
  // Categories cannot be chosen.
  EXPECT_FALSE(chooser.tvNavs->topLevelItem(0)->flags() & Qt::ItemIsSelectable);
}

TEST_F(NavBarDialogTest, ChooserSelectTemplateIgnoresLetterCaseAndPicksTheRegionById) {
  TfrmSelectNav chooser;
  // The template name matches without regard to case, so 'gLaSs' finds 'Glass'. The region is then
  // chosen by its id.
  chooser.SelectTemplate("gLaSs", "glass_orange");
  ASSERT_FALSE(chooser.ShownTemplate().isNull());
  EXPECT_EQ(chooser.ShownTemplate().attribute("name"), "Glass");
  EXPECT_EQ(chooser.GetSelectedItem().attribute("id"), "glass_orange");
  // An unknown name changes nothing.
  chooser.SelectTemplate("No such style", "x");
  EXPECT_EQ(chooser.GetSelectedItem().attribute("id"), "glass_orange");
}

TEST_F(NavBarDialogTest, ChooserClicksPickTheFirstRegionAndDoubleClickConfirmsOnlyInsideOne) {
  const QByteArray pic = gifBase64(100, 40, qRgb(10, 20, 30));
  // On a 100x40 preview, region a covers x 0..60 and b covers 40..100, so they overlap on 40..60.
  // Item c has a mask that is not a number, yet still counts as a region, as the size check of
  // three shows. The XML comment inside the category is skipped.
  const QString file = writeFile("t.nav",
                                 "<NavBar><Category name=\"A\"><!-- note --><T name=\"One\" style=\"false\">"
                                 "<PreviewData>" + pic + "</PreviewData>"
                                 "<Item id=\"a\" maskleft=\"0\" masktop=\"0\" maskright=\"60\" maskbottom=\"40\"/>"
                                 "<Item id=\"b\" maskleft=\"40\" masktop=\"0\" maskright=\"100\" maskbottom=\"40\"/>"
                                 "<Item id=\"c\" maskleft=\"x\"/>"
                                 "</T></Category></NavBar>");
  TfrmSelectNav chooser(nullptr, file);
  ASSERT_EQ(chooser.Regions().size(), 3u);
  // PicturePos is the preview's offset inside the widget. Every click below is a picture point
  // plus this origin.
  const QPoint origin = chooser.PicturePos();
  EXPECT_EQ(origin.y(), 15);
  // The overlap of a and b belongs to a, listed first.
  chooser.PreviewMouseDown(origin + QPoint(50, 10), false);
  EXPECT_EQ(chooser.SelectedRegion(), 0);
  // x 80 lies only in b.
  chooser.PreviewMouseDown(origin + QPoint(80, 10), false);
  EXPECT_EQ(chooser.SelectedRegion(), 1);
  EXPECT_EQ(chooser.GetSelectedItem().attribute("id"), "b");
  // A double click (true) outside every region neither accepts the dialog nor changes the
  // selection.
  chooser.PreviewMouseDown(origin + QPoint(300, 300), true);
  EXPECT_EQ(chooser.result(), QDialog::Rejected);
  EXPECT_EQ(chooser.SelectedRegion(), 1);
  // A double click inside a selects a and accepts the dialog in one step.
  chooser.PreviewMouseDown(origin + QPoint(5, 5), true);
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
  EXPECT_EQ(chooser.GetSelectedItem().attribute("id"), "a");
}

// Mask numbers of any size stay regions of the preview: the widest ones
// hold every point of it, and no arithmetic on them overflows.
TEST_F(NavBarDialogTest, ChooserRegionsOfExtremeNumbersStayOnThePreview) {
  const QByteArray pic = gifBase64(100, 40, qRgb(10, 20, 30));
  // The masks are the 32-bit int minimum and maximum. 'low' is an empty rect at the minimum
  // corner, while 'wide' spans the whole int range.
  const QString file = writeFile("x.nav",
                                 "<NavBar><Category name=\"A\"><T name=\"One\">"
                                 "<PreviewData>" + pic + "</PreviewData>"
                                 "<Item id=\"low\" maskleft=\"-2147483648\" masktop=\"-2147483648\""
                                 " maskright=\"-2147483648\" maskbottom=\"-2147483648\"/>"
                                 "<Item id=\"wide\" maskleft=\"-2147483648\" masktop=\"-2147483648\""
                                 " maskright=\"2147483647\" maskbottom=\"2147483647\"/>"
                                 "</T></Category></NavBar>");
  TfrmSelectNav chooser(nullptr, file);
  ASSERT_EQ(chooser.Regions().size(), 2u);
  const QPoint origin = chooser.PicturePos();
  for (const QPoint& p : {QPoint(0, 0), QPoint(50, 20), QPoint(99, 39)}) {
    // Region 0 is reselected before each click, so a selection of 1 can only come from the click
    // landing in 'wide'.
    chooser.SelectRegion(0);
    chooser.PreviewMouseDown(origin + p, false);
    EXPECT_EQ(chooser.SelectedRegion(), 1) << p.x() << "," << p.y();
  }
  EXPECT_EQ(chooser.GetSelectedItem().attribute("id"), "wide");
  // The degenerate 'low' rect holds no point of the preview.
  EXPECT_FALSE(chooser.Regions()[0].Rect.contains(origin + QPoint(50, 20)));
}

TEST_F(NavBarDialogTest, ChooserWithoutUsableTemplatesHandsBackNothing) {
  struct Case {
    const char* name;
    QByteArray xml;
  };
  const QByteArray pic = gifBase64(20, 20, qRgb(1, 2, 3));
  // Each case must leave nothing selected: a root other than NavBar, a first category with no
  // templates even though a later one is usable, a template without Item elements, and XML cut
  // short.
  const Case cases[] = {
      {"wrong root", "<Bars><Category name=\"A\"><T name=\"x\"/></Category></Bars>"},
      {"first category empty", "<NavBar><Category name=\"A\"/><Category name=\"B\"><T name=\"x\"><PreviewData>" +
                                   pic + "</PreviewData><Item id=\"i\"/></T></Category></NavBar>"},
      {"template without items", "<NavBar><Category name=\"A\"><T name=\"x\"><PreviewData>" + pic +
                                     "</PreviewData></T></Category></NavBar>"},
      {"not XML", "<NavBar><Category"},
  };
  for (const Case& c : cases) {
    TfrmSelectNav chooser(nullptr, writeFile("c.nav", c.xml));
    EXPECT_TRUE(chooser.GetSelectedItem().isNull()) << c.name;
  }
  // A file that does not exist gives an empty tree and no selection, rather than a failure.
  TfrmSelectNav missing(nullptr, test::makeTempDir() + "none.nav");
  EXPECT_EQ(missing.tvNavs->topLevelItemCount(), 0);
  EXPECT_TRUE(missing.GetSelectedItem().isNull());
}

// ---- the bar editor ---------------------------------------------------------------------------

TEST_F(NavBarDialogTest, EditorStartsWithOneButtonPerPageOrFourPlaceholders) {
  {
    // With the single page of a new site, the editor shows four placeholder buttons captioned
    // 'Tavolin' with empty links.
    TfrmEditorNavBar editor;
    ASSERT_EQ(editor.lbBars->count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(editor.Bar()->GetItem(i)->Caption, "Tavolin");
      EXPECT_TRUE(editor.Bar()->GetItem(i)->Link.isEmpty());
    }
    // No design chosen: plain buttons of a usable size.
    editor.ApplyTemplate(XmlElement());
    EXPECT_GE(editor.Bar()->GetNavWidth(), 60);
    EXPECT_GE(editor.Bar()->GetNavHeight(), 16);
  }
  TXMLWebPage* two = addPage("about");
  TXMLWebPage* three = addPage("contact");
  TfrmEditorNavBar editor;
  ASSERT_EQ(editor.lbBars->count(), 3);
  EXPECT_EQ(editor.lbBars->item(1)->text(), "about");
  EXPECT_EQ(editor.Bar()->GetItem(1)->Link, "page://" + two->GetId());
  EXPECT_EQ(editor.Bar()->GetItem(2)->Link, "page://" + three->GetId());
  // The first button is shown: its link is a page of the site.
  EXPECT_EQ(editor.cbSchema->currentIndex(), lkPage);
  EXPECT_EQ(editor.cbbLink->currentText(), "index");
}

TEST_F(NavBarDialogTest, EditorLinkKindsRewriteTheSchemeAndBookmark) {
  TfrmEditorNavBar editor;
  editor.lbBars->setCurrentRow(1);
  editor.cbSchema->setCurrentIndex(lkHttp);  // empty box: "http://"
  EXPECT_EQ(editor.cbbLink->currentText(), "http://");
  // Typing in the link box updates the selected button's Link at once.
  editor.cbbLink->setEditText("http://example.org/a");
  EXPECT_EQ(editor.Bar()->GetItem(1)->Link, "http://example.org/a");
  // The bookmark is appended after '#' and replaces an earlier one. An empty bookmark removes the
  // '#' part again.
  editor.cbBookmark->setEditText("top");
  EXPECT_EQ(editor.cbbLink->currentText(), "http://example.org/a#top");
  editor.cbBookmark->setEditText("end");
  EXPECT_EQ(editor.cbbLink->currentText(), "http://example.org/a#end");
  editor.cbBookmark->setEditText("");
  EXPECT_EQ(editor.cbbLink->currentText(), "http://example.org/a");
  EXPECT_EQ(editor.Bar()->GetItem(1)->Link, "http://example.org/a");
  // Changing the kind swaps only the scheme and keeps the rest of the address. FTP links also
  // disable the target box.
  editor.cbSchema->setCurrentIndex(lkFtp);
  EXPECT_EQ(editor.cbbLink->currentText(), "ftp://example.org/a");
  EXPECT_FALSE(editor.cbTarget->isEnabled());
  // mailto: has no slashes, so 'example.org/a' follows it directly.
  editor.cbSchema->setCurrentIndex(lkMailto);
  EXPECT_EQ(editor.cbbLink->currentText(), "mailto:example.org/a");
  EXPECT_EQ(editor.Bar()->GetItem(1)->Link, "mailto:example.org/a");
  editor.cbSchema->setCurrentIndex(lkDownload);
  editor.edtDowload->setText("/tmp/file.zip");
  EXPECT_EQ(editor.Bar()->GetItem(1)->Link, "download:///tmp/file.zip");
  editor.cbSchema->setCurrentIndex(lkHttp);
  editor.cbTarget->setEditText("_blank");
  EXPECT_EQ(editor.Bar()->GetItem(1)->Target, "_blank");
  // A page of the site: chosen from the fixed list of page names, with a bookmark.
  TXMLWebPage* about = addPage("about");
  {
    // A new editor is built after adding the page, so its page list includes 'about'.
    TfrmEditorNavBar pages;
    pages.lbBars->setCurrentRow(1);
    pages.cbSchema->setCurrentIndex(lkPage);
    // For pages the link box is a fixed list of names. The stored link uses the page id while the
    // box shows the name.
    EXPECT_FALSE(pages.cbbLink->isEditable());
    pages.cbbLink->setCurrentIndex(pages.cbbLink->findText("about"));
    EXPECT_EQ(pages.Bar()->GetItem(1)->Link, "page://" + about->GetId());
    pages.cbBookmark->setEditText("team");
    EXPECT_EQ(pages.Bar()->GetItem(1)->Link, "page://" + about->GetId() + "#team");
    EXPECT_EQ(pages.cbbLink->currentText(), "about");
    // Back on http, the link box becomes editable again.
    pages.cbSchema->setCurrentIndex(lkHttp);
    EXPECT_TRUE(pages.cbbLink->isEditable());
  }
  // Reselecting shows the stored link without rewriting it.
  editor.lbBars->setCurrentRow(0);
  editor.lbBars->setCurrentRow(1);
  // The kind, address and target are read back from the stored link rather than from the last
  // state of the controls.
  EXPECT_EQ(editor.cbSchema->currentIndex(), lkHttp);
  EXPECT_EQ(editor.Bar()->GetItem(1)->Link, editor.cbbLink->currentText());
  EXPECT_EQ(editor.cbTarget->currentText(), "_blank");
}

TEST_F(NavBarDialogTest, EditorButtonListAddsRemovesAndMoves) {
  TfrmEditorNavBar editor;
  editor.lbBars->setCurrentRow(0);
  // A caption edit goes to both the bar item and its list row.
  editor.EditNavCaption->setText("Home");
  EXPECT_EQ(editor.Bar()->GetItem(0)->Caption, "Home");
  EXPECT_EQ(editor.lbBars->item(0)->text(), "Home");
  editor.EditNavCaption->setText("News");
  // btnNewClick inserts a button captioned with the edit box text after the selected row, then
  // selects it.
  editor.btnNewClick();  // after the selected one
  ASSERT_EQ(editor.Bar()->GetCount(), 5);
  EXPECT_EQ(editor.Bar()->GetItem(1)->Caption, "News");
  EXPECT_EQ(editor.lbBars->currentRow(), 1);
  // Moving row 1 up swaps it with row 0 in both the bar and the list.
  editor.btnUpClick();
  EXPECT_EQ(editor.Bar()->GetItem(0)->Caption, "News");
  EXPECT_EQ(editor.lbBars->item(0)->text(), "News");
  editor.lbBars->setCurrentRow(4);
  editor.btnDownClick();  // the last cannot go down
  EXPECT_EQ(editor.lbBars->item(4)->text(), "Tavolin");
  editor.btnRemoveClick();  // the last goes: the selection moves to the new last
  EXPECT_EQ(editor.Bar()->GetCount(), 4);
  EXPECT_EQ(editor.lbBars->currentRow(), 3);
}

TEST_F(NavBarDialogTest, EditorPreviewHighlightsOneButtonAtATime) {
  TfrmEditorNavBar editor;
  // ButtonRect gives each button's area in preview coordinates. Hovering its centre must hit that
  // button.
  const QRect first = editor.ButtonRect(0), second = editor.ButtonRect(1);
  editor.PreviewMouseMove(first.center());
  EXPECT_EQ(editor.Highlighted(), 0);
  // PreviewState 1 marks the hovered button, and the previously hovered button drops back to 0.
  EXPECT_EQ(editor.Bar()->GetItem(0)->PreviewState, 1);
  editor.PreviewMouseMove(second.center());
  EXPECT_EQ(editor.Highlighted(), 1);
  EXPECT_EQ(editor.Bar()->GetItem(0)->PreviewState, 0);
  EXPECT_EQ(editor.Bar()->GetItem(1)->PreviewState, 1);
  editor.PreviewMouseLeave();
  // Leaving the preview clears the highlight to -1 and resets the last button's state.
  EXPECT_EQ(editor.Highlighted(), -1);
  EXPECT_EQ(editor.Bar()->GetItem(1)->PreviewState, 0);
}

TEST_F(NavBarDialogTest, TemplatePicturesAreDecodedOnceAndNamedByTheirData) {
  // Solid red and blue 40x12 GIFs let the written files be told apart by a pixel, and their width
  // becomes the button width.
  const QByteArray red = gifBase64(40, 12, qRgb(200, 0, 0)), blue = gifBase64(40, 12, qRgb(0, 0, 200));
  // Two templates give their designs the same id; one id climbs out of the folder.
  const QString file = writeFile("t.nav",
                                 "<NavBar><Category name=\"A\">"
                                 "<T name=\"Red\" style=\"false\"><Item id=\"same\"><inActive>" + red +
                                     "</inActive><MouseOver>" + blue + "</MouseOver></Item></T>"
                                 "<T name=\"Blue\"><Item id=\"same\"><inActive>" + blue +
                                     "</inActive></Item></T>"
                                 "<T name=\"Evil\"><Item id=\"../../evil\"><inActive>" + red +
                                     "</inActive></Item></T>"
                                 "</Category></NavBar>");
  // The Items come from the file in document order: Red's, then Blue's, then Evil's.
  XmlDocument doc;
  ASSERT_TRUE(doc.loadFile(file));
  const QList<XmlElement> items = doc.documentElement().elementsByTagName("Item");
  ASSERT_EQ(items.size(), 3);
  TfrmEditorNavBar editor;
  // Applying a design writes its inActive picture into NavbarFolder and sets it as the normal
  // image. style="false" gives NavStyle 0.
  editor.ApplyTemplate(items[0]);
  const QString redFile = editor.Bar()->NormalImage();
  EXPECT_TRUE(QFileInfo(redFile).isFile());
  EXPECT_EQ(editor.Bar()->NavStyle, 0);
  EXPECT_EQ(editor.TemplateName(), "Red");
  EXPECT_EQ(editor.TemplateItemId(), "same");
  EXPECT_EQ(editor.EditNormal->text(), redFile);
  EXPECT_EQ(editor.Bar()->GetNavWidth(), 40);
  EXPECT_EQ(QFileInfo(redFile).absolutePath() + "/", NavbarFolder);
  // The same design again reuses the file as it is.
  {
    // Overwriting the file with plain text shows that a second apply of the same data does not
    // write the file again.
    QFile f(redFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept");
  }
  editor.ApplyTemplate(items[0]);
  QFile again(redFile);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), QByteArray("kept"));
  // Another template's design of the same id gets its own picture, and no
  // mouse-over picture clears that one.
  editor.ApplyTemplate(items[1]);
  // The same id with different data gives a different file name, and the blue pixel shows the new
  // file holds Blue's picture.
  EXPECT_NE(editor.Bar()->NormalImage(), redFile);
  EXPECT_EQ(QImage(editor.Bar()->NormalImage()).pixel(5, 5), qRgb(0, 0, 200));
  EXPECT_TRUE(editor.Bar()->MouseOverImage().isEmpty());
  // Blue has no style attribute and gets NavStyle 1.
  EXPECT_EQ(editor.Bar()->NavStyle, 1);
  // An id that is not a plain name never reaches the path.
  editor.ApplyTemplate(items[2]);
  // The file stays directly in NavbarFolder, and its name carries no '..' from the id.
  EXPECT_EQ(QFileInfo(editor.Bar()->NormalImage()).absolutePath() + "/", NavbarFolder);
  EXPECT_FALSE(editor.Bar()->NormalImage().contains(".."));
}

TEST_F(NavBarDialogTest, EditRecordsTheChangesAndNewPicturesOnOkAndNothingOnCancel) {
  TXMLWebPage* page = addPage("about");
  // The component is filled by an editor save (true writes it) before it joins the page. Its
  // buttons are index and about.
  auto c = page->NewComponent(ckNavBar);
  TXMLWebComponent* bar = c.get();
  {
    TfrmEditorNavBar editor;
    editor.SaveToComponent(bar, nullptr, true);
  }
  page->AddComponent(std::move(c));
  // A known preview value, so the recorded change can show its old value.
  bar->SetAttr("preview", "old");
  // A snapshot of the XML, used later to show that the dialog writes nothing to the node.
  const QString before = QString::fromUtf8(bar->GetNode().toXml());

  WItemComponent cancelled(bar->GetId());
  // Cancel drops the caption change and records nothing.
  EXPECT_FALSE(RunNavBarEditDialog(nullptr, page, bar, &cancelled, [](TfrmEditorNavBar& d) {
    d.EditNavCaption->setText("changed");
    return false;
  }));
  EXPECT_TRUE(cancelled.Items.isEmpty());

  WItemComponent unchanged(bar->GetId());
  // OK with no change records nothing either.
  EXPECT_TRUE(RunNavBarEditDialog(nullptr, page, bar, &unchanged, [](TfrmEditorNavBar&) { return true; }));
  EXPECT_TRUE(unchanged.Items.isEmpty());

  WItemComponent item(bar->GetId());
  // Only the second caption changes. It is recorded as navtext1, followed by a preview change
  // whose new folder holds the bar's pictures.
  ASSERT_TRUE(RunNavBarEditDialog(nullptr, page, bar, &item, [](TfrmEditorNavBar& d) {
    EXPECT_EQ(d.lbBars->count(), 2);
    d.lbBars->setCurrentRow(1);
    d.EditNavCaption->setText("About us");
    return true;
  }));
  // Nothing is written by the dialog; the item holds the changes.
  EXPECT_EQ(QString::fromUtf8(bar->GetNode().toXml()), before);
  ASSERT_EQ(item.Items.size(), 2);
  EXPECT_EQ(item.Items[0].Name, "navtext1");
  EXPECT_EQ(item.Items[0].OldValue, "about");
  EXPECT_EQ(item.Items[0].NewValue, "About us");
  EXPECT_EQ(item.Items[1].Name, "preview");
  EXPECT_EQ(item.Items[1].OldValue, "old");
  // The new preview value is a folder prefix. The file named 1a.gif under it must exist, and
  // FilesChanged marks the new pictures.
  EXPECT_TRUE(QFileInfo(item.Items[1].NewValue + "1a.gif").isFile());
  EXPECT_TRUE(item.FilesChanged);
}

TEST_F(NavBarDialogTest, InsertAppliesTheChosenDesignAndRemembersTypedAddresses) {
  addPage("about");
  // A recent-URL list of size 10 is hooked into the global RecentUrls so the typed address can be
  // checked.
  TMRUManager urls(10);
  RecentUrls = &urls;
  TXMLWebPage* page = site_.GetPage(0);
  auto c = page->NewComponent(ckNavBar);
  // Cancel in the chooser: no editor, nothing written.
  bool editorShown = false;
  EXPECT_FALSE(RunNavBarInsertDialog(nullptr, c.get(), [](TfrmSelectNav&) { return false; },
                                     [&](TfrmEditorNavBar&) { return editorShown = true; }));
  EXPECT_FALSE(editorShown);
  EXPECT_TRUE(c->GetAttr("navcount").isEmpty());

  ASSERT_TRUE(RunNavBarInsertDialog(
      nullptr, c.get(),
      [](TfrmSelectNav& s) {
        // The chooser picks the 'tab_green' design of 'Tabs', and the editor receives that id with
        // a '&Back' button.
        s.SelectTemplate("Tabs", "tab_green");
        return true;
      },
      [](TfrmEditorNavBar& d) {
        EXPECT_EQ(d.btnBack->text(), "&Back");
        EXPECT_EQ(d.TemplateItemId(), "tab_green");
        d.lbBars->setCurrentRow(1);
        d.cbSchema->setCurrentIndex(lkHttp);
        d.cbbLink->setEditText("http://example.org/");
        return true;
      }));
  // Reset before the checks, because urls is local and leaves scope at the end of the test.
  RecentUrls = nullptr;
  EXPECT_EQ(c->GetAttr("navcount"), "2");
  EXPECT_EQ(c->GetAttr("navstyle"), "0");
  EXPECT_EQ(c->GetAttr("navtext0"), "index");
  EXPECT_EQ(c->GetAttr("navurl1"), "http://example.org/");
  // Insert writes straight to the component, including both template pictures as files.
  EXPECT_TRUE(QFileInfo(c->GetAttr("normalimage")).isFile());
  EXPECT_TRUE(QFileInfo(c->GetAttr("mouseoverimage")).isFile());
  // The component width is two buttons plus two spacings: 2 × navwidth + 2 × navspace from the
  // written values.
  EXPECT_EQ(c->GetAttr("width"), QString::number(2 * c->GetAttrInt("navwidth") + 2 * c->GetAttrInt("navspace")));
  // Only the address typed in the http box is remembered, once.
  ASSERT_EQ(urls.GetCount(), 1);
  EXPECT_EQ(urls.GetItem(0), "http://example.org/");
}

}  // namespace
}  // namespace tavolin
