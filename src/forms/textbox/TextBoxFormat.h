#pragma once
// The text-box editor's formatting rules: a numeric conversion code and the
// state of the tools turn a text or paragraph style into the converted one,
// which is an existing equal style of the sheet or a new one appended.

#include <QString>

#include "platform/PlatformColors.h"

namespace tavolin {

class TCustomRVData;
class TRVStyle;

// Text-style conversion codes.
enum TTextConversion {
  tcBold = 1,
  tcItalic = 2,
  tcUnderline = 3,
  tcFontName = 4,
  tcNone = 5,
  tcFontSize = 6,
  tcColor = 7,
  tcHighlight = 8,
  tcMakeLink = 9,
  tcRemoveLink = 10,
};
// Paragraph conversion codes.
enum TParaConversion { pcAlignment = 1, pcIndent = 2, pcDeIndent = 3, pcLineSpacing = 5 };

// What the tools say when a conversion runs.
struct TTextTools {
  bool Bold = false, Italic = false, Underline = false;
  QString FontName = QStringLiteral("Arial");
  int FontSize = 10;
  TColor FontColor = clWindowText;
  TColor HighlightColor = clNone;
  TColor HyperlinkColor = 0xFF0000;
};
enum TAlignChoice { acLeft, acCenter, acRight, acJustify };
struct TParaTools {
  TAlignChoice Align = acLeft;
  int LineSpacing = 100;
};

// The converted text style of StyleNo for Code.
int ConvertTextStyle(TRVStyle& sheet, int styleNo, int code, const TTextTools& tools);
// The converted paragraph style of ParaNo for Code.
int ConvertParaStyle(TRVStyle& sheet, int paraNo, int code, const TParaTools& tools);

// The toolbar's bullet list style (an equal one reused, else appended).
int MakeBulletListStyle(TRVStyle& sheet);
// The toolbar's numbered list style for the items First..Last of Doc: an
// equal list style of a neighbouring paragraph is reused, so the numbering
// continues; else a new one is appended.
int MakeNumberListStyle(TCustomRVData& doc, int firstItemNo, int lastItemNo);

}  // namespace tavolin
