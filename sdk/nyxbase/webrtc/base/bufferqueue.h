#pragma once

#include <stddef.h>

#include <deque>
#include <vector>

#include "webrtc/base/buffer.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"

namespace rtc {

// A bounded FIFO of packets that one thread may fill while another drains
// it. Packet boundaries are kept: a read returns at most one packet. Packet
// buffers are recycled through a free list instead of being allocated per
// packet.
class BufferQueue {
 public:
  // |capacity| packets at most; a new packet buffer starts with room for
  // |default_size| bytes.
  BufferQueue(size_t capacity, size_t default_size);
  ~BufferQueue();

  // Packets waiting to be read.
  size_t size() const;

  // Takes the oldest packet: up to |bytes| of it are copied into |data| and
  // the rest of a longer packet is dropped. False when the queue is empty.
  bool ReadFront(void* data, size_t bytes, size_t* bytes_read);
  // Appends |data| as one packet; false (nothing stored) when the queue is
  // full.
  bool WriteBack(const void* data, size_t bytes, size_t* bytes_written);

 private:
  const size_t capacity_;
  const size_t default_size_;
  std::deque<Buffer*> queue_;
  std::vector<Buffer*> free_list_;
  mutable CriticalSection crit_;

  RTC_DISALLOW_COPY_AND_ASSIGN(BufferQueue);
};

}  // namespace rtc
