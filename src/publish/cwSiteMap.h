#pragma once
// The site map "sitemap.xml" of a site (sitemaps.org protocol 0.9), UTF-8.

#include <QString>
#include <QStringList>

namespace tavolin {

class TXMLWebSite;

class TTVLSiteMap {
 public:
  // Starts the lines with the XML declaration.
  explicit TTVLSiteMap(const TXMLWebSite* site);
  // Appends the url set: one url per page, in display order.
  void Build();
  // The lines as UTF-8, each ended by CR LF, through a temporary file.
  bool SaveToFile(const QString& path, QString* error = nullptr) const;
  // The bytes SaveToFile writes.
  QByteArray Bytes() const;
  // A site map's bytes without its dates: what says whether one differs
  // from another, a new day aside.
  static QByteArray Dateless(const QByteArray& bytes);
  const QStringList& Lines() const { return lines_; }

 private:
  QStringList lines_;
  const TXMLWebSite* site_;
};

// "1.0" for 10, "0.N" for 0 to 9; empty (no priority line) for anything else.
QString SiteMapPriority(const QString& tenths);

}  // namespace tavolin
