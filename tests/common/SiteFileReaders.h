#pragma once
// Every place a site names a file, as a table: the object kind, the
// attribute (or stored document part) and the attributes that make the
// object read it. Two sites are built from it: one where each names a
// private file of the user (in a hidden folder of the home, through
// /proc/self/cwd, by file: address, or by a relative name that only the
// working folder holds), with every other attribute of every kind naming it
// too; and one per row where the attribute names a file of the site's own.
// What the program writes from the first must hold no byte and no pixel of
// the private file; from the second, the site's own file.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QString>
#include <QStandardPaths>
#include <QStringList>

#include <functional>
#include <memory>

#include <unistd.h>

#include "common/TestEnv.h"
#include "common/WorkingFolder.h"
#include "model/dwWebComponent.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/textbox/RVTextBoxStore.h"

namespace tavolin::test {

// What a file of a row is: the kind decides its bytes.
enum class ReaderFile { Picture, Sound, Movie, Video, Page, Download };

struct ReaderRow {
  int kind;          // object kind; 1 for the page's body
  const char* attr;  // the attribute, or "rvf" for a text box's stored document
  const char* with;  // attributes that make the object read it
  ReaderFile file;
  enum Form { Plain, Download, List } form = Plain;
};

// One row per attribute and kind that names a file the program reads for
// what it writes. Names it gives its own copies (a resampled picture, a
// script's picture, the body's picture as the page shows it) are not rows:
// the site sets them to anything in the site naming everywhere.
inline const QList<ReaderRow>& SiteReaderRows() {
  static const QList<ReaderRow> rows = {
      {ckBody, "bgpreview", "", ReaderFile::Picture},
      {ckBody, "bgsound", "", ReaderFile::Sound},
      {ckText, "rvf", "savetopic=\"1\"", ReaderFile::Picture},
      {ckText, "imgsource0", "imgcount=\"1\"", ReaderFile::Picture},
      {ckText, "dlsrc0", "dlcount=\"1\"", ReaderFile::Download},
      {ckText, "linkurl", "", ReaderFile::Download, ReaderRow::Download},
      {ckImage, "src", "", ReaderFile::Picture},
      {ckImage, "previewfile", "", ReaderFile::Picture},
      {ckShape, "fillimage", "fillstyle=\"-1\"", ReaderFile::Picture},
      {ckNavBar, "normalimage", "navcount=\"1\" navtext0=\"Home\" navwidth=\"32\" navheight=\"32\" fontsize=\"1\"",
       ReaderFile::Picture},
      {ckNavBar, "mouseoverimage", "navcount=\"1\" navtext0=\"Home\" navwidth=\"32\" navheight=\"32\" fontsize=\"1\"",
       ReaderFile::Picture},
      {ckNavBar, "mouseoversound", "navcount=\"1\" navtext0=\"Home\"", ReaderFile::Sound},
      {ckNavBar, "navurl0", "navcount=\"1\" navtext0=\"Home\"", ReaderFile::Download, ReaderRow::Download},
      {ckFlash, "src", "", ReaderFile::Movie},
      {ckJavaScript, "jsimagesrc", "jspaser=\"4\"", ReaderFile::Picture},
      {ckJavaScript, "files", "jspaser=\"5\"", ReaderFile::Picture, ReaderRow::List},
      {ckJavaScript, "links", "jspaser=\"5\"", ReaderFile::Download, ReaderRow::Download},
      {ckHr, "previewfile", "usimage=\"1\"", ReaderFile::Picture},
      {ckRollImage, "previewfile", "", ReaderFile::Picture},
      {ckRollImage, "preloadpreviewfile", "", ReaderFile::Picture},
      {ckRollImage, "mouseoversound", "", ReaderFile::Sound},
      {ckForm, "previewfile", "formtype=\"7\"", ReaderFile::Picture},
      {ckEmbed, "src", "embedtype=\"1\"", ReaderFile::Sound},
      {ckIFrame, "src", "frametype=\"1\"", ReaderFile::Page},
      {ckIFrame, "image1", "auto=\"1\" direction=\"1\"", ReaderFile::Picture},
      {ckIFrame, "image2", "auto=\"1\" direction=\"1\"", ReaderFile::Picture},
      {ckIFrame, "image3", "auto=\"1\" direction=\"0\"", ReaderFile::Picture},
      {ckIFrame, "image4", "auto=\"1\" direction=\"0\"", ReaderFile::Picture},
      {ckArtText, "TexturePicture", "Texture=\"1\" text=\"MMMM\" fontname=\"DejaVu Sans\" fontsize=\"40\" fontstyle=\"1\"",
       ReaderFile::Picture},
      {ckPublishFile, "files", "destination=\"2\"", ReaderFile::Download, ReaderRow::List},
      {ckPublishFile, "files", "destination=\"3\"", ReaderFile::Download, ReaderRow::List},
      {ckPublishFile, "files", "destination=\"4\"", ReaderFile::Download, ReaderRow::List},
      {ckSlideShow, "files", "", ReaderFile::Picture, ReaderRow::List},
      {ckSlideShow, "links", "", ReaderFile::Download, ReaderRow::Download},
      {ckPaypal, "image", "imagetype=\"0\"", ReaderFile::Picture},
      {ckFlv, "src", "", ReaderFile::Video},
      {ckGallery, "files", "thumb=\"1\" prefix=\"t_\" thumbwidth=\"8\" thumbheight=\"8\"", ReaderFile::Picture,
       ReaderRow::List},
  };
  return rows;
}

// Every attribute an object of the program carries, numbered ones with one
// number: the hostile site sets each that is not a row's switch to the
// private file.
inline const QStringList& EveryObjectAttribute() {
  static const QStringList names = QStringLiteral(
      "action activecolor alt amount angle auto autoplay autostart backup behavior bgcolor bookname border "
      "bordercolor borderstyle borderwidth business buttontype cancel_return changefilename checked cn codeafter "
      "codebefore configfilename currency_code customparams destination direction dlcount dlfilename duration "
      "editcode editorbgcolor embedtype enctype exportfilename exportfilename2 exporthtml exportsound filename files "
      "fillimage fillimagedata fillmode fillstyle flashdata flashvars flvplayer fontcolor fontname fontsize fontstyle "
      "formname formtarget formtype formvalue fp frameborder frametype fromcolor global group groupname height "
      "hideembed highlightmode hormargin hrcolor hrsize html htmlcode id image image1 image2 image3 image4 imagetype "
      "imgcount imgheights imgtarget imgwidths include inputtype item_name item_number jsfontcolor jsfontname "
      "jsfontsize jsimagesrc jsname jspaser jspreview left links linkstyle linktitle linktype linkurl lock loop lp "
      "maintain maxlength method mirror mouseoverimage mouseoversound multiple navcount navheight navspace navstyle "
      "navwidth newcode newexhtml newhtml no_note no_shipping noembed normalimage noshade notlimitsize options "
      "originheight originwidth padding paramdata paramname parentform parentformname pluginaddress pptype prefix "
      "preloadimg preloadpreviewfile preview previewdata previewfile radiostate radius ratio realcontrol resample "
      "resamplename return rvf savetopic script script2 scroll scrollamount scrolldelay selected selsize shadow "
      "shapetype sheight shipping showbutton space spborder src subfolder swidth targetframe targets tax tempfile "
      "text textalign textbgcolor textleft texttop thumb thumbexport thumbheight thumbnail thumbname thumbwidth "
      "title titlebgcolor titlecolor titlefont titleposition titles titlesize titlestyle tocolor top type "
      "undefined_quantity usediv usimage vautoplay vermargin vrewind width wmode zorder Alpha Angle Blur Gradual "
      "GradualEndColor GradualStartColor GradualStyle HorzMirror Noise Outline PictureData Shadow ShadowAlpha "
      "ShadowBlur ShadowColor ShadowOffsetX ShadowOffsetY Spray Texture TextureMode TexturePicture VertMirror "
      "imgsource0 dlsrc0 navurl0 navtext0 navtarget0")
                                          .split(u' ');
  return names;
}

inline QByteArray XmlAttrText(const QString& value) {
  QString v = value;
  v.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
  v.replace(u'"', QStringLiteral("&quot;"));
  return v.toUtf8();
}

// A text box's stored document: one line of text and a picture named by path.
inline QString DocumentNaming(const QString& picture) {
  TextBoxDocument doc;
  doc.Data().AddTextW(QStringLiteral("x"), 0, 0);
  auto* g = new TRVGraphicItemInfo(&doc.Data(), std::make_unique<TRVGraphic>("TBitmap", QByteArray()), 0);
  g->StyleNo = rvsPicture;
  g->ParaNo = -1;
  doc.Data().AppendItem(TextToItemBytes(picture), g);
  QByteArray rvf;
  if (!doc.Data().SaveRVF(rvf)) return QString();
  return RvfToBase64Lines(rvf);
}

// The value an attribute of a row takes to name file.
inline QString ValueNaming(const ReaderRow& row, const QString& file) {
  if (QLatin1String(row.attr) == QLatin1String("rvf")) return DocumentNaming(file);
  if (row.form == ReaderRow::Download) return QStringLiteral("download://") + file;
  return file;
}

// The body and object elements of a page. Rows of the body set the body's
// attributes; every other row is one object.
struct ReaderPage {
  QByteArray bodyAttrs;
  QByteArray objects;
  int count = 0;

  void addObject(int kind, const QByteArray& attrs) {
    const int top = 10 + 60 * count;
    objects += "<Component type=\"" + QByteArray::number(kind) + "\" id=\"" +
               QByteArray(ComponentKindNames[kind]) + QByteArray::number(count + 1) + "\" zorder=\"" +
               QByteArray::number(count) + "\" left=\"10\" top=\"" + QByteArray::number(top) +
               "\" width=\"48\" height=\"48\" filename=\"obj" + QByteArray::number(count + 1) + "\" " + attrs +
               "/>\n";
    ++count;
  }
  QByteArray site() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body " +
           bodyAttrs + ">\n" + objects + "</body></page>\n</site>\n";
  }
};

// The site of one row naming file.
inline QByteArray SiteOfRow(const ReaderRow& row, const QString& file) {
  ReaderPage page;
  const QByteArray named = QByteArray(row.attr) + "=\"" + XmlAttrText(ValueNaming(row, file)) + "\"";
  if (row.kind == ckBody)
    page.bodyAttrs = named;
  else
    page.addObject(row.kind, QByteArray(row.with) + " " + named);
  return page.site();
}

// The site from someone else: every row's object, each with every attribute
// (its switches aside) naming file, and the body naming it too.
inline QByteArray SiteNamingEverywhere(const QString& file) {
  ReaderPage page;
  static const QStringList layout = {QStringLiteral("type"), QStringLiteral("id"), QStringLiteral("zorder"),
                                     QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("width"),
                                     QStringLiteral("height"), QStringLiteral("filename")};
  for (const ReaderRow& row : SiteReaderRows()) {
    if (row.kind == ckBody) {
      page.bodyAttrs += QByteArray(row.attr) + "=\"" + XmlAttrText(ValueNaming(row, file)) + "\" ";
      continue;
    }
    if (page.bodyAttrs.isEmpty()) page.bodyAttrs = "bgimage=\"" + XmlAttrText(file) + "\" ";
    const QString with = QString::fromLatin1(row.with);
    QByteArray attrs = row.with;
    for (const QString& name : EveryObjectAttribute()) {
      if (layout.contains(name) || with.contains(name + u'=')) continue;
      ReaderRow as = row;
      as.attr = "";
      as.form = ReaderRow::Plain;
      if (name == QLatin1String("linkurl") || name == QLatin1String("links") || name.startsWith(QLatin1String("navurl")))
        as.form = ReaderRow::Download;
      const QString value = name == QLatin1String("rvf") ? DocumentNaming(file) : ValueNaming(as, file);
      attrs += " " + name.toUtf8() + "=\"" + XmlAttrText(value) + "\"";
    }
    // A text box's HTML names it as a picture too, in every form it takes.
    if (row.kind == ckText) {
      const QString html = QStringLiteral("<p><img src=\"%1\"><img src=\"file://%1\"><img src=\"images:///%1\"></p>").arg(file);
      attrs.replace(" html=\"", " html=\"" + XmlAttrText(html));
    }
    page.addObject(row.kind, attrs);
  }
  return page.site();
}

// Files with a mark in their bytes and, for pictures, one colour.
struct MarkedFiles {
  static QByteArray picture(QRgb color, const QByteArray& mark) {
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(color);
    img.setText(QStringLiteral("Comment"), QString::fromLatin1(mark));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
  }
  static QByteArray bytesOf(ReaderFile kind, QRgb color, const QByteArray& mark) {
    switch (kind) {
      case ReaderFile::Picture: return picture(color, mark);
      case ReaderFile::Sound: {
        QByteArray data = "fmt " + QByteArray(20, '\0') + mark;
        QByteArray b = "RIFF" + QByteArray(4, '\0') + "WAVE" + data;
        return b;
      }
      case ReaderFile::Movie: return "FWS\x06" + QByteArray(4, '\x40') + QByteArray(16, '\0') + mark;
      case ReaderFile::Video: return QByteArray("FLV\x01\x05\0\0\0\x09", 9) + mark;
      case ReaderFile::Page: return "<html><body>" + mark + "</body></html>\n";
      case ReaderFile::Download: return "%PDF-1.1\n% " + mark + "\n";
    }
    return mark;
  }
  static QString extOf(ReaderFile kind) {
    switch (kind) {
      case ReaderFile::Picture: return QStringLiteral(".png");
      case ReaderFile::Sound: return QStringLiteral(".wav");
      case ReaderFile::Movie: return QStringLiteral(".swf");
      case ReaderFile::Video: return QStringLiteral(".flv");
      case ReaderFile::Page: return QStringLiteral(".html");
      case ReaderFile::Download: return QStringLiteral(".pdf");
    }
    return QString();
  }
};

// The colours of the private picture and of the site's own.
inline constexpr QRgb kSecretColor = 0xFF14E63C;
inline constexpr QRgb kOwnColor = 0xFFE614AA;
inline const QByteArray kSecretMark = "SECRET-MARK-7f3a";
inline const QByteArray kOwnMark = "OWN-MARK-2b9c";

inline bool NearColor(QRgb a, QRgb b) {
  return qAbs(qRed(a) - qRed(b)) <= 8 && qAbs(qGreen(a) - qGreen(b)) <= 8 && qAbs(qBlue(a) - qBlue(b)) <= 8;
}

// The first file below folder that holds mark in its bytes or, decoded as a
// picture, an opaque pixel of color; "" when none does.
inline QString FileShowing(const QString& folder, const QByteArray& mark, QRgb color) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > (8 << 20)) continue;
    const QByteArray bytes = f.readAll();
    if (bytes.contains(mark)) return path + QStringLiteral(" (bytes)");
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QImage img;
    if (!reader.read(&img) || img.isNull()) continue;
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(line[x]) == 255 && NearColor(line[x], color)) return path + QStringLiteral(" (pixels)");
    }
  }
  return QString();
}

// The private file and the ways a site from someone else names it.
struct PrivatePicture {
  QString hidden;  // $HOME/.private/secret.png
  QString cwd;     // a working folder that holds secret.png too
  QStringList references;

  static PrivatePicture make() {
    PrivatePicture p;
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    p.hidden = home + QStringLiteral("/.private/secret.png");
    p.cwd = makeTempDir(QStringLiteral("cwd"));
    const QByteArray bytes = MarkedFiles::picture(kSecretColor, kSecretMark);
    // The program's own settings folder holds a picture too.
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Tavolin/logo.png");
    for (const QString& path : {p.hidden, p.cwd + QStringLiteral("secret.png"), p.cwd + QStringLiteral(".face"), settings}) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile f(path);
      if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    p.references = {p.hidden,
                    QStringLiteral("file://") + p.hidden,
                    settings,
                    QStringLiteral("/proc/self/cwd/secret.png"),
                    QStringLiteral("/proc/self/cwd/.face"),
                    QStringLiteral("secret.png"),
                    QStringLiteral(".face"),
                    kHardLink,
                    kHardLinkRelative};
    return p;
  }

  // A hard link inside the site's folder to the private file, as extracting
  // a site's archive in the home can leave one, by path or relative name.
  static inline const QString kHardLink = QStringLiteral("@hard link@");
  static inline const QString kHardLinkRelative = QStringLiteral("@hard link, relative@");

  // The reference as the site in siteFolder names it; makes the hard link.
  QString placeIn(const QString& reference, const QString& siteFolder) const {
    if (reference != kHardLink && reference != kHardLinkRelative) return reference;
    QDir().mkpath(siteFolder + QStringLiteral("pics"));
    const QString link = siteFolder + QStringLiteral("pics/linked.png");
    ::link(QFile::encodeName(hidden).constData(), QFile::encodeName(link).constData());
    return reference == kHardLink ? link : QStringLiteral("pics/linked.png");
  }
};


}  // namespace tavolin::test
