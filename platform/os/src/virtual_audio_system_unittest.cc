#include "nyx_os/virtual_audio_system.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"

namespace nyx_os {
namespace {

VirtualAudioSystem::Endpoint MakeEndpoint(AudioDirection direction,
                                          const std::string& id) {
  VirtualAudioSystem::Endpoint e;
  e.direction = direction;
  e.id = id;
  e.name = id + " name";
  e.formats = {{48000, 2}, {16000, 1}};
  return e;
}

TEST(VirtualAudioSystemTest, ListsEndpointsAndDefaultsPerRole) {
  VirtualAudioSystem system;
  system.AddEndpoint(MakeEndpoint(AudioDirection::kRender, "spk1"));
  system.AddEndpoint(MakeEndpoint(AudioDirection::kRender, "spk2"));
  system.AddEndpoint(MakeEndpoint(AudioDirection::kCapture, "mic"));
  EXPECT_EQ(2u, system.Endpoints(AudioDirection::kRender).size());
  AudioEndpointInfo info;
  ASSERT_TRUE(system.DefaultEndpoint(AudioDirection::kRender,
                                     AudioRole::kConsole, &info));
  EXPECT_EQ("spk1", info.id);
  system.SetDefault(AudioDirection::kRender, AudioRole::kCommunications,
                    "spk2");
  ASSERT_TRUE(system.DefaultEndpoint(AudioDirection::kRender,
                                     AudioRole::kCommunications, &info));
  EXPECT_EQ("spk2", info.id);
  EXPECT_TRUE(
      system.IsFormatSupported("mic", AudioDirection::kCapture, {16000, 1}));
  EXPECT_FALSE(
      system.IsFormatSupported("mic", AudioDirection::kCapture, {44100, 1}));
  EXPECT_EQ(nullptr,
            system.OpenStream("mic", AudioDirection::kCapture, {44100, 1}, 0));
}

TEST(VirtualAudioSystemTest, RenderPlaysQueuedFramesAsTimeAdvances) {
  VirtualAudioSystem system;
  system.AddEndpoint(MakeEndpoint(AudioDirection::kRender, "spk"));
  auto stream =
      system.OpenStream("spk", AudioDirection::kRender, {16000, 1}, 20);
  ASSERT_TRUE(stream);
  EXPECT_EQ(320, stream->BufferFrames());
  std::vector<int16_t> block(400, 5);
  EXPECT_EQ(320, stream->Write(block.data(), 400));
  EXPECT_EQ(AudioWait::kTimeout, stream->WaitReady(0));
  ASSERT_TRUE(stream->Start());
  system.Advance(10);
  EXPECT_EQ(160, stream->Padding());
  EXPECT_EQ(160, stream->Position());
  EXPECT_EQ(AudioWait::kReady, stream->WaitReady(500));
  EXPECT_EQ(160u, system.Rendered("spk").size());
}

TEST(VirtualAudioSystemTest, CaptureFillsFromTheSourceAndStallsTimeOut) {
  VirtualAudioSystem system;
  auto mic = MakeEndpoint(AudioDirection::kCapture, "mic");
  mic.source = VirtualAudioSystem::Constant(77);
  system.AddEndpoint(mic);
  auto stream =
      system.OpenStream("mic", AudioDirection::kCapture, {16000, 1}, 0);
  ASSERT_TRUE(stream->Start());
  system.Advance(10);
  EXPECT_EQ(AudioWait::kReady, stream->WaitReady(500));
  std::vector<int16_t> out(200);
  EXPECT_EQ(160, stream->Read(out.data(), 200));
  EXPECT_EQ(77, out[159]);

  system.Modify("mic",
                [](VirtualAudioSystem::Endpoint* e) { e->stalled = true; });
  // Time keeps moving until the waiter has given up: had it stopped at a
  // fixed point, a waiter that started late would never see 500 ms pass.
  std::atomic<bool> waited(false);
  std::thread advancer([&] {
    while (!waited) {
      system.Advance(50);
      std::this_thread::yield();
    }
  });
  EXPECT_EQ(AudioWait::kTimeout, stream->WaitReady(500));
  waited = true;
  advancer.join();

  // Interrupt wakes a waiter at once, and a failing device reports errors.
  stream->Interrupt();
  EXPECT_EQ(AudioWait::kInterrupted, stream->WaitReady(500));
  system.Modify("mic",
                [](VirtualAudioSystem::Endpoint* e) { e->failing = true; });
  EXPECT_EQ(AudioWait::kError, stream->WaitReady(500));
  EXPECT_EQ(-1, stream->Read(out.data(), 1));
}

TEST(VirtualAudioSystemTest, DriftAddsFramesAndEventsReportArrivalAndRemoval) {
  VirtualAudioSystem system;
  std::vector<AudioEndpointEvent> events;
  system.SetEndpointListener(
      [&](const AudioEndpointEvent& e) { events.push_back(e); });
  auto mic = MakeEndpoint(AudioDirection::kCapture, "mic");
  mic.drift_ppm = 1000;  // 0.1 % fast
  system.AddEndpoint(mic);
  auto stream =
      system.OpenStream("mic", AudioDirection::kCapture, {16000, 1}, 2000);
  stream->Start();
  system.Advance(1000);
  EXPECT_EQ(16016, stream->Position());
  system.RemoveEndpoint("mic");
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(AudioEndpointEvent::kAdded, events[0].kind);
  EXPECT_EQ(AudioEndpointEvent::kRemoved, events[1].kind);
  EXPECT_EQ("mic", events[1].id);
  EXPECT_EQ(-1, stream->Padding());
}

}  // namespace
}  // namespace nyx_os
