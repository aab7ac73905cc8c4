#pragma once

// A block of memory a capture callback may hand out for a frame's pixels,
// e.g. one that another process maps. The frame that receives it owns it.

#include <stddef.h>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

class SharedMemory {
 public:
  // The handle of memory that is not shared with anyone.
  static const int kInvalidHandle = -1;

  virtual ~SharedMemory() {}

  void* data() const { return data_; }
  size_t size() const { return size_; }
  // The system's handle of the block (a file descriptor here), or
  // kInvalidHandle.
  int handle() const { return handle_; }
  // An identifier the owner chose for the block.
  int id() const { return id_; }

 protected:
  SharedMemory(void* data, size_t size, int handle, int id)
      : data_(data), size_(size), handle_(handle), id_(id) {}

  void* const data_;
  const size_t size_;
  const int handle_;
  const int id_;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(SharedMemory);
};

}  // namespace webrtc
