#pragma once
// One state of a link style (link, hover, active or visited): text colour,
// background, font, size and decoration.

#include <QWidget>

#include "model/dwWebCssStyle.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

namespace tavolin {

class TFrameCssEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameCssEditor(QWidget* parent = nullptr);

  void SetFontInfo(const TCssFontInfo& info);
  TCssFontInfo GetFontInfo() const;
  // Fills the font box: an empty entry (no font) first, then the names.
  void SetFontNames(const QStringList& names);
  // The Link tab keeps the loaded font and size: their controls are hidden.
  void HideFontAndSize();

  // Colour choices as the buttons' menus make them.
  void SetFontColor(TColor color);
  void SetBgColor(TColor color);

  QToolButton* btnFontColor = nullptr;
  QToolButton* btnBgColor = nullptr;
  QComboBox* lstFonts = nullptr;
  QSpinBox* SpinEdit_FontSize = nullptr;
  QCheckBox* cbNone = nullptr;
  QCheckBox* cbUnderline = nullptr;
  QCheckBox* cbLineThrough = nullptr;
  QCheckBox* cbOverline = nullptr;
  QCheckBox* cbBlink = nullptr;

 signals:
  void changed();

 private:
  void Changed();
  void buildColorButton(QToolButton* button, const QString& noChange, bool font);
  void redrawColorButtons();

  TCssFontInfo info_;
  bool loading_ = false;
  QLabel* lblFont_ = nullptr;
  QLabel* lblSize_ = nullptr;
  QLabel* lblPx_ = nullptr;
};

// Three sample links drawn in the link, hover and active states.
class TLinkStylePreview : public QWidget {
 public:
  explicit TLinkStylePreview(QWidget* parent = nullptr);
  void ShowNormal(const TCssFontInfo& link, const TCssFontInfo& hover, const TCssFontInfo& active);
  // The sample's rich text of one state (what the preview shows).
  static QString SampleHtml(const QString& text, const TCssFontInfo& info);

 private:
  QLabel* label_ = nullptr;
};

}  // namespace tavolin
