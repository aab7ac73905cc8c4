/*
 * Take pops a record from the free list or allocates one, and GiveBack pushes it back or deletes
 * it after comparing the two atomic counts.
 */
#include "webrtc/modules/audio_device/encoded_audio_frame_pool.h"

namespace webrtc {

EncodedAudioFramePool::EncodedAudioFramePool()
    : free_head_(nullptr), allocated_(0), in_use_(0), popping_(false) {}

// Frees only what is on the list; records still handed out are not reached from here.
EncodedAudioFramePool::~EncodedAudioFramePool() {
  EncodedAudioFrame* frame = free_head_.exchange(nullptr);
  while (frame) {
    EncodedAudioFrame* next = frame->next_free;
    delete frame;
    frame = next;
  }
}

EncodedAudioFrame* EncodedAudioFramePool::Pop() {
  while (popping_.exchange(true, std::memory_order_acquire)) {
  }
  EncodedAudioFrame* head = free_head_.load(std::memory_order_acquire);
  // A push may move the head meanwhile; the failed exchange then reloads head and the loop
  // retries. Only the holder of popping_ unlinks records, so head->next_free can still be read.
  while (head && !free_head_.compare_exchange_weak(head, head->next_free,
                                                   std::memory_order_acq_rel)) {
  }
  popping_.store(false, std::memory_order_release);
  return head;
}

EncodedAudioFrame* EncodedAudioFramePool::Take() {
  EncodedAudioFrame* frame = Pop();
  if (!frame) {
    frame = new EncodedAudioFrame();
    ++allocated_;
  }
  // Only the link is reset: a recycled record still carries the data and fields of its last use.
  frame->next_free = nullptr;
  ++in_use_;
  return frame;
}

void EncodedAudioFramePool::GiveBack(EncodedAudioFrame* frame) {
  if (!frame)
    return;
  const int in_use = --in_use_;
  const int allocated = allocated_;
  // The frame being returned already counts as idle. With 4 allocated and 3 still in use, 2 * 1 <
  // 4 keeps it; with 2 in use, 4 < 4 fails and it is deleted.
  const int idle = allocated - in_use;
  if (2 * idle < allocated) {
    EncodedAudioFrame* head = free_head_.load(std::memory_order_acquire);
    do {
      frame->next_free = head;
    } while (!free_head_.compare_exchange_weak(head, frame,
                                               std::memory_order_acq_rel));
    return;
  }
  --allocated_;
  delete frame;
}

}  // namespace webrtc
