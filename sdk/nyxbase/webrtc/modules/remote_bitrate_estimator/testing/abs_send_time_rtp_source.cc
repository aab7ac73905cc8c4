#include "webrtc/modules/remote_bitrate_estimator/testing/abs_send_time_rtp_source.h"

#include <algorithm>
#include <utility>

#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace testing {

namespace {
const uint8_t kMediaPayloadType = 96;
const uint8_t kPaddingPayloadType = 127;

// 6.18 fixed-point seconds, the low 24 bits.
uint32_t AbsSendTimeOf(int64_t now_us) {
  return static_cast<uint32_t>(((now_us << 18) / 1000000) & 0x00FFFFFF);
}
}  // namespace

constexpr uint8_t AbsSendTimeRtpSource::kAbsSendTimeId;
constexpr size_t AbsSendTimeRtpSource::kMaxPayloadBytes;
constexpr size_t AbsSendTimeRtpSource::kHeaderBytes;

AbsSendTimeRtpSource::AbsSendTimeRtpSource(Clock* clock, uint32_t ssrc,
                                           PacedSender* pacer, Output output)
    : clock_(clock),
      ssrc_(ssrc),
      pacer_(pacer),
      output_(std::move(output)),
      next_sequence_number_(static_cast<uint16_t>(ssrc * 1000)),
      last_rtp_timestamp_(0),
      media_bytes_sent_(0),
      padding_bytes_sent_(0) {}

AbsSendTimeRtpSource::~AbsSendTimeRtpSource() {}

void AbsSendTimeRtpSource::SendFrame(size_t frame_bytes, int64_t capture_time_ms) {
  const uint32_t rtp_timestamp = static_cast<uint32_t>(capture_time_ms * 90);
  last_rtp_timestamp_ = rtp_timestamp;
  // Equal packets, as a packetizer spreading a frame would make them.
  const size_t packets =
      std::max<size_t>(1, (frame_bytes + kMaxPayloadBytes - 1) / kMaxPayloadBytes);
  for (size_t i = 0; i < packets; ++i) {
    const size_t payload = frame_bytes / packets + (i < frame_bytes % packets ? 1 : 0);
    const uint16_t seq = next_sequence_number_++;
    history_[seq] = Stored{std::max<size_t>(payload, 1), rtp_timestamp};
    if (pacer_->InsertPacket(PacedSender::kNormalPriority, ssrc_, seq,
                             capture_time_ms, payload + kHeaderBytes, false)) {
      // The pacer is off: send at once.
      TimeToSendPacket(ssrc_, seq, capture_time_ms, false);
    }
  }
}

bool AbsSendTimeRtpSource::TimeToSendPacket(uint32_t /* ssrc */,
                                            uint16_t sequence_number,
                                            int64_t /* capture_time_ms */,
                                            bool /* retransmission */) {
  auto it = history_.find(sequence_number);
  if (it == history_.end())
    return true;  // nothing stored: let the pacer drop it
  const Stored stored = it->second;
  history_.erase(it);
  Emit(sequence_number, kMediaPayloadType, stored.rtp_timestamp, stored.payload_bytes);
  media_bytes_sent_ += stored.payload_bytes + kHeaderBytes;
  return true;
}

size_t AbsSendTimeRtpSource::TimeToSendPadding(size_t bytes) {
  if (bytes == 0)
    return 0;
  const size_t payload =
      std::min(std::max(bytes, kHeaderBytes + 1) - kHeaderBytes, kMaxPayloadBytes);
  Emit(next_sequence_number_++, kPaddingPayloadType, last_rtp_timestamp_, payload);
  padding_bytes_sent_ += payload + kHeaderBytes;
  return payload + kHeaderBytes;
}

void AbsSendTimeRtpSource::Emit(uint16_t sequence_number, uint8_t payload_type,
                                uint32_t rtp_timestamp, size_t payload_bytes) {
  const uint32_t send_time = AbsSendTimeOf(clock_->TimeInMicroseconds());
  std::vector<uint8_t> packet =
      RtpPacketBuilder()
          .PayloadType(payload_type)
          .Seq(sequence_number)
          .Timestamp(rtp_timestamp)
          .Ssrc(ssrc_)
          .Element(kAbsSendTimeId,
                   {static_cast<uint8_t>(send_time >> 16),
                    static_cast<uint8_t>(send_time >> 8),
                    static_cast<uint8_t>(send_time)})
          .Payload(payload_bytes)
          .Build();
  output_(std::move(packet));
}

}  // namespace testing
}  // namespace webrtc
