/*
 * Shows the once-only hint text in the dialog table's hint window unless the settings have
 * switched it off, and tells which object kinds carry a link of their own.
 */
#include "editor/window/wHint.h"

#include <QStringList>

#include "editor/window/EditorDialogs.h"
#include "model/dwWebComponent.h"
#include "model/gwGlobal.h"
#include "platform/IniFile.h"

namespace tavolin {

namespace {

// Settings keys in the "Hint" section, by hint index.
const char* const kHintKeys[] = {"ShowHtmlHint", "DeleteGlobalHint"};

// Joined with newlines, so the empty entries become blank lines.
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

}  // namespace

bool ShowOnceHint(int index, QWidget* parent) {
  if (index < 0 || index > 1) return false;
  const QString section = QStringLiteral("Hint");
  const QString key = QString::fromLatin1(kHintKeys[index]);
  IniFile ini(SettingsFileName());
  // A missing key reads as true, so a hint shows until the user stops it.
  const bool show = ini.ReadBool(section, key, true);
  if (!show) return false;
  QStringList lines;
  for (const char* line : kHtmlHint) lines << QString::fromLatin1(line);
  const QString text = lines.join(QLatin1Char('\n'));
  const auto& run = EditorDialogs().hint;
  // It is switched off only when a hint window exists and returns true; the file is written at
  // once.
  const bool stop = run && run(parent, text);
  if (stop) {
    ini.WriteBool(section, key, false);
    ini.UpdateFile();
  }
  return true;
}

bool IsLinkableKind(int kind) {
  // Only the remainder counts: for example, 130 answers as 2 does.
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
