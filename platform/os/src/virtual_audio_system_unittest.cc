/*
 * Drives a simulated audio system by hand. Each test builds its own system, adds endpoints, then
 * opens and starts a stream and moves the clock with Advance, so that frame counts and samples
 * come out exact. Render tests write first and look at what the endpoint played; capture tests
 * advance first and read afterwards. Endpoint state such as volume, stalling or failure is changed
 * between steps to see how an open stream reacts.
 */
#include "nyx_os/virtual_audio_system.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"

namespace nyx_os {
namespace {

// Fields not set here keep the Endpoint's own defaults; a test that needs a source, drift or
// loopback changes the returned value before AddEndpoint.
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
  // No default has been set yet, so the endpoint added first is expected.
  ASSERT_TRUE(system.DefaultEndpoint(AudioDirection::kRender,
                                     AudioRole::kConsole, &info));
  EXPECT_EQ("spk1", info.id);
  // spk2 was added second, so getting it back shows that an explicit choice wins over the order of
  // adding.
  system.SetDefault(AudioDirection::kRender, AudioRole::kCommunications,
                    "spk2");
  ASSERT_TRUE(system.DefaultEndpoint(AudioDirection::kRender,
                                     AudioRole::kCommunications, &info));
  EXPECT_EQ("spk2", info.id);
  EXPECT_TRUE(
      system.IsFormatSupported("mic", AudioDirection::kCapture, {16000, 1}));
  // 44100 Hz is in neither format MakeEndpoint lists. OpenStream refuses it with a null stream,
  // not with one that fails later.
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
  // 20 ms at 16000 Hz is 16000 * 20 / 1000 = 320 frames.
  EXPECT_EQ(320, stream->BufferFrames());
  std::vector<int16_t> block(400, 5);
  // Write takes what fits and returns that count: of 400 frames offered, 80 are left with the
  // caller.
  EXPECT_EQ(320, stream->Write(block.data(), 400));
  // The buffer is full and nothing plays before Start, so there is no room to wait for.
  EXPECT_EQ(AudioWait::kTimeout, stream->WaitReady(0));
  ASSERT_TRUE(stream->Start());
  // 10 ms plays 160 of the 320 queued frames. The other 160 remain as padding, and the space freed
  // makes the stream ready.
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
  // A read larger than what was captured returns short: 10 ms gave 160 frames, though 200 were
  // asked for.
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
  // The flag must be set before the join, or the advancing thread would loop for ever.
  waited = true;
  advancer.join();

  // Interrupt wakes a waiter at once, and a failing device reports errors.
  stream->Interrupt();
  // Nothing advances the clock once the thread is joined, so this wait has to end by the
  // interrupt, not by its timeout.
  EXPECT_EQ(AudioWait::kInterrupted, stream->WaitReady(500));
  system.Modify("mic",
                [](VirtualAudioSystem::Endpoint* e) { e->failing = true; });
  // The endpoint is still stalled as well; the failure is what the waiter is told.
  EXPECT_EQ(AudioWait::kError, stream->WaitReady(500));
  EXPECT_EQ(-1, stream->Read(out.data(), 1));
}

TEST(VirtualAudioSystemTest, DriftAddsFramesAndEventsReportArrivalAndRemoval) {
  VirtualAudioSystem system;
  std::vector<AudioEndpointEvent> events;
  // Set before AddEndpoint, so that the arrival is recorded too.
  system.SetEndpointListener(
      [&](const AudioEndpointEvent& e) { events.push_back(e); });
  auto mic = MakeEndpoint(AudioDirection::kCapture, "mic");
  mic.drift_ppm = 1000;  // 0.1 % fast
  system.AddEndpoint(mic);
  // A 2000 ms buffer holds 32000 frames, so a whole second is captured without a read in between.
  auto stream =
      system.OpenStream("mic", AudioDirection::kCapture, {16000, 1}, 2000);
  stream->Start();
  system.Advance(1000);
  // 1000 ppm adds 16 frames to the nominal 16000 of one second.
  EXPECT_EQ(16016, stream->Position());
  system.RemoveEndpoint("mic");
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(AudioEndpointEvent::kAdded, events[0].kind);
  EXPECT_EQ(AudioEndpointEvent::kRemoved, events[1].kind);
  EXPECT_EQ("mic", events[1].id);
  // The stream object outlives its endpoint and reports -1 from then on.
  EXPECT_EQ(-1, stream->Padding());
}

// Volume and mute change what an endpoint plays and what it captures, on
// clocked and unpaced endpoints alike, set through the AudioSystem calls
// the device layer uses. The sample given is 1000 in every case.
TEST(VirtualAudioSystemTest, VolumeAndMuteScaleWhatIsPlayedAndCaptured) {
  struct Case {
    AudioDirection direction;
    bool unpaced;
    float volume;
    bool mute;
    // The expected sample: 1000 times the volume, or 0 when muted, so 0.25 gives 250.
    int16_t heard;
  };
  const AudioDirection kRender = AudioDirection::kRender;
  const AudioDirection kCapture = AudioDirection::kCapture;
  const Case cases[] = {
      {kRender, false, 1.0f, false, 1000}, {kRender, false, 0.5f, false, 500},
      {kRender, false, 0.0f, false, 0},    {kRender, false, 1.0f, true, 0},
      {kRender, true, 0.25f, false, 250},  {kRender, true, 1.0f, true, 0},
      {kCapture, false, 0.5f, false, 500}, {kCapture, false, 0.0f, false, 0},
      {kCapture, false, 1.0f, true, 0},    {kCapture, true, 0.25f, false, 250},
      {kCapture, true, 1.0f, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.direction == kRender ? "render" : "capture")
                 << (c.unpaced ? " unpaced" : " clocked") << " volume "
                 << c.volume << (c.mute ? " muted" : ""));
    VirtualAudioSystem system;
    auto endpoint = MakeEndpoint(c.direction, "dev");
    endpoint.unpaced = c.unpaced;
    endpoint.source = VirtualAudioSystem::Constant(1000);
    system.AddEndpoint(endpoint);
    // Volume and mute are set before the stream exists, so it has to pick them up from the
    // endpoint.
    ASSERT_TRUE(system.SetVolume("dev", c.direction, c.volume));
    ASSERT_TRUE(system.SetMute("dev", c.direction, c.mute));
    auto stream = system.OpenStream("dev", c.direction, {16000, 1}, 20);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->Start());
    // For capture this is only the destination. No capture row expects 1000, so a Read that left
    // the block as it was would show.
    std::vector<int16_t> block(160, 1000);
    if (c.direction == kRender)
      ASSERT_EQ(160, stream->Write(block.data(), 160));
    system.Advance(10);
    std::vector<int16_t> heard;
    if (c.direction == kRender) {
      heard = system.Rendered("dev");
    } else {
      ASSERT_EQ(160, stream->Read(block.data(), 160));
      heard = block;
    }
    // Unpaced rows give 160 as well, since no more than that is written or asked for.
    ASSERT_EQ(160u, heard.size());
    EXPECT_EQ(c.heard, heard.front());
    EXPECT_EQ(c.heard, heard.back());
  }
}

// A change of volume reaches frames already queued to play but not yet
// played, as a mixer applies it when it mixes; a loopback hears the mix
// before the render endpoint's volume.
TEST(VirtualAudioSystemTest, VolumeAppliesWhenPlayedAndNotToTheLoopback) {
  VirtualAudioSystem system;
  auto spk = MakeEndpoint(AudioDirection::kRender, "spk");
  spk.loopback_format = {16000, 1};
  // The same value as the block written below, so full level is 1000 on both paths.
  spk.loopback_source = VirtualAudioSystem::Constant(1000);
  system.AddEndpoint(spk);
  auto stream =
      system.OpenStream("spk", AudioDirection::kRender, {16000, 1}, 20);
  auto loopback = system.OpenLoopback("spk");
  ASSERT_TRUE(stream && loopback);
  ASSERT_TRUE(stream->Start());
  ASSERT_TRUE(loopback->Start());
  std::vector<int16_t> block(320, 1000);
  // Both 10 ms halves are queued before the volume changes.
  ASSERT_EQ(320, stream->Write(block.data(), 320));
  system.Advance(10);
  ASSERT_TRUE(system.SetVolume("spk", AudioDirection::kRender, 0.0f));
  system.Advance(10);
  const std::vector<int16_t> played = system.Rendered("spk");
  ASSERT_EQ(320u, played.size());
  // Samples 0 to 159 played at full volume in the first step; 160 onwards played after it was set
  // to 0.
  EXPECT_EQ(1000, played[159]);
  EXPECT_EQ(0, played[160]);
  // Frame 319 belongs to the second step, when the speaker was already silent.
  EXPECT_EQ(320, loopback->Read(block.data(), 320));
  EXPECT_EQ(1000, block[319]);
}

}  // namespace
}  // namespace nyx_os
