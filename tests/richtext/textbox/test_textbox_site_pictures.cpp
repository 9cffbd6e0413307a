// Pictures a text box names (items of its stored document, pictures of its
// HTML read when the box is opened) are files a site names: read only where
// the site may make the program read, relative names against the site's
// folder and never the working folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>

#include "common/TestEnv.h"
#include "common/WorkingFolder.h"
#include "model/gwCommonFunc.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

// A picture of 11 x 7: its size tells it from the placeholder.
void writePicture(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage img(11, 7, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

struct Files {
  QString site;     // the site's folder, "/" at the end
  QString cwd;      // the working folder
  QString hidden;   // a picture in a hidden folder of the home
  static Files make() {
    Files f;
    f.site = test::makeTempDir(QStringLiteral("site"));
    f.cwd = test::makeTempDir(QStringLiteral("cwd"));
    f.hidden = QDir::cleanPath(qEnvironmentVariable("HOME")) + QStringLiteral("/.private/face.png");
    writePicture(f.site + QStringLiteral("pics/own.png"));
    writePicture(f.cwd + QStringLiteral("pics/cwd.png"));
    writePicture(f.cwd + QStringLiteral(".face"));
    writePicture(f.hidden);
    return f;
  }
};

struct Case {
  const char* name;
  QString reference;
  bool read;
};

QList<Case> cases(const Files& f) {
  return {
      {"the site's own, by path", f.site + QStringLiteral("pics/own.png"), true},
      {"the site's own, relative", QStringLiteral("pics/own.png"), true},
      {"the site's own, relative with backslashes", QStringLiteral("pics\\own.png"), true},
      {"a hidden folder of the home", f.hidden, false},
      {"the working folder through /proc", QStringLiteral("/proc/self/cwd/pics/cwd.png"), false},
      {"relative, only in the working folder", QStringLiteral("pics/cwd.png"), false},
      {"relative hidden, only in the working folder", QStringLiteral(".face"), false},
      {"climbing out of the site's folder", QStringLiteral("../") + QFileInfo(QDir::cleanPath(f.cwd)).fileName() +
                                                 QStringLiteral("/pics/cwd.png"),
       false},
  };
}

QSize pictureSize(TCustomRVData& d, int itemNo) {
  auto* g = dynamic_cast<TRVGraphicItemInfo*>(d.GetItem(itemNo));
  return g && g->Image ? g->Image->Size() : QSize();
}

}  // namespace

TEST(TextBoxSitePictures, StoredDocumentsReadOnlyWhatTheSiteMayName) {
  const Files f = Files::make();
  test::WorkingFolderScope cwd(f.cwd);
  ReferenceFolderScope site(f.site);
  for (const Case& c : cases(f)) {
    SCOPED_TRACE(c.name);
    TextBoxDocument src;
    src.Data().AddTextW(QStringLiteral("x"), 0, 0);
    auto* g = new TRVGraphicItemInfo(&src.Data(), std::make_unique<TRVGraphic>("TBitmap", QByteArray()), 0);
    g->StyleNo = rvsPicture;
    g->ParaNo = -1;
    src.Data().AppendItem(TextToItemBytes(c.reference), g);
    QByteArray rvf;
    ASSERT_TRUE(src.Data().SaveRVF(rvf));
    // As drawn at export and as the editor window opens it.
    for (const bool editing : {false, true}) {
      TextBoxDocument doc;
      const QString stored = QString::fromLatin1(rvf.toBase64());
      ASSERT_EQ(editing ? doc.LoadForEditing(stored) : doc.Load(stored), TextBoxLoadResult::Loaded);
      const QSize expected = c.read ? QSize(11, 7) : doc.Style().InvalidPicture().size();
      EXPECT_EQ(pictureSize(doc.Data(), 1), expected) << editing;
      // The document keeps its name either way.
      EXPECT_EQ(ItemBytesToText(doc.Data().GetItemTextRaw(1)), c.reference);
    }
  }
}

TEST(TextBoxSitePictures, HtmlPicturesReadOnlyWhatTheSiteMayName) {
  const Files f = Files::make();
  test::WorkingFolderScope cwd(f.cwd);
  ReferenceFolderScope site(f.site);
  TextBoxLinkCodec codec;
  for (const Case& c : cases(f)) {
    QString slashed = c.reference;
    slashed.replace(u'\\', u'/');
    // Each form the HTML passes write, and a bare path.
    const QStringList forms = slashed.startsWith(u'/')
                                  ? QStringList{slashed, QStringLiteral("file://") + slashed,
                                                QStringLiteral("file:///") + slashed, QStringLiteral("images:///") + slashed}
                                  : QStringList{QStringLiteral("images:///") + slashed};
    for (const QString& src : forms) {
      SCOPED_TRACE(std::string(c.name) + " as " + src.toStdString());
      TextBoxDocument doc;
      ASSERT_TRUE(ImportTextBoxHtml(doc.Data(), QStringLiteral("<p>x<img src=\"%1\"></p>").arg(src), codec, 0, true));
      int picture = -1;
      for (int i = 0; i < doc.Data().ItemCount(); ++i)
        if (doc.Data().GetItemStyle(i) == rvsPicture) picture = i;
      const QSize size = picture >= 0 ? pictureSize(doc.Data(), picture) : QSize();
      if (c.read)
        EXPECT_EQ(size, QSize(11, 7));
      else
        EXPECT_NE(size, QSize(11, 7));
    }
  }
}

// A picture the site may not name counts as missing: one of that name in
// the pictures folder beside the site stands in, as for a moved site.
TEST(TextBoxSitePictures, ARefusedPictureIsLookedForBesideTheSiteLikeAMissingOne) {
  const Files f = Files::make();
  ReferenceFolderScope site(f.site);
  writePicture(f.site + QStringLiteral("images/face.png"));
  QString path = f.hidden;
  EXPECT_TRUE(LocatePictureFile(path, f.site + QStringLiteral("images/")));
  EXPECT_EQ(path, f.site + QStringLiteral("images/face.png"));
  QString own = f.site + QStringLiteral("pics/own.png");
  EXPECT_FALSE(LocatePictureFile(own, f.site + QStringLiteral("images/")));
  EXPECT_EQ(own, f.site + QStringLiteral("pics/own.png"));
}
