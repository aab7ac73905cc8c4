// A meeting's frame on a FakeRoom on a real X server, for
// testing/room_layout_xcheck.py: the frame "会议号:r1" with its room window,
// whose toolbars show and hide as the pointer comes, goes and rests. The
// toolbars' captions are the room tests' translations ("[key]").
//
// Lines on standard output (times in ms since the program started, on a
// monotonic clock):
//   ready
//   window X Y W H          the room window (root coordinates), and
//   toolbar X Y W H         the bottom toolbar, after each "where"
//   enter T | leave T       the pointer entered or left the room window
//   move T                  the pointer moved over the room window
//   shown T | hidden T      the bottom toolbar showed or hid
// Commands on standard input: "where", "quit".

#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/toolbars/testing/room_texts.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/font_alias.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/recording_engine_face.h"
#include "testing/stdin_commands.h"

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

// Plain colours in place of the client's style sheet.
const char kStyle[] =
    "FrameToolbar, SwitchToolbar { background-color: #1f2430; }"
    "QToolButton { color: white; background: transparent; border: none;"
    "  padding: 4px; }"
    "RoomWindow, CVideoPage { background-color: #e8e8e8; }";

// Reports what the pointer does to the room window and what its bottom
// toolbar does in turn.
class Watcher : public QObject {
 public:
  Watcher(QWidget* window, QWidget* toolbar)
      : window_(window), toolbar_(toolbar) {
    clock_.start();
    window->installEventFilter(this);
    toolbar->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QString at = QString::number(clock_.elapsed());
    if (watched == window_) {
      if (event->type() == QEvent::Enter)
        say("enter " + at);
      else if (event->type() == QEvent::Leave)
        say("leave " + at);
      else if (event->type() == QEvent::MouseMove)
        say("move " + at);
    } else if (watched == toolbar_) {
      if (event->type() == QEvent::Show)
        say("shown " + at);
      else if (event->type() == QEvent::Hide)
        say("hidden " + at);
    }
    return false;
  }

 private:
  QWidget* window_;
  QWidget* toolbar_;
  QElapsedTimer clock_;
};

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dataRoot;
  if (!getenv("CORVALA_HOME"))
    setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 1);
  installFontAlias();
  QApplication app(argc, argv);
  app.setApplicationName("room_layout_xtest");
  app.setStyleSheet(kStyle);
  installRoomTexts();

  const QString ini = dataRoot.filePath("setting.ini");
  QFile file(ini);
  if (file.open(QIODevice::WriteOnly))
    file.write("[setting]\nuserid=me\n");
  file.close();
  RecordingEngineFace engine;
  CSettingManager settings(ini, &engine);
  settings.load();
  FakeRoom room;
  setRoomWindowParts(room.parts(&settings));

  int code = 0;
  {
    CWndManger frame("r1");
    RoomWindow* window = frame.getRoomWindow();
    // The switches show once the room is joined.
    for (const char* name : {"videlayout", "fullscreen"})
      window->getSwitchToolbar()->findChild<QToolButton*>(name)->show();
    window->getSwitchToolbar()->adjustSize();
    frame.show();
    window->showToolbar(true);
    app.processEvents();
    FrameToolbar* toolbar = window->getFrameToolbar();
    Watcher watcher(window, toolbar);
    say("ready");
    StdinCommands commands([window, toolbar](const QByteArray& command) {
      if (command == "where") {
        say("window " +
            rect(QRect(window->mapToGlobal(QPoint(0, 0)), window->size())));
        say("toolbar " +
            rect(QRect(toolbar->mapToGlobal(QPoint(0, 0)), toolbar->size())));
      } else if (command == "quit") {
        QCoreApplication::quit();
      }
    });
    code = app.exec();
  }
  setRoomWindowParts(RoomWindowParts());
  return code;
}
