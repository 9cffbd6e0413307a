// Commands that put new objects on the current page: the Insert menu's
// kinds that need no dialog of their own, pictures from files and drops,
// form fields, and drawing a text box or shape with the mouse.
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/design/EditorViewOperations.h"
#include "editor/window/FileDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/ViewOperations.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/ObjectPictures.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/SiteReferences.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/PictureFile.h"
#include "publish/PreviewBuilder.h"
#include "publish/cwArtText.h"
#include "publish/cwNavBar.h"
#include "publish/cwWebShape.h"
#include "publish/gwFlash.h"

namespace tavolin {

namespace {

// Placeholder HTML given by newTextObject to every new text or marquee object, whether it is
// placed from the menu or drawn with the mouse.
const QString kNewText = QStringLiteral("Double click to edit text");

// Names the chosen or dropped pictures that could not be read, once.
void tellPicturesLeftOut(QWidget* window, const QStringList& names) {
  // One name gives a single sentence through UnreadablePictureText, several give a list with one
  // file name per line, and an empty list shows nothing, so callers can call this unconditionally.
  if (names.size() == 1)
    ShowInfoMessageFor(window, TfrmEditMain::UnreadablePictureText(names.first(), QStringLiteral("it was not inserted")));
  else if (!names.isEmpty())
    ShowInfoMessageFor(window, QStringLiteral("These files are not pictures Tavolin can read; they were not "
                                              "inserted:\n\n") +
                                   names.join(QLatin1Char('\n')));
}
// Pictures the rules keep out of the site: each named with why.
void tellPicturesRefused(QWidget* window, const QStringList& lines) {
  // Each line already names its file and its reason, as built by refusedPicture; the single-line
  // case only appends the outcome.
  if (lines.size() == 1)
    ShowInfoMessageFor(window, lines.first() + QStringLiteral("; it was not inserted."));
  else if (!lines.isEmpty())
    ShowInfoMessageFor(window, QStringLiteral("Tavolin does not read these files into a site; they were not "
                                              "inserted:\n\n") +
                                   lines.join(QLatin1Char('\n')));
}
// "name" lies ... : why a picked file may not be read into the site; "" when it may.
QString refusedPicture(const QString& file) {
  const QString why = RefusedPick(file);
  // An empty reason is passed back unchanged, so callers only test isEmpty. Otherwise the bare
  // file name is quoted ahead of the reason, as in "photo.png": reason.
  return why.isEmpty() ? why : QStringLiteral("\"%1\": %2").arg(QFileInfo(file).fileName(), why);
}
const QString kPictureFilter = PictureFileFilter();
// Written directly with Qt's ';;' separators, with the combined All entry first so it is the
// dialog's default choice.
const QString kWebPictureFilter = QStringLiteral(
    "All (*.gif *.png *.jpg *.jpeg *.bmp *.ico);;CompuServe GIF Image (*.gif);;"
    "Portable Network Graphics (*.png);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
    "Bitmaps (*.bmp);;Icons (*.ico)");

// Re-seeded from the clock for every command.
QRandomGenerator clockRandom() {
  // Only the low 32 bits of the millisecond clock seed it, so generators made within the same
  // millisecond produce the same positions.
  return QRandomGenerator(quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFF));
}

// The three kinds built by newShapeObject and accepted by the shape commands and by mouse drawing.
bool isDrawnShape(int kind) { return kind == ckShape || kind == ckRoundRect || kind == ckEllipse; }

// Extensions (lower case, no dot) of every picture format we can read.
const QSet<QString>& pictureExtensions() {
  // Built once, on first use, from the lower-cased formats the installed image plugins can read.
  // jpg and jpeg are added explicitly so that both spellings pass, whatever name the plugin
  // reports.
  static const QSet<QString> set = [] {
    QSet<QString> s;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
      s.insert(QString::fromLatin1(f).toLower());
    s.insert(QStringLiteral("jpg"));
    s.insert(QStringLiteral("jpeg"));
    // Picture objects show metafiles as the pictures they draw.
    s.insert(QStringLiteral("wmf"));
    s.insert(QStringLiteral("emf"));
    return s;
  }();
  return set;
}

// A filter of the form "Text (*.a;*.b)|*.a;*.b|..." in Qt's form.
QString qtFilter(const QString& filter) {
  // Input alternates caption and patterns separated by '|', and a trailing caption without
  // patterns is dropped. Example: "Real Media Files(*.ra;*.rm;*.ram)|*.ra;*.rm;*.ram|All
  // Files(*.*)|*.*" becomes "Real Media Files (*.ra *.rm *.ram);;All Files (*)".
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    const int paren = text.indexOf(QLatin1Char('('));
    // The caption's own pattern text is cut off and rebuilt from the pattern part, with ';' turned
    // into the spaces Qt expects and *.* widened to * so that files without an extension also
    // show.
    if (paren >= 0) text.truncate(paren);
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns == QLatin1String("*.*")) patterns = QStringLiteral("*");
    out << text.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

bool isPictureName(const QString& file) {
  // Judged by the name only and case-insensitively; a file without an extension is never a picture
  // here.
  const QString ext = QFileInfo(file).suffix().toLower();
  return !ext.isEmpty() && pictureExtensions().contains(ext);
}

}  // namespace

// ---- recording a new object ------------------------------------------------------------------

void TfrmEditMain::releaseDrawButtons() {
  // action may find no such action, so each one is checked before it is unchecked.
  if (QAction* a = action(QStringLiteral("tbInsertText"))) a->setChecked(false);
  if (QAction* a = action(QStringLiteral("tbInsertShapeSub"))) a->setChecked(false);
}

TXMLWebComponent* TfrmEditMain::InsertNewComponent(std::unique_ptr<TXMLWebComponent> component) {
  // The mouse mode is reset and the drawing buttons are released even when nothing is inserted, so
  // a failed insert never leaves a drawing mode armed.
  mouseMode_ = 0;
  releaseDrawButtons();
  if (!component || !currentPage_) return nullptr;
  auto item = std::make_unique<WItemInsert>();
  // The undo item copies the component before ownership moves into ApplyInsert, after which
  // component is empty; the item is listed before the insert is applied.
  item->SetCopyFrom(component.get());
  item->ClearSelection = true;
  currentPage_->GetUndoList()->Add(std::move(item));
  TXMLWebComponent* placed =
      viewOps_->ApplyInsert(currentPage_, std::move(component), nullptr, true, false);
  UpdateUndoActions();
  return placed;
}

TXMLWebComponent* TfrmEditMain::PlaceAndInsert(std::unique_ptr<TXMLWebComponent> component) {
  if (!component) return nullptr;
  // The new object lands at a random spot in the first 400 by 300 pixels of the visible area: with
  // the view scrolled to (120, 0), its left is 120 to 519 and its top 0 to 299.
  QRandomGenerator random = clockRandom();
  const DesignDocument* doc = wbEditor_->document();
  component->SetLeft(doc->scrollLeft() + int(random.bounded(400)));
  component->SetTop(doc->scrollTop() + int(random.bounded(300)));
  return InsertNewComponent(std::move(component));
}

// ---- kinds without a dialog -----------------------------------------------------------------

std::unique_ptr<TXMLWebComponent> TfrmEditMain::newTextObject(int kind, int width, int height) {
  // Callers must have checked currentPage_; the kind picks text or marquee, and the caller
  // supplies the size.
  auto c = currentPage_->NewComponent(kind);
  c->SetWidth(width);
  c->SetHeight(height);
  c->SetAttr(QStringLiteral("html"), kNewText);
  return c;
}

std::unique_ptr<TXMLWebComponent> TfrmEditMain::newShapeObject(int kind, int width, int height) {
  auto c = currentPage_->NewComponent(kind);
  c->SetWidth(width);
  c->SetHeight(height);
  // A plain rectangle is just a gray background. Rounded rectangles and ellipses get a fill style,
  // no border, a white fromcolor and a shapetype of 1 or 2 to tell them apart; only the rounded
  // one gets a corner radius of 20.
  if (kind == ckShape) {
    c->SetAttr(QStringLiteral("bgcolor"), ColorToHtml(0xC0C0C0));
  } else {
    c->SetAttrInt(QStringLiteral("fillstyle"), 5);
    c->SetAttrInt(QStringLiteral("spborder"), 0);
    c->SetAttr(QStringLiteral("fromcolor"), QStringLiteral("#FFFFFF"));
    c->SetAttrInt(QStringLiteral("shapetype"), kind == ckRoundRect ? 1 : 2);
    if (kind == ckRoundRect) c->SetAttrInt(QStringLiteral("radius"), 20);
  }
  return c;
}

void TfrmEditMain::actInserTextExecute() {
  if (!currentPage_) return;
  // 150 by 90 is the same size a text object gets when it is drawn with a click and no drag.
  PlaceAndInsert(newTextObject(ckText, 150, 90));
}

void TfrmEditMain::actInsertMarqueeExecute() {
  if (!currentPage_) return;
  PlaceAndInsert(newTextObject(ckMarquee, 150, 90));
}

void TfrmEditMain::InsertShape(int kind) {
  if (!currentPage_ || !isDrawnShape(kind)) return;
  // 130 by 90 matches the size FinishDrawing gives a shape drawn without a drag.
  auto c = newShapeObject(kind, 130, 90);
  // Drawn as showing it again draws it, so the view shows it at once and
  // showing it again changes nothing.
  BuildComponentPreview(c.get(), workingFolder_);
  PlaceAndInsert(std::move(c));
}

void TfrmEditMain::actInsertRectExecute() {
  // Remembered so that the toolbar's shape button next draws this same kind.
  lastShapeKind_ = ckShape;
  InsertShape(ckShape);
}

void TfrmEditMain::actInsertRoundRectExecute() {
  lastShapeKind_ = ckRoundRect;
  InsertShape(ckRoundRect);
}

void TfrmEditMain::actInsertEllipseExecute() {
  lastShapeKind_ = ckEllipse;
  InsertShape(ckEllipse);
}

void TfrmEditMain::actInsertHRExecute() {
  if (!currentPage_) return;
  auto c = currentPage_->NewComponent(ckHr);
  const int hrsize = 2;
  c->SetAttrInt(QStringLiteral("hrsize"), hrsize);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->geometry().width() : 1024;
  // The rule spans three fifths of the primary screen width: 1152 on a 1920 screen, or 614 with
  // the 1024 fallback when no screen is reported. Its height is the line size plus 15, so 17.
  c->SetWidth(screenWidth * 3 / 5);
  c->SetHeight(hrsize + 15);
  PlaceAndInsert(std::move(c));
}

void TfrmEditMain::actInsertBookmarkExecute() {
  if (!currentPage_) return;
  auto c = currentPage_->NewComponent(ckBookmark);
  // A bookmark's name starts as its own id, and its object is 29 by 29.
  c->SetAttr(QStringLiteral("bookname"), c->GetId());
  c->SetWidth(29);
  c->SetHeight(29);
  PlaceAndInsert(std::move(c));
}

// ---- pictures ----------------------------------------------------------------------------------

void TfrmEditMain::InsertLibraryImage(int x, int y, bool asBackground, const TwImageInfo& info) {
  if (!currentPage_) return;
  // As a background, the picture replaces the page's bgimage and bgpreview in one body undo item;
  // choosing the image that is already set makes no step at all.
  if (asBackground) {
    const QString old = currentPage_->GetBodyAttr(QStringLiteral("bgimage"));
    if (old == info.FileName) return;
    auto item = std::make_unique<WItemBody>();
    item->Refresh = true;
    item->AddItem(QStringLiteral("bgimage"), old, info.FileName);
    item->AddItem(QStringLiteral("bgpreview"), currentPage_->GetBodyAttr(QStringLiteral("bgpreview")),
                  info.FileName);
    // The raw pointer is taken before the undo list takes ownership, so the item can still be
    // applied afterwards.
    WItemBody* raw = item.get();
    currentPage_->GetUndoList()->Add(std::move(item));
    viewOps_->ApplyBodyItem(currentPage_, *raw, true);
    UpdateUndoActions();
    return;
  }
  const DesignDocument* doc = wbEditor_->document();
  auto c = currentPage_->NewComponent(ckImage);
  // x and y are relative to the visible area, so the scroll offsets turn them into page
  // coordinates.
  c->SetLeft(doc->scrollLeft() + x);
  c->SetTop(doc->scrollTop() + y);
  c->SetWidth(info.Width);
  // originwidth and originheight keep the picture's own size, which TransformImage later uses to
  // scale the object along with its picture.
  c->SetAttrInt(QStringLiteral("originwidth"), info.Width);
  c->SetHeight(info.Height);
  c->SetAttrInt(QStringLiteral("originheight"), info.Height);
  c->SetAttr(QStringLiteral("src"), info.FileName);
  static const QStringList resampled = {QStringLiteral("bmp"), QStringLiteral("jpg"),
                                        QStringLiteral("jpeg"), QStringLiteral("png")};
  // Resampling is marked only when the Resample setting is on and the file is a bmp, jpg, jpeg or
  // png.
  if (Resample && resampled.contains(QFileInfo(info.FileName).suffix().toLower()))
    c->SetAttrInt(QStringLiteral("resample"), 1);
  // The source file itself serves as the design-view picture.
  c->SetAttr(QStringLiteral("previewfile"), info.FileName);
  InsertNewComponent(std::move(c));
}

void TfrmEditMain::actInsertImageExecute() {
  if (!currentPage_) return;
  const QStringList files =
      EditorDialogs().files->getOpenFileNames(this, QString(), ImagePath, kPictureFilter);
  if (files.isEmpty()) return;
  // The next open dialog starts in the folder of the first chosen file, stored with a trailing
  // slash.
  ImagePath = QFileInfo(files.first()).absolutePath() + QLatin1Char('/');
  QStringList unreadable, refused;
  for (const QString& file : files) {
    TwImageInfo info;
    // Refusal is checked before the size is read, so a refused file is never opened; both kinds of
    // failure are collected and reported once, after the loop.
    if (const QString why = refusedPicture(file); !why.isEmpty()) {
      refused << why;
      continue;
    }
    if (!GetObjectPictureSize(file, info.Width, info.Height)) {
      unreadable << QFileInfo(file).fileName();
      continue;
    }
    info.FileName = file;
    // Each file gets its own generator and a random offset of 0 to 199 pixels in each direction.
    QRandomGenerator random = clockRandom();
    const int x = int(random.bounded(200));
    const int y = int(random.bounded(200));
    InsertLibraryImage(x, y, false, info);
  }
  tellPicturesRefused(this, refused);
  tellPicturesLeftOut(this, unreadable);
}

QString TfrmEditMain::UnreadablePictureText(const QString& file, const QString& outcome) {
  // For "/pics/a.xyz" the quoted part is just a.xyz, followed by the outcome after a colon and
  // closed with a full stop.
  return QStringLiteral("\"%1\" is not a picture Tavolin can read: %2.").arg(QFileInfo(file).fileName(), outcome);
}

void TfrmEditMain::tbsImageSubmenuClick() {
  mouseMode_ = 0;
  actInsertImageExecute();
}

bool TfrmEditMain::AcceptsDroppedFiles(const QStringList& files) {
  // An empty list is refused; a single file is accepted only when its name looks like a picture.
  if (files.isEmpty()) return false;
  // Several files are only sorted out on the drop.
  return files.size() > 1 || isPictureName(files.first());
}

int TfrmEditMain::DropPictureFiles(const QStringList& files, QPoint client) {
  if (!currentPage_) return 0;
  int inserted = 0;
  QStringList unreadable, refused;
  for (const QString& file : files) {
    // Files whose names are not pictures are skipped without a message, and every accepted picture
    // is placed at the same drop point.
    if (!isPictureName(file)) continue;
    TwImageInfo info;
    if (const QString why = refusedPicture(file); !why.isEmpty()) {
      refused << why;
      continue;
    }
    if (!GetObjectPictureSize(file, info.Width, info.Height)) {
      unreadable << QFileInfo(file).fileName();
      continue;
    }
    info.FileName = file;
    // However large, the picture is placed with its size and the pages show
    // the file itself; only commands that decode it refuse one too large.
    InsertLibraryImage(client.x(), client.y(), false, info);
    ++inserted;
  }
  // Told once the drop is over: the program the files came from waits for it.
  if (!unreadable.isEmpty() || !refused.isEmpty())
    QTimer::singleShot(0, this, [this, unreadable, refused] {
      tellPicturesRefused(this, refused);
      tellPicturesLeftOut(this, unreadable);
    });
  // Tells the caller how many pictures were placed; it is also 0 when there is no page.
  return inserted;
}

// ---- form fields ---------------------------------------------------------------------------------

std::unique_ptr<TXMLWebComponent> TfrmEditMain::NewFormField(int kind) {
  // Kinds outside ffForm..ffSelect give null, as does having no page, so callers must check the
  // result.
  if (!currentPage_ || kind < ffForm || kind > ffSelect) return nullptr;
  int pictureWidth = 50, pictureHeight = 50;
  QString pictureFile;
  if (kind == ffImage) {
    // The button's file goes to pages as it is: only pictures browsers show.
    const QString file =
        EditorDialogs().files->getOpenFileName(this, QString(), ImagePath, kWebPictureFilter);
    if (file.isEmpty()) return nullptr;
    ImagePath = QFileInfo(file).absolutePath() + QLatin1Char('/');
    if (const QString why = refusedPicture(file); !why.isEmpty()) {
      ShowInfoMessageFor(this, why + QStringLiteral("; the image button is placed without a picture."));
    } else if (GetPictureSize(file, pictureWidth, pictureHeight)) {
      pictureFile = file;
    } else {
      // The fallback size is set again because the failed read was given both values by reference.
      pictureWidth = pictureHeight = 50;
      ShowInfoMessageFor(this, UnreadablePictureText(file, QStringLiteral("the image button is placed "
                                                                            "without a picture")));
    }
  }
  auto c = currentPage_->NewComponent(ckForm);
  c->SetAttrInt(QStringLiteral("formtype"), kind);
  // The new id serves both as the object's id and as its first formname.
  const QString id = currentPage_->NewFormFieldId(kind);
  c->SetId(id);
  c->SetAttr(QStringLiteral("formname"), id);
  // Fields other than a form take the last two entries of the page's form list as parentform and
  // parentformname; with fewer than two entries they get neither.
  if (kind != ffForm) {
    QStringList forms;
    currentPage_->GetFormList(forms);
    if (forms.size() >= 2) {
      c->SetAttr(QStringLiteral("parentform"), forms.at(forms.size() - 2));
      c->SetAttr(QStringLiteral("parentformname"), forms.last());
    }
  }
  struct Size {
    int w, h;
  };
  // The table is read at index kind, so its rows must follow the numeric order of the ff kinds; a
  // zero row leaves that kind unsized here.
  static const Size sizes[] = {{0, 0},     {104, 31}, {120, 25}, {200, 25}, {200, 125},
                               {25, 25},   {25, 25},  {0, 0},    {104, 31}, {200, 25}};
  if (kind == ffImage) {
    c->SetWidth(pictureWidth);
    c->SetHeight(pictureHeight);
    if (!pictureFile.isEmpty()) {
      c->SetAttr(QStringLiteral("src"), pictureFile);
      c->SetAttr(QStringLiteral("previewfile"), pictureFile);
    }
    c->SetAttrInt(QStringLiteral("originwidth"), pictureWidth);
    c->SetAttrInt(QStringLiteral("originheight"), pictureHeight);
  } else {
    c->SetWidth(sizes[kind].w);
    c->SetHeight(sizes[kind].h);
  }
  if (kind == ffButton) c->SetAttrInt(QStringLiteral("buttontype"), 1);
  // New radio buttons form one group.
  if (kind == ffRadio) c->SetAttr(QStringLiteral("formname"), QStringLiteral("formradio1"));
  return c;
}

void TfrmEditMain::actFormExecute(int kind) {
  if (!currentPage_) return;
  QRandomGenerator random = clockRandom();
  const DesignDocument* doc = wbEditor_->document();
  const int left = doc->scrollLeft() + int(random.bounded(200));
  const int top = doc->scrollTop() + int(random.bounded(200));
  auto c = NewFormField(kind);
  if (!c) return;
  c->SetLeft(left);
  c->SetTop(top);
  InsertNewComponent(std::move(c));
}

// A ready-made e-mail form: a form, its fields and their label text, as one
// undo step with all six selected.
void TfrmEditMain::mFormExampleClick() {
  if (!currentPage_) return;
  // The previous selection is cleared and any drawing mode is ended, as InsertNewComponent does
  // for a single insert.
  ClearSelection();
  mouseMode_ = 0;
  releaseDrawButtons();
  auto group = std::make_unique<WItemGroup>();
  QRandomGenerator random = clockRandom();
  const DesignDocument* doc = wbEditor_->document();
  const int a = doc->scrollLeft() + int(random.bounded(400));
  const int b = doc->scrollTop() + int(random.bounded(100));
  bool first = true;
  // Each piece is applied at once and its undo item is collected in the group; only the first
  // insert clears the selection, so each later one adds to it.
  auto add = [&](std::unique_ptr<TXMLWebComponent> c, int x, int y) {
    c->SetLeft(x);
    c->SetTop(y);
    auto item = std::make_unique<WItemInsert>();
    item->SetCopyFrom(c.get());
    item->ClearSelection = first;
    viewOps_->ApplyInsert(currentPage_, std::move(c), nullptr, first, false);
    group->Add(std::move(item));
    first = false;
  };
  auto form = NewFormField(ffForm);
  // The form gets a fixed sample mail action and posts as plain text.
  form->SetAttr(QStringLiteral("action"), QStringLiteral("mailto:you@example.com"));
  form->SetAttr(QStringLiteral("method"), QStringLiteral("post"));
  form->SetAttr(QStringLiteral("enctype"), QStringLiteral("text/plain"));
  add(std::move(form), a + 100, b + 60);
  struct Field {
    int kind, dy, width, height;
    const char* name;
  };
  // Offsets below b: with b = 50, the name box sits at 150 and subject at 181 (23 high plus an 8
  // pixel gap). The message area follows at 212, and the submit button at 321, just under the
  // 100-pixel message area.
  static const Field fields[] = {{ffText, 100, 150, 23, "name"},
                                 {ffText, 131, 150, 23, "subject"},
                                 {ffTextArea, 162, 200, 100, "message"},
                                 {ffButton, 271, 100, 25, "submit"}};
  for (const Field& f : fields) {
    auto c = NewFormField(f.kind);
    c->SetWidth(f.width);
    c->SetHeight(f.height);
    // These names replace the ids that NewFormField gave as formname.
    c->SetAttr(QStringLiteral("formname"), QString::fromLatin1(f.name));
    if (f.kind == ffButton) c->SetAttr(QStringLiteral("formvalue"), QStringLiteral("submit"));
    add(std::move(c), a + 100, b + f.dy);
  }
  auto label = currentPage_->NewComponent(ckText);
  label->SetWidth(67);
  label->SetHeight(114);
  // The label's stored document, when the program folder provides one.
  QFile rvf(ComponentFolder + QStringLiteral("form.dat"));
  // The contents are taken as Latin-1 text; when the open fails, only the HTML below is set.
  if (rvf.open(QIODevice::ReadOnly))
    label->SetAttr(QStringLiteral("rvf"), QString::fromLatin1(rvf.readAll()));
  const QString html = QStringLiteral(
      "<font style=\"font-size:13px\" face=\"Arial\" color=#000000><div>Name</div><div><BR></div>"
      "<div>Subject</div><div><BR></div><div><BR></div><div>Message</div><div><BR></div>"
      "<div><BR></div></font>");
  label->SetAttr(QStringLiteral("html"), html);
  // The same markup serves both the editor and the export.
  label->SetAttr(QStringLiteral("exporthtml"), html);
  add(std::move(label), a + 29, b + 102);
  // The group joins the undo list only after every piece is in place, so one undo removes all six.
  currentPage_->GetUndoList()->Add(std::move(group));
  UpdateUndoActions();
}

// ---- kinds filled by their dialog ------------------------------------------------------------

// A new script object's design-view picture and size, by its parameter kind.
void TfrmEditMain::sizeNewScript(TXMLWebComponent* c) {
  // The "jspaser" value decides how the picture and size are found; values above 5 leave the
  // object as the dialog sized it.
  const int parser = c->GetAttrInt(QStringLiteral("jspaser"));
  if (parser < 4) {
    // Kinds below 4 show a 104 by 31 GIF decoded from previewdata into a new working-folder file;
    // GenerateName may throw, which InsertByDialog catches.
    const QString name = GenerateName(workingFolder_, QStringLiteral("js"), QStringLiteral(".gif"));
    Base64ToFile(c->GetAttr(QStringLiteral("previewdata")), name);
    c->SetAttr(QStringLiteral("previewfile"), name);
    c->SetWidth(104);
    c->SetHeight(31);
    if (parser == 2) RestoreScriptPicture(c, workingFolder_);
  } else if (parser == 4) {
    RestoreScriptPicture(c, workingFolder_);
    int w = 50, h = 50;
    // The picture named by jspreview sets the size, or 50 by 50 when it cannot be read.
    if (!GetPictureSize(c->GetAttr(QStringLiteral("jspreview")), w, h)) w = h = 50;
    c->SetWidth(w);
    c->SetHeight(h);
  } else if (parser == 5) {
    const QStringList files = SplitCommaText(c->GetAttr(QStringLiteral("files")));
    int w = 50, h = 50;
    if (files.isEmpty() || !GetPictureSize(files.first(), w, h)) w = h = 50;
    // Example with a first file of 80 by 60: across (direction above 1) gives 160 by 70, otherwise
    // 90 by 120.
    const bool across = c->GetAttrInt(QStringLiteral("direction")) > 1;
    c->SetWidth(across ? 2 * w : w + 10);
    c->SetHeight(across ? h + 10 : 2 * h);
  }
}

void TfrmEditMain::InsertByDialog(int kind, int buttonType) {
  mouseMode_ = 0;
  if (!currentPage_) return;
  const InsertDialogRunner& run = EditorDialogs().insert(kind);
  // Kinds without a registered dialog insert nothing, and createInsertActions disables their
  // commands.
  if (!run) return;
  auto c = currentPage_->NewComponent(kind);
  // A button of kind ckPaypal gets its type and size before the dialog runs, so the dialog sees
  // them.
  if (kind == ckPaypal) {
    c->SetAttrInt(QStringLiteral("pptype"), buttonType);
    c->SetWidth(120);
    c->SetHeight(50);
  }
  // When the dialog returns false, the new object is dropped and nothing reaches the page or the
  // undo list.
  if (!run(this, currentPage_, c.get())) return;
  switch (kind) {
    case ckNavBar: {
      // The buttons' pictures, drawn once for the design view and the pages.
      TNavBar bar;
      bar.LoadFromComponent(c.get());
      try {
        // ExportImages can throw; the message is then shown and the bar is not inserted.
        c->SetAttr(QStringLiteral("preview"), bar.ExportImages(workingFolder_));
      } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return;
      }
      break;
    }
    case ckIFrame:
      c->SetWidth(300);
      c->SetHeight(200);
      break;
    case ckPublishFile:
      c->SetWidth(150);
      c->SetHeight(35);
      break;
    case ckGallery:
      c->SetWidth(400);
      c->SetHeight(325);
      break;
    case ckJavaScript:
      try {
        sizeNewScript(c.get());
      } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return;
      }
      break;
    case ckArtText: {
      // The dialog wrote the art text and its size; its picture is drawn once here.
      TArtText art;
      art.LoadFromComponent(c.get());
      QString file;
      try {
        file = GenerateName(workingFolder_, QStringLiteral("arttext"), QStringLiteral(".gif"));
      } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
        return;
      }
      // A failed write drops the object, and the message names the working folder.
      if (!art.SaveToFile(file)) {
        ShowInfoMessage(QStringLiteral("The WordArt picture cannot be written to %1.").arg(workingFolder_));
        return;
      }
      c->SetAttr(QStringLiteral("previewfile"), file);
      // Drawn from what it has now: showing it again keeps the picture.
      RecordDrawing(c.get(), file);
      break;
    }
    default:
      break;
  }
  // Every kind that reaches here is placed at a random spot and recorded as one undo step.
  PlaceAndInsert(std::move(c));
}

void TfrmEditMain::InsertPayPalButton(int type) {
  // Only types 0 to 3, as passed by the four actInsertPP commands, are accepted.
  if (type >= 0 && type <= 3) InsertByDialog(ckPaypal, type);
}

// ---- Flash and media -------------------------------------------------------------------------

void TfrmEditMain::actInsertFlashExecute() {
  mouseMode_ = 0;
  if (!currentPage_) return;
  const QString file = EditorDialogs().files->getOpenFileName(
      this, QString(), FlashPath, QStringLiteral("Flash Files (*.swf)"));
  if (file.isEmpty()) return;
  FlashPath = QFileInfo(file).absolutePath() + QLatin1Char('/');
  int width = 0, height = 0;
  // The movie's own size is read from the file; a file that yields none is rejected with a
  // message.
  if (!GetSwfSize(file, &width, &height)) {
    ShowInfoMessageFor(this, QStringLiteral("Invalid Flash File!"));
    return;
  }
  auto c = currentPage_->NewComponent(ckFlash);
  c->SetWidth(width);
  c->SetHeight(height);
  c->SetAttrInt(QStringLiteral("loop"), 1);
  c->SetAttrInt(QStringLiteral("autoplay"), 1);
  c->SetAttr(QStringLiteral("src"), file);
  QString preview;
  try {
    // The preview goes to PreviewFolder and is also embedded as base64 in previewdata; a naming
    // failure abandons the insert without a message.
    preview = GenerateName(PreviewFolder, QStringLiteral("swf"), QStringLiteral(".gif"));
  } catch (const std::exception&) {
    return;
  }
  // A movie whose stand-in picture cannot be drawn is dropped.
  if (!SaveFlashPreview(file, preview, width, height)) return;
  c->SetAttr(QStringLiteral("previewfile"), preview);
  c->SetAttr(QStringLiteral("previewdata"), FileToBase64(preview));
  PlaceAndInsert(std::move(c));
}

void TfrmEditMain::actInsertFlashVideoExecute() {
  mouseMode_ = 0;
  if (!currentPage_) return;
  const QString file = EditorDialogs().files->getOpenFileName(
      this, QString(), FlashPath,
      qtFilter(QStringLiteral("Flash Viewo Files(*.flv;*.f4v)|*.flv;*.f4v|All Files(*.*)|*.*")));
  if (file.isEmpty()) return;
  auto c = currentPage_->NewComponent(ckFlv);
  c->SetWidth(400);
  c->SetHeight(325);
  c->SetAttrInt(QStringLiteral("vautoplay"), 0);
  c->SetAttrInt(QStringLiteral("vrewind"), 0);
  c->SetAttr(QStringLiteral("src"), file);
  PlaceAndInsert(std::move(c));
}

void TfrmEditMain::InsertMedia(int mediaKind) {
  mouseMode_ = 0;
  // mediaKind 1 to 4 selects one of the four rows below: a file filter, a default size and an
  // optional plugin address.
  if (!currentPage_ || mediaKind < 1 || mediaKind > 4) return;
  struct Media {
    const char* filter;
    int width, height;
    const char* plugin;
  };
  static const Media media[] = {
      {"All Sounds (*.wav;*.mid;*.midi;*.rmi;*.ra;*.ram;*.au;*.snd;*.aif;*.aiff;*.mp3)|*.wav;*.mid;*.midi;*.rmi;"
       "*.ra;*.ram;*.au;*.snd;*.aif;*.aiff;*.mp3|Wave Sounds (*.wav)|*.wav|MIDI Sounds (*.mid;*.midi;*.rmi)|*.mid;"
       "*.midi;*.rmi|Real Audio Sounds (*.ra;*.ram)|*.ra;*.ram|Audio Sounds (*.au;*.snd)|*.au;*.snd|Aiff Sounds "
       "(*.aif;*.aiff)|*.aif;*.aiff|Mp3 Sounds (*.mp3)|*.mp3|All Files(*.*)|*.*",
       300, 70, nullptr},
      {"Windows Media Files(*.avi;*.asf;*.asx;*.wmv;*.wmx)|*.avi;*.asf;*.asx;*.wmv;*.wmx|All Files(*.*)|*.*", 300,
       200, "http://activex.microsoft.com/activex/controls/mplayer/en/nsmp2inf.cab#Version=6,4,7,1112"},
      {"Real Media Files(*.ra;*.rm;*.ram)|*.ra;*.rm;*.ram|All Files(*.*)|*.*", 300, 200, nullptr},
      {"QuickTime Media Files(*.qt;*.mov;*.movie)|*.qt;*.mov;*.movie|All Files(*.*)|*.*", 300, 200,
       "http://www.apple.com/qtactivex/qtplugin.cab"},
  };
  // The '|' filter is converted by qtFilter; only rows with a plugin give the object a
  // pluginaddress.
  const Media& m = media[mediaKind - 1];
  const QString file =
      EditorDialogs().files->getOpenFileName(this, QString(), SoundPath, qtFilter(QString::fromLatin1(m.filter)));
  if (file.isEmpty()) return;
  SoundPath = QFileInfo(file).absolutePath() + QLatin1Char('/');
  auto c = currentPage_->NewComponent(ckEmbed);
  c->SetWidth(m.width);
  c->SetHeight(m.height);
  c->SetAttrInt(QStringLiteral("embedtype"), mediaKind);
  c->SetAttrInt(QStringLiteral("autostart"), 1);
  c->SetAttr(QStringLiteral("src"), file);
  if (m.plugin) c->SetAttr(QStringLiteral("pluginaddress"), QString::fromLatin1(m.plugin));
  PlaceAndInsert(std::move(c));
}

// ---- drawing a new object ------------------------------------------------------------------------

void TfrmEditMain::tbInsertTextClick() {
  if (!currentPage_) return;
  // Arms drawing: the mouse mode becomes 4, and pendingKind_ holds what StartDrawing and
  // FinishDrawing will create. The other drawing button is unchecked here by hand, which keeps
  // only one down.
  mouseMode_ = 4;
  pendingKind_ = ckText;
  action(QStringLiteral("tbInsertShapeSub"))->setChecked(false);
  action(QStringLiteral("tbInsertText"))->setChecked(true);
}

void TfrmEditMain::tbInsertShapeSubClick() {
  if (!currentPage_) return;
  mouseMode_ = 4;
  // The shape button draws whichever shape command ran last.
  pendingKind_ = lastShapeKind_;
  action(QStringLiteral("tbInsertText"))->setChecked(false);
  action(QStringLiteral("tbInsertShapeSub"))->setChecked(true);
}

void TfrmEditMain::StartDrawing(int x, int y) {
  // Only text and the three shape kinds start a frame.
  if (pendingKind_ != ckText && !isDrawnShape(pendingKind_)) return;
  DesignDocument* doc = wbEditor_->document();
  DesignElement* frame =
      doc->createElement(QStringLiteral("DIV"), DesignElementKind::Other, QString(), QString());
  // The frame is a temporary, absolutely placed DIV at the press point with the minimum size and a
  // z-index of 9999, so it sits above the page's objects. Its key is kept so FinishDrawing can
  // find and remove it.
  frame->setBounds(x, y, MinWidth, MinHeight);
  frame->setZIndex(9999);
  frame->setStyle(QStringLiteral("cursor"), QStringLiteral("default"));
  frame->setStyle(QStringLiteral("position"), QStringLiteral("absolute"));
  frame->setStyle(QStringLiteral("borderStyle"), QStringLiteral("solid"));
  frame->setStyle(QStringLiteral("borderWidth"), QStringLiteral("2"));
  frame->setStyle(QStringLiteral("borderColor"), QStringLiteral("#DDA0DD"));
  frame->setStyle(QStringLiteral("overflow"), QStringLiteral("hidden"));
  doc->insertAdjacent(frame, QStringLiteral("beforeEnd"));
  drawFrameKey_ = frame->key();
  drawingStarted_ = true;
}

void TfrmEditMain::FinishDrawing(int x, int y) {
  // The temporary frame is removed first, whether or not an object follows.
  if (drawingStarted_) {
    drawingStarted_ = false;
    if (DesignElement* frame = elementOf(drawFrameKey_))
      wbEditor_->document()->removeElement(frame);
    drawFrameKey_.clear();
  }
  const int kind = pendingKind_;
  int width = isDrawnShape(kind) ? 130 : 150, height = 90;
  const int dx = x - lastClick_.x(), dy = y - lastClick_.y();
  // A drag of at least 2 pixels right or down sets the size, each side no smaller than its
  // minimum: pressing at (100, 100) and releasing at (300, 180) gives 200 by 80 when those exceed
  // the minima. Otherwise the defaults of 130 or 150 by 90 apply.
  if (dragged_ && (dx >= 2 || dy >= 2)) {
    width = std::max(MinWidth, dx);
    height = std::max(MinHeight, dy);
  }
  if (currentPage_ && (kind == ckText || isDrawnShape(kind))) {
    std::unique_ptr<TXMLWebComponent> c =
        kind == ckText ? newTextObject(kind, width, height) : newShapeObject(kind, width, height);
    // The object is anchored at the press point, not the release point.
    c->SetLeft(lastClick_.x());
    c->SetTop(lastClick_.y());
    // Shapes get their picture built before insertion; text shows its HTML.
    if (kind != ckText) BuildComponentPreview(c.get(), workingFolder_);
    InsertNewComponent(std::move(c));
  }
  // The buttons and the drag state are reset even when no page or kind allowed an insert.
  releaseDrawButtons();
  dragged_ = false;
}

// ---- commands, menu and toolbar ------------------------------------------------------------

void TfrmEditMain::createInsertActions() {
  // Each action is registered in actions_ under its object name, which action() and the menus
  // below rely on; a non-empty hint becomes both tooltip and status tip.
  auto add = [this](const char* name, const QString& caption, const QString& hint,
                    std::function<void()> run) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
      a->setToolTip(hint);
      a->setStatusTip(hint);
    }
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    actions_.insert(QString::fromLatin1(name), a);
    addAction(a);
    return a;
  };
  add("actInserText", QStringLiteral("&Text"), QStringLiteral("Text"),
      [this] { actInserTextExecute(); });
  add("actInsertImage", QStringLiteral("From &files..."), QStringLiteral("Image"),
      [this] { actInsertImageExecute(); });
  add("actInsertRect", QStringLiteral("&Rectangle"), {}, [this] { actInsertRectExecute(); });
  add("actInsertRoundRect", QStringLiteral("R&ound Rectangle"), {},
      [this] { actInsertRoundRectExecute(); });
  add("actInsertEllipse", QStringLiteral("&Ellipse"), {}, [this] { actInsertEllipseExecute(); });
  add("actInsertMarquee", QStringLiteral("Mar&quee"), {}, [this] { actInsertMarqueeExecute(); });
  add("actInsertHR", QStringLiteral("Horizontal &Line"), {}, [this] { actInsertHRExecute(); });
  add("actInsertBookmark", QStringLiteral("&Bookmark"), {}, [this] { actInsertBookmarkExecute(); });
  struct Field {
    const char* name;
    const char* caption;
    int kind;
  };
  static const Field fields[] = {
      {"actForm", "Form", ffForm},
      {"actFormPushButton", "Push Button", ffButton},
      {"actFormOneLine", "One-Line Text Box", ffText},
      {"actFormMultiLine", "Multi-Line Text Box", ffTextArea},
      {"actFormCheckBox", "Check Box", ffCheckBox},
      {"actFormRadioButton", "Radio Button", ffRadio},
      {"actFormImageButton", "Image Button", ffImage},
      {"actFormHiddenField", "Hidden Form Field", ffHidden},
      {"actFormDropMenu", "Drop-Down List", ffSelect},
  };
  for (const Field& f : fields) {
    const int kind = f.kind;
    // The form kind is also stored as the action's data.
    add(f.name, QString::fromLatin1(f.caption), {}, [this, kind] { actFormExecute(kind); })
        ->setData(kind);
  }
  add("mFormExample", QStringLiteral("Example - Email Form"), {}, [this] { mFormExampleClick(); });
  // Kinds whose dialog fills the new object: without the dialog the command is off.
  struct ByDialog {
    const char* name;
    const char* caption;
    const char* hint;
    int kind, type;
  };
  static const ByDialog byDialog[] = {
      {"actInsertNavBar", "&Navigation Bar...", "Navigation Bar", ckNavBar, -1},
      {"actInsertTable", "T&able...", "", ckTable, -1},
      {"actInsertFrame", "iFrame...", "", ckIFrame, -1},
      {"actInsertPublishFile", "&Publish File...", "", ckPublishFile, -1},
      {"actInsertGallery", "&Photo Gallery...", "", ckGallery, -1},
      {"actInsertJavaScript", "Ready-to-use &Java Scripts...", "", ckJavaScript, -1},
      {"actInsertRollover", "&Rollover Image...", "", ckRollImage, -1},
      {"actInsertSlideShow", "Flash &Slideshow...", "", ckSlideShow, -1},
      {"actInsertArtText", "&WordArt...", "", ckArtText, -1},
      {"actInsertPPBuyNow", "&Buy Now...", "", ckPaypal, 0},
      {"actInsertPPAddCart", "&Add to Cart...", "", ckPaypal, 1},
      {"actInsertPPViewCart", "&View Cart...", "", ckPaypal, 2},
      {"actInsertPPDonate", "&Donations...", "", ckPaypal, 3},
  };
  for (const ByDialog& d : byDialog) {
    const int kind = d.kind, type = d.type;
    // The command is enabled only when a dialog runner exists for its kind, matching the check in
    // InsertByDialog.
    add(d.name, QString::fromLatin1(d.caption), QString::fromLatin1(d.hint),
        [this, kind, type] { InsertByDialog(kind, type); })
        ->setEnabled(bool(EditorDialogs().insert(kind)));
  }
  add("actInsertFlash", QStringLiteral("&Flash Movie..."), {}, [this] { actInsertFlashExecute(); });
  add("actInsertFlashVideo", QStringLiteral("Flash &Video..."), {}, [this] { actInsertFlashVideoExecute(); });
  struct MediaCommand {
    const char* name;
    const char* caption;
    int kind;
  };
  static const MediaCommand mediaCommands[] = {{"actInsertAudio", "&Audio...", 1},
                                               {"actInsertWinVideo", "&Windows Media Video...", 2},
                                               {"actInsertRealVideo", "&Real Media Video...", 3},
                                               {"actInsertQuickTime", "&QuickTime...", 4}};
  for (const MediaCommand& m : mediaCommands) {
    const int kind = m.kind;
    add(m.name, QString::fromLatin1(m.caption), {}, [this, kind] { InsertMedia(kind); });
  }
  // The two drawing buttons are one group: at most one is down.
  QAction* text = add("tbInsertText", QStringLiteral("Text"), QStringLiteral("Text"),
                      [this] { tbInsertTextClick(); });
  QAction* shape = add("tbInsertShapeSub", QStringLiteral("&Shape"), QStringLiteral("Shape"),
                       [this] { tbInsertShapeSubClick(); });
  // Both are checkable but not grouped; their click handlers uncheck the other one.
  text->setCheckable(true);
  shape->setCheckable(true);
  add("tbsImageSubmenu", QStringLiteral("Image"), QStringLiteral("Image"),
      [this] { tbsImageSubmenuClick(); });
}

void TfrmEditMain::createInsertMenu(QMenu* before, QToolBar* toolBar) {
  auto* insert = new QMenu(QStringLiteral("&Insert"), this);
  insert->setObjectName(QStringLiteral("mInsert"));
  // The Insert menu goes into the menu bar just before the given menu.
  menuBar()->insertMenu(before->menuAction(), insert);
  insert->addAction(action("actInserText"));
  QMenu* image = insert->addMenu(QStringLiteral("&Image"));
  image->addAction(action("actInsertImage"));
  QMenu* imageObjects = insert->addMenu(QStringLiteral("Image Objects"));
  imageObjects->addAction(action("actInsertRollover"));
  imageObjects->addAction(action("actInsertGallery"));
  imageObjects->addSeparator();
  imageObjects->addAction(action("actInsertArtText"));
  QMenu* shapes = insert->addMenu(QStringLiteral("&Shape"));
  for (const char* name : {"actInsertRect", "actInsertRoundRect", "actInsertEllipse"})
    shapes->addAction(action(QString::fromLatin1(name)));
  insert->addAction(action("actInsertNavBar"));
  insert->addAction(action("actInsertHR"));
  insert->addSeparator();
  insert->addAction(action("actInsertTable"));
  insert->addAction(action("actInsertBookmark"));
  insert->addSeparator();
  insert->addAction(action("actInsertMarquee"));
  QMenu* flash = insert->addMenu(QStringLiteral("&Flash"));
  flash->addAction(action("actInsertFlash"));
  flash->addAction(action("actInsertFlashVideo"));
  flash->addAction(action("actInsertSlideShow"));
  QMenu* media = insert->addMenu(QStringLiteral("&Media"));
  media->addAction(action("actInsertAudio"));
  media->addSeparator();
  for (const char* name : {"actInsertWinVideo", "actInsertRealVideo", "actInsertQuickTime"})
    media->addAction(action(QString::fromLatin1(name)));
  QMenu* form = insert->addMenu(QStringLiteral("Fo&rm"));
  form->addAction(action("actForm"));
  form->addSeparator();
  for (const char* name : {"actFormOneLine", "actFormMultiLine", "actFormCheckBox",
                           "actFormRadioButton", "actFormDropMenu", "actFormPushButton",
                           "actFormImageButton", "actFormHiddenField"})
    form->addAction(action(QString::fromLatin1(name)));
  form->addSeparator();
  form->addAction(action("mFormExample"));
  QMenu* addOns = insert->addMenu(QStringLiteral("Add-&ons"));
  QMenu* payPal = addOns->addMenu(QStringLiteral("PayPal &Buttons"));
  for (const char* name : {"actInsertPPBuyNow", "actInsertPPDonate", "actInsertPPAddCart", "actInsertPPViewCart"})
    payPal->addAction(action(QString::fromLatin1(name)));
  addOns->addAction(action("actInsertPublishFile"));
  insert->addAction(action("actInsertJavaScript"));
  insert->addAction(action("actInsertScript"));
  insert->addSeparator();
  insert->addAction(action("actInsertFrame"));

  // Toolbar: after Undo and Redo.
  QAction* anchor = nullptr;
  // anchor ends up as the action right after Redo; when Redo is last or absent it stays null, and
  // the inserts below then append to the toolbar's end.
  const QList<QAction*> items = toolBar->actions();
  for (int i = 0; i < items.size(); ++i)
    if (items[i] == action("actRedo") && i + 1 < items.size()) anchor = items[i + 1];
  toolBar->insertSeparator(anchor);
  toolBar->insertAction(anchor, action("tbInsertText"));
  toolBar->insertAction(anchor, action("tbsImageSubmenu"));
  // With MenuButtonPopup, the button's face runs its action and its arrow opens the menu.
  if (auto* b = qobject_cast<QToolButton*>(toolBar->widgetForAction(action("tbsImageSubmenu")))) {
    auto* menu = new QMenu(b);
    menu->addAction(action("actInsertImage"));
    menu->addSeparator();
    menu->addAction(action("actInsertArtText"));
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // The toolbar's own caption for the navigation-bar command.
  auto* navBar = new QAction(QStringLiteral("&Navigation Bar"), toolBar);
  navBar->setObjectName(QStringLiteral("tbInsertNavBar"));
  navBar->setToolTip(QStringLiteral("Navigation Bar"));
  navBar->setEnabled(action("actInsertNavBar")->isEnabled());
  connect(navBar, &QAction::triggered, action("actInsertNavBar"), &QAction::trigger);
  toolBar->insertAction(anchor, navBar);
  toolBar->insertAction(anchor, action("tbInsertShapeSub"));
  if (auto* b = qobject_cast<QToolButton*>(toolBar->widgetForAction(action("tbInsertShapeSub")))) {
    auto* menu = new QMenu(b);
    for (const char* name : {"actInsertRect", "actInsertRoundRect", "actInsertEllipse"})
      menu->addAction(action(QString::fromLatin1(name)));
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

}  // namespace tavolin
