#pragma once
// "Insert Symbol": a character map from which one character is inserted in
// a chosen font and character set, with a magnifier over the current cell.

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "forms/common/DialogButtons.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tavolin {

class SymbolGridModel;
class TRVStyle;

// The magnifier: shows one character large over the grid; clicks pass
// through it to the cell below.
class TZoomPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TZoomPanel(QWidget* parent = nullptr);
  QString FontName;
  int Charset = 1;
  QString Text;  // the character as drawn (already mapped for symbol faces)
  int MinWidth = 0;
  // Takes the new values: as wide as the character when that is wider.
  void Refresh();
  QFont DrawFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A character set a font offers: its platform value and the name the box shows.
struct TFontCharset {
  int Charset = 0;
  QString Name;
};
// The character sets of an installed font, from its writing systems.
QList<TFontCharset> FontCharsets(const QString& family);

class TfrmInsertSymbol : public TOkCancelDialog {
  Q_OBJECT
 public:
  // Fonts: the families to offer (the installed ones when empty).
  explicit TfrmInsertSymbol(QWidget* parent = nullptr, const QStringList& fonts = {});
  ~TfrmInsertSymbol() override;

  static constexpr int kColumns = 28;
  static constexpr int kCharsetRows = 8;
  static constexpr int kUnicodeRows = 2340;
  static constexpr int kUnicodeCharset = 1;

  void SetOptions(bool allowUnicode, bool showCharset);
  void SelectSymbol(int code, const QString& fontName, int charset);
  void GetSymbol(quint16& code, QString& fontName, int& charset) const;

  int CurrentCharset() const { return charset_; }
  QString CurrentFont() const { return font_; }
  bool UnicodeMode() const { return charset_ == kUnicodeCharset; }
  // The text a cell shows for a code (empty when there is no character).
  QString CellText(int code) const;
  // The font the cells are drawn with.
  QFont CellFont() const;

  QComboBox* cmbFont = nullptr;
  QLabel* lblCharset = nullptr;
  QComboBox* cmbCharset = nullptr;
  QTableView* dg = nullptr;
  QLabel* Label1 = nullptr;
  TZoomPanel* Zoom = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void cmbFontClick();
  void cmbCharsetClick();
  void dgSelectCell();
  void fillCharsets();
  QString shownChar(int code) const;

  SymbolGridModel* model_ = nullptr;
  QString font_;
  int charset_ = 0;
  bool allowUnicode_ = true;
  bool showCharset_ = true;
};

// Shows the dialog (Unicode allowed, character sets shown); true on OK with
// the character's code, font and character set. Exec stands in for the
// modal loop in tests.
bool RunInsertSymbolDialog(QWidget* parent, quint16& code, QString& fontName, int& charset,
                           const std::function<bool(TfrmInsertSymbol&)>& exec = {});

// The character a code of the grid stands for, as the document keeps it:
// in Unicode mode the code itself; in a character set the letter that set's
// code page gives the byte, as the grid shows it; in a symbol face (Symbol,
// Wingdings) the byte, which that face's drawing maps.
QString SymbolText(quint16 code, const QString& fontName, int charset);

// The text style a symbol is typed in: the current style with the symbol's
// font and character set, Unicode, kept from switching styles by itself;
// an equal style of the sheet when there is one, else appended.
int SymbolTextStyle(TRVStyle& sheet, int curStyleNo, const QString& fontName, int charset);

}  // namespace tavolin
