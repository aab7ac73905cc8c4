#pragma once

namespace webrtc {

// What one 10 ms playout cycle does.
enum PlayoutOperation {
  kUndefined = -1,  // restart the playout timeline
  kOpNormal = 0,
  kOpMerge,
  kOpExpand,
  kOpAccelerate,
  kOpFastAccelerate,
  kOpPreemptiveExpand,
  kOpCngPacket,
  kOpCngNoPacket,
  kOpCodecInternalCng,
  kOpDtmf,
  kOpAlternativePlc,
  kOpAlternativePlcAdvance,
  kOpRepeatAudio,
  kOpRepeatAudioAdvance
};

}  // namespace webrtc
