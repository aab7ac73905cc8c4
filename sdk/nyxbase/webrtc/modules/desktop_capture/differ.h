#pragma once

// Finds the 32x32 blocks that changed between two frames of the same size
// and stride, and merges them into as few rectangles as the scan allows.

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/desktop_capture/desktop_region.h"

namespace webrtc {

class Differ {
 public:
  Differ(int width, int height, int bytes_per_pixel, int bytes_per_row);
  ~Differ();

  int width() const { return width_; }
  int height() const { return height_; }
  int bytes_per_pixel() const { return bytes_per_pixel_; }
  int bytes_per_row() const { return bytes_per_row_; }

  // |region| becomes the changed blocks, clipped to the frame.
  void CalcDirtyRegion(const uint8_t* prev_buffer, const uint8_t* curr_buffer,
                       DesktopRegion* region);

 private:
  void MarkDirtyBlocks(const uint8_t* prev_buffer, const uint8_t* curr_buffer);
  void MergeBlocks(DesktopRegion* region);
  // A block cut by the right or bottom edge, compared over its real size.
  bool PartialBlockDiffers(const uint8_t* prev_buffer,
                           const uint8_t* curr_buffer, int width,
                           int height) const;

  const int width_;
  const int height_;
  const int bytes_per_pixel_;
  const int bytes_per_row_;

  // One flag a block, with an extra column and row that stay 0 and stop the
  // merging scans.
  std::unique_ptr<uint8_t[]> diff_info_;
  int diff_info_width_;
  int diff_info_height_;

  RTC_DISALLOW_COPY_AND_ASSIGN(Differ);
};

}  // namespace webrtc
