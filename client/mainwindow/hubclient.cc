#include "mainwindow/hubclient.h"

#include "login/loginframe.h"
#include "shell/setting_manager.h"

hubclient::hubclient(QWidget* parent) : QWidget(parent) {
  setObjectName("hubclient");
}

void hubclient::resetState() {
  switchPage(0);
}

void hubclient::switchPage(int page) {
  page_ = page;
}

void hubclient::setLoginRespond(const LoginRespond& rep) {
  loginRespond_ = rep;
  CSettingManager::instance()->SetRoomID(rep.room_id);
}

void hubclient::joinRoomById(const QString& roomId) {
  loginframe* login = loginframe::instance();
  if (!login)
    return;
  if (login->isSessionOlderThan(480)) {
    login->relogin();
    return;
  }
  login->requestRoomParams(roomId);
}
