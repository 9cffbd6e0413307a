#pragma once
// Text boxes published as pictures: the box's stored document drawn by the
// off-screen renderer into a keyed GIF of the box's size. The model's side
// and the engine's side live in separate units (their colour types differ).

#include <QByteArray>
#include <QRgb>
#include <QString>

namespace tavolin {

class TXMLWebComponent;

// Largest picture side and area a text box is drawn into.
inline constexpr int kTextBoxMaxSide = 8000;
inline constexpr qint64 kTextBoxMaxArea = 16LL * 1024 * 1024;

// Draws the text box's stored document into a keyed GIF of the box's size:
// at Path, or, when Path is empty, in the working folder under the box's
// picture name + ".gif" (the box is named "text" + a tick count first when
// it has none). A box that holds no document is drawn as its background.
// False when the box has no size or the file cannot be written. A document that is read only in part is drawn as
// far as it was read, and Problem says so (as the other readers of stored
// documents do); else Problem is cleared.
bool SaveTextBoxAsImage(TXMLWebComponent* component, const QString& path, QString* problem = nullptr);

// The engine's half: RVF bytes (empty: no text) drawn at width x height
// over Fill, written as a GIF whose transparent colour is Key.
bool DrawTextBoxPicture(const QByteArray& rvf, int width, int height, QRgb fill, QRgb key,
                        const QString& path);

}  // namespace tavolin
