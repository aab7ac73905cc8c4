/*
 * Runs EndpointWaveAudioSystem against a VirtualAudioSystem with two speakers and a microphone,
 * whose time the tests move with Advance. The pumps are still real threads, so results that depend
 * on them are awaited with WaitUntil before they are checked. The tests follow device lookup and
 * the mapper's choice, playback and reset, recording into queued headers, and the volume shared by
 * both channels.
 */
#include "nyx_os/endpoint_wave_audio.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_audio_system.h"

namespace nyx_os {
namespace {

// The pumps run on their own threads: wait (bounded) until they caught up
// with the virtual time the test moved.
bool WaitUntil(const std::function<bool()>& condition) {
  // The five seconds are real time and only limit a failing test; otherwise the wait ends as soon
  // as the condition holds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::yield();
  }
  return true;
}

class EndpointWaveAudioTest : public ::testing::Test {
 protected:
  EndpointWaveAudioTest() {
    VirtualAudioSystem::Endpoint speaker;
    speaker.direction = AudioDirection::kRender;
    speaker.id = "spk";
    speaker.name = "Speaker";
    speaker.formats = {{48000, 2}, {48000, 1}};
    sound_.AddEndpoint(speaker);
    speaker.id = "headset";
    speaker.name = "Headset";
    sound_.AddEndpoint(speaker);
    // Only the communications role is pointed at the headset, so the two mapper constants lead to
    // different endpoints.
    sound_.SetDefault(AudioDirection::kRender, AudioRole::kCommunications,
                      "headset");
    VirtualAudioSystem::Endpoint mic;
    mic.direction = AudioDirection::kCapture;
    mic.id = "mic";
    mic.name = "Microphone";
    // Mono only, which is why opening this endpoint with two channels is expected to fail.
    mic.formats = {{48000, 1}};
    // Each sample carries its own frame number, cut to 15 bits to stay non-negative, so a value
    // tells which frame landed in a header.
    mic.source = [](int64_t frame, int) {
      return static_cast<int16_t>(frame & 0x7FFF);
    };
    sound_.AddEndpoint(mic);
  }

  // Declared before wave_ and so destroyed after it, because the pumps still use the streams while
  // they stop.
  VirtualAudioSystem sound_;
  EndpointWaveAudioSystem wave_{&sound_};
};

TEST_F(EndpointWaveAudioTest, EndpointsAreTheDevicesAndTheMapperTheDefault) {
  EXPECT_EQ(2, wave_.DeviceCount(true));
  EXPECT_EQ(1, wave_.DeviceCount(false));
  WaveDeviceInfo info;
  ASSERT_TRUE(wave_.GetDevice(true, 1, &info));
  EXPECT_EQ("Headset", info.name);
  EXPECT_EQ("headset", info.endpoint_id);
  EXPECT_FALSE(wave_.GetDevice(true, 2, &info));
  const int out = wave_.Open(true, kWaveDeviceMapperCommunications, 2);
  ASSERT_GT(out, 0);
  ASSERT_TRUE(wave_.GetDeviceOfHandle(out, &info));
  EXPECT_EQ("headset", info.endpoint_id);
  const int console = wave_.Open(true, kWaveDeviceMapper, 2);
  ASSERT_TRUE(wave_.GetDeviceOfHandle(console, &info));
  EXPECT_EQ("spk", info.endpoint_id);
  // A format the endpoint refuses opens nothing.
  EXPECT_EQ(-1, wave_.Open(false, 0, 2));
  EXPECT_EQ(-1, wave_.Open(true, 5, 2));
  wave_.Close(out);
  wave_.Close(console);
  // Closing a handle must release its endpoint stream as well.
  EXPECT_EQ(0, sound_.OpenStreams());
}

TEST_F(EndpointWaveAudioTest, OutputHeadersPlayInOrderAtTheEndpointsPace) {
  const int out = wave_.Open(true, 0, 2);
  ASSERT_GT(out, 0);
  // Five headers; frame f of header h carries 1000 h + f % 100.
  for (int h = 0; h < 5; ++h) {
    std::vector<int16_t> block(960);
    for (int f = 0; f < 480; ++f)
      block[2 * f] = block[2 * f + 1] = static_cast<int16_t>(1000 * h + f % 100);
    ASSERT_TRUE(wave_.Write(out, block.data(), 480));
  }
  EXPECT_EQ(5, wave_.QueuedHeaders(out));
  for (int step = 1; step <= 5; ++step) {
    // The endpoint holds 20 ms: the pump keeps it full.
    const int expected = std::min(960, (5 - step + 1) * 480);
    // The expected fill is 960 for steps 1 to 4 and 480 for step 5, when one header is left. Time
    // may move only after the pump has refilled the buffer, or the endpoint could run short.
    ASSERT_TRUE(WaitUntil([&] { return sound_.QueuedFrames("spk") == expected; }))
        << step;
    sound_.Advance(10);
    uint32_t position = 0;
    ASSERT_TRUE(wave_.Position(out, &position));
    EXPECT_EQ(480u * step, position);
    // Ten milliseconds play 480 frames, exactly one header, so one goes back per step.
    EXPECT_EQ(5 - step, wave_.QueuedHeaders(out));
  }
  const std::vector<int16_t> played = sound_.Rendered("spk");
  ASSERT_EQ(5u * 960, played.size());
  // Checks frame 79 of each header on the right channel: for h = 1 that is index (480 + 79) * 2 +
  // 1 = 1119, with the value 1079.
  for (int h = 0; h < 5; ++h)
    EXPECT_EQ(1000 * h + 79, played[(480 * h + 79) * 2 + 1]) << h;

  // Reset drops what is queued and starts the position again.
  std::vector<int16_t> block(960, 7);
  ASSERT_TRUE(wave_.Write(out, block.data(), 480));
  ASSERT_TRUE(wave_.Reset(out));
  EXPECT_EQ(0, wave_.QueuedHeaders(out));
  // Starts at 99 so that the 0 below must have been written by Position.
  uint32_t position = 99;
  ASSERT_TRUE(wave_.Position(out, &position));
  EXPECT_EQ(0u, position);
  wave_.Close(out);
}

TEST_F(EndpointWaveAudioTest, InputFillsQueuedHeadersFromTheEndpoint) {
  const int in = wave_.Open(false, 0, 1);
  ASSERT_GT(in, 0);
  // Two steps of capture fill two of the three headers; the third stays empty for the abandon
  // check.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(wave_.AddInputHeader(in, 480));
  sound_.Advance(10);  // not started: nothing recorded
  size_t recorded = 9;
  bool done = true;
  ASSERT_TRUE(wave_.PeekInputHeader(in, &recorded, &done));
  EXPECT_EQ(0u, recorded);
  ASSERT_TRUE(wave_.StartInput(in));
  for (int step = 1; step <= 2; ++step) {
    sound_.Advance(10);
    // The input position counts frames the pump has read, so reaching 480 per step means that
    // step's header is full.
    ASSERT_TRUE(WaitUntil([&] {
      uint32_t p = 0;
      return wave_.Position(in, &p) && p == 480u * step;
    })) << step;
  }
  ASSERT_TRUE(wave_.PeekInputHeader(in, &recorded, &done));
  EXPECT_EQ(480u, recorded);
  EXPECT_TRUE(done);
  std::vector<int16_t> samples(480);
  ASSERT_TRUE(wave_.ReadInputHeader(in, 0, samples.data(), 480));
  EXPECT_EQ(0, samples[0]);
  EXPECT_EQ(479, samples[479]);
  ASSERT_TRUE(wave_.RequeueInputHeader(in));
  ASSERT_TRUE(wave_.ReadInputHeader(in, 0, samples.data(), 480));
  // The second header is now in front and holds frames 480 to 959.
  EXPECT_EQ(480, samples[0]);
  // A header still filling is taken back only when abandoned.
  ASSERT_TRUE(wave_.RequeueInputHeader(in));
  ASSERT_TRUE(wave_.PeekInputHeader(in, &recorded, &done));
  EXPECT_FALSE(done);
  EXPECT_FALSE(wave_.RequeueInputHeader(in));
  EXPECT_TRUE(wave_.AbandonInputHeader(in));
  // Requeued and abandoned headers go to the back of the queue, so all three are still there.
  EXPECT_EQ(3, wave_.QueuedHeaders(in));
  wave_.Close(in);
  EXPECT_FALSE(wave_.AddInputHeader(in, 480));
}

TEST_F(EndpointWaveAudioTest, VolumeIsTheEndpointsOnBothChannels) {
  const int out = wave_.Open(true, 0, 2);
  // Right is 0x8000 and left 0x4000; the larger one reaches the endpoint and comes back in both
  // halves.
  ASSERT_TRUE(wave_.SetVolume(out, 0x8000u << 16 | 0x4000u));
  float scalar = 0;
  ASSERT_TRUE(sound_.GetVolume("spk", AudioDirection::kRender, &scalar));
  EXPECT_NEAR(0x8000 / 65535.0, scalar, 1e-4);
  uint32_t volume = 0;
  ASSERT_TRUE(wave_.GetVolume(out, &volume));
  EXPECT_EQ(0x8000u, volume & 0xFFFF);
  EXPECT_EQ(0x8000u, volume >> 16);
  const int in = wave_.Open(false, 0, 1);
  EXPECT_FALSE(wave_.GetVolume(in, &volume));
  wave_.Close(in);
  wave_.Close(out);
}

}  // namespace
}  // namespace nyx_os
