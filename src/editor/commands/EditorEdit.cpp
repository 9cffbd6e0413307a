// Editing objects: the edit command opens the editor of the object's kind
// (or the common Properties dialog), the Properties and Colors and Borders
// commands, double-click and Enter in the design view, and the link command.
// Every accepted edit becomes one undo step of the page.
#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <memory>

#include "editor/window/EditorDialogs.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wHint.h"
#include "editor/window/wEditMain.h"
#include "model/cwUndoRedo.h"
#include "model/ObjectPictures.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "publish/cwWebShape.h"
#include "publish/gwFlash.h"

namespace tavolin {

namespace {

// A null component gives kind 0; otherwise only the low seven bits of the type are compared with
// the ck kinds.
int kindOf(const TXMLWebComponent* c) { return c ? c->GetType() & 0x7F : 0; }

// Kinds whose edit command is the common Properties dialog.
bool editsThroughProperties(int kind) {
  switch (kind) {
    case ckShape:
    case ckFlash:
    case ckHr:
    case ckRoundRect:
    case ckEllipse:
    case ckForm:
    case ckBookmark:
    case ckEmbed:
    case ckFlv:
      return true;
    default:
      return false;
  }
}

// What the user is told when the kind's editor is not part of this build.
QString notEditableText(int kind) {
  // Any kind not listed, including ones outside the editable range, falls to the generic "Objects
  // of this kind" text.
  QString what;
  switch (kind) {
    case ckText:
    case ckMarquee:
      what = QStringLiteral("Text boxes");
      break;
    case ckTable:
      what = QStringLiteral("Tables");
      break;
    case ckNavBar:
      what = QStringLiteral("Navigation bars");
      break;
    case ckJavaScript:
      what = QStringLiteral("Ready-to-use scripts");
      break;
    case ckRollImage:
      what = QStringLiteral("Rollover images");
      break;
    case ckIFrame:
      what = QStringLiteral("Inline frames");
      break;
    case ckArtText:
      what = QStringLiteral("WordArt objects");
      break;
    case ckPublishFile:
      what = QStringLiteral("Published files");
      break;
    case ckSlideShow:
      what = QStringLiteral("Slide shows");
      break;
    case ckPaypal:
      what = QStringLiteral("PayPal buttons");
      break;
    case ckGallery:
      what = QStringLiteral("Photo galleries");
      break;
    default:
      what = QStringLiteral("Objects of this kind");
      break;
  }
  return what + QStringLiteral(" cannot be edited in this version of Tavolin.");
}

// The edit command's caption by kind; empty: the command stays hidden.
QString editCaption(int kind) {
  switch (kind) {
    case ckText:
    case ckMarquee:
      return QStringLiteral("&Edit Text");
    case ckImage:
      return QStringLiteral("Change &Image");
    case ckNavBar:
      return QStringLiteral("&Edit Navigation Bar");
    case ckFlash:
      return QStringLiteral("Change &Flash");
    case ckJavaScript:
      return QStringLiteral("Change &Javascript Properties");
    case ckHtml:
      return QStringLiteral("&Edit Html Code");
    case ckRollImage:
      return QStringLiteral("&Edit Rollover Image");
    case ckTable:
      return QStringLiteral("&Edit Table");
    default:
      return QString();
  }
}

// A shape's picture drawn again into a fresh file of the folder, at the
// given size; returns the file ("" when it could not be drawn).
QString renderShape(TXMLWebComponent* c, const QString& folder, int width, int height) {
  // GenerateName may throw; that case returns "" before anything is drawn, so callers only need to
  // check for an empty result.
  QString file;
  try {
    file = GenerateName(folder, QStringLiteral("shape"), PictureExt);
  } catch (const std::exception&) {
    return QString();
  }
  TWebShape shape;
  shape.LoadFromComponent(c);
  // A width or height of 0 or below keeps the size loaded from the component. For example, 0×120
  // keeps the stored width and sets the height to 120.
  if (width > 0) shape.Width = width;
  if (height > 0) shape.Height = height;
  return shape.SaveToFile(file) ? file : QString();
}

}  // namespace

// Kinds outside ckText..ckGallery are never editable. Pictures always are, because they only need
// the file dialog. Properties-dialog kinds depend on the properties runner being registered, and
// the rest on a per-kind editor.
bool TfrmEditMain::CanEditKind(int kind) {
  if (kind < ckText || kind > ckGallery) return false;
  if (kind == ckImage) return true;
  if (editsThroughProperties(kind)) return static_cast<bool>(EditorDialogs().properties);
  return static_cast<bool>(EditorDialogs().editor(kind));
}

// Redo applies the recorded new values to the page before the step joins the undo list, which then
// owns it. Adding without Redo would leave the page showing the old values.
void TfrmEditMain::commitComponentItem(std::unique_ptr<WItemComponent> item) {
  item->Redo(currentPage_);
  currentPage_->GetUndoList()->Add(std::move(item));
}

// The Idle guard resets mouseMode_ and buttonHeld_ on every way out, including the early return
// for the page. A null record opens the page's properties.
void TfrmEditMain::EditObjectOrPage(TSelectObject* record) {
  // Busy: the design view ignores the mouse while the dialog is open.
  mouseMode_ = 6;
  // A local struct whose destructor runs when the function leaves, however it leaves.
  struct Idle {
    TfrmEditMain* w;
    ~Idle() {
      w->mouseMode_ = 0;
      w->buttonHeld_ = false;
    }
  } idle{this};
  if (!record) {
    actDocumentPropertiesExecute();
    return;
  }
  // The undo actions are refreshed only when an edit was committed as a step.
  if (EditComponent(record->object)) UpdateUndoActions();
}

bool TfrmEditMain::EditComponent(TXMLWebComponent* c) {
  if (!c || !currentPage_) return false;
  const int kind = kindOf(c);
  // The range is checked before dispatch, so a corrupt type shows "Invalid Component" instead of
  // opening any editor.
  if (kind < ckText || kind > ckGallery) {
    ShowInfoMessageFor(this, QStringLiteral("Invalid Component"));
    return false;
  }
  if (kind == ckImage) return changePicture(c);
  if (editsThroughProperties(kind)) return EditProperties(c, false);

  const ObjectEditRunner& runner = EditorDialogs().editor(kind);
  if (!runner) {
    ShowInfoMessageFor(this, notEditableText(kind));
    return false;
  }
  // The runner records its changes into this step; when it returns false (cancelled), the step is
  // dropped without touching the undo list.
  auto item = std::make_unique<WItemComponent>(c->GetId());
  if (!runner(this, currentPage_, c, item.get())) return false;
  // The text editor always names its background colour: "none" where the
  // object had none is no change, and OK without a change adds no step.
  if (kind == ckText || kind == ckMarquee || kind == ckTable)
    item->Items.removeIf([](const TAttributeItem& a) {
      // For example, an item {editorbgcolor, "", number of clNone} is removed, but one whose old
      // value was a colour stays.
      return a.Name == QLatin1String("editorbgcolor") && a.OldValue.isEmpty() &&
             a.NewValue == QString::number(qint64(clNone));
    });
  // The script dialog writes as it records: its step is kept even when empty.
  if (kind != ckJavaScript && item->Items.isEmpty()) return false;
  switch (kind) {
    case ckRollImage:
      if (AttributeListHas(&item->Items, QStringLiteral("src")) ||
          AttributeListHas(&item->Items, QStringLiteral("preloadimg")) ||
          AttributeListHas(&item->Items, QStringLiteral("mouseoversound")))
        item->FilesChanged = true;
      // Rollover images always redraw; the files flag is set only when one of the three file
      // attributes is in the step.
      item->Refresh = true;
      break;
    case ckPublishFile:
      item->FilesChanged = true;
      break;
    case ckJavaScript: {
      // The dialog has written its settings; the picture the design view
      // shows follows the chosen one.
      const int parser = c->GetAttrInt(QStringLiteral("jspaser"));
      const QString chosen = c->GetAttr(QStringLiteral("jsimagesrc"));
      const auto record = [&](const QString& name, const QString& value) {
        if (c->GetAttr(name) != value) item->AddItem(c, name, value);
      };
      if ((parser == 2 || parser == 4) && !chosen.isEmpty()) record(QStringLiteral("jspreview"), chosen);
      if (parser == 4) {
        int w = 0, h = 0;
        // Width and height are taken only from an existing, readable file; otherwise the object
        // keeps its size.
        if (!chosen.isEmpty() && QFileInfo(chosen).isFile() && GetPictureSize(chosen, w, h)) {
          record(QStringLiteral("width"), QString::number(w));
          record(QStringLiteral("height"), QString::number(h));
        }
      }
      // The design view redraws only for parser 4 or 5.
      item->Refresh = parser == 4 || parser == 5;
      break;
    }
    // Html and inline-frame steps are committed without the Refresh flag.
    case ckHtml:
    case ckIFrame:
      break;
    default:
      item->Refresh = true;
      break;
  }
  commitComponentItem(std::move(item));
  return true;
}

bool TfrmEditMain::changePicture(TXMLWebComponent* c) {
  QString preset = c->GetAttr(QStringLiteral("src"));
  if (preset.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
    preset = FileUrlToPath(preset);
  // A preset beginning with two backslashes is dropped, and the dialog opens without a preselected
  // file.
  if (preset.startsWith(QLatin1String("\\\\"))) preset.clear();
  const QString file =
      EditorDialogs().files->getOpenFileName(this, QString(), preset, PictureFileFilter());
  if (file.isEmpty()) return false;
  int width = 0, height = 0;
  // The size is read before anything is recorded, so an unreadable file leaves the object
  // untouched.
  if (!GetObjectPictureSize(file, width, height)) {
    ShowInfoMessageFor(this, UnreadablePictureText(file, QStringLiteral("the picture is left as it was")));
    return false;
  }

  auto item = std::make_unique<WItemComponent>(c->GetId());
  // Only values that differ are recorded. Picking the same file at the same size records at most
  // angle, mirror and resample, and only if they were set.
  const auto record = [&](const char* name, const QString& value) {
    const QString n = QString::fromLatin1(name);
    if (c->GetAttr(n) != value) item->AddItem(c, n, value);
  };
  record("src", file);
  record("previewfile", file);
  record("width", QString::number(width));
  record("height", QString::number(height));
  record("originwidth", QString::number(width));
  record("originheight", QString::number(height));
  // A new picture starts without the old one's turn, mirror and resampling.
  record("angle", QString());
  record("mirror", QString());
  record("resample", QString());
  // The cached picture is dropped before the empty check, so it happens even when no step is
  // added.
  c->SetPicture(nullptr);
  if (item->Items.isEmpty()) return false;
  item->FilesChanged = true;
  item->Refresh = true;
  commitComponentItem(std::move(item));
  return true;
}

namespace {

QSet<QString> attributeNames(const XmlElement& e) {
  const QStringList names = e.attributeNames();
  return QSet<QString>(names.begin(), names.end());
}

// The dialog writes every value it shows, also ones the object never had
// and that read as before (empty, or "0" standing for none). The step takes
// such a value as new, so that Undo takes it away again; an empty one is not
// kept at all, as it reads the same as none.
void takeWrittenDefaults(TXMLWebComponent* c, const QSet<QString>& ownBefore, const QSet<QString>& sharedBefore,
                         WItemComponent* item) {
  QSet<QString> recorded;
  for (const TAttributeItem& a : item->Items) recorded.insert(a.Name);
  // Each name the object did not have before the dialog, and that the step has not recorded, is
  // handled once. An empty value is removed from the element; any other value is appended with an
  // empty old value. For example, border="0" written onto an object without border becomes
  // {border, "", "0"}, so Undo removes it again.
  const auto take = [&](XmlElement element, const QSet<QString>& before) {
    for (const QString& name : element.attributeNames()) {
      if (before.contains(name) || recorded.contains(name)) continue;
      const QString value = element.attribute(name);
      if (value.isEmpty())
        element.removeAttribute(name);
      else
        item->Items.append(TAttributeItem{name, QString(), value});
      recorded.insert(name);
    }
  };
  const XmlElement shared = c->GetAttrNode();
  take(shared, sharedBefore);
  // The own node is scanned only when it is a different element from the shared one; otherwise
  // each attribute would be seen twice.
  if (c->GetNode() != shared) take(c->GetNode(), ownBefore);
  // Redo adds what Undo took away in the order the dialog left it.
  QHash<QString, int> place;
  // Positions follow first appearance, shared node first. Names no longer on either node get
  // INT_MAX and sink to the end, and stable_sort keeps their relative order.
  for (const XmlElement& e : {shared, c->GetNode()})
    for (const QString& name : e.attributeNames())
      if (!place.contains(name)) place.insert(name, int(place.size()));
  std::stable_sort(item->Items.begin(), item->Items.end(), [&](const TAttributeItem& a, const TAttributeItem& b) {
    return place.value(a.Name, INT_MAX) < place.value(b.Name, INT_MAX);
  });
}

}  // namespace

// Both name sets are taken before the runner runs, because the dialog writes straight into the
// elements. Taken afterwards, the written defaults would look as if the object already had them.
bool TfrmEditMain::EditProperties(TXMLWebComponent* c, bool bordersPage) {
  if (!c || !currentPage_) return false;
  const PropertiesRunner& runner = EditorDialogs().properties;
  if (!runner) {
    ShowInfoMessageFor(this, QStringLiteral("The Properties dialog is not available."));
    return false;
  }
  auto item = std::make_unique<WItemComponent>(c->GetId());
  PropertiesOutcome outcome;
  const QSet<QString> ownBefore = attributeNames(c->GetNode());
  const QSet<QString> sharedBefore = attributeNames(c->GetAttrNode());
  // A cancelled dialog returns false and records nothing; on OK, the written defaults are taken
  // before the kind-specific attributes are added.
  if (!runner(this, currentPage_, c, bordersPage, item.get(), &outcome)) return false;
  takeWrittenDefaults(c, ownBefore, sharedBefore, item.get());
  item->FilesChanged = outcome.filesChanged;
  const int kind = kindOf(c);
  const auto addIfChanged = [&](const QString& name, const QString& value) {
    if (c->GetAttr(name) != value) item->AddItem(c, name, value);
  };
  const QString previewName = QStringLiteral("previewfile");
  switch (kind) {
    case ckShape:
      // A plain rectangle is drawn by the page; a filled one is a picture.
      if (c->GetAttrInt(QStringLiteral("fillstyle")) > 0) {
        const QString file = renderShape(c, workingFolder_, outcome.outerWidth, outcome.outerHeight);
        if (!file.isEmpty()) addIfChanged(previewName, file);
      }
      break;
    case ckRoundRect:
    case ckEllipse:
      // Round rectangles and ellipses are redrawn only when the step holds changes, including
      // defaults taken above. An unchanged dialog keeps the old picture.
      if (!item->Items.isEmpty()) {
        const QString file = renderShape(c, workingFolder_, outcome.outerWidth, outcome.outerHeight);
        if (!file.isEmpty()) addIfChanged(previewName, file);
      }
      break;
    case ckFlash: {
      const QString source = outcome.flashSource;
      const QString stored = c->GetAttr(QStringLiteral("src"));
      const QFileInfo info(source);
      // Only an existing file gets a preview. The same path in different letter case counts as
      // unchanged and records nothing.
      if (!source.isEmpty() && info.isFile()) {
        if (source.compare(stored, Qt::CaseInsensitive) != 0) {
          int width = 0, height = 0;
          // When the SWF header gives no size, or a size of 0 or below, the dialog's outer size is
          // used instead.
          if (!GetSwfSize(source, &width, &height) || width <= 0 || height <= 0) {
            width = outcome.outerWidth;
            height = outcome.outerHeight;
          }
          QString preview;
          try {
            preview = GenerateName(workingFolder_, QStringLiteral("swf"), QStringLiteral(".gif"));
          } catch (const std::exception&) {
            preview.clear();
          }
          // On success, source, preview file and its base64 data go in together; otherwise only
          // the source changes and the old preview attributes stay.
          if (!preview.isEmpty() && SaveFlashPreview(source, preview, width, height)) {
            addIfChanged(QStringLiteral("src"), source);
            addIfChanged(previewName, preview);
            addIfChanged(QStringLiteral("previewdata"), FileToBase64(preview));
          } else {
            addIfChanged(QStringLiteral("src"), source);
          }
          // The files flag follows whether src actually changed; for example, it stays false when
          // only the preview changed.
          if (AttributeListHas(&item->Items, QStringLiteral("src"))) item->FilesChanged = true;
        }
      } else {
        // A file that is not there is kept as typed, without a preview.
        addIfChanged(QStringLiteral("src"), source);
        // An empty or missing source clears both preview attributes.
        addIfChanged(previewName, QString());
        addIfChanged(QStringLiteral("previewdata"), QString());
      }
      break;
    }
    default:
      break;
  }
  item->Refresh = true;
  // Pushed even when nothing changed: the dialog was confirmed.
  commitComponentItem(std::move(item));
  return true;
}

void TfrmEditMain::DesignDoubleClick() {
  if (!currentPage_) return;
  // With nothing selected, a double-click opens the page's properties; otherwise it edits only the
  // first selected object.
  EditObjectOrPage(selection_.empty() ? nullptr : selection_.front().get());
}

void TfrmEditMain::actEditComponentExecute() {
  if (selection_.empty()) return;
  EditObjectOrPage(selection_.front().get());
}

// Properties without a selection goes to the page. With several selected, only the first object's
// dialog opens.
void TfrmEditMain::actPropertiesExecute() {
  if (selection_.empty()) {
    actDocumentPropertiesExecute();
    return;
  }
  if (EditProperties(selection_.front()->object, false)) UpdateUndoActions();
}

void TfrmEditMain::mColorAndBorderClick() {
  if (selection_.empty()) return;
  // The same dialog as Properties, with bordersPage set to true.
  if (EditProperties(selection_.front()->object, true)) UpdateUndoActions();
}

bool TfrmEditMain::CanLinkSelection() const {
  if (selection_.empty()) return false;
  // Several selected objects are always linkable; a single one is linkable only by kind. The link
  // command itself writes to the first object only.
  return selection_.size() > 1 || IsLinkableKind(kindOf(selection_.front()->object));
}

void TfrmEditMain::actHyperLinkExecute() {
  if (!currentPage_ || !CanLinkSelection()) return;
  TXMLWebComponent* c = selection_.front()->object;
  if (!c) return;
  const auto& runner = EditorDialogs().hyperlink;
  if (!runner) {
    ShowInfoMessageFor(this, QStringLiteral("The Hyperlink dialog is not available."));
    return;
  }
  LinkChoice link;
  if (!runner(this, c, &link)) return;
  // All four link attributes are recorded even when unchanged, so every confirmed link dialog adds
  // a step.
  auto item = std::make_unique<WItemComponent>(c->GetId());
  item->AddItem(c, QStringLiteral("linkurl"), link.url);
  item->AddItem(c, QStringLiteral("linktype"), link.target);
  item->AddItem(c, QStringLiteral("linkstyle"), link.style);
  item->AddItem(c, QStringLiteral("linktitle"), link.title);
  item->LinksChanged = true;
  commitComponentItem(std::move(item));
  UpdateUndoActions();
}

void TfrmEditMain::updateEditActions() {
  const bool any = !selection_.empty();
  if (QAction* a = action(QStringLiteral("mColorAndBorder"))) a->setEnabled(any);
  if (QAction* a = action(QStringLiteral("actLayerProperties"))) a->setEnabled(any);
  if (QAction* a = action(QStringLiteral("actProperties")))
    a->setEnabled(currentPage_ && (!any || static_cast<bool>(EditorDialogs().properties)));
  if (QAction* a = action(QStringLiteral("actHyperLink"))) a->setEnabled(CanLinkSelection());
  if (QAction* a = action(QStringLiteral("actEditComponent"))) {
    // Kind 0 without a selection gives no caption, and the generic "&Edit Component" is shown.
    const int kind = any ? kindOf(selection_.front()->object) : 0;
    const QString caption = editCaption(kind);
    a->setText(caption.isEmpty() ? QStringLiteral("&Edit Component") : caption);
    a->setEnabled(any && CanEditKind(kind));
    // Why it cannot act, where the editor is missing.
    a->setStatusTip(any && !a->isEnabled() ? notEditableText(kind) : QString());
  }
}

QString TfrmEditMain::EditCommandCaption(int kind) { return editCaption(kind); }

void TfrmEditMain::createEditActions() {
  // Each action is stored in actions_ under its object name, where action() looks it up, and is
  // added to the window so its shortcut works there.
  auto add = [this](const char* name, const QString& caption, const QString& hint,
                    void (TfrmEditMain::*slot)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
      a->setToolTip(hint);
      a->setStatusTip(hint);
    }
    // The member pointer is captured and called on this, so one lambda serves every command.
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    actions_.insert(QString::fromLatin1(name), a);
    addAction(a);
    return a;
  };
  add("actEditComponent", QStringLiteral("&Edit Component"), {},
      &TfrmEditMain::actEditComponentExecute);
  add("actProperties", QStringLiteral("P&roperties..."), {}, &TfrmEditMain::actPropertiesExecute);
  add("mColorAndBorder", QStringLiteral("&Colors and Borders..."), {},
      &TfrmEditMain::mColorAndBorderClick);
  add("actHyperLink", QStringLiteral("Link to..."), QStringLiteral("Hyperlink"),
      &TfrmEditMain::actHyperLinkExecute);
  // The object tree's "&Properties" runs the same handler as the Format menu's Properties.
  add("actLayerProperties", QStringLiteral("&Properties"), QStringLiteral("Properties"),
      &TfrmEditMain::actPropertiesExecute);
}

// Must run after createEditActions and after the page-properties, bookmark and layer actions
// exist, since everything is found through action().
void TfrmEditMain::installEditCommands(QMenu* format, QToolBar* toolBar) {
  // Format: Colors and Borders, then Properties above Page Properties.
  QAction* pageProperties = action(QStringLiteral("actDocumentProperties"));
  format->insertAction(pageProperties, action(QStringLiteral("mColorAndBorder")));
  format->insertSeparator(pageProperties);
  format->insertAction(pageProperties, action(QStringLiteral("actProperties")));

  // The Insert menu shows the link command as "&Hyperlink...".
  QAction* bookmark = action(QStringLiteral("actInsertBookmark"));
  QAction* link = action(QStringLiteral("actHyperLink"));
  // Only the first top-level menu holding the bookmark command gets the proxy. Without the
  // bookmark action, none is added.
  for (QAction* top : menuBar()->actions()) {
    QMenu* menu = top->menu();
    if (!menu || !bookmark || !menu->actions().contains(bookmark)) continue;
    auto* item = new QAction(QStringLiteral("&Hyperlink..."), menu);
    item->setObjectName(QStringLiteral("mInsertHyperlink"));
    item->setEnabled(link->isEnabled());
    // The proxy mirrors the link action's enabled state through its changed signal and forwards
    // triggers, so updateEditActions only needs to touch the link action.
    connect(link, &QAction::changed, item, [item, link] { item->setEnabled(link->isEnabled()); });
    connect(item, &QAction::triggered, link, [link] { link->trigger(); });
    menu->insertAction(bookmark, item);
    break;
  }
  if (toolBar) toolBar->addAction(link);

  // The object tree: "&Properties" in its popup and on its toolbar.
  if (tvComponents_) {
    auto* separator = new QAction(tvComponents_);
    separator->setSeparator(true);
    tvComponents_->addAction(separator);
    tvComponents_->addAction(action(QStringLiteral("actLayerProperties")));
    connect(tvComponents_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node, int) {
      // Top-level tree nodes are ignored; for child nodes, the first object of the current
      // selection is edited.
      if (!node || !node->parent() || selection_.empty()) return;
      EditObjectOrPage(selection_.front().get());
    });
    if (QWidget* tab = tvComponents_->parentWidget()) {
      // The button bar is placed at the top of the tab only when the tab's layout is a box layout.
      if (auto* layout = qobject_cast<QBoxLayout*>(tab->layout())) {
        auto* bar = new QToolBar(tab);
        bar->setObjectName(QStringLiteral("tbElements"));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addAction(action(QStringLiteral("actLayerProperties")));
        bar->addAction(action(QStringLiteral("actRemoveLayer")));
        bar->addSeparator();
        bar->addAction(action(QStringLiteral("actLayerUp")));
        bar->addAction(action(QStringLiteral("actLayerDown")));
        layout->insertWidget(0, bar);
      }
    }
  }
  // Sets captions and enabled states once, to match the selection at install time.
  updateEditActions();
}

}  // namespace tavolin
