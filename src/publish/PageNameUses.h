#pragma once
// While one lives, the ids (case-folded) of the pages whose file names the
// HTML written meanwhile names: a link to a page, a frame showing one; and
// whether it carries the site's link styles. The page writers report each
// page they name through Note, the style block through NoteLinkStyles.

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
  bool LinkStyles() const { return linkStyles_; }
  static void Note(const QString& pageId);
  static void NoteLinkStyles();

 private:
  QSet<QString> ids_;
  bool linkStyles_ = false;
  PageNameUses* outer_;
};

}  // namespace tavolin
