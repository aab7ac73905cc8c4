#include "webrtc/modules/audio_device/win/wave_recording_delay.h"

#include "gtest/gtest.h"
#include "webrtc/modules/audio_device/win/wave_out_volume.h"

namespace webrtc {
namespace {

TEST(WaveRecordingDelayTest, DelayIsWhatTheDeviceHoldsBeyondTheReads) {
  WaveRecordingDelay delay;
  delay.Start(1000);
  delay.AddRead(480);
  EXPECT_EQ(20, delay.Measure(1000 + 480 + 960));
  EXPECT_EQ(0, delay.corrections());
}

TEST(WaveRecordingDelayTest, RunawayCountsAreResynchronised) {
  struct Case {
    uint32_t read;
    uint32_t position;
  } const cases[] = {
      {0, 48 * 2001},  // 2001 ms behind
      {5000, 4000},    // reads ahead of the device
  };
  for (const Case& c : cases) {
    WaveRecordingDelay delay;
    delay.Start(0);
    delay.AddRead(c.read);
    EXPECT_EQ(WaveRecordingDelay::kResyncDelayMs, delay.Measure(c.position));
    EXPECT_EQ(c.position, delay.read());
    EXPECT_EQ(c.position, delay.last_check());
    EXPECT_EQ(10, delay.Measure(c.position + 480));
  }
  WaveRecordingDelay edge;
  edge.Start(0);
  EXPECT_EQ(2000, edge.Measure(48 * 2000));
}

TEST(WaveRecordingDelayTest, DeviceCounterWrapKeepsTheDelay) {
  WaveRecordingDelay delay;
  delay.Start(130000);
  delay.AddRead(1000);  // 131000 read
  // The device recorded 131960 samples; its counter wraps at 2^17.
  EXPECT_EQ(20, delay.Measure(131960 - 131072));
  EXPECT_GE(delay.corrections(), 1);
  delay.AddRead(960);
  EXPECT_EQ(10, delay.Measure(131960 - 131072 + 480));
}

TEST(WaveOutVolumeTest, LeftLowRightHigh) {
  EXPECT_EQ(0xFFFF8000u, PackWaveOutVolume(32768, 65535));
  uint16_t left = 0;
  uint16_t right = 0;
  UnpackWaveOutVolume(0x12345678u, &left, &right);
  EXPECT_EQ(0x5678, left);
  EXPECT_EQ(0x1234, right);
}

}  // namespace
}  // namespace webrtc
