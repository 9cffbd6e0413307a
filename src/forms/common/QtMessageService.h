#pragma once
// The message service the program installs when it has a window system:
// a QMessageBox with the caption "Tavolin".

#include "platform/MessageService.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace tavolin {

class QtMessageService : public MessageService {
 public:
  using MessageService::show;
  int show(QObject* owner, const QString& text, unsigned flags, const QString& caption) override;

  // The box show() runs, set up for the flags but not shown.
  static std::unique_ptr<QMessageBox> createBox(QWidget* owner, const QString& text, unsigned flags,
                                                const QString& caption = QString());
  // The answer (ID*) a standard button of such a box stands for; 0 for none.
  static int answerFor(int standardButton);
};

}  // namespace tavolin
