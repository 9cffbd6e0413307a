#pragma once
// Building blocks shared by the object HTML writers of every kind. The kinds
// with their own writer files (navigation bars, rollovers, scripts, plug-ins,
// frames, forms, payment buttons, galleries) build on these.

#include <QString>

#include "platform/FileKinds.h"

namespace tavolin {

class TXMLWebComponent;
class TXMLWebSite;

// Everything a kind's writer needs about the object being written.
class ComponentWriter {
 public:
  ComponentWriter(TXMLWebComponent* component, bool publishing);

  TXMLWebComponent* Component() const { return c_; }
  bool Publishing() const { return publishing_; }
  TXMLWebSite* Site() const;

  QString Attr(const char* name) const;
  int AttrInt(const char* name) const;
  // The attribute escaped for an HTML attribute value or element content.
  QString AttrHtml(const char* name) const;

  // "<div id=... style=\"position:absolute; overflow:hidden; left..z-index:%d"
  // [+ "; background-color:" + bgcolor] [+ "\">"].
  QString PlainDiv(bool withBackground, bool closed) const;
  // The container of text, table and marquee objects (border handled).
  QString BorderedDiv() const;
  // "<div id=... style=\"position:absolute; left:..; top:..; z-index:.." (open).
  QString PositionDiv(const QString& id) const;
  QString PositionDiv(const QString& id, int left, int top) const;
  // The address a stored link stands for (page, download, other), not escaped.
  QString ResolveLink(const QString& link, const QString& downloadName) const;
  // The fragment inside the object's own hyperlink.
  QString WrapLink(const QString& fragment) const;
  // Internal links, downloads and pictures inside text HTML.
  QString RewriteTextLinks(const QString& html) const;
  // name + "=\"" + escaped value + "\"" when the value is set.
  QString AttrIfSet(const char* name, const QString& value) const;
  // A picture source for src/href: publishing: the export attribute as a
  // relative address; preview: the file URL of the local attribute's file.
  // The local file must be of the kind the attribute takes.
  QString Source(const char* exportAttr, const char* localAttr) const;
  QString SourceOfPath(const QString& exportName, const QString& localPath,
                       FileKind kind = FileKind::Picture) const;
  // CSS border style of "borderstyle": only values browsers draw.
  QString BorderStyleName() const;
  // " style=\"border:<color> <w>px <style>\"" for a picture inside a border.
  QString ImageBorderStyle() const;

 private:
  TXMLWebComponent* c_;
  bool publishing_;
};

// Kinds whose own HTML lives in separate writer files. Each returns the
// whole fragment (container included).
QString NavBarHtml(const ComponentWriter& w);       // 5
QString RollImageHtml(const ComponentWriter& w);    // 13
QString JavaScriptHtml(const ComponentWriter& w);   // 8
QString FlashHtml(const ComponentWriter& w);        // 6
QString VideoPlayerHtml(const ComponentWriter& w);  // 23
QString MediaHtml(const ComponentWriter& w);        // 17
QString SlideShowHtml(const ComponentWriter& w);    // 21
QString IFrameHtml(const ComponentWriter& w);       // 18
QString FormHtml(const ComponentWriter& w);         // 14
QString PaypalHtml(const ComponentWriter& w);       // 22
QString GalleryHtml(const ComponentWriter& w);      // 24
// The gallery's design-view form.
QString GalleryDesignHtml(TXMLWebComponent* component);

}  // namespace tavolin
