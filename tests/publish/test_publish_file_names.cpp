// The names of a "publish file" object's files: a site file keeps them as
// the user chose them, plain or not (".htaccess", a name holding a line
// break), through a save and a reload; the export sends ".htaccess" under its
// own name, as the object is for, and writes a name that is no plain file
// name under a plain one, told once.

#include <QDir>
#include <QFileInfo>

#include "model/dwModelUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

class PublishFileNamesTest : public PublishTest {};

TEST_F(PublishFileNamesTest, ASiteFileKeepsTheNamesAndTheExportWritesThemPlainButForAHiddenOne) {
  // The files in the site's folder, where a site may name hidden ones.
  const QString dir = makeTempDir("own");
  const QString broken = dir + "notes\r\nfor you.txt";
  ASSERT_TRUE(writeFile(dir + ".htaccess", "Options -Indexes\n"));
  ASSERT_TRUE(writeFile(broken, "two lines\n"));
  ASSERT_TRUE(writeFile(dir + "plain.txt", "plain\n"));
  const QString files = JoinCommaText({dir + ".htaccess", broken, dir + "plain.txt"});

  TXMLWebSite site;
  site.NewSite();
  CurrentSite = &site;
  {
    TXMLWebPage* page = site.GetPageAt(0);
    auto made = page->NewComponent(ckPublishFile);
    made->SetId("pub1");
    made->SetLeft(10);
    made->SetTop(10);
    made->SetWidth(150);
    made->SetHeight(35);
    made->SetAttrInt("destination", 2);
    made->SetAttr("files", files);
    page->AddComponent(std::move(made));
  }
  const QString siteFile = dir + "names.wss";
  ASSERT_TRUE(site.SaveToFile(siteFile));
  TXMLWebSite reopened;
  ASSERT_EQ(reopened.LoadFromFile(siteFile), 1);
  CurrentSite = &reopened;
  TXMLWebComponent* pub = reopened.GetPageAt(0)->FindComponent("pub1");
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(pub->GetAttr("files"), files);
  EXPECT_EQ(SplitCommaText(pub->GetAttr("files")),
            QStringList({dir + ".htaccess", broken, dir + "plain.txt"}));

  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  ASSERT_TRUE(PublishSite(&reopened, &job, true)) << job.Errors().join('\n').toStdString();
  const QString out = job.OutputFolder;
  EXPECT_EQ(readFile(out + ".htaccess"), "Options -Indexes\n");
  EXPECT_EQ(readFile(out + "plain.txt"), "plain\n");
  // The name with a line break goes out under a plain name, told once.
  QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
  written.removeAll(".htaccess");
  written.removeAll("plain.txt");
  written.removeAll(reopened.GetPageAt(0)->GetFileName());
  ASSERT_EQ(written.size(), 1) << written.join(", ").toStdString();
  EXPECT_FALSE(written[0].contains('\r') || written[0].contains('\n')) << written[0].toStdString();
  EXPECT_EQ(readFile(out + written[0]), "two lines\n");
  const QStringList told = job.Notes().filter("which is no plain file name");
  ASSERT_EQ(told.size(), 1) << job.Notes().join('\n').toStdString();
  EXPECT_TRUE(told[0].contains(written[0])) << told[0].toStdString();
  CurrentSite = nullptr;
}

}  // namespace
}  // namespace tavolin::test
