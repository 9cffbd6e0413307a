#include "publish/SitePublish.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentMap>

#include <sys/stat.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "model/dwModelUtil.h"
#include "model/ObjectPictures.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/PagePublication.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/SiteReferences.h"
#include "platform/FileNames.h"
#include "platform/FileUtil.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileBudget.h"
#include "platform/ThreadCheck.h"
#include "publish/MetafilePictures.h"
#include "publish/PageHtml.h"
#include "publish/PageNameUses.h"
#include "publish/PreviewBuilder.h"
#include "publish/PublishFiles.h"
#include "publish/PublishRecord.h"
#include "publish/PublishRenderers.h"
#include "publish/PublishUtil.h"
#include "publish/cwPublishInfo.h"
#include "publish/gwGraphic.h"
#include "publish/cwSiteMap.h"

namespace tavolin {

namespace {

PublishRenderer* g_renderer = nullptr;

QString S(const char* s) { return QString::fromLatin1(s); }

// Copies the file judged for the stored name `source` over dest through a
// temporary file; false with error. What is read is the file judged: one
// that changed since is refused and named. A file this export made itself
// comes with its bytes (`made`): they are written without reading the file
// again. opened: the judged file, already open (read from its start).
bool copyLocal(const JudgedFile& file, const QString& source, const QString& dest, QString& error,
               WriteMode mode, const QByteArray& made = QByteArray(), int opened = -1) {
  QString why;
  if (!made.isEmpty()) {
    if (WriteFileAtomic(dest, made, &why, mode)) return true;
    error = S("Cannot write ") + dest + S(": ") + why;
    return false;
  }
  if (!file.IsValid()) {
    error = FileNotFoundLine(source);
    return false;
  }
  FileHandle own;
  if (opened < 0) {
    own = OpenJudgedFile(file, &why);
    if (!own.isOpen()) {
      error = RefusedReferenceLine(source, why);
      return false;
    }
  }
  const int in = opened >= 0 ? opened : own.get();
  struct stat st {};
  // Already in place (an output folder that holds the site's own files).
  if (::stat(QFile::encodeName(dest).constData(), &st) == 0 && st.st_dev == file.device && st.st_ino == file.inode)
    return true;
  if (!CopyOpenFileAtomic(in, dest, &why, mode)) {
    error = S("Cannot write ") + dest + S(": ") + why;
    return false;
  }
  return true;
}

bool copyOver(const QString& source, const QString& dest, QString& error) {
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(ReferenceFolder(), &spare);
  QString why;
  const JudgedFile file = judge.Judged(NormalizeLocalPath(source), &why);
  if (!why.isEmpty()) {
    error = RefusedReferenceLine(source, why);
    return false;
  }
  return copyLocal(file, source, dest, error, WriteMode::Auto);
}

// Writes the page's file. With changed files only, not when the place
// holds it as it is.
bool writePage(TXMLWebPage* page, TSitePublishInfo* job, bool localExport) {
  const PageNameUses uses;
  const QString html = PageToHtml(page, job, true);
  const QString fileName = page->GetFileName();
  if (const QString refused = job->PageRefusal(page); !refused.isEmpty()) {
    job->MarkPageFailed(page);
    job->AddError(refused);
    return false;
  }
  // SafeJoin also refuses a name whose folder leads out of the output folder.
  const QString path = IsPublishedFileName(fileName) ? SafeJoin(job->OutputFolder, fileName) : QString();
  QString error;
  if (path.isEmpty()) {
    job->MarkPageFailed(page);
    job->AddError(S("Page file name is not valid: ") + ShownFileName(fileName));
    return false;
  }
  const QByteArray bytes = EncodePageText(ToCrLfLines(html), PageFileCharset(page, true));
  const QString digest = job->Place.isEmpty() && !job->LeaveHeldFiles ? QString() : ContentDigest(bytes);
  if (job->LeaveHeldFiles) {
    // A folder is read: its file stays only when it holds these bytes,
    // whatever the record says. A server is not looked at: its record stands.
    const bool held = localExport ? PlacedFileDigest(path, bytes.size()) == digest
                                  : job->HeldDigest(TPublishList::Root, fileName) == digest;
    if (held) {
      job->AddUnchanged();
      if (localExport && !job->Place.isEmpty()) job->AddKeptFile(TPublishList::Root, fileName, digest, page);
      return true;
    }
  }
  if (WriteFileAtomic(path, bytes, &error)) {
    job->AddWrittenPage(page);
    if (uses.LinkStyles()) job->AddLinkStylePage(page);
    if (!localExport) job->AddRootFile(path, fileName);
    if (!digest.isEmpty()) job->AddSentFile(TPublishList::Root, fileName, digest, page);
    return true;
  }
  job->MarkPageFailed(page);
  job->AddError(S("Cannot save page ") + fileName + S(": ") + error);
  return false;
}

// The files of pages renamed or removed since the place received them:
// nothing writes them any more, and they stay where they are. A name that
// a file of this publication takes, also in another case, is no old file.
void nameOldPageFiles(TXMLWebSite* site, TSitePublishInfo* job) {
  QSet<QString> taken;
  for (TXMLWebPage* page : site->GetPagesInOrder()) taken.insert(page->GetFileName().toCaseFolded());
  for (const TPublishPair& p : job->RootFiles()) taken.insert(p.target.toCaseFolded());
  const TXMLWebPage* current = site->GetPage(site->GetCurrentPage());
  for (const ReceivedFile& f : job->Held.Files()) {
    if (f.pageId.isEmpty() || f.name.contains(QLatin1Char('/')) || taken.contains(f.name.toCaseFolded())) continue;
    // One page published: only its own old file is this publication's.
    if (!job->WholeSite && (!current || current->GetId().compare(f.pageId, Qt::CaseInsensitive) != 0)) continue;
    // Named only when it is this program's file there: an entry this
    // user's program did not record, or a folder's file that no longer
    // holds the bytes written, names nothing and leaves the record.
    const bool holds = f.own && (!job->LocalCopy || (!f.Unknown() &&
                                                      PlacedFileDigest(job->OutputFolder + f.name) == f.digest));
    if (!holds) {
      job->AddDroppedEntry(f.name);
      continue;
    }
    if (site->FindPageById(f.pageId))
      job->AddOldPageFile(f.name);
    else
      job->AddRemovedPageFile(f.name);
  }
}

// The files a publication cut short left unknown at the place (begun and
// never confirmed: perhaps incomplete there) that this publication of the
// whole site does not send again: the site no longer has them. Only entries
// this user's program recorded are named.
void nameLeftUnknownFiles(const TXMLWebSite* site, TSitePublishInfo* job) {
  if (!site || job->Place.isEmpty() || job->LocalCopy || !job->WholeSite || job->IsPagesOnly()) return;
  QSet<QString> going;
  for (TPublishList list : {TPublishList::Root, TPublishList::Pictures, TPublishList::Links})
    for (const TPublishPair& p : job->Pairs(list)) going.insert(job->PlaceName(list, p.target).toCaseFolded());
  for (const ReceivedFile& f : job->Held.Files())
    if (f.Unknown() && f.own && f.pageId.isEmpty() && !going.contains(f.name.toCaseFolded()))
      job->AddLeftUnknownFile(f.name);
}

// Copies the files of a local export into the output folder while the pages
// are still being written: each Flush starts copying, on other threads, the
// pairs added to the lists since the last one (while pages are written, once
// there are enough of them for a batch); Finish waits for them all and
// records the failures in the lists' order. Nothing is written where a link
// would lead out of the output folder.
class ExportCopier {
 public:
  explicit ExportCopier(TSitePublishInfo* job)
      // Worker threads have no bulk scope of their own.
      : job_(job), mode_(BulkWriteActive() ? WriteMode::Bulk : WriteMode::Synced) {}
  ~ExportCopier() { wait(); }
  ExportCopier(const ExportCopier&) = delete;
  ExportCopier& operator=(const ExportCopier&) = delete;

  void Flush(bool all = true) {
    for (TPublishList list : kLists) flush(list, all);
  }

  void Finish() {
    Flush();
    wait();
    for (TPublishList list : kLists) {
      QSet<QString> unchanged;
      for (const std::vector<Copy>& batch : batches_[int(list)])
        for (const Copy& c : batch) {
          if (!job_->HasTarget(list, c.target)) continue;
          if (c.unchanged) {
            unchanged.insert(c.target.toLower());
            job_->AddUnchanged();
            if (c.record) job_->AddKeptFile(list, c.target, c.digest);
            continue;
          }
          if (c.ok && !c.digest.isEmpty()) job_->AddSentFile(list, c.target, c.digest);
          // Missing files are reported before the copies, and some are left out.
          if (c.ok || job_->IsFailed(list, c.target)) continue;
          job_->MarkFailed(list, c.target, c.error);
        }
      job_->RemoveAll(list, unchanged);
    }
  }

 private:
  struct Copy {
    QString target, stored, source, dest, error;
    QByteArray made;  // the source's content when this export made it
    WriteMode mode = WriteMode::Synced;
    JudgedFile file;  // what is read
    bool ok = false;
    // Kept in the place's record: the digest of what is copied is taken.
    // leave: changed files only leaves the file out when the folder's file
    // holds the same bytes.
    bool record = false, leave = false;
    QString digest;
    bool unchanged = false;
  };
  // What the copying threads are handed over through.
  static constexpr char kCopies = 0;
  static constexpr TPublishList kLists[3] = {TPublishList::Root, TPublishList::Pictures, TPublishList::Links};
  // Copies started together: fewer, larger batches cost the pages less.
  static constexpr qsizetype kBatch = 48;

  QString prefixOf(TPublishList list) const {
    return list == TPublishList::Pictures ? job_->PicturePrefix()
           : list == TPublishList::Links  ? job_->LinkPrefix()
                                          : QString();
  }

  // Why the list's folder cannot take files; "" when it is ready.
  QString folderProblem(TPublishList list) {
    const int i = int(list);
    if (folderChecked_[i]) return folderProblem_[i];
    folderChecked_[i] = true;
    const QString prefix = prefixOf(list);
    const QString folder = job_->OutputFolder + prefix;
    if (!prefix.isEmpty() && !IsPathInside(job_->OutputFolder, folder + S(".")))
      folderProblem_[i] = S("The folder ") + folder + S(" lies outside the output folder");
    else if (!ForceFolder(folder))
      folderProblem_[i] = S("Cannot create folder ") + folder;
    return folderProblem_[i];
  }

  void flush(TPublishList list, bool all) {
    const int i = int(list);
    const QList<TPublishPair>& pairs = job_->Pairs(list);
    if (done_[i] >= pairs.size() || (!all && pairs.size() - done_[i] < kBatch)) return;
    const QString problem = folderProblem(list);
    const QString prefix = prefixOf(list);
    const QString folder = job_->OutputFolder + prefix;
    std::vector<Copy> batch;
    batch.reserve(size_t(pairs.size() - done_[i]));
    for (qsizetype k = done_[i]; k < pairs.size(); ++k) {
      const TPublishPair& p = pairs.at(k);
      Copy c{p.target, p.local, QString(), QString(), problem, QByteArray(), mode_, JudgedFile()};
      if (problem.isEmpty()) {
        // A plain name lands in the folder checked above; anything else is
        // checked on its own.
        c.dest = IsPlainComponent(p.target) ? folder + p.target : SafeJoin(job_->OutputFolder, prefix + p.target);
        c.source = NormalizeLocalPath(p.local);
        c.made = MadePictureBytes(c.source);
        if (c.made.isEmpty()) {
          // Judged here, read on the copying thread from what was judged.
          QString why;
          c.file = judge().Judged(c.source, &why);
          if (!why.isEmpty()) c.error = RefusedReferenceLine(p.local, why);
        }
        if (c.dest.isEmpty()) c.error = S("Not a valid file name: ") + ShownFileName(p.target);
        // A file whose digest the publication took itself goes as it is.
        c.record = !job_->Place.isEmpty() && !job_->HasSentFile(list, p.target);
        c.leave = job_->LeaveHeldFiles && !job_->HasSentFile(list, p.target);
      }
      batch.push_back(std::move(c));
    }
    done_[i] = pairs.size();
    queued_ += qsizetype(batch.size());
    batches_[i].push_back(std::move(batch));
    HandOver(&kCopies);
    running_ << QtConcurrent::map(batches_[i].back(), [copied = copied_](Copy& c) {
      TakeOver(&kCopies);
      copied->fetch_add(1);
      // Opened once: what is compared is what is copied.
      FileHandle in;
      if (c.error.isEmpty() && c.made.isEmpty() && c.file.IsValid() && (c.record || c.leave)) {
        QString why;
        in = OpenJudgedFile(c.file, &why);
        if (!in.isOpen()) c.error = RefusedReferenceLine(c.stored, why);
      }
      if (c.error.isEmpty() && (c.record || c.leave)) {
        qint64 size = -1;
        if (!c.made.isEmpty()) {
          c.digest = ContentDigest(c.made);
          size = c.made.size();
        } else if (in.isOpen()) {
          struct stat st {};
          if (::fstat(in.get(), &st) == 0) size = qint64(st.st_size);
          c.digest = OpenFileDigest(in.get());
        }
        // The folder is read: a file it holds as it is now stays.
        c.unchanged = c.leave && !c.digest.isEmpty() && PlacedFileDigest(c.dest, size) == c.digest;
      }
      if (c.error.isEmpty() && !c.unchanged)
        c.ok = copyLocal(c.file, c.stored, c.dest, c.error, c.mode, c.made, in.isOpen() ? in.get() : -1);
      HandOver(&kCopies);
    });
  }

  SiteFileJudge& judge() { return SiteFileJudgeFor(ReferenceFolder(), &spare_); }

  void wait() {
    // The window that waits is told how far the copies are, now and then.
    if (job_->OnProgress) {
      for (QFuture<void>& f : running_) {
        while (!f.isFinished()) {
          job_->OnProgress(int(copied_->load()), int(queued_));
          QThread::msleep(40);
        }
      }
    }
    for (QFuture<void>& f : running_) f.waitForFinished();
    TakeOver(&kCopies);
    running_.clear();
  }

  TSitePublishInfo* job_;
  const WriteMode mode_;
  qsizetype done_[3] = {0, 0, 0};
  bool folderChecked_[3] = {false, false, false};
  QString folderProblem_[3];
  std::deque<std::vector<Copy>> batches_[3];  // the workers hold on to their batch
  QList<QFuture<void>> running_;
  std::unique_ptr<SiteFileJudge> spare_;
  // Copies handed to the threads, and begun by them.
  qsizetype queued_ = 0;
  std::shared_ptr<std::atomic<qsizetype>> copied_ = std::make_shared<std::atomic<qsizetype>>(0);
};

}  // namespace

void PublishRenderer::DrawPictures(const QList<TXMLWebPage*>& stale, const QList<TXMLWebPage*>&,
                                   const QString& folder) {
  TakeKeptDrawings(stale, folder);
}

PublishRenderer* GetPublishRenderer() { return g_renderer; }
void SetPublishRenderer(PublishRenderer* renderer) { g_renderer = renderer; }

QString ShowPictureUnturned(TXMLWebComponent* c) {
  if (!c || !c->HasNode() || (c->GetType() & 0x7F) != ckImage || !c->IsTransformed()) return QString();
  const QString src = c->GetAttr(S("src"));
  const QString shown = c->GetAttr(S("previewfile"));
  if ((IsRegularFile(NormalizeLocalPath(shown)) && shown != src) || !IsRegularFile(NormalizeLocalPath(src)))
    return QString();
  QString why = c->GetPicture() ? QString() : c->GetPictureWhy();
  if (why.endsWith(QLatin1Char('.'))) why.chop(1);
  if (!why.isEmpty()) why[0] = why[0].toLower();
  if (shown != src) c->SetAttr(S("previewfile"), src);
  return S("%1: the picture was not turned or mirrored (%2); the page shows the file as it is.")
      .arg(src, why.isEmpty() ? S("it could not be drawn") : why);
}

void PrepareForPublish(TXMLWebPage* page, bool render, QStringList* notes) {
  if (!page) return;
  PublishRenderer* r = g_renderer;
  // A picture that could not be drawn, named with why.
  const auto notDrawn = [&](const QString& file, const QString& why, const QString& instead) {
    if (notes && !why.isEmpty())
      *notes << S("%1: the picture was not drawn at its size on the page (%2); %3.").arg(file, why, instead);
  };
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    const int kind = c->GetType() & 0x7F;
    const auto attr = [&](const char* n) { return c->GetAttr(S(n)); };
    const auto attrInt = [&](const char* n) { return c->GetAttrInt(S(n)); };
    switch (kind) {
      case ckText:
      case ckTable:
        if (attrInt("savetopic") != 0 && r) {
          // Drawn under its own name, which the page and the file list use
          // after this: a box without one is named "text" and a tick count.
          if (attr("filename").isEmpty() && c->GetWidth() > 0 && c->GetHeight() > 0) {
            const TXMLWebSite* site = c->GetSite() ? c->GetSite() : CurrentSite;
            c->SetFileName(site ? site->NewFileName(ckText) : TickCountName(S("text"), QString()));
          }
          r->SaveTextAsImage(c, TempFolder + attr("filename") + S(".gif"));
        }
        break;
      case ckImage: {
        // A metafile goes to pages as the picture it draws at the object's
        // size (or turned), made here when the editor has not made it yet.
        // Without the render flag too when the object still names the
        // metafile itself, so that the page names the picture a full
        // publication sends.
        const bool metafile = IsMetafilePicture(c);
        if (metafile && (render || IsMetafileFile(NormalizeLocalPath(attr("previewfile")))) &&
            !IsDrawingCurrent(c, attr("previewfile")))
          TPreviewBuilder().BuildComponentPreview(c, TempFolder);
        // A turned or mirrored picture that could not be drawn is named by
        // its own file and why, and the page shows that file as it is:
        // never a name the program meant to give its drawing.
        bool unturned = false;
        if (render) {
          const QString note = ShowPictureUnturned(c);
          unturned = !note.isEmpty();
          if (notes && unturned) *notes << note;
        }
        // A metafile drawn only as far as its budget went is named.
        if (metafile && notes)
          if (const QString cut = MetafileDrawingCut(NormalizeLocalPath(attr("previewfile"))); !cut.isEmpty())
            *notes << S("%1: the picture was drawn only as far as its budget went (%2); the page shows what was "
                        "drawn.")
                          .arg(attr("src"), cut);
        if (c->IsResized() && (attrInt("resample") != 0 || c->IsTransformed())) {
          const QString preview = NormalizeLocalPath(attr("previewfile"));
          QString temp = attr("previewfile");
          if ((metafile && !c->IsTransformed()) || unturned) {
            // Drawn at the object's size already, or named above.
          } else if (render && r && IsRegularFile(preview)) {
            // Named for what the resampler writes: an SVG drawn at another
            // size becomes a PNG, and its name says so.
            const QString made = GenerateName(TempFolder, S("img"), RewrittenPictureExt(preview));
            QString why;
            if (r->ResamplePictureSaying(preview, c->GetWidth(), c->GetHeight(), made, &why))
              temp = made;
            else
              notDrawn(attr("previewfile"), why, S("the page shows the file as it is"));
          }
          c->SetAttr(S("tempfile"), temp);
        }
        break;
      }
      case ckShape:
        // Without a renderer the shape keeps the picture it already names.
        if (attrInt("fillstyle") == 0 && r) {
          // The picture drawn for an earlier export serves while the shape is unchanged.
          if (render && IsDrawingCurrent(c, c->GetDrawnFile())) {
            c->SetAttr(S("previewfile"), c->GetDrawnFile());
            break;
          }
          const QString made = GenerateName(TempFolder, S("shape"), PictureExt);
          if (!render) {
            c->SetAttr(S("previewfile"), made);
          } else if (MakeDrawing(c, made, [&](const QString& file) { return r->RenderShape(c, file); })) {
            c->SetAttr(S("previewfile"), made);
          }
        }
        break;
      case ckGallery:
        if (render && attrInt("thumb") == 1) {
          // The sizes stand at the same places as the entries, empty ones
          // included, as the page reads them.
          const QStringList files = SplitCommaText(attr("files"));
          const QStringList widths = SplitCommaText(attr("imgwidths"));
          const QStringList heights = SplitCommaText(attr("imgheights"));
          const int tw = attrInt("thumbwidth"), th = attrInt("thumbheight");
          for (int j = 0; j < files.size(); ++j) {
            if (files[j].trimmed().isEmpty()) continue;
            const QString file = NormalizeLocalPath(files[j].trimmed());
            const QString name = GalleryThumbName(attr("prefix"), files[j].trimmed());
            if (!IsPlainComponent(name) || !IsRegularFile(file)) continue;
            const QString thumb =
                GalleryThumbPath(attr("prefix"), files[j].trimmed(), tw, th, attrInt("maintain") == 1);
            ForceFolder(QFileInfo(thumb).path());
            const int w = j < widths.size() ? widths[j].toInt() : 0;
            const int h = j < heights.size() ? heights[j].toInt() : 0;
            // A picture of a kind the program does not write again (an SVG
            // drawing) gets a small picture of its own size too, so that its
            // name says what it holds.
            const bool rewritten = ExtractLastSegment(files[j].trimmed()) != name.mid(attr("prefix").size());
            if ((tw < w || th < h || rewritten) && r) {
              int ow = tw, oh = th;
              if (!(tw < w || th < h)) {
                ow = w, oh = h;
              } else if (attrInt("maintain") == 1 && w > 0 && h > 0) {
                // The size the page shows it at.
                ScaleToFit(w, h, tw, th, &ow, &oh);
              }
              QString why;
              if (!r->ResamplePictureSaying(file, ow, oh, thumb, &why))
                notDrawn(files[j].trimmed(), why, S("the gallery shows the picture itself"));
            } else if (!(tw < w || th < h) && !rewritten) {
              QString error;
              copyOver(file, thumb, error);
            }
          }
        }
        break;
      default: break;
    }
  }
}

bool PublishSite(TXMLWebSite* site, TSitePublishInfo* job, bool localExport) {
  if (!site || !job) return false;
  // The record this publication keeps waits beside the site file for its save.
  KeepPublicationRecordsWithSiteFiles();
  // Relative references are the site's own; the many output files are
  // written without a sync each (they can be written again).
  const ReferenceFolderScope references(
      site->GetFileName().isEmpty() ? QString() : QFileInfo(site->GetFileName()).absolutePath());
  const BulkWriteScope bulk;
  if (!IsPlainRelativePath(job->PictureSubFolder) || !IsPlainRelativePath(job->LinkSubFolder)) {
    job->AddError(S("The picture and file folders must be plain folder names."));
    return false;
  }
  QString out = job->OutputFolder;
  if (const QString spoilt = UnwritableFolderNameMessage(out); !spoilt.isEmpty()) {
    job->AddError(spoilt);
    return false;
  }
  if (out.isEmpty() || !ForceFolder(out)) {
    job->AddError(S("Cannot create folder ") + out);
    return false;
  }
  if (!out.endsWith(QLatin1Char('/'))) job->OutputFolder = out + QLatin1Char('/');
  job->LocalCopy = localExport;
  // Another window of the same site file may have published since this
  // one read it: what it kept beside the file is the place's latest record,
  // taken in as a save would take it.
  if (!job->Place.isEmpty() && !site->GetFileName().isEmpty()) FoldPublicationJournal(site, site->GetFileName());
  // What the place holds; a name the site file spoilt is told, never used.
  QStringList dropped;
  job->Held = ReadPlaceFiles(site, job->Place, &dropped);
  for (const QString& name : dropped)
    job->AddNote(S("The site file's record of this place names a file that is no plain file name, left out: ") +
                 name);
  for (const QString& note : TakeOpeningNotes(site)) job->AddNote(note);
  if (!job->Place.isEmpty())
    if (const QString note = TakeSealKeyNote(); !note.isEmpty()) job->AddNote(note);
  // Changed files only writes what a publication of all files writes, and
  // leaves out each file the place holds as it is: one rule, the place's.
  struct LeaveBack {
    TSitePublishInfo* job;
    ~LeaveBack() { job->LeaveHeldFiles = false; }
  } leaveBack{job};
  job->LeaveHeldFiles = job->Mode == pmChangedOnly;
  // Pages and the site map keep their names: nothing else takes them.
  ClaimOutputNames(site, job);
  const int mode = job->Mode;
  const int current = site->GetCurrentPage();
  // Outlives the copier, whose workers take what it remembers.
  const ExportPicturesScope made;
  // Each page's metafiles share one budget over all of the export.
  const PageMetafileBudgets pageBudgets;
  std::optional<ExportCopier> copier;
  if (localExport) copier.emplace(job);
  if (job->WholeSite) {
    const QList<TXMLWebPage*> pages = site->GetPagesInOrder();
    if (mode != pmPagesOnly && g_renderer) {
      // The pictures of the pages are made all at once, several at a time.
      QList<TXMLWebPage*> stale;
      for (TXMLWebPage* page : pages) {
        if (page->GetPageIndex() != current) page->EnsureComponents();
        if (page->GetPreviewsStale()) stale << page;
      }
      g_renderer->DrawPictures(stale, pages, TempFolder);
    }
    int written = 0;
    for (TXMLWebPage* page : pages) {
      if (job->OnProgress) job->OnProgress(written++, int(pages.size()));
      if (page->GetPageIndex() != current) page->EnsureComponents();
      const std::shared_ptr<MetafileBudgetGroup> budget = PageMetafileBudget(page);
      const MetafileBudgetScope budgetScope(budget.get());
      if (mode != pmPagesOnly && page->GetPreviewsStale() && g_renderer) {
        g_renderer->BuildPreviews(page, TempFolder);
        page->SetPreviewsStale(false);
      }
      QStringList notes;
      PrepareForPublish(page, mode != pmPagesOnly, &notes);
      for (const QString& note : notes)
        if (job->FirstTold(note)) job->AddNote(note);
      writePage(page, job, localExport);
      // Its files are copied while the next pages are written.
      if (copier) copier->Flush(false);
    }
  } else if (TXMLWebPage* page = site->GetPage(current)) {
    const std::shared_ptr<MetafileBudgetGroup> budget = PageMetafileBudget(page);
    const MetafileBudgetScope budgetScope(budget.get());
    QStringList notes;
    PrepareForPublish(page, mode != pmPagesOnly, &notes);
    for (const QString& note : notes)
      if (job->FirstTold(note)) job->AddNote(note);
    writePage(page, job, localExport);
  }
  CollectUserFiles(job);

  // The site map goes with every publication of all files; with changed
  // files only when it differs from what the place holds, its dates aside
  // (a new day, or a page sent again, alone sends nothing). A folder's site
  // map is read; a server's is the record's.
  if (site->GetSitemap() == 1 && mode != pmPagesOnly) {
    TTVLSiteMap map(site);
    map.Build();
    const QString digest = ContentDigest(TTVLSiteMap::Dateless(map.Bytes()));
    const QString name = job->SiteMapName;
    bool send = true;
    if (job->LeaveHeldFiles && localExport) {
      // Far larger than any site map this program writes: not one of them.
      const QByteArray there = PlacedFileBytes(job->OutputFolder + name, qint64(1) << 28);
      send = there.isNull() || ContentDigest(TTVLSiteMap::Dateless(there)) != digest;
    } else if (job->LeaveHeldFiles) {
      send = job->HeldDigest(TPublishList::Root, name) != digest;
    }
    if (!send) {
      job->AddUnchanged();
      if (localExport && !job->Place.isEmpty()) job->AddKeptFile(TPublishList::Root, name, digest);
    } else {
      const QString path = TempFolder + name;
      QString error;
      if (map.SaveToFile(path, &error)) {
        job->AddRootFile(path, name);
        if (!job->Place.isEmpty()) job->AddSentFile(TPublishList::Root, name, digest);
      } else {
        job->AddError(S("Cannot save ") + name + S(": ") + error);
      }
    }
  }
  if (!job->Place.isEmpty()) nameOldPageFiles(site, job);
  if (copier) copier->Flush();

  // A file that is not there can be neither copied nor uploaded. The
  // program's Flash players are not installed everywhere: without them the
  // pages play what a browser can by itself, so they are left out quietly.
  // What is there is judged once more only when it was not there before;
  // the upload reads each file as judged here.
  const QString components = ComponentDataFolder();
  std::unique_ptr<SiteFileJudge> spare;
  SiteFileJudge& judge = SiteFileJudgeFor(ReferenceFolder(), &spare);
  for (TPublishList list : {TPublishList::Root, TPublishList::Pictures, TPublishList::Links}) {
    const QList<TPublishPair> pairs = job->Pairs(list);
    QSet<QString> gone;  // taken out of the list after the walk, all at once
    for (const TPublishPair& p : pairs) {
      if (job->IsFailed(list, p.target)) continue;
      const QString local = NormalizeLocalPath(p.local);
      // What this export made is copied from its bytes.
      if (localExport && !MadePictureBytes(local).isEmpty()) continue;
      QString why;
      const JudgedFile file = judge.Judged(local, &why);
      if (!why.isEmpty()) {
        job->MarkFailed(list, p.target, RefusedReferenceLine(p.local, why));
        continue;
      }
      if (!localExport) job->SetJudgedFile(list, p.target, file);
      // An upload: the digest of what goes up, and what the place holds as it is stays out.
      if (!localExport && !job->Place.isEmpty() && !job->HasSentFile(list, p.target)) {
        QString digest;
        if (const QByteArray bytes = MadePictureBytes(local); !bytes.isEmpty()) {
          digest = ContentDigest(bytes);
        } else if (file.IsValid()) {
          const FileHandle in = OpenJudgedFile(file);
          if (in.isOpen()) digest = OpenFileDigest(in.get());
        }
        if (!digest.isEmpty() && job->LeaveHeldFiles && job->HeldDigest(list, p.target) == digest) {
          gone.insert(p.target.toLower());
          job->AddUnchanged();
          continue;
        }
        if (!digest.isEmpty()) job->AddSentFile(list, p.target, digest);
      }
      if (!MadePictureBytes(local).isEmpty() || file.IsValid()) continue;
      const QString name = QFileInfo(local).fileName();
      if (local == components + name && name.endsWith(S(".swf"), Qt::CaseInsensitive))
        gone.insert(p.target.toLower());
      else
        job->MarkFailed(list, p.target, FileNotFoundLine(p.local));
    }
    job->RemoveAll(list, gone);
  }

  if (copier) copier->Finish();
  nameLeftUnknownFiles(site, job);
  return job->Errors().isEmpty();
}

bool SaveSiteBackup(TXMLWebSite* site, const QString& folder, const QString& publishedFolder,
                    QString* error, QList<RefusedSiteReference>* notCopied, QStringList* notes) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!site) return fail(S("No site to back up."));
  if (folder.trimmed().isEmpty()) return fail(S("Choose a folder for the backup of the site file."));
  const QString target = IncludeTrailingSlash(QDir::cleanPath(QDir(folder).absolutePath()));
  if (!publishedFolder.isEmpty()) {
    const QString published = IncludeTrailingSlash(QDir::cleanPath(QDir(publishedFolder).absolutePath()));
    if (target == published || target.startsWith(published) || IsPathInside(published, target + S("backup.wss")))
      return fail(S("The backup of the site file cannot go into the published folder ") + published);
  }
  if (const QString spoilt = UnwritableFolderNameMessage(target); !spoilt.isEmpty()) return fail(spoilt);
  if (!ForceFolder(target)) return fail(S("Cannot create folder ") + target);
  const QString name = site->GetFileName().isEmpty() ? S("untitled.wss") : QFileInfo(site->GetFileName()).fileName();
  TXMLWebSite copy;
  copy.Assign(site);
  QStringList pairs;
  // Relative references of the copy are still the open site's.
  const ReferenceFolderScope references(
      site->GetFileName().isEmpty() ? QString() : QFileInfo(site->GetFileName()).absolutePath());
  if (!copy.SaveWithResources(target + name, S(".files"), true, pairs, notCopied, notes))
    return fail(S("Cannot save the backup ") + target + name);
  return true;
}

bool PageCarriesLinkStyles(TXMLWebPage* page) {
  TXMLWebSite* site = page ? page->GetSite() : nullptr;
  if (!site) return false;
  if (page->GetPageIndex() != site->GetCurrentPage()) page->EnsureComponents();
  // Written without a job: nothing is collected or named for an output.
  const PageNameUses uses;
  PageToHtml(page, nullptr, true);
  return uses.LinkStyles();
}

void LinkStylesEdited(TXMLWebSite* site, const QString& before) {
  if (!site || site->GetCssText() == before) return;
  for (TXMLWebPage* page : site->GetPagesInOrder()) {
    // Pages that keep what they carried compare it by themselves.
    if (HasPublishedLinkStyles(page) || page->GetHtmlPublished() == 0) continue;
    if (PageCarriesLinkStyles(page)) SetPublishedLinkStyles(page, true, before);
  }
}

QStringList OldPageFilesMessage(const TSitePublishInfo& job, const QString& where) {
  QStringList lines;
  const auto name = [&](const char* pages, const QStringList& files) {
    if (files.isEmpty()) return;
    lines << S("The old files of ") + S(pages) + S(" stay ") + where +
                 S(" (the program does not delete them); remove them when no link needs them:");
    for (const QString& file : files) lines << S("    ") + file;
  };
  name("renamed pages", job.OldPageFiles());
  name("removed pages", job.RemovedPageFiles());
  if (!job.LeftUnknownFiles().isEmpty()) {
    lines << S("A publication that was cut short was sending these files, which the site no longer sends: what "
               "stands under their names ") +
                 where + S(" may be incomplete; remove them when no link needs them:");
    for (const QString& file : job.LeftUnknownFiles()) lines << S("    ") + file;
  }
  return lines;
}

QString PublicationSummary(const TSitePublishInfo& job, const QString& where) {
  const auto files = [](int n) { return n == 1 ? S("1 file") : QString::number(n) + S(" files"); };
  int failed = 0;
  for (TPublishList list : {TPublishList::Root, TPublishList::Pictures, TPublishList::Links})
    for (const TPublishPair& p : job.Pairs(list))
      if (job.IsFailed(list, p.target)) ++failed;
  const int delivered = job.DeliveredCount();
  QString text;
  if (delivered == 0 && failed == 0 && job.Errors().isEmpty())
    text = S("Nothing to send ") + where + S(": every file of the site is there as it is now.");
  else
    text = files(delivered) + (job.LocalCopy ? S(" written ") : S(" sent ")) + where + S(".");
  if (job.UnchangedCount() > 0 && delivered + failed > 0)
    text += S(" ") + files(job.UnchangedCount()) +
            (job.UnchangedCount() == 1 ? S(" already there as it is now.") : S(" already there as they are now."));
  if (failed > 0)
    text += S(" ") + files(failed) + S(" could not be ") + (job.LocalCopy ? S("written") : S("sent")) +
            S(": see why above.");
  else if (!job.Errors().isEmpty())
    text += S(" Not everything was written: see why above.");
  return text;
}

void MarkSitePublished(TXMLWebSite* site, TSitePublishInfo* job) {
  if (!site || !job) return;
  const auto sent = [&](const char* name) {
    return job->HasTarget(TPublishList::Root, S(name)) && !job->IsFailed(TPublishList::Root, S(name));
  };
  if (!job->RootFiles().isEmpty()) {
    if (sent("rollimg.js")) site->SetAttr(S("pi"), S("1"));
    if (sent("default.css")) site->SetAttr(S("pd"), S("1"));
    if (sent("ac_activex.js")) site->SetAttr(S("pa"), S("1"));
  }
  QList<TXMLWebPage*> pages;
  if (job->WholeSite)
    pages = site->GetPagesInOrder();
  else if (TXMLWebPage* p = site->GetPage(site->GetCurrentPage()))
    pages << p;
  // What the place received, for the next publication to it.
  RecordPublication(site, *job);
  // The older programs' list of removed pages describes no place: it is not kept.
  ForgetRemovedPages(site);
  for (TXMLWebPage* page : pages) {
    if (job->PageFailed(page)) continue;
    // What a change of the link styles is measured against.
    if (job->PageWritten(page)) SetPublishedLinkStyles(page, job->PageCarriesLinkStyles(page), site->GetCssText());
    const bool files = job->Mode != pmPagesOnly;
    if (!files || !job->PageFilesFailed(page)) {
      page->MarkPublished(files);
      continue;
    }
    // Some files failed: the HTML is marked, and each object that got all its files.
    page->MarkPublished(false);
    page->SetFilesPublished(0);
    for (int i = 0; i < page->GetComponentCount(); ++i) {
      TXMLWebComponent* c = page->GetComponent(i);
      const bool ok = !job->ComponentFilesFailed(page, c);
      c->SetFilesPublished(ok ? 1 : 0);
      c->SetLinksPublished(ok ? 1 : 0);
      if (ok) {
        c->SetFilesChanged(false);
        c->SetLinksChanged(false);
      }
    }
    if (!job->ComponentFilesFailed(page, nullptr)) {
      page->SetBgImagePublished(1);
      page->SetBgSoundPublished(1);
      page->SetBgImageChanged(false);
      page->SetBgSoundChanged(false);
    } else {
      page->SetBgImagePublished(0);
      page->SetBgSoundPublished(0);
    }
  }
}

}  // namespace tavolin
