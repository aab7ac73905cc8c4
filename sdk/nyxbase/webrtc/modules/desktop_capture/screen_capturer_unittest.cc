// The screen capturers over the virtual desktop: layout, selection,
// changed regions, exclusion, input desktops, the magnifier and its
// fall-back, and the factory.

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_desktop.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/desktop_capture/screen_capture_utils.h"
#include "webrtc/modules/desktop_capture/screen_capturer.h"
#include "webrtc/modules/desktop_capture/screen_capturer_win_gdi.h"
#include "webrtc/modules/desktop_capture/screen_capturer_win_magnifier.h"

namespace webrtc {
namespace {

// Keeps the last frame and counts what it was handed.
class FrameCollector : public DesktopCapturer::Callback {
 public:
  // Hands out no shared memory. The capturer passes the null on to DesktopFrameWin::Create, and
  // the tests still receive frames.
  SharedMemory* CreateSharedMemory(size_t) override {
    ++memory_requests;
    return nullptr;
  }
  void OnWindowImage(WindowId, void*) override {}
  // Takes ownership of |frame|: the reset deletes the frame kept before. A failed capture arrives
  // as null and empties |last|, which is how the tests tell failure from a frame that was merely
  // left over.
  void OnCaptureCompleted(DesktopFrame* frame) override {
    ++frames;
    if (!frame)
      ++failures;
    last.reset(frame);
  }
  // Coordinates count from the frame's top left corner, not the desktop's. Needs a frame in
  // |last|. The four bytes are read as one number with the alpha in the top byte, so a pixel set
  // as 0x123456 reads back as 0xff123456.
  uint32_t PixelAt(int x, int y) const {
    uint32_t v;
    memcpy(&v, last->GetFrameDataAtPos(DesktopVector(x, y)), 4);
    return v;
  }
  std::vector<DesktopRect> Updated() const {
    std::vector<DesktopRect> out;
    for (DesktopRegion::Iterator it(last->updated_region()); !it.IsAtEnd();
         it.Advance())
      out.push_back(it.rect());
    return out;
  }
  // Compares regions rather than counting rectangles, so it holds however the capturer cuts the
  // area up.
  bool WholeFrameUpdated() const {
    return last->updated_region().Equals(
        DesktopRegion(DesktopRect::MakeSize(last->size())));
  }

  int frames = 0;
  int failures = 0;
  int memory_requests = 0;
  std::unique_ptr<DesktopFrame> last;
};

// A desktop whose screen copies take |copy_ms| of the fake clock.
class SlowDesktop : public nyx_os::VirtualDesktop {
 public:
  // The clock moves before the copy is made, so the time falls between the two readings of
  // rtc::Time() in Capture and shows up in the frame's capture time.
  bool CopyScreen(const nyx_os::Rect& rect, bool include_layered,
                  const std::vector<nyx_os::WindowId>& excluded,
                  const nyx_os::DrawingTarget& target) override {
    if (clock)
      clock->AdvanceMs(copy_ms);
    return VirtualDesktop::CopyScreen(rect, include_layered, excluded, target);
  }
  // Not owned. While it is null, copies take no time on any clock.
  rtc::FakeClock* clock = nullptr;
  uint32_t copy_ms = 0;
};

class ScreenCapturerTest : public ::testing::Test {
 protected:
  // One object plays both parts, so windows added through it also show up in the screen copies.
  // The capturers reach it through the process-wide current window system and desktop graphics, so
  // it must be installed before a capturer is made.
  void SetUp() override {
    previous_windows_ = nyx_os::SetWindowSystem(&desktop_);
    previous_graphics_ = nyx_os::SetDesktopGraphics(&desktop_);
    desktop_.set_background(0x202020);
  }
  void TearDown() override {
    // The capturer goes first, while the desktop is still installed, so that whatever its
    // destructor does still finds the desktop it worked with.
    capturer_.reset();
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
  }

  // The fixture owns the capturer; the returned pointer is good until |capturer_| is reset. Start
  // comes here because Capture calls the callback without checking it for null.
  ScreenCapturerWinGdi* MakeGdi() {
    auto* gdi = new ScreenCapturerWinGdi(DesktopCaptureOptions::CreateDefault());
    capturer_.reset(gdi);
    gdi->Start(&collector_);
    return gdi;
  }

  // Each window added lies above the ones added before it, an order the exclusion test depends on.
  nyx_os::WindowId AddWindow(const nyx_os::Rect& rect, uint32_t color,
                             bool layered = false) {
    nyx_os::VirtualWindowSystem::Window w;
    w.title = u"window";
    w.rect = rect;
    nyx_os::WindowId id = desktop_.AddWindow(w);
    nyx_os::VirtualDesktop::WindowLook look;
    look.color = color;
    look.layered = layered;
    desktop_.SetWindowLook(id, look);
    return id;
  }

  SlowDesktop desktop_;
  nyx_os::WindowSystem* previous_windows_ = nullptr;
  nyx_os::DesktopGraphics* previous_graphics_ = nullptr;
  FrameCollector collector_;
  std::unique_ptr<ScreenCapturer> capturer_;
};

// The displays span x from -1280 to 1920, which makes the frame 3200 wide, and the taller one
// gives the height of 1080. Desktop x = -1280 becomes frame x = 0, so the pixel set at desktop (0,
// 0) is found at frame x = 1280.
TEST_F(ScreenCapturerTest, WholeDesktopBeginsAtNegativeOrigin) {
  desktop_.AddDisplay({-1280, 0, 0, 1024});
  desktop_.AddDisplay({0, 0, 1920, 1080});
  desktop_.SetPixel(-1280, 0, 0x123456);
  desktop_.SetPixel(0, 0, 0x654321);
  ScreenCapturer::ScreenList screens;
  ASSERT_TRUE(webrtc::GetScreenList(&screens));
  EXPECT_EQ((ScreenCapturer::ScreenList{0, 1}), screens);

  ScreenCapturerWinGdi* gdi = MakeGdi();
  ASSERT_TRUE(gdi->SelectScreen(kFullDesktopScreenId));
  gdi->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  EXPECT_EQ(3200, collector_.last->size().width());
  EXPECT_EQ(1080, collector_.last->size().height());
  EXPECT_EQ(0xff123456u, collector_.PixelAt(0, 0));
  EXPECT_EQ(0xff654321u, collector_.PixelAt(1280, 0));
  // Below the shorter left display there is no screen.
  EXPECT_EQ(0xff000000u, collector_.PixelAt(10, 1050));
  // There is no earlier frame to compare with on a first capture, so everything counts as changed.
  EXPECT_TRUE(collector_.WholeFrameUpdated());

  // One display: its own rectangle.
  ASSERT_TRUE(gdi->SelectScreen(1));
  // The frame now starts at the origin of display 1, so its own corner pixel moves from x = 1280
  // to x = 0.
  gdi->Capture(DesktopRegion());
  EXPECT_EQ(1920, collector_.last->size().width());
  EXPECT_EQ(0xff654321u, collector_.PixelAt(0, 0));
  // There is no display 7. SelectScreen refuses before it touches the current selection.
  EXPECT_FALSE(gdi->SelectScreen(7));
}

TEST_F(ScreenCapturerTest, ChangedRegionsAndLayoutChanges) {
  desktop_.AddDisplay({0, 0, 200, 100});
  ScreenCapturerWinGdi* gdi = MakeGdi();
  gdi->Capture(DesktopRegion());
  EXPECT_TRUE(collector_.WholeFrameUpdated());
  // Nothing was drawn in between, so the comparison with the first frame finds no block.
  gdi->Capture(DesktopRegion());
  EXPECT_TRUE(collector_.last->updated_region().is_empty());

  // Changes are reported in whole blocks: pixel 40 lies between 32 and 64 in both directions, so
  // one changed pixel yields the rectangle (32, 32) to (64, 64).
  desktop_.SetPixel(40, 40, 0xffffff);
  gdi->Capture(DesktopRegion());
  ASSERT_EQ(1u, collector_.Updated().size());
  EXPECT_TRUE(collector_.Updated()[0].equals(DesktopRect::MakeLTRB(32, 32, 64, 64)));
  // A change is reported once. This capture is compared with a frame that already holds the white
  // pixel.
  gdi->Capture(DesktopRegion());
  EXPECT_TRUE(collector_.last->updated_region().is_empty());

  // A second display makes the virtual screen larger: a new frame, whole.
  desktop_.AddDisplay({200, 0, 300, 100});
  // The virtual screen grows from 200 to 300 pixels. PrepareCaptureResources sees the new
  // rectangle and empties the frame queue, so there is no previous frame to compare with.
  gdi->Capture(DesktopRegion());
  EXPECT_EQ(300, collector_.last->size().width());
  EXPECT_TRUE(collector_.WholeFrameUpdated());

  // A switch to another input desktop starts over too.
  gdi->Capture(DesktopRegion());
  // The region has to be empty here; otherwise the whole-frame update after the switch would prove
  // nothing.
  EXPECT_TRUE(collector_.last->updated_region().is_empty());
  // Earlier captures may already have switched desktops, so only the difference is checked.
  int switches = desktop_.desktop_switches();
  desktop_.set_input_desktop("Winlogon");
  gdi->Capture(DesktopRegion());
  EXPECT_EQ(switches + 1, desktop_.desktop_switches());
  EXPECT_TRUE(collector_.WholeFrameUpdated());
  EXPECT_EQ("Winlogon", desktop_.GetThreadDesktopName());
  // The capturer stays on the new desktop. If it took it for a different one each time, every
  // capture would start over and report the whole frame.
  gdi->Capture(DesktopRegion());
  EXPECT_TRUE(collector_.last->updated_region().is_empty());
}

TEST_F(ScreenCapturerTest, RemovedDisplayFailsCaptures) {
  desktop_.AddDisplay({0, 0, 100, 100});
  desktop_.AddDisplay({100, 0, 200, 100});
  ScreenCapturerWinGdi* gdi = MakeGdi();
  ASSERT_TRUE(gdi->SelectScreen(1));
  gdi->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  // The selection still names screen 1, whose rectangle is now empty, so CaptureImage gives up
  // before copying and the callback receives null.
  desktop_.RemoveDisplay(1);
  gdi->Capture(DesktopRegion());
  EXPECT_FALSE(collector_.last);
  EXPECT_EQ(1, collector_.failures);

  // Another device in the same slot (another key) is not the selected one.
  desktop_.AddDisplay({100, 0, 200, 100});
  nyx_os::DisplayDevice other;
  ASSERT_TRUE(desktop_.GetDisplayDevice(1, &other));
  // SelectScreen stored the key of the device it found. The new display has the same index and
  // rectangle, so the key alone tells the two apart.
  other.key = "another";
  desktop_.SetDisplay(1, other);
  gdi->Capture(DesktopRegion());
  EXPECT_FALSE(collector_.last);

  // A device with no current mode stays selectable but gives nothing.
  other.has_settings = false;
  desktop_.SetDisplay(1, other);
  // Selecting again stores the new key, so the failure that follows comes from the missing mode
  // and not from a key that no longer matches.
  ASSERT_TRUE(gdi->SelectScreen(1));
  gdi->Capture(DesktopRegion());
  EXPECT_FALSE(collector_.last);

  // A failed copy fails the capture and says so.
  rtc::LogCapture log(rtc::LS_WARNING);
  // Screen 0 is still present and has a mode, which leaves the failing copy as the only reason for
  // a null frame.
  ASSERT_TRUE(gdi->SelectScreen(0));
  desktop_.set_fail_screen_copy(true);
  gdi->Capture(DesktopRegion());
  EXPECT_FALSE(collector_.last);
  EXPECT_TRUE(log.Contains("Failed to copy the screen: "));
}

TEST_F(ScreenCapturerTest, ExcludedLayeredWindowIsRemoved) {
  desktop_.AddDisplay({0, 0, 200, 100});
  AddWindow({10, 10, 60, 60}, 0x0000ff);                          // plain
  nyx_os::WindowId excluded = AddWindow({20, 20, 80, 80}, 0x00ff00, true);
  AddWindow({50, 50, 90, 90}, 0xff0000, true);                    // layered on top
  ScreenCapturerWinGdi* gdi = MakeGdi();
  gdi->Capture(DesktopRegion());
  // (30, 30) lies in the plain and the excluded window. The excluded one is on top and still
  // shows.
  EXPECT_EQ(0xff00ff00u, collector_.PixelAt(30, 30));

  gdi->SetExcludedWindows({static_cast<WindowId>(excluded)});
  gdi->Capture(DesktopRegion());
  // What lies under the excluded window shows; the layered window above it
  // is drawn back from its own image.
  EXPECT_EQ(0xff0000ffu, collector_.PixelAt(30, 30));
  // Only the excluded window covered (70, 30), so the background appears. (55, 55) lies in all
  // three windows and has to show the topmost, while (85, 85) lies in the top window alone,
  // outside the excluded rectangle.
  EXPECT_EQ(0xff202020u, collector_.PixelAt(70, 30));
  EXPECT_EQ(0xffff0000u, collector_.PixelAt(55, 55));
  EXPECT_EQ(0xffff0000u, collector_.PixelAt(85, 85));

  // Without layered windows in the copy, the top one is gone as well.
  gdi->SetCaptureLayered(false);
  // With the list empty, the green window can be missing only because layered windows are left out
  // of the copy.
  gdi->SetExcludedWindows({});
  gdi->Capture(DesktopRegion());
  EXPECT_EQ(0xff0000ffu, collector_.PixelAt(30, 30));
  EXPECT_EQ(0xff202020u, collector_.PixelAt(85, 85));
}

// Each copy advances the fake clock by 17 ms and nothing else moves it, so the capture time must
// be exactly 17. The idle reset fails on both captures, yet the warning is expected once, since
// the capturer remembers that it has already complained.
TEST_F(ScreenCapturerTest, DpiCaptureTimeAndPowerWarning) {
  rtc::ScopedFakeClock clock;
  desktop_.clock = &clock;
  desktop_.copy_ms = 17;
  desktop_.AddDisplay({0, 0, 64, 64});
  desktop_.set_dpi(144, 120);
  desktop_.set_fail_idle_reset(true);
  rtc::LogCapture log(rtc::LS_WARNING);
  ScreenCapturerWinGdi* gdi = MakeGdi();
  gdi->Capture(DesktopRegion());
  gdi->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  EXPECT_EQ(144, collector_.last->dpi().x());
  EXPECT_EQ(120, collector_.last->dpi().y());
  EXPECT_EQ(17, collector_.last->capture_time_ms());
  EXPECT_EQ(1u, log.Count("webrtc::ScreenCapturerWinGdi::Capture: Failed to make "
                          "system & display power assertion: "));
}

TEST_F(ScreenCapturerTest, MagnifierRulesAndPermanentFallback) {
  desktop_.AddDisplay({0, 0, 64, 32});
  nyx_os::VirtualDesktop::Magnifier m;
  m.present = true;
  desktop_.set_magnifier(m);
  nyx_os::WindowId layered = AddWindow({0, 0, 10, 10}, 0x00ff00, true);

  DesktopCaptureOptions options = DesktopCaptureOptions::CreateDefault();
  options.set_use_magnifier(true);
  capturer_.reset(ScreenCapturer::Create(options));
  // The cast both checks that Create chose the magnifier and gives access to its counters and
  // state.
  auto* magnifier = dynamic_cast<ScreenCapturerWinMagnifier*>(capturer_.get());
  ASSERT_TRUE(magnifier);
  // The exclusion is set before Start. It must not be lost: once Start has returned, the magnifier
  // is initialized and holds this window in its filter.
  magnifier->SetExcludedWindows({static_cast<WindowId>(layered)});
  magnifier->Start(&collector_);
  ASSERT_TRUE(magnifier->magnifier_initialized());
  EXPECT_EQ(std::vector<nyx_os::WindowId>{layered}, desktop_.magnifier_filter());

  magnifier->Capture(DesktopRegion());
  EXPECT_EQ(1, desktop_.magnifier_captures());
  EXPECT_FALSE(magnifier->fallback_started());
  ASSERT_TRUE(collector_.last);
  // The magnifier leaves its filtered window out.
  EXPECT_EQ(0xff202020u, collector_.PixelAt(5, 5));
  EXPECT_TRUE(collector_.WholeFrameUpdated());
  magnifier->Capture(DesktopRegion());
  EXPECT_TRUE(collector_.last->updated_region().is_empty());

  // A second monitor: the fall-back, started once with the screen and the
  // excluded windows.
  desktop_.AddDisplay({64, 0, 128, 32});
  magnifier->Capture(DesktopRegion());
  EXPECT_TRUE(magnifier->fallback_started());
  // The count stays at the two earlier captures, so the 128 pixel wide frame came from the
  // fall-back.
  EXPECT_EQ(2, desktop_.magnifier_captures());
  ASSERT_TRUE(collector_.last);
  EXPECT_EQ(128, collector_.last->size().width());
  // One monitor again: the magnifier again.
  desktop_.RemoveDisplay(1);
  // Having started the fall-back does not bind the capturer to it; a layout the magnifier can
  // handle brings the magnifier back.
  magnifier->Capture(DesktopRegion());
  EXPECT_EQ(3, desktop_.magnifier_captures());

  // A moving failure leaves the magnifier in use for the next capture.
  m.move_fails = true;
  desktop_.set_magnifier(m);
  rtc::LogCapture log(rtc::LS_WARNING);
  magnifier->Capture(DesktopRegion());
  EXPECT_TRUE(log.Contains("Failed to call SetWindowPos: "));
  m.move_fails = false;
  desktop_.set_magnifier(m);
  magnifier->Capture(DesktopRegion());
  // The total goes from 3 to 4 over two captures: the one whose move failed took no magnifier
  // image.
  EXPECT_EQ(4, desktop_.magnifier_captures());

  // An image of the wrong shape: the fall-back from now on.
  m.wrong_format = true;
  desktop_.set_magnifier(m);
  // Dropped so that a frame from an earlier capture cannot satisfy the check below.
  collector_.last.reset();
  magnifier->Capture(DesktopRegion());
  // The display is 64 pixels wide but the image has 65, and at 4 bytes a pixel its rows take 260
  // bytes.
  EXPECT_TRUE(log.Contains("Output format does not match the captured format: "
                           "width = 65, height = 32, stride = 260, bpp = 4, "
                           "pixel format RGBA ? 1."));
  ASSERT_TRUE(collector_.last);  // from the fall-back
  m.wrong_format = false;
  desktop_.set_magnifier(m);
  magnifier->Capture(DesktopRegion());
  magnifier->Capture(DesktopRegion());
  // The badly shaped image was the fifth capture. The two after it add nothing although the format
  // is right again, which shows that this fall-back is permanent, unlike the one for a second
  // monitor.
  EXPECT_EQ(5, desktop_.magnifier_captures());
}

TEST_F(ScreenCapturerTest, MissingOrFailingMagnifierFallsBack) {
  desktop_.AddDisplay({0, 0, 64, 32});
  DesktopCaptureOptions options = DesktopCaptureOptions::CreateDefault();
  options.set_use_magnifier(true);
  // Missing: silently the fall-back.
  capturer_.reset(ScreenCapturer::Create(options));
  capturer_->Start(&collector_);
  capturer_->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  // No magnifier was set up on the desktop, so the frame can only have come from the fall-back.
  EXPECT_EQ(0, desktop_.magnifier_captures());

  nyx_os::VirtualDesktop::Magnifier m;
  m.present = true;
  m.init_fails = true;
  desktop_.set_magnifier(m);
  rtc::LogCapture log(rtc::LS_WARNING);
  // The log capture has to exist before this point, because the warning is expected by the time
  // Start returns.
  capturer_.reset(ScreenCapturer::Create(options));
  capturer_->Start(&collector_);
  EXPECT_TRUE(log.Contains(
      "webrtc::ScreenCapturerWinMagnifier::InitializeMagnifier: Failed to "
      "initialize ScreenCapturerWinMagnifier: error from MagInitialize "));
  capturer_->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
}

// A fall-back that counts its deletion.
class CountingCapturer : public ScreenCapturer {
 public:
  explicit CountingCapturer(int* deleted) : deleted_(deleted) {}
  // Counts through a pointer to the test's own variable, which can still be read once the capturer
  // is gone.
  ~CountingCapturer() override { ++*deleted_; }
  void Start(Callback*) override {}
  void Capture(const DesktopRegion&) override {}
  void SetExcludedWindows(const WindowIdList&) override {}
  void SetCaptureLayered(bool) override {}
  bool GetScreenList(ScreenList*) override { return true; }
  bool SelectScreen(ScreenId) override { return true; }

 private:
  int* deleted_;
};

TEST(ScreenCapturerFactoryTest, DefaultsAndWhatCreateReturns) {
  DesktopCaptureOptions options = DesktopCaptureOptions::CreateDefault();
  EXPECT_FALSE(options.use_magnifier());
  EXPECT_TRUE(options.capture_layered_windows());
  EXPECT_TRUE(options.third_flag());
  EXPECT_TRUE(options.disable_composition());

  std::unique_ptr<ScreenCapturer> plain(ScreenCapturer::Create(options));
  auto* gdi = dynamic_cast<ScreenCapturerWinGdi*>(plain.get());
  ASSERT_TRUE(gdi);
  EXPECT_TRUE(gdi->capture_layered_windows());
  EXPECT_TRUE(gdi->controls_composition());

  // The options must reach the capturer inside the magnifier as well: with layered windows turned
  // off here, the fall-back has to report them off too.
  options.set_use_magnifier(true);
  options.set_capture_layered_windows(false);
  std::unique_ptr<ScreenCapturer> wrapped(ScreenCapturer::Create(options));
  auto* magnifier = dynamic_cast<ScreenCapturerWinMagnifier*>(wrapped.get());
  ASSERT_TRUE(magnifier);
  auto* fallback =
      dynamic_cast<ScreenCapturerWinGdi*>(magnifier->fallback_capturer());
  ASSERT_TRUE(fallback);
  EXPECT_FALSE(fallback->capture_layered_windows());

  int deleted = 0;
  // The magnifier owns the fall-back it is given, so deleting the one must delete the other,
  // exactly once.
  delete new ScreenCapturerWinMagnifier(new CountingCapturer(&deleted));
  EXPECT_EQ(1, deleted);
}

}  // namespace
}  // namespace webrtc
