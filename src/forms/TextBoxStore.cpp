#include "forms/TextBoxStore.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "forms/AttrUpdate.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/XmlDom.h"
#include "richtext/CRVData.h"
#include "richtext/CRVDataHTML.h"
#include "richtext/RVFuncs.h"
#include "richtext/RVGraphic.h"
#include "richtext/RVItem.h"
#include "richtext/RVMarker.h"
#include "richtext/RVStyle.h"
#include "richtext/RVUni.h"

namespace tavolin {

namespace {

// Pictures larger than this many pixels are not decoded.
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

QString fileNamePart(const QString& path) {
  const qsizetype cut = std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')),
                                  path.lastIndexOf(QLatin1Char(':'))});
  return path.mid(cut + 1);
}

// Text of a save's string list: lines ended by CR LF.
QString crlfLines(const QByteArray& bytes) {
  const QStringList lines = QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
  QString text;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i == lines.size() - 1 && lines[i].isEmpty()) break;
    text += lines[i] + QStringLiteral("\r\n");
  }
  return text;
}

}  // namespace

QByteArray TextToItemBytes(const QString& text) { return FileNameToItemText(0, text); }

QString ItemBytesToText(const QByteArray& bytes) { return ItemTextToFileName(0, bytes); }

QString RvfToBase64Lines(const QByteArray& rvf) {
  const QByteArray b64 = rvf.toBase64();
  QString out;
  out.reserve(b64.size() + b64.size() / 38 + 2);
  for (qsizetype i = 0; i < b64.size(); i += 76) out += QString::fromLatin1(b64.mid(i, 76)) + QStringLiteral("\r\n");
  return out;
}

bool Base64LinesToRvf(const QString& text, QByteArray& rvf) {
  QByteArray b64 = text.toLatin1();
  b64.replace("\r", "").replace("\n", "").replace(" ", "").replace("\t", "");
  const auto decoded = QByteArray::fromBase64Encoding(b64);
  if (!decoded) {
    rvf.clear();
    return false;
  }
  rvf = *decoded;
  return true;
}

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

QString SiteImageFolderOf(const QString& siteFileName) {
  if (siteFileName.isEmpty()) return QString();
  QString folder = QFileInfo(siteFileName).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + (SubDir.isEmpty() ? QStringLiteral("images") : SubDir) + QLatin1Char('/');
}

bool LocatePictureFile(QString& path, const QString& siteImageFolder) {
  if (IsExistingFile(path)) return false;
  if (siteImageFolder.isEmpty()) return false;
  const QString name = fileNamePart(path);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  const QString candidate = siteImageFolder + name;
  if (!IsExistingFile(candidate)) return false;
  path = candidate;
  return true;
}

std::unique_ptr<TRVGraphic> ReadPictureFile(const QString& path, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return std::unique_ptr<TRVGraphic>();
  };
  const QFileInfo info(path);
  // Only regular files: no devices, pipes or folders behind a picture name.
  if (path.isEmpty() || !info.exists() || !info.isFile()) return fail(QStringLiteral("The file does not exist."));
  if (info.size() > kTextBoxMaxPictureBytes) return fail(QStringLiteral("The file is too large."));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  const QByteArray data = file.read(kTextBoxMaxPictureBytes + 1);
  if (data.size() > kTextBoxMaxPictureBytes) return fail(QStringLiteral("The file is too large."));
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format().toLower();
  const QSize size = reader.size();
  if (format.isEmpty() || !size.isValid() || size.isEmpty()) return fail(QStringLiteral("It is not a picture."));
  if (qint64(size.width()) * size.height() > kMaxPicturePixels) return fail(QStringLiteral("The picture is too large."));
  if (format == "png") return std::make_unique<TRVGraphic>("TPNGObject", data);
  if (format == "gif") return std::make_unique<TRVGraphic>("TGIFImage", data);
  if (format == "jpeg" || format == "jpg") return std::make_unique<TRVGraphic>("TJPEGImage", data);
  if (format == "bmp") return std::make_unique<TRVGraphic>("TBitmap", data);
  const QImage image = reader.read();
  if (image.isNull()) return fail(QStringLiteral("It is not a picture."));
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) return fail(QStringLiteral("It is not a picture."));
  return std::make_unique<TRVGraphic>("TPNGObject", png);
}

std::unique_ptr<TRVGraphic> TextBoxPictureNeeded(const QByteArray& name, TRVStyle* style,
                                                 const QString& siteImageFolder) {
  QString path = ItemBytesToText(name);
  LocatePictureFile(path, siteImageFolder);
  if (auto g = ReadPictureFile(path)) return g;
  // The placeholder; the name stays, so the picture comes back with its file.
  QImage placeholder = style ? style->InvalidPicture() : QImage();
  if (placeholder.isNull()) {
    placeholder = QImage(32, 32, QImage::Format_RGB32);
    placeholder.fill(Qt::white);
  }
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  placeholder.save(&out, "PNG");
  return std::make_unique<TRVGraphic>("TPNGObject", png);
}

QString TextBoxHtml(TCustomRVData& doc, bool exportPass, TextBoxPasses& passes) {
  TRVHTMLSaveParams params;
  params.Options = exportPass ? rvhtmlTextBoxExport : rvhtmlTextBoxDesign;
  params.Events.SaveImage = [&](const TCustomRVData& constData, int itemNo, const QString&, TColor,
                                QByteArray& location, bool& doDefault) {
    auto& data = const_cast<TCustomRVData&>(constData);
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    const int style = item->StyleNo;
    if (style != rvsListMarker && style != rvsPicture && style != rvsHotPicture) return;
    doDefault = false;
    QString path;
    TRVListLevel* level = nullptr;
    if (style == rvsListMarker) {
      const auto* marker = static_cast<const TRVMarkerItemInfo*>(item);
      level = const_cast<TRVListLevel*>(marker->GetLevelInfo(data.GetRVStyle()));
      if (level) path = ItemBytesToText(level->FormatString);
    } else {
      path = ItemBytesToText(data.GetItemTextRaw(itemNo));
    }
    // A picture found beside the moved site is recorded under its new path.
    if (LocatePictureFile(path, passes.SiteImageFolder)) {
      if (level) level->FormatString = TextToItemBytes(path);
      else data.SetItemTextRaw(itemNo, TextToItemBytes(path));
    }
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (exportPass) {
      location = (QStringLiteral("images:///") + (style == rvsListMarker ? slashed : path)).toUtf8();
      passes.PictureList.append(path);
    } else {
      location = (QStringLiteral("file:///") + slashed).toUtf8();
    }
  };
  params.Events.WriteHyperlink = [&](const TCustomRVData& constData, int itemNo, int, QByteArray& target,
                                     QByteArray& extras) {
    auto& data = const_cast<TCustomRVData&>(constData);
    QByteArray tag = data.GetItemTag(itemNo).Str;
    if (tag.isEmpty()) return;
    if (passes.ConvertingOldLinks && tag.contains("[link]")) {
      QString url, frame, style;
      DecodeOldLinkProps(ItemBytesToText(tag), url, frame, style);
      tag = TextToItemBytes(EncodeLinkProps(url, frame, style, QString()));
      TRVTag t = data.GetItemTag(itemNo);
      t.Str = tag;
      data.SetItemTag(itemNo, t);
    }
    QString url, frame, title, linkStyle;
    DecodeLinkProps(ItemBytesToText(tag), url, frame, title, linkStyle);
    if (exportPass && url.startsWith(QLatin1String("download://"))) passes.DownloadList.append(url.mid(11));
    target = url.toUtf8();
    if (!extras.isEmpty()) extras += ' ';
    extras += "title=\"" + EscapeHTMLAttr(title) + "\"";
    if (!frame.isEmpty()) extras += " target=\"" + EscapeHTMLAttr(frame) + "\"";
    if (!linkStyle.isEmpty()) extras += " class=\"" + EscapeHTMLAttr(linkStyle) + "\"";
  };
  QByteArray out;
  SaveHTMLBodyToStream(doc, out, params);
  return crlfLines(out);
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

    updater.ResetChanges();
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
  updater.UpdateAttr(QStringLiteral("editorbgcolor"), QString::number(qint64(editorBgColor)));
  return result;
}

}  // namespace tavolin
