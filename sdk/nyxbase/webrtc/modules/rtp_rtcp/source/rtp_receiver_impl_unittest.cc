#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"

#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/testing/recording_rtp_listeners.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::RecordingPayloadSink;
using testing::RecordingStreamListener;
typedef RecordingStreamListener::CsrcChange Csrc;

class RtpReceiverTest : public ::testing::Test {
 protected:
  explicit RtpReceiverTest(bool audio = false)
      : clock_(1000000),
        registry_(RtpPayloadStrategy::Create(audio)),
        receiver_(audio ? RtpReceiver::CreateAudioReceiver(
                              7, &clock_, &events_, &sink_, &listener_,
                              &registry_)
                        : RtpReceiver::CreateVideoReceiver(
                              7, &clock_, &sink_, &listener_, &registry_)) {}

  RTPHeader Header(uint8_t pt, uint16_t seq, uint32_t ts,
                   uint32_t ssrc = 0x1234) {
    RTPHeader h;
    h.payloadType = pt;
    h.sequenceNumber = seq;
    h.timestamp = ts;
    h.ssrc = ssrc;
    h.headerLength = 12;
    h.payload_type_frequency = 90000;
    return h;
  }

  bool Receive(const RTPHeader& h, std::vector<uint8_t> payload,
               bool in_order = true) {
    RtpPayloadSpecifics specifics;
    return receiver_->IncomingRtpPacket(h, payload.data(), payload.size(),
                                        &specifics, in_order);
  }

  SimulatedClock clock_;
  testing::RecordingTelephoneEventListener events_;
  RecordingPayloadSink sink_;
  RecordingStreamListener listener_;
  RTPPayloadRegistry registry_;
  std::unique_ptr<RtpReceiver> receiver_;
};

// Generic video payloads: one header byte (0x01 = first packet of a key
// frame) then the data.
const std::vector<uint8_t> kKeyPayload = {0x01, 0xAA, 0xBB};

TEST_F(RtpReceiverTest, FirstPacketReportsSsrcAndInitialisesDecoder) {
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("I420", 96, 90000, 1, 0));
  EXPECT_FALSE(receiver_->Timestamp(nullptr));
  ASSERT_TRUE(Receive(Header(96, 10, 3000), kKeyPayload));
  EXPECT_EQ(std::vector<uint32_t>{0x1234}, listener_.ssrcs());
  ASSERT_EQ(1u, listener_.inits().size());
  EXPECT_EQ("I420", listener_.inits()[0].name);
  EXPECT_EQ(90000, listener_.inits()[0].frequency);
  ASSERT_EQ(1u, sink_.count());
  EXPECT_EQ(kRtpVideoGeneric, sink_.last().header.type.Video.codec);
  uint32_t ts = 0;
  EXPECT_TRUE(receiver_->Timestamp(&ts));
  EXPECT_EQ(3000u, ts);
  int64_t frame_ms = 0;
  EXPECT_TRUE(receiver_->LastReceivedTimeMs(&frame_ms));
  EXPECT_EQ(1000, frame_ms);
  // The same SSRC and payload type again: nothing more to report.
  ASSERT_TRUE(Receive(Header(96, 11, 3000), kKeyPayload));
  EXPECT_EQ(1u, listener_.ssrcs().size());
  EXPECT_EQ(1u, listener_.inits().size());
}

TEST_F(RtpReceiverTest, UnknownPayloadTypeIsKeepAliveOnlyWithoutPayload) {
  rtc::LogCapture log;
  EXPECT_TRUE(Receive(Header(99, 1, 0), {}));
  EXPECT_FALSE(log.Contains("Receiving invalid payload type."));
  EXPECT_FALSE(Receive(Header(99, 2, 0), {1, 2}));
  EXPECT_TRUE(log.Contains("Receiving invalid payload type."));
  EXPECT_EQ(0u, sink_.count());
}

TEST_F(RtpReceiverTest, RedCarryingCurrentTypeKeepsDecoderAndRedInRedFails) {
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("I420", 96, 90000, 1, 0));
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("red", 116, 90000, 1, 0));
  ASSERT_TRUE(Receive(Header(96, 1, 100), kKeyPayload));
  ASSERT_EQ(1u, listener_.inits().size());
  // The video strategy does not strip RED itself; what matters here is
  // that the decoder is not re-initialised.
  EXPECT_TRUE(Receive(Header(116, 2, 200), {96, 0x01, 0xAA}));
  EXPECT_EQ(1u, listener_.inits().size());
  EXPECT_FALSE(Receive(Header(116, 3, 300), {116, 0x01}));
}

TEST_F(RtpReceiverTest, SameMediaTypeUnderTwoPayloadTypesKeepsDecoder) {
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("I420", 96, 90000, 1, 0));
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("I420", 97, 90000, 1, 0));
  ASSERT_TRUE(Receive(Header(96, 1, 100), kKeyPayload));
  ASSERT_TRUE(Receive(Header(97, 2, 200), kKeyPayload));
  ASSERT_TRUE(Receive(Header(96, 3, 300), kKeyPayload));
  // 96 first, then 97 (a new media type), then 96 again (new again).
  EXPECT_EQ(3u, listener_.inits().size());
  ASSERT_TRUE(Receive(Header(96, 4, 400), kKeyPayload));
  EXPECT_EQ(3u, listener_.inits().size());
}

TEST_F(RtpReceiverTest, RestartedStreamReinitialisesDecoderAndFrameTiming) {
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("VP8", 100, 90000, 1, 0));
  ASSERT_TRUE(Receive(Header(100, 1, 100), {0x10, 0x01}));
  ASSERT_EQ(1u, listener_.inits().size());
  listener_.Clear();
  // Another SSRC restarts with the same payload type; the decoder is set up
  // again with the stored name. An out-of-order first packet leaves the
  // frame timing unset.
  ASSERT_TRUE(Receive(Header(100, 500, 9000, 0x5678), {0x10, 0x01},
                      false));
  EXPECT_EQ(std::vector<uint32_t>{0x5678}, listener_.ssrcs());
  ASSERT_EQ(1u, listener_.inits().size());
  EXPECT_EQ("VP8", listener_.inits()[0].name);
  EXPECT_EQ(0x5678u, receiver_->SSRC());
  uint32_t ts;
  EXPECT_FALSE(receiver_->Timestamp(&ts));
  ASSERT_TRUE(Receive(Header(100, 501, 9000, 0x5678), {0x10, 0x01}));
  EXPECT_TRUE(receiver_->Timestamp(&ts));
}

// A strategy that records the first-packet flag the receiver works out.
class FlagRecordingStrategy : public RtpReceiveStrategy {
 public:
  FlagRecordingStrategy() : RtpReceiveStrategy(NullRtpPayloadSink()) {}
  int32_t ParseRtpPacket(WebRtcRTPHeader*, const RtpPayloadSpecifics&, bool,
                         const uint8_t*, size_t, int64_t,
                         bool is_first_packet) override {
    flags.push_back(is_first_packet);
    return 0;
  }
  TelephoneEventHandler* GetTelephoneEventHandler() override {
    return nullptr;
  }
  int GetPayloadTypeFrequency() const override { return 90000; }
  RtpAliveState ProcessDeadOrAlive(uint16_t) const override {
    return kRtpDead;
  }
  bool ShouldReportCsrcChanges(uint8_t) const override { return false; }
  int32_t OnNewPayloadTypeCreated(const char*, int8_t, uint32_t) override {
    return 0;
  }
  int32_t InvokeOnInitializeDecoder(RtpStreamListener*, int32_t, int8_t,
                                    const char*,
                                    const RtpPayloadSpecifics&) const override {
    return 0;
  }
  std::vector<bool> flags;
};

TEST_F(RtpReceiverTest, FirstPacketInFrameAcrossSequenceWrap) {
  FlagRecordingStrategy* strategy = new FlagRecordingStrategy();
  RtpReceiverImpl receiver(1, &clock_, &listener_, &registry_, strategy);
  ASSERT_EQ(0, receiver.RegisterReceivePayload("I420", 96, 90000, 1, 0));
  struct Case {
    uint16_t seq;
    uint32_t ts;
    bool first;
  } cases[] = {
      {65534, 100, true},   // no frame yet
      {65535, 100, false},  // same timestamp
      {0, 200, true},       // next number across the wrap, new timestamp
      {2, 300, false},      // a gap: not known to be first
      {3, 400, true},
  };
  std::vector<bool> expected;
  for (const Case& c : cases) {
    RtpPayloadSpecifics specifics;
    const uint8_t payload[] = {1};
    ASSERT_TRUE(receiver.IncomingRtpPacket(Header(96, c.seq, c.ts), payload,
                                           1, &specifics, true));
    expected.push_back(c.first);
  }
  EXPECT_EQ(expected, strategy->flags);
}

TEST_F(RtpReceiverTest, OutOfOrderPacketsDoNotMoveFrameTiming) {
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("I420", 96, 90000, 1, 0));
  ASSERT_TRUE(Receive(Header(96, 10, 1000), kKeyPayload));
  clock_.AdvanceTimeMilliseconds(20);
  ASSERT_TRUE(Receive(Header(96, 8, 500), kKeyPayload, false));
  uint32_t ts = 0;
  int64_t ms = 0;
  ASSERT_TRUE(receiver_->Timestamp(&ts));
  ASSERT_TRUE(receiver_->LastReceivedTimeMs(&ms));
  EXPECT_EQ(1000u, ts);
  EXPECT_EQ(1000, ms);
}

TEST_F(RtpReceiverTest, CsrcChanges) {
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("I420", 96, 90000, 1, 0));
  struct Step {
    std::vector<uint32_t> csrcs;
    std::vector<Csrc> reported;
  } steps[] = {
      {{0xA, 0xB}, {{0xA, true}, {0xB, true}}},
      {{0xB, 0xC}, {{0xC, true}, {0xA, false}}},
      {{0xB, 0xC}, {}},
      {{0xB}, {{0xC, false}}},
      // The count grows but no new source appears.
      {{0xB, 0xB}, {{0, true}}},
      // Each old entry missing from the new list is reported.
      {{}, {{0xB, false}, {0xB, false}}},
  };
  uint16_t seq = 1;
  for (const Step& step : steps) {
    listener_.Clear();
    RTPHeader h = Header(96, seq, seq * 100);
    ++seq;
    h.numCSRCs = static_cast<uint8_t>(step.csrcs.size());
    for (size_t i = 0; i < step.csrcs.size(); ++i)
      h.arrOfCSRCs[i] = step.csrcs[i];
    ASSERT_TRUE(Receive(h, kKeyPayload));
    EXPECT_EQ(step.reported, listener_.csrcs()) << "step " << seq - 1;
  }
}

TEST_F(RtpReceiverTest, DestructionReportsCurrentCsrcsRemoved) {
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("I420", 96, 90000, 1, 0));
  RTPHeader h = Header(96, 1, 100);
  h.numCSRCs = 2;
  h.arrOfCSRCs[0] = 5;
  h.arrOfCSRCs[1] = 6;
  ASSERT_TRUE(Receive(h, kKeyPayload));
  listener_.Clear();
  receiver_.reset();
  EXPECT_EQ((std::vector<Csrc>{{5, false}, {6, false}}), listener_.csrcs());
}

// A listener that asks the receiver from another thread while it is being
// called: it only returns when the receiver's lock is free.
class CallingBackListener : public RecordingStreamListener {
 public:
  RtpReceiver* receiver = nullptr;
  uint32_t seen_ssrc = 0;
  void OnIncomingSSRCChanged(int32_t id, uint32_t ssrc) override {
    std::thread t([this] { seen_ssrc = receiver->SSRC(); });
    t.join();
    RecordingStreamListener::OnIncomingSSRCChanged(id, ssrc);
  }
  int32_t OnInitializeDecoder(int32_t id, int8_t pt, const char* name,
                              int frequency, uint8_t channels,
                              uint32_t rate) override {
    std::thread t([this] { receiver->NACK(); });
    t.join();
    return RecordingStreamListener::OnInitializeDecoder(id, pt, name,
                                                        frequency, channels,
                                                        rate);
  }
};

TEST(RtpReceiverLockTest, ListenersAreCalledOutsideTheLock) {
  SimulatedClock clock(0);
  RTPPayloadRegistry registry(RtpPayloadStrategy::Create(false));
  CallingBackListener listener;
  std::unique_ptr<RtpReceiver> receiver(RtpReceiver::CreateVideoReceiver(
      1, &clock, nullptr, &listener, &registry));
  listener.receiver = receiver.get();
  ASSERT_EQ(0, receiver->RegisterReceivePayload("I420", 96, 90000, 1, 0));
  RTPHeader h;
  h.payloadType = 96;
  h.ssrc = 42;
  h.headerLength = 12;
  RtpPayloadSpecifics specifics;
  const uint8_t payload[] = {0x01, 0x02};
  ASSERT_TRUE(
      receiver->IncomingRtpPacket(h, payload, sizeof(payload), &specifics,
                                  true));
  EXPECT_EQ(42u, listener.seen_ssrc);
  EXPECT_EQ(1u, listener.inits().size());
}

class AudioRtpReceiverTest : public RtpReceiverTest {
 protected:
  AudioRtpReceiverTest() : RtpReceiverTest(true) {}
};

// The listener the receiver is created with hears of received telephone
// events (RFC 4733: event, E bit and volume, 16-bit duration).
TEST_F(AudioRtpReceiverTest, ReceivedTelephoneEventsReachTheListener) {
  ASSERT_EQ(0, receiver_->RegisterReceivePayload("telephone-event", 101, 8000,
                                                 1, 0));
  ASSERT_TRUE(Receive(Header(101, 1, 8000), {4, 0x0A, 0x00, 0xA0}));
  EXPECT_TRUE(events_.played.empty());
  ASSERT_TRUE(Receive(Header(101, 2, 8000), {4, 0x8A, 0x03, 0x20}));
  ASSERT_EQ(1u, events_.played.size());
  EXPECT_EQ(7, events_.played[0].id);
  EXPECT_EQ(4, events_.played[0].event);
  EXPECT_EQ(100, events_.played[0].length_ms);
  EXPECT_EQ(10, events_.played[0].volume);
}

}  // namespace
}  // namespace webrtc
