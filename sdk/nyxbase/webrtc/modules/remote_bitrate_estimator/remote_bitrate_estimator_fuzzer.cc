// Feeds both remote estimators and the send controller's RTCP listener
// what the network controls: arrival spacing, absolute send times, RTP
// timestamps and transmission offsets, sizes, SSRCs, the paced flag, and
// receiver-report blocks. Each 12-byte record is one packet:
//   0     arrival step in ms (0-255)
//   1-3   24-bit absolute send time
//   4-7   RTP timestamp
//   8-9   payload size
//   10    SSRC (low 2 bits) and flags: 0x04 paced, 0x08 has send time,
//         0x10 has toffset (the timestamp's low byte, signed), 0x20 also
//         a receiver report (fraction = byte 8, sequence = bytes 4-7),
//         0x40 a REMB of bytes 4-7 for the SSRC
//   11    ms to step the process thread after the packet
// Nothing may crash or trip a check, however the values run.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/recording_rate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {

class NullBitrateObserver : public webrtc::SendBitrateObserver {
 public:
  void OnNetworkChanged(uint32_t, uint8_t, int64_t) override {}
  void OnSsrcNetworkChanged(uint32_t, uint32_t, uint8_t, int64_t) override {}
};

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::SimulatedClock clock(100000000);
  webrtc::testing::RecordingRateObserver observer;
  webrtc::RemoteBitrateEstimatorAbsSendTime abs(&observer, &clock, 30000);
  webrtc::RemoteBitrateEstimatorSingleStream single(&observer, &clock, 30000);
  NullBitrateObserver group;
  webrtc::SendBitrateController controller(&clock, &group);
  std::unique_ptr<webrtc::RtcpBandwidthListener> listener(
      controller.CreateRtcpBandwidthListener());
  controller.SetStartBitrate(1, 300000);

  std::vector<webrtc::PacketFeedback> feedback;
  for (size_t at = 0; at + 12 <= size; at += 12) {
    const uint8_t* r = data + at;
    clock.AdvanceTimeMilliseconds(r[0]);
    const int64_t now = clock.TimeInMilliseconds();
    webrtc::RTPHeader header;
    header.ssrc = r[10] & 0x03;
    header.timestamp = Be32(r + 4);
    header.extension.hasAbsoluteSendTime = (r[10] & 0x08) != 0;
    header.extension.absoluteSendTime = (uint32_t{r[1]} << 16) | (uint32_t{r[2]} << 8) | r[3];
    header.extension.hasTransmissionTimeOffset = (r[10] & 0x10) != 0;
    header.extension.transmissionTimeOffset =
        header.extension.hasTransmissionTimeOffset ? static_cast<int8_t>(r[7]) : 0;
    const size_t payload = (size_t{r[8]} << 8) | r[9];
    const bool paced = (r[10] & 0x04) != 0;
    abs.IncomingPacket(now, payload, header, paced);
    single.IncomingPacket(now, payload, header, paced);
    feedback.push_back(webrtc::PacketFeedback(now, static_cast<int64_t>(Be32(r)) - 1000000,
                                              static_cast<uint16_t>(at), payload, paced));
    if (r[10] & 0x20) {
      webrtc::RtcpReportBlock block;
      block.sourceSSRC = header.ssrc;
      block.fractionLost = r[8];
      block.extendedHighSeqNum = Be32(r + 4);
      listener->OnReceiverReports({block}, r[11], now);
    }
    if (r[10] & 0x40)
      listener->OnEstimatedBitrateForSsrc(header.ssrc, Be32(r + 4));
    clock.AdvanceTimeMilliseconds(r[11]);
    if (abs.TimeUntilNextProcess() <= 0)
      abs.Process();
    if (single.TimeUntilNextProcess() <= 0)
      single.Process();
    controller.Process();
  }
  abs.IncomingPacketFeedbackVector(feedback);
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  abs.LatestEstimate(&ssrcs, &bitrate);
  single.LatestEstimate(&ssrcs, &bitrate);
  webrtc::ReceiveBandwidthStats stats;
  abs.GetStats(&stats);
  uint32_t available = 0;
  controller.AvailableBandwidth(&available);
  return 0;
}
