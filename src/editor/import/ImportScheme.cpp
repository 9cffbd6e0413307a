#include "editor/import/ImportScheme.h"

#include <QBuffer>
#include <QSet>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "model/ImportFiles.h"
#include "model/dwPageImport.h"

namespace tavolin {

void RegisterImportScheme() {
  if (QWebEngineUrlScheme::schemeByName(kImportScheme).name() == kImportScheme) return;
  QWebEngineUrlScheme scheme(kImportScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  // No flags: its pages may read nothing local but its own addresses, and
  // what any page asks of it the handler judges (a web page's import
  // reads no file at all).
  QWebEngineUrlScheme::registerScheme(scheme);
}

void ImportSchemeHandler::setArea(std::shared_ptr<ImportFileArea> area) {
  area_ = std::move(area);
  refused_.clear();
  pageRefused_.clear();
}

void ImportSchemeHandler::refuse(const QString& what) {
  constexpr int kMaxLines = 1000;
  if (refused_.size() < kMaxLines && !refused_.contains(what)) refused_ << what;
}

void ImportSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QString path = ImportPathOfUrl(job->requestUrl());
  const bool isPage = area_ && !path.isEmpty() && path == area_->Page();
  QString why;
  QByteArray type;
  QByteArray bytes;
  if (path.isEmpty() || job->requestMethod() != "GET") {
    why = QStringLiteral("not a file the import reads");
  } else if (!area_) {
    why = QStringLiteral("a file of this computer, named by a web page");
  } else if ((type = ImportContentType(path, isPage)).isEmpty()) {
    why = ImportXmlRefusal();
  } else {
    area_->Read(path, &bytes, &why, ImportFileArea::kMaxFileBytes);
  }
  if (!why.isEmpty()) {
    const QString shown = path.isEmpty() ? job->requestUrl().toDisplayString().left(300) : path;
    // A missing page is said to be missing by the import.
    if (isPage && why != QStringLiteral("not found")) pageRefused_ = why;
    refuse(shown + QStringLiteral(" (") + why + QLatin1Char(')'));
    job->fail(why == QStringLiteral("not found") ? QWebEngineUrlRequestJob::UrlNotFound
                                                 : QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The pictures written into an HTML page are the import's to read.
  if (isPage && type == "text/html") bytes = SetAsideInlinePictures(bytes);
  auto* buffer = new QBuffer(job);
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  job->reply(type, buffer);
}

}  // namespace tavolin
