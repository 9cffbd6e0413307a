// Metafile bytes as documents, picture files and the clipboard give them:
// the header is read, the records are played on a small picture and on a
// painter that is moved, scaled and clipped as a printer's may be, and the
// engine's picture measures and draws them. Nothing may crash or run away;
// a picture that is read keeps to the size cap, and the painter is left as
// it was found. The picture is also played on a budget a hundred times
// smaller than a drawing's, which it must keep to (each kind of work may
// pass its limit by the one charge that spent it, never after), and the
// engine's picture is drawn twice on a raster device (the second time from
// the picture kept by the first).
//
// Input: the metafile. The seeds in fuzz/seeds/metafile start it (one or
// more per kind of record, hostile ones among them). Run with a time and
// memory limit per input, e.g.
//   build-fuzz/fuzz/fuzz_metafile CORPUS -timeout=10 -rss_limit_mb=2048
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include "FuzzEnv.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"
#include "richtext/document/RVGraphic.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const MetafileHeader h = ReadMetafileHeader(bytes);
  if (h.kind != MetafileKind::None) {
    if (h.size.width() < 1 || h.size.height() < 1 || h.size.width() > kMetafileMaxSide ||
        h.size.height() > kMetafileMaxSide)
      std::abort();
    if (!LooksLikeMetafile(bytes)) std::abort();
  }
  // The texts, read in their fonts' code pages: only a metafile that can be
  // played has any.
  const QStringList texts = MetafileTexts(bytes);
  if (h.kind == MetafileKind::None && !texts.isEmpty()) std::abort();
  for (const QString& t : texts)
    if (t.size() > (qsizetype(size) + 1) * 2) std::abort();
  const QImage small = RenderMetafile(bytes, QSize(48, 40));
  if ((h.kind == MetafileKind::None) != small.isNull()) std::abort();
  if (!small.isNull() && small.size() != QSize(48, 40)) std::abort();

  QImage canvas(90, 70, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    p.setClipRect(5, 5, 70, 50);
    p.translate(3, 4);
    p.scale(1.5, 0.75);
    const QTransform before = p.transform();
    const bool played = PlayMetafile(bytes, p, QRectF(4, 2, 40, 60));
    if (played != (h.kind != MetafileKind::None)) std::abort();
    if (p.transform() != before || !p.hasClipping()) std::abort();
  }

  // A small budget: the playing stops once it is spent, and what was drawn
  // until then is still a picture.
  {
    MetafileLimits limits = MetafileLimits::Default();
    for (qint64& max : limits.max) max /= 100;
    MetafileBudget budget(limits);
    const QImage spent = RenderMetafile(bytes, QSize(64, 64), &budget);
    if ((h.kind == MetafileKind::None) != spent.isNull()) std::abort();
    const MetafileBudget untouched(limits);
    for (int k = 0; k < kMetafileCostKinds; ++k) {
      const auto kind = MetafileCost(k);
      if (budget.used(kind) < 0) std::abort();
      // Past its limit only as the charge that spent the budget.
      if (budget.used(kind) > untouched.limit(kind) && !(budget.spent() && budget.spentOn() == kind)) std::abort();
    }
  }

  // The engine's picture, under its own class name and (known by its
  // data) under another one.
  for (const char* cls : {"TMetafile", "TBitmap"}) {
    if (cls[1] == 'B' && !LooksLikeMetafile(bytes)) continue;
    const TRVGraphic g(cls, bytes);
    const QSize s = g.Size();
    if (g.CanDecode() && (s.isEmpty() || s.width() > 1 << 16 || s.height() > 1 << 16)) std::abort();
    QPainter p(&canvas);
    const bool drawn = g.Draw(p, QRectF(0, 0, 30, 20));
    const qint64 kept = g.ShownPicture().cacheKey();
    if (g.Draw(p, QRectF(40, 30, 30, 20)) != drawn) std::abort();
    if (LooksLikeMetafile(bytes) && drawn && (g.ShownPicture().size() != QSize(30, 20) || g.ShownPicture().cacheKey() != kept))
      std::abort();
  }
  return 0;
}
