/*
 * Runs one libopus encoder or decoder per state object at a fixed 48000 Hz and turns its results
 * into the -1, 0 or count answers callers get. The encode path remembers whether it is inside DTX
 * silence, so repeated silence packets are reported as 0 bytes. The decode path remembers the same
 * for the incoming stream, plus the last length produced, which decides how much to conceal when
 * no payload arrives. The packet inspectors keep no state and read just the payload; the FEC
 * decoder depends on them to reject a payload before libopus gets it.
 */
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

#include <opus/opus.h>
#include <stdlib.h>

#include <algorithm>

namespace {

const int kSampleRateHz = 48000;
// 120 ms at 48 kHz: the longest packet libopus decodes.
const int kMaxDecodeSamples = 5760;
// 2.5 ms, the shortest length libopus conceals in.
const int kPlcStepSamples = 120;

}  // namespace

// Belongs to the caller between create and free. The flag is true from the first 1-byte packet
// until a longer one is encoded; a failed encode leaves it alone.
struct WebRtcOpusEncInst {
  OpusEncoder* encoder;
  bool in_dtx_mode;
};

struct WebRtcOpusDecInst {
  OpusDecoder* decoder;
  // Samples per channel, written by WebRtcOpus_Decode after packets and concealment alike, so a
  // concealment cut short by a small output also shortens the next one. WebRtcOpus_DecodeFec does
  // not touch it.
  int prev_decoded_samples;
  int channels;
  bool in_dtx_mode;
};

int16_t WebRtcOpus_EncoderCreate(OpusEncInst** inst,
                                 int32_t channels,
                                 int32_t application) {
  if (!inst)
    return -1;
  int opus_app;
  switch (application) {
    case 0:
      opus_app = OPUS_APPLICATION_VOIP;
      break;
    case 1:
      opus_app = OPUS_APPLICATION_AUDIO;
      break;
    default:
      return -1;
  }
  int error = OPUS_OK;
  OpusEncoder* encoder =
      opus_encoder_create(kSampleRateHz, channels, opus_app, &error);
  if (error != OPUS_OK || !encoder) {
    if (encoder)
      opus_encoder_destroy(encoder);
    return -1;
  }
  // The caller's pointer is written after both allocations succeed, so a failure leaves it as it
  // was and the encoder is destroyed here.
  OpusEncInst* state = static_cast<OpusEncInst*>(calloc(1, sizeof(OpusEncInst)));
  if (!state) {
    opus_encoder_destroy(encoder);
    return -1;
  }
  state->encoder = encoder;
  state->in_dtx_mode = false;
  *inst = state;
  return 0;
}

int16_t WebRtcOpus_EncoderFree(OpusEncInst* inst) {
  if (!inst)
    return -1;
  opus_encoder_destroy(inst->encoder);
  free(inst);
  return 0;
}

int16_t WebRtcOpus_Encode(OpusEncInst* inst,
                          const int16_t* audio_in,
                          int16_t samples,
                          int16_t length_encoded_buffer,
                          uint8_t* encoded) {
  // 2880 samples per channel are 60 ms, the longest single Opus frame.
  if (!inst || samples > 2880 || length_encoded_buffer < 0)
    return -1;
  const int res = opus_encode(inst->encoder, audio_in, samples, encoded,
                              length_encoded_buffer);
  if (res == 1) {
    // A packet of only the table-of-contents byte: DTX silence. The first
    // is sent so the far end knows; the rest need not be.
    if (inst->in_dtx_mode)
      return 0;
    inst->in_dtx_mode = true;
    return 1;
  }
  if (res > 1) {
    inst->in_dtx_mode = false;
    // The cast cannot overflow: libopus writes at most length_encoded_buffer bytes, itself an
    // int16_t.
    return static_cast<int16_t>(res);
  }
  return -1;
}

int16_t WebRtcOpus_SetBitRate(OpusEncInst* inst, int32_t rate) {
  if (!inst)
    return -1;
  // libopus status codes are 0 or small negative numbers, so they survive the cast and the caller
  // sees libopus's own code.
  return static_cast<int16_t>(opus_encoder_ctl(inst->encoder, OPUS_SET_BITRATE(rate)));
}

int16_t WebRtcOpus_SetPacketLossRate(OpusEncInst* inst, int32_t loss_rate) {
  if (!inst)
    return -1;
  return static_cast<int16_t>(
      opus_encoder_ctl(inst->encoder, OPUS_SET_PACKET_LOSS_PERC(loss_rate)));
}

int16_t WebRtcOpus_SetMaxPlaybackRate(OpusEncInst* inst, int32_t frequency_hz) {
  if (!inst)
    return -1;
  // A playback rate carries audio up to half its value, so each limit is twice the width of its
  // band: 16000 Hz plays up to 8 kHz, which is wideband. Rates between limits round up, so 12001
  // gets wideband, not mediumband.
  opus_int32 bandwidth;
  if (frequency_hz <= 8000)
    bandwidth = OPUS_BANDWIDTH_NARROWBAND;
  else if (frequency_hz <= 12000)
    bandwidth = OPUS_BANDWIDTH_MEDIUMBAND;
  else if (frequency_hz <= 16000)
    bandwidth = OPUS_BANDWIDTH_WIDEBAND;
  else if (frequency_hz <= 24000)
    bandwidth = OPUS_BANDWIDTH_SUPERWIDEBAND;
  else
    bandwidth = OPUS_BANDWIDTH_FULLBAND;
  return static_cast<int16_t>(
      opus_encoder_ctl(inst->encoder, OPUS_SET_MAX_BANDWIDTH(bandwidth)));
}

int16_t WebRtcOpus_EnableFec(OpusEncInst* inst) {
  if (!inst)
    return -1;
  return static_cast<int16_t>(opus_encoder_ctl(inst->encoder, OPUS_SET_INBAND_FEC(1)));
}

int16_t WebRtcOpus_DisableFec(OpusEncInst* inst) {
  if (!inst)
    return -1;
  return static_cast<int16_t>(opus_encoder_ctl(inst->encoder, OPUS_SET_INBAND_FEC(0)));
}

int16_t WebRtcOpus_EnableDtx(OpusEncInst* inst) {
  if (!inst)
    return -1;
  // DTX works in the speech coder; steer libopus to it.
  int ret = opus_encoder_ctl(inst->encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  // A refused signal hint stops here and leaves the DTX setting unchanged.
  if (ret != OPUS_OK)
    return static_cast<int16_t>(ret);
  return static_cast<int16_t>(opus_encoder_ctl(inst->encoder, OPUS_SET_DTX(1)));
}

int16_t WebRtcOpus_DisableDtx(OpusEncInst* inst) {
  if (!inst)
    return -1;
  // Gives the choice of signal type back to libopus, undoing the voice hint set by
  // WebRtcOpus_EnableDtx.
  int ret = opus_encoder_ctl(inst->encoder, OPUS_SET_SIGNAL(OPUS_AUTO));
  if (ret != OPUS_OK)
    return static_cast<int16_t>(ret);
  return static_cast<int16_t>(opus_encoder_ctl(inst->encoder, OPUS_SET_DTX(0)));
}

int16_t WebRtcOpus_SetComplexity(OpusEncInst* inst, int32_t complexity) {
  if (!inst)
    return -1;
  return static_cast<int16_t>(
      opus_encoder_ctl(inst->encoder, OPUS_SET_COMPLEXITY(complexity)));
}

int16_t WebRtcOpus_DecoderCreate(OpusDecInst** inst, int channels) {
  if (!inst)
    return -1;
  int error = OPUS_OK;
  OpusDecoder* decoder = opus_decoder_create(kSampleRateHz, channels, &error);
  if (error != OPUS_OK || !decoder) {
    if (decoder)
      opus_decoder_destroy(decoder);
    return -1;
  }
  OpusDecInst* state = static_cast<OpusDecInst*>(calloc(1, sizeof(OpusDecInst)));
  if (!state) {
    opus_decoder_destroy(decoder);
    return -1;
  }
  state->decoder = decoder;
  state->channels = channels;
  // 20 ms, so a concealment asked for before the first packet has a length to use.
  state->prev_decoded_samples = 960;
  state->in_dtx_mode = false;
  *inst = state;
  return 0;
}

int16_t WebRtcOpus_DecoderFree(OpusDecInst* inst) {
  if (!inst)
    return -1;
  opus_decoder_destroy(inst->decoder);
  free(inst);
  return 0;
}

int16_t WebRtcOpus_DecoderInit(OpusDecInst* inst) {
  if (!inst)
    return -1;
  // Clears the stream history inside libopus. prev_decoded_samples survives, so a concealment
  // right after a reset still uses the length decoded before it.
  if (opus_decoder_ctl(inst->decoder, OPUS_RESET_STATE) != OPUS_OK)
    return -1;
  inst->in_dtx_mode = false;
  return 0;
}

int WebRtcOpus_DecoderChannels(const OpusDecInst* inst) {
  return inst ? inst->channels : -1;
}

namespace {

// Samples per channel that fit the output; at most what libopus decodes.
int CapacityPerChannel(const OpusDecInst* inst, size_t decoded_capacity) {
  // The minimum is taken as size_t before the cast, so a huge capacity becomes 5760 instead of
  // overflowing int. A capacity of 2880 in stereo gives 1440.
  return static_cast<int>(std::min<size_t>(
      kMaxDecodeSamples, decoded_capacity / static_cast<size_t>(inst->channels)));
}

// Called after a successful decode, so a packet libopus rejects does not change the DTX state.
void SetSpeechTypeAfterPacket(OpusDecInst* inst,
                              size_t encoded_bytes,
                              int16_t* audio_type) {
  if (encoded_bytes == 1) {
    // A DTX packet: what follows is comfort noise.
    inst->in_dtx_mode = true;
    *audio_type = 2;
  } else {
    inst->in_dtx_mode = false;
    *audio_type = 0;
  }
}

}  // namespace

int WebRtcOpus_Decode(OpusDecInst* inst,
                      const uint8_t* encoded,
                      size_t encoded_bytes,
                      int16_t* decoded,
                      size_t decoded_capacity,
                      int16_t* audio_type) {
  if (!inst)
    return -1;
  const int capacity = CapacityPerChannel(inst, decoded_capacity);
  int decoded_samples;
  // No payload means a loss or a packet the sender left out in DTX. The flag is just read here, so
  // comfort noise is reported until a longer packet arrives.
  if (encoded_bytes == 0) {
    *audio_type = inst->in_dtx_mode ? 2 : 0;
    // Conceal as much as the last frame, but never past the output.
    int plc_samples = std::min(inst->prev_decoded_samples, capacity);
    // libopus refuses concealment lengths that are not multiples of 2.5 ms. A capacity of 500
    // becomes 480; one under 120 becomes 0 and fails below.
    plc_samples -= plc_samples % kPlcStepSamples;
    if (plc_samples <= 0)
      return -1;
    decoded_samples =
        opus_decode(inst->decoder, nullptr, 0, decoded, plc_samples, 0);
    if (decoded_samples <= 0)
      return -1;
  } else {
    if (encoded_bytes > 0x7FFFFFFF)
      return -1;
    decoded_samples = opus_decode(inst->decoder, encoded,
                                  static_cast<opus_int32>(encoded_bytes),
                                  decoded, capacity, 0);
    // libopus answers a negative code when the packet holds more samples than capacity, so a small
    // output ends here with the last length and the DTX flag unchanged.
    if (decoded_samples <= 0)
      return -1;
    SetSpeechTypeAfterPacket(inst, encoded_bytes, audio_type);
  }
  inst->prev_decoded_samples = decoded_samples;
  return decoded_samples;
}

int WebRtcOpus_DecodeFec(OpusDecInst* inst,
                         const uint8_t* encoded,
                         size_t encoded_bytes,
                         int16_t* decoded,
                         size_t decoded_capacity,
                         int16_t* audio_type) {
  if (!inst)
    return -1;
  // This has to come first: it also turns away null, empty and oversized payloads, which the
  // header read and the cast below rely on. On 0, neither decoded nor audio_type is written.
  if (WebRtcOpus_PacketHasFec(encoded, encoded_bytes) != 1)
    return 0;
  // The length of one frame, not of the packet: a packet of two 20 ms frames still gives 960 here.
  const int fec_samples =
      opus_packet_get_samples_per_frame(encoded, kSampleRateHz);
  if (fec_samples > CapacityPerChannel(inst, decoded_capacity))
    return -1;
  const int decoded_samples =
      opus_decode(inst->decoder, encoded, static_cast<opus_int32>(encoded_bytes),
                  decoded, fec_samples, 1);
  if (decoded_samples <= 0)
    return -1;
  // A packet with FEC is longer than one byte, so this leaves DTX mode and reports type 0.
  SetSpeechTypeAfterPacket(inst, encoded_bytes, audio_type);
  return decoded_samples;
}

int WebRtcOpus_DurationEst(OpusDecInst*,
                           const uint8_t* payload,
                           size_t payload_length_bytes) {
  if (!payload || payload_length_bytes == 0 || payload_length_bytes > 0x7FFFFFFF)
    return 0;
  const int frames = opus_packet_get_nb_frames(
      payload, static_cast<opus_int32>(payload_length_bytes));
  if (frames < 0)
    return 0;
  // Three 20 ms frames give 3 * 960 = 2880. A header can claim more than 120 ms, which the range
  // check turns into 0.
  const int samples =
      frames * opus_packet_get_samples_per_frame(payload, kSampleRateHz);
  if (samples < 120 || samples > 5760)
    return 0;
  return samples;
}

int WebRtcOpus_FecDurationEst(const uint8_t* payload,
                              size_t payload_length_bytes) {
  if (WebRtcOpus_PacketHasFec(payload, payload_length_bytes) != 1)
    return 0;
  const int samples = opus_packet_get_samples_per_frame(payload, kSampleRateHz);
  if (samples < 480 || samples > 5760)
    return 0;
  return samples;
}

int WebRtcOpus_PacketHasFec(const uint8_t* payload,
                            size_t payload_length_bytes) {
  if (!payload || payload_length_bytes == 0 || payload_length_bytes > 0x7FFFFFFF)
    return 0;
  // Configurations with the top bit set are CELT only: no speech-coder FEC.
  if (payload[0] & 0x80)
    return 0;
  int frame_ms = opus_packet_get_samples_per_frame(payload, kSampleRateHz) / 48;
  if (frame_ms < 10)
    frame_ms = 10;
  // The speech coder works in frames of at most 20 ms, so a 40 ms Opus frame holds two and a 60 ms
  // one three, each with its own voice-activity flag.
  int silk_frames;
  switch (frame_ms) {
    case 10:
    case 20:
      silk_frames = 1;
      break;
    case 40:
      silk_frames = 2;
      break;
    case 60:
      silk_frames = 3;
      break;
    default:
      return 0;
  }
  // An Opus packet holds at most 48 frames: 120 ms of 2.5 ms each.
  const unsigned char* frame_data[48];
  opus_int16 frame_sizes[48];
  const int frames =
      opus_packet_parse(payload, static_cast<opus_int32>(payload_length_bytes),
                        nullptr, frame_data, frame_sizes, nullptr);
  // The sizes are filled in only when parsing succeeds, hence the order of the tests. A first
  // frame of 0 or 1 bytes has no coded speech whose flags could be read.
  if (frames < 0 || frame_sizes[0] <= 1)
    return 0;
  const int channels = opus_packet_get_nb_channels(payload);
  // Each channel has silk_frames activity bits and then one LBRR bit, packed from the top bit
  // down. For mono 20 ms the shift is 1 * 2 - 1 = 1, mask 0x40; for the second channel of 60 ms
  // stereo it is 2 * 4 - 1 = 7, mask 0x01, so the flags fit in the first byte.
  for (int n = 0; n < channels; ++n) {
    // The channel's LBRR flag follows its voice-activity flags.
    if (frame_data[0][0] & (0x80 >> ((n + 1) * (silk_frames + 1) - 1)))
      return 1;
  }
  return 0;
}
