#include "login/loginframe.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

loginframe::loginframe(QWidget* parent) : QWidget(parent) {
  setObjectName("loginframe");
  setWindowTitle("Corvala");
  setAccessibleName("loginframe");
  resize(380, 520);
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(QString::fromUtf8("登录"), this);
  title_->setObjectName("loginTitle");
  title_->setAccessibleName(QString::fromUtf8("登录"));
  layout->addWidget(title_);
}

void loginframe::show() {
  QWidget::show();
}

void loginframe::directJoinMeeting(QMap<QString, QString> params) {
  if (params.value("uninstall") == "true") {
    quitApplication();
    return;
  }
  launchParams_ = params;
}

void loginframe::quitApplication() {
  // Queued: the event loop may not run yet, and a quit before it is lost.
  QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
}
