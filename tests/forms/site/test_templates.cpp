/*
 * Exercises the template chooser and the Save as Template dialog, both driven from the editor's
 * commands and built directly. TemplateTest points the user template folder at a fresh temporary
 * directory in SetUp and swaps in dialog runners that pass each dialog to the test's choose or
 * save lambda. Some tests also point the program's template folder at a temporary tree, to control
 * which categories and entries appear. The helpers read the chooser's category tree and its
 * thumbnail list, where each entry is matched by its tooltip. Separate tests cover the shipped
 * templates' text boxes, reading the preview stored in a template file, and shortening captions.
 */
#include "editor/window/EditorDialogs.h"
#include "editor/commands/EditorTemplates.h"
#include "forms/site/wTemplateSave.h"
#include "forms/site/wTemplateSelect.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QTextDocument>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "forms/SiteDialogTestUtil.h"
#include "common/TestEnv.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/XmlDom.h"
#include "publish/ComponentHtml.h"
#include "publish/PageHtml.h"

namespace tavolin {
namespace {

using test::EditorSiteFixture;

QStringList categories(const TfrmTemplateSelect& d) {
  QStringList out;
  QTreeWidgetItem* root = d.tvTemplates->topLevelItem(0);
  // Categories are the children of the tree's single top-level root; with no root the list is
  // empty.
  for (int i = 0; root && i < root->childCount(); ++i) out << root->child(i)->text(0);
  return out;
}

bool chooseCategory(TfrmTemplateSelect& d, const QString& name) {
  QTreeWidgetItem* root = d.tvTemplates->topLevelItem(0);
  for (int i = 0; root && i < root->childCount(); ++i)
    if (root->child(i)->text(0) == name) {
      d.tvTemplates->setCurrentItem(root->child(i));
      return true;
    }
  return false;
}

bool selectThumb(TfrmTemplateSelect& d, const QString& caption) {
  for (int i = 0; i < d.ThumbListView->count(); ++i)
    if (d.ThumbListView->item(i)->toolTip() == caption) {
      d.ThumbListView->setCurrentRow(i);
      return true;
    }
  return false;
}

// The thumbnail shows something besides white.
bool hasPicture(const QListWidgetItem* item) {
  // Samples every third pixel in each direction, which is enough to tell a rendered preview from a
  // blank white tile.
  const QImage img = item->icon().pixmap(kThumbWidth, kThumbHeight).toImage();
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixelColor(x, y) != QColor(Qt::white)) return true;
  return false;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  // Creates the parent folders first; a failed open ends only this helper, with the test marked
  // failed.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

struct TemplateTest : ::testing::Test {
  std::function<bool(TfrmTemplateSelect&)> choose;
  std::function<bool(TfrmTemplateSave&)> save;
  test::ScopedEditorDialogs dialogs{[this](TEditorDialogs& r) {
    r.templateChooser = [this](QWidget* parent) { return RunTemplateChooser(parent, choose); };
    r.templateSave = [this](QWidget* parent, const QImage& shot, const QString& name, QString* folder,
                            QString* preview) {
      return RunTemplateSaveDialog(parent, shot, name, folder, preview, save);
    };
  }};
  EditorSiteFixture f{"plain.wss"};
  // Runs after the members are built, so every test starts with an empty user template folder.
  void SetUp() override { MyTemplatesFolder = test::makeTempDir("mine"); }
};

TEST_F(TemplateTest, ChooserShowsTheProgramsTemplatesWithPreviews) {
  TfrmTemplateSelect d;
  // MyTemplates is expected last, after the program's categories.
  EXPECT_EQ(categories(d), QStringList({"Business", "Personal", "MyTemplates"}));
  EXPECT_EQ(d.SelectedCategory(), "Business");
  ASSERT_EQ(d.ThumbListView->count(), 1);
  EXPECT_TRUE(hasPicture(d.ThumbListView->item(0)));
  // The first category is selected on opening, and so is its first entry.
  EXPECT_EQ(QFileInfo(d.GetSelectedTemplate()).fileName(), "Company.wss");
  ASSERT_TRUE(chooseCategory(d, "Personal"));
  ASSERT_EQ(d.ThumbListView->count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(hasPicture(d.ThumbListView->item(i)));
  // The root cannot be chosen.
  d.tvTemplates->setCurrentItem(d.tvTemplates->topLevelItem(0));
  EXPECT_EQ(d.SelectedCategory(), "Personal");
}

TEST_F(TemplateTest, NewSiteFromTemplateOpensAnUntitledCopy) {
  choose = [](TfrmTemplateSelect& d) {
    EXPECT_TRUE(chooseCategory(d, "Personal"));
    EXPECT_TRUE(selectThumb(d, "Homepage"));
    d.btnOK->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("actFileTemplate")->trigger();
  ASSERT_NE(CurrentSite, nullptr);
  // An empty file name means the new site is not tied to the template's file, so the caption reads
  // "Untitled".
  EXPECT_TRUE(CurrentSite->GetFileName().isEmpty());
  EXPECT_EQ(CurrentSite->GetSiteName(), "New Site");
  ASSERT_EQ(CurrentSite->GetPageCount(), 2);
  EXPECT_NE(CurrentSite->FindPageByName("about"), nullptr);
  EXPECT_EQ(f.editor->Caption(), "Untitled - index");

  // Cancel keeps the open site.
  TXMLWebSite* before = CurrentSite;
  choose = [](TfrmTemplateSelect& d) {
    d.btnCancel->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("actFileTemplate")->trigger();
  EXPECT_EQ(CurrentSite, before);
}

// A site begun from any shipped template publishes the text its boxes show
// in the editor: each box holds its document, written once for the design
// view and once for the pages, and both say the same.
TEST(ShippedTemplates, PublishTheTextTheEditorShows) {
  // Registered before any page is turned into HTML below.
  RegisterComponentHtmlWriter();
  QStringList files;
  // Every .wss file at any depth under the shipped Templates folder.
  QDirIterator it(test::dataPath("Templates"), {"*.wss"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  ASSERT_GE(files.size(), 3);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    TXMLWebSite site;
    ASSERT_EQ(site.LoadFromFile(file), int(slSite));
    int boxes = 0;
    for (int p = 0; p < site.GetPageCount(); ++p) {
      TXMLWebPage* page = site.GetPageAt(p);
      const QString html = PageToHtml(page, nullptr, true);
      for (int i = 0; i < page->GetComponentCount(); ++i) {
        TXMLWebComponent* c = page->GetComponent(i);
        if (c->GetType() != ckText) continue;
        ++boxes;
        SCOPED_TRACE(c->GetId().toStdString());
        EXPECT_FALSE(c->GetRvf().isEmpty());
        EXPECT_FALSE(c->GetHtmlCode().isEmpty());
        // The page's published HTML must contain each box's export HTML word for word.
        EXPECT_TRUE(html.contains(c->GetExportHtml()));
        // Compared as plain text through QTextDocument, so differing markup between the two HTML
        // forms does not matter, only the words.
        QTextDocument shown, published;
        shown.setHtml(c->GetHtmlCode());
        published.setHtml(c->GetExportHtml());
        EXPECT_FALSE(shown.toPlainText().trimmed().isEmpty());
        EXPECT_EQ(published.toPlainText(), shown.toPlainText());
      }
    }
    EXPECT_GT(boxes, 0);
  }
}

TEST_F(TemplateTest, SaveAsTemplateWritesACopyTheChooserShows) {
  const QString siteFile = CurrentSite->GetFileName();
  // Cleared so the check below shows that saving a template copy does not mark the open site as
  // changed.
  CurrentSite->SetModified(false);
  save = [](TfrmTemplateSave& d) {
    EXPECT_EQ(d.EditFileName->text(), "MyTemplate");
    d.btnOK->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("actFileSaveAsTemplate")->trigger();
  // makeTempDir paths end with a separator, so the name can be appended directly; the template
  // goes into a folder of its own name.
  const QString written = MyTemplatesFolder + "MyTemplate/MyTemplate.wss";
  ASSERT_TRUE(QFileInfo(written).isFile());
  // The open site is not affected.
  EXPECT_EQ(CurrentSite->GetFileName(), siteFile);
  EXPECT_FALSE(CurrentSite->GetModified());

  const QImage preview = TfrmTemplateSelect::ReadTemplatePreview(written);
  // The preview is a screenshot at 134 x 131.
  EXPECT_EQ(preview.size(), QSize(134, 131));
  XmlDocument doc;
  ASSERT_TRUE(doc.loadFile(written));
  EXPECT_TRUE(doc.documentElement().attribute("templatepreview").startsWith("/9j/"));  // JPEG
  EXPECT_EQ(doc.documentElement().elementsByTagName("page").size(), 3);

  // The next proposal skips the name now taken, and the chooser lists it.
  EXPECT_EQ(DefaultTemplateName(), "MyTemplate1");
  TfrmTemplateSelect d;
  ASSERT_TRUE(chooseCategory(d, "MyTemplates"));
  ASSERT_EQ(d.ThumbListView->count(), 1);
  EXPECT_EQ(d.ThumbListView->item(0)->toolTip(), "MyTemplate");
  EXPECT_EQ(d.GetSelectedTemplate(), written);

  // Cancel writes nothing.
  save = [](TfrmTemplateSave& d) {
    d.EditFileName->setText("Other");
    d.btnCancel->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("actFileSaveAsTemplate")->trigger();
  EXPECT_FALSE(QFileInfo::exists(MyTemplatesFolder + "Other"));
}

TEST_F(TemplateTest, DefaultNameSkipsNamesOfBothFolders) {
  const QString programs = test::makeTempDir("templates");
  TemplatesFolder = programs;
  // A MyTemplate folder under the program's MyTemplates counts as taken, just like one in the
  // user's folder.
  QDir().mkpath(programs + "MyTemplates/MyTemplate");
  EXPECT_EQ(DefaultTemplateName(), "MyTemplate1");
  QDir().mkpath(MyTemplatesFolder + "MyTemplate1");
  EXPECT_EQ(DefaultTemplateName(), "MyTemplate2");
}

TEST_F(TemplateTest, SaveDialogChecksTheName) {
  QDir().mkpath(MyTemplatesFolder + "Taken");
  struct Case {
    QString name;
    // Each case gives the name, the queued answer to a possible overwrite question, whether OK
    // closes the dialog, and how many message boxes appear.
    int answer;      // to the overwrite question
    bool accepted;
    int boxes;
  };
  const QList<Case> cases = {
      {"", IDOK, false, 0},        {"a/b", IDOK, false, 1},   {"..", IDOK, false, 1},
      {"back\\slash", IDOK, false, 1}, {"Taken", IDCANCEL, false, 1}, {"Taken", IDOK, true, 1},
      {"Fresh", IDOK, true, 0},
  };
  for (const Case& c : cases) {
    // The box log is cleared and one answer is queued per case, so every count covers this case
    // alone.
    f.boxes->boxes.clear();
    f.boxes->answers = {c.answer};
    TfrmTemplateSave d;
    // Existing user templates are listed; choosing one names it.
    ASSERT_GE(d.lvTemplates->count(), 1);
    d.SetTemplateName(c.name);
    d.btnOK->click();
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.name.toStdString();
    EXPECT_EQ(f.boxes->boxes.size(), c.boxes) << c.name.toStdString();
  }
  EXPECT_TRUE(IsPlainTemplateName("My Site 2"));
  EXPECT_FALSE(IsPlainTemplateName("."));
}

TEST_F(TemplateTest, RemoveDeletesOnlyTheUsersOwnTemplates) {
  // One template of the user's, one shipped under MyTemplates, and a link
  // to a folder elsewhere, which is not listed at all.
  const QString programs = test::makeTempDir("templates");
  TemplatesFolder = programs;
  // Sits under the program's MyTemplates, so it is listed with the user's templates but must not
  // be removable.
  writeFile(programs + "MyTemplates/Shipped/Shipped.wss", "<site/>");
  writeFile(programs + "Zeta/Z/Z.wss", "<site/>");
  // The folder holds no NoSite.wss, so it adds the category Alpha but no entry.
  writeFile(programs + "Alpha/NoSite/other.wss", "<site/>");
  writeFile(MyTemplatesFolder + "Mine/Mine.wss", "<site/>");
  const QString outside = test::makeTempDir("outside");
  writeFile(outside + "Evil.wss", "<site/>");
  // chopped(1) drops the trailing separator so the link points at the folder itself; the link must
  // not be listed, and its target must survive.
  ASSERT_TRUE(QFile::link(outside.chopped(1), MyTemplatesFolder + "Evil"));

  TfrmTemplateSelect d;
  EXPECT_EQ(categories(d), QStringList({"Alpha", "Zeta", "MyTemplates"}));
  // Alpha, the first category, is selected and lists nothing, so there is nothing to remove.
  EXPECT_EQ(d.ThumbListView->count(), 0);  // a folder without its site file lists nothing
  EXPECT_FALSE(d.CanRemove());
  ASSERT_TRUE(chooseCategory(d, "MyTemplates"));
  ASSERT_EQ(d.ThumbListView->count(), 2);

  ASSERT_TRUE(selectThumb(d, "Shipped"));
  f.boxes->answers = {IDYES};
  // Refused even with Yes queued, and the file stays.
  EXPECT_FALSE(d.RemoveSelected());
  EXPECT_TRUE(QFileInfo::exists(programs + "MyTemplates/Shipped/Shipped.wss"));

  ASSERT_TRUE(selectThumb(d, "Mine"));
  f.boxes->boxes.clear();
  f.boxes->answers = {IDNO};
  // No leaves the folder in place after exactly one confirmation box.
  EXPECT_FALSE(d.RemoveSelected());
  EXPECT_TRUE(QFileInfo::exists(MyTemplatesFolder + "Mine"));
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_EQ(f.boxes->boxes[0].text, "Are you sure you want to remove the selected item? \n");
  f.boxes->answers = {IDYES};
  EXPECT_TRUE(d.RemoveSelected());
  EXPECT_FALSE(QFileInfo::exists(MyTemplatesFolder + "Mine"));
  // The list is refreshed after removal, leaving only Shipped.
  EXPECT_EQ(d.ThumbListView->count(), 1);
  EXPECT_TRUE(QFileInfo::exists(outside + "Evil.wss"));
}

TEST(TemplatePreview, ReadOnlyWhatTheXmlReaderAccepts) {
  const QString dir = test::makeTempDir("previews");
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray gif;
  {
    QBuffer b(&gif);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&b, "PNG"));
  }
  const QByteArray b64 = gif.toBase64();
  // The value over several lines, as the program's own writer leaves it.
  QByteArray split;
  // Breaks the base64 into pieces of 20 characters, each followed by an encoded CR LF, the way the
  // program's writer spreads the value over lines.
  for (qsizetype i = 0; i < b64.size(); i += 20) split += b64.mid(i, 20) + "&#13;&#10;";
  writeFile(dir + "good.wss", "<?xml version=\"1.0\"?>\n<site\n templatepreview=\"" + split + "\"><page/></site>");
  // The attribute is valid but the XML is not (an unclosed page), so the reader must reject the
  // whole file.
  writeFile(dir + "broken.wss", "<site templatepreview=\"" + b64 + "\"><page></site>");
  writeFile(dir + "nopicture.wss", "<site templatepreview=\"aGVsbG8gd29ybGQ=\"/>");
  writeFile(dir + "none.wss", "<site/>");
  EXPECT_EQ(TfrmTemplateSelect::ReadTemplatePreview(dir + "good.wss").size(), QSize(20, 10));
  EXPECT_TRUE(TfrmTemplateSelect::ReadTemplatePreview(dir + "broken.wss").isNull());
  EXPECT_TRUE(TfrmTemplateSelect::ReadTemplatePreview(dir + "nopicture.wss").isNull());
  EXPECT_TRUE(TfrmTemplateSelect::ReadTemplatePreview(dir + "none.wss").isNull());
  EXPECT_TRUE(TfrmTemplateSelect::ReadTemplatePreview(dir + "missing.wss").isNull());
  // A bitmap whose rows end early is not decoded at the size it claims.
  QByteArray bmp;
  {
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&b, "BMP"));
  }
  writeFile(dir + "bmp.wss", "<site templatepreview=\"" + bmp.toBase64() + "\"/>");
  // Dropping the last 40 bytes leaves a header that claims 20 x 10 with too little pixel data
  // behind it.
  writeFile(dir + "shortbmp.wss", "<site templatepreview=\"" + bmp.left(bmp.size() - 40).toBase64() + "\"/>");
  EXPECT_EQ(TfrmTemplateSelect::ReadTemplatePreview(dir + "bmp.wss").size(), QSize(20, 10));
  EXPECT_TRUE(TfrmTemplateSelect::ReadTemplatePreview(dir + "shortbmp.wss").isNull());

  // Centred on white; a picture larger than the thumbnail loses its edges.
  const QImage thumb = TfrmTemplateSelect::DecodeTemplatePreview(red);
  EXPECT_EQ(thumb.size(), QSize(kThumbWidth, kThumbHeight));
  EXPECT_EQ(thumb.pixelColor(65, 66), QColor(Qt::red));
  EXPECT_EQ(thumb.pixelColor(5, 5), QColor(Qt::white));
  QImage wide(134, 131, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  // 134 x 131 on 130 x 133: two columns lost each side, one white row above.
  EXPECT_EQ(TfrmTemplateSelect::DecodeTemplatePreview(wide).pixelColor(0, 1), QColor(Qt::blue));
  EXPECT_EQ(TfrmTemplateSelect::DecodeTemplatePreview(wide).pixelColor(0, 0), QColor(Qt::white));
  // A null image gives an all-white tile.
  EXPECT_EQ(TfrmTemplateSelect::DecodeTemplatePreview(QImage()).pixelColor(65, 66), QColor(Qt::white));
}

TEST(TemplateCaption, LongNamesAreCut) {
  const QFontMetrics m(QFont("DejaVu Sans", 9));
  EXPECT_EQ(TfrmTemplateSelect::ThumbCaption("Shop", m), "Shop");
  // The expected result keeps 8 characters and adds "..", measured with the font given above.
  EXPECT_EQ(TfrmTemplateSelect::ThumbCaption("AVeryLongTemplateNameIndeedForSure", m), "AVeryLon..");
}

}  // namespace
}  // namespace tavolin
