#pragma once

// A packet transport for the engine's test channels: every packet a
// voice-engine channel sends comes back to the voice engine as received,
// about half a second later, on a thread of its own.

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/thread.h"
#include "webrtc/common_types.h"

namespace webrtc {
class VoENetwork;
}  // namespace webrtc

namespace cricket {

class LoopBackTransport : public webrtc::Transport, public rtc::MessageHandler {
 public:
  static const int kLoopBackDelayMs = 500;

  explicit LoopBackTransport(webrtc::VoENetwork* network);
  ~LoopBackTransport() override;

  int SendPacket(int channel, const void* data, size_t len) override;
  int SendRTCPPacket(int channel, const void* data, size_t len) override;
  void OnMessage(rtc::Message* msg) override;

  // Makes the thread look at its delayed messages again (tests on a fake
  // clock move time without waking it).
  void Wake();
  size_t queued();
  // Packets whose half second has passed but that are not delivered yet.
  size_t overdue();

 private:
  enum Kind { kRtp = 0, kRtcp = 1 };
  // Kept whole whatever its length: nothing is cut or written past an end.
  struct Packet {
    int kind;
    int channel;
    uint32_t due_ms;
    std::vector<uint8_t> payload;
  };
  int Enqueue(int kind, int channel, const void* data, size_t len);

  webrtc::VoENetwork* network_;
  rtc::CriticalSection crit_;
  std::deque<Packet> queue_;
  std::unique_ptr<rtc::Thread> thread_;
};

}  // namespace cricket
