#include "webrtc/system_wrappers/include/aligned_malloc.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace webrtc {

// The block is over-allocated with malloc; the aligned address handed out is
// preceded by a whole pointer holding the start of the malloc block, which
// AlignedFree gives back to free.

void* AlignedMalloc(size_t size, size_t alignment) {
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0)
    return nullptr;
  const size_t header = sizeof(uintptr_t);
  // Room for the header, the worst misalignment after it, and the data.
  if (size > SIZE_MAX - alignment - header + 1)
    return nullptr;
  void* memory_pointer = malloc(size + alignment + header - 1);
  if (!memory_pointer)
    return nullptr;

  uintptr_t start = reinterpret_cast<uintptr_t>(memory_pointer);
  uintptr_t aligned = (start + header + alignment - 1) & ~(alignment - 1);
  // Alignments below a pointer's may leave the header itself misaligned.
  memcpy(reinterpret_cast<void*>(aligned - header), &start, header);
  return reinterpret_cast<void*>(aligned);
}

void AlignedFree(void* mem_block) {
  if (!mem_block)
    return;
  uintptr_t start;
  memcpy(&start,
         reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(mem_block) -
                                 sizeof(uintptr_t)),
         sizeof(start));
  free(reinterpret_cast<void*>(start));
}

}  // namespace webrtc
