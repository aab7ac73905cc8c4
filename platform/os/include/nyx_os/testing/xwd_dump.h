#pragma once

// For tests: a window's pixels as the X server shows them, dumped with xwd
// (x11-apps) and read back.
//
//   std::vector<uint32_t> rgb;
//   int w, h;
//   ASSERT_TRUE(nyx_os::test_tools::DumpWindow(":5", window, path, &w, &h, &rgb));

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace nyx_os {
namespace test_tools {

// The pixels of an xwd file of a 24/32-bit TrueColor window, as 0xRRGGBB,
// rows top to bottom.
inline bool ReadXwd(const std::string& path,
                    int* width,
                    int* height,
                    std::vector<uint32_t>* rgb) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return false;
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
    data.insert(data.end(), chunk, chunk + n);
  fclose(f);
  if (data.size() < 100)
    return false;
  // The header is 25 big-endian 32-bit fields (then the window name).
  auto field = [&](int i) -> uint32_t {
    const uint8_t* p = &data[i * 4];
    return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  };
  const uint32_t header_size = field(0);
  const uint32_t byte_order = field(7);
  const uint32_t bits_per_pixel = field(11);
  const uint32_t bytes_per_line = field(12);
  const uint32_t ncolors = field(19);
  *width = static_cast<int>(field(4));
  *height = static_cast<int>(field(5));
  const size_t start = header_size + static_cast<size_t>(ncolors) * 12;
  if (bits_per_pixel != 32 || *width <= 0 || *height <= 0 ||
      start + static_cast<size_t>(bytes_per_line) * *height > data.size())
    return false;
  rgb->resize(static_cast<size_t>(*width) * *height);
  for (int y = 0; y < *height; ++y) {
    for (int x = 0; x < *width; ++x) {
      const uint8_t* p = &data[start + y * bytes_per_line + x * 4];
      const uint32_t v =
          byte_order == 0
              ? (p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24))
              : ((uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
      (*rgb)[static_cast<size_t>(y) * *width + x] = v & 0xFFFFFF;
    }
  }
  return true;
}

// Dumps |window| of |display| (":N") into |path| with xwd and reads it.
inline bool DumpWindow(const std::string& display,
                       uint64_t window,
                       const std::string& path,
                       int* width,
                       int* height,
                       std::vector<uint32_t>* rgb) {
  char id[32];
  snprintf(id, sizeof(id), "0x%llx", static_cast<unsigned long long>(window));
  const std::string command = "DISPLAY=" + display +
                              " timeout 30 xwd -silent -id " + id + " -out " +
                              path;
  return system(command.c_str()) == 0 && ReadXwd(path, width, height, rgb);
}

}  // namespace test_tools
}  // namespace nyx_os
