/*
 * Checks the simulated wave devices by stepping their clock by hand and comparing exact frame
 * counts, at 48 frames per millisecond. The fixture supplies two outputs and one input; each test
 * opens a stream, queues headers, advances time and reads back position, samples or queue length.
 * The last test goes through the installed global system instead and puts the earlier ones back
 * when done.
 */
#include "nyx_os/virtual_wave_audio.h"

#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_audio_system.h"

namespace nyx_os {
namespace {

// The order of the AddDevice calls fixes the indexes the tests use: Speakers is output 0 and
// Headset output 1.
class VirtualWaveAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_.AddDevice(true, {"Speakers", "{out-0}"});
    system_.AddDevice(true, {"Headset", "{out-1}"});
    system_.AddDevice(false, {"Microphone", "{in-0}"});
  }
  VirtualWaveAudioSystem system_;
};

TEST_F(VirtualWaveAudioTest, ListsDevicesAndOpensByIndexOrMapper) {
  EXPECT_EQ(2, system_.DeviceCount(true));
  EXPECT_EQ(1, system_.DeviceCount(false));
  WaveDeviceInfo info;
  ASSERT_TRUE(system_.GetDevice(true, 1, &info));
  EXPECT_EQ("Headset", info.name);
  EXPECT_EQ("{out-1}", info.endpoint_id);
  EXPECT_FALSE(system_.GetDevice(true, 2, &info));
  EXPECT_FALSE(system_.GetDevice(false, -1, &info));

  EXPECT_EQ(-1, system_.Open(true, 5, 2));
  EXPECT_EQ(-1, system_.Open(true, 0, 3));
  // Open looks the mapper up when called, so it has to be set first.
  system_.SetMapperDevice(true, 1);
  int out = system_.Open(true, kWaveDeviceMapperCommunications, 2);
  ASSERT_GT(out, 0);
  EXPECT_EQ(1, system_.OpenedDevice(out));
  ASSERT_TRUE(system_.GetDeviceOfHandle(out, &info));
  EXPECT_EQ("{out-1}", info.endpoint_id);
  // A second stream of the same direction finds the device busy.
  EXPECT_EQ(-1, system_.Open(true, 0, 2));
  system_.Close(out);
  EXPECT_GT(system_.Open(true, 0, 2), 0);
}

TEST_F(VirtualWaveAudioTest, PlaysHeadersInOrderAndWrapsThePosition) {
  // Small enough for the 1440 frames played below to pass it once.
  system_.SetCounterWrap(1u << 10);  // 1024 frames
  int out = system_.Open(true, 0, 1);
  std::vector<int16_t> a(480, 1), b(480, 2);
  ASSERT_TRUE(system_.Write(out, a.data(), a.size()));
  ASSERT_TRUE(system_.Write(out, b.data(), b.size()));
  EXPECT_EQ(2, system_.QueuedHeaders(out));
  // The first header's 480 frames are used up and leave the queue, and 240 of the second are
  // played.
  system_.Advance(15);  // 720 frames
  EXPECT_EQ(1, system_.QueuedHeaders(out));
  uint32_t position = 0;
  ASSERT_TRUE(system_.Position(out, &position));
  EXPECT_EQ(720u, position);
  ASSERT_TRUE(system_.Write(out, a.data(), a.size()));
  // The budget of 960 exceeds the 240 + 480 frames still queued, so the surplus must not show in
  // the position.
  system_.Advance(20);  // 960 more: the queue empties at 1440 frames
  ASSERT_TRUE(system_.Position(out, &position));
  EXPECT_EQ(1440u - 1024u, position);
  EXPECT_EQ(0, system_.QueuedHeaders(out));
  std::vector<int16_t> played = system_.Played(out);
  ASSERT_EQ(1440u, played.size());
  // Samples 479 and 480 straddle the first header boundary, and 960 is where the third header
  // starts.
  EXPECT_EQ(1, played[479]);
  EXPECT_EQ(2, played[480]);
  EXPECT_EQ(1, played[960]);
}

TEST_F(VirtualWaveAudioTest, StallsWriteFailuresAndDrift) {
  int out = system_.Open(true, 0, 1);
  std::vector<int16_t> block(48000, 0);
  ASSERT_TRUE(system_.Write(out, block.data(), block.size()));
  system_.SetStalled(true);
  system_.Advance(100);
  // Starts at 1 so that reading 0 proves Position wrote it.
  uint32_t position = 1;
  ASSERT_TRUE(system_.Position(out, &position));
  EXPECT_EQ(0u, position);
  system_.SetStalled(false);
  // 1000 ppm fast: 1 s of our clock plays 48048 frames, capped by the queue
  // at 48000; over 500 ms it plays 24024.
  system_.SetDriftPpm(1000);
  system_.Advance(500);
  ASSERT_TRUE(system_.Position(out, &position));
  EXPECT_EQ(24024u, position);
  // Only Write is affected; Reset must still work and drop the half-played block.
  system_.SetWriteFails(true);
  EXPECT_FALSE(system_.Write(out, block.data(), 480));
  EXPECT_TRUE(system_.Reset(out));
  EXPECT_EQ(0, system_.QueuedHeaders(out));
  ASSERT_TRUE(system_.Position(out, &position));
  EXPECT_EQ(0u, position);
}

TEST_F(VirtualWaveAudioTest, FillsInputHeadersPartlyThenFullyAndRequeues) {
  int in = system_.Open(false, 0, 2);
  ASSERT_GT(in, 0);
  ASSERT_TRUE(system_.AddInputHeader(in, 480));
  ASSERT_TRUE(system_.AddInputHeader(in, 480));
  size_t recorded = 0;
  bool done = true;
  // These 5 ms must not be credited later either: after StartInput, another 5 ms gives 240 frames,
  // not 480.
  system_.Advance(5);  // not started: nothing recorded
  ASSERT_TRUE(system_.PeekInputHeader(in, &recorded, &done));
  EXPECT_EQ(0u, recorded);
  ASSERT_TRUE(system_.StartInput(in));
  system_.Advance(5);
  ASSERT_TRUE(system_.PeekInputHeader(in, &recorded, &done));
  EXPECT_EQ(240u, recorded);
  EXPECT_FALSE(done);
  // A partly filled header can be read but not taken back.
  std::vector<int16_t> out(480 * 2);
  ASSERT_TRUE(system_.ReadInputHeader(in, 0, out.data(), 240));
  // The right channel of frame 239 holds 239, as the recorded ramp numbers frames from 0 and
  // repeats the number in each channel.
  EXPECT_EQ(239, out[239 * 2 + 1]);
  // Frames 200 to 240 would be needed, one more than the 240 recorded.
  EXPECT_FALSE(system_.ReadInputHeader(in, 200, out.data(), 41));
  EXPECT_FALSE(system_.RequeueInputHeader(in));
  // The first header lacks 240 frames, and the other 480 exactly fill the second.
  system_.Advance(15);  // 720 more: the first fills, the second takes 480
  ASSERT_TRUE(system_.PeekInputHeader(in, &recorded, &done));
  EXPECT_EQ(480u, recorded);
  EXPECT_TRUE(done);
  // The second header moves to the front, also full, and its first frame is number 480 of the
  // recording.
  ASSERT_TRUE(system_.RequeueInputHeader(in));
  ASSERT_TRUE(system_.PeekInputHeader(in, &recorded, &done));
  EXPECT_EQ(480u, recorded);
  ASSERT_TRUE(system_.ReadInputHeader(in, 0, out.data(), 1));
  EXPECT_EQ(480, out[0]);
  uint32_t position = 0;
  ASSERT_TRUE(system_.Position(in, &position));
  EXPECT_EQ(960u, position);
  EXPECT_EQ(2, system_.QueuedHeaders(in));
}

TEST(WaveAudioSystemTest, DefaultSystemServesTheSoundEndpointsAndTestsCanInstallOne) {
  // The default wave system is made of the current sound system's
  // endpoints: none here.
  VirtualAudioSystem sound;
  // Both setters return the system they replace. The installed objects are locals, so each must be
  // taken out again before the test returns.
  AudioSystem* previous_sound = SetAudioSystem(&sound);
  EXPECT_EQ(0, CurrentWaveAudioSystem()->DeviceCount(true));
  EXPECT_EQ(-1, CurrentWaveAudioSystem()->Open(true, kWaveDeviceMapper, 2));
  VirtualWaveAudioSystem system;
  system.AddDevice(true, {"Speakers", "{out-0}"});
  WaveAudioSystem* previous = SetWaveAudioSystem(&system);
  EXPECT_EQ(1, CurrentWaveAudioSystem()->DeviceCount(true));
  SetWaveAudioSystem(previous);
  EXPECT_EQ(0, CurrentWaveAudioSystem()->DeviceCount(true));
  SetAudioSystem(previous_sound);
}

}  // namespace
}  // namespace nyx_os
