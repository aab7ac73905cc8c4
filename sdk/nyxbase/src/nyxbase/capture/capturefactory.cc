/*
 * Hands out video capturers from one process-wide registry and takes them back once nobody but the
 * registry refers to them. A creation looks the id up first, opens the device or screen on a miss,
 * then registers the result and notes the time of the hand-out. A delayed task on the SDK thread
 * scans the registry, drops what is unused and not freshly handed out, and schedules its own next
 * run. Where both locks are needed, create_lock_ comes before m_lock; capturers are opened and
 * stopped under create_lock_ alone, so lookups need not wait for a device. References taken out of
 * the registry sit in locals declared before the locks, so they are released after them.
 */
#include "src/nyxbase/capture/capturefactory.h"

#include <stdlib.h>

#include <map>
#include <mutex>
#include <utility>

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "talk/media/base/device.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/devices/devicemanager.h"
#include "talk/media/webrtc/webrtcscreencapturer.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/base/windowpicker.h"

namespace rtcimp {

namespace {

const uint32_t kSweepIntervalMs = 1000;
// Callers get plain pointers and take their own reference right after; the
// sweep leaves a capturer handed out this recently alone so that it cannot
// free one in that gap.
const uint32_t kHandOutGraceMs = kSweepIntervalMs / 2;

typedef std::map<std::string, rtc::scoped_refptr<cricket::VideoCapturer>>
    CaptureMap;

// Allocated once and never freed, so the lock stays usable while other static objects are being
// destroyed at process exit.
std::mutex& FactoryLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Read and written only under FactoryLock.
CaptureFactory* g_capture_factory = nullptr;

// The registry: one per process, guarded by the factory's m_lock.
CaptureMap& s_captures() {
  static CaptureMap* captures = new CaptureMap;
  return *captures;
}

// When each registered capturer was last handed out (rtc::Time), guarded
// like the registry.
std::map<std::string, uint32_t>& s_handed_out() {
  static std::map<std::string, uint32_t>* times =
      new std::map<std::string, uint32_t>;
  return *times;
}

// Under m_lock.
cricket::VideoCapturer* HandOut(const std::string& id,
                                cricket::VideoCapturer* capturer) {
  // A null result records no time, so a failed lookup leaves no entry behind in the time map.
  if (capturer)
    s_handed_out()[id] = rtc::Time();
  return capturer;
}

// With a grace of 500 ms, a capturer handed out at 100700 is spared by a sweep at 101000 (300 ms)
// but not by one at 102000 (1300 ms). Exactly 500 ms no longer counts as recent, nor does an id
// without a recorded time.
bool HandedOutRecently(const std::string& id) {
  auto found = s_handed_out().find(id);
  return found != s_handed_out().end() &&
         rtc::TimeDiff(rtc::Time(), found->second) <
             static_cast<int32_t>(kHandOutGraceMs);
}

webrtc::WindowIdList ToWindowIdList(
    const std::vector<vexo::nyx::WindowId>& windows) {
  webrtc::WindowIdList list;
  for (const vexo::nyx::WindowId& w : windows)
    list.push_back(static_cast<webrtc::WindowId>(w.id()));
  return list;
}

// What a stop takes out of the registry under the lock, to be stopped
// after it is released.
struct Removed {
  // The reference held here keeps the capturer alive between its removal from the registry and its
  // Stop.
  std::string id;
  rtc::scoped_refptr<cricket::VideoCapturer> capturer;
};

// The caller lets them go after its locks.
void StopAll(std::vector<Removed>* removed) {
  for (Removed& r : *removed)
    r.capturer->Stop();
}

}  // namespace

CaptureFactory::CaptureFactory()
    : m_lock(new rtc::CriticalSection),
      m_asyncInvoker(new rtc::AsyncInvoker),
      create_lock_(new rtc::CriticalSection) {
  RTLOG_THIS(LS_INFO);
  // Starts the chain of sweeps; each run schedules the next. The task holds a bare this, which is
  // why the destructor gets rid of the invoker before it frees anything the sweep uses.
  m_asyncInvoker->AsyncInvokeDelayed<void>(
      GetSdkThread(), [this] { AsyncStopVideoCapture(); }, kSweepIntervalMs,
      0);
}

CaptureFactory::~CaptureFactory() {
  std::vector<Removed> removed;
  rtc::AsyncInvoker* invoker;
  {
    rtc::CritScope create(create_lock_);
    rtc::CritScope cs(m_lock);
    RTLOG_THIS(LS_INFO) << "captures:" << s_captures().size();
    // Nulling the member under m_lock tells a sweep that gets the lock later to return without
    // scheduling another. The local copy is what gets deleted once the locks are free.
    invoker = m_asyncInvoker;
    m_asyncInvoker = nullptr;
  }
  // Outside m_lock: the invoker waits for a sweep that is running, and the
  // sweep takes m_lock.
  delete invoker;
  {
    // Taken again because both locks had to be free while the invoker was deleted. From here no
    // sweep can run, so the registry can be emptied without regard to who still holds a capturer:
    // held ones are stopped too.
    rtc::CritScope create(create_lock_);
    {
      rtc::CritScope cs(m_lock);
      for (auto& entry : s_captures()) {
        RTLOG_THIS(LS_INFO) << "Stop and erase video capture. deviceid="
                             << entry.first << ",videocapture="
                             << static_cast<void*>(entry.second.get());
        removed.push_back({entry.first, entry.second});
      }
      s_captures().clear();
      s_handed_out().clear();
      m_excludedWindows.clear();
    }
    StopAll(&removed);
  }
  // Drops the last registry references while no lock is held and before the locks themselves are
  // deleted.
  removed.clear();
  delete create_lock_;
  delete m_lock;
}

CaptureFactory* CaptureFactory::Instance() {
  std::lock_guard<std::mutex> lock(FactoryLock());
  if (!g_capture_factory)
    g_capture_factory = new CaptureFactory();
  return g_capture_factory;
}

// The pointer is detached under the lock, so of two simultaneous calls only one gets the factory;
// the other deletes null, which does nothing.
void CaptureFactory::Destroy() {
  CaptureFactory* factory;
  {
    std::lock_guard<std::mutex> lock(FactoryLock());
    factory = g_capture_factory;
    g_capture_factory = nullptr;
  }
  // Not under FactoryLock: stopping capturers may take a while and must not
  // hold up Instance on other threads.
  delete factory;
}

bool CaptureFactory::Exists() {
  std::lock_guard<std::mutex> lock(FactoryLock());
  return g_capture_factory != nullptr;
}

// A successful lookup also renews the hand-out time, so it postpones the sweep of an otherwise
// unused capturer. A registered null entry gives null, like a missing one.
cricket::VideoCapturer* CaptureFactory::GetCaptureById(const std::string& id) {
  rtc::CritScope cs(m_lock);
  auto found = s_captures().find(id);
  return found == s_captures().end() ? nullptr
                                     : HandOut(id, found->second.get());
}

cricket::VideoCapturer* CaptureFactory::CreateVideoCaptureById(
    const std::string& id) {
  // A capturer replaced in the registry is let go after the locks: its
  // destruction may wait for the SDK thread, where the sweep takes them.
  rtc::scoped_refptr<cricket::VideoCapturer> replaced;
  rtc::CritScope create(create_lock_);
  // Checked under create_lock_, so a second caller for the same id waits for the first and then
  // finds its capturer here instead of opening the camera again.
  if (cricket::VideoCapturer* existing = GetCaptureById(id))
    return existing;
  cricket::DeviceManagerInterface* manager = GetDeviceManager();
  if (!manager)
    return nullptr;
  std::vector<cricket::Device> devices;
  manager->GetVideoCaptureDevices(&devices);
  const cricket::Device* match = nullptr;
  for (const cricket::Device& device : devices) {
    // The first device in list order wins. The registry lookup above knows only keys, so asking by
    // name for a camera that has an id misses it: "Front Cam" with id "id-1" gets a new capturer,
    // which takes over the entry "id-1".
    if (device.id == id || device.name == id) {
      match = &device;
      break;
    }
  }
  // With no matching device this passes null, which is logged and returned as null there.
  return CreateCameraLocked(match, &replaced);
}

cricket::VideoCapturer* CaptureFactory::CreateVideoCapture(
    const cricket::Device* device) {
  rtc::scoped_refptr<cricket::VideoCapturer> replaced;
  rtc::CritScope create(create_lock_);
  return CreateCameraLocked(device, &replaced);
}

cricket::VideoCapturer* CaptureFactory::CreateCameraLocked(
    const cricket::Device* device,
    rtc::scoped_refptr<cricket::VideoCapturer>* replaced) {
  if (!device) {
    RTLOG(LS_ERROR) << static_cast<const void*>(this) << ": "
                    << "rtcimp::CaptureFactory::CreateVideoCapture: "
                    << "cam is null";
    return nullptr;
  }
  cricket::DeviceManagerInterface* manager = GetDeviceManager();
  // Runs without m_lock, since opening a camera may take time. A missing device manager ends in
  // the same failure path as a refused device.
  rtc::scoped_refptr<cricket::VideoCapturer> capturer(
      manager ? manager->CreateVideoCapturer(*device) : nullptr);
  if (!capturer) {
    RTLOG(LS_ERROR) << static_cast<const void*>(this) << ": "
                    << "rtcimp::CaptureFactory::CreateVideoCapture: "
                    << "Create video capturer failed. deviceId=" << device->id;
    return nullptr;
  }
  // Devices that report no id are registered by name, so later lookups must use the name.
  const std::string key = device->id.empty() ? device->name : device->id;
  rtc::CritScope cs(m_lock);
  *replaced = s_captures()[key];
  s_captures()[key] = capturer;
  RTLOG(LS_INFO) << static_cast<const void*>(this) << ": "
                 << "rtcimp::CaptureFactory::CreateVideoCapture: "
                 << "Create video capture: deviceId=" << key
                 << ",videocapture=" << static_cast<void*>(capturer.get());
  return HandOut(key, capturer.get());
}

cricket::VideoCapturer* CaptureFactory::CreateScreenCaptureById(
    const std::string& id) {
  rtc::CritScope create(create_lock_);
  if (cricket::VideoCapturer* existing = GetCaptureById(id))
    return existing;
  cricket::DeviceManagerInterface* manager = GetDeviceManager();
  if (!manager)
    return nullptr;
  // atoi skips leading blanks, stops at the first character that is no digit and gives 0 without
  // digits: " +7x" becomes 7, and "abc" becomes 0, the first desktop. The registry still uses the
  // full string, so "abc" and "0" are separate entries.
  const int n = atoi(id.c_str());

  rtc::scoped_refptr<cricket::VideoCapturer> capturer;
  std::vector<rtc::DesktopDescription> desktops;
  manager->GetDesktops(&desktops);
  for (const rtc::DesktopDescription& desktop : desktops) {
    // The screen lists name a desktop by its place among the desktops.
    if (desktop.id().index() != n)
      continue;
    cricket::ScreencastSource source;
    source.type = cricket::ScreencastSource::kScreen;
    source.screen_id = desktop.id().index();
    capturer = manager->CreateScreenCapturer(source);
    if (capturer) {
      std::vector<vexo::nyx::WindowId> excluded;
      {
        // Copies the list so that m_lock is free again before the capturer is called, as that call
        // can wait for the capture thread.
        rtc::CritScope cs(m_lock);
        excluded = m_excludedWindows;
      }
      if (!excluded.empty())
        ApplyExcludedWindows(capturer.get(), excluded);
    }
    // Ends the search even when the matching desktop gave no capturer; the same number is then
    // tried as a window handle below.
    break;
  }
  if (!capturer) {
    cricket::ScreencastSource source;
    source.type = cricket::ScreencastSource::kWindow;
    source.window_id = n;
    capturer = manager->CreateScreenCapturer(source);
  }
  if (!capturer) {
    RTLOG(LS_ERROR) << "rtcimp::CaptureFactory::CreateScreenCaptureById"
                    << ", Screen Create Failed.";
    return nullptr;
  }
  // Reached only with a capturer, so a failure leaves the registry untouched. create_lock_ has
  // been held since the lookup, so no other creation can have registered this id meanwhile.
  rtc::CritScope cs(m_lock);
  s_captures()[id] = capturer;
  RTLOG_THIS(LS_INFO) << "Create Screen capture: deviceId=" << id
                       << ",videocapture="
                       << static_cast<void*>(capturer.get());
  return HandOut(id, capturer.get());
}

cricket::VideoCapturer* CaptureFactory::CreateVideoCaptureByFakeCapture(
    const std::string& id,
    cricket::VideoCapturer* capturer) {
  rtc::scoped_refptr<cricket::VideoCapturer> old;
  rtc::CritScope create(create_lock_);
  {
    // The old reference is copied out before the entry is overwritten, since the overwrite drops
    // the registry's own and could free the capturer before it is stopped.
    rtc::CritScope cs(m_lock);
    auto found = s_captures().find(id);
    if (found != s_captures().end())
      old = found->second;
    s_captures()[id] = capturer;
    HandOut(id, capturer);
    RTLOG_THIS(LS_INFO) << "deviceid=" << id
                         << ",videocapture=" << static_cast<void*>(capturer);
  }
  // The capturer registered before stops, even when it is this one.
  if (old)
    old->Stop();
  return capturer;
}

// An application-fed capturer is removed whoever holds it; another one only if the registry's
// reference is the last. The hand-out grace does not apply here, so a camera created a moment ago
// and held by nobody goes at once.
void CaptureFactory::StopCapture(const std::string& id) {
  rtc::scoped_refptr<cricket::VideoCapturer> stopped;
  rtc::CritScope create(create_lock_);
  {
    rtc::CritScope cs(m_lock);
    auto found = s_captures().find(id);
    if (found == s_captures().end() || !found->second)
      return;
    cricket::VideoCapturer* capturer = found->second.get();
    if (capturer->IsApplicationFed()) {
      RTLOG_THIS(LS_INFO) << "Stop and erase video ExternalCapture. deviceid="
                           << id << ",videocapture="
                           << static_cast<void*>(capturer);
    } else if (capturer->HasOneRef()) {
      RTLOG_THIS(LS_INFO) << "Stop and erase video Capture. deviceid=" << id
                           << ",videocapture=" << static_cast<void*>(capturer);
    } else {
      // Somebody still uses it; it stays registered and running, and a sweep collects it after the
      // last user lets go.
      return;
    }
    // Must come before the erase, which drops the registry's reference, possibly the last one.
    stopped = found->second;
    s_handed_out().erase(id);
    s_captures().erase(found);
  }
  // Still under create_lock_, so the same device cannot be reopened until it has stopped, while
  // lookups under m_lock go on.
  stopped->Stop();
}

void CaptureFactory::AsyncStopVideoCapture() {
  std::vector<Removed> removed;
  {
    rtc::CritScope create(create_lock_);
    {
      rtc::CritScope cs(m_lock);
      if (!m_asyncInvoker) {
        RTLOG_THIS(LS_ERROR) << "m_asyncInvoker is null";
        return;
      }
      for (auto it = s_captures().begin(); it != s_captures().end();) {
        // One reference means the registry's own. The test has to precede the copy into removed,
        // which adds a second. Null entries fail the condition and are erased without a stop.
        if (it->second &&
            (!it->second->HasOneRef() || HandedOutRecently(it->first))) {
          ++it;
          continue;
        }
        RTLOG_THIS(LS_INFO) << "Stop and erase video capture. deviceid="
                             << it->first << ",videocapture="
                             << static_cast<void*>(it->second.get());
        if (it->second)
          removed.push_back({it->first, it->second});
        // Goes first because the key belongs to the registry entry that the next line destroys.
        s_handed_out().erase(it->first);
        it = s_captures().erase(it);
      }
      // Scheduled under the same hold of m_lock as the null check above, so the destructor cannot
      // take the invoker away in between.
      m_asyncInvoker->AsyncInvokeDelayed<void>(
          GetSdkThread(), [this] { AsyncStopVideoCapture(); },
          kSweepIntervalMs, 0);
    }
    StopAll(&removed);
  }
}

void CaptureFactory::ApplyExcludedWindows(
    cricket::VideoCapturer* capturer,
    const std::vector<vexo::nyx::WindowId>& windows) {
  // Cameras and application-fed capturers fail the cast and are skipped, so callers can pass any
  // registered capturer.
  cricket::WebRtcScreenCapturer* screen =
      dynamic_cast<cricket::WebRtcScreenCapturer*>(capturer);
  if (screen)
    screen->SetExcludedWindows(ToWindowIdList(windows));
}

void CaptureFactory::SetExcludedWindows(
    const std::vector<vexo::nyx::WindowId>& windows) {
  // These references keep the capturers alive once m_lock is released, and also make a concurrent
  // sweep see them as in use.
  std::vector<rtc::scoped_refptr<cricket::VideoCapturer>> screens;
  std::vector<vexo::nyx::WindowId> list;
  {
    rtc::CritScope cs(m_lock);
    m_excludedWindows.clear();
    // Returns before any capturer is told, so running screen captures keep the list they had. A
    // list holding only invalid ids does go on and hands them an empty one.
    if (windows.empty())
      return;
    for (const vexo::nyx::WindowId& w : windows) {
      if (w.IsValid())
        m_excludedWindows.push_back(w);
    }
    list = m_excludedWindows;
    for (auto& entry : s_captures()) {
      if (entry.second)
        screens.push_back(entry.second);
    }
  }
  // The screen capturer waits for its capture thread: not under m_lock.
  for (auto& screen : screens)
    ApplyExcludedWindows(screen.get(), list);
}

void CaptureFactory::SetExcludedWindowsById(
    const std::string& id,
    const std::vector<vexo::nyx::WindowId>& windows) {
  if (windows.empty())
    return;
  rtc::scoped_refptr<cricket::VideoCapturer> capturer;
  std::vector<vexo::nyx::WindowId> list;
  {
    rtc::CritScope cs(m_lock);
    auto found = s_captures().find(id);
    // An unknown id starts a new list, a registered one extends the old: {7} for an unregistered
    // "0" leaves {7}, and {7, 0} after its creation gives {7, 7}, as the invalid 0 is dropped and
    // duplicates are kept. The list is shared, so the next desktop captured receives it whatever
    // its id.
    if (found == s_captures().end())
      m_excludedWindows.clear();
    for (const vexo::nyx::WindowId& w : windows) {
      if (w.IsValid())
        m_excludedWindows.push_back(w);
    }
    if (found == s_captures().end() || !found->second)
      return;
    capturer = found->second;
    list = m_excludedWindows;
  }
  ApplyExcludedWindows(capturer.get(), list);
}

std::vector<vexo::nyx::WindowId> CaptureFactory::GetExcludedWindows() {
  rtc::CritScope cs(m_lock);
  return m_excludedWindows;
}

// Counts registry entries, including unused capturers that no sweep has collected yet.
size_t CaptureFactory::GetCaptureCount() {
  rtc::CritScope cs(m_lock);
  return s_captures().size();
}

}  // namespace rtcimp
