#pragma once
// How the page import's browser reads local files: through the program's
// own scheme, whose handler answers from the files the import's area lets
// through (see model/ImportFiles.h). The browser's own file access is off.

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWebEngineUrlRequestJob>
#include <map>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QStringList>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <memory>

namespace tavolin {

class ImportFileArea;
class TDrawingBudget;
class TDrawingJob;

// Makes the scheme known to the browser engine: before the application
// object exists (the program's main, the tests' main).
void RegisterImportScheme();

class ImportSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  explicit ImportSchemeHandler(QObject* parent = nullptr);
  ~ImportSchemeHandler() override;
  // The files of the current import; none (every request refused) for null.
  void setArea(std::shared_ptr<ImportFileArea> area);
  ImportFileArea* area() const { return area_.get(); }
  // Lets the area go, keeping what was refused; drawings under way stop.
  void close();
  // Drawings under way or waiting for their turn.
  int drawingsPending() const { return int(drawing_.size()); }
  void requestStarted(QWebEngineUrlRequestJob* job) override;
  // The files refused or missing since the area was set, one line each:
  // the path and why.
  const QStringList& refused() const { return refused_; }
  // The page itself was refused, and why ("" when it was not).
  const QString& pageRefused() const { return pageRefused_; }
  // Names a file refused (the path and why), once.
  void refuse(const QString& what);
  // Counts one more of what key stands for, on one line that line(n) words
  // for n of them.
  void refuseCounted(const QString& key, const std::function<QString(int)>& line);

  // The request filter saw the page ask for url as a style sheet.
  void expectStyleSheet(const QUrl& url);

  // A page the program wrote itself (an imported page as the export writes
  // it), answered at OwnPageUrl() until it is set to none (a null array).
  void setOwnPage(QByteArray html);
  static QUrl OwnPageUrl();

  // All the style sheets of one import together.
  static constexpr qint64 kMaxStyleBytes = 32LL * 1024 * 1024;

 private:
  static QString styleUsedUp();

  std::shared_ptr<ImportFileArea> area_;
  QStringList refused_;
  // Lines of refuseCounted: the line's place and how many it counts.
  QHash<QString, std::pair<qsizetype, int>> counted_;
  QString pageRefused_;
  // Pixels of the drawings drawn as pictures for the browser.
  std::shared_ptr<TDrawingBudget> drawnPixels_;
  // What each drawing gave: the picture, or why none.
  QHash<QString, std::pair<QByteArray, QString>> drawn_;
  // Drawings are drawn one at a time on a thread of their own, so that the
  // window answers and the page's load can stop them; each with the
  // requests waiting for it, in the order asked.
  struct Drawing {
    std::unique_ptr<TDrawingJob> job;
    QList<QPointer<QWebEngineUrlRequestJob>> requests;
    bool started = false;
  };
  std::map<QString, Drawing> drawing_;
  QStringList drawingOrder_;
  QTimer drawingTick_;
  // Answers a request: bytes of type, or refused for why.
  void answer(QWebEngineUrlRequestJob* job, const QString& path, bool isPage, QByteArray type, QByteArray bytes,
              QString why);
  // A picture drawn for the browser, given once more: counted against the
  // import's total.
  void answerDrawing(QWebEngineUrlRequestJob* job, const QString& path);
  // Starts the next drawing when none is under way; answers those done and
  // stops those no request waits for any more (the page stopped loading).
  void checkDrawings();
  void stopDrawings();
  qint64 styleBytes_ = 0;
  QSet<QUrl> styleRequests_;
  QByteArray ownPage_;
};

}  // namespace tavolin
