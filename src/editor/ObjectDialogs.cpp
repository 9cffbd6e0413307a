/*
 * Holds the registered object dialogs in one function-local static Registry: a kind-indexed table
 * of editors plus one runner each for Properties, Hyperlink and Fill Effects. Setters move a
 * runner in, and getters return references into the registry. An empty std::function therefore
 * means nothing was handed in. SetEditor drops kinds outside 0 to 24, and Editor reads them as an
 * empty runner.
 */
#include "editor/ObjectDialogs.h"

#include <array>

namespace tavolin {

namespace {

constexpr int kKinds = 25;

struct Registry {
  std::array<ObjectEditRunner, kKinds> editors;
  PropertiesRunner properties;
  HyperlinkRunner hyperlink;
  FillEffectsRunner fillEffects;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void ObjectDialogs::SetEditor(int kind, ObjectEditRunner runner) {
  if (kind < 0 || kind >= kKinds) return;
  registry().editors[size_t(kind)] = std::move(runner);
}

const ObjectEditRunner& ObjectDialogs::Editor(int kind) {
  // A shared empty runner, so an out-of-range kind still gets a valid reference.
  static const ObjectEditRunner none;
  if (kind < 0 || kind >= kKinds) return none;
  return registry().editors[size_t(kind)];
}

void ObjectDialogs::SetProperties(PropertiesRunner runner) { registry().properties = std::move(runner); }
const PropertiesRunner& ObjectDialogs::Properties() { return registry().properties; }
void ObjectDialogs::SetHyperlink(HyperlinkRunner runner) { registry().hyperlink = std::move(runner); }
const HyperlinkRunner& ObjectDialogs::Hyperlink() { return registry().hyperlink; }

void ObjectDialogs::SetFillEffects(FillEffectsRunner runner) { registry().fillEffects = std::move(runner); }
const FillEffectsRunner& ObjectDialogs::FillEffects() { return registry().fillEffects; }

// Assigning a fresh Registry empties every slot at once. References returned earlier still point
// at the same slots, now empty.
void ObjectDialogs::Clear() { registry() = Registry(); }

}  // namespace tavolin
