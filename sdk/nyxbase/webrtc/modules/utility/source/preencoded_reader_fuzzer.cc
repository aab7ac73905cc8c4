// A pre-encoded file from outside: the codec byte is checked and frames are
// read until the file ends, with a buffer smaller than the largest frame so
// that the length check is reached.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/modules/utility/source/media_file_utility.h"
#include "webrtc/modules/utility/testing/memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const webrtc::CodecInst codecs[] = {
      {0, "PCMU", 8000, 160, 1, 64000},
      {8, "PCMA", 8000, 160, 1, 64000},
      {-1, "L16", 16000, 320, 1, 256000},
      {102, "ilbc", 8000, 240, 1, 13300},
      {9, "G722", 16000, 320, 1, 64000},
  };
  const webrtc::CodecInst& codec = codecs[data[0] % 5];
  // Looping once lets the rewind path run; the loop bound ends it.
  const bool loop = data[0] & 0x80;
  std::vector<uint8_t> bytes(data + 1, data + size);
  webrtc::testing::MemoryInStream in(bytes, loop);
  webrtc::MediaFileUtility utility(0);
  if (utility.BeginFramedRead(in, codec) != 0)
    return 0;
  int8_t frame[1000];
  for (int i = 0; i < 2000; ++i) {
    const int32_t n = utility.ReadFramedData(in, frame, sizeof(frame));
    RTC_CHECK_LE(n, static_cast<int32_t>(sizeof(frame)));
    if (n <= 0)
      break;
  }
  return 0;
}
