#pragma once
// Writing a renderer's settings back into an object: each attribute records
// its change for undo when a list is given and is written when asked.

#include "model/dwWebComponent.h"
#include "model/gwGlobal.h"

#include <QString>

namespace tavolin {

inline void SaveRendererAttr(TXMLWebComponent* component, TAttributeList* undo, bool write,
                             const QString& name, const QString& value) {
  if (undo) {
    const QString old = component->GetAttr(name);
    if (old != value) undo->append(TAttributeItem{name, old, value});
  }
  if (write) component->SetAttr(name, value);
}

inline void SaveRendererAttr(TXMLWebComponent* component, TAttributeList* undo, bool write,
                             const QString& name, qint64 value) {
  SaveRendererAttr(component, undo, write, name, QString::number(value));
}

}  // namespace tavolin
