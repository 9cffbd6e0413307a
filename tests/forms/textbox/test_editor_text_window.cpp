// The text-box editor window, off screen: its frame (modes, toolbars and
// their layout, commands and their states), what OK records, and its
// formatting, link, list, symbol and picture commands on a real editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include "forms/ModalAnswer.h"
#include "common/AccessKeys.h"
#include "forms/DialogKeys.h"
#include "common/TestEnv.h"
#include "forms/common/ColorButton.h"
#include "forms/textbox/wEditorText.h"
#include "forms/textbox/wInsertSymbol.h"
#include "forms/common/wLinkBrowser.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;

namespace {

// Installs a recording message service in place of the real one, resets the settings and deletes
// their file, then makes a new site with one text component on its first page and an editor
// window.
struct WindowFixture {
  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  // Points into the component now owned by the page; the page keeps it alive for the fixture's
  // whole life.
  TXMLWebComponent* c = nullptr;
  std::unique_ptr<TfrmEditorText> w;
  WindowFixture() {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    old = setMessageService(std::move(m));
    InitPaths();
    ResetSettingsToDefaults();
    QFile::remove(SettingsFileName());
    site.NewSite();
    auto made = site.GetPageAt(0)->NewComponent(ckText);
    c = made.get();
    site.GetPageAt(0)->AddComponent(std::move(made));
    w = std::make_unique<TfrmEditorText>();
  }
  ~WindowFixture() {
    // The window is destroyed first, while the recording service is still installed, and only then
    // is the previous service put back.
    w.reset();
    setMessageService(std::move(old));
  }
  TRichTextEdit* ed() const { return w->rvEditor; }
  QAction* act(const char* name) const { return w->Command(name); }
  void type(const QString& text) {
    ed()->setFocus();
    for (const QChar ch : text) {
      // Key code 0 with the character as text: the editor acts on the text, and no key here stands
      // for a command.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(ed(), &press);
    }
  }
  QString plain() const {
    // The saved text is UTF-16, so the byte count is halved to give the number of code units; the
    // byte-order mark 0xFEFF and the surrounding white space are dropped before comparing.
    const QByteArray b = ed()->SaveText(0, false, true, true);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2)
        .remove(QChar(0xFEFF))
        .trimmed();
  }
  const TFontInfo* styleOf(int itemNo) const {
    // The item's style number indexes the window's text style table; it is only valid for text
    // items, not for markers or pictures.
    return w->rvs->TextStyles().Items(ed()->RVData()->GetItemStyle(itemNo));
  }
  // Loads what the object stores, with a document written by the window.
  void store(const QString& text) {
    w->LoadFromComponent(c);
    type(text);
    // Writes the typed document back to the component, so later loads start from a stored document
    // and not from an empty box.
    ASSERT_TRUE(w->SaveToComponent(c, nullptr, true));
  }
};

QStringList names(const TAttributeList& list) {
  QStringList out;
  for (const auto& i : list) out << i.Name;
  return out;
}

}  // namespace

TEST(EditorTextWindow, ModesShowTheirToolbarsAndKeepTheirOwnLayouts) {
  WindowFixture f;
  EXPECT_EQ(f.w->windowTitle(), "Text Editor");
  EXPECT_FALSE(f.w->toolbarTable->isVisibleTo(f.w.get()));
  EXPECT_FALSE(f.act("actInsertPicture")->isVisible());
  EXPECT_FALSE(f.act("actSpellChecker")->isEnabled());
  // The size box offers 18 sizes, and a fresh window shows 10.
  EXPECT_EQ(f.w->lsSize->count(), 18);
  EXPECT_EQ(f.w->lsSize->currentText(), "10");
  f.w->SetTableMode(true);
  EXPECT_EQ(f.w->windowTitle(), "Table Editor");
  EXPECT_EQ(f.w->GetModeName(), "Table");
  EXPECT_TRUE(f.w->toolbarTable->isVisibleTo(f.w.get()));
  EXPECT_TRUE(f.act("actInsertPicture")->isVisible());

  // Each mode reads its own keys: the format bar on row 0 in table mode only.
  {
    // The block closes the ini object before the window reads the file, after UpdateFile has
    // written the three keys.
    IniFile ini(SettingsFileName());
    ini.WriteInteger("Editor", "TableFormatRow", 0);
    ini.WriteInteger("Editor", "TableFormatPos", 300);
    ini.WriteInteger("Editor", "TableMainRow", 1);
    ASSERT_TRUE(ini.UpdateFile());
  }
  // Setting table mode again makes the window read the table keys just written; show and
  // processEvents let the toolbar layout take effect before it is measured.
  f.w->SetTableMode(true);
  f.w->show();
  QApplication::processEvents();
  // The -1 starting values make a ToolbarPlace that writes nothing fail the checks.
  int row = -1, pos = -1;
  f.w->ToolbarPlace(f.w->toolbarFormat, row, pos);
  EXPECT_EQ(row, 0);
  f.w->ToolbarPlace(f.w->toolbarMain, row, pos);
  EXPECT_EQ(row, 1);
  f.w->SetTableMode(false);
  QApplication::processEvents();
  f.w->ToolbarPlace(f.w->toolbarMain, row, pos);
  EXPECT_EQ(row, 0);
  f.w->ToolbarPlace(f.w->toolbarFormat, row, pos);
  EXPECT_EQ(row, 1);
  // Closing writes the mode's six keys.
  f.w->btnCancel->click();
  const IniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadInteger("Editor", "TextFormatRow", -1), 1);
  EXPECT_EQ(ini.ReadInteger("Editor", "TextMainRow", -1), 0);
  EXPECT_TRUE(ini.ValueExists("Editor", "TextTablePos"));
}

// Alt and a letter reach one command of the text and table editor at once,
// in both its modes.
TEST(EditorTextWindow, NoTwoCommandsShareAnAccessKey) {
  WindowFixture f;
  // Checks both modes on the same window; SCOPED_TRACE marks which mode a failure came from.
  for (const bool table : {false, true}) {
    SCOPED_TRACE(table);
    f.w->SetTableMode(table);
    const QStringList clashes = test::AccessKeyClashes(f.w.get());
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
  }
}

// And in every dialog its commands open.
TEST(EditorTextWindow, ItsDialogsShareNoAccessKey) {
  WindowFixture f;
  f.w->LoadFromComponent(f.c);
  f.type("Some text");
  QList<QAction*> commands;
  // Commands whose text ends in "..." are those that open a dialog; the same action can be found
  // more than once, so duplicates are skipped.
  for (QAction* a : f.w->findChildren<QAction*>())
    if (a->text().endsWith("...") && !commands.contains(a)) commands << a;
  ASSERT_GE(commands.size(), 3);
  QStringList clashes, opened;
  for (const bool table : {false, true})
    clashes += test::DialogAccessKeyClashes(
        commands,
        [&] {
          // Prepares the window for the dialog checks: the mode being checked, with the focus on
          // the editor.
          f.w->SetTableMode(table);
          f.ed()->setFocus();
        },
        &opened, table ? "table" : "text");
  // At least three dialogs must really have opened, or the empty clash list would prove nothing.
  EXPECT_GE(opened.size(), 3) << opened.join("\n").toStdString();
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
}

TEST(EditorTextWindow, ToolbarButtonsShowIconsWithoutAnIconTheme) {
  WindowFixture f;
  for (const char* name : {"actBold", "actItalic", "actUnderLine", "actLeftAlign", "actMiddleAlign",
                           "actRightAlign", "actJustify", "actBulletList", "actNumberList", "actIndent",
                           "actDeIndent", "actCut", "actCopy", "actPaste", "actHyperLink", "actRemoveHyperlink",
                           "actInsertSymbol", "actSpellChecker", "actLineSpace", "actBulletAndNubmer",
                           "actInsertPicture"}) {
    const QIcon icon = f.act(name)->icon();
    ASSERT_FALSE(icon.isNull()) << name;
    // Renders each icon at 24 by 24 and counts the pixels with alpha above 128; more than 10 such
    // pixels means something was drawn and the icon is not blank.
    const QImage img = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) inked += qAlpha(img.pixel(x, y)) > 128;
    EXPECT_GT(inked, 10) << name;
  }
}

TEST(EditorTextWindow, OkRecordsOnlyWhatChanged) {
  struct Case {
    const char* name;
    std::function<void(WindowFixture&)> edit;
    QStringList recorded;
    bool result;
  };
  // Each case names the fields OK should record and what SaveToComponent should return. A
  // background colour alone is recorded but returns false, and text typed and then undone records
  // nothing.
  const Case cases[] = {
      {"no change, no item", nullptr, {}, false},
      {"typed text", [](WindowFixture& f) { f.type(" more"); }, {"html", "exporthtml", "rvf"}, true},
      {"background colour only", [](WindowFixture& f) { f.w->SetEditorBgColor(0x00FFFF); }, {"editorbgcolor"}, false},
      {"typed and undone", [](WindowFixture& f) {
         f.type("x");
         f.ed()->Undo();
       }, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case; "Hello" is stored first and then loaded again, so every case
    // starts from a stored document.
    WindowFixture f;
    f.store("Hello");
    f.w->LoadFromComponent(f.c);
    EXPECT_EQ(f.w->LastLoad(), TStoredLoad::Loaded);
    EXPECT_EQ(f.plain(), "Hello");
    if (c.edit) c.edit(f);
    TAttributeList list;
    EXPECT_EQ(f.w->SaveToComponent(f.c, &list, false), c.result);
    EXPECT_EQ(names(list), c.recorded);
  }
}

TEST(EditorTextWindow, ANewBoxTypesInTheRememberedFontAndSize) {
  WindowFixture f;
  {
    IniFile ini(SettingsFileName());
    ini.WriteString("Editor", "UserFont", "Courier New");
    ini.WriteInteger("Editor", "UserFontSize", 14);
    ASSERT_TRUE(ini.UpdateFile());
  }
  f.w->LoadFromComponent(f.c);
  // A component with no stored document loads as Empty, and its first text takes the remembered
  // font and size.
  EXPECT_EQ(f.w->LastLoad(), TStoredLoad::Empty);
  f.type("abc");
  const TFontInfo* s = f.styleOf(0);
  EXPECT_EQ(s->Size, 14);
  // The font name is only checked when that font is installed and listed in the font box.
  if (f.w->lsFonts->findText("Courier New") >= 0) {
    EXPECT_EQ(s->FontName, "Courier New");
  }
  // OK keeps the choice for the next box.
  f.w->show();
  f.w->btnOK->click();
  EXPECT_EQ(f.w->result(), QDialog::Accepted);
  // Clicking OK writes the size in use back to the settings file for the next new box.
  EXPECT_EQ(IniFile(SettingsFileName()).ReadInteger("Editor", "UserFontSize", 0), 14);
}

TEST(EditorTextWindow, TheFontBoxShowsTheCaretFontAlsoWhenItIsNotInstalled) {
  WindowFixture f;
  f.w->LoadFromComponent(f.c);
  f.type("abc");
  const QStringList installed = QFontDatabase::families();
  ASSERT_FALSE(installed.isEmpty());
  const struct {
    QString face;
    bool listed;
  } cases[] = {{installed.front(), true}, {QStringLiteral("No Such Face 1234"), false}};
  for (const auto& c : cases) {
    const int undoSteps = f.ed()->RVData()->UndoList->Count();
    // Changes the caret item's style table entry directly, so no editing command and no undo step
    // is involved; the handler call then refreshes the font box.
    f.w->rvs->TextStyles().Items(f.ed()->RVData()->GetItemStyle(0))->FontName = c.face;
    f.w->rvEditorCurTextStyleChanged();
    EXPECT_EQ(f.w->lsFonts->currentText(), c.face);
    EXPECT_EQ(f.w->lsFonts->currentIndex() >= 0, c.listed) << c.face.toStdString();
    EXPECT_EQ(f.w->lsFonts->toolTip().contains("shown with"), !c.listed) << f.w->lsFonts->toolTip().toStdString();
    // Showing the caret's font converts nothing.
    EXPECT_EQ(f.ed()->RVData()->UndoList->Count(), undoSteps);
  }
}

TEST(EditorTextWindow, CutAndCopyEnablePasteAtOnce) {
  for (const char* command : {"actCopy", "actCut"}) {
    SCOPED_TRACE(command);
    WindowFixture f;
    // An empty clipboard makes Paste start disabled, so the test shows that Cut or Copy alone is
    // what enables it.
    QGuiApplication::clipboard()->clear();
    f.w->LoadFromComponent(f.c);
    f.w->show();
    f.type("Hello");
    f.ed()->SelectAll();
    // Called directly so that the commands' enabled states follow the new selection.
    f.w->rvEditorSelect();
    ASSERT_TRUE(f.act(command)->isEnabled());
    ASSERT_FALSE(f.act("actPaste")->isEnabled());
    f.act(command)->trigger();
    EXPECT_TRUE(f.act("actPaste")->isEnabled());
    EXPECT_TRUE(f.act("actPasteUnicode")->isEnabled());
    EXPECT_EQ(f.plain(), QString(command) == "actCut" ? "" : "Hello");
    // Puts the caret after the last character of item 0 before pasting, so the pasted text is
    // appended. Cut then paste gives "Hello" back; copy then paste gives "HelloHello".
    f.ed()->SetSelectionBounds(0, f.ed()->GetOffsAfterItem(0), 0, f.ed()->GetOffsAfterItem(0));
    f.act("actPaste")->trigger();
    EXPECT_EQ(f.plain(), QString(command) == "actCut" ? "Hello" : "HelloHello");
    f.w->reject();
  }
}

TEST(EditorTextWindow, LinksReadFromHtmlKeepTheirAddressOnly) {
  WindowFixture f;
  f.w->LoadFromComponent(f.c);
  TRvHtmlImporter importer;
  importer.Encoding = rvhtmleUTF8;
  // Only the link address is kept in the tag, with its space written as &20 ("a b" becomes
  // "a&20b"); the target and title from the HTML are dropped.
  importer.Options = rvhtmloBasePathLinks;
  importer.LoadHtml(*f.ed()->RVData(),
                    "<p>see <a href=\"http://example.com/a b\" target=\"_blank\" title=\"T\">this</a> or "
                    "<a href=\"mailto:me@example.com\">mail</a></p>");
  QStringList tags;
  const TCustomRVData* d = f.ed()->RVData();
  for (int i = 0; i < d->ItemCount(); ++i)
    if (!d->GetItemTag(i).Str.isEmpty()) tags << ItemBytesToText(d->GetItemTag(i).Str);
  EXPECT_EQ(tags, QStringList({"url=http://example.com/a&20b", "url=mailto:me@example.com"}));
}

// A box kept only as HTML shows its style colours judged on the ground its
// words stand on, as the page import judges them: the box's colour, else the
// page's. Light words on a dark page stay light; dark words on a white box,
// and every colour where neither has one, are judged on white as before.
TEST(EditorTextWindow, StyleColoursOfAnHtmlBoxAreJudgedOnTheGroundTheyStandOn) {
  const TColor white = HtmlToColor("#FFFFFF"), yellow = HtmlToColor("#FFFF00"), grey = HtmlToColor("#333333");
  // In each case a colour of clNone means the colour shown may be anything except the one written
  // in the HTML.
  const struct {
    const char* what;
    const char* page;  // the page's "backgroundcolor"
    const char* box;   // the box's "bgcolor"
    TColor whiteShown, yellowShown, greyShown;  // clNone: anything but the colour written
  } cases[] = {
      {"a dark page", "#000000", "", white, yellow, clNone},
      {"a dark box on a white page", "#FFFFFF", "#101040", white, yellow, clNone},
      {"a white box on a dark page", "#000000", "#FFFFFF", clNone, clNone, grey},
      {"no colour known", "", "", clNone, clNone, grey},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    WindowFixture f;
    // Destroys the single window instance, so each case opens a new one that reads its own page
    // and box colours.
    TfrmEditorText::DestroyInstance();
    f.site.GetPageAt(0)->SetBodyAttr("backgroundcolor", tc.page);
    f.c->SetAttr("bgcolor", tc.box);
    f.c->SetHtmlCode("<div style=\"color:#FFFFFF\">White words</div><p><span style=\"color:#FFFF00\">Yellow "
                     "words</span></p><p style=\"color:#333333\">Grey words</p>");
    QHash<QString, TColor> shown;
    // The handler runs inside the opened window: it records the colour of each text item by its
    // trimmed text and cancels, so nothing is written.
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      EXPECT_EQ(w->LastLoad(), TStoredLoad::FromHtml);
      const TCustomRVData* d = w->rvEditor->RVData();
      for (int i = 0; i < d->ItemCount(); ++i) {
        const int style = d->GetItemStyle(i);
        if (style >= 0) shown.insert(w->rvEditor->GetItemText(i).trimmed(), w->rvs->TextStyles().Items(style)->Color);
      }
      w->btnCancel->click();
    });
    WItemComponent item(f.c->GetId());
    RunTextBoxEditor(nullptr, f.site.GetPageAt(0), f.c, &item);
    ASSERT_TRUE(shown.contains("White words") && shown.contains("Yellow words") && shown.contains("Grey words"))
        << QStringList(shown.keys()).join('|').toStdString();
    // Compares the colour shown with the expected one, or, where clNone is expected, only checks
    // that the written colour was not kept.
    const auto check = [&](const char* words, TColor expected, TColor written) {
      SCOPED_TRACE(words);
      if (expected == clNone)
        EXPECT_NE(shown.value(words), written);
      else
        EXPECT_EQ(shown.value(words), expected);
    };
    check("White words", tc.whiteShown, white);
    check("Yellow words", tc.yellowShown, yellow);
    check("Grey words", tc.greyShown, grey);
  }
}

// Older and hand-made site files keep some text boxes only as HTML: the
// window opens them with that text, OK on what it shows changes nothing,
// and an edit writes the document it showed.
TEST(EditorTextWindow, ABoxKeptOnlyAsHtmlOpensWithItsTextAndIsKeptUntilEdited) {
  const QString pictures = test::makeTempDir("htmlpictures");
  QImage leaf(24, 16, QImage::Format_RGB32);
  leaf.fill(Qt::darkGreen);
  ASSERT_TRUE(leaf.save(pictures + "leaf.png"));
  struct Case {
    const char* name;
    QString html;
    QString text;     // what the window shows
    bool link;        // a link to http://example.org/a b
    bool bold;        // "to" in bold
    bool picture;     // leaf.png, read from its file
  };
  const QString designView =
      "<FONT style=\"font-size:13px\" color=\"#000000\" face=\"Arial\">\r\n<div>Welcome <B>to</B> <a "
      "href=\"http://example.org/a b\" title=\"T\">Tavolin</a></div>\r\n<div><IMG border=0 src=\"file:///" +
      pictures + "leaf.png\"></div>\r\n</FONT>\r\n";
  const Case cases[] = {
      {"design-view HTML", designView, "Welcome to Tavolin", true, true, true},
      {"hand-made text", "<font style=\"font-size:20px\">About us</font>", "About us", false, false, false},
      {"bare text", "About us", "About us", false, false, false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    WindowFixture f;
    TfrmEditorText::DestroyInstance();
    f.c->SetHtmlCode(tc.html);
    // A marker in the export code; it shows whether the stored fields are touched when nothing is
    // edited.
    f.c->SetExportHtml("<div class=\"tvld\">kept</div>");
    // Opens the editor through RunTextBoxEditor with a handler that runs the given checks or edits
    // and then clicks OK; it returns what RunTextBoxEditor returned.
    const auto run = [&](const std::function<void(TfrmEditorText*)>& inside, WItemComponent& item) {
      bool opened = false;
      test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
        opened = true;
        inside(w);
        w->btnOK->click();
      });
      const bool ok = RunTextBoxEditor(nullptr, f.site.GetPageAt(0), f.c, &item);
      EXPECT_TRUE(opened);
      return ok;
    };

    // Opened and confirmed untouched: the text is shown, nothing is written.
    WItemComponent untouched(f.c->GetId());
    ASSERT_TRUE(run(
        [&](TfrmEditorText* w) {
          EXPECT_EQ(w->LastLoad(), TStoredLoad::FromHtml);
          const TCustomRVData* d = w->rvEditor->RVData();
          QString shown;
          bool link = false, bold = false, picture = false;
          for (int i = 0; i < d->ItemCount(); ++i) {
            const int style = d->GetItemStyle(i);
            if (style >= 0) {
              shown += w->rvEditor->GetItemText(i);
              const TFontInfo* font = w->rvs->TextStyles().Items(style);
              if (w->rvEditor->GetItemText(i) == "to") bold = font->Style & fsBold;
              // Only a jump style with a tag counts as a link, and its address is decoded from the
              // tag to be compared.
              if (font->Jump && !d->GetItemTag(i).Str.isEmpty()) {
                QString url, target, title, linkStyle;
                DecodeLinkProps(ItemBytesToText(d->GetItemTag(i).Str), url, target, title, linkStyle);
                link = url == "http://example.org/a b";
              }
            } else if (style == rvsPicture) {
              const auto* g = static_cast<const TRVGraphicItemInfo*>(d->GetItem(i));
              // The picture must come from the file on disk, with the 24 by 16 size it was saved
              // with.
              picture = ItemBytesToText(d->GetItemTextRaw(i)) == pictures + "leaf.png" &&
                        g->GetImageWidth() == 24 && g->GetImageHeight() == 16;
            }
          }
          EXPECT_EQ(shown.simplified(), tc.text);
          EXPECT_EQ(link, tc.link);
          EXPECT_EQ(bold, tc.bold);
          EXPECT_EQ(picture, tc.picture);
          EXPECT_TRUE(f.boxes->boxes.empty());
        },
        untouched));
    EXPECT_FALSE(untouched.LinksChanged);
    // OK on an untouched box may only record the editor background colour, and must leave the HTML
    // in place and the document field empty.
    for (const auto& change : untouched.Items) EXPECT_EQ(change.Name, "editorbgcolor");
    EXPECT_EQ(f.c->GetHtmlCode(), tc.html);
    EXPECT_TRUE(f.c->GetRvf().isEmpty());

    // Edited: the document it showed is written, with the edit.
    WItemComponent edited(f.c->GetId());
    ASSERT_TRUE(run(
        [&](TfrmEditorText* w) {
          TRichTextEdit* ed = w->rvEditor;
          const int first = 0;
          // Puts the caret before the first character of the first item, so "X" is typed at the
          // start of the text.
          ed->SetSelectionBounds(first, ed->GetOffsBeforeItem(first), first, ed->GetOffsBeforeItem(first));
          ed->setFocus();
          QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "X");
          QApplication::sendEvent(ed, &press);
        },
        edited));
    QStringList changed;
    for (const auto& change : edited.Items) changed << change.Name;
    EXPECT_TRUE(changed.contains("rvf") && changed.contains("html") && changed.contains("exporthtml"))
        << changed.join(",").toStdString();
    for (const auto& change : edited.Items) {
      if (change.Name != "html") continue;
      QString html = change.NewValue;
      EXPECT_TRUE(html.contains("X")) << html.toStdString();
      // The last word of the shown text ("Tavolin", or "us") must still be in the HTML written
      // after the edit.
      EXPECT_TRUE(html.contains(tc.text.section(' ', -1))) << html.toStdString();
      // Links read from HTML keep their address (as every link the window reads).
      EXPECT_EQ(html.contains("<a href=\"http://example.org/a b\""), tc.link) << html.toStdString();
      EXPECT_EQ(html.contains("src=\"file:///" + pictures + "leaf.png\""), tc.picture) << html.toStdString();
    }
    TfrmEditorText::DestroyInstance();
  }
}

TEST(EditorTextWindow, ABrokenDocumentIsReportedAndKeptUnlessEdited) {
  WindowFixture f;
  f.store("Hello world");
  QByteArray rvf;
  ASSERT_TRUE(Base64LinesToRvf(f.c->GetRvf(), rvf));
  // Keeps the first two thirds of the decoded document (200 of 300 bytes, for example) and encodes
  // it again, so the stored document is cut short.
  const QString broken = RvfToBase64Lines(rvf.left(rvf.size() * 2 / 3));
  f.c->SetRvf(broken);
  const QString html = f.c->GetHtmlCode();
  f.w->LoadFromComponent(f.c);
  EXPECT_EQ(f.w->LastLoad(), TStoredLoad::Failed);
  // The failed load shows exactly one message, which says the document could not be read.
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_TRUE(f.boxes->boxes[0].text.contains("could not be read"));
  TAttributeList list;
  f.w->SaveToComponent(f.c, &list, false);
  // Without an edit, saving records nothing, so the broken document and its HTML stay as stored.
  EXPECT_TRUE(list.isEmpty()) << names(list).join(",").toStdString();
  // Edited and confirmed: the document is written.
  f.type("!");
  f.w->SaveToComponent(f.c, &list, true);
  EXPECT_TRUE(names(list).contains("rvf"));
  EXPECT_NE(f.c->GetRvf(), broken);
  EXPECT_NE(f.c->GetHtmlCode(), html);
}

TEST(EditorTextWindow, EachAlignmentButtonSetsItsAlignmentAndFollowsTheCaret) {
  WindowFixture f;
  f.w->LoadFromComponent(f.c);
  f.w->show();
  f.type("first");
  {
    // Return with the text "\r" ends the first paragraph, so the two paragraphs hold one item
    // each.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(f.ed(), &enter);
  }
  f.type("second");
  const TCustomRVData* d = f.ed()->RVData();
  ASSERT_EQ(d->ItemCount(), 2);
  const struct {
    const char* action;
    TRVAlignment alignment;
  } cases[] = {{"actMiddleAlign", rvaCenter},
               {"actRightAlign", rvaRight},
               {"actJustify", rvaJustify},
               {"actLeftAlign", rvaLeft}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.action);
    // The caret goes inside the first paragraph before each alignment command.
    f.ed()->SetSelectionBounds(0, 1, 0, 1);
    f.act(k.action)->trigger();
    EXPECT_EQ(f.w->rvs->ParaStyles().Items(d->GetItemPara(0))->Alignment, k.alignment);
    // The second paragraph keeps its own (left); its button shows while the caret is there.
    f.ed()->SetSelectionBounds(1, 1, 1, 1);
    f.w->rvEditorCurParaStyleChanged();
    EXPECT_TRUE(f.act("actLeftAlign")->isChecked());
    f.ed()->SetSelectionBounds(0, 1, 0, 1);
    f.w->rvEditorCurParaStyleChanged();
    EXPECT_TRUE(f.act(k.action)->isChecked());
  }
  f.w->reject();
}

TEST(EditorTextWindow, FormattingCommandsFollowAndSetTheCaretStyle) {
  WindowFixture f;
  f.w->LoadFromComponent(f.c);
  f.w->show();
  f.type("Hello world");
  // Offsets 1 to 6 cover "Hello"; bolding it splits the text, so " world" becomes item 1.
  f.ed()->SetSelectionBounds(0, 1, 0, 6);  // "Hello"
  f.act("actBold")->trigger();
  // Picked from the size box's list.
  const int fourteen = f.w->lsSize->findText("14");
  f.w->lsSize->setCurrentIndex(fourteen);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand as a pick from the
  // list would.
  emit f.w->lsSize->activated(fourteen);
  const TCustomRVData* d = f.ed()->RVData();
  ASSERT_GE(d->ItemCount(), 2);
  EXPECT_TRUE(f.styleOf(0)->Style & fsBold);
  EXPECT_EQ(f.styleOf(0)->Size, 14);
  EXPECT_FALSE(f.styleOf(1)->Style & fsBold);
  // The tools show the caret's style.
  f.ed()->SetSelectionBounds(1, 3, 1, 3);
  f.w->rvEditorCurTextStyleChanged();
  EXPECT_FALSE(f.act("actBold")->isChecked());
  // The caret in item 1 shows its plain style: not bold, with the default size of 10.
  EXPECT_EQ(f.w->lsSize->currentText(), "10");
  f.ed()->SetSelectionBounds(0, 2, 0, 2);
  f.w->rvEditorCurTextStyleChanged();
  EXPECT_TRUE(f.act("actBold")->isChecked());
  EXPECT_EQ(f.w->lsSize->currentText(), "14");
  // Undo takes the size back, then the bold.
  EXPECT_TRUE(f.act("actUndo")->isEnabled());
  f.act("actUndo")->trigger();
  EXPECT_EQ(f.styleOf(0)->Size, 10);
  f.act("actUndo")->trigger();
  EXPECT_FALSE(f.styleOf(0)->Style & fsBold);

  // Centre and indent the paragraph.
  f.act("actMiddleAlign")->trigger();
  const TParaInfo* p = f.w->rvs->ParaStyles().Items(d->GetItemPara(0));
  EXPECT_EQ(p->Alignment, rvaCenter);
  for (int i = 0; i < 6; ++i) f.act("actIndent")->trigger();
  EXPECT_EQ(f.w->rvs->ParaStyles().Items(d->GetItemPara(0))->LeftIndent, 200);
  f.w->reject();
}

TEST(EditorTextWindow, LinksGetTheirTagStyleAndComeOffAgain) {
  WindowFixture f;
  auto about = f.site.NewPage();
  about->SetName("about");
  f.site.AddPage(std::move(about));
  // Sets the global current site to the fixture's site, which now has an "about" page; it is set
  // back to null at the end because it is global.
  CurrentSite = &f.site;
  f.w->LoadFromComponent(f.c);
  f.w->show();
  f.type("see about us");
  // A caret inside a word without a selection links the whole item.
  f.ed()->SetSelectionBounds(0, 3, 0, 3);
  f.w->rvEditorSelect();
  EXPECT_FALSE(f.act("actHyperLink")->isEnabled());
  // Offsets 5 to 10 cover "about" in "see about us".
  f.ed()->SetSelectionBounds(0, 5, 0, 10);  // "about"
  f.w->rvEditorSelect();
  ASSERT_TRUE(f.act("actHyperLink")->isEnabled());
  test::answerNextDialog<TfrmBrowseLink>([](TfrmBrowseLink* d) {
    d->SetLinkUrl("http://example.org/a b");
    d->SetLinkTitle("Say \"hi\"");
    d->accept();
  });
  f.act("actHyperLink")->trigger();
  const TCustomRVData* d = f.ed()->RVData();
  int linkItem = -1;
  for (int i = 0; i < d->ItemCount(); ++i)
    if (!d->GetItemTag(i).Str.isEmpty()) linkItem = i;
  ASSERT_GE(linkItem, 0);
  EXPECT_EQ(QString::fromUtf8(d->GetItemTextRaw(linkItem)), "about");
  EXPECT_TRUE(f.styleOf(linkItem)->Jump);
  QString url, target, title, style;
  DecodeLinkProps(ItemBytesToText(d->GetItemTag(linkItem).Str), url, target, title, style);
  EXPECT_EQ(url, "http://example.org/a b");
  EXPECT_EQ(title, "Say \"hi\"");
  EXPECT_TRUE(f.act("actRemoveHyperlink")->isEnabled());
  // One undo takes the whole link away.
  f.ed()->Undo();
  for (int i = 0; i < d->ItemCount(); ++i) EXPECT_TRUE(d->GetItemTag(i).Str.isEmpty());
  f.ed()->Redo();
  f.w->SaveToComponent(f.c, nullptr, true);
  // The title's quote is escaped as &quot; in the exported link.
  EXPECT_TRUE(f.c->GetExportHtml().contains("href=\"http://example.org/a b\" title=\"Say &quot;hi&quot;\""))
      << f.c->GetExportHtml().toStdString();
  // Remove Hyperlink on the caret restores the text's own style.
  int again = -1;
  for (int i = 0; i < d->ItemCount(); ++i)
    if (!d->GetItemTag(i).Str.isEmpty()) again = i;
  ASSERT_GE(again, 0);
  // A caret inside the link, with no selection, is enough for Remove Hyperlink.
  f.ed()->SetSelectionBounds(again, 2, again, 2);
  f.w->actRemoveHyperlinkExecute();
  for (int i = 0; i < d->ItemCount(); ++i) {
    EXPECT_TRUE(d->GetItemTag(i).Str.isEmpty());
    EXPECT_FALSE(f.styleOf(i)->Jump);
  }
  CurrentSite = nullptr;
  f.w->reject();
}

TEST(EditorTextWindow, ListsSymbolsAndPictures) {
  WindowFixture f;
  f.w->LoadFromComponent(f.c);
  f.w->show();
  f.type("one");
  // Triggering the list command puts a list marker item before the text; triggering it again takes
  // the marker away.
  f.act("actBulletList")->trigger();
  const TCustomRVData* d = f.ed()->RVData();
  EXPECT_EQ(d->GetItemStyle(0), rvsListMarker);
  f.w->rvEditorSelect();
  EXPECT_TRUE(f.act("actBulletList")->isChecked());
  f.act("actBulletList")->trigger();
  EXPECT_NE(d->GetItemStyle(0), rvsListMarker);
  f.act("actNumberList")->trigger();
  EXPECT_EQ(d->GetItemStyle(0), rvsListMarker);

  // A symbol in its own font, then typing goes on in the text's style.
  test::answerNextDialog<TfrmInsertSymbol>([](TfrmInsertSymbol* s) { s->accept(); });
  // After the symbol, the current text style must be the one it was before, so that typing goes on
  // in the text's own style.
  const int before = f.ed()->GetActualCurTextStyleNo();
  f.act("actInsertSymbol")->trigger();
  EXPECT_EQ(f.ed()->GetActualCurTextStyleNo(), before);
  bool symbol = false;
  for (int i = 0; i < d->ItemCount(); ++i)
    if (d->GetItemStyle(i) >= 0 && (f.w->rvs->TextStyles().Items(d->GetItemStyle(i))->Protection & rvprDoNotAutoSwitch))
      symbol = true;
  EXPECT_TRUE(symbol);

  // Pictures go in (table mode) and an unreadable file says why.
  const QString dir = test::makeTempDir("pic");
  QImage img(9, 6, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(dir + "blue.png"));
  // Creates an empty file, which cannot be read as a picture.
  QFile(dir + "bad.png").open(QIODevice::WriteOnly);
  f.w->SetTableMode(true);
  QString next = dir + "bad.png";
  // The chooser returns whatever next holds at the time it is called, so changing next picks the
  // file for the following command.
  f.w->ChoosePictureFile = [&](const QString&, const QString&) { return next; };
  const int count = d->ItemCount();
  f.act("actInsertPicture")->trigger();
  // A failed read inserts nothing and shows a message that names the file.
  EXPECT_EQ(d->ItemCount(), count);
  ASSERT_FALSE(f.boxes->boxes.isEmpty());
  EXPECT_EQ(f.boxes->boxes.last().text, "Cannot read picture from file " + dir + "bad.png");
  next = dir + "blue.png";
  f.act("actInsertPicture")->trigger();
  int pic = -1;
  for (int i = 0; i < d->ItemCount(); ++i)
    if (d->GetItemStyle(i) == rvsPicture) pic = i;
  ASSERT_GE(pic, 0);
  EXPECT_EQ(ItemBytesToText(d->GetItemTextRaw(pic)), dir + "blue.png");
  // The folder of the last picture read is remembered in ImagePath.
  EXPECT_EQ(ImagePath, QFileInfo(dir + "blue.png").absolutePath());
  // A double-click replaces it, from a folder whose name the 8-bit code
  // page cannot hold; one undo brings the old picture back.
  QDir(dir).mkdir(QString::fromUtf8("\u65e5\u672c"));
  const QString wide = dir + QString::fromUtf8("\u65e5\u672c/red.png");
  QImage red(13, 5, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(wide));
  next = wide;
  // Selects the whole picture item from offset 0 to 1, as a double-click does, before the
  // double-click handler is called with the picture style.
  f.ed()->SetSelectionBounds(pic, 0, pic, 1);  // as a double-click selects it
  f.w->rvEditorRVDblClick(rvsPicture);
  EXPECT_EQ(ItemBytesToText(d->GetItemTextRaw(pic)), wide);
  EXPECT_EQ(static_cast<const TRVGraphicItemInfo*>(d->GetItem(pic))->GetImageWidth(), 13);
  f.ed()->Undo();
  EXPECT_EQ(ItemBytesToText(d->GetItemTextRaw(pic)), dir + "blue.png");
  f.ed()->Redo();
  // Saving records the picture count, the full source path and the bare file name used in the
  // export.
  f.w->SaveToComponent(f.c, nullptr, true);
  EXPECT_EQ(f.c->GetAttr("imgcount"), "1");
  EXPECT_EQ(f.c->GetAttr("imgsource0"), wide);
  EXPECT_EQ(f.c->GetAttr("imgsrc0"), "red.png");
  f.w->reject();
}

// The caret moved by the keyboard alone (no selection involved): the list
// buttons show the paragraph it reaches, so a click on them does what they
// show, and Remove Hyperlink is on exactly on a link.
TEST(EditorTextWindow, ListAndLinkButtonsFollowTheCaretMovedByKeys) {
  WindowFixture f;
  f.w->LoadFromComponent(f.c);
  f.w->show();
  // Sends a key with no text, so only its movement is carried out.
  const auto key = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(f.ed(), &press);
  };
  f.type("one");
  key(Qt::Key_Return);
  f.type("two");
  f.act("actBulletList")->trigger();  // on "two"
  const TCustomRVData* d = f.ed()->RVData();
  // A paragraph counts as listed when the item just before its text is a list marker; the search
  // starts at 1 because a marker can only come before it.
  const auto listed = [&](const QByteArray& text) {
    for (int i = 1; i < d->ItemCount(); ++i)
      if (d->GetItemTextRaw(i) == text) return d->GetItemStyle(i - 1) == rvsListMarker;
    return false;
  };
  ASSERT_TRUE(listed("two"));
  EXPECT_TRUE(f.act("actBulletList")->isChecked());
  // Only keys move the caret here, and the list buttons must follow the paragraph it reaches.
  key(Qt::Key_Up);
  EXPECT_FALSE(f.act("actBulletList")->isChecked());
  f.act("actNumberList")->trigger();  // on "one": numbered
  EXPECT_TRUE(f.act("actNumberList")->isChecked());
  key(Qt::Key_Down);
  EXPECT_TRUE(f.act("actBulletList")->isChecked());
  EXPECT_FALSE(f.act("actNumberList")->isChecked());
  key(Qt::Key_Up);
  EXPECT_TRUE(f.act("actNumberList")->isChecked());
  EXPECT_TRUE(listed("two"));

  // A link on "two"; the caret walks onto it and off it by keys.
  key(Qt::Key_Down);
  key(Qt::Key_End);
  const QString tag = EncodeLinkProps("http://example.org/", QString(), QString(), QString());
  // Selects offsets 1 to 4 of the last item, "two", and sets the link tag on that selection
  // directly, without the link dialog.
  f.ed()->SetSelectionBounds(d->ItemCount() - 1, 1, d->ItemCount() - 1, 4);
  f.w->SetSelectionLinkTag(&tag);
  key(Qt::Key_Up);
  EXPECT_FALSE(f.act("actRemoveHyperlink")->isEnabled());
  key(Qt::Key_Down);
  EXPECT_TRUE(f.act("actRemoveHyperlink")->isEnabled());
  f.w->reject();
}

TEST(EditorTextWindow, ClosingAfterAChangeAsksAndEscCancelsWithoutAsking) {
  WindowFixture f;
  f.w->LoadFromComponent(f.c);
  f.w->show();
  f.type("changed");
  // The recording service answers the next message box with IDCANCEL, so close() is refused and
  // the window stays visible.
  f.boxes->answers = {IDCANCEL};
  f.w->close();
  EXPECT_TRUE(f.w->isVisible());
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_EQ(f.boxes->boxes[0].text, "Save changes to this text object? ");
  // IDYES saves and closes, and the dialog ends as Accepted.
  f.boxes->answers = {IDYES};
  f.w->close();
  EXPECT_FALSE(f.w->isVisible());
  EXPECT_EQ(f.w->result(), QDialog::Accepted);

  f.w->show();
  f.type("more");
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(f.w.get(), &esc);
  EXPECT_FALSE(f.w->isVisible());
  EXPECT_EQ(f.w->result(), QDialog::Rejected);
  // Esc rejects without asking: the count stays at the two boxes shown by the two close() calls.
  EXPECT_EQ(f.boxes->boxes.size(), 2);
}

// ---- the font and size boxes, typed into with real keys ---------------------------------

namespace {

// Keys go where the keyboard focus is, as a person's typing does.
void typeAtFocus(const QString& text) {
  // The focus widget is read again for every character, because a key can move the focus.
  for (const QChar ch : text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, ch.toLatin1());
  }
}

void keyAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, key, modifiers);
}

// The window on screen with "Hello world" and "Hello" selected.
struct TypingFixture : WindowFixture {
  // The window must be active for real key clicks to reach the focused widget, so the fixture
  // waits for that before typing.
  TypingFixture() {
    w->LoadFromComponent(c);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    type("Hello world");
    // Selects "Hello" and refreshes the tools, so the font and size boxes show its style.
    ed()->SetSelectionBounds(0, 1, 0, 6);
    w->rvEditorCurTextStyleChanged();
  }
  // Clicks into a box and selects what it shows, as a user starting to type does.
  void enter(QComboBox* box) {
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), box);
    // Ctrl+A selects the box's text, so what is typed next replaces it.
    keyAtFocus(Qt::Key_A, Qt::ControlModifier);
  }
};

}  // namespace

TEST(EditorTextWindow, TypingAFontNameStaysInTheBoxUntilEnter) {
  // The test needs a real installed font family to apply; without it the test is skipped.
  if (!QFontDatabase::families().contains("Liberation Serif"))
    GTEST_SKIP() << "the Liberation fonts (fonts-liberation2) are not installed";
  TypingFixture f;
  const int undoSteps = f.ed()->RVData()->UndoList->Count();
  f.enter(f.w->lsFonts);
  typeAtFocus("Liberation Serif");
  // Nothing changed while typing: the keys stayed in the box.
  EXPECT_EQ(QApplication::focusWidget(), f.w->lsFonts);
  EXPECT_EQ(f.plain(), "Hello world");
  EXPECT_EQ(f.ed()->RVData()->UndoList->Count(), undoSteps);
  keyAtFocus(Qt::Key_Return);
  // Enter changed the selection's font, kept every letter and handed the
  // keyboard back to the text; it did not close the window.
  EXPECT_EQ(f.plain(), "Hello world");
  EXPECT_EQ(f.styleOf(0)->FontName, "Liberation Serif");
  EXPECT_NE(f.styleOf(1)->FontName, "Liberation Serif");
  // Enter makes exactly one undo step, hands the focus back to the editor and remembers the font
  // as the user's font.
  EXPECT_EQ(f.ed()->RVData()->UndoList->Count(), undoSteps + 1);
  EXPECT_EQ(QApplication::focusWidget(), f.ed());
  EXPECT_TRUE(f.w->isVisible());
  EXPECT_EQ(f.w->UserFont, "Liberation Serif");
  EXPECT_TRUE(f.boxes->boxes.isEmpty());
}

TEST(EditorTextWindow, AFontNameNotInstalledOrDroppedWithEscChangesNothing) {
  TypingFixture f;
  const QString shown = f.w->lsFonts->currentText();
  const int undoSteps = f.ed()->RVData()->UndoList->Count();
  f.enter(f.w->lsFonts);
  typeAtFocus("Nosuchface");
  // A name that is not installed is not applied, and the focus stays in the box so the name can be
  // corrected.
  keyAtFocus(Qt::Key_Return);
  // Not installed: nothing converted, the typing stays to be mended.
  EXPECT_EQ(f.ed()->RVData()->UndoList->Count(), undoSteps);
  EXPECT_EQ(QApplication::focusWidget(), f.w->lsFonts);
  EXPECT_EQ(f.w->lsFonts->currentText(), "Nosuchface");
  // Esc drops the typing and keeps the window open.
  keyAtFocus(Qt::Key_Escape);
  EXPECT_TRUE(f.w->isVisible());
  EXPECT_EQ(f.w->lsFonts->currentText(), shown);
  EXPECT_EQ(f.plain(), "Hello world");
  EXPECT_EQ(f.ed()->RVData()->UndoList->Count(), undoSteps);
  f.w->reject();
}

TEST(EditorTextWindow, TheSizeBoxTakesAndShowsAnySize) {
  TypingFixture f;
  f.enter(f.w->lsSize);
  typeAtFocus("15");
  EXPECT_EQ(QApplication::focusWidget(), f.w->lsSize);
  EXPECT_EQ(f.plain(), "Hello world");
  // The keypad Enter applies the size just as Return does; only the selected "Hello" becomes 15.
  keyAtFocus(Qt::Key_Enter);
  EXPECT_EQ(f.plain(), "Hello world");
  EXPECT_EQ(f.styleOf(0)->Size, 15);
  EXPECT_EQ(f.styleOf(1)->Size, 10);
  EXPECT_EQ(QApplication::focusWidget(), f.ed());
  // The box follows the caret, sizes in its list or not.
  const struct {
    int item;
    QString shown;
  } caret[] = {{1, "10"}, {0, "15"}, {1, "10"}};
  for (const auto& c : caret) {
    f.ed()->SetSelectionBounds(c.item, 2, c.item, 2);
    f.w->rvEditorCurTextStyleChanged();
    EXPECT_EQ(f.w->lsSize->currentText(), c.shown) << c.item;
  }
  // A pick from the list applies at once.
  f.ed()->SetSelectionBounds(1, 2, 1, 4);
  const int at = f.w->lsSize->findText("36");
  ASSERT_GE(at, 0);
  f.w->lsSize->setCurrentIndex(at);
  // Emitted by hand, since setCurrentIndex alone does not emit activated.
  emit f.w->lsSize->activated(at);
  bool big = false;
  for (int i = 0; i < f.ed()->RVData()->ItemCount(); ++i) big = big || f.styleOf(i)->Size == 36;
  EXPECT_TRUE(big);
  EXPECT_EQ(f.plain(), "Hello world");
  // Letters cannot be typed into it.
  f.enter(f.w->lsSize);
  // Letters are refused, so the box still shows the 36 picked before.
  typeAtFocus("ab");
  EXPECT_EQ(f.w->lsSize->currentText(), "36");
  f.w->reject();
}
