/*
 * Keeps the editor's program-wide services: one shared TGlobalData, a once-only hint check and a
 * test for which object kinds take a link. GlobalData creates the instance on first call, and its
 * constructor loads the custom colour list from Misc/CustomColor in the settings file. SelectColor
 * runs either an installed chooser or the Qt colour dialog, then normalises the custom colours and
 * saves them after every accepted choice. ShowOnceHint reads a Hint flag and shows the text
 * through an installed runner or its own dialog. The chooser, the runner and the instance live in
 * function-local statics.
 */
#include "editor/gwDataModule.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "model/dwWebComponent.h"
#include "platform/IniFile.h"

namespace tavolin {

namespace {

// The hint index picks only the settings key; both keys show the same kHtmlHint text.
const char* const kHintKeys[] = {"ShowHtmlHint", "DeleteGlobalHint"};

const char* const kHtmlHint[] = {
    "",
    "Use your mouse to drag the HTML Object to position it on your ",
    "page.  Make sure you resize this HTML Object to the same size",
    "as (or larger than) what appears in the browser for this HTML. ",
    "Otherwise the alignment of other items on this web page will be ",
    "incorrect when viewed in the browser.",
    "",
    "NOTE: If the snippet of code you are using is non standard or ",
    "incorrect, Tavolin will not automatically correct it.",
};

TGlobalData::ColorChooser& colorChooser() {
  static TGlobalData::ColorChooser chooser;
  return chooser;
}

HintRunner& hintRunner() {
  static HintRunner runner;
  return runner;
}

std::unique_ptr<TGlobalData>& instance() {
  static std::unique_ptr<TGlobalData> data;
  return data;
}

// TColor keeps red in its low byte, so 0x00FF00 becomes green 255.
QColor toQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
TColor fromQColor(const QColor& c) {
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// "ColorA=RRGGBB" -> colour; anything unreadable is white.
QColor customColorOf(const QString& entry) {
  const int eq = entry.indexOf(QLatin1Char('='));
  bool ok = false;
  // The text after '=' is read as hex, so "ColorB=00FF00" gives 0x00FF00. A missing '=' or any
  // value above 0xFFFFFF gives white.
  const uint rgb = entry.mid(eq + 1).trimmed().toUInt(&ok, 16);
  if (eq < 0 || !ok || rgb > 0xFFFFFF) return QColor(Qt::white);
  return QColor::fromRgb(QRgb(rgb));
}

// The letter comes from the index and the colour is six upper-case hex digits, so index 0 with red
// gives "ColorA=FF0000".
QString customEntry(int index, const QColor& c) {
  return QStringLiteral("Color") + QChar(u'A' + index) + QLatin1Char('=') +
         QStringLiteral("%1").arg(c.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// The hint window: the text, "Don't show this message again" and OK.
bool runHintWindow(QWidget* parent, const QString& text) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Hint"));
  auto* label = new QLabel(text, &dialog);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* check = new QCheckBox(QStringLiteral("Don't show this message again"), &dialog);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(check);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  layout->addLayout(bottom);
  // The tick is returned however the dialog was closed, Escape included.
  dialog.exec();
  return check->isChecked();
}

}  // namespace

TGlobalData::TGlobalData() {
  IniFile ini(SettingsFileName());
  // A missing key reads as empty and yields sixteen white entries.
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
  custom_.clear();
  if (!commaText.isEmpty()) custom_ = commaText.split(QLatin1Char(','));
  // Always sixteen readable entries, whatever the settings file held.
  QStringList normal;
  // Entries past sixteen are dropped, missing ones become white, and each is renamed by its
  // position, so "ColorZ=12" in slot 0 becomes "ColorA=000012".
  for (int i = 0; i < 16; ++i)
    normal << customEntry(i, i < custom_.size() ? customColorOf(custom_[i]) : QColor(Qt::white));
  custom_ = normal;
}

void TGlobalData::SetColorChooser(ColorChooser chooser) { colorChooser() = std::move(chooser); }

bool TGlobalData::SelectColor(TColor initial, TColor* chosen, QWidget* parent) {
  // An installed chooser wins. It works on a copy, so a cancelled choice leaves custom_ as it was.
  if (colorChooser()) {
    TColor c = initial;
    QStringList colors = custom_;
    if (!colorChooser()(parent, initial, &c, &colors)) return false;
    // The chooser may hand back any list, so it is normalised before saving.
    SetCustomColors(colors.join(QLatin1Char(',')));
    saveCustomColors();
    if (chosen) *chosen = c;
    return true;
  }
  // The Qt dialog's custom colours are shared by the whole process: they are loaded before it
  // opens and read back after.
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
    QColorDialog::setCustomColor(i, customColorOf(custom_.value(i)));
  // clNone starts the dialog at white, and the top byte is masked off.
  const QColor start = initial == clNone ? QColor(Qt::white) : toQColor(initial & 0xFFFFFF);
  const QColor c = QColorDialog::getColor(start, parent);
  // Cancel gives an invalid colour, so custom_ and the settings stay unchanged.
  if (!c.isValid()) return false;
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
    custom_[i] = customEntry(i, QColorDialog::customColor(i));
  saveCustomColors();
  if (chosen) *chosen = fromQColor(c);
  return true;
}

TGlobalData& GlobalData() {
  // Settings are first read here, on the first call.
  if (!instance()) instance() = std::make_unique<TGlobalData>();
  return *instance();
}

void SetHintRunner(HintRunner runner) { hintRunner() = std::move(runner); }

bool ShowOnceHint(int index, QWidget* parent) {
  // Any index other than 0 or 1 returns false without touching the settings.
  if (index < 0 || index > 1) return false;
  const QString section = QStringLiteral("Hint");
  const QString key = QString::fromLatin1(kHintKeys[index]);
  IniFile ini(SettingsFileName());
  // A missing key counts as "show".
  const bool show = ini.ReadBool(section, key, true);
  if (!show) return false;
  QStringList lines;
  for (const char* line : kHtmlHint) lines << QString::fromLatin1(line);
  const QString text = lines.join(QLatin1Char('\n'));
  // The flag is written only when the box was ticked; the result is true whenever the hint was
  // shown.
  const bool stop = hintRunner() ? hintRunner()(parent, text) : runHintWindow(parent, text);
  if (stop) {
    ini.WriteBool(section, key, false);
    ini.UpdateFile();
  }
  return true;
}

bool IsLinkableKind(int kind) {
  // Kinds that differ by 128 are treated alike, so a kind of ckText + 128 counts as linkable.
  switch (kind % 128) {
    case ckText:
    case ckImage:
    case ckShape:
    case ckMarquee:
    case ckHr:
    case ckRoundRect:
    case ckEllipse:
    case ckRollImage:
    case ckArtText:
      return true;
    default:
      return false;
  }
}

}  // namespace tavolin
