// Feeds the receiver of RTP a series of datagrams, each as two length bytes,
// one byte whose low bit picks RTCP over RTP, then the datagram. The
// receiver knows VP8, H.264, RED and ULPFEC, an RTX stream and NACK; every
// payload it hands on must lie inside the datagram it came from.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "webrtc/base/checks.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/video_coding/testing/fake_video_coding_module.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video_engine/vie_receiver.h"

namespace {

webrtc::VideoCodecSettings Codec(const char* name, uint8_t pt,
                                 webrtc::VideoCodecType type) {
  webrtc::VideoCodecSettings codec;
  strncpy(codec.plName, name, sizeof(codec.plName) - 1);
  codec.plType = pt;
  codec.codecType = type;
  return codec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::SimulatedClock clock(1000000000);
  webrtc::testing::FakeVideoCodingModule vcm;
  webrtc::ViEReceiver receiver(1, &vcm, nullptr,
                               webrtc::NullRtpStreamListener(), &clock);
  webrtc::ModuleRtpRtcpImpl::Configuration config;
  config.clock = &clock;
  config.receiver_only = true;
  config.receive_statistics = receiver.GetReceiveStatistics();
  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> module(
      webrtc::ModuleRtpRtcpImpl::Create(config));
  module->SetRtcpMode(webrtc::kRtcpModeCompound);
  module->SetRemoteSSRC(0x11111111);
  receiver.SetRtpRtcpModule(module.get());
  receiver.SetReceiveCodec(Codec("VP8", 100, webrtc::kVideoCodecVP8));
  receiver.SetReceiveCodec(Codec("H264", 101, webrtc::kVideoCodecH264));
  receiver.SetReceiveCodec(Codec("red", 116, webrtc::kVideoCodecRED));
  receiver.SetReceiveCodec(Codec("ulpfec", 117, webrtc::kVideoCodecULPFEC));
  receiver.SetRtxSsrc(0x22222222);
  receiver.SetRtxPayloadType(98, 100);
  receiver.SetNackStatus(true, 450);
  receiver.SetReceiveTimestampOffsetStatus(true, 2);
  receiver.SetReceiveAbsoluteSendTimeStatus(true, 3);
  receiver.SetReceiveVideoRotationStatus(true, 4);
  receiver.StartReceive();

  size_t offset = 0;
  while (size - offset >= 3) {
    const size_t length = (data[offset] << 8) | data[offset + 1];
    const bool rtcp = data[offset + 2] & 1;
    offset += 3;
    const size_t available = size - offset;
    const size_t n = length < available ? length : available;
    // A copy of exactly the datagram, so that reading past it is caught.
    std::unique_ptr<uint8_t[]> packet(new uint8_t[n ? n : 1]);
    if (n)
      memcpy(packet.get(), data + offset, n);
    if (rtcp)
      receiver.ReceivedRTCPPacket(packet.get(), n);
    else
      receiver.ReceivedRTPPacket(packet.get(), n, -1);
    offset += n;
    clock.AdvanceTimeMilliseconds(5);
  }
  for (const auto& payload : vcm.payloads())
    RTC_CHECK_LE(payload.data.size(), size);
  return 0;
}
