/*
 * Checks how device managers list, look up, filter and open cameras, microphones, speakers and
 * screens, and how they report changes. The base class runs over a camera list that the test
 * writes itself, Win32DeviceManager over virtual cameras and sound endpoints. The fixtures install
 * their virtual systems through nyx_os setters and take them out again in their destructors.
 * Change signals go from a watcher through the manager to the thread that called Init(), so those
 * tests make an rtc::Thread current first and pump its messages until the expected count is
 * reached.
 */
#include "talk/media/devices/devicemanager.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_audio_system.h"
#include "nyx_os/virtual_desktop.h"
#include "talk/media/base/capturemanager.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "talk/media/devices/filevideocapturer.h"
#include "talk/media/devices/win32devicemanager.h"
#include "talk/media/devices/win32devicewatcher.h"
#include "talk/media/devices/yuvframescapturer.h"
#include "talk/media/webrtc/webrtcvideocapturer.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/audio_device/win/core_audio_device.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace cricket {
namespace {

using nyx_os::CameraSubtype;
using webrtc::test::CameraFormat;

// A watcher that only counts.
class CountingWatcher : public DeviceWatcher {
 public:
  // |start_result| is what Start() reports, so passing false plays a watcher that cannot start and
  // makes Init() fail.
  explicit CountingWatcher(bool start_result) : start_result_(start_result) {}
  bool Start() override {
    ++starts;
    return start_result_;
  }
  void Stop() override { ++stops; }
  // Read through a raw pointer even after Terminate(), so the manager has to keep its watcher
  // alive past that call.
  int starts = 0;
  int stops = 0;

 private:
  bool start_result_;
};

// The base manager with a scripted camera list.
class ScriptedDeviceManager : public DeviceManager {
 public:
  // Replaces whatever the caller's vector held, and copies the list out even when the call is set
  // to report failure.
  bool GetVideoCaptureDevices(std::vector<Device>* devs) override {
    *devs = cameras;
    return cameras_ok;
  }
  using DeviceManager::GetMaxFormat;
  // Read afresh at each call, so a test can change the list between two lookups on one manager.
  std::vector<Device> cameras;
  // False plays a failed enumeration, which is a different case from a successful one that finds
  // no cameras.
  bool cameras_ok = true;
};

// Makes scripted capturers offering 1280x720, 640x480, 320x240 and
// 160x120.
class FakeCapturerFactory : public VideoDeviceCapturerFactory {
 public:
  VideoCapturer* Create(const Device& device) override {
    // This name plays a factory that cannot open the device, so the null result can be followed
    // through the manager.
    if (device.name == "refused")
      return nullptr;
    // RefCountedObject adds the reference count that lets the tests hold the capturer in a
    // scoped_refptr.
    return new rtc::RefCountedObject<FakeVideoCapturer>();
  }
};

// Records how often a change was signalled and on which thread. It has no lock, because the tests
// read it on the thread that pumps the messages, which is where the signal is expected to arrive.
class ChangeCounter : public sigslot::has_slots<> {
 public:
  void OnChange() {
    ++changes;
    threads.push_back(rtc::Thread::Current());
  }
  int changes = 0;
  std::vector<rtc::Thread*> threads;
};

TEST(DeviceManagerTest, ReadsUsbIdsOnlyWithFourCharactersAfterEachMarker) {
  // The id is built from the four characters after "vid_" and the four after "pid_", joined by a
  // colon, whatever those characters are. In "vid_04&pid_0825" the first four are "04&p", which
  // gives "04&p:0825". "pid_082" has just three characters left, so there is no id. The markers
  // may come in either order.
  const struct {
    const char* id;
    const char* usb_id;  // Null: none.
  } kCases[] = {
      {"\\\\?\\usb#vid_046d&pid_0825&mi_00#6&1b&0&0000#{65e8773d}",
       "046d:0825"},
      {"\\\\?\\usb#vid_046d&pid_0825", "046d:0825"},
      {"\\\\?\\usb#vid_046d&pid_082", nullptr},
      {"\\\\?\\usb#vid_04&pid_0825", "04&p:0825"},
      {"\\\\?\\root#image#0000", nullptr},
      {"pid_0825 vid_046d", "046d:0825"},
      {"", nullptr},
  };
  for (const auto& c : kCases) {
    std::string usb_id = "unchanged";
    const bool found = DeviceManager::GetUsbId(Device("cam", c.id), &usb_id);
    EXPECT_EQ(c.usb_id != nullptr, found) << c.id;
    // The output is compared just for the cases that expect an id; for the others the return value
    // is the whole check.
    if (c.usb_id) {
      EXPECT_EQ(c.usb_id, usb_id) << c.id;
    }
  }
}

TEST(DeviceManagerTest, ExcludesNamesByPrefixIgnoringCase) {
  // The null entry marks the end of the list, as no length is passed along.
  const char* const kExclusions[] = {"Asus virtual Camera", "Bluetooth Video",
                                     nullptr};
  // Entries 1, 3 and 5 begin with an exclusion once case is ignored and are dropped. Entry 2
  // contains one, but not at its start, so it stays, and so does entry 4. The survivors keep their
  // order.
  std::vector<Device> devices = {
      Device("Bluetooth Video Headset", "1"),
      Device("My Asus virtual Camera", "2"),
      Device("bluetooth video", "3"),
      Device("Webcam", "4"),
      Device("ASUS VIRTUAL CAMERA 2", "5"),
  };
  rtc::LogCapture log;
  ASSERT_TRUE(DeviceManager::FilterDevices(&devices, kExclusions));
  ASSERT_EQ(2u, devices.size());
  EXPECT_EQ("2", devices[0].id);
  EXPECT_EQ("4", devices[1].id);
  EXPECT_TRUE(log.Contains("Ignoring device Bluetooth Video Headset"));
  // A null list is reported as a failure instead of being dereferenced.
  EXPECT_FALSE(DeviceManager::FilterDevices(nullptr, kExclusions));
}

TEST(DeviceManagerTest, BaseAudioListsAndLookups) {
  ScriptedDeviceManager manager;
  for (bool input : {true, false}) {
    // Two stale entries go in, so a result of size one shows that the list is cleared and not
    // appended to.
    std::vector<Device> devices = {Device("x", "y"), Device("z", "w")};
    ASSERT_TRUE(input ? manager.GetAudioInputDevices(&devices)
                      : manager.GetAudioOutputDevices(&devices));
    ASSERT_EQ(1u, devices.size());
    EXPECT_EQ("default-device", devices[0].name);
    EXPECT_EQ("0", devices[0].id);
  }
  Device device;
  // The empty name asks for the system's default and yields the special id "-2", not the "0" of
  // the listed device.
  ASSERT_TRUE(manager.GetAudioInputDevice("", &device));
  EXPECT_EQ("", device.name);
  EXPECT_EQ("-2", device.id);
  // This name is not in the list that was just read, yet the lookup answers it with an id of its
  // own.
  ASSERT_TRUE(manager.GetAudioOutputDevice("fake_audio_device", &device));
  EXPECT_EQ("fake_audio_device_unique_id", device.id);
  ASSERT_TRUE(manager.GetAudioOutputDevice("default-device", &device));
  EXPECT_EQ("0", device.id);
  // "default" is merely the beginning of "default-device", and names must match as a whole.
  EXPECT_FALSE(manager.GetAudioInputDevice("default", &device));

  EXPECT_EQ(DeviceManagerInterface::AUDIO_SEND |
                DeviceManagerInterface::AUDIO_RECV |
                DeviceManagerInterface::VIDEO_RECV,
            manager.GetCapabilities());
  manager.cameras = {Device("Cam", "c")};
  // A listed camera adds the video sending flag, worth 8, to the three flags above, which make 7.
  EXPECT_EQ(15, manager.GetCapabilities());
}

TEST(DeviceManagerTest, InitStartsTheWatcherOnceAndTerminateStopsIt) {
  ScriptedDeviceManager manager;
  // Without a watcher the manager could not report changes, so Init() fails. It can be called
  // again once a watcher is set.
  EXPECT_FALSE(manager.Init());  // No watcher.
  CountingWatcher* watcher = new CountingWatcher(true);
  manager.set_watcher(watcher);
  EXPECT_TRUE(manager.Init());
  // A repeated Init() succeeds without starting the watcher a second time, and likewise the second
  // Terminate() below does not stop it twice.
  EXPECT_TRUE(manager.Init());
  EXPECT_EQ(1, watcher->starts);
  manager.Terminate();
  manager.Terminate();
  EXPECT_EQ(1, watcher->stops);
  EXPECT_FALSE(manager.initialized());

  ScriptedDeviceManager refusing;
  // A watcher that refuses to start must leave the manager uninitialized, not half set up.
  refusing.set_watcher(new CountingWatcher(false));
  EXPECT_FALSE(refusing.Init());
  EXPECT_FALSE(refusing.initialized());
}

TEST(DeviceManagerTest, FindsCamerasByWholeNameAndTheSpecialDevices) {
  ScriptedDeviceManager manager;
  // "Cam" is a prefix of "Cam 2", so a lookup that compared beginnings would return the wrong
  // camera.
  manager.cameras = {Device("Cam", "cam-1"), Device("Cam 2", "cam-2")};
  Device device;
  ASSERT_TRUE(manager.GetVideoCaptureDevice("Cam 2", &device));
  EXPECT_EQ("cam-2", device.id);
  // In the base manager the empty name means the first camera in the list.
  ASSERT_TRUE(manager.GetVideoCaptureDevice("", &device));
  EXPECT_EQ("cam-1", device.id);
  EXPECT_FALSE(manager.GetVideoCaptureDevice("Ca", &device));

  // The generated pattern is found by its own name although the scripted list does not hold it.
  ASSERT_TRUE(manager.GetVideoCaptureDevice("YuvFramesGenerator", &device));
  EXPECT_EQ("YuvFramesGenerator", device.name);
  EXPECT_EQ("YuvFramesGenerator", device.id);

  // Only the explicit form names a file; a bare path is a camera name.
  char path[] = "/tmp/devmgr_fileXXXXXX";
  // mkstemp() writes the final name into |path| and creates the file. An empty file is enough,
  // because the lookup needs it to exist and does not need a frame in it.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_FALSE(manager.GetVideoCaptureDevice(path, &device));
  // The prefix is stripped from the name but kept in the id, so the id alone still tells a file
  // from a camera.
  ASSERT_TRUE(manager.GetVideoCaptureDevice(std::string("video-file:") + path,
                                            &device));
  EXPECT_EQ(path, device.name);
  EXPECT_EQ(std::string("video-file:") + path, device.id);
  unlink(path);
  // The file is looked for at each lookup, so the same string fails once the file is gone.
  EXPECT_FALSE(manager.GetVideoCaptureDevice(std::string("video-file:") + path,
                                             &device));

  manager.cameras_ok = false;
  // "Cam" is still in the scripted list here; the failed enumeration alone makes the lookup fail.
  EXPECT_FALSE(manager.GetVideoCaptureDevice("Cam", &device));
  manager.cameras_ok = true;
  manager.cameras.clear();
  // With an empty list there is no first camera to serve as the default.
  EXPECT_FALSE(manager.GetVideoCaptureDevice("", &device));
}

TEST(DeviceManagerTest, MaxFormatsByUsbIdFirstThenByName) {
  ScriptedDeviceManager manager;
  // The third value is the frame interval in nanoseconds: 1000000000 / 30 gives 33333333, so both
  // limits are for 30 frames a second.
  const VideoFormat kVendor(640, 360, 33333333, FOURCC_ANY);
  const VideoFormat kByName(320, 240, 33333333, FOURCC_ANY);
  // One pattern is matched against the USB id, as in "046d:0825", and the other against the device
  // name. The asterisk stands for any run of characters.
  manager.SetVideoCaptureDeviceMaxFormat("046d:*", kVendor);
  manager.SetVideoCaptureDeviceMaxFormat("*Integrated*", kByName);
  // This device fits both patterns, and the USB id must win. The next has another vendor and the
  // third has no USB id, so both fall back to the name. The last one fits neither pattern.
  const Device logitech("Integrated Camera",
                        "\\\\?\\usb#vid_046d&pid_0825#x");
  const Device other("Integrated Camera", "\\\\?\\usb#vid_1bcf&pid_2b8a#x");
  const Device no_usb("HD Integrated cam", "/dev/video0");
  const Device none("Webcam", "\\\\?\\usb#vid_1bcf&pid_2b8a#x");
  VideoFormat format;
  ASSERT_TRUE(manager.GetMaxFormat(logitech, &format));
  EXPECT_EQ(kVendor, format);
  ASSERT_TRUE(manager.GetMaxFormat(other, &format));
  EXPECT_EQ(kByName, format);
  ASSERT_TRUE(manager.GetMaxFormat(no_usb, &format));
  EXPECT_EQ(kByName, format);
  EXPECT_FALSE(manager.GetMaxFormat(none, &format));

  // With the vendor rule gone the same device falls back to the name rule, from 640x360 to
  // 320x240.
  manager.ClearVideoCaptureDeviceMaxFormat("046d:*");
  ASSERT_TRUE(manager.GetMaxFormat(logitech, &format));
  EXPECT_EQ(kByName, format);

  // A capturer made for a device with a maximum keeps only the formats
  // within it.
  manager.SetVideoDeviceCapturerFactory(new FakeCapturerFactory);
  // Just the name rule is left by now, so the limit handed to the capturer is 320x240.
  rtc::scoped_refptr<VideoCapturer> capped(
      manager.CreateVideoCapturer(logitech));
  ASSERT_TRUE(capped);
  EXPECT_TRUE(capped->enable_camera_list());
  ASSERT_TRUE(capped->GetMaxFormat());
  EXPECT_EQ(kByName, *capped->GetMaxFormat());
  // No rule fits this device, so its capturer gets no maximum and its camera list stays off.
  rtc::scoped_refptr<VideoCapturer> free(manager.CreateVideoCapturer(none));
  ASSERT_TRUE(free);
  EXPECT_FALSE(free->enable_camera_list());
  EXPECT_EQ(nullptr, free->GetMaxFormat());
}

TEST(DeviceManagerTest, CreatesCapturersByKindOfDevice) {
  ScriptedDeviceManager manager;
  rtc::LogCapture log;
  rtc::scoped_refptr<VideoCapturer> yuv(manager.CreateVideoCapturer(
      YuvFramesCapturer::CreateYuvFramesCapturerDevice()));
  ASSERT_TRUE(yuv);
  // The cast gives both sides the same unsigned type, as the format keeps its fourcc as a
  // uint32_t.
  EXPECT_EQ(static_cast<uint32_t>(FOURCC_IYUV),
            yuv->GetSupportedFormats()->at(0).fourcc);

  // A capture file that cannot be opened falls through to the factory.
  manager.SetVideoDeviceCapturerFactory(new FakeCapturerFactory);
  rtc::scoped_refptr<VideoCapturer> missing(manager.CreateVideoCapturer(
      FileVideoCapturer::CreateFileVideoCapturerDevice("/nonexistent/f")));
  ASSERT_TRUE(missing);
  EXPECT_TRUE(log.Contains("Unable to open the file /nonexistent/f"));
  // The factory's null is passed on to the caller, with no other kind of capturer tried in its
  // place.
  EXPECT_EQ(nullptr, manager.CreateVideoCapturer(Device("refused", "r")));

  // Taking the factory away must give a null capturer and a log line, not a call through a null
  // pointer.
  manager.SetVideoDeviceCapturerFactory(nullptr);
  EXPECT_EQ(nullptr, manager.CreateVideoCapturer(Device("Cam", "c")));
  EXPECT_TRUE(log.Contains("No video capturer factory for devices."));
}

// Screens and windows of a scripted desktop.
class DeviceManagerScreenTest : public testing::Test {
 protected:
  DeviceManagerScreenTest() {
    // One object plays both the window system and the graphics side, so the two agree about what
    // is on the desktop.
    nyx_os::SetWindowSystem(&desktop_);
    nyx_os::SetDesktopGraphics(&desktop_);
    desktop_.AddDisplay({0, 0, 640, 480});
  }
  // The body runs before |desktop_| is destroyed, so the global pointers never refer to a dead
  // object.
  ~DeviceManagerScreenTest() override {
    nyx_os::SetDesktopGraphics(nullptr);
    nyx_os::SetWindowSystem(nullptr);
  }
  nyx_os::VirtualDesktop desktop_;
};

TEST_F(DeviceManagerScreenTest, MakesScreenCapturersThroughItsFactory) {
  ScriptedDeviceManager manager;
  ScreencastSource screen;
  screen.type = ScreencastSource::kScreen;
  screen.screen_id = -1;
  rtc::scoped_refptr<VideoCapturer> capturer(
      manager.CreateScreenCapturer(screen));
  ASSERT_TRUE(capturer);
  EXPECT_TRUE(capturer->IsScreencast());

  rtc::LogCapture log;
  ScreencastSource window;
  window.type = ScreencastSource::kWindow;
  // The scripted desktop has a display but no windows, so selecting this id must fail and no
  // capturer may come back.
  window.window_id = 12345;
  EXPECT_EQ(nullptr, manager.CreateScreenCapturer(window));
  EXPECT_TRUE(log.Contains("SelectWindow failed. window:12345"));

  // The same screen worked above, so the null result now comes from the missing factory alone.
  manager.SetScreenCapturerFactory(nullptr);
  EXPECT_EQ(nullptr, manager.CreateScreenCapturer(screen));
  EXPECT_TRUE(log.Contains("No video capturer factory for screens."));
}

// The desktop's manager over scripted cameras and sound endpoints.
class Win32DeviceManagerTest : public testing::Test {
 protected:
  // Members are built before this body runs, so |manager_| already exists when the sound system is
  // installed.
  Win32DeviceManagerTest() { nyx_os::SetAudioSystem(&sound_); }
  ~Win32DeviceManagerTest() override { nyx_os::SetAudioSystem(nullptr); }

  void AddEndpoint(nyx_os::AudioDirection direction,
                   const std::string& id,
                   const std::string& name) {
    nyx_os::VirtualAudioSystem::Endpoint endpoint;
    endpoint.direction = direction;
    endpoint.id = id;
    endpoint.name = name;
    endpoint.formats = {{48000, 2}};
    sound_.AddEndpoint(endpoint);
  }

  // An empty |usb_id| makes a camera that reports no USB identity, and then its listed id is the
  // bare path.
  void AddCamera(const std::string& name,
                 const std::string& path,
                 const std::string& usb_id) {
    nyx_os::VirtualCameraSystem::Device camera;
    camera.device.friendly_name = name;
    camera.device.device_path = path;
    camera.device.usb_id = usb_id;
    // The frame test below sends 640x480 YUY2 samples, so its buffer size depends on this format.
    camera.formats = {CameraFormat(CameraSubtype::kYUY2, 640, 480, 30)};
    cameras_->AddDevice(camera);
  }

  // Members are destroyed in reverse order, so the manager goes before the cameras and the sound
  // system it reads. Keep it last.
  nyx_os::VirtualAudioSystem sound_;
  webrtc::test::ScopedVirtualCameras cameras_;
  Win32DeviceManager manager_;
};

TEST_F(Win32DeviceManagerTest, ListsSoundEndpointsWithTheDefaultFirst) {
  using nyx_os::AudioDirection;
  AddEndpoint(AudioDirection::kCapture, "{mic-a}", "Mic A");
  AddEndpoint(AudioDirection::kCapture, "{mic-b}", "Mic B");
  // An endpoint without a name is skipped with a log line, and the ones after it are still listed.
  AddEndpoint(AudioDirection::kCapture, "{broken}", "");
  AddEndpoint(AudioDirection::kCapture, "{mic-c}", "Mic C");
  AddEndpoint(AudioDirection::kRender, "{spk}", "Speakers");
  sound_.SetDefault(AudioDirection::kCapture, nyx_os::AudioRole::kConsole,
                    "{mic-c}");
  rtc::LogCapture log;
  std::vector<Device> mics;
  ASSERT_TRUE(manager_.GetAudioInputDevices(&mics));
  // The named microphones are found as A, B, C. Swapping the default C with the first gives C, B,
  // A; moving it to the front would have given C, A, B.
  ASSERT_EQ(3u, mics.size());
  // The default swaps places with the first; the others keep theirs.
  EXPECT_EQ("Mic C", mics[0].name);
  EXPECT_EQ("{mic-c}", mics[0].id);
  EXPECT_EQ("Mic B", mics[1].name);
  EXPECT_EQ("Mic A", mics[2].name);
  EXPECT_TRUE(log.Contains("Unable to query IMM Device, skipping.  HR="));

  std::vector<Device> speakers;
  ASSERT_TRUE(manager_.GetAudioOutputDevices(&speakers));
  ASSERT_EQ(1u, speakers.size());
  EXPECT_EQ("Speakers", speakers[0].name);

  Device device;
  ASSERT_TRUE(manager_.GetAudioInputDevice("Mic B", &device));
  EXPECT_EQ("{mic-b}", device.id);
  // The empty name still gives "-2" and not "{mic-c}", although a default endpoint is set.
  ASSERT_TRUE(manager_.GetAudioInputDevice("", &device));
  EXPECT_EQ("-2", device.id);
  // "Mic B" exists, but as a capture endpoint, and outputs are searched separately.
  EXPECT_FALSE(manager_.GetAudioOutputDevice("Mic B", &device));
  // Microphones and speakers add 3 to the 4 for receiving video. There are no cameras, so the 8
  // for sending video is absent.
  EXPECT_EQ(7, manager_.GetCapabilities());
}

TEST_F(Win32DeviceManagerTest, NamesSoundEndpointsAsTheAudioModuleDoes) {
  const std::string long_name(200, 'n');
  AddEndpoint(nyx_os::AudioDirection::kRender, "{long}", long_name);
  std::vector<Device> speakers;
  ASSERT_TRUE(manager_.GetAudioOutputDevices(&speakers));
  ASSERT_EQ(1u, speakers.size());
  // The module's names are cut to 127 bytes.
  EXPECT_EQ(long_name.substr(0, 127), speakers[0].name);

  // Every microphone and speaker listed here is one the audio device module
  // lists under the same name and id.
  AddEndpoint(nyx_os::AudioDirection::kRender, "{spk-2}", "Headphones");
  AddEndpoint(nyx_os::AudioDirection::kCapture, "{mic}", "Microphone");
  webrtc::CoreAudioDevice module(0);
  ASSERT_EQ(0, module.Init());
  for (bool input : {true, false}) {
    std::vector<Device> listed;
    ASSERT_TRUE(input ? manager_.GetAudioInputDevices(&listed)
                      : manager_.GetAudioOutputDevices(&listed));
    const int count =
        input ? module.RecordingDevices() : module.PlayoutDevices();
    // Equal counts, together with finding each listed device below, show that neither side has an
    // endpoint the other lacks. The order is not compared.
    ASSERT_EQ(static_cast<int>(listed.size()), count);
    for (const Device& device : listed) {
      bool found = false;
      for (int i = 0; i < count; ++i) {
        char name[webrtc::kAdmMaxDeviceNameSize];
        char guid[webrtc::kAdmMaxGuidSize];
        ASSERT_EQ(0, input ? module.RecordingDeviceName(i, name, guid)
                           : module.PlayoutDeviceName(i, name, guid));
        // Name and id must match on the same index; a name from one endpoint and an id from
        // another would not count.
        found = found || (device.name == name && device.id == guid);
      }
      EXPECT_TRUE(found) << device.name;
    }
  }
  module.Terminate();
}

TEST_F(Win32DeviceManagerTest, ListsCamerasInOrderWithUsbPathIds) {
  AddCamera("Integrated", "/dev/v4l/by-path/pci-0-video-index0", "");
  AddCamera("Logitech Webcam", "/dev/v4l/by-id/usb-Logi-video-index0",
            "usb#vid_046d&pid_0825");
  AddCamera("Bluetooth Video Glasses", "/dev/v4l/by-id/usb-bt-video-index0",
            "usb#vid_1111&pid_2222");
  AddCamera("", "/dev/v4l/by-id/usb-nameless-video-index0", "");
  std::vector<Device> devices;
  ASSERT_TRUE(manager_.GetVideoCaptureDevices(&devices));
  // Four cameras went in. The third is dropped because its name starts with an excluded prefix,
  // the fourth because it has no name.
  ASSERT_EQ(2u, devices.size());
  EXPECT_EQ("Integrated", devices[0].name);
  EXPECT_EQ("/dev/v4l/by-path/pci-0-video-index0", devices[0].id);
  EXPECT_EQ("Logitech Webcam", devices[1].name);
  // A camera with a USB identity gets the id "\\?\", then that identity, then "#" and its path.
  // GetUsbId() can therefore read the vendor and product from it, as checked next.
  EXPECT_EQ(
      "\\\\?\\usb#vid_046d&pid_0825#/dev/v4l/by-id/usb-Logi-video-index0",
      devices[1].id);
  std::string usb_id;
  ASSERT_TRUE(DeviceManager::GetUsbId(devices[1], &usb_id));
  EXPECT_EQ("046d:0825", usb_id);

  // The first USB camera is the default, even when listed later.
  Device device;
  // This differs from the base manager, where the empty name gives the first entry, which would be
  // "Integrated" here.
  ASSERT_TRUE(manager_.GetVideoCaptureDevice("", &device));
  EXPECT_EQ("Logitech Webcam", device.name);
  // No sound endpoints: cameras only.
  EXPECT_EQ(12, manager_.GetCapabilities());
}

TEST_F(Win32DeviceManagerTest, TheUsbPrefixComparesWithoutCase) {
  AddCamera("Root", "\\\\?\\root#image#0000", "");
  // The path already has the device form and no separate USB identity is given, so it must come
  // back as the id unchanged, capitals included. It is the default although "Root" is listed
  // before it.
  AddCamera("Upper", "\\\\?\\USB#VID_046D&PID_0825#7&1", "");
  Device device;
  ASSERT_TRUE(manager_.GetVideoCaptureDevice("", &device));
  EXPECT_EQ("Upper", device.name);
  EXPECT_EQ("\\\\?\\USB#VID_046D&PID_0825#7&1", device.id);
}

TEST_F(Win32DeviceManagerTest, NoCamerasMeansNoDefault) {
  // The stale entry must be cleared: finding no cameras is a success with an empty list.
  std::vector<Device> devices = {Device("stale", "s")};
  ASSERT_TRUE(manager_.GetVideoCaptureDevices(&devices));
  EXPECT_TRUE(devices.empty());
  Device device;
  EXPECT_FALSE(manager_.GetVideoCaptureDevice("", &device));
  // Receiving video needs no device, so its flag is the one left.
  EXPECT_EQ(4, manager_.GetCapabilities());
}

TEST_F(Win32DeviceManagerTest, VirtualCameraThroughTheCaptureManagerToARenderer) {
  rtc::Thread start_thread;
  // Gives the calling thread an rtc::Thread for the capturer to be started on. It is declared
  // first so that it outlives the capturer and the capture manager.
  rtc::ScopedCurrentThread current(&start_thread);
  // Deliver() takes this bare path, while |device.id| has the USB identity put before it.
  const std::string path = "/dev/v4l/by-id/usb-Logi-video-index0";
  AddCamera("Logitech Webcam", path, "usb#vid_046d&pid_0825");
  Device device;
  ASSERT_TRUE(manager_.GetVideoCaptureDevice("Logitech Webcam", &device));
  rtc::scoped_refptr<VideoCapturer> capturer(
      manager_.CreateVideoCapturer(device));
  ASSERT_TRUE(capturer);
  EXPECT_EQ(device.id, capturer->GetId());

  CaptureManager capture_manager;
  FakeVideoRenderer renderer;
  const VideoFormat format(640, 480, 33333333, FOURCC_YUY2);
  ASSERT_TRUE(capture_manager.StartVideoCapture(capturer.get(), format));
  ASSERT_TRUE(capture_manager.AddVideoRenderer(capturer.get(), &renderer));
  // YUY2 takes two bytes a pixel, so one frame is 640 * 480 * 2 = 614400 bytes.
  const std::vector<uint8_t> sample(640 * 480 * 2, 0x80);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(cameras_->Deliver(path, sample.data(), sample.size()));
  // No messages are pumped after Deliver(), so each frame has to reach the renderer within that
  // call.
  EXPECT_EQ(3, renderer.num_rendered_frames());
  EXPECT_EQ(640, renderer.width());
  EXPECT_EQ(480, renderer.height());
  EXPECT_TRUE(capture_manager.StopVideoCapture(capturer.get(), format));
}

// A folder of its own stands for /dev.
class ScopedDevFolder {
 public:
  ScopedDevFolder() {
    char templ[] = "/tmp/devwatchXXXXXX";
    path_ = mkdtemp(templ);
    // Touch() does not create folders, so the sound folder must exist before a test puts a node in
    // it.
    mkdir((path_ + "/snd").c_str(), 0700);
  }
  ~ScopedDevFolder() {
    // rmdir() removes empty folders only, so the files go first, then the inner folder, then the
    // outer one.
    for (const std::string& file : files_)
      unlink(file.c_str());
    rmdir((path_ + "/snd").c_str());
    rmdir(path_.c_str());
  }
  void Touch(const std::string& name) {
    const std::string file = path_ + "/" + name;
    FILE* f = fopen(file.c_str(), "w");
    if (f)
      fclose(f);
    files_.push_back(file);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Runs the start thread until |done| or five seconds passed.
template <class Predicate>
bool RunUntil(rtc::Thread* thread, Predicate done) {
  // 500 slices of up to 10 ms make the five seconds. The condition is tested before each slice, so
  // nothing is pumped when it already holds, and once more at the end to count what the last slice
  // delivered.
  for (int i = 0; i < 500 && !done(); ++i)
    thread->ProcessMessages(10);
  return done();
}

TEST_F(Win32DeviceManagerTest, ChangesAreSignalledOnTheInitThread) {
  rtc::Thread init_thread;
  rtc::ScopedCurrentThread current(&init_thread);
  ScopedDevFolder dev;
  ScriptedDeviceManager manager;
  // The watcher reports to |manager|, while |manager_| from the fixture is used further down just
  // to list the cameras.
  manager.set_watcher(new Win32DeviceWatcher(&manager, dev.path()));
  ChangeCounter counter;
  manager.SignalDevicesChange.connect(&counter, &ChangeCounter::OnChange);
  ASSERT_TRUE(manager.Init());

  // Another kind of node says nothing; a camera node and a sound node do.
  dev.Touch("sda1");
  dev.Touch("video7");
  ASSERT_TRUE(RunUntil(&init_thread, [&] { return counter.changes >= 1; }));
  EXPECT_EQ(1, counter.changes);
  // This node lies one folder deeper, so the watcher has to follow the sound folder as well as its
  // parent.
  dev.Touch("snd/pcmC1D0c");
  ASSERT_TRUE(RunUntil(&init_thread, [&] { return counter.changes >= 2; }));

  // A microphone plugged in is told.
  AddEndpoint(nyx_os::AudioDirection::kCapture, "{usb-mic}", "USB Mic");
  ASSERT_TRUE(RunUntil(&init_thread, [&] { return counter.changes >= 3; }));
  // Sets the count back to a known value, since the microphone may have signalled more than once.
  // The camera must then bring a new signal to reach 3.
  counter.changes = 2;

  // A hot-plugged camera is told and listed.
  AddCamera("Plugged", "/dev/v4l/by-id/usb-plugged-video-index0",
            "usb#vid_0001&pid_0002");
  ASSERT_TRUE(RunUntil(&init_thread, [&] { return counter.changes >= 3; }));
  for (rtc::Thread* thread : counter.threads)
    EXPECT_EQ(&init_thread, thread);
  std::vector<Device> devices;
  ASSERT_TRUE(manager_.GetVideoCaptureDevices(&devices));
  ASSERT_EQ(1u, devices.size());
  EXPECT_EQ("Plugged", devices[0].name);

  manager.Terminate();
  // After Terminate() neither a new node nor a new camera may be signalled. The 50 ms of pumping
  // gives a stray message time to arrive and spoil the count.
  dev.Touch("video8");
  AddCamera("Late", "/dev/v4l/by-id/usb-late-video-index0", "");
  init_thread.ProcessMessages(50);
  EXPECT_EQ(3, counter.changes);
}

// A watcher started after another stopped hears its own folder only, and
// the stopped one's inotify instance stays open, without watches, for it.
TEST_F(Win32DeviceManagerTest, ARestartedWatcherHearsOnlyItsOwnFolder) {
  rtc::Thread init_thread;
  rtc::ScopedCurrentThread current(&init_thread);
  ScopedDevFolder first_dev;
  ScopedDevFolder second_dev;
  ChangeCounter counter;
  int handle = -1;
  {
    // The handle is known just from a line in the log, so capturing has to begin before Init() and
    // include the info level.
    rtc::LogCapture capture(rtc::LS_INFO);
    ScriptedDeviceManager first;
    first.set_watcher(new Win32DeviceWatcher(&first, first_dev.path()));
    ASSERT_TRUE(first.Init());
    // No messages are pumped before Terminate(), so this change may still be pending when the
    // watcher stops. It must not show up in the second watcher's count.
    first_dev.Touch("video1");
    first.Terminate();
    for (const std::string& line : capture.Messages()) {
      const size_t at = line.find("Register handle:");
      // "Register handle:" is 16 characters long, so the number starts after them; atoi() skips a
      // space before it.
      if (at != std::string::npos)
        handle = atoi(line.c_str() + at + 16);
    }
    ASSERT_GE(handle, 0);
  }
  char link[64] = {};
  // The first manager is gone by now, so the link shows that the descriptor outlived it.
  // readlink() adds no terminator; the zeroed array and the byte held back provide one.
  ASSERT_GT(readlink(("/proc/self/fd/" + std::to_string(handle)).c_str(),
                     link, sizeof(link) - 1),
            0);
  EXPECT_STREQ("anon_inode:inotify", link);

  ScriptedDeviceManager second;
  second.set_watcher(new Win32DeviceWatcher(&second, second_dev.path()));
  second.SignalDevicesChange.connect(&counter, &ChangeCounter::OnChange);
  ASSERT_TRUE(second.Init());
  // The stopped watcher's folder changes first, and just the change in the second folder may be
  // counted.
  first_dev.Touch("video2");
  second_dev.Touch("video3");
  ASSERT_TRUE(RunUntil(&init_thread, [&] { return counter.changes >= 1; }));
  init_thread.ProcessMessages(50);
  EXPECT_EQ(1, counter.changes);
  second.Terminate();
}

TEST_F(Win32DeviceManagerTest, ListsWhileCamerasComeAndGo) {
  rtc::Thread init_thread;
  rtc::ScopedCurrentThread current(&init_thread);
  ChangeCounter counter;
  manager_.SignalDevicesChange.connect(&counter, &ChangeCounter::OnChange);
  // No set_watcher() call is needed here, unlike with the scripted manager.
  ASSERT_TRUE(manager_.Init());
  std::atomic<bool> done(false);
  // Cameras come and go on this thread while the main one lists them, so the two run against each
  // other on purpose.
  std::thread plugger([&] {
    for (int i = 0; i < 50; ++i) {
      const std::string path =
          "/dev/v4l/by-id/usb-hot" + std::to_string(i % 3) + "-video-index0";
      AddCamera("Hot " + std::to_string(i % 3), path, "usb#vid_0001&pid_0002");
      // Each camera is removed before the next is added, so a listing can see one at most.
      cameras_->RemoveDevice(path);
    }
    done = true;
  });
  while (!done.load()) {
    std::vector<Device> devices;
    ASSERT_TRUE(manager_.GetVideoCaptureDevices(&devices));
    EXPECT_LE(devices.size(), 1u);
    // Handles what is already queued without waiting, so the loop goes straight back to listing.
    init_thread.ProcessMessages(0);
  }
  plugger.join();
  // 50 rounds of one arrival and one removal make 100 changes. Those still queued after the join
  // are pumped here.
  ASSERT_TRUE(RunUntil(&init_thread, [&] { return counter.changes >= 100; }));
  manager_.Terminate();
}

}  // namespace
}  // namespace cricket
