// Parameter sets and frames from outside: the SPS reader and the key-frame
// splitter must only ever raise their parse failure.

#include <stddef.h>
#include <stdint.h>

#include "recbox/h264bitreader.h"
#include "recbox/h264sps.h"
#include "recbox/h264utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t width = 0, height = 0;
  try {
    h264_parse_sps(data, size < 100 ? size : 99, &width, &height);
  } catch (BitstreamErr_t) {
  }
  uint8_t sps[h264::kMaxParameterSet], pps[h264::kMaxParameterSet];
  int32_t sps_len = 0, pps_len = 0;
  const uint8_t* cursor = data;
  uint32_t remaining = static_cast<uint32_t>(size);
  h264::splitKeyFrame(cursor, remaining, sps, sps_len, pps, pps_len);
  isSps_Pps(data, static_cast<int32_t>(size));
  return 0;
}
