#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"
#include "webrtc/voice/include/voe_codec.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/include/voe_rtp_rtcp.h"
#include "webrtc/voice/testing/voice_engine_fixture.h"

namespace webrtc {
namespace {

using testing::VoiceEngineFixture;

class NullTransport : public Transport {
 public:
  int SendPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
};

// A PCMU packet (payload type 0) of |length| bytes, header included.
std::vector<uint8_t> RtpPacket(size_t length, uint16_t sequence_number) {
  std::vector<uint8_t> p(length, 0xff);
  const uint8_t header[12] = {0x80,
                              0x00,
                              static_cast<uint8_t>(sequence_number >> 8),
                              static_cast<uint8_t>(sequence_number),
                              0,
                              0,
                              0,
                              160,
                              0x12,
                              0x34,
                              0x56,
                              0x78};
  memcpy(p.data(), header, std::min<size_t>(length, sizeof(header)));
  return p;
}

bool Logged(const rtc::LogCapture& log, const std::string& line) {
  for (const std::string& l : log.Lines()) {
    if (l.find(line) != std::string::npos)
      return true;
  }
  return false;
}

class VoENetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, f_.Init());
    network_ = VoENetwork::GetInterface(f_.engine());
    channel_ = f_.NewChannel();
    ASSERT_GE(channel_, 0);
    ASSERT_EQ(0, network_->RegisterExternalTransport(channel_, transport_));
  }
  void TearDown() override { network_->Release(); }

  // Reading the statistics records a code while there are none, so the
  // engine's last error is put back.
  int PacketsReceived() {
    const int error = f_.LastError();
    CallStatistics stats;
    f_.channel(channel_)->GetRTPStatistics(stats);
    f_.impl()->SetLastError(error);
    return stats.packetsReceived;
  }

  VoiceEngineFixture f_;
  VoENetwork* network_ = nullptr;
  NullTransport transport_;
  int channel_ = -1;
};

// RTP of 12 to 1292 bytes reaches the channel (its receive statistics count
// it); shorter or longer is refused with the length in the log line.
TEST_F(VoENetworkTest, RtpLengthBounds) {
  struct Case {
    size_t length;
    bool reaches_channel;
  } const cases[] = {{11, false}, {12, true}, {1292, true}, {1293, false}};
  uint16_t sequence_number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    rtc::LogCapture log;
    const int before = PacketsReceived();
    const std::vector<uint8_t> packet = RtpPacket(c.length, sequence_number++);
    const int result =
        network_->ReceivedRTPPacket(channel_, packet.data(), packet.size());
    EXPECT_EQ(c.reaches_channel ? before + 1 : before, PacketsReceived());
    EXPECT_EQ(!c.reaches_channel,
              Logged(log,
                     "webrtc::VoENetworkImpl::ReceivedRTPPacket: Invalid "
                     "packet length: " +
                         std::to_string(c.length)));
    if (!c.reaches_channel) {
      EXPECT_EQ(-1, result);
      // The packet time form takes the same checks.
      EXPECT_EQ(-1, network_->ReceivedRTPPacket(channel_, packet.data(),
                                                packet.size(),
                                                rtc::PacketTime(5, -1)));
      EXPECT_EQ(before, PacketsReceived());
    }
  }
  // Packet input never records a last error.
  EXPECT_EQ(0, f_.LastError());
}

// RTCP of at least 4 bytes reaches the channel, whose parser refuses this
// one (10034); 3 bytes never get there.
TEST_F(VoENetworkTest, RtcpLengthBound) {
  const uint8_t rtcp[4] = {0x00, 0x00, 0x00, 0x00};  // version 0
  rtc::LogCapture log;
  EXPECT_EQ(-1, network_->ReceivedRTCPPacket(channel_, rtcp, 3));
  EXPECT_TRUE(Logged(
      log,
      "webrtc::VoENetworkImpl::ReceivedRTCPPacket: Invalid packet length: 3"));
  EXPECT_EQ(0, f_.LastError());
  network_->ReceivedRTCPPacket(channel_, rtcp, 4);
  EXPECT_EQ(VE_INVALID_RTCP_PACKET, f_.LastError());
}

// Every refusal of a received packet: -1 and one log line, no last error,
// and nothing reaches a channel.
TEST_F(VoENetworkTest, PacketRefusals) {
  const int bare = f_.NewChannel();  // no transport registered
  const std::vector<uint8_t> rtp = RtpPacket(172, 9);
  struct Case {
    const char* name;
    int channel;
    const void* data;
    std::string rtp_line;
  } const cases[] = {
      {"unknown channel", 9, rtp.data(), "Failed to locate channel: 9"},
      {"no transport", bare, rtp.data(),
       "No external transport for channel: " + std::to_string(bare)},
      {"null data", channel_, nullptr, "No packet data: 172"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log;
    EXPECT_EQ(-1, network_->ReceivedRTPPacket(c.channel, c.data, rtp.size()));
    EXPECT_TRUE(Logged(
        log, "webrtc::VoENetworkImpl::ReceivedRTPPacket: " + c.rtp_line));
    EXPECT_EQ(-1, network_->ReceivedRTCPPacket(c.channel, c.data, rtp.size()));
    EXPECT_TRUE(Logged(
        log, "webrtc::VoENetworkImpl::ReceivedRTCPPacket: " + c.rtp_line));
  }
  EXPECT_EQ(0, PacketsReceived());
  EXPECT_EQ(0, f_.LastError());

  // Unknown channels when registering or dropping a transport.
  rtc::LogCapture log;
  EXPECT_EQ(-1, network_->RegisterExternalTransport(9, transport_));
  EXPECT_TRUE(Logged(log,
                     "webrtc::VoENetworkImpl::RegisterExternalTransport: "
                     "Failed to locate channel: 9"));
  EXPECT_EQ(-1, network_->DeRegisterExternalTransport(9));
  EXPECT_TRUE(Logged(log,
                     "webrtc::VoENetworkImpl::DeRegisterExternalTransport: "
                     "Failed to locate channel: 9"));
  // Once dropped, the channel's packets are refused again.
  EXPECT_EQ(0, network_->DeRegisterExternalTransport(channel_));
  EXPECT_EQ(-1, network_->ReceivedRTPPacket(channel_, rtp.data(), rtp.size()));
  EXPECT_EQ(0, PacketsReceived());
}

// Packets arriving before Init or after Terminate are refused, not fatal:
// they come from the network, whose thread may still deliver while the
// engine goes down.
TEST(VoENetworkStateTest, PacketsForAnEngineNotInitialisedAreRefused) {
  VoiceEngineFixture f;
  VoENetwork* network = VoENetwork::GetInterface(f.engine());
  const std::vector<uint8_t> rtp = RtpPacket(172, 1);
  rtc::LogCapture log;
  EXPECT_EQ(-1, network->ReceivedRTPPacket(0, rtp.data(), rtp.size()));
  EXPECT_EQ(-1, network->ReceivedRTCPPacket(0, rtp.data(), rtp.size()));
  EXPECT_TRUE(Logged(
      log,
      "webrtc::VoENetworkImpl::ReceivedRTPPacket: Engine not initialized"));
  ASSERT_EQ(0, f.Init());
  ASSERT_EQ(0, f.base()->Terminate());
  EXPECT_EQ(-1, network->ReceivedRTPPacket(0, rtp.data(), rtp.size()));
  network->Release();
}

// Delivers what one engine's channel sends into another engine's channel
// through that engine's network interface.
class EngineLink : public Transport {
 public:
  EngineLink(VoENetwork* to, int channel) : to_(to), channel_(channel) {}
  int SendPacket(int, const void* data, size_t len) override {
    return to_->ReceivedRTPPacket(channel_, data, len) == 0
               ? static_cast<int>(len)
               : -1;
  }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    to_->ReceivedRTCPPacket(channel_, data, len);
    return static_cast<int>(len);
  }

 private:
  VoENetwork* const to_;
  const int channel_;
};

// One engine's captured audio, sent as PCMU, arrives through the other's
// network interface: the receiver sees the sender's SSRC and the packets
// in its statistics.
TEST(VoENetworkEnginesTest, AudioFromOneEngineReachesTheOther) {
  VoiceEngineFixture a, b;
  ASSERT_EQ(0, a.Init());
  ASSERT_EQ(0, b.Init());
  VoENetwork* a_network = VoENetwork::GetInterface(a.engine());
  VoENetwork* b_network = VoENetwork::GetInterface(b.engine());
  VoERTP_RTCP* a_rtp = VoERTP_RTCP::GetInterface(a.engine());
  VoERTP_RTCP* b_rtp = VoERTP_RTCP::GetInterface(b.engine());
  VoECodec* a_codec = VoECodec::GetInterface(a.engine());
  const int sender = a.NewChannel();
  const int receiver = b.NewChannel();
  EngineLink to_b(b_network, receiver);
  NullTransport back;
  ASSERT_EQ(0, a_network->RegisterExternalTransport(sender, to_b));
  ASSERT_EQ(0, b_network->RegisterExternalTransport(receiver, back));
  ASSERT_EQ(0, a_rtp->SetLocalSSRC(sender, 0xabcdef01));
  const CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  ASSERT_EQ(0, a_codec->SetSendCodec(sender, pcmu));
  ASSERT_EQ(0, b.base()->StartReceive(receiver));
  ASSERT_EQ(0, a.base()->StartSend(sender));

  std::vector<int16_t> block(160);
  for (int n = 0; n < 50; ++n) {
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<int16_t>(8000 * ((n * 160 + i) % 16 < 8 ? 1 : -1));
    uint32_t level = 0;
    a.base()->audio_transport()->OnRecordedData(block.data(), 160, 2, 1, 16000,
                                                0, 0, 0, false, level);
  }
  uint32_t ssrc = 0;
  ASSERT_EQ(0, b_rtp->GetRemoteSSRC(receiver, ssrc));
  EXPECT_EQ(0xabcdef01u, ssrc);
  CallStatistics stats;
  ASSERT_EQ(0, b_rtp->GetRTCPStatistics(receiver, stats));
  EXPECT_GE(stats.packetsReceived, 20);  // 50 blocks of 10 ms in 20 ms packets

  a.base()->StopSend(sender);
  for (VoERTP_RTCP* i : {a_rtp, b_rtp})
    i->Release();
  a_codec->Release();
  for (VoENetwork* i : {a_network, b_network})
    i->Release();
}

// The network thread keeps delivering while the API thread creates and
// deletes channels and finally terminates the engine: every packet either
// reaches a live channel or is refused, and nothing ends the process (run
// under ThreadSanitizer too).
TEST(VoENetworkThreadsTest, PacketsRaceChannelDeletionAndTerminate) {
  VoiceEngineFixture f;
  ASSERT_EQ(0, f.Init());
  VoENetwork* network = VoENetwork::GetInterface(f.engine());
  NullTransport transport;
  std::atomic<int> latest{-1};
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::thread packets([&] {
    uint16_t sequence_number = 0;
    const uint8_t rtcp[8] = {0x80, 0xc9, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78};
    while (!stop) {
      const std::vector<uint8_t> rtp = RtpPacket(172, sequence_number++);
      const int channel = latest.load();
      if (network->ReceivedRTPPacket(channel, rtp.data(), rtp.size()) != 0)
        ++refused;
      network->ReceivedRTCPPacket(channel, rtcp, sizeof(rtcp));
    }
  });
  for (int round = 0; round < 30; ++round) {
    const int channel = f.base()->CreateChannel();
    ASSERT_GE(channel, 0);
    network->RegisterExternalTransport(channel, transport);
    latest = channel;
    f.base()->DeleteChannel(channel);
  }
  ASSERT_EQ(0, f.base()->Terminate());
  const int after_terminate = refused.load();
  // Refusals keep coming once the engine is down.
  while (refused.load() < after_terminate + 10) {
  }
  stop = true;
  packets.join();
  network->Release();
}

}  // namespace
}  // namespace webrtc
