#include "model/WorkingFolders.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "platform/Folders.h"
#include "platform/XmlDom.h"

namespace tavolin {

namespace {

QString g_session;  // this process's working folder, once made
QString g_parent;   // the private folder it was made in

QString S(const char* s) { return QString::fromLatin1(s); }

// The private folders of this user's processes as the names in a site file
// may spell them: under the temporary folder as written and where its links
// lead ("Tavolin-<uid>", or the "Tavolin-<uid>-XXXXXX" taken when that name
// is someone else's). Worked out again only when the temporary folder moves.
QStringList privateRoots() {
  thread_local QString forTemp;
  thread_local QStringList roots;
  const QString temp = QDir::tempPath();
  if (forTemp == temp && !roots.isEmpty()) return roots;
  forTemp = temp;
  roots.clear();
  const QString name = S("/Tavolin-") + QString::number(::getuid());
  const QString clean = QDir::cleanPath(temp);
  roots << clean + name;
  const QString real = QFileInfo(clean).canonicalFilePath();
  if (!real.isEmpty() && real != clean) roots << real + name;
  return roots;
}

}  // namespace

QString OpenSessionFolder(QString* error) {
  if (!g_session.isEmpty()) {
    // Kept by an earlier window of this process, still in the same place.
    if (WithTrailingSlash(g_parent) == WithTrailingSlash(TempFolder) || TempFolder == g_session) {
      if (QFileInfo(g_session).isDir()) {
        TempFolder = g_session;
        return g_session;
      }
    }
    ReleaseSessionFolder(g_session);
    g_session.clear();
  }
  if (TempFolder.isEmpty()) {
    if (error) *error = S("There is no temporary folder to work in.");
    return {};
  }
  const QString made = MakeSessionFolder(TempFolder, QString::fromLatin1(kSessionFolderPrefix), error);
  if (made.isEmpty()) return {};
  g_parent = TempFolder;
  g_session = made;
  TempFolder = made;
  return made;
}

void CloseSessionFolder() {
  if (g_session.isEmpty()) return;
  // Emptied and removed while still marked, so that no starting process
  // takes it for the folder of an ended one half-way.
  DeleteFolderTree(StripTrailingBackslash(g_session));
  ReleaseSessionFolder(g_session);
  if (TempFolder == g_session) TempFolder = g_parent;
  g_session.clear();
  g_parent.clear();
}

QString SessionFolder() { return g_session; }

bool NamesWorkingFolder(const QString& stored) {
  if (stored.isEmpty()) return false;
  QString path = stored;
  if (path.startsWith(S("file:"), Qt::CaseInsensitive)) path = FileUrlToPath(path);
  path.replace(u'\\', u'/');
  if (!path.startsWith(u'/')) return false;
  path = QDir::cleanPath(path);
  for (const QString& root : privateRoots()) {
    if (!path.startsWith(root) || path.size() <= root.size()) continue;
    const QChar next = path.at(root.size());
    if (next == u'/' || next == u'-') return true;
  }
  return false;
}

int ForgetWorkingFolderDrawings(XmlElement c) {
  if (c.isNull() || c.tagName() != S("Component")) return 0;
  int forgotten = 0;
  const auto forget = [&](const char* name, const QString& instead) {
    const QString attr = S(name);
    if (!NamesWorkingFolder(c.attribute(attr))) return;
    c.setAttribute(attr, instead);
    ++forgotten;
  };
  switch (c.attributeInt(S("type")) & 0x7F) {
    case ckImage:
      // A turned or metafile picture is drawn again from the picture itself.
      forget("previewfile", c.attribute(S("src")));
      forget("tempfile", QString());
      break;
    case ckShape:
    case ckRoundRect:
    case ckEllipse:
    case ckArtText:
      forget("previewfile", QString());
      break;
    case ckNavBar:
      forget("preview", QString());
      break;
    case ckFlash:
      forget("previewfile", QString());
      // A movie the site file carries is written out again.
      if (!c.attribute(S("flashdata")).isEmpty()) forget("src", QString());
      break;
    case ckJavaScript:
      forget("previewfile", QString());
      forget("jspreview", QString());
      break;
    default: break;
  }
  return forgotten;
}

QByteArray WorkingFolderMark() { return QByteArrayLiteral("Tavolin-") + QByteArray::number(::getuid()); }

}  // namespace tavolin
