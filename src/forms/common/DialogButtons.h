#pragma once
// The button row of the small fixed dialogs: "OK" (the default) and
// "Cancel" at the right, closing the dialog with its answer, and the
// dialog keeping the size of what it shows.

#include <QString>

#include <functional>

class QBoxLayout;
class QDialog;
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

}  // namespace tavolin
