// Letters a face lacks, drawn from the face the font engine finds for them:
// found once for a face, style and script, not at every size; drawn as the
// engine draws them by itself; and what the engine still searches for by
// itself charged to the budget.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <vector>

#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"
#include "platform/metafile/MetafileFallback.h"

using namespace tavolin;
using test::dwords;
using test::EmfBuilder;

namespace {

// The tests' faces: Liberation has no Armenian and no Lao, DejaVu Sans has
// both; no face has Thai or Ethiopic.
const QString kArmenian = QString::fromUtf8("Բարեւ Ձեզ");
const QString kLao = QString::fromUtf8("ສະບາຍດີ");
const QString kThai = QString::fromUtf8("สวัสดี");
const QString kEthiopic = QString::fromUtf8("ሰላም");
// Scripts whose letters the engine draws only from faces with their tables,
// which no test face has.
const QString kBengali = QString::fromUtf8("বাংলা");
const QString kSinhala = QString::fromUtf8("සිංහල");

// ExtCreateFontIndirectW of `height` units, weight and style, selected.
void font(EmfBuilder& b, int height, const QString& face, int weight = 400, bool italic = false) {
  QByteArray p = dwords({2, height, 0, 0, 0, weight, italic ? 1 : 0, 0});
  for (int i = 0; i < 32; ++i) test::putU16(p, i < face.size() ? face[i].unicode() : 0);
  b.rec(82, p).rec(37, dwords({2}));
}

// ExtTextOutW of UTF-16 text at x, y, with a spacing array when `advance`.
void text(EmfBuilder& b, int x, int y, const QString& s, int advance = 0) {
  const qint64 n = s.size();
  const qint64 dxAt = advance ? 76 + (n * 2 + 3) / 4 * 4 : 0;
  QByteArray p = dwords({0, 0, 0, 0, 1, 0, 0, x, y, n, 76, 0, 0, 0, 0, 0, dxAt});
  for (QChar c : s) test::putU16(p, c.unicode());
  while (p.size() % 4) p.append('\0');
  if (advance)
    for (qint64 i = 0; i < n; ++i) test::putU32(p, quint32(advance));
  b.rec(84, p);
}

// A picture of 200 x 200 units (pixels when drawn at 200 x 200) of `s` in
// `face` at `sizes` sizes from 6 units on, in each of `weights` weights, a
// line each.
QByteArray atSizes(const QString& face, const QString& s, int sizes, int weights = 1) {
  EmfBuilder b(QRect(0, 0, 5292, 5292));
  b.rec(18, dwords({1}));  // SetBkMode TRANSPARENT
  for (int w = 0; w < weights; ++w)
    for (int i = 0; i < sizes; ++i) {
      font(b, -(6 + i), face, 100 + 100 * w);
      text(b, 2, (i * 5) % 190, s);
    }
  return b.bytes();
}

// The program's limits with time enough that no machine, however slow or
// busy, cuts a drawing short: the drawings compared must both be whole, and
// the units, not the clocks, must be what runs out.
MetafileLimits unhurried(MetafileLimits limits = MetafileLimits::Default()) {
  limits[MetafileCost::Time] = limits[MetafileCost::Elapsed] = 3600 * 1000;
  return limits;
}

// Drawn within `budget`, or within the program's limits in unhurried time.
QImage drawn(const QByteArray& data, MetafileBudget* budget = nullptr, QSize size = QSize(200, 200)) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  MetafileBudget own(unhurried());
  EXPECT_TRUE(PlayMetafile(data, p, QRectF(QPointF(0, 0), QSizeF(size)), budget ? budget : &own));
  return img;
}

// Drawn as the engine draws it when it searches by itself.
QImage drawnBySearching(const QByteArray& data, QSize size = QSize(200, 200)) {
  MetafileFontFallback::SetEnabled(false);
  const QImage img = drawn(data, nullptr, size);
  MetafileFontFallback::SetEnabled(true);
  return img;
}

int inked(const QImage& img) { return test::darkCount(img, img.rect()); }

// The font engine says so each time it opens a face at a size and drops it
// for lacking a script's tables.
std::atomic<int> g_dropped{0};
QtMessageHandler g_before = nullptr;

void countDropped(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("OpenType support missing"))) {
    ++g_dropped;
    return;
  }
  if (g_before) g_before(type, context, message);
}

// Faces the engine opened and dropped while `work` ran.
template <typename Work>
int facesDropped(Work&& work) {
  g_dropped = 0;
  g_before = qInstallMessageHandler(countDropped);
  work();
  qInstallMessageHandler(g_before);
  return g_dropped.load();
}

}  // namespace

// A face that lacks a script is searched for once, whatever the number of
// sizes and drawings: the engine's search at every size is what made a
// picture of one face at many sizes take many seconds.
TEST(MetafileFallback, FacesAreFoundOnceForAFaceStyleAndScript) {
  MetafileFontFallback::Forget();
  struct Case {
    const char* what;
    QString face, text;
    bool inked;  // the face draws no box for letters it lacks
  };
  const std::vector<Case> cases = {
      {"Armenian, which another face has", QStringLiteral("Liberation Sans"), kArmenian, true},
      {"Thai, which no face has", QStringLiteral("Liberation Serif"), kThai, false},
      {"Lao, shaped, which another face has", QStringLiteral("Liberation Mono"), kLao, true},
      {"Ethiopic beside Latin, which no face has", QStringLiteral("Liberation Sans"), "Ab " + kEthiopic, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray picture = atSizes(c.face, c.text, 40);
    const quint64 before = MetafileFontFallback::Searches();
    MetafileBudget budget(unhurried());
    const QImage once = drawn(picture, &budget);
    EXPECT_FALSE(budget.spent());
    EXPECT_EQ(MetafileFontFallback::Searches() - before, 1u);
    // Found for the program, not for one drawing.
    const QImage again = drawn(picture);
    EXPECT_EQ(MetafileFontFallback::Searches() - before, 1u);
    EXPECT_EQ(again, once);
    EXPECT_EQ(once, drawnBySearching(picture));
    if (c.inked) {
      EXPECT_GT(inked(once), 1000);
    }
  }
  // The same face in bold is another style: the engine searches afresh.
  EmfBuilder b(QRect(0, 0, 5292, 5292));
  font(b, -20, QStringLiteral("Liberation Sans"), 700);
  text(b, 2, 2, kArmenian);
  const quint64 before = MetafileFontFallback::Searches();
  drawn(b.bytes());
  EXPECT_EQ(MetafileFontFallback::Searches() - before, 0u) << "the faces searched do not depend on the weight";
  EmfBuilder italic(QRect(0, 0, 5292, 5292));
  font(italic, -20, QStringLiteral("Liberation Sans"), 400, true);
  text(italic, 2, 2, kArmenian);
  drawn(italic.bytes());
  EXPECT_EQ(MetafileFontFallback::Searches() - before, 1u) << "the faces searched depend on the style";
}

// Text drawn from the faces found is drawn exactly as the engine draws it
// when it searches by itself: letters of other faces, letters of no face,
// shaped scripts whose runs take faces of their own, faces the system does
// not have, spacing arrays, letters larger than the engine keeps.
TEST(MetafileFallback, TextIsDrawnAsTheEngineDrawsIt) {
  struct Case {
    const char* what;
    QString face, text;
    int advance = 0;
    int sizes = 12;
  };
  const std::vector<Case> cases = {
      {"Latin only", QStringLiteral("Liberation Sans"), QStringLiteral("Wave AV")},
      {"Armenian from another face", QStringLiteral("Liberation Sans"), "A " + kArmenian + " z"},
      {"Armenian with spacing", QStringLiteral("Liberation Serif"), kArmenian, 9},
      {"Lao shaped from another face", QStringLiteral("Liberation Sans"), "x " + kLao},
      {"Thai in no face", QStringLiteral("Liberation Sans"), "Ab " + kThai},
      {"Ethiopic in no face with spacing", QStringLiteral("DejaVu Serif"), kEthiopic + "1", 12},
      {"Armenian and Ethiopic: the engine searches", QStringLiteral("Liberation Sans"), kArmenian + kEthiopic},
      {"Lao, Latin and Thai runs", QStringLiteral("Liberation Sans"), "Ab " + kLao + " " + kThai + " cd"},
      {"Hebrew and Armenian", QStringLiteral("Liberation Sans"), QString::fromUtf8("שלום ") + kArmenian},
      {"a face the system lacks", QStringLiteral("Tahoma"), kArmenian + " " + kLao},
      {"an unknown face", QStringLiteral("No Such Face 7"), "Q " + kArmenian + kThai},
      {"letters far larger than kept", QStringLiteral("Liberation Sans"), kArmenian.left(2), 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmfBuilder b(QRect(0, 0, 5292, 5292));
    b.rec(18, dwords({1}));
    for (int i = 0; i < c.sizes; ++i) {
      font(b, c.sizes == 2 ? -(300 + 200 * i) : -(8 + 5 * i), c.face);
      text(b, 2, 4 + i * 15, c.text, c.advance);
    }
    const QByteArray picture = b.bytes();
    for (QSize size : {QSize(200, 200), QSize(450, 450)}) {
      MetafileFontFallback::Forget();
      const QImage searched = drawnBySearching(picture, size);
      const QImage found = drawn(picture, nullptr, size);
      EXPECT_GT(inked(searched), 0);
      EXPECT_TRUE(found == searched) << size.width();
    }
  }
}

// What the engine still searches for by itself (letters of another face
// beside letters no face has, in one plain text) is charged at each size:
// the picture ends within its budget where it went on before.
TEST(MetafileFallback, SearchesTheEngineMakesAreCharged) {
  MetafileFontFallback::Forget();
  MetafileLimits limits = unhurried();
  limits[MetafileCost::Fonts] = 100;
  // 60 fonts: 30 sizes in 2 weights.
  const QByteArray picture = atSizes(QStringLiteral("Liberation Sans"), kArmenian + kEthiopic, 30, 2);
  MetafileBudget searching(limits);
  MetafileFontFallback::SetEnabled(false);
  drawn(picture, &searching);
  MetafileFontFallback::SetEnabled(true);
  EXPECT_FALSE(searching.spent()) << "a font a size fits the budget";
  MetafileBudget budget(limits);
  drawn(picture, &budget);
  EXPECT_TRUE(budget.spent());
  EXPECT_EQ(budget.spentOn(), MetafileCost::Fonts);
  // The same text in the face found for it: a font and a face a size, and
  // the search once.
  const QByteArray found = atSizes(QStringLiteral("Liberation Sans"), kArmenian, 20, 2);
  MetafileBudget faces(limits);
  drawn(found, &faces);
  EXPECT_FALSE(faces.spent());
  EXPECT_LE(faces.used(MetafileCost::Fonts), 2 * 40 + 4);
}

// Scripts whose tables no face has are drawn as boxes: in the text's own
// font the engine opened every installed face again at each size to find
// that out (with large face files, seconds for a picture); the faces are
// looked at once, and the boxes are the ones the engine draws.
TEST(MetafileFallback, ScriptsNoFaceHasTablesForAreBoxesWithoutASearchAtEachSize) {
  struct Case {
    const char* what;
    QString face, text;  // a face of its own: the engine keeps what it made for a face and size
  };
  const std::vector<Case> cases = {
      {"Bengali", QStringLiteral("Liberation Sans"), kBengali},
      {"Bengali and Sinhala", QStringLiteral("Liberation Serif"), kBengali + " " + kSinhala},
      {"Latin, Bengali and Armenian", QStringLiteral("DejaVu Serif"), "Ab " + kBengali + " " + kArmenian},
  };
  constexpr int kSizes = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetafileFontFallback::Forget();
    const QByteArray one = atSizes(c.face, c.text, 1);
    const QByteArray many = atSizes(c.face, c.text, kSizes);
    QImage found, searched;
    const int atOneSize = facesDropped([&] { drawn(one); });
    const int atMany = facesDropped([&] { found = drawn(many); });
    const int bySearching = facesDropped([&] { searched = drawnBySearching(many); });
    EXPECT_GT(atOneSize, 5) << "the engine opens the faces to find the script's tables";
    // At most the face the system says has the script, at each new size.
    EXPECT_LE(atMany, atOneSize + kSizes) << "the faces are not opened again at each size";
    EXPECT_GT(bySearching, 5 * kSizes) << "the engine by itself opens them at each size";
    EXPECT_GT(inked(found), 0);
    EXPECT_TRUE(found == searched);
  }
}

namespace {

// A copy of a test face under another family name (the same number of
// letters, in both spellings of its name table), its file grown to `size`
// bytes when larger (a sparse file: only its tables are read).
QString renamedFace(const QTemporaryDir& dir, const QByteArray& name, qint64 size = 0) {
  QFile from(QFileInfo(test::testFontConfig()).path() + QStringLiteral("/files/LiberationSans-Regular.ttf"));
  if (!from.open(QIODevice::ReadOnly)) return {};
  QByteArray data = from.readAll();
  const QByteArray was = "Liberation";
  EXPECT_EQ(name.size(), was.size());
  QByteArray wideWas, wideName;
  for (int i = 0; i < was.size(); ++i) wideWas.append('\0').append(was[i]), wideName.append('\0').append(name[i]);
  data.replace(was, name).replace(wideWas, wideName);
  const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".ttf"));
  QFile to(path);
  if (!to.open(QIODevice::WriteOnly) || to.write(data) != data.size()) return {};
  if (size > data.size() && !to.resize(size)) return {};
  return path;
}

}  // namespace

// A search of the engine is charged by what it opens: a face of each
// installed family, and the file it reads it from, so that the same
// picture costs more where the faces are many or large; a search for a
// letter some face has stops at that face.
TEST(MetafileFallback, SearchesAreChargedByTheFacesTheEngineOpens) {
  const QTemporaryDir dir;
  const qint64 before = MetafileFontFallback::SearchCost();
  std::vector<int> added;
  for (const char* name : {"Aiberation", "Biberation", "Ciberation", "Diberation"})
    added.push_back(QFontDatabase::addApplicationFont(renamedFace(dir, name)));
  const qint64 withFamilies = MetafileFontFallback::SearchCost();
  added.push_back(QFontDatabase::addApplicationFont(renamedFace(dir, "Ziberation", 256LL * 1024 * 1024)));
  const qint64 withLarge = MetafileFontFallback::SearchCost();
  for (int id : added) ASSERT_GE(id, 0);
  EXPECT_GE(withFamilies, before + 1) << "four more families";
  EXPECT_GE(withLarge, withFamilies + 4) << "a family of a file of 256 MB";
  EXPECT_LT(MetafileFontFallback::SearchCost(kArmenian[0].unicode()), withLarge) << "DejaVu has Armenian";

  // A drawing's search is charged that.
  MetafileFontFallback::Forget();
  MetafileBudget budget(unhurried());
  drawn(atSizes(QStringLiteral("Liberation Serif"), kThai, 1), &budget);
  EXPECT_GE(budget.used(MetafileCost::Fonts), withLarge);

  for (int id : added) QFontDatabase::removeApplicationFont(id);
  EXPECT_EQ(MetafileFontFallback::SearchCost(), before);
}
