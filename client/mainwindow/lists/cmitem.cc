/*
 * Fills an invited meeting's row once, at construction, and reports clicks on its buttons. The
 * texts come from info_, and the same record goes out with the start and join signals. Hovering
 * shows or hides the stacked widget as a whole, while setOwnedMeeting picks the page inside it.
 */
#include "mainwindow/lists/cmitem.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>

#include "ui_mylistItem.h"

// A sign, trailing letters, an empty text or a value past 64 bits all fail the parse and give 0,
// which fill() shows as the first day of 1970.
quint64 readInviteTime(const QString& text) {
  bool ok = false;
  const quint64 value = text.toULongLong(&ok);
  return ok ? value : 0;
}

Cmitem::Cmitem(const InviteMeetingInfo& info, const QDateTime& now)
    : CitemBase(nullptr), ui_(new Ui::mylistItem), info_(info) {
  ui_->setupUi(this);
  // The topic and number are the service's texts: never rich text.
  for (QLabel* label : {ui_->label_date, ui_->label_time, ui_->label_topic, ui_->label_roomId})
    label->setTextFormat(Qt::PlainText);
  // Needs setupUi first, because the elision reads the topic label's width.
  fill(now);
  connect(ui_->pushButton_startMeetting, &QPushButton::clicked, this,
          &Cmitem::slot_start_meeting);
  connect(ui_->pushButton_joinMeetting, &QPushButton::clicked, this,
          &Cmitem::slot_join_meeting);
  ui_->stackedWidget->hide();
}

Cmitem::~Cmitem() {
  // Frees only the struct of pointers; the widgets are children of this row and go with it.
  delete ui_;
}

void Cmitem::fill(const QDateTime& now) {
  const QLocale locale;
  ui_->label_roomId->setText(info_.room_id);
  const QDateTime start =
      QDateTime::fromSecsSinceEpoch(qint64(readInviteTime(info_.start_time)), Qt::LocalTime);
  const QDateTime end =
      QDateTime::fromSecsSinceEpoch(qint64(readInviteTime(info_.end_time)), Qt::LocalTime);
  const QString dayFormat = "yyyy.MM.dd dddd";
  // Both days are formatted alike in local time, so equal texts mean the same calendar day.
  const QString day = locale.toString(start, dayFormat);
  ui_->label_date->setText(day == locale.toString(now.toLocalTime(), dayFormat)
                               ? QString::fromUtf8("今天")
                               : day);
  ui_->label_time->setText(locale.toString(start, "hh:mmAP") + QString::fromUtf8(" 到 ") +
                           locale.toString(end, "hh:mmAP"));
  // Rich text keeps the tool tip from reading markup in the topic; the
  // escaped topic shows as it was typed.
  ui_->label_topic->setToolTip("<qt>" + info_.topic.toHtmlEscaped() + "</qt>");
  QFont font(QString::fromUtf8("微软雅黑"));
  // The topic is measured in this font, not the label's own, so the two must agree for the cut to
  // fit.
  font.setPixelSize(12);
  ui_->label_topic->setText(QFontMetrics(font).elidedText(
      info_.topic, Qt::ElideRight, ui_->label_topic->width() - 15));
}

void Cmitem::setOwnedMeeting(bool bOwned) {
  ui_->stackedWidget->setCurrentIndex(bOwned ? 0 : 1);
}

void Cmitem::showButtons(bool show) {
  // Acts on the buttons inside the stack, so a hidden button stays hidden when hovering shows the
  // stack.
  ui_->pushButton_startMeetting->setVisible(show);
  ui_->pushButton_joinMeetting->setVisible(show);
}

void Cmitem::slot_start_meeting() {
  Q_EMIT sig_start_meeting(info_);
}

void Cmitem::slot_join_meeting() {
  Q_EMIT sig_join_meeting(info_);
}

void Cmitem::enterEvent(QEvent* event) {
  ui_->stackedWidget->show();
  CitemBase::enterEvent(event);
}

void Cmitem::leaveEvent(QEvent* event) {
  ui_->stackedWidget->hide();
  CitemBase::leaveEvent(event);
}
