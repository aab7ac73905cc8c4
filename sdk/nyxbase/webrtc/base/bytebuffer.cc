#include "webrtc/base/bytebuffer.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/buffer.h"

namespace rtc {

namespace {

const size_t kDefaultCapacity = 4096;

// Network order is big-endian whatever the machine is.
template <typename T>
T FromNetwork(const uint8_t* p) {
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    value = static_cast<T>((value << 8) | p[i]);
  return value;
}

template <typename T>
void ToNetwork(T value, uint8_t* p) {
  for (size_t i = sizeof(T); i > 0; --i) {
    p[i - 1] = static_cast<uint8_t>(value & 0xFF);
    value = static_cast<T>(value >> 8);
  }
}

}  // namespace

ByteBuffer::ByteBuffer() {
  Construct(nullptr, kDefaultCapacity, ORDER_NETWORK);
}

ByteBuffer::ByteBuffer(ByteOrder byte_order) {
  Construct(nullptr, kDefaultCapacity, byte_order);
}

ByteBuffer::ByteBuffer(const char* bytes, size_t len) {
  Construct(bytes, len, ORDER_NETWORK);
}

ByteBuffer::ByteBuffer(const char* bytes, size_t len, ByteOrder byte_order) {
  Construct(bytes, len, byte_order);
}

ByteBuffer::ByteBuffer(const Buffer& buf) {
  Construct(reinterpret_cast<const char*>(buf.data()), buf.size(),
            ORDER_NETWORK);
}

ByteBuffer::~ByteBuffer() = default;

void ByteBuffer::Construct(const char* bytes,
                           size_t len,
                           ByteOrder byte_order) {
  version_ = 0;
  start_ = 0;
  capacity_ = len;
  byte_order_ = byte_order;
  bytes_.reset(new char[capacity_]);
  if (bytes) {
    end_ = len;
    if (len)
      memcpy(bytes_.get(), bytes, len);
  } else {
    end_ = 0;
  }
}

bool ByteBuffer::ReadRaw(void* out, size_t len) {
  if (len > Length())
    return false;
  if (len)
    memcpy(out, bytes_.get() + start_, len);
  start_ += len;
  return true;
}

bool ByteBuffer::ReadUInt8(uint8_t* val) {
  if (!val)
    return false;
  return ReadRaw(val, 1);
}

template <typename T>
static bool ReadInteger(ByteBuffer::ByteOrder order,
                        const char* data,
                        size_t available,
                        T* val) {
  if (!val || available < sizeof(T))
    return false;
  if (order == ByteBuffer::ORDER_NETWORK)
    *val = FromNetwork<T>(reinterpret_cast<const uint8_t*>(data));
  else
    memcpy(val, data, sizeof(T));
  return true;
}

bool ByteBuffer::ReadUInt16(uint16_t* val) {
  if (!ReadInteger(byte_order_, Data(), Length(), val))
    return false;
  start_ += sizeof(*val);
  return true;
}

bool ByteBuffer::ReadUInt32(uint32_t* val) {
  if (!ReadInteger(byte_order_, Data(), Length(), val))
    return false;
  start_ += sizeof(*val);
  return true;
}

bool ByteBuffer::ReadUInt64(uint64_t* val) {
  if (!ReadInteger(byte_order_, Data(), Length(), val))
    return false;
  start_ += sizeof(*val);
  return true;
}

bool ByteBuffer::ReadBytes(char* val, size_t len) {
  return ReadRaw(val, len);
}

bool ByteBuffer::ReadString(std::string* val, size_t len) {
  if (!val || len > Length())
    return false;
  val->append(Data(), len);
  start_ += len;
  return true;
}

void ByteBuffer::WriteUInt8(uint8_t val) {
  WriteBytes(reinterpret_cast<const char*>(&val), 1);
}

template <typename T>
static void WriteInteger(ByteBuffer* buffer,
                         ByteBuffer::ByteOrder order,
                         T val) {
  uint8_t raw[sizeof(T)];
  if (order == ByteBuffer::ORDER_NETWORK)
    ToNetwork(val, raw);
  else
    memcpy(raw, &val, sizeof(T));
  buffer->WriteBytes(reinterpret_cast<const char*>(raw), sizeof(T));
}

void ByteBuffer::WriteUInt16(uint16_t val) {
  WriteInteger(this, byte_order_, val);
}

void ByteBuffer::WriteUInt32(uint32_t val) {
  WriteInteger(this, byte_order_, val);
}

void ByteBuffer::WriteUInt64(uint64_t val) {
  WriteInteger(this, byte_order_, val);
}

void ByteBuffer::WriteBytes(const char* val, size_t len) {
  EnsureRoom(len);
  if (len)
    memcpy(bytes_.get() + end_, val, len);
  end_ += len;
}

void ByteBuffer::WriteString(const std::string& val) {
  WriteBytes(val.data(), val.size());
}

void ByteBuffer::EnsureRoom(size_t len) {
  if (Length() + len > capacity_ - start_)
    Resize(Length() + len);
}

void ByteBuffer::Resize(size_t size) {
  const size_t len = std::min(Length(), size);
  if (capacity_ < size) {
    capacity_ = std::max(size, capacity_ * 3 / 2);
    std::unique_ptr<char[]> fresh(new char[capacity_]);
    if (len)
      memcpy(fresh.get(), bytes_.get() + start_, len);
    bytes_ = std::move(fresh);
  } else if (len) {
    memmove(bytes_.get(), bytes_.get() + start_, len);
  }
  start_ = 0;
  end_ = len;
  ++version_;
}

bool ByteBuffer::Consume(size_t size) {
  if (size > Length())
    return false;
  start_ += size;
  return true;
}

void ByteBuffer::Clear() {
  start_ = 0;
  end_ = 0;
  ++version_;
}

ByteBuffer::ReadPosition ByteBuffer::GetReadPosition() const {
  return ReadPosition(start_, version_);
}

bool ByteBuffer::SetReadPosition(const ReadPosition& position) {
  if (position.version_ != version_ || position.start_ > end_)
    return false;
  start_ = position.start_;
  return true;
}

}  // namespace rtc
