// The program clipboard: copy writes the objects' XML under our format,
// paste brings them back as new objects (offset on the same page, kept in
// place on another), cut and paste are one undo step each, text and
// pictures of other programs become new objects, and data that is not
// ours in shape pastes nothing harmful.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTreeWidget>

#include <memory>
#include <utility>
#include <vector>

#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "common/PictureBytes.h"
#include "common/TestEnv.h"
#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/commands/cwClipBoard.h"
#include "editor/window/wEditMain.h"
#include "model/cwMruManager.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/MessageService.h"
#include "platform/PastedPicture.h"
#include "platform/PictureFile.h"
#include "richtext/document/CRVData.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

// The format name the clipboard class declares. Every read and write of program data in these
// tests goes through it, so the tests follow any change to TTavolinClipBoard::MimeType.
const QString kMime = QString::fromLatin1(TTavolinClipBoard::MimeType);

struct ClipFixture : test::EditorSiteFixture {
  ClipFixture() : EditorSiteFixture(QStringLiteral("clip.wss"), true) {}
  // The whole page node, layout whitespace included. Tests take it before an action and compare it
  // after undo or after a refused paste, so any leftover change fails byte for byte.
  QByteArray xml() const { return page()->GetNode().toXml(); }
  // Every object element in body order, with all attributes and content;
  // the layout whitespace between them does not count.
  QByteArray objectsXml() const {
    QByteArray all;
    for (const XmlElement& e : page()->GetBodyNode().childElements()) all += e.toXml() + '\n';
    return all;
  }
  // Gives nullptr when the id is not on the current page. The cut tests use that to show that an
  // object is gone.
  TXMLWebComponent* obj(const QString& id) const { return page()->FindComponent(id); }
  // Ids in the editor's selection order. Tests that check a paste sort both lists first, because
  // they assert no order for pasted objects.
  QStringList selected() const {
    QStringList ids;
    for (const auto& r : editor->Selection()) ids << r->id;
    return ids;
  }
  void select(const QStringList& ids) {
    editor->ClearSelection();
    // The design document names each object's element "CMP-" plus the object id. The ASSERT_EQ
    // below requires the selection to come back in the same order as requested.
    for (const QString& id : ids) editor->SelectElement(doc->getElementById("CMP-" + id));
    ASSERT_EQ(selected(), ids);
  }
  QByteArray clipboardData() const {
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    // Empty when the clipboard holds no mime data, and also when it holds data only in other
    // formats, since QMimeData::data returns an empty array for an absent format.
    return d ? d->data(kMime) : QByteArray();
  }
  void putOurData(const QByteArray& bytes) {
    // Writes raw bytes under our format without going through copy, so the hostile-data test can
    // feed any shape. Qt's clipboard takes ownership of the QMimeData passed to setMimeData.
    auto* d = new QMimeData;
    d->setData(kMime, bytes);
    QGuiApplication::clipboard()->setMimeData(d);
  }
  // Objects added since the page had count objects, topmost last.
  QStringList idsFrom(int count) const {
    QStringList ids;
    // Relies on new objects being appended to the component list. With 7 objects before a paste of
    // 2, idsFrom(7) reads indexes 7 and 8.
    for (int i = count; i < page()->GetComponentCount(); ++i) ids << page()->GetComponent(i)->GetId();
    return ids;
  }
  TXMLWebComponent* newestObject() const {
    TXMLWebComponent* top = nullptr;
    for (int i = 0; i < page()->GetComponentCount(); ++i)
      if (!top || page()->GetComponent(i)->GetZOrder() > top->GetZOrder()) top = page()->GetComponent(i);
    return top;
  }
};

}  // namespace

// Copy writes a clipboard element with the current page id as PID and the selected objects' XML in
// sequence. A single NUL byte follows it. The same bytes appear on the system clipboard and in the
// program's own Buffer.
TEST(ProgramClipboard, CopyWritesTheWrappedXmlWithOneNulAndNothingElse) {
  ClipFixture f;
  f.select({"html1", "text1"});
  f.editor->actCopyExecute();
  const QByteArray expected = "<clipboard PID=\"p3001\">" + f.obj("html1")->GetNode().toXml() +
                              f.obj("text1")->GetNode().toXml() + "</clipboard>" +
                              QByteArray(1, '\0');
  EXPECT_EQ(f.clipboardData(), expected);
  EXPECT_EQ(TavolinClipBoard->Buffer(), expected);
  // The rich-text payload travels inside the component XML as it stands.
  EXPECT_TRUE(f.clipboardData().contains("<rvf>LTgxMw==</rvf>"));
  // Only our format is offered, so other programs see no text or picture from a copy.
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{kMime});
  EXPECT_FALSE(TavolinClipBoard->IsEmpty());

  // LoadFromClipboard parses the bytes back. Indexes past either end (2 and -1) give a null node
  // rather than an error.
  TavolinClipBoard->LoadFromClipboard();
  EXPECT_EQ(TavolinClipBoard->GetCount(), 2);
  EXPECT_EQ(TavolinClipBoard->GetPageId(), "p3001");
  EXPECT_EQ(TavolinClipBoard->GetNode(0).attribute("id"), "html1");
  EXPECT_EQ(TavolinClipBoard->GetNode(1).attribute("id"), "text1");
  EXPECT_TRUE(TavolinClipBoard->GetNode(2).isNull());
  EXPECT_TRUE(TavolinClipBoard->GetNode(-1).isNull());
}

// With nothing selected, copy leaves the text another program put there untouched. IsEmpty stays
// true because that text is not in our format.
TEST(ProgramClipboard, CopyWithNothingSelectedLeavesTheClipboardAlone) {
  ClipFixture f;
  QGuiApplication::clipboard()->setText("kept");
  f.editor->ClearSelection();
  f.editor->actCopyExecute();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  EXPECT_TRUE(TavolinClipBoard->IsEmpty());
}

TEST(ProgramClipboard, ActionsFollowSelectionAndClipboard) {
  ClipFixture f;
  f.editor->ClearSelection();
  EXPECT_FALSE(f.editor->action("actCopy")->isEnabled());
  EXPECT_FALSE(f.editor->action("actCut")->isEnabled());
  EXPECT_FALSE(f.editor->action("actPaste")->isEnabled());
  f.select({"html1"});
  EXPECT_TRUE(f.editor->action("actCopy")->isEnabled());
  EXPECT_TRUE(f.editor->action("actCut")->isEnabled());
  EXPECT_TRUE(f.editor->action("actDelete")->isEnabled());
  f.editor->actCopyExecute();
  EXPECT_TRUE(f.editor->action("actPaste")->isEnabled());
  EXPECT_EQ(f.editor->action("actCopy")->text(), "&Copy");
  EXPECT_EQ(f.editor->action("actCut")->text(), "Cu&t");
  EXPECT_EQ(f.editor->action("actPaste")->text(), "&Paste");
  EXPECT_EQ(f.editor->action("actPaste")->shortcut(), QKeySequence("Ctrl+V"));
}

// Pasting onto the page it came from moves the copy 10 pixels right and down (text1 at 100,100
// lands at 110,110). It drops the fp and lp attributes and gives the copy a new id and file name.
// The rich-text payload is kept.
TEST(ProgramClipboard, PasteOnTheSamePageOffsetsDropsPublicationAndRenames) {
  ClipFixture f;
  f.select({"text1"});
  f.editor->actCopyExecute();
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  const QByteArray before = f.xml();
  f.editor->actPasteExecute();

  ASSERT_EQ(f.idsFrom(count), QStringList{"text2"});
  TXMLWebComponent* c = f.obj("text2");
  EXPECT_EQ(c->GetLeft(), 110);
  EXPECT_EQ(c->GetTop(), 110);
  EXPECT_FALSE(c->GetNode().hasAttribute("fp"));
  EXPECT_FALSE(c->GetNode().hasAttribute("lp"));
  // Zorder equal to the old object count puts the copy above every object that was there.
  EXPECT_EQ(c->GetZOrder(), count);
  EXPECT_NE(c->GetFileName(), "text100");
  EXPECT_FALSE(c->GetFileName().isEmpty());
  EXPECT_EQ(c->GetNode().firstChildElement("rvf").text(), "LTgxMw==");
  EXPECT_EQ(f.selected(), QStringList{"text2"});
  EXPECT_NE(f.doc->getElementById("CMP-text2"), nullptr);
  // The original stays as it was.
  EXPECT_EQ(f.obj("text1")->GetLeft(), 100);
  EXPECT_EQ(f.obj("text1")->GetAttr("fp"), "1");

  // The paste is one undo step. Undo restores the page XML byte for byte, and redo brings back
  // exactly the pasted state.
  EXPECT_EQ(f.undo()->Count(), undoCount + 1);
  const QByteArray after = f.xml();
  f.editor->actUndoExecute();
  EXPECT_EQ(f.xml(), before);
  EXPECT_EQ(f.doc->getElementById("text2"), nullptr);
  f.editor->actRedoExecute();
  EXPECT_EQ(f.xml(), after);
}

// html1 sits above html2 although it is selected first. The paste goes by stacking, not selection,
// so html2 comes first. Both get the same 10-pixel offset: html2 at 50 goes to 60, html1 at 300
// goes to 310.
TEST(ProgramClipboard, PastedObjectsLandOnTopInTheirStackingOrderUngroupedAndSelected) {
  ClipFixture f;
  // Selection order differs from stacking: html1 is above html2.
  f.select({"html1", "html2"});
  f.editor->actCopyExecute();
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  const QByteArray before = f.xml();
  f.editor->actPasteExecute();

  const QStringList pasted = f.idsFrom(count);
  ASSERT_EQ(pasted.size(), 2);
  // html2 was lower, so it is pasted first and gets the lower new zorder.
  TXMLWebComponent* low = f.obj(pasted[0]);
  TXMLWebComponent* high = f.obj(pasted[1]);
  EXPECT_EQ(low->GetLeft(), 60);
  EXPECT_EQ(high->GetLeft(), 310);
  EXPECT_EQ(low->GetZOrder(), count);
  EXPECT_EQ(high->GetZOrder(), count + 1);
  // Pasted copies leave their group: number 0 and an empty group name.
  EXPECT_EQ(low->GetGroup(), 0);
  EXPECT_EQ(low->GetGroupName(), "");
  // An attribute holding & survives the trip through the clipboard XML unchanged.
  EXPECT_EQ(high->GetAttr("code"), "x & y");
  for (const QString& id : pasted) EXPECT_FALSE(id == "html1" || id == "html2") << id.toStdString();
  QStringList sel = f.selected();
  sel.sort();
  QStringList want = pasted;
  want.sort();
  EXPECT_EQ(sel, want);

  // One undo step takes both away.
  EXPECT_EQ(f.undo()->Count(), undoCount + 1);
  f.editor->actUndoExecute();
  EXPECT_EQ(f.xml(), before);
  EXPECT_EQ(f.page()->GetComponentCount(), count);
}

// The object tree shows the pasted objects selected, changed once for them
// all rather than once per object.
TEST(ProgramClipboard, PasteSelectsAllPastedObjectsInOneStep) {
  // Four copied objects of mixed kinds. The selectionChanged counter on the object tree catches
  // per-object updates.
  ClipFixture f;
  f.select({"text1", "html1", "html2", "bookmark1"});
  f.editor->actCopyExecute();
  const int count = f.page()->GetComponentCount();
  QTreeWidget* tree = f.editor->objectTree();
  ASSERT_TRUE(tree);
  int treeChanges = 0;
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged,
                   [&] { ++treeChanges; });
  f.editor->actPasteExecute();
  QStringList pasted = f.idsFrom(count);
  ASSERT_EQ(pasted.size(), 4);
  // Clearing the old selection, then the new one.
  EXPECT_LE(treeChanges, 2);
  QStringList highlighted;
  for (const QTreeWidgetItem* node : tree->selectedItems()) highlighted << node->text(0);
  QStringList sel = f.selected();
  sel.sort();
  highlighted.sort();
  pasted.sort();
  EXPECT_EQ(sel, pasted);
  // The tree's highlighted item texts must equal the pasted ids, so the tree labels objects by id
  // here.
  EXPECT_EQ(highlighted, pasted);
}

// On another page the copies keep their positions, ids, fp and lp attributes. Page p3002 starts
// empty here, so the copies take zorders 0 and 1 in stacking order.
TEST(ProgramClipboard, PasteOnAnotherPageKeepsPositionsAndPublicationState) {
  ClipFixture f;
  f.select({"text1", "html1"});
  f.editor->actCopyExecute();
  f.editor->SwitchToPage(1);
  ASSERT_EQ(f.page()->GetId(), "p3002");
  f.editor->actPasteExecute();
  ASSERT_EQ(f.page()->GetComponentCount(), 2);
  TXMLWebComponent* text = f.obj("text1");
  TXMLWebComponent* html = f.obj("html1");
  ASSERT_TRUE(text && html);
  EXPECT_EQ(text->GetLeft(), 100);
  EXPECT_EQ(text->GetTop(), 100);
  EXPECT_EQ(text->GetAttr("fp"), "1");
  EXPECT_EQ(text->GetAttr("lp"), "1");
  EXPECT_EQ(html->GetLeft(), 300);
  EXPECT_EQ(text->GetZOrder(), 0);
  EXPECT_EQ(html->GetZOrder(), 1);
  // After the page switch, the paste is the only entry on the undo list.
  EXPECT_EQ(f.undo()->Count(), 1);
}

// A bookmark's bookname and a form text field's formname follow the new id they get on paste. The
// radio field keeps its formname "choice" while its id changes.
TEST(ProgramClipboard, BookmarksAndFormFieldsGetFreshNames) {
  ClipFixture f;
  f.select({"bookmark1", "formtext1", "formradio1"});
  f.editor->actCopyExecute();
  const int count = f.page()->GetComponentCount();
  f.editor->actPasteExecute();
  const QStringList pasted = f.idsFrom(count);
  ASSERT_EQ(pasted.size(), 3);
  TXMLWebComponent* bookmark = f.obj(pasted[0]);
  TXMLWebComponent* text = f.obj(pasted[1]);
  TXMLWebComponent* radio = f.obj(pasted[2]);
  EXPECT_EQ(bookmark->GetType(), int(ckBookmark));
  EXPECT_NE(bookmark->GetId(), "bookmark1");
  EXPECT_EQ(bookmark->GetAttr("bookname"), bookmark->GetId());
  EXPECT_NE(text->GetId(), "formtext1");
  EXPECT_EQ(text->GetAttr("formname"), text->GetId());
  EXPECT_NE(radio->GetId(), "formradio1");
  EXPECT_EQ(radio->GetAttr("formname"), "choice");
}

// A pasted field belongs to the pasted copy of its form, also when it lies
// below the form; one pasted without its form keeps it where the page has
// it and stands alone on a page that lacks it (pages leave out the fields of
// a form they do not have); the paste undoes and redoes so.
TEST(ProgramClipboard, PastedFormFieldsFollowTheirPastedFormOrStandAlone) {
  // Roles: F1 the example form with N (name) and M (message); F2 a second
  // form with its field X, stacked below F2.
  struct Case {
    const char* name;
    QStringList copied;
    int targetPage;
    // Per pasted field: "=R" the pasted copy of form R, "R" form R as it is,
    // "" no form.
    QHash<QString, QString> form;
  };
  // Each case lists the copied roles, the page the paste goes to (0 is the page copied from, 1 the
  // other page), and the form each pasted field should name.
  const Case cases[] = {
      {"forms and fields, same page", {"F1", "N", "M", "F2", "X"}, 0, {{"N", "=F1"}, {"M", "=F1"}, {"X", "=F2"}}},
      {"forms and fields, other page", {"F1", "N", "F2", "X"}, 1, {{"N", "=F1"}, {"X", "=F2"}}},
      {"fields alone, same page", {"X", "N"}, 0, {{"X", "F2"}, {"N", "F1"}}},
      {"fields alone, page without forms", {"X", "N"}, 1, {{"X", ""}, {"N", ""}}},
  };
  // A fresh fixture per case, so one case's paste does not change the next case's page.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipFixture f;
    f.editor->mFormExampleClick();
    // Adds a second form after the example form, then a text field. The assertion at 323 shows
    // that the field lands in that second form.
    f.editor->actFormExecute(ffForm);
    f.editor->actFormExecute(ffText);
    QHash<QString, TXMLWebComponent*> role;
    for (int i = 0; i < f.page()->GetComponentCount(); ++i) {
      TXMLWebComponent* o = f.page()->GetComponent(i);
      if (o->GetType() != ckForm) continue;
      const QString name = o->GetAttr("formname");
      if (name == "name") role["N"] = o;
      if (name == "message") role["M"] = o;
      // The example form comes first in component order, so the first ffForm object found takes
      // role F1 and the next takes F2.
      if (o->GetAttrInt("formtype") == ffForm) role[role.contains("F1") ? "F2" : "F1"] = o;
    }
    // F1, F2, N and M must all be found before X is added.
    ASSERT_EQ(role.size(), 4);
    role["X"] = f.newestObject();
    ASSERT_EQ(role["X"]->GetAttr("parentform"), role["F2"]->GetId());
    // Renaming F2 gives the two forms different names, so a field that took the wrong form's name
    // would fail.
    role["F2"]->SetAttr("formname", "second");
    // Sinks X below its form to cover a field stacked under the form it belongs to.
    role["X"]->SetZOrder(role["F2"]->GetZOrder() - 1);
    // The paste keeps the copied stacking order: the roles in that order.
    QStringList order = c.copied;
    // Paste order is stacking order. order.indexOf(role) is therefore the index into the pasted
    // ids. stable_sort keeps the copied sequence for equal zorders.
    std::stable_sort(order.begin(), order.end(),
                     [&](const QString& a, const QString& b) { return role[a]->GetZOrder() < role[b]->GetZOrder(); });
    QStringList ids;
    for (const QString& r : c.copied) ids << role[r]->GetId();
    QHash<QString, QString> copiedFormNames;
    // Taken before the copy, these are the names an unpasted form should still show in the "R"
    // cases.
    for (const QString& r : c.copied) copiedFormNames[r] = role[r]->GetAttr("parentformname");
    const QHash<QString, QString> formIds = {{"F1", role["F1"]->GetId()}, {"F2", role["F2"]->GetId()}};
    f.select(ids);
    f.editor->actCopyExecute();
    if (c.targetPage) f.editor->SwitchToPage(c.targetPage);
    const int count = f.page()->GetComponentCount();
    f.editor->actPasteExecute();
    const QStringList pasted = f.idsFrom(count);
    ASSERT_EQ(pasted.size(), order.size());
    // "=R" expects the id and name of R's pasted copy. "R" expects the original form's id and
    // name. "" expects both attributes empty, with parentform absent from the node altogether.
    const auto check = [&] {
      for (auto it = c.form.cbegin(); it != c.form.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        TXMLWebComponent* field = f.obj(pasted[order.indexOf(it.key())]);
        ASSERT_NE(field, nullptr);
        QString id, name;
        if (it->startsWith('=')) {
          TXMLWebComponent* form = f.obj(pasted[order.indexOf(it->mid(1))]);
          ASSERT_NE(form, nullptr);
          id = form->GetId();
          name = form->GetAttr("formname");
        } else if (!it->isEmpty()) {
          id = formIds[*it];
          name = copiedFormNames[it.key()];
        }
        EXPECT_EQ(field->GetAttr("parentform"), id);
        EXPECT_EQ(field->GetAttr("parentformname"), name);
        EXPECT_EQ(field->GetNode().hasAttribute("parentform"), !id.isEmpty());
      }
    };
    // Run once after the paste and again after undo and redo, so the redone objects must carry the
    // same form links.
    check();
    f.editor->actUndoExecute();
    EXPECT_EQ(f.page()->GetComponentCount(), count);
    f.editor->actRedoExecute();
    check();
  }
}

// Copying a shared object writes its master's content as ordinary attributes. The code attribute
// is XML-escaped, and no include or global attribute is written. The master in the site keeps its
// own include list.
TEST(ProgramClipboard, SharedObjectTravelsAsAnOrdinaryCopyOfItsMaster) {
  ClipFixture f;
  f.select({"g_html1"});
  f.editor->actCopyExecute();
  const QByteArray data = f.clipboardData();
  EXPECT_TRUE(data.contains("code=\"&lt;b&gt;shared&lt;/b&gt;\"")) << data.toStdString();
  EXPECT_FALSE(data.contains("include=")) << data.toStdString();
  EXPECT_FALSE(data.contains("global=")) << data.toStdString();
  // The master keeps its own list.
  EXPECT_EQ(CurrentSite->FindGlobalComponent("g_html1")->GetAttr("include"), "p3001");

  const int count = f.page()->GetComponentCount();
  f.editor->actPasteExecute();
  const QStringList pasted = f.idsFrom(count);
  ASSERT_EQ(pasted.size(), 1);
  TXMLWebComponent* c = f.obj(pasted[0]);
  // The pasted copy is a normal page object: not global, and without the g_ prefix in its id.
  EXPECT_FALSE(c->IsGlobal());
  EXPECT_FALSE(c->GetId().startsWith("g_"));
  EXPECT_EQ(c->GetAttr("code"), "<b>shared</b>");
  EXPECT_EQ(c->GetLeft(), 30);
}

// Cut removes the objects from the page and from the design document, clears the selection, and
// writes the clipboard starting with text1 as a type 2 component. All of this is one undo step.
TEST(ProgramClipboard, CutRemovesAndOneUndoRestoresTheXmlExactly) {
  ClipFixture f;
  const QByteArray before = f.objectsXml();
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  f.select({"text1", "html1"});
  f.editor->actCutExecute();
  EXPECT_EQ(f.obj("text1"), nullptr);
  EXPECT_EQ(f.obj("html1"), nullptr);
  EXPECT_EQ(f.doc->getElementById("text1"), nullptr);
  EXPECT_TRUE(f.selected().isEmpty());
  EXPECT_EQ(f.page()->GetComponentCount(), count - 2);
  EXPECT_TRUE(f.clipboardData().startsWith("<clipboard PID=\"p3001\"><Component type=\"2\" id=\"text1\""));
  EXPECT_EQ(f.undo()->Count(), undoCount + 1);
  EXPECT_TRUE(f.editor->action("actUndo")->isEnabled());

  f.editor->actUndoExecute();
  // Undo must give back every object element exactly, attributes and order included. Comparing as
  // std::string prints both sides on failure.
  EXPECT_EQ(f.objectsXml().toStdString(), before.toStdString());
  EXPECT_EQ(f.page()->GetComponentCount(), count);

  // Cut then paste on the same page: back 10 pixels off, with the old id free again.
  f.editor->actRedoExecute();
  f.editor->actPasteExecute();
  ASSERT_NE(f.obj("text1"), nullptr);
  EXPECT_EQ(f.obj("text1")->GetLeft(), 110);
}

TEST(ProgramClipboard, CutOfASharedObjectTakesItOffThisPageOnlyWithoutAsking) {
  ClipFixture f;
  // The fixture's message service records every box. An unchanged count shows that no question was
  // asked.
  auto* boxes = static_cast<RecordingMessageService*>(&messageService());
  const int shown = int(boxes->boxes.size());
  f.select({"g_html1"});
  f.editor->actCutExecute();
  EXPECT_EQ(int(boxes->boxes.size()), shown);
  EXPECT_EQ(f.obj("g_html1"), nullptr);
  // Only this page's placement goes away; the site still holds the master.
  EXPECT_NE(CurrentSite->FindGlobalComponent("g_html1"), nullptr);
}

// DesignKeyDown returns true for each handled key. Ctrl+X cuts the copy that Ctrl+V just pasted
// and selected.
TEST(ProgramClipboard, KeysOfTheDesignViewCopyCutAndPaste) {
  ClipFixture f;
  f.select({"html1"});
  EXPECT_TRUE(f.editor->DesignKeyDown(Qt::Key_C, Qt::ControlModifier));
  EXPECT_FALSE(TavolinClipBoard->IsEmpty());
  const int count = f.page()->GetComponentCount();
  EXPECT_TRUE(f.editor->DesignKeyDown(Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(f.page()->GetComponentCount(), count + 1);
  const QStringList sel = f.selected();
  ASSERT_EQ(sel.size(), 1);
  EXPECT_TRUE(f.editor->DesignKeyDown(Qt::Key_X, Qt::ControlModifier));
  EXPECT_EQ(f.page()->GetComponentCount(), count);
  EXPECT_EQ(f.obj(sel[0]), nullptr);
}

// Text from another program is not our format, so IsEmpty is true, yet CanPaste still reports it
// as pasteable.
TEST(ProgramClipboard, ForeignTextBecomesAWideTextBoxAtTheClickPoint) {
  ClipFixture f;
  QGuiApplication::clipboard()->setText("Hello <world>\nsecond line");
  ASSERT_TRUE(TavolinClipBoard->IsEmpty());
  EXPECT_TRUE(TfrmEditMain::CanPaste());
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  f.editor->actPasteExecute();
  const QStringList pasted = f.idsFrom(count);
  ASSERT_EQ(pasted.size(), 1);
  TXMLWebComponent* c = f.obj(pasted[0]);
  EXPECT_EQ(c->GetType(), int(ckText));
  // The new text box is 412 wide and is placed at the editor's press point, not at an offset.
  EXPECT_EQ(c->GetWidth(), 412);
  EXPECT_EQ(c->GetLeft(), f.editor->PressPoint().x());
  EXPECT_EQ(c->GetTop(), f.editor->PressPoint().y());
  // A real rich-text document, one paragraph per line, with its two HTML forms.
  TextBoxDocument doc;
  // The rvf attribute loads as a real text box document with one item per line. Item 1 starts a
  // paragraph.
  ASSERT_EQ(doc.Load(c->GetRvf()), TextBoxLoadResult::Loaded);
  ASSERT_EQ(doc.Data().ItemCount(), 2);
  EXPECT_EQ(doc.ItemText(0), "Hello <world>");
  EXPECT_EQ(doc.ItemText(1), "second line");
  EXPECT_TRUE(doc.Data().IsParaStart(1));
  const QString html = c->GetHtmlCode();
  // The generated HTML escapes < and >, uses Arial, and its export form carries the tvld class.
  EXPECT_TRUE(html.contains("Hello &lt;world&gt;")) << html.toStdString();
  EXPECT_TRUE(html.contains("face=\"Arial\"")) << html.toStdString();
  EXPECT_TRUE(c->GetExportHtml().contains("class=\"tvld\"")) << c->GetExportHtml().toStdString();
  EXPECT_EQ(c->GetAttr("editorbgcolor"), "536870911");
  // Two lines of 10-point text.
  EXPECT_GE(c->GetHeight(), 26);
  EXPECT_LT(c->GetHeight(), 60);
  EXPECT_EQ(f.selected(), QStringList{pasted[0]});
  EXPECT_EQ(f.undo()->Count(), undoCount + 1);
}

TEST(ProgramClipboard, ForeignPictureIsSavedAsNumberedPasteJpgAndInserted) {
  ClipFixture f;
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QDir(ImportFolder).removeRecursively();
  // Checked before deleting anything: the folder must lie in the test sandbox.
  ASSERT_TRUE(ImportFolder.startsWith(test::sandboxRoot())) << ImportFolder.toStdString();
  const int count = f.page()->GetComponentCount();
  // The second paste finds paste.jpg taken and writes paste1.jpg. Each picture becomes the last
  // component, sized and recording its origin size from the image.
  for (const char* name : {"paste.jpg", "paste1.jpg"}) {
    QGuiApplication::clipboard()->setImage(image);
    f.editor->actPasteExecute();
    const QString file = ImportFolder + name;
    ASSERT_TRUE(QFileInfo::exists(file)) << name;
    QImage saved(file);
    EXPECT_EQ(saved.size(), QSize(40, 30));
    TXMLWebComponent* c = f.page()->GetComponent(f.page()->GetComponentCount() - 1);
    EXPECT_EQ(c->GetType(), int(ckImage));
    EXPECT_EQ(c->GetAttr("src"), file);
    EXPECT_EQ(c->GetAttr("previewfile"), file);
    EXPECT_EQ(c->GetWidth(), 40);
    EXPECT_EQ(c->GetHeight(), 30);
    EXPECT_EQ(c->GetAttrInt("originwidth"), 40);
    EXPECT_EQ(c->GetAttrInt("originheight"), 30);
  }
  EXPECT_EQ(f.page()->GetComponentCount(), count + 2);
}

// A picture of another program is read from the payload's bytes: one that
// reads becomes a picture object of its size; any other is refused with its
// reason and changes nothing, neither the page, nor the undo list, nor the
// import folder.
TEST(ProgramClipboard, ForeignPicturePayloadsPasteAtTheirSizeOrAreRefusedWithTheirReason) {
  // Each refusal message starts with this sentence; a reason follows it.
  const QString refused = QStringLiteral("The picture on the clipboard could not be pasted. ");
  const QByteArray png = test::EncodedPicture(40, 30, "PNG");
  QImage gifPicture(9, 9, QImage::Format_RGB32);
  gifPicture.fill(Qt::darkRed);
  QByteArray gif;
  ASSERT_TRUE(EncodeGif(gifPicture, &gif));
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> formats;
    QSize size;       // valid: pasted at this size
    // A message ending in a space matches any text that starts with it and has more than three
    // further characters.
    QString message;  // else the message; ending in a space: any reason after it
  };
  const Case cases[] = {
      {"png", {{"image/png", png}}, {40, 30}, {}},
      {"bmp", {{"image/bmp", test::EncodedPicture(33, 7, "BMP")}}, {33, 7}, {}},
      {"gif under Qt's name", {{"application/x-qt-image", gif}}, {9, 9}, {}},
      {"bmp claiming 30000 x 30000", {{"image/bmp", test::BmpClaiming(30000, 30000)}}, {},
       refused + PictureBitsShortText()},
      {"png claiming 30000 x 30000", {{"image/png", test::PngClaiming(30000, 30000)}}, {},
       refused + PictureTooLargeText(30000, 30000)},
      {"truncated png", {{"image/png", png.left(60)}}, {}, refused},
      {"empty payload", {{"image/png", QByteArray()}}, {}, refused + PastedPictureEmptyText()},
      {"text under a picture's name", {{"image/jpeg", "no picture at all"}}, {}, refused},
      {"payload of another format", {{"application/octet-stream", png}, {"text/html", "<img>"}}, {},
       "The clipboard holds nothing Tavolin can paste."},
  };
  // Each case puts its formats on the clipboard and starts from an empty import folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipFixture f;
    QDir(ImportFolder).removeRecursively();
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : c.formats) data->setData(QLatin1String(type), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    // Only the case whose payload is in no format we read makes CanPaste false. actClipboardUpdate
    // then has to carry that to the Paste action.
    const bool pastable = c.message != "The clipboard holds nothing Tavolin can paste.";
    EXPECT_EQ(TfrmEditMain::CanPaste(), pastable);
    f.editor->actClipboardUpdate();
    EXPECT_EQ(f.editor->action("actPaste")->isEnabled(), pastable);
    const QByteArray before = f.xml();
    const int count = f.page()->GetComponentCount();
    const int undoCount = f.undo()->Count();
    const qsizetype shown = f.boxes->boxes.size();
    f.editor->actPasteExecute();
    // A readable picture pastes without a message, at its own size, as paste.jpg, and as one undo
    // step.
    if (c.size.isValid()) {
      EXPECT_EQ(f.boxes->boxes.size(), shown);
      const QStringList pasted = f.idsFrom(count);
      ASSERT_EQ(pasted.size(), 1);
      TXMLWebComponent* o = f.obj(pasted[0]);
      EXPECT_EQ(o->GetType(), int(ckImage));
      EXPECT_EQ(QSize(o->GetWidth(), o->GetHeight()), c.size);
      EXPECT_EQ(QSize(o->GetAttrInt("originwidth"), o->GetAttrInt("originheight")), c.size);
      EXPECT_EQ(o->GetAttr("src"), ImportFolder + "paste.jpg");
      EXPECT_EQ(QImage(o->GetAttr("src")).size(), c.size);
      EXPECT_EQ(f.undo()->Count(), undoCount + 1);
      continue;
    }
    // A refused picture shows exactly one box. The page XML, the undo list and the import folder
    // stay unchanged.
    ASSERT_EQ(f.boxes->boxes.size(), shown + 1);
    const QString text = f.boxes->boxes.last().text;
    if (c.message.endsWith(' ')) {
      EXPECT_TRUE(text.startsWith(c.message)) << text.toStdString();
      EXPECT_GT(text.size(), c.message.size() + 3) << text.toStdString();
    } else {
      EXPECT_EQ(text, c.message);
    }
    EXPECT_EQ(f.xml(), before);
    EXPECT_EQ(f.undo()->Count(), undoCount);
    EXPECT_TRUE(QDir(ImportFolder).isEmpty()) << ImportFolder.toStdString();
  }
}

// Text and a picture on the clipboard both paste, the text first; a picture
// refused there leaves the text box pasted and says why.
TEST(ProgramClipboard, TextPastesBesideARefusedPicture) {
  // The text and a picture claiming 4000 x 4000 are offered together.
  ClipFixture f;
  auto* data = new QMimeData;
  data->setText("beside");
  data->setData("image/bmp", test::BmpClaiming(4000, 4000));
  QGuiApplication::clipboard()->setMimeData(data);
  const int count = f.page()->GetComponentCount();
  const int undoCount = f.undo()->Count();
  f.editor->actPasteExecute();
  const QStringList pasted = f.idsFrom(count);
  ASSERT_EQ(pasted.size(), 1);
  EXPECT_EQ(f.obj(pasted[0])->GetType(), int(ckText));
  // The text box is pasted as one undo step, and the single box gives the reason for refusing the
  // picture.
  EXPECT_EQ(f.undo()->Count(), undoCount + 1);
  EXPECT_EQ(f.boxes->texts(),
            QStringList{"The picture on the clipboard could not be pasted. " + PictureBitsShortText()});
}

// A picture that reads but cannot be saved where pasted pictures go is
// refused with that reason.
TEST(ProgramClipboard, APictureThatCannotBeSavedIsRefusedWithItsReason) {
  ClipFixture f;
  // A file in place of a folder makes creating the import folder under it fail.
  const QString blocker = f.dir + "blocker";
  ASSERT_TRUE(WriteFileAtomic(blocker, "a file, not a folder"));
  const QString oldImport = ImportFolder;
  ImportFolder = blocker + "/Import/";
  auto* data = new QMimeData;
  data->setData("image/png", test::EncodedPicture(5, 5, "PNG"));
  QGuiApplication::clipboard()->setMimeData(data);
  const QByteArray before = f.xml();
  const int undoCount = f.undo()->Count();
  f.editor->actPasteExecute();
  // The global is restored before any expectation runs, so later code sees the normal folder.
  ImportFolder = oldImport;
  // The reason names the folder with native separators.
  EXPECT_EQ(f.boxes->texts(), QStringList{"The picture on the clipboard could not be pasted. The folder " +
                                          QDir::toNativeSeparators(blocker + "/Import/") + " could not be made."});
  EXPECT_EQ(f.xml(), before);
  EXPECT_EQ(f.undo()->Count(), undoCount);
}

TEST(ProgramClipboard, HostileOrMalformedDataPastesNothingHarmful) {
  struct Case {
    const char* name;
    QByteArray data;
    int added;
    QString id;
    // Expected box text for cases that paste some objects; empty means no box.
    QString message;  // after pasting some
  };
  // added is the number of objects expected on the page. 0 means the paste is refused with the
  // standard message. -1 means either outcome may happen, but the entity's content must not
  // appear.
  const Case cases[] = {
      {"not xml", QByteArray("<clipboard PID=\"p3001\"><Component type=\"2\"") + '\0', 0, {}, {}},
      {"empty", QByteArray(1, '\0'), 0, {}, {}},
      {"wrong root", "<evil PID=\"x\"><Component type=\"12\" id=\"z\"/></evil>", 0, {}, {}},
      {"unknown kind", "<clipboard PID=\"x\"><Component type=\"99\" id=\"z\"/></clipboard>", 0, {}, {}},
      {"kind zero and body", "<clipboard><Component type=\"0\"/><Component type=\"1\"/></clipboard>", 0, {}, {}},
      {"kind not a number", "<clipboard><Component type=\"2x\"/></clipboard>", 0, {}, {}},
      {"other elements", "<clipboard><page id=\"p1\"/><script>x</script></clipboard>", 0, {}, {}},
      {"entity", "<!DOCTYPE c [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><clipboard>"
                 "<Component type=\"12\" code=\"&e;\"/></clipboard>", -1, {}, {}},
      {"bad names", "<clipboard PID=\"x\"><Component type=\"12\" id=\"../x\" "
                    "filename=\"../../evil\" exportfilename=\"../out.html\" dlfilename=\"/etc/x\" "
                    "global=\"1\" include=\"p3001\" group=\"1\" groupname=\"g\"/></clipboard>", 1,
       "html3", {}},
      {"form field of no kind", "<clipboard><Component type=\"14\" formtype=\"99\" "
                                "formname=\"f\"/></clipboard>", 1, "form1", {}},
      {"known and unknown kinds", "<clipboard><Component type=\"12\"/><Component type=\"99\"/><x/></clipboard>",
       1, "html3", "2 of the 3 elements on the clipboard were not pasted: they are no objects Tavolin knows."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipFixture f;
    const QByteArray before = f.xml();
    const int count = f.page()->GetComponentCount();
    const int undoCount = f.undo()->Count();
    f.putOurData(c.data);
    // Any bytes under our format make the program clipboard non-empty, so each case reaches the
    // paste itself.
    ASSERT_FALSE(TavolinClipBoard->IsEmpty());
    f.editor->actPasteExecute();
    if (c.added == 0) {
      EXPECT_EQ(f.xml(), before);
      EXPECT_EQ(f.undo()->Count(), undoCount);
      EXPECT_EQ(f.boxes->texts(), QStringList{"The objects on the clipboard could not be pasted: the clipboard "
                                              "holds no object Tavolin knows."});
      continue;
    }
    if (c.added < 0) {
      // Either refused, or pasted without the file's content.
      EXPECT_FALSE(f.xml().contains("root:")) << f.xml().toStdString();
      continue;
    }
    const QStringList pasted = f.idsFrom(count);
    ASSERT_EQ(pasted.size(), c.added);
    TXMLWebComponent* o = f.obj(pasted[0]);
    EXPECT_EQ(o->GetId(), c.id);
    // Unsafe names are replaced rather than kept. The id becomes html3, the file name a plain path
    // component, and the export and download names are cleared. Global, include and group settings
    // are dropped.
    EXPECT_TRUE(IsPlainPathComponent(o->GetFileName())) << o->GetFileName().toStdString();
    EXPECT_EQ(o->GetAttr("exportfilename"), "");
    EXPECT_EQ(o->GetAttr("dlfilename"), "");
    EXPECT_FALSE(o->IsGlobal());
    EXPECT_FALSE(o->GetNode().hasAttribute("include"));
    EXPECT_EQ(o->GetGroup(), 0);
    EXPECT_EQ(f.undo()->Count(), undoCount + 1);
    // In the mixed case, the count in the message covers the unknown component and the stray
    // element: 2 of 3.
    EXPECT_EQ(f.boxes->texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

TEST(ProgramClipboard, ContextMenuPastePutsASingleObjectAtTheClickPoint) {
  struct Case {
    QStringList copied;
    bool atClick;
  };
  // One copied object pastes at the click point; two copied objects keep the same-page offset.
  const Case cases[] = {{{"text1"}, true}, {{"text1", "html2"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copied.join(",").toStdString());
    ClipFixture f;
    f.select(c.copied);
    f.editor->actCopyExecute();
    const int count = f.page()->GetComponentCount();
    f.editor->pmPasteClick();
    const QStringList pasted = f.idsFrom(count);
    ASSERT_EQ(pasted.size(), c.copied.size());
    TXMLWebComponent* text = f.obj(pasted[0]);
    ASSERT_EQ(text->GetType(), int(ckText));
    const QPoint click = f.editor->PressPoint();
    // The click point must differ from 110,110, or the two outcomes could not be told apart.
    ASSERT_NE(click, QPoint(110, 110));
    EXPECT_EQ(text->GetLeft(), c.atClick ? click.x() : 110);
    EXPECT_EQ(text->GetTop(), c.atClick ? click.y() : 110);
    // The menu's flag lasts for that one command only.
    f.editor->actPasteExecute();
    // idsFrom(count + copied size) starts at the second paste's objects, and its first entry is
    // the text copy.
    EXPECT_EQ(f.obj(f.idsFrom(count + c.copied.size()).first())->GetLeft(), 110);
  }
}

TEST(ProgramClipboard, RedoOfAPasteSelectsExactlyThePastedObjects) {
  ClipFixture f;
  f.select({"html1", "html2"});
  f.editor->actCopyExecute();
  const int count = f.page()->GetComponentCount();
  f.editor->actPasteExecute();
  QStringList pasted = f.idsFrom(count);
  f.editor->actUndoExecute();
  // A different selection is set between undo and redo. Redo must replace it with exactly the
  // pasted objects rather than add to it.
  f.select({"bookmark1"});
  f.editor->actRedoExecute();
  QStringList sel = f.selected();
  sel.sort();
  pasted.sort();
  EXPECT_EQ(sel, pasted);
}
