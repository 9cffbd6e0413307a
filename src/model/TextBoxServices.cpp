#include "model/TextBoxServices.h"

namespace tavolin {

namespace {
TextBoxServices* g_services = nullptr;
}

TextBoxServices* GetTextBoxServices() { return g_services; }

void SetTextBoxServices(TextBoxServices* services) { g_services = services; }

bool ConvertOldTextComponent(TXMLWebComponent* component, TColor defaultTextColor) {
  if (!g_services || !component || !g_services->CanConvertOldComponents()) return false;
  g_services->SetDefaultTextColor(defaultTextColor);
  g_services->ConvertOldComponent(component);
  return true;
}

}  // namespace tavolin
