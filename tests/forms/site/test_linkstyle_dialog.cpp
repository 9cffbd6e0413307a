/*
 * Tests of the text link style sheet dialog, its dialog for a single style and the rules for style
 * names, run both through the editor's command and on dialogs built directly. The dialog edits its
 * own set of styles, reached through Styles(). The site stays unchanged while the dialog is edited
 * and after Cancel. SetItemRunner swaps out the per-style dialog, so adding a style opens no modal
 * window. Further tests check renames and imports against the CSS identifier rules, state fonts
 * kept through the single-style dialog, the shared colour chooser, and which published pages the
 * dialog's OK marks for publishing again.
 */
#include "forms/site/fwCssEditor.h"
#include "forms/site/wCssEditor.h"
#include "forms/site/wCssEditorItem.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QSpinBox>

#include "forms/SiteDialogTestUtil.h"
#include "common/TestEnv.h"
#include "editor/window/EditorDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "editor/output/EditorSiteOutput.h"
#include "editor/EditorTestUtil.h"
#include "model/dwWebCssStyle.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwDataModule.h"
#include "model/dwWebPage.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin {
namespace {

using test::EditorSiteFixture;

// Gives gtest a std::string it can print readably on failure.
std::string str(const QString& s) { return s.toStdString(); }

// The CSS names in list order, duplicates kept.
QStringList names(const TXMLWebCssStyle* styles) {
  QStringList out;
  for (int i = 0; i < styles->GetCount(); ++i) out << styles->GetItem(i)->GetCssName();
  return out;
}

// The item dialog's OK with the hover state in red and the link state underlined.
bool redHoverOk(TfrmCssEditorItem& item) {
  item.HoverFrame->SetFontColor(HtmlToColor("#FF0000"));
  item.LinkFrame->cbUnderline->setChecked(true);
  item.btnOK->click();
  // True only when OK accepted the dialog. A false result makes BtnAddClick add nothing, as the
  // cancelled-item test shows.
  return item.result() == QDialog::Accepted;
}

// Changes the hover colour and then cancels, so the change must not be kept, and returns false
// because Cancel rejects.
bool cancelItem(TfrmCssEditorItem& item) {
  item.HoverFrame->SetFontColor(HtmlToColor("#00FF00"));
  item.btnCancel->click();
  return item.result() == QDialog::Accepted;
}

// The linkStyles hook hands run to RunLinkStyleDialog, so each test sets run before it triggers
// the command. dialogs is declared before f so that the editor sees the hook.
struct LinkStyleWindowTest : ::testing::Test {
  std::function<bool(TfrmCssEditor&)> run;
  test::ScopedEditorDialogs dialogs{[this](TEditorDialogs& r) {
    r.linkStyles = [this](QWidget* parent, TXMLWebSite* site) { return RunLinkStyleDialog(parent, site, run); };
  }};
  EditorSiteFixture f{"plain.wss"};
  TXMLWebCssStyle* siteStyles() const { return CurrentSite->GetCssStyle(); }
};

TEST_F(LinkStyleWindowTest, AddedStyleReachesTheExportedStyleSheet) {
  QAction* command = f.editor->action("actTextLink");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->text(), "Text Link &Style Sheet...");
  // run works the whole dialog itself and returns whether the dialog was accepted.
  run = [](TfrmCssEditor& d) {
    d.SetItemRunner(&redHoverOk);
    d.BtnAddClick();
    EXPECT_EQ(d.StyleList->count(), 1);
    EXPECT_EQ(d.StyleList->currentRow(), 0);
    d.btnOK->click();
    return d.result() == QDialog::Accepted;
  };
  // Cleared first, so the check below proves that OK itself marked the site modified.
  CurrentSite->SetModified(false);
  command->trigger();
  ASSERT_EQ(names(siteStyles()), QStringList({"style1"}));
  EXPECT_TRUE(CurrentSite->GetModified());
  TCssFontInfo hover;
  siteStyles()->GetItem(0)->GetStateFont(csHover, hover);
  EXPECT_EQ(ColorToHtml(hover.FontColor), "#FF0000");

  const QString out = test::makeTempDir("export");
  QString report;
  ASSERT_TRUE(ExportSiteToFolder(CurrentSite, out, &report)) << str(report);
  QByteArray css;
  // The exported pages and style sheets are searched together, so the rules pass whichever file
  // holds them.
  for (const QString& name : QDir(out).entryList({"*.html", "*.css"}, QDir::Files)) css += test::readAll(out + name);
  // The red hover and the underlined link that redHoverOk set must come out as exactly these
  // rules.
  EXPECT_TRUE(css.contains("a.style1:hover{color:#FF0000;}")) << css.left(2000).toStdString();
  EXPECT_TRUE(css.contains("a.style1:link{text-decoration: underline;}"));
}

TEST_F(LinkStyleWindowTest, CancelLeavesTheSiteStylesAsTheyWere) {
  // One style to start with, made through the dialog.
  run = [](TfrmCssEditor& d) {
    d.SetItemRunner(&redHoverOk);
    d.BtnAddClick();
    // Returns true without pressing OK, and the one added style then reaches the site, as the next
    // check expects.
    return true;
  };
  f.editor->action("actTextLink")->trigger();
  ASSERT_EQ(siteStyles()->GetCount(), 1);
  // The whole XML node is kept, so the comparison covers names and states, not just the count.
  const QByteArray before = siteStyles()->GetNode().toXml();
  CurrentSite->SetModified(false);

  run = [](TfrmCssEditor& d) {
    d.SetItemRunner(&redHoverOk);
    d.BtnAddClick();
    d.StyleListEdited(0, "renamed");
    d.btnRemoveClick();
    // Add, rename and remove all happen before Cancel, and none of them may reach the site or its
    // modified flag.
    d.btnCancel->click();
    return d.result() == QDialog::Accepted;
  };
  f.editor->action("actTextLink")->trigger();
  EXPECT_EQ(siteStyles()->GetNode().toXml(), before);
  EXPECT_FALSE(CurrentSite->GetModified());
}

// Each test starts on a new site's empty styles, with every add accepted with a red hover.
struct LinkStyleDialogTest : ::testing::Test {
  void SetUp() override {
    site.NewSite();
    dialog.SetItemRunner(&redHoverOk);
    dialog.LoadFromCssStyle(site.GetCssStyle());
  }
  TXMLWebSite site;
  TfrmCssEditor dialog;
};

TEST_F(LinkStyleDialogTest, NewStylesAreNumberedByCountNotByFreeName) {
  dialog.BtnAddClick();
  dialog.BtnAddClick();
  ASSERT_EQ(names(dialog.Styles()), QStringList({"style1", "style2"}));
  dialog.StyleList->setCurrentRow(0);
  dialog.btnRemoveClick();
  // Names come from the count, not from a free name. After style1 is removed one style is left, so
  // the new one is style(1+1), that is style2, a duplicate of the style2 already there.
  dialog.BtnAddClick();
  EXPECT_EQ(names(dialog.Styles()), QStringList({"style2", "style2"}));
  // The new style is the one selected, at the end of the list.
  EXPECT_EQ(dialog.StyleList->currentRow(), 1);
  // The site itself has not changed.
  EXPECT_EQ(site.GetCssStyle()->GetCount(), 0);
}

TEST_F(LinkStyleDialogTest, CancelledItemDialogAddsNothing) {
  dialog.SetItemRunner(&cancelItem);
  dialog.BtnAddClick();
  EXPECT_EQ(dialog.Styles()->GetCount(), 0);
  EXPECT_EQ(dialog.StyleList->count(), 0);
  // With no styles the preview stays hidden.
  EXPECT_FALSE(dialog.Preview->isVisibleTo(&dialog));
}

TEST_F(LinkStyleDialogTest, RenameChecksTheNameInOrder) {
  auto recorder = std::make_unique<RecordingMessageService>();
  RecordingMessageService* rec = recorder.get();
  // The previous service is handed back at the end of the test.
  auto old = setMessageService(std::move(recorder));
  dialog.BtnAddClick();
  dialog.BtnAddClick();
  struct Case {
    const char* typed;
    const char* message;  // start of the refusal; null when accepted
    const char* result;
  };
  // The checks run in this order: empty after trimming, space, name in use (case ignored, so
  // STYLE2 clashes with style2), first character, other characters. Each refused name leaves
  // style1 in place and raises one information box. The last case is trimmed and then accepted.
  const Case cases[] = {
      {"   ", "The style's name should not be empty.", "style1"},
      {"my style", "The style's name can not contain space character.", "style1"},
      {"style1", "The name you specified is already in use.", "style1"},
      {"STYLE2", "The name you specified is already in use.", "style1"},
      {"1st", "The style's name can hold only letters", "style1"},
      {"x{color:red}a", "The style's name can hold only letters", "style1"},
      {"nav</style><script>", "The style's name can hold only letters", "style1"},
      {"  menu_item-2 ", nullptr, "menu_item-2"},
  };
  for (const Case& c : cases) {
    rec->boxes.clear();
    dialog.StyleListEdited(0, QString::fromUtf8(c.typed));
    // Both the model and the list row must show the outcome.
    EXPECT_EQ(str(dialog.Styles()->GetItem(0)->GetCssName()), c.result) << c.typed;
    EXPECT_EQ(str(dialog.StyleList->item(0)->text()), c.result) << c.typed;
    if (c.message) {
      ASSERT_EQ(rec->boxes.size(), 1) << c.typed;
      EXPECT_TRUE(rec->boxes[0].text.startsWith(QString::fromUtf8(c.message))) << str(rec->boxes[0].text);
      EXPECT_TRUE(rec->boxes[0].flags & MB_ICONINFORMATION);
    } else {
      EXPECT_TRUE(rec->boxes.isEmpty()) << c.typed;
    }
  }
  setMessageService(std::move(old));
}

TEST_F(LinkStyleDialogTest, ImportMakesNamesUniqueIdentifiers) {
  dialog.BtnAddClick();
  dialog.StyleListEdited(0, "nav");
  const QString file = test::makeTempDir("import") + "other.wss";
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"(<?xml version="1.0"?>
<website><css>
 <a cssname="nav"><link fontsize="12" fontcolor="" bgcolor="" fontname="" fontstyle="U"/></a>
 <a cssname="NAV"/>
 <a cssname="x{}&lt;/style&gt;"/>
 <a cssname="2col"/>
</css></website>)");
  }
  ASSERT_TRUE(dialog.ImportFromFile(file));
  const QStringList got = names(dialog.Styles());
  // The existing nav stays. The imported nav becomes nav1. NAV would be NAV1, which clashes with
  // nav1 once case is ignored, so it becomes NAV2. x{}</style> keeps only xstyle, and 2col gets a
  // leading underscore.
  EXPECT_EQ(got, QStringList({"nav", "nav1", "NAV2", "xstyle", "_2col"}));
  for (const QString& n : got) EXPECT_TRUE(IsCssIdentifier(n)) << str(n);
  EXPECT_EQ(dialog.StyleList->count(), 5);
  // The last imported style ends up selected.
  EXPECT_EQ(dialog.StyleList->currentRow(), 4);
  // The imported states come along.
  TCssFontInfo link;
  dialog.Styles()->GetItem(1)->GetStateFont(csLink, link);
  // The imported nav, now nav1, keeps its link state of size 12 and style U.
  EXPECT_EQ(link.Size, 12);
  EXPECT_EQ(link.FontStyle, "U");
  // A style that came without its states can be edited like any other.
  TCssFontInfo hover;
  ClearCssFontInfo(hover);
  hover.Size = 9;
  // NAV2 was imported without states, yet a hover state set on it must read back.
  dialog.Styles()->GetItem(2)->SetStateFont(csHover, hover);
  dialog.Styles()->GetItem(2)->GetStateFont(csHover, link);
  EXPECT_EQ(link.Size, 9);
  // The imported elements belong to the dialog's document: OK hands them on.
  site.GetCssStyle()->Assign(dialog.Styles());
  // The names come through unchanged when the site's styles take the dialog's.
  EXPECT_EQ(names(site.GetCssStyle()), got);
}

TEST_F(LinkStyleDialogTest, BrokenOrStylelessFilesImportNothing) {
  const QString dir = test::makeTempDir("import");
  QFile bad(dir + "bad.wss");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The <a> element is never closed, so the file is not well-formed and the import fails.
  bad.write("<website><css><a cssname=\"x\"></css>");
  bad.close();
  EXPECT_FALSE(dialog.ImportFromFile(dir + "bad.wss"));
  QFile none(dir + "none.wss");
  ASSERT_TRUE(none.open(QIODevice::WriteOnly));
  none.write("<website><page id=\"p1\"/></website>");
  none.close();
  // A well-formed file with no css section still counts as a success and adds nothing.
  EXPECT_TRUE(dialog.ImportFromFile(dir + "none.wss"));
  EXPECT_FALSE(dialog.ImportFromFile(dir + "missing.wss"));
  // None of the three files added a style.
  EXPECT_EQ(dialog.Styles()->GetCount(), 0);
}

TEST(LinkStyleItemDialog, StatesRoundTripAndUnsetStateStaysUnset) {
  TXMLWebSite site;
  site.NewSite();
  std::unique_ptr<TXMLWebCssObject> style = site.GetCssStyle()->NewItem();
  ASSERT_TRUE(style);
  TCssFontInfo visited;
  ClearCssFontInfo(visited);
  visited.Size = 14;
  visited.FontColor = HtmlToColor("#123456");
  visited.FontStyle = "ul";  // letters in any case
  style->SetStateFont(csVisited, visited);

  TfrmCssEditorItem item;
  item.LoadFromCssObject(style.get());
  // The letters U and L tick underline and overline, in either case, and their presence leaves
  // None unticked.
  EXPECT_TRUE(item.VisitedFrame->cbUnderline->isChecked());
  EXPECT_TRUE(item.VisitedFrame->cbOverline->isChecked());
  EXPECT_FALSE(item.VisitedFrame->cbNone->isChecked());
  EXPECT_EQ(item.VisitedFrame->SpinEdit_FontSize->value(), 14);
  // The link tab keeps its loaded font and size: their controls are hidden.
  EXPECT_TRUE(item.LinkFrame->lstFonts->isHidden());
  EXPECT_FALSE(item.HoverFrame->lstFonts->isHidden());

  item.ActiveFrame->cbLineThrough->setChecked(true);
  item.btnOK->click();
  TCssFontInfo got;
  style->GetStateFont(csVisited, got);
  EXPECT_EQ(got.Size, 14);
  EXPECT_EQ(ColorToHtml(got.FontColor), "#123456");
  // The state is saved in capitals whatever case it was loaded in.
  EXPECT_EQ(got.FontStyle, "UL");
  style->GetStateFont(csActive, got);
  // Ticking line-through on the active tab saves it as T.
  EXPECT_EQ(got.FontStyle, "T");
  TCssFontInfo hover;
  style->GetStateFont(csHover, hover);
  // Hover was never set, so every field reads as unset: zero size, clNone colours and empty
  // strings.
  EXPECT_EQ(hover.Size, 0);
  EXPECT_EQ(hover.FontColor, clNone);
  EXPECT_EQ(hover.BgColor, clNone);
  EXPECT_TRUE(hover.FontName.isEmpty());
  EXPECT_TRUE(hover.FontStyle.isEmpty());
}

TEST(LinkStyleItemDialog, MoreColorsUsesTheSharedColourDialog) {
  TColor offered = 0;
  // Records the colour it is offered and answers #336699.
  TGlobalData::SetColorChooser([&](QObject*, TColor initial, TColor* chosen, QStringList*) {
    offered = initial;
    *chosen = HtmlToColor("#336699");
    return true;
  });
  TfrmCssEditorItem item;
  item.HoverFrame->SetFontColor(HtmlToColor("#FF0000"));
  QAction* more = nullptr;
  for (QAction* a : item.HoverFrame->btnFontColor->menu()->actions())
    if (a->text() == "More Colors ..") more = a;
  ASSERT_NE(more, nullptr);
  more->trigger();
  // Cleared straight after use, so later tests do not see this chooser.
  TGlobalData::SetColorChooser({});
  EXPECT_EQ(ColorToHtml(offered), "#FF0000");
  EXPECT_EQ(ColorToHtml(item.HoverFrame->GetFontInfo().FontColor), "#336699");
  // "No Change" clears it again.
  item.HoverFrame->btnFontColor->menu()->actions().first()->trigger();
  EXPECT_EQ(item.HoverFrame->GetFontInfo().FontColor, clNone);
}

TEST(LinkStyleNames, IdentifierRules) {
  for (const char* ok : {"a", "_x", "style2", "nav-bar", "Über"}) EXPECT_TRUE(IsCssIdentifier(QString::fromUtf8(ok))) << ok;
  for (const char* bad : {"", "2a", "-a", "a b", "a.b", "a{", "a;b", "a:hover", "a\"b"})
    EXPECT_FALSE(IsCssIdentifier(QString::fromUtf8(bad))) << bad;
  // Characters that are not allowed are dropped, a leading digit gets an underscore, and a name
  // left empty becomes style.
  EXPECT_EQ(CssIdentifierFrom("x{}</style>"), "xstyle");
  EXPECT_EQ(CssIdentifierFrom("9lives"), "_9lives");
  EXPECT_EQ(CssIdentifierFrom("{}"), "style");
}

// After a publication, the styles changed through the dialog make the pages
// that carry them (a text, a styled link) unpublished; Cancel, and pages
// without them, stay as they were. Also for pages an older program published.
struct LinkStylePublishedTest : test::PublishTest {};

TEST_F(LinkStylePublishedTest, OkMakesThePagesThatCarryTheStylesUnpublished) {
  struct Case {
    const char* name;
    bool older;    // published before pages kept their link styles
    bool ok;       // the dialog's button
    bool indexSent;
  };
  const Case cases[] = {
      {"OK", false, true, true},
      {"OK, published by an older program", true, true, true},
      {"Cancel", false, false, false},
      {"Cancel, published by an older program", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLWebSite site;
    prepareFixtureSite(site);
    TSitePublishInfo job;
    job.OutputFolder = test::makeTempDir("published");
    ASSERT_TRUE(PublishSite(&site, &job, true)) << job.Errors().join('\n').toStdString();
    MarkSitePublished(&site, &job);
    if (c.older)
      for (TXMLWebPage* p : site.GetPagesInOrder()) p->GetNode().removeAttribute("pubcss");
    // Right after publishing, no page needs publishing, so any change seen below comes from the
    // dialog.
    for (TXMLWebPage* p : site.GetPagesInOrder()) ASSERT_FALSE(p->NeedsHtmlPublish()) << str(p->GetName());
    const bool ok = c.ok;
    EXPECT_EQ(RunLinkStyleDialog(nullptr, &site,
                                 [ok](TfrmCssEditor& d) {
                                   d.SetItemRunner(&redHoverOk);
                                   d.BtnAddClick();
                                   (ok ? d.btnOK : d.btnCancel)->click();
                                   return d.result() == QDialog::Accepted;
                                 }),
              c.ok);
    // index carries the styles and about does not, so only index needs publishing again, and only
    // after OK.
    EXPECT_EQ(site.FindPageByName("index")->NeedsHtmlPublish(), c.indexSent);
    EXPECT_FALSE(site.FindPageByName("about")->NeedsHtmlPublish());
  }
}

}  // namespace
}  // namespace tavolin
