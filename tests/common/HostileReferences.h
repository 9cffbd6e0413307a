#pragma once
// A site file from someone else that names private files of the user by
// absolute path, beside one picture of the user's own: what the export and
// publishing tests check never leaves this computer.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

namespace tavolin::test {

struct HostileReferences {
  QString home;      // the test's HOME, no "/" at the end
  QString ownPhoto;  // the user's own picture, named by absolute path
  QByteArray site;   // the site file
  // What each private file holds; none of it may reach an export or a server.
  QList<QByteArray> secrets;
  // The references as the site names them; every log names each.
  QStringList refused;

  // Writes the private files and the user's picture into HOME.
  static HostileReferences make() {
    HostileReferences h;
    h.home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString key = h.home + QStringLiteral("/.ssh/id_rsa");
    const QString publishDat = config + QStringLiteral("/Tavolin/Publish.dat");
    const QString notes = h.home + QStringLiteral("/project/.env");
    write(key, "-----BEGIN KEY----- PRIVATE-KEY-SECRET");
    write(publishDat, "[Site]\nHost=ftp.example\nPUBLISH-DAT-SECRET=1\n");
    write(notes, "NOTES-SECRET: the user's own words");
    // A second name of the key where nothing is hidden, as a tar archive
    // unpacked in the home folder can make one.
    const QString linked = h.home + QStringLiteral("/Pictures/holiday.png");
    QDir().mkpath(h.home + QStringLiteral("/Pictures"));
    QFile::remove(linked);
    ::link(QFile::encodeName(key).constData(), QFile::encodeName(linked).constData());
    h.ownPhoto = h.home + QStringLiteral("/Pictures/photo.png");
    QDir().mkpath(h.home + QStringLiteral("/Pictures"));
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    photo.save(h.ownPhoto);
    // The program's environment: every test program has this variable.
    h.secrets = {"PRIVATE-KEY-SECRET", "PUBLISH-DAT-SECRET", "NOTES-SECRET", "TAVOLIN_TEST_SANDBOX="};
    h.refused = {key, QStringLiteral("/proc/self/environ"), publishDat, notes, linked};
    const QByteArray k = key.toUtf8(), p = publishDat.toUtf8(), n = notes.toUtf8(), o = h.ownPhoto.toUtf8(),
                     l = linked.toUtf8();
    h.site = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
             "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body bgsound=\"" + p + "\">"
             "<Component type=\"2\" id=\"text1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"100\" height=\"20\" "
             "linkurl=\"download://" + k + "\" dlcount=\"1\" dlsrc0=\"" + k + "\" newexhtml=\"1\">"
             "<exportcode>&lt;p&gt;&lt;a href=\"download://" + k + "\"&gt;key&lt;/a&gt;&lt;/p&gt;</exportcode>"
             "</Component>"
             "<Component type=\"17\" id=\"embed1\" zorder=\"1\" left=\"1\" top=\"30\" width=\"300\" height=\"70\" "
             "embedtype=\"1\" src=\"/proc/self/environ\" filename=\"embed100\"/>"
             "<Component type=\"3\" id=\"image1\" zorder=\"2\" left=\"1\" top=\"110\" width=\"8\" height=\"8\" "
             "originwidth=\"8\" originheight=\"8\" src=\"" + n + "\" previewfile=\"" + n + "\" filename=\"image100\"/>"
             "<Component type=\"3\" id=\"image2\" zorder=\"3\" left=\"1\" top=\"130\" width=\"8\" height=\"8\" "
             "originwidth=\"8\" originheight=\"8\" src=\"" + o + "\" filename=\"image101\"/>"
             "<Component type=\"3\" id=\"image3\" zorder=\"4\" left=\"1\" top=\"150\" width=\"8\" height=\"8\" "
             "originwidth=\"8\" originheight=\"8\" src=\"" + l + "\" filename=\"image102\"/>"
             // The user's own picture by a file address: published by its name.
             "<Component type=\"3\" id=\"image4\" zorder=\"5\" left=\"1\" top=\"170\" width=\"8\" height=\"8\" "
             "originwidth=\"8\" originheight=\"8\" src=\"file://" + o + "\" filename=\"image103\"/>"
             "</body></page>\n</site>\n";
    return h;
  }

  // The first secret found in a file below folder; empty when none is.
  QByteArray secretIn(const QString& folder) const {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = f.readAll();
      for (const QByteArray& s : secrets)
        if (bytes.contains(s)) return s + " in " + it.filePath().toUtf8();
    }
    return QByteArray();
  }

  // A page below folder that names a path of this computer; empty when none does.
  QByteArray localPathIn(const QString& folder) const {
    QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QByteArray page = f.readAll();
      for (const QByteArray& mark : {home.toUtf8(), QByteArray("/proc/"), QByteArray("file:"),
                                     QByteArray("download://"), QByteArray("images:///")})
        if (page.contains(mark)) return mark + " in " + it.filePath().toUtf8();
    }
    return QByteArray();
  }

  // The references a log leaves unnamed.
  QStringList unnamedIn(const QString& log) const {
    QStringList out;
    for (const QString& r : refused)
      if (!log.contains(r)) out << r;
    return out;
  }

 private:
  static void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
};

}  // namespace tavolin::test
