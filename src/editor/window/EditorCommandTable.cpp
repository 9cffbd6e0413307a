#include "editor/window/EditorCommandTable.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QHash>

#include <vector>

namespace tavolin {

namespace {

// One place of a menu or toolbar: "-" is a separator; any other key names an
// action (its object name), a submenu (its object name or title) or, for
// items that have no name of their own, their caption.
struct Place {
  const char* key;
  std::vector<Place> items;  // the submenu's own order, when it has one
};

const std::vector<Place>& menuBarLayout() {
  static const std::vector<Place> layout = {
      {"&File",
       {{"actFileNew", {}},
        {"actFileTemplate", {}},
        {"-", {}},
        {"actFileLoad", {}},
        {"&Recent Files", {}},
        {"-", {}},
        {"actFileSave", {}},
        {"actFileSaveAs", {}},
        {"actFileSaveAsBackup", {}},
        {"actFileSaveAsTemplate", {}},
        {"-", {}},
        {"mImport", {{"actFileImportHtml", {}}, {"actFileImportProject", {}}, {"actPageImport", {}}}},
        {"actFileExport", {}},
        {"-", {}},
        {"actFilePreview", {}},
        {"actFilePublish", {}},
        {"-", {}},
        {"actFileEmailPage", {}},
        {"-", {}},
        {"actFilePrint", {}},
        {"actFilePageSetup", {}},
        {"-", {}},
        {"actFileExit", {}}}},
      {"&Edit",
       {{"actUndo", {}},
        {"actRedo", {}},
        {"-", {}},
        {"actCut", {}},
        {"actCopy", {}},
        {"actPaste", {}},
        {"actDelete", {}},
        {"actSelectAll", {}},
        {"-", {}},
        {"actIncludeAll", {}},
        {"actIncludeOn", {}},
        {"-", {}},
        {"mLock", {}},
        {"actLockAll", {}},
        {"actUnlockAll", {}},
        {"-", {}},
        {"actShowGrid", {}},
        {"actSnapToGrid", {}},
        {"actGuideBorder", {}},
        {"Settings...", {}}}},
      // The page list between its separators is rebuilt each time the menu
      // opens: its items stay as they are.
      {"&Page", {}},
      {"mInsert",
       {{"actInserText", {}},
        {"&Image", {{"actInsertImage", {}}, {"actInsertLibrary", {}}}},
        {"Image Objects",
         {{"actInsertRollover", {}}, {"actInsertGallery", {}}, {"-", {}}, {"actInsertArtText", {}}}},
        {"&Shape", {{"actInsertRect", {}}, {"actInsertRoundRect", {}}, {"actInsertEllipse", {}}}},
        {"actInsertNavBar", {}},
        {"actInsertHR", {}},
        {"-", {}},
        {"actInsertTable", {}},
        {"mInsertHyperlink", {}},
        {"actInsertBookmark", {}},
        {"-", {}},
        {"actInsertMarquee", {}},
        {"&Flash", {{"actInsertFlash", {}}, {"actInsertFlashVideo", {}}, {"actInsertSlideShow", {}}}},
        {"&Media",
         {{"actInsertAudio", {}},
          {"-", {}},
          {"actInsertWinVideo", {}},
          {"actInsertRealVideo", {}},
          {"actInsertQuickTime", {}}}},
        {"Fo&rm",
         {{"actForm", {}},
          {"-", {}},
          {"actFormOneLine", {}},
          {"actFormMultiLine", {}},
          {"actFormCheckBox", {}},
          {"actFormRadioButton", {}},
          {"actFormDropMenu", {}},
          {"actFormPushButton", {}},
          {"actFormImageButton", {}},
          {"actFormHiddenField", {}},
          {"-", {}},
          {"mFormExample", {}}}},
        {"Add-&ons",
         {{"PayPal &Buttons",
           {{"actInsertPPBuyNow", {}},
            {"actInsertPPDonate", {}},
            {"actInsertPPAddCart", {}},
            {"actInsertPPViewCart", {}}}},
          {"actInsertPublishFile", {}}}},
        {"actInsertJavaScript", {}},
        {"actInsertScript", {}},
        {"-", {}},
        {"actInsertFrame", {}}}},
      {"For&mat",
       {{"actTextLink", {}},
        {"mColorAndBorder", {}},
        {"-", {}},
        {"actProperties", {}},
        {"actDocumentProperties", {}},
        {"mExtraCode", {}}}},
      {"&Arrange",
       {{"ActMoveFront", {}},
        {"ActMoveBack", {}},
        {"ActMoveAllFront", {}},
        {"ActMoveAllBack", {}},
        {"-", {}},
        {"actAlignLeft", {}},
        {"actAlignRight", {}},
        {"actAlignTop", {}},
        {"actAlignBottom", {}},
        {"actAlignAll", {}},
        {"-", {}},
        {"actGroup", {}},
        {"actUnGroup", {}},
        {"-", {}},
        {"actSize", {}}}},
      {"mTools", {{"mSiteMap", {}}, {"-", {}}, {"mOptions", {}}}},
      {"mHelp",
       {{"mWelcome", {}},
        {"mTest", {}},
        {"mContent", {}},
        {"-", {}},
        {"actHomePage", {}},
        {"actAbout", {}}}},
  };
  return layout;
}

const std::vector<const char*>& toolBarLayout() {
  static const std::vector<const char*> layout = {
      "actFileNew",      "actFileLoad",     "actFileSave",      "-",
      "actUndo",         "actRedo",         "-",                "tbInsertText",
      "tbsImageSubmenu", "tbInsertNavBar",  "tbInsertShapeSub", "-",
      "tbColorPicker",   "actHyperLink",    "-",                "actFilePreview",
      "actFilePublish"};
  return layout;
}

// widgetName: the name of the widget that shows the action in a toolbar.
bool matches(const QAction* a, const QString& key, const QString& widgetName) {
  if (a->isSeparator()) return false;
  if (a->objectName() == key) return true;
  if (const QMenu* m = a->menu()) return m->objectName() == key || m->title() == key;
  if (!widgetName.isEmpty() && widgetName == key) return true;
  return a->objectName().isEmpty() && a->text() == key;
}

// Takes the first action of the list that the key names.
QAction* take(QList<QAction*>& pool, const QString& key,
              const QHash<QAction*, QString>& widgetNames = {}) {
  for (qsizetype i = 0; i < pool.size(); ++i)
    if (matches(pool[i], key, widgetNames.value(pool[i]))) return pool.takeAt(i);
  return nullptr;
}

void arrangeMenu(QMenu* menu, const std::vector<Place>& layout) {
  if (!menu || layout.empty()) return;
  const QList<QAction*> before = menu->actions();
  QList<QAction*> pool;
  for (QAction* a : before)
    if (!a->isSeparator()) pool << a;
  for (QAction* a : before) {
    menu->removeAction(a);
    // Separators are made afresh; the old ones were the menu's own.
    if (a->isSeparator() && a->parent() == menu) a->deleteLater();
  }
  for (const Place& p : layout) {
    const QString key = QString::fromLatin1(p.key);
    if (key == QLatin1String("-")) {
      menu->addSeparator();
      continue;
    }
    QAction* a = take(pool, key);
    if (!a) continue;
    menu->addAction(a);
    if (a->menu()) arrangeMenu(a->menu(), p.items);
  }
  // Whatever the table does not name stays in the menu, after the rest.
  for (QAction* a : pool) menu->addAction(a);
}

void arrangeToolBar(QToolBar* bar) {
  if (!bar) return;
  // A button is made again when its action is added again: its menu and
  // popup mode go over to the new one.
  struct ButtonState {
    QPointer<QMenu> menu;
    QToolButton::ToolButtonPopupMode mode = QToolButton::DelayedPopup;
    Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly;
  };
  QHash<QAction*, ButtonState> states;
  const QList<QAction*> before = bar->actions();
  QList<QAction*> pool;
  for (QAction* a : before) {
    if (a->isSeparator()) continue;
    pool << a;
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
      ButtonState s;
      s.menu = b->menu();
      s.mode = b->popupMode();
      s.style = b->toolButtonStyle();
      // The button goes when its action leaves the bar; its menu must not.
      if (s.menu && s.menu->parent() == b) s.menu->setParent(bar, s.menu->windowFlags());
      states.insert(a, s);
    }
  }
  // Widget items (the colour picker) are known by their widget's name, read
  // before they leave the bar.
  QHash<QAction*, QString> widgetNames;
  for (QAction* a : pool)
    if (QWidget* w = bar->widgetForAction(a)) widgetNames.insert(a, w->objectName());
  for (QAction* a : before) {
    bar->removeAction(a);
    if (a->isSeparator() && a->parent() == bar) a->deleteLater();
  }
  for (const char* k : toolBarLayout()) {
    const QString key = QString::fromLatin1(k);
    if (key == QLatin1String("-")) {
      bar->addSeparator();
      continue;
    }
    if (QAction* a = take(pool, key, widgetNames)) bar->addAction(a);
  }
  for (QAction* a : pool) bar->addAction(a);
  for (auto it = states.begin(); it != states.end(); ++it) {
    auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(it.key()));
    if (!b) continue;
    if (it->menu && !it.key()->menu()) b->setMenu(it->menu);
    b->setPopupMode(it->mode);
    b->setToolButtonStyle(it->style);
  }
}

}  // namespace

void ArrangeCommandTable(QMenuBar* bar, QToolBar* toolBar) {
  if (bar) {
    QList<QAction*> pool = bar->actions();
    for (QAction* a : pool) bar->removeAction(a);
    for (const Place& p : menuBarLayout()) {
      QAction* a = take(pool, QString::fromLatin1(p.key));
      if (!a) continue;
      bar->addAction(a);
      arrangeMenu(a->menu(), p.items);
    }
    for (QAction* a : pool) bar->addAction(a);
  }
  arrangeToolBar(toolBar);
}

}  // namespace tavolin
