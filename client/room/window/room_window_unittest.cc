#include "room/window/room_window.h"

#include <memory>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "room/pages/c_audio_page.h"
#include "room/toolbars/frame_toolbar.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_engine_face.h"

namespace {

// A room window on a FakeRoom with its own settings file and engine face.
class RoomWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setEngineFace(&engine);
  }
  void TearDown() override {
    window.reset();
    setEngineFace(nullptr);
  }
  // Writes |values| under "setting/" and loads the store.
  void writeSettings(const QList<QPair<QString, QVariant>>& values) {
    const QString path = dir.filePath("setting.ini");
    {
      QSettings s(path, QSettings::IniFormat);
      for (const auto& v : values)
        s.setValue("setting/" + v.first, v.second);
    }
    settings = std::make_unique<CSettingManager>(path, &engine);
    settings->load();
  }
  RoomWindow* build(bool withRoom = true) {
    if (!settings)
      writeSettings({});
    window = std::make_unique<RoomWindow>("r1", nullptr,
                                          room.parts(settings.get(), withRoom));
    return window.get();
  }

  QTemporaryDir dir;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  FakeRoom room;
  std::unique_ptr<RoomWindow> window;
};

TEST_F(RoomWindowTest, WithoutARoomTheWindowStaysEmptyAndJoinFails) {
  QtLogCapture log;
  RoomWindow* w = build(false);
  EXPECT_EQ(log.count("error ,room null."), 1);
  EXPECT_EQ(w->getRoom(), nullptr);
  EXPECT_EQ(w->getVideoPage(), nullptr);
  EXPECT_EQ(w->getFrameToolbar(), nullptr);
  EXPECT_TRUE(w->findChildren<QWidget*>().isEmpty());
}

TEST_F(RoomWindowTest, WithARoomTheWindowListensAndBuildsItsParts) {
  RoomWindow* w = build();
  EXPECT_EQ(w->objectName(), "roomwindow");
  EXPECT_TRUE(room.hasListener());
  ASSERT_NE(w->getFrameToolbar(), nullptr);
  EXPECT_EQ(w->getFrameToolbar()->objectName(), "roomToolbarinFrame");
  EXPECT_NE(w->getAudioPage(), nullptr);
  EXPECT_NE(w->getVideoPage(), nullptr);
  EXPECT_NE(w->getScreenToolbar(), nullptr);
  EXPECT_TRUE(room.calls().contains("enableStats(1)"));
  window.reset();
  EXPECT_FALSE(room.hasListener());
}

}  // namespace
