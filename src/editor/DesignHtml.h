#pragma once
// The inner HTML the design view shows for one object.

#include <QString>

namespace tavolin {

class TXMLWebComponent;

QString DesignViewHtml(TXMLWebComponent* component);

}  // namespace tavolin
