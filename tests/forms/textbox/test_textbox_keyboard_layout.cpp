// Typing on a real keyboard with a Russian layout (and Greek, Hebrew and
// Arabic ones, a dead key and AltGr): the X server's keymap is set with
// setxkbmap and the keys are pressed through the server's test extension
// (xdotool), so the letters come through the window system and Qt's
// keyboard handling as a user's do. Into a new text box, an open table cell
// and selected cells; after OK the box's stored HTML and document hold the
// letters as typed. Runs only on a real X server (ctest's
// XServer_KeyboardTyping, through tests/cmake/RunUnderX.sh).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocumentFragment>

#include "forms/TableViewCheck.h"
#include "forms/TypedTextCheck.h"
#include "forms/textbox/TextBoxFormat.h"
#include "forms/textbox/TextBoxStore.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVUni.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Runs a tool of the X server's session; what it printed when it failed.
std::string runTool(const QString& program, const QStringList& args) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return program.toStdString() + " is not installed (scripts/packages.txt lists it)";
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(path, args);
  // The window keeps taking its events while the keys go in.
  const QDeadlineTimer deadline(60000);
  while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    p.waitForFinished(20);
    QCoreApplication::processEvents();
  }
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    return program.toStdString() + " did not finish";
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return program.toStdString() + " " + args.join(' ').toStdString() + " failed: " + p.readAll().toStdString();
  return {};
}

// The Russian layout for the test's keys; the US one again afterwards.
struct RussianLayout {
  std::string fault;
  RussianLayout() {
    fault = runTool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("ru")});
    // Qt reads the new keymap from the server's notice.
    QTest::qWait(300);
  }
  ~RussianLayout() {
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")});
    QTest::qWait(100);
  }
};

// Presses keys by their X names, as a user presses them.
std::string pressKeys(const QStringList& keysyms) {
  return runTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                        QStringLiteral("40")} +
                                                keysyms);
}

// "привет" and "Мир" on the Russian layout, with a blank between.
const QStringList kPrivetMir = {"Cyrillic_pe", "Cyrillic_er", "Cyrillic_i",  "Cyrillic_ve", "Cyrillic_ie",
                                "Cyrillic_te", "space",       "Cyrillic_EM", "Cyrillic_i",  "Cyrillic_er"};
const QString kPrivetMirText = U8("привет Мир");

// Waits until the window's document shows Want (the keys' events are the
// window system's to deliver); what it shows then.
QString waitForText(TfrmEditorText& w, const QString& want) {
  // A text that never comes shows in the caller's comparison.
  (void)QTest::qWaitFor([&] { return documentText(*w.rvEditor->RVData(), false) == want; }, 10000);
  return documentText(*w.rvEditor->RVData(), false);
}

// Keys grouped by the letter they make: a dead key or the compose key goes
// with the keys that follow it up to the one that completes the letter.
QList<QStringList> lettersOf(const QStringList& keys) {
  QList<QStringList> letters;
  QStringList pending;
  int owed = 0;  // keys still owed to a dead key or a compose sequence
  for (const QString& k : keys) {
    pending << k;
    if (k.startsWith(QLatin1String("dead_"))) owed = 1;
    else if (k == QLatin1String("Multi_key")) owed = 2;
    else if (owed > 0 && --owed > 0) continue;
    if (owed == 0) {
      letters << pending;
      pending.clear();
    }
  }
  if (!pending.isEmpty()) letters << pending;
  return letters;
}

bool onRealXServer() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

// A new text box, and one whose stored text is 8-bit text of a Western code
// page (as site files of earlier versions hold it).
TEST(KeyboardLayoutTypingOnXServer, RussianKeysTypedIntoATextBoxAreStoredAsTyped) {
  if (!onRealXServer()) GTEST_SKIP() << "needs a real X server (ctest's XServer_KeyboardTyping)";
  for (const bool stored8bit : {false, true}) {
    SCOPED_TRACE(stored8bit ? "a box of 8-bit text" : "a new box");
    ViewWindowFixture f;
    RussianLayout layout;
    ASSERT_EQ(layout.fault, "");
    auto box = f.site.GetPageAt(0)->NewComponent(ckText);
    box->SetWidth(300);
    box->SetHeight(120);
    box->SetAttr(QStringLiteral("html"), QStringLiteral("Double click to edit text"));
    if (stored8bit) {
      TRVStyle sheet;
      SetupTextBoxStyle(sheet, clWindowText, QStringLiteral("DejaVu Sans"));
      TCustomRVData old;
      old.SetRVStyle(&sheet);
      old.SetRVFOptions(TextBoxRVFOptions());
      old.AddTextItem(QByteArray("Old text"), 0, 0);
      QByteArray rvf;
      ASSERT_TRUE(old.SaveRVF(rvf));
      box->SetRvf(RvfToBase64Lines(rvf));
    }
    QWidget main;
    main.resize(1200, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, kWindowWait));
    bool ran = false;
    QString shown;
    test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
      ran = true;
      EXPECT_TRUE(QTest::qWaitForWindowExposed(w, kWindowWait));
      EXPECT_TRUE(QTest::qWaitForWindowActive(w, kWindowWait));
      w->rvEditor->setFocus();
      settle();
      w->Command("actSelectAll")->trigger();
      // The first key replaces the box's text.
      EXPECT_EQ(pressKeys(kPrivetMir), "");
      shown = waitForText(*w, kPrivetMirText);
      w->btnOK->click();
    });
    WItemComponent item(box->GetId());
    ASSERT_TRUE(RunTextBoxEditor(&main, f.site.GetPageAt(0), box.get(), &item));
    ASSERT_TRUE(ran);
    // OK records the new content for the page's undo list, which writes it.
    for (const TAttributeItem& a : item.Items) {
      if (a.Name == QLatin1String("rvf")) box->SetRvf(a.NewValue);
      else if (a.Name == QLatin1String("html")) box->SetHtmlCode(a.NewValue);
      else if (a.Name == QLatin1String("exporthtml")) box->SetExportHtml(a.NewValue);
    }
    EXPECT_EQ(shown.toStdString(), kPrivetMirText.toStdString());
    EXPECT_EQ(storedDocumentText(box.get(), false).toStdString(), kPrivetMirText.toStdString());
    EXPECT_EQ(htmlWords(box->GetHtmlCode()).toStdString(), kPrivetMirText.toStdString());
    EXPECT_EQ(htmlWords(box->GetExportHtml()).toStdString(), kPrivetMirText.toStdString());
  }
}

TEST(KeyboardLayoutTypingOnXServer, RussianKeysTypedIntoAnOpenCellAndOverSelectedCellsAreStoredAsTyped) {
  if (!onRealXServer()) GTEST_SKIP() << "needs a real X server (ctest's XServer_KeyboardTyping)";
  ViewWindowFixture f;
  RussianLayout layout;
  ASSERT_EQ(layout.fault, "");
  QWidget main;
  main.resize(1200, 800);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, kWindowWait));
  const QString expected = "[" + kPrivetMirText + U8("][][ёж][]");
  QString shown;
  ASSERT_TRUE(RunTableInsertInWindow(&main, f.component.get(), tableSize(2, 2), modally([&](TfrmEditorText& w) {
    TRVTableItemInfo& t = tableOf(w);
    ASSERT_NE(t.CellEditor(), nullptr);
    EXPECT_EQ(pressKeys(kPrivetMir), "");
    waitForText(w, "[" + kPrivetMirText + "][][][]");
    // Two cells selected; "old" in them goes with the first key.
    t.EditCell(1, 0);
    settle();
    typeKeys(QStringLiteral("old"));
    t.Select(1, 0, 0, 1);
    w.rvEditor->setFocus();
    settle();
    EXPECT_EQ(pressKeys({"Cyrillic_io", "Cyrillic_zhe"}), "");
    shown = waitForText(w, expected);
  })));
  EXPECT_EQ(shown.toStdString(), expected.toStdString());
  EXPECT_EQ(storedDocumentText(f.component.get(), false).toStdString(), expected.toStdString());
  EXPECT_EQ(htmlWords(f.component->GetExportHtml()).toStdString(), (kPrivetMirText + U8(" ёж")).toStdString());
}

// One box typed through several keyboard layouts in turn, as a user switches
// them: Greek, Hebrew and Arabic letters, a dead key composing a letter, a
// letter of the AltGr level and a compose-key sequence. Each layout's letters arrive as typed.
TEST(KeyboardLayoutTypingOnXServer, LettersOfOtherLayoutsDeadKeysAndAltGrAreStoredAsTyped) {
  if (!onRealXServer()) GTEST_SKIP() << "needs a real X server (ctest's XServer_KeyboardTyping)";
  struct Case {
    const char* what;
    QStringList setxkbmap;  // the layout
    QStringList keys;
    QString letters;
  };
  const Case cases[] = {
      {"Greek", {"-layout", "gr"}, {"Greek_OMEGA", "Greek_mu", "Greek_epsilon", "Greek_gamma", "Greek_alpha"},
       U8("Ωμεγα")},
      {"Hebrew", {"-layout", "il"}, {"hebrew_shin", "hebrew_lamed", "hebrew_waw", "hebrew_finalmem"}, U8("שלום")},
      {"Arabic", {"-layout", "ara"}, {"Arabic_seen", "Arabic_lam", "Arabic_alef", "Arabic_meem"}, U8("سلام")},
      {"dead keys", {"-layout", "us", "-variant", "intl"}, {"dead_acute", "e", "t", "dead_acute", "e"}, U8("été")},
      {"AltGr", {"-layout", "pl"}, {"ISO_Level3_Shift+l", "ISO_Level3_Shift+s"}, U8("łś")},
      {"Russian", {"-layout", "ru"}, {"Cyrillic_yu"}, U8("ю")},
      // The compose key on right Alt: Compose, o, / makes ø.
      {"a compose sequence", {"-layout", "us", "-option", "compose:ralt"}, {"Multi_key", "o", "slash"}, U8("ø")},
  };
  ViewWindowFixture f;
  auto box = f.site.GetPageAt(0)->NewComponent(ckText);
  box->SetWidth(300);
  box->SetHeight(120);
  TRVStyle sheet;
  SetupTextBoxStyle(sheet, clWindowText, QStringLiteral("DejaVu Sans"));
  TCustomRVData old;
  old.SetRVStyle(&sheet);
  old.SetRVFOptions(TextBoxRVFOptions());
  old.AddTextItem(QByteArray("Old text"), 0, 0);
  QByteArray rvf;
  ASSERT_TRUE(old.SaveRVF(rvf));
  box->SetRvf(RvfToBase64Lines(rvf));
  QWidget main;
  main.resize(1200, 800);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, kWindowWait));
  QString expected;
  bool ran = false;
  test::answerNextDialog<TfrmEditorText>([&](TfrmEditorText* w) {
    ran = true;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w, kWindowWait));
    EXPECT_TRUE(QTest::qWaitForWindowActive(w, kWindowWait));
    w->rvEditor->setFocus();
    settle();
    w->Command("actSelectAll")->trigger();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ASSERT_EQ(runTool(QStringLiteral("setxkbmap"), c.setxkbmap), "");
      QTest::qWait(300);
      // Each letter's keys go in once the one before has arrived, as a user
      // types: Qt queues a plain key's event but hands a composed letter over
      // at once, so keys sent faster than a busy window takes them can come in
      // out of order ("t" after the "é" typed behind it).
      for (const QStringList& letter : lettersOf(c.keys + QStringList{QStringLiteral("space")})) {
        const QString before = documentText(*w->rvEditor->RVData(), false);
        ASSERT_EQ(pressKeys(letter), "");
        (void)QTest::qWaitFor([&] { return documentText(*w->rvEditor->RVData(), false) != before; }, 10000);
      }
      expected += c.letters + QLatin1Char(' ');
      EXPECT_EQ(waitForText(*w, expected).toStdString(), expected.toStdString());
    }
    w->btnOK->click();
  });
  WItemComponent item(box->GetId());
  const bool accepted = RunTextBoxEditor(&main, f.site.GetPageAt(0), box.get(), &item);
  runTool(QStringLiteral("setxkbmap"),
          {QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-option"), QString()});
  ASSERT_TRUE(ran);
  ASSERT_TRUE(accepted);
  for (const TAttributeItem& a : item.Items)
    if (a.Name == QLatin1String("exporthtml")) box->SetExportHtml(a.NewValue);
  EXPECT_EQ(htmlWords(box->GetExportHtml()).toStdString(), expected.simplified().toStdString());
}
