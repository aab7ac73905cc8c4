#include "webrtc/modules/audio_coding/neteq/sample_vector.h"

#include <algorithm>

namespace webrtc {

namespace {
const size_t kInitialCapacity = 10;
}

SampleVector::SampleVector() {
  samples_.reserve(kInitialCapacity);
}

SampleVector::SampleVector(size_t initial_size) : samples_(initial_size, 0) {}

SampleVector::~SampleVector() = default;

void SampleVector::Compact() {
  if (begin_ == 0)
    return;
  samples_.erase(samples_.begin(), samples_.begin() + begin_);
  begin_ = 0;
}

void SampleVector::Clear() {
  samples_.clear();
  begin_ = 0;
}

void SampleVector::CopyTo(SampleVector* other) const {
  if (other && other != this) {
    other->samples_.assign(samples_.begin() + begin_, samples_.end());
    other->begin_ = 0;
  }
}

void SampleVector::PushFront(const int16_t* samples, size_t length) {
  InsertAt(samples, length, 0);
}

void SampleVector::PushFront(const SampleVector& other) {
  Compact();
  if (&other == this) {
    const std::vector<int16_t> copy = samples_;
    samples_.insert(samples_.begin(), copy.begin(), copy.end());
    return;
  }
  samples_.insert(samples_.begin(), other.samples_.begin() + other.begin_,
                  other.samples_.end());
}

void SampleVector::PushBack(const int16_t* samples, size_t length) {
  if (length == 0)
    return;
  if (samples >= samples_.data() && samples < samples_.data() + samples_.size()) {
    // The source lies inside this vector: growth could move it.
    const std::vector<int16_t> copy(samples, samples + length);
    samples_.insert(samples_.end(), copy.begin(), copy.end());
    return;
  }
  samples_.insert(samples_.end(), samples, samples + length);
}

void SampleVector::PushBack(const SampleVector& other) {
  if (&other == this) {
    Compact();
    const size_t n = samples_.size();
    samples_.reserve(2 * n);
    for (size_t i = 0; i < n; ++i)
      samples_.push_back(samples_[i]);
    return;
  }
  samples_.insert(samples_.end(), other.samples_.begin() + other.begin_,
                  other.samples_.end());
}

void SampleVector::PopFront(size_t length) {
  if (length >= Size()) {
    Clear();
    return;
  }
  begin_ += length;
  if (begin_ > Size())
    Compact();
}

void SampleVector::PopBack(size_t length) {
  samples_.resize(samples_.size() - std::min(length, Size()));
}

void SampleVector::Extend(size_t extra) {
  samples_.resize(samples_.size() + extra, 0);
}

void SampleVector::InsertAt(const int16_t* samples, size_t length, size_t position) {
  if (length == 0)
    return;
  // Copied first: |samples| may point into this vector.
  const std::vector<int16_t> copy(samples, samples + length);
  Compact();
  position = std::min(position, samples_.size());
  samples_.insert(samples_.begin() + position, copy.begin(), copy.end());
}

void SampleVector::InsertZerosAt(size_t length, size_t position) {
  Compact();
  position = std::min(position, samples_.size());
  samples_.insert(samples_.begin() + position, length, 0);
}

void SampleVector::OverwriteAt(const int16_t* samples, size_t length, size_t position) {
  position = begin_ + std::min(position, Size());
  if (position + length > samples_.size())
    samples_.resize(position + length, 0);
  std::copy(samples, samples + length, samples_.begin() + position);
}

void SampleVector::CrossFade(const SampleVector& other_in, size_t fade) {
  SampleVector self_copy;
  if (&other_in == this)
    self_copy = other_in;
  const SampleVector& other = &other_in == this ? self_copy : other_in;
  fade = std::min(fade, std::min(Size(), other.Size()));
  const int32_t step = 16384 / static_cast<int32_t>(fade + 1);
  const size_t start = samples_.size() - fade;
  for (size_t k = 1; k <= fade; ++k) {
    const int32_t w = static_cast<int32_t>(k) * step;
    int16_t& s = samples_[start + k - 1];
    s = static_cast<int16_t>(((16384 - w) * s + w * other[k - 1] + 8192) >> 14);
  }
  if (other.Size() > fade)
    PushBack(other.data() + fade, other.Size() - fade);
}

size_t SampleVector::Size() const {
  return samples_.size() - begin_;
}

bool SampleVector::Empty() const {
  return Size() == 0;
}

}  // namespace webrtc
