// The pacer as a channel group uses it: packetizing threads insert while the
// process thread releases through the router and a third thread queries and
// changes the rates. Every packet must leave exactly once.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Called only under the router's lock.
class CountingModule : public PacedRtpModule {
 public:
  explicit CountingModule(uint32_t ssrc) : ssrc_(ssrc) {}
  uint32_t SSRC() const override { return ssrc_; }
  bool SendingMedia() const override { return true; }
  bool TimeToSendPacket(uint32_t, uint16_t sequence_number, int64_t, bool) override {
    if (!sent.insert(sequence_number).second)
      ++duplicates;
    return true;
  }
  size_t TimeToSendPadding(size_t bytes) override { return bytes; }

  const uint32_t ssrc_;
  std::set<uint16_t> sent;
  int duplicates = 0;
};

TEST(PacedSenderThreadsTest, PacketizersProcessThreadAndQueriesTogether) {
  const int kThreads = 3;
  const int kPacketsPerThread = 400;
  SimulatedClock clock(1000000000);
  PacedPacketRouter router;
  std::vector<std::unique_ptr<CountingModule>> modules;
  for (int i = 0; i < kThreads; ++i) {
    modules.emplace_back(new CountingModule(1000 + i));
    router.AddRtpModule(modules.back().get());
  }
  PacedSender pacer(&clock, &router, 300, 5000, 50);

  std::atomic<int> inserted(0);
  std::atomic<bool> stop(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPacketsPerThread; ++i) {
        pacer.InsertPacket(t == 0 ? 0 : 2, 1000 + t, static_cast<uint16_t>(65000 + i),
                           clock.TimeInMilliseconds(), 1000, i % 7 == 0);
        ++inserted;
      }
    });
  }
  std::thread queries([&] {
    int round = 0;
    while (!stop) {
      pacer.QueueInMs();
      pacer.QueueSizePackets();
      pacer.ExpectedQueueTimeMs();
      pacer.UpdateBitrate(300, 4000 + 1000 * (round++ % 2), 50);
    }
  });
  std::thread process([&] {
    // Until every packet went in and out; the packetizer threads may start
    // late on a loaded machine, so the bound is on wall time, not on steps.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      clock.AdvanceTimeMilliseconds(std::max<int64_t>(1, pacer.TimeUntilNextProcess()));
      pacer.Process();
      if (inserted == kThreads * kPacketsPerThread && pacer.QueueSizePackets() == 0)
        break;
    }
  });
  for (std::thread& t : threads)
    t.join();
  process.join();
  stop = true;
  queries.join();

  EXPECT_EQ(0u, pacer.QueueSizePackets());
  for (const auto& module : modules) {
    EXPECT_EQ(static_cast<size_t>(kPacketsPerThread), module->sent.size());
    EXPECT_EQ(0, module->duplicates);
  }
}

}  // namespace
}  // namespace webrtc
