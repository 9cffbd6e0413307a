#pragma once
// What the program does from the command line without a window: the usage
// text and the windowless export.

#include <QString>

namespace tavolin {

// The text `tavolin --help` prints.
QString CommandLineUsage();

// What the first arguments ask for.
enum class CommandLineRequest {
  Editor,      // [SITE]: the editor, opening SITE when given
  Help,        // --help, -h
  Export,      // --export SITE FOLDER
  DataFolder,  // --data-folder
  Wrong,       // an option the program does not know, or the wrong arguments to one
};
// args as main receives them, the program's name first. *why says what is
// wrong with a Wrong request.
CommandLineRequest ReadCommandLine(const QStringList& args, QString* why = nullptr);

// Exports the site file into folder as the editor's Export command does,
// its pictures drawn as opening the site draws them, in a working folder of
// its own that goes when it ends. Every message goes to standard error,
// naming the file or folder it is about. 0 when every file was written.
int ExportSiteCommand(const QString& siteFile, const QString& folder);

}  // namespace tavolin
