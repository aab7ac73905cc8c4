#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/base/constructormagic.h"

namespace rtc {

class Buffer;

// A read/write byte buffer for building and parsing protocol messages.
// Writes append at the end, reads consume from the front; integers are
// big-endian unless the buffer was made in host order. A failed read
// consumes nothing.
class ByteBuffer {
 public:
  enum ByteOrder {
    ORDER_NETWORK = 0,  // big-endian, the default
    ORDER_HOST,         // as the machine stores it, no swapping
  };

  // A saved read position; it goes stale when the storage is reorganised.
  class ReadPosition {
    friend class ByteBuffer;
    ReadPosition(size_t start, int version)
        : start_(start), version_(version) {}
    size_t start_;
    int version_;
  };

  ByteBuffer();
  explicit ByteBuffer(ByteOrder byte_order);
  // Capacity |len|; the bytes are copied when |bytes| is not null.
  ByteBuffer(const char* bytes, size_t len);
  ByteBuffer(const char* bytes, size_t len, ByteOrder byte_order);
  explicit ByteBuffer(const Buffer& buf);
  ~ByteBuffer();

  // The unread bytes.
  const char* Data() const { return bytes_.get() + start_; }
  size_t Length() const { return end_ - start_; }
  size_t Capacity() const { return capacity_; }
  ByteOrder Order() const { return byte_order_; }

  bool ReadUInt8(uint8_t* val);
  bool ReadUInt16(uint16_t* val);
  bool ReadUInt32(uint32_t* val);
  bool ReadUInt64(uint64_t* val);
  bool ReadBytes(char* val, size_t len);
  // Appends |len| bytes to |val|, which is not cleared first.
  bool ReadString(std::string* val, size_t len);

  void WriteUInt8(uint8_t val);
  void WriteUInt16(uint16_t val);
  void WriteUInt32(uint32_t val);
  void WriteUInt64(uint64_t val);
  void WriteBytes(const char* val, size_t len);
  void WriteString(const std::string& val);

  // Keeps at most |size| unread bytes, moved to the front of the storage
  // (a larger array when |size| exceeds the capacity), and bumps the version.
  void Resize(size_t size);

  // Skips |size| unread bytes; false when fewer are unread.
  bool Consume(size_t size);

  // Drops everything; saved read positions go stale.
  void Clear();

  ReadPosition GetReadPosition() const;
  // False when |position| was saved before the storage was reorganised.
  bool SetReadPosition(const ReadPosition& position);

 private:
  void Construct(const char* bytes, size_t len, ByteOrder byte_order);
  // Takes |len| bytes off the front into |out|; false when too few.
  bool ReadRaw(void* out, size_t len);
  // Makes room for |len| more bytes at the end.
  void EnsureRoom(size_t len);

  std::unique_ptr<char[]> bytes_;
  size_t capacity_;
  size_t start_;
  size_t end_;
  int version_;
  ByteOrder byte_order_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ByteBuffer);
};

}  // namespace rtc
