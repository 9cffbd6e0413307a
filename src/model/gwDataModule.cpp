/*
 * Keeps the colour dialog's sixteen custom colours in the one process-wide TGlobalData and in
 * Misc/CustomColor of the settings file. SetCustomColors turns any list into "ColorA=RRGGBB"
 * entries. SelectColor gives the registered chooser a copy and saves only when the normalised
 * result differs. GlobalData builds the instance on first use and reads SettingsFileName() then,
 * so the right file is read only once InitPaths has set UserDataFolder.
 */
#include "model/gwDataModule.h"

#include <QColor>

#include <memory>

#include "platform/IniFile.h"

namespace tavolin {

namespace {

// A function-local static, so SetColorChooser works before any TGlobalData exists and applies to
// every instance.
TGlobalData::ColorChooser& colorChooser() {
  static TGlobalData::ColorChooser chooser;
  return chooser;
}

// "ColorA=RRGGBB" -> colour; anything unreadable is white.
QColor customColorOf(const QString& entry) {
  // Without '=', eq is -1 and mid(0) would parse the whole entry, which the eq < 0 test rejects;
  // "ColorC=FF8000" gives the opaque QColor(255, 128, 0).
  const int eq = entry.indexOf(QLatin1Char('='));
  bool ok = false;
  const uint rgb = entry.mid(eq + 1).trimmed().toUInt(&ok, 16);
  if (eq < 0 || !ok || rgb > 0xFFFFFF) return QColor(Qt::white);
  return QColor::fromRgb(QRgb(rgb));
}

// Index 0 gives "ColorA"; the low 24 bits become six zero-padded upper-case hex digits, e.g. index
// 2 with QColor(255, 0, 16) gives "ColorC=FF0010".
QString customEntry(int index, const QColor& c) {
  return QStringLiteral("Color") + QChar(u'A' + index) + QLatin1Char('=') +
         QStringLiteral("%1").arg(c.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

TGlobalData::TGlobalData() {
  IniFile ini(SettingsFileName());
  SetCustomColors(ini.ReadString(QStringLiteral("Misc"), QStringLiteral("CustomColor"), QString()));
}

TGlobalData::~TGlobalData() = default;

void TGlobalData::saveCustomColors() const {
  IniFile ini(SettingsFileName());
  ini.WriteString(QStringLiteral("Misc"), QStringLiteral("CustomColor"), GetCustomColors());
  ini.UpdateFile();
}

QString TGlobalData::GetCustomColors() const { return custom_.join(QLatin1Char(',')); }

void TGlobalData::SetCustomColors(const QString& commaText) {
  QStringList given;
  if (!commaText.isEmpty()) given = commaText.split(QLatin1Char(','));
  // Always sixteen readable entries, whatever the settings file held.
  custom_.clear();
  // Entries past the sixteenth are dropped, and missing or unreadable ones become "FFFFFF".
  for (int i = 0; i < 16; ++i)
    custom_ << customEntry(i, i < given.size() ? customColorOf(given[i]) : QColor(Qt::white));
}

void TGlobalData::SetColorChooser(ColorChooser chooser) { colorChooser() = std::move(chooser); }

bool TGlobalData::SelectColor(TColor initial, TColor* chosen, QObject* parent) {
  if (!colorChooser()) return false;
  TColor c = initial;
  // The chooser edits a copy, so a cancelled dialog leaves custom_ as it was and *chosen
  // unwritten.
  QStringList colors = custom_;
  if (!colorChooser()(parent, initial, &c, &colors)) return false;
  const QString before = GetCustomColors();
  SetCustomColors(colors.join(QLatin1Char(',')));
  if (GetCustomColors() != before) saveCustomColors();
  if (chosen) *chosen = c & 0xFFFFFF;
  return true;
}

TGlobalData& GlobalData() {
  static std::unique_ptr<TGlobalData> data;
  if (!data) data = std::make_unique<TGlobalData>();
  return *data;
}

}  // namespace tavolin
