/*
 * Keeps no number of its own: the value is always the text of the spin box's line edit. Value()
 * parses that text each time, accepting a point or a comma, and SetValue() clamps, rounds and
 * writes it back. validate() lets a partly typed or below-range entry stand and refuses anything
 * above Maximum. fixup() clamps a finished entry, and the arrows step from the parsed value.
 */
#include "forms/common/NumberEdit.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tavolin {

TNumberEdit::TNumberEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  // Every text change, typed or set by code, emits the parsed value, so emptying the box signals
  // 0.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit ValueChanged(Value()); });
}

namespace {

// Either a point or a comma separates the fraction.
double parseNumber(const QString& text, bool* ok) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  return QLocale::c().toDouble(t, ok);
}

}  // namespace

double TNumberEdit::Value() const {
  bool ok = false;
  const double v = parseNumber(lineEdit()->text(), &ok);
  // Text that does not parse, or parses to a non-finite number, reads as 0, the same as an empty
  // box.
  return ok && std::isfinite(v) ? v : 0;
}

bool TNumberEdit::IsEmpty() const { return lineEdit()->text().trimmed().isEmpty(); }

QString TNumberEdit::format(double value) {
  return QLocale::c().toString(value, 'g', 12);
}

void TNumberEdit::SetValue(double value) {
  // A non-finite value becomes Minimum before clamping; without Fractions the clamped value is
  // then rounded, e.g. 2.6 becomes 3.
  if (!std::isfinite(value)) value = Minimum;
  value = std::clamp(value, Minimum, Maximum);
  if (!Fractions) value = std::nearbyint(value);
  lineEdit()->setText(format(value));
}

void TNumberEdit::Clear() { lineEdit()->clear(); }

void TNumberEdit::stepBy(int steps) {
  // An empty box steps from 0: with Increment 1, Up on an empty box shows 1, and SetValue clamps
  // the result.
  SetValue((IsEmpty() ? 0 : Value()) + steps * Increment);
  selectAll();
}

QAbstractSpinBox::StepEnabled TNumberEdit::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  StepEnabled r = StepNone;
  const double v = IsEmpty() ? 0 : Value();
  if (v > Minimum) r |= StepDownEnabled;
  if (v < Maximum) r |= StepUpEnabled;
  return r;
}

QValidator::State TNumberEdit::validate(QString& input, int&) const {
  const QString t = input.trimmed();
  if (t.isEmpty()) return QValidator::Acceptable;  // an empty box is a value of its own
  // A lone sign or separator is the start of a number, so it may stay while typing.
  if (t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String(",")) return QValidator::Intermediate;
  for (QChar c : t)
    if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-')))
      return QValidator::Invalid;
  if (!Fractions && (t.contains(QLatin1Char('.')) || t.contains(QLatin1Char(',')))) return QValidator::Invalid;
  bool ok = false;
  const double v = parseNumber(t, &ok);
  // Allowed characters that do not parse, such as "1-2" or "1.2.3", can still be edited into a
  // number.
  if (!ok) return QValidator::Intermediate;
  if (v > Maximum) return QValidator::Invalid;
  // Below Minimum is only Intermediate because more digits can raise it (Minimum 10, typing "1" on
  // the way to "15"); above Maximum is Invalid.
  return v < Minimum ? QValidator::Intermediate : QValidator::Acceptable;
}

void TNumberEdit::fixup(QString& input) const {
  // An empty box stays empty; a number out of range is pulled into it.
  const QString t = input.trimmed();
  if (t.isEmpty()) return;
  bool ok = false;
  const double v = parseNumber(t, &ok);
  // Text that does not parse is cleared rather than kept.
  input = ok ? format(std::clamp(v, Minimum, Maximum)) : QString();
}

}  // namespace tavolin
