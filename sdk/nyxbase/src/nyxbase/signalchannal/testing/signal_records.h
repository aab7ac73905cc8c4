#pragma once

// The signalling channel's record framing: a two-byte big-endian length
// before each payload. Header-only, for the test peers on both sides.

#include <stdint.h>

#include <string>
#include <vector>

namespace rtcbase {
namespace testing {

inline std::string MakeRecord(const std::string& payload) {
  std::string r(2, '\0');
  r[0] = static_cast<char>((payload.size() >> 8) & 0xff);
  r[1] = static_cast<char>(payload.size() & 0xff);
  return r + payload;
}

// Splits |bytes| into records; what does not make a whole record is left
// in |rest|.
inline std::vector<std::string> SplitRecords(const std::string& bytes,
                                             std::string* rest = nullptr) {
  std::vector<std::string> records;
  size_t pos = 0;
  while (bytes.size() - pos >= 2) {
    const size_t len = (static_cast<uint8_t>(bytes[pos]) << 8) |
                       static_cast<uint8_t>(bytes[pos + 1]);
    if (bytes.size() - pos - 2 < len)
      break;
    records.push_back(bytes.substr(pos + 2, len));
    pos += 2 + len;
  }
  if (rest)
    *rest = bytes.substr(pos);
  return records;
}

}  // namespace testing
}  // namespace rtcbase
