// The engine's cycle over the real media stack: the factory made on the
// SDK's main thread through its host loop, device lists from the virtual
// camera and sound system and, under Xvfb, the screen and another
// program's window; a camera plugged in shows at the next refresh; release
// and the thread layer's end leave no thread behind.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/audio_system.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/virtual_audio_system.h"
#include "nyx_os/window_system.h"
#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace rtcimp {
namespace {

size_t ThreadCount() {
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.')
        ++count;
    }
    closedir(dir);
  }
  return count;
}

// Another program showing one window titled |title| until it is stopped:
// the window picker leaves this process's own windows out.
class WindowProgram {
 public:
  ~WindowProgram() { Stop(); }
  bool Start(const std::string& display_name, const std::string& title) {
    int ready[2], done[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0)
      return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      Display* display = XOpenDisplay(display_name.c_str());
      char ok = 0;
      if (display) {
        Window w = XCreateSimpleWindow(display, DefaultRootWindow(display),
                                       10, 10, 200, 100, 0, 0, 0);
        // Named and marked with its process, as a toolkit does.
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        long pid = getpid();
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        XMapWindow(display, w);
        XSync(display, False);
        ok = 1;
      }
      if (write(ready[1], &ok, 1) != 1)
        _exit(1);
      char c;
      while (read(done[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char ok = 0;
    pollfd p = {ready[0], POLLIN, 0};
    const bool started = pid_ > 0 &&
                         poll(&p, 1, nyx_os::XvfbServer::kStartTimeoutMs) == 1 &&
                         read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
    return started;
  }
  void Stop() {
    if (done_ >= 0) {
      close(done_);
      done_ = -1;
    }
    if (pid_ > 0) {
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
};

// Runs GetPeerConnectionFactory when delivered on the main thread.
class CreateOnMain : public rtcbase::RtMessageHandler {
 public:
  void OnMessage(rtcbase::RtMessage*) override {
    thread = rtc::Thread::Current();
    factory = GetPeerConnectionFactory();
    done = true;
  }
  std::atomic<bool> done{false};
  rtc::Thread* thread = nullptr;
  webrtc::PeerConnectionFactoryInterface* factory = nullptr;
};

nyx_os::VirtualCameraSystem::Device Camera(const std::string& name,
                                           const std::string& path) {
  nyx_os::VirtualCameraSystem::Device camera;
  camera.device.friendly_name = name;
  camera.device.device_path = path;
  camera.formats.push_back(webrtc::test::CameraFormat(
      nyx_os::CameraSubtype::kYUY2, 640, 480, 30));
  return camera;
}

class EngineCycleTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void TearDown() override {
    FreePeerConnectFactory();
    RtThreadLayerTest::TearDown();
  }
};

TEST_F(EngineCycleTest, FactoryDevicesHotPlugAndCleanRelease) {
  NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
  nyx_os::XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  std::unique_ptr<nyx_os::WindowSystem> windows =
      nyx_os::CreateX11WindowSystem(server.name().c_str());
  ASSERT_NE(nullptr, windows);
  nyx_os::WindowSystem* previous_windows =
      nyx_os::SetWindowSystem(windows.get());
  WindowProgram program;
  ASSERT_TRUE(program.Start(server.name(), "Corvala shared window"));

  webrtc::test::ScopedVirtualCameras cameras;
  cameras->AddDevice(Camera("Desk Cam", "/dev/v4l/by-id/usb-desk-video0"));
  nyx_os::VirtualAudioSystem sound;
  nyx_os::VirtualAudioSystem::Endpoint mic;
  mic.direction = nyx_os::AudioDirection::kCapture;
  mic.id = "{mic-endpoint}";
  mic.name = "Headset Microphone";
  mic.formats.push_back({48000, 1});
  sound.AddEndpoint(mic);
  nyx_os::VirtualAudioSystem::Endpoint speaker;
  speaker.direction = nyx_os::AudioDirection::kRender;
  speaker.id = "{speaker-endpoint}";
  speaker.name = "Headset Speaker";
  speaker.formats.push_back({48000, 2});
  sound.AddEndpoint(speaker);
  nyx_os::AudioSystem* previous_sound = nyx_os::SetAudioSystem(&sound);

  // A first thread of the process may start helpers of the runtime's own
  // (a sanitizer's background thread): they come before the count.
  std::thread([] {}).join();
  const size_t threads_before = ThreadCount();
  ASSERT_TRUE(rtcbase::InitNyxBase());
  // The engine's initialisation: the factory on the main thread, through
  // the host loop that the application pumps.
  CreateOnMain create;
  rtcbase::RtThread::mainThread()->Post(&create);
  ASSERT_TRUE(PumpMainUntil([&] { return create.done.load(); }));
  ASSERT_NE(nullptr, create.factory);
  EXPECT_EQ(rtcbase::RtThread::mainThread()->rtcThread(), create.thread);
  EXPECT_EQ(create.factory, GetPeerConnectionFactory());

  DeviceManagerProxy* proxy = GetDeviceManagerProxy();
  ASSERT_NE(nullptr, proxy);
  std::vector<vexo::nyx::Camera> camera_list;
  ASSERT_TRUE(proxy->getCameras("u1", camera_list));
  ASSERT_EQ(1u, camera_list.size());
  EXPECT_EQ("Desk Cam", camera_list[0].name);
  EXPECT_FALSE(GetRealDeviceIdByFakeId(camera_list[0].id).empty());

  std::vector<vexo::nyx::Microphone> mics;
  ASSERT_TRUE(proxy->getMicrophones("u1", mics));
  ASSERT_FALSE(mics.empty());
  bool headset = false;
  for (const vexo::nyx::Microphone& m : mics)
    headset |= m.name.find("Headset Microphone") != std::string::npos;
  EXPECT_TRUE(headset);
  std::vector<vexo::nyx::Speaker> speakers;
  ASSERT_TRUE(proxy->getSpeakers("u1", speakers));
  ASSERT_FALSE(speakers.empty());

  std::vector<vexo::nyx::ScreenWindow> screens;
  ASSERT_TRUE(proxy->getScreenWindows("u1", screens));
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ("Desktop", screens[0].name);
  EXPECT_EQ(1, screens[0].type);
  bool window = false;
  for (const vexo::nyx::ScreenWindow& s : screens)
    window |= s.type == 2 && s.name == "Corvala shared window";
  EXPECT_TRUE(window);

  // Plugged in between two refreshes.
  cameras->AddDevice(Camera("Back Cam", "/dev/v4l/by-id/usb-back-video0"));
  ASSERT_TRUE(proxy->getCameras("u1", camera_list));
  ASSERT_EQ(2u, camera_list.size());
  EXPECT_EQ("Back Cam", camera_list[0].name);
  EXPECT_EQ(2, camera_list[0].type);
  EXPECT_EQ("Desk Cam", camera_list[1].name);

  FreePeerConnectFactory();
  rtcbase::UninitNyxBase();
  // No thread of ours outlives the release. A helper thread of the test's
  // own (the window program's, the virtual devices') may have ended since
  // the first count, so the count may also be lower.
  EXPECT_GE(threads_before, ThreadCount());

  nyx_os::SetAudioSystem(previous_sound);
  nyx_os::SetWindowSystem(previous_windows);
  program.Stop();
}

}  // namespace
}  // namespace rtcimp
