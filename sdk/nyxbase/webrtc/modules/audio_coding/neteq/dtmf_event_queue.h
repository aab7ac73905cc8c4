#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>

namespace webrtc {

// One telephone event (RFC 4733) in the jitter buffer's timestamp domain.
struct DtmfEvent {
  uint32_t timestamp = 0;
  int event_no = 0;  // 0-9, 10 = *, 11 = #, 12-15 = A-D
  int volume = 0;  // attenuation in dB, 0-36
  int duration = 0;  // timestamp units
  bool end_bit = false;

  DtmfEvent() = default;
  DtmfEvent(uint32_t ts, int ev, int vol, int dur, bool end)
      : timestamp(ts), event_no(ev), volume(vol), duration(dur), end_bit(end) {}
};

// Telephone events waiting to be played, in timestamp order. An event whose
// end has not been reported is played on for up to 70 ms, but never into
// the next queued event.
class DtmfEventQueue {
 public:
  enum ReturnCodes {
    kOK = 0,
    kInvalidPointer = 1,
    kPayloadTooShort = 2,
    kInvalidEventParameters = 3,
    kInvalidSampleRate = 4
  };

  explicit DtmfEventQueue(int fs_hz);
  virtual ~DtmfEventQueue();

  DtmfEventQueue(const DtmfEventQueue&) = delete;
  DtmfEventQueue& operator=(const DtmfEventQueue&) = delete;

  virtual void Flush();
  // Merges a repeat (same event and timestamp) into the queued event.
  virtual int InsertEvent(const DtmfEvent& event);
  // The event to play at |current_timestamp|; drops events that are over.
  virtual bool GetEvent(uint32_t current_timestamp, DtmfEvent* event);
  virtual size_t Length() const;
  virtual bool Empty() const;
  // 8, 16, 32 or 48 kHz; anything else answers kInvalidSampleRate.
  virtual int SetSampleRate(int fs_hz);

  // Reads the first 4 bytes of a telephone-event payload.
  static int ParseEvent(uint32_t rtp_timestamp,
                        const uint8_t* payload,
                        size_t payload_length_bytes,
                        DtmfEvent* event);

 private:
  static bool CompareEvents(const DtmfEvent& a, const DtmfEvent& b);

  uint32_t max_extrapolation_samples_;
  uint32_t frame_len_samples_;
  std::list<DtmfEvent> buffer_;
};

}  // namespace webrtc
