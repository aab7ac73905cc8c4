#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace webrtc {
namespace test {

// Writes a 16-bit PCM WAV file; false on an I/O error.
bool WriteWav(const std::string& path, const std::vector<int16_t>& interleaved,
              int rate_hz, int channels);

}  // namespace test
}  // namespace webrtc
