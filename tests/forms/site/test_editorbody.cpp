/*
 * Drives the page properties dialog, TfrmEditorBody, against the body attributes of real site
 * pages without showing it. Each test fills a page through SetBodyAttr and loads it with
 * LoadFromPage. It then sets controls directly and either reads the records SaveToPage produces or
 * runs the OK path through CommitPageProperties, RunPagePropertiesDialog or ApplyToAllPages and
 * inspects each page's undo list. The fixture makes its site the global CurrentSite and clears
 * SoundPath around every test. The dialog's callback members stand in for the colour, file and
 * text pickers, so no modal window opens.
 */
#include "forms/site/wEditorBody.h"

#include "common/NonRegularFiles.h"
#include "common/TestEnv.h"
#include "model/ViewOperations.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <map>
#include <utility>
#include <vector>

namespace tavolin {
namespace {

// Converts to std::string so gtest prints readable text on failure.
std::string str(const QString& s) { return s.toStdString(); }

// name=old>new, one line per record, for readable comparisons.
// Page passwords are recorded as salted hashes: a hash shows as "#" and the
// password it verifies when that is one of the test's passwords.
QString shownValue(const QString& name, const QString& value) {
  // Only protectpassword values that are hashes are rewritten; every other attribute, and a
  // password still in plain text, comes back unchanged.
  if (name != QLatin1String("protectpassword") || !IsHashedPagePassword(value)) return value;
  // Tries each test password in turn, so a hash of "secret" shows as "#secret" and a changed
  // password reads "#secret>#Secret" in describe.
  for (const char* p : {"secret", "Secret"})
    if (PagePasswordMatches(value, QString::fromLatin1(p))) return QLatin1Char('#') + QString::fromLatin1(p);
  // A hash that verifies neither test password still prints, as "#?", so the comparison fails
  // readably.
  return QStringLiteral("#?");
}

// Keeps the list's order, so a test checks both the values and their order; a missing old value
// gives a line such as "generator=>0".
std::vector<std::string> describe(const TAttributeList& list) {
  std::vector<std::string> out;
  for (const TAttributeItem& a : list)
    out.push_back(str(a.Name + u'=' + shownValue(a.Name, a.OldValue) + u'>' + shownValue(a.Name, a.NewValue)));
  return out;
}

using Attrs = std::vector<std::pair<const char*, const char*>>;

// Every attribute the dialog knows, with values each control can show.
const Attrs kFullPage = {
    {"title", "Home"},
    {"author", "Ann"},
    {"keywords", "one\r\ntwo"},
    {"description", "About us"},
    {"generator", "1"},
    {"bgimage", "/pics/bg.png"},
    {"bgpreview", "/pics/bg.png"},
    {"bgfixed", "fixed"},
    {"repeat", "3"},
    {"halign", "2"},
    {"valign", "1"},
    {"bgsound", "/snd/tune.mid"},
    {"bgsoundloop", "3"},
    {"align", "1"},
    {"textcolor", "#112233"},
    {"backgroundcolor", "#FFFFF0"},
    {"hyperlinkcolor", "#0000FF"},
    {"activelinkcolor", "#FF0000"},
    {"visitlinkcolor", "#800080"},
    {"charset", "-1"},
    {"charsetcode", "windows-1250"},
    {"effectstyle0", "5"},
    {"effectduration0", "20"},
    {"effectstyle1", "0"},
    {"effectduration1", "0"},
    {"effectstyle2", "24"},
    {"effectduration2", "1000"},
    {"effectstyle3", "13"},
    {"effectduration3", "15"},
    {"imagetoolbar", "1"},
    {"headcode", "<meta name=\"x\">\r\n<script></script>"},
    {"bodycode", "onload=\"go()\""},
    {"protectpassword", "secret"},
    {"protectfailed", "http://example.org/"},
    {"enableprotect", "1"},
};

// Each test gets a fresh site with two named pages added; the tests reach pages 0 to 2.
class EditorBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.NewSite();
    for (int i = 0; i < 2; ++i) {
      auto page = site_.NewPage();
      page->SetName(site_.NewPageName());
      site_.AddPage(std::move(page));
    }
    // TearDown resets this to null, because site_ is destroyed with the fixture and the global
    // would otherwise point at it.
    CurrentSite = &site_;
    // BrowseBgSound reads and updates SoundPath, so every test starts with it empty.
    SoundPath.clear();
  }
  void TearDown() override {
    CurrentSite = nullptr;
    SoundPath.clear();
  }
  TXMLWebPage* page(int i = 0) const { return site_.GetPage(i); }
  void setAttrs(TXMLWebPage* p, const Attrs& attrs) {
    // Goes through SetBodyAttr, so a protectpassword value ends up stored as its salted hash, as
    // LoadShowsEveryAttribute checks.
    for (const auto& [name, value] : attrs) p->SetBodyAttr(QString::fromLatin1(name), QString::fromLatin1(value));
  }
  // The serialized body node, used to prove a step left the page exactly as it was.
  static QByteArray bodyXml(TXMLWebPage* p) { return p->GetBodyNode().toXml(); }
  // Records with the write flag off, so the page is not changed; tab 0 covers every tab, and a tab
  // constant covers only that tab's attributes.
  static TAttributeList save(TfrmEditorBody& dlg, TXMLWebPage* p, int tab = 0) {
    TAttributeList list;
    dlg.SaveToPage(p, &list, false, tab);
    return list;
  }

  TXMLWebSite site_;
};

// ---- loading ------------------------------------------------------------------------

TEST_F(EditorBodyTest, LoadShowsEveryAttribute) {
  setAttrs(page(), kFullPage);
  TfrmEditorBody dlg;
  dlg.LoadFromPage(page());

  EXPECT_EQ(str(dlg.EditTitle->text()), "Home");
  EXPECT_EQ(str(dlg.EditAuthor->text()), "Ann");
  // The stored CRLF shows as a single newline in the memo.
  EXPECT_EQ(str(dlg.MemoKeyword->toPlainText()), "one\ntwo");
  EXPECT_EQ(str(dlg.MemoDescription->toPlainText()), "About us");
  EXPECT_TRUE(dlg.chkGenerator->isChecked());
  // Loaded and checked, but not shown on the form.
  EXPECT_FALSE(dlg.chkGenerator->isVisibleTo(&dlg));

  EXPECT_TRUE(dlg.cbBgImage->isChecked());
  EXPECT_EQ(str(dlg.EditBgImage->text()), "/pics/bg.png");
  EXPECT_TRUE(dlg.EditBgImage->isEnabled());
  EXPECT_TRUE(dlg.cbFixed->isChecked());
  EXPECT_EQ(dlg.cbbBgRepeat->currentIndex(), 3);
  // With repeat entry 3 loaded, the alignment boxes are visible.
  EXPECT_TRUE(dlg.cbbHAlign->isVisibleTo(&dlg));
  EXPECT_EQ(dlg.cbbHAlign->currentIndex(), 2);
  EXPECT_EQ(dlg.cbbVAlign->currentIndex(), 1);
  EXPECT_TRUE(dlg.cbBgSound->isChecked());
  EXPECT_EQ(str(dlg.EditBgSound->text()), "/snd/tune.mid");
  // A loop count of 3 leaves Forever unchecked and the count box enabled; Forever is saved as -1,
  // as the default tests show.
  EXPECT_FALSE(dlg.cbRepeat->isChecked());
  EXPECT_EQ(dlg.SpinEdit_LoopCount->value(), 3);
  EXPECT_TRUE(dlg.SpinEdit_LoopCount->isEnabled());

  EXPECT_EQ(dlg.cbPageAlign->currentIndex(), 1);
  // Colours are held with red in the low byte, so "#112233" becomes 0x332211 and "#0000FF" becomes
  // 0xFF0000.
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcText), 0x332211u);  // blue in the high byte
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcBackground), 0xF0FFFFu);
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcLink), 0xFF0000u);
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcActiveLink), 0x0000FFu);
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcVisitedLink), 0x800080u);
  // Charset -1 selects entry 0, the user-defined set, and enables the code box with the stored
  // code.
  EXPECT_EQ(dlg.cbCharset->currentIndex(), 0);
  EXPECT_EQ(str(dlg.cbCharset->currentText()), "User Define");
  EXPECT_EQ(str(dlg.EditCode->text()), "windows-1250");
  EXPECT_TRUE(dlg.EditCode->isEnabled());

  // Event 0 is shown; the table holds all four.
  EXPECT_EQ(dlg.cbEvent->currentIndex(), 0);
  EXPECT_EQ(dlg.cbEffect->currentIndex(), 5);
  EXPECT_EQ(str(dlg.cbEffect->currentText()), "Wipe up");
  EXPECT_EQ(dlg.SpinEdit_Duration->value(), 20);
  // TransitionValue holds the four effects first and then the four durations, one slot per event
  // from 0 to 3.
  const int table[8] = {5, 0, 24, 13, 20, 0, 1000, 15};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dlg.TransitionValue(i), table[i]) << "entry " << i;
  EXPECT_TRUE(dlg.chkImageCopy->isChecked());

  EXPECT_EQ(str(dlg.MemoHead->toPlainText()), "<meta name=\"x\">\n<script></script>");
  EXPECT_EQ(str(dlg.edtBodyTag->text()), "onload=\"go()\"");
  // Only the salted hash is stored; the password field shows it back (as dots).
  const QString stored = page()->GetBodyAttr(QStringLiteral("protectpassword"));
  EXPECT_TRUE(PagePasswordMatches(stored, QStringLiteral("secret")));
  // The box holds the stored hash itself, not the password.
  EXPECT_EQ(dlg.edtPassword->text(), stored);
  EXPECT_EQ(str(dlg.cbbLink->currentText()), "http://example.org/");
  EXPECT_TRUE(dlg.chkProtect->isChecked());
  EXPECT_TRUE(dlg.edtPassword->isEnabled());
}

TEST_F(EditorBodyTest, FormDefaults) {
  TfrmEditorBody dlg;
  EXPECT_EQ(str(dlg.windowTitle()), "Page Properties");
  // The dialog opens on the second tab, not the first.
  EXPECT_EQ(str(dlg.BodyMainTabControl->tabText(dlg.BodyMainTabControl->currentIndex())), "Background");
  const char* const tabs[] = {"Meta Tags", "Background", "Appearance", "Page Transition", "Header"};
  ASSERT_EQ(dlg.BodyMainTabControl->count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(str(dlg.BodyMainTabControl->tabText(i)), tabs[i]);
  // With no colour loaded, every button holds clNone.
  for (int c = 0; c < TfrmEditorBody::bcCount; ++c) EXPECT_EQ(dlg.GetColor(c), clNone);
  EXPECT_FALSE(dlg.EditBgImage->isEnabled());
  EXPECT_FALSE(dlg.EditBgSound->isEnabled());
  EXPECT_FALSE(dlg.SpinEdit_LoopCount->isEnabled());
  EXPECT_EQ(str(dlg.cbCharset->currentText()), "Ansi");
  EXPECT_EQ(str(dlg.EditCode->text()), "ISO-8859-1");
  EXPECT_FALSE(dlg.EditCode->isEnabled());
  EXPECT_FALSE(dlg.edtPassword->isEnabled());
  // Entries run from 0 to 24; choosing 0 disables the duration box, as TransitionsAreKeptPerEvent
  // checks.
  EXPECT_EQ(dlg.cbEffect->count(), 25);
  EXPECT_EQ(str(dlg.cbEffect->itemText(24)), "Random");
}

// ---- saving ---------------------------------------------------------------------------

TEST_F(EditorBodyTest, UnchangedOkRecordsAnEmptyStep) {
  // Page 0 gets the full set; page 1 gets stored text that the controls would change if they were
  // touched.
  const std::vector<Attrs> pages = {
      kFullPage,
      // Values a control cannot show stay as stored while it is untouched.
      {{"keywords", "lf\nonly"},
       {"bgsoundloop", "0"},
       {"effectduration0", "3"},
       {"effectduration2", "5000"},
       {"charset", "7"},
       {"charsetcode", "koi8-r"},
       {"generator", "0"},
       {"align", "0"},
       {"bgsound", "a.mid"},
       {"effectstyle0", "0"},
       {"effectstyle1", "0"},
       {"effectstyle2", "0"},
       {"effectstyle3", "0"},
       {"effectduration1", "0"},
       {"effectduration3", "0"},
       {"imagetoolbar", "0"},
       {"enableprotect", "0"}},
  };
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    TXMLWebPage* p = page(int(i));
    setAttrs(p, pages[i]);
    const QByteArray before = bodyXml(p);
    TfrmEditorBody dlg;
    dlg.LoadFromPage(p);
    // gtest streams the message only on failure, so the second save runs just to show what was
    // recorded.
    EXPECT_TRUE(save(dlg, p).isEmpty()) << testing::PrintToString(describe(save(dlg, p)));
    // OK still records a step, one that changes nothing.
    EXPECT_TRUE(CommitPageProperties(dlg, p));
    ASSERT_EQ(p->GetUndoList()->Count(), 1);
    auto* item = dynamic_cast<WItemBody*>(p->GetUndoList()->Item(0));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Items.isEmpty());
    // The empty step leaves the body XML unchanged.
    EXPECT_EQ(bodyXml(p), before);
  }
}

TEST_F(EditorBodyTest, EmptyPageRecordsTheControlDefaults) {
  TfrmEditorBody dlg;
  dlg.LoadFromPage(page());
  // A missing attribute counts as an empty old value, so each control with a non-empty default
  // records it. Forever gives bgsoundloop -1, Ansi gives charset 0 with ISO-8859-1, and every
  // effect and duration gives 0. Empty text boxes match the missing values and record nothing.
  const std::vector<std::string> expected = {
      "generator=>0",      "bgsoundloop=>-1",    "align=>0",           "charset=>0",
      "charsetcode=>ISO-8859-1", "effectstyle0=>0", "effectduration0=>0", "effectstyle1=>0",
      "effectduration1=>0", "effectstyle2=>0",    "effectduration2=>0", "effectstyle3=>0",
      "effectduration3=>0", "imagetoolbar=>0",    "enableprotect=>0"};
  EXPECT_EQ(describe(save(dlg, page())), expected);
}

TEST_F(EditorBodyTest, SaveRecordsChangedValuesInOrderWithoutWriting) {
  setAttrs(page(), kFullPage);
  const QByteArray before = bodyXml(page());
  TfrmEditorBody dlg;
  dlg.LoadFromPage(page());
  dlg.EditTitle->setText(QStringLiteral("Start"));
  dlg.MemoDescription->setPlainText(QStringLiteral("a\nb"));
  // Entry 0 saves as an empty value, seen as "halign=2>".
  dlg.cbbHAlign->setCurrentIndex(0);
  // Checking Forever replaces the loop count 3 with -1.
  dlg.cbRepeat->setChecked(true);
  // 0x00FF00 holds only the green byte, so it reads the same in either byte order: "#00FF00".
  dlg.SetColor(TfrmEditorBody::bcVisitedLink, 0x00FF00);
  // clNone saves the colour as empty text.
  dlg.SetColor(TfrmEditorBody::bcActiveLink, clNone);
  // Entry 2 saves as charset 1 with the fixed code UTF8, dropping the user-defined code.
  dlg.cbCharset->setCurrentIndex(2);
  dlg.cbEffect->setCurrentIndex(0);
  dlg.chkImageCopy->setChecked(false);
  // Saved as a new hash, which shownValue prints as "#Secret".
  dlg.edtPassword->setText(QStringLiteral("Secret"));  // letter case counts
  dlg.chkProtect->setChecked(false);

  // Records come in the attributes' fixed order, tab by tab, not in the order the controls were
  // changed; active link comes before visited link here although visited was set first.
  const std::vector<std::string> expected = {
      "title=Home>Start",
      "description=About us>a\r\nb",
      "halign=2>",
      "bgsoundloop=3>-1",
      "activelinkcolor=#FF0000>",
      "visitlinkcolor=#800080>#00FF00",
      "charset=-1>1",
      "charsetcode=windows-1250>UTF8",
      "effectstyle0=5>0",
      "imagetoolbar=1>0",
      "protectpassword=#secret>#Secret",
      "enableprotect=1>0"};
  EXPECT_EQ(describe(save(dlg, page())), expected);
  EXPECT_EQ(bodyXml(page()), before);  // recording alone writes nothing

  // One tab alone: only its attributes.
  EXPECT_EQ(describe(save(dlg, page(), TfrmEditorBody::btMetaTags)),
            (std::vector<std::string>{"title=Home>Start", "description=About us>a\r\nb"}));

  // With the write flag the same values land in the page, and a second save
  // finds nothing left to record.
  TAttributeList written;
  // With the write flag set, the same call changes the page and still fills the list.
  dlg.SaveToPage(page(), &written, true, 0);
  EXPECT_EQ(describe(written), expected);
  EXPECT_EQ(str(page()->GetBodyAttr(QStringLiteral("charsetcode"))), "UTF8");
  // An emptied value stays as an attribute with empty text.
  EXPECT_TRUE(page()->GetBodyNode().hasAttribute(QStringLiteral("halign")));  // written empty
  // Everything now matches the page, so recording again finds nothing.
  EXPECT_TRUE(save(dlg, page()).isEmpty());
}

TEST_F(EditorBodyTest, BackgroundRules) {
  TfrmEditorBody dlg;
  dlg.LoadFromPage(page());
  // Unchecked boxes store nothing even when they hold a file.
  dlg.EditBgImage->setText(QStringLiteral("/p/x.gif"));
  dlg.EditBgSound->setText(QStringLiteral("/s/x.wav"));
  auto list = save(dlg, page(), TfrmEditorBody::btBackground);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"bgsoundloop=>-1"}));

  dlg.cbBgImage->setChecked(true);
  dlg.cbBgSound->setChecked(true);
  EXPECT_TRUE(dlg.EditBgImage->isEnabled());
  // Forever starts checked, which keeps the count disabled until it is cleared.
  EXPECT_FALSE(dlg.SpinEdit_LoopCount->isEnabled());  // "Forever" is checked
  dlg.cbRepeat->setChecked(false);
  EXPECT_TRUE(dlg.SpinEdit_LoopCount->isEnabled());
  dlg.SpinEdit_LoopCount->setValue(7);
  dlg.cbFixed->setChecked(true);
  // The alignment boxes are hidden at this point; choosing repeat entry 1 shows them again.
  EXPECT_FALSE(dlg.cbbHAlign->isVisibleTo(&dlg));
  dlg.cbbBgRepeat->setCurrentIndex(1);
  EXPECT_TRUE(dlg.cbbHAlign->isVisibleTo(&dlg));
  EXPECT_TRUE(dlg.lblVAlign->isVisibleTo(&dlg));
  dlg.cbbVAlign->setCurrentIndex(2);
  list = save(dlg, page(), TfrmEditorBody::btBackground);
  // bgpreview follows bgimage; halign is absent because its box still saves the same empty text
  // the page already has.
  EXPECT_EQ(describe(list), (std::vector<std::string>{"bgimage=>/p/x.gif", "bgpreview=>/p/x.gif", "bgfixed=>fixed",
                                                      "repeat=>1", "valign=>2", "bgsound=>/s/x.wav",
                                                      "bgsoundloop=>7"}));
  // Unchecking sound disables the count and its label, even with Forever cleared.
  dlg.cbBgSound->setChecked(false);
  EXPECT_FALSE(dlg.SpinEdit_LoopCount->isEnabled());
  EXPECT_FALSE(dlg.lblLoop->isEnabled());
}

TEST_F(EditorBodyTest, ColoursNoneAndHexText) {
  struct Case {
    const char* stored;
    TColor set;
    const char* saved;  // nullptr: nothing recorded
  };
  // Any set colour is written as uppercase #RRGGBB from the low-byte-red value, so 0x0080FF
  // becomes "#FF8000". Identical text records nothing. clNone over any stored text, even a name,
  // records an empty value.
  const Case cases[] = {
      {"", clNone, nullptr},
      {"", 0x0080FF, "#FF8000"},
      {"#ff8000", 0x0080FF, "#FF8000"},  // the same colour in other letters is a change of text
      {"#FF8000", 0x0080FF, nullptr},
      {"#FF8000", clNone, ""},
      {"transparent", clNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    page()->SetBodyAttr(QStringLiteral("textcolor"), QString::fromLatin1(c.stored));
    TfrmEditorBody dlg;
    dlg.LoadFromPage(page());
    dlg.SetColor(TfrmEditorBody::bcText, c.set);
    TAttributeList found;
    // The appearance tab also records defaults for an empty page, so only textcolor records are
    // kept.
    for (const TAttributeItem& a : save(dlg, page(), TfrmEditorBody::btAppearance))
      if (a.Name == QLatin1String("textcolor")) found.append(a);
    if (!c.saved) {
      EXPECT_TRUE(found.isEmpty());
    } else {
      ASSERT_EQ(found.size(), 1);
      EXPECT_EQ(str(found[0].OldValue), c.stored);
      EXPECT_EQ(str(found[0].NewValue), c.saved);
    }
  }
}

TEST_F(EditorBodyTest, MoreColorsStartsAtTheColourOrTheButtonDefault) {
  TfrmEditorBody dlg;
  std::vector<TColor> starts;
  TColor answer = 0x123456;
  bool accept = true;
  // Stands in for the colour dialog: it logs the starting colour, writes the answer, and returns
  // accept, where false means cancelled.
  dlg.SelectColor = [&](TColor initial, TColor* chosen) {
    starts.push_back(initial);
    *chosen = answer;
    return accept;
  };
  // The colour each button starts from while it holds clNone, indexed like the colour constants.
  const TColor defaults[TfrmEditorBody::bcCount] = {0x000000, 0xFFFFFF, 0xFF0000, 0x800080, 0x0000FF};
  for (int c = 0; c < TfrmEditorBody::bcCount; ++c) {
    dlg.ChooseMoreColor(c);
    EXPECT_EQ(starts.back(), defaults[c]) << c;
    EXPECT_EQ(dlg.GetColor(c), 0x123456u);
    // Once a colour is set, the button's own colour becomes the starting point.
    dlg.ChooseMoreColor(c);
    EXPECT_EQ(starts.back(), 0x123456u);
  }
  accept = false;
  answer = 0;
  dlg.ChooseMoreColor(TfrmEditorBody::bcLink);
  // A refused pick leaves the colour as it was, even though answer changed.
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcLink), 0x123456u);  // cancelled

  // The button's menu: "Default Color" first, "More Colors .." last.
  QMenu* menu = dlg.ColorButtons[TfrmEditorBody::bcLink]->menu();
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 3);
  EXPECT_EQ(str(actions.front()->text()), "Default Color");
  EXPECT_EQ(str(actions.back()->text()), "More Colors ..");
  // Default Color clears the button to clNone, so the next More Colors starts from the link
  // default again.
  actions.front()->trigger();
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcLink), clNone);
  accept = true;
  answer = 0x00AA00;
  actions.back()->trigger();
  EXPECT_EQ(starts.back(), 0xFF0000u);  // the link default, blue
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcLink), 0x00AA00u);
  // A palette cell sets its colour.
  const QList<QToolButton*> cells = menu->findChildren<QToolButton*>();
  ASSERT_FALSE(cells.isEmpty());
  cells.front()->click();
  EXPECT_EQ(dlg.GetColor(TfrmEditorBody::bcLink), clBlack);
}

TEST_F(EditorBodyTest, CharacterSetRules) {
  struct Case {
    const char* storedCharset;
    const char* storedCode;
    int choose;        // list entry to pick, -2 = leave as loaded
    const char* type;  // text for the code box after choosing
    const char* charset;
    const char* code;
  };
  // Entry 0 with a typed code saves -1 and that code, while entry 0 left empty falls back to 0 and
  // ISO-8859-1. Entry 2 saves 1 and UTF8, and entry 1 saves 0 and ISO-8859-1, whatever was stored.
  // An unknown 9 left as loaded stays as it is.
  const Case cases[] = {
      {"", "", 0, "x-mac-roman", "-1", "x-mac-roman"},
      {"", "", 0, "", "0", "ISO-8859-1"},  // user-defined but empty = Ansi
      {"-1", "x", 2, nullptr, "1", "UTF8"},
      {"1", "UTF8", 1, nullptr, "0", "ISO-8859-1"},
      {"9", "odd", -2, nullptr, "9", "odd"},  // unknown: left alone
      {"9", "odd", 2, nullptr, "1", "UTF8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.storedCharset) + "/" + c.storedCode + " -> " + std::to_string(c.choose));
    page()->SetBodyAttr(QStringLiteral("charset"), QString::fromLatin1(c.storedCharset));
    page()->SetBodyAttr(QStringLiteral("charsetcode"), QString::fromLatin1(c.storedCode));
    TfrmEditorBody dlg;
    dlg.LoadFromPage(page());
    if (c.choose != -2) dlg.cbCharset->setCurrentIndex(c.choose);
    // Only the user-defined entry enables the code box.
    if (c.choose == 0) {
      EXPECT_TRUE(dlg.EditCode->isEnabled());
    }
    if (c.type) dlg.EditCode->setText(QString::fromLatin1(c.type));
    // With no record list, only the write flag acts, and only on the appearance tab's attributes.
    dlg.SaveToPage(page(), nullptr, true, TfrmEditorBody::btAppearance);
    EXPECT_EQ(str(page()->GetBodyAttr(QStringLiteral("charset"))), c.charset);
    EXPECT_EQ(str(page()->GetBodyAttr(QStringLiteral("charsetcode"))), c.code);
  }
  // Reopened, a user-defined set shows its code.
  page()->SetBodyAttr(QStringLiteral("charset"), QStringLiteral("-1"));
  page()->SetBodyAttr(QStringLiteral("charsetcode"), QStringLiteral("x-mac-roman"));
  TfrmEditorBody dlg;
  dlg.LoadFromPage(page());
  EXPECT_EQ(str(dlg.cbCharset->currentText()), "User Define");
  EXPECT_EQ(str(dlg.EditCode->text()), "x-mac-roman");
}

TEST_F(EditorBodyTest, TransitionsAreKeptPerEvent) {
  struct Step {
    int event;
    int effect;
    int duration;  // 0 = leave the box
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int effects[4];
    int durations[4];
  };
  // In the first case, events 1 and 2 get effects 1 and 24 and, with no duration typed, both end
  // with 15; the untouched events 0 and 3 keep 0 and 0. The second case shows a duration staying
  // with its event when that event is shown again. The third shows that going back to no effect
  // keeps the duration of 60.
  const Case cases[] = {
      {"exit box-in, site-enter random", {{1, 1, 0}, {2, 24, 0}}, {0, 1, 24, 0}, {0, 15, 15, 0}},
      {"durations stay with their event", {{0, 3, 40}, {3, 2, 900}, {0, 3, 0}}, {3, 0, 0, 2}, {40, 0, 0, 900}},
      {"back to none keeps the duration", {{2, 7, 60}, {2, 0, 0}}, {0, 0, 0, 0}, {0, 0, 60, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses its own site, so no transition values carry over between cases.
    TXMLWebSite site;
    site.NewSite();
    TXMLWebPage* p = site.GetPage(0);
    TfrmEditorBody dlg;
    dlg.LoadFromPage(p);
    for (const Step& s : c.steps) {
      dlg.cbEvent->setCurrentIndex(s.event);
      dlg.cbEffect->setCurrentIndex(s.effect);
      // The duration box is enabled only while an effect other than 0 is chosen.
      EXPECT_EQ(dlg.SpinEdit_Duration->isEnabled(), s.effect != 0);
      if (s.duration) dlg.SpinEdit_Duration->setValue(s.duration);
    }
    dlg.SaveToPage(p, nullptr, true, TfrmEditorBody::btTransition);
    for (int e = 0; e < 4; ++e) {
      EXPECT_EQ(p->GetBodyAttr(QStringLiteral("effectstyle") + QString::number(e)), QString::number(c.effects[e]))
          << "event " << e;
      EXPECT_EQ(p->GetBodyAttr(QStringLiteral("effectduration") + QString::number(e)),
                QString::number(c.durations[e]))
          << "event " << e;
    }
  }
}

TEST_F(EditorBodyTest, MemosJoinLinesWithCrLf) {
  TfrmEditorBody dlg;
  dlg.LoadFromPage(page());
  // Line ends typed as LF are saved as CRLF.
  dlg.MemoKeyword->setPlainText(QStringLiteral("a\nb\nc"));
  dlg.MemoHead->setPlainText(QStringLiteral("<x>\n<y>"));
  dlg.SaveToPage(page(), nullptr, true, 0);
  EXPECT_EQ(str(page()->GetBodyAttr(QStringLiteral("keywords"))), "a\r\nb\r\nc");
  EXPECT_EQ(str(page()->GetBodyAttr(QStringLiteral("headcode"))), "<x>\r\n<y>");
}

// ---- file pickers -------------------------------------------------------------------------

TEST_F(EditorBodyTest, FilePickersGetTheirStartAndFillTheBoxes) {
  TfrmEditorBody dlg;
  QString imageStart, soundStart, soundFolder;
  QString imageAnswer = QStringLiteral("/pics/new.jpg");
  QString soundAnswer = QStringLiteral("/music/loops/song.mp3");
  // The picker hooks replace the file dialogs; an empty answer means cancelled.
  dlg.ChooseImageFile = [&](const QString& start) {
    imageStart = start;
    return imageAnswer;
  };
  dlg.ChooseSoundFile = [&](const QString& start, const QString& folder) {
    soundStart = start;
    soundFolder = folder;
    return soundAnswer;
  };
  dlg.EditBgImage->setText(QStringLiteral("/pics/old.gif"));
  dlg.BrowseBgImage();
  // The image picker starts from the box's text.
  EXPECT_EQ(str(imageStart), "/pics/old.gif");
  EXPECT_EQ(str(dlg.EditBgImage->text()), "/pics/new.jpg");
  imageAnswer.clear();  // cancelled
  dlg.BrowseBgImage();
  EXPECT_EQ(str(dlg.EditBgImage->text()), "/pics/new.jpg");

  SoundPath = QStringLiteral("/music/");
  dlg.BrowseBgSound();
  // The sound picker gets the box's text, still empty, and SoundPath as its folder.
  EXPECT_EQ(str(soundStart), "");
  EXPECT_EQ(str(soundFolder), "/music/");
  EXPECT_EQ(str(dlg.EditBgSound->text()), "/music/loops/song.mp3");
  // A pick moves SoundPath to the chosen file's folder, with a trailing slash.
  EXPECT_EQ(str(SoundPath), "/music/loops/");
  soundAnswer.clear();
  dlg.BrowseBgSound();
  // On cancel, both the box and SoundPath keep their values.
  EXPECT_EQ(str(soundStart), "/music/loops/song.mp3");
  EXPECT_EQ(str(SoundPath), "/music/loops/");
}

TEST_F(EditorBodyTest, HeaderLoadsFromATextFile) {
  const QString dir = test::makeTempDir(QStringLiteral("head"));
  QFile f(dir + QStringLiteral("head.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // CRLF line ends and non-ASCII UTF-8 bytes, to check line-end conversion and decoding.
  f.write("<link rel=\"icon\" href=\"f.ico\">\r\n<!-- \xC3\xA9t\xC3\xA9 -->");
  f.close();
  TfrmEditorBody dlg;
  dlg.MemoHead->setPlainText(QStringLiteral("old"));
  // An empty choice loads nothing.
  dlg.ChooseTextFile = [&] { return QString(); };
  dlg.LoadHeaderFromFile();
  EXPECT_EQ(str(dlg.MemoHead->toPlainText()), "old");
  dlg.ChooseTextFile = [&] { return f.fileName(); };
  dlg.LoadHeaderFromFile();
  // CRLF became LF, and the bytes were read as UTF-8.
  EXPECT_EQ(dlg.MemoHead->toPlainText(),
            QStringLiteral("<link rel=\"icon\" href=\"f.ico\">\n<!-- ") + QString::fromUtf8("\xC3\xA9t\xC3\xA9") +
                QStringLiteral(" -->"));
  // A named pipe or a device picked by mistake: nothing is waited on or read.
  const QString pipe = dir + QStringLiteral("pipe.txt");
  ASSERT_TRUE(test::MakeNamedPipe(pipe));
  const QString before = dlg.MemoHead->toPlainText();
  for (const QString& file : {pipe, QStringLiteral("/dev/null")}) {
    SCOPED_TRACE(file.toStdString());
    // For each file, the guard's waited() must stay false and the memo must keep its text.
    const test::PipeWaitGuard guard(pipe);
    dlg.ChooseTextFile = [&] { return file; };
    dlg.LoadHeaderFromFile();
    EXPECT_FALSE(guard.waited());
  }
  EXPECT_EQ(dlg.MemoHead->toPlainText(), before);
}

// ---- undo and apply to all ---------------------------------------------------------------------

TEST_F(EditorBodyTest, OkPushesOneStepThatUndoesExactly) {
  TModelViewOperations ops;
  // Registered for the dialog run and unregistered at the end of the test.
  RegisterViewOperations(&ops);
  setAttrs(page(), {{"title", "Old"}, {"textcolor", "#000000"}, {"charset", "0"}});
  const QByteArray before = bodyXml(page());
  // The callback sets controls and returns true for OK; false means Cancel.
  const bool changed = RunPagePropertiesDialog(nullptr, page(), [](TfrmEditorBody& dlg) {
    dlg.EditTitle->setText(QStringLiteral("New"));
    dlg.SetColor(TfrmEditorBody::bcText, 0x0000FF);
    dlg.cbBgImage->setChecked(true);
    dlg.EditBgImage->setText(QStringLiteral("/p/bg.png"));
    dlg.cbEvent->setCurrentIndex(1);
    dlg.cbEffect->setCurrentIndex(4);
    return true;
  });
  ASSERT_TRUE(changed);
  WUndoRedoList* undo = page()->GetUndoList();
  ASSERT_EQ(undo->Count(), 1);
  auto* item = dynamic_cast<WItemBody*>(undo->Item(0));
  ASSERT_NE(item, nullptr);
  // Refresh is set here, where the background image changed; it stays clear for the meta-tag apply
  // below.
  EXPECT_TRUE(item->Refresh);
  EXPECT_EQ(str(page()->GetBodyAttr(QStringLiteral("title"))), "New");
  // 0x0000FF holds red in the low byte, so it saves as "#FF0000".
  EXPECT_EQ(str(page()->GetBodyAttr(QStringLiteral("textcolor"))), "#FF0000");
  EXPECT_EQ(str(page()->GetBodyAttr(QStringLiteral("effectstyle1"))), "4");
  EXPECT_TRUE(page()->GetBgImageChanged());
  const QByteArray after = bodyXml(page());

  // Undo and Redo each restore the body XML exactly.
  undo->Undo(page());
  EXPECT_EQ(bodyXml(page()), before);
  undo->Redo(page());
  EXPECT_EQ(bodyXml(page()), after);
  RegisterViewOperations(nullptr);
}

TEST_F(EditorBodyTest, UndoOfClearedValuesRestoresThem) {
  setAttrs(page(), kFullPage);
  std::map<QString, QString> before;
  // Compared as name-to-value maps, so the order of attributes in the XML does not matter.
  for (const QString& name : page()->GetBodyNode().attributeNames()) before[name] = page()->GetBodyAttr(name);
  ASSERT_TRUE(RunPagePropertiesDialog(nullptr, page(), [](TfrmEditorBody& dlg) {
    dlg.EditTitle->clear();
    dlg.cbBgImage->setChecked(false);
    dlg.SetColor(TfrmEditorBody::bcText, clNone);
    dlg.edtPassword->clear();
    return true;
  }));
  // On OK, cleared text, an unchecked image box, clNone and an empty password each remove their
  // attributes, bgpreview included.
  for (const char* name : {"title", "bgimage", "bgpreview", "textcolor", "protectpassword"})
    EXPECT_FALSE(page()->GetBodyNode().hasAttribute(QString::fromLatin1(name))) << name;
  // Undo puts back every removed attribute with its old value.
  page()->GetUndoList()->Undo(page());
  std::map<QString, QString> after;
  for (const QString& name : page()->GetBodyNode().attributeNames()) after[name] = page()->GetBodyAttr(name);
  EXPECT_EQ(after, before);
}

TEST_F(EditorBodyTest, CancelLeavesNoStepAndOkWithoutChangeAnEmptyOne) {
  setAttrs(page(), kFullPage);
  const QByteArray before = bodyXml(page());
  EXPECT_FALSE(RunPagePropertiesDialog(nullptr, page(), [](TfrmEditorBody& dlg) {
    dlg.EditTitle->setText(QStringLiteral("changed, then cancelled"));
    return false;
  }));
  // Cancel pushes no step, even after a control changed.
  EXPECT_EQ(page()->GetUndoList()->Count(), 0);
  EXPECT_TRUE(RunPagePropertiesDialog(nullptr, page(), [](TfrmEditorBody&) { return true; }));
  WUndoRedoList* undo = page()->GetUndoList();
  ASSERT_EQ(undo->Count(), 1);
  auto* item = dynamic_cast<WItemBody*>(undo->Item(0));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->Items.isEmpty());
  EXPECT_EQ(bodyXml(page()), before);
  // Undoing the empty step changes nothing.
  undo->Undo(page());
  EXPECT_EQ(bodyXml(page()), before);
}

TEST_F(EditorBodyTest, ApplyToAllPagesCopiesTheActiveTab) {
  // Page 1 has an attribute no tab owns and a colour from another tab; page 2 already holds the
  // meta-tag values the dialog will set.
  setAttrs(page(1), {{"title", "Kept?"}, {"bgcolor-other", "x"}, {"textcolor", "#00FF00"}});
  setAttrs(page(2), {{"title", "Same"}, {"author", "Bo"}, {"keywords", "k"}, {"description", "d"},
                     {"generator", "0"}});
  std::vector<QByteArray> before;
  for (int i = 0; i < 3; ++i) before.push_back(bodyXml(page(i)));

  TfrmEditorBody dlg;
  dlg.LoadFromPage(page(0));
  dlg.EditTitle->setText(QStringLiteral("Same"));
  dlg.EditAuthor->setText(QStringLiteral("Bo"));
  dlg.MemoKeyword->setPlainText(QStringLiteral("k"));
  dlg.MemoDescription->setPlainText(QStringLiteral("d"));
  dlg.SetColor(TfrmEditorBody::bcText, 0x0000FF);  // another tab: not applied
  // Tab constants count from 1, with 0 meaning every tab, so the widget index is one less.
  dlg.BodyMainTabControl->setCurrentIndex(TfrmEditorBody::btMetaTags - 1);
  // Only the active tab's attributes go to every page, the dialog's own page included.
  dlg.ApplyToAllPages();

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(str(page(i)->GetBodyAttr(QStringLiteral("title"))), "Same");
    EXPECT_EQ(str(page(i)->GetBodyAttr(QStringLiteral("author"))), "Bo");
    EXPECT_EQ(str(page(i)->GetBodyAttr(QStringLiteral("keywords"))), "k");
    EXPECT_EQ(str(page(i)->GetBodyAttr(QStringLiteral("description"))), "d");
    EXPECT_EQ(str(page(i)->GetBodyAttr(QStringLiteral("generator"))), "0");
  }
  // Colours belong to the appearance tab, so neither page 1's text colour nor page 0's unset one
  // changes.
  EXPECT_EQ(str(page(1)->GetBodyAttr(QStringLiteral("textcolor"))), "#00FF00");
  EXPECT_EQ(str(page(0)->GetBodyAttr(QStringLiteral("textcolor"))), "");
  // Every page got one step; page 2 already matched, so its step is empty.
  EXPECT_EQ(page(0)->GetUndoList()->Count(), 1);
  EXPECT_EQ(page(1)->GetUndoList()->Count(), 1);
  ASSERT_EQ(page(2)->GetUndoList()->Count(), 1);
  auto* unchanged = dynamic_cast<WItemBody*>(page(2)->GetUndoList()->Item(0));
  ASSERT_NE(unchanged, nullptr);
  EXPECT_TRUE(unchanged->Items.isEmpty());
  EXPECT_EQ(bodyXml(page(2)), before[2]);
  auto* item = dynamic_cast<WItemBody*>(page(1)->GetUndoList()->Item(0));
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->Refresh);
  // Page 1 had no author, keywords, description or generator, so each of these records an empty
  // old value.
  EXPECT_EQ(describe(item->Items),
            (std::vector<std::string>{"title=Kept?>Same", "author=>Bo", "keywords=>k", "description=>d",
                                      "generator=>0"}));

  // Each page's own step takes it back.
  for (int i = 0; i < 2; ++i) {
    page(i)->GetUndoList()->Undo(page(i));
    EXPECT_EQ(bodyXml(page(i)), before[size_t(i)]) << i;
  }

  // After the apply, OK on the dialog's page records only what is left.
  TfrmEditorBody again;
  again.LoadFromPage(page(2));
  // Other tabs still record their defaults, as on an empty page, but the meta tags already match.
  EXPECT_TRUE(save(again, page(2)).size() > 0);  // defaults of the other tabs
  for (const TAttributeItem& a : save(again, page(2), TfrmEditorBody::btMetaTags)) ADD_FAILURE() << str(a.Name);
}

TEST_F(EditorBodyTest, ApplyToAllPagesOnTheBackgroundTabMarksPictures) {
  TfrmEditorBody dlg;
  dlg.LoadFromPage(page(0));
  dlg.cbBgImage->setChecked(true);
  dlg.EditBgImage->setText(QStringLiteral("/p/tile.gif"));
  dlg.cbBgSound->setChecked(true);
  dlg.EditBgSound->setText(QStringLiteral("/s/a.mid"));
  dlg.BodyMainTabControl->setCurrentIndex(TfrmEditorBody::btBackground - 1);
  // Applied from the background tab, every page gets both files, the changed marks for image and
  // sound, and a step with Refresh set.
  dlg.ApplyToAllPages();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(str(page(i)->GetBodyAttr(QStringLiteral("bgpreview"))), "/p/tile.gif");
    EXPECT_EQ(str(page(i)->GetBodyAttr(QStringLiteral("bgsound"))), "/s/a.mid");
    EXPECT_TRUE(page(i)->GetBgImageChanged());
    EXPECT_TRUE(page(i)->GetBgSoundChanged());
    ASSERT_EQ(page(i)->GetUndoList()->Count(), 1);
    auto* item = dynamic_cast<WItemBody*>(page(i)->GetUndoList()->Item(0));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Refresh);
    EXPECT_EQ(page(i)->GetBodyAttr(QStringLiteral("title")), QString());  // other tabs untouched
  }
}

}  // namespace
}  // namespace tavolin
