#include "webrtc/modules/include/module_common_types.h"

#include <string.h>

#include <algorithm>

namespace webrtc {

namespace {

template <typename T>
void Grow(T** array, size_t old_size, size_t new_size) {
  T* grown = new T[new_size];
  memset(grown, 0, new_size * sizeof(T));
  if (*array && old_size > 0)
    memcpy(grown, *array, old_size * sizeof(T));
  delete[] * array;
  *array = grown;
}

}  // namespace

RTPFragmentationHeader::RTPFragmentationHeader()
    : fragmentationVectorSize(0),
      fragmentationOffset(nullptr),
      fragmentationLength(nullptr),
      fragmentationTimeDiff(nullptr),
      fragmentationPlType(nullptr),
      capacity_(0) {}

RTPFragmentationHeader::~RTPFragmentationHeader() {
  delete[] fragmentationOffset;
  delete[] fragmentationLength;
  delete[] fragmentationTimeDiff;
  delete[] fragmentationPlType;
}

void RTPFragmentationHeader::CopyFrom(const RTPFragmentationHeader& src) {
  if (this == &src)
    return;
  if (src.fragmentationVectorSize != fragmentationVectorSize ||
      capacity_ < src.fragmentationVectorSize) {
    delete[] fragmentationOffset;
    delete[] fragmentationLength;
    delete[] fragmentationTimeDiff;
    delete[] fragmentationPlType;
    fragmentationOffset = nullptr;
    fragmentationLength = nullptr;
    fragmentationTimeDiff = nullptr;
    fragmentationPlType = nullptr;
    capacity_ = 0;
    if (src.fragmentationVectorSize > 0) {
      const size_t n = src.fragmentationVectorSize;
      fragmentationOffset = new size_t[n];
      fragmentationLength = new size_t[n];
      fragmentationTimeDiff = new uint16_t[n];
      fragmentationPlType = new uint8_t[n];
      capacity_ = n;
    }
    fragmentationVectorSize = src.fragmentationVectorSize;
  }
  const size_t n = src.fragmentationVectorSize;
  if (n > 0) {
    memcpy(fragmentationOffset, src.fragmentationOffset, n * sizeof(size_t));
    memcpy(fragmentationLength, src.fragmentationLength, n * sizeof(size_t));
    memcpy(fragmentationTimeDiff, src.fragmentationTimeDiff,
           n * sizeof(uint16_t));
    memcpy(fragmentationPlType, src.fragmentationPlType, n * sizeof(uint8_t));
  }
}

void RTPFragmentationHeader::VerifyAndAllocateFragmentationHeader(size_t size) {
  // The count is 16-bit on the wire of the codec interface.
  size = std::min<size_t>(size, 0xFFFF);
  if (size <= fragmentationVectorSize)
    return;
  if (size > capacity_) {
    Grow(&fragmentationOffset, capacity_, size);
    Grow(&fragmentationLength, capacity_, size);
    Grow(&fragmentationTimeDiff, capacity_, size);
    Grow(&fragmentationPlType, capacity_, size);
    capacity_ = size;
  }
  // Entries past the old count read as zero, whatever an earlier, longer
  // use of the arrays left there.
  const size_t from = fragmentationVectorSize;
  const size_t added = size - from;
  memset(fragmentationOffset + from, 0, added * sizeof(size_t));
  memset(fragmentationLength + from, 0, added * sizeof(size_t));
  memset(fragmentationTimeDiff + from, 0, added * sizeof(uint16_t));
  memset(fragmentationPlType + from, 0, added * sizeof(uint8_t));
  fragmentationVectorSize = static_cast<uint16_t>(size);
}

AudioFrame::AudioFrame() {
  memset(data_, 0, sizeof(data_));
  Reset();
}

void AudioFrame::Reset() {
  id_ = -1;
  timestamp_ = 0;
  elapsed_time_ms_ = -1;
  ntp_time_ms_ = -1;
  samples_per_channel_ = 0;
  sample_rate_hz_ = 0;
  num_channels_ = 0;
  speech_type_ = kUndefined;
  vad_activity_ = kVadUnknown;
  energy_ = 0xffffffff;
  interleaved_ = true;
}

void AudioFrame::CopyFrom(const AudioFrame& src) {
  if (this == &src)
    return;
  id_ = src.id_;
  timestamp_ = src.timestamp_;
  elapsed_time_ms_ = src.elapsed_time_ms_;
  ntp_time_ms_ = src.ntp_time_ms_;
  samples_per_channel_ = src.samples_per_channel_;
  sample_rate_hz_ = src.sample_rate_hz_;
  num_channels_ = src.num_channels_;
  speech_type_ = src.speech_type_;
  vad_activity_ = src.vad_activity_;
  energy_ = src.energy_;
  interleaved_ = src.interleaved_;
  const size_t used = std::min(
      kMaxDataSizeSamples,
      samples_per_channel_ * static_cast<size_t>(std::max(num_channels_, 0)));
  memcpy(data_, src.data_, used * sizeof(int16_t));
}

AudioFrame& AudioFrame::operator+=(const AudioFrame& rhs) {
  if (num_channels_ < 1 || num_channels_ > 2 || num_channels_ != rhs.num_channels_)
    return *this;
  bool copy = false;
  if (samples_per_channel_ != rhs.samples_per_channel_) {
    if (samples_per_channel_ != 0)
      return *this;
    samples_per_channel_ = rhs.samples_per_channel_;
    copy = true;
  }
  if (vad_activity_ == kVadActive || rhs.vad_activity_ == kVadActive)
    vad_activity_ = kVadActive;
  else if (vad_activity_ == kVadUnknown || rhs.vad_activity_ == kVadUnknown)
    vad_activity_ = kVadUnknown;
  if (speech_type_ != rhs.speech_type_)
    speech_type_ = kUndefined;
  const size_t n = samples_per_channel_ * num_channels_;
  if (copy) {
    memcpy(data_, rhs.data_, sizeof(int16_t) * n);
  } else {
    for (size_t i = 0; i < n; ++i) {
      const int32_t sum = static_cast<int32_t>(data_[i]) + rhs.data_[i];
      data_[i] = static_cast<int16_t>(sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum);
    }
  }
  energy_ = 0xffffffff;
  return *this;
}

AudioFrame& AudioFrame::operator>>=(const int rhs) {
  if (num_channels_ < 1 || num_channels_ > 2)
    return *this;
  const size_t n = samples_per_channel_ * num_channels_;
  for (size_t i = 0; i < n; ++i)
    data_[i] = static_cast<int16_t>(data_[i] >> rhs);
  return *this;
}

}  // namespace webrtc
