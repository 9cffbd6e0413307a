#include "editor/import/ImportBoxFit.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "editor/import/HtmlPageReader.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "publish/PageHtml.h"

namespace tavolin {

namespace {

ImportBoxFit g_lastFit;

// How much wider a box may grow to hold a word whole: half its width, and
// this much at least (a narrow box's word in a larger face).
constexpr int kMostWidening = 48;

// For each box named: how far its widest word, set whole as the page drew
// it, reaches past its right edge (the box is then made that much wider, so
// that no word is broken where its line ends), and then how far its words,
// pictures and the frames of its tables reach below what the box shows
// (above a scroll bar of its own), in whole pixels; boxes that hold all of
// theirs are left out. A box the reader scrolls is not widened, nor one
// many screens tall (a long text set as wide as the page). Answered as
// JSON: [[id, below, across], ...].
const char kReachScript[] = R"JS(
(function (ids) {
  const out = [], range = document.createRange();
  const drawn = /^(img|table|hr|input|select|textarea|button|object|embed|iframe|video|canvas)$/i;
  const boxes = [];
  for (const id of ids) {
    const box = document.getElementById(id);
    if (box) boxes.push([id, box, 0]);
  }
  // Every word of the boxes that may hold one set whole for a moment: what
  // reaches past a box's right edge. Only boxes of some screens are laid
  // out so again (a long text's box is as wide as the page).
  const WHOLE = 'tavolin-whole-words', MAX_BOX = 20000, MAX_ALL = 60000;
  const whole = document.createElement('style'), tried = [];
  whole.textContent = '.' + WHOLE + ', .' + WHOLE + ' * { overflow-wrap: normal !important; word-break: normal !important; }';
  (document.head || document.documentElement).appendChild(whole);
  let tall = 0;
  for (const b of boxes) {
    const box = b[1], h = box.getBoundingClientRect().height;
    if (/^(auto|scroll)$/.test(getComputedStyle(box).overflowX) || h > MAX_BOX || tall + h > MAX_ALL) continue;
    tall += h;
    box.classList.add(WHOLE);
    tried.push(b);
  }
  for (const b of tried) {
    const box = b[1], cs = getComputedStyle(box);
    if (box.scrollWidth <= box.clientWidth) continue;
    const right = box.getBoundingClientRect().left + (parseFloat(cs.borderLeftWidth) || 0) + box.clientWidth;
    let reach = -Infinity;
    const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (!/\S/.test(n.data)) continue;
      range.selectNodeContents(n);
      for (const r of range.getClientRects()) if (r.width > 0 && r.right > reach) reach = r.right;
    }
    // A pixel more: another browser may draw the word a fraction wider.
    if (reach > right + 0.01) b[2] = Math.ceil(reach - right) + 1;
  }
  for (const b of tried) b[1].classList.remove(WHOLE);
  whole.remove();
  for (const b of boxes) if (b[2] > 0) b[1].style.width = (b[1].getBoundingClientRect().width + b[2]) + 'px';
  for (const [id, box, across] of boxes) {
    const q = box.getBoundingClientRect(), cs = getComputedStyle(box);
    const shows = q.top + (parseFloat(cs.borderTopWidth) || 0) + box.clientHeight;
    let bottom = -Infinity;
    const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      let r = null;
      if (n.nodeType === 3) {
        if (!/\S/.test(n.data)) continue;
        range.selectNodeContents(n);
        r = range.getBoundingClientRect();
      } else if (drawn.test(n.localName)) {
        r = n.getBoundingClientRect();
      }
      if (r && r.width > 0 && r.height > 0 && r.bottom > bottom) bottom = r.bottom;
    }
    const below = bottom > shows + 0.25 ? Math.ceil(bottom - shows - 0.25) : 0;
    if (below > 0 || across > 0) out.push([id, below, across]);
  }
  return JSON.stringify(out);
})
)JS";

// The page's text boxes as the export writes them, with its style sheet
// inside the page (as publishing writes it by default), so that the browser
// needs no other file. The other objects, placed apart, change nothing of
// how the text is laid out.
QByteArray exportedText(TXMLWebPage* page, const QHash<QString, TXMLWebComponent*>& boxes) {
  struct Inline {
    bool was = InlineCss;
    Inline() { InlineCss = true; }
    ~Inline() { InlineCss = was; }
  } inlined;
  return PageToHtml(page, nullptr, false, [&](const TXMLWebComponent* c) {
           return boxes.value(c->GetId()) == c;
         }).toUtf8();
}

}  // namespace

const ImportBoxFit& LastImportBoxFit() { return g_lastFit; }
void SetLastImportBoxFit(const ImportBoxFit& fit) { g_lastFit = fit; }

ImportBoxFit FitImportedTextBoxes(TXMLWebPage* page, HtmlPageReader* reader, const std::function<bool()>& cancelled,
                                  QDeadlineTimer until) {
  ImportBoxFit fit;
  if (!page || !reader || until.hasExpired() || (cancelled && cancelled())) return fit;
  QHash<QString, TXMLWebComponent*> boxes;
  QJsonArray ids;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    const int kind = c->GetType() & 0x7F;
    if ((kind != ckText && kind != ckTable) || c->GetAttrInt(QStringLiteral("savetopic")) != 0) continue;
    boxes.insert(c->GetId(), c);
    ids.append(c->GetId());
  }
  fit.boxes = int(boxes.size());
  if (boxes.isEmpty()) return fit;
  const QString script = QString::fromUtf8(kReachScript).trimmed() + QLatin1Char('(') +
                         QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)) + QLatin1Char(')');
  const QByteArray answer = reader->layOut(exportedText(page, boxes), script, cancelled, until);
  if (answer.isEmpty() || (cancelled && cancelled())) return fit;
  fit.laidOut = true;
  struct Reach {
    TXMLWebComponent* c;
    int below, across;
  };
  std::vector<Reach> reaches;
  QSet<const TXMLWebComponent*> seen;
  const auto pixels = [](const QJsonValue& v) {
    const double by = v.toDouble();
    return std::isfinite(by) && by >= 1 ? int(std::min(by, 1.0e6)) : 0;
  };
  for (const QJsonValue& v : QJsonDocument::fromJson(answer).array()) {
    const QJsonArray entry = v.toArray();
    TXMLWebComponent* c = boxes.value(entry.at(0).toString());
    if (!c || seen.contains(c)) continue;
    seen.insert(c);
    reaches.push_back({c, pixels(entry.at(1)), pixels(entry.at(2))});
  }
  // Wider first, what stands beside making room, then taller. A word much
  // wider than its box (a long address) is one the page breaks itself or
  // lets run over what stands beside it: its box stays as wide.
  QHash<const TXMLWebComponent*, int> before;
  for (const Reach& r : reaches) {
    if (r.across <= 0 || r.across > std::max(kMostWidening, r.c->GetWidth() / 2)) continue;
    before.insert(r.c, r.c->GetWidth());
    r.c->SetWidth(int(std::min<qint64>(INT_MAX, qint64(r.c->GetWidth()) + r.across)));
    ++fit.widened;
  }
  if (!before.isEmpty()) MakeRoomBesideWidenedObjects(page, before);
  before.clear();
  for (const Reach& r : reaches) {
    if (r.below <= 0) continue;
    before.insert(r.c, r.c->GetHeight());
    r.c->SetHeight(int(std::min<qint64>(INT_MAX, qint64(r.c->GetHeight()) + r.below)));
    ++fit.grown;
    fit.pixels += r.below;
    fit.largest = std::max(fit.largest, r.below);
  }
  if (before.isEmpty()) return fit;
  MakeRoomWhereGrownObjectsMeet(page, before);
  // Forms and hidden fields stay below everything.
  page->NormalisePositions();
  return fit;
}

}  // namespace tavolin
