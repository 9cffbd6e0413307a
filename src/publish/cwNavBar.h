#pragma once
// Navigation bars: a row or column of buttons, each a caption over an
// optional button picture, with a normal and a mouse-over look. The bar reads
// and writes the object's attributes and exports each button as two GIFs.

#include "model/gwGlobal.h"

#include <QString>

#include <memory>
#include <vector>

class QImage;
class QPainter;

namespace tavolin {

class TXMLWebComponent;

struct TNavBarRecord {
  QString Caption;
  QString Link;
  QString Target;
  int State = 0;
  int PreviewState = 0;  // the state the editor shows
};

// The object's "navcount", never more than its element has attributes: a
// count from a hostile file cannot make the writers loop for ever.
int NavButtonCount(const TXMLWebComponent* component);

class TNavBar {
 public:
  TNavBar();
  ~TNavBar();
  TNavBar(const TNavBar&) = delete;
  TNavBar& operator=(const TNavBar&) = delete;

  // ---- buttons ----
  int GetCount() const { return int(items_.size()); }
  TNavBarRecord* GetItem(int i) const;
  int Add(const TNavBarRecord& record);
  void Insert(int index, const TNavBarRecord& record);
  void Delete(int index);
  void Clear();
  void MoveUp(int i);
  void MoveDown(int i);

  // ---- settings ----
  QString FontName = QStringLiteral("Tahoma");
  int FontSize = 10;  // points
  TColor FontColor = 0x808080;
  int FontStyle = 1;  // bold 1, italic 2, underline 4, strike-out 8
  int NavStyle = 1;   // 1 vertical, 0 horizontal
  int NavSpace = 5;
  TColor ActiveColor = clNone;
  QString MouseOverSound;
  int TextAlign = 1;  // 0 left, 1 centre, 2 right
  int VerMargin = 0;
  int HorMargin = 0;
  int StoredWidth = 1;
  int StoredHeight = 1;

  void SetNavStyle(int v) { NavStyle = v; }
  void SetNavSpace(int v) { NavSpace = v; }
  void SetActiveColor(TColor v) { ActiveColor = v; }
  void SetMouseOverSound(const QString& v) { MouseOverSound = v; }
  void SetTextAlign(int v) { TextAlign = v; }
  void SetHorMargin(int v) { HorMargin = v; }

  QString NormalImage() const { return normalFile_; }
  QString MouseOverImage() const { return mouseOverFile_; }
  // Stores the name and loads the picture when the file exists.
  void SetNormalImage(const QString& fileName);
  // Falls back to the normal picture's file when its own does not exist.
  void SetMouseOverImage(const QString& fileName);
  const QImage* NormalPicture() const { return normalPic_.get(); }
  const QImage* MouseOverPicture() const { return mouseOverPic_.get(); }

  // ---- sizes ----
  int GetNavWidth() const;
  int GetNavHeight() const;
  int GetBarWidth() const;
  int GetBarHeight() const;

  void LoadFromComponent(const TXMLWebComponent* component);
  void SaveToComponent(TXMLWebComponent* component, TAttributeList* undo, bool write) const;

  // Draws button `index` with its top-left at (left, top); state -1 takes
  // the button's preview state.
  void DrawButton(QPainter& canvas, int left, int state, int index, int top) const;
  // Writes prefix + i + "i.gif" (normal) and prefix + i + "a.gif" (mouse-over)
  // for every button and returns the prefix (folder + "Nav" + five characters).
  QString ExportImages(const QString& folder) const;

 private:
  std::vector<std::unique_ptr<TNavBarRecord>> items_;
  QString normalFile_, mouseOverFile_;
  std::unique_ptr<QImage> normalPic_, mouseOverPic_;
};

}  // namespace tavolin
