// Editing objects through the window: the edit command's dispatch by kind,
// the Properties and link commands, double-click and Enter, the captions of
// the edit command and the once-only hint. The dialogs are answered by
// doubles registered as the program registers the real ones.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QImage>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include "app/RegisterDialogs.h"
#include "common/AccessKeys.h"
#include "forms/DialogKeys.h"
#include "editor/EditorSiteFixture.h"
#include "forms/ModalAnswer.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishRenderers.h"
#include "editor/EditorTestUtil.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wHint.h"
#include "editor/window/wEditMain.h"
#include "model/cwUndoRedo.h"
#include "model/gwDataModule.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "platform/IniFile.h"

using namespace tavolin;

namespace {

class OneFileDialog : public FileDialogService {
 public:
  QString getOpenFileName(QWidget*, const QString&, const QString& folder, const QString&) override {
    ++asked;
    preset = folder;
    return answer;
  }
  QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                          const QString&) override {
    return QString();
  }
  QString answer;
  QString preset;
  int asked = 0;
};

// demo.wss: text1 (2), image1 (3, locked), shape1 (4), html1 (12), embed1 (17).
struct EditFixture : test::EditorSiteFixture {
  EditFixture() : EditorSiteFixture(QStringLiteral("demo.wss")) {
    auto d = std::make_unique<OneFileDialog>();
    files = d.get();
    EditorDialogs().files = std::move(d);
  }
  TXMLWebComponent* find(const char* id) const { return page()->FindComponent(QString::fromLatin1(id)); }
  int steps() const { return undo()->Count(); }

  OneFileDialog* files = nullptr;
  test::ScopedEditorDialogs keepDialogs;
};

QString writePicture(const QString& name, int w, int h) {
  const QString path = test::makeTempDir("pics") + name;
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::blue);
  img.save(path);
  return path;
}

TEST(EditCommands, AnEditorsRecordedChangesBecomeOneUndoStepAndCancelOrNoChangeAddsNone) {
  EditFixture f;
  TXMLWebComponent* html = f.find("html1");
  ASSERT_NE(html, nullptr);
  int runs = 0;
  bool accept = false;
  QString newCode;
  EditorDialogs().editors[ckHtml] = [&](QWidget* parent, TXMLWebPage* p, TXMLWebComponent* c,
                                        WItemComponent* item) {
    ++runs;
    EXPECT_EQ(parent, f.editor.get());
    EXPECT_EQ(p, f.page());
    EXPECT_EQ(c, html);
    EXPECT_EQ(item->ComponentId, "html1");
    if (!accept) return false;
    if (c->GetAttr("script") != newCode) item->AddItem(c, "script", newCode);
    return true;
  };
  f.select({"html1"});
  EXPECT_EQ(f.editor->action("actEditComponent")->text(), "&Edit Html Code");
  ASSERT_TRUE(f.editor->action("actEditComponent")->isEnabled());

  f.editor->action("actEditComponent")->trigger();  // cancelled
  EXPECT_EQ(f.steps(), 0);
  accept = true;
  newCode = QString();  // OK without a change
  f.editor->action("actEditComponent")->trigger();
  EXPECT_EQ(f.steps(), 0);
  EXPECT_FALSE(f.editor->action("actUndo")->isEnabled());

  newCode = "<p>changed</p>";
  f.editor->action("actEditComponent")->trigger();
  EXPECT_EQ(runs, 3);
  ASSERT_EQ(f.steps(), 1);
  EXPECT_EQ(html->GetAttr("script"), "<p>changed</p>");
  ASSERT_TRUE(f.editor->action("actUndo")->isEnabled());
  f.editor->action("actUndo")->trigger();
  EXPECT_FALSE(html->GetNode().hasAttribute("script"));
  f.editor->action("actRedo")->trigger();
  EXPECT_EQ(html->GetAttr("script"), "<p>changed</p>");
  EXPECT_EQ(f.editor->MouseMode(), 0);
}

TEST(EditCommands, KindsWithoutTheirEditorSayWhyAndInvalidKindsAreRefused) {
  EditFixture f;
  f.select({"text1"});
  // The text-box editor is not in this build: the command is off and says why.
  QAction* edit = f.editor->action("actEditComponent");
  EXPECT_EQ(edit->text(), "&Edit Text");
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(edit->statusTip().isEmpty());
  // Double-click and Enter still answer.
  EXPECT_TRUE(f.editor->DesignKeyDown(Qt::Key_Return, Qt::NoModifier));
  ASSERT_EQ(f.boxes->boxes.size(), 1);
  EXPECT_EQ(f.boxes->boxes.last().text, "Text boxes cannot be edited in this version of Tavolin.");
  EXPECT_EQ(f.steps(), 0);

  f.find("text1")->SetType(30);
  EXPECT_FALSE(f.editor->EditComponent(f.find("text1")));
  EXPECT_EQ(f.boxes->boxes.last().text, "Invalid Component");
  f.find("text1")->SetType(1);
  EXPECT_FALSE(f.editor->EditComponent(f.find("text1")));
  EXPECT_EQ(f.boxes->boxes.last().text, "Invalid Component");
  EXPECT_EQ(f.steps(), 0);
}

TEST(EditCommands, PropertiesAlwaysPushAStepAndARectangleWithAFillIsDrawnAgain) {
  EditFixture f;
  TXMLWebComponent* shape = f.find("shape1");
  bool bordersAsked = false;
  int fill = 0;
  bool accept = true;
  EditorDialogs().properties = [&](QWidget*, TXMLWebPage*, TXMLWebComponent* c, bool borders,
                                   WItemComponent* item, PropertiesOutcome* out) {
    bordersAsked = borders;
    if (!accept) return false;
    // As the dialog does: records and writes at once.
    if (fill != c->GetAttrInt("fillstyle")) {
      item->AddItem(c, "fillstyle", QString::number(fill));
      c->SetAttr("fillstyle", QString::number(fill));
    }
    out->outerWidth = 50;
    out->outerHeight = 40;
    return true;
  };
  f.select({"shape1"});
  accept = false;
  f.editor->action("actProperties")->trigger();
  EXPECT_EQ(f.steps(), 0);

  accept = true;
  f.editor->action("actProperties")->trigger();  // nothing changed: an empty step
  EXPECT_FALSE(bordersAsked);
  ASSERT_EQ(f.steps(), 1);
  EXPECT_TRUE(static_cast<WItemComponent*>(f.undo()->Item(0))->Items.isEmpty());

  fill = 3;  // a gradient: the rectangle becomes a picture of the dialog's size
  f.editor->action("mColorAndBorder")->trigger();
  EXPECT_TRUE(bordersAsked);
  ASSERT_EQ(f.steps(), 2);
  const QString preview = shape->GetAttr("previewfile");
  ASSERT_FALSE(preview.isEmpty());
  EXPECT_TRUE(preview.startsWith(f.editor->workingFolder()));
  QImage drawn(preview);
  EXPECT_EQ(drawn.size(), QSize(50, 40));
  EXPECT_TRUE(f.doc->getElementById("shape1")->innerHTML().contains(QFileInfo(preview).fileName()));

  f.editor->actUndoExecute();
  EXPECT_EQ(shape->GetAttr("fillstyle"), "0");
  EXPECT_FALSE(shape->GetNode().hasAttribute("previewfile"));
  EXPECT_FALSE(f.doc->getElementById("shape1")->innerHTML().contains(QFileInfo(preview).fileName()));

  // Kinds that edit through Properties use it for the edit command too.
  f.select({"embed1"});
  f.editor->actEditComponentExecute();
  EXPECT_FALSE(bordersAsked);
  EXPECT_EQ(f.undo()->Position(), 1);
}

namespace {

// New objects of the kinds the Insert menu makes without a dialog, beside
// the fixture's: the ids of all objects of the page.
QStringList insertObjectsOfEveryKind(EditFixture& f) {
  f.editor->actInserTextExecute();
  f.editor->actInsertMarqueeExecute();
  f.editor->actInsertRectExecute();
  f.editor->actInsertRoundRectExecute();
  f.editor->actInsertEllipseExecute();
  f.editor->actInsertHRExecute();
  f.editor->actInsertBookmarkExecute();
  for (const int field : {ffForm, ffText, ffTextArea, ffCheckBox, ffRadio, ffSelect, ffButton, ffHidden})
    f.editor->actFormExecute(field);
  QStringList ids;
  for (int i = 0; i < f.page()->GetComponentCount(); ++i) ids << f.page()->GetComponent(i)->GetId();
  return ids;
}

}  // namespace

// The real Properties dialog writes every value it shows. Confirmed without
// a change on new objects of each kind, which lack most of them, its step
// undoes to the object exactly as it was and redoes to the object exactly as
// the dialog left it.
TEST(EditCommands, PropertiesConfirmedUnchangedUndoToTheObjectExactly) {
  EditFixture f;
  RegisterDialogs();
  const QStringList ids = insertObjectsOfEveryKind(f);
  ASSERT_GE(ids.size(), 19);
  for (const QString& id : ids) {
    SCOPED_TRACE(id.toStdString());
    TXMLWebComponent* c = f.page()->FindComponent(id);
    const std::string before = c->GetNode().toXml().toStdString();
    test::answerNextDialog<QDialog>([](QDialog* d) { d->accept(); });
    ASSERT_TRUE(f.editor->EditProperties(c, false));
    const std::string after = c->GetNode().toXml().toStdString();
    f.editor->actUndoExecute();
    EXPECT_EQ(c->GetNode().toXml().toStdString(), before);
    f.editor->actRedoExecute();
    EXPECT_EQ(c->GetNode().toXml().toStdString(), after);
  }
}

// Alt and a letter reach one field or button at once in the Properties
// dialog of every kind of object, in each object's own editor, and in the
// page's properties, and in the dialogs their buttons open.
TEST(EditCommands, ObjectAndPageDialogsShareNoAccessKey) {
  EditFixture f;
  RegisterDialogs();
  const QStringList ids = insertObjectsOfEveryKind(f);
  QStringList clashes;
  int looked = 0;
  const auto look = [&](const QString& what) {
    test::answerNextDialog<QDialog>([&clashes, &looked, what](QDialog* d) {
      ++looked;
      test::detail::lookAtDialog(d, what, clashes, nullptr, 0);
    });
  };
  for (const QString& id : ids) {
    TXMLWebComponent* c = f.page()->FindComponent(id);
    look(id + " properties");
    f.editor->EditProperties(c, false);
    if (TfrmEditMain::CanEditKind(c->GetType() & 0x7F)) {
      look(id + " editor");
      f.editor->EditComponent(c);
    }
  }
  look("page properties");
  f.editor->action("actDocumentProperties")->trigger();
  EXPECT_GT(looked, ids.size());
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
}

// The same for every dialog a command of the menu bar opens ("..." items),
// with one object and then two selected; the file choosers are the
// desktop's, not ours.
TEST(EditCommands, DialogsOfTheMenuBarShareNoAccessKey) {
  EditFixture f;
  RegisterDialogs();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QList<QAction*> commands;
  const QStringList choosers = {"&Open...", "Save &As...", "Save as Bac&kup...", "Save as Template...",
                                "Export to &Html...", "&Print...", "Page Set&up..."};
  for (QAction* top : f.editor->menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text().endsWith("...") && !choosers.contains(a->text())) commands << a;
  ASSERT_GT(commands.size(), 10);
  QStringList clashes, opened;
  for (const QStringList& selection : {QStringList{"shape1"}, QStringList{"shape1", "embed1"}})
    clashes += test::DialogAccessKeyClashes(
        commands,
        [&] {
          if (f.steps() > 0) f.editor->actUndoExecute();
          f.select(selection);
        },
        &opened, selection.join('+'));
  EXPECT_GT(opened.size(), 10) << opened.join("\n").toStdString();
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
}

// The text editor confirmed without a change adds no step and leaves the
// site unchanged: for a box stored as the program stores it, one that never
// named its editor background colour, and one kept only as HTML (older or
// hand-made site files).
TEST(EditCommands, TextEditorConfirmedUnchangedAddsNoStep) {
  const struct {
    const char* what;
    std::vector<const char*> attributes, children;  // taken away first
  } cases[] = {
      {"stored", {}, {}},
      {"without editor background colour", {"editorbgcolor"}, {}},
      {"only HTML", {"editorbgcolor", "newexhtml", "newcode", "dlcount", "imgcount"}, {"rvf", "exportcode"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditFixture f;
    RegisterDialogs();
    TXMLWebComponent* text = f.find("text1");
    XmlElement node = text->GetNode();
    for (const char* a : c.attributes) node.removeAttribute(QString::fromLatin1(a));
    for (const char* child : c.children) node.removeChild(node.firstChildElement(QString::fromLatin1(child)));
    CurrentSite->SetModified(false);
    ASSERT_EQ(node.hasAttribute("editorbgcolor"), c.attributes.empty());
    ASSERT_EQ(text->GetRvf().isEmpty(), !c.children.empty());
    const std::string before = node.toXml().toStdString();
    test::answerNextDialog<QDialog>([](QDialog* d) { d->accept(); });
    EXPECT_FALSE(f.editor->EditComponent(text));
    EXPECT_EQ(f.steps(), 0);
    EXPECT_EQ(node.toXml().toStdString(), before);
    EXPECT_FALSE(CurrentSite->IsChanged());
  }
}

TEST(EditCommands, PropertiesWithNothingSelectedOpenThePageProperties) {
  EditFixture f;
  int pageRuns = 0;
  EditorDialogs().pageProperties = [&](QWidget*, TXMLWebPage* p) {
    ++pageRuns;
    EXPECT_EQ(p, f.page());
    return false;
  };
  f.editor->ClearSelection();
  f.editor->action("actProperties")->trigger();
  EXPECT_EQ(pageRuns, 1);
  f.editor->DesignDoubleClick();  // on the page itself
  EXPECT_EQ(pageRuns, 2);
  EXPECT_EQ(f.editor->MouseMode(), 0);
}

// A turned or mirrored picture is drawn when the page is first shown and kept
// on every later show while its attributes stay; a new turn draws it again.
TEST(EditCommands, TurnedPictureIsDrawnOnceAcrossPageShows) {
  EditFixture f;
  struct Renderer : TPictureRenderer {
    bool SaveTextAsImage(TXMLWebComponent*, const QString&) override { return false; }
  } renderer;
  SetPublishRenderer(&renderer);
  struct Uninstall {
    ~Uninstall() { SetPublishRenderer(nullptr); }
  } uninstall;
  TXMLWebComponent* image = f.find("image1");
  ASSERT_NE(image, nullptr);
  image->SetAttr("src", writePicture("turn.png", 30, 20));
  image->SetAttr("angle", "90");
  image->SetAttr("mirror", "1");
  f.editor->ShowPage();
  const QString drawn = image->GetAttr("previewfile");
  ASSERT_FALSE(drawn.isEmpty());
  ASSERT_TRUE(QFileInfo(drawn).isFile());
  // Marked, so that drawing it again (even under the same name) shows.
  {
    QFile mark(drawn);
    ASSERT_TRUE(mark.open(QIODevice::Append));
    mark.write("#");
  }
  const qint64 markedSize = QFileInfo(drawn).size();
  for (int show = 0; show < 3; ++show) {
    f.editor->ShowPage();
    EXPECT_EQ(image->GetAttr("previewfile"), drawn) << show;
    EXPECT_EQ(QFileInfo(drawn).size(), markedSize) << show;
  }
  // A new turn is drawn again under the name the object has, so showing the
  // page leaves the site as it was.
  image->SetAttr("angle", "180");
  f.editor->ShowPage();
  EXPECT_EQ(image->GetAttr("previewfile"), drawn);
  EXPECT_NE(QFileInfo(drawn).size(), markedSize);
  EXPECT_EQ(QImage(drawn).size(), QSize(30, 20));
}

TEST(EditCommands, ChangeImageTakesTheNewPictureAndDropsTurnMirrorAndResample) {
  EditFixture f;
  TXMLWebComponent* image = f.find("image1");
  image->SetAttr("angle", "90");
  image->SetAttr("mirror", "1");
  image->SetAttr("resample", "1");
  image->SetAttr("src", "file:///home/someone/old.png");
  f.select({"image1"});
  EXPECT_EQ(f.editor->action("actEditComponent")->text(), "Change &Image");

  f.files->answer = test::makeTempDir("pics") + "broken.png";
  QFile broken(f.files->answer);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  EXPECT_FALSE(f.editor->EditComponent(image));  // unreadable: ignored, and the user told why
  EXPECT_EQ(f.files->preset, "/home/someone/old.png");
  EXPECT_EQ(f.boxes->texts(), QStringList{"\"broken.png\" is not a picture Tavolin can read: the picture "
                                          "is left as it was."});
  f.boxes->boxes.clear();
  EXPECT_EQ(f.steps(), 0);

  const QString pic = writePicture("new.png", 33, 21);
  f.files->answer = pic;
  ASSERT_TRUE(f.editor->EditComponent(image));
  ASSERT_EQ(f.steps(), 1);
  const auto* item = static_cast<WItemComponent*>(f.undo()->Item(0));
  QStringList names;
  for (const TAttributeItem& a : item->Items) names << a.Name;
  EXPECT_EQ(names.join(","), "src,previewfile,width,height,originwidth,originheight,angle,mirror,resample");
  EXPECT_TRUE(item->FilesChanged);
  EXPECT_EQ(image->GetAttr("src"), pic);
  EXPECT_EQ(image->GetWidth(), 33);
  EXPECT_EQ(image->GetHeight(), 21);
  EXPECT_FALSE(image->GetNode().hasAttribute("angle"));
  EXPECT_EQ(f.doc->getElementById("image1")->posWidth(), 33);

  f.editor->actUndoExecute();
  EXPECT_EQ(image->GetAttr("angle"), "90");
  EXPECT_EQ(image->GetWidth(), 120);

  // A network path is not offered as the start.
  image->SetAttr("src", "\\\\server\\share\\a.png");
  f.files->answer.clear();
  EXPECT_FALSE(f.editor->EditComponent(image));
  EXPECT_EQ(f.files->preset, "");
}

TEST(EditCommands, LinkToRecordsTheFourLinkValuesForTheFirstSelectedObject) {
  EditFixture f;
  int asked = 0;
  TXMLWebComponent* shown = nullptr;
  EditorDialogs().hyperlink = [&](QWidget*, TXMLWebComponent* c, LinkChoice* link) {
    ++asked;
    shown = c;
    link->url = "about.html";
    link->target = "_blank";
    link->title = "About us";
    return true;
  };
  QAction* linkTo = f.editor->action("actHyperLink");
  // A code object alone carries no link.
  f.select({"html1"});
  EXPECT_FALSE(linkTo->isEnabled());
  f.editor->actHyperLinkExecute();
  EXPECT_EQ(asked, 0);
  // With another object selected after it, the code object's link is edited.
  f.select({"html1", "text1"});
  EXPECT_TRUE(linkTo->isEnabled());
  f.editor->actHyperLinkExecute();
  EXPECT_EQ(shown, f.find("html1"));

  f.select({"shape1"});
  linkTo->trigger();
  ASSERT_EQ(f.steps(), 2);
  const auto* item = static_cast<WItemComponent*>(f.undo()->Item(1));
  ASSERT_EQ(item->Items.size(), 4);
  EXPECT_EQ(item->Items[0].Name, "linkurl");
  EXPECT_EQ(item->Items[1].Name, "linktype");
  EXPECT_EQ(item->Items[2].Name, "linkstyle");
  EXPECT_EQ(item->Items[3].Name, "linktitle");
  EXPECT_TRUE(item->LinksChanged);
  TXMLWebComponent* shape = f.find("shape1");
  EXPECT_EQ(shape->GetAttr("linkurl"), "about.html");
  EXPECT_TRUE(shape->GetLinksChanged());
  f.editor->actUndoExecute();
  EXPECT_FALSE(shape->GetNode().hasAttribute("linkurl"));
}

TEST(EditCommands, ContextMenuOffersTheEditCommandByKindAndTheLinkForLinkableKinds) {
  EditFixture f;
  struct Case {
    const char* id;
    const char* caption;  // "" hidden
    bool link;
  };
  const Case cases[] = {
      {"text1", "&Edit Text", true},
      {"image1", "Change &Image", true},
      {"shape1", "", true},
      {"html1", "&Edit Html Code", false},
      {"embed1", "", false},
  };
  QMenu* menu = f.editor->ContextPopUpMenu();
  const auto item = [menu](const char* name) {
    for (QAction* a : menu->actions())
      if (a->objectName() == QString::fromLatin1(name)) return a;
    return static_cast<QAction*>(nullptr);
  };
  ASSERT_NE(item("pmactEditComponent"), nullptr);
  ASSERT_NE(item("pmactHyperLink"), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    f.select({c.id});
    f.editor->PrepareContextMenu();
    EXPECT_EQ(item("pmactEditComponent")->isVisible(), *c.caption != 0);
    if (*c.caption) {
      EXPECT_EQ(item("pmactEditComponent")->text(), c.caption);
    }
    EXPECT_EQ(item("pmactHyperLink")->isVisible(), c.link);
  }
  f.select({"text1", "shape1"});
  f.editor->PrepareContextMenu();
  EXPECT_FALSE(item("pmactEditComponent")->isVisible());
  EXPECT_FALSE(item("pmactHyperLink")->isVisible());
}

TEST(EditCommands, ObjectTreeHasPropertiesOnItsToolbarAndMenu) {
  EditFixture f;
  auto* bar = f.editor->objectTree()->parentWidget()->findChild<QToolBar*>("tbElements");
  ASSERT_NE(bar, nullptr);
  QStringList texts;
  for (QAction* a : bar->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(texts.join("|"), "&Properties|&Remove|-|Move Up|Move Down");
  EXPECT_TRUE(f.editor->objectTree()->actions().contains(f.editor->action("actLayerProperties")));
  f.editor->ClearSelection();
  EXPECT_FALSE(f.editor->action("actLayerProperties")->isEnabled());
  f.select({"shape1"});
  EXPECT_TRUE(f.editor->action("actLayerProperties")->isEnabled());
}

TEST(EditCommands, HtmlHintShowsAfterEachInsertUntilSwitchedOff) {
  EditFixture f;
  IniFile before(SettingsFileName());
  EXPECT_TRUE(before.ReadBool("Hint", "ShowHtmlHint", true));
  QString text;
  bool stop = false;
  int shown = 0;
  EditorDialogs().hint = [&](QWidget*, const QString& t) {
    ++shown;
    text = t;
    return stop;
  };
  EditorDialogs().htmlCode = [](QWidget*, QString* code) {
    *code = "<b>x</b>";
    return true;
  };
  f.editor->actInsertScriptExecute();
  f.editor->actInsertScriptExecute();
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(text.contains("Make sure you resize this HTML Object"));
  stop = true;
  f.editor->actInsertScriptExecute();
  f.editor->actInsertScriptExecute();
  EXPECT_EQ(shown, 3);
  IniFile after(SettingsFileName());
  EXPECT_FALSE(after.ReadBool("Hint", "ShowHtmlHint", true));
}

TEST(EditCommands, LinkableKinds) {
  for (int kind = 0; kind < 256; ++kind) {
    const int k = kind % 128;
    const bool expected = k == 2 || k == 3 || k == 4 || k == 7 || k == 9 || k == 10 || k == 11 ||
                          k == 13 || k == 19;
    EXPECT_EQ(IsLinkableKind(kind), expected) << kind;
  }
}

TEST(EditCommands, CustomColoursCarryOverAndAreKeptInTheSettings) {
  EditFixture f;
  TGlobalData data;
  EXPECT_EQ(data.GetCustomColors().split(',').size(), 16);
  EXPECT_TRUE(data.GetCustomColors().startsWith("ColorA=FFFFFF,ColorB=FFFFFF"));
  QStringList seen;
  TGlobalData::SetColorChooser([&](QObject*, TColor initial, TColor* chosen, QStringList* custom) {
    seen = *custom;
    (*custom)[1] = "ColorB=123456";
    *chosen = initial ^ 0xFF;
    return true;
  });
  TColor c = 0;
  ASSERT_TRUE(data.SelectColor(0x00FF00, &c));
  EXPECT_EQ(c, TColor(0x00FFFF));
  TGlobalData again;  // a later run
  EXPECT_TRUE(again.GetCustomColors().contains("ColorB=123456"));
  // Rubbish in the settings still gives sixteen entries.
  again.SetCustomColors("ColorA=zz,,x");
  EXPECT_EQ(again.GetCustomColors().split(',').size(), 16);
  EXPECT_TRUE(again.GetCustomColors().startsWith("ColorA=FFFFFF,"));
  TGlobalData::SetColorChooser([](QObject*, TColor, TColor*, QStringList*) { return false; });
  EXPECT_FALSE(again.SelectColor(0, &c));
  TGlobalData::SetColorChooser(nullptr);
  EXPECT_FALSE(again.SelectColor(0, &c));  // no dialog registered
}

}  // namespace
