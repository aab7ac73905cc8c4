/*
 * Answers each frame with a scaled size, or with the all-zero format for a drop. AdaptFrame
 * records the frame's size through the virtual SetInputFormat, then adds up intervals, then has
 * FindScale pick the table step nearest the budget. In the constrained class Readapt merges the
 * separate limits into that budget and snaps it to a size the table can make. Methods that hold
 * critical_section_ call others that take it again, so one thread must be able to re-enter it.
 * OnCpuRequest takes its own request lock before that one, and nothing here takes the two the
 * other way round.
 */
#include "talk/media/base/videoadapter.h"

#include <limits.h>

#include <algorithm>

#include "webrtc/base/logging.h"

namespace cricket {

namespace {

// Output smaller than this (160x90) is never made by scaling.
const int kMinNumPixels = 160 * 90;
// Every this many frames in and out, the adapter logs where it stands.
const int kLogEveryFrames = 90;
// Keeps cpu_downgrade_count_ within 0 to 2, so the CPU limit is at lowest a quarter of the input
// pixels.
const int kMaxCpuDowngrades = 2;

// Must stay in falling order: FindScale stops at the first step under the floor, so a larger step
// placed after that one would not be tried.
const float kScaleFactors[] = {1.f / 1.f, 3.f / 4.f, 1.f / 2.f, 3.f / 8.f,
                               1.f / 4.f, 3.f / 16.f, 1.f / 8.f, 0.f};

// Rounds half up for sizes of zero and above: 270 at 3/4 is 202.5 and gives 203. Width and height
// are rounded apart, so their product can differ a little from pixels times scale squared.
int Rounded(int size, float scale) {
  return static_cast<int>(size * scale + .5f);
}

}  // namespace

// The budget starts at INT_MAX, which FindScale answers with scale 1, so frames keep their size
// until a limit is set. A previous_width_ of 0 marks that no frame has passed yet.
VideoAdapter::VideoAdapter()
    : output_num_pixels_(INT_MAX),
      frames_in_(0),
      frames_out_(0),
      frames_scaled_(0),
      adaption_changes_(0),
      previous_width_(0),
      previous_height_(0),
      interval_next_frame_(0) {}

VideoAdapter::~VideoAdapter() {}

// Picks the step whose pixel count costs least against the target. That step may lie above it, so
// the target is not a hard cap. For 640x480 and 153600, scale 1 is over by 153600 and costs
// 138240, 3/4 is over by 19200 and costs 17280, and 1/2 is short by 76800, so 3/4 wins with
// 480x360. An input already under the floor ends the loop at once and keeps scale 1. Only a target
// of 0 yields 0.
float VideoAdapter::FindScale(int width, int height, int target_num_pixels) {
  if (!target_num_pixels)
    return 0.f;
  const float num_pixels = static_cast<float>(width) * height;
  float best_distance = static_cast<float>(INT_MAX);
  float best_scale = 1.f;
  for (float scale : kScaleFactors) {
    float test_num_pixels = num_pixels * scale * scale;
    // The end mark 0 stops here too.
    if (test_num_pixels < kMinNumPixels)
      break;
    float diff = target_num_pixels - test_num_pixels;
    if (diff < 0)
      diff = diff * -0.9f;  // Too many pixels count nine tenths.
    // Strictly less, so on equal cost the larger scale, met first, stays.
    if (diff < best_distance) {
      best_distance = diff;
      best_scale = scale;
      if (diff == 0)
        break;
    }
  }
  return best_scale;
}

// The output interval can only grow here. A faster input leaves the longer one in place and
// AdaptFrame drops frames to hold it: going from 66666666 to 33333333 keeps 66666666 until
// SetOutputFormat sets another.
void VideoAdapter::SetInputFormat(const VideoFormat& format) {
  rtc::CritScope cs(&critical_section_);
  int64_t old_input_interval = input_format_.interval;
  input_format_ = format;
  output_format_.interval =
      std::max(output_format_.interval, input_format_.interval);
  if (old_input_interval != input_format_.interval) {
    LOG(LS_INFO) << "VAdapt input interval changed from " << old_input_interval
                 << " to " << input_format_.interval;
  }
}

// The size also sets the budget, so a 0x0 format means a budget of 0 and AdaptFrame drops every
// frame. The interval is raised to the input's, since frames cannot leave faster than they arrive.
void VideoAdapter::SetOutputFormat(const VideoFormat& format) {
  rtc::CritScope cs(&critical_section_);
  int64_t old_output_interval = output_format_.interval;
  output_format_ = format;
  output_num_pixels_ = output_format_.width * output_format_.height;
  output_format_.interval =
      std::max(output_format_.interval, input_format_.interval);
  if (old_output_interval != output_format_.interval) {
    LOG(LS_INFO) << "VAdapt output interval changed from "
                 << old_output_interval << " to " << output_format_.interval;
  }
}

const VideoFormat& VideoAdapter::input_format() const {
  rtc::CritScope cs(&critical_section_);
  return input_format_;
}

const VideoFormat& VideoAdapter::output_format() const {
  rtc::CritScope cs(&critical_section_);
  return output_format_;
}

int VideoAdapter::GetOutputNumPixels() const {
  rtc::CritScope cs(&critical_section_);
  return output_num_pixels_;
}

void VideoAdapter::SetOutputNumPixels(int num_pixels) {
  rtc::CritScope cs(&critical_section_);
  output_num_pixels_ = num_pixels;
}

// The reference points at adapted_format_, which the next call overwrites, so a caller that keeps
// the answer has to copy it.
const VideoFormat& VideoAdapter::AdaptFrame(int in_width, int in_height) {
  rtc::CritScope cs(&critical_section_);
  ++frames_in_;
  // In the constrained adapter a changed frame size runs Readapt here, so the budget read below
  // already fits this frame. Interval and fourcc are handed back unchanged, as the caller gives
  // only a size.
  SetInputFormat(VideoFormat(in_width, in_height, input_format_.interval,
                             input_format_.fourcc));

  bool should_drop = false;
  if (!output_num_pixels_) {
    should_drop = true;
  } else {
    // Lets a frame go once the summed input time reaches an output interval, and carries the
    // remainder so that the average rate holds. With intervals of 2 in and 3 out the sums are 2
    // (drop), 4 (pass, 1 left) and 3 (pass, 0 left), so two frames of three pass.
    interval_next_frame_ += input_format_.interval;
    if (output_format_.interval > 0) {
      if (interval_next_frame_ < output_format_.interval)
        should_drop = true;
      else
        interval_next_frame_ %= output_format_.interval;
    }
  }
  if (should_drop) {
    // frames_in_ already counts this frame, so the difference is the number of drops so far and
    // the 90th is the first one logged.
    if ((frames_in_ - frames_out_) % kLogEveryFrames == 0) {
      LOG(LS_INFO) << "VAdapt Drop Frame: scaled " << frames_scaled_
                   << " / out " << frames_out_ << " / in " << frames_in_
                   << " Changes: " << adaption_changes_
                   << " Input: " << in_width << "x" << in_height << " i"
                   << input_format_.interval << " Output: i"
                   << output_format_.interval;
    }
    adapted_format_ = VideoFormat();
    return adapted_format_;
  }

  float scale = FindScale(in_width, in_height, output_num_pixels_);
  ++frames_out_;
  const int output_width = Rounded(in_width, scale);
  const int output_height = Rounded(in_height, scale);
  if (scale != 1.f)
    ++frames_scaled_;
  // The first frame has no earlier size to differ from and is not counted as a change.
  const bool changed = previous_width_ && (previous_width_ != output_width ||
                                           previous_height_ != output_height);
  if (changed)
    ++adaption_changes_;
  if (changed || frames_out_ % kLogEveryFrames == 0) {
    LOG(LS_INFO) << "VAdapt Frame: scaled " << frames_scaled_ << " / out "
                 << frames_out_ << " / in " << frames_in_
                 << " Changes: " << adaption_changes_ << " Input: " << in_width
                 << "x" << in_height << " i" << input_format_.interval
                 << " Scale: " << scale << " Output: " << output_width << "x"
                 << output_height << " i" << output_format_.interval
                 << " Changed: " << (changed ? "true" : "false");
  }
  // The size is replaced but output_num_pixels_ is not, so the next frame is scaled against the
  // same budget and not against this result.
  output_format_.width = output_width;
  output_format_.height = output_height;
  previous_width_ = output_width;
  previous_height_ = output_height;
  adapted_format_ = output_format_;
  return adapted_format_;
}

// INT_MAX means no limit, for view, encoder and CPU alike.
ConstrainedVideoAdapter::ConstrainedVideoAdapter()
    : view_desired_num_pixels_(INT_MAX),
      view_desired_interval_(0),
      encoder_desired_num_pixels_(INT_MAX),
      cpu_desired_num_pixels_(INT_MAX),
      cpu_downgrade_count_(0),
      adapt_reason_(ADAPTREASON_NONE) {}

ConstrainedVideoAdapter::~ConstrainedVideoAdapter() {}

// The reason is a set of bits and serves as the index: CPU 1 plus BANDWIDTH 2 is 3, the entry
// "CPU+BANDWIDTH". Values outside 0 to 7 give an empty string.
const char* ConstrainedVideoAdapter::ReasonName(AdaptReason reason) {
  static const char* const kReasons[] = {
      "None", "CPU", "BANDWIDTH", "CPU+BANDWIDTH",
      "VIEW", "CPU+VIEW", "BANDWIDTH+VIEW", "CPU+BANDWIDTH+VIEW"};
  return reason >= 0 && reason < 8 ? kReasons[reason] : "";
}

void ConstrainedVideoAdapter::SetInputFormat(const VideoFormat& format) {
  bool is_resolution_change = false;
  int previous_width = 0;
  int previous_height = 0;
  {
    // The old size has to be read before the base call below overwrites it. A change from or to an
    // unknown size does not count, so the first size set leaves the budget alone.
    rtc::CritScope cs(&critical_section_);
    previous_width = input_format().width;
    previous_height = input_format().height;
    is_resolution_change = previous_width > 0 && format.width > 0 &&
                           (previous_width != format.width ||
                            previous_height != format.height);
  }
  VideoAdapter::SetInputFormat(format);
  if (is_resolution_change) {
    int width = 0, height = 0;
    // Has to follow the base call, as Readapt scales from the stored input size. The CPU limit is
    // not recomputed here, only fitted to the new size.
    Readapt(&width, &height);
    LOG(LS_INFO) << "VAdapt Input Resolution Change: "
                 << "Previous input resolution: " << previous_width << "x"
                 << previous_height << " New input resolution: "
                 << format.width << "x" << format.height
                 << " New output resolution: " << width << "x" << height;
  }
}

// Tells whether the present budget reaches the size that a limit of this many pixels snaps to. At
// 1280x720 a limit of 460800 snaps to 960x540, so a budget of 518400 reaches it. If something else
// has pushed the budget lower the answer is false, and OnCpuRequest refuses the upgrade because
// the CPU limit is not what holds the output down.
bool ConstrainedVideoAdapter::IsOutputAtLeast(int pixels) {
  rtc::CritScope cs(&critical_section_);
  int width = input_format().width;
  int height = input_format().height;
  if (input_format().IsSize0x0()) {
    width = output_format().width;
    height = output_format().height;
  }
  float scale = 1.f;
  if (width || height)
    scale = FindScale(width, height, pixels);
  return Rounded(width, scale) * Rounded(height, scale) <=
         GetOutputNumPixels();
}

// Takes the lowest of the encoder, CPU and view limits, in that order. A strictly lower limit
// replaces the reason, an equal one adds its bit. The winner is snapped to a table size, so that
// AdaptFrame lands on the same step.
bool ConstrainedVideoAdapter::Readapt(int* new_width, int* new_height) {
  rtc::CritScope cs(&critical_section_);
  int input_width = input_format().width;
  int input_height = input_format().height;
  if (input_format().IsSize0x0()) {
    input_width = output_format().width;
    input_height = output_format().height;
  }
  const int old_num_pixels = GetOutputNumPixels();
  int min_num_pixels = INT_MAX;
  AdaptReason reason = ADAPTREASON_NONE;

  if (encoder_desired_num_pixels_ &&
      encoder_desired_num_pixels_ != INT_MAX) {
    min_num_pixels = encoder_desired_num_pixels_;
    reason = ADAPTREASON_BANDWIDTH;
  }
  // A CPU limit of 0, as a downgrade before any input leaves it, is skipped like no limit.
  if (cpu_desired_num_pixels_ && cpu_desired_num_pixels_ <= min_num_pixels) {
    if (cpu_desired_num_pixels_ < min_num_pixels)
      reason = ADAPTREASON_CPU;
    else
      reason |= ADAPTREASON_CPU;
    min_num_pixels = cpu_desired_num_pixels_;
  }
  const bool size_0x0 = input_width == 0 && input_height == 0;
  if (!size_0x0 && min_num_pixels != INT_MAX) {
    // Snap to a size the scale table can make.
    float scale = FindScale(input_width, input_height, min_num_pixels);
    min_num_pixels =
        Rounded(input_width, scale) * Rounded(input_height, scale);
  }
  // With no limit set, INT_MAX equals INT_MAX and the CPU and VIEW bits both get set; the scale of
  // 1 that follows resets the reason to none.
  if (view_desired_num_pixels_ <= min_num_pixels) {
    if (view_desired_num_pixels_ < min_num_pixels)
      reason = ADAPTREASON_VIEW;
    else
      reason |= ADAPTREASON_VIEW;
    min_num_pixels = view_desired_num_pixels_;
  }
  float scale = 1.f;
  if (size_0x0) {
    reason = ADAPTREASON_NONE;
  } else {
    scale = FindScale(input_width, input_height, min_num_pixels);
    min_num_pixels =
        Rounded(input_width, scale) * Rounded(input_height, scale);
    if (scale == 1.f)
      reason = ADAPTREASON_NONE;
  }
  *new_width = Rounded(input_width, scale);
  *new_height = Rounded(input_height, scale);
  // SetOutputFormat below sets the budget again from width times height: the same number for a
  // known size, but 0 while no size is known, so frames are then dropped until a later Readapt.
  SetOutputNumPixels(min_num_pixels);
  SetOutputFormat(VideoFormat(*new_width, *new_height, view_desired_interval_,
                              output_format().fourcc));
  adapt_reason_ = reason;
  const bool changed = old_num_pixels != GetOutputNumPixels();

  LOG(LS_VERBOSE) << "VAdapt Status View: " << view_desired_num_pixels_
                  << " GD: " << encoder_desired_num_pixels_
                  << " CPU: " << cpu_desired_num_pixels_
                  << " Pixels: " << min_num_pixels << " Input: " << input_width
                  << "x" << input_height << " Scale: " << scale
                  << " Resolution: " << *new_width << "x" << *new_height
                  << " Changed: " << (changed ? "true" : "false")
                  << " Reason: " << ReasonName(reason);
  return changed;
}

// The limit is the input's pixel count shifted right by the step count: 921600 becomes 460800,
// then 230400. Readapt runs for every request, granted or not.
void ConstrainedVideoAdapter::OnCpuRequest(AdaptRequest request) {
  rtc::CritScope cs(&request_critical_section_);
  if (request == CPU_DOWNGRADE) {
    if (cpu_downgrade_count_ < kMaxCpuDowngrades) {
      ++cpu_downgrade_count_;
    } else {
      LOG(LS_VERBOSE) << "VAdapt CPU load high but do not downgrade "
                         "because maximum downgrades reached";
      // Handlers run while the request lock is held.
      SignalCpuLimitReached();
    }
  } else if (request == CPU_UPGRADE) {
    if (cpu_downgrade_count_ <= 0) {
      LOG(LS_VERBOSE) << "VAdapt CPU load low but do not upgrade "
                         "because minimum downgrades reached";
    } else if (IsOutputAtLeast(cpu_desired_num_pixels_)) {
      --cpu_downgrade_count_;
    } else {
      LOG(LS_VERBOSE) << "VAdapt CPU load low but do not upgrade "
                         "because cpu is not limiting resolution";
    }
  }
  // Refused requests come through here too, so the limit follows the present input size: two steps
  // taken at 640x480 and a refused third at 1280x720 give 921600 >> 2, which is 230400. CPU_KEEP
  // leaves the limit as it is.
  if (request != CPU_KEEP) {
    rtc::CritScope adapter_cs(&critical_section_);
    const int num_pixels = input_format().width * input_format().height;
    cpu_desired_num_pixels_ = cpu_downgrade_count_ == 0
                                  ? INT_MAX
                                  : num_pixels >> cpu_downgrade_count_;
  }
  int new_width = 0, new_height = 0;
  bool changed = Readapt(&new_width, &new_height);
  LOG(LS_VERBOSE) << "VAdapt CPU Request: "
                  << (request == CPU_DOWNGRADE
                          ? "down"
                          : (request == CPU_UPGRADE ? "up" : "keep"))
                  << " Steps: " << cpu_downgrade_count_
                  << " Changed: " << (changed ? "true" : "false")
                  << " To: " << new_width << "x" << new_height;
}

}  // namespace cricket
