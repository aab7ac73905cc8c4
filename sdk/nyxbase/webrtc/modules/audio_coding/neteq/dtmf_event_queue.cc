/*
 * Buffers telephone events in timestamp order and answers which one sounds at a given playout
 * time. ParseEvent decodes a payload without range checks; InsertEvent validates the result,
 * merges repeats and keeps the list sorted. GetEvent walks from the oldest event, copying out a
 * match and erasing events whose end has passed. Timestamps wrap, so ordering rests on unsigned
 * differences.
 */
#include "webrtc/modules/audio_coding/neteq/dtmf_event_queue.h"

#include <algorithm>

namespace webrtc {

namespace {

// a is at or after b on the wrapping 32-bit timeline.
bool AtOrAfter(uint32_t a, uint32_t b) {
  // With a = 5 and b = 0xFFFFFFFB the difference wraps to 10, so a counts as later.
  return static_cast<uint32_t>(a - b) < 0x80000000u;
}

}  // namespace

DtmfEventQueue::DtmfEventQueue(int fs_hz)
    : max_extrapolation_samples_(7 * 8000 / 100), frame_len_samples_(8000 / 100) {
  SetSampleRate(fs_hz);
}

DtmfEventQueue::~DtmfEventQueue() = default;

void DtmfEventQueue::Flush() {
  buffer_.clear();
}

int DtmfEventQueue::ParseEvent(uint32_t rtp_timestamp,
                               const uint8_t* payload,
                               size_t payload_length_bytes,
                               DtmfEvent* event) {
  if (!payload || !event)
    return kInvalidPointer;
  if (payload_length_bytes < 4)
    return kPayloadTooShort;
  event->event_no = payload[0];
  event->end_bit = (payload[1] & 0x80) != 0;
  // The 6-bit volume can reach 63; InsertEvent rejects values above 36.
  event->volume = payload[1] & 0x3F;
  event->duration = (payload[2] << 8) | payload[3];
  event->timestamp = rtp_timestamp;
  return kOK;
}

bool DtmfEventQueue::CompareEvents(const DtmfEvent& a, const DtmfEvent& b) {
  if (a.timestamp == b.timestamp)
    return a.event_no < b.event_no;
  return static_cast<uint32_t>(b.timestamp - a.timestamp) < 0x7FFFFFFFu;
}

int DtmfEventQueue::InsertEvent(const DtmfEvent& event) {
  if (event.event_no < 0 || event.event_no > 15 || event.volume < 0 || event.volume > 36 ||
      event.duration <= 0 || event.duration > 65535) {
    return kInvalidEventParameters;
  }
  for (DtmfEvent& queued : buffer_) {
    if (queued.event_no == event.event_no && queued.timestamp == event.timestamp) {
      // The end packet's own duration must be merged before its end bit is set. After that the
      // duration is frozen, so further repeats cannot lengthen the event.
      if (!queued.end_bit)
        queued.duration = std::max(queued.duration, event.duration);
      if (event.end_bit)
        queued.end_bit = true;
      return kOK;
    }
  }
  buffer_.push_back(event);
  buffer_.sort(CompareEvents);
  return kOK;
}

bool DtmfEventQueue::GetEvent(uint32_t current_timestamp, DtmfEvent* event) {
  auto it = buffer_.begin();
  while (it != buffer_.end()) {
    uint32_t event_end = it->timestamp + static_cast<uint32_t>(it->duration);
    bool next_available = false;
    if (!it->end_bit) {
      event_end += max_extrapolation_samples_;
      auto next = std::next(it);
      if (next != buffer_.end()) {
        // Never play on into the next event.
        if (AtOrAfter(event_end, next->timestamp))
          event_end = next->timestamp;
        next_available = true;
      }
    }
    if (AtOrAfter(current_timestamp, it->timestamp) && AtOrAfter(event_end, current_timestamp)) {
      *event = *it;
      // Last frame of an ended event: at 8 kHz, start 1000 and duration 400 end at 1400, so a call
      // at 1320 (+ 80) returns the event and erases it.
      if (it->end_bit && AtOrAfter(current_timestamp + frame_len_samples_, event_end))
        buffer_.erase(it);
      return true;
    }
    if (AtOrAfter(current_timestamp, event_end)) {
      // The event is over.
      if (!next_available) {
        *event = *it;
        buffer_.erase(it);
        return true;
      }
      // erase already yields the following element, so ++it must be skipped.
      it = buffer_.erase(it);
      continue;
    }
    ++it;
  }
  return false;
}

size_t DtmfEventQueue::Length() const {
  return buffer_.size();
}

bool DtmfEventQueue::Empty() const {
  return buffer_.empty();
}

int DtmfEventQueue::SetSampleRate(int fs_hz) {
  // A rejected rate changes neither length; the constructor ignores the code and then stays on its
  // 8 kHz values, 560 and 80.
  if (fs_hz != 8000 && fs_hz != 16000 && fs_hz != 32000 && fs_hz != 48000)
    return kInvalidSampleRate;
  max_extrapolation_samples_ = static_cast<uint32_t>(7 * fs_hz / 100);
  frame_len_samples_ = static_cast<uint32_t>(fs_hz / 100);
  return kOK;
}

}  // namespace webrtc
