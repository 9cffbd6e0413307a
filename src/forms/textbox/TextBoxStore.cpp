/*
 * Keeps a text box's content on its web component. Loading maps the RVF reader's four outcomes
 * onto the window's load states. The HTML pass copies the window's pass state into the services'
 * pass settings, together with pointers to the window's file lists. Saving writes the document
 * through the one site link codec, then compares each stored attribute and appends and/or sets
 * only those that differ. It then rewrites the numbered download and picture attributes from the
 * lists that write produced, and finally the background colour.
 */
#include "forms/textbox/TextBoxStore.h"

#include <algorithm>

#include "forms/common/AttrUpdate.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/XmlDom.h"
#include "richtext/document/CRVData.h"

namespace tavolin {

namespace {

// The part after the last '\\', '/' or ':'. With no separator every lastIndexOf gives -1, so cut +
// 1 is 0 and the path comes back whole. Example: "C:\dl\a.zip" has its last separator at index 5,
// giving "a.zip".
QString fileNamePart(const QString& path) {
  const qsizetype cut = std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')),
                                  path.lastIndexOf(QLatin1Char(':'))});
  return path.mid(cut + 1);
}

// One codec is built on first use and shared by every load, pass and save.
const TextBoxLinkCodec& siteCodec() {
  static const TextBoxLinkCodec codec = SiteTextBoxLinkCodec();
  return codec;
}

}  // namespace

TStoredLoad LoadStoredDocument(TCustomRVData& doc, const TXMLWebComponent* component) {
  // A missing component is read as an empty RVF string.
  switch (LoadTextBoxRvf(doc, component ? component->GetRvf() : QString())) {
    case TextBoxLoadResult::Empty:
      return TStoredLoad::Empty;
    case TextBoxLoadResult::Loaded:
      return TStoredLoad::Loaded;
    // A partial read and a failed one are both reported as Failed.
    case TextBoxLoadResult::Partial:
    case TextBoxLoadResult::Failed:
      break;
  }
  return TStoredLoad::Failed;
}

QString TextBoxHtml(TCustomRVData& doc, bool exportPass, TextBoxPasses& passes) {
  TextBoxHtmlPass pass;
  pass.exportPass = exportPass;
  pass.convertOldLinks = passes.ConvertingOldLinks;
  pass.pictureFolder = passes.SiteImageFolder;
  pass.downloads = &passes.DownloadList;
  pass.pictures = &passes.PictureList;
  return TextBoxBodyHtml(doc, siteCodec(), pass);
}

bool SaveTextBoxContent(TCustomRVData& doc, TXMLWebComponent* component, TAttributeList* list, bool write,
                        TextBoxPasses& passes, TColor editorBgColor, bool keepStored) {
  // Without a component nothing is recorded or written, not even the background colour.
  if (!component) return false;
  bool result = false;
  TAttrUpdater updater(component, list, write);
  TextBoxHtmlPass pass;
  pass.convertOldLinks = passes.ConvertingOldLinks;
  pass.pictureFolder = passes.SiteImageFolder;
  TextBoxStoredContent content;
  // A document that cannot be written leaves what is stored alone.
  if (!keepStored && WriteTextBoxContent(doc, siteCodec(), pass, content)) {
    // The export pass stays the last one until the next save.
    passes.ExportPass = true;
    passes.DownloadList = content.downloads;
    passes.PictureList = content.pictures;
    const QString oldHtml = component->GetHtmlCode();
    if (content.html != oldHtml) {
      // Each differing attribute is appended as name, old value and new value. It is set on the
      // component only when Write is given; the same holds for exporthtml and rvf below.
      if (list) list->append(TAttributeItem{QStringLiteral("html"), oldHtml, content.html});
      if (write) component->SetHtmlCode(content.html);
    }
    const QString oldExport = component->GetExportHtml();
    if (content.exportHtml != oldExport) {
      // Of the three content attributes, only a changed export HTML makes the result true.
      result = true;
      if (list) list->append(TAttributeItem{QStringLiteral("exporthtml"), oldExport, content.exportHtml});
      if (write) component->SetExportHtml(content.exportHtml);
    }
    // The document is kept whenever its bytes changed, also where the HTML
    // does not show the change.
    const QString oldRvf = component->GetRvf();
    if (content.rvf != oldRvf) {
      if (list) list->append(TAttributeItem{QStringLiteral("rvf"), oldRvf, content.rvf});
      if (write) component->SetRvf(content.rvf);
    }

    // Clears the updater's count, so the count read after the file lists covers only the file
    // attributes.
    updater.ResetChanges();
    // Writes pathName+i and fileName+i for each file, for example "imgsource0" and "imgsrc0", with
    // the bare file name in the second.
    const auto updateFiles = [&](const QString& countName, const QString& pathName, const QString& fileName,
                                 const QStringList& files) {
      const int oldCount = component->GetAttrInt(countName);
      const int count = int(files.size());
      for (int i = 0; i < count; ++i) {
        updater.UpdateAttr(pathName + QString::number(i), files[i]);
        updater.UpdateAttr(fileName + QString::number(i), fileNamePart(files[i]));
      }
      // A stored count can be anything: blank only entries that are there.
      const XmlElement node = component->GetAttrNode();
      // Example: 2 files now and a stored count of 4. Indices 0 and 1 are written; 2 and 3 are
      // blanked unless an index has neither attribute, where blanking stops. The count then
      // becomes 2.
      for (int i = count; i < oldCount; ++i) {
        if (node && !node.hasAttribute(pathName + QString::number(i)) &&
            !node.hasAttribute(fileName + QString::number(i)))
          break;
        updater.UpdateAttr(pathName + QString::number(i), QString());
        updater.UpdateAttr(fileName + QString::number(i), QString());
      }
      updater.UpdateAttr(countName, QString::number(count));
    };
    updateFiles(QStringLiteral("dlcount"), QStringLiteral("dlsrc"), QStringLiteral("dllink"), passes.DownloadList);
    updateFiles(QStringLiteral("imgcount"), QStringLiteral("imgsource"), QStringLiteral("imgsrc"), passes.PictureList);
    if (updater.Changes() > 0) result = true;
  }
  // The colour is written on every call that has a component, also with KeepStored or when the
  // write fails, as a signed 64-bit decimal.
  updater.UpdateAttr(QStringLiteral("editorbgcolor"), QString::number(qint64(editorBgColor)));
  return result;
}

}  // namespace tavolin
