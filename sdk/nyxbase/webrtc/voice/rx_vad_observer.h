#pragma once

namespace webrtc {

// Told when the voice activity of a channel's playout changes: |vad_decision|
// 1 when the decoded audio is speech, 0 when it is not.
class RxVadObserver {
 public:
  virtual void OnRxVad(int channel, int vad_decision) = 0;

 protected:
  virtual ~RxVadObserver() {}
};

}  // namespace webrtc
