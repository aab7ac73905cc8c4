/*
 * Drives voice and video channels between fake media channels and fake transports, covering packet
 * routing, SRTP keys from SDES and DTLS, offers and answers, stream lists, readiness and error
 * signals. A packet sent through media1_ passes channel1_, leaves on rtp1(), arrives at rtp2() and
 * climbs through channel2_ to media2_, so a test can compare plain bytes at the ends with wire
 * bytes in sent(). CreateChannels has to run before the helpers that use media1_ or the
 * transports. Tests then negotiate content and make transports writable, in whichever order the
 * case needs.
 */
#include "talk/session/media/channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "talk/media/base/testing/fakemediachannels.h"
#include "talk/media/base/testing/fakemediaengine.h"
#include "talk/session/media/audiomonitor.h"
#include "webrtc/base/base64.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

using testing::ChannelSession;
using testing::PairedTransportChannel;

const uint32_t kSsrc1 = 0x1111;
const uint32_t kSsrc2 = 0x2222;

// The timestamp stays zero and each payload byte is its own index, so the same arguments give the
// same packet and tests can compare whole strings.
std::string RtpPacket(int pt, uint16_t seq, uint32_t ssrc, size_t size = 40) {
  std::string p(size, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = static_cast<char>(pt);
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  p[8] = static_cast<char>(ssrc >> 24);
  p[9] = static_cast<char>(ssrc >> 16);
  p[10] = static_cast<char>(ssrc >> 8);
  p[11] = static_cast<char>(ssrc);
  for (size_t i = 12; i < size; ++i)
    p[i] = static_cast<char>(i);
  return p;
}

// A receiver report without blocks from |ssrc|.
std::string RtcpPacket(uint32_t ssrc = kSsrc1, size_t size = 8) {
  // The length word stays 1, meaning 8 bytes, whatever |size| is; a 12-byte packet therefore
  // carries 4 bytes past its stated end.
  std::string p(size, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = static_cast<char>(201);
  p[3] = 1;
  p[4] = static_cast<char>(ssrc >> 24);
  p[7] = static_cast<char>(ssrc);
  return p;
}

// Different seeds give different keys: seed 1 starts at byte value 3, seed 2 at 6.
std::string KeyText(uint8_t seed) {
  std::string key(kSrtpMasterKeyLen, '\0');
  for (size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<char>(seed * 3 + i);
  return "inline:" + rtc::Base64::Encode(key);
}

// An empty |ssrcs| has a meaning of its own: in an update it asks for the stream with that id to
// be removed.
StreamParams Stream(const std::string& id,
                    std::vector<uint32_t> ssrcs,
                    const std::string& sync_label = "") {
  StreamParams sp;
  sp.id = id;
  sp.ssrcs = ssrcs;
  sp.sync_label = sync_label;
  return sp;
}

// Declared without a body, so a content type without a specialisation fails to link. The default
// for |dir| has to stand here, as a specialisation may not carry one.
template <class Content>
std::unique_ptr<Content> MakeContent(bool rtcp_mux,
                                     const std::vector<CryptoParams>& cryptos,
                                     MediaContentDirection dir = MD_SENDRECV);

// Two codecs, so the tests count two, and one of them has payload type 0, which must be accepted
// like any other number.
template <>
std::unique_ptr<AudioContentDescription> MakeContent(
    bool rtcp_mux,
    const std::vector<CryptoParams>& cryptos,
    MediaContentDirection dir) {
  std::unique_ptr<AudioContentDescription> c(new AudioContentDescription);
  c->AddCodec(AudioCodec(111, "opus", 48000, 0, 2, 0));
  c->AddCodec(AudioCodec(0, "PCMU", 8000, 64000, 1, 0));
  c->set_rtcp_mux(rtcp_mux);
  c->set_cryptos(cryptos);
  c->set_direction(dir);
  return c;
}

template <>
std::unique_ptr<VideoContentDescription> MakeContent(
    bool rtcp_mux,
    const std::vector<CryptoParams>& cryptos,
    MediaContentDirection dir) {
  std::unique_ptr<VideoContentDescription> c(new VideoContentDescription);
  c->AddCodec(VideoCodec(100, "VP8"));
  c->set_rtcp_mux(rtcp_mux);
  c->set_cryptos(cryptos);
  c->set_direction(dir);
  return c;
}

// Records what the channels signal. As a has_slots it disconnects itself when destroyed, so a
// counter local to a test may go before the fixture's channel does.
struct SignalCounter : public sigslot::has_slots<> {
  void OnFirst(BaseChannel*) { ++first_packets; }
  // Keeps the flag and not just a count, so a test sees which transport failed: false is the RTP
  // one.
  void OnDtlsFailure(BaseChannel*, bool rtcp) { dtls_failures.push_back(rtcp); }
  // Codes are stored as int so that voice and video errors, which are different enums, fit the
  // same list.
  void OnVoiceError(VoiceChannel*, uint32_t ssrc, VoiceMediaChannel::Error e) {
    errors.emplace_back(ssrc, static_cast<int>(e));
  }
  void OnVideoError(VideoChannel*, uint32_t ssrc, VideoMediaChannel::Error e) {
    errors.emplace_back(ssrc, static_cast<int>(e));
  }
  void OnAudioInfo(VoiceChannel*, const AudioInfo& info) {
    infos.push_back(info);
  }
  int first_packets = 0;
  std::vector<bool> dtls_failures;
  std::vector<std::pair<uint32_t, int>> errors;
  std::vector<AudioInfo> infos;
};

// Two channels of one kind, each on its own session, whose transport
// channels are paired with each other. One thread is worker and signalling
// thread of both; posts run when the test pumps.
template <class Channel, class MediaChannelT, class Content>
class ChannelPairTest : public ::testing::Test {
 public:
  // current_ is set up first, so the sessions and all later objects are created with thread_ as
  // the current thread.
  ChannelPairTest()
      : current_(&thread_),
        session1_(&thread_, &thread_),
        session2_(&thread_, &thread_) {}
  // The channels go while the sessions and the thread still exist; the last Pump then runs
  // whatever their destruction posted.
  ~ChannelPairTest() override {
    channel1_.reset();
    channel2_.reset();
    Pump();
  }

  // Defined once for each kind further down. The channel built on the result owns it.
  static MediaChannelT* NewMediaChannel();

  // |rtcp1| and |rtcp2| say whether a channel gets an RTCP transport of its own, |use_srtp1| and
  // |use_srtp2| whether SDES is on. Signals are connected for channel 1 only; a test that watches
  // channel 2 connects its own counter.
  void CreateChannels(bool rtcp1 = true,
                      bool rtcp2 = true,
                      bool use_srtp1 = true,
                      bool use_srtp2 = true) {
    media1_ = NewMediaChannel();
    media2_ = NewMediaChannel();
    channel1_.reset(new Channel(&thread_, &engine_, media1_, &session1_,
                                "content", rtcp1, use_srtp1));
    channel2_.reset(new Channel(&thread_, &engine_, media2_, &session2_,
                                "content", rtcp2, use_srtp2));
    ASSERT_TRUE(channel1_->Init());
    ASSERT_TRUE(channel2_->Init());
    channel1_->SignalFirstPacketReceived.connect(&counter1_,
                                                 &SignalCounter::OnFirst);
    channel1_->SignalDtlsSetupFailure.connect(&counter1_,
                                              &SignalCounter::OnDtlsFailure);
    PairedTransportChannel::Connect(rtp1(), rtp2());
    // With an RTCP transport missing on either side there is nothing to pair, and the helper for
    // that side answers null.
    if (rtcp1 && rtcp2)
      PairedTransportChannel::Connect(rtcp1_tc(), rtcp2_tc());
  }

  // Component 1 is RTP, component 2 RTCP. The lookup runs on each call, so the answer turns null
  // once a channel has given the transport back, as after a final multiplexing answer.
  PairedTransportChannel* rtp1() { return session1_.paired("content", 1); }
  PairedTransportChannel* rtp2() { return session2_.paired("content", 1); }
  PairedTransportChannel* rtcp1_tc() { return session1_.paired("content", 2); }
  PairedTransportChannel* rtcp2_tc() { return session2_.paired("content", 2); }

  // Skips missing transports, so it works with and without separate RTCP.
  void SetWritable() {
    for (PairedTransportChannel* tc :
         {rtp1(), rtp2(), rtcp1_tc(), rtcp2_tc()}) {
      if (tc)
        tc->SetWritable(true);
    }
  }

  // Offer from channel 1, answer from channel 2.
  bool Negotiate(bool rtcp_mux,
                 const std::vector<CryptoParams>& offer_cryptos,
                 const std::vector<CryptoParams>& answer_cryptos) {
    // Both contents differ only in their cryptos; the codecs are the same on both sides.
    std::unique_ptr<Content> offer =
        MakeContent<Content>(rtcp_mux, offer_cryptos);
    std::unique_ptr<Content> answer =
        MakeContent<Content>(rtcp_mux, answer_cryptos);
    std::string error;
    // Each description is set locally before the other side sees it, and the offer is in place on
    // both sides before the answer. The && chain stops at the first refusal.
    bool ok = channel1_->SetLocalContent(offer.get(), CA_OFFER, &error) &&
              channel2_->SetRemoteContent(offer.get(), CA_OFFER, &error) &&
              channel2_->SetLocalContent(answer.get(), CA_ANSWER, &error) &&
              channel1_->SetRemoteContent(answer.get(), CA_ANSWER, &error);
    // Puts the channel's own message into the test output, where the returned false alone would
    // not say which step failed.
    EXPECT_EQ("", error);
    return ok;
  }
  // Channel 1 sends with key 1 and receives with key 2, so a mix-up of the directions makes every
  // packet fail.
  bool NegotiateSdes(bool rtcp_mux = false) {
    return Negotiate(rtcp_mux,
                     {CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(1), "")},
                     {CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(2), "")});
  }

  // Runs the messages that are due; delayed ones wait for the fake clock.
  void Pump() {
    // The limit of 1000 rounds keeps a message that posts itself again without delay from hanging
    // the test.
    for (int i = 0; i < 1000 && thread_.GetDelay() == 0; ++i)
      thread_.ProcessMessages(0);
  }

  // Enters through the media channel, so the packet takes the channel's whole sending path.
  bool SendRtp1(const std::string& packet) {
    return media1_->SendRtp(packet.data(), packet.size());
  }
  bool SendRtcp1(const std::string& packet) {
    return media1_->SendRtcp(packet.data(), packet.size());
  }

  // The thread comes first because the sessions and channels hold pointers to it and must be
  // destroyed before it.
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  FakeMediaEngine engine_;
  ChannelSession session1_;
  ChannelSession session2_;
  // Owned by channel1_ and channel2_; both pointers are stale once the channel is reset, until
  // CreateChannels sets them again.
  MediaChannelT* media1_ = nullptr;
  MediaChannelT* media2_ = nullptr;
  std::unique_ptr<Channel> channel1_;
  std::unique_ptr<Channel> channel2_;
  SignalCounter counter1_;
};

template <>
FakeVoiceMediaChannel*
ChannelPairTest<VoiceChannel, FakeVoiceMediaChannel, AudioContentDescription>::
    NewMediaChannel() {
  return new FakeVoiceMediaChannel(AudioOptions());
}

template <>
FakeVideoMediaChannel*
ChannelPairTest<VideoChannel, FakeVideoMediaChannel, VideoContentDescription>::
    NewMediaChannel() {
  return new FakeVideoMediaChannel(VideoOptions(), nullptr);
}

// The typedef names double as the test suite names.
typedef ChannelPairTest<VoiceChannel,
                        FakeVoiceMediaChannel,
                        AudioContentDescription>
    VoiceChannelTest;
typedef ChannelPairTest<VideoChannel,
                        FakeVideoMediaChannel,
                        VideoContentDescription>
    VideoChannelTest;

// Init.

TEST_F(VoiceChannelTest, InitBindsTransportsAndOffersSuites) {
  // Channel 2 is made without an RTCP transport to show the null answers below.
  CreateChannels(true, false);
  ASSERT_TRUE(rtp1() && rtcp1_tc());
  EXPECT_EQ(rtp1(), channel1_->transport_channel());
  EXPECT_EQ(rtcp1_tc(), channel1_->rtcp_transport_channel());
  // RTP offers both suites, the one with the short tag first. RTCP is offered the 80-bit tag
  // alone.
  EXPECT_EQ(std::vector<std::string>(
                {"AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"}),
            rtp1()->srtp_ciphers());
  EXPECT_EQ(std::vector<std::string>({"AES_CM_128_HMAC_SHA1_80"}),
            rtcp1_tc()->srtp_ciphers());
  EXPECT_EQ(nullptr, rtcp2_tc());
  EXPECT_EQ(nullptr, channel2_->rtcp_transport_channel());
}

TEST_F(VideoChannelTest, InitFailsWithoutTransportOrSuites) {
  // These channels are local because CreateChannels asserts that Init succeeds, and here it must
  // fail.
  media1_ = NewMediaChannel();
  session1_.RefuseComponent(2);
  VideoChannel no_rtcp(&thread_, &engine_, media1_, &session1_, "v", true,
                       true);
  EXPECT_FALSE(no_rtcp.Init());

  media2_ = NewMediaChannel();
  // The transport is created ahead of the channel so that the refusal is in place when Init offers
  // its suites.
  session2_.CreateChannel("v", 1);
  session2_.paired("v", 1)->SetSrtpCiphersRefused(true);
  VideoChannel refused(&thread_, &engine_, media2_, &session2_, "v", false,
                       true);
  EXPECT_FALSE(refused.Init());
  // The fakes belong to the two local channels and die with them, so the fixture must not keep the
  // pointers.
  media1_ = media2_ = nullptr;
}

// The packet path.

TEST_F(VoiceChannelTest, SizeLimitsBothWays) {
  CreateChannels();
  SetWritable();
  ASSERT_TRUE(Negotiate(false, {}, {}));
  rtc::LogCapture log;
  // Each limit is tried on both sides. RTP passes from 12 bytes, its fixed header, and RTCP from
  // 4; both stop after 2048.
  struct {
    bool rtcp;
    size_t size;
    bool passes;
  } const cases[] = {
      {false, 11, false},   {false, 12, true},   {false, 2048, true},
      {false, 2049, false}, {true, 3, false},    {true, 4, true},
      {true, 2048, true},   {true, 2049, false},
  };
  for (const auto& c : cases) {
    const std::string packet =
        c.rtcp ? RtcpPacket(kSsrc1, c.size) : RtpPacket(111, 1, kSsrc1, c.size);
    // Counts both transports together, so one comparison serves the RTP and the RTCP cases.
    const size_t before = rtp2()->sent().size() + rtcp2_tc()->sent().size();
    rtc::Buffer buffer(packet.data(), packet.size(), 4096);
    // A packet sent by channel 2 crosses the pair and lands in media1_, which is why the count of
    // received packets is taken after this and before Deliver.
    EXPECT_EQ(c.passes, c.rtcp ? channel2_->SendRtcp(&buffer, -1)
                               : channel2_->SendPacket(&buffer, -1))
        << c.size;
    EXPECT_EQ(before + (c.passes ? 1 : 0),
              rtp2()->sent().size() + rtcp2_tc()->sent().size());
    // Incoming on the matching transport.
    const size_t received =
        media1_->rtp_packets().size() + media1_->rtcp_packets().size();
    (c.rtcp ? rtcp1_tc() : rtp1())->Deliver(packet);
    EXPECT_EQ(received + (c.passes ? 1 : 0),
              media1_->rtp_packets().size() + media1_->rtcp_packets().size())
        << c.size;
  }
  EXPECT_TRUE(
      log.Contains("Dropping outgoing content RTP packet: wrong size=11"));
  EXPECT_TRUE(
      log.Contains("Dropping outgoing content RTCP packet: wrong size=3"));
  EXPECT_TRUE(
      log.Contains("Dropping outgoing content RTP packet: wrong size=2049"));
  EXPECT_TRUE(
      log.Contains("Dropping incoming content RTP packet: wrong size=11"));
  EXPECT_TRUE(
      log.Contains("Dropping incoming content RTCP packet: wrong size=2049"));
}

TEST_F(VoiceChannelTest, NothingGoesOutOnAnUnwritableTransport) {
  CreateChannels();
  // Content is agreed first, so an unwritable transport is the only thing left to refuse the
  // packet.
  ASSERT_TRUE(Negotiate(false, {}, {}));
  EXPECT_FALSE(SendRtp1(RtpPacket(111, 1, kSsrc1)));
  // The packet is refused, not queued: nothing goes out later when the transport turns writable.
  EXPECT_TRUE(rtp1()->sent().empty());
  rtp1()->SetWritable(true);
  EXPECT_TRUE(SendRtp1(RtpPacket(111, 1, kSsrc1)));
  // RTCP has its own transport, not yet writable.
  EXPECT_FALSE(SendRtcp1(RtcpPacket()));
}

TEST_F(VoiceChannelTest, RtcpTellsItselfApart) {
  CreateChannels();
  SetWritable();
  // Channel 1 offered multiplexing; channel 2 has not answered.
  std::unique_ptr<AudioContentDescription> offer =
      MakeContent<AudioContentDescription>(true, {});
  // The two channels now stand at different points: channel 1 has sent an offer to multiplex,
  // channel 2 has received it.
  ASSERT_TRUE(channel1_->SetLocalContent(offer.get(), CA_OFFER, nullptr));
  ASSERT_TRUE(channel2_->SetRemoteContent(offer.get(), CA_OFFER, nullptr));

  // On the RTCP transport everything is RTCP, even what looks like RTP.
  rtcp1_tc()->Deliver(RtpPacket(111, 1, kSsrc2));
  EXPECT_EQ(1u, media1_->rtcp_packets().size());
  // On the RTP transport: RTCP once we offered multiplexing.
  rtp1()->Deliver(RtcpPacket(kSsrc2));
  EXPECT_EQ(2u, media1_->rtcp_packets().size());
  EXPECT_TRUE(media1_->rtp_packets().empty());
  // A received offer is not enough; the packet then goes to the bundle
  // filter as RTP, whose payload types know nothing of it.
  rtp2()->Deliver(RtcpPacket(kSsrc1));
  // Read as RTP, the second byte 201 gives payload type 201 & 0x7F = 73, which is not among the
  // announced types.
  EXPECT_TRUE(media2_->rtcp_packets().empty());
  EXPECT_TRUE(media2_->rtp_packets().empty());
  // RTP of a payload type nobody announced is not ours.
  rtp2()->Deliver(RtpPacket(99, 1, kSsrc1));
  EXPECT_TRUE(media2_->rtp_packets().empty());
  // Announced after the local description: now ours, unannounced SSRC too.
  std::unique_ptr<AudioContentDescription> answer =
      MakeContent<AudioContentDescription>(true, {});
  ASSERT_TRUE(channel2_->SetLocalContent(answer.get(), CA_ANSWER, nullptr));
  rtp2()->Deliver(RtpPacket(111, 1, 0xDEAD));
  EXPECT_EQ(1u, media2_->rtp_packets().size());
  rtp2()->Deliver(RtcpPacket(0xBEEF));
  EXPECT_EQ(1u, media2_->rtcp_packets().size());
  // The final answer dropped channel 2's RTCP transport.
  EXPECT_EQ(nullptr, channel2_->rtcp_transport_channel());
}

TEST_F(VoiceChannelTest, FirstRtpPacketPostsOnce) {
  CreateChannels();
  SetWritable();
  ASSERT_TRUE(Negotiate(false, {}, {}));
  // RTCP arriving first must not count as the first packet.
  rtcp1_tc()->Deliver(RtcpPacket());
  Pump();
  EXPECT_EQ(0, counter1_.first_packets);
  rtp1()->Deliver(RtpPacket(111, 1, kSsrc2));
  rtp1()->Deliver(RtpPacket(111, 2, kSsrc2));
  // The flag is set during delivery, while the signal waits in the queue until the thread is
  // pumped.
  EXPECT_TRUE(channel1_->has_received_packet());
  EXPECT_EQ(0, counter1_.first_packets);  // posted, not raised
  Pump();
  EXPECT_EQ(1, counter1_.first_packets);
  rtp1()->Deliver(RtpPacket(111, 3, kSsrc2));
  Pump();
  EXPECT_EQ(1, counter1_.first_packets);
}

TEST_F(VoiceChannelTest, SecureRequiredDropsBothWays) {
  CreateChannels();
  SetWritable();
  std::unique_ptr<AudioContentDescription> local =
      MakeContent<AudioContentDescription>(false, {});
  // Required crypto comes from the local description, so setting it on this one is enough for
  // channel 1.
  local->set_crypto_required(CT_SDES);
  rtc::LogCapture log;
  // The offer without cryptos leaves SRTP inactive.
  ASSERT_TRUE(channel1_->SetLocalContent(local.get(), CA_OFFER, nullptr));
  EXPECT_TRUE(channel1_->secure_required());
  // The transport is writable, so the refusal comes from the missing keys and not from the
  // transport.
  EXPECT_FALSE(SendRtp1(RtpPacket(111, 1, kSsrc1)));
  EXPECT_FALSE(SendRtcp1(RtcpPacket()));
  EXPECT_TRUE(rtp1()->sent().empty());
  rtp1()->Deliver(RtpPacket(111, 1, kSsrc2));
  rtcp1_tc()->Deliver(RtcpPacket());
  EXPECT_TRUE(media1_->rtp_packets().empty());
  EXPECT_TRUE(media1_->rtcp_packets().empty());
  EXPECT_TRUE(
      log.Contains("Can't send outgoing RTP packet when SRTP is "
                   "inactive and crypto is required"));
  EXPECT_TRUE(
      log.Contains("Can't send outgoing RTCP packet when SRTP is "
                   "inactive and crypto is required"));
  EXPECT_TRUE(
      log.Contains("Can't process incoming RTP packet when SRTP is "
                   "inactive and crypto is required"));
}

// use_srtp_ only decides about SDES: with keys in place, packets are
// protected either way.
TEST_F(VoiceChannelTest, UseSrtpFlag) {
  // The middle row is the telling one: SDES is off for channel 1, yet required crypto in its own
  // description makes it take the cryptos.
  struct {
    bool use_srtp;
    bool required;
    bool secure;
  } const cases[] = {
      {true, false, true},
      {false, true, true},
      {false, false, false},  // the cryptos are ignored
  };
  for (const auto& c : cases) {
    // The old channels must give back their "content" transports before new ones ask the same
    // sessions for them.
    channel1_.reset();
    channel2_.reset();
    // An answerer learns of required crypto only from its own (later)
    // description, so it keeps SDES on.
    CreateChannels(false, false, c.use_srtp, c.use_srtp || c.required);
    SetWritable();
    std::unique_ptr<AudioContentDescription> offer =
        MakeContent<AudioContentDescription>(
            false, {CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(1), "")});
    std::unique_ptr<AudioContentDescription> answer =
        MakeContent<AudioContentDescription>(
            false, {CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(2), "")});
    if (c.required) {
      offer->set_crypto_required(CT_SDES);
      answer->set_crypto_required(CT_SDES);
    }
    ASSERT_TRUE(channel1_->SetLocalContent(offer.get(), CA_OFFER, nullptr));
    ASSERT_TRUE(channel2_->SetRemoteContent(offer.get(), CA_OFFER, nullptr));
    ASSERT_TRUE(channel2_->SetLocalContent(answer.get(), CA_ANSWER, nullptr));
    ASSERT_TRUE(channel1_->SetRemoteContent(answer.get(), CA_ANSWER, nullptr));
    // Both ends must agree; with one side keyed and the other not, the packet could not come
    // through unchanged below.
    EXPECT_EQ(c.secure, channel1_->secure());
    EXPECT_EQ(c.secure, channel2_->secure());

    const std::string packet = RtpPacket(111, 1, kSsrc1);
    ASSERT_TRUE(SendRtp1(packet));
    ASSERT_EQ(1u, rtp1()->sent().size());
    // On the wire the packet must differ from the plain one exactly when keys are in place.
    EXPECT_EQ(c.secure, rtp1()->sent()[0] != packet);
    // The suite adds an 80-bit tag, so 40 bytes become 50; without keys the size stays 40.
    EXPECT_EQ(packet.size() + (c.secure ? 10 : 0), rtp1()->sent()[0].size());
    ASSERT_EQ(1u, media2_->rtp_packets().size());
    EXPECT_EQ(packet, media2_->rtp_packets()[0]);
    // SDES keys never ask the transport to bypass DTLS.
    EXPECT_EQ(0, rtp1()->sent_flags()[0]);
  }
}

// Packets from media threads move to the worker thread; the sender hears
// true at once.
TEST_F(VoiceChannelTest, SendsFromOtherThreads) {
  CreateChannels();
  ASSERT_TRUE(NegotiateSdes());
  // Only the RTP transport is made writable, which sets up the late RTCP refusal below.
  rtp1()->SetWritable(true);
  bool rtp_result = false, rtcp_result = false;
  // Starts at 1 so that the expected 0 can only come from the media thread's reading.
  size_t left_in_buffer = 1;
  std::thread media_thread([&]() {
    // 64 bytes of room for a 40-byte packet, so the 10-byte tag fits behind it.
    rtc::Buffer packet(RtpPacket(111, 1, kSsrc1).data(), 40, 64);
    rtp_result = channel1_->SendPacket(&packet, 46);
    // Zero afterwards shows that the bytes were taken out of the caller's buffer for the trip to
    // the worker thread.
    left_in_buffer = packet.size();
    // Refused later: the RTCP transport is not writable.
    rtcp_result = media1_->SendRtcp(RtcpPacket().data(), 8);
  });
  // The results are plain variables; the join makes them readable here without a lock.
  media_thread.join();
  EXPECT_TRUE(rtp_result);
  EXPECT_TRUE(rtcp_result);
  EXPECT_EQ(0u, left_in_buffer);
  // The sender already has its answer, but the packet still sits in the queue of thread_, which
  // has not been pumped.
  EXPECT_TRUE(rtp1()->sent().empty());
  Pump();
  ASSERT_EQ(1u, rtp1()->sent().size());
  // 40 bytes and the 10-byte tag: protection happened on the worker thread, after the move.
  EXPECT_EQ(50u, rtp1()->sent()[0].size());
  // The worker refused it silently, long after the sender had heard true.
  EXPECT_TRUE(rtcp1_tc()->sent().empty());
  ASSERT_EQ(1u, media2_->rtp_packets().size());
}

// RTCP queued by media threads still goes out when the channel goes; RTP
// does not.
TEST_F(VoiceChannelTest, QueuedRtcpIsFlushedAtDestruction) {
  CreateChannels();
  SetWritable();
  ASSERT_TRUE(NegotiateSdes());
  // Sending from another thread is what queues the packets; from this one they would go straight
  // to the transport.
  std::thread media_thread([&]() {
    media1_->SendRtp(RtpPacket(111, 1, kSsrc1).data(), 40);
    media1_->SendRtcp(RtcpPacket(kSsrc1).data(), 8);
    media1_->SendRtcp(RtcpPacket(kSsrc1, 12).data(), 12);
  });
  media_thread.join();
  // Destroying the channel gives both transports back, after which the helpers answer null and
  // sent() is out of reach. Taps set up beforehand keep their own copies of what passes.
  PairedTransportChannel* rtcp = rtcp1_tc();
  PairedTransportChannel* rtp = rtp1();
  std::vector<std::string> rtcp_sent, rtp_sent;
  rtcp->SetTap([&rtcp_sent](std::string* p, int) {
    rtcp_sent.push_back(*p);
    return true;
  });
  rtp->SetTap([&rtp_sent](std::string* p, int) {
    rtp_sent.push_back(*p);
    return true;
  });
  channel1_.reset();
  ASSERT_EQ(2u, rtcp_sent.size());
  // SRTCP adds a 4-byte index and a 10-byte tag, 14 in all: 8 becomes 22, and 12 becomes 26.
  EXPECT_EQ(8u + 14u, rtcp_sent[0].size());
  EXPECT_EQ(12u + 14u, rtcp_sent[1].size());
  EXPECT_TRUE(rtp_sent.empty());
  // The queued RTP was removed as well, so no message is left that refers to the destroyed
  // channel.
  EXPECT_TRUE(thread_.empty());
  // The taps return true and let the packets go on, so channel 2 must be able to open both.
  ASSERT_EQ(2u, media2_->rtcp_packets().size());
  // The transports went back to the session.
  EXPECT_EQ(nullptr, session1_.paired("content", 1));
  EXPECT_EQ(nullptr, session1_.paired("content", 2));
}

TEST_F(VoiceChannelTest, WouldBlockClearsOnlyThatTransport) {
  CreateChannels();
  ASSERT_TRUE(Negotiate(false, {}, {}));
  // A transport that becomes writable is ready to send.
  rtp1()->SetWritable(true);
  EXPECT_FALSE(media1_->ready_to_send());  // RTCP side not ready yet
  rtcp1_tc()->SetWritable(true);
  // The media channel hears "ready" only when the RTP and the RTCP transport are both ready.
  EXPECT_TRUE(media1_->ready_to_send());

  rtc::LogCapture log;
  // The transport now answers 0 bytes sent and a would-block error to each send.
  rtp1()->SetSendResult(0, testing::kWouldBlockError);
  EXPECT_FALSE(SendRtp1(RtpPacket(111, 1, kSsrc1)));
  EXPECT_TRUE(log.Contains("Got EWOULDBLOCK from socket."));
  // Losing one transport is enough to take readiness away.
  EXPECT_FALSE(media1_->ready_to_send());
  rtp1()->SetSendResult(-1, 0);
  // RTCP still counts as ready: the RTP side alone brings it back.
  rtp1()->RaiseReadyToSend();
  EXPECT_TRUE(media1_->ready_to_send());

  // Another error does not touch readiness.
  rtp1()->SetSendResult(3, 10054);
  // The transport claims 3 of 40 bytes, and a short send counts as failed just like an error
  // result.
  EXPECT_FALSE(SendRtp1(RtpPacket(111, 2, kSsrc1)));
  EXPECT_TRUE(media1_->ready_to_send());
}

TEST_F(VoiceChannelTest, SetOptionByTransport) {
  // Channel 2 lacks the RTCP transport, so its RTCP option has nowhere to go and answers -1.
  CreateChannels(true, false);
  using NI = MediaChannel::NetworkInterface;
  EXPECT_EQ(0, channel1_->SetOption(NI::ST_RTP, rtc::Socket::OPT_DSCP, 46));
  EXPECT_EQ(0, channel1_->SetOption(NI::ST_RTCP, rtc::Socket::OPT_DSCP, 34));
  EXPECT_EQ(-1, channel2_->SetOption(NI::ST_RTCP, rtc::Socket::OPT_DSCP, 34));
  EXPECT_EQ(-1, channel1_->SetOption(static_cast<NI::SocketType>(7),
                                     rtc::Socket::OPT_DSCP, 1));
  // One option on each transport, with its own value: neither call touched the other transport.
  ASSERT_EQ(1u, rtp1()->options().size());
  EXPECT_EQ(46, rtp1()->options()[0].second);
  ASSERT_EQ(1u, rtcp1_tc()->options().size());
  EXPECT_EQ(34, rtcp1_tc()->options()[0].second);
}

// Writability and keying from DTLS.

// 60 bytes of exported material: client key, server key, client salt,
// server salt.
std::string Material() {
  // The bytes rise from 0xA0 to 0xDB without repeating, so each of the four sections is different
  // and a wrong offset gives a wrong key.
  std::string m(60, '\0');
  for (size_t i = 0; i < m.size(); ++i)
    m[i] = static_cast<char>(0xA0 + i);
  return m;
}

// An SRTP master key is the 16-byte key followed by its 14-byte salt. The client's parts lie at 0
// to 15 and at 32 to 45.
std::string ClientMasterKey(const std::string& m) {
  return m.substr(0, 16) + m.substr(32, 14);
}
// The server's parts lie right behind the client's: the key at 16 to 31, the salt at 46 to 59.
std::string ServerMasterKey(const std::string& m) {
  return m.substr(16, 16) + m.substr(46, 14);
}

TEST_F(VideoChannelTest, DtlsKeysSplitByRole) {
  CreateChannels(false, false);
  const std::string m = Material();
  // Both ends export the same material, as after a real handshake; the opposite roles decide which
  // half each one sends with.
  rtp1()->SetDtls(true, rtc::SSL_CLIENT, kCsAesCm128HmacSha1_80, m);
  rtp2()->SetDtls(true, rtc::SSL_SERVER, kCsAesCm128HmacSha1_80, m);
  ASSERT_TRUE(Negotiate(false, {}, {}));
  // Turning writable is what makes the channels fetch their DTLS keys, so the roles and material
  // must be set before this.
  SetWritable();
  EXPECT_TRUE(channel1_->secure_dtls());
  EXPECT_TRUE(channel2_->secure_dtls());
  // The label that DTLS-SRTP prescribes, asked for once on the single transport.
  EXPECT_EQ(std::vector<std::string>({"EXTRACTOR-dtls_srtp"}),
            rtp1()->export_labels());

  // The client's packet opens with the client master key, nothing else.
  const std::string packet = RtpPacket(100, 5, kSsrc1);
  ASSERT_TRUE(SendRtp1(packet));
  ASSERT_EQ(1u, rtp1()->sent().size());
  // The flag tells the DTLS transport to send the packet as it is, since SRTP has already
  // protected it.
  EXPECT_EQ(PF_SRTP_BYPASS, rtp1()->sent_flags()[0]);
  struct {
    std::string key;
    bool opens;
  } const keys[] = {{ClientMasterKey(m), true}, {ServerMasterKey(m), false}};
  for (const auto& k : keys) {
    // A new session for each key, because keys and replay state belong to the session.
    SrtpSession reader;
    ASSERT_TRUE(reader.SetRecv(kCsAesCm128HmacSha1_80,
                               reinterpret_cast<const uint8_t*>(k.key.data()),
                               30));
    // Unprotecting works in place, so the recorded packet is copied first.
    std::string wire = rtp1()->sent()[0];
    int out = 0;
    EXPECT_EQ(k.opens, reader.UnprotectRtp(
                           &wire[0], static_cast<int>(wire.size()), &out));
    if (k.opens) {
      // |out| is the length without the tag: 50 bytes on the wire, 40 here.
      EXPECT_EQ(packet, wire.substr(0, out));
    }
  }
  ASSERT_EQ(1u, media2_->rtp_packets().size());
  EXPECT_EQ(packet, media2_->rtp_packets()[0]);

  // The server sends with the server key.
  media2_->SendRtp(packet.data(), packet.size());
  ASSERT_EQ(1u, rtp2()->sent().size());
  SrtpSession reader;
  // Channel 2 has the server role, so its packet must open with the other half of the material.
  const std::string server = ServerMasterKey(m);
  ASSERT_TRUE(reader.SetRecv(kCsAesCm128HmacSha1_80,
                             reinterpret_cast<const uint8_t*>(server.data()),
                             30));
  std::string wire = rtp2()->sent()[0];
  int out = 0;
  EXPECT_TRUE(
      reader.UnprotectRtp(&wire[0], static_cast<int>(wire.size()), &out));
  EXPECT_EQ(1u, media1_->rtp_packets().size());
}

TEST_F(VoiceChannelTest, DtlsKeysForASeparateRtcpTransport) {
  CreateChannels();
  const std::string m = Material();
  // With other material on the RTCP pair, RTCP comes through only if its keys are taken from its
  // own transport.
  std::string m2 = m;
  m2[0] ^= 0x55;  // RTCP's handshake exports other material
  rtp1()->SetDtls(true, rtc::SSL_CLIENT, kCsAesCm128HmacSha1_32, m);
  rtp2()->SetDtls(true, rtc::SSL_SERVER, kCsAesCm128HmacSha1_32, m);
  rtcp1_tc()->SetDtls(true, rtc::SSL_CLIENT, kCsAesCm128HmacSha1_80, m2);
  rtcp2_tc()->SetDtls(true, rtc::SSL_SERVER, kCsAesCm128HmacSha1_80, m2);
  ASSERT_TRUE(Negotiate(false, {}, {}));
  SetWritable();
  ASSERT_TRUE(channel1_->writable());
  ASSERT_TRUE(SendRtp1(RtpPacket(111, 1, kSsrc1)));
  // The RTP transport settled on the 32-bit tag, so just 4 bytes are added.
  EXPECT_EQ(40u + 4u, rtp1()->sent()[0].size());
  ASSERT_TRUE(SendRtcp1(RtcpPacket()));
  // 8 bytes, the 4-byte index and a 10-byte tag make 22.
  EXPECT_EQ(8u + 14u, rtcp1_tc()->sent()[0].size());
  EXPECT_EQ(1u, media2_->rtp_packets().size());
  EXPECT_EQ(1u, media2_->rtcp_packets().size());
  EXPECT_EQ(1u, rtcp1_tc()->export_labels().size());
}

TEST_F(VoiceChannelTest, DtlsKeyingFailures) {
  // One row for each step that can fail: no negotiated suite, an empty export, no known role, and
  // a suite name that SRTP does not know.
  struct {
    const char* name;
    std::string cipher;
    std::string material;
    bool role_fails;
    const char* log;
  } const cases[] = {
      {"no cipher", "", Material(), false, "No DTLS-SRTP selected cipher"},
      {"no export", kCsAesCm128HmacSha1_80, "", false,
       "DTLS-SRTP key export failed"},
      {"no role", kCsAesCm128HmacSha1_80, Material(), true,
       "GetSslRole failed"},
      {"bad suite", "AES_CM_256", Material(), false,
       "DTLS-SRTP key installation failed"},
  };
  for (const auto& c : cases) {
    channel1_.reset();
    channel2_.reset();
    // The counter belongs to the fixture and would otherwise carry failures over from the row
    // before.
    counter1_.dtls_failures.clear();
    CreateChannels(false, false);
    rtp1()->SetDtls(true, rtc::SSL_CLIENT, c.cipher, c.material);
    rtp1()->SetRoleFails(c.role_fails);
    rtc::LogCapture log;
    // Keying runs inside this call, so the log and the failure signal can be checked without
    // pumping.
    rtp1()->SetWritable(true);
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
    // Exactly one failure, and false marks it as the RTP transport's.
    EXPECT_EQ(std::vector<bool>({false}), counter1_.dtls_failures) << c.name;
    // The transport is writable, yet the channel must not be: without keys it stays closed to
    // media.
    EXPECT_FALSE(channel1_->writable()) << c.name;
    EXPECT_FALSE(channel1_->was_ever_writable()) << c.name;
    EXPECT_FALSE(channel1_->secure()) << c.name;
  }
}

// Keys are taken once, at the first writability; material never reaches
// the log.
TEST_F(VoiceChannelTest, WritableOnceKeyedOnce) {
  CreateChannels(false, false);
  const std::string m = Material();
  rtp1()->SetDtls(true, rtc::SSL_CLIENT, kCsAesCm128HmacSha1_80, m);
  // The best connection is the second of two, so the log line proves that the marked one is picked
  // and not simply the first.
  ConnectionInfos infos(2);
  infos[1].best_connection = true;
  infos[1].local_candidate.set_password("icepassword");
  infos[1].local_candidate.set_foundation("f1");
  infos[1].remote_candidate.set_password("remotepass");
  rtp1()->SetStats(infos);
  // Captures down to the most talkative level, so a secret missing from the text was not just
  // filtered out by severity.
  rtc::LogCapture log(rtc::LS_SENSITIVE);
  rtp1()->SetWritable(true);
  // Already writable: the repeat must neither export keys again nor log.
  rtp1()->SetWritable(true);
  rtp1()->SetWritable(false);
  rtp1()->SetWritable(true);
  EXPECT_EQ(1u, rtp1()->export_labels().size());
  EXPECT_EQ(1u, log.Count("Channel socket writable (content, 1) for the "
                          "first time"));
  // The shorter text also matches the first-time line, so 2 means that line and the return after
  // the loss.
  EXPECT_EQ(2u, log.Count("Channel socket writable (content, 1)"));
  EXPECT_EQ(1u, log.Count("Channel socket not writable (content, 1)"));
  EXPECT_TRUE(log.Contains("Installing keys from DTLS-SRTP on content RTP"));
  EXPECT_TRUE(log.Contains("Using Cand[f1:"));
  const std::string text = log.Text();
  EXPECT_EQ(std::string::npos, text.find("icepassword"));
  EXPECT_EQ(std::string::npos, text.find("remotepass"));
  // Looks for the material as raw bytes: with the log turned to hex, eight raw key bytes would
  // show up as their hex form.
  EXPECT_EQ(std::string::npos, rtc::hex_encode(text.data(), text.size())
                                   .find(rtc::hex_encode(m.data(), 8)));
  // The second search is for key bytes that were written to the log as hex text already.
  EXPECT_EQ(std::string::npos, text.find(rtc::hex_encode(m.data(), 8)));
  EXPECT_TRUE(channel1_->writable());
}

// Content and streams.

TEST_F(VoiceChannelTest, HeaderExtensionsAndBandwidth) {
  CreateChannels();
  std::unique_ptr<AudioContentDescription> content =
      MakeContent<AudioContentDescription>(false, {});
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  // Content without extensions leaves the media channel's setting alone; no empty list is handed
  // down.
  EXPECT_FALSE(media1_->Called("SetRecvRtpHeaderExtensions"));
  content->AddRtpHeaderExtension(
      RtpHeaderExtension("urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1));
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  EXPECT_EQ(1u, media1_->recv_extensions().size());
  // The direction follows the side: local content sets what is received, remote content what is
  // sent.
  ASSERT_TRUE(channel1_->SetRemoteContent(content.get(), CA_ANSWER, nullptr));
  EXPECT_EQ(1u, media1_->send_extensions().size());
  // No bandwidth in the content: -1 goes down all the same.
  EXPECT_EQ(-1, media1_->max_bps());

  std::string error;
  // Two calls are made to fail at once; the message left in |error| is the one about bandwidth.
  media1_->set_fail_call("SetMaxSendBandwidth");
  media1_->set_fail_call("SetSendRtpHeaderExtensions");
  EXPECT_FALSE(channel1_->SetRemoteContent(content.get(), CA_UPDATE, &error));
  EXPECT_EQ("Failed to set max send bandwidth for audio content.", error);
  media1_->set_fail_call("SetRecvRtpHeaderExtensions");
  EXPECT_FALSE(channel1_->SetLocalContent(content.get(), CA_UPDATE, &error));
  EXPECT_EQ("Failed to set receive rtp header extensions for audio content.",
            error);
}

TEST_F(VoiceChannelTest, CryptosMustBeEmptyWithDtls) {
  CreateChannels();
  // Active DTLS on the transport is enough to rule cryptos out; no handshake or writability is
  // needed.
  rtp1()->SetDtls(true, rtc::SSL_CLIENT, kCsAesCm128HmacSha1_80, Material());
  std::unique_ptr<AudioContentDescription> content =
      MakeContent<AudioContentDescription>(
          false, {CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(1), "")});
  std::string error;
  EXPECT_FALSE(channel1_->SetRemoteContent(content.get(), CA_OFFER, &error));
  EXPECT_EQ("Cryptos must be empty when DTLS is active.", error);
  // Updates leave SRTP alone.
  error.clear();
  EXPECT_TRUE(channel1_->SetRemoteContent(content.get(), CA_UPDATE, &error));
  EXPECT_EQ("", error);
  // Neither the refused offer nor the update moved the SDES filter from its first state.
  EXPECT_EQ(SrtpFilter::ST_INIT, channel1_->srtp_filter()->state());
}

TEST_F(VoiceChannelTest, SdesStepsReachTheFilter) {
  CreateChannels();
  std::unique_ptr<AudioContentDescription> offer =
      MakeContent<AudioContentDescription>(
          false, {CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(1), "")});
  // Tag 5 matches nothing in the offer, which has only tag 1.
  std::unique_ptr<AudioContentDescription> bad_answer =
      MakeContent<AudioContentDescription>(
          false, {CryptoParams(5, kCsAesCm128HmacSha1_80, KeyText(2), "")});
  ASSERT_TRUE(channel1_->SetLocalContent(offer.get(), CA_OFFER, nullptr));
  EXPECT_EQ(SrtpFilter::ST_SENTOFFER, channel1_->srtp_filter()->state());
  std::string error;
  // The refused answer leaves the offer standing, so the correct provisional answer below still
  // applies.
  EXPECT_FALSE(
      channel1_->SetRemoteContent(bad_answer.get(), CA_PRANSWER, &error));
  EXPECT_EQ("Failed to setup SRTP filter.", error);
  std::unique_ptr<AudioContentDescription> pranswer =
      MakeContent<AudioContentDescription>(
          false, {CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(2), "")});
  EXPECT_TRUE(
      channel1_->SetRemoteContent(pranswer.get(), CA_PRANSWER, nullptr));
  EXPECT_EQ(SrtpFilter::ST_RECEIVEDPRANSWER, channel1_->srtp_filter()->state());
  // The final answer repeats the provisional one's cryptos and completes the exchange.
  EXPECT_TRUE(channel1_->SetRemoteContent(pranswer.get(), CA_ANSWER, nullptr));
  EXPECT_EQ(SrtpFilter::ST_ACTIVE, channel1_->srtp_filter()->state());
}

TEST_F(VoiceChannelTest, FinalRtcpMuxAnswerDropsTheRtcpTransport) {
  CreateChannels();
  // Only RTP is ready; with a separate RTCP transport the channel keeps waiting for the other
  // half.
  rtp1()->SetWritable(true);
  ASSERT_FALSE(channel1_->writable());  // waits for the RTCP side
  ASSERT_TRUE(Negotiate(true, {}, {}));
  EXPECT_TRUE(channel1_->rtcp_mux_active());
  EXPECT_EQ(nullptr, channel1_->rtcp_transport_channel());
  // Component 2 of "content" is destroyed once and component 1 is left alone.
  const std::vector<std::pair<std::string, int>> destroyed = {{"content", 2}};
  EXPECT_EQ(destroyed, session1_.destroyed());
  // The RTP side alone makes the channel writable now.
  EXPECT_TRUE(channel1_->writable());
  // RTCP goes over the RTP transport.
  rtp2()->SetWritable(true);
  // Channel 2 can tell this packet from RTP on the shared transport because it too has
  // multiplexing active.
  ASSERT_TRUE(SendRtcp1(RtcpPacket()));
  EXPECT_EQ(1u, rtp1()->sent().size());
  EXPECT_EQ(1u, media2_->rtcp_packets().size());

  std::unique_ptr<AudioContentDescription> no_mux =
      MakeContent<AudioContentDescription>(false, {});
  std::string error;
  // There is no way back: the RTCP transport is gone, so an offer without multiplexing has to be
  // refused.
  EXPECT_FALSE(channel1_->SetLocalContent(no_mux.get(), CA_OFFER, &error));
  EXPECT_EQ("Failed to setup RTCP mux filter.", error);
}

TEST_F(VoiceChannelTest, ActivateRtcpMux) {
  CreateChannels();
  // Switches multiplexing on without any offer or answer, with the same effect as a final answer.
  channel1_->ActivateRtcpMux();
  EXPECT_TRUE(channel1_->rtcp_mux_active());
  EXPECT_EQ(nullptr, channel1_->rtcp_transport_channel());
  std::unique_ptr<AudioContentDescription> no_mux =
      MakeContent<AudioContentDescription>(false, {});
  std::string error;
  // The forced state binds later descriptions too, so content without multiplexing is refused.
  EXPECT_FALSE(channel1_->SetRemoteContent(no_mux.get(), CA_OFFER, &error));
  EXPECT_EQ("Failed to setup RTCP mux filter.", error);
}

TEST_F(VoiceChannelTest, LocalStreamsFollowFullLists) {
  CreateChannels();
  std::unique_ptr<AudioContentDescription> content =
      MakeContent<AudioContentDescription>(false, {});
  content->AddStream(Stream("a", {1}));
  content->AddStream(Stream("c", {3}));
  // Outside updates the content holds the full list: streams missing from the old list are added,
  // those missing from the new one are removed.
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  EXPECT_EQ(2u, media1_->send_streams().size());

  // A and B after A and C, C's removal refused: B still comes, the list is
  // replaced, the answer is false.
  content->ClearStreams();
  content->AddStream(Stream("a", {1}));
  content->AddStream(Stream("b", {2}));
  // Makes the removal of stream c fail, to show that one failure does not stop the rest of the
  // work.
  media1_->set_fail_call("RemoveSendStream");
  std::string error;
  EXPECT_FALSE(channel1_->SetLocalContent(content.get(), CA_OFFER, &error));
  EXPECT_EQ("Failed to remove send stream with ssrc 3.", error);
  EXPECT_TRUE(GetStreamBySsrc(media1_->send_streams(), 2, nullptr));
  // The channel's list is now a and b, although the media channel still holds c as well.
  ASSERT_EQ(2u, channel1_->local_streams().size());
  EXPECT_EQ("b", channel1_->local_streams()[1].id);
}

TEST_F(VoiceChannelTest, StreamUpdates) {
  CreateChannels();
  std::unique_ptr<AudioContentDescription> content =
      MakeContent<AudioContentDescription>(false, {});
  // The same stream is set locally and remotely, so the update below can be tried on both lists.
  content->AddStream(Stream("a", {1}));
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  ASSERT_TRUE(channel1_->SetRemoteContent(content.get(), CA_ANSWER, nullptr));

  rtc::LogCapture log;
  std::unique_ptr<AudioContentDescription> update(new AudioContentDescription);
  update->AddStream(Stream("a", {}));      // known, no SSRCs: removed
  update->AddStream(Stream("b", {7, 8}));  // unknown with SSRCs: added
  update->AddStream(Stream("z", {}));      // unknown without: ignored
  // An update touches just the streams it names, unlike a full list, where a missing stream means
  // removal.
  ASSERT_TRUE(channel1_->SetLocalContent(update.get(), CA_UPDATE, nullptr));
  EXPECT_TRUE(log.Contains("Ignore unsupported stream update"));
  ASSERT_EQ(1u, channel1_->local_streams().size());
  EXPECT_EQ("b", channel1_->local_streams()[0].id);
  EXPECT_FALSE(GetStreamBySsrc(media1_->send_streams(), 1, nullptr));
  // The update carried no codecs: the receive codecs stay.
  EXPECT_EQ(2u, media1_->recv_codecs().size());

  // The same three entries meet the remote list and lead to the same result there.
  ASSERT_TRUE(channel1_->SetRemoteContent(update.get(), CA_UPDATE, nullptr));
  EXPECT_TRUE(
      log.Contains("Ignore unsupported stream update. Stream exists? 0"));
  ASSERT_EQ(1u, channel1_->remote_streams().size());
  // The bundle filter follows the remote streams: SSRC 7 came in with b, and SSRC 1 left with a.
  EXPECT_TRUE(channel1_->bundle_filter()->FindStream(7));
  EXPECT_FALSE(channel1_->bundle_filter()->FindStream(1));
  EXPECT_EQ(2u, media1_->send_codecs().size());

  // Other action values are refused.
  EXPECT_FALSE(channel1_->SetLocalContent(
      content.get(), static_cast<ContentAction>(9), nullptr));
}

TEST_F(VoiceChannelTest, RemoteStreamClashingInTheBundleFilter) {
  CreateChannels();
  // Puts SSRC 1000 into the bundle filter behind the channel's back, so the filter refuses the
  // stream while the media channel accepts it.
  ASSERT_TRUE(channel1_->bundle_filter()->AddStream(Stream("x", {1000})));
  std::unique_ptr<AudioContentDescription> content =
      MakeContent<AudioContentDescription>(false, {});
  content->AddStream(Stream("r", {1000}));
  std::string error;
  EXPECT_FALSE(channel1_->SetRemoteContent(content.get(), CA_OFFER, &error));
  EXPECT_EQ("Failed to add remote stream ssrc: 1000", error);
  // The media channel took it; the list is replaced all the same.
  EXPECT_EQ(1u, media1_->recv_streams().size());
  EXPECT_EQ(1u, channel1_->remote_streams().size());
}

TEST_F(VoiceChannelTest, DirectStreamOperations) {
  CreateChannels();
  EXPECT_TRUE(channel1_->AddRecvStream(Stream("r", {5})));
  EXPECT_TRUE(channel1_->bundle_filter()->FindStream(5));
  // SSRC 5 is taken already; another id does not make the stream a new one.
  EXPECT_FALSE(channel1_->AddRecvStream(Stream("r2", {5})));
  EXPECT_TRUE(channel1_->RemoveRecvStream(5));
  // Removing a receive stream also clears it from the bundle filter, so SSRC 5 is free again.
  EXPECT_FALSE(channel1_->bundle_filter()->FindStream(5));
  EXPECT_TRUE(channel1_->AddSendStream(Stream("s", {6})));
  EXPECT_TRUE(channel1_->MuteStream(6, true));
  EXPECT_TRUE(media1_->IsStreamMuted(6));
  EXPECT_TRUE(channel1_->RemoveSendStream(6));
  // The channel's own lists stay as negotiated.
  EXPECT_TRUE(channel1_->local_streams().empty());
  EXPECT_TRUE(channel1_->remote_streams().empty());
}

TEST_F(VoiceChannelTest, SsrcByTrackId) {
  CreateChannels();
  std::unique_ptr<AudioContentDescription> local =
      MakeContent<AudioContentDescription>(false, {});
  // The local stream shares the sync label of the remote ones, which shows which list is asked
  // first.
  local->AddStream(Stream("mine", {40}, "sync"));
  std::unique_ptr<AudioContentDescription> remote =
      MakeContent<AudioContentDescription>(false, {});
  remote->AddStream(Stream("t1", {10, 11}, "sync"));
  remote->AddStream(Stream("t2", {20}, "sync"));
  ASSERT_TRUE(channel1_->SetLocalContent(local.get(), CA_OFFER, nullptr));
  ASSERT_TRUE(channel1_->SetRemoteContent(remote.get(), CA_ANSWER, nullptr));
  rtc::LogCapture log;
  // The name may match a stream's id or its sync label. Remote streams are searched before local
  // ones and the last match wins: t2's 20, not t1's 10 or the local 40.
  EXPECT_EQ(20u, channel1_->SsrcByTrackId("sync"));
  // Of several SSRCs the first is returned, 10 out of 10 and 11.
  EXPECT_EQ(10u, channel1_->SsrcByTrackId("t1"));
  EXPECT_EQ(40u, channel1_->SsrcByTrackId("mine"));
  // The comparison is case-sensitive, and 0 stands for "not found".
  EXPECT_EQ(0u, channel1_->SsrcByTrackId("SYNC"));
  EXPECT_TRUE(
      log.Contains(": cricket::BaseChannel::SsrcByTrackId: cann't "
                   "find ssrc. label=SYNC"));

  // The later match has no SSRCs: the local streams answer.
  remote->AddStream(Stream("t3", {}, "sync"));
  ASSERT_TRUE(channel1_->SetLocalContent(local.get(), CA_OFFER, nullptr));
  ASSERT_TRUE(channel1_->SetRemoteContent(remote.get(), CA_ANSWER, nullptr));
  EXPECT_EQ(40u, channel1_->SsrcByTrackId("sync"));
}

TEST_F(VoiceChannelTest, WholeDescriptions) {
  CreateChannels();
  SessionDescription desc;
  std::string error;
  // No audio content, or a rejected one: nothing happens.
  EXPECT_TRUE(channel1_->ApplyLocalDescription(&desc, CA_OFFER, &error));
  // The third argument, true, marks the content as rejected.
  desc.AddContent("audio", "urn:xmpp:jingle:apps:rtp:1", true,
                  MakeContent<AudioContentDescription>(false, {}).release());
  EXPECT_TRUE(channel1_->ApplyRemoteDescription(&desc, CA_OFFER, &error));
  // Neither the missing nor the rejected content made a single call to the media channel.
  EXPECT_TRUE(media1_->calls().empty());

  SessionDescription offer, bad_answer;
  offer.AddContent("audio", "urn:xmpp:jingle:apps:rtp:1",
                   MakeContent<AudioContentDescription>(false, {}).release());
  // Multiplexing answered to an offer without it.
  bad_answer.AddContent(
      "audio", "urn:xmpp:jingle:apps:rtp:1",
      MakeContent<AudioContentDescription>(true, {}).release());
  ASSERT_TRUE(channel1_->ApplyLocalDescription(&offer, CA_OFFER, &error));
  rtc::LogCapture log;
  EXPECT_FALSE(
      channel1_->ApplyRemoteDescription(&bad_answer, CA_ANSWER, &error));
  // The 2 in the log is the numeric value of CA_ANSWER, the action passed in above.
  EXPECT_TRUE(log.Contains("Failure in SetRemoteContent with action 2"));
}

// Voice and video kinds.

TEST_F(VoiceChannelTest, ChangeStateFollowsReadiness) {
  // Playout needs an enabled channel and a local direction that receives; a writable transport is
  // not needed. Sending needs all of this: enabled, writable, a local direction that sends and a
  // remote one that receives. Each row after the first takes something away.
  struct {
    MediaContentDirection local, remote;
    bool enabled, writable;
    bool playout, send;
  } const cases[] = {
      {MD_SENDRECV, MD_SENDRECV, true, true, true, true},
      {MD_SENDRECV, MD_SENDRECV, false, true, false, false},
      {MD_SENDRECV, MD_SENDRECV, true, false, true, false},
      {MD_RECVONLY, MD_SENDRECV, true, true, true, false},
      {MD_SENDONLY, MD_RECVONLY, true, true, false, true},
      {MD_SENDONLY, MD_SENDONLY, true, true, false, false},
      {MD_INACTIVE, MD_SENDRECV, true, true, false, false},
  };
  for (const auto& c : cases) {
    channel1_.reset();
    channel2_.reset();
    CreateChannels(false, false);
    // Readiness is set before the content, so the state below is reached by the last description
    // applied.
    if (c.writable)
      rtp1()->SetWritable(true);
    channel1_->Enable(c.enabled);
    std::unique_ptr<AudioContentDescription> local =
        MakeContent<AudioContentDescription>(false, {}, c.local);
    std::unique_ptr<AudioContentDescription> remote =
        MakeContent<AudioContentDescription>(false, {}, c.remote);
    ASSERT_TRUE(channel1_->SetLocalContent(local.get(), CA_OFFER, nullptr));
    ASSERT_TRUE(channel1_->SetRemoteContent(remote.get(), CA_ANSWER, nullptr));
    EXPECT_EQ(c.playout, media1_->playout()) << c.local << c.remote;
    EXPECT_EQ(c.send, media1_->sending()) << c.local << c.remote;
  }
  // A refused playout is reported at once.
  SignalCounter counter;
  // channel1_ is still the one from the last row, with inactive content.
  channel1_->SignalMediaError.connect(&counter, &SignalCounter::OnVoiceError);
  media1_->set_fail_call("SetPlayout");
  channel1_->Enable(false);
  EXPECT_EQ(1u, counter.errors.size());
}

TEST_F(VoiceChannelTest, CodecsAndOptionsFromContent) {
  CreateChannels(false, false);
  std::unique_ptr<AudioContentDescription> content =
      MakeContent<AudioContentDescription>(false, {});
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  EXPECT_EQ(2u, media1_->recv_codecs().size());
  // Local content also announces its payload types to the bundle filter, which then lets those
  // packets in.
  EXPECT_TRUE(channel1_->bundle_filter()->FindPayloadType(111));
  EXPECT_TRUE(channel1_->bundle_filter()->FindPayloadType(0));
  content->set_conference_mode(true);
  content->set_agc_minus_10db(true);
  ASSERT_TRUE(channel1_->SetRemoteContent(content.get(), CA_ANSWER, nullptr));
  EXPECT_EQ(2u, media1_->send_codecs().size());
  AudioOptions options;
  ASSERT_TRUE(media1_->GetOptions(&options));
  EXPECT_TRUE(options.conference_mode.GetWithDefaultIfUnset(false));
  // The content's flag for 10 dB less becomes an AGC change of -10 in the options.
  EXPECT_EQ(-10, options.adjust_agc_delta.GetWithDefaultIfUnset(0));

  std::string error;
  media1_->set_fail_call("SetRecvCodecs");
  rtc::LogCapture log;
  EXPECT_FALSE(channel1_->SetLocalContent(content.get(), CA_OFFER, &error));
  EXPECT_EQ("Failed to set audio receive codecs.", error);
  // The text in |error| names the failed step; the log adds which description it belonged to.
  EXPECT_TRUE(log.Contains("Failed to set local voice description"));
  // Sending is the remote side's matter: its codecs are the ones we may send, so the failure shows
  // up in SetRemoteContent.
  media1_->set_fail_call("SetSendCodecs");
  EXPECT_FALSE(channel1_->SetRemoteContent(content.get(), CA_ANSWER, &error));
  EXPECT_EQ("Failed to set audio send codecs.", error);
  // A refused option only logs.
  media1_->set_fail_call("SetOptions");
  media1_->set_fail_call("SetSendCodecs");
}

TEST_F(VideoChannelTest, CodecsAndOptionsFromContent) {
  CreateChannels(false, false);
  std::unique_ptr<VideoContentDescription> content =
      MakeContent<VideoContentDescription>(false, {});
  content->set_buffered_mode_latency(120);
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  EXPECT_TRUE(channel1_->bundle_filter()->FindPayloadType(100));
  VideoOptions options;
  media1_->GetOptions(&options);
  // The latency travels from the local content into the media channel's options.
  EXPECT_EQ(120, options.buffered_mode_latency.GetWithDefaultIfUnset(0));
  EXPECT_FALSE(options.conference_mode.IsSet());
  // Without conference mode the option stays as the channel had it.
  ASSERT_TRUE(channel1_->SetRemoteContent(content.get(), CA_ANSWER, nullptr));
  media1_->GetOptions(&options);
  EXPECT_FALSE(options.conference_mode.IsSet());
  content->set_conference_mode(true);
  // The flag is now in both descriptions, and the option is expected only after both have been
  // applied.
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  ASSERT_TRUE(channel1_->SetRemoteContent(content.get(), CA_ANSWER, nullptr));
  media1_->GetOptions(&options);
  EXPECT_TRUE(options.conference_mode.GetWithDefaultIfUnset(false));

  // A refused option only logs: the description still applies.
  rtc::LogCapture log;
  media1_->set_fail_call("SetOptions");
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  EXPECT_TRUE(channel1_->SetRemoteContent(content.get(), CA_ANSWER, nullptr));
  EXPECT_TRUE(log.Contains("Failed to set video channel options"));
}

TEST_F(VideoChannelTest, ChangeStateRendersAndSends) {
  CreateChannels(false, false);
  // Writable and enabled come first, so it is the negotiation that starts rendering and sending.
  rtp1()->SetWritable(true);
  channel1_->Enable(true);
  ASSERT_TRUE(Negotiate(false, {}, {}));
  EXPECT_TRUE(media1_->rendering());
  EXPECT_TRUE(media1_->sending());
  rtc::LogCapture log;
  // Disabling stops both at once, whatever the descriptions allow.
  channel1_->Enable(false);
  EXPECT_FALSE(media1_->rendering());
  EXPECT_FALSE(media1_->sending());
  EXPECT_TRUE(log.Contains("Changing video state, recv=0 send=0"));
}

TEST(ChannelErrorCodes, SrtpErrorMaps) {
  typedef SrtpFilter F;
  // The numbers are the values of the media channels' error enums. Failure and authentication
  // errors have different codes for sending and receiving; a replay has one code for voice in
  // either direction and 0, no error, for video.
  struct {
    F::Mode mode;
    F::Error error;
    int voice, video;
  } const cases[] = {
      {F::PROTECT, F::ERROR_FAIL, 106, 104},
      {F::PROTECT, F::ERROR_AUTH, 107, 105},
      {F::PROTECT, F::ERROR_REPLAY, 206, 0},
      {F::UNPROTECT, F::ERROR_FAIL, 204, 200},
      {F::UNPROTECT, F::ERROR_AUTH, 205, 201},
      {F::UNPROTECT, F::ERROR_REPLAY, 206, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.voice, VoiceChannel::SrtpErrorCode(c.mode, c.error));
    EXPECT_EQ(c.video, VideoChannel::SrtpErrorCode(c.mode, c.error));
  }
}

// One flipped byte on the wire: exactly one error per silent period.
// Under keys, no bad datagram reaches the media channel, whatever its
// header claims, and none of them disturbs the authentic stream: packets
// with the stream's own SSRC and sequence numbers far ahead leave its
// replay window where it was.
TEST_F(VoiceChannelTest, BadDatagramsUnderKeysNeverReachTheMediaChannel) {
  CreateChannels(false, false);
  SetWritable();
  ASSERT_TRUE(NegotiateSdes(true));  // RTCP on the RTP transport
  // Replaces the first byte to claim CSRCs (0x8F), an extension (0x90) or padding (0xA0), then
  // appends whatever should follow the fixed 12 bytes.
  auto rtp = [](uint8_t first, uint16_t seq, uint32_t ssrc, std::string tail) {
    std::string p = RtpPacket(111, seq, ssrc, 12);
    p[0] = static_cast<char>(first);
    return p + tail;
  };
  // |words| is what the header claims and |size| is what is there; the two are set apart on
  // purpose.
  auto rtcp = [](uint8_t first, uint8_t type, uint16_t words, size_t size) {
    std::string p = RtcpPacket(kSsrc1, size);
    p[0] = static_cast<char>(first);
    p[1] = static_cast<char>(type);
    p[2] = static_cast<char>(words >> 8);
    p[3] = static_cast<char>(words);
    return p;
  };
  // The claims go past the data: 15 CSRCs need 60 bytes where 8 follow, an extension of 0xFFFF
  // words has 16 bytes, and a padding count of 255 exceeds the whole 33-byte packet. Others are
  // well formed but carry no valid tag.
  const std::string bad[] = {
      rtp(0x8F, 40000, kSsrc1, std::string(8, 'c')),       // 15 CSRCs, 2 there
      rtp(0x90, 40001, kSsrc1, "\xbe\xde\xff\xff" + std::string(16, 'x')),
      rtp(0xA0, 40002, kSsrc1, std::string(20, 'p') + "\xff"),  // padding
      rtp(0x80, 40003, kSsrc1, std::string(600, 'r')),  // no valid tag
      rtp(0x80, 2, kSsrc1, std::string(100, 'n')),      // the next number
      rtp(0x80, 40004, kSsrc2, std::string(100, 's')),
      rtp(0x80, 9, kSsrc1, "").substr(0, 7),            // cut header
      rtcp(0x81, 200, 0xFFFF, 28),                      // length past the end
      rtcp(0x80, 201, 0, 24),                           // length zero
      rtcp(0x80, 201, 1, 12) + rtcp(0x81, 202, 40, 12),  // cut compound
      rtcp(0x81, 201, 7, 3),
      std::string(1, '\x80'),
  };
  // One good packet first, so that the stream and its replay window exist before the bad ones
  // arrive.
  ASSERT_TRUE(SendRtp1(RtpPacket(111, 1, kSsrc1)));
  Pump();
  ASSERT_EQ(1u, media2_->rtp_packets().size());
  for (const std::string& packet : bad)
    rtp2()->Deliver(packet);
  Pump();
  EXPECT_EQ(1u, media2_->rtp_packets().size());
  EXPECT_TRUE(media2_->rtcp_packets().empty());
  // Number 2 was already used by a bad packet and others claimed 40000 and more. It is still
  // accepted, so none of them was entered in the replay window, where 2 would have counted as
  // repeated or too old.
  ASSERT_TRUE(SendRtp1(RtpPacket(111, 2, kSsrc1)));
  ASSERT_TRUE(SendRtp1(RtpPacket(111, 3, kSsrc1)));
  ASSERT_TRUE(SendRtcp1(RtcpPacket()));
  Pump();
  ASSERT_EQ(3u, media2_->rtp_packets().size());
  EXPECT_EQ(RtpPacket(111, 3, kSsrc1), media2_->rtp_packets()[2]);
  EXPECT_EQ(1u, media2_->rtcp_packets().size());
}

TEST_F(VoiceChannelTest, FlippedByteGivesOneErrorPerSilentPeriod) {
  rtc::ScopedFakeClock clock;
  CreateChannels(false, false);
  // After a reported error the filter keeps quiet for 1000 ms.
  channel2_->srtp_filter()->set_signal_silent_time(1000);
  SetWritable();
  ASSERT_TRUE(NegotiateSdes());
  SignalCounter counter;
  channel2_->SignalMediaError.connect(&counter, &SignalCounter::OnVoiceError);
  // The tap changes the packet after protection. Byte 20 lies in the payload, so the header and
  // its SSRC stay readable for the report but the tag no longer matches.
  rtp1()->SetTap([](std::string* p, int) {
    (*p)[20] ^= 0x40;
    return true;
  });
  for (int i = 0; i < 5; ++i)
    SendRtp1(RtpPacket(111, i, kSsrc1));
  Pump();
  // Five failures within the silent time make one report.
  ASSERT_EQ(1u, counter.errors.size());
  EXPECT_EQ(std::make_pair(kSsrc1, 205), counter.errors[0]);
  // Just past the 1000 ms, so the next failure is reported again.
  clock.AdvanceMs(1001);
  SendRtp1(RtpPacket(111, 9, kSsrc1));
  Pump();
  EXPECT_EQ(2u, counter.errors.size());
  EXPECT_TRUE(media2_->rtp_packets().empty());
  // A replay of an authentic packet reports 206.
  rtp1()->SetTap(nullptr);
  std::string wire;
  // Copies the protected packet and lets it pass, so the delivery below is an exact second copy.
  rtp1()->SetTap([&wire](std::string* p, int) {
    wire = *p;
    return true;
  });
  SendRtp1(RtpPacket(111, 20, kSsrc1));
  rtp2()->Deliver(wire);
  Pump();
  ASSERT_EQ(3u, counter.errors.size());
  // The authentication error was reported without any time passing since, yet the replay comes
  // through: the silence holds for each kind of error separately.
  EXPECT_EQ(std::make_pair(kSsrc1, 206), counter.errors[2]);
  // Only the original arrived; the copy was dropped.
  EXPECT_EQ(1u, media2_->rtp_packets().size());
}

TEST_F(VideoChannelTest, FlippedByteGivesOneErrorPerSilentPeriod) {
  rtc::ScopedFakeClock clock;
  CreateChannels(false, false);
  channel2_->srtp_filter()->set_signal_silent_time(1000);
  SetWritable();
  ASSERT_TRUE(NegotiateSdes());
  SignalCounter counter;
  channel2_->SignalMediaError.connect(&counter, &SignalCounter::OnVideoError);
  std::string wire;
  rtp1()->SetTap([&wire](std::string* p, int) {
    // Copied before the byte is flipped, so |wire| is authentic and holds the last packet of the
    // loop, sequence number 4.
    wire = *p;
    (*p)[20] ^= 0x01;
    return true;
  });
  for (int i = 0; i < 5; ++i)
    SendRtp1(RtpPacket(100, i, kSsrc1));
  Pump();
  ASSERT_EQ(1u, counter.errors.size());
  EXPECT_EQ(std::make_pair(kSsrc1, 201), counter.errors[0]);
  // Replays are not reported for video.
  rtp2()->Deliver(wire);
  rtp2()->Deliver(wire);
  Pump();
  // Video maps a replay to 0, so there is nothing to signal and the count stays at one.
  EXPECT_EQ(1u, counter.errors.size());
  EXPECT_EQ(1u, media2_->rtp_packets().size());
}

TEST_F(VoiceChannelTest, DtmfOnlyWhenEnabled) {
  CreateChannels(false, false);
  EXPECT_FALSE(channel1_->InsertDtmf(kSsrc1, 1, 100, 0));
  // The refusal comes from the channel itself, before the media channel is asked.
  EXPECT_FALSE(media1_->Called("InsertDtmf"));
  channel1_->Enable(true);
  EXPECT_TRUE(channel1_->InsertDtmf(kSsrc1, 1, 100, 0));
  EXPECT_EQ(1u, media1_->dtmf().size());
  EXPECT_TRUE(channel1_->SetOutputScaling(kSsrc1, 0.5, 1.0));
  EXPECT_TRUE(media1_->Called("SetOutputScaling"));
}

TEST_F(VoiceChannelTest, AudioMonitorPollsAtLeastEvery100Ms) {
  rtc::ScopedFakeClock clock;
  CreateChannels(false, false);
  media1_->set_output_level(7);
  media1_->set_active_streams({{kSsrc2, 3}});
  SignalCounter counter;
  channel1_->SignalAudioMonitor.connect(&counter, &SignalCounter::OnAudioInfo);
  channel1_->StartAudioMonitor(20);
  // The first poll is posted, so starting the monitor never calls back into the caller directly.
  EXPECT_TRUE(counter.infos.empty());
  Pump();
  ASSERT_EQ(1u, counter.infos.size());
  EXPECT_EQ(7, counter.infos[0].output_level);
  ASSERT_EQ(1u, counter.infos[0].active_streams.size());
  EXPECT_EQ(kSsrc2, counter.infos[0].active_streams[0].first);
  // 20 ms were asked for, but nothing is due at 99 ms; one more makes 100 and the second report.
  clock.AdvanceMs(99);
  Pump();
  EXPECT_EQ(1u, counter.infos.size());
  clock.AdvanceMs(1);
  Pump();
  EXPECT_EQ(2u, counter.infos.size());
  channel1_->StopAudioMonitor();
  EXPECT_FALSE(channel1_->IsAudioMonitorRunning());
  // Five intervals pass without a report, so no poll is left over after the stop.
  clock.AdvanceMs(500);
  Pump();
  EXPECT_EQ(2u, counter.infos.size());
}

TEST_F(VideoChannelTest, TrackOperations) {
  CreateChannels(false, false);
  std::unique_ptr<VideoContentDescription> content =
      MakeContent<VideoContentDescription>(false, {});
  content->AddStream(Stream("cam", {55}));
  ASSERT_TRUE(channel1_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  rtc::LogCapture log;
  EXPECT_FALSE(channel1_->RegisterVideoEncodedCallback("", nullptr, true));
  EXPECT_TRUE(
      log.Contains(": cricket::VideoChannel::RegisterVideoEncodedCallback: "
                   "label is empty."));
  EXPECT_FALSE(channel1_->RegisterVideoEncodedCallback("nope", nullptr, true));
  // Neither the empty nor the unknown label reached the media channel.
  EXPECT_FALSE(media1_->Called("SetEccodedFrameCallback"));
  EXPECT_TRUE(channel1_->RegisterVideoEncodedCallback("cam", nullptr, true));

  // An unknown track does not reach the media channel.
  EXPECT_EQ(-1, channel1_->SetMinMaxBitrate("nope", 100, 500, true));
  EXPECT_FALSE(media1_->Called("SetMinMaxBitrate"));
  // The track name is turned into its SSRC through the stream list first, which is why the content
  // with "cam" was applied above.
  EXPECT_EQ(0, channel1_->SetMinMaxBitrate("cam", 100, 500, true));
  EXPECT_EQ(100, media1_->min_kbps());
  EXPECT_EQ(500, media1_->max_kbps());
  media1_->set_fail_call("SetMinMaxBitrate");
  // A refusal by the media channel looks the same to the caller as an unknown track.
  EXPECT_EQ(-1, channel1_->SetMinMaxBitrate("cam", 100, 500, true));
  EXPECT_TRUE(channel1_->SetRenderer(55, nullptr));
}

}  // namespace
}  // namespace cricket

namespace cricket {
namespace {

// The SDK's audio-frame taps and the speaker loopback reach the engine.
TEST_F(VoiceChannelTest, AudioFrameCallbacksReachTheEngine) {
  CreateChannels(false, false);
  std::unique_ptr<AudioContentDescription> content =
      MakeContent<AudioContentDescription>(false, {});
  content->AddStream(Stream("track", {77}));
  ASSERT_TRUE(channel1_->SetRemoteContent(content.get(), CA_OFFER, nullptr));
  // Forgets the calls made during set-up, so the list below can be compared as a whole, order
  // included.
  engine_.voice()->ClearCalls();
  EXPECT_EQ(0, channel1_->StartRemoteAudioFrameCallback("", nullptr));
  EXPECT_EQ(0, channel1_->StartRemoteAudioFrameCallback("track", nullptr));
  EXPECT_EQ(0, channel1_->StopRemoteAudioFrameCallback("track", nullptr));
  EXPECT_EQ(0, channel1_->StartLocalAudioFrameCallback(nullptr));
  EXPECT_EQ(0, channel1_->StopLocalAudioFrameCallback(nullptr));
  EXPECT_TRUE(channel1_->SetSpeakerLoopback(true, true));
  const std::vector<std::string> want = {
      "StartRemoteAudioFrameCallback", "StartRemoteAudioFrameCallback",
      "StopRemoteAudioFrameCallback",  "StartLocalAudioFrameCallback",
      "StopLocalAudioFrameCallback",   "SetSpeakerLoopback"};
  EXPECT_EQ(want, engine_.voice()->calls());

  // Without an engine (a data channel's case) every tap answers -1.
  FakeVoiceMediaChannel* media = new FakeVoiceMediaChannel(AudioOptions());
  // Uses another content name, so its transports do not clash with those of channel1_ on the same
  // session.
  VoiceChannel no_engine(&thread_, nullptr, media, &session1_, "other", false,
                         true);
  ASSERT_TRUE(no_engine.Init());
  EXPECT_EQ(-1, no_engine.StartRemoteAudioFrameCallback("", nullptr));
  EXPECT_EQ(-1, no_engine.StartLocalAudioFrameCallback(nullptr));
  // The loopback call returns a bool, so here a missing engine means false and not -1.
  EXPECT_FALSE(no_engine.SetSpeakerLoopback(true, false));
}

}  // namespace
}  // namespace cricket

namespace cricket {
namespace {

// The same with keys from DTLS: one flipped byte, one error per silent
// period (205 voice, 201 video).
template <class T>
void FlipWithDtlsKeys(T* t, int payload_type, int want_code) {
  // Works on the fixture from outside, which is possible because the fixture's members are public.
  // The signal slot is the voice one, so only the voice fixture fits; video repeats the steps in
  // its own test.
  rtc::ScopedFakeClock clock;
  t->CreateChannels(false, false);
  const std::string m = Material();
  // The sender is the DTLS server here, the reverse of DtlsKeysSplitByRole, so the server's half
  // of the keys protects the packets.
  t->rtp1()->SetDtls(true, rtc::SSL_SERVER, kCsAesCm128HmacSha1_80, m);
  t->rtp2()->SetDtls(true, rtc::SSL_CLIENT, kCsAesCm128HmacSha1_80, m);
  t->channel2_->srtp_filter()->set_signal_silent_time(1000);
  ASSERT_TRUE(t->Negotiate(false, {}, {}));
  t->SetWritable();
  // Without this check a failed keying would look like a missing error report further down.
  ASSERT_TRUE(t->channel2_->secure_dtls());
  SignalCounter counter;
  t->channel2_->SignalMediaError.connect(&counter,
                                         &SignalCounter::OnVoiceError);
  // Byte 13 is the second payload byte; the header stays whole and the report can name the right
  // SSRC.
  t->rtp1()->SetTap([](std::string* p, int) {
    (*p)[13] ^= 0x10;
    return true;
  });
  for (int i = 0; i < 4; ++i)
    t->SendRtp1(RtpPacket(payload_type, i, kSsrc1));
  // Still inside the 1000 ms, so the next bad packet must stay silent.
  clock.AdvanceMs(900);
  t->SendRtp1(RtpPacket(payload_type, 10, kSsrc1));
  t->Pump();
  ASSERT_EQ(1u, counter.errors.size());
  EXPECT_EQ(std::make_pair(kSsrc1, want_code), counter.errors[0]);
  // Now 1100 ms after the report. The bad packet at 900 ms did not start the silence anew, or this
  // one would be swallowed too.
  clock.AdvanceMs(200);
  t->SendRtp1(RtpPacket(payload_type, 11, kSsrc1));
  t->Pump();
  EXPECT_EQ(2u, counter.errors.size());
  EXPECT_TRUE(t->media2_->rtp_packets().empty());
}

TEST_F(VoiceChannelTest, FlippedByteWithDtlsKeys) {
  // 111 is the audio content's payload type and 205 the voice code for a failed authentication on
  // receiving.
  FlipWithDtlsKeys(this, 111, 205);
}

TEST_F(VideoChannelTest, FlippedByteWithDtlsKeys) {
  // The video channel's signal has its own type.
  rtc::ScopedFakeClock clock;
  CreateChannels(false, false);
  const std::string m = Material();
  rtp1()->SetDtls(true, rtc::SSL_SERVER, kCsAesCm128HmacSha1_80, m);
  rtp2()->SetDtls(true, rtc::SSL_CLIENT, kCsAesCm128HmacSha1_80, m);
  // Set before the channel turns writable, so the limit must survive the installing of the DTLS
  // keys.
  channel2_->srtp_filter()->set_signal_silent_time(1000);
  ASSERT_TRUE(Negotiate(false, {}, {}));
  SetWritable();
  SignalCounter counter;
  channel2_->SignalMediaError.connect(&counter, &SignalCounter::OnVideoError);
  rtp1()->SetTap([](std::string* p, int) {
    (*p)[13] ^= 0x10;
    return true;
  });
  for (int i = 0; i < 4; ++i)
    SendRtp1(RtpPacket(100, i, kSsrc1));
  Pump();
  ASSERT_EQ(1u, counter.errors.size());
  EXPECT_EQ(std::make_pair(kSsrc1, 201), counter.errors[0]);
  // One past the silent time: the sixth bad packet gives the second report.
  clock.AdvanceMs(1001);
  SendRtp1(RtpPacket(100, 5, kSsrc1));
  Pump();
  EXPECT_EQ(2u, counter.errors.size());
}

}  // namespace
}  // namespace cricket
