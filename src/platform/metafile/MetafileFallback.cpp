#include "platform/metafile/MetafileFallback.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/metafile/MetafileBudget.h"

namespace tavolin {

namespace {

// The engine's search tries the installed families one by one: for each it
// makes a font at the size asked for, opening a face file and reading its
// tables, and it drops the faces that lack a script's tables, to open them
// again at the next size. Measured where no face has the letter or the
// script's tables: about 1.4 ms a family (a font is about 2.5 ms of the
// budget) and 0.05 ms a megabyte of its file. Where a face has the letter
// the engine stops there, and fontconfig puts such faces first.
constexpr double kFontsPerFamily = 0.5;
constexpr double kFontsPerMegabyte = 0.02;
constexpr qint64 kFoundShare = 10;
// Asking the engine for a letter once it has searched for the face, style
// and script: a small layout, some microseconds (Pixels are about a
// nanosecond).
constexpr qint64 kProbeWork = 20000;
// Answers kept for the program; past this many the table starts afresh.
constexpr qsizetype kMaxKept = 1 << 16;
constexpr QChar kSep(0x1F);
// The face of a run the engine draws as boxes (it does not search).
const QString kBoxes = QStringLiteral("\x01");

std::atomic<quint64> g_searches{0};
std::atomic<bool> g_enabled{true};

// What the engine answered, for every drawing: for a face and style asked
// for and a script, the face it takes for runs of that script ("run" keys);
// for a letter in such a run, the face that draws it, empty when none does
// ("letter" keys).
struct Kept {
  std::mutex lock;
  QHash<QString, QString> answers;

  bool find(const QString& key, QString& value) {
    const std::lock_guard<std::mutex> hold(lock);
    const auto it = answers.constFind(key);
    if (it == answers.constEnd()) return false;
    value = *it;
    return true;
  }
  void keep(const QString& key, const QString& value) {
    const std::lock_guard<std::mutex> hold(lock);
    if (answers.size() >= kMaxKept) answers.clear();
    answers.insert(key, value);
  }
};

Kept& kept() {
  static Kept k;
  return k;
}

// What a search opens: the installed families, and for each the largest
// file of its faces (the one the engine opens is not known beforehand).
struct Installed {
  int patterns = -1;  // faces fontconfig lists: the table is read again when they change
  qint64 families = 0, bytes = 0;
  QHash<char32_t, bool> anyHas;  // whether a face has a letter
};

Installed readInstalled(int patterns) {
  Installed in;
  in.patterns = patterns;
  QHash<QByteArray, qint64> largest;
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    const FcFontSet* set = FcConfigGetFonts(nullptr, which);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
        continue;
      struct stat st {};
      const qint64 size = stat(reinterpret_cast<const char*>(file), &st) == 0 ? qint64(st.st_size) : 0;
      qint64& big = largest[QByteArray(reinterpret_cast<const char*>(family))];
      big = std::max(big, size);
    }
  }
  in.families = largest.size();
  for (qint64 b : largest) in.bytes += b;
  return in;
}

int listedPatterns() {
  int n = 0;
  for (FcSetName which : {FcSetSystem, FcSetApplication})
    if (const FcFontSet* set = FcConfigGetFonts(nullptr, which)) n += set->nfont;
  return n;
}

std::mutex g_installedLock;

// Under g_installedLock.
Installed& installed() {
  static Installed known;
  const int patterns = listedPatterns();
  if (patterns != known.patterns) known = readInstalled(patterns);
  return known;
}

// Whether an installed face has the letter, as fontconfig lists them.
bool anyFaceHas(Installed& in, char32_t c) {
  const auto it = in.anyHas.constFind(c);
  if (it != in.anyHas.constEnd()) return *it;
  bool has = false;
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    const FcFontSet* set = FcConfigGetFonts(nullptr, which);
    for (int i = 0; set && i < set->nfont && !has; ++i) {
      FcCharSet* chars = nullptr;
      has = FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, c);
    }
  }
  if (in.anyHas.size() >= kMaxKept) in.anyHas.clear();
  in.anyHas.insert(c, has);
  return has;
}

qint64 fullSearch(const Installed& in) {
  const double fonts =
      double(in.families) * kFontsPerFamily + double(in.bytes) / (1024.0 * 1024.0) * kFontsPerMegabyte;
  return std::max<qint64>(1, qint64(std::ceil(fonts)));
}

// The engine does not look for these in other faces.
bool engineSkips(char32_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

char32_t codePoint(QStringView s, qsizetype i, qsizetype* next) {
  char32_t c = s[i].unicode();
  qsizetype n = i + 1;
  if (QChar::isHighSurrogate(c) && n < s.size() && s[n].isLowSurrogate()) c = QChar::surrogateToUcs4(s[i], s[n]), ++n;
  *next = n;
  return c;
}

bool isMark(char32_t c) {
  const QChar::Category k = QChar::category(c);
  return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

QString ucs(char32_t c) { return QString::fromUcs4(&c, 1); }

}  // namespace

struct MetafileFontFallback::Face {
  QFont font;        // the first font asked for it: the engine keeps its searches while it lives
  QRawFont primary;  // the face it takes for text of no script of its own
  QString family;    // that face's name
  QString key;       // the faces and style asked for
};

MetafileFontFallback::MetafileFontFallback() = default;
MetafileFontFallback::~MetafileFontFallback() = default;

quint64 MetafileFontFallback::Searches() { return g_searches.load(std::memory_order_relaxed); }

void MetafileFontFallback::Forget() {
  Kept& k = kept();
  const std::lock_guard<std::mutex> hold(k.lock);
  k.answers.clear();
}

void MetafileFontFallback::SetEnabled(bool on) { g_enabled.store(on, std::memory_order_relaxed); }

qint64 MetafileFontFallback::SearchCost(char32_t letter) {
  // Qt has read the font configuration by now: the faces it knows.
  QFontDatabase::families();
  const std::lock_guard<std::mutex> hold(g_installedLock);
  Installed& in = installed();
  const qint64 full = fullSearch(in);
  return letter && anyFaceHas(in, letter) ? std::max<qint64>(1, full / kFoundShare) : full;
}

qint64 MetafileFontFallback::searchCost(char32_t letter) {
  const auto it = searchCost_.find(letter);
  if (it != searchCost_.end()) return it->second;
  return searchCost_.emplace(letter, SearchCost(letter)).first->second;
}

MetafileFontFallback::Face* MetafileFontFallback::faceOf(const MetafileFont& own) {
  const auto it = faces_.find(&own);
  if (it != faces_.end()) return it->second;
  // The faces the engine takes and the letters they have do not change
  // with the size: one font of each face, weight and style is asked.
  const QString key = own.font.families().join(kSep) + kSep + QChar(own.font.italic() ? u'i' : u'-');
  const QString named = key + kSep + QString::number(own.font.weight());
  auto known = faceByName_.find(named);
  if (known == faceByName_.end()) {
    auto face = std::make_unique<Face>();
    face->font = own.font;
    face->primary = QRawFont::fromFont(own.font);
    face->family = face->primary.familyName();
    face->key = key;
    known = faceByName_.emplace(named, std::move(face)).first;
  }
  return faces_.emplace(&own, known->second.get()).first->second;
}

const QRawFont& MetafileFontFallback::rawOf(const QString& family, const QFont& style) {
  const QString key = family + kSep + QString::number(style.weight()) + QChar(style.italic() ? u'i' : u'-');
  const auto it = raws_.find(key);
  if (it != raws_.end()) return it->second;
  QFont f(family);
  f.setPixelSize(16);
  f.setWeight(style.weight());
  f.setItalic(style.italic());
  f.setStyleStrategy(QFont::NoFontMerging);
  return raws_.emplace(key, QRawFont::fromFont(f)).first->second;
}

// Lays out the letter (after the letter whose script its run takes) and a
// space in the face asked for, and keeps what the engine took: the face of
// the letter, and the face of the run (the space's).
bool MetafileFontFallback::probe(MetafileBudget& budget, Face& face, const Letter& letter, QString& run,
                                 QString& drawn) {
  // A letter the face lacks costs the engine's search the first time for a
  // face, style and script (it keeps what it found while the font lives);
  // later ones, and letters the face has, little.
  const QString runKey = face.key + kSep + QString::number(letter.script);
  if (!searched_.count(runKey) && !face.primary.supportsCharacter(letter.c)) {
    if (!budget.charge(MetafileCost::Fonts, searchCost(letter.c))) return false;
    searched_.insert(runKey);
    g_searches.fetch_add(1, std::memory_order_relaxed);
  } else if (!budget.charge(MetafileCost::Pixels, kProbeWork)) {
    return false;
  }
  QString text = letter.context ? ucs(letter.context) : QString();
  const int at = int(text.size());
  text += ucs(letter.c);
  const int space = int(text.size());
  text += QLatin1Char(' ');
  QTextLayout layout(text, face.font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  const auto familyAt = [&](int from, int length) {
    if (!line.isValid()) return QString();
    for (const QGlyphRun& run : line.glyphRuns(from, length)) {
      if (run.glyphIndexes().isEmpty()) continue;
      // Where no face serves a script the engine draws boxes, from no file.
      const QRawFont raw = run.rawFont();
      return raw.isValid() && !raw.fontTable("head").isEmpty() ? raw.familyName() : kBoxes;
    }
    return QString();
  };
  run = familyAt(space, 1);
  if (run.isEmpty()) run = face.family;
  drawn = familyAt(at, space - at);
  // A letter left to the run's face is one no face has: the engine draws
  // that face's missing-glyph box.
  if (drawn == run) drawn.clear();
  Kept& k = kept();
  k.keep(runKeyOf(face, letter), run);
  k.keep(letterKeyOf(face, letter), drawn);
  return true;
}

QString MetafileFontFallback::runKeyOf(const Face& face, const Letter& letter) {
  return QStringLiteral("r") + face.key + kSep + QString::number(letter.script);
}

QString MetafileFontFallback::letterKeyOf(const Face& face, const Letter& letter) {
  return QStringLiteral("l") + face.key + kSep + QString::number(letter.script) + kSep +
         (letter.context ? ucs(letter.context) : QString()) + kSep + ucs(letter.c);
}

bool MetafileFontFallback::faceForRun(MetafileBudget& budget, Face& face, const Letter& first, QString& family) {
  if (first.script <= QChar::Script_Common) {
    family = face.family;
    return true;
  }
  if (kept().find(runKeyOf(face, first), family)) return true;
  QString drawn;
  return probe(budget, face, first, family, drawn);
}

bool MetafileFontFallback::faceForLetter(MetafileBudget& budget, Face& face, const Letter& letter, QString& family) {
  if (kept().find(letterKeyOf(face, letter), family)) return true;
  QString run;
  return probe(budget, face, letter, run, family);
}

MetafileFontFallback::Choice MetafileFontFallback::choose(MetafileBudget& budget, const MetafileFont& own,
                                                          QStringView text, QPaintDevice* device, bool runsTaken) {
  if (budget.spent()) return {};
  if (text.isEmpty() || !g_enabled.load(std::memory_order_relaxed)) return {&own, nullptr};
  // Pictures draw the same text in the same font again and again.
  const quint64 memoKey =
      quint64(qHash(text, size_t(quintptr(&own)))) ^ (quint64(text.size()) << 40) ^ (runsTaken ? 1ULL << 63 : 0);
  const auto memo = memo_.find(memoKey);
  if (memo != memo_.end()) return memo->second;
  const Choice chosen = chooseFor(budget, own, text, device, runsTaken);
  if (chosen.font) {
    if (memo_.size() >= 4096) memo_.clear();
    memo_.emplace(memoKey, chosen);
  }
  return chosen;
}

MetafileFontFallback::Choice MetafileFontFallback::searchAlone(MetafileBudget& budget, const MetafileFont& own) {
  // The engine searches by itself, at its cost, once for each font.
  if (!searchedAll_.count(&own)) {
    if (!budget.charge(MetafileCost::Fonts, searchCost(0))) return {};
    searchedAll_.insert(&own);
    g_searches.fetch_add(1, std::memory_order_relaxed);
  }
  return {&own, nullptr};
}

const MetafileFont* MetafileFontFallback::fontNaming(const MetafileFont& own, const QStringList& named, bool merging,
                                                     QPaintDevice* device, bool& fresh) {
  const QString key = QString::number(quintptr(&own), 16) + kSep + named.join(kSep) + QChar(merging ? u'm' : u'-');
  const auto it = made_.find(key);
  fresh = it == made_.end();
  if (!fresh) return &it->second;
  QFont font = own.font;
  if (merging) {
    // The engine keeps the fonts it makes by the first face named, not by
    // the faces after it: the run's face is named in other letter case
    // (faces match whatever their case), so that these fonts and those of
    // other text in that face are kept apart and none takes the faces the
    // other names.
    QStringList apart = named;
    QString& first = apart.front();
    for (QChar& ch : first) ch = ch.isUpper() ? ch.toLower() : ch.toUpper();
    font.setFamilies(apart);
  } else {
    // Only letters no face has: the run's face alone, without the search.
    font.setFamilies(named);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
  }
  return &made_.emplace(key, MetafileFont{font, QFontMetricsF(font, device)}).first->second;
}

const QFont& MetafileFontFallback::boxesFont(const MetafileFont& own, char32_t letter, bool& fresh) {
  const auto it = boxes_.find(&own);
  fresh = it == boxes_.end();
  if (!fresh) return it->second;
  // A face no one has, alone: the engine finds no face with the script's
  // tables and draws boxes of the font's size, as it does for the run in
  // its own font, looking only at the faces the system says have the
  // script. Its first text is of that script, so that it draws every
  // script as boxes (a font that merges no faces keeps its first engine).
  QFont font = own.font;
  font.setFamilies({kBoxes});
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
  QTextLayout first(ucs(letter), font);
  first.beginLayout();
  first.createLine();
  first.endLayout();
  return boxes_.emplace(&own, font).first->second;
}

bool MetafileFontFallback::facesFor(MetafileBudget& budget, Face& face, const QFont& style,
                                    const std::vector<size_t>& missing, std::vector<QString>& faces, bool& noFace,
                                    bool& alone) {
  faces.clear();
  noFace = alone = false;
  std::vector<std::pair<char32_t, QString>> drawnBy;
  QString family;
  for (size_t j : missing) {
    if (!faceForLetter(budget, face, letters_[j], family)) return false;
    if (family.isEmpty()) {
      noFace = true;
      continue;
    }
    if (std::find(faces.begin(), faces.end(), family) == faces.end()) faces.push_back(family);
    drawnBy.emplace_back(letters_[j].c, family);
  }
  // The engine takes the first face named that has a letter: each letter's
  // own face comes before any other that has it.
  bool ordered = faces.size() < 2;
  for (size_t round = 0; !ordered && round < faces.size() * faces.size(); ++round) {
    ordered = true;
    for (const auto& [letter, f] : drawnBy) {
      const char32_t c = letter;
      const auto mine = std::find(faces.begin(), faces.end(), f);
      const auto other =
          std::find_if(faces.begin(), mine, [&](const QString& o) { return rawOf(o, style).supportsCharacter(c); });
      if (other == mine) continue;
      const QString moved = *mine;
      faces.erase(mine);
      faces.insert(other, moved);
      ordered = false;
      break;
    }
  }
  alone = !ordered || (noFace && !faces.empty());
  return true;
}

MetafileFontFallback::Choice MetafileFontFallback::chooseFor(MetafileBudget& budget, const MetafileFont& own,
                                                             QStringView text, QPaintDevice* device, bool runsTaken) {
  Face* face = faceOf(own);
  if (!face->primary.isValid()) return {&own, nullptr};
  // Most text has every letter in its face.
  const QList<quint32> glyphs = face->primary.glyphIndexesForString(text.toString());
  bool lacking = false;
  qsizetype g = 0;
  for (qsizetype i = 0; i < text.size() && !lacking; ++g) {
    qsizetype next = 0;
    const char32_t c = codePoint(text, i, &next);
    lacking = g < glyphs.size() && glyphs[g] == 0 && !engineSkips(c);
    i = next;
  }
  if (!lacking) return {&own, nullptr};

  // Runs of one script, as the engine cuts them: letters of no script of
  // their own and marks go with the run they are in, the first ones with
  // the run after them.
  letters_.clear();
  std::vector<Letter>& letters = letters_;
  std::vector<int> units;  // where each letter starts in the text
  size_t runStart = 0;
  int script = QChar::Script_Common;
  char32_t first = 0;
  const auto endRun = [&](size_t end) {
    for (size_t j = runStart; j < end; ++j) {
      letters[j].script = script;
      letters[j].context = letters[j].c == first || script <= QChar::Script_Common ? 0 : first;
    }
    runStart = end;
  };
  for (qsizetype i = 0; i < text.size();) {
    qsizetype next = 0;
    const char32_t c = codePoint(text, i, &next);
    const int its = int(QChar::script(c));
    if (its > QChar::Script_Common && its != script) {
      if (script <= QChar::Script_Common) {
        script = its;
        first = c;
      } else if (!isMark(c)) {
        endRun(letters.size());
        script = its;
        first = c;
      }
    }
    letters.push_back(Letter{c, QChar::Script_Common, 0});
    units.push_back(int(i));
    i = next;
  }
  endRun(letters.size());
  units.push_back(int(text.size()));

  // Each run: the face the engine takes for it, the letters that face
  // lacks, and the faces that have them.
  struct Run {
    size_t from, to;  // letters
    QString family;
    std::vector<size_t> missing;  // letters its face lacks
    std::vector<QString> faces;
    bool noFace = false;
  };
  std::vector<Run> runs;
  QString family;
  for (size_t j = 0; j < letters.size();) {
    size_t end = j + 1;
    while (end < letters.size() && letters[end].script == letters[j].script) ++end;
    const Letter head{letters[j].context ? letters[j].context : letters[j].c, letters[j].script, 0};
    if (!faceForRun(budget, *face, head, family)) return {};
    Run run{j, end, family, {}, {}, false};
    if (family != kBoxes) {
      const QRawFont& raw = family == face->family ? face->primary : rawOf(family, own.font);
      for (size_t k = j; k < end; ++k)
        if (!engineSkips(letters[k].c) && !raw.supportsCharacter(letters[k].c)) run.missing.push_back(k);
    }
    bool alone = false;
    if (!run.missing.empty() && !facesFor(budget, *face, own.font, run.missing, run.faces, run.noFace, alone))
      return {};
    if (alone) return searchAlone(budget, own);
    runs.push_back(std::move(run));
    j = end;
  }
  // A run of a script whose tables no face has is drawn as boxes: in its
  // own font the engine would open every face again at each size to find
  // that out.
  const auto needs = [](const Run& r) { return r.noFace || !r.faces.empty() || r.family == kBoxes; };
  if (std::none_of(runs.begin(), runs.end(), needs)) return {&own, nullptr};  // every letter in its run's face

  // One font for the whole text when every run takes the same face: that
  // face, then the faces of all runs (unless no order serves them all).
  const bool oneFace =
      std::all_of(runs.begin(), runs.end(), [&](const Run& r) { return r.family == runs.front().family; });
  if (oneFace && runs.front().family != kBoxes) {
    std::vector<size_t> all;
    for (const Run& r : runs) all.insert(all.end(), r.missing.begin(), r.missing.end());
    std::vector<QString> faces;
    bool noFace = false, alone = false;
    if (!facesFor(budget, *face, own.font, all, faces, noFace, alone)) return {};
    if (!alone) {
      QStringList named{runs.front().family};
      for (const QString& f : faces) named.push_back(f);
      bool fresh = false;
      const MetafileFont* made = fontNaming(own, named, !faces.empty(), device, fresh);
      // Each face named is a font made at this size.
      if (fresh && !budget.charge(MetafileCost::Fonts, std::max<qint64>(1, qint64(faces.size())))) return {};
      return {made, nullptr};
    }
  }
  if (!runsTaken) return searchAlone(budget, own);
  // A font for each run that needs one, the others in their own font.
  auto list = std::make_unique<std::vector<MetafileFontRun>>();
  qint64 fonts = 0;
  for (const Run& r : runs) {
    if (!needs(r)) continue;
    bool fresh = false;
    if (r.family == kBoxes) {
      list->push_back(MetafileFontRun{units[r.from], units[r.to], boxesFont(own, letters[r.from].context ? letters[r.from].context : letters[r.from].c, fresh)});
      if (fresh) ++fonts;
      continue;
    }
    QStringList named{r.family};
    for (const QString& f : r.faces) named.push_back(f);
    list->push_back(
        MetafileFontRun{units[r.from], units[r.to], fontNaming(own, named, !r.faces.empty(), device, fresh)->font});
    if (fresh) fonts += std::max<qint64>(1, qint64(r.faces.size()));
  }
  if (!budget.charge(MetafileCost::Fonts, fonts)) return {};
  runs_.push_back(std::move(list));
  return {&own, runs_.back().get()};
}

}  // namespace tavolin
