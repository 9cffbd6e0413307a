#pragma once
// Program-wide services of the editor: the shared colour dialog with its
// custom colours, the once-only hints, and which object kinds carry a link.

#include <QString>
#include <QStringList>

#include <functional>

#include "model/gwGlobal.h"

class QWidget;

namespace tavolin {

class TGlobalData {
 public:
  // Reads Misc/CustomColor from the settings file.
  TGlobalData();
  ~TGlobalData();
  TGlobalData(const TGlobalData&) = delete;
  TGlobalData& operator=(const TGlobalData&) = delete;

  // The colour dialog at the initial colour; false when cancelled. Custom
  // colours carry over from one choice to the next.
  bool SelectColor(TColor initial, TColor* chosen, QWidget* parent = nullptr);
  // "ColorA=FFFFFF,...": sixteen entries in the colour dialog's own form.
  QString GetCustomColors() const;
  void SetCustomColors(const QString& commaText);

  // Replaces the colour dialog (tests): gets the initial colour and the
  // custom colours (may change them), answers OK and the colour.
  using ColorChooser = std::function<bool(QWidget* parent, TColor initial, TColor* chosen,
                                          QStringList* customColors)>;
  static void SetColorChooser(ColorChooser chooser);

 private:
  // Kept in the settings file as soon as a choice changes them, so that a
  // crash loses none.
  void saveCustomColors() const;

  QStringList custom_;
};

// The program's one instance; created on first use when none was made.
TGlobalData& GlobalData();

// Once-only hints: index 0 the note shown after inserting HTML code. Shows
// the hint unless it was switched off; returns whether it was shown.
bool ShowOnceHint(int index, QWidget* parent = nullptr);
// Replaces the hint window (tests): gets the text, returns whether "Don't
// show this message again" was ticked.
using HintRunner = std::function<bool(QWidget* parent, const QString& text)>;
void SetHintRunner(HintRunner runner);

// Text, image, rectangle, marquee, rule, rounded rectangle, ellipse,
// rollover image and art text carry a link of their own.
bool IsLinkableKind(int kind);

}  // namespace tavolin
