#pragma once

namespace webrtc {

// How the jitter buffer fills the gaps: on (concealment and time
// stretching), off (decoder concealment or zeros), fax (repeat the last
// block) and streaming (like on, with a drift-following target). Any int:
// a mode outside these makes no playout decider.
enum NetEqPlayoutMode : int {
  kPlayoutOn,
  kPlayoutOff,
  kPlayoutFax,
  kPlayoutStreaming
};

}  // namespace webrtc
