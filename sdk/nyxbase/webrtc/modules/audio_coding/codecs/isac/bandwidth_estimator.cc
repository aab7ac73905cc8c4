#include "webrtc/modules/audio_coding/codecs/isac/bandwidth_estimator.h"

#include <math.h>
#include <string.h>

#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"

namespace webrtc {
namespace isac {

const float kBottleneck16[12] = {10000.0f, 11115.3f, 12355.1f, 13733.1f, 15264.8f, 16967.3f,
                                 18859.8f, 20963.3f, 23301.4f, 25900.3f, 28789.0f, 32000.0f};
const float kBottleneck32[24] = {
    10000.0f, 11115.3f, 12355.1f, 13733.1f, 15264.8f, 16967.3f, 18859.8f, 20963.3f,
    23153.1f, 25342.9f, 27532.7f, 29722.5f, 31912.3f, 34102.1f, 36291.9f, 38481.7f,
    40671.4f, 42861.2f, 45051.0f, 47240.8f, 49430.6f, 51620.4f, 53810.2f, 56000.0f};

namespace {

constexpr int kErrBandwidthIndex = 6240;
// Bytes of IP, UDP and RTP headers counted on every packet.
constexpr int kHeaderBytes = 35;

void RestartWindow(BandwidthEstimator* bwe, uint32_t arrival) {
  bwe->decay_ref_ts = arrival + 48000;
  bwe->window_start_ts = arrival;
  bwe->window_packets = 0;
}

}  // namespace

void InitBandwidthEstimator(BandwidthEstimator* bwe, int encoder_khz, int decoder_khz) {
  const float up_bw = bwe->up_bw;
  const bool keep_down = decoder_khz != 16 && decoder_khz != 32;
  BandwidthEstimator old = *bwe;
  memset(bwe, 0, sizeof(*bwe));
  bwe->last_far_rate = 1.0f;
  bwe->estimate_updates = -9;
  bwe->down_jitter = 10.0f;
  bwe->down_jitter_fast_abs = 5.0f;
  bwe->down_max_delay = 10.0f;
  bwe->down_delay_sent_avg = 10.0f;
  bwe->up_max_delay = 10.0f;
  if (keep_down) {
    bwe->last_frame_ms = old.last_frame_ms;
    bwe->down_bw = old.down_bw;
    bwe->down_bw_inverse = old.down_bw_inverse;
    bwe->down_bw_smooth = old.down_bw_smooth;
    bwe->down_bw_sent_avg = old.down_bw_sent_avg;
    bwe->header_rate = old.header_rate;
  } else {
    const bool wide = decoder_khz == 16;
    bwe->last_frame_ms = wide ? 60 : 30;
    bwe->down_bw = wide ? 20000 : 56000;
    bwe->header_rate = kHeaderBytes * 8 * 1000.0f / bwe->last_frame_ms;
    bwe->down_bw_inverse = 1.0f / (bwe->down_bw + bwe->header_rate);
    bwe->down_bw_smooth = bwe->down_bw + bwe->header_rate;
    bwe->down_bw_sent_avg = static_cast<float>(bwe->down_bw);
  }
  if (encoder_khz == 16)
    bwe->up_bw = 20000.0f;
  else if (encoder_khz == 32)
    bwe->up_bw = 56000.0f;
  else
    bwe->up_bw = up_bw;
}

int UpdateUplinkFromIndex(BandwidthEstimator* bwe, int index, int encoder_khz) {
  if (index < 0 || index > kBandwidthIndexMax)
    return -kErrBandwidthIndex;
  float rate;
  if (encoder_khz == 16) {
    const int flag = index >= 12 ? 1 : 0;
    rate = kBottleneck16[index - 12 * flag];
    bwe->up_max_delay = 0.9f * bwe->up_max_delay + (flag ? 2.5f : 0.5f);
  } else {
    rate = kBottleneck32[index];
  }
  bwe->up_bw = 0.9f * bwe->up_bw + 0.1f * rate;
  if (!bwe->fast_link_up) {
    if (bwe->up_bw > 28000.0f) {
      if (++bwe->fast_count_up > 65)
        bwe->fast_link_up = 1;
    } else {
      bwe->fast_count_up = 0;
    }
  }
  return 0;
}

int UpdateUplinkJitter(BandwidthEstimator* bwe, int flag) {
  if (static_cast<unsigned>(flag) > kBandwidthIndexMax)
    return -kErrBandwidthIndex;
  bwe->up_max_delay = 0.9f * bwe->up_max_delay + (flag == 0 ? 0.5f : 2.5f);
  return 0;
}

int UpdateFromPacket(BandwidthEstimator* bwe, const uint8_t* packet, size_t packet_bytes,
                     uint16_t rtp_seq, uint32_t send_ts, uint32_t arrival_ts,
                     int encoder_khz, int decoder_khz) {
  BitStream stream;
  LoadStream(&stream, packet, packet_bytes < 10 ? packet_bytes : 10);
  int samples = 0;
  int r = DecodeFrameLength(&stream, &samples);
  if (r < 0)
    return r;
  int index = 0;
  r = DecodeBandwidthIndex(&stream, &index);
  if (r < 0)
    return r;
  r = UpdateUplinkFromIndex(bwe, index, encoder_khz);
  if (r < 0)
    return r;
  uint32_t send_diff = send_ts - bwe->raw_send_ts;
  uint32_t arrival_diff = arrival_ts - bwe->raw_arrival_ts;
  bwe->raw_send_ts = send_ts;
  bwe->raw_arrival_ts = arrival_ts;
  if (decoder_khz == 32) {
    send_diff >>= 1;
    arrival_diff >>= 1;
  }
  UpdateDownlink(bwe, rtp_seq, samples / 16, bwe->last_send_ts16 + send_diff,
                 bwe->last_arrival_ts16 + arrival_diff, packet_bytes);
  return 0;
}

void UpdateDownlink(BandwidthEstimator* bwe, uint16_t rtp_seq, int frame_ms, uint32_t send_ts,
                    uint32_t arrival_ts, size_t packet_bytes) {
  const int F = frame_ms;
  const float B = static_cast<float>(packet_bytes);
  if (F != bwe->last_frame_ms)
    bwe->header_rate = kHeaderBytes * 8 * 1000.0f / F;
  const float far_rate = B * 8000.0f / F + bwe->header_rate;

  if (arrival_ts < bwe->last_arrival_ts16) {
    // The arrival clock wrapped: start over from this packet.
    bwe->last_arrival_ts16 = arrival_ts;
    bwe->window_start_ts = arrival_ts;
    bwe->decay_ref_ts = arrival_ts + 48000;
    bwe->window_packets = 0;
    bwe->last_frame_ms = F;
    bwe->last_far_rate = far_rate;
    bwe->last_seq = rtp_seq;
    return;
  }
  ++bwe->window_packets;

  float correction = 1.0f;
  bool reset = false;
  if (bwe->estimate_updates <= 0) {
    bwe->window_start_ts = arrival_ts;
    bwe->decay_ref_ts = arrival_ts + 48000;
    bwe->window_packets = 0;
    ++bwe->estimate_updates;
  } else {
    if (bwe->hold_packets > 0)
      --bwe->hold_packets;
    if (bwe->late_hold > 0)
      --bwe->late_hold;
    const int64_t ds = static_cast<int32_t>(send_ts - bwe->last_send_ts16);
    if (ds <= 32 * F) {
      const double elapsed_ms = static_cast<int32_t>(arrival_ts - bwe->window_start_ts) / 16.0;
      if (elapsed_ms > 3000) {
        const int frames = static_cast<int>(elapsed_ms / F);
        if (frames > 0 && static_cast<float>(bwe->window_packets) / frames > 0.9f) {
          double since = static_cast<int32_t>(arrival_ts - bwe->decay_ref_ts) / 16.0;
          if (since < 0)
            since = 0;
          const double p = pow(0.99995, since);
          if (p == 0.0)
            bwe->down_bw_inverse = 1.0f / 24666.666f;
          else
            bwe->down_bw_inverse = static_cast<float>(bwe->down_bw_inverse / p);
          if (bwe->fast_link_down && bwe->fast_link_up && bwe->down_bw_inverse > 0.000066f)
            bwe->down_bw_inverse = 0.000066f;
          bwe->decay_ref_ts = arrival_ts;
        } else {
          RestartWindow(bwe, arrival_ts);
        }
      }
    } else {
      RestartWindow(bwe, arrival_ts);
    }

    if (F != bwe->last_frame_ms) {
      bwe->estimate_updates = 10;
      bwe->header_rate = kHeaderBytes * 8 * 1000.0f / F;
      bwe->down_bw_inverse = 1.0f / (bwe->down_bw + bwe->header_rate);
    }

    const int64_t da = static_cast<int32_t>(arrival_ts - bwe->last_arrival_ts16);
    const int64_t lateness = ds > 0 ? da - ds : da - 16 * F;
    if (lateness > 0 && bwe->late_hold == 0) {
      bwe->late_total += static_cast<float>(lateness);
      ++bwe->late_packets;
    } else {
      bwe->late_total = 0;
      bwe->late_packets = 0;
    }
    if (bwe->late_packets > 50) {
      const float mean_late_ms = bwe->late_total / 16.0f / bwe->late_packets;
      correction = F / (F + mean_late_ms);
      reset = true;
      bwe->late_hold = static_cast<int16_t>(bwe->late_total / 16.0f / 30.0f);
    }

    if (rtp_seq == static_cast<uint16_t>(bwe->last_seq + 1)) {
      const bool fast = bwe->fast_link_down && bwe->fast_link_up;
      const bool waiting = bwe->hold_packets > 0 || bwe->late_hold > 0;
      if (!fast && da > 16 * F && !waiting) {
        if (lateness > 8000) {
          correction = 0.7f;
          bwe->hold_packets = 55;
          reset = true;
        } else if (lateness > 5120) {
          correction = 0.8f;
          bwe->hold_packets = 44;
          reset = true;
        }
      }
      float weight = bwe->estimate_updates < 100 ? 1.0f / (bwe->estimate_updates + 1) : 0.01f;
      if (bwe->last_far_rate > bwe->down_bw_smooth && far_rate > bwe->down_bw_smooth &&
          bwe->hold_packets == 0 && bwe->late_hold == 0) {
        ++bwe->estimate_updates;
        int64_t clamped = da;
        if (clamped < 16 * F - 160)
          clamped = 16 * F - 160;
        if (clamped > 16 * F + 400)
          clamped = 16 * F + 400;
        float inverse = clamped / ((B + kHeaderBytes) * 8.0f * 16000.0f);
        const float floor_inverse = 1.0f / (56000.0f + bwe->header_rate);
        if (inverse < floor_inverse)
          inverse = floor_inverse;
        bwe->down_bw_inverse = weight * inverse + (1 - weight) * bwe->down_bw_inverse;
        RestartWindow(bwe, arrival_ts);
      }
      const float projected_ms = (B + kHeaderBytes) * 8000.0f / bwe->down_bw_smooth;
      const float noise = da / 16.0f - projected_ms;
      bwe->down_jitter = weight * fabsf(noise) + (1 - weight) * bwe->down_jitter;
      if (bwe->down_jitter > 10.0f)
        bwe->down_jitter = 10.0f;
      bwe->down_jitter_fast_abs = 0.05f * fabsf(noise) + 0.95f * bwe->down_jitter_fast_abs;
      bwe->down_jitter_fast = 0.05f * noise + 0.95f * bwe->down_jitter_fast;
    }
  }

  const float low_inverse = 1.0f / (56000.0f + bwe->header_rate);
  const float high_inverse = 1.0f / (10000.0f + bwe->header_rate);
  if (bwe->down_bw_inverse < low_inverse)
    bwe->down_bw_inverse = low_inverse;
  if (bwe->down_bw_inverse > high_inverse)
    bwe->down_bw_inverse = high_inverse;
  bwe->last_frame_ms = F;
  bwe->last_far_rate = far_rate;
  bwe->last_seq = rtp_seq;
  bwe->last_arrival_ts16 = arrival_ts;
  bwe->last_send_ts16 = send_ts;
  bwe->down_max_delay = 3.0f * bwe->down_jitter;
  bwe->down_bw = static_cast<int>(1.0f / bwe->down_bw_inverse - bwe->header_rate);

  if (reset) {
    int bw = static_cast<int>(correction * bwe->down_bw);
    bwe->down_bw = bw < 10000 ? 10000 : bw;
    bwe->down_bw_smooth = bwe->down_bw + bwe->header_rate;
    bwe->down_bw_sent_avg = static_cast<float>(bwe->down_bw);
    bwe->down_jitter_fast = 0;
    bwe->down_bw_inverse = 1.0f / (bwe->down_bw + bwe->header_rate);
    bwe->estimate_updates = 1;
    bwe->late_total = 0;
    bwe->late_packets = 0;
  }
}

void IndexForPeer(BandwidthEstimator* bwe, int decoder_khz, int* index, int* jitter_flag) {
  int d = static_cast<int>(bwe->down_max_delay);
  d = d < 5 ? 5 : d > 25 ? 25 : d;
  const float q = 0.9f * bwe->down_delay_sent_avg;
  if (q + 2.5f - d > d - q - 0.5f) {
    *jitter_flag = 0;
    bwe->down_delay_sent_avg = q + 0.5f;
  } else {
    *jitter_flag = 1;
    bwe->down_delay_sent_avg = q + 2.5f;
  }

  const float j = bwe->down_jitter_fast_abs > 0 ? bwe->down_jitter_fast / bwe->down_jitter_fast_abs
                                                : 0.0f;
  int rate = static_cast<int>(bwe->down_bw * (1.0f - j * (0.15f + 0.15f * j * j)));
  rate = rate < 10000 ? 10000 : rate > 56000 ? 56000 : rate;

  const float* table = decoder_khz == 16 ? kBottleneck16 : kBottleneck32;
  const int top = decoder_khz == 16 ? 11 : 23;
  int lo = 0, hi = top;
  while (hi > lo + 1) {
    const int mid = (lo + hi) / 2;
    if (rate > table[mid])
      lo = mid;
    else
      hi = mid;
  }
  const float u = 0.9f * bwe->down_bw_sent_avg - rate;
  const int chosen = fabsf(0.1f * table[hi] + u) > fabsf(0.1f * table[lo] + u) ? lo : hi;
  bwe->down_bw_sent_avg = 0.9f * bwe->down_bw_sent_avg + 0.1f * table[chosen];
  *index = decoder_khz == 16 ? chosen + 12 * *jitter_flag : chosen;
  bwe->down_bw_smooth = 0.9f * bwe->down_bw_smooth + 0.1f * (rate + bwe->header_rate);
}

int UplinkBandwidth(const BandwidthEstimator* bwe) {
  const int v = static_cast<int>(bwe->up_bw);
  return v < 10000 ? 10000 : v > 56000 ? 56000 : v;
}

int UplinkMaxDelay(const BandwidthEstimator* bwe) {
  const int v = static_cast<int>(bwe->up_max_delay);
  return v < 5 ? 5 : v > 25 ? 25 : v;
}

void InitRateModel(RateModel* model) {
  memset(model, 0, sizeof(*model));
  model->startup_left = 15;
  model->queued_ms = 1.0;
}

int RateModelMinimumBytes(RateModel* model, int stream_bytes, int frame_samples,
                          double bottleneck, double max_delay_ms, int bandwidth_khz) {
  const double N = frame_samples;
  const double R = bottleneck;
  const double D = max_delay_ms;
  double min_rate = 0;
  if (model->startup_left > 0) {
    const int old = model->startup_left--;
    if (old <= 5)
      min_rate = bandwidth_khz == 8 ? 20000.0 : 56000.0;
  } else if (model->burst_left > 0) {
    if (model->queued_ms < 2.0 / 3.0 * D) {
      min_rate = (1.0 + 16.0 * D / (3.0 * N)) * R;
    } else {
      min_rate = (1.0 + 16.0 * (D - model->queued_ms) / N) * R;
      if (min_rate < 1.04 * R)
        min_rate = 1.04 * R;
    }
    --model->burst_left;
  }
  const int min_bytes = static_cast<int>(N * min_rate / 128000.0);
  const int sent = stream_bytes > min_bytes ? stream_bytes : min_bytes;
  const int frame_ms = frame_samples / 16;
  if (sent * 8.0 * 16000.0 / N > 1.01 * R) {
    if (model->over_last) {
      model->since_over_ms -= 250;
      if (model->since_over_ms < 0)
        model->since_over_ms = 0;
    } else {
      model->since_over_ms += frame_ms;
      model->over_last = 1;
    }
  } else {
    model->over_last = 0;
    model->since_over_ms += frame_ms;
  }
  if (model->since_over_ms > 500 && model->burst_left == 0)
    model->burst_left = model->over_last ? 2 : 3;
  model->queued_ms += sent * 8000.0 / R - frame_ms;
  if (model->queued_ms < 0)
    model->queued_ms = 0;
  return min_bytes;
}

void RateModelUpdate(RateModel* model, int stream_bytes, int frame_samples, double bottleneck) {
  model->startup_left = 0;
  model->queued_ms += stream_bytes * 8000.0 / bottleneck - frame_samples / 16;
  if (model->queued_ms < 0)
    model->queued_ms = 0;
}

int NextFrameLength(double rate_bps, int frame_samples) {
  switch (frame_samples) {
    case 320:
      return rate_bps < 20000 ? 480 : 320;
    case 480:
      if (rate_bps < 18000)
        return 960;
      if (rate_bps > 1000000)
        return 320;
      return 480;
    case 960:
      return rate_bps >= 27000 ? 480 : 960;
    default:
      return frame_samples;
  }
}

double TargetSnrDb(double rate_bps, int frame_samples) {
  switch (frame_samples) {
    case 320:
      return -30.0 + 0.8 * rate_bps / 1000.0;
    case 480:
      return -23.0 + 0.48 * rate_bps / 1000.0;
    case 960:
      return -23.0 + 0.53 * rate_bps / 1000.0;
    default:
      return 0.0;
  }
}

}  // namespace isac
}  // namespace webrtc
