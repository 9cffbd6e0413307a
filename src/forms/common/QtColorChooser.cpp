/*
 * Installs the colour-choice callback, which runs a QColorDialog. It loads the caller's custom
 * colour entries into the dialog's custom slots and starts from the initial colour. On OK it
 * writes back the chosen colour and the edited custom slots.
 */
#include "forms/common/QtColorChooser.h"

#include <QColorDialog>
#include <QWidget>

#include "model/gwDataModule.h"
#include "platform/PlatformColors.h"

namespace tavolin {

void InstallQtColorChooser() {
  TGlobalData::SetColorChooser([](QObject* parent, TColor initial, TColor* chosen, QStringList* custom) {
    const auto rgbOf = [](const QString& entry) {
      bool ok = false;
      // Each custom entry holds a hex RGB after its '='; an entry without a valid number shows as
      // white.
      const uint rgb = entry.mid(entry.indexOf(QLatin1Char('=')) + 1).toUInt(&ok, 16);
      return ok ? QColor::fromRgb(QRgb(rgb)) : QColor(Qt::white);
    };
    for (int i = 0; i < custom->size() && i < QColorDialog::customCount(); ++i)
      QColorDialog::setCustomColor(i, rgbOf(custom->at(i)));
    // A system colour starts the dialog from the colour it draws.
    const QColor start = initial == clNone ? QColor(Qt::white) : QColor::fromRgb(ColorToQRgb(initial));
    const QColor c = QColorDialog::getColor(start, qobject_cast<QWidget*>(parent));
    // Cancel leaves both the chosen colour and the custom entries untouched.
    if (!c.isValid()) return false;
    // Only the part after '=' is rewritten, as six upper-case hex digits, so each entry keeps its
    // prefix.
    for (int i = 0; i < custom->size() && i < QColorDialog::customCount(); ++i) {
      const QColor cc = QColorDialog::customColor(i);
      (*custom)[i] = custom->at(i).left(custom->at(i).indexOf(QLatin1Char('=')) + 1) +
                     QStringLiteral("%1").arg(cc.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    }
    *chosen = TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
    return true;
  });
}

}  // namespace tavolin
