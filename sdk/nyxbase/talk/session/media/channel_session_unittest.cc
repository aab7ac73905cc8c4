// Voice and video channels over real sessions: ICE over virtual sockets,
// DTLS between the two sides, both contents bundled on one transport.
// Keys come from the handshake, packets go through the DTLS transport as
// SRTP, and each channel's bundle filter takes only its own payload types.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/testing/fakemediachannels.h"
#include "talk/session/media/channel.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/fake_network.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/client/basicportallocator.h"
#include "webrtc/ice/client/testing/loopback_session.h"

namespace cricket {
namespace {

using testing::LoopbackSession;

// 0x80 is RTP version 2 with no padding, extension or CSRCs, so the header ends at byte 12. Only
// the top and bottom bytes of the SSRC are written, which is enough for 0xA0 and 0xB0; an SSRC
// with bits set in between would lose them.
std::string Rtp(int pt, uint16_t seq, uint32_t ssrc) {
  std::string p(120, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = static_cast<char>(pt);
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  p[8] = static_cast<char>(ssrc >> 24);
  p[11] = static_cast<char>(ssrc);
  // The payload mixes in |seq|, so packets of one stream differ beyond their headers and a full
  // comparison notices a swapped or still encrypted body.
  for (size_t i = 12; i < p.size(); ++i)
    p[i] = static_cast<char>(i ^ seq);
  return p;
}

// Member order is lifetime order. Destruction runs backwards: the channels, then the session, then
// the identity and the allocator it holds as raw pointers, then the network manager the allocator
// uses.
struct Side {
  rtc::FakeNetworkManager network_manager;
  std::unique_ptr<BasicPortAllocator> allocator;
  std::unique_ptr<rtc::SSLIdentity> identity;
  std::unique_ptr<LoopbackSession> session;
  FakeVoiceMediaChannel* voice_media = nullptr;  // owned by the channels
  FakeVideoMediaChannel* video_media = nullptr;
  std::unique_ptr<VoiceChannel> voice;
  std::unique_ptr<VideoChannel> video;
};

class ChannelSessionTest : public ::testing::Test {
 protected:
  // The members from clock_ to factory_ each take the address of an earlier one, so their
  // declaration order must stay. The sessions are wired together before any description exists.
  ChannelSessionTest()
      : clock_(1000),
        vss_(&clock_),
        thread_(&vss_),
        current_(&thread_),
        factory_(&thread_) {
    SetUpSide(&caller_, "10.0.0.1", true);
    SetUpSide(&callee_, "2.2.2.2", false);
    LoopbackSession::Wire(caller_.session.get(), callee_.session.get());
  }
  // Destroys all four channels while both sessions still exist. Left to the members, callee_ would
  // go as a whole, session included, before the caller's channels.
  ~ChannelSessionTest() override {
    for (Side* s : {&caller_, &callee_}) {
      s->voice.reset();
      s->video.reset();
    }
  }

  // Builds one side from the bottom up, since each object takes pointers to those before it. The
  // channels get no engine, no RTCP transport of their own (false) and SRTP switched on (true).
  void SetUpSide(Side* s, const char* ip, bool initiator) {
    s->network_manager.AddInterface(rtc::SocketAddress(ip, 0));
    s->allocator.reset(new BasicPortAllocator(&s->network_manager, &factory_,
                                              ServerAddresses()));
    // Relay, TCP and STUN are off, so connecting needs nothing beyond local UDP ports on the
    // virtual network.
    s->allocator->set_flags(
        PORTALLOCATOR_DISABLE_RELAY | PORTALLOCATOR_DISABLE_TCP |
        PORTALLOCATOR_DISABLE_STUN | PORTALLOCATOR_ENABLE_SHARED_UFRAG);
    s->session.reset(
        new LoopbackSession(&thread_, &thread_, s->allocator.get(), initiator));
    s->identity.reset(rtc::SSLIdentity::Generate("id"));
    s->session->SetIdentity(s->identity.get());
    s->voice_media = new FakeVoiceMediaChannel(AudioOptions());
    s->video_media = new FakeVideoMediaChannel(VideoOptions(), nullptr);
    s->voice.reset(new VoiceChannel(&thread_, nullptr, s->voice_media,
                                    s->session.get(), "audio", false, true));
    s->video.reset(new VideoChannel(&thread_, nullptr, s->video_media,
                                    s->session.get(), "video", false, true));
  }

  // Both contents, bundled, with DTLS.
  SessionDescription* Describe(Side* s,
                               ConnectionRole role,
                               const std::string& ufrag) {
    SessionDescription* desc = new SessionDescription();
    // The digest of this side's own certificate; the other side checks the certificate shown in
    // the DTLS handshake against it.
    std::unique_ptr<rtc::SSLFingerprint> fp(
        rtc::SSLFingerprint::Create("sha-256", s->identity.get()));
    ContentGroup bundle("BUNDLE");
    // Both contents carry the same ufrag, password, role and fingerprint, as they share one
    // transport. "callr" gives a password of 5 + 18 = 23 characters, just over the 22 that ICE
    // demands.
    for (const char* name : {"audio", "video"}) {
      desc->AddTransportInfo(TransportInfo(
          name, TransportDescription(
                    NS_JINGLE_ICE_UDP, {}, ufrag, ufrag + "-password-password",
                    ICE_MODE_FULL, role, fp.get(), Candidates())));
      bundle.AddContentName(name);
    }
    desc->AddGroup(bundle);
    return desc;
  }

  // Plays offer and answer by hand, setting each description before pushing it down to the
  // transports. The caller offers actpass and the callee answers active, so the callee opens the
  // DTLS handshake as client and the caller is the server.
  void Connect() {
    std::string error;
    LoopbackSession* a = caller_.session.get();
    LoopbackSession* b = callee_.session.get();
    a->set_local_description(Describe(&caller_, SETUP_ACTPASS, "callr"));
    ASSERT_TRUE(
        a->PushdownTransportDescription(SOURCE_LOCAL, ACTION_OFFER, &error))
        << error;
    a->SetState(BaseSession::STATE_SENTINITIATE);
    b->set_remote_description(Describe(&caller_, SETUP_ACTPASS, "callr"));
    ASSERT_TRUE(
        b->PushdownTransportDescription(SOURCE_REMOTE, ACTION_OFFER, &error))
        << error;
    b->set_local_description(Describe(&callee_, SETUP_ACTIVE, "calle"));
    ASSERT_TRUE(
        b->PushdownTransportDescription(SOURCE_LOCAL, ACTION_ANSWER, &error))
        << error;
    // Bundling is switched on for a side only after it has both the offer and the answer; the
    // caller gets there a few lines later.
    ASSERT_TRUE(b->MaybeEnableMuxingSupport());
    b->SetState(BaseSession::STATE_SENTACCEPT);
    a->set_remote_description(Describe(&callee_, SETUP_ACTIVE, "calle"));
    ASSERT_TRUE(
        a->PushdownTransportDescription(SOURCE_REMOTE, ACTION_ANSWER, &error))
        << error;
    ASSERT_TRUE(a->MaybeEnableMuxingSupport());
    a->SetState(BaseSession::STATE_RECEIVEDACCEPT);
  }

  // Media contents: offer from the caller, answer from the callee.
  void Negotiate() {
    // One pair of descriptions serves as offer and answer on both sides. The payload types 111 and
    // 100 must differ, because they tell voice from video on the shared transport, and
    // multiplexing must be on, because the channels have no RTCP transport.
    AudioContentDescription audio;
    audio.AddCodec(AudioCodec(111, "opus", 48000, 0, 2, 0));
    audio.set_rtcp_mux(true);
    VideoContentDescription video;
    video.AddCodec(VideoCodec(100, "VP8"));
    video.set_rtcp_mux(true);
    std::string error;
    ASSERT_TRUE(caller_.voice->SetLocalContent(&audio, CA_OFFER, &error));
    ASSERT_TRUE(caller_.video->SetLocalContent(&video, CA_OFFER, &error));
    ASSERT_TRUE(callee_.voice->SetRemoteContent(&audio, CA_OFFER, &error));
    ASSERT_TRUE(callee_.video->SetRemoteContent(&video, CA_OFFER, &error));
    ASSERT_TRUE(callee_.voice->SetLocalContent(&audio, CA_ANSWER, &error));
    ASSERT_TRUE(callee_.video->SetLocalContent(&video, CA_ANSWER, &error));
    ASSERT_TRUE(caller_.voice->SetRemoteContent(&audio, CA_ANSWER, &error));
    ASSERT_TRUE(caller_.video->SetRemoteContent(&video, CA_ANSWER, &error))
        << error;
  }

  bool AllWritable() {
    for (Side* s : {&caller_, &callee_}) {
      if (!s->voice->writable() || !s->video->writable())
        return false;
    }
    return true;
  }

  // Pumps in steps of 10 ms and rounds up: Run(25) makes three calls.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10)
      thread_.ProcessMessages(10);
  }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory factory_;
  Side caller_;
  Side callee_;
};

TEST_F(ChannelSessionTest, BundledVoiceAndVideoWithDtlsKeys) {
  for (Side* s : {&caller_, &callee_}) {
    ASSERT_TRUE(s->voice->Init());
    ASSERT_TRUE(s->video->Init());
    s->voice->Enable(true);
    s->video->Enable(true);
  }
  // A fatal assertion in a helper ends just that helper; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(Negotiate());
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Gives ICE and DTLS at most 1000 steps of 10 ms, and stops as soon as all four channels are
  // writable.
  for (int t = 0; t < 10000 && !AllWritable(); t += 10)
    thread_.ProcessMessages(10);
  ASSERT_TRUE(AllWritable());
  for (Side* s : {&caller_, &callee_}) {
    // Negotiate put no cryptos into the contents, so the keys can only have come from the
    // handshake.
    EXPECT_TRUE(s->voice->secure_dtls());
    EXPECT_TRUE(s->video->secure_dtls());
    EXPECT_TRUE(s->voice_media->sending());
    EXPECT_TRUE(s->video_media->sending());
  }

  // Voice runs from caller to callee and video the other way, so the keys of both directions are
  // used.
  for (uint16_t seq = 1; seq <= 3; ++seq) {
    const std::string voice = Rtp(111, seq, 0xA0);
    const std::string video = Rtp(100, seq, 0xB0);
    ASSERT_TRUE(caller_.voice_media->SendRtp(voice.data(), voice.size()));
    ASSERT_TRUE(callee_.video_media->SendRtp(video.data(), video.size()));
  }
  // A successful send says nothing about arrival; the packets cross the virtual network while the
  // thread is pumped.
  Run(200);
  // Each packet reached its own kind only, unprotected.
  ASSERT_EQ(3u, callee_.voice_media->rtp_packets().size());
  EXPECT_EQ(Rtp(111, 3, 0xA0), callee_.voice_media->rtp_packets()[2]);
  EXPECT_TRUE(callee_.video_media->rtp_packets().empty());
  ASSERT_EQ(3u, caller_.video_media->rtp_packets().size());
  EXPECT_EQ(Rtp(100, 1, 0xB0), caller_.video_media->rtp_packets()[0]);
  EXPECT_TRUE(caller_.voice_media->rtp_packets().empty());
}

}  // namespace
}  // namespace cricket
