// Shows the invitation pop-up over a full-screen window on a real X server
// for the outside checks, three times, and after the third answer the host's leave
// dialog under exec(). What they answer is printed, one line each, for the
// driver to read.

#include <stdio.h>

#include <QApplication>

#include "mainwindow/widgets/bottom_tip_widget.h"
#include "mainwindow/widgets/close_dialogs.h"
#include "shell/font_alias.h"

namespace {

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

void invite(BottomTipWidget* popup) {
  ConferenceBriefInfo info;
  info.ConfID = "81234567";
  info.Creater = "alice";
  info.CreaterName = "Alice";
  info.Topic = "Planning";
  info.State = 1;
  popup->setTitle(QString::fromUtf8("Alice邀请您参加会议"));
  popup->setTipType(BottomTipWidget::TipInvite);
  popup->setMeetingInfo(info);
  popup->move(300, 200);
  popup->showPopup();
  say("popup shown");
}

}  // namespace

int main(int argc, char** argv) {
  installFontAlias();
  QApplication app(argc, argv);
  app.setApplicationName("invitation_xvfb_demo");

  QWidget backdrop;
  backdrop.setWindowTitle("backdrop");
  backdrop.showFullScreen();

  BottomTipWidget popup;
  popup.setWindowTitle("invitation");
  CCloseMaster leave;
  int answers = 0;
  auto answered = [&](const QString& what) {
    say(what);
    if (++answers < 3) {
      invite(&popup);
      return;
    }
    leave.setMasterMode(true);
    leave.setTitleAndTips(QString::fromUtf8("结束会议"), QString::fromUtf8("离开还是结束会议？"));
    say("leave shown");
    say(QString("leave %1").arg(leave.exec()));
  };
  QObject::connect(&popup, &BottomTipWidget::signal_Accept, [&](BottomTipWidget::BottomTipType t) {
    answered(QString("popup accept %1").arg(int(t)));
  });
  QObject::connect(&popup, &BottomTipWidget::signal_Reject, [&](BottomTipWidget::BottomTipType t) {
    answered(QString("popup reject %1").arg(int(t)));
  });
  QObject::connect(&popup, &BottomTipWidget::signal_Close, [&](BottomTipWidget::BottomTipType t) {
    answered(QString("popup close %1").arg(int(t)));
  });
  invite(&popup);
  say("ready");
  return app.exec();
}
