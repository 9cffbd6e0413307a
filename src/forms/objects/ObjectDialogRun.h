#pragma once
// How an object's dialog is run: modally, or through a test's exec that
// stands in for the modal run (true = OK). On OK a new object takes every
// setting at once; an edited one records its changes into its undo item
// (nothing written), whose files flag is set when the dialog says the
// object's files must be made again.

#include <QDialog>

#include <functional>

#include "model/cwUndoRedo.h"

namespace tavolin {

class TXMLWebComponent;

template <class Dialog>
bool RunModal(Dialog& dialog, const std::function<bool(Dialog&)>& exec) {
  return exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
}

// The exec of a dialog whose OK button takes okStep, which may keep the
// dialog open: a test's OK takes the same step.
template <class Dialog, class Step>
std::function<bool(Dialog&)> ThroughOkStep(const std::function<bool(Dialog&)>& exec, Step okStep) {
  if (!exec) return {};
  return [exec, okStep](Dialog& dialog) {
    if (!exec(dialog)) return false;
    std::invoke(okStep, dialog);
    return dialog.result() == QDialog::Accepted;
  };
}

template <class Dialog>
bool RunObjectInsert(Dialog& dialog, TXMLWebComponent* component, const std::function<bool(Dialog&)>& exec) {
  if (!RunModal(dialog, exec)) return false;
  dialog.SaveToComponent(component, nullptr, true);
  return true;
}

template <class Dialog>
bool RunObjectEdit(Dialog& dialog, TXMLWebComponent* component, WItemComponent* item,
                   const std::function<bool(Dialog&)>& exec) {
  dialog.LoadFromComponent(component);
  if (!RunModal(dialog, exec)) return false;
  if (dialog.SaveToComponent(component, &item->Items, false)) item->FilesChanged = true;
  return true;
}

}  // namespace tavolin
