// Random editing sessions in the page editor through the window's own
// commands (inserting objects of many kinds, some through the dialogs that
// fill them, moving and sizing by keys and by mouse, aligning, stacking,
// naming and restacking in the object tree, the clipboard, deleting,
// properties, page properties and extra page code, links, fills and colours,
// turning pictures, text of text boxes, sharing objects among pages, undo
// and redo), each walked back with Undo to where its undo history started
// and forward with Redo to its end. At every step the site as it would be
// saved and what the view shows (each object's element, place, size and
// stacking, the object tree and its order, and the drawn pictures, which
// must be the drawings of the objects as they are) must be exactly what the
// session showed at that point. The program's picture renderers draw as
// they do at start-up. Commands that are not undoable by design (locks,
// grouping, page commands, switching pages) close a stretch of the session:
// the stretch is walked before them and the next one starts after them.
// TAVOLIN_SEED runs one seed of choice, TAVOLIN_WALK_SEEDS=first,count a
// range, TAVOLIN_WALK_STEPS=n sessions of n commands.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <random>
#include <string>
#include <vector>

#include "common/SeedRange.h"
#include "editor/EditorSiteFixture.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/PreviewRenderer.h"
#include "platform/PictureFile.h"
#include "common/TestEnv.h"
#include "publish/PreviewBuilder.h"
#include "publish/cwArtText.h"
#include "publish/gwGraphic.h"
#include "publish/PublishRenderers.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxStore.h"
#include "editor/commands/EditorColor.h"
#include "forms/common/HtmlHighlighter.h"
#include "forms/site/wEditorBody.h"
#include "forms/site/wEditorExtractHtml.h"

using namespace tavolin;

namespace {

// The ids the object tree shows, in its order.
QStringList treeOrder(const TfrmEditMain& editor) {
  QStringList ids;
  QTreeWidget* tree = editor.objectTree();
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) ids << tree->topLevelItem(i)->child(j)->text(0);
  return ids;
}

// The same, sorted.
QStringList treeIds(const TfrmEditMain& editor) {
  QStringList ids = treeOrder(editor);
  ids.sort();
  return ids;
}

QStringList pageIds(const TXMLWebPage* page) {
  QStringList ids;
  for (int i = 0; i < page->GetComponentCount(); ++i) ids << page->GetComponent(i)->GetId();
  ids.sort();
  return ids;
}

// Objects whose picture in the view is not the drawing of their attributes
// as they are now: a drawn shape must name a file holding what drawing it
// afresh gives; a plain rectangle names its fill picture, as showing it
// again would.
std::string drawingFaults(const TXMLWebPage* page) {
  std::string out;
  PublishRenderer* renderer = GetPublishRenderer();
  static const QString scratch = test::makeTempDir("walkdrawings");
  for (int i = 0; renderer && i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    const int kind = c->GetType() & 0x7F;
    const QString named = c->GetAttr(QStringLiteral("previewfile"));
    if (kind == ckShape && c->GetAttrInt(QStringLiteral("fillstyle")) <= 0) {
      if (named != c->GetAttr(QStringLiteral("fillimage")))
        out += "drawing of " + c->GetId().toStdString() + ": names " + named.toStdString() + "\n";
      continue;
    }
    const QString fresh = scratch + "drawn" + named.mid(named.lastIndexOf('.'));
    QFile::remove(fresh);
    bool drawn = false;
    if (kind == ckShape || kind == ckRoundRect || kind == ckEllipse) {
      drawn = renderer->RenderShape(c, fresh);
    } else if (kind == ckArtText) {
      if (named.isEmpty()) continue;  // not drawn yet: only the page's next showing draws it
      TArtText art;
      art.LoadFromComponent(c);
      drawn = art.SaveToFile(fresh);
    } else if (kind == ckImage && c->IsTransformed() && QFileInfo(c->GetAttr("src")).isFile()) {
      int w = 0, h = 0;
      drawn = RotateGraphicFileToFile(c->GetAttrInt("mirror") != 0, c->GetAttrInt("angle"), c->GetAttr("src"),
                                      fresh, &w, &h);
    } else {
      continue;
    }
    QImage shown, want;
    if (!LoadPicture(named, &shown) || !drawn || !LoadPicture(fresh, &want) || shown != want)
      out += "drawing of " + c->GetId().toStdString() + ": " + named.toStdString() + " shows another picture\n";
  }
  return out;
}

// The site file as a save would write it, taken from memory, and what the
// view shows of the current page. The publication flags are left as they
// are in memory: a save writes them from the undo positions, so they are
// not part of any one step.
std::string stateOf(test::EditorSiteFixture& f) {
  // Blank text between elements counts as one line break: taking an element
  // out of the body and putting it back leaves the indentation it had.
  static const QRegularExpression blanks(QStringLiteral(">\\s*<"));
  std::string out =
      QString::fromUtf8(CurrentSite->GetDocument().toXml()).replace(blanks, QStringLiteral(">\n<")).toStdString();
  // The page's list of objects keeps the file's order (forms write their
  // fields in it); the view, each object's elements.
  out += "\n--- objects of page " + f.page()->GetId().toStdString() + ":";
  QStringList ids;
  for (int i = 0; i < f.page()->GetComponentCount(); ++i) ids << f.page()->GetComponent(i)->GetId();
  out += " " + ids.join(' ').toStdString() + "\n";
  ids.sort();
  for (const QString& id : ids) {
    out += id.toStdString() + ":";
    for (const QString& key : {id, "CMP-" + id}) {
      const DesignElement* e = f.doc->getElementById(key);
      if (!e) {
        out += " (no element " + key.toStdString() + ")";
        continue;
      }
      out += " " + std::to_string(e->posLeft()) + "," + std::to_string(e->posTop()) + " " +
             std::to_string(e->posWidth()) + "x" + std::to_string(e->posHeight()) + " z" +
             e->style(QStringLiteral("zIndex")).toStdString();
    }
    out += "\n";
  }
  // Elements of objects no longer on the page.
  for (const DesignElement* e : f.doc->children())
    if (e->id().startsWith("CMP-") && !f.page()->FindComponent(e->id().mid(4)))
      out += "stray element " + e->id().toStdString() + "\n";
  // The object tree holds one node for each object, in an order that an
  // undone step gives back.
  const QStringList nodes = treeIds(*f.editor);
  if (nodes != ids) out += "object tree: " + nodes.join(' ').toStdString() + "\n";
  out += "tree order: " + treeOrder(*f.editor).join(' ').toStdString() + "\n";
  return out + drawingFaults(f.page());
}

// The first line where two states part, and the lines after it.
std::string difference(const std::string& got, const std::string& want) {
  const QStringList a = QString::fromStdString(got).split('\n');
  const QStringList b = QString::fromStdString(want).split('\n');
  int at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "from line " + std::to_string(at + 1) + ":\n" + a.mid(std::max(0, at - 4), 10).join('\n').toStdString() +
         "\ninstead of\n" + b.mid(std::max(0, at - 4), 10).join('\n').toStdString();
}

// The picture dialogs answer with one of two small pictures made here.
class PictureFiles : public FileDialogService {
 public:
  explicit PictureFiles(std::mt19937* rng) : rng_(rng) {
    const QString dir = test::makeTempDir("walkpictures");
    for (const auto& [name, size] : {std::pair{"wide.png", QSize(40, 20)}, std::pair{"tall.jpg", QSize(16, 30)}}) {
      QImage image(size, QImage::Format_RGB32);
      image.fill(qRgb(40, 120, 200));
      image.setPixel(0, 0, qRgb(255, 0, 0));  // a corner that shows a turn
      files_ << dir + name;
      image.save(files_.back());
    }
  }
  QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return files_.at(int((*rng_)() % 2));
  }
  QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filter) override {
    return {getOpenFileName(parent, caption, folder, filter)};
  }
  QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }

 private:
  std::mt19937* rng_;
  QStringList files_;
};

// The picture renderers as the program installs them at start-up, so that
// showing a page draws its shapes, art text and turned pictures, and showing
// an object again draws what changed.
class ProgramRenderers {
 public:
  ProgramRenderers() : preview_(GetPreviewRenderer()), publish_(GetPublishRenderer()) {
    RegisterPreviewBuilder();
    SetPublishRenderer(&renderer_);
  }
  ~ProgramRenderers() {
    SetPublishRenderer(publish_);
    SetPreviewRenderer(preview_);
  }

 private:
  struct Renderer : TPictureRenderer {
    bool SaveTextAsImage(TXMLWebComponent* c, const QString& path) override { return SaveTextBoxAsImage(c, path); }
  } renderer_;
  IPreviewRenderer* preview_;
  PublishRenderer* publish_;
};

class Walk {
 public:
  Walk(unsigned seed, const char* site) : f_(QString::fromLatin1(site), true), rng_(seed) {}

  std::string run(int steps) {
    f_.boxes->defaultAnswer = IDOK;
    startStretch();
    for (int step = 0; step < steps && fault_.empty(); ++step) {
      if (pick(0, 9) == 0) {
        barrier();
        continue;
      }
      act();
    }
    if (fault_.empty()) walkStretch();
    return fault_.empty() ? std::string() : fault_ + "\nafter " + log_;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  WUndoRedoList* list() const { return f_.page()->GetUndoList(); }
  void settle() {
    QApplication::processEvents();
    f_.doc = f_.editor->designView()->document();
  }

  // Before the window is made: the commands of kinds filled by a dialog are
  // on only when the dialog is there.
  bool answerDialogs() {
    EditorDialogs().properties = [this](QWidget*, TXMLWebPage*, TXMLWebComponent* c, bool,
                                        WItemComponent* item, PropertiesOutcome*) {
      // As the dialog does: records and writes at once; sometimes nothing.
      static const char* const colours[] = {"#FF0000", "#00FF00", "", "#123456"};
      const QString colour = QString::fromLatin1(colours[pick(0, 3)]);
      if (c->GetAttr("bgcolor") != colour) {
        item->AddItem(c, "bgcolor", colour);
        c->SetAttr("bgcolor", colour);
      }
      if (pick(0, 1)) {
        const QString title = "t" + QString::number(pick(0, 3));
        if (c->GetAttr("title") != title) {
          item->AddItem(c, "title", title);
          c->SetAttr("title", title);
        }
      }
      return true;
    };
    // The text editor: new text saved through the text box store, its
    // stored forms recorded as the editor records them on OK.
    const ObjectEditRunner textEditor = [this](QWidget*, TXMLWebPage*, TXMLWebComponent* c, WItemComponent* item) {
      static const char* const texts[] = {"Hello", "Two\nlines", "", "Hello"};
      TextBoxDocument doc;
      doc.SetPlainText(QString::fromLatin1(texts[pick(0, 3)]), "Arial", pick(0, 1) ? 10 : 14);
      TextBoxStoredContent saved;
      if (!doc.Save(TextBoxLinkCodec(), false, saved)) return false;
      if (c->GetRvf() != saved.rvf) item->AddItem(c, "rvf", saved.rvf);
      if (c->GetHtmlCode() != saved.html) item->AddItem(c, "html", saved.html);
      if (c->GetExportHtml() != saved.exportHtml) item->AddItem(c, "exporthtml", saved.exportHtml);
      return true;
    };
    EditorDialogs().editors[ckText] = textEditor;
    EditorDialogs().editors[ckMarquee] = textEditor;
    EditorDialogs().size = [this](QWidget*, SizeChoice* choice) {
      choice->widthMode = pick(0, 3);
      choice->heightMode = pick(0, 3);
      choice->width = pick(1, 300);
      choice->height = pick(1, 300);
      return true;
    };
    EditorDialogs().alignment = [this](QWidget*, int* h, int* v) {
      *h = pick(0, 4);
      *v = pick(0, 4);
      return true;
    };
    EditorDialogs().include = [this](QWidget*, TXMLWebSite* site, const QString&, QString* result) {
      QStringList ids;
      for (int i = 0; i < site->GetPageCount(); ++i)
        if (pick(0, 1)) ids << site->GetPageAt(i)->GetId();
      *result = ids.join(',');
      return true;
    };
    // The page dialogs themselves, their fields set as a user would.
    EditorDialogs().pageProperties = [this](QWidget* parent, TXMLWebPage* page) {
      return RunPagePropertiesDialog(parent, page, [this](TfrmEditorBody& d) {
        static const TColor colours[] = {clNone, 0x0000FF, 0x00FF00, 0x123456};
        if (pick(0, 1)) d.EditTitle->setText("title " + QString::number(pick(0, 3)));
        if (pick(0, 1)) d.SetColor(TfrmEditorBody::bcBackground, colours[pick(0, 3)]);
        if (pick(0, 1)) d.SetColor(TfrmEditorBody::bcText, colours[pick(0, 3)]);
        if (pick(0, 2) == 0) d.cbPageAlign->setCurrentIndex(pick(0, d.cbPageAlign->count() - 1));
        return true;
      });
    };
    EditorDialogs().extraPageHtml = [this](QWidget* parent, TXMLWebPage* page) {
      return RunExtraPageHtmlDialog(parent, page, [this](TfrmExtractHtml& d) {
        static const char* const codes[] = {"", "<meta name=\"a\">", "<!-- b -->\n<i>c</i>"};
        TCodeMemo* const memos[] = {d.SynMemoBefore, d.SynMemoAfter, d.SynMemoInline};
        memos[pick(0, 2)]->SetLines(QString::fromLatin1(codes[pick(0, 2)]).split('\n'), false);
        return true;
      });
    };
    EditorDialogs().hyperlink = [this](QWidget*, TXMLWebComponent*, LinkChoice* link) {
      static const char* const urls[] = {"", "http://example.org/", "page2.html"};
      link->url = QString::fromLatin1(urls[pick(0, 2)]);
      link->target = pick(0, 1) ? "_blank" : "";
      link->title = pick(0, 1) ? "t" : "";
      return true;
    };
    // As the dialog saves with its write flag on: records and writes.
    EditorDialogs().fillEffects = [this](QWidget*, TXMLWebComponent* c, TAttributeList* list) {
      static const char* const colours[] = {"#FF0000", "#0000FF", "#FFFFFF"};
      const std::pair<QString, QString> fill[] = {{"fillstyle", QString::number(pick(1, 5))},
                                                  {"fromcolor", colours[pick(0, 2)]},
                                                  {"tocolor", colours[pick(0, 2)]}};
      for (const auto& [name, value] : fill) {
        if (c->GetAttr(name) == value) continue;
        list->append(TAttributeItem{name, c->GetAttr(name), value});
        c->SetAttr(name, value);
      }
      return true;
    };
    EditorDialogs().files = std::make_shared<PictureFiles>(&rng_);
    EditorDialogs().imageRotate = [this](QWidget*, int* angle) {
      static const int angles[] = {0, 45, 90, 180, 300};
      *angle = angles[pick(0, 4)];
      return true;
    };
    // New objects filled by their dialog.
    EditorDialogs().htmlCode = [this](QWidget*, QString* code) {
      *code = "<b>code " + QString::number(pick(0, 3)) + "</b>";
      return true;
    };
    EditorDialogs().inserts[ckArtText] = [this](QWidget*, TXMLWebPage*, TXMLWebComponent* c) {
      c->SetAttr("text", pick(0, 1) ? "Art" : "Word");
      c->SetAttr("fontname", "DejaVu Sans");
      c->SetAttr("fontsize", QString::number(pick(12, 30)));
      c->SetAttr("fontcolor", "0");
      c->SetWidth(pick(40, 160));
      c->SetHeight(pick(20, 60));
      return true;
    };
    EditorDialogs().inserts[ckIFrame] = [this](QWidget*, TXMLWebPage*, TXMLWebComponent* c) {
      c->SetAttr("src", pick(0, 1) ? "http://example.org/" : "frame.html");
      return true;
    };
    EditorDialogs().inserts[ckPaypal] = [this](QWidget*, TXMLWebPage*, TXMLWebComponent* c) {
      c->SetAttr("business", "shop@example.org");
      c->SetAttr("item_name", "item " + QString::number(pick(0, 3)));
      c->SetAttr("amount", "1.50");
      return true;
    };
    EditorDialogs().inserts[ckPublishFile] = [this](QWidget*, TXMLWebPage*, TXMLWebComponent* c) {
      c->SetAttr("src", pick(0, 1) ? "notes.txt" : "data.zip");
      c->SetAttr("text", "Download");
      return true;
    };
    return true;
  }

  void startStretch() {
    start_ = list()->Position();
    states_.assign(1, stateOf(f_));
    log_ += "[stretch from " + std::to_string(start_) + "] ";
  }

  // Redo to the stretch's end, then Undo to its start and Redo to its end,
  // comparing every state.
  void walkStretch() {
    const int end = list()->Count() - 1;
    if (int(states_.size()) != end - start_ + 1) {
      fault_ = "the history holds " + std::to_string(end - start_) + " steps for " +
               std::to_string(states_.size() - 1) + " recorded";
      return;
    }
    QAction* undo = f_.editor->action("actUndo");
    QAction* redo = f_.editor->action("actRedo");
    if (!redoTo(list()->Position(), end, redo)) return;
    for (int pos = end; pos > start_; --pos) {
      if (!undo->isEnabled()) {
        fault_ = "Undo is off at step " + std::to_string(pos) + " of the walk back";
        return;
      }
      undo->trigger();
      settle();
      const std::string& want = states_[size_t(pos - 1 - start_)];
      const std::string got = stateOf(f_);
      if (got != want) {
        fault_ = "walking back, Undo to step " + std::to_string(pos - 1) + " " + difference(got, want);
        return;
      }
    }
    if (start_ == -1 && undo->isEnabled()) {
      fault_ = "Undo is still on at the start of the history";
      return;
    }
    if (!redoTo(start_, end, redo)) return;
    if (redo->isEnabled()) fault_ = "Redo is still on at the end of the history";
  }

  bool redoTo(int from, int end, QAction* redo) {
    for (int pos = from + 1; pos <= end; ++pos) {
      if (!redo->isEnabled()) {
        fault_ = "Redo is off at step " + std::to_string(pos) + " of the walk forward";
        return false;
      }
      redo->trigger();
      settle();
      const std::string& want = states_[size_t(pos - start_)];
      const std::string got = stateOf(f_);
      if (got != want) {
        fault_ = "walking forward, Redo to step " + std::to_string(pos) + " " + difference(got, want);
        return false;
      }
    }
    return true;
  }

  // One command of the session; its effect is checked against the history.
  void act() {
    const int before = list()->Position();
    const int count = list()->Count();
    const std::string was = states_[size_t(before - start_)];
    const int kind = pick(0, 15);
    std::string what;
    if (kind <= 2) {
      f_.editor->ClearSelection();
      what = "select";
      for (int i = 0; i < f_.page()->GetComponentCount(); ++i)
        if (pick(0, 2) == 0) {
          const QString id = f_.page()->GetComponent(i)->GetId();
          if (DesignElement* e = f_.doc->getElementById("CMP-" + id)) {
            f_.editor->SelectElement(e);
            what += " " + id.toStdString();
          }
        }
    } else if (kind <= 4) {
      static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
      const int key = keys[pick(0, 3)];
      const bool shift = pick(0, 2) == 0;
      const int times = pick(1, 4);
      what = std::string(shift ? "size" : "move") + " key " + std::to_string(key) + " x" +
             std::to_string(times);
      for (int i = 0; i < times; ++i)
        f_.editor->DesignKeyDown(key, shift ? Qt::ShiftModifier : Qt::NoModifier);
      f_.editor->DesignKeyUp();
    } else if (kind == 6 && f_.page()->GetComponentCount() > 0) {
      // A name typed in the object tree: a new one, one in use (refused),
      // or the same one with blanks around it (nothing to record).
      const QString id = f_.page()->GetComponent(pick(0, f_.page()->GetComponentCount() - 1))->GetId();
      const int choice = pick(0, 2);
      const QString typed = choice == 0 ? "name" + QString::number(pick(1, 9))
                            : choice == 1 ? f_.page()->GetComponent(0)->GetId()
                                          : " " + id + " ";
      what = "rename " + id.toStdString() + " to '" + typed.toStdString() + "'";
      f_.editor->ObjectRenamed(id, typed);
    } else if (kind == 7 && f_.page()->GetComponentCount() > 1) {
      const int from = pick(0, f_.page()->GetComponentCount() - 1), to = pick(0, f_.page()->GetComponentCount() - 1);
      what = "tree drop " + std::to_string(from) + " on " + std::to_string(to);
      f_.editor->ObjectDropped(from, to);
    } else if (kind == 8 && f_.page()->GetComponentCount() > 0) {
      // Dragged with the mouse by its middle (a move) or its lower right
      // corner (a resize).
      const TXMLWebComponent* c = f_.page()->GetComponent(pick(0, f_.page()->GetComponentCount() - 1));
      const bool corner = pick(0, 1);
      const QPoint from = corner ? QPoint(c->GetLeft() + c->GetWidth() - 2, c->GetTop() + c->GetHeight() - 2)
                                 : QPoint(c->GetLeft() + c->GetWidth() / 2, c->GetTop() + c->GetHeight() / 2);
      const QPoint to = from + QPoint(pick(-30, 30), pick(-30, 30));
      what = std::string(corner ? "mouse resize " : "mouse move ") + c->GetId().toStdString() + " by " +
             std::to_string(to.x() - from.x()) + "," + std::to_string(to.y() - from.y());
      f_.editor->DesignMouseDown(from, Qt::LeftButton, Qt::NoModifier);
      f_.editor->DesignMouseMove((from + to) / 2, Qt::LeftButton);
      f_.editor->DesignMouseMove(to, Qt::LeftButton);
      f_.editor->DesignMouseUp(to);
    } else if (kind == 9) {
      // The text of a text box or marquee edited (Enter opens its editor).
      f_.editor->ClearSelection();
      what = "edit text of";
      for (int i = 0; i < f_.page()->GetComponentCount(); ++i) {
        const TXMLWebComponent* c = f_.page()->GetComponent(i);
        if (c->GetType() != ckText && c->GetType() != ckMarquee) continue;
        f_.editor->SelectElement(f_.doc->getElementById("CMP-" + c->GetId()));
        what += " " + c->GetId().toStdString();
        f_.editor->DesignKeyDown(Qt::Key_Return, Qt::NoModifier);
        break;
      }
    } else if (kind >= 6 && kind <= 8) {
      what = "select";
      f_.editor->ClearSelection();
    } else if (kind == 5) {
      static const char* const inserts[] = {
          "actInserText",      "actInsertMarquee", "actInsertRect",     "actInsertRoundRect",
          "actInsertEllipse",  "actInsertHR",      "actInsertBookmark", "actForm",
          "actFormPushButton", "actFormOneLine",   "actFormCheckBox",   "actFormDropMenu",
          "actInsertScript",   "actInsertArtText", "actInsertFrame",    "actInsertPPBuyNow",
          "actInsertPPDonate", "actInsertPublishFile", "actInsertImage"};
      what = inserts[pick(0, int(std::size(inserts)) - 1)];
    } else if (kind >= 10) {
      static const char* const commands[] = {
          "actAlignLeft", "actAlignTop",    "actAlignRight",  "actAlignBottom", "actAlignAll",
          "actCopy",      "actCut",         "actPaste",
          "actPaste",     "actDelete",      "actUndo",        "actUndo",        "actRedo",
          "actSelectAll", "ActMoveFront",   "ActMoveBack",    "ActMoveAllFront", "ActMoveAllBack",
          "actSize",      "actProperties",  "actIncludeOn",   "actIncludeAll",
          "actDocumentProperties", "mExtraCode", "actHyperLink", "fill effects", "colour",
          "actFlipH",     "actFlipV",       "actRotateL",     "actRotateR",     "actRotate"};
      what = commands[pick(0, int(std::size(commands)) - 1)];
    }
    if (what.rfind("actFlip", 0) == 0 || what.rfind("actRotate", 0) == 0) {
      // The picture's context menu, opened on one of the page's pictures.
      std::vector<QString> pictures;
      for (int i = 0; i < f_.page()->GetComponentCount(); ++i)
        if ((f_.page()->GetComponent(i)->GetType() & 0x7F) == ckImage) pictures.push_back(f_.page()->GetComponent(i)->GetId());
      auto* a = f_.editor->findChild<QAction*>(QString::fromStdString(what));
      if (a && !pictures.empty()) {
        const QString id = pictures[size_t(pick(0, int(pictures.size()) - 1))];
        f_.editor->ClearSelection();
        f_.editor->SelectElement(f_.doc->getElementById("CMP-" + id));
        what += " " + id.toStdString();
        a->trigger();
      } else {
        what += " (off)";
      }
    }
    if (what == "fill effects") {
      // Offered by the colour button for one shape only.
      const auto& sel = f_.editor->Selection();
      const int shape = sel.empty() || !sel.front()->object ? 0 : sel.front()->object->GetType() & 0x7F;
      if (shape == ckShape || shape == ckRoundRect || shape == ckEllipse) f_.editor->colorCommands()->GradientFillClick();
      else what += " (off)";
    } else if (what == "colour") {
      static const TColor colours[] = {0x0000FF, 0x00FF00, 0xC0C0C0};
      const TColor colour = colours[pick(0, 2)];
      what += " " + std::to_string(colour);
      f_.editor->colorCommands()->ApplyColor(colour);
    }
    if (what == "actUndo" && before <= start_) {
      // Steps before the stretch belong to an earlier one, already walked.
      what += " (before the stretch)";
    } else if ((what.rfind("act", 0) == 0 || what.rfind("Act", 0) == 0) && what.rfind("actFlip", 0) != 0 &&
               what.rfind("actRotate", 0) != 0) {
      QAction* a = f_.editor->action(QString::fromStdString(what));
      if (!a) {
        fault_ = "no command " + what;
        return;
      }
      if (!a->isEnabled()) what += " (off)";
      else a->trigger();
    }
    settle();
    log_ += what + "; ";
    const int after = list()->Position();
    const std::string now = stateOf(f_);
    if (const size_t at = now.find("\nobject tree: "); at != std::string::npos) {
      fault_ = what + " left the object tree out of step with the page: " + now.substr(at + 1);
      return;
    }
    if (const size_t at = now.find("\ndrawing of "); at != std::string::npos) {
      fault_ = what + " left a picture that is not the object's drawing: " + now.substr(at + 1);
      return;
    }
    if (list()->Count() == 0 && (count > 0 || (what.rfind("actInclude", 0) == 0 && now != was))) {
      // Including objects on pages empties every history: a new stretch.
      log_ += "[history emptied] ";
      startStretch();
      return;
    }
    if (after == before + 1 && list()->Count() == after + 1) {
      log_ += "[step " + std::to_string(after) + "] ";
      states_.resize(size_t(after - start_));
      states_.push_back(now);
      return;
    }
    if (after == before - 1 && what == "actUndo") {
      if (after < start_) {
        fault_ = "Undo went past the start of the stretch";
        return;
      }
      if (now != states_[size_t(after - start_)]) fault_ = "Undo in the session " + difference(now, states_[size_t(after - start_)]);
      return;
    }
    if (after == before + 1 && what == "actRedo") {
      if (size_t(after - start_) >= states_.size()) {
        fault_ = "Redo went past the steps the session recorded";
        return;
      }
      if (now != states_[size_t(after - start_)]) fault_ = "Redo in the session " + difference(now, states_[size_t(after - start_)]);
      return;
    }
    if (after == before && list()->Count() == count) {
      if (now != was) fault_ = what + " changed the page without an undo step: " + difference(now, was);
      return;
    }
    fault_ = what + " moved the history from " + std::to_string(before) + "/" + std::to_string(count) +
             " to " + std::to_string(after) + "/" + std::to_string(list()->Count());
  }

  // A command that is not undoable by design: the stretch so far is walked,
  // then the command runs and a new stretch starts.
  void barrier() {
    walkStretch();
    if (!fault_.empty()) return;
    const int kind = pick(0, 8);
    const int pages = CurrentSite->GetPageCount();
    std::string what;
    switch (kind) {
      case 0:
        what = "actLockAll";
        f_.editor->action("actLockAll")->trigger();
        break;
      case 1:
        what = "actUnlockAll";
        f_.editor->action("actUnlockAll")->trigger();
        break;
      case 6:
      case 7:
        // Grouping keeps no undo step: the window marks the site changed instead.
        what = kind == 6 ? "actGroup" : "actUnGroup";
        f_.editor->action(QString::fromStdString(what))->trigger();
        break;
      case 2:
        what = "page add";
        f_.editor->actPageAddExecute();
        break;
      case 3: {
        const int at = pick(0, pages - 1);
        what = "rename page " + std::to_string(at);
        f_.editor->PageRenamed(at, "page" + QString::number(pick(10, 99)));
        break;
      }
      case 4: {
        const int at = pick(0, pages - 1);
        what = "page up/down " + std::to_string(at);
        f_.editor->SelectPageNode(at);
        settle();
        if (pick(0, 1)) f_.editor->actPageUpExecute();
        else f_.editor->actPageDownExecute();
        break;
      }
      case 5:
      default: {
        const int at = pick(0, pages - 1);
        what = "show page " + std::to_string(at);
        f_.editor->SelectPageNode(at);
        break;
      }
    }
    settle();
    log_ += what + "; ";
    if (f_.page()) startStretch();
    else fault_ = "no page shown after " + what;
  }

  ProgramRenderers renderers_;
  test::ScopedEditorDialogs keepDialogs_;
  bool answered_ = answerDialogs();
  test::EditorSiteFixture f_;
  std::mt19937 rng_;
  int start_ = -1;
  std::vector<std::string> states_;
  std::string log_;
  std::string fault_;
};

TEST(PageUndoWalk, ARenamedObjectsNodeLeavesTheTreeWithTheObject) {
  // Renamed by sharing it on all pages, or by typing a name in the tree;
  // then deleted, cut, undone and redone.
  struct Case {
    const char* rename;
    const char* remove;
  };
  const Case cases[] = {{"actIncludeAll", "actDelete"}, {"actIncludeAll", "actCut"},
                        {"tree", "actDelete"},          {"tree", "actCut"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rename) + " " + c.remove);
    test::ScopedEditorDialogs keepDialogs;
    test::EditorSiteFixture f(QStringLiteral("select.wss"), true);
    f.select({"b"});
    if (std::string(c.rename) == "tree") f.editor->ObjectRenamed("b", "renamed");
    else f.editor->action(c.rename)->trigger();
    const QString id = f.editor->Selection().empty() ? QString() : f.editor->Selection().front()->id;
    ASSERT_NE(id, "b");
    ASSERT_NE(f.page()->FindComponent(id), nullptr);
    f.select({id});
    f.editor->action(c.remove)->trigger();
    ASSERT_EQ(f.page()->FindComponent(id), nullptr);
    EXPECT_EQ(treeIds(*f.editor), pageIds(f.page()));
    f.editor->action("actUndo")->trigger();
    ASSERT_NE(f.page()->FindComponent(id), nullptr);
    EXPECT_EQ(treeIds(*f.editor), pageIds(f.page()));
    f.editor->action("actRedo")->trigger();
    EXPECT_EQ(treeIds(*f.editor), pageIds(f.page()));
  }
}

TEST(PageUndoWalk, AnUndoneDeleteGivesTheNodesBackTheirPlaces) {
  // Objects from the middle of the stacking, deleted or cut, alone or
  // together, come back in the tree where they were; redone, they go again.
  struct Case {
    const char* remove;
    QStringList ids;
  };
  const Case cases[] = {{"actDelete", {"c"}},      {"actCut", {"b"}},          {"actDelete", {"a", "s"}},
                        {"actCut", {"c", "s"}},    {"actDelete", {"thin"}},    {"actDelete", {"a"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.remove) + " " + c.ids.join(' ').toStdString());
    test::ScopedEditorDialogs keepDialogs;
    test::EditorSiteFixture f(QStringLiteral("select.wss"), true);
    f.boxes->defaultAnswer = IDOK;
    const QStringList before = treeOrder(*f.editor);
    ASSERT_EQ(before.size(), f.page()->GetComponentCount());
    f.select(c.ids);
    f.editor->action(c.remove)->trigger();
    QStringList without = before;
    for (const QString& id : c.ids) without.removeAll(id);
    EXPECT_EQ(treeOrder(*f.editor), without);
    f.editor->action("actUndo")->trigger();
    EXPECT_EQ(treeOrder(*f.editor), before);
    f.editor->action("actRedo")->trigger();
    EXPECT_EQ(treeOrder(*f.editor), without);
    f.editor->action("actUndo")->trigger();
    EXPECT_EQ(treeOrder(*f.editor), before);
  }
}

TEST(PageUndoWalk, IncludingASharedObjectOnAllPagesShowsItOnEachAtOnce) {
  test::ScopedEditorDialogs keepDialogs;
  test::EditorSiteFixture f(QStringLiteral("shared.wss"), true);
  TXMLWebPage* first = f.page();
  // Cut from the first page, the shared object stays on the second only.
  f.select({"g_html1"});
  f.editor->action("actCut")->trigger();
  ASSERT_EQ(first->FindComponent("g_html1"), nullptr);
  f.editor->SelectPageNode(1);
  QApplication::processEvents();
  f.doc = f.editor->designView()->document();
  ASSERT_NE(f.page(), first);
  f.select({"g_html1"});
  const QByteArray before = CurrentSite->GetDocument().toXml();
  f.editor->action("actIncludeAll")->trigger();
  const QByteArray after = CurrentSite->GetDocument().toXml();
  ASSERT_NE(first->FindComponent("g_html1"), nullptr);
  EXPECT_TRUE(first->GetNode().toXml().contains("id=\"g_html1\""));
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(first->FindComponent("g_html1"), nullptr);
  EXPECT_EQ(CurrentSite->GetDocument().toXml(), before);
  f.editor->action("actRedo")->trigger();
  EXPECT_EQ(CurrentSite->GetDocument().toXml(), after);
}

TEST(PageUndoWalk, DraggingALockedObjectMovesItsGroupMatesAsOneUndoStep) {
  test::ScopedEditorDialogs keepDialogs;
  test::EditorSiteFixture f(QStringLiteral("select.wss"), true);
  // g1 and g2 form a group; g1 is locked and alone selected, g2 its mate.
  f.select({"g1"});
  f.editor->actLockExecute();
  f.select({"g1"});
  ASSERT_EQ(f.editor->GroupMates().size(), 1u);
  const int steps = f.undo()->Count();
  const QPoint from(28, 325), to(48, 335);
  f.editor->DesignMouseDown(from, Qt::LeftButton, Qt::NoModifier);
  f.editor->DesignMouseMove(to, Qt::LeftButton);
  f.editor->DesignMouseUp(to);
  const TXMLWebComponent* g1 = f.page()->FindComponent("g1");
  const TXMLWebComponent* g2 = f.page()->FindComponent("g2");
  // The page holds what the view shows.
  EXPECT_EQ(g1->GetLeft(), f.doc->getElementById("g1")->posLeft());
  EXPECT_EQ(g2->GetLeft(), f.doc->getElementById("g2")->posLeft());
  EXPECT_EQ(g2->GetTop(), f.doc->getElementById("CMP-g2")->posTop());
  EXPECT_EQ(g1->GetLeft(), 3);
  EXPECT_EQ(g2->GetLeft(), 120);
  EXPECT_EQ(g2->GetTop(), 320);
  ASSERT_EQ(f.undo()->Count(), steps + 1);
  f.editor->action("actUndo")->trigger();
  EXPECT_EQ(g2->GetLeft(), 100);
  EXPECT_EQ(f.doc->getElementById("g2")->posLeft(), 100);
}

TEST(PageUndoWalk, ShowingAnObjectAgainKeepsItsPictureNameAndShowsItsDrawing) {
  // Each shape inserted, its fill changed through Properties, sized by keys
  // (each drawing a new picture recorded with its step), then
  // walked back and forth: the site is what it was at each step and every
  // shape shows the drawing of its attributes.
  for (const char* insert : {"actInsertRect", "actInsertRoundRect", "actInsertEllipse"}) {
    SCOPED_TRACE(insert);
    ProgramRenderers renderers;
    test::ScopedEditorDialogs keepDialogs;
    test::EditorSiteFixture f(QStringLiteral("select.wss"), true);
    EditorDialogs().properties = [](QWidget*, TXMLWebPage*, TXMLWebComponent* c, bool, WItemComponent* item,
                                    PropertiesOutcome*) {
      const QString name = (c->GetType() & 0x7F) == ckShape ? "bgcolor" : "fromcolor";
      item->AddItem(c, name, "#00FF00");
      c->SetAttr(name, "#00FF00");
      return true;
    };
    std::vector<QByteArray> states;
    const auto step = [&](const char* what) {
      SCOPED_TRACE(what);
      const int before = f.undo()->Position();
      if (std::string(what) == "size") {
        f.editor->DesignKeyDown(Qt::Key_Right, Qt::ShiftModifier);
        f.editor->DesignKeyUp();
      } else {
        f.editor->action(what)->trigger();
      }
      QApplication::processEvents();
      ASSERT_EQ(f.undo()->Position(), before + 1);
      states.push_back(CurrentSite->GetDocument().toXml());
      EXPECT_EQ(drawingFaults(f.page()), "");
    };
    states.push_back(CurrentSite->GetDocument().toXml());
    step(insert);
    const TXMLWebComponent* shape = f.page()->GetComponent(f.page()->GetComponentCount() - 1);
    const QString named = shape->GetAttr("previewfile");
    if (std::string(insert) == "actInsertRect") EXPECT_FALSE(shape->GetNode().hasAttribute("previewfile"));
    else EXPECT_TRUE(named.startsWith(f.editor->workingFolder()));
    step("actProperties");
    step("size");
    for (int pos = int(states.size()) - 2; pos >= 0; --pos) {
      f.editor->action("actUndo")->trigger();
      QApplication::processEvents();
      EXPECT_EQ(CurrentSite->GetDocument().toXml(), states[size_t(pos)]) << "undone to " << pos;
      EXPECT_EQ(drawingFaults(f.page()), "") << "undone to " << pos;
    }
    for (size_t pos = 1; pos < states.size(); ++pos) {
      f.editor->action("actRedo")->trigger();
      QApplication::processEvents();
      EXPECT_EQ(CurrentSite->GetDocument().toXml(), states[pos]) << "redone to " << pos;
      EXPECT_EQ(drawingFaults(f.page()), "") << "redone to " << pos;
    }
  }
}

TEST(PageUndoWalk, PastedAndClonedShapesDrawIntoFilesOfTheirOwn) {
  // A copy that named its original's file would have it drawn over the
  // next time either of them is drawn again.
  ProgramRenderers renderers;
  test::ScopedEditorDialogs keepDialogs;
  test::EditorSiteFixture f(QStringLiteral("select.wss"), true);
  f.editor->action("actInsertRoundRect")->trigger();
  const TXMLWebComponent* original = f.page()->GetComponent(f.page()->GetComponentCount() - 1);
  const QString drawn = original->GetAttr("previewfile");
  ASSERT_TRUE(QFileInfo(drawn).isFile());
  QFile file(drawn);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const auto expectOwnCopy = [&](const TXMLWebComponent* copy) {
    ASSERT_NE(copy, nullptr);
    const QString named = copy->GetAttr("previewfile");
    EXPECT_NE(named, drawn);
    EXPECT_TRUE(named.startsWith(f.editor->workingFolder()));
    QFile own(named);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), bytes);
  };
  f.select({original->GetId()});
  f.editor->action("actCopy")->trigger();
  f.editor->action("actPaste")->trigger();
  expectOwnCopy(f.page()->GetComponent(f.page()->GetComponentCount() - 1));
  EXPECT_EQ(original->GetAttr("previewfile"), drawn);
  const int pages = CurrentSite->GetPageCount();
  const QString id = original->GetId();
  f.editor->actPageCloneExecute();
  ASSERT_EQ(CurrentSite->GetPageCount(), pages + 1);
  TXMLWebPage* clone = CurrentSite->GetPageAt(pages);
  clone->EnsureComponents();
  expectOwnCopy(clone->FindComponent(id));
  EXPECT_EQ(original->GetAttr("previewfile"), drawn);
}

TEST(PageUndoWalk, AShapeDrawnAgainUnderItsNameShowsItsNewPicture) {
  // A rounded rectangle drawn again into the file it names (a change for
  // which no step recorded a picture) shows its new picture in the view, not
  // the one the view loaded from that name before.
  ProgramRenderers renderers;
  test::ScopedEditorDialogs keepDialogs;
  test::EditorSiteFixture f(QStringLiteral("select.wss"), true);
  ASSERT_TRUE(test::waitForView(f.editor->designView()));
  f.editor->action("actInsertRoundRect")->trigger();
  TXMLWebComponent* shape = f.page()->GetComponent(f.page()->GetComponentCount() - 1);
  const QString named = shape->GetAttr("previewfile");
  const auto shownWidth = [&] {
    test::waitForView(f.editor->designView());
    int width = -1;
    test::waitFor([&] {
      width = test::evalInView(f.editor->designView(),
                               "(function(){var i=document.getElementById('" + shape->GetId() +
                                   "').querySelector('img');return i&&i.complete?i.naturalWidth:-1;})()")
                  .toInt();
      return width > 0;
    });
    return width;
  };
  EXPECT_EQ(shownWidth(), 130);
  // Drawn again at another size under the same name (a change no step
  // recorded a picture for).
  shape->SetWidth(60);
  f.editor->RefreshComponentView(shape, false, true, true);
  EXPECT_EQ(shape->GetAttr("previewfile"), named);
  EXPECT_EQ(QImage(named).width(), 60);
  EXPECT_EQ(shownWidth(), 60);
}

std::string walkFault(unsigned seed) {
  static const char* const sites[] = {"select.wss", "shared.wss", "objects.wss"};
  Walk walk(seed, sites[seed % std::size(sites)]);
  // TAVOLIN_WALK_STEPS makes longer sessions.
  return walk.run(qEnvironmentVariableIsSet("TAVOLIN_WALK_STEPS") ? qEnvironmentVariableIntValue("TAVOLIN_WALK_STEPS") : 40);
}

TEST(PageUndoWalk, EveryUndoAndRedoGivesBackTheStateOfItsStep) {
  const test::SeedRange seeds = test::SeedsFromEnv({1, 60}, "TAVOLIN_WALK_SEEDS");
  const unsigned first = seeds.first;
  for (int i = 0; i < seeds.count; ++i) {
    const std::string fault = walkFault(first + unsigned(i));
    EXPECT_EQ(fault, "") << "seed " << first + unsigned(i);
  }
}

}  // namespace
