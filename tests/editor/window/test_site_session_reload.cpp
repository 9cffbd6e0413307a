// Random editing sessions in the page editor (selecting objects, aligning,
// grouping, locking, the clipboard, deleting, undo and redo), saved at
// random points, opened again and saved once more: the two site files are
// the same bytes and the page holds the same objects in the same places;
// the session goes on in the site opened again.
// TAVOLIN_SEED runs one seed of choice, TAVOLIN_SITE_SEEDS=first,count a range.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>

#include <random>
#include <string>

#include "common/SeedRange.h"
#include "editor/EditorSiteFixture.h"
#include "editor/window/wEditMain.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"

using namespace tavolin;

namespace {

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The page's objects: id, place, size and layer.
std::string objectsOf(const TXMLWebPage* page) {
  std::string out;
  for (int i = 0; i < page->GetComponentCount(); ++i) {
    const TXMLWebComponent* c = page->GetComponent(i);
    out += c->GetId().toStdString() + " " + std::to_string(c->GetLeft()) + "," + std::to_string(c->GetTop()) + " " +
           std::to_string(c->GetWidth()) + "x" + std::to_string(c->GetHeight()) + " z" +
           std::to_string(c->GetZOrder()) + "; ";
  }
  return out;
}

std::string sessionFault(unsigned seed) {
  test::ScopedEditorDialogs keepDialogs;
  test::EditorSiteFixture f(QStringLiteral("select.wss"), true);
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string log;
  static const char* const actions[] = {"actAlignLeft", "actAlignTop",  "actAlignRight", "actAlignBottom",
                                        "actGroup",     "actUnGroup",   "actCopy",       "actCut",
                                        "actPaste",     "actDelete",    "actUndo",       "actRedo",
                                        "actLockAll",   "actUnlockAll", "actSelectAll",  "actUndo"};
  for (int step = 0; step < 14; ++step) {
    if (pick(0, 2) == 0) {
      // A few objects of the page selected.
      f.editor->ClearSelection();
      std::string chosen;
      for (int i = 0; i < f.page()->GetComponentCount(); ++i)
        if (pick(0, 2) == 0) {
          const QString id = f.page()->GetComponent(i)->GetId();
          if (DesignElement* e = f.doc->getElementById("CMP-" + id)) {
            f.editor->SelectElement(e);
            chosen += id.toStdString() + ",";
          }
        }
      log += "select " + chosen + "; ";
    } else {
      const char* name = actions[pick(0, int(std::size(actions)) - 1)];
      QAction* a = f.editor->action(QString::fromLatin1(name));
      if (!a) return "no command " + std::string(name);
      log += std::string(name) + (a->isEnabled() ? "" : " (off)") + "; ";
      if (a->isEnabled()) a->trigger();
    }
    QApplication::processEvents();
    if (pick(0, 3) != 0) continue;
    // Saved, opened again and saved once more.
    const std::string before = objectsOf(f.page());
    const QString first = f.dir + "first.wss", second = f.dir + "second.wss";
    if (!f.editor->SaveSiteTo(first)) return "the site does not save after " + log;
    f.editor->OpenSite(first, false);
    f.doc = f.editor->designView()->document();
    QApplication::processEvents();
    if (!f.page()) return "the saved site does not open after " + log;
    const std::string after = objectsOf(f.page());
    if (after != before) return "opened again the page holds\n" + after + "\ninstead of\n" + before + "\nafter " + log;
    if (!f.editor->SaveSiteTo(second)) return "the site opened again does not save after " + log;
    const QByteArray a = fileBytes(first), b = fileBytes(second);
    if (a != b) {
      qsizetype at = 0;
      while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
      return "saved again the site file differs at byte " + std::to_string(at) + ": ..." +
             b.mid(std::max<qsizetype>(0, at - 80), 200).toStdString() + "\ninstead of ..." +
             a.mid(std::max<qsizetype>(0, at - 80), 200).toStdString() + "\nafter " + log;
    }
    log += "[saved and opened again] ";
  }
  return std::string();
}

TEST(SiteSessionReload, SavedSitesOpenAgainAsTheSameBytesAndObjects) {
  const test::SeedRange seeds = test::SeedsFromEnv({1, 4}, "TAVOLIN_SITE_SEEDS");
  const unsigned first = seeds.first;
  for (int i = 0; i < seeds.count; ++i) {
    const std::string fault = sessionFault(first + unsigned(i));
    EXPECT_EQ(fault, "") << "seed " << first + unsigned(i);
  }
}

}  // namespace
