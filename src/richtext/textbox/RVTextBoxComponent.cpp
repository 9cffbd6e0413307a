#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "richtext/textbox/RVTextBoxPicture.h"
#include "richtext/textbox/RVTextBoxStore.h"

namespace tavolin {

bool SaveTextBoxAsImage(TXMLWebComponent* component, const QString& pathIn, QString* problem) {
  if (problem) problem->clear();
  if (!component) return false;
  QByteArray base64 = component->GetRvf().toLatin1();
  base64.replace("\r", "").replace("\n", "").replace(" ", "").replace("\t", "");
  const int width = component->GetWidth(), height = component->GetHeight();
  // A box with no stored document is drawn as what it shows: its
  // background, so that its page has the picture it refers to.
  if (width <= 0 || height <= 0) return false;
  QString path = pathIn;
  if (path.isEmpty()) {
    if (component->GetAttr(QStringLiteral("filename")).isEmpty())
      component->SetFileName(TickCountName(QStringLiteral("text"), QString()));
    path = TempFolder + component->GetAttr(QStringLiteral("filename")) + QStringLiteral(".gif");
  }
  // The key: white unless the editor's background colour was set.
  QRgb key = qRgb(255, 255, 255);
  const QString editorBg = component->GetAttr(QStringLiteral("editorbgcolor")).trimmed();
  bool ok = false;
  const qlonglong bgValue = editorBg.toLongLong(&ok);
  if (ok && bgValue != 536870911 && bgValue >= 0 && bgValue <= 0xFFFFFF)
    key = qRgb(int(bgValue & 0xFF), int((bgValue >> 8) & 0xFF), int((bgValue >> 16) & 0xFF));
  QRgb fill = key;
  const QString bg = component->GetAttr(QStringLiteral("bgcolor"));
  if (!bg.isEmpty()) {
    const TColor c = HtmlToColor(bg);
    if (c != clNone) fill = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  }
  // A document read only in part is drawn as far as it was read.
  TextBoxDocument doc;
  QString reason;
  const TextBoxLoadResult load = doc.Load(QString::fromLatin1(base64), &reason);
  if (problem && load == TextBoxLoadResult::Partial)
    *problem = QStringLiteral("Only part of the text of %1 could be read (%2); its picture shows what was read.")
                   .arg(component->GetId(), reason);
  else if (problem && load == TextBoxLoadResult::Failed)
    *problem = QStringLiteral("The text of %1 could not be read (%2); its picture is empty.")
                   .arg(component->GetId(), reason);
  return doc.DrawPicture(width, height, fill, key, path);
}

}  // namespace tavolin
