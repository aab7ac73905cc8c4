#pragma once

// A small frameless window on top of the others that shows one line of
// text, and on request hides itself after three seconds. Its owner makes
// it once and shows tips through it.

#include <QString>
#include <QWidget>

class QTimer;
namespace Ui {
class TipsDialog;
}

class CTipsDlg : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAutoHideMs = 3000;

  explicit CTipsDlg(QWidget* parent = nullptr);
  ~CTipsDlg() override;

  QString message() const;

 public Q_SLOTS:
  // An auto-hiding tip starts the count over; a sticky one leaves a count
  // already running, which still closes it.
  void showTips(QString msg, bool bAutoHide);
  void showTips(QString msg);
  void close_tips();
  void setCloseBtnVisible(bool bVisible);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Ui::TipsDialog* ui_;
  QTimer* timer_;
};
