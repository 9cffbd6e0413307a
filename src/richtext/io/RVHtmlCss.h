#pragma once
// The rules of a page's style sheets as the HTML importer applies them to
// the elements it reads: selectors of type, class and id, each alone or
// together ("p.note#first", "*"), descendants of those ("div.box em") and
// groups of them ("h1, h2"). A rule with any other selector (children,
// siblings, attributes, pseudo-classes) is skipped: what the importer cannot
// match it never applies. At-rules and what they hold are skipped too. Of
// ::before and ::after only the text their content gives is read.
//
// The cascade is a browser's: !important first, then the style attribute,
// then the more specific selector, then the later rule.
//
// A sheet comes from outside: every count and every byte read is capped,
// and reading and matching share one budget of work per import: each
// character a scan looks at, each class told apart and each selector part
// compared costs a step. Once it is spent no further sheet is read and
// elements take their style attribute alone.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <vector>

namespace tavolin {

class THtmlCssRules {
 public:
  // An open element as the importer reads it: tag name in lower case, id and
  // classes as written.
  struct Element {
    QByteArray tag;
    QByteArray id;
    QList<QByteArray> classes;
    // Whether the element has the class: in constant time however many
    // classes it has (the set is made on the first question, charged to
    // the rules that ask).
    bool HasClass(const QByteArray& name, THtmlCssRules& charged) const;

   private:
    mutable QSet<QByteArray> classSet_;
    mutable bool classesIndexed_ = false;
  };
  struct Declaration {
    QByteArray name;   // lower case
    QByteArray value;  // without "!important"
    bool important = false;
  };

  // Adds the rules of one sheet after those read before (later ones win
  // ties).
  void AddSheet(const QByteArray& css);
  bool IsEmpty() const { return selectors_.empty(); }
  // How many selectors and declarations were kept, for tests and limits.
  int SelectorCount() const { return static_cast<int>(selectors_.size()); }

  // The declarations that win for the last element of path (its open
  // ancestors before it, outermost first) with its style attribute, written
  // as "name:value;" one after the other, each name once.
  QByteArray Cascade(const QList<const Element*>& path, const QByteArray& styleAttribute);

  // The text the rules give the ::before (after false) or ::after of the
  // last element of path, with the other declarations of the rule that gives
  // it ("name:value;" as Cascade writes them): a rule such as
  // ".classifier:before{content:':';margin:0 .5em}" puts a separator a
  // browser draws between two words. Only quoted strings are text; the
  // text is empty for none.
  struct Generated {
    QString text;
    QByteArray declarations;
  };
  Generated GeneratedText(const QList<const Element*>& path, bool after);
  static constexpr int kMaxGeneratedRules = 2000;

  // The declarations of a rule's or a style attribute's text, shorthands of
  // margin, padding and font given as their parts.
  static QList<Declaration> ReadDeclarations(const QByteArray& block);
  // The value text without CSS comments.
  static QByteArray WithoutComments(const QByteArray& css);

  // A selector the importer reads itself from the engine's own style block
  // (classes "rvtsN" and "rvpsN"): those rules are not applied twice.
  static bool EngineClassSelector(const QByteArray& selector);

  // Limits per import.
  static constexpr int kMaxSelectors = 20000;
  static constexpr int kMaxDeclarationsPerRule = 200;
  static constexpr qint64 kMaxDeclarationBytes = 8 * 1024 * 1024;
  static constexpr qint64 kWorkBudget = 60'000'000;
  // Whether the work one import may do ran out (later sheets are not read,
  // later elements get their style attribute only).
  bool BudgetSpent() const { return budget_ <= 0; }
  // The steps done so far, reading and matching: for tests and benchmarks,
  // which check that the work follows the size of what was read.
  qint64 Work() const { return work_; }

 private:
  struct Compound {
    QByteArray tag;  // empty: any
    QByteArray id;
    QList<QByteArray> classes;
  };
  struct Selector {
    QList<Compound> compounds;  // outermost first; the last one is the element
    int specificity = 0;        // ids, classes and types in one number
    int rule = 0;
    int pseudo = 0;             // 1: ::before, 2: ::after of the element
  };
  struct GeneratedRule {
    Selector selector;
    Generated generated;
  };
  struct Rule {
    QList<Declaration> declarations;
    int order = 0;
  };
  static bool parseSelector(const QByteArray& text, Selector& out);
  bool matchesCompound(const Compound& c, const Element& e);
  bool matches(const Selector& s, const QList<const Element*>& path);
  void addRule(const QByteArray& selectors, const QByteArray& block);
  void charge(qint64 steps) {
    work_ += steps;
    budget_ -= steps;
  }

  std::vector<Selector> selectors_;
  std::vector<Rule> rules_;
  std::vector<GeneratedRule> generated_;
  // Selectors by their last compound's id, first class, type, or none.
  QHash<QByteArray, QList<int>> byId_, byClass_, byTag_;
  QList<int> anyElement_;
  qint64 declarationBytes_ = 0;
  qint64 budget_ = kWorkBudget;
  qint64 work_ = 0;
};

}  // namespace tavolin
