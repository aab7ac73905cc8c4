// A meeting's frame on a real X server, for testing/room_window_xcheck.py:
// the frame dialog with its room window on a FakeRoom, the own user a
// participant. The captions are the room tests' translations ("[key]").
//
// Lines on standard output:
//   frame WINID                 a frame was opened and is shown
//   title X Y W H               its title bar (root coordinates)
//   state MAX FULL TITLE        maximised, full screen, title bar shown
//                               (each 0 or 1)
//   title X Y W H               after each state line too
//   close_hide CODE             the frame told the lobby the meeting ended
//   destroyed                   the frame is gone
// Commands on standard input: "open TIPS" (TIPS 1: the leave is confirmed
// first), "state", "quit".

#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "room/toolbars/testing/room_texts.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/font_alias.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/recording_engine_face.h"
#include "testing/stdin_commands.h"
#include "ui_WndManger.h"

namespace {

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

QString rect(const QRect& r) {
  return QString("%1 %2 %3 %4")
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height());
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dataRoot;
  if (!getenv("CORVALA_HOME"))
    setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 1);
  installFontAlias();
  QApplication app(argc, argv);
  app.setApplicationName("room_window_xtest");
  // The frame and dialogs come and go; the program stays for the next.
  app.setQuitOnLastWindowClosed(false);
  installRoomTexts();

  RecordingEngineFace engine;
  setEngineFace(&engine);
  CSettingManager settings(dataRoot.filePath("setting.ini"), &engine);
  settings.load();
  FakeRoom room("900100");
  setRoomWindowParts(room.parts(&settings));

  QPointer<CWndManger> frame;
  auto state = [&] {
    if (!frame) {
      say("state none");
      return;
    }
    say(QString("state %1 %2 %3")
            .arg(frame->isMaximized() ? 1 : 0)
            .arg(frame->isFullScreen() ? 1 : 0)
            .arg(frame->form()->lab_win_mgr_title->isVisible() ? 1 : 0));
    QWidget* title = frame->form()->lab_win_mgr_title;
    say("title " +
        rect(QRect(title->mapToGlobal(QPoint(0, 0)), title->size())));
  };
  auto open = [&](bool tips) {
    frame = new CWndManger("900100");
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->getRoomWindow()->setInitialHost("alice", false);
    frame->getRoomWindow()->setLeaveTipsFlag(tips);
    QObject::connect(frame, &CWndManger::sig_close_hide,
                     [](int code) { say(QString("close_hide %1").arg(code)); });
    QObject::connect(frame, &QObject::destroyed, [] { say("destroyed"); });
    frame->show();
    // Once the window is mapped and laid out.
    QTimer::singleShot(500, frame, [&] {
      QWidget* title = frame->form()->lab_win_mgr_title;
      say(QString("frame %1").arg(frame->winId()));
      say("title " +
          rect(QRect(title->mapToGlobal(QPoint(0, 0)), title->size())));
    });
  };

  StdinCommands input([&](const QByteArray& command) {
    if (command.startsWith("open "))
      open(command.mid(5) == "1");
    else if (command == "state")
      state();
    else if (command == "quit")
      app.quit();
  });
  say("ready");
  const int code = app.exec();
  delete frame;
  setRoomWindowParts(RoomWindowParts());
  setEngineFace(nullptr);
  return code;
}
