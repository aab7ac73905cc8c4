// A WAV file from outside: the header is parsed and the data read as mono
// and, for stereo files, as two sides, until the reading ends. No read may
// pass the buffers it was given.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/modules/utility/source/media_file_utility.h"
#include "webrtc/modules/utility/testing/memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  // The first byte picks the start point and whether the size is known.
  const uint32_t start_ms = (data[0] & 0x3) * 10;
  const bool sized = data[0] & 0x4;
  std::vector<uint8_t> bytes(data + 1, data + size);
  webrtc::testing::MemoryInStream in(bytes);
  webrtc::MediaFileUtility utility(0);
  if (sized)
    utility.set_stream_size(bytes.size());
  if (utility.BeginWavRead(in, start_ms, 0) != 0)
    return 0;
  webrtc::CodecInst codec;
  RTC_CHECK_EQ(0, utility.codec_info(&codec));
  int8_t left[1920];
  int8_t right[1920];
  for (int i = 0; i < 1000; ++i) {
    int32_t n;
    if (utility.wav_format().channels == 2 && (i & 1))
      n = utility.ReadWavDataAsStereo(in, left, right, sizeof(left));
    else
      n = utility.ReadWavDataAsMono(in, left, sizeof(left));
    RTC_CHECK_LE(n, static_cast<int32_t>(sizeof(left)));
    if (n <= 0)
      break;
  }
  return 0;
}
