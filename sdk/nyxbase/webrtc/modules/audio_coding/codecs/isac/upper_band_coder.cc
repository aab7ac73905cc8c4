/*
 * Codes the upper band into a stream of its own, one 30 ms frame at a time, and decodes it again.
 * The encoder gathers three 160-sample blocks, then writes jitter flag, bandwidth, LPC shape,
 * gains and spectrum in that order. Whitening uses the quantised model, the one the decoder
 * rebuilds for its synthesis. If the spectrum overshoots the byte budget, the encoder rewinds to
 * just before the gains and tries again with smaller values. Lattice and filterbank states carry
 * over between frames, so frames must pass through one struct in order.
 */
#include "webrtc/modules/audio_coding/codecs/isac/upper_band_coder.h"

#include <string.h>

#include "webrtc/modules/audio_coding/codecs/isac/bandwidth_estimator.h"
#include "webrtc/modules/audio_coding/codecs/isac/coefficient_coding.h"
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"
#include "webrtc/modules/audio_coding/codecs/isac/upper_band_lpc.h"

namespace webrtc {
namespace isac {
namespace {

constexpr int kBlock = 160;
constexpr int kMaxScalings = 5;
constexpr int kErrPayloadLimit = 6450;
const double kInitialLpc[4] = {0.454978, 0.364747, 0.102999, 0.104523};

}  // namespace

void InitUpperBandEncoder(UpperBandEncoder* enc, int bandwidth_khz) {
  ResetStream(&enc->stream);
  memset(enc->buffer, 0, sizeof(enc->buffer));
  // At 16 kHz the first 48 samples stay zero and act as the tail of a previous frame. The position
  // then runs 48, 208, 368, and the third block fills the buffer to 528 samples: one frame of 480
  // plus 48 of look-ahead. At 12 kHz it runs 0, 160, 320 and ends at 480.
  enc->position = bandwidth_khz == 16 ? kUpperLookAhead : 0;
  enc->band_rate_bps = 32000;
  enc->max_payload_bytes = 400;
  enc->bytes_used_before = 0;
  InitMaskingState(&enc->masking);
  InitAnalysisSplit(&enc->split);
  InitLatticeState(&enc->lattice);
  ResetUpperBandLpc(enc);
}

void ResetUpperBandLpc(UpperBandEncoder* enc) {
  memcpy(enc->last_lpc, kInitialLpc, sizeof(kInitialLpc));
}

void InitUpperBandDecoder(UpperBandDecoder* dec) {
  ResetStream(&dec->stream);
  InitLatticeState(&dec->lattice);
  InitSynthesisMerge(&dec->merge);
}

int EncodeUpperBand(UpperBandEncoder* enc, const TransformTables& tables, const float* in,
                    int jitter_flag, int bandwidth_khz) {
  if (bandwidth_khz != 12 && bandwidth_khz != 16)
    return -kErrBandwidthEncode;
  // An out-of-range position restarts the collection, so the copy below cannot run past the
  // buffer; the last position accepted is 1008 - 160 = 848.
  if (enc->position < 0 || enc->position + kBlock > kUpperBufferSamples)
    enc->position = 0;
  memcpy(enc->buffer + enc->position, in, kBlock * sizeof(float));
  if (enc->position < 2 * kBlock) {
    enc->position += kBlock;
    return 0;
  }
  const bool wide = bandwidth_khz == 16;
  // The 12 kHz coder keeps no look-ahead, so its next frame starts at the front. The 16 kHz
  // position is set further down, once the tail has been moved.
  if (!wide)
    enc->position = 0;

  BitStream* stream = &enc->stream;
  ResetStream(stream);
  int r = EncodeJitterFlag(stream, jitter_flag);
  if (r < 0)
    return r;
  r = EncodeCodedBandwidth(stream, bandwidth_khz);
  if (r < 0)
    return r;
  const double snr_db = TargetSnrDb(enc->band_rate_bps, 480);

  const int subframes = wide ? 12 : 6;
  // At 16 kHz there are 13 interpolation points, and the first belongs to the previous frame's
  // last vector. The twelve subframes therefore use points 1 to 12, as the decoder does.
  double polys[13][5];
  double (*subframe_polys)[5] = wide ? polys + 1 : polys;
  double corr[12][kUpperOrder + 1];
  double variance_scale[2];
  float x[kBandFrame];
  if (wide) {
    double analysed[kBandFrame];
    // The analysis window covers samples 24 to 503 while samples 0 to 479 are coded, so it runs 24
    // samples ahead and needs the look-ahead.
    for (int n = 0; n < kBandFrame; ++n)
      analysed[n] = enc->buffer[24 + n];
    double found[3][kUpperOrder];
    UpperBandLpcAnalysis(analysed, &enc->masking, 16, found, corr, variance_scale);
    // The previous frame's last vector leads the three new ones, giving the interpolation its
    // starting node. last_lpc takes the new vector as analysed, before EncodeUpperBandShape
    // replaces the entries of vectors by quantised ones.
    double vectors[4][4];
    memcpy(vectors[0], enc->last_lpc, sizeof(vectors[0]));
    memcpy(vectors[1], found, sizeof(found));
    memcpy(enc->last_lpc, found[2], sizeof(enc->last_lpc));
    EncodeUpperBandShape(stream, 16, vectors, polys);
    memcpy(x, enc->buffer, sizeof(x));
  } else {
    float low[kHalfFrame];
    double low_ahead[kHalfFrame], high_ahead[kHalfFrame];
    AnalysisSplit(enc->buffer, low, x, low_ahead, high_ahead, &enc->split);
    double found[3][kUpperOrder];
    UpperBandLpcAnalysis(high_ahead, &enc->masking, 12, found, corr, variance_scale);
    double vectors[2][4];
    memcpy(vectors, found, sizeof(vectors));
    EncodeUpperBandShape(stream, 12, vectors, polys);
  }

  double gains[12];
  UpperBandGains(snr_db, subframe_polys, subframes, corr, variance_scale, gains);
  // This snapshot of the coder lets a retry write the gains again. Range, low and position are not
  // enough: an arithmetic coder's carry can reach back into bytes already written, so the bytes
  // around the position are kept too.
  const uint32_t mark_width = stream->range_width;
  const uint32_t mark_low = stream->range_low;
  const int32_t mark_position = stream->position;
  uint8_t mark_bytes[3];
  for (int i = 0; i < 3; ++i) {
    const int p = mark_position - 2 + i;
    mark_bytes[i] = p >= 0 && p < kStreamBufferBytes ? stream->buffer[p] : 0;
  }
  // EncodeUpperBandGains overwrites gains with quantised values; a retry has to scale the
  // unquantised ones.
  double kept_gains[12];
  memcpy(kept_gains, gains, sizeof(gains));
  for (int set = 0; set < subframes / 6; ++set)
    EncodeUpperBandGains(stream, gains + 6 * set);

  double models[12][5];
  for (int k = 0; k < subframes; ++k) {
    models[k][0] = gains[k];
    for (int n = 1; n <= 4; ++n)
      models[k][n] = subframe_polys[k][n];
  }
  double white1[kHalfFrame], white2[kHalfFrame];
  if (wide) {
    LatticeWhiten(kUpperOrder, &enc->lattice, x, &models[0][0], white1);
    LatticeWhiten(kUpperOrder, &enc->lattice, x + kHalfFrame, &models[6][0], white2);
  } else {
    LatticeWhiten(kUpperOrder, &enc->lattice, x, &models[0][0], white1);
    // The transform takes two signals, and 12 kHz has only one half frame, so the second is
    // silence.
    memset(white2, 0, sizeof(white2));
  }
  int16_t re[kTransformLength], im[kTransformLength];
  TimeToSpectrum(tables, white1, white2, re, im);
  if (wide) {
    // The look-ahead becomes the start of the next frame. This must wait until x and the analysis
    // input have been taken from the buffer.
    memmove(enc->buffer, enc->buffer + kBandFrame, kUpperLookAhead * sizeof(float));
    enc->position = kUpperLookAhead;
  }

  // With the initial limit of 400 bytes and nothing ahead of this layer, the budget is 397.
  // bytes_left is what remains for the spectrum after header, shape and gains.
  const int budget = static_cast<int16_t>(enc->max_payload_bytes - enc->bytes_used_before - 3);
  int bytes_left = budget - stream->position;
  const SpectrumBand band = wide ? SpectrumBand::kUpper16 : SpectrumBand::kUpper12;
  r = EncodeSpectrum(stream, re, im, 0, band);
  if (r < 0 && r != -kErrStreamFull)
    return r;
  // Up to five retries follow the first attempt. The scale is the ratio of bytes left to bytes
  // written since the mark, for example 200 / 400 = 0.5, or half of bytes_left / 600 when the
  // stream filled up and its length says nothing. A further factor falls from 1.0 through 0.82 to
  // 0.28 at the fifth retry, to force convergence.
  for (int i = 0; stream->position > budget || r == -kErrStreamFull; ++i) {
    if (i >= kMaxScalings)
      return -kErrPayloadLimit;
    double scale = r == -kErrStreamFull
                       ? bytes_left / 600.0 * 0.5
                       : static_cast<double>(bytes_left) / (stream->position - mark_position);
    scale *= 1.0 - 0.9 * i / kMaxScalings;
    // Gains and spectrum shrink by the same factor, and the scaling accumulates over the retries.
    for (int k = 0; k < subframes; ++k)
      kept_gains[k] *= scale;
    for (int k = 0; k < kTransformLength; ++k) {
      re[k] = static_cast<int16_t>(re[k] * scale + 0.5);
      im[k] = static_cast<int16_t>(im[k] * scale + 0.5);
    }
    stream->range_width = mark_width;
    stream->range_low = mark_low;
    stream->position = mark_position;
    for (int b = 0; b < 3; ++b) {
      const int p = mark_position - 2 + b;
      if (p >= 0 && p < kStreamBufferBytes)
        stream->buffer[p] = mark_bytes[b];
    }
    memcpy(gains, kept_gains, sizeof(gains));
    for (int set = 0; set < subframes / 6; ++set)
      EncodeUpperBandGains(stream, gains + 6 * set);
    bytes_left = budget - stream->position;
    r = EncodeSpectrum(stream, re, im, 0, band);
    if (r < 0 && r != -kErrStreamFull)
      return r;
  }
  return TerminateStream(stream);
}

int DecodeUpperBand(UpperBandDecoder* dec, const TransformTables& tables, int bandwidth_khz,
                    float* out) {
  if (bandwidth_khz != 12 && bandwidth_khz != 16)
    return -1;
  const bool wide = bandwidth_khz == 16;
  double models[12][5];
  // The model must be read before the spectrum, in the order the encoder wrote them.
  int r = DecodeUpperBandModel(&dec->stream, bandwidth_khz, models);
  if (r < 0)
    return r;
  double re[kTransformLength], im[kTransformLength];
  r = DecodeSpectrum(&dec->stream, 0, wide ? SpectrumBand::kUpper16 : SpectrumBand::kUpper12, re,
                     im);
  if (r < 0)
    return r;
  double signal1[kHalfFrame], signal2[kHalfFrame];
  SpectrumToTime(tables, re, im, signal1, signal2);
  if (wide) {
    LatticeSynthesis(kUpperOrder, &dec->lattice, signal1, &models[0][0], out);
    LatticeSynthesis(kUpperOrder, &dec->lattice, signal2, &models[6][0], out + kHalfFrame);
  } else {
    // Only the high output of the encoder's split was coded, so the merge gets zeros for the other
    // half.
    float high[kHalfFrame];
    const float zeros[kHalfFrame] = {0};
    LatticeSynthesis(kUpperOrder, &dec->lattice, signal1, &models[0][0], high);
    SynthesisMerge(zeros, high, out, &dec->merge);
  }
  return r;
}

}  // namespace isac
}  // namespace webrtc
