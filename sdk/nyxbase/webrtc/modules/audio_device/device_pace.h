#pragma once

#include <stdint.h>

namespace webrtc {

class Clock;

// Paces a device thread by the clock while its device does not. A device
// that is always ready (ALSA's null PCM takes any amount of playout at once
// and has a full buffer of capture at any time) would otherwise be served
// as fast as the thread runs, pulling the jitter buffer and the mixer, or
// pushing the encoder, hundreds of times faster than real time. A device
// that keeps its own pace is left alone.
class DevicePace {
 public:
  // Blocks of |block_ms| each; |clock| is not owned.
  DevicePace(Clock* clock, int block_ms);

  // Whether the next block may be served now; asked before each block, so
  // that a device found without a pace of its own is paced from then.
  bool Due();
  // A block was served: written to a render device, which then holds
  // |padding_frames|, or delivered from a capture device, which still has
  // |waiting_frames| to read.
  void Written(int padding_frames, int block_frames) {
    Served(padding_frames >= block_frames);
  }
  void Delivered(int waiting_frames, int block_frames) {
    Served(waiting_frames < block_frames);
  }
  // How long the thread may sleep before a block is due: 0 while the
  // device keeps its own pace or a block is due, else at most one block.
  int64_t WaitMs() const;
  // Whether the clock paces the thread now.
  bool pacing() const { return next_due_ms_ >= 0; }

 private:
  // A device that still holds what it was given (render) or has no block
  // ready right after one was taken (capture) keeps its own pace.
  void Served(bool device_keeps_pace);

  Clock* const clock_;
  const int block_ms_;
  // When the next block is due; -1 while the device keeps its own pace.
  int64_t next_due_ms_;
  // When Due last said yes.
  int64_t served_ms_;
};

}  // namespace webrtc
