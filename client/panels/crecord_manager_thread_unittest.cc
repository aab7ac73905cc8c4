// The cloud recording's creation answered on an SDK thread while the GUI
// thread stops the recording and deletes the manager: every answer either
// reaches the manager on the GUI thread or is dropped, and the room is
// left told that no server recording runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "panels/crecord_manager.h"
#include "shell/meta_types.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/fake_screen_recorder.h"
#include "testing/fake_stream_exporter.h"
#include "testing/recording_engine_face.h"

namespace {

TEST(RecordManagerThreadTest, CloudAnswersOnAnSdkThreadWhileTheManagerStopsAndGoes) {
  registerClientMetaTypes();
  QTemporaryDir dir;
  const QString ini = dir.filePath("setting.ini");
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[setting]\nrecordType=2\nscRecordedFilesPath=" + dir.path().toUtf8() + "\n");
  f.close();
  RecordingEngineFace engine;
  CSettingManager settings(ini, &engine);
  settings.load();

  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    FakeStreamExporter exporter;
    FakeScreenRecorder recorder;
    FakeRoomWindow room;
    room.roomId = "77";
    room.exporter = &exporter;
    room.layout.centreLayout = true;
    room.layout.centreViewId = "c";
    RecordManagerParts parts;
    parts.settings = &settings;
    parts.screenRecorder = &recorder;
    auto* manager = new CRecordManager(&room, parts);
    manager->slot_startRecord();
    auto held = exporter.takeHeld();
    ASSERT_EQ(held.size(), 1u);

    std::atomic<bool> go{false};
    std::thread sdk([&] {
      while (!go.load())
        std::this_thread::yield();
      vexo::nyx::ExporterInfo info;
      info.exporterId = held[0].first;
      for (int i = 0; i < 20; ++i)
        held[0].second(0, info);
    });
    go = true;
    // Some answers may arrive before the stop, some between the stop and
    // the deletion, some after.
    for (int i = 0; i < round % 4; ++i)
      QCoreApplication::processEvents();
    manager->slot_stopRecord();
    QCoreApplication::processEvents();
    delete manager;
    sdk.join();
    QCoreApplication::processEvents();

    const QStringList writes = room.calls.filter("updateRoomAppData");
    ASSERT_FALSE(writes.isEmpty());
    EXPECT_EQ(writes.last(), "updateRoomAppData(meeting_serverRecord,false)");
    EXPECT_LE(writes.size(), 3);
  }
}

}  // namespace
