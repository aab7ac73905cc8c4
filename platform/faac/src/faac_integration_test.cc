// The ADTS stream the layer writes, read by FFmpeg's own tools: ffprobe must
// see the rate, channels and every frame; ffmpeg must decode the tone at its
// level.

#include "faac/faac.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Collects only what the command prints to standard output. The exit status is dropped, so a
// command that fails without printing looks the same as one that never started: an empty string.
// Callers judge by the text or the files it leaves.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// Reserves a unique name by creating the bare file, then hands out that name plus the suffix. The
// suffixed file is not created here; whoever opens the path does that, and the destructor unlinks
// both.
class TempFile {
 public:
  explicit TempFile(const char* suffix) {
    char name[] = "/tmp/faac_testXXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    base_ = name;
    path_ = base_ + suffix;
  }
  ~TempFile() {
    unlink(path_.c_str());
    unlink(base_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string base_;
  std::string path_;
};

struct Case {
  unsigned long rate;
  unsigned channels;
};

class FaacFfmpegTest : public ::testing::TestWithParam<Case> {};

TEST_P(FaacFfmpegTest, FfprobeAndFfmpegReadTheStream) {
  const Case c = GetParam();
  unsigned long input = 0, max_out = 0;
  faacEncHandle enc = faacEncOpen(c.rate, c.channels, &input, &max_out);
  ASSERT_NE(nullptr, enc);
  faacEncConfigurationPtr cfg = faacEncGetCurrentConfiguration(enc);
  cfg->bitRate = 48000;
  // Above half of every rate tested, so the encoder has to clamp it.
  cfg->bandWidth = 48000;
  cfg->allowMidside = 0;
  ASSERT_EQ(1, faacEncSetConfiguration(enc, cfg));

  const size_t kFrames = 50;
  const double kFreq = 1000, kAmplitude = 0.5;
  std::vector<int16_t> pcm(input);
  std::vector<uint8_t> out(max_out);
  std::vector<uint8_t> stream;
  size_t frames = 0;
  for (size_t f = 0; f < kFrames; ++f) {
    for (size_t i = 0; i < 1024; ++i) {
      // The sample index runs on across frames, so the sine has no phase jump at a frame boundary.
      const size_t t = f * 1024 + i;
      for (unsigned ch = 0; ch < c.channels; ++ch)
        pcm[i * c.channels + ch] = static_cast<int16_t>(
            lround(kAmplitude * 32767 * sin(2 * kPi * kFreq * t / c.rate)));
    }
    const int n = faacEncEncode(enc, reinterpret_cast<int32_t*>(pcm.data()),
                                input, out.data(), max_out);
    ASSERT_GE(n, 0);
    stream.insert(stream.end(), out.begin(), out.begin() + n);
    // A call may return 0 while the look-ahead fills; only calls that gave bytes count, since
    // ffprobe's frame count is compared with this.
    frames += n > 0;
  }
  for (int n; (n = faacEncEncode(enc, nullptr, 0, out.data(), max_out)) > 0;) {
    stream.insert(stream.end(), out.begin(), out.begin() + n);
    ++frames;
  }
  faacEncClose(enc);

  TempFile aac(".aac");
  FILE* f = fopen(aac.path().c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fwrite(stream.data(), 1, stream.size(), f);
  // Closing flushes the buffered bytes, which must be on disk before ffprobe opens the path.
  fclose(f);

  const std::string probe = RunCommand(
      "ffprobe -v error -count_frames -select_streams a:0 -show_entries "
      "stream=codec_name,profile,sample_rate,channels,nb_read_frames "
      "-of default=noprint_wrappers=1 " + aac.path());
  EXPECT_NE(std::string::npos, probe.find("codec_name=aac\n")) << probe;
  EXPECT_NE(std::string::npos, probe.find("profile=LC\n")) << probe;
  EXPECT_NE(std::string::npos,
            probe.find("sample_rate=" + std::to_string(c.rate) + "\n"))
      << probe;
  EXPECT_NE(std::string::npos,
            probe.find("channels=" + std::to_string(c.channels) + "\n"))
      << probe;
  EXPECT_NE(std::string::npos,
            probe.find("nb_read_frames=" + std::to_string(frames) + "\n"))
      << probe;

  // ffmpeg decodes the first channel to raw samples.
  TempFile raw(".raw");
  // The command goes through a shell, so the quotes keep the "|" of the pan filter from becoming a
  // pipe.
  RunCommand("ffmpeg -v error -y -i " + aac.path() +
      " -af 'pan=mono|c0=c0' -f s16le " + raw.path());
  f = fopen(raw.path().c_str(), "rb");
  ASSERT_NE(nullptr, f);
  std::vector<int16_t> decoded(frames * 1024 + 4096);
  decoded.resize(fread(decoded.data(), 2, decoded.size(), f));
  fclose(f);
  // Keeps the unsigned bound below from wrapping and the measured range non-empty: 8193 samples
  // would leave 4096 to 6144.
  ASSERT_GT(decoded.size(), 8192u);
  double re = 0, im = 0;
  size_t n = 0;
  // Correlates with a cosine and a sine, leaving out the codec's start-up delay and the end of the
  // tone.
  for (size_t i = 4096; i < decoded.size() - 2048; ++i, ++n) {
    re += decoded[i] / 32768.0 * cos(2 * kPi * kFreq * i / c.rate);
    im += decoded[i] / 32768.0 * sin(2 * kPi * kFreq * i / c.rate);
  }
  // Combining both sums makes the result independent of the delay's phase shift. At amplitude 0.5
  // the magnitude is about n * 0.25; doubled and divided by n it is 0.5 again, or -9.03 dB RMS.
  const double level = 20 * log10(2 * sqrt(re * re + im * im) / n / sqrt(2.0));
  EXPECT_NEAR(20 * log10(kAmplitude / sqrt(2.0)), level, 1.0);
}

INSTANTIATE_TEST_SUITE_P(RatesAndChannels,
                         FaacFfmpegTest,
                         ::testing::Values(Case{16000, 1},
                                           Case{44100, 2},
                                           Case{48000, 1},
                                           Case{32000, 2}));

}  // namespace
