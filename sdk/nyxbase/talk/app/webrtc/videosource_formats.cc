/*
 * Narrows a list of capture formats by the application's constraints and picks the one nearest to
 * 1920x1080 at 30 frames a second. Candidates come from the capturer or from the built-in lists,
 * pass through the filter and then go to the final choice, which needs at least one left. A
 * constraint is a pair of texts, so its number is parsed again for each format it is tried on.
 * Filtering can also change a format: a frame-rate maximum lengthens the interval instead of
 * refusing the format.
 */
#include "talk/app/webrtc/videosource_formats.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "webrtc/base/logging.h"

namespace webrtc {
namespace videosource {

namespace {

// Nanoseconds per frame: 10^9 / 30, rounded down.
const int64_t kDefaultInterval = 33333333;  // 30 frames a second
const int64_t kPreferredArea = 1920 * 1080;

bool ReadInt(const std::string& text, int64_t* value) {
  char* end = nullptr;
  errno = 0;
  long long parsed = strtoll(text.c_str(), &end, 10);
  // The whole text must be a number: "640" reads, while "64x" stops at the x, an empty text has no
  // digits and an overflow sets ERANGE. errno is cleared first because strtoll does not reset it
  // on success.
  if (end == text.c_str() || *end != '\0' || errno == ERANGE)
    return false;
  *value = parsed;
  return true;
}

bool ReadDouble(const std::string& text, double* value) {
  char* end = nullptr;
  double parsed = strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0')
    return false;
  *value = parsed;
  return true;
}

// Whether one constraint accepts |format|; maxFrameRate may change it. A
// value that does not read as a number accepts nothing.
bool NewFormatWithConstraint(const MediaConstraintsInterface::Constraint& c,
                             bool mandatory,
                             cricket::VideoFormat* format) {
  int64_t number = 0;
  double ratio = 0;
  if (c.key == "minWidth")
    return ReadInt(c.value, &number) && format->width >= number;
  if (c.key == "maxWidth")
    return ReadInt(c.value, &number) && format->width <= number;
  if (c.key == "minHeight")
    return ReadInt(c.value, &number) && format->height >= number;
  if (c.key == "maxHeight")
    return ReadInt(c.value, &number) && format->height <= number;
  if (c.key == "minFrameRate")
    return ReadInt(c.value, &number) && FrameRate(*format) >= number;
  if (c.key == "maxFrameRate") {
    if (!ReadInt(c.value, &number) || number < 0)
      return false;
    // A rate of 0 has no interval. As a mandatory limit it refuses the format; as an optional one
    // it becomes 1, which also keeps the division below from dividing by zero.
    if (number == 0) {
      if (mandatory)
        return false;
      number = 1;
    }
    // A limit of 15 on a 30 fps format gives 10^9 / 15 = 66666666 ns. A limit of 60 leaves the
    // interval alone, since a maximum must not raise the rate.
    if (number <= FrameRate(*format))
      format->interval = 1000000000 / number;
    return true;
  }
  if (c.key == "minAspectRatio") {
    // The 0.0005 absorbs rounding in the written ratio: 1280x720 is 1.77778 and would otherwise
    // fail a minimum of "1.778". The height check keeps the division from meeting zero.
    return ReadDouble(c.value, &ratio) && format->height > 0 &&
           static_cast<double>(format->width) / format->height + 0.0005 >=
               ratio;
  }
  if (c.key == "maxAspectRatio") {
    return ReadDouble(c.value, &ratio) && format->height > 0 &&
           ratio >= static_cast<double>(format->width) / format->height -
                        0.0005;
  }
  // Accepted here because an unknown key is refused, and a mandatory one would then empty the
  // list.
  if (c.key == "googNoiseReduction")
    return true;  // An option, read apart from the format.
  // Runs once per format tried, so one unknown key over three candidates logs three warnings.
  LOG(LS_WARNING) << "Found unknown MediaStream constraint. Name:" << c.key
                  << " Value:" << c.value;
  return false;
}

void FilterByConstraint(const MediaConstraintsInterface::Constraint& c,
                        bool mandatory,
                        std::vector<cricket::VideoFormat>* formats) {
  std::vector<cricket::VideoFormat> kept;
  // Each format is taken by value because the constraint may change its interval; the changed copy
  // is what is kept, in the original order.
  for (cricket::VideoFormat format : *formats) {
    if (NewFormatWithConstraint(c, mandatory, &format))
      kept.push_back(format);
  }
  formats->swap(kept);
}

}  // namespace

int FrameRate(const cricket::VideoFormat& format) {
  return format.interval == 0
             ? 0
             : static_cast<int>(1000000000 / format.interval);
}

std::vector<cricket::VideoFormat> DefaultCandidates() {
  // The order is not by area (640x360 stands before 640x480), but the final choice compares areas,
  // so order decides only between equals.
  static const int kSizes[][2] = {{3840, 2160}, {1920, 1080}, {1280, 720},
                                  {960, 720},   {640, 360},   {640, 480},
                                  {355, 288},   {320, 240},   {320, 180}};
  std::vector<cricket::VideoFormat> formats;
  for (const auto& size : kSizes) {
    formats.push_back(cricket::VideoFormat(size[0], size[1], kDefaultInterval,
                                           cricket::FOURCC_ANY));
  }
  return formats;
}

cricket::VideoFormat ScreenCandidate() {
  return cricket::VideoFormat(1920, 1080, kDefaultInterval,
                              cricket::FOURCC_ANY);
}

std::vector<cricket::VideoFormat> FilterFormats(
    const MediaConstraintsInterface::Constraints& mandatory,
    const MediaConstraintsInterface::Constraints& optional,
    const std::vector<cricket::VideoFormat>& candidates) {
  std::vector<cricket::VideoFormat> formats = candidates;
  for (const MediaConstraintsInterface::Constraint& c : mandatory) {
    FilterByConstraint(c, true, &formats);
    if (formats.empty())
      return formats;
  }
  for (const MediaConstraintsInterface::Constraint& c : optional) {
    // The optional constraint works on a copy, so one that would leave nothing is dropped whole.
    // One that leaves something narrows the list for those after it.
    std::vector<cricket::VideoFormat> trial = formats;
    FilterByConstraint(c, false, &trial);
    if (!trial.empty())
      formats.swap(trial);
  }
  return formats;
}

cricket::VideoFormat GetBestFormat(
    const std::vector<cricket::VideoFormat>& candidates) {
  cricket::VideoFormat best = candidates.front();
  int64_t best_area_diff =
      llabs(static_cast<int64_t>(best.width) * best.height - kPreferredArea);
  // The loop visits the first candidate too, and its own distance replaces this start value when
  // smaller.
  int64_t best_interval_diff = kDefaultInterval;
  for (const cricket::VideoFormat& format : candidates) {
    // Widened to 64 bits before multiplying, so large sizes do not overflow int. 640x480 is 307200
    // pixels, 1766400 away from 2073600.
    const int64_t area_diff = llabs(
        static_cast<int64_t>(format.width) * format.height - kPreferredArea);
    const int64_t interval_diff = llabs(format.interval - kDefaultInterval);
    if (area_diff < best_area_diff ||
        (area_diff == best_area_diff && interval_diff < best_interval_diff)) {
      best = format;
      best_area_diff = area_diff;
      best_interval_diff = interval_diff;
    }
  }
  return best;
}

}  // namespace videosource
}  // namespace webrtc
