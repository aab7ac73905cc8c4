/*
 * Shows an invitation or a short notice in a frameless window of its own and turns whatever ends
 * an invitation into one signal. A caller fills in the texts, calls setTipType, which already
 * starts the time-out, and then showPopup. The buttons, the keys, the time-out and a close of the
 * window all lead to answer(), which stops timer and ring, hides the window and only then emits.
 * The type set last links these steps: it picks the time-out, decides whether to ring and is the
 * signal's argument.
 */
#include "mainwindow/widgets/bottom_tip_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "core/avatars.h"
#include "core/records/address_book_person.h"
#include "shell/app_dir.h"
#include "ui_BottomTipWidget.h"

// Built on the first call, which therefore has to come after the QApplication exists and on the
// GUI thread.
BottomTipWidget* BottomTipWidget::instance() {
  static BottomTipWidget* popup = new BottomTipWidget;
  return popup;
}

BottomTipWidget::BottomTipWidget(std::unique_ptr<Ringer> ringer, PopupTimer* timer)
    : QWidget(nullptr),
      ui_(new Ui::BottomTipWidget),
      timer_(timer ? timer : new QtPopupTimer),
      ringFile_(getAppDir() + "Ring.wav"),
      ringer_(ringer ? std::move(ringer) : makeSoundRinger()) {
  // The signals spell their argument with the class name, and a queued connection finds the type
  // to copy by that name.
  qRegisterMetaType<BottomTipWidget::BottomTipType>("BottomTipWidget::BottomTipType");
  ui_->setupUi(this);
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                 Qt::BypassWindowManagerHint);
  setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // Names and topics are the service's texts: never rich text.
  for (QLabel* label : {ui_->label_title, ui_->tipTextLabel, ui_->firstTipLbl,
                        ui_->secondTipLbl, ui_->thirdTipLbl})
    label->setTextFormat(Qt::PlainText);
  // Only secondTipLbl stays visible on the detail page; setMeetingInfo still fills the two hidden
  // labels.
  ui_->firstTipLbl->hide();
  ui_->thirdTipLbl->hide();
  // Makes the pop-up the timer's owner, also for one that the caller passed in.
  timer_->setParent(this);
  connect(ui_->okBtn, &QPushButton::clicked, this, &BottomTipWidget::slot_onOkBtn);
  connect(ui_->cancelBtn, &QPushButton::clicked, this, &BottomTipWidget::slot_onCancelBtn);
  connect(ui_->btn_tip_close, &QPushButton::clicked, this, &BottomTipWidget::slot_onCancelBtn);
  connect(timer_, &PopupTimer::timeout, this, &BottomTipWidget::slot_onTimeOut);
}

BottomTipWidget::~BottomTipWidget() {
  // The child widgets go with the window, but the form object is no QObject and needs its own
  // delete.
  delete ui_;
}

void BottomTipWidget::setTitle(const QString& text) {
  ui_->label_title->setText(text);
}

void BottomTipWidget::showText(const QString& text) {
  ui_->stackedWidget->setCurrentWidget(ui_->textPage);
  ui_->tipTextLabel->setText(text);
}

void BottomTipWidget::setMeetingInfo(const ConferenceBriefInfo& info) {
  const int w = ui_->headIconLbl->width();
  // Without an address book entry the creator's id also serves as the name for the avatar; an
  // entry without a picture file gives its own name.
  const QSharedPointer<AddressBookPerson> person = findPerson(info.Creater);
  QPixmap avatar;
  if (!person)
    avatar = cachedAvatar(info.Creater, info.Creater, w, w, true);
  else if (person->getHeadFilePath().isEmpty())
    avatar = cachedAvatar(info.Creater, person->getName(), w, w, true);
  else
    avatar = cachedRoundPicture(person->getHeadFilePath(), w, w)
                 .scaled(w, w, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  ui_->headIconLbl->setPixmap(avatar);
  ui_->firstTipLbl->setText(QString::fromUtf8("会议主题：") + info.Topic);
  ui_->secondTipLbl->setText(QString::fromUtf8("主持人:") + info.CreaterName);
  ui_->thirdTipLbl->setText(QString::fromUtf8("参会人数:") + QString::number(info.MemNum));
  ui_->stackedWidget->setCurrentWidget(ui_->detailPage);
}

// The time-out runs from here, not from showPopup. A notice gets 3500 ms, every other type 59000
// ms.
void BottomTipWidget::setTipType(BottomTipType type) {
  type_ = type;
  timer_->start(type == TipNotice ? kNoticeTimeoutMs : kInviteTimeoutMs);
}

void BottomTipWidget::setButtonTexts(const QString& okText, const QString& cancelText) {
  ui_->okBtn->setText(okText);
  ui_->cancelBtn->setText(cancelText);
}

void BottomTipWidget::showPopup() {
  show();
  // No window manager gives focus to a window that bypasses it: take it,
  // so that Enter and Escape reach the pop-up.
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
  if (type_ == TipInvite)
    ringer_->play(ringFile_, kRingLoops);
}

void BottomTipWidget::answer(Answer answer) {
  timer_->stop();
  // Hiding, unlike closing, is no answer of its own.
  hide();
  ringer_->stop();
  const BottomTipType type = type_;
  // Cleared before the signal, so that a listener that shows the next
  // invitation keeps its type.
  type_ = TipNone;
  // A notice ends without a signal, but its timer is stopped by now. TipNone is not held back: a
  // click with no invitation open emits 0.
  if (type == TipNotice)
    return;
  switch (answer) {
    case Answer::Accept:
      Q_EMIT signal_Accept(type);
      break;
    case Answer::Reject:
      Q_EMIT signal_Reject(type);
      break;
    case Answer::Close:
      Q_EMIT signal_Close(type);
      break;
  }
}

void BottomTipWidget::slot_onOkBtn() {
  answer(Answer::Accept);
}

void BottomTipWidget::slot_onCancelBtn() {
  answer(Answer::Reject);
}

void BottomTipWidget::slot_onCloseBtn() {
  answer(Answer::Close);
}

void BottomTipWidget::slot_onTimeOut() {
  answer(Answer::Reject);
}

// Keys go through click(), so they take the same path as the mouse.
void BottomTipWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
      ui_->okBtn->click();
      break;
    case Qt::Key_Escape:
      ui_->cancelBtn->click();
      break;
    default:
      break;
  }
  // Every key stops here.
  event->accept();
}

void BottomTipWidget::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
}

void BottomTipWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint to = drag_.moveTo(*this, event->globalPos());
  if (dragAllowed_)
    move(to);
}

void BottomTipWidget::mouseReleaseEvent(QMouseEvent*) {
  drag_.release();
}

void BottomTipWidget::closeEvent(QCloseEvent* event) {
  // answer() hides the window and does not close it, so this handler is not entered a second time.
  slot_onCloseBtn();
  event->accept();
}
