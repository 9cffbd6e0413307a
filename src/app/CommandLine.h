#pragma once
// What the program does from the command line without a window: the usage
// text, the reading of the arguments and the windowless export.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavolin {

// The text `tavolin --help` prints.
QString CommandLineUsage();

// What the arguments ask for.
enum class CommandLineRequest {
  Editor,      // [SITE]: the editor, opening SITE when given
  Help,        // --help, -h
  Export,      // --export SITE FOLDER
  DataFolder,  // --data-folder
  Wrong,       // an argument the program cannot place
};

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::Editor;
  QString site;    // Editor (empty: a new site) and Export
  QString folder;  // Export
  QByteArray folderSpelt;  // the folder's bytes as given (empty when not known)
  // The window system's own options (-style fusion, -platform offscreen ...),
  // each with its value, in the order given: only these reach Qt.
  QStringList toolkit;
  QString why;  // what is wrong with a Wrong request
};

// args as main receives them, the program's name first; spelt, when given,
// the bytes of each (a name that is not UTF-8 reaches args spoilt). Options
// may stand before or after the site file and the folder; "--" ends the
// options, so that a file named like one can be given.
CommandLine ReadCommandLine(const QStringList& args, const QList<QByteArray>& spelt = {});

// Exports the site file into folder as the editor's Export command does,
// its pictures drawn as opening the site draws them, in a working folder of
// its own that goes when it ends. Every message goes to standard error,
// naming the file or folder it is about. 0 when every file was written.
// folderSpelt: the folder's bytes as given, when known; a folder whose
// name is not UTF-8 is refused, never made under another name.
int ExportSiteCommand(const QString& siteFile, const QString& folder, const QByteArray& folderSpelt = QByteArray());

}  // namespace tavolin
