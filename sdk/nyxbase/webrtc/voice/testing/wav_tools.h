#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace webrtc {
namespace testing {

// 16-bit PCM WAV for the outside audio tools (sox, multimon-ng) the voice
// tests check their output with.
inline bool WriteWav16(const std::string& path,
                       const std::vector<int16_t>& samples,
                       int sample_rate_hz,
                       int channels) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  auto u32 = [f](uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    fwrite(b, 1, 4, f);
  };
  auto u16 = [f](uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    fwrite(b, 1, 2, f);
  };
  fwrite("RIFF", 1, 4, f);
  u32(36 + data_bytes);
  fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(sample_rate_hz));
  u32(static_cast<uint32_t>(sample_rate_hz * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  fwrite("data", 1, 4, f);
  u32(data_bytes);
  for (int16_t s : samples)
    u16(static_cast<uint16_t>(s));
  return fclose(f) == 0;
}

// Runs |command| through the shell, bounded to 60 s, and answers what it
// wrote to standard output and standard error.
inline std::string RunTool(const std::string& command) {
  std::string out;
  FILE* p = popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
  if (!p)
    return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// A scratch folder removed with everything in it at the end of the scope.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/voicetestXXXXXX";
    const char* d = mkdtemp(tmpl);
    path_ = d ? d : "";
  }
  ~ScratchDir() {
    if (!path_.empty())
      RunTool("rm -rf '" + path_ + "'");
  }
  bool ok() const { return !path_.empty(); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testing
}  // namespace webrtc
