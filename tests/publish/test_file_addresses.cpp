// "file:" addresses in a site's references, in every kind of object the
// export writes: a file of this computer (file:///path, file://localhost/path)
// is collected and linked by its export name, sent or not; any other form (a
// network path, a host of its own) is linked by no address, so no exported
// file names a path of any computer. Links the user typed stay as typed.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "publish/PageHtml.h"
#include "publish/PublishTestUtil.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

namespace tavolin::test {
namespace {

// One object of each kind that names a file, each naming @REF@, and the
// page background naming it too.
const char* const kObjects =
    "<body bgimage=\"@REF@\" bgpreview=\"@REF@\" bgsound=\"@REF@\">"
    "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
    "originwidth=\"8\" originheight=\"8\" src=\"@REF@\" previewfile=\"@REF@\" filename=\"image100\"/>"
    "<Component type=\"3\" id=\"image2\" zorder=\"1\" left=\"20\" top=\"1\" width=\"8\" height=\"8\" "
    "originwidth=\"8\" originheight=\"8\" src=\"@REF@\" filename=\"image101\" thumbnail=\"1\"/>"
    "<Component type=\"17\" id=\"media1\" zorder=\"2\" left=\"1\" top=\"20\" width=\"200\" height=\"40\" "
    "embedtype=\"1\" src=\"@REF@\"/>"
    "<Component type=\"17\" id=\"media2\" zorder=\"3\" left=\"1\" top=\"70\" width=\"200\" height=\"40\" "
    "embedtype=\"2\" src=\"@REF@\"/>"
    "<Component type=\"6\" id=\"flash1\" zorder=\"4\" left=\"1\" top=\"120\" width=\"100\" height=\"100\" "
    "src=\"@REF@\"/>"
    "<Component type=\"23\" id=\"video1\" zorder=\"5\" left=\"110\" top=\"120\" width=\"100\" height=\"100\" "
    "src=\"@REF@\"/>"
    "<Component type=\"4\" id=\"shape1\" zorder=\"6\" left=\"1\" top=\"230\" width=\"50\" height=\"50\" "
    "fillstyle=\"-1\" fillmode=\"0\" fillimage=\"@REF@\"/>"
    "<Component type=\"9\" id=\"hr1\" zorder=\"7\" left=\"1\" top=\"290\" width=\"100\" height=\"10\" "
    "usimage=\"1\" previewfile=\"@REF@\"/>"
    "<Component type=\"13\" id=\"roll1\" zorder=\"8\" left=\"1\" top=\"310\" width=\"8\" height=\"8\" "
    "previewfile=\"@REF@\" preloadpreviewfile=\"@REF@\" mouseoversound=\"@REF@\"/>"
    "<Component type=\"14\" id=\"button1\" zorder=\"9\" left=\"1\" top=\"330\" width=\"8\" height=\"8\" "
    "formtype=\"7\" previewfile=\"@REF@\"/>"
    "<Component type=\"18\" id=\"frame1\" zorder=\"10\" left=\"1\" top=\"350\" width=\"100\" height=\"100\" "
    "frametype=\"1\" src=\"@REF@\"/>"
    "<Component type=\"22\" id=\"pay1\" zorder=\"11\" left=\"1\" top=\"460\" width=\"80\" height=\"30\" "
    "imagetype=\"0\" image=\"@REF@\"/>"
    "<Component type=\"8\" id=\"script1\" zorder=\"12\" left=\"1\" top=\"500\" width=\"80\" height=\"30\" "
    "jspaser=\"2\" jsimagesrc=\"@REF@\" filename=\"script1\"/>"
    "<Component type=\"8\" id=\"scroller1\" zorder=\"13\" left=\"1\" top=\"540\" width=\"300\" height=\"60\" "
    "jspaser=\"5\" files=\"@REF@\" links=\"download://@REF@\"/>"
    "<Component type=\"24\" id=\"gallery1\" zorder=\"14\" left=\"1\" top=\"610\" width=\"300\" height=\"100\" "
    "files=\"@REF@\" imgwidths=\"8\" imgheights=\"8\" thumb=\"1\" prefix=\"tn_\" thumbwidth=\"4\" "
    "thumbheight=\"4\" imgtarget=\"0\"/>"
    "<Component type=\"21\" id=\"show1\" zorder=\"15\" left=\"1\" top=\"720\" width=\"100\" height=\"80\" "
    "filename=\"show1\" files=\"@REF@\" links=\"download://@REF@\"/>"
    "<Component type=\"5\" id=\"nav1\" zorder=\"16\" left=\"1\" top=\"810\" width=\"100\" height=\"20\" "
    "navcount=\"1\" navtext0=\"Home\" navurl0=\"download://@REF@\" mouseoversound=\"@REF@\"/>"
    "<Component type=\"2\" id=\"text1\" zorder=\"17\" left=\"1\" top=\"840\" width=\"100\" height=\"20\" "
    "linkurl=\"download://@REF@\"/>"
    "<Component type=\"20\" id=\"pub1\" zorder=\"18\" left=\"1\" top=\"870\" width=\"100\" height=\"20\" "
    "destination=\"3\" files=\"@REF@\"/>"
    "</body>";

class FileAddressTest : public PublishTest {
 protected:
  // Every file below folder, read whole.
  static QList<QPair<QString, QByteArray>> writtenFiles(const QString& folder) {
    QList<QPair<QString, QByteArray>> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      out << qMakePair(QDir(folder).relativeFilePath(f), readFile(f));
    }
    return out;
  }
};

TEST_F(FileAddressTest, EveryObjectLinksAFileOfThisComputerByItsNameAndAnyOtherByNoAddressAndTypedLinksStay) {
  const QString dir = makeTempDir("fileaddr");
  const QString d = QDir::cleanPath(dir);
  makePicture(dir + "pics/a.png", 8, 8, Qt::red);
  const struct {
    const char* what;
    QString ref;
    bool here;        // a file of this computer: collected by its export name
    const char* name;  // that name
    bool sent;
  } forms[] = {
      {"file:///path", "file://" + d + "/pics/a.png", true, "a.png", true},
      {"file://localhost/path", "file://localhost" + d + "/pics/a.png", true, "a.png", true},
      {"file:///path of a missing file", "file://" + d + "/pics/gone.png", true, "gone.png", false},
      {"file:////host (network path)", "file:////tvlhost/share/tvlsecret.png", false, "", false},
      {"FILE:////host in capitals", "FILE:////tvlhost/share/tvlsecret.png", false, "", false},
      {"file://///host", "file://///tvlhost/share/tvlsecret.png", false, "", false},
      {"file://host/path", "file://tvlhost/share/tvlsecret.png", false, "", false},
      {"file://localhost//host", "file://localhost//tvlhost/share/tvlsecret.png", false, "", false},
      {"file:///%2F%2Fhost", "file:///%2Ftvlhost/share/tvlsecret.png", false, "", false},
      {"file:\\\\host\\share", "file:\\\\tvlhost\\share\\tvlsecret.png", false, "", false},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.what);
    QByteArray body = kObjects;
    body.replace("@REF@", f.ref.toUtf8().replace("&", "&amp;"));
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
                           "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\">" + body +
                           "</page>\n</site>\n";
    ASSERT_TRUE(writeFile(dir + "site.wss", xml));
    TXMLWebSite site;
    ASSERT_EQ(site.LoadFromFile(dir + "site.wss"), 1);
    CurrentSite = &site;
    TSitePublishInfo job;
    job.OutputFolder = makeTempDir("out");
    PublishSite(&site, &job, true);
    const QString log = (job.Errors() + job.Notes()).join('\n');
    const auto files = writtenFiles(job.OutputFolder);
    ASSERT_FALSE(files.isEmpty());
    const QByteArray page = readFile(job.OutputFolder + "index.html");
    ASSERT_FALSE(page.isEmpty());
    // No written file carries a file: address or a path of any computer.
    for (const auto& [name, bytes] : files) {
      SCOPED_TRACE(name.toStdString());
      for (const QByteArray& mark : {QByteArray("tvlhost"), QByteArray("tvlsecret"), d.toUtf8(), QByteArray("file:")}) {
        const qsizetype at = bytes.toLower().indexOf(mark.toLower());
        EXPECT_LT(at, 0) << mark.constData() << " in: " << bytes.mid(std::max<qsizetype>(0, at - 200), 300).constData();
      }
    }
    if (f.here) {
      // Linked by its export name; sent when it is here.
      EXPECT_TRUE(page.contains(QByteArray("images/") + f.name)) << page.constData();
      EXPECT_TRUE(page.contains(QByteArray("files/") + f.name)) << page.constData();
      EXPECT_EQ(QFileInfo(job.OutputFolder + "images/" + f.name).isFile(), f.sent);
      EXPECT_FALSE(log.contains("another computer")) << log.toStdString();
    } else {
      // The preview hands the browser no address of the other computer
      // either (a gallery's thumbnail is named in the working folder).
      const QString preview = PageToHtml(site.GetPage(0), nullptr, false);
      EXPECT_FALSE(preview.contains("tvlhost")) << preview.toStdString();
      // Never read, and told once as not sent.
      EXPECT_EQ(log.count("Not sent: " + f.ref + " names a file of another computer"), 1) << log.toStdString();
      EXPECT_FALSE(job.Errors().isEmpty());
    }
  }
  // Links the user typed are written as typed, file: addresses too; the
  // files the page shows follow the rule above.
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<site version=\"3.0\"><css/><components/>\n"
      "<page id=\"p1\" name=\"index\" ext=\".html\" pageindex=\"0\"><body>"
      "<Component type=\"3\" id=\"image1\" zorder=\"0\" left=\"1\" top=\"1\" width=\"8\" height=\"8\" "
      "originwidth=\"8\" originheight=\"8\" src=\"file:////tvlhost/share/tvlsecret.png\" filename=\"image100\" "
      "linkurl=\"file:///etc/hostname\"/>"
      "<Component type=\"2\" id=\"text1\" zorder=\"1\" left=\"1\" top=\"40\" width=\"100\" height=\"20\" "
      "linkurl=\"file:////tvlhost/typed.html\"/>"
      "</body></page>\n</site>\n";
  ASSERT_TRUE(writeFile(dir + "typed.wss", xml));
  TXMLWebSite site;
  ASSERT_EQ(site.LoadFromFile(dir + "typed.wss"), 1);
  CurrentSite = &site;
  TSitePublishInfo job;
  job.OutputFolder = makeTempDir("out");
  PublishSite(&site, &job, true);
  const QByteArray page = readFile(job.OutputFolder + "index.html");
  EXPECT_TRUE(page.contains("<a href=\"file:///etc/hostname\"")) << page.constData();
  EXPECT_TRUE(page.contains("<a href=\"file:////tvlhost/typed.html\"")) << page.constData();
  EXPECT_FALSE(page.contains("tvlsecret")) << page.constData();
  CurrentSite = nullptr;
}

}  // namespace
}  // namespace tavolin::test
