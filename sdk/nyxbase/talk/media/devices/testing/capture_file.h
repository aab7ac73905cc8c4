#pragma once

// For tests: writes capture files, records of a 40-byte big-endian header
// and the frame's bytes.

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace cricket {
namespace test {

struct CaptureRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t fourcc = 0;
  int64_t time_stamp_ns = 0;
  // Written as the data size unless |size_override| is set.
  std::vector<uint8_t> data;
  int64_t size_override = -1;
};

inline void PutBE(std::string* out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline std::string EncodeRecord(const CaptureRecord& record) {
  std::string out;
  PutBE(&out, record.width, 4);
  PutBE(&out, record.height, 4);
  PutBE(&out, record.fourcc, 4);
  PutBE(&out, 1, 4);
  PutBE(&out, 1, 4);
  PutBE(&out, static_cast<uint64_t>(record.time_stamp_ns), 8);
  PutBE(&out, static_cast<uint64_t>(record.time_stamp_ns), 8);
  PutBE(&out,
        record.size_override >= 0 ? static_cast<uint64_t>(record.size_override)
                                  : record.data.size(),
        4);
  out.append(record.data.begin(), record.data.end());
  return out;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

}  // namespace test
}  // namespace cricket
