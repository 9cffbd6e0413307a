#pragma once
// The print component: owns a printable document, keeps the state of its
// pagination and draws scaled previews of its pages.

#include <QMargins>
#include <QSize>

#include <functional>
#include <memory>

class QByteArray;
class QIODevice;
class QImage;
class QPainter;
class QPaintDevice;
class QRect;

namespace tavolin {

class TCustomMainPtblRVData;
class TCustomRVFormattedData;
class TRVBackground;
class TRVRawRecordItemInfo;

class TCustomRVPrint {
 public:
  virtual ~TCustomRVPrint();

  // The printable document; the component's own subclass makes it.
  TCustomMainPtblRVData& Data() { return *data_; }
  const TCustomMainPtblRVData& Data() const { return *data_; }

  // Draws page PageNo scaled into Rect: the rectangle is filled white first,
  // then the page with its margins is mapped onto it.
  void DrawPreview(int pageNo, QPainter& painter, const QRect& rect);
  // The printable document shows Source's items (it never copies or frees
  // them) with Source's style sheet, margins, colour and background; false,
  // and nothing changed, when the document keeps items of its own.
  bool AssignSource(TCustomRVFormattedData& source);
  // Reads RVF into a printable document that keeps items of its own: a
  // stored layout sets its margins, widths and direction and, for a saved
  // part of a document, the list its first paragraph continues; the stored
  // colour and background are taken. False when the read fails, and for a
  // document that shows another document's items (nothing read then).
  bool LoadRVF(const QByteArray& rvf);
  bool LoadRVFFromStream(QIODevice& stream);

  bool PreviewCorrection = true;
  // The picture an embedded control is printed as; a null picture (or no
  // handler) prints the control's stand-in panel.
  std::function<void(TCustomRVPrint* sender, const TRVRawRecordItemInfo& control, QImage& bitmap)>
      OnPrintComponent;
  // Device pixels left free at the top of the first page.
  int FirstPageOffset = 0;
  // Where the document ends on the last page, from the top of its content.
  int LastPageBottom = 0;

 protected:
  // Takes the document the subclass made.
  void SetData(TCustomMainPtblRVData* data);

 private:
  TCustomMainPtblRVData* data_ = nullptr;
  // The background read with a document.
  std::unique_ptr<TRVBackground> background_;
};

// Prints an editor's or a viewer's document: AssignSource shows its items
// (never copied), FormatPages lays them out for a device and a page size
// and cuts them into pages, DrawPage draws any of them.
class TRVDocumentPrinter : public TCustomRVPrint {
 public:
  TRVDocumentPrinter();
  ~TRVDocumentPrinter() override;

  // Lays the assigned document out for pages of PageSize device pixels of
  // Device (null: the engine's 96 dpi), Margins (device pixels) kept free
  // around the print area; the page count, 0 without a document to print.
  int FormatPages(const QPaintDevice* device, const QSize& pageSize, const QMargins& margins);
  int PagesCount() const;
  // Draws page PageNo (from 1) with the page's corner at the painter's
  // origin, in device pixels; ERichTextError for a page that does not exist.
  void DrawPage(int pageNo, QPainter& painter);
  QSize PageSize() const { return pageSize_; }

  // The colour mode pages are drawn in (printer colours by default) and
  // whether the document's own colour is left out.
  int ColorMode() const;
  void SetColorMode(int mode);
  bool TransparentBackground() const;
  void SetTransparentBackground(bool value);

 private:
  std::unique_ptr<TCustomMainPtblRVData> data_;
  QSize pageSize_;
};

}  // namespace tavolin
