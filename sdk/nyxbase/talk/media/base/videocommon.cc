#include "talk/media/base/videocommon.h"

#include <limits.h>
#include <math.h>

#include <sstream>

namespace cricket {

namespace {

struct FourCCAliasEntry {
  uint32_t alias;
  uint32_t canonical;
};

const FourCCAliasEntry kFourCCAliases[] = {
    {FOURCC_IYUV, FOURCC_I420}, {FOURCC_YU16, FOURCC_I422},
    {FOURCC_YU24, FOURCC_I444}, {FOURCC_YUYV, FOURCC_YUY2},
    {FOURCC_YUVS, FOURCC_YUY2}, {FOURCC_HDYC, FOURCC_UYVY},
    {FOURCC_2VUY, FOURCC_UYVY}, {FOURCC_JPEG, FOURCC_MJPG},
    {FOURCC_DMB1, FOURCC_MJPG}, {FOURCC_BA81, FOURCC_BGGR},
    {FOURCC_RGB3, FOURCC_RAW},  {FOURCC_BGR3, FOURCC_24BG},
    {FOURCC_CM32, FOURCC_BGRA}, {FOURCC_CM24, FOURCC_RAW},
};

// A crop is taken only while frame and view differ by less than this.
const float kMaxCropRatio = 1.34f;

// Screencasts are first limited to this size...
const int kMaxScreencastWidth = 4096;
const int kMaxScreencastHeight = 3072;
// ...and then to this many pixels: more at slow rates.
const int kSlowScreencastPixels = 5184000;  // At 5 frames a second or less.
const int kFastScreencastPixels = 2621440;

const float kScaleFactors[] = {1.f / 1.f, 1.f / 2.f, 1.f / 4.f, 1.f / 8.f,
                               1.f / 16.f};

}  // namespace

uint32_t CanonicalFourCC(uint32_t fourcc) {
  for (const FourCCAliasEntry& entry : kFourCCAliases) {
    if (entry.alias == fourcc)
      return entry.canonical;
  }
  return fourcc;
}

std::string GetFourccName(uint32_t fourcc) {
  std::string name;
  name.push_back(static_cast<char>(fourcc & 0xFF));
  name.push_back(static_cast<char>((fourcc >> 8) & 0xFF));
  name.push_back(static_cast<char>((fourcc >> 16) & 0xFF));
  name.push_back(static_cast<char>((fourcc >> 24) & 0xFF));
  return name;
}

int64_t VideoFormat::FpsToInterval(int fps) {
  return fps ? 1000000000LL / fps : kMinimumInterval;
}

int VideoFormat::IntervalToFps(int64_t interval) {
  if (!interval)
    return 0;
  return static_cast<int>(1000000000LL / interval);
}

float VideoFormat::IntervalToFpsFloat(int64_t interval) {
  if (!interval)
    return 0.f;
  return static_cast<float>(1000000000LL) / static_cast<float>(interval);
}

std::string FormatText(uint32_t fourcc, int width, int height, float fps) {
  std::string prefix = GetFourccName(fourcc) + " ";
  for (char c : prefix) {
    // Bytes of 128 and above are negative chars: below 32 as well.
    if (c < 32 || c == 127) {
      prefix.clear();
      break;
    }
  }
  std::ostringstream os;
  os << prefix << width << "x" << height << "x" << fps;
  return os.str();
}

std::string VideoFormat::ToString() const {
  return FormatText(fourcc, width, height, IntervalToFpsFloat(interval));
}

void ComputeCrop(int cropped_format_width,
                 int cropped_format_height,
                 int frame_width,
                 int frame_height,
                 int pixel_width,
                 int pixel_height,
                 int rotation,
                 int* cropped_width,
                 int* cropped_height) {
  if (rotation == 90 || rotation == 270) {
    int t = cropped_format_width;
    cropped_format_width = cropped_format_height;
    cropped_format_height = t;
  }
  if (!pixel_width)
    pixel_width = 1;
  if (!pixel_height)
    pixel_height = 1;
  if (!cropped_format_height)
    cropped_format_height = 1;
  float frame_aspect = static_cast<float>(frame_width * pixel_width) /
                       static_cast<float>(frame_height * pixel_height);
  float crop_aspect = static_cast<float>(cropped_format_width) /
                      static_cast<float>(cropped_format_height);
  if (frame_aspect > crop_aspect &&
      frame_aspect < crop_aspect * kMaxCropRatio) {
    // Wider than the view: crop the sides to a multiple of 4.
    *cropped_width = static_cast<int>(static_cast<float>(frame_height) *
                                          crop_aspect * pixel_height /
                                          pixel_width +
                                      0.5f) &
                     ~3;
    *cropped_height = frame_height;
  } else {
    *cropped_width = frame_width;
    if (frame_aspect < crop_aspect &&
        frame_aspect > crop_aspect / kMaxCropRatio) {
      // Taller than the view: crop top and bottom to an even height.
      *cropped_height =
          static_cast<int>(static_cast<float>(frame_width) * pixel_width /
                               (pixel_height * crop_aspect) +
                           0.5f) &
          ~1;
    } else {
      *cropped_height = frame_height;
    }
  }
}

static void ComputeScaleToPixels(int frame_width,
                                 int frame_height,
                                 int max_pixels,
                                 int* scaled_width,
                                 int* scaled_height) {
  int new_width = frame_width;
  int new_height = frame_height;
  if (new_width > kMaxScreencastWidth) {
    new_height = new_height * kMaxScreencastWidth / new_width;
    new_width = kMaxScreencastWidth;
  }
  if (new_height > kMaxScreencastHeight) {
    new_width = new_width * kMaxScreencastHeight / new_height;
    new_height = kMaxScreencastHeight;
  }
  if (static_cast<int64_t>(new_width) * new_height > max_pixels &&
      new_height > 0) {
    new_width = static_cast<int>(
        sqrtf(static_cast<float>(new_width) * static_cast<float>(max_pixels) /
              static_cast<float>(new_height)));
    new_height = new_width > 0 ? max_pixels / new_width : 0;
  }
  float scale = FindLowerScale(frame_width, frame_height,
                               new_width * new_height);
  *scaled_width = static_cast<int>(frame_width * scale + 0.5f);
  *scaled_height = static_cast<int>(frame_height * scale + 0.5f);
}

void ComputeScale(int frame_width,
                  int frame_height,
                  int fps,
                  int* scaled_width,
                  int* scaled_height) {
  int max_pixels = fps <= 5 ? kSlowScreencastPixels : kFastScreencastPixels;
  ComputeScaleToPixels(frame_width, frame_height, max_pixels, scaled_width,
                       scaled_height);
}

void ComputeScaleMaxPixels(int frame_width,
                           int frame_height,
                           int max_pixels,
                           int* scaled_width,
                           int* scaled_height) {
  ComputeScaleToPixels(frame_width, frame_height, max_pixels, scaled_width,
                       scaled_height);
}

void ComputeScaleToSquarePixels(int in_width,
                                int in_height,
                                int pixel_width,
                                int pixel_height,
                                int* scaled_width,
                                int* scaled_height) {
  *scaled_width = in_width;
  // A zero pixel width would divide by zero: such frames keep their height.
  *scaled_height =
      pixel_width ? in_height * pixel_height / pixel_width : in_height;
}

float FindLowerScale(int width, int height, int target_num_pixels) {
  if (!target_num_pixels)
    return 0.f;
  int best_distance = INT_MAX;
  float best_scale = 1.f / 16.f;
  for (float scale : kScaleFactors) {
    int test_num_pixels =
        static_cast<int>(scale * width * height * scale);
    int diff = target_num_pixels - test_num_pixels;
    if (diff >= 0 && diff < best_distance) {
      best_distance = diff;
      best_scale = scale;
      if (diff == 0)
        break;
    }
  }
  return best_scale;
}

}  // namespace cricket
