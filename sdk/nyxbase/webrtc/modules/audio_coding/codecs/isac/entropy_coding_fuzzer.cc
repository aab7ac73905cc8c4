// Decodes the bytes as a lower-band frame's parameters (frame length,
// bandwidth index, pitch gains and lags, LPC model, spectrum) and, when the
// first byte is odd, as an upper layer's jitter flag, bandwidth and spectrum.
// Every decoder must end with a byte count or its error code.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/checks.h"
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"
#include "webrtc/modules/audio_coding/codecs/isac/coefficient_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc::isac;
  if (size < 1)
    return 0;
  BitStream s;
  LoadStream(&s, data + 1, size - 1);
  double re[240], im[240];
  if (data[0] & 1) {
    int flag, khz;
    if (DecodeJitterFlag(&s, &flag) < 0 || DecodeCodedBandwidth(&s, &khz) < 0)
      return 0;
    const int r = DecodeSpectrum(&s, 0, khz == 12 ? SpectrumBand::kUpper12 : SpectrumBand::kUpper16,
                                 re, im);
    RTC_CHECK(r == -kErrSpectrumDecode || (r > 0 && r <= s.length + kDecoderLookAhead));
    return 0;
  }
  int samples, bandwidth;
  if (DecodeFrameLength(&s, &samples) < 0 || DecodeBandwidthIndex(&s, &bandwidth) < 0)
    return 0;
  RTC_CHECK(samples == 480 || samples == 960);
  RTC_CHECK(bandwidth >= 0 && bandwidth <= 23);
  for (int half = 0; half < samples / 480; ++half) {
    int16_t gains[4];
    double lags[4];
    double lars[kSubframes][kLarsPerSubframe];
    double lpc_gains[kSubframes][2];
    if (DecodePitchGains(&s, gains) < 0 || DecodePitchLags(&s, gains, lags) < 0)
      return 0;
    const int m = DecodeLpcModel(&s, lars, lpc_gains);
    RTC_CHECK(m > 0 || m == -kErrLpcDecode || m == -kErrLpcModelIndex);
    if (m < 0)
      return 0;
    const int mean = (gains[0] + gains[1] + gains[2] + gains[3]) >> 2;
    const int r = DecodeSpectrum(&s, mean, SpectrumBand::kLower, re, im);
    if (r < 0)
      return 0;
  }
  return 0;
}
