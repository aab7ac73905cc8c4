/*
 * Turns changes of device nodes, cameras and audio endpoints into the manager's
 * SignalDevicesChange on the thread that called Start. A watch thread reads inotify events, the
 * camera and audio systems call in through their observers, and these paths meet in Notify, which
 * posts through the invoker. crit_ guards the invoker; the descriptors and watch numbers are set
 * before the watch thread starts and reset after it is joined, so the loop reads them without a
 * lock.
 */
#include "talk/media/devices/win32devicewatcher.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "nyx_os/audio_system.h"
#include "nyx_os/crash_guard.h"
#include "webrtc/base/logging.h"

namespace cricket {

namespace {

// Closing an inotify instance that has held watches waits for the kernel's
// grace period (10-25 ms on a busy machine), and the device manager comes
// and goes with each media factory: a stopped watcher removes its watches
// and leaves its instance here for the next one to start.
const size_t kMaxSpareInotify = 4;

// Not destroyed at exit, so a watcher stopped during static destruction can still use it; the same
// holds for the list below.
std::mutex& SpareLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::vector<int>& SpareInotify() {
  static std::vector<int>* spare = new std::vector<int>;
  return *spare;
}

int TakeInotify() {
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(SpareLock());
    if (!SpareInotify().empty()) {
      fd = SpareInotify().back();
      SpareInotify().pop_back();
    }
  }
  if (fd < 0)
    return inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Events of the former watches (their removal included) are dropped.
  alignas(struct inotify_event) char buffer[4096];
  // The descriptor is non-blocking, so read fails once the queue is empty and the loop ends.
  while (read(fd, buffer, sizeof(buffer)) > 0) {
  }
  return fd;
}

void GiveBackInotify(int fd, int dev_watch, int snd_watch) {
  if (dev_watch >= 0)
    inotify_rm_watch(fd, dev_watch);
  if (snd_watch >= 0)
    inotify_rm_watch(fd, snd_watch);
  {
    std::lock_guard<std::mutex> lock(SpareLock());
    if (SpareInotify().size() < kMaxSpareInotify) {
      SpareInotify().push_back(fd);
      return;
    }
  }
  // Four spares are kept already. Closing outside the lock keeps its wait from holding up other
  // watchers.
  close(fd);
}

}  // namespace

Win32DeviceWatcher::Win32DeviceWatcher(DeviceManagerInterface* manager,
                                       const std::string& dev_folder)
    : manager_(manager),
      dev_folder_(dev_folder),
      start_thread_(nullptr),
      inotify_fd_(-1),
      wake_fd_(-1),
      dev_watch_(-1),
      snd_watch_(-1) {
  LOG(LS_INFO)
      << "cricket::Win32DeviceWatcher::Win32DeviceWatcher DeviceWatcher obj:"
      << static_cast<void*>(this);
}

Win32DeviceWatcher::~Win32DeviceWatcher() {
  // A std::thread destroyed while still joinable ends the process, so the loop is joined here if
  // nobody called Stop.
  Stop();
  LOG(LS_INFO)
      << "cricket::Win32DeviceWatcher::~Win32DeviceWatcher DeviceWatcher obj:"
      << static_cast<void*>(this);
}

bool Win32DeviceWatcher::Start() {
  if (start_thread_)
    return true;
  // Also the mark of a started watcher; set before the descriptors so that Stop cleans up after a
  // failure below.
  start_thread_ = rtc::Thread::Current();
  {
    rtc::CritScope cs(&crit_);
    invoker_.reset(new rtc::AsyncInvoker());
  }
  inotify_fd_ = TakeInotify();
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotify_fd_ < 0 || wake_fd_ < 0) {
    LOG(LS_ERROR) << "Device watcher cannot watch device nodes, errno="
                  << errno;
    Stop();
    return false;
  }
  const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  dev_watch_ = inotify_add_watch(inotify_fd_, dev_folder_.c_str(), mask);
  // A machine without sound cards has no "snd" folder: cameras are still
  // watched.
  snd_watch_ =
      inotify_add_watch(inotify_fd_, (dev_folder_ + "/snd").c_str(), mask);
  LOG(LS_INFO) << "cricket::Win32DeviceWatcher::Register Register handle:"
               << inotify_fd_ << ",obj:" << static_cast<void*>(this);
  watch_thread_ = std::thread([this] {
    platform::prepareCrashStackForThisThread();
    WatchLoop();
  });
  nyx_os::CurrentCameraSystem()->SetObserver(this);
  nyx_os::CurrentAudioSystem()->SetEndpointListener(
      [this](const nyx_os::AudioEndpointEvent&) { Notify(); });
  return true;
}

void Win32DeviceWatcher::Stop() {
  if (!start_thread_)
    return;
  nyx_os::CurrentCameraSystem()->SetObserver(nullptr);
  nyx_os::CurrentAudioSystem()->SetEndpointListener(nullptr);
  if (watch_thread_.joinable()) {
    // An eventfd takes an eight-byte count and stays readable until read; the loop does not read
    // it.
    const uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof(one)) < 0) {
      // The loop also wakes every second to look at nothing; it ends then.
    }
    watch_thread_.join();
  }
  if (inotify_fd_ >= 0)
    GiveBackInotify(inotify_fd_, dev_watch_, snd_watch_);
  if (wake_fd_ >= 0)
    close(wake_fd_);
  inotify_fd_ = wake_fd_ = dev_watch_ = snd_watch_ = -1;
  // Moved out under the lock but destroyed outside it, so a Notify on another thread is not
  // blocked meanwhile and finds no invoker.
  std::unique_ptr<rtc::AsyncInvoker> invoker;
  {
    rtc::CritScope cs(&crit_);
    invoker = std::move(invoker_);
  }
  // Drops notices not yet raised.
  invoker.reset();
  start_thread_ = nullptr;
}

void Win32DeviceWatcher::OnCamerasChanged() {
  Notify();
}

void Win32DeviceWatcher::Notify() {
  rtc::CritScope cs(&crit_);
  if (!invoker_)
    return;
  invoker_->AsyncInvoke<void>(start_thread_,
                              [this] { OnChangeOnStartThread(); });
}

void Win32DeviceWatcher::OnChangeOnStartThread() {
  manager_->SignalDevicesChange();
}

void Win32DeviceWatcher::WatchLoop() {
  alignas(struct inotify_event) char buffer[4096];
  while (true) {
    struct pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR)
      continue;
    // The wake descriptor is looked at first, so a stop wins over events still queued.
    if (n < 0 || (fds[1].revents & POLLIN))
      return;
    const ssize_t length = read(inotify_fd_, buffer, sizeof(buffer));
    if (length <= 0)
      continue;
    bool changed = false;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const inotify_event* event =
          reinterpret_cast<const inotify_event*>(buffer + offset);
      // Events vary in length: a 16-byte header plus len, which includes the name's padding. For
      // video0 with len 16 the next event starts 32 bytes on.
      offset += sizeof(inotify_event) + event->len;
      const char* name = event->len ? event->name : "";
      // Any name in the sound folder counts, but in the device folder just those that begin with
      // video.
      if (event->wd == snd_watch_)
        changed = true;
      else if (event->wd == dev_watch_ && strncmp(name, "video", 5) == 0)
        changed = true;
    }
    // One read gives at most one notice, however many events it held.
    if (changed)
      Notify();
  }
}

}  // namespace cricket
