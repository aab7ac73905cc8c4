#include "webrtc/modules/audio_coding/codecs/isac/lower_band_coder.h"

#include <string.h>

#include "webrtc/modules/audio_coding/codecs/isac/bandwidth_estimator.h"
#include "webrtc/modules/audio_coding/codecs/isac/coefficient_coding.h"
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"
#include "webrtc/modules/audio_coding/codecs/isac/lpc_conversions.h"

namespace webrtc {
namespace isac {
namespace {

constexpr int kBlock = 160;
constexpr int kMaxRecodings = 5;
constexpr int kErrPayloadLimit = 6450;

// What the scaling loop needs to recode the gains and the spectrum from the
// point where the LPC gains began.
struct CoderMark {
  uint32_t range_width;
  uint32_t range_low;
  int32_t position;
  uint8_t bytes[3];
};

void Mark(const BitStream& s, CoderMark* m) {
  m->range_width = s.range_width;
  m->range_low = s.range_low;
  m->position = s.position;
  for (int i = 0; i < 3; ++i) {
    const int p = s.position - 2 + i;
    m->bytes[i] = p >= 0 && p < kStreamBufferBytes ? s.buffer[p] : 0;
  }
}

void Restore(const CoderMark& m, BitStream* s) {
  s->range_width = m.range_width;
  s->range_low = m.range_low;
  s->position = m.position;
  for (int i = 0; i < 3; ++i) {
    const int p = m.position - 2 + i;
    if (p >= 0 && p < kStreamBufferBytes)
      s->buffer[p] = m.bytes[i];
  }
}

void ModelGains(const double low[6][13], const double high[6][7], double gains[6][2]) {
  for (int s = 0; s < 6; ++s) {
    gains[s][0] = low[s][0];
    gains[s][1] = high[s][0];
  }
}

void SetModelGains(const double gains[6][2], double low[6][13], double high[6][7]) {
  for (int s = 0; s < 6; ++s) {
    low[s][0] = gains[s][0];
    high[s][0] = gains[s][1];
  }
}

// Codes one 30 ms frame of the collected buffer into the stream. Answers 0,
// -6440 when the last spectrum coding overflowed and the budget was still
// missed, -6450 when the budget was missed otherwise, or another error.
int EncodeFrame(LowerBandEncoder* enc, const TransformTables& tables, bool second_half) {
  BitStream* stream = &enc->stream;
  float low[kHalfFrame], high[kHalfFrame];
  double low_ahead[kHalfFrame], high_ahead[kHalfFrame];
  AnalysisSplit(enc->buffer, low, high, low_ahead, high_ahead, &enc->split);

  double prefiltered[kPitchFrame + kPitchLookAhead];
  double lags[4], gains[4];
  PitchAnalysis(low_ahead, prefiltered, &enc->pitch_analysis, lags, gains);
  int16_t gains_q12[4];
  for (int m = 0; m < 4; ++m)
    gains_q12[m] = static_cast<int16_t>(gains[m] * 4096.0);
  EncodePitchGains(stream, gains_q12);
  EncodePitchLags(stream, lags, gains_q12);
  const int mean_gain_q12 = (gains_q12[0] + gains_q12[1] + gains_q12[2] + gains_q12[3]) >> 2;
  double quantised_gains[4];
  for (int m = 0; m < 4; ++m)
    quantised_gains[m] = gains_q12[m] / 4096.0;

  double low_model[6][13], high_model[6][7];
  LowerBandLpcAnalysis(prefiltered, high_ahead, &enc->masking, enc->target_snr_db, gains_q12,
                       low_model, high_model);
  double lar_form[6][20];
  LowerBandModelToLar(low_model, high_model, lar_form);
  double shape[kSubframes][kLarsPerSubframe];
  for (int s = 0; s < kSubframes; ++s)
    memcpy(shape[s], lar_form[s] + 2, sizeof(shape[s]));
  EncodeLpcShape(stream, shape);
  for (int s = 0; s < kSubframes; ++s)
    memcpy(lar_form[s] + 2, shape[s], sizeof(shape[s]));
  LowerBandLarToModel(lar_form, low_model, high_model);

  CoderMark mark;
  Mark(*stream, &mark);
  double kept_gains[6][2];
  ModelGains(low_model, high_model, kept_gains);
  double coded_gains[6][2];
  memcpy(coded_gains, kept_gains, sizeof(coded_gains));
  EncodeLpcGains(stream, coded_gains);
  SetModelGains(coded_gains, low_model, high_model);

  int budget;
  if (enc->frame_samples == 960)
    budget = second_half ? enc->limit_60ms_bytes - 3 : enc->limit_60ms_bytes / 2;
  else
    budget = enc->limit_30ms_bytes - 3;
  const int bytes_left = budget - mark.position;

  double white_low[kHalfFrame], white_high[kHalfFrame], filtered[kHalfFrame];
  LatticeWhiten(kLowOrder, &enc->low_lattice, low, &low_model[0][0], white_low);
  LatticeWhiten(kHighOrder, &enc->high_lattice, high, &high_model[0][0], white_high);
  PitchPreFilter(white_low, filtered, &enc->pitch_filter, lags, quantised_gains);
  int16_t re[kTransformLength], im[kTransformLength];
  TimeToSpectrum(tables, filtered, white_high, re, im);

  int r = EncodeSpectrum(stream, re, im, mean_gain_q12, SpectrumBand::kLower);
  if (r < 0 && r != -kErrStreamFull)
    return r;
  for (int i = 0; stream->position > budget || r == -kErrStreamFull; ++i) {
    if (i == kMaxRecodings)
      return r == -kErrStreamFull ? r : -kErrPayloadLimit;
    double scale = r == -kErrStreamFull
                       ? bytes_left / 600.0 * 0.5
                       : static_cast<double>(bytes_left) / (stream->position - mark.position);
    scale *= 1.0 - 0.9 * i / kMaxRecodings;
    for (int s = 0; s < 6; ++s) {
      kept_gains[s][0] *= scale;
      kept_gains[s][1] *= scale;
    }
    for (int k = 0; k < kTransformLength; ++k) {
      re[k] = static_cast<int16_t>(re[k] * scale);
      im[k] = static_cast<int16_t>(im[k] * scale);
    }
    Restore(mark, stream);
    memcpy(coded_gains, kept_gains, sizeof(coded_gains));
    EncodeLpcGains(stream, coded_gains);
    r = EncodeSpectrum(stream, re, im, mean_gain_q12, SpectrumBand::kLower);
    if (r < 0 && r != -kErrStreamFull)
      return r;
  }
  return 0;
}

}  // namespace

void InitLowerBandEncoder(LowerBandEncoder* enc, int rate_mode, int instance_khz) {
  ResetStream(&enc->stream);
  memset(enc->buffer, 0, sizeof(enc->buffer));
  enc->position = 0;
  enc->next_frame_samples = rate_mode == 0 && instance_khz == 16 ? 960 : 480;
  enc->frame_samples = enc->next_frame_samples;
  enc->half_frame = 0;
  enc->band_rate_bps = 32000;
  enc->target_snr_db = 0;
  enc->limit_30ms_bytes = 200;
  enc->limit_60ms_bytes = 400;
  enc->enforce_frame_size = false;
  InitMaskingState(&enc->masking);
  InitAnalysisSplit(&enc->split);
  InitPitchFilter(&enc->pitch_filter);
  InitPitchAnalysis(&enc->pitch_analysis);
  InitLatticeState(&enc->low_lattice);
  InitLatticeState(&enc->high_lattice);
}

void InitLowerBandDecoder(LowerBandDecoder* dec) {
  ResetStream(&dec->stream);
  InitSynthesisMerge(&dec->merge);
  InitPitchFilter(&dec->pitch_filter);
  InitLatticeState(&dec->low_lattice);
  InitLatticeState(&dec->high_lattice);
}

int EncodeLowerBand(LowerBandEncoder* enc, const TransformTables& tables, const float* in,
                    int rate_mode, int bandwidth_index) {
  if (enc->position == 0)
    enc->frame_samples = enc->next_frame_samples;
  const bool sixty = enc->frame_samples == 960;
  memcpy(enc->buffer + enc->position, in, kBlock * sizeof(float));
  if (enc->position != 2 * kBlock) {
    enc->position += kBlock;
    return 0;
  }
  enc->position = 0;

  const bool packet_start = !sixty || enc->half_frame == 0;
  const bool adapt = rate_mode == 0 && !enc->enforce_frame_size;
  if (packet_start) {
    ResetStream(&enc->stream);
    if (adapt && !sixty)
      enc->next_frame_samples = NextFrameLength(enc->band_rate_bps, enc->frame_samples);
    enc->target_snr_db = TargetSnrDb(enc->band_rate_bps, enc->frame_samples);
    int r = EncodeFrameLength(&enc->stream, enc->frame_samples);
    if (r < 0)
      return r;
    r = EncodeBandwidthIndex(&enc->stream, bandwidth_index);
    if (r < 0)
      return r;
  }

  const bool second_half = sixty && enc->half_frame == 1;
  const int r = EncodeFrame(enc, tables, second_half);
  if (r == -kErrPayloadLimit || r == -kErrStreamFull) {
    // Five scalings did not bring the frame under its limit.
    if (sixty && !second_half) {
      enc->half_frame = 1;
      return 0;
    }
    enc->half_frame = 0;
    return r == -kErrStreamFull ? 0 : r;
  }
  if (r < 0) {
    if (second_half)
      enc->half_frame = 0;
    return r;
  }
  if (sixty && !second_half) {
    enc->half_frame = 1;
    return 0;
  }
  if (second_half) {
    enc->half_frame = 0;
    if (adapt)
      enc->next_frame_samples = NextFrameLength(enc->band_rate_bps, enc->frame_samples);
  }
  return TerminateStream(&enc->stream);
}

int DecodeLowerBand(LowerBandDecoder* dec, const TransformTables& tables, float* out,
                    int* frame_samples) {
  BitStream* stream = &dec->stream;
  int samples = 0;
  int r = DecodeFrameLength(stream, &samples);
  if (r < 0)
    return r;
  int index = 0;
  r = DecodeBandwidthIndex(stream, &index);
  if (r < 0)
    return r;
  *frame_samples = samples;
  const int halves = samples / kBandFrame;
  int used = 0;
  for (int h = 0; h < halves; ++h) {
    int16_t gains_q12[4];
    r = DecodePitchGains(stream, gains_q12);
    if (r < 0)
      return r;
    double lags[4];
    r = DecodePitchLags(stream, gains_q12, lags);
    if (r < 0)
      return r;
    double shape[kSubframes][kLarsPerSubframe], model_gains[kSubframes][2];
    r = DecodeLpcModel(stream, shape, model_gains);
    if (r < 0)
      return r;
    double lar_form[6][20];
    for (int s = 0; s < kSubframes; ++s) {
      lar_form[s][0] = model_gains[s][0];
      lar_form[s][1] = model_gains[s][1];
      memcpy(lar_form[s] + 2, shape[s], sizeof(shape[s]));
    }
    double low_model[6][13], high_model[6][7];
    LowerBandLarToModel(lar_form, low_model, high_model);
    const int mean_gain_q12 = (gains_q12[0] + gains_q12[1] + gains_q12[2] + gains_q12[3]) >> 2;
    double re[kTransformLength], im[kTransformLength];
    used = DecodeSpectrum(stream, mean_gain_q12, SpectrumBand::kLower, re, im);
    if (used < 0)
      return used;

    double white_low[kHalfFrame], white_high[kHalfFrame], filtered[kHalfFrame];
    SpectrumToTime(tables, re, im, white_low, white_high);
    double gains[4];
    for (int m = 0; m < 4; ++m)
      gains[m] = gains_q12[m] / 4096.0;
    PitchPostFilter(white_low, filtered, &dec->pitch_filter, lags, gains);
    const float mean = (gains_q12[0] + gains_q12[1] + gains_q12[2] + gains_q12[3]) / 4.0f / 4096.0f;
    const double factor = 1.0f - 0.45f * mean;
    for (int n = 0; n < kHalfFrame; ++n)
      filtered[n] *= factor;
    float low[kHalfFrame], high[kHalfFrame];
    LatticeSynthesis(kLowOrder, &dec->low_lattice, filtered, &low_model[0][0], low);
    LatticeSynthesis(kHighOrder, &dec->high_lattice, white_high, &high_model[0][0], high);
    SynthesisMerge(low, high, out + h * kBandFrame, &dec->merge);
  }
  return used;
}

}  // namespace isac
}  // namespace webrtc
