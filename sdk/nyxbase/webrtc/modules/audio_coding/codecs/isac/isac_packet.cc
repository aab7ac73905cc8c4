// The top of the iSAC instance: one 10 ms block in, a layered packet out
// once a frame is complete; a packet in, 16-bit audio out.

#include <math.h>
#include <string.h>

#include "webrtc/modules/audio_coding/codecs/isac/crc.h"
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"
#include "webrtc/modules/audio_coding/codecs/isac/isac_codec.h"

namespace webrtc {
namespace isac {
namespace {

// A layer's length byte counts itself, the data and a 4-byte CRC, so 250 data bytes give 255, the
// largest value that byte can hold.
constexpr int kMaxUpperLayerBytes = 250;
constexpr int kMaxLayers = 10;

// Every failure takes the same form: -1 goes to the caller and the positive code stays in
// last_error.
int Fail(IsacInstance* inst, int code) {
  inst->last_error = static_cast<int16_t>(code);
  return -1;
}

// NaN becomes 0 and halves round upwards, so 2.5 gives 3 and -2.5 gives -2. The range tests come
// before the cast because converting an out-of-range float to an integer is undefined.
int16_t ToInt16(float v) {
  if (!(v == v))
    return 0;
  const float r = floorf(v + 0.5f);
  if (r > 32767.0f)
    return 32767;
  if (r < -32768.0f)
    return -32768;
  return static_cast<int16_t>(r);
}

// Small offsets on a few samples of every block keep an all-zero input from
// producing a degenerate model.
void AddOffsets(float* x) {
  x[0] += 0.0012345533f;
  x[1] -= 0.0020432423f;
  x[2] += 0.0019085496f;
  x[9] += 0.0018485488f;
}

// Adaptive mode, at the start of a frame: the band rates follow the peer's
// estimate of our uplink.
void UpdateBandRates(IsacInstance* inst) {
  int v = UplinkBandwidth(&inst->bwe);
  // While 8 kHz is coded, an estimate strictly between these bounds is held at the lower one:
  // 39000 is allocated as 37000, but 41000 passes unchanged.
  if (inst->coded_bandwidth_khz == 8 && v > 37000 && v < 41000)
    v = 37000;
  if (inst->coded_bandwidth_khz != 16 && v > 46000)
    v = 46000;
  if (inst->encoder_rate_khz == 16) {
    inst->coded_bandwidth_khz = 8;
    inst->lower_encoder.band_rate_bps = v < 32000 ? v : 32000;
    return;
  }
  int lower = 0, upper = 0, bandwidth = 8;
  // When allocation fails, the band rates and coded bandwidth of the previous frame stay in force.
  if (AllocateRate(v, &lower, &upper, &bandwidth) < 0)
    return;
  inst->lower_encoder.band_rate_bps = lower;
  inst->upper_encoder.band_rate_bps = upper;
  // An upper band exists only in 30 ms frames (480 samples at 16 kHz); Decode refuses an upper
  // layer on anything longer.
  if (bandwidth != 8)
    inst->lower_encoder.next_frame_samples = 480;
  SetCodedBandwidth(inst, bandwidth);
}

// A crafted packet can describe filters that blow up; their output must not
// reach the caller or stay in the decoder's filter states.
bool AllFinite(const float* x, int n) {
  for (int i = 0; i < n; ++i) {
    if (!isfinite(x[i]))
      return false;
  }
  return true;
}

}  // namespace

// Takes one block per call and returns 0 until the lower band completes a frame, then the packet
// size in bytes. The layout is the lower-band stream, then optionally a length byte, upper-band
// stream, filler and CRC.
int IsacFloat::Encode(IsacInstance* inst, const int16_t* in, uint8_t* out) {
  if ((inst->init_state & 2) == 0)
    return Fail(inst, kErrEncoderNotInitialised);
  int16_t resampled[2 * kSplitBlock];
  const int16_t* block = in;
  if (inst->input_rate_hz == 48000) {
    Resample48To32(in, resampled, inst->resampler_history);
    block = resampled;
  }
  float low[kSplitBlock], high[kSplitBlock];
  const bool super_wide = inst->encoder_rate_khz == 32;
  if (super_wide) {
    SplitBands32k(block, low, high, &inst->analysis_split);
    AddOffsets(high);
  } else {
    for (int n = 0; n < kSplitBlock; ++n)
      low[n] = block[n];
  }
  AddOffsets(low);

  LowerBandEncoder* lower = &inst->lower_encoder;
  // Rates change only with nothing buffered and no first half pending, so one frame is never coded
  // under two allocations.
  if (inst->rate_mode == 0 && lower->position == 0 && lower->half_frame == 0)
    UpdateBandRates(inst);
  // Two blocks are buffered here, so the index and jitter flag are fetched just before the block
  // that completes the first 30 ms, and once per 60 ms frame.
  if (lower->position == 2 * kSplitBlock && lower->half_frame == 0)
    IndexForPeer(&inst->bwe, inst->decoder_rate_khz, &inst->peer_bandwidth_index,
                 &inst->peer_jitter_flag);

  const int lower_bytes = EncodeLowerBand(lower, inst->tables, low, inst->rate_mode,
                                          inst->peer_bandwidth_index);
  if (lower_bytes < 0)
    return Fail(inst, -lower_bytes);

  int upper_bytes = 0;
  if (super_wide && inst->coded_bandwidth_khz != 8) {
    UpperBandEncoder* upper = &inst->upper_encoder;
    // The lower band has to be coded first, because its size plus 5 bytes of framing (length byte
    // and CRC) counts against the upper band's budget.
    upper->bytes_used_before = lower_bytes + 5;
    const int r = EncodeUpperBand(upper, inst->tables, high, inst->peer_jitter_flag,
                                  inst->coded_bandwidth_khz);
    // Running over the payload limit is not fatal: the upper layer is dropped and the packet goes
    // out with the lower band alone.
    if (r < 0 && r != -kErrPayloadLimit)
      return Fail(inst, -r);
    upper_bytes = r > 0 ? r : 0;
  }
  // This return follows the upper-band call so that the high band of an unfinished frame is still
  // handed to its encoder.
  if (lower_bytes == 0)
    return 0;
  if (upper_bytes > kMaxUpperLayerBytes)
    upper_bytes = 0;

  memcpy(out, lower->stream.buffer, lower_bytes);
  int length = lower_bytes;
  const bool layered = upper_bytes > 0;
  if (layered) {
    // A packet without an upper layer carries no length byte: a zero byte
    // where a layer length belongs would make the packet undecodable.
    out[length++] = static_cast<uint8_t>(upper_bytes + 5);
    memcpy(out + length, inst->upper_encoder.stream.buffer, upper_bytes);
    length += upper_bytes;
  }

  const int frame_samples = lower->frame_samples;
  const int packet_bytes = length + (layered ? 4 : 0);
  if (inst->rate_mode == 1) {
    RateModelUpdate(&inst->rate_model, packet_bytes, frame_samples,
                    UplinkBandwidth(&inst->bwe));
  } else {
    inst->uplink_max_delay_ms = UplinkMaxDelay(&inst->bwe);
    int minimum = RateModelMinimumBytes(&inst->rate_model, packet_bytes, frame_samples,
                                        UplinkBandwidth(&inst->bwe), inst->uplink_max_delay_ms,
                                        inst->coded_bandwidth_khz);
    int cap;
    if (inst->coded_bandwidth_khz > 8)
      cap = inst->upper_encoder.max_payload_bytes;
    else
      cap = frame_samples == 960 ? lower->limit_60ms_bytes : lower->limit_30ms_bytes;
    if (minimum > cap)
      minimum = cap;
    // Keeps the byte that counts the filler within 255. With layers, the bound is on the whole
    // layer: at 100 lower bytes the minimum is at most 355, which makes the layer's length byte at
    // most 255.
    const int room = (layered ? lower_bytes : packet_bytes) + 255;
    if (minimum > room)
      minimum = room;
    // The first filler byte holds the filler's size and the rest are zero. With 100 lower and 60
    // upper bytes, packet_bytes is 165; a minimum of 200 adds 35 bytes and raises the length byte
    // from 65 to 100. Without an upper layer, the count itself serves as a layer length for the
    // decoder's walk.
    if (packet_bytes < minimum) {
      const int filler = minimum - packet_bytes;
      out[length] = static_cast<uint8_t>(filler);
      memset(out + length + 1, 0, filler - 1);
      length += filler;
      if (layered)
        out[lower_bytes] = static_cast<uint8_t>(out[lower_bytes] + filler);
    }
  }

  if (layered) {
    // Computed after padding because the CRC covers the filler as well as the upper-band data,
    // though not the length byte. It is stored most significant byte first.
    uint32_t crc = 0;
    ComputeCrc(out + lower_bytes + 1, length - lower_bytes - 1, &crc);
    for (int i = 0; i < 4; ++i)
      out[length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    length += 4;
  }
  return length;
}

// Returns the number of samples written, at the decoder's rate, or -1. A 60 ms packet at 32 kHz
// needs room for 1920 samples in out.
int IsacFloat::Decode(IsacInstance* inst, const uint8_t* payload, size_t length, int16_t* out,
                      int16_t* speech_type) {
  if (speech_type)
    *speech_type = 0;
  if ((inst->init_state & 1) == 0)
    return Fail(inst, kErrDecoderNotInitialised);
  if (!payload || length == 0)
    return Fail(inst, kErrEmptyPacket);
  // Nothing longer than the stream buffer of this rate can be a packet of
  // ours; refusing it keeps every later read inside the payload.
  const size_t buffer_bytes = inst->decoder_rate_khz == 16 ? 400 : kStreamBufferBytes;
  if (length > buffer_bytes)
    return Fail(inst, kErrPacketLength);

  LowerBandDecoder* lower = &inst->lower_decoder;
  LoadStream(&lower->stream, payload, length);
  float lower_out[960];
  int samples = 0;
  const int used = DecodeLowerBand(lower, inst->tables, lower_out, &samples);
  if (used < 0)
    return Fail(inst, -used);
  if (static_cast<size_t>(used) > length || samples > 960)
    return Fail(inst, kErrPacketLength);
  // Resetting the lower-band decoder keeps the bad values from carrying over into the next packet.
  if (!AllFinite(lower_out, samples)) {
    InitLowerBandDecoder(lower);
    return Fail(inst, kErrSpectrumDecode);
  }

  // Each length byte counts itself, so a zero would never advance the walk. Landing exactly on
  // length also proves that the first layer, read below, lies wholly inside the payload.
  size_t position = used;
  int layers = 0;
  while (position < length) {
    if (payload[position] == 0 || ++layers > kMaxLayers)
      return Fail(inst, kErrPacketLength);
    position += payload[position];
  }
  if (position != length)
    return Fail(inst, kErrPacketLength);

  // A 16 kHz decoder still requires well-formed layers but plays only the lower band.
  if (inst->decoder_rate_khz == 16) {
    for (int n = 0; n < samples; ++n)
      out[n] = ToInt16(lower_out[n]);
    return samples;
  }

  float upper_out[960];
  memset(upper_out, 0, sizeof(upper_out));
  if (static_cast<size_t>(used) == length) {
    inst->upper_band_hangover = 2;
  } else {
    const size_t layer = used;
    const int L = payload[layer];
    bool upper_present = false;
    // Five bytes are framing, so a shorter layer has no data to check. A CRC mismatch is not an
    // error: the lower band still plays, with a silent upper band.
    if (L > 5) {
      uint32_t crc = 0;
      ComputeCrc(payload + layer + 1, L - 5, &crc);
      const uint8_t* sent = payload + layer + L - 4;
      const uint32_t sent_crc = (static_cast<uint32_t>(sent[0]) << 24) |
                                (static_cast<uint32_t>(sent[1]) << 16) |
                                (static_cast<uint32_t>(sent[2]) << 8) | sent[3];
      upper_present = crc == sent_crc;
    }
    if (upper_present) {
      if (samples > 480)
        return Fail(inst, kErrPacketLength);
      UpperBandDecoder* upper = &inst->upper_decoder;
      LoadStream(&upper->stream, payload + layer + 1, L - 5);
      int jitter = 0;
      // The stream is sequential, so the jitter flag, the bandwidth and the band itself must be
      // read in this order.
      int r = DecodeJitterFlag(&upper->stream, &jitter);
      if (r < 0)
        return Fail(inst, -r);
      if (inst->encoder_rate_khz == 32)
        UpdateUplinkJitter(&inst->bwe, jitter);
      int bandwidth = 0;
      r = DecodeCodedBandwidth(&upper->stream, &bandwidth);
      if (r < 0)
        return Fail(inst, -r);
      const int upper_used = DecodeUpperBand(upper, inst->tables, bandwidth, upper_out);
      if (upper_used < 0)
        return Fail(inst, upper_used == -1 ? kErrPacketLength : -upper_used);
      if (!AllFinite(upper_out, 480)) {
        InitUpperBandDecoder(upper);
        return Fail(inst, kErrSpectrumDecode);
      }
      if (bandwidth == 12) {
        // After a packet without an upper band, the 12 kHz band returns
        // silent, then faded in.
        if (inst->upper_band_hangover == 2) {
          // The counter runs 2, 1, 0 over successive 12 kHz packets: one wholly silent, one silent
          // for 240 samples and then ramped (sample 360 is scaled by 0.5), then full level.
          memset(upper_out, 0, sizeof(upper_out));
        } else if (inst->upper_band_hangover == 1) {
          for (int n = 0; n < 240; ++n)
            upper_out[n] = 0;
          for (int n = 240; n < 480; ++n)
            upper_out[n] *= (n - 240) / 240.0f;
        }
        if (inst->upper_band_hangover > 0)
          --inst->upper_band_hangover;
      }
      // The upper band must use up its data exactly or stop at a filler byte that counts what is
      // left. In the padded example above, L is 100, data is 95 and upper_used is 60, so that byte
      // must be 35.
      const int data = L - 5;
      const bool exact = upper_used == data;
      const bool before_filler = upper_used < data && payload[layer + 1 + upper_used] == data - upper_used;
      if (!exact && !before_filler)
        return Fail(inst, kErrPacketLength);
    }
  }

  float lower_rounded[960];
  for (int n = 0; n < samples; ++n)
    lower_rounded[n] = ToInt16(lower_out[n]);
  float upper_rounded[960];
  for (int n = 0; n < samples; ++n)
    upper_rounded[n] = ToInt16(upper_out[n]);
  // The merge state runs on from block to block and packet to packet, so blocks go through in time
  // order; each yields twice as many output samples as it has per band.
  for (int b = 0; b < samples / kSplitBlock; ++b)
    MergeBands32k(lower_rounded + kSplitBlock * b, upper_rounded + kSplitBlock * b,
                  out + 2 * kSplitBlock * b, &inst->synthesis_merge);
  return 2 * samples;
}

}  // namespace isac
}  // namespace webrtc
