/*
 * Helpers that the per-kind object writers use to turn component attributes into page text. They
 * map integer attributes to words, build the two argument forms of plug-in markup (quoted pairs
 * for an activation-script call and `<param>` tags), and split comma and "name=value" attributes
 * into entries. They also fill `%s` colour templates and resolve published names and addresses by
 * list index. Text that will stand inside a script string and an attribute at once goes through
 * InertAddress. No state is shared: each function works only on its arguments and the writer's
 * attributes.
 */
#include "publish/ComponentHtmlKinds.h"

#include "model/dwModelUtil.h"
#include "publish/ComponentHtmlParts.h"
#include "publish/PublishUtil.h"

namespace tavolin {

// Fixed outside addresses, written as they are into the codebase, pluginspage, pluginurl and order
// attributes of generated pages.
const char* const FlashCabinetAddress =
    "https://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab";
const char* const FlashDownloadPage = "https://www.adobe.com/go/getflashplayer";
const char* const QuickTimeDownloadPage = "https://www.apple.com/quicktime/download/";
const char* const PaymentOrderAddress = "https://www.paypal.com/cgi-bin/webscr";
const char* const PaymentButtonImageBase = "https://www.paypal.com/en_US/i/btn/";

QString YesNoWord(int value) {
  return value != 0 ? QStringLiteral("true") : QStringLiteral("false");
}

// For example, 1 gives "opaque", 2 "transparent", and 0, a negative value or 7 all give "window".
QString WindowModeName(int value) {
  switch (value) {
    case 1: return QStringLiteral("opaque");
    case 2: return QStringLiteral("transparent");
    default: return QStringLiteral("window");
  }
}

QString RawSource(const ComponentWriter& w, const QString& exportName, const QString& localPath, FileKind kind) {
  // Publishing links the exported copy beside the page; preview points the browser at the file on
  // disk, checked against kind.
  if (w.Publishing()) return RelativeUrl(exportName);
  return LocalFileUrl(localPath, true, kind);
}

QString ScriptPair(const QString& name, const QString& value, bool last) {
  // The closing quote and comma are added together, so a chain ending with last=true gives a call
  // argument list with no trailing comma, e.g. ("id","a") gives "id","a", and with last it gives
  // "id","a".
  return QStringLiteral("\"") + JsEscape(name) + QStringLiteral("\",\"") + JsEscape(value) +
         (last ? QStringLiteral("\"") : QStringLiteral("\","));
}

QString ParamTag(const QString& name, const QString& value) {
  return QStringLiteral("<param name=\"") + HtmlEscape(name) + QStringLiteral("\" value=\"") +
         HtmlEscape(value) + QStringLiteral("\">\r\n");
}

QString NumberText(const ComponentWriter& w, const char* name) {
  return QString::number(w.AttrInt(name));
}

QStringList CommaList(const ComponentWriter& w, const char* name) {
  const QString text = w.Attr(name);
  // An empty attribute gives an empty list directly, so callers never see a single empty entry
  // from an unset attribute.
  if (text.isEmpty()) return {};
  return SplitCommaText(text);
}

QString EntryAt(const QStringList& list, int i) {
  // A negative or too-large index gives an empty string rather than failing, so parallel lists of
  // different lengths can be read at the same index.
  return i >= 0 && i < list.size() ? list.at(i) : QString();
}

QList<QPair<QString, QString>> NameValueLines(const QString& text) {
  QList<QPair<QString, QString>> out;
  QString t = text;
  // CRLF is folded first and then any lone CR, so all three line-ending styles split the same way.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString& line : t.split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty()) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Only the first '=' splits, so "a=b=c" gives ("a", "b=c"); names and values are not trimmed,
    // and " x " gives (" x ", "").
    if (eq < 0)
      out.append({line, QString()});
    else
      out.append({line.left(eq), line.mid(eq + 1)});
  }
  return out;
}

QString FillColourPattern(const QString& script, const QStringList& colours, bool* ok) {
  // Count first: a pattern that does not take exactly these colours stays as
  // it is rather than being filled halfway.
  int count = 0;
  for (qsizetype i = 0; i + 1 < script.size(); ++i) {
    if (script.at(i) != QLatin1Char('%')) continue;
    const QChar k = script.at(i + 1);
    if (k == QLatin1Char('s') || k == QLatin1Char('S')) ++count;
    // The character after a "%%" or "%s" is skipped so that "%%s" counts as a literal percent
    // followed by "s", not as a placeholder; the filling loop below reads the same way.
    if (k == QLatin1Char('%') || k == QLatin1Char('s') || k == QLatin1Char('S')) ++i;
  }
  if (count != colours.size()) {
    if (ok) *ok = false;
    return script;
  }
  QString out;
  out.reserve(script.size() + 64);
  int next = 0;
  for (qsizetype i = 0; i < script.size(); ++i) {
    const QChar c = script.at(i);
    if (c == QLatin1Char('%') && i + 1 < script.size()) {
      const QChar k = script.at(i + 1);
      if (k == QLatin1Char('%')) {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
      if (k == QLatin1Char('s') || k == QLatin1Char('S')) {
        // next cannot run past the list because the count above matched. For example, "a%s%%b%S"
        // with {"#f00","#0f0"} gives "a#f00%b#0f0", while a trailing lone '%' is copied as it is.
        out += colours.at(next++);
        ++i;
        continue;
      }
    }
    out += c;
  }
  if (ok) *ok = true;
  return out;
}

QString ColourValue(const QString& value) {
  QString out;
  for (QChar c : value)
    if (c == QLatin1Char('#') || (c.unicode() < 128 && c.isLetterOrNumber())) out += c;
  return out;
}

QString PublishedNameAt(const ComponentWriter& w, const char* listAttr, int i,
                        const QString& fallback) {
  const QStringList names = SplitCommaText(w.Attr(listAttr));
  const QString name = EntryAt(names, i);
  return name.isEmpty() ? fallback : name;
}

QString PublishedUrlAt(const ComponentWriter& w, const char* listAttr, int i, const QString& folder,
                       const QString& fallback) {
  const QStringList names = SplitCommaText(w.Attr(listAttr));
  // An entry that exists but is empty means no address, so this returns "" before a fallback can
  // be used. An index past the end falls through to folder plus fallback; for "a.jpg,,c.jpg",
  // index 1 gives "" and index 5 gives folder + fallback.
  if (i >= 0 && i < names.size() && names.at(i).isEmpty()) return QString();
  return RelativeUrl(folder + PublishedNameAt(w, listAttr, i, fallback));
}

QString InertAddress(const QString& address) {
  QString out;
  out.reserve(address.size() + 8);
  for (QChar c : address) {
    const ushort u = c.unicode();
    if (u == '"' || u == '\'' || u == '<' || u == '>' || u == '\\' || u == ' ' || u == '`' || u < 0x20)
      out += QLatin1Char('%') + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    else
      out += c;
  }
  return out;
}

}  // namespace tavolin
