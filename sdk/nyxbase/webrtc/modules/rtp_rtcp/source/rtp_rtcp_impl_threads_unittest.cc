// The module on the four threads a video channel gives it: the encoder
// packetizes, the pacer's thread releases packets through the router, the
// network thread hands in RTCP with NACKs, the process thread runs the
// 5 ms cycle. The transport also answers some packets with a NACK right
// inside the send, so a retransmission reaches the pacer while the router
// holds its lock. Nothing may deadlock or invert the RTCP lock order, and
// every packet must leave.

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/lock_order_checker.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const uint32_t kSsrc = 0x10203040;
const uint32_t kRemoteSsrc = 0x0BADCAFE;

std::vector<uint8_t> NackPacket(uint16_t seq) {
  std::vector<uint8_t> p = {0x81, 205, 0, 3};
  p.resize(16, 0);
  WriteBigEndian32(&p[4], kRemoteSsrc);
  WriteBigEndian32(&p[8], kSsrc);
  WriteBigEndian16(&p[12], seq);
  WriteBigEndian16(&p[14], 0x0005);  // and seq + 1, seq + 3
  return p;
}

// Records the sequence numbers that left; every 50th media packet is
// answered at once with a NACK for an older one, from inside the send.
class LoopingTransport : public Transport {
 public:
  int SendPacket(int, const void* data, size_t len) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (len < 12)
      return static_cast<int>(len);
    const uint16_t seq = ReadBigEndian16(p + 2);
    const bool media = ReadBigEndian32(p + 8) == kSsrc && (p[0] & 0x20) == 0;
    bool nack = false;
    {
      rtc::CritScope lock(&crit_);
      if (media) {
        seqs_.insert(seq);
        nack = ++media_packets_ % 50 == 0 && media_packets_ > 200;
      }
    }
    if (nack && module_) {
      // A packet sent long enough ago (200 packets are over 600 ms at the
      // pacer's rate) for the history to resend it at once.
      const std::vector<uint8_t> packet =
          NackPacket(static_cast<uint16_t>(seq - 200));
      module_->IncomingRtcpPacket(packet.data(), packet.size());
    }
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }

  std::set<uint16_t> seqs() const {
    rtc::CritScope lock(&crit_);
    return seqs_;
  }

  ModuleRtpRtcpImpl* module_ = nullptr;

 private:
  mutable rtc::CriticalSection crit_;
  std::set<uint16_t> seqs_;
  int media_packets_ = 0;
};

TEST(RtpRtcpImplThreadsTest, EncoderPacerRtcpAndProcessThreads) {
  testing::LockOrderChecker checker;
  SimulatedClock clock(1000000000);
  LoopingTransport transport;
  PacedPacketRouter router;
  PacedSender pacer(&clock, &router, 3000, 6000, 0);

  ModuleRtpRtcpImpl::Configuration config;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.paced_sender = &pacer;
  std::unique_ptr<ModuleRtpRtcpImpl> module(ModuleRtpRtcpImpl::Create(config));
  module->SetSSRC(kSsrc);
  module->SetSequenceNumber(65000);
  module->SetRemoteSSRC(kRemoteSsrc);
  module->SetRtcpMode(kRtcpModeCompound);
  module->SetStorePacketsStatus(true, 1000);
  module->SetTargetSendBitrate(3000000);
  VideoCodec codec;
  strcpy(codec.plName, "I420");
  codec.plType = 96;
  ASSERT_EQ(0, module->RegisterSendPayload(codec));
  module->SetRtxSsrc(0x55555555);
  module->SetRtxSendPayloadType(97, 96);
  module->SetRtxSendStatus(kRtxRetransmitted | kRtxRedundantPayloads);
  ASSERT_EQ(0, module->SetSendingStatus(true));
  transport.module_ = module.get();
  router.AddRtpModule(module.get());

  const int kFrames = 300;
  std::atomic<bool> encoder_done(false);
  std::atomic<bool> stop(false);
  std::atomic<int> frames_sent(0);

  std::thread encoder([&] {
    std::vector<uint8_t> frame(4000, 0x5A);
    for (int f = 0; f < kFrames; ++f) {
      EXPECT_EQ(0, module->SendOutgoingData(
                       f % 30 == 0 ? kVideoFrameKey : kVideoFrameDelta, 96,
                       f * 3000, clock.TimeInMilliseconds(), frame.data(),
                       frame.size()));
      ++frames_sent;
    }
    encoder_done = true;
  });
  std::thread pacer_thread([&] {
    while (!stop) {
      clock.AdvanceTimeMilliseconds(
          std::max<int64_t>(1, pacer.TimeUntilNextProcess()));
      pacer.Process();
      if (encoder_done && pacer.QueueSizePackets() == 0)
        break;
    }
  });
  std::thread network([&] {
    std::vector<uint8_t> rr = {0x81, 201, 0, 7};
    rr.resize(32, 0);
    WriteBigEndian32(&rr[4], kRemoteSsrc);
    WriteBigEndian32(&rr[8], kSsrc);
    for (int i = 0; !encoder_done || i < 200; ++i) {
      const uint16_t seq = static_cast<uint16_t>(module->SequenceNumber() - 300);
      const std::vector<uint8_t> nack = NackPacket(seq);
      module->IncomingRtcpPacket(nack.data(), nack.size());
      WriteBigEndian32(&rr[16], 65000 + i);
      module->IncomingRtcpPacket(rr.data(), rr.size());
      if (stop)
        break;
    }
  });
  std::thread process([&] {
    while (!stop) {
      if (module->TimeUntilNextProcess() <= 0)
        module->Process();
      uint32_t total, video, fec, nack;
      module->BitrateSent(&total, &video, &fec, &nack);
      module->SetTargetSendBitrate(2000000 + (total & 0xFFFF));
      if (encoder_done && pacer.QueueSizePackets() == 0)
        break;
    }
  });

  encoder.join();
  pacer_thread.join();
  stop = true;
  network.join();
  process.join();
  router.RemoveRtpModule(module.get());

  EXPECT_EQ(kFrames, frames_sent.load());
  // Every media packet left: the numbers from 65000 up to the last one.
  const std::set<uint16_t> seqs = transport.seqs();
  const uint16_t end = module->SequenceNumber();
  size_t expected = static_cast<uint16_t>(end - 65000);
  EXPECT_EQ(expected, seqs.size());
  for (uint16_t s = 65000; s != end; ++s)
    EXPECT_EQ(1u, seqs.count(s)) << s;
  StreamDataCounters rtp, rtx;
  module->GetSendStreamDataCounters(&rtp, &rtx);
  EXPECT_GT(rtx.retransmitted.packets, 0u);
  EXPECT_TRUE(checker.inversions().empty());
}

}  // namespace
}  // namespace webrtc
