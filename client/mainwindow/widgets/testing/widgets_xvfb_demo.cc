// Shows the room's and the lobby's small windows on a real X server for
// the outside checks: the extension prompt, the tips dialog, the date and
// time picker (on the time page of tomorrow, as if that day had been
// clicked) and the chat rows, one window each, titled so that xdotool and
// the accessibility bus find them. What the windows answer is printed, one
// line each, for the driver to read.

#include <stdio.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>

#include "mainwindow/widgets/extend_duration_widget.h"
#include "mainwindow/widgets/select_date_time_wgt.h"
#include "mainwindow/widgets/testing/chat_samples.h"
#include "widgets/tips_dlg.h"
#include "shell/font_alias.h"

namespace {

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  installFontAlias();
  QApplication app(argc, argv);
  app.setApplicationName("widgets_xvfb_demo");

  ExtendDurationWidget prompt;
  prompt.move(40, 40);
  QObject::connect(&prompt, &ExtendDurationWidget::sig_btn_extend_Yes,
                   [&](int minutes) {
                     say(QString("prompt yes %1").arg(minutes));
                     prompt.show();
                   });
  QObject::connect(&prompt, &ExtendDurationWidget::sig_btn_extend_No,
                   [] { say("prompt no"); });
  prompt.show();

  CTipsDlg tips;
  tips.setWindowTitle("tips");
  tips.move(520, 40);
  tips.showTips(QString::fromUtf8("会议即将结束"), false);

  auto* picker = new SelectDateTimeWgt(nullptr);
  picker->setWindowTitle("picker");
  picker->move(520, 140);
  QObject::connect(
      picker, &SelectDateTimeWgt::signal_SendDateTime, [](QDateTime t) {
        say("picker SendDateTime " + t.toString("yyyy-MM-dd hh:mm:ss"));
      });
  QObject::connect(picker, &SelectDateTimeWgt::signal_ErrorTime,
                   [] { say("picker ErrorTime"); });
  QObject::connect(picker, &SelectDateTimeWgt::signal_CloseWgt, [&picker] {
    say("picker CloseWgt");
    // As the owner does: the picker goes away in this slot.
    delete picker;
    picker = nullptr;
  });
  picker->show();
  Q_EMIT picker->findChild<QCalendarWidget*>()->clicked(
      QDate::currentDate().addDays(1));
  say("picker at " + picker->chosenDate().toString("yyyy-MM-dd") + " " +
      picker->chosenTime().toString("hh:mm"));

  std::vector<ChatSample> samples = makeChatSamples();
  int y = 420;
  for (ChatSample& s : samples) {
    s.owner->setWindowTitle(s.name);
    s.owner->setFixedSize(s.item->size());
    s.owner->move(40, y);
    s.owner->show();
    y += s.item->height() + 30;
  }
  say("ready");
  return app.exec();
}
