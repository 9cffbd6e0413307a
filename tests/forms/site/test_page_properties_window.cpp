// Page Properties run from the editor window as the program wires it: OK
// always records one undo step, and "Apply to all pages" one on every page.
#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>

#include "common/TestEnv.h"
#include "editor/window/EditorDialogs.h"
#include "editor/EditorSiteFixture.h"
#include "editor/EditorTestUtil.h"
#include "forms/site/wEditorBody.h"
#include "model/cwUndoRedo.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

namespace tavolin {
namespace {

struct PropertiesWindow : test::EditorSiteFixture {
  PropertiesWindow() : EditorSiteFixture(QStringLiteral("select.wss")) {}
  test::ScopedEditorDialogs keepDialogs;
  // The dialog as main() runs it, confirmed at once or after what act does.
  void run(const std::function<bool(TfrmEditorBody&)>& act) {
    EditorDialogs().pageProperties = [act](QWidget* parent, TXMLWebPage* p) {
      return RunPagePropertiesDialog(parent, p, act);
    };
    editor->action("actDocumentProperties")->trigger();
  }
  static const WItemBody* step(TXMLWebPage* p, int index) {
    return dynamic_cast<const WItemBody*>(p->GetUndoList()->Item(index));
  }
};

TEST(PagePropertiesWindow, OkWithoutChangesStillRecordsOneStep) {
  PropertiesWindow f;
  const auto ok = [](TfrmEditorBody&) { return true; };
  f.run(ok);  // a bare page takes the dialog's defaults
  ASSERT_EQ(f.undo()->Count(), 1);
  const QByteArray settled = f.page()->GetBodyNode().toXml();
  f.run(ok);  // nothing changes now
  ASSERT_EQ(f.undo()->Count(), 2);
  ASSERT_NE(PropertiesWindow::step(f.page(), 1), nullptr);
  EXPECT_TRUE(PropertiesWindow::step(f.page(), 1)->Items.isEmpty());
  EXPECT_EQ(f.page()->GetBodyNode().toXml(), settled);
  EXPECT_TRUE(f.editor->action("actUndo")->isEnabled());
  f.editor->actUndoExecute();
  EXPECT_EQ(f.page()->GetBodyNode().toXml(), settled);
  // Cancel records nothing.
  f.run([](TfrmEditorBody&) { return false; });
  EXPECT_EQ(f.undo()->Count(), 2);
}

TEST(PagePropertiesWindow, ApplyToAllPagesRecordsAStepOnEveryPage) {
  PropertiesWindow f;
  f.run([](TfrmEditorBody&) { return true; });
  TXMLWebPage* other = CurrentSite->GetPage(1);
  ASSERT_NE(other, nullptr);
  const int before = f.undo()->Count();
  // The Meta Tags tab of a page that already has them changes nothing here;
  // the other page gets its tags.
  f.run([](TfrmEditorBody& dlg) {
    dlg.BodyMainTabControl->setCurrentIndex(TfrmEditorBody::btMetaTags - 1);
    dlg.ApplyToAllPages();
    return false;
  });
  ASSERT_EQ(f.undo()->Count(), before + 1);
  ASSERT_NE(PropertiesWindow::step(f.page(), before), nullptr);
  EXPECT_TRUE(PropertiesWindow::step(f.page(), before)->Items.isEmpty());
  ASSERT_EQ(other->GetUndoList()->Count(), 1);
}

}  // namespace
}  // namespace tavolin
