/*
 * Feeds SID payloads to a comfort-noise decoder and draws mono noise from it. UpdateParameters
 * selects the active decoder that Generate later looks up, so it has to come first. While
 * first_call_ is set, Generate makes extra samples, starts a new codec period and blends those
 * samples into the tail of the playout buffer; later blocks go out as the codec makes them. Codec
 * failures leave their code in internal_error_code_ until Reset or another failure.
 */
#include "webrtc/modules/audio_coding/neteq/comfort_noise_generator.h"

#include <algorithm>

#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/cng_decoder_source.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"

namespace webrtc {

namespace {
// The codec generates at most this many samples per call.
const size_t kMaxGenerate = 640;
}  // namespace

// The overlap lasts 0.625 ms: 5 samples at 8 kHz, 10 at 16 kHz, 20 at 32 kHz and 30 at 48 kHz.
ComfortNoiseGenerator::ComfortNoiseGenerator(int fs_hz,
                                             CngDecoderSource* decoders,
                                             PlayoutBuffer* playout_buffer)
    : fs_hz_(fs_hz),
      first_call_(true),
      overlap_length_(static_cast<size_t>(5 * fs_hz / 8000)),
      decoders_(decoders),
      playout_buffer_(playout_buffer),
      internal_error_code_(0) {}

ComfortNoiseGenerator::~ComfortNoiseGenerator() = default;

void ComfortNoiseGenerator::Reset() {
  first_call_ = true;
  internal_error_code_ = 0;
}

int ComfortNoiseGenerator::UpdateParameters(uint8_t payload_type,
                                            const uint8_t* payload,
                                            size_t length) {
  // Only a comfort-noise decoder has a noise generator to update; any other
  // decoder is as good as none here.
  AudioDecoder* decoder = decoders_->IsComfortNoise(payload_type)
                              ? decoders_->GetDecoder(payload_type)
                              : nullptr;
  if (!decoder)
    return kUnknownPayloadType;
  // Selected before the SID is parsed, so the payload type stays active even when the codec
  // refuses the payload.
  decoders_->SetActiveCngDecoder(payload_type);
  CNG_dec_inst* instance = static_cast<CNG_dec_inst*>(decoder->CngDecoderInstance());
  if (WebRtcCng_UpdateSid(instance, payload, length) < 0) {
    internal_error_code_ = WebRtcCng_GetErrorCodeDec(instance);
    return kInternalError;
  }
  return kOK;
}

int ComfortNoiseGenerator::Generate(size_t requested_length, ChannelVectors* output) {
  if (output->Channels() != 1)
    return kMultiChannelNotSupported;
  size_t count = requested_length;
  bool new_period = false;
  if (first_call_) {
    // The extra samples are taken off the front again after the blend. At 8 kHz a request for 80
    // generates 85 and returns 80.
    count = requested_length + overlap_length_;
    new_period = true;
  }
  // Gives the channel its full size before the codec writes through data().
  output->Zeros(count);
  AudioDecoder* cng = decoders_->GetActiveCngDecoder();
  if (!cng)
    return kUnknownPayloadType;
  CNG_dec_inst* instance = static_cast<CNG_dec_inst*>(cng->CngDecoderInstance());
  SampleVector& noise = (*output)[0];
  // Requests above the codec's limit are split: 960 samples plus an overlap of 30 become chunks of
  // 640 and 350. Only the first chunk may carry the new-period flag, or the noise would restart
  // inside the block.
  for (size_t done = 0; done < count;) {
    const size_t chunk = std::min(count - done, kMaxGenerate);
    if (WebRtcCng_Generate(instance, noise.data() + done, static_cast<int16_t>(chunk),
                           new_period && done == 0 ? 1 : 0) < 0) {
      // Drops partly generated noise. first_call_ is left as it was, so a failed first block is
      // tried again with its overlap.
      output->Zeros(requested_length);
      internal_error_code_ = WebRtcCng_GetErrorCodeDec(instance);
      return kInternalError;
    }
    done += chunk;
  }

  if (first_call_) {
    // Cross-fade the start of the noise into the end of the played audio.
    int mute, mute_step, unmute, unmute_step;
    // Q15 weights that sum to 32768 at every sample, as the steps cancel out. At 8 kHz the played
    // audio fades from about 5/6 to 1/6 over the five samples.
    switch (fs_hz_) {
      case 8000:
        mute = 27307, mute_step = -5461, unmute = 5461, unmute_step = 5461;
        break;
      case 16000:
        mute = 29789, mute_step = -2979, unmute = 2979, unmute_step = 2979;
        break;
      case 32000:
        mute = 31208, mute_step = -1560, unmute = 1560, unmute_step = 1560;
        break;
      default:
        mute = 31711, mute_step = -1057, unmute = 1057, unmute_step = 1057;
        break;
    }
    SampleVector& played = (*playout_buffer_)[0];
    // A playout buffer shorter than the overlap limits the blend, which keeps start from wrapping
    // below zero.
    const size_t overlap = std::min(overlap_length_, played.Size());
    const size_t start = played.Size() - overlap;
    for (size_t i = 0; i < overlap; ++i) {
      played[start + i] = static_cast<int16_t>(
          (played[start + i] * mute + noise[i] * unmute + 16384) >> 15);
      mute += mute_step;
      unmute += unmute_step;
    }
    // These samples are already mixed into the playout buffer; keeping them would play them twice.
    output->PopFront(overlap_length_);
  }
  first_call_ = false;
  return kOK;
}

}  // namespace webrtc
