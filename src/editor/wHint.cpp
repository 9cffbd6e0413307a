/*
 * Shows the editor's once-only hints and tells which object kinds carry a link of their own.
 * ShowOnceHint reads a per-hint flag from the "Hint" section of the settings file. When the flag
 * is on, it joins the hint lines into one text and shows it through the runner set by
 * SetHintRunner, or through a modal window when no runner is set. A ticked "Don't show" box writes
 * the flag off and saves the file. IsLinkableKind matches a kind, taken modulo 128, against a
 * fixed list.
 */
#include "editor/wHint.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "model/dwWebComponent.h"
#include "model/gwGlobal.h"
#include "platform/IniFile.h"

namespace tavolin {

namespace {

// Settings keys under "Hint", indexed by hint number; ShowOnceHint accepts only 0 and 1 so it
// stays inside this array.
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

// A function-local static, so the runner exists on first use; it stays empty until SetHintRunner
// fills it.
HintRunner& hintRunner() {
  static HintRunner runner;
  return runner;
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
  dialog.exec();
  // The box is read after exec returns, so a tick counts even when the window was closed without
  // OK.
  return check->isChecked();
}

}  // namespace

void SetHintRunner(HintRunner runner) { hintRunner() = std::move(runner); }

bool ShowOnceHint(int index, QWidget* parent) {
  if (index < 0 || index > 1) return false;
  const QString section = QStringLiteral("Hint");
  const QString key = QString::fromLatin1(kHintKeys[index]);
  IniFile ini(SettingsFileName());
  // A missing key reads as true, so a hint shows until it is switched off.
  const bool show = ini.ReadBool(section, key, true);
  if (!show) return false;
  QStringList lines;
  // The empty first entry gives the joined text a leading blank line.
  for (const char* line : kHtmlHint) lines << QString::fromLatin1(line);
  const QString text = lines.join(QLatin1Char('\n'));
  const bool stop = hintRunner() ? hintRunner()(parent, text) : runHintWindow(parent, text);
  if (stop) {
    ini.WriteBool(section, key, false);
    ini.UpdateFile();
  }
  // Reports that the hint was shown, not whether it was switched off.
  return true;
}

bool IsLinkableKind(int kind) {
  // Only the remainder modulo 128 decides: kind 130 is matched exactly as kind 2.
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
