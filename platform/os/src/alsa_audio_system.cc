#include "alsa_audio_system.h"

#include <alsa/asoundlib.h>
#include <errno.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nyx_os/crash_guard.h"

namespace nyx_os {

namespace {

constexpr int kPeriodMs = 10;
constexpr int kDefaultBufferMs = 40;

snd_pcm_stream_t StreamOf(AudioDirection direction) {
  return direction == AudioDirection::kRender ? SND_PCM_STREAM_PLAYBACK
                                              : SND_PCM_STREAM_CAPTURE;
}

// A PCM opened for a stream: interleaved S16, the exact rate and channel
// count (no conversion in ALSA: the device layer does its own), 10 ms
// periods. A render stream starts when its first frames arrive.
class AlsaAudioStream : public AudioStream {
 public:
  static std::unique_ptr<AudioStream> Open(const std::string& name,
                                           AudioDirection direction,
                                           const AudioFormat& format,
                                           int buffer_ms) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), StreamOf(direction),
                     SND_PCM_NONBLOCK) < 0)
      return nullptr;
    std::unique_ptr<AlsaAudioStream> stream(
        new AlsaAudioStream(pcm, direction, format));
    if (!stream->Configure(buffer_ms > 0 ? buffer_ms : kDefaultBufferMs))
      return nullptr;
    return stream;
  }

  ~AlsaAudioStream() override {
    snd_pcm_close(pcm_);
    close(wake_fd_);
  }

  AudioFormat format() const override { return format_; }
  int BufferFrames() const override { return static_cast<int>(buffer_frames_); }
  int LatencyMs() const override { return 0; }
  int PeriodMs() const override { return kPeriodMs; }

  bool Start() override {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = 0;
    read_ = 0;
    if (snd_pcm_prepare(pcm_) < 0)
      return false;
    if (direction_ == AudioDirection::kCapture && snd_pcm_start(pcm_) < 0)
      return false;
    return true;
  }

  bool Stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return snd_pcm_drop(pcm_) >= 0;
  }

  AudioWait WaitReady(int timeout_ms) override {
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count <= 0)
      return AudioWait::kError;
    std::vector<pollfd> fds(count + 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (snd_pcm_poll_descriptors(pcm_, fds.data(), count) != count)
        return AudioWait::kError;
    }
    fds[count].fd = wake_fd_;
    fds[count].events = POLLIN;
    while (true) {
      if (Ready())
        return AudioWait::kReady;
      const int result = poll(fds.data(), fds.size(), timeout_ms);
      if (result < 0 && errno == EINTR)
        continue;
      if (result < 0)
        return AudioWait::kError;
      if (result == 0)
        return Ready() ? AudioWait::kReady : AudioWait::kTimeout;
      if (fds[count].revents & POLLIN) {
        uint64_t value = 0;
        if (read(wake_fd_, &value, sizeof(value)) < 0) {
          // Nothing to do: the descriptor is non-blocking and was readable.
        }
        return AudioWait::kInterrupted;
      }
      unsigned short revents = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        snd_pcm_poll_descriptors_revents(pcm_, fds.data(), count, &revents);
      }
      if (revents & POLLERR) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (snd_pcm_recover(pcm_, -EPIPE, 1) < 0)
          return AudioWait::kError;
        if (direction_ == AudioDirection::kCapture)
          snd_pcm_start(pcm_);
      }
    }
  }

  void Interrupt() override {
    const uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof(one)) < 0) {
      // The counter only saturates; a waiter wakes either way.
    }
  }

  int Padding() override {
    std::lock_guard<std::mutex> lock(mutex_);
    const snd_pcm_sframes_t avail = Avail();
    if (avail < 0)
      return -1;
    if (direction_ == AudioDirection::kRender)
      return static_cast<int>(
          std::max<snd_pcm_sframes_t>(0, buffer_frames_ - avail));
    return static_cast<int>(avail);
  }

  int Write(const int16_t* data, int frames) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (direction_ != AudioDirection::kRender)
      return -1;
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, frames);
    if (n == -EPIPE || n == -ESTRPIPE) {
      if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0)
        return -1;
      n = snd_pcm_writei(pcm_, data, frames);
    }
    if (n == -EAGAIN)
      return 0;
    if (n < 0)
      return -1;
    written_ += n;
    return static_cast<int>(n);
  }

  int Read(int16_t* data, int max_frames) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (direction_ != AudioDirection::kCapture)
      return -1;
    // Never more than the device holds: plugins that copy through the
    // ring (the file plugin's input file) cannot serve a longer read.
    if (max_frames > static_cast<int>(buffer_frames_))
      max_frames = static_cast<int>(buffer_frames_);
    snd_pcm_sframes_t n = snd_pcm_readi(pcm_, data, max_frames);
    if (n == -EPIPE || n == -ESTRPIPE) {
      if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0)
        return -1;
      snd_pcm_start(pcm_);
      n = snd_pcm_readi(pcm_, data, max_frames);
    }
    if (n == -EAGAIN)
      return 0;
    if (n < 0)
      return -1;
    read_ += n;
    return static_cast<int>(n);
  }

  int64_t Position() override {
    std::lock_guard<std::mutex> lock(mutex_);
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0)
      delay = 0;
    if (direction_ == AudioDirection::kRender)
      return std::max<int64_t>(0, written_ - delay);
    return read_ + std::max<snd_pcm_sframes_t>(0, delay);
  }

 private:
  AlsaAudioStream(snd_pcm_t* pcm,
                  AudioDirection direction,
                  const AudioFormat& format)
      : pcm_(pcm),
        direction_(direction),
        format_(format),
        wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

  bool Configure(int buffer_ms) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm_, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) <
            0 ||
        snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm_, hw, format_.channels) < 0 ||
        snd_pcm_hw_params_set_rate_resample(pcm_, hw, 0) < 0 ||
        snd_pcm_hw_params_set_rate(pcm_, hw, format_.sample_rate, 0) < 0) {
      return false;
    }
    snd_pcm_uframes_t period = format_.sample_rate * kPeriodMs / 1000;
    int dir = 0;
    snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, &dir);
    snd_pcm_uframes_t buffer = std::max<snd_pcm_uframes_t>(
        2 * period, format_.sample_rate * buffer_ms / 1000);
    snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
    if (snd_pcm_hw_params(pcm_, hw) < 0)
      return false;
    snd_pcm_hw_params_get_period_size(hw, &period_frames_, &dir);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer_frames_);

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm_, sw);
    snd_pcm_sw_params_set_avail_min(pcm_, sw, period_frames_);
    snd_pcm_sw_params_set_start_threshold(pcm_, sw, 1);
    return snd_pcm_sw_params(pcm_, sw) >= 0 && wake_fd_ >= 0;
  }

  // Room for a period (render) or a period of data (capture).
  bool Ready() {
    std::lock_guard<std::mutex> lock(mutex_);
    const snd_pcm_sframes_t avail = Avail();
    return avail >= static_cast<snd_pcm_sframes_t>(period_frames_);
  }

  snd_pcm_sframes_t Avail() {
    snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
    if (avail == -EPIPE || avail == -ESTRPIPE) {
      if (snd_pcm_recover(pcm_, static_cast<int>(avail), 1) < 0)
        return -1;
      if (direction_ == AudioDirection::kCapture)
        snd_pcm_start(pcm_);
      avail = snd_pcm_avail_update(pcm_);
    }
    return avail;
  }

  snd_pcm_t* const pcm_;
  const AudioDirection direction_;
  const AudioFormat format_;
  const int wake_fd_;
  std::mutex mutex_;
  snd_pcm_uframes_t period_frames_ = 0;
  snd_pcm_uframes_t buffer_frames_ = 0;
  int64_t written_ = 0;
  int64_t read_ = 0;
};

}  // namespace

std::string AlsaMixerDevice(const std::string& pcm_id) {
  // "CARD=<name or index>" names the card whatever the plugin.
  const size_t card = pcm_id.find("CARD=");
  if (card != std::string::npos) {
    const size_t from = card + 5;
    const std::string name = pcm_id.substr(from, pcm_id.find(',', from) - from);
    if (!name.empty())
      return "hw:" + name;
  }
  // "hw:<card>[,<device>]" and "plughw:<card>[,<device>]".
  for (const char* prefix : {"hw:", "plughw:"}) {
    const std::string head(prefix);
    if (pcm_id.compare(0, head.size(), head) != 0)
      continue;
    const std::string name =
        pcm_id.substr(head.size(), pcm_id.find(',') - head.size());
    if (!name.empty() && name.find_first_of(":=") == std::string::npos)
      return "hw:" + name;
  }
  return "default";
}

namespace {

// A simple mixer element of the card that plays or records an endpoint,
// for the endpoint's direction: the card's own volume and switch, which
// scale what the card plays or captures.
class AlsaMixer {
 public:
  AlsaMixer(const std::string& pcm_id, AudioDirection direction)
      : direction_(direction) {
    if (snd_mixer_open(&mixer_, 0) < 0) {
      mixer_ = nullptr;
      return;
    }
    if (snd_mixer_attach(mixer_, AlsaMixerDevice(pcm_id).c_str()) < 0 ||
        snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer_) < 0) {
      snd_mixer_close(mixer_);
      mixer_ = nullptr;
      return;
    }
    const char* names[] = {
        direction == AudioDirection::kRender ? "Master" : "Capture",
        direction == AudioDirection::kRender ? "PCM" : "Mic"};
    for (const char* name : names) {
      snd_mixer_selem_id_t* sid = nullptr;
      snd_mixer_selem_id_alloca(&sid);
      snd_mixer_selem_id_set_name(sid, name);
      element_ = snd_mixer_find_selem(mixer_, sid);
      if (element_)
        break;
    }
  }
  ~AlsaMixer() {
    if (mixer_)
      snd_mixer_close(mixer_);
  }

  bool GetVolume(float* scalar) {
    long min = 0, max = 0, value = 0;
    if (!element_ || !Range(&min, &max) || max <= min)
      return false;
    const int r = Render() ? snd_mixer_selem_get_playback_volume(
                                 element_, SND_MIXER_SCHN_FRONT_LEFT, &value)
                           : snd_mixer_selem_get_capture_volume(
                                 element_, SND_MIXER_SCHN_FRONT_LEFT, &value);
    if (r < 0)
      return false;
    *scalar = static_cast<float>(value - min) / (max - min);
    return true;
  }
  bool SetVolume(float scalar) {
    long min = 0, max = 0;
    if (!element_ || !Range(&min, &max) || max <= min)
      return false;
    const long value = min + static_cast<long>(scalar * (max - min) + 0.5f);
    return (Render()
                ? snd_mixer_selem_set_playback_volume_all(element_, value)
                : snd_mixer_selem_set_capture_volume_all(element_, value)) >= 0;
  }
  bool GetMute(bool* mute) {
    int on = 1;
    if (!element_)
      return false;
    const int r = Render() ? snd_mixer_selem_get_playback_switch(
                                 element_, SND_MIXER_SCHN_FRONT_LEFT, &on)
                           : snd_mixer_selem_get_capture_switch(
                                 element_, SND_MIXER_SCHN_FRONT_LEFT, &on);
    if (r < 0)
      return false;
    *mute = on == 0;
    return true;
  }
  bool SetMute(bool mute) {
    if (!element_)
      return false;
    return (Render() ? snd_mixer_selem_set_playback_switch_all(element_,
                                                               mute ? 0 : 1)
                     : snd_mixer_selem_set_capture_switch_all(
                           element_, mute ? 0 : 1)) >= 0;
  }

 private:
  bool Render() const { return direction_ == AudioDirection::kRender; }
  bool Range(long* min, long* max) {
    return (Render()
                ? snd_mixer_selem_get_playback_volume_range(element_, min, max)
                : snd_mixer_selem_get_capture_volume_range(element_, min,
                                                           max)) >= 0;
  }

  const AudioDirection direction_;
  snd_mixer_t* mixer_ = nullptr;
  snd_mixer_elem_t* element_ = nullptr;
};

// What a listing of the PCMs depends on: the device nodes and the
// configuration files ALSA reads, each by inode, size and times. Listing
// is costly (ALSA expands every PCM definition, loading and unloading the
// plugins they name) and the device layer asks for the list dozens of
// times while it starts: one listing serves until one of these changes.
std::string ListingStamp(const std::string& device_directory) {
  std::string stamp;
  auto add = [&stamp](const std::string& path) {
    struct stat st;
    stamp += path;
    if (!path.empty() && stat(path.c_str(), &st) == 0) {
      stamp += ' ' + std::to_string(st.st_ino) + ' ' +
               std::to_string(st.st_size) + ' ' +
               std::to_string(st.st_mtim.tv_sec) + '.' +
               std::to_string(st.st_mtim.tv_nsec) + ' ' +
               std::to_string(st.st_ctim.tv_sec) + '.' +
               std::to_string(st.st_ctim.tv_nsec);
    }
    stamp += '\n';
  };
  // ALSA_CONFIG_PATH replaces the top file; it may list several.
  const char* top = getenv("ALSA_CONFIG_PATH");
  std::string files = top && *top ? top : "/usr/share/alsa/alsa.conf";
  for (size_t start = 0; start <= files.size();) {
    const size_t colon = std::min(files.find(':', start), files.size());
    add(files.substr(start, colon - start));
    start = colon + 1;
  }
  add("/usr/share/alsa/alsa.conf.d");
  add("/etc/alsa/conf.d");
  add("/etc/asound.conf");
  const char* home_env = getenv("HOME");
  const std::string home = home_env ? home_env : "";
  if (!home.empty())
    add(home + "/.asoundrc");
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg)
    add(std::string(xdg) + "/alsa/asoundrc");
  else if (!home.empty())
    add(home + "/.config/alsa/asoundrc");
  add(device_directory);
  return stamp;
}

// Watches the sound device nodes with inotify and, whenever nodes come or
// go, lists the endpoints again and tells |listener| what changed.
class AlsaEndpointWatcher {
 public:
  typedef std::function<std::vector<AudioEndpointInfo>(AudioDirection)> Lister;

  // |inotify_fd| is the audio system's, kept open from one watcher to the
  // next: closing an instance that held watches waits for the kernel's
  // grace period. Each watcher adds its watch and removes it again.
  AlsaEndpointWatcher(int inotify_fd,
                      const std::string& directory,
                      Lister lister,
                      AudioSystem::EndpointListener listener)
      : lister_(std::move(lister)),
        listener_(std::move(listener)),
        inotify_fd_(inotify_fd),
        wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (inotify_fd_ < 0 || wake_fd_ < 0)
      return;
    // Events of the former watcher's watch (its removal included) are
    // dropped.
    alignas(inotify_event) char buffer[4096];
    while (read(inotify_fd_, buffer, sizeof(buffer)) > 0) {
    }
    // Without the directory (no sound card was ever there) nothing is
    // reported; queries still list afresh.
    watch_ = inotify_add_watch(
        inotify_fd_, directory.c_str(),
        IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM);
    if (watch_ < 0)
      return;
    for (int d = 0; d < 2; ++d)
      known_[d] = Ids(static_cast<AudioDirection>(d));
    thread_ = std::thread(&AlsaEndpointWatcher::Run, this);
  }

  ~AlsaEndpointWatcher() {
    if (thread_.joinable()) {
      const uint64_t one = 1;
      if (write(wake_fd_, &one, sizeof(one)) < 0) {
        // A saturated counter still wakes the thread.
      }
      thread_.join();
    }
    if (watch_ >= 0)
      inotify_rm_watch(inotify_fd_, watch_);
    if (wake_fd_ >= 0)
      close(wake_fd_);
  }

  bool watching() const { return thread_.joinable(); }

 private:
  std::set<std::string> Ids(AudioDirection direction) {
    std::set<std::string> ids;
    for (const AudioEndpointInfo& e : lister_(direction))
      ids.insert(e.id);
    return ids;
  }

  void Run() {
    platform::prepareCrashStackForThisThread();
    while (true) {
      pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR)
          continue;
        return;
      }
      if (fds[1].revents)
        return;
      if (!(fds[0].revents & POLLIN))
        continue;
      // The events themselves only say "something changed": drain them.
      alignas(inotify_event) char buffer[4096];
      while (read(inotify_fd_, buffer, sizeof(buffer)) > 0) {
      }
      for (int d = 0; d < 2; ++d) {
        const AudioDirection direction = static_cast<AudioDirection>(d);
        std::set<std::string> now = Ids(direction);
        for (const std::string& id : now) {
          if (!known_[d].count(id))
            listener_(AudioEndpointEvent{AudioEndpointEvent::kAdded,
                                         direction, id});
        }
        for (const std::string& id : known_[d]) {
          if (!now.count(id))
            listener_(AudioEndpointEvent{AudioEndpointEvent::kRemoved,
                                         direction, id});
        }
        known_[d].swap(now);
      }
    }
  }

  const Lister lister_;
  const AudioSystem::EndpointListener listener_;
  const int inotify_fd_;
  const int wake_fd_;
  int watch_ = -1;
  std::set<std::string> known_[2];
  std::thread thread_;
};

class AlsaAudioSystem : public AudioSystem {
 public:
  explicit AlsaAudioSystem(const std::string& device_directory)
      : device_directory_(device_directory) {}
  ~AlsaAudioSystem() override {
    SetEndpointListener(nullptr);
    if (inotify_fd_ >= 0)
      close(inotify_fd_);
  }

  std::vector<AudioEndpointInfo> Endpoints(AudioDirection direction) override {
    std::lock_guard<std::mutex> lock(listing_mutex_);
    const std::string stamp = ListingStamp(device_directory_);
    if (!listed_ || stamp != listing_stamp_)
      ListAll(stamp);
    return Of(direction);
  }

  bool DefaultEndpoint(AudioDirection direction,
                       AudioRole /*role*/,
                       AudioEndpointInfo* info) override {
    const auto list = Endpoints(direction);
    for (const AudioEndpointInfo& e : list) {
      if (e.id == "default") {
        *info = e;
        return true;
      }
    }
    if (list.empty())
      return false;
    *info = list.front();
    return true;
  }

  bool IsFormatSupported(const std::string& id,
                         AudioDirection direction,
                         const AudioFormat& format) override {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, id.c_str(), StreamOf(direction), SND_PCM_NONBLOCK) <
        0)
      return false;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    const bool ok =
        snd_pcm_hw_params_any(pcm, hw) >= 0 &&
        snd_pcm_hw_params_test_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) ==
            0 &&
        snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S16_LE) == 0 &&
        snd_pcm_hw_params_test_channels(pcm, hw, format.channels) == 0 &&
        snd_pcm_hw_params_set_rate_resample(pcm, hw, 0) >= 0 &&
        snd_pcm_hw_params_test_rate(pcm, hw, format.sample_rate, 0) == 0;
    snd_pcm_close(pcm);
    return ok;
  }

  std::unique_ptr<AudioStream> OpenStream(const std::string& id,
                                          AudioDirection direction,
                                          const AudioFormat& format,
                                          int buffer_ms) override {
    return AlsaAudioStream::Open(id, direction, format, buffer_ms);
  }

  // ALSA has no monitor of what a card plays.
  bool LoopbackFormat(const std::string&, AudioFormat*) override {
    return false;
  }
  std::unique_ptr<AudioStream> OpenLoopback(const std::string&) override {
    return nullptr;
  }

  bool GetVolume(const std::string& id,
                 AudioDirection direction,
                 float* scalar) override {
    std::lock_guard<std::mutex> lock(mixer_mutex_);
    return AlsaMixer(id, direction).GetVolume(scalar);
  }
  bool SetVolume(const std::string& id,
                 AudioDirection direction,
                 float scalar) override {
    std::lock_guard<std::mutex> lock(mixer_mutex_);
    return AlsaMixer(id, direction).SetVolume(scalar);
  }
  bool GetMute(const std::string& id,
               AudioDirection direction,
               bool* mute) override {
    std::lock_guard<std::mutex> lock(mixer_mutex_);
    return AlsaMixer(id, direction).GetMute(mute);
  }
  bool SetMute(const std::string& id,
               AudioDirection direction,
               bool mute) override {
    std::lock_guard<std::mutex> lock(mixer_mutex_);
    return AlsaMixer(id, direction).SetMute(mute);
  }

  // Endpoints are listed again when the device nodes or ALSA's
  // configuration changed since the last listing; the listener also hears
  // of them as the sound device nodes come and go.
  void SetEndpointListener(EndpointListener listener) override {
    std::lock_guard<std::mutex> lock(watcher_mutex_);
    watcher_.reset();  // joins the previous watcher's thread first
    if (listener) {
      if (inotify_fd_ < 0)
        inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      watcher_.reset(new AlsaEndpointWatcher(
          inotify_fd_, device_directory_,
          [this](AudioDirection direction) {
            // Nodes came or went: list again whatever the stamp says (the
            // directory's time may not have moved within the clock's tick).
            std::lock_guard<std::mutex> lock(listing_mutex_);
            ListAll(ListingStamp(device_directory_));
            return Of(direction);
          },
          std::move(listener)));
    }
  }

 private:
  // One PCM of ALSA's hints; |io| is "Output", "Input" or empty (both).
  struct Listed {
    AudioEndpointInfo info;
    std::string io;
  };

  // Lists every PCM ALSA hints at, for both directions at once.
  void ListAll(const std::string& stamp) {
    listing_.clear();
    listed_ = false;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
      return;  // not kept: the next query tries again
    for (void** hint = hints; *hint; ++hint) {
      char* name = snd_device_name_get_hint(*hint, "NAME");
      char* desc = snd_device_name_get_hint(*hint, "DESC");
      char* io = snd_device_name_get_hint(*hint, "IOID");
      if (name) {
        std::string text = desc ? desc : name;
        // Descriptions come as two lines; the first names the device.
        const size_t newline = text.find('\n');
        if (newline != std::string::npos)
          text = text.substr(0, newline);
        listing_.push_back(Listed{AudioEndpointInfo{name, text}, io ? io : ""});
      }
      free(name);
      free(desc);
      free(io);
    }
    snd_device_name_free_hint(hints);
    listing_stamp_ = stamp;
    listed_ = true;
  }

  std::vector<AudioEndpointInfo> Of(AudioDirection direction) const {
    const char* wanted =
        direction == AudioDirection::kRender ? "Output" : "Input";
    std::vector<AudioEndpointInfo> list;
    // No IOID means both directions.
    for (const Listed& e : listing_) {
      if (e.io.empty() || e.io == wanted)
        list.push_back(e.info);
    }
    return list;
  }

  const std::string device_directory_;
  // The last listing and what it was made from; under |listing_mutex_|.
  std::mutex listing_mutex_;
  std::string listing_stamp_;
  bool listed_ = false;
  std::vector<Listed> listing_;
  std::mutex mixer_mutex_;
  std::mutex watcher_mutex_;
  std::unique_ptr<AlsaEndpointWatcher> watcher_;
  int inotify_fd_ = -1;  // Under |watcher_mutex_|.
};

}  // namespace

AudioSystem* CreateAlsaAudioSystem() {
  return new AlsaAudioSystem("/dev/snd");
}

std::unique_ptr<AudioSystem> CreateAlsaAudioSystemWatching(
    const std::string& device_directory) {
  return std::unique_ptr<AudioSystem>(new AlsaAudioSystem(device_directory));
}

}  // namespace nyx_os
