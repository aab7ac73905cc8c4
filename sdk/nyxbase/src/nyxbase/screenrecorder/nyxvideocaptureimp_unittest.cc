#include "src/nyxbase/screenrecorder/nyxvideocaptureimp.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/capturedframe.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/devices/devicemanager.h"
#include "talk/media/webrtc/webrtcscreencapturer.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/windowpicker.h"

namespace rtcimp {
namespace {

using cricket::FakeVideoCapturer;

// Screens, windows and cameras as the test lays them out; every capturer
// it makes is a fake the test feeds by hand.
class FakeScreenManager : public cricket::DeviceManager {
 public:
  bool GetVideoCaptureDevices(std::vector<cricket::Device>* devs) override {
    *devs = cameras;
    return true;
  }
  bool GetDesktops(std::vector<rtc::DesktopDescription>* out) override {
    *out = desktops;
    return true;
  }
  bool GetWindows(std::vector<rtc::WindowDescription>* out) override {
    *out = windows;
    return true;
  }
  cricket::VideoCapturer* CreateVideoCapturer(
      const cricket::Device& device) const override {
    made.push_back("camera:" + device.name);
    return Make();
  }
  cricket::VideoCapturer* CreateScreenCapturer(
      const cricket::ScreencastSource& source) const override {
    if (source.type == cricket::ScreencastSource::kScreen) {
      made.push_back("screen:" + std::to_string(source.screen_id));
      return Make();
    }
    for (const rtc::WindowDescription& w : windows) {
      if (w.id().id() == static_cast<uint64_t>(source.window_id)) {
        made.push_back("window:" + std::to_string(source.window_id));
        return Make();
      }
    }
    return nullptr;
  }

  void AddDesktop(int index, bool primary) {
    rtc::DesktopDescription d(rtc::DesktopId(1000 + index, index),
                              "screen " + std::to_string(index));
    d.set_primary(primary);
    desktops.push_back(d);
  }

  std::vector<cricket::Device> cameras;
  std::vector<rtc::DesktopDescription> desktops;
  std::vector<rtc::WindowDescription> windows;
  mutable std::vector<std::string> made;
  mutable FakeVideoCapturer* last = nullptr;

 private:
  cricket::VideoCapturer* Make() const {
    last = new rtc::RefCountedObject<FakeVideoCapturer>();
    return last;
  }
};

struct Delivery {
  int64_t time_stamp;
  int32_t width;
  int32_t height;
  uint8_t first_luma;
  const uint8_t* y_plane;
};

class RecordingListener : public vexo::nyx::INYXVideoCapture::IListener {
 public:
  void onCapturedFrame(const cricket::VideoFrame* frame) override {
    if (keep_copies)
      kept.emplace_back(frame->Copy());
  }
  void onCapturedFrameData(int64_t ts, const uint8_t* y, const uint8_t*,
                           const uint8_t*, int32_t w, int32_t h, int32_t,
                           int32_t, int32_t, int32_t) override {
    deliveries.push_back({ts, w, h, y[0], y});
  }

  bool keep_copies = false;
  std::vector<Delivery> deliveries;
  std::vector<std::unique_ptr<cricket::VideoFrame>> kept;
};

// An I420 picture of one luma value, stamped |time_stamp_ns|.
class Picture {
 public:
  Picture(int width, int height, uint8_t luma, int64_t time_stamp_ns)
      : bytes_(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2),
               128) {
    memset(bytes_.data(), luma, width * height);
    frame.width = width;
    frame.height = height;
    frame.fourcc = cricket::FOURCC_I420;
    frame.pixel_width = 1;
    frame.pixel_height = 1;
    frame.elapsed_time = time_stamp_ns;
    frame.time_stamp = time_stamp_ns;
    frame.data_size = static_cast<uint32_t>(bytes_.size());
    frame.data = bytes_.data();
  }
  cricket::CapturedFrame frame;

 private:
  std::vector<uint8_t> bytes_;
};

class VideoCaptureTest : public ::testing::Test {
 protected:
  VideoCaptureTest() {
    SetScreenManagerForTesting(&manager_);
    manager_.cameras = {cricket::Device("Zeta cam", "usb-zeta"),
                        cricket::Device("Alpha cam", "usb-alpha")};
    manager_.AddDesktop(0, false);
    manager_.AddDesktop(1, true);
    manager_.AddDesktop(2, false);
    manager_.windows = {
        rtc::WindowDescription(rtc::WindowId(4242), "Editor"),
        rtc::WindowDescription(rtc::WindowId(77), "Terminal")};
    capture_.setListener(&listener_);
  }
  ~VideoCaptureTest() override {
    if (capture_.isStarted())
      capture_.stop();
    SetScreenManagerForTesting(nullptr);
  }

  int32_t StartOn(const std::string& id) {
    vexo::nyx::ScreenWindow source;
    source.id = id;
    capture_.setDevice(source);
    return capture_.start();
  }
  void Feed(const Picture& picture) {
    ASSERT_TRUE(manager_.last);
    ASSERT_TRUE(manager_.last->CaptureFrame(picture.frame));
  }

  FakeScreenManager manager_;
  RecordingListener listener_;
  INYXVideoCaptureImp capture_;
};

TEST_F(VideoCaptureTest, ResolvesDeviceIdsToSources) {
  struct Case {
    const char* id;
    int32_t result;
    const char* made;  // what the manager was asked for; "" none
  } cases[] = {
      {"usb-alpha", 0, "camera:Alpha cam"},
      {"1", 0, "screen:1"},
      {"0", 0, "screen:0"},
      {"4242", 0, "window:4242"},
      {"77", 0, "window:77"},
      {"5", 1001, ""},            // a number naming no screen nor window
      {"99999999999", 1001, ""},  // too large for a window id
      {"", 1008, ""},
      {"12abc", 1008, ""},
      {" 1", 1008, ""},
      {"-1", 1008, ""},
      {"Alpha cam", 1008, ""},  // a camera's name is not its id
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    manager_.made.clear();
    rtc::LogCapture log;
    EXPECT_EQ(c.result, StartOn(c.id));
    EXPECT_EQ(c.result == 0, capture_.isStarted());
    if (*c.made) {
      ASSERT_EQ(1u, manager_.made.size());
      EXPECT_EQ(c.made, manager_.made[0]);
    } else {
      EXPECT_TRUE(manager_.made.empty());
    }
    if (c.result == 1008) {
      EXPECT_TRUE(log.Contains("screen_wnd_ is invalid."));
    }
    if (c.result == 1001) {
      EXPECT_TRUE(log.Contains("device is invalid."));
    }
    if (capture_.isStarted()) {
      EXPECT_EQ(0, capture_.stop());
    }
  }
}

TEST_F(VideoCaptureTest, ListsPrimaryScreenFirstThenScreensWindowsAndCameras) {
  std::vector<vexo::nyx::ScreenWindow> list(1);
  list[0].id = "kept";
  EXPECT_EQ(0, vexo::nyx::INYXVideoCapture::getScreenWnds(list));
  struct Expected {
    const char* id;
    const char* name;
    int32_t type;
  } expected[] = {{"kept", "", 0},
                  {"1", "Desktop_primary", 1},
                  {"0", "Desktop_1", 1},
                  {"2", "Desktop_2", 1},
                  {"4242", "Editor", 2},
                  {"77", "Terminal", 2}};
  ASSERT_EQ(6u, list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].id, list[i].id);
    EXPECT_EQ(expected[i].name, list[i].name);
    EXPECT_EQ(expected[i].type, list[i].type);
    if (i > 0) {
      EXPECT_EQ(vexo::nyx::ds_ready, list[i].status);
    }
  }

  rtc::LogCapture log;
  std::vector<vexo::nyx::Camera> cameras;
  EXPECT_EQ(0, vexo::nyx::INYXVideoCapture::getCameras(cameras));
  ASSERT_EQ(2u, cameras.size());
  EXPECT_EQ("Alpha cam", cameras[0].name);
  EXPECT_EQ("usb-alpha", cameras[0].id);
  EXPECT_EQ("Zeta cam", cameras[1].name);
  EXPECT_EQ(vexo::nyx::ds_ready, cameras[1].status);
  EXPECT_TRUE(log.Contains("success, devs=2"));
}

TEST_F(VideoCaptureTest, AsksForTheFrameIntervalOfTheRate) {
  struct Case {
    uint32_t rate;
    int64_t interval;
  } cases[] = {{0, 100000}, {1, 1000000000}, {15, 66666666}, {30, 33333333},
               {255, 3921568}};
  for (const Case& c : cases)
    EXPECT_EQ(c.interval, INYXVideoCaptureImp::FrameIntervalNs(c.rate))
        << c.rate;

  // A new capture has rate 0 and the default size.
  ASSERT_EQ(0, StartOn("1"));
  const cricket::VideoFormat* format = manager_.last->GetCaptureFormat();
  ASSERT_TRUE(format);
  EXPECT_EQ(100000, format->interval);
  EXPECT_EQ(1920, format->width);
  EXPECT_EQ(1080, format->height);
  EXPECT_EQ(static_cast<uint32_t>(cricket::FOURCC_I420), format->fourcc);

  // A new rate restarts the running capture on a new capturer; the same
  // rate changes nothing.
  EXPECT_EQ(0, capture_.setFrameRate(15));
  EXPECT_EQ(2u, manager_.made.size());
  EXPECT_EQ(66666666, manager_.last->GetCaptureFormat()->interval);
  EXPECT_EQ(0, capture_.setFrameRate(15));
  EXPECT_EQ(2u, manager_.made.size());
  EXPECT_EQ(1, manager_.last->start_count());
}

TEST_F(VideoCaptureTest, RefusesPauseAndStopOutsideTheStartedState) {
  rtc::LogCapture log;
  EXPECT_EQ(1015, capture_.pause(true));
  EXPECT_TRUE(log.Contains("Must call start first."));
  EXPECT_EQ(1015, capture_.stop());
  EXPECT_TRUE(log.Contains("Not in start state."));

  ASSERT_EQ(0, StartOn("0"));
  // Kept past the stop, which lets the capture's own reference go.
  rtc::scoped_refptr<FakeVideoCapturer> capturer(manager_.last);
  EXPECT_EQ(0, capture_.start());  // started already: no second capturer
  EXPECT_EQ(1u, manager_.made.size());
  EXPECT_EQ(0, capture_.pause(true));
  EXPECT_EQ(0, capture_.pause(false));
  EXPECT_EQ(0, capture_.stop());
  EXPECT_EQ(1, capturer->stop_count());
  EXPECT_EQ(1015, capture_.stop());
}

TEST_F(VideoCaptureTest, ANewSourceRestartsARunningCapture) {
  ASSERT_EQ(0, StartOn("0"));
  vexo::nyx::ScreenWindow window;
  window.id = "4242";
  EXPECT_EQ(0, capture_.setDevice(window));
  EXPECT_TRUE(capture_.isStarted());
  ASSERT_EQ(2u, manager_.made.size());
  EXPECT_EQ("window:4242", manager_.made[1]);
}

TEST_F(VideoCaptureTest, DeliversScaledPicturesWithTheirSourceStamps) {
  ASSERT_EQ(0, capture_.setVideoSize(64, 36));
  ASSERT_EQ(0, StartOn("1"));
  Feed(Picture(32, 18, 200, 1000));
  Feed(Picture(32, 18, 100, 2000));
  // A new source size: the new content fills the whole picture.
  Feed(Picture(48, 24, 60, 3000));
  // A source at the output size goes out as it is.
  Feed(Picture(64, 36, 30, 4000));
  // The output size changes at once for the delivered pictures.
  ASSERT_EQ(0, capture_.setVideoSize(16, 8));
  Feed(Picture(32, 18, 90, 5000));

  struct Expected {
    int64_t ts;
    int32_t w, h;
    uint8_t luma;
  } expected[] = {{1000, 64, 36, 200},
                  {2000, 64, 36, 100},
                  {3000, 64, 36, 60},
                  {4000, 64, 36, 30},
                  {5000, 16, 8, 90}};
  ASSERT_EQ(5u, listener_.deliveries.size());
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Delivery& d = listener_.deliveries[i];
    EXPECT_EQ(expected[i].ts, d.time_stamp);
    EXPECT_EQ(expected[i].w, d.width);
    EXPECT_EQ(expected[i].h, d.height);
    EXPECT_NEAR(expected[i].luma, d.first_luma, 1);
  }
  // Without a copy holding it, the one scaled buffer is used again.
  EXPECT_EQ(listener_.deliveries[0].y_plane, listener_.deliveries[1].y_plane);
}

TEST_F(VideoCaptureTest, NeverWritesIntoAPictureAQueuedCopyHolds) {
  listener_.keep_copies = true;
  ASSERT_EQ(0, capture_.setVideoSize(64, 36));
  ASSERT_EQ(0, StartOn("1"));
  Feed(Picture(32, 18, 50, 1000));
  Feed(Picture(32, 18, 150, 2000));
  ASSERT_EQ(2u, listener_.kept.size());
  EXPECT_NEAR(50, listener_.kept[0]->GetYPlane()[0], 1);
  EXPECT_EQ(1000, listener_.kept[0]->GetTimeStamp());
  EXPECT_NEAR(150, listener_.kept[1]->GetYPlane()[0], 1);
  EXPECT_EQ(2000, listener_.kept[1]->GetTimeStamp());
  EXPECT_NE(listener_.kept[0]->GetYPlane(), listener_.kept[1]->GetYPlane());
}

}  // namespace
}  // namespace rtcimp
