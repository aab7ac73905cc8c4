#pragma once

namespace webrtc {

// What the previous playout block was; the operations that follow fade
// from it (normal after concealment or comfort noise) or continue it.
enum LastMode {
  kLastNormal,
  kLastExpand,
  kLastMerge,
  kLastAccelerateSuccess,
  kLastAccelerateLowEnergy,
  kLastAccelerateFail,
  kLastPreemptiveSuccess,
  kLastPreemptiveLowEnergy,
  kLastPreemptiveFail,
  kLastCngPacket,
  kLastCodecInternalCng,
  kLastDtmf,
  kLastError
};

}  // namespace webrtc
