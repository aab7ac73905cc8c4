#pragma once

namespace webrtc {

// How a video sender protects frames with ULPFEC.
struct FecProtectionParams {
  // Protection factor in 1/256: FEC packets per media packet.
  int fec_rate;
  // Kept, without effect: every group is protected equally.
  bool use_uep_protection;
  // Frames one FEC group may span, at least 1.
  int max_fec_frames;
  // 0 random-loss masks, 1 bursty-loss masks.
  int fec_mask_type;
};

}  // namespace webrtc
