// Embedded controls in text boxes, through the text-box window and the
// stored form: controls read with their bodies come back live after OK,
// save and open; records that cannot be made here stay as their bytes and
// the text after them stays too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "common/TestEnv.h"
#include "forms/textbox/TextBoxStore.h"
#include "forms/textbox/wEditorText.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/document/RVItem.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/textbox/RVTextBoxStore.h"
#include "richtext/RVControlTestUtil.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

struct ControlBox {
  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> old;
  TXMLWebSite site;
  TXMLWebComponent* c = nullptr;
  QString id;
  std::unique_ptr<TfrmEditorText> w;
  ControlBox() {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    old = setMessageService(std::move(m));
    InitPaths();
    site.NewSite();
    auto made = site.GetPageAt(0)->NewComponent(ckText);
    c = made.get();
    id = c->GetId();
    site.GetPageAt(0)->AddComponent(std::move(made));
    w = std::make_unique<TfrmEditorText>();
  }
  ~ControlBox() {
    w.reset();
    setMessageService(std::move(old));
  }
  // Stores a document of "before", the controls and "after", written as the
  // text-box window writes its documents.
  void storeControls(const QList<StoredControl>& controls, bool binary = true) {
    TRVStyle style;
    SetupTextBoxStyle(style, clWindowText);
    c->SetRvf(RvfToBase64Lines(rvfWith(controls, binary, TextBoxRVFOptions(), &style)));
  }
  TRichTextEdit* ed() const { return w->rvEditor; }
  // Types at the start of the document, as the user would.
  void typeAtStart(const QString& text) {
    ed()->setFocus();
    ed()->SetSelectionBounds(0, ed()->GetOffsBeforeItem(0), 0, ed()->GetOffsBeforeItem(0));
    for (const QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(ed(), &press);
    }
  }
  // OK, then the site saved and opened again: the box's stored document.
  QString okSaveAndOpen() {
    TAttributeList list;
    w->SaveToComponent(c, &list, true);
    const QString path = makeTempDir(QStringLiteral("controls")) + QStringLiteral("site.wss");
    EXPECT_TRUE(site.SaveToFile(path));
    TXMLWebSite opened;
    EXPECT_EQ(opened.LoadFromFile(path), 1);
    TXMLWebComponent* again = opened.GetPageAt(0)->FindComponent(id);
    EXPECT_NE(again, nullptr);
    return again ? again->GetRvf() : QString();
  }
};

// The body of the control record at ItemNo, as the document keeps a
// stand-in's record.
QByteArray standInBody(const TCustomRVData& d, int itemNo) {
  auto* item = dynamic_cast<const TRVControlItemInfo*>(d.GetItem(itemNo));
  if (!item || item->Control() || item->Lines.isEmpty()) return {};
  return item->Lines.last().Bytes;
}

}  // namespace

// A control of every class, read with its body: live in the window, one of
// them edited there, and after OK, save and open the same live controls with
// the same texts and sizes, in the window and in the stored form alike.
TEST(TextBoxControls, EveryControlClassComesBackLiveAfterOkSaveAndOpen) {
  for (const bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    ControlBox box;
    box.storeControls(OneControlOfEveryClass(), binary);
    box.w->LoadFromComponent(box.c);
    ASSERT_EQ(box.w->LastLoad(), TStoredLoad::Loaded);
    std::vector<ControlSummary> expected = SummarizeControls(*box.ed()->RVData());
    ASSERT_EQ(expected.size(), size_t(OneControlOfEveryClass().size()));
    for (const ControlSummary& s : expected) EXPECT_NE(s.text, QStringLiteral("(stand-in)")) << s;
    // The user types into the edit and into the text.
    QLineEdit* edit = nullptr;
    for (int i = 0; i < box.ed()->ItemCount() && !edit; ++i)
      if (auto* item = dynamic_cast<TRVControlItemInfo*>(box.ed()->GetItem(i)))
        edit = qobject_cast<QLineEdit*>(item->Control());
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("!"));
    expected[1].text += QStringLiteral("!");
    box.typeAtStart(QStringLiteral("Hi "));

    const QString stored = box.okSaveAndOpen();
    ControlBox reopened;
    reopened.c->SetRvf(stored);
    reopened.w->LoadFromComponent(reopened.c);
    ASSERT_EQ(reopened.w->LastLoad(), TStoredLoad::Loaded);
    EXPECT_EQ(SummarizeControls(*reopened.ed()->RVData()), expected);
    const TCustomRVData& d = *reopened.ed()->RVData();
    EXPECT_EQ(d.GetItemTextRaw(0), QByteArray("Hi before"));
    EXPECT_EQ(d.GetItemTextRaw(d.ItemCount() - 1), QByteArray("after"));
    // The services read the same document to the same controls and write
    // them back with their bodies.
    TextBoxDocument doc;
    ASSERT_EQ(doc.Load(stored), TextBoxLoadResult::Loaded);
    EXPECT_EQ(SummarizeControls(doc.Data()), expected);
    TextBoxStoredContent content;
    ASSERT_TRUE(doc.Save(SiteTextBoxLinkCodec(), false, content));
    TextBoxDocument again;
    ASSERT_EQ(again.Load(content.rvf), TextBoxLoadResult::Loaded);
    EXPECT_EQ(SummarizeControls(again.Data()), expected);
  }
}

// Records the window cannot make: each stays a stand-in holding its bytes,
// the reading goes on with the warning, and OK, save and open keep it and
// the text after it, in the window as in the stored form.
TEST(TextBoxControls, RecordsThatCannotBeMadeKeepTheirBytesAndTheTextAfterThem) {
  const QByteArray panelWithUnknownChild = [] {
    QByteArray b("TPF0");
    PropertyWriter w(b);
    w.WritePropName("TPanel");
    w.WritePropName("P");
    w.WritePropName("Width");
    w.WriteInteger(80);
    w.WriteListEnd();
    w.WritePropName("TShellListView");
    w.WritePropName("S");
    w.WriteListEnd();
    w.WriteListEnd();
    w.WriteListEnd();
    return b;
  }();
  QStringList many;
  for (int i = 0; i <= kMaxControlListItems; ++i) many << QString::number(i);
  struct Case {
    const char* name;
    QByteArray cls, body;
  };
  const Case cases[] = {
      {"unregistered class", "TTrackBar", Stream("TTrackBar", "T").Size(150, 30).Int("Position", 7).End()},
      {"negative size", "TEdit", Stream("TEdit", "E").Size(-40, 21).Str("Text", "kept").End()},
      {"absurd place", "TButton", Stream("TButton", "B").Int("Left", 2000000000).Size(75, 25).End()},
      {"unknown child class", "TPanel", panelWithUnknownChild},
      {"class line and stream disagree", "TButton", Stream("TEdit", "E").Size(100, 21).End()},
      {"more items than a list may hold", "TListBox",
       Stream("TListBox", "L").Size(100, 80).Strings("Items.Strings", many).End()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlBox box;
    box.storeControls({{"X", c.cls, c.body}});
    box.w->LoadFromComponent(box.c);
    ASSERT_EQ(box.w->LastLoad(), TStoredLoad::Loaded);
    EXPECT_TRUE(box.boxes->boxes.isEmpty());
    EXPECT_TRUE(box.ed()->RVFWarnings() & rvfwUnknownCtrls);
    ASSERT_EQ(box.ed()->ItemCount(), 3);
    EXPECT_TRUE(standInBody(*box.ed()->RVData(), 1) == c.body);
    box.typeAtStart(QStringLiteral("Hi "));
    const QString stored = box.okSaveAndOpen();

    ControlBox reopened;
    reopened.c->SetRvf(stored);
    reopened.w->LoadFromComponent(reopened.c);
    ASSERT_EQ(reopened.w->LastLoad(), TStoredLoad::Loaded);
    const TCustomRVData& d = *reopened.ed()->RVData();
    ASSERT_EQ(d.ItemCount(), 3);
    EXPECT_EQ(d.GetItemTextRaw(0), QByteArray("Hi before"));
    EXPECT_TRUE(standInBody(d, 1) == c.body);
    EXPECT_EQ(d.GetItemTextRaw(2), QByteArray("after"));

    TextBoxDocument doc;
    ASSERT_EQ(doc.Load(stored), TextBoxLoadResult::Loaded);
    ASSERT_EQ(doc.Data().ItemCount(), 3);
    EXPECT_TRUE(standInBody(doc.Data(), 1) == c.body);
    TextBoxStoredContent content;
    ASSERT_TRUE(doc.Save(SiteTextBoxLinkCodec(), false, content));
    QByteArray before, after;
    ASSERT_TRUE(Base64LinesToRvf(stored, before));
    ASSERT_TRUE(Base64LinesToRvf(content.rvf, after));
    EXPECT_TRUE(after == before);
  }
}

// Controls the user fills past what a stored control may hold to be made
// again (lines of a memo, items of a list, bytes of its record): OK asks
// first and names them; No keeps the window open, Yes stores them whole, and
// they come back as stand-ins keeping every byte. Within the limits OK asks
// nothing and the control comes back live.
TEST(TextBoxControls, OkAsksBeforeStoringAControlBeyondWhatCanBeEditedAgain) {
  QStringList lines;
  for (int i = 0; i < kMaxControlMemoLines; ++i) lines << QString::number(i);
  QStringList items;
  for (int i = 0; i <= kMaxControlListItems; ++i) items << QString::number(i);
  struct Case {
    const char* name;
    std::function<void(QWidget*)> fill;  // what the user did to the control
    bool beyond;
  };
  const Case cases[] = {
      {"a memo at the line limit", [&](QWidget* w) { static_cast<QPlainTextEdit*>(w)->setPlainText(lines.join('\n')); },
       false},
      {"a memo one line over",
       [&](QWidget* w) { static_cast<QPlainTextEdit*>(w)->setPlainText(lines.join('\n') + "\nlast"); }, true},
      {"a memo of fewer but longer lines than its record may hold",
       [](QWidget* w) {
         const QString line(int(kMaxControlStreamBytes / (kMaxControlMemoLines / 2)) + 10, 'x');
         static_cast<QPlainTextEdit*>(w)->setPlainText(QStringList(kMaxControlMemoLines / 2, line).join('\n'));
       },
       true},
      {"a list one item over",
       [&](QWidget* w) {
         auto* list = static_cast<QListWidget*>(w);
         list->clear();
         list->addItems(items);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlBox box;
    const bool list = QByteArray(c.name).contains("list");
    box.storeControls({list ? StoredControl{"LB", "TListBox", Stream("TListBox", "LB").Size(100, 80).End()}
                            : StoredControl{"M", "TMemo", Stream("TMemo", "M").Size(120, 60).End()}});
    box.w->LoadFromComponent(box.c);
    auto* item = dynamic_cast<TRVControlItemInfo*>(box.ed()->GetItem(1));
    ASSERT_TRUE(item && item->Control());
    c.fill(item->Control());
    const QByteArray filled = SaveControlToStream(item->Control());
    box.w->setResult(QDialog::Rejected);
    box.boxes->answers = {IDNO};
    box.w->btnOK->click();
    if (!c.beyond) {
      EXPECT_TRUE(box.boxes->boxes.isEmpty());
      EXPECT_EQ(box.w->result(), QDialog::Accepted);
    } else {
      ASSERT_EQ(box.boxes->boxes.size(), 1);
      const QString asked = box.boxes->boxes[0].text;
      EXPECT_TRUE(asked.contains(list ? "LB" : "M")) << asked.toStdString();
      EXPECT_TRUE(asked.contains("cannot be edited")) << asked.toStdString();
      EXPECT_EQ(box.boxes->boxes[0].flags & 0xF, unsigned(MB_YESNO));
      EXPECT_EQ(box.w->result(), QDialog::Rejected);  // still open
      box.boxes->answers = {IDYES};
      box.w->btnOK->click();
      EXPECT_EQ(box.boxes->boxes.size(), 2);
      EXPECT_EQ(box.w->result(), QDialog::Accepted);
    }
    const QString stored = box.okSaveAndOpen();
    ControlBox reopened;
    reopened.c->SetRvf(stored);
    reopened.w->LoadFromComponent(reopened.c);
    ASSERT_EQ(reopened.w->LastLoad(), TStoredLoad::Loaded);
    const TCustomRVData& d = *reopened.ed()->RVData();
    ASSERT_EQ(d.ItemCount(), 3);
    auto* again = dynamic_cast<const TRVControlItemInfo*>(d.GetItem(1));
    ASSERT_NE(again, nullptr);
    if (c.beyond) {
      EXPECT_TRUE(standInBody(d, 1) == filled);
    } else {
      ASSERT_NE(again->Control(), nullptr);
      EXPECT_TRUE(SaveControlToStream(again->Control()) == filled);
    }
  }
}
