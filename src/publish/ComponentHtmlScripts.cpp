// Object HTML of navigation bars, rollover images and JavaScript objects.
// Until their own markup is written these kinds publish their positioned
// container only, so a page keeps its layout and stays valid.
#include "model/dwWebComponent.h"
#include "publish/ComponentHtmlParts.h"

namespace tavolin {

static QString emptyBox(const ComponentWriter& w) {
  return w.PlainDiv(true, true) + QStringLiteral("</div>\r\n");
}

QString NavBarHtml(const ComponentWriter& w) { return emptyBox(w); }
QString RollImageHtml(const ComponentWriter& w) { return emptyBox(w); }
QString JavaScriptHtml(const ComponentWriter& w) { return emptyBox(w); }

}  // namespace tavolin
