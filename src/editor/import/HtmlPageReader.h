#pragma once
// The hidden browser that loads an HTML page for import ("WebParser"). The
// page's own scripts never run, it opens no windows, a local page reads its
// files only through the program's own addresses (see ImportScheme.h), and a
// remote page reads no local file (nor what an XSLT style sheet loads, whose
// entities the engine would read past every filter). Once
// loaded, one script of the program's own walks the page and hands its
// elements over as a snapshot. Pictures the import needs are downloaded over
// http and https only, with limits on size and time.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/dwPageImport.h"

class QNetworkAccessManager;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace tavolin {

class ImportFileArea;
class ImportSchemeHandler;
class ParserPage;
class ParserRequestFilter;

class HtmlPageReader : public QObject {
  Q_OBJECT
 public:
  explicit HtmlPageReader(QObject* parent = nullptr);
  ~HtmlPageReader() override;

  // How long a page may load before it is stopped (the import then takes
  // what has loaded; a quarter of it more is waited for the stop), how long
  // the page may take to hand itself over, and what the downloads of one
  // import get (see ImportDownloader).
  static void SetLoadTimeout(int milliseconds);
  static int LoadTimeout();
  // The whole import's time, half as long again as the load's (60 seconds
  // for the program's 40): loading the page, laying it out for the walk,
  // reading its text where the browser cannot show it, and making its
  // objects with their files all end within it.
  static int ImportTimeLimit();
  // Tests: the walk first waits this long in the browser, as it does on a
  // page the browser takes long to lay out.
  static void SetWalkPauseForTest(int milliseconds);
  // Tests: the walk waits this long at each element it reads, as it does
  // on a page whose elements the browser takes long to read.
  static void SetWalkElementPauseForTest(int milliseconds);
  // What an import waited for (the page's load, the browser's answers, each
  // file), when the wait began and the moment it was to end by at the
  // latest (QDeadlineTimer::deadline(): milliseconds of the steady clock),
  // the import itself among them: tests read the import's time from them,
  // which a busy machine does not move. The last MaxNotedWaits are kept.
  struct Wait {
    QString step;
    qint64 began = 0, endsBy = 0;
  };
  static constexpr int MaxNotedWaits = 1000;
  static void NoteWait(const QString& step, QDeadlineTimer endsBy);
  static QList<Wait> NotedWaits();
  static void ClearNotedWaits();

  // The most characters the walk may hand over: its text and markup are
  // capped, but what the page holds beside them is not.
  static constexpr qint64 MaxAnswerChars = 160LL * 1000 * 1000;
  // Tests choose a smaller one (0 restores the program's).
  static void SetMaxAnswerCharsForTest(qint64 chars);
  static qint64 MaxAnswer();

  // The most memory the browser's page process may take for a page: past
  // it the process is ended and the load counts as broken. While the page
  // loads and is laid out it may take less: the walk that reads it for its
  // snapshot takes about half as much again, so a page past MaxLoadingBytes
  // before the walk would pass MaxBrowserBytes in it anyway, and ending it
  // early leaves the program the memory for the page's text.
  static constexpr qint64 MaxBrowserBytes = 640LL * 1024 * 1024;
  static constexpr qint64 MaxLoadingBytes = 480LL * 1024 * 1024;
  // How often the page process's memory is looked at: it can grow by some
  // 200 MB a second.
  static constexpr int MemoryCheckMs = 20;

  // The most frames the browser loads for one import, and how deep they may
  // nest (a frame of the page is 1 deep); past either a frame is refused and
  // named. Frames never come in with their content.
  static constexpr int MaxFrames = 32;
  static constexpr int MaxFrameDepth = 3;

  // Broken: the browser's page process ended on the page (it could not
  // lay it out, or needed more than MaxBrowserBytes: see exhausted()).
  enum class LoadResult { Loaded, Stopped, Failed, Cancelled, Broken };
  // How the browser's page process ended by itself during the last load or
  // walk (not for want of memory: see exhausted()).
  enum class ProcessEnd { None, Crashed, Killed, Failed };
  // Loads a local file path or an address and waits, pumping events, until
  // the page has loaded, was stopped after the time-out (or at stopBy when
  // that comes first), or cancelled() says so; a browser that has not
  // stopped by giveUp is given up on. status receives the browser's
  // progress texts.
  LoadResult load(const QString& address, const std::function<bool()>& cancelled,
                  const std::function<void(const QString&)>& status,
                  QDeadlineTimer stopBy = QDeadlineTimer(QDeadlineTimer::Forever),
                  QDeadlineTimer giveUp = QDeadlineTimer(QDeadlineTimer::Forever));
  // The loaded page as a snapshot (see ParseHtmlSnapshot); empty on failure.
  // The page gets as long as the load time-out to answer, and no longer
  // than until; unanswered says when it did not answer in time or its
  // process ended (the page is then let go).
  QByteArray snapshot(bool* unanswered = nullptr, QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
  ProcessEnd processEnd() const { return processEnd_; }
  // Which step of the last snapshot gave no answer: the page was not laid
  // out in time, the walk did not answer in time, or its answer was larger
  // than MaxAnswerChars (answerChars() then says how large).
  enum class Unanswered { None, Layout, Walk, TooLarge };
  Unanswered unansweredStep() const { return unansweredStep_; }
  qint64 answerChars() const { return answerChars_; }
  // The exit status of a page process that failed (ProcessEnd::Failed).
  int processExitCode() const { return processExitCode_; }
  // Lays out a page the program wrote (an imported page as the export
  // writes it) in a page of its own, which reads nothing but it and shows
  // scroll bars as a reader's browser does, and runs script on it: the
  // script's answer, or empty when the page was not laid out and did not
  // answer before until, or cancelled() said so. The page goes afterwards.
  QByteArray layOut(const QByteArray& html, const QString& script, const std::function<bool()>& cancelled,
                    QDeadlineTimer until);
  // Sends the browser to a blank page.
  void clear();
  // Lets the loaded page go, and the browser's process that held it, once
  // its snapshot is taken: the objects are made without it. What the page
  // was refused stays listed; the next load starts afresh.
  void release();
  // The address the browser shows now.
  QString url() const;
  // Pages are laid out as wide as a desktop browser's window, or wider.
  static constexpr int DesktopWidth = 1280;
  void setLayoutWidth(int pixels);
  int layoutWidth() const;
  // The last page loaded needed more memory than the browser may take, and
  // the limit it passed.
  bool exhausted() const { return overMemory_; }
  qint64 exhaustedLimit() const { return overMemoryLimit_; }
  // Requests the filter or the file handler refused (tests and the log).
  int refusedRequests() const;
  // The local files the page asked for and did not get, one line each: the
  // path and why; why the page itself was refused ("" when it was not).
  const QStringList& refusedFiles() const;
  const QString& refusedPage() const;
  // The files the import of the local page last loaded may take; null for
  // a web page.
  std::shared_ptr<ImportFileArea> localFiles() const;
  QWebEngineView* view() const { return view_; }

 private:
  void newPage();
  // Runs script in the page and waits until it answers, until runs out, or
  // the page's process holds more than memoryLimit; false when it did not
  // answer. json receives the answer as text.
  bool answer(const QString& script, qint64 memoryLimit, QDeadlineTimer until, QByteArray* json,
              const std::function<bool()>& cancelled = {});
  // Names the frames the guard script stopped, from its list as JSON.
  void nameStoppedFrames(const QByteArray& json);
  // Ends the page's process once it holds more than limit bytes.
  bool overMemory(qint64 limit);

  QWebEngineProfile* profile_ = nullptr;
  ParserRequestFilter* filter_ = nullptr;
  ImportSchemeHandler* files_ = nullptr;
  std::shared_ptr<ImportFileArea> area_;
  ParserPage* page_ = nullptr;
  QWidget* holder_ = nullptr;
  QWebEngineView* view_ = nullptr;
  bool overMemory_ = false;
  qint64 overMemoryLimit_ = 0;
  ProcessEnd processEnd_ = ProcessEnd::None;
  int processExitCode_ = 0;
  Unanswered unansweredStep_ = Unanswered::None;
  qint64 answerChars_ = 0;
};

// Downloads for the import: http and https only, no redirect to a less safe
// scheme, at most MaxFileBytes per file and MaxTotalBytes per import (for a
// local page, the total its browser's files share; see ImportFileArea). Every
// file must be in within the file time limit and all files of one import
// within the total time limit (a file that trickles in never stalls); a
// transfer that stalls for StallTimeoutMs ends sooner. What could not be
// had is listed with the reason.
class ImportDownloader : public THtmlImportServices {
 public:
  static constexpr qint64 MaxFileBytes = 32LL * 1024 * 1024;
  static constexpr qint64 MaxTotalBytes = 256LL * 1024 * 1024;
  static constexpr int StallTimeoutMs = 20000;
  // Both limits follow the page's load time-out: a file gets half of it, all
  // files of one import together as much as the load.
  static int FileTimeLimit();
  static int TotalTimeLimit();

  explicit ImportDownloader(std::function<bool()> cancelled = {},
                            std::function<void(const QString&)> status = {});
  ~ImportDownloader() override;
  // The import's end: no file is waited for past it, and the import makes
  // no object once it has passed (see OutOfTime); seconds names it.
  void setDeadline(QDeadlineTimer end, int seconds);
  bool Download(const QString& url, const QString& file) override;
  // The bytes of one address as far as they come before stopAt says, from
  // the bytes received so far, that the rest must do without them; stopped
  // then tells so and what came is kept. An answer larger than MaxFileBytes
  // is kept to its first MaxFileBytes, and overSize tells so. Empty when
  // nothing could be had (the reason is listed as for Download). silent
  // tells that the request went out and the server sent nothing at all (no
  // headers, no bytes) before it was given up on.
  QByteArray Read(const QString& url, const std::function<bool(qint64 received)>& stopAt, bool* stopped,
                  bool* overSize = nullptr, bool* silent = nullptr);
  QString OutOfTime() override;
  // What is left of the import's time once showing the objects made has
  // its share: the share grows with the objects and their text, and with
  // how much slower than at rest the machine made them.
  qint64 TimeLeftMs(int objects, qint64 textChars) override;
  QString OutOfTimeAhead() override;
  QString KeptForText() override;
  // The time showing that many objects on the design view may take here and
  // now; the making of the objects begins (the machine's pace is measured
  // from here).
  qint64 ShowingMs(int objects, qint64 textChars) const;
  void BeginMaking();
  bool Cancelled() override { return cancelled_ && cancelled_(); }
  bool Named(const QString& file) override;
  QString FlashPreview(const QString& movie, int width, int height) override;
  void Pump() override;
  void LeftOut(const QString& what) override;
  void Renamed(const QString& name, const QString& kept) override;
  // A file the browser asked for and did not get, named as it named it.
  void BrowserLeftOut(const QString& what);
  ImportFileArea* LocalFiles() override { return files_.get(); }
  // The files of the local page being imported (its browser's).
  void setLocalFiles(std::shared_ptr<ImportFileArea> files) { files_ = std::move(files); }
  // The bytes downloaded.
  qint64 totalBytes() const { return total_; }
  // What the import had to leave out, one line each: the address and why.
  const QStringList& leftOut() const { return leftOut_.lines; }
  // The files kept under a plain name of the program's, one line each.
  const QStringList& renamed() const { return renamed_.lines; }

 private:
  std::function<bool()> cancelled_;
  std::function<void(const QString&)> status_;
  // What the import took so far, and counting more: the local page's total
  // when there is one.
  qint64 spent() const;
  bool spend(qint64 bytes);
  QString usedUp() const;
  // A download into out; stopAt, stopped and overSize as for Read (without
  // overSize a larger file is refused whole).
  bool fetch(const QString& address, QByteArray& out, const std::function<bool(qint64)>& stopAt, bool* stopped,
             bool* overSize = nullptr, bool* silent = nullptr);

  QNetworkAccessManager* manager_ = nullptr;
  QElapsedTimer clock_;
  // How much slower than at rest this thread runs: the wall and processor
  // time of its work since the making began, between two looks close
  // together (a wait for another thread's work is no slowness of its own).
  mutable qint64 lastWallNs_ = -1, lastCpuNs_ = 0;
  mutable double busyWallNs_ = 0, busyCpuNs_ = 0;
  QDeadlineTimer end_{QDeadlineTimer::Forever};
  int endSeconds_ = 0;
  qint64 total_ = 0;
  // Lines told once each, in the order they came: a page may name
  // thousands of files, so what was told is looked up in a set.
  struct OnceLines {
    QStringList lines;
    QSet<QString> told;
    void add(const QString& line) {
      if (!told.contains(line)) {
        told.insert(line);
        lines << line;
      }
    }
  };
  OnceLines leftOut_;
  OnceLines browserLeftOut_;
  OnceLines renamed_;
  std::shared_ptr<ImportFileArea> files_;
};

}  // namespace tavolin
