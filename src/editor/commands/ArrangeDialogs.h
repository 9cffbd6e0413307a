#pragma once
// The small modal dialogs of the Arrange commands: the alignment choices
// and the common size of the selection.

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace tavolin {

// "Alignment": a horizontal and a vertical choice, 0 (no change) to 4
// (space equally).
class TfrmAlignment : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAlignment(QWidget* parent = nullptr);
  int GetHorzAlignment() const;
  int GetVertAlignment() const;
  // Checks the buttons of both groups (tests and callers presetting).
  void SetAlignment(int horizontal, int vertical);

 private:
  QButtonGroup* horz_ = nullptr;
  QButtonGroup* vert_ = nullptr;
};

// "Size": per direction a mode (0 no change, 1 smallest, 2 largest, 3 the
// typed size) and the typed size.
class TfrmSize : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSize(QWidget* parent = nullptr);
  int GetWidthMode() const;
  int GetHeightMode() const;
  // The typed value; 1 when it is not a number.
  int GetWidth() const;
  int GetHeight() const;
  void SetModes(int widthMode, int heightMode);
  void SetSizeText(const QString& width, const QString& height);

 private:
  QButtonGroup* widthMode_ = nullptr;
  QButtonGroup* heightMode_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
};

// "Include on": every page of the site with a check box.
class TfrmInclude : public QDialog {
  Q_OBJECT
 public:
  // Pages as (id, name) in page order.
  TfrmInclude(const QList<QPair<QString, QString>>& pages, QWidget* parent = nullptr);
  // Ticks the pages whose ids the comma list names; the list is kept for
  // "Current Includes".
  void SetIncludeList(const QString& ids);
  // The number of ticked pages; their ids, in page order, as a comma list.
  int GetIncludeList(QString* ids) const;
  QListWidget* pageList() const { return list_; }
  // "All Pages", "No Pages" and "Current Includes".
  void CheckAll(bool on);
  void RestoreIncludes() { SetIncludeList(includeList_); }
  // Columns: as wide as "TVLTVLTVL" or the widest page name longer than 9
  // characters; as many as fit the list's width (one: a plain list).
  int ColumnWidth() const;
  int ColumnCount() const;
  void UpdateColumns();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QListWidget* list_ = nullptr;
  QString includeList_;
};

}  // namespace tavolin
