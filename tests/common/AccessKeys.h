#pragma once
// Access keys (Alt and a letter) that more than one command of a window
// answers: Qt then moves between them instead of acting, so a first press
// only focuses or selects. Walks the window's menu bar titles, its labelled
// buttons (tool bars among them), labels that lead to a field, tab titles
// and group titles, all of which answer in the one window (two on different
// pages of one stack never show together; those of another window it owns,
// a dialog it opened, answer there); and, one by one, every menu reachable
// from it (menu bar, buttons' menus, pop-up menus of the window), whose
// items answer only within it.

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

namespace tavolin::test {

// One line per clash: the key and who shares it. Menu items whose text is
// skipped (the recent files, named by the user's files) are left out.
namespace detail {

// Whether a and b stand on different pages of one stack.
inline bool neverShownTogether(const QWidget* a, const QWidget* b) {
  if (!a || !b) return false;
  QSet<const QWidget*> up;
  for (const QWidget* w = a; w; w = w->parentWidget()) up.insert(w);
  const QWidget* common = b;
  while (common && !up.contains(common)) common = common->parentWidget();
  return common && common != a && common != b && qobject_cast<const QStackedWidget*>(common);
}

}  // namespace detail

inline QStringList AccessKeyClashes(const QWidget* window, const QStringList& skippedSubmenus = {}) {
  QStringList clashes;
  struct Owner {
    QString what;
    const QWidget* widget;
  };
  using Owners = QHash<QString, QList<Owner>>;
  const auto collect = [](Owners& owners, const QString& where, const QString& text, const QWidget* widget) {
    const QString key = QKeySequence::mnemonic(text).toString(QKeySequence::PortableText);
    if (!key.isEmpty()) owners[key] << Owner{where + " \"" + text + "\"", widget};
  };
  const auto report = [&clashes](const Owners& owners) {
    for (auto it = owners.begin(); it != owners.end(); ++it) {
      const QList<Owner>& list = it.value();
      QStringList shared;
      for (qsizetype i = 0; i < list.size(); ++i)
        for (qsizetype j = i + 1; j < list.size(); ++j)
          if (!detail::neverShownTogether(list[i].widget, list[j].widget)) {
            if (!shared.contains(list[i].what)) shared << list[i].what;
            if (!shared.contains(list[j].what)) shared << list[j].what;
          }
      if (!shared.isEmpty()) clashes << it.key() + ": " + shared.join(", ");
    }
  };
  Owners inWindow;
  QList<const QMenu*> menus;
  const auto own = [window](const QWidget* w) { return w->window() == window; };
  for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
    for (const QAction* top : bar->actions()) {
      if (!own(bar)) break;
      collect(inWindow, "menu", top->text(), bar);
      if (top->menu()) menus << top->menu();
    }
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!own(button)) continue;
    collect(inWindow, "button " + button->objectName(), button->text(), button);
    if (const auto* tool = qobject_cast<const QToolButton*>(button); tool && tool->menu()) menus << tool->menu();
  }
  for (const QLabel* label : window->findChildren<QLabel*>())
    if (label->buddy() && own(label)) collect(inWindow, "label " + label->objectName(), label->text(), label);
  for (const QTabBar* tabs : window->findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count() && own(tabs); ++i) collect(inWindow, "tab", tabs->tabText(i), tabs);
  for (const QGroupBox* group : window->findChildren<QGroupBox*>())
    if (group->isCheckable() && own(group)) collect(inWindow, "group " + group->objectName(), group->title(), group);
  report(inWindow);
  for (const QMenu* menu : window->findChildren<QMenu*>()) menus << menu;
  QSet<const QMenu*> seen;
  while (!menus.isEmpty()) {
    const QMenu* menu = menus.takeFirst();
    if (seen.contains(menu)) continue;
    seen.insert(menu);
    Owners items;
    for (const QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      collect(items, "menu \"" + menu->title() + "\" item", a->text(), nullptr);
      if (a->menu() && !skippedSubmenus.contains(a->text())) menus << a->menu();
    }
    report(items);
  }
  return clashes;
}

}  // namespace tavolin::test
