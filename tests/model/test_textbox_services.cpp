// The text-box editor registers its conversion services with the model; until
// it does, old text objects stay as they are.

#include "model/ModelTestUtil.h"
#include "model/TextBoxServices.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"

using namespace tavolin;

namespace {

// Fake services that record every default color passed in and every component converted.
// Conversion copies the component's "text" attribute into its rvf content and reports "unreadable"
// when that text is "BAD", otherwise an empty string, so a test can see both outcomes reach the
// caller.
class FakeTextBoxServices : public TextBoxServices {
 public:
  void SetDefaultTextColor(TColor color) override { colors.push_back(color); }
  QString ConvertOldComponent(TXMLWebComponent* component) override {
    component->SetRvf(component->GetAttr("text"));
    converted.push_back(component);
    // The problem report is empty for any text except "BAD"; the later steps check that this value
    // lands in the caller's string.
    return component->GetAttr("text") == "BAD" ? QStringLiteral("unreadable") : QString();
  }
  bool ImportHtml(TXMLWebComponent*, const QString&, TColor, const std::function<QString(int)>& = {}) override {
    return true;
  }
  std::vector<TColor> colors;
  std::vector<TXMLWebComponent*> converted;
};

class TextBoxServicesTest : public tavolin::test::ModelTest {};

TEST_F(TextBoxServicesTest, OldObjectsConvertOnlyWithAnEditor) {
  TXMLWebSite site;
  site.NewSite();
  TXMLWebPage* page = site.GetPage(0);
  TXMLWebComponent* c = page->GetComponent(page->AddComponent(page->NewComponent(ckText)));
  c->SetAttr("text", "OLDDOC");
  // No services are registered at the start, so conversion returns false and leaves both the
  // "text" and "newcode" attributes as they were.
  ASSERT_EQ(GetTextBoxServices(), nullptr);
  EXPECT_FALSE(ConvertOldTextComponent(c, 0x0000FF));
  EXPECT_EQ(c->GetAttr("newcode"), "");
  EXPECT_EQ(c->GetAttr("text"), "OLDDOC");

  FakeTextBoxServices fake;
  SetTextBoxServices(&fake);
  EXPECT_TRUE(ConvertOldTextComponent(c, 0x0000FF));
  // Services are unregistered right after use, so nothing registered here outlives the test.
  SetTextBoxServices(nullptr);
  ASSERT_EQ(fake.converted.size(), 1u);
  EXPECT_EQ(fake.converted[0], c);
  EXPECT_EQ(fake.colors, std::vector<TColor>({0x0000FF}));
  EXPECT_EQ(c->GetRvf(), "OLDDOC");
  // With the services unregistered again, a null component also gives false.
  EXPECT_FALSE(ConvertOldTextComponent(nullptr, 0));

  // What the conversion reports reaches the caller.
  SetTextBoxServices(&fake);
  // The string starts as "stale" so the check below shows that a successful conversion overwrites
  // it with the empty report.
  QString problem = "stale";
  EXPECT_TRUE(ConvertOldTextComponent(c, 0, &problem));
  EXPECT_EQ(problem, "");
  c->SetAttr("text", "BAD");
  EXPECT_TRUE(ConvertOldTextComponent(c, 0, &problem));
  EXPECT_EQ(problem, "unreadable");
  SetTextBoxServices(nullptr);
}

}  // namespace
