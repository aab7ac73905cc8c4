#pragma once

// Helpers for tests that check the codecs against outside programs (sox,
// ffmpeg, ffprobe): temporary files and running a command.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace webrtc {
namespace testing {

// Runs |command| through the shell; answers its standard output.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  const int rc = pclose(p);
  if (status)
    *status = rc;
  return out;
}

// A file name in /tmp, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& suffix) {
    char name[] = "/tmp/codec_testXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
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

inline bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = fwrite(data, 1, size, f) == size;
  fclose(f);
  return ok;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> data;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

inline std::vector<int16_t> ReadSamples(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return samples;
}

// Splits an ADTS stream (as ffmpeg writes AAC) into its frames: each starts
// with the 0xFFF sync word and gives its whole length in 13 bits. Stops at
// the first byte that does not start a whole frame.
inline std::vector<std::vector<uint8_t>> SplitAdts(
    const std::vector<uint8_t>& s) {
  std::vector<std::vector<uint8_t>> frames;
  size_t at = 0;
  while (at + 7 <= s.size() && s[at] == 0xFF && (s[at + 1] & 0xF0) == 0xF0) {
    const size_t length =
        ((s[at + 3] & 3u) << 11) | (s[at + 4] << 3) | (s[at + 5] >> 5);
    if (length < 7 || at + length > s.size())
      break;
    frames.emplace_back(s.begin() + at, s.begin() + at + length);
    at += length;
  }
  return frames;
}

// Interleaved sine of |channels| channels, channel c at |freq| × (c + 1).
inline std::vector<int16_t> Sine(int rate,
                                 int channels,
                                 double freq,
                                 double amplitude,
                                 size_t samples_per_channel) {
  std::vector<int16_t> out(samples_per_channel * channels);
  for (size_t i = 0; i < samples_per_channel; ++i) {
    for (int c = 0; c < channels; ++c) {
      out[i * channels + c] = static_cast<int16_t>(lround(
          amplitude * 32767 * sin(2 * M_PI * freq * (c + 1) * i / rate)));
    }
  }
  return out;
}

// Signal-to-noise ratio of |test| against |ref| in dB, after shifting |test|
// by the delay (0 to |max_delay| samples) that fits best.
inline double BestSnrDb(const std::vector<int16_t>& ref,
                        const std::vector<int16_t>& test,
                        size_t skip,
                        size_t max_delay,
                        size_t* delay_out = nullptr) {
  double best = -1000;
  for (size_t d = 0; d <= max_delay; ++d) {
    double s = 0, e = 0;
    for (size_t i = skip; i + d < test.size() && i < ref.size(); ++i) {
      const double r = ref[i], t = test[i + d];
      s += r * r;
      e += (r - t) * (r - t);
    }
    const double snr = e == 0 ? 200 : 10 * log10(s / e);
    if (snr > best) {
      best = snr;
      if (delay_out)
        *delay_out = d;
    }
  }
  return best;
}

}  // namespace testing
}  // namespace webrtc
