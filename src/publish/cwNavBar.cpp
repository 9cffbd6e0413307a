/*
 * Implements the navigation bar: an ordered list of owned button records, the drawing settings,
 * and a normal and a mouse-over button picture. LoadFromComponent reads the settings, the two
 * picture names and the numbered button attributes (navtext0, navurl0, …) from the object.
 * SaveToComponent writes them back through SaveRendererAttr, blanks the attributes of buttons that
 * no longer exist, and sets the object's width and height from the bar's size. DrawButton paints
 * one button: its picture, then its caption. ExportImages renders every button in both states
 * through DrawButton and saves each as a GIF with a key colour for transparency. Button sizes come
 * from the loaded normal picture, else from StoredWidth and StoredHeight.
 */
#include "publish/cwNavBar.h"

#include "model/SiteReferences.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/AlphaPixels.h"
#include "platform/FileUtil.h"
#include "platform/PictureFile.h"
#include "publish/PublishUtil.h"
#include "publish/RendererAttrs.h"
#include "publish/gwGraphic.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace tavolin {

namespace {

// The GIF transparency key unless the font or active colour uses it, in which case ExportImages
// keys on white so that caption pixels do not vanish.
constexpr TColor kFuchsia = 0xFF00FF;

// A button picture the bar names, read only where a site may make the
// program read (a relative name against the site's folder).
std::unique_ptr<QImage> LoadIfExists(const QString& name) {
  // An empty result means the name may not be read, and the picture stays null exactly as for a
  // missing file.
  const QString file = CurrentSiteFileJudge().Readable(name);
  if (file.isEmpty()) return nullptr;
  auto img = std::make_unique<QImage>();
  // A file that fails to load also gives null, so callers see unreadable, missing and broken files
  // alike.
  if (!LoadSitePicture(file, img.get())) return nullptr;
  // Kept premultiplied, as the painter draws it, so that it converts nothing itself.
  *img = PremultipliedArgb32(*img);
  return img;
}

QString Num(qint64 v) { return QString::number(v); }

}  // namespace

// Clamps "navcount" to the element's attribute count: navcount 1000 on an element with 12
// attributes gives 12. A null object, a count of 0 or less, or a null node gives 0.
int NavButtonCount(const TXMLWebComponent* c) {
  if (!c) return 0;
  const int n = c->GetAttrInt(QStringLiteral("navcount"));
  if (n <= 0) return 0;
  const XmlElement node = c->GetAttrNode();
  return node.isNull() ? 0 : std::min(n, node.attributeCount());
}

TNavBar::TNavBar() = default;
TNavBar::~TNavBar() = default;

// Returns a non-owning pointer, null when out of range. Records sit behind unique_ptr, so inserts
// and moves swap only the pointers and the record's address stays valid until it is deleted or
// cleared.
TNavBarRecord* TNavBar::GetItem(int i) const {
  return i >= 0 && i < GetCount() ? items_[size_t(i)].get() : nullptr;
}

int TNavBar::Add(const TNavBarRecord& record) {
  items_.push_back(std::make_unique<TNavBarRecord>(record));
  return GetCount() - 1;
}

void TNavBar::Insert(int index, const TNavBarRecord& record) {
  // Out-of-range positions are clamped, not rejected: -3 inserts first, and anything past the end
  // appends.
  index = std::clamp(index, 0, GetCount());
  items_.insert(items_.begin() + index, std::make_unique<TNavBarRecord>(record));
}

void TNavBar::Delete(int index) {
  if (index >= 0 && index < GetCount()) items_.erase(items_.begin() + index);
}

void TNavBar::Clear() { items_.clear(); }

// Index 0 and out-of-range indices do nothing.
void TNavBar::MoveUp(int i) {
  if (i > 0 && i < GetCount()) std::swap(items_[size_t(i)], items_[size_t(i - 1)]);
}

void TNavBar::MoveDown(int i) {
  if (GetCount() >= 2 && i >= 0 && i < GetCount() - 1)
    std::swap(items_[size_t(i)], items_[size_t(i + 1)]);
}

void TNavBar::SetNormalImage(const QString& fileName) {
  // A missing file still stores the name, so it is saved, but it leaves the picture null and the
  // sizes revert to StoredWidth and StoredHeight.
  normalPic_.reset();
  normalFile_ = fileName;
  normalPic_ = LoadIfExists(fileName);
}

void TNavBar::SetMouseOverImage(const QString& fileName) {
  mouseOverPic_.reset();
  mouseOverFile_ = fileName;
  mouseOverPic_ = LoadIfExists(fileName);
  // The fallback reads normalFile_, so SetNormalImage must run first; LoadFromComponent keeps that
  // order.
  if (!mouseOverPic_) mouseOverPic_ = LoadIfExists(normalFile_);
}

int TNavBar::GetNavWidth() const { return normalPic_ ? normalPic_->width() : StoredWidth; }
int TNavBar::GetNavHeight() const { return normalPic_ ? normalPic_->height() : StoredHeight; }

// Vertical bars (1) are one button wide. Any other style is count × (width + space); the space
// also follows the last button. For example, 3 buttons 80 wide with space 5 give 255.
int TNavBar::GetBarWidth() const {
  return NavStyle == 1 ? GetNavWidth() : GetCount() * GetNavWidth() + GetCount() * NavSpace;
}

int TNavBar::GetBarHeight() const {
  return NavStyle == 1 ? GetCount() * GetNavHeight() + GetCount() * NavSpace : GetNavHeight();
}

void TNavBar::LoadFromComponent(const TXMLWebComponent* c) {
  if (!c) return;
  auto num = [&](const char* n) { return c->GetAttrInt(QLatin1String(n)); };
  auto text = [&](const QString& n) { return c->GetAttr(n); };
  StoredWidth = num("navwidth");
  StoredHeight = num("navheight");
  NavSpace = num("navspace");
  NavStyle = num("navstyle");
  HorMargin = num("hormargin");
  VerMargin = num("vermargin");
  // A missing or empty "textalign" means centre (1); otherwise the stored number is used.
  TextAlign = text(QStringLiteral("textalign")).isEmpty() ? 1 : num("textalign");
  FontName = text(QStringLiteral("fontname"));
  FontSize = num("fontsize");
  // Colours are stored as decimal integers; empty or unparsable text gives 0.
  FontColor = TColor(text(QStringLiteral("fontcolor")).toLongLong());
  FontStyle = num("fontstyle");
  ActiveColor = TColor(text(QStringLiteral("activecolor")).toLongLong());
  SetNormalImage(text(QStringLiteral("normalimage")));
  SetMouseOverImage(text(QStringLiteral("mouseoverimage")));
  MouseOverSound = text(QStringLiteral("mouseoversound"));
  // The buttons are cleared before re-adding, so loading twice does not duplicate them. Each
  // button's preview state starts as its stored state.
  Clear();
  const int count = NavButtonCount(c);
  for (int i = 0; i < count; ++i) {
    const QString n = QString::number(i);
    TNavBarRecord r;
    r.Caption = text(QStringLiteral("navtext") + n);
    r.Link = text(QStringLiteral("navurl") + n);
    r.Target = text(QStringLiteral("navtarget") + n);
    r.State = c->GetAttrInt(QStringLiteral("navstate") + n);
    r.PreviewState = r.State;
    Add(r);
  }
}

void TNavBar::SaveToComponent(TXMLWebComponent* c, TAttributeList* undo, bool write) const {
  if (!c) return;
  auto put = [&](const QString& name, const QString& value) {
    SaveRendererAttr(c, undo, write, name, value);
  };
  // Read before "navcount" is rewritten, so that the attributes of buttons removed since can be
  // blanked. For example, 5 before and 3 now blanks indices 3 and 4.
  const int oldCount = NavButtonCount(c);
  put(QStringLiteral("fontname"), FontName);
  put(QStringLiteral("fontsize"), Num(FontSize));
  put(QStringLiteral("fontcolor"), Num(FontColor));
  put(QStringLiteral("fontstyle"), Num(FontStyle));
  put(QStringLiteral("activecolor"), Num(ActiveColor));
  put(QStringLiteral("navspace"), Num(NavSpace));
  put(QStringLiteral("navstyle"), Num(NavStyle));
  put(QStringLiteral("hormargin"), Num(HorMargin));
  put(QStringLiteral("vermargin"), Num(VerMargin));
  put(QStringLiteral("textalign"), Num(TextAlign));
  // Written from GetNavWidth/GetNavHeight, so a loaded picture's size becomes the stored size for
  // the next load.
  put(QStringLiteral("navwidth"), Num(GetNavWidth()));
  put(QStringLiteral("navheight"), Num(GetNavHeight()));
  put(QStringLiteral("normalimage"), normalFile_);
  put(QStringLiteral("mouseoverimage"), mouseOverFile_);
  put(QStringLiteral("mouseoversound"), MouseOverSound);
  for (int i = 0; i < GetCount(); ++i) {
    const QString n = QString::number(i);
    const TNavBarRecord& r = *items_[size_t(i)];
    put(QStringLiteral("navtext") + n, r.Caption);
    put(QStringLiteral("navurl") + n, r.Link);
    put(QStringLiteral("navtarget") + n, r.Target);
    put(QStringLiteral("navstate") + n, Num(r.State));
  }
  for (int i = GetCount(); i < oldCount; ++i) {
    const QString n = QString::number(i);
    for (const char* a : {"navtext", "navurl", "navtarget", "navstate"})
      put(QLatin1String(a) + n, QString());
  }
  put(QStringLiteral("navcount"), Num(GetCount()));
  put(QStringLiteral("width"), Num(GetBarWidth()));
  put(QStringLiteral("height"), Num(GetBarHeight()));
}

void TNavBar::DrawButton(QPainter& canvas, int left, int state, int index, int top) const {
  const TNavBarRecord* item = GetItem(index);
  if (!item) return;
  if (state == -1) state = item->PreviewState;
  const QRect button(left, top, GetNavWidth(), GetNavHeight());
  // Font, pen and clip are restored at the end, so the next button drawn on the same canvas starts
  // clean.
  canvas.save();
  // Only states 0 and 1 have pictures; any other state draws the caption alone.
  const QImage* pic = state == 0 ? normalPic_.get() : state == 1 ? mouseOverPic_.get() : nullptr;
  if (pic && !pic->isNull()) {
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(button, *pic);  // its own transparency applies
  }
  QFont font(FontName.isEmpty() ? QStringLiteral("Tahoma") : FontName);
  // Points become pixels at 96 per 72: 10 pt gives lround(13.33) = 13 px. A size of 0 or less uses
  // 10, and the result is at least 1.
  font.setPixelSize(std::max(1, int(std::lround((FontSize > 0 ? FontSize : 10) * 96.0 / 72.0))));
  font.setBold(FontStyle & 1);
  font.setItalic(FontStyle & 2);
  font.setUnderline(FontStyle & 4);
  font.setStrikeOut(FontStyle & 8);
  // Hard-edged glyphs: the pictures go to GIF over one key colour.
  font.setStyleStrategy(QFont::NoAntialias);
  canvas.setFont(font);
  // Every state but 0 uses ActiveColor, unless that is clNone.
  const TColor color = state != 0 && ActiveColor != clNone ? ActiveColor : FontColor;
  canvas.setPen(QColor::fromRgb(ColorToRgb(color)));
  // VerMargin trims top and bottom. HorMargin trims only the side the text is aligned to, and
  // centred text ignores it.
  QRect text = button.adjusted(0, VerMargin, 0, -VerMargin);
  int align = Qt::AlignHCenter;
  if (TextAlign == 0) {
    text.setLeft(text.left() + HorMargin);
    align = Qt::AlignLeft;
  } else if (TextAlign == 2) {
    text.setRight(text.right() - HorMargin);
    align = Qt::AlignRight;
  }
  // A caption longer than its button is cut at the caption rectangle, not
  // drawn over the next button.
  canvas.setClipRect(text, Qt::IntersectClip);
  canvas.drawText(text, align | Qt::AlignVCenter | Qt::TextSingleLine, item->Caption);
  canvas.restore();
}

QString TNavBar::ExportImages(const QString& folder) const {
  const QString prefix = GenerateName(folder, QStringLiteral("Nav"), QString());
  const TColor key = (FontColor == kFuchsia || ActiveColor == kFuchsia) ? clWhite : kFuchsia;
  // At least 1×1, so the image and the GIF are valid even without a size.
  const int w = std::max(1, GetNavWidth()), h = std::max(1, GetNavHeight());
  for (int i = 0; i < GetCount(); ++i) {
    for (int state : {0, 1}) {
      // Drawn on a clear picture and then cut at half opacity: a soft edge of
      // the button picture laid over the key would leave a key-coloured rim.
      QImage bmp(w, h, QImage::Format_ARGB32_Premultiplied);
      bmp.fill(Qt::transparent);
      {
        QPainter p(&bmp);
        DrawButton(p, 0, state, i, 0);
      }
      // Un-premultiplied first, so kept pixels keep their true colour when their alpha is forced
      // to opaque below.
      bmp = StraightArgb32(bmp);
      const QRgb keyRgb = ColorToRgb(key);
      for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(bmp.scanLine(y));
        // Alpha 128 or more becomes fully opaque in its own colour, and anything less becomes the
        // key: alpha 100 turns into the key colour.
        for (int x = 0; x < w; ++x)
          line[x] = qAlpha(line[x]) >= 128 ? line[x] | 0xFF000000u : keyRgb & 0x00FFFFFFu;
      }
      // Only the clear pixels are transparent: a picture pixel of the key's
      // colour stays.
      SaveGifWithKey(bmp, keyRgb,
              prefix + QString::number(i) + (state == 0 ? QStringLiteral("i.gif")
                                                        : QStringLiteral("a.gif")));
    }
  }
  return prefix;
}

}  // namespace tavolin
