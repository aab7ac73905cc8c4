// The channel on a worker thread of its own: media threads send while the
// signalling thread applies descriptions and stream changes; every packet
// still arrives protected and whole. Run under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "talk/media/base/testing/fakemediachannels.h"
#include "talk/session/media/channel.h"
#include "webrtc/base/base64.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

// Signals when the worker reaches it: every message posted before it has
// run by then (posts are handled in order; a synchronous call would jump
// the queue).
class Marker : public rtc::MessageHandler {
 public:
  void OnMessage(rtc::Message*) override { reached.Set(); }
  // Resets itself after one Wait and starts unsignalled.
  rtc::Event reached{false, false};
};

// The seed moves the whole run of bytes, so seeds 1 and 2 give different keys, starting at 5 and
// 10. The text form is the SDES one: "inline:" and the key in base64.
std::string KeyText(uint8_t seed) {
  std::string key(kSrtpMasterKeyLen, '\0');
  for (size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<char>(seed * 5 + i);
  return "inline:" + rtc::Base64::Encode(key);
}

// SSRCs 100 and 101 fit into the bottom byte, so the unwritten middle bytes lose nothing.
std::string Rtp(uint16_t seq, uint32_t ssrc) {
  std::string p(200, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = 111;
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  p[8] = static_cast<char>(ssrc >> 24);
  p[11] = static_cast<char>(ssrc);
  return p;
}

// A receiver report (type 201) without blocks. The length field counts 32-bit words minus one, so
// 1 stands for the 8 bytes here.
std::string Rtcp(uint32_t ssrc) {
  std::string p(8, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = static_cast<char>(201);
  p[3] = 1;
  p[7] = static_cast<char>(ssrc);
  return p;
}

// A signalling thread (this one) and a worker thread of their own.
class ChannelThreadsTest : public ::testing::Test {
 protected:
  ChannelThreadsTest() : current_(&signaling_) {}
  // Started here and not in the constructor, because a fatal assertion needs a function that
  // returns void.
  void SetUp() override { ASSERT_TRUE(worker_.Start()); }
  // Drops what is still queued for the signalling thread, then stops the worker before the members
  // go.
  ~ChannelThreadsTest() override {
    signaling_.Clear(nullptr);
    worker_.Stop();
  }

  rtc::Thread signaling_;
  rtc::ScopedCurrentThread current_;
  rtc::Thread worker_;
};

TEST_F(ChannelThreadsTest, MediaThreadsSendWhileTheWorkerAppliesContent) {
  testing::ChannelSession session1(&signaling_, &worker_);
  testing::ChannelSession session2(&signaling_, &worker_);
  FakeVoiceMediaChannel* media1 = new FakeVoiceMediaChannel(AudioOptions());
  FakeVoiceMediaChannel* media2 = new FakeVoiceMediaChannel(AudioOptions());
  std::unique_ptr<VoiceChannel> channel1, channel2;
  // Construction goes through Invoke, which waits for the worker, so both pointers are set when
  // the next line runs.
  worker_.Invoke<void>([&]() {
    channel1.reset(
        new VoiceChannel(&worker_, nullptr, media1, &session1, "a", true, true));
    channel2.reset(
        new VoiceChannel(&worker_, nullptr, media2, &session2, "a", true, true));
  });
  ASSERT_TRUE(channel1->Init());
  ASSERT_TRUE(channel2->Init());
  worker_.Invoke<void>([&]() {
    testing::PairedTransportChannel::Connect(session1.paired("a", 1),
                                             session2.paired("a", 1));
    testing::PairedTransportChannel::Connect(session1.paired("a", 2),
                                             session2.paired("a", 2));
  });

  AudioContentDescription offer, answer;
  for (AudioContentDescription* c : {&offer, &answer}) {
    c->AddCodec(AudioCodec(111, "opus", 48000, 0, 2, 0));
    c->set_rtcp_mux(true);
  }
  // Each side names the key it sends with: channel 1 protects with key 1 and channel 2 opens with
  // it. The answer repeats tag 1 to pick the offered suite.
  offer.AddCrypto(CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(1), ""));
  answer.AddCrypto(CryptoParams(1, kCsAesCm128HmacSha1_80, KeyText(2), ""));
  ASSERT_TRUE(channel1->SetLocalContent(&offer, CA_OFFER, nullptr));
  ASSERT_TRUE(channel2->SetRemoteContent(&offer, CA_OFFER, nullptr));
  ASSERT_TRUE(channel2->SetLocalContent(&answer, CA_ANSWER, nullptr));
  ASSERT_TRUE(channel1->SetRemoteContent(&answer, CA_ANSWER, nullptr));
  channel1->Enable(true);
  channel2->Enable(true);
  // Component 1 is enough, since multiplexing has been agreed and RTCP travels on the RTP
  // transport too.
  worker_.Invoke<void>([&]() {
    session1.paired("a", 1)->SetWritable(true);
    session2.paired("a", 1)->SetWritable(true);
  });
  ASSERT_TRUE(channel1->secure());

  const int kPackets = 300;
  // Both media threads may write it while the other runs, hence the atomic.
  std::atomic<bool> refused(false);
  std::vector<std::thread> media_threads;
  for (int t = 0; t < 2; ++t) {
    // |t| is captured by value because the loop changes it while the threads run; the rest is
    // captured by reference and outlives them, as they are joined below. Each thread has its own
    // SSRC, so each stream's sequence numbers stay in order.
    media_threads.emplace_back([&, t]() {
      for (int i = 0; i < kPackets; ++i) {
        const std::string rtp = Rtp(static_cast<uint16_t>(i), 100 + t);
        const std::string rtcp = Rtcp(100 + t);
        if (!media1->SendRtp(rtp.data(), rtp.size()) ||
            !media1->SendRtcp(rtcp.data(), rtcp.size()))
          refused = true;
      }
    });
  }
  // Meanwhile: re-offers with the same keys and stream updates.
  for (int i = 0; i < 50; ++i) {
    // The same keys are applied again while packets are in flight; a changed key or a restarted
    // filter would show up as missing packets at the end.
    EXPECT_TRUE(channel1->SetLocalContent(&offer, CA_OFFER, nullptr));
    EXPECT_TRUE(channel1->SetRemoteContent(&answer, CA_ANSWER, nullptr));
    // An update with a single stream and no codecs. Its SSRCs run from 1000 to 1049, clear of the
    // senders' 100 and 101.
    AudioContentDescription update;
    StreamParams sp;
    sp.id = "s" + std::to_string(i);
    sp.ssrcs.push_back(1000 + i);
    update.AddStream(sp);
    EXPECT_TRUE(channel1->SetLocalContent(&update, CA_UPDATE, nullptr));
    EXPECT_TRUE(channel1->AddRecvStream(sp));
    EXPECT_EQ(static_cast<uint32_t>(1000 + i), channel1->SsrcByTrackId(sp.id));
  }
  // Joining comes before the marker is posted, so every packet the media threads queued lies ahead
  // of it.
  for (std::thread& t : media_threads)
    t.join();
  EXPECT_FALSE(refused);
  Marker marker;
  worker_.Post(&marker);
  ASSERT_TRUE(marker.reached.Wait(30000));

  size_t rtp = 0, rtcp = 0;
  // The fake's lists are filled on the worker, so they are read there too.
  worker_.Invoke<void>([&]() {
    rtp = media2->rtp_packets().size();
    rtcp = media2->rtcp_packets().size();
  });
  // Two threads with 300 rounds each make 600 packets of either kind.
  EXPECT_EQ(2u * kPackets, rtp);
  EXPECT_EQ(2u * kPackets, rtcp);

  // The channels go on the worker, and before the sessions declared above them.
  worker_.Invoke<void>([&]() {
    channel1.reset();
    channel2.reset();
  });
}

// The flags cross to the worker and the media channel's answer comes back.
TEST_F(ChannelThreadsTest, VideoChannelFlagsReachTheMediaChannelOnTheWorker) {
  testing::ChannelSession session(&signaling_, &worker_);
  FakeVideoMediaChannel* media =
      new FakeVideoMediaChannel(VideoOptions(), nullptr);
  std::unique_ptr<VideoChannel> channel;
  worker_.Invoke<void>([&]() {
    channel.reset(
        new VideoChannel(&worker_, nullptr, media, &session, "v", true, true));
  });
  ASSERT_TRUE(channel->Init());

  EXPECT_TRUE(channel->SetVideoChannelFlags(false, true));
  EXPECT_EQ(std::make_pair(false, true), media->flags());
  // The recorded thread shows that the call was carried over to the worker and did not run on the
  // caller's thread.
  EXPECT_EQ(&worker_, media->flags_thread());
  EXPECT_TRUE(channel->SetVideoChannelFlags(true, false));
  EXPECT_EQ(std::make_pair(true, false), media->flags());
  // With the fake refusing, false must travel back through the same synchronous call.
  media->set_fail_call("SetVideoChannelFlags");
  EXPECT_FALSE(channel->SetVideoChannelFlags(true, true));

  worker_.Invoke<void>([&]() { channel.reset(); });
}

}  // namespace
}  // namespace cricket
