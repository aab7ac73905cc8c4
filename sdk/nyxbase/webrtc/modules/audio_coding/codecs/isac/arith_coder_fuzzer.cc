// The first byte picks a decoder (one-step table, bisection table, logistic
// in either envelope mode) and its distribution; the rest is the stream.
// Decoding must end with a count or an error and never read more than the
// coder's look-ahead past the stream.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/checks.h"
#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"

namespace {

const uint16_t kSkewed[] = {0, 3, 9, 700, 32000, 65000, 65533, 65535};
const uint16_t kUniform[] = {0, 8192, 16384, 24576, 32768, 40960, 49152, 57344, 65535};
const uint16_t kEmptyEdges[] = {0, 0, 30000, 30000, 65535, 65535};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc::isac;
  if (size < 1)
    return 0;
  const uint8_t plan = data[0];
  BitStream s;
  LoadStream(&s, data + 1, size - 1);
  const Cdf cdfs[3] = {{kSkewed, 8, static_cast<int16_t>(plan % 7), 8},
                       {kUniform, 9, 4, 16},
                       {kEmptyEdges, 6, 2, 8}};
  int r;
  switch (plan >> 6) {
    case 0:
    case 1: {
      Cdf per_symbol[64];
      int symbols[64];
      for (int i = 0; i < 64; ++i)
        per_symbol[i] = cdfs[(plan + i) % 3];
      r = (plan >> 6) == 0 ? DecodeSymbolsStep(&s, symbols, per_symbol, 64)
                           : DecodeSymbolsBisect(&s, symbols, per_symbol, 64);
      break;
    }
    default: {
      const bool is_12khz = (plan >> 6) == 3;
      uint16_t envelope[120];
      int16_t dither[480];
      int16_t samples[480];
      for (int i = 0; i < 120; ++i)
        envelope[i] = static_cast<uint16_t>((plan & 63) * (i + 1) * 37);
      for (int i = 0; i < 480; ++i)
        dither[i] = static_cast<int16_t>(((i * 29 + plan) % 128) - 64);
      r = DecodeLogistic(&s, samples, envelope, dither, is_12khz ? 240 : 480, is_12khz);
      break;
    }
  }
  RTC_CHECK(s.position <= s.length + kDecoderLookAhead);
  RTC_CHECK(r <= s.length + kDecoderLookAhead);
  return 0;
}
