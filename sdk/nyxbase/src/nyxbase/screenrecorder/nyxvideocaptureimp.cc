/*
 * Turns a source id into a running capturer and passes its pictures on at the requested size. The
 * static lists give out ids as text; setDevice() stores one, and start() resolves it through the
 * shared device manager and starts the capturer on a thread made for that run. Pictures then reach
 * onFrame(), which stretches those of another size into one reused frame and calls the listener.
 * stop() undoes start() in reverse, and a changed rate or source is applied by a stop and a new
 * start. Listener and output size are atomics, because onFrame() reads them while the application
 * may set them.
 */
#include "src/nyxbase/screenrecorder/nyxvideocaptureimp.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "libyuv/scale.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/media/base/device.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/devices/devicemanager.h"
#include "talk/media/devices/win32devicemanager.h"
#include "talk/media/webrtc/webrtcscreencapturer.h"
#include "webrtc/base/windowpicker.h"

namespace rtcimp {

namespace {

const int32_t kOk = 0;
const int32_t kLogicFailed = 1001;
const int32_t kIllegalArgument = 1008;
const int32_t kWrongStatus = 1015;

// The test manager wins while it is set; clearing it brings back the process one, which is never
// deleted here.
cricket::DeviceManagerInterface* g_screen_manager = nullptr;
cricket::DeviceManagerInterface* g_test_manager = nullptr;

// A whole decimal number: digits only, fitting an int64.
bool ParseDecimal(const std::string& text, int64_t* value) {
  // The largest 18-digit number, 999999999999999999, is below the int64 limit of about 9.22e18, so
  // strtoll cannot overflow. Signs and spaces fail the digit check.
  if (text.empty() || text.size() > 18)
    return false;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
  }
  *value = strtoll(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

cricket::DeviceManagerInterface* GetScreenManager() {
  if (g_test_manager)
    return g_test_manager;
  // Creation takes no lock and relies on calls coming from one application thread. If the factory
  // returns null, the next call tries again.
  if (!g_screen_manager) {
    RTLOG(LS_INFO) << "rtcimp::GetScreenManager" << ": "
                   << "CreateDeviceManager";
    g_screen_manager = cricket::DeviceManagerFactory::Create();
    if (g_screen_manager)
      g_screen_manager->Init();
  }
  return g_screen_manager;
}

void SetScreenManagerForTesting(cricket::DeviceManagerInterface* manager) {
  g_test_manager = manager;
}

INYXVideoCaptureImp::INYXVideoCaptureImp() = default;

// Callers stop before they destroy; what is left is released here.
INYXVideoCaptureImp::~INYXVideoCaptureImp() {
  if (capturer) {
    // Disconnecting comes first, so that no new picture is sent to an object being torn down. The
    // capturer is then stopped on the thread that started it, which must still be running for
    // that.
    capturer->SignalVideoFrame.disconnect(this);
    if (thread)
      thread->Invoke<bool>([this] {
        capturer->Stop();
        return true;
      });
    capturer = nullptr;
  }
  thread.reset();
}

int64_t INYXVideoCaptureImp::FrameIntervalNs(uint32_t frameRate) {
  // Integer division drops the remainder: 30 frames a second gives 33,333,333 ns. The zero case
  // also avoids dividing by zero.
  return frameRate == 0 ? 100000 : 1000000000LL / frameRate;
}

int32_t INYXVideoCaptureImp::setListener(IListener* value) {
  // May be swapped or cleared during a capture. onFrame() loads the pointer once for each picture,
  // so a call already under way can still use the old listener after this returns.
  listener.store(value);
  return kOk;
}

int32_t INYXVideoCaptureImp::setFrameRate(uint8_t rate) {
  // An unchanged rate must not interrupt a running capture. A new one needs the restart below,
  // since the interval is handed to the capturer only in start().
  if (rate == frameRate)
    return kOk;
  frameRate = rate;
  if (started) {
    stop();
    start();
  }
  return kOk;
}

int32_t INYXVideoCaptureImp::setVideoSize(int32_t w, int32_t h) {
  // No restart is needed: onFrame() reads the size for each picture and scales to it. The capturer
  // itself keeps the format it was started with until the next start().
  width.store(w);
  height.store(h);
  return kOk;
}

int32_t INYXVideoCaptureImp::setDevice(const vexo::nyx::ScreenWindow& record) {
  // Worked out before the assignment because it needs the old id. An empty new id leaves the
  // running capture on its old source, but the next start() then returns kIllegalArgument.
  const bool restart = !device.id.empty() && !record.id.empty() && started;
  device = record;
  if (restart) {
    stop();
    start();
  }
  return kOk;
}

cricket::VideoCapturer* INYXVideoCaptureImp::createCapturer(bool* illegal) {
  *illegal = false;
  // The id is tried as a camera, then as a screen index, then as a window number, and the first
  // match wins. A window whose number equals a screen's index would therefore resolve to the
  // screen.
  cricket::DeviceManagerInterface* manager = GetScreenManager();
  if (!manager)
    return nullptr;
  std::vector<cricket::Device> cameras;
  manager->GetVideoCaptureDevices(&cameras);
  for (const cricket::Device& camera : cameras) {
    if (camera.id == device.id)
      return manager->CreateVideoCapturer(camera);
  }
  // Neither a camera nor a decimal screen or window number: nothing the
  // lists could have given.
  int64_t n = 0;
  // For example "12a" or "-1" sets |illegal|, which start() reports as kIllegalArgument; a null
  // result without it becomes kLogicFailed.
  if (!ParseDecimal(device.id, &n)) {
    *illegal = true;
    return nullptr;
  }
  std::vector<rtc::DesktopDescription> desktops;
  manager->GetDesktops(&desktops);
  for (const rtc::DesktopDescription& desktop : desktops) {
    if (desktop.id().index() != n)
      continue;
    cricket::ScreencastSource source;
    source.type = cricket::ScreencastSource::kScreen;
    source.screen_id = desktop.id().index();
    // A null capturer or one of another type makes the cast below null, so the setting is skipped
    // and the result is returned as it is.
    cricket::VideoCapturer* made = manager->CreateScreenCapturer(source);
    // The screen copy leaves layered windows out.
    if (auto* screen = dynamic_cast<cricket::WebRtcScreenCapturer*>(made))
      screen->SetCaptureLayered(false);
    return made;
  }
  // Window ids of the window system fit 32 bits; a larger number names
  // nothing.
  if (n > INT32_MAX)
    return nullptr;
  // The number is not looked up in the window list, so a window closed since it was listed also
  // gets this far.
  cricket::ScreencastSource source;
  source.type = cricket::ScreencastSource::kWindow;
  source.window_id = static_cast<int32_t>(n);
  return manager->CreateScreenCapturer(source);
}

int32_t INYXVideoCaptureImp::start() {
  // Checked before |started|, so an emptied device is refused even while a capture runs.
  if (device.id.empty()) {
    RTLOG_F(LS_ERROR) << "screen_wnd_ is invalid." << " this=" << this;
    return kIllegalArgument;
  }
  if (started)
    return kOk;
  bool illegal = false;
  capturer = createCapturer(&illegal);
  if (illegal) {
    RTLOG_F(LS_ERROR) << "screen_wnd_ is invalid." << " this=" << this;
    return kIllegalArgument;
  }
  if (!capturer) {
    RTLOG_F(LS_ERROR) << "device is invalid." << " this=" << this;
    return kLogicFailed;
  }
  const cricket::VideoFormat format(width.load(), height.load(),
                                    FrameIntervalNs(frameRate),
                                    cricket::FOURCC_I420);
  // Connected before Start, so that the first picture already finds its receiver.
  capturer->SignalVideoFrame.connect(this, &INYXVideoCaptureImp::onFrame);
  thread.reset(new rtc::Thread());
  thread->SetName("NYXScreenCaptureThread", this);
  thread->Start();
  cricket::VideoCapturer* running = capturer.get();
  // Invoke blocks until the lambda has run, which is why |format| can be captured by reference
  // from this stack frame.
  thread->Invoke<bool>([running, &format] {
    running->Start(format);
    return true;
  });
  started = true;
  return kOk;
}

int32_t INYXVideoCaptureImp::pause(bool flag) {
  if (!started || !capturer) {
    RTLOG_F(LS_ERROR) << "Must call start first." << " this=" << this;
    return kWrongStatus;
  }
  cricket::VideoCapturer* running = capturer.get();
  thread->Invoke<bool>([running, flag] { return running->Pause(flag); });
  paused = flag;
  return kOk;
}

int32_t INYXVideoCaptureImp::stop() {
  if (!started) {
    RTLOG_F(LS_ERROR) << "Not in start state." << " this=" << this;
    return kWrongStatus;
  }
  // The order matters: cut off the pictures, stop the capturer on its own thread, release it, and
  // only then end the thread that the Invoke needs. A second stop() returns kWrongStatus.
  capturer->SignalVideoFrame.disconnect(this);
  cricket::VideoCapturer* running = capturer.get();
  thread->Invoke<bool>([running] {
    running->Stop();
    return true;
  });
  capturer = nullptr;
  thread->Stop();
  thread.reset();
  started = false;
  return kOk;
}

void INYXVideoCaptureImp::onFrame(cricket::VideoCapturer*,
                                  const cricket::VideoFrame* frame) {
  if (!frame)
    return;
  // Read once, so that a setVideoSize() during the scaling cannot change the bounds of the buffer
  // being written.
  const int32_t w = width.load();
  const int32_t h = height.load();
  const cricket::VideoFrame* delivered = frame;
  // A picture that already has the requested size is passed on as it came, without a copy.
  // Otherwise a zero or negative size drops the picture.
  if (static_cast<int32_t>(frame->GetWidth()) != w ||
      static_cast<int32_t>(frame->GetHeight()) != h) {
    if (w <= 0 || h <= 0)
      return;
    // The target frame is made on the first mismatch and outlives stop(). It is set up again when
    // the requested size changes, or given a new buffer when someone else still holds the old one.
    if (!scaledFrame) {
      scaledFrame.reset(new (std::nothrow) cricket::WebRtcVideoFrame());
      if (!scaledFrame)
        return;
      scaledFrame->InitToBlack(w, h, frame->GetPixelWidth(),
                               frame->GetPixelHeight(),
                               frame->GetElapsedTime(), frame->GetTimeStamp());
    } else if (static_cast<int32_t>(scaledFrame->GetWidth()) != w ||
               static_cast<int32_t>(scaledFrame->GetHeight()) != h) {
      scaledFrame->InitToBlack(w, h, frame->GetPixelWidth(),
                               frame->GetPixelHeight(),
                               frame->GetElapsedTime(), frame->GetTimeStamp());
    } else if (!scaledFrame->IsExclusive()) {
      // A queued copy still shows the earlier picture: never write into
      // it. The stretch below covers every pixel of the new buffer.
      scaledFrame->InitToEmptyBuffer(w, h, frame->GetPixelWidth(),
                                     frame->GetPixelHeight(),
                                     frame->GetElapsedTime(),
                                     frame->GetTimeStamp());
    }
    const int32_t sw = static_cast<int32_t>(frame->GetWidth());
    const int32_t sh = static_cast<int32_t>(frame->GetHeight());
    // The remembered size starts at 0x0, so the first scaled picture takes this branch too. A
    // 640x480 source asked for at 1280x720 is then stretched 2 times across and 1.5 times down.
    if (sw != lastSourceWidth || sh != lastSourceHeight) {
      lastSourceWidth = sw;
      lastSourceHeight = sh;
      scaledFrame->SetToBlack();
    }
    // Over the whole picture: the output size wins over the source's
    // aspect ratio.
    libyuv::I420Scale(frame->GetYPlane(), frame->GetYPitch(),
                      frame->GetUPlane(), frame->GetUPitch(),
                      frame->GetVPlane(), frame->GetVPitch(), sw, sh,
                      scaledFrame->GetYPlane(), scaledFrame->GetYPitch(),
                      scaledFrame->GetUPlane(), scaledFrame->GetUPitch(),
                      scaledFrame->GetVPlane(), scaledFrame->GetVPitch(), w, h,
                      libyuv::kFilterBox);
    // Each picture keeps the times and rotation of its source, so that the
    // encoder and the listeners see when it was captured.
    scaledFrame->SetElapsedTime(frame->GetElapsedTime());
    scaledFrame->SetTimeStamp(frame->GetTimeStamp());
    scaledFrame->SetRotation(frame->GetVideoRotation());
    delivered = scaledFrame.get();
  }
  // One load serves the null check and both calls, so clearing the listener in between cannot lead
  // to a call on null.
  IListener* target = listener.load();
  if (!target)
    return;
  // The planes go out first, then the frame object. Both calls are synchronous, and the next
  // picture may overwrite the scaled frame.
  target->onCapturedFrameData(
      delivered->GetTimeStamp(), delivered->GetYPlane(),
      delivered->GetUPlane(), delivered->GetVPlane(),
      static_cast<int32_t>(delivered->GetWidth()),
      static_cast<int32_t>(delivered->GetHeight()), delivered->GetYPitch(),
      delivered->GetUPitch(), delivered->GetVPitch(),
      delivered->GetRotation());
  target->onCapturedFrame(delivered);
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

// Empty by default, so a listener that wants only the planes need not override it.
void INYXVideoCapture::IListener::onCapturedFrame(const cricket::VideoFrame*) {
}

INYXVideoCapture* INYXVideoCapture::create() {
  // Null when memory runs out. The caller owns the result and gives it back through destroy(), as
  // the destructor is protected.
  return new (std::nothrow) rtcimp::INYXVideoCaptureImp();
}

void INYXVideoCapture::destroy(INYXVideoCapture* capture) {
  delete capture;
}

int32_t INYXVideoCapture::getScreenWnds(std::vector<ScreenWindow>& list) {
  cricket::DeviceManagerInterface* manager = rtcimp::GetScreenManager();
  if (!manager)
    return 0;
  std::vector<rtc::DesktopDescription> desktops;
  manager->GetDesktops(&desktops);
  // The primary screen comes first, the rest by rising index. Names follow the position, not the
  // index: with indexes 0, 1 and 2 and 1 as primary, "Desktop_primary" has id "1", "Desktop_1" id
  // "0" and "Desktop_2" id "2".
  std::stable_sort(desktops.begin(), desktops.end(),
                   [](const rtc::DesktopDescription& a,
                      const rtc::DesktopDescription& b) {
                     if (a.primary() != b.primary())
                       return a.primary();
                     return a.id().index() < b.id().index();
                   });
  for (size_t i = 0; i < desktops.size(); ++i) {
    ScreenWindow screen;
    screen.id = std::to_string(desktops[i].id().index());
    screen.status = ds_ready;
    screen.type = 1;
    if (i == 0) {
      screen.name = "Desktop_primary";
    } else {
      char name[64];
      snprintf(name, sizeof(name), "%s_%d", "Desktop", static_cast<int>(i));
      screen.name = name;
    }
    list.push_back(screen);
  }
  std::vector<rtc::WindowDescription> windows;
  manager->GetWindows(&windows);
  for (const rtc::WindowDescription& window : windows) {
    ScreenWindow record;
    // The decimal form is what createCapturer() parses back into a window number.
    record.id = std::to_string(window.id().id());
    record.status = ds_ready;
    record.type = 2;
    record.name = window.title();
    list.push_back(record);
  }
  return 0;
}

int32_t INYXVideoCapture::getCameras(std::vector<Camera>& list) {
  cricket::DeviceManagerInterface* manager = rtcimp::GetScreenManager();
  if (!manager)
    return 0;
  std::vector<cricket::Device> devices;
  manager->GetVideoCaptureDevices(&devices);
  RTLOG(LS_INFO) << "vexo::nyx::INYXVideoCapture::getCameras" << ": "
                 << "success, devs=" << devices.size();
  // Cameras of the same name keep the manager's order; the id tells them apart when one is
  // selected.
  std::stable_sort(devices.begin(), devices.end(),
                   [](const cricket::Device& a, const cricket::Device& b) {
                     return a.name < b.name;
                   });
  for (const cricket::Device& device : devices) {
    Camera camera;
    camera.id = device.id;
    camera.name = device.name;
    camera.status = ds_ready;
    list.push_back(camera);
  }
  return 0;
}

}  // namespace nyx
}  // namespace vexo
