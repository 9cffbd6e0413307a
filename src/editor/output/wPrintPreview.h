#pragma once
// The print preview: the page as it will come out on paper, drawn from the
// printed document one visible part at a time, so that it takes no more
// memory for a long page or a close zoom than for what the window shows.

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPageLayout>

#include <memory>

class QAction;
class QBuffer;
class QLabel;
class QPdfDocument;

namespace tavolin {

// The pages of a PDF document under one another, drawn as they come into view.
class TPreviewPages : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TPreviewPages(QWidget* parent = nullptr);
  ~TPreviewPages() override;

  // Shows the document (PDF bytes); false when they cannot be read.
  bool SetDocument(const QByteArray& pdf);
  int PageCount() const;
  // Scale against the paper's own size at 96 dots per inch.
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  void FitWidth();
  void FitPage();
  // The page at the top of the view, from 0.
  int CurrentPage() const;
  // What the drawn parts of pages take now, in bytes.
  qint64 CachedBytes() const;

  static constexpr double kMinZoom = 0.1;
  static constexpr double kMaxZoom = 4.0;

 signals:
  void currentPageChanged(int page);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // Where page n stands at the current zoom, in content coordinates.
  QRect pageRect(int page) const;
  QSize contentSize() const;
  void relayout();
  enum class Fit { None, Width, Page };

  struct Tile {
    QRect part;  // the part of the scaled page drawn in image
    QImage image;
  };
  std::unique_ptr<QBuffer> bytes_;
  std::unique_ptr<QPdfDocument> document_;
  QList<QSizeF> pageSizes_;  // in pixels at 96 dpi
  QHash<int, Tile> tiles_;
  double zoom_ = 1.0;
  Fit fit_ = Fit::Width;
  int lastPage_ = -1;
};

class TfrmPrintPreview : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPrintPreview(QWidget* parent = nullptr);
  ~TfrmPrintPreview() override;

  bool SetDocument(const QByteArray& pdf);
  TPreviewPages* Pages() const { return pages_; }
  // The orientation buttons show the paper's.
  void ShowOrientation(QPageLayout::Orientation orientation);

 signals:
  // "Print..." and "Page Setup..." are the editor window's to carry out.
  void printRequested();
  void pageSetupRequested();
  void orientationRequested(QPageLayout::Orientation orientation);

 private:
  void updatePageLabel();
  TPreviewPages* pages_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QAction* portrait_ = nullptr;
  QAction* landscape_ = nullptr;
};

}  // namespace tavolin
