#pragma once
// Enumerations and sets in the binary property stream are written as
// identifiers; a list of names gives each value its identifier by position.

#include <QByteArray>
#include <QList>

#include <initializer_list>

namespace tavolin {

using RVIdentNames = std::initializer_list<const char*>;

// The identifier of a value; `fallback` for a value the list does not reach.
QByteArray IdentOfValue(int value, RVIdentNames names, const char* fallback = nullptr);
// The value of an identifier (in any case); -1 when the list lacks it.
int ValueOfIdent(const QByteArray& ident, RVIdentNames names);
// The identifiers of a set's bits, and the bits of a set's identifiers; a
// member the list lacks sets `unknown` (when given) and adds no bit.
QList<QByteArray> SetMembers(unsigned bits, RVIdentNames names);
unsigned SetBits(const QList<QByteArray>& members, RVIdentNames names, bool* unknown = nullptr);

}  // namespace tavolin
