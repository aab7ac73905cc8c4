#include "webrtc/modules/desktop_capture/differ.h"

#include <string.h>

#include <algorithm>

#include "webrtc/modules/desktop_capture/differ_block.h"

namespace webrtc {

Differ::Differ(int width, int height, int bytes_per_pixel, int bytes_per_row)
    : width_(width),
      height_(height),
      bytes_per_pixel_(bytes_per_pixel),
      bytes_per_row_(bytes_per_row) {
  diff_info_width_ = ((width_ + kBlockSize - 1) / kBlockSize) + 1;
  diff_info_height_ = ((height_ + kBlockSize - 1) / kBlockSize) + 1;
  diff_info_.reset(new uint8_t[static_cast<size_t>(diff_info_width_) *
                               diff_info_height_]);
}

Differ::~Differ() {}

void Differ::CalcDirtyRegion(const uint8_t* prev_buffer,
                             const uint8_t* curr_buffer,
                             DesktopRegion* region) {
  MarkDirtyBlocks(prev_buffer, curr_buffer);
  MergeBlocks(region);
}

bool Differ::PartialBlockDiffers(const uint8_t* prev_buffer,
                                 const uint8_t* curr_buffer, int width,
                                 int height) const {
  size_t row_bytes = static_cast<size_t>(width) * bytes_per_pixel_;
  for (int y = 0; y < height; ++y) {
    if (memcmp(prev_buffer, curr_buffer, row_bytes) != 0)
      return true;
    prev_buffer += bytes_per_row_;
    curr_buffer += bytes_per_row_;
  }
  return false;
}

void Differ::MarkDirtyBlocks(const uint8_t* prev_buffer,
                             const uint8_t* curr_buffer) {
  memset(diff_info_.get(), 0,
         static_cast<size_t>(diff_info_width_) * diff_info_height_);

  const int x_full_blocks = width_ / kBlockSize;
  const int y_full_blocks = height_ / kBlockSize;
  const int partial_width = width_ - x_full_blocks * kBlockSize;
  const int partial_height = height_ - y_full_blocks * kBlockSize;
  const intptr_t block_x_offset =
      static_cast<intptr_t>(bytes_per_pixel_) * kBlockSize;
  const intptr_t block_y_stride =
      static_cast<intptr_t>(bytes_per_row_) * kBlockSize;

  const uint8_t* prev_row = prev_buffer;
  const uint8_t* curr_row = curr_buffer;
  uint8_t* info_row = diff_info_.get();
  const int y_blocks = y_full_blocks + (partial_height ? 1 : 0);
  for (int y = 0; y < y_blocks; ++y) {
    const bool full_row = y < y_full_blocks;
    const int block_height = full_row ? kBlockSize : partial_height;
    // A still band of the screen (the common case) is read row after row,
    // in the order memory lies; only a band with a difference is compared
    // block by block. Both mark the same blocks: none when no byte of the
    // band differs.
    if (!PartialBlockDiffers(prev_row, curr_row, width_, block_height)) {
      prev_row += block_y_stride;
      curr_row += block_y_stride;
      info_row += diff_info_width_;
      continue;
    }
    const uint8_t* prev_block = prev_row;
    const uint8_t* curr_block = curr_row;
    for (int x = 0; x < x_full_blocks; ++x) {
      // The shared comparison needs the exact pixel format it was made for;
      // any other goes through the row comparison.
      bool differs = (full_row && bytes_per_pixel_ == kBytesPerPixel)
                         ? BlockDiffers(prev_block, curr_block, bytes_per_row_)
                         : PartialBlockDiffers(prev_block, curr_block,
                                               kBlockSize, block_height);
      info_row[x] = differs ? 1 : 0;
      prev_block += block_x_offset;
      curr_block += block_x_offset;
    }
    if (partial_width) {
      info_row[x_full_blocks] =
          PartialBlockDiffers(prev_block, curr_block, partial_width,
                              block_height)
              ? 1
              : 0;
    }
    prev_row += block_y_stride;
    curr_row += block_y_stride;
    info_row += diff_info_width_;
  }
}

void Differ::MergeBlocks(DesktopRegion* region) {
  region->Clear();
  uint8_t* info_row = diff_info_.get();
  for (int y = 0; y < diff_info_height_; ++y) {
    for (int x = 0; x < diff_info_width_; ++x) {
      if (!info_row[x])
        continue;
      // The run to the right; the extra column stops it.
      int run_width = 0;
      while (info_row[x + run_width]) {
        info_row[x + run_width] = 0;
        ++run_width;
      }
      // Downwards while the next block row has the whole run set; the extra
      // row stops it.
      int run_height = 1;
      uint8_t* below = info_row + diff_info_width_;
      while (true) {
        bool all = true;
        for (int i = 0; i < run_width && all; ++i)
          all = below[x + i] != 0;
        if (!all)
          break;
        for (int i = 0; i < run_width; ++i)
          below[x + i] = 0;
        ++run_height;
        below += diff_info_width_;
      }
      int left = x * kBlockSize;
      int top = y * kBlockSize;
      int right = std::min(left + run_width * kBlockSize, width_);
      int bottom = std::min(top + run_height * kBlockSize, height_);
      region->AddRect(DesktopRect::MakeLTRB(left, top, right, bottom));
    }
    info_row += diff_info_width_;
  }
}

}  // namespace webrtc
