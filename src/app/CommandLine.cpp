#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editor/output/EditorSiteOutput.h"
#include "model/PagePublication.h"
#include "model/WorkingFolders.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileNames.h"

namespace tavolin {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

void say(const QString& text) {
  std::fprintf(stderr, "Tavolin: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

// The working folder of the export goes however the export ends; the
// private temporary folder and what other processes keep there stay.
struct SessionFolderScope {
  ~SessionFolderScope() { CloseSessionFolder(); }
};

struct OpenSiteScope {
  explicit OpenSiteScope(TXMLWebSite* site) { CurrentSite = site; }
  ~OpenSiteScope() { CurrentSite = nullptr; }
};

// Why the folder cannot take the export; empty when it can (made if missing).
QString unwritableFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (info.exists() && !info.isDir()) return S("it is not a folder");
  if (!ForceFolder(folder)) return S("the folder cannot be made");
  if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
    return S("it cannot be written (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
  return QString();
}

}  // namespace

QString CommandLineUsage() {
  return S("Usage: tavolin [SITE]\n"
           "       tavolin --export SITE FOLDER\n"
           "       tavolin --data-folder\n"
           "       tavolin --help\n"
           "\n"
           "  SITE                  a site file (.wss) to open in the editor; without it the\n"
           "                        editor starts with a new site\n"
           "  --export SITE FOLDER  writes the site's pages, pictures and files into FOLDER\n"
           "                        as File > Export does, without a window; messages go to\n"
           "                        standard error, and the exit status is 0 only when every\n"
           "                        file was written\n"
           "  --data-folder         prints the folder the program reads its data from\n"
           "                        (templates, page styles, scripts)\n"
           "  --help, -h            prints this text\n"
           "  --                    ends the options: what follows is a file or folder name,\n"
           "                        even one that starts with \"-\"\n"
           "\n"
           "Options may stand before or after SITE and FOLDER (tavolin SITE --export FOLDER).\n"
           "Qt's own options (-style NAME, -platform NAME, -reverse ...) are passed on to Qt;\n"
           "--export takes none that needs a display or names a file, and leaves out those\n"
           "that act on windows only (-qwindowtitle, -geometry ...).\n");
}

namespace {

// What the export, which shows no window, does with one of Qt's options.
enum class Windowless {
  Pass,    // nothing to do with windows or files: Qt gets it
  Ignore,  // acts on windows only: dropped
  Refuse,  // needs a display, or has Qt read a file or load a plugin: wrong
};

// Qt's own options, taken as Qt takes them: with their value in the next
// argument, or (the ones Qt reads so) after "=".
struct ToolkitOption {
  const char* name;
  bool value;
  bool joined;  // "-name=value" too
  Windowless windowless;
  bool file;  // the value names a file Qt reads
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"-platform", true, false, Windowless::Refuse, false},
    {"-platformpluginpath", true, false, Windowless::Refuse, false},
    {"-platformtheme", true, false, Windowless::Refuse, false},
    {"-plugin", true, false, Windowless::Refuse, false},
    {"-qwindowgeometry", true, false, Windowless::Ignore, false},
    {"-qwindowicon", true, false, Windowless::Refuse, true},
    {"-qwindowtitle", true, false, Windowless::Ignore, false},
    {"-session", true, false, Windowless::Ignore, false},
    {"-display", true, false, Windowless::Refuse, false},
    {"-geometry", true, false, Windowless::Ignore, false},
    {"-title", true, false, Windowless::Ignore, false},
    {"-name", true, false, Windowless::Ignore, false},
    {"-style", true, true, Windowless::Pass, false},
    {"-stylesheet", true, true, Windowless::Refuse, true},
    {"-reverse", false, false, Windowless::Pass, false},
    {"-widgetcount", false, false, Windowless::Pass, false},
    {"-nograb", false, false, Windowless::Ignore, false},
    {"-dograb", false, false, Windowless::Ignore, false},
};

const ToolkitOption* toolkitOption(const QString& a) {
  for (const ToolkitOption& o : kToolkitOptions) {
    const QString name = S(o.name);
    if (a == name || (o.joined && a.startsWith(name + u'=') && a.size() > name.size() + 1)) return &o;
  }
  return nullptr;
}

// The value of an option read from toolkit at i (and the next argument
// when it stands apart).
QString optionValue(const QStringList& toolkit, int i, const ToolkitOption& o) {
  const QString& a = toolkit.at(i);
  return a == S(o.name) ? toolkit.value(i + 1) : a.mid(qsizetype(std::strlen(o.name)) + 1);
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& args, const QList<QByteArray>& spelt) {
  CommandLine line;
  bool help = false, exporting = false, dataFolder = false;
  QStringList operands;
  QList<QByteArray> operandBytes;
  const auto wrong = [&](const QString& text) {
    line = CommandLine();
    line.request = CommandLineRequest::Wrong;
    line.why = text;
    return line;
  };
  bool options = true;
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if (!options || a == S("-") || !a.startsWith(u'-')) {
      if (a.isEmpty()) return wrong(S("an empty argument names no file."));
      operands << a;
      operandBytes << spelt.value(i);
      continue;
    }
    if (a == S("--")) {
      options = false;
    } else if (a == S("--help") || a == S("-h")) {
      help = true;
    } else if (a == S("--export")) {
      exporting = true;
    } else if (a == S("--data-folder")) {
      dataFolder = true;
    } else {
      const ToolkitOption* known = toolkitOption(a);
      if (!known) return wrong(S("there is no option %1.").arg(a));
      line.toolkit << a;
      if (known->value && a == S(known->name)) {
        if (i + 1 >= args.size()) return wrong(S("%1 takes a value after it.").arg(a));
        line.toolkit << args.at(++i);
      }
      // Qt would wait on a pipe or a device for ever before the program
      // could say a word.
      if (known->file) {
        const QString file = optionValue(line.toolkit, int(line.toolkit.size()) - (a == S(known->name) ? 2 : 1), *known);
        const QFileInfo info(file);
        if (info.exists() && !info.isFile())
          return wrong(S("%1 names %2, which is no regular file.").arg(S(known->name), file));
      }
    }
  }
  if (help) {
    line.request = CommandLineRequest::Help;
    return line;
  }
  if (exporting && dataFolder) return wrong(S("--export and --data-folder cannot be given together."));
  if (exporting) {
    if (operands.size() != 2) return wrong(S("--export takes a site file and a folder."));
    // The export shows no window and needs no display: what would need one,
    // or have Qt read a file, is refused; what acts on windows only is dropped.
    QStringList kept;
    for (int i = 0; i < line.toolkit.size(); ++i) {
      const ToolkitOption& o = *toolkitOption(line.toolkit.at(i));
      const bool apart = o.value && line.toolkit.at(i) == S(o.name);
      const QString value = o.value ? optionValue(line.toolkit, i, o) : QString();
      const bool offscreen = S(o.name) == S("-platform") && value == S("offscreen");
      if (o.windowless == Windowless::Refuse && !offscreen)
        return wrong(S("--export runs without a window and cannot take %1%2.")
                         .arg(S(o.name), o.value ? S(" ") + value : QString()));
      if (o.windowless != Windowless::Ignore) {
        kept << line.toolkit.at(i);
        if (apart) kept << line.toolkit.at(i + 1);
      }
      if (apart) ++i;
    }
    line.toolkit = kept;
    line.request = CommandLineRequest::Export;
    line.site = operands.at(0);
    line.folder = operands.at(1);
    line.folderSpelt = operandBytes.at(1);
    return line;
  }
  if (dataFolder) {
    if (!operands.isEmpty()) return wrong(S("--data-folder takes nothing else (%1).").arg(operands.first()));
    line.request = CommandLineRequest::DataFolder;
    return line;
  }
  if (operands.size() > 1)
    return wrong(S("the editor opens one site file; %1 is one too many.").arg(operands.at(1)));
  line.request = CommandLineRequest::Editor;
  if (!operands.isEmpty()) line.site = operands.first();
  return line;
}

int ExportSiteCommand(const QString& siteFile, const QString& folder, const QByteArray& folderSpelt) {
  InitPaths();
  ReadSettingsFile();
  const QFileInfo file(siteFile);
  if (!file.exists()) {
    // A name that is not UTF-8 reaches the program spoilt: the file is there.
    const QString unreadable = UnreadableNameMessage(siteFile);
    say(unreadable.isEmpty() ? S("%1: there is no such file.").arg(siteFile) : unreadable);
    return 1;
  }
  if (file.isDir()) {
    say(S("%1 is a folder, not a site file.").arg(siteFile));
    return 1;
  }
  if (folder.trimmed().isEmpty()) {
    say(S("No export folder was named."));
    return 1;
  }
  // Its own working folder: other windows and exports of the user keep theirs.
  const SessionFolderScope session;
  QString why;
  if (OpenSessionFolder(&why).isEmpty()) {
    say(S("No working folder can be made in %1: %2").arg(TempFolder, why));
    return 1;
  }
  TXMLWebSite site;
  if (site.LoadFromFile(siteFile) != slSite) {
    say(S("%1 is no site file Tavolin can read.").arg(siteFile));
    return 1;
  }
  site.SetFileName(file.absoluteFilePath());
  // Page names the file spoilt were made plain as it opened: said here, once,
  // escaped, and never written.
  for (const QString& note : TakeOpeningNotes(&site)) say(note);
  const QString out = QDir(folder).absolutePath();
  // Made anew under the spoilt name, it would be another folder.
  if (const QString unreadable = UnwritableFolderNameMessage(out, folderSpelt); !unreadable.isEmpty()) {
    say(S("The site %1 cannot be exported there. ").arg(siteFile) + unreadable);
    return 1;
  }
  // Told before any picture is drawn.
  if (const QString cannot = unwritableFolder(out); !cannot.isEmpty()) {
    say(S("The site %1 cannot be exported into %2: %3.").arg(siteFile, out, cannot));
    return 1;
  }
  const OpenSiteScope open(&site);
  // The export draws each page's pictures itself, under the page's budget,
  // as the editor's Export command does.
  QString report;
  const bool ok = ExportSiteToFolder(&site, out, &report);
  if (!report.isEmpty()) say(report);
  if (!ok) say(S("The site %1 was not exported completely into %2.").arg(siteFile, out));
  return ok ? 0 : 1;
}

}  // namespace tavolin
