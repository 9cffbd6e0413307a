#pragma once
// The shared colour choice of the program: every colour button opens the
// same dialog, whose custom colours carry over from one choice to the next
// and across runs (Misc/CustomColor of the settings file). The dialog itself
// is a widget: the program registers it (a test registers its answers).

#include <QString>
#include <QStringList>

#include <functional>

#include "model/gwGlobal.h"

class QObject;

namespace tavolin {

class TGlobalData {
 public:
  // Reads Misc/CustomColor from the settings file.
  TGlobalData();
  ~TGlobalData();
  TGlobalData(const TGlobalData&) = delete;
  TGlobalData& operator=(const TGlobalData&) = delete;

  // The colour dialog at the initial colour; false when cancelled or when no
  // dialog is registered.
  bool SelectColor(TColor initial, TColor* chosen, QObject* parent = nullptr);
  // "ColorA=FFFFFF,...": sixteen entries in the colour dialog's own form.
  QString GetCustomColors() const;
  void SetCustomColors(const QString& commaText);

  // The dialog: gets the initial colour and the custom colours (it may
  // change them), answers OK and the colour.
  using ColorChooser = std::function<bool(QObject* parent, TColor initial, TColor* chosen,
                                          QStringList* customColors)>;
  static void SetColorChooser(ColorChooser chooser);

 private:
  // Kept in the settings file as soon as a choice changes them, so that a
  // crash loses none.
  void saveCustomColors() const;

  QStringList custom_;
};

// The program's one instance, made on first use.
TGlobalData& GlobalData();

}  // namespace tavolin
