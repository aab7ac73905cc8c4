/*
 * Shows one list row whose buttons follow the pointer. The constructor fixes texts and connections
 * by mode_; after that event() turns enter, leave and press events into calls to
 * setItemSelected(), which switches the buttons together. pressed_ is the latch between the two: a
 * press sets it, and while it holds a leave hides nothing. A click leaves through one of the
 * slots, which emit info_.
 */
#include "mainwindow/lists/c_meetting_item.h"

#include <QDebug>
#include <QEvent>

#include "ui_meeting_item.h"

CMeettingItem::CMeettingItem(int mode, QWidget* parent)
    : CitemBase(parent), ui_(new Ui::meeting_item), mode_(mode) {
  ui_->setupUi(this);
  if (mode_ != 0) {
    ui_->btn_have_meeting->setText(QString::fromUtf8("转换"));
    ui_->btn_edit->setText(QString::fromUtf8("打开"));
    ui_->label_time->hide();
    ui_->pushButton_copy->hide();
  } else {
    connect(ui_->pushButton_copy, &QPushButton::clicked, this,
            &CMeettingItem::slot_copy_meeting);
  }
  // Starts the row hidden. This needs setupUi() to have run, since it touches the buttons.
  CMeettingItem::setItemSelected(false);
  connect(ui_->btn_have_meeting, &QPushButton::clicked, this,
          &CMeettingItem::slot_have_meeting);
  connect(ui_->btn_edit, &QPushButton::clicked, this,
          &CMeettingItem::slot_edit_meeting);
  connect(ui_->pushButton_del, &QPushButton::clicked, this,
          &CMeettingItem::slot_del_meeting);
}

CMeettingItem::~CMeettingItem() {
  delete ui_;
}

void CMeettingItem::setItemSelected(bool selected) {
  buttonsShown_ = selected;
  ui_->btn_have_meeting->setVisible(selected);
  ui_->btn_edit->setVisible(selected);
  ui_->pushButton_del->setVisible(selected);
  // In other modes the constructor hid the copy button and left it unconnected, so it must stay
  // untouched here.
  if (mode_ == 0)
    ui_->pushButton_copy->setVisible(selected);
  if (!selected)
    pressed_ = false;
}

bool CMeettingItem::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      setItemSelected(true);
      qDebug() << "enter !";
      break;
    case QEvent::Leave:
      // A pressed row keeps its buttons until it is next hidden.
      if (!pressed_) {
        setItemSelected(false);
        qDebug() << "leave !";
      }
      break;
    case QEvent::MouseButtonPress:
      pressed_ = true;
      setItemSelected(true);
      qDebug() << " pressed!";
      break;
    default:
      break;
  }
  // The base gets the event in each case, so normal handling still runs.
  return CitemBase::event(event);
}

void CMeettingItem::slot_have_meeting() {
  Q_EMIT sig_have_meeting(info_);
}

void CMeettingItem::slot_edit_meeting() {
  Q_EMIT sig_edit_meeting(info_);
}

void CMeettingItem::slot_del_meeting() {
  Q_EMIT sig_del_meeting(info_);
}

void CMeettingItem::slot_copy_meeting() {
  Q_EMIT sig_copy_meeting(info_);
}
