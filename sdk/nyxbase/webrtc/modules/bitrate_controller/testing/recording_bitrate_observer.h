#pragma once

#include <stdint.h>

#include <functional>
#include <vector>

#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"

namespace webrtc {
namespace testing {

// Keeps every notification a send bitrate controller or distributor makes,
// and can run a hook from inside one (to call back in).
class RecordingBitrateObserver : public SendBitrateObserver {
 public:
  struct Note {
    uint32_t ssrc;  // 0 for OnNetworkChanged and the controller's total
    uint32_t bitrate;
    uint8_t loss;
    int64_t rtt;
    bool per_ssrc;
  };

  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t fraction_loss,
                        int64_t rtt_ms) override {
    notes_.push_back(Note{0, bitrate_bps, fraction_loss, rtt_ms, false});
    if (hook_)
      hook_(notes_.back());
  }
  void OnSsrcNetworkChanged(uint32_t ssrc, uint32_t bitrate_bps,
                            uint8_t fraction_loss, int64_t rtt_ms) override {
    notes_.push_back(Note{ssrc, bitrate_bps, fraction_loss, rtt_ms, true});
    if (hook_)
      hook_(notes_.back());
  }

  void set_hook(std::function<void(const Note&)> hook) { hook_ = hook; }
  const std::vector<Note>& notes() const { return notes_; }
  void Reset() { notes_.clear(); }
  // The SSRCs of the notes, in order.
  std::vector<uint32_t> Ssrcs() const {
    std::vector<uint32_t> ssrcs;
    for (const Note& n : notes_)
      ssrcs.push_back(n.ssrc);
    return ssrcs;
  }
  uint32_t LastBitrate() const { return notes_.empty() ? 0 : notes_.back().bitrate; }

 private:
  std::vector<Note> notes_;
  std::function<void(const Note&)> hook_;
};

}  // namespace testing
}  // namespace webrtc
