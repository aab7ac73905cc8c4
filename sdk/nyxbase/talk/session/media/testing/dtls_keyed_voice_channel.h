#pragma once

// For tests of DTLS-SRTP keying: a voice channel over a paired transport
// channel of a ChannelSession. The test sets the transport's DTLS state on
// rtp(), then Negotiate applies an Opus offer and answer. Header-only.

#include <memory>

#include "talk/media/base/testing/fakemediachannels.h"
#include "talk/session/media/channel.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace testing {

class DtlsKeyedVoiceChannel {
 public:
  DtlsKeyedVoiceChannel(rtc::Thread* thread, ChannelSession* session)
      : media_(new FakeVoiceMediaChannel(AudioOptions())),
        channel_(thread, nullptr, media_, session, "audio", false, true) {
    if (channel_.Init())
      rtp_ = session->paired("audio", 1);
  }

  // The RTP transport channel; null when the channel could not start.
  PairedTransportChannel* rtp() { return rtp_; }
  // Owned by the channel.
  FakeVoiceMediaChannel* media() { return media_; }
  VoiceChannel* channel() { return &channel_; }

  bool Negotiate() {
    std::unique_ptr<AudioContentDescription> content(
        new AudioContentDescription);
    content->AddCodec(AudioCodec(111, "opus", 48000, 0, 2, 0));
    return channel_.SetLocalContent(content.get(), CA_OFFER, nullptr) &&
           channel_.SetRemoteContent(content.get(), CA_ANSWER, nullptr);
  }

 private:
  FakeVoiceMediaChannel* const media_;
  VoiceChannel channel_;
  PairedTransportChannel* rtp_ = nullptr;
};

}  // namespace testing
}  // namespace cricket
