/*
 * Simulates audio endpoints and their streams in memory, on a clock that moves only through
 * Advance. Each simulated millisecond, a started render stream drains its queue into the
 * endpoint's rendered samples, while a capture or loopback stream fills its queue from a source
 * function. Blocked calls wait on one condition variable and look again after each change. One
 * mutex guards endpoints, clock and queues. Streams look their endpoint up by id at each use, so a
 * removed endpoint shows as an error, not a dangling pointer. The system must outlive its streams,
 * whose destructors call back into it.
 */
#include "nyx_os/virtual_audio_system.h"

#include <math.h>

#include <algorithm>
#include <deque>

namespace nyx_os {

namespace {

// A sample as the endpoint's mixer passes it: silent while muted, else
// scaled by the endpoint's volume (a linear amplitude factor, 0 to 1).
int16_t Mixed(const VirtualAudioSystem::Endpoint& e, int16_t sample) {
  // Without a volume control, the mute and volume fields have no effect.
  if (!e.has_volume)
    return sample;
  if (e.mute)
    return 0;
  // A volume within 0 to 1 keeps the product in the range of int16_t, so there is no clamp. It
  // rounds to the nearest value: 1001 at 0.25 gives 250.
  return static_cast<int16_t>(lrintf(sample * e.volume));
}

}  // namespace

// A stream of the virtual system. Its queue holds frames to play (render)
// or frames captured and not yet read (capture); the system's lock guards
// it.
class VirtualAudioStream : public AudioStream {
 public:
  // Runs while the system's lock is held by the opening call, so it must not take the lock itself.
  VirtualAudioStream(VirtualAudioSystem* system,
                     const std::string& id,
                     AudioDirection direction,
                     const AudioFormat& format,
                     int buffer_frames,
                     bool loopback)
      : system_(system),
        id_(id),
        direction_(direction),
        format_(format),
        buffer_frames_(buffer_frames),
        loopback_(loopback) {}

  // Unregisters before the members go, so that Advance cannot step a stream whose queue is already
  // destroyed. Forget takes the lock, so never destroy a stream while holding it.
  ~VirtualAudioStream() override { system_->Forget(this); }

  AudioFormat format() const override { return format_; }
  int BufferFrames() const override { return buffer_frames_; }
  int LatencyMs() const override {
    std::lock_guard<std::mutex> lock(system_->mutex_);
    const VirtualAudioSystem::Endpoint* e =
        system_->Find(id_, EndpointDirection());
    return e ? e->latency_ms : 0;
  }
  // Unlike the latency, the period of a removed endpoint is not 0 but 10.
  int PeriodMs() const override {
    std::lock_guard<std::mutex> lock(system_->mutex_);
    const VirtualAudioSystem::Endpoint* e =
        system_->Find(id_, EndpointDirection());
    return e ? e->period_ms : 10;
  }

  // Blocks while the endpoint's |start_held| is set. Clearing it through Modify or removing the
  // endpoint ends the wait, and the removal then makes Start return false. Interrupt does not end
  // it.
  bool Start() override {
    std::unique_lock<std::mutex> lock(system_->mutex_);
    system_->changed_.wait(lock, [this] {
      const VirtualAudioSystem::Endpoint* e =
          system_->Find(id_, EndpointDirection());
      return !e || !e->start_held;
    });
    if (!Alive())
      return false;
    started_ = true;
    return true;
  }
  // Keeps the queue and the position, so a later Start carries on from there. Only Step looks at
  // |started_|; Write and Read work on a stopped stream too.
  bool Stop() override {
    std::lock_guard<std::mutex> lock(system_->mutex_);
    started_ = false;
    return true;
  }

  // The order of the checks decides what wins: an interrupt, then an error, then readiness, then
  // the timeout. The timeout counts simulated milliseconds, so with nobody calling Advance it does
  // not run out. A timeout of 0 or less makes this a poll.
  AudioWait WaitReady(int timeout_ms) override {
    std::unique_lock<std::mutex> lock(system_->mutex_);
    const int64_t start = system_->now_ms_;
    while (true) {
      if (interrupted_) {
        // Consumed here, so one interrupt ends one wait.
        interrupted_ = false;
        return AudioWait::kInterrupted;
      }
      VirtualAudioSystem::Endpoint* e = system_->Find(id_, EndpointDirection());
      if (!e || e->failing)
        return AudioWait::kError;
      // A stalled endpoint is never ready, but its waiter can still time out.
      if (!e->stalled && Ready(*e))
        return AudioWait::kReady;
      if (system_->now_ms_ - start >= timeout_ms)
        return AudioWait::kTimeout;
      system_->changed_.wait(lock);
    }
  }

  // The flag stays set until a wait takes it, so an interrupt sent before WaitReady is not lost.
  void Interrupt() override {
    std::lock_guard<std::mutex> lock(system_->mutex_);
    interrupted_ = true;
    system_->changed_.notify_all();
  }

  int Padding() override {
    std::lock_guard<std::mutex> lock(system_->mutex_);
    if (!Alive())
      return -1;
    // Find cannot return null here, as Alive has just found the endpoint under the same lock. An
    // unpaced render stream always looks empty and an unpaced capture stream always full, so the
    // caller can transfer a whole buffer at any time.
    if (system_->Find(id_, EndpointDirection())->unpaced && !loopback_)
      return direction_ == AudioDirection::kRender ? 0 : buffer_frames_;
    return static_cast<int>(queue_.size() / format_.channels);
  }

  int Write(const int16_t* data, int frames) override {
    std::lock_guard<std::mutex> lock(system_->mutex_);
    if (!Alive() || direction_ != AudioDirection::kRender)
      return -1;
    VirtualAudioSystem::Endpoint* e = system_->Find(id_, EndpointDirection());
    // Unpaced frames skip the queue: they are rendered and counted in the position at once, and
    // all of them are accepted.
    if (e->unpaced) {
      const size_t values = static_cast<size_t>(frames) * format_.channels;
      for (size_t i = 0; i < values; ++i)
        e->rendered.push_back(Mixed(*e, data[i]));
      position_ += frames;
      return frames;
    }
    const int queued = static_cast<int>(queue_.size() / format_.channels);
    // Takes only what fits: with a buffer of 480 frames and 400 queued, a write of 200 takes 80.
    // The caller has to offer the rest again. The position moves later, when Step plays the
    // frames.
    const int taken = std::max(0, std::min(frames, buffer_frames_ - queued));
    queue_.insert(queue_.end(), data, data + taken * format_.channels);
    return taken;
  }

  int Read(int16_t* data, int max_frames) override {
    std::lock_guard<std::mutex> lock(system_->mutex_);
    if (!Alive() || direction_ != AudioDirection::kCapture)
      return -1;
    VirtualAudioSystem::Endpoint* e = system_->Find(id_, EndpointDirection());
    // Unpaced capture makes its frames during the read, at most one buffer of them. The position
    // serves as the source's frame index, so successive reads continue the same signal.
    if (e->unpaced && !loopback_) {
      const int frames = std::max(0, std::min(max_frames, buffer_frames_));
      for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < format_.channels; ++c) {
          data[f * format_.channels + c] =
              e->source ? Mixed(*e, e->source(position_ + f, c)) : 0;
        }
      }
      position_ += frames;
      return frames;
    }
    const int available = static_cast<int>(queue_.size() / format_.channels);
    const int frames = std::min(max_frames, available);
    const size_t values = static_cast<size_t>(frames) * format_.channels;
    // Volume and mute were already applied when Step queued these values, and the position was
    // moved then too.
    std::copy(queue_.begin(), queue_.begin() + values, data);
    queue_.erase(queue_.begin(), queue_.begin() + values);
    return frames;
  }

  // Needs no endpoint, so it still answers after a removal or failure.
  int64_t Position() override {
    std::lock_guard<std::mutex> lock(system_->mutex_);
    return position_;
  }

  // Lock held. Moves the stream by |ms| of device time.
  void Step(int ms) {
    // Returning before the elapsed time is counted means that a stopped or stalled stream does not
    // catch up with a burst of frames when it resumes.
    VirtualAudioSystem::Endpoint* e = system_->Find(id_, EndpointDirection());
    if (!e || !started_ || e->stalled || e->failing)
      return;
    // Without a clock of its own it is ready at every read.
    if (e->unpaced && !loopback_)
      return;
    // Whole frames since the start, so that drift never loses a fraction.
    elapsed_ms_ += ms;
    // At 44100 Hz without drift, the total is 44 frames after 1 ms and 441 after 10 ms, so the
    // steps give 44 frames nine times and then 45. At 48000 Hz with a drift of 100 ppm, 1000 ms
    // give 48004 frames.
    const int64_t due = static_cast<int64_t>(format_.sample_rate) *
                        elapsed_ms_ * (1000000 + e->drift_ppm) / 1000000000;
    const int64_t frames = due - stepped_frames_;
    stepped_frames_ = due;
    const int channels = format_.channels;
    if (direction_ == AudioDirection::kRender) {
      const int64_t queued = static_cast<int64_t>(queue_.size() / channels);
      // On an underrun only the queued frames are played. The missing ones add no silence to
      // |rendered|, do not move the position and are not made up later.
      const int64_t played = std::min(frames, queued);
      // Volume and mute apply as a frame is played, so a change also affects frames queued before
      // it.
      for (int64_t i = 0; i < played * channels; ++i)
        e->rendered.push_back(Mixed(*e, queue_[i]));
      queue_.erase(queue_.begin(), queue_.begin() + played * channels);
      position_ += played;
      return;
    }
    // A loopback hears the render endpoint's mix before its volume, as
    // a monitor of the mix does; a capture endpoint's frames pass its own
    // volume and mute.
    const VirtualAudioSystem::Source& source =
        loopback_ ? e->loopback_source : e->source;
    for (int64_t f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) {
        const int16_t sample = source ? source(position_ + f, c) : 0;
        queue_.push_back(loopback_ ? sample : Mixed(*e, sample));
      }
    }
    position_ += frames;
    // A full device buffer loses its oldest frames.
    const size_t limit = static_cast<size_t>(buffer_frames_) * channels;
    // Both sizes are multiples of the channel count, so whole frames are dropped and the channels
    // stay aligned. The position still counts the dropped frames.
    if (queue_.size() > limit)
      queue_.erase(queue_.begin(), queue_.begin() + (queue_.size() - limit));
  }

  const std::string& id() const { return id_; }
  bool loopback() const { return loopback_; }
  int queued_frames() const {
    return static_cast<int>(queue_.size() / format_.channels);
  }

 private:
  // A loopback stream is opened as a capture stream but belongs to a render endpoint, and Find
  // matches on both id and direction.
  AudioDirection EndpointDirection() const {
    return loopback_ ? AudioDirection::kRender : direction_;
  }
  // Lock held. False for a removed endpoint as well as a failing one.
  bool Alive() const {
    const VirtualAudioSystem::Endpoint* e =
        system_->Find(id_, EndpointDirection());
    return e && !e->failing;
  }
  // Render is ready with a period of free space, capture with a period of queued frames; 10 ms at
  // 48000 Hz is 480 frames. A paced stream whose buffer is shorter than a period never becomes
  // ready.
  bool Ready(const VirtualAudioSystem::Endpoint& e) const {
    if (e.unpaced && !loopback_)
      return true;
    const int period = format_.sample_rate * e.period_ms / 1000;
    const int queued = static_cast<int>(queue_.size() / format_.channels);
    if (direction_ == AudioDirection::kRender)
      return buffer_frames_ - queued >= period;
    return queued >= period;
  }

  VirtualAudioSystem* const system_;
  const std::string id_;
  const AudioDirection direction_;
  const AudioFormat format_;
  const int buffer_frames_;
  const bool loopback_;
  bool started_ = false;
  bool interrupted_ = false;
  // Interleaved samples, not frames: divide its size by the channel count to get frames.
  std::deque<int16_t> queue_;
  // Frames played or captured so far, including captured ones not yet read.
  int64_t position_ = 0;
  int64_t elapsed_ms_ = 0;
  // The part of the total due that Step has already handled; the next step moves only the
  // difference.
  int64_t stepped_frames_ = 0;
};

VirtualAudioSystem::VirtualAudioSystem() {}

VirtualAudioSystem::~VirtualAudioSystem() {}

// The listener is copied under the lock and called after its release, so it may call back into the
// system without a deadlock.
void VirtualAudioSystem::AddEndpoint(const Endpoint& endpoint) {
  EndpointListener listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    endpoints_.push_back(endpoint);
    listener = listener_;
  }
  if (listener)
    listener(AudioEndpointEvent{AudioEndpointEvent::kAdded, endpoint.direction,
                                endpoint.id});
}

// Removes the first endpoint with this id, in either direction; an unknown id does nothing and
// sends no event. Open streams stay registered, and their waiters wake to find the endpoint gone.
void VirtualAudioSystem::RemoveEndpoint(const std::string& id) {
  EndpointListener listener;
  AudioDirection direction = AudioDirection::kRender;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(endpoints_.begin(), endpoints_.end(),
                           [&](const Endpoint& e) { return e.id == id; });
    if (it == endpoints_.end())
      return;
    direction = it->direction;
    endpoints_.erase(it);
    listener = listener_;
    changed_.notify_all();
  }
  if (listener)
    listener(AudioEndpointEvent{AudioEndpointEvent::kRemoved, direction, id});
}

// The id is not checked against the endpoints, and the listener is not told.
void VirtualAudioSystem::SetDefault(AudioDirection direction,
                                    AudioRole role,
                                    const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaults_[{static_cast<int>(direction), static_cast<int>(role)}] = id;
}

// |change| runs with the lock held, so it must not call the system or its streams. Waiters are
// woken afterwards because the change may end a stall, release a held start or make the endpoint
// fail.
void VirtualAudioSystem::Modify(const std::string& id,
                                const std::function<void(Endpoint*)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Endpoint& e : endpoints_) {
    if (e.id == id)
      change(&e);
  }
  changed_.notify_all();
}

// Returns a copy of everything rendered so far, without clearing it; empty for an unknown id.
std::vector<int16_t> VirtualAudioSystem::Rendered(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, AudioDirection::kRender);
  return e ? e->rendered : std::vector<int16_t>();
}

void VirtualAudioSystem::Advance(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // One millisecond at a time, so that a stream's period boundaries are
  // seen by its waiter in order.
  for (int i = 0; i < ms; ++i) {
    ++now_ms_;
    for (VirtualAudioStream* stream : streams_)
      stream->Step(1);
  }
  changed_.notify_all();
}

int64_t VirtualAudioSystem::NowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_ms_;
}

int VirtualAudioSystem::OpenStreams() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(streams_.size());
}

// Sums over all open streams with this id except loopbacks, which have a count of their own.
int VirtualAudioSystem::QueuedFrames(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  int frames = 0;
  for (VirtualAudioStream* stream : streams_) {
    if (stream->id() == id && !stream->loopback())
      frames += stream->queued_frames();
  }
  return frames;
}

int VirtualAudioSystem::QueuedLoopbackFrames(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  int frames = 0;
  for (VirtualAudioStream* stream : streams_) {
    if (stream->id() == id && stream->loopback())
      frames += stream->queued_frames();
  }
  return frames;
}

// The phase comes from the absolute frame index, so the wave has no seams between reads. Every
// channel gets the same value. At 1000 Hz and 48000 frames a second, frame 12 is a quarter period
// and gives the full amplitude.
VirtualAudioSystem::Source VirtualAudioSystem::Sine(double frequency_hz,
                                                    int16_t amplitude,
                                                    int sample_rate) {
  return [=](int64_t frame, int) {
    return static_cast<int16_t>(
        lround(amplitude * sin(2 * M_PI * frequency_hz * frame / sample_rate)));
  };
}

VirtualAudioSystem::Source VirtualAudioSystem::Constant(int16_t value) {
  return [value](int64_t, int) { return value; };
}

// Lock held by the caller. The pointer may be used only until the lock is released, since a
// removal can then destroy the endpoint.
VirtualAudioSystem::Endpoint* VirtualAudioSystem::Find(
    const std::string& id,
    AudioDirection direction) {
  for (Endpoint& e : endpoints_) {
    if (e.id == id && e.direction == direction)
      return &e;
  }
  return nullptr;
}

void VirtualAudioSystem::Forget(VirtualAudioStream* stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.erase(stream);
}

std::vector<AudioEndpointInfo> VirtualAudioSystem::Endpoints(
    AudioDirection direction) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<AudioEndpointInfo> list;
  for (const Endpoint& e : endpoints_) {
    if (e.direction == direction)
      list.push_back(AudioEndpointInfo{e.id, e.name});
  }
  return list;
}

// With no default set for the pair, the first endpoint of the direction is taken. A default that
// was set but is not among the endpoints gives false rather than falling back to another.
bool VirtualAudioSystem::DefaultEndpoint(AudioDirection direction,
                                         AudioRole role,
                                         AudioEndpointInfo* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it =
      defaults_.find({static_cast<int>(direction), static_cast<int>(role)});
  for (const Endpoint& e : endpoints_) {
    if (e.direction != direction)
      continue;
    if (it == defaults_.end() || it->second == e.id) {
      *info = AudioEndpointInfo{e.id, e.name};
      return true;
    }
  }
  return false;
}

bool VirtualAudioSystem::IsFormatSupported(const std::string& id,
                                           AudioDirection direction,
                                           const AudioFormat& format) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, direction);
  return e && std::find(e->formats.begin(), e->formats.end(), format) !=
                  e->formats.end();
}

std::unique_ptr<AudioStream> VirtualAudioSystem::OpenStream(
    const std::string& id,
    AudioDirection direction,
    const AudioFormat& format,
    int buffer_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, direction);
  if (!e || e->failing ||
      std::find(e->formats.begin(), e->formats.end(), format) ==
          e->formats.end()) {
    return nullptr;
  }
  // A length of 0 or less asks for the endpoint's default. The stream gets it in frames: 20 ms at
  // 48000 Hz is 960.
  const int ms = buffer_ms > 0 ? buffer_ms : e->default_buffer_ms;
  auto stream = std::make_unique<VirtualAudioStream>(
      this, id, direction, format, format.sample_rate * ms / 1000, false);
  // The caller owns the stream; the system keeps a plain pointer for Advance until the destructor
  // calls Forget.
  streams_.insert(stream.get());
  return stream;
}

bool VirtualAudioSystem::LoopbackFormat(const std::string& id,
                                        AudioFormat* format) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, AudioDirection::kRender);
  // A sample rate of 0 marks an endpoint that offers no loopback.
  if (!e || e->loopback_format.sample_rate == 0)
    return false;
  *format = e->loopback_format;
  return true;
}

std::unique_ptr<AudioStream> VirtualAudioSystem::OpenLoopback(
    const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, AudioDirection::kRender);
  if (!e || e->loopback_format.sample_rate == 0)
    return nullptr;
  const AudioFormat format = e->loopback_format;
  // A capture stream under the render endpoint's id; the final true makes its lookups use the
  // render direction.
  auto stream = std::make_unique<VirtualAudioStream>(
      this, id, AudioDirection::kCapture, format,
      format.sample_rate * e->default_buffer_ms / 1000, true);
  streams_.insert(stream.get());
  return stream;
}

bool VirtualAudioSystem::GetVolume(const std::string& id,
                                   AudioDirection direction,
                                   float* scalar) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, direction);
  if (!e || !e->has_volume)
    return false;
  *scalar = e->volume;
  return true;
}

bool VirtualAudioSystem::SetVolume(const std::string& id,
                                   AudioDirection direction,
                                   float scalar) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, direction);
  // A value out of range is refused, not clamped, and the old volume stays.
  if (!e || !e->has_volume || scalar < 0.0f || scalar > 1.0f)
    return false;
  e->volume = scalar;
  return true;
}

bool VirtualAudioSystem::GetMute(const std::string& id,
                                 AudioDirection direction,
                                 bool* mute) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, direction);
  if (!e || !e->has_volume)
    return false;
  *mute = e->mute;
  return true;
}

bool VirtualAudioSystem::SetMute(const std::string& id,
                                 AudioDirection direction,
                                 bool mute) {
  std::lock_guard<std::mutex> lock(mutex_);
  Endpoint* e = Find(id, direction);
  if (!e || !e->has_volume)
    return false;
  // Kept apart from the volume, so unmuting brings back the earlier level.
  e->mute = mute;
  return true;
}

// Replaces the earlier listener. An event that had already copied the old one may still call it
// after this returns.
void VirtualAudioSystem::SetEndpointListener(EndpointListener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

// Only sets what IsUsable reports; opening and running streams do not consult it.
void VirtualAudioSystem::SetUsable(bool usable) {
  std::lock_guard<std::mutex> lock(mutex_);
  usable_ = usable;
}

bool VirtualAudioSystem::IsUsable() {
  std::lock_guard<std::mutex> lock(mutex_);
  return usable_;
}

}  // namespace nyx_os
