#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/voice/testing/engine_loopback.h"

namespace webrtc {
namespace {

using testing::EngineLoopback;
using testing::ModuleLoopback;
using testing::SineSource;

void WaitFor(const std::atomic<int>& counter, int value) {
  while (counter.load() < value)
    std::this_thread::yield();
}

// A call between two engines runs on the device threads, the engines'
// process threads and a network thread, while the test terminates both
// engines in the middle of it and the threads carry on against them.
TEST(VoiceEngineThreadsTest, TerminateRacesALiveCall) {
  ModuleLoopback::LinkConfig link;
  link.delay_ms = 10;
  EngineLoopback loop(link, link, "", true);
  ASSERT_TRUE(loop.ok());
  ASSERT_TRUE(loop.StartCall(0));
  const int b_channel = loop.b().channel;
  loop.ReleaseChannels();

  std::atomic<bool> stop{false};
  std::atomic<int> pushed{0};
  std::atomic<int> pulled{0};
  std::atomic<int> delivered{0};
  // The application pushing A's microphone and, with it, the time.
  std::thread application([&] {
    SineSource tone(1000, 12000);
    while (!stop) {
      const std::vector<int16_t> pcm = tone.Next();
      loop.a().adm->InputExternalAudio(16000, 1, reinterpret_cast<const uint8_t*>(pcm.data()),
                                       static_cast<uint32_t>(pcm.size() * 2));
      loop.clocks().AdvanceTimeMilliseconds(10);
      ++pushed;
      std::this_thread::yield();
    }
  });
  // B's speaker.
  std::thread playout([&] {
    while (!stop) {
      loop.b().sink->Pull();
      ++pulled;
      std::this_thread::yield();
    }
  });
  std::thread network([&] {
    while (!stop) {
      loop.link().DeliverDue();
      ++delivered;
      std::this_thread::yield();
    }
  });

  WaitFor(pushed, 300);
  WaitFor(pulled, 300);
  // The call is live once B received packets; the device and network
  // threads may trail the application's pushes on a loaded machine, so
  // wait for them (bounded) rather than reading once.
  int received = 0;
  {
    voe::ChannelOwner owner = loop.Impl(1)->channel_manager().GetChannel(b_channel);
    ASSERT_TRUE(owner.channel());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received == 0 && std::chrono::steady_clock::now() < give_up) {
      CallStatistics stats;
      owner.channel()->GetRTPStatistics(stats);
      received = stats.packetsReceived;
      std::this_thread::yield();
    }
  }
  EXPECT_GT(received, 0);

  std::thread terminate_b([&] { loop.b().base->Terminate(); });
  loop.a().base->Terminate();
  terminate_b.join();
  EXPECT_EQ(0u, loop.Impl(0)->channel_manager().NumOfChannels());
  EXPECT_EQ(0u, loop.Impl(1)->channel_manager().NumOfChannels());

  // The threads go on against terminated engines.
  const int p = pushed.load();
  const int q = pulled.load();
  const int d = delivered.load();
  WaitFor(pushed, p + 100);
  WaitFor(pulled, q + 100);
  WaitFor(delivered, d + 100);
  stop = true;
  application.join();
  playout.join();
  network.join();
}

}  // namespace
}  // namespace webrtc
