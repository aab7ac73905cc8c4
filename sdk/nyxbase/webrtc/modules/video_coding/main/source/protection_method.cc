#include "webrtc/modules/video_coding/main/source/protection_method.h"

#include <math.h>

#include <algorithm>

#include "webrtc/modules/video_coding/main/source/xor_code_rate_table.h"

namespace webrtc {

namespace {
// Share of the bit rate in the base layer by layer count (1 to 4).
const float kBaseLayerShare[4] = {1.0f, 0.6f, 0.4f, 0.25f};
const int kFecMaxRateIndex = kXorRateRows - 1;
const int kMaxLossIndex = kXorLossColumns - 1;
const int kMaxProtectionFactor = 128;
const int kMaxFecFrames = 6;
}  // namespace

VCMProtectionParameters::VCMProtectionParameters()
    : rtt(0),
      lossPr(0.0f),
      bitRate(0.0f),
      packetsPerFrame(0.0f),
      packetsPerFrameKey(0.0f),
      frameRate(0.0f),
      keyFrameSize(0.0f),
      fecRateDelta(0),
      fecRateKey(0),
      codecWidth(0),
      codecHeight(0),
      numLayers(1) {}

VCMProtectionMethod::VCMProtectionMethod()
    : effective_packet_loss_(0),
      protection_factor_k_(0),
      protection_factor_d_(0),
      scale_prot_key_(2.0f),
      max_payload_size_(1460),
      corr_fec_cost_(1.0f),
      use_uep_protection_k_(false),
      use_uep_protection_d_(true),
      type_(kProtNone) {}

VCMProtectionMethod::~VCMProtectionMethod() {}

VCMNackMethod::VCMNackMethod() {
  type_ = kProtNack;
}

bool VCMNackMethod::UpdateParameters(const VCMProtectionParameters*) {
  // Retransmission repairs everything: no FEC, nothing left for the
  // encoder to be robust against.
  effective_packet_loss_ = 0;
  return true;
}

VCMFecMethod::VCMFecMethod() {
  type_ = kProtFec;
}

int VCMFecMethod::BitsPerFrame(const VCMProtectionParameters* p) const {
  int layers = std::max(1, p->numLayers);
  const float share = kBaseLayerShare[std::min(layers, 4) - 1];
  const float base_frame_rate =
      p->frameRate * static_cast<float>(pow(0.5, layers - 1));
  if (base_frame_rate <= 0.0f)
    return 0;
  return static_cast<int>(p->bitRate * share / base_frame_rate);
}

bool VCMFecMethod::ProtectionFactor(const VCMProtectionParameters* p) {
  const uint8_t packet_loss = static_cast<uint8_t>(255 * p->lossPr);
  if (packet_loss == 0) {
    protection_factor_k_ = 0;
    protection_factor_d_ = 0;
    return true;
  }
  const int bits_per_frame = BitsPerFrame(p);
  const uint8_t avg_total_packets = static_cast<uint8_t>(
      bits_per_frame * 1000.0f / (8.0f * max_payload_size_) + 0.5f);
  // Smaller pictures need more protection at the same bits per frame.
  float resolution_factor = 1.0f;
  const float pixels = static_cast<float>(p->codecWidth) * p->codecHeight;
  if (pixels > 0.0f)
    resolution_factor =
        1.0f / static_cast<float>(pow(pixels / (704.0f * 576.0f), 0.3f));
  const uint16_t effective_rate =
      static_cast<uint16_t>(resolution_factor * bits_per_frame);

  const int rate_index = std::max(
      0, std::min((static_cast<int>(effective_rate) - 5) / 5, kFecMaxRateIndex));
  const int loss_index = std::min<int>(packet_loss, kMaxLossIndex);

  int delta = XorCodeRate(rate_index, loss_index);
  // With any loss and more than one packet a frame, at least one FEC
  // packet in five.
  if (packet_loss > 0 && static_cast<uint8_t>(1 + avg_total_packets) > 1)
    delta = std::max(delta, 51);
  delta = std::min(delta, kMaxProtectionFactor);

  // Key frames are larger: look them up at a higher rate.
  int boost = 2;
  const int delta_packets = static_cast<int>(p->packetsPerFrame + 0.5f);
  if (delta_packets > 0) {
    const int key_packets = static_cast<int>(p->packetsPerFrameKey + 0.5f);
    boost = std::max(2, key_packets / delta_packets);
  }
  const int key_rate_index = std::max(
      0, std::min(1 + (boost * effective_rate - 5) / 5, kFecMaxRateIndex));
  int key = XorCodeRate(key_rate_index, loss_index);
  key = std::max(
      {loss_index,
       std::min(static_cast<int>(scale_prot_key_ * delta), kMaxProtectionFactor),
       key});
  key = std::min(key, kMaxProtectionFactor);

  protection_factor_d_ = static_cast<uint8_t>(delta);
  protection_factor_k_ = static_cast<uint8_t>(key);

  // Very few FEC packets a frame cost more than they look.
  const float estimated_fec_packets =
      0.5f + delta * (1.0f + bits_per_frame * 1000.0f / (8.0f * max_payload_size_) +
                      0.5f) / 255.0f;
  corr_fec_cost_ = 1.0f;
  if (estimated_fec_packets < 1.1f && delta < 85)
    corr_fec_cost_ = 0.5f;
  if (estimated_fec_packets < 0.9f && delta < 85)
    corr_fec_cost_ = 0.0f;

  use_uep_protection_k_ = false;
  use_uep_protection_d_ = false;
  return true;
}

void VCMFecMethod::ConvertFecRate() {
  auto convert = [](uint8_t f) {
    return static_cast<uint8_t>(
        std::min(255.0f, 0.5f + 255.0f * f / (255.0f - f)));
  };
  protection_factor_d_ = convert(protection_factor_d_);
  protection_factor_k_ = convert(protection_factor_k_);
}

bool VCMFecMethod::UpdateParameters(const VCMProtectionParameters* p) {
  ProtectionFactor(p);
  effective_packet_loss_ = 0;
  ConvertFecRate();
  return true;
}

VCMNackFecMethod::VCMNackFecMethod(int64_t low_rtt_nack_threshold_ms,
                                   int64_t high_rtt_nack_threshold_ms)
    : low_rtt_nack_threshold_ms_(low_rtt_nack_threshold_ms),
      high_rtt_nack_threshold_ms_(high_rtt_nack_threshold_ms),
      max_frames_fec_(1) {
  type_ = kProtNackFec;
}

bool VCMNackFecMethod::BitRateTooLowForFec(
    const VCMProtectionParameters* p) const {
  const int64_t pixels = static_cast<int64_t>(p->codecWidth) * p->codecHeight;
  int limit_bytes;
  if (pixels <= 352 * 288)
    limit_bytes = 400;
  else if (pixels <= 640 * 480)
    limit_bytes = 700;
  else
    limit_bytes = 1000;
  const int bytes_per_frame = BitsPerFrame(p) * 1000 / 8;
  return bytes_per_frame < limit_bytes && p->numLayers < 3 && p->rtt < 200;
}

bool VCMNackFecMethod::UpdateParameters(const VCMProtectionParameters* p) {
  ProtectionFactor(p);
  if (low_rtt_nack_threshold_ms_ == -1 || p->rtt < low_rtt_nack_threshold_ms_) {
    // NACK alone repairs delta frames this close.
    protection_factor_d_ = 0;
  }
  effective_packet_loss_ = 0;

  const int layers = std::max(1, p->numLayers);
  if (layers > 2) {
    max_frames_fec_ = 1;
  } else {
    const float base_rate = p->frameRate / static_cast<float>(1 << (layers - 1));
    const int frames = static_cast<int>(
        2.0f * base_rate * static_cast<float>(p->rtt) / 1000.0f + 0.5f);
    max_frames_fec_ = std::min(std::max(1, frames), kMaxFecFrames);
  }

  if (BitRateTooLowForFec(p)) {
    protection_factor_k_ = 0;
    protection_factor_d_ = 0;
  }
  ConvertFecRate();
  return true;
}

}  // namespace webrtc
