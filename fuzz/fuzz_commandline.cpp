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
  // What Qt gets is taken from the arguments in their order (a subsequence),
  // starting with an option of one dash.
  qsizetype from = 1;
  for (const QString& t : line.toolkit) {
    from = args.indexOf(t, from);
    if (from < 0) std::abort();
    ++from;
  }
  if (!line.toolkit.isEmpty() && (!line.toolkit.first().startsWith(u'-') || line.toolkit.first().startsWith(QStringLiteral("--"))))
    std::abort();
  const qsizetype end = args.indexOf(QStringLiteral("--"));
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
