#pragma once

// Argument checks: each logs one warning and returns 1008 when the argument
// is bad, 0 otherwise.

#include <stdint.h>

#include <string>

namespace vexo {

int InputStringArgValid(const std::string& text);
int InputPointArgValid(const void* pointer);
int InputValueRange(int64_t value, int64_t min, int64_t max);

}  // namespace vexo
