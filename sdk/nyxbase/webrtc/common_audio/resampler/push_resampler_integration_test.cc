// Our push resampler against sox's: the same signal converted block by block
// here and in one piece by sox agrees within a tolerance on every rate pair
// the audio paths use.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/common_audio/resampler/include/push_resampler.h"

namespace webrtc {
namespace {

class TempPath {
 public:
  TempPath() {
    char name[] = "/tmp/push_resamplerXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
      close(fd);
    path_ = name;
  }
  ~TempPath() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool WriteSamples(const std::string& path, const std::vector<int16_t>& s) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = fwrite(s.data(), 2, s.size(), f) == s.size();
  fclose(f);
  return ok;
}

std::vector<int16_t> ReadSamples(const std::string& path) {
  std::vector<int16_t> s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return s;
  int16_t buf[4096];
  size_t n;
  while ((n = fread(buf, 2, 4096, f)) > 0)
    s.insert(s.end(), buf, buf + n);
  fclose(f);
  return s;
}

// Two tones and a slow sweep, all below 0.4 of the lower rate, so that the
// two resamplers' different transition bands do not count.
std::vector<int16_t> TestSignal(int rate, int channels, int low_rate,
                                size_t frames) {
  std::vector<int16_t> s(frames * channels);
  const double top = 0.4 * low_rate;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double sweep_hz = 100 + (top - 100) * i / frames;
    for (int c = 0; c < channels; ++c) {
      const double v = 5000 * sin(2 * M_PI * 0.11 * top * (c + 1) * t) +
                       4000 * sin(2 * M_PI * 0.63 * top * t + c) +
                       4000 * sin(2 * M_PI * sweep_hz * t / 2 + c);
      s[i * channels + c] = static_cast<int16_t>(lround(v));
    }
  }
  return s;
}

struct SoxCase {
  int src, dst, channels;
};

class PushResamplerSoxTest : public ::testing::TestWithParam<SoxCase> {};

TEST_P(PushResamplerSoxTest, AgreesWithSox) {
  const SoxCase c = GetParam();
  const int seconds = 2;
  const size_t src_frames = c.src / 100, dst_frames = c.dst / 100;
  const std::vector<int16_t> in = TestSignal(
      c.src, c.channels, std::min(c.src, c.dst), c.src * seconds);

  PushResampler<int16_t> resampler;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(c.src, c.dst, c.channels));
  std::vector<int16_t> ours;
  std::vector<int16_t> block(dst_frames * c.channels);
  for (size_t at = 0; at + src_frames * c.channels <= in.size();
       at += src_frames * c.channels) {
    ASSERT_EQ(static_cast<int>(block.size()),
              resampler.Resample(&in[at], src_frames * c.channels,
                                 block.data(), block.size()));
    ours.insert(ours.end(), block.begin(), block.end());
  }

  // sox aligns its output with its input; ours lags by the reported delay,
  // so sox gets the same lag as leading silence.
  std::vector<int16_t> delayed(resampler.InputDelaySamples() * c.channels, 0);
  delayed.insert(delayed.end(), in.begin(), in.end());
  TempPath sox_in, sox_out;
  ASSERT_TRUE(WriteSamples(sox_in.path(), delayed));
  const std::string format = " -t raw -e signed-integer -b 16 -L -c " +
                             std::to_string(c.channels) + " -r ";
  const std::string command = "sox" + format + std::to_string(c.src) + " " +
                              sox_in.path() + format + std::to_string(c.dst) +
                              " " + sox_out.path() + " 2>&1";
  ASSERT_EQ(0, system(command.c_str())) << command;
  const std::vector<int16_t> theirs = ReadSamples(sox_out.path());
  ASSERT_GE(theirs.size(), ours.size() * 9 / 10);

  // Skip the first 50 ms (our history fills) and compare up to the end of
  // the shorter output less 50 ms (sox's end padding).
  const size_t skip = c.dst / 20 * c.channels;
  const size_t end = std::min(ours.size(), theirs.size()) - skip;
  double signal = 0, error = 0;
  for (size_t i = skip; i < end; ++i) {
    const double d = static_cast<double>(ours[i]) - theirs[i];
    signal += static_cast<double>(theirs[i]) * theirs[i];
    error += d * d;
  }
  const double snr = 10 * log10(signal / std::max(error, 1.0));
  RecordProperty("snr_db", std::to_string(snr));
  EXPECT_GT(snr, 60.0) << c.src << " -> " << c.dst;
}

INSTANTIATE_TEST_SUITE_P(Rates,
                         PushResamplerSoxTest,
                         ::testing::Values(SoxCase{48000, 16000, 1},
                                           SoxCase{16000, 48000, 2},
                                           SoxCase{44100, 48000, 2},
                                           SoxCase{48000, 44100, 1},
                                           SoxCase{8000, 32000, 1},
                                           SoxCase{32000, 8000, 2},
                                           SoxCase{16000, 44100, 1}));

}  // namespace
}  // namespace webrtc
