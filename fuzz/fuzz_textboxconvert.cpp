// Text objects of older page files hold any bytes as their document: the
// conversion either stores a document that reads back whole, or reports the
// object and keeps its older form; the stored box then draws as a picture.
#include <cstdint>

#include <QByteArray>
#include <QGuiApplication>

#include "FuzzEnv.h"
#include "model/TextBoxServices.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxServices.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  // The first byte picks the kind: tables keep their document in "editcode".
  const int kind = !bytes.isEmpty() && (bytes[0] & 1) ? ckTable : ckText;
  TXMLWebComponent* c = page->GetComponent(page->AddComponent(page->NewComponent(kind)));
  const QString stored = QString::fromLatin1(bytes.mid(1).toBase64());
  if (kind == ckTable)
    c->SetAttr(QStringLiteral("editcode"), stored);
  else
    c->GetNode().setText(stored);
  c->SetAttr(QStringLiteral("text"), QStringLiteral("old"));
  QString problem;
  if (!ConvertOldTextComponent(c, 0, &problem)) __builtin_trap();
  if (problem.isEmpty()) {
    // Stored whole: it reads back whole, and nothing of the older form is left.
    TextBoxDocument back;
    const TextBoxLoadResult r = back.Load(c->GetRvf());
    if (r != TextBoxLoadResult::Loaded && r != TextBoxLoadResult::Empty) __builtin_trap();
    if (kind == ckText && (!c->GetAttr(QStringLiteral("text")).isEmpty() || !c->GetNode().ownText().isEmpty()))
      __builtin_trap();
  } else if (kind == ckText && c->GetAttr(QStringLiteral("text")) != QLatin1String("old")) {
    __builtin_trap();
  }
  c->SetWidth(64);
  c->SetHeight(32);
  c->SetRvf(stored);
  (void)SaveTextBoxAsImage(c, TempFolder + QStringLiteral("box.gif"));
  return 0;
}
