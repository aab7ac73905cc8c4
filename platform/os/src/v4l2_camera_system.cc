// The machine's cameras through V4L2: /dev/video* nodes that capture video
// by streaming, named by their card, identified by their /dev/v4l/by-id
// link, with the USB ids from sysfs. Samples are read from memory-mapped
// buffers on a capture thread; arrivals and removals come from inotify on
// /dev.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nyx_os/crash_guard.h"
#include "v4l2_camera_system.h"

#include "nyx_os/camera_system.h"
#include "v4l2_formats.h"

namespace nyx_os {

namespace {

// Repeats a call that a signal interrupted, so callers see only real results and errors.
int Xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

// Lends a descriptor to the format reader without owning it; closing stays with the caller.
class FdIoctl : public V4l2Ioctl {
 public:
  explicit FdIoctl(int fd) : fd_(fd) {}
  int Ioctl(unsigned long request, void* arg) override {
    return Xioctl(fd_, request, arg);
  }

 private:
  const int fd_;
};

// Reads at most 63 bytes and trims the newline that sysfs puts at the end. A file that cannot be
// opened gives an empty string, which UsbIdOf takes as "not at this level".
std::string ReadSmallFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f)
    return std::string();
  char buffer[64] = {0};
  const size_t n = fread(buffer, 1, sizeof(buffer) - 1, f);
  fclose(f);
  std::string text(buffer, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

// "usb#vid_xxxx&pid_yyyy" of the USB device above the video node.
std::string UsbIdOf(const std::string& node_name) {
  const std::string base = "/sys/class/video4linux/" + node_name + "/device";
  // The device link of a USB camera normally leads to the interface, and the ids are kept one
  // level up in the USB device, so the parent is tried first.
  for (const char* up : {"/..", "", "/../.."}) {
    const std::string vid = ReadSmallFile(base + up + "/idVendor");
    const std::string pid = ReadSmallFile(base + up + "/idProduct");
    // Ids 1A2B and 3C4D become "usb#vid_1a2b&pid_3c4d". Both have to be four characters long,
    // otherwise the next level is tried.
    if (vid.size() == 4 && pid.size() == 4) {
      std::string id = "usb#vid_" + vid + "&pid_" + pid;
      std::transform(id.begin(), id.end(), id.begin(), ::tolower);
      return id;
    }
  }
  return std::string();
}

// The /dev/v4l/by-id link to |node|, else the node itself.
std::string StablePathOf(const std::string& node) {
  // Both sides are resolved to real paths before comparing, since the by-id entries are symbolic
  // links.
  char real_node[PATH_MAX];
  if (!realpath(node.c_str(), real_node))
    return node;
  DIR* dir = opendir("/dev/v4l/by-id");
  if (!dir)
    return node;
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    const std::string link = std::string("/dev/v4l/by-id/") + entry->d_name;
    char target[PATH_MAX];
    if (realpath(link.c_str(), target) && strcmp(target, real_node) == 0) {
      found = link;
      break;
    }
  }
  closedir(dir);
  return found.empty() ? node : found;
}

// Whether |fd| captures video by streaming; its card name when it does.
bool IsCaptureNode(int fd, std::string* card) {
  v4l2_capability cap;
  memset(&cap, 0, sizeof(cap));
  if (Xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0)
    return false;
  // device_caps describes this node, while capabilities covers the whole device, which may have
  // further nodes that do not capture.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS)
                            ? cap.device_caps
                            : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
    return false;
  // strnlen keeps the read inside the array even if the name fills it without a terminator.
  card->assign(reinterpret_cast<const char*>(cap.card),
               strnlen(reinterpret_cast<const char*>(cap.card),
                       sizeof(cap.card)));
  return true;
}

// One opened camera, owning its descriptor. Start maps the buffers, switches streaming on and runs
// CaptureLoop on a thread; Stop undoes this in reverse. The mutex serialises the callers, while
// the loop reads buffers_ and sink_ without it: these change only before the thread starts or
// after it is joined.
class V4l2Camera : public Camera {
 public:
  V4l2Camera(int fd, std::vector<V4l2Format> formats)
      : fd_(fd), formats_(std::move(formats)) {
    if (!formats_.empty())
      current_ = formats_.front();
  }
  // The capture thread and the mappings have to be gone before the descriptor is closed.
  ~V4l2Camera() override {
    Stop();
    close(fd_);
  }

  int NumberOfFormats() override { return static_cast<int>(formats_.size()); }
  bool GetFormat(int index, CameraMediaType* format) override {
    if (index < 0 || index >= static_cast<int>(formats_.size()))
      return false;
    *format = formats_[index].type;
    return true;
  }
  bool GetFrameDurations(int index, std::vector<int64_t>* durations) override {
    if (index < 0 || index >= static_cast<int>(formats_.size()) ||
        !formats_[index].durations_ok)
      return false;
    *durations = formats_[index].durations;
    return true;
  }
  bool SetFormat(const CameraMediaType& format) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The mapped buffers were sized for the current format, so a change has to wait until Stop.
    if (running_)
      return false;
    const V4l2Format* match = nullptr;
    for (const V4l2Format& f : formats_) {
      // The height is compared with its sign, so the caller has to pass it as GetFormat reports
      // it; the driver gets the absolute value below.
      if (f.type.subtype == format.subtype && f.type.width == format.width &&
          f.type.height == format.height) {
        match = &f;
        break;
      }
    }
    if (!match)
      return false;
    v4l2_format fmt;
    memset(&fmt, 0, sizeof(fmt));
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<uint32_t>(format.width);
    fmt.fmt.pix.height = static_cast<uint32_t>(abs(format.height));
    fmt.fmt.pix.pixelformat = match->pixelformat;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (Xioctl(fd_, VIDIOC_S_FMT, &fmt) != 0)
      return false;
    if (format.avg_frame_time > 0) {
      v4l2_streamparm parm;
      memset(&parm, 0, sizeof(parm));
      parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      // The frame time counts units of 100 ns: 333333 over 10000000 is about 1/30 second. Zero or
      // less leaves the rate alone.
      parm.parm.capture.timeperframe.numerator =
          static_cast<uint32_t>(format.avg_frame_time);
      parm.parm.capture.timeperframe.denominator = 10000000;
      // Cameras without frame-rate control refuse; they keep their rate.
      Xioctl(fd_, VIDIOC_S_PARM, &parm);
    }
    // The driver details come from the match, but the type is the caller's, so CurrentFormat
    // returns the requested frame time.
    current_ = *match;
    current_.type = format;
    return true;
  }
  CameraMediaType CurrentFormat() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_.type;
  }

  // Starting a running camera succeeds but keeps the first sink. The sink has to outlive the run,
  // as the capture thread calls it until Stop has joined.
  bool Start(CameraSampleSink* sink) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
      return true;
    if (!MapBuffers())
      return false;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
      UnmapBuffers();
      return false;
    }
    sink_ = sink;
    // Cleared before the thread exists, or a restarted loop would see the former stop and end at
    // once.
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this] {
      platform::prepareCrashStackForThisThread();
      CaptureLoop();
    });
    return true;
  }
  // Must not be called from OnSample: join would then wait for its own thread. The join comes
  // before streaming is switched off and the buffers are unmapped, because the loop may still be
  // handing mapped memory to the sink.
  bool Stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_)
      return true;
    stop_ = true;
    thread_.join();
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Xioctl(fd_, VIDIOC_STREAMOFF, &type);
    UnmapBuffers();
    running_ = false;
    return true;
  }
  bool IsRunning() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
  }

 private:
  struct Buffer {
    void* start = MAP_FAILED;
    size_t length = 0;
  };

  bool MapBuffers() {
    v4l2_requestbuffers request;
    memset(&request, 0, sizeof(request));
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver writes back the count it granted, which may differ from four. One buffer is too
    // few, since the driver needs another to fill while a sample is being read.
    if (Xioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count < 2)
      return false;
    buffers_.assign(request.count, Buffer());
    for (uint32_t i = 0; i < request.count; ++i) {
      v4l2_buffer buf;
      memset(&buf, 0, sizeof(buf));
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      if (Xioctl(fd_, VIDIOC_QUERYBUF, &buf) != 0)
        break;
      buffers_[i].length = buf.length;
      buffers_[i].start = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE,
                               MAP_SHARED, fd_, buf.m.offset);
      // Entries not reached yet still hold MAP_FAILED, so UnmapBuffers skips them and releases
      // just the ones that were mapped.
      if (buffers_[i].start == MAP_FAILED ||
          Xioctl(fd_, VIDIOC_QBUF, &buf) != 0) {
        UnmapBuffers();
        return false;
      }
    }
    return true;
  }
  void UnmapBuffers() {
    for (Buffer& b : buffers_) {
      if (b.start != MAP_FAILED)
        munmap(b.start, b.length);
    }
    buffers_.clear();
    // The zeroed count asks the driver to free its buffers. Drivers commonly refuse a new format
    // while buffers are allocated, so SetFormat depends on this after a run.
    v4l2_requestbuffers request;
    memset(&request, 0, sizeof(request));
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    Xioctl(fd_, VIDIOC_REQBUFS, &request);
  }
  // Takes a filled buffer from the driver, shows it to the sink and queues it again, until stopped
  // or unplugged.
  void CaptureLoop() {
    while (!stop_) {
      pollfd p = {fd_, POLLIN, 0};
      // The 100 ms limit bounds how long Stop waits when no frames arrive.
      if (poll(&p, 1, 100) <= 0)
        continue;
      v4l2_buffer buf;
      memset(&buf, 0, sizeof(buf));
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      if (Xioctl(fd_, VIDIOC_DQBUF, &buf) != 0) {
        if (errno == ENODEV)
          return;  // unplugged
        continue;
      }
      // The driver's byte count, bounded by the buffer it filled.
      if (buf.index < buffers_.size() &&
          buf.bytesused <= buffers_[buf.index].length && !stop_) {
        // The sink gets a pointer into the mapped buffer, valid only during the call: the buffer
        // is queued again right after and may be overwritten.
        sink_->OnSample(static_cast<const uint8_t*>(buffers_[buf.index].start),
                        buf.bytesused);
      }
      // Done for skipped samples too, otherwise the driver would run out of buffers to fill.
      Xioctl(fd_, VIDIOC_QBUF, &buf);
    }
  }

  const int fd_;
  const std::vector<V4l2Format> formats_;
  std::mutex mutex_;
  V4l2Format current_;
  std::vector<Buffer> buffers_;
  CameraSampleSink* sink_ = nullptr;
  // Atomic because the loop reads it without holding the mutex.
  std::atomic<bool> stop_{false};
  bool running_ = false;
  std::thread thread_;
};

// Lists and opens cameras and watches their folder for changes. Listing keeps no state, so Open
// lists anew on each call. The inotify and eventfd descriptors are made on the first observer and
// live until destruction.
class V4l2CameraSystem : public CameraSystem {
 public:
  explicit V4l2CameraSystem(const std::string& folder) : folder_(folder) {}
  ~V4l2CameraSystem() override {
    // Joins the watching thread before the descriptors it polls are closed.
    SetObserver(nullptr);
    if (inotify_fd_ >= 0)
      close(inotify_fd_);
    if (wake_fd_ >= 0)
      close(wake_fd_);
  }

  bool EnumerateDevices(std::vector<CameraDevice>* devices) override {
    devices->clear();
    DIR* dir = opendir(folder_.c_str());
    if (!dir)
      return false;
    std::vector<std::string> nodes;
    while (dirent* entry = readdir(dir)) {
      if (strncmp(entry->d_name, "video", 5) == 0)
        nodes.push_back(entry->d_name);
    }
    closedir(dir);
    // The order is that of text, so video10 comes before video2.
    std::sort(nodes.begin(), nodes.end());
    for (const std::string& name : nodes) {
      const std::string node = folder_ + "/" + name;
      const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0)
        continue;
      std::string card;
      const bool capture = IsCaptureNode(fd, &card);
      // Opened only to query it; the camera is not kept busy, and Open opens it again.
      close(fd);
      if (!capture)
        continue;
      CameraDevice device;
      device.friendly_name = card;
      device.device_path = StablePathOf(node);
      device.usb_id = UsbIdOf(name);
      devices->push_back(device);
    }
    return true;
  }

  // The key may be a device path or a friendly name. Two cameras of one model can share a name, in
  // which case the first in listing order is opened; the path tells them apart.
  std::unique_ptr<Camera> Open(const std::string& key) override {
    std::vector<CameraDevice> devices;
    if (!EnumerateDevices(&devices))
      return nullptr;
    for (const CameraDevice& device : devices) {
      if (device.device_path != key && device.friendly_name != key)
        continue;
      // Non-blocking, so that fetching a buffer in CaptureLoop returns at once when none is ready.
      const int fd =
          open(device.device_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0)
        return nullptr;
      FdIoctl io(fd);
      std::vector<V4l2Format> formats;
      if (!ReadV4l2Formats(&io, &formats)) {
        close(fd);
        return nullptr;
      }
      // From here on the camera owns the descriptor; on the failure path above it is closed by
      // hand.
      return std::make_unique<V4l2Camera>(fd, std::move(formats));
    }
    return nullptr;
  }

  // The watching thread is woken to stop, not left to notice at a poll
  // timeout; and the inotify instance stays open, without its watch, for
  // the next observer, as closing one that held watches waits for the
  // kernel's grace period.
  void SetObserver(CameraObserver* observer) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (watcher_.joinable()) {
      // Set before the write, so that the woken loop finds it. Must not be reached from
      // OnCamerasChanged, as the join would wait for its own thread.
      stop_ = true;
      const uint64_t one = 1;
      if (write(wake_fd_, &one, sizeof(one)) < 0) {
        // An eventfd's counter does not fill up with one write; the loop
        // also looks at |stop_| after each wake-up.
      }
      watcher_.join();
      // Resets the counter to zero; left as it is, it would keep waking the next watching thread.
      uint64_t count;
      if (read(wake_fd_, &count, sizeof(count)) < 0) {
        // Nothing was written: nothing to clear.
      }
      inotify_rm_watch(inotify_fd_, watch_);
      watch_ = -1;
    }
    observer_ = observer;
    if (!observer)
      return;
    if (inotify_fd_ < 0)
      inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (wake_fd_ < 0)
      wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_fd_ < 0 || wake_fd_ < 0)
      return;
    // Events of the former watch (its removal included) are dropped.
    alignas(inotify_event) char buffer[4096];
    // Ends when the queue is empty, because the descriptor is non-blocking and read then fails
    // instead of waiting.
    while (read(inotify_fd_, buffer, sizeof(buffer)) > 0) {
    }
    watch_ = inotify_add_watch(inotify_fd_, folder_.c_str(),
                               IN_CREATE | IN_DELETE);
    if (watch_ < 0)
      return;
    stop_ = false;
    watcher_ = std::thread([this, observer] {
      platform::prepareCrashStackForThisThread();
      Watch(observer);
    });
  }

 private:
  void Watch(CameraObserver* observer) {
    alignas(inotify_event) char buffer[4096];
    while (!stop_) {
      pollfd p[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      // Waits without a limit; SetObserver ends the wait through the eventfd.
      const int ready = poll(p, 2, -1);
      if (ready < 0 && errno != EINTR)
        return;
      // A wake-up goes before pending events and leads straight back to the check of the stop
      // flag.
      if (ready <= 0 || (p[1].revents & POLLIN) || !(p[0].revents & POLLIN))
        continue;
      const ssize_t n = read(inotify_fd_, buffer, sizeof(buffer));
      // However many events one read returns, the observer is told once.
      bool changed = false;
      for (ssize_t off = 0; n > 0 && off < n;) {
        const inotify_event* e =
            reinterpret_cast<const inotify_event*>(buffer + off);
        if (e->len > 0 && strncmp(e->name, "video", 5) == 0)
          changed = true;
        // Records vary in length: a 16-byte header with a 16-byte name field moves the offset by
        // 32.
        off += sizeof(inotify_event) + e->len;
      }
      if (changed)
        observer->OnCamerasChanged();
    }
  }

  const std::string folder_;
  std::mutex mutex_;
  CameraObserver* observer_ = nullptr;
  std::atomic<bool> stop_{false};
  int inotify_fd_ = -1;
  int wake_fd_ = -1;
  int watch_ = -1;
  std::thread watcher_;
};

}  // namespace

// The folder decides where nodes are listed and watched; the by-id links and USB ids are still
// looked up under their fixed system paths.
std::unique_ptr<CameraSystem> CreateV4l2CameraSystem(
    const std::string& device_folder) {
  return std::make_unique<V4l2CameraSystem>(device_folder);
}

}  // namespace nyx_os
