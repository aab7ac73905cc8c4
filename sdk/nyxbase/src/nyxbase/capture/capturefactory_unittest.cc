#include "src/nyxbase/capture/capturefactory.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/testing/capture_test_base.h"
#include "src/nyxbase/capture/videocaptureproxy.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection_factory.h"
#include "src/nyxbase/rtthread.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/webrtc/webrtcscreencapturer.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

// Records the sources of the screen capturers asked for.
class RecordingScreenFactory : public cricket::ScreenCapturerFactory {
 public:
  explicit RecordingScreenFactory(
      std::vector<cricket::ScreencastSource>* sources)
      : sources_(sources) {}
  cricket::VideoCapturer* Create(
      const cricket::ScreencastSource& source) override {
    sources_->push_back(source);
    cricket::FakeVideoCapturer* capturer =
        new rtc::RefCountedObject<cricket::FakeVideoCapturer>();
    capturer->set_screencast(true);
    return capturer;
  }

 private:
  std::vector<cricket::ScreencastSource>* sources_;
};

class CaptureFactoryTest : public testing::FactoryTestBase {
 protected:
  void SetUp() override {
    FactoryTestBase::SetUp();
    fake_.reset(new testing::FakeFactoryScope);
    devices()->cameras = {cricket::Device("Front Cam", "id-1"),
                          cricket::Device("Unnamed", "")};
    devices()->desktops = {
        rtc::DesktopDescription(rtc::DesktopId(501, 0), "one"),
        rtc::DesktopDescription(rtc::DesktopId(502, 1), "two")};
    devices()->SetScreenCapturerFactory(new RecordingScreenFactory(&sources_));
  }
  void TearDown() override {
    CaptureFactory::Destroy();
    fake_.reset();
    FactoryTestBase::TearDown();
  }

  testing::ScriptedDeviceManager* devices() { return fake_->devices(); }
  static CaptureFactory* factory() { return CaptureFactory::Instance(); }

  // Lets the SDK thread see the fake clock's time: the first call wakes it,
  // and it runs what is due before it answers the second.
  static void WakeSdkThread() {
    GetSdkThread()->Invoke<void>([] {});
    GetSdkThread()->Invoke<void>([] {});
  }

  // The fake clock outlives the threads that read it: they end in TearDown.
  rtc::FakeClock* InstallClock(uint32_t start_ms) {
    clock_.reset(new rtc::ScopedFakeClock(start_ms));
    return clock_.get();
  }

  std::unique_ptr<rtc::ScopedFakeClock> clock_;
  std::unique_ptr<testing::FakeFactoryScope> fake_;
  std::vector<cricket::ScreencastSource> sources_;
};

TEST_F(CaptureFactoryTest, CameraIsSharedAndFoundByIdOrName) {
  cricket::VideoCapturer* first = factory()->CreateVideoCaptureById("id-1");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, factory()->CreateVideoCaptureById("id-1"));
  EXPECT_EQ(1, devices()->cameras_created.load());
  EXPECT_EQ(first, factory()->GetCaptureById("id-1"));

  // By name: the registry is keyed by id, so a new capturer replaces the
  // first under "id-1". A device without id is registered under its name.
  cricket::VideoCapturer* by_name = factory()->CreateVideoCaptureById("Front Cam");
  ASSERT_NE(nullptr, by_name);
  EXPECT_EQ(by_name, factory()->GetCaptureById("id-1"));
  EXPECT_EQ(nullptr, factory()->GetCaptureById("Front Cam"));
  cricket::VideoCapturer* unnamed = factory()->CreateVideoCaptureById("Unnamed");
  ASSERT_NE(nullptr, unnamed);
  EXPECT_EQ(unnamed, factory()->GetCaptureById("Unnamed"));

  rtc::LogCapture log;
  EXPECT_EQ(nullptr, factory()->CreateVideoCaptureById("no-such-camera"));
  EXPECT_TRUE(log.Contains(": rtcimp::CaptureFactory::CreateVideoCapture: "
                           "cam is null"));
  EXPECT_EQ(nullptr, factory()->GetCaptureById("no-such-camera"));
  EXPECT_EQ(2u, factory()->GetCaptureCount());
}

TEST_F(CaptureFactoryTest, UnusedCameraIsSweptAboutASecondAfterRelease) {
  rtc::FakeClock& clock = *InstallClock(100000);
  CaptureFactory* f = factory();  // first sweep due at +1000 ms
  rtc::scoped_refptr<cricket::VideoCapturer> user(
      f->CreateVideoCaptureById("id-1"));
  cricket::FakeVideoCapturer* camera =
      static_cast<cricket::FakeVideoCapturer*>(user.get());
  camera->Start(cricket::VideoFormat(640, 480, 33333333, cricket::FOURCC_I420));

  // Held by a user: a sweep and StopCapture leave it running.
  clock.AdvanceMs(1000);
  WakeSdkThread();
  f->StopCapture("id-1");
  EXPECT_EQ(camera, f->GetCaptureById("id-1"));
  EXPECT_TRUE(camera->IsRunning());

  // Released, then reopened before the next sweep: the same capturer.
  user = nullptr;
  clock.AdvanceMs(500);
  WakeSdkThread();
  user = f->CreateVideoCaptureById("id-1");
  EXPECT_EQ(camera, user.get());
  EXPECT_EQ(1, devices()->cameras_created.load());

  // Released for good: the sweep after it stops and forgets it.
  user = nullptr;
  bool destroyed = false;
  struct Watch : public sigslot::has_slots<> {
    explicit Watch(bool* flag) : flag(flag) {}
    void On(cricket::FakeVideoCapturer*) { *flag = true; }
    bool* flag;
  } watch(&destroyed);
  camera->SignalDestroyed.connect(&watch, &Watch::On);
  rtc::LogCapture log;
  clock.AdvanceMs(499);
  WakeSdkThread();
  EXPECT_FALSE(destroyed);
  clock.AdvanceMs(1);
  WakeSdkThread();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(nullptr, f->GetCaptureById("id-1"));
  EXPECT_TRUE(log.Contains("Stop and erase video capture. deviceid=id-1,"));
}

// The caller of a creation takes its reference after the call: a sweep in
// that gap must not free the capturer.
TEST_F(CaptureFactoryTest, SweepSparesACapturerJustHandedOut) {
  rtc::FakeClock& clock = *InstallClock(100000);
  CaptureFactory* f = factory();  // first sweep due at +1000 ms
  clock.AdvanceMs(700);
  cricket::VideoCapturer* camera = f->CreateVideoCaptureById("id-1");
  ASSERT_NE(nullptr, camera);
  clock.AdvanceMs(300);
  WakeSdkThread();
  EXPECT_EQ(1u, f->GetCaptureCount());  // 300 ms after: spared
  // Still taken by nobody: the next sweep stops and forgets it.
  clock.AdvanceMs(1000);
  WakeSdkThread();
  EXPECT_EQ(0u, f->GetCaptureCount());
}

TEST_F(CaptureFactoryTest, StopCaptureStopsAnUnheldCameraAndAnyFedCapturer) {
  cricket::VideoCapturer* camera = factory()->CreateVideoCaptureById("id-1");
  ASSERT_NE(nullptr, camera);
  rtc::LogCapture log;
  factory()->StopCapture("id-1");
  EXPECT_TRUE(log.Contains("Stop and erase video Capture. deviceid=id-1"));
  EXPECT_EQ(nullptr, factory()->GetCaptureById("id-1"));

  // An application-fed capturer goes at once, whoever else holds it.
  vexo::nyx::FakeVideoCapturer* app =
      vexo::nyx::FakeVideoCapturer::Create(nullptr, false);
  VideoCapturerProxy* fed = static_cast<VideoCapturerProxy*>(app);
  fed->Start(cricket::VideoFormat(320, 240, 33333333, cricket::FOURCC_I420));
  EXPECT_EQ(fed, factory()->CreateVideoCaptureByFakeCapture("app", fed));
  factory()->StopCapture("app");
  EXPECT_TRUE(log.Contains("Stop and erase video ExternalCapture. deviceid=app"));
  EXPECT_FALSE(fed->IsRunning());
  EXPECT_EQ(nullptr, factory()->GetCaptureById("app"));
  testing::SettleAndDestroy(app);
}

TEST_F(CaptureFactoryTest, RegisteringAFedCapturerStopsTheOneBefore) {
  auto make = [] {
    VideoCapturerProxy* cap = static_cast<VideoCapturerProxy*>(
        vexo::nyx::FakeVideoCapturer::Create(nullptr, false));
    cap->Start(cricket::VideoFormat(320, 240, 33333333, cricket::FOURCC_I420));
    return cap;
  };
  VideoCapturerProxy* first = make();
  VideoCapturerProxy* second = make();
  factory()->CreateVideoCaptureByFakeCapture("app", first);
  factory()->CreateVideoCaptureByFakeCapture("app", second);
  EXPECT_FALSE(first->IsRunning());
  EXPECT_TRUE(second->IsRunning());
  EXPECT_EQ(second, factory()->GetCaptureById("app"));
  // The same one again: stopped, still registered.
  factory()->CreateVideoCaptureByFakeCapture("app", second);
  EXPECT_FALSE(second->IsRunning());
  EXPECT_EQ(second, factory()->GetCaptureById("app"));
  testing::SettleAndDestroy(first);
  testing::SettleAndDestroy(second);
}

TEST_F(CaptureFactoryTest, ScreenIdsNameDesktopsByPlaceElseWindows) {
  struct {
    const char* id;
    int type;
    int32_t screen_id;
    int32_t window_id;
  } cases[] = {
      {"0", cricket::ScreencastSource::kScreen, 0, 0},
      {"1", cricket::ScreencastSource::kScreen, 1, 0},
      {"4194305", cricket::ScreencastSource::kWindow, -1, 4194305},
      {" +7x", cricket::ScreencastSource::kWindow, -1, 7},
      {"abc", cricket::ScreencastSource::kScreen, 0, 0},
  };
  for (const auto& c : cases) {
    sources_.clear();
    cricket::VideoCapturer* cap = factory()->CreateScreenCaptureById(c.id);
    if (std::string(c.id) == "abc") {
      // Read as 0: the desktop of "0", registered anew under its own id.
      ASSERT_NE(nullptr, cap);
      EXPECT_EQ(cap, factory()->GetCaptureById("abc"));
      continue;
    }
    ASSERT_NE(nullptr, cap) << c.id;
    ASSERT_EQ(1u, sources_.size()) << c.id;
    EXPECT_EQ(c.type, sources_[0].type) << c.id;
    if (c.type == cricket::ScreencastSource::kScreen)
      EXPECT_EQ(c.screen_id, sources_[0].screen_id) << c.id;
    else
      EXPECT_EQ(c.window_id, sources_[0].window_id) << c.id;
    EXPECT_EQ(cap, factory()->CreateScreenCaptureById(c.id)) << c.id;
    EXPECT_EQ(1u, sources_.size()) << c.id;
  }
}

TEST_F(CaptureFactoryTest, ScreenFailureIsLoggedAndNothingRegistered) {
  devices()->desktops.clear();
  // The stub's window capture refuses handle 0.
  devices()->SetScreenCapturerFactory(nullptr);
  rtc::LogCapture log;
  EXPECT_NE(nullptr, factory()->CreateScreenCaptureById("0"));
  struct NoScreens : public cricket::ScreenCapturerFactory {
    cricket::VideoCapturer* Create(const cricket::ScreencastSource&) override {
      return nullptr;
    }
  };
  devices()->SetScreenCapturerFactory(new NoScreens);
  EXPECT_EQ(nullptr, factory()->CreateScreenCaptureById("5"));
  EXPECT_TRUE(log.Contains(
      "rtcimp::CaptureFactory::CreateScreenCaptureById, Screen Create Failed."));
  EXPECT_EQ(nullptr, factory()->GetCaptureById("5"));
}

TEST_F(CaptureFactoryTest, ExcludedWindowsReplaceOrAppend) {
  using vexo::nyx::WindowId;
  auto handles = [] {
    std::vector<uintptr_t> out;
    for (const WindowId& w : factory()->GetExcludedWindows())
      out.push_back(w.id());
    return out;
  };
  factory()->SetExcludedWindows({WindowId(5), WindowId(0), WindowId(6)});
  EXPECT_EQ((std::vector<uintptr_t>{5, 6}), handles());
  // For a screen not captured yet: replaced, kept for its creation.
  factory()->SetExcludedWindowsById("0", {WindowId(7)});
  EXPECT_EQ((std::vector<uintptr_t>{7}), handles());
  ASSERT_NE(nullptr, factory()->CreateScreenCaptureById("0"));
  // For a captured one: appended, twice if given twice.
  factory()->SetExcludedWindowsById("0", {WindowId(7), WindowId(0)});
  EXPECT_EQ((std::vector<uintptr_t>{7, 7}), handles());
  factory()->SetExcludedWindowsById("0", {});
  EXPECT_EQ(2u, handles().size());
  factory()->SetExcludedWindows({});
  EXPECT_TRUE(handles().empty());
}

TEST_F(CaptureFactoryTest, DestroyStopsEveryCapturerAndEndsTheSweep) {
  rtc::FakeClock& clock = *InstallClock(100000);
  rtc::scoped_refptr<cricket::VideoCapturer> held(
      factory()->CreateVideoCaptureById("id-1"));
  held->Start(cricket::VideoFormat(640, 480, 33333333, cricket::FOURCC_I420));
  rtc::LogCapture log;
  CaptureFactory::Destroy();
  EXPECT_FALSE(held->IsRunning());
  EXPECT_TRUE(log.Contains("captures:1"));
  EXPECT_FALSE(CaptureFactory::Exists());
  clock.AdvanceMs(5000);
  WakeSdkThread();
  EXPECT_FALSE(log.Contains("m_asyncInvoker is null"));
  EXPECT_FALSE(CaptureFactory::Exists());
}

// Two publications opening one camera at the same moment get one capturer,
// and the camera is opened once.
TEST_F(CaptureFactoryTest, ConcurrentCreationOpensTheCameraOnce) {
  InstallClock(100000);  // no sweep during the rounds
  const int kRounds = 100;
  CaptureFactory* f = factory();
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> ready{0};
    cricket::VideoCapturer* got[2] = {nullptr, nullptr};
    auto open = [&](int i) {
      ++ready;
      while (ready.load() < 2) {
      }
      got[i] = f->CreateVideoCaptureById("id-1");
    };
    std::thread a(open, 0);
    std::thread b(open, 1);
    a.join();
    b.join();
    ASSERT_NE(nullptr, got[0]);
    ASSERT_EQ(got[0], got[1]) << round;
    ASSERT_EQ(round + 1, devices()->cameras_created.load()) << round;
    f->StopCapture("id-1");
  }
}

}  // namespace
}  // namespace rtcimp
