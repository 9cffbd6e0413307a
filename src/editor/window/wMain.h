#pragma once
// The frame window: starts and ends the program around the editor window.

#include <QMainWindow>
#include <QRect>

namespace tavolin {

class TfrmEditMain;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // Folders, settings, recent lists and the program clipboard; siteFile is
  // opened when the window is first shown (empty: a new site).
  explicit TfrmMain(const QString& siteFile = QString(), QWidget* parent = nullptr);
  // Saves the lists and settings and removes the working folder.
  ~TfrmMain() override;

  TfrmEditMain* editor() const { return editor_; }
  // The remembered normal bounds.
  QRect normalBounds() const { return bounds_; }
  // Shows the window normal or maximised as the settings say.
  void showAsSettingsSay();
  // Writes the settings keys, the window bounds included, in one update.
  bool WriteSettings();
  // Stored frame bounds moved onto a screen when their title bar would lie
  // on none, and no larger than the screen's free area.
  static QRect VisibleFrameBounds(const QRect& wanted);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ReadSettings();
  void createEditor();
  void FormShow();
  void FormDestroy();
  void updateCaption(const QString& editorCaption);

  TfrmEditMain* editor_ = nullptr;
  QString siteFile_;
  QRect bounds_{0, 0, 800, 600};
  bool shown_ = false;
  bool destroyed_ = false;
};

}  // namespace tavolin
