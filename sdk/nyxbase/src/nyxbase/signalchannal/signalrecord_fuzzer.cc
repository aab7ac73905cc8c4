// The first byte sets the sizes of the pieces in which the rest arrives;
// the pieces are fed to a reassembly buffer, and the records it cuts must
// be exactly those of an independent walk over the whole stream.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "webrtc/base/checks.h"
#include "src/nyxbase/signalchannal/signalrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const size_t piece = 1 + data[0] % 37;
  const uint8_t* stream = data + 1;
  const size_t length = size - 1;

  std::vector<std::string> expected;
  size_t pos = 0;
  while (length - pos >= 2) {
    const size_t len = (static_cast<size_t>(stream[pos]) << 8) | stream[pos + 1];
    if (length - pos - 2 < len)
      break;
    expected.emplace_back(reinterpret_cast<const char*>(stream + pos + 2), len);
    pos += 2 + len;
  }

  // Big enough for any input the fuzzer makes, so the full-buffer path
  // never cuts the comparison short.
  rtcbase::SignalRecordBuffer buffer(length + 2);
  std::vector<std::string> got;
  for (size_t off = 0; off < length; off += piece) {
    const size_t n = std::min(piece, length - off);
    RTC_CHECK(n <= buffer.free_size());
    memcpy(buffer.free_data(), stream + off, n);
    buffer.Added(n);
    buffer.Cut([&got](const char* p, int len) {
      RTC_CHECK(len >= 0);
      got.emplace_back(p, len);
      return true;
    });
  }
  RTC_CHECK(got == expected);
  RTC_CHECK(buffer.held() == length - pos);

  // Packing a payload and cutting it gives the payload back.
  if (length <= static_cast<size_t>(rtcbase::kMaxSignalPayload)) {
    uint16_t record_size = 0;
    char* record = rtcbase::PackSignalRecord(
        reinterpret_cast<const char*>(stream), static_cast<int>(length),
        &record_size);
    RTC_CHECK(record && record_size == length + 2);
    rtcbase::SignalRecordBuffer again(length + 2);
    memcpy(again.free_data(), record, record_size);
    again.Added(record_size);
    delete[] record;
    int records = 0;
    again.Cut([&](const char* p, int len) {
      RTC_CHECK(static_cast<size_t>(len) == length);
      RTC_CHECK(len == 0 || memcmp(p, stream, len) == 0);
      ++records;
      return true;
    });
    RTC_CHECK(records == 1 && again.held() == 0);
  }
  return 0;
}
