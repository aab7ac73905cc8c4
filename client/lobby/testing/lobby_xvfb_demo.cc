// Shows the lobby's small windows on a real X server for the outside
// checks: a message box with a message longer than it shows, the password
// dialog with a typed password, and the join page's form, whose page is
// switched by "page N" lines on standard input. What the windows answer is
// printed, one line each, for the driver to read.

#include <stdio.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>

#include "lobby/c_pass_validate_dlg.h"
#include "shell/font_alias.h"
#include "shell/msg_box.h"
#include "ui_joinpage.h"

namespace {

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  installFontAlias();
  QApplication app(argc, argv);
  app.setApplicationName("lobby_xvfb_demo");

  QWidget page;
  Ui_joinpage ui;
  ui.setupUi(&page);
  page.setWindowTitle("joinpage");
  page.move(400, 300);
  page.show();

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char line[64] = {};
    const ssize_t n = read(STDIN_FILENO, line, sizeof(line) - 1);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    const int index = QString::fromLatin1(line).section(' ', 1).toInt();
    ui.stackedWidget->setCurrentIndex(index);
    page.repaint();
    QTimer::singleShot(200, [index] { say(QString("page %1").arg(index)); });
  });

  CPassValidateDlg password;
  password.move(700, 40);
  password.findChild<QLineEdit*>("lineEdit_password")->setText("sekret42");
  password.show();

  QString message;
  for (int i = 0; i < 6; ++i)
    message += QString::fromUtf8("服务器返回的一段很长的说明文字，");
  message += QString::fromUtf8("到此为止");
  MsgBox box(nullptr, QString::fromUtf8("lobby-box"), message);
  box.move(60, 60);
  QTimer::singleShot(0, [&] {
    say("ready");
    say(QString("box result %1").arg(box.exec()));
  });
  return app.exec();
}
