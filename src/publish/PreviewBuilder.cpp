#include "publish/PreviewBuilder.h"

#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "publish/PublishUtil.h"
#include "platform/PictureFile.h"
#include "publish/cwArtText.h"
#include "publish/cwNavBar.h"
#include "publish/cwWebShape.h"
#include "publish/gwFlash.h"
#include "publish/gwGraphic.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "model/dwWebPage.h"

namespace tavolin {

namespace {

// "." + the extension of a stored file name (either separator); empty when none.
QString DotExt(const QString& stored) {
  const QString name = ExtractLastSegment(stored);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot);
}

QString Attr(const TXMLWebComponent* c, const char* name) {
  return c->GetAttr(QLatin1String(name));
}

void RenderShape(TXMLWebComponent* c, const QString& folder, int kind) {
  if (IsDrawingCurrent(c, Attr(c, "previewfile"))) return;
  const QString name = GenerateName(folder, QStringLiteral("shape"), PictureExt);
  TWebShape shape;
  shape.LoadFromComponent(c);
  // Rounded rectangles and ellipses drawn before "shapetype" was stored.
  if (Attr(c, "shapetype").isEmpty()) {
    if (kind == ckRoundRect) shape.ShapeKind = skRoundRect;
    else if (kind == ckEllipse) shape.ShapeKind = skEllipse;
  }
  c->SetAttr(QStringLiteral("previewfile"), name);
  if (shape.SaveToFile(name)) RecordDrawing(c, name);
}

}  // namespace

void RestoreScriptPicture(TXMLWebComponent* c, const QString& folder) {
  const QString imageSrc = Attr(c, "jsimagesrc");
  QString target;
  if (imageSrc.isEmpty()) {
    QString base = c->GetFileName();
    if (!IsPlainPathComponent(base + QStringLiteral(".gif")))
      base = ExtractLastSegment(GenerateName(folder, QStringLiteral("js"), QString()));
    target = IncludeTrailingSlash(folder) + base + QStringLiteral(".gif");
  } else if (IsRegularFile(NormalizeLocalPath(imageSrc))) {
    c->SetAttr(QStringLiteral("jspreview"), imageSrc);
    return;
  } else {
    target = GenerateName(folder, QStringLiteral("js"), QString()) + DotExt(imageSrc);
  }
  c->SetAttr(QStringLiteral("jspreview"), target);
  Base64ToFile(Attr(c, "paramdata"), target);
}

QString DrawingKey(const TXMLWebComponent* c) {
  // Written by the drawing or by publishing, or only placing the object.
  static const QSet<QString> ignored = {
      QStringLiteral("previewfile"), QStringLiteral("tempfile"), QStringLiteral("left"),
      QStringLiteral("top"),         QStringLiteral("zorder"),   QStringLiteral("exportfilename")};
  QString key;
  const auto add = [&](const XmlElement& e) {
    for (const QString& name : e.attributeNames()) {
      if (ignored.contains(name)) continue;
      key += name;
      key += QChar(0x1F);
      key += e.attribute(name);
      key += QChar(0x1E);
    }
    for (const XmlElement& child : e.childElements()) key += QString::fromUtf8(child.toXml());
    key += QChar(0x1D);
  };
  if (!c || !c->HasNode()) return key;
  const XmlElement own = c->GetNode();
  add(own);
  const XmlElement shared = c->GetAttrNode();
  if (!shared.isNull() && !(shared == own)) add(shared);
  return key;
}

bool IsDrawingCurrent(const TXMLWebComponent* c, const QString& named) {
  return c && !named.isEmpty() && c->GetDrawnFile() == named && c->GetDrawnKey() == DrawingKey(c) &&
         QFileInfo(named).isFile();
}

void RecordDrawing(TXMLWebComponent* c, const QString& file) {
  if (!c) return;
  const QString old = c->GetDrawnFile();
  c->SetDrawn(file, DrawingKey(c));
  if (old.isEmpty() || old == file) return;
  // Copies of the object (pasted, or on a cloned page) may still name it.
  if (const TXMLWebPage* page = c->GetOwnerPage()) {
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      const TXMLWebComponent* other = page->GetComponent(i);
      if (other != c && other->GetAttr(QStringLiteral("previewfile")) == old) return;
    }
  }
  QFile::remove(old);
}

void TPreviewBuilder::BuildComponentPreview(TXMLWebComponent* c, const QString& folder) {
  if (!c || !c->HasNode()) return;
  const int kind = c->GetType();
  switch (kind) {
    case ckImage: {
      const int angle = c->GetAttrInt(QStringLiteral("angle"));
      const int mirror = c->GetAttrInt(QStringLiteral("mirror"));
      const QString src = Attr(c, "src");
      if ((angle == 0 && mirror == 0) || !IsRegularFile(NormalizeLocalPath(src))) break;
      if (IsDrawingCurrent(c, Attr(c, "previewfile"))) break;
      const QString name = GenerateName(folder, QStringLiteral("img"), DotExt(src));
      c->SetAttr(QStringLiteral("previewfile"), name);
      if (const QImage* pic = c->GetPicture()) {
        PictureFormat format = PictureFormatOfFile(src);
        if (format == PictureFormat::Unknown) format = PictureFormatFromExt(src);
        int w = 0, h = 0;
        if (RotateGraphicToFile(mirror != 0, angle, *pic, format, name, &w, &h))
          RecordDrawing(c, name);
      }
      break;
    }
    case ckShape:
      if (c->GetAttrInt(QStringLiteral("fillstyle")) > 0) RenderShape(c, folder, kind);
      else c->SetAttr(QStringLiteral("previewfile"), Attr(c, "fillimage"));
      break;
    case ckRoundRect:
    case ckEllipse:
      RenderShape(c, folder, kind);
      break;
    case ckNavBar: {
      TNavBar bar;
      bar.LoadFromComponent(c);
      c->SetAttr(QStringLiteral("preview"), bar.ExportImages(folder));
      break;
    }
    case ckFlash: {
      const QString name = GenerateName(folder, QStringLiteral("swf"), QStringLiteral(".gif"));
      c->SetAttr(QStringLiteral("previewfile"), name);
      const QString data = Attr(c, "previewdata");
      QString src = Attr(c, "src");
      if (!data.isEmpty()) Base64ToFile(data, name);
      if (!IsRegularFile(NormalizeLocalPath(src))) {
        const QString movie = Attr(c, "flashdata");
        if (!movie.isEmpty()) {
          src = GenerateName(folder, QStringLiteral("swf"), QString()) + DotExt(src);
          c->SetAttr(QStringLiteral("src"), src);
          Base64ToFile(movie, src);
        }
      }
      // No stored snapshot: draw the stand-in at the object's size.
      if (data.isEmpty()) {
        int w = c->GetWidth(), h = c->GetHeight();
        if ((w <= 0 || h <= 0) && !GetSwfSize(src, &w, &h)) w = h = 0;
        if (w > 0 && h > 0) SaveFlashPreview(src, name, w, h);
      }
      break;
    }
    case ckJavaScript: {
      const int parser = c->GetAttrInt(QStringLiteral("jspaser"));
      if (parser >= 0 && parser <= 3) {
        const QString name = GenerateName(folder, QStringLiteral("js"), QStringLiteral(".gif"));
        Base64ToFile(Attr(c, "previewdata"), name);
        c->SetAttr(QStringLiteral("previewfile"), name);
      }
      if (parser == 2 || parser == 4) RestoreScriptPicture(c, folder);
      if (parser == 4 && (c->GetWidth() == 0 || c->GetHeight() == 0)) {
        int w = 0, h = 0;
        if (GetPictureSize(Attr(c, "jspreview"), w, h)) {
          c->SetWidth(w);
          c->SetHeight(h);
        }
      }
      break;
    }
    case ckArtText: {
      if (IsDrawingCurrent(c, Attr(c, "previewfile"))) break;
      const QString name = GenerateName(folder, QStringLiteral("arttext"), QStringLiteral(".gif"));
      TArtText art;
      art.LoadFromComponent(c);
      c->SetAttr(QStringLiteral("previewfile"), name);
      if (art.SaveToFile(name)) RecordDrawing(c, name);
      break;
    }
    default: break;
  }
}

bool TPictureRenderer::ResamplePicture(const QString& source, int width, int height,
                                       const QString& dest) {
  return ResizeImageFile(source, dest, width, height);
}

bool TPictureRenderer::RenderShape(TXMLWebComponent* component, const QString& path) {
  if (!component) return false;
  TWebShape shape;
  shape.LoadFromComponent(component);
  const int kind = component->GetType();
  if (component->GetAttr(QStringLiteral("shapetype")).isEmpty()) {
    if (kind == ckRoundRect) shape.ShapeKind = skRoundRect;
    else if (kind == ckEllipse) shape.ShapeKind = skEllipse;
  }
  return shape.SaveToFile(path);
}

void TPictureRenderer::BuildPreviews(TXMLWebPage* page, const QString& folder) {
  if (!GetPreviewRenderer()) RegisterPreviewBuilder();
  BuildPagePreviews(page, folder);
}

void RegisterPreviewBuilder() {
  static TPreviewBuilder builder;
  SetPreviewRenderer(&builder);
}

}  // namespace tavolin
