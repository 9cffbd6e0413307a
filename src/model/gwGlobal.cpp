/*
 * Holds the program-wide folder and settings variables, fills the folders from the platform at
 * start-up, and moves the settings between these variables and an IniFile. Call InitPaths before
 * ReadSettingsFile: SettingsFileName and the empty-value fallbacks of ExportPath, FlashPath and
 * SoundPath are built from folders InitPaths sets. The initialisers below, ResetSettingsToDefaults
 * and the defaults passed in ReadSettings repeat the same values, so a changed default must change
 * in all three. WriteSettings fills the IniFile only; WriteSettingsFile is what calls UpdateFile.
 */
#include "model/gwGlobal.h"

#include <QDir>

#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace tavolin {

// Empty until InitPaths runs; derived folders are made by appending names such as "Component/"
// straight onto their base, so each base must already end with '/'.
QString AppFolder;
QString ComponentFolder;
QString ResourceFolder;
QString TemplatesFolder;
QString CommonDataFolder;
QString UserDataFolder;
QString MyDocumentsFolder;
QString TempFolder;
QString PreviewFolder;
QString ImportFolder;
QString NavbarFolder;
QString MyTemplatesFolder;
QString GridPictureFile;

bool SaveRelative = false;
bool ForceRelative = true;
QString RelPath = QStringLiteral(".files");
int MinWidth = 10;
int MinHeight = 10;
int PreviewMode = 1;
QString SlideShowName = QStringLiteral("bcastr31.swf");
bool Resample = false;
bool UsePng = false;
QString DefaultExt = QStringLiteral(".html");
QString SubDir = QStringLiteral("images");
QString DlSubDir = QStringLiteral("files");
QString OpenPath;
QString SavePath;
QString ImagePath;
QString ExportPath;
QString FlashPath;
QString SoundPath;
bool ShowGrid = false;
bool SnapToGrid = false;
int GridSize = 20;
TColor GridColor = clSilver;
bool ShowGuide = false;
int GuideWidth = 800;
int GuideHeight = 600;
bool ShowContent = true;
bool PanelFloat = false;
bool LastDock = false;
int PanelLeft = -1;
int PanelTop = -1;
// Reset by ResetSettingsToDefaults, but neither read nor written by ReadSettings or WriteSettings.
int FormLeft = 0;
int FormTop = 0;
int FormWidth = 800;
int FormHeight = 600;
bool FormState = true;
bool InlineCss = true;
bool InlineRollJs = true;
bool EnableIEAcFix = true;
bool EnablePngFix = true;

// PictureExt is recomputed from UsePng by ReadSettings; the values from IEMajorVersion down are
// set elsewhere at run time and left alone by both ResetSettingsToDefaults and ReadSettings.
QString PictureExt = QStringLiteral(".gif");
int IEMajorVersion = 0;
QString BgSoundScript;
QString PreviewCss;
bool ImportBusy = false;

TXMLWebSite* CurrentSite = nullptr;

namespace {
// Section names shared by ReadSettings and WriteSettings, so both address the same keys.
const QString kGeneral = QStringLiteral("General");
const QString kExport = QStringLiteral("Export");
const QString kPath = QStringLiteral("Path");
const QString kEditor = QStringLiteral("Editor");
const QString kPublish = QStringLiteral("Publish");

// Text appended to a page name: no separators, so the name stays one component.
bool isNameSuffix(const QString& text) {
  // For example ".htm" passes while "/../x" fails; an empty text passes, since the loop finds
  // nothing to reject.
  for (QChar c : text)
    if (c == u'/' || c == u'\\' || c.unicode() == 0) return false;
  return true;
}

// Creates the folder when needed and returns the same path, so InitPaths can create and assign in
// one step; ForceFolder's outcome is not checked.
QString ensureFolder(const QString& folder) {
  ForceFolder(folder);
  return folder;
}
}  // namespace

void InitPaths(const QString& builtInDataDir) {
  // First, because the three folders below are appended to it.
  AppFolder = GetAppFolder(builtInDataDir);
  ComponentFolder = AppFolder + QStringLiteral("Component/");
  ResourceFolder = AppFolder + QStringLiteral("Resource/");
  TemplatesFolder = AppFolder + QStringLiteral("Templates/");

  CommonDataFolder = GetCommonDataFolder();
  UserDataFolder = GetUserDataFolder();
  MyDocumentsFolder = GetMyDocumentsFolder();
  // With no documents folder the user's data folder stands in, so the Tavolin/ folders below still
  // get a base.
  if (MyDocumentsFolder.isEmpty()) MyDocumentsFolder = UserDataFolder;

  TempFolder = GetTempFolder();
  // Working folders of sessions that ended without closing (killed, crashed).
  ClearEndedSessionFolders(TempFolder, QString::fromLatin1(kSessionFolderPrefix));
  PreviewFolder = ensureFolder(TempFolder + QStringLiteral("Preview/"));

  NavbarFolder = ensureFolder(MyDocumentsFolder + QStringLiteral("Tavolin/Navbar/"));
  ImportFolder = ensureFolder(MyDocumentsFolder + QStringLiteral("Tavolin/Import/"));
  MyTemplatesFolder = ensureFolder(MyDocumentsFolder + QStringLiteral("Tavolin/MyTemplates/"));

  // Only a path: unlike the folders above, nothing is created for it.
  GridPictureFile = UserDataFolder + QStringLiteral("tvlbg.gif");
}

// Gives back the initial values of every settings variable, window bounds included; folders and
// the run-time values are untouched, and PictureExt becomes ".gif" to match UsePng false.
void ResetSettingsToDefaults() {
  SaveRelative = false;
  ForceRelative = true;
  RelPath = QStringLiteral(".files");
  MinWidth = 10;
  MinHeight = 10;
  PreviewMode = 1;
  SlideShowName = QStringLiteral("bcastr31.swf");
  Resample = false;
  UsePng = false;
  DefaultExt = QStringLiteral(".html");
  SubDir = QStringLiteral("images");
  DlSubDir = QStringLiteral("files");
  OpenPath.clear();
  SavePath.clear();
  ImagePath.clear();
  ExportPath.clear();
  FlashPath.clear();
  SoundPath.clear();
  ShowGrid = false;
  SnapToGrid = false;
  GridSize = 20;
  GridColor = clSilver;
  ShowGuide = false;
  GuideWidth = 800;
  GuideHeight = 600;
  ShowContent = true;
  PanelFloat = false;
  LastDock = false;
  PanelLeft = -1;
  PanelTop = -1;
  FormLeft = 0;
  FormTop = 0;
  FormWidth = 800;
  FormHeight = 600;
  FormState = true;
  InlineCss = true;
  InlineRollJs = true;
  EnableIEAcFix = true;
  EnablePngFix = true;
  PictureExt = QStringLiteral(".gif");
}

void ReadSettings(const IniFile& ini) {
  SaveRelative = ini.ReadBool(kGeneral, QStringLiteral("SaveRelative"), false);
  ForceRelative = ini.ReadBool(kGeneral, QStringLiteral("ForceRelative"), true);
  RelPath = ini.ReadString(kGeneral, QStringLiteral("RelPath"), QStringLiteral(".files"));
  MinWidth = ini.ReadInteger(kGeneral, QStringLiteral("MinWidth"), 10);
  MinHeight = ini.ReadInteger(kGeneral, QStringLiteral("MinHeight"), 10);
  PreviewMode = ini.ReadInteger(kGeneral, QStringLiteral("PreviewMode"), 1);
  SlideShowName =
      ini.ReadString(kGeneral, QStringLiteral("SlideShowName"), QStringLiteral("bcastr31.swf"));
  // Any name IsPlainFileName refuses falls back to the default instead of being kept.
  if (!IsPlainFileName(SlideShowName)) SlideShowName = QStringLiteral("bcastr31.swf");
  Resample = ini.ReadBool(kGeneral, QStringLiteral("Resample"), false);
  UsePng = ini.ReadBool(kGeneral, QStringLiteral("UsePng"), false);

  DefaultExt = ini.ReadString(kExport, QStringLiteral("DefaultExt"), QStringLiteral(".html"));
  // Both end up in names of files we write: a hand-edited value must not
  // lead out of the target folder.
  if (!isNameSuffix(DefaultExt)) DefaultExt = QStringLiteral(".html");
  // Lower-cased on every read, so "Images" in the file becomes "images".
  SubDir = ini.ReadString(kExport, QStringLiteral("SubDir"), QStringLiteral("images")).toLower();
  DlSubDir = ini.ReadString(kExport, QStringLiteral("DlSubDir"), QStringLiteral("files")).toLower();

  OpenPath = ini.ReadString(kPath, QStringLiteral("OpenPath"), QString());
  SavePath = ini.ReadString(kPath, QStringLiteral("SavePath"), QString());
  ImagePath = ini.ReadString(kPath, QStringLiteral("ImagePath"), QString());
  // An empty or missing value is replaced on each read by GetMyPicturesFolder().
  if (ImagePath.isEmpty()) ImagePath = GetMyPicturesFolder();
  ExportPath = ini.ReadString(kPath, QStringLiteral("ExportPath"), QString());
  if (ExportPath.isEmpty()) {
    ExportPath = MyDocumentsFolder + QStringLiteral("Tavolin/My Sites/");
    // Before InitPaths the documents folder is unknown: make nothing relative
    // to wherever the program happens to run.
    if (QDir::isAbsolutePath(ExportPath)) ForceFolder(ExportPath);
  }
  FlashPath = ini.ReadString(kPath, QStringLiteral("FlashPath"), QString());
  // No trailing '/', unlike the folder variables; before InitPaths AppFolder is empty and this
  // gives the relative "flash". SoundPath below follows the same rule.
  if (FlashPath.isEmpty()) FlashPath = AppFolder + QStringLiteral("flash");
  SoundPath = ini.ReadString(kPath, QStringLiteral("SoundPath"), QString());
  if (SoundPath.isEmpty()) SoundPath = AppFolder + QStringLiteral("sound");

  ShowGrid = ini.ReadBool(kEditor, QStringLiteral("ShowGrid"), false);
  SnapToGrid = ini.ReadBool(kEditor, QStringLiteral("SnapToGrid"), false);
  GridSize = ini.ReadInteger(kEditor, QStringLiteral("GridSize"), 20);
  // Stored as a plain integer; the cast back mirrors int(GridColor) in WriteSettings.
  GridColor = TColor(ini.ReadInteger(kEditor, QStringLiteral("GridColor"), int(clSilver)));
  ShowGuide = ini.ReadBool(kEditor, QStringLiteral("ShowGuide"), false);
  GuideWidth = ini.ReadInteger(kEditor, QStringLiteral("GuideWidth"), 800);
  GuideHeight = ini.ReadInteger(kEditor, QStringLiteral("GuideHeight"), 600);
  ShowContent = ini.ReadBool(kEditor, QStringLiteral("ShowContent"), true);
  PanelFloat = ini.ReadBool(kEditor, QStringLiteral("PanelFloat"), false);
  LastDock = ini.ReadBool(kEditor, QStringLiteral("LastDock"), false);
  PanelLeft = ini.ReadInteger(kEditor, QStringLiteral("PanelLeft"), -1);
  PanelTop = ini.ReadInteger(kEditor, QStringLiteral("PanelTop"), -1);

  InlineCss = ini.ReadBool(kPublish, QStringLiteral("InlineCss"), true);
  InlineRollJs = ini.ReadBool(kPublish, QStringLiteral("InlineRollJs"), true);
  EnableIEAcFix = ini.ReadBool(kPublish, QStringLiteral("EnableIEAcFix"), true);
  EnablePngFix = ini.ReadBool(kPublish, QStringLiteral("EnablePngFix"), true);

  // The PNG renderer is always there, so the setting alone decides.
  PictureExt = UsePng ? QStringLiteral(".png") : QStringLiteral(".gif");
}

// Writes 27 keys; MinWidth, MinHeight, SlideShowName, Resample, DefaultExt, SubDir and DlSubDir,
// which ReadSettings reads, are not among them, nor are the window bounds.
void WriteSettings(IniFile& ini) {
  ini.WriteString(kPath, QStringLiteral("OpenPath"), OpenPath);
  ini.WriteString(kPath, QStringLiteral("SavePath"), SavePath);
  ini.WriteString(kPath, QStringLiteral("ImagePath"), ImagePath);
  ini.WriteString(kPath, QStringLiteral("ExportPath"), ExportPath);
  ini.WriteString(kPath, QStringLiteral("SoundPath"), SoundPath);
  ini.WriteString(kPath, QStringLiteral("FlashPath"), FlashPath);

  ini.WriteBool(kEditor, QStringLiteral("ShowGrid"), ShowGrid);
  ini.WriteBool(kEditor, QStringLiteral("SnapToGrid"), SnapToGrid);
  ini.WriteInteger(kEditor, QStringLiteral("GridSize"), GridSize);
  ini.WriteInteger(kEditor, QStringLiteral("GridColor"), int(GridColor));
  ini.WriteBool(kEditor, QStringLiteral("ShowGuide"), ShowGuide);
  ini.WriteInteger(kEditor, QStringLiteral("GuideWidth"), GuideWidth);
  ini.WriteInteger(kEditor, QStringLiteral("GuideHeight"), GuideHeight);
  ini.WriteBool(kEditor, QStringLiteral("ShowContent"), ShowContent);
  ini.WriteBool(kEditor, QStringLiteral("PanelFloat"), PanelFloat);
  ini.WriteBool(kEditor, QStringLiteral("LastDock"), LastDock);
  ini.WriteInteger(kEditor, QStringLiteral("PanelLeft"), PanelLeft);
  ini.WriteInteger(kEditor, QStringLiteral("PanelTop"), PanelTop);

  ini.WriteBool(kPublish, QStringLiteral("InlineCss"), InlineCss);
  ini.WriteBool(kPublish, QStringLiteral("InlineRollJs"), InlineRollJs);
  ini.WriteBool(kPublish, QStringLiteral("EnableIEAcFix"), EnableIEAcFix);

  ini.WriteInteger(kGeneral, QStringLiteral("PreviewMode"), PreviewMode);
  ini.WriteBool(kGeneral, QStringLiteral("SaveRelative"), SaveRelative);
  ini.WriteBool(kGeneral, QStringLiteral("ForceRelative"), ForceRelative);
  ini.WriteString(kGeneral, QStringLiteral("RelPath"), RelPath);
  ini.WriteBool(kGeneral, QStringLiteral("UsePng"), UsePng);

  ini.WriteBool(kPublish, QStringLiteral("EnablePngFix"), EnablePngFix);
}

// Before InitPaths UserDataFolder is empty, giving the bare relative "Config.Dat".
QString SettingsFileName() { return UserDataFolder + QStringLiteral("Config.Dat"); }

void ReadSettingsFile() {
  // Reports no failure: keys the file lacks take the defaults passed in ReadSettings.
  IniFile ini(SettingsFileName());
  ReadSettings(ini);
}

bool WriteSettingsFile(QString* errorMessage) {
  IniFile ini(SettingsFileName());
  WriteSettings(ini);
  // Returns what UpdateFile returns; errorMessage, which may be null, is passed through unchanged.
  return ini.UpdateFile(errorMessage);
}

}  // namespace tavolin
