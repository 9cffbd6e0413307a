#pragma once
// The design view: a browser that renders the design document. Operations
// queued on the document run as one batch per event-loop turn in a script
// world of their own; the page's own scripts never run, nothing remote loads
// and the view never navigates away or opens windows.

#include <QSize>
#include <QWebEngineView>

#include <functional>

class QTimer;
class QWebEngineProfile;

namespace tavolin {

class DesignDocument;
class DesignPage;

class DesignView : public QWebEngineView {
  Q_OBJECT
 public:
  explicit DesignView(QWidget* parent = nullptr);
  ~DesignView() override;

  DesignDocument* document() const { return doc_; }
  // The blank document has loaded and no batch waits for it.
  bool isReady() const { return ready_; }
  bool hasPendingWork() const;
  // Loads a fresh blank document; the mirror is replayed onto it.
  void reload();
  // Runs a script in the program's world; the result goes to done (tests).
  void runInProgramWorld(const QString& script, std::function<void(const QVariant&)> done);
  // Navigations and new windows the view refused (for tests and the log).
  int refusedNavigations() const;

  static constexpr int LoadTimeoutMs = 15000;

 signals:
  void ready();
  // A batch of operations has run in the page.
  void batchApplied();
  void loadTimedOut();

 private:
  void scheduleFlush();
  void flush();
  void onLoadFinished(bool ok);

  QWebEngineProfile* profile_ = nullptr;
  DesignPage* page_ = nullptr;
  DesignDocument* doc_ = nullptr;
  QTimer* loadTimer_ = nullptr;
  bool ready_ = false;
  bool flushScheduled_ = false;
  bool runtimeSent_ = false;
  QSize sentExtent_;
  int inFlight_ = 0;
};

}  // namespace tavolin
