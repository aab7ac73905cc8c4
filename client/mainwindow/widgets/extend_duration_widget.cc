/*
 * Runs a small dialog in which one of five radio buttons stands for a number of minutes. OK reads
 * the checked button, emits its number and closes; cancel and the corner button emit a plain
 * refusal and close. Each close() goes through closeEvent, which unchecks the buttons. The toggled
 * slots store a number in selectMinute_, but the answer itself is read from the buttons.
 */
#include "mainwindow/widgets/extend_duration_widget.h"

#include <utility>

#include <QCloseEvent>
#include <QDebug>
#include <QMouseEvent>

#include "ui_ExtendDurationWidget.h"

ExtendDurationWidget::ExtendDurationWidget(QWidget* parent)
    : QWidget(parent), ui_(new Ui::ExtendDurationWidget) {
  ui_->setupUi(this);
  // A window of its own even when the room window is its parent.
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::Window);
  selectMinute_ = 0;
  connect(ui_->pushButton_extend_No, &QPushButton::clicked, this,
          &ExtendDurationWidget::slot_btn_extend_No);
  // The corner button shares the cancel slot, so its click emits sig_btn_extend_No too; a close()
  // from elsewhere emits neither signal.
  connect(ui_->pushButton_extend_close, &QPushButton::clicked, this,
          &ExtendDurationWidget::slot_btn_extend_No);
  connect(ui_->pushButton_extend_Yes, &QPushButton::clicked, this,
          &ExtendDurationWidget::slot_btn_extend_Yes);
  const std::pair<QRadioButton*, void (ExtendDurationWidget::*)(bool)> minutes[] = {
      {ui_->radioButton_minute_0, &ExtendDurationWidget::slot_minute_0},
      {ui_->radioButton_minute_15, &ExtendDurationWidget::slot_minute_15},
      {ui_->radioButton_minute_30, &ExtendDurationWidget::slot_minute_30},
      {ui_->radioButton_minute_45, &ExtendDurationWidget::slot_minute_45},
      {ui_->radioButton_minute_60, &ExtendDurationWidget::slot_minute_60},
  };
  for (const auto& [button, slot] : minutes)
    connect(button, &QRadioButton::toggled, this, slot);
}

ExtendDurationWidget::~ExtendDurationWidget() {
  // Frees only the struct of pointers; the controls are child widgets and go with this one.
  delete ui_;
}

int ExtendDurationWidget::checkedMinutes() const {
  const struct {
    const QRadioButton* button;
    int minutes;
  } choices[] = {
      {ui_->radioButton_minute_0, 0},   {ui_->radioButton_minute_15, 15},
      {ui_->radioButton_minute_30, 30}, {ui_->radioButton_minute_45, 45},
      {ui_->radioButton_minute_60, 60},
  };
  // At most one button is checked, because they share an exclusive group; with none checked the
  // loop falls through to 0.
  for (const auto& c : choices)
    if (c.button->isChecked())
      return c.minutes;
  return 0;
}

void ExtendDurationWidget::clearChoice() {
  // An exclusive group keeps one button checked; let go of it to clear.
  ui_->buttonGroup->setExclusive(false);
  for (QAbstractButton* b : ui_->buttonGroup->buttons())
    b->setChecked(false);
  ui_->buttonGroup->setExclusive(true);
  // Unchecking fires toggled, and that slot writes its minutes into the field again, so the zero
  // has to come after the loop.
  selectMinute_ = 0;
}

void ExtendDurationWidget::slot_btn_extend_Yes() {
  // What is sent is what the user sees checked.
  selectMinute_ = checkedMinutes();
  // The unit test searches the log for this text, so both change together.
  qDebug() << "m_selectMinute2: " << selectMinute_;
  Q_EMIT sig_btn_extend_Yes(selectMinute_);
  selectMinute_ = 0;
  close();
}

void ExtendDurationWidget::slot_btn_extend_No() {
  qDebug() << "m_selectMinute1: " << selectMinute_;
  Q_EMIT sig_btn_extend_No();
  selectMinute_ = 0;
  close();
}

void ExtendDurationWidget::slot_minute_0(bool) {
  selectMinute_ = 0;
}
void ExtendDurationWidget::slot_minute_15(bool) {
  selectMinute_ = 15;
}
void ExtendDurationWidget::slot_minute_30(bool) {
  selectMinute_ = 30;
}
void ExtendDurationWidget::slot_minute_45(bool) {
  selectMinute_ = 45;
}
void ExtendDurationWidget::slot_minute_60(bool) {
  selectMinute_ = 60;
}

void ExtendDurationWidget::closeEvent(QCloseEvent* event) {
  clearChoice();
  QWidget::closeEvent(event);
}

void ExtendDurationWidget::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
}

void ExtendDurationWidget::mouseMoveEvent(QMouseEvent* event) {
  // The grab is followed even when draggable_ is off; only the move is held back.
  const QPoint to = drag_.moveTo(*this, event->globalPos());
  if (draggable_)
    move(to);
}

void ExtendDurationWidget::mouseReleaseEvent(QMouseEvent*) {
  drag_.release();
}
