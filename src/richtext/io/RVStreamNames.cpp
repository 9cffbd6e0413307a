/*
 * Maps values and identifiers by their position in a name list: value i is the i-th name, and bit
 * i of a set is also the i-th name. Names are compared without regard to case, so when a list
 * holds the same name twice, the first position wins.
 */
#include "richtext/io/RVStreamNames.h"

namespace tavolin {

QByteArray IdentOfValue(int value, RVIdentNames names, const char* fallback) {
  if (value < 0 || value >= int(names.size())) return QByteArray(fallback);
  return names.begin()[value];
}

int ValueOfIdent(const QByteArray& ident, RVIdentNames names) {
  int i = 0;
  for (const char* n : names) {
    if (qstricmp(n, ident.constData()) == 0) return i;
    ++i;
  }
  return -1;
}

QList<QByteArray> SetMembers(unsigned bits, RVIdentNames names) {
  QList<QByteArray> out;
  int i = 0;
  for (const char* n : names) {
    if (bits & (1u << i)) out.append(n);
    ++i;
  }
  return out;
}

// Sets `unknown` only to true and never clears it, so the caller starts it as false. Example:
// members {"b", "x"} with names {"a", "b"} give bits 2, and `unknown` becomes true.
unsigned SetBits(const QList<QByteArray>& members, RVIdentNames names, bool* unknown) {
  unsigned bits = 0;
  for (const QByteArray& m : members) {
    const int i = ValueOfIdent(m, names);
    if (i >= 0)
      bits |= 1u << i;
    else if (unknown)
      *unknown = true;
  }
  return bits;
}

}  // namespace tavolin
