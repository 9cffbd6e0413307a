#pragma once
// Letters a face lacks are drawn by the font engine from another installed
// face. To find it the engine tries the installed faces one by one, and it
// does so again for every new face, size and style: with a desktop's fonts,
// tens of milliseconds each time, and every face for a letter no face has.
// Which face draws a letter does not change with the size: it is found once
// for each face, style and script (by the engine, at one size) and kept for
// every drawing of the program. Text is then laid out in a font that names
// the faces found after its own, so the engine looks no further; text of
// letters no face has, in its own face without the search (the engine draws
// them as that face's missing-glyph box either way).

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/metafile/MetafileText.h"

class QPaintDevice;

namespace tavolin {

class MetafileBudget;

// A font of a drawing with its metrics on the drawing's device.
struct MetafileFont {
  QFont font;
  QFontMetricsF metrics;
};

class MetafileFontFallback {
 public:
  MetafileFontFallback();
  ~MetafileFontFallback();
  MetafileFontFallback(const MetafileFontFallback&) = delete;
  MetafileFontFallback& operator=(const MetafileFontFallback&) = delete;

  // The font that draws `text` as `own` would, without the engine's search
  // at each size: `own` itself when the engine finds every letter in the
  // face it takes for the letter's script. When the runs of the text's
  // scripts need fonts of their own and `runsTaken` (the text is laid out
  // with MetafileShapedText), `own` with those runs. Charges the searches it
  // has the engine make (Fonts, by the faces searched) and the fonts it
  // makes; no font when the budget is spent (the text is not drawn). `own`
  // must outlive this object.
  struct Choice {
    const MetafileFont* font = nullptr;
    const std::vector<MetafileFontRun>* runs = nullptr;
  };
  Choice choose(MetafileBudget& budget, const MetafileFont& own, QStringView text, QPaintDevice* device,
                bool runsTaken);

  // Searches through the installed faces made so far in this program (for
  // tests).
  static quint64 Searches();
  // What one search of the engine for `letter` is charged (Fonts): a share
  // for each installed family it opens a face of and for the size of its
  // file; a tenth of that where a face has the letter (0: any letter).
  static qint64 SearchCost(char32_t letter = 0);
  // Forgets the faces found (for tests).
  static void Forget();
  // Off: every text is laid out in its own font and the engine searches as
  // it does by itself (for tests that compare the two).
  static void SetEnabled(bool on);

 private:
  struct Face;
  struct Letter {
    char32_t c;
    int script;        // of the run it is in
    char32_t context;  // the letter whose script it takes, or 0
  };
  Choice chooseFor(MetafileBudget& budget, const MetafileFont& own, QStringView text, QPaintDevice* device,
                   bool runsTaken);
  // The faces to name after the run's face for the letters it lacks, in
  // order; false when the budget is spent. `alone`: the engine must search
  // by itself (letters no face has beside letters of other faces, or faces
  // that no order serves).
  bool facesFor(MetafileBudget& budget, Face& face, const QFont& style, const std::vector<size_t>& missing,
                std::vector<QString>& faces, bool& noFace, bool& alone);
  // `own` naming the faces `named` (in its own face alone, without the
  // search, unless `merging`), made once; `fresh` when made now.
  const MetafileFont* fontNaming(const MetafileFont& own, const QStringList& named, bool merging,
                                 QPaintDevice* device, bool& fresh);
  Choice searchAlone(MetafileBudget& budget, const MetafileFont& own);
  // `own` drawing runs of the script of `letter` as boxes, made once.
  const QFont& boxesFont(const MetafileFont& own, char32_t letter, bool& fresh);
  Face* faceOf(const MetafileFont& own);
  // What the engine takes for the letter: the face of its run, and the face
  // that draws it (empty when none does); false when the budget is spent.
  bool probe(MetafileBudget& budget, Face& face, const Letter& letter, QString& run, QString& drawn);
  static QString runKeyOf(const Face& face, const Letter& letter);
  static QString letterKeyOf(const Face& face, const Letter& letter);
  bool faceForRun(MetafileBudget& budget, Face& face, const Letter& first, QString& family);
  bool faceForLetter(MetafileBudget& budget, Face& face, const Letter& letter, QString& family);
  const QRawFont& rawOf(const QString& family, const QFont& style);
  qint64 searchCost(char32_t letter);

  std::unordered_map<QString, std::unique_ptr<Face>> faceByName_;  // by face, weight and style asked for
  std::unordered_map<const MetafileFont*, Face*> faces_;
  std::unordered_set<QString> searched_;                 // face, style and script the engine searched for
  std::unordered_map<QString, MetafileFont> made_;       // fonts made, by own font and faces named
  std::unordered_set<const MetafileFont*> searchedAll_;  // own fonts left to search by themselves
  std::unordered_map<const MetafileFont*, QFont> boxes_;  // own fonts drawing boxes
  std::unordered_map<QString, QRawFont> raws_;           // faces, to see which letters they have
  std::unordered_map<quint64, Choice> memo_;  // by own font and text
  std::vector<std::unique_ptr<std::vector<MetafileFontRun>>> runs_;
  std::vector<Letter> letters_;                            // scratch
  std::unordered_map<char32_t, qint64> searchCost_;  // by letter
};

}  // namespace tavolin
