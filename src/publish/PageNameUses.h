#pragma once
// While one lives, the ids (case-folded) of the pages whose file names the
// HTML written meanwhile names: a link to a page, a frame showing one. The
// page writers report each page they name through Note.

#include <QSet>
#include <QString>

namespace tavolin {

class PageNameUses {
 public:
  PageNameUses();
  ~PageNameUses();
  PageNameUses(const PageNameUses&) = delete;
  PageNameUses& operator=(const PageNameUses&) = delete;
  const QSet<QString>& Ids() const { return ids_; }
  static void Note(const QString& pageId);

 private:
  QSet<QString> ids_;
  PageNameUses* outer_;
};

}  // namespace tavolin
