#pragma once
// "Bullets and Numbering": a picture bullet, one of three plain bullets or
// one of five numbering forms (or none), shown as small pictures the engine
// draws from template list styles; the result is a list style and whether
// the selected paragraphs continue a neighbouring list or start anew.

#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QList>

#include <functional>
#include <memory>

#include "forms/common/DialogButtons.h"

class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tavolin {

class TCustomRVData;
class TRVListInfo;
class TRVReportHelper;
class TRVStyle;
struct TRVListPicture;

// A radio group whose items are pictures.
class TPictureRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TPictureRadioGroup(const QString& title, int columns, QWidget* parent = nullptr);
  void SetPictures(const QList<QImage>& pictures);
  int Count() const;
  // -1 when no item is chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const;

 private:
  QButtonGroup* group_ = nullptr;
  QGridLayout* grid_ = nullptr;
  int columns_ = 1;
};

class TfrmEditorListStyle : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmEditorListStyle(QWidget* parent = nullptr);
  ~TfrmEditorListStyle() override;

  // Pages of pgcpc.
  enum { pgImageBullet, pgBullet, pgNumbering };
  // Sizes of the item pictures and of the picture preview.
  static constexpr int kItemWidth = 72, kItemHeight = 48;
  static constexpr int kPreviewWidth = 150, kPreviewHeight = 100;
  // Picture files larger than this are not read.
  static constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;

  // Fills the dialog from the document and the selected items (in item
  // coordinates of that document): the form of the last selected paragraph's
  // list and the list styles of the paragraphs before and after the selection.
  void LoadFromDocument(const TCustomRVData& doc, int firstItemNo, int lastItemNo);

  // After OK: the new list style (nil: the lists are to be removed), the list
  // style of the document to continue (-1: none), the start value and whether
  // the first paragraph restarts at it.
  void GetListStyle(std::unique_ptr<TRVListInfo>& listStyle, int& listToContinue, int& startFrom,
                    bool& useStartFrom) const;

  // Draws list style Index of Sheet as three small list paragraphs into Bitmap.
  void DrawListPreview(QImage& bitmap, int index, TRVStyle& sheet);
  // Draws list style Index of the bullet templates into the picture preview.
  void ShowPicturePreview(int index);

  // What "Browse..." does with the chosen file; false (and a message) when
  // it is not a picture that can be read.
  bool LoadPicture(const QString& path);
  // The folder "Browse..." starts in.
  QString BrowseFolder() const;

  // Asks for a picture file, starting in a folder (a file dialog unless a test sets it).
  std::function<QString(const QString& startFolder)> ChooseImageFile;

  int PrevListNo() const { return prev_; }
  int NextListNo() const { return next_; }
  TRVStyle& Template1() { return *rvsTemplate1; }
  TRVStyle& Template2() { return *rvsTemplate2; }
  bool HasPicture() const { return !img.isNull(); }
  const QImage& Picture() const { return img; }
  const QImage& PicturePreview() const { return preview_; }
  const QList<QImage>& BulletImages() const { return il; }
  const QList<QImage>& NumberImages() const { return il2; }

  QTabWidget* pgcpc = nullptr;
  QWidget* tsImageBullet = nullptr;
  QWidget* tsBullet = nullptr;
  QWidget* tsNumbering = nullptr;
  QLineEdit* edtImage = nullptr;
  QPushButton* btnBrowse = nullptr;
  QLabel* imgPreview = nullptr;
  TPictureRadioGroup* rg1 = nullptr;
  TPictureRadioGroup* rg2 = nullptr;
  QRadioButton* rbContinue = nullptr;
  QRadioButton* rbStartFrom = nullptr;
  QSpinBox* seStartFrom = nullptr;

 private:
  void buildTemplates();
  void btnBrowseClick();
  void setTemplatePicture(const TRVListPicture& picture, int width);
  void drawPreview(QImage& bitmap, int index, TRVStyle& sheet, int paragraphs);

  std::unique_ptr<TRVStyle> rvsTemplate1, rvsTemplate2, rvstmp;
  std::unique_ptr<TRVReportHelper> helper;
  std::unique_ptr<TRVListPicture> imgPicture_;  // the picture as it is stored
  QImage img;                                   // the picture as it is shown
  QImage preview_;
  QList<QImage> il, il2;
  const TRVStyle* docStyle_ = nullptr;
  int prev_ = -1, next_ = -1;
};

// What the window's command does with the dialog's answer.
struct TListStyleChoice {
  bool RemoveLists = false;  // no list style: the selected paragraphs lose their lists
  int ListNo = -1;           // the list style to apply (-1: none can be applied)
  int StartFrom = 1;
  bool UseStartFrom = false;
};

// Picks the list style of the document's style sheet to apply. A numbering
// continues ListToContinue, else takes a list style that no item uses and
// equals the new one, else the new one is appended; so a numbering that does
// not continue always starts anew. A bullet list continues ListToContinue or
// takes an equal list style, appended when there is none. Doc is the whole
// (root) document, whose items tell which list styles are in use.
TListStyleChoice ChooseListStyleToApply(TCustomRVData& doc, const TRVListInfo* listStyle, int listToContinue,
                                        int startFrom, bool useStartFrom);

// The dialog for the selected items of Doc (the document being edited, a
// table cell's or the whole one); on OK, Choice says what to do in Root (the
// whole document, which shares Doc's style sheet). Exec stands in for the
// modal loop in tests.
bool RunListStyleDialog(QWidget* parent, const TCustomRVData& doc, int firstItemNo, int lastItemNo,
                        TCustomRVData& root, TListStyleChoice& choice,
                        const std::function<bool(TfrmEditorListStyle&)>& exec = {});

}  // namespace tavolin
