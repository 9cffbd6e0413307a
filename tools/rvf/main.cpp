// tavolin-rvf: lists the rich-text documents of a site file, or opens each
// one as the text-box editor does and stores it again as the editor's OK
// does, into a new site file. Both go through the editor's text-box store,
// so the tool and the editor never read or write a document differently.
//
//   tavolin-rvf dump SITE.wss
//   tavolin-rvf resave IN.wss OUT.wss
//   tavolin-rvf text OUT.dat LINE...
//   tavolin-rvf fromhtml IN.wss OUT.wss
//
// "text" writes a stored text-box document (base64 RVF) of the given lines,
// one paragraph each, in Arial 10: the program's data files are made so.
//
// "fromhtml" gives every text box kept only as HTML (a hand-written site, a
// template) the document the text-box editor reads from that HTML, stored as
// its OK stores it, so that what the box shows is also what is published.
// A template's preview picture stays; the files the site refers to are
// copied into OUT's ".files" folder, as saving with files does.
//
// Exit status 0 when every document loaded; 1 (with the object's id and the
// reason on stderr) otherwise; 2 for a wrong command line or a site that
// cannot be opened or saved.
//
// Documents are laid out (a box read from HTML takes the height of its
// text), which needs the font database and so a GUI application: the tool
// runs it on the off-screen platform, so it needs no display.

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

#include "platform/FileUtil.h"
#include "richtext/io/RVDocDump.h"
#include "richtext/textbox/RVTextBoxServices.h"
#include "richtext/textbox/RVTextBoxStore.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "platform/PlatformColors.h"
#include "platform/XmlDom.h"

using namespace tavolin;

namespace {

// A text object (text box, marquee, table) and where it stands.
struct TextObjectRef {
  TXMLWebComponent* component = nullptr;
  QString id;
  QString place;  // "page NAME" or "shared"
};

void addIfText(QList<TextObjectRef>& out, TXMLWebComponent* c, const QString& place) {
  if (c && IsTextKind(c->GetType())) out.append({c, c->GetId(), place});
}

// Every text object, masters of shared objects once.
QList<TextObjectRef> FindTextObjects(const TXMLWebSite& site) {
  QList<TextObjectRef> out;
  for (int i = 0; i < site.GetGlobalCount(); ++i)
    addIfText(out, site.GetGlobalComponent(i), QStringLiteral("shared"));
  for (int p = 0; p < site.GetPageCount(); ++p) {
    TXMLWebPage* page = site.GetPageAt(p);
    if (!page) continue;
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      TXMLWebComponent* c = page->GetComponent(i);
      if (c && c->IsGlobal()) continue;  // a placeholder: its master is listed
      addIfText(out, c, QStringLiteral("page ") + page->GetName());
    }
  }
  return out;
}

int usage() {
  std::fputs(
      "usage: tavolin-rvf dump SITE.wss\n       tavolin-rvf resave IN.wss OUT.wss\n"
      "       tavolin-rvf text OUT.dat LINE...\n       tavolin-rvf fromhtml IN.wss OUT.wss\n",
      stderr);
  return 2;
}

void fail(const TextObjectRef& ref, const QString& reason) {
  QTextStream(stderr) << ref.id << ": " << reason << "\n";
}

int dump(const QString& path) {
  TXMLWebSite site;
  if (site.LoadFromFile(path) != slSite) return 2;
  QTextStream out(stdout);
  int failures = 0;
  TextBoxDocument box;
  for (const TextObjectRef& ref : FindTextObjects(site)) {
    out << "object " << ref.id << " (" << ComponentKindName(ref.component->GetType()) << ", "
        << ref.place << ")\n";
    QString reason;
    const TextBoxLoadResult load = box.Load(ref.component->GetRvf(), &reason);
    if (load == TextBoxLoadResult::Empty) {
      out << "  empty\n";
      continue;
    }
    const bool ok = load == TextBoxLoadResult::Loaded;
    if (!ok) {
      ++failures;
      fail(ref, reason);
      out << "  not loaded: " << reason << "\n";
    }
    // Of a document that did not load only what was read is listed.
    const QString listing = ok ? DumpStyles(box.Data()) + DumpItems(box.Data()) : DumpItems(box.Data());
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts)) out << "  " << line << "\n";
  }
  return failures ? 1 : 0;
}

int resave(const QString& in, const QString& outPath) {
  TXMLWebSite site;
  if (site.LoadFromFile(in) != slSite) return 2;
  // Pictures that moved with the site are looked for beside it, as the
  // editor does for the open site.
  CurrentSite = &site;
  int failures = 0;
  for (const TextObjectRef& ref : FindTextObjects(site)) {
    QString reason;
    const TextBoxLoadResult load = RichTextBoxServices().Resave(ref.component, &reason);
    // A document that did not load whole is left as it was.
    if (load == TextBoxLoadResult::Partial || load == TextBoxLoadResult::Failed) {
      ++failures;
      fail(ref, reason);
    }
  }
  CurrentSite = nullptr;
  if (!site.SaveToFile(outPath)) return 2;
  return failures ? 1 : 0;
}

int fromHtml(const QString& in, const QString& outPath) {
  // Opening drops the preview a template carries: it is read here first.
  XmlDocument raw;
  if (!raw.loadFile(in)) return 2;
  const QString preview = raw.documentElement().attribute(QStringLiteral("templatepreview"));
  TXMLWebSite site;
  if (site.LoadFromFile(in) != slSite) return 2;
  CurrentSite = &site;
  TRichTextBoxServices& services = RichTextBoxServices();
  int failures = 0;
  const auto convert = [&](TXMLWebComponent* c, const QString& textColor) {
    if (!c || c->GetType() != ckText || !c->GetRvf().isEmpty()) return;
    const QString html = c->GetHtmlCode();
    if (html.trimmed().isEmpty()) return;
    // The page's text colour, as the editor gives it to the box.
    services.SetDefaultTextColor(textColor.isEmpty() ? clWindowText : HtmlToColor(textColor));
    if (!services.ImportHtml(c, html, clNone)) {
      ++failures;
      QTextStream(stderr) << c->GetId() << ": the HTML could not be read\n";
    }
  };
  for (int i = 0; i < site.GetGlobalCount(); ++i) convert(site.GetGlobalComponent(i), QString());
  for (int p = 0; p < site.GetPageCount(); ++p) {
    TXMLWebPage* page = site.GetPageAt(p);
    if (!page) continue;
    const QString textColor = page->GetBodyAttr(QStringLiteral("textcolor"));
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      TXMLWebComponent* c = page->GetComponent(i);
      if (c && !c->IsGlobal()) convert(c, textColor);
    }
  }
  CurrentSite = nullptr;
  if (!preview.isEmpty()) site.SetTemplatePreview(preview);
  // Pictures and files it refers to go into a folder beside it, referred to
  // from there, as "save with files" keeps them.
  QStringList copied;
  if (!site.SaveWithResources(outPath, QStringLiteral(".files"), true, copied)) return 2;
  return failures ? 1 : 0;
}

int text(const QString& outPath, const QStringList& lines) {
  TextBoxDocument doc;
  doc.SetPlainText(lines.join(QLatin1Char('\n')), QStringLiteral("Arial"), 10);
  TextBoxLinkCodec codec;
  TextBoxStoredContent content;
  if (!doc.Save(codec, false, content)) return 2;
  return WriteFileAtomic(outPath, content.rvf.toLatin1()) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the application starts: a window system named by the
  // environment that cannot start would end the tool before it could work.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == QLatin1String("dump")) return dump(args[2]);
  if (args.size() == 4 && args[1] == QLatin1String("resave")) return resave(args[2], args[3]);
  if (args.size() == 4 && args[1] == QLatin1String("fromhtml")) return fromHtml(args[2], args[3]);
  if (args.size() >= 4 && args[1] == QLatin1String("text")) return text(args[2], args.mid(3));
  return usage();
}
