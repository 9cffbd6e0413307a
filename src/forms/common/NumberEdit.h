#pragma once
// A number box that may stay empty: arrows step by Increment within
// [Minimum, Maximum]; fractions are accepted only when Fractions is set.

#include <QAbstractSpinBox>

namespace tavolin {

class TNumberEdit : public QAbstractSpinBox {
  Q_OBJECT
 public:
  explicit TNumberEdit(QWidget* parent = nullptr);

  double Minimum = 0;
  double Maximum = 100;
  double Increment = 1;
  bool Fractions = false;

  // 0 while the box is empty.
  double Value() const;
  bool IsEmpty() const;
  void SetValue(double value);
  void Clear();
  // The text box itself (what the user types into).
  using QAbstractSpinBox::lineEdit;

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 signals:
  void ValueChanged(double value);

 protected:
  StepEnabled stepEnabled() const override;

 private:
  static QString format(double value);
};

}  // namespace tavolin
