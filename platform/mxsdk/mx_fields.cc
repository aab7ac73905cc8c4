#include <cstring>

#include "mxsdk/mx_call.h"

namespace mxsdk {

bool WriteField(char* field, size_t size, const std::string& text) {
  if (size == 0)
    return text.empty();
  std::memset(field, 0, size);
  size_t n = text.size();
  const bool fits = n < size;
  if (!fits) {
    n = size - 1;
    // Step back over continuation bytes so no character is split.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
  }
  std::memcpy(field, text.data(), n);
  return fits;
}

}  // namespace mxsdk
