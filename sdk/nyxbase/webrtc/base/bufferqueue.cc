/*
 * Passes packets from writer to reader in order, under one lock that covers every access to both
 * lists. A Buffer belongs either to the queue or to the free list: WriteBack takes one from the
 * free list or allocates it, and ReadFront returns it there. The destructor deletes both lists.
 */
#include "webrtc/base/bufferqueue.h"

#include <string.h>

#include <algorithm>

namespace rtc {

BufferQueue::BufferQueue(size_t capacity, size_t default_size)
    : capacity_(capacity), default_size_(default_size) {}

BufferQueue::~BufferQueue() {
  CritScope cs(&crit_);
  for (Buffer* buffer : queue_)
    delete buffer;
  for (Buffer* buffer : free_list_)
    delete buffer;
}

size_t BufferQueue::size() const {
  CritScope cs(&crit_);
  return queue_.size();
}

bool BufferQueue::ReadFront(void* data, size_t bytes, size_t* bytes_read) {
  CritScope cs(&crit_);
  if (queue_.empty())
    return false;

  Buffer* packet = queue_.front();
  queue_.pop_front();

  // Whatever does not fit in |bytes| is lost, since the packet is already off the queue.
  size_t count = std::min(bytes, packet->size());
  if (count > 0)
    memcpy(data, packet->data(), count);
  if (bytes_read)
    *bytes_read = count;
  free_list_.push_back(packet);
  return true;
}

bool BufferQueue::WriteBack(const void* data,
                            size_t bytes,
                            size_t* bytes_written) {
  CritScope cs(&crit_);
  if (queue_.size() >= capacity_)
    return false;

  Buffer* packet;
  if (!free_list_.empty()) {
    packet = free_list_.back();
    free_list_.pop_back();
  } else {
    // Reached only with no spare buffer and fewer than |capacity_| queued, so the total never
    // exceeds |capacity_|.
    packet = new Buffer(0, default_size_);
  }

  packet->SetData(data, bytes);
  if (bytes_written)
    *bytes_written = bytes;
  queue_.push_back(packet);
  return true;
}

}  // namespace rtc
