#pragma once
// Embedded controls of rich-text documents: the fixed list of control
// classes a document may hold, under the class names stored documents give
// them, and the streamed form ("TPF0" ...) of such a control in the binary
// property stream. A control is only ever made from this list; a name that
// is not in it makes nothing.

#include <QByteArray>

class QWidget;

namespace tavolin {

// Whether stored documents may create a control of this class.
bool IsRegisteredControlClass(const QByteArray& className);
// The registered class a widget stands for; empty for any other widget.
QByteArray RVControlClassName(const QWidget* control);
// A new control of a registered class with that class's default size; null
// for a name not in the list.
QWidget* CreateRegisteredControl(const QByteArray& className, QWidget* parent);

// The streamed control; empty for a widget of no registered class.
QByteArray SaveControlToStream(const QWidget* control);
// Reads a streamed control. ClassName (when not empty) must be the stream's
// class. Null when the bytes are not a streamed control, name a class (or
// hold a child) outside the list, break a limit (stream bytes, size, place,
// nesting, number of components, items of a list, lines of a memo) or hold
// a property value of the wrong kind.
QWidget* LoadControlFromStream(const QByteArray& data, const QByteArray& className, QWidget* parent);

// The record forms: hexadecimal text, or a 4-byte length and the bytes.
bool RVFSaveControl(const QWidget* control, QByteArray& hexText);
void RVFSaveControlBinary(QByteArray& stream, const QWidget* control);
// False for malformed hexadecimal text; Control is null when reading failed.
bool RVFLoadControl(const QByteArray& hexText, QWidget*& control, const QByteArray& className, QWidget* parent);
bool RVFLoadControlBinary(const QByteArray& data, QWidget*& control, const QByteArray& className, QWidget* parent);

// Largest control side a stored document may give.
inline constexpr int kMaxStoredControlSide = 4000;
// What one stored control may hold to become a live control; a record
// beyond this is kept as its bytes. These keep a hostile record from
// costing more than a moment and a few megabytes.
inline constexpr qsizetype kMaxControlStreamBytes = 1024 * 1024;
inline constexpr int kMaxControlListItems = 10000;  // items of a list or combo box
inline constexpr int kMaxControlMemoLines = 10000;
// Whether the control, stored now, would be read back live: within every
// limit above. One beyond them is stored whole and read back as its bytes.
// True for a widget of no registered class (it is not stored as a control).
bool ControlFitsReadingLimits(const QWidget* control);

}  // namespace tavolin
