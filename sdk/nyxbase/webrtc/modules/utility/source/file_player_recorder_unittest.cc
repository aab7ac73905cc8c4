#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/utility/include/file_player.h"
#include "webrtc/modules/utility/include/file_recorder.h"
#include "webrtc/modules/utility/testing/memory_streams.h"

namespace webrtc {
namespace {

using testing::MemoryInStream;
using testing::MemoryOutStream;
using testing::WavBuilder;

struct PlayerDeleter {
  void operator()(FilePlayer* p) const { FilePlayer::DeleteInstance(p); }
};
struct RecorderDeleter {
  void operator()(FileRecorder* r) const { FileRecorder::DeleteInstance(r); }
};
using PlayerPtr = std::unique_ptr<FilePlayer, PlayerDeleter>;
using RecorderPtr = std::unique_ptr<FileRecorder, RecorderDeleter>;

std::vector<uint8_t> Le16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    out.push_back(static_cast<uint8_t>(s));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return out;
}

std::vector<int16_t> Tone(int rate, int channels, size_t frames, double hz,
                          double amplitude) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    const int16_t v =
        static_cast<int16_t>(amplitude * sin(2 * M_PI * hz * i / rate));
    for (int c = 0; c < channels; ++c)
      out.push_back(v);
  }
  return out;
}

TEST(FilePlayerTest, FactoryFormats) {
  EXPECT_EQ(nullptr, FilePlayer::CreateForFormat(0, kFileFormatPassThroughStream));
  PlayerPtr wav(FilePlayer::CreateForFormat(0, kFileFormatWavFile));
  EXPECT_NE(nullptr, wav);
  RecorderPtr pass(FileRecorder::CreateForFormat(0, kFileFormatPassThroughStream));
  ASSERT_NE(nullptr, pass);
  EXPECT_EQ(kFileFormatPassThroughStream, pass->FileFormat());
}

TEST(FilePlayerTest, FrequencyMapsToMixableRates) {
  struct {
    uint32_t file_rate;
    int frequency;
  } cases[] = {{8000, 8000},   {11025, 16000}, {16000, 16000}, {22050, 32000},
               {32000, 32000}, {44100, 32000}, {48000, 32000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_rate);
    const size_t frames = c.file_rate / 100 * 3;
    MemoryInStream in(WavBuilder()
                          .Fmt(1, 2, c.file_rate, 16)
                          .Data(Le16Bytes(Tone(c.file_rate, 2, frames, 440, 1000)))
                          .Build());
    PlayerPtr player(FilePlayer::CreateForFormat(0, kFileFormatWavFile));
    EXPECT_EQ(-1, player->Frequency());
    ASSERT_EQ(0, player->StartPlayingFile(in, 0, 1.0f, 0, 0, nullptr));
    EXPECT_EQ(c.frequency, player->Frequency());
    int16_t out[1920];
    size_t count = 0;
    ASSERT_EQ(0, player->Get10msAudioFromFile(out, &count, 32000));
    EXPECT_EQ(320u, count);
  }
}

TEST(FilePlayerTest, ScalingSaturatesAndRefusesOutOfRange) {
  std::vector<int16_t> samples(160 * 4);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = (i % 160 % 3 == 0) ? 20000 : (i % 160 % 3 == 1) ? -20000 : -3;
  MemoryInStream in(Le16Bytes(samples));
  PlayerPtr player(FilePlayer::CreateForFormat(0, kFileFormatPcm16kHzFile));
  ASSERT_EQ(0, player->StartPlayingFile(in, 0, 2.0f, 0, 0, nullptr));
  int16_t out[1920];
  size_t count = 0;
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &count, 16000));
  ASSERT_EQ(160u, count);
  EXPECT_EQ(32767, out[0]);
  EXPECT_EQ(-32768, out[1]);
  EXPECT_EQ(-6, out[2]);
  EXPECT_EQ(-1, player->SetAudioScaling(2.5f));
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &count, 16000));
  EXPECT_EQ(32767, out[0]);  // still 2.0
  ASSERT_EQ(0, player->SetAudioScaling(0.5f));
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &count, 16000));
  EXPECT_EQ(-1, out[2]);  // -1.5 truncated toward zero
  ASSERT_EQ(0, player->SetAudioScaling(0.0f));
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &count, 16000));
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(0, out[1]);
  // The file ended: nothing more.
  EXPECT_EQ(0, player->Get10msAudioFromFile(out, &count, 16000));
  EXPECT_EQ(0u, count);
  EXPECT_FALSE(player->IsPlayingFile());
}

TEST(FilePlayerTest, NotStartedAndIlbcFailCleanly) {
  PlayerPtr player(FilePlayer::CreateForFormat(0, kFileFormatCompressedFile));
  int16_t out[1920];
  size_t count = 0;
  EXPECT_EQ(-1, player->Get10msAudioFromFile(out, &count, 16000));
  std::string header = "#!iLBC20\n";
  std::vector<uint8_t> file(header.begin(), header.end());
  file.resize(file.size() + 38 * 5, 0);
  MemoryInStream in(file);
  // The header is good, but no iLBC decoder is there.
  EXPECT_EQ(-1, player->StartPlayingFile(in, 0, 1.0f, 0, 0, nullptr));
  EXPECT_FALSE(player->IsPlayingFile());
  EXPECT_EQ(-1, player->Frequency());

  RecorderPtr recorder(FileRecorder::CreateForFormat(0, kFileFormatCompressedFile));
  MemoryOutStream out_stream;
  const CodecInst ilbc = {102, "ILBC", 8000, 240, 1, 13300};
  EXPECT_EQ(-1, recorder->StartRecordingAudioFile(out_stream, ilbc, 0, 2));
  EXPECT_FALSE(recorder->IsRecording());
  CodecInst codec;
  EXPECT_EQ(-1, recorder->CurrentCodec(&codec));
}

AudioFrame* MakeFrame(AudioFrame* frame, int rate, int channels,
                      const std::vector<int16_t>& interleaved) {
  frame->Reset();
  frame->sample_rate_hz_ = rate;
  frame->num_channels_ = channels;
  frame->samples_per_channel_ = interleaved.size() / channels;
  memcpy(frame->data_, interleaved.data(), interleaved.size() * 2);
  return frame;
}

TEST(FileRecorderTest, DownAndUpMixToTheFileChannels) {
  AudioFrame frame;
  {
    // Stereo 3/4 into a mono L16 file: (3 + 4 + 1) >> 1 = 4.
    RecorderPtr recorder(FileRecorder::CreateForFormat(0, kFileFormatPcm16kHzFile));
    MemoryOutStream out;
    const CodecInst l16 = {100, "L16", 16000, 320, 1, 320000};
    AudioFrame f;
    EXPECT_EQ(-1, recorder->RecordAudioToFile(f));
    ASSERT_EQ(0, recorder->StartRecordingAudioFile(out, l16, 0, 2));
    std::vector<int16_t> s;
    for (int i = 0; i < 160; ++i) {
      s.push_back(3);
      s.push_back(4);
    }
    ASSERT_EQ(0, recorder->RecordAudioToFile(*MakeFrame(&frame, 16000, 2, s)));
    ASSERT_EQ(320u, out.bytes().size());
    EXPECT_EQ(4, out.bytes()[0]);
    EXPECT_EQ(0, out.bytes()[1]);
  }
  {
    // Mono into a stereo WAV: both sides.
    RecorderPtr recorder(FileRecorder::CreateForFormat(0, kFileFormatWavFile));
    MemoryOutStream out;
    const CodecInst l16s = {112, "L16", 16000, 160, 2, 256000};
    ASSERT_EQ(0, recorder->StartRecordingAudioFile(out, l16s, 0, 2));
    std::vector<int16_t> s(160);
    for (int i = 0; i < 160; ++i)
      s[i] = static_cast<int16_t>(i - 80);
    ASSERT_EQ(0, recorder->RecordAudioToFile(*MakeFrame(&frame, 16000, 1, s)));
    ASSERT_EQ(0, recorder->StopRecording());
    ASSERT_EQ(44u + 640, out.bytes().size());
    const int16_t* data = reinterpret_cast<const int16_t*>(out.bytes().data() + 44);
    EXPECT_EQ(-80, data[0]);
    EXPECT_EQ(-80, data[1]);
    EXPECT_EQ(79, data[318]);
    EXPECT_EQ(79, data[319]);
  }
}

double Rms(const int16_t* s, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += static_cast<double>(s[i]) * s[i];
  return sqrt(sum / n);
}

TEST(FileRecorderTest, PcmuWavRoundTripKeepsTheTone) {
  MemoryOutStream out;
  {
    RecorderPtr recorder(FileRecorder::CreateForFormat(0, kFileFormatWavFile));
    const CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
    ASSERT_EQ(0, recorder->StartRecordingAudioFile(out, pcmu, 0, 2));
    const std::vector<int16_t> tone = Tone(16000, 1, 16000, 1000, 8000);
    AudioFrame frame;
    for (int b = 0; b < 100; ++b) {
      std::vector<int16_t> block(tone.begin() + b * 160, tone.begin() + (b + 1) * 160);
      ASSERT_EQ(0, recorder->RecordAudioToFile(*MakeFrame(&frame, 16000, 1, block)));
    }
    ASSERT_EQ(0, recorder->StopRecording());
  }
  // 1 s at 8 kHz, one byte a sample, less at most one packet the coder held.
  ASSERT_GE(out.bytes().size(), 44u + 8000 - 160);
  EXPECT_EQ(7, out.bytes()[20]);
  MemoryInStream in(out.bytes());
  PlayerPtr player(FilePlayer::CreateForFormat(0, kFileFormatWavFile));
  ASSERT_EQ(0, player->StartPlayingFile(in, 0, 1.0f, 0, 0, nullptr));
  CodecInst codec;
  player->AudioCodec(&codec);
  EXPECT_STREQ("PCMU", codec.plname);
  int16_t pcm[1920];
  double rms = 0;
  for (int b = 0; b < 50; ++b) {
    size_t count = 0;
    ASSERT_EQ(0, player->Get10msAudioFromFile(pcm, &count, 8000));
    ASSERT_EQ(80u, count);
    if (b == 40)
      rms = Rms(pcm, count);
  }
  // A sine of amplitude 8000 has an RMS of 5657; µ-law keeps it within 5 %.
  EXPECT_NEAR(5657, rms, 300);
}

}  // namespace
}  // namespace webrtc
