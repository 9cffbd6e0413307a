/*
 * Builds a text-box document with the given default text colour, imports the HTML through a link
 * codec, saves it, and copies the stored RVF and both HTML forms into out; out is left unchanged
 * when import or save fails.
 */
#include "richtext/textbox/RVHtmlTextBox.h"

#include "richtext/textbox/RVTextBoxStore.h"

namespace tavolin {

bool ImportHtmlForTextBox(const QString& html, quint32 defaultTextColor, const TextBoxLinkEncoder& encodeLink,
                          const TextBoxLinkDecoder& decodeLink, TextBoxContent& out) {
  TextBoxDocument doc;
  doc.SetDefaultTextColor(defaultTextColor);
  TextBoxLinkCodec codec;
  if (encodeLink)
    codec.encode = [&encodeLink](const QString& url, const QString&, const QString&, const QString&) {
      return encodeLink(url);
    };
  codec.decode = decodeLink;
  if (!doc.ImportHtml(html, codec)) return false;
  TextBoxStoredContent stored;
  if (!doc.Save(codec, false, stored)) return false;
  out.rvf = stored.rvf;
  out.html = stored.html;
  out.exportHtml = stored.exportHtml;
  return true;
}

}  // namespace tavolin
