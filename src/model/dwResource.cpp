#include "model/dwResource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/dwModelUtil.h"
#include "model/dwPageImport.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/SiteReferences.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/FileNames.h"
#include "platform/FileUtil.h"

namespace tavolin {

// ---- small shared helpers ----------------------------------------------------

bool IsPlainName(const QString& name) { return IsPlainPathComponent(name); }

bool IsSafePublishedName(const QString& name) {
  if (name.contains(QChar(0)) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
    return false;
  // No control character either: the name goes into pages, logs and commands.
  if (ShownOnOneLine(name) != name) return false;
  const QStringList parts = name.split(QLatin1Char('/'));
  return !parts.contains(QStringLiteral(".."));
}

QStringList SplitCommaText(const QString& text) {
  QStringList out;
  const int n = text.size();
  int i = 0;
  while (i < n) {
    QString entry;
    if (text[i] == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (text[i] == QLatin1Char('"')) {
          if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
            entry += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        entry += text[i++];
      }
      while (i < n && text[i] != QLatin1Char(',')) ++i;
    } else {
      const int c = text.indexOf(QLatin1Char(','), i);
      const int end = c < 0 ? n : c;
      entry = text.mid(i, end - i).trimmed();
      i = end;
    }
    out << entry;
    if (i < n && text[i] == QLatin1Char(',')) {
      ++i;
      if (i == n) out << QString();
    }
  }
  return out;
}

QString JoinCommaText(const QStringList& entries) {
  QStringList parts;
  for (const QString& e : entries) {
    if (e.contains(QLatin1Char(',')) || e.contains(QLatin1Char('"')) ||
        e.contains(QLatin1Char(' ')) || e.isEmpty()) {
      QString q = e;
      q.replace(QLatin1String("\""), QLatin1String("\"\""));
      parts << QLatin1Char('"') + q + QLatin1Char('"');
    } else {
      parts << e;
    }
  }
  return parts.join(QLatin1Char(','));
}

QString LocalPathOf(const QString& stored) {
  QString p = stored;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p;
}

bool SameFileBytes(const QString& a, const QString& b) {
  const QFileInfo ia(a), ib(b);
  if (!ia.isFile() || !ib.isFile() || ia.size() != ib.size()) return false;
  return SameFileContents(a, b);
}

int AttrToInt(const QString& text, int def) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : def;
}

// ---- references ---------------------------------------------------------------

QString ResourceFolderName(const QString& sitePath, const QString& folderName) {
  if (folderName == QLatin1String(".files"))
    return QFileInfo(sitePath).completeBaseName() + QStringLiteral(".files");
  return folderName;
}

static bool isResourceRef(const QString& r) { return r.startsWith(QLatin1String(ResourcePrefix)); }

QString CollectResourceReference(const QString& r, const QString& folderName, QStringList& pairs,
                                 QHash<QString, QString>* uncopied, FileKind kind) {
  Q_UNUSED(kind);
  if (!IsLocalPath(r) || isResourceRef(r)) return r;
  // A file address is collected by the path it names.
  const QString source = LocalPathOf(StoredFilePath(r));
  SiteFileJudge& judge = CurrentSiteFileJudge();
  // What no reference may name is neither copied nor rewritten: the site
  // file keeps the reference as it was.
  if (QFileInfo(source).isAbsolute() && !judge.Refused(source).isEmpty()) return r;
  // A Windows path (drive letter) cannot name a file here.
  const bool exists = QFileInfo(source).isAbsolute() && judge.IsFile(source);
  if (!ForceRelative && !exists) return r;
  // Written into the folder the save makes: under a plain name.
  QString name = ExtractLastSegment(source);
  if (name.isEmpty()) return r;
  name = PlainFileName(name);
  auto findPair = [&](const QString& n) {
    for (int k = 1; k < pairs.size(); k += 2)
      if (pairs[k].compare(n, Qt::CaseInsensitive) == 0) return k;
    return -1;
  };
  // A name kept for a missing file must not come to stand for another file.
  auto heldForMissing = [&](const QString& n) {
    if (!uncopied) return false;
    for (auto it = uncopied->cbegin(); it != uncopied->cend(); ++it)
      if (it.value().compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  if (exists) {
    bool collected = false;
    for (;;) {
      if (heldForMissing(name)) {
        name = NextNumberedFileName(name);
        continue;
      }
      const int found = findPair(name);
      if (found < 0) break;
      const QString other = pairs[found - 1];
      // The same file, or one with the same bytes, is copied once.
      if (other == source || SameJudgedContents(judge.Judged(other), judge.Judged(source))) {
        collected = true;
        break;
      }
      name = NextNumberedFileName(name);
    }
    if (!collected) pairs << source << name;
  } else if (uncopied) {
    // Nothing is copied for it, but its name stays its own.
    if (uncopied->contains(source)) {
      name = uncopied->value(source);
    } else {
      while (findPair(name) >= 0 || heldForMissing(name)) name = NextNumberedFileName(name);
      uncopied->insert(source, name);
    }
  }
  return QLatin1String(ResourcePrefix) + folderName + QLatin1Char('\\') + name;
}

QString ExpandResourceReference(const QString& r, const QString& siteFolder) {
  if (!isResourceRef(r)) return r;
  const QString rest = LocalPathOf(r.mid(int(qstrlen(ResourcePrefix))));
  const QStringList parts = rest.split(QLatin1Char('/'));
  for (const QString& part : parts)
    if (!IsPlainName(part)) return r;  // would leave the site's folder
  const QString folder = IncludeTrailingSlash(siteFolder);
  const QString path = folder + parts.join(QLatin1Char('/'));
  // Also when a linked folder would lead out of it.
  if (!IsPathInside(folder, path)) return r;
  return path;
}

static bool continuesPath(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') ||
         c == QLatin1Char('-') || c == QLatin1Char('~') || c == QLatin1Char('%') ||
         c == QLatin1Char('/') || c == QLatin1Char('\\');
}

int ReplaceWholeReferences(QString& text, const QString& what, const QString& with) {
  if (what.isEmpty()) return 0;
  int count = 0;
  int from = 0;
  for (;;) {
    const int at = text.indexOf(what, from);
    if (at < 0) break;
    const int end = at + what.size();
    if (end < text.size() && continuesPath(text[end])) {
      from = at + 1;
      continue;
    }
    text.replace(at, what.size(), with);
    from = at + with.size();
    ++count;
  }
  return count;
}

// ---- walking one page's references ------------------------------------------------

namespace {

// mode Collect: map gives the saved reference, the second attribute gets the
// same value. mode Expand: every listed attribute and its second that hold a
// resource reference are mapped.
// mode Visit: every value is mapped as when collecting, without marking
// text objects; pictures inside text are only shown to the map.
enum class Walk { Collect, Expand, Visit };

// Maps a reference; the kind is what its attribute takes.
using RefMap = std::function<QString(const QString&, FileKind)>;

// One attribute (and its second) of an object or of a page's body, read and
// written through get and set.
template <typename Get, typename Set>
void walkValue(const Get& get, const Set& set, const QString& attr, const QString& second, FileKind kind,
               Walk mode, const RefMap& map) {
  const QString v = get(attr);
  if (mode != Walk::Expand) {
    const QString w = map(v, kind);
    if (w == v) return;
    set(attr, w);
    if (!second.isEmpty()) set(second, w);
    return;
  }
  if (isResourceRef(v)) set(attr, map(v, kind));
  if (!second.isEmpty()) {
    const QString s = get(second);
    if (isResourceRef(s)) set(second, map(s, kind));
  }
}

// The kind of file the attribute takes (as export and publishing check it).
FileKind kindOf(const TXMLWebComponent* c, const QString& attr) {
  FileKind kind = FileKind::Any;
  ReferenceKindOf(c->GetType() & 0x7F, attr, c->GetAttrInt(QStringLiteral("embedtype")), &kind);
  return kind;
}

void walkAttr(TXMLWebComponent* c, const QString& attr, const QString& second, Walk mode,
              const RefMap& map) {
  walkValue([c](const QString& a) { return c->GetAttr(a); },
            [c](const QString& a, const QString& v) { c->SetAttr(a, v); }, attr, second, kindOf(c, attr), mode,
            map);
}

void walkList(TXMLWebComponent* c, const QString& attr, bool firstIsPreview, Walk mode,
              const RefMap& map) {
  const FileKind kind = kindOf(c, attr);
  const QString v = c->GetAttr(attr);
  if (v.isEmpty()) return;
  QStringList entries = SplitCommaText(v);
  bool changed = false;
  for (QString& e : entries) {
    if (mode == Walk::Expand && !isResourceRef(e)) continue;
    const QString w = map(e, kind);
    if (w != e) {
      e = w;
      changed = true;
    }
  }
  if (!changed) return;
  c->SetAttr(attr, JoinCommaText(entries));
  if (firstIsPreview && !entries.isEmpty())
    c->SetAttr(QStringLiteral("previewfile"), entries.first());
}

QString slashed(const QString& s) { return LocalPathOf(s); }

// prefix + path, and for a POSIX path also the form with the path's own
// leading "/" standing for the prefix's last one; a file URL may also come
// percent-encoded.
QStringList referenceForms(const QString& prefix, const QString& path) {
  QStringList forms{prefix + path};
  if (!path.startsWith(QLatin1Char('/'))) return forms;
  forms << prefix.chopped(1) + path;
  if (prefix == QLatin1String("file:///")) {
    const QString encoded = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    if (!forms.contains(encoded)) forms << encoded;
  }
  return forms;
}

void walkText(TXMLWebComponent* c, Walk mode, const RefMap& map) {
  if (mode == Walk::Visit) {
    const int count = c->GetAttrInt(QStringLiteral("imgcount"));
    for (int n = 0; n < count && n < 10000; ++n)
      map(c->GetAttr(QStringLiteral("imgsource") + QString::number(n)), FileKind::Picture);
    return;
  }
  if (mode == Walk::Collect)
    c->SetAttrInt(QStringLiteral("backup"), 1);
  else if (c->GetAttrInt(QStringLiteral("backup")) != 1)
    return;
  const int count = c->GetAttrInt(QStringLiteral("imgcount"));
  if (count <= 0) return;
  QString html = c->GetHtmlCode();
  QString exportHtml = c->GetExportHtml();
  bool htmlChanged = false, exportChanged = false;
  for (int n = 0; n < count; ++n) {
    const QString attr = QStringLiteral("imgsource") + QString::number(n);
    const QString v = c->GetAttr(attr);
    if (mode == Walk::Expand && !isResourceRef(v)) continue;
    const QString w = map(v, FileKind::Picture);
    if (w == v) continue;
    c->SetAttr(attr, w);
    if (mode == Walk::Collect) {
      const QString p = slashed(v), ref = slashed(w);
      // "file:///" + a POSIX path may also have been written as the file URL
      // of the path (one slash less); both name the same picture.
      for (const QString& form : referenceForms(QStringLiteral("file:///"), p))
        htmlChanged |= ReplaceWholeReferences(html, form, ref) > 0;
      for (const QString& form : referenceForms(QStringLiteral("images:///"), p))
        exportChanged |= ReplaceWholeReferences(exportHtml, form, ref) > 0;
    } else {
      const QString ref = slashed(v), p = slashed(w);
      htmlChanged |= ReplaceWholeReferences(html, ref, PathToFileUrl(p, false)) > 0;
      // The page writer looks for "images:///" + the picture's path as it is.
      exportChanged |= ReplaceWholeReferences(exportHtml, ref, QStringLiteral("images:///") + p) > 0;
    }
  }
  if (htmlChanged) c->SetHtmlCode(html);
  if (exportChanged) c->SetExportHtml(exportHtml);
}

void walkComponent(TXMLWebComponent* c, Walk mode, const RefMap& map) {
  const QString src = QStringLiteral("src"), preview = QStringLiteral("previewfile");
  switch (c->GetType()) {
    case ckText:
    case ckMarquee:
    case ckTable:
      walkText(c, mode, map);
      break;
    case ckImage:
      walkAttr(c, src, preview, mode, map);
      break;
    case ckShape:
    case ckRoundRect:
    case ckEllipse:
      if (c->GetAttrInt(QStringLiteral("fillstyle")) < 0)
        walkAttr(c, QStringLiteral("fillimage"), QString(), mode, map);
      break;
    case ckNavBar:
      walkAttr(c, QStringLiteral("normalimage"), QString(), mode, map);
      walkAttr(c, QStringLiteral("mouseoverimage"), QString(), mode, map);
      walkAttr(c, QStringLiteral("mouseoversound"), QString(), mode, map);
      break;
    case ckFlash:
    case ckEmbed:
      walkAttr(c, src, QString(), mode, map);
      break;
    case ckJavaScript: {
      const int kind = c->GetAttrInt(QStringLiteral("jspaser"));
      if (kind == 2 || kind == 4)
        walkAttr(c, QStringLiteral("jsimagesrc"), QStringLiteral("jspreview"), mode, map);
      else if (kind == 5)
        walkList(c, QStringLiteral("files"), false, mode, map);
      break;
    }
    case ckHr:
      if (c->GetAttrInt(QStringLiteral("usimage")) == 1) walkAttr(c, src, preview, mode, map);
      break;
    case ckRollImage:
      walkAttr(c, src, preview, mode, map);
      walkAttr(c, QStringLiteral("preloadimg"), QStringLiteral("preloadpreviewfile"), mode, map);
      walkAttr(c, QStringLiteral("mouseoversound"), QString(), mode, map);
      break;
    case ckForm:
      if (c->GetAttrInt(QStringLiteral("formtype")) == ffImage) walkAttr(c, src, preview, mode, map);
      break;
    case ckSlideShow:
    case ckGallery:
      walkList(c, QStringLiteral("files"), true, mode, map);
      break;
    case ckPaypal:
      if (c->GetAttrInt(QStringLiteral("imagetype")) == 0)
        walkAttr(c, QStringLiteral("image"), QString(), mode, map);
      break;
    default:
      break;
  }
}

void walkBody(TXMLWebPage* page, Walk mode, const RefMap& map) {
  const auto get = [page](const QString& a) { return page->GetBodyAttr(a); };
  const auto set = [page](const QString& a, const QString& v) { page->SetBodyAttr(a, v); };
  walkValue(get, set, QStringLiteral("bgimage"), QStringLiteral("bgpreview"), FileKind::Picture, mode, map);
  walkValue(get, set, QStringLiteral("bgsound"), QString(), FileKind::Sound, mode, map);
}

void walkPage(TXMLWebPage* page, Walk mode, const RefMap& map) {
  for (int i = 0; i < page->GetComponentCount(); ++i)
    walkComponent(page->GetComponent(i), mode, map);
  walkBody(page, mode, map);
}

}  // namespace

void TXMLWebPage::CollectResources(const QString& siteFolder, const QString& folderName,
                                   QStringList& pairs) {
  Q_UNUSED(siteFolder);
  QHash<QString, QString> uncopied;
  walkPage(this, Walk::Collect, [&](const QString& r, FileKind kind) {
    return CollectResourceReference(r, folderName, pairs, &uncopied, kind);
  });
}

void ConfineForeignReferences(TXMLWebPage* page, const QString& otherSiteFolder, QStringList* kept,
                              QStringList* dropped) {
  if (!page) return;
  const QString folder = IncludeTrailingSlash(otherSiteFolder);
  page->ExpandResourcePaths(folder);
  QSet<QString> keptSeen, droppedSeen;
  const auto note = [](QStringList* list, QSet<QString>& seen, const QString& v) {
    if (list && !seen.contains(v)) {
      seen.insert(v);
      *list << v;
    }
  };
  // The other site's files are judged as that site's.
  SiteFileJudge judge(folder);
  walkPage(page, Walk::Visit, [&](const QString& r, FileKind) -> QString {
    if (r.isEmpty()) return r;
    // Addresses on the web stay as they are.
    const int scheme = r.indexOf(QLatin1String("://"));
    if (scheme > 1 && !r.startsWith(QLatin1String(ResourcePrefix), Qt::CaseInsensitive) &&
        !r.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
      return r;
    const QString path = judge.Readable(r);
    if (!path.isEmpty()) {
      note(kept, keptSeen, path);
      return path;
    }
    note(dropped, droppedSeen, r);
    return QString();
  });
}

void TXMLWebPage::ExpandResourcePaths(const QString& siteFolder) {
  const QString folder = IncludeTrailingSlash(siteFolder);
  walkPage(this, Walk::Expand,
           [&](const QString& r, FileKind) { return ExpandResourceReference(r, folder); });
}

// Copies the judged file to target through a temporary file of its own, so
// that a failed copy never leaves half a file and never touches another file
// of the folder. An identical file already there is kept. *refused says why
// the file judged could not be read (it changed since); *why why it could not
// be written.
static bool copyReplacing(const JudgedFile& source, const QString& target, QString* refused, QString* why) {
  const FileHandle in = OpenJudgedFile(source, refused);
  if (!in.isOpen()) return false;
  struct stat st {};
  if (::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_dev == source.device && st.st_ino == source.inode) return true;
    const FileHandle there(::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    const bool same = there.isOpen() && SameOpenFileContents(in.get(), there.get());
    if (same) return true;
    if (::lseek(in.get(), 0, SEEK_SET) != 0) {
      if (why) *why = QStringLiteral("Cannot read the file again");
      return false;
    }
  }
  return CopyOpenFileAtomic(in.get(), target, why);
}

bool TXMLWebSite::SaveWithResources(const QString& path, const QString& folderName, bool copyFiles,
                                    QStringList& pairs, QList<RefusedSiteReference>* notCopied,
                                    QStringList* notes) {
  // The site's files are judged once for the whole save, against the
  // folder its references are read from.
  const SiteFileScope files(ReferenceFolder());
  SiteFileJudge& judge = CurrentSiteFileJudge();
  QList<RefusedSiteReference> left;
  QSet<QString> noted;
  const QString siteFolder = IncludeTrailingSlash(QFileInfo(path).absolutePath());
  const QString folder = ResourceFolderName(path, folderName);
  pairs.clear();
  const QStringList folderParts = LocalPathOf(folder).split(QLatin1Char('/'));
  for (const QString& part : folderParts) {
    if (!IsPlainName(part)) {
      ShowInfoMessage(QStringLiteral("Save Failed! ") +
                      QStringLiteral("The resource folder name \"%1\" is not valid.").arg(folder));
      return false;
    }
  }
  // A folder whose name is not UTF-8 would be made again under the spoilt name.
  if (const QString spoilt = UnwritableFolderNameMessage(siteFolder + folder); !spoilt.isEmpty()) {
    ShowInfoMessage(QStringLiteral("Save Failed! ") + spoilt);
    return false;
  }
  // Asked before any file is copied: No changes nothing.
  DiskStamp expected;
  bool guarded = false;
  if (!confirmOverwrite(path, &expected, &guarded)) return false;

  // Every rewrite is remembered, so that a failed save can put the open
  // site's references back as they were.
  QHash<QString, QString> original;
  QHash<QString, QString> uncopied;
  QStringList renamed;  // the files copied under a plain name of the program's
  auto collect = [&](const QString& r, FileKind kind) {
    // What is not copied is named once, with why.
    if (copyFiles && !r.isEmpty() && !isResourceRef(r) && NamesLocalFile(r) && !noted.contains(r)) {
      const QString source = LocalPathOf(StoredFilePath(r));
      if (QFileInfo(source).isAbsolute()) {
        noted.insert(r);
        QString why = judge.IsFile(source) ? judge.Refused(source) : QStringLiteral("it is not there");
        if (!why.isEmpty()) left << RefusedSiteReference{r, why};
      }
    }
    const QString w = CollectResourceReference(r, folder, pairs, &uncopied, kind);
    if (w != r && !original.contains(w)) original.insert(w, r);
    return w;
  };
  for (const auto& page : pages_) {
    if (page->GetPageIndex() != currentPage_) page->EnsureComponents();
    walkPage(page.get(), Walk::Collect, collect);
  }
  auto restore = [&]() {
    const RefMap back = [&](const QString& r, FileKind) { return original.value(r, r); };
    for (const auto& page : pages_) walkPage(page.get(), Walk::Expand, back);
  };

  if (copyFiles && !pairs.isEmpty()) {
    const QString target = siteFolder + LocalPathOf(folder) + QLatin1Char('/');
    // A resource folder that is a link leading elsewhere is not written through.
    if (!IsPathInside(siteFolder, target + QStringLiteral("."))) {
      ShowInfoMessage(QStringLiteral("Save Failed! ") +
                      QStringLiteral("The folder %1 lies outside the site's folder.").arg(target));
      restore();
      return false;
    }
    if (!ForceFolder(target)) {
      ShowInfoMessage(QStringLiteral("Save Failed! ") +
                      QStringLiteral("Cannot create the folder %1").arg(target));
      restore();
      return false;
    }
    // Each file is read as it was judged; one that changed since is left
    // out like any refused file, and its references stay as they were.
    QSet<QString> dropped;
    for (int k = 0; k + 1 < pairs.size(); k += 2) {
      QString why, refused;
      const JudgedFile file = judge.Judged(pairs[k], &refused);
      if (file.IsValid() && copyReplacing(file, target + pairs[k + 1], &refused, &why)) {
        // A file copied under a plain name of the program's is told once.
        const QString own = ExtractLastSegment(pairs[k]);
        if (PlainFileName(own) != own)
          renamed << QStringLiteral("  ") + ShownOnOneLine(pairs[k]) + QStringLiteral(" as ") + pairs[k + 1];
        continue;
      }
      const QString w = QLatin1String(ResourcePrefix) + folder + QLatin1Char('\\') + pairs[k + 1];
      if (!file.IsValid() || !refused.isEmpty()) {
        dropped.insert(w);
        left << RefusedSiteReference{original.value(w, pairs[k]),
                                     refused.isEmpty() ? QStringLiteral("it is not there") : refused};
        continue;
      }
      ShowInfoMessage(QStringLiteral("Save Failed! ") +
                      QStringLiteral("Cannot copy %1 to %2: %3").arg(pairs[k], target + pairs[k + 1], why));
      restore();
      return false;
    }
    if (!dropped.isEmpty()) {
      const RefMap back = [&](const QString& r, FileKind) { return dropped.contains(r) ? original.value(r, r) : r; };
      for (const auto& page : pages_) walkPage(page.get(), Walk::Expand, back);
    }
  }
  if (!writeSiteFile(path, expected, guarded)) {
    restore();
    return false;
  }
  QStringList told;
  if (!renamed.isEmpty())
    told << QStringLiteral("These files the site names were copied under a plain file name:\r\n") +
                renamed.join(QStringLiteral("\r\n"));
  if (notes) {
    *notes = told;
    told.clear();
  }
  if (notCopied)
    *notCopied = left;
  else if (!left.isEmpty())
    told.prepend(UncopiedReferencesMessage(left));
  if (!told.isEmpty()) ShowInfoMessage(told.join(QStringLiteral("\r\n\r\n")));
  return true;
}

}  // namespace tavolin
