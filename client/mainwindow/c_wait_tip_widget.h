#pragma once

// The main window's waiting overlay: a 96 x 96 animated loading image
// centred over its parent while a request is outstanding.

#include <QWidget>

class QLabel;
class QMovie;

class CWaitTipWidget : public QWidget {
 public:
  explicit CWaitTipWidget(QWidget* parent);
  // |gifPath| in place of the program's loading image, for tests.
  CWaitTipWidget(QWidget* parent, const QString& gifPath);
  ~CWaitTipWidget() override;

  // true: centres the widget on its parent's present size, shows it and
  // plays the animation; false: closes it and stops the animation.
  void showTip(bool show);

  QMovie* movie() const { return movie_; }
  QLabel* label() const { return label_; }

 private:
  QMovie* movie_;
  QLabel* label_;
};
