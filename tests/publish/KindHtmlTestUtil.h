#pragma once
// Set-up shared by the tests of the scripted, plug-in, form and gallery kinds:
// a new site with two pages and objects made through the model API.

#include <QUrl>

#include <memory>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/ComponentHtml.h"
#include "publish/PublishTestUtil.h"

namespace tavolin::test {

using Attrs = QList<QPair<QString, QString>>;

class KindHtmlTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    site_.NewSite();
    page_ = site_.GetPageAt(0);
    page_->SetId(QStringLiteral("p1"));
    auto second = site_.NewPage();
    second->SetId(QStringLiteral("p2"));
    second->SetName(QStringLiteral("second"));
    site_.AddPage(std::move(second));
    CurrentSite = &site_;
  }
  // An object o1 at 10,20 sized 200 x 100, added to the first page.
  TXMLWebComponent* add(int kind, const Attrs& attrs, const QString& id = QStringLiteral("o1")) {
    auto c = page_->NewComponent(kind);
    c->SetId(id);
    c->SetZOrder(3);
    c->SetLeft(10);
    c->SetTop(20);
    c->SetWidth(200);
    c->SetHeight(100);
    for (const auto& a : attrs) c->GetAttrNode().setAttribute(a.first, a.second);
    TXMLWebComponent* raw = c.get();
    page_->AddComponent(std::move(c));
    return raw;
  }
  // The container start of o1 with its z-index.
  static QString box() {
    return QStringLiteral(
        "<div id=\"o1\" style=\"position:absolute; overflow:hidden; left:10px; top:20px; "
        "width:200px; height:100px; z-index:3");
  }
  static QString fileUrl(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
  }

  TXMLWebSite site_;
  TXMLWebPage* page_ = nullptr;
};

}  // namespace tavolin::test
