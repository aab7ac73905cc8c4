// A meeting's frame with its room window on a FakeRoom, built, shown and
// destroyed, against the same widgets built bare: the form set up on a
// plain dialog, the room window put into it, the tips dialog, the two leave
// dialogs and the clock's timer, shown and destroyed the same way. What
// the frame adds is its registry entry, its connections and event
// handlers and the clock's first tick.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "mainwindow/widgets/close_dialogs.h"
#include "widgets/tips_dlg.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/recording_engine_face.h"
#include "ui_WndManger.h"

namespace {

void showAndSettle(QWidget* w) {
  w->show();
  QCoreApplication::processEvents();
}

void BM_RoomFrame(benchmark::State& state) {
  for (auto _ : state) {
    auto* frame = new CWndManger("900100");
    frame->setAttribute(Qt::WA_DeleteOnClose);
    showAndSettle(frame);
    frame->slot_confTimeout();
    benchmark::DoNotOptimize(frame->getConfTime());
    delete frame;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond);

void BM_BareWidgets(benchmark::State& state) {
  for (auto _ : state) {
    auto* dialog = new QDialog;
    Ui::WndManger ui;
    ui.setupUi(dialog);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    auto* room = new RoomWindow("900100");
    ui.centralLayout->addWidget(room);
    dialog->setGeometry(400, 200, 1024, 650);
    auto* tips = new CTipsDlg(room);
    auto* master = new CCloseMaster;
    auto* guest = new CCloseGuest;
    auto* timer = new QTimer(dialog);
    timer->start(100);
    benchmark::DoNotOptimize(tips);
    showAndSettle(dialog);
    delete room;
    delete master;
    delete guest;
    delete dialog;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_BareWidgets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir dataRoot;
  setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 0);
  QApplication app(argc, argv);
  // The windows' debug lines go to the client log in the program; here
  // they would measure the terminal.
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  RecordingEngineFace engine;
  setEngineFace(&engine);
  CSettingManager settings(dataRoot.filePath("setting.ini"), &engine);
  settings.load();
  FakeRoom room("900100");
  setRoomWindowParts(room.parts(&settings));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  setRoomWindowParts(RoomWindowParts());
  setEngineFace(nullptr);
  return 0;
}
