#include "webrtc/modules/audio_coding/codecs/isac/isac_codec.h"

#include <string.h>

#include <new>

namespace webrtc {
namespace isac {
namespace {

const int kLower12[7] = {29000, 30000, 30000, 31000, 31000, 32000, 32000};
const int kUpper12[7] = {25000, 25000, 27000, 27000, 29000, 29000, 32000};
const int kLower16[6] = {31000, 31000, 32000, 32000, 32000, 32000};
const int kUpper16[6] = {28000, 29000, 29000, 30000, 31000, 32000};

int16_t Fail(IsacInstance* inst, int code) {
  inst->last_error = static_cast<int16_t>(code);
  return -1;
}

bool EncoderReady(const IsacInstance* inst) {
  return (inst->init_state & 2) != 0;
}

int Interpolate(const int* table, int last, double x) {
  int i = static_cast<int>(x);
  if (i > last)
    i = last;
  int v = table[i];
  if (i < last)
    v += static_cast<int>((table[i + 1] - table[i]) * (x - i));
  return v;
}

}  // namespace

int AllocateRate(int total_bps, int* lower_bps, int* upper_bps, int* bandwidth_khz) {
  if (total_bps > 56000)
    return -1;
  if (total_bps <= 37999) {
    *lower_bps = total_bps < 32000 ? total_bps : 32000;
    *upper_bps = 0;
    *bandwidth_khz = 8;
  } else if (total_bps <= 49999) {
    const double x = (total_bps - 38000) * 0.00085714286;
    *lower_bps = Interpolate(kLower12, 6, x);
    *upper_bps = Interpolate(kUpper12, 6, x);
    *bandwidth_khz = 12;
  } else {
    const double x = (total_bps - 50000) * 0.00083333333;
    *lower_bps = Interpolate(kLower16, 5, x);
    *upper_bps = Interpolate(kUpper16, 5, x);
    *bandwidth_khz = 16;
  }
  if (*lower_bps > 32000)
    *lower_bps = 32000;
  if (*upper_bps > 32000)
    *upper_bps = 32000;
  return 0;
}

void UpdatePayloadLimits(IsacInstance* inst) {
  const int cap = inst->payload_cap_bytes;
  const int rate_cap = inst->rate_cap_bytes_30ms;
  const int lim30 = cap < rate_cap ? cap : rate_cap;
  const int lim60 = cap < 2 * rate_cap ? cap : 2 * rate_cap;
  if (inst->coded_bandwidth_khz == 8) {
    inst->lower_encoder.limit_30ms_bytes = lim30;
    inst->lower_encoder.limit_60ms_bytes = lim60;
  } else {
    inst->upper_encoder.max_payload_bytes = lim30;
    if (lim30 > 250)
      inst->lower_encoder.limit_30ms_bytes = 4 * lim30 / 5;
    else if (lim30 > 200)
      inst->lower_encoder.limit_30ms_bytes = 2 * lim30 / 5 + 100;
    else
      inst->lower_encoder.limit_30ms_bytes = lim30 - 20;
  }
}

void SetCodedBandwidth(IsacInstance* inst, int bandwidth_khz) {
  const int old = inst->coded_bandwidth_khz;
  if (old == 8 && bandwidth_khz != 8) {
    // The upper band restarts aligned with the lower band's collection, so
    // that both complete their frames on the same block.
    UpperBandEncoder* up = &inst->upper_encoder;
    memset(up->buffer, 0, sizeof(up->buffer));
    up->position = inst->lower_encoder.position;
    if (bandwidth_khz == 16) {
      up->position += kUpperLookAhead;
      ResetUpperBandLpc(up);
    }
  }
  if (old != bandwidth_khz) {
    inst->coded_bandwidth_khz = bandwidth_khz;
    UpdatePayloadLimits(inst);
  }
}

int16_t IsacFloat::Create(IsacInstance** inst) {
  if (!inst)
    return -1;
  IsacInstance* p = new (std::nothrow) IsacInstance;
  if (!p) {
    *inst = nullptr;
    return -1;
  }
  memset(p, 0, sizeof(*p));
  p->coded_bandwidth_khz = 8;
  p->encoder_rate_khz = 16;
  p->decoder_rate_khz = 16;
  p->input_rate_hz = 16000;
  p->uplink_max_delay_ms = 10;
  p->rate_cap_bytes_30ms = 200;
  p->payload_cap_bytes = 400;
  InitTransformTables(&p->tables);
  *inst = p;
  return 0;
}

int16_t IsacFloat::Free(IsacInstance* inst) {
  delete inst;
  return 0;
}

int16_t IsacFloat::EncoderInit(IsacInstance* inst, int rate_mode) {
  if (rate_mode != 0 && rate_mode != 1)
    return Fail(inst, kErrCodingMode);
  inst->target_rate_bps = 56000;
  if (inst->encoder_rate_khz == 16) {
    inst->coded_bandwidth_khz = 8;
    inst->rate_cap_bytes_30ms = 200;
    inst->payload_cap_bytes = 400;
  } else {
    inst->coded_bandwidth_khz = 16;
    inst->rate_cap_bytes_30ms = 600;
    inst->payload_cap_bytes = 600;
  }
  inst->rate_mode = rate_mode;
  InitBandwidthEstimator(&inst->bwe, inst->encoder_rate_khz, inst->decoder_rate_khz);
  InitRateModel(&inst->rate_model);
  inst->uplink_max_delay_ms = 10;
  InitLowerBandEncoder(&inst->lower_encoder, rate_mode, inst->encoder_rate_khz);
  if (inst->encoder_rate_khz == 32) {
    InitBandSplit(&inst->analysis_split);
    InitUpperBandEncoder(&inst->upper_encoder, inst->coded_bandwidth_khz);
  }
  memset(inst->resampler_history, 0, sizeof(inst->resampler_history));
  inst->init_state |= 2;
  return 0;
}

int16_t IsacFloat::DecoderInit(IsacInstance* inst) {
  InitLowerBandDecoder(&inst->lower_decoder);
  if (inst->decoder_rate_khz == 32) {
    InitBandSplit(&inst->synthesis_merge);
    InitUpperBandDecoder(&inst->upper_decoder);
  }
  if (!EncoderReady(inst))
    InitBandwidthEstimator(&inst->bwe, inst->encoder_rate_khz, inst->decoder_rate_khz);
  inst->init_state |= 1;
  inst->upper_band_hangover = 0;
  return 0;
}

int16_t IsacFloat::Control(IsacInstance* inst, int32_t rate_bps, int frame_ms) {
  if (inst->rate_mode != 1)
    return Fail(inst, kErrModeNotAllowed);
  if (!EncoderReady(inst))
    return Fail(inst, kErrEncoderNotInitialised);
  int lower = 0, upper = 0, bandwidth = 8;
  if (inst->encoder_rate_khz == 16) {
    lower = rate_bps < 32000 ? rate_bps : 32000;
  } else if (AllocateRate(rate_bps, &lower, &upper, &bandwidth) < 0) {
    return Fail(inst, kErrBandRate);
  }
  if (inst->encoder_rate_khz == 32 && frame_ms != 30 && bandwidth != 8)
    return Fail(inst, kErrFrameSize);
  if (lower < 10000 || lower > 32000)
    return Fail(inst, kErrBandRate);
  if (frame_ms != 30 && frame_ms != 60)
    return Fail(inst, kErrFrameSize);
  if (bandwidth != 8 && (upper < 10000 || upper > 32000))
    return Fail(inst, kErrBandRate);
  inst->lower_encoder.band_rate_bps = lower;
  inst->lower_encoder.next_frame_samples = 16 * frame_ms;
  if (bandwidth != 8)
    inst->upper_encoder.band_rate_bps = upper;
  SetCodedBandwidth(inst, bandwidth);
  inst->target_rate_bps = rate_bps;
  return 0;
}

int16_t IsacFloat::ControlBwe(IsacInstance* inst, int32_t rate_bps, int frame_ms, bool enforce) {
  if (!EncoderReady(inst))
    return Fail(inst, kErrEncoderNotInitialised);
  if (inst->rate_mode != 0)
    return Fail(inst, kErrModeNotAllowed);
  if (inst->encoder_rate_khz == 32 && frame_ms != 30)
    return -1;
  inst->lower_encoder.enforce_frame_size = enforce;
  if (rate_bps != 0) {
    int lower = 0, upper = 0, bandwidth = 8;
    if (inst->encoder_rate_khz == 16) {
      lower = rate_bps < 32000 ? rate_bps : 32000;
    } else if (AllocateRate(rate_bps, &lower, &upper, &bandwidth) < 0) {
      return -1;
    }
    inst->lower_encoder.band_rate_bps = lower;
    if (bandwidth != 8)
      inst->upper_encoder.band_rate_bps = upper;
    SetCodedBandwidth(inst, bandwidth);
    inst->bwe.up_bw = static_cast<float>(rate_bps);
  }
  if (frame_ms == 30 || frame_ms == 60)
    inst->lower_encoder.next_frame_samples = 16 * frame_ms;
  else if (frame_ms != 0)
    return Fail(inst, kErrFrameSize);
  return 0;
}

int16_t IsacFloat::SetMaxPayloadSize(IsacInstance* inst, int bytes) {
  if (!EncoderReady(inst))
    return Fail(inst, kErrEncoderNotInitialised);
  const int cap = inst->encoder_rate_khz == 16 ? 400 : 600;
  int16_t status = 0;
  int value = bytes;
  if (bytes < 120) {
    value = 120;
    status = -1;
  } else if (bytes > cap) {
    value = cap;
    status = -1;
  }
  inst->payload_cap_bytes = static_cast<int16_t>(value);
  UpdatePayloadLimits(inst);
  return status;
}

int16_t IsacFloat::SetMaxRate(IsacInstance* inst, int32_t rate_bps) {
  if (!EncoderReady(inst))
    return Fail(inst, kErrEncoderNotInitialised);
  const int64_t bytes = static_cast<int64_t>(rate_bps) * 3 / 800;
  int16_t status = 0;
  int value = static_cast<int>(bytes);
  if (inst->encoder_rate_khz == 16) {
    if (rate_bps < 32000) {
      value = 120;
      status = -1;
    } else if (rate_bps > 53400) {
      value = 200;
      status = -1;
    }
  } else if (bytes < 120) {
    value = 120;
    status = -1;
  } else if (bytes > 600) {
    value = 600;
    status = -1;
  }
  inst->rate_cap_bytes_30ms = static_cast<int16_t>(value);
  UpdatePayloadLimits(inst);
  return status;
}

int16_t IsacFloat::SetEncSampRate(IsacInstance* inst, int sample_rate_hz) {
  if (sample_rate_hz != 16000 && sample_rate_hz != 32000 && sample_rate_hz != 48000)
    return Fail(inst, kErrSampleRate);
  const int khz = sample_rate_hz == 16000 ? 16 : 32;
  if (!EncoderReady(inst)) {
    inst->coded_bandwidth_khz = khz == 16 ? 8 : 16;
  } else if (khz == 16 && inst->encoder_rate_khz == 32) {
    inst->coded_bandwidth_khz = 8;
    inst->rate_cap_bytes_30ms = 200;
    inst->payload_cap_bytes = 400;
    if (inst->rate_mode == 1) {
      const int lower = inst->target_rate_bps < 32000 ? inst->target_rate_bps : 32000;
      if (lower >= 10000 && lower <= 32000) {
        inst->lower_encoder.band_rate_bps = lower;
        inst->lower_encoder.next_frame_samples = 480;
      }
    }
    UpdatePayloadLimits(inst);
  } else if (khz == 32 && inst->encoder_rate_khz == 16) {
    InitLowerBandEncoder(&inst->lower_encoder, inst->rate_mode, 32);
    InitUpperBandEncoder(&inst->upper_encoder, 16);
    InitBandSplit(&inst->analysis_split);
    inst->coded_bandwidth_khz = 16;
    inst->rate_cap_bytes_30ms = 600;
    inst->payload_cap_bytes = 600;
    if (inst->rate_mode == 1) {
      int lower = 0, upper = 0, bandwidth = 16;
      if (AllocateRate(inst->target_rate_bps, &lower, &upper, &bandwidth) == 0) {
        inst->lower_encoder.band_rate_bps = lower;
        inst->upper_encoder.band_rate_bps = upper;
      }
      inst->lower_encoder.next_frame_samples = 480;
    } else {
      inst->lower_encoder.enforce_frame_size = false;
      inst->lower_encoder.next_frame_samples = 480;
    }
    UpdatePayloadLimits(inst);
  }
  inst->encoder_rate_khz = khz;
  inst->input_rate_hz = sample_rate_hz;
  return 0;
}

int16_t IsacFloat::SetDecSampRate(IsacInstance* inst, int sample_rate_hz) {
  if (sample_rate_hz != 16000 && sample_rate_hz != 32000)
    return Fail(inst, kErrSampleRate);
  const int khz = sample_rate_hz / 1000;
  if (inst->decoder_rate_khz == 16 && khz == 32) {
    InitBandSplit(&inst->synthesis_merge);
    InitUpperBandDecoder(&inst->upper_decoder);
  }
  inst->decoder_rate_khz = khz;
  return 0;
}

int IsacFloat::ConcealLoss(IsacInstance* inst, int16_t* out, int frames) {
  if (frames > 2)
    frames = 2;
  if (frames < 0)
    frames = 0;
  const int samples = frames * (inst->decoder_rate_khz == 16 ? 480 : 960);
  memset(out, 0, samples * sizeof(int16_t));
  return samples;
}

int16_t IsacFloat::UpdateBandwidthEstimate(IsacInstance* inst, const uint8_t* payload,
                                           size_t length, uint16_t rtp_seq, uint32_t send_ts,
                                           uint32_t arrival_ts) {
  if ((inst->init_state & 1) == 0)
    return Fail(inst, kErrDecoderNotInitialised);
  if (!payload || length < 10)
    return Fail(inst, kErrEmptyPacket);
  const int r = UpdateFromPacket(&inst->bwe, payload, length, rtp_seq, send_ts, arrival_ts,
                                 inst->encoder_rate_khz, inst->decoder_rate_khz);
  if (r < 0)
    return Fail(inst, -r);
  return 0;
}

int16_t IsacFloat::LastError(const IsacInstance* inst) {
  return inst->last_error;
}

int IsacFloat::FrameLengthSamples(const IsacInstance* inst) {
  const int factor = inst->input_rate_hz == 48000 ? 3 : inst->input_rate_hz == 32000 ? 2 : 1;
  return inst->lower_encoder.next_frame_samples * factor;
}

int IsacFloat::InputSampleRate(const IsacInstance* inst) {
  return inst->input_rate_hz;
}

}  // namespace isac
}  // namespace webrtc
