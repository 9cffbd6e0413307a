#pragma once
// How an object dialog hands its settings back. Every value goes through
// UpdateAttr: a value that differs from the object's current one becomes a
// change (name, old, new) in the undo item's list, and with the write flag
// the value is written at once. The editor window turns the list into one
// undo step; a dialog confirmed without changes leaves the list empty.

#include <QString>

#include "model/gwGlobal.h"

namespace tavolin {

class TXMLWebComponent;

class TAttrUpdater {
 public:
  // list may be null (nothing recorded); write: values go into the object now.
  TAttrUpdater(TXMLWebComponent* component, TAttributeList* list, bool write);

  // Records a change when a list was given, then writes when asked (even an
  // unchanged or empty value; an empty value stays as an empty attribute).
  void UpdateAttr(const QString& name, const QString& value);
  void UpdateAttr(const QString& name, const char* value) { UpdateAttr(name, QString::fromUtf8(value)); }
  // Decimal text.
  void UpdateInt(const QString& name, int value);
  // Check boxes: "1" or "0".
  void UpdateBool(const QString& name, bool value);
  // "#rrggbb"; no colour (clNone) is the empty string.
  void UpdateColor(const QString& name, TColor color);

  // Appends (name, old, new) when the values differ exactly. A name already
  // in the list keeps one entry: its new value follows, and an entry that
  // comes back to its old value is dropped, so that undo restores the value
  // from before the dialog. Returns whether the list holds a change of name.
  bool RecordAttrChange(const QString& name, const QString& value);

  // Changes recorded since the last reset: a dialog resets before a group of
  // attributes that name the object's files and reads it afterwards.
  int Changes() const { return changes_; }
  void ResetChanges() { changes_ = 0; }

  // The property dialog's rule: an attribute the object never had, left at
  // "0" (an unticked box, a number left at 0), is not a change.
  void SetZeroForAbsentIsNoChange(bool on) { zeroForAbsent_ = on; }

  TXMLWebComponent* Component() const { return component_; }
  TAttributeList* List() const { return list_; }
  bool Writes() const { return write_; }

 private:
  TXMLWebComponent* component_;
  TAttributeList* list_;
  bool write_;
  bool zeroForAbsent_ = false;
  int changes_ = 0;
};

// The entry's new value, or fallback when the list holds no entry of name.
QString AttrListNewValue(const TAttributeList& list, const QString& name, const QString& fallback = {});

}  // namespace tavolin
