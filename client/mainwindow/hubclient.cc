#include "mainwindow/hubclient.h"

hubclient::hubclient(QWidget* parent) : QWidget(parent) {
  setObjectName("hubclient");
}

void hubclient::resetState() {
  switchPage(0);
}

void hubclient::switchPage(int page) {
  page_ = page;
}
