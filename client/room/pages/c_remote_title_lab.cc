#include "room/pages/c_remote_title_lab.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>

#include "nyx/nyx_remote_ctrl.h"
#include "room/faces/remote_control_face.h"
#include "room/faces/room_window_face.h"

namespace {

const char kApplyName[] = "apply_remote";

QString applyText() {
  return QString::fromUtf8("请求远程控制");
}

}  // namespace

CRemoteTitleLab::CRemoteTitleLab(RemoteControlFace* mod, QWidget* parent)
    : QWidget(parent), mod_(mod) {
  setObjectName("RemoteLab");
  setWindowTitle("Form");
  resize(290, 25);
  setMinimumSize(290, 25);
  setMaximumSize(290, 25);
  setBaseSize(290, 25);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  layout_ = new QHBoxLayout(this);
  layout_->setObjectName("horizontalLayout");
  layout_->setSpacing(0);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSizeConstraint(QLayout::SetFixedSize);
  label_ = new QLabel(this);
  label_->setObjectName("remote_lab");
  label_->setAlignment(Qt::AlignCenter);
  // Names come from other participants: never markup.
  label_->setTextFormat(Qt::PlainText);
  button_ = new QToolButton(this);
  button_->setObjectName("remote_btn");
  button_->setFixedSize(86, 25);
  // The button shows only an image: named for assistive tools.
  button_->setAccessibleName(QString::fromUtf8("远程控制"));
  layout_->addWidget(label_, 5);
  layout_->addWidget(button_, 2);

  menu_ = new QMenu(this);
  connect(button_, &QToolButton::clicked, this,
          &CRemoteTitleLab::slot_clikmenu);
  connect(menu_, &QMenu::triggered, this,
          &CRemoteTitleLab::slot_triggered_remote);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

CRemoteTitleLab::~CRemoteTitleLab() = default;

void CRemoteTitleLab::slot_clikmenu(bool) {
  if (menuRunner_)
    menuRunner_(menu_, QCursor::pos());
  else
    menu_->exec(QCursor::pos());
}

void CRemoteTitleLab::slot_triggered_remote(QAction* action) {
  if (!action || action->objectName() != kApplyName || !mod_)
    return;
  const int status = mod_->getStatus();
  const QString busy = QString::fromUtf8("正在申请控制,请不要重复申请!");
  RoomWindowFace* room = mod_->roomWindow();
  if (status == 0) {
    if (mod_->applyCtrl(peerId_) == 3 && room)
      room->showTipMsg(busy, 3000);
  } else if (status == vexo::nyx::IRemoteCtrllor::kControlling) {
    mod_->cancelCtrl(peerId_);
  } else if (status == vexo::nyx::IRemoteCtrllor::kRequesting) {
    if (room)
      room->showTipMsg(busy, 3000);
  }
}

void CRemoteTitleLab::setPeer(const QString& userId, const QString& ownerId) {
  peerId_ = userId;
  ownerId_ = ownerId;
}

void CRemoteTitleLab::setPeerName(const QString& name) {
  peerName_ = name;
}

void CRemoteTitleLab::updateTitle(bool controlling) {
  label_->setText((controlling ? QString::fromUtf8("正在控制")
                               : QString::fromUtf8("正在观看")) +
                  peerName_ + QString::fromUtf8("屏幕"));
}

void CRemoteTitleLab::setControlling(bool controlling) {
  controlling_ = controlling;
  label_->setStyleSheet(controlling ? "background-color:rgb(255,128,0);"
                                    : "background-color:rgb(75,200,0);");
  updateTitle(controlling);
}

void CRemoteTitleLab::setApplied(bool applied) {
  if (applyAction_)
    applyAction_->setText(applied ? QString::fromUtf8("取消远程控制")
                                  : applyText());
}

void CRemoteTitleLab::setApplyEnabled(bool enabled) {
  if (!enabled) {
    // The action stays, so a later setApplied still finds it.
    if (applyAction_)
      menu_->removeAction(applyAction_);
    return;
  }
  if (applyAction_) {
    menu_->removeAction(applyAction_);
    delete applyAction_;
  }
  applyAction_ = new QAction(applyText(), menu_);
  applyAction_->setObjectName(kApplyName);
  applyAction_->setToolTip(applyText());
  menu_->addAction(applyAction_);
}

void CRemoteTitleLab::showMenuButton(bool show) {
  button_->setVisible(show);
}

void CRemoteTitleLab::setLabelText(const QString& text) {
  label_->setText(text);
}

void CRemoteTitleLab::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CRemoteTitleLab::focusInEvent(QFocusEvent*) {}

void CRemoteTitleLab::focusOutEvent(QFocusEvent*) {}
