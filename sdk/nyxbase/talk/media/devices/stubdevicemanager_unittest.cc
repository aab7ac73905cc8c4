/*
 * Checks the stub manager and the stub capturer through their public calls, with no message loop
 * and no real device. The manager tests set the lists and read them back through getters, lookups
 * and capability bits; small sigslot receivers record signals, and a counting factory shows who
 * made a screen capturer. The last test follows one capturer from Start to its destruction.
 */
#include "talk/media/devices/stubdevicemanager.h"

#include "gtest/gtest.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace cricket {
namespace {

// has_slots disconnects in its destructor, so a counter declared after the manager, and thus
// destroyed before it, leaves no dangling slot.
class ChangeCounter : public sigslot::has_slots<> {
 public:
  void OnChange() { ++changes; }
  int changes = 0;
};

TEST(StubDeviceManagerTest, StartsWithOneDefaultDeviceOfEachKind) {
  StubDeviceManager manager;
  EXPECT_TRUE(manager.Init());
  EXPECT_EQ(15, manager.GetCapabilities());
  std::vector<Device> devices;
  // Kinds 0, 1 and 2 are inputs, outputs and cameras. The vector is reused, so a getter that
  // appended instead of replacing would give size 2 on the second pass.
  for (int kind = 0; kind < 3; ++kind) {
    ASSERT_TRUE(kind == 0   ? manager.GetAudioInputDevices(&devices)
                : kind == 1 ? manager.GetAudioOutputDevices(&devices)
                            : manager.GetVideoCaptureDevices(&devices));
    ASSERT_EQ(1u, devices.size()) << kind;
    EXPECT_EQ("", devices[0].name);
    EXPECT_EQ("0", devices[0].id);
  }
}

TEST(StubDeviceManagerTest, CapabilityBitsFollowTheLists) {
  // A constant 4 plus one bit for each list that is not empty: input 2, output 1, camera 8. A
  // camera alone gives 4 + 8 = 12, all three 4 + 2 + 1 + 8 = 15.
  const struct {
    bool in, out, video;
    int caps;
  } kCases[] = {
      {false, false, false, 4}, {true, false, false, 6},
      {false, true, false, 5},  {false, false, true, 12},
      {true, true, true, 15},
  };
  for (const auto& c : kCases) {
    StubDeviceManager manager;
    const std::vector<std::string> none, one = {"x"};
    manager.SetAudioInputDevices(c.in ? one : none);
    manager.SetAudioOutputDevices(c.out ? one : none);
    manager.SetVideoCaptureDevices(c.video ? one : none);
    EXPECT_EQ(c.caps, manager.GetCapabilities());
  }
}

TEST(StubDeviceManagerTest, LooksUpByEmptyOrExactName) {
  StubDeviceManager manager;
  ChangeCounter counter;
  manager.SignalDevicesChange.connect(&counter, &ChangeCounter::OnChange);
  manager.SetAudioInputDevices({"Mic A", "Mic B"});
  manager.SetAudioOutputDevices({"Speaker"});
  manager.SetVideoCaptureDevices({"Cam", "Cam 2"});
  // One signal for each call, not for each of the five names, and raised before the call returns,
  // as nothing here runs a message loop.
  EXPECT_EQ(3, counter.changes);

  Device device;
  // The default audio device never looks at the list.
  manager.SetAudioOutputDevices({});
  ASSERT_TRUE(manager.GetAudioOutputDevice("", &device));
  EXPECT_EQ("-1", device.id);
  ASSERT_TRUE(manager.GetAudioInputDevice("", &device));
  // The input list holds two devices, yet the default is still not the first of them, whose id
  // would be 0.
  EXPECT_EQ("-1", device.id);
  ASSERT_TRUE(manager.GetAudioInputDevice("Mic B", &device));
  EXPECT_EQ("1", device.id);
  EXPECT_FALSE(manager.GetAudioInputDevice("Mic", &device));
  EXPECT_FALSE(manager.GetAudioOutputDevice("Speaker", &device));

  // Unlike audio, the default camera is the first list entry, so the lookup fails once the list is
  // emptied below.
  ASSERT_TRUE(manager.GetVideoCaptureDevice("", &device));
  EXPECT_EQ("Cam", device.name);
  ASSERT_TRUE(manager.GetVideoCaptureDevice("Cam 2", &device));
  EXPECT_EQ("1", device.id);
  EXPECT_FALSE(manager.GetVideoCaptureDevice("Cam 3", &device));
  ASSERT_TRUE(manager.GetDefaultVideoCaptureDevice(&device));
  EXPECT_EQ("0", device.id);
  manager.SetVideoCaptureDevices({});
  EXPECT_FALSE(manager.GetVideoCaptureDevice("", &device));
  EXPECT_FALSE(manager.GetDefaultVideoCaptureDevice(&device));
}

TEST(StubDeviceManagerTest, FakeWindowDesktopAndCapturers) {
  StubDeviceManager manager;
  // Three entries to begin with, so that a size of 1 afterwards shows the call clears what it was
  // given.
  std::vector<rtc::WindowDescription> windows(3);
  ASSERT_TRUE(manager.GetWindows(&windows));
  ASSERT_EQ(1u, windows.size());
  EXPECT_EQ(1u, windows[0].id().id());
  EXPECT_EQ("FakeWindow", windows[0].title());
  std::vector<rtc::DesktopDescription> desktops(2);
  ASSERT_TRUE(manager.GetDesktops(&desktops));
  ASSERT_EQ(1u, desktops.size());
  EXPECT_EQ(0u, desktops[0].id().id());
  EXPECT_EQ(0, desktops[0].id().index());
  EXPECT_EQ("FakeDesktop", desktops[0].title());
  EXPECT_FALSE(desktops[0].primary());

  // A default window id and DesktopId(5, -1) give null, while DesktopId(0, 0) below is accepted: a
  // zero id alone does not make a desktop invalid.
  EXPECT_EQ(nullptr, manager.CreateWindowCapturer(rtc::WindowId()));
  EXPECT_EQ(nullptr, manager.CreateDesktopCapturer(rtc::DesktopId(5, -1)));
  rtc::scoped_refptr<VideoCapturer> window(
      manager.CreateWindowCapturer(rtc::WindowId(7)));
  rtc::scoped_refptr<VideoCapturer> desktop(
      manager.CreateDesktopCapturer(rtc::DesktopId(0, 0)));
  rtc::scoped_refptr<VideoCapturer> camera(
      manager.CreateVideoCapturer(Device("anything", "x")));
  EXPECT_TRUE(window && desktop && camera);

  manager.SetVideoCaptureDeviceMaxFormat("046d:0825",
                                         VideoFormat(640, 480, 1, 0));
  manager.SetVideoCaptureDeviceMaxFormat("046d:0825",
                                         VideoFormat(320, 240, 1, 0));
  ASSERT_EQ(1u, manager.max_formats().size());
  EXPECT_EQ(320, manager.max_formats().at("046d:0825").width);
  manager.ClearVideoCaptureDeviceMaxFormat("046d:0825");
  EXPECT_TRUE(manager.max_formats().empty());
}

// The count lives in the test because the manager owns the factory. Create is the one place that
// uses the pointer, so the manager may be destroyed after the int.
class CountingScreenFactory : public ScreenCapturerFactory {
 public:
  explicit CountingScreenFactory(int* made) : made_(made) {}
  VideoCapturer* Create(const ScreencastSource&) override {
    ++*made_;
    return new rtc::RefCountedObject<StubVideoCapturer>();
  }

 private:
  int* made_;
};

TEST(StubDeviceManagerTest, ScreenCapturersFromTheFactoryWhenOneIsSet) {
  StubDeviceManager manager;
  ScreencastSource source;
  rtc::scoped_refptr<VideoCapturer> stub(manager.CreateScreenCapturer(source));
  EXPECT_TRUE(stub);
  int made = 0;
  manager.SetScreenCapturerFactory(new CountingScreenFactory(&made));
  rtc::scoped_refptr<VideoCapturer> made_one(
      manager.CreateScreenCapturer(source));
  EXPECT_TRUE(made_one);
  EXPECT_EQ(1, made);
}

// Keeps the address for comparison, not for use: the capturer is already in its destructor when
// the signal comes.
class DestroyWatcher : public sigslot::has_slots<> {
 public:
  void OnDestroyed(StubVideoCapturer* capturer) { destroyed = capturer; }
  StubVideoCapturer* destroyed = nullptr;
};

TEST(StubVideoCapturerTest, StartsInAnyFormatWithoutCapturing) {
  // Declared outside the block so that it is still there when the capturer's destructor raises the
  // signal.
  DestroyWatcher watcher;
  StubVideoCapturer* raw = nullptr;
  {
    rtc::scoped_refptr<StubVideoCapturer> capturer(
        new rtc::RefCountedObject<StubVideoCapturer>());
    raw = capturer.get();
    capturer->SignalDestroyed.connect(&watcher, &DestroyWatcher::OnDestroyed);
    const std::vector<VideoFormat> expected = {
        VideoFormat(1280, 720, 33333333, FOURCC_I420),
        VideoFormat(640, 480, 33333333, FOURCC_I420),
        VideoFormat(320, 240, 33333333, FOURCC_I420),
        VideoFormat(160, 120, 33333333, FOURCC_I420)};
    EXPECT_EQ(expected, *capturer->GetSupportedFormats());
    // One entry beforehand shows that the call appends rather than replaces.
    std::vector<uint32_t> fourccs = {FOURCC_H264};
    ASSERT_TRUE(capturer->GetPreferredFourccs(&fourccs));
    EXPECT_EQ((std::vector<uint32_t>{FOURCC_H264, FOURCC_I420, FOURCC_MJPG}),
              fourccs);

    EXPECT_EQ(CS_RUNNING,
              capturer->Start(VideoFormat(640, 480, 33333333, FOURCC_I420)));
    EXPECT_TRUE(capturer->IsRunning());
    EXPECT_EQ(CS_RUNNING, capturer->capture_state());
    ASSERT_TRUE(capturer->GetCaptureFormat());
    EXPECT_EQ(640, capturer->GetCaptureFormat()->width);
    EXPECT_EQ(480, capturer->GetCaptureFormat()->height);
    EXPECT_FALSE(capturer->IsScreencast());
    capturer->Stop();
    EXPECT_FALSE(capturer->IsRunning());
    EXPECT_EQ(nullptr, capturer->GetCaptureFormat());
    EXPECT_EQ(CS_STOPPED, capturer->capture_state());
  }
  EXPECT_EQ(raw, watcher.destroyed);
}

}  // namespace
}  // namespace cricket
