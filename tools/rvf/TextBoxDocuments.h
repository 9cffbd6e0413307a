#pragma once
// The rich-text documents stored in a site file's text objects, loaded the
// way the text-box editor loads them and written back with its options.
// (Kept apart from the site model's headers.)

#include <QString>

#include <functional>
#include <memory>

namespace tavolin {

class TCustomRVData;
class TRVStyle;

struct LoadedTextBox {
  LoadedTextBox();
  ~LoadedTextBox();
  LoadedTextBox(LoadedTextBox&&) noexcept;
  std::unique_ptr<TRVStyle> style;
  std::unique_ptr<TCustomRVData> doc;
  bool ok = false;
  bool empty = false;
  QString reason;  // why the load failed
};

// rvfText: the object's stored document (base64 lines).
LoadedTextBox LoadTextBoxDocument(const QString& rvfText);
// The RVF bytes with the text-box editor's options, base64 in lines of 76.
QString SaveTextBoxDocument(const TCustomRVData& doc);
// A hyperlink tag's properties (url, target frame, title, link style).
using LinkPropsDecoder =
    std::function<void(const QString& tag, QString& url, QString& target, QString& title, QString& style)>;

// The two HTML forms of a text box, as the text-box editor writes them:
// design-view HTML (options 0x424, pictures as "file:///" addresses) or
// export HTML (options 0x24, pictures as "images:///" addresses); lines
// ended by CR LF.
QString TextBoxHtml(const LoadedTextBox& box, bool exportPass, const LinkPropsDecoder& decodeLink);

// Styles, paragraphs and items, one line each.
QString DumpTextBoxDocument(const TCustomRVData& doc);
QString DumpTextBoxItems(const TCustomRVData& doc);

}  // namespace tavolin
