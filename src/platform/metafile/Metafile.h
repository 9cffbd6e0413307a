#pragma once
// Windows metafiles (WMF, with or without the placeable header, and EMF)
// read and played through QPainter: each record becomes painter calls, so a
// picture keeps its vectors on whatever device it is drawn. The data comes
// from files, documents and other programs: every count, size and offset is
// checked against its record and the data, and each drawing's work and
// memory are charged to a budget (MetafileBudget.h).

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QStringList>

class QPainter;
class QString;

namespace tavolin {

class MetafileBudget;

enum class MetafileKind { None, Wmf, PlaceableWmf, Emf };

struct MetafileHeader {
  MetafileKind kind = MetafileKind::None;
  // Size in pixels at 96 dpi, at most kMetafileMaxSide on either side
  // (larger pictures keep their proportions).
  QSize size;
  // WMF: units per inch (1440 when the file gives none).
  int inch = 0;
};

inline constexpr int kMetafileMaxSide = 4096;
// Larger files are not taken as metafiles.
inline constexpr qint64 kMetafileMaxFileBytes = 64LL * 1024 * 1024;

// Whether the data starts as a metafile does (no further checks).
bool LooksLikeMetafile(const QByteArray& data);

// The kind and size of a metafile; kind None when it is not one that can be
// played (bad header, no size).
MetafileHeader ReadMetafileHeader(const QByteArray& data);

// Plays the records into target (in the painter's coordinates), clipped to
// it; the painter's state is left as it was. False when the data is not a
// playable metafile. The work is charged to `budget` (a default one when
// none is given); when it is spent the playing stops and what is drawn
// stays, still a played picture.
bool PlayMetafile(const QByteArray& data, QPainter& painter, const QRectF& target,
                  MetafileBudget* budget = nullptr);

// The texts a metafile draws, as characters, in the order it draws them
// (texts given as glyph numbers left out); empty when it cannot be played.
QStringList MetafileTexts(const QByteArray& data);

// Whether the file is a regular one of at most kMetafileMaxFileBytes that
// starts as a metafile does (only its first bytes are read).
bool IsMetafileFile(const QString& path);
// The bytes of such a file whose header can be played; empty otherwise.
QByteArray ReadMetafileFile(const QString& path);

// The picture drawn over transparent pixels, at `size` (its own size when
// empty). Null when it cannot be played; a picture whose budget ran out is
// what was drawn until then.
QImage RenderMetafile(const QByteArray& data, QSize size = QSize(), MetafileBudget* budget = nullptr);

}  // namespace tavolin
