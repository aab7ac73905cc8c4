#pragma once

// The send queue between the livecast's encoder and its push thread. It
// keeps the stream live when the network cannot carry it: every 325th
// packet offered, a queue of 325 or more drops its old video up to the
// newest key packet (650 or more: everything, and video waits for the next
// key frame); every 195th, it tells the bit-rate listener to lower the rate
// when the queue grew (by more than 10 % of what came in, or past 30
// packets) and to raise it after three checks in a row with the queue
// (nearly) empty.

#include <stdint.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace rtcimp {

class IBitrateListener;

// Kinds of queued packets.
enum RtmpPacketKind {
  kRtmpAdtsAudio = 8,    // an AAC frame with its ADTS header
  kRtmpNalUnits = 9,     // H.264 NAL units, beginning with a start code
  kRtmpAvcHeader = 23,   // a whole AVC sequence header tag body
  kRtmpAacPayload = 24,  // an AudioSpecificConfig or a raw AAC frame
};

struct RtmpPacket {
  uint32_t length = 0;
  int32_t kind = 0;
  uint32_t timestamp = 0;
  std::vector<uint8_t> payload;
  uint8_t key = 0;
};

class RtmpQueue {
 public:
  static constexpr uint32_t kDropThreshold = 325;
  static constexpr uint32_t kDropEvery = 325;
  static constexpr uint32_t kCheckEvery = 195;

  RtmpQueue();
  ~RtmpQueue();

  void SetBitrateListener(IBitrateListener* listener);
  // True when a drop step ran during the call; a discarded packet gives
  // false.
  bool PushPacket(int kind,
                  uint32_t length,
                  uint32_t timestamp,
                  const uint8_t* payload,
                  bool key);
  // The oldest packet, owned by the caller; null when empty.
  RtmpPacket* PopPacket();
  void CleanQueue();
  void DropFrames();

  size_t size() const;
  bool waitingForKeyFrame() const;

 private:
  const uint32_t m_dropThreshold = kDropThreshold;
  std::deque<RtmpPacket*> _sendDataQueue;
  mutable std::mutex m_lock;
  bool m_waitKeyFrame = false;
  std::atomic<IBitrateListener*> m_listener{nullptr};
  uint32_t m_pushed = 0;
  uint32_t m_popped = 0;
  uint32_t m_pushedAtCheck = 0;
  uint32_t m_poppedAtCheck = 0;
  uint32_t m_goodChecks = 0;
};

}  // namespace rtcimp
