/*
 * Shows a message in a form-built window, with one timer for the automatic close. The timer and
 * the close button both end in close_tips(), which hides the window, stops the count and empties
 * the label, so message() is empty afterwards. The one-argument showTips() is the auto-hiding
 * form.
 */
#include "widgets/tips_dlg.h"

#include <QPainter>
#include <QStyleOption>
#include <QTimer>

#include "ui_TipsDialog.h"

CTipsDlg::CTipsDlg(QWidget* parent)
    : QWidget(parent), ui_(new Ui::TipsDialog), timer_(new QTimer(this)) {
  ui_->setupUi(this);
  hide();
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint |
                 Qt::FramelessWindowHint);
  connect(timer_, &QTimer::timeout, this, &CTipsDlg::close_tips);
  connect(ui_->btn_clos_dlg, &QPushButton::clicked, this,
          &CTipsDlg::close_tips);
}

CTipsDlg::~CTipsDlg() {
  // Frees the form struct alone; the child widgets and the timer go with their parent, this
  // widget.
  delete ui_;
}

QString CTipsDlg::message() const {
  return ui_->label_msg->text();
}

void CTipsDlg::showTips(QString msg, bool bAutoHide) {
  if (bAutoHide)
    timer_->start(kAutoHideMs);
  ui_->label_msg->setText(msg);
  show();
  activateWindow();
  raise();
}

void CTipsDlg::showTips(QString msg) {
  showTips(msg, true);
}

void CTipsDlg::close_tips() {
  hide();
  // The timer is not single-shot, so it would go on firing every three seconds unless stopped.
  timer_->stop();
  ui_->label_msg->clear();
}

void CTipsDlg::setCloseBtnVisible(bool bVisible) {
  ui_->btn_clos_dlg->setVisible(bVisible);
}

void CTipsDlg::paintEvent(QPaintEvent*) {
  // A plain QWidget draws no style-sheet background of its own.
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
