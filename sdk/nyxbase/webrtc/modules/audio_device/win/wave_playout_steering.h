#pragma once

// How many 10 ms blocks the wave device keeps queued for playout. Each pass
// measures the delay the queue holds (from the written sample count and the
// device's play position, whose counter may wrap at any power of two), and
// decides whether to write a block and when to look again: a queue that runs
// empty raises the target, a steady one lets it fall back, and a device
// clock that falls behind ours (drift) raises the floor for good.

#include <stdint.h>

namespace webrtc {

class WavePlayoutSteering {
 public:
  static constexpr int kMaxTargetMs = 150;
  static constexpr int kBlockSamples = 480;

  WavePlayoutSteering();

  // The state at playout initialisation.
  void Reset();
  // The drift watch at playout start: the hold counter at 20.
  void StartDriftWatch();

  void SetFixedDelay(bool fixed, int delay_ms);

  // The delay in ms the device still has queued, given its play position
  // (a counter of samples that wraps), the headers still queued at it and
  // the millisecond clock. Runs the drift watch.
  int MeasureDelay(uint32_t played, int queued_headers, int64_t now_ms);

  // One playout pass at |now_ms|: true when a block is to be written.
  bool Pass(uint32_t played, int queued_headers, int64_t now_ms);
  // A block went to the device.
  void BlockWritten() { written_ += kBlockSamples; }

  int target_delay_ms() const { return target_delay_ms_; }
  int minimum_delay_ms() const { return minimum_delay_ms_; }
  int check_interval_ms() const { return check_interval_ms_; }
  int playout_delay_ms() const { return playout_delay_ms_; }
  int drift_problems() const { return drift_problems_; }
  int drift() const { return drift_; }
  // Read and clear.
  bool TakeWarning();
  uint32_t written() const { return written_; }

 private:
  bool fixed_ = false;
  int fixed_delay_ms_ = 80;
  int target_delay_ms_ = 80;
  int minimum_delay_ms_ = 20;
  int minimum_ceiling_ms_ = 65;
  int check_interval_ms_ = 10;
  int pass_counter_ = 0;
  bool start_up_ = true;
  int empty_buffer_counter_ = 0;
  int playout_delay_ms_ = 0;

  uint32_t written_ = 0;
  uint32_t previous_played_ = 0;

  int drift_ = 0;
  int64_t previous_offset_ = 0;
  int hold_ = 0;
  int64_t previous_pass_ms_ = 0;
  bool have_previous_pass_ = false;
  int drift_problems_ = 0;
  bool warning_ = false;
};

// The size a device sample counter wraps at, judged from the value it had
// before it jumped back: the power of two 2^(n+1) where 2^n is the largest
// of 2^30 .. 2^15 below |previous|.
uint32_t WaveCounterWrap(uint32_t previous);

}  // namespace webrtc
