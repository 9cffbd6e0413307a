#include "editor/design/DesignContent.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tavolin {

namespace {

// The tags content may use in place. Holder stands for the division or span
// that holds the content.
enum class Tag : std::uint8_t {
  Holder, A, Abbr, B, Big, Blockquote, Center, Cite, Code, Dd, Del, Dfn, Div, Dl, Dt, Em, Font,
  H1, H2, H3, H4, H5, H6, I, Ins, Kbd, Li, Ol, P, Pre, Q, S, Samp, Small, Span, Strike, Strong,
  Sub, Sup, Table, Tbody, Td, Tfoot, Th, Thead, Tr, Tt, U, Ul, Var,
  // Elements without content.
  Br, Hr, Img, Wbr
};

const QHash<QString, Tag>& tagNames() {
  static const QHash<QString, Tag> names = {
      {QStringLiteral("a"), Tag::A},          {QStringLiteral("abbr"), Tag::Abbr},
      {QStringLiteral("b"), Tag::B},          {QStringLiteral("big"), Tag::Big},
      {QStringLiteral("blockquote"), Tag::Blockquote}, {QStringLiteral("center"), Tag::Center},
      {QStringLiteral("cite"), Tag::Cite},    {QStringLiteral("code"), Tag::Code},
      {QStringLiteral("dd"), Tag::Dd},        {QStringLiteral("del"), Tag::Del},
      {QStringLiteral("dfn"), Tag::Dfn},      {QStringLiteral("div"), Tag::Div},
      {QStringLiteral("dl"), Tag::Dl},        {QStringLiteral("dt"), Tag::Dt},
      {QStringLiteral("em"), Tag::Em},        {QStringLiteral("font"), Tag::Font},
      {QStringLiteral("h1"), Tag::H1},        {QStringLiteral("h2"), Tag::H2},
      {QStringLiteral("h3"), Tag::H3},        {QStringLiteral("h4"), Tag::H4},
      {QStringLiteral("h5"), Tag::H5},        {QStringLiteral("h6"), Tag::H6},
      {QStringLiteral("i"), Tag::I},          {QStringLiteral("ins"), Tag::Ins},
      {QStringLiteral("kbd"), Tag::Kbd},      {QStringLiteral("li"), Tag::Li},
      {QStringLiteral("ol"), Tag::Ol},        {QStringLiteral("p"), Tag::P},
      {QStringLiteral("pre"), Tag::Pre},      {QStringLiteral("q"), Tag::Q},
      {QStringLiteral("s"), Tag::S},          {QStringLiteral("samp"), Tag::Samp},
      {QStringLiteral("small"), Tag::Small},  {QStringLiteral("span"), Tag::Span},
      {QStringLiteral("strike"), Tag::Strike}, {QStringLiteral("strong"), Tag::Strong},
      {QStringLiteral("sub"), Tag::Sub},      {QStringLiteral("sup"), Tag::Sup},
      {QStringLiteral("table"), Tag::Table},  {QStringLiteral("tbody"), Tag::Tbody},
      {QStringLiteral("td"), Tag::Td},        {QStringLiteral("tfoot"), Tag::Tfoot},
      {QStringLiteral("th"), Tag::Th},        {QStringLiteral("thead"), Tag::Thead},
      {QStringLiteral("tr"), Tag::Tr},        {QStringLiteral("tt"), Tag::Tt},
      {QStringLiteral("u"), Tag::U},          {QStringLiteral("ul"), Tag::Ul},
      {QStringLiteral("var"), Tag::Var},      {QStringLiteral("br"), Tag::Br},
      {QStringLiteral("hr"), Tag::Hr},        {QStringLiteral("img"), Tag::Img},
      {QStringLiteral("wbr"), Tag::Wbr}};
  return names;
}

bool isVoid(Tag t) { return t == Tag::Br || t == Tag::Hr || t == Tag::Img || t == Tag::Wbr; }

bool isHeading(Tag t) { return t >= Tag::H1 && t <= Tag::H6; }

// Formatting elements: the parser remembers them and opens them again when
// they were closed by something else.
bool isFormatting(Tag t) {
  switch (t) {
    case Tag::A: case Tag::B: case Tag::Big: case Tag::Code: case Tag::Em: case Tag::Font:
    case Tag::I: case Tag::S: case Tag::Small: case Tag::Strike: case Tag::Strong: case Tag::Tt:
    case Tag::U:
      return true;
    default:
      return false;
  }
}

// Elements the parser treats as blocks of their own ("special").
bool isSpecial(Tag t) {
  switch (t) {
    case Tag::Blockquote: case Tag::Br: case Tag::Center: case Tag::Dd: case Tag::Div: case Tag::Dl:
    case Tag::Dt: case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
    case Tag::Hr: case Tag::Img: case Tag::Li: case Tag::Ol: case Tag::P: case Tag::Pre:
    case Tag::Table: case Tag::Tbody: case Tag::Td: case Tag::Tfoot: case Tag::Th: case Tag::Thead:
    case Tag::Tr: case Tag::Ul: case Tag::Wbr:
      return true;
    default:
      return false;
  }
}

// Start tags that end an open paragraph first.
bool closesParagraph(Tag t) {
  switch (t) {
    case Tag::Blockquote: case Tag::Center: case Tag::Div: case Tag::Dl: case Tag::Ol: case Tag::P:
    case Tag::Pre: case Tag::Ul: case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5:
    case Tag::H6:
      return true;
    default:
      return false;
  }
}

bool isTableSection(Tag t) { return t == Tag::Tbody || t == Tag::Thead || t == Tag::Tfoot; }

// The page's parser, reduced to what the allowed tags can do to its stack of
// open elements and its list of formatting elements to reopen. The content is
// safe in place when, at its end, both are as they were before it: only the
// holder open, nothing to reopen, and the holder never closed on the way.
// What the model does not follow exactly (a formatting element closed across
// a block) counts as unsafe.
class ParserModel {
 public:
  explicit ParserModel(bool quirks) : quirks_(quirks) { stack_.push_back({Tag::Holder, newId()}); }

  bool failed() const { return failed_; }
  bool clean() const { return !failed_ && stack_.size() == 1 && list_.empty() && mode_ == Mode::Body; }
  size_t depth() const { return stack_.size(); }

  void start(Tag t, QStringView attrs) {
    if (failed_) return;
    switch (mode_) {
      case Mode::Body:
        bodyStart(t, attrs);
        break;
      case Mode::Table:
        tableStart(t, attrs);
        break;
      case Mode::TableBody:
        if (t == Tag::Tr) {
          clearBackTo([](Tag x) { return isTableSection(x); });
          push(Tag::Tr);
          mode_ = Mode::Row;
        } else if (t == Tag::Td || t == Tag::Th) {
          clearBackTo([](Tag x) { return isTableSection(x); });
          push(Tag::Tr);
          mode_ = Mode::Row;
          start(t, attrs);
        } else if (isTableSection(t)) {
          if (!inTableScope([](Tag x) { return isTableSection(x); })) return;
          clearBackTo([](Tag x) { return isTableSection(x); });
          pop();
          mode_ = Mode::Table;
          start(t, attrs);
        } else {
          tableStart(t, attrs);
        }
        break;
      case Mode::Row:
        if (t == Tag::Td || t == Tag::Th) {
          clearBackTo([](Tag x) { return x == Tag::Tr; });
          push(t);
          mode_ = Mode::Cell;
          list_.push_back({Tag::Holder, kMarker, {}});
        } else if (isTableSection(t) || t == Tag::Tr) {
          if (!inTableScope([](Tag x) { return x == Tag::Tr; })) return;
          clearBackTo([](Tag x) { return x == Tag::Tr; });
          pop();
          mode_ = Mode::TableBody;
          start(t, attrs);
        } else {
          tableStart(t, attrs);
        }
        break;
      case Mode::Cell:
        if (isTableSection(t) || t == Tag::Tr || t == Tag::Td || t == Tag::Th) {
          closeCell();
          start(t, attrs);
        } else {
          bodyStart(t, attrs);
        }
        break;
    }
  }

  void end(Tag t) {
    if (failed_) return;
    switch (mode_) {
      case Mode::Body:
        bodyEnd(t);
        break;
      case Mode::Table:
        tableEnd(t);
        break;
      case Mode::TableBody:
        if (isTableSection(t)) {
          if (!inTableScope([t](Tag x) { return x == t; })) return;
          clearBackTo([](Tag x) { return isTableSection(x); });
          pop();
          mode_ = Mode::Table;
        } else if (t == Tag::Table) {
          if (!inTableScope([](Tag x) { return isTableSection(x); })) return;
          clearBackTo([](Tag x) { return isTableSection(x); });
          pop();
          mode_ = Mode::Table;
          end(t);
        } else if (t == Tag::Td || t == Tag::Th || t == Tag::Tr) {
          return;
        } else {
          tableEnd(t);
        }
        break;
      case Mode::Row:
        if (t == Tag::Tr || t == Tag::Table || isTableSection(t)) {
          if (isTableSection(t) && !inTableScope([t](Tag x) { return x == t; })) return;
          if (!inTableScope([](Tag x) { return x == Tag::Tr; })) return;
          clearBackTo([](Tag x) { return x == Tag::Tr; });
          pop();
          mode_ = Mode::TableBody;
          if (t != Tag::Tr) end(t);
        } else if (t == Tag::Td || t == Tag::Th) {
          return;
        } else {
          tableEnd(t);
        }
        break;
      case Mode::Cell:
        if (t == Tag::Td || t == Tag::Th) {
          if (!inTableScope([t](Tag x) { return x == t; })) return;
          impliedEnds(Tag::Holder);
          popUntil([t](Tag x) { return x == t; });
          clearToMarker();
          mode_ = Mode::Row;
        } else if (t == Tag::Table || t == Tag::Tr || isTableSection(t)) {
          if (!inTableScope([t](Tag x) { return x == t; })) return;
          closeCell();
          end(t);
        } else {
          bodyEnd(t);
        }
        break;
    }
  }

  // A run of text; whether it holds more than white space, and whether a
  // character reference could make it so.
  void text(bool nonSpace, bool reference) {
    if (failed_) return;
    const bool tableText = (mode_ == Mode::Table || mode_ == Mode::TableBody || mode_ == Mode::Row) &&
                           (current() == Tag::Table || current() == Tag::Tr || isTableSection(current()));
    if (tableText) {
      // Only text that is not all white space is moved out of the table, and
      // a reference decides that by what it stands for.
      if (reference) {
        failed_ = true;
        return;
      }
      if (!nonSpace) return;
    }
    reconstruct();
  }

 private:
  enum class Mode { Body, Table, TableBody, Row, Cell };
  struct Node {
    Tag tag;
    int id;
  };
  struct Entry {
    Tag tag;
    int id;  // kMarker for a marker
    QStringView attrs;
  };
  static constexpr int kMarker = -1;
  // The model follows content this deep; deeper content is parsed on its own.
  static constexpr size_t kMaxDepth = 128;

  int newId() {
    alive_.push_back(1);
    return int(alive_.size() - 1);
  }
  Tag current() const { return stack_.back().tag; }

  int push(Tag t) {
    if (stack_.size() >= kMaxDepth) failed_ = true;
    const int id = newId();
    stack_.push_back({t, id});
    return id;
  }
  void pop() {
    if (stack_.size() <= 1) {
      // The holder itself would be closed.
      failed_ = true;
      return;
    }
    alive_[size_t(stack_.back().id)] = 0;
    stack_.pop_back();
  }
  template <class F>
  void popUntil(F match) {
    while (!failed_) {
      const Tag t = current();
      pop();
      if (match(t)) return;
    }
  }
  void popUntilId(int id) {
    while (!failed_) {
      const int top = stack_.back().id;
      pop();
      if (top == id) return;
    }
  }
  // Pops up to the nearest element the predicate accepts; reaching the
  // holder means the parser would pop past it.
  template <class F>
  void clearBackTo(F stop) {
    while (!failed_ && !stop(current())) {
      if (stack_.size() <= 1) {
        failed_ = true;
        return;
      }
      pop();
    }
  }

  enum class Scope { Plain, Button, ListItem, Table };
  static bool boundary(Scope s, Tag t) {
    if (t == Tag::Table) return true;
    if (s == Scope::Table) return false;
    if (t == Tag::Td || t == Tag::Th) return true;
    return s == Scope::ListItem && (t == Tag::Ol || t == Tag::Ul);
  }
  // Whether an element the predicate accepts is in scope. When the search
  // reaches the holder, the holder could be it if it is a division or a
  // span: the parser would close it.
  template <class F>
  bool inScope(Scope s, F match, bool holderMatches) {
    for (size_t i = stack_.size(); i-- > 1;) {
      const Tag t = stack_[i].tag;
      if (match(t)) return true;
      if (boundary(s, t)) return false;
    }
    if (holderMatches) failed_ = true;
    return false;
  }
  bool inScope(Tag t, Scope s = Scope::Plain) {
    return inScope(s, [t](Tag x) { return x == t; }, t == Tag::Div || t == Tag::Span);
  }
  template <class F>
  bool inTableScope(F match) {
    return inScope(Scope::Table, match, false);
  }

  void impliedEnds(Tag except) {
    while (!failed_ && current() != except &&
           (current() == Tag::P || current() == Tag::Li || current() == Tag::Dd || current() == Tag::Dt))
      pop();
  }
  void closeParagraph() {
    impliedEnds(Tag::P);
    popUntil([](Tag x) { return x == Tag::P; });
  }
  void closeOpenParagraph() {
    if (inScope(Tag::P, Scope::Button)) closeParagraph();
  }
  void closeCell() {
    impliedEnds(Tag::Holder);
    popUntil([](Tag x) { return x == Tag::Td || x == Tag::Th; });
    clearToMarker();
    mode_ = Mode::Row;
  }
  void resetMode() {
    for (size_t i = stack_.size(); i-- > 1;) {
      const Tag t = stack_[i].tag;
      if (t == Tag::Td || t == Tag::Th) {
        mode_ = Mode::Cell;
        return;
      }
      if (t == Tag::Tr) {
        mode_ = Mode::Row;
        return;
      }
      if (isTableSection(t)) {
        mode_ = Mode::TableBody;
        return;
      }
      if (t == Tag::Table) {
        mode_ = Mode::Table;
        return;
      }
    }
    mode_ = Mode::Body;
  }

  // ---- formatting elements

  bool alive(int id) const { return alive_[size_t(id)] != 0; }
  bool listed(int id) const {
    for (const Entry& e : list_)
      if (e.id == id) return true;
    return false;
  }
  void clearToMarker() {
    while (!list_.empty()) {
      const bool marker = list_.back().id == kMarker;
      list_.pop_back();
      if (marker) return;
    }
  }
  // A formatting element joins the list; a fourth identical one after the
  // last marker pushes out the earliest. Attributes compare as the parser
  // compares them: the same text is the same, different text may be too, so
  // then the outcome is unknown.
  void remember(Tag t, int id, QStringView attrs) {
    std::vector<size_t> same;
    bool unsure = false;
    for (size_t i = list_.size(); i-- > 0;) {
      if (list_[i].id == kMarker) break;
      if (list_[i].tag != t) continue;
      same.push_back(i);
      if (list_[i].attrs != attrs) unsure = true;
    }
    if (same.size() >= 3) {
      if (unsure) {
        failed_ = true;
        return;
      }
      list_.erase(list_.begin() + qsizetype(same.back()));
    }
    list_.push_back({t, id, attrs});
  }
  // Formatting elements that were closed by something else open again where
  // text or an inline element follows.
  void reconstruct() {
    if (list_.empty()) return;
    size_t i = list_.size() - 1;
    if (list_[i].id == kMarker || alive(list_[i].id)) return;
    while (i > 0 && list_[i - 1].id != kMarker && !alive(list_[i - 1].id)) --i;
    for (; i < list_.size() && !failed_; ++i) list_[i].id = push(list_[i].tag);
  }
  // The end of a formatting element. False when the parser treats it as any
  // other end tag.
  bool adoptionAgency(Tag t) {
    if (current() == t && !listed(stack_.back().id)) {
      pop();
      return true;
    }
    size_t f = list_.size();
    for (size_t i = list_.size(); i-- > 0;) {
      if (list_[i].id == kMarker) break;
      if (list_[i].tag == t) {
        f = i;
        break;
      }
    }
    if (f == list_.size()) return false;
    const int id = list_[f].id;
    if (!alive(id)) {
      list_.erase(list_.begin() + qsizetype(f));
      return true;
    }
    size_t at = stack_.size();
    for (size_t i = stack_.size(); i-- > 1;) {
      if (stack_[i].id == id) {
        at = i;
        break;
      }
      if (boundary(Scope::Plain, stack_[i].tag)) return true;  // not in scope: ignored
    }
    for (size_t i = at + 1; i < stack_.size(); ++i) {
      if (isSpecial(stack_[i].tag)) {
        // A block inside it: the parser moves elements about.
        failed_ = true;
        return true;
      }
    }
    popUntilId(id);
    list_.erase(list_.begin() + qsizetype(f));
    return true;
  }
  void anyOtherEnd(Tag t) {
    for (size_t i = stack_.size(); i-- > 1;) {
      const Tag x = stack_[i].tag;
      if (x == t) {
        impliedEnds(t);
        popUntilId(stack_[i].id);
        return;
      }
      if (isSpecial(x)) return;
    }
    // The holder: a division is a block that ends the search, a span is not,
    // and either closes when the end tag is its own.
    if (t == Tag::Div || t == Tag::Span) failed_ = true;
  }

  // ---- insertion modes

  void bodyStart(Tag t, QStringView attrs) {
    if (closesParagraph(t)) {
      closeOpenParagraph();
      if (isHeading(t) && isHeading(current())) pop();
      push(t);
    } else if (t == Tag::Li || t == Tag::Dd || t == Tag::Dt) {
      const bool item = t == Tag::Li;
      for (size_t i = stack_.size(); i-- > 1 && !failed_;) {
        const Tag x = stack_[i].tag;
        if (item ? x == Tag::Li : (x == Tag::Dd || x == Tag::Dt)) {
          impliedEnds(x);
          popUntil([x](Tag y) { return y == x; });
          break;
        }
        if (isSpecial(x) && x != Tag::Div && x != Tag::P) break;
      }
      closeOpenParagraph();
      push(t);
    } else if (t == Tag::Hr) {
      closeOpenParagraph();
    } else if (t == Tag::Br || t == Tag::Img || t == Tag::Wbr) {
      reconstruct();
    } else if (t == Tag::Table) {
      // The design view's page has no document type, so the parser keeps a
      // paragraph open around a table; a page with one would close it.
      if (!quirks_) closeOpenParagraph();
      push(t);
      mode_ = Mode::Table;
    } else if (t == Tag::Tr || t == Tag::Td || t == Tag::Th || isTableSection(t)) {
      // Ignored outside a table.
    } else if (isFormatting(t)) {
      if (t == Tag::A) {
        for (size_t i = list_.size(); i-- > 0;) {
          if (list_[i].id == kMarker) break;
          if (list_[i].tag == Tag::A) {
            const int id = list_[i].id;
            adoptionAgency(Tag::A);
            if (failed_) return;
            for (size_t k = 0; k < list_.size(); ++k)
              if (list_[k].id == id) {
                list_.erase(list_.begin() + qsizetype(k));
                break;
              }
            for (size_t k = 1; k < stack_.size(); ++k)
              if (stack_[k].id == id) {
                alive_[size_t(id)] = 0;
                stack_.erase(stack_.begin() + qsizetype(k));
                break;
              }
            break;
          }
        }
      }
      reconstruct();
      const int id = push(t);
      remember(t, id, attrs);
    } else {
      reconstruct();
      push(t);
    }
  }

  void bodyEnd(Tag t) {
    if (t == Tag::P) {
      // Without an open paragraph the parser makes an empty one.
      if (inScope(Tag::P, Scope::Button)) closeParagraph();
    } else if (t == Tag::Li) {
      if (!inScope(Tag::Li, Scope::ListItem)) return;
      impliedEnds(Tag::Li);
      popUntil([](Tag x) { return x == Tag::Li; });
    } else if (t == Tag::Dd || t == Tag::Dt) {
      if (!inScope(t)) return;
      impliedEnds(t);
      popUntil([t](Tag x) { return x == t; });
    } else if (isHeading(t)) {
      if (!inScope(Scope::Plain, [](Tag x) { return isHeading(x); }, false)) return;
      impliedEnds(Tag::Holder);
      popUntil([](Tag x) { return isHeading(x); });
    } else if (isSpecial(t) && !isVoid(t) && t != Tag::Table && t != Tag::Tr && t != Tag::Td &&
               t != Tag::Th && !isTableSection(t)) {
      // Blocks: division, lists, quotes, centre, preformatted.
      if (!inScope(t)) return;
      impliedEnds(Tag::Holder);
      popUntil([t](Tag x) { return x == t; });
    } else if (isFormatting(t)) {
      if (!adoptionAgency(t)) anyOtherEnd(t);
    } else {
      anyOtherEnd(t);
    }
  }

  void tableStart(Tag t, QStringView attrs) {
    if (isTableSection(t)) {
      clearBackTo([](Tag x) { return x == Tag::Table; });
      push(t);
      mode_ = Mode::TableBody;
    } else if (t == Tag::Tr || t == Tag::Td || t == Tag::Th) {
      clearBackTo([](Tag x) { return x == Tag::Table; });
      push(Tag::Tbody);
      mode_ = Mode::TableBody;
      start(t, attrs);
    } else if (t == Tag::Table) {
      if (!inTableScope([](Tag x) { return x == Tag::Table; })) return;
      popUntil([](Tag x) { return x == Tag::Table; });
      resetMode();
      start(t, attrs);
    } else {
      // Moved in front of the table, parsed as in the body.
      bodyStart(t, attrs);
    }
  }

  void tableEnd(Tag t) {
    if (t == Tag::Table) {
      if (!inTableScope([](Tag x) { return x == Tag::Table; })) return;
      popUntil([](Tag x) { return x == Tag::Table; });
      resetMode();
    } else if (t == Tag::Tr || t == Tag::Td || t == Tag::Th || isTableSection(t)) {
      return;
    } else {
      bodyEnd(t);
    }
  }

  bool quirks_;
  bool failed_ = false;
  Mode mode_ = Mode::Body;
  std::vector<Node> stack_;
  std::vector<Entry> list_;
  std::vector<char> alive_;
};

bool asciiLetter(ushort u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }

bool space(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
         c == QLatin1Char('\f');
}

// No NUL and no half of a surrogate pair: the page would read either
// differently from what was sent.
bool plainCharacters(const QString& html) {
  const qsizetype n = html.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = html.at(i);
    if (c.unicode() == 0 || c.isLowSurrogate()) return false;
    if (c.isHighSurrogate()) {
      if (i + 1 >= n || !html.at(i + 1).isLowSurrogate()) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

// Only plain tags of text and tables with well-formed attributes count, each
// closed by its own end tag in order; then the parser's own rules (what
// closes a paragraph or list item, tables, formatting that reopens) are
// followed to see that the content ends where it seems to end, in the page
// as it is (no document type) and in a standards-mode one alike.
bool containedHtml(const QString& html) {
  if (!plainCharacters(html)) return false;
  const QHash<QString, Tag>& names = tagNames();
  const auto nameChar = [](QChar c) {
    const ushort u = c.unicode();
    return asciiLetter(u) || (u >= '0' && u <= '9');
  };
  ParserModel quirks(true), standard(false);
  const qsizetype n = html.size();
  std::vector<Tag> open;
  qsizetype i = 0;
  QString name;
  while (i < n) {
    if (html.at(i) != QLatin1Char('<')) {
      bool nonSpace = false, reference = false;
      for (; i < n && html.at(i) != QLatin1Char('<'); ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('&')) reference = true;
        if (!space(c)) nonSpace = true;
      }
      quirks.text(nonSpace, reference);
      standard.text(nonSpace, reference);
      continue;
    }
    ++i;
    const bool end = i < n && html.at(i) == QLatin1Char('/');
    if (end) ++i;
    if (i >= n || !asciiLetter(html.at(i).unicode())) return false;
    const qsizetype from = i;
    while (i < n && nameChar(html.at(i))) ++i;
    if (i >= n || !(space(html.at(i)) || html.at(i) == QLatin1Char('>') || html.at(i) == QLatin1Char('/')))
      return false;
    name = html.mid(from, i - from).toLower();
    const auto found = names.constFind(name);
    if (found == names.cend()) return false;
    const Tag tag = *found;
    const bool isVoidTag = isVoid(tag);
    if (end) {
      while (i < n && space(html.at(i))) ++i;
      if (i >= n || html.at(i) != QLatin1Char('>')) return false;
      ++i;
      if (isVoidTag || open.empty() || open.back() != tag) return false;
      open.pop_back();
      quirks.end(tag);
      standard.end(tag);
      if (quirks.failed() || standard.failed()) return false;
      continue;
    }
    // Attributes up to the end of the tag.
    const qsizetype attrsFrom = i;
    qsizetype attrsTo = i;
    bool closed = false;
    while (i < n) {
      while (i < n && space(html.at(i))) ++i;
      if (i >= n) return false;
      const QChar a = html.at(i);
      if (a == QLatin1Char('>')) {
        attrsTo = i;
        ++i;
        closed = true;
        break;
      }
      if (a == QLatin1Char('/')) {
        // "/>" closes only what has no content anyway.
        if (!isVoidTag || i + 1 >= n || html.at(i + 1) != QLatin1Char('>')) return false;
        attrsTo = i;
        i += 2;
        closed = true;
        break;
      }
      if (!asciiLetter(a.unicode()) && a != QLatin1Char('_') && a != QLatin1Char(':')) return false;
      while (i < n) {
        const ushort u = html.at(i).unicode();
        if (!(asciiLetter(u) || (u >= '0' && u <= '9') || u == '_' || u == ':' || u == '.' || u == '-')) break;
        ++i;
      }
      qsizetype j = i;
      while (j < n && space(html.at(j))) ++j;
      if (j >= n) return false;
      if (html.at(j) != QLatin1Char('=')) {
        // A name alone must end where the tokenizer ends it.
        if (j == i && html.at(j) != QLatin1Char('>') && html.at(j) != QLatin1Char('/')) return false;
        i = j;
        continue;
      }
      i = j + 1;
      while (i < n && space(html.at(i))) ++i;
      if (i >= n) return false;
      const QChar q = html.at(i);
      if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
        const qsizetype close = html.indexOf(q, i + 1);
        if (close < 0) return false;
        i = close + 1;
        if (i < n && !space(html.at(i)) && html.at(i) != QLatin1Char('>') && html.at(i) != QLatin1Char('/'))
          return false;
      } else {
        const qsizetype start = i;
        while (i < n && !space(html.at(i)) && html.at(i) != QLatin1Char('>')) {
          const ushort u = html.at(i).unicode();
          if (u == '"' || u == '\'' || u == '<' || u == '=' || u == '`') return false;
          ++i;
        }
        if (i == start) return false;
      }
    }
    if (!closed) return false;
    const QStringView attrs = QStringView(html).mid(attrsFrom, attrsTo - attrsFrom).trimmed();
    quirks.start(tag, attrs);
    standard.start(tag, attrs);
    if (quirks.failed() || standard.failed()) return false;
    if (!isVoidTag) open.push_back(tag);
  }
  return open.empty() && quirks.clean() && standard.clean();
}

}  // namespace tavolin
