// A received iSAC payload as the jitter buffer hands it over. The first byte
// picks the decoder rate (16 or 32 kHz); the rest is fed to the bandwidth
// estimator and decoded twice (the second time after the first decode has
// left whatever state it left). Every input must end in samples or an error
// code, and never read outside the payload.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/modules/audio_coding/codecs/isac/isac_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using webrtc::isac::IsacFloat;
  using webrtc::isac::IsacInstance;
  if (size < 1)
    return 0;
  const bool super_wide = (data[0] & 1) != 0;
  IsacInstance* inst = nullptr;
  RTC_CHECK_EQ(0, IsacFloat::Create(&inst));
  IsacFloat::SetEncSampRate(inst, super_wide ? 32000 : 16000);
  IsacFloat::EncoderInit(inst, (data[0] & 2) ? 1 : 0);
  IsacFloat::SetDecSampRate(inst, super_wide ? 32000 : 16000);
  IsacFloat::DecoderInit(inst);
  // An exact-size copy, so that a read past the payload is caught.
  std::vector<uint8_t> payload(data + 1, data + size);
  int16_t out[1920];
  for (int round = 0; round < 2; ++round) {
    IsacFloat::UpdateBandwidthEstimate(inst, payload.data(), payload.size(),
                                       static_cast<uint16_t>(round), 480u * round,
                                       480u * round);
    int16_t type = 0;
    const int r = IsacFloat::Decode(inst, payload.data(), payload.size(), out, &type);
    if (r < 0)
      RTC_CHECK_GE(IsacFloat::LastError(inst), 6000);
    else
      RTC_CHECK(r == 480 || r == 960 || r == 1920);
  }
  IsacFloat::Free(inst);
  return 0;
}
