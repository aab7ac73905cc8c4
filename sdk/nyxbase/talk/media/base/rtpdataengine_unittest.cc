/*
 * Tests the RTP data engine and its channel without a real network or clock. The fixture gives the
 * engine a clock that moves only when a test moves it, and the channel a network that records
 * packets or refuses them. Messages go out through Send, land in the recording, and can be fed
 * back through OnPacketReceived to arrive in |received_|. Expected sizes and rates follow from the
 * 32 bytes of overhead charged per message and the default allowance of 3840 bytes per second.
 */
#include "talk/media/base/rtpdataengine.h"

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/rtputils.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/timing.h"

namespace cricket {
namespace {

// Time stands still until a test changes |now|, so everything sent in between falls into one
// limiter period and gets the same clock offset.
class SteppedTiming : public rtc::Timing {
 public:
  double TimerNow() override { return now; }
  double now = 100.0;
};

// Keeps every packet handed to the network; refuses them when told to.
class RecordingNetwork : public MediaChannel::NetworkInterface {
 public:
  // Stores a copy, because the packet is a local of SendData and is gone once that returns.
  bool SendPacket(rtc::Buffer* packet, int) override {
    if (refuse)
      return false;
    packets.push_back(*packet);
    return true;
  }
  bool SendRtcp(rtc::Buffer*, int) override { return false; }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return -1; }

  std::vector<rtc::Buffer> packets;
  bool refuse = false;
};

struct Received {
  ReceiveDataParams params;
  std::string data;
};

// Deriving from has_slots lets the fixture connect OnData to the channel's signal.
class RtpDataTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  // The engine owns the clock; |timing_| is kept only to move it. SetTiming has to precede
  // CreateChannel, which hands the current source to the channel.
  RtpDataTest() : timing_(new SteppedTiming) {
    engine_.SetTiming(timing_);
    // The downcast holds because DCT_RTP makes exactly this type.
    channel_.reset(
        static_cast<RtpDataMediaChannel*>(engine_.CreateChannel(DCT_RTP)));
    channel_->SetInterface(&network_);
    channel_->SignalDataReceived.connect(this, &RtpDataTest::OnData);
  }

  // A channel that sends on SSRC 42 and receives SSRC 42 with the engine's
  // codec.
  void SetUpBothWays() {
    ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(42)));
    ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(42)));
    ASSERT_TRUE(channel_->SetSendCodecs(engine_.data_codecs()));
    ASSERT_TRUE(channel_->SetRecvCodecs(engine_.data_codecs()));
    channel_->SetSend(true);
    channel_->SetReceive(true);
  }

  bool Send(const std::string& text,
            SendDataResult* result = nullptr,
            DataMessageType type = DMT_TEXT,
            uint32_t ssrc = 42) {
    SendDataParams params;
    params.ssrc = ssrc;
    params.type = type;
    return channel_->SendData(params, rtc::Buffer(text.data(), text.size()),
                              result);
  }

  // Copies the bytes, since |data| points into the packet buffer of the caller.
  void OnData(const ReceiveDataParams& params, const char* data, size_t len) {
    received_.push_back({params, std::string(data, len)});
  }

  RtpDataEngine engine_;
  SteppedTiming* timing_;
  RecordingNetwork network_;
  // Declared after the engine and the network, so it is destroyed before both, while the clock and
  // the interface it points to still exist.
  std::unique_ptr<RtpDataMediaChannel> channel_;
  std::vector<Received> received_;
};

// Types other than DCT_RTP yield null rather than a channel of another kind.
TEST(RtpDataEngineTest, OffersOneCodecAndServesOnlyRtpChannels) {
  RtpDataEngine engine;
  ASSERT_EQ(1u, engine.data_codecs().size());
  EXPECT_EQ(101, engine.data_codecs()[0].id);
  EXPECT_EQ("google-data", engine.data_codecs()[0].name);
  EXPECT_EQ(0, engine.data_codecs()[0].preference);
  EXPECT_EQ(nullptr, engine.CreateChannel(DCT_SCTP));
  EXPECT_EQ(nullptr, engine.CreateChannel(DCT_NONE));
  std::unique_ptr<DataMediaChannel> channel(engine.CreateChannel(DCT_RTP));
  EXPECT_NE(nullptr, channel);
}

TEST_F(RtpDataTest, SendsHeaderReservedWordAndText) {
  SetUpBothWays();
  SendDataResult result = SDR_ERROR;
  ASSERT_TRUE(Send("hello", &result));
  EXPECT_EQ(SDR_SUCCESS, result);
  ASSERT_EQ(1u, network_.packets.size());
  const rtc::Buffer& packet = network_.packets[0];
  // The 16 bytes kept for SRTP count toward the limits but aren't part of the packet, so "hello"
  // makes 21 bytes, not 37.
  ASSERT_EQ(12u + 4u + 5u, packet.size());
  EXPECT_EQ(0x80, packet.data()[0]);  // version 2, nothing else
  EXPECT_EQ(101, packet.data()[1]);   // marker 0, payload type 101
  // Bytes 8 to 11 hold the SSRC in network order, so 42 is 0, 0, 0, 42.
  EXPECT_EQ(0u, packet.data()[8] | packet.data()[9] | packet.data()[10]);
  EXPECT_EQ(42, packet.data()[11]);
  const uint8_t zeros[4] = {0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(zeros, packet.data() + 12, 4));
  EXPECT_EQ("hello",
            std::string(reinterpret_cast<const char*>(packet.data()) + 16, 5));

  // The same packet back in is the same message with its header fields.
  rtc::Buffer copy(packet);
  // Works because the send and receive sides use the same SSRC and codec.
  channel_->OnPacketReceived(&copy, rtc::PacketTime());
  ASSERT_EQ(1u, received_.size());
  EXPECT_EQ("hello", received_[0].data);
  EXPECT_EQ(42u, received_[0].params.ssrc);
  EXPECT_EQ(DMT_TEXT, received_[0].params.type);
  int seq;
  uint32_t timestamp;
  GetRtpSeqNum(packet.data(), packet.size(), &seq);
  GetRtpTimestamp(packet.data(), packet.size(), &timestamp);
  EXPECT_EQ(seq, received_[0].params.seq_num);
  EXPECT_EQ(timestamp, received_[0].params.timestamp);
}

// 1168 + 32 is exactly the limit of 1200, and the comparison refuses only what is larger.
TEST_F(RtpDataTest, Accepts1168MessageBytesAndRefuses1169Silently) {
  SetUpBothWays();
  EXPECT_TRUE(Send(std::string(1168, 'a')));
  ASSERT_EQ(1u, network_.packets.size());
  // The packet itself has 12 + 4 + 1168 = 1184 bytes.
  EXPECT_EQ(1200u - 16u, network_.packets[0].size());

  rtc::LogCapture capture(rtc::LS_INFO);
  // Starting from success shows that SendData overwrites the value on failure.
  SendDataResult result = SDR_SUCCESS;
  EXPECT_FALSE(Send(std::string(1169, 'a'), &result));
  EXPECT_EQ(SDR_ERROR, result);
  EXPECT_TRUE(capture.Messages().empty());
  EXPECT_EQ(1u, network_.packets.size());
}

// Each refusal trips a different check of SendData, and none may reach the network.
TEST_F(RtpDataTest, RefusesWhatCannotBeSent) {
  SetUpBothWays();
  rtc::LogCapture capture(rtc::LS_WARNING);
  SendDataResult result = SDR_SUCCESS;
  EXPECT_FALSE(Send("x", &result, DMT_BINARY));
  EXPECT_EQ(SDR_ERROR, result);
  EXPECT_TRUE(
      capture.Contains("Not sending data because binary type is unsupported."));
  // The type check lets only text through, so control messages fail like binary ones.
  EXPECT_FALSE(Send("x", nullptr, DMT_CONTROL));
  // No send stream has SSRC 43.
  EXPECT_FALSE(Send("x", nullptr, DMT_TEXT, 43));
  EXPECT_TRUE(capture.Contains("Not sending data because ssrc is unknown: 43"));

  // The sending flag is tested before anything else, so this message is logged although stream and
  // codec are in order.
  channel_->SetSend(false);
  EXPECT_FALSE(Send("abc"));
  EXPECT_TRUE(capture.Contains(
      "Not sending packet with ssrc=42 len=3 before SetSend(true)."));
  EXPECT_TRUE(network_.packets.empty());

  // A codec list with the codec under another name-case matches for the
  // negotiation, but sending looks the name up exactly.
  channel_->SetSend(true);
  // SetSendCodecs accepts the list through Matches, while SendData compares the name character by
  // character and finds nothing.
  std::vector<DataCodec> odd_case = {DataCodec(101, "Google-Data", 0)};
  ASSERT_TRUE(channel_->SetSendCodecs(odd_case));
  EXPECT_FALSE(Send("abc"));
  EXPECT_TRUE(capture.Contains(
      "Not sending data because codec is unknown: google-data"));
}

TEST_F(RtpDataTest, ReportsAPacketTheTransportRefused) {
  SetUpBothWays();
  network_.refuse = true;
  SendDataResult result = SDR_SUCCESS;
  EXPECT_FALSE(Send("lost", &result));
  EXPECT_EQ(SDR_ERROR, result);
  // Nothing was charged to the limiter: three full packets still go.
  network_.refuse = false;
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Send(std::string(1168, 'a')));
}

// The default allowance is 3840 bytes per second, of which three full packets take 3600.
TEST_F(RtpDataTest, LimitsTheSendRatePerSecond) {
  SetUpBothWays();
  const std::string full(1168, 'a');  // 1200 bytes on the limiter
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Send(full));
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  SendDataResult result = SDR_SUCCESS;
  // A fourth would bring the total to 4800. It is refused whole, with the usage left at 3600.
  EXPECT_FALSE(Send(full, &result));
  EXPECT_EQ(SDR_ERROR, result);
  EXPECT_TRUE(
      capture.Contains("Dropped data packet of len=1200; already sent 3600/3840"));
  // Just past the 1.0 second period, so the earlier packets no longer count.
  timing_->now += 1.001;
  EXPECT_TRUE(Send(full));

  // Zero and negative rates fall back to the default. The others are divided by 8 and rounded
  // down: 8000 gives 1000 and 801 gives 100.
  struct Case {
    int bps;
    size_t bytes_per_second;
  } cases[] = {{0, 3840}, {-7, 3840}, {8000, 1000}, {801, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bps);
    // Replacing the limiter clears the usage, so the clock needn't move between cases.
    EXPECT_TRUE(channel_->SetMaxSendBandwidth(c.bps));
    // A fresh limiter: exactly the period's allowance fits.
    size_t message = c.bytes_per_second - kDataRtpOverhead;
    // Allowances of 1000 and 100 leave messages of 968 and 68 bytes, which fit one packet. The
    // default leaves 3808 and has to be spread over several.
    if (message <= 1168) {
      EXPECT_TRUE(Send(std::string(message, 'b')));
      EXPECT_FALSE(Send("c"));
    } else {
      for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Send(full));
      // After 3600 bytes, 240 remain: a message of 208 plus 32 overhead uses them up.
      EXPECT_TRUE(Send(std::string(c.bytes_per_second - 3600 - 32, 'b')));
      // Even an empty message costs 32 bytes, so it no longer fits.
      EXPECT_FALSE(Send(""));
    }
  }
}

TEST_F(RtpDataTest, NumbersPacketsOnA90kHzClockFromRandomOrigins) {
  SetUpBothWays();
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(7)));
  // The clock hardly moves in this test, so its more than 65000 packets of 33 bytes share one
  // period and need about 2.2 million bytes of allowance.
  channel_->SetMaxSendBandwidth(1 << 30);
  ASSERT_TRUE(Send("a"));
  ASSERT_TRUE(Send("a", nullptr, DMT_TEXT, 7));
  timing_->now += 0.5;
  ASSERT_TRUE(Send("a"));
  int seq[3];
  uint32_t ts[3];
  // Packets 0 and 2 belong to SSRC 42, packet 1 to SSRC 7.
  for (int i = 0; i < 3; ++i) {
    GetRtpSeqNum(network_.packets[i].data(), network_.packets[i].size(),
                 &seq[i]);
    GetRtpTimestamp(network_.packets[i].data(), network_.packets[i].size(),
                    &ts[i]);
  }
  // Consecutive although the other stream sent in between: each stream counts for itself.
  EXPECT_EQ((seq[0] + 1) & 0xFFFF, seq[2]);
  // Half a second at 90000 Hz. Unsigned subtraction gives the right difference even if the
  // timestamp wrapped between the two.
  EXPECT_EQ(45000u, ts[2] - ts[0]);
  // Two streams draw their own origins (equal by chance once in 2^32).
  EXPECT_NE(ts[0], ts[1]);

  // Consecutive through the 16-bit wrap.
  int previous = seq[2];
  bool wrapped = false;
  for (int i = 0; i < 65537; ++i) {
    // Keeps the recording at one packet, so index 0 is the one just sent.
    network_.packets.clear();
    ASSERT_TRUE(Send("a"));
    int now;
    GetRtpSeqNum(network_.packets[0].data(), network_.packets[0].size(), &now);
    ASSERT_EQ((previous + 1) & 0xFFFF, now);
    // 65537 consecutive numbers take in every 16-bit value, so zero must turn up whatever the
    // random start.
    wrapped |= now == 0;
    previous = now;
  }
  EXPECT_TRUE(wrapped);
}

// Starts from one valid packet and spoils a single thing per case, so each drop can be traced to
// one check.
TEST_F(RtpDataTest, DropsReceivedPacketsThatFailTheChecks) {
  SetUpBothWays();
  ASSERT_TRUE(Send("ok"));
  const rtc::Buffer good = network_.packets[0];
  // Returns a copy of the good packet with one byte replaced. Offset 1 holds the marker bit and
  // payload type, offset 11 the low byte of the SSRC.
  auto with = [&](size_t offset, uint8_t value) {
    rtc::Buffer b(good);
    b.data()[offset] = value;
    return b;
  };
  // The first two lengths lie on either side of the header: 11 is one byte short of it, and 15
  // holds it but only three bytes of the reserved word.
  struct Case {
    const char* name;
    rtc::Buffer packet;
    bool receiving;
    const char* log;  // null: dropped silently
  } cases[] = {
      {"short header", rtc::Buffer(good.data(), 11), true, nullptr},
      {"no reserved word", rtc::Buffer(good.data(), 15), true, nullptr},
      {"not receiving", rtc::Buffer(good), false, "before SetReceive(true)"},
      {"other payload type", with(1, 100), true, nullptr},
      {"unknown ssrc", with(11, 43), true,
       "Received packet for unknown ssrc: 43"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel_->SetReceive(c.receiving);
    rtc::LogCapture capture(rtc::LS_WARNING);
    channel_->OnPacketReceived(&c.packet, rtc::PacketTime());
    // Nothing clears |received_| between cases, so a packet that slipped through would fail this
    // one and those after it.
    EXPECT_TRUE(received_.empty());
    if (c.log)
      EXPECT_TRUE(capture.Contains(c.log));
    else
      EXPECT_TRUE(capture.Messages().empty());
  }
  // Only the reserved word after the header: an empty message.
  channel_->SetReceive(true);
  // 12 + 4 bytes is the smallest packet accepted.
  rtc::Buffer empty(good.data(), 16);
  channel_->OnPacketReceived(&empty, rtc::PacketTime());
  ASSERT_EQ(1u, received_.size());
  EXPECT_EQ("", received_[0].data);
}

TEST_F(RtpDataTest, KeepsStreamsAndCodecsConsistent) {
  // A stream without SSRCs is refused in both directions.
  EXPECT_FALSE(channel_->AddSendStream(StreamParams()));
  EXPECT_FALSE(channel_->AddRecvStream(StreamParams()));
  EXPECT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(5)));
  EXPECT_FALSE(channel_->AddSendStream(StreamParams::CreateLegacy(5)));
  EXPECT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(5)));
  EXPECT_FALSE(channel_->AddRecvStream(StreamParams::CreateLegacy(5)));
  // Removing an unknown receive stream succeeds, while the same on the send side fails.
  EXPECT_TRUE(channel_->RemoveRecvStream(6));
  EXPECT_FALSE(channel_->RemoveSendStream(6));
  EXPECT_TRUE(channel_->RemoveSendStream(5));
  EXPECT_FALSE(channel_->RemoveSendStream(5));
  // A removed send stream cannot send, and can be added again.
  channel_->SetSend(true);
  channel_->SetSendCodecs(engine_.data_codecs());
  EXPECT_FALSE(Send("x", nullptr, DMT_TEXT, 5));
  // Adding the stream again also gives it a new clock, which the removal had erased.
  EXPECT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(5)));
  EXPECT_TRUE(Send("x", nullptr, DMT_TEXT, 5));

  rtc::LogCapture capture(rtc::LS_WARNING);
  // With no entry to object to, the empty list is accepted.
  EXPECT_TRUE(channel_->SetRecvCodecs({}));
  EXPECT_TRUE(channel_->SetRecvCodecs(engine_.data_codecs()));
  // The known codec comes first, which shows that one unknown entry rejects the whole receive
  // list.
  std::vector<DataCodec> mixed = {DataCodec(101, "google-data", 0),
                                  DataCodec(108, "google-sctp-data", 0)};
  EXPECT_FALSE(channel_->SetRecvCodecs(mixed));
  EXPECT_TRUE(capture.Contains(
      "Failed to SetRecvCodecs because of unknown codec: "));
  EXPECT_FALSE(channel_->SetSendCodecs({DataCodec(108, "other", 0)}));
  EXPECT_TRUE(capture.Contains(
      "Failed to SetSendCodecs because there is no known codec."));
  // The old lists stay: sending and receiving still work.
  ASSERT_TRUE(channel_->AddRecvStream(StreamParams::CreateLegacy(9)));
  channel_->SetReceive(true);
  // Drops the packet recorded earlier for SSRC 5, so index 0 below is the one for SSRC 9.
  network_.packets.clear();
  ASSERT_TRUE(channel_->AddSendStream(StreamParams::CreateLegacy(9)));
  ASSERT_TRUE(Send("kept", nullptr, DMT_TEXT, 9));
  channel_->OnPacketReceived(&network_.packets[0], rtc::PacketTime());
  ASSERT_EQ(1u, received_.size());
  EXPECT_EQ("kept", received_[0].data);
}

}  // namespace
}  // namespace cricket
