// Packets from the network into a voice media channel with a send stream,
// a receive stream on the default channel and one of its own. The first
// byte picks RTP or RTCP; the rest is the packet. Every RTP packet reaches
// exactly one voice-engine channel, whatever its length or SSRC.

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "talk/media/webrtc/testing/voice_engine_harness.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/checks.h"

namespace {

struct Target {
  Target() {
    RTC_CHECK(h.Init());
    channel.reset(h.engine->CreateChannel(cricket::AudioOptions()));
    RTC_CHECK(channel);
    RTC_CHECK(channel->AddSendStream(cricket::StreamParams::CreateLegacy(0x11)));
    RTC_CHECK(channel->AddRecvStream(cricket::StreamParams::CreateLegacy(0x22)));
    RTC_CHECK(channel->AddRecvStream(cricket::StreamParams::CreateLegacy(0x33)));
  }
  int RtpCount() {
    int n = 0;
    for (const auto& ch : h.voe.channels_)
      n += ch.second.rtp_packets;
    return n;
  }
  cricket::testing::VoiceEngineHarness h;
  std::unique_ptr<cricket::WebRtcVoiceMediaChannel> channel;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target* target = new Target();
  if (size < 1)
    return 0;
  rtc::Buffer packet(data + 1, size - 1);
  if (data[0] & 1) {
    target->channel->OnRtcpReceived(&packet, rtc::PacketTime());
  } else {
    const int before = target->RtpCount();
    target->channel->OnPacketReceived(&packet, rtc::PacketTime());
    RTC_CHECK_EQ(before + 1, target->RtpCount());
  }
  return 0;
}
