// The engine's text-box services: HTML imported into a text object through
// the model's interface, as the page importer will call it.

#include <gtest/gtest.h>

#include "model/TextBoxServices.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "richtext/RVTextBoxServices.h"

using namespace tavolin;

// Turns a box's stored document into readable text: one line per paragraph, giving its alignment
// and then each item with its font, colour and any link target, in the form the expectation below
// spells out.
QString DumpTextBoxRvf(const QString& rvf);

namespace {

// Builds a new site and adds one text component to its first page; `c` only borrows the component,
// which the page owns once it has been added.
struct TextObject {
  TXMLWebSite site;
  TXMLWebComponent* c = nullptr;
  TextObject() {
    site.NewSite();
    auto made = site.GetPageAt(0)->NewComponent(ckText);
    // The pointer is taken before the move, because `made` is empty once it has been handed to the
    // page.
    c = made.get();
    site.GetPageAt(0)->AddComponent(std::move(made));
  }
};

// Registers the engine's services for one test.
struct Registered {
  // Clears any services first: the last test shows that registering keeps services already set, so
  // without this step the engine's own services might not be the ones tested.
  Registered() {
    SetTextBoxServices(nullptr);
    RegisterRichTextBoxServices();
  }
  // Clears the services again so that the next test starts with none set.
  ~Registered() { SetTextBoxServices(nullptr); }
};

}  // namespace

TEST(TextBoxServicesImport, HtmlBecomesTheObjectsDocumentAndHtml) {
  Registered reg;
  TextBoxServices* services = GetTextBoxServices();
  ASSERT_NE(services, nullptr);
  TextObject box;
  // The default colour shows up on plain text as `#0000ff`; the link text gets its own `#ff0000`,
  // underlined.
  services->SetDefaultTextColor(0x0000FF);
  ASSERT_TRUE(services->ImportHtml(
      box.c, QStringLiteral("<p align=center><b>Caf\u00e9</b> &amp; <a href=\"page 2.html\">more</a></p>"
                            "<img src=\"/etc/passwd\">")));
  // The expected link tag carries only the href; the other three link properties are left empty.
  const QString linkTag = EncodeLinkProps(QStringLiteral("page 2.html"), QString(), QString(), QString());
  EXPECT_EQ(DumpTextBoxRvf(box.c->GetRvf()).toStdString(),
            ("center|\"Caf\u00e9\"{Arial 10 b #0000ff}\" & \"{Arial 10 #0000ff}\"more\"{Arial 10 u #ff0000 link}->" +
             linkTag + "\nleft|[pic]")
                .toStdString());
  const QString html = box.c->GetHtmlCode();
  // The accented letter is written as a numeric character reference.
  EXPECT_TRUE(html.contains(QStringLiteral("Caf&#233;"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"page 2.html\""))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("file:///"))) << html.toStdString();
  const QString exportHtml = box.c->GetExportHtml();
  EXPECT_TRUE(exportHtml.contains(QStringLiteral("images:///"))) << exportHtml.toStdString();
  EXPECT_FALSE(exportHtml.contains(QStringLiteral("passwd")));
  // Import rejects a null component and returns false.
  EXPECT_FALSE(services->ImportHtml(nullptr, QStringLiteral("x")));
}

TEST(TextBoxServicesImport, OldObjectsStayUntouchedWithTheEngineAlone) {
  Registered reg;
  TextObject box;
  box.c->SetAttr("text", "OLDDOC");
  // With only the engine registered, conversion reports false and leaves both the old text and the
  // empty RVF as they were.
  EXPECT_FALSE(ConvertOldTextComponent(box.c, 0));
  EXPECT_EQ(box.c->GetAttr("text"), "OLDDOC");
  EXPECT_EQ(box.c->GetRvf(), "");
}

TEST(TextBoxServicesImport, RegistrationKeepsServicesAlreadyThere) {
  SetTextBoxServices(nullptr);
  TRichTextBoxServices other;
  SetTextBoxServices(&other);
  RegisterRichTextBoxServices();
  EXPECT_EQ(GetTextBoxServices(), &other);
  SetTextBoxServices(nullptr);
}
