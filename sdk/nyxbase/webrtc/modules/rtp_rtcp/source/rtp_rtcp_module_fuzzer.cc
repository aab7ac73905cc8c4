// Hands the input to a sending video module as incoming RTCP, twice, with
// the clock moving between: NACKs reach the RTP sender's history and resend
// over RTX through a pacer, reports reach the round-trip and timeout logic
// of the process cycle, TMMBR and key-frame requests their handlers. The
// module's SSRC is 0x1000 (RTX 0x1001) and its remote 0x2000, as in the
// RTCP seeds; the stored packets have sequence numbers 0xFFF0 to 0x0017.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/system_wrappers/include/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::SimulatedClock clock(1335900000000);
  webrtc::testing::FakeTransport transport;
  webrtc::PacedPacketRouter router;
  webrtc::PacedSender pacer(&clock, &router, 1000, 2000, 0);
  webrtc::ModuleRtpRtcpImpl::Configuration config;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.paced_sender = (size > 0 && (data[0] & 1)) ? &pacer : nullptr;
  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> module(
      webrtc::ModuleRtpRtcpImpl::Create(config));
  router.AddRtpModule(module.get());
  module->SetSSRC(0x1000);
  module->SetRtxSsrc(0x1001);
  module->SetRemoteSSRC(0x2000);
  module->SetSequenceNumber(0xFFF0);
  module->SetRtcpMode(webrtc::kRtcpModeCompound);
  module->SetStorePacketsStatus(true, 64);
  module->SetRtxSendPayloadType(97, 96);
  module->SetRtxSendStatus(webrtc::kRtxRetransmitted |
                           webrtc::kRtxRedundantPayloads);
  module->SetTmmbrEnabled(true);
  webrtc::VideoCodec codec;
  strcpy(codec.plName, "I420");
  codec.plType = 96;
  codec.maxBitrate = 1000;
  module->RegisterSendPayload(codec);
  module->SetSendingStatus(true);
  std::vector<uint8_t> frame(5000, 0x11);
  for (int f = 0; f < 8; ++f) {
    module->SendOutgoingData(webrtc::kVideoFrameDelta, 96, f * 3000,
                             clock.TimeInMilliseconds(), frame.data(),
                             frame.size());
  }
  for (int pass = 0; pass < 2; ++pass) {
    module->IncomingRtcpPacket(data, size);
    clock.AdvanceTimeMilliseconds(1100);
    module->Process();
    pacer.Process();
    module->TimeToSendPadding(1000);
  }
  router.RemoveRtpModule(module.get());
  return 0;
}
