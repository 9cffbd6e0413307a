#pragma once
// Symbol and Wingdings: faces whose characters are pictures and letters of
// their own at the places of Latin ones. None is installed here: their
// characters are drawn as the Unicode characters they show, in a face that
// holds them.

#include <QChar>
#include <QString>

namespace tavolin {

// The table a face's characters go through: 0 none, 1 Symbol, 2 Wingdings.
int SymbolFaceTable(const QString& face);
// The face that draws the characters of both tables.
QString SymbolFallbackFace();
// A Symbol (1) or Wingdings (2) character as the Unicode character it
// shows; characters of the private area F020..F0FF stand for 20..FF.
// Others stay as they are: one UTF-16 unit in, one out.
QChar MapSymbolChar(int table, QChar ch);
QString MapSymbolText(int table, const QString& text);

}  // namespace tavolin
