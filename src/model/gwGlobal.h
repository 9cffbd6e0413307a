#pragma once
// Program-wide values: folders, settings of "Config.Dat", derived values and
// the small records every layer passes around. Written at start-up (and by the
// settings dialogs and shut-down), read everywhere on the UI thread.

#include <QList>
#include <QString>

#include "platform/PlatformColors.h"

namespace tavolin {

class IniFile;
class TXMLWebSite;

// Colours (TColor, clNone, clWhite ...) come from platform/PlatformColors.h.

// ---- records ---------------------------------------------------------------

// A picture to insert, with its size.
struct TwImageInfo {
  int Width = 0;
  int Height = 0;
  QString FileName;
};

// One FTP publishing profile.
struct TFTPSiteInfo {
  QString Name;
  QString Host;
  int Port = 21;
  QString RemoteFolder;
  QString UserName;
  QString Password;
  bool Passive = false;
};

// One attribute change recorded by an undo item.
struct TAttributeItem {
  QString Name;
  QString OldValue;
  QString NewValue;
};
using TAttributeList = QList<TAttributeItem>;

// ---- folders (all end with "/") ----------------------------------------------

extern QString AppFolder;          // the program's data: Component, Resource, Templates, ascii.txt
extern QString ComponentFolder;    // AppFolder + "Component/"
extern QString ResourceFolder;     // AppFolder + "Resource/"
extern QString TemplatesFolder;    // AppFolder + "Templates/"
extern QString CommonDataFolder;   // shared data; AppFolder when there is none
extern QString UserDataFolder;     // $XDG_CONFIG_HOME/Tavolin/: Config.Dat, recent lists, grid picture
extern QString MyDocumentsFolder;  // documents folder; UserDataFolder when none
extern QString TempFolder;         // private temporary folder; the editor replaces it by its working folder
extern QString PreviewFolder;      // TempFolder + "Preview/"
extern QString ImportFolder;       // MyDocumentsFolder + "Tavolin/Import/"
extern QString NavbarFolder;       // MyDocumentsFolder + "Tavolin/Navbar/" (old page-file import)
extern QString MyTemplatesFolder;  // MyDocumentsFolder + "Tavolin/MyTemplates/"
extern QString GridPictureFile;    // UserDataFolder + "tvlbg.gif"

// ---- settings: one per key of "Config.Dat" -----------------------------------

// [General]
extern bool SaveRelative;      // false
extern bool ForceRelative;     // true
extern QString RelPath;        // ".files"
extern int MinWidth;           // 10
extern int MinHeight;          // 10
extern int PreviewMode;        // 1: all pages, 0: current page
extern QString SlideShowName;  // "bcastr31.swf"
extern bool Resample;          // false
extern bool UsePng;            // false
// [Export]
extern QString DefaultExt;  // ".html"
extern QString SubDir;      // "images", lower-cased
extern QString DlSubDir;    // "files", lower-cased
// [Path]
extern QString OpenPath;
extern QString SavePath;
extern QString ImagePath;   // pictures folder when empty
extern QString ExportPath;  // MyDocumentsFolder + "Tavolin/My Sites/" when empty
extern QString FlashPath;   // AppFolder + "flash" when empty
extern QString SoundPath;   // AppFolder + "sound" when empty
// [Editor]
extern bool ShowGrid;      // false
extern bool SnapToGrid;    // false
extern int GridSize;       // 20
extern TColor GridColor;   // silver
extern bool ShowGuide;     // false
extern int GuideWidth;     // 800
extern int GuideHeight;    // 600
extern bool ShowContent;   // true
extern bool PanelFloat;    // false
extern bool LastDock;      // false: docked right
extern int PanelLeft;      // -1 (with PanelTop -1: not placed yet)
extern int PanelTop;       // -1
// Window bounds: read and written by the frame window itself, not by
// ReadSettings/WriteSettings.
extern int FormLeft;    // 0
extern int FormTop;     // 0
extern int FormWidth;   // 800
extern int FormHeight;  // 600
extern bool FormState;  // true: maximised
// [Publish]
extern bool InlineCss;      // true
extern bool InlineRollJs;   // true
extern bool EnableIEAcFix;  // true
extern bool EnablePngFix;   // true

// ---- derived and run-time values --------------------------------------------

extern QString PictureExt;    // ".png" with UsePng, else ".gif"
extern int IEMajorVersion;    // GetIEMajorVersion()
extern QString BgSoundScript;  // LoadBgSoundScript() at start-up
extern QString PreviewCss;    // style text of the last preview
extern bool ImportBusy;       // an HTML page is being imported
inline constexpr bool TitleFirst = true;  // title tag before the meta tags

// The open site.
extern TXMLWebSite* CurrentSite;

// ---- start-up ----------------------------------------------------------------

// Fills the folder values and creates the folders the program writes to.
// builtInDataDir: the data folder of the build, used when neither
// TAVOLIN_APPDIR nor an installed share/tavolin is there.
void InitPaths(const QString& builtInDataDir = QString());

// Every settings value back to its default (PictureExt follows UsePng).
void ResetSettingsToDefaults();
// Reads every key except the window bounds; derives the dependent values.
void ReadSettings(const IniFile& ini);
// Writes the keys the program keeps, in their usual order; does not update the file.
void WriteSettings(IniFile& ini);
// UserDataFolder + "Config.Dat".
QString SettingsFileName();
void ReadSettingsFile();
bool WriteSettingsFile(QString* errorMessage = nullptr);

}  // namespace tavolin
