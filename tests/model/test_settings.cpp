// Program folders at start-up, the settings file "Config.Dat" and the
// program's message boxes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "common/TestEnv.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"

using namespace tavolin;

namespace {

// Every test gets its own user folders and fresh defaults.
class Settings : public ::testing::Test {
 protected:
  // The three folder globals are saved and then pointed at new temporary directories before the
  // reset, so the reset and every later read or write run against this test's own folders and
  // never touch real user data.
  void SetUp() override {
    // The order here is fixed, because TearDown restores the folders by index: 0 is AppFolder, 1
    // is UserDataFolder and 2 is MyDocumentsFolder.
    saved_ = {AppFolder, UserDataFolder, MyDocumentsFolder};
    AppFolder = test::makeTempDir("app");
    UserDataFolder = test::makeTempDir("user");
    MyDocumentsFolder = test::makeTempDir("docs");
    ResetSettingsToDefaults();
  }
  // The folders are restored and the settings are reset again, so a test without this fixture,
  // such as StartUp below, never sees values left by a Settings test.
  void TearDown() override {
    AppFolder = saved_[0];
    UserDataFolder = saved_[1];
    MyDocumentsFolder = saved_[2];
    ResetSettingsToDefaults();
  }
  // Replaces the settings file with the raw bytes given, line ends included. A failed ASSERT
  // returns only from this helper, not from the test. The file closes when f leaves scope, so
  // ReadSettingsFile later sees the full text.
  void writeConfig(const QByteArray& text) {
    QFile f(SettingsFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Holds the original folder values between SetUp and TearDown.
  QStringList saved_;
};

// Each section and key pair that WriteSettingsFile must produce. Only presence is checked against
// this table. Its rows do not follow file order: EnablePngFix sits with the General keys here, but
// the file writes it in Publish, as the later ReadSection check shows.
const char* const kWrittenKeys[][2] = {
    {"Path", "OpenPath"},        {"Path", "SavePath"},        {"Path", "ImagePath"},
    {"Path", "ExportPath"},      {"Path", "SoundPath"},       {"Path", "FlashPath"},
    {"Editor", "ShowGrid"},      {"Editor", "SnapToGrid"},    {"Editor", "GridSize"},
    {"Editor", "GridColor"},     {"Editor", "ShowGuide"},     {"Editor", "GuideWidth"},
    {"Editor", "GuideHeight"},   {"Editor", "ShowContent"},   {"Editor", "PanelFloat"},
    {"Editor", "LastDock"},      {"Editor", "PanelLeft"},     {"Editor", "PanelTop"},
    {"Publish", "InlineCss"},    {"Publish", "InlineRollJs"}, {"Publish", "EnableIEAcFix"},
    {"General", "PreviewMode"},  {"General", "SaveRelative"}, {"General", "ForceRelative"},
    {"General", "RelPath"},      {"General", "UsePng"},       {"Publish", "EnablePngFix"},
};

}  // namespace

// The fixture's user folder is new, so no settings file exists yet. Reading then leaves every
// value at its default, and the path defaults come from the folders set in SetUp.
TEST_F(Settings, FirstStartGivesDefaults) {
  ASSERT_FALSE(QFileInfo::exists(SettingsFileName()));
  ReadSettingsFile();
  EXPECT_FALSE(SaveRelative);
  EXPECT_TRUE(ForceRelative);
  EXPECT_EQ(RelPath, ".files");
  EXPECT_EQ(MinWidth, 10);
  EXPECT_EQ(MinHeight, 10);
  EXPECT_EQ(PreviewMode, 1);
  EXPECT_EQ(SlideShowName, "bcastr31.swf");
  EXPECT_FALSE(Resample);
  EXPECT_FALSE(UsePng);
  EXPECT_EQ(DefaultExt, ".html");
  EXPECT_EQ(SubDir, "images");
  EXPECT_EQ(DlSubDir, "files");
  EXPECT_EQ(OpenPath, "");
  EXPECT_EQ(SavePath, "");
  EXPECT_EQ(ImagePath, GetMyPicturesFolder());
  // The picture folder must resolve to a real value, so an empty ImagePath counts as a failure
  // even when GetMyPicturesFolder also returns empty.
  EXPECT_FALSE(ImagePath.isEmpty());
  EXPECT_EQ(ExportPath, MyDocumentsFolder + "Tavolin/My Sites/");
  // Reading with no file also creates the export folder, not just the path string.
  EXPECT_TRUE(IsExistingFolder(ExportPath));
  EXPECT_EQ(FlashPath, AppFolder + "flash");
  EXPECT_EQ(SoundPath, AppFolder + "sound");
  EXPECT_FALSE(ShowGrid);
  EXPECT_FALSE(SnapToGrid);
  EXPECT_EQ(GridSize, 20);
  EXPECT_EQ(GridColor, TColor(12632256));
  EXPECT_FALSE(ShowGuide);
  EXPECT_EQ(GuideWidth, 800);
  EXPECT_EQ(GuideHeight, 600);
  EXPECT_TRUE(ShowContent);
  EXPECT_FALSE(PanelFloat);
  EXPECT_FALSE(LastDock);
  EXPECT_EQ(PanelLeft, -1);
  EXPECT_EQ(PanelTop, -1);
  EXPECT_TRUE(InlineCss);
  EXPECT_TRUE(InlineRollJs);
  EXPECT_TRUE(EnableIEAcFix);
  EXPECT_TRUE(EnablePngFix);
  // PictureExt has no key of its own. It is ".gif" here because UsePng is false, and ".png" after
  // a read where UsePng is on, as RoundTrip and ReadsHandWrittenValues show.
  EXPECT_EQ(PictureExt, ".gif");
}

// Values are read first, so the write has a full set. The test then checks that only the table's
// keys reach the file, and in which order.
TEST_F(Settings, WritingKeepsOnlyTheWrittenKeysInTheirOrder) {
  ReadSettingsFile();
  ASSERT_TRUE(WriteSettingsFile());
  IniFile ini(SettingsFileName());
  for (const auto& k : kWrittenKeys) EXPECT_TRUE(ini.ValueExists(k[0], k[1])) << k[0] << "/" << k[1];
  // The Export keys and the General keys MinWidth, MinHeight, SlideShowName and Resample are read
  // but never written. A write keeps whatever a hand-written file already holds for them.
  EXPECT_FALSE(ini.SectionExists("Export"));
  for (const char* key : {"MinWidth", "MinHeight", "SlideShowName", "Resample"})
    EXPECT_FALSE(ini.ValueExists("General", key)) << key;
  // The window keeps its own bounds.
  for (const char* key : {"FormLeft", "FormTop", "FormWidth", "FormHeight", "FormState"})
    EXPECT_FALSE(ini.ValueExists("Editor", key)) << key;
  // ReadSection returns key names in file order, so these lists fix the order in which the writer
  // emits keys in each section.
  EXPECT_EQ(ini.ReadSection("Path"),
            QStringList({"OpenPath", "SavePath", "ImagePath", "ExportPath", "SoundPath", "FlashPath"}));
  EXPECT_EQ(ini.ReadSection("General"),
            QStringList({"PreviewMode", "SaveRelative", "ForceRelative", "RelPath", "UsePng"}));
  EXPECT_EQ(ini.ReadSection("Publish"),
            QStringList({"InlineCss", "InlineRollJs", "EnableIEAcFix", "EnablePngFix"}));
  // Publish is written before General, although EnablePngFix is the last key the writer sets.
  EXPECT_EQ(ini.ReadSections(), QStringList({"Path", "Editor", "Publish", "General"}));
  // Values as the file stores them.
  EXPECT_EQ(ini.ReadString("Editor", "GridColor", ""), "12632256");
  EXPECT_EQ(ini.ReadString("Editor", "ShowContent", ""), "1");
  EXPECT_EQ(ini.ReadString("General", "SaveRelative", ""), "0");
  // ImagePath is written as the resolved default, not as an empty value.
  EXPECT_EQ(ini.ReadString("Path", "ImagePath", ""), GetMyPicturesFolder());
}

// Every written key gets a non-default value, so a key that is dropped or misread on the way back
// shows up as a default.
TEST_F(Settings, RoundTrip) {
  SaveRelative = true;
  ForceRelative = false;
  RelPath = "assets";
  PreviewMode = 0;
  UsePng = true;
  OpenPath = "/home/u/sites/";
  SavePath = "/home/u/saved/";
  ImagePath = "/home/u/pics/";
  ExportPath = "/home/u/out/";
  FlashPath = "/home/u/flash";
  SoundPath = "/home/u/sound";
  ShowGrid = true;
  SnapToGrid = true;
  GridSize = 15;
  GridColor = 0x123456;
  ShowGuide = true;
  GuideWidth = 1024;
  GuideHeight = 768;
  ShowContent = false;
  PanelFloat = true;
  LastDock = true;
  PanelLeft = 33;
  PanelTop = 44;
  InlineCss = false;
  InlineRollJs = false;
  EnableIEAcFix = false;
  EnablePngFix = false;
  ASSERT_TRUE(WriteSettingsFile());

  // Resetting between the write and the read proves that each value checked below came from the
  // file, not from memory.
  ResetSettingsToDefaults();
  ReadSettingsFile();
  EXPECT_TRUE(SaveRelative);
  EXPECT_FALSE(ForceRelative);
  EXPECT_EQ(RelPath, "assets");
  EXPECT_EQ(PreviewMode, 0);
  EXPECT_TRUE(UsePng);
  // PictureExt was never set. It follows from UsePng being read back as true.
  EXPECT_EQ(PictureExt, ".png");
  EXPECT_EQ(OpenPath, "/home/u/sites/");
  EXPECT_EQ(SavePath, "/home/u/saved/");
  EXPECT_EQ(ImagePath, "/home/u/pics/");
  EXPECT_EQ(ExportPath, "/home/u/out/");
  EXPECT_EQ(FlashPath, "/home/u/flash");
  EXPECT_EQ(SoundPath, "/home/u/sound");
  EXPECT_TRUE(ShowGrid);
  EXPECT_TRUE(SnapToGrid);
  EXPECT_EQ(GridSize, 15);
  EXPECT_EQ(GridColor, TColor(0x123456));
  EXPECT_TRUE(ShowGuide);
  EXPECT_EQ(GuideWidth, 1024);
  EXPECT_EQ(GuideHeight, 768);
  EXPECT_FALSE(ShowContent);
  EXPECT_TRUE(PanelFloat);
  EXPECT_TRUE(LastDock);
  EXPECT_EQ(PanelLeft, 33);
  EXPECT_EQ(PanelTop, 44);
  EXPECT_FALSE(InlineCss);
  EXPECT_FALSE(InlineRollJs);
  EXPECT_FALSE(EnableIEAcFix);
  EXPECT_FALSE(EnablePngFix);
}

// The section and key names are partly lower case ("[general]", "minwidth") and the lines end in
// CRLF, yet all of them are read. Lookups therefore ignore case and accept both line ends.
TEST_F(Settings, ReadsHandWrittenValues) {
  writeConfig(
      "[general]\r\nminwidth=5\r\nMinHeight=7\r\nSlideShowName=player.swf\r\nResample=1\r\nUsePng=1\r\n"
      "[Export]\r\nSubDir=Pictures\r\nDlSubDir=DownLoads\r\nDefaultExt=.htm\r\n"
      "[Path]\r\nImagePath=\r\nExportPath=\r\n"
      "[Editor]\r\nGridColor=255\r\n"
      "[Misc]\r\nCustomColor=ColorA=FFFFFF\r\n");
  // The empty ImagePath and ExportPath values in the file count as unset.
  ReadSettingsFile();
  EXPECT_EQ(MinWidth, 5);
  EXPECT_EQ(MinHeight, 7);
  EXPECT_EQ(SlideShowName, "player.swf");
  EXPECT_TRUE(Resample);
  EXPECT_EQ(PictureExt, ".png");
  // SubDir and DlSubDir are lowered on read: "Pictures" becomes "pictures". The file itself keeps
  // the original text, as the check after the write shows.
  EXPECT_EQ(SubDir, "pictures");
  EXPECT_EQ(DlSubDir, "downloads");
  EXPECT_EQ(DefaultExt, ".htm");
  // Empty path values fall back to the same defaults as on a first start.
  EXPECT_EQ(ImagePath, GetMyPicturesFolder());
  EXPECT_EQ(ExportPath, MyDocumentsFolder + "Tavolin/My Sites/");
  // The stored integer 255 comes out of ColorToHtml as "#FF0000".
  EXPECT_EQ(ColorToHtml(GridColor), "#FF0000");

  // Keys the program does not write keep what the file holds.
  ASSERT_TRUE(WriteSettingsFile());
  // The write merges into the existing file. Keys the program does not write keep their exact
  // original text and case.
  IniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadString("Export", "SubDir", ""), "Pictures");
  EXPECT_EQ(ini.ReadInteger("General", "MinWidth", 0), 5);
  // A value that itself contains '=' is kept whole, so the key is split from the value at the
  // first '=' only.
  EXPECT_EQ(ini.ReadString("Misc", "CustomColor", ""), "ColorA=FFFFFF");
  // The empty ImagePath from the file is replaced on write by the resolved default.
  EXPECT_EQ(ini.ReadString("Path", "ImagePath", ""), GetMyPicturesFolder());
}

// A value that is not a number, or is empty, gives the key's default rather than zero.
TEST_F(Settings, UnreadableNumbersFallBackToDefaults) {
  writeConfig("[Editor]\nGridSize=wide\nGuideWidth=\n[General]\nPreviewMode=x\n");
  ReadSettingsFile();
  EXPECT_EQ(GridSize, 20);
  EXPECT_EQ(GuideWidth, 800);
  EXPECT_EQ(PreviewMode, 1);
}

// DefaultExt and SlideShowName are rejected, falling back to their defaults, when they hold a
// slash, a backslash or "..". Names without these are taken as written.
TEST_F(Settings, NamesThatWouldLeaveTheirFolderFallBackToDefaults) {
  const struct {
    const char* ext;
    const char* player;
    const char* wantExt;
    const char* wantPlayer;
  } cases[] = {
      {".htm", "player.swf", ".htm", "player.swf"},
      {".php", "bcastr31.swf", ".php", "bcastr31.swf"},
      {"/../../x", "../evil.swf", ".html", "bcastr31.swf"},
      {".ht\\ml", "sub/player.swf", ".html", "bcastr31.swf"},
      {".html", "..", ".html", "bcastr31.swf"},
  };
  // No reset runs between cases, so the third case starts with ".php" still in memory. Its ".html"
  // result shows that a rejected name sets the default rather than keeping the last good value.
  for (const auto& c : cases) {
    writeConfig(QByteArray("[Export]\nDefaultExt=") + c.ext + "\n[General]\nSlideShowName=" +
                c.player + "\n");
    ReadSettingsFile();
    EXPECT_EQ(DefaultExt, c.wantExt) << c.ext;
    EXPECT_EQ(SlideShowName, c.wantPlayer) << c.player;
  }
}

// This test has no fixture. InitPaths overwrites the folder globals from the environment:
// TAVOLIN_APPDIR for the program folder and XDG_CONFIG_HOME for user data.
TEST(StartUp, InitPathsFillsEveryFolder) {
  InitPaths();
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The program folder is the cleaned environment path with one trailing slash added.
  EXPECT_EQ(AppFolder, IncludeTrailingSlash(QDir::cleanPath(qEnvironmentVariable("TAVOLIN_APPDIR"))));
  EXPECT_EQ(ComponentFolder, AppFolder + "Component/");
  EXPECT_EQ(ResourceFolder, AppFolder + "Resource/");
  EXPECT_EQ(TemplatesFolder, AppFolder + "Templates/");
  EXPECT_EQ(CommonDataFolder, AppFolder);
  EXPECT_EQ(UserDataFolder, config + "/Tavolin/");
  // User data and documents must lie inside the test sandbox, so this test never writes to a real
  // home folder.
  EXPECT_TRUE(UserDataFolder.startsWith(test::sandboxRoot()));
  EXPECT_TRUE(MyDocumentsFolder.startsWith(test::sandboxRoot()));
  // The temporary folder is a "Tavolin-" prefixed folder in the system temp path, and the preview
  // folder sits inside it.
  EXPECT_TRUE(TempFolder.startsWith(QDir::tempPath() + "/Tavolin-"));
  EXPECT_EQ(PreviewFolder, TempFolder + "Preview/");
  EXPECT_EQ(ImportFolder, MyDocumentsFolder + "Tavolin/Import/");
  EXPECT_EQ(NavbarFolder, MyDocumentsFolder + "Tavolin/Navbar/");
  EXPECT_EQ(MyTemplatesFolder, MyDocumentsFolder + "Tavolin/MyTemplates/");
  EXPECT_EQ(GridPictureFile, UserDataFolder + "tvlbg.gif");
  // Every folder ends in '/', which lets code join names directly, as AppFolder + "flash" does in
  // the defaults.
  for (const QString* f : {&AppFolder, &ComponentFolder, &ResourceFolder, &TemplatesFolder,
                           &CommonDataFolder, &UserDataFolder, &MyDocumentsFolder, &TempFolder,
                           &PreviewFolder, &ImportFolder, &NavbarFolder, &MyTemplatesFolder})
    EXPECT_TRUE(f->endsWith('/')) << f->toStdString();
  // Only these folders must exist after InitPaths. The program, resource, templates, common data
  // and documents folders are compared as strings only.
  for (const QString* f : {&UserDataFolder, &TempFolder, &PreviewFolder, &ImportFolder,
                           &NavbarFolder, &MyTemplatesFolder, &ComponentFolder})
    EXPECT_TRUE(IsExistingFolder(*f)) << f->toStdString();
}

// ---- message boxes -----------------------------------------------------------

class MessageBoxes : public ::testing::Test {
 protected:
  // The raw pointer is taken before ownership moves into setMessageService. It stays valid only
  // while the recorder is installed. The service returned is kept so TearDown can put it back.
  void SetUp() override {
    auto rec = std::make_unique<RecordingMessageService>();
    boxes_ = rec.get();
    previous_ = setMessageService(std::move(rec));
  }
  // Reinstalls the previous service, which destroys the recorder. boxes_ must not be used after
  // this.
  void TearDown() override { setMessageService(std::move(previous_)); }
  RecordingMessageService* boxes_ = nullptr;
  std::unique_ptr<MessageService> previous_;
};

// Info boxes, with or without a parent, are recorded with MB_OK | MB_ICONINFORMATION. A question
// returns the next queued answer and keeps the flags it was given.
TEST_F(MessageBoxes, InformationAndQuestions) {
  ShowInfoMessage("Saved.");
  ShowInfoMessageFor(nullptr, "Done.");
  // The answer is queued before the question is asked. The recorder has no other way to choose
  // what ShowMessageBox returns.
  boxes_->answers = {IDNO};
  EXPECT_EQ(ShowMessageBox(nullptr, "Save changes?", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(boxes_->boxes.size(), 3);
  EXPECT_EQ(boxes_->texts(), QStringList({"Saved.", "Done.", "Save changes?"}));
  EXPECT_EQ(boxes_->boxes[0].flags, unsigned(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(boxes_->boxes[1].flags, unsigned(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(boxes_->boxes[2].flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
}

// A missing file gives size 0 and exactly one fatal error box naming the path, marked "(binary)".
TEST_F(MessageBoxes, FileSizeOfAMissingFileIsReported) {
  const QString name = test::makeTempDir("nosize") + "gone.bin";
  EXPECT_EQ(FileSizeByName(name), 0);
  EXPECT_EQ(boxes_->texts(), QStringList({"Fatal Error: Cannot open " + name + " (binary)"}));
}
