// Hands the input to an RTCP receiver as incoming compound RTCP, twice (so
// that state from the first pass meets the second), with a clock that moves
// between passes, then runs its reactions and timers. The receiver's main
// SSRC and remote SSRC are the ones the seeds use; the first packet type
// being odd (RR) makes the receiver receive-only.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/testing/recording_rtcp_listeners.h"
#include "webrtc/system_wrappers/include/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::SimulatedClock clock(1335900000000);
  webrtc::testing::FakeRtcpReceiverModule module;
  webrtc::testing::RecordingBandwidthListener bandwidth;
  webrtc::testing::RecordingKeyFrameListener key_frames;
  webrtc::testing::RecordingPacketCountListener counters;
  module.sr_send_times[0x00010002] = clock.CurrentNtpInMilliseconds() - 100;
  module.xr_send_times[0x00010002] = clock.CurrentNtpInMilliseconds() - 100;
  webrtc::RTCPReceiver receiver(0, &clock, size > 1 && (data[1] & 1),
                                &counters, &bandwidth, &key_frames, &module);
  receiver.SetSsrcs(0x1000, {0x1000, 0x1001});
  receiver.SetRemoteSSRC(0x2000);
  for (int pass = 0; pass < 2; ++pass) {
    webrtc::RtcpPacketInfo info;
    webrtc::RtcpCompoundParser parser(data, size, true);
    if (!parser.Valid())
      return 0;
    receiver.IncomingRTCPPacket(info, &parser);
    receiver.TriggerCallbacksFromRTCPPacket(info);
    clock.AdvanceTimeMilliseconds(26000);
    if (receiver.UpdateRTCPReceiveInformationTimers())
      receiver.UpdateTMMBR();
  }
  webrtc::TmmbrSet set;
  bool owner = false;
  receiver.BoundingSet(&owner, &set);
  std::vector<webrtc::RtcpReportBlock> blocks;
  receiver.StatisticsReceived(&blocks);
  return 0;
}
