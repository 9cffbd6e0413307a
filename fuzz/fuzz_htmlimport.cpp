// Fuzz target for the HTML importer. The first byte picks the importer's
// settings; the rest is the page. Every imported document must refer only to
// styles that exist and must save and read back as RVF item for item; the
// HTML it is written as imports again under the same rules.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "FuzzEnv.h"
#include "richtext/document/CRVData.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

// Answers every source with one small picture, so that sizes get read.
class AnyPicture : public THtmlPictureSource {
 public:
  std::unique_ptr<TRVGraphic> LoadPicture(const QString&) override {
    static const QByteArray png = [] {
      QImage img(3, 2, QImage::Format_RGB32);
      img.fill(Qt::red);
      QByteArray out;
      QBuffer b(&out);
      b.open(QIODevice::WriteOnly);
      img.save(&b, "PNG");
      return out;
    }();
    return std::make_unique<TRVGraphic>("TPNGObject", png);
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

void checkStyles(const TCustomRVData& doc, const TRVStyle& style) {
  const int textStyles = style.TextStyles().Count();
  const int paraStyles = style.ParaStyles().Count();
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = doc.GetItem(i);
    check(item->ParaNo >= 0 && item->ParaNo < paraStyles);
    check(item->StyleNo < textStyles);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const QByteArray html(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  TRVStyle style;
  TCustomRVData doc;
  doc.SetRVStyle(&style);
  if (mode & 1) doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSavePicturesBody | rvfoSaveBinary);
  AnyPicture pictures;
  TRvHtmlImporter imp;
  imp.Encoding = (mode & 2) ? rvhtmleUTF8 : rvhtmleANSI;
  imp.SeparateLines = mode & 4;
  imp.EnforceListLevels = !(mode & 8);
  if (mode & 16) imp.Pictures = &pictures;
  if (mode & 32) style.TextStyles().Items(0)->Unicode = true;
  if (mode & 64) imp.Options = rvhtmloImgSrcToImageName;
  // Links read by their own handler, which reads how the page drew them.
  if (!(mode & 1) && (mode & 8)) {
    imp.LinkLookAttribute = "data-tavolin-link";
    imp.OnReadHyperlink = [&imp](const QString& target, int&, TRVTag& tag) {
      tag.Str = target.toUtf8() + '|' + imp.LinkLook;
    };
  }
  imp.LoadHtml(doc, html);
  // A second import over the first one, keeping its styles.
  if (mode & 128) {
    imp.ClearDocument = false;
    imp.LoadHtml(doc, html);
  }
  checkStyles(doc, style);
  QByteArray rvf;
  check(doc.SaveRVF(rvf));
  TRVStyle style2;
  TCustomRVData doc2;
  doc2.SetRVStyle(&style2);
  doc2.SetOptions(doc.GetOptions());
  doc2.SetRVFOptions(doc.GetRVFOptions());
  check(doc2.LoadRVF(rvf));
  check(doc2.ItemCount() == doc.ItemCount());
  // Item for item, inside table cells too: what reads back saves the same.
  QByteArray again;
  check(doc2.SaveRVF(again));
  check(again == rvf);
  // Written as a text box writes it and read in again.
  TRVHTMLSaveParams params;
  params.Options = (mode & 1) ? rvhtmlTextBoxExport : rvhtmlTextBoxDesign;
  params.Events.WriteHyperlink = [](const TCustomRVData& d, int itemNo, int, QByteArray& target, QByteArray&) {
    target = d.GetItem(itemNo)->Tag.Str;
  };
  QByteArray written;
  check(SaveHTMLBodyToStream(doc, written, params));
  TRVStyle style3;
  TCustomRVData doc3;
  doc3.SetRVStyle(&style3);
  doc3.SetOptions(doc.GetOptions());
  TRvHtmlImporter back;
  back.Encoding = rvhtmleUTF8;
  back.LoadHtml(doc3, written);
  checkStyles(doc3, style3);
  return 0;
}
