#include "richtext/textbox/RVTextBoxStore.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <memory>

#include "model/SiteReferences.h"
#include "model/TextBoxServices.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/PictureFile.h"
#include "richtext/controls/RVCtrlStream.h"
#include "richtext/document/CRVData.h"
#include "richtext/io/CRVDataHTML.h"
#include "richtext/io/RVFuncs.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/io/RVHtmlImporter.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/layout/RVReport.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/document/RVUni.h"
#include "platform/metafile/MetafileBudget.h"

namespace tavolin {

namespace {


// The file name part of a stored path: after the last "\", "/" or ":".
QString fileNamePart(const QString& path) {
  qsizetype at = -1;
  for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')}) at = std::max(at, path.lastIndexOf(c));
  return path.mid(at + 1);
}

// A stored picture path as a local path ("\" as "/").
QString localPath(const QString& stored) {
  QString p = stored;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p;
}

// The file a picture name of a text box is read from: one the site may make
// the program read, a relative name against the site's folder (never the
// working folder); "" for any other, which then counts as missing.
QString readablePicture(const QString& stored) { return CurrentSiteFileJudge().Readable(localPath(stored)); }

// The local file a picture address of a text box's HTML names: what the
// design-view pass ("file:///") or the export pass ("images:///") made of a
// picture's path, or a path as it stands. Empty for other addresses. A
// "file:" address names an absolute path, whether written with the design
// pass's extra slash or as other programs write it.
QString pictureFileOf(const QString& src) {
  const QLatin1String file("file:///"), images("images:///");
  if (src.startsWith(file, Qt::CaseInsensitive)) {
    const QString rest = src.mid(file.size());
    return rest.startsWith(QLatin1Char('/')) ? rest : QLatin1Char('/') + rest;
  }
  if (src.startsWith(images, Qt::CaseInsensitive)) return src.mid(images.size());
  if (src.startsWith(QLatin1Char('/'))) return src;
  return QString();
}

// Pictures of imported text-box HTML come from the files they name.
class LocalPictureFiles : public THtmlPictureSource {
 public:
  std::unique_ptr<TRVGraphic> LoadPicture(const QString& src) override {
    const QString file = pictureFileOf(src);
    if (file.isEmpty()) return nullptr;
    const QString readable = readablePicture(file);
    return readable.isEmpty() ? nullptr : ReadPictureFile(readable);
  }
};

// Picture items named by their HTML address get their file's path.
void namePicturesByFile(TCustomRVData& data) {
  for (int i = 0; i < data.ItemCount(); ++i) {
    const int style = data.GetItemStyle(i);
    if (style == rvsPicture || style == rvsHotPicture) {
      const QString file = pictureFileOf(QString::fromUtf8(data.GetItemTextRaw(i)));
      if (!file.isEmpty()) data.SetItemTextRaw(i, TextToItemBytes(file));
    } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->GetCell(r, c)) namePicturesByFile(*cell);
    }
  }
}

}  // namespace

quint32 TextBoxRVFOptions() {
  // Controls keep their content: a control stored only by name comes back
  // empty, and one that cannot be made here must not end the reading.
  return rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveDocProperties |
         rvfoLoadDocProperties | rvfoSaveControlsBody | rvfoIgnoreUnknownCtrls;
}

QStringList ControlsBeyondReadingLimits(const TCustomRVData& doc) {
  QStringList names;
  for (int i = 0; i < doc.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = doc.GetItem(i);
    if (const auto* control = dynamic_cast<const TRVControlItemInfo*>(item)) {
      const QWidget* w = control->Control();
      if (w && !ControlFitsReadingLimits(w))
        names << (w->objectName().isEmpty() ? QString::fromLatin1(RVControlClassName(w)) : w->objectName());
    } else if (const auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (const TRVTableCellData* cell = table->GetCell(r, c)) names << ControlsBeyondReadingLimits(*cell);
      // The edited cell's items stand in its editor meanwhile.
      if (TRVTableInplaceEdit* editor = table->CellEditor()) names << ControlsBeyondReadingLimits(*editor->RVData());
    }
  }
  return names;
}

TextBoxLinkCodec SiteTextBoxLinkCodec() {
  TextBoxLinkCodec codec;
  codec.encode = [](const QString& url, const QString& target, const QString& style, const QString& title) {
    return EncodeLinkProps(url, target, style, title);
  };
  codec.decode = [](const QString& tag, QString& url, QString& target, QString& title, QString& style) {
    DecodeLinkProps(tag, url, target, title, style);
  };
  codec.decodeOld = [](const QString& tag, QString& url, QString& target, QString& style) {
    DecodeOldLinkProps(tag, url, target, style);
  };
  return codec;
}

QByteArray TextToItemBytes(const QString& text) { return FileNameToItemText(0, text); }

QString ItemBytesToText(const QByteArray& bytes) { return ItemTextToFileName(0, bytes); }

QString RvfToBase64Lines(const QByteArray& rvf) { return QString::fromLatin1(RvfToBase64LineBytes(rvf)); }

QByteArray RvfToBase64LineBytes(const QByteArray& rvf) {
  // 57 bytes make one whole line of 76 characters.
  constexpr qsizetype kLineBytes = 57;
  QByteArray out;
  out.reserve((rvf.size() + kLineBytes - 1) / kLineBytes * 78);
  for (qsizetype i = 0; i < rvf.size(); i += kLineBytes) {
    out += QByteArray::fromRawData(rvf.constData() + i, std::min(kLineBytes, rvf.size() - i)).toBase64();
    out += "\r\n";
  }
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

QString SiteImageFolderOf(const QString& siteFileName) {
  if (siteFileName.isEmpty()) return QString();
  QString folder = QFileInfo(siteFileName).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + (IsPlainPathComponent(SubDir) ? SubDir : QStringLiteral("images")) + QLatin1Char('/');
}

bool LocatePictureFile(QString& path, const QString& folder) {
  if (path.isEmpty() || !readablePicture(path).isEmpty()) return false;
  if (folder.isEmpty()) return false;
  const QString name = fileNamePart(path);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  const QString candidate = folder + name;
  if (readablePicture(candidate).isEmpty()) return false;
  path = candidate;
  return true;
}

std::unique_ptr<TRVGraphic> ReadPictureFile(const QString& path, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return std::unique_ptr<TRVGraphic>();
  };
  // Only regular files: no devices, pipes or folders behind a picture name.
  if (path.isEmpty() || !IsRegularFile(path)) return fail(QStringLiteral("The file does not exist."));
  if (QFileInfo(path).size() > kTextBoxPictureFileCap) return fail(QStringLiteral("The file is too large."));
  // Read from the file judged, as every file a site names.
  QByteArray bytes;
  QString why;
  if (!CurrentSiteFileJudge().ReadFile(path, &bytes, &why))
    return fail(why.isEmpty() ? QStringLiteral("The file does not exist.") : why);
  TRVPictureFile file = ReadRVPictureData(std::move(bytes), kTextBoxPictureFileCap, kMaxDecodedPicturePixels, false);
  switch (file.status) {
    case TRVPictureFile::Read:
      return std::make_unique<TRVGraphic>(std::move(file.graphic));
    case TRVPictureFile::CannotOpen:
      return fail(file.error);
    case TRVPictureFile::TooManyBytes:
      return fail(QStringLiteral("The file is too large."));
    case TRVPictureFile::TooManyPixels:
      return fail(PictureTooLargeText(file.size.width(), file.size.height()));
    case TRVPictureFile::NotAPicture:
    case TRVPictureFile::CannotDecode:
      break;
  }
  return fail(QStringLiteral("It is not a picture."));
}

std::unique_ptr<TRVGraphic> TextBoxPictureNeeded(const QByteArray& name, TRVStyle* style, const QString& folder) {
  QString path = ItemBytesToText(name);
  LocatePictureFile(path, folder);
  const QString readable = readablePicture(path);
  if (auto g = readable.isEmpty() ? nullptr : ReadPictureFile(readable)) return g;
  // The placeholder; the name stays, so the picture comes back with its file.
  return std::make_unique<TRVGraphic>("TPNGObject", InvalidPictureBytes(style, 32, "PNG"));
}

QString TextBoxBodyHtml(TCustomRVData& doc, const TextBoxLinkCodec& codec, const TextBoxHtmlPass& pass) {
  TRVHTMLSaveParams params;
  params.Options = pass.exportPass ? rvhtmlTextBoxExport : rvhtmlTextBoxDesign;
  // Pictures are never written by the engine: the page refers to their files.
  params.Events.SaveImage = [&pass](const TCustomRVData& constData, int itemNo, const QString&, TColor,
                                    QByteArray& location, bool& doDefault) {
    auto& data = const_cast<TCustomRVData&>(constData);
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    TRVListLevel* level = nullptr;
    QString path;
    if (item->StyleNo == rvsListMarker) {
      const auto* marker = static_cast<const TRVMarkerItemInfo*>(item);
      level = const_cast<TRVListLevel*>(marker->GetLevelInfo(data.GetRVStyle()));
      if (!level || !level->HasPictureMarker()) return;
      path = ItemBytesToText(level->FormatString);
    } else if (item->StyleNo == rvsPicture || item->StyleNo == rvsHotPicture) {
      path = ItemBytesToText(data.GetItemTextRaw(itemNo));
    } else {
      return;
    }
    doDefault = false;
    // A picture found beside the moved site is recorded under its new path.
    if (LocatePictureFile(path, pass.pictureFolder)) {
      if (level) level->FormatString = TextToItemBytes(path);
      else data.SetItemTextRaw(itemNo, TextToItemBytes(path));
    }
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (pass.exportPass) {
      location = (QStringLiteral("images:///") + (level ? slashed : path)).toUtf8();
      if (pass.pictures) pass.pictures->append(path);
    } else {
      location = (QStringLiteral("file:///") + slashed).toUtf8();
    }
  };
  // Every value of the anchor is escaped: links come from users and pages.
  params.Events.WriteHyperlink = [&codec, &pass](const TCustomRVData& constData, int itemNo, int, QByteArray& target,
                                                 QByteArray& extras) {
    auto& data = const_cast<TCustomRVData&>(constData);
    QByteArray tag = data.GetItemTag(itemNo).Str;
    // Text in a link style that links nowhere is written as plain text.
    if (tag.isEmpty() || !codec.decode) return;
    QString url, frame, title, linkStyle;
    codec.decode(ItemBytesToText(tag), url, frame, title, linkStyle);
    // A tag that holds no comma-text address is of the older form; it is
    // rewritten once, so the next pass reads the new form.
    if (pass.convertOldLinks && url.isEmpty() && codec.decodeOld && codec.encode) {
      codec.decodeOld(ItemBytesToText(tag), url, frame, linkStyle);
      TRVTag t = data.GetItemTag(itemNo);
      t.Str = TextToItemBytes(codec.encode(url, frame, linkStyle, QString()));
      data.SetItemTag(itemNo, t);
      codec.decode(ItemBytesToText(t.Str), url, frame, title, linkStyle);
    }
    if (pass.exportPass && pass.downloads && url.startsWith(QLatin1String("download://")))
      pass.downloads->append(url.mid(11));
    target = url.toUtf8();
    if (!extras.isEmpty()) extras += ' ';
    extras += "title=\"" + EscapeHTMLAttr(title) + "\"";
    if (!frame.isEmpty()) extras += " target=\"" + EscapeHTMLAttr(frame) + "\"";
    if (!linkStyle.isEmpty()) extras += " class=\"" + EscapeHTMLAttr(linkStyle) + "\"";
  };
  QByteArray out;
  SaveHTMLBodyToStream(doc, out, params);
  // The text of a string list: lines ended by CR LF (a last one too). Made
  // in one pass over the bytes: the text may be tens of megabytes.
  QByteArray lines;
  lines.reserve(out.size() + out.size() / 16 + 2);
  const char* p = out.constData();
  const qsizetype n = out.size();
  qsizetype from = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] != '\r' && p[i] != '\n') continue;
    lines.append(p + from, i - from);
    lines += "\r\n";
    if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
    from = i + 1;
  }
  lines.append(p + from, n - from);
  if (n > 0 && p[n - 1] != '\r' && p[n - 1] != '\n') lines += "\r\n";
  out = QByteArray();
  return QString::fromUtf8(lines);
}

QString TextBoxUnicodeFontName() {
  const QString fallback = QStringLiteral("Arial");
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return fallback;
  // QFont's family is what was asked for ("Sans Serif" on most desktops);
  // QFontInfo's is the face fontconfig matched and draws with.
  const QString family = QFontInfo(QGuiApplication::font()).family();
  // The database also lists the generic names ("Sans Serif", "Serif"); a
  // face drawn under its own name is a real one.
  if (family.isEmpty() || !QFontDatabase::families().contains(family, Qt::CaseInsensitive) ||
      QFontInfo(QFont(family)).family().compare(family, Qt::CaseInsensitive) != 0)
    return fallback;
  return family;
}

void SetupTextBoxStyle(TRVStyle& style, quint32 defaultTextColor, const QString& unicodeFont) {
  TFontInfos& t = style.TextStyles();
  t.Clear();
  TFontInfo* s = t.Add();
  s->StyleName = "Normal text";
  s->FontName = QStringLiteral("Arial");
  s->Color = static_cast<TColor>(defaultTextColor);
  s->Standard = true;
  s = t.Add();
  s->StyleName = "Jump 1";
  s->FontName = QStringLiteral("Arial");
  s->Style = fsUnderline;
  s->Color = clBlue;
  s->Jump = true;
  s->Standard = true;
  s = t.Add();
  s->StyleName = "Unicode";
  s->FontName = unicodeFont.isEmpty() ? TextBoxUnicodeFontName() : unicodeFont;
  s->Unicode = true;
  s->Standard = true;
  TParaInfos& p = style.ParaStyles();
  p.Clear();
  const struct {
    const char* name;
    TRVAlignment align;
  } paras[] = {{"Left Align", rvaLeft}, {"Centered", rvaCenter}, {"Right Align", rvaRight}, {"Protect Table", rvaLeft}};
  for (const auto& def : paras) {
    TParaInfo* para = p.Add();
    para->StyleName = def.name;
    para->Alignment = def.align;
    para->Standard = true;
  }
  p.Items(3)->Options = rvpaoReadOnly | rvpaoStyleProtect | rvpaoDoNotWantReturns;
  style.ListStyles().Clear();
  style.SpacesInTab = 4;
  style.DefUnicodeStyle = 2;
}

TextBoxLoadResult LoadTextBoxRvf(TCustomRVData& doc, const QString& storedRvf, QString* reason) {
  doc.Clear();
  if (reason) reason->clear();
  QByteArray base64 = storedRvf.toLatin1();
  base64.replace("\r", "").replace("\n", "").replace(" ", "").replace("\t", "");
  if (base64.isEmpty()) return TextBoxLoadResult::Empty;
  const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) {
    if (reason) *reason = QStringLiteral("the stored document is not base64 text");
    return TextBoxLoadResult::Failed;
  }
  bool ok = false;
  try {
    ok = doc.LoadRVF(*decoded);
  } catch (const std::exception& e) {
    doc.LastRVFError = e.what();
  }
  if (ok) return TextBoxLoadResult::Loaded;
  if (reason)
    *reason = doc.LastRVFError.isEmpty() ? QStringLiteral("the document could not be read")
                                         : QString::fromUtf8(doc.LastRVFError);
  return doc.ItemCount() > 0 ? TextBoxLoadResult::Partial : TextBoxLoadResult::Failed;
}

TextBoxLoadResult LoadTextBoxForEditing(TCustomRVData& doc, const QString& storedRvf, QString* reason) {
  const TextBoxLoadResult result = LoadTextBoxRvf(doc, storedRvf, reason);
  doc.RemoveUnusedStyles(true, true, true);
  if (TRVStyle* style = doc.GetRVStyle(); style && style->TextStyles().Count() > 0)
    style->TextStyles().Items(0)->FontName = QStringLiteral("Arial");
  return result;
}

bool ImportTextBoxHtml(TCustomRVData& doc, const QString& html, const TextBoxLinkCodec& codec,
                       quint32 defaultTextColor, bool readPictures, QString* leftOut, quint32 ground,
                       const std::function<QString(int look)>& linkStyle) {
  if (leftOut) leftOut->clear();
  TRVStyle* style = doc.GetRVStyle();
  if (!style) return false;
  try {
    // Unicode text keeps every character of the page.
    if (style->TextStyles().Count() == 0) style->TextStyles().Add();
    style->TextStyles().Items(0)->Unicode = true;
    LocalPictureFiles files;
    TRvHtmlImporter importer;
    importer.Encoding = rvhtmleUTF8;
    importer.DefaultFontName = QStringLiteral("Arial");
    importer.DefaultCFontName = QStringLiteral("Arial");
    importer.DefaultFontSize = 10;
    importer.DefaultColor = static_cast<TColor>(defaultTextColor);
    // A box whose own text colour does not show on white stands on a dark
    // page: the page's colours are judged against dark, not white.
    if (ground != static_cast<quint32>(clNone))
      importer.Ground = static_cast<TColor>(ground);
    else
      importer.Ground = TRvHtmlImporter::Readable(importer.DefaultColor, clWhite) ? clWhite : clBlack;
    importer.Options = rvhtmloBasePathLinks | (readPictures ? rvhtmloImgSrcToImageName : 0u);
    if (readPictures) importer.Pictures = &files;
    if (linkStyle) importer.LinkLookAttribute = kLinkLookAttribute;
    importer.OnReadHyperlink = [&codec, &importer, &linkStyle](const QString& target, int&, TRVTag& tag) {
      bool numbered = false;
      const int look = importer.LinkLook.toInt(&numbered);
      const QString style = numbered && look >= 0 && linkStyle ? linkStyle(look) : QString();
      tag.Str = TextToItemBytes(codec.encode ? codec.encode(target, QString(), style, QString()) : target);
    };
    importer.LoadHtml(doc, html.toUtf8());
    if (readPictures) namePicturesByFile(doc);
    if (leftOut && (importer.RowsLeftOut > 0 || importer.CellsLeftOut > 0))
      *leftOut = (importer.RowsLeftOut > 0 ? QStringLiteral("%1 rows").arg(importer.RowsLeftOut) : QString()) +
                 (importer.RowsLeftOut > 0 && importer.CellsLeftOut > 0 ? QStringLiteral(" and ") : QString()) +
                 (importer.CellsLeftOut > 0 ? QStringLiteral("%1 cells").arg(importer.CellsLeftOut) : QString()) +
                 QStringLiteral(" of tables past the %1 cells one text box holds").arg(TRvHtmlImporter::MaxImportCells);
    return true;
  } catch (const std::exception&) {
    doc.Clear();
    return false;
  }
}

bool WriteTextBoxContent(TCustomRVData& doc, const TextBoxLinkCodec& codec, const TextBoxHtmlPass& passIn,
                         TextBoxStoredContent& out, const TextBoxContentSink* sink) {
  out = TextBoxStoredContent();
  try {
    TextBoxHtmlPass pass = passIn;
    pass.exportPass = false;
    pass.downloads = nullptr;
    pass.pictures = nullptr;
    out.html = TextBoxBodyHtml(doc, codec, pass);
    if (sink && sink->html) sink->html(out.html);
    pass.exportPass = true;
    pass.convertOldLinks = false;
    pass.downloads = &out.downloads;
    pass.pictures = &out.pictures;
    out.exportHtml = TextBoxBodyHtml(doc, codec, pass);
    if (sink && sink->exportHtml) sink->exportHtml(out.exportHtml);
    QByteArray rvf;
    if (!doc.SaveRVF(rvf)) return false;
    if (sink && sink->rvfLines) {
      QByteArray lines = RvfToBase64LineBytes(rvf);
      rvf = QByteArray();
      return sink->rvfLines(lines);
    }
    out.rvf = RvfToBase64Lines(rvf);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TextBoxDocument::TextBoxDocument()
    : style_(std::make_unique<TRVStyle>()), helper_(std::make_unique<TRVReportHelper>()) {
  helper_->PreviewCorrection = true;
  helper_->SetTransparentBackground(true);
  setupData();
  Clear();
}

TextBoxDocument::~TextBoxDocument() = default;

TCustomRVData& TextBoxDocument::Data() { return helper_->RichText(); }

QString TextBoxDocument::ItemText(int itemNo) {
  const TCustomRVData& doc = Data();
  if (itemNo < 0 || itemNo >= doc.ItemCount()) return {};
  const TCustomRVItemInfo* item = doc.GetItem(itemNo);
  if (item->IsUnicode()) return RawToWideString(doc.GetItemTextRaw(itemNo));
  return RawToWideString(AnsiToUnicode(item->StyleNo >= 0 ? doc.GetStyleCodePage(doc.GetActualStyle(item))
                                                          : doc.GetDefaultCodePage(),
                                       doc.GetItemTextRaw(itemNo)));
}

void TextBoxDocument::setupData() {
  TReportRVData& doc = helper_->RichText();
  doc.SetRVStyle(style_.get());
  doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
  doc.SetRVFOptions(TextBoxRVFOptions());
  doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
  // Pictures are stored by name: read from regular files of a sane size
  // (looked for beside the site when moved), else the placeholder picture.
  doc.OnRVFPictureNeeded = [this](const QByteArray& name, const TRVTag&) {
    return TextBoxPictureNeeded(name, style_.get(), pictureFolder_);
  };
}

void TextBoxDocument::SetDefaultTextColor(quint32 color) {
  defaultTextColor_ = color;
  if (style_->TextStyles().Count() > 0) style_->TextStyles().Items(0)->Color = static_cast<TColor>(color);
}

void TextBoxDocument::Clear() {
  helper_->RichText().Clear();
  SetupTextBoxStyle(*style_, defaultTextColor_);
}

TextBoxLoadResult TextBoxDocument::Load(const QString& storedRvf, QString* reason) {
  Clear();
  return LoadTextBoxRvf(Data(), storedRvf, reason);
}

TextBoxLoadResult TextBoxDocument::LoadForEditing(const QString& storedRvf, QString* reason) {
  Clear();
  return LoadTextBoxForEditing(Data(), storedRvf, reason);
}

bool TextBoxDocument::ImportHtml(const QString& html, const TextBoxLinkCodec& codec, QString* leftOut,
                                 quint32 ground, const std::function<QString(int look)>& linkStyle) {
  Clear();
  if (ImportTextBoxHtml(Data(), html, codec, defaultTextColor_, false, leftOut, ground, linkStyle)) return true;
  Clear();
  return false;
}

void TextBoxDocument::SetPlainText(const QString& text, const QString& fontName, int fontSize) {
  Clear();
  TFontInfos& t = style_->TextStyles();
  // The typing style of a new text box: style 0 in the user's font and size.
  TFontInfo* s = t.Add();
  s->Assign(*t.Items(0));
  s->StyleName = "Normal text";
  s->FontName = fontName.isEmpty() ? QStringLiteral("Arial") : fontName;
  s->Size = fontSize > 0 && fontSize <= 1638 ? fontSize : 10;
  s->Unicode = true;
  s->Standard = false;
  const int styleNo = t.Count() - 1;
  QString normalized = text;
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = normalized.split(QLatin1Char('\n'));
  TCustomRVData& doc = Data();
  for (const QString& line : lines) doc.AddTextW(line, styleNo, 0);
}

void TextBoxDocument::UseArialForBaseStyles() {
  TFontInfos& t = style_->TextStyles();
  for (int i = 0; i < std::min(2, t.Count()); ++i) t.Items(i)->FontName = QStringLiteral("Arial");
}

bool TextBoxDocument::Save(const TextBoxLinkCodec& codec, bool convertOldLinks, TextBoxStoredContent& out,
                           const TextBoxContentSink* sink) {
  TCustomRVData& doc = Data();
  try {
    doc.RemoveUnusedStyles(true, true, true);
  } catch (const std::exception&) {
    out = TextBoxStoredContent();
    return false;
  }
  TextBoxHtmlPass pass;
  pass.convertOldLinks = convertOldLinks;
  pass.pictureFolder = pictureFolder_;
  return WriteTextBoxContent(doc, codec, pass, out, sink);
}

int TextBoxDocument::DocumentHeight(int width) {
  helper_->Init(std::max(1, width));
  return helper_->RichText().DocumentHeight;
}

bool TextBoxDocument::DrawPicture(int width, int height, QRgb fill, QRgb key, const QString& path) {
  if (width <= 0 || height <= 0) return false;
  // The picture is never larger than a sane bitmap, whatever the file says.
  const int w = std::min(width, kTextBoxMaxSide);
  int h = std::min(height, kTextBoxMaxSide);
  if (qint64(w) * h > kTextBoxMaxArea) h = int(std::max<qint64>(1, kTextBoxMaxArea / w));
  // One page as high as the box: nothing below it is laid out on pages.
  helper_->Init(w);
  helper_->FormatNextPage(h);
  QImage image(w, h, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(QColor::fromRgb(fill));
  {
    // The document's metafiles share one budget, whatever their number.
    MetafileBudgetGroup pictures;
    const MetafileBudgetScope scope(&pictures);
    QPainter painter(&image);
    helper_->DrawPage(1, painter, true, h);
  }
  return SaveGifKeyed(image, key, path);
}

}  // namespace tavolin
