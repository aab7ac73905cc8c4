/*
 * Evens out brightness flicker in the luma of successive frames, in place. ProcessFrame lets
 * PreDetection push the frame's mean and timestamp into the histories and estimate the frame rate;
 * DetectFlicker then counts how often the means swing around their average and tests whether that
 * frequency can be an alias of 100 or 120 Hz. If so, the frame's quantiles join a short history,
 * targets are drawn from it, and a 256-entry table maps the pixels. Frames must come in order on
 * one object, since the decision rests on its buffers.
 */
#include "webrtc/modules/video_processing/source/deflickering.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "webrtc/system_wrappers/include/logging.h"
#include "webrtc/system_wrappers/include/sort.h"

namespace webrtc {

namespace {

// Probabilities of the inner quantiles, Q11.
const uint16_t kProbs[12] = {102, 205, 410, 614, 819, 1024,
                             1229, 1434, 1638, 1843, 1946, 1987};
// Weights of the maximum against the minimum for the lower targets, Q15.
const uint16_t kWeights[8] = {16384, 18432, 20480, 22528,
                              24576, 26624, 28672, 30720};

constexpr uint32_t kRtpRate = 90000;
// Keeps size * kProbs[i] within 32 bits: the probabilities are below 2^11 and the size below 2^21.
constexpr uint32_t kMaxSubsampledPixels = (1 << 21) - 1;

// Unsigned 32-by-16-bit division; all ones for a zero divisor.
uint32_t DivU32U16(uint32_t num, uint16_t den) {
  if (den == 0)
    return 0xFFFFFFFF;
  return num / den;
}

#define DEFLICKER_LOG(sev) \
  webrtc::LogMessage(__FILE__, __LINE__, rtc::sev).stream()

}  // namespace

Deflicker::Deflicker() {
  Reset();
}

void Deflicker::Reset() {
  mean_buffer_length_ = 0;
  detection_state_ = 0;
  frame_rate_ = 0;
  memset(mean_buffer_, 0, sizeof(mean_buffer_));
  memset(timestamp_buffer_, 0, sizeof(timestamp_buffer_));
  // The history starts with the quantiles of evenly spread luma: the first probability gives (102
  // * 255 + 1024) >> 11 = 13.
  quant_hist_uw8_[0][0] = 0;
  quant_hist_uw8_[0][kNumQuants - 1] = 255;
  for (int i = 0; i < kNumProbs; ++i)
    quant_hist_uw8_[0][i + 1] =
        static_cast<uint8_t>((kProbs[i] * 255 + 1024) >> 11);
  for (int i = 1; i < kFrameHistorySize; ++i)
    memcpy(quant_hist_uw8_[i], quant_hist_uw8_[0], kNumQuants);
}

int32_t Deflicker::ProcessFrame(VideoFrame* frame,
                                VideoProcessingModule::FrameStats* stats) {
  if (frame == nullptr || frame->IsZeroSize() ||
      frame->buffer(kYPlane) == nullptr) {
    return VPM_GENERAL_ERROR;
  }
  const int width = frame->width();
  const int height = frame->height();
  if (height < 2) {
    DEFLICKER_LOG(LS_ERROR) << "Invalid frame size.";
    return VPM_GENERAL_ERROR;
  }
  if (stats == nullptr || !VideoProcessingModule::ValidFrameStats(*stats))
    return VPM_GENERAL_ERROR;
  // The luma is walked |width| apart over its whole area.
  const int64_t luma_size = static_cast<int64_t>(width) * height;
  if (frame->allocated_size(kYPlane) < luma_size)
    return VPM_GENERAL_ERROR;

  // The result is not needed: when the window would be too long, PreDetection sets its length to
  // 0, and DetectFlicker then returns 2.
  PreDetection(frame->timestamp(), *stats);
  const int32_t detected = DetectFlicker();
  if (detected < 0)
    return VPM_GENERAL_ERROR;
  if (detected != 1)
    return VPM_OK;

  // Every 8th row is enough to place the quantiles.
  const int64_t rows = ((height - 1) >> 3) + 1;
  const int64_t y_sub_size = static_cast<int64_t>(width) * rows;
  if (y_sub_size > kMaxSubsampledPixels) {
    DEFLICKER_LOG(LS_ERROR) << "Subsampled number of pixels too large.";
    return VPM_GENERAL_ERROR;
  }
  uint8_t* y = frame->buffer(kYPlane);
  std::vector<uint8_t> sorted(static_cast<size_t>(y_sub_size));
  for (int64_t r = 0; r < rows; ++r)
    memcpy(&sorted[r * width], y + r * 8 * width, width);
  Sort(sorted.data(), static_cast<uint32_t>(y_sub_size), TYPE_UWord8);

  const uint32_t size = static_cast<uint32_t>(y_sub_size);
  uint8_t quant[kNumQuants];
  // The fixed ends 0 and 255 make the table below cover the whole range of luma.
  quant[0] = 0;
  quant[kNumQuants - 1] = 255;
  for (int i = 0; i < kNumProbs; ++i)
    quant[i + 1] = sorted[(size * kProbs[i]) >> 11];

  memmove(quant_hist_uw8_[1], quant_hist_uw8_[0],
          (kFrameHistorySize - 1) * kNumQuants);
  memcpy(quant_hist_uw8_[0], quant, kNumQuants);

  // About half a second of frames: the rate is in Q4, so 25 fps is 400 and gives 432 >> 5 = 13.
  uint32_t frame_memory = (frame_rate_ + 32) >> 5;
  frame_memory = std::min<uint32_t>(frame_memory, kFrameHistorySize);
  frame_memory = std::max<uint32_t>(frame_memory, 1);
  uint8_t max_quant[kNumQuants];
  uint8_t min_quant[kNumQuants];
  for (int i = 0; i < kNumQuants; ++i) {
    max_quant[i] = min_quant[i] = quant_hist_uw8_[0][i];
    for (uint32_t k = 1; k < frame_memory; ++k) {
      max_quant[i] = std::max(max_quant[i], quant_hist_uw8_[k][i]);
      min_quant[i] = std::min(min_quant[i], quant_hist_uw8_[k][i]);
    }
  }

  // Targets in Q7: the lower quantiles between their recent minimum and
  // maximum, the upper ones at their maximum.
  uint32_t target[kNumQuants];
  for (int i = 0; i < kNumQuants - kMaxOnlyLength - 1; ++i) {
    // A Q15 weight times an 8-bit value, shifted by 8, leaves Q7: weight 16384, maximum 120 and
    // minimum 100 give 14080, which is 110.
    target[i] = (kWeights[i] * max_quant[i] +
                 (32768u - kWeights[i]) * min_quant[i]) >> 8;
  }
  for (int i = kNumQuants - kMaxOnlyLength - 1; i < kNumQuants; ++i)
    target[i] = static_cast<uint32_t>(max_quant[i]) << 7;

  uint8_t map[256];
  // Straight lines between the quantiles. With quantiles 100 and 120 and targets 14080 and 15360
  // the step is 64, and luma 110 becomes (14720 + 64) >> 7 = 115. Neither quantiles nor targets
  // fall from one index to the next, so the unsigned differences cannot wrap. Where two segments
  // meet, the later one overwrites the shared entry.
  for (int i = 1; i < kNumQuants; ++i) {
    uint32_t step = 0;
    if (quant[i] != quant[i - 1]) {
      step = DivU32U16(target[i] - target[i - 1],
                       static_cast<uint16_t>(quant[i] - quant[i - 1]));
    }
    uint32_t value = target[i - 1];
    for (int j = quant[i - 1]; j <= quant[i]; ++j) {
      map[j] = static_cast<uint8_t>((value + 64) >> 7);
      value += step;
    }
  }

  for (int64_t k = 0; k < luma_size; ++k)
    y[k] = map[y[k]];

  VideoProcessingModule::ClearFrameStats(stats);
  return VPM_OK;
}

int32_t Deflicker::PreDetection(uint32_t timestamp,
                                const VideoProcessingModule::FrameStats& stats) {
  // The mean in Q4. 64 bits are needed: a 1080p frame of 255 sums to 528768000, and 16 times that
  // exceeds 32 bits.
  const int32_t mean_q4 = static_cast<int32_t>(
      (static_cast<uint64_t>(stats.sum) << 4) / stats.num_pixels);
  memmove(&mean_buffer_[1], &mean_buffer_[0],
          sizeof(mean_buffer_[0]) * (kMeanBufferLength - 1));
  mean_buffer_[0] = mean_q4;
  memmove(&timestamp_buffer_[1], &timestamp_buffer_[0],
          sizeof(timestamp_buffer_[0]) * (kMeanBufferLength - 1));
  timestamp_buffer_[0] = timestamp;

  // A zero span between the timestamps gives no estimate rather than a
  // division by zero.
  uint32_t rate = 0;
  // Unsigned differences stay right when the timestamp wraps; a stored 0 counts as an empty entry.
  // At 30 fps the 31 intervals span 93000 ticks, giving 1440000 * 31 / 93000 = 480, which is 30 in
  // Q4.
  const uint32_t span_all = timestamp_buffer_[0] - timestamp_buffer_[kMeanBufferLength - 1];
  const uint32_t span_one = timestamp_buffer_[0] - timestamp_buffer_[1];
  if (timestamp_buffer_[kMeanBufferLength - 1] != 0) {
    if (span_all != 0)
      rate = (kRtpRate << 4) * (kMeanBufferLength - 1) / span_all;
  } else if (timestamp_buffer_[1] != 0) {
    if (span_one != 0)
      rate = (kRtpRate << 4) / span_one;
  }

  // One second of frames: rate 480 gives 960 >> 5 = 30. From 32 fps on the window does not fit the
  // buffer, so there is no detection and frame_rate_ keeps its earlier value.
  uint32_t length = 1;
  if (rate != 0)
    length = (2 * rate) >> 5;
  if (length >= kMeanBufferLength) {
    mean_buffer_length_ = 0;
    return 2;
  }
  mean_buffer_length_ = length;

  if (length != 0 && length != 1 && timestamp_buffer_[length - 1] != 0) {
    const uint32_t span = timestamp_buffer_[0] - timestamp_buffer_[length - 1];
    if (span != 0)
      rate = (kRtpRate << 4) * (length - 1) / span;
  } else if (timestamp_buffer_[1] != 0 && span_one != 0) {
    rate = (kRtpRate << 4) / span_one;
  }
  frame_rate_ = rate;
  return VPM_OK;
}

int32_t Deflicker::DetectFlicker() {
  if (mean_buffer_length_ < 2)
    return 2;
  const uint32_t length = mean_buffer_length_;
  // Until the window holds real frames its empty entries (mean 0) would
  // read as a swing of the light.
  if (timestamp_buffer_[length - 1] == 0)
    return 2;
  int64_t sum = 0;
  for (uint32_t i = 0; i < length; ++i)
    sum += mean_buffer_[i];
  const int32_t buffer_mean =
      static_cast<int32_t>((sum + length / 2) / length);
  const int32_t dead_zone = 160;  // 10 luma levels, Q4

  int32_t states[kMeanBufferLength];
  for (uint32_t i = 0; i < length; ++i) {
    if (mean_buffer_[i] >= buffer_mean + dead_zone)
      states[i] = 1;
    else if (mean_buffer_[i] <= buffer_mean - dead_zone)
      states[i] = -1;
    else
      states[i] = 0;
  }
  // Counts changes between above and below the mean. Entries in the dead zone are passed over, and
  // the first swing after a leading 0 counts too: 0, 1, 0, -1 gives 2.
  int32_t crossings = 0;
  int32_t previous = states[0];
  for (uint32_t i = 1; i < length; ++i) {
    const int32_t current = states[i];
    if (previous == 0)
      previous = -current;
    if (current != 0 && previous + current == 0) {
      ++crossings;
      previous = current;
    }
  }

  const uint32_t span = timestamp_buffer_[0] - timestamp_buffer_[length - 1];
  if (span == 0)
    return 2;
  // Half a period per crossing, Q4 Hz.
  const int32_t freq_est =
      static_cast<int32_t>(static_cast<int64_t>(crossings) * 720000 / span);
  // The limit is 2 Hz in Q4. 20 crossings over 87000 ticks give 165, about 10 Hz.
  if (freq_est <= 32)
    return 2;

  // The flicker seen is the mains frequency folded by the frame rate: walk
  // the aliases until one lands near 100 or 120 Hz or all lie above.
  const int32_t rate = static_cast<int32_t>(frame_rate_);
  if (rate <= 0)
    return 2;
  int32_t alias = freq_est;
  int32_t flag = 1;
  int32_t state = 0;
  // Visits rate - f, rate + f, 2 * rate - f and so on. Rate 480 and f 165 give 315, 645, 795,
  // 1125, 1275 and 1605, which is within 39 (about 2.4 Hz) of 1600. The positive rate makes the
  // alias grow, so the walk ends at the latest above 1959.
  while (state == 0) {
    alias += rate * flag + 2 * freq_est * (1 - 2 * flag);
    state = (abs(alias - 1600) <= 39 ? 1 : 0) +
            (abs(alias - 1920) <= 39 ? 1 : 0) + (alias > 1959 ? 2 : 0);
    flag ^= 1;
  }
  detection_state_ = state;
  return state == 1 ? 1 : 0;
}

}  // namespace webrtc
