/*
 * Turns text set in the Symbol or Wingdings faces into the Unicode characters those faces show.
 * SymbolFaceTable picks a table from the face name. MapSymbolChar folds private-area codes
 * F020..F0FF down to 20..FF and looks the code up: Symbol letters by their place in two alphabets,
 * everything else by searching a code table. MapSymbolText applies this to every UTF-16 unit, so
 * the text keeps its length.
 */
#include "platform/SymbolFaces.h"

namespace tavolin {

namespace {

// One code of a face and the Unicode character it shows there.
struct SymbolEntry {
  unsigned char code;
  char16_t uni;
};

// Symbol: Greek letters and the mathematical signs.
constexpr char16_t kSymbolUpper[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
// Both alphabets are read by position (upper at code - 0x41, lower at code - 0x61), so each must
// keep exactly 26 units in letter order: 'a' (0x61) gives the first, 'z' (0x7A) the last.
constexpr char16_t kSymbolLower[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
// Codes outside A..Z and a..z. The search takes the first match, and a code missing here falls
// back to itself.
constexpr SymbolEntry kSymbolTable[] = {
    {0x22, u'∀'}, {0x24, u'∃'}, {0x27, u'∋'}, {0x2A, u'∗'}, {0x2D, u'−'}, {0x40, u'≅'},
    {0x5C, u'∴'}, {0x5E, u'⊥'}, {0x60, u'‾'}, {0x7E, u'∼'}, {0xA1, u'ϒ'}, {0xA2, u'′'},
    {0xA3, u'≤'}, {0xA4, u'⁄'}, {0xA5, u'∞'}, {0xA6, u'ƒ'}, {0xA7, u'♣'}, {0xA8, u'♦'},
    {0xA9, u'♥'}, {0xAA, u'♠'}, {0xAB, u'↔'}, {0xAC, u'←'}, {0xAD, u'↑'}, {0xAE, u'→'},
    {0xAF, u'↓'}, {0xB0, u'°'}, {0xB1, u'±'}, {0xB2, u'″'}, {0xB3, u'≥'}, {0xB4, u'×'},
    {0xB5, u'∝'}, {0xB6, u'∂'}, {0xB7, u'•'}, {0xB8, u'÷'}, {0xB9, u'≠'}, {0xBA, u'≡'},
    {0xBB, u'≈'}, {0xBC, u'…'}, {0xBF, u'↵'}, {0xC0, u'ℵ'}, {0xC5, u'⊕'}, {0xC6, u'∅'},
    {0xC7, u'∩'}, {0xC8, u'∪'}, {0xD0, u'∠'}, {0xD1, u'∇'}, {0xD2, u'®'}, {0xD3, u'©'},
    {0xD4, u'™'}, {0xD5, u'∏'}, {0xD6, u'√'}, {0xD7, u'⋅'}, {0xD8, u'¬'}, {0xD9, u'∧'},
    {0xDA, u'∨'}, {0xDB, u'⇔'}, {0xDC, u'⇐'}, {0xDD, u'⇑'}, {0xDE, u'⇒'}, {0xDF, u'⇓'},
    {0xE0, u'◊'}, {0xE5, u'∑'}, {0xF2, u'∫'}};

// Wingdings: the bullets, boxes, arrows and marks lists and text use.
constexpr SymbolEntry kWingdingsTable[] = {
    {0x21, u'✏'}, {0x22, u'✂'}, {0x28, u'☎'}, {0x2A, u'✉'}, {0x36, u'⌛'}, {0x4A, u'☺'},
    {0x4C, u'☹'}, {0x4E, u'☠'}, {0x52, u'☼'}, {0x54, u'❄'}, {0x58, u'✠'},
    {0x5B, u'☯'}, {0x6C, u'●'}, {0x6D, u'○'}, {0x6E, u'■'}, {0x6F, u'□'}, {0x70, u'◻'},
    {0x71, u'❑'}, {0x72, u'❒'}, {0x73, u'⬧'}, {0x74, u'⧫'}, {0x75, u'◆'}, {0x76, u'❖'},
    {0x77, u'⬥'}, {0x80, u'⓪'}, {0x81, u'①'}, {0x82, u'②'}, {0x83, u'③'}, {0x84, u'④'},
    {0x85, u'⑤'}, {0x86, u'⑥'}, {0x87, u'⑦'}, {0x88, u'⑧'}, {0x89, u'⑨'}, {0x8A, u'⑩'},
    {0x9F, u'•'}, {0xA1, u'○'}, {0xA4, u'◉'}, {0xA7, u'▪'}, {0xA8, u'◻'}, {0xAB, u'★'},
    {0xD8, u'➢'}, {0xE0, u'→'}, {0xE8, u'➔'}, {0xEF, u'⇦'}, {0xF0, u'⇨'}, {0xF1, u'⇧'},
    {0xF2, u'⇩'}, {0xFB, u'✗'}, {0xFC, u'✓'}, {0xFD, u'☒'}, {0xFE, u'☑'}};

// Linear search; 0 means no entry, which works because no entry maps to 0.
template <size_t N>
char16_t lookup(const SymbolEntry (&table)[N], unsigned code) {
  for (const SymbolEntry& e : table)
    if (e.code == code) return e.uni;
  return 0;
}

}  // namespace

// Symbol must match the whole name, ignoring case; any name beginning with Wingdings, such as
// "Wingdings 2", uses the same table.
int SymbolFaceTable(const QString& face) {
  if (face.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0) return 1;
  if (face.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive)) return 2;
  return 0;
}

// It holds the arrows, boxes and Greek letters both tables name.
QString SymbolFallbackFace() { return QStringLiteral("DejaVu Sans"); }

QChar MapSymbolChar(int table, QChar ch) {
  if (table != 1 && table != 2) return ch;
  unsigned code = ch.unicode();
  // Example: U+F0B7 becomes 0xB7, which Symbol maps to a bullet, so text stored in the private
  // area and text stored as plain codes map alike.
  if (code >= 0xF020 && code <= 0xF0FF) code -= 0xF000;
  // After folding, codes below 0x20 or past 0xFF are outside both tables and pass through
  // unchanged.
  if (code < 0x20 || code > 0xFF) return ch;
  char16_t mapped = 0;
  if (table == 1) {
    if (code >= 0x41 && code <= 0x5A) mapped = kSymbolUpper[code - 0x41];
    else if (code >= 0x61 && code <= 0x7A) mapped = kSymbolLower[code - 0x61];
    else mapped = lookup(kSymbolTable, code);
  } else {
    mapped = lookup(kWingdingsTable, code);
  }
  if (mapped) return QChar(mapped);
  // Unmapped codes come back folded: 0x41 has no Wingdings entry, so U+F041 comes back as 'A', not
  // as the private-area character.
  return QChar(char16_t(code));
}

QString MapSymbolText(int table, const QString& text) {
  if (table != 1 && table != 2) return text;
  QString out = text;
  // Unit by unit: each half of a surrogate pair lies past 0xFF and stays as it is.
  for (QChar& ch : out) ch = MapSymbolChar(table, ch);
  return out;
}

}  // namespace tavolin
