/*
 * Runs the modal editor for a page's text or table box: one shared window around a rich text edit
 * control, three movable toolbars, context menus and commands kept as named actions.
 * RunTextBoxEditor sets the page colours, calls LoadFromComponent (the stored document, else the
 * box's HTML), shows the window and on OK calls SaveToComponent. The engine's callbacks tell the
 * window when the caret moves, and the buttons then show the caret's text and paragraph styles.
 * While they do, updatingTools_ is set, so the controls' own signals change no text. A formatting
 * command first stores its value in a conversion field and then asks the editor for a conversion
 * code; the engine calls back for each style, and textTools() or paraTools() reads those fields.
 * The toolbar layout is kept per mode (Text or Table) in the settings file and is written on every
 * close.
 */
#include "forms/textbox/wEditorText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "forms/common/ColorButton.h"
#include "forms/textbox/wEditorListStyle.h"
#include "forms/textbox/wInsertSymbol.h"
#include "forms/textbox/wLineSpace.h"
#include "forms/common/wLinkBrowser.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "platform/FileUtil.h"
#include "platform/metafile/Metafile.h"
#include "platform/PictureFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/editing/RVERVData.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"
#include "richtext/controls/RichText.h"
#include "richtext/controls/RichTextEdit.h"
#include "richtext/controls/RVCtrlStream.h"
#include "richtext/textbox/RVTextBoxStore.h"

namespace tavolin {

namespace {

// The one editor window. QPointer becomes null when the window is deleted, so Instance() builds a
// new one after DestroyInstance.
QPointer<TfrmEditorText> g_instance;

// The alignment buttons: the paragraph alignment each shows and the one it asks for.
struct AlignTool {
  TRVAlignment shown;
  TAlignChoice asked;
  const char* action;
};
// Order matters: paraTools() takes the first checked entry and falls back to the last one,
// acJustify, while rvEditorCurParaStyleChanged checks whichever entry shows the paragraph's
// alignment.
const AlignTool kAlignTools[] = {{rvaLeft, acLeft, "actLeftAlign"},
                                 {rvaRight, acRight, "actRightAlign"},
                                 {rvaCenter, acCenter, "actMiddleAlign"},
                                 {rvaJustify, acJustify, "actJustify"}};

// Set while the tool buttons show the caret's styles, so that their own
// signals leave the text alone.
struct ToolsFollowCaret {
  bool& flag;
  // The flag is set on construction and cleared on destruction, so every return path of the
  // guarded function clears it, including the early returns for a style number that is out of
  // range.
  explicit ToolsFollowCaret(bool& f) : flag(f) { flag = true; }
  ~ToolsFollowCaret() { flag = false; }
};

// Undo group kinds the window opens itself.
constexpr int kUndoTag = 8;

// While it lives, what the window changes in the editor is one undo step.
struct OneUndoStep {
  TCustomRichTextEdit* editor;
  // Opens a group tagged kUndoTag and turns group mode on, so the editor operations that follow,
  // up to the destructor, join that group instead of each becoming its own undo step.
  explicit OneUndoStep(TCustomRichTextEdit* e) : editor(e) {
    editor->BeginUndoGroup(kUndoTag);
    editor->SetUndoGroupMode(true);
  }
  ~OneUndoStep() { editor->SetUndoGroupMode(false); }
};

// The largest size the size box takes.
constexpr int kMaxFontSize = 1638;

// Index 4 is "10", the entry the size box selects when it is built; the largest listed size, 72,
// is far below kMaxFontSize, so larger sizes can only be typed.
const char* const kSizes[] = {"6",  "7",  "8",  "9",  "10", "11", "12", "14", "16",
                              "18", "20", "22", "24", "26", "28", "36", "48", "72"};

// Without an icon theme the formatting buttons still show what they do.
QIcon drawnToolIcon(int image) {
  // Each icon is drawn on a 24x24 transparent pixmap with a two-pixel dark pen, and the toolbars
  // scale it down to 16x16.
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x3C, 0x3C, 0x3C);
  p.setPen(QPen(ink, 2));
  // One letter centred in the whole pixmap, in a 17-pixel serif face, with bold, italic or
  // underline turned on as asked.
  auto letter = [&](const QString& text, bool bold, bool italic, bool underline) {
    QFont f(QStringLiteral("Serif"));
    f.setPixelSize(17);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, text);
  };
  // Four text lines; Shape gives each line's left and right ends.
  auto lines = [&](auto shape) {
    for (int i = 0; i < 4; ++i) {
      const auto [x0, x1] = shape(i);
      p.drawLine(x0, 5 + i * 5, x1, 5 + i * 5);
    }
  };
  switch (image) {
    case 12: letter(QStringLiteral("B"), true, false, false); break;
    case 13: letter(QStringLiteral("I"), false, true, false); break;
    case 14: letter(QStringLiteral("U"), false, false, true); break;
    case 18: lines([](int i) { return std::pair{3, i % 2 ? 15 : 21}; }); break;
    // Right align: the odd lines start at 9, so the short lines meet the long ones at the right
    // edge, x = 21.
    case 19: lines([](int i) { return std::pair{i % 2 ? 9 : 3, 21}; }); break;
    // Centre: the odd lines run from 7 to 17, inset by 4 on both sides of the full 3-to-21 width.
    case 20: lines([](int i) { return std::pair{i % 2 ? 7 : 3, i % 2 ? 17 : 21}; }); break;
    case 21: lines([](int) { return std::pair{3, 21}; }); break;
    case 15:
      // The bullet list picture: three one-pixel dots at x = 4 with a line beside each, at y = 6,
      // 12 and 18.
      for (int i = 0; i < 3; ++i) {
        p.drawPoint(4, 6 + i * 6);
        p.drawLine(9, 6 + i * 6, 21, 6 + i * 6);
      }
      break;
    case 16:
    case 17: {
      QFont f(QStringLiteral("Sans"));
      f.setPixelSize(7);
      p.setFont(f);
      for (int i = 0; i < 3; ++i) {
        // Bullets and numbering: a bullet line between numbered ones.
        if (image == 17 && i == 1) p.drawPoint(4, 12);
        else p.drawText(QRect(0, 2 + i * 6, 8, 8), Qt::AlignCenter, QString::number(i + 1));
        p.drawLine(10, 6 + i * 6, 21, 6 + i * 6);
      }
      break;
    }
    case 2:  // cut: two blades crossing above two handles
      p.drawLine(8, 3, 15, 15);
      p.drawLine(16, 3, 9, 15);
      p.drawEllipse(QPointF(7.5, 18), 3, 3);
      p.drawEllipse(QPointF(16.5, 18), 3, 3);
      break;
    case 3:  // copy: two sheets
      p.setPen(QPen(ink, 1.5));
      p.drawRect(QRectF(4, 3, 11, 13));
      p.fillRect(QRectF(9, 8, 11, 13), Qt::white);
      p.drawRect(QRectF(9, 8, 11, 13));
      break;
    case 4:  // paste: a clipboard with its clip
      p.setPen(QPen(ink, 1.5));
      p.drawRect(QRectF(5, 5, 14, 16));
      p.fillRect(QRectF(9, 3, 6, 4), ink);
      p.drawLine(8, 11, 16, 11);
      p.drawLine(8, 15, 16, 15);
      break;
    case 7:
    case 8: {  // a chain; Remove Hyperlink strikes it through
      p.setPen(QPen(ink, 1.8));
      p.drawRoundedRect(QRectF(2, 8, 11, 8), 4, 4);
      p.drawRoundedRect(QRectF(11, 8, 11, 8), 4, 4);
      if (image == 8) {
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.2));
        p.drawLine(4, 21, 20, 3);
      }
      break;
    }
    case 6:
      letter(QString(QChar(0x03A9)), false, false, false);
      break;
    case 9: {  // spell check: letters and a tick
      QFont f(QStringLiteral("Sans"));
      f.setPixelSize(9);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRect(0, 0, 24, 12), Qt::AlignCenter, QStringLiteral("abc"));
      p.setPen(QPen(QColor(0x20, 0x90, 0x30), 2.2));
      p.drawLine(6, 16, 10, 20);
      p.drawLine(10, 20, 19, 12);
      break;
    }
    case 22:  // line spacing: lines beside a two-headed arrow
      lines([](int) { return std::pair{11, 21}; });
      p.drawLine(5, 4, 5, 20);
      p.drawLine(2, 7, 5, 4);
      p.drawLine(5, 4, 8, 7);
      p.drawLine(2, 17, 5, 20);
      p.drawLine(5, 20, 8, 17);
      break;
    case 31:  // insert picture: a frame with a hill and the sun
      p.setPen(QPen(ink, 1.5));
      p.drawRect(QRectF(3, 5, 18, 14));
      p.setBrush(ink);
      // The filled polygon is the hill; the brush set just before it also fills the small circle
      // of the sun.
      p.drawPolygon(QPolygonF({QPointF(4, 18), QPointF(10, 11), QPointF(14, 15), QPointF(16, 13), QPointF(20, 18)}));
      p.drawEllipse(QPointF(16, 9), 1.5, 1.5);
      break;
    case 23:
    case 24: {
      // Indent (24) and outdent (23) share the same lines, with the middle two moved in to x = 11.
      // The arrow between them points right for 24 (tip at x = 8) and left for 23 (tip at x = 3).
      lines([](int i) { return std::pair{i == 0 || i == 3 ? 3 : 11, 21}; });
      const int tip = image == 24 ? 8 : 3, back = image == 24 ? 3 : 8;
      p.drawLine(back, 10, tip, 12);
      p.drawLine(tip, 12, back, 14);
      break;
    }
    default:
      // Any other number gets an empty icon. Undo (0) and redo (1) have no drawing either, so they
      // show no icon when the theme has none.
      return QIcon();
  }
  p.end();
  return QIcon(pm);
}

// Theme icon names standing in for the shared toolbar icon list.
QIcon toolIcon(int image) {
  // Theme names for the images that have one; images missing from this map are always drawn.
  static const std::map<int, const char*> names = {
      {0, "edit-undo"},          {1, "edit-redo"},           {2, "edit-cut"},
      {3, "edit-copy"},          {4, "edit-paste"},          {6, "insert-text"},
      {7, "insert-link"},        {8, "edit-clear"},          {9, "tools-check-spelling"},
      {12, "format-text-bold"},  {13, "format-text-italic"}, {14, "format-text-underline"},
      {15, "view-list-details"}, {16, "view-list-text"},     {18, "format-justify-left"},
      {19, "format-justify-right"}, {20, "format-justify-center"}, {21, "format-justify-fill"},
      {23, "format-indent-less"}, {24, "format-indent-more"}, {31, "insert-image"},
  };
  const auto it = names.find(image);
  if (it == names.end()) return drawnToolIcon(image);
  const QString name = QString::fromLatin1(it->second);
  // A PNG of the same name in the program's Icons folder becomes the fallback, and
  // QIcon::fromTheme returns it when the theme lacks the icon.
  const QString own = AppFolder + QStringLiteral("Icons/") + name + QStringLiteral(".png");
  const QIcon themed = QIcon::fromTheme(name, QFileInfo(own).isFile() ? QIcon(own) : QIcon());
  // With neither a theme icon nor the file, the drawn picture is used, which may itself be empty
  // as described above.
  return themed.isNull() ? drawnToolIcon(image) : themed;
}

}  // namespace

TfrmEditorText* TfrmEditorText::Instance() {
  // Built on first use without a parent; RunTextBoxEditor later makes it a child of the caller's
  // window.
  if (!g_instance) g_instance = new TfrmEditorText();
  return g_instance;
}

// Deleting the null pointer left by an earlier deletion does nothing, so this may be called at any
// time.
void TfrmEditorText::DestroyInstance() { delete g_instance.data(); }

TfrmEditorText::TfrmEditorText(QWidget* parent) : TOkCancelDialog(parent) {
  setObjectName(QStringLiteral("frmEditorText"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  // Size from the screen.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the width is worked out from 1024.
  const int screenWidth = screen ? screen->geometry().width() : 1024;
  // The width is 78% of the screen but at least 720, and the height is 66% of that width. For a
  // 1920-pixel screen that gives 1498 by 989; the 1024 fallback gives 799 by 527.
  const int width = std::max(720, int(std::lround(screenWidth * 0.78)));
  resize(width, int(std::lround(width * 0.66)));

  // The window owns the style sheet. The editor only draws with it, which is why the destructor
  // deletes the editor first.
  rvs = std::make_unique<TRVStyle>();
  unicodeFont_ = TextBoxUnicodeFontName();
  // Fills the empty sheet with the box's standard styles, using the default text colour and the
  // Unicode font found above.
  SetupTextBoxStyle(*rvs, defaultTextColor_, unicodeFont_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The dock of the three toolbars is an inner main window: toolbars move
  // within its top area in rows and cannot float.
  tbxDockMain = new QMainWindow(this);
  // Qt::Widget turns the inner main window into a plain child widget, so it can sit in the
  // dialog's layout and still manage toolbars.
  tbxDockMain->setWindowFlags(Qt::Widget);
  tbxDockMain->setObjectName(QStringLiteral("tbxDockMain"));
  outer->addWidget(tbxDockMain, 1);

  rvEditor = new TRichTextEdit(tbxDockMain);
  rvEditor->setObjectName(QStringLiteral("rvEditor"));
  tbxDockMain->setCentralWidget(rvEditor);
  rvEditor->SetStyle(rvs.get());
  rvEditor->SetOptions(rvoAllowSelection | rvoScrollToEnd | rvoShowPageBreaks | rvoTagsArePChars |
                       rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyRTF |
                       rvoFormatInvalidate | rvoDblClickSelectsWord | rvoRClickDeselects);
  rvEditor->SetRVFOptions(TextBoxRVFOptions());
  rvEditor->EditorOptions = rvoWantTabs;
  rvEditor->AcceptDragDropFormats = rvddRVF | rvddRTF | rvddText | rvddUnicodeText | rvddFiles;

  auto* bottom = new QWidget(this);
  auto* buttons = new QHBoxLayout(bottom);
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), bottom);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  // Only OK is the default button, and no button becomes default by taking focus; the event filter
  // below also stops Enter in the font boxes from reaching OK.
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), bottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  outer->addWidget(bottom);
  // OK may stop short of closing: btnOKClick first asks about controls that hold too much.
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

  buildActions();
  buildToolbars();
  buildMenus();

  // The engine asks the window about links and pictures.
  TCustomRVData* doc = rvEditor->RVData();
  // Pictures in a stored document are found by name in the image folder of the current component's
  // site, looked up each time a picture is needed.
  doc->OnRVFPictureNeeded = [this](const QByteArray& name, const TRVTag&) {
    return TextBoxPictureNeeded(name, rvs.get(), GetSiteImageFolder());
  };
  // During ApplyStyleConversion the engine calls this for each text style touched. The new style
  // number depends on the old one, the conversion code and a snapshot of the buttons taken by
  // textTools().
  rvEditor->OnStyleConversion = [this](TCustomRichTextEdit*, int styleNo, int userData, bool, int& newStyleNo) {
    newStyleNo = ConvertTextStyle(*rvs, styleNo, userData, textTools());
  };
  // The paragraph counterpart: paraTools() supplies the checked alignment button and the stored
  // line spacing.
  rvEditor->OnParaStyleConversion = [this](TCustomRichTextEdit*, int paraNo, int userData, bool, int& newParaNo) {
    newParaNo = ConvertParaStyle(*rvs, paraNo, userData, paraTools());
  };
  rvEditor->OnCurTextStyleChanged = [this](TCustomRichTextEdit*) { rvEditorCurTextStyleChanged(); };
  rvEditor->OnCurParaStyleChanged = [this](TCustomRichTextEdit*) { rvEditorCurParaStyleChanged(); };
  rvEditor->OnChange = [this](TCustomRichTextEdit*) { rvEditorChange(); };
  rvEditor->OnSelect = [this](TCustomRichText*) { rvEditorSelect(); };
  // The caret also moves by keys without touching a selection: the link
  // and list buttons follow it all the same.
  rvEditor->OnCaretMove = [this](TCustomRichTextEdit*) { updateCaretTools(); };
  rvEditor->OnRVDblClick = [this](TCustomRichText*, const QString&, int styleNo) { rvEditorRVDblClick(styleNo); };
  rvEditor->OnReadHyperlink = [](TCustomRichText*, const QString& target, const QString&, TRVLoadFormat, int&,
                                 TRVTag& tag, QByteArray&) { rvEditorReadHyperlink(target, tag); };
  rvEditor->OnItemAction = [this](TCustomRichText*, TRVItemAction action, TCustomRVItemInfo* item, QByteArray&,
                                  TCustomRVData* data) {
    // Only insertions matter here: a picture that arrives without a file name gets one from
    // namePastedPicture.
    if (action == rviaInserted) namePastedPicture(item, data);
  };

  // A settable hook so that tests can supply the file. It starts at the given file when there is
  // one, else in the folder.
  ChoosePictureFile = [this](const QString& folder, const QString& fileName) {
    const QString start = fileName.isEmpty() ? folder : fileName;
    return QFileDialog::getOpenFileName(
        this, QString(), start,
        QStringLiteral("Pictures (*.png *.gif *.jpg *.jpeg *.bmp);;All files (*)"));
  };

  rvEditor->Clear();
  rvEditor->Format();
  // Must come after the toolbars exist: it sets the title, hides the table toolbar and loads the
  // layout for text mode.
  SetTableMode(false);
}

TfrmEditorText::~TfrmEditorText() {
  // The editor goes before the style sheet it draws with.
  delete rvEditor;
  rvEditor = nullptr;
}

// ------------------------------------------------------------------ commands and tools

QAction* TfrmEditorText::AddCommand(const char* name, const QString& caption, const QString& hint, int image,
                                    const QKeySequence& shortcut, std::function<void()> handler) {
  // The window owns each action. It is added to the window itself, and its shortcut is limited to
  // the window and its children, so the keys work wherever the focus is inside the editor.
  auto* a = new QAction(caption, this);
  a->setObjectName(QString::fromLatin1(name));
  if (!hint.isEmpty()) a->setToolTip(hint);
  if (image >= 0) a->setIcon(toolIcon(image));
  if (!shortcut.isEmpty()) {
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  // An exception thrown by a command becomes an error message over the window instead of leaving
  // the event loop.
  if (handler)
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] {
      try {
        handler();
      } catch (const std::exception& e) {
        messageService().show(this, QString::fromUtf8(e.what()), MB_OK | MB_ICONERROR);
      }
    });
  addAction(a);
  // Command() searches this list, so names must be unique and spelled exactly as given here, for
  // instance "actBulletAndNubmer".
  actions_.append(a);
  return a;
}

QAction* TfrmEditorText::Command(const char* name) const {
  // A linear search by object name that returns null for an unknown name; every caller here
  // dereferences the result at once.
  const QString n = QString::fromLatin1(name);
  for (QAction* a : actions_)
    if (a->objectName() == n) return a;
  return nullptr;
}

void TfrmEditorText::buildActions() {
  // Reads rvEditor each time it is called, not when the lambda is made.
  const auto editor = [this] { return rvEditor; };
  AddCommand("actUndo", QStringLiteral("&Undo"), {}, 0, QKeySequence(Qt::CTRL | Qt::Key_Z),
             [editor] { editor()->Undo(); });
  AddCommand("actRedo", QStringLiteral("&Redo"), {}, 1, QKeySequence(Qt::CTRL | Qt::Key_Y),
             [editor] { editor()->Redo(); });
  // What was cut or copied can be pasted at once.
  const auto enablePaste = [this] {
    // Only ever switches Paste on: once it is on, the clipboard is not asked again. rvEditorSelect
    // is what switches it off.
    if (Command("actPaste")->isEnabled()) return;
    const bool canPaste = rvEditor->CanPaste();
    Command("actPaste")->setEnabled(canPaste);
    Command("actPasteUnicode")->setEnabled(canPaste);
  };
  AddCommand("actCut", QStringLiteral("C&ut"), QStringLiteral("Cut"), 2, QKeySequence(Qt::CTRL | Qt::Key_X),
             [this, enablePaste] {
               rvEditor->Cut();
               enablePaste();
             });
  AddCommand("actCopy", QStringLiteral("&Copy"), QStringLiteral("Copy"), 3, QKeySequence(Qt::CTRL | Qt::Key_C),
             [this, enablePaste] {
               rvEditor->CopyDefault();
               enablePaste();
             });
  AddCommand("actPaste", QStringLiteral("&Paste"), QStringLiteral("Paste"), 4, QKeySequence(Qt::CTRL | Qt::Key_V),
             [this] { actPasteExecute(); });
  AddCommand("actPasteUnicode", QStringLiteral("Paste as Unicode"), {}, -1, {}, [this] { actPasteUnicodeExecute(); });
  AddCommand("actInsertSymbol", QStringLiteral("&Insert Symbol..."), QStringLiteral("Insert Symbol"), 6, {},
             [this] { actInsertSymbolExecute(); });
  // No handler, and disabled for good, so F7 does nothing.
  AddCommand("actSpellChecker", QStringLiteral("Spell Check"), QStringLiteral("Spell Check"), 9,
             QKeySequence(Qt::Key_F7), {})
      ->setEnabled(false);
  AddCommand("actSelectAll", QStringLiteral("Select &All"), {}, -1, QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
    rvEditor->SelectAll();
    rvEditor->setFocus();
    rvEditor->viewport()->update();
  });
  const auto checkable = [this](const char* name, const QString& caption, const QString& hint, int image,
                                std::function<void()> handler) {
    // Checking happens when the user triggers the action, so each handler reads the new state
    // through isChecked().
    QAction* a = AddCommand(name, caption, hint, image, {}, std::move(handler));
    a->setCheckable(true);
    return a;
  };
  checkable("actBold", QStringLiteral("&Bold"), QStringLiteral("Bold"), 12, [this] { ApplyTextConversion(tcBold); });
  checkable("actItalic", QStringLiteral("&Italic"), QStringLiteral("Italic"), 13,
            [this] { ApplyTextConversion(tcItalic); });
  checkable("actUnderLine", QStringLiteral("&Underline"), QStringLiteral("Underline"), 14,
            [this] { ApplyTextConversion(tcUnderline); });
  // The group is exclusive, so triggering one alignment checks it and unchecks the other three.
  // All four call the same conversion, and paraTools() then reads which one is checked.
  alignGroup = new QActionGroup(this);
  for (QAction* a : {checkable("actLeftAlign", QStringLiteral("LeftAlign"), QStringLiteral("Align Left"), 18,
                               [this] { ApplyParaConversion(pcAlignment); }),
                     checkable("actMiddleAlign", QStringLiteral("MiddleAlign"), QStringLiteral("Align Center"), 20,
                               [this] { ApplyParaConversion(pcAlignment); }),
                     checkable("actRightAlign", QStringLiteral("RightAlign"), QStringLiteral("Align Right"), 19,
                               [this] { ApplyParaConversion(pcAlignment); }),
                     checkable("actJustify", QStringLiteral("Justify"), QStringLiteral("Justify"), 21,
                               [this] { ApplyParaConversion(pcAlignment); })})
    alignGroup->addAction(a);
  // Left is shown until the caret's paragraph says otherwise.
  Command("actLeftAlign")->setChecked(true);
  AddCommand("actIndent", QStringLiteral("Indent"), QStringLiteral("Increase Indent"), 24, {},
             [this] { ApplyParaConversion(pcIndent); });
  AddCommand("actDeIndent", QStringLiteral("DeIndent"), QStringLiteral("Decrease Indent"), 23, {},
             [this] { ApplyParaConversion(pcDeIndent); });
  AddCommand("actLineSpace", QStringLiteral("Line Spacing"), QStringLiteral("Line Spacing"), 22, {},
             [this] { actLineSpaceExecute(); });
  // The list group: at most one of the three is checked; all may be off.
  checkable("actBulletList", QStringLiteral("BulletList"), QStringLiteral("Unordered List"), 15,
            [this] { ActionBulletListExecute(); });
  checkable("actNumberList", QStringLiteral("NumberList"), QStringLiteral("Ordered List"), 16,
            [this] { actNumberListExecute(); });
  checkable("actBulletAndNubmer", QStringLiteral("Bullets and Numbering..."), {}, 17,
            [this] { actBulletAndNumberExecute(); });
  AddCommand("actHyperLink", QStringLiteral("Set &Hyperlink"), QStringLiteral("Set Hyperlink"), 7, {},
             [this] { actHyperLinkExecute(); });
  AddCommand("actRemoveHyperlink", QStringLiteral("&Remove Hyperlink"), QStringLiteral("Remove Hyperlink"), 8, {},
             [this] { actRemoveHyperlinkExecute(); });
  AddCommand("actInsertPicture", QStringLiteral("Insert Picture..."), QStringLiteral("Insert Picture"), 31, {},
             [this] { actInsertPictureExecute(); });
  // Nothing is undoable or selected yet.
  for (const char* name : {"actUndo", "actRedo", "actCut", "actCopy", "actRemoveHyperlink", "actHyperLink"})
    Command(name)->setEnabled(false);
}

void TfrmEditorText::buildToolbars() {
  const auto makeBar = [this](const char* name, const QString& caption) {
    auto* bar = new QToolBar(caption, tbxDockMain);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setFloatable(false);
    bar->setMovable(true);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    // Every bar shows 16x16 icons; the drawn 24x24 pictures are scaled down to fit.
    bar->setIconSize(QSize(16, 16));
    return bar;
  };
  toolbarMain = makeBar("toolbarMain", QStringLiteral("Main"));
  for (const char* name : {"actUndo", "actRedo", "actCut", "actCopy", "actPaste", "actHyperLink",
                           "actRemoveHyperlink", "actInsertPicture", "actInsertSymbol", "actSpellChecker"})
    toolbarMain->addAction(Command(name));

  toolbarFormat = makeBar("toolbarFormat", QStringLiteral("Format"));
  lsFonts = new QComboBox(toolbarFormat);
  lsFonts->setObjectName(QStringLiteral("lsFonts"));
  lsFonts->setEditable(true);
  lsFonts->setInsertPolicy(QComboBox::NoInsert);
  lsFonts->setMinimumContentsLength(16);
  lsFonts->addItems(QFontDatabase::families());
  // No font is shown until the caret's style fills the box in.
  lsFonts->setCurrentIndex(-1);
  toolbarFormat->addWidget(lsFonts);
  lsSize = new QComboBox(toolbarFormat);
  lsSize->setObjectName(QStringLiteral("lsSize"));
  for (const char* s : kSizes) lsSize->addItem(QString::fromLatin1(s));
  // Any size can be typed, and a size that is not listed is still shown.
  lsSize->setEditable(true);
  lsSize->setInsertPolicy(QComboBox::NoInsert);
  lsSize->setCompleter(nullptr);
  // Typing is limited to 1 to kMaxFontSize; lsSizeChange clamps to the same range for text that
  // comes another way.
  lsSize->setValidator(new QIntValidator(1, kMaxFontSize, lsSize));
  lsSize->setMinimumContentsLength(3);
  // Index 4 of kSizes, that is 10.
  lsSize->setCurrentIndex(4);
  toolbarFormat->addWidget(lsSize);
  // What is typed stays in the box until Enter or a pick from the list: a
  // change on every letter would take the focus away after the first ones
  // and send the rest of the typing into the text.
  for (QComboBox* box : {lsFonts, lsSize}) {
    // A pick from the list applies at once; typed text is applied only by Enter, through the event
    // filter.
    connect(box, &QComboBox::activated, this, [this, box](int index) {
      if (box == lsFonts)
        lsFontsChange(box->itemText(index));
      else
        lsSizeChange(box->itemText(index));
    });
    // Keys go to the line edit inside the box and focus leaves the box itself, so the filter
    // watches both.
    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
  }

  bColorButton = new TColorButton(QStringLiteral("Default Color"), QStringLiteral("More Colors.."), toolbarFormat);
  bColorButton->setObjectName(QStringLiteral("bColorButton"));
  bColorButton->setToolTip(QStringLiteral("Font Color"));
  bColorButton->SetColor(defaultTextColor_);
  connect(bColorButton, &TColorButton::colorChosen, this, [this](TColor c) { fontColorChosen(c); });
  toolbarFormat->addWidget(bColorButton);
  bHighlightText = new TColorButton(QStringLiteral("None"), QStringLiteral("More Colors.."), toolbarFormat);
  bHighlightText->setObjectName(QStringLiteral("bHighlightText"));
  bHighlightText->setText(QStringLiteral("&Highlight Text"));
  bHighlightText->setToolTip(QStringLiteral("Highligh Text"));
  // The button part applies red; its arrow opens the choices.
  bHighlightText->setPopupMode(QToolButton::MenuButtonPopup);
  bHighlightText->SetColor(0x0000FF);
  // Enabled by rvEditorSelect only while text is selected.
  bHighlightText->setEnabled(false);
  connect(bHighlightText, &QToolButton::clicked, this, [this] { SetHighlightColor(0x0000FF); });
  connect(bHighlightText, &TColorButton::colorChosen, this, [this](TColor c) { SetHighlightColor(c); });
  toolbarFormat->addWidget(bHighlightText);
  bEditorBgColor = new TColorButton(QStringLiteral("Default Color"), QStringLiteral("More Colors.."), toolbarFormat);
  bEditorBgColor->setObjectName(QStringLiteral("bEditorBgColor"));
  bEditorBgColor->setToolTip(QStringLiteral("Editor Background Color"));
  connect(bEditorBgColor, &TColorButton::colorChosen, this, [this](TColor c) { SetEditorBgColor(c); });
  toolbarFormat->addWidget(bEditorBgColor);
  for (const char* name : {"actBold", "actItalic", "actUnderLine", "actLeftAlign", "actMiddleAlign",
                           "actRightAlign", "actJustify", "actLineSpace", "actBulletList", "actNumberList",
                           "actBulletAndNubmer", "actIndent", "actDeIndent"})
    toolbarFormat->addAction(Command(name));

  // The table commands add themselves here.
  toolbarTable = makeBar("toolbarTable", QStringLiteral("Table Toolbar"));

  // All three go into the top area here; LoadToolbarLayout then sets their rows and order.
  for (QToolBar* bar : {toolbarMain, toolbarFormat, toolbarTable}) tbxDockMain->addToolBar(Qt::TopToolBarArea, bar);
}

void TfrmEditorText::buildMenus() {
  EditorPopupMenu = new QMenu(this);
  EditorPopupMenu->setObjectName(QStringLiteral("EditorPopupMenu"));
  for (const char* name : {"actCut", "actCopy", "actPaste", "actPasteUnicode"})
    EditorPopupMenu->addAction(Command(name));
  EditorPopupMenu->addSeparator();
  EditorPopupMenu->addAction(Command("actHyperLink"));
  EditorPopupMenu->addAction(Command("actRemoveHyperlink"));
  EditorPopupMenu->addAction(Command("actBulletAndNubmer"));
  EditorPopupMenu->addSeparator();
  EditorPopupMenu->addAction(Command("actSelectAll"));
  // The table commands fill this menu.
  TablePopupMenu = new QMenu(this);
  TablePopupMenu->setObjectName(QStringLiteral("TablePopupMenu"));
  for (const char* name : {"actCut", "actCopy", "actPaste"}) TablePopupMenu->addAction(Command(name));
  // The right-click menu depends on the mode: the table menu in table mode, the text menu
  // otherwise.
  rvEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(rvEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    (tableMode_ ? TablePopupMenu : EditorPopupMenu)->popup(rvEditor->mapToGlobal(pos));
  });
}

// A snapshot of the buttons and of the stored font name, size and colours, for the engine's
// conversion callback.
TTextTools TfrmEditorText::textTools() const {
  TTextTools t;
  t.Bold = Command("actBold")->isChecked();
  t.Italic = Command("actItalic")->isChecked();
  t.Underline = Command("actUnderLine")->isChecked();
  t.FontName = conversionFontName_;
  t.FontSize = conversionFontSize_;
  t.FontColor = fontColor_;
  t.HighlightColor = highlightColor_;
  t.HyperlinkColor = hyperlinkColor_;
  return t;
}

TParaTools TfrmEditorText::paraTools() const {
  TParaTools t;
  // The loop below keeps this value only when none of the first three entries is checked.
  t.Align = acJustify;  // the last button: checked when none before it is
  for (const AlignTool& tool : kAlignTools) {
    if (Command(tool.action)->isChecked()) {
      t.Align = tool.asked;
      break;
    }
  }
  t.LineSpacing = conversionLineSpacing_;
  return t;
}

void TfrmEditorText::ApplyTextConversion(int code) {
  // Does nothing while the buttons are being set to the caret's styles.
  if (updatingTools_) return;
  rvEditor->ApplyStyleConversion(code);
}

void TfrmEditorText::ApplyParaConversion(int code) {
  if (updatingTools_) return;
  rvEditor->ApplyParaStyleConversion(code);
}

void TfrmEditorText::lsFontsChange(const QString& text) {
  if (updatingTools_) return;
  // MatchFixedString compares the whole name without regard to case, so typing "arial" selects
  // "Arial" when that face is installed, and the listed spelling is stored.
  const int listed = lsFonts->findText(text.trimmed(), Qt::MatchFixedString);
  if (listed < 0) {
    // A typed name that is not installed selects nothing and converts
    // nothing; the typing stays for the user to mend.
    if (lsFonts->isVisible())
      QToolTip::showText(lsFonts->mapToGlobal(QPoint(0, lsFonts->height())),
                         QStringLiteral("No font named \"%1\" is installed.").arg(text.trimmed()), lsFonts);
    return;
  }
  lsFonts->setCurrentIndex(listed);
  // Both the font used for this conversion and the user's font, which is saved to the settings on
  // OK.
  conversionFontName_ = UserFont = lsFonts->itemText(listed);
  rvEditor->ApplyStyleConversion(tcFontName);
  // Focus goes back to the text only when the window is shown, so a call made before exec() does
  // not touch focus.
  if (isVisible()) rvEditor->setFocus();
}

void TfrmEditorText::lsSizeChange(const QString& text) {
  // An empty box is ignored. Text that is not a number gives 10, and any value is clamped to
  // 1..1638: "2000" becomes 1638 and "abc" becomes 10.
  if (text.trimmed().isEmpty() || updatingTools_) return;
  bool ok = false;
  int size = text.trimmed().toInt(&ok);
  if (!ok) size = 10;
  size = std::clamp(size, 1, kMaxFontSize);
  conversionFontSize_ = UserFontSize = size;
  // Shows the clamped value, so a typed "13", which is not in the list, stays visible as the edit
  // text.
  showFontSize(size);
  rvEditor->ApplyStyleConversion(tcFontSize);
  if (isVisible()) rvEditor->setFocus();
}

void TfrmEditorText::showFontSize(int size) {
  const QString text = QString::number(size);
  // An unlisted size gives -1, which clears the selection; the number is then written into the
  // edit text.
  const int listed = lsSize->findText(text);
  lsSize->setCurrentIndex(listed);
  if (listed < 0) lsSize->setEditText(text);
}

bool TfrmEditorText::eventFilter(QObject* watched, QEvent* event) {
  QComboBox* box = nullptr;
  for (QComboBox* b : {lsFonts, lsSize})
    if (b && (watched == b || watched == b->lineEdit())) box = b;
  if (!box) return TOkCancelDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter applies what was typed; it is not the window's OK.
      if (box == lsFonts)
        lsFontsChange(box->currentText());
      else
        lsSizeChange(box->currentText());
      // Consumed, so the key never reaches the dialog's default OK button.
      return true;
    }
    // Only when the typed text differs from what the caret's style shows. An unchanged box lets
    // Esc through, and the window's key handler then cancels.
    if (key->key() == Qt::Key_Escape && (box->currentText() != shownToolText(box))) {
      // Esc drops the typing; a second Esc cancels the window.
      rvEditorCurTextStyleChanged();
      box->lineEdit()->selectAll();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut && watched == box) {
    // Typing left without Enter is dropped: the box shows the caret's font again.
    if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !updatingTools_ &&
        box->currentText() != shownToolText(box))
      QTimer::singleShot(0, this, [this] { rvEditorCurTextStyleChanged(); });
  }
  return TOkCancelDialog::eventFilter(watched, event);
}

QString TfrmEditorText::shownToolText(const QComboBox* box) const {
  const int styleNo = rvEditor->GetActualCurTextStyleNo();
  // With no valid caret style it returns the box's own text, so comparing with the box finds no
  // difference and nothing is restored.
  if (styleNo < 0 || styleNo >= rvs->TextStyles().Count()) return box->currentText();
  const TFontInfo* s = rvs->TextStyles().Items(styleNo);
  if (box == lsSize) return QString::number(s->Size);
  const int listed = lsFonts->findText(s->FontName, Qt::MatchFixedString);
  // The listed spelling when the face is installed, else the stored name as it is, the same text
  // showFontName puts in the box.
  return listed >= 0 ? lsFonts->itemText(listed) : s->FontName;
}

void TfrmEditorText::fontColorChosen(TColor color) {
  // "Default Color" is the page's text colour.
  fontColor_ = color == clNone ? defaultTextColor_ : color;
  bColorButton->SetColor(fontColor_);
  if (updatingTools_) return;
  rvEditor->ApplyStyleConversion(tcColor);
  if (isVisible()) rvEditor->setFocus();
}

void TfrmEditorText::SetHighlightColor(TColor color) {
  highlightColor_ = color;
  // clNone is stored as the highlight, but the button then shows its fixed colour again instead of
  // "None".
  bHighlightText->SetColor(color == clNone ? TColor(0x0000FF) : color);
  // Unlike the font colour, this applies without looking at updatingTools_.
  rvEditor->ApplyStyleConversion(tcHighlight);
  if (isVisible()) rvEditor->setFocus();
}

void TfrmEditorText::SetEditorBgColor(TColor color) {
  // The editor is repainted only when the colour really changes; the button is set in every case.
  if (color != editorBgColor_) {
    editorBgColor_ = color;
    rvEditor->Color = color;
    rvEditor->viewport()->update();
  }
  bEditorBgColor->SetColor(color);
  if (isVisible()) rvEditor->setFocus();
}

void TfrmEditorText::SetDefaultTextColor(TColor color) {
  defaultTextColor_ = color;
  // Text style 0 of the sheet gets the colour at once; LoadFromComponent builds the sheet again
  // from the same field.
  rvs->TextStyles().Items(0)->Color = color;
}

void TfrmEditorText::rvEditorCurTextStyleChanged() {
  const ToolsFollowCaret guard(updatingTools_);
  const int styleNo = rvEditor->GetActualCurTextStyleNo();
  // No valid caret style leaves every button as it was.
  if (styleNo < 0 || styleNo >= rvs->TextStyles().Count()) return;
  const TFontInfo* s = rvs->TextStyles().Items(styleNo);
  Command("actBold")->setChecked(s->Style & fsBold);
  Command("actItalic")->setChecked(s->Style & fsItalic);
  // Underline is shown only for text that is not a link, so the underline of a link does not check
  // the button.
  Command("actUnderLine")->setChecked((s->Style & fsUnderline) && !s->Jump);
  fontColor_ = s->Color;
  bColorButton->SetColor(s->Color);
  highlightColor_ = s->BackColor;
  // No highlight shows the button's fixed colour, matching SetHighlightColor.
  bHighlightText->SetColor(s->BackColor == clNone ? TColor(0x0000FF) : s->BackColor);
  showFontSize(s->Size);
  showFontName(s->FontName);
}

void TfrmEditorText::showFontName(const QString& name) {
  const int listed = lsFonts->findText(name, Qt::MatchFixedString);
  // An uninstalled face gives -1, which clears the selection before its name is written into the
  // edit text.
  lsFonts->setCurrentIndex(listed);
  // A face that is not installed (Arial on most Linux systems) still shows
  // its name; the hint says which face draws it.
  if (listed < 0) lsFonts->setEditText(name);
  // QFontInfo gives the family that actually draws the name. The hint names it only for a face
  // that is not listed and is drawn by a different family.
  const QString drawnWith = QFontInfo(QFont(name)).family();
  lsFonts->setToolTip(listed < 0 && !name.isEmpty() && drawnWith.compare(name, Qt::CaseInsensitive) != 0
                          ? QStringLiteral("Font: %1 (shown with %2)").arg(name, drawnWith)
                          : QStringLiteral("Font"));
}

void TfrmEditorText::rvEditorCurParaStyleChanged() {
  const ToolsFollowCaret guard(updatingTools_);
  const int paraNo = rvEditor->CurParaStyleNo();
  if (paraNo < 0 || paraNo >= rvs->ParaStyles().Count()) return;
  const TRVAlignment alignment = rvs->ParaStyles().Items(paraNo)->Alignment;
  // An alignment without a matching entry leaves the buttons as they were.
  for (const AlignTool& tool : kAlignTools)
    if (tool.shown == alignment) Command(tool.action)->setChecked(true);
}

void TfrmEditorText::rvEditorChange() {
  Command("actUndo")->setEnabled(rvEditor->CanUndo());
  Command("actRedo")->setEnabled(rvEditor->CanRedo());
}

// GetParaListMarker returns a negative value when the paragraph has no list marker, and then the
// result is -1.
int TfrmEditorText::GetParagraphListNo(TCustomRichTextEdit* editor, int itemNo) const {
  int listNo = -1, level = 0, startFrom = 1;
  bool useStartFrom = false;
  if (editor->RVData()->GetParaListMarker(itemNo, listNo, useStartFrom, startFrom, level) < 0) return -1;
  return listNo;
}

void TfrmEditorText::rvEditorSelect() {
  // Skipped while HTML is imported and while the window is hidden; showEvent calls this again, so
  // the buttons are right once the window shows.
  if (importing_ || !isVisible()) return;
  const bool selection = rvEditor->SelectionExists() || rvEditor->PartialSelectionExists();
  Command("actCut")->setEnabled(selection);
  Command("actCopy")->setEnabled(selection);
  const bool canPaste = rvEditor->CanPaste();
  Command("actPaste")->setEnabled(canPaste);
  Command("actPasteUnicode")->setEnabled(canPaste);
  bHighlightText->setEnabled(selection);
  // The link and list buttons depend on the caret, so they are updated with the selection.
  updateCaretTools();
}

void TfrmEditorText::updateCaretTools() {
  if (importing_ || !isVisible()) return;
  const bool selection = rvEditor->SelectionExists() || rvEditor->PartialSelectionExists();
  TCustomRichTextEdit* editor = rvEditor->GetActiveEditor();
  // Starts disabled; only a tagged caret item, which is a link, switches it on below.
  Command("actRemoveHyperlink")->setEnabled(false);
  const int caretItem = editor->CurItemNo();
  // A caret item with a non-empty tag is inside a link, so both link commands are offered even
  // without a selection.
  if (caretItem >= 0 && !editor->GetCurrentTag().Str.isEmpty()) {
    Command("actRemoveHyperlink")->setEnabled(true);
    Command("actHyperLink")->setEnabled(true);
  } else {
    Command("actHyperLink")->setEnabled(selection);
  }

  bool bullets = false, numbers = false, picture = false;
  if (caretItem >= 0) {
    TCustomRVData* doc = editor->RVData();
    int first = caretItem;
    while (first > 0 && !doc->IsParaStart(first)) --first;
    if (doc->GetItemStyle(first) == rvsListMarker) {
      const int listNo = GetParagraphListNo(editor, first);
      if (listNo >= 0 && listNo < rvs->ListStyles().Count()) {
        const TRVListInfo* list = rvs->ListStyles().Items(listNo);
        // A picture first level checks "Bullets and Numbering". Otherwise a list without numbering
        // checks Bullet and a fully numbered one checks Number; a mixed list checks none of the
        // three.
        if (list->Levels.Count() > 0 && list->Levels[0]->ListType == rvlstPicture) picture = true;
        else if (!list->HasNumbering()) bullets = true;
        else if (list->AllNumbered()) numbers = true;
      }
    }
  }
  Command("actBulletList")->setChecked(bullets);
  Command("actNumberList")->setChecked(numbers);
  Command("actBulletAndNubmer")->setChecked(picture);
}

// ------------------------------------------------------------------ modes and layout

QString TfrmEditorText::GetModeName() const { return tableMode_ ? QStringLiteral("Table") : QStringLiteral("Text"); }

void TfrmEditorText::SetTableMode(bool table) {
  // The title becomes "Text Editor" or "Table Editor". Insert Picture is offered only for tables,
  // and the layout stored for the new mode is loaded.
  tableMode_ = table;
  setWindowTitle(GetModeName() + QStringLiteral(" Editor"));
  toolbarTable->setVisible(table);
  Command("actInsertPicture")->setVisible(table);
  LoadToolbarLayout();
}

void TfrmEditorText::ToolbarPlace(QToolBar* bar, int& row, int& pos) const {
  row = bar->property("dockRow").toInt();
  pos = bar->property("dockPos").toInt();
  // A hidden bar, or a hidden dock, keeps the row and position last stored on it by
  // LoadToolbarLayout.
  if (!tbxDockMain->isVisible() || !bar->isVisible()) return;
  // Rows from the toolbars' places on screen.
  QList<int> tops;
  // Rows are the distinct heights of the visible bars. With Main at y = 0 and Format at y = 30,
  // and Table hidden, Main is row 0 and Format row 1; the position is the bar's x.
  for (QToolBar* b : {toolbarMain, toolbarFormat, toolbarTable})
    if (b->isVisible() && !tops.contains(b->y())) tops.append(b->y());
  std::sort(tops.begin(), tops.end());
  row = int(tops.indexOf(bar->y()));
  pos = bar->x();
}

void TfrmEditorText::LoadToolbarLayout() {
  const IniFile ini(SettingsFileName());
  const QString mode = GetModeName();
  const QString section = QStringLiteral("Editor");
  struct Place {
    QToolBar* bar;
    int row, pos;
  };
  // The defaults put Main and Table on row 0 and Format on row 1, with the keys named by mode, for
  // instance "TextFormatRow".
  std::vector<Place> places = {
      {toolbarMain, ini.ReadInteger(section, mode + QStringLiteral("MainRow"), 0),
       ini.ReadInteger(section, mode + QStringLiteral("MainPos"), 0)},
      {toolbarTable, ini.ReadInteger(section, mode + QStringLiteral("TableRow"), 0),
       ini.ReadInteger(section, mode + QStringLiteral("TablePos"), 0)},
      {toolbarFormat, ini.ReadInteger(section, mode + QStringLiteral("FormatRow"), 1),
       ini.ReadInteger(section, mode + QStringLiteral("FormatPos"), 0)},
  };
  // Sorted by row, then by position. The stable sort keeps the listed order for equal places, so
  // by default Main comes before Table.
  std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return a.row != b.row ? a.row < b.row : a.pos < b.pos;
  });
  // Every bar and break is removed first, so they can be added back in sorted order.
  for (const Place& p : places) {
    tbxDockMain->removeToolBarBreak(p.bar);
    tbxDockMain->removeToolBar(p.bar);
  }
  int lastRow = places.front().row;
  bool first = true;
  for (const Place& p : places) {
    // A break goes before the first bar of each new row, never before the first bar of all.
    if (!first && p.row != lastRow) tbxDockMain->addToolBarBreak(Qt::TopToolBarArea);
    tbxDockMain->addToolBar(Qt::TopToolBarArea, p.bar);
    p.bar->setProperty("dockRow", p.row);
    p.bar->setProperty("dockPos", p.pos);
    // The table bar keeps its place in text mode but is hidden there.
    p.bar->setVisible(p.bar != toolbarTable || tableMode_);
    lastRow = p.row;
    first = false;
  }
}

void TfrmEditorText::SaveToolbarLayout() {
  IniFile ini(SettingsFileName());
  const QString mode = GetModeName();
  const QString section = QStringLiteral("Editor");
  const auto write = [&](QToolBar* bar, const QString& name) {
    int row = 0, pos = 0;
    // The place on screen when the bar is visible, else the place stored on it.
    ToolbarPlace(bar, row, pos);
    ini.WriteInteger(section, mode + name + QStringLiteral("Pos"), pos);
    ini.WriteInteger(section, mode + name + QStringLiteral("Row"), row);
  };
  write(toolbarMain, QStringLiteral("Main"));
  write(toolbarTable, QStringLiteral("Table"));
  write(toolbarFormat, QStringLiteral("Format"));
  // Writes the file at once; done() calls this on every close, by OK, Cancel, Esc or the close
  // box.
  ini.UpdateFile();
}

// ------------------------------------------------------------------ load and save

void TfrmEditorText::LoadFromComponent(TXMLWebComponent* component, TColor ground) {
  {
    // The block limits the settings file to this read; without stored values the font is Arial at
    // size 10.
    const IniFile ini(SettingsFileName());
    UserFont = ini.ReadString(QStringLiteral("Editor"), QStringLiteral("UserFont"), QStringLiteral("Arial"));
    UserFontSize = ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("UserFontSize"), 10);
  }
  // Kept for the site's image folder and for SaveToComponent, which keeps the stored text only for
  // this same component.
  component_ = component;
  Passes.SiteImageFolder = GetSiteImageFolder();
  rvEditor->Clear();
  // Every document starts from the window's own sheet: one stored without
  // its styles, a new box or HTML read below find the styles they expect.
  SetupTextBoxStyle(*rvs, defaultTextColor_, unicodeFont_);
  const QString stored = component ? component->GetRvf() : QString();
  TCustomRVData& doc = *rvEditor->RVData();
  // A partial load counts as failed, so the stored text is kept unless the user edits it.
  switch (LoadTextBoxForEditing(doc, stored)) {
    case TextBoxLoadResult::Empty: lastLoad_ = TStoredLoad::Empty; break;
    case TextBoxLoadResult::Loaded: lastLoad_ = TStoredLoad::Loaded; break;
    case TextBoxLoadResult::Partial:
    case TextBoxLoadResult::Failed: lastLoad_ = TStoredLoad::Failed; break;
  }
  // A box kept only as HTML (older or hand-made site files) shows that HTML;
  // what it shows is written back only once edited.
  const QString html = component ? component->GetHtmlCode() : QString();
  QString htmlLeftOut;
  // HTML is read only when no stored document exists at all.
  if (lastLoad_ == TStoredLoad::Empty && !html.trimmed().isEmpty()) {
    // Stops rvEditorSelect and updateCaretTools from reacting to each insertion of the import.
    importing_ = true;
    // Judged on the ground the words stand on, as the page import judges
    // them: a light colour on a dark page is kept.
    const bool read =
        ImportTextBoxHtml(doc, html, SiteTextBoxLinkCodec(), defaultTextColor_, true, &htmlLeftOut, quint32(ground));
    importing_ = false;
    if (read) {
      lastLoad_ = TStoredLoad::FromHtml;
      // Drops the styles the import made and then left unused.
      doc.RemoveUnusedStyles(true, true, true);
    } else {
      // Nothing read: the stored text stays unless the user writes new text.
      SetupTextBoxStyle(*rvs, defaultTextColor_, unicodeFont_);
      rvEditor->Clear();
      lastLoad_ = TStoredLoad::Failed;
    }
  }
  rvEditor->Format();
  rvEditorChange();
  // The buttons are set from the loaded text before the user's font is applied below.
  rvEditorCurTextStyleChanged();
  rvEditorCurParaStyleChanged();
  if (lastLoad_ == TStoredLoad::Empty) {
    // A new box types in the font and size chosen last.
    showFontName(UserFont);
    showFontSize(UserFontSize);
    // The user's font is applied only when it is installed; the size is applied in every case.
    if (lsFonts->currentIndex() >= 0) {
      conversionFontName_ = UserFont = lsFonts->currentText();
      rvEditor->ApplyStyleConversion(tcFontName);
    }
    conversionFontSize_ = UserFontSize;
    rvEditor->ApplyStyleConversion(tcFontSize);
  }
  const QString bg = component ? component->GetAttr(QStringLiteral("editorbgcolor")) : QString();
  bool ok = false;
  // The attribute must be a decimal number from 0 to 0xFFFFFFFF; "abc", "-1" or a missing
  // attribute give clNone.
  const qlonglong value = bg.trimmed().toLongLong(&ok);
  SetEditorBgColor(ok && value >= 0 && value <= 0xFFFFFFFFLL ? TColor(value) : clNone);
  // The conversions above belong to loading, not to the user: with undo cleared and the document
  // marked unchanged, the close box asks nothing and a failed load is still kept.
  rvEditor->ClearUndo();
  rvEditor->SetModified(false);
  // Undo and Redo are switched off now that the undo list is empty.
  rvEditorChange();
  if (lastLoad_ == TStoredLoad::FromHtml && !htmlLeftOut.isEmpty())
    messageService().show(this,
                          QStringLiteral("Not all of the text of this object can be shown: %1 are left out. The "
                                         "stored text is kept unless you change it and click OK.")
                              .arg(htmlLeftOut),
                          MB_OK | MB_ICONWARNING);
  if (lastLoad_ == TStoredLoad::Failed)
    messageService().show(this,
                          QStringLiteral("The text of this object could not be read completely. What could be "
                                         "read is shown; the stored text is kept unless you change it and "
                                         "click OK."),
                          MB_OK | MB_ICONWARNING);
}

bool TfrmEditorText::SaveToComponent(TXMLWebComponent* component, TAttributeList* list, bool write) {
  // Unused styles are dropped before saving, so the stored sheet holds only the styles in use.
  rvEditor->DeleteUnusedStyles(true, true, true);
  Passes.SiteImageFolder = GetSiteImageFolder();
  // A document that did not load whole is written back only once edited.
  const bool keepStored = (lastLoad_ == TStoredLoad::Failed || lastLoad_ == TStoredLoad::FromHtml) &&
                          component == component_ && !rvEditor->Modified();
  const bool result =
      SaveTextBoxContent(*rvEditor->RVData(), component, list, write, Passes, editorBgColor_, keepStored);
  // In table mode the first table item of the whole document gives TableWidth and TableHeight.
  if (tableMode_) {
    // The box's table, whether a cell of it is being edited or not.
    const TRVEditRVData* doc = rvEditor->RVData();
    for (int i = 0; i < doc->ItemCount(); ++i)
      if (const auto* table = dynamic_cast<const TRVTableItemInfo*>(doc->GetItem(i))) {
        TableWidth = table->GetWidth();
        TableHeight = table->GetHeight();
        break;
      }
  }
  return result;
}

QString TfrmEditorText::GetSiteImageFolder() const {
  if (!component_) return QString();
  const TXMLWebSite* site = component_->GetSite();
  // A component without its own site uses the current site; with neither site nor component the
  // folder is empty.
  if (!site) site = CurrentSite;
  return site ? SiteImageFolderOf(site->GetFileName()) : QString();
}

bool TfrmEditorText::LocatePictureFile(QString& path) const {
  return tavolin::LocatePictureFile(path, GetSiteImageFolder());
}

// ------------------------------------------------------------------ closing

void TfrmEditorText::btnOKClick() {
  // Content the user put into a control can outgrow what a control may hold
  // to be opened again; it is kept whole, but the user decides knowingly.
  const QStringList beyond = ControlsBeyondReadingLimits(*rvEditor->RVData());
  // Anything but Yes, the default, leaves the window open without saving.
  if (!beyond.isEmpty()) {
    const QString what = tableMode_ ? QStringLiteral("this table object") : QStringLiteral("this text object");
    const bool one = beyond.size() == 1;
    // Nine placeholders are filled by the first arg call; the second fills %10.
    const QString text =
        QStringLiteral("%1 %2 %3 more than a control may hold to be edited again (more than %4 lines or items, or "
                       "more than %5 MB). %6 saved whole, but when %7 is opened again %8 shown as %9 that cannot "
                       "be edited.\n\nSave %10 this way?")
            .arg(one ? QStringLiteral("The control") : QStringLiteral("The controls"), beyond.join(QStringLiteral(", ")),
                 one ? QStringLiteral("holds") : QStringLiteral("hold"), QString::number(kMaxControlMemoLines),
                 QString::number(kMaxControlStreamBytes / (1024 * 1024)),
                 one ? QStringLiteral("It is") : QStringLiteral("They are"), what,
                 one ? QStringLiteral("it is") : QStringLiteral("they are"),
                 one ? QStringLiteral("a placeholder") : QStringLiteral("placeholders"))
            .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
    if (messageService().show(this, text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
  }
  // The user's font and size are saved only when the window closes with OK.
  IniFile ini(SettingsFileName());
  ini.WriteString(QStringLiteral("Editor"), QStringLiteral("UserFont"), UserFont);
  ini.WriteInteger(QStringLiteral("Editor"), QStringLiteral("UserFontSize"), UserFontSize);
  ini.UpdateFile();
  // Tells closeEvent that the window is closing on purpose and must not ask.
  closingByButton_ = true;
  accept();
}

void TfrmEditorText::btnCancelClick() {
  closingByButton_ = true;
  reject();
}

void TfrmEditorText::keyPressEvent(QKeyEvent* e) {
  // Esc acts as Cancel and asks nothing.
  if (e->key() == Qt::Key_Escape) {
    // Cancel even with changes: only the close box asks.
    btnCancelClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TfrmEditorText::closeEvent(QCloseEvent* e) {
  // The close box with unsaved changes asks Yes, No or Cancel. Each answer ignores the event,
  // because accept and reject close the window themselves.
  if (!closingByButton_ && rvEditor->Modified()) {
    const QString what = tableMode_ ? QStringLiteral("this table object") : QStringLiteral("this text object");
    const int answer = messageService().show(this, QStringLiteral("Save changes to %1? ").arg(what),
                                             MB_YESNOCANCEL | MB_ICONWARNING);
    if (answer == IDCANCEL) {
      e->ignore();
      return;
    }
    if (answer == IDYES) {
      // Yes goes through OK's checks, which may still keep the window open.
      e->ignore();
      btnOKClick();
      return;
    }
    closingByButton_ = true;
    e->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(e);
}

void TfrmEditorText::done(int r) {
  // Runs for every ending, so the toolbar layout of the current mode is always saved.
  SaveToolbarLayout();
  QDialog::done(r);
}

void TfrmEditorText::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The window is reused, so the flag set by the last close is cleared on every show.
  closingByButton_ = false;
  rvEditor->setFocus();
  rvEditorSelect();
}

// ------------------------------------------------------------------ lists, symbols, spacing

void TfrmEditorText::ActionBulletListExecute() {
  // The action checked itself when triggered.
  QAction* a = Command("actBulletList");
  // Checked means bullets are wanted for the selection, so the other two list buttons are
  // unchecked. Unchecked removes the lists.
  if (a->isChecked()) {
    Command("actNumberList")->setChecked(false);
    Command("actBulletAndNubmer")->setChecked(false);
    rvEditor->ApplyListStyle(MakeBulletListStyle(*rvs), 0, 0, false, false);
  } else {
    rvEditor->RemoveLists(false);
  }
}

void TfrmEditorText::actNumberListExecute() {
  QAction* a = Command("actNumberList");
  if (a->isChecked()) {
    Command("actBulletList")->setChecked(false);
    Command("actBulletAndNubmer")->setChecked(false);
    TCustomRichTextEdit* editor = rvEditor->GetActiveEditor();
    int s1 = 0, o1 = 0, s2 = 0, o2 = 0;
    editor->GetSelectionBounds(s1, o1, s2, o2, true);
    // Without a selection the caret's item is both ends of the range.
    if (s1 < 0) s1 = s2 = editor->CurItemNo();
    // The numbering style is built from the active editor's document, which may be a table cell,
    // and from the selected items.
    const int listNo = MakeNumberListStyle(*editor->RVData(), s1, s2);
    rvEditor->ApplyListStyle(listNo, 0, 0, false, false);
  } else {
    rvEditor->RemoveLists(false);
  }
}

void TfrmEditorText::actBulletAndNumberExecute() {
  TCustomRichTextEdit* editor = rvEditor->GetActiveEditor();
  int s1 = 0, o1 = 0, s2 = 0, o2 = 0;
  editor->GetSelectionBounds(s1, o1, s2, o2, true);
  if (s1 < 0) s1 = s2 = editor->CurItemNo();
  TListStyleChoice choice;
  // The dialog reads the active editor's document but chooses the list style in the root document,
  // which shares its style sheet.
  const bool ok =
      RunListStyleDialog(this, *editor->RVData(), s1, s2, *rvEditor->RVData(), choice);
  // The checkable menu action toggled itself when triggered, so the list buttons are set from the
  // text again, whether the dialog was confirmed or not.
  rvEditorSelect();
  if (!ok) return;
  if (choice.RemoveLists) rvEditor->RemoveLists(false);
  else if (choice.ListNo >= 0)
    rvEditor->ApplyListStyle(choice.ListNo, 0, choice.StartFrom, choice.UseStartFrom, false);
  rvEditorSelect();
}

void TfrmEditorText::actLineSpaceExecute() {
  const int paraNo = rvEditor->CurParaStyleNo();
  // The caret paragraph's spacing, else 100 percent, is the dialog's starting value.
  int percent = paraNo >= 0 && paraNo < rvs->ParaStyles().Count() ? rvs->ParaStyles().Items(paraNo)->LineSpacing
                                                                    : 100;
  if (!RunLineSpaceDialog(this, percent)) return;
  conversionLineSpacing_ = percent;
  ApplyParaConversion(pcLineSpacing);
}

void TfrmEditorText::actInsertSymbolExecute() {
  quint16 code = 0;
  QString fontName;
  int charset = 0;
  if (!RunInsertSymbolDialog(this, code, fontName, charset)) return;
  TCustomRichTextEdit* editor = rvEditor->GetActiveEditor();
  const int previous = editor->GetActualCurTextStyleNo();
  const int symbolStyle = SymbolTextStyle(*rvs, previous, fontName, charset);
  // The symbol gets its own text style for the font and character set chosen; the earlier style is
  // restored afterwards, so typing goes on as before.
  editor->SetCurTextStyleNo(symbolStyle);
  // The letter the grid showed, not its byte read as Latin-1.
  editor->InsertTextW(SymbolText(code, fontName, charset), false);
  editor->SetCurTextStyleNo(previous);
}

void TfrmEditorText::actPasteExecute() {
  const QMimeData* data = TCustomRichTextEdit::ClipboardData();
  // Text that the 8-bit code page cannot hold goes in as Unicode; the
  // program's own format keeps its formatting whatever the text holds.
  if (data && data->hasText() && !data->hasFormat(QString::fromLatin1(kRVFMimeType))) {
    const QString text = data->text();
    // The text goes to the 8-bit code page and back. If the round trip changes it, the code page
    // cannot hold some of its characters and it is pasted as Unicode.
    if (RawToWideString(AnsiToUnicode(0, UnicodeToAnsi(0, WideToRawString(text)))) != text) {
      rvEditor->PasteTextW();
      return;
    }
  }
  rvEditor->Paste();
}

void TfrmEditorText::actPasteUnicodeExecute() {
  const QMimeData* data = TCustomRichTextEdit::ClipboardData();
  // Nothing happens unless the clipboard holds text.
  if (data && data->hasText()) rvEditor->PasteTextW();
}

// ------------------------------------------------------------------ hyperlinks

void TfrmEditorText::selectWholeCaretItem(TCustomRichTextEdit* editor) {
  // Without a caret item nothing is selected; otherwise the selection covers the whole caret item.
  const int item = editor->CurItemNo();
  if (item < 0) return;
  editor->SetSelectionBounds(item, editor->GetOffsBeforeItem(item), item, editor->GetOffsAfterItem(item));
}

void TfrmEditorText::actHyperLinkExecute() {
  TCustomRichTextEdit* editor = rvEditor->GetActiveEditor();
  // The caret item's link tag, read before any selection changes, so it tells whether a link is
  // being edited.
  const QString oldTag = ItemBytesToText(editor->GetCurrentTag().Str);
  // With no selection the whole caret item is selected, so the link covers the item and not a
  // single point.
  if (!editor->SelectionExists()) selectWholeCaretItem(editor);
  TfrmBrowseLink dialog(this);
  dialog.SetStyleVisible(true);
  if (!oldTag.isEmpty()) {
    QString url, target, title, style;
    DecodeLinkProps(oldTag, url, target, title, style);
    dialog.SetLinkStyle(style);
    dialog.SetLinkTarget(target);
    dialog.SetLinkUrl(url);
    dialog.SetLinkTitle(title);
  }
  if (dialog.exec() != QDialog::Accepted) return;
  const QString url = dialog.GetLinkUrl();
  const QString newTag =
      EncodeLinkProps(url, dialog.GetLinkTarget(), dialog.GetLinkStyle(), dialog.GetLinkTitle());
  // The style conversion and the tag changes undo as one step.
  const OneUndoStep step(rvEditor);
  // An emptied address removes an existing link; an empty address with no link before does
  // nothing.
  if (!oldTag.isEmpty() && url.isEmpty()) {
    rvEditor->ApplyStyleConversion(tcRemoveLink);
    SetSelectionLinkTag(nullptr);
    Command("actRemoveHyperlink")->setEnabled(false);
  } else if (!url.isEmpty()) {
    rvEditor->ApplyStyleConversion(tcMakeLink);
    SetSelectionLinkTag(&newTag);
    Command("actRemoveHyperlink")->setEnabled(true);
  }
}

void TfrmEditorText::actRemoveHyperlinkExecute() {
  TCustomRichTextEdit* editor = rvEditor->GetActiveEditor();
  // Nothing is removed unless the caret is inside a link.
  if (editor->CurItemNo() < 0 || editor->GetCurrentTag().Str.isEmpty()) return;
  if (!editor->SelectionExists()) selectWholeCaretItem(editor);
  const OneUndoStep step(rvEditor);
  rvEditor->ApplyStyleConversion(tcRemoveLink);
  SetSelectionLinkTag(nullptr);
  Command("actRemoveHyperlink")->setEnabled(false);
}

void TfrmEditorText::SetSelectionLinkTag(const QString* tag) {
  TCustomRichTextEdit* editor = rvEditor->GetActiveEditor();
  TCustomRVData* doc = editor->RVData();
  int s1 = -1, o1 = 0, s2 = -1, o2 = 0;
  editor->GetSelectionBounds(s1, o1, s2, o2, true);
  if (s1 < 0) return;
  // Items touched only at their edge are left out. A selection from the end of item 3 to offset 2
  // of item 5 tags items 4 and 5; the checks keep at least one item.
  if (s1 != s2 || o1 != o2) {
    if (o1 >= editor->GetOffsAfterItem(s1) && s1 < s2) ++s1;
    if (o2 <= editor->GetOffsBeforeItem(s2) && s2 > s1) --s2;
  }
  const OneUndoStep step(editor);
  const QByteArray bytes = tag ? TextToItemBytes(*tag) : QByteArray();
  for (int i = s1; i <= s2 && i < doc->ItemCount(); ++i) {
    TRVTag t = doc->GetItemTag(i);
    t.Str = bytes;
    editor->SetItemTag(i, t);
    const int style = doc->GetItemStyle(i);
    // A tagged picture becomes a hot picture, so it acts as a link, and an untagged hot picture
    // becomes a plain picture again.
    if (tag && style == rvsPicture) editor->ConvertToHotPicture(i);
    else if (!tag && style == rvsHotPicture) editor->ConvertToPicture(i);
  }
}

// ------------------------------------------------------------------ pictures

namespace {

// The picture a double-click chose: the selected item, else the caret's.
int pictureToReplace(TCustomRichTextEdit* editor) {
  int s1 = -1, o1 = 0, s2 = -1, o2 = 0;
  editor->GetSelectionBounds(s1, o1, s2, o2, true);
  const TCustomRVData* d = editor->RVData();
  // A selection of exactly one item is tried first, then the caret's item; the first of them that
  // is a picture wins.
  for (const int itemNo : {s1 == s2 ? s1 : -1, editor->CurItemNo()})
    if (itemNo >= 0 && itemNo < d->ItemCount() &&
        (d->GetItemStyle(itemNo) == rvsPicture || d->GetItemStyle(itemNo) == rvsHotPicture))
      return itemNo;
  return -1;
}

}  // namespace

void TfrmEditorText::insertPictureFile(bool replace) {
  TCustomRichTextEdit* editor = rvEditor->GetActiveEditor();
  // Replacing needs a picture to replace; without one nothing happens.
  const int target = replace ? pictureToReplace(editor) : -1;
  if (replace && target < 0) return;
  // A replacement starts at the old picture's file, stored as the item's text.
  const QString start = replace ? ItemBytesToText(editor->RVData()->GetItemTextRaw(target)) : QString();
  const QString path = ChoosePictureFile ? ChoosePictureFile(replace ? QString() : ImagePath, start) : QString();
  if (path.isEmpty()) return;
  // Only inserts change the folder that later inserts start in.
  if (!replace) ImagePath = QFileInfo(path).absolutePath();
  QString error;
  std::unique_ptr<TRVGraphic> graphic = ReadPictureFile(path, &error);
  if (!graphic) {
    messageService().show(this, QStringLiteral("Cannot read picture from file ") + path, MB_OK | MB_ICONERROR);
    return;
  }
  if (replace) {
    // The new picture takes the old one's place and link, named by its file.
    editor->SetPictureInfo(target, path, std::move(graphic), 0, editor->RVData()->GetItemTag(target));
  } else {
    editor->InsertPicture(path, graphic, 0);
  }
}

void TfrmEditorText::actInsertPictureExecute() { insertPictureFile(false); }

QString SavePastedPicture(const TRVGraphic& graphic, const QString& folder, QString* error) {
  // Kept in its own format when a page can show it, else as PNG. A
  // metafile is kept as it is: pages show the picture it draws, and the
  // document keeps drawing it at any size.
  QByteArray bytes = graphic.Data;
  QString ext;
  if (graphic.ClassName == "TPNGObject") ext = QStringLiteral("png");
  else if (graphic.ClassName == "TGIFImage") ext = QStringLiteral("gif");
  else if (graphic.ClassName == "TJPEGImage") ext = QStringLiteral("jpg");
  else if (LooksLikeMetafile(bytes)) {
    const MetafileKind kind = ReadMetafileHeader(bytes).kind;
    // Data that looks like a metafile but whose header cannot be read is refused.
    if (kind == MetafileKind::None) {
      if (error) *error = QStringLiteral("The picture cannot be read.");
      return QString();
    }
    ext = kind == MetafileKind::Emf ? QStringLiteral("emf") : QStringLiteral("wmf");
  }
  if (ext.isEmpty()) {
    // Any other format is decoded and written as PNG into the same byte array, overwriting the
    // original bytes.
    const QImage image = DecodedPictureBytes(graphic.Data);
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&out, "PNG")) {
      if (error) *error = QStringLiteral("The picture cannot be read.");
      return QString();
    }
    ext = QStringLiteral("png");
  }
  // An empty folder is refused with the same message as one that cannot be created.
  if (folder.isEmpty() || !ForceFolder(folder)) {
    if (error) *error = QStringLiteral("Cannot create folder ") + folder;
    return QString();
  }
  QString file = IncludeTrailingSlash(folder) + QStringLiteral("paste.") + ext;
  while (QFileInfo::exists(file)) file = NextNumberedFileName(file);
  if (!WriteFileAtomic(file, bytes)) {
    if (error) *error = QStringLiteral("Cannot write file ") + file;
    return QString();
  }
  // The full path of the new file; every failure returns an empty string and sets Error when it is
  // given.
  return file;
}

void TfrmEditorText::namePastedPicture(TCustomRVItemInfo* item, TCustomRVData* data) {
  if (!item || !data || (item->StyleNo != rvsPicture && item->StyleNo != rvsHotPicture)) return;
  const int itemNo = data->GetItemNo(item);
  // A picture that already has a file name, stored as its item text, is left as it is.
  if (itemNo < 0 || !data->GetItemTextRaw(itemNo).isEmpty()) return;
  const auto* picture = static_cast<const TRVGraphicItemInfo*>(item);
  if (!picture->Image || picture->Image->IsEmpty()) return;
  // A picture that came without a file (pasted or dropped as picture data)
  // gets one, as the page's pasted pictures do: the page refers to its
  // pictures by their files.
  QString error;
  const QString file = SavePastedPicture(*picture->Image, ImportFolder, &error);
  if (file.isEmpty()) {
    messageService().show(this,
                          QStringLiteral("The picture has no file, so the exported page cannot show it: ") + error,
                          MB_OK | MB_ICONWARNING);
    return;
  }
  // The new path becomes the item text, so the picture is referred to by that file from now on.
  data->SetItemTextRaw(itemNo, TextToItemBytes(file));
}

void TfrmEditorText::rvEditorReadHyperlink(const QString& target, TRVTag& tag) {
  // A link read from another format keeps its address and nothing else.
  tag.Str = TextToItemBytes(EncodeLinkProps(target, QString(), QString(), QString()));
}

void TfrmEditorText::rvEditorRVDblClick(int styleNo) {
  if (styleNo != rvsPicture && styleNo != rvsHotPicture) return;
  // Double-clicking a picture offers a file to replace it.
  insertPictureFile(true);
}

// ------------------------------------------------------------------ the editor window's call

void PlaceEditorWindow(QWidget* window, QWidget* parent) {
  if (!window) return;
  if (parent) {
    // Owned by the caller's window, so the window manager keeps it above
    // that window and below dialogs opened over it, as a modal editor.
    QWidget* owner = parent->window();
    // The dialog becomes a child of the caller's top-level window and keeps its own window flags.
    if (owner != window && window->parentWidget() != owner) window->setParent(owner, window->windowFlags());
    // Centred over the owner window.
    window->move(owner->geometry().center() - window->rect().center());
  }
  // Centred on a smaller main window it could start off the screen's edge.
  if (const QScreen* screen = window->screen()) {
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Moved back inside the screen's free area. With an area 1920 wide and a frame 1500 wide at x
    // = 800, the largest x is 420, so the window moves 380 to the left; a frame wider than the
    // area goes to the left edge.
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() - frame.width() + 1));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1));
    window->move(window->pos() + QPoint(x - frame.x(), y - frame.y()));
  }
}

TColor TextBoxGround(const TXMLWebPage* page, const TXMLWebComponent* component) {
  // The box's own background colour comes first, then the page's background colour, else clNone.
  const TColor own = component ? HtmlToColor(component->GetAttr(QStringLiteral("bgcolor")).trimmed()) : clNone;
  if (own != clNone) return own;
  return page ? HtmlToColor(page->GetBodyAttr(QStringLiteral("backgroundcolor")).trimmed()) : clNone;
}

bool RunTextBoxEditor(QWidget* parent, TXMLWebPage* page, TXMLWebComponent* component, WItemComponent* item) {
  // Without a component or an item nothing happens and the answer is false.
  if (!component || !item) return false;
  TfrmEditorText* window = TfrmEditorText::Instance();
  const QString textColor = page ? page->GetBodyAttr(QStringLiteral("textcolor")) : QString();
  window->SetDefaultTextColor(textColor.isEmpty() ? clWindowText : HtmlToColor(textColor));
  const QString linkColor = page ? page->GetBodyAttr(QStringLiteral("hyperlinkcolor")) : QString();
  // Without a page link colour, the shared window keeps the colour it was given before.
  if (!linkColor.isEmpty()) window->SetHyperlinkColor(HtmlToColor(linkColor));
  // Every call starts in text mode.
  if (window->TableMode()) window->SetTableMode(false);
  window->LoadFromComponent(component, TextBoxGround(page, component));
  PlaceEditorWindow(window, parent);
  if (window->exec() != QDialog::Accepted) return false;
  // The content is written into the item's attribute list; the return value says whether links
  // changed.
  item->LinksChanged = window->SaveToComponent(component, &item->Items, false);
  // Files are counted as changed when the list holds an "exporthtml" attribute.
  item->FilesChanged = AttributeListHas(&item->Items, QStringLiteral("exporthtml"));
  return true;
}

}  // namespace tavolin
