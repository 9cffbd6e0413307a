#include "TextBoxDocuments.h"

#include "richtext/CRVData.h"
#include "richtext/RVDocDump.h"
#include "richtext/RVGraphic.h"
#include "richtext/RVStyle.h"

namespace tavolin {

namespace {

// The text-box editor's settings: string tags, binary RVF with the text and
// paragraph styles and the document properties, pictures by name.
constexpr quint32 kTextBoxRVFOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles |
                                       rvfoSaveDocProperties | rvfoLoadDocProperties;

// RFC 2045 base64 in lines of 76 characters, each ended by CR LF.
QString base64Lines(const QByteArray& bytes) {
  const QByteArray b64 = bytes.toBase64();
  QString out;
  for (qsizetype i = 0; i < b64.size(); i += 76)
    out += QString::fromLatin1(b64.mid(i, 76)) + QStringLiteral("\r\n");
  return out;
}

}  // namespace

LoadedTextBox::LoadedTextBox() = default;
LoadedTextBox::~LoadedTextBox() = default;
LoadedTextBox::LoadedTextBox(LoadedTextBox&&) noexcept = default;

LoadedTextBox LoadTextBoxDocument(const QString& rvfText) {
  LoadedTextBox result;
  result.style = std::make_unique<TRVStyle>();
  result.doc = std::make_unique<TCustomRVData>();
  TCustomRVData& doc = *result.doc;
  doc.SetRVStyle(result.style.get());
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(kTextBoxRVFOptions);
  // Pictures are stored by name (their file's path); the document keeps the
  // name whether or not the file is there.
  doc.OnRVFPictureNeeded = [](const QByteArray&, const TRVTag&) {
    return std::make_unique<TRVGraphic>("TBitmap", QByteArray());
  };
  QByteArray base64 = rvfText.toLatin1();
  base64.replace("\r", "").replace("\n", "").replace(" ", "").replace("\t", "");
  if (base64.isEmpty()) {
    result.empty = true;
    result.ok = true;
    return result;
  }
  auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    result.reason = QStringLiteral("the stored document is not base64");
    return result;
  }
  result.ok = doc.LoadRVF(*decoded);
  if (!result.ok) {
    result.reason = doc.LastRVFError.isEmpty() ? QStringLiteral("the document could not be read")
                                               : QString::fromLatin1(doc.LastRVFError);
  }
  return result;
}

QString SaveTextBoxDocument(const TCustomRVData& doc) {
  QByteArray rvf;
  doc.SaveRVF(rvf);
  return base64Lines(rvf);
}

QString DumpTextBoxDocument(const TCustomRVData& doc) { return DumpStyles(doc) + DumpItems(doc); }
QString DumpTextBoxItems(const TCustomRVData& doc) { return DumpItems(doc); }

}  // namespace tavolin
