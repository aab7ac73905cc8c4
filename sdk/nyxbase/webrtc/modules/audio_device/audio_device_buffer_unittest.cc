/*
 * Drives AudioDeviceBuffer the way a device would: set a format, hand a block to SetRecordedBuffer
 * and push it on with DeliverRecordedData, or pull sound with RequestPlayoutData and copy it out
 * with GetPlayoutData. A RecordingAudioTransport at the far end keeps the delivered blocks and
 * gives the answers a test has chosen. The software gains are process-wide, so tests that change
 * them do it through ScopedGains. The raw-file tests write into the test's temporary directory and
 * delete their file again.
 */
#include "webrtc/modules/audio_device/audio_device_buffer.h"

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/audio_device/audio_device_options.h"
#include "webrtc/modules/audio_device/testing/recording_audio_transport.h"

namespace webrtc {
namespace {

using testing::RecordingAudioTransport;

// Restores the process-wide gains a test changed.
class ScopedGains {
 public:
  ScopedGains(float playout, float record) {
    g_playout_scale = playout;
    g_record_scale = record;
  }
  // Both gains go back to 1.0 rather than to the values found at construction, so these objects
  // must not be nested.
  ~ScopedGains() {
    g_playout_scale = 1.0f;
    g_record_scale = 1.0f;
  }
};

class AudioDeviceBufferTest : public ::testing::Test {
 protected:
  void SetUpRecording(uint32_t rate, uint8_t channels) {
    buffer_.SetRecordingSampleRate(rate);
    buffer_.SetRecordingChannels(channels);
  }
  void SetUpPlayout(uint32_t rate, uint8_t channels) {
    buffer_.SetPlayoutSampleRate(rate);
    buffer_.SetPlayoutChannels(channels);
  }

  // Each test registers transport_ itself; until it does, the buffer has no transport, and the
  // playout test without one relies on that.
  AudioDeviceBuffer buffer_;
  RecordingAudioTransport transport_;
};

// 960 stereo frames of 16 bits are 960 * 2 * 2 = 3840 bytes and pass; 961 frames are 3844 and
// fail. n_samples counts frames, while bytes_per_sample covers both channels, hence 4.
TEST_F(AudioDeviceBufferTest, AcceptsBlocksUpTo3840BytesAndDeliversThem) {
  SetUpRecording(48000, 2);
  buffer_.RegisterAudioCallback(&transport_);
  // Sized for 961 frames, so that even the refused call points at enough memory.
  std::vector<int16_t> pcm(961 * 2, 7);

  EXPECT_EQ(0, buffer_.SetRecordedBuffer(pcm.data(), 960));
  EXPECT_EQ(0, buffer_.DeliverRecordedData());
  ASSERT_EQ(1u, transport_.RecordedCount());
  EXPECT_EQ(960u, transport_.Recorded()[0].n_samples);
  EXPECT_EQ(4, transport_.Recorded()[0].bytes_per_sample);

  EXPECT_EQ(-1, buffer_.SetRecordedBuffer(pcm.data(), 961));
}

// No rate or channel count is set, so a block has no computable size and all three calls must
// fail.
TEST_F(AudioDeviceBufferTest, RefusesBlocksWithoutFormat) {
  int16_t pcm[960] = {};
  EXPECT_EQ(-1, buffer_.SetRecordedBuffer(pcm, 480));
  EXPECT_EQ(-1, buffer_.DeliverRecordedData());
  EXPECT_EQ(-1, buffer_.RequestPlayoutData(480));
}

// Selecting one channel turns the stereo capture into mono: 160 frames arrive as 160 samples of 2
// bytes. The left ramp rises from 100 and the right one falls from -100, so a swapped channel
// shows in the sign and a wrong stride in the second sample.
TEST_F(AudioDeviceBufferTest, ExtractsTheSelectedChannelOfAStereoCapture) {
  struct Case {
    AudioDeviceModule::ChannelType channel;
    int16_t expected_first;
    int16_t expected_second;
  } cases[] = {
      {AudioDeviceModule::kChannelLeft, 100, 101},
      {AudioDeviceModule::kChannelRight, -100, -101},
  };
  for (const Case& c : cases) {
    // A new buffer and transport for each case keep the block count at one and the selection from
    // carrying over.
    AudioDeviceBuffer buffer;
    RecordingAudioTransport transport;
    buffer.SetRecordingSampleRate(16000);
    buffer.SetRecordingChannels(2);
    buffer.RegisterAudioCallback(&transport);
    ASSERT_EQ(0, buffer.SetRecordingChannel(c.channel));
    std::vector<int16_t> stereo;
    for (int i = 0; i < 160; ++i) {
      stereo.push_back(static_cast<int16_t>(100 + i));
      stereo.push_back(static_cast<int16_t>(-100 - i));
    }
    ASSERT_EQ(0, buffer.SetRecordedBuffer(stereo.data(), 160));
    ASSERT_EQ(0, buffer.DeliverRecordedData());
    ASSERT_EQ(1u, transport.RecordedCount());
    const auto block = transport.Recorded()[0];
    EXPECT_EQ(2, block.bytes_per_sample);
    ASSERT_EQ(160u, block.samples.size());
    EXPECT_EQ(c.expected_first, block.samples[0]);
    EXPECT_EQ(c.expected_second, block.samples[1]);
  }
}

// Going to mono does not reset the selection, it only makes a new one fail. Presetting channel to
// kChannelBoth proves that RecordingChannel really wrote the value.
TEST_F(AudioDeviceBufferTest, ChannelSelectionFailsOnMonoAndKeepsThePrevious) {
  SetUpRecording(16000, 2);
  ASSERT_EQ(0, buffer_.SetRecordingChannel(AudioDeviceModule::kChannelRight));
  buffer_.SetRecordingChannels(1);
  EXPECT_EQ(-1, buffer_.SetRecordingChannel(AudioDeviceModule::kChannelLeft));
  AudioDeviceModule::ChannelType channel = AudioDeviceModule::kChannelBoth;
  buffer_.RecordingChannel(&channel);
  EXPECT_EQ(AudioDeviceModule::kChannelRight, channel);
}

// Results saturate at the 16-bit limits (2 * 16384 = 32768 becomes 32767) and are cut towards zero
// (-500.5 becomes -500). Gains of 1.005 and 0.995 count as unity: 20000 stays 20000 instead of
// becoming 20100.
TEST(AudioDeviceBufferGainTest, AppliesTheGainRule) {
  struct Case {
    float gain;
    int16_t in;
    int16_t out;
  } cases[] = {
      {2.0f, 20000, 32767}, {2.0f, -20000, -32768}, {2.0f, 1000, 2000},
      {2.0f, 16383, 32766}, {2.0f, 16384, 32767},   {1.005f, 20000, 20000},
      {0.995f, -123, -123}, {0.5f, 1001, 500},      {0.5f, -1001, -500},
      {10.0f, 3276, 32760}, {10.0f, 3277, 32767},   {0.2f, 32767, 6553},
  };
  for (const Case& c : cases) {
    int16_t sample = c.in;
    AudioDeviceBuffer::ApplyGain(&sample, 1, c.gain);
    EXPECT_EQ(c.out, sample) << "gain " << c.gain << " in " << c.in;
  }
}

// With a gain of 2, the transport sees 20000 clipped to 32767 and 1000 doubled, while the raw file
// keeps the samples as captured.
TEST_F(AudioDeviceBufferTest, RecordingGainScalesTheDeliveredBlockOnly) {
  ScopedGains gains(1.0f, 2.0f);
  SetUpRecording(8000, 1);
  buffer_.RegisterAudioCallback(&transport_);
  const std::string path = ::testing::TempDir() + "adb_raw_in.pcm";
  ASSERT_EQ(0, buffer_.StartInputFileRecording(path.c_str()));
  std::vector<int16_t> pcm(80, 20000);
  pcm[1] = -20000;
  pcm[2] = 1000;
  ASSERT_EQ(0, buffer_.SetRecordedBuffer(pcm.data(), 80));
  ASSERT_EQ(0, buffer_.DeliverRecordedData());
  buffer_.StopInputFileRecording();
  const auto block = transport_.Recorded()[0];
  EXPECT_EQ(32767, block.samples[0]);
  EXPECT_EQ(-32768, block.samples[1]);
  EXPECT_EQ(2000, block.samples[2]);

  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<int16_t> raw(200);
  // Asking for 200 samples and getting 80 shows that the file holds that one block and nothing
  // more.
  EXPECT_EQ(80u, fread(raw.data(), 2, raw.size(), f));
  fclose(f);
  unlink(path.c_str());
  EXPECT_EQ(20000, raw[0]);
  EXPECT_EQ(1000, raw[2]);
}

// A device delivers whatever it handed over last: a block the buffer
// refused must not leave the previous one behind to be delivered (and
// scaled) a second time.
TEST_F(AudioDeviceBufferTest, NothingIsDeliveredAfterARefusedBlock) {
  ScopedGains gains(1.0f, 2.0f);
  SetUpRecording(48000, 2);
  buffer_.RegisterAudioCallback(&transport_);
  std::vector<int16_t> pcm(961 * 2, 100);
  ASSERT_EQ(0, buffer_.SetRecordedBuffer(pcm.data(), 480));
  ASSERT_EQ(0, buffer_.DeliverRecordedData());
  ASSERT_EQ(1u, transport_.RecordedCount());
  EXPECT_EQ(200, transport_.Recorded()[0].samples[0]);

  // 961 stereo frames exceed the limit, so from here until the next good block there is nothing to
  // deliver.
  EXPECT_EQ(-1, buffer_.SetRecordedBuffer(pcm.data(), 961));
  EXPECT_EQ(-1, buffer_.DeliverRecordedData());
  EXPECT_EQ(1u, transport_.RecordedCount());

  // The next good block goes through with the gain applied once.
  ASSERT_EQ(0, buffer_.SetRecordedBuffer(pcm.data(), 480));
  ASSERT_EQ(0, buffer_.DeliverRecordedData());
  ASSERT_EQ(2u, transport_.RecordedCount());
  // Index 959 is the last sample of 480 stereo frames; a gain applied twice would give 400 here.
  EXPECT_EQ(200, transport_.Recorded()[1].samples[959]);
}

TEST_F(AudioDeviceBufferTest, RawOutputFileHoldsSamplesBeforeThePlayoutGain) {
  ScopedGains gains(0.5f, 1.0f);
  SetUpPlayout(8000, 1);
  buffer_.RegisterAudioCallback(&transport_);
  // With -1 as the frame count, the transport fills the whole request, as the 80 returned below
  // shows.
  transport_.SetPlayoutAnswer(1000, -1);
  const std::string path = ::testing::TempDir() + "adb_raw_out.pcm";
  ASSERT_EQ(0, buffer_.StartOutputFileRecording(path.c_str()));
  EXPECT_EQ(80, buffer_.RequestPlayoutData(80));
  std::vector<int16_t> out(80);
  EXPECT_EQ(80, buffer_.GetPlayoutData(out.data()));
  buffer_.StopOutputFileRecording();
  EXPECT_EQ(500, out[0]);
  EXPECT_EQ(500, out[79]);

  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<int16_t> raw(200);
  EXPECT_EQ(80u, fread(raw.data(), 2, raw.size(), f));
  fclose(f);
  unlink(path.c_str());
  EXPECT_EQ(1000, raw[0]);
}

// RequestPlayoutData reports 0 frames, yet GetPlayoutData still copies the full 480. The 99s in
// out prove that the zeros were written. The size limit holds without a transport too.
TEST_F(AudioDeviceBufferTest, WithoutTransportPlayoutCopiesTheUnchangedBuffer) {
  SetUpPlayout(48000, 2);
  EXPECT_EQ(0, buffer_.RequestPlayoutData(480));
  std::vector<int16_t> out(960, 99);
  EXPECT_EQ(480, buffer_.GetPlayoutData(out.data()));
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(0, out[959]);
  EXPECT_EQ(-1, buffer_.RequestPlayoutData(961));
}

TEST_F(AudioDeviceBufferTest, ShortPlayoutDeliveryIsZeroFilled) {
  SetUpPlayout(8000, 2);
  buffer_.RegisterAudioCallback(&transport_);
  transport_.SetPlayoutAnswer(1234, -1);
  ASSERT_EQ(80, buffer_.RequestPlayoutData(80));
  std::vector<int16_t> out(160);
  buffer_.GetPlayoutData(out.data());
  // Makes sure the tail is not zero before the short delivery, or the silence check below would
  // prove nothing.
  ASSERT_EQ(1234, out[159]);

  // The transport now writes 30 of 80 frames: the rest must be silence, not
  // the previous block's tail.
  transport_.SetPlayoutAnswer(-7, 30);
  ASSERT_EQ(30, buffer_.RequestPlayoutData(80));
  EXPECT_EQ(80, buffer_.GetPlayoutData(out.data()));
  // 30 stereo frames fill samples 0 to 59, so 60 is the first silent one.
  EXPECT_EQ(-7, out[59]);
  EXPECT_EQ(0, out[60]);
  EXPECT_EQ(0, out[159]);
}

// The first report of 350 ms warns at once, the next 500 stay quiet and the one after them warns
// again.
TEST_F(AudioDeviceBufferTest, WarnsAboutHighDelayAtMostOncePer500Reports) {
  rtc::LogCapture capture(rtc::LS_WARNING);
  const char kWarning[] =
      "High audio device delay reported (render=200 ms, capture=150 ms)";
  buffer_.SetDelayData(200, 150, 0);
  EXPECT_EQ(1u, capture.Count(kWarning));
  for (int i = 0; i < 500; ++i)
    buffer_.SetDelayData(200, 150, 0);
  EXPECT_EQ(1u, capture.Count("High audio device delay"));
  buffer_.SetDelayData(200, 150, 0);
  EXPECT_EQ(2u, capture.Count(kWarning));
  // Normal delays never warn, and 300 ms is not above the limit.
  capture.Clear();
  // A new buffer is needed: the old one is still in its quiet period and would not warn whatever
  // the delay.
  AudioDeviceBuffer fresh;
  fresh.SetDelayData(150, 150, 0);
  EXPECT_EQ(0u, capture.Count("High audio device delay"));
}

TEST_F(AudioDeviceBufferTest, DeliveryCarriesDelaysLevelsAndTyping) {
  SetUpRecording(16000, 1);
  buffer_.RegisterAudioCallback(&transport_);
  transport_.SetRecordedAnswer(0, 77);
  int16_t pcm[160] = {};
  buffer_.SetRecordedBuffer(pcm, 160);
  buffer_.SetDelayData(40, 25, -3);
  buffer_.SetCurrentMicLevel(120);
  buffer_.SetTypingStatus(true);
  ASSERT_EQ(0, buffer_.DeliverRecordedData());
  const auto block = transport_.Recorded()[0];
  // The two delays are summed, 40 + 25.
  EXPECT_EQ(65u, block.total_delay_ms);
  EXPECT_EQ(-3, block.clock_drift);
  EXPECT_EQ(120u, block.mic_level);
  EXPECT_TRUE(block.key_pressed);
  EXPECT_EQ(77u, buffer_.NewMicLevel());

  // A failed delivery keeps the level of the last good answer.
  transport_.SetRecordedAnswer(-1, 5);
  // The same block goes out a second time, and the call returns 0 although the transport answered
  // -1.
  ASSERT_EQ(0, buffer_.DeliverRecordedData());
  EXPECT_EQ(77u, buffer_.NewMicLevel());

  // A cleared transport stops deliveries.
  buffer_.RegisterAudioCallback(nullptr);
  EXPECT_EQ(0, buffer_.DeliverRecordedData());
  EXPECT_EQ(2u, transport_.RecordedCount());
}

// A failed open must not get in the way of capture: the next block is still accepted.
TEST_F(AudioDeviceBufferTest, RawFileThatCannotOpenLeavesRecordingOff) {
  EXPECT_EQ(-1, buffer_.StartInputFileRecording("/nonexistent-dir/x.pcm"));
  SetUpRecording(8000, 1);
  int16_t pcm[80] = {};
  EXPECT_EQ(0, buffer_.SetRecordedBuffer(pcm, 80));
}

}  // namespace
}  // namespace webrtc
