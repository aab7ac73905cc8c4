#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/testing/simulated_rtp_sender.h"

namespace webrtc {

class Clock;
class PacedSender;

namespace testing {

// A small RTP source for the congestion loop: packets of at most 1200
// payload bytes with the absolute send time (extension id 3) written when
// the pacer releases them, and padding packets of the size the pacer asks
// for (payload type 127, so that they still carry a send time).
class AbsSendTimeRtpSource : public SimulatedRtpSender {
 public:
  static constexpr uint8_t kAbsSendTimeId = 3;
  static constexpr size_t kMaxPayloadBytes = 1200;
  static constexpr size_t kHeaderBytes = 20;  // 12 + one-byte extension block

  typedef std::function<void(std::vector<uint8_t>)> Output;

  AbsSendTimeRtpSource(Clock* clock, uint32_t ssrc, PacedSender* pacer,
                       Output output);
  ~AbsSendTimeRtpSource() override;

  void SendFrame(size_t frame_bytes, int64_t capture_time_ms) override;

  uint32_t SSRC() const override { return ssrc_; }
  bool SendingMedia() const override { return true; }
  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number,
                        int64_t capture_time_ms, bool retransmission) override;
  size_t TimeToSendPadding(size_t bytes) override;

  uint64_t media_bytes_sent() const { return media_bytes_sent_; }
  uint64_t padding_bytes_sent() const { return padding_bytes_sent_; }

 private:
  struct Stored {
    size_t payload_bytes;
    uint32_t rtp_timestamp;
  };

  void Emit(uint16_t sequence_number, uint8_t payload_type,
            uint32_t rtp_timestamp, size_t payload_bytes);

  Clock* const clock_;
  const uint32_t ssrc_;
  PacedSender* const pacer_;
  const Output output_;
  uint16_t next_sequence_number_;
  std::map<uint16_t, Stored> history_;
  uint32_t last_rtp_timestamp_;
  uint64_t media_bytes_sent_;
  uint64_t padding_bytes_sent_;
};

}  // namespace testing
}  // namespace webrtc
