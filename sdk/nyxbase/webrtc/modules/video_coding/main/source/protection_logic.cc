#include "webrtc/modules/video_coding/main/source/protection_logic.h"

#include <algorithm>

namespace webrtc {

namespace {
const float kFilterAlpha = 0.9999f;
const int64_t kLossEntryMs = 1000;
const int64_t kLossHistoryMs = 10000;
}  // namespace

VCMProtectionLogic::VCMProtectionLogic(int64_t now_ms)
    : rtt_(0),
      loss_pr_(0.0f),
      bit_rate_(0.0f),
      frame_rate_(0.0f),
      key_frame_size_(0.0f),
      fec_rate_key_(0),
      fec_rate_delta_(0),
      last_pr_update_ms_(0),
      last_packets_per_frame_update_ms_(0),
      last_packets_per_frame_update_key_ms_(0),
      loss_pr_255_(kFilterAlpha),
      short_max_loss_pr_255_(0),
      packets_per_frame_(kFilterAlpha),
      packets_per_frame_key_(kFilterAlpha),
      codec_width_(0),
      codec_height_(0),
      num_layers_(1) {
  Reset(now_ms);
}

VCMProtectionLogic::~VCMProtectionLogic() {}

void VCMProtectionLogic::SetMethod(VCMProtectionMethodType type) {
  if (method_ && method_->Type() == type)
    return;
  method_.reset();
  switch (type) {
    case kProtNack:
      method_.reset(new VCMNackMethod());
      break;
    case kProtFec:
      method_.reset(new VCMFecMethod());
      break;
    case kProtNackFec:
      method_.reset(new VCMNackFecMethod(20, -1));
      break;
    case kProtNone:
      break;
  }
  UpdateMethod();
}

VCMProtectionMethodType VCMProtectionLogic::SelectedType() const {
  return method_ ? method_->Type() : kProtNone;
}

void VCMProtectionLogic::UpdateFrameSize(uint16_t width, uint16_t height) {
  codec_width_ = width;
  codec_height_ = height;
}

void VCMProtectionLogic::UpdatePacketsPerFrame(float packets, int64_t now_ms) {
  packets_per_frame_.Apply(
      static_cast<float>(now_ms - last_packets_per_frame_update_ms_), packets);
  last_packets_per_frame_update_ms_ = now_ms;
}

void VCMProtectionLogic::UpdateKeyPacketsPerFrame(float packets,
                                                  int64_t now_ms) {
  packets_per_frame_key_.Apply(
      static_cast<float>(now_ms - last_packets_per_frame_update_key_ms_),
      packets);
  last_packets_per_frame_update_key_ms_ = now_ms;
}

void VCMProtectionLogic::UpdateMaxLossHistory(uint8_t loss, int64_t now_ms) {
  if (loss_history_[0].time_ms >= 0 &&
      now_ms - loss_history_[0].time_ms < kLossEntryMs) {
    // Still inside the newest entry's second.
    short_max_loss_pr_255_ = std::max(short_max_loss_pr_255_, loss);
    return;
  }
  if (loss_history_[0].time_ms != -1) {
    for (int i = kLossHistorySize - 2; i >= 0; --i)
      loss_history_[i + 1] = loss_history_[i];
  }
  if (short_max_loss_pr_255_ == 0)
    short_max_loss_pr_255_ = loss;
  loss_history_[0].max_loss = short_max_loss_pr_255_;
  loss_history_[0].time_ms = now_ms;
  short_max_loss_pr_255_ = 0;
}

uint8_t VCMProtectionLogic::MaxFilteredLossPr(int64_t now_ms) const {
  uint8_t max_found = short_max_loss_pr_255_;
  for (int i = 0; i < kLossHistorySize; ++i) {
    if (loss_history_[i].time_ms == -1 ||
        now_ms - loss_history_[i].time_ms > kLossHistoryMs)
      break;
    max_found = std::max<uint8_t>(max_found,
                                  static_cast<uint8_t>(loss_history_[i].max_loss));
  }
  return max_found;
}

uint8_t VCMProtectionLogic::FilteredLoss(int64_t now_ms,
                                         FilterPacketLossMode mode,
                                         uint8_t loss) {
  UpdateMaxLossHistory(loss, now_ms);
  loss_pr_255_.Apply(static_cast<float>(now_ms - last_pr_update_ms_), loss);
  last_pr_update_ms_ = now_ms;
  switch (mode) {
    case kNoFilter:
      return loss;
    case kAvgFilter:
      return static_cast<uint8_t>(loss_pr_255_.filtered() + 0.5f);
    case kMaxFilter:
      return MaxFilteredLossPr(now_ms);
  }
  return loss;
}

bool VCMProtectionLogic::UpdateMethod() {
  if (!method_)
    return false;
  current_parameters_.rtt = rtt_;
  current_parameters_.lossPr = loss_pr_;
  current_parameters_.bitRate = bit_rate_;
  current_parameters_.packetsPerFrame = packets_per_frame_.filtered();
  current_parameters_.packetsPerFrameKey = packets_per_frame_key_.filtered();
  current_parameters_.frameRate = frame_rate_;
  current_parameters_.keyFrameSize = key_frame_size_;
  current_parameters_.fecRateDelta = fec_rate_delta_;
  current_parameters_.fecRateKey = fec_rate_key_;
  current_parameters_.codecWidth = codec_width_;
  current_parameters_.codecHeight = codec_height_;
  current_parameters_.numLayers = num_layers_;
  return method_->UpdateParameters(&current_parameters_);
}

void VCMProtectionLogic::Reset(int64_t now_ms) {
  last_pr_update_ms_ = now_ms;
  last_packets_per_frame_update_ms_ = now_ms;
  last_packets_per_frame_update_key_ms_ = now_ms;
  loss_pr_255_.Reset(kFilterAlpha);
  packets_per_frame_.Reset(kFilterAlpha);
  packets_per_frame_key_.Reset(kFilterAlpha);
  for (LossEntry& e : loss_history_) {
    e.max_loss = -1;
    e.time_ms = -1;
  }
  short_max_loss_pr_255_ = 0;
  method_.reset();
}

}  // namespace webrtc
