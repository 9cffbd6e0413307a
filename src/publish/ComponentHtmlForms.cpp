// Object HTML of forms and their fields, payment buttons and photo galleries.
// A form writes its start tag (the page writer adds its fields and the end
// tag); the other kinds publish their positioned container only until their
// own markup is written.
#include "model/dwWebComponent.h"
#include "publish/ComponentHtmlParts.h"
#include "publish/PublishUtil.h"

namespace tavolin {

static QString emptyBox(const ComponentWriter& w) {
  return w.PlainDiv(true, true) + QStringLiteral("</div>\r\n");
}

QString FormHtml(const ComponentWriter& w) {
  if (w.AttrInt("formtype") == ffForm) {
    return QStringLiteral("<form name=\"") + w.AttrHtml("formname") + QStringLiteral("\"") +
           w.AttrIfSet(" target", w.Attr("formtarget")) + w.AttrIfSet(" method", w.Attr("method")) +
           w.AttrIfSet(" action", w.Attr("action")) + w.AttrIfSet(" enctype", w.Attr("enctype")) +
           QStringLiteral(" style=\"margin:0px\">");
  }
  return w.PositionDiv(w.Component()->GetId()) + QStringLiteral("\"></div>");
}

QString PaypalHtml(const ComponentWriter& w) { return emptyBox(w); }
QString GalleryHtml(const ComponentWriter& w) { return emptyBox(w); }
QString GalleryDesignHtml(TXMLWebComponent*) { return QString(); }

}  // namespace tavolin
