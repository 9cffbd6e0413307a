#include "publish/PreviewBuilder.h"

#include "model/SiteReferences.h"
#include "model/ObjectPictures.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/FileCache.h"
#include "platform/FileUtil.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"
#include "platform/ParallelRun.h"
#include "platform/Folders.h"
#include "publish/PublishUtil.h"
#include "platform/PictureFile.h"
#include "publish/cwArtText.h"
#include "publish/cwNavBar.h"
#include "publish/cwWebShape.h"
#include "publish/gwFlash.h"
#include "publish/gwGraphic.h"
#include "publish/MetafilePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "model/dwWebPage.h"

namespace tavolin {

namespace {

// Whether the last picture drawn on this thread was cut short by its budget.
thread_local bool t_drawingCut = false;

// "." + the extension of a stored file name (either separator); empty when none.
QString DotExt(const QString& stored) {
  const QString name = ExtractLastSegment(stored);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot);
}

QString Attr(const TXMLWebComponent* c, const char* name) {
  return c->GetAttr(QLatin1String(name));
}

// The prefix of the names drawings of the object's kind get; empty for kinds
// that draw none of their own.
QString drawingPrefix(const TXMLWebComponent* c) {
  switch (c->GetType() & 0x7F) {
    case ckShape:
    case ckRoundRect:
    case ckEllipse: return QStringLiteral("shape");
    case ckImage: return QStringLiteral("img");
    case ckArtText: return QStringLiteral("arttext");
    default: return QString();
  }
}

// True when named is a file name as GenerateName makes them in folder with
// prefix and ext, and holds a plain file of ours or nothing.
bool isDrawingName(const QString& named, const QString& folder, const QString& prefix, const QString& ext) {
  if (named.isEmpty() || folder.isEmpty() || prefix.isEmpty()) return false;
  const QString base = IncludeTrailingBackslash(folder);
  if (!named.startsWith(base)) return false;
  const QStringView rest = QStringView(named).mid(base.size());
  if (rest.size() != prefix.size() + 5 + ext.size() || !rest.startsWith(prefix) || !rest.endsWith(ext)) return false;
  for (const QChar ch : rest.mid(prefix.size(), 5))
    if (!((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'V'))) return false;
  struct stat st {};
  if (::lstat(QFile::encodeName(named).constData(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

// Writes "previewfile" only when it changes: an attribute written with the
// value it has (or an empty one where there was none) still changes the site.
void SetPreviewFile(TXMLWebComponent* c, const QString& name) {
  if (Attr(c, "previewfile") != name) c->SetAttr(QStringLiteral("previewfile"), name);
}

// The shape as it is drawn: everything read from the object.
TWebShape LoadShape(TXMLWebComponent* c) {
  TWebShape shape;
  shape.LoadFromComponent(c);
  // Rounded rectangles and ellipses drawn before "shapetype" was stored.
  if (Attr(c, "shapetype").isEmpty()) {
    const int kind = c->GetType();
    if (kind == ckRoundRect) shape.ShapeKind = skRoundRect;
    else if (kind == ckEllipse) shape.ShapeKind = skEllipse;
  }
  return shape;
}

void RenderShape(TXMLWebComponent* c, const QString& folder) {
  if (IsDrawingCurrent(c, Attr(c, "previewfile"))) return;
  const QString name = DrawingName(c, folder, QStringLiteral("shape"), PictureExt);
  SetPreviewFile(c, name);
  MakeDrawing(c, name, [&](const QString& file) { return LoadShape(c).SaveToFile(file); });
}

DrawingStats g_stats;

// Raised whenever the renderers draw differently, so that pictures kept by
// an older program are drawn again.
constexpr const char* kDrawingVersion = "tavolin drawing 1\n";

// Kept pictures are bounded to this many bytes.
constexpr qint64 kDrawingCacheBytes = qint64(128) << 20;

// The program-wide cache; it follows the cache folder when the environment
// names another one.
PrivateFileCache* drawingCache() {
  static std::unique_ptr<PrivateFileCache> cache;
  static QString openedFor;
  const QString where = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache || openedFor != where) {
    openedFor = where;
    if (!where.isEmpty() && QDir().mkpath(where)) {
      cache = std::make_unique<PrivateFileCache>(
          where, QStringList{QStringLiteral("Tavolin"), QStringLiteral("drawings")}, kDrawingCacheBytes);
    } else {
      // No cache folder: the private temporary folder keeps them instead.
      cache = std::make_unique<PrivateFileCache>(PrivateTempFolder(), QStringList{QStringLiteral("drawings")},
                                                 kDrawingCacheBytes);
    }
  }
  return cache->IsOpen() ? cache.get() : nullptr;
}

// Width and height written in a GIF's or PNG's header; false for others.
bool HeaderSize(const QByteArray& data, int* w, int* h) {
  const auto* b = reinterpret_cast<const uchar*>(data.constData());
  if (data.size() >= 10 && (data.startsWith("GIF87a") || data.startsWith("GIF89a"))) {
    *w = b[6] | (b[7] << 8);
    *h = b[8] | (b[9] << 8);
    return true;
  }
  if (data.size() >= 24 && data.startsWith("\x89PNG\r\n\x1a\n") && data.mid(12, 4) == "IHDR") {
    *w = int((quint32(b[16]) << 24) | (b[17] << 16) | (b[18] << 8) | b[19]);
    *h = int((quint32(b[20]) << 24) | (b[21] << 16) | (b[22] << 8) | b[23]);
    return true;
  }
  return false;
}

// A kept picture is written only when it is a picture of the wanted format
// and, where one is given (width >= 0), of the wanted size.
bool Fits(PictureFormat want, int width, int height, const QByteArray& data) {
  if (want == PictureFormat::Unknown || PictureFormatFromData(data.left(16)) != want) return false;
  if (width < 0) return true;
  int w = 0, h = 0;
  return HeaderSize(data, &w, &h) && w == width && h == height;
}

// For a shape, its picture is of the object's size.
bool FitsDrawing(const TXMLWebComponent* c, const QString& name, const QByteArray& data) {
  const int kind = c->GetType() & 0x7F;
  const bool shape = kind == ckShape || kind == ckRoundRect || kind == ckEllipse;
  return Fits(PictureFormatFromExt(name), shape ? c->GetWidth() : -1, shape ? c->GetHeight() : -1, data);
}

// "where,size,changed" of a file a drawing is made from.
QString FileStamp(const QString& stored) {
  const QString path = NormalizeLocalPath(stored);
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("none");
  return path + QLatin1Char(',') + QString::number(qint64(st.st_size)) + QLatin1Char(',') +
         QString::number(qint64(st.st_mtim.tv_sec)) + QLatin1Char('.') +
         QString::number(qint64(st.st_mtim.tv_nsec)) + QLatin1Char(',') + QString::number(quint64(st.st_ino));
}

// An image object draws a picture of its own when it is turned or mirrored,
// or when its file is a metafile, which browsers do not show.
bool DrawsImage(const TXMLWebComponent* c, bool metafile) {
  return (c->IsTransformed() || metafile) && IsRegularFile(NormalizeLocalPath(Attr(c, "src")));
}

// The extension of that picture: a metafile becomes a drawn picture of the
// program's format for them, a turned picture keeps its file's format where
// it is one the program writes (an SVG drawing becomes a PNG).
QString ImageDrawingExt(const TXMLWebComponent* c, bool metafile) {
  return metafile ? PictureExt : RewrittenPictureExt(Attr(c, "src"));
}

// Draws that picture into the file it is given; everything it needs is read
// from the object here, so it may run on another thread. A metafile that is
// not turned is drawn at the size the object shows it (its own size when the
// object has none); a turned one at its own size, turned as other pictures.
// The metafile is read when it is drawn: a page's pictures, made ready
// together, do not all hold their files at once.
std::function<bool(const QString&)> ImageDrawer(TXMLWebComponent* c, bool metafile) {
  const QString src = Attr(c, "src");
  const int angle = c->GetAttrInt(QStringLiteral("angle"));
  const int mirror = c->GetAttrInt(QStringLiteral("mirror"));
  if (metafile && angle == 0 && mirror == 0) {
    const QString path = NormalizeLocalPath(src);
    if (!IsMetafileFile(path)) return {};
    const int border = c->GetAttrInt(QStringLiteral("borderstyle")) != 0 ? c->GetAttrInt(QStringLiteral("borderwidth")) : 0;
    QSize size(c->GetWidth() - 2 * border, c->GetHeight() - 2 * border);
    if (size.width() <= 0 || size.height() <= 0) size = QSize();
    return [path, size](const QString& file) {
      const QByteArray data = ReadSiteMetafile(path);
      if (data.isEmpty()) return false;
      MetafileBudget budget;
      const QImage image = RenderMetafile(data, size, &budget);
      // A drawing its budget cut short (on a busy machine, or after the
      // page's other pictures) is named, and never kept for a later export.
      const QString cut = image.isNull() ? QString() : MetafileBudgetWhy(budget);
      t_drawingCut = !cut.isEmpty();
      NoteMetafileDrawing(file, cut);
      return !image.isNull() && SavePicture(image, file, PictureFormatFromExt(file));
    };
  }
  const QImage* pic = c->GetPicture();
  if (!pic) return {};
  // Written in the format its name says, which a page and a server go by;
  // a metafile's drawing cut short stays named as such.
  return [picture = *pic, cut = c->GetPictureCut(), mirror, angle](const QString& file) {
    int w = 0, h = 0;
    const PictureFormat to = PictureFormatFromExt(file);
    if (to == PictureFormat::Unknown || to == PictureFormat::Ico) return false;
    t_drawingCut = !cut.isEmpty();
    NoteMetafileDrawing(file, cut);
    return RotateGraphicToFile(mirror != 0, angle, picture, to, file, &w, &h);
  };
}

}  // namespace

void RestoreScriptPicture(TXMLWebComponent* c, const QString& folder) {
  const QString imageSrc = Attr(c, "jsimagesrc");
  QString target;
  if (imageSrc.isEmpty()) {
    QString base = c->GetFileName();
    if (!IsPlainFileName(base + QStringLiteral(".gif")))
      base = ExtractLastSegment(GenerateName(folder, QStringLiteral("js"), QString()));
    target = IncludeTrailingSlash(folder) + base + QStringLiteral(".gif");
  } else if (IsRegularFile(NormalizeLocalPath(imageSrc))) {
    c->SetAttr(QStringLiteral("jspreview"), imageSrc);
    return;
  } else {
    target = GenerateName(folder, QStringLiteral("js"), QString()) + DotExt(imageSrc);
  }
  c->SetAttr(QStringLiteral("jspreview"), target);
  Base64ToFile(Attr(c, "paramdata"), target);
}

QString DrawingKey(const TXMLWebComponent* c) {
  // Written by the drawing or by publishing, or only placing, naming or
  // linking the object: none of them changes its picture.
  static const QSet<QString> ignored = {
      QStringLiteral("previewfile"), QStringLiteral("tempfile"),      QStringLiteral("left"),
      QStringLiteral("top"),         QStringLiteral("zorder"),        QStringLiteral("exportfilename"),
      QStringLiteral("id"),          QStringLiteral("filename"),      QStringLiteral("fp"),
      QStringLiteral("lp"),          QStringLiteral("locked"),        QStringLiteral("linkurl"),
      QStringLiteral("linktitle"),   QStringLiteral("linktype"),      QStringLiteral("linkstyle"),
      QStringLiteral("dllink"),      QStringLiteral("dlfilename"),    QStringLiteral("navdl")};
  QString key;
  const auto add = [&](const XmlElement& e) {
    // One walk over the attributes, not a look-up of each name.
    e.forEachAttribute([&](const QString& name, const QString& value) {
      if (ignored.contains(name)) return;
      key += name;
      key += QChar(0x1F);
      key += value;
      key += QChar(0x1E);
    });
    for (const XmlElement& child : e.childElements()) key += QString::fromUtf8(child.toXml());
    key += QChar(0x1D);
  };
  if (!c || !c->HasNode()) return key;
  const XmlElement own = c->GetNode();
  add(own);
  const XmlElement shared = c->GetAttrNode();
  if (!shared.isNull() && !(shared == own)) add(shared);
  // The format of the file, and the files the picture is made from.
  switch (c->GetType() & 0x7F) {
    case ckShape:
    case ckRoundRect:
    case ckEllipse:
      key += PictureExt.toLower();
      break;
    case ckImage:
      key += DotExt(Attr(c, "src")).toLower();
      key += QChar(0x1F);
      key += FileStamp(Attr(c, "src"));
      // The format a metafile is drawn in; a turned picture keeps its own.
      if (IsMetafilePicture(c)) {
        key += QChar(0x1F);
        key += PictureExt.toLower();
      }
      break;
    case ckArtText:
      key += QStringLiteral(".gif");
      if (c->GetAttrInt(QStringLiteral("Texture")) != 0) {
        key += QChar(0x1F);
        key += FileStamp(Attr(c, "TexturePicture"));
      }
      break;
    default: break;
  }
  return key;
}

namespace {

// What the open export scopes remember (see ExportPicturesScope).
struct ExportPictures {
  int depth = 0;
  QHash<QString, QByteArray> bytes;                 // file made -> its content
  QHash<const TXMLWebComponent*, QString> checked;  // object -> the drawing just recorded
  qint64 held = 0;
};
ExportPictures g_made;

// Remembered bytes are bounded; larger pictures are read again when copied.
constexpr qint64 kMadeBytesHeld = qint64(64) << 20;

void rememberMade(const TXMLWebComponent* c, const QString& file, const QByteArray& bytes) {
  if (g_made.depth == 0) return;
  g_made.checked.insert(c, file);
  if (bytes.isEmpty() || g_made.held + bytes.size() > kMadeBytesHeld || g_made.bytes.contains(file)) return;
  g_made.bytes.insert(file, bytes);
  g_made.held += bytes.size();
}

}  // namespace

ExportPicturesScope::ExportPicturesScope() { ++g_made.depth; }

ExportPicturesScope::~ExportPicturesScope() {
  if (--g_made.depth > 0) return;
  g_made.bytes.clear();
  g_made.checked.clear();
  g_made.held = 0;
}

QByteArray MadePictureBytes(const QString& path) { return g_made.depth > 0 ? g_made.bytes.value(path) : QByteArray(); }

bool IsDrawingCurrent(const TXMLWebComponent* c, const QString& named) {
  if (!c || named.isEmpty() || c->GetDrawnFile() != named) return false;
  // Drawn or checked by this export, and nothing has changed the object since.
  if (g_made.depth > 0) {
    const auto it = g_made.checked.constFind(c);
    if (it != g_made.checked.constEnd() && it.value() == named) return true;
  }
  // Only the picture itself, as drawn: never a link standing at its name.
  return c->GetDrawnKey() == DrawingKey(c) && IsOwnPlainFile(named);
}

namespace {

void recordDrawing(TXMLWebComponent* c, const QString& file, const QString& key) {
  const QString old = c->GetDrawnFile();
  c->SetDrawn(file, key);
  if (old.isEmpty() || old == file) return;
  // Copies of the object (pasted, or on a cloned page) may still name it.
  if (const TXMLWebPage* page = c->GetOwnerPage()) {
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      const TXMLWebComponent* other = page->GetComponent(i);
      if (other != c && other->GetAttr(QStringLiteral("previewfile")) == old) return;
    }
  }
  QFile::remove(old);
}

}  // namespace

void RecordDrawing(TXMLWebComponent* c, const QString& file) {
  if (c) recordDrawing(c, file, DrawingKey(c));
}

namespace {

// How many objects of the page name each file as their picture.
using NameCounts = QHash<QString, int>;
NameCounts countNames(const TXMLWebPage* page) {
  NameCounts counts;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    const QString named = page->GetComponent(i)->GetAttr(QStringLiteral("previewfile"));
    if (!named.isEmpty()) ++counts[named];
  }
  return counts;
}

// While the previews of a page are built, its names counted once, so that
// no object looks through the page. A count that an object's new name left
// too high only costs a copy a new name of its own.
struct PageNames {
  const TXMLWebPage* page = nullptr;
  NameCounts counts;
};
const PageNames* g_pageNames = nullptr;

// Whether the object's "previewfile" may be drawn again in its place (see
// DrawingName); counts, when given, are those of its page.
bool ownsDrawingName(const TXMLWebComponent* c, const QString& folder, const QString& prefix, const QString& ext,
                     const NameCounts* counts = nullptr) {
  const QString named = Attr(c, "previewfile");
  // Never over the object's own picture.
  if (!isDrawingName(named, folder, prefix, ext) || named == NormalizeLocalPath(Attr(c, "src"))) return false;
  const TXMLWebPage* page = c->GetOwnerPage();
  if (!page) return true;
  if (!counts && g_pageNames && g_pageNames->page == page) counts = &g_pageNames->counts;
  if (counts) return counts->value(named) <= 1;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    const TXMLWebComponent* other = page->GetComponent(i);
    if (other != c && other->GetNode() != c->GetNode() && other->GetAttr(QStringLiteral("previewfile")) == named)
      return false;
  }
  return true;
}

QString drawingName(const TXMLWebComponent* c, const QString& folder, const QString& prefix, const QString& ext,
                    const NameCounts* counts) {
  return ownsDrawingName(c, folder, prefix, ext, counts) ? Attr(c, "previewfile") : GenerateName(folder, prefix, ext);
}

}  // namespace

QString DrawingName(const TXMLWebComponent* c, const QString& folder, const QString& prefix, const QString& ext) {
  return drawingName(c, folder, prefix, ext, nullptr);
}

void GiveOwnDrawing(TXMLWebComponent* copy, const QString& folder) {
  // A placeholder's picture is its shared object's, one for all its pages.
  if (!copy || !copy->HasNode() || copy->IsGlobal()) return;
  const QString named = Attr(copy, "previewfile");
  const QString prefix = drawingPrefix(copy);
  const QString ext = DotExt(named);
  if (!isDrawingName(named, folder, prefix, ext) || named == NormalizeLocalPath(Attr(copy, "src"))) return;
  const QString name = GenerateName(folder, prefix, ext);
  // Without the picture the copy is drawn into its name when it is shown.
  if (IsOwnPlainFile(named)) CopyFileAtomic(named, name, SourceCheck::OwnPlainFile);
  copy->SetAttr(QStringLiteral("previewfile"), name);
}

bool MakeDrawing(TXMLWebComponent* c, const QString& name, const std::function<bool(const QString&)>& draw) {
  if (!c || name.isEmpty()) return false;
  const QString key = DrawingKey(c);
  const QByteArray cacheKey = QByteArray(kDrawingVersion) + key.toUtf8();
  PrivateFileCache* cache = drawingCache();
  if (cache && cache->Fetch(
                   cacheKey, nullptr, [&](const QByteArray& kept) { return FitsDrawing(c, name, kept); }, name)) {
    ++g_stats.fromCache;
    recordDrawing(c, name, key);
    return true;
  }
  t_drawingCut = false;
  if (!draw(name)) return false;
  ++g_stats.drawn;
  recordDrawing(c, name, key);
  QByteArray made;
  if (cache && !t_drawingCut && ReadWholeFile(name, &made) && FitsDrawing(c, name, made))
    cache->Store(cacheKey, made);
  return true;
}

void TakeKeptDrawings(const QList<TXMLWebPage*>& pages, const QString& folder) {
  PrivateFileCache* cache = drawingCache();
  if (!cache) return;
  struct Wanted {
    TXMLWebComponent* c;
    QString key;
    QString name;
    QByteArray cacheKey;
    bool taken = false;
  };
  std::vector<Wanted> wanted;
  QSet<QString> names;  // no two objects get one name before the files exist
  for (TXMLWebPage* page : pages) {
    const NameCounts counts = countNames(page);
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      TXMLWebComponent* c = page->GetComponent(i);
      if (!c || !c->HasNode()) continue;
      // What BuildComponentPreview draws, by the same rules.
      const int kind = c->GetType();
      QString prefix, ext;
      if (kind == ckRoundRect || kind == ckEllipse ||
          (kind == ckShape && c->GetAttrInt(QStringLiteral("fillstyle")) > 0)) {
        prefix = QStringLiteral("shape");
        ext = PictureExt;
      } else if (const bool metafile = kind == ckImage && IsMetafilePicture(c);
                 kind == ckImage && DrawsImage(c, metafile)) {
        prefix = QStringLiteral("img");
        ext = ImageDrawingExt(c, metafile);
      } else {
        continue;
      }
      if (IsDrawingCurrent(c, Attr(c, "previewfile"))) continue;
      QString name = drawingName(c, folder, prefix, ext, &counts);
      while (names.contains(name)) name = GenerateName(folder, prefix, ext);
      names.insert(name);
      const QString key = DrawingKey(c);
      wanted.push_back({c, key, name, QByteArray(kDrawingVersion) + key.toUtf8()});
    }
  }
  // What the pictures must be, read from the objects here: the workers touch
  // files only.
  struct Expect {
    PictureFormat format;
    int width, height;  // -1: any
  };
  std::vector<Expect> expect;
  expect.reserve(wanted.size());
  for (const Wanted& w : wanted) {
    const int kind = w.c->GetType() & 0x7F;
    const bool shape = kind == ckShape || kind == ckRoundRect || kind == ckEllipse;
    expect.push_back({PictureFormatFromExt(w.name), shape ? w.c->GetWidth() : -1, shape ? w.c->GetHeight() : -1});
  }
  // Worker threads have no bulk scope of their own.
  const WriteMode mode = BulkWriteActive() ? WriteMode::Bulk : WriteMode::Synced;
  RunParallel(wanted.size(), DrawingThreads(), [&](size_t i) {
    Wanted& w = wanted[i];
    const Expect& e = expect[i];
    try {
      w.taken = cache->Fetch(
          w.cacheKey, nullptr, [&](const QByteArray& kept) { return Fits(e.format, e.width, e.height, kept); },
          w.name, mode);
    } catch (...) {
      // Not taken: building the preview draws it.
    }
  });
  for (const Wanted& w : wanted) {
    if (!w.taken) continue;
    SetPreviewFile(w.c, w.name);
    ++g_stats.fromCache;
    recordDrawing(w.c, w.name, w.key);
  }
}

namespace {

int g_drawingThreads = 0;

// Processors this program may run on (taskset and cgroups narrow them).
int processorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, QThread::idealThreadCount());
}

// One picture of an export, with all a worker needs to make it read from
// its object beforehand: the workers touch files only.
struct PictureJob {
  enum class Step { Preview, Publish, ArtText };
  enum class Made { No, Taken, Drawn };
  TXMLWebComponent* c = nullptr;
  Step step = Step::Preview;
  QString name;
  QString key;          // its drawing key; empty for pictures that are not kept
  QByteArray cacheKey;  // empty: not kept in the drawing cache
  PictureFormat format = PictureFormat::Unknown;
  int width = -1, height = -1;  // a kept picture's size; -1: any
  // Makes the picture: its bytes into *data, or the file itself. Null: only
  // a kept picture will do.
  std::function<bool(const QString& file, QByteArray* data)> draw;
  std::vector<size_t> copies;  // later jobs of the same key: they get this picture
  bool copy = false;           // made by the first job of its key
  Made made = Made::No;
  QByteArray bytes;  // the file's content when known
  std::shared_ptr<MetafileBudgetGroup> budget;  // shared by the metafiles of its page
};

void makePicture(std::vector<PictureJob>& jobs, size_t index, PrivateFileCache* cache, WriteMode mode) {
  PictureJob& j = jobs[index];
  // Drawing code that writes its own files writes them as this export does.
  std::optional<BulkWriteScope> bulk;
  if (mode == WriteMode::Bulk) bulk.emplace();
  bool kept = cache && !j.cacheKey.isEmpty();
  const auto fits = [&](const QByteArray& data) { return Fits(j.format, j.width, j.height, data); };
  QByteArray data;
  t_drawingCut = false;
  if (kept && cache->Fetch(j.cacheKey, &data, fits, j.name, mode)) {
    j.made = PictureJob::Made::Taken;
  } else if (j.draw && j.draw(j.name, &data)) {
    // Only what was drawn whole is kept for later exports.
    kept = kept && !t_drawingCut;
    if (!data.isEmpty()) {
      // Only a whole picture of the object is kept; the cache's entry is
      // then linked where the picture goes, rather than written twice.
      if (!(kept && fits(data) && cache->Store(j.cacheKey, data, j.name)) &&
          !WriteFileAtomic(j.name, data, nullptr, mode))
        return;
    } else if (kept || !j.copies.empty()) {
      if (!ReadWholeFile(j.name, &data)) data.clear();
      if (kept && fits(data)) cache->Store(j.cacheKey, data);
    }
    j.made = PictureJob::Made::Drawn;
    // Others of its key get it only as they would from the cache.
    if (!fits(data)) {
      j.bytes = data;
      return;
    }
  } else {
    return;
  }
  j.bytes = data;
  for (size_t k : j.copies) {
    if (!WriteFileAtomic(jobs[k].name, data, nullptr, mode)) continue;
    jobs[k].made = PictureJob::Made::Taken;
    jobs[k].bytes = data;
  }
}

}  // namespace

void SetDrawingThreads(int threads) { g_drawingThreads = std::max(0, threads); }

int DrawingThreads() { return g_drawingThreads > 0 ? g_drawingThreads : processorsAvailable(); }

void DrawPagePictures(const QList<TXMLWebPage*>& stale, const QList<TXMLWebPage*>& pages, const QString& folder) {
  PrivateFileCache* cache = drawingCache();
  // Another preview renderer draws in ways of its own: of its pictures only
  // kept ones are taken, as it would take them.
  IPreviewRenderer* preview = GetPreviewRenderer();
  const bool drawPreviews = !preview || dynamic_cast<TPreviewBuilder*>(preview);
  std::vector<PictureJob> jobs;
  // Names as GenerateName makes them, checked against one listing of the
  // folder instead of a look at the disk per name; no two objects get one
  // name before the files exist.
  const QString base = IncludeTrailingBackslash(folder);
  QSet<QString> names;
  for (const QString& taken : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
    names.insert(base + taken);
  QHash<QByteArray, size_t> firstOfKey;
  QSet<QString> given;  // names handed to jobs
  const auto freshName = [&](const QString& prefix, const QString& ext) {
    QString name;
    for (int tries = 0; tries < 64; ++tries) {
      name = base + prefix + IntToBase32(QRandomGenerator::global()->generate() % (1u << 25)) + ext;
      if (!names.contains(name)) break;
    }
    // A crowded folder: every name of the space is tried (and, all taken, refused).
    while (names.contains(name)) name = GenerateName(folder, prefix, ext);
    names.insert(name);
    given.insert(name);
    return name;
  };
  // The object's own drawing name where it has one, as DrawingName gives it.
  NameCounts counts;  // of the page at hand
  const auto ownName = [&](const TXMLWebComponent* c, const QString& prefix, const QString& ext) {
    const QString named = Attr(c, "previewfile");
    if (given.contains(named) || !ownsDrawingName(c, folder, prefix, ext, &counts)) return freshName(prefix, ext);
    names.insert(named);
    given.insert(named);
    return named;
  };
  std::shared_ptr<MetafileBudgetGroup> pageBudget;  // of the page at hand
  const auto add = [&](PictureJob&& job) {
    job.budget = pageBudget;
    const int kind = job.c->GetType() & 0x7F;
    const bool shape = kind == ckShape || kind == ckRoundRect || kind == ckEllipse;
    job.format = PictureFormatFromExt(job.name);
    job.width = shape ? job.c->GetWidth() : -1;
    job.height = shape ? job.c->GetHeight() : -1;
    if (job.step != PictureJob::Step::ArtText) {
      job.key = DrawingKey(job.c);
      job.cacheKey = QByteArray(kDrawingVersion) + job.key.toUtf8();
      const auto first = firstOfKey.constFind(job.cacheKey);
      if (first != firstOfKey.constEnd()) {
        job.copy = true;
        jobs[first.value()].copies.push_back(jobs.size());
      } else {
        firstOfKey.insert(job.cacheKey, jobs.size());
      }
    }
    jobs.push_back(std::move(job));
  };
  try {
    // What BuildComponentPreview draws, by the same rules. A picture read
    // here (a drawing turned, drawn at its own size first) is charged to
    // its page's budget as the workers' drawings are.
    std::optional<MetafileBudgetScope> pageScope;
    for (TXMLWebPage* page : stale) {
      counts = countNames(page);
      pageBudget = PageMetafileBudget(page);
      pageScope.reset();
      pageScope.emplace(pageBudget.get());
      for (int i = 0; i < page->GetComponentCount(); ++i) {
        TXMLWebComponent* c = page->GetComponent(i);
        if (!c || !c->HasNode()) continue;
        PictureJob job;
        job.c = c;
        switch (c->GetType()) {
          case ckImage: {
            const bool metafile = IsMetafilePicture(c);
            if (!DrawsImage(c, metafile)) continue;
            if (IsDrawingCurrent(c, Attr(c, "previewfile"))) continue;
            if (drawPreviews) {
              auto draw = ImageDrawer(c, metafile);
              if (!draw) continue;
              job.draw = [draw](const QString& file, QByteArray*) { return draw(file); };
            }
            job.name = ownName(c, QStringLiteral("img"), ImageDrawingExt(c, metafile));
            break;
          }
          case ckShape:
            if (c->GetAttrInt(QStringLiteral("fillstyle")) <= 0) continue;
            [[fallthrough]];
          case ckRoundRect:
          case ckEllipse:
            if (IsDrawingCurrent(c, Attr(c, "previewfile"))) continue;
            if (drawPreviews)
              job.draw = [shape = LoadShape(c)](const QString& file, QByteArray* data) {
                return shape.SaveToData(file, data);
              };
            job.name = ownName(c, QStringLiteral("shape"), PictureExt);
            break;
          case ckArtText: {
            if (!drawPreviews || IsDrawingCurrent(c, Attr(c, "previewfile"))) continue;
            auto art = std::make_shared<TArtText>();
            art->LoadFromComponent(c);
            job.step = PictureJob::Step::ArtText;
            job.draw = [art](const QString& file, QByteArray*) { return art->SaveToFile(file); };
            job.name = ownName(c, QStringLiteral("arttext"), QStringLiteral(".gif"));
            break;
          }
          default: continue;
        }
        add(std::move(job));
      }
    }
    pageScope.reset();
    // What PrepareForPublish draws through RenderShape.
    for (TXMLWebPage* page : pages) {
      pageBudget = PageMetafileBudget(page);
      for (int i = 0; i < page->GetComponentCount(); ++i) {
        TXMLWebComponent* c = page->GetComponent(i);
        if (!c || !c->HasNode() || (c->GetType() & 0x7F) != ckShape ||
            c->GetAttrInt(QStringLiteral("fillstyle")) != 0 || IsDrawingCurrent(c, c->GetDrawnFile()))
          continue;
        PictureJob job;
        job.c = c;
        job.step = PictureJob::Step::Publish;
        job.draw = [shape = LoadShape(c)](const QString& file, QByteArray* data) {
          return shape.SaveToData(file, data);
        };
        job.name = freshName(QStringLiteral("shape"), PictureExt);
        add(std::move(job));
      }
    }
  } catch (const std::exception&) {
    // No free name is left: the steps after this one meet the same and say so.
  }
  std::vector<size_t> order;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (!jobs[i].copy) order.push_back(i);
  // Worker threads have no bulk scope of their own.
  const WriteMode mode = BulkWriteActive() ? WriteMode::Bulk : WriteMode::Synced;
  const auto run = [&](size_t i) {
    const MetafileBudgetScope budget(jobs[i].budget.get());
    try {
      makePicture(jobs, i, cache, mode);
    } catch (...) {
      // Left to the steps after this one, which draw it again.
    }
  };
  RunParallel(order.size(), DrawingThreads(), [&](size_t k) { run(order[k]); });
  for (const PictureJob& j : jobs) {
    if (j.made == PictureJob::Made::No) continue;
    switch (j.step) {
      case PictureJob::Step::Preview:
        SetPreviewFile(j.c, j.name);
        recordDrawing(j.c, j.name, j.key);
        rememberMade(j.c, j.name, j.bytes);
        break;
      case PictureJob::Step::Publish:
        recordDrawing(j.c, j.name, j.key);
        rememberMade(j.c, j.name, j.bytes);
        break;
      case PictureJob::Step::ArtText:
        SetPreviewFile(j.c, j.name);
        RecordDrawing(j.c, j.name);
        continue;  // not counted, as when it is drawn for the preview
    }
    if (j.made == PictureJob::Made::Taken) {
      ++g_stats.fromCache;
    } else {
      ++g_stats.drawn;
      ++g_stats.drawnAhead;
    }
  }
}

DrawingStats GetDrawingStats() { return g_stats; }

void ClearDrawingCache() {
  if (PrivateFileCache* cache = drawingCache()) cache->Clear();
}

QString DrawingCacheFolder() {
  const PrivateFileCache* cache = drawingCache();
  return cache ? cache->Folder() : QString();
}

void TPreviewBuilder::BuildComponentPreview(TXMLWebComponent* c, const QString& folder) {
  if (!c || !c->HasNode()) return;
  const int kind = c->GetType();
  switch (kind) {
    case ckImage: {
      const bool metafile = IsMetafilePicture(c);
      if (!DrawsImage(c, metafile)) break;
      if (IsDrawingCurrent(c, Attr(c, "previewfile"))) break;
      // A metafile that cannot be played keeps the file it names.
      if (metafile && ReadSiteMetafile(NormalizeLocalPath(Attr(c, "src"))).isEmpty()) break;
      const QString name = DrawingName(c, folder, QStringLiteral("img"), ImageDrawingExt(c, metafile));
      const bool made = MakeDrawing(c, name, [&](const QString& file) {
        const auto draw = ImageDrawer(c, metafile);
        return draw && draw(file);
      });
      // A turned copy not drawn (a drawing past its budget): the object
      // shows its own file as it is, never a name no file was made under.
      SetPreviewFile(c, made || !c->IsTransformed() ? name : Attr(c, "src"));
      break;
    }
    case ckShape:
      if (c->GetAttrInt(QStringLiteral("fillstyle")) > 0) RenderShape(c, folder);
      else SetPreviewFile(c, Attr(c, "fillimage"));
      break;
    case ckRoundRect:
    case ckEllipse:
      RenderShape(c, folder);
      break;
    case ckNavBar: {
      TNavBar bar;
      bar.LoadFromComponent(c);
      c->SetAttr(QStringLiteral("preview"), bar.ExportImages(folder));
      break;
    }
    case ckFlash: {
      const QString name = GenerateName(folder, QStringLiteral("swf"), QStringLiteral(".gif"));
      c->SetAttr(QStringLiteral("previewfile"), name);
      const QString data = Attr(c, "previewdata");
      QString src = Attr(c, "src");
      if (!data.isEmpty()) Base64ToFile(data, name);
      if (!IsRegularFile(NormalizeLocalPath(src))) {
        const QString movie = Attr(c, "flashdata");
        if (!movie.isEmpty()) {
          // A movie whose name was forgotten (it lay in another working folder) is a Flash movie still.
          const QString ext = DotExt(src);
          src = GenerateName(folder, QStringLiteral("swf"), QString()) + (ext.isEmpty() ? QStringLiteral(".swf") : ext);
          c->SetAttr(QStringLiteral("src"), src);
          Base64ToFile(movie, src);
        }
      }
      // No stored snapshot: draw the stand-in at the object's size.
      if (data.isEmpty()) {
        int w = c->GetWidth(), h = c->GetHeight();
        if ((w <= 0 || h <= 0) && !GetSwfSize(src, &w, &h)) w = h = 0;
        if (w > 0 && h > 0) SaveFlashPreview(src, name, w, h);
      }
      break;
    }
    case ckJavaScript: {
      const int parser = c->GetAttrInt(QStringLiteral("jspaser"));
      if (parser >= 0 && parser <= 3) {
        const QString name = GenerateName(folder, QStringLiteral("js"), QStringLiteral(".gif"));
        Base64ToFile(Attr(c, "previewdata"), name);
        c->SetAttr(QStringLiteral("previewfile"), name);
      }
      if (parser == 2 || parser == 4) RestoreScriptPicture(c, folder);
      if (parser == 4 && (c->GetWidth() == 0 || c->GetHeight() == 0)) {
        int w = 0, h = 0;
        if (GetPictureSize(Attr(c, "jspreview"), w, h)) {
          c->SetWidth(w);
          c->SetHeight(h);
        }
      }
      break;
    }
    case ckArtText: {
      if (IsDrawingCurrent(c, Attr(c, "previewfile"))) break;
      const QString name = DrawingName(c, folder, QStringLiteral("arttext"), QStringLiteral(".gif"));
      TArtText art;
      art.LoadFromComponent(c);
      SetPreviewFile(c, name);
      if (art.SaveToFile(name)) RecordDrawing(c, name);
      break;
    }
    default: break;
  }
}

bool TPictureRenderer::ResamplePicture(const QString& source, int width, int height,
                                       const QString& dest) {
  return ResizeImageFile(source, dest, width, height);
}

bool TPictureRenderer::ResamplePictureSaying(const QString& source, int width, int height, const QString& dest,
                                             QString* why) {
  return ResizeImageFile(source, dest, width, height, why);
}

bool TPictureRenderer::RenderShape(TXMLWebComponent* component, const QString& path) {
  return component && LoadShape(component).SaveToFile(path);
}

void TPictureRenderer::BuildPreviews(TXMLWebPage* page, const QString& folder) {
  if (!GetPreviewRenderer()) RegisterPreviewBuilder();
  if (!page) return;
  const PageNames names{page, countNames(page)};
  struct Counted {
    explicit Counted(const PageNames* n) { g_pageNames = n; }
    ~Counted() { g_pageNames = nullptr; }
  } counted(&names);
  // The page's metafiles share one budget, as when the page is exported.
  const std::shared_ptr<MetafileBudgetGroup> budget = PageMetafileBudget(page);
  const MetafileBudgetScope budgetScope(budget.get());
  BuildPagePreviews(page, folder);
}

void TPictureRenderer::DrawPictures(const QList<TXMLWebPage*>& stale, const QList<TXMLWebPage*>& pages,
                                    const QString& folder) {
  if (!GetPreviewRenderer()) RegisterPreviewBuilder();
  DrawPagePictures(stale, pages, folder);
}

void RegisterPreviewBuilder() {
  static TPreviewBuilder builder;
  SetPreviewRenderer(&builder);
}

}  // namespace tavolin
