// The picture list the gallery and slide-show dialogs share: every list
// beside the files keeps its row with its picture through moves and
// removes, the selection follows the picture, the list box shows the files
// in order, and OK needs a picture.
#include "forms/objects/PictureListDialog.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/TestEnv.h"
#include "model/gwGlobal.h"

namespace tavolin {
namespace {

// Files with one more list beside them: the notes.
class TwoLists : public TPictureListDialog {
 public:
  TwoLists() : TPictureListDialog(nullptr, {&files, &notes}) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NewPictureList(this));
    layout->addLayout(OkCancelRow());
  }
  void btnAddClick() override {
    for (const QString& f : ChoosePictures()) {
      files << f;
      notes << f.toUpper();
      lstFiles->addItem(f);
    }
  }
  void Load(const QStringList& f, const QStringList& n, int select) {
    files = f;
    notes = n;
    FitToFiles();
    ShowFiles(select);
  }
  void RowsRemoved() override { ++removed; }

  QStringList shown() const {
    QStringList out;
    for (int i = 0; i < lstFiles->count(); ++i) out << lstFiles->item(i)->text();
    return out;
  }

  QStringList files, notes;
  int removed = 0;
};

QStringList upper(const QStringList& l) {
  QStringList out;
  for (const QString& s : l) out << s.toUpper();
  return out;
}

TEST(PictureListDialog, MovesAndRemovesKeepEveryListInStepAndTheSelectionOnThePicture) {
  struct Case {
    const char* name;
    int select;  // before the click; -1: nothing selected
    QPushButton* TPictureListDialog::*button;
    QStringList files;  // after the click; each note stays with its file
    int selected;       // after the click
    int removedCalls;
  };
  const Case cases[] = {
      {"down from the top", 0, &TPictureListDialog::btnDown, {"b", "a", "c"}, 1, 0},
      {"down at the bottom", 2, &TPictureListDialog::btnDown, {"a", "b", "c"}, 2, 0},
      {"down without a selection", -1, &TPictureListDialog::btnDown, {"a", "b", "c"}, -1, 0},
      {"up from the bottom", 2, &TPictureListDialog::btnUp, {"a", "c", "b"}, 1, 0},
      {"up at the top", 0, &TPictureListDialog::btnUp, {"a", "b", "c"}, 0, 0},
      {"up without a selection", -1, &TPictureListDialog::btnUp, {"a", "b", "c"}, -1, 0},
      {"remove in the middle", 1, &TPictureListDialog::btnRemove, {"a", "c"}, 1, 1},
      {"remove the first", 0, &TPictureListDialog::btnRemove, {"b", "c"}, 0, 1},
      {"remove the last", 2, &TPictureListDialog::btnRemove, {"a", "b"}, 1, 1},
      {"remove without a selection", -1, &TPictureListDialog::btnRemove, {"a", "b", "c"}, -1, 0},
      {"remove all", 1, &TPictureListDialog::btnRemoveAll, {}, -1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TwoLists d;
    d.Load({"a", "b", "c"}, {"A", "B", "C"}, k.select);
    int told = 0;
    QObject::connect(d.lstFiles, &QListWidget::currentRowChanged, [&] { ++told; });
    (d.*k.button)->click();
    EXPECT_EQ(d.files, k.files);
    EXPECT_EQ(d.notes, upper(k.files));
    EXPECT_EQ(d.shown(), k.files);
    EXPECT_EQ(d.lstFiles->currentRow(), k.selected);
    EXPECT_EQ(d.removed, k.removedCalls);
    EXPECT_EQ(told, 0);  // the dialog hears of a remove through RowsRemoved only
  }
  // The last picture removed one by one empties every list.
  TwoLists d;
  d.Load({"a"}, {"A"}, 0);
  d.btnRemoveClick();
  EXPECT_TRUE(d.files.isEmpty());
  EXPECT_TRUE(d.notes.isEmpty());
  EXPECT_EQ(d.lstFiles->count(), 0);
  d.btnRemoveClick();  // nothing left: nothing happens
  EXPECT_EQ(d.removed, 1);
}

TEST(PictureListDialog, ListsFromAFileRunWithTheFilesAndTheListShowsThem) {
  TwoLists d;
  d.Load({"a", "b", "c"}, {"A"}, 5);  // a short list, a selection past the end
  EXPECT_EQ(d.notes, (QStringList{"A", "", ""}));
  EXPECT_EQ(d.shown(), d.files);
  EXPECT_EQ(d.lstFiles->currentRow(), -1);
  d.Load({"a"}, {"A", "B", "C"}, 0);  // a long one is cut
  EXPECT_EQ(d.notes, QStringList{"A"});
  EXPECT_EQ(d.shown(), QStringList{"a"});
  EXPECT_EQ(d.lstFiles->currentRow(), 0);
}

TEST(PictureListDialog, AddAsksInThePictureFolderWhichFollowsThePick) {
  const QString folder = test::makeTempDir("picklist");
  TwoLists d;
  ImagePath = "/start/";
  QString askedIn, filter;
  QStringList answer;
  d.ChooseFiles = [&](const QString& start, const QString& f) {
    askedIn = start;
    filter = f;
    return answer;
  };
  d.btnAdd->click();  // cancelled: nothing changes
  EXPECT_EQ(askedIn, "/start/");
  EXPECT_TRUE(filter.contains("*.gif")) << filter.toStdString();
  EXPECT_EQ(ImagePath, "/start/");
  EXPECT_TRUE(d.files.isEmpty());
  answer = {folder + "x.gif", folder + "y.png"};
  d.btnAdd->click();
  EXPECT_EQ(ImagePath, folder);
  EXPECT_EQ(d.files, answer);
  EXPECT_EQ(d.shown(), answer);
  ImagePath.clear();
}

TEST(PictureListDialog, OkNeedsAPicture) {
  TwoLists d;
  d.btnOK->click();
  EXPECT_NE(d.result(), QDialog::Accepted);
  d.Load({"a"}, {}, 0);
  d.btnOK->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  TwoLists cancelled;
  cancelled.Load({"a"}, {}, 0);
  cancelled.btnCancel->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace tavolin
