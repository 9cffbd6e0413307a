#include "editor/import/ImportBoxFit.h"

#include <QHash>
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

// For each box named: how far its words, pictures and the frames of its
// tables reach below what the box shows (above a scroll bar of its own), in
// whole pixels; boxes that hold all of theirs are left out. Answered as
// JSON: [[id, pixels], ...].
const char kReachScript[] = R"JS(
(function (ids) {
  const out = [], range = document.createRange();
  const drawn = /^(img|table|hr|input|select|textarea|button|object|embed|iframe|video|canvas)$/i;
  for (const id of ids) {
    const box = document.getElementById(id);
    if (!box) continue;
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
    if (bottom > shows + 0.25) out.push([id, Math.ceil(bottom - shows - 0.25)]);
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
  QHash<const TXMLWebComponent*, int> before;
  for (const QJsonValue& v : QJsonDocument::fromJson(answer).array()) {
    const QJsonArray pair = v.toArray();
    TXMLWebComponent* c = boxes.value(pair.at(0).toString());
    const double by = pair.at(1).toDouble();
    if (!c || before.contains(c) || !std::isfinite(by) || by < 1) continue;
    const int grow = int(std::min(by, 1.0e6));
    before.insert(c, c->GetHeight());
    c->SetHeight(int(std::min<qint64>(INT_MAX, qint64(c->GetHeight()) + grow)));
    ++fit.grown;
    fit.pixels += grow;
    fit.largest = std::max(fit.largest, grow);
  }
  if (before.isEmpty()) return fit;
  MakeRoomWhereGrownObjectsMeet(page, before);
  // Forms and hidden fields stay below everything.
  page->NormalisePositions();
  return fit;
}

}  // namespace tavolin
