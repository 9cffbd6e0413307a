/*
 * Keeps one insert-dialog runner per kind in a static table of 25 slots. Set fills a slot and Get
 * reads it. Kinds outside 0 to 24 are dropped by Set and read by Get as an empty runner.
 */
#include "editor/InsertDialogs.h"

#include <array>

namespace tavolin {

namespace {
constexpr int kKinds = 25;
std::array<InsertDialogRunner, kKinds>& runners() {
  static std::array<InsertDialogRunner, kKinds> all;
  return all;
}
}  // namespace

void InsertDialogs::Set(int kind, InsertDialogRunner runner) {
  if (kind >= 0 && kind < kKinds) runners()[size_t(kind)] = std::move(runner);
}

const InsertDialogRunner& InsertDialogs::Get(int kind) {
  static const InsertDialogRunner none;
  return kind >= 0 && kind < kKinds ? runners()[size_t(kind)] : none;
}

void InsertDialogs::Clear() {
  // Assigning nullptr empties each std::function, so every kind reads as having no dialog.
  for (InsertDialogRunner& r : runners()) r = nullptr;
}

}  // namespace tavolin
