// The room window's toolbars on a real X server, for
// testing/toolbars_xcheck.py: a window "room" with the frame toolbar along
// its bottom and the switch toolbar (both switches shown, as the room
// window shows them) in its top-right corner, and the screen toolbar
// "screentoolbar" on the second screen, shown as when the local user
// shares that screen. The toolbars' captions are the room tests'
// translations ("[key]").
//
// Lines on standard output:
//   screens N                   the screens Qt sees
//   screen I X Y W H            one per screen, in index order
//   place NAME X Y W H          where a toolbar is (root coordinates);
//                               NAME is "frame", "switch" or "screen"
//   slide X1 Y1 X2 Y2           the screen toolbar's slide: collapsed,
//                               open
//   ready                       after the first journal
//   journal end
// Commands on standard input: "journal", "quit".

#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/toolbars/testing/room_texts.h"
#include "shell/font_alias.h"
#include "testing/fake_room_window.h"
#include "testing/stdin_commands.h"

namespace {

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

QString rect(const QRect& r) {
  return QString("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString point(const QPoint& p) {
  return QString("%1 %2").arg(p.x()).arg(p.y());
}

// The client's style sheet keys the toolbars' look by object name; this
// stands in for it with plain colours, so that the shots show the parts.
const char kStyle[] =
    "FrameToolbar, SwitchToolbar, #upWininScreenTool, #downScreenTool {"
    "  background-color: #1f2430; }"
    "QToolButton { color: white; background: transparent; border: none;"
    "  padding: 4px; }"
    "QLabel#roomid { color: white; }";

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dataRoot;
  if (!getenv("CORVALA_HOME"))
    setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 1);
  installFontAlias();
  QApplication app(argc, argv);
  app.setApplicationName("toolbars_xtest");
  app.setStyleSheet(kStyle);
  installRoomTexts();

  QWidget room;
  room.setWindowTitle("room");
  room.setStyleSheet("QWidget#roomwindow { background-color: #e8e8e8; }");
  room.setObjectName("roomwindow");
  room.setFixedSize(1240, 200);
  room.move(40, 200);
  auto* column = new QVBoxLayout(&room);
  column->setContentsMargins(0, 0, 0, 0);
  column->addStretch(1);
  FrameToolbar frame(&room, false);
  frame.setFixedHeight(60);
  column->addWidget(&frame);
  SwitchToolbar switches(&room);
  for (const char* name : {"videlayout", "fullscreen"})
    switches.findChild<QToolButton*>(name)->show();
  // In the top-right corner, as wide as the switches shown.
  auto placeSwitches = [&] {
    switches.adjustSize();
    switches.setGeometry(room.width() - switches.buttonsWidth(), 0, switches.buttonsWidth(),
                         switches.height());
  };

  FakeRoomWindow face;
  ScreenToolbar screen(nullptr, &face);
  screen.setWindowTitle("screentoolbar");
  screen.setRoomId("900100");
  screen.setScreen(1);

  room.show();
  placeSwitches();
  screen.show();

  auto journal = [&] {
    const QList<QScreen*> screens = QGuiApplication::screens();
    say(QString("screens %1").arg(screens.size()));
    for (int i = 0; i < screens.size(); ++i)
      say(QString("screen %1 %2").arg(i).arg(rect(screens[i]->geometry())));
    say("place frame " + rect(QRect(frame.mapToGlobal(QPoint(0, 0)), frame.size())));
    say("place switch " + rect(QRect(switches.mapToGlobal(QPoint(0, 0)), switches.size())));
    say("place screen " + rect(screen.geometry()));
    QPropertyAnimation* slide = screen.slideAnimation();
    say("slide " + point(slide->startValue().toPoint()) + " " +
        point(slide->endValue().toPoint()));
    say("journal end");
  };

  StdinCommands input([&](const QByteArray& command) {
    if (command == "journal")
      journal();
    else if (command == "quit")
      app.quit();
  });

  // Once the windows are mapped and laid out.
  QTimer::singleShot(300, [&] {
    journal();
    say("ready");
  });
  return app.exec();
}
