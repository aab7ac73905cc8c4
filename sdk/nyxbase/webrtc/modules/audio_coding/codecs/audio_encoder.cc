/*
 * Implements the entry point through which callers encode, plus default behaviour for operations a
 * codec need not override. Encode checks the block length, hands the block to the codec's
 * EncodeInternal and checks the size that comes back. A violation is first logged with its numbers
 * and then ends the process.
 */
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"

namespace webrtc {

AudioEncoder::EncodedInfo::EncodedInfo() = default;
AudioEncoder::EncodedInfo::EncodedInfo(const EncodedInfo&) = default;
AudioEncoder::EncodedInfo& AudioEncoder::EncodedInfo::operator=(
    const EncodedInfo&) = default;
AudioEncoder::EncodedInfo::~EncodedInfo() = default;

AudioEncoder::EncodedInfo AudioEncoder::Encode(uint32_t rtp_timestamp,
                                               const int16_t* audio,
                                               size_t num_samples_per_channel,
                                               size_t max_encoded_bytes,
                                               uint8_t* encoded) {
  // A block is a hundredth of a second: 16000 Hz gives 160 samples per channel, whatever the
  // channel count.
  if (num_samples_per_channel != static_cast<size_t>(SampleRateHz() / 100)) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::AudioEncoder::Encode"
                  << ": "
                  << "invalid. num_samples_per_channel:"
                  << num_samples_per_channel
                  << " samplerate:" << SampleRateHz();
  }
  RTC_CHECK(num_samples_per_channel ==
            static_cast<size_t>(SampleRateHz() / 100));
  EncodedInfo info =
      EncodeInternal(rtp_timestamp, audio, max_encoded_bytes, encoded);
  if (info.encoded_bytes > max_encoded_bytes) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::AudioEncoder::Encode"
                  << ": "
                  << "invalid. encoded_bytes:" << info.encoded_bytes
                  << " max_encoded_bytes:" << max_encoded_bytes;
  }
  // The size is known only after the codec has written, so EncodeInternal must itself keep within
  // the capacity it is given.
  RTC_CHECK(info.encoded_bytes <= max_encoded_bytes);
  return info;
}

int AudioEncoder::RtpTimestampRateHz() const {
  return SampleRateHz();
}

void AudioEncoder::SetTargetBitrate(int) {}

void AudioEncoder::SetProjectedPacketLossRate(double) {}

}  // namespace webrtc
