#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

// A growable array of 16-bit samples of one channel. Positions given to the
// insert and overwrite operations are clamped to the current size, so a
// caller that computed a position past the end appends instead.
class SampleVector {
 public:
  SampleVector();
  explicit SampleVector(size_t initial_size);
  virtual ~SampleVector();

  SampleVector(const SampleVector&) = default;
  SampleVector& operator=(const SampleVector&) = default;

  // Size 0; the capacity is kept.
  virtual void Clear();
  // |other| gets a copy of these samples.
  virtual void CopyTo(SampleVector* other) const;
  virtual void PushFront(const int16_t* samples, size_t length);
  virtual void PushFront(const SampleVector& other);
  virtual void PushBack(const int16_t* samples, size_t length);
  virtual void PushBack(const SampleVector& other);
  // Removes min(length, size) samples from the front or the back.
  virtual void PopFront(size_t length);
  virtual void PopBack(size_t length);
  // Appends |extra| zeros.
  virtual void Extend(size_t extra);
  virtual void InsertAt(const int16_t* samples, size_t length, size_t position);
  virtual void InsertZerosAt(size_t length, size_t position);
  // Replaces samples from |position|; grows when the range ends beyond the
  // current size.
  virtual void OverwriteAt(const int16_t* samples, size_t length, size_t position);
  // Fades the last |fade| samples linearly (Q14) into the first |fade| of
  // |other| and appends the rest of |other|.
  virtual void CrossFade(const SampleVector& other, size_t fade);
  virtual size_t Size() const;
  virtual bool Empty() const;

  size_t Capacity() const { return samples_.capacity() - begin_; }
  const int16_t* data() const { return samples_.data() + begin_; }
  int16_t* data() { return samples_.data() + begin_; }

  int16_t& operator[](size_t index) { return samples_[begin_ + index]; }
  const int16_t& operator[](size_t index) const {
    return samples_[begin_ + index];
  }

 private:
  // Drops the samples before |begin_| from the storage.
  void Compact();

  // Growth goes through std::vector, which reserves ahead: repeated appends
  // stay linear.
  std::vector<int16_t> samples_;
  // The samples are samples_[begin_ ..]: removing from the front only moves
  // this index, and the storage is moved down once the removed part is
  // longer than what is left. A buffer that keeps its length by appending a
  // block and removing one from the front so moves its samples once per
  // its length's worth of blocks, not for every block.
  size_t begin_ = 0;
};

}  // namespace webrtc
