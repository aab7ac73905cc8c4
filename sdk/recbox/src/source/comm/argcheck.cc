/*
 * Argument guards whose result is already an error code, so a caller can test it against 0 and
 * return it unchanged, as getFilesInDir does.
 */
#include "comm/argcheck.h"

#include "comm/rtlogmessage.h"

namespace vexo {

namespace {
const int kIllegalArgument = 1008;
}

int InputStringArgValid(const std::string& text) {
  if (!text.empty())
    return 0;
  RBLOG(LS_WARNING) << "vexo::InputStringArgValid"
                    << ": " << "invalid params: str1 is empty.";
  return kIllegalArgument;
}

int InputPointArgValid(const void* pointer) {
  if (pointer)
    return 0;
  RBLOG(LS_WARNING) << "vexo::InputPointArgValid"
                    << ": " << "invalid params: ptr1 is null.";
  return kIllegalArgument;
}

int InputValueRange(int64_t value, int64_t min, int64_t max) {
  // Both bounds are inclusive: with 1 and 5, the values 1 and 5 pass and 6 fails.
  if (min <= value && value <= max)
    return 0;
  RBLOG(LS_WARNING) << "vexo::InputValueRange"
                    << ": " << "invalid params: val=" << value << " valid in["
                    << min << "," << max << "]";
  return kIllegalArgument;
}

}  // namespace vexo
