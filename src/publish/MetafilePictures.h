#pragma once
// Browsers show no Windows metafiles: a text box's metafile picture goes to
// pages (previews and published ones) as the PNG it draws.

#include <QString>

#include <memory>

namespace tavolin {

class MetafileBudgetGroup;
struct MetafileLimits;
class TXMLWebPage;

// The PNG that the metafile at `local` (a stored reference) draws at its
// size, made once in the working folder under a name taken from the
// file's content. Empty for any other file, or when it cannot be drawn.
QString MetafileAsPng(const QString& local);

// The budget that every metafile drawn for one page's export, or for
// showing it in the editor, shares, so that a page of many costly pictures
// still ends in bounded time. While a PageMetafileBudgets lives, a page
// keeps one budget for all of the work (its pictures drawn ahead on other
// threads, then the page itself); otherwise each call gives a new one.
std::shared_ptr<MetafileBudgetGroup> PageMetafileBudget(const TXMLWebPage* page);
// The limits of the page budgets made from now on; MetafileBudgetGroup's
// defaults unless set.
void SetPageMetafileLimits(const MetafileLimits& limits);
MetafileLimits PageMetafileLimits();

// Drawn metafile pictures that their budget cut short, by the file drawn:
// why (empty: drawn whole, which forgets an earlier cut). Such a picture is
// never kept for another export, and an export names it.
void NoteMetafileDrawing(const QString& file, const QString& cutWhy);
QString MetafileDrawingCut(const QString& file);

class PageMetafileBudgets {
 public:
  PageMetafileBudgets();
  ~PageMetafileBudgets();
  PageMetafileBudgets(const PageMetafileBudgets&) = delete;
  PageMetafileBudgets& operator=(const PageMetafileBudgets&) = delete;
};

}  // namespace tavolin
