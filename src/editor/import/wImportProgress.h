#pragma once
// "Import Progress": shown while a page is imported; Cancel stops the import.
// The window cannot be closed otherwise: the import removes it when done.

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavolin {

class TfrmProgress : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmProgress(QWidget* parent = nullptr);

  bool Cancelled() const { return cancelled_; }
  // What Cancel does before the window closes (the import's browser is sent
  // to a blank page).
  void SetCancelAction(std::function<void()> action) { onCancel_ = std::move(action); }
  void SetCaption(const QString& text);
  void SetStatus(const QString& text);
  QLabel* captionLabel() const { return lblCaption_; }
  QLabel* statusLabel() const { return lblStatus_; }
  QPushButton* cancelButton() const { return btnCancel_; }
  void btnCancelClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* lblCaption_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  std::function<void()> onCancel_;
  bool cancelled_ = false;
};

// The progress window of the import that runs now, or null.
extern TfrmProgress* ImportProgress;

}  // namespace tavolin
