#pragma once

#include <stddef.h>
#include <stdint.h>

// iSAC's in-band channel estimate. The receiving side measures the arrival
// of the peer's packets and answers with a bandwidth index (0..23) and a
// jitter flag inside its own packets; the sending side turns the indices it
// receives into its uplink estimate. Timestamps are in 16 kHz units, times
// in ms, rates in bit/s.

namespace webrtc {
namespace isac {

struct BandwidthEstimator {
  int last_frame_ms;
  int last_seq;
  uint32_t last_send_ts16;
  uint32_t last_arrival_ts16;
  float last_far_rate;
  uint32_t window_start_ts;
  uint32_t decay_ref_ts;
  int estimate_updates;
  int down_bw;
  float down_bw_inverse;
  float down_bw_smooth;
  float down_bw_sent_avg;
  float down_jitter;
  float down_jitter_fast;
  float down_jitter_fast_abs;
  float down_max_delay;
  float down_delay_sent_avg;
  float header_rate;
  float up_bw;
  float up_max_delay;
  int window_packets;
  int fast_count_down;
  int fast_link_down;
  int fast_count_up;
  int fast_link_up;
  int hold_packets;
  uint32_t raw_send_ts;
  uint32_t raw_arrival_ts;
  int late_packets;
  float late_total;
  int16_t late_hold;
};

// Paces the sender: filler during the start-up burst and after long quiet
// periods, and the bytes still queued in the bottleneck.
struct RateModel {
  int over_last;
  int since_over_ms;
  int burst_left;
  int startup_left;
  double queued_ms;
};

constexpr int kBandwidthIndexMax = 23;

// Encoder and decoder rates in kHz (16 or 32); another value leaves that
// side's fields as they are.
void InitBandwidthEstimator(BandwidthEstimator* bwe, int encoder_khz, int decoder_khz);

// One received packet (its first bytes carry frame length and bandwidth
// index). Answers 0 or a negated error code.
int UpdateFromPacket(BandwidthEstimator* bwe, const uint8_t* packet, size_t packet_bytes,
                     uint16_t rtp_seq, uint32_t send_ts, uint32_t arrival_ts,
                     int encoder_khz, int decoder_khz);
int UpdateUplinkFromIndex(BandwidthEstimator* bwe, int index, int encoder_khz);
int UpdateUplinkJitter(BandwidthEstimator* bwe, int flag);
// The downlink update alone (frame length in ms, timestamps at 16 kHz).
void UpdateDownlink(BandwidthEstimator* bwe, uint16_t rtp_seq, int frame_ms, uint32_t send_ts,
                    uint32_t arrival_ts, size_t packet_bytes);

// The index and jitter flag the encoder sends back to the peer.
void IndexForPeer(BandwidthEstimator* bwe, int decoder_khz, int* index, int* jitter_flag);
int UplinkBandwidth(const BandwidthEstimator* bwe);
int UplinkMaxDelay(const BandwidthEstimator* bwe);

void InitRateModel(RateModel* model);
// Adaptive mode: the least size of this packet, in bytes.
int RateModelMinimumBytes(RateModel* model, int stream_bytes, int frame_samples,
                          double bottleneck, double max_delay_ms, int bandwidth_khz);
// Fixed-rate mode: accounts a sent packet.
void RateModelUpdate(RateModel* model, int stream_bytes, int frame_samples, double bottleneck);

// Adaptive frame length from the lower band's rate; the target SNR in dB.
int NextFrameLength(double rate_bps, int frame_samples);
double TargetSnrDb(double rate_bps, int frame_samples);

// The bottleneck quantisation tables (16 kHz: 12 entries; 32 kHz: 24).
extern const float kBottleneck16[12];
extern const float kBottleneck32[24];

}  // namespace isac
}  // namespace webrtc
