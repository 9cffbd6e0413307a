/*
 * Turns dialog values into undo entries. Each update is compared with the object's value and then
 * appended, merged into an existing entry or dropped. With the write flag it is also written to
 * the object.
 */
#include "forms/common/AttrUpdate.h"

#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"

namespace tavolin {

TAttrUpdater::TAttrUpdater(TXMLWebComponent* component, TAttributeList* list, bool write)
    : component_(component), list_(list), write_(write) {}

// Example: "w" goes from 10 to 20, then back to 10. The second update removes the entry and
// returns false. Merging or removing leaves the change counter as it is.
bool TAttrUpdater::RecordAttrChange(const QString& name, const QString& value) {
  if (!list_ || !component_) return false;
  for (qsizetype i = 0; i < list_->size(); ++i) {
    TAttributeItem& item = (*list_)[i];
    if (item.Name != name) continue;
    // A second update of the same name: the first entry's old value is the
    // one from before the dialog (with the write flag the object already
    // holds the first new value).
    if (item.OldValue == value) {
      list_->removeAt(i);
      return false;
    }
    item.NewValue = value;
    return true;
  }
  const QString old = component_->GetAttr(name);
  if (old == value) return false;
  // An empty stored value counts as absent here.
  if (zeroForAbsent_ && old.isEmpty() && value == QLatin1String("0")) return false;
  list_->append(TAttributeItem{name, old, value});
  ++changes_;
  return true;
}

// Recording comes first, since it reads the object's current value as the old one.
void TAttrUpdater::UpdateAttr(const QString& name, const QString& value) {
  if (!component_) return;
  if (list_) RecordAttrChange(name, value);
  if (write_) component_->SetAttr(name, value);
}

void TAttrUpdater::UpdateInt(const QString& name, int value) { UpdateAttr(name, QString::number(value)); }

void TAttrUpdater::UpdateBool(const QString& name, bool value) {
  UpdateAttr(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TAttrUpdater::UpdateColor(const QString& name, TColor color) { UpdateAttr(name, ColorToHtml(color)); }

// The first entry of that name wins.
QString AttrListNewValue(const TAttributeList& list, const QString& name, const QString& fallback) {
  for (const TAttributeItem& item : list)
    if (item.Name == name) return item.NewValue;
  return fallback;
}

}  // namespace tavolin
