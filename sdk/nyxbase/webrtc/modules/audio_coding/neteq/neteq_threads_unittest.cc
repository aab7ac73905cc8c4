// The network thread inserts while the audio thread pulls blocks and a
// third reads statistics: every call holds the instance lock.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/neteq_simulator.h"

namespace webrtc {
namespace {

TEST(NetEqThreadsTest, InsertOnOneThreadPullOnAnother) {
  NetEqConfig config;
  config.sample_rate_hz = 8000;
  std::unique_ptr<NetEq> neteq(NetEq::Create(config));
  ASSERT_EQ(0, neteq->RegisterPayloadType(kDecoderPCMu, 0));
  ASSERT_EQ(0, neteq->RegisterPayloadType(kDecoderAVT, 101));
  test::StreamSpec stream_spec;
  const std::vector<test::SimPacket> packets =
      test::PacketizePcmu(test::Tone(8000, 440, 8000, 8000 * 10), stream_spec);
  std::atomic<bool> done(false);
  std::atomic<int> insert_failures(0);
  std::thread network([&] {
    for (size_t i = 0; i < packets.size(); ++i) {
      const test::SimPacket& p = packets[i];
      if (neteq->InsertPacket(p.header, p.payload.data(), p.payload.size(),
                              static_cast<uint32_t>(i * 160)) != 0)
        ++insert_failures;
      if (i % 50 == 25) {
        const test::SimPacket e = test::TelephoneEvent(
            101, stream_spec.ssrc, p.header.sequenceNumber, p.header.timestamp, 3, 10,
            160, true, 0);
        neteq->InsertPacket(e.header, e.payload.data(), e.payload.size(), 0);
      }
      std::this_thread::yield();
    }
    done = true;
  });
  std::thread stats([&] {
    while (!done) {
      NetEqNetworkStatistics s;
      neteq->NetworkStatistics(&s);
      RtcpReportStatistics r;
      neteq->GetRtcpStatisticsNoReset(&r);
      uint32_t ts;
      neteq->GetPlayoutTimestamp(&ts);
      std::this_thread::yield();
    }
  });
  int wrong_blocks = 0;
  std::vector<int16_t> out(960);
  for (int b = 0; b < 1000; ++b) {
    int spc = 0, ch = 0;
    neteq->GetAudio(out.size(), out.data(), &spc, &ch, nullptr);
    if (spc != 80 || ch != 1)
      ++wrong_blocks;
  }
  network.join();
  stats.join();
  EXPECT_EQ(0, wrong_blocks);
  EXPECT_EQ(0, insert_failures.load());
}

}  // namespace
}  // namespace webrtc
