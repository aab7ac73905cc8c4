#include "webrtc/modules/pacing/bitrate_prober.h"

#include <algorithm>
#include <sstream>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

const int kNumProbes = 2;
const float kProbeBitrateMultipliers[kNumProbes] = {3.0f, 6.0f};
const int kPacketsPerProbe = 5;
// A gap shorter than this cannot be measured by the far end.
const int kMinProbeDeltaMs = 1;
// A probe packet later than this would spoil the train's spacing.
const int kMaxProbeDelayMs = 3;

// The time in ms to send |packet_size| bytes at |bitrate_bps|. Only called
// with rates from the probe list, which never holds 0.
int ComputeDeltaFromBitrate(size_t packet_size, int bitrate_bps) {
  // The name is the one the other platform's logs show, kept so that logs
  // of both compare line by line.
  LOG(LS_INFO) << "webrtc::`anonymous-namespace'::ComputeDeltaFromBitrate"
               << ": " << "bitrate_bps = " << bitrate_bps
               << ",packet_size = " << packet_size;
  return static_cast<int>(static_cast<int64_t>(packet_size) * 8000 /
                          bitrate_bps);
}

}  // namespace

BitrateProber::BitrateProber()
    : probing_state_(kDisabled),
      packet_size_last_send_(0),
      time_last_send_ms_(-1) {}

void BitrateProber::SetEnabled(bool enable) {
  if (enable) {
    if (probing_state_ == kDisabled) {
      probing_state_ = kAllowed;
      LOG(LS_INFO) << "Initial bandwidth probing enabled";
    }
  } else {
    probing_state_ = kDisabled;
    LOG(LS_INFO) << "Initial bandwidth probing disabled";
  }
}

bool BitrateProber::IsProbing() const {
  return probing_state_ == kProbing;
}

void BitrateProber::MaybeInitializeProbe(int bitrate_bps) {
  if (probing_state_ != kAllowed)
    return;
  probe_bitrates_.clear();
  std::stringstream bitrate_log;
  bitrate_log << "Start probing for bandwidth, bitrates:";
  for (int i = 0; i < kNumProbes; ++i) {
    const int rate = static_cast<int>(kProbeBitrateMultipliers[i] *
                                      static_cast<float>(bitrate_bps));
    bitrate_log << " " << rate;
    if (rate == 0) {
      LOG(LS_INFO) << "webrtc::BitrateProber::MaybeInitializeProbe" << ": "
                   << "bitrates_bps [" << i << "] = " << 0;
      continue;
    }
    // One extra packet in front of the first train: the far end measures
    // gaps, so the first gap needs a packet before it.
    if (i == 0)
      probe_bitrates_.push_back(rate);
    for (int j = 0; j < kPacketsPerProbe; ++j)
      probe_bitrates_.push_back(rate);
  }
  bitrate_log << ", num packets: " << probe_bitrates_.size();
  LOG(LS_INFO) << bitrate_log.str();
  probing_state_ = kProbing;
}

int BitrateProber::TimeUntilNextProbe(int64_t now_ms) {
  if (probing_state_ != kDisabled && probe_bitrates_.empty())
    probing_state_ = kWait;
  if (probe_bitrates_.empty())
    return -1;
  int time_until_probe_ms = 0;
  if (packet_size_last_send_ > 0 && probing_state_ == kProbing) {
    const int next_delta_ms = ComputeDeltaFromBitrate(
        packet_size_last_send_, probe_bitrates_.front());
    time_until_probe_ms =
        next_delta_ms - static_cast<int>(now_ms - time_last_send_ms_);
    if (next_delta_ms < kMinProbeDeltaMs ||
        time_until_probe_ms < -kMaxProbeDelayMs) {
      probing_state_ = kWait;
      LOG(LS_INFO) << "Next delta too small, stop probing.";
      time_until_probe_ms = 0;
    }
  }
  return std::max(time_until_probe_ms, 0);
}

void BitrateProber::PacketSent(int64_t now_ms, size_t packet_size) {
  packet_size_last_send_ = packet_size;
  time_last_send_ms_ = now_ms;
  if (probing_state_ != kProbing)
    return;
  if (!probe_bitrates_.empty())
    probe_bitrates_.pop_front();
}

size_t BitrateProber::RecommendedPacketSize() const {
  return packet_size_last_send_;
}

}  // namespace webrtc
