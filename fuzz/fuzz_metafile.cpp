// Metafile bytes as documents, picture files and the clipboard give them:
// the header is read, the records are played on a small picture and on a
// painter that is moved, scaled and clipped as a printer's may be, and the
// engine's picture measures and draws them. Nothing may crash or run away;
// a picture that is read keeps to the size cap, and the painter is left as
// it was found.
//
// Input: the metafile. The seeds in fuzz/seeds/metafile start it.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include "FuzzEnv.h"
#include "platform/Metafile.h"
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

  // The engine's picture, under its own class name and (known by its
  // data) under another one.
  for (const char* cls : {"TMetafile", "TBitmap"}) {
    if (cls[1] == 'B' && !LooksLikeMetafile(bytes)) continue;
    const TRVGraphic g(cls, bytes);
    const QSize s = g.Size();
    if (g.CanDecode() && (s.isEmpty() || s.width() > 1 << 16 || s.height() > 1 << 16)) std::abort();
    QPainter p(&canvas);
    g.Draw(p, QRectF(0, 0, 30, 20));
  }
  return 0;
}
