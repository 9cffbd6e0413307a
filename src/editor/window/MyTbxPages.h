#pragma once
// The "Site Contents" panel's tab control: tabs painted in the colours of the
// program's menus and toolbars, with the tab under the mouse shown hot.

#include <QTabBar>
#include <QTabWidget>

namespace tavolin {

// Where a tab's picture stands against its caption.
enum class TGlyphLayout { Left, Right, Top, Bottom };

// A page of TMyTBXPageControl.
class TMyTBXTabSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TMyTBXTabSheet(QWidget* parent = nullptr);

  TGlyphLayout GlyphLayout() const { return glyphLayout_; }
  void SetGlyphLayout(TGlyphLayout layout);
  // On: the page has the toolbars' background; off: the panel's colour.
  bool PaintThemeBackground() const { return paintThemeBackground_; }
  void SetPaintThemeBackground(bool on);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void repaintWithControl();
  TGlyphLayout glyphLayout_ = TGlyphLayout::Left;
  bool paintThemeBackground_ = false;
};

// The tab strip: every tab drawn here, hot tracking included.
class TMyTBXTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TMyTBXTabBar(QWidget* parent = nullptr);

  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool on);
  // The tab under the mouse, -1 for none.
  int HotTab() const { return hotTab_; }
  // Where the scroll arrows stand when the tabs do not fit; empty otherwise.
  QRect ScrollArrowsRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void setHotTab(int index);
  void drawTab(QPainter& p, int index, bool hot, bool selected) const;
  TGlyphLayout glyphLayoutOf(int index) const;
  int hotTab_ = -1;
  bool hotTrack_ = false;
};

class TMyTBXPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TMyTBXPageControl(QWidget* parent = nullptr);

  TMyTBXTabBar* TabBar() const { return bar_; }
  bool HotTrack() const { return bar_->HotTrack(); }
  void SetHotTrack(bool on) { bar_->SetHotTrack(on); }
  // The page area's frame, in the control's coordinates.
  QRect TabAreaRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TMyTBXTabBar* bar_;
};

}  // namespace tavolin
