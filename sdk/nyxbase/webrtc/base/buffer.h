#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <type_traits>

namespace rtc {

// A plain owned byte array with a size (bytes in use) and a capacity (bytes
// allocated, never less than the size). Growing past the capacity reallocates
// to the larger of what is needed and one and a half times the old capacity,
// so that repeated appends stay cheap; EnsureCapacity allocates exactly what
// it is asked for. Bytes beyond what was written are not initialised.
class Buffer {
 public:
  Buffer();
  explicit Buffer(size_t size);
  Buffer(size_t size, size_t capacity);
  // Byte-typed sources only (char, uint8_t ...); a template so that a literal
  // 0 size never reads as a null data pointer.
  template <typename T, typename = std::enable_if_t<sizeof(T) == 1>>
  Buffer(const T* data, size_t size) : Buffer(data, size, size) {}
  template <typename T, typename = std::enable_if_t<sizeof(T) == 1>>
  Buffer(const T* data, size_t size, size_t capacity) : Buffer(size, capacity) {
    CopyIn(data, size);
  }

  // A copy holds the same bytes with a capacity equal to their size.
  Buffer(const Buffer& other);
  Buffer& operator=(const Buffer& other);
  // A moved-from buffer is empty with capacity 0.
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  ~Buffer();

  const uint8_t* data() const { return data_.get(); }
  uint8_t* data() { return data_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  bool operator==(const Buffer& other) const;
  bool operator!=(const Buffer& other) const { return !(*this == other); }

  // Replaces the contents with |size| bytes from |data|; |data| may point
  // into this buffer.
  void SetData(const void* data, size_t size);
  // Appends |size| bytes; |data| may point into this buffer.
  void AppendData(const void* data, size_t size);
  // Changes the size; bytes kept stay, added bytes are not initialised.
  void SetSize(size_t size);
  // Makes room for at least |capacity| bytes without changing the contents.
  void EnsureCapacity(size_t capacity);
  // Size 0; the storage is kept for reuse.
  void Clear() { size_ = 0; }

 private:
  void CopyIn(const void* data, size_t size);
  // Capacity to grow to when |needed| bytes do not fit.
  size_t GrownCapacity(size_t needed) const;
  // Moves the contents into a new array of |capacity| bytes.
  void Reallocate(size_t capacity);

  size_t size_;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> data_;
};

}  // namespace rtc
