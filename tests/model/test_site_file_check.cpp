// Two windows on one site file: a save over the file first checks that it is
// still the one this site read or last wrote, and asks before writing over
// what another window or program put there.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <utility>

#include "model/ModelTestUtil.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"

using namespace tavolin;
using tavolin::test::makeTempDir;

namespace {

// Records and answers like the test service; runs a step of a test while
// the first question is shown, as a user who takes a while to answer.
class AskingService : public RecordingMessageService {
 public:
  using MessageService::show;
  int show(QObject* owner, const QString& text, unsigned flags, const QString& caption) override {
    if (whileAsked) std::exchange(whileAsked, nullptr)();
    return RecordingMessageService::show(owner, text, flags, caption);
  }
  std::function<void()> whileAsked;
};

class SiteFileCheckTest : public tavolin::test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    auto s = std::make_unique<AskingService>();
    asking_ = s.get();
    boxes_ = s.get();
    previous_ = setMessageService(std::move(s));
    dir_ = makeTempDir("twowindows");
    file_ = dir_ + "shop.wss";
    TXMLWebSite first;
    first.NewSite();
    first.GetPage(0)->SetName("index");
    ASSERT_TRUE(first.SaveToFile(file_));
  }
  void TearDown() override {
    setMessageService(std::move(previous_));
    ModelTest::TearDown();
  }
  // One window's open site with one page renamed.
  static void rename(TXMLWebSite& site, const QString& name) { site.GetPage(0)->SetName(name); }
  static QString firstPageIn(const QString& path) {
    TXMLWebSite reader;
    return reader.LoadFromFile(path) == slSite ? reader.GetPage(0)->GetName() : QStringLiteral("<no site>");
  }
  QStringList questions() const {
    QStringList out;
    for (const auto& b : boxes_->boxes)
      if ((b.flags & 0xF) == MB_YESNO) out << b.text;
    return out;
  }

  AskingService* asking_ = nullptr;
  QString dir_, file_;

 private:
  std::unique_ptr<MessageService> previous_;
};

// What happens to the file between this window's opening and its save.
enum class Outside {
  Nothing,
  OtherWindowSaves,     // another window renames a page and saves
  RewrittenInPlace,     // same file, same size, other bytes
  ReplacedByRename,     // another file renamed over it
  Removed,
  TouchedOnly,          // a new time, the same bytes
  ReplacedBySameBytes,  // a copy of it put in its place
};

TEST_F(SiteFileCheckTest, ASaveAsksBeforeWritingOverAnotherSaveAndNoKeepsIt) {
  struct Case {
    const char* name;
    Outside outside;
    int answer;      // to the question, when one comes
    bool asked;
    bool saved;      // SaveToFile's result
  };
  const Case cases[] = {
      {"nothing changed", Outside::Nothing, IDNO, false, true},
      {"other window, No", Outside::OtherWindowSaves, IDNO, true, false},
      {"other window, Yes", Outside::OtherWindowSaves, IDYES, true, true},
      {"rewritten in place, No", Outside::RewrittenInPlace, IDNO, true, false},
      {"replaced, No", Outside::ReplacedByRename, IDNO, true, false},
      {"replaced, Yes", Outside::ReplacedByRename, IDYES, true, true},
      {"removed, No", Outside::Removed, IDNO, true, false},
      {"removed, Yes", Outside::Removed, IDYES, true, true},
      {"touched only", Outside::TouchedOnly, IDNO, false, true},
      {"same bytes put back", Outside::ReplacedBySameBytes, IDNO, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_->boxes.clear();
    boxes_->answers = {c.answer};
    // Both windows open the same file.
    TXMLWebSite seed;
    seed.NewSite();
    rename(seed, "index");
    QFile::remove(file_);
    ASSERT_TRUE(seed.SaveToFile(file_));
    TXMLWebSite mine, other;
    ASSERT_EQ(mine.LoadFromFile(file_), slSite);
    ASSERT_EQ(other.LoadFromFile(file_), slSite);
    rename(mine, "mine");
    QByteArray outsideBytes;
    switch (c.outside) {
      case Outside::Nothing:
        break;
      case Outside::OtherWindowSaves:
        rename(other, "theirs");
        ASSERT_TRUE(other.SaveToFile(file_));
        break;
      case Outside::RewrittenInPlace: {
        QByteArray bytes = readFile(file_);
        const qsizetype at = bytes.indexOf("\"index\"");
        ASSERT_GE(at, 0);
        bytes.replace(at, 7, "\"thine\"");
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        break;
      }
      case Outside::ReplacedByRename:
        rename(other, "theirs");
        ASSERT_TRUE(other.SaveToFile(dir_ + "elsewhere.wss"));
        ASSERT_TRUE(QFile::remove(file_));
        ASSERT_TRUE(QFile::rename(dir_ + "elsewhere.wss", file_));
        break;
      case Outside::Removed:
        ASSERT_TRUE(QFile::remove(file_));
        break;
      case Outside::TouchedOnly: {
        struct utimbuf t {1000000000, 1000000000};
        ASSERT_EQ(::utime(QFile::encodeName(file_).constData(), &t), 0);
        break;
      }
      case Outside::ReplacedBySameBytes: {
        const QByteArray bytes = readFile(file_);
        ASSERT_TRUE(QFile::remove(file_));
        ASSERT_TRUE(writeFile(file_, bytes));
        break;
      }
    }
    outsideBytes = readFile(file_);
    EXPECT_EQ(mine.SaveToFile(file_), c.saved);
    const QStringList asked = questions();
    ASSERT_EQ(asked.size(), c.asked ? 1 : 0) << boxes().join("\n").toStdString();
    if (c.asked) {
      EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(file_))) << asked[0].toStdString();
      EXPECT_TRUE(asked[0].contains(c.outside == Outside::Removed ? "removed" : "changed")) << asked[0].toStdString();
      // No is the button a stray Enter presses.
      EXPECT_TRUE(boxes_->boxes[0].flags & MB_DEFBUTTON2);
    }
    // Nothing but the question: a refusal the user chose needs no report.
    EXPECT_EQ(boxes().size(), asked.size()) << boxes().join("\n").toStdString();
    if (c.saved) {
      EXPECT_EQ(firstPageIn(file_), "mine");
    } else if (c.outside == Outside::Removed) {
      EXPECT_FALSE(QFileInfo::exists(file_));
    } else {
      EXPECT_EQ(readFile(file_), outsideBytes);
    }
  }
}

// Saves of the window's own, saves under a new name and a reopen ask nothing;
// the file the window knows moves with its saves.
TEST_F(SiteFileCheckTest, OwnSavesNewNamesAndReopensAskNothing) {
  TXMLWebSite mine, other;
  ASSERT_EQ(mine.LoadFromFile(file_), slSite);
  ASSERT_EQ(other.LoadFromFile(file_), slSite);
  rename(mine, "one");
  ASSERT_TRUE(mine.SaveToFile(file_));
  rename(mine, "two");
  ASSERT_TRUE(mine.SaveToFile(file_));
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
  // The other window, which read the file before those saves, is asked.
  rename(other, "theirs");
  boxes_->answers = {IDNO};
  EXPECT_FALSE(other.SaveToFile(file_));
  EXPECT_EQ(questions().size(), 1);
  EXPECT_EQ(firstPageIn(file_), "two");
  // Saved under a new name, it writes there without a word, and then that
  // file is the one it knows.
  boxes_->boxes.clear();
  const QString copy = dir_ + "copy.wss";
  ASSERT_TRUE(other.SaveToFile(copy));
  ASSERT_TRUE(other.SaveToFile(copy));
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
  EXPECT_EQ(other.GetDiskFile(), QFileInfo(copy).canonicalFilePath());
  // Opened again, the changed file is the one known.
  rename(other, "again");
  ASSERT_TRUE(other.SaveToFile(file_));
  ASSERT_EQ(mine.LoadFromFile(file_), slSite);
  rename(mine, "after reopen");
  EXPECT_TRUE(mine.SaveToFile(file_));
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
  EXPECT_EQ(firstPageIn(file_), "after reopen");
}

// Save As onto the open file by another spelling of its name is the same file.
TEST_F(SiteFileCheckTest, AnotherSpellingOfTheNameIsTheSameFile) {
  ASSERT_TRUE(QDir().mkpath(dir_ + "sub"));
  const QString link = dir_ + "linked";
  ASSERT_TRUE(QFile::link(dir_, link));
  const QString spellings[] = {dir_ + "sub/../shop.wss", dir_ + "./shop.wss", link + "/shop.wss"};
  int round = 0;
  for (const QString& spelling : spellings) {
    SCOPED_TRACE(spelling.toStdString());
    boxes_->boxes.clear();
    TXMLWebSite mine, other;
    ASSERT_EQ(mine.LoadFromFile(file_), slSite);
    ASSERT_EQ(other.LoadFromFile(file_), slSite);
    const QString theirs = QStringLiteral("theirs%1").arg(++round);
    rename(other, theirs);
    ASSERT_TRUE(other.SaveToFile(file_));
    rename(mine, "mine");
    boxes_->answers = {IDNO};
    EXPECT_FALSE(mine.SaveToFile(spelling));
    EXPECT_EQ(questions().size(), 1);
    EXPECT_EQ(firstPageIn(file_), theirs);
  }
}

// A copy of the open site (a backup) written over the open file is checked
// the same way, and the open site learns what it wrote; a copy written
// elsewhere leaves the open site's knowledge alone.
TEST_F(SiteFileCheckTest, CopiesOfTheSiteCheckTheOpenFileToo) {
  TXMLWebSite mine, other;
  ASSERT_EQ(mine.LoadFromFile(file_), slSite);
  ASSERT_EQ(other.LoadFromFile(file_), slSite);
  rename(other, "theirs");
  ASSERT_TRUE(other.SaveToFile(file_));
  {
    TXMLWebSite backup;
    backup.Assign(&mine);
    boxes_->answers = {IDNO};
    EXPECT_FALSE(backup.SaveToFile(file_));
    EXPECT_EQ(questions().size(), 1);
    EXPECT_EQ(firstPageIn(file_), "theirs");
    boxes_->answers = {IDYES};
    EXPECT_TRUE(backup.SaveToFile(file_));
    EXPECT_EQ(questions().size(), 2);
  }
  // The open site saves over what its copy wrote without a question.
  rename(mine, "mine");
  EXPECT_TRUE(mine.SaveToFile(file_));
  EXPECT_EQ(questions().size(), 2);
  {
    TXMLWebSite backup;
    backup.Assign(&mine);
    ASSERT_TRUE(backup.SaveToFile(dir_ + "backup.wss"));
  }
  rename(other, "theirs again");
  boxes_->answers = {IDYES};
  ASSERT_TRUE(other.SaveToFile(file_));
  EXPECT_EQ(questions().size(), 3);
  boxes_->answers = {IDNO};
  EXPECT_FALSE(mine.SaveToFile(file_));
  EXPECT_EQ(questions().size(), 4);
  EXPECT_EQ(firstPageIn(file_), "theirs again");
}

// Saving with the site's files asks before it copies anything, and No leaves
// the resource folder and the open site's references as they were.
TEST_F(SiteFileCheckTest, SavingWithFilesAsksFirst) {
  const QString pictures = makeTempDir("pictures");
  ASSERT_TRUE(writeFile(pictures + "logo.gif", "GIF89a-logo"));
  TXMLWebSite mine, other;
  ASSERT_EQ(mine.LoadFromFile(file_), slSite);
  ASSERT_EQ(other.LoadFromFile(file_), slSite);
  TXMLWebPage* page = mine.GetPage(0);
  TXMLWebComponent* picture = page->GetComponent(page->AddComponent(page->NewComponent(ckImage)));
  picture->SetAttr("src", pictures + "logo.gif");
  rename(other, "theirs");
  ASSERT_TRUE(other.SaveToFile(file_));
  QStringList pairs;
  boxes_->answers = {IDNO};
  EXPECT_FALSE(mine.SaveWithResources(file_, ".files", true, pairs));
  EXPECT_EQ(questions().size(), 1);
  EXPECT_FALSE(QFileInfo::exists(dir_ + "shop.files"));
  EXPECT_EQ(picture->GetAttr("src"), pictures + "logo.gif");
  EXPECT_EQ(firstPageIn(file_), "theirs");
  boxes_->answers = {IDYES};
  EXPECT_TRUE(mine.SaveWithResources(file_, ".files", true, pairs));
  EXPECT_EQ(questions().size(), 2);
  EXPECT_TRUE(QFileInfo::exists(dir_ + "shop.files/logo.gif"));
  EXPECT_EQ(firstPageIn(file_), "index");
}

// Another window saves while this one's user reads the question: the file
// is asked about again rather than written over unseen.
TEST_F(SiteFileCheckTest, ASaveDuringTheQuestionIsAskedAboutAgain) {
  TXMLWebSite mine, other, third;
  ASSERT_EQ(mine.LoadFromFile(file_), slSite);
  ASSERT_EQ(other.LoadFromFile(file_), slSite);
  ASSERT_EQ(third.LoadFromFile(file_), slSite);
  rename(other, "theirs");
  ASSERT_TRUE(other.SaveToFile(file_));
  asking_->whileAsked = [&] {
    rename(third, "third");
    boxes_->answers.prepend(IDYES);  // the third window's own question
    EXPECT_TRUE(third.SaveToFile(file_));
  };
  boxes_->answers = {IDYES, IDNO};
  rename(mine, "mine");
  EXPECT_FALSE(mine.SaveToFile(file_));
  // The third window's question, the first question and the second one.
  EXPECT_EQ(questions().size(), 3) << boxes().join("\n").toStdString();
  EXPECT_EQ(firstPageIn(file_), "third");
}

}  // namespace
