/*
 * Tests the PCM writer against a fake MP4 API and a fake clock: refused input, PCM packed into AAC
 * frames, and silence added when video runs ahead. The refusal test leaves the writer stopped,
 * while the other two call Start first. Results are read from the captured log, the samples
 * FakeMp4 recorded and the durations the writer reports.
 */
#include "recbox/tbmp4filepcmu.h"

#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "recbox/testing/fake_mp4api.h"
#include "recbox/testing/h264_builder.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace {

using recbox_testing::FakeMp4;
using recbox_testing::KeyFrame;
using recbox_testing::PFrame;
using Bytes = std::vector<uint8_t>;

class TbMp4FilePcmuTest : public ::testing::Test {
 protected:
  TbMp4FilePcmuTest()
      : writer_(dir_.file("p.mp4"), vexo::nyx::codec_h264,
                kMediaTypeAudioVideo) {}
  int32_t AudioMs() {
    int32_t a = 0, v = 0;
    writer_.GetDurations(&a, &v);
    return a;
  }
  int32_t VideoMs() {
    int32_t a = 0, v = 0;
    writer_.GetDurations(&a, &v);
    return v;
  }
  vexo::testing::TempDir dir_;
  FakeMp4 fake_;
  rtc::ScopedFakeClock clock_{70000};
  // Declared last so that it is destroyed first: its destructor may still call Stop, and the fake,
  // the clock and the directory must exist until then.
  TbMp4FilePcmu writer_;
};

TEST_F(TbMp4FilePcmuTest, RefusesBadInputAndFramesWhileStopped) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  Bytes pcm(640, 0);
  // The writer is not started, yet bad input gives 1008: the pointer and length checks come before
  // the open check, which gives 1015.
  EXPECT_EQ(1008, writer_.IncomingAudioData(nullptr, 640));
  EXPECT_TRUE(capture.Contains(" Failed: IsNullPointer(data)"));
  EXPECT_EQ(1008, writer_.IncomingAudioData(pcm.data(), 0));
  EXPECT_TRUE(capture.Contains(" Failed: 0 == len"));
  EXPECT_EQ(1015, writer_.IncomingAudioData(pcm.data(), 640));
  EXPECT_TRUE(capture.Contains("Mp4file not started."));
  EXPECT_EQ(1004, writer_.SetAudioCodec(vexo::nyx::AudioCodecInst()));
}

TEST_F(TbMp4FilePcmuTest, PcmBecomesAacFramesOf64Ms) {
  writer_.Start();
  Bytes pcm(640, 0);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(0, writer_.IncomingAudioData(pcm.data(), pcm.size()));
  // 100 blocks of 20 ms are 31 input frames; the encoder keeps up to two
  // back for its look-ahead.
  std::vector<recbox_testing::Mp4Sample> samples = fake_.samples();
  // 640 bytes are 320 samples, so 100 blocks make 32000, and 32000 / 1024 is 31.25.
  EXPECT_GE(samples.size(), 29u);
  EXPECT_LE(samples.size(), 31u);
  EXPECT_EQ(static_cast<int32_t>(samples.size() * 64), AudioMs());
  for (const auto& s : samples) {
    EXPECT_EQ(1024u, s.duration);
    EXPECT_NE(0xFF, s.data[0]) << "raw AAC, no ADTS header";
  }
}

TEST_F(TbMp4FilePcmuTest, SilencePadsLaggingAudioAtMostFiveBlocksAFrame) {
  writer_.Start();
  uint32_t stamp = 1000;
  writer_.IncomingVideoData(KeyFrame(64, 64).data(), KeyFrame(64, 64).size(),
                            stamp);
  // A jump of two seconds: five silence blocks (2.5 frames' worth).
  stamp += 2000;
  writer_.IncomingVideoData(PFrame().data(), PFrame().size(), stamp);
  // Five blocks hold 2560 samples: two whole frames of 1024, with 512 left over in the encoder.
  EXPECT_LE(AudioMs(), 2 * 64);
  // Steady video: the audio catches up and then stays within 128 ms plus
  // the encoder's look-ahead.
  for (int i = 0; i < 200; ++i) {
    // A video frame adds 33 ms but may bring 160 ms of silence, so the gap of about 2000 ms
    // shrinks by up to 127 ms a frame and closes well within the 200 frames.
    stamp += 33;
    writer_.IncomingVideoData(PFrame().data(), PFrame().size(), stamp);
  }
  EXPECT_GE(AudioMs(), VideoMs() - 128 - 3 * 64);
  EXPECT_LE(AudioMs(), VideoMs() + 64);
}

}  // namespace
