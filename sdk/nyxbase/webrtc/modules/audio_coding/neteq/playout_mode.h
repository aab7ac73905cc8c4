#pragma once

namespace webrtc {

// How the jitter buffer fills the gaps: on (concealment and time
// stretching), off (decoder concealment or zeros), fax (repeat the last
// block) and streaming (like on, with a drift-following target).
enum NetEqPlayoutMode {
  kPlayoutOn,
  kPlayoutOff,
  kPlayoutFax,
  kPlayoutStreaming
};

}  // namespace webrtc
