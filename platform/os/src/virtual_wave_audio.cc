/*
 * Simulates wave output and input devices whose time passes only when Advance is called. Open
 * creates a stream for a direction, Write or AddInputHeader queues headers on it, and Advance
 * turns milliseconds into frames that Run plays from or records into those headers. Played,
 * Position and the input header calls then show the outcome. Run and Find take no lock themselves
 * and rely on the caller holding mutex_.
 */
#include "nyx_os/virtual_wave_audio.h"

#include <string.h>

#include <algorithm>

namespace nyx_os {

VirtualWaveAudioSystem::VirtualWaveAudioSystem() = default;
VirtualWaveAudioSystem::~VirtualWaveAudioSystem() = default;

void VirtualWaveAudioSystem::AddDevice(bool output,
                                       const WaveDeviceInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_[output ? 1 : 0].push_back(info);
}

void VirtualWaveAudioSystem::SetMapperDevice(bool output, int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  mapper_[output ? 1 : 0] = index;
}

void VirtualWaveAudioSystem::SetCounterWrap(uint32_t wrap) {
  std::lock_guard<std::mutex> lock(mutex_);
  wrap_ = wrap;
}

void VirtualWaveAudioSystem::SetDriftPpm(int ppm) {
  std::lock_guard<std::mutex> lock(mutex_);
  drift_ppm_ = ppm;
}

void VirtualWaveAudioSystem::SetInputDriftPpm(int ppm) {
  std::lock_guard<std::mutex> lock(mutex_);
  input_drift_ppm_ = ppm;
}

void VirtualWaveAudioSystem::SetStalled(bool stalled) {
  std::lock_guard<std::mutex> lock(mutex_);
  stalled_ = stalled;
}

void VirtualWaveAudioSystem::SetWriteFails(bool fails) {
  std::lock_guard<std::mutex> lock(mutex_);
  write_fails_ = fails;
}

// Converts the time step to frames at 48 per millisecond, once per direction, then lets each
// stream use its direction's share. Stalled time is lost: it is not made up after the stall ends.
void VirtualWaveAudioSystem::Advance(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stalled_ || ms <= 0)
    return;
  // Frames in millionths, so that drift accumulates exactly.
  uint64_t frames[2];
  for (int output = 0; output < 2; ++output) {
    // Input gets the common drift plus its own, so the two directions can run apart.
    const int ppm = drift_ppm_ + (output ? 0 : input_drift_ppm_);
    // Widened before multiplying, since 100 ms already gives 4.8 billion, too much for 32 bits. At
    // 1000 ppm one millisecond adds 48048000: 48 frames go out and 48000 stays behind, so the 21st
    // such call yields 49 frames.
    micro_frames_[output] += static_cast<int64_t>(ms) * 48 * (1000000 + ppm);
    frames[output] = static_cast<uint64_t>(micro_frames_[output] / 1000000);
    micro_frames_[output] %= 1000000;
  }
  for (auto& entry : streams_)
    Run(&entry.second, frames[entry.second.output ? 1 : 0]);
}

// Spends the frame budget on the queued headers, crossing from one to the next as needed. Position
// grows only by frames really moved, so it stands still while there is nothing to play or fill.
void VirtualWaveAudioSystem::Run(Stream* s, uint64_t frames) {
  if (!s->started)
    return;
  size_t ch = static_cast<size_t>(s->channels);
  // Budget left when the queue runs dry is dropped: 960 frames against 720 queued play 720, and a
  // later Write does not catch up.
  while (frames > 0 && !s->headers.empty()) {
    Header* h = nullptr;
    if (s->output) {
      h = &s->headers.front();
    } else {
      // Full input headers stay queued until the reader requeues them, so the search steps over
      // them to the oldest one with room.
      for (Header& candidate : s->headers) {
        if (candidate.filled * ch < candidate.samples.size()) {
          h = &candidate;
          break;
        }
      }
      if (!h)
        break;  // every header full: input overruns, nothing recorded
    }
    // The filled field counts frames while samples holds interleaved values: 960 stereo samples
    // with 240 filled leave 480 - 240 = 240 frames of room.
    size_t room = h->samples.size() / ch - h->filled;
    size_t n = static_cast<size_t>(std::min<uint64_t>(room, frames));
    if (s->output) {
      s->played.insert(s->played.end(),
                       h->samples.begin() + h->filled * ch,
                       h->samples.begin() + (h->filled + n) * ch);
    } else {
      for (size_t f = 0; f < n; ++f) {
        // The recorded signal is a ramp: both channels of a frame carry its running number, back
        // to 0 after 32767. A reader can thus spot lost or repeated frames. Reset leaves
        // frames_total alone, so the ramp continues across it.
        int16_t v = static_cast<int16_t>((s->frames_total + f) & 0x7FFF);
        for (size_t c = 0; c < ch; ++c)
          h->samples[(h->filled + f) * ch + c] = v;
      }
      s->frames_total += n;
    }
    h->filled += n;
    s->position += n;
    frames -= n;
    // Popping ends the life of h, so this comes last and the loop fetches the front afresh.
    if (s->output && h->filled * ch >= h->samples.size())
      s->headers.pop_front();
  }
}

// Returns a copy of the samples consumed so far. Reset keeps this history, Close discards it.
std::vector<int16_t> VirtualWaveAudioSystem::Played(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  return s ? s->played : std::vector<int16_t>();
}

// Open allows one stream per direction, so the first match is the only one.
int VirtualWaveAudioSystem::OpenHandle(bool output) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : streams_) {
    if (entry.second.output == output)
      return entry.first;
  }
  return -1;
}

int VirtualWaveAudioSystem::OpenedDevice(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  return s ? s->device : -1;
}

// The result points into streams_, so use it only while mutex_ is still held.
VirtualWaveAudioSystem::Stream* VirtualWaveAudioSystem::Find(int handle) {
  auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : &it->second;
}

int VirtualWaveAudioSystem::DeviceCount(bool output) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(devices_[output ? 1 : 0].size());
}

bool VirtualWaveAudioSystem::GetDevice(bool output,
                                       int index,
                                       WaveDeviceInfo* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto& list = devices_[output ? 1 : 0];
  if (index < 0 || index >= static_cast<int>(list.size()))
    return false;
  *info = list[index];
  return true;
}

int VirtualWaveAudioSystem::Open(bool output, int device, int channels) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto& list = devices_[output ? 1 : 0];
  // Mapper ids are replaced before the range check, so a mapper index with no device behind it
  // fails like a bad device number.
  if (device == kWaveDeviceMapper || device == kWaveDeviceMapperCommunications)
    device = mapper_[output ? 1 : 0];
  if (device < 0 || device >= static_cast<int>(list.size()) ||
      channels < 1 || channels > 2) {
    return -1;
  }
  for (auto& entry : streams_) {
    if (entry.second.output == output)
      return -1;  // one stream per direction, like a busy device
  }
  Stream s;
  s.output = output;
  s.device = device;
  s.channels = channels;
  s.started = output;  // output plays as soon as headers arrive
  int handle = next_handle_++;
  streams_[handle] = std::move(s);
  return handle;
}

void VirtualWaveAudioSystem::Close(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.erase(handle);
}

bool VirtualWaveAudioSystem::GetDeviceOfHandle(int handle,
                                               WaveDeviceInfo* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The stored index needs no second check: Open validated it and devices are only ever appended.
  Stream* s = Find(handle);
  if (!s)
    return false;
  *info = devices_[s->output ? 1 : 0][s->device];
  return true;
}

// Empties the queue and zeroes the position. Input also stops and needs StartInput again, while
// output keeps running with the next Write.
bool VirtualWaveAudioSystem::Reset(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s)
    return false;
  s->headers.clear();
  s->position = 0;
  if (!s->output)
    s->started = false;
  return true;
}

bool VirtualWaveAudioSystem::Write(int handle,
                                   const int16_t* samples,
                                   size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || !s->output || write_fails_ || frames == 0)
    return false;
  Header h;
  // The samples are copied, so the caller may reuse its buffer at once.
  h.samples.assign(samples, samples + frames * s->channels);
  s->headers.push_back(std::move(h));
  return true;
}

int VirtualWaveAudioSystem::QueuedHeaders(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  return s ? static_cast<int>(s->headers.size()) : 0;
}

// With a wrap of 1024, 1440 frames read as 416. A wrap of 0 leaves only the natural 32-bit wrap.
bool VirtualWaveAudioSystem::Position(int handle, uint32_t* frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s)
    return false;
  *frames = static_cast<uint32_t>(wrap_ ? s->position % wrap_ : s->position);
  return true;
}

bool VirtualWaveAudioSystem::AddInputHeader(int handle, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || s->output || frames == 0)
    return false;
  Header h;
  h.samples.assign(frames * s->channels, 0);
  s->headers.push_back(std::move(h));
  return true;
}

bool VirtualWaveAudioSystem::StartInput(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || s->output)
    return false;
  s->started = true;
  return true;
}

bool VirtualWaveAudioSystem::PeekInputHeader(int handle,
                                             size_t* recorded,
                                             bool* done) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || s->output || s->headers.empty())
    return false;
  const Header& h = s->headers.front();
  *recorded = h.filled;
  *done = h.filled * s->channels >= h.samples.size();
  return true;
}

bool VirtualWaveAudioSystem::ReadInputHeader(int handle,
                                             size_t offset,
                                             int16_t* out,
                                             size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || s->output || s->headers.empty())
    return false;
  const Header& h = s->headers.front();
  // Written as a subtraction so that offset + frames cannot overflow. With 240 filled, offset 200
  // allows 40 frames and refuses 41.
  if (offset > h.filled || frames > h.filled - offset)
    return false;
  memcpy(out, h.samples.data() + offset * s->channels,
         frames * s->channels * sizeof(int16_t));
  return true;
}

// Hands a full front header back for recording by moving it to the end of the queue with its count
// at zero, which makes the next oldest header the front.
bool VirtualWaveAudioSystem::RequeueInputHeader(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || s->output || s->headers.empty())
    return false;
  if (s->headers.front().filled * s->channels <
      s->headers.front().samples.size()) {
    return false;  // still in the device's hands
  }
  Header h = std::move(s->headers.front());
  s->headers.pop_front();
  h.filled = 0;
  s->headers.push_back(std::move(h));
  return true;
}

// Does the same as RequeueInputHeader without asking for a full header. Frames already recorded in
// it are given up, though the position still counts them.
bool VirtualWaveAudioSystem::AbandonInputHeader(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || s->output || s->headers.empty())
    return false;
  Header h = std::move(s->headers.front());
  s->headers.pop_front();
  h.filled = 0;
  s->headers.push_back(std::move(h));
  return true;
}

bool VirtualWaveAudioSystem::GetVolume(int handle, uint32_t* volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || !s->output)
    return false;
  *volume = s->volume;
  return true;
}

bool VirtualWaveAudioSystem::SetVolume(int handle, uint32_t volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = Find(handle);
  if (!s || !s->output)
    return false;
  s->volume = volume;
  return true;
}

}  // namespace nyx_os
