/*
 * Sorts an untyped array in place, ascending, by the element type the caller names. Sort() picks
 * the template instance for that type; integers go through plain std::sort and floating-point
 * values through a comparison that can cope with NaN.
 */
#include "webrtc/system_wrappers/include/sort.h"

#include <algorithm>
#include <cmath>

namespace webrtc {

namespace {

template <typename T>
void SortAs(void* data, uint32_t count) {
  T* begin = static_cast<T*>(data);
  std::sort(begin, begin + count);
}

// NaN compares false with everything, which breaks std::sort's ordering
// contract (it may then read past the array); ordering NaNs last keeps it.
template <typename T>
void SortFloatsAs(void* data, uint32_t count) {
  T* begin = static_cast<T*>(data);
  // A NaN on the left is never less; a number is less than a NaN. {2, NaN, -1} becomes {-1, 2,
  // NaN}.
  std::sort(begin, begin + count, [](T a, T b) {
    if (std::isnan(a))
      return false;
    return std::isnan(b) || a < b;
  });
}

}  // namespace

int32_t Sort(void* data, uint32_t num_of_elements, Type data_type) {
  if (!data)
    return -1;
  // A type not listed here matches no case: the data stays as it is and the result is still 0.
  switch (data_type) {
    case TYPE_Word8:
      SortAs<int8_t>(data, num_of_elements);
      break;
    case TYPE_UWord8:
      SortAs<uint8_t>(data, num_of_elements);
      break;
    case TYPE_Word16:
      SortAs<int16_t>(data, num_of_elements);
      break;
    case TYPE_UWord16:
      SortAs<uint16_t>(data, num_of_elements);
      break;
    case TYPE_Word32:
      SortAs<int32_t>(data, num_of_elements);
      break;
    case TYPE_UWord32:
      SortAs<uint32_t>(data, num_of_elements);
      break;
    case TYPE_Word64:
      SortAs<int64_t>(data, num_of_elements);
      break;
    case TYPE_UWord64:
      SortAs<uint64_t>(data, num_of_elements);
      break;
    case TYPE_Float32:
      SortFloatsAs<float>(data, num_of_elements);
      break;
    case TYPE_Float64:
      SortFloatsAs<double>(data, num_of_elements);
      break;
  }
  return 0;
}

}  // namespace webrtc
