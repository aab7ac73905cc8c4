// AAC against FFmpeg's tools: ADTS streams ffmpeg writes decode through our
// decoder, and the ADTS payloads our encoder sends are read by ffprobe and
// decoded by ffmpeg.

#include <math.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/aac/audio_decoder_aac.h"
#include "webrtc/modules/audio_coding/codecs/aac/audio_encoder_aac.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace {

struct Case {
  int rate;
  int channels;
};

// Correlates one channel of interleaved samples with a cosine and a sine at freq. Using both makes
// the result independent of the tone's phase, so codec delay does not matter. Twice the magnitude
// over n is the amplitude, and dividing by sqrt(2) gives RMS: amplitude 0.5 yields about -9.03 dB.
// The window must hold at least one sample, because the sum is divided by n.
double ToneLevelDb(const std::vector<int16_t>& s,
                   int channels,
                   int channel,
                   size_t from,
                   size_t to,
                   int rate,
                   double freq) {
  double re = 0, im = 0;
  size_t n = 0;
  // from, to and i count samples per channel. In stereo, channel 1 at i = 4096 is s[8193]. The
  // second condition ends the window at the buffer's end, and n counts what was really read.
  for (size_t i = from; i < to && i * channels + channel < s.size(); ++i, ++n) {
    const double v = s[i * channels + channel] / 32768.0;
    re += v * cos(2 * M_PI * freq * i / rate);
    im += v * sin(2 * M_PI * freq * i / rate);
  }
  return 20 * log10(2 * sqrt(re * re + im * im) / n / sqrt(2.0));
}

class AacFfmpegTest : public ::testing::TestWithParam<Case> {};

// Each channel gets its own frequency, so swapped or mixed channels fail the level check as surely
// as a wrong gain does.
TEST_P(AacFfmpegTest, OurDecoderReadsFfmpegAdts) {
  const Case c = GetParam();
  testing::TempFile adts(".aac");
  int status = -1;
  // Channel n carries 500 × (n + 1) Hz at -9 dB RMS (amplitude 0.5).
  const std::string pan = c.channels == 1
      ? "sine=f=500:r=" + std::to_string(c.rate) + ":d=2,volume=4"
      : "sine=f=500:r=" + std::to_string(c.rate) + ":d=2,volume=4[a];sine=f=1000:r=" +
            std::to_string(c.rate) + ":d=2,volume=4[b];[a][b]join=inputs=2:channel_layout=stereo";
  // ffmpeg's sine source runs at 1/8 of full scale, so volume=4 brings it to 0.5. The single
  // quotes keep the shell from acting on the semicolons and brackets of the stereo filter graph.
  testing::RunCommand("ffmpeg -v error -y -filter_complex '" + pan +
                          "' -c:a aac -b:a " + std::to_string(96 * c.channels) +
                          "k -f adts " + adts.path() + " 2>&1",
                      &status);
  ASSERT_EQ(0, status);
  const std::vector<std::vector<uint8_t>> frames =
      testing::SplitAdts(testing::ReadFile(adts.path()));
  // Two seconds: 31 frames at 16 kHz, 94 at 48 kHz.
  ASSERT_GE(frames.size(), 2u * c.rate / 1024);
  AudioDecoderACC dec(c.channels);
  std::vector<int16_t> decoded, out(1024 * c.channels);
  int full = 0;
  for (const auto& f : frames) {
    AudioDecoder::SpeechType type;
    // The capacity is given in bytes, hence the factor 2 for 16-bit samples: 4096 for a stereo
    // frame. The return value counts samples over both channels, 2048 for the same frame.
    const int n = dec.Decode(f.data(), f.size(), c.rate, out.size() * 2, out.data(), &type);
    if (n > 0) {
      EXPECT_EQ(1024 * c.channels, n);
      ++full;
      decoded.insert(decoded.end(), out.begin(), out.begin() + n);
    }
  }
  // One frame may yield no samples, since a decoder can use its first frame just to fill its
  // overlap state.
  EXPECT_GE(full, static_cast<int>(frames.size()) - 1);
  const size_t per_channel = decoded.size() / c.channels;
  for (int ch = 0; ch < c.channels; ++ch) {
    // 4096 samples a channel are left out at both ends, so that the fade-in and fade-out of the
    // codec do not pull the level down.
    EXPECT_NEAR(20 * log10(0.5 / sqrt(2.0)),
                ToneLevelDb(decoded, c.channels, ch, 4096, per_channel - 4096, c.rate,
                            500.0 * (ch + 1)),
                1.0)
        << "channel " << ch;
  }
}

TEST_P(AacFfmpegTest, FfprobeAndFfmpegReadOurAdts) {
  const Case c = GetParam();
  AudioEncoderSoftwareAac::Config config;
  config.sample_rate = c.rate;
  config.num_channels = c.channels;
  // The rate is per channel times channels: 16 kHz stereo gets 96000 and 48 kHz stereo 192000.
  config.bit_rate = (c.rate > 32000 ? 96000 : 48000) * c.channels;
  AudioEncoderSoftwareAac enc(config);
  const size_t per_block = static_cast<size_t>(c.rate / 100);
  // 200 blocks of 10 ms make two seconds.
  const size_t blocks = 200;
  const std::vector<int16_t> pcm =
      testing::Sine(c.rate, c.channels, 1000, 0.5, per_block * blocks);
  std::vector<uint8_t> out(enc.MaxEncodedBytes()), stream;
  size_t frames = 0;
  for (size_t b = 0; b < blocks; ++b) {
    // Blocks are cut from the interleaved signal, so the offset includes the channel count: at 48
    // kHz stereo, block 3 starts at 3 * 480 * 2 = 2880. The input timestamp is 0 throughout as
    // nothing here looks at timestamps.
    AudioEncoder::EncodedInfo info = enc.Encode(
        0, &pcm[b * per_block * c.channels], per_block, out.size(), out.data());
    // A block that completes no output returns zero bytes, so frames counts payloads and not
    // blocks.
    if (info.encoded_bytes) {
      ++frames;
      stream.insert(stream.end(), out.begin(), out.begin() + info.encoded_bytes);
    }
  }
  testing::TempFile file(".aac"), raw(".raw");
  ASSERT_TRUE(testing::WriteFile(file.path(), stream.data(), stream.size()));
  // ffprobe prints one key=value line per entry. The expected strings include the newline, so that
  // channels=1 cannot match a longer number that starts with 1.
  const std::string probe = testing::RunCommand(
      "ffprobe -v error -count_frames -select_streams a:0 -show_entries "
      "stream=codec_name,sample_rate,channels,nb_read_frames "
      "-of default=noprint_wrappers=1 " + file.path());
  EXPECT_NE(std::string::npos, probe.find("codec_name=aac\n")) << probe;
  EXPECT_NE(std::string::npos, probe.find("sample_rate=" + std::to_string(c.rate) + "\n"))
      << probe;
  EXPECT_NE(std::string::npos, probe.find("channels=" + std::to_string(c.channels) + "\n"))
      << probe;
  // Equality here shows that each non-empty payload holds exactly one ADTS frame that ffprobe
  // could read.
  EXPECT_NE(std::string::npos, probe.find("nb_read_frames=" + std::to_string(frames) + "\n"))
      << probe;

  int status = -1;
  testing::RunCommand("ffmpeg -v error -y -i " + file.path() + " -f s16le " + raw.path() +
                          " 2>&1",
                      &status);
  ASSERT_EQ(0, status);
  const std::vector<int16_t> decoded = testing::ReadSamples(raw.path());
  const size_t per_channel = decoded.size() / c.channels;
  // Also guards the unsigned subtraction below: with more than 8192 samples, per_channel - 2048
  // cannot wrap and the window from 4096 is not empty.
  ASSERT_GT(per_channel, 8192u);
  for (int ch = 0; ch < c.channels; ++ch) {
    EXPECT_NEAR(20 * log10(0.5 / sqrt(2.0)),
                ToneLevelDb(decoded, c.channels, ch, 4096, per_channel - 2048, c.rate,
                            1000.0 * (ch + 1)),
                1.0)
        << "channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(RatesAndChannels,
                         AacFfmpegTest,
                         ::testing::Values(Case{16000, 1}, Case{16000, 2},
                                           Case{32000, 1}, Case{32000, 2},
                                           Case{44100, 1}, Case{44100, 2},
                                           Case{48000, 1}, Case{48000, 2}));

}  // namespace
}  // namespace webrtc
