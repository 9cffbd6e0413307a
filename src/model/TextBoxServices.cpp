/*
 * Keeps one registered text-box services pointer in a file-local variable and sends conversions of
 * old text objects through it.
 */
#include "model/TextBoxServices.h"

namespace tavolin {

namespace {
TextBoxServices* g_services = nullptr;
}

TextBoxServices* GetTextBoxServices() { return g_services; }

void SetTextBoxServices(TextBoxServices* services) { g_services = services; }

bool ConvertOldTextComponent(TXMLWebComponent* component, TColor defaultTextColor, QString* problem) {
  if (problem) problem->clear();
  // Without services or an object nothing is converted, and problem stays cleared.
  if (!g_services || !component) return false;
  g_services->SetDefaultTextColor(defaultTextColor);
  const QString reported = g_services->ConvertOldComponent(component);
  if (problem) *problem = reported;
  return true;
}

}  // namespace tavolin
