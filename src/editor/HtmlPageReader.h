#pragma once
// The hidden browser that loads an HTML page for import ("WebParser"). The
// page's own scripts never run, it opens no windows, a local page reads no
// file outside its own folder, and a remote page reads no local file. Once
// loaded, one script of the program's own walks the page and hands its
// elements over as a snapshot. Pictures the import needs are downloaded over
// http and https only, with limits on size and time.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

#include "model/dwPageImport.h"

class QNetworkAccessManager;
class QWebEngineProfile;
class QWebEngineView;

namespace tavolin {

class ParserPage;
class ParserRequestFilter;

class HtmlPageReader : public QObject {
  Q_OBJECT
 public:
  explicit HtmlPageReader(QObject* parent = nullptr);
  ~HtmlPageReader() override;

  // How long a page may load before it is stopped (the import then takes
  // what has loaded), and how long after the stop the reader waits at most.
  static void SetLoadTimeout(int milliseconds);
  static int LoadTimeout();

  enum class LoadResult { Loaded, Stopped, Failed, Cancelled };
  // Loads a local file path or an address and waits, pumping events, until
  // the page has loaded, was stopped after the time-out, or cancelled()
  // says so. status receives the browser's progress texts.
  LoadResult load(const QString& address, const std::function<bool()>& cancelled,
                  const std::function<void(const QString&)>& status);
  // The loaded page as a snapshot (see ParseHtmlSnapshot); empty on failure.
  QByteArray snapshot();
  // Sends the browser to a blank page.
  void clear();
  // The address the browser shows now.
  QString url() const;
  // Requests the filter refused (tests and the log).
  int refusedRequests() const;
  QWebEngineView* view() const { return view_; }

 private:
  void newPage();

  QWebEngineProfile* profile_ = nullptr;
  ParserRequestFilter* filter_ = nullptr;
  ParserPage* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
};

// Downloads for the import: http and https only, no redirect to a less safe
// scheme, at most MaxFileBytes per file and MaxTotalBytes per import, each
// transfer ended when it stalls for TransferTimeoutMs.
class ImportDownloader : public THtmlImportServices {
 public:
  static constexpr qint64 MaxFileBytes = 32LL * 1024 * 1024;
  static constexpr qint64 MaxTotalBytes = 256LL * 1024 * 1024;
  static constexpr int TransferTimeoutMs = 20000;

  explicit ImportDownloader(std::function<bool()> cancelled = {},
                            std::function<void(const QString&)> status = {});
  ~ImportDownloader() override;
  bool Download(const QString& url, const QString& file) override;
  QString FlashPreview(const QString& movie, int width, int height) override;
  void Pump() override;
  qint64 totalBytes() const { return total_; }

 private:
  std::function<bool()> cancelled_;
  std::function<void(const QString&)> status_;
  QNetworkAccessManager* manager_ = nullptr;
  qint64 total_ = 0;
};

}  // namespace tavolin
