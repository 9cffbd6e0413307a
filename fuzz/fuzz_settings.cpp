// The settings files as a hand edit, another version or a damaged disk
// leaves them: Config.Dat read into the program's settings, and Publish.dat
// read into publishing profiles. Any bytes are read without a crash; names
// that become parts of file names stay plain; what the program writes back
// reads back to the same settings and profiles, and a profile file never
// keeps a password once read.
//
// Input: the first byte picks the file (even: Config.Dat, odd: Publish.dat);
// the rest is the file.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QFile>

#include "FuzzEnv.h"
#include "model/gwGlobal.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/PasswordStore.h"
#include "publish/cwPublishProfiles.h"

using namespace tavolin;

namespace {

// A section name as the settings file keeps it: one line, no surrounding blanks.
QString stored(QString v) {
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return v.trimmed();
}

// A value as it keeps it: its line breaks kept (escaped in the file), no
// surrounding blanks.
QString storedValue(const QString& v) { return v.trimmed(); }

// The settings WriteSettings stores, as text.
QStringList written() {
  auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
  auto n = [](int v) { return QString::number(v); };
  return {stored(OpenPath), stored(SavePath), stored(ImagePath), stored(ExportPath), stored(SoundPath),
          stored(FlashPath), b(ShowGrid), b(SnapToGrid),
          n(GridSize), n(int(GridColor)), b(ShowGuide), n(GuideWidth), n(GuideHeight), b(ShowContent),
          b(PanelFloat), b(LastDock), n(PanelLeft), n(PanelTop), b(InlineCss), b(InlineRollJs),
          b(EnableIEAcFix), n(PreviewMode), b(SaveRelative), b(ForceRelative), stored(RelPath), b(UsePng),
          b(EnablePngFix)};
}

void settings(const QByteArray& bytes) {
  IniFile ini{QString()};
  ini.loadBytes(bytes);
  ReadSettings(ini);
  if (!IsPlainPathComponent(SlideShowName)) std::abort();
  if (DefaultExt.contains(QLatin1Char('/')) || DefaultExt.contains(QLatin1Char('\\'))) std::abort();
  if (PictureExt != (UsePng ? QStringLiteral(".png") : QStringLiteral(".gif"))) std::abort();
  const QStringList first = written();
  IniFile out{QString()};
  WriteSettings(out);
  IniFile back{QString()};
  back.loadBytes(out.toText().toUtf8());
  ReadSettings(back);
  if (written() != first) std::abort();
  ResetSettingsToDefaults();
}

void profiles(const QByteArray& bytes) {
  const QString path = TempFolder + QStringLiteral("Publish.dat");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(bytes);
  }
  ClearSessionProfilePasswords();
  QStringList notes;
  const QList<TFTPProfile> read = LoadPublishProfiles(path, &notes);
  {
    IniFile left(path);
    for (const QString& s : left.ReadSections())
      if (left.ValueExists(s, QStringLiteral("Password"))) std::abort();
  }
  if (!SavePublishProfiles(path, read)) std::abort();
  const QList<TFTPProfile> again = LoadPublishProfiles(path);
  if (again.size() != read.size()) std::abort();
  for (qsizetype i = 0; i < read.size(); ++i) {
    const TFTPProfile& a = read[i];
    const TFTPProfile& b = again[i];
    if (stored(a.Name) != b.Name || storedValue(a.Host) != b.Host || storedValue(a.RemoteFolder) != b.RemoteFolder ||
        storedValue(a.UserName) != b.UserName || a.Port != b.Port || a.Passive != b.Passive ||
        a.RequireEncryption != b.RequireEncryption || a.CertificateSeen != b.CertificateSeen ||
        storedValue(a.TrustedCertificate) != b.TrustedCertificate)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  // A keyring of its own: nothing reaches the desktop's.
  setPasswordStore(std::make_unique<MemoryPasswordStore>());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] & 1)
    profiles(bytes);
  else
    settings(bytes);
  return 0;
}
