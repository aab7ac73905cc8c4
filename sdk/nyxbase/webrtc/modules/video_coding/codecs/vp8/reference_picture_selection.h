#pragma once

// Reference picture selection for VP8 in feedback mode: the encoder makes
// a frame a new long-term reference (golden or alt-ref by turns), and once
// the receiver acknowledges it (RPSI), predicts from it after a loss (SLI)
// instead of sending a key frame. Times are RTP time stamps (90 kHz).

#include <stdint.h>

namespace webrtc {

class ReferencePictureSelection {
 public:
  ReferencePictureSelection();

  void Init();
  void ReceivedRPSI(int rpsi_picture_id);
  // True when a refresh is wanted: more than one round trip since the last.
  bool ReceivedSLI(uint32_t now_ts);
  // libvpx frame flags for the next frame.
  int EncodeFlags(int picture_id, bool send_refresh, uint32_t now_ts);
  void EncodedKeyFrame(int picture_id);
  void SetRtt(int64_t rtt_ms);

 private:
  static int64_t TimestampDiff(uint32_t new_ts, uint32_t old_ts);

  const double kRttConfidence;
  bool update_golden_next_;
  bool established_golden_;
  bool received_ack_;
  int last_sent_ref_picture_id_;
  uint32_t last_sent_ref_update_time_;
  int established_ref_picture_id_;
  uint32_t last_refresh_time_;
  int64_t rtt_;
};

}  // namespace webrtc
