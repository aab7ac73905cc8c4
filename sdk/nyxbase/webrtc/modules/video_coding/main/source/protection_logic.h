#pragma once

// The network and stream state that decides how much FEC the RTP sender
// adds and whether NACK repairs: round trip, filtered loss, rates, packets
// per frame, key-frame size and layers, with the one protection method in
// use.

#include <stdint.h>

#include <memory>

#include "webrtc/base/exp_filter.h"
#include "webrtc/modules/video_coding/main/source/protection_method.h"

namespace webrtc {

// How FilteredLoss filters.
enum FilterPacketLossMode {
  kNoFilter = 0,
  kAvgFilter = 1,
  kMaxFilter = 2,
};

class VCMProtectionLogic {
 public:
  explicit VCMProtectionLogic(int64_t now_ms);
  ~VCMProtectionLogic();

  // Nothing when |type| is already in use; kProtNone leaves no method.
  void SetMethod(VCMProtectionMethodType type);
  VCMProtectionMethod* SelectedMethod() const { return method_.get(); }
  VCMProtectionMethodType SelectedType() const;

  void UpdateRtt(int64_t rtt_ms) { rtt_ = rtt_ms; }
  void UpdateBitRate(float kbps) { bit_rate_ = kbps; }
  void UpdateFrameRate(float fps) { frame_rate_ = fps; }
  void UpdateFrameSize(uint16_t width, uint16_t height);
  void UpdateNumLayers(int layers) { num_layers_ = layers == 0 ? 1 : layers; }
  void UpdateKeyFrameSize(float bytes) { key_frame_size_ = bytes; }
  // 0-255.
  void UpdateFilteredLoss(uint8_t loss) { loss_pr_ = loss / 255.0f; }
  void UpdatePacketsPerFrame(float packets, int64_t now_ms);
  void UpdateKeyPacketsPerFrame(float packets, int64_t now_ms);

  // Records |loss| (0-255) and returns it filtered by |mode|.
  uint8_t FilteredLoss(int64_t now_ms, FilterPacketLossMode mode, uint8_t loss);

  // Hands the state to the method; false without one.
  bool UpdateMethod();

  void Reset(int64_t now_ms);

 private:
  static const int kLossHistorySize = 10;
  struct LossEntry {
    int max_loss;   // -1 empty
    int64_t time_ms;  // -1 empty
  };

  void UpdateMaxLossHistory(uint8_t loss, int64_t now_ms);
  uint8_t MaxFilteredLossPr(int64_t now_ms) const;

  std::unique_ptr<VCMProtectionMethod> method_;
  VCMProtectionParameters current_parameters_;
  int64_t rtt_;
  float loss_pr_;
  float bit_rate_;
  float frame_rate_;
  float key_frame_size_;
  uint8_t fec_rate_key_;
  uint8_t fec_rate_delta_;
  int64_t last_pr_update_ms_;
  int64_t last_packets_per_frame_update_ms_;
  int64_t last_packets_per_frame_update_key_ms_;
  rtc::ExpFilter loss_pr_255_;
  LossEntry loss_history_[kLossHistorySize];
  uint8_t short_max_loss_pr_255_;
  rtc::ExpFilter packets_per_frame_;
  rtc::ExpFilter packets_per_frame_key_;
  uint16_t codec_width_;
  uint16_t codec_height_;
  int num_layers_;
};

}  // namespace webrtc
