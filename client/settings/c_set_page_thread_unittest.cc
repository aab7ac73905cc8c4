// The preview's frames arrive on the camera's own thread while the user
// switches cameras, changes tabs and closes the page: every frame lands in
// a live render, and none once the page is gone.

#include <atomic>
#include <chrono>
#include <thread>

#include <QComboBox>
#include <QPushButton>

#include "gtest/gtest.h"
#include "settings/c_set_page.h"
#include "testing/fake_audio_module.h"
#include "testing/fake_video_module.h"
#include "testing/recording_render_view.h"

namespace {

TEST(CSetPageThreadTest, FramesFromTheCaptureThreadMeetOnlyLiveRenders) {
  FakeAudioModule audio;
  FakeVideoModule video;
  video.addCamera("c1", "Front");
  video.addCamera("c2", "USB Cam");
  video.device.defaultCamera = "c1";
  RecordingRenderViews views;

  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::thread capture([&] {
    while (!stop.load())
      delivered += video.deliverFrame();
  });

  for (int round = 0; round < 20; ++round) {
    auto page = std::make_unique<CSetPage>(&audio, &video, nullptr);
    page->show();
    auto* combo = page->findChild<QComboBox*>("comboBox_camera");
    page->findChild<QPushButton*>("btn_video")->click();
    for (const char* camera : {"USB Cam", "Front", "USB Cam"})
      QMetaObject::invokeMethod(combo, "activated", Qt::DirectConnection,
                                Q_ARG(QString, camera));
    page->findChild<QPushButton*>("btn_voice")->click();
    page->findChild<QPushButton*>("btn_video")->click();
    // The capture thread runs at the scheduler's pace: on a loaded machine
    // it may not run at all while a page lives. Each round waits (bounded)
    // until one of its frames met this page's preview, so the close below
    // races with frames that are really arriving.
    const int before = delivered.load();
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (delivered.load() == before &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(delivered.load(), before)
        << "no frame met the preview in round " << round;
    if (round % 2)
      page->close();
    page.reset();
    EXPECT_EQ(0, video.deliverFrame()) << round;
    EXPECT_EQ(0, views.live.load()) << round;
  }
  stop = true;
  capture.join();
  EXPECT_GT(delivered.load(), 0);
  EXPECT_TRUE(video.previewing().empty());
}

}  // namespace
