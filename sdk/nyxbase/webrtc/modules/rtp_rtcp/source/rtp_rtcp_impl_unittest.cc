// The RTP/RTCP module: its process cycle, size arithmetic, NACK list
// trimming, SSRC collisions and key-frame requests; then two modules over
// the loopback link, where a lossy video stream is completed through NACK
// and RTX while RTCP measures the round trip.

#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/rtp_rtcp/testing/module_loopback.h"
#include "webrtc/modules/rtp_rtcp/testing/nacking_receiver.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeTransport;
using testing::ModuleLoopback;

// Drives real module instances on a simulated clock, so waits are checked to the millisecond
// without sleeping. One fixture hands a module a recording transport and reads back the bytes it
// sent; NACK requests are decoded from those bytes by a small RTCP walker. The other fixture joins
// a sending and a receive-only module over a simulated link, plays frames through it while the
// receiver asks for what it misses, and leaves the tests to compare what arrived with what was
// sent.
const int8_t kVideoPt = 96;
const int8_t kRtxPt = 97;

// Keeps the SSRC of each key-frame request in arrival order, so a test can check both how many
// came and which stream they named. The other callbacks are ignored.
class KeyFrameListener : public RtcpKeyFrameListener {
 public:
  void OnKeyFrameRequest(uint32_t ssrc) override { requests.push_back(ssrc); }
  void OnSliceLoss(uint32_t, uint8_t) override {}
  void OnReferencePictureSelection(uint32_t, uint64_t) override {}
  void OnLocalSsrcChanged(uint32_t, uint32_t) override {}
  std::vector<uint32_t> requests;
};

class RtpRtcpImplTest : public ::testing::Test {
 protected:
  RtpRtcpImplTest() : clock_(1000000000) {}

  // The module holds raw pointers to the fixture's clock and transport, so it must not outlive the
  // fixture. No RTT observer is set; a test that needs one builds its own configuration.
  std::unique_ptr<ModuleRtpRtcpImpl> Make(bool audio) {
    ModuleRtpRtcpImpl::Configuration config;
    config.audio = audio;
    config.clock = &clock_;
    config.outgoing_transport = &transport_;
    return std::unique_ptr<ModuleRtpRtcpImpl>(
        ModuleRtpRtcpImpl::Create(config));
  }

  // The NACK items of the RTCP packets sent, in order.
  std::vector<std::vector<uint16_t>> SentNacks() const {
    // Decodes from the first packet recorded since the last Clear(), so the number of lists grows
    // from call to call and the newest list is at the back.
    std::vector<std::vector<uint16_t>> lists;
    for (const auto& s : transport_.rtcp_packets()) {
      const std::vector<uint8_t>& p = s.data;
      std::vector<uint16_t> list;
      for (size_t pos = 0; pos + 4 <= p.size();) {
        // The RTCP length field counts 32-bit words less one: a value of 3 means (3 + 1) * 4 = 16
        // bytes.
        const size_t len = (ReadBigEndian16(&p[pos + 2]) + 1) * 4;
        // Type 205 with format 1 is the generic NACK of transport-layer feedback. Other packets of
        // the compound are stepped over.
        if (p[pos + 1] == 205 && (p[pos] & 0x1F) == 1) {
          // The items start after the 4-byte header and the sender and media SSRCs, 12 bytes in.
          // Each item is a 16-bit packet ID followed by a 16-bit mask.
          for (size_t i = pos + 12; i + 4 <= pos + len; i += 4) {
            const uint16_t pid = ReadBigEndian16(&p[i]);
            const uint16_t blp = ReadBigEndian16(&p[i + 2]);
            list.push_back(pid);
            for (int b = 0; b < 16; ++b) {
              // Bit b stands for the number b + 1 after the packet ID: ID 10 with mask 0x0002
              // gives 10 and 12. The cast wraps, so ID 65534 with the same mask gives 65534 and 0.
              if (blp & (1 << b))
                list.push_back(static_cast<uint16_t>(pid + b + 1));
            }
          }
        }
        pos += len;
      }
      // Packets without a NACK add no list, so the size of the result counts NACK-carrying packets
      // and not all RTCP.
      if (!list.empty())
        lists.push_back(list);
    }
    return lists;
  }

  SimulatedClock clock_;
  FakeTransport transport_;
};

TEST_F(RtpRtcpImplTest, ProcessRunsEveryFiveMilliseconds) {
  auto module = Make(false);
  module->Process();
  EXPECT_EQ(5, module->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(7);
  // The value goes negative when the process call is overdue: 5 - 7 = -2.
  EXPECT_EQ(-2, module->TimeUntilNextProcess());
}

TEST_F(RtpRtcpImplTest, MtuAndTransportOverhead) {
  auto module = Make(false);
  EXPECT_EQ(0, module->SetMaxTransferUnit(1450));
  // The default overhead is IPv4 plus UDP, 20 + 8 = 28, which leaves 1450 - 28 = 1422.
  EXPECT_EQ(1422, module->MaxPayloadLength());
  {
    rtc::LogCapture log;
    EXPECT_EQ(-1, module->SetMaxTransferUnit(1451));
    EXPECT_TRUE(log.Contains("Invalid mtu: 1451"));
  }
  EXPECT_EQ(-1, module->SetMaxTransferUnit(120));  // 92 below 100
  EXPECT_EQ(-1, module->SetMaxTransferUnit(20));   // below the overhead
  // The refused sizes must leave the earlier setting untouched.
  EXPECT_EQ(1422, module->MaxPayloadLength());
  // TCP over IPv6 with 10 bytes of authentication: 70.
  EXPECT_EQ(0, module->SetTransportOverhead(true, true, 10));
  // 40 for IPv6, 20 for TCP and the 10 of authentication.
  EXPECT_EQ(70, module->PacketOverhead());
  EXPECT_EQ(1380, module->MaxPayloadLength());
  // Setting the same overhead again must not take it off a second time, which would give 1310.
  EXPECT_EQ(0, module->SetTransportOverhead(true, true, 10));
  EXPECT_EQ(1380, module->MaxPayloadLength());
  struct Case {
    bool tcp, ipv6;
    uint16_t overhead;
  } cases[] = {{false, false, 28}, {false, true, 48}, {true, false, 40},
               {true, true, 60}};
  for (const Case& c : cases) {
    module->SetTransportOverhead(c.tcp, c.ipv6, 0);
    EXPECT_EQ(c.overhead, module->PacketOverhead());
    // Each overhead replaces the one before, and the MTU of 1450 set at the start stays the base.
    // If the changes added up, the later cases would come out too small.
    EXPECT_EQ(1450 - c.overhead, module->MaxPayloadLength());
  }
}

TEST_F(RtpRtcpImplTest, NackListsAreTrimmedAndCapped) {
  auto module = Make(false);
  module->SetRtcpMode(kRtcpModeCompound);
  module->SetRemoteSSRC(0x1234);
  std::vector<uint16_t> list;
  for (int i = 0; i < 300; ++i)
    list.push_back(static_cast<uint16_t>(65400 + 2 * i));  // crosses the wrap
  // Drops whatever set-up sent, so the indexes into the sent lists count from the first SendNACK
  // below.
  transport_.Clear();
  // One call asks for at most 253 numbers. The second call finds the last number asked and goes on
  // after it with the remaining 47, and the third finds nothing behind it. The clock stands still
  // throughout, so the wait for a full repeat plays no part.
  ASSERT_EQ(0, module->SendNACK(list.data(), 300));
  ASSERT_EQ(0, module->SendNACK(list.data(), 300));
  EXPECT_EQ(0, module->SendNACK(list.data(), 300));  // nothing new
  std::vector<std::vector<uint16_t>> sent = SentNacks();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(std::vector<uint16_t>(list.begin(), list.begin() + 253), sent[0]);
  EXPECT_EQ(std::vector<uint16_t>(list.begin() + 253, list.end()), sent[1]);
  // Without any RTT the full list comes again after 100 ms.
  clock_.AdvanceTimeMilliseconds(100);
  // The wait must be exceeded, not just reached: at exactly 100 ms nothing goes out, and one
  // millisecond later the list does.
  EXPECT_EQ(0, module->SendNACK(list.data(), 300));
  EXPECT_EQ(2u, SentNacks().size());
  clock_.AdvanceTimeMilliseconds(1);
  ASSERT_EQ(0, module->SendNACK(list.data(), 300));
  sent = SentNacks();
  ASSERT_EQ(3u, sent.size());
  // The repeat starts from the head of the list, not from where the second packet began.
  EXPECT_EQ(list[0], sent[2][0]);
}

// Within the wait for the next full list, the numbers after the last one
// asked go out; when that one has come in meanwhile and left the list, the
// list goes again whole, an early second ask for the rest (over a lossy
// link the one that brings most of them in).
TEST_F(RtpRtcpImplTest, WhenTheLastNumberAskedCameInTheListGoesAgain) {
  auto module = Make(false);
  module->SetRtcpMode(kRtcpModeCompound);
  module->SetRemoteSSRC(0x1234);
  struct Step {
    std::vector<uint16_t> missing;  // the jitter buffer's list
    std::vector<uint16_t> sent;     // what goes out (none when empty)
  } steps[] = {
      {{65530, 65532, 65534}, {65530, 65532, 65534}},
      {{65530, 65532, 65534}, {}},
      {{65530, 65532}, {65530, 65532}},  // the last came in
      {{65530, 65532}, {}},
      {{65530, 65532, 2, 4}, {2, 4}},    // new ones past the wrap
  };
  transport_.Clear();
  // Lists expected so far. SentNacks() returns all of them each time, so a silent step must leave
  // this total unchanged.
  size_t lists = 0;
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
    SCOPED_TRACE(i);
    // In the third step 65534, the last number asked, is gone, so there is no point to continue
    // from and the whole list goes. That makes 65532 the last asked: the fourth step ends with it
    // and sends nothing, and the fifth sends what follows it, 2 and 4.
    const Step& step = steps[i];
    EXPECT_EQ(0, module->SendNACK(step.missing.data(),
                                  static_cast<uint16_t>(step.missing.size())));
    const std::vector<std::vector<uint16_t>> sent = SentNacks();
    if (step.sent.empty()) {
      EXPECT_EQ(lists, sent.size());
    } else {
      ASSERT_EQ(++lists, sent.size());
      EXPECT_EQ(step.sent, sent.back());
    }
    // The last step runs at 40 ms, well inside the 100 ms wait, so the timed repeat cannot be what
    // sends a list here.
    clock_.AdvanceTimeMilliseconds(10);  // the receiver's NACK cycle
  }
}

TEST_F(RtpRtcpImplTest, FullNackListWaitFollowsTheObserversRtt) {
  class FixedRtt : public RttObserver {
   public:
    void OnRttUpdate(int64_t) override {}
    // Fixed, so the expected wait can be worked out by hand.
    int64_t LastProcessedRtt() const override { return 200; }
  } rtt;
  ModuleRtpRtcpImpl::Configuration config;
  config.clock = &clock_;
  config.outgoing_transport = &transport_;
  config.rtt_stats = &rtt;
  std::unique_ptr<ModuleRtpRtcpImpl> module(ModuleRtpRtcpImpl::Create(config));
  module->SetRtcpMode(kRtcpModeCompound);
  module->SetRemoteSSRC(0x1234);
  // The module takes the observer's RTT once a second.
  clock_.AdvanceTimeMilliseconds(1000);
  module->Process();
  int64_t module_rtt = 0;
  // No report has arrived from the remote, so the 200 can only have come from the observer.
  module->RTT(0x1234, &module_rtt, nullptr, nullptr, nullptr);
  EXPECT_EQ(200, module_rtt);
  const uint16_t list[] = {10, 12};
  transport_.Clear();
  ASSERT_EQ(0, module->SendNACK(list, 2));
  // 5 + 200 x 3 / 2 = 305 ms until the full list goes again.
  clock_.AdvanceTimeMilliseconds(305);
  EXPECT_EQ(0, module->SendNACK(list, 2));
  // Still one list at exactly 305 ms; the second needs the 306th.
  EXPECT_EQ(1u, SentNacks().size());
  clock_.AdvanceTimeMilliseconds(1);
  ASSERT_EQ(0, module->SendNACK(list, 2));
  ASSERT_EQ(2u, SentNacks().size());
  EXPECT_EQ(std::vector<uint16_t>({10, 12}), SentNacks()[1]);
}

TEST_F(RtpRtcpImplTest, SsrcCollisionSendsByeAndTakesANewSsrc) {
  auto module = Make(false);
  module->SetRtcpMode(kRtcpModeCompound);
  const uint32_t old_ssrc = module->SSRC();
  transport_.Clear();
  // Giving the remote our own SSRC is what sets off the collision.
  module->SetRemoteSSRC(old_ssrc);
  const uint32_t new_ssrc = module->SSRC();
  EXPECT_NE(old_ssrc, new_ssrc);
  ASSERT_EQ(1u, transport_.rtcp_count());
  std::vector<uint8_t> bye = transport_.rtcp_packets()[0].data;
  // The BYE names the old SSRC.
  bool found_bye = false;
  // Walks the compound by its length fields, since the BYE need not come first. The bound of 8
  // bytes keeps the SSRC read at offset 4 inside the buffer.
  for (size_t pos = 0; pos + 8 <= bye.size();
       pos += (ReadBigEndian16(&bye[pos + 2]) + 1) * 4) {
    // 203 is the RTCP packet type of a BYE.
    if (bye[pos + 1] == 203) {
      found_bye = true;
      EXPECT_EQ(old_ssrc, ReadBigEndian32(&bye[pos + 4]));
    }
  }
  EXPECT_TRUE(found_bye);
  // A second collision before sending restarts changes nothing.
  module->SetRemoteSSRC(new_ssrc);
  EXPECT_EQ(new_ssrc, module->SSRC());
  EXPECT_EQ(1u, transport_.rtcp_count());
  // A forced SSRC is kept.
  auto forced = Make(false);
  forced->SetRtcpMode(kRtcpModeCompound);
  forced->SetSSRC(0x55555555);
  forced->SetRemoteSSRC(0x55555555);
  EXPECT_EQ(0x55555555u, forced->SSRC());
}

TEST_F(RtpRtcpImplTest, KeyFrameRequestMethods) {
  auto audio = Make(true);
  EXPECT_EQ(-1, audio->RequestKeyFrame());
  auto video = Make(false);
  video->SetSSRC(0xCAFEBABE);
  ASSERT_EQ(0, video->RequestKeyFrame());
  // Without a method set, the request is an 8-byte packet of type 0xC0 (192) with length field 1,
  // carrying the module's own SSRC. It leaves through the RTP side of the transport, so it is
  // looked for among the RTP packets.
  const std::vector<uint8_t> fir = {0x80, 0xC0, 0x00, 0x01,
                                    0xCA, 0xFE, 0xBA, 0xBE};
  EXPECT_EQ(fir, transport_.rtp_packets().back().data);
  video->SetRtcpMode(kRtcpModeCompound);
  video->SetKeyFrameRequestMethod(kKeyFrameRequestPliRtcp);
  transport_.Clear();
  ASSERT_EQ(0, video->RequestKeyFrame());
  ASSERT_EQ(1u, transport_.rtcp_count());
  RtcpCompoundParser parser(transport_.rtcp_packets()[0].data.data(),
                            transport_.rtcp_packets()[0].data.size(), true);
  EXPECT_TRUE(parser.Valid());
}

TEST_F(RtpRtcpImplTest, MediaKindSettingsAndRtcpData) {
  auto audio = Make(true);
  auto video = Make(false);
  EXPECT_EQ(-1, video->SetAudioLevel(10));
  // Audio levels have seven bits, so 127 is the highest.
  EXPECT_EQ(-1, audio->SetAudioLevel(128));
  EXPECT_EQ(-1, audio->SetGenericFECStatus(true, 1, 2));
  EXPECT_EQ(-1, audio->SelectiveRetransmissions());
  EXPECT_EQ(-1, video->SetSendREDPayloadType(100));
  EXPECT_EQ(-1, audio->SetSendREDPayloadType(-2));
  EXPECT_EQ(-1, audio->SendTelephoneEventOutband(1, 100, 0));
  for (uint32_t i = 0; i < 15; ++i)
    EXPECT_EQ(0, video->AddMixedCNAME(100 + i, "mixed"));
  // Fifteen mixed names fit; the sixteenth is refused.
  EXPECT_EQ(-1, video->AddMixedCNAME(200, "mixed"));
  const uint8_t app[8] = {0};
  rtc::LogCapture log;
  // RTCP lengths count 32-bit words, so application data must be a multiple of four bytes: 6 is
  // refused and 8 accepted.
  EXPECT_EQ(-1, video->SetRTCPApplicationSpecificData(1, 0x41424344, app, 6));
  EXPECT_TRUE(log.Contains("Failed to SetApplicationSpecificData."));
  EXPECT_EQ(0, video->SetRTCPApplicationSpecificData(1, 0x41424344, app, 8));
  EXPECT_EQ(-1, video->SetCNAME(nullptr));
  // Someone else's SSRC: the pacer is told to drop the request.
  EXPECT_TRUE(video->TimeToSendPacket(video->SSRC() + 1, 5, 0, false));
  // The RTX SSRC joins the RTCP receiver's own SSRCs with RTX on.
  video->SetRtxSsrc(0x777);
  video->SetRtxSendStatus(kRtxRetransmitted);
  RtpState state;
  EXPECT_TRUE(video->GetRtpStateForSsrc(0x777, &state));
  // An SSRC the module does not send on has no state, so the success for 0x777 means that it was
  // recognised.
  EXPECT_FALSE(video->GetRtpStateForSsrc(0x778, &state));
}

TEST_F(RtpRtcpImplTest, ReceiverReportTimeoutsByMediaKind) {
  struct Case {
    bool audio;
    int64_t timeout_ms;
  } cases[] = {{true, 15000}, {false, 3000}};
  for (const Case& c : cases) {
    auto sender = Make(c.audio);
    sender->SetRtcpMode(kRtcpModeCompound);
    sender->SetRemoteSSRC(0x0BADCAFE);
    ASSERT_EQ(0, sender->SetSendingStatus(true));
    // One receiver report about our stream arrives, then none.
    std::vector<uint8_t> rr = {0x81, 201, 0, 7};
    // Length field 7 means (7 + 1) * 4 = 32 bytes: the header and reporter SSRC take 8, the single
    // report block 24. Loss, jitter and the send-report times stay zero.
    rr.resize(32, 0);
    // The reporter has to be the remote SSRC set above, and the block has to name our own stream,
    // for this to count as a report about it.
    WriteBigEndian32(&rr[4], 0x0BADCAFE);
    WriteBigEndian32(&rr[8], sender->SSRC());
    WriteBigEndian32(&rr[16], 1000);  // extended highest sequence number
    ASSERT_EQ(0, sender->IncomingRtcpPacket(rr.data(), rr.size()));
    rtc::LogCapture log;
    const std::string line =
        "webrtc::ModuleRtpRtcpImpl::Process: Timeout: No RTCP RR received.";
    int64_t elapsed = 0;
    // The limit ends the loop if the warning never comes, so the test fails at the check below and
    // does not hang.
    while (!log.Contains(line) && elapsed < 20000) {
      clock_.AdvanceTimeMilliseconds(5);
      elapsed += 5;
      sender->Process();
    }
    EXPECT_TRUE(log.Contains(line));
    EXPECT_GT(elapsed, c.timeout_ms) << c.audio;
    // The clock moves in steps of 5 ms, so the first moment past 3000 is 3005; the bound leaves
    // one more step.
    EXPECT_LE(elapsed, c.timeout_ms + 10) << c.audio;
  }
}

class LoopbackTest : public ::testing::Test {
 protected:
  LoopbackTest() : clock_(1000000000) {}

  // The ASSERTs in here return only from Build, not from the test that called it. The loopback is
  // made first because both configurations take their transports from it.
  void Build(const ModuleLoopback::LinkConfig& forward,
             const ModuleLoopback::LinkConfig& backward) {
    loop_.reset(new ModuleLoopback(&clock_, forward, backward));
    ModuleRtpRtcpImpl::Configuration a;
    a.clock = &clock_;
    a.outgoing_transport = loop_->transport(ModuleLoopback::kA);
    a.intra_frame_callback = &key_frames_;
    sender_.reset(ModuleRtpRtcpImpl::Create(a));
    sender_->SetSSRC(0x11111111);
    sender_->SetRtxSsrc(0x22222222);
    sender_->SetSequenceNumber(65000);  // wraps during the call
    receiver_.reset(new testing::NackingReceiver(&clock_, 0x11111111, 0x22222222,
                                                 kRtxPt, kVideoPt));

    ModuleRtpRtcpImpl::Configuration b;
    b.clock = &clock_;
    b.outgoing_transport = loop_->transport(ModuleLoopback::kB);
    // The remote's receiver reports are built from the statistics of the receiver that takes in
    // the media.
    b.receive_statistics = receiver_->stats();
    b.receiver_only = true;
    remote_.reset(ModuleRtpRtcpImpl::Create(b));
    remote_->SetSSRC(0x33333333);

    // Media flows only from A to B, so A has a module for incoming RTCP but no media receiver.
    loop_->Attach(ModuleLoopback::kA, sender_.get(), nullptr);
    loop_->Attach(ModuleLoopback::kB, remote_.get(), receiver_.get());

    VideoCodec codec;
    strcpy(codec.plName, "I420");
    codec.plType = kVideoPt;
    codec.maxBitrate = 2000;
    ASSERT_EQ(0, sender_->RegisterSendPayload(codec));
    sender_->SetRtxSendPayloadType(kRtxPt, kVideoPt);
    sender_->SetRtxSendStatus(kRtxRetransmitted);
    // A NACK can be answered only from stored packets, so the history has to cover the time until
    // a request for a lost packet arrives.
    sender_->SetStorePacketsStatus(true, 600);
    sender_->SetTargetSendBitrate(2000000);
    sender_->SetRtcpMode(kRtcpModeCompound);
    remote_->SetRtcpMode(kRtcpModeCompound);
    sender_->SetRemoteSSRC(0x33333333);
    remote_->SetRemoteSSRC(0x11111111);
    ASSERT_EQ(0, sender_->SetSendingStatus(true));
  }

  // Frames of 1..6 packets every 33 ms for |seconds|; the receiver asks
  // for what is missing every 10 ms. Answers the sent frames.
  std::vector<std::vector<uint8_t>> RunVideo(int seconds) {
    std::vector<std::vector<uint8_t>> frames;
    uint32_t timestamp = 0;
    for (int f = 0; f < seconds * 30; ++f) {
      // The added f gives each frame its own length: frame 0 has 700 bytes, frame 5 has 4205 and
      // frame 6 has 706.
      std::vector<uint8_t> frame(700 * (1 + f % 6) + f);
      for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 13 + f);
      // EXPECT and not ASSERT, because ASSERT needs a function returning void. A key frame comes
      // once every 30 frames.
      EXPECT_EQ(0, sender_->SendOutgoingData(
                       f % 30 == 0 ? kVideoFrameKey : kVideoFrameDelta,
                       kVideoPt, timestamp, clock_.TimeInMilliseconds(),
                       frame.data(), frame.size()));
      frames.push_back(frame);
      // 90 kHz over 30 frames a second is 3000 ticks a frame.
      timestamp += 3000;
      // Three steps of 11 ms fill the 33 ms between frames, with the missing list polled after
      // each. Repeated polls are harmless, as SendNACK holds back numbers asked too recently.
      for (int step = 0; step < 33; step += 11) {
        loop_->RunFor(11);
        std::vector<uint16_t> nacks = receiver_->NackList();
        if (!nacks.empty())
          remote_->SendNACK(nacks.data(), static_cast<uint16_t>(nacks.size()));
      }
    }
    // Let the last retransmissions arrive.
    for (int step = 0; step < 50; ++step) {
      loop_->RunFor(10);
      std::vector<uint16_t> nacks = receiver_->NackList();
      if (!nacks.empty())
        remote_->SendNACK(nacks.data(), static_cast<uint16_t>(nacks.size()));
    }
    return frames;
  }

  // Members are destroyed in reverse order, so the modules go first, while the clock, listener,
  // link and statistics they point to still exist. Keep the modules last.
  SimulatedClock clock_;
  KeyFrameListener key_frames_;
  std::unique_ptr<ModuleLoopback> loop_;
  std::unique_ptr<testing::NackingReceiver> receiver_;
  std::unique_ptr<ModuleRtpRtcpImpl> sender_;
  std::unique_ptr<ModuleRtpRtcpImpl> remote_;
};

TEST_F(LoopbackTest, LossyStreamIsCompletedThroughNackAndRtx) {
  ModuleLoopback::LinkConfig forward;
  forward.delay_ms = 30;
  forward.loss_percent = 5;
  forward.reorder_percent = 3;
  // A fixed seed keeps the pattern of loss and reordering the same from run to run.
  forward.seed = 7;
  ModuleLoopback::LinkConfig backward;
  backward.delay_ms = 20;
  Build(forward, backward);
  std::vector<std::vector<uint8_t>> frames = RunVideo(4);

  // Every media packet arrived, retransmitted ones byte for byte as first
  // built (the receiver restored them from RTX).
  const ModuleLoopback::LinkStats stats = loop_->stats(ModuleLoopback::kA);
  // Makes sure there was real loss to repair; on a link without loss the later checks would prove
  // little.
  EXPECT_GT(stats.rtp_lost, 10);
  // Retransmissions cross the same lossy link, so the counts need not match one for one.
  EXPECT_GE(receiver_->rtx_packets, stats.rtp_lost / 2);
  EXPECT_TRUE(receiver_->missing.empty());
  // Reassemble: generic packets carry a one-byte header, then the frame.
  size_t packets = 0;
  std::vector<uint8_t> frame;
  size_t next_frame = 0;
  // Must match the first sequence number set in Build. Being 16 bits wide, it passes from 65535 to
  // 0 as the stream does.
  uint16_t seq = 65000;
  for (;; ++seq) {
    auto it = receiver_->received.find(seq);
    if (it == receiver_->received.end())
      break;
    const std::vector<uint8_t>& p = it->second;
    // Skips 13 bytes: the fixed 12-byte RTP header and the generic header. This holds only while
    // the packets carry no header extension or CSRCs.
    frame.insert(frame.end(), p.begin() + 13, p.end());
    ++packets;
    // The marker bit closes a frame, so what has been gathered is compared with the original and
    // the buffer starts afresh.
    if (p[1] & 0x80) {
      ASSERT_LT(next_frame, frames.size());
      EXPECT_EQ(frames[next_frame], frame) << next_frame;
      ++next_frame;
      frame.clear();
    }
  }
  EXPECT_EQ(frames.size(), next_frame);
  // The walk stops at the first gap, so equal counts show that no received packet lies beyond one.
  EXPECT_EQ(receiver_->received.size(), packets);

  // The sender measured the round trip of the link from the receiver's
  // reports: 30 + 20 ms.
  int64_t rtt = 0;
  ASSERT_EQ(0, sender_->RTT(0x33333333, &rtt, nullptr, nullptr, nullptr));
  EXPECT_NEAR(50, rtt, 2);
  StreamDataCounters rtp, rtx;
  sender_->GetSendStreamDataCounters(&rtp, &rtx);
  // Resent packets can be lost on the way, so the sender may count more than the receiver saw.
  EXPECT_GE(rtx.retransmitted.packets,
            static_cast<uint32_t>(receiver_->rtx_packets));
}

TEST_F(LoopbackTest, PictureLossReachesTheSender) {
  ModuleLoopback::LinkConfig link;
  link.delay_ms = 15;
  Build(link, link);
  remote_->SetKeyFrameRequestMethod(kKeyFrameRequestPliRtcp);
  ASSERT_EQ(0, remote_->RequestKeyFrame());
  // One millisecond short of the 15 ms delay nothing may have arrived; at 16 ms the request must
  // be there.
  loop_->RunFor(14);
  EXPECT_TRUE(key_frames_.requests.empty());
  loop_->RunFor(2);
  ASSERT_EQ(1u, key_frames_.requests.size());
  // The request names the media stream it is about, the sender's SSRC, not that of the module
  // asking.
  EXPECT_EQ(0x11111111u, key_frames_.requests[0]);
}

}  // namespace
}  // namespace webrtc
