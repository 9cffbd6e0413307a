/*
 * Moves a text box's document between an object and the editor. LoadStoredDocument decodes the
 * stored base64 RVF into a cleared document. SaveTextBoxContent runs the design-view and export
 * HTML passes through TextBoxHtml on the shared TextBoxPasses, then re-encodes the RVF. It records
 * or writes each of these only where it differs from the object's stored value. The file lists
 * that the export pass collects become numbered attributes through a TAttrUpdater.
 */
#include "forms/TextBoxStore.h"

#include <algorithm>

#include "forms/AttrUpdate.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/XmlDom.h"
#include "richtext/CRVData.h"

namespace tavolin {

namespace {

// Cuts after the last backslash, slash or colon. With none of them, cut is -1 and the whole path
// stays. Example: "C:\a/b.png" gives "b.png".
QString fileNamePart(const QString& path) {
  const qsizetype cut = std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')),
                                  path.lastIndexOf(QLatin1Char(':'))});
  return path.mid(cut + 1);
}

}  // namespace

// A null object or blank text gives Empty. Undecodable or empty bytes, or a reader that fails or
// throws, gives Failed.
TStoredLoad LoadStoredDocument(TCustomRVData& doc, const TXMLWebComponent* component) {
  doc.Clear();
  const QString stored = component ? component->GetRvf() : QString();
  if (stored.trimmed().isEmpty()) return TStoredLoad::Empty;
  QByteArray rvf;
  if (!Base64LinesToRvf(stored, rvf) || rvf.isEmpty()) return TStoredLoad::Failed;
  bool ok = false;
  try {
    ok = doc.LoadRVF(rvf);
  } catch (const std::exception&) {
    ok = false;
  }
  return ok ? TStoredLoad::Loaded : TStoredLoad::Failed;
}

QString TextBoxHtml(TCustomRVData& doc, bool exportPass, TextBoxPasses& passes) {
  static const TextBoxLinkCodec codec = SiteTextBoxLinkCodec();
  TextBoxHtmlPass pass;
  pass.exportPass = exportPass;
  pass.convertOldLinks = passes.ConvertingOldLinks;
  pass.pictureFolder = passes.SiteImageFolder;
  pass.downloads = &passes.DownloadList;
  pass.pictures = &passes.PictureList;
  return TextBoxBodyHtml(doc, codec, pass);
}

bool SaveTextBoxContent(TCustomRVData& doc, TXMLWebComponent* component, TAttributeList* list, bool write,
                        TextBoxPasses& passes, TColor editorBgColor, bool keepStored) {
  if (!component) return false;
  bool result = false;
  TAttrUpdater updater(component, list, write);
  if (!keepStored) {
    // Design-view pass.
    passes.ExportPass = false;
    const QString html = TextBoxHtml(doc, false, passes);
    const QString oldHtml = component->GetHtmlCode();
    if (html != oldHtml) {
      if (list) list->append(TAttributeItem{QStringLiteral("html"), oldHtml, html});
      if (write) component->SetHtmlCode(html);
    }
    // Export pass.
    passes.DownloadList.clear();
    passes.PictureList.clear();
    passes.ExportPass = true;
    const QString exportHtml = TextBoxHtml(doc, true, passes);
    const QString oldExport = component->GetExportHtml();
    if (exportHtml != oldExport) {
      // Only a change in the export HTML sets the result here.
      result = true;
      if (list) list->append(TAttributeItem{QStringLiteral("exporthtml"), oldExport, exportHtml});
      if (write) component->SetExportHtml(exportHtml);
    }
    // The document is kept whenever its bytes changed, also where the HTML
    // does not show the change.
    QByteArray rvf;
    doc.SaveRVF(rvf);
    const QString rvfText = RvfToBase64Lines(rvf);
    const QString oldRvf = component->GetRvf();
    if (rvfText != oldRvf) {
      if (list) list->append(TAttributeItem{QStringLiteral("rvf"), oldRvf, rvfText});
      if (write) component->SetRvf(rvfText);
    }

    // The entries above were appended straight to the list, so Changes() counts only the file
    // attributes below. It grows only when a list was given.
    updater.ResetChanges();
    // Example: old dlcount 5 and two files now. dlsrc0/dllink0 and dlsrc1/dllink1 are set. Indexes
    // 2 to 4 are blanked, stopping early at one that has neither attribute (all are blanked when
    // there is no attribute node). Then dlcount becomes "2".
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
  // Written on every call, keepStored included, after the count was read, so it never sets the
  // result.
  updater.UpdateAttr(QStringLiteral("editorbgcolor"), QString::number(qint64(editorBgColor)));
  return result;
}

}  // namespace tavolin
