/*
 * Manages one heap array through a unique_ptr, with the used size and the allocated capacity kept
 * beside it. SetData, AppendData and SetSize share GrownCapacity as their growth rule, while
 * EnsureCapacity passes its exact request to Reallocate. Growth allocates and fills the new array
 * before the old one is released, so a failed allocation leaves the contents as they were. With
 * capacity 0 the pointer is null, which is why copies and comparisons test for size 0 first.
 */
#include "webrtc/base/buffer.h"

#include <string.h>

#include <algorithm>
#include <utility>

namespace rtc {

Buffer::Buffer() : size_(0), capacity_(0) {}

Buffer::Buffer(size_t size) : Buffer(size, size) {}

// |data_| is built from |capacity_|, so the members must stay declared in this order.
Buffer::Buffer(size_t size, size_t capacity)
    : size_(size),
      capacity_(std::max(size, capacity)),
      data_(capacity_ ? new uint8_t[capacity_] : nullptr) {}

Buffer::Buffer(const Buffer& other) : Buffer(other.data(), other.size()) {}

Buffer& Buffer::operator=(const Buffer& other) {
  if (this != &other) {
    // Copying first means a failed allocation leaves this buffer untouched; the move then takes
    // over the copy's array and its exact capacity.
    Buffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Buffer::Buffer(Buffer&& other) noexcept
    : size_(other.size_),
      capacity_(other.capacity_),
      data_(std::move(other.data_)) {
  // Moving the pointer leaves it null in |other|, so its counts must be zeroed to match.
  other.size_ = 0;
  other.capacity_ = 0;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    data_ = std::move(other.data_);
    other.size_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

Buffer::~Buffer() = default;

void Buffer::CopyIn(const void* data, size_t size) {
  if (size)
    memcpy(data_.get(), data, size);
}

bool Buffer::operator==(const Buffer& other) const {
  return size_ == other.size_ &&
         (size_ == 0 || memcmp(data_.get(), other.data_.get(), size_) == 0);
}

void Buffer::SetData(const void* data, size_t size) {
  if (size > capacity_) {
    // |data| may lie in the old array: copy before it is freed.
    const size_t new_capacity = GrownCapacity(size);
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[new_capacity]);
    memcpy(fresh.get(), data, size);
    capacity_ = new_capacity;
    data_ = std::move(fresh);
  } else if (size) {
    // The source may overlap the start of this array, which memcpy does not allow.
    memmove(data_.get(), data, size);
  }
  size_ = size;
}

void Buffer::AppendData(const void* data, size_t size) {
  if (size == 0)
    return;
  const size_t new_size = size_ + size;
  if (new_size > capacity_) {
    const size_t new_capacity = GrownCapacity(new_size);
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[new_capacity]);
    if (size_)
      memcpy(fresh.get(), data_.get(), size_);
    memcpy(fresh.get() + size_, data, size);
    capacity_ = new_capacity;
    data_ = std::move(fresh);
  } else {
    memmove(data_.get() + size_, data, size);
  }
  size_ = new_size;
}

void Buffer::SetSize(size_t size) {
  if (size > capacity_)
    Reallocate(GrownCapacity(size));
  size_ = size;
}

void Buffer::EnsureCapacity(size_t capacity) {
  if (capacity > capacity_)
    Reallocate(capacity);
}

size_t Buffer::GrownCapacity(size_t needed) const {
  // Integer division rounds down: capacity 4 grows to at least 6, and 3 to at least 4.
  return std::max(needed, capacity_ * 3 / 2);
}

// |capacity| must be no less than |size_|, or the copy would overrun the new array. Both callers
// pass more than the current capacity.
void Buffer::Reallocate(size_t capacity) {
  std::unique_ptr<uint8_t[]> fresh(new uint8_t[capacity]);
  if (size_)
    memcpy(fresh.get(), data_.get(), size_);
  data_ = std::move(fresh);
  capacity_ = capacity;
}

}  // namespace rtc
