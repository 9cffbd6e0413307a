#pragma once
// The help window: the program's own help pages (HTML in the data folder)
// shown in a window of the program, so that help is there with or without a
// desktop browser. It goes back and forward through the pages read, goes to
// the contents page, and follows links between the help pages itself; a link
// that leads out of the help goes to the desktop, which says why when it
// cannot open it.

#include <QMainWindow>
#include <QUrl>

class QAction;
class QTextBrowser;

namespace tavolin {

class HelpWindow : public QMainWindow {
  Q_OBJECT
 public:
  // folder: the help pages' folder (ending in "/"); its index.html is the
  // contents page.
  HelpWindow(const QString& folder, QWidget* parent = nullptr);

  // Shows a page of the help (the contents page when empty) and brings the
  // window to the front.
  void showPage(const QUrl& page = QUrl());
  // Follows a link of the shown page as a click does.
  void follow(const QUrl& link);

  QTextBrowser* browser() const { return browser_; }
  QUrl contentsPage() const;
  // Whether the address is a page of the help, shown here.
  bool isHelpPage(const QUrl& address) const;

  QAction* backAction() const { return back_; }
  QAction* forwardAction() const { return forward_; }
  QAction* contentsAction() const { return contents_; }

 private:
  void openOutside(const QUrl& address);
  void showTitle();

  QString folder_;
  QTextBrowser* browser_ = nullptr;
  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
  QAction* contents_ = nullptr;
};

}  // namespace tavolin
