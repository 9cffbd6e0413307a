#pragma once
// The OK and Cancel buttons the dialogs share: the row of "OK" (the
// default) and "Cancel" at the right, closing the dialog with its answer
// (a small fixed dialog keeping the size of what it shows), and the dialog
// class that holds the two buttons.

#include <QDialog>
#include <QString>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace tavolin {

void AddOkCancelButtons(QDialog& dialog, QBoxLayout& layout, QPushButton*& ok, QPushButton*& cancel,
                        const QString& okText = QStringLiteral("OK"),
                        const QString& cancelText = QStringLiteral("Cancel"));

// The same row for a dialog that places it itself (and keeps its own size),
// with the dialog's captions. okClick, when given, is what OK does instead
// of closing the dialog: the dialog's own step, which closes it when it may.
QHBoxLayout* NewOkCancelRow(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel,
                            const QString& okText = QStringLiteral("OK"),
                            const QString& cancelText = QStringLiteral("Cancel"),
                            const std::function<void()>& okClick = {});

// A dialog with the OK and Cancel buttons, which it makes through the row
// helpers (or places itself).
class TOkCancelDialog : public QDialog {
 public:
  using QDialog::QDialog;

  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  QHBoxLayout* NewOkCancelRow(const QString& okText = QStringLiteral("OK"),
                              const QString& cancelText = QStringLiteral("Cancel"),
                              const std::function<void()>& okClick = {}) {
    return tavolin::NewOkCancelRow(*this, btnOK, btnCancel, okText, cancelText, okClick);
  }
  void AddOkCancelButtons(QBoxLayout& layout, const QString& okText = QStringLiteral("OK"),
                          const QString& cancelText = QStringLiteral("Cancel")) {
    tavolin::AddOkCancelButtons(*this, layout, btnOK, btnCancel, okText, cancelText);
  }
};

}  // namespace tavolin
