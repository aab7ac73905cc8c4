#pragma once

#include <string>

#include "nyx_export.h"

namespace rtcbase {

// A new random (version 4) GUID as 32 lower-case hexadecimal digits without
// separators: the 32-bit part, the two 16-bit parts and the 8 final bytes.
NYXBASE_API std::string GenerateGUID();

}  // namespace rtcbase
