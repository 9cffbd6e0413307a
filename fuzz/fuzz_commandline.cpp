// Argument lists as a script or a user types them, arguments separated by
// NUL bytes: nothing may crash, every argument is placed once or the request
// is wrong with a reason, and only the window system's own options reach it.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/CommandLine.h"

using namespace tavolin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringList args{QStringLiteral("tavolin")};
  for (const QByteArray& a : bytes.split('\0')) args << QString::fromUtf8(a);
  const CommandLine line = ReadCommandLine(args);
  if ((line.request == CommandLineRequest::Wrong) == line.why.isEmpty()) std::abort();
  if (line.request == CommandLineRequest::Wrong &&
      (!line.site.isEmpty() || !line.folder.isEmpty() || !line.toolkit.isEmpty()))
    std::abort();
  if (line.request == CommandLineRequest::Export && (line.site.isEmpty() || line.folder.isEmpty())) std::abort();
  if (line.request != CommandLineRequest::Export && !line.folder.isEmpty()) std::abort();
  // Every option Qt gets starts with one dash, and stands before any "--".
  const qsizetype end = args.indexOf(QStringLiteral("--"));
  for (qsizetype i = 0; i < line.toolkit.size(); ++i) {
    const QString& t = line.toolkit.at(i);
    const qsizetype at = args.indexOf(t, 1);
    if (at < 0 || (end >= 0 && at > end)) std::abort();
  }
  if (!line.toolkit.isEmpty() && (!line.toolkit.first().startsWith(u'-') || line.toolkit.first().startsWith(QStringLiteral("--"))))
    std::abort();
  // The site and folder are arguments as given, never options of ours.
  for (const QString& named : {line.site, line.folder}) {
    if (named.isEmpty()) continue;
    if (!args.contains(named)) std::abort();
    if (end < 0 && (named == QStringLiteral("--export") || named == QStringLiteral("--help"))) std::abort();
  }
  // The same arguments give the same answer.
  const CommandLine again = ReadCommandLine(args);
  if (again.request != line.request || again.site != line.site || again.folder != line.folder ||
      again.toolkit != line.toolkit)
    std::abort();
  return 0;
}
