// Bytes from the network into a keyed channel: the first byte picks the
// transport (RTP or RTCP), the rest is the packet. Whatever arrives, the
// RTCP-mux test, the bundle filter, the size checks and SRTP unprotection
// must drop it or hand a packet no longer than the input to the media
// channel, never read outside it.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "talk/media/base/testing/fakemediachannels.h"
#include "talk/session/media/channel.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

// Keeps only the length of what reaches it.
class SizeCheckingMediaChannel : public FakeVoiceMediaChannel {
 public:
  SizeCheckingMediaChannel() : FakeVoiceMediaChannel(AudioOptions()) {}
  void OnPacketReceived(rtc::Buffer* packet, const rtc::PacketTime&) override {
    RTC_CHECK_LE(packet->size(), limit);
    RTC_CHECK_GE(packet->size(), 12u);
  }
  void OnRtcpReceived(rtc::Buffer* packet, const rtc::PacketTime&) override {
    RTC_CHECK_LE(packet->size(), limit);
    RTC_CHECK_GE(packet->size(), 4u);
  }
  size_t limit = 0;
};

struct Fixture {
  Fixture()
      : current(&thread),
        session(&thread, &thread),
        media(new SizeCheckingMediaChannel),
        channel(&thread, nullptr, media, &session, "audio", true, true) {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    channel.Init();
    // Keys as a DTLS handshake would leave them (the fuzz seeds are
    // protected with the client half: bytes 0..29 below).
    std::string material(60, '\0');
    for (size_t i = 0; i < material.size(); ++i)
      material[i] = static_cast<char>(i + 1);
    for (int component : {1, 2}) {
      testing::PairedTransportChannel* tc = session.paired("audio", component);
      tc->SetDtls(true, rtc::SSL_SERVER, kCsAesCm128HmacSha1_80, material);
    }
    AudioContentDescription content;
    content.AddCodec(AudioCodec(111, "opus", 48000, 0, 2, 0));
    content.AddCodec(AudioCodec(0, "PCMU", 8000, 0, 1, 0));
    content.set_rtcp_mux(true);
    channel.SetLocalContent(&content, CA_OFFER, nullptr);
    session.paired("audio", 1)->SetWritable(true);
    session.paired("audio", 2)->SetWritable(true);
  }

  rtc::Thread thread;
  rtc::ScopedCurrentThread current;
  testing::ChannelSession session;
  SizeCheckingMediaChannel* media;  // owned by the channel
  VoiceChannel channel;
};

}  // namespace
}  // namespace cricket

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cricket::Fixture* fixture = new cricket::Fixture;
  if (size < 1)
    return 0;
  const int component = (data[0] & 1) ? 2 : 1;
  fixture->media->limit = size - 1;
  fixture->session.paired("audio", component)
      ->Deliver(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  fixture->thread.Clear(nullptr);
  return 0;
}
