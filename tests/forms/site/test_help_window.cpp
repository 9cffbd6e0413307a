// The help window on the program's own help pages: it opens on the contents
// page with the pages' style, a click on a link between the pages shows the
// page it names, back, forward and the contents page go where a reader
// expects, and a link out of the help goes to the desktop, which says why
// when it cannot open it. No desktop browser is needed for any of it.

#include "editor/window/HelpWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <memory>

#include "common/TestEnv.h"
#include "platform/DesktopOpen.h"
#include "platform/MessageService.h"

namespace tavolin {
namespace {

// The middle of the first stretch of text the shown page links to href
// with, in the viewport's coordinates; invalid when there is none.
QPoint linkPoint(QTextBrowser* browser, const QString& href) {
  const QTextDocument* doc = browser->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid() || f.charFormat().anchorHref() != href) continue;
      QTextCursor c(browser->document());
      c.setPosition(f.position() + f.length() / 2);
      browser->setTextCursor(c);
      browser->ensureCursorVisible();
      return browser->cursorRect(c).center();
    }
  return QPoint(-1, -1);
}

struct HelpWindowTest : ::testing::Test {
  HelpWindowTest() {
    auto m = std::make_unique<RecordingMessageService>();
    boxes = m.get();
    oldBoxes = setMessageService(std::move(m));
    SetDesktopOpener([this](const QUrl& target, DesktopOpenFailed failed, QString* why) {
      opened << target;
      later = failed;
      if (refusal.isEmpty()) return true;
      *why = refusal;
      return false;
    });
  }
  ~HelpWindowTest() override {
    SetDesktopOpener({});
    setMessageService(std::move(oldBoxes));
  }
  QString page(const HelpWindow& w) const { return w.browser()->source().toLocalFile(); }

  const QString folder = test::dataPath("Help/");
  RecordingMessageService* boxes = nullptr;
  std::unique_ptr<MessageService> oldBoxes;
  QList<QUrl> opened;
  DesktopOpenFailed later;
  QString refusal;  // set: the desktop's opener cannot be started
};

TEST_F(HelpWindowTest, OpensOnTheContentsAndFollowsItsLinksBackAndForth) {
  HelpWindow w(folder);
  w.showPage();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(page(w), folder + "index.html");
  EXPECT_EQ(w.windowTitle(), "Tavolin Help");
  EXPECT_TRUE(w.browser()->toPlainText().contains("Getting started"));
  // The pages' style sheet is read: the heading in its colour.
  const QTextBlock heading = w.browser()->document()->begin();
  EXPECT_EQ(heading.text(), "Tavolin Help");
  ASSERT_FALSE(heading.begin().atEnd());
  EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor("#1F4E79"));
  EXPECT_FALSE(w.backAction()->isEnabled());
  EXPECT_FALSE(w.forwardAction()->isEnabled());

  // A click on a link of the contents shows that page.
  const QPoint at = linkPoint(w.browser(), "limits.html");
  ASSERT_GE(at.x(), 0);
  QTest::mouseClick(w.browser()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(page(w), folder + "limits.html");
  EXPECT_EQ(w.windowTitle(), "What Tavolin does not do - Tavolin Help");
  EXPECT_TRUE(w.browser()->toPlainText().contains("Names Tavolin writes"));
  EXPECT_TRUE(w.backAction()->isEnabled());

  // Back, forward, and the contents page from anywhere.
  w.backAction()->trigger();
  EXPECT_EQ(page(w), folder + "index.html");
  EXPECT_TRUE(w.forwardAction()->isEnabled());
  w.forwardAction()->trigger();
  EXPECT_EQ(page(w), folder + "limits.html");
  w.follow(QUrl("files.html#import"));
  EXPECT_EQ(page(w), folder + "files.html");
  EXPECT_EQ(w.browser()->source().fragment(), "import");
  w.contentsAction()->trigger();
  EXPECT_EQ(page(w), folder + "index.html");
  w.backAction()->trigger();
  EXPECT_EQ(page(w), folder + "files.html");
  // Shown again (F1 once more), it goes to the contents.
  w.showPage();
  EXPECT_EQ(page(w), folder + "index.html");
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(boxes->boxes.isEmpty());
}

// A link out of the help goes to the desktop and never into the window; one
// the desktop cannot open is told with why, at once or when the desktop
// gives up; an address of another kind, or a help page that is missing, is
// told too. The window keeps its page throughout.
TEST_F(HelpWindowTest, ALinkOutOfTheHelpGoesToTheDesktopOrSaysWhy) {
  HelpWindow w(folder);
  w.showPage(QUrl::fromLocalFile(folder + "limits.html"));
  const struct {
    const char* link;
    const char* refusal;       // the desktop's opener cannot be started: why
    const char* laterFailure;  // the desktop gives up later: why
    bool toDesktop;
    const char* told;  // empty: nothing
  } cases[] = {
      {"https://example.org/guide", "", "", true, ""},
      {"mailto:help@example.org", "", "", true, ""},
      {"https://example.org/guide", "no program could be started to show it", "", true,
       "https://example.org/guide could not be opened (no program could be started to show it)."},
      {"https://example.org/later", "", "no web browser is set up on this desktop", true,
       "https://example.org/later could not be opened (no web browser is set up on this desktop)."},
      {"javascript:alert(1)", "", "", false,
       "javascript:alert(1) could not be opened (the help opens only web and mail addresses outside itself)."},
      {"missing.html", "", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    opened.clear();
    boxes->boxes.clear();
    refusal = QString::fromLatin1(c.refusal);
    const QUrl link(QString::fromLatin1(c.link));
    w.follow(link);
    EXPECT_EQ(page(w), folder + "limits.html");
    if (c.toDesktop) {
      ASSERT_EQ(opened.size(), 1);
      EXPECT_EQ(opened[0], link);
      if (*c.laterFailure) later(QString::fromLatin1(c.laterFailure));
    } else {
      EXPECT_TRUE(opened.isEmpty());
    }
    if (QByteArray(c.link) == "missing.html") {
      ASSERT_EQ(boxes->boxes.size(), 1);
      EXPECT_EQ(boxes->boxes[0].text, folder + "missing.html could not be opened (there is no such file).");
      continue;
    }
    if (*c.told) {
      ASSERT_EQ(boxes->boxes.size(), 1);
      EXPECT_EQ(boxes->boxes[0].text.toStdString(), c.told);
    } else {
      EXPECT_TRUE(boxes->boxes.isEmpty());
    }
  }
}

}  // namespace
}  // namespace tavolin
