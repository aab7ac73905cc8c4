#pragma once

// The duration clock of one track of an MP4 writer: sample durations in
// milliseconds from the frames' stamps, kept in step with the other track.

#include <stdint.h>

struct DurationClock {
  int64_t last = 0;
  int64_t start = 0;
  // The other track's total when this track started.
  int64_t offset = 0;
  uint32_t total = 0;

  void clear() { *this = DurationClock(); }
};

// The duration of the video frame stamped |stamp| (0: now, from the
// runtime base's clock), corrected towards |audio| when |correct|;
// advances |video|. |owner| names the writer in log lines.
uint32_t NextVideoDuration(DurationClock& video,
                           const DurationClock& audio,
                           int64_t stamp,
                           bool correct,
                           const void* owner);
