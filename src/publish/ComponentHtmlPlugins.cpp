// Object HTML of Flash movies, video players, media files, slide shows and
// inline frames. Until their own markup is written these kinds publish their
// positioned container only.
#include "model/dwWebComponent.h"
#include "publish/ComponentHtmlParts.h"

namespace tavolin {

static QString emptyBox(const ComponentWriter& w) {
  return w.PlainDiv(true, true) + QStringLiteral("</div>\r\n");
}

QString FlashHtml(const ComponentWriter& w) { return emptyBox(w); }
QString VideoPlayerHtml(const ComponentWriter& w) { return emptyBox(w); }
QString MediaHtml(const ComponentWriter& w) { return emptyBox(w); }
QString SlideShowHtml(const ComponentWriter& w) { return emptyBox(w); }
QString IFrameHtml(const ComponentWriter& w) {
  return w.PositionDiv(w.Component()->GetId()) + QStringLiteral("\">\r\n</div>\r\n");
}

}  // namespace tavolin
