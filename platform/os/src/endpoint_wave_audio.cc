/*
 * Offers wave input and output by handle on top of an AudioSystem's endpoint streams. Open
 * resolves a device index or mapper constant to an endpoint and gives the handle a pump, which
 * joins a stream, a queue of headers and a thread. For output, Write queues samples that the
 * thread feeds to the endpoint; for input, AddInputHeader queues empty buffers that the thread
 * fills once StartInput has run, and the caller peeks, reads and requeues them. Calls find the
 * pump under the system's mutex, then work under the pump's own.
 */
#include "nyx_os/endpoint_wave_audio.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "nyx_os/crash_guard.h"

namespace nyx_os {

namespace {

// How long the pump waits for the endpoint before it looks at its own
// state again (a stop, new headers).
constexpr int kPumpWaitMs = 100;

AudioDirection DirectionOf(bool output) {
  return output ? AudioDirection::kRender : AudioDirection::kCapture;
}

}  // namespace

// One open wave stream: its endpoint stream, its headers and the thread
// between them.
class EndpointWaveAudioSystem::Pump {
 public:
  Pump(AudioSystem* system,
       bool output,
       const AudioEndpointInfo& endpoint,
       int channels)
      : system_(system),
        output_(output),
        endpoint_(endpoint),
        channels_(channels) {}

  // The join is required: destroying a joinable std::thread terminates the process, and Run uses
  // this object's members.
  ~Pump() { StopThread(); }

  // Opens the endpoint's stream and starts the thread; false when the
  // endpoint refuses the format.
  bool Open() {
    std::unique_ptr<AudioStream> stream = system_->OpenStream(
        endpoint_.id, DirectionOf(output_),
        AudioFormat{kWaveSampleRate, channels_}, 0);
    if (!stream)
      return false;
    // Output plays as soon as headers arrive; input waits for StartInput.
    if (output_ && !stream->Start())
      return false;
    std::lock_guard<std::mutex> lock(mutex_);
    stream_ = std::move(stream);
    stop_ = false;
    // Run begins by taking mutex_, so it cannot touch the members until this function has
    // returned.
    thread_ = std::thread(&Pump::Run, this);
    return true;
  }

  // The thread can block in two places, so it is woken in both: wake_ ends a condition wait and
  // Interrupt is meant for WaitReady. The join comes after mutex_ is released, because Run must
  // take it again before it can see stop_. A repeated call finds no joinable thread and skips the
  // join.
  void StopThread() {
    AudioStream* stream = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      stream = stream_.get();
      wake_.notify_all();
    }
    if (stream)
      stream->Interrupt();
    if (thread_.joinable())
      thread_.join();
  }

  // Drops every header and starts the stream again, without reopening it
  // (a file endpoint would start its file anew); positions restart at 0.
  bool Reset() {
    // Run has to be finished before thread_ is assigned below, since assigning to a joinable
    // std::thread terminates the process.
    StopThread();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stream_)
      return false;
    stream_->Stop();
    headers_.clear();
    fed_header_ = 0;
    fed_offset_ = 0;
    written_ = 0;
    recorded_ = 0;
    // Input stays idle after a reset until StartInput is called again, while output restarts at
    // once.
    input_started_ = false;
    if (output_ && !stream_->Start())
      return false;
    // Taken after the restart, so that Played() subtracts whatever the stream still counts: if it
    // stands at 4800 here, the position reads 0.
    position_base_ = stream_->Position();
    stop_ = false;
    thread_ = std::thread(&Pump::Run, this);
    return true;
  }

  const AudioEndpointInfo& endpoint() const { return endpoint_; }
  bool output() const { return output_; }
  AudioSystem* system() const { return system_; }

  // Copies the samples, so the caller may reuse its buffer on return. The end mark is cumulative:
  // two writes of 480 frames get the marks 480 and 960, and DropPlayed compares them with the
  // played count.
  bool Write(const int16_t* samples, size_t frames) {
    if (!output_ || frames == 0)
      return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stream_)
      return false;
    Header h;
    h.samples.assign(samples, samples + frames * channels_);
    written_ += frames;
    h.end = written_;
    headers_.push_back(std::move(h));
    wake_.notify_all();
    return true;
  }

  int QueuedHeaders() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Played output headers leave the queue here, when somebody asks, and not as the endpoint
    // finishes them. For input the count includes full headers that were not requeued yet.
    if (output_)
      DropPlayed();
    return static_cast<int>(headers_.size());
  }

  // Output reports what the endpoint played, input what the pump read from it. The 64-bit count is
  // cut to 32 bits, so it wraps to 0 after 4294967296 frames.
  bool Position(uint32_t* frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stream_)
      return false;
    *frames = static_cast<uint32_t>(output_ ? Played() : recorded_);
    return true;
  }

  // The size given here is the header's capacity, which Drain fills up to. Headers may be queued
  // before StartInput.
  bool AddInputHeader(size_t frames) {
    if (output_ || frames == 0)
      return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Header h;
    h.samples.assign(frames * channels_, 0);
    headers_.push_back(std::move(h));
    return true;
  }

  bool StartInput() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (output_ || !stream_)
      return false;
    // A second call leaves the running stream alone and still succeeds.
    if (!input_started_ && !stream_->Start())
      return false;
    input_started_ = true;
    wake_.notify_all();
    return true;
  }

  bool PeekInputHeader(size_t* recorded, bool* done) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (output_ || headers_.empty())
      return false;
    // A header is done when its frames times the channels reach the sample count: 480 stereo
    // frames fill 960 samples. A partly filled header can be peeked at too.
    const Header& h = headers_.front();
    *recorded = h.filled;
    *done = h.filled * channels_ >= h.samples.size();
    return true;
  }

  bool ReadInputHeader(size_t offset, int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (output_ || headers_.empty())
      return false;
    const Header& h = headers_.front();
    // Written as a subtraction so that offset + frames cannot overflow. With 480 frames filled and
    // an offset of 100, up to 380 frames may be read.
    if (offset > h.filled || frames > h.filled - offset)
      return false;
    memcpy(out, h.samples.data() + offset * channels_,
           frames * channels_ * sizeof(int16_t));
    return true;
  }

  // Moves the front header to the back and marks it empty, so the queue keeps its length. With
  // only_when_done a partly filled header stays where it is; without it, whatever was recorded
  // there is given up.
  bool Requeue(bool only_when_done) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (output_ || headers_.empty())
      return false;
    Header& front = headers_.front();
    if (only_when_done && front.filled * channels_ < front.samples.size())
      return false;  // still in the device's hands
    // Moved out first, because pop_front destroys the element that front refers to.
    Header h = std::move(front);
    headers_.pop_front();
    h.filled = 0;
    headers_.push_back(std::move(h));
    return true;
  }

 private:
  struct Header {
    std::vector<int16_t> samples;
    size_t filled = 0;  // input: frames recorded into it
    uint64_t end = 0;   // output: the written-frame count at its end
  };

  // Frames the endpoint played since the stream opened.
  uint64_t Played() {
    const int64_t position = stream_ ? stream_->Position() : 0;
    // A position below the base counts as 0; unclamped, the cast would turn it into a huge number
    // and release every fed header.
    return static_cast<uint64_t>(std::max<int64_t>(0, position - position_base_));
  }

  // Output headers the endpoint has played completely go back.
  void DropPlayed() {
    // fed_header_ is an index from the front, so each removal lowers it by one. Requiring it to be
    // above 0 keeps a header that Feed has not finished in the queue.
    const uint64_t played = Played();
    while (!headers_.empty() && headers_.front().end <= played &&
           fed_header_ > 0) {
      headers_.pop_front();
      --fed_header_;
    }
  }

  // Holds mutex_ except during its waits, which is when callers get to queue headers, read
  // positions or ask it to stop.
  void Run() {
    platform::prepareCrashStackForThisThread();
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<int16_t> discard;
    while (!stop_) {
      AudioStream* stream = stream_.get();
      // Output is idle once fed_header_ has passed the last header, even if fed ones are still
      // playing. Input is idle until StartInput, even with headers queued.
      if (output_ ? fed_header_ >= headers_.size() : !input_started_) {
        // Nothing to move: wait for the caller rather than the endpoint.
        wake_.wait_for(lock, std::chrono::milliseconds(kPumpWaitMs));
        continue;
      }
      // Callers must not be shut out while the endpoint is waited for. The raw stream pointer
      // stays valid, as stream_ is not replaced while this thread runs, but stop_ may have changed
      // and is tested again after relocking.
      lock.unlock();
      const AudioWait wait = stream->WaitReady(kPumpWaitMs);
      lock.lock();
      if (stop_)
        break;
      if (wait == AudioWait::kError) {
        // The endpoint is gone: positions stop, which the device sees as a
        // stall.
        wake_.wait_for(lock, std::chrono::milliseconds(kPumpWaitMs));
        continue;
      }
      if (wait != AudioWait::kReady)
        continue;
      if (output_)
        Feed(stream);
      else
        Drain(stream, &discard);
    }
  }

  // Tops up the endpoint's buffer from the first header not wholly fed. If the buffer holds 960
  // frames with 600 pending, room is 360: a 480-frame header gives 360, fed_offset_ becomes 360,
  // and its last 120 go out on a later pass. Fed headers stay queued until they are played.
  void Feed(AudioStream* stream) {
    const int padding = stream->Padding();
    if (padding < 0)
      return;
    int room = stream->BufferFrames() - padding;
    while (room > 0 && fed_header_ < headers_.size()) {
      Header& h = headers_[fed_header_];
      const size_t frames = h.samples.size() / channels_;
      const int n = static_cast<int>(
          std::min<size_t>(static_cast<size_t>(room), frames - fed_offset_));
      const int taken =
          stream->Write(h.samples.data() + fed_offset_ * channels_, n);
      // The offset keeps its place, so the next ready wake resumes at the same frame.
      if (taken <= 0)
        return;
      room -= taken;
      fed_offset_ += static_cast<size_t>(taken);
      if (fed_offset_ >= frames) {
        ++fed_header_;
        fed_offset_ = 0;
      }
    }
  }

  // Moves what the endpoint captured into the headers: at most one buffer
  // of it per wake, so that an endpoint that is always ready (a null
  // device) cannot keep the pump, and the lock, forever.
  void Drain(AudioStream* stream, std::vector<int16_t>* discard) {
    int budget = stream->BufferFrames();
    while (budget > 0) {
      Header* h = nullptr;
      // Headers fill in queue order. With a budget of 960 and empty 480-frame headers, a read of
      // 480 completes the first, and the next turn finds the second.
      for (Header& candidate : headers_) {
        if (candidate.filled * channels_ < candidate.samples.size()) {
          h = &candidate;
          break;
        }
      }
      int got;
      if (h) {
        const int room = std::min(
            budget, static_cast<int>(h->samples.size() / channels_ - h->filled));
        got = stream->Read(h->samples.data() + h->filled * channels_, room);
        if (got > 0)
          h->filled += static_cast<size_t>(got);
      } else {
        // Every header is full: what the endpoint captured meanwhile is
        // lost, as on a device that overruns, but still counted.
        discard->resize(static_cast<size_t>(kWaveSampleRate / 100) *
                        channels_);
        // The scratch buffer holds a hundredth of a second, so a larger budget is discarded over
        // several turns.
        got = stream->Read(discard->data(),
                           std::min(budget, kWaveSampleRate / 100));
      }
      if (got <= 0)
        return;
      recorded_ += static_cast<uint64_t>(got);
      budget -= got;
    }
  }

  AudioSystem* const system_;
  const bool output_;
  const AudioEndpointInfo endpoint_;
  const int channels_;

  // Guards the stream, the queue and the counters that Run shares with the callers.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unique_ptr<AudioStream> stream_;
  std::thread thread_;
  bool stop_ = false;
  // Output: entries below fed_header_ are fed and wait to be played. Input: full entries wait at
  // the front for the caller, and the first one with space is being filled.
  std::deque<Header> headers_;
  size_t fed_header_ = 0;  // output: the first header not wholly fed
  size_t fed_offset_ = 0;  // frames of it already fed
  // Frames queued since the stream opened or was last reset.
  uint64_t written_ = 0;
  int64_t position_base_ = 0;  // the stream's position at the last reset
  uint64_t recorded_ = 0;
  bool input_started_ = false;
};

EndpointWaveAudioSystem::EndpointWaveAudioSystem(AudioSystem* system)
    : system_(system) {}

EndpointWaveAudioSystem::~EndpointWaveAudioSystem() {
  // Declared outside the locked block, so the pumps are destroyed, and their threads joined, after
  // the mutex is released.
  std::map<int, std::shared_ptr<Pump>> pumps;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pumps.swap(pumps_);
  }
  // The pumps' threads end as the pumps go.
}

// Without a system of its own this asks for the current one on each call. An open pump keeps the
// system it was opened with.
AudioSystem* EndpointWaveAudioSystem::system() const {
  return system_ ? system_ : CurrentAudioSystem();
}

// The shared_ptr keeps the pump alive for the caller even if Close removes the handle meanwhile.
// An unknown handle gives null, which the callers turn into false or 0.
std::shared_ptr<EndpointWaveAudioSystem::Pump> EndpointWaveAudioSystem::Find(
    int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pumps_.find(handle);
  return it == pumps_.end() ? nullptr : it->second;
}

int EndpointWaveAudioSystem::DeviceCount(bool output) {
  return static_cast<int>(system()->Endpoints(DirectionOf(output)).size());
}

bool EndpointWaveAudioSystem::GetDevice(bool output,
                                        int index,
                                        WaveDeviceInfo* info) {
  const std::vector<AudioEndpointInfo> list =
      system()->Endpoints(DirectionOf(output));
  if (index < 0 || index >= static_cast<int>(list.size()))
    return false;
  info->name = list[index].name;
  info->endpoint_id = list[index].id;
  return true;
}

int EndpointWaveAudioSystem::Open(bool output, int device, int channels) {
  if (channels < 1 || channels > 2)
    return -1;
  AudioSystem* audio = system();
  AudioEndpointInfo endpoint;
  if (device == kWaveDeviceMapper || device == kWaveDeviceMapperCommunications) {
    if (!audio->DefaultEndpoint(DirectionOf(output),
                                device == kWaveDeviceMapper
                                    ? AudioRole::kConsole
                                    : AudioRole::kCommunications,
                                &endpoint)) {
      return -1;
    }
  } else {
    const std::vector<AudioEndpointInfo> list =
        audio->Endpoints(DirectionOf(output));
    // The index applies to the endpoint list as it stands at this call.
    if (device < 0 || device >= static_cast<int>(list.size()))
      return -1;
    endpoint = list[device];
  }
  std::shared_ptr<Pump> pump(new Pump(audio, output, endpoint, channels));
  // Opened before it is registered, so a refused format leaves no handle behind and the mutex is
  // not held while the endpoint opens.
  if (!pump->Open())
    return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  const int handle = next_handle_++;
  pumps_[handle] = std::move(pump);
  return handle;
}

void EndpointWaveAudioSystem::Close(int handle) {
  std::shared_ptr<Pump> pump;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pumps_.find(handle);
    if (it == pumps_.end())
      return;
    pump = std::move(it->second);
    pumps_.erase(it);
  }
  // Stopped explicitly and outside the lock: another call may still share the pump, which would
  // put off its destructor.
  pump->StopThread();
}

bool EndpointWaveAudioSystem::GetDeviceOfHandle(int handle,
                                                WaveDeviceInfo* info) {
  std::shared_ptr<Pump> pump = Find(handle);
  if (!pump)
    return false;
  info->name = pump->endpoint().name;
  info->endpoint_id = pump->endpoint().id;
  return true;
}

bool EndpointWaveAudioSystem::Reset(int handle) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->Reset();
}

bool EndpointWaveAudioSystem::Write(int handle,
                                    const int16_t* samples,
                                    size_t frames) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->Write(samples, frames);
}

int EndpointWaveAudioSystem::QueuedHeaders(int handle) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump ? pump->QueuedHeaders() : 0;
}

bool EndpointWaveAudioSystem::Position(int handle, uint32_t* frames) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->Position(frames);
}

bool EndpointWaveAudioSystem::AddInputHeader(int handle, size_t frames) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->AddInputHeader(frames);
}

bool EndpointWaveAudioSystem::StartInput(int handle) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->StartInput();
}

bool EndpointWaveAudioSystem::PeekInputHeader(int handle,
                                              size_t* recorded,
                                              bool* done) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->PeekInputHeader(recorded, done);
}

bool EndpointWaveAudioSystem::ReadInputHeader(int handle,
                                              size_t offset,
                                              int16_t* out,
                                              size_t frames) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->ReadInputHeader(offset, out, frames);
}

bool EndpointWaveAudioSystem::RequeueInputHeader(int handle) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->Requeue(true);
}

bool EndpointWaveAudioSystem::AbandonInputHeader(int handle) {
  std::shared_ptr<Pump> pump = Find(handle);
  return pump && pump->Requeue(false);
}

bool EndpointWaveAudioSystem::GetVolume(int handle, uint32_t* volume) {
  std::shared_ptr<Pump> pump = Find(handle);
  if (!pump || !pump->output())
    return false;
  float scalar = 0;
  if (!pump->system()->GetVolume(pump->endpoint().id, AudioDirection::kRender,
                                 &scalar)) {
    return false;
  }
  // The endpoint has one volume: both channels carry it.
  const uint32_t level =
      static_cast<uint32_t>(std::min(1.0f, std::max(0.0f, scalar)) * 65535 +
                            0.5f);
  *volume = level | (level << 16);
  return true;
}

bool EndpointWaveAudioSystem::SetVolume(int handle, uint32_t volume) {
  std::shared_ptr<Pump> pump = Find(handle);
  if (!pump || !pump->output())
    return false;
  // The low half is left and the high half right; the louder one sets the endpoint, so a balance
  // between them is not kept.
  const uint32_t left = volume & 0xFFFF;
  const uint32_t right = volume >> 16;
  return pump->system()->SetVolume(pump->endpoint().id,
                                   AudioDirection::kRender,
                                   std::max(left, right) / 65535.0f);
}

}  // namespace nyx_os
