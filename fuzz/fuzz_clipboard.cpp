// The program's clipboard format as another program may fill it: any bytes
// load without a crash, and every element that pastes as an object is
// written as its exported and design-view HTML.
#include <cstdint>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "FuzzEnv.h"
#include "editor/commands/cwClipBoard.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(TTavolinClipBoard::MimeType),
                QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  QGuiApplication::clipboard()->setMimeData(mime);

  TTavolinClipBoard clip;
  clip.LoadFromClipboard();
  (void)clip.GetPageId();
  if (clip.GetCount() == 0) return 0;

  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  TXMLWebPage* page = site.GetPage(0);
  const int count = std::min(clip.GetCount(), 32);
  for (int i = 0; i < count; ++i) {
    // As pasting does: only elements of an object kind we know become objects.
    const XmlElement node = clip.GetNode(i);
    if (node.isNull() || node.tagName() != QLatin1String("Component")) continue;
    bool ok = false;
    const int kind = node.attribute(QStringLiteral("type")).toInt(&ok);
    if (!ok || !IsValidComponentKind(kind)) continue;
    XmlElement element = site.GetDocument().importElement(node, true);
    if (element.isNull()) continue;
    TXMLWebComponent c(page);
    c.SetNode(element);
    element.removeAttribute(QStringLiteral("global"));
    element.removeAttribute(QStringLiteral("include"));
    (void)ComponentToHtml(&c, true);
    (void)ComponentToHtml(&c, false);
    (void)ComponentToDesignHtml(&c);
  }
  CurrentSite = nullptr;
  return 0;
}
