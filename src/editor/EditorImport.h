#pragma once
// The dialogs of the import and print commands, replaceable so that tests
// never show one; empty functions restore the program's own.

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

namespace tavolin {

class TfrmImportProject;

struct ImportDialogs {
  // "Import HTML Page": true with the address on OK.
  std::function<bool(QWidget* parent, QString* address)> importHtml;
  // The older page files chosen (empty when cancelled).
  std::function<QStringList(QWidget* parent)> oldPageFiles;
  // The site file to take a page from (empty when cancelled).
  std::function<QString(QWidget* parent, const QString& startFolder)> projectFile;
  // "Import Page from Another Project", filled: true on OK.
  std::function<bool(TfrmImportProject* dialog)> projectPage;
  // The page setup dialog on the session's printer.
  std::function<bool(QWidget* parent, QPrinter* printer)> pageSetup;
};
void SetImportDialogs(const ImportDialogs& dialogs);

// Whether an HTML import runs now (late browser events change nothing after it).
bool HtmlImportRunning();
// How long the progress window shows that a page could not be opened.
void SetImportFailurePause(int milliseconds);
// The printer whose page settings Page Setup keeps for the session.
QPrinter* SessionPrinter();

}  // namespace tavolin
