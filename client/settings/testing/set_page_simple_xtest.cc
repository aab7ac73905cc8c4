// The main settings page with the SDK's own RTSP client on a real X
// server, for testing/set_page_simple_xcheck.py. The data root is
// CORVALA_HOME (set by the driver, with custom/setting.ini holding the
// camera's address); the page is shown on the account tab over the
// process's store, as the lobby shows it.
//
// Lines on standard output:
//   ready X Y W H     the page is shown, where it lies on the root
//   frame X Y W H     where the preview's frame lies on the root
//   preview ON        whether the preview runs
//   boxes N TEXT      the boxes shown so far and the last one's text
// Commands on standard input: "address TEXT" (typed into the camera's
// address field), "preview" (brings the preview's page forward and clicks
// its button),
// "state", "close", "quit".

#include <stdio.h>

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "settings/c_set_page_simple.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "testing/recording_box_presenter.h"
#include "testing/stdin_commands.h"

namespace {

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

QString place(const QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return QString("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The SDK's main-thread work (the RTSP client's start results) runs on
  // this loop, as the engine's own pump runs it in the program.
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout, [] { rtcbase::testing::PumpMainThreadPending(); });
  pump.start(5);
  RecordingBoxPresenter boxes;
  CSetPageSimple* page = CSetPageSimple::instance();
  page->showSettings();
  page->move(40, 40);
  page->raise();
  app.processEvents();
  say("ready " + place(page));
  const auto state = [&] {
    if (auto* frame = page->findChild<QFrame*>("frame"))
      say("frame " + place(frame));
    say(QString("preview %1").arg(page->isPreviewRunning() ? 1 : 0));
    say(QString("boxes %1 %2")
            .arg(boxes.boxes.size())
            .arg(boxes.boxes.empty() ? QString() : boxes.boxes.back().text));
  };
  StdinCommands input([&](const QByteArray& command) {
    if (command.startsWith("address ")) {
      // As the user types it into the field.
      page->findChild<QLineEdit*>("lineEdit_rtspAddr")->setText(QString::fromUtf8(command.mid(8)));
    } else if (command == "preview") {
      // The preview's page is built but unreachable from the tabs: it is
      // brought forward so that the shot sees the frame.
      QWidget* frame = page->findChild<QFrame*>("frame");
      for (QWidget* w = frame; w && w != page; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
          stack->setCurrentWidget(w);
      }
      page->findChild<QToolButton*>("btn_videoPreview")->click();
      state();
    } else if (command == "state") {
      state();
    } else if (command == "close") {
      page->close();
      say("closed");
    } else if (command == "quit") {
      app.quit();
    }
  });
  const int result = app.exec();
  delete page;
  return result;
}
