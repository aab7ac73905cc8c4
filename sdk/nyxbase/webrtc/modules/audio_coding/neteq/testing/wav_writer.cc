#include "webrtc/modules/audio_coding/neteq/testing/wav_writer.h"

#include <stdio.h>

namespace webrtc {
namespace test {

bool WriteWav(const std::string& path, const std::vector<int16_t>& interleaved,
              int rate_hz, int channels) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  auto u32 = [&](uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    fwrite(b, 1, 2, f);
  };
  const uint32_t data_bytes = static_cast<uint32_t>(interleaved.size() * 2);
  fwrite("RIFF", 1, 4, f);
  u32(36 + data_bytes);
  fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate_hz));
  u32(static_cast<uint32_t>(rate_hz * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  fwrite("data", 1, 4, f);
  u32(data_bytes);
  for (int16_t s : interleaved)
    u16(static_cast<uint16_t>(s));
  const bool ok = ferror(f) == 0;
  return fclose(f) == 0 && ok;
}

}  // namespace test
}  // namespace webrtc
