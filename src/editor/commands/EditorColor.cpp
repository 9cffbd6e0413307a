/*
 * Drives the toolbar color button and its drop-down menu (palette, eyedropper, default color, more
 * colors, fill effects), plus a context-menu thumbnail toggle for images. Every color choice ends
 * in ApplyColor, which remembers the color as current_, redraws the button and then colors either
 * the page background (nothing selected) or each selected object, gathering the object changes
 * into one undo group. The eyedropper sets picking_, so each pointer move calls ApplyColor in a
 * preview mode that touches only the design view and records no undo step. PickEnd clears picking_
 * and applies the last previewed color once more, for real. Install must run before the other
 * methods, which use its buttons, menu and actions without checking them.
 */
#include "editor/commands/EditorColor.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <memory>

#include "editor/design/DesignDocument.h"
#include "editor/design/DesignView.h"
#include "editor/window/EditorDialogs.h"
#include "editor/window/wEditMain.h"
#include "model/ViewOperations.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwCommonFunc.h"
#include "model/gwDataModule.h"
#include "publish/cwWebShape.h"

namespace tavolin {

namespace {

// TColor keeps red in the low byte, green in the next and blue in the third: 0x0000FF gives
// QColor(255, 0, 0).
QColor toQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// Alpha is dropped.
TColor fromQColor(const QColor& c) {
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// Install lays these forty entries out at row i / 8 and column i % 8, giving five rows of eight.
const TColor kPalette[] = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF,
};

// An empty name means no fresh file could be named; callers then skip drawing a preview picture.
QString freshShapeName(const QString& folder) {
  try {
    return GenerateName(folder, QStringLiteral("shape"), PictureExt);
  } catch (const std::exception&) {
    return QString();
  }
}

}  // namespace

// Holds the mouse while the eyedropper picks: every move shows the screen
// pixel under the pointer, the release (or a lost grab) commits it.
class TColorEyedropper : public QWidget {
 public:
  // A frameless 1x1 tool window whose only job is to hold the mouse grab while picking.
  explicit TColorEyedropper(TColorCommands* commands) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
                                                        commands_(commands) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    resize(1, 1);
  }
  void start() {
    show();
    // Once grabbed, every mouse event comes here, whatever lies under the pointer.
    grabMouse(QCursor(Qt::CrossCursor));
  }
  void stop() {
    releaseMouse();
    hide();
  }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->globalPosition().toPoint();
    QScreen* screen = QGuiApplication::screenAt(at);
    // Over no screen, the preview simply stays as it was.
    if (!screen) return;
    // Screen grabs take coordinates relative to that screen: a pointer at (2000, 100) on a screen
    // starting at (1920, 0) reads pixel (80, 100).
    const QPoint local = at - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (!pixel.isNull()) commands_->PickPreview(fromQColor(pixel.pixelColor(0, 0)));
  }
  void mouseReleaseEvent(QMouseEvent*) override { commands_->PickEnd(); }
  // PickEnd clears picking_ before calling stop, so its own hide does not re-enter; any other hide
  // during a pick ends it.
  void hideEvent(QHideEvent*) override {
    if (commands_->Picking()) commands_->PickEnd();
  }

 private:
  TColorCommands* commands_;
};

// Parented to the window, so it is deleted along with the window.
TColorCommands::TColorCommands(TfrmEditMain* window) : QObject(window), w_(window) {}

// The eyedropper has no parent, so it is deleted here.
TColorCommands::~TColorCommands() { delete dropper_; }

void TColorCommands::Install(QToolBar* toolBar, QMenu* contextMenu) {
  button_ = new QToolButton(w_);
  button_->setObjectName(QStringLiteral("tbColorPicker"));
  button_->setText(QStringLiteral("&Color Picker"));
  button_->setToolTip(QStringLiteral("Change Color"));
  button_->setPopupMode(QToolButton::MenuButtonPopup);
  button_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  menu_ = new QMenu(button_);
  pick_ = menu_->addAction(QStringLiteral("Color Picker    "));
  pick_->setObjectName(QStringLiteral("tbPickColor"));
  default_ = menu_->addAction(QStringLiteral("Default Color"));
  default_->setObjectName(QStringLiteral("tbDefaultColor"));
  default_->setCheckable(true);
  auto* grid = new QWidget(menu_);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(2);
  layout->setContentsMargins(4, 4, 4, 4);
  int i = 0;
  for (const TColor c : kPalette) {
    auto* cell = new QToolButton(grid);
    cell->setObjectName(QStringLiteral("cell%1").arg(i));
    cell->setAutoRaise(true);
    QPixmap pm(12, 12);
    pm.fill(toQColor(c));
    cell->setIcon(QIcon(pm));
    // guard_ is only set while PreparePopup updates the default check, so a click during that
    // update does not apply a color.
    connect(cell, &QToolButton::clicked, this, [this, c] {
      menu_->close();
      if (!guard_) ApplyColor(c);
    });
    layout->addWidget(cell, i / 8, i % 8);
    ++i;
  }
  auto* palette = new QWidgetAction(menu_);
  palette->setObjectName(QStringLiteral("tbColorPalette"));
  palette->setDefaultWidget(grid);
  menu_->addAction(palette);
  QAction* more = menu_->addAction(QStringLiteral("More Colors..."));
  more->setObjectName(QStringLiteral("tbMoreColor"));
  fillSeparator_ = menu_->addSeparator();
  fill_ = menu_->addAction(QStringLiteral("Fill Effects...  "));
  fill_->setObjectName(QStringLiteral("tbGradientFill"));
  button_->setMenu(menu_);
  // Clicking the main part of the button applies the remembered color again.
  connect(button_, &QToolButton::clicked, this, [this] { ApplyColor(current_); });
  connect(menu_, &QMenu::aboutToShow, this, &TColorCommands::PreparePopup);
  connect(pick_, &QAction::triggered, this, &TColorCommands::PickColorClick);
  connect(default_, &QAction::triggered, this, &TColorCommands::DefaultColorClick);
  connect(more, &QAction::triggered, this, &TColorCommands::MoreColorClick);
  connect(fill_, &QAction::triggered, this, &TColorCommands::GradientFillClick);
  if (toolBar) toolBar->addWidget(button_);

  thumbnail_ = new QAction(QStringLiteral("Thum&bnail"), w_);
  thumbnail_->setObjectName(QStringLiteral("actThumbnail"));
  thumbnail_->setCheckable(true);
  thumbnail_->setVisible(false);
  connect(thumbnail_, &QAction::triggered, this, &TColorCommands::ThumbnailExecute);
  if (contextMenu) contextMenu->addAction(thumbnail_);
  redrawButton();
}

// Draws a 20x5 bar along the bottom of a 26x23 icon; clNone shows only a grey outline.
void TColorCommands::redrawButton() {
  if (!button_) return;
  QPixmap pm(26, 23);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QRect bar(6, 18, 20, 5);
  if (current_ == clNone) {
    p.setPen(QColor(Qt::darkGray));
    p.drawRect(bar.adjusted(0, 0, -1, -1));
  } else {
    p.fillRect(bar, toQColor(current_));
  }
  p.end();
  button_->setIcon(QIcon(pm));
}

void TColorCommands::ApplyColor(TColor c) {
  TXMLWebPage* page = w_->CurrentPage();
  // current_ and the button change even when no page is open.
  current_ = c;
  redrawButton();
  if (!page) return;
  const QString t = ColorToHtml(c);
  DesignDocument* doc = w_->designView()->document();
  const auto name = [](const char* n) { return QString::fromLatin1(n); };

  if (w_->Selection().empty()) {
    // An unchanged background adds no undo step.
    if (page->GetBodyAttr(name("backgroundcolor")) == t) return;
    // While picking, only the design view's body shows the color; the page keeps its old value, so
    // PickEnd's final call sees a change and records it.
    if (picking_) {
      DesignBody body = doc->body();
      body.bgColor = t;
      doc->setBody(body);
      return;
    }
    auto item = std::make_unique<WItemBody>();
    item->AddItem(name("backgroundcolor"), page->GetBodyAttr(name("backgroundcolor")), t);
    item->Refresh = true;
    GetViewOperations().ApplyBodyItem(page, *item, true);
    page->GetUndoList()->Add(std::move(item));
    w_->UpdateUndoActions();
    return;
  }

  auto group = std::make_unique<WItemGroup>();
  for (const auto& record : w_->Selection()) {
    TXMLWebComponent* o = record->object;
    if (!o) continue;
    // Only the low seven bits of the type are compared with the kinds.
    const int kind = o->GetType() & 0x7F;
    DesignElement* content = doc->getElementById(o->GetId());
    switch (kind) {
      // These kinds take no color at all.
      case ckNavBar:
      case ckHtml:
      case ckForm:
      case ckBookmark:
      case ckEmbed:
      case ckIFrame:
      case ckPublishFile:
        continue;
      case ckShape: {
        // A shape that is already solid in this color gets no step, but its view style is still
        // set.
        const bool same = o->GetAttrInt(name("fillstyle")) == 0 && o->GetAttr(name("bgcolor")) == t;
        if (!same && !picking_) {
          auto item = std::make_unique<WItemComponent>(o->GetId());
          item->AddItem(o, name("fillstyle"), name("0"));
          item->AddItem(o, name("bgcolor"), t);
          // A plain rectangle is drawn by the page: its picture goes.
          if (!o->GetAttr(name("previewfile")).isEmpty()) item->AddItem(o, name("previewfile"), QString());
          item->FilesChanged = true;
          item->Refresh = true;
          item->Redo(page);
          group->Add(std::move(item));
        }
        // Set even while picking, so the eyedropper previews on rectangles and plain objects.
        if (content) content->setStyle(name("backgroundColor"), t);
        break;
      }
      case ckRoundRect:
      case ckEllipse: {
        // These shapes are shown by a drawn picture, so picking gives them no preview;
        // PreparePopup also hides the eyedropper when one is selected alone.
        if (picking_) continue;
        if (o->GetAttrInt(name("fillstyle")) == 0 && o->GetAttr(name("fromcolor")) == t) continue;
        auto item = std::make_unique<WItemComponent>(o->GetId());
        item->AddItem(o, name("fillstyle"), name("0"));
        item->AddItem(o, name("fromcolor"), t);
        const QString file = freshShapeName(w_->workingFolder());
        if (!file.isEmpty()) {
          // Drawn with the new fill before the step writes it.
          const QString oldStyle = o->GetAttr(name("fillstyle")), oldFrom = o->GetAttr(name("fromcolor"));
          o->SetAttr(name("fillstyle"), name("0"));
          o->SetAttr(name("fromcolor"), t);
          TWebShape shape;
          shape.LoadFromComponent(o);
          const bool drawn = shape.SaveToFile(file);
          o->SetAttr(name("fillstyle"), oldStyle);
          o->SetAttr(name("fromcolor"), oldFrom);
          // If drawing fails, the step still changes the fill but keeps the old picture.
          if (drawn) item->AddItem(o, name("previewfile"), file);
        }
        item->FilesChanged = true;
        item->Refresh = true;
        item->Redo(page);
        group->Add(std::move(item));
        break;
      }
      default:
        if (!picking_ && o->GetAttr(name("bgcolor")) != t) {
          auto item = std::make_unique<WItemComponent>(o->GetId());
          item->AddItem(o, name("bgcolor"), t);
          item->Redo(page);
          group->Add(std::move(item));
        }
        if (content) content->setStyle(name("backgroundColor"), t);
        break;
    }
  }
  // A preview pass drops the group, so moves of the eyedropper never reach the undo list.
  if (picking_) return;
  // One step per use, even when nothing changed.
  page->GetUndoList()->Add(std::move(group));
  w_->UpdateUndoActions();
}

// Fill Effects appears only for a single rectangle, round rectangle or ellipse, and is enabled
// only when the fill-effects dialog is available.
void TColorCommands::PreparePopup() {
  pick_->setVisible(true);
  fillSeparator_->setVisible(false);
  fill_->setVisible(false);
  const auto& sel = w_->Selection();
  if (sel.size() == 1 && sel.front()->object) {
    const int kind = sel.front()->object->GetType() & 0x7F;
    if (kind == ckShape || kind == ckRoundRect || kind == ckEllipse) {
      fillSeparator_->setVisible(true);
      fill_->setVisible(true);
      fill_->setEnabled(static_cast<bool>(EditorDialogs().fillEffects));
    }
    if (kind == ckRoundRect || kind == ckEllipse) pick_->setVisible(false);
  }
  guard_ = true;
  default_->setChecked(current_ == clNone);
  guard_ = false;
}

// The dialog starts from the remembered color; the color is applied only when SelectColor reports
// a choice.
void TColorCommands::MoreColorClick() {
  TColor chosen = current_;
  if (GlobalData().SelectColor(current_, &chosen, w_)) ApplyColor(chosen);
}

void TColorCommands::GradientFillClick() {
  TXMLWebPage* page = w_->CurrentPage();
  if (!page || w_->Selection().empty() || !EditorDialogs().fillEffects) return;
  TXMLWebComponent* o = w_->Selection().front()->object;
  if (!o) return;
  auto item = std::make_unique<WItemComponent>(o->GetId());
  // When the dialog returns false, nothing is recorded and the object keeps no picture change.
  if (!EditorDialogs().fillEffects(w_, o, &item->Items)) return;
  // The dialog wrote the fill: the picture is drawn from it.
  const QString file = freshShapeName(w_->workingFolder());
  if (!file.isEmpty()) {
    TWebShape shape;
    shape.LoadFromComponent(o);
    if (shape.SaveToFile(file)) {
      item->AddItem(o, QStringLiteral("previewfile"), file);
      o->SetAttr(QStringLiteral("previewfile"), file);
    }
  }
  // The object is marked changed directly, since the dialog's changes are not replayed through
  // Redo.
  o->SetFilesChanged(true);
  item->FilesChanged = true;
  item->Refresh = true;
  // Written already: the step is pushed as it is and the view follows.
  page->GetUndoList()->Add(std::move(item));
  w_->RefreshComponentView(o, false, true, false);
  w_->UpdateUndoActions();
  // After a gradient the button shows no single color, so clicking it applies clNone.
  current_ = clNone;
  redrawButton();
}

void TColorCommands::PickColorClick() {
  // A second click during a pick is ignored, so only one eyedropper grab runs.
  if (picking_) return;
  picking_ = true;
  if (!dropper_) dropper_ = new TColorEyedropper(this);
  dropper_->start();
}

void TColorCommands::PickPreview(TColor c) {
  if (picking_) ApplyColor(c);
}

void TColorCommands::PickEnd() {
  if (!picking_) return;
  // Clearing picking_ before stop keeps hideEvent from calling back into PickEnd.
  picking_ = false;
  if (dropper_ && dropper_->isVisible()) dropper_->stop();
  // Applies the last previewed color as an ordinary change with an undo step.
  ApplyColor(current_);
}

void TColorCommands::ThumbnailUpdate() {
  const auto& sel = w_->Selection();
  // Thumbnail is shown only when exactly one image is selected, and is checked for any positive
  // value.
  const bool one = sel.size() == 1 && sel.front()->object && (sel.front()->object->GetType() & 0x7F) == ckImage;
  thumbnail_->setVisible(one);
  if (one) thumbnail_->setChecked(sel.front()->object->GetAttrInt(QStringLiteral("thumbnail")) > 0);
}

void TColorCommands::ThumbnailExecute() {
  const auto& sel = w_->Selection();
  if (sel.size() != 1 || !sel.front()->object) return;
  TXMLWebComponent* o = sel.front()->object;
  if ((o->GetType() & 0x7F) != ckImage) return;
  // A value of 1 becomes "0"; any other value, including 2 or a missing attribute, becomes "1";
  // the change is written straight to the object.
  o->SetAttr(QStringLiteral("thumbnail"),
             o->GetAttrInt(QStringLiteral("thumbnail")) != 1 ? QStringLiteral("1") : QStringLiteral("0"));
  ThumbnailUpdate();
}

}  // namespace tavolin
