#include "richtext/textbox/RVTextBoxServices.h"

#include <algorithm>
#include <exception>

#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/XmlDom.h"
#include "richtext/textbox/RVTextBoxStore.h"

namespace tavolin {

namespace {

constexpr qlonglong kNoColor = 536870911;

// The file name of a stored path: after its last "/", "\" or ":".
QString bareName(const QString& path) {
  qsizetype at = -1;
  for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')}) at = std::max(at, path.lastIndexOf(c));
  return path.mid(at + 1);
}

// The object's own background colour when it names one, else no colour:
// a conversion never hands one object another object's colour.
QString editorBgColorOf(const TXMLWebComponent* component) {
  bool ok = false;
  const qlonglong v = component->GetAttr(QStringLiteral("editorbgcolor")).trimmed().toLongLong(&ok);
  return QString::number(ok && v >= 0 && v <= 0xFFFFFF ? v : kNoColor);
}

// The positional list "count" with "<path>" + i and "<name>" + i; entries of
// an earlier, longer list are blanked.
void storeFileList(TXMLWebComponent* c, const QString& count, const QString& pathKey, const QString& nameKey,
                   const QStringList& files) {
  const int old = std::clamp(c->GetAttrInt(count), 0, 100000);
  for (qsizetype i = 0; i < files.size(); ++i) {
    c->SetAttr(pathKey + QString::number(i), files[i]);
    c->SetAttr(nameKey + QString::number(i), bareName(files[i]));
  }
  for (int i = int(files.size()); i < old; ++i) {
    c->SetAttr(pathKey + QString::number(i), QString());
    c->SetAttr(nameKey + QString::number(i), QString());
  }
  c->SetAttr(count, QString::number(files.size()));
}

}  // namespace

TRichTextBoxServices::TRichTextBoxServices() : doc_(std::make_unique<TextBoxDocument>()) {}

TRichTextBoxServices::~TRichTextBoxServices() = default;

TextBoxDocument& TRichTextBoxServices::document(TXMLWebComponent*) {
  doc_->SetDefaultTextColor(defaultTextColor_);
  // Pictures that moved with an exported copy of the site stand in its
  // pictures folder beside the site file.
  doc_->SetPictureFolder(CurrentSite ? SiteImageFolderOf(CurrentSite->GetFileName()) : QString());
  return *doc_;
}

bool TRichTextBoxServices::StoreContent(TXMLWebComponent* c, const TextBoxStoredContent& content) {
  c->SetHtmlCode(content.html);
  c->SetExportHtml(content.exportHtml);
  c->SetRvf(content.rvf);
  storeLists(c, content);
  return true;
}

void TRichTextBoxServices::storeLists(TXMLWebComponent* c, const TextBoxStoredContent& content) {
  storeFileList(c, QStringLiteral("dlcount"), QStringLiteral("dlsrc"), QStringLiteral("dllink"), content.downloads);
  storeFileList(c, QStringLiteral("imgcount"), QStringLiteral("imgsource"), QStringLiteral("imgsrc"),
                content.pictures);
  c->SetAttr(QStringLiteral("editorbgcolor"), editorBgColorOf(c));
}

QString TRichTextBoxServices::ConvertOldComponent(TXMLWebComponent* component) {
  if (!component || component->GetNode().isNull()) return QStringLiteral("There is no object to convert.");
  const QString id = component->GetId();
  try {
    const bool table = component->GetType() == ckTable;
    XmlElement node = component->GetNode();
    const QString source = table ? component->GetAttr(QStringLiteral("editcode")) : node.ownText();
    TextBoxDocument& doc = document(component);
    QString reason;
    const TextBoxLoadResult load = doc.Load(source, &reason);
    if (load == TextBoxLoadResult::Failed)
      return QStringLiteral("The text of %1 could not be read (%2); it was left as it was.").arg(id, reason);
    doc.UseArialForBaseStyles();
    TextBoxStoredContent content;
    if (!doc.Save(SiteTextBoxLinkCodec(), true, content) || !StoreContent(component, content))
      return QStringLiteral("The text of %1 could not be stored; it was left as it was.").arg(id);
    // What was read in part keeps its older form beside the new one.
    if (load == TextBoxLoadResult::Partial)
      return QStringLiteral("Only part of the text of %1 could be read (%2).").arg(id, reason);
    if (!table) {
      component->SetAttr(QStringLiteral("text"), QString());
      node.removeOwnText();
    }
    return QString();
  } catch (const std::exception& e) {
    return QStringLiteral("The text of %1 could not be converted (%2).").arg(id, QString::fromUtf8(e.what()));
  }
}

bool TRichTextBoxServices::ImportHtml(TXMLWebComponent* component, const QString& html, TColor ground,
                                      const std::function<QString(int look)>& linkStyle) {
  if (!component) return false;
  TextBoxDocument& doc = document(component);
  const TextBoxLinkCodec codec = SiteTextBoxLinkCodec();
  TextBoxStoredContent content;
  // An imported text may be tens of megabytes: each part goes into the
  // object as soon as it is made, in the order StoreContent writes them.
  TextBoxContentSink sink;
  sink.html = [component](QString& text) {
    component->SetHtmlCode(text);
    text = QString();
  };
  sink.exportHtml = [component](QString& text) {
    component->SetExportHtml(text);
    text = QString();
  };
  sink.rvfLines = [component](QByteArray& lines) {
    const bool stored = component->SetRvfLines(lines);
    lines = QByteArray();
    return stored;
  };
  // The height comes once the parts are in, in its place before them.
  if (component->GetHeight() < 10) component->SetHeight(component->GetHeight());
  importLeftOut_.clear();
  const bool ok = doc.ImportHtml(html, codec, &importLeftOut_, ground, linkStyle) && doc.Save(codec, false, content, &sink);
  // The box holds its text as it is laid out in the box: a page shows none
  // of what runs past its bottom.
  if (ok) component->SetHeight(std::max(component->GetHeight(), doc.DocumentHeight(component->GetWidth())));
  doc.Clear();
  if (ok) storeLists(component, content);
  return ok;
}

TextBoxLoadResult TRichTextBoxServices::Resave(TXMLWebComponent* component, QString* reason) {
  if (!component) return TextBoxLoadResult::Empty;
  TextBoxDocument& doc = document(component);
  const TextBoxLoadResult load = doc.LoadForEditing(component->GetRvf(), reason);
  if (load == TextBoxLoadResult::Loaded) {
    TextBoxStoredContent content;
    if (!doc.Save(SiteTextBoxLinkCodec(), false, content) || !StoreContent(component, content)) {
      if (reason) *reason = QStringLiteral("the document could not be stored");
      doc.Clear();
      return TextBoxLoadResult::Failed;
    }
  }
  doc.Clear();
  return load;
}

bool TRichTextBoxServices::SetPlainText(TXMLWebComponent* component, const QString& text, const QString& fontName,
                                        int fontSize, int minHeight) {
  if (!component) return false;
  TextBoxDocument& doc = document(component);
  doc.SetPlainText(text, fontName, fontSize);
  TextBoxStoredContent content;
  if (!doc.Save(SiteTextBoxLinkCodec(), false, content)) return false;
  component->SetHeight(std::max(minHeight, doc.DocumentHeight(component->GetWidth())));
  doc.Clear();
  return StoreContent(component, content);
}

TRichTextBoxServices& RichTextBoxServices() {
  static TRichTextBoxServices services;
  return services;
}

void RegisterRichTextBoxServices() {
  if (!GetTextBoxServices()) SetTextBoxServices(&RichTextBoxServices());
}

}  // namespace tavolin
