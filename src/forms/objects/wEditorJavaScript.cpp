/*
 * Offers a library of predefined JavaScript effects read from an XML data file whose entries carry
 * a kind from 0 to 5, lets the user set each kind's parameters, and shows a preview. In insert
 * mode the tree lists the entries and the chosen one is copied into ownWork_; in edit mode the
 * edited object itself is work_, and attr and Kind always read through work_. RefreshPreview
 * gathers a ScriptPreviewInput, BuildScriptPreview fills the template and copies pictures into a
 * private temporary folder, and the page is loaded into a web view confined to that folder.
 */
#include "forms/objects/wEditorJavaScript.h"

#include "forms/objects/DialogFiles.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "forms/common/AttrUpdate.h"
#include "forms/common/ColorButton.h"
#include "forms/common/wLinkBrowser.h"
#include "forms/objects/ObjectDialogRun.h"
#include "model/SiteReferences.h"
#include "model/cwUndoRedo.h"
#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"
#include "publish/ComponentHtmlKinds.h"
#include "publish/PublishUtil.h"

namespace tavolin {

namespace {

// Shown in a picture box when the library's own picture is used; SaveToComponent and
// RefreshPreview compare the box text against it.
const char* const kDefaultImage = "Default Image";
const QString kPictureFilter = QStringLiteral(
    "All (*.gif *.png *.jpg *.jpeg *.bmp);;CompuServe GIF Image (*.gif);;Portable Network Graphics (*.png);;"
    "JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp)");
// The library is a small data file; anything far larger is not one.
constexpr qint64 kMaxLibraryBytes = 16 * 1024 * 1024;

QString S(const char* s) { return QString::fromLatin1(s); }

// A copy of a picture inside the preview folder, under a name of our own so
// that the preview never names anything outside it. "" when it cannot be made.
QString copyPicture(const QString& name, const QString& folder) {
  int w = 0, h = 0;
  const QString file = DialogReadableFile(name);
  // Only a file whose picture size can be read is copied; anything else returns "", and the caller
  // falls back to another picture or skips it.
  if (file.isEmpty() || !GetPictureSize(file, w, h)) return QString();
  QString ext = QFileInfo(file).suffix().toLower();
  static const QStringList known = {S("gif"), S("png"), S("jpg"), S("jpeg"), S("bmp")};
  // An unknown extension becomes .img, so the copy's name is always one generated here.
  if (!known.contains(ext)) ext = S("img");
  QString target;
  try {
    // If GenerateName throws, no name could be made and the copy is abandoned.
    target = GenerateName(folder, S("jsimg"), S(".") + ext);
  } catch (const std::exception&) {
    return QString();
  }
  // Copied from the file judged, as every file a site names.
  const JudgedFile judged = CurrentSiteFileJudge().Judged(file);
  // target is the full path; callers put only its last segment in the page, which resolves it in
  // the preview folder beside the page.
  return judged.IsValid() && CopyJudgedFile(judged, target, nullptr, WriteMode::Bulk) ? target : QString();
}

// The library's own picture decoded into the folder.
QString decodePicture(const QString& base64, const QString& folder) {
  QString target;
  try {
    // The library's picture is always written as a .gif; the result is "" only when no name can be
    // generated.
    target = GenerateName(folder, S("jsp"), S(".gif"));
  } catch (const std::exception&) {
    return QString();
  }
  Base64ToFile(base64, target);
  return target;
}

// Lets the preview load its own folder's files and inline data only.
class PreviewInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  PreviewInterceptor(QString folder, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), folder_(std::move(folder)) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // Every request the preview makes passes through ScriptPreviewAllows, and anything it rejects,
    // such as a web address or a file outside the folder, is blocked.
    if (!ScriptPreviewAllows(info.requestUrl(), folder_)) info.block(true);
  }

 private:
  QString folder_;
};

// Opens the preview page and nothing else: no link is followed, no window opened.
class PreviewPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  // RefreshPreview sets this to the preview file's URL just before each load.
  QUrl allowed;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // Only the top frame may navigate, and only to the preview file itself; a link to a fragment
    // of that file still matches because the fragment is dropped, while every subframe navigation
    // is refused.
    return isMainFrame && url.adjusted(QUrl::RemoveFragment) == allowed;
  }
  // Returning null refuses every new window the script asks for.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

}  // namespace

// ---- the library ------------------------------------------------------------------------------

int JsEntryKind(const XmlElement& entry) {
  // The kind is the trimmed jspaser attribute: " 3 " gives 3, while "", "6", "12" or a letter give
  // -1.
  const QString text = entry.attribute(S("jspaser")).trimmed();
  if (text.size() != 1 || text.at(0) < QLatin1Char('0') || text.at(0) > QLatin1Char('5')) return -1;
  return text.at(0).unicode() - '0';
}

bool LoadJsLibraryBytes(const QByteArray& bytes, JsLibrary* library) {
  // The library is emptied first, so a failed load leaves no stale entries.
  library->doc = XmlDocument();
  library->entries.clear();
  if (bytes.size() > kMaxLibraryBytes || !library->doc.loadXml(bytes)) return false;
  const XmlElement root = library->doc.documentElement();
  // Only root children whose kind is 0..5 become entries; others are skipped, and a valid document
  // with none still returns true with an empty list.
  for (const XmlElement& e : root.childElements())
    if (JsEntryKind(e) >= 0) library->entries << e;
  return true;
}

bool LoadJsLibrary(const QString& path, JsLibrary* library) {
  library->doc = XmlDocument();
  library->entries.clear();
  // Only a regular file no larger than kMaxLibraryBytes is read; LoadJsLibraryBytes repeats the
  // size check on the bytes actually read.
  if (!IsRegularFile(path) || QFileInfo(path).size() > kMaxLibraryBytes) return false;
  QByteArray bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  return LoadJsLibraryBytes(bytes, library);
}

bool ScriptPreviewAllows(const QUrl& url, const QString& folder) {
  const QString scheme = url.scheme().toLower();
  // data, about and blob URLs name no path and are allowed; every scheme other than these and
  // file, such as http, is refused.
  if (scheme == QLatin1String("data") || scheme == QLatin1String("about") || scheme == QLatin1String("blob"))
    return true;
  // A file URL with a host names another machine and is refused; so is every file when the folder
  // is empty, which happens when no temporary folder could be made.
  if (scheme != QLatin1String("file") || !url.host().isEmpty() || folder.isEmpty()) return false;
  return IsPathInside(folder, url.toLocalFile());
}

QString BuildScriptPreview(const ScriptPreviewInput& in, const QString& folder) {
  // Only the placeholders below are filled; the rest of the template is
  // shown as the library wrote it.
  QString script = in.script;
  QString param;
  // Kinds 1, 2 and 4 fill the library's parameter placeholder after the switch; kinds 3 and 5
  // return their finished text directly, and kind 0 or any unknown kind shows the template
  // unchanged.
  switch (in.kind) {
    case 1: {
      // On reset the font placeholders stay as the library wrote them; otherwise only chosen
      // values replace them, case-insensitively, and an unchosen one is left in place.
      if (!in.reset) {
        if (!in.fontName.isEmpty())
          script.replace(S("%fontname%"), S("face=\"") + HtmlEscape(in.fontName) + S("\""), Qt::CaseInsensitive);
        if (!in.fontSize.isEmpty())
          script.replace(S("%fontsize%"), S("size=") + ColourValue(in.fontSize), Qt::CaseInsensitive);
        if (!in.fontColor.isEmpty())
          script.replace(S("%fontcolor%"), S("color=") + ColourValue(in.fontColor), Qt::CaseInsensitive);
      }
      // The library puts the text inside a script string.
      param = JsEscape(in.reset ? in.paramData : in.text);
      break;
    }
    case 2:
    case 4: {
      // Kind 4 has two templates, and script2 is used for Light -> Blur.
      if (in.kind == 4 && in.lightToBlur) script = in.script2;
      // A reset or an empty picture uses the library's base64 picture, and so does a chosen
      // picture that cannot be copied.
      QString file = in.reset || in.picture.isEmpty() ? QString() : copyPicture(in.picture, folder);
      if (file.isEmpty()) file = decodePicture(in.paramData, folder);
      // Only the escaped file name goes into the page, so the picture loads from the preview
      // folder.
      param = HtmlEscape(ExtractLastSegment(file));
      break;
    }
    case 3: {
      QStringList colours;
      // Exactly seven colour values are passed, in slot order 1..7, with missing ones read as
      // empty; paramData is appended after the filled pattern, and paramName is not replaced.
      for (int i = 0; i < 7; ++i) colours << ColourValue(in.colours.value(i));
      return FillColourPattern(script, colours) + in.paramData;
    }
    case 5: {
      // With no pictures, the preview is empty.
      if (in.files.isEmpty()) return QString();
      // 0 is up, 1 down, 2 left and 3 right, each with its own template; an out-of-range direction
      // shows left.
      const int d = in.direction >= 0 && in.direction <= 3 ? in.direction : 2;
      const QString templ = d == 0 ? in.script : d == 1 ? in.script2 : d == 2 ? in.script3 : in.script4;
      // 50 x 50 is used unless GetPictureSize reads the first picture's size.
      int w = 50, h = 50;
      GetPictureSize(DialogReadableFile(in.files.first()), w, h);
      QString content;
      for (int i = 0; i < in.files.size(); ++i) {
        const QString copy = copyPicture(in.files.at(i), folder);
        if (copy.isEmpty()) continue;  // not a readable picture: nothing to show
        // Vertical scrolls stack the pictures with a break after each; horizontal ones place them
        // side by side with a horizontal gap.
        content += S("<img src=\"") + HtmlEscape(ExtractLastSegment(copy)) + S("\" border=0 alt=\"") +
                   HtmlEscape(in.titles.value(i)) + (d <= 1 ? S("\" vspace=\"5\"><br>\r\n") : S("\" hspace=\"5\">"));
      }
      // A vertical box is one picture wide plus 10 (at most 150) and two pictures high (at most
      // 200); a horizontal box is two wide (at most 250) and one high plus 10 (at most 105). A
      // first picture of 100 x 80 gives 110 x 160 up or down and 200 x 90 left or right.
      const int bw = d <= 1 ? std::min(w + 10, 150) : std::min(2 * w, 250);
      const int bh = d <= 1 ? std::min(2 * h, 200) : std::min(h + 10, 105);
      script = S("<div id=\"demo\" style=\"overflow:hidden;width:") + QString::number(bw) + S(";height:") +
               QString::number(bh) + S("\">") + templ + S("</div>");
      // The #id# marker must become "demo", the id of the div written above.
      script.replace(S("#id#"), S("demo"));
      script.replace(S("#content#"), content);
      script.replace(S("#tdheight#"), S("100%"));
      return script;
    }
    default:
      return script;
  }
  // paramName is replaced literally and case-sensitively wherever it occurs.
  if (!in.paramName.isEmpty()) script.replace(in.paramName, param);
  return script;
}

// ---- the dialog -------------------------------------------------------------------------------

TfrmEditorJavaScript::TfrmEditorJavaScript(QWidget* parent, bool livePreview) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Predefined Javascript "));
  // The preview folder is a fresh temporary directory under TempFolder, or under the system temp
  // folder when TempFolder is unset; QTemporaryDir removes it when the dialog is destroyed.
  QString base = TempFolder.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : IncludeTrailingSlash(TempFolder);
  folder_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("jspreview-XXXXXX"));
  // One text per scroll-bar colour slot 1..7, where empty means the library's default.
  colours_ = QStringList(7, QString());

  Label1 = new QLabel(QStringLiteral("Choose a script:"), this);
  tvJsTree = new QTreeWidget(this);
  tvJsTree->setHeaderHidden(true);
  tvJsTree->setFixedWidth(190);

  // Pages are added in the order of the script kinds, so RefreshPreview can show page number kind
  // directly.
  JsNoteBook = new QStackedWidget(this);
  // 0 None
  auto* none = new QLabel(QStringLiteral("This javascript effect does not need any configuration. Just click the\n"
                                         "OK button to finish."),
                          this);
  none->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  JsNoteBook->addWidget(none);
  // 1 Text
  auto* textPage = new QWidget(this);
  EditText = new QLineEdit(textPage);
  cbFont = new QComboBox(textPage);
  cbFont->addItems({S("Default"), S("Arial"), S("Courier"), S("Tahoma"), S("Times"), S("Verdana")});
  cbFontSize = new QComboBox(textPage);
  cbFontSize->addItem(S("Default"));
  // Index 0 is Default, so index i >= 1 is HTML font size i.
  for (int i = 1; i <= 7; ++i) cbFontSize->addItem(QString::number(i));
  cbFontColor = new TColorButton(S("Default"), S("More Colors .."), textPage);
  auto* tl = new QFormLayout(textPage);
  tl->addRow(QStringLiteral("Text:"), EditText);
  tl->addRow(QStringLiteral("Font:"), cbFont);
  tl->addRow(QStringLiteral("Size:"), cbFontSize);
  tl->addRow(QStringLiteral("Color:"), cbFontColor);
  JsNoteBook->addWidget(textPage);
  // 2 Image
  auto* imagePage = new QWidget(this);
  EditImage = new QLineEdit(S(kDefaultImage), imagePage);
  EditImage->setReadOnly(true);
  btnBrowserImage = new QPushButton(QStringLiteral("Browse..."), imagePage);
  auto* il = new QHBoxLayout(imagePage);
  il->addWidget(new QLabel(QStringLiteral("Image:"), imagePage));
  il->addWidget(EditImage, 1);
  il->addWidget(btnBrowserImage);
  JsNoteBook->addWidget(imagePage);
  // 3 Scroll Bar
  auto* barPage = new QWidget(this);
  auto* bl = new QGridLayout(barPage);
  static const char* const labels[] = {"Face Color: ",    "Hightlight Color: ", "Shadow Color: ",
                                       "3DLight Color: ", "Arrow Color: ",      "Tracker Color: ",
                                       "DarkShadow\nColor: "};
  for (int slot = 1; slot <= 7; ++slot) {
    auto* b = new TColorButton(QString(), S("More Colors .."), barPage);
    // colourButtons is filled in slot order, so slot n is at index n - 1, which SetColourText
    // relies on.
    b->setProperty("tag", slot);
    colourButtons << b;
    // Two colours go on each row: slot 3 goes on row 1 with its label in column 0 and button in
    // column 1, and slot 7 sits alone on row 3.
    bl->addWidget(new QLabel(QString::fromLatin1(labels[slot - 1]), barPage), (slot - 1) / 2, ((slot - 1) % 2) * 2);
    bl->addWidget(b, (slot - 1) / 2, ((slot - 1) % 2) * 2 + 1);
    connect(b, &TColorButton::colorChosen, this, [this, slot](TColor c) {
      // clNone is stored as "", meaning the entry's own colour.
      SetColourText(slot, c == clNone ? QString() : ColorToHtml(c));
      if (!updating_) RefreshPreview(false);
    });
  }
  JsNoteBook->addWidget(barPage);
  // 4 LinkImage
  auto* linkPage = new QWidget(this);
  EditImage2 = new QLineEdit(S(kDefaultImage), linkPage);
  EditImage2->setReadOnly(true);
  btnBrowser2 = new QPushButton(QStringLiteral("Browse..."), linkPage);
  btnLink = new QPushButton(QStringLiteral("Hyperlink"), linkPage);
  rbLight = new QRadioButton(QStringLiteral("Light -> Blur"), linkPage);
  rbBlur = new QRadioButton(QStringLiteral("Blur -> Light"), linkPage);
  rbBlur->setChecked(true);
  auto* ll = new QGridLayout(linkPage);
  ll->addWidget(new QLabel(QStringLiteral("Image:"), linkPage), 0, 0);
  ll->addWidget(EditImage2, 0, 1);
  ll->addWidget(btnBrowser2, 0, 2);
  ll->addWidget(btnLink, 1, 0);
  ll->addWidget(rbBlur, 1, 1);
  ll->addWidget(rbLight, 2, 1);
  JsNoteBook->addWidget(linkPage);
  // 5 ScrollImage
  auto* scrollPage = new QWidget(this);
  lstFiles = new QListWidget(scrollPage);
  btnItemLink = new QPushButton(QStringLiteral("&Hyperlink"), scrollPage);
  btnAddItem = new QPushButton(QStringLiteral("&Add"), scrollPage);
  btnRemoveItem = new QPushButton(QStringLiteral("&Remove"), scrollPage);
  rb1 = new QRadioButton(QStringLiteral("Up"), scrollPage);
  rb2 = new QRadioButton(QStringLiteral("Down"), scrollPage);
  rb3 = new QRadioButton(QStringLiteral("Left"), scrollPage);
  rb4 = new QRadioButton(QStringLiteral("Right"), scrollPage);
  rb3->setChecked(true);
  auto* sl = new QGridLayout(scrollPage);
  sl->addWidget(lstFiles, 0, 0, 4, 1);
  sl->addWidget(btnAddItem, 0, 1);
  sl->addWidget(btnRemoveItem, 1, 1);
  sl->addWidget(btnItemLink, 2, 1);
  auto* dirs = new QHBoxLayout;
  for (QRadioButton* r : {rb1, rb2, rb3, rb4}) dirs->addWidget(r);
  sl->addLayout(dirs, 4, 0, 1, 2);
  JsNoteBook->addWidget(scrollPage);

  // livePreview is off when a test drives the dialog; the preview file is still built and written,
  // but no view shows it.
  if (livePreview) {
    auto* profile = new QWebEngineProfile(this);  // in memory: nothing kept on disk
    // The interceptor takes the folder now; with no folder, every file request is blocked.
    profile->setUrlRequestInterceptor(new PreviewInterceptor(PreviewFolder(), profile));
    PreviewWb = new QWebEngineView(this);
    auto* page = new PreviewPage(profile, PreviewWb);  // goes with the view, before the profile
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // File URLs stay allowed for the copied pictures, and PreviewInterceptor narrows them to the
    // preview folder.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    PreviewWb->setPage(page);
    PreviewWb->setContextMenuPolicy(Qt::NoContextMenu);
    PreviewWb->setMinimumSize(300, 200);
  }

  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

  auto* right = new QVBoxLayout;
  auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
  auto* sl2 = new QVBoxLayout(settings);
  sl2->addWidget(JsNoteBook);
  right->addWidget(settings);
  auto* previewBox = new QGroupBox(QStringLiteral("Preview"), this);
  auto* pl = new QVBoxLayout(previewBox);
  if (PreviewWb) pl->addWidget(PreviewWb);
  right->addWidget(previewBox, 1);
  auto* left = new QVBoxLayout;
  left->addWidget(Label1);
  left->addWidget(tvJsTree, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);

  connect(tvJsTree, &QTreeWidget::currentItemChanged, this, [this] { tvJsTreeChange(); });
  // updating_ is true while code loads or refreshes, so widget changes made by that code do not
  // start another refresh.
  const auto refresh = [this] {
    if (!updating_) RefreshPreview(false);
  };
  connect(EditText, &QLineEdit::textChanged, this, refresh);
  connect(cbFont, &QComboBox::currentIndexChanged, this, refresh);
  connect(cbFontSize, &QComboBox::currentIndexChanged, this, refresh);
  connect(cbFontColor, &TColorButton::colorChosen, this, [this, refresh](TColor c) {
    // The chosen colour is set on the button first, because RefreshPreview reads it back from the
    // button.
    cbFontColor->SetColor(c);
    refresh();
  });
  connect(btnBrowserImage, &QPushButton::clicked, this, [this] { btnBrowserImageClick(); });
  connect(btnBrowser2, &QPushButton::clicked, this, [this] { btnBrowser2Click(); });
  for (QRadioButton* r : {rbLight, rbBlur})
    connect(r, &QRadioButton::clicked, this, [this] {
      // Changing the highlight mode resets the preview only while the library picture is shown, so
      // a chosen picture is kept.
      if (!updating_) RefreshPreview(EditImage2->text() == QLatin1String(kDefaultImage));
    });
  for (QRadioButton* r : {rb1, rb2, rb3, rb4}) connect(r, &QRadioButton::clicked, this, refresh);
  connect(btnLink, &QPushButton::clicked, this, [this] { btnLinkClick(); });
  connect(btnItemLink, &QPushButton::clicked, this, [this] { btnItemLinkClick(); });
  connect(lstFiles, &QListWidget::itemDoubleClicked, this, [this] { btnItemLinkClick(); });
  connect(btnAddItem, &QPushButton::clicked, this, [this] { btnAddItemClick(); });
  connect(btnRemoveItem, &QPushButton::clicked, this, [this] { btnRemoveItemClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // In insert mode the chosen library entry is set on this component, and work_ points at it.
  ownWork_ = std::make_unique<TXMLWebComponent>();
  JsNoteBook->setCurrentIndex(0);
}

TfrmEditorJavaScript::~TfrmEditorJavaScript() {
  // The page goes before the folder it shows.
  delete PreviewWb;
  PreviewWb = nullptr;
}

QString TfrmEditorJavaScript::PreviewFolder() const {
  // Empty when the temporary folder could not be made; RefreshPreview then writes no preview.
  return folder_ && folder_->isValid() ? folder_->path() + QLatin1Char('/') : QString();
}

QString TfrmEditorJavaScript::PreviewFile() const { return PreviewFolder() + QStringLiteral("jspreview.htm"); }

QString TfrmEditorJavaScript::attr(const char* name) const {
  // Every setting is read through work_, which is the library entry in insert mode or the edited
  // object in edit mode; the result is "" while nothing is chosen.
  return work_ && work_->HasNode() ? work_->GetAttr(QString::fromLatin1(name)) : QString();
}

int TfrmEditorJavaScript::Kind() const {
  if (!work_ || !work_->HasNode()) return -1;
  // -1 when no entry is chosen or the jspaser value is unknown.
  return JsEntryKind(work_->GetNode());
}

void TfrmEditorJavaScript::SetColourText(int slot, const QString& text) {
  // Slots are 1-based, like the color1..color7 attributes; other slots are ignored.
  if (slot < 1 || slot > 7) return;
  colours_[slot - 1] = text;
  // An empty text shows clNone, the button's default state.
  colourButtons.at(slot - 1)->SetColor(text.isEmpty() ? clNone : HtmlToColor(text));
}

// ---- library and tree -------------------------------------------------------------------------

void TfrmEditorJavaScript::LoadLibrary() {
  LoadLibraryFrom(ComponentFolder + QStringLiteral("JavaScripts/js.dat"));
}

void TfrmEditorJavaScript::LoadLibraryFrom(const QString& path) {
  // Set before loading, so even with an empty tree OK still demands a chosen entry.
  insertMode_ = true;
  // A missing or broken library leaves the tree empty: only Cancel is left.
  if (!LoadJsLibrary(path, &library_)) return;
  // The blocker keeps currentItemChanged from firing while the tree is rebuilt; it lasts to the
  // end of the method, which is why tvJsTreeChange is called explicitly below.
  const QSignalBlocker block(tvJsTree);
  tvJsTree->clear();
  auto* root = new QTreeWidgetItem(tvJsTree, {QStringLiteral("Java Script")});
  for (int i = 0; i < library_.entries.size(); ++i) {
    auto* node = new QTreeWidgetItem(root, {library_.entries.at(i).attribute(S("jsname"))});
    // Each node keeps its entry's index in library_.entries; the root has none.
    node->setData(0, Qt::UserRole, i);
  }
  tvJsTree->expandAll();
  if (!library_.entries.isEmpty()) {
    tvJsTree->setCurrentItem(root->child(0));
    tvJsTreeChange();
  }
}

void TfrmEditorJavaScript::SelectEntry(int i) {
  QTreeWidgetItem* root = tvJsTree->topLevelItem(0);
  // Out-of-range indexes are ignored; a selection change reaches tvJsTreeChange through the tree's
  // signal.
  if (root && i >= 0 && i < root->childCount()) tvJsTree->setCurrentItem(root->child(i));
}

void TfrmEditorJavaScript::tvJsTreeChange() {
  QTreeWidgetItem* node = tvJsTree->currentItem();
  if (!node || !node->parent()) return;  // the root: nothing to show
  const int i = node->data(0, Qt::UserRole).toInt();
  if (i < 0 || i >= library_.entries.size()) return;
  // The entry is set on ownWork_ and the preview is reset to its defaults, dropping settings made
  // for the previous script.
  ownWork_->SetNode(library_.entries.at(i));
  work_ = ownWork_.get();
  RefreshPreview(true);
}

// ---- load and save ----------------------------------------------------------------------------

void TfrmEditorJavaScript::LoadFromComponent(TXMLWebComponent* component) {
  if (!component) return;
  insertMode_ = false;
  work_ = component;
  // Edit mode shows only the object's own script: the tree is hidden and the dialog narrowed by
  // the tree's width plus 12, never below 200 pixels.
  tvJsTree->hide();
  resize(std::max(200, width() - tvJsTree->width() - 12), height());
  Label1->setText(QStringLiteral("Predefined Javascript: ") + attr("jsname"));
  // A picture script shows its stored picture; without one, the script's own.
  const auto showPicture = [this](QLineEdit* box) {
    const QString source = attr("jsimagesrc");
    if (!source.isEmpty()) box->setText(source);
    RefreshPreview(source.isEmpty());
  };
  // Each kind fills its settings page from the stored attributes and then builds a preview.
  switch (Kind()) {
    case 1: {
      updating_ = true;
      EditText->setText(attr("paramdata"));
      const int font = cbFont->findText(attr("jsfontname"));
      // A missing or unknown font or size selects Default at index 0.
      cbFont->setCurrentIndex(attr("jsfontname").isEmpty() || font < 0 ? 0 : font);
      const int size = cbFontSize->findText(attr("jsfontsize"));
      cbFontSize->setCurrentIndex(attr("jsfontsize").isEmpty() || size < 0 ? 0 : size);
      cbFontColor->SetColor(attr("jsfontcolor").isEmpty() ? clNone : HtmlToColor(attr("jsfontcolor")));
      updating_ = false;
      RefreshPreview(false);
      break;
    }
    case 2:
      showPicture(EditImage);
      break;
    case 3:
      for (int slot = 1; slot <= 7; ++slot) SetColourText(slot, attr(("color" + std::to_string(slot)).c_str()));
      RefreshPreview(false);
      break;
    case 4:
      updating_ = true;
      linkUrl_ = attr("linkurl");
      linkTarget_ = attr("linktype");
      linkTitle_ = attr("linktitle");
      (attr("highlightmode").toInt() != 0 ? rbLight : rbBlur)->setChecked(true);
      updating_ = false;
      showPicture(EditImage2);
      break;
    case 5: {
      updating_ = true;
      files_ = SplitCommaText(attr("files"));
      links_ = SplitCommaText(attr("links"));
      titles_ = SplitCommaText(attr("titles"));
      targets_ = SplitCommaText(attr("targets"));
      // targets must pair with links, or it becomes "_blank" once per link. With 3 files, 2 links,
      // no titles and 5 targets, targets first become 2 x "_blank"; then links and titles are
      // padded with "" and targets with "_blank" to 3 each.
      if (targets_.size() != links_.size()) targets_ = QStringList(links_.size(), QStringLiteral("_blank"));
      // The four lists stay parallel whatever the file held.
      for (QStringList* l : {&links_, &titles_, &targets_}) {
        while (l->size() < files_.size()) l->append(l == &targets_ ? QStringLiteral("_blank") : QString());
        while (l->size() > files_.size()) l->removeLast();
      }
      // An out-of-range direction checks Left.
      SetDirection(attr("direction").toInt());
      fillFileList();
      updating_ = false;
      RefreshPreview(false);
      break;
    }
    default:
      // For kind 0 or an unknown kind, the preview shows the library's defaults.
      RefreshPreview(true);
      break;
  }
}

bool TfrmEditorJavaScript::SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) {
  if (!component || !work_) return false;
  TAttrUpdater u(component, list, write);
  // The library entry's own attributes, copied as they are.
  const auto copy = [&](const QString& name) { u.UpdateAttr(name, work_->GetAttr(name)); };
  // These six come from work_, which in edit mode is the object itself, so there they are
  // rewritten with their own values.
  for (const char* name : {"jsname", "jspaser", "usediv", "script", "previewdata", "paramname"})
    copy(QString::fromLatin1(name));
  // Shared by kinds 2 and 4. publish is set to 1 when there is no list, or when the list holds a
  // jsimagesrc entry.
  const auto picture = [&](QLineEdit* box) {
    const QString text = box->text();
    // The default picture clears jsimagesrc and restores the library's base64 picture from work_.
    if (text == QLatin1String(kDefaultImage)) {
      u.UpdateAttr(QStringLiteral("jsimagesrc"), QString());
      u.UpdateAttr(QStringLiteral("paramdata"), work_->GetAttr(QStringLiteral("paramdata")));
    } else if (const QString local = DialogReadableFile(text); !local.isEmpty()) {
      u.UpdateAttr(QStringLiteral("jsimagesrc"), text);
      // A readable file is stored both by path and by its contents in base64.
      u.UpdateAttr(QStringLiteral("paramdata"), FileToBase64(local));
    }
    // A picture gone since it was chosen: the object keeps the one it has.
    if (!list || AttributeListHas(list, QStringLiteral("jsimagesrc")))
      u.UpdateAttr(QStringLiteral("publish"), QStringLiteral("1"));
  };
  switch (Kind()) {
    case 1:
      u.UpdateAttr(QStringLiteral("paramdata"), EditText->text());
      // Default (index 0) is saved as "", which LoadFromComponent reads back as Default.
      u.UpdateAttr(QStringLiteral("jsfontname"), cbFont->currentIndex() <= 0 ? QString() : cbFont->currentText());
      u.UpdateAttr(QStringLiteral("jsfontsize"),
                   cbFontSize->currentIndex() <= 0 ? QString() : cbFontSize->currentText());
      u.UpdateColor(QStringLiteral("jsfontcolor"), cbFontColor->Color());
      break;
    case 2:
      picture(EditImage);
      break;
    case 3:
      // The entry's own text: never what was typed for another script.
      copy(QStringLiteral("paramdata"));
      for (int slot = 1; slot <= 7; ++slot)
        u.UpdateAttr(QStringLiteral("color") + QString::number(slot), colours_.at(slot - 1));
      break;
    case 4:
      copy(QStringLiteral("script2"));
      picture(EditImage2);
      u.UpdateAttr(QStringLiteral("linkurl"), linkUrl_);
      u.UpdateAttr(QStringLiteral("linktype"), linkTarget_);
      u.UpdateAttr(QStringLiteral("linktitle"), linkTitle_);
      // 1 means Light -> Blur; LoadFromComponent reads any nonzero value as that.
      u.UpdateAttr(QStringLiteral("highlightmode"), rbLight->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
      break;
    case 5:
      for (const char* name : {"script2", "script3", "script4"}) copy(QString::fromLatin1(name));
      // The lists are saved comma-joined and at equal lengths, as LoadFromComponent and the add
      // and remove handlers keep them.
      u.UpdateInt(QStringLiteral("direction"), GetDirection());
      u.UpdateAttr(QStringLiteral("files"), JoinCommaText(files_));
      u.UpdateAttr(QStringLiteral("links"), JoinCommaText(links_));
      u.UpdateAttr(QStringLiteral("titles"), JoinCommaText(titles_));
      u.UpdateAttr(QStringLiteral("targets"), JoinCommaText(targets_));
      // publish is set to 1 when there is no list, or when the list holds a files entry.
      if (!list || AttributeListHas(list, QStringLiteral("files")))
        u.UpdateAttr(QStringLiteral("publish"), QStringLiteral("1"));
      break;
    default:
      break;
  }
  return false;
}

// ---- preview ----------------------------------------------------------------------------------

void TfrmEditorJavaScript::RefreshPreview(bool reset) {
  // Nothing can be previewed until an entry is chosen.
  if (!work_ || !work_->HasNode()) return;
  // updating_ keeps the widget changes made below, and the signals they raise, from starting
  // another refresh.
  updating_ = true;
  ScriptPreviewInput in;
  in.kind = Kind();
  in.script = attr("script");
  in.script2 = attr("script2");
  in.script3 = attr("script3");
  in.script4 = attr("script4");
  in.paramName = attr("paramname");
  in.paramData = attr("paramdata");
  in.reset = reset;
  // Kind -1 shows page 0.
  JsNoteBook->setCurrentIndex(std::max(0, in.kind));
  switch (in.kind) {
    case 1:
      // Reset puts the entry's text back and sets every font setting to Default.
      if (reset) {
        EditText->setText(in.paramData);
        cbFont->setCurrentIndex(0);
        cbFontSize->setCurrentIndex(0);
        cbFontColor->SetColor(clNone);
      }
      in.text = EditText->text();
      in.fontName = cbFont->currentIndex() > 0 ? cbFont->currentText() : QString();
      in.fontSize = cbFontSize->currentIndex() > 0 ? cbFontSize->currentText() : QString();
      in.fontColor = cbFontColor->Color() == clNone ? QString() : ColorToHtml(cbFontColor->Color());
      break;
    case 2:
    case 4: {
      QLineEdit* box = in.kind == 2 ? EditImage : EditImage2;
      // Reset shows the default picture, so BuildScriptPreview uses the library's picture.
      if (reset) box->setText(QString::fromLatin1(kDefaultImage));
      in.picture = box->text() == QLatin1String(kDefaultImage) ? QString() : box->text();
      // Read for both kinds; only kind 4 uses it.
      in.lightToBlur = rbLight->isChecked();
      break;
    }
    case 3:
      if (reset)
        for (int slot = 1; slot <= 7; ++slot) SetColourText(slot, attr(("color" + std::to_string(slot)).c_str()));
      in.colours = colours_;
      break;
    case 5:
      in.files = files_;
      in.titles = titles_;
      in.direction = GetDirection();
      break;
    default:
      break;
  }
  // previewScript_ keeps the built text even when no view can show it.
  previewScript_ = BuildScriptPreview(in, PreviewFolder());
  const QString page = QStringLiteral("<html><body><div>") + previewScript_ + QStringLiteral("</div></body></html>");
  // Only when the page was written does allowed take its URL and the view load it; without a
  // folder, nothing is written or loaded.
  if (!PreviewFolder().isEmpty() && WriteFileAtomic(PreviewFile(), page.toUtf8(), nullptr, WriteMode::Bulk) &&
      PreviewWb) {
    const QUrl url = QUrl::fromLocalFile(PreviewFile());
    static_cast<PreviewPage*>(PreviewWb->page())->allowed = url;
    PreviewWb->load(url);
  }
  updating_ = false;
}

int TfrmEditorJavaScript::GetDirection() const {
  if (rb1->isChecked()) return 0;
  if (rb2->isChecked()) return 1;
  if (rb4->isChecked()) return 3;
  // No button checked reads as 2, Left, the same default that SetDirection and BuildScriptPreview
  // use.
  return 2;
}

void TfrmEditorJavaScript::SetDirection(int direction) {
  QRadioButton* const buttons[] = {rb1, rb2, rb3, rb4};
  buttons[direction >= 0 && direction <= 3 ? direction : 2]->setChecked(true);
}

// ---- handlers ---------------------------------------------------------------------------------

void TfrmEditorJavaScript::btnOkClick() {
  // OK is refused, leaving the dialog open, when no entry is chosen, when the tree root is
  // selected in insert mode, or when a scrolling-pictures script has no pictures.
  if (!work_ || !work_->HasNode()) return;  // no script chosen
  if (insertMode_) {
    QTreeWidgetItem* node = tvJsTree->currentItem();
    if (!node || !node->parent()) return;
  }
  if (Kind() == 5 && files_.isEmpty()) return;
  accept();
}

void TfrmEditorJavaScript::pictureChanged(QLineEdit* box) {
  // ChooseFile, when set, replaces the file dialog and receives ImagePath as the start folder; ""
  // leaves the box unchanged.
  const QString file = ChooseFile ? ChooseFile(ImagePath)
                                  : QFileDialog::getOpenFileName(this, QString(), ImagePath, kPictureFilter);
  if (file.isEmpty()) return;
  box->setText(file);
  RefreshPreview(false);
}

void TfrmEditorJavaScript::btnBrowserImageClick() { pictureChanged(EditImage); }
void TfrmEditorJavaScript::btnBrowser2Click() { pictureChanged(EditImage2); }

namespace {
bool runLinkDialog(QWidget* parent, QString& url, QString& target, QString& title) {
  TfrmBrowseLink dialog(parent);
  // The link's style settings are hidden, and the three values change only when the dialog is
  // accepted.
  dialog.SetStyleVisible(false);
  dialog.SetLinkUrl(url);
  dialog.SetLinkTarget(target);
  dialog.SetLinkTitle(title);
  if (dialog.exec() != QDialog::Accepted) return false;
  url = dialog.GetLinkUrl();
  target = dialog.GetLinkTarget();
  title = dialog.GetLinkTitle();
  return true;
}
}  // namespace

void TfrmEditorJavaScript::btnLinkClick() {
  QString url = linkUrl_, target = linkTarget_, title = linkTitle_;
  // EditLink replaces the link dialog when set; the link is not part of the preview, so no refresh
  // follows.
  const bool ok = EditLink ? EditLink(url, target, title) : runLinkDialog(this, url, target, title);
  if (!ok) return;
  linkUrl_ = url;
  linkTarget_ = target;
  linkTitle_ = title;
}

void TfrmEditorJavaScript::btnItemLinkClick() {
  const int i = lstFiles->currentRow();
  if (i < 0 || i >= files_.size()) return;
  // Row i of the file list indexes the same row in all four parallel lists.
  QString url = links_[i], target = targets_[i], title = titles_[i];
  const bool ok = EditLink ? EditLink(url, target, title) : runLinkDialog(this, url, target, title);
  if (!ok) return;
  links_[i] = url;
  targets_[i] = target;
  titles_[i] = title;
  // Titles appear as the pictures' alt text, so the preview is rebuilt.
  RefreshPreview(false);
}

void TfrmEditorJavaScript::fillFileList() {
  // Signals are blocked, so clearing the list does not report a row change.
  const QSignalBlocker block(lstFiles);
  const int row = lstFiles->currentRow();
  lstFiles->clear();
  lstFiles->addItems(files_);
  // The previous row is kept when it still exists: row 4 with three files selects row 2, and no
  // previous row (-1) selects row 0.
  if (!files_.isEmpty()) lstFiles->setCurrentRow(std::clamp(row, 0, int(files_.size()) - 1));
}

void TfrmEditorJavaScript::btnAddItemClick() {
  const QStringList chosen =
      ChooseFiles ? ChooseFiles(ImagePath) : QFileDialog::getOpenFileNames(this, QString(), ImagePath, kPictureFilter);
  if (!chosen.isEmpty()) {
    // The next Browse or Add starts in the folder of the first chosen picture.
    ImagePath = IncludeTrailingSlash(QFileInfo(chosen.first()).absolutePath());
    for (const QString& file : chosen) {
      files_ << file;
      links_ << QString();
      titles_ << QString();
      // New rows get an empty link, title and target.
      targets_ << QString();
    }
    fillFileList();
  }
  // The refresh runs even when nothing was chosen.
  RefreshPreview(false);
}

void TfrmEditorJavaScript::btnRemoveItemClick() {
  const int i = lstFiles->currentRow();
  if (i < 0 || i >= files_.size()) return;
  // The same row is removed from all four lists, which keeps them parallel.
  for (QStringList* l : {&files_, &links_, &titles_, &targets_}) l->removeAt(i);
  fillFileList();
  // The selection stays on the same row, or moves to the new last row when the last one was
  // removed.
  if (!files_.isEmpty()) lstFiles->setCurrentRow(std::min(i, int(files_.size()) - 1));
  RefreshPreview(false);
}

// ---- runners ----------------------------------------------------------------------------------

bool RunJavaScriptInsertDialog(QWidget* parent, TXMLWebComponent* component,
                               const std::function<bool(TfrmEditorJavaScript&)>& exec) {
  if (!component) return false;
  // A live web preview is built only for a real modal run; with exec given, tests run without a
  // view.
  TfrmEditorJavaScript dialog(parent, !exec);
  // When the library loads, this fills the tree and selects its first entry.
  dialog.LoadLibrary();
  return RunObjectInsert(dialog, component, ThroughOkStep(exec, &TfrmEditorJavaScript::btnOkClick));
}

bool RunJavaScriptEditDialog(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component,
                             WItemComponent* item, const std::function<bool(TfrmEditorJavaScript&)>& exec) {
  if (!page || !component || !item) return false;
  TfrmEditorJavaScript dialog(parent, !exec);
  // In edit mode the object itself becomes work_, so its stored settings fill the page.
  dialog.LoadFromComponent(component);
  if (!RunModal(dialog, ThroughOkStep(exec, &TfrmEditorJavaScript::btnOkClick))) return false;
  // Written and recorded at once: the window keeps the step even when empty.
  if (dialog.SaveToComponent(component, &item->Items, true)) item->FilesChanged = true;
  // Returns true on OK whether or not anything changed.
  return true;
}

}  // namespace tavolin
