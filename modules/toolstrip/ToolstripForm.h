#pragma once
// The button bar form: a borderless strip (203 x 34 as designed, aligned to the bottom) holding
// one toolbar, rztlbr1, kept centred in the strip.
#include <QFrame>
#include <QWidget>

// A row of controls laid out left to right in the order they were appended, sized to its content
// (AutoSize), with a groove border on its left and top sides.
class TToolbar : public QFrame {
 public:
  static constexpr int kDefaultButtonWidth = 85;  // ButtonWidth as designed
  static constexpr int kBorder = 2;               // the groove's width
  static constexpr int kHeight = 29;

  explicit TToolbar(QWidget* parent);
  int ButtonWidth() const { return kDefaultButtonWidth; }
  void AppendControl(QWidget* w);
  void RemoveControl(QWidget* w);
  const QList<QWidget*>& Controls() const { return controls_; }
  // Places the controls and sizes the toolbar to them.
  void Relayout();

 protected:
  void paintEvent(QPaintEvent* ev) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  QList<QWidget*> controls_;
  bool relayouting_ = false;
};

class TToolstripForm : public QWidget {
 public:
  explicit TToolstripForm(QWidget* owner);
  TToolbar* rztlbr1;
  // Puts the toolbar in the middle of the strip (halves rounded to the even neighbour).
  void CentreToolbar();

 protected:
  void resizeEvent(QResizeEvent* ev) override;  // FormResize
  void showEvent(QShowEvent* ev) override;      // FormShow
};

// Rounds to the nearest whole number, halves to the even neighbour.
int RoundHalfEven(double v);
