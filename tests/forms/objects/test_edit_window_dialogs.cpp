// The editor window with the real object dialogs, as the program registers
// them: what OK records and what Cancel leaves alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>

#include "forms/ModalAnswer.h"
#include "app/RegisterDialogs.h"
#include "editor/window/EditorDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "forms/common/HtmlHighlighter.h"
#include "forms/objects/wComProperty.h"
#include "forms/common/wLinkBrowser.h"
#include "forms/objects/wShapeFillEffect.h"
#include "publish/ComponentHtml.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"
#include "forms/objects/wEditorHtmlCode.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"

using namespace tavolin;

namespace {

// Registers the program's real dialogs and the HTML writer before any test runs. This lets editor
// commands open the real dialogs and lets the export write objects.
struct WindowFixture : test::EditorSiteFixture {
  explicit WindowFixture(const QString& site = QStringLiteral("demo.wss")) : EditorSiteFixture(site) {
    RegisterDialogs();
    RegisterComponentHtmlWriter();
  }
  test::ScopedEditorDialogs keepDialogs;
  TXMLWebComponent* find(const char* id) const { return page()->FindComponent(QString::fromLatin1(id)); }
};

// The first opening comes from the edit command and is cancelled, so the old code is shown,
// nothing changes and nothing goes on the undo list. The second opening comes from Return on the
// selection and is accepted.
TEST(EditWindowDialogs, HtmlCodeEditorOpensFromTheEditCommandAndRecordsTheNewText) {
  WindowFixture f;
  TXMLWebComponent* html = f.find("html1");
  ASSERT_NE(html, nullptr);
  html->SetAttr("script", "<b>old</b>");
  f.select({"html1"});
  ASSERT_TRUE(f.editor->action("actEditComponent")->isEnabled());

  QString shown;
  // The answer is set up before the command that opens the dialog.
  test::answerNextDialog<TfrmEditorHtmlCode>([&](TfrmEditorHtmlCode* d) {
    shown = d->GetCode();
    d->SetCode("<b>typo</b>");
    d->reject();
  });
  f.editor->action("actEditComponent")->trigger();
  EXPECT_EQ(shown, "<b>old</b>");
  EXPECT_EQ(html->GetAttr("script"), "<b>old</b>");
  EXPECT_EQ(f.undo()->Count(), 0);

  test::answerNextDialog<TfrmEditorHtmlCode>([&](TfrmEditorHtmlCode* d) {
    d->SetCode("<b>fixed</b>");
    d->accept();
  });
  f.editor->DesignKeyDown(Qt::Key_Return, Qt::NoModifier);
  ASSERT_EQ(f.undo()->Count(), 1);
  // Accepting records one undo item with a single script change, old>new. Undo puts the old text
  // back.
  const auto* item = static_cast<WItemComponent*>(f.undo()->Item(0));
  ASSERT_EQ(item->Items.size(), 1);
  EXPECT_EQ(item->Items[0].Name, "script");
  EXPECT_EQ(item->Items[0].OldValue, "<b>old</b>");
  EXPECT_EQ(item->Items[0].NewValue, "<b>fixed</b>");
  EXPECT_EQ(html->GetAttr("script"), "<b>fixed</b>");
  f.editor->actUndoExecute();
  EXPECT_EQ(html->GetAttr("script"), "<b>old</b>");
}

// The exported page of the current site's first page.
QString exportSite(const QString& folder) {
  // Publishes the current site into folder. A publish failure is reported with its errors, and a
  // missing index.html gives an empty string.
  TSitePublishInfo job;
  job.OutputFolder = folder;
  EXPECT_TRUE(PublishSite(CurrentSite, &job, true)) << job.Errors().join('\n').toStdString();
  QFile f(folder + "index.html");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Left and right columns of a drawn gradient differ; a solid fill is one colour.
bool looksLikeGradient(const QImage& img) {
  // Compares two pixels on the middle row, each 2 in from its edge. A 100-pixel-wide image
  // compares x=2 with x=97. Images smaller than 4 pixels are rejected so that both pixels lie
  // inside the image.
  if (img.width() < 4 || img.height() < 4) return false;
  const int y = img.height() / 2;
  return img.pixel(2, y) != img.pixel(img.width() - 3, y);
}

QAction* contextItem(QMenu* menu, const char* name) {
  // Matches either the object name or the shown text with its & marker, so "P&roperties..." finds
  // the menu item by its text.
  for (QAction* a : menu->actions())
    if (a->objectName() == QString::fromLatin1(name) || (a->text() == QString::fromLatin1(name))) return a;
  return nullptr;
}

TEST(EditWindowDialogs, RectangleGetsAGradientThroughPropertiesAndUndoBringsTheColourBack) {
  WindowFixture f(QStringLiteral("objects.wss"));
  TXMLWebComponent* rect = f.find("rect1");
  ASSERT_NE(rect, nullptr);
  f.select({"rect1"});
  // The menu is built for the current selection before it is searched.
  f.editor->PrepareContextMenu();
  QAction* properties = contextItem(f.editor->ContextPopUpMenu(), "P&roperties...");
  ASSERT_NE(properties, nullptr);
  ASSERT_TRUE(properties->isEnabled());

  test::answerNextDialog<TfrmComProperty>([](TfrmComProperty* d) {
    d->ExecFillEffects = [](TfrmFillShape& fill) {
      fill.SetColorOne(0x0000FF);
      fill.SetColorTwo(0xFF0000);
      fill.SetGradientStyle(0);
      fill.SetVariant(0);
      return true;
    };
    d->FillEffectsClick();
    d->accept();
  });
  properties->trigger();
  ASSERT_EQ(f.undo()->Count(), 1);
  // Style 0 with variant 0 is saved as 1. The gradient is drawn into a preview file, which the
  // editor's document then shows.
  EXPECT_EQ(rect->GetAttr("fillstyle"), "1");
  const QString preview = rect->GetAttr("previewfile");
  ASSERT_FALSE(preview.isEmpty());
  EXPECT_TRUE(looksLikeGradient(QImage(preview)));
  EXPECT_TRUE(f.doc->getElementById("rect1")->innerHTML().contains(QFileInfo(preview).fileName()));

  // The exported page shows the drawn picture.
  const QString out = test::makeTempDir("export");
  const QString html = exportSite(out);
  // First looks for a picture directly inside the rect1 element. If there is none, it falls back
  // to any picture whose name contains "shape". The captured name is relative to the export
  // folder.
  const QRegularExpression img("id=\"rect1\"[^>]*>\\s*<img[^>]*src=\"([^\"]+)\"");
  QRegularExpressionMatch m = img.match(html);
  if (!m.hasMatch()) m = QRegularExpression("<img[^>]*src=\"([^\"]*shape[^\"]*)\"").match(html);
  ASSERT_TRUE(m.hasMatch()) << html.toStdString();
  EXPECT_TRUE(looksLikeGradient(QImage(out + m.captured(1)))) << m.captured(1).toStdString();

  // Undo brings back the solid fill and colour, clears the preview file and removes the picture
  // from the editor's document.
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(rect->GetAttr("fillstyle"), "0");
  EXPECT_EQ(rect->GetAttr("bgcolor"), "#FFCC00");
  EXPECT_EQ(rect->GetAttr("previewfile"), "");
  EXPECT_FALSE(f.doc->getElementById("rect1")->innerHTML().contains(QFileInfo(preview).fileName()));
}

// A rectangle's outline is "spborder" for its dialog and drawn picture and
// "borderstyle" for its box; the two agree in a site the program wrote, and
// OK without a change keeps the outline.
TEST(EditWindowDialogs, OutlinedRectangleShowsWithOutlineTickedAndKeepsItsOutline) {
  // In demo.wss, shape1 has borderstyle 1, shown as a solid box border. The dialog must show the
  // outline ticked with width 3, and OK must keep all of these.
  WindowFixture f;
  TXMLWebComponent* shape = f.find("shape1");
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->GetAttr("borderstyle"), "1");
  EXPECT_EQ(f.doc->getElementById("shape1")->style("borderStyle"), "solid");
  f.select({"shape1"});
  f.editor->PrepareContextMenu();
  QAction* properties = contextItem(f.editor->ContextPopUpMenu(), "P&roperties...");
  ASSERT_NE(properties, nullptr);

  bool outlined = false;
  int width = 0;
  test::answerNextDialog<TfrmComProperty>([&](TfrmComProperty* d) {
    outlined = d->cbOutline->isChecked();
    width = d->SpinEdit_BorderWidth->value();
    d->accept();
  });
  properties->trigger();
  EXPECT_TRUE(outlined);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(shape->GetAttr("spborder"), "1");
  EXPECT_EQ(shape->GetAttr("borderstyle"), "1");
  EXPECT_EQ(shape->GetAttrInt("borderwidth"), 3);
  EXPECT_EQ(f.doc->getElementById("shape1")->style("borderStyle"), "solid");
}

// Sets the field's length through the Properties command and checks it in the exported input tag.
// The pattern allows the value with or without a quote.
TEST(EditWindowDialogs, FormFieldPropertiesShowItsFormAndMaxLengthIsExported) {
  WindowFixture f(QStringLiteral("objects.wss"));
  f.select({"field1"});
  QString form;
  test::answerNextDialog<TfrmComProperty>([&](TfrmComProperty* d) {
    form = d->cbFormList->currentText();
    d->SpinEdit_Form_EditLength->setValue(64);
    d->accept();
  });
  f.editor->action("actProperties")->trigger();
  EXPECT_EQ(form, "contact");
  ASSERT_EQ(f.undo()->Count(), 1);
  const QString html = exportSite(test::makeTempDir("export"));
  const QRegularExpression field("<input[^>]*maxlength=\"?64");
  EXPECT_TRUE(field.match(html).hasMatch()) << html.toStdString();

  // Cancel leaves the object and the undo list alone.
  test::answerNextDialog<TfrmComProperty>([](TfrmComProperty* d) {
    d->SpinEdit_Form_EditLength->setValue(3);
    d->reject();
  });
  // A cancelled second opening must add nothing to the undo list and leave the length at 64.
  f.editor->action("actProperties")->trigger();
  EXPECT_EQ(f.undo()->Count(), 1);
  EXPECT_EQ(f.find("field1")->GetAttr("maxlength"), "64");
}

// The link dialog is opened for a picture, so it shows no style choice. Picking the "about" page
// stores a page reference, and the export turns it into a link to about.html.
TEST(EditWindowDialogs, LinkToGivesAPictureALinkToAnotherPageAndTheExportLinksItsFile) {
  WindowFixture f(QStringLiteral("objects.wss"));
  f.select({"img1"});
  ASSERT_TRUE(f.editor->action("actHyperLink")->isEnabled());
  bool styleShown = true;
  test::answerNextDialog<TfrmBrowseLink>([&](TfrmBrowseLink* d) {
    styleShown = d->StyleVisible();
    d->SetLinkKind(1);
    d->cbbLink->setCurrentIndex(d->cbbLink->findText("about"));
    d->SetLinkTitle("About us");
    d->accept();
  });
  f.editor->action("actHyperLink")->trigger();
  EXPECT_FALSE(styleShown);
  TXMLWebComponent* img = f.find("img1");
  EXPECT_EQ(img->GetAttr("linkurl"), "page://p3002");
  EXPECT_EQ(img->GetAttr("linktitle"), "About us");
  ASSERT_EQ(f.undo()->Count(), 1);
  const QString html = exportSite(test::makeTempDir("export"));
  EXPECT_TRUE(QRegularExpression("<a [^>]*href=\"about\\.html\"").match(html).hasMatch()) << html.toStdString();

  // Cancel changes nothing; undo takes the link away.
  test::answerNextDialog<TfrmBrowseLink>([](TfrmBrowseLink* d) { d->reject(); });
  // Cancel adds no undo item. The following undo removes the link that the first OK recorded.
  f.editor->action("actHyperLink")->trigger();
  EXPECT_EQ(f.undo()->Count(), 1);
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(img->GetAttr("linkurl"), "");
}

}  // namespace
