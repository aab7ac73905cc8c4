// The capture over the process's own device manager and a virtual
// desktop: the listed screens capture their own pixels, brought to the
// requested size.

#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_desktop.h"
#include "src/nyxbase/screenrecorder/nyxvideocaptureimp.h"
#include "webrtc/base/event.h"

namespace rtcimp {
namespace {

// Captures each of two listed screens of a virtual desktop and checks the size and centre colour
// that arrive. The fixture installs the desktop as the process's window system and graphics before
// the screens are listed. This listener stores a sample of each picture under a lock on the
// delivery thread, while the test thread blocks in Wait() until the third has come and then reads
// the newest.
class FirstFrames : public vexo::nyx::INYXVideoCapture::IListener {
 public:
  struct Seen {
    int32_t width = 0, height = 0;
    int y = 0, u = 0, v = 0;  // at the centre
  };
  void onCapturedFrameData(int64_t, const uint8_t* y, const uint8_t* u,
                           const uint8_t* v, int32_t width, int32_t height,
                           int32_t yPitch, int32_t uPitch, int32_t vPitch,
                           int32_t) override {
    std::lock_guard<std::mutex> hold(lock_);
    // The first pictures may still be the capturer's black start.
    Seen s;
    s.width = width;
    s.height = height;
    // Chroma planes have half the luma's width and height, so the same spot has halved coordinates
    // there: at 1280x720, luma row 360, column 640 and chroma row 180, column 320.
    s.y = y[height / 2 * yPitch + width / 2];
    s.u = u[height / 4 * uPitch + width / 4];
    s.v = v[height / 4 * vPitch + width / 4];
    seen_.push_back(s);
    if (seen_.size() >= 3)
      enough_.Set();
  }
  // Gives up after 10 s and returns false, but still hands over the newest picture if one came.
  // With none, the caller's zeros stay.
  bool Wait(Seen* last) {
    const bool ok = enough_.Wait(10000);
    std::lock_guard<std::mutex> hold(lock_);
    if (!seen_.empty())
      *last = seen_.back();
    return ok;
  }

 private:
  std::mutex lock_;
  std::vector<Seen> seen_;
  rtc::Event enough_{false, false};
};

class VideoCaptureDesktopTest : public ::testing::Test {
 protected:
  VideoCaptureDesktopTest() {
    desktop_.AddDisplay({0, 0, 1280, 720});
    desktop_.AddDisplay({1280, 0, 1920, 360});
    desktop_.AddMonitor({0, 0, 1280, 720}, true);
    desktop_.AddMonitor({1280, 0, 1920, 360}, false);
    desktop_.set_background(0xffff0000);                // red
    // The fill matches the second display's rectangle, so the centre colour tells which screen was
    // captured.
    desktop_.FillRect({1280, 0, 1920, 360}, 0xff0000ff);  // blue
    nyx_os::SetWindowSystem(&desktop_);
    nyx_os::SetDesktopGraphics(&desktop_);
  }
  ~VideoCaptureDesktopTest() override {
    // Runs before desktop_ is destroyed, so the globals do not outlive what they point to.
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
  }

  nyx_os::VirtualDesktop desktop_;
};

TEST_F(VideoCaptureDesktopTest, CapturesTheListedScreensAtTheRequestedSize) {
  std::vector<vexo::nyx::ScreenWindow> screens;
  ASSERT_EQ(0, vexo::nyx::INYXVideoCapture::getScreenWnds(screens));
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ("Desktop_primary", screens[0].name);
  EXPECT_EQ("Desktop_1", screens[1].name);

  // The first case asks for the screen's own size; the second asks for a size its screen does not
  // have, so its pictures must go through the scaler.
  struct Case {
    size_t screen;
    int32_t width, height;
    bool red;
  } cases[] = {{0, 1280, 720, true}, {1, 1920, 1080, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    vexo::nyx::INYXVideoCapture* capture =
        vexo::nyx::INYXVideoCapture::create();
    ASSERT_TRUE(capture);
    FirstFrames frames;
    capture->setListener(&frames);
    capture->setFrameRate(30);
    capture->setVideoSize(c.width, c.height);
    capture->setDevice(screens[c.screen]);
    ASSERT_EQ(0, capture->start());
    FirstFrames::Seen last;
    EXPECT_TRUE(frames.Wait(&last));
    // The listener lives on this loop's stack, so the capture has to stop before the iteration
    // ends.
    EXPECT_EQ(0, capture->stop());
    vexo::nyx::INYXVideoCapture::destroy(capture);
    EXPECT_EQ(c.width, last.width);
    EXPECT_EQ(c.height, last.height);
    if (c.red) {  // BT.601 red: Y 81, U 90, V 240
      EXPECT_NEAR(81, last.y, 4);
      EXPECT_NEAR(240, last.v, 4);
    } else {      // blue: Y 41, U 240, V 110
      EXPECT_NEAR(41, last.y, 4);
      EXPECT_NEAR(240, last.u, 4);
    }
  }
}

}  // namespace
}  // namespace rtcimp
