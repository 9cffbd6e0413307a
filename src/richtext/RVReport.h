#pragma once
// The off-screen renderer: lays a document out for a width, splits it into
// pages of a given height and draws a chosen page onto any painter (a
// QImage when a text box is published as a picture, a preview).

#include <QString>

#include <vector>

#include "richtext/CRVFData.h"
#include "richtext/RVFuncs.h"

class QPainter;

namespace tavolin {

// The document the renderer lays out, with its pages.
class TReportRVData : public TCustomRVFormattedData {
 public:
  struct Page {
    int FirstDrawItem = 0;
    int LastDrawItem = -1;
    int StartY = 0;  // document y drawn at the page's top
    int Height = 0;  // height of the page's content
  };
  std::vector<Page> Pages;
  int NextDrawItem = 0;  // first draw item of the next page
  bool Formatted = false;
};

class TRVReportHelper {
 public:
  TRVReportHelper();

  TReportRVData& RichText() { return data_; }
  // Lays the document out for Width pixels (margins kept, top and bottom
  // margins not counted on pages); the pass counter wraps after 9999.
  void Init(int width);
  // Puts the next lines that fit in PageHeight on a new page; false when the
  // whole document already stands on pages.
  bool FormatNextPage(int pageHeight);
  // Draws page PageNo (1-based) with its top at the painter's origin, cut
  // at Height; nothing for a page that does not exist.
  void DrawPage(int pageNo, QPainter& painter, bool preview, int height);
  int PagesCount() const { return int(data_.Pages.size()); }

  TRVColorMode ColorMode = rvcmColor;
  bool PreviewCorrection = false;
  bool TransparentBackground = false;
  int LastPageHeight = 0;
  int PassCounter = 0;

 private:
  TReportRVData data_;
};


}  // namespace tavolin
