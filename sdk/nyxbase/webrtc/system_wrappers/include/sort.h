#pragma once

#include <stdint.h>

namespace webrtc {

// Element types of Sort.
enum Type {
  TYPE_Word8 = 0,
  TYPE_UWord8 = 1,
  TYPE_Word16 = 2,
  TYPE_UWord16 = 3,
  TYPE_Word32 = 4,
  TYPE_UWord32 = 5,
  TYPE_Word64 = 6,
  TYPE_UWord64 = 7,
  TYPE_Float32 = 8,
  TYPE_Float64 = 9,
};

// Sorts |num_of_elements| values of |data_type| at |data| in ascending order;
// NaNs go last. -1 for null data, 0 otherwise (an unknown type sorts
// nothing).
int32_t Sort(void* data, uint32_t num_of_elements, Type data_type);

}  // namespace webrtc
