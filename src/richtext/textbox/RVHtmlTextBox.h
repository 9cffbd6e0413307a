#pragma once
// HTML turned into a text box's stored content the way the text-box editor
// stores it. Kept free of the site model's headers (their colour type
// differs from the engine's).

#include <QString>

#include <functional>

namespace tavolin {

struct TextBoxContent {
  QString rvf;         // base64 RVF in lines of 76 characters
  QString html;        // design-view HTML
  QString exportHtml;  // export HTML
};

// The tag a hyperlink item gets for an address, and the properties read
// back from a tag (address, target frame, title, link style).
using TextBoxLinkEncoder = std::function<QString(const QString& url)>;
using TextBoxLinkDecoder =
    std::function<void(const QString& tag, QString& url, QString& target, QString& title, QString& style)>;

// Imports with the text-box editor's settings (Arial 10, links kept as
// written, no pictures read: pictures show the invalid picture). False when
// the HTML could not be turned into a document.
bool ImportHtmlForTextBox(const QString& html, quint32 defaultTextColor, const TextBoxLinkEncoder& encodeLink,
                          const TextBoxLinkDecoder& decodeLink, TextBoxContent& out);

}  // namespace tavolin
