#pragma once

#include <stddef.h>

namespace webrtc {

// |size| bytes aligned to |alignment| (a power of two), freed only with
// AlignedFree; null when |size| or |alignment| is 0, when |alignment| is not
// a power of two, or when the memory cannot be had.
void* AlignedMalloc(size_t size, size_t alignment);
// Frees a block of AlignedMalloc; null is allowed.
void AlignedFree(void* mem_block);

template <typename T>
T* AlignedMalloc(size_t size, size_t alignment) {
  return static_cast<T*>(AlignedMalloc(size, alignment));
}

// For std::unique_ptr<T, AlignedFreeDeleter>.
struct AlignedFreeDeleter {
  void operator()(void* ptr) const { AlignedFree(ptr); }
};

}  // namespace webrtc
